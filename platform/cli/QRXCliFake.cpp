/*
 * Answers call-level interface calls from scripted data held in memory, so that callers can be
 * driven without a database. The handles a caller receives are addresses of Handle objects owned
 * by mvHandles, and a call on a handle starts by looking it up there. ExecDirect and Execute pass
 * through run, which collects parameter values, and finish, which records them and attaches the
 * scripted result; with data-at-execution parameters, ParamData reaches finish instead. Fetch and
 * GetData then read the attached rows through convert. Injected failures are taken from a shared
 * queue by call name, and diagnostics stay on the handle until its next call clears them.
 */
#include "QRXCliFake.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// One struct serves environments, connections and statements; type tells them apart, and the
// statement members stay unused for the other two.
struct QRXCliFake::Handle {
  SQLSMALLINT type = 0;
  std::string diagState;
  std::string diagText;
  // Statements.
  std::string text;
  // Points into mvResults, whose elements are never erased, so it stays valid while other results
  // are added. Null when nothing was executed, the text has no script or the cursor was closed.
  const Result* result = nullptr;
  size_t nextRow = 0;  // the current row is nextRow - 1
  // Holds the caller's addresses, not copies: Fetch writes through them, so they must still be
  // valid then.
  struct Bound {
    SQLSMALLINT cType;
    SQLPOINTER value;
    SQLLEN bufferLength;
    SQLLEN* indicator;
  };
  std::map<SQLUSMALLINT, Bound> columns;
  // The addresses are read when the statement is executed, not when it is bound, so a caller can
  // change the variables between executions.
  struct Parameter {
    SQLSMALLINT cType;
    SQLPOINTER value;
    SQLLEN bufferLength;
    SQLLEN* indicator;
  };
  std::map<SQLUSMALLINT, Parameter> parameters;
  // Bytes of each column of the current row that GetData has handed out. A missing entry means the
  // column was not read yet, which differs from an offset of 0.
  std::map<SQLUSMALLINT, size_t> getDataOffset;
  // An execution waiting for data-at-execution parameters.
  Row values;
  // Parameter numbers, counted from 1 and ascending, because run fills this from an ordered map.
  std::vector<SQLUSMALLINT> waiting;
  int current = -1;  // index into waiting of the parameter being put
};

namespace {

std::string textOf(const SQLCHAR* text, SQLINTEGER length) {
  if (!text) return std::string();
  const char* t = reinterpret_cast<const char*>(text);
  return length == SQL_NTS ? std::string(t) : std::string(t, static_cast<size_t>(length));
}

// A value as the C type asks; character data are cut to the buffer with a
// NUL and the full length in the indicator.
SQLRETURN convert(const QRXCliFake::Value& v, size_t offset, SQLSMALLINT cType, SQLPOINTER out,
                  SQLLEN bufferLength, SQLLEN* indicator, size_t& consumed) {
  // Stays 0 for NULL and for the numeric types, which ignore offset and convert the whole value;
  // GetData makes up for that.
  consumed = 0;
  if (v.isNull) {
    if (indicator) *indicator = SQL_NULL_DATA;
    return SQL_SUCCESS;
  }
  switch (cType) {
    case SQL_C_LONG:
    case SQL_C_SLONG:
      // Values are scripted as text, so numbers are parsed here; text that does not start with a
      // number gives 0.
      if (out) *static_cast<SQLINTEGER*>(out) = static_cast<SQLINTEGER>(std::atol(v.bytes.c_str()));
      if (indicator) *indicator = sizeof(SQLINTEGER);
      return SQL_SUCCESS;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      if (out) *static_cast<SQLSMALLINT*>(out) = static_cast<SQLSMALLINT>(std::atoi(v.bytes.c_str()));
      if (indicator) *indicator = sizeof(SQLSMALLINT);
      return SQL_SUCCESS;
    case SQL_C_DOUBLE:
      if (out) *static_cast<double*>(out) = std::strtod(v.bytes.c_str(), nullptr);
      if (indicator) *indicator = sizeof(double);
      return SQL_SUCCESS;
    // Any type not listed above is copied as raw bytes; only SQL_C_CHAR gets a terminating NUL.
    default: {
      bool character = cType == SQL_C_CHAR;
      // The comparison keeps the unsigned subtraction from wrapping when offset is past the end.
      size_t left = v.bytes.size() > offset ? v.bytes.size() - offset : 0;
      if (indicator) *indicator = static_cast<SQLLEN>(left);
      size_t room = bufferLength > 0 ? static_cast<size_t>(bufferLength) : 0;
      // One byte is kept back for the NUL. "ABCDEFG" into a 4-byte buffer has left 7 and room 3,
      // so it yields "ABC" and a NUL, indicator 7, and SQL_SUCCESS_WITH_INFO.
      if (character && room > 0) room -= 1;
      size_t n = std::min(left, room);
      if (out && n > 0) std::memcpy(out, v.bytes.data() + offset, n);
      if (out && character && bufferLength > 0) static_cast<char*>(out)[n] = '\0';
      consumed = n;
      return n < left ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
    }
  }
}

// The reverse of convert: turns the caller's variable into the text form in which values are kept.
// Doubles get the six decimals of std::to_string, so 1.5 is recorded as "1.500000".
QRXCliFake::Value parameterValue(SQLSMALLINT cType, SQLPOINTER value, SQLLEN* indicator) {
  if (indicator && *indicator == SQL_NULL_DATA) return QRXCliFake::Value::null();
  switch (cType) {
    case SQL_C_LONG:
    case SQL_C_SLONG:
      return std::to_string(*static_cast<SQLINTEGER*>(value));
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
      return std::to_string(*static_cast<SQLSMALLINT*>(value));
    case SQL_C_DOUBLE:
      return std::to_string(*static_cast<double*>(value));
    default: {
      const char* bytes = static_cast<const char*>(value);
      // Without an indicator the data must end in a NUL; otherwise the indicator gives the length
      // in bytes.
      if (!indicator || *indicator == SQL_NTS) return std::string(bytes);
      return std::string(bytes, static_cast<size_t>(*indicator));
    }
  }
}

}  // namespace

QRXCliFake::QRXCliFake() {}
QRXCliFake::~QRXCliFake() {}

void QRXCliFake::addResult(const std::string& text, std::vector<Row> rows, SQLLEN rowCount) {
  // The size has to be read before the rows are moved away on the next line.
  SQLLEN count = rowCount < 0 ? static_cast<SQLLEN>(rows.size()) : rowCount;
  // A second script for the same text replaces the first.
  mvResults[text] = Result{std::move(rows), count};
}

void QRXCliFake::failNext(const std::string& call, SQLRETURN rc, const std::string& state,
                          const std::string& text) {
  mvFailures.emplace(call, Failure{rc, state, text});
}

// Kept apart from mvFailures because GetDiagRec takes these in order, without regard to a call
// name or a handle.
void QRXCliFake::failNextDiagnostic(SQLRETURN rc) { mvDiagnosticFailures.push_back(rc); }

void QRXCliFake::setInfo(SQLUSMALLINT type, const std::string& value) { mvInfo[type] = value; }

int QRXCliFake::openHandles() const { return static_cast<int>(mvHandles.size()); }

// Compares the handle as a key before using it, so an unknown handle, or one of another type,
// gives null instead of being dereferenced.
QRXCliFake::Handle* QRXCliFake::find(SQLHANDLE handle, SQLSMALLINT type) {
  auto it = mvHandles.find(handle);
  if (it == mvHandles.end() || it->second->type != type) return nullptr;
  return it->second.get();
}

// Each failure works once. Callers that test for anything but SQL_SUCCESS stop there, so even an
// injected SQL_SUCCESS_WITH_INFO skips their normal work.
SQLRETURN QRXCliFake::injected(const std::string& call, Handle* handle) {
  auto it = mvFailures.find(call);
  if (it == mvFailures.end()) return SQL_SUCCESS;
  // Copied because erase destroys the element the iterator refers to.
  Failure f = it->second;
  mvFailures.erase(it);
  if (handle && !f.state.empty()) {
    handle->diagState = f.state;
    handle->diagText = f.text;
  }
  return f.rc;
}

// Declares var in the calling method and may return from it, so it must stand as a statement of
// its own at the top of the body. Clearing the diagnostic first ensures that a later GetDiagRec
// reports on this call and not on an earlier one.
#define QRX_FAKE_HANDLE(var, handle, type)     \
  Handle* var = find(handle, type);            \
  if (!var) return SQL_INVALID_HANDLE;         \
  var->diagState.clear();                      \
  var->diagText.clear()

SQLRETURN QRXCliFake::AllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
  Handle* parent = nullptr;
  if (type != SQL_HANDLE_ENV) {
    // A connection hangs off an environment; any other type needs a connection as its parent.
    parent = find(input, type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC);
    if (!parent) return SQL_INVALID_HANDLE;
  }
  // The new handle does not exist yet, so the diagnostic goes on the parent. An environment has
  // none, and only the return code is reported.
  SQLRETURN rc = injected("AllocHandle", parent);
  if (rc != SQL_SUCCESS) {
    if (output) *output = SQL_NULL_HANDLE;
    return rc;
  }
  auto h = std::make_unique<Handle>();
  h->type = type;
  // The object's address is the handle value. It is taken before the move, which leaves h empty.
  SQLHANDLE id = h.get();
  mvHandles[id] = std::move(h);
  *output = id;
  return SQL_SUCCESS;
}

SQLRETURN QRXCliFake::FreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
  QRX_FAKE_HANDLE(h, handle, type);
  // An injected failure leaves the handle allocated, so openHandles still counts it.
  SQLRETURN rc = injected("FreeHandle", h);
  if (rc != SQL_SUCCESS) return rc;
  mvHandles.erase(handle);
  return SQL_SUCCESS;
}

SQLRETURN QRXCliFake::SetEnvAttr(SQLHENV env, SQLINTEGER, SQLPOINTER, SQLINTEGER) {
  QRX_FAKE_HANDLE(h, env, SQL_HANDLE_ENV);
  return injected("SetEnvAttr", h);
}

SQLRETURN QRXCliFake::Connect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* uid,
                              SQLSMALLINT uidLength, SQLCHAR*, SQLSMALLINT) {
  QRX_FAKE_HANDLE(h, dbc, SQL_HANDLE_DBC);
  // Logged before the injected failure is looked up, so failed attempts appear in the log too.
  std::string line = "Connect: " + textOf(dsn, dsnLength);
  if (uid) line += " user " + textOf(uid, uidLength);
  mvLog.push_back(line);
  return injected("Connect", h);
}

SQLRETURN QRXCliFake::DriverConnect(SQLHDBC dbc, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength,
                                    SQLCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                    SQLUSMALLINT) {
  QRX_FAKE_HANDLE(h, dbc, SQL_HANDLE_DBC);
  const std::string text = textOf(in, inLength);
  // NAME=value pairs up to ";"; a value in braces runs to the brace that
  // closes it, "}}" standing for one "}".
  mvConnectAttributes.clear();
  std::string line = "DriverConnect:";
  size_t i = 0;
  while (i < text.size()) {
    size_t eq = text.find('=', i);
    // Text left over without a "=" ends the parsing and is dropped.
    if (eq == std::string::npos) break;
    std::string name = text.substr(i, eq - i);
    std::string value;
    i = eq + 1;
    if (i < text.size() && text[i] == '{') {
      ++i;
      while (i < text.size()) {
        // For "PWD={a;b}}c};DSN=X" the ";" inside the braces is plain text, the doubled brace adds
        // one "}", and the brace before the second ";" closes the value, giving "a;b}c".
        if (text[i] == '}') {
          if (i + 1 < text.size() && text[i + 1] == '}') {
            value += '}';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      while (i < text.size() && text[i] != ';') ++i;
    } else {
      size_t end = text.find(';', i);
      if (end == std::string::npos) end = text.size();
      value = text.substr(i, end - i);
      i = end;
    }
    if (i < text.size() && text[i] == ';') ++i;
    // The log leaves out the value of PWD, but mvConnectAttributes keeps it for tests to compare.
    line += " " + name + (name == "PWD" ? std::string() : "=" + value);
    mvConnectAttributes.emplace_back(name, value);
  }
  mvLog.push_back(line);
  if (out && outMax > 0) out[0] = '\0';
  if (outLength) *outLength = 0;
  return injected("DriverConnect", h);
}

SQLRETURN QRXCliFake::Disconnect(SQLHDBC dbc) {
  QRX_FAKE_HANDLE(h, dbc, SQL_HANDLE_DBC);
  mvLog.push_back("Disconnect");
  return injected("Disconnect", h);
}

SQLRETURN QRXCliFake::SetConnectAttr(SQLHDBC dbc, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER) {
  QRX_FAKE_HANDLE(h, dbc, SQL_HANDLE_DBC);
  // The pointer itself is logged as a number, since integer attributes are passed in the pointer
  // argument.
  mvLog.push_back("SetConnectAttr: " + std::to_string(attribute) + "=" +
                  std::to_string(reinterpret_cast<SQLULEN>(value)));
  return injected("SetConnectAttr", h);
}

SQLRETURN QRXCliFake::GetInfo(SQLHDBC dbc, SQLUSMALLINT type, SQLPOINTER value,
                              SQLSMALLINT bufferLength, SQLSMALLINT* length) {
  QRX_FAKE_HANDLE(h, dbc, SQL_HANDLE_DBC);
  SQLRETURN rc = injected("GetInfo", h);
  if (rc != SQL_SUCCESS) return rc;
  // The count test keeps a mere query from adding an empty entry to mvInfo; a type that was not
  // set answers with an empty string.
  std::string v = mvInfo.count(type) ? mvInfo[type] : std::string();
  size_t consumed = 0;
  SQLLEN full = 0;
  rc = convert(Value(v), 0, SQL_C_CHAR, value, bufferLength, &full, consumed);
  if (length) *length = static_cast<SQLSMALLINT>(full);
  return rc;
}

SQLRETURN QRXCliFake::EndTran(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT completion) {
  QRX_FAKE_HANDLE(h, handle, handleType);
  // Any completion other than SQL_COMMIT is logged as a rollback.
  mvLog.push_back(completion == SQL_COMMIT ? "EndTran: COMMIT" : "EndTran: ROLLBACK");
  return injected("EndTran", h);
}

SQLRETURN QRXCliFake::ExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  // Stored even when a failure follows, because RowCount looks up its answer by this text.
  h->text = textOf(text, length);
  mvLog.push_back("ExecDirect: " + h->text);
  SQLRETURN rc = injected("ExecDirect", h);
  if (rc != SQL_SUCCESS) return rc;
  return run(*h);
}

SQLRETURN QRXCliFake::Prepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  // Nothing is checked or matched here; the text is looked up in the scripts when Execute
  // completes.
  h->text = textOf(text, length);
  mvLog.push_back("Prepare: " + h->text);
  return injected("Prepare", h);
}

SQLRETURN QRXCliFake::Execute(SQLHSTMT stmt) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  mvLog.push_back("Execute");
  SQLRETURN rc = injected("Execute", h);
  if (rc != SQL_SUCCESS) return rc;
  return run(*h);
}

// Takes the parameter values; data-at-execution parameters are asked for
// before the execution completes.
SQLRETURN QRXCliFake::run(Handle& stmt) {
  // Drops all that an earlier execution left behind, including a half-finished data-at-execution
  // sequence, so that a statement can be executed repeatedly.
  stmt.values.clear();
  stmt.waiting.clear();
  stmt.current = -1;
  stmt.result = nullptr;
  stmt.nextRow = 0;
  stmt.getDataOffset.clear();
  // Only the parameters the text has markers for take part.
  SQLUSMALLINT last = static_cast<SQLUSMALLINT>(
      std::count(stmt.text.begin(), stmt.text.end(), '?'));
  // One slot per "?", NULL until filled, so a marker without a bound parameter is recorded as
  // NULL. Parameter 1 goes to slot 0.
  stmt.values.assign(last, Value::null());
  for (const auto& p : stmt.parameters) {
    // The map is ordered by number, so all later parameters are out of range as well.
    if (p.first > last) break;
    const Handle::Parameter& par = p.second;
    // The request comes either as the plain constant or as a length encoded at or below the
    // offset; both mean that PutData will supply the value.
    if (par.indicator && (*par.indicator == SQL_DATA_AT_EXEC ||
                          *par.indicator <= SQL_LEN_DATA_AT_EXEC_OFFSET)) {
      stmt.waiting.push_back(p.first);
      // Empty but not NULL, so that PutData can append to it; a parameter that gets no data is
      // recorded as an empty string.
      stmt.values[p.first - 1] = Value("");
    } else {
      stmt.values[p.first - 1] = parameterValue(par.cType, par.value, par.indicator);
    }
  }
  if (!stmt.waiting.empty()) return SQL_NEED_DATA;
  return finish(stmt);
}

SQLRETURN QRXCliFake::finish(Handle& stmt) {
  // Recorded before the lookup, so executions of texts without a script count too.
  mvExecutions.push_back(stmt.values);
  stmt.waiting.clear();
  stmt.current = -1;
  auto it = mvResults.find(stmt.text);
  stmt.result = it == mvResults.end() ? nullptr : &it->second;
  stmt.nextRow = 0;
  return SQL_SUCCESS;
}

SQLRETURN QRXCliFake::BindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                              SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  // Both pointers null means unbind. A null value with an indicator stays bound and reports the
  // length only.
  if (!value && !indicator) {
    h->columns.erase(column);
  } else {
    h->columns[column] = Handle::Bound{cType, value, bufferLength, indicator};
  }
  return injected("BindCol", h);
}

SQLRETURN QRXCliFake::BindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT,
                                    SQLSMALLINT cType, SQLSMALLINT, SQLULEN, SQLSMALLINT,
                                    SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  // Binding the same number again replaces the earlier binding.
  h->parameters[number] = Handle::Parameter{cType, value, bufferLength, indicator};
  return injected("BindParameter", h);
}

SQLRETURN QRXCliFake::Fetch(SQLHSTMT stmt) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  SQLRETURN rc = injected("Fetch", h);
  if (rc != SQL_SUCCESS) return rc;
  // A text without a script behaves like an empty result set.
  if (!h->result || h->nextRow >= h->result->rows.size()) return SQL_NO_DATA;
  const Row& row = h->result->rows[h->nextRow++];
  // The offsets belong to the row just left; keeping them would make GetData skip data in the new
  // one.
  h->getDataOffset.clear();
  SQLRETURN result = SQL_SUCCESS;
  for (const auto& c : h->columns) {
    // Column numbers start at 1; a bound column beyond the end of a short row reads as NULL.
    Value v = c.first <= row.size() ? row[c.first - 1] : Value::null();
    size_t consumed = 0;
    // One cut column turns the return code to SQL_SUCCESS_WITH_INFO, but the remaining columns are
    // still delivered.
    if (convert(v, 0, c.second.cType, c.second.value, c.second.bufferLength, c.second.indicator,
                consumed) == SQL_SUCCESS_WITH_INFO) {
      result = SQL_SUCCESS_WITH_INFO;
      h->diagState = "01004";
      h->diagText = "String data, right truncated";
    }
  }
  return result;
}

SQLRETURN QRXCliFake::GetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType,
                              SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  SQLRETURN rc = injected("GetData", h);
  if (rc != SQL_SUCCESS) return rc;
  // nextRow is 0 until the first Fetch, when there is no current row to read.
  if (!h->result || h->nextRow == 0) {
    h->diagState = "24000";
    h->diagText = "Invalid cursor state";
    return SQL_ERROR;
  }
  const Row& row = h->result->rows[h->nextRow - 1];
  Value v = column <= row.size() ? row[column - 1] : Value::null();
  auto seen = h->getDataOffset.find(column);
  size_t offset = seen == h->getDataOffset.end() ? 0 : seen->second;
  // Only a repeated read can end in SQL_NO_DATA, so the first read of an empty string or a NULL
  // succeeds. "ABCDEFG" read as characters through a 4-byte buffer gives "ABC", "DEF" and "G" with
  // indicators 7, 4 and 1, then SQL_NO_DATA.
  if (seen != h->getDataOffset.end() && (v.isNull || offset >= v.bytes.size())) return SQL_NO_DATA;
  size_t consumed = 0;
  rc = convert(v, offset, cType, value, bufferLength, indicator, consumed);
  // For NULL the 1 merely marks the column as read; the check above does not look at the number.
  h->getDataOffset[column] = v.isNull ? 1 : offset + consumed;
  // Numeric conversions report nothing consumed, so a completed read is set to the end here;
  // otherwise the same number could be read forever.
  if (rc == SQL_SUCCESS && !v.isNull) h->getDataOffset[column] = v.bytes.size();
  if (rc == SQL_SUCCESS_WITH_INFO) {
    h->diagState = "01004";
    h->diagText = "String data, right truncated";
  }
  return rc;
}

SQLRETURN QRXCliFake::ParamData(SQLHSTMT stmt, SQLPOINTER* token) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  if (h->waiting.empty()) {
    h->diagState = "HY010";
    h->diagText = "Function sequence error";
    return SQL_ERROR;
  }
  // Moves from -1 to the first waiting parameter, then on by one per call. With two waiting, the
  // first two calls return SQL_NEED_DATA and the third completes the execution.
  h->current += 1;
  if (h->current >= static_cast<int>(h->waiting.size())) return finish(*h);
  // The token is the address given to BindParameter, by which the caller recognizes the parameter.
  if (token) *token = h->parameters[h->waiting[static_cast<size_t>(h->current)]].value;
  return SQL_NEED_DATA;
}

SQLRETURN QRXCliFake::PutData(SQLHSTMT stmt, SQLPOINTER data, SQLLEN length) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  // Data are accepted only after ParamData has selected a parameter.
  if (h->current < 0 || h->current >= static_cast<int>(h->waiting.size())) {
    h->diagState = "HY010";
    h->diagText = "Function sequence error";
    return SQL_ERROR;
  }
  SQLUSMALLINT number = h->waiting[static_cast<size_t>(h->current)];
  Value& v = h->values[number - 1];
  if (length == SQL_NULL_DATA) {
    v = Value::null();
  } else {
    const char* bytes = static_cast<const char*>(data);
    // Appends, so a long value may arrive in several calls.
    v.bytes.append(bytes, length == SQL_NTS ? std::strlen(bytes) : static_cast<size_t>(length));
  }
  // Checked last, so the piece is already stored when a failure is reported.
  return injected("PutData", h);
}

SQLRETURN QRXCliFake::FreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  // Closing drops only the cursor; the text and the bindings remain for another Execute.
  if (option == SQL_CLOSE) {
    h->result = nullptr;
    h->nextRow = 0;
  } else if (option == SQL_UNBIND) {
    h->columns.clear();
  } else if (option == SQL_RESET_PARAMS) {
    h->parameters.clear();
  }
  return injected("FreeStmt", h);
}

SQLRETURN QRXCliFake::RowCount(SQLHSTMT stmt, SQLLEN* count) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  // Goes by the statement text and not by the open cursor, so the count is still available after
  // SQL_CLOSE.
  auto it = mvResults.find(h->text);
  *count = it == mvResults.end() ? 0 : it->second.rowCount;
  return SQL_SUCCESS;
}

SQLRETURN QRXCliFake::NumResultCols(SQLHSTMT stmt, SQLSMALLINT* count) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  *count = h->result && !h->result->rows.empty()
               ? static_cast<SQLSMALLINT>(h->result->rows.front().size())
               : 0;
  return SQL_SUCCESS;
}

SQLRETURN QRXCliFake::DescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name,
                                  SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                                  SQLSMALLINT* sqlType, SQLULEN* columnSize, SQLSMALLINT* digits,
                                  SQLSMALLINT* nullable) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  // Scripts carry no column names, so the name is made from the number, as "C3" for column 3, and
  // the type data below are the same for each column.
  std::string n = "C" + std::to_string(column);
  size_t consumed = 0;
  SQLLEN full = 0;
  convert(Value(n), 0, SQL_C_CHAR, name, bufferLength, &full, consumed);
  if (nameLength) *nameLength = static_cast<SQLSMALLINT>(full);
  if (sqlType) *sqlType = SQL_VARCHAR;
  if (columnSize) *columnSize = 254;
  if (digits) *digits = 0;
  if (nullable) *nullable = SQL_NULLABLE;
  return SQL_SUCCESS;
}

SQLRETURN QRXCliFake::ColAttribute(SQLHSTMT stmt, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER text,
                                   SQLSMALLINT bufferLength, SQLSMALLINT* length, SQLLEN* number) {
  QRX_FAKE_HANDLE(h, stmt, SQL_HANDLE_STMT);
  // Answers with empty text and zero, whatever column or field is asked for.
  if (text && bufferLength > 0) static_cast<char*>(text)[0] = '\0';
  if (length) *length = 0;
  if (number) *number = 0;
  return injected("ColAttribute", h);
}

SQLRETURN QRXCliFake::GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                 SQLCHAR* state, SQLINTEGER* nativeError, SQLCHAR* text,
                                 SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
  // Comes before the handle lookup, so a queued failure is returned even for an invalid handle.
  if (!mvDiagnosticFailures.empty()) {
    SQLRETURN rc = mvDiagnosticFailures.front();
    mvDiagnosticFailures.erase(mvDiagnosticFailures.begin());
    return rc;
  }
  // Uses find and not the macro, which would erase the very diagnostic being asked for; reading it
  // twice gives the same record.
  Handle* h = find(handle, handleType);
  if (!h) return SQL_INVALID_HANDLE;
  // A handle holds at most one diagnostic, so record 2 ends a caller's loop.
  if (record != 1 || h->diagState.empty()) return SQL_NO_DATA;
  // At most five characters and the NUL, the 6 bytes a caller provides for a state.
  if (state) std::memcpy(state, h->diagState.c_str(), std::min<size_t>(h->diagState.size() + 1, 6));
  if (nativeError) *nativeError = -1;
  size_t consumed = 0;
  SQLLEN full = 0;
  SQLRETURN rc = convert(Value(h->diagText), 0, SQL_C_CHAR, text, bufferLength, &full, consumed);
  if (textLength) *textLength = static_cast<SQLSMALLINT>(full);
  return rc;
}
