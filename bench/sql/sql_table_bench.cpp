// Scoring a whole table in SQLite, side by side with the query that only
// builds the same record texts, over 1,000,000 rows of four inputs:
//   TextOnly/<model>  SELECT sum(length(<record text>)) FROM customers c,
//                     models m WHERE m.name = <model>
//   Score/<model>     the same with the getter of the apply function around
//                     the record text: DM_getPredClass(DM_applyClasModel(
//                     m.model, ...)) for the trees, DM_getPredValue(
//                     DM_applyRegModel(...)) for the regression.
// Models: trees of depth 6 and 14 (the deeper one, several megabytes of
// PMML, comes in through the file form of the import) and a linear
// regression. The counters give the cost per row and the allocations per
// row (global operator new of this program, which also serves qrxdall).
// Run it pinned, with the rows interleaved, and compare medians:
//   taskset -c 5 qrx_sql_bench --benchmark_filter='TextOnly|Score'
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "../bench_allocations.h"
#include "../bench_models.h"
#include "QRXSqliteHost.h"

namespace {

using namespace qrxbench;

constexpr int kRows = 1000000;

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text.substr(0, 300));
  }
}

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The customers and the three models, made once. The deep tree is imported
// from a file below a directory of its own.
sqlite3* database() {
  static sqlite3* db = [] {
    sqlite3* d = nullptr;
    sqlite3_open(":memory:", &d);
    char* error = nullptr;
    if (qrxSqliteRegisterAll(d, &error) != SQLITE_OK) throw std::runtime_error("register");
    exec(d, "CREATE TABLE customers (id INTEGER, a REAL, b REAL, c TEXT, d REAL)");
    exec(d, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kRows) +
                ") INSERT INTO customers SELECT i, " + kCustomerValues + " FROM n");
    exec(d, "CREATE TABLE models (name TEXT, model BLOB)");
    exec(d, "INSERT INTO models VALUES ('tree6', DM_impClasModel(" + quoted(treePmml(6)) + "))");
    exec(d, "INSERT INTO models VALUES ('reg', DM_impRegModel(" + quoted(regressionPmml()) + "))");
    char dir[] = "/tmp/qrxbenchXXXXXX";
    if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp");
    setenv("QRX_MX_FILE_DIR", dir, 1);
    const std::string file = std::string(dir) + "/tree14.pmml";
    std::ofstream(file, std::ios::binary) << treePmml(14);
    exec(d, "INSERT INTO models VALUES ('tree14', DM_impClasFile('tree14.pmml'))");
    unlink(file.c_str());
    rmdir(dir);
    return d;
  }();
  return db;
}

// Runs a one-value query to its end per iteration. The first run of a query
// in the process is not measured: it opens the model into the cache.
void runQuery(benchmark::State& state, const std::string& sql) {
  sqlite3* db = database();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  static std::set<std::string> warm;
  if (warm.insert(sql).second) {
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  int64_t rows = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = benchAllocations();
    if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    benchmark::DoNotOptimize(sqlite3_column_double(stmt, 0));
    sqlite3_reset(stmt);
    allocations += benchAllocations() - before;
    rows += kRows;
  }
  sqlite3_finalize(stmt);
  state.counters["per_row"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs/row"] =
      benchmark::Counter(rows > 0 ? static_cast<double>(allocations) / static_cast<double>(rows) : 0);
}

std::string fromModels(const char* name) {
  return std::string(" FROM customers c, models m WHERE m.name = '") + name + "'";
}

// The model as a scalar subquery: evaluated once, its value handed to every
// row where SQLite keeps it.
std::string modelOnce(const char* name) {
  return std::string("(SELECT model FROM models WHERE name = '") + name + "')";
}

void TextOnly(benchmark::State& state, const char* name) {
  runQuery(state, std::string("SELECT sum(length(") + kRecordSql + "))" + fromModels(name));
}

std::string scored(const char* name, const std::string& model) {
  return name[0] == 't' ? "length(DM_getPredClass(DM_applyClasModel(" + model + ", " + kRecordSql +
                              ")))"
                        : "DM_getPredValue(DM_applyRegModel(" + model + ", " + kRecordSql + "))";
}

// The natural join form.
void Score(benchmark::State& state, const char* name) {
  runQuery(state, "SELECT sum(" + scored(name, "m.model") + ")" + fromModels(name));
}

void ScoreModelOnce(benchmark::State& state, const char* name) {
  runQuery(state, "SELECT sum(" + scored(name, modelOnce(name)) + ") FROM customers c");
}

BENCHMARK_CAPTURE(TextOnly, tree6, "tree6")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Score, tree6, "tree6")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(TextOnly, tree14, "tree14")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Score, tree14, "tree14")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(TextOnly, reg, "reg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(Score, reg, "reg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ScoreModelOnce, tree6, "tree6")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ScoreModelOnce, tree14, "tree14")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ScoreModelOnce, reg, "reg")->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
