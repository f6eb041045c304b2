#!/usr/bin/env bash
# Builds the settings fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs it for a bounded time on a copy of the seed corpus, so that nothing is written
# into the source tree. Exits non-zero when the fuzzer finds a fault.
#
#   fuzz/run.sh [build-dir]          FUZZ_SECONDS (default 60) sets the running time.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$source_dir/build-fuzz}
seconds=${FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVORINE_FUZZ=ON -DTAVORINE_TESTS=OFF -DTAVORINE_BENCH=OFF >/dev/null
cmake --build "$build_dir" --target FileStreamFuzz -j "$(nproc)"

run_dir=$build_dir/fuzz-run
rm -rf "$run_dir"
mkdir -p "$run_dir/corpus" "$run_dir/artifacts"
cp "$source_dir"/fuzz/corpus/* "$run_dir/corpus/"

log=$run_dir/FileStreamFuzz.log
status=0
"$build_dir/fuzz/FileStreamFuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -dict="$source_dir/fuzz/FileStream.dict" -artifact_prefix="$run_dir/artifacts/" \
    "$run_dir/corpus" >"$log" 2>&1 || status=$?

done_line=$(grep -E '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1 || true)
if [[ $status -ne 0 || -z $done_line ]]; then
    tail -n 60 "$log"
    echo "fuzz: FileStreamFuzz did not finish cleanly (exit status $status); a failing input is kept in $run_dir/artifacts" >&2
    exit 1
fi
runs=$(sed -E 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\1/' <<<"$done_line")
took=$(sed -E 's/^Done ([0-9]+) runs in ([0-9]+) second.*/\2/' <<<"$done_line")
echo "fuzz: $runs executions in $took s, no finding"
