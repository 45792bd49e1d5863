// The per-release adapters of the common-server family, the ones the table
// descriptor creates:
// - QRXPDbKorvVersion1, QRXPDbKorvVersion2: serial releases 1 and 2 (release
//   2 adds table spaces, distinct types, large-object constants);
// - QRXPDbHalmVersion5, QRXPDbHalmVersion52, QRXPDbHalmVersion6: each from
//   the one before, over Korv release 2; they read the catalog views of
//   "SYSVIEWS", know node groups and partitioned tables, and from 5.2 on
//   describe and create indexes with include columns, clustering and free
//   space;
// - QRXPDbBriskVersion11, QRXPDbBriskVersion12: the parallel edition.
// None adds a member; each sets capabilities in its constructor and replaces
// a few texts.
//
// Thread safety: an adapter belongs to one connection and one thread.
#ifndef QRX_PDB_RELEASES_H
#define QRX_PDB_RELEASES_H

#include "QRXPDbKorvel.h"

class QRXPDbKorvVersion1 : public QRXPDbSerialKorvel {
 public:
  QRXPDbKorvVersion1(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbKorvVersion1();

  // A short listing of its own: five entries, the last without a line end.
  QRXString getDebugInfo() override;

 protected:
  const char* className() const override { return kQRXPDbKorvVersion1Name; }
};

class QRXPDbKorvVersion2 : public QRXPDbSerialKorvel {
 public:
  QRXPDbKorvVersion2(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbKorvVersion2();

  // BLOB and DBCLOB values wrapped in their casts, CLOB as the literal.
  QRXString sql4Constant(const QRXString& value, int type) override;
  QRXString getDebugInfo() override;
  QRXString getTypeName(int code) override;
  int getTypeCodeOfSqlType(int sqlType, int length) override;
  // A name not in the table is a distinct type (7).
  int getTypeCode(const QRXString& name) override;
  // Built-in and distinct-type columns from the catalog views; refused
  // unless the adapter reads distinct types.
  short sql4ColumnDefs(const QRXString& schema, const QRXString& table, const QRXString& column,
                       QRXString& sql, int& columns) override;
  QRXString getPrimaryKeyClause() override;

 protected:
  const char* className() const override { return kQRXPDbKorvVersion2Name; }
};

class QRXPDbHalmVersion5 : public QRXPDbKorvVersion2 {
 public:
  QRXPDbHalmVersion5(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbHalmVersion5();

  QRXString getDebugInfo() override;
  QRXString getTypeName(int code) override;
  // FLOAT of length 4 is REAL.
  int getTypeCodeOfSqlType(int sqlType, int length) override;
  int getTypeCode(const QRXString& name) override;
  QRXString getCatalogSchema() override;
  short sql4QueryTable(const QRXPDbTable& table, QRXString& sql, int& columns) override;
  // A table with partitioning-key columns is partitioned over the nodes of
  // its table space's node group.
  short setPartitionInfo(QRXPDbTable& table) override;
  short sql4ColumnNames(const QRXString& schema, const QRXString& table, QRXString& sql,
                        int& columns) override;
  short sql4IndexNames(const QRXString& schema, QRXString& sql, int& columns) override;
  short sql4Indexes(const QRXString& schema, const QRXString& table, QRXString& sql,
                    int& columns) override;
  short sql4QueryTableSpace(const QRXPDbTableSpace& tableSpace, QRXString& sql,
                            int& columns) override;
  short sql4NGName(const QRXPDbTable& table, QRXString& sql, int& columns) override;
  short sql4Nodes(const QRXString& nodeGroup, QRXString& sql, int& columns) override;
  short sql4PartitioningKey(const QRXString& schema, const QRXPDbTable& table, QRXString& sql,
                            int& columns) override;

 protected:
  const char* className() const override { return kQRXPDbHalmVersion5Name; }
};

class QRXPDbHalmVersion52 : public QRXPDbHalmVersion5 {
 public:
  QRXPDbHalmVersion52(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbHalmVersion52();

  QRXString getDebugInfo() override;
  QRXString getTypeName(int code) override;
  int getTypeCode(const QRXString& name) override;
  short sql4Indexes(const QRXString& schema, const QRXString& table, QRXString& sql,
                    int& columns) override;
  // INCLUDE columns, CLUSTER and PCTFREE.
  short addCreateIndexInfo(const QRXPDbTable& table, const QRXPDbIndex& index,
                           QRXString& createIndex) override;

 protected:
  const char* className() const override { return kQRXPDbHalmVersion52Name; }
  // The index options of release 5.2, which release 6 extends.
  static void appendIndexOptions52(const QRXPDbIndex& index, QRXString& createIndex);
};

class QRXPDbHalmVersion6 : public QRXPDbHalmVersion52 {
 public:
  QRXPDbHalmVersion6(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbHalmVersion6();

  QRXString getDebugInfo() override;
  short sql4Indexes(const QRXString& schema, const QRXString& table, QRXString& sql,
                    int& columns) override;
  // The options of 5.2, then MINPCTUSED and the reverse-scan clause.
  short addCreateIndexInfo(const QRXPDbTable& table, const QRXPDbIndex& index,
                           QRXString& createIndex) override;

 protected:
  const char* className() const override { return kQRXPDbHalmVersion6Name; }
};

class QRXPDbBriskVersion11 : public QRXPDbParallelKorvel {
 public:
  QRXPDbBriskVersion11(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbBriskVersion11();

  QRXString getDebugInfo() override;

 protected:
  const char* className() const override { return kQRXPDbBriskVersion11Name; }
};

class QRXPDbBriskVersion12 : public QRXPDbParallelKorvel {
 public:
  QRXPDbBriskVersion12(SQLHANDLE henv, SQLHANDLE hdbc);
  ~QRXPDbBriskVersion12();

  QRXString getDebugInfo() override;

 protected:
  const char* className() const override { return kQRXPDbBriskVersion12Name; }
};

#endif
