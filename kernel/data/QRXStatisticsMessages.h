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

// A sum of 64-bit counts, exact: 2^31 counts of 63 bits each cannot pass it.
__extension__ typedef __int128 CountSum;
constexpr CountSum kMaxCount = INT64_MAX;
inline bool fitsCount(CountSum v) { return v <= kMaxCount && v >= INT64_MIN; }
inline std::string countText(CountSum v) {
  if (fitsCount(v)) return countText(static_cast<int64_t>(v));
  const bool negative = v < 0;
  __extension__ unsigned __int128 u = negative ? -static_cast<unsigned __int128>(v) : v;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
    u /= 10;
  } while (u != 0);
  return negative ? "-" + digits : digits;
}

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
