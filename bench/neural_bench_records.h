// Pieces the neural benchmarks share: the per-record counters and the
// hand parse of the baselines' record texts.
#ifndef QRX_NEURAL_BENCH_RECORDS_H
#define QRX_NEURAL_BENCH_RECORDS_H

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench_allocations.h"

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

#endif
