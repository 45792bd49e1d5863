/*
 * Routes each request for a model file by its call type. QRX_CALL_UDF and QRX_CALL_ORACLE go
 * through the confined functions of QRXConfinedPath, and the other call types open the path as
 * given. Opening hands the caller a descriptor, while a whole-file write fills a temporary file
 * and commits it as its last step.
 */
#include "QRXModelFile.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "QRXAtomicFile.h"
#include "QRXConfinedPath.h"
#include "QRXMsg.h"

QRXString qrxModelFileDirectory() { return QRXString(qrxConfinementDirectory().c_str()); }

std::string qrxUserName(int64_t uid) {
  std::vector<char> buf(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // A return of 0 with found still null means that no such user exists, so both are tested. The
  // name points into buf and is copied into the returned string before buf goes away.
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buf.data(), buf.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr && *found->pw_name != '\0')
    return found->pw_name;
  return std::to_string(uid);
}

int qrxOpenModelFile(const QRXString& fileName, QRXCallType callType, int forWriting,
                     int64_t* foreignOwner) {
  if (foreignOwner != nullptr) *foreignOwner = -1;
  const int flags = forWriting ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  const std::string name(fileName.c_str(), fileName.length());
  if (!(callType == QRX_CALL_UDF || callType == QRX_CALL_ORACLE) && name.empty()) return -1;
  // Cleared so that an ENOMEM left by an earlier call is not taken for a failure of this open.
  errno = 0;
  const int fd = callType == QRX_CALL_UDF || callType == QRX_CALL_ORACLE
                     ? qrxOpenConfined(name, flags, foreignOwner)
                     : ::open(name.c_str(), flags | O_CLOEXEC, 0600);
  // A path that could not be resolved or opened for want of memory is
  // exhaustion, not a file that cannot be opened.
  if (fd < 0 && errno == ENOMEM) QRXMsg::newHandlerExtended();
  return fd;
}

bool qrxWriteModelFile(const QRXString& fileName, QRXCallType callType,
                       const std::function<bool(int fd)>& write) {
  const std::string name(fileName.c_str(), fileName.length());
  if (callType == QRX_CALL_UDF || callType == QRX_CALL_ORACLE) return qrxReplaceConfined(name, write);
  if (name.empty()) return false;
  QRXAtomicFile file(name.c_str(), QRXAtomicFile::kByName);
  if (!file.isOpen()) return false;
  const int fd = ::open(file.temporaryPath(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = write(fd);
  // close comes first, so the descriptor is released even when write failed, and an error that
  // shows up only at close still prevents the commit.
  return ::close(fd) == 0 && written && file.commit();
}
