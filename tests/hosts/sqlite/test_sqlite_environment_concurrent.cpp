// The process environment under threads: connections that change settings
// through DM_setEnv and list them through DM_getEnv while others score
// through the model cache (which reads its bound and publishes itself in
// the environment), and a scoring statement that waits while the
// environment lock is held, since every read goes through that lock.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QRXEnvironment.h"
#include "QRXModelCache.h"
#include "QRXMutex.h"
#include "QRXSqliteHost.h"
#include "test_trace_env.h"

namespace {

// y = k + 2x, a model of its own for each k.
std::string envLinearPmml(int k) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\">"
         "<Header copyright=\"test\"/><DataDictionary numberOfFields=\"2\">"
         "<DataField name=\"x\" optype=\"continuous\"/><DataField name=\"y\" optype=\"continuous\"/>"
         "</DataDictionary><RegressionModel modelName=\"m\" functionName=\"regression\" "
         "modelType=\"linearRegression\" targetFieldName=\"y\"><MiningSchema>"
         "<MiningField name=\"x\"/><MiningField name=\"y\" usageType=\"predicted\"/></MiningSchema>"
         "<RegressionTable intercept=\"" +
         std::to_string(k) +
         "\"><NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"2\"/></RegressionTable>"
         "</RegressionModel></PMML>";
}

// The first column of sql's one row as text; "error: ..." when it fails.
std::string envText(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  std::string out;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    const unsigned char* t = sqlite3_column_text(stmt, 0);
    out = t != nullptr ? reinterpret_cast<const char*>(t) : "NULL";
  } else {
    out = std::string("error: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(stmt);
  return out;
}

// The predicted value of the model of k for x = 3, through the cache.
std::string envScoreSql(int k) {
  return "SELECT DM_getPredValue(DM_applyRegModel('" + envLinearPmml(k) +
         "', '<row><column name=\"x\">3</column></row>'))";
}

sqlite3* envConnection() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return nullptr;
  char* error = nullptr;
  if (qrxSqliteRegisterAll(db, &error) != SQLITE_OK) {
    sqlite3_free(error);
    sqlite3_close(db);
    return nullptr;
  }
  return db;
}

}  // namespace

TEST(SqliteEnvironmentConcurrent, settingsChangeWhileOtherConnectionsScore) {
  ScopedEnv env;
  env.set("QRX_MX_MAX_OPEN_MODELS", "2");
  env.unset("QRXMX_CACHE");
  constexpr int kSetters = 3;
  constexpr int kScorers = 3;
  constexpr int kRounds = 60;
  std::atomic<int> wrong{0};
  std::vector<std::string> errors(kSetters + kScorers);
  std::vector<std::thread> threads;
  for (int t = 0; t < kSetters; ++t) {
    threads.emplace_back([&, t] {
      sqlite3* db = envConnection();
      if (db == nullptr) {
        ++wrong;
        return;
      }
      for (int r = 0; r < kRounds; ++r) {
        // Values of changing length: the entries are replaced, not rewritten.
        const std::string value = std::string(static_cast<size_t>(r % 7), '0') + std::to_string(2 + r % 3);
        const std::string set = envText(db, "SELECT DM_setEnv('QRX_MX_MAX_OPEN_MODELS', '" + value + "')");
        const std::string list = envText(db, "SELECT DM_getEnv()");
        if (set.rfind("error", 0) == 0 || list.find("QRX_MX_MAX_OPEN_MODELS=") == std::string::npos) {
          ++wrong;
          errors[t] = set + " / " + list;
        }
      }
      sqlite3_close(db);
    });
  }
  for (int t = 0; t < kScorers; ++t) {
    threads.emplace_back([&, t] {
      sqlite3* db = envConnection();
      if (db == nullptr) {
        ++wrong;
        return;
      }
      for (int r = 0; r < kRounds; ++r) {
        const int k = t * kRounds + r;
        const std::string got = envText(db, envScoreSql(k));
        if (got != std::to_string(k + 6) + ".0") {
          ++wrong;
          errors[kSetters + t] = got;
        }
      }
      sqlite3_close(db);
    });
  }
  for (std::thread& t : threads) t.join();
  QRXModelCache::destroyModelCache();
  EXPECT_EQ(0, wrong.load());
  for (const std::string& e : errors) EXPECT_EQ("", e);
}

// A statement that reads the environment (the cache's bound, when it adds
// the model it opened) waits while another thread holds the lock.
TEST(SqliteEnvironmentConcurrent, aScoringStatementWaitsForTheEnvironmentLock) {
  ScopedEnv env;
  env.unset("QRXMX_CACHE");
  sqlite3* db = envConnection();
  ASSERT_NE(nullptr, db);
  std::future<std::string> scored;
  {
    QRXMutex held(qrxEnvironmentMutexResource());
    scored = std::async(std::launch::async, [db] { return envText(db, envScoreSql(4)); });
    // Not a measurement: the statement may not finish at all while the lock is held.
    EXPECT_EQ(std::future_status::timeout, scored.wait_for(std::chrono::milliseconds(300)));
  }
  EXPECT_EQ("10.0", scored.get());
  sqlite3_close(db);
  QRXModelCache::destroyModelCache();
}
