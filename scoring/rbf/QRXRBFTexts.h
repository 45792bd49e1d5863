// Message numbers, status phases and trace texts of the RBF code, in one
// place for the code and its tests.
#ifndef QRX_RBF_TEXTS_H
#define QRX_RBF_TEXTS_H

#include <cstdint>

namespace qrxrbf {

constexpr int32_t kMsgUnreadable = 3226;    // result unreadable; input field {0} missing
constexpr int32_t kMsgRegionTree = 3233;    // a region or its parent is missing
constexpr int32_t kMsgScoringReady = 3251;  // trace: prepared for scoring

constexpr int32_t kPhaseLoading = 3288;   // status phase: loading a result
constexpr int32_t kPhaseBuilding = 3289;  // status phase: building from a result

constexpr int32_t kTraceThresholdScoring = 10;

// Written to the trace, once per dimension met, while a record's distance
// to a center is computed.
constexpr const char* kTrcZeroDefaultUnit = "Zero default distance unit at index %d.";

constexpr const char* kErrorFieldName = "<Error>";

}  // namespace qrxrbf

#endif
