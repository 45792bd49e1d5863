// The apply entry points: each prepares its record and hands its arguments
// to the generic routine with its SQL name, mining function and cache use.
#include <cstring>
#include <memory>

#include "QRXApply.h"
#include "QRXLocatorAccess.h"
#include "qrxdall.h"

namespace {

constexpr const char* kApplyClas = "DM_applyClasModel";
constexpr const char* kApplyClus = "DM_applyClusModel";
constexpr const char* kApplyReg = "DM_applyRegModel";

bool isFinal(const sqludf_call_type* callType) {
  return callType != nullptr && *callType == SQLUDF_FINAL_CALL;
}

void applyLoc(sqludf_locator* model, sqludf_locator* record, const char* spec, char* result,
              int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
              int16_t* indResult, char* sqlState, char* message, sqludf_scratchpad* scratchpad,
              sqludf_call_type* callType, sqludf_dbinfo* dbinfo, const char* sqlName,
              QRX_MiningFunction function) {
  std::unique_ptr<char[]> text;
  if (!isFinal(callType) && *indRecord >= 0) {
    char* buffer = nullptr;
    int32_t length = 0;
    const short status =
        QRXGetLobFromLocator(record, sqlState, message, dbinfo, sqlName, &buffer, &length);
    text.reset(buffer);
    *indResult = -1;
    if (status < 0) return;
  }
  QRXApplyModel m;
  m.locator = model;
  qrxModelGenericApply(m, text.get(), spec, result, indModel, indRecord, indSpec1, indSpec2,
                       indResult, sqlState, message, scratchpad, callType, dbinfo, sqlName,
                       function, 0);
}

void applyLob(sqludf_lob* model, sqludf_lob* record, const char* spec, char* result,
              int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
              int16_t* indResult, char* sqlState, char* message, sqludf_scratchpad* scratchpad,
              sqludf_call_type* callType, sqludf_dbinfo* dbinfo, const char* sqlName,
              QRX_MiningFunction function, int useCache) {
  std::unique_ptr<char[]> text;
  if (!isFinal(callType) && *indRecord >= 0) {
    text.reset(new char[record->length + 1]);
    std::memcpy(text.get(), record->data, record->length);
    text[record->length] = '\0';
  }
  QRXApplyModel m;
  m.value = model;
  qrxModelGenericApply(m, text.get(), spec, result, indModel, indRecord, indSpec1, indSpec2,
                       indResult, sqlState, message, scratchpad, callType, dbinfo, sqlName,
                       function, useCache);
}

// The alias variant: the record is zero-terminated text already.
void applyChar(char* alias, char* record, char* result, int16_t* indAlias, int16_t* indRecord,
               int16_t* indResult, char* sqlState, char* message, sqludf_scratchpad* scratchpad,
               sqludf_call_type* callType, sqludf_dbinfo* dbinfo, const char* sqlName,
               QRX_MiningFunction function) {
  QRXApplyModel m;
  m.alias = alias != nullptr ? alias : "";
  int16_t noSpec1 = -1, noSpec2 = -1;
  qrxModelGenericApply(m, record, nullptr, result, indAlias, indRecord, &noSpec1, &noSpec2,
                       indResult, sqlState, message, scratchpad, callType, dbinfo, sqlName,
                       function, 1);
}

}  // namespace

#define QRX_APPLY_TAIL                                                                  \
  char *sqlState, char *, char *, char *message, sqludf_scratchpad *scratchpad,         \
      sqludf_call_type *callType, sqludf_dbinfo *dbinfo

#define QRX_APPLY_FAMILY(Kind, name, function)                                                   \
  void udf_apply##Kind##Mdl(sqludf_locator* model, sqludf_locator* record, char* result,        \
                            int16_t* indModel, int16_t* indRecord, int16_t* indResult,          \
                            QRX_APPLY_TAIL) {                                                   \
    int16_t s1 = -1, s2 = -1;                                                                   \
    applyLoc(model, record, nullptr, result, indModel, indRecord, &s1, &s2, indResult, sqlState, \
             message, scratchpad, callType, dbinfo, name, function);                            \
  }                                                                                             \
  void udf_apply##Kind##MdlF(sqludf_lob* model, sqludf_lob* record, char* result,               \
                             int16_t* indModel, int16_t* indRecord, int16_t* indResult,         \
                             QRX_APPLY_TAIL) {                                                  \
    int16_t s1 = -1, s2 = -1;                                                                   \
    applyLob(model, record, nullptr, result, indModel, indRecord, &s1, &s2, indResult, sqlState, \
             message, scratchpad, callType, dbinfo, name, function, 1);                         \
  }                                                                                             \
  void udf_apply##Kind##MdlU(sqludf_lob* model, sqludf_lob* record, char* result,               \
                             int16_t* indModel, int16_t* indRecord, int16_t* indResult,         \
                             QRX_APPLY_TAIL) {                                                  \
    int16_t s1 = -1, s2 = -1;                                                                   \
    applyLob(model, record, nullptr, result, indModel, indRecord, &s1, &s2, indResult, sqlState, \
             message, scratchpad, callType, dbinfo, name, function, 0);                         \
  }                                                                                             \
  void udf_apply##Kind##MdlAliasF(char* alias, char* record, char* result, int16_t* indAlias,   \
                                  int16_t* indRecord, int16_t* indResult, QRX_APPLY_TAIL) {     \
    applyChar(alias, record, result, indAlias, indRecord, indResult, sqlState, message,         \
              scratchpad, callType, dbinfo, name, function);                                    \
  }

#define QRX_APPLY_SPEC_FAMILY(Kind, name, function)                                              \
  void udf_apply##Kind##MdlwSpec(sqludf_locator* model, sqludf_locator* record, char* spec,     \
                                 char* result, int16_t* indModel, int16_t* indRecord,           \
                                 int16_t* indSpec1, int16_t* indSpec2, int16_t* indResult,      \
                                 QRX_APPLY_TAIL) {                                              \
    applyLoc(model, record, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult,   \
             sqlState, message, scratchpad, callType, dbinfo, name, function);                  \
  }                                                                                             \
  void udf_apply##Kind##MdlwSpecF(sqludf_lob* model, sqludf_lob* record, char* spec,            \
                                  char* result, int16_t* indModel, int16_t* indRecord,          \
                                  int16_t* indSpec1, int16_t* indSpec2, int16_t* indResult,     \
                                  QRX_APPLY_TAIL) {                                             \
    applyLob(model, record, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult,   \
             sqlState, message, scratchpad, callType, dbinfo, name, function, 1);               \
  }                                                                                             \
  void udf_apply##Kind##MdlwSpecU(sqludf_lob* model, sqludf_lob* record, char* spec,            \
                                  char* result, int16_t* indModel, int16_t* indRecord,          \
                                  int16_t* indSpec1, int16_t* indSpec2, int16_t* indResult,     \
                                  QRX_APPLY_TAIL) {                                             \
    applyLob(model, record, spec, result, indModel, indRecord, indSpec1, indSpec2, indResult,   \
             sqlState, message, scratchpad, callType, dbinfo, name, function, 0);               \
  }

extern "C" {

QRX_APPLY_FAMILY(Classif, kApplyClas, QRX_MF_CLASSIFICATION)
QRX_APPLY_FAMILY(Cluster, kApplyClus, QRX_MF_CLUSTERING)
QRX_APPLY_FAMILY(Regress, kApplyReg, QRX_MF_PREDICTION)
QRX_APPLY_SPEC_FAMILY(Classif, kApplyClas, QRX_MF_CLASSIFICATION)
QRX_APPLY_SPEC_FAMILY(Cluster, kApplyClus, QRX_MF_CLUSTERING)

}  // extern "C"
