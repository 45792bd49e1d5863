// What the SQL benchmarks share: running SQL on an SQLite connection.
#ifndef QRX_SQL_BENCH_SUPPORT_H
#define QRX_SQL_BENCH_SUPPORT_H

#include <sqlite3.h>

#include <stdexcept>
#include <string>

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

#endif
