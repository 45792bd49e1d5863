// Shared by the tests that train a model in process and score its PMML in
// SQL: an in-memory SQLite database with the scoring functions, the
// thread's messages written to a file the test can read, and the fields'
// statistics of a record source (matrixTable gives one over rows of texts).
#ifndef QRX_TRAINED_IN_SQL_H
#define QRX_TRAINED_IN_SQL_H

#include <sqlite3.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMatrixDataCursor.h"
#include "QRXMsg.h"
#include "QRXSqliteHost.h"
#include "QRXStatisticsMethods.h"
#include "QRXString.h"
#include "data/test_memory_tables.h"
#include "../sqlite/sqlite_test_queries.h"
#include "test_trace_env.h"

// The statistics of the named fields (all of them for none) from passes
// over the source until they are complete, as a mining run computes them
// before training.
inline void trainedStatistics(QRXDataInput& source, const std::vector<const char*>& names = {}) {
  QRXInStatisticsFilter filter(&source);
  QRXArray<char*> chosen(nullptr, 2);
  for (const char* n : names) chosen.addAsLast(const_cast<char*>(n));
  if (!names.empty()) filter.setWithStatistics(&chosen);
  ASSERT_EQ(0, filter.open());
  for (int pass = 0; pass < 4; ++pass) {
    while (filter.getNextRecord()) {
    }
    ASSERT_EQ(0, filter.rewind());
    if (filter.statisticsCompleted()) break;
  }
  filter.close();
}

class TrainedInSql : public ::testing::Test {
 protected:
  void SetUp() override {
    te.env.unset("QRXMX_CACHE");
    QRXString::setDefaultConverter("UTF-8");
    messageFile = te.dir.path() + "/messages.txt";
    startMessages();
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    char* error = nullptr;
    ASSERT_EQ(qrxSqliteRegisterAll(db, &error), SQLITE_OK) << error;
  }
  // The thread's message instance anew, writing to the message file; the
  // SQL functions leave one of their own behind.
  void startMessages() {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_UDF, "test", QRXCallId(), nullptr, messageFile.c_str(), nullptr, nullptr,
                              conv, nullptr));
    QRXString::deleteConverter(conv);
  }
  void TearDown() override {
    EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }
  void exec(const std::string& sql) { sqliteTestExec(db, sql); }
  int64_t count(const std::string& sql) { return sqliteTestCount(db, sql); }
  double real(const std::string& sql) { return sqliteTestReal(db, sql); }
  // Imports the PMML text as the model named name of the table models,
  // created on first use, by the import function given (DM_impClasModel...).
  // The opened models are cached by the host's library, which this program
  // does not reach: every model gets a name of its own.
  void importModel(const char* function, const std::string& name, const std::string& pmml) {
    exec("CREATE TABLE IF NOT EXISTS models (name VARCHAR(20), model BLOB)");
    exec("DELETE FROM models WHERE name = '" + name + "'");
    sqlite3_stmt* st = nullptr;
    const std::string sql = "INSERT INTO models VALUES ('" + name + "', " + function + "(?))";
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr)) << sqlite3_errmsg(db);
    sqlite3_bind_text(st, 1, pmml.c_str(), static_cast<int>(pmml.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(SQLITE_DONE, sqlite3_step(st)) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
  }
  // The lines of the message file that carry the message number.
  std::vector<std::string> messageLines(int number) const {
    std::vector<std::string> lines;
    std::ifstream in(messageFile);
    const std::string key = std::to_string(number) + ":";
    for (std::string line; std::getline(in, line);) {
      if (line.find(key) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  TraceEnvironment te;
  std::string messageFile;
  sqlite3* db = nullptr;
};

#endif
