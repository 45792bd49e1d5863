// One record scored by a neural clustering model (a Kohonen map of 9
// clusters over 10 normalized inputs, PMML 2.1 and 2.0): through the whole
// scoring road (record text, task, feeder, kernel, result text), through
// the feeder and kernel, and beside them the same nearest-cluster search in
// plain C++ over the record texts parsed by hand. All report ns/record and
// allocations per record after warm-up.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXNeuralScoringKernel.h"
#include "QRXScoringResult.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXString.h"
#include "neural_bench_records.h"

namespace {

constexpr int kInputs = 10;
constexpr int kClusters = 9;
constexpr int kRows = 16;

double centre(int k, int f) { return 0.1 * ((k * 3 + f * 7) % 10) + 0.05; }

std::string modelPMML(const char* version) {
  const bool v21 = std::strcmp(version, "2.1") == 0;
  std::string dictionary;
  std::string schema;
  std::string centres;
  for (int f = 0; f < kInputs; ++f) {
    const std::string name = "x" + std::to_string(f);
    dictionary += "<DataField name=\"" + name + "\" optype=\"continuous\"/>";
    schema += "<MiningField name=\"" + name + "\"/>";
    const std::string norm = "<NormContinuous field=\"" + name +
                             "\"><LinearNorm orig=\"0\" norm=\"0\"/>"
                             "<LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous>";
    centres += (v21 ? "<DerivedField name=\"n" + name + "\">" : std::string("<DerivedField>")) +
               norm + "</DerivedField>";
  }
  std::string fields;
  if (!v21) {
    for (int f = 0; f < kInputs; ++f) fields += "<ClusteringField field=\"x" + std::to_string(f) + "\"/>";
  }
  std::string clusters;
  for (int k = 0; k < kClusters; ++k) {
    clusters += "<Cluster name=\"c" + std::to_string(k) + "\"><Array type=\"real\">";
    for (int f = 0; f < kInputs; ++f) clusters += std::to_string(centre(k, f)) + " ";
    clusters += "</Array></Cluster>";
  }
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"") + version +
         "\"><Header copyright=\"c\"/><DataDictionary numberOfFields=\"10\">" + dictionary +
         "</DataDictionary><ClusteringModel modelName=\"map\" functionName=\"clustering\" "
         "modelClass=\"centerBased\" numberOfClusters=\"9\"><MiningSchema>" +
         schema +
         "</MiningSchema><ComparisonMeasure kind=\"distance\" compareFunction=\"absDiff\">"
         "<squaredEuclidean/></ComparisonMeasure>" +
         fields + "<CenterFields>" + centres + "</CenterFields>" + clusters +
         "</ClusteringModel></PMML>";
}

// The search as a C++ programmer would write it for this model: the two
// nearest centres by squared distance over the normalized inputs.
struct Map {
  double c[kClusters][kInputs];
  Map() {
    for (int k = 0; k < kClusters; ++k)
      for (int f = 0; f < kInputs; ++f) c[k][f] = std::stod(std::to_string(centre(k, f)));
  }
  int nearest(const double* x, double& best) const {
    double second = 0;
    int id2 = 0;
    return nearest(x, best, second, id2);
  }
  int nearest(const double* x, double& best, double& second, int& id2) const {
    best = 1e300;
    second = 1e300;
    int id = 0;
    id2 = 0;
    for (int k = 0; k < kClusters; ++k) {
      double s = 0.0;
      for (int f = 0; f < kInputs; ++f) {
        const double d = x[f] / 10.0 - c[k][f];
        s += d * d;
      }
      if (s <= best) {
        second = best;
        id2 = id;
        best = s;
        id = k + 1;
      } else if (s < second) {
        second = s;
        id2 = k + 1;
      }
    }
    return id;
  }
};

int bestCluster(const char* text) {
  std::string copy(text != nullptr ? text : "");
  QRXCluScoringResult reader(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
  int32_t id = -1;
  return reader.getBestCluster(id) == 0 ? id : -1;
}

int expectedCluster(int r) {
  double x[kInputs];
  benchRecordValues(r, x, kInputs);
  double best = 0;
  return Map().nearest(x, best);
}

// Ours, whole road: the stored model opened by the scoring core, one task,
// qrxModelFetch per record text.
void BM_NeuralClusteringThroughScoringCore(benchmark::State& state, const char* version) {
  BenchCoreTask core;
  if (!core.open(state, "DM_applyClusModel", modelPMML(version), QRX_MF_CLUSTERING)) return;
  std::vector<std::string> rows = benchRowTexts(kRows, kInputs);
  for (int r = 0; r < kRows; ++r)
    if (bestCluster(core.fetch(rows[r])) != expectedCluster(r)) {
      state.SkipWithError("the kernel and the plain search disagree");
      return;
    }
  core.run(state, rows);
}
BENCHMARK_CAPTURE(BM_NeuralClusteringThroughScoringCore, pmml21, "2.1");
BENCHMARK_CAPTURE(BM_NeuralClusteringThroughScoringCore, pmml20, "2.0");

// Ours without the task: the record text fed into the model's fields, then
// the kernel ranks the clusters and writes the result text.
void BM_NeuralClusteringFeederAndKernel(benchmark::State& state, const char* version) {
  QRXNeuCluScoringKernel kernel;
  QRXLangContext language;
  QRXDXMLFeeder feeder;
  if (!benchOpenKernel(state, modelPMML(version), kernel, language, feeder)) return;
  QRXCluScoringResult result(nullptr, nullptr, 0);
  benchFeedAndScore(state, feeder, kernel, result, benchRowTexts(kRows, kInputs));
}
BENCHMARK_CAPTURE(BM_NeuralClusteringFeederAndKernel, pmml21, "2.1");
BENCHMARK_CAPTURE(BM_NeuralClusteringFeederAndKernel, pmml20, "2.0");

// Ours, evaluation alone: the fields already hold a record; the kernel
// ranks the clusters and writes the result text.
void BM_NeuralClusteringKernelScoreOnly(benchmark::State& state, const char* version) {
  QRXNeuCluScoringKernel kernel;
  QRXLangContext language;
  QRXDXMLFeeder feeder;
  if (!benchOpenKernel(state, modelPMML(version), kernel, language, feeder)) return;
  feeder.getNextRecord(benchRowTexts(kRows, kInputs)[0].c_str());
  QRXCluScoringResult result(nullptr, nullptr, 0);
  kernel.score(&result);
  const uint64_t before = benchAllocations();
  for (auto _ : state) benchmark::DoNotOptimize(kernel.score(&result));
  reportPerRecord(state, before);
}
BENCHMARK_CAPTURE(BM_NeuralClusteringKernelScoreOnly, pmml21, "2.1");
BENCHMARK_CAPTURE(BM_NeuralClusteringKernelScoreOnly, pmml20, "2.0");

// Baseline: the record text parsed by hand for this one spelling (values by
// position, from_chars), then the search.
void BM_PlainNearestClusterOverRecordText(benchmark::State& state) {
  const std::vector<std::string> rows = benchRowTexts(kRows, kInputs);
  const Map map;
  const uint64_t before = benchAllocations();
  int r = 0;
  double x[kInputs];
  for (auto _ : state) {
    parseValuesByPosition(rows[r], x, kInputs);
    double best = 0;
    benchmark::DoNotOptimize(map.nearest(x, best));
    benchmark::DoNotOptimize(best);
    r = (r + 1) % kRows;
  }
  reportPerRecord(state, before);
}
BENCHMARK(BM_PlainNearestClusterOverRecordText);

// Appends <tag>number</tag> with the 16 significant digits the result text
// uses.
char* element(char* out, const char* tag, size_t n, double v) {
  *out++ = '<';
  std::memcpy(out, tag, n);
  out += n;
  *out++ = '>';
  out = std::to_chars(out, out + 32, v, std::chars_format::general, 16).ptr;
  *out++ = '<';
  *out++ = '/';
  std::memcpy(out, tag, n);
  out += n;
  *out++ = '>';
  return out;
}

// Baseline: as above, and the same result text written as a C++ programmer
// would (the ids, scores, qualities and the confidence).
void BM_PlainNearestClusterWithResultText(benchmark::State& state) {
  const std::vector<std::string> rows = benchRowTexts(kRows, kInputs);
  const Map map;
  const double m = std::sqrt(static_cast<double>(kInputs));
  char text[512];
  const uint64_t before = benchAllocations();
  int r = 0;
  double x[kInputs];
  for (auto _ : state) {
    parseValuesByPosition(rows[r], x, kInputs);
    double best = 0, second = 0;
    int id2 = 0;
    const int id = map.nearest(x, best, second, id2);
    const double e1 = std::sqrt(best), e2 = std::sqrt(second);
    char* out = element(text, "Conf", 4, (e2 - e1) / m);
    out = element(out, "ClusID1", 7, id);
    out = element(out, "Score1", 6, best);
    out = element(out, "Q1", 2, 1 - e1 / m);
    out = element(out, "ClusID2", 7, id2);
    out = element(out, "Score2", 6, second);
    out = element(out, "Q2", 2, 1 - e2 / m);
    *out = '\0';
    benchmark::DoNotOptimize(text);
    r = (r + 1) % kRows;
  }
  reportPerRecord(state, before);
}
BENCHMARK(BM_PlainNearestClusterWithResultText);

}  // namespace
