// QRXDMMiningData: the mining data document: a table, an optional where
// clause and the table's columns, each with a name, an alias (the name under
// which mining refers to it) and an optional SQL type.
//
// After a successful parse every column has a name and an alias, and all
// names and aliases are distinct (a column's alias may equal its own name);
// comparisons are exact. A build task handed in is read as its first task's
// first mining data.
//
// Statuses: 0, or -2 with a message. Null indicators: -1 no value, 0 value.
// Thread safety: one thread at a time.
#ifndef QRX_DMMININGDATA_H
#define QRX_DMMININGDATA_H

#include <cstdint>

#include "QRXDMTaskBase.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDMMiningData : public QRXDMTaskBase {
 public:
  QRXDMMiningData(short& rc, QRXCallType callType, const QRXString& callName,
                  const QRXLocale& locale, const QRXString& codePage, const QRXString& text);

  short parse() const override;

  // Typed access for the other documents; neither parses.
  const qrxgDataMining::QRXGMiningData& getMiningData(short& rc) const;
  qrxgDataMining::QRXGMiningData& openMiningData();

  short defMiningData(const QRXString& tableName);
  // The text is a sequence of Column elements.
  short setColumns(const QRXString& columns);
  short getNumColumns(int32_t& count, short& null) const;
  short getColumnName(int32_t index, QRXString& name, short& null) const;
  short getFldAlias(const QRXString& column, QRXString& alias, short& null) const;
  short setFldAlias(const QRXString& column, const QRXString& alias, short aliasNull);
  short getWhereClause(QRXString& clause, short& null) const;
  short setWhereClause(const QRXString& clause, short null);
  // A bare LogicalDataSpec element with one field per column.
  short genDataSpec(QRXString& spec, short& null) const;

  // True when the column has a name equal to name.
  static bool equalName(const qrxgDataMining::QRXGColumn& column, const QRXString& name);
  // Warning 1184 (status 1) when a column holds what its reader did not
  // know (an SQL type word outside the list among it: the type stays
  // absent); else 0.
  short warnUnknownColumnContent(const qrxgDataMining::QRXGMiningData& data) const;
  // Set by parse: a column's warning, for the operation's status.
  mutable short mvColumnWarning = 0;

 private:
  // Gives every column without alias its name as alias; -2 when a column
  // lacks a name or a name or alias repeats.
  static short addDefaultAliases(qrxgDataMining::QRXGMiningData& data);
  // The first column of that name, or null.
  qrxgDataMining::QRXGColumn* findColumn(const QRXString& name) const;
};

#endif
