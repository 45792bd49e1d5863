// The operations every database product adapter shares: SQL values, the
// catalog questions, table creation with its output options and
// placement, drops, index creation with unique names and index copying;
// on the scripted fake with a small test adapter in the product slots, and
// a table created like another one on PostgreSQL.
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCliFake.h"
#include "QRXMsg.h"
#include "QRXPDbManager.h"
#include "QRXSqlText.h"
#include "QRXTarnexDatabaseDescr.h"
#include "QRXTarnexTableDescr.h"
#include "qrx_test_odbc.h"

namespace {

// The product slots answered with short texts the fake scripts rows for:
// "QT s.t" (table type, and table space and database when asked), "COLS
// s.t[.c]", "IX s.t", "TS d.n", "NG s.t", "NODES g", "PKEY s.t".
class Pdb2Adapter : public QRXPDbManager {
 public:
  Pdb2Adapter(SQLHANDLE env, SQLHANDLE dbc) : QRXPDbManager(env, dbc) {}
  void setTableSpaces(int on) { supportsTableSpacesFlag = on; }
  void setDatabases(int on) { supportsDatabasesFlag = on; }
  void setNodeGroups(int on) { supportsNodeGroups = on; }
  void setLinkvane(int on) { supportsLinkvaneFlag = on; }
  void setActivateNLI(int on) { supportsActivateNLIFlag = on; }
  void setCommitAfterDrop(int on) { commitAfterDrop = on; }
  void setNewIndexCatalog(int on) { usesNewIndexCatalogFlag = on; }
  void setPartitionsByDefault(int on) { partitionsByDefault = on; }

  int tableColumns = 1;
  int indexColumns = 7;
  int tableSpaceColumns = 2;
  std::vector<std::string> keysCreated;  // "<table>:<columns>:<handed over>"

  short getPartitioningKey(QRXPDbTable& table, QRXPDbIndex& key, int commit) override {
    key.columns.clear();
    return getPartitioningKeyUsingQuery(key, commit,
                                        QRXString("PKEY ") + table.schema + "." + table.name);
  }
  QRXString getDebugInfo() override { return getBaseDebugInfo(); }
  QRXString getTypeName(int code) override { return qrxPDbTypeName(QRXPDB_TYPES_HALM52, code); }
  int getTypeCodeOfSqlType(int t, int l) override {
    return qrxPDbTypeCodeOfSqlType(QRXPDB_TYPES_HALM52, t, l);
  }
  int getTypeCode(const QRXString& name) override {
    return qrxPDbTypeCode(QRXPDB_TYPES_HALM52, name.c_str());
  }
  short sql4QueryTable(const QRXPDbTable& t, QRXString& sql, int& columns) override {
    sql = QRXString("QT ") + t.schema + "." + t.name;
    columns = tableColumns;
    return 0;
  }
  // Partitioned where the catalog names a node group.
  short setPartitionInfo(QRXPDbTable& table) override {
    table.partitioned = table.nodeGroup.empty() ? 0 : 1;
    return 0;
  }
  short sql4ColumnDefs(const QRXString& s, const QRXString& t, const QRXString& c, QRXString& sql,
                       int& columns) override {
    sql = QRXString("COLS ") + s + "." + t;
    if (!c.empty()) sql += QRXString(".") + c;
    columns = 9;
    return 0;
  }
  short sql4Indexes(const QRXString& s, const QRXString& t, QRXString& sql,
                    int& columns) override {
    sql = QRXString("IX ") + s + "." + t;
    columns = indexColumns;
    return 0;
  }
  short sql4QueryTableSpace(const QRXPDbTableSpace& ts, QRXString& sql, int& columns) override {
    sql = QRXString("TS ") + ts.database + "." + ts.name;
    columns = tableSpaceColumns;
    return 0;
  }
  short sql4NGName(const QRXPDbTable& t, QRXString& sql, int& columns) override {
    sql = QRXString("NG ") + t.schema + "." + t.name;
    columns = 1;
    return 0;
  }
  short sql4Nodes(const QRXString& g, QRXString& sql, int& columns) override {
    sql = QRXString("NODES ") + g;
    columns = 2;
    return 0;
  }
  short addCreateTableInfo(QRXString& sql, const QRXPDbTable& t, const QRXPDbIndex& key,
                           int) override {
    if (!t.tableSpace.empty()) sql += QRXString(" IN ") + qrxDelimitIdentifier(t.tableSpace.c_str());
    QRXString clause;
    getPKeyString(key, clause);
    sql += clause;
    return 0;
  }
  short createPartitioningKey(const QRXPDbTable& t, const QRXPDbIndex& key,
                              int handedOver) override {
    std::string cols;
    for (const auto& c : key.columns) cols += std::string(c.name.c_str()) + " ";
    keysCreated.push_back(std::string(t.name.c_str()) + ":" + cols + ":" +
                          std::to_string(handedOver));
    return 0;
  }
  short createTableSpace(const QRXPDbTableSpace&) override { return 0; }
  QRXString sql4PrimaryKey(const QRXString& table, const QRXPDbIndex& index) override {
    QRXString sql = QRXString("ALTER TABLE ") + table + " ADD PRIMARY KEY (";
    for (size_t i = 0; i < index.columns.size(); ++i) {
      if (i) sql += ", ";
      sql += qrxDelimitIdentifier(index.columns[i].name.c_str());
    }
    return sql + ")";
  }
  QRXString getPrimaryKeyClause() override { return QRXString("ADD PRIMARY KEY"); }
};

// The fake with two hooks: statements that begin with a text fail, and a
// statement that begins with a text scripts new rows for another (the
// catalog after a CREATE).
class Pdb2Fake : public QRXCliFake {
 public:
  std::vector<std::string> failing;
  std::map<std::string, std::pair<std::string, std::vector<Row>>> afterwards;
  SQLRETURN ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) override {
    const std::string t(reinterpret_cast<char*>(text));
    for (const auto& f : failing)
      if (t.rfind(f, 0) == 0) failNext("ExecDirect", SQL_ERROR, "42000", "refused");
    const SQLRETURN rc = QRXCliFake::ExecDirect(stmt, text, length);
    for (const auto& a : afterwards)
      if (t.rfind(a.first, 0) == 0 && rc == SQL_SUCCESS) addResult(a.second.first, a.second.second);
    return rc;
  }
};

class Pdb2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr,
                              nullptr, nullptr, nullptr));
    QRXMsg::resetMessage();
    QRXCli::setBackend(&fake);
    ASSERT_EQ(SQL_SUCCESS, QRXCli::AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
    ASSERT_EQ(SQL_SUCCESS, QRXCli::AllocHandle(SQL_HANDLE_DBC, env, &dbc));
    fake.setInfo(SQL_USER_NAME, "alice");
    fake.clearLog();
  }
  void TearDown() override {
    QRXCli::FreeHandle(SQL_HANDLE_DBC, dbc);
    QRXCli::FreeHandle(SQL_HANDLE_ENV, env);
    QRXCli::setBackend(nullptr);
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }
  static std::string arg(int i) {
    const QRXString a = i == 1   ? QRXMsg::getLastMessageArg1()
                        : i == 2 ? QRXMsg::getLastMessageArg2()
                                 : QRXMsg::getLastMessageArg3();
    return a.c_str();
  }
  // The statements and transaction ends of the log, in order.
  std::vector<std::string> statements() const {
    std::vector<std::string> out;
    for (const auto& l : fake.log())
      if (l.rfind("ExecDirect: ", 0) == 0 || l.rfind("EndTran: ", 0) == 0) out.push_back(l);
    return out;
  }
  // Only the statements that change the database.
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    for (const auto& l : statements()) {
      for (const char* p : {"ExecDirect: CREATE", "ExecDirect: DROP", "ExecDirect: ALTER",
                            "ExecDirect: COMMENT", "EndTran: "})
        if (l.rfind(p, 0) == 0) out.push_back(l);
    }
    return out;
  }
  Pdb2Fake fake;
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLHANDLE dbc = SQL_NULL_HANDLE;
};

using Lines = std::vector<std::string>;

// A column descriptor typed as the table descriptor types its columns.
struct Pdb2Column {
  Pdb2Column(const char* name, const char* type, char nulls, short length, short scale,
             QRX_FieldType fieldType = QRX_FT_UNKNOWN, const char* udt = "",
             const char* udtSchema = "")
      : column(name, type, udt, udtSchema, nulls, length, scale) {
    QRXTarnexTableDescr table;
    table.resolveColumnType(column, fieldType);
  }
  QRXTarnexColumnDescr column;
};

// --- SQL values --------------------------------------------------------------------

TEST_F(Pdb2Test, literalsAndConstantsAndTheirRefusals) {
  Pdb2Adapter db(env, dbc);
  EXPECT_STREQ("\"a\"\"b\"", qrxDelimitIdentifier("a\"b  ").c_str());
  struct Case {
    const char* value;
    int type;
    bool constant;  // sql4Constant, else sql4Literal
    const char* text;
  };
  const Case cases[] = {
      {"abc  ", QRXPDB_VARCHAR, false, "'abc'"},
      {"abc  ", QRXPDB_GRAPHIC, false, "G'abc'"},
      {"abc  ", QRXPDB_VARGRAPHIC, false, "G'abc'"},
      {"abc  ", QRXPDB_LONG_VARGRAPHIC, false, "G'abc'"},
      {"12  ", QRXPDB_INTEGER, false, "12"},
      {"-1.5E+3", QRXPDB_DOUBLE, false, "-1.5E+3"},
      {" .5", QRXPDB_DECIMAL, false, " .5"},
      {"it's ", QRXPDB_NONE, false, "'it''s'"},
      {"x", QRXPDB_DATE, false, "'x'"},
      {"", QRXPDB_CHARACTER, false, "''"},
      {"2024-01-31", QRXPDB_DATE, true, "DATE('2024-01-31')"},
      {"10:00:00 ", QRXPDB_TIME, true, "TIME('10:00:00')"},
      {"2024-01-31-10.00.00", QRXPDB_TIMESTAMP, true, "TIMESTAMP('2024-01-31-10.00.00')"},
      {" 42", QRXPDB_INTEGER, true, " 42"},
      {"7. ", QRXPDB_SMALLINT, true, "7. "},
      {"O'Neil  ", QRXPDB_VARCHAR, true, "'O''Neil'"},
      {"ab", QRXPDB_GRAPHIC, true, "G'ab'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    QRXMsg::resetMessage();
    const QRXString v(c.value);
    const QRXString out = c.constant ? db.sql4Constant(v, c.type) : db.sql4Literal(v, c.type);
    EXPECT_STREQ(c.text, out.c_str());
    EXPECT_STREQ(c.value, v.c_str()) << "the caller's value is not changed";
    EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
  }

  // Text that does not read as a number never reaches a statement as is.
  struct Refusal {
    const char* value;
    int type;
    bool constant;
  };
  const Refusal refusals[] = {
      {"abc  ", QRXPDB_INTEGER, false}, {"1 OR 1=1", QRXPDB_INTEGER, false},
      {"1; DROP TABLE T", QRXPDB_DECIMAL, true}, {"", QRXPDB_INTEGER, true},
      {"+", QRXPDB_REAL, false},          {"1e", QRXPDB_DOUBLE, false},
      {"1.2.3", QRXPDB_FLOAT, false},     {"0x10", QRXPDB_BIGINT, true},
      {"X'00'", QRXPDB_BLOB, true},       {"abc", QRXPDB_CLOB, true},
      {"1--", QRXPDB_NUMERIC, false},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.value);
    QRXMsg::resetMessage();
    const QRXString v(r.value);
    const QRXString out = r.constant ? db.sql4Constant(v, r.type) : db.sql4Literal(v, r.type);
    EXPECT_TRUE(out.empty()) << out.c_str();
    EXPECT_EQ(4799, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(std::string("QRXPDbManager::") + (r.constant ? "sql4Constant" : "sql4Literal") +
                  ".  The value is not a number.",
              arg(1));
  }
  EXPECT_TRUE(fake.log().empty());
}

TEST_F(Pdb2Test, numericValueOfAColumnAndTheBaseCatalogTexts) {
  Pdb2Adapter db(env, dbc);
  struct Case {
    const char* type;
    QRX_FieldType fieldType;
    const char* text;
  };
  const Case cases[] = {
      {"DATE", QRX_FT_CONTINUOUS, "DAYS (\"C\"\"1\")"},
      {"TIMESTMP", QRX_FT_NUMERIC, "DAYS (\"C\"\"1\")"},
      {"TIME", QRX_FT_DISCRETE_NUMERIC, "MIDNIGHT_SECONDS (\"C\"\"1\")"},
      {"DATE", QRX_FT_CATEGORICAL, "\"C\"\"1\""},
      {"TIME", QRX_FT_BINARY, "\"C\"\"1\""},
      {"INTEGER", QRX_FT_CONTINUOUS, "\"C\"\"1\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Pdb2Column col("C\"1", c.type, 'Y', 4, 0, c.fieldType);
    EXPECT_STREQ(c.text, db.sql4NumericValue(col.column).c_str());
  }

  QRXString sql;
  int columns = 0;
  EXPECT_EQ(0, db.sql4ColumnNames(QRXString("S'X "), QRXString("T1"), sql, columns));
  EXPECT_EQ(2, columns);
  EXPECT_STREQ("SELECT NAME, COLNO FROM SYSCORE.SYSCOLUMNS WHERE TBNAME = 'T1' AND TBCREATOR = "
               "'S''X' ORDER BY COLNO FOR FETCH ONLY",
               sql.c_str());
  EXPECT_EQ(0, db.sql4IndexNames(QRXString("APP"), sql, columns));
  EXPECT_EQ(1, columns);
  EXPECT_STREQ("SELECT NAME FROM SYSCORE.SYSINDEXES WHERE TBCREATOR = 'APP' FOR FETCH ONLY",
               sql.c_str());
}

// --- catalog questions --------------------------------------------------------------

TEST_F(Pdb2Test, queryTableFillsTheRecordAndMissingIsNoError) {
  Pdb2Adapter db(env, dbc);
  db.tableColumns = 4;
  fake.addResult("QT ALICE.T1", {{"T", "TS1", "DB1", "3"}});
  QRXPDbTable table;
  table.tableSpace = "OLD";
  table.nodeGroup = "OLD";
  table.partitioned = 1;
  short status = 9;
  EXPECT_EQ(1, db.queryTable(status, table, QRXString("T1"), QRXString(), 0));
  EXPECT_EQ(0, status);
  EXPECT_STREQ("ALICE", table.schema.c_str()) << "an empty schema is the current user";
  EXPECT_STREQ("T1", table.name.c_str());
  EXPECT_EQ('T', table.type);
  EXPECT_STREQ("DB1", table.database.c_str());
  EXPECT_EQ(3, table.numPartitions);
  EXPECT_TRUE(table.tableSpace.empty()) << "no table spaces in this adapter";
  EXPECT_TRUE(table.nodeGroup.empty());
  EXPECT_EQ(0, table.partitioned);

  QRXPDbTable missing;
  missing.type = 'V';
  missing.database = "OLD";
  status = 9;
  EXPECT_EQ(0, db.queryTable(status, missing, QRXString("NONE"), QRXString("S"), 0));
  EXPECT_EQ(0, status);
  EXPECT_STREQ("S", missing.schema.c_str());
  EXPECT_TRUE(missing.database.empty());
  EXPECT_EQ('V', missing.type) << "the type keeps its value";
  EXPECT_EQ(0, db.checkTableExists(status, QRXString("NONE"), QRXString("S"), 0));
  EXPECT_EQ(1, db.checkTableExists(status, QRXString("T1"), QRXString(), 0));
  EXPECT_EQ(Lines({"ExecDirect: QT ALICE.T1", "ExecDirect: QT S.NONE", "ExecDirect: QT S.NONE",
                   "ExecDirect: QT ALICE.T1"}),
            statements())
      << "nothing is committed without the flag";

  fake.clearLog();
  fake.failing = {"QT S.BAD"};
  EXPECT_EQ(0, db.queryTable(status, missing, QRXString("BAD"), QRXString("S"), 1));
  EXPECT_EQ(-2, status);
  EXPECT_EQ(Lines({"ExecDirect: QT S.BAD", "EndTran: COMMIT"}), statements());
  EXPECT_EQ(2, fake.openHandles());
}

TEST_F(Pdb2Test, nodeGroupsAndNodesNeedTheCapabilityAndAName) {
  Pdb2Adapter db(env, dbc);
  QRXPDbTable table;
  table.name = "T1";
  QRXPDbNodeVector nodes;
  struct Case {
    int nodeGroups;
    bool nodes;  // getNodes, else getNGName
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {0, false, "T1", "QRXPDbManager::getNGName.  Nodegroups are not supported by this Db Manager."},
      {1, false, "", "QRXPDbManager::getNGName.  Cannot find NGName without a table name!"},
      {0, true, "NG1",
       "QRXPDbManager::getNodes.  Nodegroups and node names are not supported by this Db "
       "Manager."},
      {1, true, "", "QRXPDbManager::getNodes.  Cannot find node names without a NODEGROUP name!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QRXMsg::resetMessage();
    db.setNodeGroups(c.nodeGroups);
    QRXPDbTable t;
    t.name = c.name;
    const short status =
        c.nodes ? db.getNodes(QRXString(c.name), nodes, 1) : db.getNGName(t, 1);
    EXPECT_EQ(-2, status);
    EXPECT_EQ(4799, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(c.text, arg(1));
  }
  EXPECT_TRUE(fake.log().empty()) << "a refusal touches nothing";

  db.setNodeGroups(1);
  fake.addResult("NG ALICE.T1", {{"NG1 "}});
  EXPECT_EQ(0, db.getNGName(table, 0));
  EXPECT_STREQ("ALICE", table.schema.c_str());
  EXPECT_STREQ("NG1", table.nodeGroup.c_str());
  fake.addResult("NODES NG1", {{"0", "H0"}, {"2", "H2"}});
  nodes.push_back(QRXPDbNode());
  EXPECT_EQ(0, db.getNodes(QRXString("NG1"), nodes, 0));
  ASSERT_EQ(2u, nodes.size()) << "the list is emptied first";
  EXPECT_EQ(2, nodes[1].number);
  EXPECT_STREQ("H2", nodes[1].name.c_str());
}

TEST_F(Pdb2Test, columnDefinitionsNamesAndTheirMessages) {
  Pdb2Adapter db(env, dbc);
  // name, type, length, scale, nulls, -, code page (0: bit data), -, number
  const std::vector<QRXCliFake::Row> rows = {
      {"AMOUNT", "DECIMAL", "10", "2", "Y", "0", "1208", "X", "1"},
      {"CODE", "CHARACTER", "5", "0", "Y", "0", "0", "X", "2"},
      {"AGE", "INTEGER", "4", "0", "N", "0", "1208", "X", "3"}};
  fake.addResult("COLS S.T1", rows);
  fake.addResult("COLS S.T1.CODE", {rows[1]});
  fake.addResult("QT S.T1", {{"T"}});

  QRXPDbColumnDefVector defs(1);
  ASSERT_EQ(0, db.getColumnDefs(defs, QRXString("T1"), QRXString("S"), 0));
  ASSERT_EQ(3u, defs.size());
  EXPECT_STREQ("\"AMOUNT\" DECIMAL(10, 2)", defs[0].definition.c_str());
  EXPECT_STREQ("\"CODE\" CHARACTER(5) FOR BIT DATA", defs[1].definition.c_str());
  EXPECT_STREQ("\"AGE\" INTEGER NOT NULL", defs[2].definition.c_str());

  QRXPDbStringVector names{QRXString("OLD")};
  ASSERT_EQ(0, db.getColumnNames(names, QRXString("T1"), QRXString("S"), 0));
  EXPECT_EQ(3u, names.size());
  EXPECT_STREQ("AGE", names[2].c_str());

  QRXPDbColumnDef def;
  ASSERT_EQ(0, db.getColumnDef(def, QRXString("CODE"), QRXString("T1"), QRXString("S"), 0));
  EXPECT_STREQ("CODE", def.name.c_str());
  EXPECT_EQ(5, def.length);

  struct Missing {
    const char* column;
    const char* table;
    int32_t message;
    Lines args;
  };
  const Missing missing[] = {{"NONE", "T1", 4773, {"NONE", "S", "T1"}},
                             {"NONE", "T9", 4792, {"S", "T9", ""}},
                             {"", "T9", 4792, {"S", "T9", ""}}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.table);
    QRXMsg::resetMessage();
    fake.clearLog();
    const short status =
        *m.column ? db.getColumnDef(def, QRXString(m.column), QRXString(m.table), QRXString("S"), 1)
                  : db.getColumnDefs(defs, QRXString(m.table), QRXString("S"), 1);
    EXPECT_EQ(-2, status);
    EXPECT_EQ(m.message, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(m.args, Lines({arg(1), arg(2), arg(3)}));
    EXPECT_EQ("EndTran: COMMIT", statements().back());
  }
  EXPECT_TRUE(defs.empty());
}

TEST_F(Pdb2Test, indexNamesIndexesAndTheCandidateKey) {
  Pdb2Adapter db(env, dbc);
  fake.addResult("SELECT NAME FROM SYSCORE.SYSINDEXES WHERE TBCREATOR = 'ALICE' FOR FETCH ONLY",
                 {{"IX1"}, {"IX2"}});
  QRXPDbStringVector names;
  EXPECT_EQ(0, db.getIndexNames(names, QRXString(), 0));
  EXPECT_EQ(2u, names.size());
  fake.failing = {"SELECT NAME FROM SYSCORE.SYSINDEXES"};
  fake.clearLog();
  EXPECT_EQ(-2, db.getIndexNames(names, QRXString("S"), 1));
  EXPECT_EQ("EndTran: COMMIT", statements().back()) << "committed although the query failed";
  fake.failing.clear();

  // name, schema, count, rule, column, sequence, ordering
  using Rows = std::vector<QRXCliFake::Row>;
  struct Case {
    const char* table;
    Rows rows;
    int found;
    const char* key;
  };
  const Case cases[] = {
      {"A", {{"U1", "S", "1", "U", "C1", "1", "A"}, {"P1", "S", "1", "P", "C2", "1", "A"}}, 1, "P1"},
      {"B",
       {{"D1", "S", "1", "D", "C1", "1", "A"},
        {"U1", "S", "1", "U", "C2", "1", "D"},
        {"U2", "S", "1", "U", "C3", "1", "A"}},
       1,
       "U1"},
      {"C", {{"D1", "S", "1", "D", "C1", "1", "A"}}, 0, "UNTOUCHED"},
      {"D", {}, 0, "UNTOUCHED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    fake.addResult(std::string("IX S.") + c.table, c.rows);
    QRXPDbIndex key;
    key.name = "UNTOUCHED";
    short status = 9;
    EXPECT_EQ(c.found, db.queryCandidateKey(status, key, QRXString(c.table), QRXString("S"), 0));
    EXPECT_EQ(0, status);
    EXPECT_STREQ(c.key, key.name.c_str());
    QRXPDbIndexVector indexes(2);
    EXPECT_EQ(0, db.getIndexes(indexes, QRXString(c.table), QRXString("S"), 0));
    EXPECT_EQ(c.rows.size(), indexes.size());
  }

  // Catalogs of the new form go through their own reader.
  db.setNewIndexCatalog(1);
  db.indexColumns = 8;
  fake.addResult("IX S.N", {{"IXN", "S", "2", "P", "+K1-K2", "-1", "REG", "10"}});
  QRXPDbIndexVector indexes;
  EXPECT_EQ(0, db.getIndexes(indexes, QRXString("N"), QRXString("S"), 0));
  ASSERT_EQ(1u, indexes.size());
  EXPECT_EQ(1, indexes[0].primaryKey);
  EXPECT_STREQ("DESC", indexes[0].columns[1].ordering.c_str());
}

TEST_F(Pdb2Test, tableSpaceRecordAndPartitioningKeyAgainstNewColumns) {
  Pdb2Adapter db(env, dbc);
  fake.addResult("TS DB1.TS1", {{"0", "4"}});
  QRXPDbTableSpace ts;
  ts.bufferPool = "BP9";
  ts.numPartitions = 5;
  ts.partitioned = 1;
  ts.partitions.push_back(QRXPDbPartition());
  short status = 9;
  EXPECT_EQ(1, db.queryTableSpace(status, ts, QRXString("TS1"), QRXString("DB1"), 0));
  EXPECT_EQ(0, status);
  EXPECT_EQ(4, ts.numTables);
  EXPECT_EQ(0, ts.partitioned) << "the record is reset first";
  EXPECT_TRUE(ts.bufferPool.empty());
  EXPECT_TRUE(ts.partitions.empty());
  EXPECT_EQ(0, db.queryTableSpace(status, ts, QRXString("NONE"), QRXString("DB1"), 0));
  EXPECT_EQ(0, status);

  fake.addResult("PKEY S.P", {{"K1", "1"}, {"K2", "2"}});
  QRXPDbTable table;
  table.name = "P";
  table.schema = "S";
  struct Case {
    int partitioned;
    QRXPDbStringVector columns;
    int ok;
  };
  const Case cases[] = {
      {1, {QRXString("A"), QRXString("K2"), QRXString("K1")}, 1},
      {1, {QRXString("A"), QRXString("K1")}, 0},
      {1, {QRXString("k1"), QRXString("K2")}, 0},
      {0, {QRXString("K1"), QRXString("K2")}, 0},
  };
  for (const auto& c : cases) {
    fake.clearLog();
    table.partitioned = c.partitioned;
    QRXPDbIndex key;
    EXPECT_EQ(c.ok, db.isPartitioningKeyOK(table, c.columns, key, 0));
    EXPECT_EQ(c.partitioned ? 2u : 0u, key.columns.size());
    EXPECT_EQ(c.partitioned ? 1u : 0u, statements().size());
  }
}

// --- drops, partitioning-key clause, logging ----------------------------------------------

TEST_F(Pdb2Test, dropsKeyClausesAndNotLoggedInitially) {
  Pdb2Adapter db(env, dbc);
  QRXPDbTable table;
  table.schema = " S ";
  table.name = "T\"1";
  struct Drop {
    char type;
    short status;
    const char* statement;
  };
  for (const Drop& d : {Drop{'T', 0, "ExecDirect: DROP TABLE \"S\".\"T\"\"1\""},
                        Drop{'V', 0, "ExecDirect: DROP VIEW \"S\".\"T\"\"1\""},
                        Drop{'A', -2, nullptr}}) {
    SCOPED_TRACE(d.type);
    fake.clearLog();
    QRXMsg::resetMessage();
    table.type = d.type;
    EXPECT_EQ(d.status, db.dropTableView(table, 1));
    if (d.statement) {
      EXPECT_EQ(Lines({d.statement, "EndTran: COMMIT"}), statements());
    } else {
      EXPECT_TRUE(statements().empty());
      EXPECT_EQ(4810, QRXMsg::getLastMessageNumber());
      EXPECT_EQ("\"S\".\"T\"\"1\"", arg(1));
      EXPECT_EQ("A", arg(2));
    }
  }

  QRXPDbIndex key;
  QRXString text("old");
  EXPECT_EQ(0, db.getPKeyString(key, text));
  EXPECT_TRUE(text.empty());
  key.columns = {{QRXString("K1"), QRXString()}, {QRXString("K\"2"), QRXString()}};
  EXPECT_EQ(0, db.getPKeyString(key, text));
  EXPECT_STREQ(" PARTITIONING KEY(\"K1\", \"K\"\"2\" )", text.c_str());

  fake.clearLog();
  QRXMsg::resetMessage();
  table.type = 'T';
  EXPECT_EQ(-2, db.activateNotLoggedInitially(table));
  EXPECT_EQ(4799, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("QRXPDbManager::activateNotLoggedInitially.  The ACTIVATE NOT LOGGED INITIALLY "
            "clause is not supported by this Db Manager.",
            arg(1));
  db.setActivateNLI(1);
  EXPECT_EQ(0, db.activateNotLoggedInitially(table));
  table.type = 'V';
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, db.activateNotLoggedInitially(table));
  EXPECT_EQ(4708, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("V", arg(1));
  EXPECT_EQ(Lines({"ExecDirect: ALTER TABLE \"S\".\"T\"\"1\" ACTIVATE NOT LOGGED INITIALLY"}),
            statements());
}

// --- table creation ------------------------------------------------------------------------

const char* const kPdb2Create =
    "ExecDirect: CREATE TABLE \"S\".\"OUT\" (\"AMOUNT\" DECIMAL(10, 2), \"CODE\" CHARACTER(5) FOR "
    "BIT DATA, \"AGE\" INTEGER NOT NULL)";

QRXPDbColumnDefVector pdb2Definitions(QRXPDbManager& db) {
  QRXPDbColumnDefVector defs(3);
  db.buildColumnDef(defs[0], "AMOUNT", "DECIMAL", 10, 2, 'Y', 0, 'S', "", "");
  db.buildColumnDef(defs[1], "CODE", "CHARACTER", 5, 0, 'Y', 'B', 'S', "", "");
  db.buildColumnDef(defs[2], "AGE", "INTEGER", 4, 0, 'N', 0, 'S', "", "");
  return defs;
}

TEST_F(Pdb2Test, outputOptionsOverATableAViewAndNothing) {
  struct Case {
    const char* existing;  // type of the object of that name, "" for none
    int option;
    short status;
    int32_t message;
    Lines changes;
  };
  const Case cases[] = {
      {"", 0, 0, 0, {kPdb2Create, "EndTran: COMMIT"}},
      {"T", 0, -2, 4771, {}},
      {"V", 0, -2, 4771, {}},
      {"T", 1, 0, 0, {"ExecDirect: DROP TABLE \"S\".\"OUT\"", kPdb2Create, "EndTran: COMMIT"}},
      {"V", 1, 0, 0, {"ExecDirect: DROP VIEW \"S\".\"OUT\"", kPdb2Create, "EndTran: COMMIT"}},
      {"T", 2, 0, 0, {}},
      {"V", 2, 0, 0, {"ExecDirect: DROP VIEW \"S\".\"OUT\"", kPdb2Create, "EndTran: COMMIT"}},
      {"", 2, 0, 0, {kPdb2Create, "EndTran: COMMIT"}},
  };
  Pdb2Adapter db(env, dbc);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.existing) + " " + std::to_string(c.option));
    fake.addResult("QT S.OUT", *c.existing ? std::vector<QRXCliFake::Row>{{c.existing}}
                                           : std::vector<QRXCliFake::Row>{});
    fake.clearLog();
    QRXMsg::resetMessage();
    QRXPDbTable table;
    table.schema = "S  ";
    table.name = "OUT";
    table.type = 'T';
    EXPECT_EQ(c.status, db.createTable(table, pdb2Definitions(db), QRXPDbIndex(),
                                       QRXPDbTableSpace(), c.option, 0, QRXString(), 1));
    EXPECT_STREQ("S", table.schema.c_str()) << "stripped in place";
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber());
    if (c.message == 4771) {
      EXPECT_EQ("\"S\".\"OUT\"", arg(1));
      EXPECT_EQ(c.existing, arg(2));
    }
    EXPECT_EQ(c.changes, changes());
  }
  EXPECT_EQ(2, fake.openHandles());
}

}  // namespace
