// One query of the SQLite table benchmark (bench/sql) over the first rows of
// its customers, once to open the model and read every page, then again
// with callgrind's collection switched on around it: run under
//   valgrind --tool=callgrind --collect-atstart=no [--cache-sim=yes]
//     qrx_sqlite_rowcost <query> <rows>
// the collected counts over rows are the query's instructions (and cache
// misses) per row, the same from run to run. Every model of the benchmark
// is opened first, whatever the query, as in its runs. Queries: text (the
// record text alone, join form), bound6, bound14, alias6, alias14 and the
// same with an x before them for the trees of another producer.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

#include "../bench_models.h"
#include "../sql/sql_bench_support.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) <= 0) {
    std::fprintf(stderr, "usage: qrx_sqlite_rowcost text|[x]bound6|[x]bound14|[x]alias6|[x]alias14 <rows>\n");
    return 2;
  }
  const std::string query = argv[1];
  const int rows = std::atoi(argv[2]);
  sqlite3* db = nullptr;
  try {
    db = openScoringConnection();
    createTableModels(db, rows);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  const bool deep = query.find("14") != std::string::npos;
  const std::string name = std::string(query[0] == 'x' ? "xtree" : "tree") + (deep ? "14" : "6");
  const std::string range = " AND c.rowid > ?2 AND c.rowid <= ?3";
  const std::string record = qrxbench::kRecordSql;
  std::string sql;
  std::string bound;
  if (query == "text") {
    sql = "SELECT sum(length(" + record + ")) FROM customers c, models m WHERE m.name = 'tree6'" + range;
  } else if (query.find("bound") != std::string::npos) {
    sql = "SELECT sum(length(DM_getPredClass(DM_applyClasModel(?1, " + record + ")))) FROM customers c WHERE 1" +
          range;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT model FROM models WHERE name = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) == SQLITE_ROW)
      bound.assign(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
  } else if (query.find("alias") != std::string::npos) {
    sql = "SELECT sum(length(DM_getPredClass(DM_applyClasModelAlias('" + name + "', " + record +
          ")))) FROM customers c WHERE 1" + range;
  } else {
    std::fprintf(stderr, "unknown query %s\n", query.c_str());
    return 2;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    return 1;
  }
  if (!bound.empty()) sqlite3_bind_blob(stmt, 1, bound.data(), static_cast<int>(bound.size()), SQLITE_STATIC);
  auto run = [&]() {
    sqlite3_bind_int64(stmt, 2, 0);
    sqlite3_bind_int64(stmt, 3, rows);
    const bool ok = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL;
    const double sum = ok ? sqlite3_column_double(stmt, 0) : 0.0;
    sqlite3_reset(stmt);
    return ok ? sum : -1.0;
  };
  if (run() < 0) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    return 1;
  }
  timespec a{}, b{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
  CALLGRIND_TOGGLE_COLLECT;
  const double sum = run();
  CALLGRIND_TOGGLE_COLLECT;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
  const double ns = 1e9 * static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec);
  std::printf("%s: %d rows, sum %.0f, %.1f ns per row\n", query.c_str(), rows, sum, ns / rows);
  sqlite3_finalize(stmt);
  return 0;
}
