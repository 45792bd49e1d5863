// Model tables: the large object of a row read in pieces (with and without
// a total length from the driver), the table and column checks, the
// statements, overwriting and the rollback of a failed replacement, on the
// scripted fake; the same round trips, checks and a failed replacement on
// PostgreSQL through psqlODBC with a fixture model table; the stored model
// read from and written into a model table.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCliFake.h"
#include "QRXDBLobHandler.h"
#include "QRXDResult.h"
#include "QRXHeadedModel.h"
#include "QRXModelTableStore.h"
#include "QRXMsg.h"
#include "QRXTarnexDatabaseDescr.h"
#include "qrx_test_data.h"
#include "qrx_test_odbc.h"
#include "test_sqlscript_support.h"

namespace {

// Bytes that differ from piece to piece: byte i is (i * 7919) % 256, i
// counted from 1, as the PostgreSQL fixture makes them too.
std::string modTabBytes(size_t n) {
  // With i counted from 0 in the loop, the first byte is 7919 % 256 = 239 and the second 15838 %
  // 256 = 222. The 256th byte is 0, so a value of 256 bytes or more has zero bytes inside it. Code
  // that treated the object as a zero-terminated string would cut it short there and fail the
  // comparisons.
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(((i + 1) * 7919) % 256);
  return s;
}

std::string modTabSample(const char* name) {
  return std::string(qrxTestDataDir()) + "/../../samples/" + name;
}

// Copies the stream buffer up to its end instead of asking for a size first, so it also serves the
// files under /proc that the password test reads. A file that cannot be opened gives an empty
// string and no error.
std::string modTabReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fake with a catalog of one model table (columns in catalog order) and
// a record of the large-object calls. Catalog queries are answered from the
// table; the model rows are scripted per statement text.
class ModTabFake : public QRXCliFake {
 public:
  // The position in the vector is the column number of the fake catalog, counted from 1. The key
  // and the data column are looked up by name, so a test may list them in either order.
  struct Column {
    std::string name;
    std::string type;      // catalog type, the source type of a distinct one
    std::string distinct;  // distinct type name, empty for a built-in type
    int length;
  };
  // The one table the fake catalog knows. Queries that name another schema or table are answered
  // as if it did not exist, so a test that passes another table name to the handler must set these
  // two first.
  std::string schema = "QRXT";
  std::string table = "MODELS";
  std::vector<Column> columns = {{"MODELNAME", "VARCHAR", "", 64}, {"MODEL", "BLOB", "DM_CLASMODEL", 0}};
  // GetData reports SQL_NO_TOTAL for every piece but the last, or (always)
  // for the last one too.
  bool noTotal = false;
  bool noTotalAlways = false;
  // >= 0: the total the first piece reports, whatever the value holds.
  SQLLEN firstTotal = -1;
  // One entry per call, so the size of the vector is the number of calls and the values are the
  // buffer lengths asked for. Nothing but the tests empties these two vectors, so they clear them
  // before they count.
  std::vector<SQLLEN> getDataBuffers;
  std::vector<SQLLEN> putDataLengths;

  // The answer is scripted under the exact text just before the base class runs that text, so
  // catalog queries need no script in the tests. A length of SQL_NTS means the text ends in a zero
  // byte; otherwise the length counts and no terminator may be assumed.
  SQLRETURN ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) override {
    answerCatalog(length == SQL_NTS ? std::string(reinterpret_cast<char*>(text))
                                    : std::string(reinterpret_cast<char*>(text), static_cast<size_t>(length)));
    return QRXCliFake::ExecDirect(stmt, text, length);
  }
  // A new row starts a new value, so the next GetData delivers its first piece.
  SQLRETURN Fetch(SQLHSTMT stmt) override {
    mvFirstPiece = true;
    return QRXCliFake::Fetch(stmt);
  }
  // The base class delivers the bytes and the true length; afterwards only the indicator is
  // changed. SQL_SUCCESS_WITH_INFO marks a piece with more to follow, SQL_SUCCESS the last one.
  // The order of the tests matters: firstTotal comes last and so wins over SQL_NO_TOTAL on the
  // first piece.
  SQLRETURN GetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                    SQLLEN bufferLength, SQLLEN* indicator) override {
    getDataBuffers.push_back(bufferLength);
    SQLRETURN rc = QRXCliFake::GetData(stmt, column, cType, value, bufferLength, indicator);
    if (indicator && rc == SQL_SUCCESS_WITH_INFO && noTotal) *indicator = SQL_NO_TOTAL;
    if (indicator && rc == SQL_SUCCESS && noTotalAlways) *indicator = SQL_NO_TOTAL;
    if (indicator && (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && mvFirstPiece && firstTotal >= 0)
      *indicator = firstTotal;
    mvFirstPiece = false;
    return rc;
  }
  SQLRETURN PutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) override {
    putDataLengths.push_back(length);
    return QRXCliFake::PutData(stmt, data, length);
  }
  // Log lines that begin with prefix.
  std::vector<std::string> logged(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : log())
      if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
    return found;
  }

 private:
  // Recognizes three catalog queries by a fragment of their text: the number of columns, the list
  // of column names, and the description of one column. Any other statement passes through without
  // a script from here. The fragments must match the handler's statements to the blank, as with
  // the two blanks after COUNT(*).
  void answerCatalog(const std::string& t) {
    // Both names must appear as quoted literals with their exact case. A lower-case name therefore
    // does not find an upper-case table here.
    const bool ours = t.find("'" + table + "'") != std::string::npos &&
                      t.find("'" + schema + "'") != std::string::npos;
    if (t.find("SELECT COUNT(*)  FROM SYSVIEWS.COLUMNS") != std::string::npos) {
      // A count of 0 stands for a table that does not exist. The case "no table" gets it with an
      // empty column list, although schema and table match.
      addResult(t, {{std::to_string(ours ? columns.size() : 0)}});
    } else if (t.find("SELECT COLNAME,COLNO") != std::string::npos) {
      std::vector<Row> rows;
      for (size_t i = 0; ours && i < columns.size(); ++i) rows.push_back({columns[i].name, std::to_string(i + 1)});
      addResult(t, rows);
    } else if (t.find("FROM SYSCORE.SYSCOLUMNS") != std::string::npos) {
      std::vector<Row> rows;
      for (const Column& c : columns) {
        // Only the column whose name the query holds as a literal gives a row. A column that is
        // unknown, or spelled in another case, leaves the result empty.
        if (!ours || t.find("= '" + c.name + "'") == std::string::npos) continue;
        const bool distinct = !c.distinct.empty();
        // The source type comes first and the type's own name fifth, followed by the schema of
        // that name. For the default MODEL column this is BLOB, Y, 0, 0, DM_CLASMODEL, QRXT; for a
        // plain BLOB the name is BLOB again and the schema SYSCORE. A distinct type is taken to
        // live in the schema of the table.
        rows.push_back({c.type, "Y", std::to_string(c.length), "0", distinct ? c.distinct : c.type,
                        distinct ? schema : "SYSCORE"});
      }
      addResult(t, rows);
    }
  }
  // Set by Fetch and cleared by the first GetData after it, so firstTotal changes one indicator
  // per row.
  bool mvFirstPiece = false;
};

// These texts are the keys under which results are scripted and log lines are compared, so they
// must equal the handler's statements character for character, including the two blanks after
// DELETE and the blanks inside the parentheses of the INSERT.
const char* const kModTabRead = "SELECT \"MODEL\" FROM \"QRXT\".\"MODELS\" WHERE \"MODELNAME\" = ?";
const char* const kModTabExists = "SELECT \"MODELNAME\" FROM \"QRXT\".\"MODELS\" WHERE \"MODELNAME\" = ?";
const char* const kModTabDelete = "DELETE  FROM \"QRXT\".\"MODELS\" WHERE \"MODELNAME\" = ?";
const char* const kModTabInsert =
    "INSERT INTO \"QRXT\".\"MODELS\" ( \"MODELNAME\",\"MODEL\" ) VALUES ( ?, ? )";

class ModelTableTest : public SqlScriptFixture {
 protected:
  // Returns all four arguments, so that a comparison also covers the ones a message leaves empty.
  static std::vector<std::string> lastArgs() {
    return {QRXMsg::getLastMessageArg1().c_str(), QRXMsg::getLastMessageArg2().c_str(),
            QRXMsg::getLastMessageArg3().c_str(), QRXMsg::getLastMessageArg4().c_str()};
  }
  // A successful read hands the buffer over to the caller, who frees it with delete[]. The
  // const_cast is needed because the member points to const bytes. Resetting the struct makes a
  // second release harmless and lets the next test see whether a failed read left data null.
  static void release(QRXDMemData& d) {
    delete[] const_cast<unsigned char*>(d.data);
    d = QRXDMemData();
  }
  // Null data and an object of length 0 both give an empty string. Tests that must tell the two
  // apart look at data itself.
  static std::string bytesOf(const QRXDMemData& d) {
    return d.data ? std::string(reinterpret_cast<const char*>(d.data), d.length) : std::string();
  }
};

// A locator of the four attributes; a null text leaves one out.
qrxgDataMining::QRXGModelLocator modTabLocator(const char* table, const char* dataColumn,
                                               const char* keyColumn, const char* key) {
  qrxgDataMining::QRXGModelLocator l;
  if (table) l.setTableName(QRXString(table));
  if (dataColumn) l.setModelCol(QRXString(dataColumn));
  if (keyColumn) l.setIdCol(QRXString(keyColumn));
  if (key) l.setId(QRXString(key));
  return l;
}

class ModelTableFakeTest : public ModelTableTest {
 protected:
  // The fake must be the backend before the first driver call. The info values are what a
  // connection reports about itself; the user name matters for table names without a schema, which
  // are looked up under SCORER.
  void SetUp() override {
    ModelTableTest::SetUp();
    QRXCli::setBackend(&fake);
    fake.setInfo(SQL_DBMS_NAME, "TARNEX");
    fake.setInfo(SQL_DBMS_VER, "08.01.0000");
    fake.setInfo(SQL_USER_NAME, "scorer");
  }
  void TearDown() override {
    // Runs while db still exists, since members are destroyed after TearDown. A handle must
    // therefore be freed by the end of the call that needed it and may not wait for the destructor
    // of db.
    EXPECT_EQ(0, fake.openHandles()) << "every handle is freed";
    ModelTableTest::TearDown();
  }
  // Scripts a result of one row with one column and reads it through a new handler. With null set
  // the value is SQL NULL, which is not the same as an empty string: the first ends in message
  // 2355, the second in an object of length 0.
  short read(const std::string& value, QRXDMemData& out, bool null = false) {
    fake.addResult(kModTabRead, {{null ? QRXCliFake::Value::null() : QRXCliFake::Value(value)}});
    QRXDBLobHandler handler(&db);
    return handler.readLOBIntoBuffer(QRXString("QRXT.MODELS"), QRXString("MODEL"), QRXString("MODELNAME"),
                                     QRXString("risk"), &out, 0);
  }
  // A row is scripted for the existence query only when rowExists is true. Otherwise nothing is
  // scripted here, and a caller that ran with an existing row before must script the empty result
  // itself, or the old answer could still apply.
  short write(const std::string& value, int overwrite, bool rowExists, QRX_ResultType type = QRX_RT_NOT_SET) {
    if (rowExists) fake.addResult(kModTabExists, {{"risk"}});
    QRXDMemData data(reinterpret_cast<const unsigned char*>(value.data()), static_cast<uint32_t>(value.size()), "");
    QRXDBLobHandler handler(&db);
    return handler.writeLOBFromBuffer(QRXString("QRXT.MODELS"), QRXString("MODEL"), QRXString("MODELNAME"),
                                      QRXString("risk"), overwrite, &data, type);
  }
  // The order of these members counts. status is initialized before db, whose constructor receives
  // it, and db is destroyed before the fake that served its calls.
  ModTabFake fake;
  short status = 0;
  QRXTarnexDatabaseDescrCS db{status, 0, "FAKEDB"};
};

}  // namespace

// The number of calls is the number of pieces plus one that finds the end. 1300 bytes come as 512
// + 512 + 276, so 4 calls; 5000 bytes as nine full pieces and one of 392, so 11. An object of
// exactly 512 bytes needs no second piece, and an empty one still takes one piece before the end.
TEST_F(ModelTableFakeTest, piecesOf512BytesFillABufferOneByteLongerEndingInZero) {
  struct Case {
    size_t size;
    size_t calls;  // GetData calls: the pieces and the end
  } cases[] = {{0, 2}, {1, 2}, {511, 2}, {512, 2}, {513, 3}, {1300, 4}, {5000, 11}};
  // The same sizes are read with a total from the driver and without one. The number of calls must
  // not depend on it.
  for (bool noTotal : {false, true}) {
    for (const Case& c : cases) {
      fake.noTotal = noTotal;
      // Cleared for each case, since the size of this vector is compared with the expected calls
      // below.
      fake.getDataBuffers.clear();
      const std::string value = modTabBytes(c.size);
      QRXDMemData out;
      ASSERT_EQ(0, read(value, out)) << c.size << " " << QRXMsg::getLastMessage().c_str();
      ASSERT_NE(nullptr, out.data);
      EXPECT_EQ(c.size, out.length) << c.size << (noTotal ? " without total" : "");
      EXPECT_EQ(value, bytesOf(out)) << c.size;
      // The buffer has one byte more than length says, and that byte is 0. Even the empty object
      // has a buffer, which is why data must not be null for size 0.
      EXPECT_EQ(0, out.data[c.size]) << "the byte after the object";
      EXPECT_EQ(c.calls, fake.getDataBuffers.size()) << c.size;
      // The last piece is also asked for with the full 512 bytes, not with the length that
      // remains.
      for (SQLLEN b : fake.getDataBuffers) EXPECT_EQ(512, b);
      release(out);
    }
  }
  EXPECT_EQ("risk", fake.executions().back()[0].bytes) << "the key is the bound parameter";
}

TEST_F(ModelTableFakeTest, noPieceIsCopiedPastTheAnnouncedLength) {
  // The driver announces 600 bytes and then delivers 1300.
  fake.firstTotal = 600;
  // The announced 600 bytes take the first piece whole and 88 bytes of the second. The remaining
  // bytes are dropped and the read still succeeds with length 600, the closing zero byte in its
  // usual place.
  const std::string value = modTabBytes(1300);
  QRXDMemData out;
  ASSERT_EQ(0, read(value, out));
  EXPECT_EQ(600u, out.length);
  EXPECT_EQ(value.substr(0, 600), bytesOf(out));
  EXPECT_EQ(0, out.data[600]);
  release(out);
  // A last piece that does not tell its length cannot be taken.
  fake.firstTotal = -1;
  // firstTotal had to go back to -1 first, because it would overwrite the SQL_NO_TOTAL of the
  // first piece. The 100 bytes arrive in a single piece with SQL_SUCCESS, so its length can come
  // from nowhere but the indicator.
  fake.noTotalAlways = true;
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, read(value.substr(0, 100), out));
  EXPECT_EQ(2801, lastNumber());
  release(out);
}

TEST_F(ModelTableFakeTest, aMissingRowAndANullValueAre2355) {
  // The helper read cannot be used for the first half: it scripts a row, and here the result must
  // have none.
  QRXDMemData out;
  fake.addResult(kModTabRead, {});
  QRXDBLobHandler handler(&db);
  EXPECT_EQ(-2, handler.readLOBIntoBuffer(QRXString("QRXT.MODELS"), QRXString("MODEL"), QRXString("MODELNAME"),
                                          QRXString("risk"), &out, 0));
  EXPECT_EQ(2355, lastNumber());
  // The arguments are the key, the table as the caller wrote it, and the data column. The key
  // column is not among them.
  EXPECT_EQ((std::vector<std::string>{"risk", "QRXT.MODELS", "MODEL", ""}), lastArgs());
  EXPECT_EQ(nullptr, out.data) << "no buffer before the first piece";
  QRXMsg::resetMessage();
  // The row exists here but its value is SQL NULL. The caller gets the same message as for a
  // missing row and again no buffer.
  EXPECT_EQ(-2, read("", out, true));
  EXPECT_EQ(2355, lastNumber());
  EXPECT_EQ(nullptr, out.data);
  // The count must be back at 0 after failed reads too; a read that returned early without ending
  // its use would leave it higher.
  EXPECT_EQ(0, db.getConnectCount()) << "each read ends its use of the connection";
}

TEST_F(ModelTableFakeTest, statementsNameTheTableAndColumnsAsDelimitedIdentifiers) {
  QRXDBLobHandler handler(&db);
  QRXDMemData out;
  // The table name is split at the first dot, so S.T.U is the table T.U in schema S. Catalog
  // lookup and statement can differ: for MODELS alone the catalog is asked for SCORER, the user
  // name in upper case, while the statement names no schema. With structType 1 the column is read
  // through ..XMLDATA().
  struct Case {
    const char* table;
    const char* catalogSchema;
    const char* catalogTable;
    int structType;
    const char* read;
  } cases[] = {
      {"QRXT.MODELS", "QRXT", "MODELS", 0, kModTabRead},
      // No schema: the statement names the table alone, the catalog is asked
      // for the user's schema.
      {"MODELS", "SCORER", "MODELS", 0, "SELECT \"MODEL\" FROM \"MODELS\" WHERE \"MODELNAME\" = ?"},
      {"S.T.U", "S", "T.U", 0, "SELECT \"MODEL\" FROM \"S\".\"T.U\" WHERE \"MODELNAME\" = ?"},
      {"QRXT.MODELS", "QRXT", "MODELS", 1,
       "SELECT \"MODEL\"..XMLDATA() FROM \"QRXT\".\"MODELS\" WHERE \"MODELNAME\" = ?"},
  };
  for (const Case& c : cases) {
    // The catalog of the fake follows the case, or the check of the table would fail before the
    // statement is prepared.
    fake.schema = c.catalogSchema;
    fake.table = c.catalogTable;
    fake.addResult(c.read, {{"x"}});
    // Leaves only the calls of this case in the log, so that the comparison below demands exactly
    // one Prepare with exactly this text.
    fake.clearLog();
    ASSERT_EQ(0, handler.readLOBIntoBuffer(QRXString(c.table), QRXString("MODEL"), QRXString("MODELNAME"),
                                           QRXString("risk"), &out, c.structType))
        << c.table << " " << QRXMsg::getLastMessage().c_str();
    EXPECT_EQ(std::vector<std::string>{std::string("Prepare: ") + c.read}, fake.logged("Prepare: ")) << c.table;
    release(out);
  }
  // Quotes in names are doubled; the key goes only into the parameter.
  fake.schema = "QRXT";
  fake.table = "MO\"DELS";
  // The catalog holds the names as they are, with a single quote character. Only the delimited
  // identifiers in the statement double it: KEY"S becomes "KEY""S".
  fake.columns = {{"KEY\"S", "VARCHAR", "", 64}, {"MODEL", "BLOB", "", 0}};
  const char* quoted = "SELECT \"MODEL\" FROM \"QRXT\".\"MO\"\"DELS\" WHERE \"KEY\"\"S\" = ?";
  fake.addResult(quoted, {{"x"}});
  ASSERT_EQ(0, handler.readLOBIntoBuffer(QRXString("QRXT.MO\"DELS"), QRXString("MODEL"), QRXString("KEY\"S"),
                                         QRXString("x' OR '1'='1"), &out, 0));
  // The key with apostrophes reaches the driver unchanged as a parameter value. Nothing of it is
  // in the statement text, which would otherwise not match the scripted one.
  EXPECT_EQ(std::string("x' OR '1'='1"), fake.executions().back()[0].bytes);
  release(out);
}

TEST_F(ModelTableFakeTest, theTableAndItsColumnsAreCheckedAgainstTheCatalog) {
  using Col = ModTabFake::Column;
  // The two kinds of data column used most below: blob is a built-in BLOB, clas a distinct type
  // over BLOB.
  const Col key{"MODELNAME", "VARCHAR", "", 64};
  const Col blob{"MODEL", "BLOB", "", 0};
  const Col clas{"MODEL", "BLOB", "DM_CLASMODEL", 0};
  const std::string t = "QRXT.MODELS";
  // The expected type name follows from the kind of result: DM_CLASMODEL for a tree, DM_RULEMODEL
  // for associations, DM_CLASTESTRESULT for the value 5. Without a kind, or for a neural
  // classifier, the type name is not compared. One missing column gives 2356 with its name, two
  // missing ones give 2357 with both. A CLOB is refused with 2358 even when no kind is asked for.
  struct Case {
    const char* what;
    std::vector<Col> columns;
    const char* keyColumn;
    QRX_ResultType type;
    int32_t message;  // 0: the check passes
    std::vector<std::string> args;
  } cases[] = {
      {"no table", {}, "MODELNAME", QRX_RT_NOT_SET, 2359, {t, "", "", ""}},
      {"neither column", {{"A", "VARCHAR", "", 8}}, "MODELNAME", QRX_RT_NOT_SET, 2357, {"MODEL", "MODELNAME", t, ""}},
      {"key in lower case", {key, blob}, "modelname", QRX_RT_NOT_SET, 2356, {"modelname", t, "", ""}},
      {"no data column", {key, {"OTHER", "BLOB", "", 0}}, "MODELNAME", QRX_RT_NOT_SET, 2356, {"MODEL", t, "", ""}},
      {"CLOB", {key, {"MODEL", "CLOB", "", 0}}, "MODELNAME", QRX_RT_NOT_SET, 2358, {"MODEL", t, "", ""}},
      {"plain BLOB for any model", {key, blob}, "MODELNAME", QRX_RT_NOT_SET, 0, {}},
      {"plain BLOB for a tree", {key, blob}, "MODELNAME", QRX_RT_TREE_CLASSIF, 2360, {"MODEL", t, "DM_CLASMODEL", ""}},
      {"DM_CLASMODEL for a tree", {key, clas}, "MODELNAME", QRX_RT_TREE_CLASSIF, 0, {}},
      {"DM_CLASMODEL for any model", {clas, key}, "MODELNAME", QRX_RT_NOT_SET, 0, {}},
      {"DM_CLASMODEL for a tree test", {key, clas}, "MODELNAME", static_cast<QRX_ResultType>(5), 2360,
       {"MODEL", t, "DM_CLASTESTRESULT", ""}},
      {"DM_CLASMODEL for rules", {key, clas}, "MODELNAME", QRX_RT_ASSOCIATIONS, 2360, {"MODEL", t, "DM_RULEMODEL", ""}},
      {"DM_CLUSTERINGMODEL for clusters", {key, {"MODEL", "BLOB", "DM_CLUSTERINGMODEL", 0}}, "MODELNAME",
       QRX_RT_DEMOGR_CLUSTER, 0, {}},
      {"a neural classifier needs no type", {key, {"MODEL", "BLOB", "DM_CLUSTERINGMODEL", 0}}, "MODELNAME",
       QRX_RT_NEURAL_CLASSIF, 0, {}},
      {"structured type", {key, {"MODEL", "STRUCT", "DM_CLASMODEL", 0}}, "MODELNAME", QRX_RT_TREE_CLASSIF, 0, {}},
      // A key that cannot be bound as text.
      {"BLOB key", {{"MODELNAME", "BLOB", "", 0}, blob}, "MODELNAME", QRX_RT_NOT_SET, 2322,
       {"MODELNAME", "BLOB", "string", ""}},
  };
  for (const Case& c : cases) {
    // The columns alone make the difference between the cases; schema and table keep their
    // defaults.
    fake.columns = c.columns;
    fake.clearLog();
    QRXMsg::resetMessage();
    const std::string value = "model";
    QRXDMemData data(reinterpret_cast<const unsigned char*>(value.data()), 5, "");
    QRXDBLobHandler handler(&db);
    // Overwrite is 1, so a write that passes the checks reaches its INSERT, which is what the
    // branch for message 0 counts.
    const short rc = handler.writeLOBFromBuffer(QRXString(t.c_str()), QRXString("MODEL"), QRXString(c.keyColumn),
                                                QRXString("risk"), 1, &data, c.type);
    if (c.message == 0) {
      EXPECT_EQ(0, rc) << c.what << ": " << QRXMsg::getLastMessage().c_str();
      EXPECT_EQ(1u, fake.logged("Prepare: INSERT").size()) << c.what;
    } else {
      EXPECT_EQ(-2, rc) << c.what;
      EXPECT_EQ(c.message, lastNumber()) << c.what;
      EXPECT_EQ(c.args, lastArgs()) << c.what;
      // The catalog is asked through ExecDirect, while the existence query and the insert are
      // prepared. An empty list of Prepare lines therefore shows that the check ended the call
      // before the model table was touched.
      EXPECT_TRUE(fake.logged("Prepare: ").empty()) << c.what << ": nothing is read or written";
    }
  }
}

// Covers the four combinations of an existing row and the overwrite flag. With a row and overwrite
// 0 the call returns 0 and changes nothing, so the return code does not tell whether the model was
// stored.
TEST_F(ModelTableFakeTest, overwriteReplacesAnExistingRowAndAMissingOneIsInserted) {
  struct Case {
    bool exists;
    int overwrite;
    bool deleted;
    bool inserted;
  } cases[] = {{true, 0, false, false}, {true, 1, true, true}, {false, 0, false, true}, {false, 1, false, true}};
  const std::string value = modTabBytes(1300);
  for (const Case& c : cases) {
    fake.clearLog();
    fake.putDataLengths.clear();
    // Clears the answer of the round before; write then scripts the row "risk" after it when the
    // case needs one.
    fake.addResult(kModTabExists, {});
    ASSERT_EQ(0, write(value, c.overwrite, c.exists)) << QRXMsg::getLastMessage().c_str();
    const std::string label = std::to_string(c.exists) + "/" + std::to_string(c.overwrite);
    EXPECT_EQ(c.deleted, !fake.logged(std::string("ExecDirect: ") + kModTabDelete).empty()) << label;
    EXPECT_EQ(c.inserted, !fake.logged(std::string("Prepare: ") + kModTabInsert).empty()) << label;
    // The existence query runs once in each combination, also with overwrite 1, where its answer
    // decides whether a delete is needed at all.
    EXPECT_EQ(1u, fake.logged(std::string("Prepare: ") + kModTabExists).size()) << label;
    EXPECT_TRUE(fake.logged("EndTran: ROLLBACK").empty()) << label;
    // Delete and insert share one transaction with a single commit at the end. A commit between
    // them would make it impossible to bring the old row back. The call that changes nothing
    // commits once as well.
    EXPECT_EQ(1u, fake.logged("EndTran: COMMIT").size()) << label;
    if (c.inserted) {
      // The 1300 bytes are sent as two full pieces of 512 and a rest of 276.
      EXPECT_EQ((std::vector<SQLLEN>{512, 512, 276}), fake.putDataLengths) << label;
      const QRXCliFake::Row& row = fake.executions().back();
      ASSERT_EQ(2u, row.size());
      EXPECT_EQ("risk", row[0].bytes);
      // Compared inside EXPECT_TRUE, so a mismatch reports the label and does not print 1300
      // binary bytes.
      EXPECT_TRUE(value == row[1].bytes) << label;
    } else {
      // One parameter means the last execution was the existence query, which binds the key alone;
      // the insert binds key and model.
      EXPECT_EQ(1u, fake.executions().back().size()) << "the existence query ran last";
    }
  }
  // An empty model is inserted without a piece.
  fake.putDataLengths.clear();
  fake.addResult(kModTabExists, {});
  ASSERT_EQ(0, write("", 1, false));
  // Zero bytes need no PutData call, and the insert still runs with an empty value as its second
  // parameter.
  EXPECT_TRUE(fake.putDataLengths.empty());
  EXPECT_EQ("", fake.executions().back()[1].bytes);
}

// PutData is called after the old row has been deleted, so a failure there hits the replacement at
// the point where the old model would be lost without a rollback.
TEST_F(ModelTableFakeTest, aFailedInsertOfAReplacementIsRolledBack) {
  fake.failNext("PutData", SQL_ERROR, "23505", "duplicate key");
  EXPECT_EQ(-2, write(modTabBytes(1300), 1, true));
  EXPECT_EQ(2303, lastNumber());
  EXPECT_EQ("23505", lastArgs()[0]);
  const std::vector<std::string>& log = fake.log();
  // The size of the log serves as "not found", since no valid index reaches it.
  size_t deleted = log.size(), rolledBack = log.size(), committed = log.size();
  // Keeps the first rollback but the last delete and the last commit.
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i] == std::string("ExecDirect: ") + kModTabDelete) deleted = i;
    if (log[i] == "EndTran: ROLLBACK" && rolledBack == log.size()) rolledBack = i;
    if (log[i] == "EndTran: COMMIT") committed = i;
  }
  // Without a delete the comparisons that follow would say nothing, so the test stops here if none
  // is in the log.
  ASSERT_LT(deleted, log.size());
  EXPECT_LT(deleted, rolledBack) << "the delete is undone";
  // A commit is accepted only after the rollback, where it no longer covers the delete.
  EXPECT_TRUE(committed == log.size() || rolledBack < committed) << "nothing of it is committed";
  EXPECT_EQ(0, db.getConnectCount());
}

TEST_F(ModelTableFakeTest, aFailedCallIsAFailureEvenWhenItsDiagnosticIsAWarning) {
  // Success with information is not success here, and its diagnostic is
  // only a warning: the read still fails, with out untouched.
  fake.failNext("Prepare", SQL_SUCCESS_WITH_INFO, "01004", "String data, right truncated");
  // The failure was set for Prepare, so it comes before a row is fetched and before any buffer is
  // made.
  QRXDMemData out;
  // Only the sign is checked: the return code is negative even though the diagnostic itself is a
  // warning. The error from Execute below gives exactly -2.
  EXPECT_GT(0, read("model", out));
  EXPECT_EQ(nullptr, out.data);
  fake.failNext("Execute", SQL_ERROR, "40001", "deadlock");
  EXPECT_EQ(-2, read("model", out));
  EXPECT_EQ(2303, lastNumber());
  EXPECT_EQ(nullptr, out.data);
}

TEST_F(ModelTableFakeTest, aLocatorWithoutDataColumnIs1804BeforeAnyDatabaseCall) {
  short rc = 0;
  // The model comes from a file and is complete, so the locator is the only thing the calls below
  // can object to.
  QRXHeadedModel model(rc, QRX_CALL_PROGRAM, QRXString("test"), QRXLocale(), QRXString(),
                       QRXString(modTabSample("risk_tree.pmml").c_str()));
  ASSERT_EQ(0, rc);
  // The null leaves out the data column; the other three attributes are set and appear in the
  // message at their own positions, with an empty second argument.
  const qrxgDataMining::QRXGModelLocator incomplete = modTabLocator("QRXT.MODELS", nullptr, "MODELNAME", "risk");
  fake.clearLog();
  // Starts at 7 so that the -2 below must have been written by the call.
  short status = 7;
  EXPECT_EQ(nullptr, qrxHeadedModelFromTable(status, QRX_CALL_PROGRAM, QRXString("qrxmkSQL"), QRXLocale(),
                                             QRXString(), &db, incomplete));
  EXPECT_EQ(-2, status);
  EXPECT_EQ(1804, lastNumber());
  EXPECT_EQ((std::vector<std::string>{"QRXT.MODELS", "", "MODELNAME", "risk"}), lastArgs());
  QRXMsg::resetMessage();
  // The two writers return -15 for the incomplete locator, whereas the reader above reports -2 in
  // status. The message is 1804 in all three.
  EXPECT_EQ(-15, copyPMMLModelIntoDB(model, &db, incomplete));
  EXPECT_EQ(1804, lastNumber());
  QRXMsg::resetMessage();
  // This writer also leaves the message number in the model, where the check below finds it.
  EXPECT_EQ(-15, copyHeadedModelIntoDB(model, &db, incomplete));
  EXPECT_EQ(1804, lastNumber());
  EXPECT_EQ(1804, model.getErrorMsgId());
  // The text after the check is evaluated only when the check fails. That is why front() may be
  // called here: the log then has at least one line.
  EXPECT_TRUE(fake.log().empty()) << fake.log().front();
}

TEST_F(ModelTableFakeTest, aRowOfPlainPmmlOrAStoredModelBecomesAStoredModel) {
  short rc = 0;
  QRXHeadedModel file(rc, QRX_CALL_PROGRAM, QRXString("test"), QRXLocale(), QRXString(),
                      QRXString(modTabSample("risk_tree.pmml").c_str()));
  ASSERT_EQ(0, rc);
  // The stored form is taken from the same file as the PMML text, so both rounds of the loop must
  // give the same type, name and fields.
  QRXDMemData stored;
  ASSERT_EQ(0, file.getHeadedModelInBuffer(stored));
  std::ifstream in(modTabSample("risk_tree.pmml"), std::ios::binary);
  std::ostringstream pmml;
  pmml << in.rdbuf();
  const qrxgDataMining::QRXGModelLocator l = modTabLocator("QRXT.MODELS", "MODEL", "MODELNAME", "risk");
  // The reader has to tell from the bytes which of the two forms a row holds, because nothing in
  // the locator says so.
  for (const std::string& value : {pmml.str(), bytesOf(stored)}) {
    fake.addResult(kModTabRead, {{value}});
    short status = 7;
    std::unique_ptr<QRXHeadedModel> model =
        qrxHeadedModelFromTable(status, QRX_CALL_PROGRAM, QRXString("qrxmkSQL"), QRXLocale(), QRXString(), &db, l);
    ASSERT_EQ(0, status) << QRXMsg::getLastMessage().c_str();
    ASSERT_NE(nullptr, model);
    // Starts as not set, and notAvailable below starts as 1, so the calls have to fill them in.
    QRX_ResultType type = QRX_RT_NOT_SET;
    EXPECT_EQ(0, model->getType(type));
    EXPECT_EQ(QRX_RT_TREE_CLASSIF, type);
    QRXString name;
    int notAvailable = 1;
    EXPECT_EQ(0, model->getName(name, notAvailable));
    EXPECT_STREQ("risk_tree", name.c_str());
    EXPECT_EQ(3u, model->getFields(rc).size());
  }
  // An empty value is no model.
  fake.addResult(kModTabRead, {{""}});
  // The read itself succeeds with length 0; the failure comes from making a model of it. Hence -1
  // and 1831 here and not the -2 and 2355 of a missing or NULL value.
  short status = 0;
  EXPECT_EQ(nullptr, qrxHeadedModelFromTable(status, QRX_CALL_PROGRAM, QRXString("qrxmkSQL"), QRXLocale(),
                                             QRXString(), &db, l));
  EXPECT_EQ(-1, status);
  EXPECT_EQ(1831, lastNumber());
}

TEST_F(ModelTableFakeTest, theWritersStoreThePmmlOrTheStoredModelUnderTheKey) {
  short rc = 0;
  QRXHeadedModel model(rc, QRX_CALL_PROGRAM, QRXString("test"), QRXLocale(), QRXString(),
                       QRXString(modTabSample("risk_tree.pmml").c_str()));
  ASSERT_EQ(0, rc);
  const qrxgDataMining::QRXGModelLocator l = modTabLocator("QRXT.MODELS", "MODEL", "MODELNAME", "risk");
  QRXDMemData pmml;
  ASSERT_EQ(0, model.getPMMLInBuffer(pmml));
  // On success the writers return the number of bytes stored, not 0. Success and failure are told
  // apart by the sign.
  EXPECT_EQ(static_cast<int32_t>(pmml.length), copyPMMLModelIntoDB(model, &db, l));
  EXPECT_TRUE(bytesOf(pmml) == fake.executions().back()[1].bytes);
  QRXDMemData stored;
  ASSERT_EQ(0, model.getHeadedModelInBuffer(stored));
  EXPECT_EQ(static_cast<int32_t>(stored.length), copyHeadedModelIntoDB(model, &db, l));
  // The last execution is the insert, with the key at index 0 and the model at index 1.
  EXPECT_TRUE(bytesOf(stored) == fake.executions().back()[1].bytes);
  // A tree needs a data column of its distinct type.
  fake.columns = {{"MODELNAME", "VARCHAR", "", 64}, {"MODEL", "BLOB", "", 0}};
  // PMML text goes into a plain BLOB column, but the stored form of a tree is refused there with
  // -2 and 2360. The type check therefore depends on which writer is used, not on the model alone.
  EXPECT_EQ(static_cast<int32_t>(pmml.length), copyPMMLModelIntoDB(model, &db, l));
  EXPECT_EQ(-2, copyHeadedModelIntoDB(model, &db, l));
  EXPECT_EQ(2360, model.getErrorMsgId());
}

// --- PostgreSQL --------------------------------------------------------------------

namespace {

// A model table of its own per process: "MODELS" with the data column of
// the distinct type DM_CLASMODEL (a domain over bytea, which the fixture
// catalog reports as a distinct type over BLOB), "PLAIN" with a bytea data
// column, "TEXTS" with a character large object. psqlODBC reads a domain
// over bytea but refuses to send a large object into one (it takes the
// parameter for a large-object reference), so rows of "MODELS" are stored
// by SQL and the writes go to "PLAIN".
class OdbcModelTableTest : public ModelTableTest {
 protected:
  // The order matters for the clean-up: schema stays empty until the server is known to be there,
  // and TearDown drops nothing while it is empty.
  void SetUp() override {
    ModelTableTest::SetUp();
    QRX_NEED_TEST_PG();
    QRXCli::setFetchOnlyFilter(true);
    // The process number keeps test programs that run at the same time out of each other's schema.
    // The DROP before the CREATE removes what an earlier process with the same number may have
    // left.
    schema = "QRXM_" + std::to_string(getpid());
    const std::string s = "\"" + schema + "\"";
    ASSERT_EQ(0, qrxTestPgRun("DROP SCHEMA IF EXISTS " + s + " CASCADE; CREATE SCHEMA " + s + ";"
                              "CREATE DOMAIN " + s + ".\"DM_CLASMODEL\" AS bytea;"
                              "CREATE TABLE " + s + ".\"MODELS\" (\"MODELNAME\" VARCHAR(64), \"MODEL\" " + s +
                              ".\"DM_CLASMODEL\");"
                              "CREATE TABLE " + s + ".\"PLAIN\" (\"MODELNAME\" VARCHAR(64), \"MODEL\" bytea);"
                              "CREATE TABLE " + s + ".\"TEXTS\" (\"MODELNAME\" VARCHAR(64), \"MODEL\" SYSCORE.CLOB);"));
  }
  void TearDown() override {
    if (!schema.empty()) qrxTestPgRun("DROP SCHEMA IF EXISTS \"" + schema + "\" CASCADE;");
    ModelTableTest::TearDown();
  }
  // Gives the name as a caller would write it, schema and table joined by a dot and without
  // quotes; the handler adds those itself.
  std::string table(const char* name) const { return schema + "." + name; }
  // Passes the buffer on to the caller, who must release it. Key and data column have the same
  // names in all three tables of the fixture, so only the table varies.
  short readRow(const std::string& tableName, const char* key, QRXDMemData& out) {
    QRXDBLobHandler handler(&db);
    return handler.readLOBIntoBuffer(QRXString(tableName.c_str()), QRXString("MODEL"), QRXString("MODELNAME"),
                                     QRXString(key), &out, 0);
  }
  short writeRow(const std::string& tableName, const char* key, const std::string& value, int overwrite,
                 QRX_ResultType type = QRX_RT_NOT_SET) {
    QRXDMemData data(reinterpret_cast<const unsigned char*>(value.data()), static_cast<uint32_t>(value.size()), "");
    QRXDBLobHandler handler(&db);
    return handler.writeLOBFromBuffer(QRXString(tableName.c_str()), QRXString("MODEL"), QRXString("MODELNAME"),
                                      QRXString(key), overwrite, &data, type);
  }
  // A failed read turns into a text that equals none of the expected values, so the comparison in
  // the test fails and no separate check of the return code is needed. The buffer is released in
  // both cases.
  std::string readBack(const std::string& tableName, const char* key) {
    QRXDMemData out;
    const short rc = readRow(tableName, key, out);
    std::string bytes = rc == 0 ? bytesOf(out) : std::string("(read failed)");
    release(out);
    return bytes;
  }
  // As in the fixture with the fake, status stands before db because the constructor of db
  // receives it.
  std::string schema;
  short status = 0;
  QRXTarnexDatabaseDescrCS db{status, 0, kQrxTestPgDsn};
};

}  // namespace

// The cast to bigint is needed: 1200000 * 7919 is 9502800000, more than an integer holds. lpad
// gives each byte two hex digits, so 8 becomes 08 and decode stays in step. ORDER BY inside the
// aggregate fixes the order of the bytes, which would otherwise be open.
TEST_F(OdbcModelTableTest, modelsOfEverySizeComeBackAsStored) {
  // Stored by the database itself: the bytes of modTabBytes.
  ASSERT_EQ(0, qrxTestPgRun("INSERT INTO \"" + schema + "\".\"MODELS\" SELECT 'big', decode(string_agg(lpad(to_hex("
                            "(i::bigint * 7919) % 256), 2, '0'), '' ORDER BY i), 'hex') "
                            "FROM generate_series(1, 1200000) i;"
                            "INSERT INTO \"" + schema + "\".\"MODELS\" VALUES ('empty', '\\x'::bytea), ('null', NULL);"));
  QRXDMemData out;
  ASSERT_EQ(0, readRow(table("MODELS"), "big", out)) << QRXMsg::getLastMessage().c_str();
  // Stops the test on a wrong length, because the checks below read the byte at that position.
  ASSERT_EQ(1200000u, out.length);
  EXPECT_TRUE(bytesOf(out) == modTabBytes(1200000)) << "the model over 1 MB is read back as stored";
  EXPECT_EQ(0, out.data[out.length]);
  release(out);
  // '\x' is a bytea of zero bytes and not NULL, so the read succeeds and the buffer consists of
  // the closing zero byte alone.
  ASSERT_EQ(0, readRow(table("MODELS"), "empty", out)) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ(0u, out.length);
  EXPECT_EQ(0, out.data[0]);
  release(out);
  // The row with NULL and the key without a row end in the same message, as on the fake.
  for (const char* key : {"null", "none"}) {
    QRXMsg::resetMessage();
    EXPECT_EQ(-2, readRow(table("MODELS"), key, out)) << key;
    EXPECT_EQ(2355, lastNumber()) << key;
    EXPECT_EQ(nullptr, out.data);
  }
  // Written in pieces and read back.
  for (size_t size : {size_t(1), size_t(512), size_t(1300), size_t(70000)}) {
    // All sizes go under the same key with overwrite 1, so from the second round on each write
    // replaces the model of the round before.
    const std::string value = modTabBytes(size);
    ASSERT_EQ(0, writeRow(table("PLAIN"), "w", value, 1)) << size << " " << QRXMsg::getLastMessage().c_str();
    EXPECT_TRUE(readBack(table("PLAIN"), "w") == value) << size;
  }
  EXPECT_EQ(0, db.getConnectCount());
}

TEST_F(OdbcModelTableTest, overwriteAndTheRollbackOfAFailedReplacement) {
  // Overwrite 0 stores the model here because no row has the key yet.
  ASSERT_EQ(0, writeRow(table("PLAIN"), "risk", "old model", 0)) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ("old model", readBack(table("PLAIN"), "risk"));
  // Returns 0 although the row is kept; only reading it back shows that nothing was written.
  EXPECT_EQ(0, writeRow(table("PLAIN"), "risk", "new model", 0));
  EXPECT_EQ("old model", readBack(table("PLAIN"), "risk")) << "overwrite 0 changes nothing";
  EXPECT_EQ(0, writeRow(table("PLAIN"), "risk", "new model", 1));
  EXPECT_EQ("new model", readBack(table("PLAIN"), "risk"));

  // The database refuses the insert of a replacement: the old row stays.
  const std::string s = "\"" + schema + "\"";
  // The trigger fires on INSERT alone. The delete of the old row still goes through, and the
  // statement that fails is the insert after it, which is the case to be tested. TearDown drops
  // the trigger and its function with the schema.
  ASSERT_EQ(0, qrxTestPgRun("CREATE FUNCTION " + s + ".refuse() RETURNS trigger LANGUAGE plpgsql AS "
                            "$$ BEGIN RAISE EXCEPTION 'refused'; END $$;"
                            "CREATE TRIGGER refuse BEFORE INSERT ON " + s + ".\"PLAIN\" FOR EACH ROW "
                            "EXECUTE FUNCTION " + s + ".refuse();"));
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, writeRow(table("PLAIN"), "risk", modTabBytes(1300), 1));
  EXPECT_EQ(2303, lastNumber());
  // The earlier replacement had stored "new model", so finding it again means that the delete was
  // undone together with the failed insert.
  EXPECT_EQ("new model", readBack(table("PLAIN"), "risk")) << "the deleted row came back";
}

TEST_F(OdbcModelTableTest, theCatalogOfARealTableIsChecked) {
  // The same messages as with the scripted catalog, now from the catalog of the fixture. PLAIN
  // appears twice to show that the kind of result alone turns a pass into 2360.
  struct Case {
    std::string table;
    const char* keyColumn;
    QRX_ResultType type;
    int32_t message;
  } cases[] = {
      {table("MODELS"), "MODELNAME", QRX_RT_TREE_CLASSIF, 0},
      {table("PLAIN"), "MODELNAME", QRX_RT_NOT_SET, 0},
      {table("PLAIN"), "MODELNAME", QRX_RT_TREE_CLASSIF, 2360},
      {table("TEXTS"), "MODELNAME", QRX_RT_NOT_SET, 2358},
      {table("MODELS"), "modelname", QRX_RT_NOT_SET, 2356},
      {table("NONE"), "MODELNAME", QRX_RT_NOT_SET, 2359},
  };
  // Rows are needed only in the two tables whose checks can pass. In the other cases the call ends
  // at the check, before it looks for the row.
  ASSERT_EQ(0, qrxTestPgRun("INSERT INTO \"" + schema + "\".\"MODELS\" VALUES ('k', 'old'::bytea);"
                            "INSERT INTO \"" + schema + "\".\"PLAIN\" VALUES ('k', 'old'::bytea);"));
  for (const Case& c : cases) {
    QRXMsg::resetMessage();
    QRXDMemData data(reinterpret_cast<const unsigned char*>("m"), 1, "");
    QRXDBLobHandler handler(&db);
    // The row k is there: a check that passes leaves it as it is.
    const short rc = handler.writeLOBFromBuffer(QRXString(c.table.c_str()), QRXString("MODEL"),
                                                QRXString(c.keyColumn), QRXString("k"), 0, &data, c.type);
    if (c.message == 0) {
      EXPECT_EQ(0, rc) << c.table << ": " << QRXMsg::getLastMessage().c_str();
      // Overwrite was 0 and the key exists, so a check that passes must leave the old bytes, not
      // the "m" of data.
      EXPECT_EQ("old", readBack(c.table, "k"));
    } else {
      EXPECT_EQ(-2, rc) << c.table;
      EXPECT_EQ(c.message, lastNumber()) << c.table << " " << c.keyColumn;
    }
  }
}

TEST_F(OdbcModelTableTest, storedModelsAndFilesGoInAndComeOut) {
  short rc = 0;
  QRXHeadedModel model(rc, QRX_CALL_PROGRAM, QRXString("test"), QRXLocale(), QRXString(),
                       QRXString(modTabSample("risk_tree.pmml").c_str()));
  ASSERT_EQ(0, rc);
  QRXDMemData stored;
  ASSERT_EQ(0, model.getHeadedModelInBuffer(stored));
  const std::string models = table("MODELS");
  const std::string plain = table("PLAIN");
  const qrxgDataMining::QRXGModelLocator inModels = modTabLocator(models.c_str(), "MODEL", "MODELNAME", "risk");
  const qrxgDataMining::QRXGModelLocator inPlain = modTabLocator(plain.c_str(), "MODEL", "MODELNAME", "risk");
  // The stored model as DM_impClasModel would store it, and the PMML by the
  // writer; a stored tree needs the distinct type.
  std::string hex;
  // Each byte becomes exactly two digits, because data points to unsigned bytes; two[3] holds them
  // and the terminator.
  for (uint32_t i = 0; i < stored.length; ++i) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", stored.data[i]);
    hex += two;
  }
  ASSERT_EQ(0, qrxTestPgRun("INSERT INTO \"" + schema + "\".\"MODELS\" VALUES ('risk', decode('" + hex + "', 'hex'));"));
  // PLAIN has a bytea column without the distinct type, so the stored tree is refused there. The
  // row "risk" in PLAIN thus comes from the PMML writer below.
  EXPECT_EQ(-2, copyHeadedModelIntoDB(model, &db, inPlain));
  EXPECT_EQ(2360, model.getErrorMsgId());
  QRXDMemData pmml;
  ASSERT_EQ(0, model.getPMMLInBuffer(pmml));
  EXPECT_EQ(static_cast<int32_t>(pmml.length), copyPMMLModelIntoDB(model, &db, inPlain))
      << QRXMsg::getLastMessage().c_str();
  EXPECT_TRUE(readBack(plain, "risk") == bytesOf(pmml));
  // MODELS holds the stored form and PLAIN the PMML text; both must come out as a tree model.
  for (const auto* l : {&inModels, &inPlain}) {
    short status = 7;
    std::unique_ptr<QRXHeadedModel> read =
        qrxHeadedModelFromTable(status, QRX_CALL_PROGRAM, QRXString("qrxmkSQL"), QRXLocale(), QRXString(), &db, *l);
    ASSERT_EQ(0, status) << QRXMsg::getLastMessage().c_str();
    QRX_ResultType type = QRX_RT_NOT_SET;
    EXPECT_EQ(0, read->getType(type));
    EXPECT_EQ(QRX_RT_TREE_CLASSIF, type);
  }
  EXPECT_TRUE(readBack(models, "risk") == bytesOf(stored));

  // The file forms.
  char dir[] = "/tmp/qrxmodtab.XXXXXX";
  // mkdtemp writes the generated name over the X characters, which is why dir is an array and not
  // a pointer to a literal.
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string in = std::string(dir) + "/in.bin";
  const std::string out = std::string(dir) + "/out.bin";
  const std::string value = modTabBytes(5000);
  // The stream is a temporary object, destroyed at the end of this statement. That writes and
  // closes the file before the handler opens it.
  std::ofstream(in, std::ios::binary) << value;
  QRXDBLobHandler handler(&db);
  ASSERT_EQ(0, handler.writeLOBFromFile(QRXString(plain.c_str()), QRXString("MODEL"), QRXString("MODELNAME"),
                                        QRXString("file"), 1, QRXString(in.c_str()), QRX_RT_NOT_SET))
      << QRXMsg::getLastMessage().c_str();
  ASSERT_EQ(0, handler.readLOBIntoFile(QRXString(plain.c_str()), QRXString("MODEL"), QRXString("MODELNAME"),
                                       QRXString("file"), QRXString(out.c_str()), 0))
      << QRXMsg::getLastMessage().c_str();
  // 5000 bytes went from the file into the column and back into another file, so both file forms
  // and the pieces in between are covered by this one comparison.
  EXPECT_TRUE(modTabReadBytes(out) == value);
  EXPECT_EQ(-2, handler.readLOBIntoFile(QRXString(plain.c_str()), QRXString("MODEL"), QRXString("MODELNAME"),
                                        QRXString("none"), QRXString(out.c_str()), 0));
  EXPECT_EQ(2355, lastNumber());
  // The files must go first, since rmdir removes only an empty directory.
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

// --- PostgreSQL as it is -----------------------------------------------------------------

namespace {

// The same server without the test filter: the connection is PostgreSQL's,
// the tables have unquoted names (kept lower-case), the data column is of a
// domain over bytea as in the tools' sample tables, and the names may be
// given in either case.
class OdbcHostModelTableTest : public OdbcModelTableTest {
 protected:
  // The base class creates its schema too, with the filter switched on. The filter is switched off
  // only afterwards, for the calls of the test itself.
  void SetUp() override {
    OdbcModelTableTest::SetUp();
    // A skip or a failed ASSERT in the base SetUp returns from that function only, so it has to be
    // asked for here. Otherwise the statements below would run without a server.
    if (IsSkipped() || HasFatalFailure()) return;
    QRXCli::setFetchOnlyFilter(false);
    host = "qrxh_" + std::to_string(getpid());
    ASSERT_EQ(0, qrxTestPgRun("DROP SCHEMA IF EXISTS " + host + " CASCADE; CREATE SCHEMA " + host + ";"
                              "CREATE DOMAIN " + host + ".dm_clasmodel AS bytea;"
                              "CREATE TABLE " + host + ".classifmodels (modelname varchar(64) NOT NULL PRIMARY KEY, "
                              "model " + host + ".dm_clasmodel);"));
  }
  void TearDown() override {
    // Drops the schema of this class first and leaves the other one to the base class. host is
    // empty when SetUp did not get that far.
    if (!host.empty()) qrxTestPgRun("DROP SCHEMA IF EXISTS " + host + " CASCADE;");
    OdbcModelTableTest::TearDown();
  }
  std::string host;
};

}  // namespace

TEST_F(OdbcHostModelTableTest, aModelGoesIntoADomainOverByteaAndComesBack) {
  // The same table in two spellings. The server keeps unquoted names in lower case, so the
  // upper-case form has to be matched to them by the code under test.
  const std::string upperName = "QRXH_" + std::to_string(getpid()) + ".CLASSIFMODELS";
  const std::string lowerName = host + ".classifmodels";
  // psqlODBC takes the bytes of a domain column as a binary parameter of
  // its known length, sent at execution in three pieces.
  const std::string value = modTabBytes(1300);
  // Asks for a tree, so the type check must accept the domain dm_clasmodel with its lower-case
  // name.
  ASSERT_EQ(0, writeRow(upperName, "risk", value, 1, QRX_RT_TREE_CLASSIF)) << QRXMsg::getLastMessage().c_str();
  EXPECT_TRUE(readBack(upperName, "risk") == value);
  EXPECT_TRUE(readBack(lowerName, "risk") == value) << "the lower-case name is the same table";
  // Written under one spelling and read under the other. Had the two been taken for different
  // tables, the old value would come back.
  ASSERT_EQ(0, writeRow(lowerName, "risk", "new", 1)) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ("new", readBack(upperName, "risk"));
  QRXMsg::resetMessage();
  QRXDMemData out;
  EXPECT_EQ(-2, readRow(upperName, "none", out));
  EXPECT_EQ(2355, lastNumber());
  QRXMsg::resetMessage();
  // A table that does not exist is told apart from a missing row: 2359 here, 2355 above.
  EXPECT_EQ(-2, readRow(host + ".nosuch", "risk", out));
  EXPECT_EQ(2359, lastNumber());
  EXPECT_EQ(0, db.getConnectCount());
}

// --- the program's password ------------------------------------------------------------

namespace {

// Finds the program relative to the running test binary through /proc/self/exe, so the current
// directory does not matter. readlink adds no zero byte, hence the length n is used to build the
// string.
std::string modTabProgram() {
  char self[4096] = {0};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  return dir.substr(0, dir.find_last_of('/')) + "/../../tools/sqlscript/qrxmkSQL";
}

// A listener on the loopback that plays a PostgreSQL server up to the
// password: it asks its one client for the password in clear text and
// keeps what comes.
class ModTabPasswordCatcher {
 public:
  // The port in the address is 0, so the system picks a free one and getsockname tells which. When
  // any step fails, mvPort stays 0, and the fixture checks for that before it uses the port.
  // SOCK_CLOEXEC keeps the descriptor out of the program that the test starts.
  ModTabPasswordCatcher() {
    mvListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (mvListener < 0 || ::bind(mvListener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(mvListener, 1) != 0 || ::getsockname(mvListener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      return;
    mvPort = ntohs(a.sin_port);
  }
  ~ModTabPasswordCatcher() {
    if (mvClient >= 0) ::close(mvClient);
    if (mvListener >= 0) ::close(mvListener);
  }
  // The object owns two descriptors; a copy would close them a second time.
  ModTabPasswordCatcher(const ModTabPasswordCatcher&) = delete;
  ModTabPasswordCatcher& operator=(const ModTabPasswordCatcher&) = delete;
  int port() const { return mvPort; }
  // Waits for the client (a bound on the wait only, so that a client that
  // never comes fails the test instead of hanging it).
  bool accept() {
    // Waits at most 60000 ms for a connection. It returns as soon as the connection is made,
    // before a byte of the protocol is read, and must have succeeded before password is called.
    pollfd p{mvListener, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) return false;
    mvClient = ::accept4(mvListener, nullptr, nullptr, SOCK_CLOEXEC);
    return mvClient >= 0;
  }
  // The password the client sends; empty when it sends none.
  std::string password() {
    // The first messages of a client have no type byte: four bytes of length, which count
    // themselves, then the body. A refused encryption request is followed by another such message
    // on the same connection, so the loop runs until the real start message arrives.
    for (;;) {
      std::string length;
      if (!take(4, length)) return std::string();
      std::string body;
      if (!take(static_cast<size_t>(be32(length)) - 4, body)) return std::string();
      // The first four bytes of the body are either a request code or the protocol version. A body
      // that is too short gives 0, which is none of the codes.
      const uint32_t code = body.size() >= 4 ? be32(body) : 0;
      if (code == 80877103 || code == 80877104) {  // encryption requests: refused
        if (::write(mvClient, "N", 1) != 1) return std::string();
        continue;
      }
      break;
    }
    // Type R, then the length 8, which covers itself and the code 3 after it; the type byte is not
    // counted.
    const unsigned char ask[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};  // clear-text password, please
    if (::write(mvClient, ask, sizeof ask) != static_cast<ssize_t>(sizeof ask)) return std::string();
    std::string head;
    std::string body;
    // The answer has the type p, a length that counts itself, and the password with a closing zero
    // byte. For the 11 characters of "s3cret-word" the length is 4 + 12 = 16, so 12 bytes are
    // taken as the body.
    const bool sent = take(5, head) && head[0] == 'p' && take(static_cast<size_t>(be32(head.substr(1))) - 4, body);
    // The connection ends here: the client fails to connect.
    ::close(mvClient);
    // Marks the descriptor as closed, so that the destructor does not close it again.
    mvClient = -1;
    // c_str() ends the string at the zero byte that the client sent along.
    return sent ? std::string(body.c_str()) : std::string();
  }

 private:
  // Network byte order, highest byte first. The string must hold at least four bytes; the callers
  // see to that.
  static uint32_t be32(const std::string& b) {
    const unsigned char* u = reinterpret_cast<const unsigned char*>(b.data());
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
  }
  // Collects exactly n bytes, however the stream divides them, and never asks for more than are
  // still missing, so the next message stays in the socket. A closed connection, an error or 60
  // seconds of silence gives false.
  bool take(size_t n, std::string& out) {
    out.clear();
    while (out.size() < n) {
      pollfd p{mvClient, POLLIN, 0};
      if (::poll(&p, 1, 60000) != 1) return false;
      char buffer[4096];
      const ssize_t got = ::read(mvClient, buffer, std::min(sizeof buffer, n - out.size()));
      if (got <= 0) return false;
      out.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }
  int mvListener = -1;
  int mvClient = -1;
  int mvPort = 0;
};

class ModelTableProgramTest : public ModelTableTest {
 protected:
  // The catcher is a member and already listens when this runs, so its port can go into odbc.ini.
  // The data source modtabcatcher leads the real driver to it, which makes the password visible
  // exactly as the driver sends it.
  void SetUp() override {
    ModelTableTest::SetUp();
    char dir[] = "/tmp/qrxmodtabrun.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    mvDir = dir;
    ASSERT_NE(0, catcher.port());
    std::ofstream(mvDir + "/odbcinst.ini") << "[QRXPostgreSQL]\nDriver = " << QRX_MODTAB_PG_DRIVER << "\n";
    std::ofstream(mvDir + "/odbc.ini") << "[modtabcatcher]\nDriver = QRXPostgreSQL\nServername = 127.0.0.1\nPort = "
                                       << catcher.port() << "\nDatabase = models\nSSLmode = disable\n";
    // The line that the second test expects as the password. The newline at its end must not
    // become part of it.
    std::ofstream(mvDir + "/stdin") << "from standard input\n";
  }
  void TearDown() override {
    const std::string rm = "rm -rf '" + mvDir + "'";
    EXPECT_EQ(0, std::system(rm.c_str()));
    ModelTableTest::TearDown();
  }
  // Starts the program in a session of its own (no terminal), its standard
  // input from the file stdin.
  pid_t start(const std::vector<std::string>& args) {
    const std::string program = modTabProgram();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (mvDir + "/stdin").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (mvDir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (mvDir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A new session has no controlling terminal. The program therefore cannot ask there and has to
    // take the password from standard input.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, so that vector must not change or go out of scope
    // before posix_spawn has returned. The same holds for envText below.
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // The program gets this environment and nothing from the test's own. Tracing is fully switched
    // on because the tests search the trace for the password; with tracing off that search would
    // prove nothing.
    std::vector<std::string> envText = {"ODBCSYSINI=" + mvDir, "ODBCINI=" + mvDir + "/odbc.ini", "LANG=C.UTF-8",
                                        "QRX_MX_TRACEFILE=" + mvDir + "/trace", "QRX_MX_TRACELEVEL=ALL",
                                        "QRX_MX_TRACECOMP=ALL"};
    std::vector<char*> env;
    for (std::string& e : envText) env.push_back(&e[0]);
    env.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error as its value, and pid is then set to -1, which the tests check
    // with ASSERT_LT.
    if (posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), env.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
  }
  // Gives the exit code, or -1 when the program was ended by a signal or could not be waited for.
  static int finish(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  std::string mvDir;
  ModTabPasswordCatcher catcher;
};

}  // namespace

TEST_F(ModelTableProgramTest, aPasswordOnTheCommandLineIsBlankedAndReachesOnlyTheDriver) {
  // The password has 11 characters, which is the number of blanks looked for further down.
  const pid_t pid = start({"/DBN", "modtabcatcher", "/DBU", "scorer", "/DBP", "s3cret-word", "/DBT", "MODELS", "risk"});
  ASSERT_LT(0, pid);
  // From here until password answers, the program waits for the server. In that time its process
  // is sure to exist and its command line can be read, so the order of these steps must stay.
  ASSERT_TRUE(catcher.accept());
  // The program is connecting: its arguments were parsed long before.
  std::string arguments = modTabReadBytes("/proc/" + std::to_string(pid) + "/cmdline");
  EXPECT_EQ(std::string::npos, arguments.find("s3cret")) << "the process list shows the password";
  // The arguments in cmdline are separated by zero bytes. The password keeps its length, as 11
  // blanks between two of them. The text is put together from parts because a zero byte would end
  // a literal.
  EXPECT_NE(std::string::npos, arguments.find(std::string("/DBP") + '\0' + std::string(11, ' ') + '\0'));
  // The blanks are in the argument list only; the driver must still send the real password.
  EXPECT_EQ("s3cret-word", catcher.password());
  EXPECT_EQ(4, finish(pid)) << "the catcher lets the connection fail";
  // Read after finish, when the program has written all of its output. The file name is the label
  // of a failure.
  for (const char* file : {"/stdout", "/stderr", "/trace"})
    EXPECT_EQ(std::string::npos, modTabReadBytes(mvDir + file).find("s3cret")) << file;
}

// "-" in place of the password makes the program ask for it. Without a terminal it takes one line
// from standard input.
TEST_F(ModelTableProgramTest, aPasswordAskedForIsALineOfStandardInputWithoutATerminal) {
  const pid_t pid = start({"/DBN", "modtabcatcher", "/DBU", "scorer", "/DBP", "-", "/DBT", "MODELS", "risk"});
  ASSERT_LT(0, pid);
  ASSERT_TRUE(catcher.accept());
  // The file holds this text and a newline; the password is the line without it.
  EXPECT_EQ("from standard input", catcher.password());
  EXPECT_EQ(4, finish(pid));
  // A password that was asked for must stay out of the output and the trace, just like one from
  // the command line.
  for (const char* file : {"/stdout", "/stderr", "/trace"})
    EXPECT_EQ(std::string::npos, modTabReadBytes(mvDir + file).find("standard input")) << file;
}
