// Statements of the in-process SQLite tests: a failure fails the test with
// SQLite's message.
#ifndef QRX_SQLITE_TEST_QUERIES_H
#define QRX_SQLITE_TEST_QUERIES_H

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

inline void sqliteTestExec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << (error ? error : "") << sql;
  sqlite3_free(error);
}

// The first column of the first row, read by column (sqlite3_column_int64
// or sqlite3_column_double); fallback without a row.
template <class T>
T sqliteTestFirst(sqlite3* db, const std::string& sql, T (*column)(sqlite3_stmt*, int), T fallback) {
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr)) << sqlite3_errmsg(db);
  T v = fallback;
  if (sqlite3_step(st) == SQLITE_ROW) v = column(st, 0);
  else ADD_FAILURE() << sqlite3_errmsg(db);
  sqlite3_finalize(st);
  return v;
}

inline int64_t sqliteTestCount(sqlite3* db, const std::string& sql) {
  return sqliteTestFirst<int64_t>(
      db, sql, [](sqlite3_stmt* st, int i) -> int64_t { return sqlite3_column_int64(st, i); }, -1);
}

inline double sqliteTestReal(sqlite3* db, const std::string& sql) {
  return sqliteTestFirst<double>(db, sql, sqlite3_column_double, -1);
}

#endif
