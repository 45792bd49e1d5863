// The table record source over an SQLite file: records of awkwardly named
// tables and columns, nulls, the where clause and what it may not do, and
// the bounds of every read.
#include <sqlite3.h>

#include <dirent.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCancel.h"
#include "QRXCategoricalField.h"
#include "QRXDataInput.h"
#include "QRXNumericField.h"
#include "QRXSqliteTableSource.h"
#include "../../support/qrx_test_cancel.h"
#include "data/test_statistics_support.h"

namespace {

// Each test starts from the file that SetUp writes, opens an input on it and compares the records,
// the state and the reports with that known content. The usual order is open(), a null check,
// allValuesAreValid(0), the input's own open(), then the reading. raised() gives the reports of
// the whole test so far, so a second check in one test has to list the earlier reports again.
class SqliteTableSourceTest : public StatsTest {
 protected:
  void SetUp() override {
    StatsTest::SetUp();
    mvDb = file("mining.db");
    // The three records are one complete, one without text and one without a number, so a value in
    // the wrong column or record shows. Quotes inside the names are doubled as SQL demands. The
    // table big holds 1 to 100, so joining it with itself n times visits 100 to the power n rows,
    // which the slow conditions below rely on.
    exec("CREATE TABLE \"my \"\"odd\"\" table\" (id INTEGER, \"weird col\"\"x\" TEXT, amount REAL);"
         "INSERT INTO \"my \"\"odd\"\" table\" VALUES (1, 'red', 2.5), (2, NULL, 4), (3, 'blue', NULL);"
         "CREATE TABLE secret (s TEXT); INSERT INTO secret VALUES ('hidden');"
         "CREATE TABLE big (id INTEGER);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
         "INSERT INTO big SELECT i FROM n;");
  }

  // Uses a connection of its own and closes it before returning, so the changes are committed in
  // the file before a table source reads it.
  void exec(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(mvDb.c_str(), &db));
    char* error = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error)) << error;
    sqlite3_free(error);
    sqlite3_close(db);
  }

  // The name goes into the statement as it is, so an awkward one must come already quoted. A
  // missing table gives -1: the statement stays null, and stepping a null statement returns no
  // row.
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

  // The table source is a local and is gone when this returns, so the input must keep working
  // without it. Zero seconds means that the caller sets no time of its own; the setting
  // QRX_MX_TABLE_READ_SECONDS then applies.
  std::unique_ptr<QRXDataSourceInput> open(const std::string& where, int32_t seconds = 0) {
    QRXSqliteTableSource source(mvDb);
    return open(source, where, seconds);
  }

  // Table and column names are passed with plain, undoubled quotes, because quoting them is the
  // source's work. A refused clause gives a null pointer, which callers must check before use.
  static std::unique_ptr<QRXDataSourceInput> open(QRXSqliteTableSource& source,
                                                  const std::string& where, int32_t seconds = 0) {
    return std::unique_ptr<QRXDataSourceInput>(
        source.open(QRXString("train"), QRXString(), QRXString("my \"odd\" table"),
                    QRXString(where.c_str()),
                    {{QRXString("weird col\"x"), QRX_FT_CATEGORICAL},
                     {QRXString("amount"), QRX_FT_UNKNOWN}},
                    seconds));
  }

  // The first record of an opened source: 1, or 0 with the source's state.
  static int firstRecord(QRXDataSourceInput& input) {
    input.allValuesAreValid(0);
    // -1 keeps a failure to open apart from a read that opened and then ended without a record,
    // which gives 0.
    if (input.open() < 0) return -1;
    return input.getNextRecord();
  }

  // The message texts reported so far.
  std::string messages() const {
    std::string all;
    for (const std::string& line : readLines(mvFile)) all += line + "\n";
    return all;
  }

  // "text|number" per record; "-" for a value that is missing.
  static std::vector<std::string> records(QRXDataInput& input) {
    std::vector<std::string> out;
    QRXField* colour = nullptr;
    QRXField* amount = nullptr;
    input.getField("weird col\"x", colour);
    input.getField("amount", amount);
    if (colour == nullptr || amount == nullptr) return out;
    // Reading starts after the current record, so on an input that has already given one record
    // this returns only the rest. The two fields are looked up once and show the values of the new
    // record after each step. std::to_string writes six decimals, hence 2.5 becomes "2.500000".
    while (input.getNextRecord()) {
      const std::string c = colour->isValidValue() ? colour->getStringValue() : "-";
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
  // The first pass has used up the input; rewinding must bring all three records back without a
  // new open().
  ASSERT_EQ(0, input->rewind());
  EXPECT_EQ(3u, records(*input).size());
  input->close();
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(SqliteTableSourceTest, theWhereClauseSelectsRecords) {
  // The clause ends up in parentheses, and its comment would hide the closing one if that stood on
  // the same line. selectStatement puts a line break before it. Of the amounts 2.5, 4 and NULL
  // only 4 is selected, as a comparison with NULL is not true.
  std::unique_ptr<QRXDataSourceInput> input = open("amount > 3 -- a comment");
  ASSERT_NE(nullptr, input);
  input->allValuesAreValid(0);
  ASSERT_EQ(0, input->open());
  EXPECT_EQ(1, input->getInputSize());
  EXPECT_EQ((std::vector<std::string>{"-|4.000000"}), records(*input));
}

TEST_F(SqliteTableSourceTest, aWhereClauseCanNeitherWriteNorAttachNorRunASecondStatement) {
  const std::string attached = file("other.db");
  // Most of these close the surrounding parenthesis early and open another at the end, so that the
  // whole would parse. The first would read WHERE (1); DELETE FROM secret; SELECT (1 and then the
  // statement's own parenthesis.
  const std::vector<std::string> clauses = {
      "1); DELETE FROM secret; SELECT (1",
      "1) UNION SELECT s, 0 FROM secret WHERE (1",
      "(SELECT load_extension('x')) IS NULL",
      "1); ATTACH '" + attached + "' AS o; SELECT (1",
      "1); PRAGMA writable_schema = 1; SELECT (1",
  };
  for (const std::string& clause : clauses) EXPECT_EQ(nullptr, open(clause)) << clause;
  // Reading the caller's own file stays allowed, inside the condition.
  EXPECT_NE(nullptr, open("'hidden' IN (SELECT s FROM secret)"));
  // The record is still there, so the DELETE did not run. The five reports below belong to the
  // five refused clauses; the permitted subquery adds none.
  EXPECT_EQ(1, rowCount("secret"));
  EXPECT_EQ((Reports{"E 2633", "E 2633", "E 2633", "E 2633", "E 2633"}), raised());
}

TEST_F(SqliteTableSourceTest, aWhereClauseIsOneCompleteExpression) {
  struct Case {
    const char* clause;
    int complete;
  };
  // Parentheses within quotes, brackets, backticks or comments do not count, and a quote or
  // comment left open makes the clause incomplete. "1) OR (1" has as many opening as closing
  // parentheses and is still refused, because its first one closes something the clause did not
  // open.
  const Case cases[] = {
      {"amount > 3", 1},           {"amount > 3 -- a comment", 1},
      {"(amount) = (2.5)", 1},     {"\"weird col\"\"x\" = ')'", 1},
      {"[id)] = 1", 1},            {"`a)` = 1 /* ( */", 1},
      {"'it''s' <> ''", 1},        {"1) /*", 0},
      {"1) OR (1", 0},             {"(1", 0},
      {"1)", 0},                   {"x = 'open", 0},
      {"\"open = 1", 0},           {"[open = 1", 0},
      {"1 /* open", 0},            {"`open", 0},
      {"1) UNION SELECT s, 0 FROM secret WHERE (1", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.complete, QRXSqliteTableSource::isOneExpression(c.clause)) << c.clause;
  // An open comment would swallow the statement's closing parenthesis.
  EXPECT_EQ(nullptr, open("1) /*"));
  // One report for the one call of open(): isOneExpression itself reports nothing, even for
  // clauses it turns down.
  EXPECT_EQ((Reports{"E 2633"}), raised());
}

TEST_F(SqliteTableSourceTest, aFailedCountLeavesTheReadAsItWas) {
  QRXSqliteTableSource source(mvDb);
  int asked = 0;
  // Only the first question is answered with a cancel. It falls into the count that getInputSize()
  // starts, and the read that follows is left to run.
  source.setCancelCheck([&asked] { return ++asked == 1 ? QRX_CANCEL_REQUEST_FOUND : QRX_NO_CANCEL_REQUEST; });
  std::unique_ptr<QRXDataSourceInput> input =
      open(source, "(SELECT count(*) FROM big a, big b, big c) > 0");
  ASSERT_NE(nullptr, input);
  input->allValuesAreValid(0);
  ASSERT_EQ(0, input->open());
  EXPECT_EQ(-1, input->getInputSize());
  EXPECT_EQ((Reports{"E 2768"}), raised());
  EXPECT_EQ((std::vector<std::string>{"red|2.500000", "-|4.000000", "blue|-"}), records(*input));
  EXPECT_EQ(QRX_ST_END, input->getState());
  // The size that could not be counted before is known once the read has reached its end.
  EXPECT_EQ(3, input->getInputSize());
}

// A condition that would not give its first record for minutes.
const char* const kEndless = "(SELECT count(*) FROM big a, big b, big c, big d, big e) > 0";

TEST_F(SqliteTableSourceTest, aReadEndsWhenItsTimeRunsOutOrItIsCancelled) {
  // The document's time.
  std::unique_ptr<QRXDataSourceInput> input = open(kEndless, 1);
  ASSERT_NE(nullptr, input);
  EXPECT_EQ(0, firstRecord(*input));
  EXPECT_EQ(QRX_ST_ERROR, input->getState());
  // Without one, the setting's.
  te.env.set("QRX_MX_TABLE_READ_SECONDS", "1");
  input = open(kEndless);
  ASSERT_NE(nullptr, input);
  EXPECT_EQ(0, firstRecord(*input));
  EXPECT_EQ(QRX_ST_ERROR, input->getState());
  // Both ways of setting the time end in the same report. The setting is 1 second and the message
  // names that figure.
  EXPECT_EQ((Reports{"E 2694", "E 2694"}), raised());
  EXPECT_NE(std::string::npos, messages().find("longer than 1 seconds")) << messages();
  // A cancel request through the message service ends it too.
  te.env.set("QRX_MX_TABLE_READ_SECONDS", "3600");
  // With 3600 seconds allowed, only the cancel check can end this read soon, and E 2768 in place
  // of E 2694 confirms it.
  QRXSqliteTableSource source(mvDb);
  source.setCancelCheck([] { return QRX_CANCEL_REQUEST_FOUND; });
  input = open(source, kEndless);
  ASSERT_NE(nullptr, input);
  EXPECT_EQ(0, firstRecord(*input));
  EXPECT_EQ(QRX_ST_ERROR, input->getState());
  EXPECT_EQ((Reports{"E 2694", "E 2694", "E 2768"}), raised());
}

TEST_F(SqliteTableSourceTest, theHostsCancelOfTheCallingStatementEndsARead) {
  // Were the cancel not seen, the read would end by its time instead.
  te.env.set("QRX_MX_TABLE_READ_SECONDS", "5");
  QRXTestCancelAt cancelled{1};
  // The scope covers the rest of the test, so it must be set up before the read starts. No cancel
  // check is given to the source here; the request reaches it through the scope alone.
  const QRXCancelScope scope(QRXTestCancelAt::ask, &cancelled);
  std::unique_ptr<QRXDataSourceInput> input = open(kEndless);
  ASSERT_NE(nullptr, input);
  EXPECT_EQ(0, firstRecord(*input));
  EXPECT_EQ(QRX_ST_ERROR, input->getState());
  EXPECT_EQ((Reports{"E 2768"}), raised());
}

TEST_F(SqliteTableSourceTest, valuesMemoryAndTemporaryFilesAreBounded) {
  struct Case {
    std::vector<std::pair<const char*, const char*>> settings;
    std::string clause;
    const char* report;
  };
  // Each replace makes a text ten times as long.
  auto longText = [](int times) {
    std::string t = "'x'";
    for (int i = 0; i < times; ++i) t = "replace(" + t + ", 'x', 'xxxxxxxxxx')";
    return t;
  };
  // Ten thousand values of a kilobyte each, sorted.
  const std::string sorted = "(SELECT count(*) FROM (SELECT substr(" + longText(3) +
                             ", 1, 1000) || a.id || b.id AS v FROM big a, big b ORDER BY v)) > 0";
  // The sort holds about 10 MB, 100 * 100 values of a little over 1,000 characters. With 8 MB of
  // memory it goes to temporary storage and meets the 1 MB bound there; with 1 MB of memory the
  // memory bound is met first. The first case sets nothing and so tests the default bound on a
  // value.
  const std::vector<Case> cases = {
      {{}, "length(" + longText(9) + ") > 0", "E 2695"},
      {{{"QRX_MX_TABLE_MAX_VALUE", "1000"}}, "length(" + longText(4) + ") > 0", "E 2695"},
      {{{"QRX_MX_TABLE_MAX_MEMORY", "8000000"}, {"QRX_MX_TABLE_MAX_TEMP", "1000000"}}, sorted, "E 2697"},
      {{{"QRX_MX_TABLE_MAX_MEMORY", "1000000"}}, sorted, "E 2696"},
  };
  for (const Case& c : cases) {
    for (const auto& s : c.settings) te.env.set(s.first, s.second);
    std::unique_ptr<QRXDataSourceInput> input = open(c.clause);
    // Opening succeeds in every case, since these bounds are met only when the first record is
    // computed.
    ASSERT_NE(nullptr, input) << c.clause;
    EXPECT_EQ(0, firstRecord(*input)) << c.clause;
    EXPECT_EQ(QRX_ST_ERROR, input->getState()) << c.clause;
    // Settings left in place would carry over into the next case and into the last sort below,
    // which must run within the default bounds.
    for (const auto& s : c.settings) te.env.unset(s.first);
  }
  EXPECT_EQ((Reports{"E 2695", "E 2695", "E 2697", "E 2696"}), raised());
  // Within its bounds the same sort gives its records.
  std::unique_ptr<QRXDataSourceInput> input = open(sorted);
  ASSERT_NE(nullptr, input);
  EXPECT_EQ(1, firstRecord(*input));
}

// The memory bound holds for the parse of the statement as well: a long IN
// list whose parse needs more than the bound is refused when the source is
// opened, with the bound's message, and SQLite's heap limit is as it was.
TEST_F(SqliteTableSourceTest, theParseOfALongWhereClauseIsBounded) {
  te.env.set("QRX_MX_TABLE_MAX_MEMORY", "1000000");
  // About 400 KB of constants: far more than 1 MB once parsed.
  std::string list = "id IN (1";
  // Stops at about 68,000 constants.
  for (int i = 5; list.size() < 400000; ++i) list += "," + std::to_string(i);
  list += ")";
  // Zero means no limit and the other value is a very high one, so both an absent and a present
  // limit must be put back. The limit belongs to the whole process, and a call with -1 only reads
  // it.
  for (const sqlite3_int64 before : {sqlite3_int64{0}, sqlite3_int64{1} << 40}) {
    sqlite3_hard_heap_limit64(before);
    EXPECT_EQ(nullptr, open(list)) << before;
    EXPECT_EQ(before, sqlite3_hard_heap_limit64(-1));
    // A short list within the bound still selects its records.
    std::unique_ptr<QRXDataSourceInput> input = open("id IN (1, 3, 7)");
    ASSERT_NE(nullptr, input);
    input->allValuesAreValid(0);
    ASSERT_EQ(0, input->open());
    EXPECT_EQ(2, input->getInputSize());
    EXPECT_EQ((std::vector<std::string>{"red|2.500000", "blue|-"}), records(*input));
    // Checked while the input still exists, so a finished read must not keep its own bound in
    // force.
    EXPECT_EQ(before, sqlite3_hard_heap_limit64(-1));
  }
  // Later tests in this process would otherwise run under the limit of the last round.
  sqlite3_hard_heap_limit64(0);
  te.env.unset("QRX_MX_TABLE_MAX_MEMORY");
  EXPECT_EQ((Reports{"E 2696", "E 2696"}), raised());
}

// The count includes "." and ".." and the descriptor that opendir itself uses. That surplus is the
// same in every call, so only differences between two calls mean anything.
int openDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

TEST_F(SqliteTableSourceTest, oneConnectionServesEverySourceOfATableSource) {
  const int before = openDescriptors();
  std::vector<std::unique_ptr<QRXDataSourceInput>> inputs;
  {
    QRXSqliteTableSource source(mvDb);
    for (int i = 0; i < 2000; ++i) {
      inputs.push_back(open(source, i % 2 == 0 ? "" : "amount > 3"));
      ASSERT_NE(nullptr, inputs.back());
    }
    // A connection for each input would show here as about 2000 more descriptors.
    EXPECT_LE(openDescriptors() - before, 2);
  }
  // The sources outlive their table source, and reads of two of them may
  // interleave.
  QRXDataSourceInput& all = *inputs[0];
  QRXDataSourceInput& some = *inputs[1];
  all.allValuesAreValid(0);
  some.allValuesAreValid(0);
  ASSERT_EQ(0, all.open());
  ASSERT_EQ(0, some.open());
  EXPECT_EQ(1, all.getNextRecord());
  // This reads one input to its end while the other stands on its first record. The other then
  // still has exactly two records to give, so neither moves the position of its neighbour.
  EXPECT_EQ((std::vector<std::string>{"-|4.000000"}), records(some));
  EXPECT_EQ(2u, records(all).size());
  EXPECT_EQ(3, all.getInputSize());
  // The last inputs give up the shared connection, after which no descriptor may remain. The
  // references all and some must not be used from here on.
  inputs.clear();
  EXPECT_LE(openDescriptors(), before);
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(SqliteTableSourceTest, onlyTheFunctionsOfAFilterMayBeCalled) {
  // Reading the table secret is allowed elsewhere, so the group_concat clause is refused for its
  // function and not for its table.
  const char* const refused[] = {
      "fts3_tokenizer('simple') IS NOT NULL", "load_extension('x') IS NULL",
      "length(randomblob(999999999)) > 0",    "length(zeroblob(10)) > 0",
      "random() > 0",                         "sqlite_version() <> ''",
      "sqlite_compileoption_used('X') = 0",   "json('1') = 1",
      "changes() >= 0",                       "last_insert_rowid() >= 0",
      "unlikely(1)",                          "(SELECT group_concat(s) FROM secret) <> ''",
      "length(printf('%.*c', 999999999, 'x')) > 0", "format('%d', 1) = '1'",
  };
  for (const char* clause : refused) EXPECT_EQ(nullptr, open(clause)) << clause;
  EXPECT_EQ(Reports(sizeof(refused) / sizeof(refused[0]), "E 2633"), raised());
  // Every part joined by AND holds for the first record, so one wrong function result would lose
  // it. The LIKE drops the others: neither 'none', which stands in for the null, nor 'blue'
  // contains a d.
  std::unique_ptr<QRXDataSourceInput> input = open(
      "coalesce(\"weird col\"\"x\", 'none') LIKE '%d%' AND upper(substr(trim(' red '), 1, 1)) = 'R' "
      "AND instr(replace('abc', 'b', 'x'), 'x') = 2 AND abs(round(-1.4)) = 1 "
      "AND length(id) = 1 AND hex(char(65)) = '41' AND date('2024-01-31', '+1 day') = '2024-02-01' "
      "AND strftime('%Y', '2024-05-01') = '2024' AND id <= (SELECT max(id) FROM big) "
      "AND (SELECT count(*) FROM big WHERE id < 3) = 2 AND ifnull(amount, 0) >= (SELECT min(id) FROM big)");
  ASSERT_NE(nullptr, input);
  input->allValuesAreValid(0);
  ASSERT_EQ(0, input->open());
  EXPECT_EQ((std::vector<std::string>{"red|2.500000"}), records(*input));
  EXPECT_EQ(Reports(sizeof(refused) / sizeof(refused[0]), "E 2633"), raised());
}

TEST_F(SqliteTableSourceTest, unknownTablesColumnsAndFilesAreReported) {
  QRXSqliteTableSource source(mvDb);
  EXPECT_EQ(nullptr, source.open(QRXString("t"), QRXString(), QRXString("missing"), QRXString(),
                                 {{QRXString("id"), QRX_FT_NUMERIC}}));
  // Pasted between quotes without doubling, this name would close the identifier after s and read
  // a real column. Doubled, it stays one name, which the table does not have.
  EXPECT_EQ(nullptr, source.open(QRXString("t"), QRXString(), QRXString("secret"), QRXString(),
                                 {{QRXString("s\" FROM secret --"), QRX_FT_CATEGORICAL}}));
  QRXSqliteTableSource nowhere(file("absent.db"));
  EXPECT_EQ(nullptr, nowhere.open(QRXString("t"), QRXString(), QRXString("secret"), QRXString(),
                                  {{QRXString("s"), QRX_FT_CATEGORICAL}}));
  EXPECT_EQ((Reports{"E 2633", "E 2633", "E 2633"}), raised());
}

TEST_F(SqliteTableSourceTest, namesBecomeDelimitedIdentifiers) {
  // The dot in "t.u" stays inside the quotes, so it does not separate a schema from a table; only
  // the schema given on its own does that.
  EXPECT_EQ("SELECT \"a\"\"b\", \"c\" FROM \"s\".\"t.u\" WHERE (x > 1\n)",
            QRXSqliteTableSource::selectStatement(QRXString("s"), QRXString("t.u"), QRXString("x > 1"),
                                                  {{QRXString("a\"b"), QRX_FT_CATEGORICAL},
                                                   {QRXString("c"), QRX_FT_NUMERIC}}));
}

}  // namespace
