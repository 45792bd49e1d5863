// The table descriptor's database adapter: its choice for the connection's
// product and release, the column check before inserts, the partitioning
// key, and tables and indexes created placed like another table.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "QRXMsg.h"
#include "QRXPDbManager.h"
#include "QRXPDbReleases.h"
#include "QRXPDbZentor.h"
#include "QRXSqlScriptMessages.h"
#include "QRXSqlScriptSupport.h"
#include "QRXTarnexTableDescr.h"

namespace {

using qrxsql::trace;
void trace(const std::string& text) { trace(text.c_str()); }

// Turns the descriptor's nullable char texts into strings, so null and empty both become an empty
// string and names can be compared with ==.
QRXString text(const char* s) { return QRXString(s ? s : ""); }

// A linear scan with exact equality: "Id" and "ID" are different names here, in keeping with the
// delimited identifiers of the statements.
bool contains(const QRXPDbStringVector& list, const QRXString& name) {
  for (const QRXString& s : list)
    if (s == name) return true;
  return false;
}

// The decimal number of the two characters at pos of a release text
// "vv.rr.mmmm"; 0 when they are not digits.
int releaseNumber(const char* release, size_t pos) {
  // The length is tested before a character is read, so null or a text too short for the two
  // digits gives 0. For "05.02.0001", pos 0 yields 5 and pos 3 yields 2. For "5.2", pos 0 meets
  // the dot and yields 0.
  if (!release || std::strlen(release) < pos + 2) return 0;
  int value = 0;
  for (size_t i = pos; i < pos + 2; ++i) {
    const char c = release[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Product names are compared exactly and decided first; the release then selects the class for the
// remaining products. A null product counts as an empty name and goes on to the switch.
std::shared_ptr<QRXPDbManager> chooseAdapter(const char* product, const char* release,
                                             SQLHANDLE env, SQLHANDLE dbc) {
  const int major = releaseNumber(release, 0);
  const int minor = releaseNumber(release, 3);
  const std::string name = product ? product : "";
  if (name == "TARNEX/SARVO BRISK") {
    if (major == 1 && minor == 2) return std::make_shared<QRXPDbBriskVersion12>(env, dbc);
    return std::make_shared<QRXPDbBriskVersion11>(env, dbc);
  }
  if (name == "TARNEX") return std::make_shared<QRXPDbZentor>(env, dbc);
  // Minor matters only for major 5: "05.02" takes the 52 class, "05.01" the plain 5 class. Other
  // majors, including the 0 of an unreadable release, end in the default, so a new major needs its
  // own case to be treated differently.
  switch (major) {
    case 1:
      return std::make_shared<QRXPDbKorvVersion1>(env, dbc);
    case 2:
      return std::make_shared<QRXPDbKorvVersion2>(env, dbc);
    case 5:
      if (minor == 2) return std::make_shared<QRXPDbHalmVersion52>(env, dbc);
      return std::make_shared<QRXPDbHalmVersion5>(env, dbc);
    default:
      return std::make_shared<QRXPDbHalmVersion6>(env, dbc);
  }
}

// 0 after reporting that the descriptor has no adapter.
int noAdapter(const char* operation) {
  QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgTrace,
                    (std::string("QRXTarnexTableDescr::") + operation +
                     ": the table descriptor has no database adapter.")
                        .c_str());
  return 0;
}

// Decides by the server name of the two connections, not by their identity, so two separate
// connections with equal names count as one database. A missing connection on either side gives
// false, which sends the callers down their path for another database.
bool sameDatabase(const QRXTarnexDatabaseDescrCS* a, const QRXTarnexDatabaseDescrCS* b) {
  if (!a || !b) return false;
  const char* x = a->getDbServer();
  const char* y = b->getDbServer();
  return std::strcmp(x ? x : "", y ? y : "") == 0;
}

}  // namespace

// Must succeed before the table and index operations of the base class are used, since they test
// mvPDbManager first. Calling it again replaces the previous adapter.
int QRXTarnexTableDescrCS::initPDbManager() {
  trace("QRXTarnexTableDescrCS::initPDbManager begin.");
  // An adapter needs the connection it talks through.
  if (mvConnection == nullptr || mvConnection->getHdbc() == SQL_NULL_HANDLE) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgTrace,
                      "QRXTarnexTableDescrCS::initPDbManager: the table descriptor has no database connection.");
    trace("QRXTarnexTableDescrCS::initPDbManager end.");
    return 0;
  }
  try {
    mvPDbManager = chooseAdapter(mvConnection->getDbProdName(), mvConnection->getDbProdRelease(),
                                 mvConnection->getHenv(), mvConnection->getHdbc());
  } catch (const std::bad_alloc&) {
    // The exception leaves the assignment undone, so an adapter from an earlier call would still
    // be in place. Dropping it makes later operations fail instead of working with the old choice.
    mvPDbManager.reset();
    trace("QRXTarnexTableDescrCS::initPDbManager end.");
    return 0;
  }
  trace("QRXTarnexTableDescrCS::initPDbManager end.");
  return 1;
}

// Works in two passes over the table's column definitions: first from descriptor to table, then
// from table to descriptor. With table columns A (not null), B (nullable) and C (not null), a
// descriptor of A and B passes the first pass and fails at C in the second.
int QRXTarnexTableDescr::checkColumnsForInsert() {
  if (!mvPDbManager) return noAdapter("checkColumnsForInsert");
  const QRXString schema = text(mvSchema);
  const QRXString table = text(mvTableName);
  QRXPDbColumnDefVector defs;
  if (mvPDbManager->getColumnDefs(defs, table, schema, 0) < 0) return 0;
  const int count = getColumnCount();
  // With more descriptor columns than table columns the insert cannot match, so this is reported
  // before names are compared.
  if (static_cast<int>(defs.size()) < count) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgInsertTooFewColumns, schema.c_str(),
                      table.c_str());
    return 0;
  }
  QRXPDbStringVector names;
  for (int i = 0; i < count; ++i) {
    const QRXString name = text(getColumn(i)->getName());
    names.push_back(name);
    bool found = false;
    for (const QRXPDbColumnDef& def : defs)
      if (def.name == name) found = true;
    if (!found) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgInsertColumnMissing, name.c_str(),
                        schema.c_str(), table.c_str());
      return 0;
    }
  }
  // Looks for columns the insert would leave out; such a column is acceptable only when it is
  // nullable. It relies on names being complete, which the loop above ensures by returning at the
  // first missing column.
  for (const QRXPDbColumnDef& def : defs) {
    if (def.nullable || contains(names, def.name)) continue;
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgInsertColumnNotNull, def.name.c_str(),
                      schema.c_str(), table.c_str());
    return 0;
  }
  return 1;
}

int QRXTarnexTableDescr::determinePartitioningKey() {
  trace("QRXTarnexTableDescr::determinePartitioningKey() begin.");
  // Cleared before anything can fail, so a key from an earlier call does not survive an early
  // return.
  mvPartitioningKey = QRXPDbIndex();
  if (!mvPDbManager) return noAdapter("determinePartitioningKey");
  if (mvPDbManager->supportsPartitioning()) {
    QRXPDbTable table;
    short status = 0;
    const int found = mvPDbManager->queryTable(status, table, text(mvTableName), text(mvSchema), 0);
    // A table that is not found or not partitioned is no error: the key stays empty and the result
    // is 1. Callers therefore have to test for an empty key themselves.
    if (status >= 0 && found && table.partitioned)
      status = mvPDbManager->getPartitioningKey(table, mvPartitioningKey, 0);
    if (status < 0) {
      trace("QRXTarnexTableDescr::determinePartitioningKey() end with error.");
      return 0;
    }
  }
  trace("QRXTarnexTableDescr::determinePartitioningKey() end.");
  return 1;
}

// Rereads this table's key on each call and so overwrites mvPartitioningKey. The result 0 covers
// three cases: the key could not be read, it is empty, or input lacks one of its columns.
int QRXTarnexTableDescr::outPartKeyInInputTable(const QRXTarnexTableDescr& input) {
  if (!determinePartitioningKey()) return 0;
  QRXPDbStringVector names;
  for (int i = 0; i < input.getColumnCount(); ++i) names.push_back(text(input.getColumn(i)->getName()));
  if (mvPartitioningKey.columns.empty()) {
    trace("QRXTarnexTableDescr::outPartKeyInInputTable() key field  is not in input fields.");
    return 0;
  }
  for (const QRXPDbIndexColumn& column : mvPartitioningKey.columns) {
    if (contains(names, column.name)) continue;
    trace(std::string("QRXTarnexTableDescr::outPartKeyInInputTable() key field ") +
          column.name.c_str() + " is not in input fields.");
    return 0;
  }
  trace("QRXTarnexTableDescr::outPartKeyInInputTable() all key fields are part of input fields.");
  return 1;
}

// The empty key needs its own test, because the loop below would otherwise run zero times and
// return 1.
int QRXTarnexTableDescr::partitioningKeyInFields(const QRXPDbStringVector& fields) {
  if (!determinePartitioningKey() || mvPartitioningKey.columns.empty()) return 0;
  for (const QRXPDbIndexColumn& column : mvPartitioningKey.columns)
    if (!contains(fields, column.name)) return 0;
  return 1;
}

// Adds names at the end and keeps the existing order: fields A, C with key B, C becomes A, C, B.
// An empty key leaves fields unchanged and still returns 1.
int QRXTarnexTableDescr::appendPartitioningKey(QRXPDbStringVector& fields) {
  if (!determinePartitioningKey()) return 0;
  for (const QRXPDbIndexColumn& column : mvPartitioningKey.columns) {
    if (contains(fields, column.name)) continue;
    fields.push_back(column.name);
    trace(std::string("QRXTarnexTableDescr::appendPartitioningKey() field ") +
          column.name.c_str() + " added to output fields.");
  }
  return 1;
}

// Takes one of three paths: basedOn on the same database, basedOn on another one, or no basedOn.
// They share status, where a negative value means failure and stops the steps that follow.
int QRXTarnexTableDescr::createTablePDb(const QRXPDbStringVector& fields,
                                        QRXTarnexTableDescr* basedOn) {
  trace("Begin QRXTarnexTableDescr::createTablePDb");
  if (!mvPDbManager) return noAdapter("createTablePDb");
  QRXPDbManager& db = *mvPDbManager;
  QRXPDbTable table;
  table.name = text(mvTableName);
  table.schema = text(mvSchema);
  table.type = 'T';
  table.tableSpace = mvCreateTableSpace;
  table.database = mvCreateDatabase;
  const int outputOption = mvAppend == 1 ? QRX_APPEND_TO_TABLE : QRX_REPLACE_TABLE;
  const QRXString remark;
  // Passed to the createTable calls so that an adapter which avoids commits gets 0.
  const int commit = db.avoidsCommits() ? 0 : 1;
  short status = 0;

  QRXPDbColumnDefVector defs;
  if (basedOn) {
    // Stops at the first column that cannot be converted. Its incomplete definition is already in
    // defs, but the negative status keeps defs from being used.
    for (int i = 0; i < getColumnCount() && status >= 0; ++i) {
      QRXPDbColumnDef def;
      status = db.asColumnInfo(def, *getColumn(i));
      defs.push_back(def);
    }
  }
  const QRXString basedOnSchema = basedOn ? text(basedOn->mvSchema) : QRXString();
  const QRXString basedOnName = basedOn ? text(basedOn->mvTableName) : QRXString();
  if (status < 0) {
    // reported by asColumnInfo
  } else if (basedOn && sameDatabase(mvConnection, basedOn->mvConnection)) {
    // On the same database the adapter receives just the name of the model table; no placement or
    // key is read here.
    status = db.createTable(table, defs, basedOnSchema, basedOnName, outputOption, 1, remark,
                            commit);
  } else if (basedOn) {
    QRXPDbManager* other = basedOn->mvPDbManager.get();
    if (!other) return noAdapter("createTablePDb");
    QRXPDbTable source;
    // The model table is looked up through its own descriptor's adapter, because db talks to a
    // different database.
    const int found = other->queryTable(status, source, basedOnName, basedOnSchema, 0);
    if (status >= 0 && !found) {
      // Nothing to be placed like: a failure, as on the same database.
      status = QRXMsg::exception(QRX_SEV_ERROR, QRX_PPL, QRX_PDB_MSG_TABLE_MISSING,
                                 basedOnSchema.c_str(), basedOnName.c_str());
    }
    if (status >= 0) {
      QRXPDbTableSpace placement;
      placement.name = source.tableSpace;
      placement.database = source.database;
      placement.partitioned = source.partitioned;
      placement.numPartitions = source.numPartitions;
      // The placement takes table space and database from the source, while table keeps the values
      // the caller set in mvCreateTableSpace and mvCreateDatabase.
      if (table.nodeGroup.empty()) table.nodeGroup = source.nodeGroup;
      QRXPDbIndex key;
      int partitioning = 0;
      // Partitioning is 0 when the target's adapter does not support it. When both sides support
      // it and the source is partitioned, the source's key is read and the flag is 1. Otherwise
      // the flag depends on a table that already exists under the target name: it is 1 only if
      // that table's key columns are all columns of basedOn.
      if (!db.supportsPartitioning()) {
        partitioning = 0;
      } else if (other->supportsPartitioning() && source.partitioned) {
        status = other->getPartitioningKey(source, key, 0);
        partitioning = 1;
      } else {
        // A failed existence check (reported) ends the creation.
        const int exists = db.checkTableExists(status, table.name, table.schema, 0);
        partitioning = exists && status >= 0 && outPartKeyInInputTable(*basedOn) ? 1 : 0;
      }
      if (status >= 0)
        status = db.createTable(table, defs, key, placement, outputOption, partitioning, remark,
                                commit);
    }
  } else {
    QRXPDbColumnDescrList columns;
    // The list holds the descriptor's own column pointers; ownership stays with the descriptor.
    for (int i = 0; i < getColumnCount(); ++i) columns.push_back(getColumn(i));
    // A failed existence check (reported) ends the creation.
    const int exists = db.checkTableExists(status, table.name, table.schema, 0);
    if (status >= 0) {
      // The key can only come from a table that already exists, so existence is tested first and
      // the && skips the key lookup for a new table.
      const int partitioning = exists && partitioningKeyInFields(fields) ? 1 : 0;
      status = db.createTable(table, columns, outputOption, partitioning, remark, commit);
    }
  }
  // Runs after a successful creation on whichever path. Its status replaces the earlier one, so a
  // failure here makes the method return 0 although createTable succeeded.
  if (status >= 0 && db.supportsActivateNLI()) status = db.activateNotLoggedInitially(table);
  trace("End QRXTarnexTableDescr::createTablePDb, returncode: " + std::to_string(status));
  return status < 0 ? 0 : 1;
}

// Returns the adapter's status rather than 1 or 0: a negative value marks a failed lookup,
// alterTable or commit. When the table is not found, no index is made.
int QRXTarnexTableDescr::createIndexPDb(QRXTarnexTableDescr* basedOn) {
  trace("QRXTarnexTableDescr::createIndexPDb begin.");
  if (!mvPDbManager) return noAdapter("createIndexPDb");
  QRXPDbManager& db = *mvPDbManager;
  const QRXString schema = text(mvSchema);
  const QRXString name = text(mvTableName);
  const int commit = db.avoidsCommits() ? 0 : 1;
  short status = 0;
  QRXPDbTable table;
  const int found = db.queryTable(status, table, name, schema, 0);
  QRXPDbIndexVector toCreate;
  if (status >= 0 && found) {
    if (basedOn && sameDatabase(mvConnection, basedOn->mvConnection)) {
      QRXPDbStringVector columns;
      for (int i = 0; i < getColumnCount(); ++i) columns.push_back(text(getColumn(i)->getName()));
      // On the same database alterTable does the whole job from the model's name, so toCreate
      // stays empty and the loop below does nothing.
      status = db.alterTable(table, columns, text(basedOn->mvSchema), text(basedOn->mvTableName),
                             mvAppend == 1 ? QRX_APPEND_TO_TABLE : QRX_REPLACE_TABLE, commit);
    } else {
      QRXPDbIndexVector existing;
      status = db.getIndexes(existing, name, schema, 0);
      // A table that already has at least one index gets no more, so calling this again does not
      // add the definitions a second time.
      if (status >= 0 && existing.empty()) {
        if (!basedOn) {
          toCreate = mvIndexDefinitions;
        } else if (QRXPDbManager* other = basedOn->mvPDbManager.get()) {
          QRXPDbIndexVector source;
          status = other->getIndexes(source, text(basedOn->mvTableName), text(basedOn->mvSchema),
                                     0);
          if (status >= 0 && !source.empty()) toCreate.push_back(source.front());
        } else {
          return noAdapter("createIndexPDb");
        }
      }
    }
  }
  QRXPDbStringVector known;
  // On a failed lookup toCreate is still empty, so the loop does not run and the negative status
  // reaches the caller.
  for (QRXPDbIndex& index : toCreate) {
    if (db.createIndex(table, index, known) < 0) {
      // The failed index is reported as a warning; the others are still made.
      QRXMsg::ignorePreviousError();
      QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, QRX_PDB_MSG_INDEX_COPY, index.name.c_str(),
                        table.schema.c_str(), table.name.c_str());
      // Keeps a failed index from deciding the result, in line with its being reported as a
      // warning only.
      status = 0;
    } else if (commit) {
      // Kept before the next one, whose failure rolls back.
      status = db.doCommit();
    }
  }
  trace("QRXTarnexTableDescr::createIndexPDb end " + std::to_string(status));
  return status;
}
