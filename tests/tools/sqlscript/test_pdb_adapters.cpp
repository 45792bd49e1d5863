// The database product adapters' base: type codes and type-name tables,
// records and cursors, the debug listing, refusals, column clauses and
// key-column texts, the call-level checks and the catalog readers on the
// scripted fake; the readers over a real table on PostgreSQL.
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCliFake.h"
#include "QRXMsg.h"
#include "QRXPDbManager.h"
#include "QRXTarnexDatabaseDescr.h"
#include "qrx_test_odbc.h"
#include "test_sqlscript_support.h"

namespace {

// An adapter with every slot the base leaves open answered plainly, over
// one type-name table; the table-space and index partition queries can be
// given for the readers that run them.
class PdbTestAdapter : public QRXPDbManager {
 public:
  // The handles go straight to the base and the fixture or connection that made them still frees
  // them. The table is fixed here because the three type lookups below all read it, so a test that
  // compares product families builds one adapter per family.
  PdbTestAdapter(SQLHANDLE env, SQLHANDLE dbc, QRXPDbTypeTable table)
      : QRXPDbManager(env, dbc), mvTable(table) {}
  // Sets the base's flag directly, so a test can ask executeSql for a commit and check that none
  // is sent.
  void setAvoidsCommits(int on) { avoidsCommitsFlag = on; }
  // With this on, the column reader is given rows of 12 columns instead of 9; the three extra ones
  // describe a distinct type.
  void setUdts(int on) { supportsUdts = on; }
  // Empty means the adapter offers no such query, and the override below falls back to the base's
  // refusal. Any other text is handed out unchanged, whatever database or table space is asked
  // for.
  QRXString tableSpacePartSql;
  QRXString indexPartSql;

  // The plain slots report success and leave their output parameters as they were, so a test must
  // not read a result from them.
  short getPartitioningKey(QRXPDbTable&, QRXPDbIndex&, int) override { return 0; }
  short dropTableView(const QRXPDbTable&, int) override { return 0; }
  short getPKeyString(const QRXPDbIndex&, QRXString&) override { return 0; }
  QRXString sql4NumericValue(const QRXTarnexColumnDescr&) override { return QRXString(); }
  QRXString sql4Constant(const QRXString& v, int) override { return v; }
  QRXString sql4Literal(const QRXString& v, int) override { return v; }
  QRXString getDebugInfo() override { return getBaseDebugInfo(); }
  // The type slots forward to the free functions that the PdbTypes tests check by themselves, so a
  // wrong table entry shows up there as well as in the column clauses.
  QRXString getTypeName(int code) override { return qrxPDbTypeName(mvTable, code); }
  int getTypeCodeOfSqlType(int t, int l) override { return qrxPDbTypeCodeOfSqlType(mvTable, t, l); }
  int getTypeCode(const QRXString& name) override { return qrxPDbTypeCode(mvTable, name.c_str()); }
  short sql4QueryTable(const QRXPDbTable&, QRXString&, int&) override { return 0; }
  short sql4ColumnNames(const QRXString&, const QRXString&, QRXString&, int&) override { return 0; }
  short sql4ColumnDefs(const QRXString&, const QRXString&, const QRXString&, QRXString&,
                       int&) override {
    return 0;
  }
  short sql4IndexNames(const QRXString&, QRXString&, int&) override { return 0; }
  short sql4Indexes(const QRXString&, const QRXString&, QRXString&, int&) override { return 0; }
  short sql4QueryTableSpace(const QRXPDbTableSpace&, QRXString&, int&) override { return 0; }
  // The column count must match the rows a test supplies: part number, primary quantity, secondary
  // quantity. The fake recognises a query by its text, so a short word such as PARTS serves as the
  // whole statement.
  short sql4TableSpacePart(const QRXString& db, const QRXString& ts, QRXString& sql,
                           int& columns) override {
    if (tableSpacePartSql.empty()) return QRXPDbManager::sql4TableSpacePart(db, ts, sql, columns);
    sql = tableSpacePartSql;
    columns = 3;
    return 0;
  }
  // Works like the table-space query above, with a fourth column for the limit key of the part.
  short sql4IndexPart(const QRXString& s, const QRXString& n, QRXString& sql,
                      int& columns) override {
    if (indexPartSql.empty()) return QRXPDbManager::sql4IndexPart(s, n, sql, columns);
    sql = indexPartSql;
    columns = 4;
    return 0;
  }
  short checkTableSpace(QRXPDbTable&, int, QRXPDbTableSpace&, const QRXPDbTable&,
                        QRXPDbTableSpace&) override {
    return 0;
  }
  short checkPartDefault(QRXPDbTable&, int, QRXPDbTableSpace&) override { return 0; }
  short internalDropTableView(QRXPDbTable&, int, const QRXPDbTable&,
                              QRXPDbTableSpace&) override {
    return 0;
  }
  short addCreateTableInfo(QRXString&, const QRXPDbTable&, const QRXPDbIndex&, int) override {
    return 0;
  }
  short createPartitioningKey(const QRXPDbTable&, const QRXPDbIndex&, int) override { return 0; }
  short createTableSpace(const QRXPDbTableSpace&) override { return 0; }
  QRXString sql4PrimaryKey(const QRXString&, const QRXPDbIndex&) override { return QRXString(); }
  QRXString getPrimaryKeyClause() override { return QRXString("PRIMARY KEY"); }

 private:
  QRXPDbTypeTable mvTable;
};

// Counts the fetches the readers make.
class PdbCountingFake : public QRXCliFake {
 public:
  // Runs on across reads; a test that wants the count of one read sets it to 0 first.
  int fetches = 0;
  // Counts before forwarding, so the fetch that finds no more rows is counted too: reading three
  // rows to the end makes 4.
  SQLRETURN Fetch(SQLHSTMT stmt) override {
    ++fetches;
    return QRXCliFake::Fetch(stmt);
  }
};

class PdbTest : public SqlScriptFixture {};

// A fake connection: environment and connection handles, with adapters
// over them.
class PdbFakeTest : public SqlScriptFakeFixture<PdbCountingFake> {
 protected:
  // Compares whole lines against the entire log. An entry stays there until clearLog, so a check
  // that something was not logged must come before the step that logs it, or after a clear.
  bool logHas(const std::string& line) const {
    for (const auto& l : fake.log())
      if (l == line) return true;
    return false;
  }
};

TEST(PdbTypes, namesAndCodesPerFamily) {
  struct NameCase {
    QRXPDbTypeTable table;
    int code;
    const char* name;
  };
  // The same code can have a name in one family and none in another: 17 is BIGINT for HALM52 but
  // an empty string for HALM5. A code without a name, 0 included, gives the empty string and no
  // error.
  const NameCase names[] = {
      {QRXPDB_TYPES_HALM52, 17, "BIGINT"},   {QRXPDB_TYPES_HALM5, 17, ""},
      {QRXPDB_TYPES_KORVEL, 8, "FLOAT"},     {QRXPDB_TYPES_ZENTOR, 8, "FLOAT"},
      {QRXPDB_TYPES_KORV2, 8, "DOUBLE"},     {QRXPDB_TYPES_KORV2, 15, ""},
      {QRXPDB_TYPES_ZENTOR, 15, "REAL"},     {QRXPDB_TYPES_KORVEL, 1, ""},
      {QRXPDB_TYPES_KORVEL, 26, "CHAR"},     {QRXPDB_TYPES_HALM52, 26, ""},
      {QRXPDB_TYPES_KORV2, 13, "LONG VARGRAPHIC"}, {QRXPDB_TYPES_HALM5, 0, ""},
  };
  for (const auto& c : names)
    EXPECT_STREQ(c.name, qrxPDbTypeName(c.table, c.code).c_str()) << c.table << " " << c.code;

  struct CodeCase {
    QRXPDbTypeTable table;
    const char* name;
    int code;
  };
  // The lookup by name is exact, so lower-case "double" and "VARCHAR " with its trailing blank are
  // not found. What an unfound name gives depends on the family: 7 for the HALM tables and KORV2,
  // 0 for KORVEL and ZENTOR. An empty name gives 0 even for HALM5.
  const CodeCase codes[] = {
      {QRXPDB_TYPES_KORVEL, "CHAR", 26},     {QRXPDB_TYPES_KORVEL, "CHARACTER", 2},
      {QRXPDB_TYPES_KORV2, "BIGINT", 7},     {QRXPDB_TYPES_KORVEL, "BIGINT", 0},
      {QRXPDB_TYPES_HALM52, "BIGINT", 17},   {QRXPDB_TYPES_HALM5, "MONEY", 7},
      {QRXPDB_TYPES_KORVEL, "MONEY", 0},     {QRXPDB_TYPES_ZENTOR, "MONEY", 0},
      {QRXPDB_TYPES_KORVEL, "BLOB", 0},      {QRXPDB_TYPES_HALM52, "double", 7},
      {QRXPDB_TYPES_KORVEL, "double", 0},    {QRXPDB_TYPES_KORVEL, "FLOAT", 8},
      {QRXPDB_TYPES_KORV2, "FLOAT", 9},      {QRXPDB_TYPES_HALM5, "", 0},
      {QRXPDB_TYPES_KORV2, "VARCHAR ", 7},   {QRXPDB_TYPES_ZENTOR, "TIMESTMP", 24},
  };
  for (const auto& c : codes)
    EXPECT_EQ(c.code, qrxPDbTypeCode(c.table, c.name)) << c.table << " '" << c.name << "'";
}

TEST(PdbTypes, descriptorAndCallLevelTypes) {
  struct SqlCase {
    QRXPDbTypeTable table;
    int sqlType;
    int length;
    int code;
  };
  // Types 480 and 481 need the length to decide: with length 4 HALM5 and ZENTOR give 15, while
  // KORVEL and KORV2 stay at 9, and length 8 gives 9 for HALM52. The values 383 and 502 lie just
  // outside known ones, 384 and 501, and give 0.
  const SqlCase sql[] = {
      {QRXPDB_TYPES_HALM5, 481, 4, 15},  {QRXPDB_TYPES_KORVEL, 481, 4, 9},
      {QRXPDB_TYPES_ZENTOR, 480, 4, 15}, {QRXPDB_TYPES_HALM52, 480, 8, 9},
      {QRXPDB_TYPES_KORV2, 480, 4, 9},   {QRXPDB_TYPES_KORVEL, 405, 0, 1},
      {QRXPDB_TYPES_ZENTOR, 405, 0, 0},  {QRXPDB_TYPES_ZENTOR, 413, 0, 0},
      {QRXPDB_TYPES_KORVEL, 384, 0, 4},  {QRXPDB_TYPES_KORVEL, 393, 0, 19},
      {QRXPDB_TYPES_KORVEL, 452, 0, 2},  {QRXPDB_TYPES_KORVEL, 501, 0, 16},
      {QRXPDB_TYPES_KORVEL, 485, 0, 6},  {QRXPDB_TYPES_KORVEL, 502, 0, 0},
      {QRXPDB_TYPES_KORVEL, 383, 0, 0},
  };
  for (const auto& c : sql)
    EXPECT_EQ(c.code, qrxPDbTypeCodeOfSqlType(c.table, c.sqlType, c.length))
        << c.table << " " << c.sqlType;

  struct CliCase {
    int cliType;
    int code;
    int bit;
  };
  // A binary type shares its code with the matching character type and is told apart by the bit
  // flag alone: 12 and -3 both give 20, with flags 0 and 1. Types without a code, such as 93, give
  // 0.
  const CliCase cli[] = {{1, 2, 0},    {2, 6, 0},     {6, 8, 0},    {7, 15, 0},   {12, 20, 0},
                         {-1, 12, 0},  {-2, 2, 1},    {-3, 20, 1},  {-4, 12, 1},  {-5, 17, 0},
                         {-97, 13, 0}, {-98, 1, 0},   {-350, 5, 0}, {93, 0, 0},   {0, 0, 0}};
  for (const auto& c : cli) {
    // Starts at a value that is neither 0 nor 1, so the check below proves that the call writes
    // the flag even for a type it does not know.
    int bit = 7;
    EXPECT_EQ(c.code, QRXPDbManager::getTypeCodeOfCliType(c.cliType, bit)) << c.cliType;
    EXPECT_EQ(c.bit, bit) << c.cliType;
    // The overload without the flag must agree with the one above for the same type.
    EXPECT_EQ(c.code, QRXPDbManager::getTypeCodeOfCliType(c.cliType));
  }
}

TEST(PdbTypes, classNamesOfTheTrace) {
  // The comparisons are exact, and two of these names begin with a blank that belongs to the text;
  // trimming it would change the trace lines.
  EXPECT_STREQ("QRXPDbManager", kQRXPDbManagerName);
  EXPECT_STREQ(" QRXPDbBriskVersion12", kQRXPDbBriskVersion12Name);
  EXPECT_STREQ(" QRXPDbBriskVersion11", kQRXPDbBriskVersion11Name);
  EXPECT_STREQ("QRXPDbHalmVersion52", kQRXPDbHalmVersion52Name);
  EXPECT_STREQ("qrxpsdsp", kQRXPDbComponentName);
}

TEST(PdbRecords, copiesShareNothingAndCursorsStartAtTheFirst) {
  QRXPDbIndex a;
  EXPECT_EQ(0, a.unique);
  EXPECT_EQ(0, a.reverseScans);
  EXPECT_TRUE(a.name.empty());
  a.name = "IX";
  a.columns.push_back({QRXString("K1"), QRXString("ASC")});
  // The members are part number, primary quantity, secondary quantity and limit key. Quantities
  // set directly are kept as given; the catalog readers, by contrast, store four times the number
  // they read.
  a.partitions.push_back({1, 40, 8, QRXString("'M'")});
  // Changing and extending the copy must leave the original alone, both in the strings inside its
  // elements and in the length of its vectors.
  QRXPDbIndex b(a);
  b.columns[0].name = "OTHER";
  b.partitions[0].limitKey = "'Z'";
  b.columns.push_back({QRXString("K2"), QRXString("DESC")});
  EXPECT_STREQ("K1", a.columns[0].name.c_str());
  EXPECT_STREQ("'M'", a.partitions[0].limitKey.c_str());
  EXPECT_EQ(1u, a.columns.size());
  // Assigns the record to itself through a reference. Its columns and partitions must survive,
  // which an assignment that clears the target before copying would not manage.
  QRXPDbIndex& self = a;
  a = self;
  ASSERT_EQ(1u, a.columns.size());
  EXPECT_STREQ("K1", a.columns[0].name.c_str());
  EXPECT_EQ(40, a.partitions[0].primaryQuantity);

  QRXPDbIndexVector none;
  // On an empty vector setToFirst returns false and the cursor is invalid, so a loop must test the
  // cursor before it asks for an element.
  QRXPDbIndexCursor empty(none);
  EXPECT_FALSE(empty.setToFirst());
  EXPECT_FALSE(empty.isValid());
  QRXPDbIndexVector one{a};
  QRXPDbIndexCursor cursor(one);
  ASSERT_TRUE(cursor.setToFirst());
  EXPECT_STREQ("IX", cursor.element().name.c_str());
  // Stepping past the last element makes the cursor invalid; it does not wrap round or stay on the
  // last one.
  cursor.setToNext();
  EXPECT_FALSE(cursor.isValid());
  QRXPDbColumnDefVector defs(2);
  QRXPDbColumnDefCursor c2(defs);
  EXPECT_TRUE(c2.setToFirst());
}

TEST_F(PdbFakeTest, baseListingAndRefusalsRunNothing) {
  PdbTestAdapter db(env, dbc, QRXPDB_TYPES_KORVEL);
  // The text is compared character by character, including the uneven leading blanks and the mixed
  // ":", "-" and "=" forms. The user is empty because building the listing does not ask the
  // connection for it.
  EXPECT_STREQ(
      "  Current User() \n"
      "  Supports NLI(0) \n"
      "  Supports Udts(0) \n"
      " Supports Escape Chars(0) \n"
      "  Supports tablespaces(0) \n"
      "  Supports partitioning(0) \n"
      " Supports fullselect on INSERT INTO(0) \n"
      " Supports RAND function(0) \n"
      " Supports LCASE/UCASE functions(0) \n"
      " Avoids Commits (Midrix only) - (0) \n"
      " Avoids Rollbacks (Midrix only) = (0) \n"
      "  Supports Activate NLI(0) \n"
      "  Supports Linkvane (0) \n"
      "  MaxColumnNameLen (18) \n",
      db.getBaseDebugInfo().c_str());
  EXPECT_EQ(18, db.getMaxColumnNameLength());
  EXPECT_EQ(0, db.getEscapeChar());
  EXPECT_STREQ("SYSCORE", db.getCatalogSchema().c_str());

  // Filled beforehand so that the last check can show that a refused call leaves the caller's
  // statement text alone.
  QRXString sql("untouched");
  int columns = 5;
  QRXPDbTable table;
  QRXString clause;
  // Pairs each expected message argument with the call that should produce it. The two partition
  // queries reach the base because this adapter's query texts are empty. The lambdas hold
  // references to the locals above, which therefore have to outlive the loop.
  const std::vector<std::pair<std::string, std::function<short()>>> calls = {
      {"QRXPDbManager::sql4NGName.  Nodegroups are not supported by this Db Manager.",
       [&] { return db.sql4NGName(table, sql, columns); }},
      {"QRXPDbManager::sql4Nodes.  Nodegroups and node names are not supported by this Db "
       "Manager.",
       [&] { return db.sql4Nodes(QRXString("NG"), sql, columns); }},
      {"QRXPDbManager::sql4PartitioningKey.  Partioning key is not available for this table.",
       [&] { return db.sql4PartitioningKey(QRXString("S"), table, sql, columns); }},
      {"QRXPDbManager::sql4IndexPart.  Partitioned indexes are not supported by this Db Manager.",
       [&] { return db.sql4IndexPart(QRXString("S"), QRXString("I"), sql, columns); }},
      {"QRXPDbManager::sql4TableSpacePart.  Partitioned table spaces are not supported by this "
       "Db Manager.",
       [&] { return db.sql4TableSpacePart(QRXString("D"), QRXString("T"), sql, columns); }},
      {"QRXPDbManager::getParallelWhereClause.  Parallel processing is not supported by this Db "
       "Manager.",
       [&] {
         return db.getParallelWhereClause(table, QRXString("C"), QRXString(""), 2, 1, clause);
       }},
  };
  for (const auto& c : calls) {
    // Without this reset the number 4799 from the previous refusal would satisfy the check for the
    // next one.
    QRXMsg::resetMessage();
    EXPECT_EQ(-2, c.second()) << c.first;
    EXPECT_EQ(4799, QRXMsg::getLastMessageNumber()) << c.first;
    EXPECT_EQ(c.first, arg(1));
  }
  // Refusing is done without the database: neither building the adapter nor any of the calls above
  // left a line in the log.
  EXPECT_TRUE(fake.log().empty());
  EXPECT_STREQ("untouched", sql.c_str());

  while (QRXMsg::instanceExists()) QRXMsg::exit();
  // With no message instance left, a refusal must still return -2, so callers may rely on the
  // status even when there is nowhere to put a message.
  EXPECT_EQ(-2, db.sql4Nodes(QRXString("NG"), sql, columns));
}

TEST_F(PdbFakeTest, columnClauses) {
  PdbTestAdapter halm(env, dbc, QRXPDB_TYPES_HALM52);
  PdbTestAdapter korvel(env, dbc, QRXPDB_TYPES_KORVEL);
  struct Case {
    QRXPDbManager* db;
    const char* name;
    // The type name as the catalog gives it, which may differ from the one written in the clause:
    // LONGVAR becomes LONG VARCHAR and TIMESTMP becomes TIMESTAMP.
    const char* source;
    // The catalog length counts bytes for numbers, so it can choose the type: DOUBLE of length 4
    // becomes REAL and of length 8 stays DOUBLE.
    int32_t length, scale;
    // A nulls value of 'Y' makes the column nullable, while 'N' and a blank both give NOT NULL.
    // Kinds 'B', 'M' and 'S' add FOR BIT, MIXED or SBCS DATA to character types and are ignored
    // for INTEGER and BLOB. A typeKind of 'T' marks a distinct type.
    char nulls, kind, typeKind;
    // For a distinct type, schema and name are trimmed, quoted, and inner quotes doubled, so the
    // schema S"Q is written "S""Q". With an empty schema the name stands alone, without a dot.
    const char* typeSchema;
    const char* typeName;
    // The resulting length is a number of digits for numeric types, for example 4 bytes of INTEGER
    // become 10 and 8 bytes of BIGINT become 19. It is -1 for DATE and TIMESTAMP, and the scale is
    // -1 except for DECIMAL.
    int type, outLength, outScale, numeric, nullable;
    // The complete clause as it would stand in a column list; NOT NULL comes last, also after a
    // distinct type's name.
    const char* definition;
  };
  const Case cases[] = {
      {&halm, "  C1 ", "VARCHAR", 20, 0, 'Y', 0, 0, "", "", 20, 20, -1, 0, 1, "\"C1\" VARCHAR(20)"},
      {&halm, "C1", "VARCHAR", 20, 0, 'N', 0, 0, "", "", 20, 20, -1, 0, 0,
       "\"C1\" VARCHAR(20) NOT NULL"},
      {&halm, "D", "DOUBLE", 4, 0, 'Y', 0, 0, "", "", 15, 7, -1, 1, 1, "\"D\" REAL"},
      {&halm, "D", "DOUBLE", 8, 0, ' ', 0, 0, "", "", 8, 15, -1, 1, 0, "\"D\" DOUBLE NOT NULL"},
      {&korvel, "F", "FLOAT", 8, 0, 'Y', 0, 0, "", "", 8, 15, -1, 1, 1, "\"F\" FLOAT"},
      {&korvel, "B", "CHAR", 5, 0, 'Y', 'B', 0, "", "", 2, 5, -1, 0, 1,
       "\"B\" CHARACTER(5) FOR BIT DATA"},
      {&korvel, "M", "VARCHAR", 9, 0, 'Y', 'M', 0, "", "", 20, 9, -1, 0, 1,
       "\"M\" VARCHAR(9) FOR MIXED DATA"},
      {&korvel, "L", "LONGVAR", 32700, 0, 'Y', 'S', 0, "", "", 12, 32700, -1, 0, 1,
       "\"L\" LONG VARCHAR FOR SBCS DATA"},
      {&korvel, "G", "VARG", 30, 0, 'Y', 0, 0, "", "", 21, 30, -1, 0, 1, "\"G\" VARGRAPHIC(30)"},
      {&korvel, "T", "TIMESTMP", 26, 0, 'Y', 0, 0, "", "", 19, -1, -1, 0, 1, "\"T\" TIMESTAMP"},
      {&halm, "A", "DECIMAL", 10, 2, 'Y', 0, 0, "", "", 6, 10, 2, 1, 1, "\"A\" DECIMAL(10, 2)"},
      {&halm, "I", "INTEGER", 4, 0, 'N', 'B', 0, "", "", 11, 10, -1, 1, 0,
       "\"I\" INTEGER NOT NULL"},
      {&halm, "S", "SMALLINT", 2, 0, 'Y', 0, 0, "", "", 16, 5, -1, 1, 1, "\"S\" SMALLINT"},
      {&halm, "X", "BIGINT", 8, 0, 'Y', 0, 0, "", "", 17, 19, -1, 1, 1, "\"X\" BIGINT"},
      {&halm, "P", "BLOB", 1000, 0, 'Y', 'B', 0, "", "", 1, 1000, -1, 0, 1, "\"P\" BLOB(1000)"},
      {&halm, "D2", "DATE", 4, 0, 'Y', 0, 0, "", "", 4, -1, -1, 0, 1, "\"D2\" DATE"},
      {&halm, "U", "DECIMAL", 9, 2, 'N', 'B', 'T', " S\"Q ", " MONEY ", 6, 9, 2, 1, 0,
       "\"U\" \"S\"\"Q\".\"MONEY\" NOT NULL"},
      {&halm, "U2", "VARCHAR", 9, 0, 'Y', 0, 'T', "", "NAME_T", 20, 9, -1, 0, 1,
       "\"U2\" \"NAME_T\""},
  };
  for (const auto& c : cases) {
    QRXPDbColumnDef def;
    c.db->buildColumnDef(def, c.name, c.source, c.length, c.scale, c.nulls, c.kind, c.typeKind,
                         c.typeSchema, c.typeName);
    SCOPED_TRACE(c.definition);
    EXPECT_EQ(c.type, def.type);
    EXPECT_EQ(c.outLength, def.length);
    EXPECT_EQ(c.outScale, def.scale);
    EXPECT_EQ(c.numeric, def.numeric);
    EXPECT_EQ(c.nullable, def.nullable);
    EXPECT_STREQ(c.definition, def.definition.c_str());
    // A built-in type must leave both distinct-type fields empty, so they can be used to tell the
    // two apart.
    if (c.typeKind != 'T') {
      EXPECT_TRUE(def.udtName.empty());
      EXPECT_TRUE(def.udtSchema.empty());
    }
  }
  // The separate fields hold the trimmed names without quotes; the quoting belongs to the
  // definition text only. Whoever builds SQL from these fields has to quote them again.
  QRXPDbColumnDef def;
  halm.buildColumnDef(def, "U", "DECIMAL", 9, 2, 'Y', 0, 'T', " S ", " MONEY ");
  EXPECT_STREQ("MONEY", def.udtName.c_str());
  EXPECT_STREQ("S", def.udtSchema.c_str());
}

TEST_F(PdbFakeTest, keyColumnTexts) {
  PdbTestAdapter db(env, dbc, QRXPDB_TYPES_HALM52);
  struct Case {
    const char* text;
    // The number of key columns the catalog claims. It is compared with the number found in the
    // text.
    int count;
    // How many leading columns make the key unique, with -1 for no such limit. Columns after that
    // number are included ones and get INC whatever their sign, so with 1 the text +K1+K2+K3 gives
    // ASC, INC, INC, and with 0 even -K2 becomes INC.
    int unique;
    // 0 is success, 1 a column count that does not match, and -2 a text that cannot be read.
    short status;
    int32_t message;
    std::vector<std::pair<std::string, std::string>> columns;
  };
  // A plus sign starts an ascending column and a minus sign a descending one. Blanks around a name
  // are dropped but those inside stay, as in FIRST NAME. A text that does not begin with a sign,
  // like K1+K2, is refused with message 4772.
  const Case cases[] = {
      {"+K1-K2", 2, -1, 0, 0, {{"K1", "ASC"}, {"K2", "DESC"}}},
      {"+K1-K2", 3, -1, 1, 4797, {}},
      {"+K1+K2+K3", 3, 1, 0, 0, {{"K1", "ASC"}, {"K2", "INC"}, {"K3", "INC"}}},
      {"+K1-K2+K3", 3, 0, 0, 0, {{"K1", "INC"}, {"K2", "INC"}, {"K3", "INC"}}},
      {"+ FIRST NAME -AGE", 2, -1, 0, 0, {{"FIRST NAME", "ASC"}, {"AGE", "DESC"}}},
      {"K1+K2", 1, -1, -2, 4772, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QRXMsg::resetMessage();
    QRXPDbIndex index;
    index.name = "IX1";
    // An old column is put in first: the call must replace the list, and after a failure leave it
    // empty, not half filled or unchanged.
    index.columns.push_back({QRXString("OLD"), QRXString("ASC")});
    EXPECT_EQ(c.status, db.processIndexColNames(c.text, c.count, c.unique, "TAB", index));
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber());
    ASSERT_EQ(c.columns.size(), index.columns.size());
    for (size_t i = 0; i < c.columns.size(); ++i) {
      EXPECT_EQ(c.columns[i].first, index.columns[i].name.c_str());
      EXPECT_EQ(c.columns[i].second, index.columns[i].ordering.c_str());
    }
  }
  QRXMsg::resetMessage();
  QRXPDbIndex index;
  index.name = "IX2";
  // The overload without a unique count. One column is found where two are claimed, so the result
  // is 1 and the message names the index and its table.
  EXPECT_EQ(1, db.processIndexColNames("+A", 2, "TAB", index));
  EXPECT_EQ("IX2", arg(1));
  EXPECT_EQ("TAB", arg(2));
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  // The mismatch is still reported through the status when no message instance exists.
  EXPECT_EQ(1, db.processIndexColNames("+A", 2, "TAB", index));
}

TEST_F(PdbFakeTest, checkCliResultWithAndWithoutAMessageInstance) {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  ASSERT_EQ(SQL_SUCCESS, QRXCli::AllocHandle(SQL_HANDLE_STMT, dbc, &stmt));
  // Arms a single outcome for the next ExecDirect, with the state and text that the diagnostics
  // will then return.
  fake.failNext("ExecDirect", SQL_SUCCESS_WITH_INFO, "01004", "cut short");
  const char* text = "SELECT 1";
  SQLRETURN rc = QRXCli::ExecDirect(stmt, (SQLCHAR*)text, SQL_NTS);
  ASSERT_EQ(SQL_SUCCESS_WITH_INFO, rc);
  // A warning counts as success for the caller, yet its state and text are still recorded, at
  // warning severity.
  EXPECT_EQ(0, QRXPDbManager::checkCliResult(env, dbc, rc, stmt));
  EXPECT_EQ(2303, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("01004", arg(1));
  EXPECT_EQ("cut short", arg(2));
  EXPECT_EQ(QRX_SEV_WARNING, QRXMsg::worstExceptionCode());

  // The error below uses the same message number as the warning, so the old message has to go
  // first.
  QRXMsg::resetMessage();
  fake.failNext("ExecDirect", SQL_ERROR, "42S02", "no table");
  rc = QRXCli::ExecDirect(stmt, (SQLCHAR*)text, SQL_NTS);
  EXPECT_EQ(-2, QRXPDbManager::checkCliResult(env, dbc, rc, stmt));
  EXPECT_EQ(2303, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("42S02", arg(1));

  struct Case {
    SQLRETURN rc;
    // What reading the diagnostics should return, with SQL_SUCCESS meaning that nothing is armed.
    SQLRETURN diag;
    short status;
    int32_t message;
  };
  // When the diagnostics cannot be read after an error, the message says why: 4793 for an error,
  // 4794 for an invalid handle. A warning without any diagnostic record passes silently with 0.
  // SQL_NEED_DATA fails with -2 but sets no message.
  const Case cases[] = {{SQL_SUCCESS, SQL_SUCCESS, 0, 0},
                        {SQL_NO_DATA, SQL_SUCCESS, -2, 4796},
                        {SQL_INVALID_HANDLE, SQL_SUCCESS, -2, 4795},
                        {SQL_ERROR, SQL_ERROR, -2, 4793},
                        {SQL_ERROR, SQL_INVALID_HANDLE, -2, 4794},
                        {SQL_SUCCESS_WITH_INFO, SQL_NO_DATA, 0, 0},
                        {SQL_NEED_DATA, SQL_SUCCESS, -2, 0}};
  for (const auto& c : cases) {
    QRXMsg::resetMessage();
    if (c.diag != SQL_SUCCESS) fake.failNextDiagnostic(c.diag);
    EXPECT_EQ(c.status, QRXPDbManager::checkCliResult(env, dbc, c.rc, stmt)) << c.rc;
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << c.rc;
  }
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  // These two codes normally set messages of their own, 4796 and 4795; without an instance the
  // status alone must carry the failure.
  EXPECT_EQ(-2, QRXPDbManager::checkCliResult(env, dbc, SQL_NO_DATA, stmt));
  EXPECT_EQ(-2, QRXPDbManager::checkCliResult(env, dbc, SQL_INVALID_HANDLE, stmt));
  // Checking a result does not free the statement, not even after an error, so the test does it.
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
}

TEST_F(PdbFakeTest, executeSqlCommitsOnlyWhenAskedAndRollsBackAFailure) {
  PdbTestAdapter db(env, dbc, QRXPDB_TYPES_HALM52);
  // Has to run before the call that commits: the log keeps its entries, and a COMMIT line already
  // there would spoil the check.
  EXPECT_EQ(0, db.executeSql(QRXString("DELETE FROM T"), 0));
  EXPECT_TRUE(logHas("ExecDirect: DELETE FROM T"));
  EXPECT_FALSE(logHas("EndTran: COMMIT"));
  EXPECT_EQ(0, db.executeSql(QRXString("DELETE FROM T"), 1));
  EXPECT_TRUE(logHas("EndTran: COMMIT"));

  // Drops the COMMIT line of the call above, which would otherwise be found by the next check.
  fake.clearLog();
  db.setAvoidsCommits(1);
  EXPECT_EQ(0, db.executeSql(QRXString("DELETE FROM T"), 1));
  EXPECT_FALSE(logHas("EndTran: COMMIT"));

  fake.clearLog();
  fake.failNext("ExecDirect", SQL_ERROR, "42S02", "no table");
  // The flag that suppresses commits is still set here, and the rollback is sent all the same: it
  // holds back commits, not the undoing of a failed statement.
  EXPECT_EQ(-2, db.executeSql(QRXString("DROP TABLE X"), 1));
  EXPECT_TRUE(logHas("EndTran: ROLLBACK"));
  EXPECT_FALSE(logHas("EndTran: COMMIT"));
  EXPECT_EQ(2303, QRXMsg::getLastMessageNumber());
  // The two handles left are the fixture's environment and connection; a count of 3 would mean a
  // leaked statement.
  EXPECT_EQ(2, fake.openHandles()) << "the statement handle is freed";
}

TEST_F(PdbFakeTest, wantedColumnsComeInTheirOrderAndReadingStops) {
  PdbTestAdapter db(env, dbc, QRXPDB_TYPES_HALM52);
  // name, type, length, scale, nulls, 0, code page, mark, column number
  fake.addResult("COLS", {{"A", "INTEGER", "4", "0", "N", "0", "0", "X", "1"},
                          {"B", "VARCHAR", "20", "0", "Y", "0", "1208", "X", "2"},
                          {"C", "CHARACTER", "3", "0", "Y", "0", "0", "X", "3"}});
  QRXPDbColumnDefVector all;
  // The 0 asks for no commit and the 9 is the number of columns in a row of the query.
  ASSERT_EQ(0, db.getColumnDefsUsingQuery(all, 0, QRXString("COLS"), 9));
  ASSERT_EQ(3u, all.size());
  EXPECT_STREQ("\"A\" INTEGER NOT NULL", all[0].definition.c_str());
  EXPECT_STREQ("\"B\" VARCHAR(20)", all[1].definition.c_str());
  // Code page 0 on a character type means bit data. Column A has code page 0 as well, but it is an
  // INTEGER and gets no such clause, while B with 1208 is ordinary text.
  EXPECT_STREQ("\"C\" CHARACTER(3) FOR BIT DATA", all[2].definition.c_str());
  EXPECT_EQ(4, fake.fetches);

  fake.fetches = 0;
  // Asked for in the opposite order of the rows, to show that the result follows the caller's list
  // and not the query.
  QRXPDbStringVector wanted{QRXString("B"), QRXString("A")};
  QRXPDbColumnDefVector some;
  ASSERT_EQ(0, db.getColumnDefsUsingQuery(some, 1, QRXString("COLS"), 9, &wanted));
  ASSERT_EQ(2u, some.size());
  EXPECT_STREQ("B", some[0].name.c_str());
  EXPECT_STREQ("A", some[1].name.c_str());
  // Both wanted columns are in the first two rows, so the third is not fetched. The reader must
  // therefore cope with closing a cursor that still has rows.
  EXPECT_EQ(2, fake.fetches);
  EXPECT_TRUE(logHas("EndTran: COMMIT"));

  // A wanted name that the query does not return is left out without an error. A caller that needs
  // every column has to compare the sizes itself.
  QRXPDbStringVector missing{QRXString("Z"), QRXString("C")};
  QRXPDbColumnDefVector one;
  ASSERT_EQ(0, db.getColumnDefsUsingQuery(one, 0, QRXString("COLS"), 9, &missing));
  ASSERT_EQ(1u, one.size());
  EXPECT_STREQ("C", one[0].name.c_str());
  EXPECT_EQ(2, fake.openHandles());
}

TEST_F(PdbFakeTest, distinctTypesAndTheCatalogMarkOfBitData) {
  PdbTestAdapter db(env, dbc, QRXPDB_TYPES_HALM52);
  db.setUdts(1);
  // The three extra columns are the type's schema, its source type and its kind. Kind 'T' makes M
  // a distinct type: MONEY names it, while its code 6 comes from the source type DECIMAL. Kind 'S'
  // leaves N an ordinary VARCHAR.
  fake.addResult("UDT", {{"M", "MONEY", "9", "2", "Y", "0", "0", "X", "1", "APP", "DECIMAL", "T"},
                         {"N", "VARCHAR", "8", "0", "N", "0", "1208", "X", "2", "SYSIBM",
                          "VARCHAR", "S"}});
  QRXPDbColumnDefVector defs;
  ASSERT_EQ(0, db.getColumnDefsUsingQuery(defs, 0, QRXString("UDT"), 12));
  ASSERT_EQ(2u, defs.size());
  EXPECT_STREQ("\"M\" \"APP\".\"MONEY\"", defs[0].definition.c_str());
  EXPECT_EQ(6, defs[0].type);
  EXPECT_STREQ("MONEY", defs[0].udtName.c_str());
  EXPECT_STREQ("\"N\" VARCHAR(8) NOT NULL", defs[1].definition.c_str());
  EXPECT_TRUE(defs[1].udtName.empty());
}

TEST_F(PdbFakeTest, tableSpacePartitionsAgainstTheCatalogCount) {
  PdbTestAdapter db(env, dbc, QRXPDB_TYPES_ZENTOR);
  db.tableSpacePartSql = "PARTS";
  // Both cases below read these three rows, since the partition query has the same text each time.
  fake.addResult("PARTS", {{"1", "10", "5"}, {"2", "20", "6"}, {"3", "30", "7"}});
  struct Case {
    const char* count;
    short status;
    size_t partitions;
  };
  // The catalog claims 4 parts in the first case and 3 in the second, while the partition query
  // returns 3 rows both times. The first must fail, but it still hands over the parts it read.
  for (const Case& c : {Case{"4", -2, 3}, Case{"3", 0, 3}}) {
    SCOPED_TRACE(c.count);
    QRXMsg::resetMessage();
    // Registers the table-space row anew under the same query text, so the second case sees the
    // count 3 and not the 4 from before.
    fake.addResult("TS", {{c.count, "2", "DB", "BP0", "R", "Y"}});
    QRXPDbTableSpace ts;
    ts.name = "TS";
    short status = 9;
    // The return value says whether a table-space row was found, the status whether reading went
    // well. In the mismatch case the call returns true with status -2, so a caller has to look at
    // both.
    EXPECT_TRUE(db.queryTableSpaceUsingQuery(status, ts, 0, QRXString("TS"), 6));
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(1, ts.partitioned);
    EXPECT_EQ(2, ts.numTables);
    EXPECT_STREQ("BP0", ts.bufferPool.c_str());
    EXPECT_EQ('R', ts.closeRule);
    EXPECT_EQ(1, ts.implicit);
    ASSERT_EQ(c.partitions, ts.partitions.size());
    EXPECT_EQ(3, ts.partitions[2].number);
    // The reader multiplies catalog quantities by 4: the third row's 30 becomes 120 and its 7
    // becomes 28.
    EXPECT_EQ(120, ts.partitions[2].primaryQuantity);
    EXPECT_EQ(28, ts.partitions[2].secondaryQuantity);
    if (c.status < 0) {
      EXPECT_EQ(4807, QRXMsg::getLastMessageNumber());
      EXPECT_EQ("\"DB\".\"TS\"", arg(1));
      EXPECT_EQ("4", arg(2));
      EXPECT_EQ("3", arg(3));
    }
  }
  // One part 0 of an unpartitioned table space; a missing row is false.
  fake.addResult("TS0", {{"0", "1", "", "BP0", "R", "N"}});
  // Replaces the three rows above. A claimed count of 0 together with a single part numbered 0 is
  // no mismatch, and the table space stays unpartitioned; the quantity 2 is stored as 8.
  fake.addResult("PARTS", {{"0", "2", "3"}});
  QRXPDbTableSpace ts;
  ts.name = "T0";
  short status = 9;
  EXPECT_TRUE(db.queryTableSpaceUsingQuery(status, ts, 0, QRXString("TS0"), 6));
  EXPECT_EQ(0, status);
  EXPECT_EQ(0, ts.partitioned);
  ASSERT_EQ(1u, ts.partitions.size());
  EXPECT_EQ(8, ts.partitions[0].primaryQuantity);
  // No row for the table space is an ordinary answer and not a failure: the call returns false
  // with status 0.
  EXPECT_FALSE(db.queryTableSpaceUsingQuery(status, ts, 0, QRXString("NONE"), 6));
  EXPECT_EQ(0, status);
  EXPECT_EQ(2, fake.openHandles());
}

TEST_F(PdbFakeTest, tablesKeysNodesAndNames) {
  PdbTestAdapter db(env, dbc, QRXPDB_TYPES_HALM52);
  QRXPDbTable table;
  short status = 9;
  EXPECT_FALSE(db.queryTable(status, table, 0, QRXString("NOTAB"), 4));
  EXPECT_EQ(0, status);
  // Checked before the next call, which asks for a commit and so writes that line to the log.
  EXPECT_FALSE(logHas("EndTran: COMMIT"));
  EXPECT_FALSE(db.queryTable(status, table, 1, QRXString("NOTAB"), 4));
  EXPECT_EQ(0, status);
  EXPECT_TRUE(logHas("EndTran: COMMIT")) << "no row still ends the transaction when asked";
  // The row holds type, table space, database and number of partitions.
  fake.addResult("TAB", {{"T", "TS1", "DB1", "3"}});
  EXPECT_TRUE(db.queryTable(status, table, 0, QRXString("TAB"), 4));
  EXPECT_EQ('T', table.type);
  EXPECT_STREQ("DB1", table.database.c_str());
  EXPECT_EQ(3, table.numPartitions);
  EXPECT_TRUE(table.tableSpace.empty()) << "no table spaces in this adapter";

  QRXPDbIndex key;
  // Set beforehand, because a query without rows must clear it. The result 1 then means that there
  // is no key, as opposed to a failure.
  key.partitioned = 1;
  EXPECT_EQ(1, db.getPartitioningKeyUsingQuery(key, 0, QRXString("NOKEY")));
  EXPECT_EQ(0, key.partitioned);
  fake.addResult("KEY", {{"K1", "1"}, {"K2", "2"}});
  EXPECT_EQ(0, db.getPartitioningKeyUsingQuery(key, 0, QRXString("KEY")));
  EXPECT_EQ(1, key.partitioned);
  ASSERT_EQ(2u, key.columns.size());
  EXPECT_STREQ("K2", key.columns[1].name.c_str());

  QRXPDbNodeVector nodes;
  QRXMsg::resetMessage();
  // Unlike a missing table or key, an empty node list is an error: -2 with message 4796, the
  // number also used for an unexpected end of data.
  EXPECT_EQ(-2, db.getNodesUsingQuery(nodes, 0, QRXString("NONODES"), 2));
  EXPECT_EQ(4796, QRXMsg::getLastMessageNumber());
  fake.addResult("NODES", {{"1", "HOST1"}, {"3", "HOST3"}});
  EXPECT_EQ(0, db.getNodesUsingQuery(nodes, 0, QRXString("NODES"), 2));
  ASSERT_EQ(2u, nodes.size());
  // The node number is the one in the row, not the position in the vector; here the second node
  // has number 3.
  EXPECT_EQ(3, nodes[1].number);
  EXPECT_STREQ("HOST3", nodes[1].name.c_str());

  fake.addResult("NAMES", {{" A "}, {"B"}});
  QRXPDbStringVector names;
  EXPECT_EQ(0, db.getNamesUsingQuery(names, 0, QRXString("NAMES")));
  ASSERT_EQ(2u, names.size());
  // Blanks around a name are removed, so " A " can be compared directly with other names.
  EXPECT_STREQ("A", names[0].c_str());

  fake.addResult("NG", {{"NG1"}});
  EXPECT_EQ(0, db.getNGNameUsingQuery(table, 0, QRXString("NG")));
  EXPECT_STREQ("NG1", table.nodeGroup.c_str());
  EXPECT_EQ(2, fake.openHandles());
}

TEST_F(PdbFakeTest, indexReadersOfBothCatalogForms) {
  PdbTestAdapter db(env, dbc, QRXPDB_TYPES_HALM52);
  // name, schema, count, rule, key text, unique count, type, free, min used, reverse
  fake.addResult("IX52", {{"IXA", "S", "3", "U", "+K1+K2+K3", "1", "CLUS", "10", "40", "Y"},
                          {"IXB", "S", "2", "P", "+K1", "-1", "REG", "5", "50", "N"},
                          {"IXC", "S", "1", "D", "-K9", "-1", "REG", "0", "50", "N"}});
  QRXPDbIndexVector indexes;
  // This form has one row per index with the whole key in one text, which goes through the rules
  // of the key-column test. IXB claims 2 columns but its text holds one; it is left out, and the
  // call still succeeds.
  EXPECT_EQ(0, db.getIndexesUsingQuery_GEHalm52(indexes, QRXString("T"), 0, QRXString("IX52"), 10));
  ASSERT_EQ(2u, indexes.size()) << "IXB's key text does not match its count";
  EXPECT_STREQ("IXA", indexes[0].name.c_str());
  // Rule 'U' makes an index unique but not primary, and 'D' neither.
  EXPECT_EQ(1, indexes[0].unique);
  EXPECT_EQ(0, indexes[0].primaryKey);
  // IXA has a unique count of 1, so K1 alone is a key column and K2 and K3 are included ones.
  EXPECT_STREQ("INC", indexes[0].columns[2].ordering.c_str());
  EXPECT_STREQ("CLUS", indexes[0].indexType.c_str());
  EXPECT_EQ(40, indexes[0].minPctUsed);
  EXPECT_EQ('Y', indexes[0].reverseScans);
  EXPECT_STREQ("DESC", indexes[1].columns[0].ordering.c_str());
  EXPECT_EQ(0, indexes[1].unique);

  // One row per key column, with placement; IX2 is partitioned.
  db.indexPartSql = "IXPART";
  fake.addResult("IXPART", {{"1", "100", "10", "'M'"}, {"2", "200", "20", "'Z'"}});
  // Rows with the same index name are gathered into one record, here two for IX1, so they have to
  // come together and in key order. The ninth column says whether the index is partitioned, the
  // tenth is the close rule.
  fake.addResult("IXCOL", {{"IX1", "S", "2", "P", "A1", "1", "A", "BP1", "0", "N"},
                           {"IX1", "S", "2", "P", "A2", "2", "D", "BP1", "0", "N"},
                           {"IX2", "S", "1", "U", "B1", "1", "A", "BP2", "1", "Y"},
                           {"IX3", "S", "1", "D", "C1", "1", "X", "BP1", "0", "N"}});
  QRXPDbIndexVector perColumn;
  QRXMsg::resetMessage();
  EXPECT_EQ(0, db.getIndexesUsingQuery(perColumn, QRXString("T"), 0, QRXString("IXCOL"), 10));
  // IX3 has the order mark 'X', which is neither 'A' nor 'D'. The index is dropped with a message,
  // while the call succeeds and the other two are kept.
  EXPECT_EQ(4772, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("IX3", arg(1));
  ASSERT_EQ(2u, perColumn.size());
  EXPECT_EQ(1, perColumn[0].primaryKey);
  ASSERT_EQ(2u, perColumn[0].columns.size());
  EXPECT_STREQ("DESC", perColumn[0].columns[1].ordering.c_str());
  EXPECT_STREQ("BP1", perColumn[0].bufferPool.c_str());
  // IX1 is not marked as partitioned, so it must not be given the parts of the partition query.
  EXPECT_TRUE(perColumn[0].partitions.empty());
  EXPECT_EQ(1, perColumn[1].partitioned);
  EXPECT_EQ('Y', perColumn[1].closeRule);
  ASSERT_EQ(2u, perColumn[1].partitions.size());
  EXPECT_EQ(2, perColumn[1].numPartitions);
  // The same factor of 4 as for table spaces: 200 becomes 800, and 20 becomes 80.
  EXPECT_EQ(800, perColumn[1].partitions[1].primaryQuantity);
  EXPECT_EQ(80, perColumn[1].partitions[1].secondaryQuantity);
  EXPECT_STREQ("'Z'", perColumn[1].partitions[1].limitKey.c_str());
  EXPECT_EQ(2, fake.openHandles());
}

TEST_F(PdbFakeTest, currentUserIsReadOnceInUpperCase) {
  PdbTestAdapter db(env, dbc, QRXPDB_TYPES_HALM52);
  fake.setInfo(SQL_USER_NAME, "alice");
  QRXString user;
  EXPECT_EQ(0, db.getCurrentUser(user));
  EXPECT_STREQ("ALICE", user.c_str());
  // The connection would now give another name, but the adapter keeps the first one it read. A
  // change of user is therefore not noticed through getCurrentUser.
  fake.setInfo(SQL_USER_NAME, "bob");
  EXPECT_EQ(0, db.getCurrentUser(user));
  EXPECT_STREQ("ALICE", user.c_str());
  // The listing shows the stored name once it has been read; before that the parentheses are
  // empty.
  EXPECT_NE(std::string::npos,
            std::string(db.getBaseDebugInfo().c_str()).find("  Current User(ALICE) \n"));
  fake.failNext("GetInfo", SQL_ERROR, "HY000", "gone");
  // This call asks the connection again instead of using the stored name, which is why the armed
  // failure reaches it.
  EXPECT_EQ(-2, db.updateCurrentUser());
}

// PostgreSQL through psqlODBC: catalog queries written for the test over a
// real table.
class OdbcPdbTest : public PdbTest {
 protected:
  void SetUp() override {
    PdbTest::SetUp();
    QRX_NEED_TEST_PG();
    // The process number keeps test runs apart that share a database at the same time.
    table = "PDB_" + std::to_string(getpid());
    // The table is dropped first in case an earlier run with the same process number left it
    // behind. The index puts NAME descending before ID, so column order and direction both differ
    // from those of the primary key.
    ASSERT_EQ(0, qrxTestPgRun("CREATE SCHEMA IF NOT EXISTS \"QRXT\";"
                              "DROP TABLE IF EXISTS \"QRXT\".\"" + table + "\";"
                              "CREATE TABLE \"QRXT\".\"" + table + "\" (\"ID\" INTEGER NOT NULL,"
                              " \"NAME\" VARCHAR(20), \"PIC\" BYTEA, \"AMT\" NUMERIC(9,2),"
                              " PRIMARY KEY (\"ID\"));"
                              "CREATE INDEX \"" + table + "_IX\" ON \"QRXT\".\"" + table +
                              "\" (\"NAME\" DESC, \"ID\");"));
  }
  void TearDown() override {
    // Dropping the table takes both of its indexes along; the schema stays, since other runs may
    // be using it.
    qrxTestPgRun("DROP TABLE IF EXISTS \"QRXT\".\"" + table + "\";");
    PdbTest::TearDown();
  }
  // The table's name as an SQL string literal. It needs no doubling of quotes because it consists
  // of PDB_ and digits.
  std::string lit() const { return "'" + table + "'"; }
  std::string table;
};

TEST_F(OdbcPdbTest, readersReadARealTable) {
  short status = 0;
  QRXTarnexDatabaseDescrCS conn(status, 0, kQrxTestPgDsn);
  ASSERT_EQ(1, conn.DbConnect()) << QRXMsg::getLastMessage().c_str();
  {
    // The adapter works on the connection's handles, so this block ends its life before
    // DbTerminate closes them.
    PdbTestAdapter db(conn.getHenv(), conn.getHdbc(), QRXPDB_TYPES_HALM52);
    // Bit data by code page 0: the test's query gives the bytea column as
    // VARCHAR of code page 0.
    const QRXString columnsSql((
        "SELECT NAME, CASE COLTYPE WHEN 'BLOB' THEN 'VARCHAR' ELSE COLTYPE END,"
        " CASE COLTYPE WHEN 'BLOB' THEN 100 ELSE LENGTH END, SCALE, NULLS, 0,"
        " CASE COLTYPE WHEN 'BLOB' THEN 0 ELSE 1208 END, 'X', COLNO"
        " FROM SYSCORE.SYSCOLUMNS WHERE TBCREATOR = 'QRXT' AND TBNAME = " + lit() +
        " ORDER BY COLNO").c_str());
    QRXPDbColumnDefVector defs;
    ASSERT_EQ(0, db.getColumnDefsUsingQuery(defs, 0, columnsSql, 9))
        << QRXMsg::getLastMessage().c_str();
    ASSERT_EQ(4u, defs.size());
    EXPECT_STREQ("\"ID\" INTEGER NOT NULL", defs[0].definition.c_str());
    EXPECT_STREQ("\"NAME\" VARCHAR(20)", defs[1].definition.c_str());
    // The BYTEA column passes through the query's CASE expressions as VARCHAR, length 100, code
    // page 0, and code page 0 turns it into bit data.
    EXPECT_STREQ("\"PIC\" VARCHAR(100) FOR BIT DATA", defs[2].definition.c_str());
    EXPECT_STREQ("\"AMT\" DECIMAL(9, 2)", defs[3].definition.c_str());

    // The described result columns: bytea is a binary type.
    QRXPDbColumnDefVector result;
    // The definitions come from the description of the result, not from its rows; the table is
    // empty at this point.
    ASSERT_EQ(0, db.getResultColumnDefs(
                     result, QRXString(("SELECT * FROM \"QRXT\".\"" + table + "\"").c_str()), 0))
        << QRXMsg::getLastMessage().c_str();
    ASSERT_EQ(4u, result.size());
    EXPECT_STREQ("ID", result[0].name.c_str());
    EXPECT_EQ(11, result[0].type);
    EXPECT_EQ(0, result[0].nullable);
    EXPECT_STREQ("\"NAME\" VARCHAR(20)", result[1].definition.c_str());
    const std::string pic = result[2].definition.c_str();
    // Only the name at the start and the bit-data clause are fixed. The type and length between
    // them depend on what the driver reports for bytea.
    EXPECT_EQ(0u, pic.rfind("\"PIC\" ", 0)) << pic;
    EXPECT_NE(std::string::npos, pic.find(" FOR BIT DATA")) << pic;
    EXPECT_EQ(6, result[3].type);
    EXPECT_EQ(2, result[3].scale);

    // Indexes, one row per key column in key order.
    const QRXString indexSql((
        "SELECT ic.relname, n.nspname, x.indnatts,"
        " CASE WHEN x.indisprimary THEN 'P' WHEN x.indisunique THEN 'U' ELSE 'D' END,"
        " a.attname, k.ord, CASE WHEN (x.indoption[k.ord - 1] & 1) = 1 THEN 'D' ELSE 'A' END"
        " FROM pg_index x JOIN pg_class ic ON ic.oid = x.indexrelid"
        " JOIN pg_class t ON t.oid = x.indrelid JOIN pg_namespace n ON n.oid = t.relnamespace"
        " CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, ord)"
        " JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum"
        " WHERE n.nspname = 'QRXT' AND t.relname = " + lit() +
        " ORDER BY ic.relname, k.ord").c_str());
    QRXPDbIndexVector indexes;
    // The query has 7 columns, so placement and partitioning are absent. PostgreSQL keeps the
    // descending mark in bit 1 of indoption, which counts from 0, while ord counts from 1; hence
    // the subtraction in the query.
    ASSERT_EQ(0, db.getIndexesUsingQuery(indexes, QRXString(table.c_str()), 0, indexSql, 7))
        << QRXMsg::getLastMessage().c_str();
    ASSERT_EQ(2u, indexes.size());
    // The order of the two index names depends on the database's collation, so the primary key is
    // picked by its flag and not by position.
    const QRXPDbIndex& ix = indexes[0].primaryKey ? indexes[1] : indexes[0];
    const QRXPDbIndex& pk = indexes[0].primaryKey ? indexes[0] : indexes[1];
    EXPECT_EQ(table + "_IX", ix.name.c_str());
    EXPECT_STREQ("QRXT", ix.schema.c_str());
    ASSERT_EQ(2u, ix.columns.size());
    EXPECT_STREQ("NAME", ix.columns[0].name.c_str());
    EXPECT_STREQ("DESC", ix.columns[0].ordering.c_str());
    EXPECT_STREQ("ID", ix.columns[1].name.c_str());
    EXPECT_STREQ("ASC", ix.columns[1].ordering.c_str());
    EXPECT_EQ(0, ix.unique);
    // Rule 'P' sets the unique flag as well as the primary one.
    EXPECT_EQ(1, pk.unique);
    ASSERT_EQ(1u, pk.columns.size());
    EXPECT_STREQ("ID", pk.columns[0].name.c_str());

    // A table-space row: no partitions, the table counted.
    QRXPDbTableSpace ts;
    ts.name = "pg_default";
    short tsStatus = 9;
    // Just two columns are given, partition count and table count. The inner SELECT counts the
    // tables of this name in the test's schema, which makes exactly 1.
    EXPECT_TRUE(db.queryTableSpaceUsingQuery(
        tsStatus, ts, 0,
        QRXString(("SELECT 0, (SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n"
                   " ON n.oid = c.relnamespace WHERE n.nspname = 'QRXT' AND c.relname = " +
                   lit() + ") FROM pg_tablespace WHERE spcname = 'pg_default'")
                      .c_str()),
        2));
    EXPECT_EQ(0, tsStatus);
    EXPECT_EQ(1, ts.numTables);
    EXPECT_EQ(0, ts.partitioned);
    EXPECT_FALSE(db.queryTableSpaceUsingQuery(
        tsStatus, ts, 0, QRXString("SELECT 0, 0 FROM pg_tablespace WHERE spcname = 'none'"), 2));
    EXPECT_EQ(0, tsStatus);

    // The current user is the session's, in upper case.
    QRXString user;
    ASSERT_EQ(0, db.getCurrentUser(user));
    QRXPDbStringVector sessionUser;
    // The server's own answer serves as the expected value, so the test does not depend on who
    // runs it. The 1 also ends the transaction that the reads above left open.
    ASSERT_EQ(0, db.getNamesUsingQuery(sessionUser, 1, QRXString("SELECT upper(session_user)")));
    ASSERT_EQ(1u, sessionUser.size());
    EXPECT_STREQ(sessionUser[0].c_str(), user.c_str());
    EXPECT_FALSE(user.empty());
  }
  EXPECT_EQ(1, conn.DbTerminate());
}

TEST_F(OdbcPdbTest, executeSqlCommitsWhenAskedAsASecondConnectionSees) {
  short status = 0;
  QRXTarnexDatabaseDescrCS writerConn(status, 0, kQrxTestPgDsn);
  QRXTarnexDatabaseDescrCS readerConn(status, 0, kQrxTestPgDsn);
  ASSERT_EQ(1, writerConn.DbConnect());
  ASSERT_EQ(1, readerConn.DbConnect());
  {
    // Each adapter has its own connection and so its own transaction, which lets the reader see
    // nothing but what the writer has committed.
    PdbTestAdapter writer(writerConn.getHenv(), writerConn.getHdbc(), QRXPDB_TYPES_HALM52);
    PdbTestAdapter reader(readerConn.getHenv(), readerConn.getHdbc(), QRXPDB_TYPES_HALM52);
    const std::string target = "\"QRXT\".\"" + table + "\"";
    // Counts on the reader's connection and commits at once, so that no old snapshot or lock lasts
    // into the writer's next step. An empty result gives "?", which matches no expected count.
    auto rows = [&]() {
      QRXPDbStringVector n;
      EXPECT_EQ(0, reader.getNamesUsingQuery(
                       n, 1, QRXString(("SELECT COUNT(*) FROM " + target).c_str())));
      return n.empty() ? std::string("?") : std::string(n[0].c_str());
    };
    auto insert = [&](int id) {
      return QRXString(("INSERT INTO " + target + " (\"ID\") VALUES (" + std::to_string(id) + ")")
                           .c_str());
    };
    EXPECT_EQ(0, writer.executeSql(insert(1), 0));
    EXPECT_EQ("0", rows()) << "not committed";
    // Commits row 1 along with row 2, because both belong to the same open transaction; the count
    // goes from 0 straight to 2.
    EXPECT_EQ(0, writer.executeSql(insert(2), 1));
    EXPECT_EQ("2", rows()) << "the commit ends the writer's transaction";
    EXPECT_EQ(0, writer.executeSql(insert(3), 0));
    // Row 3 was inserted without a commit and disappears here, so the count stays at 2.
    EXPECT_EQ(0, writer.doRollback());
    EXPECT_EQ("2", rows());
    QRXMsg::resetMessage();
    EXPECT_EQ(0, writer.executeSql(insert(4), 0));
    // ID 2 is already committed. The failure undoes the whole transaction, row 4 included, so a
    // caller that collects several statements before a commit loses them all at the first error.
    EXPECT_EQ(-2, writer.executeSql(insert(2), 1)) << "a duplicate key";
    EXPECT_EQ(2303, QRXMsg::getLastMessageNumber());
    EXPECT_EQ("2", rows()) << "the failure rolled back the uncommitted row too";
    // PostgreSQL refuses further statements in a failed transaction until it is rolled back, so
    // this insert works because executeSql did that. Rows 1, 2 and 5 make the 3.
    EXPECT_EQ(0, writer.executeSql(insert(5), 1));
    EXPECT_EQ("3", rows());
  }
  // Both connections close before TearDown drops the table; a transaction still open on it would
  // hold a lock and make the drop wait.
  readerConn.DbTerminate();
  writerConn.DbTerminate();
}

}  // namespace
