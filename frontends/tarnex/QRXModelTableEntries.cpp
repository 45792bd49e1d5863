// The entry points of the tables over a model: the form without suffix takes
// the model through a locator, the form with F as a value.
#include <cstring>

#include "QRXModelTables.h"
#include "QRXModelInspection.h"

namespace {

// The gains charts have no rows.
void noRows(const sqludf_call_type* callType, char* sqlState) {
  // Only a fetch is answered with the end of the rows, so open and close succeed and the query
  // sees an empty table. The copy takes six bytes: the five characters of the SQLSTATE and the
  // terminating zero.
  if (*callType == SQLUDF_TF_FETCH) std::memcpy(sqlState, "02000", SQLUDF_SQLSTATE_LEN + 1);
}

}  // namespace

extern "C" {

// The closing arguments in the order in which the database passes them. It has to equal the order
// declared in QRXModelInspection.h, which undefines its own macro, so the list is written out
// again here.
#define QRX_TABLE_TEXTS                                                                  \
  char *sqlState, char *functionName, char *specificName, char *message,                \
      sqludf_scratchpad *scratchpad, sqludf_call_type *callType, sqludf_dbinfo *dbinfo
// The same names without types, for the call that passes them on. The first four are all char*, so
// a swapped pair would compile and, for instance, put message text where the SQLSTATE belongs.
#define QRX_PASS_TEXTS \
  sqlState, functionName, specificName, message, scratchpad, callType, dbinfo

void udf_getFields(sqludf_locator* model, char* fieldName, char* displayName, int16_t* continuous,
                   float* importance, int16_t* indModel, int16_t* ind1, int16_t* ind2,
                   int16_t* ind3, int16_t* ind4, QRX_TABLE_TEXTS) {
  // The first two arguments are the value and the locator, and one of them is null: that tells
  // qrxModelGetFields which form it serves. The single model indicator goes with either form.
  qrxModelGetFields(nullptr, model, fieldName, displayName, continuous, importance, indModel,
                    ind1, ind2, ind3, ind4, QRX_PASS_TEXTS);
}
void udf_getFieldsF(sqludf_lob* model, char* fieldName, char* displayName, int16_t* continuous,
                    float* importance, int16_t* indModel, int16_t* ind1, int16_t* ind2,
                    int16_t* ind3, int16_t* ind4, QRX_TABLE_TEXTS) {
  qrxModelGetFields(model, nullptr, fieldName, displayName, continuous, importance, indModel,
                    ind1, ind2, ind3, ind4, QRX_PASS_TEXTS);
}

void udf_getCorrelations(sqludf_locator* model, char* first, char* second, float* coefficient,
                         int16_t* indModel, int16_t* ind1, int16_t* ind2, int16_t* ind3,
                         QRX_TABLE_TEXTS) {
  qrxModelGetCorrelations(nullptr, model, first, second, coefficient, indModel, ind1, ind2, ind3,
                          QRX_PASS_TEXTS);
}
void udf_getCorrelationsF(sqludf_lob* model, char* first, char* second, float* coefficient,
                          int16_t* indModel, int16_t* ind1, int16_t* ind2, int16_t* ind3,
                          QRX_TABLE_TEXTS) {
  qrxModelGetCorrelations(model, nullptr, first, second, coefficient, indModel, ind1, ind2, ind3,
                          QRX_PASS_TEXTS);
}

void udf_getNodeInfo(sqludf_locator* model, char* nodeId, char* score, float* confidence,
                     int64_t* recordCount, int16_t* level, char* condition, int16_t* indModel,
                     int16_t* ind1, int16_t* ind2, int16_t* ind3, int16_t* ind4, int16_t* ind5,
                     int16_t* ind6, QRX_TABLE_TEXTS) {
  // The callee takes two model indicators, value first and locator second. The null must stand on
  // the same side as the null model, because qrxTableModelHandling takes the locator's indicator
  // when that pointer is set and reads the value's otherwise.
  qrxClasGetNodeInfo(nullptr, model, nodeId, score, confidence, recordCount, level, condition,
                     nullptr, indModel, ind1, ind2, ind3, ind4, ind5, ind6, QRX_PASS_TEXTS);
}
void udf_getNodeInfoF(sqludf_lob* model, char* nodeId, char* score, float* confidence,
                      int64_t* recordCount, int16_t* level, char* condition, int16_t* indModel,
                      int16_t* ind1, int16_t* ind2, int16_t* ind3, int16_t* ind4, int16_t* ind5,
                      int16_t* ind6, QRX_TABLE_TEXTS) {
  // The mirror of the locator form: model and indicator both move to the value side. With both
  // indicators null, opening the table would dereference a null pointer.
  qrxClasGetNodeInfo(model, nullptr, nodeId, score, confidence, recordCount, level, condition,
                     indModel, nullptr, ind1, ind2, ind3, ind4, ind5, ind6, QRX_PASS_TEXTS);
}

void udf_getClusters(sqludf_locator* model, int32_t* clusterId, char* name, int64_t* size,
                     float* quality, int16_t* indModel, int16_t* ind1, int16_t* ind2,
                     int16_t* ind3, int16_t* ind4, QRX_TABLE_TEXTS) {
  // The columns pass through unchanged. A NULL model is noticed when the table is opened, by the
  // indicator given here in the locator's place.
  qrxClusGetClusters(nullptr, model, clusterId, name, size, quality, nullptr, indModel, ind1, ind2,
                     ind3, ind4, QRX_PASS_TEXTS);
}
void udf_getClustersF(sqludf_lob* model, int32_t* clusterId, char* name, int64_t* size,
                      float* quality, int16_t* indModel, int16_t* ind1, int16_t* ind2,
                      int16_t* ind3, int16_t* ind4, QRX_TABLE_TEXTS) {
  qrxClusGetClusters(model, nullptr, clusterId, name, size, quality, indModel, nullptr, ind1, ind2,
                     ind3, ind4, QRX_PASS_TEXTS);
}

void udf_getNumTransacts(sqludf_locator* model, int32_t* result, int16_t* indModel,
                         int16_t* indResult, QRX_TABLE_TEXTS) {
  // A scalar function that still has a scratchpad and a call type, because it is told of its final
  // call; the callee returns on that call without reading a model.
  qrxRuleGetNumTransacts(nullptr, model, result, nullptr, indModel, indResult, QRX_PASS_TEXTS);
}
void udf_getNumTransactsF(sqludf_lob* model, int32_t* result, int16_t* indModel,
                          int16_t* indResult, QRX_TABLE_TEXTS) {
  qrxRuleGetNumTransacts(model, nullptr, result, indModel, nullptr, indResult, QRX_PASS_TEXTS);
}

void udf_getRules(sqludf_locator* model, int32_t* ruleId, char* headName, char* headValue,
                  int32_t* bodyId, int16_t* ruleLength, char* bodyText, float* support,
                  float* confidence, float* lift, int16_t* indModel, int16_t* ind1, int16_t* ind2,
                  int16_t* ind3, int16_t* ind4, int16_t* ind5, int16_t* ind6, int16_t* ind7,
                  int16_t* ind8, int16_t* ind9, QRX_TABLE_TEXTS) {
  // The nine columns and ind1 to ind9 keep one order in both lists. Support, confidence and lift
  // can be NULL in a row that is otherwise filled, so a shifted indicator would mark the wrong
  // column without an error.
  qrxRuleGetRules(nullptr, model, ruleId, headName, headValue, bodyId, ruleLength, bodyText,
                  support, confidence, lift, nullptr, indModel, ind1, ind2, ind3, ind4, ind5,
                  ind6, ind7, ind8, ind9, QRX_PASS_TEXTS);
}
void udf_getRulesF(sqludf_lob* model, int32_t* ruleId, char* headName, char* headValue,
                   int32_t* bodyId, int16_t* ruleLength, char* bodyText, float* support,
                   float* confidence, float* lift, int16_t* indModel, int16_t* ind1,
                   int16_t* ind2, int16_t* ind3, int16_t* ind4, int16_t* ind5, int16_t* ind6,
                   int16_t* ind7, int16_t* ind8, int16_t* ind9, QRX_TABLE_TEXTS) {
  qrxRuleGetRules(model, nullptr, ruleId, headName, headValue, bodyId, ruleLength, bodyText,
                  support, confidence, lift, indModel, nullptr, ind1, ind2, ind3, ind4, ind5,
                  ind6, ind7, ind8, ind9, QRX_PASS_TEXTS);
}

void udf_getRuleBodies(sqludf_locator* model, int32_t* itemsetId, char* itemName,
                       char* itemValue, int16_t* indModel, int16_t* ind1, int16_t* ind2,
                       int16_t* ind3, QRX_TABLE_TEXTS) {
  // One row is one item of an itemset; itemsetId is repeated from row to row while items of the
  // same set are left.
  qrxRuleGetRuleBodies(nullptr, model, itemsetId, itemName, itemValue, nullptr, indModel, ind1,
                       ind2, ind3, QRX_PASS_TEXTS);
}
void udf_getRuleBodiesF(sqludf_lob* model, int32_t* itemsetId, char* itemName, char* itemValue,
                        int16_t* indModel, int16_t* ind1, int16_t* ind2, int16_t* ind3,
                        QRX_TABLE_TEXTS) {
  qrxRuleGetRuleBodies(model, nullptr, itemsetId, itemName, itemValue, indModel, nullptr, ind1,
                       ind2, ind3, QRX_PASS_TEXTS);
}

// The same seven closing arguments, with names only for the two that are used, sqlState and
// callType. The others stay unnamed because the charts touch neither the model nor the result
// buffers.
#define QRX_NO_ROW_TEXTS                                                       \
  char *sqlState, char *, char *, char *, sqludf_scratchpad *, sqludf_call_type *callType, \
      sqludf_dbinfo *

// The two forms of a chart differ only in the type of the model argument. Neither the model nor
// its indicator is read, so even a NULL model raises no error here.
void udf_getGainsChart_Clas(sqludf_locator*, char*, int64_t*, float*, float*, int16_t*, int16_t*,
                            int16_t*, int16_t*, int16_t*, QRX_NO_ROW_TEXTS) {
  noRows(callType, sqlState);
}
void udf_getGainsChart_ClasF(sqludf_lob*, char*, int64_t*, float*, float*, int16_t*, int16_t*,
                             int16_t*, int16_t*, int16_t*, QRX_NO_ROW_TEXTS) {
  noRows(callType, sqlState);
}
void udf_getGainsChart_Regr(sqludf_locator*, int64_t*, float*, float*, int16_t*, int16_t*,
                            int16_t*, int16_t*, QRX_NO_ROW_TEXTS) {
  noRows(callType, sqlState);
}
void udf_getGainsChart_RegrF(sqludf_lob*, int64_t*, float*, float*, int16_t*, int16_t*, int16_t*,
                             int16_t*, QRX_NO_ROW_TEXTS) {
  noRows(callType, sqlState);
}

#undef QRX_NO_ROW_TEXTS
#undef QRX_PASS_TEXTS
#undef QRX_TABLE_TEXTS

}  // extern "C"
