// Pieces the neural benchmarks share: the records, the per-record counters,
// the hand parse of the baselines' record texts, and the two roads of ours
// (the scoring core's task; the feeder and a kernel).
#ifndef QRX_NEURAL_BENCH_RECORDS_H
#define QRX_NEURAL_BENCH_RECORDS_H

#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXDMemData.h"
#include "QRXLangContext.h"
#include "QRXModelOpen.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXString.h"
#include "bench_allocations.h"

// Field f of record r; every benchmark's records take their values from it.
inline double benchValue(int row, int field) { return 0.25 + 0.3125 * ((row * 7 + field * 3) % 31); }

// The record texts of rows records of the fields x0 .. x<inputs-1>.
inline std::vector<std::string> benchRowTexts(int rows, int inputs) {
  std::vector<std::string> texts;
  for (int r = 0; r < rows; ++r) {
    std::string row = "<row>";
    for (int f = 0; f < inputs; ++f)
      row += "<column name=\"x" + std::to_string(f) + "\">" + std::to_string(benchValue(r, f)) +
             "</column>";
    texts.push_back(row + "</row>");
  }
  return texts;
}

// Record r's values as the record text spells them.
inline void benchRecordValues(int row, double* x, int inputs) {
  for (int f = 0; f < inputs; ++f) x[f] = std::stod(std::to_string(benchValue(row, f)));
}

// ns/record and the allocations per record since before.
inline void reportPerRecord(benchmark::State& state, uint64_t before) {
  state.counters["allocs/record"] = static_cast<double>(benchAllocations() - before) /
                                    static_cast<double>(state.iterations());
  state.counters["ns/record"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The n column values of a "<row><column ...>v</column>...</row>" text by
// position, for this one spelling only (what a hand-written baseline does).
inline void parseValuesByPosition(const std::string& row, double* x, int n) {
  const char* p = row.c_str();
  const char* end = p + row.size();
  for (int f = 0; f < n; ++f) {
    p = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p))) + 1;
    if (f == 0) p = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p))) + 1;
    const char* stop = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    std::from_chars(p, stop, x[f]);
    p = static_cast<const char*>(std::memchr(stop, '>', static_cast<size_t>(end - stop))) + 1;
  }
}

// The scoring core's road: the stored model opened under the apply function's
// name, one task, qrxModelFetch per record text.
struct BenchCoreTask {
  char sqlState[8] = "";
  char message[80] = "";
  QRXContextObject context{sqlState, message};
  std::unique_ptr<QRXXMLScoringTask> task;

  // Whether the model opened; otherwise the benchmark is skipped.
  bool open(benchmark::State& state, const char* applyFunction, const std::string& pmml,
            QRX_MiningFunction function) {
    QRXString::setDefaultConverter("UTF-8");
    if (context.initErrorAndTrace(applyFunction, 1208, nullptr) != 0) {
      state.SkipWithError("no context");
      return false;
    }
    short rc = 0;
    QRXHeadedModel stored(rc, QRX_CALL_UDF, QRXString("bench"), QRXLocale(), QRXString("1208"),
                          reinterpret_cast<const unsigned char*>(pmml.data()),
                          static_cast<int32_t>(pmml.size()), 1);
    short status = rc;
    QRXOpenedModel* opened =
        rc == 0 ? qrxModelOpen(status, &context, stored, function, nullptr) : nullptr;
    if (opened == nullptr) {
      state.SkipWithError("the model did not open");
      return false;
    }
    opened->incrementUseCount();
    task.reset(new QRXXMLScoringTask(status, opened, nullptr));
    return true;
  }

  // The result text of a record, or null.
  const char* fetch(std::string& row) {
    char* result = nullptr;
    return qrxModelFetch(&context, task.get(), &row[0], &result) == 0 ? result : nullptr;
  }

  // The timed loop over the records.
  void run(benchmark::State& state, std::vector<std::string>& rows) {
    const uint64_t before = benchAllocations();
    size_t r = 0;
    for (auto _ : state) {
      char* result = nullptr;
      benchmark::DoNotOptimize(qrxModelFetch(&context, task.get(), &rows[r][0], &result));
      benchmark::DoNotOptimize(result);
      r = (r + 1) % rows.size();
    }
    reportPerRecord(state, before);
  }
};

// Opens kernel on pmml and a feeder on its fields; otherwise the benchmark
// is skipped.
template <class Kernel>
bool benchOpenKernel(benchmark::State& state, const std::string& pmml, Kernel& kernel,
                     QRXLangContext& language, QRXDXMLFeeder& feeder) {
  QRXString::setDefaultConverter("UTF-8");
  if (kernel.open(QRXDMemData(reinterpret_cast<const unsigned char*>(pmml.data()),
                              static_cast<uint32_t>(pmml.size()), "bench"),
                  &language) != 0 ||
      feeder.open(kernel.getFields()) != 0) {
    state.SkipWithError("the kernel did not open");
    return false;
  }
  feeder.allValuesAreValid(0);
  return true;
}

// The feeder and kernel road: each record text fed, then scored into result;
// a warm-up pass, then the timed loop.
template <class Kernel, class Result>
void benchFeedAndScore(benchmark::State& state, QRXDXMLFeeder& feeder, Kernel& kernel,
                       Result& result, const std::vector<std::string>& rows) {
  for (const std::string& row : rows) {
    feeder.getNextRecord(row.c_str());
    kernel.score(&result);
  }
  const uint64_t before = benchAllocations();
  size_t r = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(feeder.getNextRecord(rows[r].c_str()));
    benchmark::DoNotOptimize(kernel.score(&result));
    r = (r + 1) % rows.size();
  }
  reportPerRecord(state, before);
}

#endif
