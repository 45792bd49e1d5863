// The table record source over an SQLite file: records of awkwardly named
// tables and columns, nulls, the where clause and what it may not do.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDataInput.h"
#include "QRXNumericField.h"
#include "QRXSqliteTableSource.h"
#include "data/test_statistics_support.h"

namespace {

// Each test works on its own database file, whose table and column names contain blanks and
// quotes.
class SqliteTableSourceTest : public StatsTest {
 protected:
  void SetUp() override {
    StatsTest::SetUp();
    mvDb = file("mining.db");
    // A doubled quote inside a delimited name stands for one, so the table is my "odd" table and
    // the column weird col"x. The nulls sit in different rows, which tests each field's missing
    // value separately.
    exec("CREATE TABLE \"my \"\"odd\"\" table\" (id INTEGER, \"weird col\"\"x\" TEXT, amount REAL);"
         "INSERT INTO \"my \"\"odd\"\" table\" VALUES (1, 'red', 2.5), (2, NULL, 4), (3, 'blue', NULL);"
         "CREATE TABLE secret (s TEXT); INSERT INTO secret VALUES ('hidden');");
  }

  // Opens and closes its own connection, so the changes are in the file before a source reads it.
  void exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(mvDb.c_str(), &db));
    char* error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << error;
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // Gives -1 if the query can't be prepared or run: stepping a null statement doesn't return
  // SQLITE_ROW.
  int rowCount(const std::string& table) {
    sqlite3* db = nullptr;
    sqlite3_open(mvDb.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM " + table).c_str(), -1, &stmt, nullptr);
    const int n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
  }

  // Gives null when the source refuses the request. The source is a local that is gone on return,
  // so the input has to work without it. amount is requested with an unknown type, which must then
  // be settled from the table.
  std::unique_ptr<QRXDataSourceInput> open(const char* where) {
    QRXSqliteTableSource source(mvDb);
    return std::unique_ptr<QRXDataSourceInput>(
        source.open(QRXString("train"), QRXString(), QRXString("my \"odd\" table"), QRXString(where),
                    {{QRXString("weird col\"x"), QRX_FT_CATEGORICAL},
                     {QRXString("amount"), QRX_FT_UNKNOWN}}));
  }

  // "text|number" per record; "-" for a value that is missing.
  static std::vector<std::string> records(QRXDataInput& input) {
    std::vector<std::string> out;
    QRXField* colour = nullptr;
    QRXField* amount = nullptr;
    // The field objects are fetched once and show the values of the current record after each
    // getNextRecord. If either name is unknown, the result is empty.
    input.getField("weird col\"x", colour);
    input.getField("amount", amount);
    if (colour == nullptr || amount == nullptr) return out;
    while (input.getNextRecord()) {
      const std::string c = colour->isValidValue() ? colour->getStringValue() : "-";
      // std::to_string prints six decimals, so 2.5 becomes "2.500000".
      const std::string a = amount->isValidValue() ? std::to_string(amount->getRealValue()) : "-";
      out.push_back(c + "|" + a);
    }
    return out;
  }

  std::string mvDb;
};

TEST_F(SqliteTableSourceTest, readsTheColumnsOfAQuotedTableInOrder) {
  std::unique_ptr<QRXDataSourceInput> input = open("");
  ASSERT_NE(nullptr, input);
  EXPECT_STREQ("train", input->getName());
  input->allValuesAreValid(0);
  std::unique_ptr<QRXArray<QRXField*>> fields(input->getFields());
  ASSERT_EQ(2, fields->size());
  EXPECT_EQ(QRX_FT_CATEGORICAL, (*fields)[0]->getFieldType());
  EXPECT_TRUE((*fields)[1]->isNumeric());
  ASSERT_EQ(0, input->open());
  EXPECT_EQ(3, input->getInputSize());
  EXPECT_EQ((std::vector<std::string>{"red|2.500000", "-|4.000000", "blue|-"}), records(*input));
  EXPECT_EQ(QRX_ST_END, input->getState());
  // The loop in records ran to the end of the data; only after a rewind can the same input deliver
  // its three records again.
  ASSERT_EQ(0, input->rewind());
  EXPECT_EQ(3u, records(*input).size());
  input->close();
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(SqliteTableSourceTest, theWhereClauseSelectsRecords) {
  // The comment would swallow a closing parenthesis on the same line; selectStatement puts a line
  // break before it. Only the row with 4 passes: 2.5 is too small, and a comparison with null
  // isn't true.
  std::unique_ptr<QRXDataSourceInput> input = open("amount > 3 -- a comment");
  ASSERT_NE(nullptr, input);
  input->allValuesAreValid(0);
  ASSERT_EQ(0, input->open());
  EXPECT_EQ(1, input->getInputSize());
  EXPECT_EQ((std::vector<std::string>{"-|4.000000"}), records(*input));
}

TEST_F(SqliteTableSourceTest, aWhereClauseCanNeitherWriteNorAttachNorRunASecondStatement) {
  const std::string attached = file("other.db");
  // Each clause that starts with "1)" closes the parenthesis around the condition and opens
  // another at its end, so the whole text stays balanced: WHERE (1); DELETE FROM secret; SELECT
  // (1). A refusal therefore can't rest on unbalanced parentheses.
  const std::vector<std::string> clauses = {
      "1); DELETE FROM secret; SELECT (1",
      "1) UNION SELECT s, 0 FROM secret WHERE (1",  // reading stays allowed: the caller's file
      "(SELECT load_extension('x')) IS NULL",
      "1); ATTACH '" + attached + "' AS o; SELECT (1",
      "1); PRAGMA writable_schema = 1; SELECT (1",
  };
  std::unique_ptr<QRXDataSourceInput> reading = open(clauses[1].c_str());
  ASSERT_NE(nullptr, reading);
  for (size_t i = 0; i < clauses.size(); ++i) {
    if (i == 1) continue;
    EXPECT_EQ(nullptr, open(clauses[i].c_str())) << clauses[i];
  }
  EXPECT_EQ(1, rowCount("secret"));
  // One report for each of the four refused clauses; the UNION adds none.
  EXPECT_EQ((Reports{"E 2633", "E 2633", "E 2633", "E 2633"}), raised());
}

TEST_F(SqliteTableSourceTest, unknownTablesColumnsAndFilesAreReported) {
  QRXSqliteTableSource source(mvDb);
  EXPECT_EQ(nullptr, source.open(QRXString("t"), QRXString(), QRXString("missing"), QRXString(),
                                 {{QRXString("id"), QRX_FT_NUMERIC}}));
  // The quote in the name is doubled, so the whole text stays one unknown column instead of ending
  // the select list. SQLite may read an unknown double-quoted name as a string literal, yet the
  // source has to refuse it.
  EXPECT_EQ(nullptr, source.open(QRXString("t"), QRXString(), QRXString("secret"), QRXString(),
                                 {{QRXString("s\" FROM secret --"), QRX_FT_CATEGORICAL}}));
  // A plain sqlite3_open would create a file that doesn't exist; here its absence must be
  // reported.
  QRXSqliteTableSource nowhere(file("absent.db"));
  EXPECT_EQ(nullptr, nowhere.open(QRXString("t"), QRXString(), QRXString("secret"), QRXString(),
                                  {{QRXString("s"), QRX_FT_CATEGORICAL}}));
  EXPECT_EQ((Reports{"E 2633", "E 2633", "E 2633"}), raised());
}

TEST_F(SqliteTableSourceTest, namesBecomeDelimitedIdentifiers) {
  // The dot in t.u stays inside its quotes, so only the dot between the two names separates schema
  // and table. The condition is passed on unchanged between the parentheses.
  EXPECT_EQ("SELECT \"a\"\"b\", \"c\" FROM \"s\".\"t.u\" WHERE (x > 1\n)",
            QRXSqliteTableSource::selectStatement(QRXString("s"), QRXString("t.u"), QRXString("x > 1"),
                                                  {{QRXString("a\"b"), QRX_FT_CATEGORICAL},
                                                   {QRXString("c"), QRX_FT_NUMERIC}}));
}

}  // namespace
