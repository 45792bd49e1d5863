/*
 * Passes CLI calls to the backend in use and adds, per statement handle, file bindings and a
 * diagnostic of its own. The additions live in one process-wide map guarded by one mutex: the bind
 * calls fill it, execution and fetch read it, and freeing the statement drops its entry. On
 * execution the indicators of file-bound parameters are set first, then the backend runs, then its
 * requests for data are answered from the files until it finishes or asks for a parameter of the
 * caller's own. On fetch the backend moves to the row first, and the file-bound columns are then
 * read piece by piece.
 */
#include "QRXCli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The driver manager itself.
class OdbcBackend : public QRXCliBackend {
 public:
  // Here and in the methods below, the leading :: selects the ODBC function of the driver manager.
  // Arguments and return codes pass through unchanged, so additions to the interface belong in
  // QRXCli, where they also apply to a backend set for tests.
  SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) override {
    return ::SQLAllocHandle(type, input, output);
  }
  SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle) override {
    return ::SQLFreeHandle(type, handle);
  }
  SQLRETURN SetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value,
                       SQLINTEGER length) override {
    return ::SQLSetEnvAttr(env, attribute, value, length);
  }
  SQLRETURN Connect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                    SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength) override {
    return ::SQLConnect(dbc, dsn, dsnLength, uid, uidLength, pwd, pwdLength);
  }
  // Without this override the base class would answer SQL_ERROR to every connection text.
  SQLRETURN DriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength,
                          SQLCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                          SQLUSMALLINT completion) override {
    return ::SQLDriverConnect(dbc, window, in, inLength, out, outMax, outLength, completion);
  }
  SQLRETURN Disconnect(SQLHDBC dbc) override { return ::SQLDisconnect(dbc); }
  SQLRETURN SetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                           SQLINTEGER length) override {
    return ::SQLSetConnectAttr(dbc, attribute, value, length);
  }
  SQLRETURN GetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                    SQLSMALLINT* length) override {
    return ::SQLGetInfo(dbc, type, value, bufferLength, length);
  }
  SQLRETURN EndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) override {
    return ::SQLEndTran(handleType, handle, completion);
  }
  SQLRETURN ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) override {
    return ::SQLExecDirect(stmt, text, length);
  }
  SQLRETURN Prepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) override {
    return ::SQLPrepare(stmt, text, length);
  }
  SQLRETURN Execute(SQLHSTMT stmt) override { return ::SQLExecute(stmt); }
  SQLRETURN BindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                    SQLLEN bufferLength, SQLLEN* indicator) override {
    return ::SQLBindCol(stmt, column, cType, value, bufferLength, indicator);
  }
  SQLRETURN BindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT ioType,
                          SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                          SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                          SQLLEN* indicator) override {
    return ::SQLBindParameter(stmt, number, ioType, cType, sqlType, columnSize, digits, value,
                              bufferLength, indicator);
  }
  SQLRETURN Fetch(SQLHSTMT stmt) override { return ::SQLFetch(stmt); }
  SQLRETURN GetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                    SQLLEN bufferLength, SQLLEN* indicator) override {
    return ::SQLGetData(stmt, column, cType, value, bufferLength, indicator);
  }
  SQLRETURN ParamData(SQLHSTMT stmt, SQLPOINTER* token) override {
    return ::SQLParamData(stmt, token);
  }
  SQLRETURN PutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) override {
    return ::SQLPutData(stmt, data, length);
  }
  SQLRETURN FreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) override {
    return ::SQLFreeStmt(stmt, option);
  }
  SQLRETURN RowCount(SQLHSTMT stmt, SQLLEN* count) override { return ::SQLRowCount(stmt, count); }
  SQLRETURN NumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) override {
    return ::SQLNumResultCols(stmt, count);
  }
  SQLRETURN DescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name,
                        SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                        SQLULEN* columnSize, SQLSMALLINT* digits, SQLSMALLINT* nullable) override {
    return ::SQLDescribeCol(stmt, column, name, bufferLength, nameLength, sqlType, columnSize,
                            digits, nullable);
  }
  SQLRETURN ColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                         SQLSMALLINT bufferLength, SQLSMALLINT* length, SQLLEN* number) override {
    return ::SQLColAttribute(stmt, column, field, text, bufferLength, length, number);
  }
  SQLRETURN GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                       SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* text,
                       SQLSMALLINT bufferLength, SQLSMALLINT* textLength) override {
    return ::SQLGetDiagRec(handleType, handle, record, state, nativeError, text, bufferLength,
                           textLength);
  }
};

// The object is created on first use and never destroyed, so calls made while static objects are
// being destroyed still find a backend.
OdbcBackend& odbcBackend() {
  static OdbcBackend* backend = new OdbcBackend();
  return *backend;
}

// Null stands for the driver manager; backend() reads this again on each call, so a change takes
// effect with the next call.
std::atomic<QRXCliBackend*> gBackend{nullptr};
std::atomic<bool> gFetchOnlyFilter{false};

// A file binding of a column or parameter; the pointers are the caller's.
struct FileBinding {
  SQLCHAR* fileName;
  // A null pointer or the value SQL_NTS means that the name ends at its NUL.
  SQLSMALLINT* fileNameLength;
  // Read for columns only, at each fetch; a null pointer means overwrite.
  SQLUINTEGER* fileOptions;
  SQLLEN* stringLength;  // columns only
  // An output for columns (bytes written or SQL_NULL_DATA) but an input for parameters, where
  // SQL_NULL_DATA asks for NULL.
  SQLLEN* indicator;
  // The backend is given the address of this field when the parameter is bound and reads it at a
  // later execution, so the binding must stay in place until then.
  SQLLEN lengthOrIndicator;  // parameters: what the backend reads at execution
};

// What the facade adds to one statement handle: its file bindings and a
// diagnostic of its own (a file that could not be read or written).
struct StatementExtras {
  // Ordered by column number, so the columns are read in ascending order, which many ODBC drivers
  // require of SQLGetData.
  std::map<SQLUSMALLINT, FileBinding> columns;
  // Each binding is a heap object of its own because its address serves as the token that the
  // backend hands back from ParamData.
  std::map<SQLUSMALLINT, std::unique_ptr<FileBinding>> parameters;
  // Empty means there is no diagnostic of the facade's own, and GetDiagRec then asks the backend.
  std::string diagState;
  std::string diagText;
  // A request for a parameter of the caller's own that the facade received
  // while it fed the files; the caller's next ParamData gets it.
  SQLPOINTER pendingToken = nullptr;
  // A separate flag is needed because null can itself be a token the caller bound.
  bool pending = false;
};

// Guards the whole map, not one statement. It is not recursive and the helpers below lock it
// themselves, so none of them that does so may be called while it is held. Backend calls are made
// outside it, so a slow statement does not hold up other threads.
std::mutex& extrasMutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}

// Use only with extrasMutex() held. An entry appears when a file is bound, a file fails or a
// caller's token is parked; lookups elsewhere use find so that plain statements get no entry.
// FreeHandle removes it.
std::map<SQLHSTMT, StatementExtras>& extrasMap() {
  static auto* map = new std::map<SQLHSTMT, StatementExtras>();
  return *map;
}

// Called at the start of Prepare, ExecDirect, Execute and Fetch, so that an old file error does
// not hide the backend's diagnostics for the new call.
void clearDiagnostic(SQLHSTMT stmt) {
  std::lock_guard<std::mutex> lock(extrasMutex());
  auto it = extrasMap().find(stmt);
  if (it != extrasMap().end()) {
    it->second.diagState.clear();
    it->second.diagText.clear();
  }
}

// Builds the text from errno, stores it for GetDiagRec and returns SQL_ERROR, so callers can
// return its result directly. It takes the lock itself and creates the statement's entry if there
// is none.
SQLRETURN fileFailure(SQLHSTMT stmt, const std::string& what, const std::string& name) {
  std::string text = what + " " + name + ": " + std::strerror(errno);
  std::lock_guard<std::mutex> lock(extrasMutex());
  StatementExtras& extras = extrasMap()[stmt];
  extras.diagState = "HY000";
  extras.diagText = text;
  return SQL_ERROR;
}

// Reads the caller's pointers at the time of the call, so a name changed between two fetches or
// executions takes effect. A null name, or a negative length other than SQL_NTS, gives an empty
// name, which open then refuses.
std::string bindingFileName(const FileBinding& b) {
  const char* name = reinterpret_cast<const char*>(b.fileName);
  if (!name) return std::string();
  if (!b.fileNameLength || *b.fileNameLength == SQL_NTS) return std::string(name);
  return std::string(name, static_cast<size_t>(*b.fileNameLength < 0 ? 0 : *b.fileNameLength));
}

bool succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Writes each file-bound column of the fetched row into its file.
SQLRETURN writeBoundFiles(SQLHSTMT stmt) {
  // The bindings are copied so that the lock can be released before the loop: fileFailure locks
  // the same mutex, and GetData and the file writes may take long.
  std::map<SQLUSMALLINT, FileBinding> columns;
  {
    std::lock_guard<std::mutex> lock(extrasMutex());
    auto it = extrasMap().find(stmt);
    if (it == extrasMap().end()) return SQL_SUCCESS;
    columns = it->second.columns;
  }
  for (const auto& entry : columns) {
    const FileBinding& b = entry.second;
    std::string name = bindingFileName(b);
    if (b.stringLength) *b.stringLength = static_cast<SQLLEN>(name.size());
    char piece[4096];
    SQLLEN indicator = 0;
    // The first piece is read before the file is opened, so a NULL value or a failed read neither
    // creates nor truncates a file.
    SQLRETURN rc = QRXCli::backend().GetData(stmt, entry.first, SQL_C_BINARY, piece,
                                             sizeof piece, &indicator);
    if (!succeeded(rc)) return rc;
    if (indicator == SQL_NULL_DATA) {
      if (b.indicator) *b.indicator = SQL_NULL_DATA;
      continue;
    }
    // O_NOFOLLOW makes open fail when the last part of the name is a symbolic link.
    int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
    SQLUINTEGER options = b.fileOptions ? *b.fileOptions : QRX_SQL_FILE_OVERWRITE;
    // Append is tested first and wins if several bits are set; a value with neither the append nor
    // the create bit overwrites. With create, an existing file is an error, so the caller must
    // supply a new name for each row. With overwrite and an unchanged name, the file holds the
    // last row that was not NULL.
    if (options & QRX_SQL_FILE_APPEND) {
      flags |= O_CREAT | O_APPEND;
    } else if (options & QRX_SQL_FILE_CREATE) {
      flags |= O_CREAT | O_EXCL;
    } else {
      flags |= O_CREAT | O_TRUNC;
    }
    // A file created here can be read and written by its owner only.
    int fd = ::open(name.c_str(), flags, 0600);
    if (fd < 0) return fileFailure(stmt, "cannot open", name);
    SQLLEN written = 0;
    // The indicator tells how much was left before the call, not how much arrived. For 10000 bytes
    // the calls give 10000, 5904 and 1808: the first two exceed the 4096 bytes of the buffer and
    // count as 4096 each, the third comes with SQL_SUCCESS and counts as 1808, and written ends at
    // 10000.
    for (;;) {
      // A piece that fills the buffer is followed by another one; the last
      // piece comes with SQL_SUCCESS and its own length.
      size_t n = (rc == SQL_SUCCESS_WITH_INFO &&
                  (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(sizeof piece)))
                     ? sizeof piece
                     : static_cast<size_t>(indicator);
      // A write that takes fewer bytes than asked for is treated as a failure, not continued.
      if (n > 0 && ::write(fd, piece, n) != static_cast<ssize_t>(n)) {
        ::close(fd);
        return fileFailure(stmt, "cannot write", name);
      }
      written += static_cast<SQLLEN>(n);
      if (rc == SQL_SUCCESS) break;
      rc = QRXCli::backend().GetData(stmt, entry.first, SQL_C_BINARY, piece, sizeof piece,
                                     &indicator);
      // A driver may announce the end with SQL_NO_DATA in place of a last piece with SQL_SUCCESS;
      // the value is complete then too.
      if (rc == SQL_NO_DATA) break;
      if (!succeeded(rc)) {
        ::close(fd);
        return rc;
      }
    }
    // Some file systems report a failed write only at close, so its result counts, and the
    // caller's indicator is set only after it.
    if (::close(fd) != 0) return fileFailure(stmt, "cannot write", name);
    if (b.indicator) *b.indicator = written;
  }
  return SQL_SUCCESS;
}

// Compares addresses only and never reads through the token, which may be any value the caller
// bound. A true result is what permits the cast to FileBinding in feedBoundFiles and ParamData.
bool isOwnToken(SQLHSTMT stmt, SQLPOINTER token) {
  std::lock_guard<std::mutex> lock(extrasMutex());
  auto it = extrasMap().find(stmt);
  if (it == extrasMap().end()) return false;
  for (const auto& p : it->second.parameters) {
    if (p.second.get() == token) return true;
  }
  return false;
}

// Sends a file-bound parameter's file in pieces (an empty file as one empty
// piece).
SQLRETURN sendBoundFile(SQLHSTMT stmt, const FileBinding& b) {
  std::string name = bindingFileName(b);
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fileFailure(stmt, "cannot open", name);
  char piece[4096];
  bool any = false;
  for (;;) {
    ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0) {
      ::close(fd);
      return fileFailure(stmt, "cannot read", name);
    }
    // A file of 5000 bytes is sent as 4096 and 904, and the next read of 0 ends the loop here. For
    // an empty file the first read gives 0 while any is still false, so one piece of length 0 is
    // sent and the loop ends further down; without that piece the parameter would have received no
    // data at all.
    if (n == 0 && any) break;
    SQLRETURN put = QRXCli::backend().PutData(stmt, piece, static_cast<SQLLEN>(n));
    if (!succeeded(put)) {
      ::close(fd);
      return put;
    }
    any = true;
    if (n == 0) break;
  }
  ::close(fd);
  return SQL_SUCCESS;
}

// Answers the backend's requests for data of file-bound parameters from
// their files, until it asks for a parameter of the caller's own or is done.
SQLRETURN feedBoundFiles(SQLHSTMT stmt, SQLRETURN rc, SQLPOINTER* callerToken) {
  while (rc == SQL_NEED_DATA) {
    SQLPOINTER token = nullptr;
    rc = QRXCli::backend().ParamData(stmt, &token);
    if (rc != SQL_NEED_DATA) return rc;
    if (!isOwnToken(stmt, token)) {
      // ParamData passes the caller's pointer, so the token can be delivered at once. Execute and
      // ExecDirect have nowhere to put it, and the backend will not name the same parameter again,
      // so it is parked for the caller's next ParamData.
      if (callerToken) {
        *callerToken = token;
      } else {
        std::lock_guard<std::mutex> lock(extrasMutex());
        StatementExtras& extras = extrasMap()[stmt];
        extras.pendingToken = token;
        extras.pending = true;
      }
      return rc;
    }
    SQLRETURN sent = sendBoundFile(stmt, *static_cast<FileBinding*>(token));
    if (!succeeded(sent)) return sent;
  }
  return rc;
}

// Sets what the backend reads for each file-bound parameter at execution.
void prepareBoundFiles(SQLHSTMT stmt) {
  std::lock_guard<std::mutex> lock(extrasMutex());
  auto it = extrasMap().find(stmt);
  if (it == extrasMap().end()) return;
  for (auto& p : it->second.parameters) {
    FileBinding& b = *p.second;
    // Some drivers want the length ahead: the file's size as it is now.
    struct stat st;
    // If the size cannot be found, 0 is used and execution goes on; a file that cannot be opened
    // is reported later by sendBoundFile.
    SQLLEN size = ::stat(bindingFileName(b).c_str(), &st) == 0 ? static_cast<SQLLEN>(st.st_size) : 0;
    // SQL_LEN_DATA_AT_EXEC turns a size into a negative code meaning that the data follows, for
    // example 500 into -600. With SQL_NULL_DATA the backend takes NULL, asks for no data, and the
    // file is not opened.
    b.lengthOrIndicator = (b.indicator && *b.indicator == SQL_NULL_DATA)
                              ? SQL_NULL_DATA
                              : SQL_LEN_DATA_AT_EXEC(size);
  }
}

// Without file-bound parameters, SQL_NEED_DATA goes back to the caller untouched and the caller
// supplies the data as in plain ODBC.
bool hasBoundParameterFiles(SQLHSTMT stmt) {
  std::lock_guard<std::mutex> lock(extrasMutex());
  auto it = extrasMap().find(stmt);
  return it != extrasMap().end() && !it->second.parameters.empty();
}

// Applied to parameters only; the types reported by DescribeCol come from the backend as they are.
SQLSMALLINT mapSqlType(SQLSMALLINT type) {
  switch (type) {
    case QRX_SQL_BLOB:
      return SQL_LONGVARBINARY;
    case QRX_SQL_CLOB:
    case QRX_SQL_DBCLOB:
      return SQL_LONGVARCHAR;
    default:
      return type;
  }
}

// A word ends a statement's text when a blank or the closing quote of a
// literal stands before it (some catalog queries write "'T'FOR FETCH ONLY").
bool wordBefore(const char* text, SQLINTEGER& end, const char* word) {
  SQLINTEGER n = static_cast<SQLINTEGER>(std::strlen(word));
  while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  if (end < n) return false;
  for (SQLINTEGER i = 0; i < n; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[end - n + i])) != word[i]) return false;
  }
  // Keeps a longer name that merely ends in the word from matching, such as READONLY for ONLY. A
  // word at the very start of the text needs nothing before it.
  if (end > n && !std::isspace(static_cast<unsigned char>(text[end - n - 1])) &&
      text[end - n - 1] != '\'')
    return false;
  end -= n;
  return true;
}

// Runs a statement call with the filtered text.
template <typename Call>
SQLRETURN withFilteredText(SQLCHAR* text, SQLINTEGER length, Call call) {
  char* filtered = nullptr;
  SQLINTEGER filteredLength = 0;
  QRXCli::filterStatement(reinterpret_cast<const char*>(text), length, filtered, filteredLength);
  if (!filtered) return call(text, length);
  SQLRETURN rc = call(reinterpret_cast<SQLCHAR*>(filtered), filteredLength);
  delete[] filtered;
  return rc;
}

}  // namespace

void QRXCli::setBackend(QRXCliBackend* backend) { gBackend.store(backend); }

QRXCliBackend& QRXCli::backend() {
  QRXCliBackend* b = gBackend.load();
  return b ? *b : odbcBackend();
}

void QRXCli::setFetchOnlyFilter(bool on) { gFetchOnlyFilter.store(on); }
bool QRXCli::fetchOnlyFilter() { return gFetchOnlyFilter.load(); }

// A null filtered means that the text is to be used as it stands; otherwise the caller owns the
// array and releases it with delete[]. The text passed in is never changed.
void QRXCli::filterStatement(const char* text, SQLINTEGER length, char*& filtered,
                             SQLINTEGER& filteredLength) {
  filtered = nullptr;
  filteredLength = 0;
  if (!gFetchOnlyFilter.load() || !text) return;
  SQLINTEGER n = length == SQL_NTS ? static_cast<SQLINTEGER>(std::strlen(text)) : length;
  SQLINTEGER end = n;
  // The words are tested from the last to the first. In "SELECT 1 FOR FETCH ONLY", end goes from
  // 23 to 19, 13 and 9, and the result is the first 9 characters, including the blank after the 1.
  if (!wordBefore(text, end, "ONLY") || !wordBefore(text, end, "FETCH") ||
      !wordBefore(text, end, "FOR")) {
    return;
  }
  filtered = new char[static_cast<size_t>(end) + 1];
  std::memcpy(filtered, text, static_cast<size_t>(end));
  filtered[end] = '\0';
  filteredLength = end;
}

SQLRETURN QRXCli::AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  SQLRETURN rc = backend().AllocHandle(type, input, output);
  // ODBC requires the version to be set before a connection is allocated from the environment, so
  // it is done here at once. The attribute is an integer passed in the pointer argument.
  if (type == SQL_HANDLE_ENV && succeeded(rc)) {
    SQLRETURN set = backend().SetEnvAttr(*output, SQL_ATTR_ODBC_VERSION,
                                         reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!succeeded(set)) return set;
  }
  return rc;
}

SQLRETURN QRXCli::FreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  if (type == SQL_HANDLE_STMT) {
    // The entry goes before the handle is freed: afterwards the driver manager may give the same
    // handle value to another thread, whose new bindings would then be erased.
    std::lock_guard<std::mutex> lock(extrasMutex());
    extrasMap().erase(handle);
  }
  return backend().FreeHandle(type, handle);
}

SQLRETURN QRXCli::Connect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                          SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength) {
  return backend().Connect(dbc, dsn, dsnLength, uid, uidLength, pwd, pwdLength);
}

SQLRETURN QRXCli::DriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength,
                                SQLCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                SQLUSMALLINT completion) {
  return backend().DriverConnect(dbc, window, in, inLength, out, outMax, outLength, completion);
}

SQLRETURN QRXCli::Disconnect(SQLHDBC dbc) { return backend().Disconnect(dbc); }

SQLRETURN QRXCli::SetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                 SQLINTEGER length) {
  return backend().SetConnectAttr(dbc, attribute, value, length);
}

SQLRETURN QRXCli::GetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value,
                          SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  return backend().GetInfo(dbc, type, value, bufferLength, length);
}

SQLRETURN QRXCli::EndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) {
  return backend().EndTran(handleType, handle, completion);
}

SQLRETURN QRXCli::ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
  clearDiagnostic(stmt);
  // Has to come before the call, since the backend reads the indicators while it executes.
  prepareBoundFiles(stmt);
  SQLRETURN rc = withFilteredText(text, length, [stmt](SQLCHAR* t, SQLINTEGER n) {
    return backend().ExecDirect(stmt, t, n);
  });
  return hasBoundParameterFiles(stmt) ? feedBoundFiles(stmt, rc, nullptr) : rc;
}

SQLRETURN QRXCli::Prepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
  clearDiagnostic(stmt);
  return withFilteredText(text, length, [stmt](SQLCHAR* t, SQLINTEGER n) {
    return backend().Prepare(stmt, t, n);
  });
}

SQLRETURN QRXCli::Execute(SQLHSTMT stmt) {
  clearDiagnostic(stmt);
  prepareBoundFiles(stmt);
  SQLRETURN rc = backend().Execute(stmt);
  return hasBoundParameterFiles(stmt) ? feedBoundFiles(stmt, rc, nullptr) : rc;
}

SQLRETURN QRXCli::BindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                          SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
  {
    // Binding a buffer ends a file binding of the same column; otherwise Fetch would go on writing
    // the file as well.
    std::lock_guard<std::mutex> lock(extrasMutex());
    auto it = extrasMap().find(stmt);
    if (it != extrasMap().end()) it->second.columns.erase(column);
  }
  return backend().BindCol(stmt, column, cType, value, bufferLength, indicator);
}

SQLRETURN QRXCli::BindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT ioType,
                                SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                                SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                                SQLLEN* indicator) {
  {
    // Drops the file binding, so that its token is no longer recognised and later requests for
    // this parameter reach the caller.
    std::lock_guard<std::mutex> lock(extrasMutex());
    auto it = extrasMap().find(stmt);
    if (it != extrasMap().end()) it->second.parameters.erase(number);
  }
  return backend().BindParameter(stmt, number, ioType, cType, mapSqlType(sqlType), columnSize,
                                 digits, value, bufferLength, indicator);
}

SQLRETURN QRXCli::Fetch(SQLHSTMT stmt) {
  clearDiagnostic(stmt);
  SQLRETURN rc = backend().Fetch(stmt);
  // At the end of the rows SQL_NO_DATA returns here, so the files keep what the last row put
  // there.
  if (!succeeded(rc)) return rc;
  SQLRETURN files = writeBoundFiles(stmt);
  // A file error replaces the result although the cursor has already moved to the row. Otherwise
  // the fetch's own code is returned, so its SQL_SUCCESS_WITH_INFO is not lost.
  return succeeded(files) ? rc : files;
}

SQLRETURN QRXCli::GetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                          SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
  return backend().GetData(stmt, column, cType, value, bufferLength, indicator);
}

SQLRETURN QRXCli::ParamData(SQLHSTMT stmt, SQLPOINTER* token) {
  {
    std::lock_guard<std::mutex> lock(extrasMutex());
    auto it = extrasMap().find(stmt);
    // Hands over the request parked during Execute or ExecDirect without calling the backend,
    // which is already waiting for this parameter's data. The flag is cleared so that the next
    // call goes on to the backend.
    if (it != extrasMap().end() && it->second.pending) {
      it->second.pending = false;
      if (token) *token = it->second.pendingToken;
      return SQL_NEED_DATA;
    }
  }
  SQLRETURN rc = backend().ParamData(stmt, token);
  if (rc != SQL_NEED_DATA || !token || !isOwnToken(stmt, *token)) return rc;
  // The backend asks for a file-bound parameter: send it and go on.
  SQLRETURN sent = sendBoundFile(stmt, *static_cast<FileBinding*>(*token));
  if (!succeeded(sent)) return sent;
  // SQL_NEED_DATA is passed only to enter the loop, which asks the backend for the next parameter.
  // The caller thus sees only requests for its own parameters or the final result.
  return feedBoundFiles(stmt, SQL_NEED_DATA, token);
}

SQLRETURN QRXCli::PutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) {
  return backend().PutData(stmt, data, length);
}

SQLRETURN QRXCli::FreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) {
  // Other options, such as SQL_CLOSE, leave the file bindings in place, so a statement can be
  // executed again with them.
  if (option == SQL_UNBIND || option == SQL_RESET_PARAMS) {
    std::lock_guard<std::mutex> lock(extrasMutex());
    auto it = extrasMap().find(stmt);
    if (it != extrasMap().end()) {
      if (option == SQL_UNBIND) it->second.columns.clear();
      if (option == SQL_RESET_PARAMS) it->second.parameters.clear();
    }
  }
  return backend().FreeStmt(stmt, option);
}

SQLRETURN QRXCli::RowCount(SQLHSTMT stmt, SQLLEN* count) { return backend().RowCount(stmt, count); }

SQLRETURN QRXCli::NumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) {
  return backend().NumResultCols(stmt, count);
}

SQLRETURN QRXCli::DescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name,
                              SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                              SQLSMALLINT* sqlType, SQLULEN* columnSize, SQLSMALLINT* digits,
                              SQLSMALLINT* nullable) {
  return backend().DescribeCol(stmt, column, name, bufferLength, nameLength, sqlType, columnSize,
                               digits, nullable);
}

SQLRETURN QRXCli::ColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                               SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* length,
                               SQLLEN* number) {
  // Answered without asking the backend, which might refuse a field it does not know; number is
  // left untouched.
  if (field == QRX_SQL_DESC_DISTINCT_TYPE) {
    // No ODBC driver knows distinct types: every column has none.
    if (text && bufferLength > 0) static_cast<char*>(text)[0] = '\0';
    if (length) *length = 0;
    return SQL_SUCCESS;
  }
  return backend().ColAttribute(stmt, column, field, text, bufferLength, length, number);
}

SQLRETURN QRXCli::GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                             SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* text,
                             SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  if (handleType == SQL_HANDLE_STMT) {
    std::string diagState;
    std::string diagText;
    {
      // Both strings are copied under the lock, so the caller's buffers are filled without holding
      // it.
      std::lock_guard<std::mutex> lock(extrasMutex());
      auto it = extrasMap().find(handle);
      if (it != extrasMap().end()) {
        diagState = it->second.diagState;
        diagText = it->second.diagText;
      }
    }
    if (!diagState.empty()) {
      // The facade keeps a single record, and while it is set the backend's records are not shown.
      // SQL_NO_DATA for record 2 ends a caller's loop over the records.
      if (record != 1) return SQL_NO_DATA;
      // Copies the five characters of the state and the closing NUL, so state needs room for 6.
      if (state) std::memcpy(state, diagState.c_str(), 6);
      if (nativeError) *nativeError = 0;
      // The full length is reported even when the text is cut. A text of 20 characters in a buffer
      // of 10 gives 9 characters and a NUL, the length 20 and SQL_SUCCESS_WITH_INFO.
      if (textLength) *textLength = static_cast<SQLSMALLINT>(diagText.size());
      if (text && bufferLength > 0) {
        size_t n = std::min(diagText.size(), static_cast<size_t>(bufferLength - 1));
        std::memcpy(text, diagText.data(), n);
        text[n] = '\0';
        if (n < diagText.size()) return SQL_SUCCESS_WITH_INFO;
      }
      return SQL_SUCCESS;
    }
  }
  return backend().GetDiagRec(handleType, handle, record, state, nativeError, text, bufferLength,
                              textLength);
}

SQLRETURN QRXCli::BindFileToCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* fileName,
                                SQLSMALLINT* fileNameLength, SQLUINTEGER* fileOptions,
                                SQLSMALLINT /*maxFileNameLength*/, SQLLEN* stringLength,
                                SQLLEN* indicator) {
  if (!stmt) return SQL_INVALID_HANDLE;
  // A column is bound either to a buffer or to a file.
  SQLRETURN rc = backend().BindCol(stmt, column, SQL_C_BINARY, nullptr, 0, nullptr);
  if (!succeeded(rc)) return rc;
  std::lock_guard<std::mutex> lock(extrasMutex());
  extrasMap()[stmt].columns[column] =
      FileBinding{fileName, fileNameLength, fileOptions, stringLength, indicator, 0};
  return SQL_SUCCESS;
}

SQLRETURN QRXCli::BindFileToParam(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT sqlType,
                                  SQLCHAR* fileName, SQLSMALLINT* fileNameLength,
                                  SQLUINTEGER* fileOptions, SQLSMALLINT /*maxFileNameLength*/,
                                  SQLLEN* indicator) {
  if (!stmt) return SQL_INVALID_HANDLE;
  auto binding = std::make_unique<FileBinding>(
      FileBinding{fileName, fileNameLength, fileOptions, nullptr, indicator, 0});
  // Taken before the move below, which leaves binding empty; the object itself stays where it is.
  FileBinding* token = binding.get();
  {
    std::lock_guard<std::mutex> lock(extrasMutex());
    extrasMap()[stmt].parameters[number] = std::move(binding);
  }
  // Types mapped to SQL_LONGVARBINARY are sent as raw bytes, all others as characters that the
  // driver may convert.
  SQLSMALLINT cType = mapSqlType(sqlType) == SQL_LONGVARBINARY ? SQL_C_BINARY : SQL_C_CHAR;
  // The token goes in the place of a data pointer and is never read as data: ParamData returns it
  // to say which parameter is wanted. The length field is read at execution, after
  // prepareBoundFiles has set it.
  SQLRETURN rc = backend().BindParameter(stmt, number, SQL_PARAM_INPUT, cType, mapSqlType(sqlType),
                                         1 << 30, 0, token, 0, &token->lengthOrIndicator);
  if (!succeeded(rc)) {
    std::lock_guard<std::mutex> lock(extrasMutex());
    extrasMap()[stmt].parameters.erase(number);
  }
  return rc;
}

// For example, IM002 gives true, while 28000, a refused login, gives false, as does a null state.
bool QRXCli::failedBeforeLogin(const SQLCHAR* state) {
  return state != nullptr && state[0] == 'I' && state[1] == 'M';
}
