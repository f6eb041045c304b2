#!/usr/bin/env bash
# Sets everything up and runs the clock. Without a display it runs on a virtual X
# display (Xvfb) and saves a screenshot; the clock runs until Ctrl+C or SIGTERM.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-debian.sh"
"$root/tools/build.sh" "$root/build" -DTAVORINE_TESTS=OFF -DTAVORINE_BENCH=OFF
clock="$root/build/app/bin/tavorine"

if [ -n "${DISPLAY:-}" ]; then
    exec "$clock"
fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -noreset -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
clock_pid=
stop() {
    [ -n "$clock_pid" ] && kill -TERM "$clock_pid" 2>/dev/null && wait "$clock_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
trap 'exit 0' INT TERM
export DISPLAY=$display
# A private runtime folder, which Qt expects and a bare virtual display lacks.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    XDG_RUNTIME_DIR=$(mktemp -d)
    export XDG_RUNTIME_DIR
fi
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$clock" &
clock_pid=$!
# Wait until the clock's window is mapped and has shown its first second.
for _ in $(seq 100); do xdotool search --name '^Tavorine$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1.5
screenshot="$root/build/screenshot.png"
"$root/build/tools/screenshot" "$screenshot"
echo "The clock runs on the virtual display $display; a screenshot is in $screenshot."
echo "Stop it with Ctrl+C or SIGTERM."
wait "$clock_pid"
