// Scoring through the SQL hosts: in SQLite one query applies a regression
// model to 100,000 rows and sums the predicted values; in PostgreSQL a tree
// scores 2,000,000 rows beside the query that builds only their record
// texts, serially and in parallel plans (see below). In both, one result of
// a clustering model read by one getter and by seven, in the subquery form
// that the hosts flatten into one apply call per getter, and beside it the
// same subquery kept whole by OFFSET 0 (one apply call per row: what the
// getters alone cost), with the cache and without it.
//
// The PostgreSQL cases need a server with the extension, as the target
// bench_hosts starts one:
//   cmake --build build --target bench_hosts
// Without one (no PGHOST) they are skipped with a message.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include "../bench_models.h"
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

// Runs query (count, sum) once per iteration, checking it counted rows,
// and closes the database.
void sqliteTimed(benchmark::State& state, sqlite3* db, const std::string& query, int rows) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr);
  for (auto _ : state) {
    if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_int64(stmt, 0) != rows) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    benchmark::DoNotOptimize(sqlite3_column_double(stmt, 1));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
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
  sqliteTimed(state, db, kQuery, kRows);
  state.counters["rows/s"] = benchmark::Counter(kRows, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SqliteScoring)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Several getters of one result -------------------------------------------------
// The V6 demographic clustering model of the samples (its import directory is
// samples/), over rows whose consecutive records differ.

constexpr int kGetterRows = 100000;

const char* kGetterTable =
    "CREATE TABLE getter_rows AS WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s "
    "WHERE i < 100000) SELECT i, '<row><column name=\"colour\">' || CASE i % 3 WHEN 0 THEN 'red' "
    "WHEN 1 THEN 'green' ELSE 'blue' END || '</column><column name=\"size\">' || "
    "CAST(i % 4 + 1 AS VARCHAR(10)) || '</column><column name=\"age\">' || "
    "CAST(15 + i % 50 AS VARCHAR(10)) || '</column></row>' AS rec FROM s;"
    "CREATE TABLE getter_model AS SELECT DM_impClusFile('v6/demo_clusters.res') AS model;";

// The getters' sum over the rows, with `getters` getters of one result,
// applied with the cache or without (each call site opens the model); kept
// whole, the subquery is not flattened into the outer query (SQLite needs a
// LIMIT for an OFFSET).
std::string getterQuery(int getters, bool uncached, bool whole, bool sqlite) {
  const char* all[] = {"DM_getClusterID(r)",   "DM_getClusScore(r)",  "DM_getClusQuality(r)",
                       "DM_getClusterID2(r)",  "DM_getClusScore2(r)", "DM_getClusQuality2(r)",
                       "DM_getClusConfidence(r)"};
  std::string sum;
  for (int g = 0; g < getters; ++g) sum += (g > 0 ? " + " : "") + std::string(all[g]);
  return "SELECT count(*), sum(" + sum + ") FROM (SELECT DM_applyClusModel" +
         (uncached ? "U" : "") + "(m.model, g.rec) AS r "
         "FROM getter_rows g, getter_model m" +
         (!whole ? "" : sqlite ? " LIMIT -1 OFFSET 0" : " OFFSET 0") + ") s";
}

void BM_SqliteGetters(benchmark::State& state) {
  sqlite3* db = nullptr;
  char* error = nullptr;
  setenv("QRX_MX_FILE_DIR", QRX_SAMPLES_DIR "/", 1);
  if (sqlite3_open(":memory:", &db) != SQLITE_OK || qrxSqliteRegisterAll(db, &error) != SQLITE_OK) {
    state.SkipWithError(error != nullptr ? error : "cannot open SQLite");
    sqlite3_free(error);
    sqlite3_close(db);
    return;
  }
  if (!sqliteExec(db, kGetterTable, state)) {
    sqlite3_close(db);
    return;
  }
  sqliteTimed(state, db,
              getterQuery(static_cast<int>(state.range(0)), state.range(1) != 0,
                          state.range(2) != 0, true),
              kGetterRows);
  state.counters["per_row"] = benchmark::Counter(
      kGetterRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SqliteGetters)
    ->ArgNames({"getters", "uncached", "whole"})
    ->ArgsProduct({{1, 7}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// --- PostgreSQL ------------------------------------------------------------------
// 2,000,000 customers of four inputs and the depth-6 tree of bench_models.h,
// side by side with the query that builds only the record texts, serially
// and with at most 1, 2 and 4 workers (the plan as the planner chooses it,
// its kind in the label; each worker has its own model cache): the natural
// join form, and the model once as a scalar subquery; each without JIT, as
// the README advises for scoring, and with the server's JIT. Compare with
// the server on CPUs of its own and the client beside them:
//   scripts/pgtest-server.sh start STATE --module build/hosts/postgres/qrxpg.so
//     --script build/hosts/postgres/qrxpg--1.0.sql --cpus 4-7
//   . STATE; export PGHOST PGPORT PGUSER PGDATABASE
//   taskset -c 2-3 build/bench/qrx_host_bench --benchmark_filter=Postgres
//     --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true

constexpr int kPgRows = 2000000;

bool pgExec(PGconn* conn, const std::string& sql, benchmark::State& state) {
  PGresult* res = PQexec(conn, sql.c_str());
  const ExecStatusType st = PQresultStatus(res);
  const bool ok = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
  if (!ok) state.SkipWithError(PQresultErrorMessage(res));
  PQclear(res);
  return ok;
}

// A connection to a database with the customers and the model, made once
// per process.
PGconn* pgConnect(benchmark::State& state) {
  if (std::getenv("PGHOST") == nullptr) {
    state.SkipWithError("no PostgreSQL server: run the target bench_hosts");
    return nullptr;
  }
  PGconn* conn = PQconnectdb("");
  if (PQstatus(conn) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return nullptr;
  }
  static bool made = false;
  if (made) return conn;
  const std::string tree = qrxbench::treePmml(6);
  const char* values[] = {tree.c_str()};
  if (!pgExec(conn,
              "SET client_min_messages = warning;DROP TABLE IF EXISTS customers, models;"
              "CREATE TABLE customers (id integer, a double precision, b double precision, "
              "c text, d double precision);"
              "INSERT INTO customers SELECT i, " + std::string(qrxbench::kCustomerValues) +
                  " FROM generate_series(1::bigint, " + std::to_string(kPgRows) +
                  ") AS i;ALTER TABLE customers SET (parallel_workers = 4);ANALYZE customers;"
                  "CREATE TABLE models (name text, model bytea)",
              state)) {
    PQfinish(conn);
    return nullptr;
  }
  PGresult* res = PQexecParams(conn, "INSERT INTO models SELECT 'tree6', DM_impClasModel($1)", 1,
                               nullptr, values, nullptr, nullptr, 0);
  const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
  if (!ok) state.SkipWithError(PQresultErrorMessage(res));
  PQclear(res);
  if (!ok || !pgExec(conn, "ANALYZE models", state)) {
    PQfinish(conn);
    return nullptr;
  }
  made = true;
  return conn;
}

// Runs query (count, sum) once per iteration, checking it counted rows,
// and closes the connection.
void pgTimed(benchmark::State& state, PGconn* conn, const std::string& query, int rows) {
  for (auto _ : state) {
    PGresult* res = PQexec(conn, query.c_str());
    if (PQresultStatus(res) != PGRES_TUPLES_OK || std::atoi(PQgetvalue(res, 0, 0)) != rows) {
      state.SkipWithError(PQresultErrorMessage(res));
      PQclear(res);
      break;
    }
    benchmark::DoNotOptimize(PQgetvalue(res, 0, 1));
    PQclear(res);
  }
  PQfinish(conn);
  state.counters["per_row"] = benchmark::Counter(
      rows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// How the query names the model: the natural join form, or the model once as
// a scalar subquery (evaluated before the workers start). Each has its
// text-only query: the join form's with the join, the other's without a
// model.
enum class Form { TEXT_ONLY, JOIN, TEXT_ONLY_ALONE, MODEL_ONCE };

void pgQuery(benchmark::State& state, Form form) {
  PGconn* conn = pgConnect(state);
  if (conn == nullptr) return;
  const int workers = static_cast<int>(state.range(0));
  const bool jit = state.range(1) != 0;
  const std::string rec = qrxbench::kRecordSql;
  const bool score = form == Form::JOIN || form == Form::MODEL_ONCE;
  const bool alone = form == Form::TEXT_ONLY_ALONE || form == Form::MODEL_ONCE;
  const std::string model =
      form == Form::MODEL_ONCE ? "(SELECT model FROM models WHERE name = 'tree6')" : "m.model";
  const std::string value =
      score ? "length(DM_getPredClass(DM_applyClasModel(" + model + ", " + rec + ")))"
            : "length(" + rec + ")";
  const std::string query =
      "SELECT count(*), sum(" + value + ") FROM customers c" +
      (alone ? "" : ", models m WHERE m.name = 'tree6'");
  if (!pgExec(conn,
              "SET max_parallel_workers_per_gather = " + std::to_string(workers) +
                  (jit ? "" : ";SET jit = off"),
              state)) {
    PQfinish(conn);
    return;
  }
  // Where the plan evaluates the functions: in the workers (below Gather) or
  // above them.
  PGresult* plan = PQexec(conn, ("EXPLAIN (VERBOSE, COSTS OFF) " + query).c_str());
  std::string shown;
  for (int r = 0; r < PQntuples(plan); ++r) shown += std::string(PQgetvalue(plan, r, 0)) + "\n";
  PQclear(plan);
  if (std::getenv("QRX_BENCH_PLANS") != nullptr) std::fprintf(stderr, "%s\n", shown.c_str());
  const size_t gather = shown.find("Gather");
  const size_t applied = shown.rfind("dm_applyclasmodel");
  state.SetLabel(gather == std::string::npos          ? "serial plan"
                 : !score                             ? "parallel plan"
                 : applied != std::string::npos && applied > gather ? "scored in the workers"
                                                                    : "scored above Gather");
  pgTimed(state, conn, query, kPgRows);
}

// The getters' query of SQLite on the same rows (the server's import
// directory is samples/), serially and with 4 workers.
void BM_PostgresGetters(benchmark::State& state) {
  PGconn* conn = pgConnect(state);
  if (conn == nullptr) return;
  static bool made = false;
  std::string table = kGetterTable;
  // PostgreSQL's form of the same rows.
  const std::string from = "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 100000)";
  table.replace(table.find(from), from.size(), "");
  table.replace(table.find(" FROM s;"), 8, " FROM generate_series(1, 100000) AS i;");
  if (!made && (!pgExec(conn, "DROP TABLE IF EXISTS getter_rows, getter_model;" + table +
                                  "ALTER TABLE getter_rows SET (parallel_workers = 4);"
                                  "ANALYZE getter_rows; ANALYZE getter_model",
                        state))) {
    PQfinish(conn);
    return;
  }
  made = true;
  const std::string query = getterQuery(static_cast<int>(state.range(0)), state.range(2) != 0,
                                        state.range(3) != 0, false);
  if (!pgExec(conn, "SET jit = off; SET max_parallel_workers_per_gather = " +
                        std::to_string(state.range(1)), state)) {
    PQfinish(conn);
    return;
  }
  pgTimed(state, conn, query, kGetterRows);
}
BENCHMARK(BM_PostgresGetters)
    ->ArgNames({"getters", "workers", "uncached", "whole"})
    ->ArgsProduct({{1, 7}, {0, 4}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PostgresTextOnly(benchmark::State& state) { pgQuery(state, Form::TEXT_ONLY); }
void BM_PostgresScoring(benchmark::State& state) { pgQuery(state, Form::JOIN); }
void BM_PostgresTextOnlyAlone(benchmark::State& state) { pgQuery(state, Form::TEXT_ONLY_ALONE); }
void BM_PostgresScoringModelOnce(benchmark::State& state) { pgQuery(state, Form::MODEL_ONCE); }
// Workers, and whether the server's JIT stays on.
void pgCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"workers", "jit"})->ArgsProduct({{0, 1, 2, 4}, {0, 1}});
  b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}
BENCHMARK(BM_PostgresTextOnly)->Apply(pgCases);
BENCHMARK(BM_PostgresScoring)->Apply(pgCases);
BENCHMARK(BM_PostgresTextOnlyAlone)->Apply(pgCases);
BENCHMARK(BM_PostgresScoringModelOnce)->Apply(pgCases);

}  // namespace
