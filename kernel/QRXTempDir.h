// Internal to the kernel library: the temporary directory of the trace and
// message files, $TMPDIR or else /tmp/, always with its final separator.
#ifndef QRX_TEMPDIR_H
#define QRX_TEMPDIR_H

#include <string>
#include <utility>

#include "QRXEnvironment.h"

// The directory that a value of TMPDIR (and whether it is set) gives.
inline std::string qrxTempDirectoryOf(bool set, std::string value) {
  if (!set || value.empty()) value = "/tmp/";
  if (value.back() != '/' && value.back() != '\\') value += '/';
  return value;
}

inline std::string qrxTempDirectory() {
  std::string value;
  const bool set = qrxGetEnvironment("TMPDIR", value);
  return qrxTempDirectoryOf(set, std::move(value));
}

#endif
