// The table descriptor of the script generator: one table of a connection
// with its columns (read from the catalog), their fetch types, and the SQL
// texts that read, insert, count and delete its rows.
//
// QRXTarnexTableDescr is the database-neutral part (data, statement builders,
// type resolution); its six catalog operations do nothing and return 1.
// QRXTarnexTableDescrCS answers them with catalog queries over the
// connection's call-level interface. Every name in a statement is a
// delimited identifier and every catalog value a quoted literal.
//
// Operations return int 1 for success and 0 for failure (reported first).
// Ownership: the descriptor owns its texts and columns; the connection is
// not owned. The SELECT and COUNT texts are the descriptor's; the INSERT and
// DELETE texts are new[] texts for the caller. Thread safety: one thread at
// a time.
#ifndef QRX_TARNEX_TABLE_DESCR_H
#define QRX_TARNEX_TABLE_DESCR_H

#include <memory>
#include <vector>

#include "QRXFieldTypes.h"
#include "QRXPDbRecords.h"
#include "QRXString.h"
#include "QRXTarnexDatabaseDescr.h"

class QRXPDbManager;

class QRXTarnexColumnDescr {
 public:
  QRXTarnexColumnDescr();
  QRXTarnexColumnDescr(const char* name, const char* typeName, const char* distinctTypeName,
                       const char* distinctTypeSchema, char nulls, short length, short scale);
  QRXTarnexColumnDescr(const QRXTarnexColumnDescr&) = delete;
  QRXTarnexColumnDescr& operator=(const QRXTarnexColumnDescr&) = delete;
  ~QRXTarnexColumnDescr();

  const char* getName() const { return mvName; }
  const char* getTypeName() const { return mvTypeName; }
  const char* getDistinctTypeName() const { return mvDistinctTypeName; }
  const char* getDistinctTypeSchema() const { return mvDistinctTypeSchema; }
  char getNulls() const { return mvNulls; }
  short getLength() const { return mvLength; }
  short getScale() const { return mvScale; }
  QRX_FieldType getFieldType() const { return mvFieldType; }
  short getFetchBufferLength() const { return mvFetchBufferLength; }
  short getFetchBufferType() const { return mvFetchBufferType; }
  short getSqlType() const { return mvSqlType; }
  void* getData() const { return mvData; }

 private:
  friend class QRXTarnexTableDescr;
  char* mvName;
  char* mvTypeName;
  char* mvDistinctTypeName;
  char* mvDistinctTypeSchema;
  char mvNulls;
  short mvLength;
  short mvScale;
  QRX_FieldType mvFieldType;
  short mvFetchBufferLength;
  short mvFetchBufferType;
  short mvSqlType;
  void* mvData;
};

class QRXTarnexTableDescr {
 public:
  // Size of one column name slot of getAllColumnNames.
  static const int cvNameSlot = 129;

  QRXTarnexTableDescr();
  explicit QRXTarnexTableDescr(QRXTarnexDatabaseDescrCS* connection);
  // Copies schema and table (either may be null).
  QRXTarnexTableDescr(const char* schema, const char* table);
  QRXTarnexTableDescr(const QRXTarnexTableDescr&) = delete;
  QRXTarnexTableDescr& operator=(const QRXTarnexTableDescr&) = delete;
  virtual ~QRXTarnexTableDescr();

  virtual int determineSchema() { return 1; }
  virtual int addColumn(const char* /*columnName*/) { return 1; }
  // Requires: buffer holds count slots of cvNameSlot bytes.
  virtual int getAllColumnNames(char* /*buffer*/, int /*count*/) { return 1; }
  virtual int getNumberOfColumns(int& /*count*/) { return 1; }
  virtual int getTableInfo(int& /*found*/) { return 1; }
  virtual int tableExists(int& /*exists*/) { return 1; }

  // Take over a new[] text.
  void setSchema(char* schema);
  void setTableName(char* table);
  const char* getSchema() const { return mvSchema; }
  const char* getTableName() const { return mvTableName; }
  char getTableType() const { return mvTableType; }
  QRXTarnexDatabaseDescrCS* getConnection() const { return mvConnection; }
  void createColumns(int capacity);
  int getColumnCount() const;
  QRXTarnexColumnDescr* getColumn(int index) const;
  // Appends a column (owned from now on); creates the array when absent.
  void appendColumn(QRXTarnexColumnDescr* column);

  // Built once and cached; later calls return the cached text whatever
  // their arguments. 0 when there is no column array.
  int buildSelectStatement(const char*& text, const char* where, const char* trailer);
  int buildInsertStatement(char*& text);
  int buildCountStatement(const char*& text, const char* where);
  int buildDeleteStatement(char*& text, const char* where);

  int fillColumnsFromCatalog();
  int resolveColumnType(QRXTarnexColumnDescr& column, QRX_FieldType wanted);

  // The table in a statement: "\"S\".\"T\" " or "\"T\" ".
  QRXString target() const;
  // The connection's host (Tarnex without a connection).
  QRXDbHost host() const;

  // --- tables and indexes through the database adapter ------------------
  // The adapter comes from QRXTarnexTableDescrCS::initPDbManager; without
  // one these fail (0). Names in the lists are compared exactly.

  // Before inserting the descriptor's columns: each is a column of the
  // table, and every other column of the table accepts nulls (2323, 2325,
  // 2326 otherwise).
  int checkColumnsForInsert();
  // Reads the table's partitioning key when the table is partitioned (an
  // empty key otherwise); 0 when it cannot be read.
  int determinePartitioningKey();
  // 1 when every key column is a column of input (an empty key: 0).
  int outPartKeyInInputTable(const QRXTarnexTableDescr& input);
  // 1 when the key is not empty and every key column is among fields.
  int partitioningKeyInFields(const QRXPDbStringVector& fields);
  // Appends the key columns that fields lacks.
  int appendPartitioningKey(QRXPDbStringVector& fields);
  // Creates this table from its columns (replacing it, or appending to it
  // with mvAppend 1), placed like basedOn when given (whose adapter must
  // exist when it is on another database).
  int createTablePDb(const QRXPDbStringVector& fields, QRXTarnexTableDescr* basedOn);
  // Creates the indexes of basedOn (all of them on the same database, the
  // first on another one) or else mvIndexDefinitions on this table; an index
  // that fails is warning 2321 and the next is still made. The status.
  int createIndexPDb(QRXTarnexTableDescr* basedOn);
  QRXPDbManager* getPDbManager() const { return mvPDbManager.get(); }
  const QRXPDbIndex& getPartitioningKey() const { return mvPartitioningKey; }

  // Inputs of table creation, set by the caller.
  QRXString mvCreateDatabase;    // database of a new table
  QRXString mvCreateTableSpace;  // table space of a new table
  int mvAppend = 0;              // 1: append to an existing table
  QRXPDbIndexVector mvIndexDefinitions;

 protected:
  QRXTarnexDatabaseDescrCS* mvConnection = nullptr;
  char* mvSchema = nullptr;
  char* mvTableName = nullptr;
  char* mvTableSpace = nullptr;
  char mvTableType = ' ';
  std::unique_ptr<std::vector<std::unique_ptr<QRXTarnexColumnDescr>>> mvColumns;
  char* mvSelect = nullptr;
  char* mvCount = nullptr;
  // Made by make_shared, which destroys the concrete adapter it made.
  std::shared_ptr<QRXPDbManager> mvPDbManager;
  QRXPDbIndex mvPartitioningKey;
};

class QRXTarnexTableDescrCS : public QRXTarnexTableDescr {
 public:
  QRXTarnexTableDescrCS() {}
  explicit QRXTarnexTableDescrCS(QRXTarnexDatabaseDescrCS* connection)
      : QRXTarnexTableDescr(connection) {}

  int determineSchema() override;
  int addColumn(const char* columnName) override;
  int getAllColumnNames(char* buffer, int count) override;
  int getNumberOfColumns(int& count) override;
  int getTableInfo(int& found) override;
  int tableExists(int& exists) override;

  // The adapter for the connection's product and release; requires a
  // connected descriptor. 0 when no memory is left for it.
  int initPDbManager();
};

#endif
