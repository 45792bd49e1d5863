// Trace helpers of the regression code: every line is for component kernel,
// and level and component are tested before a line is formatted.
#ifndef QRX_REGRESSION_TRACE_H
#define QRX_REGRESSION_TRACE_H

#include <sstream>

#include "QRXMsg.h"
#include "QRXTrace.h"

inline bool qrxRegTraceOn(QRXTRCLVL level) {
  QRXTrace& t = QRXTrace::getInstance();
  return t.getTraceLevel() >= level && t.isComponentActive(QRX_KERNEL);
}

inline void qrxRegTrace(QRXTRCLVL level, const char* line) {
  if (qrxRegTraceOn(level)) QRXTrace::getInstance().trace(line, QRX_KERNEL, level);
}

inline void qrxRegTrace(QRXTRCLVL level, std::ostringstream& line) {
  QRXTrace::getInstance().trace(line, QRX_KERNEL, level);
}

#endif
