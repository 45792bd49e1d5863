// Helpers of the tools' tests that run the built programs.
#ifndef QRX_TOOLS_TEST_SUPPORT_H
#define QRX_TOOLS_TEST_SUPPORT_H

#include <limits.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

// The whole file; empty when it cannot be read.
inline std::string toolsReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The build folder of this test executable's build (it sits in tests/tools/).
inline std::string toolsBuildDir() {
  char self[PATH_MAX] = {0};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  dir = dir.substr(0, dir.find_last_of('/'));
  return dir + "/../..";
}

#endif
