#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: once as a normal build and
# once under AddressSanitizer + UndefinedBehaviorSanitizer; then the tests
# that exercise threads under ThreadSanitizer, then the fuzzers.
#
# Convention: a test that exercises threads has "Concurrent" in its
# GoogleTest suite or test name (e.g. ModelCacheConcurrent.StressOpenScoreClose,
# DomParse.threadsParseConcurrently); the tsan stage runs `ctest -R Concurrent`.
#   ./test.sh            every stage
#   ./test.sh --fast     the normal build only (for quick local runs)
# At the end it prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")"
export LANG=C.UTF-8
# Paths below the checkout are hashed relative to it, and the build folder is
# left out of the hash (the objects carry debug information), so a fresh
# clone elsewhere reuses the compiler cache.
export CCACHE_BASEDIR=$PWD
export CCACHE_NOHASHDIR=1
# The PostgreSQL host tests start their own server (scripts/pgtest-server.sh);
# here a machine that cannot run one fails the run instead of skipping them.
export QRX_REQUIRE_POSTGRES=1

stage_names=()
stage_secs=()
# stage NAME COMMAND...: runs one stage and records its time.
stage() {
  local name=$1; shift
  local start=$SECONDS
  echo "=== $name"
  "$@"
  stage_names+=("$name")
  stage_secs+=($((SECONDS - start)))
}
print_times() {
  echo "=== stage times"
  local i
  for i in "${!stage_names[@]}"; do
    printf '%-12s %5d s\n' "${stage_names[$i]}" "${stage_secs[$i]}"
  done
}
trap print_times EXIT

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}
# The sanitizer builds carry line tables only: enough for their reports, and
# much cheaper to compile than full debug information.
run_asan() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DQRX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
}
# Only the threaded tests run under ThreadSanitizer, so only the libraries
# and the test files that hold them are built (tests/CMakeLists.txt).
# This build uses clang, so that clang's warnings fail CI as gcc's do.
run_tsan() {
  local dir=build-tsan
  cmake -S . -B "$dir" -G Ninja -DQRX_TSAN=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
    >/dev/null
  cmake --build "$dir" -j "$jobs" --target qrx_concurrent_tests
  (cd "$dir" && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --output-on-failure -j "$jobs" -R Concurrent)
}

stage setup ./scripts/setup.sh
# Line tables are enough for a failing test's backtrace and cost less to
# compile than full debug information.
stage normal run_suite build "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
if [ "${1:-}" != "--fast" ]; then
  stage asan run_asan
  stage tsan run_tsan
  stage fuzz ./fuzz/run.sh 300
fi
