/*
 * Moves model objects between a database table and either memory or a file, one row at a time,
 * selected by a key column, through the database's call level interface. The two read entries
 * share prepareRead, which connects, checks the table and prepares the select, and releaseRead,
 * which gives everything back. The two write entries meet in write, which looks for the key,
 * deletes the old row if asked and inserts the new one, with a rollback on failure. checkTable
 * comes before any statement on the table and leaves a descriptor with the data column at index 0
 * and the key at index 1, on which bindKey depends. After a successful DbConnect each path, good
 * or bad, ends with DbTerminate.
 */
#include "QRXDBLobHandler.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "QRXCodePage.h"
#include "QRXDResult.h"
#include "QRXMsg.h"
#include "QRXSqlText.h"
#include "QRXTarnexDatabaseDescr.h"
#include "QRXTarnexTableDescr.h"
#include "QRXTrace.h"

namespace {

const int32_t kMsgNoMemory = 1802;        // (bytes)
const int32_t kMsgLobNotFound = 2355;     // (key, table, data column)
const int32_t kMsgColumnMissing = 2356;   // (column, table)
const int32_t kMsgColumnsMissing = 2357;  // (data column, key column, table)
const int32_t kMsgNotALob = 2358;         // (data column, table)
const int32_t kMsgNoTable = 2359;         // (table)
const int32_t kMsgWrongLobType = 2360;    // (data column, table, type name)

// The largest object a buffer can describe, with its closing zero byte.
const SQLLEN kMaxObject = INT32_MAX - 2;

// Callers that put together long texts ask this first, to spare the work when nothing would be
// traced.
bool traceOn(QRXTRCLVL level) {
  QRXTrace& t = QRXTrace::getInstance();
  return t.getTraceLevel() >= level && t.isComponentActive(QRX_DACC);
}

void trace(QRXTRCLVL level, const std::string& text) {
  if (traceOn(level)) QRXTrace::getInstance().trace(text.c_str(), QRX_DACC, level);
}

void traceCode(QRXTRCLVL level, const char* what, SQLRETURN rc) {
  if (traceOn(level)) trace(level, std::string(what) + std::to_string(rc));
}

// Copies by length, so the result does not depend on a closing zero.
std::string text(const QRXString& s) { return std::string(s.c_str(), s.length()); }

std::string delimited(QRXDbHost host, const QRXString& name) { return qrxDbHostColumn(host, name.c_str()); }

// The target of a statement: the schema of the name (if any) and the table.
std::string target(QRXDbHost host, const QRXString& tableName) {
  QRXString schema;
  QRXString table;
  qrxSplitQualifiedName(tableName.c_str(), schema, table);
  return qrxDbHostTable(host, schema.c_str(), table.c_str());
}

// The key is a parameter marker, never part of the text, so its content needs no quoting. With
// structType set, the select asks for the column's ..XMLDATA() instead of the column itself.
std::string readStatement(QRXDbHost host, const QRXString& tableName, const QRXString& lobColumn,
                          const QRXString& idColumn, int structType) {
  return "SELECT " + delimited(host, lobColumn) + (structType ? "..XMLDATA()" : "") + " FROM " +
         target(host, tableName) + " WHERE " + delimited(host, idColumn) + " = ?";
}

// Selects just the key column, so that testing for a row does not transfer the object.
std::string existenceStatement(QRXDbHost host, const QRXString& tableName, const QRXString& idColumn) {
  return "SELECT " + delimited(host, idColumn) + " FROM " + target(host, tableName) + " WHERE " +
         delimited(host, idColumn) + " = ?";
}

std::string deleteStatement(QRXDbHost host, const QRXString& tableName, const QRXString& idColumn) {
  return "DELETE  FROM " + target(host, tableName) + " WHERE " + delimited(host, idColumn) + " = ?";
}

// The key comes first and the data second. bindKey binds parameter 1 and the insert functions bind
// parameter 2, so the column order here and those numbers must change together.
std::string insertStatement(QRXDbHost host, const QRXString& tableName, const QRXString& lobColumn,
                            const QRXString& idColumn) {
  return "INSERT INTO " + target(host, tableName) + " ( " + delimited(host, idColumn) + "," +
         delimited(host, lobColumn) + " ) VALUES ( ?, ? )";
}

// The pointer leads into the string itself, so the string must stay alive and unchanged while the
// call uses it. The callers hold each statement in a named local for this reason. The cast is
// there because the interface takes a pointer to non-const characters.
SQLCHAR* sqlText(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// The type name the data column needs for a result type, or null.
const char* requiredTypeName(QRX_ResultType type) {
  // Null means that checkTable compares no type name and accepts any BLOB or STRUCT column.
  switch (static_cast<int32_t>(type)) {
    case 1:
      return "DM_RULEMODEL";
    case 4:
      return "DM_CLASMODEL";
    case 5:
      return "DM_CLASTESTRESULT";
    case 10:
      return "DM_CLUSTERINGMODEL";
    default:
      return nullptr;
  }
}

// Type names can arrive padded with blanks: "BLOB  " has to compare equal to "BLOB". A null
// pointer gives an empty text, which matches no type.
std::string rstrip(const char* s) {
  std::string out(s ? s : "");
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The key as parameter 1, with the key column's SQL type, length and scale.
SQLRETURN bindKey(QRXTarnexTableDescr* descr, SQLHSTMT stmt, const QRXString& id) {
  // Index 1 is the key because checkTable adds the data column first. The binding keeps the
  // address of the id's characters, which are read when the statement is executed, so id must
  // outlive that call. The null length pointer makes the driver read the key up to its closing
  // zero.
  const QRXTarnexColumnDescr* key = descr->getColumn(1);
  return QRXCli::BindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, key->getSqlType(),
                               static_cast<SQLULEN>(key->getLength() > 0 ? key->getLength() : 0),
                               key->getScale(), const_cast<char*>(id.c_str()),
                               static_cast<SQLLEN>(id.length()), nullptr);
}

// The bytes of the piece in hand: a full piece while more follow.
size_t pieceBytes(SQLLEN indicator) {
  // The indicator counts what was left before the call, not what was delivered. If a piece held
  // 1000 bytes and 2500 were left, the indicators would be 2500, 1500 and 500 and the results
  // 1000, 1000 and 500. Other negative indicators must be sorted out before the call, as the cast
  // would turn them into huge sizes.
  if (indicator == SQL_NO_TOTAL || indicator > QRXDBLobHandler::cvPieceSize)
    return static_cast<size_t>(QRXDBLobHandler::cvPieceSize);
  return static_cast<size_t>(indicator);
}

// What the message call returns becomes the status of the read.
short lobNotFound(const QRXString& id, const QRXString& tableName, const QRXString& lobColumn) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgLobNotFound, id.c_str(), tableName.c_str(),
                           lobColumn.c_str());
}

}  // namespace

// The connection stays the caller's; nothing here deletes it.
QRXDBLobHandler::QRXDBLobHandler(QRXTarnexDatabaseDescr* connection) : mvConnection(connection) {}

// Gives null for a null connection or one of another class. prepareRead and write test for that
// before anything else, and the functions they call use the result without a test.
QRXTarnexDatabaseDescrCS* QRXDBLobHandler::cli() const {
  return dynamic_cast<QRXTarnexDatabaseDescrCS*>(mvConnection);
}

// Must run while the statement still exists, since the diagnostic hangs on its handle. Callers
// pass the result as an argument to the releasing function, so it is read before the handle is
// freed. what is null where the return code has already been traced.
short QRXDBLobHandler::failure(SQLHSTMT stmt, const char* what, SQLRETURN rc) {
  if (what) traceCode(QRXTRC_MOST, what, rc);
  const short status = cli()->getSqlErrorMsg(stmt, SQL_HANDLE_STMT);
  // A diagnostic that is only a warning does not make the call a success.
  return status < 0 ? status : static_cast<short>(QRX_SEV_ERROR);
}

// --- the table check ------------------------------------------------------------

short QRXDBLobHandler::checkTable(const QRXString& tableName, const QRXString& lobColumn,
                                  const QRXString& idColumn, QRX_ResultType type,
                                  QRXTarnexTableDescr*& out) {
  auto* descr = new QRXTarnexTableDescrCS(cli());
  // Handed out at once, so the caller has to delete the descriptor when the check fails too.
  out = descr;
  // The catalog of a host keeps the names as it folds unquoted ones.
  const QRXDbHost host = cli()->getDbHost();
  const auto folded = [host](const QRXString& name) { return QRXString(qrxDbHostFold(host, name.c_str()).c_str()); };
  QRXString schema;
  QRXString table;
  qrxSplitQualifiedName(tableName.c_str(), schema, table);
  // A name without a schema leaves the choice to determineSchema; if that finds none, the check
  // ends there.
  if (schema.length() != 0) {
    descr->setSchema(QRXUNLS::newStr(folded(schema).c_str()));
  } else if (!descr->determineSchema()) {
    return QRX_SEV_ERROR;
  }
  descr->setTableName(QRXUNLS::newStr(folded(table).c_str()));
  trace(QRXTRC_MOST, "Checking Table: Schema: " + text(schema) + " Table: " + text(table));

  int exists = 0;
  // A catalog query that fails and a table that is not there give the same message.
  if (!descr->tableExists(exists) || !exists) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNoTable, tableName.c_str());
    return QRX_SEV_ERROR;
  }
  int count = 0;
  if (!descr->getNumberOfColumns(count)) return QRX_SEV_ERROR;
  // One block of count slots of cvNameSlot bytes each; the name of column i begins at i times
  // cvNameSlot. For a count of 0 the block is empty, and checkColumns then reports both columns as
  // missing.
  std::vector<char> names(static_cast<size_t>(count > 0 ? count : 0) * QRXTarnexTableDescr::cvNameSlot,
                          '\0');
  if (count > 0 && !descr->getAllColumnNames(names.data(), count)) return QRX_SEV_ERROR;
  if (traceOn(QRXTRC_ALL)) {
    for (int i = 0; i < count; ++i)
      trace(QRXTRC_ALL, std::string("Col. found: ") + &names[static_cast<size_t>(i) * QRXTarnexTableDescr::cvNameSlot]);
  }
  // Looks for both names before columns are added to the descriptor, so that the message can say
  // which of them is missing.
  if (!checkColumns(names.data(), count, folded(lobColumn), folded(idColumn), tableName)) return QRX_SEV_ERROR;

  // The order of the two addColumn calls fixes the indexes: 0 for the data column, 1 for the key.
  descr->createColumns(2);
  if (!descr->addColumn(folded(lobColumn).c_str())) return QRX_SEV_ERROR;
  const QRXTarnexColumnDescr* lob = descr->getColumn(0);
  const std::string lobType = rstrip(lob->getTypeName());
  if (lobType != "BLOB" && lobType != "STRUCT") {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNotALob, lobColumn.c_str(), tableName.c_str());
    return QRX_SEV_ERROR;
  }
  // The distinct type's name is compared only when the result type demands one. A result type of
  // 4, for example, needs DM_CLASMODEL.
  const char* required = requiredTypeName(type);
  if (required && rstrip(lob->getDistinctTypeName()) != required) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgWrongLobType, lobColumn.c_str(),
                      tableName.c_str(), required);
    return QRX_SEV_ERROR;
  }
  if (!descr->addColumn(folded(idColumn).c_str())) return QRX_SEV_ERROR;
  // The key is bound as text: a key column that cannot be read as text
  // (reported by the resolution) cannot name a model.
  if (!descr->resolveColumnType(*descr->getColumn(1), QRX_FT_CATEGORICAL)) return QRX_SEV_ERROR;
  return 0;
}

// Compares names exactly, so both must already be folded the way the catalog keeps them. The
// search stops once both are found. Returns 1 for success and 0 after a message, the reverse of
// the status codes used elsewhere in the class.
int QRXDBLobHandler::checkColumns(const char* names, int count, const QRXString& lobColumn,
                                  const QRXString& idColumn, const QRXString& tableName) {
  bool lobFound = false;
  bool idFound = false;
  for (int i = 0; i < count && !(lobFound && idFound); ++i) {
    const char* name = names + static_cast<size_t>(i) * QRXTarnexTableDescr::cvNameSlot;
    if (std::strcmp(name, lobColumn.c_str()) == 0) lobFound = true;
    if (std::strcmp(name, idColumn.c_str()) == 0) idFound = true;
  }
  if (lobFound && idFound) return 1;
  if (lobFound) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgColumnMissing, idColumn.c_str(), tableName.c_str());
  } else if (idFound) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgColumnMissing, lobColumn.c_str(), tableName.c_str());
  } else {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgColumnsMissing, lobColumn.c_str(), idColumn.c_str(),
                      tableName.c_str());
  }
  return 0;
}

// --- reading ---------------------------------------------------------------------

short QRXDBLobHandler::prepareRead(const QRXString& tableName, const QRXString& lobColumn,
                                   const QRXString& idColumn, const QRXString& id, int structType,
                                   QRXTarnexTableDescr*& descr, SQLHSTMT& stmt) {
  // On success the caller holds the descriptor, the statement and the connection and must end with
  // releaseRead. On failure all three have been given back, so the caller simply returns. The
  // bound key points into id, which therefore has to live until the statement is executed.
  QRXTarnexDatabaseDescrCS* db = cli();
  if (!db || !db->DbConnect()) return QRX_SEV_ERROR;
  // A read passes no particular result type. The write path passes the type of its model, which
  // can restrict the column further.
  const short status = checkTable(tableName, lobColumn, idColumn, QRX_RT_NOT_SET, descr);
  if (status < 0) {
    delete descr;
    descr = nullptr;
    db->DbTerminate();
    return status;
  }
  // There is no statement yet to ask for a diagnostic, so it comes from the connection handle, and
  // it has to be fetched before DbTerminate.
  SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_STMT, db->getHdbc(), &stmt);
  if (rc != SQL_SUCCESS) {
    traceCode(QRXTRC_MOST, " SQLAllocHandle returned : ", rc);
    delete descr;
    descr = nullptr;
    const short diag = db->getSqlErrorMsg(db->getHdbc(), SQL_HANDLE_DBC);
    db->DbTerminate();
    return diag < 0 ? diag : static_cast<short>(QRX_SEV_ERROR);
  }
  const std::string select = readStatement(db->getDbHost(), tableName, lobColumn, idColumn, structType);
  trace(QRXTRC_BASIC, " SQL Stmt to execute: " + select);
  if ((rc = QRXCli::Prepare(stmt, sqlText(select), SQL_NTS)) != SQL_SUCCESS)
    return releaseRead(descr, stmt, failure(stmt, " SQLPrepare returned : ", rc));
  if ((rc = bindKey(descr, stmt, id)) != SQL_SUCCESS)
    return releaseRead(descr, stmt, failure(stmt, " SQLBindParameter returned : ", rc));
  return status;
}

// The statement is freed before the connection it belongs to is ended. The status passes through
// unchanged, so that callers can release and return in one expression.
short QRXDBLobHandler::releaseRead(QRXTarnexTableDescr* descr, SQLHSTMT stmt, short status) {
  delete descr;
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  cli()->DbTerminate();
  return status;
}

short QRXDBLobHandler::readLOBIntoBuffer(QRXString tableName, QRXString lobColumn,
                                         QRXString idColumn, QRXString id, QRXDMemData* out,
                                         int structType) {
  trace(QRXTRC_BASIC, " Entering QRXDBLobHandler::readLOBIntoBuffer");
  if (traceOn(QRXTRC_MOST)) {
    trace(QRXTRC_MOST, "Parameter tableName:" + text(tableName) + " lobColName:" + text(lobColumn) +
                           " lobIdColName:" + text(idColumn) + " lobId:" + text(id) +
                           " structType:" + std::to_string(structType));
  }
  QRXTarnexTableDescr* descr = nullptr;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  const short status = prepareRead(tableName, lobColumn, idColumn, id, structType, descr, stmt);
  if (status < 0) return status;
  SQLRETURN rc = SQL_SUCCESS;
  // Ends the operation on the error path: the statement's diagnostic.
  auto fail = [&](const char* what, SQLRETURN code) {
    return releaseRead(descr, stmt, failure(stmt, what, code));
  };
  // Serves three cases: no row with this key, no data from the first SQLGetData, and a NULL
  // object.
  auto notFound = [&]() {
    trace(QRXTRC_ALL, " lob not found.");
    return releaseRead(descr, stmt, lobNotFound(id, tableName, lobColumn));
  };

  rc = QRXCli::Execute(stmt);
  traceCode(QRXTRC_BASIC, " Call to SQLExecute returns : ", rc);
  if (rc != SQL_SUCCESS) return fail(nullptr, rc);
  trace(QRXTRC_MOST, "    Fetch BLOB data into buffer");
  rc = QRXCli::Fetch(stmt);
  traceCode(QRXTRC_BASIC, " Call to SQLFetch returns : ", rc);
  if (rc == SQL_NO_DATA) return notFound();
  if (rc != SQL_SUCCESS) return fail(nullptr, rc);

  unsigned char piece[cvPieceSize];
  SQLLEN indicator = 0;
  // SQL_SUCCESS means that the whole object fitted into the piece, SQL_SUCCESS_WITH_INFO that more
  // follows.
  rc = QRXCli::GetData(stmt, 1, SQL_C_BINARY, piece, cvPieceSize, &indicator);
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
    traceCode(QRXTRC_MOST, " SQLGetData 1 returned : ", rc);
    if (rc == SQL_NO_DATA) return notFound();
    return fail(nullptr, rc);
  }
  // A row whose object is NULL holds no model and is treated like a missing row.
  if (indicator == SQL_NULL_DATA) {
    trace(QRXTRC_ALL, " lob with specified id " + text(id) + " is NULL value. Return error");
    return notFound();
  }
  // The first piece tells the total length, unless the driver does not know
  // it (SQL_NO_TOTAL): then the buffer grows with the pieces.
  const bool known = indicator >= 0;
  if ((!known && indicator != SQL_NO_TOTAL) || indicator > kMaxObject)
    return fail(" SQLGetData 1 returned : ", SQL_ERROR);
  // One byte more than the object is allocated for the closing zero. The parentheses after the
  // array size clear the memory, so with a known length that zero is already in place. With an
  // unknown length the buffer starts at four pieces and total stays 0.
  size_t total = known ? static_cast<size_t>(indicator) : 0;
  size_t capacity = known ? total + 1 : 4 * static_cast<size_t>(cvPieceSize);
  // The nothrow form returns null instead of throwing, so the statement and connection can be
  // released and message 1802 reported.
  unsigned char* bytes = new (std::nothrow) unsigned char[capacity]();
  if (!bytes) {
    return releaseRead(descr, stmt,
                       QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNoMemory,
                                         std::to_string(capacity).c_str()));
  }
  *out = QRXDMemData(bytes, static_cast<uint32_t>(total), "");
  if (known && traceOn(QRXTRC_MOST))
    trace(QRXTRC_MOST, "Buffer after first SQLGetData allocated to get lob of size: " + std::to_string(total));

  // position counts the bytes taken so far. If a piece held 1000 bytes, an object of 2500 would
  // come as two pieces with SQL_SUCCESS_WITH_INFO and one of 500 with SQL_SUCCESS. One further
  // call must then return SQL_NO_DATA, which is the regular way out of the loop.
  size_t position = 0;
  for (;;) {
    // The last piece must say how long it is.
    if (rc == SQL_SUCCESS && indicator < 0) return fail(" SQLGetData 2 returned : ", rc);
    const size_t n = pieceBytes(indicator);
    if (known) {
      // Nothing beyond the announced length is copied.
      if (position < total) std::memcpy(bytes + position, piece, std::min(n, total - position));
    } else {
      // The one byte more keeps room for the closing zero. With P for the piece size, the start
      // capacity is 4P. The fourth full piece needs 4P + 1 bytes, so the buffer grows to 8P before
      // it is copied. Past kMaxObject no memory is requested, and the null pointer leads into the
      // same error path as a failed allocation.
      if (position + n + 1 > capacity || position + n > static_cast<size_t>(kMaxObject)) {
        size_t grown = std::max(capacity * 2, position + n + 1);
        unsigned char* larger =
            position + n > static_cast<size_t>(kMaxObject) ? nullptr : new (std::nothrow) unsigned char[grown]();
        if (!larger) {
          return releaseRead(descr, stmt,
                             QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgNoMemory,
                                               std::to_string(grown).c_str()));
        }
        // Just the bytes taken so far move over; the piece in hand is added after the growth.
        std::memcpy(larger, bytes, position);
        delete[] bytes;
        bytes = larger;
        capacity = grown;
      }
      std::memcpy(bytes + position, piece, n);
      *out = QRXDMemData(bytes, static_cast<uint32_t>(position + n), "");
    }
    position += n;
    // Has to be noted before the next call overwrites rc.
    const bool last = rc == SQL_SUCCESS;
    // Reads ahead: the piece and its indicator are used at the top of the next pass.
    rc = QRXCli::GetData(stmt, 1, SQL_C_BINARY, piece, cvPieceSize, &indicator);
    if (rc == SQL_NO_DATA && last) break;
    // After the last piece only the end may come.
    if (last || (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO))
      return fail(" SQLGetData 2 returned : ", rc);
    // Within the loop SQL_NO_TOTAL is the one negative indicator that may go on to the next pass,
    // where it counts as a full piece.
    if (indicator < 0 && indicator != SQL_NO_TOTAL) return fail(" SQLGetData 2 returned : ", rc);
  }
  // The growth test kept this byte free. A buffer of known length was cleared when it was
  // allocated.
  if (!known) bytes[position] = 0;

  // The open cursor is closed before the statement is freed and the connection ended.
  QRXCli::FreeStmt(stmt, SQL_CLOSE);
  releaseRead(descr, stmt, status);
  trace(QRXTRC_BASIC, "Leaving QRXDBLobHandler::readLOBIntoBuffer with success");
  return status;
}

short QRXDBLobHandler::readLOBIntoFile(QRXString tableName, QRXString lobColumn,
                                       QRXString idColumn, QRXString id, QRXString fileName,
                                       int structType) {
  trace(QRXTRC_BASIC, "Entering QRXDBLobHandler::readLOBIntoTable");
  if (traceOn(QRXTRC_MOST)) {
    trace(QRXTRC_MOST, "Parameter tableName:" + text(tableName) + " lobColName:" + text(lobColumn) +
                           " lobIdColName:" + text(idColumn) + " lobId:" + text(id) +
                           " filename:" + text(fileName) + " structType:" + std::to_string(structType));
  }
  QRXTarnexTableDescr* descr = nullptr;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  const short status = prepareRead(tableName, lobColumn, idColumn, id, structType, descr, stmt);
  if (status < 0) return status;
  SQLRETURN rc = SQL_SUCCESS;
  // Ends the operation on the error path: the statement's diagnostic.
  auto fail = [&](const char* what, SQLRETURN code) {
    return releaseRead(descr, stmt, failure(stmt, what, code));
  };
  auto notFound = [&]() { return releaseRead(descr, stmt, lobNotFound(id, tableName, lobColumn)); };

  // The driver gets the addresses of these locals and of the file name. It uses them when the row
  // is fetched, so they must stay in scope until then.
  SQLSMALLINT nameLength = static_cast<SQLSMALLINT>(fileName.length());
  SQLUINTEGER option = QRX_SQL_FILE_OVERWRITE;
  SQLLEN indicator = 0;
  // No buffer passes through the program: the fetch itself puts the object into the file. The
  // overwrite option replaces a file that is already there.
  rc = QRXCli::BindFileToCol(stmt, 1, reinterpret_cast<SQLCHAR*>(const_cast<char*>(fileName.c_str())),
                             &nameLength, &option, nameLength, nullptr, &indicator);
  if (rc != SQL_SUCCESS) return fail(" SQLBindFileToCol returned : ", rc);
  rc = QRXCli::Execute(stmt);
  traceCode(QRXTRC_BASIC, " Call to SQLExecute returns : ", rc);
  if (rc != SQL_SUCCESS) return fail(nullptr, rc);
  trace(QRXTRC_MOST, "Fetch LOB data in the file '" + text(fileName) + "'.");
  rc = QRXCli::Fetch(stmt);
  traceCode(QRXTRC_BASIC, " Call to SQLFetch returns : ", rc);
  // No row with this key; reported with the same message as a NULL object below.
  if (rc == SQL_NO_DATA) {
    trace(QRXTRC_ALL, "Lob not found in table.");
    return notFound();
  }
  if (rc != SQL_SUCCESS) return fail(nullptr, rc);
  // A NULL value writes no file: the model is not there.
  if (indicator == SQL_NULL_DATA) {
    trace(QRXTRC_ALL, " lob with specified id " + text(id) + " is NULL value. Return error");
    return notFound();
  }
  QRXCli::FreeStmt(stmt, SQL_CLOSE);
  releaseRead(descr, stmt, status);
  trace(QRXTRC_BASIC, " Leaving QRXDBLobHandler::readLOBIntoTable with success");
  return status;
}

// --- writing ---------------------------------------------------------------------

short QRXDBLobHandler::writeLOBFromBuffer(QRXString tableName, QRXString lobColumn,
                                          QRXString idColumn, QRXString id, int overwrite,
                                          const QRXDMemData* data, QRX_ResultType type) {
  // The null in the place of the file name tells write to take the data from memory.
  return write(tableName, lobColumn, idColumn, id, overwrite, data, nullptr, type);
}

short QRXDBLobHandler::writeLOBFromFile(QRXString tableName, QRXString lobColumn,
                                        QRXString idColumn, QRXString id, int overwrite,
                                        QRXString fileName, QRX_ResultType type) {
  // fileName is a copy that lives until write returns, so its address is good for the whole
  // operation.
  return write(tableName, lobColumn, idColumn, id, overwrite, nullptr, &fileName, type);
}

short QRXDBLobHandler::write(const QRXString& tableName, const QRXString& lobColumn,
                             const QRXString& idColumn, const QRXString& id, int overwrite,
                             const QRXDMemData* data, const QRXString* fileName,
                             QRX_ResultType type) {
  // Which source pointer is set decides both the name in the trace and the insert function used
  // below.
  const std::string operation = fileName ? "writeLOBFromFile" : "writeLOBFromBuffer";
  trace(QRXTRC_BASIC, "Entering QRXDBLobHandler::" + operation);
  if (traceOn(QRXTRC_MOST)) {
    trace(QRXTRC_MOST, "Parameter tableName:" + text(tableName) + " lobColName:" + text(lobColumn) +
                           " lobIdColName:" + text(idColumn) + " lobId:" + text(id) +
                           (fileName ? " filename:" + text(*fileName) : std::string()) +
                           " overwrite:" + std::to_string(overwrite));
  }
  QRXTarnexDatabaseDescrCS* db = cli();
  if (!db || !db->DbConnect()) return QRX_SEV_ERROR;
  QRXTarnexTableDescr* descr = nullptr;
  // Every failure after the connect undoes what this write did, so that a
  // row deleted for its replacement comes back when the insert fails.
  auto undo = [&](short failed) {
    // The rollback needs the connection and so comes before DbTerminate. descr is still null if
    // nothing has been checked yet, and deleting null does nothing.
    delete descr;
    db->rollback();
    db->DbTerminate();
    return failed;
  };
  // The descriptor is deleted by undo when this check fails, because checkTable hands it out
  // before testing anything.
  short status = checkTable(tableName, lobColumn, idColumn, type, descr);
  if (status < 0) return undo(status);
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_STMT, db->getHdbc(), &stmt);
  if (rc != SQL_SUCCESS) {
    traceCode(QRXTRC_MOST, " SQLAllocHandle returned : ", rc);
    const short diag = db->getSqlErrorMsg(db->getHdbc(), SQL_HANDLE_DBC);
    // A diagnostic that is not negative is replaced by the error severity, since the missing
    // handle ends the write in any case.
    return undo(diag < 0 ? diag : static_cast<short>(QRX_SEV_ERROR));
  }
  // For failures once the statement exists: it is freed first, then the general undo follows. The
  // argument, often a call of failure, is evaluated before that, while the handle is still good.
  auto undoStatement = [&](short failed) {
    QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
    return undo(failed);
  };

  int exists = 1;
  status = checkLobExistence(descr, stmt, tableName, idColumn, id, exists);
  if (status < 0) return undoStatement(status);
  // The same handle serves the select, the delete and the insert. The select's cursor has to be
  // closed first, or the next statement on the handle would fail with an invalid cursor state.
  rc = QRXCli::FreeStmt(stmt, SQL_CLOSE);
  if (rc != SQL_SUCCESS) return undoStatement(failure(stmt, " SQLFreeStmt returned : ", rc));
  // Replacing is a delete followed by an insert. With an existing row and overwrite 0, neither
  // block runs: the row stays as it is and the call still returns 0.
  if (exists && overwrite) {
    status = deleteLob(descr, stmt, tableName, idColumn, id);
    if (status < 0) return undoStatement(status);
  }
  if (!exists || overwrite) {
    status = fileName ? insertLobFromFile(descr, stmt, tableName, lobColumn, idColumn, id, *fileName)
                      : insertLobFromBuffer(descr, stmt, tableName, lobColumn, idColumn, id, data);
    if (status < 0) return undoStatement(status);
  }
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  delete descr;
  db->DbTerminate();
  trace(QRXTRC_BASIC, "Leaving QRXDBLobHandler::" + operation + " with success");
  return status;
}

// exists is set only when the fetch gave a clear answer; on an error it keeps the caller's value
// and the negative status counts.
short QRXDBLobHandler::checkLobExistence(QRXTarnexTableDescr* descr, SQLHSTMT stmt,
                                         const QRXString& tableName, const QRXString& idColumn,
                                         const QRXString& id, int& exists) {
  const std::string select = existenceStatement(cli()->getDbHost(), tableName, idColumn);
  trace(QRXTRC_BASIC, " SQL Stmt to execute: " + select);
  SQLRETURN rc = QRXCli::Prepare(stmt, sqlText(select), SQL_NTS);
  if (rc != SQL_SUCCESS) return failure(stmt, " SQLPrepare returned : ", rc);
  if ((rc = bindKey(descr, stmt, id)) != SQL_SUCCESS) return failure(stmt, " SQLBindParameter returned : ", rc);
  rc = QRXCli::Execute(stmt);
  traceCode(QRXTRC_BASIC, " Call to SQLExecute returns : ", rc);
  if (rc != SQL_SUCCESS) return failure(stmt, nullptr, rc);
  rc = QRXCli::Fetch(stmt);
  traceCode(QRXTRC_BASIC, " Call to SQLFetch returns : ", rc);
  if (rc == SQL_NO_DATA) {
    exists = 0;
    return 0;
  }
  // A row that comes with a warning still proves that the key exists.
  if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) return failure(stmt, nullptr, rc);
  exists = 1;
  return 0;
}

short QRXDBLobHandler::deleteLob(QRXTarnexTableDescr* descr, SQLHSTMT stmt,
                                 const QRXString& tableName, const QRXString& idColumn,
                                 const QRXString& id) {
  const std::string statement = deleteStatement(cli()->getDbHost(), tableName, idColumn);
  trace(QRXTRC_BASIC, " SQL Stmt to execute: " + statement);
  // Binding before SQLExecDirect is enough, as the marker takes its value when the statement runs.
  SQLRETURN rc = bindKey(descr, stmt, id);
  if (rc != SQL_SUCCESS) return failure(stmt, " SQLBindParameter returned : ", rc);
  rc = QRXCli::ExecDirect(stmt, sqlText(statement), SQL_NTS);
  traceCode(QRXTRC_BASIC, " Call to SQLExecDirect returns : ", rc);
  // SQL_NO_DATA means that no row matched. The aim, no row with this key, is reached in that case
  // too.
  if (rc != SQL_SUCCESS && rc != SQL_NO_DATA) return failure(stmt, nullptr, rc);
  return 0;
}

short QRXDBLobHandler::insertLobFromBuffer(QRXTarnexTableDescr* descr, SQLHSTMT stmt,
                                           const QRXString& tableName, const QRXString& lobColumn,
                                           const QRXString& idColumn, const QRXString& id,
                                           const QRXDMemData* data) {
  // The steps follow the protocol for data sent at execution: SQLExecute answers SQL_NEED_DATA, a
  // first SQLParamData asks for the parameter, SQLPutData sends the pieces and a second
  // SQLParamData completes the insert. A failure at any step returns to write, which frees the
  // statement and rolls back.
  const std::string insert = insertStatement(cli()->getDbHost(), tableName, lobColumn, idColumn);
  trace(QRXTRC_BASIC, " SQL Stmt to execute: " + insert);
  SQLRETURN rc = QRXCli::Prepare(stmt, sqlText(insert), SQL_NTS);
  if (rc != SQL_SUCCESS) return failure(stmt, " SQLPrepare returned : ", rc);
  if ((rc = bindKey(descr, stmt, id)) != SQL_SUCCESS)
    return failure(stmt, " SQLBindParameter 1 returned : ", rc);
  // The data come at execution; the key's bytes are the token the CLI hands
  // back when it asks for them.
  SQLLEN atExecution = SQL_DATA_AT_EXEC;
  // psqlODBC refuses a long binary parameter for a column of a domain.
  const SQLSMALLINT lobType = cli()->getDbHost() == QRXDbHost::POSTGRES ? SQL_VARBINARY : QRX_SQL_BLOB;
  // atExecution is read when the statement is executed and must stay in scope until then.
  rc = QRXCli::BindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_BINARY, lobType, cvPieceSize, 0,
                             const_cast<char*>(id.c_str()), cvPieceSize, &atExecution);
  if (rc != SQL_SUCCESS) return failure(stmt, " SQLBindParameter 2 returned : ", rc);
  rc = QRXCli::Execute(stmt);
  traceCode(QRXTRC_BASIC, " Call to SQLExecute returns : ", rc);
  // A driver that asks for no data has already finished the insert.
  if (rc == SQL_SUCCESS) return 0;
  if (rc != SQL_NEED_DATA) return failure(stmt, nullptr, rc);
  // Parameter 2 is the only one sent at execution, so the token needs no comparison.
  SQLPOINTER token = nullptr;
  rc = QRXCli::ParamData(stmt, &token);
  if (rc == SQL_SUCCESS) return 0;
  if (rc != SQL_NEED_DATA) return failure(stmt, " SQLParamData returned : ", rc);
  // A null data pointer counts as an object of length 0: the loop sends nothing and the next
  // SQLParamData closes the parameter.
  const uint32_t length = data ? data->length : 0;
  for (uint32_t offset = 0; offset < length; offset += cvPieceSize) {
    // The last piece is what remains. If a piece held 1000 bytes, 2500 bytes would go out as 1000,
    // 1000 and 500.
    const uint32_t n = std::min<uint32_t>(cvPieceSize, length - offset);
    rc = QRXCli::PutData(stmt, const_cast<unsigned char*>(data->data + offset), n);
    if (rc != SQL_SUCCESS) return failure(stmt, " SQLPutData returned : ", rc);
  }
  // Tells the driver that the data are complete. The insert is carried out with this call, so its
  // errors appear here.
  rc = QRXCli::ParamData(stmt, &token);
  if (rc != SQL_SUCCESS) return failure(stmt, " SQLParamData returned : ", rc);
  return 0;
}

short QRXDBLobHandler::insertLobFromFile(QRXTarnexTableDescr* descr, SQLHSTMT stmt,
                                         const QRXString& tableName, const QRXString& lobColumn,
                                         const QRXString& idColumn, const QRXString& id,
                                         const QRXString& fileName) {
  const std::string insert = insertStatement(cli()->getDbHost(), tableName, lobColumn, idColumn);
  trace(QRXTRC_BASIC, " SQL Stmt to execute: " + insert);
  SQLRETURN rc = QRXCli::Prepare(stmt, sqlText(insert), SQL_NTS);
  if (rc != SQL_SUCCESS) return failure(stmt, " SQLPrepare returned : ", rc);
  if ((rc = bindKey(descr, stmt, id)) != SQL_SUCCESS)
    return failure(stmt, " SQLBindParameter 1 returned : ", rc);
  // Length, option and indicator are bound by address and, like the file name, are needed until
  // SQLExecute, when the driver reads the file.
  SQLSMALLINT nameLength = static_cast<SQLSMALLINT>(fileName.length());
  SQLUINTEGER option = QRX_SQL_FILE_READ;
  SQLLEN indicator = 0;
  rc = QRXCli::BindFileToParam(stmt, 2, QRX_SQL_BLOB,
                               reinterpret_cast<SQLCHAR*>(const_cast<char*>(fileName.c_str())),
                               &nameLength, &option, nameLength, &indicator);
  if (rc != SQL_SUCCESS) return failure(stmt, " SQLBindFileToParam returned : ", rc);
  rc = QRXCli::Execute(stmt);
  traceCode(QRXTRC_BASIC, " Call to SQLExecute returns : ", rc);
  if (rc != SQL_SUCCESS) return failure(stmt, nullptr, rc);
  return 0;
}
