/*
 * Holds the parameters of one database connection, opens and closes it through QRXCli, and spells
 * names as the reached database expects. Settings enter through readSettings or a constructor, and
 * createFrom fills in the process's user when none was named. DbConnect allocates the handles,
 * connects and reads the product name, from which the host and so the spelling of names is
 * derived. mvConnectCount counts nested connects, so that the last DbTerminate ends the
 * transaction and frees the handles; mvState tells it whether to commit or roll back. A nonzero
 * mvConnectionFlag connects without data source, user or password.
 */
#include "QRXTarnexDatabaseDescr.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <istream>
#include <sstream>
#include <string>
#include <vector>

#include "QRXBuffer.h"
#include "QRXCodePage.h"
#include "QRXMsg.h"
#include "QRXSqlScriptMessages.h"
#include "QRXSqlScriptSupport.h"
#include "QRXSqlText.h"

// The product name is searched as a case-sensitive substring. Null, empty or another name counts
// as Tarnex, which is therefore also the answer before setDbProdRelease has filled the name.
QRXDbHost qrxDbHostOf(const char* productName) {
  const std::string name = productName ? productName : "";
  if (name.find("PostgreSQL") != std::string::npos) return QRXDbHost::POSTGRES;
  if (name.find("SQLite") != std::string::npos) return QRXDbHost::SQLITE;
  return QRXDbHost::TARNEX;
}

std::string qrxDbHostFold(QRXDbHost host, const char* name) {
  std::string s = name ? name : "";
  // The cast is needed because toupper is undefined for negative values, and a plain char may be
  // negative.
  if (host != QRXDbHost::TARNEX)
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

namespace {

// PostgreSQL folds unquoted names to lower case but matches delimited ones exactly, so the name
// must be lowered before it is quoted: ORDERS becomes "orders".
std::string delimitedFor(QRXDbHost host, const std::string& name) {
  std::string s = name;
  if (host == QRXDbHost::POSTGRES)
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return qrxDelimitIdentifier(s.c_str()).c_str();
}

}  // namespace

// Schema S and table T give "S"."T" on Tarnex, "s"."t" on PostgreSQL and the single identifier
// "S_T" on SQLite, where schema main in either case gives just "T". SQLite's parts are joined
// before quoting because the underscore belongs to the name; elsewhere the dot has to stay outside
// the quotes.
std::string qrxDbHostTable(QRXDbHost host, const char* schema, const char* table) {
  const std::string s = schema ? schema : "";
  const std::string t = table ? table : "";
  if (host == QRXDbHost::SQLITE) {
    // The file's own tables are those of schema MAIN.
    return delimitedFor(host, s.empty() || qrxDbHostFold(host, s.c_str()) == "MAIN" ? t : s + "_" + t);
  }
  if (s.empty()) return delimitedFor(host, t);
  return delimitedFor(host, s) + "." + delimitedFor(host, t);
}

std::string qrxDbHostColumn(QRXDbHost host, const char* name) {
  return delimitedFor(host, name ? name : "");
}

// This is a plain text replacement, so it has to run on a query pattern before values are filled
// in; a literal containing the view prefix would be changed too. SYSVIEWS.COLUMNS becomes
// sysviews_COLUMNS.
std::string qrxDbHostCatalog(QRXDbHost host, const char* text) {
  std::string s = text ? text : "";
  if (host != QRXDbHost::SQLITE) return s;
  static const char kSchema[] = "SYSVIEWS.";
  // The replacement cannot match the searched text again, so the search may go on from the same
  // position and still come to an end.
  for (size_t at = s.find(kSchema); at != std::string::npos; at = s.find(kSchema, at))
    s.replace(at, sizeof kSchema - 1, "sysviews_");
  return s;
}

namespace {

using qrxsql::copyText;

// A password is overwritten before its memory goes back.
void wipeText(char*& text) {
  if (!text) return;
  // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
  // about to be freed. The wipe runs up to the first NUL, so the text must be terminated, and it
  // must come from new[].
  volatile char* p = text;
  while (*p) *p++ = '\0';
  delete[] text;
  text = nullptr;
}

// Clearing the pointer makes a repeated call do nothing, so a field can be freed here and filled
// again later.
void freeText(char*& text) {
  delete[] text;
  text = nullptr;
}

using qrxsql::trace;

// SQL_SUCCEEDED holds for SQL_SUCCESS and SQL_SUCCESS_WITH_INFO; SQL_NO_DATA is not among them, so
// callers that expect it test for it first.
bool succeeded(SQLRETURN rc) { return SQL_SUCCEEDED(rc); }

// The process's user name, or empty.
std::string processUserName() {
  // getpwuid_r stores the strings that pw points to in this buffer, so the name is copied out
  // before the buffer goes away.
  std::vector<char> buffer(16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  // A user without an entry gives a return of 0 with found null, so both are tested. The effective
  // user is asked for, the same one that createFromFile compares with the file's owner.
  if (getpwuid_r(geteuid(), &pw, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_name) {
    return std::string();
  }
  std::string name(found->pw_name);
  if (name.size() > 512) name.resize(512);
  return name;
}

}  // namespace

// --- parameters ------------------------------------------------------------

QRXTarnexDatabaseDescr::QRXTarnexDatabaseDescr() {}

QRXTarnexDatabaseDescr::QRXTarnexDatabaseDescr(short& status, std::istream& in) {
  readSettings(status, in, false);
}

QRXTarnexDatabaseDescr::QRXTarnexDatabaseDescr(const QRXTarnexDatabaseDescr& other) {
  copyFrom(other);
}

QRXTarnexDatabaseDescr& QRXTarnexDatabaseDescr::operator=(const QRXTarnexDatabaseDescr& other) {
  if (this != &other) {
    // The old texts go first because copyFrom overwrites the pointers without freeing them. The
    // test for self-assignment keeps release from destroying the source.
    release();
    copyFrom(other);
  }
  return *this;
}

QRXTarnexDatabaseDescr::~QRXTarnexDatabaseDescr() { release(); }

// Gives this descriptor its own copy of each text, so that the two can be released independently.
// The text pointers must own nothing on entry. The connect count is copied too; newUnconnectedCopy
// sets it back to 0.
void QRXTarnexDatabaseDescr::copyFrom(const QRXTarnexDatabaseDescr& other) {
  mvConnectionFlag = other.mvConnectionFlag;
  mvDbName = copyText(other.mvDbName);
  mvProdName = copyText(other.mvProdName);
  mvProdRelease = copyText(other.mvProdRelease);
  mvConnectCount = other.mvConnectCount;
  mvUid = copyText(other.mvUid);
  mvPassword = copyText(other.mvPassword);
  mvHashKey = copyText(other.mvHashKey);
}

void QRXTarnexDatabaseDescr::release() {
  freeText(mvDbName);
  freeText(mvProdName);
  freeText(mvProdRelease);
  freeText(mvUid);
  wipeText(mvPassword);
  freeText(mvHashKey);
}

// The old text is freed before the new one is stored, so uid must not be the text already held.
// The hash key is not rebuilt here; call buildHashKey afterwards.
void QRXTarnexDatabaseDescr::setDbUid(char* uid) {
  delete[] mvUid;
  mvUid = uid;
}

void QRXTarnexDatabaseDescr::buildHashKey() {
  freeText(mvHashKey);
  if (!mvUid) return;
  // Name sample with user joe gives "SAMPLE JOE". A missing name counts as empty, which leaves the
  // key starting with the blank.
  std::string key = std::string(mvDbName ? mvDbName : "") + " " + mvUid;
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  mvHashKey = copyText(key.c_str());
}

// Decodes before touching the old password, so a text that cannot be decoded leaves the descriptor
// unchanged. The decoded text is owned from here on.
bool QRXTarnexDatabaseDescr::takeScrambledPassword(const char* scrambled) {
  char* plain = QRXUNLS::decodeNLS(scrambled);
  if (!plain) return false;
  wipeText(mvPassword);
  mvPassword = plain;
  return true;
}

// Expects the settings in a fixed order: name, optional user id, optional password, end keyword.
// An error returns at once with status set; fields read so far stay and the hash key is not
// rebuilt, so such a descriptor is best discarded, as createFrom does.
void QRXTarnexDatabaseDescr::readSettings(short& status, std::istream& in, bool passwordAllowed) {
  status = 0;
  if (!QRXBuffer::checkToken(in, "dbname", QRX_SEV_ERROR)) {
    status = QRX_SEV_ERROR;
    return;
  }
  char* name = nullptr;
  QRXBuffer::readToken(in, name);
  freeText(mvDbName);
  mvDbName = name;
  if (QRXBuffer::checkOptionalToken(in, "userid")) {
    char* uid = nullptr;
    QRXBuffer::readToken(in, uid);
    setDbUid(uid);
  }
  if (QRXBuffer::checkOptionalToken(in, "password")) {
    char* line = nullptr;
    // Unlike the name and the user id, the password is read as a whole line, and the blanks before
    // it are skipped afterwards.
    QRXBuffer::getWholeLine(in, line, 1);
    const char* scrambled = line;
    while (*scrambled == ' ') ++scrambled;
    // The order of the operands matters: where no password is allowed, the text is not even
    // decoded. The line is wiped before the result is looked at, so acceptance and refusal both
    // clear it.
    bool taken = passwordAllowed && takeScrambledPassword(scrambled);
    wipeText(line);
    if (!taken) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgSettingsPassword);
      status = QRX_SEV_ERROR;
      return;
    }
  }
  if (!QRXBuffer::checkToken(in, "end-of-database-setting", QRX_SEV_ERROR)) {
    status = QRX_SEV_ERROR;
    return;
  }
  buildHashKey();
}

// --- the connection ----------------------------------------------------------

QRXTarnexDatabaseDescrCS::QRXTarnexDatabaseDescrCS() {}

// No user id is known here, so no hash key is built.
QRXTarnexDatabaseDescrCS::QRXTarnexDatabaseDescrCS(short& status, int flag, const char* dbName) {
  status = 0;
  mvConnectionFlag = flag;
  mvDbName = copyText(dbName);
  mvUsageCount = 1;
}

QRXTarnexDatabaseDescrCS::QRXTarnexDatabaseDescrCS(short& status, int flag, const char* dbName,
                                                   const char* uid,
                                                   const char* scrambledPassword) {
  status = 0;
  mvConnectionFlag = flag;
  if (dbName && *dbName) mvDbName = copyText(dbName);
  if (uid && *uid) mvUid = copyText(uid);
  // A null or empty password is no error. The descriptor then has none, and DbConnect passes no
  // user id either.
  if (scrambledPassword && *scrambledPassword && !takeScrambledPassword(scrambledPassword)) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgSettingsPassword);
    status = QRX_SEV_ERROR;
  }
  buildHashKey();
  mvUsageCount = 1;
}

QRXTarnexDatabaseDescrCS::QRXTarnexDatabaseDescrCS(short& status, std::istream& in) {
  readSettings(status, in, false);
}

QRXTarnexDatabaseDescrCS::QRXTarnexDatabaseDescrCS(const QRXTarnexDatabaseDescrCS& other)
    : QRXTarnexDatabaseDescr(other),
      mvHenv(other.mvHenv),
      mvHdbc(other.mvHdbc),
      mvUsageCount(other.mvUsageCount),
      mvState(other.mvState) {}

QRXTarnexDatabaseDescrCS& QRXTarnexDatabaseDescrCS::operator=(
    const QRXTarnexDatabaseDescrCS& other) {
  if (this != &other) {
    QRXTarnexDatabaseDescr::operator=(other);
    mvHenv = other.mvHenv;
    mvHdbc = other.mvHdbc;
    mvUsageCount = other.mvUsageCount;
    mvState = other.mvState;
  }
  return *this;
}

// The handles are not freed here, since a copied descriptor holds the same handle values. Ending
// the connection is left to DbTerminate, which has to be called before the last descriptor goes.
QRXTarnexDatabaseDescrCS::~QRXTarnexDatabaseDescrCS() {}

// The copy constructor takes over handles, counts and state, so they are reset here. Otherwise the
// copy would work on this descriptor's connection and could end it.
QRXTarnexDatabaseDescrCS* QRXTarnexDatabaseDescrCS::newUnconnectedCopy() const {
  auto* copy = new QRXTarnexDatabaseDescrCS(*this);
  copy->mvHenv = SQL_NULL_HANDLE;
  copy->mvHdbc = SQL_NULL_HANDLE;
  copy->mvConnectCount = 0;
  copy->mvUsageCount = 1;
  copy->mvState = 0;
  return copy;
}

// Serves both create, which refuses passwords, and createFromFile, which lets the file's owner and
// mode decide. out stays null unless 0 is returned, and a half-read descriptor is deleted here.
short QRXTarnexDatabaseDescrCS::createFrom(std::istream& in, bool passwordAllowed,
                                           QRXTarnexDatabaseDescrCS*& out) {
  out = nullptr;
  auto* descr = new QRXTarnexDatabaseDescrCS();
  short status = 0;
  descr->readSettings(status, in, passwordAllowed);
  if (status < 0) {
    delete descr;
    return QRX_SEV_ERROR;
  }
  if (!descr->mvUid) {
    std::string user = processUserName();
    if (user.empty()) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgUserUnknown, "Tarnex user unknown");
      delete descr;
      return QRX_SEV_ERROR;
    }
    // readSettings builds no hash key without a user id, so it is built now that the process's
    // user has been filled in.
    descr->setDbUid(copyText(user.c_str()));
    descr->buildHashKey();
  }
  descr->mvUsageCount = 1;
  out = descr;
  return 0;
}

short QRXTarnexDatabaseDescrCS::create(std::istream& in, QRXTarnexDatabaseDescrCS*& out) {
  return createFrom(in, false, out);
}

short QRXTarnexDatabaseDescrCS::createFromFile(const char* path, QRXTarnexDatabaseDescrCS*& out) {
  out = nullptr;
  // A path whose last part is a symbolic link is refused, and the file descriptor does not survive
  // an exec. A null path is reported like a failed open.
  int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
  if (fd < 0) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgSettingsFile, path ? path : "");
    return QRX_SEV_ERROR;
  }
  struct stat st;
  // The test is made on the open file, not on the path, so it speaks of the very file that is
  // read. Mode 0600 passes; 0640 does not, since its group bit 0040 lies within the mask 0077. A
  // file that fails is still read and is refused only if it holds a password.
  bool privateFile = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
                     (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  std::string text;
  char piece[4096];
  ssize_t n = 0;
  while ((n = ::read(fd, piece, sizeof piece)) > 0) text.append(piece, static_cast<size_t>(n));
  ::close(fd);
  // read ends the loop with 0 at the end of the file and with -1 on an error; after an error the
  // part already read is not parsed.
  if (n < 0) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgSettingsFile, path);
    return QRX_SEV_ERROR;
  }
  std::istringstream in(text);
  short rc = createFrom(in, privateFile, out);
  volatile char* p = &text[0];
  for (size_t i = 0; i < text.size(); ++i) p[i] = '\0';
  return rc;
}

// Clearing the caller's pointer sends a second drop of the same reference into the first branch,
// where it does nothing but trace.
short QRXTarnexDatabaseDescrCS::drop(QRXTarnexDatabaseDescrCS*& descr) {
  if (!descr) {
    trace("QRXTarnexDatabaseDescrCS::drop Multiple drop of same.");
    return 0;
  }
  descr->decrementUsage();
  if (descr->mvUsageCount > 0) {
    trace("QRXTarnexDatabaseDescrCS::drop Connection is still in use.");
  } else {
    if (descr->mvConnectCount != 0) trace("QRXTarnexDatabaseDescrCS::drop Connection is still open.");
    trace("QRXTarnexDatabaseDescrCS::drop Connection information is finally dropped.");
  }
  descr = nullptr;
  return 0;
}

// A call on an open connection just raises the count, for instance from 1 to 2. Each call that
// returns 1 needs one DbTerminate of its own; a call that returns 0 has already given up its
// handles and needs none.
int QRXTarnexDatabaseDescrCS::DbConnect() {
  if (mvConnectCount > 0) {
    ++mvConnectCount;
    trace("QRXTarnexDatabaseDescrCS::DbConnect end connection exists.");
    return 1;
  }
  trace("QRXTarnexDatabaseDescrCS::DbConnect begin.");
  // The state stays at 2 until the last step has succeeded, so that a DbTerminate from one of the
  // failure branches below rolls back instead of committing.
  mvState = 2;
  SQLRETURN rc = QRXCli::AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &mvHenv);
  if (!succeeded(rc)) {
    // The diagnostic belongs to the handle and is lost when that is freed, so it has to be read
    // first. The branches below keep the same order.
    getSqlErrorMsg(mvHenv, SQL_HANDLE_ENV);
    if (mvHenv != SQL_NULL_HANDLE) QRXCli::FreeHandle(SQL_HANDLE_ENV, mvHenv);
    mvHenv = SQL_NULL_HANDLE;
    trace("QRXTarnexDatabaseDescrCS::DbConnect SQLAllocHandle for Env failed.");
    return 0;
  }
  rc = QRXCli::AllocHandle(SQL_HANDLE_DBC, mvHenv, &mvHdbc);
  if (!succeeded(rc)) {
    // There is no connection handle to ask yet, so the diagnostic comes from its parent, the
    // environment.
    getSqlErrorMsg(mvHenv, SQL_HANDLE_ENV);
    QRXCli::FreeHandle(SQL_HANDLE_ENV, mvHenv);
    mvHenv = SQL_NULL_HANDLE;
    mvHdbc = SQL_NULL_HANDLE;
    trace("QRXTarnexDatabaseDescrCS::DbConnect SQLAllocHandle for connection failed.");
    return 0;
  }
  SQLCHAR empty[] = "";
  SQLCHAR* dsn = empty;
  SQLCHAR* uid = nullptr;
  SQLCHAR* pwd = nullptr;
  if (mvConnectionFlag == 0) {
    if (mvDbName) dsn = reinterpret_cast<SQLCHAR*>(mvDbName);
    // The user id travels only together with a password. With a user id alone, both arguments stay
    // null with length 0, and the choice of user is left to the driver.
    if (mvPassword) {
      uid = reinterpret_cast<SQLCHAR*>(mvUid ? mvUid : reinterpret_cast<char*>(empty));
      pwd = reinterpret_cast<SQLCHAR*>(mvPassword);
    }
  }
  rc = QRXCli::Connect(mvHdbc, dsn, SQL_NTS, uid, uid ? SQL_NTS : 0, pwd, pwd ? SQL_NTS : 0);
  if (!succeeded(rc)) {
    getSqlErrorMsg(mvHdbc, SQL_HANDLE_DBC);
    freeHandles();
    trace("QRXTarnexDatabaseDescrCS::DbConnect SQLConnect failed.");
    return 0;
  }
  // From here a failure ends through DbTerminate, which rolls back and frees
  // the handles, so that the next DbConnect connects anew.
  mvConnectCount = 1;
  // For an integer attribute the value itself travels in the pointer argument, and the length is
  // not used.
  rc = QRXCli::SetConnectAttr(mvHdbc, SQL_ATTR_TXN_ISOLATION,
                              reinterpret_cast<SQLPOINTER>(SQL_TXN_READ_UNCOMMITTED), 0);
  if (!succeeded(rc)) {
    getSqlErrorMsg(mvHdbc, SQL_HANDLE_DBC);
    DbTerminate();
    trace("QRXTarnexDatabaseDescrCS::DbConnect SQLSetConnectAttr(SQL_ATTR_TXN_ISOLATION) failed.");
    return 0;
  }
  // Without this each statement would be committed by itself, and rollback would have nothing to
  // undo.
  rc = QRXCli::SetConnectAttr(mvHdbc, SQL_ATTR_AUTOCOMMIT,
                              reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
  if (!succeeded(rc)) {
    getSqlErrorMsg(mvHdbc, SQL_HANDLE_DBC);
    DbTerminate();
    trace("QRXTarnexDatabaseDescrCS::DbConnect SQLSetConnectAttr(SQL_ATTR_AUTOCOMMIT) failed.");
    return 0;
  }
  if (!setDbProdRelease()) {
    DbTerminate();
    trace("QRXTarnexDatabaseDescrCS::DbConnect setDbProdRelease failed.");
    return 0;
  }
  mvState = 0;
  trace("QRXTarnexDatabaseDescrCS::DbConnect end.");
  return 1;
}

// The connection has to be freed before the environment it was allocated from. This is for a
// connect that failed; an open connection must be disconnected first, as DbTerminate does.
void QRXTarnexDatabaseDescrCS::freeHandles() {
  if (mvHdbc != SQL_NULL_HANDLE) QRXCli::FreeHandle(SQL_HANDLE_DBC, mvHdbc);
  if (mvHenv != SQL_NULL_HANDLE) QRXCli::FreeHandle(SQL_HANDLE_ENV, mvHenv);
  mvHdbc = SQL_NULL_HANDLE;
  mvHenv = SQL_NULL_HANDLE;
}

// With a count of 3, the first two calls just lower it to 1; the third ends the transaction,
// disconnects and frees the handles. A failed disconnect or free makes the result 0 but does not
// stop the later steps, so both handles end up null either way.
int QRXTarnexDatabaseDescrCS::DbTerminate() {
  trace("QRXTarnexDatabaseDescrCS::DbTerminate begin.");
  if (mvConnectCount >= 2) {
    --mvConnectCount;
    trace("QRXTarnexDatabaseDescrCS::DbTerminate end more than one connection exist.");
    return 1;
  }
  int result = 1;
  // State 0 commits and state 2 rolls back. A commit that fails changes the state to 2, which the
  // closing trace line shows as well.
  if (mvState == 0 && mvHdbc != SQL_NULL_HANDLE) {
    if (mvConnectionFlag != 0) {
      trace("COMMIT in DbTerminate successful executed.");
    } else if (!succeeded(QRXCli::EndTran(SQL_HANDLE_DBC, mvHdbc, SQL_COMMIT))) {
      getSqlErrorMsg(mvHdbc, SQL_HANDLE_DBC);
      rollback();
      trace("QRXTarnexDatabaseDescrCS::commit SQLEndTran failed.");
      mvState = 2;
      trace("COMMIT in DbTerminate failed.");
    } else {
      trace("QRXTarnexDatabaseDescrCS::commit executed.");
      trace("COMMIT in DbTerminate successful executed.");
    }
  }
  if (mvState == 2 && mvHdbc != SQL_NULL_HANDLE) {
    rollback();
    trace("ROLLBACK in DbTerminate executed.");
  }
  if (mvHdbc != SQL_NULL_HANDLE) {
    if (!succeeded(QRXCli::Disconnect(mvHdbc))) {
      getSqlErrorMsg(mvHdbc, SQL_HANDLE_DBC);
      trace("QRXTarnexDatabaseDescrCS::DbTerminate SQLDisconnect failed.");
      result = 0;
    }
    if (!succeeded(QRXCli::FreeHandle(SQL_HANDLE_DBC, mvHdbc))) {
      getSqlErrorMsg(mvHdbc, SQL_HANDLE_DBC);
      trace("QRXTarnexDatabaseDescrCS::DbTerminate SQLFreeHandle for connection failed.");
      result = 0;
    }
    mvHdbc = SQL_NULL_HANDLE;
  }
  if (mvHenv != SQL_NULL_HANDLE) {
    if (!succeeded(QRXCli::FreeHandle(SQL_HANDLE_ENV, mvHenv))) {
      getSqlErrorMsg(mvHenv, SQL_HANDLE_ENV);
      trace("QRXTarnexDatabaseDescrCS::DbTerminate SQLFreeHandle for Env failed.");
      result = 0;
    }
    mvHenv = SQL_NULL_HANDLE;
  }
  --mvConnectCount;
  trace(mvState == 2 ? "QRXTarnexDatabaseDescrCS::DbTerminate end ivState=QRX_FAIL."
                     : "QRXTarnexDatabaseDescrCS::DbTerminate end.");
  return result;
}

// Under a nonzero connection flag nothing is sent unless force is set, yet 1 is returned. A failed
// commit goes on to rollback, which has no force and sends nothing under such a flag.
int QRXTarnexDatabaseDescrCS::commit(int force) {
  if (mvConnectionFlag != 0 && force == 0) return 1;
  if (!succeeded(QRXCli::EndTran(SQL_HANDLE_DBC, mvHdbc, SQL_COMMIT))) {
    getSqlErrorMsg(mvHdbc, SQL_HANDLE_DBC);
    rollback();
    trace("QRXTarnexDatabaseDescrCS::commit SQLEndTran failed.");
    return 0;
  }
  trace("QRXTarnexDatabaseDescrCS::commit executed.");
  return 1;
}

int QRXTarnexDatabaseDescrCS::rollback() {
  if (mvConnectionFlag != 0) return 1;
  if (!succeeded(QRXCli::EndTran(SQL_HANDLE_DBC, mvHdbc, SQL_ROLLBACK))) {
    getSqlErrorMsg(mvHdbc, SQL_HANDLE_DBC);
    trace("QRXTarnexDatabaseDescrCS::rollback SQLEndTran failed.");
    return 0;
  }
  trace("QRXTarnexDatabaseDescrCS::rollback executed.");
  return 1;
}

// Needs an open connection, and leaves the commit to the caller. On a return of 0 the caller still
// owns the text, even if the statement has run and just the freeing of its handle failed.
int QRXTarnexDatabaseDescrCS::executeStmt(char* statement) {
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  if (!succeeded(QRXCli::AllocHandle(SQL_HANDLE_STMT, mvHdbc, &stmt))) {
    getSqlErrorMsg(mvHdbc, SQL_HANDLE_DBC);
    trace("QRXTarnexDatabaseDescrCS::executeStmt SQLAllocHandle for statement failed.");
    return 0;
  }
  if (!succeeded(QRXCli::ExecDirect(stmt, reinterpret_cast<SQLCHAR*>(statement), SQL_NTS))) {
    getSqlErrorMsg(stmt, SQL_HANDLE_STMT);
    QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt);
    trace("QRXTarnexDatabaseDescrCS::executeStmt SQLExecDirect failed.");
    return 0;
  }
  if (!succeeded(QRXCli::FreeHandle(SQL_HANDLE_STMT, stmt))) {
    getSqlErrorMsg(stmt, SQL_HANDLE_STMT);
    trace("QRXTarnexDatabaseDescrCS::executeStmt SQLFreeHandle for statement failed.");
    return 0;
  }
  delete[] statement;
  trace("QRXTarnexDatabaseDescrCS::executeStmt end.");
  return 1;
}

// Has to follow the connect, because the driver is asked through the open connection. The buffers
// are zeroed, so a value that could not be had reads as empty text, and an empty product name
// counts as Tarnex.
int QRXTarnexDatabaseDescrCS::setDbProdRelease() {
  freeText(mvProdName);
  freeText(mvProdRelease);
  // 18 characters of name and 10 of release, each with its NUL.
  mvProdName = new char[19]();
  mvProdRelease = new char[11]();
  SQLSMALLINT length = 0;
  // A name or release longer than the field is cut; the call's answer is not
  // a failure of the connection.
  QRXCli::GetInfo(mvHdbc, SQL_DBMS_NAME, mvProdName, 19, &length);
  QRXCli::GetInfo(mvHdbc, SQL_DBMS_VER, mvProdRelease, 11, &length);
  return 1;
}

// Reports the first diagnostic record of the handle and returns its severity. A non-null sqlState
// needs room for 6 characters, the five of the state and the NUL; it becomes empty text when there
// is no record.
short QRXTarnexDatabaseDescrCS::getSqlErrorMsg(SQLHANDLE handle, SQLSMALLINT handleType,
                                               char* sqlState) {
  SQLCHAR state[6] = {0};
  SQLCHAR text[1024] = {0};
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  SQLRETURN rc = QRXCli::GetDiagRec(handleType, handle, 1, state, &native, text, sizeof text,
                                    &length);
  if (sqlState) {
    std::memcpy(sqlState, state, 5);
    sqlState[5] = '\0';
  }
  const char* s = reinterpret_cast<const char*>(state);
  switch (rc) {
    case SQL_SUCCESS: {
      // These two states are reported as warnings; the others count as errors, whatever their
      // class.
      short severity = (std::strcmp(s, "01004") == 0 || std::strcmp(s, "01S01") == 0)
                           ? QRX_SEV_WARNING
                           : QRX_SEV_ERROR;
      QRXMsg::errorOnlyException(severity, QRX_DACC, qrxsql::kMsgDiagnostic, s,
                                 reinterpret_cast<const char*>(text));
      return severity;
    }
    case SQL_NO_DATA:
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgNoDiagnostic);
      return QRX_SEV_ERROR;
    case SQL_INVALID_HANDLE:
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgDiagnosticInvalidHandle);
      return QRX_SEV_ERROR;
    case SQL_ERROR:
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, qrxsql::kMsgDiagnosticFailed);
      return QRX_SEV_ERROR;
    default:
      return 0;
  }
}

// For callers that do not need the state: it goes into a local buffer and is dropped.
short QRXTarnexDatabaseDescrCS::getSqlErrorMsg(SQLHANDLE handle, SQLSMALLINT handleType) {
  char state[6];
  return getSqlErrorMsg(handle, handleType, state);
}

short QRXTarnexDatabaseDescrCS::getSqlErrorMsg(SQLHANDLE handle) {
  return getSqlErrorMsg(handle, SQL_HANDLE_STMT);
}

short QRXTarnexDatabaseDescrCS::getSqlErrorMsg(SQLHANDLE handle, char* sqlState) {
  return getSqlErrorMsg(handle, SQL_HANDLE_STMT, sqlState);
}
