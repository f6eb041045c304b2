#!/usr/bin/env bash
# Sets everything up and runs every test: a normal build and one with AddressSanitizer
# and UndefinedBehaviorSanitizer, each with all tests, then the settings fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/setup-debian.sh"

jobs=$(nproc)
run_tests() {
    ctest --test-dir "$1" --output-on-failure --timeout 600 -j "$jobs"
}

echo "== normal build"
"$root/tools/build.sh" "$root/build-test"
run_tests "$root/build-test"

echo "== AddressSanitizer and UndefinedBehaviorSanitizer build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$root/tools/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTAVORINE_SANITIZE=ON -DTAVORINE_BENCH=OFF
run_tests "$root/build-asan"

if [ -x "$root/fuzz/run.sh" ]; then
    echo "== settings fuzz target"
    "$root/fuzz/run.sh" "$root/build-fuzz"
fi
echo "All tests passed."
