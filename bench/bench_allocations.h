// The allocation counter of a benchmark program: every global operator new
// of the program counts (the replacements live in bench_allocations.cpp).
#ifndef QRX_BENCH_ALLOCATIONS_H
#define QRX_BENCH_ALLOCATIONS_H

#include <cstdint>

uint64_t benchAllocations();

#endif
