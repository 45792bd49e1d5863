// Threads with their own SQLite connections score through one process-wide
// model cache that holds at most 2 models while 3 are in use: models are
// evicted and opened again under the threads' feet, and every value stays
// right.
#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QRXModelCache.h"
#include "QRXSqliteHost.h"
#include "test_trace_env.h"

namespace {

// y = k + 2x.
std::string linearPmml(int k) {
  // k goes into both the model name and the intercept, so k = 3 gives model "m3" with intercept 3,
  // and a result computed with another k's model shows up as a different sum.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\">"
         "<Header copyright=\"test\"/><DataDictionary numberOfFields=\"2\">"
         "<DataField name=\"x\" optype=\"continuous\"/><DataField name=\"y\" optype=\"continuous\"/>"
         "</DataDictionary><RegressionModel modelName=\"m" +
         std::to_string(k) +
         "\" functionName=\"regression\" modelType=\"linearRegression\" targetFieldName=\"y\">"
         "<MiningSchema><MiningField name=\"x\"/><MiningField name=\"y\" usageType=\"predicted\"/>"
         "</MiningSchema><RegressionTable intercept=\"" +
         std::to_string(k) +
         "\"><NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"2\"/></RegressionTable>"
         "</RegressionModel></PMML>";
}

// The message is not returned: on false the caller reads sqlite3_errmsg before it uses the
// connection again.
bool exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The one-value result of sql, or -1 after an error.
double value(sqlite3* db, const std::string& sql, std::string& error) {
  sqlite3_stmt* stmt = nullptr;
  double v = -1;
  // error is written only on failure, so a later good round does not clear it. The message is read
  // before the finalize below, which accepts the null stmt left by a failed prepare.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    v = sqlite3_column_double(stmt, 0);
  else
    error = sqlite3_errmsg(db);
  sqlite3_finalize(stmt);
  return v;
}

TEST(SqliteApplyConcurrent, eightConnectionsShareACacheOfTwo) {
  ScopedEnv env;
  // Set before any thread starts, so that no thread scores under another bound.
  env.set("QRX_MX_MAX_OPEN_MODELS", "2");
  env.unset("QRXMX_CACHE");
  constexpr int kThreads = 8;
  constexpr int kPoints = 40;
  constexpr int kRounds = 6;
  std::atomic<int> wrong{0};
  // Sized up front: each thread writes only its own element, so the strings need no lock.
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      sqlite3* db = nullptr;
      sqlite3_open(":memory:", &db);
      char* error = nullptr;
      if (qrxSqliteRegisterAll(db, &error) != SQLITE_OK) {
        errors[t] = "register";
        sqlite3_free(error);
        sqlite3_close(db);
        return;
      }
      // The first failure stops all later statements, so sqlite3_errmsg below still describes it.
      bool ok = exec(db, "CREATE TABLE models (k INTEGER, model BLOB)") &&
                exec(db, "CREATE TABLE points (x DOUBLE PRECISION)");
      for (int k = 1; ok && k <= 3; ++k)
        ok = exec(db, "INSERT INTO models VALUES (" + std::to_string(k) + ", DM_impRegModel('" +
                          linearPmml(k) + "'))");
      for (int x = 0; ok && x < kPoints; ++x)
        ok = exec(db, "INSERT INTO points VALUES (" + std::to_string(x) + ")");
      if (!ok) errors[t] = sqlite3_errmsg(db);
      for (int round = 0; ok && round < kRounds; ++round) {
        // Thread 0 takes k = 1, 2, 3, 1, 2, 3 and thread 1 starts at 2, so neighbouring threads
        // ask for different models in the same round.
        const int k = (t + round) % 3 + 1;
        // The points are 0 to 39, so 2x adds up to 40 * 39 = 1560 and k = 1 must give 1600. These
        // whole numbers are exact in a double, which allows the plain comparison; the -1 of a
        // failed query counts as wrong too.
        const double sum = value(
            db,
            "SELECT SUM(DM_getPredValue(DM_applyRegModel(m.model, '<row><column name=\"x\">' || "
            "CAST(p.x AS VARCHAR(30)) || '</column></row>'))) FROM points p, models m WHERE m.k = " +
                std::to_string(k),
            errors[t]);
        // sum over x of k + 2x
        if (sum != kPoints * k + kPoints * (kPoints - 1)) ++wrong;
      }
      sqlite3_close(db);
    });
  }
  // The joins must come first: the checks read what the threads wrote, and the cache is destroyed
  // at the end.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ("", errors[t]) << "thread " << t;
  EXPECT_EQ(0, wrong.load());
  int32_t cached = 0;
  // Only the count put into cached matters; the returned array is the caller's to delete.
  delete[] QRXModelCache::getModelCache()->getCacheIds(cached, 0);
  EXPECT_LE(cached, 2);
  QRXModelCache::destroyModelCache();
}

}  // namespace
