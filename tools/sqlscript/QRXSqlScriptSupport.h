// Small helpers shared by the descriptors' sources (not installed).
#ifndef QRX_SQL_SCRIPT_SUPPORT_H
#define QRX_SQL_SCRIPT_SUPPORT_H

#include <cstring>

#include "QRXMsg.h"
#include "QRXSqlScriptMessages.h"

namespace qrxsql {

// A new[] copy; null for null.
inline char* copyText(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

// One trace line of the data-access component (message 2099).
inline void trace(const char* text) { QRXMsg::trace(QRX_DACC, 1, kMsgTrace, text); }

}  // namespace qrxsql

#endif
