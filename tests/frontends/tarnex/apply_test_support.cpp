// The test kernel's counters, in a file of their own so that every test
// executable that uses the apply fixture links them, the threaded-only
// build included.
#include "apply_test_support.h"

std::atomic<int> LinearKernel::alive{0};
std::atomic<int> LinearKernel::opens{0};
