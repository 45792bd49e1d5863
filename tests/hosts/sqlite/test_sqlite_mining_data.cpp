// Mining parameters whose data is an SQLite table: a DataMining document
// names a table and columns that need quoting, and the parameters' record
// source reads its records.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXClassificationParameters.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXSqliteTableSource.h"
#include "data/test_statistics_support.h"
#include "qrxgDataMining.h"

namespace {

// Builds a database file, then tree parameters whose MiningData names a table in it. The tests
// open and read the data themselves, after parameters() has returned.
class SqliteMiningDataTest : public StatsTest {
 protected:
  // A new database file made by the statements.
  std::string database(const char* name, const char* statements) {
    const std::string db = file(name);
    sqlite3* handle = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(db.c_str(), &handle));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(handle, statements, nullptr, nullptr, nullptr));
    sqlite3_close(handle);
    return db;
  }

  // Tree parameters read from the document with the database as table source.
  std::unique_ptr<QRXTreeClassifParameters> parameters(const std::string& db, const char* xml, short& rc) {
    // The source is local, and install takes its address, so it is uninstalled before the return.
    // Only the parse and the constructor run while it is installed; the tests' later open and
    // reads must do without it.
    QRXSqliteTableSource source(db);
    QRXTableSource::install(&source);
    mvRoots.push_back(std::make_unique<qrxgDataMining::QRXGDataMining>());
    EXPECT_GE(mvRoots.back()->parseString(QRXString(xml)), 0);
    auto p = std::make_unique<QRXTreeClassifParameters>(rc, *mvRoots.back(), nullptr, nullptr);
    QRXTableSource::install(nullptr);
    return p;
  }

  // The parameters are built from a reference to their document. Held here, it outlives them, and
  // the unique_ptr keeps its address fixed when the vector grows.
  std::vector<std::unique_ptr<qrxgDataMining::QRXGDataMining>> mvRoots;
};

TEST_F(SqliteMiningDataTest, aDocumentReadsTheRecordsOfAQuotedTable) {
  // SQL doubles a quote inside a quoted name: the table is cust "2024" data, its columns are age;
  // DROP and col"our. The document below gives these names bare, with XML escapes only, while its
  // whereClause is SQL that carries its own quotes.
  const std::string db = database(
      "mining.db",
      "CREATE TABLE \"cust \"\"2024\"\" data\" (\"age; DROP\" REAL, \"col\"\"our\" TEXT);"
      "INSERT INTO \"cust \"\"2024\"\" data\" VALUES (31, 'red'), (45, 'blue'), (17, 'red');");
  // Starts non-zero, so the check for 0 shows that the constructor set it.
  short rc = 1;
  std::unique_ptr<QRXTreeClassifParameters> p = parameters(
      db,
      "<DataMining><MiningTask trainData=\"d\">"
      "<MiningData name=\"d\" tableName=\"main.cust &quot;2024&quot; data\" whereClause=\"&quot;age; DROP&quot; &gt; 20\">"
      "<Column name=\"age; DROP\" alias=\"age\"/><Column name=\"col&quot;our\" alias=\"colour\"/>"
      "</MiningData><MiningSettings><LogicalDataSpec>"
      "<MiningField name=\"age\" type=\"numerical\"/><MiningField name=\"colour\" type=\"categorical\"/>"
      "</LogicalDataSpec><ClasSettings/><FieldUsageEntry field=\"colour\" usageType=\"target\"/>"
      "</MiningSettings></MiningTask></DataMining>",
      rc);
  ASSERT_EQ(0, rc);
  QRXDataSourceInput* data = p->getDataSourceInput();
  ASSERT_NE(nullptr, data);
  QRXField* age = nullptr;
  QRXField* colour = nullptr;
  // Fields are looked up by column name, not by alias.
  ASSERT_EQ(1, data->getField("age; DROP", age));
  ASSERT_EQ(1, data->getField("col\"our", colour));
  EXPECT_STREQ("colour", colour->getAlias());
  ASSERT_EQ(0, data->open());
  std::vector<std::string> records;
  while (data->getNextRecord())
    records.push_back(std::to_string(static_cast<int>(age->getRealValue())) + " " + colour->getStringValue());
  data->close();
  // The condition age > 20 drops the record with 17.
  EXPECT_EQ((std::vector<std::string>{"31 red", "45 blue"}), records);
  // getNextRecord returns 0 on an error too, so the empty reports show that the loop ended with
  // the data.
  EXPECT_EQ(Reports{}, raised());
}

// The document's execution time bounds the read of its data.
TEST_F(SqliteMiningDataTest, theExecutionTimeBoundsTheReadOfTheData) {
  const std::string db = database(
      "slow.db",
      "CREATE TABLE t (id INTEGER, colour TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
      "INSERT INTO t SELECT i, 'red' FROM n;");
  short rc = 1;
  // The subquery counts a five-fold cross join of 100 rows, 10^10 combinations, before the
  // condition can pass a single row, so the limit of 1 runs out first.
  std::unique_ptr<QRXTreeClassifParameters> p = parameters(
      db,
      "<DataMining><MiningTask trainData=\"d\">"
      "<MiningData name=\"d\" tableName=\"t\" whereClause=\"(SELECT count(*) FROM t a, t b, t c, t d, t e) &gt; 0\">"
      "<Column name=\"id\" alias=\"id\"/><Column name=\"colour\" alias=\"colour\"/>"
      "</MiningData><MiningSettings desiredExecutionTime=\"1\"><LogicalDataSpec>"
      "<MiningField name=\"id\" type=\"numerical\"/><MiningField name=\"colour\" type=\"categorical\"/>"
      "</LogicalDataSpec><ClasSettings/><FieldUsageEntry field=\"colour\" usageType=\"target\"/>"
      "</MiningSettings></MiningTask></DataMining>",
      rc);
  ASSERT_EQ(0, rc);
  QRXDataSourceInput* data = p->getDataSourceInput();
  ASSERT_NE(nullptr, data);
  ASSERT_EQ(0, data->open());
  // The open succeeds and the limit strikes in the first fetch. Its 0 looks like the end of the
  // data; only the state and the report tell them apart.
  EXPECT_EQ(0, data->getNextRecord());
  EXPECT_EQ(QRX_ST_ERROR, data->getState());
  EXPECT_EQ((Reports{"E 2694"}), raised());
}

}  // namespace
