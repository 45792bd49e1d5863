#include "QRXAdm.h"

#include <cstring>
#include <string>
#include <vector>

#include "QRXCli.h"

namespace {

// Overwritten before its memory goes back.
void wipe(std::string& s) {
  // Writing through a volatile pointer keeps the compiler from dropping the zeros as stores nobody
  // reads. An empty string gives a null pointer and skips the loop.
  volatile char* p = s.empty() ? nullptr : &s[0];
  for (size_t i = 0; p && i < s.size(); ++i) p[i] = '\0';
  s.clear();
}

struct Login {
  std::string user;
  std::string password;
  ~Login() { wipe(password); }
};

Login& login() {
  static Login* l = new Login();  // never destroyed: the tools may still call at exit
  return *l;
}

// Maps a token to its PostgreSQL setting; null marks a token that the callers answer with
// kUnknownItem. The names go into SQL text unescaped, so they must stay plain constants.
const char* settingName(uint16_t token) {
  switch (token) {
    case SQLF_DBTN_LOGFILSIZ: return "qrx.logfilsiz";
    case SQLF_DBTN_APP_CTL_HEAP_SZ: return "qrx.app_ctl_heap_sz";
    case SQLF_DBTN_APPLHEAPSZ: return "qrx.applheapsz";
    default: return nullptr;
  }
}

// One connection of a call: opened to the alias's data source with the
// login, closed and freed by the destructor. The failure text is the
// driver's diagnostic.
class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // Handles go back child before parent: the statement, then the connection, then the environment.
  // Disconnect is called only after a successful Connect, and it must come before the connection
  // handle is freed. Each step tests its own handle, so a Session whose open failed half way is
  // cleaned up too.
  ~Session() {
    if (mvStmt) QRXCli::FreeHandle(SQL_HANDLE_STMT, mvStmt);
    if (mvConnected) QRXCli::Disconnect(mvDbc);
    if (mvDbc) QRXCli::FreeHandle(SQL_HANDLE_DBC, mvDbc);
    if (mvEnv) QRXCli::FreeHandle(SQL_HANDLE_ENV, mvEnv);
  }

  bool open(const char* alias, std::string& text) {
    if (!SQL_SUCCEEDED(QRXCli::AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &mvEnv)) ||
        !SQL_SUCCEEDED(QRXCli::AllocHandle(SQL_HANDLE_DBC, mvEnv, &mvDbc))) {
      // A fixed text, because without a connection handle there is nothing to ask for a
      // diagnostic.
      text = "The call-level interface cannot be started.";
      return false;
    }
    std::string user = login().user;
    // A local copy for the Connect call; it is wiped straight after, before the result is looked
    // at, so the failure path leaves no copy here either.
    std::string password = login().password;
    SQLRETURN rc = QRXCli::Connect(mvDbc, (SQLCHAR*)alias, SQL_NTS, (SQLCHAR*)user.c_str(),
                                   SQL_NTS, (SQLCHAR*)password.c_str(), SQL_NTS);
    wipe(password);
    if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_DBC, mvDbc, text);
    // Set before GetInfo, so that the destructor still disconnects when the product name cannot be
    // read.
    mvConnected = true;
    char name[128] = {0};
    SQLSMALLINT length = 0;
    rc = QRXCli::GetInfo(mvDbc, SQL_DBMS_NAME, name, sizeof name, &length);
    if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_DBC, mvDbc, text);
    mvProduct = name;
    return true;
  }

  bool isPostgres() const { return mvProduct.find("PostgreSQL") != std::string::npos; }
  bool isSqlite() const { return mvProduct.find("SQLite") != std::string::npos; }
  const std::string& product() const { return mvProduct; }

  // Runs text; with value, reads the first column of the first row (a
  // NULL or no row reads as empty).
  bool run(const std::string& sql, std::string* value, std::string& text) {
    // The statement handle is made on first use and kept for the later statements of this Session.
    if (!mvStmt && !SQL_SUCCEEDED(QRXCli::AllocHandle(SQL_HANDLE_STMT, mvDbc, &mvStmt)))
      return fail(SQL_HANDLE_DBC, mvDbc, text);
    // Closes the cursor that an earlier query left open; without this the next ExecDirect on the
    // same handle would fail. It has no effect when no cursor is open.
    QRXCli::FreeStmt(mvStmt, SQL_CLOSE);
    SQLRETURN rc = QRXCli::ExecDirect(mvStmt, (SQLCHAR*)sql.c_str(), SQL_NTS);
    // SQL_NO_DATA is what a statement that touched no row may return, so it does not count as a
    // failure.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return fail(SQL_HANDLE_STMT, mvStmt, text);
    if (!value) return true;
    value->clear();
    rc = QRXCli::Fetch(mvStmt);
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, mvStmt, text);
    // Up to 255 characters are taken; a longer column is cut, which the driver reports as success
    // with information.
    char buffer[256] = {0};
    SQLLEN indicator = 0;
    rc = QRXCli::GetData(mvStmt, 1, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (!SQL_SUCCEEDED(rc)) return fail(SQL_HANDLE_STMT, mvStmt, text);
    if (indicator != SQL_NULL_DATA) *value = buffer;
    return true;
  }

 private:
  // Puts the first diagnostic record of the handle into text, in the form "SQLSTATE 08001:
  // message". It returns false in every case, so callers can write "return fail(...)".
  bool fail(SQLSMALLINT type, SQLHANDLE handle, std::string& text) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[1025] = {0};
    SQLSMALLINT length = 0;
    if (handle && SQL_SUCCEEDED(QRXCli::GetDiagRec(type, handle, 1, state, &native, message,
                                                  sizeof message, &length))) {
      text = std::string("SQLSTATE ") + reinterpret_cast<char*>(state) + ": " +
             reinterpret_cast<char*>(message);
    } else {
      text = "The database call failed without a diagnostic.";
    }
    return false;
  }

  SQLHANDLE mvEnv = SQL_NULL_HANDLE;
  SQLHANDLE mvDbc = SQL_NULL_HANDLE;
  SQLHANDLE mvStmt = SQL_NULL_HANDLE;
  bool mvConnected = false;
  std::string mvProduct;
};

// A whole decimal number of 32 bits, or false.
bool readNumber(const std::string& text, uint32_t& value) {
  // Ten digits are the most a 32-bit number needs, and they cannot overflow the 64-bit sum:
  // "4294967295" passes, "4294967296" is refused by the range test below, and eleven characters
  // are refused here even with leading zeros.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// A whole decimal number with an optional sign, or false.
bool readSigned(const std::string& text, int64_t& value) {
  // Only a minus sign is taken. The magnitude has to fit 32 bits: "-2000" gives -2000, while "-"
  // alone fails because readNumber refuses the empty rest.
  const bool negative = !text.empty() && text[0] == '-';
  uint32_t magnitude = 0;
  if (!readNumber(negative ? text.substr(1) : text, magnitude)) return false;
  value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// The database's name as a delimited identifier.
std::string delimited(const std::string& name) {
  // Quotes inside the name are doubled, so a"b becomes "a""b" and cannot end the identifier early.
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// These codes are both the return value and the sqlcode: the product or file has no such value, a
// database call failed or gave an unusable value, or the token is unknown.
const int32_t kNotAvailable = -1;
const int32_t kCallFailed = -2;
const int32_t kUnknownItem = -3;

// An SQLite file's pragmas in the units of the configuration (pages of
// 4 KB). Its journal grows to what a transaction needs (journal_size_limit
// only trims it afterwards, -1: never), and no heap is shared by the
// connections of an application: both read as the largest value, which no
// minimum exceeds. The application heap is the page cache the file gives a
// connection, the suggested cache size of its header (default_cache_size:
// pages of page_size bytes, or KiB when negative).
const uint32_t kUnlimited = 0xFFFFFFFFu;
const uint32_t kConfigPage = 4096;

class CliBackend : public QRXAdmBackend {
 public:
  int32_t readDbCfg(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca) override {
    Session s;
    std::string text;
    if (!s.open(dbAlias, text)) return answer(ca, kCallFailed, text);
    // The product is known only once the connection is open, so the choice between the dialects
    // comes after open. The Session closes itself on each return.
    if (s.isSqlite()) return readSqlite(s, count, items, ca);
    if (!s.isPostgres()) return notAvailable(s, ca);
    for (uint16_t i = 0; i < count; ++i) {
      const char* name = settingName(items[i].token);
      if (!name) return answer(ca, kUnknownItem, "The configuration item is not known.");
      std::string value;
      // With true as its second argument current_setting yields NULL for a setting that does not
      // exist, instead of an error. run turns that into an empty string, which leaves number at 0.
      if (!s.run(std::string("SELECT current_setting('") + name + "', true)", &value, text))
        return answer(ca, kCallFailed, text);
      uint32_t number = 0;
      if (!value.empty() && !readNumber(value, number))
        return answer(ca, kCallFailed, std::string("The setting ") + name +
                                           " of the database is not a number.");
      // Items are filled one by one, so after a failure the items before the failing one already
      // hold their new values.
      qrxAdmPutItem(items[i], number);
    }
    return answer(ca, 0, std::string());
  }

  int32_t updateDbCfg(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca) override {
    Session s;
    std::string text;
    if (!s.open(dbAlias, text)) return answer(ca, kCallFailed, text);
    if (s.isSqlite()) return updateSqlite(s, count, items, ca);
    if (!s.isPostgres()) return notAvailable(s, ca);
    std::string database;
    // ALTER DATABASE needs the real database name, which may differ from the alias of the data
    // source.
    if (!s.run("SELECT current_database()", &database, text)) return answer(ca, kCallFailed, text);
    for (uint16_t i = 0; i < count; ++i) {
      const char* name = settingName(items[i].token);
      if (!name) return answer(ca, kUnknownItem, "The configuration item is not known.");
      // The value is made of decimal digits only and the setting name is a constant, so just the
      // database name needs quoting. PostgreSQL applies such a setting to sessions started later;
      // since each call opens its own connection, the next readDbCfg sees it.
      const std::string sql = "ALTER DATABASE " + delimited(database) + " SET " + name + " = '" +
                              std::to_string(qrxAdmGetItem(items[i])) + "'";
      if (!s.run(sql, nullptr, text)) return answer(ca, kCallFailed, text);
    }
    return answer(ca, 0, std::string());
  }

  int32_t readDbmCfg(uint16_t count, sqlfupd* items, sqlca* ca) override {
    // No server this backend reaches has a memory pool of its own for
    // user-defined functions: they run in the server's process (PostgreSQL)
    // or the caller's (SQLite) without a limit of their own.
    for (uint16_t i = 0; i < count; ++i) {
      if (items[i].token != SQLF_KTN_UDF_MEM_SZ)
        return answer(ca, kUnknownItem, "The configuration item is not known.");
      // The item is 16 bits wide, so qrxAdmPutItem stores 65535.
      qrxAdmPutItem(items[i], kUnlimited);
    }
    return answer(ca, 0, std::string());
  }

  std::string messageText(const sqlca* ca) override {
    // Just the latest answer is remembered, and it is matched by sqlcode alone. For another code
    // the result is empty, and sqlaintp_api falls back to the bare number.
    return ca && ca->sqlcode == mvCode ? mvText : std::string();
  }

 private:
  // A pragma's value as a number.
  bool pragma(Session& s, const char* name, int64_t& value, std::string& text) {
    std::string v;
    if (!s.run(std::string("PRAGMA ") + name, &v, text)) return false;
    if (readSigned(v, value)) return true;
    text = std::string("The pragma ") + name + " of the file is not a number.";
    return false;
  }

  // The cache a connection to the file gets, in bytes.
  bool cacheBytes(Session& s, int64_t& bytes, std::string& text) {
    int64_t cache = 0;
    int64_t page = 0;
    if (!pragma(s, "default_cache_size", cache, text) || !pragma(s, "page_size", page, text))
      return false;
    // A negative size counts KiB, a positive one pages of the file: -2000 gives 2048000 bytes, and
    // so do 2000 pages of 1024 bytes.
    bytes = cache < 0 ? -cache * 1024 : cache * page;
    return true;
  }

  int32_t readSqlite(Session& s, uint16_t count, sqlfupd* items, sqlca* ca) {
    std::string text;
    for (uint16_t i = 0; i < count; ++i) {
      // Starts as the largest value, so an item without a counterpart or without a limit needs no
      // code of its own. qrxAdmPutItem cuts it to 65535 for the 16-bit items.
      uint32_t value = kUnlimited;
      switch (items[i].token) {
        case SQLF_DBTN_LOGFILSIZ: {
          int64_t limit = 0;
          if (!pragma(s, "journal_size_limit", limit, text)) return answer(ca, kCallFailed, text);
          // Whole pages of 4 KB, rounded down: a limit of 1048576 bytes reads as 256. A negative
          // limit means none and keeps the largest value.
          if (limit >= 0) value = static_cast<uint32_t>(limit / kConfigPage);
          break;
        }
        case SQLF_DBTN_APP_CTL_HEAP_SZ:
          break;
        case SQLF_DBTN_APPLHEAPSZ: {
          int64_t bytes = 0;
          if (!cacheBytes(s, bytes, text)) return answer(ca, kCallFailed, text);
          // The 64-bit quotient is compared before it is narrowed, so a huge cache reads as the
          // largest value instead of wrapping round.
          value = bytes / kConfigPage > kUnlimited ? kUnlimited
                                                   : static_cast<uint32_t>(bytes / kConfigPage);
          break;
        }
        default:
          return answer(ca, kUnknownItem, "The configuration item is not known.");
      }
      qrxAdmPutItem(items[i], value);
    }
    return answer(ca, 0, std::string());
  }

  // Only the cache is the file's to keep; it is raised in pages of the
  // file, rounded up.
  int32_t updateSqlite(Session& s, uint16_t count, sqlfupd* items, sqlca* ca) {
    std::string text;
    for (uint16_t i = 0; i < count; ++i) {
      // Items are handled in order, so an APPLHEAPSZ that precedes a refused item has already been
      // written to the file.
      if (items[i].token != SQLF_DBTN_APPLHEAPSZ)
        return answer(ca, kNotAvailable,
                      "An SQLite file keeps no value of this configuration item.");
      int64_t page = 0;
      if (!pragma(s, "page_size", page, text)) return answer(ca, kCallFailed, text);
      // Also guards the division below.
      if (page <= 0) return answer(ca, kCallFailed, "The file has no page size.");
      // Widened to 64 bits before multiplying. 1000 configuration pages are 4096000 bytes: 4000
      // pages of 1024 bytes, or 63 pages of 65536 bytes, since 62.5 is rounded up so that the
      // cache is never smaller than asked for.
      const int64_t bytes = static_cast<int64_t>(qrxAdmGetItem(items[i])) * kConfigPage;
      const int64_t pages = (bytes + page - 1) / page;
      if (!s.run("PRAGMA default_cache_size = " + std::to_string(pages), nullptr, text))
        return answer(ca, kCallFailed, text);
    }
    return answer(ca, 0, std::string());
  }

  int32_t notAvailable(const Session& s, sqlca* ca) {
    return answer(ca, kNotAvailable,
                  "The database " + s.product() +
                      " has no configuration values for the scoring and modeling functions.");
  }
  // Keeps the whole text, because the communication area has room for only 70 bytes of it, and
  // returns the code so that callers can end with "return answer(...)".
  int32_t answer(sqlca* ca, int32_t code, const std::string& text) {
    mvCode = code;
    mvText = text;
    qrxAdmSetCa(ca, code, text);
    return code;
  }

  int32_t mvCode = 0;
  std::string mvText;
};

// Returned as a reference to the pointer, so that qrxAdmSetBackend can assign through it. Null
// selects the built-in backend.
QRXAdmBackend*& current() {
  static QRXAdmBackend* backend = nullptr;
  return backend;
}

QRXAdmBackend& backend() {
  static CliBackend* cli = new CliBackend();  // never destroyed, as the login
  return current() ? *current() : *cli;
}

}  // namespace

void qrxAdmSetBackend(QRXAdmBackend* b) { current() = b; }

void qrxAdmSetLogin(const std::string& user, const std::string& password) {
  login().user = user;
  // The old password is overwritten before the assignment, which might otherwise release its
  // memory with the characters still in it.
  wipe(login().password);
  login().password = password;
}

// Rebuilds the whole area, so nothing of an earlier call remains. A text of 70 bytes or more fills
// sqlerrmc without a terminator; readers must go by sqlerrml. sqlstate has no terminator either.
// The state is 00000 for 0, 02000 for 100 and 58004 for any other code.
void qrxAdmSetCa(sqlca* ca, int32_t sqlcode, const std::string& text) {
  if (!ca) return;
  std::memset(ca, 0, sizeof *ca);
  std::memcpy(ca->sqlcaid, "SQLCA   ", 8);
  ca->sqlcabc = static_cast<int32_t>(sizeof *ca);
  ca->sqlcode = sqlcode;
  const size_t n = text.size() < sizeof ca->sqlerrmc ? text.size() : sizeof ca->sqlerrmc;
  std::memcpy(ca->sqlerrmc, text.data(), n);
  ca->sqlerrml = static_cast<int16_t>(n);
  std::memcpy(ca->sqlstate, sqlcode == 0 ? "00000" : (sqlcode == 100 ? "02000" : "58004"), 5);
}

// Every token but LOGFILSIZ counts as 16 bits, unknown ones included. A new 32-bit item has to be
// added here, or its value would be read and written at half width.
bool qrxAdmIsShortItem(uint16_t token) { return token != SQLF_DBTN_LOGFILSIZ; }

uint32_t qrxAdmGetItem(const sqlfupd& item) {
  if (!item.ptr) return 0;
  if (qrxAdmIsShortItem(item.token)) {
    uint16_t v = 0;
    // Copied bytewise, since ptr is a plain char pointer and need not be aligned for a number.
    std::memcpy(&v, item.ptr, sizeof v);
    return v;
  }
  uint32_t v = 0;
  std::memcpy(&v, item.ptr, sizeof v);
  return v;
}

void qrxAdmPutItem(const sqlfupd& item, uint32_t value) {
  if (!item.ptr) return;
  if (qrxAdmIsShortItem(item.token)) {
    // Too large a value is held at the top of the range: 70000 is stored as 65535, where a plain
    // cast would give 4464.
    const uint16_t v = value > 0xFFFFu ? 0xFFFFu : static_cast<uint16_t>(value);
    std::memcpy(item.ptr, &v, sizeof v);
  } else {
    std::memcpy(item.ptr, &value, sizeof value);
  }
}

// A null alias is passed on as an empty string, so backends may build strings from it without a
// test.
int32_t sqlfxdb(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca) {
  return backend().readDbCfg(dbAlias ? dbAlias : "", count, items, ca);
}

int32_t sqlfudb(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca) {
  return backend().updateDbCfg(dbAlias ? dbAlias : "", count, items, ca);
}

int32_t sqlfxsys(uint16_t count, sqlfupd* items, sqlca* ca) {
  return backend().readDbmCfg(count, items, ca);
}

int32_t sqlaintp_api(char* buffer, int16_t size, int16_t lineWidth, const char*,
                     const sqlca* ca) {
  // The size must leave room for at least the terminator. The message file argument is not used.
  if (!buffer || size <= 0) return -1;
  std::string text = backend().messageText(ca);
  if (text.empty() && ca) text = "SQLCODE " + std::to_string(ca->sqlcode);
  if (lineWidth > 0) {
    std::string broken;
    int32_t column = 0;
    for (char c : text) {
      // The break goes in just before the character that would exceed the width, so none trails at
      // the end: with width 3, "abcdef" becomes "abc", a line break, "def". A line break already
      // in the text restarts the count and is not doubled when it falls on a full line.
      if (column == lineWidth && c != '\n') {
        broken += '\n';
        column = 0;
      }
      broken += c;
      column = c == '\n' ? 0 : column + 1;
    }
    text = broken;
  }
  // Cut to size - 1 bytes to keep room for the terminator; the length returned is that of the cut
  // text.
  const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size()
                                                              : static_cast<size_t>(size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int32_t>(n);
}
