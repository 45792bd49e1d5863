#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer) in build-fuzz and runs each over its seed corpus.
#   fuzz/run.sh [seconds]      the fuzzing time, default 300, shared out evenly
#                              among the targets (test.sh passes the same);
#                              as many targets run at once as there are cores
# Exits non-zero when a fuzzer finds a crash, a leak, undefined behaviour or
# a hang; the input that did it is left in build-fuzz/fuzz-artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
total=${1:-300}
dir=build-fuzz

# Line tables only: enough for the fuzzers' reports, cheaper to compile.
# The dynamic-type check (vptr) is left to the ASan+UBSan stage, whose gcc
# build has it over every test: in clang it costs a third of this build.
flags="-O2 -g1 -DNDEBUG -fno-sanitize=vptr"
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRX_FUZZ=ON -DQRX_BUILD_TESTS=OFF -DQRX_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" \
  >/dev/null
mkdir -p "$dir/fuzz-artifacts"

# run_target TARGET CORPUS DICT: fuzzes the target. New inputs go to a
# scratch corpus, so the seeds in the repository stay as they are.
run_target() {
  local target=$1 corpus=$2 dict=$3
  local work log runs
  work=$(mktemp -d)
  log="$dir/$target.log"
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$dir/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=30 \
      -dict="$dict" -artifact_prefix="$dir/fuzz-artifacts/$target-" -print_final_stats=1 \
      "$work" "$corpus" >"$log" 2>&1; then
    rm -rf "$work"
    tail -n 60 "$log"
    echo "$target: FAILED (see $log and $dir/fuzz-artifacts/)"
    return 1
  fi
  rm -rf "$work"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$target: ${runs:-?} inputs in ${seconds} s, nothing found"
}

# One line per target: target, seed corpus, dictionary.
targets=(
  "fuzz_dom fuzz/corpus/dom fuzz/dom.dict"
  "fuzz_sax_parse fuzz/corpus/sax fuzz/sax.dict"
  "fuzz_record_text fuzz/corpus/record fuzz/record.dict"
  "fuzz_stored_model fuzz/corpus/stored fuzz/stored.dict"
  "fuzz_pmml_parse fuzz/corpus/pmml fuzz/pmml.dict"
  "fuzz_datamining_parse fuzz/corpus/datamining fuzz/datamining.dict"
  "fuzz_kernel_open fuzz/corpus/kernel fuzz/kernel.dict"
  "fuzz_v6_convert fuzz/corpus/v6 fuzz/v6.dict"
  "fuzz_neural_text fuzz/corpus/neural fuzz/neural.dict"
  "fuzz_stat_result fuzz/corpus/stat fuzz/stat.dict"
  "fuzz_dbtool_script fuzz/corpus/dbtool fuzz/dbtool.dict"
)
# Every target at once, so that the build keeps every core busy; only the
# fuzz targets and what they link are built.
names=()
for t in "${targets[@]}"; do names+=("${t%% *}"); done
cmake --build "$dir" -j "$(nproc)" --target "${names[@]}"

seconds=$(( total / ${#targets[@]} ))
[ "$seconds" -ge 1 ] || seconds=1
# Each target fuzzes on a core of its own for its share of the time; the
# results are printed in the targets' order once all have ended.
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
cores=$(nproc)
# At most eight at once: each may grow to libFuzzer's 2 GB limit.
[ "$cores" -le 8 ] || cores=8
running=0
i=0
for t in "${targets[@]}"; do
  # shellcheck disable=SC2086
  ( if run_target $t >"$results/$i.out" 2>&1; then echo 0; else echo 1; fi >"$results/$i.rc" ) &
  i=$((i + 1))
  running=$((running + 1))
  if [ "$running" -ge "$cores" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
status=0
for ((j = 0; j < i; j++)); do
  cat "$results/$j.out"
  [ "$(cat "$results/$j.rc")" = 0 ] || status=1
done
exit "$status"
