// The exported entry points of model inspection in qrxdall: the model
// information functions, the tables over a model and the rule and item-set
// tables (QRXModelInfo.h, QRXModelTables.h). Each comes in two forms: the
// name without suffix takes the model through a BLOB locator, the name with
// F as a BLOB value.
#ifndef QRX_MODEL_INSPECTION_H
#define QRX_MODEL_INSPECTION_H

#include <cstdint>

#include "qrxdall.h"

// The arguments that end the list of a function with a scratchpad. The database fills them by
// position, so their order is part of the interface and must agree with QRX_TABLE_TEXTS in
// QRXModelTableEntries.cpp. This macro and QRX_INSPECT_BOTH are undefined at the end of the
// header, so a definition has to spell out its list itself.
#define QRX_INSPECT_TABLE_TEXTS \
  QRX_UDF_TEXTS, sqludf_scratchpad *scratchpad, sqludf_call_type *callType, sqludf_dbinfo *dbinfo

// Declares name (locator) and nameF (value) with the arguments after the
// model.
#define QRX_INSPECT_BOTH(name, ...)                                  \
  QRX_EXPORT void name(sqludf_locator* model, __VA_ARGS__);          \
  QRX_EXPORT void name##F(sqludf_lob* model, __VA_ARGS__)

extern "C" {

// The scalar functions follow one pattern: model, result, the indicator of the model, the
// indicator of the result, then texts and dbinfo. They take no scratchpad and no call type, so
// nothing in the argument list can carry state from one call to the next.
QRX_INSPECT_BOTH(udf_getClassifModelName, char* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_getClusterModelName, char* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_getRegressModelName, char* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_getRuleModelName, char* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_getClusterModelType, char* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// The cluster number is a second input, so it stands before the result, and its indicator stands
// between those of the model and the result. It comes by address and may be NULL, which only
// indCluster can tell.
QRX_INSPECT_BOTH(udf_getClusterName, int32_t* cluster, char* result, int16_t* indModel,
                 int16_t* indCluster, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_getNOClusters, int32_t* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_noRules, int32_t* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_clasGetTarget, char* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_getRegTarget, char* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_getVLResId, int32_t* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// This result and the next are double (SQL DOUBLE), while the tables below return their measures
// as float (SQL REAL). The widths differ, eight bytes against four, so one cannot be exchanged for
// the other without changing the SQL declaration as well.
QRX_INSPECT_BOTH(udf_clasCostRate, double* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_getClasError, double* result, int16_t* indModel, int16_t* indResult,
                 QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// Documents: two result indicators, set alike.
QRX_INSPECT_BOTH(udf_clasMdlDataSpec, sqludf_lob* result, int16_t* indModel, int16_t* ind1,
                 int16_t* ind2, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// One result pointer goes with two result indicators here, so indicators cannot be matched to
// results by counting, as they can in the tables below.
QRX_INSPECT_BOTH(udf_clusMdlDataSpec, sqludf_lob* result, int16_t* indModel, int16_t* ind1,
                 int16_t* ind2, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_regMdlDataSpec, sqludf_lob* result, int16_t* indModel, int16_t* ind1,
                 int16_t* ind2, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_clasGetTask, sqludf_lob* result, int16_t* indModel, int16_t* ind1,
                 int16_t* ind2, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_clusGetTask, sqludf_lob* result, int16_t* indModel, int16_t* ind1,
                 int16_t* ind2, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_INSPECT_BOTH(udf_getRuleTask, sqludf_lob* result, int16_t* indModel, int16_t* ind1,
                 int16_t* ind2, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);

// Tables over a model.
QRX_INSPECT_BOTH(udf_getFields, char* fieldName, char* displayName, int16_t* continuous,
                 float* importance, int16_t* indModel, int16_t* ind1, int16_t* ind2,
                 int16_t* ind3, int16_t* ind4, QRX_INSPECT_TABLE_TEXTS);
QRX_INSPECT_BOTH(udf_getCorrelations, char* first, char* second, float* coefficient,
                 int16_t* indModel, int16_t* ind1, int16_t* ind2, int16_t* ind3,
                 QRX_INSPECT_TABLE_TEXTS);
// The columns have different widths: recordCount takes eight bytes, level two. The indicators ind1
// to ind6 follow the order of the columns, so ind3 belongs to confidence and ind6 to condition.
QRX_INSPECT_BOTH(udf_getNodeInfo, char* nodeId, char* score, float* confidence,
                 int64_t* recordCount, int16_t* level, char* condition, int16_t* indModel,
                 int16_t* ind1, int16_t* ind2, int16_t* ind3, int16_t* ind4, int16_t* ind5,
                 int16_t* ind6, QRX_INSPECT_TABLE_TEXTS);
QRX_INSPECT_BOTH(udf_getClusters, int32_t* clusterId, char* name, int64_t* size, float* quality,
                 int16_t* indModel, int16_t* ind1, int16_t* ind2, int16_t* ind3, int16_t* ind4,
                 QRX_INSPECT_TABLE_TEXTS);
// A scalar with a scratchpad and a call type.
QRX_INSPECT_BOTH(udf_getNumTransacts, int32_t* result, int16_t* indModel, int16_t* indResult,
                 QRX_INSPECT_TABLE_TEXTS);
// The argument list is complete, though the definition reads only the call type and sets only the
// SQLSTATE: the chart has no rows.
QRX_INSPECT_BOTH(udf_getGainsChart_Clas, char* label, int64_t* recordCount, float* first,
                 float* second, int16_t* indModel, int16_t* ind1, int16_t* ind2, int16_t* ind3,
                 int16_t* ind4, QRX_INSPECT_TABLE_TEXTS);
QRX_INSPECT_BOTH(udf_getGainsChart_Regr, int64_t* recordCount, float* first, float* second,
                 int16_t* indModel, int16_t* ind1, int16_t* ind2, int16_t* ind3,
                 QRX_INSPECT_TABLE_TEXTS);
// Nine columns and nine indicators in the same order: ind1 is for ruleId, ind6 for bodyText, ind7
// to ind9 for support, confidence and lift. The indicators share one type, so the compiler does
// not notice two that are swapped.
QRX_INSPECT_BOTH(udf_getRules, int32_t* ruleId, char* headName, char* headValue, int32_t* bodyId,
                 int16_t* ruleLength, char* bodyText, float* support, float* confidence,
                 float* lift, int16_t* indModel, int16_t* ind1, int16_t* ind2, int16_t* ind3,
                 int16_t* ind4, int16_t* ind5, int16_t* ind6, int16_t* ind7, int16_t* ind8,
                 int16_t* ind9, QRX_INSPECT_TABLE_TEXTS);
QRX_INSPECT_BOTH(udf_getRuleBodies, int32_t* itemsetId, char* itemName, char* itemValue,
                 int16_t* indModel, int16_t* ind1, int16_t* ind2, int16_t* ind3,
                 QRX_INSPECT_TABLE_TEXTS);

}  // extern "C"

#undef QRX_INSPECT_BOTH
#undef QRX_INSPECT_TABLE_TEXTS

#endif
