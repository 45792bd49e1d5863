#include "scoring_test_support.h"

std::atomic<int> FakeKernel::alive{0};
std::atomic<int> FakeKernel::scored{0};
short FakeKernel::openStatus = 0;
short FakeKernel::scoreStatus = 0;
uint32_t FakeKernel::lastPmmlLength = 0;
bool FakeKernel::lastBufferIdCleared = false;
bool FakeKernel::lastUtf16BE = false;
