// Shared types, message numbers and exact texts of the scoring core.
//
// Trace lines and message numbers live here once, so that the code and the
// tests quote the same thing. The build variant (TARNEX, Oracle, no kernels)
// is chosen by one compile definition; QRXScoringVariant gives what differs.
#ifndef QRX_SCORING_TYPES_H
#define QRX_SCORING_TYPES_H

#include <cstdint>

#include "QRXMsg.h"

// The mining function a caller asks for when it opens or checks a model.
enum QRX_MiningFunction : int32_t {
  QRX_MF_ANY = 0,
  QRX_MF_CLUSTERING = 1,
  QRX_MF_CLASSIFICATION = 2,
  QRX_MF_PREDICTION = 3,
  QRX_MF_ASSOCIATION = 4
};

namespace qrxscoring {

// Build variant of this copy of the scoring core. The kernels are compiled
// once for every variant (QRX_SCORE_VARIANT_NEUTRAL), so they cannot see it.
#if !defined(QRX_SCORE_VARIANT_NEUTRAL)
#if defined(QRX_SCORE_ORACLE)
constexpr QRXCallType kCallType = QRX_CALL_ORACLE;
constexpr int32_t kMessageTextLength = 255;
constexpr int kOracleVariant = 1;
#else
constexpr QRXCallType kCallType = QRX_CALL_UDF;
constexpr int32_t kMessageTextLength = 69;
constexpr int kOracleVariant = 0;
#endif
#if defined(QRX_SCORE_NOKERNEL)
constexpr int kHasKernels = 0;
#else
constexpr int kHasKernels = 1;
#endif
#endif
// Room for an SQLSTATE or an Oracle code and its terminator.
constexpr int32_t kExternalCodeLength = 5;

// The number of model bytes a front end reads to find the model's key.
constexpr int32_t kModelKeyReadSize = 160;

// Messages (component scoring SQL API).
constexpr int32_t kMsgNoKernel = 6021;
constexpr int32_t kMsgNotClustering = 8901;
constexpr int32_t kMsgNotClassification = 8902;
constexpr int32_t kMsgNotPrediction = 8903;
constexpr int32_t kMsgNoScoringResult = 8905;
constexpr int32_t kMsgTypeNotImportable = 8909;
constexpr int32_t kMsgNotAssociation = 8910;
constexpr int32_t kMsgPMMLVersion = 8911;
constexpr int32_t kMsgBadModelHeader = 8912;

// Trace lines, written for QRX_SCORING.
constexpr const char* kTrcKernelOpen = "QRXOpenedModel: Calling kernel open function. Model Type: [";
constexpr const char* kTrcIncrement = "QRXOpenedModel: Increment Use Count to: [";
constexpr const char* kTrcDecrement = "QRXOpenedModel: Decrement Use Count to: [";
constexpr const char* kTrcReadEnv = "Reading Environment Variable [";
constexpr const char* kTrcReadEnvValue = "] Value [";
constexpr const char* kTrcSetEnv = "Setting Environment Variable [";
constexpr const char* kTrcCacheCreated = "Creating QRXModelCache Object";
constexpr const char* kTrcCacheDeleted = "Deleting QRXModelCache Object";
constexpr const char* kTrcCacheDestroyed = "QRXModelCache + global Reference destroyed";
constexpr const char* kTrcAddVariables = "addCacheElement variables: maxSize=";
constexpr const char* kTrcModelsToRemove = "# Models to remove: ";
constexpr const char* kTrcCacheId = "CacheId ";
constexpr const char* kTrcCreatingTask = "Creating QRXScoringTask, Modeltype: ";
constexpr const char* kTrcDeletingTask = "Deleting QRXScoringTask, Modeltype: ";
constexpr const char* kTrcUseCount = " UseCount: ";
constexpr const char* kTrcLocked = "Model locked for ";
constexpr const char* kTrcRecords = " records";
constexpr const char* kTrcParseError = "Error parsing record";
constexpr const char* kTrcArgError = "Error attributing values to fields";
constexpr const char* kTrcScored = "Record Scoring finished";
constexpr const char* kTrcSameRecord = "Record scored just before: its result is given again";
constexpr const char* kTrcUnlocked = "Model unlocked";
constexpr const char* kTrcCodepage = "Codepage number (mbcsCCSID): ";
constexpr const char* kTrcOpenFinished = "Kernel open finished (result=";
constexpr const char* kTrcTaskAt = "ScoringTask at @";

// Environment variables.
constexpr const char* kCacheVar = "QRXMX_CACHE";
constexpr const char* kMaxModelsVar = "QRX_MX_MAX_OPEN_MODELS";
constexpr int32_t kDefaultMaxModels = 2;

}  // namespace qrxscoring

#endif
