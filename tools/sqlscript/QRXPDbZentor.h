// QRXPDbZentor: the adapter for the database product on the Zentor
// mainframe. It reads the system tables of "SYSCORE", places a table in a
// table space inside a database (default "WRKDB04"), and partitions it by a
// partitioned table space whose partitions follow the limit keys of a
// partitioned clustering index. Storage for table spaces and index
// partitions comes from the storage groups named by QRX_STOGROUP_PREFIX
// (read on every use): unset or empty, no USING STOGROUP clause is written
// and no partitioned object can be created.
//
// Parallel readers of a partitioned table each get a contiguous range of
// its partitions as a WHERE clause built from the limit keys; a reader that
// gets no partition gets a condition that holds for no row, and a reader
// that gets them all gets no condition.
//
// The adapter derives directly from QRXPDbManager and adds no member, so
// destroying it through the base is complete. Thread safety: one
// connection, one thread.
#ifndef QRX_PDB_ZENTOR_H
#define QRX_PDB_ZENTOR_H

#include <vector>

#include "QRXPDbManager.h"

// Messages of the mainframe adapter (4773, 4803 and 4810 are the base's).
const int32_t QRX_ZENTOR_MSG_NO_PARTITIONING_KEY = 4800;
const int32_t QRX_ZENTOR_MSG_PARTITIONED_DROP = 4801;
const int32_t QRX_ZENTOR_MSG_TS_NO_PARTITIONS = 4804;
const int32_t QRX_ZENTOR_MSG_NO_STOGROUP = 4805;
const int32_t QRX_ZENTOR_MSG_TS_HOLDS_TABLES = 4806;
const int32_t QRX_ZENTOR_MSG_PARTITION_QUANTITY = 4809;
const int32_t QRX_ZENTOR_MSG_IMPLICIT_TS = 4811;

// The database of a table space that names none, and the variable whose
// value begins the names of the storage groups to use.
extern const char* const kQRXZentorDefaultDatabase;
extern const char* const kQRXStogroupPrefixVariable;

class QRXPDbZentor : public QRXPDbManager {
 public:
  // Also asks the server for parallel queries ("SET CURRENT DEGREE"); a
  // refusal is reported by executeSql and changes nothing else.
  QRXPDbZentor(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbZentor();

  short getPartitioningKey(QRXPDbTable& table, QRXPDbIndex& key, int commit) override;
  int fitsTableSpace(const QRXPDbIndex& key, const QRXPDbTableSpace& tableSpace) override;
  short dropTableView(const QRXPDbTable& table, int commit) override;
  // The column is not used: the partitions come from the clustering index.
  short getParallelWhereClause(const QRXPDbTable& table, const QRXString& column,
                               const QRXString& where, int readers, int reader,
                               QRXString& clause) override;
  QRXString sql4NumericValue(const QRXTarnexColumnDescr& column) override;
  QRXString sql4Literal(const QRXString& value, int type) override;
  QRXString getDebugInfo() override;
  QRXString getTypeName(int code) override;
  int getTypeCodeOfSqlType(int sqlType, int length) override;
  int getTypeCode(const QRXString& name) override;
  short sql4QueryTable(const QRXPDbTable& table, QRXString& sql, int& columns) override;
  short setPartitionInfo(QRXPDbTable& table) override;
  short sql4ColumnDefs(const QRXString& schema, const QRXString& table, const QRXString& column,
                       QRXString& sql, int& columns) override;
  short sql4Indexes(const QRXString& schema, const QRXString& table, QRXString& sql,
                    int& columns) override;
  short sql4IndexPart(const QRXString& indexSchema, const QRXString& indexName, QRXString& sql,
                      int& columns) override;
  short sql4QueryTableSpace(const QRXPDbTableSpace& tableSpace, QRXString& sql,
                            int& columns) override;
  short sql4TableSpacePart(const QRXString& database, const QRXString& tableSpace,
                           QRXString& sql, int& columns) override;
  int excludesTableSpaceReuse(const QRXString& database, const QRXString& tableSpace) override;
  short checkTableSpace(QRXPDbTable& newTable, int partitioningOption,
                        QRXPDbTableSpace& productTableSpace, const QRXPDbTable& oldTable,
                        QRXPDbTableSpace& tableSpace) override;
  short checkPartDefault(QRXPDbTable& newTable, int keySource,
                         QRXPDbTableSpace& tableSpace) override;
  short internalDropTableView(QRXPDbTable& newTable, int keySource, const QRXPDbTable& existing,
                              QRXPDbTableSpace& tableSpace) override;
  short addCreateTableInfo(QRXString& createTable, const QRXPDbTable& newTable,
                           const QRXPDbIndex& key, int partitioningOption) override;
  short createPartitioningKey(const QRXPDbTable& newTable, const QRXPDbIndex& key,
                              int handedOver) override;
  short addCreateIndexInfo(const QRXPDbTable& table, const QRXPDbIndex& index,
                           QRXString& createIndex) override;
  short createTableSpace(const QRXPDbTableSpace& tableSpace) override;
  QRXString sql4PrimaryKey(const QRXString& qualifiedTable, const QRXPDbIndex& index) override;
  QRXString getPrimaryKeyClause() override;

  // The storage groups whose names begin with the prefix, the one named
  // exactly the prefix left out, in the order the server gives them; an
  // empty list without a prefix.
  short getQRXStorageGroups(QRXPDbStringVector& names, int commit);
  // -2 (message 4809 naming objectName) at the first partition without a
  // primary or a secondary quantity.
  short validatePartitions(const std::vector<QRXPDbPartition>& partitions,
                           const QRXString& objectName);
  // The comparisons of the index's key columns with the exclusive low and
  // the inclusive high limit key; an empty key gives an empty clause.
  short prepareWhereClause(const QRXPDbTable& table, const QRXPDbIndex& index,
                           const QRXString& lowKey, const QRXString& highKey, QRXString& low,
                           QRXString& high);
  // The next value of a limit-key text, as an SQL value of the column's
  // type; remaining loses it and its comma. Always 0.
  short getNextLimitKey(const QRXPDbColumnDef& column, QRXString& remaining, QRXString& value);

 protected:
  const char* className() const override { return kQRXPDbZentorName; }
};

#endif
