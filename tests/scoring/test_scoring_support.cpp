/*
 * Gives the static atomics of FakeKernel their one definition and their starting values, for tests
 * that share them.
 */
#include "scoring_test_support.h"

std::atomic<int> FakeKernel::alive{0};
std::atomic<int> FakeKernel::scored{0};
std::atomic<short> FakeKernel::openStatus{0};
std::atomic<short> FakeKernel::scoreStatus{0};
std::atomic<uint32_t> FakeKernel::lastPmmlLength{0};
std::atomic<bool> FakeKernel::lastBufferIdCleared{false};
std::atomic<bool> FakeKernel::lastUtf16BE{false};
