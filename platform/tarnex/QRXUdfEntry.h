// One row of a registration table: how a host declares and calls an entry
// point.
//
// The tables themselves belong to the libraries that export the entry points
// (qrxdallEntryTable() in frontends/tarnex); every host registers from them
// and the set-up scripts are written from them, so a declared argument kind,
// capacity, scratchpad or final call exists in one place only.
//
// The argument list an entry is called with follows from its row: inputs,
// results, one indicator per input (two for the paired input and for a
// document), one per result (two for a paired result) or all of them as one
// array (indicatorArray), SQLSTATE, function name, specific name,
// message text (SQLSTATE and message text only for a row with shortTexts),
// then the scratchpad (when it has one), the call type (table functions and scalar
// functions with a final call) and the database information (when asked).
//
// A row may also name a view form of its entry point: the same argument
// list, with each large object by value passed as a QRXLobView over the
// host's own bytes instead of an sqludf_lob, so a host hands over a model or
// a record without copying it.
#ifndef QRX_UDF_ENTRY_H
#define QRX_UDF_ENTRY_H

#include <cstdint>

enum class QRXSqlType : uint8_t {
  VARCHAR,       // zero-terminated text of at most `length` bytes
  INTEGER,       // int32_t
  BIGINT,        // int64_t
  SMALLINT,      // int16_t
  DOUBLE,        // double
  REAL,          // float
  BLOB,          // sqludf_lob by value, at most `length` bytes
  CLOB,          // sqludf_lob by value, at most `length` bytes
  BLOB_LOCATOR,  // sqludf_locator
  CLOB_LOCATOR,  // sqludf_locator
  // A document: a CLOB by value, at most `length` bytes, with two
  // indicators (instance, then attribute) as an input.
  DOCUMENT
};

enum class QRXRoutineKind : uint8_t { SCALAR, TABLE, PROCEDURE };

// What a routine's result depends on beyond its arguments. A host that runs
// one query in several processes (parallel workers, each with its own model
// cache) may run only ARGUMENTS routines outside the session's own process.
enum class QRXProcessUse : uint8_t {
  ARGUMENTS,  // the arguments alone (a cache may only make it faster)
  SESSION     // what the session's process holds: cached models by alias or id, the cache itself
};

struct QRXUdfParam {
  const char* name;
  QRXSqlType type;
  uint32_t length;  // VARCHAR and large objects: declared capacity in bytes
};

typedef void (*QRXUdfFunction)();

// A large-object value where the host keeps it, valid for the call.
// terminated: a zero byte follows the last byte (the entry point may then
// read the value as zero-terminated text in place).
struct QRXLobView {
  const char* data;
  uint32_t length;
  bool terminated;
};

struct QRXUdfEntry {
  const char* sqlName;
  const char* symbol;
  QRXUdfFunction function;
  QRXRoutineKind kind;
  const QRXUdfParam* inputs;
  int32_t inputCount;
  const QRXUdfParam* results;  // one for a scalar, the columns of a table function
  int32_t resultCount;
  int32_t pairedIndicatorInput;  // the input that has two indicators, or -1
  int32_t scratchpadBytes;       // 0: no scratchpad
  bool finalCall;
  bool dbinfo;
  QRXProcessUse processUse = QRXProcessUse::ARGUMENTS;
  // The scalar result has two indicators, always set alike (documents).
  bool pairedResultIndicator = false;
  // What one call costs a host's planner, in units of a simple operator on
  // a value (PostgreSQL's cpu_operator_cost); 0: the host's default.
  int32_t cost = 0;
  // The view form of `function`, or null.
  QRXUdfFunction viewFunction = nullptr;
  // The entry point takes the SQLSTATE and the message text, without the
  // function and specific names between them.
  bool shortTexts = false;
  // The indicators are passed as one array (a procedure's parameters), not
  // one argument each.
  bool indicatorArray = false;
  // Not for every user: hosts with rights grant it to no one by default
  // (the process environment, the error log).
  bool privileged = false;
  // The result depends on the arguments alone: two calls with equal
  // arguments give equal results, whatever the process, its model cache,
  // files, the environment, the trace or the clock hold. A host may then
  // fold the call, or evaluate it on another server (PostgreSQL: IMMUTABLE).
  bool immutable = false;
  // The entry point only reads its VARCHAR inputs: a host that keeps a text
  // zero-terminated for the call may pass it there, without a copy.
  bool textsInPlace = false;

  bool hasCallType() const { return kind == QRXRoutineKind::TABLE || finalCall; }
  // How many indicators input i has (2 for the paired input and documents).
  int32_t inputIndicators(int32_t i) const {
    return (i == pairedIndicatorInput || inputs[i].type == QRXSqlType::DOCUMENT) ? 2 : 1;
  }
  int32_t inputIndicatorCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < inputCount; ++i) n += inputIndicators(i);
    return n;
  }
  int32_t indicatorCount() const {
    return inputIndicatorCount() + resultCount + (pairedResultIndicator ? 1 : 0);
  }
  int32_t argumentCount() const {
    return inputCount + resultCount + (indicatorArray ? 1 : indicatorCount()) +
           (shortTexts ? 2 : 4) + (scratchpadBytes > 0 ? 1 : 0) + (hasCallType() ? 1 : 0) +
           (dbinfo ? 1 : 0);
  }
};

// The most arguments any entry point takes.
constexpr int32_t kQRXMaxUdfArguments = 27;

#endif
