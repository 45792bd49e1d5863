// Scoring a whole table in SQLite, side by side with the query that only
// builds the same record texts, over 1,000,000 rows of four inputs:
//   TextOnly/<model>  SELECT sum(length(<record text>)) FROM customers c,
//                     models m WHERE m.name = <model>
//   Score/<model>     the same with the getter of the apply function around
//                     the record text: DM_getPredClass(DM_applyClasModel(
//                     m.model, ...)) for the trees, DM_getPredValue(
//                     DM_applyRegModel(...)) for the regression;
//   ScoreModelOnce    the model as a scalar subquery;
//   ScoreBound        the model bound as a parameter SQLite does not copy;
//   ScoreAlias        the model opened into the cache under an alias;
//   Scorer            the scorer alone over the same record texts, no SQL;
//   InTurn            the scoring forms and the text-only query in turn over
//                     chunks of the table: the ratios, steady on a busy host.
// Models: trees of depth 6 and 14 (the deeper one, several megabytes of
// PMML, comes in through the file form of the import) and a linear
// regression. The models table is keyed by name, as the model tables of
// the database tools are: without a key SQLite, knowing no table sizes,
// reads the models inside the customer loop through an automatic index
// and copies the blob out of it for every row. The counters give the cost
// per row and the allocations per row (global operator new of this program,
// which also serves qrxdall).
// Run it pinned, with the rows interleaved, and compare medians:
//   taskset -c 5 qrx_sql_bench --benchmark_filter='TextOnly|Score'
//     --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "../bench_allocations.h"
#include "../bench_models.h"
#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "QRXSqliteHost.h"
#include "sql_bench_support.h"

namespace {

using namespace qrxbench;

constexpr int kRows = 1000000;

// The customers and the three models, made once.
sqlite3* database() {
  static sqlite3* db = [] {
    sqlite3* d = openScoringConnection();
    createTableModels(d, kRows);
    return d;
  }();
  return db;
}

// Runs a one-value query to its end per iteration. The first run of a query
// in the process is not measured: it opens the model into the cache.
// A stored model, bound where the query has a parameter.
void runQuery(benchmark::State& state, const std::string& sql, const std::string* bound = nullptr) {
  sqlite3* db = database();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  if (bound != nullptr)
    sqlite3_bind_blob(stmt, 1, bound->data(), static_cast<int>(bound->size()), SQLITE_STATIC);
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
  return name[0] != 'r' ? "length(DM_getPredClass(DM_applyClasModel(" + model + ", " + kRecordSql +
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

// A stored model of the table, read once.
const std::string& storedModel(const char* name) {
  static std::map<std::string, std::string> models;
  std::string& bytes = models[name];
  if (bytes.empty()) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(database(), "SELECT model FROM models WHERE name = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, name, -1, SQLITE_STATIC);
    if (sqlite3_step(stmt) == SQLITE_ROW)
      bytes.assign(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
  }
  return bytes;
}

// The stored model bound as a parameter that SQLite does not copy: what the
// scoring costs without the host's per-row handling of the model value.
void ScoreBound(benchmark::State& state, const char* name) {
  runQuery(state, "SELECT sum(" + scored(name, "?1") + ") FROM customers c", &storedModel(name));
}

// The scorer alone, without SQL: the first 100,000 record texts of the table
// through the model's scoring task (qrxModelFetch, as the apply functions
// call it), per row.
void Scorer(benchmark::State& state, const char* name) {
  std::vector<std::string> records;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(database(),
                     (std::string("SELECT ") + kRecordSql + " FROM customers c WHERE id <= 100000")
                         .c_str(),
                     -1, &stmt, nullptr);
  while (sqlite3_step(stmt) == SQLITE_ROW)
    records.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  const std::string& bytes = storedModel(name);
  QRXContextObject context(nullptr, nullptr);
  context.initErrorAndTrace("bench", 1208, nullptr);
  short status = 0;
  QRXHeadedModel model(status, QRX_CALL_UDF, QRXString("bench"), QRXString::getDefaultLocale(),
                       QRXString("1208"), reinterpret_cast<const unsigned char*>(bytes.data()),
                       static_cast<int32_t>(bytes.size()), 0);
  QRXOpenedModel* opened = qrxModelOpen(status, &context, model,
                                        name[0] == 't' ? QRX_MF_CLASSIFICATION : QRX_MF_PREDICTION,
                                        nullptr);
  if (opened == nullptr) {
    state.SkipWithError("cannot open the model");
    return;
  }
  opened->incrementUseCount();
  std::unique_ptr<QRXXMLScoringTask> task(new QRXXMLScoringTask(status, opened, nullptr));
  int64_t rows = 0;
  for (auto _ : state) {
    for (std::string& r : records) {
      char* text = nullptr;
      benchmark::DoNotOptimize(qrxModelFetch(&context, task.get(), &r[0], &text));
    }
    rows += static_cast<int64_t>(records.size());
  }
  state.counters["per_row"] = benchmark::Counter(
      static_cast<double>(rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The model opened into the cache under an alias (its name).
void ScoreAlias(benchmark::State& state, const char* name) {
  const bool tree = name[0] == 't';
  const std::string apply = std::string(tree ? "DM_applyClasModelAlias" : "DM_applyRegModelAlias") +
                            "('" + name + "', " + kRecordSql + ")";
  runQuery(state, "SELECT sum(" +
                      (tree ? "length(DM_getPredClass(" + apply + "))"
                            : "DM_getPredValue(" + apply + ")") +
                      ") FROM customers c");
}

// The same queries taken in turn over chunks of the table (rows by rowid),
// each chunk by every query before the next chunk, in an order that rotates:
// a change of the host's speed while it runs falls on all of them alike, so
// their ratios hold where whole-table runs a minute apart disagree. Thread
// CPU time per chunk. Per row: the text-only query (join form, tree6), and
// above it the join form, the bound form and the alias form of each tree
// and the regression's join form, then the bound and alias forms of the same
// trees of another producer; the ratios the targets name, each the median of
// its values per chunk.
void InTurn(benchmark::State& state) {
  struct Query {
    const char* label;
    std::string sql;
    const std::string* bound;
    double seconds;
    std::vector<double> chunks;  // seconds per chunk, in the order run
  };
  const std::string chunk = " AND c.rowid > ?1 AND c.rowid <= ?2";
  auto join = [&](const char* name, const std::string& expr) {
    return "SELECT sum(" + expr + ") FROM customers c, models m WHERE m.name = '" + name + "'" + chunk;
  };
  auto alone = [&](const std::string& expr) {
    return "SELECT sum(" + expr + ") FROM customers c WHERE 1" + chunk;
  };
  auto alias = [](const char* name) {
    return "length(DM_getPredClass(DM_applyClasModelAlias('" + std::string(name) + "', " + kRecordSql + ")))";
  };
  std::vector<Query> queries = {
      {"text", join("tree6", std::string("length(") + kRecordSql + ")"), nullptr, 0, {}},
      {"join6", join("tree6", scored("tree6", "m.model")), nullptr, 0, {}},
      {"bound6", alone(scored("tree6", "?3")), &storedModel("tree6"), 0, {}},
      {"bound14", alone(scored("tree14", "?3")), &storedModel("tree14"), 0, {}},
      {"alias6", alone(alias("tree6")), nullptr, 0, {}},
      {"alias14", alone(alias("tree14")), nullptr, 0, {}},
      {"reg", join("reg", scored("reg", "m.model")), nullptr, 0, {}},
      {"xbound6", alone(scored("xtree6", "?3")), &storedModel("xtree6"), 0, {}},
      {"xbound14", alone(scored("xtree14", "?3")), &storedModel("xtree14"), 0, {}},
      {"xalias6", alone(alias("xtree6")), nullptr, 0, {}},
      {"xalias14", alone(alias("xtree14")), nullptr, 0, {}},
  };
  sqlite3* db = database();
  std::vector<sqlite3_stmt*> stmts;
  for (Query& q : queries) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, q.sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(db));
      return;
    }
    if (q.bound != nullptr)
      sqlite3_bind_blob(stmt, 3, q.bound->data(), static_cast<int>(q.bound->size()), SQLITE_STATIC);
    stmts.push_back(stmt);
  }
  auto run = [&](size_t i, int64_t from, int64_t to) {
    sqlite3_stmt* stmt = stmts[i];
    sqlite3_bind_int64(stmt, 1, from);
    sqlite3_bind_int64(stmt, 2, to);
    timespec a{}, b{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
    if (sqlite3_step(stmt) != SQLITE_ROW || sqlite3_column_type(stmt, 0) == SQLITE_NULL)
      state.SkipWithError(sqlite3_errmsg(db));
    benchmark::DoNotOptimize(sqlite3_column_double(stmt, 0));
    sqlite3_reset(stmt);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
    return static_cast<double>(b.tv_sec - a.tv_sec) + 1e-9 * static_cast<double>(b.tv_nsec - a.tv_nsec);
  };
  for (size_t i = 0; i < queries.size(); ++i) run(i, 0, kRows);  // every model opened, every page read
  constexpr int64_t kChunk = 100000;
  int64_t rows = 0;
  size_t turn = 0;
  for (auto _ : state) {
    for (int64_t from = 0; from < kRows; from += kChunk, ++turn) {
      for (size_t k = 0; k < queries.size(); ++k) {
        const size_t i = (turn + k) % queries.size();
        const double t = run(i, from, from + kChunk);
        queries[i].seconds += t;
        queries[i].chunks.push_back(t);
      }
    }
    rows += kRows;
  }
  for (sqlite3_stmt* stmt : stmts) sqlite3_finalize(stmt);
  auto perRow = [&](size_t i) { return rows > 0 ? 1e9 * queries[i].seconds / static_cast<double>(rows) : 0.0; };
  const double text = perRow(0);
  for (size_t i = 0; i < queries.size(); ++i)
    state.counters[std::string(queries[i].label) + (i == 0 ? "_ns" : "_above_ns")] =
        i == 0 ? text : perRow(i) - text;
  // Each ratio per chunk, of queries run one after another, and their
  // median: a chunk the host slowed for one query moves it little.
  auto median = [&](auto ratio) {
    std::vector<double> r;
    for (size_t c = 0; c < queries[0].chunks.size(); ++c) r.push_back(ratio(c));
    if (r.empty()) return 0.0;
    std::nth_element(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(r.size() / 2), r.end());
    return r[r.size() / 2];
  };
  auto at = [&](size_t i, size_t c) { return queries[i].chunks[c]; };
  auto above = [&](size_t i, size_t c) { return at(i, c) - at(0, c); };
  state.counters["join6/text"] = median([&](size_t c) { return at(1, c) / at(0, c); });
  state.counters["reg/text"] = median([&](size_t c) { return at(6, c) / at(0, c); });
  state.counters["d14/d6_bound"] = median([&](size_t c) { return above(3, c) / above(2, c); });
  state.counters["d14/d6_alias"] = median([&](size_t c) { return above(5, c) / above(4, c); });
  // The trees of another producer, and against the same trees of this system.
  state.counters["x14/x6_bound"] = median([&](size_t c) { return above(8, c) / above(7, c); });
  state.counters["x14/x6_alias"] = median([&](size_t c) { return above(10, c) / above(9, c); });
  state.counters["x14/d14_bound"] = median([&](size_t c) { return above(8, c) / above(3, c); });
  state.counters["x6/d6_bound"] = median([&](size_t c) { return above(7, c) / above(2, c); });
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
BENCHMARK_CAPTURE(Scorer, tree6, "tree6")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scorer, tree14, "tree14")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Scorer, reg, "reg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ScoreBound, tree6, "tree6")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ScoreBound, tree14, "tree14")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ScoreBound, reg, "reg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ScoreAlias, tree6, "tree6")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ScoreAlias, tree14, "tree14")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(ScoreAlias, reg, "reg")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(InTurn)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
