// The table descriptor's database adapter: the choice by product and
// release, the column check before inserts, the partitioning key and index
// creation on the scripted fake; on PostgreSQL (a release-6 server) a result
// table and its indexes created placed like an input table.
#include <unistd.h>

#include <regex>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCliFake.h"
#include "QRXMsg.h"
#include "QRXPDbManager.h"
#include "QRXPDbReleases.h"
#include "QRXPDbZentor.h"
#include "QRXTarnexDatabaseDescr.h"
#include "QRXTarnexTableDescr.h"
#include "qrx_test_odbc.h"
#include "test_sqlscript_support.h"

namespace {

// The copy is allocated with new[] one byte longer than the text, because std::string::copy writes
// no terminator. Nothing here frees it: tdpDescribe passes it straight to a setter and keeps no
// pointer.
char* tdpText(const std::string& s) {
  char* copy = new char[s.size() + 1];
  s.copy(copy, s.size());
  copy[s.size()] = '\0';
  return copy;
}

// A descriptor of schema.table with the given columns (name, catalog type,
// nulls, length, scale), their types resolved as the catalog gives them.
struct TdpColumn {
  const char* name;
  const char* type;
  // 'Y' when the column takes nulls, 'N' when it does not, as in the catalog's NULLS column.
  char nulls;
  // For a DECIMAL column this is the precision: AMT is given as 9 with scale 2, which corresponds
  // to NUMERIC(9,2).
  short length;
  short scale;
};

// The function is void because ASSERT_EQ needs that. A failed assertion leaves only this helper,
// so the calling test goes on with the columns appended so far.
void tdpDescribe(QRXTarnexTableDescr& t, const std::string& schema, const std::string& table,
                 const std::vector<TdpColumn>& columns) {
  t.setSchema(tdpText(schema));
  t.setTableName(tdpText(table));
  for (const TdpColumn& c : columns) {
    // The type is resolved before the column is appended, so the descriptor receives no column
    // whose type the catalog name did not settle.
    auto* column = new QRXTarnexColumnDescr(c.name, c.type, "", "", c.nulls, c.length, c.scale);
    ASSERT_EQ(1, t.resolveColumnType(*column, QRX_FT_UNKNOWN)) << c.name;
    t.appendColumn(column);
  }
}

class TdpTest : public SqlScriptFixture {
 protected:
};

// A mainframe connection on the fake.
class TdpFakeTest : public TdpTest {
 protected:
  // The fake is installed and its product and release are set before the connect, so that no call
  // reaches another back end. The table descriptor comes last because it is built on the
  // connection.
  void SetUp() override {
    TdpTest::SetUp();
    QRXCli::setBackend(&fake);
    fake.setInfo(SQL_DBMS_NAME, "TARNEX");
    fake.setInfo(SQL_DBMS_VER, "07.01.0000");
    short status = 0;
    conn = new QRXTarnexDatabaseDescrCS(status, 0, "FAKEDB");
    ASSERT_EQ(1, conn->DbConnect());
    table = new QRXTarnexTableDescrCS(conn);
  }
  // The reverse of SetUp: the descriptor goes before the connection it was built on, and the
  // connection ends while the fake is still installed. The base class then unsets the back end
  // before the member fake is destroyed.
  void TearDown() override {
    delete table;
    conn->DbTerminate();
    delete conn;
    TdpTest::TearDown();
  }
  // The catalog row of USR1.SCORES: table space TS1 of DB1 with partitions.
  void scriptScores(const char* partitions) {
    // The statement names USR1 and SCORES literally, so a test using this result has to describe
    // its table with exactly these names.
    fake.addResult(
        "SELECT T.TYPE, T.TSNAME, T.DBNAME, S.PARTITIONS FROM SYSCORE.SYSTABLES T, "
        "SYSCORE.SYSTABLESPACE S WHERE T.NAME = 'SCORES' AND T.CREATOR = 'USR1' AND T.DBNAME = "
        "S.DBNAME AND T.TSNAME = S.NAME FOR FETCH ONLY",
        {{"T", "TS1", "DB1", partitions}});
  }
  // One row stands for one key column of an index, so an index over two columns takes two rows
  // with the same name and COLSEQ 1 and 2. The ninth value is the partition: 0 for an index that
  // is not partitioned, 1 for the first partition of one that is.
  void scriptIndexes(std::vector<QRXCliFake::Row> rows) {
    fake.addResult(
        "SELECT I.NAME, I.CREATOR, I.COLCOUNT, I.UNIQUERULE, K.COLNAME, K.COLSEQ, K.ORDERING, "
        "I.BPOOL, IP.PARTITION, I.CLOSERULE FROM SYSCORE.SYSINDEXES I, SYSCORE.SYSKEYS K, "
        "SYSCORE.SYSINDEXPART IP WHERE I.TBCREATOR = 'USR1' AND  I.TBNAME    = 'SCORES' AND  "
        "I.CREATOR   = K.IXCREATOR AND  I.NAME      = K.IXNAME  AND  I.CREATOR   = IP.IXCREATOR "
        "AND  I.NAME      = IP.IXNAME  AND (IP.PARTITION = 0 OR IP.PARTITION = 1) ORDER BY "
        "I.CREATOR, I.NAME, K.COLSEQ FOR FETCH ONLY",
        std::move(rows));
  }
  // Keeps only the directly executed statements, in the order they ran. The prefix "ExecDirect: "
  // has 12 characters, hence substr(12) leaves the bare SQL.
  std::vector<std::string> executed() const {
    std::vector<std::string> out;
    for (const std::string& line : fake.log())
      if (line.rfind("ExecDirect: ", 0) == 0) out.push_back(line.substr(12));
    return out;
  }
  QRXCliFake fake;
  QRXTarnexDatabaseDescrCS* conn = nullptr;
  QRXTarnexTableDescrCS* table = nullptr;
};

// One connection serves all cases; the fake's answers change between them, and a new descriptor is
// made each time so that no adapter chosen earlier is reused.
TEST_F(TdpFakeTest, eachProductAndReleaseChoosesItsAdapter) {
  struct Case {
    const char* product;
    const char* release;
    // A reference, since type_info objects cannot be copied; they live until the program ends, so
    // it stays valid.
    const std::type_info& adapter;
  };
  // Release matters within a product: TARNEX/LINUX goes from the Korv adapters at 1 and 2 to the
  // Halm ones at 5 and above, with 7 and 15 sharing one. For TARNEX/SARVO BRISK only 01.02 gives
  // the version 12 adapter, while the higher 02.02 gives the same as 01.01. An unknown product
  // with no release ends at QRXPDbHalmVersion6.
  const Case cases[] = {
      {"PostgreSQL", "05.02.0000", typeid(QRXPDbHalmVersion52)},
      {"TARNEX/LINUX", "05.00.0000", typeid(QRXPDbHalmVersion5)},
      {"TARNEX/LINUX", "07.01.0000", typeid(QRXPDbHalmVersion6)},
      {"TARNEX/LINUX", "15.00.0005", typeid(QRXPDbHalmVersion6)},
      {"TARNEX/LINUX", "01.02.0000", typeid(QRXPDbKorvVersion1)},
      {"TARNEX/LINUX", "02.01.0000", typeid(QRXPDbKorvVersion2)},
      {"TARNEX/SARVO BRISK", "01.02.0000", typeid(QRXPDbBriskVersion12)},
      {"TARNEX/SARVO BRISK", "01.01.0000", typeid(QRXPDbBriskVersion11)},
      {"TARNEX/SARVO BRISK", "02.02.0000", typeid(QRXPDbBriskVersion11)},
      {"TARNEX", "07.01.0000", typeid(QRXPDbZentor)},
      // The names are compared in full and by case.
      {"tarnex", "01.01.0000", typeid(QRXPDbKorvVersion1)},
      {"TARNEX", "", typeid(QRXPDbZentor)},
      {"X", "", typeid(QRXPDbHalmVersion6)},
  };
  for (const Case& c : cases) {
    fake.setInfo(SQL_DBMS_NAME, c.product);
    fake.setInfo(SQL_DBMS_VER, c.release);
    // The connection was made with the values of SetUp, so it has to read product and release
    // again before the adapter is chosen.
    ASSERT_EQ(1, conn->setDbProdRelease());
    QRXTarnexTableDescrCS t(conn);
    ASSERT_EQ(1, t.initPDbManager());
    ASSERT_NE(nullptr, t.getPDbManager());
    // typeid applied to a reference gives the class of the object itself; applied to the pointer
    // it would give the same pointer type for every case.
    const QRXPDbManager& adapter = *t.getPDbManager();
    EXPECT_EQ(std::string(c.adapter.name()), typeid(adapter).name())
        << c.product << " " << c.release;
  }
}

// The scripted table has A and B, which take nulls, and C, which does not. A column list passes
// when the table has all its columns and it leaves out none that refuses nulls; the order is free.
TEST_F(TdpFakeTest, columnsAreCheckedBeforeInserting) {
  fake.addResult(
      " SELECT NAME, COLTYPE, LENGTH, SCALE, NULLS , 0, 0, FOREIGNKEY, COLNO FROM "
      "SYSCORE.SYSCOLUMNS  WHERE TBCREATOR = 'USR1' AND TBNAME = 'SCORES' ORDER BY COLNO FOR "
      "FETCH ONLY",
      {{"A", "INTEGER", "4", "0", "Y", "0", "0", "", "1"},
       {"B", "VARCHAR", "8", "0", "Y", "0", "0", "", "2"},
       {"C", "INTEGER", "4", "0", "N", "0", "0", "", "3"}});
  struct Case {
    std::vector<TdpColumn> columns;
    int result;
    int message;
    const char* arg1;
  };
  // The second case passes with C before A and without B, because B can be null. The last one
  // gives four columns to a table of three and is reported as 2323, although D is also a name the
  // table lacks.
  const Case cases[] = {
      {{{"A", "INTEGER", 'Y', 4, 0}, {"B", "VARCHAR", 'Y', 8, 0}, {"C", "INTEGER", 'N', 4, 0}},
       1, 0, ""},
      {{{"C", "INTEGER", 'N', 4, 0}, {"A", "INTEGER", 'Y', 4, 0}}, 1, 0, ""},
      // C must be given: it takes no nulls.
      {{{"A", "INTEGER", 'Y', 4, 0}, {"B", "VARCHAR", 'Y', 8, 0}}, 0, 2326, "C"},
      {{{"A", "INTEGER", 'Y', 4, 0}, {"X", "INTEGER", 'Y', 4, 0}}, 0, 2325, "X"},
      {{{"A", "INTEGER", 'Y', 4, 0},
        {"B", "VARCHAR", 'Y', 8, 0},
        {"C", "INTEGER", 'N', 4, 0},
        {"D", "INTEGER", 'Y', 4, 0}},
       0, 2323, "USR1"},
  };
  ASSERT_EQ(1, table->initPDbManager());
  for (const Case& c : cases) {
    QRXTarnexTableDescrCS t(conn);
    tdpDescribe(t, "USR1", "SCORES", c.columns);
    ASSERT_EQ(1, t.initPDbManager());
    // Clears what the set-up calls may have left, so the number read below belongs to
    // checkColumnsForInsert.
    QRXMsg::resetMessage();
    EXPECT_EQ(c.result, t.checkColumnsForInsert()) << c.columns.size() << " " << c.message;
    if (c.message) {
      EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber());
      EXPECT_EQ(c.arg1, arg(1));
      // Message 2323 has the schema and table as arguments 1 and 2. Messages 2325 and 2326 start
      // with the column name, which moves the table to argument 3.
      EXPECT_EQ("SCORES", arg(c.message == 2323 ? 2 : 3));
    }
  }

  // No adapter: a reported failure, not a crash.
  QRXTarnexTableDescr plain("USR1", "SCORES");
  QRXMsg::resetMessage();
  EXPECT_EQ(0, plain.checkColumnsForInsert());
  EXPECT_NE(9999, QRXMsg::getLastMessageNumber());
}

// The key is taken from the catalog, not from the descriptor's columns: the table is described
// with K1 alone, yet the key found later has K1 and K2.
TEST_F(TdpFakeTest, partitioningKeyOfTheTable) {
  tdpDescribe(*table, "USR1", "SCORES", {{"K1", "INTEGER", 'N', 4, 0}});
  ASSERT_EQ(1, table->initPDbManager());
  // Not partitioned: an empty key, which no field list holds.
  scriptScores("0");
  // The result 1 says that the question was answered, not that there is a key; callers have to
  // look at the columns too.
  EXPECT_EQ(1, table->determinePartitioningKey());
  EXPECT_TRUE(table->getPartitioningKey().columns.empty());
  // An empty key counts as not contained, although it would trivially be a subset of any list.
  EXPECT_EQ(0, table->partitioningKeyInFields({"K1"}));
  EXPECT_EQ(0, table->outPartKeyInInputTable(*table));

  // The same catalog query now reports two partitions, so a key has to be found among the indexes.
  scriptScores("2");
  // AIX comes first but has partition 0 and must be passed over. PIX has partition 1, so its
  // columns K1 and K2 become the key in COLSEQ order.
  scriptIndexes({{"AIX", "USR1", "1", "U", "ID", "1", "A", "BP1", "0", "N"},
                 {"PIX", "USR1", "2", "D", "K1", "1", "A", "BP2", "1", "N"},
                 {"PIX", "USR1", "2", "D", "K2", "2", "D", "BP2", "1", "N"}});
  EXPECT_EQ(1, table->determinePartitioningKey());
  ASSERT_EQ(2u, table->getPartitioningKey().columns.size());
  // Neither the order of the fields nor the extra X matters, but each key column has to be there
  // and names are compared by case: k2 in the next check does not stand for K2.
  EXPECT_EQ(1, table->partitioningKeyInFields({"X", "K2", "K1"}));
  EXPECT_EQ(0, table->partitioningKeyInFields({"K1", "k2"}));
  QRXPDbStringVector fields{"X", "K2"};
  // Only the missing key columns are added, at the end: K2 is already in the list, so X, K2
  // becomes X, K2, K1 without a duplicate.
  EXPECT_EQ(1, table->appendPartitioningKey(fields));
  EXPECT_EQ((QRXPDbStringVector{"X", "K2", "K1"}), fields);
  // The input has K1 only.
  EXPECT_EQ(0, table->outPartKeyInInputTable(*table));
  // A descriptor without a connection is enough here, as the input is judged by its column list.
  // It has the key columns in the other order and with nulls allowed, and still qualifies.
  QRXTarnexTableDescr input;
  tdpDescribe(input, "USR1", "IN", {{"K2", "INTEGER", 'Y', 4, 0}, {"K1", "INTEGER", 'Y', 4, 0}});
  EXPECT_EQ(1, table->outPartKeyInInputTable(input));

  // A partitioned table without a partitioned index.
  scriptIndexes({{"AIX", "USR1", "1", "U", "ID", "1", "A", "BP1", "0", "N"}});
  // The table space still reports two partitions, but no index row has partition 1, so this is a
  // failure and not the empty key of an unpartitioned table.
  EXPECT_EQ(0, table->determinePartitioningKey());
  EXPECT_EQ(0, table->partitioningKeyInFields({"K1"}));
}

// Without a connection there is no adapter to choose: an error, no crash.
TEST_F(TdpFakeTest, noConnectionGivesNoAdapter) {
  short status = 0;
  QRXTarnexDatabaseDescrCS unconnected(status, 0, "FAKEDB");
  // Two ways to lack a connection: no database descriptor at all, and one on which DbConnect was
  // never called. Both have to end in the same message.
  QRXTarnexTableDescrCS none, notConnected(&unconnected);
  for (QRXTarnexTableDescrCS* t : {&none, &notConnected}) {
    QRXMsg::resetMessage();
    EXPECT_EQ(0, t->initPDbManager());
    EXPECT_EQ(nullptr, t->getPDbManager());
    EXPECT_EQ(2099, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(0, t->createTablePDb({}, nullptr));
  }
}

// A table whose existence cannot be checked is not created.
TEST_F(TdpFakeTest, aFailedExistenceCheckCreatesNoTable) {
  tdpDescribe(*table, "USR1", "SCORES", {{"K1", "INTEGER", 'N', 4, 0}});
  ASSERT_EQ(1, table->initPDbManager());
  // Armed only after initPDbManager, so that the failure hits the first statement createTablePDb
  // executes, which is the existence check.
  fake.failNext("ExecDirect", SQL_ERROR, "42501", "no authority");
  fake.clearLog();
  QRXMsg::resetMessage();
  EXPECT_EQ(0, table->createTablePDb({"K1"}, nullptr));
  EXPECT_EQ(2303, QRXMsg::getLastMessageNumber());
  // This loop would also pass on an empty log; the result 0 and message 2303 above are what show
  // that the check was tried and failed.
  for (const std::string& s : executed()) EXPECT_EQ(std::string::npos, s.find("CREATE")) << s;
}

TEST_F(TdpFakeTest, aFailingIndexIsAWarningAndTheNextIsMade) {
  tdpDescribe(*table, "USR1", "SCORES", {{"K1", "INTEGER", 'N', 4, 0}});
  ASSERT_EQ(1, table->initPDbManager());
  scriptScores("0");
  QRXPDbIndex bad;
  bad.name = "IXBAD";  // no key column
  QRXPDbIndex good;
  good.name = "IXGOOD";
  good.columns = {{"K1", "ASC"}};
  // The bad definition stands first, so IXGOOD can be created only if the loop goes on after a
  // failure.
  table->mvIndexDefinitions = {bad, good};
  fake.clearLog();
  // The result is 0 despite the failed index, the same as after a run without failures. The
  // failure shows only in the message, whose type 1 marks a warning.
  EXPECT_EQ(0, table->createIndexPDb(nullptr));
  EXPECT_EQ(2321, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(1, QRXMsg::getLastErrorType());
  EXPECT_EQ("IXBAD", arg(1));
  EXPECT_EQ("USR1", arg(2));
  EXPECT_EQ("SCORES", arg(3));
  const std::vector<std::string> run = executed();
  ASSERT_FALSE(run.empty());
  // Catalog queries may run before it, so only the last statement is compared.
  EXPECT_EQ("CREATE INDEX \"USR1\".\"IXGOOD\" ON \"USR1\".\"SCORES\" (\"K1\" ASC)", run.back());

  // A table that has an index already gets none of the definitions.
  scriptIndexes({{"AIX", "USR1", "1", "U", "ID", "1", "A", "BP1", "0", "N"}});
  fake.clearLog();
  EXPECT_EQ(0, table->createIndexPDb(nullptr));
  // find gives 0 only for a statement that starts with SELECT; any CREATE INDEX fails the check.
  // The two definitions are still set on the table, so it is the existing AIX that holds them
  // back.
  for (const std::string& s : executed()) EXPECT_EQ(0u, s.find("SELECT")) << s;
}

// --- PostgreSQL -------------------------------------------------------------------

// The real driver, with the statements of the release-6 adapter that
// PostgreSQL has no words for made plain: no logging clauses, no index
// options, no schema before an index name (an index lives in its table's).
class TdpPgDialect : public QRXCliBackend {
 public:
  explicit TdpPgDialect(QRXCliBackend& real) : mvReal(real) {}
  // The texts as the adapter sent them, before any rewriting.
  std::vector<std::string> statements;

  // The one call that changes what it passes on. It works on a copy, so the caller's buffer keeps
  // its text.
  SQLRETURN ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) override {
    // With SQL_NTS the text ends at its terminator; otherwise the length counts and there may be
    // no terminator.
    std::string s(reinterpret_cast<const char*>(text),
                  length == SQL_NTS ? std::strlen(reinterpret_cast<const char*>(text))
                                    : static_cast<size_t>(length));
    statements.push_back(s);
    static const std::regex activate("^ALTER TABLE .* ACTIVATE NOT LOGGED INITIALLY$");
    // Each alternative includes its leading blank, so removing " PCTFREE 10" leaves no gap behind.
    static const std::regex options(
        " NOT LOGGED INITIALLY| PCTFREE [0-9]+| MINPCTUSED [0-9]+| (DIS)?ALLOW REVERSE SCANS "
        "| CLUSTER ");
    // Anchored at the start, so only the index name loses its schema: CREATE UNIQUE INDEX "S"."IX"
    // ON "S"."T" becomes CREATE UNIQUE INDEX "IX" ON "S"."T".
    static const std::regex indexSchema("^(CREATE (UNIQUE )?INDEX )\"[^\"]*\"\\.");
    // Has to come before the options are removed: that step would cut NOT LOGGED INITIALLY from
    // the statement, and the pattern would no longer match. SELECT 1 takes its place so that the
    // caller still gets a statement that was executed.
    if (std::regex_match(s, activate)) s = "SELECT 1";
    s = std::regex_replace(s, options, "");
    s = std::regex_replace(s, indexSchema, "$1");
    // The length is that of the rewritten text, as the caller's no longer fits.
    return mvReal.ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(&s[0]),
                             static_cast<SQLINTEGER>(s.size()));
  }
  SQLRETURN AllocHandle(SQLSMALLINT t, SQLHANDLE i, SQLHANDLE* o) override {
    return mvReal.AllocHandle(t, i, o);
  }
  SQLRETURN FreeHandle(SQLSMALLINT t, SQLHANDLE h) override { return mvReal.FreeHandle(t, h); }
  SQLRETURN SetEnvAttr(SQLHENV e, SQLINTEGER a, SQLPOINTER v, SQLINTEGER l) override {
    return mvReal.SetEnvAttr(e, a, v, l);
  }
  SQLRETURN Connect(SQLHDBC d, SQLCHAR* n, SQLSMALLINT nl, SQLCHAR* u, SQLSMALLINT ul, SQLCHAR* p,
                    SQLSMALLINT pl) override {
    return mvReal.Connect(d, n, nl, u, ul, p, pl);
  }
  SQLRETURN Disconnect(SQLHDBC d) override { return mvReal.Disconnect(d); }
  SQLRETURN SetConnectAttr(SQLHDBC d, SQLINTEGER a, SQLPOINTER v, SQLINTEGER l) override {
    return mvReal.SetConnectAttr(d, a, v, l);
  }
  SQLRETURN GetInfo(SQLHDBC d, SQLUSMALLINT t, SQLPOINTER v, SQLSMALLINT b,
                    SQLSMALLINT* l) override {
    return mvReal.GetInfo(d, t, v, b, l);
  }
  SQLRETURN EndTran(SQLSMALLINT t, SQLHANDLE h, SQLSMALLINT c) override {
    return mvReal.EndTran(t, h, c);
  }
  // Prepared text goes to the driver as it is, neither recorded nor rewritten.
  SQLRETURN Prepare(SQLHSTMT s, SQLCHAR* t, SQLINTEGER l) override {
    return mvReal.Prepare(s, t, l);
  }
  SQLRETURN Execute(SQLHSTMT s) override { return mvReal.Execute(s); }
  SQLRETURN BindCol(SQLHSTMT s, SQLUSMALLINT c, SQLSMALLINT t, SQLPOINTER v, SQLLEN b,
                    SQLLEN* i) override {
    return mvReal.BindCol(s, c, t, v, b, i);
  }
  SQLRETURN BindParameter(SQLHSTMT s, SQLUSMALLINT n, SQLSMALLINT io, SQLSMALLINT c,
                          SQLSMALLINT t, SQLULEN size, SQLSMALLINT d, SQLPOINTER v, SQLLEN b,
                          SQLLEN* i) override {
    return mvReal.BindParameter(s, n, io, c, t, size, d, v, b, i);
  }
  SQLRETURN Fetch(SQLHSTMT s) override { return mvReal.Fetch(s); }
  SQLRETURN GetData(SQLHSTMT s, SQLUSMALLINT c, SQLSMALLINT t, SQLPOINTER v, SQLLEN b,
                    SQLLEN* i) override {
    return mvReal.GetData(s, c, t, v, b, i);
  }
  SQLRETURN ParamData(SQLHSTMT s, SQLPOINTER* t) override { return mvReal.ParamData(s, t); }
  SQLRETURN PutData(SQLHSTMT s, SQLPOINTER d, SQLLEN l) override {
    return mvReal.PutData(s, d, l);
  }
  SQLRETURN FreeStmt(SQLHSTMT s, SQLUSMALLINT o) override { return mvReal.FreeStmt(s, o); }
  SQLRETURN RowCount(SQLHSTMT s, SQLLEN* c) override { return mvReal.RowCount(s, c); }
  SQLRETURN NumResultCols(SQLHSTMT s, SQLSMALLINT* c) override {
    return mvReal.NumResultCols(s, c);
  }
  SQLRETURN DescribeCol(SQLHSTMT s, SQLUSMALLINT c, SQLCHAR* n, SQLSMALLINT b, SQLSMALLINT* nl,
                        SQLSMALLINT* t, SQLULEN* size, SQLSMALLINT* d,
                        SQLSMALLINT* nullable) override {
    return mvReal.DescribeCol(s, c, n, b, nl, t, size, d, nullable);
  }
  SQLRETURN ColAttribute(SQLHSTMT s, SQLUSMALLINT c, SQLUSMALLINT f, SQLPOINTER t, SQLSMALLINT b,
                         SQLSMALLINT* l, SQLLEN* n) override {
    return mvReal.ColAttribute(s, c, f, t, b, l, n);
  }
  SQLRETURN GetDiagRec(SQLSMALLINT t, SQLHANDLE h, SQLSMALLINT r, SQLCHAR* st, SQLINTEGER* ne,
                       SQLCHAR* text, SQLSMALLINT b, SQLSMALLINT* l) override {
    return mvReal.GetDiagRec(t, h, r, st, ne, text, b, l);
  }

 private:
  // Not owned: TearDown deletes the dialect only, and the wrapped back end has to outlive it.
  QRXCliBackend& mvReal;
};

class OdbcTdpTest : public TdpTest {
 protected:
  void SetUp() override {
    TdpTest::SetUp();
    QRX_NEED_TEST_PG();
    // The process id keeps test programs running at the same time apart. Tests within one process
    // share the names, which is why the tables are dropped both before and after each test.
    suffix = std::to_string(getpid());
    input = "TDPI_" + suffix;
    result = "TDPR_" + suffix;
    check = "TDPC_" + suffix;
    dropAll();
    // NOTE exists in the input only, so its index cannot be carried over to a result without that
    // column. In the check table only C refuses nulls.
    ASSERT_EQ(0, qrxTestPgRun(
                     "CREATE SCHEMA IF NOT EXISTS \"QRXT\";"
                     "CREATE TABLE \"QRXT\".\"" + input + "\" (\"ID\" INTEGER NOT NULL,"
                     " \"NAME\" VARCHAR(20), \"AMT\" NUMERIC(9,2), \"NOTE\" VARCHAR(10),"
                     " PRIMARY KEY (\"ID\"));"
                     "CREATE INDEX \"" + input + "_IX\" ON \"QRXT\".\"" + input +
                     "\" (\"NAME\" DESC, \"AMT\");"
                     "CREATE INDEX \"" + input + "_NX\" ON \"QRXT\".\"" + input +
                     "\" (\"NOTE\");"
                     "CREATE TABLE \"QRXT\".\"" + check + "\" (\"A\" INTEGER, \"B\" VARCHAR(5),"
                     " \"C\" INTEGER NOT NULL);"));
    // The base class switches the filter off again in its TearDown.
    QRXCli::setFetchOnlyFilter(true);
    // The current back end is fetched before it is replaced, and the dialect is in place before
    // the connect, so the whole connection runs through it.
    dialect = new TdpPgDialect(QRXCli::backend());
    QRXCli::setBackend(dialect);
    short status = 0;
    conn = new QRXTarnexDatabaseDescrCS(status, 0, kQrxTestPgDsn);
    ASSERT_EQ(1, conn->DbConnect()) << QRXMsg::getLastMessage().c_str();
  }
  // conn is still null when SetUp ended early, as TearDown runs even then. The connection closes
  // through the dialect, which is uninstalled before it is deleted. The tables go last, when no
  // open transaction of the connection can hold locks that make DROP TABLE wait.
  void TearDown() override {
    if (conn) {
      conn->DbTerminate();
      delete conn;
    }
    QRXCli::setBackend(nullptr);
    delete dialect;
    dropAll();
    TdpTest::TearDown();
  }
  void dropAll() {
    // IF EXISTS is needed because not every test creates the result table. The indexes disappear
    // with their tables.
    qrxTestPgRun("DROP TABLE IF EXISTS \"QRXT\".\"" + input + "\"; DROP TABLE IF EXISTS \"QRXT\".\"" +
                 result + "\"; DROP TABLE IF EXISTS \"QRXT\".\"" + check + "\";");
  }
  // psql's answer to a query, one line per row, fields joined by "|".
  std::string ask(const std::string& sql) {
    const std::string path = "/tmp/qrx-tdp-" + suffix + ".out";
    // Unaligned output of tuples only leaves bare values such as id|integer|NO. The first \o sends
    // the answer to the file and the second one closes it.
    EXPECT_EQ(0, qrxTestPgRun("\\pset format unaligned\n\\pset tuples_only on\n\\o " + path +
                              "\n" + sql + ";\n\\o\n"));
    // A missing file gives an empty answer, which then fails the caller's comparison.
    std::FILE* f = std::fopen(path.c_str(), "r");
    std::string out;
    if (f) {
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
      std::fclose(f);
    }
    std::remove(path.c_str());
    return out;
  }
  std::string suffix, input, result, check;
  TdpPgDialect* dialect = nullptr;
  QRXTarnexDatabaseDescrCS* conn = nullptr;
};

TEST_F(OdbcTdpTest, theServerChoosesReleaseSixAndTheColumnsAreChecked) {
  QRXTarnexTableDescrCS t(conn);
  ASSERT_EQ(1, t.initPDbManager());
  ASSERT_NE(nullptr, t.getPDbManager());
  const QRXPDbManager& adapter = *t.getPDbManager();
  EXPECT_EQ(std::string(typeid(QRXPDbHalmVersion6).name()), typeid(adapter).name())
      << conn->getDbProdName() << " " << conn->getDbProdRelease();

  struct Case {
    std::vector<TdpColumn> columns;
    int result;
    int message;
  };
  // Run against the check table: B may be left out, C may not, and four columns are more than the
  // table's three.
  const Case cases[] = {
      {{{"A", "INTEGER", 'Y', 4, 0}, {"C", "INTEGER", 'N', 4, 0}}, 1, 0},
      {{{"A", "INTEGER", 'Y', 4, 0}, {"B", "VARCHAR", 'Y', 5, 0}}, 0, 2326},
      {{{"A", "INTEGER", 'Y', 4, 0},
        {"B", "VARCHAR", 'Y', 5, 0},
        {"C", "INTEGER", 'N', 4, 0},
        {"D", "INTEGER", 'Y', 4, 0}},
       0, 2323},
  };
  for (const Case& c : cases) {
    QRXTarnexTableDescrCS d(conn);
    tdpDescribe(d, "QRXT", check, c.columns);
    ASSERT_EQ(1, d.initPDbManager());
    QRXMsg::resetMessage();
    EXPECT_EQ(c.result, d.checkColumnsForInsert()) << QRXMsg::getLastMessage().c_str();
    if (c.message) {
      EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber());
    }
  }
}

TEST_F(OdbcTdpTest, aResultTableAndItsIndexesArePlacedLikeTheInputTable) {
  QRXTarnexTableDescrCS in(conn);
  // AMT is left out of this descriptor, yet the index over NAME and AMT is expected on the result,
  // so the input's indexes have to come from the database.
  tdpDescribe(in, "QRXT", input, {{"ID", "INTEGER", 'N', 4, 0}, {"NAME", "VARCHAR", 'Y', 20, 0}});
  ASSERT_EQ(1, in.initPDbManager());
  QRXTarnexTableDescrCS out(conn);
  tdpDescribe(out, "QRXT", result,
              {{"ID", "INTEGER", 'N', 4, 0}, {"NAME", "VARCHAR", 'Y', 20, 0},
               {"AMT", "DECIMAL", 'Y', 9, 2}});
  ASSERT_EQ(1, out.initPDbManager());

  ASSERT_EQ(1, out.createTablePDb({"ID", "NAME", "AMT"}, &in))
      << QRXMsg::getLastMessage().c_str();
  // The question is asked over a separate session, which sees the table only once its creation is
  // committed. PostgreSQL reports DECIMAL as numeric.
  EXPECT_EQ("id|integer|NO\nname|character varying|YES\namt|numeric|YES\n",
            ask("SELECT lower(column_name), data_type, is_nullable FROM information_schema.columns"
                " WHERE table_schema = 'QRXT' AND table_name = '" + result +
                "' ORDER BY ordinal_position"));

  // The input's indexes whose columns the result has: the primary key and
  // the one over NAME and AMT, not the one over NOTE.
  ASSERT_EQ(0, out.createIndexPDb(&in)) << QRXMsg::getLastMessage().c_str();
  const std::string indexes =
      ask("SELECT indexdef FROM pg_indexes WHERE schemaname = 'QRXT' AND tablename = '" + result +
          "' ORDER BY indexdef");
  // PostgreSQL's index definition spells out DESC but omits the default ASC, so AMT stands without
  // a direction.
  EXPECT_NE(std::string::npos, indexes.find("(\"NAME\" DESC, \"AMT\")")) << indexes;
  EXPECT_NE(std::string::npos, indexes.find("UNIQUE INDEX")) << indexes;
  EXPECT_EQ(std::string::npos, indexes.find("NOTE")) << indexes;
  // The UNIQUE INDEX found above could also be a plain unique index; this shows that there is a
  // real primary key constraint, and exactly one.
  EXPECT_EQ("p\n", ask("SELECT contype FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid"
                       " WHERE t.relname = '" + result + "' AND contype = 'p'"));

  // Appending to the existing table creates nothing and keeps its rows.
  ASSERT_EQ(0, qrxTestPgRun("INSERT INTO \"QRXT\".\"" + result + "\" VALUES (1, 'a', 2.5);"));
  out.mvAppend = 1;
  // The result 1 also stands for a table that was there already. The single row inserted before
  // the call would be gone had the table been made anew.
  ASSERT_EQ(1, out.createTablePDb({"ID", "NAME", "AMT"}, &in)) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ("1\n", ask("SELECT count(*) FROM \"QRXT\".\"" + result + "\""));
}

TEST_F(OdbcTdpTest, aFailingIndexLeavesTheOthers) {
  QRXTarnexTableDescrCS out(conn);
  tdpDescribe(out, "QRXT", result, {{"ID", "INTEGER", 'N', 4, 0}, {"NAME", "VARCHAR", 'Y', 20, 0}});
  ASSERT_EQ(1, out.initPDbManager());
  ASSERT_EQ(1, out.createTablePDb({"ID", "NAME"}, nullptr)) << QRXMsg::getLastMessage().c_str();

  QRXPDbIndex first, missing, last;
  first.name = (result + "_A").c_str();
  first.columns = {{"ID", "ASC"}};
  missing.name = (result + "_B").c_str();
  // Unlike a definition without columns, this one is well formed and refused by the server itself.
  missing.columns = {{"NO_SUCH_COLUMN", "ASC"}};
  last.name = (result + "_C").c_str();
  last.columns = {{"NAME", "DESC"}};
  // The failing definition stands in the middle, to show both that the index before it stays and
  // that the one after it is made. In PostgreSQL a failed statement spoils its open transaction,
  // so neither would hold if all three shared one without a savepoint.
  out.mvIndexDefinitions = {first, missing, last};
  EXPECT_EQ(0, out.createIndexPDb(nullptr));
  EXPECT_EQ(2321, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(result + "_B", arg(1));
  EXPECT_EQ(result + "_A\n" + result + "_C\n",
            ask("SELECT upper(indexname) FROM pg_indexes WHERE schemaname = 'QRXT' AND tablename = '" +
                result + "' ORDER BY indexname"));
}

}  // namespace
