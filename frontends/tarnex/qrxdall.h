// The exported entry points of the scoring library qrxdall, as the database
// calls them (argument lists of QRXUdfEntry.h: inputs, results, indicators,
// SQLSTATE, function name, specific name, message text).
//
// The declared capacities of the text areas are the kQRX*Len constants; the
// registration table (QRXEntryTable.h) declares the same values to the hosts.
#ifndef QRX_DALL_H
#define QRX_DALL_H

#include <cstdint>

#include "qrxexport.h"
#include "sqludf.h"

// Declared VARCHAR lengths in bytes, without the terminator.
constexpr uint32_t kQRXResultTextLen = 2048;  // a scoring-result text
constexpr uint32_t kQRXLabelLen = 256;        // class labels, node ids, element names
constexpr uint32_t kQRXXmlTextLen = 32672;    // any XML text of the element functions
constexpr uint32_t kQRXAliasLen = 128;        // cache aliases and owners
constexpr uint32_t kQRXRecordLen = 32672;     // a record as text (alias variants)
constexpr uint32_t kQRXModelLen = 52428800;   // a stored model by value
constexpr uint32_t kQRXTimeTextLen = 26;      // a last-access time stamp
// Declared scratchpad of the apply and list functions.
constexpr int32_t kQRXScratchpadLen = 256;

#define QRX_UDF_TEXTS char *sqlState, char *functionName, char *specificName, char *message

extern "C" {

// Result extraction: the value of one element of a scoring-result text.
QRX_EXPORT void udf_getPredClass(char* result, char* value, int16_t* indResult, int16_t* indValue,
                                 QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClassifConf(char* result, double* value, int16_t* indResult,
                                   int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getTreeNodeID(char* result, char* value, int16_t* indResult, int16_t* indValue,
                                  QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClassifConfn(char* result, char* label, double* value, int16_t* indResult,
                                    int16_t* indLabel, int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getPredValue(char* result, double* value, int16_t* indResult, int16_t* indValue,
                                 QRX_UDF_TEXTS);
QRX_EXPORT void udf_getPredStdDev(char* result, double* value, int16_t* indResult,
                                  int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getPredDev(char* result, double* percentage, double* value, int16_t* indResult,
                               int16_t* indPercentage, int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getPredConf(char* result, double* lower, double* upper, double* value,
                                int16_t* indResult, int16_t* indLower, int16_t* indUpper,
                                int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getRegionId(char* result, int32_t* value, int16_t* indResult, int16_t* indValue,
                                QRX_UDF_TEXTS);
QRX_EXPORT void udf_getLowerQuant(char* result, double* value, int16_t* indResult,
                                  int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getUpperQuant(char* result, double* value, int16_t* indResult,
                                  int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterId(char* result, int32_t* value, int16_t* indResult,
                                 int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterScore(char* result, double* value, int16_t* indResult,
                                    int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterQual(char* result, double* value, int16_t* indResult,
                                   int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterId2(char* result, int32_t* value, int16_t* indResult,
                                  int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterScore2(char* result, double* value, int16_t* indResult,
                                     int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterQual2(char* result, double* value, int16_t* indResult,
                                    int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterConf(char* result, double* value, int16_t* indResult,
                                   int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterQualn(char* result, int32_t* cluster, double* value,
                                    int16_t* indResult, int16_t* indCluster, int16_t* indValue,
                                    QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterScoren(char* result, int32_t* cluster, double* value,
                                     int16_t* indResult, int16_t* indCluster, int16_t* indValue,
                                     QRX_UDF_TEXTS);
// The start tag, or the content, of the first element of a name in any XML text.
QRX_EXPORT void xmlelemUDF(char* text, char* element, char* value, int16_t* indText,
                           int16_t* indElement, int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void qrxXmlFindContentUDF(char* text, char* element, char* value, int16_t* indText,
                                     int16_t* indElement, int16_t* indValue, QRX_UDF_TEXTS);

// Cache functions without the cache: each reports message 8940 and leaves its
// results as they were.
QRX_EXPORT void udf_applyClassifMdlAlias(char* alias, char* record, char* result,
                                         int16_t* indAlias, int16_t* indRecord,
                                         int16_t* indResult, QRX_UDF_TEXTS,
                                         sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                         sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyClusterMdlAlias(char* alias, char* record, char* result,
                                         int16_t* indAlias, int16_t* indRecord,
                                         int16_t* indResult, QRX_UDF_TEXTS,
                                         sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                         sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyRegressMdlAlias(char* alias, char* record, char* result,
                                         int16_t* indAlias, int16_t* indRecord,
                                         int16_t* indResult, QRX_UDF_TEXTS,
                                         sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                         sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_openClassifModel(sqludf_lob* model, char* alias, int32_t* pinned,
                                     int64_t* modelId, int16_t* indModel, int16_t* indAlias,
                                     int16_t* indPinned, int16_t* indModelId, QRX_UDF_TEXTS,
                                     sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_openClusterModel(sqludf_lob* model, char* alias, int32_t* pinned,
                                     int64_t* modelId, int16_t* indModel, int16_t* indAlias,
                                     int16_t* indPinned, int16_t* indModelId, QRX_UDF_TEXTS,
                                     sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_openRegressModel(sqludf_lob* model, char* alias, int32_t* pinned,
                                     int64_t* modelId, int16_t* indModel, int16_t* indAlias,
                                     int16_t* indPinned, int16_t* indModelId, QRX_UDF_TEXTS,
                                     sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_closeModel(int64_t* modelId, int32_t* closed, int16_t* indModelId,
                               int16_t* indClosed, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void stp_closeAllModels(int32_t* all, int16_t* indAll, QRX_UDF_TEXTS,
                                   sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_getOpenModels(int64_t* modelId, char* name, char* alias, char* owner,
                                  char* lastAccess, int32_t* pinned, int32_t* pmmlSize,
                                  int32_t* useCount, int16_t* indicators0, int16_t* indicators1,
                                  int16_t* indicators2, int16_t* indicators3, int16_t* indicators4,
                                  int16_t* indicators5, int16_t* indicators6, int16_t* indicators7,
                                  QRX_UDF_TEXTS, sqludf_scratchpad* scratchpad,
                                  sqludf_call_type* callType, sqludf_dbinfo* dbinfo);

}  // extern "C"

#endif
