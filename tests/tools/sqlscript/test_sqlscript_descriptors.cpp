// The script generator's connection and table descriptors: names and
// literals, settings, counted connects and transactions, diagnostics, the
// statement builders and type resolution on the scripted fake; catalog
// reads, statements and the counted commit on PostgreSQL; and what the
// SQLite driver answers to read uncommitted.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCliFake.h"
#include "QRXCodePage.h"
#include "QRXMsg.h"
#include "QRXSqlText.h"
#include "QRXTarnexDatabaseDescr.h"
#include "QRXTarnexTableDescr.h"
#include "qrx_test_odbc.h"
#include "test_sqlscript_support.h"

namespace {

// Common base for the tests that need descriptors; the fake-backend and PostgreSQL fixtures below
// extend it, so their SetUp calls this one's first.
class SqlScriptTest : public SqlScriptFixture {
 protected:
  // Makes a heap copy for calls that take over their text. The tests never delete what they pass
  // to setSchema, setTableName or a successful executeStmt, so a literal or a stack buffer must
  // not be passed there.
  static char* newText(const char* t) { return QRXUNLS::newStr(t); }
};

TEST_F(SqlScriptTest, namesBecomeDelimitedIdentifiersAndValuesLiterals) {
  struct Case {
    const char* in;
    const char* identifier;
    const char* literal;
  } cases[] = {
      {"T", "\"T\"", "'T'"},
      {"a\"b  ", "\"a\"\"b\"", "'a\"b'"},
      {"O'Neil ", "\"O'Neil\"", "'O''Neil'"},
      {"x\"; DROP TABLE y; --", "\"x\"\"; DROP TABLE y; --\"", "'x\"; DROP TABLE y; --'"},
      {"", "\"\"", "''"},
      {" lead", "\" lead\"", "' lead'"},
  };
  // Trailing blanks are dropped and leading ones stay. Each function doubles only its own
  // delimiter: the input a"b with two blanks after it becomes "a""b" as an identifier but 'a"b' as
  // a literal.
  for (const Case& c : cases) {
    EXPECT_STREQ(c.identifier, qrxDelimitIdentifier(c.in).c_str()) << c.in;
    EXPECT_STREQ(c.literal, qrxQuoteLiteral(c.in).c_str()) << c.in;
  }
  QRXString schema("old");
  QRXString table("keep");
  // The split is at the first dot, so S.T.U gives schema S and table T.U.
  qrxSplitQualifiedName("S.T.U", schema, table);
  EXPECT_STREQ("S", schema.c_str());
  EXPECT_STREQ("T.U", table.c_str());
  // Relies on the call before it: table still holds T.U, and that is how the check sees that an
  // empty part after the dot leaves the old value in place. Reordering these calls would break it.
  qrxSplitQualifiedName("S.", schema, table);
  EXPECT_STREQ("S", schema.c_str());
  EXPECT_STREQ("T.U", table.c_str()) << "a name ending in the dot leaves the table";
  // A name without a dot clears the schema instead of keeping the S of the previous call.
  qrxSplitQualifiedName("PLAIN", schema, table);
  EXPECT_STREQ("", schema.c_str());
  EXPECT_STREQ("PLAIN", table.c_str());
}

TEST_F(SqlScriptTest, settingsStreamsAndHashKeys) {
  // Starts at a value the constructor does not return here, so the 0 below must have been written
  // by it.
  short status = 7;
  std::istringstream good("dbname SAMPLE userid dbuser end-of-database-setting\n");
  QRXTarnexDatabaseDescrCS fromStream(status, good);
  EXPECT_EQ(0, status);
  EXPECT_STREQ("SAMPLE", fromStream.getDbServer());
  EXPECT_STREQ("dbuser", fromStream.getDbUid());
  // The key joins server name and user id with a blank, both upper-cased, while getDbUid keeps the
  // spelling of the stream: dbuser there, DBUSER in the key.
  EXPECT_STREQ("SAMPLE DBUSER", fromStream.getHashKey());
  // A descriptor read from a stream starts with no users; one built from values, as further down,
  // starts with one.
  EXPECT_EQ(0, fromStream.getUsageCount());

  std::istringstream noName("userid u end-of-database-setting\n");
  QRXTarnexDatabaseDescrCS missing(status, noName);
  // The server name is the one setting that cannot be left out here: without it the status is -2,
  // while a missing user id is accepted further down.
  EXPECT_EQ(-2, status);
  EXPECT_EQ(2001, lastNumber());

  QRXTarnexDatabaseDescrCS alone(status, 0, "db1");
  // Without a user id there is no key at all, so a caller must be ready for null.
  EXPECT_EQ(nullptr, alone.getHashKey());
  EXPECT_EQ(1, alone.getUsageCount());
  // The scrambled text is a new[] array that the test owns. It is used again in the password
  // stream below, so it is freed only at the end of the test.
  char* scrambled = QRXUNLS::encodeNLS("s3cret pass");
  QRXTarnexDatabaseDescrCS withUser(status, 0, "db1", "u1", scrambled);
  EXPECT_EQ(0, status);
  EXPECT_STREQ("DB1 U1", withUser.getHashKey());
  EXPECT_EQ(std::string::npos, std::string(scrambled).find("s3cret"));
  char* plain = QRXUNLS::decodeNLS(scrambled);
  EXPECT_STREQ("s3cret pass", plain);
  delete[] plain;

  // A password in a stream of unknown origin is refused.
  QRXMsg::resetMessage();
  std::istringstream withPassword("dbname D userid U password " + std::string(scrambled) +
                                  "\nend-of-database-setting\n");
  QRXTarnexDatabaseDescrCS refused(status, withPassword);
  EXPECT_EQ(-2, status);
  EXPECT_EQ(2309, lastNumber());

  // create names the process's user when the stream gave none.
  std::istringstream noUser("dbname D end-of-database-setting\n");
  QRXTarnexDatabaseDescrCS* created = nullptr;
  ASSERT_EQ(0, QRXTarnexDatabaseDescrCS::create(noUser, created));
  ASSERT_NE(nullptr, created->getDbUid());
  EXPECT_NE('\0', created->getDbUid()[0]);
  EXPECT_EQ(1, created->getUsageCount());
  // drop counts the usage down and sets the reference it was given to null, but does not delete
  // the object. A second pointer is therefore passed, so that created can still be asked for its
  // state and deleted by the test.
  QRXTarnexDatabaseDescrCS* ref = created;
  EXPECT_EQ(0, QRXTarnexDatabaseDescrCS::drop(ref));
  EXPECT_EQ(nullptr, ref);
  EXPECT_EQ(0, created->isInUse());
  EXPECT_EQ(0, QRXTarnexDatabaseDescrCS::drop(ref)) << "a null reference is only traced";
  delete created;
  delete[] scrambled;
}

TEST_F(SqlScriptTest, scrambledPasswordsArePrintableAndComeBackExactly) {
  // Covers the empty text, characters that have a meaning in a connection string (blank,
  // semicolon, brace, equals sign, quotes) and bytes above 127.
  for (const char* text : {"", "pw", "p w;}=\"'", "\xC3\xA4\xE2\x82\xAC-x"}) {
    char* encoded = QRXUNLS::encodeNLS(text);
    ASSERT_NE(nullptr, encoded);
    // Hexadecimal digits alone contain no blank or line end, so the encoded password stays one
    // word in the settings stream. The cast is needed because isxdigit is undefined for negative
    // char values.
    for (const char* p = encoded; *p; ++p) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(*p)));
    char* decoded = QRXUNLS::decodeNLS(encoded);
    ASSERT_NE(nullptr, decoded);
    EXPECT_STREQ(text, decoded);
    delete[] encoded;
    delete[] decoded;
  }
  EXPECT_EQ(nullptr, QRXUNLS::encodeNLS(nullptr));
  // Bad input gives null, not a partly decoded text, so the result has to be checked before it is
  // used.
  for (const char* bad : {"ABC", "ZZ", "5B"}) {  // odd, not hexadecimal, a NUL inside
    EXPECT_EQ(nullptr, QRXUNLS::decodeNLS(bad)) << bad;
  }
}

TEST_F(SqlScriptTest, aPasswordIsReadOnlyFromAFileOfItsOwnerAlone) {
  // A writable array, because mkdtemp replaces the X characters in place with the name it chose.
  char dir[] = "/tmp/qrxsettings.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string path = std::string(dir) + "/db.settings";
  char* scrambled = QRXUNLS::encodeNLS("pw");
  // The temporary stream is closed at the end of this statement, so the whole text is in the file
  // before createFromFile reads it.
  std::ofstream(path) << "dbname D\nuserid U\npassword " << scrambled
                      << "\nend-of-database-setting\n";
  delete[] scrambled;
  QRXTarnexDatabaseDescrCS* descr = nullptr;
  // Mode 0644 lets group and others read the file. It is refused with 2309, the number a password
  // in a plain stream gets, and descr stays null; the same file with mode 0600 is accepted.
  ASSERT_EQ(0, chmod(path.c_str(), 0644));
  EXPECT_EQ(-2, QRXTarnexDatabaseDescrCS::createFromFile(path.c_str(), descr));
  EXPECT_EQ(2309, lastNumber());
  EXPECT_EQ(nullptr, descr);
  ASSERT_EQ(0, chmod(path.c_str(), 0600));
  ASSERT_EQ(0, QRXTarnexDatabaseDescrCS::createFromFile(path.c_str(), descr));
  EXPECT_STREQ("D U", descr->getHashKey());
  delete descr;
  QRXMsg::resetMessage();
  // A file that cannot be found has its own number, 2310, apart from the 2309 for wrong
  // permissions. The reset before this call makes sure the number does not come from an earlier
  // message.
  EXPECT_EQ(-2, QRXTarnexDatabaseDescrCS::createFromFile((path + ".none").c_str(), descr));
  EXPECT_EQ(2310, lastNumber());
  // The file goes first, since rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(dir);
}

// Runs the descriptors against a scripted backend. The fake is a member, so each test starts with
// its own log, results and scripted failures.
class SqlScriptFakeTest : public SqlScriptTest {
 protected:
  void SetUp() override {
    SqlScriptTest::SetUp();
    QRXCli::setBackend(&fake);
    // The product name and version that DbConnect picks up and getDbProdName and getDbProdRelease
    // return.
    fake.setInfo(SQL_DBMS_NAME, "TARNEX/SARVO BRISK");
    fake.setInfo(SQL_DBMS_VER, "01.02.0000");
  }
  QRXCliFake fake;
};

TEST_F(SqlScriptFakeTest, countedConnectsCommitOnceAtTheLastTerminate) {
  short status = 0;
  QRXTarnexDatabaseDescrCS db(status, 0, "FAKEDB");
  ASSERT_EQ(1, db.DbConnect());
  // The second connect only raises the count; the log below still shows a single Connect.
  ASSERT_EQ(1, db.DbConnect());
  EXPECT_EQ(2, db.getConnectCount());
  EXPECT_STREQ("TARNEX/SARVO BRISK", db.getDbProdName());
  EXPECT_STREQ("01.02.0000", db.getDbProdRelease());
  EXPECT_EQ(1, db.DbTerminate());
  EXPECT_EQ(1, db.getConnectCount());
  EXPECT_TRUE(db.getHdbc() != SQL_NULL_HANDLE);
  // The vectors compare order as well as content. In ODBC, attribute 108 is the transaction
  // isolation, with 1 for read uncommitted, and 102 is autocommit, with 0 for off. Autocommit has
  // to be off for the COMMIT at the last terminate to mean anything.
  const std::vector<std::string> opened = {"Connect: FAKEDB", "SetConnectAttr: 108=1",
                                           "SetConnectAttr: 102=0"};
  EXPECT_EQ(opened, fake.log()) << "no credentials without a password, one connect";
  EXPECT_EQ(1, db.DbTerminate());
  // Only the terminate that takes the count from 1 to 0 adds lines: first the commit, then the
  // disconnect. The first terminate left the log as it was.
  const std::vector<std::string> closed = {"Connect: FAKEDB", "SetConnectAttr: 108=1",
                                           "SetConnectAttr: 102=0", "EndTran: COMMIT",
                                           "Disconnect"};
  EXPECT_EQ(closed, fake.log());
  EXPECT_EQ(0, db.getConnectCount());
  EXPECT_EQ(0, fake.openHandles());
}

TEST_F(SqlScriptFakeTest, aRefusedIsolationLevelFailsTheConnectAndTheNextOneConnectsAnew) {
  short status = 0;
  char* scrambled = QRXUNLS::encodeNLS("topsecret");
  QRXTarnexDatabaseDescrCS db(status, 0, "FAKEDB", "u1", scrambled);
  delete[] scrambled;
  // Hits the next SetConnectAttr, which is the isolation level, because DbConnect sets that before
  // autocommit.
  fake.failNext("SetConnectAttr", SQL_ERROR, "HYC00", "Optional feature not implemented");
  EXPECT_EQ(0, db.DbConnect());
  EXPECT_EQ(2303, lastNumber());
  EXPECT_EQ("HYC00", arg(1));
  EXPECT_EQ(0, db.getConnectCount());
  EXPECT_EQ(0, fake.openHandles());
  // The failed connect cleans up after itself: the rollback is the last entry but one, and no
  // handle stays open.
  EXPECT_EQ("EndTran: ROLLBACK", fake.log()[fake.log().size() - 2]);
  // The scripted failure is used up, and the count stayed at 0, so this call opens a new
  // connection instead of counting up on a dead one.
  ASSERT_EQ(1, db.DbConnect());
  EXPECT_EQ(1, db.getConnectCount());
  EXPECT_EQ(1, db.DbTerminate());
  // The password must not appear in any logged line, neither from the failed connect nor from the
  // good one.
  for (const std::string& line : fake.log()) {
    EXPECT_EQ(std::string::npos, line.find("topsecret")) << line;
  }
  EXPECT_EQ("Connect: FAKEDB user u1", fake.log()[0]);
}

TEST_F(SqlScriptFakeTest, diagnosticsGiveWarningsOnlyForTruncation) {
  short status = 0;
  QRXTarnexDatabaseDescrCS db(status, 0, "FAKEDB");
  ASSERT_EQ(1, db.DbConnect());
  // The result goes by the exact state and not by its class: 01000 belongs to the SQL warning
  // class 01 like 01004, yet it counts as an error (-2).
  struct Case {
    const char* state;
    short expected;
  } cases[] = {{"01004", 1}, {"01S01", 1}, {"42601", -2}, {"01000", -2}, {"HY000", -2}};
  for (const Case& c : cases) {
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    QRXCli::AllocHandle(SQL_HANDLE_STMT, db.getHdbc(), &stmt);
    fake.failNext("ExecDirect", SQL_ERROR, c.state, std::string("text of ") + c.state);
    // The return code is ignored on purpose. The call only has to leave a diagnostic on the handle
    // for getSqlErrorMsg to read.
    QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("X")), SQL_NTS);
    QRXMsg::resetMessage();
    // Five characters of SQLSTATE and the terminating NUL.
    char state[6] = {0};
    EXPECT_EQ(c.expected, db.getSqlErrorMsg(stmt, state)) << c.state;
    EXPECT_STREQ(c.state, state);
    EXPECT_EQ(2303, lastNumber());
    EXPECT_EQ(c.state, arg(1));
    EXPECT_EQ(std::string("text of ") + c.state, arg(2));
    // The type stored with the message agrees with the returned value, so a caller may use either
    // one.
    EXPECT_EQ(c.expected, QRXMsg::getLastErrorType()) << c.state;
    QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  }
  // Here reading the diagnostic itself fails. Each return code has a message number of its own,
  // and the result is -2 for all three.
  struct Broken {
    SQLRETURN rc;
    int32_t message;
  } broken[] = {{SQL_NO_DATA, 2801}, {SQL_INVALID_HANDLE, 2800}, {SQL_ERROR, 2802}};
  for (const Broken& b : broken) {
    fake.failNextDiagnostic(b.rc);
    QRXMsg::resetMessage();
    EXPECT_EQ(-2, db.getSqlErrorMsg(db.getHdbc(), SQL_HANDLE_DBC));
    EXPECT_EQ(b.message, lastNumber());
  }
  // In contrast to the three codes above, SQL_SUCCESS_WITH_INFO from the diagnostic call is no
  // failure, and the result is 0.
  fake.failNextDiagnostic(SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(0, db.getSqlErrorMsg(db.getHdbc(), SQL_HANDLE_DBC));
  db.DbTerminate();
}

TEST_F(SqlScriptFakeTest, executeStmtFreesTheTextOnlyOnSuccess) {
  short status = 0;
  QRXTarnexDatabaseDescrCS db(status, 0, "FAKEDB");
  ASSERT_EQ(1, db.DbConnect());
  // On success executeStmt frees the text, so the caller must not touch it again.
  EXPECT_EQ(1, db.executeStmt(newText("DELETE FROM \"T\"")));
  char* kept = newText("DELETE FROM \"U\"");
  fake.failNext("ExecDirect", SQL_ERROR, "42704", "undefined");
  // On failure the text stays with the caller, who can still read it, for instance for a message,
  // and has to free it.
  EXPECT_EQ(0, db.executeStmt(kept));
  EXPECT_STREQ("DELETE FROM \"U\"", kept);
  delete[] kept;
  EXPECT_EQ(1, db.commit(0));
  // A failed commit returns 0 after a rollback has been sent, so the work of the transaction is
  // gone and the caller cannot simply commit again.
  fake.failNext("EndTran", SQL_ERROR, "40001", "serialization");
  EXPECT_EQ(0, db.commit(0));
  EXPECT_EQ("EndTran: ROLLBACK", fake.log().back()) << "a failed commit rolls back";
  db.DbTerminate();
}

TEST_F(SqlScriptTest, statementBuildersWriteDelimitedNamesAndCacheTheirTexts) {
  // A null schema leaves out the schema prefix and its dot.
  QRXTarnexTableDescr plain(nullptr, "T");
  plain.createColumns(1);
  plain.appendColumn(new QRXTarnexColumnDescr("A", "INTEGER", "", "", 'Y', 4, 0));
  // Ownership follows the pointer type: the COUNT and SELECT texts come back as const char* and
  // stay with the descriptor, while DELETE and INSERT texts come back as char* and are the
  // caller's to delete[].
  const char* count = nullptr;
  plain.buildCountStatement(count, nullptr);
  EXPECT_STREQ("SELECT COUNT(*) FROM \"T\" ", count);
  char* del = nullptr;
  ASSERT_EQ(1, plain.buildDeleteStatement(del, nullptr));
  EXPECT_STREQ("DELETE FROM \"T\" ", del);
  delete[] del;
  // The table name is followed by a blank and the condition begins with another one, hence the two
  // blanks before WHERE. The condition is copied as it is, so the caller must have delimited its
  // names.
  ASSERT_EQ(1, plain.buildDeleteStatement(del, "\"A\" = 1"));
  EXPECT_STREQ("DELETE FROM \"T\"  WHERE \"A\" = 1", del);
  delete[] del;
  // A descriptor whose columns were never created gets no DELETE statement; the builder returns 0.
  QRXTarnexTableDescr noColumns(nullptr, "T");
  EXPECT_EQ(0, noColumns.buildDeleteStatement(del, nullptr));

  QRXTarnexTableDescr t("S", "TA\"B");
  t.createColumns(4);
  t.appendColumn(new QRXTarnexColumnDescr("NAME", "VARCHAR", "", "", 'Y', 20, 0));
  t.appendColumn(new QRXTarnexColumnDescr("A\"GE", "INTEGER", "", "", 'Y', 4, 0));
  t.appendColumn(new QRXTarnexColumnDescr("BORN", "TIMESTMP", "", "", 'Y', 26, 0));
  t.appendColumn(new QRXTarnexColumnDescr("PIC", "BLOB", "", "", 'Y', 100, 0));
  // PIC is left without a resolved type. That keeps it out of the SELECT below, while the INSERT
  // still lists it.
  ASSERT_EQ(1, t.resolveColumnType(*t.getColumn(0), QRX_FT_CATEGORICAL));
  ASSERT_EQ(1, t.resolveColumnType(*t.getColumn(1), QRX_FT_CONTINUOUS));
  ASSERT_EQ(1, t.resolveColumnType(*t.getColumn(2), QRX_FT_NUMERIC));
  const char* select = nullptr;
  // Columns fetched as numbers come first and texts after them, whatever the order of the table:
  // NAME was appended first but is selected last. Code that reads the result must count columns in
  // this order.
  ASSERT_EQ(1, t.buildSelectStatement(select, "\"NAME\" = 'x'", "ORDER BY 1"));
  // A timestamp read as a number becomes days with a fraction: the day number less 1, plus the
  // seconds since midnight divided by 86400. Noon has 43200 seconds and so adds 0.5.
  EXPECT_STREQ(
      "SELECT \"A\"\"GE\", DAYS (\"BORN\")-1.0 + FLOAT ( MIDNIGHT_SECONDS (\"BORN\")  + FLOAT "
      "( MICROSECOND (\"BORN\") ) / 1000000) / 86400, \"NAME\" FROM \"S\".\"TA\"\"B\"  WHERE "
      "\"NAME\" = 'x' ORDER BY 1 FOR FETCH ONLY",
      select);
  const char* again = nullptr;
  // The SELECT is built once per descriptor, and later calls return the same pointer even with
  // another condition. For a different condition use a new descriptor.
  t.buildSelectStatement(again, "1 = 0", nullptr);
  EXPECT_EQ(select, again) << "the first text stays";
  char* insert = nullptr;
  ASSERT_EQ(1, t.buildInsertStatement(insert));
  // Unlike the SELECT, the INSERT keeps the order in which the columns were appended, with one
  // parameter marker for each, so values are bound in table order.
  EXPECT_STREQ(
      "INSERT INTO \"S\".\"TA\"\"B\"  (\"NAME\", \"A\"\"GE\", \"BORN\", \"PIC\"  ) VALUES ( ?, ?, "
      "?, ? )",
      insert);
  delete[] insert;
  t.buildCountStatement(count, "\"A\"\"GE\" > 3");
  EXPECT_STREQ("SELECT COUNT(*) FROM \"S\".\"TA\"\"B\"  WHERE \"A\"\"GE\" > 3 ", count);
}

TEST_F(SqlScriptTest, columnTypesResolveByTheTable) {
  // Each row gives a database type, its length and the wanted field type, then what the column
  // must hold afterwards. With QRX_FT_UNKNOWN the database type decides: DECIMAL becomes numeric,
  // CHAR and DATE become categorical.
  struct Case {
    const char* type;
    short length;
    QRX_FieldType wanted;
    int result;
    QRX_FieldType field;
    short bufferType;
    // Text buffers include the terminating NUL: CHAR of 8 needs 9, a DATE of ten characters needs
    // 11, and SMALLINT needs 7 for -32768. DECIMAL of 10 gets 13, which leaves room for sign,
    // point and NUL. Columns fetched as SQL_C_DOUBLE report 23, whatever their own length.
    short bufferLength;
    // The ODBC type code depends on the database type alone: DECIMAL gives 3 for all three wanted
    // types. Dates and timestamps use the ODBC 2 codes 9 and 11.
    short sqlType;
  } cases[] = {
      {"DECIMAL", 10, QRX_FT_CATEGORICAL, 1, QRX_FT_CATEGORICAL, SQL_C_CHAR, 13, 3},
      {"DECIMAL", 10, QRX_FT_CONTINUOUS, 1, QRX_FT_CONTINUOUS, SQL_C_DOUBLE, 23, 3},
      {"DECIMAL", 10, QRX_FT_UNKNOWN, 1, QRX_FT_NUMERIC, SQL_C_DOUBLE, 23, 3},
      {"CHAR", 8, QRX_FT_UNKNOWN, 1, QRX_FT_CATEGORICAL, SQL_C_CHAR, 9, 1},
      {"CHAR", 8, QRX_FT_DISCRETE_NUMERIC, 1, QRX_FT_DISCRETE_NUMERIC, SQL_C_DOUBLE, 23, 1},
      {"SMALLINT", 2, QRX_FT_BINARY, 1, QRX_FT_BINARY, SQL_C_CHAR, 7, 5},
      {"FLOAT", 8, QRX_FT_CATEGORICAL, 1, QRX_FT_CATEGORICAL, SQL_C_CHAR, 22, 6},
      {"DATE", 4, QRX_FT_UNKNOWN, 1, QRX_FT_CATEGORICAL, SQL_C_CHAR, 11, 9},
      {"TIMESTMP", 10, QRX_FT_NUMERIC, 1, QRX_FT_NUMERIC, SQL_C_DOUBLE, 23, 11},
      {"LONGVAR", 300, QRX_FT_CATEGORICAL, 1, QRX_FT_CATEGORICAL, SQL_C_CHAR, 301, -1},
      {"BIGINT", 8, QRX_FT_CATEGORICAL, 1, QRX_FT_CATEGORICAL, SQL_C_CHAR, 21, -5},
  };
  QRXTarnexTableDescr t(nullptr, "T");
  for (const Case& c : cases) {
    // A new column for each case, so that no resolved type carries over from the case before.
    QRXTarnexColumnDescr col("C", c.type, "", "", 'Y', c.length, 0);
    EXPECT_EQ(c.result, t.resolveColumnType(col, c.wanted)) << c.type << " " << c.wanted;
    EXPECT_EQ(c.field, col.getFieldType()) << c.type;
    EXPECT_EQ(c.bufferType, col.getFetchBufferType()) << c.type;
    EXPECT_EQ(c.bufferLength, col.getFetchBufferLength()) << c.type << " " << c.wanted;
    EXPECT_EQ(c.sqlType, col.getSqlType()) << c.type;
  }
  // GRAPHIC cannot be resolved to any of the wanted types. The message depends on the request: a
  // definite one gives 2322 with the kind of buffer that was wanted, an unknown one gives 2307.
  QRXTarnexColumnDescr graphic("G", "GRAPHIC", "", "", 'Y', 4, 0);
  struct Refusal {
    QRX_FieldType wanted;
    int32_t message;
    const char* kind;
  } refusals[] = {{QRX_FT_CATEGORICAL, 2322, "string"},
                  {QRX_FT_BINARY, 2322, "string"},
                  {QRX_FT_CONTINUOUS, 2322, "real"},
                  {QRX_FT_UNKNOWN, 2307, ""}};
  for (const Refusal& r : refusals) {
    QRXMsg::resetMessage();
    EXPECT_EQ(0, t.resolveColumnType(graphic, r.wanted));
    EXPECT_EQ(r.message, lastNumber());
    EXPECT_EQ("G", arg(1));
    EXPECT_EQ("GRAPHIC", arg(2));
    // The row for 2307 has no kind, so the third argument is not compared there.
    if (*r.kind) {
      EXPECT_EQ(r.kind, arg(3));
    }
  }
  QRXMsg::resetMessage();
  // This refusal is silent: the result is 0 but no message is set, so a caller cannot count on
  // finding one after every 0.
  EXPECT_EQ(0, t.resolveColumnType(graphic, static_cast<QRX_FieldType>(6)));
  EXPECT_EQ(0, lastNumber()) << "a field type out of range has no message";
}

TEST_F(SqlScriptFakeTest, catalogReadsOnTheFake) {
  short status = 0;
  QRXTarnexDatabaseDescrCS db(status, 0, "FAKEDB", "qrxuser", nullptr);
  ASSERT_EQ(1, db.DbConnect());
  // The scripted answer is tied to the statement text, so a change to the wording or blanks of the
  // catalog query has to be made here too.
  fake.addResult(
      " SELECT COUNT(*)  FROM SYSVIEWS.COLUMNS  WHERE TABNAME = 'NONE'  AND   TABSCHEMA = "
      "'qrxuser' ",
      {{"0"}});
  QRXTarnexTableDescrCS missing(&db);
  missing.setTableName(newText("NONE"));
  // With a user id on the connection, that id becomes the schema exactly as given, here in lower
  // case.
  ASSERT_EQ(1, missing.determineSchema());
  EXPECT_STREQ("qrxuser", missing.getSchema());
  // Both start at 9 so that a 0 can only come from the call.
  int count = 9;
  int exists = 9;
  EXPECT_EQ(1, missing.getNumberOfColumns(count));
  EXPECT_EQ(0, count);
  EXPECT_EQ(1, missing.tableExists(exists));
  EXPECT_EQ(0, exists);
  // A missing table is a normal answer for the count, tableExists and getTableInfo, which return 1
  // and report 0. Only reading its columns fails, with 2305.
  EXPECT_EQ(0, missing.fillColumnsFromCatalog());
  EXPECT_EQ(2305, lastNumber());
  int found = 9;
  EXPECT_EQ(1, missing.getTableInfo(found));
  EXPECT_EQ(0, found);

  // Without a user id the schema is the connection's user, upper-cased.
  QRXTarnexDatabaseDescrCS anonymous(status, 0, "FAKEDB");
  ASSERT_EQ(1, anonymous.DbConnect());
  fake.setInfo(SQL_USER_NAME, "someone");
  QRXTarnexTableDescrCS byUser(&anonymous);
  ASSERT_EQ(1, byUser.determineSchema());
  EXPECT_STREQ("SOMEONE", byUser.getSchema());
  // When the user name cannot be read there is no schema to fall back on, and determineSchema
  // returns 0.
  fake.failNext("GetInfo", SQL_ERROR, "HY000", "no user");
  QRXTarnexTableDescrCS failing(&anonymous);
  EXPECT_EQ(0, failing.determineSchema());

  // A column the catalog does not know.
  QRXTarnexTableDescrCS t(&db);
  t.setSchema(newText("S"));
  t.setTableName(newText("T"));
  QRXMsg::resetMessage();
  // The message carries the column name as it was given, while the catalog query doubles the
  // quote, so the name X'Y is searched as 'X''Y'.
  EXPECT_EQ(0, t.addColumn("X'Y"));
  EXPECT_EQ(2308, lastNumber());
  EXPECT_EQ("X'Y", arg(3));
  EXPECT_NE(std::string::npos, fake.log().back().find("NAME      = 'X''Y'"));
  anonymous.DbTerminate();
  db.DbTerminate();
  EXPECT_EQ(0, fake.openHandles());
}

// PostgreSQL: a real table through the catalog views.
class OdbcDescriptorTest : public SqlScriptTest {
 protected:
  void SetUp() override {
    SqlScriptTest::SetUp();
    QRX_NEED_TEST_PG();
    // buildSelectStatement ends its text with FOR FETCH ONLY, which PostgreSQL's grammar does not
    // have, so the filter is switched on before any such statement is run.
    QRXCli::setFetchOnlyFilter(true);
    // The process id keeps test runs at the same time on one server from using each other's table.
    table = "CUST_" + std::to_string(getpid());
    // The table is dropped before the domain, because PostgreSQL refuses to drop a domain that a
    // column still uses. The domain is created before the table for the same reason.
    ASSERT_EQ(0, qrxTestPgRun("CREATE SCHEMA IF NOT EXISTS \"QRXT\";"
                              "DROP TABLE IF EXISTS \"QRXT\".\"" + table + "\";"
                              "DROP DOMAIN IF EXISTS \"QRXT\".\"MONEY_" + table + "\";"
                              "CREATE DOMAIN \"QRXT\".\"MONEY_" + table + "\" AS NUMERIC(9,2);"
                              "CREATE TABLE \"QRXT\".\"" + table + "\" (\"ID\" INTEGER NOT NULL,"
                              " \"NAME\" VARCHAR(20), \"INCOME\" DOUBLE PRECISION,"
                              " \"SINCE\" DATE, \"BAL\" \"QRXT\".\"MONEY_" + table + "\","
                              " \"PIC\" BYTEA);"));
  }
  void TearDown() override {
    qrxTestPgRun("DROP TABLE IF EXISTS \"QRXT\".\"" + table + "\";");
    SqlScriptTest::TearDown();
  }
  std::string table;
};

TEST_F(OdbcDescriptorTest, aRealTableIsReadFromTheCatalogAndItsStatementsRun) {
  short status = 0;
  QRXTarnexDatabaseDescrCS db(status, 0, kQrxTestPgDsn);
  ASSERT_EQ(1, db.DbConnect()) << QRXMsg::getLastMessage().c_str();
  EXPECT_STREQ("PostgreSQL", db.getDbProdName());
  // With position 0, rfind finds the text only at the very start, so this checks that the release
  // begins with 15.
  EXPECT_EQ(0, std::string(db.getDbProdRelease()).rfind("15.", 0)) << db.getDbProdRelease();
  QRXTarnexTableDescrCS t(&db);
  t.setSchema(newText("QRXT"));
  t.setTableName(newText(table.c_str()));
  int exists = 0;
  ASSERT_EQ(1, t.tableExists(exists));
  EXPECT_EQ(1, exists);
  int found = 0;
  ASSERT_EQ(1, t.getTableInfo(found));
  EXPECT_EQ(1, found);
  EXPECT_EQ('T', t.getTableType());
  ASSERT_EQ(1, t.fillColumnsFromCatalog()) << QRXMsg::getLastMessage().c_str();
  // PIC (BLOB) fits no row of the type table and is taken out again.
  ASSERT_EQ(5, t.getColumnCount());
  const char* names[] = {"ID", "NAME", "INCOME", "SINCE", "BAL"};
  const char* types[] = {"INTEGER", "VARCHAR", "DOUBLE", "DATE", "DECIMAL"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_STREQ(names[i], t.getColumn(i)->getName());
    EXPECT_STREQ(types[i], t.getColumn(i)->getTypeName());
  }
  EXPECT_EQ('N', t.getColumn(0)->getNulls());
  EXPECT_EQ(21, t.getColumn(1)->getFetchBufferLength());
  // A column of a domain reports two types: getTypeName gives the base type DECIMAL, and the
  // distinct type gives the domain. Length 9 and scale 2 come from the domain's NUMERIC(9,2). A
  // column without a domain has an empty distinct name, not null.
  EXPECT_EQ(std::string("MONEY_") + table, t.getColumn(4)->getDistinctTypeName());
  EXPECT_STREQ("QRXT", t.getColumn(4)->getDistinctTypeSchema());
  EXPECT_EQ(9, t.getColumn(4)->getLength());
  EXPECT_EQ(2, t.getColumn(4)->getScale());
  EXPECT_STREQ("", t.getColumn(0)->getDistinctTypeName());

  // The SINCE column as text, so that the SELECT runs on PostgreSQL.
  ASSERT_EQ(1, t.resolveColumnType(*t.getColumn(3), QRX_FT_CATEGORICAL));
  char* insert = nullptr;
  // Lists the five remaining columns in table order, so the parameters below are ID, NAME, INCOME,
  // SINCE and BAL. PIC is not among them and stays NULL in the new rows.
  ASSERT_EQ(1, t.buildInsertStatement(insert));
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  ASSERT_TRUE(SQL_SUCCEEDED(QRXCli::AllocHandle(SQL_HANDLE_STMT, db.getHdbc(), &stmt)));
  ASSERT_TRUE(SQL_SUCCEEDED(QRXCli::Prepare(stmt, reinterpret_cast<SQLCHAR*>(insert), SQL_NTS)));
  // The parameters are bound by address and read at each Execute. The loop below therefore only
  // changes these variables, and they must stay alive until the statement handle is freed.
  SQLINTEGER id = 0;
  char name[21] = "";
  double income = 0;
  char since[11] = "";
  char bal[16] = "";
  SQLLEN nts = SQL_NTS;
  SQLLEN zero = 0;
  QRXCli::BindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, &zero);
  QRXCli::BindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, name, 0, &nts);
  QRXCli::BindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &income, 0,
                        &zero);
  QRXCli::BindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, since, 0, &nts);
  QRXCli::BindParameter(stmt, 5, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 15, 0, bal, 0, &nts);
  struct Row {
    int id;
    const char* name;
    double income;
    const char* since;
    const char* bal;
  } rows[] = {{1, "O'Hara", 1200.5, "2001-02-03", "10.25"},
              {2, "Bo \"B\"", 800, "1999-12-31", "-3.50"},
              {3, "Cy", 4000, "2020-01-01", "0.00"}};
  for (const Row& r : rows) {
    id = r.id;
    // The buffers are bound, so the text is copied into them and not pointed to. name holds the 20
    // characters of the VARCHAR and the NUL.
    std::snprintf(name, sizeof name, "%s", r.name);
    income = r.income;
    std::snprintf(since, sizeof since, "%s", r.since);
    std::snprintf(bal, sizeof bal, "%s", r.bal);
    ASSERT_TRUE(SQL_SUCCEEDED(QRXCli::Execute(stmt))) << QRXMsg::getLastMessage().c_str();
  }
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  delete[] insert;

  const char* select = nullptr;
  // The condition keeps incomes 1200.5 and 4000 and drops 800. ORDER BY 1 sorts by ID, as that is
  // the first of the numeric columns.
  ASSERT_EQ(1, t.buildSelectStatement(select, "\"INCOME\" > 1000", "ORDER BY 1"));
  QRXCli::AllocHandle(SQL_HANDLE_STMT, db.getHdbc(), &stmt);
  ASSERT_TRUE(SQL_SUCCEEDED(QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(
                                                         const_cast<char*>(select)), SQL_NTS)))
      << select;
  // Real columns first (ID, INCOME, BAL), then the texts (NAME, SINCE).
  std::vector<std::string> got;
  while (SQL_SUCCEEDED(QRXCli::Fetch(stmt))) {
    double v[3] = {0, 0, 0};
    char texts[2][32] = {"", ""};
    SQLLEN ind = 0;
    for (int c = 0; c < 3; ++c) QRXCli::GetData(stmt, c + 1, SQL_C_DOUBLE, &v[c], 0, &ind);
    // The texts follow the three numbers, so they are result columns 4 and 5.
    for (int c = 0; c < 2; ++c) QRXCli::GetData(stmt, c + 4, SQL_C_CHAR, texts[c], 32, &ind);
    std::ostringstream line;
    line << v[0] << "|" << v[1] << "|" << v[2] << "|" << texts[0] << "|" << texts[1];
    got.push_back(line.str());
  }
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  // BAL was fetched as a double and printed in the stream's default format, which is why 0.00
  // shows as 0.
  const std::vector<std::string> expected = {"1|1200.5|10.25|O'Hara|2001-02-03",
                                             "3|4000|0|Cy|2020-01-01"};
  EXPECT_EQ(expected, got);

  const char* count = nullptr;
  t.buildCountStatement(count, nullptr);
  QRXCli::AllocHandle(SQL_HANDLE_STMT, db.getHdbc(), &stmt);
  // Not a possible count, so a fetch that stored nothing cannot pass for a result.
  SQLINTEGER n = -1;
  SQLLEN ind = 0;
  QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(count)), SQL_NTS);
  QRXCli::BindCol(stmt, 1, SQL_C_LONG, &n, sizeof n, &ind);
  ASSERT_TRUE(SQL_SUCCEEDED(QRXCli::Fetch(stmt)));
  EXPECT_EQ(3, n);
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);

  char* del = nullptr;
  // Matches rows 1 and 2, which gives the row count of 2 below.
  ASSERT_EQ(1, t.buildDeleteStatement(del, "\"ID\" <> 3"));
  QRXCli::AllocHandle(SQL_HANDLE_STMT, db.getHdbc(), &stmt);
  ASSERT_TRUE(SQL_SUCCEEDED(QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(del), SQL_NTS)));
  SQLLEN deleted = 0;
  QRXCli::RowCount(stmt, &deleted);
  EXPECT_EQ(2, deleted);
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  delete[] del;
  EXPECT_EQ(1, db.DbTerminate());
}

TEST_F(OdbcDescriptorTest, twoConnectsCommitOnceAndOthersSeeTheRowOnlyThen) {
  short status = 0;
  QRXTarnexDatabaseDescrCS writer(status, 0, kQrxTestPgDsn);
  QRXTarnexDatabaseDescrCS reader(status, 0, kQrxTestPgDsn);
  ASSERT_EQ(1, writer.DbConnect());
  // Counts the writer up to 2 on one connection, so two terminates are needed before its insert is
  // committed.
  ASSERT_EQ(1, writer.DbConnect());
  ASSERT_EQ(1, reader.DbConnect());
  const std::string target = "\"QRXT\".\"" + table + "\"";
  ASSERT_EQ(1, writer.executeStmt(QRXUNLS::newStr(
                   ("INSERT INTO " + target + " (\"ID\") VALUES (42)").c_str())));
  QRXTarnexTableDescrCS view(&reader);
  view.setSchema(newText("QRXT"));
  view.setTableName(newText(table.c_str()));
  // COUNT(*) names no columns, so the list is created but nothing is appended to it.
  view.createColumns(1);
  auto rows = [&]() {
    const char* count = nullptr;
    view.buildCountStatement(count, nullptr);
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    QRXCli::AllocHandle(SQL_HANDLE_STMT, reader.getHdbc(), &stmt);
    SQLINTEGER n = -1;
    SQLLEN ind = 0;
    QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(count)), SQL_NTS);
    QRXCli::BindCol(stmt, 1, SQL_C_LONG, &n, sizeof n, &ind);
    QRXCli::Fetch(stmt);
    QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
    // With autocommit off the SELECT opened a transaction; ending it lets each call start from a
    // new one.
    reader.commit(0);
    return n;
  };
  // PostgreSQL treats read uncommitted as read committed, so the reader does not see the writer's
  // pending row although DbConnect asked for the lower level.
  EXPECT_EQ(0, rows());
  ASSERT_EQ(1, writer.DbTerminate());
  EXPECT_EQ(0, rows()) << "the first DbTerminate does not commit";
  ASSERT_EQ(1, writer.DbTerminate());
  EXPECT_EQ(1, rows());
  EXPECT_TRUE(writer.getHdbc() == SQL_NULL_HANDLE);
  reader.DbTerminate();
}

// The SQLite driver answers success to the read-uncommitted level that
// DbConnect asks for, and goes on reporting serializable (8), which is what
// SQLite gives between connections.
TEST_F(SqlScriptTest, OdbcSqliteDriverAcceptsReadUncommittedAndStaysSerializable) {
  qrxTestOdbcSetUp();
  short status = 0;
  QRXTarnexDatabaseDescrCS db(status, 0, kQrxTestSqliteDsn);
  ASSERT_EQ(1, db.DbConnect()) << QRXMsg::getLastMessage().c_str();
  SQLINTEGER level = 0;
  SQLINTEGER length = 0;
  // Asks ODBC directly instead of going through QRXCli, so the level is the one the driver itself
  // reports.
  ASSERT_TRUE(SQL_SUCCEEDED(
      SQLGetConnectAttr(db.getHdbc(), SQL_ATTR_TXN_ISOLATION, &level, sizeof level, &length)));
  EXPECT_EQ(SQL_TXN_SERIALIZABLE, level);
  EXPECT_STREQ("SQLite", db.getDbProdName());
  EXPECT_EQ(1, db.DbTerminate());
}

}  // namespace

// --- the hosts' names ------------------------------------------------------------------

TEST(DbHostNamesTest, tablesColumnsAndCatalogAsEachHostNamesThem) {
  EXPECT_EQ(QRXDbHost::POSTGRES, qrxDbHostOf("PostgreSQL"));
  EXPECT_EQ(QRXDbHost::SQLITE, qrxDbHostOf("SQLite"));
  EXPECT_EQ(QRXDbHost::TARNEX, qrxDbHostOf("TARNEX/LINUXX8664"));
  // Without a product name the host counts as TARNEX, the same as for a name that begins with
  // TARNEX.
  EXPECT_EQ(QRXDbHost::TARNEX, qrxDbHostOf(nullptr));
  struct Case {
    QRXDbHost host;
    const char* schema;
    const char* table;
    const char* column;
    const char* statementTable;
    const char* statementColumn;
    // The folded name is not the one used in statements: for PostgreSQL, Model is written "model"
    // in a statement but folds to MODEL. SQLite statements keep the spelling and fold to upper
    // case too, while TARNEX leaves the name alone in both.
    const char* folded;
  };
  const Case cases[] = {
      {QRXDbHost::TARNEX, "QRXMX", "ClassifModels", "Model", "\"QRXMX\".\"ClassifModels\"", "\"Model\"", "Model"},
      {QRXDbHost::TARNEX, "", "T", "C", "\"T\"", "\"C\"", "C"},
      // PostgreSQL keeps an unquoted name lower-case.
      {QRXDbHost::POSTGRES, "QRXMX", "ClassifModels", "Model", "\"qrxmx\".\"classifmodels\"", "\"model\"", "MODEL"},
      {QRXDbHost::POSTGRES, "", "A\"B", "x", "\"a\"\"b\"", "\"x\"", "X"},
      // An SQLite file names the objects of schema S as S_name; MAIN is its own.
      {QRXDbHost::SQLITE, "QRXMX", "CLASSIFMODELS", "model", "\"QRXMX_CLASSIFMODELS\"", "\"model\"", "MODEL"},
      {QRXDbHost::SQLITE, "main", "t", "c", "\"t\"", "\"c\"", "C"},
      {QRXDbHost::SQLITE, "", "t", "c", "\"t\"", "\"c\"", "C"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.statementTable, qrxDbHostTable(c.host, c.schema, c.table)) << c.table;
    EXPECT_EQ(c.statementColumn, qrxDbHostColumn(c.host, c.column)) << c.column;
    EXPECT_EQ(c.folded, qrxDbHostFold(c.host, c.column)) << c.column;
  }
  const char query[] = "SELECT C.COLNAME FROM SYSVIEWS.COLUMNS C, SYSVIEWS.DATATYPES T";
  // PostgreSQL gets the catalog query unchanged. For SQLite, each SYSVIEWS. prefix becomes
  // sysviews_, which turns schema and view into one table name; the view names, aliases and
  // columns stay as they are.
  EXPECT_EQ(query, qrxDbHostCatalog(QRXDbHost::POSTGRES, query));
  EXPECT_EQ("SELECT C.COLNAME FROM sysviews_COLUMNS C, sysviews_DATATYPES T",
            qrxDbHostCatalog(QRXDbHost::SQLITE, query));
}
