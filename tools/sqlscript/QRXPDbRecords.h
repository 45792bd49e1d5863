// The records that the database product adapters read from the catalog and
// take as input of their data-definition statements: a table, a column
// definition, an index with its key columns and partitions, a table space,
// a node; the lists that carry them and the two cursors over such lists.
//
// Value types: copying copies every field (texts share their
// representation, lists are copied element by element); a new record holds
// empty texts, zero numbers and empty lists unless a default is given.
#ifndef QRX_PDB_RECORDS_H
#define QRX_PDB_RECORDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "QRXString.h"

struct QRXPDbTable {
  QRXString name;
  QRXString schema;  // the catalog's creator
  char type = 0;     // 'T' table, 'V' view, others as the catalog says
  QRXString tableSpace;
  int32_t partitioned = 0;
  int32_t numPartitions = 0;
  QRXString nodeGroup;
  QRXString database;
};

struct QRXPDbColumnDef {
  QRXString name;
  int32_t type = 0;  // QRXPDbTypeCode
  QRXString udtName;
  QRXString udtSchema;
  int32_t length = 0;
  int32_t scale = 0;
  int32_t nullable = 0;
  int32_t numeric = 0;
  QRXString definition;  // the column's clause of CREATE TABLE
};

struct QRXPDbIndexColumn {
  QRXString name;
  QRXString ordering;  // "ASC", "DESC" or "INC"
};

struct QRXPDbPartition {
  int32_t number = 0;
  int32_t primaryQuantity = 0;    // kilobytes
  int32_t secondaryQuantity = 0;  // kilobytes
  QRXString limitKey;
};

struct QRXPDbIndex {
  QRXString name;
  QRXString schema;
  std::vector<QRXPDbIndexColumn> columns;
  int32_t unique = 0;
  int32_t primaryKey = 0;
  int32_t partitioned = 0;
  int32_t pctFree = 0;
  QRXString indexType;
  char reverseScans = 0;
  int16_t minPctUsed = 0;
  QRXString bufferPool;
  char closeRule = 0;
  int32_t numPartitions = 0;
  std::vector<QRXPDbPartition> partitions;
};

struct QRXPDbNode {
  int32_t number = 0;
  QRXString name;
};

struct QRXPDbTableSpace {
  QRXString name;
  int32_t partitioned = 0;
  int32_t numTables = 0;
  QRXString database;
  QRXString bufferPool;
  char closeRule = 0;
  int32_t implicit = 0;
  int32_t numPartitions = 0;
  std::vector<QRXPDbPartition> partitions;
};

using QRXPDbColumnDefVector = std::vector<QRXPDbColumnDef>;
using QRXPDbIndexVector = std::vector<QRXPDbIndex>;
using QRXPDbNodeVector = std::vector<QRXPDbNode>;
using QRXPDbStringVector = std::vector<QRXString>;

// A position in a list that the cursor does not own; the list must outlive
// the cursor and not change while it is used.
template <class T>
class QRXPDbCursor {
 public:
  explicit QRXPDbCursor(const std::vector<T>& list) : mvList(list) {}
  // To the first element; false for an empty list.
  bool setToFirst() {
    mvPos = 0;
    return !mvList.empty();
  }
  void setToNext() { ++mvPos; }
  bool isValid() const { return mvPos < mvList.size(); }
  const T& element() const { return mvList[mvPos]; }

 private:
  const std::vector<T>& mvList;
  size_t mvPos = 0;
};

using QRXPDbIndexCursor = QRXPDbCursor<QRXPDbIndex>;
using QRXPDbColumnDefCursor = QRXPDbCursor<QRXPDbColumnDef>;

#endif
