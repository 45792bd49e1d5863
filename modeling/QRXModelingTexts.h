// The modeling library's exact texts and numbers: its messages, the
// out-of-memory report, the bounds of its VARCHAR results, the call names of
// its procedures and their trace lines.
#ifndef QRX_MODELING_TEXTS_H
#define QRX_MODELING_TEXTS_H

#include <cstdint>

namespace qrxx {

constexpr int32_t kMsgClobSize = 5000;     // (length, capacity)
constexpr int32_t kMsgVarcharSize = 5003;  // (length, bound)
constexpr int32_t kMsgUnwritable = 5004;   // (input, code point, position)
constexpr int32_t kMsgNoErrorObject = 1070;  // (status)
constexpr int32_t kMsgNoName = 1074;
constexpr int32_t kMsgNameRefused = 1075;  // (name)
// Shared with the scoring functions: an exception that no step expected.
constexpr int32_t kMsgUnexpected = 8921;  // (function name)

constexpr const char* kOutOfMemoryState = "38000";
constexpr const char* kOutOfMemoryText = "The system has an memory allocation error";

// VARCHAR results are refused at their bound: names, table names, free texts.
constexpr int32_t kBoundName = 128;
constexpr int32_t kBoundTable = 300;
constexpr int32_t kBoundText = 32672;
// The declared room of a document, as input and as result.
constexpr uint32_t kDocumentLen = 1048576;

// The environment procedures.
constexpr const char* kSetEnvName = "DM_setEnv";
constexpr const char* kGetEnvName = "DM_getEnv";
constexpr const char* kEnvPrefix = "QRX_";
constexpr int32_t kEnvListLen = 32672;
constexpr const char* kTrcLeavingSetEnv = "Leaving stp_setEnv";
constexpr const char* kTrcLeavingGetEnv = "Leaving stp_getEnv";
constexpr const char* kTrcMemorySetEnv = "Memory exception in stp_setEnv";
constexpr const char* kTrcMemoryGetEnv = "Memory exception in stp_getEnv";

// The error log read back.
constexpr const char* kLogName = "DM_getLastErrors";
constexpr const char* kEndOfTable = "02000";
constexpr int32_t kLogMessageLen = 1024;
constexpr int32_t kLogStampLen = 12;
constexpr int32_t kLogAllEntries = 10000;

}  // namespace qrxx

#endif
