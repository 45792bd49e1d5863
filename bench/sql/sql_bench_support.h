// What the SQL benchmarks share: running SQL on an SQLite connection.
#ifndef QRX_SQL_BENCH_SUPPORT_H
#define QRX_SQL_BENCH_SUPPORT_H

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include "../bench_models.h"
#include "QRXSqliteHost.h"

// Runs sql; an error is thrown with SQLite's text.
inline void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text.substr(0, 300));
  }
}

// A new in-memory connection with the scoring functions registered.
inline sqlite3* openScoringConnection() {
  sqlite3* d = nullptr;
  sqlite3_open(":memory:", &d);
  char* error = nullptr;
  if (qrxSqliteRegisterAll(d, &error) != SQLITE_OK) {
    sqlite3_free(error);
    throw std::runtime_error("cannot register the scoring functions");
  }
  return d;
}

// A text as an SQL string literal.
inline std::string sqlQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// The customers table of rows rows and the models table of the table
// benchmarks: the trees of depth 6 and 14, each also as another producer's
// (x...), and the regression, each opened into the cache under its name.
// The deep trees are imported from a file below a directory of their own.
inline void createTableModels(sqlite3* d, int rows) {
  using namespace qrxbench;
  // Room in the model cache for every model of the run, so that no query
  // reopens one that another evicted.
  setenv("QRX_MX_MAX_OPEN_MODELS", "8", 1);
  exec(d, "CREATE TABLE customers (id INTEGER, a REAL, b REAL, c TEXT, d REAL)");
  exec(d, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows) +
              ") INSERT INTO customers SELECT i, " + kCustomerValues + " FROM n");
  exec(d, "CREATE TABLE models (name TEXT PRIMARY KEY, model BLOB)");
  exec(d, "INSERT INTO models VALUES ('tree6', DM_impClasModel(" + sqlQuoted(treePmml(6)) + "))");
  exec(d, "INSERT INTO models VALUES ('reg', DM_impRegModel(" + sqlQuoted(regressionPmml()) + "))");
  char dir[] = "/tmp/qrxbenchXXXXXX";
  if (mkdtemp(dir) == nullptr) throw std::runtime_error("mkdtemp");
  setenv("QRX_MX_FILE_DIR", dir, 1);
  const std::string file = std::string(dir) + "/tree14.pmml";
  std::ofstream(file, std::ios::binary) << treePmml(14);
  exec(d, "INSERT INTO models VALUES ('tree14', DM_impClasFile('tree14.pmml'))");
  // The same trees with another producer's Header.
  exec(d, "INSERT INTO models VALUES ('xtree6', DM_impClasModel(" + sqlQuoted(treePmml(6, true)) + "))");
  std::ofstream(file, std::ios::binary) << treePmml(14, true);
  exec(d, "INSERT INTO models VALUES ('xtree14', DM_impClasFile('tree14.pmml'))");
  unlink(file.c_str());
  rmdir(dir);
  // Each model in the cache under its name, before any query caches it
  // without one.
  exec(d, "SELECT DM_openClasModel(model, name, 0) FROM models WHERE name LIKE '%tree%'");
  exec(d, "SELECT DM_openRegModel(model, name, 0) FROM models WHERE name = 'reg'");
}

#endif
