// Internal to the kernel library: the temporary directory of the trace and
// message files, $TMPDIR or else /tmp/, always with its final separator.
#ifndef QRX_TEMPDIR_H
#define QRX_TEMPDIR_H

#include <string>

#include "QRXEnvironment.h"

inline std::string qrxTempDirectory() {
  std::string result;
  if (!qrxGetEnvironment("TMPDIR", result) || result.empty()) result = "/tmp/";
  if (result.back() != '/' && result.back() != '\\') result += '/';
  return result;
}

#endif
