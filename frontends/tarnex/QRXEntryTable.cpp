/*
 * Builds the constant table that describes the library's entry points to a host and hands it out
 * through one exported function. The small arrays at the top name the inputs, outputs and columns
 * with their SQL types and capacities. The macros join such arrays to an SQL name and a function,
 * giving one row, or two where a value form and a locator form belong together. The helpers
 * session, pairedResult and scoringValues then change single members in a copy of a finished row.
 * Rows point into the shared arrays, so an edit to one array reaches each row that names it.
 */
#include "QRXEntryTable.h"

#include "QRXApply.h"
#include "QRXModelInspection.h"
#include "qrxdall.h"

namespace {

// What a call costs a planner, in simple operators on a value: a row scored
// (record text read into the fields, the model's walk, the result text)
// takes about as long as a few hundred of them, a value read out of a
// result text about as long as twenty.
constexpr int32_t kApplyCost = 500;
// QRX_PLAIN puts this value in its rows and the three apply macros use kApplyCost, so an apply row
// is declared 500 / 20 = 25 times as dear as a getter. Rows made with QRX_DBINFO or
// QRX_MODEL_TABLE give no cost and keep the default of QRXUdfEntry.
constexpr int32_t kGetterCost = 20;

using T = QRXSqlType;

// The third member is the capacity of a text or large object; the numeric types in these arrays
// carry 0 there. kResult is the output of the apply rows and also the input of the getters that
// need nothing more, so one capacity covers the text on both sides and cannot be changed for one
// side alone.
constexpr QRXUdfParam kResult[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen}};
// Extra inputs of a getter follow the result text. CLASS has the capacity kQRXLabelLen, the same
// as kLabelOut, so a label returned by DM_getPredClass fits when it is passed in here.
constexpr QRXUdfParam kResultLabel[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen},
                                        {"CLASS", T::VARCHAR, kQRXLabelLen}};
// Shared by the score and quality getters that are asked about one given cluster. CLUSTER is an
// INTEGER, like the value that DM_getClusterID returns through kIntegerOut.
constexpr QRXUdfParam kResultCluster[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen},
                                          {"CLUSTER", T::INTEGER, 0}};
constexpr QRXUdfParam kResultPercentage[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen},
                                             {"PERCENTAGE", T::DOUBLE, 0}};
// Both limits are DOUBLE, so swapping the two entries would still compile and register; only their
// names tell them apart.
constexpr QRXUdfParam kResultLimits[] = {{"RESULT", T::VARCHAR, kQRXResultTextLen},
                                         {"LOWER", T::DOUBLE, 0},
                                         {"UPPER", T::DOUBLE, 0}};
// The input text and kXmlOut share the capacity kQRXXmlTextLen, so a result no longer than its
// input text fits.
constexpr QRXUdfParam kXmlElement[] = {{"TEXT", T::VARCHAR, kQRXXmlTextLen},
                                       {"ELEMENT", T::VARCHAR, kQRXLabelLen}};

constexpr QRXUdfParam kLabelOut[] = {{"VALUE", T::VARCHAR, kQRXLabelLen}};
// Serves the model facts DM_clasCostRate and DM_getClasError as well as the getters.
constexpr QRXUdfParam kDoubleOut[] = {{"VALUE", T::DOUBLE, 0}};
constexpr QRXUdfParam kIntegerOut[] = {{"VALUE", T::INTEGER, 0}};
constexpr QRXUdfParam kXmlOut[] = {{"VALUE", T::VARCHAR, kQRXXmlTextLen}};

// RESULTSPEC has to stay last: QRX_APPLY2 declares only the first two entries of this array and
// QRX_APPLY_SPEC all three, which yields both overloads of an SQL name from a single array.
constexpr QRXUdfParam kApplyLocators[] = {{"MODEL", T::BLOB_LOCATOR, kQRXModelLen},
                                          {"RECORD", T::CLOB_LOCATOR, kQRXRecordClobLen},
                                          {"RESULTSPEC", T::VARCHAR, kQRXResultSpecLen}};
// Same names, order and capacities as kApplyLocators, with the large objects themselves in place
// of their locators. The rows wrapped in scoringValues use this array.
constexpr QRXUdfParam kApplyValues[] = {{"MODEL", T::BLOB, kQRXModelLen},
                                        {"RECORD", T::CLOB, kQRXRecordClobLen},
                                        {"RESULTSPEC", T::VARCHAR, kQRXResultSpecLen}};
// Rows with an input count of 1 take FILENAME alone and rows with 2 take ENCODING as well, so
// FILENAME must stay first. DM_impClusFile, for example, has one row of each kind under the same
// SQL name.
constexpr QRXUdfParam kFileInputs[] = {{"FILENAME", T::VARCHAR, kQRXFileNameLen},
                                       {"ENCODING", T::VARCHAR, kQRXEncodingLen}};
// The model imports take PMML text, hence a CLOB, and allow it the capacity of a stored model,
// kQRXStoredModelLen, not kQRXModelLen.
constexpr QRXUdfParam kPmmlValue[] = {{"MODEL", T::CLOB, kQRXStoredModelLen}};
constexpr QRXUdfParam kPmmlLocator[] = {{"MODEL", T::CLOB_LOCATOR, kQRXStoredModelLen}};
// Functions that read a model declare it with kQRXModelLen, while the imports declare what they
// produce with kQRXStoredModelLen in kStoredOut. These are separate constants, so a change to one
// does not carry over to the other.
constexpr QRXUdfParam kModelValue[] = {{"MODEL", T::BLOB, kQRXModelLen}};
constexpr QRXUdfParam kModelLocator[] = {{"MODEL", T::BLOB_LOCATOR, kQRXModelLen}};
// Imports give a BLOB, since the stored form is a model with its header and not bare text; the
// exports go back to a CLOB in kPmmlOut.
constexpr QRXUdfParam kStoredOut[] = {{"MODEL", T::BLOB, kQRXStoredModelLen}};
constexpr QRXUdfParam kStoredLocatorOut[] = {{"MODEL", T::BLOB_LOCATOR, kQRXStoredModelLen}};
constexpr QRXUdfParam kPmmlOut[] = {{"PMML", T::CLOB, kQRXStoredModelLen}};
constexpr QRXUdfParam kPmmlLocatorOut[] = {{"PMML", T::CLOB_LOCATOR, kQRXStoredModelLen}};
// An alias takes the place of the model here, and the record is a VARCHAR of kQRXRecordLen instead
// of the CLOB that kApplyValues has.
constexpr QRXUdfParam kAliasRecord[] = {{"ALIAS", T::VARCHAR, kQRXAliasLen},
                                        {"RECORD", T::VARCHAR, kQRXRecordLen}};
// The open rows write the count 3 by hand, so an entry added here is not declared until those
// rows, both with and without the cache, are changed too.
constexpr QRXUdfParam kOpenInputs[] = {{"MODEL", T::BLOB, kQRXModelLen},
                                       {"ALIAS", T::VARCHAR, kQRXAliasLen},
                                       {"PINNED", T::INTEGER, 0}};
// Output of the open functions and input of DM_closeModel. Using one array for both keeps the type
// of the id the same on the way out and on the way back.
constexpr QRXUdfParam kModelId[] = {{"MODELID", T::BIGINT, 0}};
constexpr QRXUdfParam kClosed[] = {{"CLOSED", T::INTEGER, 0}};
// Input of the closing procedure, which has no output; its rows say so with kNone and 0.
constexpr QRXUdfParam kAll[] = {{"ALL", T::INTEGER, 0}};
// DM_getOpenModels and its NoCache twin share these eight columns, so a query names the same
// columns in either database. LASTACCESS is declared as text, not as a timestamp type.
constexpr QRXUdfParam kOpenModelColumns[] = {
    {"MODELID", T::BIGINT, 0},          {"NAME", T::VARCHAR, kQRXLabelLen},
    {"ALIAS", T::VARCHAR, kQRXAliasLen}, {"OWNER", T::VARCHAR, kQRXAliasLen},
    {"LASTACCESS", T::VARCHAR, kQRXTimeTextLen}, {"PINNED", T::INTEGER, 0},
    {"PMMLSIZE", T::INTEGER, 0},        {"USECOUNT", T::INTEGER, 0}};

// Model inspection.
constexpr QRXUdfParam kClusterValue[] = {{"MODEL", T::BLOB, kQRXModelLen},
                                         {"CLUSTER", T::INTEGER, 0}};
// Differs from kClusterValue only in how the model arrives. Because of the second input, the
// DM_getClusterName rows are written out with QRX_DBINFO: QRX_FACT fixes the input count at 1.
constexpr QRXUdfParam kClusterLocator[] = {{"MODEL", T::BLOB_LOCATOR, kQRXModelLen},
                                           {"CLUSTER", T::INTEGER, 0}};
constexpr QRXUdfParam kModelNameOut[] = {{"NAME", T::VARCHAR, kQRXModelNameLen}};
constexpr QRXUdfParam kFactOut[] = {{"VALUE", T::VARCHAR, kQRXFactTextLen}};
constexpr QRXUdfParam kDocumentOut[] = {{"DOCUMENT", T::CLOB, kQRXDocumentLen}};
// Columns of a table function stand where a scalar function has its result. QRX_MODEL_TABLE counts
// them itself, so a column added to such an array is declared at once in the value row and the
// locator row, and the functions behind both have to deliver it.
constexpr QRXUdfParam kFieldColumns[] = {{"FIELDNAME", T::VARCHAR, kQRXFieldNameLen},
                                         {"DISPLAYNAME", T::VARCHAR, kQRXFieldNameLen},
                                         {"CONTINUOUS", T::SMALLINT, 0},
                                         {"IMPORTANCE", T::REAL, 0}};
constexpr QRXUdfParam kCorrelationColumns[] = {{"FIELD1", T::VARCHAR, kQRXFieldNameLen},
                                               {"FIELD2", T::VARCHAR, kQRXFieldNameLen},
                                               {"CORRELATION", T::REAL, 0}};
// NODEID is text, as is the value of DM_getTreeNodeID, but the two have separate capacities:
// kQRXNodeIdLen here and kQRXLabelLen there.
constexpr QRXUdfParam kNodeColumns[] = {
    {"NODEID", T::VARCHAR, kQRXNodeIdLen},      {"SCORE", T::VARCHAR, kQRXNodeScoreLen},
    {"CONFIDENCE", T::REAL, 0},                 {"RECORDCOUNT", T::BIGINT, 0},
    {"NODELEVEL", T::SMALLINT, 0},              {"NODECONDITION", T::VARCHAR, kQRXConditionLen}};
// CLUSTERID has the type of the CLUSTER input in kClusterValue, so the value can be handed to
// DM_getClusterName without a conversion.
constexpr QRXUdfParam kClusterColumns[] = {{"CLUSTERID", T::INTEGER, 0},
                                           {"CLUSTERNAME", T::VARCHAR, kQRXClusterNameLen},
                                           {"CLUSTERSIZE", T::BIGINT, 0},
                                           {"QUALITY", T::REAL, 0}};
constexpr QRXUdfParam kGainsClasColumns[] = {{"CLASS", T::VARCHAR, kQRXLabelLen},
                                             {"RECORDCOUNT", T::BIGINT, 0},
                                             {"RECORDSHARE", T::REAL, 0},
                                             {"GAIN", T::REAL, 0}};
// The columns of kGainsClasColumns less CLASS; the other three keep their order and types.
constexpr QRXUdfParam kGainsRegrColumns[] = {
    {"RECORDCOUNT", T::BIGINT, 0}, {"RECORDSHARE", T::REAL, 0}, {"GAIN", T::REAL, 0}};
// The two head columns have the item capacity that kRuleBodyColumns also uses, while BODYTEXT has
// a capacity of its own.
constexpr QRXUdfParam kRuleColumns[] = {
    {"RULEID", T::INTEGER, 0},                  {"HEADNAME", T::VARCHAR, kQRXItemLen},
    {"HEADVALUE", T::VARCHAR, kQRXItemLen},     {"BODYID", T::INTEGER, 0},
    {"RULELENGTH", T::SMALLINT, 0},             {"BODYTEXT", T::VARCHAR, kQRXBodyTextLen},
    {"SUPPORT", T::REAL, 0},                    {"CONFIDENCE", T::REAL, 0},
    {"LIFT", T::REAL, 0}};
constexpr QRXUdfParam kRuleBodyColumns[] = {{"ITEMSETID", T::INTEGER, 0},
                                            {"ITEMNAME", T::VARCHAR, kQRXItemLen},
                                            {"ITEMVALUE", T::VARCHAR, kQRXItemLen}};

// Takes the array by reference so that N is deduced from its type: count(kResultLimits) is 3 and
// follows any entry added there. A plain pointer does not compile here, which is why rows that use
// kNone write 0 themselves.
template <size_t N>
constexpr int32_t count(const QRXUdfParam (&)[N]) {
  return static_cast<int32_t>(N);
}

// Stands for an empty list and must go with a count of 0, since there is nothing behind it to
// read.
constexpr const QRXUdfParam* kNone = nullptr;

// Brings functions of different signatures to one pointer type so that one array can hold them.
// The signature is lost in the cast: a caller has to convert the pointer back to the function's
// real type before calling it, and the compiler cannot notice a row whose declared arguments
// differ from the function's. A reinterpret_cast is also not allowed in a constant expression, so
// kEntries is const and not constexpr.
#define QRX_FN(f) reinterpret_cast<QRXUdfFunction>(&f)
// A scalar function without scratchpad, final call or database information
// (the result getters, which read their texts in place).
#define QRX_PLAIN(sql, symbol, in, out)                                                      \
  {                                                                                          \
    sql, #symbol, QRX_FN(symbol), QRXRoutineKind::SCALAR, in, count(in), out, count(out), -1, \
        0, false, false, QRXProcessUse::ARGUMENTS, false, kGetterCost, nullptr, false, false, \
        false, true, true                                                                    \
  }

// An apply function: scratchpad, final call and database information.
#define QRX_APPLY(sql, symbol, in, out)                                                      \
  {                                                                                          \
    sql, #symbol, QRX_FN(symbol), QRXRoutineKind::SCALAR, in, count(in), out, count(out), -1, \
        kQRXScratchpadLen, true, true, QRXProcessUse::ARGUMENTS, false, kApplyCost          \
  }
// An apply function with a result specification (two indicators).
#define QRX_APPLY_SPEC(sql, symbol, in)                                                      \
  {                                                                                          \
    sql, #symbol, QRX_FN(symbol), QRXRoutineKind::SCALAR, in, 3, kResult, 1, 2,               \
        kQRXScratchpadLen, true, true, QRXProcessUse::ARGUMENTS, false, kApplyCost          \
  }
// An apply function without a result specification. The count 2 is written out because the arrays
// passed as in have three entries, and count(in) would declare RESULTSPEC as well. The -1 stands
// where QRX_APPLY_SPEC has its 2.
#define QRX_APPLY2(sql, symbol, in)                                                          \
  {                                                                                          \
    sql, #symbol, QRX_FN(symbol), QRXRoutineKind::SCALAR, in, 2, kResult, 1, -1,              \
        kQRXScratchpadLen, true, true, QRXProcessUse::ARGUMENTS, false, kApplyCost          \
  }
// A function or procedure with database information only.
#define QRX_DBINFO(kind, sql, symbol, in, inCount, out, outCount)                        \
  { sql, #symbol, QRX_FN(symbol), kind, in, inCount, out, outCount, -1, 0, false, true }

// A row whose result depends on what this process's model cache holds
// (models named by alias or id, the cache itself).
constexpr QRXUdfEntry session(QRXUdfEntry e) {
  // The parameter is a copy, so what the macro filled in stays and only this member changes. The
  // alias, open, close and listing rows that work on the cache pass through here; their NoCache
  // twins do not, as their answer is the same whatever the cache holds.
  e.processUse = QRXProcessUse::SESSION;
  return e;
}

// A document result: two indicators.
constexpr QRXUdfEntry pairedResult(QRXUdfEntry e) {
  // One call changes one row, so QRX_DOCUMENT has to wrap its value row and its locator row
  // separately.
  e.pairedResultIndicator = true;
  return e;
}

// A fact of a model: the value form under the plain name, the locator form
// under the name with L.
#define QRX_FACT(sql, symbol, out)                                                            \
  QRX_DBINFO(QRXRoutineKind::SCALAR, sql, symbol##F, kModelValue, 1, out, 1),                 \
      QRX_DBINFO(QRXRoutineKind::SCALAR, sql "L", symbol, kModelLocator, 1, out, 1)
// Gives two rows, separated by the comma between them. QRX_DOCUMENT("DM_clasGetTask",
// udf_clasGetTask) makes DM_clasGetTask with udf_clasGetTaskF and DM_clasGetTaskL with
// udf_clasGetTask. The F is pasted on before QRX_DBINFO is expanded, so the symbol text and the
// function pointer of a row both carry it.
#define QRX_DOCUMENT(sql, symbol)                                                             \
  pairedResult(QRX_DBINFO(QRXRoutineKind::SCALAR, sql, symbol##F, kModelValue, 1, kDocumentOut, \
                          1)),                                                                 \
      pairedResult(QRX_DBINFO(QRXRoutineKind::SCALAR, sql "L", symbol, kModelLocator, 1,        \
                              kDocumentOut, 1))
// A table over a model, declared with a final call when its scratchpad
// keeps the reader between opens.
#define QRX_MODEL_TABLE(sql, symbol, columns, final)                                           \
  {sql, #symbol "F", QRX_FN(symbol##F), QRXRoutineKind::TABLE, kModelValue, 1, columns,       \
   count(columns), -1, kQRXScratchpadLen, final, true},                                        \
      {sql "L", #symbol, QRX_FN(symbol), QRXRoutineKind::TABLE, kModelLocator, 1, columns,     \
       count(columns), -1, kQRXScratchpadLen, final, true}

// An apply function over a model and a record by value, whose large
// objects a host may pass as views: its result is the model's score of the
// record, with or without the cache. The imports are not so: a stored
// model's header carries the time it was made.
constexpr QRXUdfEntry scoringValues(QRXUdfEntry e, QRXUdfFunction view) {
  // The ordinary function stays in the row and the view function is set beside it. Both must score
  // the same kind of model, with the same use of the cache and of the result specification.
  // Nothing checks this, because QRX_FN has already removed the types, so a wrong pairing would
  // compile.
  e.viewFunction = view;
  e.immutable = true;
  return e;
}

// An SQL name may occur twice if the rows differ in their inputs, as DM_applyClasModel does with
// two and with three, so a row is identified by its symbol and not by its name. In most rows a
// symbol ending in F takes values and the one without it takes locators. The alias and cache
// functions are different: there F marks the form that uses the cache, and the plain symbol
// belongs to the NoCache row. Exchanging udf_openClassifModelF and udf_openClassifModel would
// therefore turn the cache off for that function.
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

    // Apply. The cache-using entry points (F, AliasF) carry the plain names;
    // U scores without the cache, L takes locators.
    scoringValues(QRX_APPLY2("DM_applyClasModel", udf_applyClassifMdlF, kApplyValues),
            QRX_FN(qrxApplyClassifMdlFView)),
    scoringValues(QRX_APPLY_SPEC("DM_applyClasModel", udf_applyClassifMdlwSpecF, kApplyValues),
            QRX_FN(qrxApplyClassifMdlwSpecFView)),
    scoringValues(QRX_APPLY2("DM_applyClasModelU", udf_applyClassifMdlU, kApplyValues),
            QRX_FN(qrxApplyClassifMdlUView)),
    scoringValues(QRX_APPLY_SPEC("DM_applyClasModelU", udf_applyClassifMdlwSpecU, kApplyValues),
            QRX_FN(qrxApplyClassifMdlwSpecUView)),
    QRX_APPLY2("DM_applyClasModelL", udf_applyClassifMdl, kApplyLocators),
    QRX_APPLY_SPEC("DM_applyClasModelL", udf_applyClassifMdlwSpec, kApplyLocators),
    session(QRX_APPLY("DM_applyClasModelAlias", udf_applyClassifMdlAliasF, kAliasRecord, kResult)),
    scoringValues(QRX_APPLY2("DM_applyClusModel", udf_applyClusterMdlF, kApplyValues),
            QRX_FN(qrxApplyClusterMdlFView)),
    scoringValues(QRX_APPLY_SPEC("DM_applyClusModel", udf_applyClusterMdlwSpecF, kApplyValues),
            QRX_FN(qrxApplyClusterMdlwSpecFView)),
    scoringValues(QRX_APPLY2("DM_applyClusModelU", udf_applyClusterMdlU, kApplyValues),
            QRX_FN(qrxApplyClusterMdlUView)),
    scoringValues(QRX_APPLY_SPEC("DM_applyClusModelU", udf_applyClusterMdlwSpecU, kApplyValues),
            QRX_FN(qrxApplyClusterMdlwSpecUView)),
    QRX_APPLY2("DM_applyClusModelL", udf_applyClusterMdl, kApplyLocators),
    QRX_APPLY_SPEC("DM_applyClusModelL", udf_applyClusterMdlwSpec, kApplyLocators),
    session(QRX_APPLY("DM_applyClusModelAlias", udf_applyClusterMdlAliasF, kAliasRecord, kResult)),
    scoringValues(QRX_APPLY2("DM_applyRegModel", udf_applyRegressMdlF, kApplyValues),
            QRX_FN(qrxApplyRegressMdlFView)),
    scoringValues(QRX_APPLY2("DM_applyRegModelU", udf_applyRegressMdlU, kApplyValues),
            QRX_FN(qrxApplyRegressMdlUView)),
    QRX_APPLY2("DM_applyRegModelL", udf_applyRegressMdl, kApplyLocators),
    session(QRX_APPLY("DM_applyRegModelAlias", udf_applyRegressMdlAliasF, kAliasRecord, kResult)),

    // Import and export; L takes and gives locators.
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClusFile", udf_impClusterFileF, kFileInputs, 1, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClusFile", udf_impClusterFileEF, kFileInputs, 2, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClusFileL", udf_impClusterFile, kFileInputs, 1, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClusFileL", udf_impClusterFileE, kFileInputs, 2, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClusModel", udf_impClusterModelF, kPmmlValue, 1, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClusModelL", udf_impClusterModel, kPmmlLocator, 1, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClasFile", udf_impClassifFileF, kFileInputs, 1, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClasFile", udf_impClassifFileEF, kFileInputs, 2, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClasFileL", udf_impClassifFile, kFileInputs, 1, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClasFileL", udf_impClassifFileE, kFileInputs, 2, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClasModel", udf_impClassifModelF, kPmmlValue, 1, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impClasModelL", udf_impClassifModel, kPmmlLocator, 1, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRegFile", udf_impRegressFileF, kFileInputs, 1, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRegFile", udf_impRegressFileEF, kFileInputs, 2, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRegFileL", udf_impRegressFile, kFileInputs, 1, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRegFileL", udf_impRegressFileE, kFileInputs, 2, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRegModel", udf_impRegressModelF, kPmmlValue, 1, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRegModelL", udf_impRegressModel, kPmmlLocator, 1, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRuleFile", udf_impRuleFileF, kFileInputs, 1, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRuleFile", udf_impRuleFileEF, kFileInputs, 2, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRuleFileL", udf_impRuleFile, kFileInputs, 1, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRuleFileL", udf_impRuleFileE, kFileInputs, 2, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRuleModel", udf_impRuleModelF, kPmmlValue, 1, kStoredOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_impRuleModelL", udf_impRuleModel, kPmmlLocator, 1, kStoredLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expClasModel", udf_expClasModelF, kModelValue, 1, kPmmlOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expClasModelL", udf_expClasModel, kModelLocator, 1, kPmmlLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expClusModel", udf_expClusterModelF, kModelValue, 1, kPmmlOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expClusModelL", udf_expClusterModel, kModelLocator, 1, kPmmlLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expRegModel", udf_expRegressModelF, kModelValue, 1, kPmmlOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expRegModelL", udf_expRegressModel, kModelLocator, 1, kPmmlLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expRuleModel", udf_expRuleModelF, kModelValue, 1, kPmmlOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expRuleModelL", udf_expRuleModel, kModelLocator, 1, kPmmlLocatorOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expClasTestRes", udf_expClasTestResF, kModelValue, 1, kPmmlOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_expClasTestResL", udf_expClasTestRes, kModelLocator, 1, kPmmlLocatorOut, 1),

    // The model cache.
    session(QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_openClasModel", udf_openClassifModelF,
                       kOpenInputs, 3, kModelId, 1)),
    session(QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_openClusModel", udf_openClusterModelF,
                       kOpenInputs, 3, kModelId, 1)),
    session(QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_openRegModel", udf_openRegressModelF,
                       kOpenInputs, 3, kModelId, 1)),
    session(QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_closeModel", udf_closeModelF, kModelId, 1,
                       kClosed, 1)),
    session(QRX_DBINFO(QRXRoutineKind::PROCEDURE, "DM_closeAllModels", stp_closeAllModelsF, kAll,
                       1, kNone, 0)),
    session({"DM_getOpenModels", "udf_getOpenModelsF", QRX_FN(udf_getOpenModelsF),
             QRXRoutineKind::TABLE, kNone, 0, kOpenModelColumns, count(kOpenModelColumns), -1,
             kQRXScratchpadLen, true, true}),

    // The same functions of a database without the model cache (NoCache):
    // each only reports that it is not available.
    QRX_APPLY("DM_applyClasModelAliasNoCache", udf_applyClassifMdlAlias, kAliasRecord, kResult),
    QRX_APPLY("DM_applyClusModelAliasNoCache", udf_applyClusterMdlAlias, kAliasRecord, kResult),
    QRX_APPLY("DM_applyRegModelAliasNoCache", udf_applyRegressMdlAlias, kAliasRecord, kResult),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_openClasModelNoCache", udf_openClassifModel,
               kOpenInputs, 3, kModelId, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_openClusModelNoCache", udf_openClusterModel,
               kOpenInputs, 3, kModelId, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_openRegModelNoCache", udf_openRegressModel,
               kOpenInputs, 3, kModelId, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_closeModelNoCache", udf_closeModel, kModelId, 1,
               kClosed, 1),
    QRX_DBINFO(QRXRoutineKind::PROCEDURE, "DM_closeAllModelsNoCache", stp_closeAllModels, kAll, 1,
               kNone, 0),
    {"DM_getOpenModelsNoCache", "udf_getOpenModels", QRX_FN(udf_getOpenModels),
     QRXRoutineKind::TABLE, kNone, 0, kOpenModelColumns, count(kOpenModelColumns), -1,
     kQRXScratchpadLen, true, true},

    // Model inspection.
    QRX_FACT("DM_getClasMdlName", udf_getClassifModelName, kModelNameOut),
    QRX_FACT("DM_getClusMdlName", udf_getClusterModelName, kModelNameOut),
    QRX_FACT("DM_getRegMdlName", udf_getRegressModelName, kModelNameOut),
    QRX_FACT("DM_getRuleMdlName", udf_getRuleModelName, kModelNameOut),
    QRX_FACT("DM_getClusterModelType", udf_getClusterModelType, kFactOut),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_getClusterName", udf_getClusterNameF, kClusterValue, 2,
               kFactOut, 1),
    QRX_DBINFO(QRXRoutineKind::SCALAR, "DM_getClusterNameL", udf_getClusterName, kClusterLocator,
               2, kFactOut, 1),
    QRX_FACT("DM_getNOClusters", udf_getNOClusters, kIntegerOut),
    QRX_FACT("DM_noRules", udf_noRules, kIntegerOut),
    QRX_FACT("DM_clasGetTarget", udf_clasGetTarget, kFactOut),
    QRX_FACT("DM_getRegTarget", udf_getRegTarget, kFactOut),
    QRX_FACT("DM_getXXXVLResId", udf_getVLResId, kIntegerOut),
    QRX_FACT("DM_clasCostRate", udf_clasCostRate, kDoubleOut),
    QRX_FACT("DM_getClasError", udf_getClasError, kDoubleOut),
    QRX_DOCUMENT("DM_clasMdlDataSpec", udf_clasMdlDataSpec),
    QRX_DOCUMENT("DM_clusMdlDataSpec", udf_clusMdlDataSpec),
    QRX_DOCUMENT("DM_regMdlDataSpec", udf_regMdlDataSpec),
    QRX_DOCUMENT("DM_clasGetTask", udf_clasGetTask),
    QRX_DOCUMENT("DM_clusGetTask", udf_clusGetTask),
    QRX_DOCUMENT("DM_getRuleTask", udf_getRuleTask),
    QRX_MODEL_TABLE("DM_getFields", udf_getFields, kFieldColumns, false),
    QRX_MODEL_TABLE("DM_getCorrelations", udf_getCorrelations, kCorrelationColumns, false),
    QRX_MODEL_TABLE("DM_getNodeInfo", udf_getNodeInfo, kNodeColumns, true),
    QRX_MODEL_TABLE("DM_getClusters", udf_getClusters, kClusterColumns, true),
    QRX_MODEL_TABLE("DM_getGainsChart_Clas", udf_getGainsChart_Clas, kGainsClasColumns, false),
    QRX_MODEL_TABLE("DM_getGainsChart_Regr", udf_getGainsChart_Regr, kGainsRegrColumns, false),
    QRX_MODEL_TABLE("DM_getRules", udf_getRules, kRuleColumns, true),
    QRX_MODEL_TABLE("DM_getRuleBodies", udf_getRuleBodies, kRuleBodyColumns, true),
    QRX_APPLY("DM_getNumTransacts", udf_getNumTransactsF, kModelValue, kIntegerOut),
    QRX_APPLY("DM_getNumTransactsL", udf_getNumTransacts, kModelLocator, kIntegerOut),
};

#undef QRX_MODEL_TABLE
#undef QRX_DOCUMENT
#undef QRX_FACT

#undef QRX_DBINFO
#undef QRX_APPLY2
#undef QRX_APPLY_SPEC
#undef QRX_APPLY
#undef QRX_PLAIN
#undef QRX_FN

}  // namespace

// Dividing the size of the array by the size of one row gives the number of rows, so a row added
// to kEntries is counted without further change. The count is written without a test, so n must
// point to a valid integer. Repeated calls give the same pointer and the same count.
const QRXUdfEntry* qrxdallEntryTable(int32_t* n) {
  *n = static_cast<int32_t>(sizeof kEntries / sizeof kEntries[0]);
  // The array becomes a plain pointer here and loses its length, so a host has to stop at the
  // count. The rows have static storage and must not be freed; they stay valid as long as the
  // library is loaded.
  return kEntries;
}
