#include "QRXEntryTable.h"

#include "qrxdall.h"

namespace {

using T = QRXSqlType;

constexpr QRXUdfParam kResult[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen}};
constexpr QRXUdfParam kAliasRecord[] = {{"ALIAS", T::VARCHAR, kQRXAliasLen},
                                        {"RECORD", T::VARCHAR, kQRXRecordLen}};
constexpr QRXUdfParam kOpenInputs[] = {{"MODEL", T::BLOB, kQRXModelLen},
                                       {"ALIAS", T::VARCHAR, kQRXAliasLen},
                                       {"PINNED", T::INTEGER, 0}};
constexpr QRXUdfParam kModelId[] = {{"MODELID", T::BIGINT, 0}};
constexpr QRXUdfParam kClosed[] = {{"CLOSED", T::INTEGER, 0}};
constexpr QRXUdfParam kAll[] = {{"ALL", T::INTEGER, 0}};
constexpr QRXUdfParam kOpenModelColumns[] = {
    {"MODELID", T::BIGINT, 0},          {"NAME", T::VARCHAR, kQRXLabelLen},
    {"ALIAS", T::VARCHAR, kQRXAliasLen}, {"OWNER", T::VARCHAR, kQRXAliasLen},
    {"LASTACCESS", T::VARCHAR, kQRXTimeTextLen}, {"PINNED", T::INTEGER, 0},
    {"PMMLSIZE", T::INTEGER, 0},        {"USECOUNT", T::INTEGER, 0}};

template <size_t N>
constexpr int32_t count(const QRXUdfParam (&)[N]) {
  return static_cast<int32_t>(N);
}

constexpr const QRXUdfParam* kNone = nullptr;

#define QRX_FN(f) reinterpret_cast<QRXUdfFunction>(&f)
// An apply function: scratchpad, final call and database information.
#define QRX_APPLY(sql, symbol, in, out)                                                      \
  {                                                                                          \
    sql, #symbol, QRX_FN(symbol), QRXRoutineKind::SCALAR, in, count(in), out, count(out), -1, \
        kQRXScratchpadLen, true, true                                                        \
  }
// A function or procedure with database information only.
#define QRX_DBINFO(kind, sql, symbol, in, inCount, out, outCount)                        \
  { sql, #symbol, QRX_FN(symbol), kind, in, inCount, out, outCount, -1, 0, false, true }

const QRXUdfEntry kEntries[] = {
    // Without the model cache these only report that they are not available.
    QRX_APPLY("DM_applyClasModelAlias", udf_applyClassifMdlAlias, kAliasRecord, kResult),
    QRX_APPLY("DM_applyClusModelAlias", udf_applyClusterMdlAlias, kAliasRecord, kResult),
    QRX_APPLY("DM_applyRegModelAlias", udf_applyRegressMdlAlias, kAliasRecord, kResult),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_openClasModel", udf_openClassifModel, kOpenInputs, 3,
               kModelId, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_openClusModel", udf_openClusterModel, kOpenInputs, 3,
               kModelId, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_openRegModel", udf_openRegressModel, kOpenInputs, 3,
               kModelId, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_closeModel", udf_closeModel, kModelId, 1, kClosed, 1),
    QRX_DBINFO(QRXRoutineKind::PROCEDURE, "DM_closeAllModels", stp_closeAllModels, kAll, 1, kNone,
               0),
    {"DM_getOpenModels", "udf_getOpenModels", QRX_FN(udf_getOpenModels), QRXRoutineKind::TABLE,
     kNone, 0, kOpenModelColumns, count(kOpenModelColumns), -1, kQRXScratchpadLen, true, true},
};

#undef QRX_DBINFO
#undef QRX_APPLY
#undef QRX_FN

}  // namespace

const QRXUdfEntry* qrxdallEntryTable(int32_t* n) {
  *n = static_cast<int32_t>(sizeof kEntries / sizeof kEntries[0]);
  return kEntries;
}
