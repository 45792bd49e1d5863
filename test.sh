#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: once as a normal build and
# once under AddressSanitizer + UndefinedBehaviorSanitizer.
#   ./test.sh            both builds
#   ./test.sh --fast     the normal build only (for quick local runs)
set -euo pipefail
cd "$(dirname "$0")"
export LANG=C.UTF-8
./scripts/setup.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

run_suite build
if [ "${1:-}" != "--fast" ]; then
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_suite build-asan -DQRX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  ./fuzz/run.sh 60
fi
