/*
 * Ties SQL names to C functions in one constant table and writes the SQL script that sets up the
 * schema qrxmx. A row's argument array feeds both the SQL signature and the PARAMETERS clause, so
 * it must match the C function in order and types; nothing here checks that. For the script,
 * declaration turns each row of the given libraries into a CREATE statement, recordFunctions adds
 * the PL/SQL helpers, and the grants come last. That order matters, because later statements name
 * objects that earlier ones create.
 */
#include "QRXOracleEntries.h"

#include "QRXOracleFrame.h"
#include "QRXOracleProcedures.h"

namespace {

// Functions of different signatures share one pointer type so that they fit in one column. A
// caller must cast the pointer back to the function's real type before calling it.
#define QRX_ORA_FN(f) reinterpret_cast<void (*)()>(&f)

using T = QRXOraType;

// The names in these arrays become the formal parameter names in SQL, so renaming one breaks
// callers that use named notation. Arrays are shared between rows whose arguments agree in name,
// order and type.
const QRXOraParam kApplyLob[] = {{"model", T::BLOB}, {"applData", T::CLOB}};
const QRXOraParam kApplyText[] = {{"model", T::BLOB}, {"applData", T::VARCHAR2}};
const QRXOraParam kResult[] = {{"scoreResult", T::VARCHAR2}};
const QRXOraParam kResultCluster[] = {{"scoreResult", T::VARCHAR2}, {"clusterNo", T::NUMBER}};
const QRXOraParam kFile[] = {{"fileName", T::VARCHAR2}, {"encoding", T::VARCHAR2}};
const QRXOraParam kPmml[] = {{"pmml", T::CLOB}};
const QRXOraParam kModel[] = {{"model", T::BLOB}};
const QRXOraParam kModelCluster[] = {{"model", T::BLOB}, {"clusterNo", T::NUMBER}};
// The trailing true sets inOut: the caller passes in a CLOB locator and the parameter is declared
// IN OUT. The rows that use this array have the result NONE and so become procedures.
const QRXOraParam kModelOut[] = {{"model", T::BLOB}, {"outLob", T::CLOB, true}};
const QRXOraParam kEnvironment[] = {{"name", T::VARCHAR2}, {"value", T::VARCHAR2}};
const QRXOraParam kPosition[] = {{"position", T::NUMBER}};

// Takes the C symbol from the function's own name, so symbol and pointer cannot drift apart, while
// the SQL name may differ: DM_getClusConfidence calls getClusConf. The argument count comes from
// sizeof, so args must be a real array; a pointer would give a wrong count.
#define QRX_ORA_ROW(sql, fn, args, result) \
  {sql, #fn, QRX_ORA_FN(fn), args, static_cast<int32_t>(sizeof args / sizeof args[0]), result}

// Rows without arguments, such as DM_memoryFree, are written out by hand because the macro cannot
// take the size of nullptr.
const QRXOraEntry kRows[] = {
    {"DM_memoryFree", "memoryFree", QRX_ORA_FN(memoryFree), nullptr, 0, T::NONE},
    QRX_ORA_ROW("DM_applyClusModel", applyClusModel, kApplyLob, T::VARCHAR2),
    QRX_ORA_ROW("DM_applyClusModelAppAsChar", applyClusModelAppAsChar, kApplyText, T::VARCHAR2),
    QRX_ORA_ROW("DM_applyClasModel", applyClasModel, kApplyLob, T::VARCHAR2),
    QRX_ORA_ROW("DM_applyClasModelAppAsChar", applyClasModelAppAsChar, kApplyText, T::VARCHAR2),
    QRX_ORA_ROW("DM_applyRegModel", applyRegModel, kApplyLob, T::VARCHAR2),
    QRX_ORA_ROW("DM_applyRegModelAppAsChar", applyRegModelAppAsChar, kApplyText, T::VARCHAR2),
    QRX_ORA_ROW("DM_getClusterID", getClusterID, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getClusScore", getClusScore, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getClusQuality", getClusQuality, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getClusterID2", getClusterID2, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getClusScore2", getClusScore2, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getClusConfidence", getClusConf, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getClusQualityn", getClusQualityn, kResultCluster, T::NUMBER),
    QRX_ORA_ROW("DM_getPredClass", getPredClass, kResult, T::VARCHAR2),
    QRX_ORA_ROW("DM_getConfidence", getConfidence, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getPredValue", getPredValue, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getRBFRegionID", getRBFRegionID, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getUpperQuant", getUpperQuant, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_getLowerQuant", getLowerQuant, kResult, T::NUMBER),
    QRX_ORA_ROW("DM_impClusFileE", impClusFileE, kFile, T::BLOB),
    QRX_ORA_ROW("DM_impClasFileE", impClasFileE, kFile, T::BLOB),
    QRX_ORA_ROW("DM_impRegFileE", impRegFileE, kFile, T::BLOB),
    QRX_ORA_ROW("DM_impRuleFileE", impRuleFileE, kFile, T::BLOB),
    QRX_ORA_ROW("DM_impClusModel", impClusModel, kPmml, T::BLOB),
    QRX_ORA_ROW("DM_impClasModel", impClasModel, kPmml, T::BLOB),
    QRX_ORA_ROW("DM_impRegModel", impRegModel, kPmml, T::BLOB),
    QRX_ORA_ROW("DM_impRuleModel", impRuleModel, kPmml, T::BLOB),
    QRX_ORA_ROW("DM_getClusMdlName", getClusMdlName, kModel, T::VARCHAR2),
    QRX_ORA_ROW("DM_getClusterModelType", getClusterModelType, kModel, T::VARCHAR2),
    QRX_ORA_ROW("DM_getNOClusters", getNOClusters, kModel, T::NUMBER),
    QRX_ORA_ROW("DM_getClusterName", getClusterName, kModelCluster, T::VARCHAR2),
    QRX_ORA_ROW("DM_expClusModel", expClusModel, kModelOut, T::NONE),
    QRX_ORA_ROW("DM_clusMdlDataSpec", clusMdlDataSpec, kModelOut, T::NONE),
    QRX_ORA_ROW("DM_getClasMdlName", getClasMdlName, kModel, T::VARCHAR2),
    QRX_ORA_ROW("DM_clasGetTarget", getClasTarget, kModel, T::VARCHAR2),
    QRX_ORA_ROW("DM_clasCostRate", clasCostRate, kModel, T::NUMBER),
    QRX_ORA_ROW("DM_expClasModel", expClasModel, kModelOut, T::NONE),
    QRX_ORA_ROW("DM_clasMdlDataSpec", clasMdlDataSpec, kModelOut, T::NONE),
    QRX_ORA_ROW("DM_getRegMdlName", getRegMdlName, kModel, T::VARCHAR2),
    QRX_ORA_ROW("DM_getRegTarget", getRegTarget, kModel, T::VARCHAR2),
    QRX_ORA_ROW("DM_expRegModel", expRegModel, kModelOut, T::NONE),
    QRX_ORA_ROW("DM_regMdlDataSpec", regMdlDataSpec, kModelOut, T::NONE),
    QRX_ORA_ROW("DM_getRuleMdlName", getRuleMdlName, kModel, T::VARCHAR2),
    QRX_ORA_ROW("DM_passEnvironment", passEnvironment, kEnvironment, T::NONE),
    {"DM_readEnvironment", "readEnvironment", QRX_ORA_FN(readEnvironment), nullptr, 0,
     T::VARCHAR2},
    QRX_ORA_ROW("DM_getCacheInfo", getCacheInfo, kPosition, T::VARCHAR2),
};

// Type name for the SQL signature. The switch has no default, so a compiler that checks enum
// switches can point out a type added later but not handled here.
const char* sqlType(QRXOraType t) {
  switch (t) {
    case QRXOraType::BLOB: return "BLOB";
    case QRXOraType::CLOB: return "CLOB";
    case QRXOraType::VARCHAR2: return "VARCHAR2";
    case QRXOraType::NUMBER: return "NUMBER";
    case QRXOraType::NONE: break;
  }
  // Reached for NONE, which declaration avoids by writing a RETURN clause only for functions.
  return "";
}

// Type name for the PARAMETERS clause, which fixes what the C side receives. Both large object
// types travel as locators, so the C code can't tell BLOB from CLOB by the parameter type.
const char* externalType(QRXOraType t) {
  switch (t) {
    case QRXOraType::BLOB:
    case QRXOraType::CLOB: return "OCILOBLOCATOR";
    case QRXOraType::VARCHAR2: return "STRING";
    case QRXOraType::NUMBER: return "OCINUMBER";
    case QRXOraType::NONE: break;
  }
  return "";
}

// A literal: the text in quotes, a quote doubled.
std::string literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    // The quote itself was appended just above, so this adds the second one: o'x becomes 'o''x'.
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// Writes one CREATE statement with its call specification. For DM_getClusterID the signature is
// (scoreResult IN VARCHAR2) RETURN NUMBER, and the parameters are CONTEXT, scoreResult STRING,
// scoreResult LENGTH INT, scoreResult INDICATOR SHORT, RETURN INDICATOR SHORT, RETURN OCINUMBER.
// The C function therefore takes the context, a char*, an int, a short and a short*, and returns
// an OCINumber*.
std::string declaration(const QRXOraEntry& e, const std::string& library) {
  const bool function = e.result != QRXOraType::NONE;
  std::string s = std::string("CREATE OR REPLACE ") + (function ? "FUNCTION " : "PROCEDURE ") +
                  "qrxmx." + e.sqlName;
  // PL/SQL rejects an empty pair of parentheses, so a row without arguments gets none.
  if (e.argCount > 0) {
    s += " (";
    for (int32_t i = 0; i < e.argCount; ++i)
      s += std::string(i > 0 ? ", " : "") + e.args[i].name + (e.args[i].inOut ? " IN OUT " : " IN ") +
           sqlType(e.args[i].type);
    s += ")";
  }
  if (function) s += std::string(" RETURN ") + sqlType(e.result);
  // The double quotes keep the case of the symbol; Oracle would otherwise fold it to upper case
  // and not find it in the library.
  s += "\nAS LANGUAGE C LIBRARY qrxmx." + library + " NAME \"" + std::string(e.symbol) +
       "\" WITH CONTEXT\nPARAMETERS (CONTEXT";
  // The order value, length, indicator is the order of the C arguments, so changing it here shifts
  // what the C functions read.
  for (int32_t i = 0; i < e.argCount; ++i) {
    const std::string name = e.args[i].name;
    s += ", " + name + " " + externalType(e.args[i].type);
    if (e.args[i].type == QRXOraType::VARCHAR2) s += ", " + name + " LENGTH INT";
    s += ", " + name + " INDICATOR SHORT";
  }
  // Oracle wants the plain RETURN entry in the last position, so the indicator and length of the
  // result go before it.
  if (function) {
    s += ", RETURN INDICATOR SHORT";
    if (e.result == QRXOraType::VARCHAR2) s += ", RETURN LENGTH INT";
    s += std::string(", RETURN ") + externalType(e.result);
  }
  return s + ");\n/\n\n";
}

// The functions that qrxmkSQL's scripts call beyond the C entries, in
// PL/SQL: the file imports without an encoding, the record functions of the
// methods DM_applData, DM_Applcolumn and Concat (the record is the row text
// that the apply functions read), and the package that the public synonym
// QRXTY names, whose DM_applRow takes up to kRowColumns columns.
const char* const kScriptFunctions[] = {"DM_impClusFile", "DM_impClasFile", "DM_impRegFile",
                                        "DM_impRuleFile", "DM_impApplData", "DM_applData"};
const int kRowColumns = 500;

std::string recordFunctions() {
  // SET DEFINE OFF must come before the package body below: SQL*Plus would otherwise take the
  // ampersand in texts such as &amp; for a substitution variable and ask for its value.
  std::string s =
      "-- The functions that the scoring scripts of qrxmkSQL call. A number\n"
      "-- given to DM_applData becomes text in the session's number format;\n"
      "-- QRXTY.DM_applColumn writes it with a decimal point.\n"
      "SET DEFINE OFF\n\n";
  const char* const kinds[] = {"Clus", "Clas", "Reg", "Rule"};
  // Each wrapper passes NULL as the encoding to its FileE counterpart, so DM_impClusFile(f) calls
  // DM_impClusFileE(f, NULL). The FileE functions come from the table's rows and have to be
  // declared earlier in the script.
  for (const char* kind : kinds)
    s += std::string("CREATE OR REPLACE FUNCTION qrxmx.DM_imp") + kind +
         "File (fileName IN VARCHAR2) RETURN BLOB AS\nBEGIN\n  RETURN qrxmx.DM_imp" + kind +
         "FileE(fileName, NULL);\nEND;\n/\n\n";
  // row collects the function header and body the statements that append the columns. Parameters
  // default to NULL, and appending NULL to text in Oracle changes nothing, so a call with 3
  // columns runs all 500 appends but yields only those 3.
  std::string row = "  FUNCTION DM_applRow (";
  std::string body;
  for (int i = 1; i <= kRowColumns; ++i) {
    const std::string c = "c" + std::to_string(i);
    row += (i > 1 ? ",\n    " : "") + c + " IN VARCHAR2 DEFAULT NULL";
    body += "    r := r || " + c + ";\n";
  }
  // The header stops before its terminator because it is used twice, with a semicolon in the
  // package and with IS in the body. PL/SQL requires the two to match.
  row += ")\n    RETURN CLOB";
  s += "CREATE OR REPLACE PACKAGE qrxmx.qrxty AS\n"
       "  FUNCTION DM_column (name IN VARCHAR2, value IN VARCHAR2) RETURN VARCHAR2;\n"
       "  FUNCTION DM_applColumn (name IN VARCHAR2, textValue IN VARCHAR2, numValue IN NUMBER)\n"
       "    RETURN VARCHAR2;\n" +
       row + ";\nEND;\n/\n\n";
  // esc replaces the ampersand first; done last, it would turn the &lt; made from < into &amp;lt;.
  // It is missing from the package specification and so stays private to the body. DM_column marks
  // a NULL value with null="true", which also covers empty text, since Oracle treats that as NULL.
  // DM_applColumn prefers textValue and falls back to the number, so with both NULL it gives a
  // null column.
  s += "CREATE OR REPLACE PACKAGE BODY qrxmx.qrxty AS\n"
       "  FUNCTION esc (text IN VARCHAR2) RETURN VARCHAR2 IS\n"
       "  BEGIN\n"
       "    RETURN REPLACE(REPLACE(REPLACE(REPLACE(text, '&', '&amp;'), '<', '&lt;'), '>', '&gt;'),\n"
       "                   '\"', '&quot;');\n"
       "  END;\n"
       "  FUNCTION DM_column (name IN VARCHAR2, value IN VARCHAR2) RETURN VARCHAR2 IS\n"
       "  BEGIN\n"
       "    IF value IS NULL THEN\n"
       "      RETURN '<column name=\"' || esc(name) || '\" null=\"true\"/>';\n"
       "    END IF;\n"
       "    RETURN '<column name=\"' || esc(name) || '\">' || esc(value) || '</column>';\n"
       "  END;\n"
       "  FUNCTION DM_applColumn (name IN VARCHAR2, textValue IN VARCHAR2, numValue IN NUMBER)\n"
       "    RETURN VARCHAR2 IS\n"
       "  BEGIN\n"
       "    RETURN DM_column(name, NVL(textValue,\n"
       "      TO_CHAR(numValue, 'TM9', 'NLS_NUMERIC_CHARACTERS=''.,''')));\n"
       "  END;\n" +
       row + " IS\n    r CLOB := '<row>';\n  BEGIN\n" + body +
       "    RETURN r || '</row>';\n  END;\nEND;\n/\n\n";
  // The default CHR(1) of p3 tells a call with two arguments from one with three whose value is
  // NULL. In the latter case the comparison with NULL is not true, so the column is appended to
  // the record as null="true". A default of NULL would make the two calls look the same.
  s += "CREATE OR REPLACE FUNCTION qrxmx.DM_impApplData (applData IN CLOB) RETURN CLOB AS\n"
       "BEGIN\n"
       "  RETURN applData;\n"
       "END;\n/\n\n"
       "-- (name, value), or (record, name, value): the record with one column more.\n"
       "CREATE OR REPLACE FUNCTION qrxmx.DM_applData (p1 IN CLOB, p2 IN VARCHAR2,\n"
       "    p3 IN VARCHAR2 DEFAULT CHR(1)) RETURN CLOB AS\n"
       "BEGIN\n"
       "  IF p3 = CHR(1) THEN\n"
       "    RETURN qrxmx.qrxty.DM_column(p1, p2);\n"
       "  END IF;\n"
       "  RETURN p1 || qrxmx.qrxty.DM_column(p2, p3);\n"
       "END;\n/\n\n";
  return s;
}

}  // namespace

// The count is computed from the array, so a new row needs no other change here. count must not be
// null, and the returned rows are static: the caller must not free them.
const QRXOraEntry* qrxoallEntryTable(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}

// Builds the whole script as text and runs nothing. A library's name goes in as a bare identifier
// and only its path is quoted, so the name must be a valid Oracle identifier.
std::string qrxOracleSetupScript(const std::vector<QRXOraLibrary>& libraries) {
  std::string s =
      "-- The Oracle scoring procedures in the schema qrxmx. Every user who\n"
      "-- scores runs qrxmx.DM_initialize once, which creates the logoff\n"
      "-- trigger that frees the session's scoring memory.\n\n";
  for (const QRXOraLibrary& l : libraries) {
    // The library has to exist before the declarations that name it. CREATE OR REPLACE lets the
    // script be run again over an existing set-up.
    s += "CREATE OR REPLACE LIBRARY qrxmx." + std::string(l.name) + " AS " + literal(l.path) +
         ";\n/\n\n";
    for (int32_t i = 0; i < l.count; ++i) s += declaration(l.rows[i], l.name);
  }
  s += recordFunctions();
  // AUTHID CURRENT_USER makes the trigger belong to the user who calls the procedure; with
  // definer's rights it would be created for qrxmx. The trigger calls DM_memoryFree, so one of the
  // libraries must supply that row.
  s +=
      "CREATE OR REPLACE PROCEDURE qrxmx.DM_initialize AUTHID CURRENT_USER AS\n"
      "BEGIN\n"
      "  EXECUTE IMMEDIATE 'CREATE OR REPLACE TRIGGER QRX_LOGOFF_TRIGGER BEFORE LOGOFF ON SCHEMA '\n"
      "    || 'BEGIN qrxmx.DM_memoryFree; END;';\n"
      "END;\n/\n\n";
  // A second pass over the same rows, so whatever was declared above is also granted. The PL/SQL
  // functions are not in the tables and get their grants from kScriptFunctions; a new one must be
  // added there too.
  for (const QRXOraLibrary& l : libraries)
    for (int32_t i = 0; i < l.count; ++i)
      s += std::string("GRANT EXECUTE ON qrxmx.") + l.rows[i].sqlName + " TO PUBLIC;\n";
  s += "GRANT EXECUTE ON qrxmx.DM_initialize TO PUBLIC;\n";
  for (const char* name : kScriptFunctions)
    s += std::string("GRANT EXECUTE ON qrxmx.") + name + " TO PUBLIC;\n";
  // One grant on the package covers its public functions, and the public synonym lets scripts
  // write QRXTY without the schema.
  s += "GRANT EXECUTE ON qrxmx.qrxty TO PUBLIC;\n"
       "CREATE OR REPLACE PUBLIC SYNONYM QRXTY FOR qrxmx.qrxty;\n";
  return s;
}
