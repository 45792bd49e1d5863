// qrxpgsetup: writes the PostgreSQL extension's SQL script and the C++
// source of its link symbols from the registration tables of qrxdall and
// qrxrec, and of qrxx.
//
//   qrxpgsetup SCRIPT.sql SYMBOLS.cpp
//   qrxpgsetup --dbtool DIR
//
// The second form writes into DIR the set-up scripts of the database
// tools (qrxenabledb, qrxDisableDB) for PostgreSQL: the schema QRXMX with
// its version table, the types, the functions of both tables, the sample
// tables, and the scripts that drop them again. They use the tools' macros
// for names, sizes and the registration mode.
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>

#include "QRXPgRows.h"
#include "QRXAtomicFile.h"
#include "QRXXEntryTable.h"
#include "QRXPgScript.h"

namespace {

// Writes one whole output file and reports a failure on stderr itself, so callers only turn false
// into an exit code. The result of commit() is the sole check: the streaming before it is not
// tested on its own.
bool write(const char* path, const std::string& text) {
  QRXAtomicFile out(path, std::ios::binary);
  out.stream() << text;
  const bool written = out.commit();
  if (!written) std::cerr << "qrxpgsetup: cannot write " << path << '\n';
  return written;
}

// Type declarations: a model type is bytea limited to its macro's size (the
// catalog views read the size back from the check), a result type a
// varchar of its size; the mining documents are composite types of one
// attribute.
const char* const kSharedTypes =
    "CREATE DOMAIN QRXMX.DM_APPLICATIONDATA AS varchar(QRX_SQL_DATA_CLOB);\n";
// The sizes stay macro names inside the SQL text, so this program knows no limit itself. A null
// value passes the check, as its length is null and a CHECK rejects only false. The DROP list of
// qrxxdrsc names these seven domains in reverse order; a domain added here has to be added there
// too, or it outlives the drop.
const char* const kScoringTypes =
    "CREATE DOMAIN QRXMX.DM_CLASMODEL AS bytea CONSTRAINT size CHECK (octet_length(VALUE) <= QRX_SQL_CLAS_MODEL_BLOB);\n"
    "CREATE DOMAIN QRXMX.DM_CLUSTERINGMODEL AS bytea CONSTRAINT size CHECK (octet_length(VALUE) <= QRX_SQL_CLUS_MODEL_BLOB);\n"
    "CREATE DOMAIN QRXMX.DM_REGRESSIONMODEL AS bytea CONSTRAINT size CHECK (octet_length(VALUE) <= QRX_SQL_REG_MODEL_BLOB);\n"
    "CREATE DOMAIN QRXMX.DM_RULEMODEL AS bytea CONSTRAINT size CHECK (octet_length(VALUE) <= QRX_SQL_RULE_MODEL_BLOB);\n"
    "CREATE DOMAIN QRXMX.DM_CLASRESULT AS varchar(QRX_SQL_RESULT_SIZE);\n"
    "CREATE DOMAIN QRXMX.DM_CLUSRESULT AS varchar(QRX_SQL_RESULT_SIZE);\n"
    "CREATE DOMAIN QRXMX.DM_REGRESULT AS varchar(QRX_SQL_RESULT_SIZE);\n";
// CREATE TYPE has no IF NOT EXISTS form, so a second run over existing types reports errors. The
// list in qrxxdrmo repeats these nine names in reverse and must be kept in step with this one.
const char* const kModelingTypes =
    "CREATE TYPE QRXMX.DM_MININGDATA AS (XMLDATA varchar(QRX_SQL_MINDATA_CLOB));\n"
    "CREATE TYPE QRXMX.DM_LOGICALDATASPEC AS (XMLDATA varchar(QRX_SQL_LOGDATA_CLOB));\n"
    "CREATE TYPE QRXMX.DM_CLUSSETTINGS AS (XMLDATA varchar(QRX_SQL_SETTINGS_CLOB));\n"
    "CREATE TYPE QRXMX.DM_CLASSETTINGS AS (XMLDATA varchar(QRX_SQL_SETTINGS_CLOB));\n"
    "CREATE TYPE QRXMX.DM_RULESETTINGS AS (XMLDATA varchar(QRX_SQL_SETTINGS_CLOB));\n"
    "CREATE TYPE QRXMX.DM_CLUSBLDTASK AS (XMLDATA varchar(QRX_SQL_TASK_CLOB));\n"
    "CREATE TYPE QRXMX.DM_CLASBLDTASK AS (XMLDATA varchar(QRX_SQL_TASK_CLOB));\n"
    "CREATE TYPE QRXMX.DM_RULEBLDTASK AS (XMLDATA varchar(QRX_SQL_TASK_CLOB));\n"
    "CREATE TYPE QRXMX.DM_CLASTESTTASK AS (XMLDATA varchar(QRX_SQL_TASK_CLOB));\n";
// Each entry is a table name, one space, and the domain of its MODEL column, which must be one
// that kScoringTypes declares. writeDbToolScripts splits at the first space, so neither part may
// contain one.
const char* const kSampleTables[] = {"CLASSIFMODELS DM_CLASMODEL", "CLUSTERMODELS DM_CLUSTERINGMODEL",
                                     "REGRESSIONMODELS DM_REGRESSIONMODEL",
                                     "RULEMODELS DM_RULEMODEL"};

// One statement that always changes one row: a statement that changes none
// answers "no data" without a diagnostic, which the tools take as an error.
std::string version(const char* key) {
  // ON CONFLICT (V_KEY) relies on the primary key that the qrxxmshr script gives the VERSION
  // table, so that script has to run first. The key is pasted between quotes unescaped: it must
  // hold no single quote, as with the two literals passed below.
  return std::string("INSERT INTO QRXMX.VERSION (V_KEY, V_VALUE) VALUES ('") + key +
         "', 'QRX_ENABLE_VERSION') ON CONFLICT (V_KEY) DO UPDATE SET V_VALUE = "
         "EXCLUDED.V_VALUE;\n";
}

// The text becomes a single SQL comment line, so it must contain no line break: whatever followed
// one would be read as SQL.
std::string header(const char* what) {
  return std::string("-- ") + what + "\n-- Written by qrxpgsetup for PostgreSQL.\n\n";
}

// One DROP per type: a type that a column still uses stays (the tool warns
// about it) while the others go.
std::string drops(const char* kind, std::initializer_list<const char*> names) {
  // For the kind DOMAIN and the name DM_CLASMODEL this adds "DROP DOMAIN IF EXISTS
  // QRXMX.DM_CLASMODEL;". There is no CASCADE, which is what keeps a type still in use, and IF
  // EXISTS lets the script run again after a partial drop.
  std::string s;
  for (const char* name : names)
    s += std::string("DROP ") + kind + " IF EXISTS QRXMX." + name + ";\n";
  return s;
}

// Builds the text of every script in memory before writing the first, so running out of memory
// while building leaves the directory untouched. Returns the program's exit code.
int writeDbToolScripts(const std::string& dir) {
  int32_t count = 0;
  const QRXUdfEntry* rows = qrxPgAllRows(&count);
  // A negative count is how qrxPgAllRows reports that memory ran out; it is tested before the rows
  // are used.
  if (count < 0) throw std::bad_alloc();
  int32_t xcount = 0;
  const QRXUdfEntry* xrows = qrxxEntryTable(&xcount);
  std::string scoringTables;
  std::string dropScoringTables;
  for (const char* t : kSampleTables) {
    const std::string spec(t);
    // For "CLASSIFMODELS DM_CLASMODEL" the space is at index 13: the name is the first 13
    // characters and the type starts at 14.
    const std::string name = spec.substr(0, spec.find(' '));
    const std::string type = spec.substr(spec.find(' ') + 1);
    scoringTables += "CREATE TABLE IF NOT EXISTS QRXMX." + name +
                     " (MODELNAME varchar(QRX_SQL_MODEL_NAME) NOT NULL PRIMARY KEY, MODEL QRXMX." +
                     type + ");\n";
    // Filled in the same loop as the CREATE statements, so both scripts cover the same tables.
    dropScoringTables += "DROP TABLE IF EXISTS QRXMX." + name + ";\n";
  }
  struct Script {
    const char* name;
    std::string text;
  };
  // The 0 and 1 passed along with rows and xrows are the numbers under which qrxPgEntries serves
  // the same tables, so each must stay with its own rows. Within a script order matters: types are
  // created before the functions that may name them, and functions are dropped before the types,
  // since PostgreSQL refuses to drop a type that a function still uses. An entry with only a
  // header still yields a file, one that runs no statement.
  const Script scripts[] = {
      {"qrxxmshr", header("The schema of the system's objects and its version table.") +
                       "CREATE SCHEMA IF NOT EXISTS QRX_SQL_SCHEMA;\n"
                       "CREATE TABLE IF NOT EXISTS QRXMX.VERSION (V_KEY varchar(64) NOT NULL "
                       "PRIMARY KEY, V_VALUE varchar(64));\n"},
      {"qrxxlogs", header("The error log needs no objects of its own here.")},
      {"qrxxmshd", header("Types shared by scoring and modeling.") + kSharedTypes},
      {"qrxxmsco", header("The scoring types and functions of qrxdall and qrxrec.") + kScoringTypes +
                       "\n" + qrxPgDbToolFunctions(rows, count, 0) + qrxPgRec2XmlScript(true) +
                       version("VL Scoring")},
      {"qrxxmscd", header("How the scoring functions are registered.") +
                       qrxPgDbToolComments(rows, count, 0)},
      {"qrxxdat", header("The modeling types and functions of qrxx.") + kModelingTypes + "\n" +
                      qrxPgDbToolFunctions(xrows, xcount, 1) +
                      qrxPgDbToolComments(xrows, xcount, 1) + version("VL Modeling")},
      {"qrxxsclu", header("Clustering settings: declared with the modeling functions.")},
      {"qrxxscla", header("Classification settings: declared with the modeling functions.")},
      {"qrxxsrul", header("Rule settings: declared with the modeling functions.")},
      {"qrxxtclu", header("Clustering tasks: declared with the modeling functions.")},
      {"qrxxtcla", header("Classification tasks: declared with the modeling functions.")},
      {"qrxxtrul", header("Rule tasks: declared with the modeling functions.")},
      {"qrxxttst", header("Test tasks: declared with the modeling functions.")},
      {"qrxxrcla", header("Classification results: declared with the modeling functions.")},
      {"qrxxmmod", header("Models: declared with the modeling functions.")},
      {"qrxxlogm", header("The modeling error log: declared with the modeling functions.")},
      {"qrxxcstp", header("Environment procedures: declared with the modeling functions.")},
      {"qrxxtbsh", header("No shared sample tables.")},
      {"qrxxtbsc", header("Sample tables of models.") + scoringTables},
      {"qrxxtbmo", header("No modeling sample tables.")},
      {"qrxxmscf", header("No table functions over the sample tables.")},
      {"qrxxmscu", header("No table functions over the sample tables.")},
      {"qrxxdsfu", header("No table functions over the sample tables.")},
      {"qrxxdtsh", header("No shared sample tables.")},
      {"qrxxdtsc", header("Drops the sample tables of models.") + dropScoringTables},
      {"qrxxdtmo", header("No modeling sample tables.")},
      {"qrxxdstp", header("Environment procedures: dropped with the modeling functions.")},
      {"qrxxdrmo", header("Drops the modeling functions and types.") + qrxPgDbToolDrops(xrows, xcount, 1) +
                       drops("TYPE", {"DM_CLASTESTTASK", "DM_RULEBLDTASK", "DM_CLASBLDTASK",
                                      "DM_CLUSBLDTASK", "DM_RULESETTINGS", "DM_CLASSETTINGS",
                                      "DM_CLUSSETTINGS", "DM_LOGICALDATASPEC", "DM_MININGDATA"})},
      {"qrxxdrsc", header("Drops the scoring functions and types.") + qrxPgDbToolDrops(rows, count, 0) +
                       qrxPgRec2XmlDrops() +
                       drops("DOMAIN", {"DM_REGRESULT", "DM_CLUSRESULT", "DM_CLASRESULT",
                                        "DM_RULEMODEL", "DM_REGRESSIONMODEL",
                                        "DM_CLUSTERINGMODEL", "DM_CLASMODEL"})},
      {"qrxxdrsh", header("Drops the shared types and the version table.") +
                       "DROP DOMAIN IF EXISTS QRXMX.DM_APPLICATIONDATA;\n"
                       "DROP TABLE IF EXISTS QRXMX.VERSION;\n"},
  };
  // With DIR "out" the first file is out/qrxxmshr.tarnex.pre. Writing stops at the first failure,
  // and the scripts written until then stay in place.
  for (const Script& script : scripts)
    if (!write((dir + "/" + script.name + ".tarnex.pre").c_str(), script.text)) return 1;
  return 0;
}

}  // namespace

// Exit codes: 0 for success or help, 1 when an output could not be written, 2 for wrong arguments.
int main(int argc, char** argv) {
  const char* const usage = "usage: qrxpgsetup SCRIPT.sql SYMBOLS.cpp | qrxpgsetup --dbtool DIR\n";
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << usage;
    return 0;
  }
  // Has to come before the next test, which refuses a first argument that starts with a dash and
  // would refuse --dbtool as well.
  if (argc == 3 && std::string(argv[1]) == "--dbtool") return writeDbToolScripts(argv[2]);
  // The count is tested first, so argv[1] is read only when it exists. A script whose name starts
  // with a dash can still be given as ./-name.
  if (argc != 3 || argv[1][0] == '-') {
    std::cerr << usage;
    return 2;
  }
  int32_t count = 0;
  const QRXUdfEntry* rows = qrxPgAllRows(&count);
  if (count < 0) throw std::bad_alloc();
  int32_t xcount = 0;
  const QRXUdfEntry* xrows = qrxxEntryTable(&xcount);
  // Both tables go into one script and one source file. The symbols are generated and written only
  // after the script was written; if they fail, the new script remains beside whatever symbols
  // file was there.
  const bool ok =
      write(argv[1], qrxPgExtensionScript(rows, count) + qrxPgExtensionScript(xrows, xcount, 1) +
                         qrxPgRec2XmlScript(false)) &&
      write(argv[2], qrxPgLinkSymbols(rows, count) + qrxPgLinkSymbols(xrows, xcount, 1, false));
  return ok ? 0 : 1;
}
