// The tool's layer over the call-level interface: connection, transactions,
// statements, small queries and the diagnostics of every return code.
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

#include <unicode/ucnv.h>

#include "QRXDBSetup.h"
#include "QRXDBSetupTexts.h"
#include "QRXTrace.h"

using namespace qrxdb;

namespace {

// Wraps the call-level interface so that callers deal in text and negative return codes. cliOpen
// allocates the handles and connects, switches autocommit off and learns the server's version and
// dialect; from then on changes last only through cliCommit. Statements and queries each take a
// statement handle of their own, send their text through sqlFor, which rewrites it for SQLite, and
// free the handle before they return. cliCheckError turns return codes into 0 or -2 and reports
// the diagnostics. The transaction must be ended before disconnecting, and cliDisconnect releases
// the handles only once that has succeeded.
std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }

QRXString qstr(const std::string& s) { return QRXString(s.c_str(), static_cast<uint32_t>(s.size())); }

// The interface takes non-const text, so the cast drops const without a copy. The pointer lives
// only as long as the string; a temporary such as sqlFor's result lasts to the end of the full
// expression, which covers the call it is passed to.
SQLCHAR* sqlText(const std::string& s) {
  return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str()));
}

// Cuts the trailing blanks that fixed-length character columns carry. Leading blanks stay, and a
// text of blanks alone becomes empty.
std::string rtrim(const char* text) {
  std::string s(text);
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// One counter for the whole process, not one per object. Only cliExecute advances it; queries do
// not count.
int32_t gStatementCounter = 0;

// A connection-text value: as it is when no character of it can end the
// value or start another attribute (psqlODBC takes braces literally),
// else in braces with "}" doubled.
std::string attributeValue(const std::string& value) {
  if (value.find_first_of(";{}") == std::string::npos) return value;
  // For example, a}b; becomes {a}}b;}.
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

void wipe(std::string& s) {
  // Stores through a volatile pointer are not dropped as dead, which a plain fill just before
  // clear could be.
  volatile char* p = s.empty() ? nullptr : &s[0];
  for (size_t i = 0; p && i < s.size(); ++i) p[i] = '\0';
  s.clear();
}

// The leading number of a version text, read with a decimal point whatever
// the locale: "08.01.0000" gives 8.01.
double leadingVersion(const char* text) {
  double value = 0.0;
  const char* p = text;
  while (*p == ' ') ++p;
  bool any = false;
  while (*p >= '0' && *p <= '9') {
    value = value * 10 + (*p++ - '0');
    any = true;
  }
  if (any && *p == '.') {
    ++p;
    // The digits after the point are decimals, not a number of their own, so 8.10 reads as 8.1.
    // Reading stops at a second point.
    double scale = 0.1;
    while (*p >= '0' && *p <= '9') {
      value += (*p++ - '0') * scale;
      scale /= 10;
    }
  }
  return value;
}

// A double quote opens a delimited name, so it counts here but not in identifierPart. Digits and $
// may continue a name but not begin one.
bool identifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '"';
}

bool identifierPart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// One identifier from s[at] (plain, or delimited with "" for "): its value,
// whether it was delimited, and the position after it.
struct Identifier {
  std::string value;
  bool delimited = false;
  size_t end = 0;
};

// The caller passes a position that satisfies identifierStart, so end lies beyond it and the scan
// moves on. For "a""b".c from position 0 the value is a"b and end is 6, at the point. A delimited
// name that is never closed runs to the end of the text.
Identifier identifierAt(const std::string& s, size_t at) {
  Identifier id;
  if (s[at] == '"') {
    id.delimited = true;
    size_t i = at + 1;
    for (; i < s.size(); ++i) {
      if (s[i] == '"') {
        if (i + 1 < s.size() && s[i + 1] == '"') {
          id.value += '"';
          ++i;
          continue;
        }
        break;
      }
      id.value += s[i];
    }
    id.end = i < s.size() ? i + 1 : i;
    return id;
  }
  size_t i = at;
  while (i < s.size() && identifierPart(s[i])) id.value += s[i++];
  id.end = i;
  return id;
}

bool isMappedSchema(const Identifier& id) {
  std::string upper = id.value;
  // Plain names match in any case, but a delimited name must match exactly, so "qrxmx" in quotes
  // is left alone.
  if (!id.delimited)
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper == "QRXMX" || upper == "SYSVIEWS";
}

}  // namespace

// A product name that contains neither text counts as Tarnex. The answer decides whether sqlFor
// rewrites statements and which catalog queries showCatalog uses.
QRXDbDialect qrxDbDialectOf(const std::string& productName) {
  if (productName.find("PostgreSQL") != std::string::npos) return QRXDbDialect::POSTGRES;
  if (productName.find("SQLite") != std::string::npos) return QRXDbDialect::SQLITE;
  return QRXDbDialect::TARNEX;
}

// SQLite reads the part before a point as the name of an attached database, so the two mapped
// schemas are folded into the object name: QRXMX.F(x) becomes QRXMX_F(x), and QRXMX."a b" becomes
// "QRXMX_a b".
std::string qrxDbSqliteNames(const std::string& statement) {
  // An SQLite file keeps its types as catalog rows: dropping one removes
  // its row (the enable scripts write it anew).
  static const char kDropType[] = "DROP TYPE QRXMX.";
  if (statement.compare(0, sizeof kDropType - 1, kDropType) == 0) {
    const std::string type = statement.substr(sizeof kDropType - 1);
    // The name goes into a quoted literal, so only upper-case letters, digits and underscores are
    // accepted. DROP TYPE QRXMX.AB_1 deletes the row for AB_1; any other ending, even a trailing
    // blank, falls through to the general rewriting.
    bool plain = !type.empty();
    for (char c : type)
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) plain = false;
    if (plain)
      return "DELETE FROM sysviews_datatypes WHERE typeschema='QRXMX' AND typename='" + type + "'";
  }
  std::string out;
  size_t i = 0;
  while (i < statement.size()) {
    const char c = statement[i];
    // Literals are copied whole, so that QRXMX. inside quoted data stays as it is. An unclosed
    // literal is copied to the end.
    if (c == '\'') {
      const size_t close = statement.find('\'', i + 1);
      const size_t end = close == std::string::npos ? statement.size() : close + 1;
      out.append(statement, i, end - i);  // '' inside a literal: two literals in a row
      i = end;
      continue;
    }
    // A letter right after a digit or $ continues a word, so 1QRXMX.T passes unchanged.
    const bool wordStart = i == 0 || !identifierPart(statement[i - 1]);
    if (!identifierStart(c) || (c != '"' && !wordStart)) {
      out += c;
      ++i;
      continue;
    }
    const Identifier first = identifierAt(statement, i);
    if (isMappedSchema(first) && first.end + 1 < statement.size() &&
        statement[first.end] == '.' && identifierStart(statement[first.end + 1])) {
      const Identifier second = identifierAt(statement, first.end + 1);
      const std::string joined = first.value + "_" + second.value;
      // If either part was delimited, the joined name must be too. Its inner quotes are doubled
      // again because identifierAt undid the doubling.
      if (first.delimited || second.delimited) {
        out += '"';
        for (char j : joined) out += j == '"' ? std::string("\"\"") : std::string(1, j);
        out += '"';
      } else {
        out += joined;
      }
      i = second.end;
      continue;
    }
    // Copied from the statement and not from the parsed value, so that quotes and their doubling
    // survive.
    out.append(statement, i, first.end - i);
    i = first.end;
  }
  return out;
}

std::string QRXDBSetup::sqlFor(const std::string& text) const {
  return mvDialect == QRXDbDialect::SQLITE ? qrxDbSqliteNames(text) : text;
}

int32_t QRXDBSetup::statementCounter() { return gStatementCounter; }
void QRXDBSetup::resetStatementCounter() { gStatementCounter = 0; }

QRXString QRXDBSetup::consoleCodePage() {
  // The process's default code page (ICU's default converter).
  const char* name = ucnv_getDefaultName();
  return QRXString(name && *name ? name : "UTF-8");
}

short QRXDBSetup::cliAllocHandles() {
  QRXCli::AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &ivEnvHandle);
  const SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_DBC, ivEnvHandle, &ivConnHandle);
  // When the connection handle cannot be allocated, the diagnostics lie on the environment.
  return cliCheckError(rc, SQL_HANDLE_ENV, ivEnvHandle, 0, nullptr);
}

short QRXDBSetup::cliOpen() {
  short rc = cliAllocHandles();
  if (rc < 0) return rc;
  return cliConnect();
}

short QRXDBSetup::cliConnect() {
  std::string name = str(ivDbName);
  std::string user = str(ivUser);
  std::string password = str(ivPassword);
  SQLRETURN rc = QRXCli::Connect(ivConnHandle, sqlText(name), SQL_NTS, sqlText(user), SQL_NTS,
                                 sqlText(password), SQL_NTS);
  // A connection made with information is made: trying the data source on
  // the same handle then would only fail as "connection in use". A login
  // is tried once: the connection text is tried only when the first attempt
  // failed before any login (the driver manager did not find what it
  // names). When both attempts fail, the first one's condition is the one
  // shown.
  SQLCHAR firstState[6] = {0};
  SQLCHAR firstText[1025] = {0};
  bool firstKept = false;
  if (!SQL_SUCCEEDED(rc)) {
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Read at once, because the next call on this handle discards the diagnostics of the last one.
    firstKept = SQL_SUCCEEDED(QRXCli::GetDiagRec(SQL_HANDLE_DBC, ivConnHandle, 1, firstState,
                                                 &native, firstText, sizeof firstText, &length));
    if (firstKept && QRXCli::failedBeforeLogin(firstState)) {
      std::string text = "DSN=" + attributeValue(name) + ";UID=" + attributeValue(user) +
                         ";PWD=" + attributeValue(password) + ";";
      rc = QRXCli::DriverConnect(ivConnHandle, nullptr, sqlText(text), SQL_NTS, nullptr, 0,
                                 nullptr, SQL_DRIVER_NOPROMPT);
      wipe(text);
    }
  }
  // Done before the first return below, so this copy is wiped on success and failure alike.
  wipe(password);
  // Also reached when the login itself was refused and no second attempt was made. Without a kept
  // record, cliCheckError asks the handle instead.
  if (!SQL_SUCCEEDED(rc) && firstKept) {
    trace(QRX_TARNEXCLI, QRXTRC_BASIC, "SQLRC=" + std::to_string(rc));
    exception(QRX_SEV_ERROR, QRX_MODELING, kSqlError, reinterpret_cast<char*>(firstState),
              reinterpret_cast<char*>(firstText));
    return -2;
  }
  short status = cliCheckError(rc, SQL_HANDLE_DBC, ivConnHandle, 0, nullptr);
  if (status < 0) return status;
  // Set before the attribute and information calls, so that cliDisconnectOnly still ends the
  // connection if one of them fails.
  ivConnected = 1;
  rc = QRXCli::SetConnectAttr(ivConnHandle, SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  status = cliCheckError(rc, SQL_HANDLE_DBC, ivConnHandle, 0, nullptr);
  if (status < 0) return status;
  char version[255] = {0};
  SQLSMALLINT length = 0;
  rc = QRXCli::GetInfo(ivConnHandle, SQL_DBMS_VER, version, sizeof version, &length);
  version[sizeof version - 1] = '\0';
  ivTarnexVersion = SQL_SUCCEEDED(rc) ? leadingVersion(version) : 0.0;
  trace(QRX_MODELING, QRXTRC_BASIC, "ivTarnexVersion: " + std::to_string(ivTarnexVersion));
  // A product name that cannot be read is no error; mvDialect then keeps its value. The closing
  // check concerns the version call alone.
  if (SQL_SUCCEEDED(rc)) {
    char product[129] = {0};
    if (SQL_SUCCEEDED(QRXCli::GetInfo(ivConnHandle, SQL_DBMS_NAME, product, sizeof product - 1,
                                      &length)))
      mvDialect = qrxDbDialectOf(product);
  }
  return cliCheckError(rc, SQL_HANDLE_DBC, ivConnHandle, 0, nullptr);
}

short QRXDBSetup::cliDisconnectOnly() {
  short status = 0;
  if (ivConnected) {
    // Cleared before the call, so a failed disconnect is not tried again.
    ivConnected = 0;
    status = cliCheckError(QRXCli::Disconnect(ivConnHandle), SQL_HANDLE_DBC, ivConnHandle, 0,
                           nullptr);
  }
  return status;
}

short QRXDBSetup::cliReleaseHandles() {
  // The connection goes first, since an environment cannot be freed while it still has one. With
  // the handles nulled, a second call does nothing.
  if (ivConnHandle) QRXCli::FreeHandle(SQL_HANDLE_DBC, ivConnHandle);
  if (ivEnvHandle) QRXCli::FreeHandle(SQL_HANDLE_ENV, ivEnvHandle);
  ivConnHandle = ivEnvHandle = SQL_NULL_HANDLE;
  return 0;
}

short QRXDBSetup::cliDisconnect() {
  short status = cliDisconnectOnly();
  if (status >= 0) status = cliReleaseHandles();
  out() << '\n' << std::flush;
  return status;
}

short QRXDBSetup::cliCommit() {
  const SQLRETURN rc = QRXCli::EndTran(SQL_HANDLE_DBC, ivConnHandle, SQL_COMMIT);
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, "COMMIT sqlrc:" + std::to_string(rc));
  return cliCheckError(rc, SQL_HANDLE_DBC, ivConnHandle, 0, nullptr);
}

short QRXDBSetup::cliRollback() {
  const SQLRETURN rc = QRXCli::EndTran(SQL_HANDLE_DBC, ivConnHandle, SQL_ROLLBACK);
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, "ROLLBACK sqlrc:" + std::to_string(rc));
  return cliCheckError(rc, SQL_HANDLE_DBC, ivConnHandle, 0, nullptr);
}

// On true the caller owns stmt and has to free it. On false the error is already reported, stmt is
// null and rc is negative, so the caller just returns.
bool QRXDBSetup::checkStatementHandle(SQLHANDLE& stmt, short& rc) {
  const SQLRETURN alloc = QRXCli::AllocHandle(SQL_HANDLE_STMT, ivConnHandle, &stmt);
  rc = cliCheckError(alloc, SQL_HANDLE_DBC, ivConnHandle, 0, nullptr);
  if (rc < 0) stmt = SQL_NULL_HANDLE;
  return rc >= 0;
}

// An error already in rc is kept over the result of freeing, so the caller sees the first cause.
short QRXDBSetup::freeStatement(SQLHANDLE stmt, short rc) {
  const SQLRETURN freed = QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  if (rc >= 0) rc = cliCheckError(freed, SQL_HANDLE_STMT, stmt, 0, nullptr);
  return rc;
}

// A tolerate other than 0 lets cliCheckError pass certain SQLSTATEs as success. Traces and error
// output show the statement as it was given, while the database receives the form from sqlFor.
short QRXDBSetup::cliExecute(const QRXString& statement, int tolerate) {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  short rc = 0;
  if (!checkStatementHandle(stmt, rc)) return rc;
  const std::string text = str(statement);
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, text);
  const std::string sent = sqlFor(text);
  const SQLRETURN exec = QRXCli::ExecDirect(stmt, sqlText(sent), SQL_NTS);
  rc = cliCheckError(exec, SQL_HANDLE_STMT, stmt, tolerate, text.c_str());
  const int32_t old = gStatementCounter++;
  // One dot for each of the first ten statements, then one for every tenth: 25 statements print 11
  // dots.
  if (old < 10 || gStatementCounter % 10 == 0) out() << '.' << std::flush;
  return freeStatement(stmt, rc);
}

// Reads the first column of the first row. A failure returns 0 as well, so only rc tells it from a
// true zero. A query without a row is a failure, because cliCheckError does not accept
// SQL_NO_DATA.
int32_t QRXDBSetup::cliQueryCount(const QRXString& query, short& rc) {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  if (!checkStatementHandle(stmt, rc)) return 0;
  const std::string text = str(query);
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, text);
  SQLINTEGER value = 0;
  rc = cliCheckError(QRXCli::ExecDirect(stmt, sqlText(sqlFor(text)), SQL_NTS), SQL_HANDLE_STMT, stmt, 0,
                     nullptr);
  if (rc >= 0) rc = cliCheckError(QRXCli::Fetch(stmt), SQL_HANDLE_STMT, stmt, 0, nullptr);
  if (rc >= 0) {
    SQLLEN indicator = 0;
    const SQLRETURN got = QRXCli::GetData(stmt, 1, SQL_C_LONG, &value, sizeof value, &indicator);
    trace(QRX_TARNEXCLI, QRXTRC_BASIC,
          "SQLRC=" + std::to_string(got) + " VALUE=" + std::to_string(value));
    rc = cliCheckError(got, SQL_HANDLE_STMT, stmt, 0, nullptr);
  }
  rc = freeStatement(stmt, rc);
  return rc < 0 ? 0 : value;
}

namespace {

const SQLLEN kColumnBytes = 32672;

// Whether the statement failed for want of a privilege.
bool lacksPrivilege(SQLHANDLE stmt) {
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR message[2] = {0};
  SQLSMALLINT length = 0;
  // The tiny message buffer cuts the text, which the driver reports as success with information.
  // Both success codes are therefore accepted; the state is complete either way.
  const SQLRETURN diag = QRXCli::GetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, message,
                                            sizeof message, &length);
  return (diag == SQL_SUCCESS || diag == SQL_SUCCESS_WITH_INFO) &&
         std::string(reinterpret_cast<char*>(state), 5) == kNoPrivilege;
}

}  // namespace

// Appends to the lists without clearing them. Passing the same list twice asks for the first
// column only, which is how cliQueryColumn uses it.
short QRXDBSetup::cliQueryColumns(const QRXString& query, std::vector<QRXString>& list1,
                                  std::vector<QRXString>& list2) {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  short rc = 0;
  if (!checkStatementHandle(stmt, rc)) return rc;
  const std::string text = str(query);
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, text);
  // One byte more than is bound, so the last one stays zero and rtrim finds an end.
  std::vector<char> one(static_cast<size_t>(kColumnBytes) + 1, '\0');
  std::vector<char> two(static_cast<size_t>(kColumnBytes) + 1, '\0');
  SQLLEN indicator1 = 0;
  SQLLEN indicator2 = 0;
  const bool both = &list1 != &list2;
  rc = cliCheckError(QRXCli::ExecDirect(stmt, sqlText(sqlFor(text)), SQL_NTS), SQL_HANDLE_STMT, stmt, 0,
                     nullptr);
  if (rc >= 0)
    rc = cliCheckError(QRXCli::BindCol(stmt, 1, SQL_C_CHAR, one.data(), kColumnBytes, &indicator1),
                       SQL_HANDLE_STMT, stmt, 0, nullptr);
  if (rc >= 0 && both)
    rc = cliCheckError(QRXCli::BindCol(stmt, 2, SQL_C_CHAR, two.data(), kColumnBytes, &indicator2),
                       SQL_HANDLE_STMT, stmt, 0, nullptr);
  while (rc >= 0 && QRXCli::Fetch(stmt) == SQL_SUCCESS) {
    // A NULL becomes an empty text instead of a skipped row, which keeps both lists in step.
    list1.push_back(qstr(indicator1 == SQL_NULL_DATA ? std::string() : rtrim(one.data())));
    if (both)
      list2.push_back(qstr(indicator2 == SQL_NULL_DATA ? std::string() : rtrim(two.data())));
  }
  return freeStatement(stmt, rc);
}

short QRXDBSetup::cliQueryColumn(const QRXString& query, std::vector<QRXString>& list) {
  return cliQueryColumns(query, list, list);
}

// The default comes back whenever no value could be read. status may be null and is written only
// when the privilege is missing; other failures, such as an absent table, leave it alone.
QRXString QRXDBSetup::cliLookupVersionSring(const QRXString& key, const QRXString& defaultValue,
                                            short* status) {
  SQLHANDLE stmt = SQL_NULL_HANDLE;
  short rc = 0;
  if (!checkStatementHandle(stmt, rc)) return defaultValue;
  const std::string k = str(key);
  const std::string text = std::string(kVersionQuery) + k + "'";
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, text);
  QRXString result = defaultValue;
  bool failed = true;
  const SQLRETURN exec = QRXCli::ExecDirect(stmt, sqlText(sqlFor(text)), SQL_NTS);
  if (exec != SQL_SUCCESS && status != nullptr && lacksPrivilege(stmt)) {
    // Not an older version without the table: a version taken as the
    // default would tell this login to migrate what it may not read.
    cliCheckError(exec, SQL_HANDLE_STMT, stmt, 0, nullptr);
    err() << '\n' << str(getErrorMsg()) << '\n';
    const std::string name = str(ivDbName);
    exception(QRX_SEV_ERROR, QRX_MODELING, kVersionNoRight.number, name.c_str());
    *status = -2;
  } else if (exec == SQL_SUCCESS) {
    rc = cliCheckError(QRXCli::Fetch(stmt), SQL_HANDLE_STMT, stmt, 0, nullptr);
    if (rc >= 0) {
      std::vector<char> value(static_cast<size_t>(kColumnBytes) + 1, '\0');
      SQLLEN indicator = 0;
      const SQLRETURN got =
          QRXCli::GetData(stmt, 1, SQL_C_CHAR, value.data(), kColumnBytes, &indicator);
      const std::string v = indicator == SQL_NULL_DATA ? std::string() : rtrim(value.data());
      trace(QRX_TARNEXCLI, QRXTRC_BASIC,
            "cliLookupVersionSring " + k + " SQLRC=" + std::to_string(got) + " VALUE=" + v);
      if (cliCheckError(got, SQL_HANDLE_STMT, stmt, 0, nullptr) >= 0) {
        result = qstr(v);
        failed = false;
      }
    }
  }
  const SQLRETURN freed = QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
  if (!failed) cliCheckError(freed, SQL_HANDLE_STMT, stmt, 0, nullptr);
  return result;
}

// Returns 0 to go on and -2 to stop. The order matters: missing diagnostics end the check first,
// then dependent objects pass with a warning, then states outside kTolerated are raised as errors.
// With tolerate at 0 neither exception applies, and statement, if given, is printed after the
// error.
short QRXDBSetup::cliCheckError(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                                int tolerate, const char* statement) {
  if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) return 0;
  trace(QRX_TARNEXCLI, QRXTRC_BASIC, "SQLRC=" + std::to_string(rc));
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR message[1025] = {0};
  SQLSMALLINT length = 0;
  const SQLRETURN diag =
      QRXCli::GetDiagRec(handleType, handle, 1, state, &native, message, sizeof message, &length);
  if (diag != SQL_SUCCESS && diag != SQL_SUCCESS_WITH_INFO) {
    err() << "Can not access Tarnex diagnostic information for SQLRC " << rc << '\n';
    return -2;
  }
  const std::string sqlstate(reinterpret_cast<char*>(state), strnlen(reinterpret_cast<char*>(state), 5));
  const std::string text(reinterpret_cast<char*>(message));
  bool tolerated = false;
  if (tolerate)
    for (const char* t : kTolerated)
      if (sqlstate == t) tolerated = true;
  if (tolerate && sqlstate == kDependentObjects) {
    trace(QRX_MODELING, QRXTRC_BASIC, text);
    err() << '\n' << text << '\n';
    ivWarnings = 1;
    return 0;
  }
  if (!tolerated) {
    exception(QRX_SEV_ERROR, QRX_MODELING, kSqlError, sqlstate.c_str(), text.c_str());
    if (statement) err() << '\n' << statement << '\n';
    return -2;
  }
  trace(QRX_MODELING, QRXTRC_BASIC, text);
  // 02000 means that no row was found or affected, which is traced but not shown. Other tolerated
  // states are printed and counted as warnings only while neither product is marked as enabled.
  if (sqlstate == "02000") return 0;
  if (!ivModelingEnabled && !ivScoringEnabled) {
    err() << '\n' << text;
    ivWarnings = 1;
  }
  return 0;
}
