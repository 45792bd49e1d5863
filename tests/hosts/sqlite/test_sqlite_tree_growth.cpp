// A tree grown from records that follow an exact rule, written as PMML,
// imported with DM_impClasModel and applied in SQL to a held-out table:
// every row gets the class of the rule, and a test run over the same rows
// counts no error.
#include <sqlite3.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMatrix.h"
#include "QRXMatrixDataCursor.h"
#include "QRXModelCache.h"
#include "QRXMsg.h"
#include "QRXSqliteHost.h"
#include "QRXString.h"
#include "sqlite_test_queries.h"
#include "test_trace_env.h"
#include "tree/TreeBuildRun.h"
#include "test_tree_growth_rule.h"
#include "tree/TreeClassifierGlobal.h"

namespace {

// Makes a cursor over rows held in memory. Each row must have at least three strings in the order
// x, colour, class, because the names, the types and the cells are matched by position only. The
// caller receives a raw pointer.
QRXMatrixDataCursor* treeGrowthSource(const std::vector<std::vector<std::string>>& rows) {
  QRXArray<QRXString> names(QRXString(), 3);
  QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 3);
  names.addAsLast(QRXString("x"));
  types.addAsLast(QRX_FT_CONTINUOUS);
  names.addAsLast(QRXString("colour"));
  types.addAsLast(QRX_FT_CATEGORICAL);
  names.addAsLast(QRXString("class"));
  types.addAsLast(QRX_FT_CATEGORICAL);
  int32_t rc = 0;
  QRXMatrix<char*> m(rc, static_cast<int32_t>(rows.size()), 3, nullptr, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    const int32_t row = static_cast<int32_t>(r + 1);
    // Matrix positions start at 1 and those of the vectors at 0, so rows[0][2] goes to row 1,
    // column 3.
    for (int32_t c = 0; c < 3; ++c) m.setValue(row, c + 1, qrxNewStr(rows[r][static_cast<size_t>(c)].c_str()));
  }
  short status = 0;
  auto* source = new QRXMatrixDataCursor(status, QRXString("rows"), &names, &types, m, QRX_CT_PLAIN);
  // An ASSERT would not compile here, as it returns without a value; the cursor is therefore
  // returned even when the status is wrong.
  EXPECT_EQ(0, status);
  return source;
}

// Gives each test an initialised message service and an empty database in memory with the SQL
// functions registered. The service comes first and is shut down last, after the database and the
// model cache.
class SqliteTreeGrowth : public ::testing::Test {
 protected:
  void SetUp() override {
    te.env.unset("QRXMX_CACHE");
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv,
                              nullptr));
    QRXString::deleteConverter(conv);
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(qrxSqliteRegisterAll(db, &error), SQLITE_OK) << error;
  }
  void TearDown() override {
    // SQLite refuses to close a connection that has unfinalized statements, so this also catches a
    // test that forgot one. If SetUp stopped before opening, db is still null and closing it does
    // nothing.
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    QRXModelCache::destroyModelCache();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }
  void exec(const std::string& sql) { sqliteTestExec(db, sql); }
  int64_t count(const std::string& sql) { return sqliteTestCount(db, sql); }

  TraceEnvironment te;
  sqlite3* db = nullptr;
};

}  // namespace

TEST_F(SqliteTreeGrowth, grownRuleTreeClassifiesAHeldOutTableInSql) {
  TreeClassifierGlobal global;
  global.tempDirectory = QRXString(te.dir.path().c_str());
  TreeRunParameters params(treeGrowthSource(treeGrowthRuleRows(10000, 21)), {"x", "colour"}, "class",
                           QRX_UM_TRAINING);
  global.parameters = &params;
  std::unique_ptr<SPRINTClassifier> classifier;
  ASSERT_EQ(0, qrxTreeBuildRun(global, classifier)) << QRXMsg::getLastMessageNumber();
  // A test run over the training records gives the fields their ranges
  // and statistics for the written model.
  ASSERT_EQ(0, classifier->testTree(0));

  // The test run over the held-out records: no error.
  const std::vector<std::vector<std::string>> heldOut = treeGrowthRuleRows(1000, 1234);
  std::unique_ptr<QRXMatrixDataCursor> other(treeGrowthSource(heldOut));
  // The same three fields in the same order as in training, but taken from the held-out cursor, so
  // that the test run reads its values.
  auto* fields = new QRXArray<QRXField*>(nullptr, 3);
  for (const char* name : {"x", "colour", "class"}) {
    QRXField* f = nullptr;
    other->getField(name, f);
    fields->addAsLast(f);
  }
  // testTree works on whatever fields and input global points to, so the training ones are set
  // aside and put back afterwards. They must be back before the model is written, since they carry
  // the statistics of the first test run, and global must not keep pointing to the held-out
  // cursor.
  QRXArray<QRXField*>* trainingFields = global.fields;
  QRXDataInput* training = global.dataInput;
  global.fields = fields;
  global.dataInput = other.get();
  ASSERT_EQ(0, classifier->testTree(0));
  // An exact comparison is right here, because a single wrong record out of 1000 would already
  // give a rate above zero.
  EXPECT_EQ(0.0, global.errorRate);
  delete global.fields;
  global.fields = trainingFields;
  global.dataInput = training;

  std::ostringstream pmml;
  ASSERT_EQ(0, qrxTreeWritePMML(global, classifier, "rule", pmml));

  exec("CREATE TABLE models (name VARCHAR(20), model BLOB)");
  sqlite3_stmt* st = nullptr;
  // The model text is bound as a parameter, so its quotes need no escaping. The import runs when
  // the statement is stepped, and a rejected model shows there, not at the prepare.
  ASSERT_EQ(SQLITE_OK,
            sqlite3_prepare_v2(db, "INSERT INTO models VALUES ('rule', DM_impClasModel(?))", -1, &st, nullptr));
  const std::string text = pmml.str();
  sqlite3_bind_text(st, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  EXPECT_EQ(SQLITE_DONE, sqlite3_step(st)) << sqlite3_errmsg(db);
  sqlite3_finalize(st);

  exec("CREATE TABLE heldout (id INTEGER, x DOUBLE PRECISION, colour VARCHAR(10), expected VARCHAR(3))");
  // One transaction around the 1000 inserts spares a commit for each of them.
  exec("BEGIN");
  for (size_t i = 0; i < heldOut.size(); ++i) {
    exec("INSERT INTO heldout VALUES (" + std::to_string(i) + ", " + heldOut[i][0] + ", '" + heldOut[i][1] + "', '" +
         heldOut[i][2] + "')");
  }
  exec("COMMIT");
  // Builds a small XML row from each held-out record and applies the model to it. The join has no
  // condition between the tables, so it relies on exactly one model being named 'rule'; a second
  // would double the rows.
  const std::string predicted =
      "SELECT h.expected, DM_getPredClass(DM_applyClasModel(m.model, '<row><column name=\"x\">' || "
      "CAST(h.x AS VARCHAR(30)) || '</column><column name=\"colour\">' || h.colour || '</column></row>')) AS p "
      "FROM heldout h, models m WHERE m.name = 'rule'";
  // Without this check, an empty result would pass the next one, which expects a count of zero.
  EXPECT_EQ(1000, count("SELECT COUNT(*) FROM (" + predicted + ") t"));
  // A missing prediction is asked for separately, because comparing NULL with the expected class
  // is not true and the row would go uncounted.
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM (" + predicted + ") t WHERE t.p IS NULL OR t.p <> t.expected"));
  // Makes sure the data can show a failure: a tree that never answers 'yes' would be wrong on more
  // than 100 rows.
  EXPECT_GT(count("SELECT COUNT(*) FROM heldout WHERE expected = 'yes'"), 100);
}
