/*
 * Adapts the catalog questions and type names of the database manager to the single product
 * releases. Korv 2, Halm 5, 5.2 and 6 form a chain in which each constructor runs after its base's
 * and overwrites the capability flags that differ; Korv 1 and the two Brisk releases stand beside
 * it. The flags steer shared code in the manager, while the builders here supply SQL text and the
 * number of its result columns for the shared readers. Flags and SELECT lists therefore have to
 * change together.
 */
#include "QRXPDbReleases.h"

#include <string>

#include "QRXMsg.h"
#include "QRXSqlText.h"

namespace {

QRXString decimal(long value) { return QRXString(std::to_string(value).c_str()); }

// Returned by value: the callers take c_str() of the temporary, which lives until the end of that
// trace call and must not be kept longer.
std::string destructorName(const char* cls) { return std::string("~") + cls; }

QRXString header(const char* cls) { return QRXString(cls) + " debug Info: \n"; }

}  // namespace

// --- Korv release 1 -------------------------------------------------------------

QRXPDbKorvVersion1::QRXPDbKorvVersion1(SQLHANDLE env, SQLHANDLE dbc)
    : QRXPDbSerialKorvel(env, dbc) {
  trace(kQRXPDbKorvVersion1Name, kQRXPDbKorvVersion1Name,
        "Constructing a Version 1 Korvel DB object.");
}

QRXPDbKorvVersion1::~QRXPDbKorvVersion1() {
  trace(kQRXPDbKorvVersion1Name, destructorName(kQRXPDbKorvVersion1Name).c_str(), "");
}

QRXString QRXPDbKorvVersion1::getDebugInfo() {
  QRXString out = header(kQRXPDbKorvVersion1Name);
  out += "  Current User(";
  // A null pointer gives empty parentheses instead of a user name. The escape cell below is
  // guarded likewise and shows 0.
  if (currentUser) out += *currentUser;
  out += ") \n  Supports NLI(" + decimal(supportsNotLoggedInitially);
  out += ") \n  Supports Udts(" + decimal(supportsUdts);
  out += ") \n Supports Escape Chars(" +
         decimal(supportsEscapeCharsCell ? *supportsEscapeCharsCell : 0);
  out += ") \n  Supports tablespaces(" + decimal(supportsTableSpacesFlag);
  out += ") ";
  return out;
}

// --- Korv release 2 -------------------------------------------------------------

QRXPDbKorvVersion2::QRXPDbKorvVersion2(SQLHANDLE env, SQLHANDLE dbc)
    : QRXPDbSerialKorvel(env, dbc) {
  // Runs after the QRXPDbSerialKorvel constructor, so these values win over its own, and the Halm
  // constructors in turn may change them again.
  supportsTableSpacesFlag = 1;
  supportsUdts = 1;
  supportsRandFlag = 1;
  supportsLcaseUcaseFlag = 1;
  supportsLinkvaneFlag = 1;
  if (escapeCharCell) *escapeCharCell = 0;
  if (supportsEscapeCharsCell) *supportsEscapeCharsCell = 1;
  trace(kQRXPDbKorvVersion2Name, kQRXPDbKorvVersion2Name,
        "Constructing a Version 2 Korvel DB object.");
}

QRXPDbKorvVersion2::~QRXPDbKorvVersion2() {
  trace(kQRXPDbKorvVersion2Name, destructorName(kQRXPDbKorvVersion2Name).c_str(), "");
}

// Adds the three large-object types to those of the base, which would take them for numbers and
// refuse ordinary text.
QRXString QRXPDbKorvVersion2::sql4Constant(const QRXString& value, int type) {
  switch (type) {
    case QRXPDB_BLOB: return "BLOB(" + sql4Literal(value, 0) + ")";
    case QRXPDB_CLOB: return sql4Literal(value, 0);
    case QRXPDB_DBCLOB: return "DBCLOB(" + sql4Literal(value, 0) + ")";
    // The qualified call reaches the base version directly; an unqualified one would call this
    // method again without end.
    default: return QRXPDbManager::sql4Constant(value, type);
  }
}

QRXString QRXPDbKorvVersion2::getDebugInfo() {
  return header(kQRXPDbKorvVersion2Name) + getBaseDebugInfo();
}

QRXString QRXPDbKorvVersion2::getTypeName(int code) {
  return qrxPDbTypeName(QRXPDB_TYPES_KORV2, code);
}

int QRXPDbKorvVersion2::getTypeCodeOfSqlType(int sqlType, int length) {
  return qrxPDbTypeCodeOfSqlType(QRXPDB_TYPES_KORV2, sqlType, length);
}

int QRXPDbKorvVersion2::getTypeCode(const QRXString& name) {
  return qrxPDbTypeCode(QRXPDB_TYPES_KORV2, name.c_str());
}

short QRXPDbKorvVersion2::sql4ColumnDefs(const QRXString& schema, const QRXString& table,
                                         const QRXString& column, QRXString& sql, int& columns) {
  // Emptied before the check, so a refusal leaves no older statement or count with the caller.
  sql = QRXString();
  columns = 0;
  if (!supportsUdts)
    return refuseAs(kQRXPDbKorvVersion2Name, "sql4ColumnDefs", "UDT support was expected.");
  // Both halves of the UNION have to select twelve expressions in the same order. For METATYPE 'S'
  // length and scale come from the column, and place eleven is the data type's own name; for 'T'
  // they come from the data type, and place eleven is SOURCENAME.
  columns = 12;
  // The view schema stands in the text: the column query of this release
  // reads the catalog views whatever getCatalogSchema says.
  sql =
      " SELECT C.COLNAME, C.TYPENAME, C.LENGTH, C.SCALE, C.NULLS, 0, C.CODEPAGE, 'X', C.COLNO,"
      " C.TYPESCHEMA, T.TYPENAME, T.METATYPE FROM SYSVIEWS.COLUMNS C, SYSVIEWS.DATATYPES T"
      " WHERE T.METATYPE = 'S' AND C.TYPESCHEMA = T.TYPESCHEMA AND C.TYPENAME = T.TYPENAME"
      " AND C.TABSCHEMA = " +
      lit(schema) + " AND C.TABNAME = " + lit(table);
  // The filter is needed in each half; with it in only one, the other would still return all
  // columns of its kind. An empty name means all columns, as getColumnDefs asks.
  if (!column.empty()) sql += " AND C.COLNAME = " + lit(column);
  sql += " UNION SELECT C.COLNAME, C.TYPENAME, T.LENGTH, T.SCALE, C.NULLS, 0, C.CODEPAGE, 'X',"
         " C.COLNO, C.TYPESCHEMA, T.SOURCENAME, T.METATYPE FROM SYSVIEWS.COLUMNS C,"
         " SYSVIEWS.DATATYPES T WHERE T.METATYPE = 'T' AND C.TYPESCHEMA = T.TYPESCHEMA AND"
         " C.TYPENAME = T.TYPENAME AND C.TABSCHEMA = " +
         lit(schema) + " AND C.TABNAME = " + lit(table);
  if (!column.empty()) sql += " AND C.COLNAME = " + lit(column);
  sql += " ORDER BY COLNO FOR FETCH ONLY";
  trace(kQRXPDbKorvVersion2Name, "sql4ColumnDefs", ("SQL for table columns:  " + sql).c_str());
  return 0;
}

QRXString QRXPDbKorvVersion2::getPrimaryKeyClause() { return QRXString("ADD PRIMARY KEY"); }

// --- Halm release 5 -------------------------------------------------------------

QRXPDbHalmVersion5::QRXPDbHalmVersion5(SQLHANDLE env, SQLHANDLE dbc)
    : QRXPDbKorvVersion2(env, dbc) {
  supportsPartitioningFlag = 1;
  supportsNodeGroups = 1;
  partitionsByDefault = 1;
  supportsNotLoggedInitially = 1;
  supportsActivateNLIFlag = 0;
  usesNewIndexCatalogFlag = 0;
  // Takes back the 1 that QRXPDbKorvVersion2 has just set; QRXPDbHalmVersion6 turns it on again.
  supportsLinkvaneFlag = 0;
  maxColumnNameLength = 18;
  trace(kQRXPDbHalmVersion5Name, kQRXPDbHalmVersion5Name,
        "Constructing an (Orvex,SUN,NT) Version 5 Halm server object.");
}

QRXPDbHalmVersion5::~QRXPDbHalmVersion5() {
  trace(kQRXPDbHalmVersion5Name, destructorName(kQRXPDbHalmVersion5Name).c_str(), "");
}

QRXString QRXPDbHalmVersion5::getDebugInfo() {
  return header(kQRXPDbHalmVersion5Name) + getBaseDebugInfo();
}

QRXString QRXPDbHalmVersion5::getTypeName(int code) {
  return qrxPDbTypeName(QRXPDB_TYPES_HALM5, code);
}

int QRXPDbHalmVersion5::getTypeCodeOfSqlType(int sqlType, int length) {
  return qrxPDbTypeCodeOfSqlType(QRXPDB_TYPES_HALM5, sqlType, length);
}

int QRXPDbHalmVersion5::getTypeCode(const QRXString& name) {
  return qrxPDbTypeCode(QRXPDB_TYPES_HALM5, name.c_str());
}

// Builders that put this schema into their text follow it without further change; the column query
// of QRXPDbKorvVersion2 has the name written out.
QRXString QRXPDbHalmVersion5::getCatalogSchema() { return QRXString("SYSVIEWS"); }

short QRXPDbHalmVersion5::sql4QueryTable(const QRXPDbTable& table, QRXString& sql, int& columns) {
  const QRXString cs = getCatalogSchema();
  columns = 3;
  // A table needs the join to learn its table space and node group. Other types, such as views,
  // could find no partner there and be lost, so the second half fetches them without the join and
  // fills both places with empty texts: a view gives 'V', '', ''.
  sql = "SELECT T.TYPE, T.TBSPACE, S.NGNAME FROM " + cs + ".TABLES T, " + cs +
        ".TABLESPACES S WHERE T.TABNAME = " + lit(table.name) + " AND T.TABSCHEMA = " +
        lit(table.schema) + " AND T.TBSPACE = S.TBSPACE AND T.TYPE = 'T' UNION SELECT T.TYPE,"
        " '', '' FROM " + cs + ".TABLES T WHERE T.TABNAME = " + lit(table.name) +
        " AND T.TABSCHEMA = " + lit(table.schema) + " AND T.TYPE <> 'T' FOR FETCH ONLY";
  return 0;
}

// Finds out whether the table is partitioned by asking for its partitioning key. Status 0 from the
// reader is taken as a key found and 1 as no key; other values go back to the caller. The
// manager's queryTable calls this only for a table it has found, after setting partitioned to 0.
short QRXPDbHalmVersion5::setPartitionInfo(QRXPDbTable& table) {
  QRXString sql;
  int columns = 0;
  short status = sql4PartitioningKey(table.schema, table, sql, columns);
  if (status < 0) return status;
  QRXPDbIndex key;
  status = getPartitioningKeyUsingQuery(key, 0, sql);
  if (status == 0) {
    table.partitioned = 1;
    QRXPDbTableSpace tableSpace;
    short tsStatus = 0;
    queryTableSpace(tsStatus, tableSpace, table.tableSpace, QRXString(), 0);
    if (tsStatus >= 0) table.numPartitions = tableSpace.numPartitions;
    return tsStatus;
  }
  table.numPartitions = 1;
  // Having no key is a normal outcome, so 1 becomes 0 for the caller: one partition, and
  // partitioned stays as it was.
  return status == 1 ? 0 : status;
}

short QRXPDbHalmVersion5::sql4ColumnNames(const QRXString& schema, const QRXString& table,
                                          QRXString& sql, int& columns) {
  columns = 2;
  sql = "SELECT COLNAME, COLNO FROM " + getCatalogSchema() + ".COLUMNS WHERE TABNAME = " +
        lit(table) + " AND TABSCHEMA = " + lit(schema) + " ORDER BY COLNO FOR FETCH ONLY";
  trace(kQRXPDbHalmVersion5Name, "sql4ColumnNames", ("SQL for column names:  " + sql).c_str());
  return 0;
}

short QRXPDbHalmVersion5::sql4IndexNames(const QRXString& schema, QRXString& sql, int& columns) {
  columns = 1;
  sql = "SELECT INDNAME FROM " + getCatalogSchema() + ".INDEXES WHERE TABSCHEMA = " +
        lit(schema) + " FOR FETCH ONLY";
  trace(kQRXPDbHalmVersion5Name, "sql4IndexNames", ("SQL for index names:  " + sql).c_str());
  return 0;
}

short QRXPDbHalmVersion5::sql4Indexes(const QRXString& schema, const QRXString& table,
                                      QRXString& sql, int& columns) {
  columns = 5;
  sql = "SELECT INDNAME, INDSCHEMA, COLCOUNT, UNIQUERULE, COLNAMES FROM " + getCatalogSchema() +
        ".INDEXES WHERE TABNAME = " + lit(table) + " AND TABSCHEMA = " + lit(schema);
  trace(kQRXPDbHalmVersion5Name, "sql4Indexes", ("SQL for table indexes:  " + sql).c_str());
  return 0;
}

short QRXPDbHalmVersion5::sql4QueryTableSpace(const QRXPDbTableSpace& tableSpace, QRXString& sql,
                                              int& columns) {
  const QRXString cs = getCatalogSchema();
  columns = 1;
  // The count sits inside a SELECT over the table space itself, so an unknown name gives no row at
  // all. A plain COUNT would give a row with 0, and the table space would seem to exist. For a
  // space whose node group has four rows in NODEGROUPDEF the result is one row with 4.
  sql = "SELECT (SELECT COUNT(*) FROM " + cs + ".TABLESPACES S, " + cs +
        ".NODEGROUPDEF N WHERE S.TBSPACE = " + lit(tableSpace.name) +
        " AND S.NGNAME = N.NGNAME ) FROM " + cs + ".TABLESPACES S2 WHERE S2.TBSPACE = " +
        lit(tableSpace.name);
  trace(kQRXPDbHalmVersion5Name, "sql4QueryTableSpace",
        ("SQL for table space query:  " + sql).c_str());
  return 0;
}

short QRXPDbHalmVersion5::sql4NGName(const QRXPDbTable& table, QRXString& sql, int& columns) {
  const QRXString cs = getCatalogSchema();
  columns = 1;
  sql = "SELECT NGNAME FROM " + cs + ".TABLESPACES S, " + cs + ".TABLES T WHERE T.TABNAME=" +
        lit(table.name) + " AND T.TABSCHEMA=" + lit(table.schema) +
        " AND T.TBSPACE=S.TBSPACE FOR FETCH ONLY";
  trace(kQRXPDbHalmVersion5Name, "sql4NGName", ("SQL for node group name:  " + sql).c_str());
  return 0;
}

short QRXPDbHalmVersion5::sql4Nodes(const QRXString& nodeGroup, QRXString& sql, int& columns) {
  columns = 1;
  sql = "SELECT NODENUM FROM " + getCatalogSchema() + ".NODEGROUPDEF WHERE NGNAME=" +
        lit(nodeGroup) + " AND IN_USE='Y' ORDER BY NODENUM FOR FETCH ONLY";
  trace(kQRXPDbHalmVersion5Name, "sql4Nodes", ("SQL for node names:  " + sql).c_str());
  return 0;
}

short QRXPDbHalmVersion5::sql4PartitioningKey(const QRXString& schema, const QRXPDbTable& table,
                                              QRXString& sql, int& columns) {
  columns = 2;
  // PARTKEYSEQ gives a column's place in the partitioning key; columns with 0 or null are outside
  // it. Sorting by it returns the key columns in key order, which can differ from table order: a
  // key (C, A) returns C first.
  sql = "SELECT COLNAME, PARTKEYSEQ FROM " + getCatalogSchema() + ".COLUMNS WHERE TABNAME=" +
        lit(table.name) + " AND TABSCHEMA=" + lit(schema) +
        " AND PARTKEYSEQ <> 0 AND PARTKEYSEQ IS NOT NULL ORDER BY PARTKEYSEQ FOR FETCH ONLY";
  trace(kQRXPDbHalmVersion5Name, "sql4PartitioningKey",
        ("SQL for partitioning key info:  " + sql).c_str());
  return 0;
}

// --- Halm release 5.2 -----------------------------------------------------------

QRXPDbHalmVersion52::QRXPDbHalmVersion52(SQLHANDLE env, SQLHANDLE dbc)
    : QRXPDbHalmVersion5(env, dbc) {
  supportsActivateNLIFlag = 1;
  // Switches getIndexes to the reader that goes with the eight columns of this release's
  // sql4Indexes.
  usesNewIndexCatalogFlag = 1;
  trace(kQRXPDbHalmVersion52Name, kQRXPDbHalmVersion52Name,
        "Constructing an (Orvex,SUN,NT) Version 5.2 Halm server object.");
}

QRXPDbHalmVersion52::~QRXPDbHalmVersion52() {
  trace(kQRXPDbHalmVersion52Name, destructorName(kQRXPDbHalmVersion52Name).c_str(), "");
}

QRXString QRXPDbHalmVersion52::getDebugInfo() {
  return header(kQRXPDbHalmVersion52Name) + getBaseDebugInfo();
}

QRXString QRXPDbHalmVersion52::getTypeName(int code) {
  return qrxPDbTypeName(QRXPDB_TYPES_HALM52, code);
}

int QRXPDbHalmVersion52::getTypeCode(const QRXString& name) {
  return qrxPDbTypeCode(QRXPDB_TYPES_HALM52, name.c_str());
}

short QRXPDbHalmVersion52::sql4Indexes(const QRXString& schema, const QRXString& table,
                                       QRXString& sql, int& columns) {
  columns = 8;
  sql = "SELECT INDNAME, INDSCHEMA, COLCOUNT, UNIQUERULE, COLNAMES, UNIQUE_COLCOUNT, INDEXTYPE,"
        " PCTFREE FROM " + getCatalogSchema() + ".INDEXES WHERE TABSCHEMA = " + lit(schema) +
        " AND  TABNAME  = " + lit(table) + "FOR FETCH ONLY";
  trace(kQRXPDbHalmVersion52Name, "sql4Indexes", ("SQL for table indexes:  " + sql).c_str());
  traceReturn(kQRXPDbHalmVersion52Name, "sql4Indexes", 0);
  return 0;
}

// Writes the part of CREATE INDEX after the key columns, shared by releases 5.2 and 6. Only "INC"
// columns go into INCLUDE: with A ASC, B INC and C INC the text gets INCLUDE ( B, C ), the names
// delimited, and without an INC column there is no INCLUDE at all.
void QRXPDbHalmVersion52::appendIndexOptions52(const QRXPDbIndex& index, QRXString& createIndex) {
  bool anyIncluded = false;
  for (const QRXPDbIndexColumn& c : index.columns) {
    if (c.ordering != "INC") continue;
    createIndex += anyIncluded ? ", " : " INCLUDE ( ";
    createIndex += qrxDelimitIdentifier(c.name.c_str());
    anyIncluded = true;
  }
  if (anyIncluded) createIndex += " )";
  if (index.indexType == "CLUS") createIndex += " CLUSTER ";
  // A negative value leaves the clause out and with it the choice to the database. Zero is
  // written, and it is what a new record contains.
  if (index.pctFree >= 0) createIndex += " PCTFREE " + decimal(index.pctFree);
}

short QRXPDbHalmVersion52::addCreateIndexInfo(const QRXPDbTable&, const QRXPDbIndex& index,
                                              QRXString& createIndex) {
  appendIndexOptions52(index, createIndex);
  traceReturn(kQRXPDbHalmVersion52Name, "addCreateIndexInfo", 0);
  return 0;
}

// --- Halm release 6 -------------------------------------------------------------

QRXPDbHalmVersion6::QRXPDbHalmVersion6(SQLHANDLE env, SQLHANDLE dbc)
    : QRXPDbHalmVersion52(env, dbc) {
  supportsLinkvaneFlag = 1;
  // Raises the limit of 18 that release 5 sets and 5.2 keeps.
  maxColumnNameLength = 30;
  trace(kQRXPDbHalmVersion6Name, kQRXPDbHalmVersion6Name,
        "Constructing an (Orvex,SUN,NT) Version 6 Halm server object.");
}

QRXPDbHalmVersion6::~QRXPDbHalmVersion6() {
  trace(kQRXPDbHalmVersion6Name, destructorName(kQRXPDbHalmVersion6Name).c_str(), "");
}

QRXString QRXPDbHalmVersion6::getDebugInfo() {
  return header(kQRXPDbHalmVersion6Name) + getBaseDebugInfo();
}

short QRXPDbHalmVersion6::sql4Indexes(const QRXString& schema, const QRXString& table,
                                      QRXString& sql, int& columns) {
  // The eight columns of release 5.2 with MINPCTUSED and REVERSE_SCANS added at the end, so the
  // count goes up to ten.
  columns = 10;
  sql = "SELECT INDNAME, INDSCHEMA, COLCOUNT, UNIQUERULE, COLNAMES, UNIQUE_COLCOUNT, INDEXTYPE,"
        " PCTFREE, MINPCTUSED, REVERSE_SCANS FROM " + getCatalogSchema() +
        ".INDEXES WHERE TABSCHEMA = " + lit(schema) + " AND  TABNAME  = " + lit(table) +
        "FOR FETCH ONLY";
  trace(kQRXPDbHalmVersion6Name, "sql4Indexes", ("SQL for table indexes:  " + sql).c_str());
  traceReturn(kQRXPDbHalmVersion6Name, "sql4Indexes", 0);
  return 0;
}

short QRXPDbHalmVersion6::addCreateIndexInfo(const QRXPDbTable&, const QRXPDbIndex& index,
                                             QRXString& createIndex) {
  appendIndexOptions52(index, createIndex);
  // Both options are written for every index, unlike PCTFREE. A new record gives MINPCTUSED 0 and,
  // as its reverseScans is not 'Y', DISALLOW REVERSE SCANS.
  createIndex += " MINPCTUSED " + decimal(index.minPctUsed);
  createIndex += index.reverseScans == 'Y' ? " ALLOW REVERSE SCANS " : " DISALLOW REVERSE SCANS ";
  traceReturn(kQRXPDbHalmVersion6Name, "addCreateIndexInfo", 0);
  return 0;
}

// --- Brisk releases 1.1 and 1.2 ---------------------------------------------------

QRXPDbBriskVersion11::QRXPDbBriskVersion11(SQLHANDLE env, SQLHANDLE dbc)
    : QRXPDbParallelKorvel(env, dbc) {
  // Built on QRXPDbParallelKorvel, so the flags and SQL texts that the Korv and Halm classes set
  // here do not apply.
  trace(kQRXPDbBriskVersion11Name, kQRXPDbBriskVersion11Name,
        "Constructing a Tarnex Brisk V1.1 object.");
}

QRXPDbBriskVersion11::~QRXPDbBriskVersion11() {
  trace(kQRXPDbBriskVersion11Name, destructorName(kQRXPDbBriskVersion11Name).c_str(), "");
}

QRXString QRXPDbBriskVersion11::getDebugInfo() {
  return header("QRXPDbBriskVersion11") + getBaseDebugInfo();
}

QRXPDbBriskVersion12::QRXPDbBriskVersion12(SQLHANDLE env, SQLHANDLE dbc)
    : QRXPDbParallelKorvel(env, dbc) {
  // The one flag in which this constructor differs from that of release 1.1.
  supportsNotLoggedInitially = 1;
  trace(kQRXPDbBriskVersion12Name, kQRXPDbBriskVersion12Name,
        "Constructing a Tarnex Brisk V1.2 object.");
}

QRXPDbBriskVersion12::~QRXPDbBriskVersion12() {
  trace(kQRXPDbBriskVersion12Name, destructorName(kQRXPDbBriskVersion12Name).c_str(), "");
}

QRXString QRXPDbBriskVersion12::getDebugInfo() {
  return header("QRXPDbBriskVersion12") + getBaseDebugInfo();
}
