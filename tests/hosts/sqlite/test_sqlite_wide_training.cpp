// Training on wide categorical fields and constant fields, then scoring
// the written models in SQL: what a trainer's own passes report is what
// SQL scores, and the figures come from how the data were made.
#include <sqlite3.h>

#include <algorithm>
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
#include "test_trace_env.h"
#include "tree/TreeBuildRun.h"
#include "tree/TreeClassifierGlobal.h"

namespace {

QRXMatrixDataCursor* wideSource(const std::vector<std::vector<std::string>>& rows) {
  QRXArray<QRXString> names(QRXString(), 2);
  QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 2);
  names.addAsLast(QRXString("g"));
  types.addAsLast(QRX_FT_CATEGORICAL);
  names.addAsLast(QRXString("class"));
  types.addAsLast(QRX_FT_CATEGORICAL);
  int32_t rc = 0;
  QRXMatrix<char*> m(rc, static_cast<int32_t>(rows.size()), 2, nullptr, 0);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (int32_t c = 0; c < 2; ++c) m.setValue(static_cast<int32_t>(r + 1), c + 1, qrxNewStr(rows[r][static_cast<size_t>(c)].c_str()));
  }
  short status = 0;
  auto* source = new QRXMatrixDataCursor(status, QRXString("rows"), &names, &types, m, QRX_CT_PLAIN);
  EXPECT_EQ(0, status);
  source->allValuesAreValid(0);
  return source;
}

// Records of a field g with k values "c0".."c<k-1>" and a class "e" when
// g's number is even, else "o", with one record in 50 flipped. least is
// the fewest errors any function of g makes on them: per value, the
// smaller of its two class counts.
std::vector<std::vector<std::string>> wideRows(int n, int k, uint32_t seed, int& least) {
  std::vector<int> evenCounts(static_cast<size_t>(k), 0);
  std::vector<int> oddCounts(static_cast<size_t>(k), 0);
  std::vector<std::vector<std::string>> rows;
  uint32_t s = seed;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    const int c = static_cast<int>((s >> 8) % static_cast<uint32_t>(k));
    s = s * 1664525u + 1013904223u;
    bool even = c % 2 == 0;
    if ((s >> 8) % 50 == 0) even = !even;
    ++(even ? evenCounts : oddCounts)[static_cast<size_t>(c)];
    rows.push_back({"c" + std::to_string(c), even ? "e" : "o"});
  }
  least = 0;
  for (int c = 0; c < k; ++c) least += std::min(evenCounts[static_cast<size_t>(c)], oddCounts[static_cast<size_t>(c)]);
  return rows;
}

class SqliteWideTraining : public ::testing::Test {
 protected:
  void SetUp() override {
    te.env.unset("QRXMX_CACHE");
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv, nullptr));
    QRXString::deleteConverter(conv);
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(qrxSqliteRegisterAll(db, &error), SQLITE_OK) << error;
  }
  void TearDown() override {
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    QRXModelCache::destroyModelCache();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }
  void exec(const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "") << sql;
    sqlite3_free(error);
  }
  int64_t count(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr)) << sqlite3_errmsg(db);
    int64_t n = -1;
    if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    else ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    return n;
  }
  TraceEnvironment te;
  sqlite3* db = nullptr;
};

}  // namespace

// The errors of a PMML tree's confusion matrix: the counts off its diagonal.
int64_t confusionErrors(const std::string& pmml) {
  const size_t at = pmml.find("<X-ConfusionMatrix>");
  const size_t end = pmml.find("</X-ConfusionMatrix>");
  if (at == std::string::npos || end == std::string::npos) return -1;
  std::istringstream rows(pmml.substr(at, end - at));
  std::string line;
  int64_t errors = 0;
  int row = 0;
  while (std::getline(rows, line)) {
    const size_t open = line.find("<Array");
    if (open == std::string::npos) continue;
    std::istringstream cells(line.substr(line.find('>', open) + 1));
    int64_t cell = 0;
    for (int column = 0; cells >> cell; ++column) {
      if (column != row) errors += cell;
    }
    ++row;
  }
  return errors;
}

// The tree's test pass over its training records, the confusion matrix it
// writes and SQL over the written model all count the errors of the best
// function of g, with fewer and more values than a field's 100-value cap.
TEST_F(SqliteWideTraining, treeTestPassAndSqlAgreeForEveryNumberOfValues) {
  constexpr int kRows = 5000;
  for (int k : {100, 101, 128, 1000}) {
    SCOPED_TRACE(std::to_string(k) + " values");
    int least = 0;
    const auto rows = wideRows(kRows, k, 7, least);
    TreeClassifierGlobal global;
    global.tempDirectory = QRXString(te.dir.path().c_str());
    TreeRunParameters params(wideSource(rows), {"g"}, "class", QRX_UM_TRAINING);
    global.parameters = &params;
    std::unique_ptr<SPRINTClassifier> classifier;
    ASSERT_EQ(0, qrxTreeBuildRun(global, classifier)) << QRXMsg::getLastMessageNumber();
    ASSERT_EQ(0, classifier->testTree(0));
    EXPECT_NEAR(100.0 * least / kRows, global.errorRate, 1e-9) << "the test pass's error rate in percent";
    std::ostringstream pmml;
    ASSERT_EQ(0, qrxTreeWritePMML(global, classifier, "wide", pmml));
    const std::string text = pmml.str();
    EXPECT_EQ(least, confusionErrors(text));

    exec("DROP TABLE IF EXISTS models; DROP TABLE IF EXISTS rows");
    exec("CREATE TABLE models (name VARCHAR(20), model BLOB)");
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(SQLITE_OK,
              sqlite3_prepare_v2(db, "INSERT INTO models VALUES ('wide', DM_impClasModel(?))", -1, &st, nullptr));
    sqlite3_bind_text(st, 1, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(st)) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
    exec("CREATE TABLE rows (g VARCHAR(10), expected VARCHAR(3))");
    exec("BEGIN");
    for (const auto& r : rows) exec("INSERT INTO rows VALUES ('" + r[0] + "', '" + r[1] + "')");
    exec("COMMIT");
    const std::string predicted =
        "SELECT h.expected, DM_getPredClass(DM_applyClasModel(m.model, '<row><column name=\"g\">' || h.g || "
        "'</column></row>')) AS p FROM rows h, models m";
    EXPECT_EQ(least, count("SELECT COUNT(*) FROM (" + predicted + ") t WHERE t.p IS NULL OR t.p <> t.expected"));
    QRXModelCache::destroyModelCache();
  }
}
