#include "QRXModelFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "QRXAtomicFile.h"
#include "QRXConfinedPath.h"

QRXString qrxModelFileDirectory() { return QRXString(qrxConfinementDirectory().c_str()); }

int qrxOpenModelFile(const QRXString& fileName, QRXCallType callType, int forWriting) {
  const int flags = forWriting ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  const std::string name(fileName.c_str(), fileName.length());
  if (callType == QRX_CALL_UDF || callType == QRX_CALL_ORACLE) return qrxOpenConfined(name, flags);
  if (name.empty()) return -1;
  return ::open(name.c_str(), flags | O_CLOEXEC, 0600);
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
