// The adapters of the common-server family of the database product:
// QRXPDbKorvel, which answers catalog questions from the family's system
// catalog, writes its placement, key and primary-key clauses and splits a
// read over the nodes of a partitioned table; and its two editions, the
// serial one (tables on one node) and the parallel one (tables spread over
// the nodes of a node group, with node-group, node and partitioning-key
// queries). They are bases of the per-release adapters (QRXPDbReleases.h)
// and are not created on their own.
//
// Texts returned are new values owned by the caller. Refusals are message
// 4799 under the class that refuses ("QRXPDbKorvel" for the operations of
// QRXPDbKorvel).
//
// Thread safety: an adapter belongs to one connection and one thread.
#ifndef QRX_PDB_KORVEL_H
#define QRX_PDB_KORVEL_H

#include "QRXPDbManager.h"

// A partitioned table whose catalog lists no partitioning-key column.
const int32_t QRX_PDB_MSG_NO_PARTITIONING_KEY = 4800;

class QRXPDbKorvel : public QRXPDbManager {
 public:
  QRXPDbKorvel(SQLHANDLE henv, SQLHANDLE hdbc);

  short getPartitioningKey(QRXPDbTable& table, QRXPDbIndex& key, int commit) override;
  // The node terms of one reader over the nodes of the table's node group:
  // reader i of p takes the nodes i, i+p, i+2p, ... A reader that is given
  // no node gets the always-false term " 1=0 ", so that it reads nothing
  // instead of the whole table.
  short getParallelWhereClause(const QRXPDbTable& table, const QRXString& column,
                               const QRXString& where, int readers, int reader,
                               QRXString& clause) override;
  QRXString getTypeName(int code) override;
  int getTypeCodeOfSqlType(int sqlType, int length) override;
  int getTypeCode(const QRXString& name) override;
  short sql4QueryTable(const QRXPDbTable& table, QRXString& sql, int& columns) override;
  short sql4ColumnDefs(const QRXString& schema, const QRXString& table, const QRXString& column,
                       QRXString& sql, int& columns) override;
  short sql4Indexes(const QRXString& schema, const QRXString& table, QRXString& sql,
                    int& columns) override;
  short sql4QueryTableSpace(const QRXPDbTableSpace& tableSpace, QRXString& sql,
                            int& columns) override;
  short inheritPlacement(QRXPDbTable& newTable, const QRXPDbTable& basedOn) override;
  short addCreateTableInfo(QRXString& createTable, const QRXPDbTable& newTable,
                           const QRXPDbIndex& key, int partitioningOption) override;
  short createPartitioningKey(const QRXPDbTable& newTable, const QRXPDbIndex& key,
                              int handedOver) override;
  short createTableSpace(const QRXPDbTableSpace& tableSpace) override;
  QRXString sql4PrimaryKey(const QRXString& qualifiedTable, const QRXPDbIndex& index) override;
  QRXString getPrimaryKeyClause() override;

 protected:
  const char* className() const override { return kQRXPDbKorvelName; }
  // Message 4799 with "<cls>::<operation>.  <sentence>".
  static short refuseAs(const char* cls, const char* operation, const char* sentence);
  // A catalog literal: the value in single quotes (type code 0).
  QRXString lit(const QRXString& value) { return sql4Literal(value, 0); }
};

class QRXPDbSerialKorvel : public QRXPDbKorvel {
 public:
  QRXPDbSerialKorvel(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbSerialKorvel();

  // A base table with a node group is partitioned.
  short setPartitionInfo(QRXPDbTable& table) override;

 protected:
  const char* className() const override { return kQRXPDbSerialKorvelName; }
};

class QRXPDbParallelKorvel : public QRXPDbKorvel {
 public:
  QRXPDbParallelKorvel(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbParallelKorvel();

  short setPartitionInfo(QRXPDbTable& table) override;
  short sql4NGName(const QRXPDbTable& table, QRXString& sql, int& columns) override;
  short sql4Nodes(const QRXString& nodeGroup, QRXString& sql, int& columns) override;
  short sql4PartitioningKey(const QRXString& schema, const QRXPDbTable& table, QRXString& sql,
                            int& columns) override;

 protected:
  const char* className() const override { return kQRXPDbParallelKorvelName; }
};

#endif
