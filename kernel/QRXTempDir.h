// Internal to the kernel library: the temporary directory of the trace and
// message files, $TMPDIR or else /tmp/, always with its final separator.
#ifndef QRX_TEMPDIR_H
#define QRX_TEMPDIR_H

#include <cstdlib>
#include <string>

inline std::string qrxTempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  std::string result = (dir != nullptr && *dir != '\0') ? dir : "/tmp/";
  if (result.back() != '/' && result.back() != '\\') result += '/';
  return result;
}

#endif
