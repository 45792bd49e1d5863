// One classification result per scored row: the record empties its text,
// appends class and confidence, and a reading record picks both back out,
// side by side with snprintf and strtod over the same text. The counter
// allocs/record counts heap allocations inside the timed loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

#include "QRXScoringResult.h"
#include "bench_allocations.h"

namespace {

const char* const kLabels[] = {"low", "medium", "high", "very high"};
const double kConfidences[] = {1.0 / 3, 0.5, 0.987654321, 2.0 / 7};

void BM_ScoringResultWriteRead(benchmark::State& state) {
  QRXClaScoringResult writer(nullptr, nullptr, 0);
  char label[64];
  double sum = 0;
  size_t i = 0;
  const uint64_t before = benchAllocations();
  for (auto _ : state) {
    writer.resetText();
    writer.setPredClass(kLabels[i & 3]);
    writer.setConfidence(kConfidences[i & 3]);
    QRXClaScoringResult reader(nullptr, const_cast<char*>(writer.getResult()), writer.getLength());
    double confidence = 0;
    reader.getPredClass(label, sizeof label);
    reader.getConfidence(confidence);
    sum += confidence + label[0];
    ++i;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["allocs/record"] = benchmark::Counter(
      static_cast<double>(benchAllocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ScoringResultWriteRead);

// The baseline: the same text by snprintf, read back by hand with strtod.
void BM_SnprintfWriteRead(benchmark::State& state) {
  char text[2048];
  char label[64];
  double sum = 0;
  size_t i = 0;
  const uint64_t before = benchAllocations();
  for (auto _ : state) {
    const int n = std::snprintf(text, sizeof text, "<ClassId>%s</ClassId><Confidence>%.16g</Confidence>",
                                kLabels[i & 3], kConfidences[i & 3]);
    const char* a = std::strstr(text, "<ClassId>") + 9;
    const char* b = std::strstr(a, "</ClassId>");
    std::memcpy(label, a, static_cast<size_t>(b - a));
    label[b - a] = '\0';
    const char* c = std::strstr(b, "<Confidence>") + 12;
    sum += std::strtod(c, nullptr) + label[0] + n;
    ++i;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["allocs/record"] = benchmark::Counter(
      static_cast<double>(benchAllocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SnprintfWriteRead);

}  // namespace
