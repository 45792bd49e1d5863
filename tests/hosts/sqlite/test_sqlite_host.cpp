#include <sqlite3.h>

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
