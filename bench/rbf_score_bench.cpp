// One record scored by an RBF model over 6 continuous fields with 12
// centers (a plain root over a tree of 12 center regions, 13 nodes): the
// predicted value and the region identifier, through the whole scoring road
// (record text, task, feeder, kernel, result text), through the feeder and
// kernel, through the kernel alone over filled fields, and beside them the
// same model in plain C++, once over the record text parsed by hand and once
// over ready doubles. All report ns/record and allocations per record after
// warm-up.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXRBFScoringKernel.h"
#include "QRXScoringResult.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXString.h"
#include "bench_allocations.h"
#include "bench_scoring_road.h"

namespace {

constexpr int kFields = 6;
constexpr int kNodes = 13;  // node i has children 2i and 2i + 1 up to 13
constexpr int kRows = 16;
constexpr double kMean = 2.5;

// Every number below is a short decimal, so the PMML text and the doubles
// of the plain evaluation are the same values.
double center(int node, int f) { return 0.25 * ((node * 3 + f * 5) % 9) - 1.0; }
double unit(int node, int f) { return 0.5 + 0.25 * ((node + f) % 4); }
double weight(int node) { return node == 1 ? 0.0 : 0.125 * (node % 7) - 0.375; }
// An inner node splits along one field.
int splitField(int node) { return node % kFields; }
bool isInner(int node) { return 2 * node + 1 <= kNodes; }

double value(int row, int f) { return 0.125 * ((row * 7 + f * 3) % 17) - 1.0; }

std::string text(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

std::string arrayOf(const std::vector<double>& v) {
  std::string a = "<Array n=\"" + std::to_string(v.size()) + "\" type=\"real\">";
  for (size_t i = 0; i < v.size(); ++i) a += (i ? " " : "") + text(v[i]);
  return a + "</Array>";
}

std::string modelPMML() {
  const std::string contStats =
      "<Counts totalFreq=\"1\"/><NumericInfo minimum=\"0\" maximum=\"1\" mean=\"0\" standardDeviation=\"0\"/>"
      "<ContStats totalValuesSum=\"0\" totalSquaresSum=\"0\"><Interval closure=\"closedOpen\" leftMargin=\"-100\" "
      "rightMargin=\"100\"/><Array n=\"1\" type=\"int\">1</Array><Array n=\"1\" type=\"real\">0</Array>"
      "<Array n=\"1\" type=\"real\">0</Array></ContStats>";
  const std::string partStats =
      "<Counts totalFreq=\"0\"/><NumericInfo minimum=\"0\" maximum=\"0\" mean=\"0\" standardDeviation=\"0\"/>"
      "<Array n=\"1\" type=\"int\">0</Array><Array n=\"1\" type=\"real\">0</Array><Array n=\"1\" type=\"real\">0</Array>";
  std::string dictionary, schema, stats, partition;
  for (int f = 0; f <= kFields; ++f) {
    const std::string name = f < kFields ? "x" + std::to_string(f) : "y";
    dictionary += "<DataField name=\"" + name + "\" optype=\"continuous\"/>";
    schema += "<MiningField name=\"" + name + "\"" + (f < kFields ? "" : " usageType=\"predicted\"") + "/>";
    stats += "<UnivariateStats field=\"" + name + "\">" + contStats + "</UnivariateStats>";
    partition += "<PartitionFieldStats field=\"" + name + "\">" + partStats + "</PartitionFieldStats>";
  }
  std::string regions;
  for (int node = 1; node <= kNodes; ++node) {
    std::vector<double> c, u, w;
    for (int f = 0; f < kFields; ++f) {
      c.push_back(center(node, f));
      u.push_back(unit(node, f));
      w.push_back(isInner(node) && f == splitField(node) ? 1.0 : 0.0);
    }
    const char* type = node == 1 ? "NODE" : isInner(node) ? "BRANCH" : "LEAF";
    regions += "<Region name=\"" + std::to_string(node) + "\" parentName=\"" + std::to_string(node / 2) +
               "\" type=\"" + type + "\" weight=\"" + text(weight(node)) + "\"><Centers>" + arrayOf(c) +
               "</Centers><Variances>" + arrayOf(u) + "</Variances><CoVariances>" + arrayOf(w) +
               "</CoVariances><Partition name=\"" + std::to_string(node) + "\">" + partition + "</Partition></Region>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\"><Header copyright=\"c\"/>"
         "<DataDictionary>" +
         dictionary + "</DataDictionary><RBFModel modelName=\"bench\" functionName=\"regression\" " +
         "meanPredictedValue=\"" + text(kMean) + "\"><MiningSchema>" + schema + "</MiningSchema><ModelStats>" +
         stats + "</ModelStats>" + regions + "</RBFModel></PMML>";
}

std::vector<std::string> rowTexts() {
  std::vector<std::string> rows;
  for (int r = 0; r < kRows; ++r) {
    std::string row = "<row>";
    for (int f = 0; f < kFields; ++f)
      row += "<column name=\"x" + std::to_string(f) + "\">" + text(value(r, f)) + "</column>";
    rows.push_back(row + "</row>");
  }
  return rows;
}

// The model as a C++ programmer would write it: the 12 centers in an array,
// the tree as node numbers.
struct PlainModel {
  double c[kNodes + 1][kFields];
  double u[kNodes + 1][kFields];
  double w[kNodes + 1];
  PlainModel() {
    for (int node = 1; node <= kNodes; ++node) {
      w[node] = weight(node);
      for (int f = 0; f < kFields; ++f) {
        c[node][f] = center(node, f);
        u[node][f] = unit(node, f);
      }
    }
  }
  double predict(const double* x) const {
    double sum = 0;
    for (int node = 2; node <= kNodes; ++node) {
      double d = 0;
      for (int f = 0; f < kFields; ++f) d += (c[node][f] - x[f]) * (c[node][f] - x[f]) / u[node][f];
      sum += w[node] * std::exp(-d / kFields);
    }
    return kMean + sum;
  }
  int region(const double* x) const {
    int node = 1;
    while (isInner(node)) node = 2 * node + (x[splitField(node)] - c[node][splitField(node)] > 0 ? 0 : 1);
    return node;
  }
};

// The values of a row text, for this one spelling (values by position).
void parseRow(const std::string& row, double* x) {
  const char* p = row.c_str();
  const char* end = p + row.size();
  for (int f = 0; f < kFields; ++f) {
    p = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p))) + 1;
    if (f == 0) p = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p))) + 1;
    const char* stop = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    std::from_chars(p, stop, x[f]);
    p = static_cast<const char*>(std::memchr(stop, '>', static_cast<size_t>(end - stop))) + 1;
  }
}

void report(benchmark::State& state, uint64_t before) {
  state.counters["allocs/record"] = static_cast<double>(benchAllocations() - before) /
                                    static_cast<double>(state.iterations());
  state.counters["ns/record"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// True when the result text holds the plain model's value and region.
bool agrees(const char* result, const double* x) {
  std::string copy(result != nullptr ? result : "");
  QRXRegScoringResult reader(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
  double v = 0;
  int32_t region = 0;
  const PlainModel plain;
  return reader.getPredVal(v) == 0 && reader.getRegionID(region) == 0 && std::fabs(v - plain.predict(x)) < 1e-12 &&
         region == plain.region(x);
}

// The kernel opened on the model and a feeder over its fields.
bool openKernel(QRXRBFScoringKernel& kernel, QRXDXMLFeeder& feeder) {
  QRXString::setDefaultConverter("UTF-8");
  const std::string pmml = modelPMML();
  QRXLangContext language;
  if (kernel.open(QRXDMemData(reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<uint32_t>(pmml.size()),
                              "bench"),
                  &language) != 0 ||
      feeder.open(kernel.getFields()) != 0) {
    return false;
  }
  feeder.allValuesAreValid(0);
  return true;
}

// Ours, whole road: the stored model opened by the scoring core, one task,
// qrxModelFetch per record text.
void BM_RBFThroughScoringCore(benchmark::State& state) {
  BenchScoringRoad road;
  if (const char* failure = road.open(modelPMML(), "DM_applyRegModel", QRX_MF_PREDICTION)) {
    state.SkipWithError(failure);
    return;
  }
  std::vector<std::string> rows = rowTexts();
  for (int r = 0; r < kRows; ++r) {
    double x[kFields];
    parseRow(rows[r], x);
    if (!agrees(road.fetch(&rows[r][0]), x)) {
      state.SkipWithError("the kernel and the plain model disagree");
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
BENCHMARK(BM_RBFThroughScoringCore);

// Ours without the task: the record text fed into the model's fields, then
// the kernel scores into a result text.
void BM_RBFFeederAndKernel(benchmark::State& state) {
  QRXRBFScoringKernel kernel;
  QRXDXMLFeeder feeder;
  if (!openKernel(kernel, feeder)) {
    state.SkipWithError("the kernel did not open");
    return;
  }
  QRXRegScoringResult result(nullptr, nullptr, 0);
  const std::vector<std::string> rows = rowTexts();
  for (const std::string& row : rows) {
    double x[kFields];
    parseRow(row, x);
    feeder.getNextRecord(row.c_str());
    kernel.score(&result);
    if (!agrees(result.getResult(), x)) {
      state.SkipWithError("the kernel and the plain model disagree");
      return;
    }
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
BENCHMARK(BM_RBFFeederAndKernel);

// Ours, evaluation alone: the fields already hold a record; the kernel
// writes the result text (the counterpart of the plain model over doubles).
void BM_RBFKernelScoreOnly(benchmark::State& state) {
  QRXRBFScoringKernel kernel;
  QRXDXMLFeeder feeder;
  if (!openKernel(kernel, feeder)) {
    state.SkipWithError("the kernel did not open");
    return;
  }
  feeder.getNextRecord(rowTexts()[0].c_str());
  QRXRegScoringResult result(nullptr, nullptr, 0);
  kernel.score(&result);
  const uint64_t before = benchAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(kernel.score(&result));
  report(state, before);
}
BENCHMARK(BM_RBFKernelScoreOnly);

// Baseline: the record text parsed by hand, then the prediction and the
// leaf of the tree.
void BM_PlainRBFOverRecordText(benchmark::State& state) {
  const std::vector<std::string> rows = rowTexts();
  const PlainModel plain;
  const uint64_t before = benchAllocations();
  int r = 0;
  double x[kFields];
  for (auto _ : state) {
    parseRow(rows[r], x);
    benchmark::DoNotOptimize(plain.predict(x));
    benchmark::DoNotOptimize(plain.region(x));
    r = (r + 1) % kRows;
  }
  report(state, before);
}
BENCHMARK(BM_PlainRBFOverRecordText);

// Baseline: the prediction and the leaf over ready doubles.
void BM_PlainRBFOverDoubles(benchmark::State& state) {
  const PlainModel plain;
  std::vector<double> values(kRows * kFields);
  for (int r = 0; r < kRows; ++r)
    for (int f = 0; f < kFields; ++f) values[static_cast<size_t>(r * kFields + f)] = value(r, f);
  const uint64_t before = benchAllocations();
  int r = 0;
  for (auto _ : state) {
    const double* x = &values[static_cast<size_t>(r * kFields)];
    benchmark::DoNotOptimize(plain.predict(x));
    benchmark::DoNotOptimize(plain.region(x));
    r = (r + 1) % kRows;
  }
  report(state, before);
}
BENCHMARK(BM_PlainRBFOverDoubles);

}  // namespace
