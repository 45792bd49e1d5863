// The cache functions of a database that runs without the model cache: each
// reports "not available" under its SQL name and touches no result.
#include "QRXUdfFrame.h"
#include "qrxdall.h"

namespace {

// These are the SQL names the error is reported under, not the C entry names: a call of
// udf_applyClassifMdlAlias is reported as DM_applyClasModel.
constexpr const char* kApplyClas = "DM_applyClasModel";
constexpr const char* kApplyClus = "DM_applyClusModel";
constexpr const char* kApplyReg = "DM_applyRegModel";
constexpr const char* kOpenModel = "DM_openModel";
constexpr const char* kCloseModel = "DM_closeModel";
constexpr const char* kCloseAllModels = "DM_closeAllModels";
constexpr const char* kGetOpenModels = "DM_getOpenModels";

}  // namespace

extern "C" {

// Arguments arrive by position and C linkage checks no types, so the unnamed parameters have to
// stay: dropping one would shift sqlState, message and dbinfo onto other pointers. The function
// name the caller passes in is ignored, since the reported name is the macro's second argument.
#define QRX_APPLY_ALIAS(entry, name)                                                        \
  void entry(char*, char*, char*, int16_t*, int16_t*, int16_t*, char* sqlState, char*,      \
             char*, char* message, sqludf_scratchpad*, sqludf_call_type*,                   \
             sqludf_dbinfo* dbinfo) {                                                       \
    qrxGenerateNotAvailableError(dbinfo, sqlState, message, name);                          \
  }

// The three apply entries share one argument list and differ only in the name they report.
QRX_APPLY_ALIAS(udf_applyClassifMdlAlias, kApplyClas)
QRX_APPLY_ALIAS(udf_applyClusterMdlAlias, kApplyClus)
QRX_APPLY_ALIAS(udf_applyRegressMdlAlias, kApplyReg)

#undef QRX_APPLY_ALIAS

#define QRX_OPEN(entry)                                                                        \
  void entry(sqludf_lob*, char*, int32_t*, int64_t*, int16_t*, int16_t*, int16_t*, int16_t*,   \
             char* sqlState, char*, char*, char* message, sqludf_dbinfo* dbinfo) {             \
    qrxGenerateNotAvailableError(dbinfo, sqlState, message, kOpenModel);                       \
  }

QRX_OPEN(udf_openClassifModel)
QRX_OPEN(udf_openClusterModel)
QRX_OPEN(udf_openRegressModel)

#undef QRX_OPEN

void udf_closeModel(int64_t*, int32_t*, int16_t*, int16_t*, char* sqlState, char*, char*,
                    char* message, sqludf_dbinfo* dbinfo) {
  qrxGenerateNotAvailableError(dbinfo, sqlState, message, kCloseModel);
}

void stp_closeAllModels(int32_t*, int16_t*, char* sqlState, char*, char*, char* message,
                        sqludf_dbinfo* dbinfo) {
  qrxGenerateNotAvailableError(dbinfo, sqlState, message, kCloseAllModels);
}

// Eight value pointers come first, then eight int16_t pointers, before sqlState. The call type is
// not looked at, so an open, a fetch and a close would each report the same error, and nothing is
// kept in the scratchpad.
void udf_getOpenModels(int64_t*, char*, char*, char*, char*, int32_t*, int32_t*, int32_t*,
                       int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*, int16_t*,
                       int16_t*, char* sqlState, char*, char*, char* message, sqludf_scratchpad*,
                       sqludf_call_type*, sqludf_dbinfo* dbinfo) {
  qrxGenerateNotAvailableError(dbinfo, sqlState, message, kGetOpenModels);
}

}  // extern "C"
