// One record scored by a 10-predictor polynomial regression model (each
// predictor at exponents 1 to 3): through the whole scoring road (record
// text, task, feeder, kernel, result text), through the feeder and kernel,
// through the kernel alone over filled fields, and beside them the same
// formula in plain C++, once over the record text parsed by hand and once
// over ready doubles. All report ns/record and allocations per record after
// warm-up.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXOpenedModel.h"
#include "QRXRegScoringKernel.h"
#include "QRXScoringResult.h"
#include "QRXScoringTask.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXString.h"
#include "bench_allocations.h"
#include "bench_scoring_road.h"

namespace {

constexpr int kPredictors = 10;
constexpr int kRows = 16;

double coefficient(int field, int k) { return 0.25 * (field + 1) - 0.125 * k; }

std::string modelPMML() {
  std::string dictionary;
  std::string schema;
  std::string predictors;
  for (int f = 0; f < kPredictors; ++f) {
    const std::string name = "x" + std::to_string(f);
    dictionary += "<DataField name=\"" + name + "\" optype=\"continuous\"/>";
    schema += "<MiningField name=\"" + name + "\"/>";
    for (int k = 1; k <= 3; ++k) {
      predictors += "<NumericPredictor name=\"" + name + "\" exponent=\"" + std::to_string(k) +
                    "\" coefficient=\"" + std::to_string(coefficient(f, k)) + "\" mean=\"1\"/>";
    }
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\">"
         "<Header copyright=\"c\"/><DataDictionary numberOfFields=\"11\">" +
         dictionary +
         "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary>"
         "<RegressionModel functionName=\"regression\" targetFieldName=\"y\"><MiningSchema>" +
         schema +
         "<MiningField name=\"y\" usageType=\"predicted\"/></MiningSchema>"
         "<RegressionTable intercept=\"1.5\">" +
         predictors + "</RegressionTable></RegressionModel></PMML>";
}

double value(int row, int field) { return 0.5 + 0.0625 * ((row * 7 + field * 3) % 29); }

std::vector<std::string> rowTexts() {
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) {
    std::string row = "<row>";
    for (int f = 0; f < kPredictors; ++f) {
      row += "<column name=\"x" + std::to_string(f) + "\">" + std::to_string(value(r, f)) +
             "</column>";
    }
    rows.push_back(row + "</row>");
  }
  return rows;
}

// The formula as a C++ programmer would write it for this model.
struct Formula {
  double c[kPredictors][4];
  Formula() {
    for (int f = 0; f < kPredictors; ++f)
      for (int k = 1; k <= 3; ++k) c[f][k] = std::stod(std::to_string(coefficient(f, k)));
  }
  double operator()(const double* x) const {
    double y = 1.5;
    for (int f = 0; f < kPredictors; ++f) y += ((c[f][3] * x[f] + c[f][2]) * x[f] + c[f][1]) * x[f];
    return y;
  }
};

void report(benchmark::State& state, uint64_t before) {
  state.counters["allocs/record"] = static_cast<double>(benchAllocations() - before) /
                                    static_cast<double>(state.iterations());
  state.counters["ns/record"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double predicted(const char* text) {
  std::string copy(text != nullptr ? text : "");
  QRXRegScoringResult reader(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
  double v = 0.0;
  return reader.getPredVal(v) == 0 ? v : -1e300;
}

bool close(double a, double b) { return a - b < 1e-9 && b - a < 1e-9; }

// Ours, whole road: the stored model opened by the scoring core, one task,
// qrxModelFetch per record text.
void BM_RegressionThroughScoringCore(benchmark::State& state) {
  BenchScoringRoad road;
  if (const char* failure = road.open(modelPMML(), "DM_applyRegModel", QRX_MF_PREDICTION)) {
    state.SkipWithError(failure);
    return;
  }
  std::vector<std::string> rows = rowTexts();
  const Formula formula;
  for (int r = 0; r < kRows; ++r) {
    double x[kPredictors];
    for (int f = 0; f < kPredictors; ++f) x[f] = std::stod(std::to_string(value(r, f)));
    const char* result = road.fetch(&rows[r][0]);
    if (result == nullptr || !close(predicted(result), formula(x))) {
      state.SkipWithError("the kernel and the formula disagree");
      return;
    }
  }
  const uint64_t before = benchAllocations();
  int r = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(road.fetch(&rows[r][0]));
    r = (r + 1) % kRows;
  }
  report(state, before);
}
BENCHMARK(BM_RegressionThroughScoringCore);

// Ours without the task: the record text fed into the model's fields, then
// the kernel scores into a result text.
void BM_RegressionFeederAndKernel(benchmark::State& state) {
  QRXString::setDefaultConverter("UTF-8");
  const std::string pmml = modelPMML();
  QRXPolRegScoringKernel kernel;
  QRXLangContext language;
  if (kernel.open(QRXDMemData(reinterpret_cast<const unsigned char*>(pmml.data()),
                              static_cast<uint32_t>(pmml.size()), "bench"),
                  &language) != 0) {
    state.SkipWithError("the kernel did not open");
    return;
  }
  QRXDXMLFeeder feeder;
  if (feeder.open(kernel.getFields()) != 0) {
    state.SkipWithError("the feeder did not open");
    return;
  }
  feeder.allValuesAreValid(0);
  QRXRegScoringResult result(nullptr, nullptr, 0);
  const std::vector<std::string> rows = rowTexts();
  for (const std::string& row : rows) {
    feeder.getNextRecord(row.c_str());
    kernel.score(&result);
  }
  const uint64_t before = benchAllocations();
  int r = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(feeder.getNextRecord(rows[r].c_str()));
    benchmark::DoNotOptimize(kernel.score(&result));
    r = (r + 1) % kRows;
  }
  report(state, before);
}
BENCHMARK(BM_RegressionFeederAndKernel);

// Ours, evaluation alone: the fields already hold a record; the kernel
// writes the result text (the counterpart of the formula over doubles).
void BM_RegressionKernelScoreOnly(benchmark::State& state) {
  QRXString::setDefaultConverter("UTF-8");
  const std::string pmml = modelPMML();
  QRXPolRegScoringKernel kernel;
  QRXLangContext language;
  QRXDXMLFeeder feeder;
  if (kernel.open(QRXDMemData(reinterpret_cast<const unsigned char*>(pmml.data()),
                              static_cast<uint32_t>(pmml.size()), "bench"),
                  &language) != 0 ||
      feeder.open(kernel.getFields()) != 0) {
    state.SkipWithError("the kernel did not open");
    return;
  }
  feeder.allValuesAreValid(0);
  feeder.getNextRecord(rowTexts()[0].c_str());
  QRXRegScoringResult result(nullptr, nullptr, 0);
  kernel.score(&result);
  const uint64_t before = benchAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(kernel.score(&result));
  report(state, before);
}
BENCHMARK(BM_RegressionKernelScoreOnly);

// Baseline: the record text parsed by hand for this one spelling (values by
// position, from_chars), then the formula.
void BM_PlainFormulaOverRecordText(benchmark::State& state) {
  const std::vector<std::string> rows = rowTexts();
  const Formula formula;
  const uint64_t before = benchAllocations();
  int r = 0;
  double x[kPredictors];
  for (auto _ : state) {
    const char* p = rows[r].c_str();
    const char* end = p + rows[r].size();
    for (int f = 0; f < kPredictors; ++f) {
      p = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p))) + 1;
      if (f == 0) p = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p))) + 1;
      const char* stop = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
      std::from_chars(p, stop, x[f]);
      p = static_cast<const char*>(std::memchr(stop, '>', static_cast<size_t>(end - stop))) + 1;
    }
    benchmark::DoNotOptimize(formula(x));
    r = (r + 1) % kRows;
  }
  report(state, before);
}
BENCHMARK(BM_PlainFormulaOverRecordText);

// Baseline: the formula alone over ready doubles.
void BM_PlainFormulaOverDoubles(benchmark::State& state) {
  const Formula formula;
  std::vector<double> values(kRows * kPredictors);
  for (int r = 0; r < kRows; ++r)
    for (int f = 0; f < kPredictors; ++f) values[static_cast<size_t>(r * kPredictors + f)] = value(r, f);
  const uint64_t before = benchAllocations();
  int r = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formula(&values[static_cast<size_t>(r * kPredictors)]));
    r = (r + 1) % kRows;
  }
  report(state, before);
}
BENCHMARK(BM_PlainFormulaOverDoubles);

}  // namespace
