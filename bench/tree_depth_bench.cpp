// The scorer alone on trees of depth 6 and 14 over the rows of the SQL
// table benchmarks (bench_models.h), side by side in one run: what a deeper
// tree costs per record once the model is open. The rows step through the
// leaves as the table's rows do, so a deep tree's walk reaches far apart
// parts of its layout from one record to the next.
//   taskset -c N qrx_bench --benchmark_filter=TreeDepth
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelCache.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "bench_allocations.h"
#include "bench_models.h"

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

// One tree opened through the scoring road with a task; the thread's
// message instance lives as long as it.
struct DeepRoad {
  explicit DeepRoad(int depth) {
    QRXString::setDefaultConverter("UTF-8");
    context.reset(new QRXContextObject(sqlState, message));
    if (context->initErrorAndTrace("DM_applyClasModel", 1208, nullptr) != 0) return;
    const std::string pmml = qrxbench::treePmml(depth);
    short rc = 0;
    stored.reset(new QRXHeadedModel(rc, QRX_CALL_UDF, QRXString("bench"), QRXLocale(), QRXString("1208"),
                                    reinterpret_cast<const unsigned char*>(pmml.data()),
                                    static_cast<int32_t>(pmml.size()), 1));
    if (rc != 0) return;
    short status = 0;
    opened = qrxModelOpen(status, context.get(), *stored, QRX_MF_CLASSIFICATION, nullptr);
    if (opened == nullptr) return;
    opened->incrementUseCount();
    task.reset(new QRXXMLScoringTask(status, opened, "<ClassId/>"));
    if (status != 0) task.reset();
  }
  ~DeepRoad() {
    task.reset();
    context.reset();
    QRXModelCache::destroyModelCache();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }

  char sqlState[8] = "";
  char message[80] = "";
  std::unique_ptr<QRXContextObject> context;
  std::unique_ptr<QRXHeadedModel> stored;
  QRXOpenedModel* opened = nullptr;
  std::unique_ptr<QRXXMLScoringTask> task;
};

void TreeDepth(benchmark::State& state) {
  std::vector<std::string> rows;
  for (int i = 1; i <= kRows; ++i) rows.push_back(row(i));
  DeepRoad road(static_cast<int>(state.range(0)));
  if (road.task == nullptr) {
    state.SkipWithError("the tree did not open");
    return;
  }
  char* result = nullptr;
  for (std::string& r : rows) road.task->scoring_fetch(&r[0], &result);  // every leaf written once
  const uint64_t before = benchAllocations();
  int64_t records = 0;
  for (auto _ : state) {
    for (std::string& r : rows) benchmark::DoNotOptimize(road.task->scoring_fetch(&r[0], &result));
    records += kRows;
  }
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/row"] =
      benchmark::Counter(static_cast<double>(benchAllocations() - before) / static_cast<double>(records));
}

}  // namespace

BENCHMARK(TreeDepth)->Arg(6)->Arg(14)->Unit(benchmark::kMillisecond);
