// What the SQL benchmarks share: running SQL on an SQLite connection.
#ifndef QRX_SQL_BENCH_SUPPORT_H
#define QRX_SQL_BENCH_SUPPORT_H

#include <sqlite3.h>

#include <stdexcept>
#include <string>

// Runs sql; an error is thrown with SQLite's text.
inline void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string text = error != nullptr ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error(text.substr(0, 300));
  }
}

#endif
