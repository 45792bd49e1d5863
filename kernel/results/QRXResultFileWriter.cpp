/*
 * Runs a caller's writer over the stream of an atomic file and commits the file only when the
 * writer and the stream both succeeded.
 */
#include "QRXResultFileWriter.h"

#include <fstream>
#include <locale>

#include "QRXAtomicFile.h"
#include "QRXMsg.h"
#include "QRXUXMLostream.h"

namespace {
constexpr int32_t kMsgCannotWriteResult = 2023;
}

short qrxWriteResultFile(const char* path, int precision,
                         const std::function<short(QRXUXMLostream&)>& write) {
  const char* name = path != nullptr ? path : "";
  QRXAtomicFile file(name);
  if (!file.isOpen()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotWriteResult, name);
  std::ofstream& stream = file.stream();
  stream.imbue(std::locale::classic());
  stream.precision(precision);
  short status = 0;
  {
    // The XML stream lives in a block of its own, so it is gone before the file stream's state
    // decides the outcome.
    QRXUXMLostream xml(stream, 1);
    status = write(xml);
    xml.flushPendingStuff(0);
  }
  if (status < 0 && !stream.fail()) return status;
  if (stream.fail() || !file.commit())
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotWriteResult, name);
  return status;
}
