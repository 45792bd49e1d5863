/*
 * Supplies the Korvel dialect to the general database manager: catalog queries, parts of CREATE
 * TABLE and ALTER TABLE statements, and the condition that splits a table's rows among parallel
 * readers. The sql4 methods only build text and report how many columns the result has; running it
 * is left to the callers. What the common class does depends on support flags, which the
 * constructors set, so one method serves both the serial and the parallel edition. The parallel
 * edition adds the queries for node groups, nodes and partitioning keys. Operations that the
 * database cannot do are refused with a message and a status.
 */
#include "QRXPDbKorvel.h"

#include <string>

#include "QRXMsg.h"
#include "QRXSqlText.h"

namespace {

QRXString decimal(long value) { return QRXString(std::to_string(value).c_str()); }

// Serial and parallel editions alike: the catalog query has filled the node
// group, and only a base table is spread over it.
void markPartitionedByNodeGroup(QRXPDbTable& table) {
  // Only ever sets the flag and never clears it, so a table description that is used again must
  // have partitioned reset first. A view (type other than 'T') stays unpartitioned even if the
  // catalog gave it a node group.
  if (!table.nodeGroup.empty() && table.type == 'T') table.partitioned = 1;
}

}  // namespace

// --- QRXPDbKorvel ---------------------------------------------------------------

QRXPDbKorvel::QRXPDbKorvel(SQLHANDLE env, SQLHANDLE dbc) : QRXPDbManager(env, dbc) {
  trace(kQRXPDbKorvelName, kQRXPDbKorvelName, "Constructing a Call Level Interface type dbms.");
  // Set in the body, after the QRXPDbManager constructor has run, so it overrides whatever the
  // base chose. The parallel edition sets its own flags in the same way.
  supportsFullselectInsertFlag = 1;
}

// Joins class, operation and sentence into the single argument of the message, in the form
// "cls::operation.  sentence". It returns the status of raise, so that a method can refuse and
// leave in one statement.
short QRXPDbKorvel::refuseAs(const char* cls, const char* operation, const char* sentence) {
  const QRXString text = QRXString(cls) + "::" + operation + ".  " + sentence;
  return raise(QRX_SEV_ERROR, QRX_PDB_MSG_REFUSED, text.c_str());
}

// Needs table.partitioned to be set already, which setPartitionInfo does from the node group and
// the type. The query text comes from sql4PartitioningKey, and its rows are read into key by
// getPartitioningKeyUsingQuery.
short QRXPDbKorvel::getPartitioningKey(QRXPDbTable& table, QRXPDbIndex& key, int commit) {
  const char* const op = "getPartitioningKey";
  if (!table.partitioned)
    return refuseAs(kQRXPDbKorvelName, op,
                    "Partitioning keys cannot be queried non-partitioned tables.");
  if (table.name.empty())
    return refuseAs(kQRXPDbKorvelName, op,
                    "Cannot find Partitioning Key without a table name!");
  // The key is emptied only after both refusals, so a refused call leaves it as it was. Past this
  // point nothing from an earlier use can mix with the columns that the query adds.
  key.name = QRXString();
  key.schema = QRXString();
  key.columns.clear();
  key.unique = 0;
  key.primaryKey = 0;
  key.bufferPool = QRXString();
  key.partitioned = 0;
  key.partitions.clear();

  // Works on a copy: the current user stands in for a missing schema in the query and in the
  // message, while table.schema itself stays empty.
  QRXString schema = table.schema;
  short status = 0;
  if (schema.empty()) status = getCurrentUser(schema);
  if (status >= 0) {
    QRXString sql;
    int columns = 0;
    status = sql4PartitioningKey(schema, table, sql, columns);
    if (status >= 0) {
      // A status of 1 is no success here: a partitioned table is expected to have a key, so it is
      // turned into an error that names the schema and the table.
      status = getPartitioningKeyUsingQuery(key, commit, sql);
      if (status == 1)
        status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_NO_PARTITIONING_KEY, schema.c_str(),
                       table.name.c_str());
    }
  }
  traceReturn(kQRXPDbKorvelName, op, status);
  return status;
}

// Builds the text to append to a SELECT so that reader number reader, counted from 0, gets only
// the rows on its share of the nodes. With five nodes and 2 readers, reader 0 takes list positions
// 0, 2 and 4, and reader 1 takes 1 and 3. The clause may be used only if the status is not
// negative; after a failed node look-up it holds just its opening words.
short QRXPDbKorvel::getParallelWhereClause(const QRXPDbTable& table, const QRXString& column,
                                           const QRXString& where, int readers, int reader,
                                           QRXString& clause) {
  const char* const op = "getParallelWhereClause";
  clause = QRXString();
  short status = 0;
  if (!supportsNodeGroups) {
    status = refuseAs(kQRXPDbKorvelName, op,
                      "Parallel processing is not supported by this Db Manager.");
    traceReturn(kQRXPDbKorvelName, op, status);
    return status;
  }
  // where is only tested, not copied: the caller has it in the statement already. The parentheses
  // are needed because AND binds tighter than OR; without them each node after the first would
  // bring in rows that the caller's condition excludes.
  const bool nested = !where.empty();
  clause = nested ? " AND ( " : " WHERE ";
  QRXPDbNodeVector nodes;
  // Shares are positions in this list, not node numbers, so all readers of a table must see the
  // same list in the same order. sql4Nodes sorts by NODENUM for that reason.
  status = getNodes(table.nodeGroup, nodes, 0);
  if (status < 0) {
    traceReturn(kQRXPDbKorvelName, op, status);
    return status;
  }
  const QRXString quoted = qrxDelimitIdentifier(column.c_str());
  const long n = static_cast<long>(nodes.size());
  bool anyNode = false;
  // A reader without a position in the list, for example reader 3 with three nodes, skips both
  // branches and gets the condition that is never true.
  if (reader >= 0 && reader < n) {
    if (readers > 0) {
      // Bounded by the node count, so that an index at or above the number
      // of readers never reads past the list.
      for (long k = reader; k < n; k += readers) {
        // Joins the second and later nodes. For reader 1 of 2 over nodes numbered 0 to 3 the
        // condition compares NODENUMBER with 1, then with 3.
        if (anyNode) clause += "OR ";
        clause += " NODENUMBER(";
        clause += quoted;
        clause += ")=";
        clause += decimal(nodes[static_cast<size_t>(k)].number);
        clause += " ";
        anyNode = true;
      }
    } else {
      // With readers at 0 or below there is no step to take, so the reader gets just the one node
      // at its own position.
      clause += " NODENUMBER(";
      clause += quoted;
      clause += ")=";
      clause += decimal(nodes[static_cast<size_t>(reader)].number);
      anyNode = true;
    }
  }
  // Without a node of its own the reader must read nothing, not everything.
  if (!anyNode) clause += " 1=0 ";
  if (nested) clause += " ) ";
  traceReturn(kQRXPDbKorvelName, op, status);
  return status;
}

// This and the two look-ups below use the same type table, QRXPDB_TYPES_KORVEL, so that names and
// codes agree with each other.
QRXString QRXPDbKorvel::getTypeName(int code) { return qrxPDbTypeName(QRXPDB_TYPES_KORVEL, code); }

int QRXPDbKorvel::getTypeCodeOfSqlType(int sqlType, int length) {
  return qrxPDbTypeCodeOfSqlType(QRXPDB_TYPES_KORVEL, sqlType, length);
}

int QRXPDbKorvel::getTypeCode(const QRXString& name) {
  return qrxPDbTypeCode(QRXPDB_TYPES_KORVEL, name.c_str());
}

// The second result column is the table space if those are supported, else the node group. The
// caller must use the same flags in the same order to know which one it has read; with neither
// flag there is only TYPE.
short QRXPDbKorvel::sql4QueryTable(const QRXPDbTable& table, QRXString& sql, int& columns) {
  columns = 1;
  sql = "SELECT TYPE";
  if (supportsTableSpacesFlag) {
    sql += ", TBSPACE";
    columns = 2;
  } else if (supportsNodeGroups) {
    sql += ", NGNAME";
    columns = 2;
  }
  sql += " FROM " + getCatalogSchema() + ".SYSTABLES WHERE NAME = " + lit(table.name) +
         " AND CREATOR = " + lit(table.schema) + " FOR FETCH ONLY";
  return 0;
}

short QRXPDbKorvel::sql4ColumnDefs(const QRXString& schema, const QRXString& table,
                                   const QRXString& column, QRXString& sql, int& columns) {
  sql = QRXString();
  columns = 0;
  // This query has no place for user-defined types, so a database that supports them must bring
  // its own version. After the refusal sql is empty and columns is 0.
  if (supportsUdts)
    return refuseAs(kQRXPDbKorvelName, "sql4ColumnDefs", "UDT support was not expected.");
  columns = 9;
  // The constants 0 and 'X' hold the places of values that this query does not take from the
  // catalog, so that the nine columns keep their positions. Adding or removing one means changing
  // columns as well.
  sql = " SELECT NAME, COLTYPE, LENGTH, SCALE, NULLS , 0, CODEPAGE, 'X', COLNO FROM " +
        getCatalogSchema() + ".SYSCOLUMNS  WHERE TBCREATOR = " + lit(schema) +
        " AND TBNAME = " + lit(table);
  // An empty column name asks for all columns of the table, in COLNO order.
  if (!column.empty()) sql += " AND NAME = " + lit(column);
  sql += " ORDER BY COLNO FOR FETCH ONLY";
  trace(kQRXPDbKorvelName, "sql4ColumnDefs", ("SQL for table columns:  " + sql).c_str());
  return 0;
}

short QRXPDbKorvel::sql4Indexes(const QRXString& schema, const QRXString& table, QRXString& sql,
                                int& columns) {
  columns = 5;
  // There is no ORDER BY, so the order of the indexes is not defined. The five columns are read by
  // position and must match the count above.
  sql = "SELECT NAME, CREATOR, COLCOUNT, UNIQUERULE, COLNAMES FROM " + getCatalogSchema() +
        ".SYSINDEXES WHERE TBNAME = " + lit(table) + " AND TBCREATOR = " + lit(schema);
  trace(kQRXPDbKorvelName, "sql4Indexes", ("SQL for table indexes:  " + sql).c_str());
  return 0;
}

short QRXPDbKorvel::sql4QueryTableSpace(const QRXPDbTableSpace& tableSpace, QRXString& sql,
                                        int& columns) {
  columns = 1;
  // The selected 0 carries no information: whether a row comes back at all tells if the table
  // space exists.
  sql = "SELECT 0  FROM " + getCatalogSchema() + ".SYSTABLESPACES WHERE TBSPACE = " +
        lit(tableSpace.name);
  trace(kQRXPDbKorvelName, "sql4QueryTableSpace", ("SQL for table space query:  " + sql).c_str());
  return 0;
}

// Fills in only a placement that the caller left open, and only from a partitioned base table;
// otherwise it returns 0 and changes nothing.
short QRXPDbKorvel::inheritPlacement(QRXPDbTable& newTable, const QRXPDbTable& basedOn) {
  if (!supportsPartitioningFlag || basedOn.type != 'T' || basedOn.partitioned != 1) return 0;
  if (supportsTableSpacesFlag) {
    // The node group is copied along with the table space, replacing one that newTable may have.
    // If the caller named a table space, neither is touched.
    if (newTable.tableSpace.empty()) {
      newTable.tableSpace = basedOn.tableSpace;
      newTable.nodeGroup = basedOn.nodeGroup;
    }
  } else if (newTable.nodeGroup.empty()) {
    newTable.nodeGroup = basedOn.nodeGroup;
  }
  return 0;
}

// Appends the clauses in the order they have in the statement: IN with the placement, the
// partitioning key, then NOT LOGGED INITIALLY. A table space takes precedence, and with table
// spaces supported a node group alone adds no IN clause.
short QRXPDbKorvel::addCreateTableInfo(QRXString& createTable, const QRXPDbTable& newTable,
                                       const QRXPDbIndex& key, int partitioningOption) {
  if (supportsTableSpacesFlag) {
    if (!newTable.tableSpace.empty())
      createTable += " IN " + qrxDelimitIdentifier(newTable.tableSpace.c_str());
  } else if (supportsNodeGroups && !newTable.nodeGroup.empty()) {
    createTable += " IN " + qrxDelimitIdentifier(newTable.nodeGroup.c_str());
  }
  short status = 0;
  if (partitioningOption && newTable.partitioned) {
    QRXString keyClause;
    status = getPKeyString(key, keyClause);
    // If the key text cannot be built it is left out, but the rest is still appended. The
    // statement is then incomplete, and the negative status returned must keep the caller from
    // running it.
    if (status >= 0) createTable += keyClause;
  }
  if (supportsNotLoggedInitially) createTable += " NOT LOGGED INITIALLY";
  return status;
}

// Runs no SQL of its own. It returns 0 where addCreateTableInfo has had the chance to put the key
// into the CREATE TABLE text, and refuses otherwise.
short QRXPDbKorvel::createPartitioningKey(const QRXPDbTable& newTable, const QRXPDbIndex&, int) {
  const char* const op = "createPartitioningKey";
  if (!newTable.partitioned)
    return refuseAs(kQRXPDbKorvelName, op,
                    "Partitioning keys cannot be created on non-partitioned tables.");
  // With node groups the key went into the CREATE TABLE text.
  if (supportsNodeGroups) return 0;
  return refuseAs(kQRXPDbKorvelName, op,
                  "Partitioning keys cannot be created on tables in this dbms.");
}

short QRXPDbKorvel::createTableSpace(const QRXPDbTableSpace&) {
  return refuseAs(kQRXPDbKorvelName, "createTableSpace",
                  "Table spaces cannot be created automaticallyby VL for this dbms.");
}

// Index columns S and T on table A.B give ALTER TABLE A.B, the primary key clause and both names
// in parentheses, in index order. Column names are delimited here, but the table name is inserted
// as given, so it must already be qualified and delimited.
QRXString QRXPDbKorvel::sql4PrimaryKey(const QRXString& qualifiedTable, const QRXPDbIndex& index) {
  QRXString sql = "ALTER TABLE " + qualifiedTable + " " + getPrimaryKeyClause() + " (";
  bool first = true;
  for (const QRXPDbIndexColumn& c : index.columns) {
    if (!first) sql += ", ";
    sql += qrxDelimitIdentifier(c.name.c_str());
    first = false;
  }
  sql += ")";
  return sql;
}

QRXString QRXPDbKorvel::getPrimaryKeyClause() { return QRXString("PRIMARY KEY"); }

// --- QRXPDbSerialKorvel -------------------------------------------------------

QRXPDbSerialKorvel::QRXPDbSerialKorvel(SQLHANDLE env, SQLHANDLE dbc) : QRXPDbKorvel(env, dbc) {
  trace(kQRXPDbSerialKorvelName, kQRXPDbSerialKorvelName, "Constructing a Serial Korvel Database");
}

QRXPDbSerialKorvel::~QRXPDbSerialKorvel() {
  trace(kQRXPDbSerialKorvelName, (std::string("~") + kQRXPDbSerialKorvelName).c_str(), "");
}

short QRXPDbSerialKorvel::setPartitionInfo(QRXPDbTable& table) {
  markPartitionedByNodeGroup(table);
  return 0;
}

// --- QRXPDbParallelKorvel -----------------------------------------------------

QRXPDbParallelKorvel::QRXPDbParallelKorvel(SQLHANDLE env, SQLHANDLE dbc)
    : QRXPDbKorvel(env, dbc) {
  trace(kQRXPDbParallelKorvelName, kQRXPDbParallelKorvelName,
        "Constructing a Parallel Korvel Database");
  // These flags turn on the parallel paths of the common class: inheritPlacement copies the
  // placement, getParallelWhereClause no longer refuses, and createPartitioningKey succeeds for
  // partitioned tables.
  supportsPartitioningFlag = 1;
  supportsNodeGroups = 1;
  partitionsByDefault = 1;
}

QRXPDbParallelKorvel::~QRXPDbParallelKorvel() {
  trace(kQRXPDbParallelKorvelName, (std::string("~") + kQRXPDbParallelKorvelName).c_str(), "");
}

short QRXPDbParallelKorvel::setPartitionInfo(QRXPDbTable& table) {
  markPartitionedByNodeGroup(table);
  return 0;
}

// Uses table.schema as it stands; unlike getPartitioningKey it does not put the current user in
// place of an empty one.
short QRXPDbParallelKorvel::sql4NGName(const QRXPDbTable& table, QRXString& sql, int& columns) {
  columns = 1;
  sql = "SELECT NGNAME FROM " + getCatalogSchema() + ".SYSTABLES WHERE NAME=" + lit(table.name) +
        " AND CREATOR=" + lit(table.schema) + " FOR FETCH ONLY";
  trace(kQRXPDbParallelKorvelName, "sql4NGName", ("SQL for node group name:  " + sql).c_str());
  return 0;
}

short QRXPDbParallelKorvel::sql4Nodes(const QRXString& nodeGroup, QRXString& sql, int& columns) {
  columns = 2;
  // Only nodes marked as in use are listed. The sort by NODENUM gives each parallel reader the
  // same positions in the list.
  sql = "SELECT NODENUM, NODENAME FROM " + getCatalogSchema() +
        ".SYSNODEGROUPDEF WHERE NGNAME=" + lit(nodeGroup) +
        " AND IN_USE='Y' ORDER BY NODENUM FOR FETCH ONLY";
  trace(kQRXPDbParallelKorvelName, "sql4Nodes", ("SQL for node names:  " + sql).c_str());
  return 0;
}

// The schema is a separate argument because getPartitioningKey may have replaced an empty one by
// the current user; table.schema is not used here.
short QRXPDbParallelKorvel::sql4PartitioningKey(const QRXString& schema, const QRXPDbTable& table,
                                                QRXString& sql, int& columns) {
  columns = 2;
  // PARTKEYSEQ is the place of a column within the key, and 0 or null means that it is not part of
  // it. Columns A, B and C with 2, 0 and 1 therefore give C, then A: key order, not table order.
  sql = "SELECT NAME, PARTKEYSEQ FROM " + getCatalogSchema() + ".SYSCOLUMNS WHERE TBNAME=" +
        lit(table.name) + " AND TBCREATOR=" + lit(schema) +
        " AND PARTKEYSEQ <> 0 AND PARTKEYSEQ IS NOT NULL ORDER BY PARTKEYSEQ FOR FETCH ONLY";
  trace(kQRXPDbParallelKorvelName, "sql4PartitioningKey",
        ("SQL for partitioning key info:  " + sql).c_str());
  return 0;
}
