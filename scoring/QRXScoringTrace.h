// Trace helpers of the scoring core: every line is for QRX_SCORING, and the
// level and component are tested before a line is formatted.
#ifndef QRX_SCORING_TRACE_H
#define QRX_SCORING_TRACE_H

#include <sstream>

#include "QRXMsg.h"
#include "QRXTrace.h"

inline bool qrxScoringTraceOn(QRXTRCLVL level) {
  QRXTrace& t = QRXTrace::getInstance();
  return t.getTraceLevel() >= level && t.isComponentActive(QRX_SCORING);
}

// The trace level for QRX_SCORING: 0 (QRXTRC_NONE) when the component is off.
inline int32_t qrxScoringTraceLevel() {
  QRXTrace& t = QRXTrace::getInstance();
  const int32_t level = t.getTraceLevel();
  return level > QRXTRC_NONE && t.isComponentActive(QRX_SCORING) ? level : QRXTRC_NONE;
}

inline void qrxScoringTrace(QRXTRCLVL level, std::ostringstream& line) {
  QRXTrace::getInstance().trace(line, QRX_SCORING, level);
}

inline void qrxScoringTrace(QRXTRCLVL level, const char* line) {
  QRXTrace::getInstance().trace(line, QRX_SCORING, level);
}

#endif
