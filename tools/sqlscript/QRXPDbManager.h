// QRXPDbManager: the abstract database product adapter. One object per
// connection knows how one edition and release of the database product
// answers catalog questions and which data-definition statements it takes.
// The table descriptor creates the concrete adapter over its connection's
// environment and connection handles (never opened or closed here) and
// destroys it before disconnecting.
//
// The base holds the capability flags that the concrete adapters switch on
// in their constructors, the 38 virtual operations through which the
// products differ, and the members that run SQL through the call-level
// interface: executeSql, doCommit, doRollback, updateCurrentUser and the
// catalog readers, each on a statement handle of its own that is freed
// before it returns.
//
// Statuses are 16-bit: 0 success, negative failure. A failure is reported
// once where it is found, through the thread's message instance (component
// processing library); without an instance nothing is written. Refusals are
// message 4799 with "<class>::<operation>.  <sentence>"; traces are message
// 4891 with class name, operation name and a text.
//
// Thread safety: an adapter belongs to one connection and one thread.
#ifndef QRX_PDB_MANAGER_H
#define QRX_PDB_MANAGER_H

#include <cstdint>
#include <vector>

#include "QRXCli.h"
#include "QRXPDbRecords.h"
#include "QRXPDbTypes.h"
#include "QRXString.h"

class QRXTarnexColumnDescr;

// Message numbers of the adapters.
const int32_t QRX_PDB_MSG_INDEX_COPY = 2321;
const int32_t QRX_PDB_MSG_CLI_DIAGNOSTIC = 2303;
const int32_t QRX_PDB_MSG_TABLE_TYPE = 4708;
const int32_t QRX_PDB_MSG_NO_COLUMNS = 4770;
const int32_t QRX_PDB_MSG_OBJECT_EXISTS = 4771;
const int32_t QRX_PDB_MSG_KEY_ORDERING = 4772;
const int32_t QRX_PDB_MSG_COLUMN_MISSING = 4773;
const int32_t QRX_PDB_MSG_APPEND_TO_VIEW = 4788;
const int32_t QRX_PDB_MSG_TABLE_MISSING = 4792;
const int32_t QRX_PDB_MSG_DIAG_ERROR = 4793;
const int32_t QRX_PDB_MSG_DIAG_INVALID = 4794;
const int32_t QRX_PDB_MSG_INVALID_HANDLE = 4795;
const int32_t QRX_PDB_MSG_NO_DATA = 4796;
const int32_t QRX_PDB_MSG_KEY_COUNT = 4797;
const int32_t QRX_PDB_MSG_REFUSED = 4799;
const int32_t QRX_PDB_MSG_TABLE_SPACE_MISSING = 4803;
const int32_t QRX_PDB_MSG_TS_PARTITIONS = 4807;
const int32_t QRX_PDB_MSG_DROP_TYPE = 4810;
const int32_t QRX_PDB_MSG_TRACE = 4891;

// Output options of table creation: create and fail when the name exists,
// replace the existing table or view, append to an existing table (a view
// is replaced by a table).
const int QRX_CREATE_NEW_TABLE = 0;
const int QRX_REPLACE_TABLE = 1;
const int QRX_APPEND_TO_TABLE = 2;

// The column descriptors of a table descriptor, in column order; not owned.
using QRXPDbColumnDescrList = std::vector<const QRXTarnexColumnDescr*>;

class QRXPDbManager {
 public:
  QRXPDbManager(SQLHANDLE henv, SQLHANDLE hdbc);
  // Virtual: the table descriptor owns its adapter through the base, and
  // each release's destructor traces its own class.
  virtual ~QRXPDbManager();
  QRXPDbManager(const QRXPDbManager&) = delete;
  QRXPDbManager& operator=(const QRXPDbManager&) = delete;

  // --- capabilities -----------------------------------------------------
  int supportsNLI() const { return supportsNotLoggedInitially; }
  int supportsActivateNLI() const { return supportsActivateNLIFlag; }
  int supportsFullselectInsert() const { return supportsFullselectInsertFlag; }
  int supportsRand() const { return supportsRandFlag; }
  int supportsLcaseUcase() const { return supportsLcaseUcaseFlag; }
  int supportsTableSpaces() const { return supportsTableSpacesFlag; }
  int supportsDatabases() const { return supportsDatabasesFlag; }
  int supportsPartitioning() const { return supportsPartitioningFlag; }
  int getCommitAfterDrop() const { return commitAfterDrop; }
  int avoidsCommits() const { return avoidsCommitsFlag; }
  int avoidsRollbacks() const { return avoidsRollbacksCell ? *avoidsRollbacksCell : 0; }
  int supportsLinkvane() const { return supportsLinkvaneFlag; }
  int usesNewIndexCatalog() const { return usesNewIndexCatalogFlag; }
  int getMaxColumnNameLength() const { return maxColumnNameLength; }

  // --- the virtual operations, in slot order ----------------------------
  virtual short getPartitioningKey(QRXPDbTable& table, QRXPDbIndex& key, int commit) = 0;
  virtual int fitsTableSpace(const QRXPDbIndex& key, const QRXPDbTableSpace& tableSpace);
  virtual short dropTableView(const QRXPDbTable& table, int commit);
  virtual short getParallelWhereClause(const QRXPDbTable& table, const QRXString& column,
                                       const QRXString& where, int readers, int reader,
                                       QRXString& clause);
  virtual short getPKeyString(const QRXPDbIndex& key, QRXString& text);
  virtual QRXString sql4NumericValue(const QRXTarnexColumnDescr& column);
  // A value of a numeric type, or one the base writes as it is, that does
  // not read as a number is refused (4799) and gives the empty text.
  virtual QRXString sql4Constant(const QRXString& value, int type);
  virtual QRXString sql4Literal(const QRXString& value, int type);
  virtual QRXString getDebugInfo() = 0;
  virtual QRXString getTypeName(int code) = 0;
  virtual int getTypeCodeOfSqlType(int sqlType, int length) = 0;
  virtual int getTypeCode(const QRXString& name) = 0;
  virtual QRXString sameText(const QRXString& text);
  virtual char getEscapeChar();
  virtual QRXString getCatalogSchema();
  virtual short sql4QueryTable(const QRXPDbTable& table, QRXString& sql, int& columns) = 0;
  virtual short setPartitionInfo(QRXPDbTable& table);
  virtual short sql4ColumnNames(const QRXString& schema, const QRXString& table, QRXString& sql,
                                int& columns);
  virtual short sql4ColumnDefs(const QRXString& schema, const QRXString& table,
                               const QRXString& column, QRXString& sql, int& columns) = 0;
  virtual short sql4IndexNames(const QRXString& schema, QRXString& sql, int& columns);
  virtual short sql4Indexes(const QRXString& schema, const QRXString& table, QRXString& sql,
                            int& columns) = 0;
  virtual short sql4IndexPart(const QRXString& indexSchema, const QRXString& indexName,
                              QRXString& sql, int& columns);
  virtual short sql4QueryTableSpace(const QRXPDbTableSpace& tableSpace, QRXString& sql,
                                    int& columns) = 0;
  virtual short sql4TableSpacePart(const QRXString& database, const QRXString& tableSpace,
                                   QRXString& sql, int& columns);
  virtual short sql4NGName(const QRXPDbTable& table, QRXString& sql, int& columns);
  virtual short sql4Nodes(const QRXString& nodeGroup, QRXString& sql, int& columns);
  virtual short sql4PartitioningKey(const QRXString& schema, const QRXPDbTable& table,
                                    QRXString& sql, int& columns);
  virtual int excludesTableSpaceReuse(const QRXString& database, const QRXString& tableSpace);
  virtual short checkTableSpace(QRXPDbTable& newTable, int partitioningOption,
                                QRXPDbTableSpace& productTableSpace, const QRXPDbTable& oldTable,
                                QRXPDbTableSpace& tableSpace);
  virtual short checkPartDefault(QRXPDbTable& newTable, int keySource,
                                 QRXPDbTableSpace& tableSpace);
  virtual short internalDropTableView(QRXPDbTable& newTable, int keySource,
                                      const QRXPDbTable& existing,
                                      QRXPDbTableSpace& tableSpace);
  virtual short inheritPlacement(QRXPDbTable& newTable, const QRXPDbTable& basedOn);
  virtual short addCreateTableInfo(QRXString& createTable, const QRXPDbTable& newTable,
                                   const QRXPDbIndex& key, int partitioningOption) = 0;
  virtual short createPartitioningKey(const QRXPDbTable& newTable, const QRXPDbIndex& key,
                                      int handedOver) = 0;
  virtual short addCreateIndexInfo(const QRXPDbTable& table, const QRXPDbIndex& index,
                                   QRXString& createIndex);
  virtual short createTableSpace(const QRXPDbTableSpace& tableSpace) = 0;
  virtual QRXString sql4PrimaryKey(const QRXString& qualifiedTable,
                                   const QRXPDbIndex& index) = 0;
  virtual QRXString getPrimaryKeyClause() = 0;

  // --- listing and column clauses -----------------------------------------
  // The fourteen "label(value) \n" lines of the capabilities.
  QRXString getBaseDebugInfo() const;
  // A column definition with its CREATE TABLE clause from one catalog row;
  // typeKind 'T' is a distinct type typeSchema.typeName over sourceType.
  void buildColumnDef(QRXPDbColumnDef& def, const char* name, const char* sourceType,
                      int32_t length, int32_t scale, char nulls, char dataKind, char typeKind,
                      const char* typeSchema, const char* typeName);
  // The key columns of index from the catalog's text "+A-B...".
  short processIndexColNames(const char* text, int count, const char* tableName,
                             QRXPDbIndex& index);
  // The same; after the first uniqueCount columns (-1: none) every column
  // is an included one ("INC").
  short processIndexColNames(const char* text, int count, int uniqueCount,
                             const char* tableName, QRXPDbIndex& index);

  // --- catalog questions ---------------------------------------------------
  // An empty schema always means the connection's current user. The
  // operations that take a commit flag commit when it is set, whatever the
  // outcome; a missing table is no error where the result says "found".

  // 1 when the table exists; the record's name, schema, type and placement
  // are filled (placement empty when not found).
  int queryTable(short& status, QRXPDbTable& table, const QRXString& name,
                 const QRXString& schema, int commit);
  int checkTableExists(short& status, const QRXString& name, const QRXString& schema, int commit);
  // The table's node group into table.nodeGroup (an empty schema is filled).
  short getNGName(QRXPDbTable& table, int commit);
  short getNodes(const QRXString& nodeGroup, QRXPDbNodeVector& nodes, int commit);
  // The definitions of one column (or all, column empty) in catalog order.
  short queryColumnDefs(QRXPDbColumnDefVector& defs, int commit, const QRXString& schema,
                        const QRXString& table, const QRXString& column);
  short getColumnDef(QRXPDbColumnDef& def, const QRXString& column, const QRXString& table,
                     const QRXString& schema, int commit);
  short getColumnDefs(QRXPDbColumnDefVector& defs, const QRXString& table,
                      const QRXString& schema, int commit);
  short getColumnNames(QRXPDbStringVector& names, const QRXString& table,
                       const QRXString& schema, int commit);
  // The index names of the schema.
  short getIndexNames(QRXPDbStringVector& names, const QRXString& schema, int commit);
  short getIndexes(QRXPDbIndexVector& indexes, const QRXString& table, const QRXString& schema,
                   int commit);
  // 1 when the table has a primary key (preferred) or a unique index,
  // copied into key; key is untouched otherwise.
  int queryCandidateKey(short& status, QRXPDbIndex& key, const QRXString& table,
                        const QRXString& schema, int commit);
  // 1 when the table space exists; the record is reset and filled.
  int queryTableSpace(short& status, QRXPDbTableSpace& tableSpace, const QRXString& name,
                      const QRXString& database, int commit);
  // 1 when the table is partitioned and every column of its key (read into
  // key) is among newColumns.
  int isPartitioningKeyOK(QRXPDbTable& table, const QRXPDbStringVector& newColumns,
                          QRXPDbIndex& key, int commit);

  // --- table creation --------------------------------------------------------
  // Each creates newTable (its schema is stripped in place) with the given
  // output and partitioning options, COMMENT ON TABLE for a remark that is
  // not empty, and commits when commit is set; a failure after the output
  // option check rolls back.
  short createTable(QRXPDbTable& newTable, const QRXPDbColumnDescrList& columns,
                    int outputOption, int partitioningOption, const QRXString& remark,
                    int commit);
  // Placed in basedOnTableSpace; key is a partitioning key handed over.
  short createTable(QRXPDbTable& newTable, const QRXPDbColumnDefVector& columns,
                    const QRXPDbIndex& key, const QRXPDbTableSpace& basedOnTableSpace,
                    int outputOption, int partitioningOption, const QRXString& remark,
                    int commit);
  // Placed like the based-on table, whose indexes are copied with output
  // option 2.
  short createTable(QRXPDbTable& newTable, const QRXPDbColumnDefVector& columns,
                    const QRXString& basedOnSchema, const QRXString& basedOnName,
                    int outputOption, int partitioningOption, const QRXString& remark,
                    int commit);
  // Whether to create (create 1) and whether the name exists, with the
  // existing object's record and the new table's full name; option 0 over an
  // existing object fails with 4771 before any statement.
  short checkOutputOption(int outputOption, QRXPDbTable& newTable, int& create, int& exists,
                          QRXPDbTable& existing, QRXString& fullName);
  // The column definition of a column descriptor of the table descriptor.
  short asColumnInfo(QRXPDbColumnDef& def, const QRXTarnexColumnDescr& column);
  short executeCreateTable(const QRXString& createTable, const QRXString& fullName,
                           const QRXString& remark);
  short activateNotLoggedInitially(const QRXPDbTable& table);
  // Key source 1 when the replaced table's partitioning key (read into key)
  // fits the new columns.
  short checkPartExisting(int& keySource, QRXPDbIndex& key, const QRXPDbTable& newTable,
                          int exists, QRXPDbTable& existing, const QRXPDbStringVector& newColumns,
                          const QRXPDbTableSpace& tableSpace);

  // --- index creation ----------------------------------------------------------
  // known: the index names taken in the table's schema, read on first use
  // and carried by the caller through a series of creations.
  short createIndex(const QRXPDbTable& table, QRXPDbIndex& index, QRXPDbStringVector& known);
  // mode 1: a plain index (neither UNIQUE nor primary key).
  short internalCreateIndex(const QRXPDbTable& table, QRXPDbIndex& index, int mode,
                            QRXPDbStringVector& known);
  // The first name "<start of name>_<k>" not in taken, within
  // max(length, 18) characters; also stored into name.
  QRXString createUniqueName(QRXString& name, QRXPDbStringVector taken);
  // Copies the indexes of the source table whose key columns are all among
  // newColumns (when given) onto newTable; a failed copy is a warning 2321
  // and a rollback.
  short alterTable(QRXPDbTable& newTable, const QRXPDbStringVector& newColumns,
                   const QRXString& sourceSchema, const QRXString& sourceName, int outputOption,
                   int commit);

  // --- the call-level interface ------------------------------------------
  // The status of a call result, raising its diagnostic (stmt may be
  // SQL_NULL_HANDLE).
  static short checkCliResult(SQLHANDLE henv, SQLHANDLE hdbc, SQLRETURN rc, SQLHANDLE stmt);
  // The code of a call-level data type; bitData 1 for the binary types.
  static int getTypeCodeOfCliType(int cliType, int& bitData);
  static int getTypeCodeOfCliType(int cliType);

  short doCommit();
  short doRollback();
  short allocStmt(SQLHANDLE& stmt);
  short freeStmt(SQLHANDLE stmt);
  short updateCurrentUser();
  short getCurrentUser(QRXString& user);
  // The schema, or the connection's user for an empty one; 0 or the status
  // of getCurrentUser.
  short ownerOrCurrentUser(const QRXString& schema, QRXString& owner);
  short executeSql(const QRXString& statement, int commit);

  bool queryTable(short& status, QRXPDbTable& table, int commit, const QRXString& sql,
                  int columns);
  short getNGNameUsingQuery(QRXPDbTable& table, int commit, const QRXString& sql);
  short getResultColumnDefs(QRXPDbColumnDefVector& defs, const QRXString& sql, int commit);
  short getColumnDefsUsingQuery(QRXPDbColumnDefVector& defs, int commit, const QRXString& sql,
                                int columns, const QRXPDbStringVector* wanted = nullptr);
  short getNamesUsingQuery(QRXPDbStringVector& names, int commit, const QRXString& sql);
  bool queryTableSpaceUsingQuery(short& status, QRXPDbTableSpace& tableSpace, int commit,
                                 const QRXString& sql, int columns);
  short getPartitioningKeyUsingQuery(QRXPDbIndex& key, int commit, const QRXString& sql);
  short getNodesUsingQuery(QRXPDbNodeVector& nodes, int commit, const QRXString& sql,
                           int columns);
  short getIndexesUsingQuery_GEHalm52(QRXPDbIndexVector& indexes, const QRXString& tableName,
                                      int commit, const QRXString& sql, int columns);
  short getIndexesUsingQuery(QRXPDbIndexVector& indexes, const QRXString& tableName, int commit,
                             const QRXString& sql, int columns);

 protected:
  // The class name of the trace and of refusals; the base's own operations
  // always name "QRXPDbManager".
  virtual const char* className() const { return kQRXPDbManagerName; }
  // Message 4799 with "<class>::<operation>.  <sentence>".
  short refuse(const char* operation, const char* sentence) const;
  static void trace(const char* cls, const char* operation, const char* text);
  static void traceReturn(const char* cls, const char* operation, short status);
  // Message number through the thread's instance (-2 without one).
  static short raise(short severity, int32_t number, const char* a1 = nullptr,
                     const char* a2 = nullptr, const char* a3 = nullptr);

  SQLHANDLE henv;
  SQLHANDLE hdbc;
  int supportsTableSpacesFlag = 0;
  int supportsDatabasesFlag = 0;
  int supportsPartitioningFlag = 0;
  int supportsNodeGroups = 0;
  int supportsUdts = 0;
  int bitDataByZeroCodePage = 1;
  int bitDataBy65535 = 0;
  int commitAfterDrop = 0;
  int supportsNotLoggedInitially = 0;
  int supportsActivateNLIFlag = 0;
  int supportsRandFlag = 0;
  int supportsLcaseUcaseFlag = 0;
  int supportsFullselectInsertFlag = 0;
  int avoidsCommitsFlag = 0;
  int supportsLinkvaneFlag = 0;
  int usesNewIndexCatalogFlag = 0;
  int maxColumnNameLength = 18;
  int partitionsByDefault = 0;
  int* avoidsRollbacksCell = nullptr;
  char* escapeCharCell = nullptr;
  int* supportsEscapeCharsCell = nullptr;
  QRXString* currentUser = nullptr;

 private:
  // Completes the index of the one-row-per-key-column form: its partitions
  // when asked, then appends it.
  short finishIndex(QRXPDbIndex& index, bool readPartitions, QRXPDbIndexVector& indexes);
  // The readers' prologue: a statement of their own (stmt) that runs sql
  // directly, or is prepared; each failure is traced under op with its text
  // (allocFailed null: not traced).
  short openStatement(SQLHANDLE& stmt, const char* op, const QRXString& sql,
                      const char* allocFailed, const char* runFailed, bool prepare = false);
  // The fetch of a one-row reader: false when there is no row (stmt freed,
  // the transaction ended when commit asks; no error) or the fetch failed.
  bool fetchSingleRow(short& status, SQLHANDLE& stmt, const char* op, int commit);
  // The index copy of alterTable without its commit, warning and rollback;
  // failed: the index whose creation failed ("unknown" before any).
  short copyIndexes(QRXPDbTable& newTable, const QRXPDbStringVector& newColumns,
                    const QRXString& sourceSchema, const QRXString& sourceName,
                    QRXString& failed);
  // The CREATE TABLE common to the three forms; basedOn is the based-on
  // table (form 3), basedOnTableSpace the based-on table space (form 2).
  short createTableCommon(const char* traceName, QRXPDbTable& newTable,
                          const QRXPDbColumnDescrList* descriptors,
                          const QRXPDbColumnDefVector* definitions, const QRXPDbIndex* handedKey,
                          const QRXPDbTableSpace* basedOnTableSpace, const QRXString* basedOnSchema,
                          const QRXString* basedOnName, int outputOption, int partitioningOption,
                          const QRXString& remark, int commit);
};

#endif
