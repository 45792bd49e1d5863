// The call-level interface facade: on the scripted fake and on the SQLite and
// PostgreSQL drivers, a rolled-back insert leaves no row, a bad statement
// gives a five-character SQLSTATE, a large object goes in data-at-execution
// pieces and comes back identical; the TARNEX extras (large-object types,
// the distinct-type attribute, file bindings) and the test filter.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCli.h"
#include "QRXCliFake.h"
#include "qrx_test_odbc.h"

namespace {

// SQL_SUCCESS_WITH_INFO also counts, since such a call did its work and only left a diagnostic.
// SQL_NO_DATA and SQL_NEED_DATA give false, so a caller that expects them tests for them first.
bool cliOk(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// The pointer aliases the buffer of s. A temporary argument lives to the end of the full
// expression, which covers the call it is passed to but no later one; names that stay bound until
// Execute or Fetch are therefore held in local strings.
SQLCHAR* cliText(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// 1,300 bytes covering every byte value, zero included.
std::string cliLargeValue() {
  std::string v(1300, '\0');
  // 7 and 256 share no factor, so 256 successive indexes give each byte value once. The values
  // start 3, 10, 17 and the first zero falls at index 219 (7 * 219 + 3 = 1536), so treating the
  // value as a C string would cut it inside the first piece.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<char>((i * 7 + 3) % 256);
  return v;
}

// Sends value as data-at-execution parameter 2 in pieces of 512 bytes.
SQLRETURN cliPutInPieces(SQLHSTMT stmt, SQLRETURN rc, const std::string& value) {
  // rc comes from Execute. Any code other than SQL_NEED_DATA means that nothing was asked for and
  // is returned as it is.
  while (rc == SQL_NEED_DATA) {
    SQLPOINTER token = nullptr;
    // The first call asks which parameter wants data; the call after the last piece completes the
    // statement, and its code is the result. The token is not looked at, so this suits statements
    // with a single data-at-execution parameter.
    rc = QRXCli::ParamData(stmt, &token);
    if (rc != SQL_NEED_DATA) break;
    // 1,300 bytes go out as 512, 512 and 276.
    for (size_t at = 0; at < value.size(); at += 512) {
      size_t n = std::min<size_t>(512, value.size() - at);
      SQLRETURN put = QRXCli::PutData(stmt, const_cast<char*>(value.data() + at),
                                      static_cast<SQLLEN>(n));
      if (!cliOk(put)) return put;
    }
  }
  return rc;
}

// Column 1 of the current row in GetData pieces of 512 bytes.
std::string cliGetInPieces(SQLHSTMT stmt, SQLUSMALLINT column) {
  std::string out;
  char piece[512];
  for (;;) {
    SQLLEN ind = 0;
    // Repeated calls for the same column go on where the last one stopped. SQL_SUCCESS_WITH_INFO
    // says that more is left, SQL_SUCCESS that this was the last piece.
    SQLRETURN rc = QRXCli::GetData(stmt, column, SQL_C_BINARY, piece, sizeof piece, &ind);
    if (rc == SQL_NO_DATA) break;
    // An error or a null ends the reading with what has been collected, so a null column and an
    // empty one both give an empty string.
    if (!cliOk(rc) || ind == SQL_NULL_DATA) break;
    // The indicator holds the bytes that were left before this call, not the bytes delivered:
    // 1300, 788, 276 for the test value. The first two exceed the buffer, so all 512 bytes count;
    // the last is taken as it stands. SQL_NO_TOTAL is negative and must be caught before the cast
    // to size_t.
    size_t n = (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind > 512))
                   ? sizeof piece
                   : static_cast<size_t>(ind);
    out.append(piece, n);
    if (rc == SQL_SUCCESS) break;
  }
  return out;
}

// Gives the SQLSTATE of the first diagnostic record, or an empty string if there is none, because
// the buffer starts zeroed. Call it before the handle is freed or used again, since the next call
// on a handle replaces its diagnostics.
std::string cliState(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {0};
  SQLCHAR text[512] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  QRXCli::GetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length);
  return reinterpret_cast<char*>(state);
}

// A connection with autocommit off.
struct CliConnection {
  // Both handles start null so that the destructor can tell how far the constructor got.
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  // Empty when the connection is ready. The constructor doesn't throw, so a test checks this
  // before it relies on the connection.
  std::string error;
  explicit CliConnection(const char* dsn) {
    // The connection is allocated under the environment, hence the order; if the first call fails,
    // the second isn't made.
    if (!cliOk(QRXCli::AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)) ||
        !cliOk(QRXCli::AllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
      error = "no handles";
      return;
    }
    SQLRETURN rc = QRXCli::Connect(dbc, cliText(dsn), SQL_NTS, nullptr, 0, nullptr, 0);
    if (!cliOk(rc)) {
      error = "connect failed: " + cliState(SQL_HANDLE_DBC, dbc);
      return;
    }
    // The value travels in the pointer argument itself, not in memory it points to. With
    // autocommit left on, each insert would be permanent at once and the rollback tests would find
    // a row.
    if (!cliOk(QRXCli::SetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                      reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0))) {
      error = "autocommit stays on";
    }
  }
  // Open work is rolled back first because ODBC refuses to disconnect inside a transaction; the
  // connection is then freed before the environment it belongs to. The rollback also removes
  // tables that a test created without committing.
  ~CliConnection() {
    if (dbc) {
      QRXCli::EndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
      QRXCli::Disconnect(dbc);
      QRXCli::FreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env) QRXCli::FreeHandle(SQL_HANDLE_ENV, env);
  }
  // Runs text; the return code.
  SQLRETURN exec(const std::string& text, std::string* state = nullptr) {
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    QRXCli::AllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLRETURN rc = QRXCli::ExecDirect(stmt, cliText(text), SQL_NTS);
    // The state must be read before FreeHandle, as the diagnostics belong to the statement handle.
    if (state) *state = cliState(SQL_HANDLE_STMT, stmt);
    QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
    return rc;
  }
  // Gives -1 when the query or the fetch fails, which keeps a missing table apart from an empty
  // one.
  long count(const std::string& table) {
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    QRXCli::AllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLINTEGER n = -1;
    SQLLEN ind = 0;
    QRXCli::ExecDirect(stmt, cliText("SELECT COUNT(*) FROM " + table), SQL_NTS);
    // Binding after the execution is early enough, because bound columns are filled by Fetch. The
    // code of ExecDirect needs no check of its own: without a result set Fetch fails too.
    QRXCli::BindCol(stmt, 1, SQL_C_LONG, &n, sizeof n, &ind);
    SQLRETURN rc = QRXCli::Fetch(stmt);
    QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
    return cliOk(rc) ? n : -1;
  }
};

// The cases fix the rule: letter case, the white space between the words and trailing blanks don't
// matter, but the clause must come last and FOR must start a word. A closing quote before FOR is
// boundary enough, the T in TFOR is not. The blank before FOR stays in the result.
TEST(CliFilterTest, dropsOnlyATrailingFetchOnlyClause) {
  struct Case {
    const char* in;
    const char* out;  // null: unchanged
  } cases[] = {
      {"SELECT A FROM T FOR FETCH ONLY", "SELECT A FROM T "},
      {" SELECT A FROM T FOR FETCH ONLY  ", " SELECT A FROM T "},
      {"SELECT A FROM T for  fetch\tonly", "SELECT A FROM T "},
      {"SELECT A FROM T", nullptr},
      {"SELECT ONLY FROM T", nullptr},
      {"SELECT A FROM T FOR FETCH ONLY WITH UR", nullptr},
      {"SELECT A FROM TFOR FETCH ONLY", nullptr},
      {"SELECT A FROM T WHERE B = 'X'FOR FETCH ONLY", "SELECT A FROM T WHERE B = 'X'"},
  };
  QRXCli::setFetchOnlyFilter(true);
  for (const Case& c : cases) {
    char* filtered = nullptr;
    SQLINTEGER n = 0;
    // filtered stays null when there is nothing to drop; otherwise it receives a new array that
    // the caller releases with delete[]. The comparison below takes its length from n.
    QRXCli::filterStatement(c.in, SQL_NTS, filtered, n);
    if (c.out) {
      ASSERT_NE(nullptr, filtered) << c.in;
      EXPECT_EQ(std::string(c.out), std::string(filtered, static_cast<size_t>(n))) << c.in;
    } else {
      EXPECT_EQ(nullptr, filtered) << c.in;
    }
    delete[] filtered;
  }
  QRXCli::setFetchOnlyFilter(false);
  char* filtered = nullptr;
  SQLINTEGER n = 0;
  QRXCli::filterStatement("SELECT A FROM T FOR FETCH ONLY", SQL_NTS, filtered, n);
  EXPECT_EQ(nullptr, filtered) << "the filter is for tests only";
}

// Puts the facade on a scripted backend. Each test gets its own fake, so scripts and log don't
// carry over.
class CliFakeTest : public ::testing::Test {
 protected:
  void SetUp() override { QRXCli::setBackend(&fake); }
  void TearDown() override {
    // The facade was given a pointer to the member fake, so it has to be taken back before the
    // fixture goes; later tests in the process would otherwise call a destroyed object. The filter
    // is reset too, since a test may leave it on.
    QRXCli::setBackend(nullptr);
    QRXCli::setFetchOnlyFilter(false);
  }
  QRXCliFake fake;
};

TEST_F(CliFakeTest, rollbackScenarioAndDiagnosticsAsScripted) {
  fake.addResult("SELECT COUNT(*) FROM T", {{"0"}});
  // The failure is used up by the next ExecDirect, here "SELEC 1"; the statements after it
  // succeed.
  fake.failNext("ExecDirect", SQL_ERROR, "42601", "syntax error");
  {
    // The inner block makes the destructor run before the log is compared, so the final rollback,
    // the disconnect and the freed handles are part of the check.
    CliConnection c("fakedb");
    ASSERT_EQ("", c.error);
    std::string state;
    EXPECT_EQ(SQL_ERROR, c.exec("SELEC 1", &state));
    EXPECT_EQ("42601", state);
    EXPECT_TRUE(cliOk(c.exec("CREATE TABLE T (ID INTEGER)")));
    EXPECT_TRUE(cliOk(c.exec("INSERT INTO T VALUES (1)")));
    EXPECT_TRUE(cliOk(QRXCli::EndTran(SQL_HANDLE_DBC, c.dbc, SQL_ROLLBACK)));
    EXPECT_EQ(0, c.count("T"));
  }
  // 102=0 is SQL_ATTR_AUTOCOMMIT set to SQL_AUTOCOMMIT_OFF. The first rollback is the test's own,
  // the second comes from the destructor. The count of 0 above is scripted, so this order of calls
  // is what the test proves.
  const std::vector<std::string> expected = {
      "Connect: fakedb", "SetConnectAttr: 102=0", "ExecDirect: SELEC 1",
      "ExecDirect: CREATE TABLE T (ID INTEGER)", "ExecDirect: INSERT INTO T VALUES (1)",
      "EndTran: ROLLBACK", "ExecDirect: SELECT COUNT(*) FROM T", "EndTran: ROLLBACK",
      "Disconnect"};
  EXPECT_EQ(expected, fake.log());
  EXPECT_EQ(0, fake.openHandles());
}

TEST_F(CliFakeTest, dataAtExecutionPiecesAndPiecewiseReadsKeepTheValue) {
  const std::string value = cliLargeValue();
  CliConnection c("fakedb");
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  ASSERT_TRUE(cliOk(QRXCli::AllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt)));
  SQLINTEGER id = 7;
  SQLLEN idInd = 0;
  // The macro encodes the length as a negative number, -1300 - 100 = -1400, which makes Execute
  // answer SQL_NEED_DATA instead of reading a buffer. The bindings keep the addresses of dae, id
  // and idInd, so these must live until the execution is over.
  SQLLEN dae = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(value.size()));
  ASSERT_TRUE(cliOk(QRXCli::Prepare(stmt, cliText("INSERT INTO T VALUES (?, ?)"), SQL_NTS)));
  QRXCli::BindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, &idInd);
  // The 2 cast to a pointer is a token for ParamData to hand back, not an address.
  QRXCli::BindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BINARY, QRX_SQL_BLOB, value.size(), 0,
                        reinterpret_cast<SQLPOINTER>(2), 0, &dae);
  EXPECT_EQ(SQL_SUCCESS, cliPutInPieces(stmt, QRXCli::Execute(stmt), value));
  ASSERT_EQ(1u, fake.executions().size());
  // The fake keeps parameters as text, so the integer 7 is compared as "7".
  EXPECT_EQ("7", fake.executions()[0][0].bytes);
  EXPECT_EQ(value, fake.executions()[0][1].bytes);

  fake.addResult("SELECT V FROM T", {{QRXCliFake::Value(value)}});
  ASSERT_TRUE(cliOk(QRXCli::ExecDirect(stmt, cliText("SELECT V FROM T"), SQL_NTS)));
  ASSERT_EQ(SQL_SUCCESS, QRXCli::Fetch(stmt));
  EXPECT_EQ(value, cliGetInPieces(stmt, 1));
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(CliFakeTest, theFilterActsBeforeTheBackendAndTheDistinctTypeIsEmpty) {
  QRXCli::setFetchOnlyFilter(true);
  CliConnection c("fakedb");
  c.exec(" SELECT X FROM T FOR FETCH ONLY ");
  // The leading blank of the statement is kept, hence two blanks after the colon.
  EXPECT_EQ("ExecDirect:  SELECT X FROM T ", fake.log().back());
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  QRXCli::AllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt);
  // Junk and 99 are preset so that a success that writes nothing would show.
  char text[16] = "junk";
  SQLSMALLINT length = 99;
  // The backend is set to refuse the attribute, yet the caller must see success with an empty
  // name.
  fake.failNext("ColAttribute", SQL_ERROR, "HY091", "no such attribute");
  EXPECT_EQ(SQL_SUCCESS, QRXCli::ColAttribute(stmt, 1, QRX_SQL_DESC_DISTINCT_TYPE, text,
                                              sizeof text, &length, nullptr));
  EXPECT_STREQ("", text);
  EXPECT_EQ(0, length);
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
}

// The same checks against a real driver.
struct CliDriver {
  const char* dsn;
  const char* blobType;
  const char* syntaxState;  // null: any five characters
};

// GoogleTest finds this by its name and prints the DSN of a failing parameter instead of its raw
// bytes.
void PrintTo(const CliDriver& d, std::ostream* os) { *os << d.dsn; }

class OdbcCliTest : public ::testing::TestWithParam<CliDriver> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().dsn) == kQrxTestPgDsn) {
      QRX_NEED_TEST_PG();
    } else {
      qrxTestOdbcSetUp();
    }
    // Process id and test name keep parallel runs on one server apart. PostgreSQL normally cuts
    // identifiers to 63 bytes, so the parts that differ stand near the front.
    table = "qrx_cli_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterized test contains a slash, as in "/qrxpg", which an unquoted table
    // name can't hold.
    for (char& ch : table) {
      if (ch == '/') ch = '_';
    }
  }
  std::string table;
};

TEST_P(OdbcCliTest, rolledBackInsertLeavesNoRowAndBadSqlGivesItsState) {
  CliConnection c(GetParam().dsn);
  ASSERT_EQ("", c.error);
  ASSERT_TRUE(cliOk(c.exec("CREATE TABLE " + table + " (ID INTEGER)")));
  // The table is committed by itself so that the later rollback undoes just the insert; otherwise
  // the table would vanish too and count would give -1.
  ASSERT_TRUE(cliOk(QRXCli::EndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT)));
  ASSERT_TRUE(cliOk(c.exec("INSERT INTO " + table + " VALUES (1)")));
  // The transaction sees its own row. Without this check, the 0 after the rollback could also come
  // from an insert that did nothing.
  EXPECT_EQ(1, c.count(table));
  ASSERT_TRUE(cliOk(QRXCli::EndTran(SQL_HANDLE_DBC, c.dbc, SQL_ROLLBACK)));
  EXPECT_EQ(0, c.count(table));

  std::string state;
  EXPECT_EQ(SQL_ERROR, c.exec("SELEC 1 FROM " + table, &state));
  EXPECT_EQ(5u, state.size()) << state;
  if (GetParam().syntaxState) {
    EXPECT_EQ(GetParam().syntaxState, state);
  }
  // After the error the connection goes on (statement-level rollback).
  EXPECT_EQ(0, c.count(table));
  // The table was committed, so the drop needs a commit as well, or the destructor's rollback
  // would bring the table back.
  c.exec("DROP TABLE " + table);
  QRXCli::EndTran(SQL_HANDLE_DBC, c.dbc, SQL_COMMIT);
}

TEST_P(OdbcCliTest, largeObjectInDataAtExecutionPiecesReadsBackIdentical) {
  const std::string value = cliLargeValue();
  CliConnection c(GetParam().dsn);
  ASSERT_EQ("", c.error);
  // Never committed: the rollback in the destructor removes the table.
  ASSERT_TRUE(cliOk(c.exec("CREATE TABLE " + table + " (ID INTEGER, V " +
                           GetParam().blobType + ")")));
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  ASSERT_TRUE(cliOk(QRXCli::AllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt)));
  ASSERT_TRUE(cliOk(QRXCli::Prepare(stmt, cliText("INSERT INTO " + table + " VALUES (?, ?)"),
                                    SQL_NTS)));
  SQLINTEGER id = 1;
  SQLLEN idInd = 0;
  SQLLEN dae = SQL_LEN_DATA_AT_EXEC(static_cast<SQLLEN>(value.size()));
  QRXCli::BindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, &idInd);
  // BLOB is not an ODBC type: the facade passes it on as LONGVARBINARY.
  ASSERT_TRUE(cliOk(QRXCli::BindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BINARY, QRX_SQL_BLOB,
                                          value.size(), 0, reinterpret_cast<SQLPOINTER>(2), 0,
                                          &dae)))
      << cliState(SQL_HANDLE_STMT, stmt);
  ASSERT_TRUE(cliOk(cliPutInPieces(stmt, QRXCli::Execute(stmt), value)))
      << cliState(SQL_HANDLE_STMT, stmt);
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);

  ASSERT_TRUE(cliOk(QRXCli::AllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt)));
  ASSERT_TRUE(cliOk(QRXCli::ExecDirect(stmt, cliText("SELECT V FROM " + table), SQL_NTS)));
  ASSERT_TRUE(cliOk(QRXCli::Fetch(stmt)));
  EXPECT_EQ(value, cliGetInPieces(stmt, 1));
  char type[32] = "junk";
  SQLSMALLINT length = 5;
  EXPECT_EQ(SQL_SUCCESS, QRXCli::ColAttribute(stmt, 1, QRX_SQL_DESC_DISTINCT_TYPE, type,
                                              sizeof type, &length, nullptr));
  EXPECT_STREQ("", type);
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_P(OdbcCliTest, fileBindingsSendAndReceiveAWholeFile) {
  const std::string value = cliLargeValue() + cliLargeValue() + cliLargeValue() + cliLargeValue();
  // mkdtemp writes the final name over the X characters, so this has to be a writable array.
  char dir[] = "/tmp/qrxclifile.XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string in = std::string(dir) + "/in.bin";
  const std::string out = std::string(dir) + "/out.bin";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Execute needs it.
  std::ofstream(in, std::ios::binary) << value;

  CliConnection c(GetParam().dsn);
  ASSERT_EQ("", c.error);
  ASSERT_TRUE(cliOk(c.exec("CREATE TABLE " + table + " (ID INTEGER, V " +
                           GetParam().blobType + ")")));
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  QRXCli::AllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt);
  // The name length is passed as a number here and as SQL_NTS for the output file, so both forms
  // are covered.
  SQLSMALLINT inLength = static_cast<SQLSMALLINT>(in.size());
  SQLUINTEGER readOption = QRX_SQL_FILE_READ;
  SQLLEN inInd = 0;
  ASSERT_TRUE(cliOk(QRXCli::BindFileToParam(stmt, 1, QRX_SQL_BLOB, cliText(in), &inLength,
                                            &readOption, 0, &inInd)));
  // V is listed first so that the file is parameter 1 and the id can be a literal.
  ASSERT_TRUE(cliOk(
      QRXCli::Prepare(stmt, cliText("INSERT INTO " + table + " (V, ID) VALUES (?, 1)"), SQL_NTS)));
  ASSERT_TRUE(cliOk(QRXCli::Execute(stmt))) << cliState(SQL_HANDLE_STMT, stmt);
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);

  QRXCli::AllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt);
  SQLSMALLINT outLength = SQL_NTS;
  SQLUINTEGER writeOption = QRX_SQL_FILE_OVERWRITE;
  SQLLEN nameLength = 0;
  SQLLEN outInd = 0;
  // Bound before the query runs; the file is complete once Fetch has returned.
  ASSERT_TRUE(cliOk(QRXCli::BindFileToCol(stmt, 1, cliText(out), &outLength, &writeOption, 0,
                                          &nameLength, &outInd)));
  ASSERT_TRUE(cliOk(QRXCli::ExecDirect(stmt, cliText("SELECT V FROM " + table), SQL_NTS)));
  ASSERT_TRUE(cliOk(QRXCli::Fetch(stmt))) << cliState(SQL_HANDLE_STMT, stmt);
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  std::ifstream got(out, std::ios::binary);
  std::stringstream read;
  read << got.rdbuf();
  EXPECT_EQ(value, read.str());
  // Two different lengths come back: outInd is the size of the data, 4 * 1300 = 5200, and
  // nameLength that of the file name.
  EXPECT_EQ(static_cast<SQLLEN>(value.size()), outInd);
  EXPECT_EQ(static_cast<SQLLEN>(out.size()), nameLength);

  // A file that cannot be read fails the execution with a diagnostic.
  QRXCli::AllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt);
  const std::string missing = std::string(dir) + "/missing.bin";
  SQLSMALLINT missingLength = SQL_NTS;
  QRXCli::BindFileToParam(stmt, 1, QRX_SQL_BLOB, cliText(missing), &missingLength, &readOption, 0,
                          &inInd);
  QRXCli::Prepare(stmt, cliText("INSERT INTO " + table + " (V, ID) VALUES (?, 2)"), SQL_NTS);
  EXPECT_EQ(SQL_ERROR, QRXCli::Execute(stmt));
  EXPECT_EQ("HY000", cliState(SQL_HANDLE_STMT, stmt));
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  // rmdir removes only an empty directory, so both files go first; missing.bin was never created.
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

// Each TEST_P runs once per driver. Only PostgreSQL is held to an exact state, 42601 for a syntax
// error.
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcCliTest,
                         ::testing::Values(CliDriver{"qrxsqlite", "BLOB", nullptr},
                                           CliDriver{"qrxpg", "BYTEA", "42601"}),
                         [](const ::testing::TestParamInfo<CliDriver>& info) {
                           return std::string(info.param.dsn);
                         });

}  // namespace
