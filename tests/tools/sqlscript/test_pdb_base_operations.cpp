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
#include "test_sqlscript_support.h"

namespace {

// The product slots answered with short texts the fake scripts rows for:
// "QT s.t" (table type, and table space and database when asked), "COLS
// s.t[.c]", "IX s.t", "TS d.n", "NG s.t", "NODES g", "PKEY s.t".
class Pdb2Adapter : public QRXPDbManager {
 public:
  // The catalog questions below are answered with made-up texts that carry the schema and the name
  // in clear. A test scripts rows for exactly that text, so a changed blank or name form in a slot
  // leaves the scripted rows unused.
  Pdb2Adapter(SQLHANDLE env, SQLHANDLE dbc) : QRXPDbManager(env, dbc) {}
  // The setters open the base class's capability flags, so that one adapter can play products with
  // and without a feature, even within a single test.
  void setTableSpaces(int on) { supportsTableSpacesFlag = on; }
  void setDatabases(int on) { supportsDatabasesFlag = on; }
  void setNodeGroups(int on) { supportsNodeGroups = on; }
  void setLinkvane(int on) { supportsLinkvaneFlag = on; }
  void setActivateNLI(int on) { supportsActivateNLIFlag = on; }
  void setCommitAfterDrop(int on) { commitAfterDrop = on; }
  void setNewIndexCatalog(int on) { usesNewIndexCatalogFlag = on; }
  void setPartitionsByDefault(int on) { partitionsByDefault = on; }

  // The number of result columns that sql4QueryTable reports. A test that scripts longer rows must
  // raise it to match, as with 4 for type, table space, database and number of partitions.
  int tableColumns = 1;
  // Seven columns is the row form with one row per index column. The test of the new index catalog
  // sets 8, where one row holds a whole index.
  int indexColumns = 7;
  int tableSpaceColumns = 2;
  std::vector<std::string> keysCreated;  // "<table>:<columns>:<handed over>"

  // The key is emptied before the query, so columns left from an earlier question cannot pass for
  // an answer when the table has no key. The query text names schema and table, as in "PKEY S.P".
  short getPartitioningKey(QRXPDbTable& table, QRXPDbIndex& key, int commit) override {
    key.columns.clear();
    return getPartitioningKeyUsingQuery(key, commit,
                                        QRXString("PKEY ") + table.schema + "." + table.name);
  }
  QRXString getDebugInfo() override { return getBaseDebugInfo(); }
  // Names and codes are looked up in the same type table in this method and the two after it, so a
  // code turned into a name leads back to a type of the same product.
  QRXString getTypeName(int code) override { return qrxPDbTypeName(QRXPDB_TYPES_HALM52, code); }
  int getTypeCodeOfSqlType(int t, int l) override {
    return qrxPDbTypeCodeOfSqlType(QRXPDB_TYPES_HALM52, t, l);
  }
  int getTypeCode(const QRXString& name) override {
    return qrxPDbTypeCode(QRXPDB_TYPES_HALM52, name.c_str());
  }
  // Type, table space, node group and the rest are not named in the text, only counted. The base
  // class decides from the capability flags what a column after the first one means: with node
  // groups on, the second is the node group.
  short sql4QueryTable(const QRXPDbTable& t, QRXString& sql, int& columns) override {
    sql = QRXString("QT ") + t.schema + "." + t.name;
    columns = tableColumns;
    return 0;
  }
  // Partitioned where the catalog names a node group.
  short setPartitionInfo(QRXPDbTable& table) override {
    // This reads the node group in the record, so the record must have been filled or emptied
    // before the hook runs. A stale group from an earlier use would make a plain table look
    // partitioned.
    table.partitioned = table.nodeGroup.empty() ? 0 : 1;
    return 0;
  }
  short sql4ColumnDefs(const QRXString& s, const QRXString& t, const QRXString& c, QRXString& sql,
                       int& columns) override {
    // One text serves both questions. Without a column name it asks for the whole table, "COLS
    // S.T1"; with one it asks for that column only, "COLS S.T1.CODE", and the tests script the two
    // separately.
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
    // The database comes first, then the table space, which gives "TS DB1.TS1" for table space TS1
    // in database DB1.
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
                           int partitioning) override {
    // The table space goes in before the key clause, as both are appended behind the column list.
    // An empty table space adds nothing and leaves the placement to the database.
    if (!t.tableSpace.empty()) sql += QRXString(" IN ") + qrxDelimitIdentifier(t.tableSpace.c_str());
    // Both must hold: the caller wants partitioning and the record says the table is partitioned.
    // Otherwise the statement stays as it is, which is success and not an error.
    if (!partitioning || !t.partitioned) return 0;
    QRXString clause;
    getPKeyString(key, clause);
    sql += clause;
    return 0;
  }
  // Records the call instead of running a statement, so a test can see which key arrived and where
  // it came from. Each column name is followed by a blank: a key on AMOUNT read from the catalog
  // gives "OUT:AMOUNT :0", and a call without key columns gives "OUT::0".
  short createPartitioningKey(const QRXPDbTable& t, const QRXPDbIndex& key,
                              int handedOver) override {
    std::string cols;
    for (const auto& c : key.columns) cols += std::string(c.name.c_str()) + " ";
    keysCreated.push_back(std::string(t.name.c_str()) + ":" + cols + ":" +
                          std::to_string(handedOver));
    return 0;
  }
  short createTableSpace(const QRXPDbTableSpace&) override { return 0; }
  // The table name is taken as it comes and must already be delimited; only the column names are
  // quoted here. Every column of the index is written, whatever its ordering, so an "INC" column
  // appears here although CREATE INDEX leaves it out.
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
  // Beginnings of statements that are to be refused. They stay in force until a test empties or
  // replaces the list, so one entry can fail several statements.
  std::vector<std::string> failing;
  // The key is the beginning of the statement that triggers the change; the pair holds the full
  // text of the query and the rows it returns from then on.
  std::map<std::string, std::pair<std::string, std::vector<Row>>> afterwards;
  // The failure has to be armed before the base class runs the statement, and new rows are
  // scripted only after it has succeeded. A refused CREATE therefore leaves the scripted catalog
  // as it was. The text is read up to its terminating null, so the length plays no part in the
  // matching.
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

class Pdb2Test : public SqlScriptFakeFixture<Pdb2Fake> {
 protected:
  void SetUp() override {
    SqlScriptFakeFixture::SetUp();
    // The user name is given in lower case, while the tests expect "ALICE" wherever a schema is
    // left empty. That shows the upper-case form is what reaches the catalog texts.
    fake.setInfo(SQL_USER_NAME, "alice");
  }
  // The statements and transaction ends of the log, in order.
  std::vector<std::string> statements() const {
    // Other entries of the fake's log are left out, so that a comparison covers just the SQL texts
    // and the commits and rollbacks between them. Refused statements are in it too, as the log has
    // them.
    std::vector<std::string> out;
    for (const auto& l : fake.log())
      if (l.rfind("ExecDirect: ", 0) == 0 || l.rfind("EndTran: ", 0) == 0) out.push_back(l);
    return out;
  }
  // Only the statements that change the database.
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    for (const auto& l : statements()) {
      // The prefixes exclude one another, so a log line is taken at most once. Queries such as "QT
      // S.OUT" match none of them, which lets a test say that nothing was changed even though the
      // catalog was asked.
      for (const char* p : {"ExecDirect: CREATE", "ExecDirect: DROP", "ExecDirect: ALTER",
                            "ExecDirect: COMMENT", "EndTran: "})
        if (l.rfind(p, 0) == 0) out.push_back(l);
    }
    return out;
  }
};

using Lines = std::vector<std::string>;

// A column descriptor typed as the table descriptor types its columns.
struct Pdb2Column {
  // Resolving through a table descriptor gives the column its product type and field type. A
  // descriptor built without this step has no usable type, and asColumnInfo refuses it with
  // message 4799, which one test below relies on.
  Pdb2Column(const char* name, const char* type, char nulls, short length, short scale,
             QRX_FieldType fieldType = QRX_FT_UNKNOWN, const char* udt = "",
             const char* udtSchema = "")
      : column(name, type, udt, udtSchema, nulls, length, scale) {
    QRXTarnexTableDescr table;
    table.resolveColumnType(column, fieldType);
  }
  // The tests put the address of this member into column lists, so the object must live as long as
  // the list is in use.
  QRXTarnexColumnDescr column;
};

// --- SQL values --------------------------------------------------------------------

TEST_F(Pdb2Test, literalsAndConstantsAndTheirRefusals) {
  Pdb2Adapter db(env, dbc);
  // Trailing blanks go and an inner quote is doubled: a"b followed by two blanks becomes "a""b" in
  // quotes.
  EXPECT_STREQ("\"a\"\"b\"", qrxDelimitIdentifier("a\"b  ").c_str());
  struct Case {
    const char* value;
    int type;
    bool constant;  // sql4Constant, else sql4Literal
    const char* text;
  };
  // Literals lose trailing blanks whether they are text or numbers, so "12  " becomes 12, but a
  // leading blank stays. Constants keep a number exactly as given, "7. " included, and wrap dates
  // and times in their function: the same DATE type gives 'x' as a literal but DATE('2024-01-31')
  // as a constant. An empty text is valid for a character type.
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
    // The last message outlives a call, so it is cleared for each round. Otherwise the check for 0
    // at the end of the loop could see a number from an earlier case.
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
  // The whole text has to read as a number, not just its beginning: "1 OR 1=1", "1--" and "1.2.3"
  // all start with a digit and are refused. A sign alone and an exponent without digits do not
  // count either. BLOB and CLOB have no constant form and end in the same message.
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
    // These methods return only text, so an empty string together with message 4799 is how a
    // caller learns of the refusal. An accepted empty character value gives two quotes and cannot
    // be confused with it.
    EXPECT_TRUE(out.empty()) << out.c_str();
    EXPECT_EQ(4799, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(std::string("QRXPDbManager::") + (r.constant ? "sql4Constant" : "sql4Literal") +
                  ".  The value is not a number.",
              arg(1));
  }
  // Both conversions work without the connection: not one driver call is logged for the whole
  // test.
  EXPECT_TRUE(fake.log().empty());
}

TEST_F(Pdb2Test, numericValueOfAColumnAndTheBaseCatalogTexts) {
  Pdb2Adapter db(env, dbc);
  struct Case {
    const char* type;
    QRX_FieldType fieldType;
    const char* text;
  };
  // A function is wrapped around the column only when a date or time type meets a field type that
  // is numeric: dates and timestamps become day numbers, times become seconds. The same DATE as a
  // categorical field stays a plain column, and so does an INTEGER. The quote in the name shows
  // that the column is delimited inside the function as well.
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
  // The schema shows both treatments at once: its trailing blank is removed and its quote doubled,
  // giving 'S''X'. The column count is returned with the text because the caller needs it to read
  // the rows.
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
  // The four columns are type, table space, database and number of partitions, in the order of the
  // scripted row.
  db.tableColumns = 4;
  fake.addResult("QT ALICE.T1", {{"T", "TS1", "DB1", "3"}});
  QRXPDbTable table;
  // Values from an earlier use of the record. The query must clear them, or the table would seem
  // to lie in a table space or node group that it does not have.
  table.tableSpace = "OLD";
  table.nodeGroup = "OLD";
  table.partitioned = 1;
  // A value the call would not produce, so the later check for 0 proves that the status was
  // written.
  short status = 9;
  // The return value says whether the table was found and the status says whether the question
  // could be asked. A caller needs both, because a failed query also returns 0.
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
  // Only the type is expected to survive a table that is not found. A caller can thus set the
  // wanted type, ask whether the name is in use and go on with the same record.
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
  // The answer is 0 as for a table that does not exist, and only the status of -2 tells the
  // difference. The commit flag is honoured even though the query was refused, so the transaction
  // does not stay open.
  EXPECT_EQ(0, db.queryTable(status, missing, QRXString("BAD"), QRXString("S"), 1));
  EXPECT_EQ(-2, status);
  EXPECT_EQ(Lines({"ExecDirect: QT S.BAD", "EndTran: COMMIT"}), statements());
  // Found, not found and refused queries have all released their statement handles; the two left
  // are the environment and the connection.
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
  // Each case breaks one condition only: either the capability is off or the name is empty. The
  // message text tells which of the two methods refused and why.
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
    // The commit flag is set here, yet the log stays empty afterwards: a refusal ends before any
    // driver call, the commit included.
    const short status =
        c.nodes ? db.getNodes(QRXString(c.name), nodes, 1) : db.getNGName(t, 1);
    EXPECT_EQ(-2, status);
    EXPECT_EQ(4799, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(c.text, arg(1));
  }
  EXPECT_TRUE(fake.log().empty()) << "a refusal touches nothing";

  db.setNodeGroups(1);
  // The trailing blank of the catalog value has to go, since the name is used again to build the
  // text "NODES NG1".
  fake.addResult("NG ALICE.T1", {{"NG1 "}});
  EXPECT_EQ(0, db.getNGName(table, 0));
  EXPECT_STREQ("ALICE", table.schema.c_str());
  EXPECT_STREQ("NG1", table.nodeGroup.c_str());
  fake.addResult("NODES NG1", {{"0", "H0"}, {"2", "H2"}});
  // An entry from before the call; with it left in place the list would have three elements
  // instead of two.
  nodes.push_back(QRXPDbNode());
  EXPECT_EQ(0, db.getNodes(QRXString("NG1"), nodes, 0));
  ASSERT_EQ(2u, nodes.size()) << "the list is emptied first";
  // Node numbers may have gaps, so the position in the list is not the number: the second entry is
  // node 2.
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
  // The same rows serve the definitions and the names, while the single column has its own text
  // with ".CODE" at the end.
  fake.addResult("COLS S.T1", rows);
  fake.addResult("COLS S.T1.CODE", {rows[1]});
  // The table itself is scripted as existing so that an unknown column can be told from an unknown
  // table. For T9 nothing is scripted.
  fake.addResult("QT S.T1", {{"T"}});

  QRXPDbColumnDefVector defs(1);
  ASSERT_EQ(0, db.getColumnDefs(defs, QRXString("T1"), QRXString("S"), 0));
  ASSERT_EQ(3u, defs.size());
  // Length and scale are written only where the type takes them: DECIMAL gets both, CHARACTER gets
  // its length, and INTEGER gets neither although the catalog row has a length of 4. Code page 0
  // adds FOR BIT DATA, and 'N' in the nulls column adds NOT NULL.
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
  // An empty answer from the column catalog is ambiguous, and the table is what decides. NONE in
  // the existing T1 gives 4773 with the column's name; the same column in T9 gives 4792, which
  // names only the schema and the table.
  const Missing missing[] = {{"NONE", "T1", 4773, {"NONE", "S", "T1"}},
                             {"NONE", "T9", 4792, {"S", "T9", ""}},
                             {"", "T9", 4792, {"S", "T9", ""}}};
  for (const auto& m : missing) {
    SCOPED_TRACE(m.table);
    QRXMsg::resetMessage();
    fake.clearLog();
    // An empty column name picks the call for the whole table, so one loop covers both entry
    // points.
    const short status =
        *m.column ? db.getColumnDef(def, QRXString(m.column), QRXString(m.table), QRXString("S"), 1)
                  : db.getColumnDefs(defs, QRXString(m.table), QRXString("S"), 1);
    EXPECT_EQ(-2, status);
    EXPECT_EQ(m.message, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(m.args, Lines({arg(1), arg(2), arg(3)}));
    // The commit comes last even when the answer is an error, after any further question about the
    // table.
    EXPECT_EQ("EndTran: COMMIT", statements().back());
  }
  // The last round asked for the definitions of a table that does not exist. The list was filled
  // before, so this shows that it is emptied on failure too.
  EXPECT_TRUE(defs.empty());
}

TEST_F(Pdb2Test, indexNamesIndexesAndTheCandidateKey) {
  Pdb2Adapter db(env, dbc);
  fake.addResult("SELECT NAME FROM SYSCORE.SYSINDEXES WHERE TBCREATOR = 'ALICE' FOR FETCH ONLY",
                 {{"IX1"}, {"IX2"}});
  QRXPDbStringVector names;
  // The empty schema is replaced by the current user, which is why the scripted text names ALICE.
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
  // A primary key wins even when a unique index comes before it, as P1 does over U1 in table A.
  // Without one, the first unique index is taken, so B gives U1 and not U2. An index that is
  // neither is passed over, and with nothing suitable the answer is 0 with status 0.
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
    // A name to recognise: the caller's key must be left alone when no candidate is found.
    key.name = "UNTOUCHED";
    short status = 9;
    EXPECT_EQ(c.found, db.queryCandidateKey(status, key, QRXString(c.table), QRXString("S"), 0));
    EXPECT_EQ(0, status);
    EXPECT_STREQ(c.key, key.name.c_str());
    QRXPDbIndexVector indexes(2);
    EXPECT_EQ(0, db.getIndexes(indexes, QRXString(c.table), QRXString("S"), 0));
    // Every index in these cases has a single column, so the number of rows is also the number of
    // indexes. The two entries present before the call must be gone.
    EXPECT_EQ(c.rows.size(), indexes.size());
  }

  // Catalogs of the new form go through their own reader.
  db.setNewIndexCatalog(1);
  // In this form the columns of an index are packed into one text with the direction in front of
  // each name: "+K1-K2" is K1 ascending and K2 descending. The column count has to be raised to 8
  // along with the flag.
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
  // The second value of the row ends up as the number of tables, 4 here.
  fake.addResult("TS DB1.TS1", {{"0", "4"}});
  QRXPDbTableSpace ts;
  // The record starts with values that contradict the catalog row, including an entry in the
  // partition list, so leftovers would be noticed.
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
  // As with tables, a table space that does not exist is reported by the return value alone; the
  // status stays 0.
  EXPECT_EQ(0, db.queryTableSpace(status, ts, QRXString("NONE"), QRXString("DB1"), 0));
  EXPECT_EQ(0, status);

  // The key has two columns. The cases below differ only in the columns that a new table would
  // have.
  fake.addResult("PKEY S.P", {{"K1", "1"}, {"K2", "2"}});
  QRXPDbTable table;
  table.name = "P";
  table.schema = "S";
  struct Case {
    int partitioned;
    QRXPDbStringVector columns;
    int ok;
  };
  // All key columns must be among the new columns, with the order free and extra columns allowed:
  // A, K2, K1 fits a key of K1 and K2. One absent column is enough to fail, and names are compared
  // with their case, so k1 does not match K1. A table that is not partitioned has no key to fit
  // and gives 0.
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
    // The key is handed back even when the columns do not fit, so the caller can still see it. For
    // an unpartitioned table the catalog is not asked at all.
    EXPECT_EQ(c.partitioned ? 2u : 0u, key.columns.size());
    EXPECT_EQ(c.partitioned ? 1u : 0u, statements().size());
  }
}

// --- drops, partitioning-key clause, logging ----------------------------------------------

TEST_F(Pdb2Test, dropsKeyClausesAndNotLoggedInitially) {
  Pdb2Adapter db(env, dbc);
  QRXPDbTable table;
  // Blanks on both sides of the schema are removed and the quote in the name is doubled, in the
  // statements as well as in the message.
  table.schema = " S ";
  table.name = "T\"1";
  struct Drop {
    char type;
    short status;
    const char* statement;
  };
  // Only 'T' and 'V' have a DROP statement. Another type such as 'A' ends with message 4810 before
  // anything is sent, and then there is no commit either, although it was asked for.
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
  // Old text has to disappear even when the key has no columns. If it stayed, a caller that
  // appends the clause unconditionally would write a foreign key list into its CREATE TABLE.
  QRXString text("old");
  EXPECT_EQ(0, db.getPKeyString(key, text));
  EXPECT_TRUE(text.empty());
  key.columns = {{QRXString("K1"), QRXString()}, {QRXString("K\"2"), QRXString()}};
  EXPECT_EQ(0, db.getPKeyString(key, text));
  // The clause starts with a blank so that it can be appended straight to the closing parenthesis
  // of the column list, as addCreateTableInfo does.
  EXPECT_STREQ(" PARTITIONING KEY(\"K1\", \"K\"\"2\" )", text.c_str());

  fake.clearLog();
  QRXMsg::resetMessage();
  table.type = 'T';
  // The capability is checked first here: the table is of the right type and is still refused,
  // with no statement sent.
  EXPECT_EQ(-2, db.activateNotLoggedInitially(table));
  EXPECT_EQ(4799, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("QRXPDbManager::activateNotLoggedInitially.  The ACTIVATE NOT LOGGED INITIALLY "
            "clause is not supported by this Db Manager.",
            arg(1));
  db.setActivateNLI(1);
  EXPECT_EQ(0, db.activateNotLoggedInitially(table));
  // With the capability on, the type decides. A view is refused with 4708, which carries the type
  // letter.
  table.type = 'V';
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, db.activateNotLoggedInitially(table));
  EXPECT_EQ(4708, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("V", arg(1));
  // Three calls were made and one statement came out. No transaction end follows it: the method
  // leaves that to its caller.
  EXPECT_EQ(Lines({"ExecDirect: ALTER TABLE \"S\".\"T\"\"1\" ACTIVATE NOT LOGGED INITIALLY"}),
            statements());
}

// --- table creation ------------------------------------------------------------------------

const char* const kPdb2Create =
    "ExecDirect: CREATE TABLE \"S\".\"OUT\" (\"AMOUNT\" DECIMAL(10, 2), \"CODE\" CHARACTER(5) FOR "
    "BIT DATA, \"AGE\" INTEGER NOT NULL)";

// The definitions are built by the manager under test, so that their texts are the product's own;
// they must stay in step with the column list in kPdb2Create. The 'B' for CODE is what turns into
// FOR BIT DATA, and 'N' for AGE into NOT NULL.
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
  // Option 0 refuses a name in use, whether by a table or a view. Option 1 drops what is there
  // with the statement for its own type and creates anew. Option 2 keeps an existing table and
  // changes nothing, not even ending the transaction, but a view cannot take rows and is replaced.
  // With the name free, the options lead to the same CREATE.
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
    // The catalog answer is scripted anew in each round, empty when no object exists, because the
    // text of the question is the same for all cases.
    fake.addResult("QT S.OUT", *c.existing ? std::vector<QRXCliFake::Row>{{c.existing}}
                                           : std::vector<QRXCliFake::Row>{});
    fake.clearLog();
    QRXMsg::resetMessage();
    // A fresh record is needed per round, since createTable writes into the one it is given, the
    // stripped schema among other things.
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
      // The type in the message is that of the existing object, not the 'T' that was asked for.
      EXPECT_EQ(c.existing, arg(2));
    }
    EXPECT_EQ(c.changes, changes());
  }
  // Eight creations, two of them refused, have left no statement handle open.
  EXPECT_EQ(2, fake.openHandles());
}

TEST_F(Pdb2Test, createFromDescriptorsWithRemarkAndRollbacks) {
  Pdb2Adapter db(env, dbc);
  Pdb2Column amount("AMOUNT", "DECIMAL", 'Y', 10, 2);
  Pdb2Column age("AGE", "INTEGER", 'N', 4, 0);
  // FLOAT alone does not say how wide the column is; the length in bytes decides. Four bytes
  // become REAL with a length of 7, eight bytes become DOUBLE with 15.
  Pdb2Column f4("F4", "FLOAT", 'Y', 4, 0);
  Pdb2Column f8("F8", "FLOAT", 'Y', 8, 0);
  // A column with a user-defined type is written with that type's schema and name, "APP"."MONEY",
  // and its base type DECIMAL(9, 2) does not show in the statement.
  Pdb2Column money("M", "DECIMAL", 'Y', 9, 2, QRX_FT_UNKNOWN, "MONEY", "APP");
  const QRXPDbColumnDescrList columns = {&amount.column, &age.column, &f4.column, &f8.column,
                                         &money.column};
  QRXPDbColumnDef def;
  ASSERT_EQ(0, db.asColumnInfo(def, f8.column));
  EXPECT_EQ(15, def.length);
  ASSERT_EQ(0, db.asColumnInfo(def, f4.column));
  EXPECT_EQ(QRXPDB_REAL, def.type);
  EXPECT_EQ(7, def.length);

  QRXPDbTable table;
  table.schema = "S";
  table.name = "OUT";
  table.type = 'T';
  // The remark loses its trailing blanks and has its quotes doubled. It is set after the CREATE
  // but before the commit, so table and remark belong to the same transaction.
  EXPECT_EQ(0, db.createTable(table, columns, 0, 0, QRXString("Scores of 'Q1'  "), 1));
  EXPECT_EQ(Lines({"ExecDirect: QT S.OUT",
                   "ExecDirect: CREATE TABLE \"S\".\"OUT\" (\"AMOUNT\" DECIMAL(10, 2), \"AGE\" "
                   "INTEGER NOT NULL, \"F4\" REAL, \"F8\" DOUBLE, \"M\" \"APP\".\"MONEY\")",
                   "ExecDirect: COMMENT ON TABLE \"S\".\"OUT\" IS 'Scores of ''Q1'''",
                   "EndTran: COMMIT"}),
            statements());

  // A column the product cannot write leaves the existing table in place.
  fake.addResult("QT S.OUT", {{"T"}});
  fake.clearLog();
  QRXMsg::resetMessage();
  // Built directly instead of through Pdb2Column, so no type has been resolved for it.
  QRXTarnexColumnDescr untyped("X", "MONEY", "", "", 'Y', 4, 0);
  // Option 1 would replace the table. The column definitions have to be worked out before the
  // DROP, or a column that cannot be written would cost the caller the old table.
  EXPECT_EQ(-2, db.createTable(table, {&amount.column, &untyped}, 1, 0, QRXString(), 1));
  EXPECT_EQ(4799, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("QRXPDbManager::asColumnInfo.  The column's data type cannot be determined.", arg(1));
  EXPECT_TRUE(changes().empty());

  struct Case {
    int commitAfterDrop;
    int commit;
    bool failCreate;
    short status;
    Lines changes;
  };
  const std::string create =
      "ExecDirect: CREATE TABLE \"S\".\"OUT\" (\"AMOUNT\" DECIMAL(10, 2), \"AGE\" INTEGER NOT NULL, "
      "\"F4\" REAL, \"F8\" DOUBLE, \"M\" \"APP\".\"MONEY\")";
  const std::string drop = "ExecDirect: DROP TABLE \"S\".\"OUT\"";
  // With commitAfterDrop the DROP is committed at once, even when the caller asked for no commit.
  // A CREATE that fails afterwards can then no longer bring the old table back, whereas without
  // the flag the rollback covers both statements. A failed creation shows two rollbacks in the
  // log, and the expected lines count both.
  const Case cases[] = {
      {0, 1, true, -2, {drop, create, "EndTran: ROLLBACK", "EndTran: ROLLBACK"}},
      {1, 1, true, -2, {drop, "EndTran: COMMIT", create, "EndTran: ROLLBACK", "EndTran: ROLLBACK"}},
      {0, 0, false, 0, {drop, create}},
      {1, 0, false, 0, {drop, "EndTran: COMMIT", create}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.commitAfterDrop) + " " + std::to_string(c.failCreate));
    db.setCommitAfterDrop(c.commitAfterDrop);
    fake.failing = c.failCreate ? Lines{"CREATE TABLE"} : Lines{};
    fake.clearLog();
    // The table is scripted as existing since the test of the untyped column, so option 1 drops it
    // in each of these rounds.
    EXPECT_EQ(c.status, db.createTable(table, columns, 1, 0, QRXString(), c.commit));
    EXPECT_EQ(c.changes, changes());
  }
  fake.failing.clear();

  struct Refusal {
    char type;
    int option;
    bool noColumns;
    int32_t message;
    Lines args;
    bool rollback;
  };
  // An empty column list is found late enough to end in a rollback, while a wrong type or a view
  // to append to is turned away with the transaction untouched. None of the three gets as far as
  // the DROP, although a table of that name exists.
  const Refusal refusals[] = {{'T', 1, true, 4770, {"S", "OUT", ""}, true},
                              {'X', 1, false, 4708, {"X", "", ""}, false},
                              {'V', 2, false, 4788, {"S", "OUT", "V"}, false}};
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.message);
    fake.clearLog();
    QRXMsg::resetMessage();
    table.type = r.type;
    EXPECT_EQ(-2, db.createTable(table, r.noColumns ? QRXPDbColumnDescrList() : columns, r.option,
                                 0, QRXString(), 1));
    EXPECT_EQ(r.message, QRXMsg::getLastMessageNumber());
    EXPECT_EQ(r.args, Lines({arg(1), arg(2), arg(3)}));
    EXPECT_EQ(r.rollback ? Lines{"EndTran: ROLLBACK"} : Lines{}, changes());
  }
}

TEST_F(Pdb2Test, placementFromTableSpacesAndTheCatalog) {
  Pdb2Adapter db(env, dbc);
  db.setTableSpaces(1);
  // The scripted rows now hold type, table space and database.
  db.tableColumns = 3;
  const QRXPDbColumnDefVector defs = pdb2Definitions(db);
  // Each creation starts from a fresh record in which only the table space may be filled in; the
  // database stays empty, so a value found later comes from the catalog.
  auto newTable = [](const char* tableSpace) {
    QRXPDbTable t;
    t.schema = "S";
    t.name = "OUT";
    t.type = 'T';
    t.tableSpace = tableSpace;
    return t;
  };

  // The replaced table's table space and database.
  fake.addResult("QT S.OUT", {{"T", "TS1", "DB1"}});
  fake.addResult("TS DB1.TS1", {{"0", "3"}});
  QRXPDbTable table = newTable("");
  // No table space is named, so the new table takes the place of the one it replaces. The old
  // location must be read before the DROP, after which the catalog no longer has it.
  EXPECT_EQ(0, db.createTable(table, defs, QRXPDbIndex(), QRXPDbTableSpace(), 1, 0, QRXString(), 1));
  EXPECT_STREQ("TS1", table.tableSpace.c_str());
  EXPECT_STREQ("DB1", table.database.c_str());
  // The table space is also looked up before the DROP. If it turned out not to exist only at the
  // CREATE, the old table would already be gone.
  EXPECT_EQ(Lines({"ExecDirect: QT S.OUT", "ExecDirect: TS DB1.TS1",
                   "ExecDirect: DROP TABLE \"S\".\"OUT\"",
                   std::string(kPdb2Create) + " IN \"TS1\"", "EndTran: COMMIT"}),
            statements());

  // A table space that does not exist, unless the federation product may
  // stand between.
  fake.addResult("QT S.OUT", {});
  // No rows are scripted for the table space NOPE in either round. Without the federation flag the
  // lookup is final and ends in 4803 with nothing changed; with it the name goes into the
  // statement unverified, and the database behind it has the last word.
  for (int linkvane : {0, 1}) {
    SCOPED_TRACE(linkvane);
    db.setLinkvane(linkvane);
    fake.clearLog();
    QRXMsg::resetMessage();
    table = newTable("NOPE");
    EXPECT_EQ(linkvane ? 0 : -2,
              db.createTable(table, defs, QRXPDbIndex(), QRXPDbTableSpace(), 0, 0, QRXString(), 1));
    if (linkvane) {
      EXPECT_EQ(Lines({std::string(kPdb2Create) + " IN \"NOPE\"", "EndTran: COMMIT"}), changes());
    } else {
      EXPECT_EQ(4803, QRXMsg::getLastMessageNumber());
      EXPECT_EQ("\"NOPE\"", arg(1));
      EXPECT_TRUE(changes().empty());
    }
  }

  // Nothing said where: the catalog says where the table went.
  fake.afterwards["CREATE TABLE"] = {"QT S.OUT", {{"T", "USERSPACE1", "DB2"}}};
  fake.clearLog();
  table = newTable("");
  // The catalog is asked twice: first whether the name is free, then, after the CREATE, where the
  // database has put the table. The record comes back filled in, so a caller can go on to use the
  // table space.
  EXPECT_EQ(0, db.createTable(table, defs, QRXPDbIndex(), QRXPDbTableSpace(), 0, 0, QRXString(), 0));
  EXPECT_STREQ("USERSPACE1", table.tableSpace.c_str());
  EXPECT_STREQ("DB2", table.database.c_str());
  EXPECT_EQ(Lines({"ExecDirect: QT S.OUT", kPdb2Create, "ExecDirect: QT S.OUT"}), statements());
}

TEST_F(Pdb2Test, partitioningKeyFromBasedOnReplacedOrHandedOver) {
  Pdb2Adapter db(env, dbc);
  db.setNodeGroups(1);
  db.tableColumns = 2;  // type and node group
  const QRXPDbColumnDefVector defs = pdb2Definitions(db);
  fake.addResult("QT S.BASE", {{"T", "NG1"}});
  // A null node group marks a table that exists but is not partitioned, so PLAIN has no key to
  // pass on.
  fake.addResult("QT S.PLAIN", {{"T", QRXCliFake::Value::null()}});
  fake.addResult("PKEY S.BASE", {{"AMOUNT", "1"}});
  fake.addResult("PKEY S.OUT", {{"CODE", "1"}});
  // AGE is one of the new table's columns; ZZ in the second key is not, which makes that key
  // unusable.
  QRXPDbIndex handed;
  handed.columns = {{QRXString("AGE"), QRXString()}};
  QRXPDbIndex foreign;
  foreign.columns = {{QRXString("ZZ"), QRXString()}};
  struct Case {
    const char* label;
    const char* basedOn;        // table form; else the table-space form with key
    const QRXPDbIndex* key;
    const char* existing;       // node group of an existing table, null for none
    const char* otherKey;       // PKEY S.BASE of this case, null: as scripted
    int partitioning;
    int byDefault;
    const char* clause;
    Lines keys;
  };
  // The based-on table's key is used when it is partitioned and its columns are in the new table.
  // If the based-on table is unpartitioned, the replaced table's key is taken, here CODE. A key
  // that does not fit gives no clause, and only a product that partitions by default still gets
  // the createPartitioningKey call, with an empty key. The last digit recorded is 1 only for a key
  // that the caller handed over.
  const Case cases[] = {
      {"based-on key", "BASE", nullptr, nullptr, nullptr, 1, 0, " PARTITIONING KEY(\"AMOUNT\" )",
       {"OUT:AMOUNT :0"}},
      {"based-on key not in the columns", "BASE", nullptr, nullptr, "ZZ", 1, 0, "", {}},
      {"the product's default", "BASE", nullptr, nullptr, "ZZ", 1, 1, "", {"OUT::0"}},
      {"replaced table's key", "PLAIN", nullptr, "NG2", nullptr, 1, 0,
       " PARTITIONING KEY(\"CODE\" )", {"OUT:CODE :0"}},
      {"handed over", nullptr, &handed, nullptr, nullptr, 2, 0, " PARTITIONING KEY(\"AGE\" )",
       {"OUT:AGE :1"}},
      {"handed over, not in the columns", nullptr, &foreign, nullptr, nullptr, 1, 0, "", {}},
      {"no partitioning", "BASE", nullptr, nullptr, nullptr, 0, 0, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Set again in every round, so the ZZ of one case does not carry over into the next.
    fake.addResult("PKEY S.BASE", {{c.otherKey ? c.otherKey : "AMOUNT", "1"}});
    fake.addResult("QT S.OUT", c.existing ? std::vector<QRXCliFake::Row>{{"T", c.existing}}
                                          : std::vector<QRXCliFake::Row>{});
    db.setPartitionsByDefault(c.byDefault);
    // The adapter outlives the rounds and would otherwise collect the calls of all the cases.
    db.keysCreated.clear();
    fake.clearLog();
    QRXPDbTable table;
    table.schema = "S";
    table.name = "OUT";
    table.type = 'T';
    // Two forms of createTable are covered: one reads the key from a based-on table, the other is
    // given it. The case decides by whether it names a based-on table.
    const short status =
        c.basedOn ? db.createTable(table, defs, QRXString("S"), QRXString(c.basedOn), 1,
                                   c.partitioning, QRXString(), 0)
                  : db.createTable(table, defs, *c.key, QRXPDbTableSpace(), 1, c.partitioning,
                                   QRXString(), 0);
    EXPECT_EQ(0, status);
    Lines creates;
    // Only the CREATE lines are compared, as the case with an existing table also has a DROP in
    // the log.
    for (const auto& l : changes())
      if (l.rfind("ExecDirect: CREATE", 0) == 0) creates.push_back(l);
    EXPECT_EQ(Lines({std::string(kPdb2Create) + c.clause}), creates);
    EXPECT_EQ(c.keys, db.keysCreated);
  }
}

TEST_F(Pdb2Test, uniqueIndexNames) {
  Pdb2Adapter db(env, dbc);
  struct Case {
    const char* name;
    QRXPDbStringVector taken;
    const char* result;
  };
  // A suffix is added even when nothing is taken; whether one is needed is the caller's decision.
  // Short names are simply extended, longer ones cut: 17 letters shrink to 16 plus "_1", making
  // 18, while a name of 20 keeps its length with 18 plus "_1". When _1 to _9 are taken, the
  // two-digit counter costs one more letter: 15 plus "_10" is 18 again. An empty name counts on
  // from "_1".
  const Case cases[] = {
      {"IDX", {QRXString("IDX_1")}, "IDX_2"},
      {"IDX", {}, "IDX_1"},
      {"ABCDEFGHIJKLMNOPQRST", {}, "ABCDEFGHIJKLMNOPQR_1"},
      {"ABCDEFGHIJKLMNOPQ", {}, "ABCDEFGHIJKLMNOP_1"},
      {"ABCDEFGHIJKLMNOPQR",
       {QRXString("ABCDEFGHIJKLMNOP_1"), QRXString("ABCDEFGHIJKLMNOP_2"),
        QRXString("ABCDEFGHIJKLMNOP_3"), QRXString("ABCDEFGHIJKLMNOP_4"),
        QRXString("ABCDEFGHIJKLMNOP_5"), QRXString("ABCDEFGHIJKLMNOP_6"),
        QRXString("ABCDEFGHIJKLMNOP_7"), QRXString("ABCDEFGHIJKLMNOP_8"),
        QRXString("ABCDEFGHIJKLMNOP_9")},
       "ABCDEFGHIJKLMNO_10"},
      {"", {QRXString("_1")}, "_2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QRXString name(c.name);
    // The new name is both returned and written into the argument.
    EXPECT_STREQ(c.result, db.createUniqueName(name, c.taken).c_str());
    EXPECT_STREQ(c.result, name.c_str());
  }
}

TEST_F(Pdb2Test, createIndexKeepsNamesUniqueInTheSchema) {
  Pdb2Adapter db(env, dbc);
  fake.addResult("SELECT NAME FROM SYSCORE.SYSINDEXES WHERE TBCREATOR = 'S' FOR FETCH ONLY",
                 {{"IX1"}, {"OTHER"}});
  QRXPDbTable table;
  table.schema = " S";
  table.name = "OUT";
  QRXPDbIndex index;
  // This name is in the scripted catalog, so the index cannot be created under it.
  index.name = "IX1";
  index.unique = 1;
  index.primaryKey = 1;
  // The ordering decides how a column is used: ASC and DESC are key columns, and INC is left out
  // of the column list of CREATE INDEX.
  index.columns = {{QRXString("A"), QRXString("ASC")},
                   {QRXString("B"), QRXString("DESC")},
                   {QRXString("C"), QRXString("INC")}};
  QRXPDbStringVector known;
  // The list of known names is empty, so it is read from the catalog once. The name made up,
  // IX1_1, is added to it, and the following calls work from the list without asking again.
  EXPECT_EQ(0, db.createIndex(table, index, known));
  EXPECT_STREQ("IX1_1", index.name.c_str());
  // The call before has renamed the index in place, so the taken name must be put back to provoke
  // another clash. The next free one is IX1_2.
  index.name = "IX1";
  EXPECT_EQ(0, db.createIndex(table, index, known));
  EXPECT_STREQ("IX1_2", index.name.c_str());
  index.name = "IX1";
  // The extra 1 yields a plain index: no UNIQUE and no ALTER TABLE for the primary key, although
  // the record has both set. The naming works as before.
  EXPECT_EQ(0, db.internalCreateIndex(table, index, 1, known));
  QRXPDbIndex fresh;
  fresh.name = "NEW";
  fresh.columns = {{QRXString("A"), QRXString("ASC")}};
  EXPECT_EQ(0, db.createIndex(table, fresh, known));
  EXPECT_EQ(Lines({"IX1", "OTHER", "IX1_1", "IX1_2", "IX1_3"}),
            Lines(known.begin(), known.end())) << "a free name is used and not added";
  // The SELECT appears once for four indexes. Each primary key follows directly after its own
  // index.
  EXPECT_EQ(
      Lines({"ExecDirect: SELECT NAME FROM SYSCORE.SYSINDEXES WHERE TBCREATOR = 'S' FOR FETCH ONLY",
             "ExecDirect: CREATE UNIQUE INDEX \"S\".\"IX1_1\" ON \"S\".\"OUT\" (\"A\" ASC, \"B\" DESC)",
             "ExecDirect: ALTER TABLE \"S\".\"OUT\" ADD PRIMARY KEY (\"A\", \"B\", \"C\")",
             "ExecDirect: CREATE UNIQUE INDEX \"S\".\"IX1_2\" ON \"S\".\"OUT\" (\"A\" ASC, \"B\" DESC)",
             "ExecDirect: ALTER TABLE \"S\".\"OUT\" ADD PRIMARY KEY (\"A\", \"B\", \"C\")",
             "ExecDirect: CREATE INDEX \"S\".\"IX1_3\" ON \"S\".\"OUT\" (\"A\" ASC, \"B\" DESC)",
             "ExecDirect: CREATE INDEX \"S\".\"NEW\" ON \"S\".\"OUT\" (\"A\" ASC)"}),
      statements());

  // No key column: nothing runs.
  fake.clearLog();
  QRXMsg::resetMessage();
  QRXPDbIndex empty;
  empty.name = "IX0";
  // With INC as its only column, the index has no key column. That is noticed before the names are
  // read, so even the catalog query is left out and the list stays empty for the next call.
  empty.columns = {{QRXString("C"), QRXString("INC")}};
  QRXPDbStringVector none;
  EXPECT_EQ(-2, db.createIndex(table, empty, none));
  EXPECT_EQ(4772, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(Lines({"IX0", "S", "OUT"}), Lines({arg(1), arg(2), arg(3)}));
  EXPECT_TRUE(fake.log().empty());

  // Without a schema the names are plain and the current user's are read.
  QRXPDbTable plain;
  plain.name = "OUT";
  // The list is still empty, so names are read again. An empty schema means the current user for
  // the question but no qualifier in the statement, which leaves the placement of the index to the
  // database.
  EXPECT_EQ(0, db.createIndex(plain, fresh, none));
  EXPECT_EQ(Lines({"ExecDirect: SELECT NAME FROM SYSCORE.SYSINDEXES WHERE TBCREATOR = 'ALICE' FOR "
                   "FETCH ONLY",
                   "ExecDirect: CREATE INDEX \"NEW\" ON \"OUT\" (\"A\" ASC)"}),
            statements());
}

TEST_F(Pdb2Test, alterTableCopiesTheIndexesThatFit) {
  Pdb2Adapter db(env, dbc);
  // name, schema, count, rule, column, sequence, ordering
  fake.addResult("IX S.BASE", {{"IXA", "S", "1", "D", "A1", "1", "A"},
                               {"IXB", "S", "2", "U", "B1", "1", "A"},
                               {"IXB", "S", "2", "U", "ZZ", "2", "A"},
                               {"IXC", "S", "1", "P", "C1", "1", "D"}});
  // ZZ is left out of the list, so IXB, which has ZZ as its second column, does not fit.
  const QRXPDbStringVector columns{QRXString("A1"), QRXString("B1"), QRXString("C1")};
  const std::string names =
      "ExecDirect: SELECT NAME FROM SYSCORE.SYSINDEXES WHERE TBCREATOR = 'S' FOR FETCH ONLY";
  const std::string ixa = "ExecDirect: CREATE INDEX \"S\".\"IXA\" ON \"S\".\"OUT\" (\"A1\" ASC)";
  const std::string ixb =
      "ExecDirect: CREATE UNIQUE INDEX \"S\".\"IXB\" ON \"S\".\"OUT\" (\"B1\" ASC, \"ZZ\" ASC)";
  const std::string ixc = "ExecDirect: CREATE UNIQUE INDEX \"S\".\"IXC\" ON \"S\".\"OUT\" (\"C1\" DESC)";
  const std::string pk = "ExecDirect: ALTER TABLE \"S\".\"OUT\" ADD PRIMARY KEY (\"C1\")";
  struct Case {
    const char* label;
    const char* source;
    bool allColumns;
    int option;
    const char* failing;
    short status;
    int32_t message;
    Lines statements;
  };
  // An index is copied only if its columns are all in the list; an empty list switches that test
  // off, so IXB is copied as well. Appending leaves the indexes alone and does not even read them.
  // A copy that fails is no failure of the call: the status stays 0 and warning 2321 names the
  // index, or "unknown" when the catalog could not be read. The rollback then also takes back IXA,
  // created just before.
  const Case cases[] = {
      // The schema has no index yet: its names are read before each creation.
      {"fitting indexes", "BASE", false, 1, nullptr, 0, 0,
       {"ExecDirect: IX S.BASE", names, ixa, names, ixc, pk, "EndTran: COMMIT"}},
      {"no column list", "BASE", true, 0, nullptr, 0, 0,
       {"ExecDirect: IX S.BASE", names, ixa, names, ixb, names, ixc, pk, "EndTran: COMMIT"}},
      {"appending", "BASE", false, 2, nullptr, 0, 0, {"EndTran: COMMIT"}},
      {"no indexes", "NONE", false, 1, nullptr, 0, 0, {"ExecDirect: IX S.NONE", "EndTran: COMMIT"}},
      {"a failing copy", "BASE", false, 1, "CREATE UNIQUE", 0, 2321,
       {"ExecDirect: IX S.BASE", names, ixa, names, ixc, "EndTran: ROLLBACK",
        "EndTran: ROLLBACK"}},
      {"a failing catalog", "BASE", false, 1, "IX S.BASE", 0, 2321,
       {"ExecDirect: IX S.BASE", "EndTran: ROLLBACK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fake.failing = c.failing ? Lines{c.failing} : Lines{};
    fake.clearLog();
    QRXMsg::resetMessage();
    QRXPDbTable table;
    table.schema = "S ";
    // The trailing blank in the schema must not reach the statements, which expect plain "S".
    table.name = "OUT";
    EXPECT_EQ(c.status, db.alterTable(table, c.allColumns ? QRXPDbStringVector() : columns,
                                      QRXString("S"), QRXString(c.source), c.option, 1));
    EXPECT_EQ(c.statements, statements());
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber());
    if (c.message) {
      // The first letter of the refused statement tells the two cases apart: "CREATE UNIQUE" fails
      // at IXC, while "IX S.BASE" fails before an index name is known.
      EXPECT_EQ(Lines({c.failing[0] == 'C' ? "IXC" : "unknown", "S", "OUT"}),
                Lines({arg(1), arg(2), arg(3)}));
      EXPECT_EQ(QRX_SEV_WARNING, QRXMsg::worstExceptionCode());
    }
  }
}

TEST_F(Pdb2Test, appendingCreationCopiesIndexesAndAFailedCopyFailsIt) {
  Pdb2Adapter db(env, dbc);
  // BASE exists and OUT is not scripted, so even with option 2 the table has to be created first.
  fake.addResult("QT S.BASE", {{"T"}});
  fake.addResult("IX S.BASE", {{"IXA", "S", "1", "D", "AMOUNT", "1", "A"}});
  const QRXPDbColumnDefVector defs = pdb2Definitions(db);
  const std::string ixa = "ExecDirect: CREATE INDEX \"S\".\"IXA\" ON \"S\".\"OUT\" (\"AMOUNT\" ASC)";
  struct Case {
    int option;
    const char* failing;
    short status;
    Lines changes;
  };
  // Option 2 copies the indexes along with the creation and commits once after both. Option 1
  // leaves them out, so the caller can call alterTable when it wants them. In contrast to
  // alterTable, a failed copy makes the whole creation fail, and the table is rolled back with it.
  const Case cases[] = {
      {2, nullptr, 0, {kPdb2Create, ixa, "EndTran: COMMIT"}},
      {1, nullptr, 0, {kPdb2Create, "EndTran: COMMIT"}},
      {2, "CREATE INDEX", -2, {kPdb2Create, ixa, "EndTran: ROLLBACK", "EndTran: ROLLBACK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    fake.failing = c.failing ? Lines{c.failing} : Lines{};
    fake.clearLog();
    QRXMsg::resetMessage();
    QRXPDbTable table;
    table.schema = "S";
    table.name = "OUT";
    table.type = 'T';
    EXPECT_EQ(c.status, db.createTable(table, defs, QRXString("S"), QRXString("BASE"), c.option, 0,
                                       QRXString(), 1));
    EXPECT_EQ(c.changes, changes());
    if (c.failing) {
      EXPECT_EQ(2303, QRXMsg::getLastMessageNumber()) << "the cause, not a warning";
    }
  }
  fake.failing.clear();
  QRXMsg::resetMessage();
  QRXPDbTable table;
  table.schema = "S";
  table.name = "OUT";
  table.type = 'T';
  // The based-on table has to exist even where its indexes are not wanted. The message names that
  // table and not the one to be created.
  EXPECT_EQ(-2, db.createTable(table, defs, QRXString("S"), QRXString("MISSING"), 1, 0,
                               QRXString(), 1));
  EXPECT_EQ(4792, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(Lines({"S", "MISSING", ""}), Lines({arg(1), arg(2), arg(3)}));
}

// PostgreSQL as a product: its own catalog texts over the test catalog
// views, and index names that CREATE INDEX takes without a schema.
class Pdb2PgAdapter : public Pdb2Adapter {
 public:
  using Pdb2Adapter::Pdb2Adapter;
  // The names go in as literals compared with catalog columns, not as delimited identifiers, so
  // they are matched in their exact case.
  short sql4QueryTable(const QRXPDbTable& t, QRXString& sql, int& columns) override {
    sql = QRXString("SELECT TYPE FROM SYSVIEWS.TABLES WHERE TABSCHEMA = ") + sql4Literal(t.schema, 0) +
          " AND TABNAME = " + sql4Literal(t.name, 0);
    columns = 1;
    return 0;
  }
  // Fixed values fill the positions that the test catalog has no column for. The code page must
  // not be 0, or each text column would be described as FOR BIT DATA. The order by column number
  // keeps the definitions in the order of the table.
  short sql4ColumnDefs(const QRXString& s, const QRXString& t, const QRXString& c, QRXString& sql,
                       int& columns) override {
    sql = QRXString("SELECT NAME, COLTYPE, LENGTH, SCALE, NULLS, 0, 1208, 'X', COLNO FROM "
                    "SYSCORE.SYSCOLUMNS WHERE TBCREATOR = ") +
          sql4Literal(s, 0) + " AND TBNAME = " + sql4Literal(t, 0);
    if (!c.empty()) sql += QRXString(" AND NAME = ") + sql4Literal(c, 0);
    sql += " ORDER BY COLNO";
    columns = 9;
    return 0;
  }
  // PostgreSQL stores an index's columns as an array, and unnest with ordinality turns it into one
  // row per column. The position counts from 1 but indoption from 0, hence ord - 1; its lowest bit
  // marks a descending column. A primary key is tested for first, because its index is unique as
  // well. The order by name and position keeps an index's rows together and its columns in
  // sequence.
  short sql4Indexes(const QRXString& s, const QRXString& t, QRXString& sql,
                    int& columns) override {
    sql = QRXString(
              "SELECT ic.relname, n.nspname, x.indnatts,"
              " CASE WHEN x.indisprimary THEN 'P' WHEN x.indisunique THEN 'U' ELSE 'D' END,"
              " a.attname, k.ord,"
              " CASE WHEN (x.indoption[k.ord - 1] & 1) = 1 THEN 'D' ELSE 'A' END"
              " FROM pg_index x JOIN pg_class ic ON ic.oid = x.indexrelid"
              " JOIN pg_class t ON t.oid = x.indrelid"
              " JOIN pg_namespace n ON n.oid = t.relnamespace"
              " CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, ord)"
              " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum"
              " WHERE n.nspname = ") +
          sql4Literal(s, 0) + " AND t.relname = " + sql4Literal(t, 0) +
          " ORDER BY ic.relname, k.ord";
    columns = 7;
    return 0;
  }
  // PostgreSQL puts an index into the schema of its table and accepts no schema in front of the
  // new name. Only the qualifier right after INDEX is cut out: INDEX "QRXT"."X" ON "QRXT"."T"
  // becomes INDEX "X" ON "QRXT"."T". The table must keep its schema, or it would be looked up in
  // the search path.
  short addCreateIndexInfo(const QRXPDbTable& t, const QRXPDbIndex&, QRXString& sql) override {
    std::string text = sql.c_str();
    const std::string qualified = std::string("INDEX ") +
                                  qrxDelimitIdentifier(t.schema.c_str()).c_str() + ".";
    const size_t at = text.find(qualified);
    if (at != std::string::npos) text.replace(at, qualified.size(), "INDEX ");
    sql = QRXString(text.c_str());
    return 0;
  }
};

class OdbcPdb2Test : public SqlScriptFixture {
 protected:
  void SetUp() override {
    SqlScriptFixture::SetUp();
    QRX_NEED_TEST_PG();
    // The process number in the names keeps test runs that share a server and the QRXT schema out
    // of each other's way.
    const std::string id = std::to_string(getpid());
    based = "B" + id;
    created = "N" + id;
    view = "V" + id;
    other = "O" + id;
    // Anything left under these names is dropped first. The second table exists for its index: it
    // occupies the based-on index's name with "_1" added, so that a copy has to go on to "_2". The
    // view is there to be replaced by a table later.
    ASSERT_EQ(0, qrxTestPgRun(
                     "CREATE SCHEMA IF NOT EXISTS \"QRXT\";" + dropAll() +
                     "CREATE TABLE \"QRXT\".\"" + based + "\" (\"ID\" INTEGER NOT NULL,"
                     " \"NAME\" VARCHAR(20), \"AMT\" NUMERIC(9,2),"
                     " CONSTRAINT \"" + based + "_PK\" PRIMARY KEY (\"ID\"));"
                     "CREATE INDEX \"" + based + "_IX\" ON \"QRXT\".\"" + based +
                     "\" (\"NAME\" DESC, \"ID\");"
                     "CREATE TABLE \"QRXT\".\"" + other + "\" (\"X\" INTEGER);"
                     "CREATE INDEX \"" + based + "_IX_1\" ON \"QRXT\".\"" + other + "\" (\"X\");"
                     "CREATE VIEW \"QRXT\".\"" + view + "\" AS SELECT * FROM \"QRXT\".\"" +
                     based + "\";"));
    // The base class's catalog texts end in FOR FETCH ONLY, a clause PostgreSQL does not accept.
    // The setting is static and would outlast this test, so TearDown switches it off again.
    QRXCli::setFetchOnlyFilter(true);
  }
  void TearDown() override {
    QRXCli::setFetchOnlyFilter(false);
    qrxTestPgRun(dropAll());
    dropMessages();
  }
  // Views before tables, whatever each name is now.
  std::string dropAll() const {
    // The test turns the view into a table, so the kind is read from the catalog instead of being
    // assumed. Sorting by relkind in descending order puts 'v' before 'r', as the view depends on
    // the based-on table. IF EXISTS covers an object that an earlier CASCADE has already removed.
    return "DO $$ DECLARE r record; BEGIN FOR r IN SELECT c.relname, c.relkind FROM pg_class c"
           " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'QRXT'"
           " AND c.relkind IN ('r', 'v') AND c.relname IN ('" + view + "', '" + created + "', '" +
           other + "', '" + based + "') ORDER BY c.relkind DESC LOOP"
           " EXECUTE format('DROP %s IF EXISTS %I.%I CASCADE', CASE r.relkind WHEN 'v'"
           " THEN 'VIEW' ELSE 'TABLE' END, 'QRXT', r.relname); END LOOP; END $$;";
  }
  std::string based, created, view, other;
};

TEST_F(OdbcPdb2Test, aTableCreatedLikeAnotherReplacedAndAppendedTo) {
  short status = 0;
  QRXTarnexDatabaseDescrCS conn(status, 0, kQrxTestPgDsn);
  ASSERT_EQ(1, conn.DbConnect()) << QRXMsg::getLastMessage().c_str();
  {
    // The adapter lives in a block of its own, so it is gone before the connection it works on is
    // ended.
    Pdb2PgAdapter db(conn.getHenv(), conn.getHdbc());
    const QRXString schema("QRXT");
    QRXPDbColumnDefVector defs;
    ASSERT_EQ(0, db.getColumnDefs(defs, QRXString(based.c_str()), schema, 1))
        << QRXMsg::getLastMessage().c_str();
    // The column created as NUMERIC is read back as DECIMAL, the product-neutral name. The
    // definitions are used both to create the tables and to check the results.
    const Lines expectedDefs = {"\"ID\" INTEGER NOT NULL", "\"NAME\" VARCHAR(20)",
                                "\"AMT\" DECIMAL(9, 2)"};
    auto definitions = [&](const std::string& table) {
      QRXPDbColumnDefVector d;
      EXPECT_EQ(0, db.getColumnDefs(d, QRXString(table.c_str()), schema, 1));
      Lines out;
      for (const auto& c : d) out.push_back(c.definition.c_str());
      return out;
    };
    ASSERT_EQ(expectedDefs, definitions(based));
    // Each index as "name rule: column ordering, ...".
    auto indexes = [&](const std::string& table) {
      QRXPDbIndexVector list;
      EXPECT_EQ(0, db.getIndexes(list, QRXString(table.c_str()), schema, 1));
      Lines out;
      for (const auto& i : list) {
        // The primary key is asked for first because its index counts as unique too.
        std::string s = std::string(i.name.c_str()) + (i.primaryKey ? " P:" : i.unique ? " U:" : " D:");
        for (const auto& c : i.columns)
          s += std::string(" ") + c.name.c_str() + " " + c.ordering.c_str();
        out.push_back(s);
      }
      return out;
    };
    // The count comes back as text through the reader for name lists. A "?" marks an empty answer,
    // so the lambda does not read beyond the end of the list.
    auto rows = [&](const std::string& table) {
      QRXPDbStringVector n;
      EXPECT_EQ(0, db.getNamesUsingQuery(
                       n, 1, QRXString(("SELECT COUNT(*) FROM \"QRXT\".\"" + table + "\"").c_str())));
      return n.empty() ? std::string("?") : std::string(n[0].c_str());
    };
    auto newTable = [&](const std::string& name) {
      QRXPDbTable t;
      t.schema = schema;
      t.name = name.c_str();
      t.type = 'T';
      return t;
    };

    // Created like the based-on table with its indexes: the names the
    // schema has already are skipped.
    QRXPDbTable table = newTable(created);
    // The table does not exist yet, so the append option creates it and copies the indexes in the
    // same call.
    ASSERT_EQ(0, db.createTable(table, defs, schema, QRXString(based.c_str()), QRX_APPEND_TO_TABLE,
                                1, QRXString("Scores of 'Q1'"), 1))
        << QRXMsg::getLastMessage().c_str();
    short found = 0;
    QRXPDbTable read;
    EXPECT_EQ(1, db.queryTable(found, read, QRXString(created.c_str()), schema, 1));
    EXPECT_EQ('T', read.type);
    EXPECT_EQ(expectedDefs, definitions(created));
    // Two indexes become three. The plain one skips the names held by the based-on table and the
    // helper table and ends at "_2"; the copied key index becomes "_1" and is merely unique. The
    // third is the index PostgreSQL makes itself for ADD PRIMARY KEY, named after the table with
    // "_pkey".
    EXPECT_EQ(Lines({based + "_IX_2 D: NAME DESC ID ASC", based + "_PK_1 U: ID ASC",
                     created + "_pkey P: ID ASC"}),
              indexes(created));
    QRXPDbIndex key;
    EXPECT_EQ(1, db.queryCandidateKey(found, key, QRXString(created.c_str()), schema, 1));
    // Two unique indexes cover the column; the one of the primary key must be chosen even though
    // the other sorts first.
    EXPECT_EQ(created + "_pkey", key.name.c_str());
    QRXPDbStringVector remark;
    // The remark is read back from the server. The table name sits inside a literal that is cast
    // to regclass, so it needs its own double quotes there to keep its capitals.
    EXPECT_EQ(0, db.getNamesUsingQuery(
                     remark, 1,
                     QRXString(("SELECT obj_description('\"QRXT\".\"" + created +
                                "\"'::regclass, 'pg_class')")
                                   .c_str())));
    EXPECT_EQ(Lines({"Scores of 'Q1'"}), Lines(remark.begin(), remark.end()));

    // Appending keeps the table and its rows.
    ASSERT_EQ(0, db.executeSql(QRXString(("INSERT INTO \"QRXT\".\"" + created +
                                          "\" VALUES (1, 'A', 1.5)").c_str()),
                               1));
    table = newTable(created);
    EXPECT_EQ(0, db.createTable(table, defs, schema, QRXString(based.c_str()), QRX_APPEND_TO_TABLE,
                                1, QRXString(), 1));
    EXPECT_EQ("1", rows(created));
    // Still three: a second append must not copy the indexes again under yet other names.
    EXPECT_EQ(3u, indexes(created).size());

    // Creating over it is refused before anything changes.
    QRXMsg::resetMessage();
    table = newTable(created);
    // A refusal with 4771 that had already dropped the table would show in the row count, which is
    // still 1 after it.
    EXPECT_EQ(-2, db.createTable(table, defs, schema, QRXString(based.c_str()),
                                 QRX_CREATE_NEW_TABLE, 1, QRXString(), 1));
    EXPECT_EQ(4771, QRXMsg::getLastMessageNumber());
    EXPECT_EQ("1", rows(created));

    // Replacing gives an empty table with the columns and no indexes; the
    // copy then takes the names that are free again.
    table = newTable(created);
    EXPECT_EQ(0, db.createTable(table, defs, schema, QRXString(based.c_str()), QRX_REPLACE_TABLE,
                                1, QRXString(), 1))
        << QRXMsg::getLastMessage().c_str();
    EXPECT_EQ("0", rows(created));
    EXPECT_EQ(expectedDefs, definitions(created));
    // The old indexes went with the dropped table, and replacing copies none, so the names they
    // held are free again.
    EXPECT_TRUE(indexes(created).empty());
    QRXPDbStringVector names;
    for (const auto& d : defs) names.push_back(d.name);
    // The column list comes from the definitions, so every index of the based-on table fits. The
    // expected names equal those of the first creation, which shows that the numbering does not
    // run on.
    EXPECT_EQ(0, db.alterTable(table, names, schema, QRXString(based.c_str()), QRX_REPLACE_TABLE, 1));
    EXPECT_EQ(Lines({based + "_IX_2 D: NAME DESC ID ASC", based + "_PK_1 U: ID ASC",
                     created + "_pkey P: ID ASC"}),
              indexes(created));

    // A view of the name is replaced by a table when appending.
    table = newTable(view);
    EXPECT_EQ(1, db.queryTable(found, read, QRXString(view.c_str()), schema, 1));
    EXPECT_EQ('V', read.type);
    // Appending normally keeps what is there, but a view is dropped and a table takes its name. No
    // based-on table is given, so no indexes are copied.
    EXPECT_EQ(0, db.createTable(table, defs, QRXPDbIndex(), QRXPDbTableSpace(), QRX_APPEND_TO_TABLE,
                                0, QRXString(), 1))
        << QRXMsg::getLastMessage().c_str();
    EXPECT_EQ(1, db.queryTable(found, read, QRXString(view.c_str()), schema, 1));
    EXPECT_EQ('T', read.type);
    EXPECT_EQ(expectedDefs, definitions(view));
  }
  EXPECT_EQ(1, conn.DbTerminate());
}

}  // namespace
