// The allocation counter of the benchmark program: every global operator new
// of the program counts (the replacements live in record_feed_bench.cpp).
#ifndef QRX_BENCH_ALLOCATIONS_H
#define QRX_BENCH_ALLOCATIONS_H

#include <cstdint>

uint64_t benchAllocations();

#endif
