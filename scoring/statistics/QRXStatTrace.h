// Trace lines of the statistics code: each begins with the name of its
// source and ": ", and is written for component statistics. The level and
// the component are tested before a line is formatted.
#ifndef QRX_STAT_TRACE_H
#define QRX_STAT_TRACE_H

#include <sstream>
#include <string>

#include "QRXMsg.h"
#include "QRXTrace.h"

inline bool qrxStatTraceOn(QRXTRCLVL level) {
  QRXTrace& t = QRXTrace::getInstance();
  return t.getTraceLevel() >= level && t.isComponentActive(QRX_STAT);
}

// source + ": " + text + more (more may be null).
inline void qrxStatTrace(QRXTRCLVL level, const char* source, const char* text,
                         const char* more = nullptr) {
  if (!qrxStatTraceOn(level)) return;
  std::string line = std::string(source) + ": " + text;
  if (more != nullptr) line += more;
  QRXTrace::getInstance().trace(line.c_str(), QRX_STAT, level);
}

inline short qrxStatError(int32_t number, const char* a1 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_STAT, number, a1);
}

#endif
