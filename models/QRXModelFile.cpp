#include "QRXModelFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "QRXConfinedPath.h"

QRXString qrxModelFileDirectory() { return QRXString(qrxConfinementDirectory().c_str()); }

int qrxOpenModelFile(const QRXString& fileName, QRXCallType callType, int forWriting) {
  const int flags = forWriting ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  const std::string name(fileName.c_str(), fileName.length());
  if (callType == QRX_CALL_UDF || callType == QRX_CALL_ORACLE) return qrxOpenConfined(name, flags);
  if (name.empty()) return -1;
  return ::open(name.c_str(), flags | O_CLOEXEC, 0600);
}
