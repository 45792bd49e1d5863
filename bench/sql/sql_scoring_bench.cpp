// Scoring through SQL and the layers beneath it, in one run, with the
// sample tree model (samples/risk_tree.pmml) over 100,000 customers:
//   SqlScore          SELECT of getter(apply(model, record text built in
//                     SQL)) over the table: rows/s and the cost per row;
//   SqlRecordTextOnly the same query building only the record texts;
//   ApplyEntryPoint   the apply entry point called directly for one
//                     record (its context and task already made);
//   ModelFetch        the scoring task: the record's feeder, the kernel and
//                     the result text;
//   KernelOnly        the kernel's walk on values already in the fields.
// The differences between neighbouring lines are the costs of the layers.
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "QRXContextObject.h"
#include "../bench_udf_entry.h"
#include "QRXEntryTable.h"
#include "QRXHeadedModel.h"
#include "QRXModelOpen.h"
#include "QRXMsg.h"
#include "QRXOpenedModel.h"
#include "QRXScoringTask.h"
#include "QRXSqliteHost.h"
#include "sql_bench_support.h"
#include "QRXUdfCall.h"

namespace {

constexpr int kRows = 100000;
const char* const kRecordSql =
    "'<row><column name=\"age\">' || CAST(age AS VARCHAR(30)) || '</column>"
    "<column name=\"income\">' || CAST(income AS VARCHAR(30)) || '</column></row>'";
const char* const kRecord =
    "<row><column name=\"age\">45</column><column name=\"income\">18000</column></row>";

std::string samplePmml() {
  std::ifstream in(std::string(QRX_SAMPLES_DIR) + "/risk_tree.pmml", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (s.str().empty()) throw std::runtime_error("cannot read the sample model");
  return s.str();
}

// A connection with the customers and the imported model, made once.
sqlite3* database() {
  static sqlite3* db = [] {
    sqlite3* d = openScoringConnection();
    exec(d, "CREATE TABLE customers (id INTEGER, age DOUBLE PRECISION, income DOUBLE PRECISION)");
    exec(d, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                std::to_string(kRows) +
                ") INSERT INTO customers SELECT i, 18 + i % 60, 5000 + (i * 37) % 70000 FROM n");
    std::string pmml = samplePmml();
    std::string quoted;
    for (char c : pmml) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    exec(d, "CREATE TABLE models (name VARCHAR(20), model BLOB)");
    exec(d, "INSERT INTO models VALUES ('risk', DM_impClasModel('" + quoted + "'))");
    return d;
  }();
  return db;
}

// Runs a one-value query to its end.
void runQuery(sqlite3* db, const std::string& sql, benchmark::State& state) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    state.SkipWithError(sqlite3_errmsg(db));
    return;
  }
  int64_t rows = 0;
  for (auto _ : state) {
    sqlite3_reset(stmt);
    if (sqlite3_step(stmt) != SQLITE_ROW) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    rows += kRows;
  }
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(rows);
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate |
                                                        benchmark::Counter::kInvert);
}

void SqlScore(benchmark::State& state) {
  runQuery(database(),
           std::string("SELECT SUM(LENGTH(DM_getPredClass(DM_applyClasModel(m.model, c.rec)))) "
                       "FROM (SELECT ") +
               kRecordSql + " AS rec FROM customers) c, models m WHERE m.name = 'risk'",
           state);
}
BENCHMARK(SqlScore)->Unit(benchmark::kMillisecond);

void SqlRecordTextOnly(benchmark::State& state) {
  runQuery(database(),
           std::string("SELECT SUM(LENGTH(c.rec)) FROM (SELECT ") + kRecordSql +
               " AS rec FROM customers) c, models m WHERE m.name = 'risk'",
           state);
}
BENCHMARK(SqlRecordTextOnly)->Unit(benchmark::kMillisecond);

std::string storedModel() {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(database(), "SELECT model FROM models WHERE name = 'risk'", -1, &stmt,
                     nullptr);
  sqlite3_step(stmt);
  std::string bytes(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                    static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  sqlite3_finalize(stmt);
  return bytes;
}

void ApplyEntryPoint(benchmark::State& state) {
  const std::string model = storedModel();
  benchApplyEntryPoint(state, model, kRecord);
}
BENCHMARK(ApplyEntryPoint);

// An opened model and its task, scored through the core without SQL.
struct Core {
  Core() : context(nullptr, nullptr) {
    context.initErrorAndTrace("bench", 1208, nullptr);
    const std::string bytes = storedModel();
    stored = bytes;
    short status = 0;
    QRXHeadedModel model(status, QRX_CALL_UDF, QRXString("bench"), QRXString::getDefaultLocale(),
                         QRXString("1208"),
                         reinterpret_cast<const unsigned char*>(stored.data()),
                         static_cast<int32_t>(stored.size()), 0);
    opened = qrxModelOpen(status, &context, model, QRX_MF_CLASSIFICATION, nullptr);
    if (opened == nullptr) throw std::runtime_error("open");
    opened->incrementUseCount();
    task = new QRXXMLScoringTask(status, opened, nullptr);
    record = kRecord;
  }
  ~Core() { delete task; }
  QRXContextObject context;
  std::string stored;
  QRXOpenedModel* opened = nullptr;
  QRXXMLScoringTask* task = nullptr;
  std::string record;
};

void ModelFetch(benchmark::State& state) {
  Core core;
  char* text = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(core.task->scoring_fetch(&core.record[0], &text));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ModelFetch);

void KernelOnly(benchmark::State& state) {
  Core core;
  char* text = nullptr;
  core.task->scoring_fetch(&core.record[0], &text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(core.opened->scoreRecord(core.task->getResult()));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(KernelOnly);

}  // namespace
