// The database tools' connection layer over real drivers: an SQLite data
// source (connect, statements, diagnostics) and the PostgreSQL one
// (tolerated conditions, the version table missing).
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "QRXAdm.h"
#include "QRXDBSetup.h"
#include "qrx_test_odbc.h"

namespace {

std::string dboStr(const QRXString& s) { return std::string(s.c_str(), s.length()); }

struct DbToolOdbcRun {
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in;
  short rc = 0;
  QRXDBSetup tool;
  explicit DbToolOdbcRun(const char* dsn) : tool(rc, "qrxCheckDB") {
    tool.setStreams(&out, &err, &in);
    tool.ivDbName = QRXString(dsn);
  }
};

TEST(DbToolOdbc, sqliteConnectsRunsStatementsAndReportsErrors) {
  qrxTestOdbcSetUp();
  DbToolOdbcRun r(kQrxTestSqliteDsn);
  ASSERT_EQ(r.tool.cliOpen(), 0) << dboStr(r.tool.getErrorMsg());
  EXPECT_EQ(r.tool.ivConnected, 1);
  EXPECT_GE(r.tool.ivTarnexVersion, 3.0);  // SQLite 3.x
  EXPECT_LT(r.tool.ivTarnexVersion, 4.0);
  EXPECT_EQ(r.tool.cliExecute(QRXString("CREATE TABLE dbtool_t (a INTEGER)"), 0), 0);
  EXPECT_EQ(r.tool.cliExecute(QRXString("INSERT INTO dbtool_t VALUES (41)"), 0), 0);
  EXPECT_EQ(r.tool.cliExecute(QRXString("INSERT INTO dbtool_t VALUES (1)"), 0), 0);
  short rc = 0;
  EXPECT_EQ(r.tool.cliQueryCount(QRXString("SELECT sum(a) FROM dbtool_t"), rc), 42);
  EXPECT_EQ(rc, 0);
  std::vector<QRXString> rows;
  EXPECT_EQ(r.tool.cliQueryColumn(QRXString("SELECT 'x  ' UNION ALL SELECT 'y'"), rows), 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(dboStr(rows[0]), "x");
  EXPECT_EQ(r.tool.cliExecute(QRXString("SELEKT nothing"), 1), -2);
  EXPECT_EQ(r.tool.getErrorMsgId(), 2303);
  EXPECT_FALSE(dboStr(QRXMsg::getLastMessageArg2()).empty());
  EXPECT_NE(r.err.str().find("\nSELEKT nothing\n"), std::string::npos);
  EXPECT_EQ(r.tool.cliRollback(), 0);
  EXPECT_EQ(r.tool.cliDisconnect(), 0);
  EXPECT_EQ(r.tool.ivConnected, 0);
  EXPECT_EQ(r.out.str(), "....\n");
}

TEST(DbToolOdbc, unknownDataSourceFailsWithTheDriversError) {
  qrxTestOdbcSetUp();
  DbToolOdbcRun r("qrx_no_such_source");
  EXPECT_EQ(r.tool.cliOpen(), -2);
  EXPECT_EQ(r.tool.getErrorMsgId(), 2303);
  EXPECT_EQ(r.tool.ivConnected, 0);
}

TEST(DbToolOdbc, postgresToleratesExistingObjectsAndMissingVersionTable) {
  QRX_NEED_TEST_PG();
  DbToolOdbcRun r(kQrxTestPgDsn);
  ASSERT_EQ(r.tool.cliOpen(), 0) << dboStr(r.tool.getErrorMsg());
  EXPECT_GE(r.tool.ivTarnexVersion, 8.0);
  EXPECT_EQ(dboStr(r.tool.cliLookupVersionSring(QRXString("VL Scoring"), QRXString("8.1"))), "8.1");
  EXPECT_EQ(r.err.str(), "");
  EXPECT_EQ(r.tool.cliExecute(QRXString("CREATE DOMAIN dbtool_d AS integer"), 1), 0);
  EXPECT_EQ(r.tool.cliExecute(QRXString("CREATE DOMAIN dbtool_d AS integer"), 1), 0);  // 42710
  EXPECT_EQ(r.tool.ivWarnings, 1);
  EXPECT_NE(r.err.str().find("dbtool_d"), std::string::npos);
  // The transaction goes on after the tolerated failure.
  short rc = 0;
  EXPECT_EQ(r.tool.cliQueryCount(QRXString("SELECT count(*) FROM pg_type WHERE typname = 'dbtool_d'"), rc), 1);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(r.tool.cliRollback(), 0);
  EXPECT_EQ(r.tool.cliDisconnect(), 0);
}

// The administrative layer on an SQLite file, in pages of 4 KB: the
// journal and the heaps have no limit (the largest value of each width);
// the application heap is the cache the file suggests, SQLite's default of
// 2000 KiB = 500 pages until it is raised, and a raise is kept in the file
// (1000 pages of the file's 4096 bytes).
TEST(DbToolOdbc, sqliteAdministrationAnswersFromThePragmas) {
  qrxTestOdbcSetUp();
  qrxAdmSetBackend(nullptr);
  uint32_t logfilsiz = 0;
  uint16_t appCtlHeap = 0;
  uint16_t applHeap = 0;
  sqlfupd items[3] = {{SQLF_DBTN_LOGFILSIZ, reinterpret_cast<char*>(&logfilsiz)},
                      {SQLF_DBTN_APP_CTL_HEAP_SZ, reinterpret_cast<char*>(&appCtlHeap)},
                      {SQLF_DBTN_APPLHEAPSZ, reinterpret_cast<char*>(&applHeap)}};
  sqlca ca = {};
  ASSERT_EQ(sqlfxdb(kQrxTestSqliteDsn, 3, items, &ca), 0);
  EXPECT_EQ(logfilsiz, 0xFFFFFFFFu);
  EXPECT_EQ(appCtlHeap, 65535);
  EXPECT_EQ(applHeap, 500);
  uint16_t raised = 1000;
  sqlfupd update = {SQLF_DBTN_APPLHEAPSZ, reinterpret_cast<char*>(&raised)};
  EXPECT_EQ(sqlfudb(kQrxTestSqliteDsn, 1, &update, &ca), 0);
  ASSERT_EQ(sqlfxdb(kQrxTestSqliteDsn, 3, items, &ca), 0);
  EXPECT_EQ(applHeap, 1000);
  DbToolOdbcRun r(kQrxTestSqliteDsn);
  ASSERT_EQ(r.tool.cliOpen(), 0);
  short rc = 0;
  EXPECT_EQ(r.tool.cliQueryCount(QRXString("PRAGMA default_cache_size"), rc), 1000);
  EXPECT_EQ(r.tool.cliRollback(), 0);
  EXPECT_EQ(r.tool.cliDisconnect(), 0);
  // The file keeps no log size: an update is refused with a text.
  uint32_t log = 4000;
  sqlfupd logUpdate = {SQLF_DBTN_LOGFILSIZ, reinterpret_cast<char*>(&log)};
  EXPECT_LT(sqlfudb(kQrxTestSqliteDsn, 1, &logUpdate, &ca), 0);
  char text[1024] = {0};
  EXPECT_GT(sqlaintp_api(text, sizeof text, 0, "tarnexsql.mo", &ca), 0);
  uint16_t udfMemory = 0;
  sqlfupd dbm = {SQLF_KTN_UDF_MEM_SZ, reinterpret_cast<char*>(&udfMemory)};
  EXPECT_EQ(sqlfxsys(1, &dbm, &ca), 0);
  EXPECT_EQ(udfMemory, 65535);
}

}  // namespace
