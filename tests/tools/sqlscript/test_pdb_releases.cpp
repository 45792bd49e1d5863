// The common-server adapters and their releases: every class's catalog
// queries, clauses, capabilities and debug listing against the golden files
// of tests/data/sqlscript/adapters (written by adapter_texts.py); the node
// WHERE clauses of parallel readers, partitioning keys, partition
// information and placement on the scripted fake; a release-6 adapter over
// the catalog views of the PostgreSQL test server.
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCliFake.h"
#include "QRXMsg.h"
#include "QRXPDbReleases.h"
#include "QRXTarnexDatabaseDescr.h"
#include "qrx_test_odbc.h"
#include "test_sqlscript_support.h"

namespace {

// Runs a check over a new adapter of class T on the stack: the adapters'
// destructor is not virtual, so none is destroyed through its base.
using PdbrCheck = std::function<void(QRXPDbManager&)>;
using PdbrWith = std::function<void(SQLHANDLE, SQLHANDLE, const PdbrCheck&)>;

// The returned function captures nothing and builds the adapter anew on every call. The adapter
// dies when check returns, so a check must copy out what it wants to keep and never store the
// reference.
template <class T>
PdbrWith pdbrMake() {
  return [](SQLHANDLE env, SQLHANDLE dbc, const PdbrCheck& check) {
    T db(env, dbc);
    check(db);
  };
}

// The name serves twice: as the trace label of a failure and as the base name of the golden file.
// A new row in the table below therefore needs a file of exactly that name, or the golden test
// stops at its empty-file assertion.
struct PdbrClass {
  const char* name;
  PdbrWith with;
};

const PdbrClass kPdbrClasses[] = {
    {"QRXPDbKorvVersion1", pdbrMake<QRXPDbKorvVersion1>()},
    {"QRXPDbKorvVersion2", pdbrMake<QRXPDbKorvVersion2>()},
    {"QRXPDbHalmVersion5", pdbrMake<QRXPDbHalmVersion5>()},
    {"QRXPDbHalmVersion52", pdbrMake<QRXPDbHalmVersion52>()},
    {"QRXPDbHalmVersion6", pdbrMake<QRXPDbHalmVersion6>()},
    {"QRXPDbBriskVersion11", pdbrMake<QRXPDbBriskVersion11>()},
    {"QRXPDbBriskVersion12", pdbrMake<QRXPDbBriskVersion12>()},
};

// Builds one index column for the test records. Besides ASC and DESC the tests pass the ordering
// INC, which marks a column that is carried in the index but is no part of its key.
QRXPDbIndexColumn pdbrColumn(const char* name, const char* ordering) {
  QRXPDbIndexColumn c;
  c.name = name;
  c.ordering = ordering;
  return c;
}

// Release 2 without distinct types and release 1 with them: the column
// queries refuse the setting they were not written for.
class PdbrKorv2WithoutUdts : public QRXPDbKorvVersion2 {
 public:
  // The flag is set in the constructor body, which runs after the base constructor, so it replaces
  // whatever value the base chose for it.
  PdbrKorv2WithoutUdts(SQLHANDLE env, SQLHANDLE dbc) : QRXPDbKorvVersion2(env, dbc) {
    supportsUdts = 0;
  }
};
class PdbrKorv1WithUdts : public QRXPDbKorvVersion1 {
 public:
  PdbrKorv1WithUdts(SQLHANDLE env, SQLHANDLE dbc) : QRXPDbKorvVersion1(env, dbc) {
    supportsUdts = 1;
  }
};

class PdbrTest : public SqlScriptFixture {};

class PdbrFakeTest : public SqlScriptFakeFixture<QRXCliFake> {
 protected:
  // Counts the statements sent since the log was last cleared, whether executed directly or
  // prepared. The rfind calls with position 0 test for a prefix, so a log line that merely
  // contains one of the words further on does not count.
  int statementsRun() const {
    int n = 0;
    for (const auto& l : fake.log())
      if (l.rfind("ExecDirect: ", 0) == 0 || l.rfind("Prepare: ", 0) == 0) ++n;
    return n;
  }
};

// --- every class against its golden file -------------------------------------

// "=== CASE KIND N\nTEXT\n" per case, as adapter_texts.py writes them.
class PdbrSections {
 public:
  // Records the column count of a successful builder, but not its status: 0 and a positive status
  // look the same here. On a negative status the SQL text is dropped and the message stands in its
  // place.
  void query(const std::string& name, short status, int columns, const QRXString& sql) {
    if (status < 0)
      refused(name);
    else
      add(name, "columns " + std::to_string(columns), sql.c_str());
  }
  // Unlike query, this puts the status itself into the header, so a change from 0 to 1 shows up as
  // a difference from the golden file.
  void result(const std::string& name, short status, const QRXString& text) {
    if (status < 0)
      refused(name);
    else
      add(name, "status " + std::to_string(status), text.c_str());
  }
  // Pairs of header and text in the order of the calls. The golden test compares them by index, so
  // the order in pdbrRender must be that of the file.
  std::vector<std::pair<std::string, std::string>> list;

 private:
  // Reads the process's last message, not anything handed in. The caller must have reset the
  // message before the operation and must record the result before another operation sets a new
  // one.
  void refused(const std::string& name) {
    add(name, "refused " + std::to_string(QRXMsg::getLastMessageNumber()),
        QRXMsg::getLastMessageArg1().c_str());
  }
  // The header is built without its line end, because pdbrGolden cuts it off too. The two strings
  // can then be compared as they are.
  void add(const std::string& name, const std::string& result, const std::string& text) {
    list.emplace_back("=== " + name + " " + result, text);
  }
};

// Runs one fixed series of calls against any adapter and returns what came out as copied strings.
// Adding, removing or moving a case here changes the section list of every class, so all the
// golden files must change along with it.
PdbrSections pdbrRender(QRXPDbManager& db) {
  PdbrSections out;
  QRXPDbTable table;
  table.name = "CHURN";
  // The quote and the trailing blank are deliberate input: they bring the builders' treatment of
  // both into the golden texts.
  table.schema = "DM'USER ";
  table.tableSpace = "TS1";
  table.nodeGroup = "NG1";
  table.partitioned = 1;
  const QRXString schema = table.schema;
  const QRXString name = table.name;
  QRXString sql;
  int columns = 0;
  // The operations passed in write to the same sql and columns variables that this lambda captured
  // by reference. Both are reset first, so that nothing from the case before can be recorded. A
  // builder that succeeds without setting the count would show up as "columns -1".
  auto query = [&](const char* caseName, const std::function<short()>& op) {
    QRXMsg::resetMessage();
    sql = QRXString();
    columns = -1;
    const short status = op();
    out.query(caseName, status, columns, sql);
  };
  query("sql4QueryTable", [&] { return db.sql4QueryTable(table, sql, columns); });
  query("sql4ColumnNames", [&] { return db.sql4ColumnNames(schema, name, sql, columns); });
  // An empty column name asks for the definitions of the whole table; the next case names a single
  // column and so covers the narrower query.
  query("sql4ColumnDefs all",
        [&] { return db.sql4ColumnDefs(schema, name, QRXString(), sql, columns); });
  query("sql4ColumnDefs AGE",
        [&] { return db.sql4ColumnDefs(schema, name, QRXString("AGE"), sql, columns); });
  query("sql4IndexNames", [&] { return db.sql4IndexNames(schema, sql, columns); });
  query("sql4Indexes", [&] { return db.sql4Indexes(schema, name, sql, columns); });
  QRXPDbTableSpace ts;
  ts.name = "TS1";
  query("sql4QueryTableSpace", [&] { return db.sql4QueryTableSpace(ts, sql, columns); });
  query("sql4NGName", [&] { return db.sql4NGName(table, sql, columns); });
  query("sql4Nodes", [&] { return db.sql4Nodes(QRXString("NG1"), sql, columns); });
  query("sql4PartitioningKey",
        [&] { return db.sql4PartitioningKey(schema, table, sql, columns); });

  // One ascending and one descending column. The same key is used for the primary-key clause, for
  // both table clauses and for the separate call that creates a partitioning key.
  QRXPDbIndex key;
  key.columns = {pdbrColumn("K1", "ASC"), pdbrColumn("K2", "DESC")};
  // This builder returns its text directly and has no status, so a plain 0 is recorded for it.
  out.result("sql4PrimaryKey", 0, db.sql4PrimaryKey(QRXString("\"DM\".\"CHURN\""), key));

  // The text is taken by value, so each operation extends its own copy. Because the opening words
  // are part of the recorded text, the golden file also shows whether a clause was added behind
  // them or took their place.
  auto result = [&](const char* caseName, QRXString text,
                    const std::function<short(QRXString&)>& op) {
    QRXMsg::resetMessage();
    const short status = op(text);
    out.result(caseName, status, text);
  };
  result("addCreateTableInfo placed", QRXString("CREATE TABLE X"),
         [&](QRXString& t) { return db.addCreateTableInfo(t, table, key, 1); });
  // This record has no schema, table space or node group and is not partitioned, yet it gets the
  // same key as the placed table. The pair shows what the clause depends on in the record.
  QRXPDbTable plain;
  plain.name = "CHURN";
  result("addCreateTableInfo plain", QRXString("CREATE TABLE X"),
         [&](QRXString& t) { return db.addCreateTableInfo(t, plain, key, 0); });

  // This index and the next differ in each option: included columns or none, index type, free
  // space, minimum use and reverse scans. Between them they take the clause builder through both
  // ends, including a free space of 10 against -1.
  QRXPDbIndex included;
  included.columns = {pdbrColumn("K1", "ASC"), pdbrColumn("K2", "INC"), pdbrColumn("K3", "INC")};
  included.indexType = "CLUS";
  included.pctFree = 10;
  included.minPctUsed = 0;
  included.reverseScans = 0;
  result("addCreateIndexInfo included", QRXString("CREATE INDEX I"),
         [&](QRXString& t) { return db.addCreateIndexInfo(table, included, t); });
  QRXPDbIndex regular;
  regular.columns = {pdbrColumn("K1", "ASC")};
  regular.indexType = "REG";
  regular.pctFree = -1;
  regular.minPctUsed = 40;
  regular.reverseScans = 'Y';
  result("addCreateIndexInfo plain", QRXString("CREATE INDEX I"),
         [&](QRXString& t) { return db.addCreateIndexInfo(table, regular, t); });

  // The next two operations have no text to give, so the lambdas ignore their argument. Only the
  // status, or the message of a refusal, reaches the golden file. The calling test also checks
  // that neither of them sent a statement.
  result("createPartitioningKey", QRXString(),
         [&](QRXString&) { return db.createPartitioningKey(table, key, 0); });
  result("createTableSpace", QRXString(), [&](QRXString&) { return db.createTableSpace(ts); });

  struct Constant {
    const char* name;
    int code;
    const char* value;
  };
  const Constant constants[] = {{"BLOB", QRXPDB_BLOB, "ab"},
                                {"CLOB", QRXPDB_CLOB, "ab"},
                                {"DBCLOB", QRXPDB_DBCLOB, "ab"},
                                {"DATE", QRXPDB_DATE, "ab"},
                                {"INTEGER", QRXPDB_INTEGER, "12"}};
  // sql4Constant returns only text, so a refusal can be told from its message number alone.
  // Without the reset, a refusal left over from the previous constant would be taken for this
  // one's. The refusal is turned into status -2 so that result records the message rather than the
  // text.
  for (const Constant& c : constants) {
    QRXMsg::resetMessage();
    const QRXString text = db.sql4Constant(QRXString(c.value), c.code);
    out.result(std::string("sql4Constant ") + c.name,
               QRXMsg::getLastMessageNumber() == QRX_PDB_MSG_REFUSED ? -2 : 0, text);
  }

  out.result("getCatalogSchema", 0, db.getCatalogSchema());
  // The lookups include a name that is no type, which pins down the answer for unknown names as
  // well.
  std::ostringstream types;
  types << "name17=" << db.getTypeName(QRXPDB_BIGINT).c_str()
        << " BIGINT=" << db.getTypeCode(QRXString("BIGINT"))
        << " DOUBLE=" << db.getTypeCode(QRXString("DOUBLE"))
        << " BLOB=" << db.getTypeCode(QRXString("BLOB"))
        << " NOSUCH=" << db.getTypeCode(QRXString("NOSUCH"))
        << " sql481len4=" << db.getTypeCodeOfSqlType(481, 4);
  out.result("types", 0, QRXString(types.str().c_str()));
  // The escape character is cast to int and so printed as a number. Streamed as a character, a
  // zero value would end the text early when it is read through c_str.
  std::ostringstream caps;
  caps << "nli=" << db.supportsNLI() << " anli=" << db.supportsActivateNLI()
       << " fullselect=" << db.supportsFullselectInsert() << " rand=" << db.supportsRand()
       << " lcase=" << db.supportsLcaseUcase() << " ts=" << db.supportsTableSpaces()
       << " dbs=" << db.supportsDatabases() << " part=" << db.supportsPartitioning()
       << " cad=" << db.getCommitAfterDrop() << " avoidc=" << db.avoidsCommits()
       << " avoidr=" << db.avoidsRollbacks() << " linkvane=" << db.supportsLinkvane()
       << " newidx=" << db.usesNewIndexCatalog() << " maxcol=" << db.getMaxColumnNameLength()
       << " escape=" << static_cast<int>(db.getEscapeChar());
  out.result("capabilities", 0, QRXString(caps.str().c_str()));
  out.result("getDebugInfo", 0, db.getDebugInfo());
  return out;
}

// The golden file's sections in order.
std::vector<std::pair<std::string, std::string>> pdbrGolden(const std::string& path) {
  // Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
  // empty buffer and so an empty section list, which the caller checks for.
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string all = buffer.str();
  std::vector<std::pair<std::string, std::string>> sections;
  size_t pos = 0;
  // At the top of each round pos is at the start of a header. With "=== a 0\nX\n=== b 0\nY\n" the
  // first header ends at 7 and the next section's line end is at 9, so the text is the one
  // character at 8 and pos becomes 10.
  while (pos < all.size()) {
    const size_t headEnd = all.find('\n', pos);
    if (headEnd == std::string::npos) break;
    const std::string head = all.substr(pos, headEnd - pos);
    // The search includes the line end before "=== ", so only a marker at the start of a line
    // opens a section, and a text must not contain such a line itself. For the last section the
    // final byte is taken to be the line end, so the file must finish with one.
    size_t next = all.find("\n=== ", headEnd);
    if (next == std::string::npos) next = all.size() - 1;  // the last line end
    sections.emplace_back(head, all.substr(headEnd + 1, next - headEnd - 1));
    pos = next + 1;
  }
  return sections;
}

// Each class is built by its maker, rendered by pdbrRender and compared section by section. The
// size assertion comes before the loop because the loop indexes both lists. A failed assertion
// ends the whole test, so the classes after it are not compared in that run.
TEST_F(PdbrFakeTest, everyReleaseWritesItsGoldenTexts) {
  for (const PdbrClass& cls : kPdbrClasses) {
    SCOPED_TRACE(cls.name);
    const auto golden =
        pdbrGolden(std::string(qrxTestDataDir()) + "/sqlscript/adapters/" + cls.name + ".txt");
    ASSERT_FALSE(golden.empty());
    PdbrSections actual;
    // The sections are assigned to a variable outside the check, since the adapter no longer
    // exists once this call returns.
    cls.with(env, dbc, [&](QRXPDbManager& db) { actual = pdbrRender(db); });
    ASSERT_EQ(golden.size(), actual.list.size());
    for (size_t i = 0; i < golden.size(); ++i) {
      EXPECT_EQ(golden[i].first, actual.list[i].first);
      EXPECT_EQ(golden[i].second, actual.list[i].second) << golden[i].first;
    }
  }
  // The log is not cleared between the classes, so this one count covers them all.
  EXPECT_EQ(0, statementsRun()) << "the builders run nothing";
}

TEST_F(PdbrFakeTest, constructionNamesTheClassAndRefusalsNameTheirOwner) {
  {
    PdbrKorv2WithoutUdts db(env, dbc);
    // Both outputs start with values a refusal must not leave behind; the checks below expect an
    // empty text and a count of 0.
    QRXString sql("x");
    int columns = 5;
    EXPECT_EQ(-2, db.sql4ColumnDefs(QRXString("S"), QRXString("T"), QRXString(), sql, columns));
    EXPECT_EQ(4799, QRXMsg::getLastMessageNumber());
    EXPECT_STREQ("QRXPDbKorvVersion2::sql4ColumnDefs.  UDT support was expected.",
                 QRXMsg::getLastMessageArg1().c_str());
    EXPECT_TRUE(sql.empty());
    EXPECT_EQ(0, columns);
  }
  {
    // The object derives from the release 1 adapter, yet the expected message names QRXPDbKorvel.
    // The prefix tells whose method refused, not which class the object has.
    PdbrKorv1WithUdts db(env, dbc);
    QRXMsg::resetMessage();
    QRXString sql;
    int columns = 0;
    EXPECT_EQ(-2, db.sql4ColumnDefs(QRXString("S"), QRXString("T"), QRXString(), sql, columns));
    EXPECT_STREQ("QRXPDbKorvel::sql4ColumnDefs.  UDT support was not expected.",
                 QRXMsg::getLastMessageArg1().c_str());
  }
  // The Halm adapter, too, reports this refusal under the name QRXPDbKorvel. A default-built table
  // record counts as not partitioned, which is all the refusal needs.
  QRXPDbHalmVersion6 halm(env, dbc);
  QRXPDbTable unpartitioned;
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, halm.createPartitioningKey(unpartitioned, QRXPDbIndex(), 0));
  EXPECT_STREQ("QRXPDbKorvel::createPartitioningKey.  Partitioning keys cannot be created on "
               "non-partitioned tables.",
               QRXMsg::getLastMessageArg1().c_str());
}

// A parallel edition with table spaces, which no release is.
class PdbrParallelWithTableSpaces : public QRXPDbBriskVersion11 {
 public:
  PdbrParallelWithTableSpaces(SQLHANDLE env, SQLHANDLE dbc) : QRXPDbBriskVersion11(env, dbc) {
    supportsTableSpacesFlag = 1;
  }
};

// With the flag switched on, the query selects TYPE and TBSPACE, hence two columns, and leaves the
// node group out. The adapter is parallel as well, so this fixes which of the two wins when both
// apply.
TEST_F(PdbrFakeTest, tableQueryNamesTheTableSpaceBeforeTheNodeGroup) {
  PdbrParallelWithTableSpaces db(env, dbc);
  QRXPDbTable table;
  table.name = "T";
  table.schema = "S";
  QRXString sql;
  int columns = 0;
  EXPECT_EQ(0, db.sql4QueryTable(table, sql, columns));
  EXPECT_EQ(2, columns);
  EXPECT_STREQ("SELECT TYPE, TBSPACE FROM SYSCORE.SYSTABLES WHERE NAME = 'T' AND CREATOR = 'S' "
               "FOR FETCH ONLY",
               sql.c_str());
}

TEST_F(PdbrFakeTest, halmFindsAViewWithoutPlacement) {
  // The scripted query is a union: its first half joins tables of type T to their table space, and
  // its second half returns everything else with blank placement. A view has no table space to
  // join, so without the second half it would not be found.
  QRXPDbHalmVersion5 db(env, dbc);
  fake.addResult("SELECT T.TYPE, T.TBSPACE, S.NGNAME FROM SYSVIEWS.TABLES T, SYSVIEWS.TABLESPACES "
                 "S WHERE T.TABNAME = 'V1' AND T.TABSCHEMA = 'S' AND T.TBSPACE = S.TBSPACE AND "
                 "T.TYPE = 'T' UNION SELECT T.TYPE, '', '' FROM SYSVIEWS.TABLES T WHERE T.TABNAME "
                 "= 'V1' AND T.TABSCHEMA = 'S' AND T.TYPE <> 'T' FOR FETCH ONLY",
                 {{"V", "", ""}});
  QRXPDbTable view;
  // Starts at a value the call has to overwrite. The return value is the number of tables found,
  // while this status tells whether the query itself went well.
  short status = 9;
  EXPECT_EQ(1, db.queryTable(status, view, QRXString("V1"), QRXString("S"), 0));
  EXPECT_EQ(0, status);
  EXPECT_EQ('V', view.type);
  EXPECT_TRUE(view.tableSpace.empty());
  EXPECT_TRUE(view.nodeGroup.empty());
  EXPECT_EQ(0, view.partitioned);
  EXPECT_EQ(1, view.numPartitions) << "no partitioning-key column";
}

// --- node WHERE clauses of parallel readers -----------------------------------

const char* const kPdbrBriskNodes =
    "SELECT NODENUM, NODENAME FROM SYSCORE.SYSNODEGROUPDEF WHERE NGNAME='NG1' AND IN_USE='Y' "
    "ORDER BY NODENUM FOR FETCH ONLY";

// Nodes are dealt out in turn: reader r of n takes the positions r, r+n, r+2n and so on in the
// node list. Reader 1 of 2 over five nodes gets positions 1 and 3. The clause holds the node
// number read from the catalog, not the position, so reader 0 of 2 over nodes 10, 20, 30 gets 10
// and 30.
TEST_F(PdbrFakeTest, parallelReadersShareTheNodesAndAReaderWithoutOneReadsNothing) {
  struct Case {
    std::vector<QRXCliFake::Row> nodes;
    int readers;
    int reader;
    // The condition the reader's statement already has. It is not repeated in the result; it only
    // decides the opening, which is AND with brackets when there is a condition and WHERE when
    // there is none. The brackets keep the OR terms together behind the AND.
    const char* where;
    const char* clause;
  };
  const std::vector<QRXCliFake::Row> five = {{"0", "N0"}, {"1", "N1"}, {"2", "N2"}, {"3", "N3"},
                                             {"4", "N4"}};
  const std::vector<QRXCliFake::Row> three = {{"10", "A"}, {"20", "B"}, {"30", "C"}};
  const std::vector<QRXCliFake::Row> two = {{"0", "A"}, {"1", "B"}};
  // A reader without a node needs the term 1=0. With no term at all it would read the whole table,
  // and its rows would arrive a second time beside those of the other readers. Index 3 of 2
  // readers starts at position 3, and its next step, 5, is past the five nodes, so one term
  // remains.
  const Case cases[] = {
      {five, 2, 1, "WHERE X = 1", " AND (  NODENUMBER(\"C\")=1 OR  NODENUMBER(\"C\")=3  ) "},
      {five, 2, 0, "", " WHERE  NODENUMBER(\"C\")=0 OR  NODENUMBER(\"C\")=2 OR  NODENUMBER(\"C\")=4 "},
      {three, 2, 0, "", " WHERE  NODENUMBER(\"C\")=10 OR  NODENUMBER(\"C\")=30 "},
      {three, 2, 1, "", " WHERE  NODENUMBER(\"C\")=20 "},
      // Three readers over two nodes: the third gets an always-false term.
      {two, 3, 0, "WHERE X = 1", " AND (  NODENUMBER(\"C\")=0  ) "},
      {two, 3, 1, "WHERE X = 1", " AND (  NODENUMBER(\"C\")=1  ) "},
      {two, 3, 2, "WHERE X = 1", " AND (  1=0  ) "},
      {two, 3, 2, "", " WHERE  1=0 "},
      {two, 2, -1, "", " WHERE  1=0 "},
      // Without a reader count the index names its one node, no blank after.
      {three, 0, 1, "", " WHERE  NODENUMBER(\"C\")=20"},
      // An index at or above the reader count stays within the nodes.
      {five, 2, 3, "", " WHERE  NODENUMBER(\"C\")=3 "},
  };
  QRXPDbBriskVersion11 db(env, dbc);
  QRXPDbTable table;
  table.name = "T";
  table.schema = "S";
  table.nodeGroup = "NG1";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clause));
    fake.addResult(kPdbrBriskNodes, c.nodes);
    // The old content must be gone afterwards: the clause is written afresh, not added to.
    QRXString clause("old");
    EXPECT_EQ(0, db.getParallelWhereClause(table, QRXString("C"), QRXString(c.where), c.readers,
                                           c.reader, clause));
    EXPECT_EQ(std::string(c.clause), clause.c_str());
  }

  // A node group without nodes in use: the node reader's failure, with the
  // opening word kept.
  fake.addResult(kPdbrBriskNodes, {});
  QRXString clause;
  QRXMsg::resetMessage();
  // On failure the clause is left as an unfinished " WHERE ", so a caller may append it to a
  // statement only after checking the status.
  EXPECT_EQ(-2, db.getParallelWhereClause(table, QRXString("C"), QRXString(), 2, 0, clause));
  EXPECT_EQ(4796, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ(" WHERE ", clause.c_str());
}

TEST_F(PdbrFakeTest, halmReadsItsNodesFromTheViewsAndSerialReleasesRefuse) {
  // Halm asks the SYSVIEWS catalog and reads the node number alone, where the Brisk query also
  // fetches the name. The dealing is the same: of nodes 0, 1 and 2, reader 1 of 2 gets only
  // position 1.
  QRXPDbHalmVersion52 halm(env, dbc);
  fake.addResult("SELECT NODENUM FROM SYSVIEWS.NODEGROUPDEF WHERE NGNAME='NG1' AND IN_USE='Y' "
                 "ORDER BY NODENUM FOR FETCH ONLY",
                 {{"0"}, {"1"}, {"2"}});
  QRXPDbTable table;
  table.name = "T";
  table.nodeGroup = "NG1";
  QRXString clause;
  EXPECT_EQ(0, halm.getParallelWhereClause(table, QRXString("ID"), QRXString("W"), 2, 1, clause));
  EXPECT_STREQ(" AND (  NODENUMBER(\"ID\")=1  ) ", clause.c_str());

  QRXPDbKorvVersion2 serial(env, dbc);
  // The Halm call above did send a query. Without clearing the log, the count of 0 at the end of
  // this test could not hold.
  fake.clearLog();
  QRXMsg::resetMessage();
  clause = "old";
  EXPECT_EQ(-2, serial.getParallelWhereClause(table, QRXString("ID"), QRXString(), 2, 0, clause));
  EXPECT_EQ(4799, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ("QRXPDbKorvel::getParallelWhereClause.  Parallel processing is not supported by "
               "this Db Manager.",
               QRXMsg::getLastMessageArg1().c_str());
  EXPECT_TRUE(clause.empty());
  EXPECT_EQ(0, statementsRun());
}

// --- partitioning keys and partition information --------------------------------

TEST_F(PdbrFakeTest, partitioningKeyIsReadOnlyForANamedPartitionedTable) {
  // Both refusals come before any catalog access: first a named table that is not partitioned,
  // then a partitioned one without a name. The count after them confirms that no statement was
  // sent.
  QRXPDbBriskVersion12 db(env, dbc);
  QRXPDbTable table;
  table.name = "T";
  table.schema = "S";
  QRXPDbIndex key;
  EXPECT_EQ(-2, db.getPartitioningKey(table, key, 0));
  EXPECT_STREQ("QRXPDbKorvel::getPartitioningKey.  Partitioning keys cannot be queried "
               "non-partitioned tables.",
               QRXMsg::getLastMessageArg1().c_str());
  table.partitioned = 1;
  table.name = QRXString();
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, db.getPartitioningKey(table, key, 0));
  EXPECT_STREQ("QRXPDbKorvel::getPartitioningKey.  Cannot find Partitioning Key without a table "
               "name!",
               QRXMsg::getLastMessageArg1().c_str());
  EXPECT_EQ(0, statementsRun());

  // The key replaces whatever the record held; an empty schema is the
  // connection's user.
  table.name = "T";
  table.schema = QRXString();
  // The user name is set in lower case but expected in upper case in the query, so the adapter has
  // to fold it before using it as the creator.
  fake.setInfo(SQL_USER_NAME, "alice");
  fake.addResult("SELECT NAME, PARTKEYSEQ FROM SYSCORE.SYSCOLUMNS WHERE TBNAME='T' AND "
                 "TBCREATOR='ALICE' AND PARTKEYSEQ <> 0 AND PARTKEYSEQ IS NOT NULL ORDER BY "
                 "PARTKEYSEQ FOR FETCH ONLY",
                 {{"K1", "1"}, {"K2", "2"}});
  // The record is filled with a name, a unique flag and a column, so that anything the read fails
  // to replace shows up in the checks below.
  key.name = "OLD";
  key.unique = 1;
  key.columns = {pdbrColumn("X", "ASC")};
  QRXMsg::resetMessage();
  EXPECT_EQ(0, db.getPartitioningKey(table, key, 0));
  EXPECT_TRUE(key.name.empty());
  EXPECT_EQ(0, key.unique);
  EXPECT_EQ(1, key.partitioned);
  ASSERT_EQ(2u, key.columns.size());
  EXPECT_STREQ("K1", key.columns[0].name.c_str());
  EXPECT_STREQ("K2", key.columns[1].name.c_str());

  // A partitioned table whose catalog lists no key column.
  table.schema = "S";
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, db.getPartitioningKey(table, key, 0));
  EXPECT_EQ(4800, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ("S", QRXMsg::getLastMessageArg1().c_str());
  EXPECT_STREQ("T", QRXMsg::getLastMessageArg2().c_str());
  EXPECT_EQ(0, key.partitioned);
  EXPECT_TRUE(key.columns.empty());
}

// For the Korv and Brisk adapters, the record alone decides: a table of type T with a node group
// is partitioned, while a view or a table without a group is not. Nothing is read from the
// catalog, as the statement count after the loop shows.
TEST_F(PdbrFakeTest, partitionInfoFollowsNodeGroupOrKeyColumns) {
  struct Case {
    char type;
    const char* nodeGroup;
    int partitioned;
  };
  const Case cases[] = {{'T', "NG1", 1}, {'V', "NG1", 0}, {'T', "", 0}};
  QRXPDbKorvVersion1 serial(env, dbc);
  QRXPDbBriskVersion11 parallel(env, dbc);
  // The casts give both elements one pointer type. A braced list of two different pointer types
  // would not compile in a range-based for loop.
  for (QRXPDbManager* db : {static_cast<QRXPDbManager*>(&serial),
                            static_cast<QRXPDbManager*>(&parallel)}) {
    for (const Case& c : cases) {
      QRXPDbTable table;
      table.type = c.type;
      table.nodeGroup = c.nodeGroup;
      EXPECT_EQ(0, db->setPartitionInfo(table));
      EXPECT_EQ(c.partitioned, table.partitioned) << c.type << c.nodeGroup;
    }
  }
  EXPECT_EQ(0, statementsRun());

  // Halm: key columns make the table partitioned over its table space's
  // nodes; without them it has one partition.
  QRXPDbHalmVersion6 halm(env, dbc);
  QRXPDbTable table;
  table.name = "T";
  table.schema = "S";
  table.type = 'T';
  table.tableSpace = "TS1";
  // A stale count, which the first call must replace with 1. No key columns are scripted at that
  // point, so the table comes out as not partitioned.
  table.numPartitions = 7;
  EXPECT_EQ(0, halm.setPartitionInfo(table));
  EXPECT_EQ(0, table.partitioned);
  EXPECT_EQ(1, table.numPartitions);
  // The same record is now examined a second time with key columns available. The first result
  // makes the table partitioned, and the second gives the number of nodes behind its table space,
  // here 4.
  fake.addResult("SELECT COLNAME, PARTKEYSEQ FROM SYSVIEWS.COLUMNS WHERE TABNAME='T' AND "
                 "TABSCHEMA='S' AND PARTKEYSEQ <> 0 AND PARTKEYSEQ IS NOT NULL ORDER BY "
                 "PARTKEYSEQ FOR FETCH ONLY",
                 {{"K1", "1"}});
  fake.addResult("SELECT (SELECT COUNT(*) FROM SYSVIEWS.TABLESPACES S, SYSVIEWS.NODEGROUPDEF N "
                 "WHERE S.TBSPACE = 'TS1' AND S.NGNAME = N.NGNAME ) FROM SYSVIEWS.TABLESPACES S2 "
                 "WHERE S2.TBSPACE = 'TS1'",
                 {{"4"}});
  EXPECT_EQ(0, halm.setPartitionInfo(table));
  EXPECT_EQ(1, table.partitioned);
  EXPECT_EQ(4, table.numPartitions);
}

TEST_F(PdbrFakeTest, aPartitionedBasedOnTableLendsItsPlacementToAnUnplacedTable) {
  struct Case {
    const char* adapter;
    char basedOnType;
    int basedOnPartitioned;
    const char* newTableSpace;
    const char* newNodeGroup;
    const char* tableSpace;
    const char* nodeGroup;
  };
  // Placement is passed on only from a partitioned table, not from a view. Halm takes table space
  // and node group together, and only if the new table has no table space: TSN stays, and its node
  // group stays empty. Brisk takes the node group alone, unless one is already set. The Korv
  // adapter takes neither. The call returns 0 in each case, including those where nothing is
  // copied.
  const Case cases[] = {
      {"halm", 'T', 1, "", "", "TSB", "NGB"},
      {"halm", 'T', 1, "TSN", "", "TSN", ""},
      {"halm", 'T', 0, "", "", "", ""},
      {"halm", 'V', 1, "", "", "", ""},
      {"brisk", 'T', 1, "", "", "", "NGB"},
      {"brisk", 'T', 1, "", "NGN", "", "NGN"},
      {"korv2", 'T', 1, "", "", "", ""},
  };
  QRXPDbHalmVersion6 halm(env, dbc);
  QRXPDbBriskVersion11 brisk(env, dbc);
  QRXPDbKorvVersion2 korv2(env, dbc);
  // The objects stay on the stack, and the map only points to them. A case must use one of these
  // three keys, since the subscript operator would add a null pointer for any other name.
  std::map<std::string, QRXPDbManager*> adapters = {
      {"halm", &halm}, {"brisk", &brisk}, {"korv2", &korv2}};
  for (const Case& c : cases) {
    QRXPDbTable basedOn;
    basedOn.type = c.basedOnType;
    basedOn.partitioned = c.basedOnPartitioned;
    basedOn.tableSpace = "TSB";
    basedOn.nodeGroup = "NGB";
    QRXPDbTable newTable;
    newTable.tableSpace = c.newTableSpace;
    newTable.nodeGroup = c.newNodeGroup;
    EXPECT_EQ(0, adapters[c.adapter]->inheritPlacement(newTable, basedOn));
    EXPECT_STREQ(c.tableSpace, newTable.tableSpace.c_str()) << c.adapter << c.basedOnType;
    EXPECT_STREQ(c.nodeGroup, newTable.nodeGroup.c_str()) << c.adapter << c.basedOnType;
  }
}

// --- a release-6 adapter over the catalog views of PostgreSQL -----------------

// The driver manager behind a rewrite of the data-definition clauses that
// PostgreSQL lacks: placement goes to its table space, the free space of an
// index to its fill factor, the index lives in its table's schema, and the
// logging, partitioning-key, clustering, minimum-use and reverse-scan
// clauses are dropped. Every statement is logged as the adapter wrote it.
class PdbrPgRewriter : public QRXCliBackend {
 public:
  // Keeps a reference and does not own the backend, which must therefore outlive the rewriter.
  explicit PdbrPgRewriter(QRXCliBackend& real) : mvReal(real) {}
  // Executed and prepared statements in the order they were sent, SELECTs included. A test that
  // wants only part of them has to clear the list first or filter it afterwards.
  std::vector<std::string> statements;

  SQLRETURN ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) override {
    // The rewritten string must stay in a local variable until the driver has returned, because
    // sql only lends out its buffer. The original length no longer fits the new text, so SQL_NTS
    // is passed instead.
    const std::string rewritten = rewrite(text, length);
    return mvReal.ExecDirect(stmt, sql(rewritten), SQL_NTS);
  }
  SQLRETURN Prepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) override {
    const std::string rewritten = rewrite(text, length);
    return mvReal.Prepare(stmt, sql(rewritten), SQL_NTS);
  }
  // From here on the calls are passed through with their arguments unchanged. Handles are the
  // driver's own, and bound buffers remain those of the adapter.
  SQLRETURN AllocHandle(SQLSMALLINT t, SQLHANDLE in, SQLHANDLE* out) override {
    return mvReal.AllocHandle(t, in, out);
  }
  SQLRETURN FreeHandle(SQLSMALLINT t, SQLHANDLE h) override { return mvReal.FreeHandle(t, h); }
  SQLRETURN SetEnvAttr(SQLHENV e, SQLINTEGER a, SQLPOINTER v, SQLINTEGER l) override {
    return mvReal.SetEnvAttr(e, a, v, l);
  }
  SQLRETURN Connect(SQLHDBC d, SQLCHAR* dsn, SQLSMALLINT dl, SQLCHAR* u, SQLSMALLINT ul,
                    SQLCHAR* p, SQLSMALLINT pl) override {
    return mvReal.Connect(d, dsn, dl, u, ul, p, pl);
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
  SQLRETURN Execute(SQLHSTMT s) override { return mvReal.Execute(s); }
  SQLRETURN BindCol(SQLHSTMT s, SQLUSMALLINT c, SQLSMALLINT t, SQLPOINTER v, SQLLEN b,
                    SQLLEN* i) override {
    return mvReal.BindCol(s, c, t, v, b, i);
  }
  SQLRETURN BindParameter(SQLHSTMT s, SQLUSMALLINT n, SQLSMALLINT io, SQLSMALLINT ct,
                          SQLSMALLINT st, SQLULEN cs, SQLSMALLINT d, SQLPOINTER v, SQLLEN b,
                          SQLLEN* i) override {
    return mvReal.BindParameter(s, n, io, ct, st, cs, d, v, b, i);
  }
  SQLRETURN Fetch(SQLHSTMT s) override { return mvReal.Fetch(s); }
  SQLRETURN GetData(SQLHSTMT s, SQLUSMALLINT c, SQLSMALLINT t, SQLPOINTER v, SQLLEN b,
                    SQLLEN* i) override {
    return mvReal.GetData(s, c, t, v, b, i);
  }
  SQLRETURN ParamData(SQLHSTMT s, SQLPOINTER* t) override { return mvReal.ParamData(s, t); }
  SQLRETURN PutData(SQLHSTMT s, SQLPOINTER d, SQLLEN l) override { return mvReal.PutData(s, d, l); }
  SQLRETURN FreeStmt(SQLHSTMT s, SQLUSMALLINT o) override { return mvReal.FreeStmt(s, o); }
  SQLRETURN RowCount(SQLHSTMT s, SQLLEN* c) override { return mvReal.RowCount(s, c); }
  SQLRETURN NumResultCols(SQLHSTMT s, SQLSMALLINT* c) override {
    return mvReal.NumResultCols(s, c);
  }
  SQLRETURN DescribeCol(SQLHSTMT s, SQLUSMALLINT c, SQLCHAR* n, SQLSMALLINT b, SQLSMALLINT* nl,
                        SQLSMALLINT* t, SQLULEN* cs, SQLSMALLINT* d, SQLSMALLINT* nu) override {
    return mvReal.DescribeCol(s, c, n, b, nl, t, cs, d, nu);
  }
  SQLRETURN ColAttribute(SQLHSTMT s, SQLUSMALLINT c, SQLUSMALLINT f, SQLPOINTER t,
                         SQLSMALLINT b, SQLSMALLINT* l, SQLLEN* n) override {
    return mvReal.ColAttribute(s, c, f, t, b, l, n);
  }
  SQLRETURN GetDiagRec(SQLSMALLINT t, SQLHANDLE h, SQLSMALLINT r, SQLCHAR* st, SQLINTEGER* ne,
                       SQLCHAR* tx, SQLSMALLINT b, SQLSMALLINT* l) override {
    return mvReal.GetDiagRec(t, h, r, st, ne, tx, b, l);
  }

 private:
  // ODBC declares statement text as non-const although it only reads it, hence the cast. The
  // pointer is valid only as long as the string passed in.
  static SQLCHAR* sql(const std::string& s) {
    return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
  }
  std::string rewrite(SQLCHAR* text, SQLINTEGER length) {
    const char* t = reinterpret_cast<const char*>(text);
    std::string s = length == SQL_NTS ? std::string(t) : std::string(t, static_cast<size_t>(length));
    // Recorded before any change, so that tests compare the adapter's own wording and not the
    // PostgreSQL form.
    statements.push_back(s);
    // Catalog queries, COMMENT and ALTER statements leave here untouched; none of the patterns
    // below is tried on them.
    if (s.rfind("CREATE ", 0) != 0) return s;
    std::smatch m;
    const std::regex placement(" IN \"([^\"]*)\"");
    if (std::regex_search(s, m, placement)) {
      // The name is put in lower case because PostgreSQL compares quoted names exactly and calls
      // its default space pg_default: IN "PG_DEFAULT" becomes TABLESPACE "pg_default". The match
      // results point into s, so prefix and suffix are copied into the new string before s is
      // assigned and must not be used after that.
      std::string space = m[1].str();
      for (char& c : space) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      s = m.prefix().str() + " TABLESPACE \"" + space + "\"" + m.suffix().str();
    }
    // PCTFREE gives the share to keep free, the fill factor the share to fill, so PCTFREE 20
    // becomes a fill factor of 80.
    const std::regex freeSpace(" PCTFREE ([0-9]+)");
    if (std::regex_search(s, m, freeSpace))
      s = m.prefix().str() + " WITH (fillfactor = " + std::to_string(100 - std::stoi(m[1].str())) +
          ")" + m.suffix().str();
    // PostgreSQL accepts no schema in front of a new index's name. Only the first quoted part and
    // its dot are removed, and the index name that follows stays quoted.
    s = std::regex_replace(s, std::regex("^(CREATE (UNIQUE )?INDEX )\"[^\"]*\"\\."), "$1");
    // This runs last, on what the earlier steps left. An ending such as PCTFREE 10 MINPCTUSED 0
    // ALLOW REVERSE SCANS has by then become WITH (fillfactor = 90) MINPCTUSED 0 ALLOW REVERSE
    // SCANS, and only the WITH part survives. The partitioning key is matched up to the first
    // closing bracket, so its column names must not contain one.
    s = std::regex_replace(
        s,
        std::regex(" NOT LOGGED INITIALLY| PARTITIONING KEY\\([^)]*\\)| CLUSTER | MINPCTUSED [0-9]+|"
                   " (ALLOW|DISALLOW) REVERSE SCANS "),
        "");
    return s;
  }
  QRXCliBackend& mvReal;
};

// PostgreSQL through psqlODBC names itself release 15 and so gets the
// release-6 adapter; its catalog views (tests/data/odbc/catalog.sql) put
// every table in table space PG_DEFAULT of node group PGNODES (one node).
class OdbcPdbrTest : public PdbrTest {
 protected:
  void SetUp() override {
    PdbrTest::SetUp();
    QRX_NEED_TEST_PG();
    // The process id keeps test processes that run at the same time on one server from using each
    // other's tables. Ids do come round again, which is why an old table of this name is dropped
    // first.
    table = "PDBR_" + std::to_string(getpid());
    // PostgreSQL has no IF NOT EXISTS for domains, so the block catches the error for an existing
    // one instead; the unique violation covers two processes creating it at the same moment.
    // Schema and domain are shared by all runs, and TearDown leaves them in place.
    ASSERT_EQ(0, qrxTestPgRun(
                     "CREATE SCHEMA IF NOT EXISTS \"QRXT\";"
                     "DO $$ BEGIN CREATE DOMAIN \"QRXT\".\"AMOUNT_T\" AS NUMERIC(9,2);"
                     " EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;"
                     "DROP TABLE IF EXISTS \"QRXT\".\"" + table + "\";"
                     "CREATE TABLE \"QRXT\".\"" + table + "\" (\"ID\" INTEGER NOT NULL,"
                     " \"NAME\" VARCHAR(20), \"PRICE\" \"QRXT\".\"AMOUNT_T\", \"SEEN\" DATE,"
                     " PRIMARY KEY (\"ID\"));"
                     "CREATE INDEX \"" + table + "_IX\" ON \"QRXT\".\"" + table +
                     "\" (\"NAME\" DESC) INCLUDE (\"PRICE\") WITH (fillfactor = 80);"
                     "CREATE VIEW \"QRXT\".\"" + table + "_V\" AS SELECT \"ID\" FROM \"QRXT\".\"" +
                     table + "\";"));
    // The adapters' catalog queries end in FOR FETCH ONLY, which PostgreSQL does not understand,
    // so this has to be on before a test sends its first one.
    QRXCli::setFetchOnlyFilter(true);
  }
  void TearDown() override {
    // The view goes first, because PostgreSQL refuses to drop a table that a view still depends
    // on. The last statement removes the key row that the creation test inserts, along with rows
    // for names that extend this one, such as the _NEW table. The result is not checked, so a
    // failed cleanup does not fail the test.
    qrxTestPgRun("DROP VIEW IF EXISTS \"QRXT\".\"" + table + "_V\";"
                 "DROP TABLE IF EXISTS \"QRXT\".\"" + table + "\";"
                 "DROP TABLE IF EXISTS \"QRXT\".\"" + table + "_NEW\";"
                 "DELETE FROM SYSVIEWS.QRX_PARTKEYS WHERE TABSCHEMA = 'QRXT' AND TABNAME LIKE '" +
                 table + "%';");
    PdbrTest::TearDown();
  }
  std::string table;
};

TEST_F(OdbcPdbrTest, halmReleaseSixReadsARealTablesRecordColumnsAndIndexes) {
  short status = 0;
  QRXTarnexDatabaseDescrCS conn(status, 0, kQrxTestPgDsn);
  ASSERT_EQ(1, conn.DbConnect()) << QRXMsg::getLastMessage().c_str();
  {
    // The inner block ends the adapter's life before DbTerminate below closes the connection whose
    // handles it was given.
    QRXPDbHalmVersion6 db(conn.getHenv(), conn.getHdbc());
    const QRXString name(table.c_str());
    QRXPDbTable record;
    short qs = 9;
    ASSERT_EQ(1, db.queryTable(qs, record, name, QRXString("QRXT"), 0))
        << QRXMsg::getLastMessage().c_str();
    EXPECT_EQ(0, qs);
    EXPECT_EQ('T', record.type);
    EXPECT_STREQ("QRXT", record.schema.c_str());
    EXPECT_STREQ("PG_DEFAULT", record.tableSpace.c_str());
    EXPECT_STREQ("PGNODES", record.nodeGroup.c_str());
    EXPECT_EQ(0, record.partitioned) << "no partitioning-key column";
    EXPECT_EQ(1, record.numPartitions);
    QRXPDbTable view;
    ASSERT_EQ(1, db.queryTable(qs, view, QRXString((table + "_V").c_str()), QRXString("QRXT"), 0));
    EXPECT_EQ('V', view.type);
    EXPECT_TRUE(view.tableSpace.empty());
    EXPECT_TRUE(view.nodeGroup.empty());
    // A table that does not exist is no error: 0 tables found, and the status is 0 as well.
    QRXPDbTable missing;
    EXPECT_EQ(0, db.queryTable(qs, missing, QRXString("NO_SUCH_TABLE"), QRXString("QRXT"), 0));
    EXPECT_EQ(0, qs);

    // Built-in columns with their own lengths, the domain as a distinct
    // type over DECIMAL.
    QRXPDbColumnDefVector columns;
    ASSERT_EQ(0, db.getColumnDefs(columns, name, QRXString("QRXT"), 0))
        << QRXMsg::getLastMessage().c_str();
    ASSERT_EQ(4u, columns.size());
    EXPECT_STREQ("\"ID\" INTEGER NOT NULL", columns[0].definition.c_str());
    EXPECT_STREQ("\"NAME\" VARCHAR(20)", columns[1].definition.c_str());
    EXPECT_STREQ("\"PRICE\" \"QRXT\".\"AMOUNT_T\"", columns[2].definition.c_str());
    // The record keeps the base type for a column of a distinct type, while its definition text
    // names only the type itself, without precision or scale.
    EXPECT_EQ(QRXPDB_DECIMAL, columns[2].type);
    EXPECT_STREQ("AMOUNT_T", columns[2].udtName.c_str());
    EXPECT_STREQ("\"SEEN\" DATE", columns[3].definition.c_str());

    // The release-6 index catalog: included columns, free space, reverse
    // scans.
    QRXPDbIndexVector indexes;
    ASSERT_EQ(0, db.getIndexes(indexes, name, QRXString("QRXT"), 0))
        << QRXMsg::getLastMessage().c_str();
    ASSERT_EQ(2u, indexes.size());
    // The order in which the catalog returns the two indexes is not relied on; the primary-key
    // flag tells them apart.
    const QRXPDbIndex& pk = indexes[0].primaryKey ? indexes[0] : indexes[1];
    const QRXPDbIndex& ix = indexes[0].primaryKey ? indexes[1] : indexes[0];
    EXPECT_EQ(1, pk.unique);
    ASSERT_EQ(1u, pk.columns.size());
    EXPECT_STREQ("ID", pk.columns[0].name.c_str());
    EXPECT_STREQ("ASC", pk.columns[0].ordering.c_str());
    EXPECT_EQ(table + "_IX", ix.name.c_str());
    EXPECT_EQ(0, ix.unique);
    ASSERT_EQ(2u, ix.columns.size());
    EXPECT_STREQ("NAME", ix.columns[0].name.c_str());
    EXPECT_STREQ("DESC", ix.columns[0].ordering.c_str());
    EXPECT_STREQ("PRICE", ix.columns[1].name.c_str());
    EXPECT_STREQ("INC", ix.columns[1].ordering.c_str());
    // The index was created with a fill factor of 80, which leaves 20 percent free.
    EXPECT_EQ(20, ix.pctFree);
    EXPECT_STREQ("REG", ix.indexType.c_str());
    EXPECT_EQ('Y', ix.reverseScans);
    // Starting from an empty text shows exactly what the call adds. The key column NAME is absent,
    // since only INC columns belong in this part of the statement.
    QRXString options;
    EXPECT_EQ(0, db.addCreateIndexInfo(record, ix, options));
    EXPECT_STREQ(" INCLUDE ( \"PRICE\" ) PCTFREE 20 MINPCTUSED 0 ALLOW REVERSE SCANS ",
                 options.c_str());

    // One reader per node of the node group.
    QRXString clause;
    // A single reader with index 0 gets every node, and the group has just node 0.
    EXPECT_EQ(0, db.getParallelWhereClause(record, QRXString("ID"), QRXString(), 1, 0, clause));
    EXPECT_STREQ(" WHERE  NODENUMBER(\"ID\")=0 ", clause.c_str());
  }
  EXPECT_EQ(1, conn.DbTerminate());
}

TEST_F(OdbcPdbrTest, halmReleaseSixCreatesATablePlacedAndKeyedLikeAPartitionedOne) {
  // The based-on table is partitioned by ID over the one node of PGNODES.
  ASSERT_EQ(0, qrxTestPgRun("INSERT INTO SYSVIEWS.QRX_PARTKEYS VALUES ('QRXT', '" + table +
                            "', 'ID', 1);"));
  // Declared before conn and therefore destroyed after it, so the rewriter still exists while the
  // connection is being torn down. It is installed before connecting, which sends the whole
  // session through it.
  PdbrPgRewriter rewriter(QRXCli::backend());
  QRXCli::setBackend(&rewriter);
  short status = 0;
  QRXTarnexDatabaseDescrCS conn(status, 0, kQrxTestPgDsn);
  ASSERT_EQ(1, conn.DbConnect()) << QRXMsg::getLastMessage().c_str();
  const std::string qualified = "\"QRXT\".\"" + table + "_NEW\"";
  {
    QRXPDbHalmVersion6 db(conn.getHenv(), conn.getHdbc());
    const QRXString basedOn(table.c_str());
    QRXPDbTable record;
    short qs = 0;
    ASSERT_EQ(1, db.queryTable(qs, record, basedOn, QRXString("QRXT"), 0));
    EXPECT_EQ(0, qs);
    EXPECT_EQ(1, record.partitioned);
    EXPECT_EQ(1, record.numPartitions) << "the nodes of the table space's node group";
    QRXPDbIndex key;
    ASSERT_EQ(0, db.getPartitioningKey(record, key, 0)) << QRXMsg::getLastMessage().c_str();
    ASSERT_EQ(1u, key.columns.size());
    EXPECT_STREQ("ID", key.columns[0].name.c_str());

    QRXPDbColumnDefVector columns;
    ASSERT_EQ(0, db.getColumnDefs(columns, basedOn, QRXString("QRXT"), 0));
    // Table space and node group are left empty on purpose: createTable has to take them from the
    // based-on table and write them back into this record, where the checks after the call look
    // for them.
    QRXPDbTable newTable;
    newTable.name = (table + "_NEW").c_str();
    newTable.schema = "QRXT";
    newTable.type = 'T';
    // Drops the queries made so far, so that the list holds only what createTable sends.
    rewriter.statements.clear();
    ASSERT_EQ(0, db.createTable(newTable, columns, QRXString("QRXT"), basedOn, QRX_APPEND_TO_TABLE,
                                1, QRXString("made like it"), 1))
        << QRXMsg::getLastMessage().c_str();
    EXPECT_STREQ("PG_DEFAULT", newTable.tableSpace.c_str());
    EXPECT_STREQ("PGNODES", newTable.nodeGroup.c_str());
    EXPECT_EQ(1, newTable.partitioned);

    // The statements as the adapter wrote them.
    std::vector<std::string> ddl;
    // Catalog queries are filtered out, with or without a leading blank, which leaves the
    // statements that change the database.
    for (const std::string& st : rewriter.statements)
      if (st.rfind("SELECT", 0) != 0 && st.rfind(" SELECT", 0) != 0) ddl.push_back(st);
    const std::string pkeyIndex = table + "_PKEY";
    const std::string nameIndex = table + "_IX";
    // The comparison is exact, blanks at the ends included, and it fixes the order too: table,
    // remark, then the indexes. The unique index is created before the primary key that rests on
    // the same column. Each copied index gets its original's name with _1 added, as both live in
    // one schema.
    const std::vector<std::string> expected = {
        "CREATE TABLE " + qualified + " (\"ID\" INTEGER NOT NULL, \"NAME\" VARCHAR(20), "
        "\"PRICE\" \"QRXT\".\"AMOUNT_T\", \"SEEN\" DATE) IN \"PG_DEFAULT\" PARTITIONING "
        "KEY(\"ID\" ) NOT LOGGED INITIALLY",
        "COMMENT ON TABLE " + qualified + " IS 'made like it'",
        "CREATE UNIQUE INDEX \"QRXT\".\"" + pkeyIndex + "_1\" ON " + qualified +
        " (\"ID\" ASC) PCTFREE 10 MINPCTUSED 0 ALLOW REVERSE SCANS ",
        "ALTER TABLE " + qualified + " ADD PRIMARY KEY (\"ID\")",
        "CREATE INDEX \"QRXT\".\"" + nameIndex + "_1\" ON " + qualified +
        " (\"NAME\" DESC) INCLUDE ( \"PRICE\" ) PCTFREE 20 MINPCTUSED 0 ALLOW REVERSE SCANS ",
    };
    EXPECT_EQ(expected, ddl);

    // Read back from the server: placement, columns, the copied indexes.
    QRXPDbTable created;
    ASSERT_EQ(1, db.queryTable(qs, created, newTable.name, QRXString("QRXT"), 0));
    EXPECT_STREQ("PG_DEFAULT", created.tableSpace.c_str());
    QRXPDbColumnDefVector createdColumns;
    ASSERT_EQ(0, db.getColumnDefs(createdColumns, newTable.name, QRXString("QRXT"), 0));
    ASSERT_EQ(columns.size(), createdColumns.size());
    for (size_t i = 0; i < columns.size(); ++i)
      EXPECT_STREQ(columns[i].definition.c_str(), createdColumns[i].definition.c_str());
    QRXPDbIndexVector indexes;
    ASSERT_EQ(0, db.getIndexes(indexes, newTable.name, QRXString("QRXT"), 0));
    // Points into the vector, which must not be changed while the pointer is in use. It stays null
    // if no index has the expected name, and the assertion catches that before it is used.
    const QRXPDbIndex* copied = nullptr;
    for (const QRXPDbIndex& ix : indexes)
      if (ix.name == (nameIndex + "_1").c_str()) copied = &ix;
    ASSERT_NE(nullptr, copied);
    ASSERT_EQ(2u, copied->columns.size());
    EXPECT_STREQ("DESC", copied->columns[0].ordering.c_str());
    EXPECT_STREQ("INC", copied->columns[1].ordering.c_str());
    // The value has made the full round: 20 read from the model, sent as a fill factor of 80, and
    // read back as 20.
    EXPECT_EQ(20, copied->pctFree);
    QRXPDbStringVector remark;
    // The remark is fetched with a PostgreSQL function instead of a catalog view. The double
    // quotes inside the name keep its upper case when it is converted to a regclass.
    ASSERT_EQ(0, db.getNamesUsingQuery(
                     remark, 0,
                     QRXString(("SELECT obj_description('" + qualified + "'::regclass, 'pg_class')")
                                   .c_str())));
    ASSERT_EQ(1u, remark.size());
    EXPECT_STREQ("made like it", remark[0].c_str());
  }
  EXPECT_EQ(1, conn.DbTerminate());
}

}  // namespace
