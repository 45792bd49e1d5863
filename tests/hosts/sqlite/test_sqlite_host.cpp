#include <sqlite3.h>

#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXSqliteHost.h"
#include "test_udf_probe.h"

namespace {

const QRXUdfEntry kProbes[] = {kProbeScalar, kProbeTable};

class SqliteHost : public ::testing::Test {
 protected:
  void SetUp() override {
    probeCallTypes().clear();
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(qrxSqliteRegisterAll(db, &error), SQLITE_OK) << error;
    ASSERT_EQ(qrxSqliteRegister(db, kProbes, 2, &error), SQLITE_OK) << error;
  }
  void TearDown() override {
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    EXPECT_EQ(probeLiveStates(), 0);
  }

  // The rows of sql as "a|b" texts; the error text when it fails.
  std::vector<std::string> rows(const std::string& sql, std::string* error = nullptr) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      if (error != nullptr) *error = sqlite3_errmsg(db);
      return out;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const unsigned char* t = sqlite3_column_text(stmt, i);
        row += (i > 0 ? "|" : "") + (t == nullptr ? std::string("NULL") : std::string(reinterpret_cast<const char*>(t)));
      }
      out.push_back(row);
    }
    if (rc != SQLITE_DONE && error != nullptr) *error = sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    return out;
  }

  sqlite3* db = nullptr;
};

TEST_F(SqliteHost, scalarWithFinalCallSeesOneSequencePerStatement) {
  const std::string sql = "WITH t(v) AS (VALUES (1), (2), (3)) SELECT qrx_probe('x', v) FROM t";
  EXPECT_EQ(rows(sql), (std::vector<std::string>{"1.0", "2.0", "3.0"}));
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, 0, 0, 1}));

  // The same statement run twice: a fresh scratchpad and a final call each time.
  probeCallTypes().clear();
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  for (int run = 0; run < 2; ++run) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, 0, 0, 1, -1, 0, 0, 1}));
}

TEST_F(SqliteHost, statementLeftEarlyStillGetsItsFinalCall) {
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "WITH t(v) AS (VALUES (1), (2), (3)) SELECT qrx_probe('x', v) FROM t", -1,
                               &stmt, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  sqlite3_finalize(stmt);
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, 1}));
}

// A program's statement left by an exception of its own (its rows found no
// memory) is finalised and its connection closed on the way out: its

// The connection's trace callback is the application's: a statement keeps
// one sequence (its scratchpad across the rows, one final call) whatever
// the application sets there, before the statement or while it runs.
int hostTraceEvents = 0;
int hostCountTrace(unsigned, void*, void*, void*) {
  ++hostTraceEvents;
  return 0;
}

TEST_F(SqliteHost, aStatementKeepsItsSequenceWhateverTraceCallbackTheApplicationSets) {
  const char* sql = "WITH t(v) AS (VALUES (1), (2), (3)) SELECT qrx_probe('x', v) FROM t";
  struct Case {
    const char* name;
    unsigned mask;  // 0: no callback
    bool whileRunning;
  } cases[] = {{"callback for every event", SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE | SQLITE_TRACE_ROW, false},
               {"callback for statements only", SQLITE_TRACE_STMT, false},
               {"callback removed", 0, false},
               {"callback set after the first row", SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, true},
               {"callback removed after the first row", 0, true}};
  for (const Case& c : cases) {
    probeCallTypes().clear();
    hostTraceEvents = 0;
    sqlite3_trace_v2(db, c.whileRunning ? SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE : c.mask,
                     c.whileRunning || c.mask != 0 ? hostCountTrace : nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK);
    std::vector<double> values;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      values.push_back(sqlite3_column_double(stmt, 0));
      if (c.whileRunning && values.size() == 1)
        sqlite3_trace_v2(db, c.mask, c.mask != 0 ? hostCountTrace : nullptr, nullptr);
    }
    EXPECT_EQ(probeLiveStates(), 0) << c.name;  // the statement's end freed its state
    sqlite3_finalize(stmt);
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3})) << c.name;
    EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, 0, 0, 1})) << c.name;
    if (c.mask != 0 || c.whileRunning) {
      EXPECT_GT(hostTraceEvents, 0) << c.name;
    }
  }
}

// Loading the functions leaves a callback that the application set before
// in place.
TEST(SqliteHostTrace, registrationKeepsTheApplicationsTraceCallback) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  hostTraceEvents = 0;
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, hostCountTrace, nullptr);
  char* error = nullptr;
  ASSERT_EQ(qrxSqliteRegisterAll(db, &error), SQLITE_OK) << error;
  ASSERT_EQ(sqlite3_exec(db, "SELECT 1; SELECT 2", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(hostTraceEvents, 2);
  EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

// A statement whose slot for the host's run holds another extension's data
// (SQLite's auxiliary data of the statement under the same number): each
// call runs alone, with its first and final call, and gives its result.
int hostForeignRun = 0;
void hostTakeRunSlot(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_set_auxdata(ctx, -0x51525831, &hostForeignRun, nullptr);
  sqlite3_result_value(ctx, argv[0]);
}
TEST_F(SqliteHost, aCallWhoseStatementCannotKeepItsRunRunsAlone) {
  ASSERT_EQ(sqlite3_create_function(db, "take_run_slot", 1, SQLITE_UTF8, nullptr, hostTakeRunSlot, nullptr,
                                    nullptr),
            SQLITE_OK);
  EXPECT_EQ(rows("WITH t(v) AS (VALUES (1), (2), (3)) SELECT take_run_slot(v), qrx_probe('x', v) FROM t"),
            (std::vector<std::string>{"1|1.0", "2|1.0", "3|1.0"}));
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, 1, -1, 1, -1, 1}));
}

// Statements stepped in turn on one connection each keep their own
// sequence, and each ends with its own final call; so does each run of a
// trigger's program.
TEST_F(SqliteHost, statementsSteppedInTurnKeepTheirOwnSequences) {
  const char* sql = "WITH t(v) AS (VALUES (1), (2), (3)) SELECT qrx_probe('x', v) FROM t";
  sqlite3_stmt* a = nullptr;
  sqlite3_stmt* b = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &a, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &b, nullptr), SQLITE_OK);
  std::vector<double> seen;
  for (sqlite3_stmt* s : {a, b, a, b}) {
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    seen.push_back(sqlite3_column_double(s, 0));
  }
  sqlite3_finalize(a);
  ASSERT_EQ(sqlite3_step(b), SQLITE_ROW);
  seen.push_back(sqlite3_column_double(b, 0));
  sqlite3_finalize(b);
  EXPECT_EQ(seen, (std::vector<double>{1, 1, 2, 2, 3}));
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, -1, 0, 0, 1, 0, 1}));

  probeCallTypes().clear();
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t(v INTEGER); CREATE TABLE seen(n REAL);"
                         "CREATE TRIGGER t_probe AFTER INSERT ON t BEGIN "
                         "INSERT INTO seen SELECT qrx_probe('x', NEW.v) FROM (VALUES (1), (2)); END;"
                         "INSERT INTO t VALUES (1), (2)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(probeLiveStates(), 0);
  EXPECT_EQ(rows("SELECT n FROM seen"), (std::vector<std::string>{"1.0", "2.0", "1.0", "2.0"}));
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, 0, 1, -1, 0, 1}));
}
// function gets the final call and frees what it kept for the statement.
TEST(SqliteHostHandles, aStatementLeftByAnExceptionStillGetsItsFinalCall) {
  probeCallTypes().clear();
  bool thrown = false;
  try {
    QRXSqliteConnection connection;
    ASSERT_EQ(sqlite3_open(":memory:", &connection.db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(qrxSqliteRegisterAll(connection.db, &error), SQLITE_OK) << error;
    ASSERT_EQ(qrxSqliteRegister(connection.db, kProbes, 2, &error), SQLITE_OK) << error;
    QRXSqliteStatement statement;
    ASSERT_EQ(sqlite3_prepare_v2(connection.db,
                                 "WITH t(v) AS (VALUES (1), (2), (3)) SELECT qrx_probe('x', v) FROM t",
                                 -1, &statement.stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement.stmt), SQLITE_ROW);
    EXPECT_EQ(probeLiveStates(), 1);
    throw std::bad_alloc();
  } catch (const std::bad_alloc&) {
    thrown = true;
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, 1}));
  EXPECT_EQ(probeLiveStates(), 0);
}

TEST_F(SqliteHost, errorsFailTheStatementAndWarningsAreKept) {
  std::string error;
  rows("SELECT qrx_probe('fail', 1)", &error);
  EXPECT_NE(error.find("SQLSTATE 38M01: E 9998: probe failure"), std::string::npos) << error;

  error.clear();
  EXPECT_EQ(rows("SELECT qrx_probe('warn', 1)", &error), (std::vector<std::string>{"1.0"}));
  EXPECT_EQ(error, "");
  EXPECT_EQ(rows("SELECT qrx_last_sqlstate()"),
            (std::vector<std::string>{"SQLSTATE 01HM0: W 9999: probe warning"}));
  EXPECT_EQ(rows("SELECT qrx_last_sqlstate()"), (std::vector<std::string>{"NULL"}));
  rows("SELECT qrx_probe('warn', 1)");
  EXPECT_EQ(qrxSqliteTakeWarnings(db),
            (std::vector<std::string>{"SQLSTATE 01HM0: W 9999: probe warning"}));
}

TEST_F(SqliteHost, argumentsThatDoNotFitAreRefused) {
  struct Case {
    const char* sql;
    const char* state;
  } cases[] = {{"SELECT qrx_probe('01234567890', 1)", "SQLSTATE 22001"},
               {"SELECT qrx_probe('x', 3000000000)", "SQLSTATE 22003"},
               {"SELECT qrx_probe('x', 'seven')", "SQLSTATE 22018"},
               {"SELECT qrx_probe('x', 1.5)", "SQLSTATE 22018"},
               {"SELECT DM_closeModelNoCache(1)", "SQLSTATE 38M01: E 8940"}};
  for (const Case& c : cases) {
    std::string error;
    rows(c.sql, &error);
    EXPECT_NE(error.find(c.state), std::string::npos) << c.sql << ": " << error;
  }
  EXPECT_EQ(rows("SELECT qrx_probe('x', '7'), qrx_probe(NULL, 2.0)"),
            (std::vector<std::string>{"1.0|1.0"}));
}

TEST_F(SqliteHost, databaseInformationCarriesUserAndCodePage) {
  const std::vector<std::string> r = rows("SELECT qrx_probe('authid', 1) > 1208000");
  EXPECT_EQ(r, (std::vector<std::string>{"1"}));
}

TEST_F(SqliteHost, tableFunctionRunsItsCallSequence) {
  EXPECT_EQ(rows("SELECT i, s FROM qrx_probe_rows(2)"),
            (std::vector<std::string>{"0|row 0", "1|row 1"}));
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-2, -1, 0, 0, 0, 1, 2}));

  probeCallTypes().clear();
  EXPECT_TRUE(rows("SELECT * FROM qrx_probe_rows(0)").empty());
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-2, -1, 0, 1, 2}));

  // A correlated argument scans again: close and open between the scans.
  probeCallTypes().clear();
  EXPECT_EQ(rows("WITH t(v) AS (VALUES (1), (2)) SELECT v, i FROM t, qrx_probe_rows(t.v)"),
            (std::vector<std::string>{"1|0", "2|0", "2|1"}));
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-2, -1, 0, 0, 1, -1, 0, 0, 0, 1, 2}));

  std::string error;
  rows("SELECT * FROM qrx_probe_rows", &error);
  EXPECT_FALSE(error.empty());
  rows("SELECT * FROM DM_getOpenModelsNoCache()", &error);
  EXPECT_NE(error.find("SQLSTATE 38M01: E 8940"), std::string::npos) << error;
}

TEST_F(SqliteHost, resultFunctionsRunAsSql) {
  EXPECT_EQ(rows("SELECT DM_getPredClass('<ClassId>yes</ClassId>'), "
                 "DM_getPredClass('<ClassId/>'), DM_getPredClass(NULL)"),
            (std::vector<std::string>{"yes|NULL|NULL"}));
}

// Text results of every length up to the result area's 256 bytes come back
// whole (also when they fill the area and no terminator follows within it);
// a longer one does not fit and gives NULL.
TEST_F(SqliteHost, textResultsUpToTheirCapacityComeBackWhole) {
  sqlite3_stmt* stmt = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db,
                                          "SELECT DM_getPredClass('<ClassId>' || ?1 || '</ClassId>'), "
                                          "length(DM_getPredClass('<ClassId>' || ?1 || '</ClassId>'))",
                                          -1, &stmt, nullptr));
  for (const size_t n : {0u, 1u, 255u, 256u, 257u}) {
    std::string label;
    for (size_t i = 0; i < n; ++i) label += static_cast<char>('a' + i % 26);
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, label.data(), static_cast<int>(label.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(stmt)) << n;
    if (n > 256) {
      EXPECT_EQ(SQLITE_NULL, sqlite3_column_type(stmt, 0)) << n;
      continue;
    }
    ASSERT_EQ(SQLITE_TEXT, sqlite3_column_type(stmt, 0)) << n;
    EXPECT_EQ(label, std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                 static_cast<size_t>(sqlite3_column_bytes(stmt, 0))))
        << n;
    EXPECT_EQ(static_cast<int64_t>(n), sqlite3_column_int64(stmt, 1)) << n;
  }
  sqlite3_finalize(stmt);
}

}  // namespace

namespace {

// REC2XML's calls as qrxsql hands them to SQLite: each column argument gets
// its name before it; anything that is not a plain call over columns stays.
TEST(SqliteRec2XmlNames, callsOverColumnsNameTheirColumns) {
  const struct {
    const char* sql;
    const char* rewritten;
  } cases[] = {
      {"SELECT REC2XML(1,'COLATTVAL','', d.age, d.\"in\"\"c\") FROM t d",
       "SELECT qrx_rec2xml(1,'COLATTVAL','', 'age', d.age, 'in\"c', d.\"in\"\"c\") FROM t d"},
      // Names kept as written, quotes of every kind, a quote in a literal
      // doubled, up to schema.table.column.
      {"select rec2xml(1, 'COLATTVAL', '',\n  main.t.Age, [it's], `b``q`)",
       "select qrx_rec2xml(1, 'COLATTVAL', '',\n  'Age', main.t.Age, 'it''s', [it's], 'b`q', `b``q`)"},
      // No column: the function of the named form all the same.
      {"SELECT REC2XML(1,'COLATTVAL','')", "SELECT qrx_rec2xml(1,'COLATTVAL','')"},
      // Inside other calls, two in one statement, a comment before the
      // parenthesis.
      {"SELECT f(REC2XML /* x */ (1,'COLATTVAL','',a)), REC2XML(1,'COLATTVAL','',b)",
       "SELECT f(qrx_rec2xml /* x */ (1,'COLATTVAL','','a', a)), qrx_rec2xml(1,'COLATTVAL','','b', b)"},
      // Left as written: an expression, a literal, four name parts, a call
      // that does not end, and REC2XML in a string, a comment or as a name.
      {"SELECT REC2XML(1,'COLATTVAL','', age + 1)", nullptr},
      {"SELECT REC2XML(1,'COLATTVAL','', 'age')", nullptr},
      {"SELECT REC2XML(1,'COLATTVAL','', a.b.c.d)", nullptr},
      {"SELECT REC2XML(1,'COLATTVAL','', age", nullptr},
      {"SELECT 'REC2XML(1,''COLATTVAL'','''', a)' -- REC2XML(1,'COLATTVAL','', a)", nullptr},
      {"SELECT \"REC2XML\"(1,'COLATTVAL','', a), rec2xml FROM t", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.rewritten != nullptr ? c.rewritten : c.sql, qrxSqliteNameRec2XmlColumns(c.sql)) << c.sql;
  }
}

TEST_F(SqliteHost, rec2xmlNeedsTheNamesAndTheNamedFormChecksItsArguments) {
  std::string error;
  EXPECT_TRUE(rows("SELECT REC2XML(1, 'COLATTVAL', '', 5)", &error).empty());
  EXPECT_NE(std::string::npos, error.find("SQLite does not tell a function the names of its argument columns"));
  const struct {
    const char* sql;
    const char* result;
    const char* error;
  } cases[] = {
      // An integer, a real as DM_applData writes it, a text, a blob's bytes, NULL.
      {"SELECT qrx_rec2xml(1, 'COLATTVAL', '', 'i', 7, 'r', 2.5, 'e', 1e-7, 't', 'a<b', 'b', X'4142', 'n', NULL)",
       "<row><column name=\"i\">7</column><column name=\"r\">2.5</column><column name=\"e\">1e-07</column>"
       "<column name=\"t\">a&lt;b</column><column name=\"b\">AB</column><column name=\"n\" null=\"true\"/></row>",
       nullptr},
      {"SELECT qrx_rec2xml(1, 'COLATTVAL', 'rec')", "<rec></rec>", nullptr},
      {"SELECT qrx_rec2xml(1, 'colattval', '', 'x', 1)", nullptr, "REC2XML: the format must be 'COLATTVAL'"},
      {"SELECT qrx_rec2xml(1, 'COLATTVAL', '', 'x')", nullptr, "REC2XML: the arguments are"},
      {"SELECT qrx_rec2xml(1, 'COLATTVAL')", nullptr, "REC2XML: the arguments are"},
  };
  for (const auto& c : cases) {
    error.clear();
    const std::vector<std::string> got = rows(c.sql, &error);
    if (c.result != nullptr) {
      EXPECT_EQ(got, std::vector<std::string>{c.result}) << c.sql;
    } else {
      EXPECT_NE(std::string::npos, error.find(c.error)) << c.sql << ": " << error;
    }
  }
}

// Through SQL, every control character: tab, line feed and carriage return
// come back from the where clause as they were set, the others are refused
// with 5004 (character and position) and the statement fails.
TEST_F(SqliteHost, whereClausesKeepWhatADocumentHoldsAndRefuseTheRest) {
  const std::string set = "DM_setWhereClause(DM_defMiningData('', 't'), 'x' || char(";
  const char* hex = "0123456789ABCDEF";
  for (int c = 1; c < 0x20; ++c) {
    const std::string n = std::to_string(c);
    std::string error;
    const std::vector<std::string> got =
        rows("SELECT DM_getWhereClause(" + set + n + ") || 'y')) = 'x' || char(" + n + ") || 'y'", &error);
    if (c == 0x09 || c == 0x0A || c == 0x0D) {
      EXPECT_EQ(got, (std::vector<std::string>{"1"})) << c << ": " << error;
      continue;
    }
    const std::string expected = std::string("SQLSTATE 38M01: E 5004: WHERECLAUSE holds the character U+00") +
                                 hex[c >> 4] + hex[c & 15] + " at position 2";
    EXPECT_NE(error.find(expected), std::string::npos) << c << ": " << error;
    EXPECT_TRUE(got.empty()) << c;
  }
  std::string error;
  rows("SELECT " + set + "65535) || 'y')", &error);
  EXPECT_NE(error.find("E 5004: WHERECLAUSE holds the character U+FFFF at position 2"), std::string::npos) << error;
  const std::string entities = "'a &amp; b &lt; c &#10; &quot; & < > \" '' d'";
  EXPECT_EQ(rows("SELECT DM_getWhereClause(DM_setWhereClause(DM_defMiningData('', 't'), " + entities + ")) = " +
                 entities),
            (std::vector<std::string>{"1"}));
}

}  // namespace

namespace {

void interruptNow(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_interrupt(sqlite3_context_db_handle(ctx));
  sqlite3_result_int(ctx, 1);
}

}  // namespace

// An interrupt of the connection while an import reads a long text ends
// the import where its reading looks for one: the statement fails as
// SQLite fails an interrupted one, without its row, and the connection
// goes on.
TEST_F(SqliteHost, anInterruptEndsALongImportAndTheConnectionGoesOn) {
  ASSERT_EQ(sqlite3_create_function(db, "interrupt_now", 0, SQLITE_UTF8, nullptr, interruptNow, nullptr, nullptr),
            SQLITE_OK);
  std::string pmml = "<PMML version=\"2.1\"><Header/><Extension>";
  for (int i = 0; i < 300000; ++i) pmml += "<a/>";
  pmml += "</Extension><DataDictionary><DataField name=\"a\" optype=\"continuous\"/>"
          "<DataField name=\"c\" optype=\"categorical\"><Value value=\"x\"/></DataField></DataDictionary>"
          "<TreeModel functionName=\"classification\"><MiningSchema><MiningField name=\"a\"/>"
          "<MiningField name=\"c\" usageType=\"predicted\"/></MiningSchema>"
          "<Node score=\"x\"><True/></Node></TreeModel></PMML>";
  std::string error;
  const std::vector<std::string> got = rows("SELECT interrupt_now(), length(DM_impClasModel('" + pmml + "'))", &error);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ("interrupted", error);
  EXPECT_EQ(rows("SELECT 1"), (std::vector<std::string>{"1"}));
}
