#!/usr/bin/env bash
# Measures the clock: bench/run.sh [BUILD FOLDER]   (default: build-bench in the source tree)
#
# bench:   the display update and its repaint (Google Benchmark, offscreen, 1920 x 1080);
# keys:    reading one key while the clock holds the keyboard's layout group (Google Benchmark,
#          on Xvfb with the layouts ru,us);
# latency: the delay from each change of the system clock's second to the display update that
#          shows it, over LATENCY_SECONDS (65) on Xvfb, first with the machine as it is and
#          then with a busy loop on every core;
# usage:   CPU and resident memory of the real clock, of `xclock -digital -update 1` and of an
#          empty full-screen Qt window, run side by side for MEASURE_SECONDS (60) after
#          WARMUP_SECONDS (10), each on an Xvfb server of its own so that each server's share
#          is seen too.
# PARTS ("bench keys latency usage") chooses the parts to run; BENCH_MIN_TIME (2) is the least
# number of seconds that each benchmark runs. The build folder is made with tools/build.sh when
# it lacks a program. Needs Xvfb, xdpyinfo and xclock (packages xvfb, x11-utils, x11-apps).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
bin=$build/app/bin
latency_seconds=${LATENCY_SECONDS:-65}
measure_seconds=${MEASURE_SECONDS:-60}
warmup_seconds=${WARMUP_SECONDS:-10}
bench_min_time=${BENCH_MIN_TIME:-2}
parts=" ${PARTS:-bench keys latency usage} "
screen=1920x1080x24

for tool in Xvfb:xvfb xdpyinfo:x11-utils xclock:x11-apps setxkbmap:x11-xkb-utils; do
    if ! command -v "${tool%%:*}" >/dev/null; then
        echo "run.sh: ${tool%%:*} is missing; install the package ${tool#*:}" >&2
        exit 1
    fi
done
for program in tavorine display_update_bench key_reading_bench second_latency empty_window; do
    if [ ! -x "$bin/$program" ]; then
        "$root/tools/build.sh" "$build" -DTAVORINE_TESTS=OFF -DTAVORINE_BENCH=ON
        break
    fi
done

scratch=$(mktemp -d /tmp/tavorine-bench-run.XXXXXX)
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Stops a process started here and forgets it, so that its id is never signalled again.
stop() {
    local pid=$1 other kept=()
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for other in "${started[@]}"; do
        [ "$other" = "$pid" ] || kept+=("$other")
    done
    started=("${kept[@]}")
}

section() { printf '\n== %s\n' "$*"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
wanted() { [[ $parts == *" $1 "* ]]; }

# Starts an Xvfb server on a free display; sets xvfb_display and xvfb_pid.
start_xvfb() {
    local number=$((300 + $$ % 500)) _
    while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do
        number=$((number + 1))
    done
    Xvfb ":$number" -screen 0 "$screen" -noreset -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    xvfb_display=":$number"
    started+=("$xvfb_pid")
    for _ in $(seq 100); do
        xdpyinfo -display "$xvfb_display" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "run.sh: Xvfb $xvfb_display did not start" >&2
    return 1
}

measure_bench() {
    section "Display update and repaint, offscreen 1920 x 1080 (load average $(load))"
    timeout 600 "$bin/display_update_bench" --benchmark_min_time="$bench_min_time" 2>&1 |
        grep -v 'Library was built as DEBUG'
}

measure_keys() {
    start_xvfb
    setxkbmap -display "$xvfb_display" -layout ru,us
    section "Reading a key in the held layout group, Xvfb (load average $(load))"
    DISPLAY=$xvfb_display timeout 600 "$bin/key_reading_bench" --benchmark_min_time="$bench_min_time" 2>&1 |
        grep -v 'Library was built as DEBUG'
    stop "$xvfb_pid"
}

latency_idle=
latency_loaded=
measure_latency() {
    local display server busy=() pid _
    start_xvfb
    display=$xvfb_display
    server=$xvfb_pid
    run_latency() {
        env -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$display" QT_QPA_PLATFORM=xcb BENCH_LAUNCHED_NS="$(date +%s%N)" \
            timeout $((latency_seconds + 30)) "$bin/second_latency" "$latency_seconds" 2>/dev/null
    }
    section "Second latency, $latency_seconds s on Xvfb, machine as it is (load average $(load))"
    latency_idle=$(run_latency)
    echo "$latency_idle"

    section "Second latency, $latency_seconds s on Xvfb, $(nproc) busy loops"
    for _ in $(seq "$(nproc)"); do
        sh -c 'while :; do :; done' &
        busy+=($!)
        started+=($!)
    done
    sleep 2
    latency_loaded=$(run_latency)
    for pid in "${busy[@]}"; do
        stop "$pid"
    done
    stop "$server"
    echo "$latency_loaded"
}

clk_tck=$(getconf CLK_TCK)
# utime + stime of a whole process, threads that have ended included, in clock ticks.
ticks() {
    local stat
    stat=$(cat "/proc/$1/stat") || return 1
    stat=${stat##*) }
    # shellcheck disable=SC2086
    set -- $stat
    echo $((${12} + ${13}))
}
# Nanoseconds on the CPU of each thread of a process, one "thread nanoseconds" line each:
# exact where ticks are coarse, but blind to threads that end between two readings.
thread_ns() {
    local task
    for task in /proc/"$1"/task/*; do
        echo "${task##*/} $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)"
    done
}
# The nanoseconds that the threads alive at the second reading used since the first.
thread_ns_used() {
    awk 'NR == FNR { before[$1] = $2; next } { used += $2 - ($1 in before ? before[$1] : 0) } END { print used + 0 }' \
        <(echo "$1") <(echo "$2")
}
status_field() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }
pss() { awk '$1 == "Pss:" { print $2 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo "?"; }
percent_of_core() { awk -v s="$1" -v elapsed="$2" 'BEGIN { printf "%.4f", s / elapsed * 100 }'; }

measure_usage() {
    section "CPU and memory on Xvfb $screen, $measure_seconds s after $warmup_seconds s of warm-up"
    local names=(tavorine xclock empty_qt_window) name config command p elapsed start used ns server_ns
    local -A pid server ticks0 ns0 server_ns0 rss0
    for name in "${names[@]}"; do
        start_xvfb
        server[$name]=$xvfb_pid
        config="$scratch/$name-config"
        mkdir -p "$config"
        case $name in
        tavorine) command=("$bin/tavorine") ;;
        xclock) command=(xclock -digital -update 1) ;;
        empty_qt_window) command=("$bin/empty_window") ;;
        esac
        env -u DBUS_SESSION_BUS_ADDRESS DISPLAY="$xvfb_display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$config" \
            "${command[@]}" >/dev/null 2>&1 &
        pid[$name]=$!
        started+=($!)
    done
    sleep "$warmup_seconds"
    start=$(date +%s%N)
    for name in "${names[@]}"; do
        ticks0[$name]=$(ticks "${pid[$name]}")
        ns0[$name]=$(thread_ns "${pid[$name]}")
        server_ns0[$name]=$(thread_ns "${server[$name]}")
        rss0[$name]=$(status_field "${pid[$name]}" VmRSS)
    done
    echo "load average at the start: $(load)"
    sleep "$measure_seconds"
    echo "load average at the end:   $(load)"
    elapsed=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { print ns / 1e9 }')

    printf '%-16s %8s %10s %12s %12s %12s %10s %10s %8s\n' program ticks "cpu_%core" "cpu_%(ns)" "server_%(ns)" \
        rss_start_kB rss_end_kB pss_kB threads
    for name in "${names[@]}"; do
        p=${pid[$name]}
        if ! kill -0 "$p" 2>/dev/null; then
            printf '%-16s ended early\n' "$name"
            continue
        fi
        used=$(($(ticks "$p") - ${ticks0[$name]}))
        ns=$(thread_ns_used "${ns0[$name]}" "$(thread_ns "$p")")
        server_ns=$(thread_ns_used "${server_ns0[$name]}" "$(thread_ns "${server[$name]}")")
        printf '%-16s %8s %10s %12s %12s %12s %10s %10s %8s\n' "$name" "$used" \
            "$(percent_of_core "$(awk -v t="$used" -v hz="$clk_tck" 'BEGIN { print t / hz }')" "$elapsed")" \
            "$(percent_of_core "$(awk -v ns="$ns" 'BEGIN { print ns / 1e9 }')" "$elapsed")" \
            "$(percent_of_core "$(awk -v ns="$server_ns" 'BEGIN { print ns / 1e9 }')" "$elapsed")" \
            "${rss0[$name]}" "$(status_field "$p" VmRSS)" "$(pss "$p")" "$(status_field "$p" Threads)"
    done
    echo "ticks and cpu_%core: utime + stime from /proc/PID/stat (one tick is" \
        "$(percent_of_core "$(awk -v hz="$clk_tck" 'BEGIN { print 1 / hz }')" "$elapsed") % of a core here);" \
        "cpu_%(ns): the threads' schedstat; server: the program's own Xvfb"
    for name in "${names[@]}"; do
        stop "${pid[$name]}"
        stop "${server[$name]}"
    done
}

wanted bench && measure_bench
wanted keys && measure_keys
wanted latency && measure_latency
wanted usage && measure_usage
if wanted latency; then
    section "Latency summaries"
    echo "idle:   $(grep '^summary' <<<"$latency_idle" || echo none)"
    echo "loaded: $(grep '^summary' <<<"$latency_loaded" || echo none)"
fi
