// The message numbers of demographic clustering and the one path they are
// raised through (component kernel).
#ifndef MDL_TEXTS_H
#define MDL_TEXTS_H

#include <cstdint>

#include "QRXMsg.h"

constexpr int32_t QRX_DEM_MSG_GAUSS_FIELD = 2567;
constexpr int32_t QRX_DEM_MSG_GAUSS_STORED = 2568;
constexpr int32_t QRX_DEM_MSG_HOMOGENEITY = 3022;
constexpr int32_t QRX_DEM_MSG_STATUS = 3050;
constexpr int32_t QRX_DEM_MSG_STATUS2 = 3060;
constexpr int32_t QRX_DEM_MSG_NO_RECORD_END = 3101;
constexpr int32_t QRX_DEM_MSG_NO_RECORD_ERROR = 3102;
constexpr int32_t QRX_DEM_MSG_NO_RECORD_CLOSED = 3103;
constexpr int32_t QRX_DEM_MSG_ZERO_UNIT = 3106;
constexpr int32_t QRX_DEM_MSG_BAD_SCALE = 3107;
constexpr int32_t QRX_DEM_MSG_CATEGORICAL_SCALE = 3108;
constexpr int32_t QRX_DEM_MSG_UNIT_KIND = 3109;
constexpr int32_t QRX_DEM_MSG_STATISTICS = 3112;
constexpr int32_t QRX_DEM_MSG_NO_FIELD = 3113;
constexpr int32_t QRX_DEM_MSG_NO_OUTPUT_NAMES = 3116;
constexpr int32_t QRX_DEM_MSG_NO_OUTPUT_CURSOR = 3118;
constexpr int32_t QRX_DEM_MSG_MISSING_DISCRETE = 3119;
constexpr int32_t QRX_DEM_MSG_MISSING_NUMERIC = 3120;
constexpr int32_t QRX_DEM_MSG_UNUSABLE_RECORD = 3135;
constexpr int32_t QRX_DEM_MSG_NO_PARAMETERS = 3136;
constexpr int32_t QRX_DEM_MSG_WRITE_FAILED = 3144;
constexpr int32_t QRX_DEM_MSG_MANY_VALUES = 3146;
constexpr int32_t QRX_DEM_MSG_NO_UNITS_V6 = 3147;
constexpr int32_t QRX_DEM_MSG_NO_UNITS_PMML = 3148;
constexpr int32_t QRX_DEM_MSG_OLD_VERSION = 3149;

// Raised through the thread's message instance when there is one; the
// status (-2 for an error, 1 for a warning) either way.
inline short qrxDemError(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, a1, a2);
}
inline short qrxDemWarning(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr) {
  return QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, number, a1, a2);
}
// The more severe of two statuses.
inline short qrxDemWorse(short a, short b) {
  if (a < 0 || b < 0) return a < b ? a : b;
  return a > b ? a : b;
}

#endif
