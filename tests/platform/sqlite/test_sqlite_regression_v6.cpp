// A V6 linear-regression training result, converted to PMML, imported with
// DM_impRegModel and scored in SQL.
#include <sqlite3.h>

#include <string>

#include <gtest/gtest.h>

#include "QRXModelCache.h"
#include "QRXRegressionV6.h"
#include "QRXSqliteHost.h"
#include "test_trace_env.h"

namespace {

// Gives each test an empty in-memory database with the DM_ functions registered.
class SqliteRegressionV6 : public ::testing::Test {
 protected:
  void SetUp() override {
    te.env.unset("QRXMX_CACHE");
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(qrxSqliteRegisterAll(db, &error), SQLITE_OK) << error;
  }
  void TearDown() override {
    // sqlite3_close answers SQLITE_BUSY while a prepared statement is still open, so this check
    // also demands that each test finalizes its statements.
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    QRXModelCache::destroyModelCache();
  }

  TraceEnvironment te;
  sqlite3* db = nullptr;
};

}  // namespace

TEST_F(SqliteRegressionV6, convertedModelScoresItsCoefficients) {
  const std::string pmml = te.file("linreg.pmml");
  // The converter writes the PMML to a file, which is read back below and bound as the text to
  // import.
  ASSERT_EQ(0, qrxRegConvertV6((std::string(QRX_TEST_DATA_DIR) + "/v6/linreg.res").c_str(),
                               pmml.c_str()));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE models (model BLOB)", nullptr, nullptr, nullptr));
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "INSERT INTO models VALUES (DM_impRegModel(?1))", -1,
                                          &insert, nullptr));
  const std::string text = readFile(pmml);
  // SQLITE_TRANSIENT makes SQLite copy the text; the length leaves out the terminator.
  sqlite3_bind_text(insert, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  ASSERT_EQ(SQLITE_DONE, sqlite3_step(insert)) << sqlite3_errmsg(db);
  sqlite3_finalize(insert);

  // y = 4 + 1.5 a + 2 a^2 + 0.25 b^2 - (colour = blue), by hand:
  const struct {
    const char* a;
    const char* b;
    const char* colour;
    // Scores are rounded to whole thousandths in SQL, so 7.5 is compared as the integer 7500 and
    // no floating-point tolerance is needed.
    int thousandths;
  } rows[] = {
      {"2", "2", "blue", 15000},      // 4 + 3 + 8 + 1 - 1
      {"1", "0", "red", 7500},        // 4 + 1.5 + 2 + 0 + 0
      {"-1", "4", "green", 8500},     // 4 - 1.5 + 2 + 4, no member
      {"0.5", "-2", "blue", 5250},    // 4 + 0.75 + 0.5 + 1 - 1
  };
  sqlite3_stmt* score = nullptr;
  // The record is put together as XML from the three bound texts without escaping, so the values
  // must not contain markup characters. The table holds one model, hence one result row per
  // execution.
  ASSERT_EQ(SQLITE_OK,
            sqlite3_prepare_v2(db,
                               "SELECT CAST(ROUND(DM_getPredValue(DM_applyRegModel(model, "
                               "'<row><column name=\"a\">' || ?1 || '</column><column name=\"b\">' "
                               "|| ?2 || '</column><column name=\"colour\">' || ?3 || "
                               "'</column></row>')) * 1000) AS INTEGER) FROM models",
                               -1, &score, nullptr))
      << sqlite3_errmsg(db);
  for (const auto& r : rows) {
    // A statement that has been stepped must be reset before new values can be bound; on the first
    // pass this does nothing. SQLITE_STATIC is enough because the texts are literals.
    sqlite3_reset(score);
    sqlite3_bind_text(score, 1, r.a, -1, SQLITE_STATIC);
    sqlite3_bind_text(score, 2, r.b, -1, SQLITE_STATIC);
    sqlite3_bind_text(score, 3, r.colour, -1, SQLITE_STATIC);
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(score)) << sqlite3_errmsg(db);
    EXPECT_EQ(r.thousandths, sqlite3_column_int(score, 0)) << r.a << " " << r.b << " " << r.colour;
  }
  sqlite3_finalize(score);
}
