/*
 * Checks how often DM_getNodeInfo parses a PMML model while a join reopens it row after row. The
 * test registers the functions on an in-memory database, stores small tree models as BLOBs and
 * compares qrxTableModelParseCount before and after each statement. The row counts show that a
 * reused parse still yields the full number of nodes.
 */
#include <sqlite3.h>

#include <string>

#include <gtest/gtest.h>

#include "QRXModelTables.h"
#include "QRXSqliteHost.h"

namespace sqlite_inspection {

// The name goes in unescaped and the test wraps the text in a single-quoted SQL literal, so it
// must hold no apostrophe or XML markup.
std::string tree(const std::string& name) {
  return "<PMML version=\"2.1\"><Header copyright=\"test\"/><DataDictionary>"
         "<DataField name=\"age\" optype=\"continuous\"/>"
         "<DataField name=\"risk\" optype=\"categorical\"/></DataDictionary>"
         "<TreeModel modelName=\"" + name + "\" functionName=\"classification\"><MiningSchema>"
         "<MiningField name=\"age\"/><MiningField name=\"risk\" usageType=\"predicted\"/>"
         "</MiningSchema><Node score=\"no\"><True/>"
         "<Node score=\"yes\"><SimplePredicate field=\"age\" operator=\"lessThan\" value=\"30\"/>"
         "</Node><Node score=\"no\"><SimplePredicate field=\"age\" operator=\"greaterOrEqual\" "
         "value=\"30\"/></Node></Node></TreeModel></PMML>";
}

int64_t count(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW) << sqlite3_errmsg(db);
  const int64_t n = sqlite3_column_int64(stmt, 0);
  // An unfinalized statement would make the closing sqlite3_close return SQLITE_BUSY.
  sqlite3_finalize(stmt);
  return n;
}

// A tree-node table joined to three rows of one model parses it once per
// statement; a second model in the rows parses once more.
TEST(SqliteInspection, reopeningOverTheSameModelParsesOnce) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  char* error = nullptr;
  ASSERT_EQ(qrxSqliteRegisterAll(db, &error), SQLITE_OK) << error;
  const std::string setup = "CREATE TABLE models (name TEXT, model BLOB);"
                            "INSERT INTO models VALUES ('a', CAST('" + tree("a") + "' AS BLOB));"
                            "INSERT INTO models SELECT 'b', model FROM models;"
                            "INSERT INTO models SELECT 'c', model FROM models WHERE name = 'a';";
  ASSERT_EQ(sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;

  const char* join = "SELECT COUNT(*) FROM models m, DM_getNodeInfo(m.model) n";
  int64_t before = qrxTableModelParseCount();
  // Three rows times three nodes, the root and its two children.
  EXPECT_EQ(count(db, join), 9);
  EXPECT_EQ(qrxTableModelParseCount(), before + 1);

  const std::string other = "INSERT INTO models VALUES ('d', CAST('" + tree("d") + "' AS BLOB))";
  ASSERT_EQ(sqlite3_exec(db, other.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  before = qrxTableModelParseCount();
  // The sort puts 'd' after the three identical models, so the model changes once: one parse for
  // that group, one for 'd', and none carried over from the earlier statement. Rows: 4 * 3 = 12.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM (SELECT * FROM models ORDER BY name) m, "
                      "DM_getNodeInfo(m.model) n"),
            12);
  EXPECT_EQ(qrxTableModelParseCount(), before + 2);
  EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

}  // namespace sqlite_inspection
