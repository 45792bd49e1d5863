// The growth of a benchmark program's resident set while one step runs.
#ifndef QRX_BENCH_PEAK_MEMORY_H
#define QRX_BENCH_PEAK_MEMORY_H

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <functional>

inline int64_t benchResidentBytes() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

// Runs op once and sets peak to how far the resident set's high-water mark
// rose above the present: free heap is handed back and the mark reset to
// the present first. False, with peak untouched, where the mark cannot be
// reset (op runs all the same).
inline bool benchPeakGrowth(const std::function<void()>& op, double& peak) {
  malloc_trim(0);
  const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
  const bool reset = fd >= 0 && ::write(fd, "5", 1) == 1;
  if (fd >= 0) ::close(fd);
  const int64_t before = benchResidentBytes();
  op();
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  if (!reset) return false;
  peak = static_cast<double>(static_cast<int64_t>(usage.ru_maxrss) * 1024 - before);
  return true;
}

#endif
