/*
 * Writes error and progress rows of a call into two database tables through the call-level
 * interface. A start call checks the named table against fixed column lists and keeps its
 * descriptor; while that descriptor is null, the row writers for the table do nothing. Each row is
 * a vector of values whose positions match the column lists, and one insert routine binds,
 * executes and commits it. The call id, NULL when it is the default one, ties the rows of a call
 * together and selects them for deletion, for the running check and for cancel requests. After a
 * progress row other than a cancel request is stored, pending cancel requests for that call id are
 * looked up and reset.
 */
#include "QRXDbMessageTables.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "QRXErrorMap.h"
#include "QRXKernelInfo.h"
#include "QRXSqlScriptSupport.h"
#include "QRXSqlText.h"

namespace {

bool succeeded(SQLRETURN rc) { return SQL_SUCCEEDED(rc); }

// A trace line of the data-access component at a trace level (2 basic, 3
// most, 4 all).
void traceAt(int level, const std::string& text) {
  // Levels 4 and 3 become 3 and 2, and every other level becomes 1, so an unexpected level is
  // traced at the lowest setting.
  QRXMsg::trace(QRX_DACC, level >= 4 ? 3 : (level == 3 ? 2 : 1), qrxsql::kMsgTrace, text.c_str());
}

// The trace line of a failed call-level step: "<step> (sqlrc = <rc>, <name> =
// <handle>)", written at the lowest level.
void traceCliFailure(const std::string& step, SQLRETURN rc, const char* handleName,
                     SQLHANDLE handle) {
  traceAt(1, step + " (sqlrc = " + std::to_string(rc) + ", " + handleName + " = " +
                 std::to_string(reinterpret_cast<uintptr_t>(handle)) + ")");
}

// The connection handle goes into the line because no statement handle exists when the allocation
// fails.
void traceAllocFailure(const char* kind, SQLRETURN rc, SQLHDBC hdbc) {
  traceCliFailure(std::string("Allocation of ") + kind + " statement handle failed", rc, "hdbc",
                  hdbc);
}

// A double as the trace shows it, whatever the process locale.
std::string realTrace(double value) {
  // Thirty-two bytes hold the shortest exact form of any double, and to_chars adds no terminator,
  // so the string is built from the two end points.
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// A null text becomes empty, and the limit n counts bytes, so that a value fits the column length
// it is cut to.
std::string cut(const char* text, size_t n) {
  std::string s(text ? text : "");
  if (s.size() > n) s.resize(n);
  return s;
}

// The two "missing" numbers are bases: checkTable adds 1 to 4 to tell how far it came. Wrong
// columns in the progress table, for example, give 2760 + 4 = 2764. A further offset of 5 would
// collide with the delete numbers 2755 and 2765.
const int32_t kMsgErrorTableMissing = 2750;
const int32_t kMsgProgressTableMissing = 2760;
const int32_t kMsgErrorTableDelete = 2755;
const int32_t kMsgProgressTableDelete = 2765;
const int32_t kMsgTableWrite = 2756;

}  // namespace

// The order is a contract: entry i describes values[i] and parameter i + 1, and writeError fills
// the values by fixed index. The length is both the least length checkTable accepts and the size
// used for binding; 0 means no length is demanded. The entry counts are repeated as plain numbers
// in checkTable, constructInsert, insertRow and writeError, so they have to change together.
const QRXDbMessageTables::ColumnDefinition QRXDbMessageTables::cvEmtColumnDef[8] = {
    {"CALLID", "CHAR", 19, SQL_C_BINARY, SQL_BINARY},
    {"RC", "CHAR", 1, SQL_C_CHAR, SQL_CHAR},
    {"SQLSTATE", "CHAR", 5, SQL_C_CHAR, SQL_CHAR},
    {"EXCID", "INTEGER", 0, SQL_C_LONG, SQL_INTEGER},
    {"PROCNAME", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"COMPNAME", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"TIMESTMP", "TIMESTMP", 10, SQL_C_TIMESTAMP, SQL_TIMESTAMP},
    {"MESSAGE", "VARCHAR", 1000, SQL_C_CHAR, SQL_VARCHAR},
};

// These columns are used as a whole or not at all: checkTable sets the optional flag only when all
// six exist with fitting types. They follow the required columns, so PARG1 is values[8].
const QRXDbMessageTables::ColumnDefinition QRXDbMessageTables::cvOptEmtColumnDef[6] = {
    {"PARG1", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG2", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG3", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG4", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG5", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG6", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
};

// The same index contract holds here for writeProgressRow and the destructor, which address the
// values by number, such as 10 for TIMESTMP and 13 for CANCELREQUEST. taskIsRunning also depends
// on which of KERNELPHASE, KERNELINFO and CANCELREQUEST a row leaves NULL.
const QRXDbMessageTables::ColumnDefinition QRXDbMessageTables::cvPitColumnDef[14] = {
    {"CALLID", "CHAR", 19, SQL_C_BINARY, SQL_BINARY},
    {"PROCNAME", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"KERNELPHASEID", "INTEGER", 0, SQL_C_LONG, SQL_INTEGER},
    {"KERNELPHASE", "VARCHAR", 500, SQL_C_CHAR, SQL_VARCHAR},
    {"KERNELINFO", "CLOB", 32768, SQL_C_CHAR, QRX_SQL_CLOB},
    {"ITERATIONNO", "INTEGER", 0, SQL_C_LONG, SQL_INTEGER},
    {"PROGRESS", "REAL", 0, SQL_C_DOUBLE, SQL_REAL},
    {"QUALITYID", "INTEGER", 0, SQL_C_LONG, SQL_INTEGER},
    {"QUALITYMEASURE", "VARCHAR", 500, SQL_C_CHAR, SQL_VARCHAR},
    {"QUALITYVALUE", "REAL", 0, SQL_C_DOUBLE, SQL_REAL},
    {"TIMESTMP", "TIMESTMP", 10, SQL_C_TIMESTAMP, SQL_TIMESTAMP},
    {"MESSAGEID", "INTEGER", 0, SQL_C_LONG, SQL_INTEGER},
    {"MESSAGE", "VARCHAR", 1000, SQL_C_CHAR, SQL_VARCHAR},
    {"CANCELREQUEST", "INTEGER", 0, SQL_C_LONG, SQL_INTEGER},
};

// PARG1 is values[14] in a progress row; with all nine present a row has 14 + 9 = 23 parameters.
const QRXDbMessageTables::ColumnDefinition QRXDbMessageTables::cvOptPitColumnDef[9] = {
    {"PARG1", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG2", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG3", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG4", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG5", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG6", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG7", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG8", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
    {"PARG9", "VARCHAR", 100, SQL_C_CHAR, SQL_VARCHAR},
};

// One parameter value of a row; null unless set.
struct QRXDbMessageTables::Value {
  // The kind tells insertRow which member to bind. The binding takes the addresses of the member
  // and of the indicator, so a value has to stay in place until the statement was executed.
  enum Kind { NONE, BYTES, TEXT, LONG, DOUBLE, STAMP } kind = NONE;
  std::string text;
  SQLINTEGER number = 0;
  double real = 0;
  SQL_TIMESTAMP_STRUCT stamp{};
  SQLLEN indicator = SQL_NULL_DATA;
  void setText(const std::string& t) {
    kind = TEXT;
    text = t;
    indicator = SQL_NTS;
  }
  void setLong(SQLINTEGER n) {
    kind = LONG;
    number = n;
    indicator = 0;
  }
  void setDouble(double d) {
    kind = DOUBLE;
    real = d;
    indicator = 0;
  }
  // Local time in whole seconds. The C library counts years from 1900 and months from 0, so
  // tm_year 125 with tm_mon 0 is stored as January 2025.
  void setNow() {
    kind = STAMP;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    stamp.year = static_cast<SQLSMALLINT>(tm.tm_year + 1900);
    stamp.month = static_cast<SQLUSMALLINT>(tm.tm_mon + 1);
    stamp.day = static_cast<SQLUSMALLINT>(tm.tm_mday);
    stamp.hour = static_cast<SQLUSMALLINT>(tm.tm_hour);
    stamp.minute = static_cast<SQLUSMALLINT>(tm.tm_min);
    stamp.second = static_cast<SQLUSMALLINT>(tm.tm_sec);
    stamp.fraction = 0;
    indicator = 0;
  }
  // A call id is a block of fixed size, not a terminated string, so it is copied by length and its
  // indicator carries that length instead of SQL_NTS. The default id leaves the value NULL, which
  // is what callIdCondition looks for.
  void setCallId(const QRXCallId& id) {
    if (id.isDefault()) return;  // NULL
    kind = BYTES;
    text.assign(id.getCallId(), QRXCallId::cvSize);
    indicator = QRXCallId::cvSize;
  }
};

QRXDbMessageTables::QRXDbMessageTables(QRXTarnexDatabaseDescrCS* caller) : mvCaller(caller) {}

QRXDbMessageTables::~QRXDbMessageTables() {
  // Only task 1 wrote a start row, so only it gets an end row. Both rows have the same columns
  // set, and taskIsRunning tells a finished task by finding two of them. insertRow is called
  // directly, which leaves out the look for cancel requests.
  if (mvProgress.descr && mvTask == 1) {
    // The task's end row; the instance is going away (at exit, too, when
    // it was left alive), so a failure, also one without memory, has no one
    // left to be told.
    try {
      std::vector<Value> values(14 + (mvProgress.optional ? 9 : 0));
      values[0].setCallId(mvProgressCallId);
      values[1].setText(cut(mvCallName.c_str(), 100));
      values[10].setNow();
      insertRow(false, values);
    } catch (...) {
    }
  }
  // The descriptors were built on the connection, so they go before it ends. Only a connection
  // opened by connect() is terminated here; the caller's stays as it is.
  mvError.descr.reset();
  mvProgress.descr.reset();
  if (mvOwn) mvOwn->DbTerminate();
}

void QRXDbMessageTables::install() { QRXMsg::setTableSinkFactory(&QRXDbMessageTables::create); }

// The pointer is cast back without a check, so it must have been a QRXTarnexDatabaseDescrCS
// pointer when it was turned into void*.
QRXMsgTableSink* QRXDbMessageTables::create(void* dbDescriptor) {
  return new QRXDbMessageTables(static_cast<QRXTarnexDatabaseDescrCS*>(dbDescriptor));
}

// Picks the connection once and keeps it for the life of the object. If the caller is already
// connected, its connection is shared, and the commits and rollbacks made here run on it.
// Otherwise an own copy is connected; when that fails it is dropped, so a later call tries again.
bool QRXDbMessageTables::connect() {
  if (mvConnection) return true;
  if (!mvCaller) return false;
  if (mvCaller->getConnectionFlag() != 0) {
    mvConnection = mvCaller;
    return true;
  }
  mvOwn.reset(mvCaller->newUnconnectedCopy());
  if (!mvOwn->DbConnect()) {
    mvOwn.reset();
    return false;
  }
  mvConnection = mvOwn.get();
  return true;
}

// Returns the missing names, each with a space before it, such as " RC SQLSTATE", or an empty
// string when all are there. The names lie in slots of fixed width, and the comparison is
// case-sensitive.
std::string QRXDbMessageTables::checkColumns(const char* names, int count,
                                             const ColumnDefinition* defs, int defCount) {
  std::string missing;
  for (int d = 0; d < defCount; ++d) {
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
      found = std::strcmp(names + static_cast<size_t>(i) * QRXTarnexTableDescr::cvNameSlot,
                          defs[d].name) == 0;
    }
    if (!found) missing += std::string(" ") + defs[d].name;
  }
  return missing;
}

// Returns 0 or a message number, with the table name and the offending columns as texts for that
// message. The descriptor is built in a local variable and moved into the table entry only at the
// end, so a failure at any step leaves the entry without one and its row writers inactive.
int32_t QRXDbMessageTables::checkTable(bool errorTable, const char* name, QRXString& tableName,
                                       QRXString& columns) {
  Table& t = errorTable ? mvError : mvProgress;
  const int32_t base = errorTable ? kMsgErrorTableMissing : kMsgProgressTableMissing;
  const ColumnDefinition* defs = errorTable ? cvEmtColumnDef : cvPitColumnDef;
  const int defCount = errorTable ? 8 : 14;
  const ColumnDefinition* opt = errorTable ? cvOptEmtColumnDef : cvOptPitColumnDef;
  const int optCount = errorTable ? 6 : 9;
  tableName = QRXString(name);
  columns = QRXString();
  t.name = name;
  t.optional = false;
  t.descr.reset();
  if (!connect()) return base;
  QRXString schema;
  QRXString table;
  qrxSplitQualifiedName(name, schema, table);
  auto descr = std::make_unique<QRXTarnexTableDescrCS>(mvConnection);
  if (schema.c_str()[0] != '\0') descr->setSchema(qrxsql::copyText(schema.c_str()));
  descr->setTableName(qrxsql::copyText(table.c_str()));
  if (!descr->determineSchema()) return base;
  traceAt(3, std::string("Checking Table: Schema: ") + descr->getSchema() +
                 " Table: " + descr->getTableName());
  int exists = 0;
  // A failed lookup and an absent table give the same number, as do a failed connection and an
  // undetermined schema.
  if (!descr->tableExists(exists) || !exists) return base;
  int count = 0;
  if (!descr->getNumberOfColumns(count)) return base + 1;
  std::vector<char> names(static_cast<size_t>(count) * QRXTarnexTableDescr::cvNameSlot, '\0');
  if (!descr->getAllColumnNames(names.data(), count)) return base + 2;
  for (int i = 0; i < count; ++i) {
    traceAt(4, std::string("Col. found: ") + &names[static_cast<size_t>(i) * QRXTarnexTableDescr::cvNameSlot]);
  }
  std::string missing = checkColumns(names.data(), count, defs, defCount);
  if (!missing.empty()) {
    columns = QRXString(missing.c_str());
    return base + 3;
  }
  // The count covers both lists because the optional columns are added to the same descriptor
  // later.
  descr->createColumns(defCount + optCount);
  // Lists each column whose type name differs or whose length is too small. A MESSAGE column of
  // type VARCHAR and length 500 has the right type, but 500 < 1000, so " MESSAGE (VARCHAR 500)" is
  // added. A negative length is not compared, and longer columns are accepted.
  auto mismatches = [&](const ColumnDefinition* list, int n, std::string& out) {
    for (int i = 0; i < n; ++i) {
      if (!descr->addColumn(list[i].name)) {
        out += std::string(" ") + list[i].name + " (? 0)";
        continue;
      }
      const QRXTarnexColumnDescr* c = descr->getColumn(descr->getColumnCount() - 1);
      if (std::strcmp(c->getTypeName(), list[i].typeName) != 0 ||
          (c->getLength() >= 0 && c->getLength() < list[i].length)) {
        out += std::string(" ") + list[i].name + " (" + c->getTypeName() + " " +
               std::to_string(c->getLength()) + ")";
      }
    }
  };
  std::string wrong;
  mismatches(defs, defCount, wrong);
  if (!wrong.empty()) {
    columns = QRXString(wrong.c_str());
    return base + 4;
  }
  // Missing or unfitting optional columns are no error; the table is then used with its required
  // columns only.
  std::string optMissing = checkColumns(names.data(), count, opt, optCount);
  if (optMissing.empty()) {
    std::string optWrong;
    mismatches(opt, optCount, optWrong);
    t.optional = optWrong.empty();
  } else {
    traceAt(4, "Optional Columns not found: " + optMissing);
  }
  t.descr = std::move(descr);
  return 0;
}

// Names the columns in list order, the optional ones last, with one marker for each. An error row
// thus has 8 markers, or 14 with the optional columns, and the values vector given to insertRow
// must have the same size.
std::string QRXDbMessageTables::constructInsert(bool errorTable) const {
  const Table& t = errorTable ? mvError : mvProgress;
  const ColumnDefinition* defs = errorTable ? cvEmtColumnDef : cvPitColumnDef;
  const int defCount = errorTable ? 8 : 14;
  const ColumnDefinition* opt = errorTable ? cvOptEmtColumnDef : cvOptPitColumnDef;
  const int optCount = errorTable ? 6 : 9;
  std::string s = "INSERT INTO ";
  s += t.descr ? t.descr->target().c_str()
               : (std::string(qrxDelimitIdentifier(t.name.c_str()).c_str()) + " ").c_str();
  s += " (";
  for (int i = 0; i < defCount; ++i) s += std::string(i ? ", " : "") + defs[i].name;
  if (t.optional) {
    for (int i = 0; i < optCount; ++i) s += std::string(", ") + opt[i].name;
  }
  s += ") VALUES (";
  for (int i = 0; i < defCount; ++i) s += i ? ", ?" : "?";
  if (t.optional) {
    for (int i = 0; i < optCount; ++i) s += ", ?";
  }
  s += ")";
  return s;
}

// Prepares, binds and executes a statement whose only possible parameter is the call id. The text
// must hold one marker exactly when the id is not the default, as callIdCondition produces it. The
// step is set before each call, so on failure it names the one that failed. SQL_NO_DATA from the
// execution is handed back for the caller to judge.
SQLRETURN QRXDbMessageTables::executeForCallId(SQLHSTMT stmt, const std::string& text,
                                               const QRXCallId& id, const char* kind,
                                               std::string& step) {
  step = std::string("Preparation of ") + kind + " statement failed";
  SQLRETURN rc = QRXCli::Prepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                 SQL_NTS);
  // The driver reads the indicator at execution, not at binding, so it has to live until Execute
  // below has run.
  SQLLEN indicator = QRXCallId::cvSize;
  if (succeeded(rc) && !id.isDefault()) {
    step = std::string("Binding of parameter 1 to ") + kind + " statement failed";
    rc = QRXCli::BindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_BINARY,
                               QRXCallId::cvSize, 0, const_cast<char*>(id.getCallId()),
                               QRXCallId::cvSize, &indicator);
  }
  if (!succeeded(rc)) return rc;
  step = std::string("Execution of ") + kind + " statement failed";
  return QRXCli::Execute(stmt);
}

// A comparison with NULL is never true in SQL, so rows of the default id, stored with NULL, need
// their own test.
std::string QRXDbMessageTables::callIdCondition(const QRXCallId& id) const {
  return id.isDefault() ? "CALLID IS NULL" : "CALLID = ?";
}

// Removes the rows an earlier use of the same call id left behind. The call id and the table's
// descriptor must be set before the call.
int32_t QRXDbMessageTables::deleteOldRecords(bool errorTable) {
  Table& t = errorTable ? mvError : mvProgress;
  const int32_t failed = errorTable ? kMsgErrorTableDelete : kMsgProgressTableDelete;
  const QRXCallId& id = errorTable ? mvErrorCallId : mvProgressCallId;
  traceAt(4, "Deleting old records from error/progress table");
  char* text = nullptr;
  if (!t.descr || !t.descr->buildDeleteStatement(text, callIdCondition(id).c_str())) return failed;
  // The statement text was allocated for us as an array and is released on every way out from
  // here.
  std::unique_ptr<char[]> owned(text);
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_STMT, mvConnection->getHdbc(), &stmt);
  if (!succeeded(rc)) {
    mvConnection->getSqlErrorMsg(mvConnection->getHdbc(), SQL_HANDLE_DBC);
    traceAllocFailure("DELETE", rc, mvConnection->getHdbc());
    return failed;
  }
  std::string step;
  rc = executeForCallId(stmt, text, id, "DELETE", step);
  // SQL_NO_DATA means that no row matched, which is the normal case for a new call id.
  if (!succeeded(rc) && rc != SQL_NO_DATA) {
    // The diagnostics belong to the statement handle, so they are fetched before it is freed.
    mvConnection->getSqlErrorMsg(stmt, SQL_HANDLE_STMT);
    QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
    traceCliFailure(step, rc, "hstmt", stmt);
    mvConnection->rollback();
    return failed;
  }
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  return mvConnection->commit(1) ? 0 : failed;
}

// Stores one row in its own commit, or rolls back and returns an error severity. The caller's
// vector supplies both data and indicators and must not change size before the execution, because
// the driver keeps pointers into it.
short QRXDbMessageTables::insertRow(bool errorTable, std::vector<Value>& values) {
  const ColumnDefinition* defs = errorTable ? cvEmtColumnDef : cvPitColumnDef;
  const int defCount = errorTable ? 8 : 14;
  const ColumnDefinition* opt = errorTable ? cvOptEmtColumnDef : cvOptPitColumnDef;
  const std::string text = constructInsert(errorTable);
  traceAt(4, "Insert Stmt: " + text);
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_STMT, mvConnection->getHdbc(), &stmt);
  if (!succeeded(rc)) {
    mvConnection->getSqlErrorMsg(mvConnection->getHdbc(), SQL_HANDLE_DBC);
    traceAllocFailure("INSERT", rc, mvConnection->getHdbc());
    return QRX_SEV_ERROR;
  }
  rc = QRXCli::Prepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())),
                                 SQL_NTS);
  std::string failedStep = "Preparation of INSERT statement failed";
  for (size_t i = 0; i < values.size() && succeeded(rc); ++i) {
    // Positions past the required list continue in the optional one. In the error table, i = 9 is
    // opt[1], PARG2, bound as parameter 10.
    const ColumnDefinition& d =
        static_cast<int>(i) < defCount ? defs[i] : opt[i - static_cast<size_t>(defCount)];
    Value& v = values[i];
    const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
    const bool character = d.bufferType == SQL_C_CHAR;
    // An unset value keeps this null pointer, and its indicator SQL_NULL_DATA makes the column
    // NULL.
    SQLPOINTER data = nullptr;
    SQLLEN bufferLength = 0;
    SQLSMALLINT cType = d.bufferType;
    SQLSMALLINT sqlType = d.sqlType;
    switch (v.kind) {
      case Value::BYTES:
      case Value::TEXT:
        data = const_cast<char*>(v.text.c_str());
        bufferLength = static_cast<SQLLEN>(v.text.size() + (character ? 1 : 0));
        break;
      case Value::LONG:
        data = &v.number;
        break;
      case Value::DOUBLE:
        data = &v.real;
        break;
      case Value::STAMP:
        data = &v.stamp;
        cType = SQL_C_TYPE_TIMESTAMP;
        sqlType = SQL_TYPE_TIMESTAMP;
        break;
      case Value::NONE:
        // A NULL timestamp needs the same type codes as a set one, since the column list holds the
        // older pair.
        if (sqlType == SQL_TIMESTAMP) {
          cType = SQL_C_TYPE_TIMESTAMP;
          sqlType = SQL_TYPE_TIMESTAMP;
        }
        break;
    }
    // Character columns get one more for the terminator: RC with length 1 is bound with size 2,
    // while the binary CALLID keeps 19. A timestamp takes 26, the length of yyyy-mm-dd
    // hh:mm:ss.ffffff, with 6 decimal digits.
    SQLULEN size = d.length > 0 ? static_cast<SQLULEN>(d.length) + (character ? 1 : 0) : 0;
    if (sqlType == SQL_TYPE_TIMESTAMP) size = 26;
    rc = QRXCli::BindParameter(stmt, number, SQL_PARAM_INPUT, cType, sqlType, size,
                               sqlType == SQL_TYPE_TIMESTAMP ? 6 : 0, data, bufferLength,
                               &v.indicator);
    if (!succeeded(rc)) {
      failedStep = "Binding of parameter " + std::to_string(number) +
                   " to INSERT statement failed";
    }
  }
  if (succeeded(rc)) {
    rc = QRXCli::Execute(stmt);
    if (!succeeded(rc)) failedStep = "Execution of INSERT statement failed";
  }
  if (!succeeded(rc)) {
    mvConnection->getSqlErrorMsg(stmt, SQL_HANDLE_STMT);
    QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
    traceCliFailure(failedStep, rc, "hstmt", stmt);
    mvConnection->rollback();
    return QRX_SEV_ERROR;
  }
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  return mvConnection->commit(1) ? 0 : QRX_SEV_ERROR;
}

// Reports nothing itself: the message number and its two texts go back to the caller. The call id
// is stored first because deleteOldRecords selects by it. Any failure leaves the error table
// switched off.
int32_t QRXDbMessageTables::startErrorTable(QRXMsg& msg, const char* errorTable,
                                            QRXString& tableName, QRXString& columns) {
  mvErrorCallId = msg.getCallId();
  mvCallName = QRXString(msg.getCallName().c_str());
  int32_t number = checkTable(true, errorTable, tableName, columns);
  if (number == 0) number = deleteOldRecords(true);
  if (number != 0) mvError.descr.reset();
  return number;
}

// The name is kept from the last checkTable call, also when that check failed.
QRXString QRXDbMessageTables::errorTableName() const { return QRXString(mvError.name.c_str()); }

short QRXDbMessageTables::writeError(QRXMsg& msg, short severity, QRX_Component component,
                                     int32_t number, const QRXString& fullMessage,
                                     const char* const args[6]) {
  if (!mvError.descr) return 0;
  traceAt(4, "[Start] Writing record to error table (excId = " + std::to_string(number) + ")");
  QRXString external;
  // Maps the message number, together with the call type and severity, to the external code stored
  // in SQLSTATE, cut to its 5 characters.
  QRXErrorMap::getExternalError(msg.getCallType(), number, severity, external);
  std::vector<Value> values(8 + (mvError.optional ? 6 : 0));
  values[0].setCallId(mvErrorCallId);
  values[1].setText(QRXMsg::severity(severity));
  values[2].setText(cut(external.c_str(), 5));
  values[3].setLong(number);
  values[4].setText(cut(msg.getCallName().c_str(), 100));
  values[5].setText(cut(QRXMsg::componentName(component), 100));
  values[6].setNow();
  values[7].setText(cut(fullMessage.c_str(), 1000));
  if (mvError.optional) {
    for (int i = 0; i < 6; ++i) {
      if (args[i]) values[8 + static_cast<size_t>(i)].setText(cut(args[i], 100));
    }
  }
  short rc = insertRow(true, values);
  traceAt(4, "[End  ] Writing record to error table");
  return rc;
}

// An empty table name switches progress off and counts as success. Task 1 owns the rows of the
// call id: it deletes the old ones and writes the start row. Any other task only attaches to the
// table and leaves its rows alone, so it can ask taskIsRunning or write a cancel request for that
// id. Unlike startErrorTable, this method reports its failures itself.
short QRXDbMessageTables::startProgress(QRXMsg& msg, const QRXString& progressTable,
                                        const QRXCallId& callId, int32_t task) {
  mvProgressCallId = callId;
  mvTask = task;
  mvCallName = QRXString(msg.getCallName().c_str());
  mvProgress.descr.reset();
  if (progressTable.c_str()[0] == '\0') return 0;
  QRXString tableName;
  QRXString columns;
  int32_t number = checkTable(false, progressTable.c_str(), tableName, columns);
  if (number != 0) {
    mvProgress.descr.reset();
    return msg.iexception(QRX_SEV_ERROR, QRX_DACC, number, tableName.c_str(), columns.c_str());
  }
  if (task == 1) {
    // The old rows must go before the start row is written, as a leftover start or end row would
    // spoil the count in taskIsRunning.
    number = deleteOldRecords(false);
    if (number != 0) {
      mvProgress.descr.reset();
      return msg.iexception(QRX_SEV_ERROR, QRX_DACC, number, tableName.c_str(), "");
    }
    QRXCancelState ignored = QRX_NO_CANCEL_REQUEST;
    if (writeProgressRow(msg, QRX_ST_TASK_START, ignored, nullptr, nullptr) != 0) {
      mvProgress.descr.reset();
      return msg.iexception(QRX_SEV_ERROR, QRX_DACC, kMsgTableWrite, tableName.c_str());
    }
  }
  return 0;
}

// Every kind sets the call id, procedure name and time. A start row has nothing else, while
// status, kernel information and cancel request rows fill further columns, and what stays unset is
// NULL. The cancel state is set to "no request" first, so it is defined on each return. The
// descriptor must not be null.
short QRXDbMessageTables::writeProgressRow(QRXMsg& msg, int kind, QRXCancelState& cancel,
                                           const QRXMsgStatus* status,
                                           const QRXKernelInfo* info) {
  cancel = QRX_NO_CANCEL_REQUEST;
  if (kind < 0 || kind > 4) return QRX_SEV_ERROR;
  traceAt(4, "[Start] Writing record to progress table (type = " + std::to_string(kind) + ")");
  std::vector<Value> values(14 + (mvProgress.optional ? 9 : 0));
  values[0].setCallId(mvProgressCallId);
  values[1].setText(cut(mvCallName.c_str(), 100));
  traceAt(4, std::string("PROCNAME: ") + values[1].text);
  values[10].setNow();
  if (kind == QRX_ST_STATUS && status) {
    if (status->phase != 0) {
      values[2].setLong(status->phase);
      values[3].setText(cut(msg.igetMessage(status->phase, "Unknown Kernel Phase").c_str(), 500));
    } else {
      // KERNELPHASE must not stay NULL in a status row, or taskIsRunning would count the row as a
      // start or end row; phase 0 therefore gets a placeholder text.
      values[3].setText("---");
    }
    values[5].setLong(status->iteration);
    values[6].setDouble(status->progress);
    values[7].setLong(status->qualityIndex);
    values[8].setText(
        cut(msg.igetMessage(status->qualityIndex, "Unknown Quality Measure").c_str(), 500));
    values[9].setDouble(status->qualityValue);
    values[11].setLong(status->statusMessage);
    const char* const* t = status->texts;
    values[12].setText(cut(msg.igetMessage(status->statusMessage, "Unknown Progress Message", t[0],
                                           t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8])
                               .c_str(),
                           1000));
    traceAt(4, "KERNELPHASEID: " + std::to_string(status->phase));
    traceAt(4, "KERNELPHASE: " + values[3].text);
    traceAt(4, "ITERATION: " + std::to_string(status->iteration));
    traceAt(4, "PROGRESS: " + realTrace(status->progress));
    traceAt(4, "QUALITYID: " + std::to_string(status->qualityIndex));
    traceAt(4, "QUALITYMEASURE: " + values[8].text);
    traceAt(4, "QUALITYVALUE: " + realTrace(status->qualityValue));
    traceAt(4, "MESSAGEID: " + std::to_string(status->statusMessage));
    traceAt(4, "MESSAGE: " + values[12].text);
    if (mvProgress.optional) {
      for (int i = 0; i < 9; ++i) {
        if (t[i]) values[14 + static_cast<size_t>(i)].setText(cut(t[i], 100));
        traceAt(4, "PARAMETER " + std::to_string(i + 1) + ": " + (t[i] ? t[i] : "NULL"));
      }
    }
  } else if (kind == QRX_ST_KERNEL_INFO && info) {
    // The returned array is ours to delete; setText has copied it by then.
    char* xml = msg.kernelInfoAsXML(*info);
    values[4].setText(xml);
    delete[] xml;
    traceAt(4, "KERNELINFO: " + values[4].text);
  } else if (kind == QRX_ST_CANCEL_REQUEST) {
    values[13].setLong(1);
  }
  short rc = insertRow(false, values);
  traceAt(4, "[End  ] Writing record to progress table");
  if (rc != 0) return rc;
  // A cancel request row skips this check, because the update would find the request just written
  // and reset it before the running task could see it.
  if (kind != QRX_ST_CANCEL_REQUEST) cancel = checkAndResetCancelRequest();
  return 0;
}

// After a failed write the descriptor is dropped before the failure is reported, so a status
// written during the report, or any later one, returns at once. The cancel state is "no request"
// in these cases.
QRXCancelState QRXDbMessageTables::writeStatus(QRXMsg& msg, const QRXMsgStatus& status) {
  if (!mvProgress.descr) return QRX_NO_CANCEL_REQUEST;
  QRXCancelState cancel = QRX_NO_CANCEL_REQUEST;
  if (writeProgressRow(msg, QRX_ST_STATUS, cancel, &status, nullptr) != 0) {
    const std::string name = mvProgress.name;
    mvProgress.descr.reset();
    msg.iexception(QRX_SEV_ERROR, QRX_DACC, kMsgTableWrite, name.c_str());
    return QRX_NO_CANCEL_REQUEST;
  }
  return cancel;
}

// A failure is reported and returned, but unlike writeStatus this keeps the table in use.
short QRXDbMessageTables::writeKernelInfo(QRXMsg& msg, const QRXKernelInfo& info) {
  if (!mvProgress.descr) return 0;
  QRXCancelState cancel = QRX_NO_CANCEL_REQUEST;
  if (writeProgressRow(msg, QRX_ST_KERNEL_INFO, cancel, nullptr, &info) != 0) {
    return msg.iexception(QRX_SEV_ERROR, QRX_DACC, kMsgTableWrite, mvProgress.name.c_str());
  }
  return 0;
}

// Adds a row with CANCELREQUEST = 1; the task with the same call id finds it after its next status
// or kernel information row. A failure is returned without a message for the table.
short QRXDbMessageTables::writeCancelRequest(QRXMsg& msg) {
  if (!mvProgress.descr) return 0;
  QRXCancelState cancel = QRX_NO_CANCEL_REQUEST;
  return writeProgressRow(msg, QRX_ST_CANCEL_REQUEST, cancel, nullptr, nullptr);
}

// Returns 1 when exactly one row of the call id has none of the three columns set. Such rows are
// the start and the end row: after the start the count is 1, so the task is running; after the end
// row it is 2, so it is not. No table, no row and a failed query all give 0.
int QRXDbMessageTables::taskIsRunning(QRXMsg&) {
  if (!mvProgress.descr) return 0;
  std::string text = std::string("SELECT COUNT(*) FROM ") + mvProgress.descr->target().c_str();
  text += " WHERE KERNELINFO IS NULL AND CANCELREQUEST IS NULL AND KERNELPHASE IS NULL AND " +
          callIdCondition(mvProgressCallId);
  traceAt(4, "Check for running task: " + text);
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_STMT, mvConnection->getHdbc(), &stmt);
  if (!succeeded(rc)) {
    mvConnection->getSqlErrorMsg(mvConnection->getHdbc(), SQL_HANDLE_DBC);
    traceAllocFailure("SELECT", rc, mvConnection->getHdbc());
    return 0;
  }
  SQLINTEGER n = 0;
  SQLLEN ind = 0;
  std::string step;
  rc = executeForCallId(stmt, text, mvProgressCallId, "SELECT", step);
  if (succeeded(rc)) {
    step = "Execution of Binding Column on SELECT statement failed";
    rc = QRXCli::BindCol(stmt, 1, SQL_C_LONG, &n, sizeof n, &ind);
  }
  if (succeeded(rc)) {
    step = "Execution of Fetching Result on SELECT statement failed";
    rc = QRXCli::Fetch(stmt);
  }
  if (!succeeded(rc)) mvConnection->getSqlErrorMsg(stmt, SQL_HANDLE_STMT);
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  if (!succeeded(rc)) traceCliFailure(step, rc, "hstmt", stmt);
  // Ends the read on the connection, whether or not it succeeded, once the statement is freed.
  mvConnection->commit(1);
  if (!succeeded(rc)) return 0;
  traceAt(3, "No. of records found: " + std::to_string(n));
  return n == 1 ? 1 : 0;
}

// Finds and consumes requests in one UPDATE, so no request can slip in between a read and a reset.
// The number of changed rows is the answer: two waiting requests give 2 rows and are reported as
// one. Setting 0 rather than NULL keeps the request rows out of the count in taskIsRunning.
// Failures are traced and count as "no request".
QRXCancelState QRXDbMessageTables::checkAndResetCancelRequest() {
  traceAt(3, "[Start] Checking for CancelRequest");
  std::string text = std::string("UPDATE ") + mvProgress.descr->target().c_str() +
                     " SET CANCELREQUEST = 0 WHERE (CANCELREQUEST > 0 AND " +
                     callIdCondition(mvProgressCallId) + ")";
  QRXCancelState found = QRX_NO_CANCEL_REQUEST;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_STMT, mvConnection->getHdbc(), &stmt);
  if (!succeeded(rc)) {
    mvConnection->getSqlErrorMsg(mvConnection->getHdbc(), SQL_HANDLE_DBC);
    traceAllocFailure("UPDATE", rc, mvConnection->getHdbc());
    return found;
  }
  std::string step;
  rc = executeForCallId(stmt, text, mvProgressCallId, "UPDATE", step);
  SQLLEN rows = 0;
  // No matching row is the usual outcome and not a failure, so no diagnostics are fetched for it.
  if (rc == SQL_NO_DATA) {
    rows = 0;
  } else if (succeeded(rc)) {
    QRXCli::RowCount(stmt, &rows);
  } else {
    mvConnection->getSqlErrorMsg(stmt, SQL_HANDLE_STMT);
  }
  QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  if (!succeeded(rc) && rc != SQL_NO_DATA) traceCliFailure(step, rc, "hstmt", stmt);
  if (rows > 0) {
    traceAt(3, "CancelRequest found (" + std::to_string(rows) + " row updated)");
    found = QRX_CANCEL_REQUEST_FOUND;
  }
  mvConnection->commit(1);
  traceAt(3, "[End  ] Checking for CancelRequest");
  return found;
}
