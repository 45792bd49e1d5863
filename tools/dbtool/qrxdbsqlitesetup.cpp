// qrxdbsqlitesetup: writes the set-up scripts of the database tools
// (qrxenabledb, qrxDisableDB) for an SQLite file from the registration
// tables of qrxdall, qrxrec and qrxx, and the catalog they read.
//
//   qrxdbsqlitesetup DIR
//
// An SQLite file has no schemas, types or stored routines. The tools name
// the objects of schema S as S_name (QRXMX_VERSION for QRXMX.VERSION,
// sysviews_datatypes for SYSVIEWS.DATATYPES); qrxsysviews.sql creates the
// catalog once per file: tables in which the scripts record the types with
// their sizes and every function as the SQLite host registers it, and views
// of the file's tables, columns and indexes. The functions themselves exist
// on a connection that loads the extension libqrxsqlite.so.
//
// Every statement is one line that SQLite runs again without harm (IF NOT
// EXISTS, INSERT OR REPLACE), so a second enable meets no condition; and
// none changes no row, which the driver answers with "no data".
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "QRXAtomicFile.h"
#include "QRXEntryTable.h"
#include "QRXUdfEntry.h"
#include "QRXXEntryTable.h"
#include "qrxrec.h"

namespace {

// The return value of commit() alone decides success. On failure the path goes to stderr and the
// caller gets false, so callers need no message of their own.
bool write(const std::string& path, const std::string& text) {
  // Binary mode keeps each \n as one byte on every platform, so the generated scripts are the same
  // wherever the tool runs.
  QRXAtomicFile out(path.c_str(), std::ios::binary);
  out.stream() << text;
  const bool written = out.commit();
  if (!written) std::cerr << "qrxdbsqlitesetup: cannot write " << path << '\n';
  return written;
}

std::string upper(const char* s) {
  std::string out(s);
  // toupper is undefined for negative values other than EOF, and a plain char may be signed, so
  // each byte goes through unsigned char first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Builds a complete SQL string literal, enclosing quotes included, so callers must not add their
// own. An apostrophe is doubled: it's becomes 'it''s'. An empty string becomes ''.
std::string literal(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The catalog's type name, length and locator flag of a parameter.
struct CatalogType {
  // Points at a string literal here, so the struct owns nothing and can be copied freely.
  const char* name;
  // 0 for the types that carry no size, which agrees with the default of the LENGTH columns in the
  // catalog.
  uint32_t length;
  bool locator;
};

// Several SQL types share one catalog name: DOCUMENT is recorded as CLOB, and a locator has the
// name of the type it refers to and differs only in the flag. The mapping therefore cannot be
// reversed.
CatalogType catalogType(const QRXUdfParam& p) {
  switch (p.type) {
    case QRXSqlType::VARCHAR: return {"VARCHAR", p.length, false};
    case QRXSqlType::INTEGER: return {"INTEGER", 0, false};
    case QRXSqlType::BIGINT: return {"BIGINT", 0, false};
    case QRXSqlType::SMALLINT: return {"SMALLINT", 0, false};
    case QRXSqlType::DOUBLE: return {"DOUBLE", 0, false};
    case QRXSqlType::REAL: return {"REAL", 0, false};
    case QRXSqlType::BLOB: return {"BLOB", p.length, false};
    case QRXSqlType::CLOB:
    case QRXSqlType::DOCUMENT: return {"CLOB", p.length, false};
    case QRXSqlType::BLOB_LOCATOR: return {"BLOB", p.length, true};
    case QRXSqlType::CLOB_LOCATOR: return {"CLOB", p.length, true};
  }
  // The switch has no default, so a compiler that warns about unhandled enumerators can point out
  // a new one. A value that matches no case ends here with an empty type name.
  return {"", 0, false};
}

struct Table {
  // Becomes the part before the "!" in the IMPLEMENTATION column.
  const char* library;
  // Borrowed, not owned. declared() returns pointers into this array, so it must outlive their
  // use.
  const QRXUdfEntry* rows;
  int32_t count;
};

// The rows recorded: of the rows with the same name and argument types the
// last, as a host that registers them in order keeps it.
std::vector<const QRXUdfEntry*> declared(const std::vector<Table>& tables,
                                         std::vector<const char*>& libraries) {
  // Maps a signature key to the index in all of the latest row that has it. The map spans all the
  // tables passed in, so a row of a later table also displaces an equal one of an earlier table.
  std::map<std::string, size_t> last;
  std::vector<const QRXUdfEntry*> all;
  std::vector<const char*> libs;
  for (const Table& t : tables)
    for (int32_t i = 0; i < t.count; ++i) {
      // The key is the upper-cased name plus the numeric type of each input. A function F with
      // inputs of types 1 and 12 gives "F(1,12,"; the comma after each number keeps that apart
      // from types 11 and 2. Lengths, results and the routine kind are not part of the key, so two
      // rows that differ only in those count as the same.
      std::string key = upper(t.rows[i].sqlName) + "(";
      for (int32_t j = 0; j < t.rows[i].inputCount; ++j)
        key += std::to_string(static_cast<int>(t.rows[i].inputs[j].type)) + ",";
      // Assignment, not insert(): a repeated key must move on to the newer index, or the first row
      // would win.
      last[key] = all.size();
      all.push_back(&t.rows[i]);
      libs.push_back(t.library);
    }
  // Going through flags instead of walking the map keeps the rows in table order rather than in
  // key order. For the signatures A, B, A the map holds A at 2 and B at 1, so row 0 is dropped and
  // the result is B, then the second A.
  std::vector<bool> keep(all.size(), false);
  for (const auto& k : last) keep[k.second] = true;
  std::vector<const QRXUdfEntry*> out;
  for (size_t i = 0; i < all.size(); ++i)
    if (keep[i]) {
      out.push_back(all[i]);
      // Grows in step with out, so that index i means the same row in both. The vector is not
      // cleared here, so the caller must pass an empty one.
      libraries.push_back(libs[i]);
    }
  return out;
}

// An SQL expression, not a value: it goes into the INSERT without literal() and SQLite evaluates
// it when the script runs. QRX_SQL_FENCEDOPT is a macro name inside the quotes. Text that starts
// with NOT FENCED gives 'N', anything else 'Y'.
const char* const kFenced = "CASE WHEN 'QRX_SQL_FENCEDOPT' LIKE 'NOT FENCED%' THEN 'N' ELSE 'Y' END";

// The catalog rows of the functions of one component.
std::string routines(const std::vector<Table>& tables, const char* component,
                     std::set<std::string>& specificNames) {
  // Filled by declared() in parallel with rows; libraries[r] below depends on that.
  std::vector<const char*> libraries;
  const std::vector<const QRXUdfEntry*> rows = declared(tables, libraries);
  std::string s;
  for (size_t r = 0; r < rows.size(); ++r) {
    // The specific name is part of the primary key of both routine tables, so with INSERT OR
    // REPLACE a duplicate would silently overwrite another function's row. Each repeat gets one
    // more underscore: three rows with the symbol f become f, f_ and f__. The suffix depends on
    // the order of the rows, so a changed order gives the same function another key on the next
    // enable.
    const QRXUdfEntry& e = *rows[r];
    // The symbol as it is: upper-cased, names such as UDF_CLOBIMPORT would
    // hold the external-name macros (CLOBIMP).
    std::string specific = e.symbol;
    while (!specificNames.insert(specific).second) specific += "_";
    const std::string name = literal(upper(e.sqlName));
    // Uses the symbol without the underscores added above, since those exist only to tell catalog
    // rows apart.
    const std::string implementation = literal(std::string(libraries[r]) + "!" + e.symbol);
    // COMPONENT is the last column of both tables, so one tail closes either row. The disable
    // scripts find their rows by this value.
    const std::string tail = ", " + literal(component) + ")";
    // The INSERT names no columns: the values must stay in the order and number of the
    // sysviews_functions columns in catalog(). The same holds for every other INSERT into a
    // sysviews table that this program writes.
    s += "INSERT OR REPLACE INTO sysviews_functions VALUES ('QRXMX', " + name + ", " +
         literal(specific) + ", " + kFenced + ", 'S', 'N', 'Y', " + implementation +
         ", NULL, 'C'" + tail + ";\n";
    // Builds one parenthesized row for sysviews_funcparms. Ordinal 0 describes what the routine
    // returns and the inputs count from 1. A table function gets just the word TABLE there and a
    // procedure VOID; results[0] is read only for the remaining kinds.
    const auto parm = [&](int32_t ordinal, const CatalogType& t) {
      return "('QRXMX', " + name + ", " + literal(specific) + ", " + std::to_string(ordinal) +
             ", " + literal(t.name) + ", " + std::to_string(t.length) + ", " +
             (t.locator ? "'Y'" : "'N'") + tail;
    };
    // The SQLite host calls a procedure as a function of its inputs that
    // returns nothing.
    std::string parms = e.kind == QRXRoutineKind::TABLE       ? parm(0, {"TABLE", 0, false})
                        : e.kind == QRXRoutineKind::PROCEDURE ? parm(0, {"VOID", 0, false})
                                                              : parm(0, catalogType(e.results[0]));
    // All rows of a function go into one INSERT. With two inputs it holds the ordinals 0, 1 and 2;
    // with none, ordinal 0 alone, so the VALUES list is never empty.
    for (int32_t i = 0; i < e.inputCount; ++i)
      parms += ", " + parm(i + 1, catalogType(e.inputs[i]));
    s += "INSERT OR REPLACE INTO sysviews_funcparms VALUES " + parms + ";\n";
  }
  return s;
}

// what must be a single line, because only its start gets the comment dashes; a second line would
// be run as SQL.
std::string header(const char* what) {
  return std::string("-- ") + what + "\n-- Written by qrxdbsqlitesetup for SQLite.\n\n";
}

// A distinct type: its catalog row.
std::string distinct(const char* name, const char* source, const char* size,
                     const char* component) {
  // size is left unquoted because it is a macro name that has to become a number. The other
  // arguments are quoted as they are, without literal(), so they must not contain an apostrophe.
  return std::string("('QRXMX', '") + name + "', 'T', '" + source + "', " + size + ", '" +
         component + "')";
}

// Type name and the size macro of its one attribute, XMLDATA. writeScripts() makes two catalog
// rows of each pair: the type itself with length 0, and the attribute with the size.
const char* const kStructured[][2] = {
    {"DM_MININGDATA", "QRX_SQL_MINDATA_CLOB"},   {"DM_LOGICALDATASPEC", "QRX_SQL_LOGDATA_CLOB"},
    {"DM_CLUSSETTINGS", "QRX_SQL_SETTINGS_CLOB"}, {"DM_CLASSETTINGS", "QRX_SQL_SETTINGS_CLOB"},
    {"DM_RULESETTINGS", "QRX_SQL_SETTINGS_CLOB"}, {"DM_CLUSBLDTASK", "QRX_SQL_TASK_CLOB"},
    {"DM_CLASBLDTASK", "QRX_SQL_TASK_CLOB"},      {"DM_RULEBLDTASK", "QRX_SQL_TASK_CLOB"},
    {"DM_CLASTESTTASK", "QRX_SQL_TASK_CLOB"}};

// Table name without the QRXMX_ prefix and the type of its MODEL column. The type must also be
// recorded among the scoring types, or sysviews_columns would report the column under SYSIBM.
const char* const kSampleTables[][2] = {{"CLASSIFMODELS", "DM_CLASMODEL"},
                                        {"CLUSTERMODELS", "DM_CLUSTERINGMODEL"},
                                        {"REGRESSIONMODELS", "DM_REGRESSIONMODEL"},
                                        {"RULEMODELS", "DM_RULEMODEL"}};

// The schema of a table of the file and its name in that schema.
const char* const kTableSchema =
    "CASE WHEN t.name LIKE 'QRXMX\\_%' ESCAPE '\\' THEN 'QRXMX' "
    "WHEN t.name LIKE 'SYSVIEWS\\_%' ESCAPE '\\' THEN 'SYSVIEWS' ELSE 'MAIN' END";
// The prefixes are 6 and 9 characters long, so the names start at 7 and 10: QRXMX_VERSION gives
// VERSION and sysviews_datatypes gives DATATYPES. LIKE ignores ASCII case in SQLite, which is why
// the lower-case prefix matches. The underscore is escaped because it would otherwise match any
// character. Like the schema expression, this one needs a query that calls the table t, and the
// two must test the same prefixes.
const char* const kTableName =
    "upper(CASE WHEN t.name LIKE 'QRXMX\\_%' ESCAPE '\\' THEN substr(t.name, 7) "
    "WHEN t.name LIKE 'SYSVIEWS\\_%' ESCAPE '\\' THEN substr(t.name, 10) ELSE t.name END)";

// The column order of these tables is a contract with the positional INSERTs in routines(),
// distinct() and writeScripts(). As the tables are created only if missing, a changed definition
// does not reach a file that already has them.
std::string catalog() {
  std::string s =
      "-- The catalog that the database tools read in an SQLite file. Run it once\n"
      "-- per file before the first enable:  sqlite3 FILE < qrxsysviews.sql\n"
      "-- Written by qrxdbsqlitesetup for SQLite.\n"
      "--\n"
      "-- The tools name the objects of schema S as S_name. Types and routines have\n"
      "-- no objects of their own in SQLite: the set-up scripts record them here\n"
      "-- (COMPONENT: SHARED, SCORING or MODELING), with origin 'S' and language\n"
      "-- 'C'; the functions exist on a connection that loads libqrxsqlite.so.\n"
      "CREATE TABLE IF NOT EXISTS sysviews_datatypes (TYPESCHEMA varchar(128) NOT NULL,\n"
      "  TYPENAME varchar(128) NOT NULL, METATYPE char(1) NOT NULL, SOURCENAME varchar(128),\n"
      "  LENGTH integer NOT NULL DEFAULT 0, COMPONENT varchar(16), PRIMARY KEY (TYPESCHEMA, TYPENAME));\n"
      "CREATE TABLE IF NOT EXISTS sysviews_attributes (TYPESCHEMA varchar(128) NOT NULL,\n"
      "  TYPENAME varchar(128) NOT NULL, ATTR_NAME varchar(128) NOT NULL, ATTR_TYPENAME varchar(128),\n"
      "  LENGTH integer NOT NULL DEFAULT 0, ORDINAL integer, COMPONENT varchar(16),\n"
      "  PRIMARY KEY (TYPESCHEMA, TYPENAME, ATTR_NAME));\n"
      "CREATE TABLE IF NOT EXISTS sysviews_functions (FUNCSCHEMA varchar(128) NOT NULL,\n"
      "  FUNCNAME varchar(128) NOT NULL, SPECIFICNAME varchar(128) NOT NULL, FENCED char(1),\n"
      "  ORIGIN char(1), METHOD char(1), IMPLEMENTED char(1), IMPLEMENTATION varchar(254),\n"
      "  SUBJECT_TYPENAME varchar(128), LANGUAGE varchar(8), COMPONENT varchar(16),\n"
      "  PRIMARY KEY (FUNCSCHEMA, SPECIFICNAME));\n"
      "CREATE TABLE IF NOT EXISTS sysviews_funcparms (FUNCSCHEMA varchar(128) NOT NULL,\n"
      "  FUNCNAME varchar(128) NOT NULL, SPECIFICNAME varchar(128) NOT NULL, ORDINAL integer NOT NULL,\n"
      "  TYPENAME varchar(128), LENGTH integer NOT NULL DEFAULT 0, AS_LOCATOR char(1),\n"
      "  COMPONENT varchar(16), PRIMARY KEY (FUNCSCHEMA, SPECIFICNAME, ORDINAL));\n"
      "-- The host calls a procedure as a function: these two stay empty.\n"
      "CREATE TABLE IF NOT EXISTS sysviews_procedures (PROCSCHEMA varchar(128) NOT NULL,\n"
      "  PROCNAME varchar(128) NOT NULL, SPECIFICNAME varchar(128) NOT NULL, FENCED char(1),\n"
      "  IMPLEMENTATION varchar(254), COMPONENT varchar(16), PRIMARY KEY (PROCSCHEMA, SPECIFICNAME));\n"
      "CREATE TABLE IF NOT EXISTS sysviews_procparms (PROCSCHEMA varchar(128) NOT NULL,\n"
      "  PROCNAME varchar(128) NOT NULL, SPECIFICNAME varchar(128) NOT NULL, ORDINAL integer NOT NULL,\n"
      "  TYPENAME varchar(128), LENGTH integer NOT NULL DEFAULT 0, COMPONENT varchar(16),\n"
      "  PRIMARY KEY (PROCSCHEMA, SPECIFICNAME, ORDINAL));\n"
      "-- No object of an SQLite file depends on a routine.\n";
  // WHERE 0 makes views that have the two columns but no rows, so a query on them is valid and
  // finds nothing.
  for (const char* dep : {"viewdep", "trigdep", "indexdep", "funcdep", "constdep"})
    s += std::string("CREATE VIEW IF NOT EXISTS sysviews_") + dep +
         " AS SELECT NULL AS BSCHEMA, NULL AS BNAME WHERE 0;\n";
  // A declared type is split at its first parenthesis: varchar(64) gives the name VARCHAR, and the
  // cast reads the leading digits of "64)" as 64. Without a parenthesis the length is 0. The LEFT
  // JOIN keeps columns of ordinary types, which find no recorded type and get SYSIBM. A MODEL
  // column declared as DM_CLASMODEL gets QRXMX once that type is recorded. In the index view the
  // test for the primary key comes first, since such an index is unique too and would otherwise
  // get 'U'.
  s += std::string(
           "-- The columns of the file's tables and views; a column whose declared type\n"
           "-- is a recorded type belongs to that type's schema.\n"
           "CREATE VIEW IF NOT EXISTS sysviews_columns AS\n"
           "SELECT c.TABSCHEMA, c.TABNAME, c.COLNAME, c.COLNO,\n"
           "  CASE WHEN d.TYPENAME IS NULL THEN 'SYSIBM' ELSE d.TYPESCHEMA END AS TYPESCHEMA,\n"
           "  c.TYPENAME, c.LENGTH\n"
           "FROM (SELECT ") + kTableSchema + " AS TABSCHEMA, " + kTableName + " AS TABNAME,\n"
       "  upper(p.name) AS COLNAME, p.cid AS COLNO,\n"
       "  upper(trim(CASE WHEN instr(p.type, '(') > 0 THEN substr(p.type, 1, instr(p.type, '(') - 1) ELSE p.type END)) AS TYPENAME,\n"
       "  CASE WHEN instr(p.type, '(') > 0 THEN CAST(substr(p.type, instr(p.type, '(') + 1) AS integer) ELSE 0 END AS LENGTH\n"
       "  FROM sqlite_schema t, pragma_table_info(t.name) p\n"
       "  WHERE t.type IN ('table', 'view') AND t.name NOT LIKE 'sqlite\\_%' ESCAPE '\\') c\n"
       "LEFT JOIN sysviews_datatypes d ON d.TYPESCHEMA = 'QRXMX' AND d.TYPENAME = c.TYPENAME;\n"
       "-- The indexes of the file's tables; COLNAMES as +COLUMN for each column.\n"
       "CREATE VIEW IF NOT EXISTS sysviews_indexes AS\n"
       "SELECT " + kTableSchema + " AS TABSCHEMA, " + kTableName + " AS TABNAME,\n"
       "  upper(i.name) AS INDNAME,\n"
       "  CASE WHEN i.origin = 'pk' THEN 'P' WHEN i.\"unique\" THEN 'U' ELSE 'D' END AS UNIQUERULE,\n"
       "  (SELECT group_concat('+' || upper(k.name), '') FROM pragma_index_info(i.name) k) AS COLNAMES\n"
       "FROM sqlite_schema t, pragma_index_list(t.name) i\n"
       "WHERE t.type = 'table' AND t.name NOT LIKE 'sqlite\\_%' ESCAPE '\\';\n"
       "-- A DELETE that removes no row is answered with \"no data\", which the tools\n"
       "-- take as a failure: the disable scripts name the component whose rows go\n"
       "-- here instead, and the trigger removes them.\n"
       "CREATE TABLE IF NOT EXISTS sysviews_qrxremove (COMPONENT varchar(16) NOT NULL);\n"
       "CREATE TRIGGER IF NOT EXISTS sysviews_qrxremove_rows AFTER INSERT ON sysviews_qrxremove\n"
       "BEGIN\n";
  // Each table listed here must have a COMPONENT column. A new catalog table whose rows belong to
  // a component has to be added, or its rows would outlive a disable.
  for (const char* t : {"datatypes", "attributes", "functions", "funcparms", "procedures",
                        "procparms"})
    s += std::string("  DELETE FROM sysviews_") + t + " WHERE COMPONENT = NEW.COMPONENT;\n";
  // The trigger also empties its own request table, so no requests pile up there. The INSERT that
  // fires it still adds one row each time, even when a component has nothing left to remove.
  s += "  DELETE FROM sysviews_qrxremove;\nEND;\n";
  return s;
}

int writeScripts(const std::string& dir) {
  // Reused for all three tables: each call overwrites it, so the count must be copied into its
  // Table before the next call.
  int32_t n = 0;
  const QRXUdfEntry* dall = qrxdallEntryTable(&n);
  const Table dallTable = {"qrxdall", dall, n};
  const QRXUdfEntry* rec = qrxrecEntryTable(&n);
  const Table recTable = {"qrxrec", rec, n};
  const QRXUdfEntry* x = qrxxEntryTable(&n);
  const Table xTable = {"qrxx", x, n};
  // Shared by both routines() calls below, because scoring and modeling functions go into the same
  // tables under the same schema and must not reuse a specific name.
  std::set<std::string> specificNames;

  std::string sampleTables;
  std::string dropSampleTables;
  for (const auto& t : kSampleTables) {
    // QRX_SQL_MODEL_NAME stays in the text as a macro name and must be replaced by a number before
    // SQLite runs the script.
    sampleTables += std::string("CREATE TABLE IF NOT EXISTS QRXMX_") + t[0] +
                    " (MODELNAME varchar(QRX_SQL_MODEL_NAME) NOT NULL PRIMARY KEY, MODEL " + t[1] +
                    ");\n";
    dropSampleTables += std::string("DROP TABLE IF EXISTS QRXMX_") + t[0] + ";\n";
  }
  // Both strings grow into one INSERT with many rows. The closing semicolon is added only where
  // they are placed in the qrxxdat script.
  std::string structured = "INSERT OR REPLACE INTO sysviews_datatypes VALUES ";
  std::string attributes = "INSERT OR REPLACE INTO sysviews_attributes VALUES ";
  for (size_t i = 0; i < sizeof kStructured / sizeof kStructured[0]; ++i) {
    // The separator goes before every row but the first, so no comma is left dangling at the end.
    const std::string sep = i > 0 ? ", " : "";
    structured += sep + "('QRXMX', '" + kStructured[i][0] + "', 'R', NULL, 0, 'MODELING')";
    attributes += sep + "('QRXMX', '" + kStructured[i][0] + "', 'XMLDATA', 'CLOB', " +
                  kStructured[i][1] + ", 1, 'MODELING')";
  }
  const std::string scoringTypes =
      "INSERT OR REPLACE INTO sysviews_datatypes VALUES " +
      distinct("DM_CLASMODEL", "BLOB", "QRX_SQL_CLAS_MODEL_BLOB", "SCORING") + ", " +
      distinct("DM_CLUSTERINGMODEL", "BLOB", "QRX_SQL_CLUS_MODEL_BLOB", "SCORING") + ", " +
      distinct("DM_REGRESSIONMODEL", "BLOB", "QRX_SQL_REG_MODEL_BLOB", "SCORING") + ", " +
      distinct("DM_RULEMODEL", "BLOB", "QRX_SQL_RULE_MODEL_BLOB", "SCORING") + ", " +
      distinct("DM_CLASRESULT", "VARCHAR", "QRX_SQL_RESULT_SIZE", "SCORING") + ", " +
      distinct("DM_CLUSRESULT", "VARCHAR", "QRX_SQL_RESULT_SIZE", "SCORING") + ", " +
      distinct("DM_REGRESULT", "VARCHAR", "QRX_SQL_RESULT_SIZE", "SCORING") + ";\n";
  // Needs QRXMX_VERSION, which the qrxxmshr script creates, so that script has to run before those
  // that record a version. V_KEY is the primary key, so a repeated enable replaces the value
  // instead of adding a row.
  const auto version = [](const char* key) {
    return std::string("INSERT OR REPLACE INTO QRXMX_VERSION (V_KEY, V_VALUE) VALUES ('") + key +
           "', 'QRX_ENABLE_VERSION');\n";
  };
  // Works only through the trigger of the catalog, which deletes the rows that carry this
  // component. The string must match the COMPONENT written by the enable scripts exactly,
  // including case.
  const auto remove = [](const char* component) {
    return std::string("INSERT INTO sysviews_qrxremove VALUES ('") + component + "');\n";
  };
  struct Script {
    // Base name only; the directory and the extension are added when the file is written.
    const char* name;
    std::string text;
  };
  // The entries of a braced list are evaluated in order, so the routines() call for SCORING claims
  // its specific names before the one for MODELING. If both have the same symbol, the modeling row
  // gets the underscore; swapping the entries would change that. An entry with a header alone
  // still yields a file, one that holds comments and no statement.
  const Script scripts[] = {
      {"qrxxmshr", header("The version table of the system's objects.") +
                       "CREATE TABLE IF NOT EXISTS QRXMX_VERSION (V_KEY varchar(64) NOT NULL "
                       "PRIMARY KEY, V_VALUE varchar(64));\n"},
      {"qrxxlogs", header("The error log needs no objects of its own here.")},
      {"qrxxmshd", header("Types shared by scoring and modeling.") +
                       "INSERT OR REPLACE INTO sysviews_datatypes VALUES " +
                       distinct("DM_APPLICATIONDATA", "CLOB", "QRX_SQL_DATA_CLOB", "SHARED") +
                       ";\n"},
      {"qrxxmsco", header("The scoring types and the functions of qrxdall and qrxrec.") +
                       scoringTypes + routines({dallTable, recTable}, "SCORING", specificNames) +
                       version("VL Scoring")},
      {"qrxxmscd", header("The registration mode is recorded with the functions.")},
      {"qrxxdat", header("The modeling types and the functions of qrxx.") + structured + ";\n" +
                      attributes + ";\n" + routines({xTable}, "MODELING", specificNames) +
                      version("VL Modeling")},
      {"qrxxsclu", header("Clustering settings: recorded with the modeling functions.")},
      {"qrxxscla", header("Classification settings: recorded with the modeling functions.")},
      {"qrxxsrul", header("Rule settings: recorded with the modeling functions.")},
      {"qrxxtclu", header("Clustering tasks: recorded with the modeling functions.")},
      {"qrxxtcla", header("Classification tasks: recorded with the modeling functions.")},
      {"qrxxtrul", header("Rule tasks: recorded with the modeling functions.")},
      {"qrxxttst", header("Test tasks: recorded with the modeling functions.")},
      {"qrxxrcla", header("Classification results: recorded with the modeling functions.")},
      {"qrxxmmod", header("Models: recorded with the modeling functions.")},
      {"qrxxlogm", header("The modeling error log: recorded with the modeling functions.")},
      {"qrxxcstp", header("Environment procedures: recorded with the modeling functions.")},
      {"qrxxtbsh", header("No shared sample tables.")},
      {"qrxxtbsc", header("Sample tables of models.") + sampleTables},
      {"qrxxtbmo", header("No modeling sample tables.")},
      {"qrxxmscf", header("No table functions over the sample tables.")},
      {"qrxxmscu", header("No table functions over the sample tables.")},
      {"qrxxdsfu", header("No table functions over the sample tables.")},
      {"qrxxdtsh", header("No shared sample tables.")},
      {"qrxxdtsc", header("Drops the sample tables of models.") + dropSampleTables},
      {"qrxxdtmo", header("No modeling sample tables.")},
      {"qrxxdstp", header("Environment procedures: removed with the modeling functions.")},
      {"qrxxdrmo", header("Removes the modeling types and functions.") + remove("MODELING")},
      {"qrxxdrsc", header("Removes the scoring types and functions.") + remove("SCORING")},
      {"qrxxdrsh", header("Removes the shared types and the version table.") + remove("SHARED") +
                       "DROP TABLE IF EXISTS QRXMX_VERSION;\n"},
  };
  // Stops at the first file that cannot be written; the ones before it stay in place. With the
  // directory out, the first path is out/qrxxmshr.tarnex.pre.
  for (const Script& script : scripts)
    if (!write(dir + "/" + script.name + ".tarnex.pre", script.text)) return 1;
  // The catalog text holds no QRX_SQL_ macro names, and it is written under its final name without
  // the .tarnex.pre ending.
  return write(dir + "/qrxsysviews.sql", catalog()) ? 0 : 1;
}

}  // namespace

// Exit status: 0 for success or help, 1 when a file could not be written, 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
  constexpr const char* kUsageLine = "usage: qrxdbsqlitesetup DIR\n";
  // Help counts only as the sole argument and goes to stdout. It has to be tested before the
  // directory is used, since -h would otherwise be taken for DIR.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsageLine;
    return 0;
  }
  if (argc != 2) {
    std::cerr << kUsageLine;
    return 2;
  }
  return writeScripts(argv[1]);
}
