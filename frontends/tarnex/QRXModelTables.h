// The table functions over a model (fields, correlations, tree nodes,
// clusters, the empty gains charts), the number of transactions of an
// association model, and the rule and item-set tables, with the driver that
// reads a stored model and prepares the model reader (QRXDMModel) for them.
//
// The driver keeps the model's bytes and the prepared reader in the
// statement's scratchpad (QRXScratchPad.h): an open over the same bytes
// (compared whole) restarts the reader's list instead of parsing again, so a
// table function opened once per row of an outer table parses each model
// once. The field and correlation functions build a new reader at each open
// and destroy it at close.
//
// Rows: an empty text or a negative number is NULL (the importance when it
// is exactly -1.0, the coefficient when it is exactly -99.0). A bounded text
// longer than its bound is cut to the bound minus four bytes and "..."; the
// field and correlation names are cut at their column's width. No cut falls
// inside a UTF-8 character. The end of the rows is SQLSTATE "02000".
//
// Exactly one of a core's model value and model locator is given, with its
// indicator; the other and its indicator are null.
//
// Thread safety: each statement has its own scratchpad; the parse count is
// process-wide and atomic.
#ifndef QRX_MODEL_TABLES_H
#define QRX_MODEL_TABLES_H

#include <cstdint>

#include "qrxexport.h"
#include "sqludf.h"

class QRXScratchPadBase;

// Lists the driver prepares the reader for.
enum QRXTableKind : int32_t {
  QRX_TK_RULES = 1,
  QRX_TK_ITEMSETS = 2,
  QRX_TK_NODES = 3,
  QRX_TK_CLUSTERS = 4,
  QRX_TK_TRANSACTIONS = 5
};

namespace qrxudf {
constexpr int32_t kMsgNullModel = 8808;
}  // namespace qrxudf

// At open: the model into the scratchpad and the reader prepared and
// restarted for kind. The stored model is built under sqlName, the reader
// under functionName. 0, or negative with SQLSTATE and message set.
QRX_EXPORT short qrxTableModelHandling(QRXScratchPadBase& pad, const char* sqlName, int32_t kind,
                                       sqludf_lob* modelValue, sqludf_locator* modelLocator,
                                       int16_t* indValue, int16_t* indLocator, char* sqlState,
                                       const char* functionName, char* message,
                                       sqludf_dbinfo* dbinfo);

// How many times the model readers of this process were prepared from a
// model's PMML (each parseFor... of the driver and of the field and
// correlation functions).
QRX_EXPORT int64_t qrxTableModelParseCount();

QRX_EXPORT void qrxModelGetFields(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                                  char* fieldName, char* displayName, int16_t* continuous,
                                  float* importance, int16_t* indModel, int16_t* indFieldName,
                                  int16_t* indDisplayName, int16_t* indContinuous,
                                  int16_t* indImportance, char* sqlState, char* functionName,
                                  char* specificName, char* message,
                                  sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                  sqludf_dbinfo* dbinfo);
QRX_EXPORT void qrxModelGetCorrelations(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                                        char* firstField, char* secondField, float* coefficient,
                                        int16_t* indModel, int16_t* indFirst, int16_t* indSecond,
                                        int16_t* indCoefficient, char* sqlState,
                                        char* functionName, char* specificName, char* message,
                                        sqludf_scratchpad* scratchpad,
                                        sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void qrxClasGetNodeInfo(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                                   char* nodeId, char* score, float* confidence,
                                   int64_t* recordCount, int16_t* level, char* condition,
                                   int16_t* indValue, int16_t* indLocator, int16_t* indNodeId,
                                   int16_t* indScore, int16_t* indConfidence,
                                   int16_t* indRecordCount, int16_t* indLevel,
                                   int16_t* indCondition, char* sqlState, char* functionName,
                                   char* specificName, char* message,
                                   sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                   sqludf_dbinfo* dbinfo);
QRX_EXPORT void qrxClusGetClusters(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                                   int32_t* clusterId, char* name, int64_t* size, float* quality,
                                   int16_t* indValue, int16_t* indLocator, int16_t* indClusterId,
                                   int16_t* indName, int16_t* indSize, int16_t* indQuality,
                                   char* sqlState, char* functionName, char* specificName,
                                   char* message, sqludf_scratchpad* scratchpad,
                                   sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// A scalar: NULL without a count (and for a NULL model, with message 8808).
QRX_EXPORT void qrxRuleGetNumTransacts(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                                       int32_t* result, int16_t* indValue, int16_t* indLocator,
                                       int16_t* indResult, char* sqlState, char* functionName,
                                       char* specificName, char* message,
                                       sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                       sqludf_dbinfo* dbinfo);
// One row per consequent item of each rule, the items in reverse model
// order; support, confidence and lift on the first row of a rule only.
QRX_EXPORT void qrxRuleGetRules(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                                int32_t* ruleId, char* headName, char* headValue, int32_t* bodyId,
                                int16_t* ruleLength, char* bodyText, float* support,
                                float* confidence, float* lift, int16_t* indValue,
                                int16_t* indLocator, int16_t* indRuleId, int16_t* indHeadName,
                                int16_t* indHeadValue, int16_t* indBodyId, int16_t* indRuleLength,
                                int16_t* indBodyText, int16_t* indSupport,
                                int16_t* indConfidence, int16_t* indLift, char* sqlState,
                                char* functionName, char* specificName, char* message,
                                sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                sqludf_dbinfo* dbinfo);
// One row per item of each item set, the items in reverse model order.
QRX_EXPORT void qrxRuleGetRuleBodies(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                                     int32_t* itemsetId, char* itemName, char* itemValue,
                                     int16_t* indValue, int16_t* indLocator, int16_t* indItemsetId,
                                     int16_t* indItemName, int16_t* indItemValue, char* sqlState,
                                     char* functionName, char* specificName, char* message,
                                     sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                     sqludf_dbinfo* dbinfo);

#endif
