#!/usr/bin/env bash
# Resident memory of the real clock over many quit questions:
#   bench/quit_questions.sh [BUILD FOLDER] [QUESTIONS]   (defaults: build-bench, 2000)
#
# Runs the clock on an Xvfb server of its own and asks the quit question QUESTIONS times
# (Esc to the clock, then Esc to the question, which answers Cancel), printing the clock's
# resident memory at the start and after each tenth of the questions. The first question
# costs a few MB once (the box and its fonts); memory that grows with further questions is
# something that each question leaves behind. Needs Xvfb,
# xdpyinfo and xdotool (packages xvfb, x11-utils, xdotool).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
questions=${2:-2000}
clock=$build/app/bin/tavorine
[ -x "$clock" ] || "$root/tools/build.sh" "$build" -DTAVORINE_TESTS=OFF -DTAVORINE_BENCH=ON

number=$((700 + $$ % 300))
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do
    number=$((number + 1))
done
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS
scratch=$(mktemp -d /tmp/tavorine-quit-questions.XXXXXX)
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
server=$!
clock_pid=
cleanup() {
    [ -z "$clock_pid" ] || { kill "$clock_pid" 2>/dev/null || true; wait "$clock_pid" 2>/dev/null || true; }
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.05
done

# The first visible window with exactly that title, or nothing.
window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true; }
resident() { awk '/^VmRSS/ { print $2 " kB" }' "/proc/$clock_pid/status"; }

XDG_CONFIG_HOME=$scratch XDG_RUNTIME_DIR=$scratch "$clock" 2>/dev/null &
clock_pid=$!
main=
for _ in $(seq 400); do
    main=$(window Tavorine)
    [ -z "$main" ] || break
    sleep 0.05
done
[ -n "$main" ] || { echo "quit_questions.sh: the clock's window never appeared" >&2; exit 1; }
sleep 1
echo "start: $(resident)"
step=$(( questions / 10 > 0 ? questions / 10 : 1 ))
for question in $(seq "$questions"); do
    xdotool key --window "$main" Escape
    until box=$(window 確認) && [ -n "$box" ]; do sleep 0.005; done
    # The box may close between the search and the key, so a failed key is tried again.
    while [ -n "$box" ]; do
        xdotool key --window "$box" Escape 2>/dev/null || true
        sleep 0.005
        box=$(window 確認)
    done
    (( question % step != 0 )) || echo "after $question questions: $(resident)"
done
