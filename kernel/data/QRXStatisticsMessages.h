// Message helpers of the statistics classes (internal to the kernel
// library). Messages are raised with the component data access; numbers are
// written in decimal, reals as "%f" in neutral notation. The argument texts
// live only for the call, so no buffer can be too short for them.
#ifndef QRX_STATISTICS_MESSAGES_H
#define QRX_STATISTICS_MESSAGES_H

#include <cstdint>
#include <string>

#include "QRXMsg.h"
#include "QRXString.h"

namespace qrxstat {

inline QRXString realText(double v) { return QRXString::fromRealCDecimal(v, 6); }
inline std::string countText(int64_t v) { return std::to_string(v); }

inline short report(short severity, int32_t number, const char* a1 = nullptr,
                    const char* a2 = nullptr, const char* a3 = nullptr) {
  return QRXMsg::exception(severity, QRX_DACC, number, a1, a2, a3);
}

// Statistics given from outside name their field in an introducing message
// (when a name is given) before the error itself; the error's status.
inline short reportGiven(int32_t intro, const char* fieldName, int32_t number, const char* a1,
                         const char* a2 = nullptr) {
  if (fieldName != nullptr) report(QRX_SEV_ERROR, intro, fieldName);
  return report(QRX_SEV_ERROR, number, a1, a2);
}

}  // namespace qrxstat

#endif
