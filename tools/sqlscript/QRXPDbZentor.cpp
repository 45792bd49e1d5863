/*
 * Adapter for the mainframe server: it builds catalog queries and DDL, places new tables in table
 * spaces and splits partitioned tables among parallel readers. The builders of catalog queries
 * hand back the text and the number of selected columns without running anything; statements that
 * change objects go through executeSql. When a table is replaced, its table space is looked up and
 * checked before the drop, because a partitioned table is dropped together with its table space,
 * which is then created again from the saved description. Parallel reads start from the
 * partitioned index of the table, whose limit keys are cut into values and turned into conditions.
 * A negative status means failure and ends a sequence of steps.
 */
#include "QRXPDbZentor.h"

#include <cstdlib>
#include <string>

#include "QRXEnvironment.h"
#include "QRXFieldTypes.h"
#include "QRXMsg.h"
#include "QRXSqlText.h"
#include "QRXTarnexTableDescr.h"

const char* const kQRXZentorDefaultDatabase = "WRKDB04";
const char* const kQRXStogroupPrefixVariable = "QRX_STOGROUP_PREFIX";

namespace {

// Shift-out and shift-in are the control characters that bracket double-byte text within a mixed
// string; sql4Literal puts this pair around graphic values.
const char kShiftOut = '\x0E';
const char kShiftIn = '\x0F';

QRXString number(long value) { return QRXString(std::to_string(value).c_str()); }

QRXString quoted(const QRXString& name) { return qrxDelimitIdentifier(name.c_str()); }

// "first"."name", or "name" alone when first is blank.
QRXString qualified(const QRXString& first, const QRXString& name) {
  // The test and the quoting both use the stripped copy, so a first part of blanks alone counts as
  // missing and padding never gets inside the quotes. The second name is quoted as it comes.
  QRXString head(first);
  head.stripBlanks();
  if (head.empty()) return quoted(name);
  return quoted(head) + "." + quoted(name);
}

// The storage-group prefix; empty when unset.
QRXString stogroupPrefix() {
  // Read again on each call, with nothing kept in the adapter. An empty result leads callers to
  // leave out the storage-group clause or to find no groups.
  std::string value;
  qrxGetEnvironment(kQRXStogroupPrefixVariable, value);
  return QRXString(value.c_str());
}

// The types whose limit-key values must stand in quotes. getNextLimitKey repeats this list as case
// labels; keep the two alike, or the last value of a key would be quoted by another rule than the
// values before it.
bool isCharacterKind(int code) {
  switch (code) {
    case QRXPDB_CHARACTER:
    case QRXPDB_DATE:
    case QRXPDB_GRAPHIC:
    case QRXPDB_TIME:
    case QRXPDB_TIMESTAMP:
    case QRXPDB_VARCHAR:
    case QRXPDB_VARGRAPHIC:
      return true;
    default:
      return false;
  }
}

bool isGraphic(int code) {
  return code == QRXPDB_GRAPHIC || code == QRXPDB_LONG_VARGRAPHIC || code == QRXPDB_VARGRAPHIC;
}

// The position of the closing quote of a quoted value that begins at 0
// (two quotes in a row stand for one); npos when it is not closed.
uint32_t closingQuote(const QRXString& text) {
  // The scan starts at 1 because position 0 holds the opening quote. In 'A''B',5 the quote at 2 is
  // followed by another, so both are skipped, and the one at 5 is returned.
  for (uint32_t i = 1; i < text.length(); ++i) {
    if (text[i] != '\'') continue;
    if (i + 1 < text.length() && text[i + 1] == '\'') {
      ++i;
      continue;
    }
    return i;
  }
  return QRXString::npos;
}

const char* const kGetPartitioningKey = "getPartitioningKey";
const char* const kCreatePartitioningKey = "createPartitioningKey";

}  // namespace

// --- construction ---------------------------------------------------------------

QRXPDbZentor::QRXPDbZentor(SQLHANDLE env, SQLHANDLE dbc) : QRXPDbManager(env, dbc) {
  supportsTableSpacesFlag = 1;
  supportsDatabasesFlag = 1;
  supportsPartitioningFlag = 1;
  // The column query selects 0 where other catalogs have the code page.
  bitDataByZeroCodePage = 0;
  // internalDropTableView passes this on as the commit argument when it drops the old table.
  commitAfterDrop = 1;
  trace(kQRXPDbZentorName, kQRXPDbZentorName, "Constructing an Zentor dbms.");
  // A failure here does not stop construction; it merely leaves out the trace line, and the
  // connection goes on with the degree it had.
  if (executeSql(QRXString("SET CURRENT DEGREE = 'ANY'"), 0) == 0)
    trace(kQRXPDbZentorName, kQRXPDbZentorName, "Tarnex parallelism enabled.");
}

QRXPDbZentor::~QRXPDbZentor() {}

// --- values and types -------------------------------------------------------------

QRXString QRXPDbZentor::sql4Literal(const QRXString& value, int type) {
  // Names and other texts passed with type 0 take this way out and never get shift characters.
  if (!isGraphic(type)) return QRXPDbManager::sql4Literal(value, type);
  QRXString text(value);
  // Trailing blanks must go before the wrapping, since afterwards they would be shut in ahead of
  // the shift-in character and no longer be trailing.
  text.stripTrailingBlanks();
  QRXString wrapped(1, kShiftOut);
  wrapped += text;
  wrapped += kShiftIn;
  return QRXPDbManager::sql4Literal(wrapped, type);
}

// Builds the expression that reads a column in the form its field type needs: character text for
// categorical fields, a floating-point number for numeric ones. Where no conversion is needed the
// result is the delimited column name, and for a column type outside the switch it is the empty
// text.
QRXString QRXPDbZentor::sql4NumericValue(const QRXTarnexColumnDescr& column) {
  // The field types fold into three kinds, so that the switch on column types below needs at most
  // two tests per case. A field type not named here becomes kOther and leaves the column
  // unconverted.
  enum Kind { kCategorical, kNumeric, kOther };
  Kind kind = kOther;
  switch (column.getFieldType()) {
    case QRX_FT_CATEGORICAL:
    case QRX_FT_BINARY:
      kind = kCategorical;
      break;
    case QRX_FT_CONTINUOUS:
    case QRX_FT_DISCRETE_NUMERIC:
    case QRX_FT_NUMERIC:
      kind = kNumeric;
      break;
    default:
      break;
  }
  const QRXString n = qrxDelimitIdentifier(column.getName());
  switch (getTypeCodeOfCliType(column.getSqlType())) {
    case QRXPDB_CHARACTER:
    case QRXPDB_DOUBLE:
    case QRXPDB_LONG_VARCHAR:
    case QRXPDB_VARCHAR:
      // These types are used as they are, whatever the field type.
      return n;
    case QRXPDB_DATE:
    case QRXPDB_TIMESTAMP:
      if (kind == kCategorical) return "CHAR (" + n + ")";
      // DAYS turns the value into a whole day number, so for a timestamp the time of day has no
      // part in the result.
      if (kind == kNumeric) return "FLOAT(DAYS (" + n + "))";
      return n;
    case QRXPDB_DECIMAL:
      if (kind == kCategorical) return "CHAR (" + n + ")";
      if (kind == kNumeric) return "FLOAT (" + n + ")";
      return n;
    case QRXPDB_FLOAT:
      // Unlike DECIMAL, a categorical FLOAT column is not turned into characters; it falls through
      // to the plain name.
      if (kind == kNumeric) return "FLOAT (" + n + ")";
      return n;
    case QRXPDB_INTEGER:
    case QRXPDB_SMALLINT:
      // DIGITS gives a string of fixed width with leading zeros, so a SMALLINT of 42 becomes
      // '00042'.
      if (kind == kCategorical) return "DIGITS (" + n + ")";
      if (kind == kNumeric) return "FLOAT (" + n + ")";
      return n;
    case QRXPDB_TIME:
      if (kind == kCategorical) return "CHAR (" + n + ")";
      // The time becomes seconds since midnight: 01:02:03 gives 1 * 3600 + 2 * 60 + 3 = 3723.
      if (kind == kNumeric)
        return "FLOAT ( HOUR (" + n + ") * 3600 + MINUTE (" + n + ") * 60 + SECOND (" + n + "))";
      return n;
    default:
      return QRXString();
  }
}

QRXString QRXPDbZentor::getDebugInfo() {
  return QRXString(kQRXPDbZentorName) + " debug Info: \n" + getBaseDebugInfo();
}

QRXString QRXPDbZentor::getTypeName(int code) {
  return qrxPDbTypeName(QRXPDB_TYPES_ZENTOR, code);
}

int QRXPDbZentor::getTypeCodeOfSqlType(int sqlType, int length) {
  return qrxPDbTypeCodeOfSqlType(QRXPDB_TYPES_ZENTOR, sqlType, length);
}

// A name the mainframe column does not have gives QRXPDB_NONE, not DISTINCT. "FLOAT" comes back as
// QRXPDB_DOUBLE, so code that tests for floating-point columns has to accept both codes, as
// getNextLimitKey does.
int QRXPDbZentor::getTypeCode(const QRXString& name) {
  return qrxPDbTypeCode(QRXPDB_TYPES_ZENTOR, name.c_str());
}

// --- catalog queries --------------------------------------------------------------

namespace {

// Traces a built text and the builder's return code.
void traceBuilt(const char* operation, const char* label, const QRXString& sql) {
  // The return code in the second trace line is the fixed text 0, so this helper belongs on the
  // success path of a builder only.
  QRXMsg::trace(QRX_PPL, 1, QRX_PDB_MSG_TRACE, kQRXPDbZentorName, operation,
                (QRXString(label) + sql).c_str());
  QRXMsg::trace(QRX_PPL, 1, QRX_PDB_MSG_TRACE, kQRXPDbZentorName, operation,
                "Return code = 0");
}

}  // namespace

short QRXPDbZentor::sql4QueryTable(const QRXPDbTable& table, QRXString& sql, int& columns) {
  const QRXString cs = getCatalogSchema();
  // The count must match the select list below; change them together. The same holds for the other
  // catalog queries.
  columns = 4;
  // The two catalog tables are joined on database and table space name, so a table without a
  // matching table space row yields no row at all. The number of partitions comes from the table
  // space and is what setPartitionInfo tests.
  sql = "SELECT T.TYPE, T.TSNAME, T.DBNAME, S.PARTITIONS FROM " + cs + ".SYSTABLES T, " + cs +
        ".SYSTABLESPACE S WHERE T.NAME = " + sql4Literal(table.name, 0) +
        " AND T.CREATOR = " + sql4Literal(table.schema, 0) +
        " AND T.DBNAME = S.DBNAME AND T.TSNAME = S.NAME FOR FETCH ONLY";
  traceBuilt("sql4QueryTable", "SQL for table info:  ", sql);
  return 0;
}

short QRXPDbZentor::setPartitionInfo(QRXPDbTable& table) {
  // The flag is only ever set here, not cleared: a table with no partitions keeps the value it
  // came in with.
  if (table.numPartitions > 0 && table.type == 'T') table.partitioned = 1;
  return 0;
}

short QRXPDbZentor::sql4ColumnDefs(const QRXString& schema, const QRXString& table,
                                   const QRXString& column, QRXString& sql, int& columns) {
  // Both results are cleared before the refusal below, so a refused call cannot leave the text of
  // an earlier query behind.
  sql = QRXString();
  columns = 0;
  if (supportsUdts) {
    traceReturn(kQRXPDbZentorName, "sql4ColumnDefs", -2);
    refuse("sql4ColumnDefs", "UDT support was not expected.");
    return -2;
  }
  const QRXString cs = getCatalogSchema();
  columns = 9;
  // The two constant zeros keep the places of values this query does not take from the catalog, so
  // that FOREIGNKEY and COLNO remain the eighth and ninth columns.
  sql = " SELECT NAME, COLTYPE, LENGTH, SCALE, NULLS , 0, 0, FOREIGNKEY, COLNO FROM " + cs +
        ".SYSCOLUMNS  WHERE TBCREATOR = " + sql4Literal(schema, 0) +
        " AND TBNAME = " + sql4Literal(table, 0);
  // An empty column name asks for all columns of the table, which then arrive in column order.
  if (!column.empty()) sql += " AND NAME = " + sql4Literal(column, 0);
  sql += " ORDER BY COLNO FOR FETCH ONLY";
  traceBuilt("sql4ColumnDefs", "SQL for table column(s):  ", sql);
  return 0;
}

short QRXPDbZentor::sql4Indexes(const QRXString& schema, const QRXString& table, QRXString& sql,
                                int& columns) {
  const QRXString cs = getCatalogSchema();
  columns = 10;
  // One row comes back for each key column of each index. The condition on IP.PARTITION keeps a
  // single part row per index: without it, an index of two columns and four partitions would give
  // eight rows instead of two. The selected number also tells a partitioned index (1) from one
  // that is not (0). The ordering keeps the rows of an index together with its columns in key
  // order.
  sql = "SELECT I.NAME, I.CREATOR, I.COLCOUNT, I.UNIQUERULE, K.COLNAME, K.COLSEQ, K.ORDERING, "
        "I.BPOOL, IP.PARTITION, I.CLOSERULE FROM " +
        cs + ".SYSINDEXES I, " + cs + ".SYSKEYS K, " + cs +
        ".SYSINDEXPART IP WHERE I.TBCREATOR = " + sql4Literal(schema, 0) +
        " AND  I.TBNAME    = " + sql4Literal(table, 0) +
        " AND  I.CREATOR   = K.IXCREATOR AND  I.NAME      = K.IXNAME  AND  I.CREATOR   = "
        "IP.IXCREATOR AND  I.NAME      = IP.IXNAME  AND (IP.PARTITION = 0 OR IP.PARTITION = 1) "
        "ORDER BY I.CREATOR, I.NAME, K.COLSEQ FOR FETCH ONLY";
  traceBuilt("sql4Indexes", "SQL for table indexes:  ", sql);
  return 0;
}

short QRXPDbZentor::sql4IndexPart(const QRXString& indexSchema, const QRXString& indexName,
                                  QRXString& sql, int& columns) {
  const QRXString cs = getCatalogSchema();
  columns = 4;
  // Space quantities come from the index part, but the limit key is read from the table part that
  // names this index and has the same partition number. Ordering by partition returns the limit
  // keys in range order.
  sql = "SELECT I.PARTITION, I.PQTY, I.SQTY, T.LIMITKEY FROM " + cs + ".SYSINDEXPART I, " + cs +
        ".SYSTABLEPART T WHERE I.IXCREATOR = " + sql4Literal(indexSchema, 0) +
        " AND I.IXNAME = " + sql4Literal(indexName, 0) +
        " AND I.IXCREATOR = T.IXCREATOR AND I.IXNAME    = T.IXNAME AND I.PARTITION = "
        "T.PARTITION ORDER BY I.PARTITION FOR FETCH ONLY";
  traceBuilt("sql4IndexPart", "SQL for index partitions:  ", sql);
  return 0;
}

short QRXPDbZentor::sql4QueryTableSpace(const QRXPDbTableSpace& tableSpace, QRXString& sql,
                                        int& columns) {
  const QRXString cs = getCatalogSchema();
  // createTableSpace falls back to the same database, so a table space created without a database
  // name is found again by a lookup without one.
  const QRXString database =
      tableSpace.database.empty() ? QRXString(kQRXZentorDefaultDatabase) : tableSpace.database;
  columns = 6;
  sql = "SELECT PARTITIONS, NTABLES, DBNAME, BPOOL, CLOSERULE, IMPLICIT FROM " + cs +
        ".SYSTABLESPACE WHERE NAME = " + sql4Literal(tableSpace.name, 0) +
        " AND DBNAME = " + sql4Literal(database, 0) + " FOR FETCH ONLY";
  traceBuilt("sql4QueryTableSpace", "SQL for table space:  ", sql);
  return 0;
}

short QRXPDbZentor::sql4TableSpacePart(const QRXString& database, const QRXString& tableSpace,
                                       QRXString& sql, int& columns) {
  // No default is put in for an empty database here, unlike in sql4QueryTableSpace, so the caller
  // has to pass the actual name.
  columns = 3;
  sql = "SELECT PARTITION, PQTY, SQTY FROM " + getCatalogSchema() +
        ".SYSTABLEPART WHERE DBNAME = " + sql4Literal(database, 0) +
        " AND TSNAME = " + sql4Literal(tableSpace, 0) + " ORDER BY PARTITION FOR FETCH ONLY";
  traceBuilt("sql4TableSpacePart", "SQL for table space partitions:  ", sql);
  return 0;
}

// --- storage groups and table spaces --------------------------------------------

short QRXPDbZentor::getQRXStorageGroups(QRXPDbStringVector& names, int commit) {
  const char* op = "getQRXStorageGroups";
  names.clear();
  // Without a prefix the result is an empty list with status 0, not an error. Callers that need a
  // group must therefore test the list as well as the status.
  const QRXString prefix = stogroupPrefix();
  if (prefix.empty()) {
    traceReturn(kQRXPDbZentorName, op, 0);
    return 0;
  }
  // The group named exactly like the prefix is left out of the list, because it serves objects
  // that are not partitioned. LIKE counts trailing blanks, hence the padding to eight characters.
  // Padding comes before the doubling of quotes, so that an added quote does not use up a place in
  // the width.
  QRXString exact(prefix);
  exact.leftJustify(8);
  // The prefix comes from the environment: a quote in it must not end the
  // literal early.
  exact.change("'", "''");
  const QRXString sql = "SELECT NAME FROM " + getCatalogSchema() +
                        ".SYSSTOGROUP WHERE NAME LIKE " + sql4Literal(prefix + "%", 0) +
                        " AND NAME NOT LIKE '" + exact + "' FOR FETCH ONLY";
  trace(kQRXPDbZentorName, op, ("SQL for STOGROUP names:  " + sql).c_str());
  const short status = getNamesUsingQuery(names, commit, sql);
  // Done whatever the status of the query was.
  if (commit) doCommit();
  trace(kQRXPDbZentorName, op,
        ("STOGROUP count = " + number(static_cast<long>(names.size()))).c_str());
  traceReturn(kQRXPDbZentorName, op, status);
  return status;
}

short QRXPDbZentor::validatePartitions(const std::vector<QRXPDbPartition>& partitions,
                                       const QRXString& objectName) {
  short status = 0;
  for (const QRXPDbPartition& p : partitions) {
    // A zero in either quantity is refused and the first such partition ends the check, giving one
    // message per object. An empty list passes.
    if (p.primaryQuantity == 0 || p.secondaryQuantity == 0) {
      raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_PARTITION_QUANTITY, objectName.c_str());
      status = -2;
      break;
    }
  }
  traceReturn(kQRXPDbZentorName, "validatePartitions", status);
  return status;
}

// Builds and runs CREATE TABLESPACE. A partitioned space needs at least one storage group and one
// partition entry, and gets a PART clause for each entry; any other space is placed in the group
// named by the prefix, or left to the server's default when there is no prefix.
short QRXPDbZentor::createTableSpace(const QRXPDbTableSpace& ts) {
  const char* op = "createTableSpace";
  const QRXString database =
      ts.database.empty() ? QRXString(kQRXZentorDefaultDatabase) : ts.database;
  // Used in messages only. It is built from the database as given, so the default database does
  // not appear in it.
  const QRXString name = qualified(ts.database, ts.name);
  QRXString sql = "CREATE TABLESPACE " + quoted(ts.name) + " IN " + quoted(database);
  const QRXString prefix = stogroupPrefix();
  if (ts.partitioned) {
    // NUMPARTS is taken from numPartitions while the PART clauses follow the partitions list, so
    // the caller has to keep the two in step.
    sql += " NUMPARTS " + number(ts.numPartitions) + " (";
    QRXPDbStringVector groups;
    short status = getQRXStorageGroups(groups, 0);
    if (status < 0) {
      traceReturn(kQRXPDbZentorName, op, status);
      return status;
    }
    if (groups.empty()) {
      traceReturn(kQRXPDbZentorName, op, -2);
      return raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_NO_STOGROUP, name.c_str());
    }
    if (ts.partitions.empty()) {
      status = raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_TS_NO_PARTITIONS, name.c_str());
      traceReturn(kQRXPDbZentorName, op, status);
      return status;
    }
    for (size_t i = 0; i < ts.partitions.size(); ++i) {
      const QRXPDbPartition& p = ts.partitions[i];
      sql += i == 0 ? " PART " : ", PART ";
      // The groups are dealt out in turn: with three groups, five partitions use groups 0, 1, 2,
      // 0, 1.
      sql += number(p.number) + " USING STOGROUP " + quoted(groups[i % groups.size()]);
      // A quantity of zero leaves its clause out, and the server then picks the size.
      if (p.primaryQuantity != 0) sql += " PRIQTY " + number(p.primaryQuantity);
      if (p.secondaryQuantity != 0) sql += " SECQTY " + number(p.secondaryQuantity);
    }
    sql += ")";
  } else if (!prefix.empty()) {
    sql += " USING STOGROUP " + quoted(prefix);
    // A single entry with number 0 describes the space as a whole; only from such an entry are the
    // quantities taken when the space is not partitioned.
    if (ts.partitions.size() == 1 && ts.partitions[0].number == 0) {
      const QRXPDbPartition& p = ts.partitions[0];
      if (p.primaryQuantity != 0) sql += " PRIQTY " + number(p.primaryQuantity);
      if (p.secondaryQuantity != 0) sql += " SECQTY " + number(p.secondaryQuantity);
    }
  }
  if (!ts.bufferPool.empty()) sql += " BUFFERPOOL " + ts.bufferPool;
  // Any close rule other than Y or N adds no clause.
  if (ts.closeRule == 'Y') sql += " CLOSE YES";
  if (ts.closeRule == 'N') sql += " CLOSE NO";
  const short status = executeSql(sql, 1);
  traceReturn(kQRXPDbZentorName, op, status);
  return status;
}

short QRXPDbZentor::addCreateTableInfo(QRXString& createTable, const QRXPDbTable& newTable,
                                       const QRXPDbIndex&, int) {
  // With both names the table goes into that table space, with one of them into the database or
  // the table space alone. With neither the statement stays as it was and the server chooses the
  // place.
  if (!newTable.database.empty() && !newTable.tableSpace.empty())
    createTable += " IN " + quoted(newTable.database) + "." + quoted(newTable.tableSpace);
  else if (!newTable.database.empty())
    createTable += " IN DATABASE " + quoted(newTable.database);
  else if (!newTable.tableSpace.empty())
    createTable += " IN " + quoted(newTable.tableSpace);
  traceReturn(kQRXPDbZentorName, "addCreateTableInfo", 0);
  return 0;
}

short QRXPDbZentor::addCreateIndexInfo(const QRXPDbTable& table, const QRXPDbIndex& index,
                                       QRXString& createIndex) {
  const char* op = "addCreateIndexInfo";
  const QRXString name = qualified(index.schema, index.name);
  // Checked first because the clauses below write both quantities without testing for zero, where
  // createTableSpace leaves a zero out. On each failure path createIndex is still as it was passed
  // in.
  short status = validatePartitions(index.partitions, name);
  if (status < 0) {
    traceReturn(kQRXPDbZentorName, op, status);
    return status;
  }
  const QRXString prefix = stogroupPrefix();
  // Partition clauses are written only if index and table are both partitioned. Any other
  // combination is treated like a plain index and uses the group named by the prefix.
  if (index.partitioned && table.partitioned) {
    QRXPDbStringVector groups;
    status = getQRXStorageGroups(groups, 0);
    if (status >= 0 && groups.empty())
      status = raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_NO_STOGROUP, name.c_str());
    else if (status >= 0 && index.partitions.empty())
      status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_KEY_ORDERING, index.name.c_str(),
                     table.schema.c_str(), table.name.c_str());
    if (status >= 0) {
      // The groups in reverse order, so that a table space and its index
      // over the same groups put a partition and its index part apart.
      const size_t n = groups.size();
      for (size_t i = 0; i < index.partitions.size(); ++i) {
        const QRXPDbPartition& p = index.partitions[i];
        createIndex += i == 0 ? " CLUSTER ( PART " : ", PART ";
        // The limit key goes into VALUES as it stands, so it must already be a list of literals
        // separated by commas, with character values in quotes.
        createIndex += number(p.number) + " VALUES (" + p.limitKey + ") USING STOGROUP " +
                       quoted(groups[n - 1 - i % n]) + " PRIQTY " + number(p.primaryQuantity) +
                       " SECQTY " + number(p.secondaryQuantity);
      }
      createIndex += ")";
    }
  } else if (!prefix.empty()) {
    createIndex += " USING STOGROUP " + quoted(prefix);
    // As in createTableSpace, one entry numbered 0 carries the quantities of the whole index. Both
    // are nonzero by now, thanks to the check at the top.
    if (index.partitions.size() == 1 && index.partitions[0].number == 0) {
      const QRXPDbPartition& p = index.partitions[0];
      createIndex +=
          " PRIQTY " + number(p.primaryQuantity) + " SECQTY " + number(p.secondaryQuantity);
    }
  }
  if (status >= 0) {
    if (!index.bufferPool.empty()) createIndex += " BUFFERPOOL " + index.bufferPool;
    if (index.closeRule == 'Y') createIndex += " CLOSE YES";
    if (index.closeRule == 'N') createIndex += " CLOSE NO";
  }
  traceReturn(kQRXPDbZentorName, op, status);
  return status;
}

QRXString QRXPDbZentor::sql4PrimaryKey(const QRXString& qualifiedTable,
                                       const QRXPDbIndex& index) {
  // The table name is inserted unchanged and must arrive qualified and delimited, whereas the
  // column names are delimited here. Columns follow the order of the index; their sort direction
  // is not written.
  QRXString sql = "ALTER TABLE " + qualifiedTable + " " + getPrimaryKeyClause() + " (";
  for (size_t i = 0; i < index.columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += quoted(index.columns[i].name);
  }
  sql += ")";
  return sql;
}

QRXString QRXPDbZentor::getPrimaryKeyClause() { return QRXString("PRIMARY KEY"); }

// --- placement of new tables ------------------------------------------------------

int QRXPDbZentor::fitsTableSpace(const QRXPDbIndex& key, const QRXPDbTableSpace& tableSpace) {
  // Only the counts are compared: a key with 4 partitions does not fit a space with 8, while 0 and
  // 0 do fit.
  return key.numPartitions == tableSpace.numPartitions ? 1 : 0;
}

int QRXPDbZentor::excludesTableSpaceReuse(const QRXString& database,
                                          const QRXString& tableSpace) {
  QRXPDbTableSpace scratch;
  short status = 0;
  // An implicit table space disappears with its table, so it cannot be kept for a successor. A
  // table space that is not found excludes nothing and gives 0.
  const int found = queryTableSpace(status, scratch, tableSpace, database, 0);
  return found && scratch.implicit ? 1 : 0;
}

short QRXPDbZentor::checkTableSpace(QRXPDbTable& newTable, int partitioningOption,
                                    QRXPDbTableSpace& productTableSpace,
                                    const QRXPDbTable& oldTable, QRXPDbTableSpace& out) {
  const char* op = "checkTableSpace";
  // Without a table space name there is nothing to look up or create, and out is left untouched.
  if (newTable.tableSpace.empty()) {
    traceReturn(kQRXPDbZentorName, op, 0);
    return 0;
  }
  short status = 0;
  int found = queryTableSpace(status, out, newTable.tableSpace, newTable.database, 0);
  // When the table space exists, out now describes it and nothing is created.
  if (status < 0 || found) {
    traceReturn(kQRXPDbZentorName, op, status);
    return status;
  }
  // Not there: it is made like the template.
  if (!productTableSpace.name.empty()) {
    out = productTableSpace;
    // With the buffer pool cleared, createTableSpace writes no BUFFERPOOL clause. A template taken
    // from the old table's space below keeps its buffer pool.
    out.bufferPool = QRXString();
  } else if (!oldTable.name.empty()) {
    found = queryTableSpace(status, out, oldTable.tableSpace, oldTable.database, 0);
    if (status >= 0 && !found)
      status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TABLE_SPACE_MISSING,
                     qualified(oldTable.database, oldTable.tableSpace).c_str());
  } else {
    status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TABLE_SPACE_MISSING,
                   qualified(newTable.database, newTable.tableSpace).c_str());
  }
  if (status < 0) {
    traceReturn(kQRXPDbZentorName, op, status);
    return status;
  }
  // A partitioned template is flattened when no partitioning is wanted: of its partitions only the
  // first entry stays.
  if (out.partitioned && partitioningOption == 0) {
    out.partitioned = 0;
    out.numPartitions = 0;
    if (!out.partitions.empty()) {
      // Copied out first, because assign replaces the very elements that a reference would point
      // into.
      QRXPDbPartition first = out.partitions[0];
      first.limitKey = "0";
      out.partitions.assign(1, first);
    }
  }
  status = validatePartitions(out.partitions, newTable.name);
  if (status >= 0) {
    // The template lends its layout only. Name and database become those of the new table, and the
    // table count and the implicit flag are reset so that out describes a new, empty, explicitly
    // created space.
    out.name = newTable.tableSpace;
    out.database = newTable.database;
    out.numTables = 0;
    out.implicit = 0;
    status = createTableSpace(out);
  }
  traceReturn(kQRXPDbZentorName, op, status);
  return status;
}

short QRXPDbZentor::checkPartDefault(QRXPDbTable& newTable, int keySource,
                                     QRXPDbTableSpace& tableSpace) {
  short status = 0;
  // This concerns a partitioned table space for which no key source is given and partitions are
  // not made by default. The new table is then marked as not partitioned, and the caller also gets
  // the status of the raised message.
  if (keySource == 0 && supportsTableSpacesFlag && tableSpace.partitioned &&
      partitionsByDefault == 0) {
    newTable.partitioned = 0;
    newTable.numPartitions = 0;
    status = raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_NO_PARTITIONING_KEY, newTable.schema.c_str(),
                   newTable.name.c_str());
  }
  traceReturn(kQRXPDbZentorName, "checkPartDefault", status);
  return status;
}

short QRXPDbZentor::dropTableView(const QRXPDbTable& table, int commit) {
  const char* op = "dropTableView";
  const QRXString name = qualified(table.schema, table.name);
  QRXString sql;
  // The partitioned flag is tested before the type, so for such a table the type is never looked
  // at. Without a table space name the drop is refused, as there would be nothing to name in the
  // statement.
  if (table.partitioned) {
    if (table.tableSpace.empty()) {
      traceReturn(kQRXPDbZentorName, op, -2);
      return raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_PARTITIONED_DROP, table.schema.c_str(),
                   table.name.c_str(), qualified(table.database, table.tableSpace).c_str());
    }
    // A partitioned table goes with its table space.
    sql = "DROP TABLESPACE " + qualified(table.database, table.tableSpace);
  } else if (table.type == 'V') {
    sql = "DROP VIEW " + name;
  } else if (table.type == 'T') {
    sql = "DROP TABLE " + name;
  } else {
    traceReturn(kQRXPDbZentorName, op, -2);
    // The message takes text, so the single type character is made into a terminated string.
    const char type[2] = {table.type, 0};
    return raise(QRX_SEV_ERROR, QRX_PDB_MSG_DROP_TYPE, name.c_str(), type);
  }
  const short status = executeSql(sql, commit);
  traceReturn(kQRXPDbZentorName, op, status);
  return status;
}

// Drops the existing table or view to make room for the new one. For a table it first finds out
// what would happen to the table space and refuses where other tables or an implicit space would
// be affected; for other types it goes straight to the drop.
short QRXPDbZentor::internalDropTableView(QRXPDbTable& newTable, int keySource,
                                          const QRXPDbTable& existing,
                                          QRXPDbTableSpace& tableSpace) {
  const char* op = "internalDropTableView";
  // A working copy: the lookup below may fill it without changing the caller's table space, and it
  // outlives the drop, after which the catalog no longer holds the description needed to create
  // the space again.
  QRXPDbTableSpace p = tableSpace;
  bool recreate = false;
  short status = 0;
  if (existing.type == 'T') {
    if (p.name.empty()) {
      short read = 0;
      const int found = queryTableSpace(read, p, existing.tableSpace, existing.database, 0);
      if (read < 0)
        status = read;
      else if (!found)
        status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TABLE_SPACE_MISSING,
                       qualified(existing.database, existing.tableSpace).c_str());
    }
    const QRXString t = qualified(p.database, p.name);
    // The new table is to take the place of the old one in the same table space, which must
    // therefore still be there after the drop.
    if (newTable.tableSpace == existing.tableSpace && newTable.database == existing.database) {
      if (status < 0) {
        traceReturn(kQRXPDbZentorName, op, status);
        return status;
      }
      if (p.implicit) {
        // Dropping the old table would drop the table space with it.
        status = raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_IMPLICIT_TS, newTable.schema.c_str(),
                       newTable.name.c_str(), t.c_str());
      } else if (p.partitioned) {
        // createTableSpace is called after the old table is gone. Quantities that fail the check
        // have to be refused now, while nothing has been dropped.
        status = validatePartitions(p.partitions, t);
        if (status < 0) {
          traceReturn(kQRXPDbZentorName, op, status);
          return status;
        }
        recreate = true;
      }
    } else if (p.partitioned && p.numTables > 0) {
      status = raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_TS_HOLDS_TABLES, newTable.schema.c_str(),
                     newTable.name.c_str(), t.c_str());
    }
    // Dropping a partitioned table takes its whole table space, so it is refused unless a key
    // source is given and the new table is partitioned too. Testing the status first avoids a
    // second message after an earlier refusal.
    if (status >= 0 && existing.partitioned && (keySource == 0 || !newTable.partitioned))
      status = raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_PARTITIONED_DROP, existing.schema.c_str(),
                     existing.name.c_str(),
                     qualified(existing.database, existing.tableSpace).c_str());
  }
  if (status >= 0) {
    status = dropTableView(existing, commitAfterDrop);
    // The table space went with the old table: the new one gets it back empty.
    if (status >= 0 && recreate) status = createTableSpace(p);
  }
  traceReturn(kQRXPDbZentorName, op, status);
  return status;
}

// --- partitioning keys --------------------------------------------------------------

short QRXPDbZentor::getPartitioningKey(QRXPDbTable& table, QRXPDbIndex& key, int commit) {
  if (!table.partitioned) {
    traceReturn(kQRXPDbZentorName, kGetPartitioningKey, -2);
    return refuse(kGetPartitioningKey, "Partitioning keys cannot be queried non-partitioned tables.");
  }
  if (table.name.empty()) {
    traceReturn(kQRXPDbZentorName, kGetPartitioningKey, -2);
    return refuse(kGetPartitioningKey, "Cannot find Partitioning Key without a table name!");
  }
  // The current user stands in for an empty schema in this copy; the table record itself is not
  // changed.
  QRXString schema = table.schema;
  short status = 0;
  if (schema.empty()) status = getCurrentUser(schema);
  if (status >= 0) {
    QRXPDbIndexVector indexes;
    status = getIndexes(indexes, table.name, schema, 0);
    if (status >= 0) {
      bool found = false;
      // On this server the partitioning key is a partitioned index, and the first one in the list
      // is taken. If there is none, key stays as the caller passed it.
      for (const QRXPDbIndex& index : indexes) {
        if (!index.partitioned) continue;
        key = index;
        found = true;
        break;
      }
      if (!found)
        status = raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_NO_PARTITIONING_KEY, schema.c_str(),
                       table.name.c_str());
    }
  }
  // Commits on success and failure alike, but the two refusals at the top return before reaching
  // this point.
  if (commit) doCommit();
  traceReturn(kQRXPDbZentorName, kGetPartitioningKey, status);
  return status;
}

short QRXPDbZentor::createPartitioningKey(const QRXPDbTable& newTable, const QRXPDbIndex& key,
                                          int handedOver) {
  if (!newTable.partitioned) {
    traceReturn(kQRXPDbZentorName, kCreatePartitioningKey, -2);
    return refuse(kCreatePartitioningKey,
                  "Partitioning keys cannot be created on non-partitioned tables.");
  }
  // The key is created as an index. A copy is handed over, so the caller's key stays as it was.
  QRXPDbIndex index = key;
  QRXPDbStringVector known;
  const short status = internalCreateIndex(newTable, index, handedOver, known);
  traceReturn(kQRXPDbZentorName, kCreatePartitioningKey, status);
  return status;
}

// --- parallel reads -----------------------------------------------------------------

short QRXPDbZentor::getParallelWhereClause(const QRXPDbTable& table, const QRXString&,
                                           const QRXString& where, int readers, int reader,
                                           QRXString& clause) {
  // Gives each reader a contiguous run of partitions and describes that run by conditions on the
  // limit keys. The clause is meant to follow the caller's own condition, so it begins with WHERE
  // or AND depending on whether where is empty.
  const char* op = "getParallelWhereClause";
  clause = QRXString();
  // The clause stays empty here and does not restrict the reader at all.
  if (!table.partitioned || readers <= 0) {
    traceReturn(kQRXPDbZentorName, op, 0);
    return 0;
  }
  clause = where.empty() ? " WHERE " : " AND ";
  // getPartitioningKey takes a table it may change, so it gets a copy of the constant one.
  QRXPDbTable copy = table;
  QRXPDbIndex key;
  short status = getPartitioningKey(copy, key, 0);
  const int h = key.numPartitions;
  if (status < 0 || h < 1) {
    status = raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_NO_PARTITIONING_KEY, table.schema.c_str(),
                   table.name.c_str());
    traceReturn(kQRXPDbZentorName, op, status);
    return status;
  }
  // The first s readers take one partition more than the others. With 10 partitions and 3 readers,
  // q is 3 and s is 1: reader 0 gets 1 to 4, reader 1 gets 5 to 7 and reader 2 gets 8 to 10.
  const int q = h / readers;
  const int s = h % readers;
  int count = 0;
  int high = 0;
  if (reader < s) {
    count = q + 1;
    high = (reader + 1) * (q + 1);
  } else {
    count = q;
    high = (reader + 1) * q + s;
  }
  // With 2 partitions and 5 readers, reader 3 has count 0 and high 2, so low becomes 3; low above
  // high marks an empty share.
  int low = high - count + 1;
  // A reader number outside 0 .. readers - 1 has no partition either.
  if (low > high || low == 0 || high == 0 || reader < 0 || reader >= readers) low = high = 0;
  trace(kQRXPDbZentorName, op,
        (" Low Partition: " + number(low) + " High Partition: " + number(high) +
         " TableName: " + qualified(table.schema, table.name))
            .c_str());
  if (low == 0) {
    // More readers than partitions: this one reads no row, where a bare
    // WHERE would fail and no condition would read every row again.
    clause += " (1=0) ";
  } else if (low == 1 && high == h) {
    // One reader over all partitions reads the whole table.
    clause = QRXString();
  } else {
    QRXString lowKey, highKey;
    bool lowFound = false, highFound = false;
    // No partition has the number 0, so the search for an upper key fails on purpose for the last
    // run, which stays open at the top. In the same way low - 1 is 0 for the first run, which then
    // has no lower bound.
    const int highNumber = high == h ? 0 : high;
    for (const QRXPDbPartition& p : key.partitions) {
      // The lower bound is the limit key of the partition just before the run. For partitions 5 to
      // 7 the keys of 4 and 7 are used, the first excluded and the second included.
      if (!lowFound && p.number == low - 1) {
        lowKey = p.limitKey;
        lowFound = true;
      }
      if (!highFound && p.number == highNumber) {
        highKey = p.limitKey;
        highFound = true;
      }
      if (lowFound && highFound) break;
    }
    QRXString lowClause, highClause;
    status = prepareWhereClause(table, key, lowKey, highKey, lowClause, highClause);
    if (status < 0) {
      traceReturn(kQRXPDbZentorName, op, status);
      return status;
    }
    const bool hasLow = lowFound && !lowClause.empty();
    const bool hasHigh = highFound && !highClause.empty();
    if (hasLow && hasHigh)
      clause += " ((" + lowClause + ") AND (" + highClause + " )) ";
    else if (hasLow)
      clause += " (" + lowClause + " ) ";
    else if (hasHigh)
      clause += " (" + highClause + " ) ";
    else {
      // A range that cannot be bounded would read the whole table once more.
      clause = QRXString();
      status = raise(QRX_SEV_ERROR, QRX_ZENTOR_MSG_NO_PARTITIONING_KEY, table.schema.c_str(),
                     table.name.c_str());
      traceReturn(kQRXPDbZentorName, op, status);
      return status;
    }
  }
  trace(kQRXPDbZentorName, op, (" Parallel where clause: " + clause).c_str());
  traceReturn(kQRXPDbZentorName, op, status);
  return status;
}

short QRXPDbZentor::prepareWhereClause(const QRXPDbTable& table, const QRXPDbIndex& index,
                                       const QRXString& lowKey, const QRXString& highKey,
                                       QRXString& low, QRXString& high) {
  const char* op = "prepareWhereClause";
  low = QRXString();
  high = QRXString();
  short status = 0;
  // An index without columns gives two empty conditions and status 0; getParallelWhereClause then
  // reports that the range cannot be bounded.
  if (index.columns.empty()) {
    traceReturn(kQRXPDbZentorName, op, status);
    return status;
  }
  // Several columns matter only if at least one key holds more than one value, which a comma
  // indicates. Otherwise the first column alone is compared, in the branch below.
  const bool compound = index.columns.size() > 1 &&
                        (lowKey.find(',') != QRXString::npos || highKey.find(',') != QRXString::npos);
  if (compound) {
    QRXPDbColumnDefVector defs;
    status = getColumnDefs(defs, table.name, table.schema, 0);
    if (status < 0) {
      traceReturn(kQRXPDbZentorName, op, status);
      return status;
    }
    // getNextLimitKey cuts values off the front of these copies, so the loop must visit the
    // columns in index order for each value to meet its own column.
    QRXString lowRest(lowKey), highRest(highKey);
    bool lowOpen = true, highOpen = true, rangeUsed = false;
    for (size_t i = 0; i < index.columns.size(); ++i) {
      const QRXPDbIndexColumn& column = index.columns[i];
      const QRXPDbColumnDef* def = nullptr;
      for (const QRXPDbColumnDef& d : defs)
        if (d.name == column.name) {
          def = &d;
          break;
        }
      if (!def) {
        status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_COLUMN_MISSING, column.name.c_str(),
                       table.schema.c_str(), table.name.c_str());
        continue;
      }
      QRXString lowValue, highValue;
      // Once a key has no further value its side is closed for good, and later columns add no
      // condition to it.
      if (lowOpen && (getNextLimitKey(*def, lowRest, lowValue) < 0 || lowValue.empty()))
        lowOpen = false;
      if (highOpen && (getNextLimitKey(*def, highRest, highValue) < 0 || highValue.empty()))
        highOpen = false;
      if (!lowOpen && !highOpen) continue;
      const bool ascending = column.ordering == "ASC";
      const char* lowOp;
      const char* highOp;
      if (i + 1 == index.columns.size() || (!lowValue.empty() && lowRest.empty())) {
        lowOp = ascending ? ">" : "<";
        highOp = ascending ? "<=" : ">=";
      } else if (rangeUsed || !(lowValue == highValue)) {
        lowOp = ascending ? ">=" : "<=";
        highOp = ascending ? "<=" : ">=";
        rangeUsed = true;
      } else {
        lowOp = highOp = "=";
      }
      const QRXString joiner = i > 0 ? " AND " : "";
      if (lowOpen) low += joiner + " (" + column.name + lowOp + lowValue + ")";
      if (highOpen) high += joiner + " (" + column.name + highOp + highValue + ")";
    }
  } else {
    const QRXPDbIndexColumn& column = index.columns[0];
    QRXPDbColumnDef def;
    status = getColumnDef(def, column.name, table.name, table.schema, 0);
    if (status < 0) {
      status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_COLUMN_MISSING, column.name.c_str(),
                     table.schema.c_str(), table.name.c_str());
    } else {
      // For a descending column the comparisons turn round. Limits 100 and 200 give C>100 and
      // C<=200 when ascending; limits 200 and 100 give C<200 and C>=100 when descending. A
      // boundary value thus belongs to exactly one of two neighbouring readers.
      const bool ascending = column.ordering == "ASC";
      QRXString rest, value;
      if (!lowKey.empty()) {
        // The value is cut from a scratch copy because the key passed in is constant; whatever
        // remains in the copy is ignored.
        rest = lowKey;
        getNextLimitKey(def, rest, value);
        low = column.name + (ascending ? ">" : "<") + value;
      }
      if (!highKey.empty()) {
        rest = highKey;
        getNextLimitKey(def, rest, value);
        high = column.name + (ascending ? "<=" : ">=") + value;
      }
    }
  }
  trace(kQRXPDbZentorName, op,
        (" Low Where Clause: " + low + " High Where Clause: " + high).c_str());
  traceReturn(kQRXPDbZentorName, op, status);
  return status;
}

// Moves the first value of a limit key from remaining into value, ready for use in a condition.
// The column type decides which comma ends the value, since a comma may also stand inside quotes
// or serve as a decimal sign. The status is 0 on every path, so callers recognize the end of the
// key by an empty value.
short QRXPDbZentor::getNextLimitKey(const QRXPDbColumnDef& column, QRXString& remaining,
                                    QRXString& value) {
  const char* op = "getNextLimitKey";
  value = QRXString();
  remaining.stripLeadingBlanks();
  if (remaining.empty()) {
    traceReturn(kQRXPDbZentorName, op, 0);
    return 0;
  }
  const bool character = isCharacterKind(column.type);
  bool quote = false;
  const uint32_t firstComma = remaining.find(',');
  if (firstComma == QRXString::npos) {
    // With no comma left the rest is the last value, taken whole for any column type. remaining is
    // known not to be empty here, so reading its first character is valid.
    value = remaining;
    remaining = QRXString();
    quote = character && value[0] != '\'';
  } else {
    uint32_t separator = QRXString::npos;
    switch (column.type) {
      case QRXPDB_CHARACTER:
      case QRXPDB_DATE:
      case QRXPDB_GRAPHIC:
      case QRXPDB_TIME:
      case QRXPDB_TIMESTAMP:
      case QRXPDB_VARCHAR:
      case QRXPDB_VARGRAPHIC:
        if (remaining[0] == '\'') {
          // The search for the separator starts at the closing quote. In 'A,B',5 the comma at 2 is
          // part of the value, and the one at 5 ends it.
          const uint32_t close = closingQuote(remaining);
          // Without a closing quote, or a comma after it, the value is the rest.
          separator = close == QRXString::npos ? QRXString::npos : remaining.find(',', close);
          if (separator == QRXString::npos) separator = remaining.length();
        } else {
          separator = firstComma;
          quote = true;
        }
        break;
      case QRXPDB_DECIMAL: {
        const uint32_t period = remaining.find('.');
        separator = firstComma;
        // A first comma with no period before it is read as a decimal comma if another comma
        // follows: 1,5,20 gives 1,5 and leaves 20. In 12.5,7 the period comes first, so the first
        // comma separates.
        if (period == QRXString::npos || firstComma < period) {
          const uint32_t next = remaining.find(',', firstComma + 1);
          if (next != QRXString::npos) separator = next;
        }
        break;
      }
      case QRXPDB_DOUBLE:
      case QRXPDB_FLOAT:
      case QRXPDB_REAL: {
        const uint32_t e = remaining.find('E');
        // The search begins at the exponent sign, which passes over a decimal comma in the
        // mantissa: 1,5E3,7 gives 1,5E3 and leaves 7. Without an exponent the first comma
        // separates.
        separator = remaining.find(',', e == QRXString::npos ? 0 : e);
        if (separator == QRXString::npos) separator = remaining.length();
        break;
      }
      case QRXPDB_INTEGER:
      case QRXPDB_SMALLINT:
        separator = firstComma;
        break;
      default:
        // For other types value stays empty and remaining keeps its text, which makes the loop in
        // prepareWhereClause close that side.
        traceReturn(kQRXPDbZentorName, op, 0);
        return 0;
    }
    value = remaining.substr(0, separator);
    // A separator equal to the length means the value took everything, so nothing remains;
    // otherwise the comma itself is skipped.
    remaining = separator < remaining.length() ? remaining.substr(separator + 1) : QRXString();
  }
  if (quote) {
    value.stripBlanks();
    // Type 0 asks for a plain literal, so a graphic value does not get shift characters here.
    value = sql4Literal(value, 0);
  }
  traceReturn(kQRXPDbZentorName, op, 0);
  return 0;
}
