// Message numbers, status phases and trace texts of the RBF code, in one
// place for the code and its tests.
#ifndef QRX_RBF_TEXTS_H
#define QRX_RBF_TEXTS_H

#include <cstdint>

namespace qrxrbf {

constexpr int32_t kMsgUnreadable = 3226;    // result unreadable; input field {0} missing
constexpr int32_t kMsgRegionTree = 3233;    // a region or its parent is missing
constexpr int32_t kMsgScoringReady = 3251;  // trace: prepared for scoring
constexpr int32_t kMsgUnknownCategory = 3261;  // warning: {0} field, {1} value

// Training.
constexpr int32_t kMsgSortWrite = 3201;           // a record cannot be stored (quantiles, samples, output)
constexpr int32_t kMsgSortFinish = 3202;          // a record store cannot be finished
constexpr int32_t kMsgInputFailed = 3203;         // the input ended in state 2
constexpr int32_t kMsgInputError = 3204;          // the input ended in state 3
constexpr int32_t kMsgRewind = 3212;              // rewind failed: {0} status
constexpr int32_t kMsgWeights = 3213;             // the weight fit failed
constexpr int32_t kMsgRegionStats = 3216;         // region statistics: {0} status
constexpr int32_t kMsgVectorLengths = 3221;       // {0} {1} {2} lengths
constexpr int32_t kMsgNotPositiveDefinite = 3223;  // warning: Cholesky falls back to LU
constexpr int32_t kMsgZeroRow = 3224;
constexpr int32_t kMsgSingular = 3225;
constexpr int32_t kMsgConstantRegion = 3234;      // {0} region
constexpr int32_t kMsgRootUnit = 3236;
constexpr int32_t kMsgRootVariance = 3237;
constexpr int32_t kMsgTooManyCategories = 3238;   // {0} field
constexpr int32_t kMsgStopPasses = 3239;          // {0} pass
constexpr int32_t kMsgStopCenters = 3240;         // {0} centers
constexpr int32_t kMsgStopGoal = 3241;
constexpr int32_t kMsgStopOverfit = 3242;
constexpr int32_t kMsgTooFewRecords = 3243;       // {0} region, {1} records
constexpr int32_t kMsgRegionGoal = 3244;          // {0} region, {1} error
constexpr int32_t kMsgRegionOverfit = 3245;       // {0} region
constexpr int32_t kMsgRegionQuality = 3246;
constexpr int32_t kMsgRootQuality = 3247;
constexpr int32_t kMsgTooFewTestRecords = 3248;   // {0} region
constexpr int32_t kMsgSingleValue = 3249;         // warning: {0} field
constexpr int32_t kMsgPass = 3252;                // {0} pass
constexpr int32_t kMsgCorrelation = 3254;         // trace: {0} correlation
constexpr int32_t kMsgNoQuantileRegions = 3260;   // warning
constexpr int32_t kMsgNoRecords = 3270;
constexpr int32_t kMsgTargetEmpty = 3271;         // {0} field
constexpr int32_t kMsgTargetSingle = 3272;        // {0} field, {1} value
constexpr int32_t kMsgTooFewCenters = 3273;
constexpr int32_t kMsgParentIsRoot = 3274;

constexpr int32_t kPhaseInitial = 3282;
constexpr int32_t kPhaseMain = 3283;
constexpr int32_t kPhaseTest = 3285;
constexpr int32_t kPhaseApplyTest = 3292;
constexpr int32_t kPhaseApply = 3293;
constexpr int32_t kStatusFitting = 3284;
constexpr int32_t kStatusRelativeError = 3295;    // {0} percent
constexpr int32_t kStatusCenters = 3296;          // {0} centers
constexpr int32_t kStatusPass = 3297;
constexpr int32_t kStatusPassPredicting = 3298;

constexpr int32_t kPhaseLoading = 3288;   // status phase: loading a result
constexpr int32_t kPhaseBuilding = 3289;  // status phase: building from a result

constexpr int32_t kTraceThresholdScoring = 10;

// Written to the trace, once per dimension met, while a record's distance
// to a center is computed.
constexpr const char* kTrcZeroDefaultUnit = "Zero default distance unit at index %d.";

constexpr const char* kErrorFieldName = "<Error>";

// The application pass's samples: the applied records (charting type 2,
// the predicted value as "pv" unless an output field names it) and the
// gains chart (type 3) of 100 buckets.
constexpr const char* kPredictedValueName = "pv";
constexpr const char* kChartRecordsName = "% records";
constexpr const char* kChartTrueName = "% of true";
constexpr int32_t kChartAppliedRecords = 2;
constexpr int32_t kChartGains = 3;
constexpr int32_t kChartBuckets = 100;

}  // namespace qrxrbf

#endif
