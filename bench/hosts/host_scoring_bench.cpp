// Scoring through the SQL hosts: one query applies a regression model to
// 100,000 rows and sums the predicted values, in SQLite, in PostgreSQL with
// a serial plan, and in PostgreSQL with a parallel plan of four workers
// (each with its own model cache). The counter rows/s compares them.
//
// The PostgreSQL cases need a server with the extension, as the target
// bench_hosts starts one:
//   cmake --build build --target bench_hosts
// Without one (no PGHOST) they are skipped with a message.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "QRXSqliteHost.h"

namespace {

constexpr int kRows = 100000;

const char* kPmml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<PMML version=\"2.1\"><Header copyright=\"bench\"/>"
    "<DataDictionary numberOfFields=\"2\"><DataField name=\"x\" optype=\"continuous\"/>"
    "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary>"
    "<RegressionModel modelName=\"bench\" functionName=\"regression\" "
    "modelType=\"linearRegression\" targetFieldName=\"y\">"
    "<MiningSchema><MiningField name=\"x\"/><MiningField name=\"y\" usageType=\"predicted\"/>"
    "</MiningSchema><RegressionTable intercept=\"1\">"
    "<NumericPredictor name=\"x\" exponent=\"1\" coefficient=\"2\"/></RegressionTable>"
    "</RegressionModel></PMML>";

// The same text in both hosts.
const char* kQuery =
    "SELECT count(*), sum(DM_getPredValue(DM_applyRegModel(m.model, "
    "'<row><column name=\"x\">' || CAST(r.x AS VARCHAR(30)) || '</column></row>'))) "
    "FROM bench_rows r, bench_model m";

// --- SQLite --------------------------------------------------------------------

bool sqliteExec(sqlite3* db, const std::string& sql, benchmark::State& state) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
  state.SkipWithError(error != nullptr ? error : "SQLite failed");
  sqlite3_free(error);
  return false;
}

void BM_SqliteScoring(benchmark::State& state) {
  sqlite3* db = nullptr;
  char* error = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK || qrxSqliteRegisterAll(db, &error) != SQLITE_OK) {
    state.SkipWithError(error != nullptr ? error : "cannot open SQLite");
    sqlite3_free(error);
    sqlite3_close(db);
    return;
  }
  const std::string pmml = std::string("'") + kPmml + "'";
  if (!sqliteExec(db,
                  "CREATE TABLE bench_rows AS WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL "
                  "SELECT i + 1 FROM s WHERE i < " + std::to_string(kRows) +
                      ") SELECT i, i / 100.0 AS x FROM s;"
                      "CREATE TABLE bench_model AS SELECT DM_impRegModel(" + pmml + ") AS model;",
                  state)) {
    sqlite3_close(db);
    return;
  }
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
  for (auto _ : state) {
    if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int64(stmt, 0) != kRows) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    benchmark::DoNotOptimize(sqlite3_column_double(stmt, 1));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.counters["rows/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SqliteScoring)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- PostgreSQL ------------------------------------------------------------------

bool pgExec(PGconn* conn, const std::string& sql, benchmark::State& state) {
  PGresult* res = PQexec(conn, sql.c_str());
  const ExecStatusType st = PQresultStatus(res);
  const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  if (!ok) state.SkipWithError(PQresultErrorMessage(res));
  PQclear(res);
  return ok;
}

// workers: 0 for the serial plan.
void pgScoring(benchmark::State& state, int workers) {
  if (std::getenv("PGHOST") == nullptr) {
    state.SkipWithError("no PostgreSQL server: run the target bench_hosts");
    return;
  }
  PGconn* conn = PQconnectdb("");
  if (PQstatus(conn) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return;
  }
  const std::string settings =
      "SET max_parallel_workers_per_gather = " + std::to_string(workers) +
      ";SET parallel_setup_cost = 0;SET parallel_tuple_cost = 0;"
      "SET min_parallel_table_scan_size = 0;";
  const char* values[] = {kPmml};
  if (!pgExec(conn,
              "SET client_min_messages = warning;DROP TABLE IF EXISTS bench_rows, bench_model;"
              "CREATE TABLE bench_rows AS SELECT i, i / 100.0 AS x FROM generate_series(1, " +
                  std::to_string(kRows) + ") AS i;ANALYZE bench_rows;" + settings,
              state)) {
    PQfinish(conn);
    return;
  }
  PGresult* made = PQexecParams(conn, "CREATE TABLE bench_model AS SELECT DM_impRegModel($1) AS model",
                                1, nullptr, values, nullptr, nullptr, 0);
  const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
  if (!ok) state.SkipWithError(PQresultErrorMessage(made));
  PQclear(made);
  if (!ok) {
    PQfinish(conn);
    return;
  }
  for (auto _ : state) {
    PGresult* res = PQexec(conn, kQuery);
    if (PQresultStatus(res) != PGRES_TUPLES_OK || std::atoi(PQgetvalue(res, 0, 0)) != kRows) {
      state.SkipWithError(PQresultErrorMessage(res));
      PQclear(res);
      break;
    }
    benchmark::DoNotOptimize(PQgetvalue(res, 0, 1));
    PQclear(res);
  }
  PQfinish(conn);
  state.counters["rows/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_PostgresSerialScoring(benchmark::State& state) { pgScoring(state, 0); }
void BM_PostgresParallelScoring(benchmark::State& state) { pgScoring(state, 4); }
BENCHMARK(BM_PostgresSerialScoring)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PostgresParallelScoring)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
