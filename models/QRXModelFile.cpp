#include "QRXModelFile.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "QRXAtomicFile.h"
#include "QRXConfinedPath.h"
#include "QRXMsg.h"

QRXString qrxModelFileDirectory() { return QRXString(qrxConfinementDirectory().c_str()); }

int qrxOpenModelFile(const QRXString& fileName, QRXCallType callType, int forWriting) {
  const int flags = forWriting ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  const std::string name(fileName.c_str(), fileName.length());
  if (!(callType == QRX_CALL_UDF || callType == QRX_CALL_ORACLE) && name.empty()) return -1;
  errno = 0;
  const int fd = callType == QRX_CALL_UDF || callType == QRX_CALL_ORACLE
                     ? qrxOpenConfined(name, flags)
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
  return ::close(fd) == 0 && written && file.commit();
}
