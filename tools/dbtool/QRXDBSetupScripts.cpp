// The set-up scripts: which ones a run loads, how their lines become
// statements, the macros replaced in them and their execution.
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "QRXDBSetup.h"
#include "QRXDBSetupTexts.h"
#include "QRXTrace.h"

using namespace qrxdb;

namespace {

// Turns script files into executed statements. runEnableScripts and runDisableScripts choose the
// lists, and runScriptLists drives the steps in a fixed order: loadScripts reads all chosen files,
// initMacroTable fills the tables, substituteMacros replaces the names, and runStatements executes
// the result. The steps share two members, ivVariables for sizes and options and ivExternalNames
// for library entry points; the latter is also filled from #define lines during loading. Disabling
// afterwards lists the routines that stayed and tries to drop the schema.
std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }
QRXString qstr(const std::string& s) { return QRXString(s.c_str(), static_cast<uint32_t>(s.size())); }

// Also removes a carriage return, which getline leaves at the end of lines in files with Windows
// line ends; with it, the test for a closing semicolon would fail.
std::string strip(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// A text shorter than the prefix compares unequal, so it needs no length check of its own.
bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

short QRXDBSetup::loadScripts(const char* const* scripts, std::vector<QRXString>& statements) {
  short rc = 0;
  std::string pending;
  // The list ends at the entry "EOL", compared by content and not by address. A list without that
  // entry would be read past its end.
  for (const char* const* script = scripts; rc >= 0 && std::string(*script) != kEnd; ++script) {
    const std::string path = str(ivBinDir) + *script;
    trace(QRX_MODELING, QRXTRC_BASIC, "Loading script " + path);
    std::ifstream in(path);
    // A file that cannot be opened ends the loading with -2 and a message that names its path.
    if (!in) {
      rc = -2;
      exception(QRX_SEV_ERROR, QRX_MODELING, kFileMissing.number, path.c_str());
      break;
    }
    const bool environmentScript = std::string(*script) == kEnvironmentScript;
    std::string raw;
    while (std::getline(in, raw)) {
      std::string line = strip(raw);
      // Entry points of four separate libraries are redirected to the one library qrxdall. This
      // comes before the #define test, so names defined in the scripts are redirected too.
      for (const char* old : {"qrxclu!", "qrxclf!", "qrxreg!", "qrxrul!"}) {
        const size_t at = line.find(old);
        if (at != std::string::npos) line.replace(at, 7, "qrxdall!");
      }
      if (startsWith(line, "#define")) {
        processDefine(line);
        continue;
      }
      // Blank lines, comment lines and the other # lines add nothing to a statement.
      if (line.empty() || startsWith(line, "--") || startsWith(line, "#")) continue;
      pending += " " + line;
      // A statement ends where a trimmed line ends in a semicolon; one in the middle of a line
      // does not split it. The lines are joined with blanks, so words on neighbouring lines stay
      // apart, and the final semicolon is removed.
      if (line.back() == ';') {
        const std::string statement = pending.substr(0, pending.size() - 1);
        pending.clear();
        if (environmentScript && (statement.find("DM_getenv") != std::string::npos ||
                                  statement.find("DM_setenv") != std::string::npos))
          continue;
        statements.push_back(qstr(statement));
      }
    }
  }
  return rc;
}

// Reads "#define NAME 'library!function'" and keeps it only if it suits the mode. Fewer than three
// words give -2, which loadScripts ignores, so such a line simply has no effect.
short QRXDBSetup::processDefine(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t e = i;
    while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
    if (e > i) words.push_back(line.substr(i, e - i));
    i = e;
  }
  if (words.size() < 3) return -2;
  const std::string& value = words[2];
  // The value ends in a quote, so the character before it is the last of the function name. With
  // 'qrxrec!udf_clobImportF' that is F: the definition is kept in fenced mode and passed over in
  // unfenced mode.
  const bool endsInF = value.size() >= 2 && value[value.size() - 2] == 'F';
  if (ivFenced ? endsInF : !endsInF) ivExternalNames[qstr(words[1])] = qstr(value);
  return 0;
}

// Fills both tables from the options and size members, so the sizes must be final by now. It runs
// after loading, which means that an external name set here replaces one of the same name from a
// #define line.
void QRXDBSetup::initMacroTable() {
  const auto set = [this](const char* name, const std::string& value) {
    ivVariables[QRXString(name)] = qstr(value);
  };
  const auto number = [&set](const char* name, int32_t value) { set(name, std::to_string(value)); };
  // The THREADSAFE option is written from version 8.0 on; earlier versions get FENCED alone.
  const std::string threadsafe = ivTarnexVersion >= 8.0 ? "FENCED THREADSAFE" : "FENCED";
  set("QRX_SQL_SCHEMA", "QRXMX");
  set("QRX_ENABLE_VERSION", kEnableVersion);
  set("QRX_SQL_GROUP", "TARNEX_PROGRAM");
  number("QRX_SQL_FIELD_NAME", 128);
  number("QRX_SQL_MODEL_NAME", 256);
  number("QRX_SQL_CLUSTER_NAME", 128);
  number("QRX_SQL_TABLE_NAME", 300);
  number("QRX_SQL_FILE_NAME", 256);
  number("QRX_SQL_ENCODING", 20);
  number("QRX_SQL_STRING_VALUES", 128);
  number("QRX_SQL_POWER_OPTIONS", 32672);
  // The sizes that follow from members are those checkTypeSizes may have set back to the existing
  // ones. Each model size serves both the BLOB and the CLOB macro of its kind.
  number("QRX_SQL_MINDATA_CLOB", ivMiningDataSize);
  number("QRX_SQL_LOGDATA_CLOB", ivLogicalDataSpecSize);
  number("QRX_SQL_SETTINGS_CLOB", ivSettingsSize);
  number("QRX_SQL_TASK_CLOB", ivTaskSize);
  number("QRX_SQL_RESULT_SIZE", ivResultSize);
  number("QRX_SQL_MAX_VARCHAR", 32672);
  number("QRX_SQL_CLUS_MODEL_BLOB", ivClusModelSize);
  number("QRX_SQL_CLUS_MODEL_CLOB", ivClusModelSize);
  number("QRX_SQL_CLAS_MODEL_BLOB", ivClasModelSize);
  number("QRX_SQL_CLAS_MODEL_CLOB", ivClasModelSize);
  number("QRX_SQL_REG_MODEL_BLOB", ivRegModelSize);
  number("QRX_SQL_REG_MODEL_CLOB", ivRegModelSize);
  number("QRX_SQL_RULE_MODEL_BLOB", ivRuleModelSize);
  number("QRX_SQL_RULE_MODEL_CLOB", ivRuleModelSize);
  number("QRX_SQL_DATA_CLOB", ivApplDataSize);
  number("QRX_SQL_RULE_ITEM_NAME", 1024);
  number("QRX_SQL_RULE_ITEM_TEXT", 4096);
  number("QRX_SQL_CLAS_TARGET_VALUE", 1024);
  number("QRX_SQL_CLAS_CONDITION", 32672);
  number("QRX_SQL_CLAS_CLASS_LABEL", 256);
  number("QRX_SQL_CLAS_NODE_ID", 128);
  number("QRX_SQL_CLUS_NAME", 128);
  number("QRX_SQL_TABLE_SCRATCH_PAD_SIZE", 100);
  set("QRX_SQL_FENCEDOPT", ivFenced ? threadsafe : "NOT FENCED");
  set("QRX_SQL_ASLOC", ivFenced ? "" : "AS LOCATOR");
  set("QRX_SQL_FENCED_THREADSAFE", threadsafe);
  set("QRX_SQL_UNFENCED_ASLOC", ivUnfencedWithLocator ? "AS LOCATOR" : "");
  set("QRX_SQL_FENCED_ASLOC", ivFencedWithLocator || ivUnfencedWithLocator ? "AS LOCATOR" : "");

  const auto external = [this](const char* name, const char* value) {
    ivExternalNames[QRXString(name)] = QRXString(value);
  };
  // The apply functions are set here for the unfenced locator mode alone; otherwise their names
  // come from the #define lines. The two import functions get a value either way.
  if (ivUnfencedWithLocator) {
    external("APPLYCLASFUNC", "'qrxdall!udf_applyClassifMdl'");
    external("APPLYCLUSFUNC", "'qrxdall!udf_applyClusterMdl'");
    external("APPLYREGFUNC", "'qrxdall!udf_applyRegressMdl'");
    external("CLOBIMP", "'qrxrec!udf_clobImport'");
    external("CHARIMP", "'qrxrec!udf_charImport'");
  } else {
    external("CLOBIMP", "'qrxrec!udf_clobImportF'");
    external("CHARIMP", "'qrxrec!udf_charImportF'");
  }
  // With locators in either mode the names without the closing F are used, otherwise those with
  // it.
  const bool locators = ivFencedWithLocator || ivUnfencedWithLocator;
  external("DOUBLEFUNC", locators ? "'qrxrec!udf_double2xml3'" : "'qrxrec!udf_double2xml3F'");
  external("CHARFUNC", locators ? "'qrxrec!udf_char2xml3'" : "'qrxrec!udf_char2xml3F'");
  external("DOUBLEFUNCNI",
           locators ? "'qrxrec!udf_double2xml3NI'" : "'qrxrec!udf_double2xml3NIF'");
  external("CHARFUNCNI", locators ? "'qrxrec!udf_char2xml3NI'" : "'qrxrec!udf_char2xml3NIF'");
}

namespace {

// Every occurrence of key, left to right; the inserted text is not searched
// again.
void replaceAll(std::string& s, const std::string& key, const std::string& value) {
  // An empty key is found at every position, so the loop below would never end.
  if (key.empty()) return;
  for (size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
    s.replace(at, key.size(), value);
}

}  // namespace

short QRXDBSetup::substituteMacros(std::vector<QRXString>& statements) {
  for (const auto& v : ivVariables)
    trace(QRX_MODELING, QRXTRC_ALL, "Varname:" + str(v.first) + "=" + str(v.second) + ".");
  for (const auto& e : ivExternalNames)
    trace(QRX_MODELING, QRXTRC_ALL, "Extname:" + str(e.first) + "=" + str(e.second) + ".");
  trace(QRX_MODELING, QRXTRC_MOST, "Substitution start");
  for (QRXString& statement : statements) {
    std::string s = str(statement);
    // The tables are walked backwards so that, in text order, a longer name comes before a shorter
    // one it begins with. CHARFUNCNI must be replaced before CHARFUNC; the other way round, its
    // first part would be replaced and a stray NI left behind.
    for (auto it = ivExternalNames.rbegin(); it != ivExternalNames.rend(); ++it)
      replaceAll(s, str(it->first), str(it->second));
    for (auto it = ivVariables.rbegin(); it != ivVariables.rend(); ++it)
      replaceAll(s, str(it->first), str(it->second));
    statement = qstr(s);
  }
  trace(QRX_MODELING, QRXTRC_MOST, "Substitution end");
  return 0;
}

// Executes the statements in script order and stops at the first failure. In an already enabled
// database from version 8.0 on, each one is followed by the ALTER that rewriteDdl derives from it,
// so the CREATE has to come first.
short QRXDBSetup::runStatements(const std::vector<QRXString>& statements) {
  short rc = 0;
  for (const QRXString& statement : statements) {
    rc = cliExecute(statement, 1);
    if (rc >= 0 && ivTarnexVersion >= 8.0 && (ivScoringEnabled || ivModelingEnabled))
      rc = rewriteDdl(statement);
    if (rc < 0) break;
  }
  return rc;
}

// Loads every chosen list before executing anything, so a missing file stops the run while the
// database is still unchanged.
short QRXDBSetup::runScriptLists(const ScriptList* lists, size_t count) {
  std::vector<QRXString> statements;
  short rc = 0;
  for (size_t i = 0; i < count && rc >= 0; ++i)
    if (lists[i].load) rc = loadScripts(lists[i].files, statements);
  if (rc < 0) return rc;
  initMacroTable();
  rc = substituteMacros(statements);
  if (rc >= 0) rc = runStatements(statements);
  return rc;
}

// What is installed decides what is created. The order follows the dependencies: shared objects
// first, then scoring and modeling objects, then the tables that use their types, and the table
// functions last.
short QRXDBSetup::runEnableScripts() {
  const bool any = ivScoringInstalled || ivModelingInstalled;
  const ScriptList lists[] = {
      {kSharedObjects, any},
      {kScoringObjects, ivScoringInstalled != 0},
      {kModelingObjects, ivModelingInstalled != 0},
      {kSharedTables, ivTables && any},
      {kScoringTables, ivTables && ivScoringInstalled},
      {kModelingTables, ivTables && ivModelingInstalled},
      {ivFenced ? kTableFunctionsFenced : kTableFunctionsUnfenced,
       ivTables && ivScoringInstalled},
  };
  return runScriptLists(lists, sizeof lists / sizeof lists[0]);
}

// Runs roughly in the reverse order of enabling, so that users of an object go before the object
// itself. Here the flags for what is enabled count, not those for what is installed.
short QRXDBSetup::runDisableScripts() {
  const bool any = ivScoringEnabled || ivModelingEnabled;
  const ScriptList lists[] = {
      {kDropTableFunctions, ivScoringEnabled && ivTables},
      {kDropSharedTables, ivTables && any},
      {kDropScoringTables, ivTables && ivScoringEnabled},
      {kDropModelingTables, ivTables && ivModelingEnabled},
      {kDropModelingObjects, ivModelingEnabled != 0},
      {kDropScoringObjects, ivScoringEnabled != 0},
      {kDropSharedObjects, any},
  };
  short rc = runScriptLists(lists, sizeof lists / sizeof lists[0]);
  // The leftover routines are read before the schema is dropped, so the report can say what keeps
  // them in place.
  if (rc >= 0 && any) rc = findLeftRoutines();
  if (rc >= 0 && any) rc = dropSchema();
  if (rc >= 0) {
    // A part that is not installed keeps its enabled flag.
    if (ivModelingInstalled) ivModelingEnabled = 0;
    if (ivScoringInstalled) ivScoringEnabled = 0;
  }
  return rc;
}

// Builds one entry per routine name from rows sorted by name and then by kind. The rows (QRXMX.F,
// a trigger) and (QRXMX.F, a view) become "QRXMX.F (a trigger depends on it, a view depends on
// it)". An empty kind leaves just the name.
short QRXDBSetup::findLeftRoutines() {
  mvLeftRoutines.clear();
  std::vector<QRXString> names;
  std::vector<QRXString> kinds;
  const short rc = cliQueryColumns(QRXString(kLeftRoutinesQuery), names, kinds);
  if (rc < 0) return rc;
  std::string why;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string kind = str(kinds[i]);
    if (!kind.empty()) why += (why.empty() ? "" : ", ") + kind + kDependsOnIt;
    // The reasons are collected until the next row has another name; this works because the
    // query's sorting keeps equal names together.
    if (i + 1 < names.size() && str(names[i + 1]) == str(names[i])) continue;
    mvLeftRoutines.push_back(str(names[i]) + (why.empty() ? "" : " (" + why + ")"));
    why.clear();
  }
  if (!mvLeftRoutines.empty()) ivWarnings = 1;
  return 0;
}

short QRXDBSetup::dropSchema() {
  // An SQLite file has no schemas: the disable scripts removed the
  // schema's objects themselves.
  if (mvDialect == QRXDbDialect::SQLITE) return 0;
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  short rc = 0;
  if (!checkStatementHandle(stmt, rc)) return rc;
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, kDropSchema);
  const SQLRETURN exec =
      QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kDropSchema)), SQL_NTS);
  rc = cliCheckError(exec, SQL_HANDLE_STMT, stmt, 1, kDropSchema);
  if (rc < 0) {
    // A schema that still holds other objects stays, with a warning.
    err() << '\n' << str(QRXMsg::getLastMessageArg2()) << '\n';
    ivWarnings = 1;
    rc = 0;
  }
  return freeStatement(stmt, rc);
}
