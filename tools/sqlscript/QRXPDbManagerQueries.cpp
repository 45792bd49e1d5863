// The catalog questions every adapter answers alike (one table, its
// columns, indexes, node group and nodes, a table space, a candidate key,
// a partitioning key against new columns) and the SQL values: literals,
// typed constants, numeric expressions of a column.
//
// Each question asks the adapter's builder for the text and hands it to a
// reader of QRXPDbManager.cpp.
#include <algorithm>
#include <cctype>
#include <string>

#include "QRXMsg.h"
#include "QRXPDbManager.h"
#include "QRXSqlText.h"
#include "QRXTarnexTableDescr.h"

namespace {

QRXString pdbNumber(long value) { return QRXString(std::to_string(value).c_str()); }

// Blanks, an optional sign, digits with at most one point (at least one
// digit), an optional exponent with digits, blanks: the only text a value
// of a numeric type may put into a statement as it is.
bool pdbReadsAsNumber(const QRXString& value) {
  // Each part of the pattern takes what it can and leaves the rest to the next. " -1.5E3 " passes,
  // while "1,5" stops at the comma and "1E" fails for want of exponent digits.
  const char* p = value.c_str();
  const char* const end = p + value.length();
  while (p < end && *p == ' ') ++p;
  if (p < end && (*p == '+' || *p == '-')) ++p;
  // Counts the digits on both sides of the point together, so "5." and ".5" pass and a lone "." or
  // an empty text fails.
  int digits = 0;
  while (p < end && std::isdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p))) ++p, ++digits;
  }
  if (digits == 0) return false;
  if (p < end && (*p == 'E' || *p == 'e')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    int exponent = 0;
    while (p < end && std::isdigit(static_cast<unsigned char>(*p))) ++p, ++exponent;
    if (exponent == 0) return false;
  }
  while (p < end && *p == ' ') ++p;
  return p == end;
}

// Decides in sql4Literal between a bare number and a quoted string. Date, time and character types
// fall to the default and get quotes.
bool pdbIsNumericType(int type) {
  switch (type) {
    case QRXPDB_DECIMAL:
    case QRXPDB_DOUBLE:
    case QRXPDB_FLOAT:
    case QRXPDB_INTEGER:
    case QRXPDB_NUMERIC:
    case QRXPDB_REAL:
    case QRXPDB_SMALLINT:
    case QRXPDB_BIGINT:
      return true;
    default:
      return false;
  }
}

bool pdbContains(const QRXPDbStringVector& names, const QRXString& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// --- SQL values -----------------------------------------------------------------

QRXString QRXPDbManager::sql4Literal(const QRXString& value, int type) {
  QRXString text(value);
  text.stripTrailingBlanks();
  QRXString doubled;
  for (uint32_t i = 0; i < text.length(); ++i) {
    doubled += text[i];
    // A quote inside an SQL string is written twice, or it would end the string early: it's
    // becomes 'it''s'.
    if (text[i] == '\'') doubled += '\'';
  }
  if (pdbIsNumericType(type)) {
    if (!pdbReadsAsNumber(doubled)) {
      refuse("sql4Literal", "The value is not a number.");
      return QRXString();
    }
    return doubled;
  }
  // Double-byte types need the G prefix before the opening quote; the quotes inside are doubled in
  // the same way.
  if (type == QRXPDB_GRAPHIC || type == QRXPDB_LONG_VARGRAPHIC || type == QRXPDB_VARGRAPHIC)
    return QRXString("G'") + doubled + "'";
  return QRXString("'") + doubled + "'";
}

// Wraps the literal so that the database sees a value of the wanted type, not just a string: a
// time given as 12:30:00 becomes TIME('12:30:00'). QRXPDbKorvVersion2 handles the large-object
// types itself and sends the rest here.
QRXString QRXPDbManager::sql4Constant(const QRXString& value, int type) {
  switch (type) {
    case QRXPDB_CHARACTER:
    case QRXPDB_GRAPHIC:
    case QRXPDB_LONG_VARCHAR:
    case QRXPDB_LONG_VARGRAPHIC:
    case QRXPDB_VARCHAR:
    case QRXPDB_VARGRAPHIC:
      return sql4Literal(value, type);
    case QRXPDB_DATE:
      return QRXString("DATE(") + sql4Literal(value, type) + ")";
    case QRXPDB_TIME:
      return QRXString("TIME(") + sql4Literal(value, type) + ")";
    case QRXPDB_TIMESTAMP:
      return QRXString("TIMESTAMP(") + sql4Literal(value, type) + ")";
    default:
      // Written as it is, so it must be a number.
      if (!pdbReadsAsNumber(value)) {
        refuse("sql4Constant", "The value is not a number.");
        return QRXString();
      }
      return value;
  }
}

// Gives the SQL expression that reads a column as a number. Only a column whose field type is
// numeric but whose database type is a date, time or timestamp needs a function around it; every
// other column comes back as its delimited name.
QRXString QRXPDbManager::sql4NumericValue(const QRXTarnexColumnDescr& column) {
  const QRXString quoted = qrxDelimitIdentifier(column.getName() ? column.getName() : "");
  const QRX_FieldType fieldType = column.getFieldType();
  const bool numeric = fieldType == QRX_FT_CONTINUOUS || fieldType == QRX_FT_DISCRETE_NUMERIC ||
                       fieldType == QRX_FT_NUMERIC;
  if (!numeric) return quoted;
  switch (getTypeCodeOfCliType(column.getSqlType())) {
    case QRXPDB_DATE:
    case QRXPDB_TIMESTAMP:
      // A timestamp is reduced to its day number here, so its time of day is lost; a time becomes
      // the seconds since midnight.
      return QRXString("DAYS (") + quoted + ")";
    case QRXPDB_TIME:
      return QRXString("MIDNIGHT_SECONDS (") + quoted + ")";
    default:
      return quoted;
  }
}

// --- the base's own catalog texts -------------------------------------------------

short QRXPDbManager::sql4ColumnNames(const QRXString& schema, const QRXString& table,
                                     QRXString& sql, int& columns) {
  columns = 2;
  // QRXPDB_NONE is not a numeric type, so both names come out as quoted strings with their inner
  // quotes doubled.
  sql = QRXString("SELECT NAME, COLNO FROM ") + getCatalogSchema() +
        ".SYSCOLUMNS WHERE TBNAME = " + sql4Literal(table, QRXPDB_NONE) +
        " AND TBCREATOR = " + sql4Literal(schema, QRXPDB_NONE) + " ORDER BY COLNO FOR FETCH ONLY";
  trace(kQRXPDbManagerName, "sql4ColumnNames", (QRXString("SQL for column names:  ") + sql).c_str());
  return 0;
}

short QRXPDbManager::sql4IndexNames(const QRXString& schema, QRXString& sql, int& columns) {
  columns = 1;
  // Asks by the creator of the table, not of the index, so an index that someone else made on one
  // of the schema's tables is in the list.
  sql = QRXString("SELECT NAME FROM ") + getCatalogSchema() +
        ".SYSINDEXES WHERE TBCREATOR = " + sql4Literal(schema, QRXPDB_NONE) + " FOR FETCH ONLY";
  trace(kQRXPDbManagerName, "sql4IndexNames", (QRXString("SQL for index names:  ") + sql).c_str());
  return 0;
}

// --- catalog questions ------------------------------------------------------------

int QRXPDbManager::queryTable(short& status, QRXPDbTable& table, const QRXString& name,
                              const QRXString& schema, int commit) {
  const char* const op = "queryTable";
  // Status and answer are separate: the return value says whether a row was found, status whether
  // the questions worked. A table may be found and setPartitionInfo still fail, which gives 1 with
  // a negative status.
  status = 0;
  table.name = name;
  // Clears the table space, node group, database and partition fields of a reused record. Name and
  // schema have to be set before sql4QueryTable runs, because it builds its conditions from them.
  table.tableSpace = QRXString();
  table.nodeGroup = QRXString();
  table.database = QRXString();
  table.partitioned = 0;
  table.numPartitions = 0;
  if (schema.empty()) {
    status = getCurrentUser(table.schema);
    if (status < 0) {
      traceReturn(kQRXPDbManagerName, op, status);
      return 0;
    }
  } else {
    table.schema = schema;
  }
  QRXString sql;
  int columns = 0;
  bool found = false;
  status = sql4QueryTable(table, sql, columns);
  if (status >= 0) {
    found = queryTable(status, table, commit, sql, columns);
    // Only a table that was found gets this second question, which may go back to the catalog for
    // its partitioning key, as in QRXPDbHalmVersion5.
    if (found) status = setPartitionInfo(table);
  }
  if (commit) doCommit();
  traceReturn(kQRXPDbManagerName, op, status);
  return found ? 1 : 0;
}

int QRXPDbManager::checkTableExists(short& status, const QRXString& name,
                                    const QRXString& schema, int commit) {
  QRXPDbTable scratch;
  return queryTable(status, scratch, name, schema, commit);
}

short QRXPDbManager::getNGName(QRXPDbTable& table, int commit) {
  const char* const op = "getNGName";
  // The refusals come before any query. QRXPDbHalmVersion5 sets supportsNodeGroups, and the
  // releases built on it inherit the value.
  if (!supportsNodeGroups) {
    traceReturn(kQRXPDbManagerName, op, -2);
    return refuse(op, "Nodegroups are not supported by this Db Manager.");
  }
  if (table.name.empty()) {
    traceReturn(kQRXPDbManagerName, op, -2);
    return refuse(op, "Cannot find NGName without a table name!");
  }
  short status = 0;
  if (table.schema.empty()) status = getCurrentUser(table.schema);
  if (status >= 0) {
    QRXString sql;
    int columns = 0;
    status = sql4NGName(table, sql, columns);
    if (status >= 0) status = getNGNameUsingQuery(table, commit, sql);
    if (commit) doCommit();
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

short QRXPDbManager::getNodes(const QRXString& nodeGroup, QRXPDbNodeVector& nodes, int commit) {
  const char* const op = "getNodes";
  if (!supportsNodeGroups) {
    traceReturn(kQRXPDbManagerName, op, -2);
    return refuse(op, "Nodegroups and node names are not supported by this Db Manager.");
  }
  if (nodeGroup.empty()) {
    traceReturn(kQRXPDbManagerName, op, -2);
    return refuse(op, "Cannot find node names without a NODEGROUP name!");
  }
  // Cleared only after both checks: a refused call leaves the caller's list as it was, while after
  // a later failure the old nodes are gone.
  nodes.clear();
  QRXString sql;
  int columns = 0;
  short status = sql4Nodes(nodeGroup, sql, columns);
  if (status >= 0) status = getNodesUsingQuery(nodes, commit, sql, columns);
  if (commit) doCommit();
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

// Shared core of getColumnDef and getColumnDefs. An empty column name asks for all columns.
// Finding no rows raises no message here, so each caller can report it in its own way.
short QRXPDbManager::queryColumnDefs(QRXPDbColumnDefVector& defs, int commit,
                                     const QRXString& schema, const QRXString& table,
                                     const QRXString& column) {
  defs.clear();
  QRXString owner;
  const short found = ownerOrCurrentUser(schema, owner);
  if (found < 0) return found;
  QRXString sql;
  int columns = 0;
  const short status = sql4ColumnDefs(owner, table, column, sql, columns);
  if (status < 0) return status;
  return getColumnDefsUsingQuery(defs, commit, sql, columns);
}

// Reads one column's definition into def, which stays unchanged unless a row was found. If there
// is no row, a second query decides which message fits: column missing or table missing.
short QRXPDbManager::getColumnDef(QRXPDbColumnDef& def, const QRXString& column,
                                  const QRXString& table, const QRXString& schema, int commit) {
  const char* const op = "getColumnDef";
  QRXString owner;
  short status = ownerOrCurrentUser(schema, owner);
  if (status >= 0) {
    QRXPDbColumnDefVector defs;
    // The inner calls get commit 0, so that the doCommit below ends the work after the possible
    // second query.
    status = queryColumnDefs(defs, 0, owner, table, column);
    if (status >= 0 && !defs.empty()) {
      def = defs.front();
      trace(kQRXPDbManagerName, op,
            (QRXString("Output parameters:\n  Column definition:\n    ") + def.definition).c_str());
    } else if (status >= 0) {
      short existsStatus = 0;
      if (checkTableExists(existsStatus, table, owner, 0))
        status = QRXMsg::exception(QRX_SEV_ERROR, QRX_PPL, QRX_PDB_MSG_COLUMN_MISSING,
                                   column.c_str(), owner.c_str(), table.c_str());
      else
        status = QRXMsg::exception(QRX_SEV_ERROR, QRX_PPL, QRX_PDB_MSG_TABLE_MISSING,
                                   owner.c_str(), table.c_str());
    }
    if (commit) doCommit();
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

short QRXPDbManager::getColumnDefs(QRXPDbColumnDefVector& defs, const QRXString& table,
                                   const QRXString& schema, int commit) {
  const char* const op = "getColumnDefs";
  QRXString owner;
  defs.clear();
  short status = ownerOrCurrentUser(schema, owner);
  if (status >= 0) {
    status = queryColumnDefs(defs, 0, owner, table, QRXString());
    if (status >= 0 && !defs.empty()) {
      QRXString text("Output parameters:\n  Column definition list:");
      for (const QRXPDbColumnDef& d : defs) text += QRXString("\n    ") + d.definition;
      // The whole list only at the most detailed trace level.
      QRXMsg::trace(QRX_PPL, 5, QRX_PDB_MSG_TRACE, kQRXPDbManagerName, op, text.c_str());
    } else if (status >= 0) {
      // No columns at all is taken to mean no such table, so the second query of getColumnDef is
      // not needed here.
      status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TABLE_MISSING, owner.c_str(), table.c_str());
    }
    if (commit) doCommit();
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

short QRXPDbManager::getColumnNames(QRXPDbStringVector& names, const QRXString& table,
                                    const QRXString& schema, int commit) {
  const char* const op = "getColumnNames for non-Zentor-platform";
  names.clear();
  QRXString owner;
  short status = ownerOrCurrentUser(schema, owner);
  if (status < 0) return status;
  QRXPDbColumnDefVector defs;
  status = getColumnDefs(defs, table, owner, commit);
  for (const QRXPDbColumnDef& d : defs) names.push_back(d.name);
  if (commit) doCommit();
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

short QRXPDbManager::getIndexNames(QRXPDbStringVector& names, const QRXString& schema,
                                   int commit) {
  const char* const op = "getIndexNames";
  names.clear();
  QRXString owner;
  short status = ownerOrCurrentUser(schema, owner);
  if (status >= 0) {
    QRXString sql;
    int columns = 0;
    status = sql4IndexNames(owner, sql, columns);
    if (status >= 0) status = getNamesUsingQuery(names, commit, sql);
    if (commit) doCommit();
    trace(kQRXPDbManagerName, op,
          (QRXString("Index name count = ") + pdbNumber(static_cast<long>(names.size()))).c_str());
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

short QRXPDbManager::getIndexes(QRXPDbIndexVector& indexes, const QRXString& table,
                                const QRXString& schema, int commit) {
  const char* const op = "getIndexes";
  indexes.clear();
  QRXString owner;
  short status = ownerOrCurrentUser(schema, owner);
  if (status >= 0) {
    QRXString sql;
    int columns = 0;
    status = sql4Indexes(owner, table, sql, columns);
    if (status >= 0) {
      // The reader must fit the SELECT list of sql4Indexes. QRXPDbHalmVersion5 clears the flag and
      // selects five columns; QRXPDbHalmVersion52 sets it and selects eight, and
      // QRXPDbHalmVersion6 keeps it set and selects ten. An adapter that changes one has to check
      // the other.
      status = usesNewIndexCatalogFlag
                   ? getIndexesUsingQuery_GEHalm52(indexes, table, commit, sql, columns)
                   : getIndexesUsingQuery(indexes, table, commit, sql, columns);
    }
    if (commit) doCommit();
    trace(kQRXPDbManagerName, op,
          (QRXString("Index count = ") + pdbNumber(static_cast<long>(indexes.size()))).c_str());
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

int QRXPDbManager::queryCandidateKey(short& status, QRXPDbIndex& key, const QRXString& table,
                                     const QRXString& schema, int commit) {
  // Picks the index that identifies a row: the primary key if there is one, otherwise the first
  // unique index in the list. With plain I1, unique I2, unique I3 and primary I4 the answer is I4;
  // without I4 it is I2.
  const char* const op = "queryCandidateKey";
  QRXPDbIndexVector indexes;
  status = getIndexes(indexes, table, schema, 0);
  const QRXPDbIndex* chosen = nullptr;
  if (status >= 0) {
    for (const QRXPDbIndex& index : indexes) {
      if (index.primaryKey) {
        chosen = &index;
        break;
      }
      if (index.unique && !chosen) chosen = &index;
    }
    // Copied while the local list still exists, since chosen points into it; without a candidate
    // the caller's key is left alone.
    if (chosen) key = *chosen;
  }
  if (commit) doCommit();
  traceReturn(kQRXPDbManagerName, op, status);
  return chosen ? 1 : 0;
}

int QRXPDbManager::queryTableSpace(short& status, QRXPDbTableSpace& tableSpace,
                                   const QRXString& name, const QRXString& database, int commit) {
  const char* const op = "queryTableSpace";
  status = 0;
  tableSpace.name = name;
  tableSpace.database = database;
  tableSpace.bufferPool = QRXString();
  tableSpace.partitioned = 0;
  tableSpace.numTables = 0;
  tableSpace.implicit = 0;
  tableSpace.numPartitions = 0;
  tableSpace.closeRule = 0;
  tableSpace.partitions.clear();
  QRXString sql;
  int columns = 0;
  bool found = false;
  status = sql4QueryTableSpace(tableSpace, sql, columns);
  if (status >= 0) found = queryTableSpaceUsingQuery(status, tableSpace, commit, sql, columns);
  if (commit) doCommit();
  traceReturn(kQRXPDbManagerName, op, status);
  return found ? 1 : 0;
}

int QRXPDbManager::isPartitioningKeyOK(QRXPDbTable& table, const QRXPDbStringVector& newColumns,
                                       QRXPDbIndex& key, int commit) {
  const char* const op = "isPartitioningKeyOK";
  // The partitioned field must be up to date, for instance from queryTable. A table that is not
  // partitioned gets 0 at once and key is not touched.
  if (!table.partitioned) {
    traceReturn(kQRXPDbManagerName, op, 0);
    return 0;
  }
  const short status = getPartitioningKey(table, key, commit);
  traceReturn(kQRXPDbManagerName, op, status);
  if (status < 0) return 0;
  // Each key column has to be among the new columns; order and extra columns do not matter. For
  // key (A, B) the new columns (C, B, A) give 1 and (A, C) give 0.
  for (const QRXPDbIndexColumn& column : key.columns)
    if (!pdbContains(newColumns, column.name)) return 0;
  return 1;
}
