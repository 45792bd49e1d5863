// Table and index creation that every adapter shares: the output options,
// the placement of a new table, its partitioning key, CREATE TABLE with the
// product's clauses and its comment, drops, ACTIVATE NOT LOGGED INITIALLY,
// CREATE INDEX with names kept unique in the schema, and copying the
// indexes of one table onto another.
//
// A creation is one transaction on the adapter's connection: nothing is
// committed before its end (a drop with commitAfterDrop aside), a failure
// after the output-option check rolls back, and the commit flag decides
// whether a success is committed here or left to the caller.
#include <algorithm>
#include <string>
#include <vector>

#include "QRXMsg.h"
#include "QRXPDbManager.h"
#include "QRXSqlText.h"
#include "QRXTarnexTableDescr.h"

namespace {

QRXString pdbcNumber(long value) { return QRXString(std::to_string(value).c_str()); }

// stripBlanks works in place, so the copy keeps the caller's string as it was.
QRXString pdbcStripped(const QRXString& text) {
  QRXString s(text);
  s.stripBlanks();
  return s;
}

// "schema"."name", or "name" alone for an empty schema.
QRXString pdbcQualified(const QRXString& schema, const QRXString& name) {
  // The schema is stripped before the test, so one made only of blanks counts as empty and yields
  // the bare name. The name itself is delimited as it stands.
  const QRXString owner = pdbcStripped(schema);
  QRXString out;
  if (!owner.empty()) out = qrxDelimitIdentifier(owner.c_str()) + ".";
  out += qrxDelimitIdentifier(name.c_str());
  return out;
}

bool pdbcContains(const QRXPDbStringVector& names, const QRXString& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// An unset type, the zero character, becomes an empty string rather than a string holding a NUL,
// so messages and traces simply show nothing there.
QRXString pdbcChar(char c) { return QRXString(&c, c ? 1 : 0); }

// The input lines of a creation's trace, labels padded so that the " = "
// signs line up.
QRXString pdbcInputLines(const std::vector<std::pair<const char*, QRXString>>& lines) {
  // The width is that of the longest label in this call. With "aBasedOnTableSpace.database" (27
  // characters) in the list, "Commit" (6) is padded with 21 blanks.
  size_t width = 0;
  for (const auto& l : lines) width = std::max(width, std::string(l.first).size());
  QRXString out("Input parameters:");
  for (const auto& l : lines) {
    std::string label(l.first);
    label.resize(width, ' ');
    out += QRXString("\n  ") + label.c_str() + " = " + l.second;
  }
  return out;
}

}  // namespace

// --- base bodies of the virtual operations ------------------------------------------

short QRXPDbManager::dropTableView(const QRXPDbTable& table, int commit) {
  const char* const op = "dropTableView";
  const QRXString name = pdbcQualified(table.schema, table.name);
  // Only views and tables can be dropped here. Any other type is refused before a statement is
  // built, since the type also picks the keyword after DROP.
  if (table.type != 'V' && table.type != 'T') {
    traceReturn(kQRXPDbManagerName, op, -2);
    return raise(QRX_SEV_ERROR, QRX_PDB_MSG_DROP_TYPE, name.c_str(), pdbcChar(table.type).c_str());
  }
  const QRXString sql = QRXString("DROP ") + (table.type == 'V' ? "VIEW " : "TABLE ") + name;
  const short status = executeSql(sql, commit);
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

// An empty column list gives an empty text and status 0, so a caller can append the result
// unconditionally. The leading blank separates the clause from what precedes it: columns A and B
// give a blank, then PARTITIONING KEY("A", "B" ).
short QRXPDbManager::getPKeyString(const QRXPDbIndex& key, QRXString& text) {
  text = QRXString();
  if (key.columns.empty()) return 0;
  text = " PARTITIONING KEY(";
  for (size_t i = 0; i < key.columns.size(); ++i) {
    if (i) text += ", ";
    text += qrxDelimitIdentifier(key.columns[i].name.c_str());
  }
  text += " )";
  trace(kQRXPDbManagerName, "getPKeyString",
        (QRXString("Partitioning key string:  ") + text).c_str());
  return 0;
}

short QRXPDbManager::checkTableSpace(QRXPDbTable& newTable, int, QRXPDbTableSpace&,
                                     const QRXPDbTable&, QRXPDbTableSpace& tableSpace) {
  const char* const op = "checkTableSpace";
  short status = 0;
  // Returns both when the table space was found and when the query failed. Past this point the
  // query worked but found nothing, so status is not negative.
  if (queryTableSpace(status, tableSpace, newTable.tableSpace, newTable.database, 0) ||
      status < 0) {
    traceReturn(kQRXPDbManagerName, op, status);
    return status;
  }
  // With this flag a missing table space is only traced. The non-negative status of the query is
  // returned and createTableCommon goes on; without the flag the error stops it before anything is
  // dropped.
  if (supportsLinkvaneFlag) {
    trace(kQRXPDbManagerName, op,
          "Tablespace does not exist. Processing is not stopped, because maybe Linkvane is used");
  } else {
    status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TABLE_SPACE_MISSING,
                   qrxDelimitIdentifier(newTable.tableSpace.c_str()).c_str());
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

// Runs after the search for a key. A key that was found (keySource not 0) leaves the partition
// fields alone; otherwise they are set to what the product does without a key. Clearing
// partitioned here also makes createTableCommon skip createPartitioningKey.
short QRXPDbManager::checkPartDefault(QRXPDbTable& newTable, int keySource,
                                      QRXPDbTableSpace& tableSpace) {
  if (keySource != 0) return 0;
  if (!partitionsByDefault) {
    newTable.partitioned = 0;
    newTable.numPartitions = 0;
  } else if (supportsTableSpacesFlag && tableSpace.numPartitions == 1) {
    newTable.partitioned = 0;
  }
  return 0;
}

short QRXPDbManager::internalDropTableView(QRXPDbTable&, int, const QRXPDbTable& existing,
                                           QRXPDbTableSpace&) {
  // Drops the object under the type the catalog query reported, so a view in the way is dropped as
  // a view. When commitAfterDrop is set, the drop is committed at once and a later rollback cannot
  // bring the old object back.
  return dropTableView(existing, commitAfterDrop);
}

// --- table creation -------------------------------------------------------------------

short QRXPDbManager::asColumnInfo(QRXPDbColumnDef& def, const QRXTarnexColumnDescr& column) {
  int bitData = 0;
  // The type is found in two steps, from the CLI type to this product's code and from the code to
  // its name. bitData is set on the way and later becomes the 'B' mark of the column definition.
  const int code = getTypeCodeOfCliType(column.getSqlType(), bitData);
  const QRXString typeName = code == QRXPDB_NONE ? QRXString() : getTypeName(code);
  // A type this product has no name for cannot be written either.
  if (typeName.empty()) return refuse("asColumnInfo", "The column's data type cannot be determined.");
  // The descriptor may return null for a column without a distinct type; the empty string lets the
  // test below cover both cases. A distinct type is passed as 'T' with its own schema and name, a
  // built-in one as 'S' with an empty schema and the built-in name.
  const char* distinct = column.getDistinctTypeName() ? column.getDistinctTypeName() : "";
  const bool isDistinct = *distinct != 0;
  buildColumnDef(def, column.getName(), typeName.c_str(), column.getLength(), column.getScale(),
                 column.getNulls(), bitData ? 'B' : 0, isDistinct ? 'T' : 'S',
                 isDistinct ? column.getDistinctTypeSchema() : "",
                 isDistinct ? distinct : typeName.c_str());
  return 0;
}

// Decides what happens to an object that already has the new table's name. create tells the caller
// whether to build a table, and exists together with existing tells it what to drop first. When
// appending to a table that is there, create is 0 and nothing further is done; when appending to a
// view of that name, both are 1 and the view gives way to a table.
short QRXPDbManager::checkOutputOption(int outputOption, QRXPDbTable& newTable, int& create,
                                       int& exists, QRXPDbTable& existing, QRXString& fullName) {
  const char* const op = "checkOutputOption";
  create = 1;
  exists = 0;
  short status = 0;
  newTable.schema.stripBlanks();
  fullName = pdbcQualified(newTable.schema, newTable.name);
  if (outputOption == QRX_APPEND_TO_TABLE) {
    if (newTable.type == 'V') {
      status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_APPEND_TO_VIEW, newTable.schema.c_str(),
                     newTable.name.c_str(), "V");
    } else {
      exists = queryTable(status, existing, newTable.name, newTable.schema, 0);
      if (status >= 0 && exists) {
        if (existing.type != 'V')
          create = 0;
        else
          trace(kQRXPDbManagerName, op,
                "Output data exists as a View.  Since the QRX_APPEND_TO_TABLE option was "
                "specified, we will drop the existing view and create a table.");
      }
    }
  } else if (newTable.type == 'T') {
    // An existing object is an error only for QRX_CREATE_NEW_TABLE. Under the other options that
    // get here, exists stays set and create stays 1, which makes createTableCommon drop the object
    // and build the table anew.
    exists = queryTable(status, existing, newTable.name, newTable.schema, 0);
    if (status >= 0 && exists && outputOption == QRX_CREATE_NEW_TABLE)
      status = QRXMsg::exception(QRX_SEV_ERROR, QRX_PPL, QRX_PDB_MSG_OBJECT_EXISTS,
                                 fullName.c_str(), pdbcChar(existing.type).c_str());
  } else {
    traceReturn(kQRXPDbManagerName, op, -2);
    status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TABLE_TYPE, pdbcChar(newTable.type).c_str());
  }
  if (status >= 0 && create) {
    // The new table goes where the object it replaces was.
    if (supportsTableSpacesFlag) {
      // The old table space is reused only if the caller named none, the old object is a table and
      // excludesTableSpaceReuse does not object. A view is left out because it has no storage of
      // its own to take over.
      if (newTable.tableSpace.empty() && exists && existing.type == 'T' &&
          excludesTableSpaceReuse(existing.database, existing.tableSpace) == 0) {
        newTable.tableSpace = existing.tableSpace;
        // A database given by the caller wins over the old one, while the node group is taken
        // along with the table space it belongs to.
        if (newTable.database.empty()) newTable.database = existing.database;
        newTable.nodeGroup = existing.nodeGroup;
      }
    } else if (supportsNodeGroups && newTable.nodeGroup.empty()) {
      newTable.nodeGroup = exists ? existing.nodeGroup : QRXString();
    }
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

// COMMENT ON TABLE needs the table to exist, so it runs second and only if the creation worked.
// Both statements run with commit 0, so a failed comment lets the caller roll the table back as
// well.
short QRXPDbManager::executeCreateTable(const QRXString& createTable, const QRXString& fullName,
                                        const QRXString& remark) {
  short status = executeSql(createTable, 0);
  if (status >= 0 && !remark.empty())
    status = executeSql(QRXString("COMMENT ON TABLE ") + fullName + " IS " +
                            sql4Literal(remark, QRXPDB_NONE),
                        0);
  return status;
}

short QRXPDbManager::activateNotLoggedInitially(const QRXPDbTable& table) {
  const char* const op = "activateNotLoggedInitially";
  short status;
  if (!supportsActivateNLIFlag) {
    status = refuse(op, "The ACTIVATE NOT LOGGED INITIALLY clause is not supported by this Db "
                        "Manager.");
  } else if (table.type == 'T') {
    // Commit 0 matters here: the clause holds for the current unit of work, so a commit would end
    // its effect before the caller has written any rows.
    status = executeSql(QRXString("ALTER ") + "TABLE " + pdbcQualified(table.schema, table.name) +
                            " ACTIVATE NOT LOGGED INITIALLY",
                        0);
  } else {
    traceReturn(kQRXPDbManagerName, op, -2);
    status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TABLE_TYPE, pdbcChar(table.type).c_str());
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

short QRXPDbManager::checkPartExisting(int& keySource, QRXPDbIndex& key, const QRXPDbTable&,
                                       int exists, QRXPDbTable& existing,
                                       const QRXPDbStringVector& newColumns,
                                       const QRXPDbTableSpace& tableSpace) {
  // The key of the table being replaced is the last choice, looked at only when neither a handed
  // key nor a based-on table has supplied one.
  if (keySource != 0 || !exists || !existing.partitioned) return 0;
  // A key that is not taken is not kept: the product's default applies.
  QRXPDbIndex candidate;
  // The old key must consist of columns the new table also has and, where table spaces are
  // supported, suit the one chosen for it. Failing this is no error; keySource stays 0 and
  // checkPartDefault decides.
  if (isPartitioningKeyOK(existing, newColumns, candidate, 0) &&
      (!supportsTableSpacesFlag || fitsTableSpace(candidate, tableSpace))) {
    keySource = 1;
    key = candidate;
  }
  return 0;
}

short QRXPDbManager::createTable(QRXPDbTable& newTable, const QRXPDbColumnDescrList& columns,
                                 int outputOption, int partitioningOption,
                                 const QRXString& remark, int commit) {
  // This form passes descriptors instead of finished definitions, so asColumnInfo turns each
  // column into the product's clause during the creation.
  return createTableCommon("createTable with NO based on information", newTable, &columns,
                           nullptr, nullptr, nullptr, nullptr, nullptr, outputOption,
                           partitioningOption, remark, commit);
}

short QRXPDbManager::createTable(QRXPDbTable& newTable, const QRXPDbColumnDefVector& columns,
                                 const QRXPDbIndex& key, const QRXPDbTableSpace& basedOnTableSpace,
                                 int outputOption, int partitioningOption,
                                 const QRXString& remark, int commit) {
  // The key and the table space go together: createTableCommon recognises this form by the table
  // space pointer and then reads the key without a null check.
  return createTableCommon("createTable using 'based on' table space", newTable, nullptr,
                           &columns, &key, &basedOnTableSpace, nullptr, nullptr, outputOption,
                           partitioningOption, remark, commit);
}

short QRXPDbManager::createTable(QRXPDbTable& newTable, const QRXPDbColumnDefVector& columns,
                                 const QRXString& basedOnSchema, const QRXString& basedOnName,
                                 int outputOption, int partitioningOption,
                                 const QRXString& remark, int commit) {
  // Only this form takes placement, key and, when appending, indexes from another table. The
  // based-on table must exist or the creation is refused.
  return createTableCommon("createTable using 'based on' table", newTable, nullptr, &columns,
                           nullptr, nullptr, &basedOnSchema, &basedOnName, outputOption,
                           partitioningOption, remark, commit);
}

// Shared body of the three createTable forms. Exactly one of descriptors and definitions is given,
// and the based-on pointers select the form. The order is fixed: settle the output option and
// placement, build the column clauses, choose the key, and only then drop and create. Everything
// that can be refused early is thus refused while the old object still exists.
short QRXPDbManager::createTableCommon(const char* op, QRXPDbTable& newTable,
                                       const QRXPDbColumnDescrList* descriptors,
                                       const QRXPDbColumnDefVector* definitions,
                                       const QRXPDbIndex* handedKey,
                                       const QRXPDbTableSpace* basedOnTableSpace,
                                       const QRXString* basedOnSchema,
                                       const QRXString* basedOnName, int outputOption,
                                       int partitioningOption, const QRXString& remark,
                                       int commit) {
  const bool tableSpaceForm = basedOnTableSpace != nullptr;
  const bool tableForm = basedOnName != nullptr;
  {
    std::vector<std::pair<const char*, QRXString>> lines = {
        {"aNewTable.schema", newTable.schema},
        {"aNewTable.name", newTable.name},
        {"aNewTable.type", pdbcChar(newTable.type)},
        {"aNewTable.database", newTable.database},
        {"aNewTable.tablespace", newTable.tableSpace},
        {"aNewTable.ngName", newTable.nodeGroup},
        {"aNewTableColList count",
         pdbcNumber(static_cast<long>(descriptors ? descriptors->size() : definitions->size()))},
    };
    if (tableSpaceForm) {
      QRXString key("< ");
      for (const QRXPDbIndexColumn& c : handedKey->columns) key += c.name + " ";
      key += ">";
      lines.push_back({"aPartitioningKey", key});
      lines.push_back({"aBasedOnTableSpace.database", basedOnTableSpace->database});
      lines.push_back({"aBasedOnTableSpace.name", basedOnTableSpace->name});
    }
    if (tableForm) {
      lines.push_back({"aBasedOnTableSchema", *basedOnSchema});
      lines.push_back({"aBasedOnTableName", *basedOnName});
    }
    lines.push_back({"Output option", pdbcNumber(outputOption)});
    lines.push_back({"Partitioning option", pdbcNumber(partitioningOption)});
    lines.push_back({"New table's remark", remark});
    lines.push_back({"Commit", pdbcNumber(commit)});
    trace(kQRXPDbManagerName, op, pdbcInputLines(lines).c_str());
  }
  // Every return goes through here, so the trace shows newTable as the caller will see it,
  // including placement filled in on the way.
  auto finish = [&](short status) {
    trace(kQRXPDbManagerName, op,
          (QRXString("Output parameters:\n  aNewTable.schema = ") + newTable.schema +
           "\n  aNewTable.name = " + newTable.name + "\n  aNewTable.database = " +
           newTable.database + "\n  aNewTable.tablespace = " + newTable.tableSpace +
           "\n  aNewTable.ngName = " + newTable.nodeGroup + "\n  aNewTable.partitioned = " +
           pdbcNumber(newTable.partitioned) + "\n  aNewTable.numPartitions = " +
           pdbcNumber(newTable.numPartitions))
              .c_str());
    traceReturn(kQRXPDbManagerName, op, status);
    return status;
  };
  // Used from the choice of the key onwards. Earlier returns use finish directly, since up to
  // there the catalog was only read. The rollback covers the whole connection, including
  // uncommitted work the caller did before.
  auto fail = [&](short status) {
    doRollback();
    return finish(status);
  };

  // Output option: nothing is changed up to the placement.
  newTable.partitioned = 0;
  // The partition fields are results, not input: whatever the caller left in them is cleared and
  // they are set again from the placement below.
  newTable.numPartitions = 0;
  int create = 0, exists = 0;
  QRXPDbTable existing;
  QRXString fullName;
  short status = checkOutputOption(outputOption, newTable, create, exists, existing, fullName);
  // A status of 0 with create 0 is a success: the table to append to is already there and stays
  // untouched.
  if (status < 0 || !create) return finish(status);

  QRXPDbTable basedOn;
  if (tableForm) {
    if (!queryTable(status, basedOn, *basedOnName, *basedOnSchema, 0)) {
      // A query that fails has its own status, which is kept. Only a query that worked and found
      // nothing is turned into the missing-table error.
      if (status >= 0)
        status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_TABLE_MISSING, basedOnSchema->c_str(),
                       basedOnName->c_str());
      return finish(status);
    }
    // Runs after checkOutputOption, so the placement of a replaced table may already be in
    // newTable when that of the based-on table is considered.
    status = inheritPlacement(newTable, basedOn);
    if (status < 0) return finish(status);
  }

  QRXPDbTableSpace tableSpace;
  if (supportsTableSpacesFlag) {
    if (newTable.tableSpace.empty()) {
      newTable.partitioned = 0;
    } else {
      QRXPDbTableSpace productTableSpace;
      if (tableSpaceForm) productTableSpace = *basedOnTableSpace;
      // The old table handed on is the based-on table if there is one, an empty one in the table
      // space form, and otherwise the object found under the new name.
      const QRXPDbTable oldTable = tableForm ? basedOn : tableSpaceForm ? QRXPDbTable() : existing;
      status = checkTableSpace(newTable, partitioningOption, productTableSpace, oldTable,
                               tableSpace);
      if (status < 0) return finish(status);
      // Partitioning follows from the table space, not from the caller's wish; partitioningOption
      // only decides below whether a key is chosen and created.
      if (tableSpace.partitioned) {
        newTable.partitioned = 1;
        newTable.numPartitions = tableSpace.numPartitions;
      }
    }
  } else if (supportsNodeGroups) {
    // Without table spaces but with node groups, the table starts as partitioned with
    // numPartitions still 0. checkPartDefault may take this back.
    newTable.partitioned = 1;
  }

  // The column clauses come before anything is dropped, so that a column
  // the product cannot write leaves the existing object in place.
  QRXPDbStringVector newColumns;
  QRXString clauses;
  if (descriptors) {
    for (const QRXTarnexColumnDescr* column : *descriptors) {
      QRXPDbColumnDef def;
      // A null descriptor is refused with the same message as an unknown type, so a gap in the
      // list cannot silently shift the columns.
      status = column ? asColumnInfo(def, *column)
                      : refuse("asColumnInfo", "The column's data type cannot be determined.");
      if (status < 0) return finish(status);
      newColumns.push_back(def.name);
      if (!clauses.empty()) clauses += ", ";
      clauses += def.definition;
    }
  } else {
    for (const QRXPDbColumnDef& def : *definitions) {
      newColumns.push_back(def.name);
      if (!clauses.empty()) clauses += ", ";
      clauses += def.definition;
    }
  }

  // keySource tells where the key came from: 0 for none, 1 for the table being replaced, 2 for the
  // caller or the based-on table. Choices are tried in that order of strength, and a later one
  // must not override one already made.
  int keySource = 0;
  QRXPDbIndex key;
  if (partitioningOption != 0 && newTable.partitioned) {
    if (tableSpaceForm && !handedKey->columns.empty()) {
      // The handed key counts only if the new table has all its columns. With key columns A and B
      // and new columns A and C, it is passed over and the search goes on below.
      bool all = true;
      for (const QRXPDbIndexColumn& c : handedKey->columns)
        all = all && std::find(newColumns.begin(), newColumns.end(), c.name) != newColumns.end();
      if (all) {
        keySource = 2;
        // The key handed over is the one the table gets.
        key = *handedKey;
      }
    }
    if (tableForm) {
      trace(kQRXPDbManagerName, op, "Check the 'based on' table's partitioning key.");
      QRXPDbIndex candidate;
      // The same two tests as for the replaced table's key, but against the based-on table, which
      // must itself be partitioned.
      if (basedOn.partitioned && isPartitioningKeyOK(basedOn, newColumns, candidate, 0) &&
          (!supportsTableSpacesFlag || fitsTableSpace(candidate, tableSpace))) {
        keySource = 2;
        key = candidate;
      }
    }
    status = checkPartExisting(keySource, key, newTable, exists, existing, newColumns, tableSpace);
    if (status < 0) return fail(status);
  }
  if (newTable.partitioned) {
    // Also runs when partitioningOption is 0. No key was looked for then, so keySource is 0 and
    // the product's default applies.
    status = checkPartDefault(newTable, keySource, tableSpace);
    if (status < 0) return fail(status);
  }

  // No columns is refused before anything is dropped.
  if (newColumns.empty()) {
    status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_NO_COLUMNS, newTable.schema.c_str(),
                   newTable.name.c_str());
    return fail(status);
  }
  QRXString sql = QRXString("CREATE TABLE ") + fullName;
  if (exists) {
    // The drop has to come before CREATE TABLE because both use the same name, and after the
    // checks above, so that a refusal there costs no data.
    status = internalDropTableView(newTable, keySource, existing, tableSpace);
    if (status < 0) return fail(status);
  }
  sql += QRXString(" (") + clauses + ")";
  status = addCreateTableInfo(sql, newTable, key, partitioningOption);
  if (status < 0) return fail(status);
  status = executeCreateTable(sql, fullName, remark);
  if (status < 0) return fail(status);
  // Tests partitioned again because checkPartDefault may have cleared it. The key may still be
  // empty here if none was found.
  if (newTable.partitioned && partitioningOption != 0) {
    status = createPartitioningKey(newTable, key, partitioningOption == 2 ? 1 : 0);
    if (status < 0) return fail(status);
  }
  // Appending reaches this point only if no table of that name existed, since an existing one
  // ended the creation at the output option. The new table therefore has no indexes yet.
  if (tableForm && outputOption == QRX_APPEND_TO_TABLE) {
    // As alterTable copies them, but a failed copy fails the creation: its
    // rollback takes the new table with it, which is no success.
    QRXString failed;
    status = copyIndexes(newTable, newColumns, *basedOnSchema, *basedOnName, failed);
    if (status < 0) return fail(status);
  }
  // Where the database put the table when nothing said where.
  if ((supportsTableSpacesFlag && newTable.tableSpace.empty()) ||
      (supportsDatabasesFlag && newTable.database.empty()) ||
      (supportsNodeGroups && newTable.nodeGroup.empty())) {
    // newTable is both the source of the search names and the target of the query. The copies keep
    // the names intact while the query fills it in.
    const QRXString name(newTable.name), schema(newTable.schema);
    queryTable(status, newTable, name, schema, 0);
    if (status < 0) return fail(status);
  }
  // With commit 0 the new table stays uncommitted, and the caller must end the transaction.
  // Otherwise the status of the commit becomes the result.
  if (commit) status = doCommit();
  return finish(status);
}

// --- index creation ---------------------------------------------------------------------

short QRXPDbManager::createIndex(const QRXPDbTable& table, QRXPDbIndex& index,
                                 QRXPDbStringVector& known) {
  return internalCreateIndex(table, index, 0, known);
}

// Mode 1 creates a plain index, leaving out UNIQUE and the primary key; other modes keep both.
// known holds the index names of the schema and is passed from call to call. index.name may come
// back changed.
short QRXPDbManager::internalCreateIndex(const QRXPDbTable& table, QRXPDbIndex& index, int mode,
                                         QRXPDbStringVector& known) {
  const char* const op = "internalCreateIndex";
  const QRXString schema = pdbcStripped(table.schema);
  QRXString keyColumns;
  for (const QRXPDbIndexColumn& c : index.columns) {
    // Columns with the ordering INC are no key columns and stay out of the list. A with ASC and B
    // with INC give "A" ASC; an index with nothing but INC columns is refused below.
    if (c.ordering == "INC") continue;
    if (!keyColumns.empty()) keyColumns += ", ";
    keyColumns += qrxDelimitIdentifier(c.name.c_str()) + " " + c.ordering;
  }
  short status = 0;
  if (keyColumns.empty()) {
    // Checked first: an index without key columns runs nothing at all.
    status = raise(QRX_SEV_ERROR, QRX_PDB_MSG_KEY_ORDERING, index.name.c_str(), schema.c_str(),
                   table.name.c_str());
    traceReturn(kQRXPDbManagerName, op, status);
    return status;
  }
  // The names are read from the catalog only while the list is empty, so a caller creating several
  // indexes should pass the same list each time, and a list for another schema must not be reused.
  if (known.empty()) {
    status = getIndexNames(known, schema, 0);
    if (status < 0) {
      traceReturn(kQRXPDbManagerName, op, status);
      return status;
    }
  }
  // createUniqueName also writes the new name into index.name, so the statement below uses it.
  // Adding it to known keeps the next index from getting the same one.
  if (pdbcContains(known, index.name)) known.push_back(createUniqueName(index.name, known));
  const QRXString tableName = pdbcQualified(schema, table.name);
  QRXString sql("CREATE ");
  if (index.unique && mode != 1) sql += "UNIQUE ";
  // The index goes into the schema of its table, which is why the names in known are those of that
  // schema.
  sql += QRXString("INDEX ") + pdbcQualified(schema, index.name) + " ON " + tableName + " (" +
         keyColumns + ")";
  status = addCreateIndexInfo(table, index, sql);
  if (status >= 0) status = executeSql(sql, 0);
  // The primary key is added after its index has been created, and only if that worked.
  if (status >= 0 && index.primaryKey && mode != 1)
    status = executeSql(sql4PrimaryKey(tableName, index), 0);
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}

// Appends _1, _2 and so on until the name is not in taken, shortening the name where needed. The
// result may have 18 characters, or as many as the initial name if that is longer. The caller has
// to add the result to its own list, since taken is a copy.
QRXString QRXPDbManager::createUniqueName(QRXString& name, QRXPDbStringVector taken) {
  const char* const op = "createUniqueName";
  trace(kQRXPDbManagerName, op, (QRXString("Input parameters:\n  Initial name   : ") + name).c_str());
  const long length = static_cast<long>(name.length());
  const long room = std::max(length, 18L);
  QRXString candidate;
  for (long k = 1;; ++k) {
    const std::string suffix = "_" + std::to_string(k);
    // A 9-character name keeps all 9 and becomes 11 long with _1. One of 18 keeps 16, and from _10
    // on only 15, so the total stays at 18. The lower bound of 0 keeps the length from going
    // negative before the cast.
    const long keep = std::max(0L, std::min(length, room - static_cast<long>(suffix.size())));
    candidate = QRXString(name.c_str(), static_cast<uint32_t>(keep)) + suffix.c_str();
    if (!pdbcContains(taken, candidate)) break;
  }
  trace(kQRXPDbManagerName, op,
        (QRXString("Output parameters:\n  Generated unique name : ") + candidate).c_str());
  name = candidate;
  return candidate;
}

short QRXPDbManager::copyIndexes(QRXPDbTable& newTable, const QRXPDbStringVector& newColumns,
                                 const QRXString& sourceSchema, const QRXString& sourceName,
                                 QRXString& failed) {
  newTable.schema.stripBlanks();
  // Stands in the caller's message if reading the source's indexes fails, when there is no index
  // name to report yet.
  failed = "unknown";
  QRXPDbIndexVector indexes;
  short status = getIndexes(indexes, sourceName, sourceSchema, 0);
  QRXPDbStringVector known;
  for (const QRXPDbIndex& index : indexes) {
    if (status != 0) break;
    // A partitioned index is left out when the new table is partitioned too; it is copied only
    // onto a table that is not.
    if (index.partitioned && newTable.partitioned) continue;
    bool covered = true;
    // An empty column list means no check, and every index counts as covered. Otherwise one absent
    // column is enough to skip the index, INC columns included, and skipping is no error.
    if (!newColumns.empty())
      for (const QRXPDbIndexColumn& c : index.columns)
        covered = covered && pdbcContains(newColumns, c.name);
    if (!covered) continue;
    // internalCreateIndex may rename the index it is given. Working on a copy leaves the original
    // name for failed, which is the one the user knows from the source table.
    QRXPDbIndex copy(index);
    status = internalCreateIndex(newTable, copy, 2, known);
    if (status < 0) failed = index.name;
  }
  return status;
}

short QRXPDbManager::alterTable(QRXPDbTable& newTable, const QRXPDbStringVector& newColumns,
                                const QRXString& sourceSchema, const QRXString& sourceName,
                                int outputOption, int commit) {
  const char* const op = "alterTable";
  // Nothing is copied when appending: an existing table keeps its own indexes, and createTable
  // with a based-on table copies them itself while creating a new one.
  if (outputOption == QRX_APPEND_TO_TABLE) {
    if (commit) doCommit();
    traceReturn(kQRXPDbManagerName, op, 0);
    return 0;
  }
  QRXString failed;
  short status = copyIndexes(newTable, newColumns, sourceSchema, sourceName, failed);
  if (status >= 0) {
    if (commit) {
      const short committed = doCommit();
      // Only a failed commit replaces the status, so a positive status from the copy still reaches
      // the caller.
      if (committed < 0) status = committed;
    }
  } else {
    // The copy is given up: a warning in place of the error, and the
    // connection rolled back.
    QRXMsg::ignorePreviousError();
    raise(QRX_SEV_WARNING, QRX_PDB_MSG_INDEX_COPY, failed.c_str(), newTable.schema.c_str(),
          newTable.name.c_str());
    // The status returned is that of the rollback, so a copy that was given up does not count as
    // an error if the rollback works. The rollback also takes a table created earlier on this
    // connection and not yet committed.
    status = doRollback();
  }
  traceReturn(kQRXPDbManagerName, op, status);
  return status;
}
