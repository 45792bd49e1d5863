// Reals to neutral text and back, as scoring results and record texts do
// (precision 16, width 32), side by side with the plain C calls.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "QRXNumberText.h"

namespace {

// Two tables of a million entries, each built once on first use, feed four benchmarks: values()
// holds doubles and texts() the same doubles printed with snprintf. The writing benchmarks walk
// the first table and the reading ones the second, so a library call and its C counterpart convert
// identical input in the same order. One benchmark iteration is a whole pass over a table, while
// the item count is in single conversions.
constexpr size_t kValues = 1000000;

// Mixed magnitudes, as model outputs and input fields come: probabilities,
// counts, money amounts, tiny and huge values.
const std::vector<double>& values() {
  static const std::vector<double> v = [] {
    // The fixed seed gives the same values on every run of a build, which keeps timings
    // comparable.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 4);
    std::vector<double> out;
    out.reserve(kValues);
    for (size_t i = 0; i < kValues; ++i) {
      switch (kind(rng)) {
        case 0: out.push_back(unit(rng)); break;
        case 1: out.push_back(static_cast<double>(rng() % 100000)); break;
        // The cast drops everything below a cent: 0.123456789 becomes 1234567.89, then 1234567,
        // then 12345.67.
        case 2: out.push_back(static_cast<int64_t>(unit(rng) * 1e7) / 100.0); break;
        // The only case that yields negative numbers, from -5e-6 up to 5e-6.
        case 3: out.push_back((unit(rng) - 0.5) * 1e-5); break;
        default: out.push_back(unit(rng) * 1e300); break;
      }
    }
    return out;
  }();
  return v;
}

const std::vector<std::string>& texts() {
  static const std::vector<std::string> t = [] {
    std::vector<std::string> out;
    out.reserve(kValues);
    char buf[40];
    for (double v : values()) {
      std::snprintf(buf, sizeof buf, "%.16g", v);
      out.emplace_back(buf);
    }
    return out;
  }();
  return t;
}

void BM_RealToText_qrxRealToStringC(benchmark::State& state) {
  // Fetched ahead of the loop so that building the table on first use is not timed.
  const std::vector<double>& v = values();
  char buf[33];
  for (auto _ : state) {
    for (double x : v) {
      qrxRealToStringC(x, 16, 32, buf);
      // Without this the compiler could discard conversions whose text is never read.
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.size()));
}
BENCHMARK(BM_RealToText_qrxRealToStringC)->Unit(benchmark::kMillisecond);

void BM_RealToText_snprintf(benchmark::State& state) {
  const std::vector<double>& v = values();
  char buf[33];
  for (auto _ : state) {
    for (double x : v) {
      std::snprintf(buf, sizeof buf, "%.16g", x);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * v.size()));
}
BENCHMARK(BM_RealToText_snprintf)->Unit(benchmark::kMillisecond);

void BM_TextToReal_qrxStringToRealC(benchmark::State& state) {
  // The first call also builds values(), again outside the timed loop.
  const std::vector<std::string>& t = texts();
  for (auto _ : state) {
    for (const std::string& s : t) {
      int status = 0;
      benchmark::DoNotOptimize(qrxStringToRealC(s.c_str(), status));
      benchmark::DoNotOptimize(status);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_TextToReal_qrxStringToRealC)->Unit(benchmark::kMillisecond);

void BM_TextToReal_strtod(benchmark::State& state) {
  const std::vector<std::string>& t = texts();
  for (auto _ : state) {
    for (const std::string& s : t) {
      char* end = nullptr;
      benchmark::DoNotOptimize(std::strtod(s.c_str(), &end));
      benchmark::DoNotOptimize(end);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_TextToReal_strtod)->Unit(benchmark::kMillisecond);

}  // namespace
