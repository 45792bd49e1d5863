// The scoring libraries loaded into a process that did not link them (a
// PostgreSQL backend loads them at its first call) with a failed allocation
// at every point of their loading: the load may be refused, but nothing
// leaves it but its answer, and the next load works. Each point runs in a
// child of its own, so every load is a first one.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qrx_alloc_fail.h"

// The dynamic loader keeps the dependency list of a library it loaded
// through the injected allocator, which the leak checker cannot follow.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_map_object_deps\n"; }

namespace {

// How a child ended besides loading.
constexpr int kNotLoadedAgain = 1;
constexpr int kExceptionLeft = 2;  // a host's C frames would end the process

// The modeling library, and with it the scoring library, the kernel and the
// calling layer, in one load as PostgreSQL loads a module that needs them
// (a load that fails after another one succeeded can leave the loader's own
// lists of it half-made).
// Called through a pointer: the C library declares that nothing leaves
// dlopen, which would let the compiler drop a handler around it.
void* (*volatile gOpen)(const char*, int) = dlopen;
bool load() { return gOpen(QRX_MODELING_LIBRARY, RTLD_NOW | RTLD_GLOBAL) != nullptr; }

int64_t allocationsOfLoading() {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    qrxAllocFailArm(0);
    const bool loaded = load();
    const int64_t count = qrxAllocFailDisarm();
    _exit(loaded && write(fds[1], &count, sizeof count) == sizeof count ? 0 : 1);
  }
  close(fds[1]);
  int64_t count = 0;
  if (read(fds[0], &count, sizeof count) != sizeof count) count = 0;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? count : 0;
}

[[noreturn]] void loadAtPoint(int64_t n) {
  qrxAllocFailArm(n);
  try {
    load();
  } catch (...) {
    _exit(kExceptionLeft);
  }
  qrxAllocFailDisarm();
  _exit(load() ? 0 : kNotLoadedAgain);
}

TEST(FirstLoad, scoringLibrariesLoadOnTheNextTryAfterMemoryRanOutWhileTheyLoaded) {
  const int64_t count = allocationsOfLoading();
  ASSERT_GT(count, 0) << "the libraries do not load: " << dlerror();
  // A few children at a time: each spends its time in the loader.
  constexpr int kAtOnce = 4;
  std::map<pid_t, int64_t> running;
  std::vector<std::string> failing;
  for (int64_t n = 1; n <= count || !running.empty();) {
    if (n <= count && running.size() < kAtOnce) {
      const pid_t pid = fork();
      if (pid == 0) loadAtPoint(n);
      running[pid] = n++;
      continue;
    }
    int status = 0;
    const pid_t pid = wait(&status);
    const int64_t point = running[pid];
    running.erase(pid);
    if (WIFSIGNALED(status))
      failing.push_back(std::to_string(point) + " (signal " + std::to_string(WTERMSIG(status)) + ")");
    else if (WEXITSTATUS(status) == kExceptionLeft)
      failing.push_back(std::to_string(point) + " (an exception left the load)");
    else if (WEXITSTATUS(status) != 0)
      failing.push_back(std::to_string(point) + " (not loaded again)");
  }
  EXPECT_TRUE(failing.empty()) << failing.size() << " of " << count << " points, first " << failing.front();
}

}  // namespace
