// A long where clause through the SQLite table source: a generated IN list
// of 0.5 MB (which the bound lets through), 5 MB and 50 MB, with the source's memory bound
// (QRX_MX_TABLE_MAX_MEMORY) at 50 MB, side by side in one run. Each run
// opens the source (which checks the statement), counts the records and
// reads them. The counters: peak_MB, the growth of the resident set while
// that runs (the clause's text was made before); text_MB, the clause;
// budget_MB, the bound plus twice the text, which peak_MB stays within; and
// whether the source refused the clause (refused = 1, with its message).
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "QRXDataInput.h"
#include "QRXMsg.h"
#include "QRXSqliteTableSource.h"
#include "QRXString.h"
#include "../bench_peak_memory.h"

namespace {

constexpr int64_t kBound = 50000000;

// A database of 1,000 records in a temporary folder.
const std::string& database() {
  static const std::string path = [] {
    char dir[] = "/tmp/qrxwhereXXXXXX";
    if (mkdtemp(dir) == nullptr) return std::string();
    const std::string db = std::string(dir) + "/where.db";
    sqlite3* handle = nullptr;
    sqlite3_open(db.c_str(), &handle);
    sqlite3_exec(handle,
                 "CREATE TABLE t (id INTEGER, v TEXT);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                 "INSERT INTO t SELECT i, 'v' || i FROM n;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(handle);
    return db;
  }();
  return path;
}

// "id IN (0, 7, 14, ...)" of about bytes bytes.
std::string inList(int64_t bytes) {
  std::string clause = "id IN (";
  clause.reserve(static_cast<size_t>(bytes) + 32);
  for (int64_t i = 0; static_cast<int64_t>(clause.size()) < bytes; ++i) {
    if (i > 0) clause += ',';
    clause += std::to_string(i * 7);
  }
  return clause + ")";
}

void BM_LongWhereClause(benchmark::State& state) {
  QRXString::setDefaultConverter("UTF-8");
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  setenv("QRX_MX_TABLE_MAX_MEMORY", std::to_string(kBound).c_str(), 1);
  setenv("QRX_MX_ERRORFILE", "/dev/null", 1);
  UConverter* conv = QRXString::createConverter("UTF-8");
  QRXMsg::init(QRX_CALL_UDF, "bench", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv, nullptr);
  QRXString::deleteConverter(conv);
  const std::string text = inList(state.range(0));
  const QRXString clause(text.c_str());
  int64_t records = 0;
  bool refused = false;
  double peak = 0;
  for (auto _ : state) {
    const auto read = [&] {
      QRXSqliteTableSource source(database());
      std::unique_ptr<QRXDataSourceInput> input(
          source.open(QRXString("d"), QRXString(), QRXString("t"), clause,
                      {{QRXString("id"), QRX_FT_NUMERIC}, {QRXString("v"), QRX_FT_CATEGORICAL}}));
      refused = input == nullptr;
      if (input != nullptr) {
        benchmark::DoNotOptimize(input->getInputSize());
        input->allValuesAreValid(0);
        records = 0;
        if (input->open() >= 0)
          while (input->getNextRecord()) ++records;
        refused = input->getState() == QRX_ST_ERROR;
        input->close();
      }
    };
    benchPeakGrowth(read, peak);
  }
  state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["budget_MB"] = static_cast<double>(kBound + 2 * static_cast<int64_t>(text.size())) / 1e6;
  state.counters["records"] = static_cast<double>(records);
  state.counters["refused"] = refused ? 1 : 0;
  while (QRXMsg::instanceExists()) QRXMsg::exit();
}

BENCHMARK(BM_LongWhereClause)->Arg(500000)->Arg(5000000)->Arg(50000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
