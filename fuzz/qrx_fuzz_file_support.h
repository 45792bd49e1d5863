// Pieces shared by the fuzz targets that hand their input over as a file:
// the thread's message instance (raising and formatting, writing nowhere)
// and a new empty temporary file.
#ifndef QRX_FUZZ_FILE_SUPPORT_H
#define QRX_FUZZ_FILE_SUPPORT_H

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "QRXMsg.h"
#include "QRXString.h"

inline bool qrxFuzzSetUpMessages() {
  QRXString::setDefaultConverter("UTF-8");
  UConverter* conv = QRXString::createConverter("UTF-8");
  QRXMsg::init(QRX_CALL_PROGRAM, "fuzz", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv, nullptr);
  QRXString::deleteConverter(conv);
  return true;
}

// A new empty file in the temporary directory whose name begins with
// prefix; its name, or "".
inline std::string qrxFuzzTemporaryFile(const char* prefix) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/" + prefix + ".XXXXXX";
  const int fd = ::mkstemp(&name[0]);
  if (fd < 0) return std::string();
  ::close(fd);
  return name;
}

#endif
