#!/usr/bin/env bash
# Shows on a virtual X server that a program keeps the screen from blanking. The X screen
# saver is set to blank after 30 idle seconds. A control run without the program must see
# the screen blank, or the run could prove nothing; then the program runs for a while and
# the screen must never blank.
#
# Usage: screensaver.sh [--seconds N] STATE_TOOL PROGRAM [ARGUMENT...]
#   --seconds N  how long the program runs (default 150)
#   STATE_TOOL   the screensaver_state tool of the build
#   PROGRAM      the program to run, normally the tavorine executable
# Exits 0 when the screen blanked without the program and never with it, 1 otherwise,
# and 77 when Xvfb or xset is missing.
set -euo pipefail

blank_after=30
control_limit=40
seconds=150
if [ "${1:-}" = "--seconds" ]; then
    seconds=$2
    shift 2
fi
if [ $# -lt 2 ]; then
    echo "usage: $0 [--seconds N] STATE_TOOL PROGRAM [ARGUMENT...]" >&2
    exit 2
fi
state_tool=$1
shift
for tool in Xvfb xset; do
    if ! command -v "$tool" >/dev/null; then
        echo "screensaver: $tool is not installed" >&2
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
program_pid=

# Asks a process, or with --group the process group that it leads, to end, kills it
# after five seconds, and sets stopped_status to the process's exit status.
stop() {
    local target=$1
    if [ "$1" = --group ]; then
        shift
        target=-$1
    fi
    local pid=$1
    kill -TERM -- "$target" 2>/dev/null || true
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL -- "$target" 2>/dev/null || true
    stopped_status=0
    wait "$pid" 2>/dev/null || stopped_status=$?
}

cleanup() {
    [ -n "$program_pid" ] && stop --group "$program_pid"
    [ -n "$xvfb_pid" ] && stop "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "screensaver: FAIL: $*" >&2
    exit 1
}

state() {
    "$state_tool" || fail "the screen saver's state cannot be read"
}

# Xvfb picks a free display itself and writes its number to the descriptor given.
Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"
xset s "$blank_after" 0
xset s blank

echo "screensaver: control run without the program on $DISPLAY"
xset s reset
blanked_at=
for second in $(seq "$control_limit"); do
    sleep 1
    current=$(state)
    if [ "$current" = on ]; then
        blanked_at=$second
        break
    fi
done
[ -n "$blanked_at" ] || fail "the screen did not blank within $control_limit s without the program"
echo "screensaver: without the program the screen blanked after about $blanked_at s"

echo "screensaver: running $* for $seconds s"
mkdir "$work/home"
xset s reset
# The program gets a home of its own, so that no settings of the user's are read or
# written, and no session bus, so that only its work on the X server counts. It leads a
# process group of its own, so that whatever it starts ends with it.
setsid env -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_QPA_PLATFORM=xcb \
    "$@" >"$work/program.log" 2>&1 &
program_pid=$!
for second in $(seq "$seconds"); do
    sleep 1
    if ! kill -0 "$program_pid" 2>/dev/null; then
        stop --group "$program_pid"
        program_pid=
        fail "the program ended after $second s with status $stopped_status: $(cat "$work/program.log")"
    fi
    current=$(state)
    if [ "$current" = on ]; then
        fail "the screen blanked after $second s with the program running"
    fi
done

stop --group "$program_pid"
program_pid=
if [ "$stopped_status" -ne 0 ]; then
    fail "the program ended with status $stopped_status when asked to stop: $(cat "$work/program.log")"
fi
echo "screensaver: PASS: the screen stayed on for $seconds s with the program running"
