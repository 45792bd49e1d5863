// Messages and task progress as rows of database tables, on PostgreSQL:
// every report a row of the error table on a connection of its own (the
// caller's work stays uncommitted), the table checks, the task frame, cancel
// requests written by another process, and call ids with zero bytes; on the
// scripted fake, the insert that fails and the trace lines.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCliFake.h"
#include "QRXCodePage.h"
#include "QRXDMError.h"
#include "QRXDbMessageTables.h"
#include "QRXMsg.h"
#include "QRXTarnexDatabaseDescr.h"
#include "QRXTrace.h"
#include "qrx_test_odbc.h"

namespace {

// One value of a query on a connection of its own, as text ("NULL" for
// NULL, "?" when the query failed).
std::string msgTablesQuery(const std::string& sql) {
  short status = 0;
  // A second session sees committed rows only, so a count read here proves that the rows it finds
  // were committed by whoever wrote them.
  QRXTarnexDatabaseDescrCS db(status, 0, kQrxTestPgDsn);
  if (!db.DbConnect()) return "?";
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  QRXCli::AllocHandle(SQL_HANDLE_STMT, db.getHdbc(), &stmt);
  char value[2048] = "";
  SQLLEN ind = 0;
  std::string out = "?";
  // The chain stops at the first step that fails and leaves "?" in place, yet the handle and the
  // connection below are still released.
  if (SQL_SUCCEEDED(QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())),
                                       SQL_NTS)) &&
      SQL_SUCCEEDED(QRXCli::Fetch(stmt)) &&
      SQL_SUCCEEDED(QRXCli::GetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &ind))) {
    // The indicator is tested first because the buffer holds no usable text for NULL. Text longer
    // than 2047 characters would arrive cut, since SQL_SUCCEEDED also accepts success with info.
    out = ind == SQL_NULL_DATA ? "NULL" : value;
  }
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  db.DbTerminate();
  return out;
}

// Both column lists are left without the closing parenthesis, so that a test can append the PARG
// columns, or nothing, and then close the list itself.
const char kMsgTablesErrorColumns[] =
    "(CALLID SYSCORE.CHARBIT19, RC CHAR(1), SQLSTATE CHAR(5), EXCID INTEGER,"
    " PROCNAME VARCHAR(100), COMPNAME VARCHAR(100), TIMESTMP TIMESTAMP,"
    " MESSAGE VARCHAR(1000)";
const char kMsgTablesProgressColumns[] =
    "(CALLID SYSCORE.CHARBIT19, PROCNAME VARCHAR(100), KERNELPHASEID INTEGER,"
    " KERNELPHASE VARCHAR(500), KERNELINFO SYSCORE.CLOB, ITERATIONNO INTEGER,"
    " PROGRESS REAL, QUALITYID INTEGER, QUALITYMEASURE VARCHAR(500),"
    " QUALITYVALUE REAL, TIMESTMP TIMESTAMP, MESSAGEID INTEGER,"
    " MESSAGE VARCHAR(1000), CANCELREQUEST INTEGER";

// Each entry starts with a comma because it continues an open column list: n = 2 gives ", PARG1
// VARCHAR(100), PARG2 VARCHAR(100)", and n = 0 gives an empty string.
std::string msgTablesArgs(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += ", PARG" + std::to_string(i) + " VARCHAR(100)";
  return s;
}

// Gives each test fresh error, progress and work tables and a connection that plays the caller's.
// The table names carry the process id, so test programs running at the same time do not disturb
// each other, while the tests of one process reuse the same names.
class OdbcMessageTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    QRX_NEED_TEST_PG();
    // A process-wide setting, like the sink factory; TearDown takes both back so that they do not
    // reach later tests.
    QRXCli::setFetchOnlyFilter(true);
    QRXDbMessageTables::install();
    const std::string id = std::to_string(getpid());
    // The dotted, unquoted form is what QRXMsg receives and what it returns as a message argument.
    // SQL written by the tests needs quoted() instead; work is kept in quoted form from the start.
    errors = "QRXT.ERR_" + id;
    progress = "QRXT.PROG_" + id;
    work = "\"QRXT\".\"WORK_" + id + "\"";
    // The drop comes first because TearDown leaves the tables behind, and an earlier test of this
    // process used the same names.
    ASSERT_EQ(0, qrxTestPgRun("CREATE SCHEMA IF NOT EXISTS \"QRXT\";"
                              "DROP TABLE IF EXISTS \"QRXT\".\"ERR_" + id + "\", \"QRXT\".\"PROG_" +
                              id + "\", " + work + ";"
                              "CREATE TABLE \"QRXT\".\"ERR_" + id + "\" " + kMsgTablesErrorColumns +
                              msgTablesArgs(6) + ");"
                              "CREATE TABLE \"QRXT\".\"PROG_" + id + "\" " +
                              kMsgTablesProgressColumns + msgTablesArgs(9) + ");"
                              "CREATE TABLE " + work + " (\"ID\" INTEGER);"));
    short status = 0;
    db.reset(new QRXTarnexDatabaseDescrCS(status, 0, kQrxTestPgDsn));
    ASSERT_EQ(1, db->DbConnect());
  }
  // The message instances hold the descriptor that start() passed in, so they are closed before
  // the connection ends. TearDown also runs when SetUp stopped early, for example on the table
  // script, and db is still null then.
  void TearDown() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    if (db) db->DbTerminate();
    QRXMsg::setTableSinkFactory(nullptr);
    QRXCli::setFetchOnlyFilter(false);
  }
  // Hands back the result of init: 0 when the message table is accepted, -2 when it fails its
  // check. It uses the caller's connection db, which must be connected by then.
  short start(const QRXCallId& id, const std::string& table, const char* file = "NONE") {
    return QRXMsg::init(QRX_CALL_PROGRAM, "qrxtask", id, nullptr, file, table.c_str(), db.get(),
                        nullptr, nullptr);
  }
  // Cuts off the five characters "QRXT." and quotes both parts: "QRXT.ERR_42" becomes
  // "QRXT"."ERR_42" with the quotes around each part. A name with another schema would come out
  // wrong.
  std::string quoted(const std::string& name) const {
    return "\"QRXT\".\"" + name.substr(5) + "\"";
  }
  std::string errors;
  std::string progress;
  std::string work;
  std::unique_ptr<QRXTarnexDatabaseDescrCS> db;
};

TEST_F(OdbcMessageTablesTest, messagesBecomeRowsWithoutCommittingTheCallersWork) {
  // Zero bytes stand inside and at the end of the id. Code that treated it as a C string would
  // stop after 'A' and lose the other 18 bytes.
  const char idBytes[19] = {'A', 0, 'B', 0, 0, 'C', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0};
  const QRXCallId id(idBytes);
  ASSERT_EQ(0, start(id, errors)) << QRXMsg::getLastMessage().c_str();
  // The caller's own uncommitted work on its connection.
  ASSERT_EQ(1, db->executeStmt(QRXUNLS::newStr(("INSERT INTO " + work + " VALUES (1)").c_str())));
  // The first round reports an info and the other nine a warning, which gives the counts 1, 9 and
  // 10 checked below.
  for (int i = 0; i < 10; ++i) {
    QRXMsg::exception(i == 0 ? QRX_SEV_INFO : QRX_SEV_WARNING, QRX_DACC, 2305, "S", "T");
  }
  // If a report had committed on the caller's connection, the inserted row would survive this
  // rollback and the count on the work table would be 1.
  ASSERT_EQ(1, db->rollback());
  EXPECT_EQ("0", msgTablesQuery("SELECT COUNT(*) FROM " + work));
  const std::string table = quoted(errors);
  // The 19 bytes of idBytes as 38 hex digits: 41 for 'A', 00, 42 for 'B', 00 00, 43 for 'C', then
  // 01 to 0c and a final 00. The literal is split in the middle of 09.
  const std::string mine = " WHERE CALLID = decode('41004200004301020304050607080" 
                           "90a0b0c00', 'hex')";
  EXPECT_EQ("10", msgTablesQuery("SELECT COUNT(*) FROM " + table + mine));
  EXPECT_EQ("1", msgTablesQuery("SELECT COUNT(*) FROM " + table + mine + " AND RC = 'I'"));
  // SQLSTATE has five characters, so the number 2305 is stored with a leading zero. PARG3 is NULL
  // because the reports pass two arguments.
  EXPECT_EQ("9", msgTablesQuery("SELECT COUNT(*) FROM " + table + mine + " AND RC = 'W'"
                                " AND SQLSTATE = '02305' AND EXCID = 2305"
                                " AND PARG1 = 'S' AND PARG2 = 'T' AND PARG3 IS NULL"
                                " AND PROCNAME = 'qrxtask'"));
  EXPECT_EQ("1", msgTablesQuery("SELECT COUNT(DISTINCT MESSAGE) FROM " + table + mine +
                                " AND RC = 'W'"));
  // A new start under the same call id clears its earlier rows only.
  ASSERT_EQ(0, qrxTestPgRun("INSERT INTO " + table + " (CALLID, RC) VALUES (NULL, 'E');"));
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  ASSERT_EQ(0, start(id, errors));
  EXPECT_EQ("0", msgTablesQuery("SELECT COUNT(*) FROM " + table + mine));
  // The row without a call id was put in by hand above. It has to survive, as a delete for one id
  // must not take rows that belong to another caller.
  EXPECT_EQ("1", msgTablesQuery("SELECT COUNT(*) FROM " + table + " WHERE CALLID IS NULL"));
}

TEST_F(OdbcMessageTablesTest, theNullCallIdWritesAndClearsNullRows) {
  // A default call id is stored as NULL. Clearing its rows therefore needs IS NULL, since a
  // comparison with = is not true for NULL and would leave them in place.
  ASSERT_EQ(0, start(QRXCallId(), errors));
  QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2308, "S", "T", "C");
  const std::string table = quoted(errors);
  EXPECT_EQ("1", msgTablesQuery("SELECT COUNT(*) FROM " + table +
                                " WHERE CALLID IS NULL AND RC = 'E'"));
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  ASSERT_EQ(0, start(QRXCallId(), errors));
  EXPECT_EQ("0", msgTablesQuery("SELECT COUNT(*) FROM " + table));
}

TEST_F(OdbcMessageTablesTest, aTableThatFailsItsCheckIsReportedAndNotUsed) {
  // An empty ddl means that the table does not exist. The second case cuts the shared list before
  // ", MESSAGE", so just that column is missing. The third has a COMPNAME of 10 characters and a
  // TEXT column, which is reported as LONGVAR 32700. These tables have no PARG columns either, and
  // the expected lists do not name them.
  struct Case {
    std::string ddl;
    int32_t number;
    const char* columns;
  } cases[] = {
      {"", 2750, ""},
      {std::string(kMsgTablesErrorColumns).substr(
           0, std::string(kMsgTablesErrorColumns).find(", MESSAGE")) + ")",
       2753, " MESSAGE"},
      {"(CALLID SYSCORE.CHARBIT19, RC CHAR(1), SQLSTATE CHAR(5), EXCID INTEGER,"
       " PROCNAME VARCHAR(100), COMPNAME VARCHAR(10), TIMESTMP TIMESTAMP,"
       " MESSAGE TEXT)",
       2754, " COMPNAME (VARCHAR 10) MESSAGE (LONGVAR 32700)"},
  };
  const std::string table = quoted(errors);
  for (const Case& c : cases) {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    std::string ddl = "DROP TABLE IF EXISTS " + table + ";";
    if (!c.ddl.empty()) ddl += "CREATE TABLE " + table + " " + c.ddl + ";";
    ASSERT_EQ(0, qrxTestPgRun(ddl));
    // The failed init must still leave its message readable, because the next three checks take
    // the number and the arguments from it.
    EXPECT_EQ(-2, start(QRXCallId(), errors)) << c.number;
    EXPECT_EQ(c.number, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(errors, QRXMsg::getLastMessageArg1().c_str());
    // Each column in the list is preceded by a blank, so the expected text starts with one. The
    // std::string makes this a comparison of contents, not of pointers.
    EXPECT_EQ(c.columns, std::string(QRXMsg::getLastMessageArg2().c_str()));
  }
}

TEST_F(OdbcMessageTablesTest, aFailingInsertIsReportedOnceWithoutRecursion) {
  // mkdtemp writes the generated name over the X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char dir[] = "/tmp/qrxmsgtables.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string file = std::string(dir) + "/messages.log";
  ASSERT_EQ(0, start(QRXCallId(), errors, file.c_str()));
  // The table goes after start() has checked it, so the failure happens at the insert. DROP needs
  // an exclusive lock and would wait if the message connection still had a transaction open on the
  // table.
  ASSERT_EQ(0, qrxTestPgRun("DROP TABLE " + quoted(errors) + ";"));
  // The caller gets its own severity and message number back, although storing the row failed.
  EXPECT_EQ(QRX_SEV_ERROR, QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2308, "S", "T", "C"));
  EXPECT_EQ(2308, QRXMsg::getLastMessageNumber());
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  // The message itself, the driver's diagnostic of the insert, one 2756.
  std::ifstream in(file);
  std::string line;
  std::vector<std::string> numbers;
  while (std::getline(in, line)) {
    for (const char* n : {"2303", "2756", "2308"}) {
      // rfind with position 0 tests for a prefix, so a number that appears later in a line is not
      // counted.
      if (line.rfind(std::string("E ") + n + ":", 0) == 0) numbers.push_back(n);
    }
  }
  // The comparison fixes order and count at once: a report of 2756 that tried the table again
  // would add further entries.
  EXPECT_EQ((std::vector<std::string>{"2308", "2303", "2756"}), numbers);
  std::remove(file.c_str());
  rmdir(dir);
}

TEST_F(OdbcMessageTablesTest, aTaskIsFramedAndFindsEachCancelRequestOnce) {
  // The id begins with two zero bytes, so read as a C string it would be empty.
  const char idBytes[19] = {0, 0, 'T', 'A', 'S', 'K', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 'Z'};
  const QRXCallId id(idBytes);
  ASSERT_EQ(0, start(id, errors));
  // The last argument is the task flag; with 1 a start row is written, which the row counts below
  // include.
  ASSERT_EQ(0, QRXMsg::initStatus(QRXString(progress.c_str()), id, 1))
      << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ(1, QRXMsg::taskIsRunning());
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusProgress(0.25));
  const std::string table = quoted(progress);
  const std::string mine = " WHERE CALLID = decode('00005441534b000102030405060708"
                           "0900005a', 'hex')";
  // Two requests are added from outside for the same id, to show that one look takes both: the
  // next update reports a find and the one after it reports none.
  ASSERT_EQ(0, qrxTestPgRun("INSERT INTO " + table + " (CALLID, CANCELREQUEST) VALUES"
                            " (decode('00005441534b0001020304050607080900005a', 'hex'), 1),"
                            " (decode('00005441534b0001020304050607080900005a', 'hex'), 1);"));
  EXPECT_EQ(QRX_CANCEL_REQUEST_FOUND, QRXMsg::updateStatusMessage(2305, "a", nullptr, "c"));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusProgress(0.5));
  // The requests are used up by resetting their flag, not by deleting them; both rows are still
  // part of the six counted below.
  EXPECT_EQ("0", msgTablesQuery("SELECT COUNT(*) FROM " + table + mine +
                                " AND CANCELREQUEST > 0"));
  // The status keeps its message: the last two reports both carry it.
  EXPECT_EQ("2", msgTablesQuery("SELECT COUNT(*) FROM " + table + mine +
                                " AND MESSAGEID = 2305 AND PARG1 = 'a'"
                                " AND PARG2 IS NULL AND PARG3 = 'c'"));
  // Start row, three status rows, the two requests.
  EXPECT_EQ("6", msgTablesQuery("SELECT COUNT(*) FROM " + table + mine));
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  // Closing the instance ends the task and adds the seventh row.
  EXPECT_EQ("7", msgTablesQuery("SELECT COUNT(*) FROM " + table + mine)) << "the end row";
}

TEST_F(OdbcMessageTablesTest, theErrorObjectSwitchesTheTablesOn) {
  short status = 0;
  {
    // This object gets neither table names nor a descriptor. The inner block destroys it before
    // the second error object is built, so the two do not overlap.
    QRXDMError plain(status, QRX_CALL_PROGRAM, "plain", QRXLocale(), "", QRXCallId());
    ASSERT_EQ(0, plain.init());
    plain.exception(QRX_SEV_WARNING, QRX_DACC, 2305, "S", "T");
  }
  const std::string table = quoted(errors);
  EXPECT_EQ("0", msgTablesQuery("SELECT COUNT(*) FROM " + table)) << "no descriptor, no rows";
  const char idBytes[19] = {'E', 'O', 0};
  const QRXCallId id(idBytes);
  QRXDMError error(status, QRX_CALL_PROGRAM, "qrxtask", QRXLocale(), "", id,
                   QRXString(errors.c_str()), QRXString(progress.c_str()), db.get());
  ASSERT_EQ(0, status);
  ASSERT_EQ(0, error.init()) << error.getErrorMsg().c_str();
  error.exception(QRX_SEV_INFO, QRX_DACC, 2305, "S", "T");
  EXPECT_EQ("1", msgTablesQuery("SELECT COUNT(*) FROM " + table + " WHERE RC = 'I'"));
  // Only the task flag is passed here; the progress table is the one named in the constructor.
  ASSERT_EQ(0, error.initStatus(1));
  EXPECT_EQ(1, QRXMsg::taskIsRunning());
}

TEST_F(OdbcMessageTablesTest, aProgressTableWithoutArgumentColumnsTakesFourteenValues) {
  const std::string table = quoted(progress);
  // SetUp made the table with nine PARG columns; this one stops at the 14 fixed columns, so the
  // insert has to leave the arguments out.
  ASSERT_EQ(0, qrxTestPgRun("DROP TABLE " + table + "; CREATE TABLE " + table + " " +
                            kMsgTablesProgressColumns + ");"));
  ASSERT_EQ(0, start(QRXCallId(), errors));
  ASSERT_EQ(0, QRXMsg::initStatus(QRXString(progress.c_str()), QRXCallId(), 0));
  // The argument "a" has no column to go to, and the row must be written all the same.
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusMessage(2305, "a"));
  EXPECT_EQ("1", msgTablesQuery("SELECT COUNT(*) FROM " + table +
                                " WHERE CALLID IS NULL AND MESSAGEID = 2305"));
  EXPECT_EQ(0, QRXMsg::taskIsRunning()) << "task flag 0 writes no start row";
  // A table without KERNELINFO fails the check.
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  std::string noInfo = kMsgTablesProgressColumns;
  // The 25 characters run from the leading blank to the comma, so the list stays valid SQL. If the
  // constant is reworded, find returns npos and replace throws.
  noInfo.replace(noInfo.find(" KERNELINFO SYSCORE.CLOB,"), 25, "");
  ASSERT_EQ(0, qrxTestPgRun("DROP TABLE " + table + "; CREATE TABLE " + table + " " + noInfo + ");"));
  ASSERT_EQ(0, start(QRXCallId(), errors));
  EXPECT_EQ(-2, QRXMsg::initStatus(QRXString(progress.c_str()), QRXCallId(), 1));
  EXPECT_EQ(2763, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ(" KERNELINFO", QRXMsg::getLastMessageArg2().c_str());
}


TEST_F(OdbcMessageTablesTest, theEndRowEndsTheTaskForTheNextLook) {
  const char idBytes[19] = {'E', 'N', 'D', 0, 1};
  const QRXCallId id(idBytes);
  ASSERT_EQ(0, start(id, errors));
  ASSERT_EQ(0, QRXMsg::initStatus(QRXString(progress.c_str()), id, 1));
  EXPECT_EQ(1, QRXMsg::taskIsRunning()) << "the start row alone";
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusPhase(2305, 1, 0.5));
  EXPECT_EQ(1, QRXMsg::taskIsRunning()) << "a status row has a phase";
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  // Another look at the same call id, as a watching process makes it: task
  // flag 0 deletes nothing and writes no frame.
  ASSERT_EQ(0, start(id, errors));
  // start() cleared the error table only, so this look finds the start, phase and end rows of the
  // first run.
  ASSERT_EQ(0, QRXMsg::initStatus(QRXString(progress.c_str()), id, 0));
  EXPECT_EQ(0, QRXMsg::taskIsRunning()) << "start and end row";
}

TEST_F(OdbcMessageTablesTest, aLostProgressTableLeavesTheProgressFile) {
  char dir[] = "/tmp/qrxprogress.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string file = std::string(dir) + "/progress.txt";
  ASSERT_EQ(0, start(QRXCallId(), errors));
  // The overload is chosen by argument type: a char pointer names the progress file, a QRXString
  // the table. Both outputs are then active together.
  ASSERT_EQ(0, QRXMsg::initStatus(file.c_str()));
  ASSERT_EQ(0, QRXMsg::initStatus(QRXString(progress.c_str()), QRXCallId(), 0));
  ASSERT_EQ(0, qrxTestPgRun("DROP TABLE " + quoted(progress) + ";"));
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusProgress(0.25));
  // A progress update is no message of its own, so the 2756 of the failed insert stays visible as
  // the last message.
  EXPECT_EQ(2756, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(progress, QRXMsg::getLastMessageArg1().c_str());
  // Clears the 2756, so that a second attempt on the table would show up in the next check.
  QRXMsg::resetMessage();
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::updateStatusProgress(0.5));
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber()) << "the table is not tried again";
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(30u, lines.size()) << "two records of 15 lines";
  // The value is the third line of a record: index 2 in the first and 15 + 2 = 17 in the second.
  // The second record is appended, not written over the first.
  EXPECT_EQ("0.25", lines[2]);
  EXPECT_EQ("0.5", lines[17]);
  std::remove(file.c_str());
  rmdir(dir);
}

// The scripted fake: an error table S.E and a progress table S.P that pass
// their checks, with every column of the type it needs.
class FakeMessageTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    // The fake has to be in place, with its name and version set, before DbConnect runs at the end
    // of this method.
    QRXCli::setBackend(&fake);
    fake.setInfo(SQL_DBMS_NAME, "TARNEX");
    fake.setInfo(SQL_DBMS_VER, "08.01.0000");
    QRXDbMessageTables::install();
    ASSERT_NE(nullptr, mkdtemp(dir));
    messages = std::string(dir) + "/messages.log";
    traceFile = std::string(dir) + "/trace.txt";
    QRXTrace::exit();
    QRXTrace& t = QRXTrace::getInstance();
    t.setTracefileName(QRXString(traceFile.c_str()));
    // traced() reads the file while the trace is still open, so lines must not wait in a buffer.
    t.setFlush(1);
    t.enableComponent(QRX_DACC);
    t.setTraceLevel(QRXTRC_ALL);
    // 8 and 14 are the fixed columns of the two tables; no PARG column is scripted.
    script("E", QRXDbMessageTables::cvEmtColumnDef, 8);
    script("P", QRXDbMessageTables::cvPitColumnDef, 14);
    short status = 0;
    db.reset(new QRXTarnexDatabaseDescrCS(status, 0, "FAKEDB"));
    ASSERT_EQ(1, db->DbConnect());
  }
  void TearDown() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    if (db) db->DbTerminate();
    QRXTrace::exit();
    QRXMsg::setTableSinkFactory(nullptr);
    // The fake is a member of the fixture, so the backend pointer must be cleared before the
    // object goes away, but after DbTerminate, which still needs it.
    QRXCli::setBackend(nullptr);
    std::remove(messages.c_str());
    std::remove(traceFile.c_str());
    rmdir(dir);
  }
  // Scripts the catalog answers for one table: the column count, the names in order, and one type
  // query for each column. The texts repeat the check's own statements down to the runs of blanks,
  // so a change to those statements has to be made here too.
  void script(const char* table, const QRXDbMessageTables::ColumnDefinition* defs, int n) {
    const std::string t = std::string("'") + table + "'";
    fake.addResult(" SELECT COUNT(*)  FROM SYSVIEWS.COLUMNS  WHERE TABNAME = " + t +
                       "  AND   TABSCHEMA = 'S' ",
                   {{std::to_string(n)}});
    std::vector<QRXCliFake::Row> names;
    for (int i = 0; i < n; ++i) names.push_back({defs[i].name, std::to_string(i)});
    fake.addResult(" SELECT COLNAME,COLNO  FROM SYSVIEWS.COLUMNS  WHERE TABNAME = " + t +
                       "  AND   TABSCHEMA = 'S'  ORDER BY COLNO FOR FETCH ONLY",
                   names);
    // Type and length come from the same definitions that the check compares with, so the columns
    // match. The row follows the select list: type, nullable, length, scale, type name, type
    // schema.
    for (int i = 0; i < n; ++i) {
      const std::string c = std::string("'") + defs[i].name + "'";
      fake.addResult(
          " SELECT COLTYPE        ,NULLS        ,LENGTH        ,SCALE        ,TYPENAME        "
          ",TYPESCHEMA  FROM SYSCORE.SYSCOLUMNS  WHERE TBCREATOR = 'S'  AND   TBNAME    = " + t +
              "  AND   NAME      = " + c + "  AND   COLTYPE  <> 'DISTINCT'  UNION       SELECT "
              "T.SOURCETYPE        ,C.NULLS        ,T.LENGTH        ,T.SCALE        ,T.NAME    "
              "    ,T.SCHEMA  FROM  SYSCORE.SYSCOLUMNS C       ,SYSCORE.SYSDATATYPES T  WHERE "
              "T.NAME   = C.TYPENAME  AND   T.SCHEMA = C.TYPESCHEMA  AND   C.TBCREATOR = 'S'  "
              "AND   C.TBNAME    = " + t + "  AND   C.NAME      = " + c +
              "  AND   C.COLTYPE   = 'DISTINCT' FOR FETCH ONLY ",
          {{defs[i].typeName, "Y", std::to_string(defs[i].length), "0", defs[i].typeName,
            "SYSCORE"}});
    }
  }
  short start() {
    return QRXMsg::init(QRX_CALL_PROGRAM, "qrxtask", QRXCallId(), nullptr, messages.c_str(),
                        "S.E", db.get(), nullptr, nullptr);
  }
  // A file that cannot be opened gives an empty list, so a missing file shows up as a failed
  // comparison in the test.
  std::vector<std::string> lines(const std::string& file) const {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  // Reads the whole file again on each call and looks for the text anywhere in a line, so it also
  // finds lines written earlier in the same test.
  bool traced(const std::string& text) const {
    for (const std::string& line : lines(traceFile)) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  QRXCliFake fake;
  std::unique_ptr<QRXTarnexDatabaseDescrCS> db;
  // Rewritten in place by mkdtemp. Each test has its own fixture object and so starts from the
  // template again.
  char dir[32] = "/tmp/qrxfakemsg.XXXXXX";
  std::string messages;
  std::string traceFile;
};

TEST_F(FakeMessageTablesTest, aFailingInsertIsReportedOnceAndTracedWithItsHandle) {
  ASSERT_EQ(0, start()) << QRXMsg::getLastMessage().c_str();
  // Drops the statements of the start and its checks, so the count below covers the report alone.
  fake.clearLog();
  fake.failNext("Execute", SQL_ERROR, "42P01", "the table is gone");
  EXPECT_EQ(QRX_SEV_ERROR, QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2308, "S", "T", "C"));
  EXPECT_EQ(2308, QRXMsg::getLastMessageNumber()) << "the caller still sees its own message";
  int inserts = 0;
  for (const std::string& line : fake.log()) {
    if (line.rfind("Prepare: INSERT INTO \"S\".\"E\"", 0) == 0) ++inserts;
  }
  EXPECT_EQ(1, inserts) << "the 2756 report writes no row";
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  std::vector<std::string> numbers;
  for (const std::string& line : lines(messages)) {
    for (const char* n : {"2303", "2756", "2308"}) {
      if (line.rfind(std::string("E ") + n + ":", 0) == 0) numbers.push_back(n);
    }
  }
  EXPECT_EQ((std::vector<std::string>{"2308", "2303", "2756"}), numbers);
  // The text stops before the handle because its value differs from run to run.
  EXPECT_TRUE(traced("Execution of INSERT statement failed (sqlrc = -1, hstmt = "));
}

TEST_F(FakeMessageTablesTest, failedStepsAndStatusValuesAreTraced) {
  ASSERT_EQ(0, start());
  struct Case {
    const char* call;
    const char* line;
  } cases[] = {
      {"AllocHandle", "Allocation of SELECT statement handle failed (sqlrc = -1, hdbc = "},
      {"Prepare", "Preparation of SELECT statement failed (sqlrc = -1, hstmt = "},
      {"Execute", "Execution of SELECT statement failed (sqlrc = -1, hstmt = "},
      {"Fetch", "Execution of Fetching Result on SELECT statement failed (sqlrc = -1, hstmt = "},
  };
  for (const Case& c : cases) {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    ASSERT_EQ(0, start());
    ASSERT_EQ(0, QRXMsg::initStatus(QRXString("S.P"), QRXCallId(), 0));
    // Armed after start() and initStatus(), whose checks would otherwise use up the failure. Each
    // round then breaks another step of the SELECT behind taskIsRunning().
    fake.failNext(c.call, SQL_ERROR, "HY000", "broken");
    // With task flag 0 the answer would be 0 without a failure as well, so it is the trace line
    // that shows which step broke.
    EXPECT_EQ(0, QRXMsg::taskIsRunning()) << c.call;
    EXPECT_TRUE(traced(c.line)) << c.line;
  }
  // Uses the instance left open by the last round. 3 is traced as the iteration, 0.25 as the
  // progress and 0.5 as the quality value; 7777 has no known text and falls back to "Unknown
  // Quality Measure".
  EXPECT_EQ(QRX_NO_CANCEL_REQUEST, QRXMsg::writeStatus(2305, 3, 0.25, 7777, 0.5, 2305, "a"));
  for (const char* line : {"PROGRESS: 0.25", "QUALITYID: 7777",
                           "QUALITYMEASURE: Unknown Quality Measure", "QUALITYVALUE: 0.5",
                           "ITERATION: 3", "KERNELPHASEID: 2305", "PROCNAME: qrxtask"}) {
    EXPECT_TRUE(traced(line)) << line;
  }
}

}  // namespace
