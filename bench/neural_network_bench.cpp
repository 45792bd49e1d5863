// One record scored by a neural classification network of 10 normalized
// inputs, 8 logistic hidden neurons and 3 softmax outputs (PMML 2.1):
// through the whole scoring road (record text, task, feeder, kernel, result
// text), through the feeder and kernel, and beside them the same forward
// pass in plain C++ over the record texts parsed by hand, without and with
// the result text. All report ns/record and allocations per record after
// warm-up.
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
constexpr int kHidden = 8;
constexpr int kOutputs = 3;
constexpr int kRows = 16;
const char* const kClasses[kOutputs] = {"A", "B", "C"};

double hiddenWeight(int h, int f) { return 0.125 * (((h * 5 + f * 3) % 9) - 4); }
double hiddenBias(int h) { return 0.0625 * (h - 4); }
double outputWeight(int o, int h) { return 0.25 * (((o * 7 + h * 2) % 7) - 3); }
double outputBias(int o) { return 0.125 * (o - 1); }

std::string modelPMML() {
  std::string dictionary;
  std::string schema;
  std::string inputs;
  for (int f = 0; f < kInputs; ++f) {
    const std::string name = "x" + std::to_string(f);
    dictionary += "<DataField name=\"" + name + "\" optype=\"continuous\"/>";
    schema += "<MiningField name=\"" + name + "\"/>";
    inputs += "<NeuralInput id=\"i" + std::to_string(f) + "\"><DerivedField name=\"n" + name +
              "\" optype=\"continuous\"><NormContinuous field=\"" + name +
              "\"><LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"10\" norm=\"1\"/>"
              "</NormContinuous></DerivedField></NeuralInput>";
  }
  std::string hidden;
  for (int h = 0; h < kHidden; ++h) {
    hidden += "<Neuron id=\"h" + std::to_string(h) + "\" bias=\"" + std::to_string(hiddenBias(h)) + "\">";
    for (int f = 0; f < kInputs; ++f)
      hidden += "<Con from=\"i" + std::to_string(f) + "\" weight=\"" + std::to_string(hiddenWeight(h, f)) + "\"/>";
    hidden += "</Neuron>";
  }
  std::string output;
  std::string outputs;
  for (int o = 0; o < kOutputs; ++o) {
    output += "<Neuron id=\"o" + std::to_string(o) + "\" bias=\"" + std::to_string(outputBias(o)) + "\">";
    for (int h = 0; h < kHidden; ++h)
      output += "<Con from=\"h" + std::to_string(h) + "\" weight=\"" + std::to_string(outputWeight(o, h)) + "\"/>";
    output += "</Neuron>";
    outputs += "<NeuralOutput outputNeuron=\"o" + std::to_string(o) +
               "\"><DerivedField optype=\"categorical\"><NormDiscrete field=\"class\" value=\"" +
               kClasses[o] + "\"/></DerivedField></NeuralOutput>";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\"><Header copyright=\"c\"/>"
         "<DataDictionary numberOfFields=\"11\">" +
         dictionary +
         "<DataField name=\"class\" optype=\"categorical\"><Value value=\"A\"/><Value value=\"B\"/>"
         "<Value value=\"C\"/></DataField></DataDictionary><NeuralNetwork modelName=\"net\" "
         "functionName=\"classification\" activationFunction=\"logistic\"><MiningSchema>" +
         schema + "<MiningField name=\"class\" usageType=\"predicted\"/></MiningSchema><NeuralInputs>" +
         inputs + "</NeuralInputs><NeuralLayer>" + hidden +
         "</NeuralLayer><NeuralLayer activationFunction=\"identity\" normalizationMethod=\"softmax\">" +
         output + "</NeuralLayer><NeuralOutputs>" + outputs + "</NeuralOutputs></NeuralNetwork></PMML>";
}

// The forward pass as a C++ programmer would write it for this network.
struct Net {
  double wh[kHidden][kInputs], bh[kHidden], wo[kOutputs][kHidden], bo[kOutputs];
  Net() {
    for (int h = 0; h < kHidden; ++h) {
      bh[h] = std::stod(std::to_string(hiddenBias(h)));
      for (int f = 0; f < kInputs; ++f) wh[h][f] = std::stod(std::to_string(hiddenWeight(h, f)));
    }
    for (int o = 0; o < kOutputs; ++o) {
      bo[o] = std::stod(std::to_string(outputBias(o)));
      for (int h = 0; h < kHidden; ++h) wo[o][h] = std::stod(std::to_string(outputWeight(o, h)));
    }
  }
  int classify(const double* x, double& confidence) const {
    double hidden[kHidden];
    for (int h = 0; h < kHidden; ++h) {
      double z = bh[h];
      for (int f = 0; f < kInputs; ++f) z += wh[h][f] * (x[f] / 10.0);
      hidden[h] = 1.0 / (1.0 + std::exp(-z));
    }
    double out[kOutputs];
    double m = -1e300;
    for (int o = 0; o < kOutputs; ++o) {
      double z = bo[o];
      for (int h = 0; h < kHidden; ++h) z += wo[o][h] * hidden[h];
      out[o] = z;
      if (z > m) m = z;
    }
    double s = 0.0;
    for (double& v : out) s += (v = std::exp(v - m));
    int best = 0;
    for (int o = 1; o < kOutputs; ++o) best = out[o] > out[best] ? o : best;
    confidence = out[best] / s;
    return best;
  }
};

std::string predictedClass(const char* text) {
  std::string copy(text != nullptr ? text : "");
  QRXClaScoringResult reader(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
  QRXString label;
  return reader.getPredClass(label) == 0 ? label.c_str() : "";
}

// Ours, whole road: the stored model opened by the scoring core, one task,
// qrxModelFetch per record text.
void BM_NeuralNetworkThroughScoringCore(benchmark::State& state) {
  BenchCoreTask core;
  if (!core.open(state, "DM_applyClasModel", modelPMML(), QRX_MF_CLASSIFICATION)) return;
  std::vector<std::string> rows = benchRowTexts(kRows, kInputs);
  const Net net;
  for (int r = 0; r < kRows; ++r) {
    double x[kInputs];
    benchRecordValues(r, x, kInputs);
    double confidence = 0;
    if (predictedClass(core.fetch(rows[r])) != kClasses[net.classify(x, confidence)]) {
      state.SkipWithError("the kernel and the plain pass disagree");
      return;
    }
  }
  core.run(state, rows);
}
BENCHMARK(BM_NeuralNetworkThroughScoringCore);

// Ours without the task: the record text fed into the model's fields, then
// the kernel's forward pass and result text.
void BM_NeuralNetworkFeederAndKernel(benchmark::State& state) {
  QRXNeuClaScoringKernel kernel;
  QRXLangContext language;
  QRXDXMLFeeder feeder;
  if (!benchOpenKernel(state, modelPMML(), kernel, language, feeder)) return;
  QRXClaScoringResult result(nullptr, nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  benchFeedAndScore(state, feeder, kernel, result, benchRowTexts(kRows, kInputs));
}
BENCHMARK(BM_NeuralNetworkFeederAndKernel);

// Baseline: the record text parsed by hand for this one spelling (values by
// position, from_chars), then the forward pass.
void BM_PlainForwardPassOverRecordText(benchmark::State& state) {
  const std::vector<std::string> rows = benchRowTexts(kRows, kInputs);
  const Net net;
  const uint64_t before = benchAllocations();
  int r = 0;
  double x[kInputs];
  for (auto _ : state) {
    parseValuesByPosition(rows[r], x, kInputs);
    double confidence = 0;
    benchmark::DoNotOptimize(net.classify(x, confidence));
    benchmark::DoNotOptimize(confidence);
    r = (r + 1) % kRows;
  }
  reportPerRecord(state, before);
}
BENCHMARK(BM_PlainForwardPassOverRecordText);

// Baseline: as above, and the same result text (class and confidence).
void BM_PlainForwardPassWithResultText(benchmark::State& state) {
  const std::vector<std::string> rows = benchRowTexts(kRows, kInputs);
  const Net net;
  char text[128];
  const uint64_t before = benchAllocations();
  int r = 0;
  double x[kInputs];
  for (auto _ : state) {
    parseValuesByPosition(rows[r], x, kInputs);
    double confidence = 0;
    const int best = net.classify(x, confidence);
    char* out = text;
    std::memcpy(out, "<ClassId>", 9);
    out += 9;
    *out++ = kClasses[best][0];
    std::memcpy(out, "</ClassId><Confidence>", 22);
    out += 22;
    out = std::to_chars(out, out + 32, confidence, std::chars_format::general, 16).ptr;
    std::memcpy(out, "</Confidence>", 14);
    benchmark::DoNotOptimize(text);
    r = (r + 1) % kRows;
  }
  reportPerRecord(state, before);
}
BENCHMARK(BM_PlainForwardPassWithResultText);

}  // namespace
