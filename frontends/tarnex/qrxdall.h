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
// A char* argument needs one byte more than its constant: a label area holds 256 bytes of text and
// the terminating zero, so a local buffer for it takes kQRXLabelLen + 1 = 257 bytes.
constexpr uint32_t kQRXLabelLen = 256;        // class labels, node ids, element names
// 32672 bytes is the longest VARCHAR that DB2 accepts, so this value cannot be raised while the
// argument stays a VARCHAR; a longer text needs a LOB type and another argument list.
constexpr uint32_t kQRXXmlTextLen = 32672;    // any XML text of the element functions
constexpr uint32_t kQRXAliasLen = 128;        // cache aliases and owners
// The alias variants take the record as char*, so they stop at the VARCHAR limit; the locator and
// value variants take it as a LOB and are bounded by kQRXRecordClobLen instead.
constexpr uint32_t kQRXRecordLen = 32672;     // a record as text (alias variants)
// 1024 * 1024 bytes, 1 MiB. A LOB passed by value carries its length beside its data, so no
// terminator is counted or to be expected here.
constexpr uint32_t kQRXRecordClobLen = 1048576;  // a record as a CLOB
constexpr uint32_t kQRXResultSpecLen = 2048;  // a result specification
// 4 * 1024 * 1024 bytes, 4 MiB. This is far below kQRXModelLen, so the two are not
// interchangeable: a buffer sized for an import result is too small for the largest model an apply
// call may pass by value.
constexpr uint32_t kQRXStoredModelLen = 4194304;  // an imported model, an exported PMML
constexpr uint32_t kQRXFileNameLen = 1024;    // a file name
constexpr uint32_t kQRXEncodingLen = 64;      // an encoding name
// 50 * 1024 * 1024 bytes, 50 MiB. An area of this size belongs on the heap or in memory the
// database supplies, not on the stack of a database agent.
constexpr uint32_t kQRXModelLen = 52428800;   // a stored model by value
// DB2 writes a timestamp with microseconds as yyyy-mm-dd-hh.mm.ss.nnnnnn: 10 for the date, 1, 8
// for the time, 1 and 6 digits make 26. The buffer behind it needs 27 bytes.
constexpr uint32_t kQRXTimeTextLen = 26;      // a last-access time stamp
// Model inspection: names of a model (255) and other facts (127), documents,
// and the text columns of the tables over a model.
constexpr uint32_t kQRXModelNameLen = 255;
constexpr uint32_t kQRXFactTextLen = 127;
// The same value as kQRXRecordClobLen but a separate limit: changing one does not change the
// other.
constexpr uint32_t kQRXDocumentLen = 1048576;
constexpr uint32_t kQRXFieldNameLen = 256;
// Half of kQRXLabelLen, which bounds the node ids taken from a scoring-result text. A column of
// 128 bytes does not hold every value an area of 256 can, so copies between the two need a length
// check.
constexpr uint32_t kQRXNodeIdLen = 128;
constexpr uint32_t kQRXNodeScoreLen = 256;
// At the VARCHAR limit like kQRXXmlTextLen, so a condition that outgrows it cannot be handled by a
// larger constant alone.
constexpr uint32_t kQRXConditionLen = 32672;
constexpr uint32_t kQRXClusterNameLen = 128;
constexpr uint32_t kQRXItemLen = 1024;
constexpr uint32_t kQRXBodyTextLen = 4096;
// Declared scratchpad of the apply and list functions.
constexpr int32_t kQRXScratchpadLen = 256;

// The four trailing text arguments that DB2 passes after the last null indicator. The macro
// expands to several parameters with commas, so it works only inside a parameter list, and its
// place there matters: DB2 passes by position. An SQLSTATE is five characters and a terminator;
// the function reports an error by writing it and the message, since the return type is void.
#define QRX_UDF_TEXTS char *sqlState, char *functionName, char *specificName, char *message

extern "C" {

// Result extraction: the value of one element of a scoring-result text.
QRX_EXPORT void udf_getPredClass(char* result, char* value, int16_t* indResult, int16_t* indValue,
                                 QRX_UDF_TEXTS);
// A double has no bit pattern that means SQL null, so the null state travels in indValue: negative
// for null, 0 for a value. The same holds for the inputs, whose indicator has to be looked at
// before the data is read.
QRX_EXPORT void udf_getClassifConf(char* result, double* value, int16_t* indResult,
                                   int16_t* indValue, QRX_UDF_TEXTS);
// Node ids are text here, with room for kQRXLabelLen bytes, whereas region and cluster ids below
// are 32-bit integers.
QRX_EXPORT void udf_getTreeNodeID(char* result, char* value, int16_t* indResult, int16_t* indValue,
                                  QRX_UDF_TEXTS);
// A second input, the label, stands between the result text and the output. The indicators repeat
// the order of the arguments, so indLabel is the second one; swapping two of them still compiles,
// because all have the type int16_t*.
QRX_EXPORT void udf_getClassifConfn(char* result, char* label, double* value, int16_t* indResult,
                                    int16_t* indLabel, int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getPredValue(char* result, double* value, int16_t* indResult, int16_t* indValue,
                                 QRX_UDF_TEXTS);
// The argument list is the same as for udf_getPredValue and several others here. Neither compiler
// nor linker can tell such functions apart, so a registration that names the wrong one still loads
// and returns the wrong quantity.
QRX_EXPORT void udf_getPredStdDev(char* result, double* value, int16_t* indResult,
                                  int16_t* indValue, QRX_UDF_TEXTS);
// percentage and value have the same type, but only value is written: inputs come first and the
// result last.
QRX_EXPORT void udf_getPredDev(char* result, double* percentage, double* value, int16_t* indResult,
                               int16_t* indPercentage, int16_t* indValue, QRX_UDF_TEXTS);
// Three double pointers in a row, of which lower and upper are inputs and value is the output.
// With four arguments and four indicators, sqlState is the ninth parameter; an extra argument
// would also add an indicator and move it by two.
QRX_EXPORT void udf_getPredConf(char* result, double* lower, double* upper, double* value,
                                int16_t* indResult, int16_t* indLower, int16_t* indUpper,
                                int16_t* indValue, QRX_UDF_TEXTS);
// The result is a four-byte INTEGER, so the SQL declaration has to say INTEGER; a BIGINT or DOUBLE
// would make the database read more bytes than are written.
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
// This variant takes no extra argument: the caller chooses between it and udf_getClusterId by name
// alone. The score and quality functions below are paired in the same way.
QRX_EXPORT void udf_getClusterId2(char* result, int32_t* value, int16_t* indResult,
                                  int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterScore2(char* result, double* value, int16_t* indResult,
                                     int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterQual2(char* result, double* value, int16_t* indResult,
                                    int16_t* indValue, QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterConf(char* result, double* value, int16_t* indResult,
                                   int16_t* indValue, QRX_UDF_TEXTS);
// The cluster is named by an integer passed by pointer, not by a text as in udf_getClassifConfn,
// and its null state is in indCluster.
QRX_EXPORT void udf_getClusterQualn(char* result, int32_t* cluster, double* value,
                                    int16_t* indResult, int16_t* indCluster, int16_t* indValue,
                                    QRX_UDF_TEXTS);
QRX_EXPORT void udf_getClusterScoren(char* result, int32_t* cluster, double* value,
                                     int16_t* indResult, int16_t* indCluster, int16_t* indValue,
                                     QRX_UDF_TEXTS);
// The start tag, or the content, of the first element of a name in any XML text.
QRX_EXPORT void xmlelemUDF(char* text, char* element, char* value, int16_t* indText,
                           int16_t* indElement, int16_t* indValue, QRX_UDF_TEXTS);
// The argument list matches xmlelemUDF. The element name is bounded by kQRXLabelLen; content is a
// piece of the input text, so an output area of the same kQRXXmlTextLen is large enough for it.
QRX_EXPORT void qrxXmlFindContentUDF(char* text, char* element, char* value, int16_t* indText,
                                     int16_t* indElement, int16_t* indValue, QRX_UDF_TEXTS);

// Apply: a model (locator; value with the cache (F) or without (U); a cache
// alias (AliasF)) and a record give the scoring-result text; the wSpec
// forms take a result specification as their third input.
QRX_EXPORT void udf_applyClassifMdl(sqludf_locator* model, sqludf_locator* record, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// A sqludf_lob holds a length and the bytes, without a terminator, so string functions must not be
// run on its data. The locator form above receives only handles, whose content has to be fetched
// through the sqludf locator calls. The result is a terminated text in both forms.
QRX_EXPORT void udf_applyClassifMdlF(sqludf_lob* model, sqludf_lob* record, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// Same types and order as the F form, so switching a registration between cached and uncached
// scoring changes only the entry point name.
QRX_EXPORT void udf_applyClassifMdlU(sqludf_lob* model, sqludf_lob* record, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// No model is passed, only the alias it was opened under, so an open call such as
// udf_openClassifModelF with that alias has to come first. Alias and record are terminated texts,
// not LOBs.
QRX_EXPORT void udf_applyClassifMdlAliasF(char* alias, char* record, char* result,
    int16_t* indAlias, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// The single spec argument is followed by two indicators, indSpec1 and indSpec2. Four arguments
// therefore have five indicators, indResult is the ninth parameter and sqlState the tenth.
// Dropping the second one would shift everything behind it, and the function would write its null
// state and SQLSTATE through the wrong pointers.
QRX_EXPORT void udf_applyClassifMdlwSpec(sqludf_locator* model, sqludf_locator* record, char* spec,
    char* result, int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
    int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// Only model and record change from locators to values; spec stays a terminated text with its two
// indicators.
QRX_EXPORT void udf_applyClassifMdlwSpecF(sqludf_lob* model, sqludf_lob* record, char* spec,
    char* result, int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
    int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyClassifMdlwSpecU(sqludf_lob* model, sqludf_lob* record, char* spec,
    char* result, int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
    int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// The clustering functions repeat the classification lists argument for argument, so a change to
// one family's shape usually has to be made in the other as well.
QRX_EXPORT void udf_applyClusterMdl(sqludf_locator* model, sqludf_locator* record, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyClusterMdlF(sqludf_lob* model, sqludf_lob* record, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyClusterMdlU(sqludf_lob* model, sqludf_lob* record, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// The record is limited to kQRXRecordLen, 32672 bytes, while the value form udf_applyClusterMdlF
// accepts up to 1 MiB.
QRX_EXPORT void udf_applyClusterMdlAliasF(char* alias, char* record, char* result,
    int16_t* indAlias, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyClusterMdlwSpec(sqludf_locator* model, sqludf_locator* record, char* spec,
    char* result, int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
    int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyClusterMdlwSpecF(sqludf_lob* model, sqludf_lob* record, char* spec,
    char* result, int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
    int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyClusterMdlwSpecU(sqludf_lob* model, sqludf_lob* record, char* spec,
    char* result, int16_t* indModel, int16_t* indRecord, int16_t* indSpec1, int16_t* indSpec2,
    int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// Regression has the locator, F, U and AliasF forms but none with a result specification.
QRX_EXPORT void udf_applyRegressMdl(sqludf_locator* model, sqludf_locator* record, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyRegressMdlF(sqludf_lob* model, sqludf_lob* record, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyRegressMdlU(sqludf_lob* model, sqludf_lob* record, char* result,
    int16_t* indModel, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_applyRegressMdlAliasF(char* alias, char* record, char* result,
    int16_t* indAlias, int16_t* indRecord, int16_t* indResult, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);
// alias and pinned are inputs and may arrive as SQL null, so their indicators decide whether the
// data may be used; modelId is the output. There is no scratchpad and no call type, so nothing is
// carried from one call to the next except through the cache itself.
QRX_EXPORT void udf_openClassifModelF(sqludf_lob* model, char* alias, int32_t* pinned,
    int64_t* modelId, int16_t* indModel, int16_t* indAlias, int16_t* indPinned,
    int16_t* indModelId, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);

// The model cache: open a model into it (optionally pinned, under an alias),
// close one or all, list the open models.
QRX_EXPORT void udf_openClusterModelF(sqludf_lob* model, char* alias, int32_t* pinned,
    int64_t* modelId, int16_t* indModel, int16_t* indAlias, int16_t* indPinned,
    int16_t* indModelId, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_openRegressModelF(sqludf_lob* model, char* alias, int32_t* pinned,
    int64_t* modelId, int16_t* indModel, int16_t* indAlias, int16_t* indPinned,
    int16_t* indModelId, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// modelId is the 64-bit number an open call returned, and closed is the output. An int32_t in its
// place would lose the upper half of the number.
QRX_EXPORT void udf_closeModelF(int64_t* modelId, int32_t* closed, int16_t* indModelId,
    int16_t* indClosed, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void stp_closeAllModelsF(int32_t* all, int16_t* indAll, QRX_UDF_TEXTS,
    sqludf_dbinfo* dbinfo);
// A table function without inputs: all eight arguments are columns of the row being returned. DB2
// calls it repeatedly, with callType telling open, fetch and close apart, and SQLSTATE 02000 ends
// the rows; the scratchpad is what can keep the position between calls. The indicators follow the
// columns by index, so indicators4 belongs to lastAccess and indicators7 to useCount.
QRX_EXPORT void udf_getOpenModelsF(int64_t* modelId, char* name, char* alias, char* owner,
    char* lastAccess, int32_t* pinned, int32_t* pmmlSize, int32_t* useCount, int16_t* indicators0,
    int16_t* indicators1, int16_t* indicators2, int16_t* indicators3, int16_t* indicators4,
    int16_t* indicators5, int16_t* indicators6, int16_t* indicators7, QRX_UDF_TEXTS,
    sqludf_scratchpad* scratchpad, sqludf_call_type* callType, sqludf_dbinfo* dbinfo);

// Import: a PMML file below the import directory (File), or PMML text or a
// stored model (Model), checked for a mining function, gives a stored model;
// E forms name the file's encoding, F forms return the value.
QRX_EXPORT void udf_impClusterFile(char* file, sqludf_locator* result, int16_t* indFile,
    int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// encoding is a second input between file and result, bounded by kQRXEncodingLen; its indicator
// sits between the other two.
QRX_EXPORT void udf_impClusterFileE(char* file, char* encoding, sqludf_locator* result,
    int16_t* indFile, int16_t* indEncoding, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// For a LOB returned by value the function has to set the length as well as the bytes, since the
// database takes the length from the structure and looks for no terminator.
QRX_EXPORT void udf_impClusterFileF(char* file, sqludf_lob* result, int16_t* indFile,
    int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impClusterFileEF(char* file, char* encoding, sqludf_lob* result,
    int16_t* indFile, int16_t* indEncoding, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// Both sides are locators of the same type, input first; the compiler would accept them swapped.
QRX_EXPORT void udf_impClusterModel(sqludf_locator* model, sqludf_locator* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impClusterModelF(sqludf_lob* model, sqludf_lob* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impClassifFile(char* file, sqludf_locator* result, int16_t* indFile,
    int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impClassifFileE(char* file, char* encoding, sqludf_locator* result,
    int16_t* indFile, int16_t* indEncoding, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impClassifFileF(char* file, sqludf_lob* result, int16_t* indFile,
    int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impClassifFileEF(char* file, char* encoding, sqludf_lob* result,
    int16_t* indFile, int16_t* indEncoding, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impClassifModel(sqludf_locator* model, sqludf_locator* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impClassifModelF(sqludf_lob* model, sqludf_lob* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRegressFile(char* file, sqludf_locator* result, int16_t* indFile,
    int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRegressFileE(char* file, char* encoding, sqludf_locator* result,
    int16_t* indFile, int16_t* indEncoding, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRegressFileF(char* file, sqludf_lob* result, int16_t* indFile,
    int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRegressFileEF(char* file, char* encoding, sqludf_lob* result,
    int16_t* indFile, int16_t* indEncoding, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRegressModel(sqludf_locator* model, sqludf_locator* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRegressModelF(sqludf_lob* model, sqludf_lob* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// Rule models can be imported and exported here, but there is no apply or open function for them.
QRX_EXPORT void udf_impRuleFile(char* file, sqludf_locator* result, int16_t* indFile,
    int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRuleFileE(char* file, char* encoding, sqludf_locator* result,
    int16_t* indFile, int16_t* indEncoding, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRuleFileF(char* file, sqludf_lob* result, int16_t* indFile,
    int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRuleFileEF(char* file, char* encoding, sqludf_lob* result,
    int16_t* indFile, int16_t* indEncoding, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRuleModel(sqludf_locator* model, sqludf_locator* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_impRuleModelF(sqludf_lob* model, sqludf_lob* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);

// Export: a stored model gives its PMML (F: as a value).
QRX_EXPORT void udf_expClasModel(sqludf_locator* model, sqludf_locator* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// Input and output have the same type but different limits: the model may take kQRXModelLen bytes,
// the PMML kQRXStoredModelLen. The input's length is therefore no guide to the room in the result.
QRX_EXPORT void udf_expClasModelF(sqludf_lob* model, sqludf_lob* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_expClusterModel(sqludf_locator* model, sqludf_locator* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_expClusterModelF(sqludf_lob* model, sqludf_lob* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_expRegressModel(sqludf_locator* model, sqludf_locator* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_expRegressModelF(sqludf_lob* model, sqludf_lob* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_expRuleModel(sqludf_locator* model, sqludf_locator* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_expRuleModelF(sqludf_lob* model, sqludf_lob* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
// Test results share the argument list of the model exports, and the first parameter is called
// model here too.
QRX_EXPORT void udf_expClasTestRes(sqludf_locator* model, sqludf_locator* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);
QRX_EXPORT void udf_expClasTestResF(sqludf_lob* model, sqludf_lob* result,
    int16_t* indModel, int16_t* indResult, QRX_UDF_TEXTS, sqludf_dbinfo* dbinfo);

// Cache functions without the cache: each reports message 8940 and leaves its
// results as they were.
QRX_EXPORT void udf_applyClassifMdlAlias(char* alias, char* record, char* result,
                                         int16_t* indAlias, int16_t* indRecord,
                                         int16_t* indResult, QRX_UDF_TEXTS,
                                         sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                                         sqludf_dbinfo* dbinfo);
// The list equals that of udf_applyClusterMdlAliasF and should change together with it, so that
// either name can stand behind the same SQL signature. A caller must look at the SQLSTATE first,
// as result and indResult hold nothing from this call.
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
// modelId is not written, so whatever it held before must not be passed on to a close function as
// the number of an open model.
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
// Without the cache there are no rows to return: the columns and their eight indicators are
// present only to match udf_getOpenModelsF.
QRX_EXPORT void udf_getOpenModels(int64_t* modelId, char* name, char* alias, char* owner,
                                  char* lastAccess, int32_t* pinned, int32_t* pmmlSize,
                                  int32_t* useCount, int16_t* indicators0, int16_t* indicators1,
                                  int16_t* indicators2, int16_t* indicators3, int16_t* indicators4,
                                  int16_t* indicators5, int16_t* indicators6, int16_t* indicators7,
                                  QRX_UDF_TEXTS, sqludf_scratchpad* scratchpad,
                                  sqludf_call_type* callType, sqludf_dbinfo* dbinfo);

}  // extern "C"

#endif
