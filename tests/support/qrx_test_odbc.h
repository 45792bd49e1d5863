// Test data sources over unixODBC for the call-level interface's tests.
//
// qrxTestOdbcSetUp writes odbcinst.ini and odbc.ini into a temporary
// directory of the process and points ODBCSYSINI and ODBCINI at them (once
// per process): the data source "qrxsqlite" over a new SQLite file and
// "qrxpg" over the throw-away PostgreSQL server of the tests (the state file
// named by QRX_ODBC_PG_STATE, which CTest's fixture starts; without one the
// process starts a server of its own through scripts/pgtest-server.sh),
// with statement-level rollback on errors and the catalog views of
// tests/data/odbc/catalog.sql. The descriptor's data source names hold no
// password: the server trusts its local socket.
#ifndef QRX_TEST_ODBC_H
#define QRX_TEST_ODBC_H

#include <string>

extern const char* const kQrxTestSqliteDsn;
extern const char* const kQrxTestPgDsn;

// Empty when both data sources can be used; else why the PostgreSQL one
// cannot (the SQLite one always can).
std::string qrxTestOdbcSetUp();
// Whether a missing PostgreSQL server fails the tests: QRX_REQUIRE_POSTGRES
// at configure time or in the environment.
bool qrxTestPgRequired();
// Runs SQL through psql on the test server; 0 on success.
int qrxTestPgRun(const std::string& sql);

// In a test: stops it, failing under QRX_REQUIRE_POSTGRES and skipping
// otherwise, when the PostgreSQL data source is not there.
#define QRX_NEED_TEST_PG()                                             \
  do {                                                                 \
    const std::string qrxWhy = qrxTestOdbcSetUp();                     \
    if (!qrxWhy.empty()) {                                             \
      if (qrxTestPgRequired()) FAIL() << "no PostgreSQL: " << qrxWhy;  \
      GTEST_SKIP() << "no PostgreSQL: " << qrxWhy;                     \
    }                                                                  \
  } while (0)

#endif
