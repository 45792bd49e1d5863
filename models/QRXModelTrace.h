// Trace lines of the model library: component 12 (modeling SQL interface).
// Callers test qrxmTraceOn before they build a line that costs anything.
#ifndef QRX_MODEL_TRACE_H
#define QRX_MODEL_TRACE_H

#include <string>

#include "QRXMsg.h"
#include "QRXTrace.h"

inline bool qrxmTraceOn(QRXTRCLVL level) {
  QRXTrace& t = QRXTrace::getInstance();
  return t.getTraceLevel() >= level && t.isComponentActive(QRX_MODELING);
}

inline void qrxmTrace(QRXTRCLVL level, const char* text) {
  if (qrxmTraceOn(level)) QRXTrace::getInstance().trace(text, QRX_MODELING, level);
}

inline void qrxmTrace(QRXTRCLVL level, const std::string& text) {
  if (qrxmTraceOn(level)) QRXTrace::getInstance().trace(text.c_str(), QRX_MODELING, level);
}

#endif
