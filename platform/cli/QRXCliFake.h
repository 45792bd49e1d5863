// QRXCliFake: a scripted call-level interface for tests, for the cases that
// no real driver shows (injected failures, chosen diagnostics, server names
// and releases of other products).
//
// Install it with QRXCli::setBackend. A statement text (as the backend gets
// it, the facade's filter applied) is answered with the result set scripted
// for exactly that text, or with no rows. Every call of note is logged as one
// line ("ExecDirect: <text>", "Prepare: <text>", "Execute", "EndTran: COMMIT",
// "EndTran: ROLLBACK", "SetConnectAttr: <attribute>=<value>",
// "Connect: <dsn>", "Connect: <dsn> user <uid>", "Disconnect",
// "DriverConnect: " and the attributes of the connection text, each
// "NAME=value" and PWD without its value); passwords are never logged. The parameter values of each completed execution are kept.
// failNext makes the next call of a name fail with a return code and a
// diagnostic on the handle it was called with.
//
// Thread safety: one thread at a time.
#ifndef QRX_CLI_FAKE_H
#define QRX_CLI_FAKE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QRXCli.h"

class QRXCliFake : public QRXCliBackend {
 public:
  // A value; isNull for SQL NULL.
  struct Value {
    std::string bytes;
    bool isNull = false;
    Value() = default;
    Value(const char* text) : bytes(text) {}  // NOLINT: rows read like tables
    Value(std::string text) : bytes(std::move(text)) {}
    static Value null() {
      Value v;
      v.isNull = true;
      return v;
    }
  };
  using Row = std::vector<Value>;

  QRXCliFake();
  ~QRXCliFake() override;
  QRXCliFake(const QRXCliFake&) = delete;
  QRXCliFake& operator=(const QRXCliFake&) = delete;

  // The rows answered to text; rowCount is what RowCount reports (-1: the
  // number of rows).
  void addResult(const std::string& text, std::vector<Row> rows, SQLLEN rowCount = -1);
  // The next call named call ("AllocHandle", "Connect", "SetConnectAttr",
  // "EndTran", "ExecDirect", "Execute", "Fetch", "GetInfo", "Disconnect",
  // "FreeHandle", ...) returns rc, with the diagnostic (state, text) when
  // state is not empty. Given twice, the second applies to the call after.
  void failNext(const std::string& call, SQLRETURN rc, const std::string& state = "",
                const std::string& text = "");
  // The next GetDiagRec answers rc (with no record), as a broken handle would.
  void failNextDiagnostic(SQLRETURN rc);
  void setInfo(SQLUSMALLINT type, const std::string& value);

  // The attributes of the last DriverConnect text, as a driver parses them
  // (braced values unwrapped, "}}" read as "}"), in their order.
  const std::vector<std::pair<std::string, std::string>>& connectAttributes() const {
    return mvConnectAttributes;
  }
  const std::vector<std::string>& log() const { return mvLog; }
  void clearLog() { mvLog.clear(); }
  // The parameter values of each completed execution, in order.
  const std::vector<Row>& executions() const { return mvExecutions; }
  // Handles allocated and not freed.
  int openHandles() const;

  SQLRETURN AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) override;
  SQLRETURN FreeHandle(SQLSMALLINT type, SQLHANDLE handle) override;
  SQLRETURN SetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value,
                       SQLINTEGER length) override;
  SQLRETURN Connect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                    SQLSMALLINT uidLength, SQLCHAR* pwd, SQLSMALLINT pwdLength) override;
  SQLRETURN DriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength,
                          SQLCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                          SQLUSMALLINT completion) override;
  SQLRETURN Disconnect(SQLHDBC dbc) override;
  SQLRETURN SetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                           SQLINTEGER length) override;
  SQLRETURN GetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT bufferLength,
                    SQLSMALLINT* length) override;
  SQLRETURN EndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) override;
  SQLRETURN ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) override;
  SQLRETURN Prepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) override;
  SQLRETURN Execute(SQLHSTMT stmt) override;
  SQLRETURN BindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                    SQLLEN bufferLength, SQLLEN* indicator) override;
  SQLRETURN BindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT ioType,
                          SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN columnSize,
                          SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                          SQLLEN* indicator) override;
  SQLRETURN Fetch(SQLHSTMT stmt) override;
  SQLRETURN GetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                    SQLLEN bufferLength, SQLLEN* indicator) override;
  SQLRETURN ParamData(SQLHSTMT stmt, SQLPOINTER* token) override;
  SQLRETURN PutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) override;
  SQLRETURN FreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) override;
  SQLRETURN RowCount(SQLHSTMT stmt, SQLLEN* count) override;
  SQLRETURN NumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) override;
  SQLRETURN DescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name,
                        SQLSMALLINT bufferLength, SQLSMALLINT* nameLength, SQLSMALLINT* sqlType,
                        SQLULEN* columnSize, SQLSMALLINT* digits, SQLSMALLINT* nullable) override;
  SQLRETURN ColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                         SQLSMALLINT bufferLength, SQLSMALLINT* length, SQLLEN* number) override;
  SQLRETURN GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                       SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* text,
                       SQLSMALLINT bufferLength, SQLSMALLINT* textLength) override;

 private:
  struct Handle;
  struct Result {
    std::vector<Row> rows;
    SQLLEN rowCount;
  };
  struct Failure {
    SQLRETURN rc;
    std::string state;
    std::string text;
  };

  Handle* find(SQLHANDLE handle, SQLSMALLINT type);
  // The injected failure of call, recorded on handle; SQL_SUCCESS when none.
  SQLRETURN injected(const std::string& call, Handle* handle);
  SQLRETURN run(Handle& stmt);
  SQLRETURN finish(Handle& stmt);

  std::map<std::string, Result> mvResults;
  std::multimap<std::string, Failure> mvFailures;
  std::vector<SQLRETURN> mvDiagnosticFailures;
  std::map<SQLUSMALLINT, std::string> mvInfo;
  std::vector<std::string> mvLog;
  std::vector<std::pair<std::string, std::string>> mvConnectAttributes;
  std::vector<Row> mvExecutions;
  std::map<SQLHANDLE, std::unique_ptr<Handle>> mvHandles;
};

#endif
