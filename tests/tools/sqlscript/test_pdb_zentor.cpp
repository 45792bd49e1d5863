// The mainframe adapter on the scripted fake: its settings, its catalog
// texts (golden files), values and types, storage groups, table spaces,
// index options, drops and replacements, partitioning keys and the WHERE
// clauses of parallel readers.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCliFake.h"
#include "QRXMsg.h"
#include "QRXPDbZentor.h"
#include "QRXTarnexTableDescr.h"
#include "qrx_test_data.h"
#include "test_sqlscript_support.h"

namespace {

// The adapter with the capability the mainframe never has, for its refusal.
class ZentorProbe final : public QRXPDbZentor {
 public:
  using QRXPDbZentor::QRXPDbZentor;
  // Turns on the inherited flag that makes sql4ColumnDefs refuse its work. Set it last in a test,
  // because it stays on for as long as the adapter lives.
  void setUdts(int on) { supportsUdts = on; }
};

// Reads the expected SQL of one golden file. A file that cannot be opened gives an empty string,
// so a misspelt name shows up as a failed comparison and not as an error about the file.
std::string zentorGolden(const char* name) {
  // Binary mode keeps the bytes as they are stored, so that no line end conversion can change the
  // expected text.
  std::ifstream in(std::string(qrxTestDataDir()) + "/sqlscript/zentor/" + name + ".sql",
                   std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  // Takes off a single final newline, the one an editor leaves at the end of a file. Trailing
  // blanks and further newlines stay, and count in the comparison.
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// QRX_STOGROUP_PREFIX for one test.
class ZentorPrefix {
 public:
  // Null and "" are different cases: null removes the variable, while "" leaves it set but empty.
  // The storage group test uses both.
  explicit ZentorPrefix(const char* value) {
    if (value)
      setenv(kQRXStogroupPrefixVariable, value, 1);
    else
      unsetenv(kQRXStogroupPrefixVariable);
  }
  // The variable is removed, not put back to its earlier value. When an inner guard ends, the
  // prefix of an outer one is gone too, so a test that still needs a prefix after such a block
  // must make a new guard.
  ~ZentorPrefix() { unsetenv(kQRXStogroupPrefixVariable); }
  // A copy would remove the variable at its own end while the first guard is still in use.
  ZentorPrefix(const ZentorPrefix&) = delete;
  ZentorPrefix& operator=(const ZentorPrefix&) = delete;
};

// The quantities are the values printed after PRIQTY and SECQTY. The limit key is SQL text with
// its quotes, such as 'M' in quotes for an index partition; table space partitions leave it empty.
QRXPDbPartition zentorPartition(int number, int primary, int secondary, const char* key = "") {
  QRXPDbPartition p;
  p.number = number;
  p.primaryQuantity = primary;
  p.secondaryQuantity = secondary;
  p.limitKey = key;
  return p;
}

// The group query for the prefix SG, which tests use as the key for scripted rows, so it must
// match the adapter's text to the blank. The second pattern is the prefix and six blanks, eight
// characters in all, and keeps out a group named just SG.
const char* const kZentorGroupsSql =
    "SELECT NAME FROM SYSCORE.SYSSTOGROUP WHERE NAME LIKE 'SG%' AND NAME NOT LIKE 'SG      ' "
    "FOR FETCH ONLY";

// Gives each test its own adapter on the scripted connection. Tests script catalog rows with
// fake.addResult, clear the log, make one call on db, then compare the statements in the log with
// the expected ones.
class ZentorTest : public SqlScriptFakeFixture<QRXCliFake> {
 protected:
  // The base fixture goes first because the adapter is built on its env and dbc.
  void SetUp() override {
    SqlScriptFakeFixture::SetUp();
    // A prefix set in the shell that starts the tests would otherwise change which storage groups
    // the adapter names.
    unsetenv(kQRXStogroupPrefixVariable);
    db = new ZentorProbe(env, dbc);
    // The constructor itself runs a SET statement, which would otherwise appear in the first
    // executed() or changes() of a test.
    fake.clearLog();
  }
  // The adapter was built on the handles of the base fixture, so it is deleted before the base
  // teardown.
  void TearDown() override {
    delete db;
    SqlScriptFakeFixture::TearDown();
  }
  // The statements run, in order.
  std::vector<std::string> executed() const {
    std::vector<std::string> out;
    // The log also holds other calls, such as "EndTran: COMMIT", and these are skipped. The tag
    // "ExecDirect: " is 12 characters long, so substr(12) leaves the bare statement.
    for (const std::string& line : fake.log())
      if (line.rfind("ExecDirect: ", 0) == 0) out.push_back(line.substr(12));
    return out;
  }
  // The statements run that are not catalog queries.
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    // Both spellings are needed because the column definition query starts with a blank. Commits
    // are not in this list either; tests that care about them look in fake.log().
    for (const std::string& s : executed())
      if (s.rfind("SELECT", 0) != 0 && s.rfind(" SELECT", 0) != 0) out.push_back(s);
    return out;
  }
  // The catalog row of a table space: PARTITIONS, NTABLES, DBNAME, BPOOL,
  // CLOSERULE, IMPLICIT; its partition rows come from the second query.
  void scriptTableSpace(const char* db, const char* name, const char* parts, const char* tables,
                        const char* implicit, std::vector<QRXCliFake::Row> partitionRows) {
    // Here db is the database name and hides the adapter member. Buffer pool and close rule are
    // fixed at BP0 and N, which is why a table space remade from these rows is expected with
    // BUFFERPOOL BP0 CLOSE NO.
    fake.addResult(std::string("SELECT PARTITIONS, NTABLES, DBNAME, BPOOL, CLOSERULE, IMPLICIT "
                               "FROM SYSCORE.SYSTABLESPACE WHERE NAME = '") +
                       name + "' AND DBNAME = '" + db + "' FOR FETCH ONLY",
                   {{parts, tables, db, "BP0", "N", implicit}});
    // The adapter multiplies the catalog quantities by four: a row with PQTY 10 and SQTY 2 comes
    // back as PRIQTY 40 SECQTY 8 in the statements.
    fake.addResult(std::string("SELECT PARTITION, PQTY, SQTY FROM SYSCORE.SYSTABLEPART WHERE "
                               "DBNAME = '") +
                       db + "' AND TSNAME = '" + name + "' ORDER BY PARTITION FOR FETCH ONLY",
                   std::move(partitionRows));
  }
  // The partitioned clustering index PIX on USR1.SCORES over key, with one
  // partition per limit key, and the definitions of the key columns.
  void scriptPartitionedIndex(std::vector<std::pair<const char*, const char*>> key,
                              std::vector<const char*> limitKeys,
                              std::vector<QRXCliFake::Row> columnRows) {
    // The index query returns one row per key column, each repeating the data of the index. The
    // ninth cell, 1 here, marks the index as partitioned and the tenth is its close rule.
    std::vector<QRXCliFake::Row> rows;
    int seq = 1;
    const std::string count = std::to_string(key.size());
    for (const auto& column : key)
      rows.push_back({"PIX", "USR1", count.c_str(), "D", column.first,
                      std::to_string(seq++).c_str(), column.second, "BP2", "1", "N"});
    fake.addResult(zentorGolden("indexes"), rows);
    std::vector<QRXCliFake::Row> parts;
    int n = 1;
    // Partitions are numbered from 1 in the order of the limit keys. An empty list is allowed, for
    // tests that pass their limit keys to the adapter directly.
    for (const char* k : limitKeys) parts.push_back({std::to_string(n++).c_str(), "4", "1", k});
    fake.addResult(
        "SELECT I.PARTITION, I.PQTY, I.SQTY, T.LIMITKEY FROM SYSCORE.SYSINDEXPART I, "
        "SYSCORE.SYSTABLEPART T WHERE I.IXCREATOR = 'USR1' AND I.IXNAME = 'PIX' AND I.IXCREATOR "
        "= T.IXCREATOR AND I.IXNAME    = T.IXNAME AND I.PARTITION = T.PARTITION ORDER BY "
        "I.PARTITION FOR FETCH ONLY",
        parts);
    // The same definitions answer two queries, the one for the whole table and the one that names
    // a single column, so a test does not depend on which of them the adapter sends.
    fake.addResult(zentorGolden("column_defs_all"), columnRows);
    for (const auto& row : columnRows)
      fake.addResult(
          " SELECT NAME, COLTYPE, LENGTH, SCALE, NULLS , 0, 0, FOREIGNKEY, COLNO FROM "
          "SYSCORE.SYSCOLUMNS  WHERE TBCREATOR = 'USR1' AND TBNAME = 'SCORES' AND NAME = '" +
              row[0].bytes + "' ORDER BY COLNO FOR FETCH ONLY",
          {row});
  }
  // USR1.SCORES as an ordinary table, partitioned unless told otherwise. Database, table space and
  // partition count keep their defaults, and tests that need them fill them in.
  QRXPDbTable scores(int partitioned = 1) const {
    QRXPDbTable t;
    t.name = "SCORES";
    t.schema = "USR1";
    t.type = 'T';
    t.partitioned = partitioned;
    return t;
  }

  // Owned by the fixture: made in SetUp and deleted in TearDown. It has the probe type so that a
  // test can reach setUdts.
  ZentorProbe* db = nullptr;
};

TEST_F(ZentorTest, settingsListingAndTypes) {
  fake.clearLog();
  // A second adapter on the same connection, made after the log was cleared, so that the statement
  // its constructor runs can be seen.
  QRXPDbZentor fresh(env, dbc);
  ASSERT_EQ(1u, executed().size());
  // This setting lets the server run the queries of the connection in parallel. It is the one
  // statement a new adapter sends.
  EXPECT_EQ("SET CURRENT DEGREE = 'ANY'", executed()[0]);
  EXPECT_EQ(1, fresh.supportsTableSpaces());
  EXPECT_EQ(1, fresh.supportsDatabases());
  EXPECT_EQ(1, fresh.supportsPartitioning());
  EXPECT_EQ(1, fresh.getCommitAfterDrop());
  EXPECT_EQ(0, fresh.supportsNLI());
  EXPECT_EQ(0, fresh.supportsActivateNLI());
  EXPECT_EQ(18, fresh.getMaxColumnNameLength());
  EXPECT_EQ("SYSCORE", std::string(fresh.getCatalogSchema().c_str()));
  EXPECT_EQ("PRIMARY KEY", std::string(fresh.getPrimaryKeyClause().c_str()));
  const std::string listing = fresh.getDebugInfo().c_str();
  // The heading must stand at the very start of the listing. The parentheses after Current User
  // are empty because no user is known here.
  EXPECT_EQ(0u, listing.find("QRXPDbZentor debug Info: \n  Current User() \n"));
  EXPECT_NE(std::string::npos, listing.find("  Supports tablespaces(1) \n"));
  EXPECT_NE(std::string::npos, listing.find("  Supports partitioning(1) \n"));
  EXPECT_NE(std::string::npos, listing.find("  Supports NLI(0) \n"));

  // 0 is the answer for a type name the adapter does not know. BIGINT is treated as unknown in
  // other places too: it gets no column expression and no limit key value.
  EXPECT_EQ(0, fresh.getTypeCode("BLOB"));
  EXPECT_EQ(0, fresh.getTypeCode("BIGINT"));
  EXPECT_EQ(15, fresh.getTypeCode("REAL"));
  EXPECT_EQ(26, fresh.getTypeCode("CHAR"));
  EXPECT_EQ("FLOAT", std::string(fresh.getTypeName(8).c_str()));
  // A code without a name gives an empty string, not an error.
  EXPECT_EQ("", std::string(fresh.getTypeName(1).c_str()));
  // 481 with length 4 gives 15, the same code that the name REAL has above, while 480 with length
  // 8 gives 9.
  EXPECT_EQ(15, fresh.getTypeCodeOfSqlType(481, 4));
  EXPECT_EQ(9, fresh.getTypeCodeOfSqlType(480, 8));
  EXPECT_EQ(0, fresh.getTypeCodeOfSqlType(404, 10));
  EXPECT_EQ(0, fresh.getTypeCodeOfSqlType(409, 10));
  EXPECT_EQ(20, fresh.getTypeCodeOfSqlType(449, 10));

  // A server that refuses parallel queries still gives an adapter.
  fake.failNext("ExecDirect", SQL_ERROR, "42601", "not here");
  // The scripted failure hits the next ExecDirect, which is the SET statement in this constructor.
  // The error must not stop the construction or change the settings.
  QRXPDbZentor refused(env, dbc);
  EXPECT_EQ(1, refused.supportsPartitioning());
}

// Runs each catalog query builder without a server and compares text and column count with the
// golden file. A change to a select list has to be made in three places: the golden file, the
// count here and the scripted rows of the other tests.
TEST_F(ZentorTest, catalogTextsAreTheGoldenOnes) {
  struct Case {
    const char* golden;
    int columns;
    std::function<short(QRXString&, int&)> build;
  };
  QRXPDbTable table;
  table.name = "SCORES";
  // The quote in the schema lets the golden query show how a quote inside a name is written in a
  // literal.
  table.schema = "O'HARA";
  QRXPDbTableSpace ts;
  ts.name = "TS1";
  ts.database = "DB1";
  // With the database left empty the builder has to fall back on a default, as CREATE TABLESPACE
  // does with WRKDB04 in a later test.
  QRXPDbTableSpace noDatabase;
  noDatabase.name = "TS1";
  // The number is the count of result columns that the builder must report. It equals the cells in
  // a scripted row: 10 for an index row, 9 for a column definition, 6 for a table space.
  const Case cases[] = {
      {"query_table", 4, [&](QRXString& s, int& n) { return db->sql4QueryTable(table, s, n); }},
      {"column_defs_all", 9,
       [&](QRXString& s, int& n) { return db->sql4ColumnDefs("USR1", "SCORES", "", s, n); }},
      {"column_defs_one", 9,
       [&](QRXString& s, int& n) { return db->sql4ColumnDefs("USR1", "SCORES", "AGE", s, n); }},
      {"indexes", 10,
       [&](QRXString& s, int& n) { return db->sql4Indexes("USR1", "SCORES", s, n); }},
      {"index_part", 4,
       [&](QRXString& s, int& n) { return db->sql4IndexPart("USR1", "SCORES_IX", s, n); }},
      {"table_space", 6, [&](QRXString& s, int& n) { return db->sql4QueryTableSpace(ts, s, n); }},
      {"table_space_default_database", 6,
       [&](QRXString& s, int& n) { return db->sql4QueryTableSpace(noDatabase, s, n); }},
      {"table_space_part", 3,
       [&](QRXString& s, int& n) { return db->sql4TableSpacePart("DB1", "TS1", s, n); }},
  };
  for (const Case& c : cases) {
    // The old text and the -1 are there to be overwritten. A builder that appends to its output,
    // or forgets to set the count, fails the comparison.
    QRXString sql("old");
    int columns = -1;
    EXPECT_EQ(0, c.build(sql, columns)) << c.golden;
    EXPECT_EQ(zentorGolden(c.golden), std::string(sql.c_str())) << c.golden;
    EXPECT_EQ(c.columns, columns) << c.golden;
  }
  // Building a text must not send anything to the server.
  EXPECT_TRUE(fake.log().empty());

  QRXPDbIndex key;
  key.columns = {{"ID", "ASC"}, {"AT", "DESC"}};
  // The table name is passed in with its quotes already on; the index supplies the columns.
  EXPECT_EQ(zentorGolden("primary_key"),
            std::string(db->sql4PrimaryKey("\"USR1\".\"SCORES\"", key).c_str()));

  // Refused before anything is built when distinct types were expected.
  db->setUdts(1);
  QRXString sql("old");
  int columns = 5;
  EXPECT_EQ(-2, db->sql4ColumnDefs("USR1", "SCORES", "", sql, columns));
  // A refusal still resets both outputs, the text from "old" to empty and the count from 5 to 0,
  // so that a caller who ignores the status has no stale query to run.
  EXPECT_TRUE(sql.empty());
  EXPECT_EQ(0, columns);
  EXPECT_EQ(QRX_PDB_MSG_REFUSED, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("QRXPDbZentor::sql4ColumnDefs.  UDT support was not expected.", arg(1));
}

TEST_F(ZentorTest, partitionInfoLiteralsAndColumnExpressions) {
  struct PartCase {
    char type;
    int numPartitions;
    int partitioned;
  };
  // A table counts as partitioned when its type is 'T' and it has partitions. The view with 4
  // partitions and the table with 0 must both come out as 0.
  for (const PartCase& c : {PartCase{'T', 4, 1}, PartCase{'V', 4, 0}, PartCase{'T', 0, 0}}) {
    QRXPDbTable t;
    t.type = c.type;
    t.numPartitions = c.numPartitions;
    EXPECT_EQ(0, db->setPartitionInfo(t));
    EXPECT_EQ(c.partitioned, t.partitioned) << c.type << c.numPartitions;
  }

  struct LiteralCase {
    const char* value;
    int type;
    std::string expected;
  };
  // Types 21, 10 and 13 give graphic literals: a G, then the text between the shift-out byte 0E
  // and the shift-in byte 0F. Trailing blanks are dropped and quotes doubled. Type 0 is quoted
  // like plain text and type 11 stays a bare number. The expected strings are split after \x0E
  // because the letters A and B would otherwise be read as more hex digits.
  const LiteralCase literals[] = {
      {"AB  ", 21, "G'\x0E" "AB\x0F'"},
      {"AB  ", 10, "G'\x0E" "AB\x0F'"},
      {"A'B", 13, "G'\x0E" "A''B\x0F'"},
      {"AB  ", 20, "'AB'"},
      {"O'K ", 0, "'O''K'"},
      {"12  ", 11, "12"},
  };
  for (const LiteralCase& c : literals)
    EXPECT_EQ(c.expected, std::string(db->sql4Literal(c.value, c.type).c_str()))
        << c.value << " " << c.type;

  struct ColumnCase {
    const char* typeName;
    QRX_FieldType kind;
    const char* expected;
  };
  // The field kind chooses the form. Categorical and binary fields become text through DIGITS or
  // CHAR, numeric ones become FLOAT, dates become a day number and times become seconds: 01:02:03
  // gives 1 * 3600 + 2 * 60 + 3 = 3723. Character columns pass unchanged, and a type without an
  // expression gives an empty string.
  const ColumnCase columns[] = {
      {"INTEGER", QRX_FT_CATEGORICAL, "DIGITS (\"C\")"},
      {"INTEGER", QRX_FT_CONTINUOUS, "FLOAT (\"C\")"},
      {"SMALLINT", QRX_FT_BINARY, "DIGITS (\"C\")"},
      {"DECIMAL", QRX_FT_CATEGORICAL, "CHAR (\"C\")"},
      {"DECIMAL", QRX_FT_DISCRETE_NUMERIC, "FLOAT (\"C\")"},
      {"DATE", QRX_FT_CATEGORICAL, "CHAR (\"C\")"},
      {"DATE", QRX_FT_NUMERIC, "FLOAT(DAYS (\"C\"))"},
      {"TIMESTMP", QRX_FT_CONTINUOUS, "FLOAT(DAYS (\"C\"))"},
      {"TIME", QRX_FT_CATEGORICAL, "CHAR (\"C\")"},
      {"TIME", QRX_FT_CONTINUOUS,
       "FLOAT ( HOUR (\"C\") * 3600 + MINUTE (\"C\") * 60 + SECOND (\"C\"))"},
      {"CHAR", QRX_FT_CATEGORICAL, "\"C\""},
      {"VARCHAR", QRX_FT_CONTINUOUS, "\"C\""},
      // The call-level FLOAT is a double on this catalog.
      {"FLOAT", QRX_FT_CONTINUOUS, "\"C\""},
      {"BIGINT", QRX_FT_CONTINUOUS, ""},
  };
  QRXTarnexTableDescr descr;
  for (const ColumnCase& c : columns) {
    QRXTarnexColumnDescr column("C", c.typeName, "", "", 'Y', 8, 0);
    // The expression depends on the kind stored in the column, so the kind has to be resolved
    // before sql4NumericValue is called.
    ASSERT_EQ(1, descr.resolveColumnType(column, c.kind)) << c.typeName;
    EXPECT_EQ(c.expected, std::string(db->sql4NumericValue(column).c_str()))
        << c.typeName << " " << c.kind;
  }
  // A graphic column has no expression whatever its field.
  QRXTarnexColumnDescr graphic("G", "GRAPHIC", "", "", 'Y', 8, 0);
  EXPECT_EQ("", std::string(db->sql4NumericValue(graphic).c_str()));
}

TEST_F(ZentorTest, storageGroupsFollowThePrefix) {
  // The old entry must disappear even when no query runs, so a caller never sees groups from an
  // earlier call.
  QRXPDbStringVector names{"stale"};
  {
    ZentorPrefix none(nullptr);
    EXPECT_EQ(0, db->getQRXStorageGroups(names, 1));
    EXPECT_TRUE(names.empty());
  }
  {
    ZentorPrefix empty("");
    EXPECT_EQ(0, db->getQRXStorageGroups(names, 0));
    EXPECT_TRUE(names.empty());
  }
  // A missing or empty prefix counts as no groups and is no error. Neither call runs a query or a
  // commit, whatever its second argument.
  EXPECT_TRUE(fake.log().empty());

  ZentorPrefix prefix("SG");
  // Ties the constant to the golden file, so the other tests that script their rows with it use
  // the checked text.
  EXPECT_EQ(zentorGolden("storage_groups"), kZentorGroupsSql);
  fake.addResult(kZentorGroupsSql, {{"SGA"}, {"SG1"}});
  EXPECT_EQ(0, db->getQRXStorageGroups(names, 0));
  ASSERT_EQ(2u, names.size());
  // The groups keep the order of the fetched rows and are not sorted. This matters because
  // partitions take their groups in list order.
  EXPECT_EQ("SGA", std::string(names[0].c_str()));
  EXPECT_EQ("SG1", std::string(names[1].c_str()));
  EXPECT_EQ(std::vector<std::string>{kZentorGroupsSql}, executed());

  // A quote in the prefix stays inside its literals.
  ZentorPrefix quote("S'");
  fake.clearLog();
  EXPECT_EQ(0, db->getQRXStorageGroups(names, 0));
  ASSERT_EQ(1u, executed().size());
  // The quote is doubled in both patterns, and six blanks still follow, as they do for SG.
  EXPECT_EQ("SELECT NAME FROM SYSCORE.SYSSTOGROUP WHERE NAME LIKE 'S''%' AND NAME NOT LIKE "
            "'S''      ' FOR FETCH ONLY",
            executed()[0]);
}

TEST_F(ZentorTest, tableSpacesTakeTheirStorageGroupsInTurn) {
  ZentorPrefix prefix("SG");
  // Two groups for three partitions, so the groups run out first and the list has to start again
  // for the third one.
  fake.addResult(kZentorGroupsSql, {{"G1"}, {"G2"}});
  QRXPDbTableSpace ts;
  ts.name = "TS1";
  ts.database = "DB1";
  ts.partitioned = 1;
  ts.numPartitions = 3;
  ts.bufferPool = "BP1";
  ts.closeRule = 'Y';
  // The third partition has a secondary quantity of 0, which createTableSpace accepts. Index
  // options and table space templates with a 0 are refused in later tests.
  ts.partitions = {zentorPartition(1, 40, 8), zentorPartition(2, 40, 8),
                   zentorPartition(3, 40, 0)};
  fake.clearLog();
  EXPECT_EQ(0, db->createTableSpace(ts));
  EXPECT_EQ(std::vector<std::string>{zentorGolden("create_tablespace_partitioned")}, changes());
  // One call creates one table space and commits once.
  EXPECT_EQ(1, std::count(fake.log().begin(), fake.log().end(), "EndTran: COMMIT"));

  // No database is given, so the table space goes into the default one. A single partition with
  // number 0 stands for a table space that is not partitioned.
  QRXPDbTableSpace single;
  single.name = "TS2";
  single.closeRule = 'N';
  single.partitions = {zentorPartition(0, 0, 8)};
  fake.clearLog();
  EXPECT_EQ(0, db->createTableSpace(single));
  EXPECT_EQ(std::vector<std::string>{zentorGolden("create_tablespace_single")}, changes());

  // A partitioned table space without partitions, or without a storage
  // group, is refused before anything is created.
  QRXPDbTableSpace empty = ts;
  // The copy still says partitioned with numPartitions 3; the empty list alone causes the refusal.
  empty.partitions.clear();
  fake.clearLog();
  EXPECT_EQ(-2, db->createTableSpace(empty));
  EXPECT_EQ(QRX_ZENTOR_MSG_TS_NO_PARTITIONS, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("\"DB1\".\"TS1\"", arg(1));
  EXPECT_TRUE(changes().empty());
  {
    ZentorPrefix none(nullptr);
    fake.clearLog();
    EXPECT_EQ(-2, db->createTableSpace(ts));
    EXPECT_EQ(QRX_ZENTOR_MSG_NO_STOGROUP, QRXMsg::getLastMessageNumber());
    // Without a prefix the refusal comes before the group query, so the whole log is empty. The
    // other refusals look at changes(), which leaves queries out.
    EXPECT_TRUE(fake.log().empty());
    // Without a prefix a plain table space names no storage group.
    EXPECT_EQ(0, db->createTableSpace(single));
    EXPECT_EQ(std::vector<std::string>{"CREATE TABLESPACE \"TS2\" IN \"WRKDB04\" CLOSE NO"},
              changes());
  }
  // No group found under the prefix.
  ZentorPrefix other("SG");
  // Replaces the two groups scripted above for the same query, so the prefix is set but finds
  // nothing.
  fake.addResult(kZentorGroupsSql, {});
  fake.clearLog();
  EXPECT_EQ(-2, db->createTableSpace(ts));
  EXPECT_EQ(QRX_ZENTOR_MSG_NO_STOGROUP, QRXMsg::getLastMessageNumber());
  EXPECT_TRUE(changes().empty());
}

TEST_F(ZentorTest, indexOptionsAndTablePlacement) {
  ZentorPrefix prefix("SG");
  fake.addResult(kZentorGroupsSql, {{"G1"}, {"G2"}});
  QRXPDbTable table = scores();
  QRXPDbIndex index;
  index.name = "PIX";
  index.schema = "USR1";
  index.partitioned = 1;
  index.bufferPool = "BP2";
  // The limit keys are finished SQL text and go into the VALUES lists as they are, so character
  // values need their quotes here.
  index.partitions = {zentorPartition(1, 16, 4, "'M'"), zentorPartition(2, 16, 4, "'T'"),
                      zentorPartition(3, 16, 4, "'Z'")};
  // The options are added after the text that is already there, so the caller starts the statement
  // and the adapter completes it.
  QRXString text("CREATE INDEX x");
  EXPECT_EQ(0, db->addCreateIndexInfo(table, index, text));
  EXPECT_EQ("CREATE INDEX x" + zentorGolden("index_options_partitioned"),
            std::string(text.c_str()));

  // On a table that is not partitioned the index uses the prefix's group.
  QRXPDbIndex plain;
  plain.name = "IX";
  plain.closeRule = 'Y';
  // A secondary quantity of 0 is refused and the text stays empty. With 4 in its place, below, the
  // same index is accepted.
  plain.partitions = {zentorPartition(0, 12, 0)};
  text = "";
  EXPECT_EQ(-2, db->addCreateIndexInfo(scores(0), plain, text));
  EXPECT_EQ(QRX_ZENTOR_MSG_PARTITION_QUANTITY, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("\"IX\"", arg(1));
  EXPECT_TRUE(text.empty());
  plain.partitions = {zentorPartition(0, 12, 4)};
  EXPECT_EQ(0, db->addCreateIndexInfo(scores(0), plain, text));
  // The group is the prefix SG itself, not G1 or G2 from the catalog; those are for the parts of a
  // partitioned index.
  EXPECT_EQ(" USING STOGROUP \"SG\" PRIQTY 12 SECQTY 4 CLOSE YES", std::string(text.c_str()));

  QRXPDbIndex noParts = index;
  // The index still says it is partitioned, but with no partitions there are no limit keys to
  // write. The text must stay untouched.
  noParts.partitions.clear();
  text = "";
  EXPECT_EQ(-2, db->addCreateIndexInfo(table, noParts, text));
  EXPECT_EQ(QRX_PDB_MSG_KEY_ORDERING, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("PIX", arg(1));
  EXPECT_EQ("SCORES", arg(3));
  EXPECT_TRUE(text.empty());

  struct PlaceCase {
    const char* database;
    const char* tableSpace;
    const char* clause;
  };
  // The four ways to place a table. A database on its own needs the word DATABASE, because a bare
  // name after IN is read as a table space. With neither name the statement is left as it was.
  const PlaceCase places[] = {
      {"D", "S", " IN \"D\".\"S\""},
      {"D", "", " IN DATABASE \"D\""},
      {"", "S", " IN \"S\""},
      {"", "", ""},
  };
  for (const PlaceCase& c : places) {
    QRXPDbTable t = scores();
    t.database = c.database;
    t.tableSpace = c.tableSpace;
    QRXString create("CREATE TABLE t (a INT)");
    EXPECT_EQ(0, db->addCreateTableInfo(create, t, QRXPDbIndex(), 1));
    EXPECT_EQ(std::string("CREATE TABLE t (a INT)") + c.clause, std::string(create.c_str()));
  }
}

TEST_F(ZentorTest, dropsAndDefaultPartitioning) {
  struct DropCase {
    char type;
    int partitioned;
    const char* schema;
    const char* tableSpace;
    short status;
    const char* statement;  // null: nothing runs
  };
  // A partitioned table is dropped through its table space, so without a table space name it is
  // refused. A plain table or a view is dropped by its own name, and a schema of blanks counts as
  // no schema. Type A is not a table or view and is refused.
  const DropCase drops[] = {
      {'T', 1, "USR1", "S", 0, "DROP TABLESPACE \"D\".\"S\""},
      {'T', 0, "USR1", "S", 0, "DROP TABLE \"USR1\".\"SCORES\""},
      {'V', 0, "  ", "", 0, "DROP VIEW \"SCORES\""},
      {'T', 1, "USR1", "", -2, nullptr},
      {'A', 0, "USR1", "", -2, nullptr},
  };
  for (const DropCase& c : drops) {
    QRXPDbTable t = scores(c.partitioned);
    t.type = c.type;
    t.schema = c.schema;
    t.database = "D";
    t.tableSpace = c.tableSpace;
    fake.clearLog();
    EXPECT_EQ(c.status, db->dropTableView(t, 1)) << c.type << c.partitioned;
    if (c.statement)
      EXPECT_EQ(std::vector<std::string>{c.statement}, executed());
    else
      EXPECT_TRUE(fake.log().empty());
  }
  EXPECT_EQ(zentorGolden("drop_tablespace"), "DROP TABLESPACE \"D\".\"S\"");
  // This message belongs to the last row of the table above, so a new row has to go before the one
  // with type A.
  EXPECT_EQ(QRX_PDB_MSG_DROP_TYPE, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("\"USR1\".\"SCORES\"", arg(1));
  EXPECT_EQ("A", arg(2));

  QRXPDbTable t = scores();
  t.numPartitions = 3;
  QRXPDbTableSpace partitioned;
  partitioned.partitioned = 1;
  // With 0 for the key, a partitioned table space cannot take the table. The refusal also clears
  // the partition fields of the table, from 1 and 3 to 0 and 0.
  EXPECT_EQ(-2, db->checkPartDefault(t, 0, partitioned));
  EXPECT_EQ(QRX_ZENTOR_MSG_NO_PARTITIONING_KEY, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(0, t.partitioned);
  EXPECT_EQ(0, t.numPartitions);
  // Set again because the refused call cleared it. The next two calls must leave it at 1.
  t.partitioned = 1;
  EXPECT_EQ(0, db->checkPartDefault(t, 2, partitioned));
  EXPECT_EQ(1, t.partitioned);
  QRXPDbTableSpace plain;
  EXPECT_EQ(0, db->checkPartDefault(t, 0, plain));
  EXPECT_EQ(1, t.partitioned);

  QRXPDbIndex key;
  key.numPartitions = 3;
  QRXPDbTableSpace three;
  three.numPartitions = 3;
  // Key and table space fit when their partition counts are equal: 3 with 3 fits, 3 with 4 does
  // not.
  EXPECT_EQ(1, db->fitsTableSpace(key, three));
  three.numPartitions = 4;
  EXPECT_EQ(0, db->fitsTableSpace(key, three));
}

TEST_F(ZentorTest, replacingATableKeepsItsTableSpaceSound) {
  ZentorPrefix prefix("SG");
  fake.addResult(kZentorGroupsSql, {{"G1"}});
  QRXPDbTable existing = scores();
  existing.database = "D";
  existing.tableSpace = "S";
  // The new table starts in the same table space D.S as the old one; later steps change this.
  QRXPDbTable next = existing;

  // The implicitly created table space of the old table: refused, nothing
  // dropped.
  QRXPDbTableSpace implicit;
  implicit.name = "S";
  implicit.database = "D";
  implicit.implicit = 1;
  fake.clearLog();
  // The table space is handed in already described, so the refusal needs no catalog query and the
  // log stays empty.
  EXPECT_EQ(-2, db->internalDropTableView(next, 2, existing, implicit));
  EXPECT_EQ(QRX_ZENTOR_MSG_IMPLICIT_TS, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("USR1", arg(1));
  EXPECT_EQ("SCORES", arg(2));
  EXPECT_EQ("\"D\".\"S\"", arg(3));
  EXPECT_TRUE(fake.log().empty());

  // A partitioned table space read from the catalog: dropped with the old
  // table and made again, empty, for the new one.
  scriptTableSpace("D", "S", "2", "1", "N", {{"1", "10", "2"}, {"2", "10", "2"}});
  fake.clearLog();
  // Without a description the adapter has to read the table space of the old table from the
  // catalog.
  QRXPDbTableSpace blank;
  EXPECT_EQ(0, db->internalDropTableView(next, 2, existing, blank));
  // Dropping the table space takes the old table with it, so no DROP TABLE is expected. With one
  // group both parts name G1, and the catalog quantities 10 and 2 return as 40 and 8.
  EXPECT_EQ((std::vector<std::string>{
                "DROP TABLESPACE \"D\".\"S\"",
                "CREATE TABLESPACE \"S\" IN \"D\" NUMPARTS 2 ( PART 1 USING STOGROUP \"G1\" "
                "PRIQTY 40 SECQTY 8, PART 2 USING STOGROUP \"G1\" PRIQTY 40 SECQTY 8) "
                "BUFFERPOOL BP0 CLOSE NO"}),
            changes());

  // Without a key for the new table the old partitioned one is kept.
  fake.clearLog();
  EXPECT_EQ(-2, db->internalDropTableView(next, 0, existing, blank));
  EXPECT_EQ(QRX_ZENTOR_MSG_PARTITIONED_DROP, QRXMsg::getLastMessageNumber());
  EXPECT_TRUE(changes().empty());

  // Another table space for the new table while the partitioned one holds
  // tables.
  next.tableSpace = "S2";
  fake.clearLog();
  // The catalog row says that D.S holds 1 table. From here to the end of the test the new table
  // stays in S2.
  EXPECT_EQ(-2, db->internalDropTableView(next, 2, existing, blank));
  EXPECT_EQ(QRX_ZENTOR_MSG_TS_HOLDS_TABLES, QRXMsg::getLastMessageNumber());
  EXPECT_TRUE(changes().empty());

  // A missing table space of the old table.
  QRXPDbTable lost = existing;
  lost.tableSpace = "GONE";
  // The old table is a plain one here, yet a table space that cannot be found still stops the
  // replacement before anything is dropped.
  lost.partitioned = 0;
  fake.clearLog();
  EXPECT_EQ(-2, db->internalDropTableView(next, 2, lost, blank));
  EXPECT_EQ(QRX_PDB_MSG_TABLE_SPACE_MISSING, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("\"D\".\"GONE\"", arg(1));
  EXPECT_TRUE(changes().empty());

  // A view goes at once.
  QRXPDbTable view = scores(0);
  view.type = 'V';
  fake.clearLog();
  EXPECT_EQ(0, db->internalDropTableView(next, 0, view, blank));
  // executed() is used and not changes(), which also proves that no catalog query came before the
  // drop.
  EXPECT_EQ(std::vector<std::string>{"DROP VIEW \"USR1\".\"SCORES\""}, executed());
}

TEST_F(ZentorTest, newTableSpacesAreMadeLikeTheirTemplate) {
  ZentorPrefix prefix("SG");
  fake.addResult(kZentorGroupsSql, {{"G1"}, {"G2"}});
  QRXPDbTable next = scores();
  next.database = "D";
  next.tableSpace = "NEW";
  // none stands for the case without a template, and out receives the description of the table
  // space that is used.
  QRXPDbTableSpace none, out;

  // An existing table space is used as it is.
  scriptTableSpace("D", "NEW", "0", "1", "N", {{"0", "10", "2"}});
  fake.clearLog();
  EXPECT_EQ(0, db->checkTableSpace(next, 1, none, QRXPDbTable(), out));
  EXPECT_TRUE(changes().empty());

  // A missing one after the old table's partitioned table space; without
  // partitioning only its first partition remains, as a plain one.
  next.tableSpace = "NEW2";
  QRXPDbTable old = scores();
  old.database = "D";
  old.tableSpace = "OLD";
  scriptTableSpace("D", "OLD", "2", "1", "N", {{"1", "10", "2"}, {"2", "20", "3"}});
  fake.clearLog();
  // The 0 asks for no partitioning. The old space has two partitions, and the plain one made from
  // it names the prefix SG as its group, not G1.
  EXPECT_EQ(0, db->checkTableSpace(next, 0, none, old, out));
  EXPECT_EQ(std::vector<std::string>{"CREATE TABLESPACE \"NEW2\" IN \"D\" USING STOGROUP \"SG\" "
                                     "BUFFERPOOL BP0 CLOSE NO"},
            changes());
  EXPECT_EQ(0, out.partitioned);
  ASSERT_EQ(1u, out.partitions.size());
  EXPECT_EQ("0", std::string(out.partitions[0].limitKey.c_str()));
  // The catalog quantity 10 is kept in out as 40, although the statement above prints no quantity.
  EXPECT_EQ(40, out.partitions[0].primaryQuantity);

  // The product's template (its buffer pool left out), kept partitioned.
  QRXPDbTableSpace product;
  product.name = "TPL";
  product.bufferPool = "BP9";
  product.partitioned = 1;
  product.numPartitions = 2;
  product.partitions = {zentorPartition(1, 8, 4), zentorPartition(2, 8, 4)};
  next.tableSpace = "NEW3";
  fake.clearLog();
  // BP9 must not appear in the statement, and with no close rule in the template there is no CLOSE
  // clause either. The two partitions take G1 and G2 in turn.
  EXPECT_EQ(0, db->checkTableSpace(next, 1, product, QRXPDbTable(), out));
  EXPECT_EQ(std::vector<std::string>{"CREATE TABLESPACE \"NEW3\" IN \"D\" NUMPARTS 2 ( PART 1 "
                                     "USING STOGROUP \"G1\" PRIQTY 8 SECQTY 4, PART 2 USING "
                                     "STOGROUP \"G2\" PRIQTY 8 SECQTY 4)"},
            changes());

  // No template at all.
  next.tableSpace = "NEW4";
  fake.clearLog();
  EXPECT_EQ(-2, db->checkTableSpace(next, 1, none, QRXPDbTable(), out));
  EXPECT_EQ(QRX_PDB_MSG_TABLE_SPACE_MISSING, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("\"D\".\"NEW4\"", arg(1));
  EXPECT_TRUE(changes().empty());

  // A template partition without a quantity.
  product.partitions[1].secondaryQuantity = 0;
  next.tableSpace = "NEW5";
  fake.clearLog();
  EXPECT_EQ(-2, db->checkTableSpace(next, 1, product, QRXPDbTable(), out));
  EXPECT_EQ(QRX_ZENTOR_MSG_PARTITION_QUANTITY, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("SCORES", arg(1));
  EXPECT_TRUE(changes().empty());

  // A new table without a table space needs nothing.
  next.tableSpace = "";
  fake.clearLog();
  EXPECT_EQ(0, db->checkTableSpace(next, 1, none, QRXPDbTable(), out));
  EXPECT_TRUE(fake.log().empty());
}

TEST_F(ZentorTest, partitioningKeyIsThePartitionedIndex) {
  QRXPDbTable t = scores(0);
  QRXPDbIndex key;
  // The wrong calls up to the log check below are refused from the table description alone,
  // without a query.
  EXPECT_EQ(-2, db->getPartitioningKey(t, key, 0));
  EXPECT_EQ(
      "QRXPDbZentor::getPartitioningKey.  Partitioning keys cannot be queried non-partitioned "
      "tables.",
      arg(1));
  t = scores();
  t.name = "";
  EXPECT_EQ(-2, db->getPartitioningKey(t, key, 0));
  EXPECT_EQ("QRXPDbZentor::getPartitioningKey.  Cannot find Partitioning Key without a table name!",
            arg(1));
  EXPECT_EQ(-2, db->createPartitioningKey(scores(0), key, 0));
  EXPECT_EQ(
      "QRXPDbZentor::createPartitioningKey.  Partitioning keys cannot be created on "
      "non-partitioned tables.",
      arg(1));
  EXPECT_TRUE(fake.log().empty());

  // A plain index first, then the partitioned one.
  fake.addResult(zentorGolden("indexes"),
                 {{"AIX", "USR1", "1", "U", "ID", "1", "A", "BP1", "0", "N"},
                  {"PIX", "USR1", "2", "D", "K1", "1", "A", "BP2", "1", "Y"},
                  {"PIX", "USR1", "2", "D", "K2", "2", "D", "BP2", "1", "Y"}});
  fake.addResult(
      "SELECT I.PARTITION, I.PQTY, I.SQTY, T.LIMITKEY FROM SYSCORE.SYSINDEXPART I, "
      "SYSCORE.SYSTABLEPART T WHERE I.IXCREATOR = 'USR1' AND I.IXNAME = 'PIX' AND I.IXCREATOR "
      "= T.IXCREATOR AND I.IXNAME    = T.IXNAME AND I.PARTITION = T.PARTITION ORDER BY "
      "I.PARTITION FOR FETCH ONLY",
      {{"1", "4", "1", "'M',5"}, {"2", "4", "1", "'Z',9"}});
  // AIX comes first in the scripted rows but has a 0 in its partition cell, so the adapter has to
  // look past it to PIX.
  fake.clearLog();
  // The table is made afresh because its name was emptied above.
  EXPECT_EQ(0, db->getPartitioningKey(t = scores(), key, 1));
  EXPECT_EQ("PIX", std::string(key.name.c_str()));
  // The two PIX rows become one index with two columns, and the D of the second one is read as
  // DESC.
  ASSERT_EQ(2u, key.columns.size());
  EXPECT_EQ("DESC", std::string(key.columns[1].ordering.c_str()));
  ASSERT_EQ(2u, key.partitions.size());
  // The limit key stays one text with a value for each key column. It is split later, by
  // getNextLimitKey.
  EXPECT_EQ("'Z',9", std::string(key.partitions[1].limitKey.c_str()));
  EXPECT_EQ("EndTran: COMMIT", fake.log().back());

  // The key made on a new table is its clustering index with the parts.
  ZentorPrefix prefix("SG");
  fake.addResult(kZentorGroupsSql, {{"G1"}});
  fake.clearLog();
  // Uses the key just read, so this checks the way from catalog to statement: quantities 4 and 1
  // become 16 and 4, the limit keys go into VALUES unchanged and close rule Y gives CLOSE YES.
  EXPECT_EQ(0, db->createPartitioningKey(scores(), key, 1));
  const std::vector<std::string> made = changes();
  ASSERT_EQ(1u, made.size());
  EXPECT_EQ(
      "CREATE INDEX \"USR1\".\"PIX\" ON \"USR1\".\"SCORES\" (\"K1\" ASC, \"K2\" DESC) CLUSTER ( "
      "PART 1 VALUES ('M',5) USING STOGROUP \"G1\" PRIQTY 16 SECQTY 4, PART 2 VALUES ('Z',9) "
      "USING STOGROUP \"G1\" PRIQTY 16 SECQTY 4) BUFFERPOOL BP2 CLOSE YES",
      made[0]);

  // A table whose indexes are none of them partitioned.
  fake.addResult(zentorGolden("indexes"),
                 {{"AIX", "USR1", "1", "U", "ID", "1", "A", "BP1", "0", "N"}});
  EXPECT_EQ(-2, db->getPartitioningKey(t = scores(), key, 0));
  EXPECT_EQ(QRX_ZENTOR_MSG_NO_PARTITIONING_KEY, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("USR1", arg(1));
  EXPECT_EQ("SCORES", arg(2));
}

TEST_F(ZentorTest, parallelReadersShareThePartitions) {
  // The upper limits of partitions 1 to 10 in order, so 'E' ends partition 4 and 'H' ends
  // partition 7.
  std::vector<const char*> keys = {"'B'", "'C'", "'D'", "'E'", "'F'",
                                   "'G'", "'H'", "'I'", "'J'", "'K'"};
  scriptPartitionedIndex({{"COL", "A"}}, keys, {{"COL", "VARCHAR", "10", "0", "N", "0", "0", "", "1"}});
  struct ReaderCase {
    int readers;
    int reader;
    const char* where;
    const char* clause;
  };
  // Readers count from 0. With 3 readers the odd partition goes to the first. Reader 1 has
  // partitions 5 to 7: it starts after 'E', the limit of partition 4, and ends with 'H'. Leaving
  // out the lower limit and taking in the upper one keeps neighbours from sharing a row. The last
  // reader has no upper limit. When the caller already has a condition, the clause starts with
  // AND.
  const ReaderCase cases[] = {
      // 10 partitions over 3 readers: 1-4, 5-7, 8-10.
      {3, 0, "", " WHERE  (COL<='E' ) "},
      {3, 1, "", " WHERE  ((COL>'E') AND (COL<='H' )) "},
      {3, 2, "X = 1", " AND  (COL>'H' ) "},
      // One reader reads all; a reader without a partition reads nothing.
      {1, 0, "", ""},
      {12, 11, "", " WHERE  (1=0) "},
      {12, 9, "", " WHERE  (COL>'J' ) "},
      {12, 8, "", " WHERE  ((COL>'I') AND (COL<='J' )) "},
      {3, 3, "", " WHERE  (1=0) "},
  };
  for (const ReaderCase& c : cases) {
    // The old text must be replaced in every case, also when the result is empty.
    QRXString clause("old");
    EXPECT_EQ(0, db->getParallelWhereClause(scores(), "COL", c.where, c.readers, c.reader, clause))
        << c.readers << " " << c.reader;
    EXPECT_EQ(c.clause, std::string(clause.c_str())) << c.readers << " " << c.reader;
  }

  QRXString clause("old");
  // An empty clause puts no limit on the rows. A table that is not partitioned and a reader count
  // of 0 both end this way, with status 0.
  EXPECT_EQ(0, db->getParallelWhereClause(scores(0), "COL", "", 3, 0, clause));
  EXPECT_TRUE(clause.empty());
  EXPECT_EQ(0, db->getParallelWhereClause(scores(), "COL", "", 0, 0, clause));
  EXPECT_TRUE(clause.empty());
}

TEST_F(ZentorTest, limitKeysBecomeComparisons) {
  struct NextCase {
    int type;
    const char* text;
    const char* value;
    const char* rest;
  };
  // The column type decides where the first value ends. A comma inside quotes belongs to the
  // value, and unquoted text is trimmed and quoted. A number may have a decimal comma: for
  // DECIMAL, 1,5,7 gives 1,5 and 7, but 12,5 with its single comma gives 12 and 5. In 2,5E+01 the
  // exponent shows that the comma is part of the number.
  const NextCase nexts[] = {
      {QRXPDB_VARCHAR, "'A,B','XY'", "'A,B'", "'XY'"},
      {QRXPDB_INTEGER, "12,5", "12", "5"},
      {QRXPDB_FLOAT, "1.5E+01,7", "1.5E+01", "7"},
      {QRXPDB_DOUBLE, "2,5E+01,7", "2,5E+01", "7"},
      {QRXPDB_CHARACTER, "ABC", "'ABC'", ""},
      {QRXPDB_CHARACTER, "  AB ,CD", "'AB'", "CD"},
      {QRXPDB_VARCHAR, "'O''K,',1", "'O''K,'", "1"},
      {QRXPDB_DATE, "'2001-01-31'", "'2001-01-31'", ""},
      {QRXPDB_DECIMAL, "1.5,2.5", "1.5", "2.5"},
      {QRXPDB_DECIMAL, "1,5,7", "1,5", "7"},
      {QRXPDB_DECIMAL, "12,5", "12", "5"},
      {QRXPDB_SMALLINT, "7", "7", ""},
      {QRXPDB_BIGINT, "7,8", "", "7,8"},
      {QRXPDB_VARCHAR, "   ", "", ""},
  };
  for (const NextCase& c : nexts) {
    QRXPDbColumnDef def;
    def.type = c.type;
    QRXString rest(c.text), value("old");
    // The status is 0 even when no value was taken, as for BIGINT or blanks, so a caller has to
    // look at the value itself.
    EXPECT_EQ(0, db->getNextLimitKey(def, rest, value)) << c.text;
    EXPECT_EQ(c.value, std::string(value.c_str())) << c.text;
    EXPECT_EQ(c.rest, std::string(rest.c_str())) << c.text;
  }

  // No limit keys are scripted because the calls below pass them in; what they need from the
  // catalog is the type of each key column.
  scriptPartitionedIndex({{"K1", "A"}, {"K2", "D"}}, {},
                         {{"K1", "VARCHAR", "10", "0", "N", "0", "0", "", "1"},
                          {"K2", "INTEGER", "4", "0", "N", "0", "0", "", "2"}});
  QRXPDbIndex key;
  key.columns = {{"K1", "ASC"}, {"K2", "DESC"}};
  QRXString low, high;
  EXPECT_EQ(0, db->prepareWhereClause(scores(), key, "'A',5", "'B',7", low, high));
  // K2 is descending, so its comparisons are turned round: the low key 5 gives K2<5 and the high
  // key 7 gives K2>=7.
  EXPECT_EQ(" (K1>='A') AND  (K2<5)", std::string(low.c_str()));
  EXPECT_EQ(" (K1<='B') AND  (K2>=7)", std::string(high.c_str()));
  // Equal leading values compare the next column.
  EXPECT_EQ(0, db->prepareWhereClause(scores(), key, "'A',5", "'A',7", low, high));
  EXPECT_EQ(" (K1='A') AND  (K2<5)", std::string(low.c_str()));
  EXPECT_EQ(" (K1='A') AND  (K2>=7)", std::string(high.c_str()));
  // The first reader has no low key.
  EXPECT_EQ(0, db->prepareWhereClause(scores(), key, "", "'B',7", low, high));
  EXPECT_EQ("", std::string(low.c_str()));
  EXPECT_EQ(" (K1<='B') AND  (K2>=7)", std::string(high.c_str()));

  // A key column the table does not have.
  key.columns = {{"K1", "ASC"}, {"NOPE", "ASC"}};
  EXPECT_EQ(-2, db->prepareWhereClause(scores(), key, "'A',5", "'B',7", low, high));
  EXPECT_EQ(QRX_PDB_MSG_COLUMN_MISSING, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("NOPE", arg(1));
}

}  // namespace
