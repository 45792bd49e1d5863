#include "QRXEntryTable.h"

#include "qrxdall.h"

namespace {

using T = QRXSqlType;

constexpr QRXUdfParam kResult[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen}};
constexpr QRXUdfParam kResultLabel[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen},
                                        {"CLASS", T::VARCHAR, kQRXLabelLen}};
constexpr QRXUdfParam kResultCluster[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen},
                                          {"CLUSTER", T::INTEGER, 0}};
constexpr QRXUdfParam kResultPercentage[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen},
                                             {"PERCENTAGE", T::DOUBLE, 0}};
constexpr QRXUdfParam kResultLimits[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen},
                                         {"LOWER", T::DOUBLE, 0},
                                         {"UPPER", T::DOUBLE, 0}};
constexpr QRXUdfParam kXmlElement[] = {{"TEXT", T::VARCHAR, kQRXXmlTextLen},
                                       {"ELEMENT", T::VARCHAR, kQRXLabelLen}};

constexpr QRXUdfParam kLabelOut[] = {{"VALUE", T::VARCHAR, kQRXLabelLen}};
constexpr QRXUdfParam kDoubleOut[] = {{"VALUE", T::DOUBLE, 0}};
constexpr QRXUdfParam kIntegerOut[] = {{"VALUE", T::INTEGER, 0}};
constexpr QRXUdfParam kXmlOut[] = {{"VALUE", T::VARCHAR, kQRXXmlTextLen}};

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
// A scalar function without scratchpad, final call or database information.
#define QRX_PLAIN(sql, symbol, in, out)                                                      \
  {                                                                                          \
    sql, #symbol, QRX_FN(symbol), QRXRoutineKind::SCALAR, in, count(in), out, count(out), -1, \
        0, false, false                                                                      \
  }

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
    QRX_PLAIN("DM_getPredClass", udf_getPredClass, kResult, kLabelOut),
    QRX_PLAIN("DM_getConfidence", udf_getClassifConf, kResult, kDoubleOut),
    QRX_PLAIN("DM_getTreeNodeID", udf_getTreeNodeID, kResult, kLabelOut),
    QRX_PLAIN("DM_getClassifConfn", udf_getClassifConfn, kResultLabel, kDoubleOut),
    QRX_PLAIN("DM_getPredValue", udf_getPredValue, kResult, kDoubleOut),
    QRX_PLAIN("DM_getPredStdDev", udf_getPredStdDev, kResult, kDoubleOut),
    QRX_PLAIN("DM_getPredDev", udf_getPredDev, kResultPercentage, kDoubleOut),
    QRX_PLAIN("DM_getPredConf", udf_getPredConf, kResultLimits, kDoubleOut),
    QRX_PLAIN("DM_getRBFRegionID", udf_getRegionId, kResult, kIntegerOut),
    QRX_PLAIN("DM_getLowerQuant", udf_getLowerQuant, kResult, kDoubleOut),
    QRX_PLAIN("DM_getUpperQuant", udf_getUpperQuant, kResult, kDoubleOut),
    QRX_PLAIN("DM_getClusterID", udf_getClusterId, kResult, kIntegerOut),
    QRX_PLAIN("DM_getClusScore", udf_getClusterScore, kResult, kDoubleOut),
    QRX_PLAIN("DM_getClusQuality", udf_getClusterQual, kResult, kDoubleOut),
    QRX_PLAIN("DM_getClusterID2", udf_getClusterId2, kResult, kIntegerOut),
    QRX_PLAIN("DM_getClusScore2", udf_getClusterScore2, kResult, kDoubleOut),
    QRX_PLAIN("DM_getClusQuality2", udf_getClusterQual2, kResult, kDoubleOut),
    QRX_PLAIN("DM_getClusConfidence", udf_getClusterConf, kResult, kDoubleOut),
    QRX_PLAIN("DM_getClusQualityn", udf_getClusterQualn, kResultCluster, kDoubleOut),
    QRX_PLAIN("DM_getClusScoren", udf_getClusterScoren, kResultCluster, kDoubleOut),
    QRX_PLAIN("DM_xmlElement", xmlelemUDF, kXmlElement, kXmlOut),
    QRX_PLAIN("DM_xmlContent", qrxXmlFindContentUDF, kXmlElement, kXmlOut),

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
#undef QRX_PLAIN
#undef QRX_FN

}  // namespace

const QRXUdfEntry* qrxdallEntryTable(int32_t* n) {
  *n = static_cast<int32_t>(sizeof kEntries / sizeof kEntries[0]);
  return kEntries;
}
