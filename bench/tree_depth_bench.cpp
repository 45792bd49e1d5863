// The scorer alone on trees of depth 6 and 14 over the rows of the SQL
// table benchmarks (bench_models.h), side by side in one run: what a deeper
// tree costs per record once the model is open, with the apply functions'
// result text (class and confidence), for the tree of this system and the
// same tree with another producer's Header (second argument 1). The rows step through the
// leaves as the table's rows do, so a deep tree's walk reaches far apart
// parts of its layout from one record to the next.
//   taskset -c N qrx_bench --benchmark_filter=TreeDepth
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_allocations.h"
#include "bench_models.h"
#include "bench_scoring_road.h"

namespace {

constexpr int kRows = 100000;

// The record text of customers row i, with the values the table's SELECT
// list gives (bench_models.h: kCustomerValues).
std::string row(int i) {
  const int64_t n = i;
  char text[256];
  std::snprintf(text, sizeof text,
                "<row><column name=\"a\">%.2f</column><column name=\"b\">%.2f</column>"
                "<column name=\"c\">%s</column><column name=\"d\">%.2f</column></row>",
                static_cast<double>(n * 7919 % 10000) / 100.0, static_cast<double>(n * 104729 % 10000) / 100.0,
                qrxbench::kCategories[i % 4], static_cast<double>(n * 1299709 % 10000) / 100.0);
  return text;
}

void TreeDepth(benchmark::State& state) {
  std::vector<std::string> rows;
  for (int i = 1; i <= kRows; ++i) rows.push_back(row(i));
  BenchScoringRoad road;
  if (const char* failure =
          road.open(qrxbench::treePmml(static_cast<int>(state.range(0)), state.range(1) != 0), "DM_applyClasModel",
                    QRX_MF_CLASSIFICATION)) {
    state.SkipWithError(failure);
    return;
  }
  char* result = nullptr;
  for (std::string& r : rows) road.task()->scoring_fetch(&r[0], &result);  // every leaf written once
  const uint64_t before = benchAllocations();
  int64_t records = 0;
  for (auto _ : state) {
    for (std::string& r : rows) benchmark::DoNotOptimize(road.task()->scoring_fetch(&r[0], &result));
    records += kRows;
  }
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/row"] =
      benchmark::Counter(static_cast<double>(benchAllocations() - before) / static_cast<double>(records));
}

}  // namespace

BENCHMARK(TreeDepth)->Args({6, 0})->Args({6, 1})->Args({14, 0})->Args({14, 1})->Unit(benchmark::kMillisecond);
