// qrxsqlref: writes the reference of every SQL function (docs/sql-functions.md)
// from the registration tables the hosts register (qrxdall's, qrxrec's and
// qrxx's), so that a function, an argument or a result cannot be missing
// from it. What a function does and the messages it raises come from the
// table below, keyed by the SQL name; a registered name without an entry
// there fails the run.
//
//   qrxsqlref FILE
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "QRXEntryTable.h"
#include "QRXUdfSetupScript.h"
#include "QRXXEntryTable.h"
#include "qrxrec.h"

namespace {

// One hand-written description. The section must be one of the constants below, not an equal
// literal: describe compares it with kInspect and kTables by pointer.
struct About {
  const char* section;
  const char* name;
  const char* what;
  const char* messages;  // numbers, "" for none of its own
};

// Messages every apply function may raise on its model and record.
#define QRX_APPLY_ERRORS "8808, 8901, 8902, 8903, 8905, 6021, 8911, 8912, 8919"
// The warnings close the list after a semicolon, so no further error number can be appended to
// this text. The L variant therefore starts again from QRX_APPLY_ERRORS and puts its three extra
// numbers before the semicolon.
#define QRX_APPLY_MSGS QRX_APPLY_ERRORS "; warnings 2502, 2503"
#define QRX_APPLY_MSGS_L QRX_APPLY_ERRORS ", 8800, 8801, 8802; warnings 2502, 2503"
// These lists have to stay macros: the table joins them to further numbers by placing string
// literals side by side, which a constant would not allow.
#define QRX_IMPORT_MSGS "1180, 1181, 1182, 8906, 8907, 8908, 8909, 8911, 8917"
#define QRX_FACT_MSGS "1180, 8808, 8912"

// The titles are both the headings in the written file and the keys by which main groups
// functions. A new title also has to go into the order array in main, or the run ends with "a
// function has no section".
const char* const kGetters = "Result getters";
const char* const kApply = "Apply functions";
const char* const kImport = "Import and export";
const char* const kCache = "The model cache";
const char* const kInspect = "Model information";
const char* const kTables = "Tables over a model";
const char* const kRecord = "Record functions";

// Lookup goes from the top and stops at the first equal name, so a second entry for a name would
// have no effect. Names are matched with their case. An entry whose name no table registers is
// simply not printed. The NoCache rows, and the L forms of the functions in the last two groups
// but one, need no entry here because describe derives them.
const About kAbout[] = {
    {kGetters, "DM_getPredClass", "The predicted class of a classification result.", ""},
    {kGetters, "DM_getConfidence", "The confidence of the predicted class of a classification result.", ""},
    {kGetters, "DM_getTreeNodeID", "The node of the tree that decided a classification result.", ""},
    {kGetters, "DM_getClassifConfn", "The confidence of the class CLASS in a classification result.", ""},
    {kGetters, "DM_getPredValue", "The predicted value of a value prediction result.", ""},
    {kGetters, "DM_getPredStdDev", "The standard deviation of the predicted value.", ""},
    {kGetters, "DM_getPredDev", "The deviation of the predicted value at the given percentage.", ""},
    {kGetters, "DM_getPredConf", "The confidence that the value lies between LOWER and UPPER.", ""},
    {kGetters, "DM_getRBFRegionID", "The region of an RBF value prediction result.", ""},
    {kGetters, "DM_getLowerQuant", "The lower quantile of the predicted value.", ""},
    {kGetters, "DM_getUpperQuant", "The upper quantile of the predicted value.", ""},
    {kGetters, "DM_getClusterID", "The cluster of a clustering result.", ""},
    {kGetters, "DM_getClusScore", "The score of the record in its cluster.", ""},
    {kGetters, "DM_getClusQuality", "The quality of the record's fit to its cluster.", ""},
    {kGetters, "DM_getClusterID2", "The second-best cluster of a clustering result.", ""},
    {kGetters, "DM_getClusScore2", "The score of the record in the second-best cluster.", ""},
    {kGetters, "DM_getClusQuality2", "The quality of the record's fit to the second-best cluster.", ""},
    {kGetters, "DM_getClusConfidence", "The confidence of the cluster assignment.", ""},
    {kGetters, "DM_getClusQualityn", "The quality of the record's fit to the cluster CLUSTER.", ""},
    {kGetters, "DM_getClusScoren", "The score of the record in the cluster CLUSTER.", ""},
    {kGetters, "DM_xmlElement", "The first element ELEMENT of an XML text, tags included.", ""},
    {kGetters, "DM_xmlContent", "The content of the first element ELEMENT of an XML text.", ""},

    {kApply, "DM_applyClasModel", "Scores a record with a classification model (opened once through the model cache); the result text for the getters.", QRX_APPLY_MSGS},
    {kApply, "DM_applyClasModelU", "DM_applyClasModel without the model cache.", QRX_APPLY_MSGS},
    {kApply, "DM_applyClasModelL", "DM_applyClasModel with the model and the record as large-object locators.", QRX_APPLY_MSGS_L},
    {kApply, "DM_applyClasModelAlias", "Scores a record with the classification model opened into the cache under ALIAS; NULL when the cache holds no such alias.", QRX_APPLY_MSGS},
    {kApply, "DM_applyClusModel", "Scores a record with a clustering model (through the model cache).", QRX_APPLY_MSGS},
    {kApply, "DM_applyClusModelU", "DM_applyClusModel without the model cache.", QRX_APPLY_MSGS},
    {kApply, "DM_applyClusModelL", "DM_applyClusModel with the model and the record as large-object locators.", QRX_APPLY_MSGS_L},
    {kApply, "DM_applyClusModelAlias", "Scores a record with the clustering model cached under ALIAS; NULL when the cache holds no such alias.", QRX_APPLY_MSGS},
    {kApply, "DM_applyRegModel", "Scores a record with a value prediction model (through the model cache).", QRX_APPLY_MSGS},
    {kApply, "DM_applyRegModelU", "DM_applyRegModel without the model cache.", QRX_APPLY_MSGS},
    {kApply, "DM_applyRegModelL", "DM_applyRegModel with the model and the record as large-object locators.", QRX_APPLY_MSGS_L},
    {kApply, "DM_applyRegModelAlias", "Scores a record with the value prediction model cached under ALIAS; NULL when the cache holds no such alias.", QRX_APPLY_MSGS},

    {kImport, "DM_impClusFile", "A stored clustering model from a PMML or V6 result file below QRX_MX_FILE_DIR (ENCODING: the file's encoding).", QRX_IMPORT_MSGS},
    {kImport, "DM_impClusFileL", "DM_impClusFile giving a locator (PMML files only).", QRX_IMPORT_MSGS ", 8807, 8804"},
    {kImport, "DM_impClusModel", "A stored clustering model from PMML text (or a stored model).", "1180, 1181, 1182, 8909, 8911"},
    {kImport, "DM_impClusModelL", "DM_impClusModel over locators.", "1180, 1181, 1182, 8909, 8911, 8800, 8804"},
    {kImport, "DM_impClasFile", "A stored classification model from a PMML or V6 result file below QRX_MX_FILE_DIR.", QRX_IMPORT_MSGS},
    {kImport, "DM_impClasFileL", "DM_impClasFile giving a locator (PMML files only).", QRX_IMPORT_MSGS ", 8807, 8804"},
    {kImport, "DM_impClasModel", "A stored classification model from PMML text (or a stored model).", "1180, 1181, 1182, 8909, 8911"},
    {kImport, "DM_impClasModelL", "DM_impClasModel over locators.", "1180, 1181, 1182, 8909, 8911, 8800, 8804"},
    {kImport, "DM_impRegFile", "A stored value prediction model from a PMML or V6 result file below QRX_MX_FILE_DIR.", QRX_IMPORT_MSGS},
    {kImport, "DM_impRegFileL", "DM_impRegFile giving a locator (PMML files only).", QRX_IMPORT_MSGS ", 8807, 8804"},
    {kImport, "DM_impRegModel", "A stored value prediction model from PMML text (or a stored model).", "1180, 1181, 1182, 8909, 8911"},
    {kImport, "DM_impRegModelL", "DM_impRegModel over locators.", "1180, 1181, 1182, 8909, 8911, 8800, 8804"},
    {kImport, "DM_impRuleFile", "A stored association rules model from a PMML or V6 association result file below QRX_MX_FILE_DIR.", QRX_IMPORT_MSGS ", 8116, 8117, 8118, 8119, 8120"},
    {kImport, "DM_impRuleFileL", "DM_impRuleFile giving a locator (PMML files only).", QRX_IMPORT_MSGS ", 8807, 8804"},
    {kImport, "DM_impRuleModel", "A stored association rules model from PMML text (or a stored model).", "1180, 1181, 1182, 8910, 8911"},
    {kImport, "DM_impRuleModelL", "DM_impRuleModel over locators.", "1180, 1181, 1182, 8910, 8911, 8800, 8804"},
    {kImport, "DM_expClasModel", "The PMML text of a stored classification model.", "8808, 8902, 8912, 8919"},
    {kImport, "DM_expClasModelL", "DM_expClasModel over locators.", "8800, 8804, 8902, 8912"},
    {kImport, "DM_expClusModel", "The PMML text of a stored clustering model.", "8808, 8901, 8912, 8919"},
    {kImport, "DM_expClusModelL", "DM_expClusModel over locators.", "8800, 8804, 8901, 8912"},
    {kImport, "DM_expRegModel", "The PMML text of a stored value prediction model.", "8808, 8903, 8912, 8919"},
    {kImport, "DM_expRegModelL", "DM_expRegModel over locators.", "8800, 8804, 8903, 8912"},
    {kImport, "DM_expRuleModel", "The PMML text of a stored association rules model.", "8808, 8910, 8912, 8919"},
    {kImport, "DM_expRuleModelL", "DM_expRuleModel over locators.", "8800, 8804, 8910, 8912"},
    {kImport, "DM_expClasTestRes", "The test result of a stored classification model as PMML.", "8808, 8902, 8912, 8919"},
    {kImport, "DM_expClasTestResL", "DM_expClasTestRes over locators.", "8800, 8804, 8902, 8912"},

    {kCache, "DM_openClasModel", "Opens a classification model into the process's cache under ALIAS (PINNED 1: never evicted); the model id.", "8902, 8912, 8941"},
    {kCache, "DM_openClusModel", "Opens a clustering model into the cache under ALIAS; the model id.", "8901, 8912, 8941"},
    {kCache, "DM_openRegModel", "Opens a value prediction model into the cache under ALIAS; the model id.", "8903, 8912, 8941"},
    {kCache, "DM_closeModel", "Closes the cached model MODELID; 1 when it was closed, 0 otherwise.", "warning 8942"},
    {kCache, "DM_closeAllModels", "Closes the cached models (ALL 1: also those under an alias).", "warning 8942"},
    {kCache, "DM_getOpenModels", "The models the process's cache holds, one row each.", ""},

    {kInspect, "DM_getClasMdlName", "The name of a stored classification model.", QRX_FACT_MSGS ", 8902"},
    {kInspect, "DM_getClusMdlName", "The name of a stored clustering model.", QRX_FACT_MSGS ", 8901"},
    {kInspect, "DM_getRegMdlName", "The name of a stored value prediction model.", QRX_FACT_MSGS ", 8903"},
    {kInspect, "DM_getRuleMdlName", "The name of a stored association rules model.", QRX_FACT_MSGS ", 8910"},
    {kInspect, "DM_getClusterModelType", "The kind of a clustering model (demographic, neural).", QRX_FACT_MSGS ", 8901"},
    {kInspect, "DM_getClusterName", "The name of the cluster CLUSTER of a clustering model (NULL: cluster 0).", QRX_FACT_MSGS ", 1187"},
    {kInspect, "DM_getNOClusters", "The number of clusters of a clustering model.", QRX_FACT_MSGS ", 8901"},
    {kInspect, "DM_noRules", "The number of rules of an association rules model.", QRX_FACT_MSGS ", 8910"},
    {kInspect, "DM_clasGetTarget", "The target field of a classification model.", QRX_FACT_MSGS ", 8902"},
    {kInspect, "DM_getRegTarget", "The target field of a value prediction model.", QRX_FACT_MSGS ", 8903"},
    {kInspect, "DM_getXXXVLResId", "The result type of a stored model.", QRX_FACT_MSGS},
    {kInspect, "DM_clasCostRate", "The cost rate of a classification model.", QRX_FACT_MSGS ", 8902"},
    {kInspect, "DM_getClasError", "The error rate of a classification model.", QRX_FACT_MSGS ", 8902"},
    {kInspect, "DM_clasMdlDataSpec", "The data specification of a classification model, a document.", QRX_FACT_MSGS ", 8902"},
    {kInspect, "DM_clusMdlDataSpec", "The data specification of a clustering model, a document.", QRX_FACT_MSGS ", 8901"},
    {kInspect, "DM_regMdlDataSpec", "The data specification of a value prediction model, a document.", QRX_FACT_MSGS ", 8903"},
    {kInspect, "DM_clasGetTask", "The build task of a classification model, a document.", QRX_FACT_MSGS ", 8902"},
    {kInspect, "DM_clusGetTask", "The build task of a clustering model, a document.", QRX_FACT_MSGS ", 8901"},
    {kInspect, "DM_getRuleTask", "The build task of an association rules model, a document.", QRX_FACT_MSGS ", 8910"},
    {kInspect, "DM_getNumTransacts", "The number of transactions an association rules model was built on.", QRX_FACT_MSGS ", 1192"},

    {kTables, "DM_getFields", "The model's fields: name, display name, continuous (1) or not, importance.", QRX_FACT_MSGS},
    {kTables, "DM_getCorrelations", "The correlations between the model's fields.", QRX_FACT_MSGS},
    {kTables, "DM_getNodeInfo", "The nodes of a tree model: id, score, confidence, records, level and condition text.", QRX_FACT_MSGS ", 1189, 1191, 1193, 1194, 1195"},
    {kTables, "DM_getClusters", "The clusters of a clustering model: id, name, size, quality.", QRX_FACT_MSGS ", 1187"},
    {kTables, "DM_getGainsChart_Clas", "The gains chart of a classification model, per class.", QRX_FACT_MSGS ", 8902"},
    {kTables, "DM_getGainsChart_Regr", "The gains chart of a value prediction model.", QRX_FACT_MSGS ", 8903"},
    {kTables, "DM_getRules", "The rules of an association rules model: head, body, length, support, confidence, lift.", QRX_FACT_MSGS ", 1185"},
    {kTables, "DM_getRuleBodies", "The items of every rule body (item set) of an association rules model.", QRX_FACT_MSGS ", 1185"},

    {kRecord, "DM_applData", "One column element of a record text (NAME, VALUE), or RECORD with one more appended.", "SQLSTATE 22001 beyond 1 MB, 8919"},
    {kRecord, "DM_impApplData", "A record text written elsewhere, without its row tags (NULL: the empty record).", "SQLSTATE 22001 beyond 1 MB, 8919"},
};

// The modeling functions follow one scheme: a verb on the document its
// first input is; their messages are those of the frame and the document.
struct Word {
  // Matched with case, and only at the position words has reached, so it has to be spelled as it
  // stands in the SQL names.
  const char* abbreviation;
  const char* meaning;
};
// The order is free, since words takes the longest abbreviation that fits. Entries may thus begin
// alike, as Tax and TaxMap or Con and Conf do. DClus needs its own entry because Clus does not fit
// at the D, which would otherwise become a word "d" of its own.
const Word kWords[] = {
    {"DataSpec", "data specification"}, {"SimMat", "similarity matrix"}, {"TaxMap", "taxonomy mapping"},
    {"Clas", "classification"}, {"Clus", "clustering"}, {"Reg", "value prediction"},
    {"Rule", "association rules"}, {"Fld", "field"}, {"Nmp", "name mapping"}, {"Tax", "taxonomy"},
    {"Con", "constraint"}, {"Mdl", "model"}, {"Trn", "training"}, {"Val", "validation"},
    {"Outl", "outlier"}, {"Lim", "limit"}, {"Lo", "lower"}, {"Up", "upper"}, {"Treat", "treatment"},
    {"Num", "number of"}, {"Max", "maximum"}, {"Min", "minimum"}, {"Conf", "confidence"},
    {"Bld", "build"}, {"Tab", "table"}, {"Col", "column"}, {"Par", "parameters"}, {"DClus", "demographic clustering"},
    {"TT", "(trace table)"}, {"Mat", "matrix"}, {"Prog", "progress"}, {"Exec", "execution"},
    {"Id", "id"}, {"AV", "actual values"}, {"PV", "predicted values"}, {"WGT", "weights"},
};

// Turns the part of a name after its verb into plain words, going left to right: at each position
// the longest abbreviation is replaced by its meaning, otherwise the text up to the next capital
// becomes a word. "FldTaxMap" gives "field", then at position 3 both Tax and TaxMap fit and the
// longer wins, so the result is "field taxonomy mapping".
std::string words(const std::string& rest) {
  std::string out;
  size_t i = 0;
  while (i < rest.size()) {
    const Word* best = nullptr;
    for (const Word& w : kWords) {
      const size_t n = std::strlen(w.abbreviation);
      // compare stops at the end of rest, so an abbreviation longer than what is left is just
      // unequal and nothing is read past the end.
      if (rest.compare(i, n, w.abbreviation) == 0 && (best == nullptr || n > std::strlen(best->abbreviation)))
        best = &w;
    }
    std::string piece;
    if (best != nullptr) {
      piece = best->meaning;
      i += std::strlen(best->abbreviation);
    } else {
      // Starting one past i takes at least one character even when the next one is a capital too,
      // so the outer loop moves on and ends. "Support" is taken whole this way and becomes
      // "support".
      size_t j = i + 1;
      while (j < rest.size() && !(rest[j] >= 'A' && rest[j] <= 'Z')) ++j;
      // Only the first character is lowered, by the distance between the ASCII capitals and small
      // letters. That is right for a capital alone; the line after the loop replaces the piece in
      // the other cases.
      for (size_t k = i; k < j; ++k)
        piece += static_cast<char>(k == i ? rest[k] - 'A' + 'a' : rest[k]);
      // What follows an abbreviation need not start with a capital. In "Fld2" the rest "2" would
      // be shifted to a letter by the arithmetic above, so it is copied unchanged and the result
      // is "field 2".
      if (!(rest[i] >= 'A' && rest[i] <= 'Z')) piece = rest.substr(i, j - i);
      i = j;
    }
    // The separator goes in front of each word but the first, which leaves no blank at the end for
    // modelingWhat to trip over when it adds its semicolon.
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

// Builds the sentence from the name and the first input instead of looking it up. A name
// DM_setFldType with a first input DOC would give "Sets field type of the document DOC; the
// document changed or made." An empty result means that no verb fits, which main reports as a
// missing description.
std::string modelingWhat(const QRXUdfEntry& e) {
  const std::string name = e.sqlName;
  // These three names are handled before the verbs because they start with DM_set or DM_get as
  // well, and would otherwise be described as working on a document.
  if (name == "DM_setEnv") return "Sets the environment variable NAME of the session's process (names beginning with QRX_ only).";
  if (name == "DM_getEnv") return "The QRX_ environment variables of the session's process, as a list.";
  if (name == "DM_getLastErrors") return "The last COUNT entries of the modeling functions' error log of the session's process.";
  // No prefix here is the start of another one, so the order does not decide which verb is found.
  // A function with a new verb needs a row here, or the run fails for it.
  static const char* const kVerbs[][2] = {
      {"DM_get", "Reads"}, {"DM_set", "Sets"}, {"DM_add", "Adds"}, {"DM_rem", "Removes"},
      {"DM_def", "Defines"}, {"DM_use", "Uses"}, {"DM_gen", "Generates"}, {"DM_is", "Tells whether"}};
  for (const auto& v : kVerbs) {
    const size_t n = std::strlen(v[0]);
    if (name.compare(0, n, v[0]) == 0) {
      std::string object = words(name.substr(n));
      // A function without inputs has no document to name; the phrase is then left out, and
      // inputs[0] is not touched.
      const std::string self = e.inputCount > 0 ? e.inputs[0].name : "";
      std::string text = std::string(v[1]) + " " + object;
      if (!self.empty()) text += " of the document " + self;
      text += ";";
      // The verb is a char pointer, so it is made a string to compare the text and not the
      // address. The two reading verbs promise a value, the others a document; a new reading verb
      // has to be added to this test.
      if (std::string(v[1]) == "Reads" || std::string(v[1]) == "Tells whether")
        text += " the value.";
      else
        text += " the document changed or made.";
      return text;
    }
  }
  // Empty text is the sign for "not described", so a real description must not be empty.
  return "";
}

// The TARNEX declaration's type, as qrxudfsetup writes it.
std::string typeText(const QRXUdfParam& p) {
  // The note is added to the type because a document is declared with an ordinary text type, from
  // which a reader could not tell that a document is expected.
  return qrxUdfSqlType(p) + (p.type == QRXSqlType::DOCUMENT ? " (a document)" : "");
}

// Writes one form of a function as a line of the reference. The kind decides how the results
// appear: a column list for a table function, OUT values for a procedure, a single type for the
// rest.
std::string signature(const QRXUdfEntry& e) {
  std::string s = e.kind == QRXRoutineKind::PROCEDURE ? "CALL " : "";
  s += std::string(e.sqlName) + "(";
  // The index is tested so that the comma stands between arguments only; without inputs the
  // parentheses stay empty.
  for (int32_t i = 0; i < e.inputCount; ++i)
    s += (i ? ", " : "") + std::string(e.inputs[i].name) + " " + typeText(e.inputs[i]);
  s += ")";
  if (e.kind == QRXRoutineKind::TABLE) {
    s += " RETURNS TABLE (";
    for (int32_t i = 0; i < e.resultCount; ++i)
      s += (i ? ", " : "") + std::string(e.results[i].name) + " " + typeText(e.results[i]);
    s += ")";
  } else if (e.kind == QRXRoutineKind::PROCEDURE) {
    // The OUT values follow the closing parenthesis. Two results B and C of a procedure P with one
    // input A read "CALL P(A type) OUT B type, OUT C type".
    for (int32_t i = 0; i < e.resultCount; ++i)
      s += (i ? ", OUT " : " OUT ") + std::string(e.results[i].name) + " " + typeText(e.results[i]);
  } else if (e.resultCount > 0) {
    // Here just the first result is shown, without its name; a function that registers none gets
    // no RETURNS part.
    s += " RETURNS " + typeText(e.results[0]);
  }
  return s;
}

// Lists only the properties that are set, joined by "; ". What is not set is not mentioned, and an
// empty text makes main leave out the whole line.
std::string properties(const QRXUdfEntry& e) {
  std::vector<std::string> p;
  if (e.immutable) p.push_back("immutable");
  if (e.processUse == QRXProcessUse::SESSION) p.push_back("uses the process's model cache or state");
  if (e.privileged) p.push_back("not granted to PUBLIC");
  std::string s;
  for (const std::string& x : p) s += (s.empty() ? "" : "; ") + x;
  return s;
}

// One heading of the reference. A SQL name can be registered in several rows with different
// arguments; they share this description and are listed together as forms.
struct Function {
  std::string name;
  std::string section;
  std::string what;
  std::string messages;
  // These point into the registration tables and do not own the rows, so the tables have to stay
  // in place until the text has been built.
  std::vector<const QRXUdfEntry*> forms;
};

// The result points into the static table and stays valid for the whole run; null means that there
// is no entry of exactly this name.
const About* findAbout(const std::string& name) {
  for (const About& a : kAbout)
    if (name == a.name) return &a;
  return nullptr;
}

// The NoCache rows stand for a database without the model cache.
bool describe(Function& f) {
  // Fills section, what and messages from the name and returns false when it finds no description.
  // The rules go from a NoCache ending to an exact entry to an L ending, and the first that fits
  // decides.
  const std::string& name = f.name;
  const std::string noCache = "NoCache";
  // The name has to be longer than the suffix, so that something is left as the base.
  // "DM_openClasModelNoCache" has 23 characters; the last 7 are the suffix and the first 16 give
  // "DM_openClasModel".
  if (name.size() > noCache.size() && name.compare(name.size() - noCache.size(), noCache.size(), noCache) == 0) {
    const std::string base = name.substr(0, name.size() - noCache.size());
    f.section = kCache;
    f.what = base + " of a database without the model cache: only reports that it is not available.";
    f.messages = "8940";
    // The base has to be described in the table, which catches a NoCache row without its
    // counterpart. The fields filled above do no harm in that case, since main then stops before
    // it writes.
    return findAbout(base) != nullptr;
  }
  // The exact name goes before the L rule, so that functions such as DM_applyClasModelL and
  // DM_impClasModelL keep the text and the message numbers of their own entries.
  if (const About* a = findAbout(name)) {
    f.section = a->section;
    f.what = a->what;
    f.messages = a->messages;
    return true;
  }
  // The locator form of an inspection function.
  if (name.size() > 1 && name.back() == 'L') {
    // Only a capital L counts, so a name ending in "Model" is not cut. DM_getFieldsL, for example,
    // is looked up as DM_getFields.
    if (const About* a = findAbout(name.substr(0, name.size() - 1))) {
      // The rule is limited to these two groups, where the L form takes the model as a locator and
      // is otherwise described alike. In another group an L form without its own entry is reported
      // as missing.
      if (a->section == kInspect || a->section == kTables) {
        f.section = a->section;
        f.what = std::string(a->name) + " with the model as a large-object locator.";
        // Simple appending works because the entries of both groups have at least one number and
        // no warnings part. DM_getFieldsL gets "1180, 8808, 8912, 8800, 8801, 8802". An entry with
        // an empty list would start with a comma here.
        f.messages = std::string(a->messages) + ", 8800, 8801, 8802";
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Collects the functions from the three tables, checks that they are described, builds the whole
// text in memory and opens the file last, so a run that fails on a description or a section leaves
// an existing file as it was. The exit code is 0 for success and help, 1 for a failed run and 2
// for a wrong call.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << "usage: qrxsqlref FILE\n";
    return 0;
  }
  if (argc != 2) {
    std::cerr << "usage: qrxsqlref FILE\n";
    return 2;
  }
  // Kept in the order of first registration, which is also the order within a section of the
  // output. The index holds positions and not pointers, because the vector moves its elements when
  // it grows.
  std::vector<Function> functions;
  std::map<std::string, size_t> index;
  // A missing description is only noted at first, so that one run names all functions that lack
  // one and not just the first.
  bool missing = false;
  // Adds the rows of one table. The flag selects where the description comes from: modelingWhat
  // for the modeling functions, the hand-written table for the others.
  auto add = [&](const QRXUdfEntry* rows, int32_t n, bool modeling) {
    for (int32_t i = 0; i < n; ++i) {
      const std::string name = rows[i].sqlName;
      auto at = index.find(name);
      // Only the first row of a name creates a function and decides its description. Later rows
      // add a form, even when they come from another table.
      if (at == index.end()) {
        Function f;
        f.name = name;
        if (modeling) {
          // This title has no constant; it has to be spelled as in the order array below, or the
          // modeling functions would not be printed.
          f.section = "Modeling functions";
          f.what = modelingWhat(rows[i]);
          f.messages = name == "DM_setEnv" ? "1070, 1074, 1075" : "1070, 5000, 5003, 5004, and the document's own (1200 to 1299)";
          if (f.what.empty()) {
            std::cerr << "qrxsqlref: no description of " << name << "\n";
            missing = true;
          }
        } else if (!describe(f)) {
          std::cerr << "qrxsqlref: no description of " << name << "\n";
          missing = true;
        }
        // The index entry has to be made before push_back, while size() is still the position the
        // new function will get. Functions without a description are stored too, so further forms
        // of them do not repeat the message.
        at = index.emplace(name, functions.size()).first;
        functions.push_back(f);
      }
      functions[at->second].forms.push_back(&rows[i]);
    }
  };
  // n is shared by the three calls and overwritten by each, so a table has to be added before the
  // next one is fetched. The order of the calls also sets the order of the functions within a
  // section.
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxdallEntryTable(&n);
  add(rows, n, false);
  rows = qrxrecEntryTable(&n);
  add(rows, n, false);
  rows = qrxxEntryTable(&n);
  add(rows, n, true);
  // Stops here before a text is built or the file is opened.
  if (missing) return 1;

  std::ostringstream out;
  // This introduction is fixed text and not derived from the tables. Changes to the libraries, the
  // type mapping or the functions that a host has of its own have to be made here by hand.
  out << "# SQL functions\n\n"
         "Written by `qrxsqlref` from the registration tables that both hosts register (the\n"
         "scoring functions of `libqrxdall.so`, the record functions of `libqrxrec.so`, the\n"
         "modeling functions of `libqrxx.so`): `cmake --build build --target sql_reference`\n"
         "writes it again, and the test `docs.sql_reference` fails when it differs.\n\n"
         "Types are those the TARNEX set-up script of `qrxudfsetup` declares: in PostgreSQL\n"
         "VARCHAR and CLOB are `text`, BLOB is `bytea`, DOUBLE `double precision`, a document\n"
         "`text`, a procedure a function returning `void` (its OUT values as a record); in\n"
         "SQLite texts are TEXT, stored models BLOB, numbers INTEGER or REAL. A length is the\n"
         "most bytes the argument or result holds. The L forms take and give large-object\n"
         "locators. Immutable functions give the same result for the same arguments anywhere\n"
         "(PostgreSQL: `IMMUTABLE`); the others\n"
         "run where the query runs.\n\n"
         "Messages are the numbers a function raises of its own (errors unless marked as\n"
         "warnings; `kernel/messages/` holds their texts); every function may also raise\n"
         "8920 (out of memory) and 8921 (an unexpected error). Warnings keep the result and\n"
         "are reported once per call site of a statement. Besides these, each host has a few\n"
         "functions of its own: REC2XML and qrx_rec2xml (the record text from columns,\n"
         "hosts/README.md), `qrx_last_sqlstate()` in SQLite and `qrxpg_planner_support` in\n"
         "PostgreSQL.\n";
  // The order of the chapters in the file, which differs from that of the constants above. A
  // function whose section is not listed is skipped by the loop and noticed through the count
  // after it.
  const char* const order[] = {kApply, kGetters, kRecord, kCache, kImport, kInspect, kTables,
                               "Modeling functions"};
  size_t written = 0;
  for (const char* section : order) {
    out << "\n## " << section << "\n";
    for (const Function& f : functions) {
      // f.section is a string, so this compares the text; the title given to the modeling
      // functions as a separate literal matches as well.
      if (f.section != section) continue;
      ++written;
      out << "\n### " << f.name << "\n\n" << f.what << "\n\n";
      // Four leading blanks after an empty line make the signatures a code block in Markdown, one
      // line for each form.
      for (const QRXUdfEntry* e : f.forms) out << "    " << signature(*e) << "\n";
      // The properties are those of the form registered first, also where there are several forms.
      // front() is valid because a function gets its first form as soon as it has been added.
      const std::string props = properties(*f.forms.front());
      out << "\n";
      if (!props.empty()) out << "Properties: " << props << ".\n";
      out << "Messages: " << (f.messages.empty() ? "none of its own (NULL for a NULL or unsuitable result)" : f.messages)
          << ".\n";
    }
  }
  // Each title occurs once in the order array, so a function is counted at most once, and a
  // smaller count means that some section was not printed.
  if (written != functions.size()) {
    std::cerr << "qrxsqlref: a function has no section\n";
    return 1;
  }
  // Binary mode keeps the line ends as they were built on any platform, which matters to a test
  // that compares the file. An existing file is replaced.
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out.str();
  // Closed before the check, because buffered text may reach the disk only now. A failed open,
  // write or flush all leave the stream in the failed state tested next.
  file.close();
  if (!file) {
    std::cerr << "qrxsqlref: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
