#include "QRXSqliteHost.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "QRXCancel.h"
#include "QRXCodePage.h"
#include "QRXEntryTable.h"
#include "QRXLocatorRegistry.h"
#include "QRXUdfCall.h"
#include "QRXUdfFrame.h"
#include "qrxrec.h"
#include "QRXXEntryTable.h"

namespace {

constexpr int32_t kCcsidUtf8 = 1208;
constexpr const char* kDbName = "SQLITE";
constexpr const char* kLastSqlStateFunction = "qrx_last_sqlstate";

std::string processUser() {
  char buf[1024];
  struct passwd pw;
  struct passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found != nullptr)
    return found->pw_name;
  return std::string();
}

// The C library's user database is read once while the host loads: its
// first look-up in a process ends the process when memory runs out.
bool readUserDatabase() noexcept {
  char buf[1024];
  struct passwd pw;
  struct passwd* found = nullptr;
  return getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0;
}
const bool gUserDatabaseRead = readUserDatabase();
// So are the Unicode library's caches (a PostgreSQL backend loads the
// kernel at its first call instead, and makes them then).
const bool gUnicodeCachesMade = qrxMakeUnicodeCaches();

std::string sqlStateText(const QRXUdfCall& call) {
  return std::string("SQLSTATE ") + call.sqlState() + ": " + qrxUdfWholeMessage(call.message());
}

struct Connection;
struct Run;

struct Slot {
  Connection* conn;
  const QRXUdfEntry* entry;
  // The call sites met last in one run of a statement: their function
  // contexts and areas, valid while that run (its address and serial) is
  // the one at hand. Several, as a query reads one function at several
  // sites of a row (one apply call per getter).
  static constexpr size_t kRecentSites = 8;
  const Run* lastRun = nullptr;
  uint64_t lastSerial = 0;
  sqlite3_context* recentCtx[kRecentSites] = {};
  QRXUdfCall* recentCall[kRecentSites] = {};
  size_t nextRecent = 0;
  // The row of the same name and argument count that takes a number where
  // this one takes a text (SQLite tells functions apart by argument count
  // only): chosen per call by the type of the value at input numberAt.
  Slot* numberForm = nullptr;
  int32_t numberAt = -1;
};

// The calls of the functions of one run of one statement, one per call
// site: SQLite keeps one function context per call site of a prepared
// statement.
using StatementCalls =
    std::map<std::pair<sqlite3_context*, const QRXUdfEntry*>, std::unique_ptr<QRXUdfCall>>;

struct Connection {
  sqlite3* db;
  std::string authId;
  std::vector<std::unique_ptr<Slot>> slots;
  std::vector<std::string> warnings;
  uint64_t runs = 0;  // statement runs begun, which numbers them

  explicit Connection(sqlite3* d) : db(d), authId(processUser()) {}

  void prepare(QRXUdfCall& call) const { call.setDbinfo(kDbName, authId, kCcsidUtf8, kCcsidUtf8); }

  void note(const QRXUdfCall& call) {
    if (call.sqlStateClass() == QRXSqlStateClass::WARNING) warnings.push_back(sqlStateText(call));
  }

  // The final call of a call site, where one is declared. It has no row to
  // fail: what it reports is kept as a warning, when there is room for it.
  void finish(QRXUdfCall& call) noexcept {
    try {
      if (call.finishScalar() && call.sqlStateClass() != QRXSqlStateClass::SUCCESS)
        warnings.push_back(sqlStateText(call));
    } catch (const std::bad_alloc&) {
    }
  }
};

// One run of one statement: from its first call of a function of this host
// to the statement's halt, reset or finalisation, and for a trigger program
// each of its runs. It is the statement's auxiliary data under a negative
// argument number, which SQLite shares between all the functions of the
// statement and discards when the run ends; its destructor gives the final
// calls. So no hook of the connection is needed, whose trace callback is
// the application's to set.
constexpr int kRunAuxData = -0x51525831;
constexpr uint32_t kRunMagic = 0x51525852;

struct Run {
  uint32_t magic = kRunMagic;
  Connection* conn;
  uint64_t serial;
  StatementCalls calls;
  Run(Connection* c, uint64_t s) : conn(c), serial(s) {}
};

void endRun(void* p) {
  Run* run = static_cast<Run*>(p);
  for (auto& c : run->calls) run->conn->finish(*c.second);
  delete run;
}

// The run of the statement that ctx calls in, begun by this call when it
// is the run's first; null when SQLite cannot keep one for it (no memory
// for its entry, or a call outside a statement): the call then runs alone.
Run* statementRun(Connection* conn, sqlite3_context* ctx) {
  if (void* kept = sqlite3_get_auxdata(ctx, kRunAuxData)) {
    Run* run = static_cast<Run*>(kept);
    return run->magic == kRunMagic ? run : nullptr;
  }
  std::unique_ptr<Run> made(new Run(conn, ++conn->runs));
  // SQLite destroys it at once when it cannot keep it.
  sqlite3_set_auxdata(ctx, kRunAuxData, made.release(), endRun);
  return static_cast<Run*>(sqlite3_get_auxdata(ctx, kRunAuxData));
}

std::mutex& connectionsMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<sqlite3*, Connection*>& connections() {
  static auto* m = new std::map<sqlite3*, Connection*>;
  return *m;
}

void destroyConnection(void* p) {
  Connection* conn = static_cast<Connection*>(p);
  {
    std::lock_guard<std::mutex> lock(connectionsMutex());
    auto it = connections().find(conn->db);
    if (it != connections().end() && it->second == conn) connections().erase(it);
  }
  delete conn;
}

// Out of memory in the host's own work at a callback of SQLite (call areas,
// argument copies, a statement's calls) must not unwind into SQLite: the
// callback ends with SQLite's out-of-memory error. An entry point reports
// its own first (8920) and returns.
template <class Body>
int hostFrame(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
}

// The connection's interrupt (sqlite3_interrupt) as the kernel's cancel
// probe for one call. A function runs inside its statement, where only
// SQLite's own checks read the flag: a statement prepared while it is set
// fails with SQLITE_INTERRUPT. That costs microseconds, so the probe looks
// at most every few milliseconds, the first time after that long.
class InterruptProbe {
 public:
  explicit InterruptProbe(sqlite3* db) noexcept : mvDb(db), mvScope(ask, this) {}
  InterruptProbe(const InterruptProbe&) = delete;
  InterruptProbe& operator=(const InterruptProbe&) = delete;

  bool found() const { return mvFound; }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLook{5};

  static bool ask(void* self) noexcept {
    InterruptProbe& p = *static_cast<InterruptProbe*>(self);
    const Clock::time_point now = Clock::now();
    // A call that never asks never reads the clock.
    if (p.mvNext == Clock::time_point()) p.mvNext = now + kLook;
    if (now < p.mvNext) return false;
    p.mvNext = now + kLook;
    sqlite3_stmt* probe = nullptr;
    p.mvFound = sqlite3_prepare_v2(p.mvDb, "SELECT 1", -1, &probe, nullptr) == SQLITE_INTERRUPT;
    sqlite3_finalize(probe);
    return p.mvFound;
  }

  sqlite3* mvDb;
  Clock::time_point mvNext{};
  bool mvFound = false;
  QRXCancelScope mvScope;
};

// --- arguments ---------------------------------------------------------------

// The locators a call registered for its inputs, released after it.
struct Locators {
  sqludf_locator held[kQRXMaxUdfArguments];
  int32_t count = 0;
  void release() {
    for (int32_t i = 0; i < count; ++i) qrxlocators::release(held[i]);
    count = 0;
  }
  ~Locators() { release(); }
};

// The text of an argument that a call cannot take.
std::string faultText(const QRXUdfEntry& entry, int32_t input, QRXArgumentFault fault) {
  return std::string("SQLSTATE ") + qrxArgumentFaultSqlState(fault) + ": " +
         qrxArgumentFaultText(entry, input, fault);
}

// Sets input i of call from an SQL value; false with *fault set when the
// value does not fit the declared kind. Locators registered go to locators.
// Inline: it runs for every argument of every row.
__attribute__((always_inline)) inline bool setInput(QRXUdfCall& call, int32_t i, sqlite3_value* v, Locators& locators,
              QRXArgumentFault& fault) {
  const QRXUdfParam& p = call.entry().inputs[i];
  const auto fail = [&](QRXArgumentFault f) {
    fault = f;
    return false;
  };
  if (sqlite3_value_type(v) == SQLITE_NULL) {
    call.setNull(i);
    return true;
  }
  switch (p.type) {
    case QRXSqlType::VARCHAR: {
      // SQLite keeps a text zero-terminated for the call.
      const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
      if (!call.setTerminatedText(i, bytes, static_cast<size_t>(sqlite3_value_bytes(v))))
        return fail(QRXArgumentFault::TOO_LONG);
      return true;
    }
    case QRXSqlType::DOCUMENT: {
      const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
      if (!call.setText(i, bytes, static_cast<size_t>(sqlite3_value_bytes(v))))
        return fail(QRXArgumentFault::TOO_LONG);
      return true;
    }
    case QRXSqlType::CLOB:
    case QRXSqlType::BLOB: {
      // The value stays where SQLite keeps it for the call; a text is
      // zero-terminated there.
      const bool binary = p.type == QRXSqlType::BLOB;
      const char* bytes = binary ? static_cast<const char*>(sqlite3_value_blob(v))
                                 : reinterpret_cast<const char*>(sqlite3_value_text(v));
      const size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
      if (!call.setView(i, bytes, n, !binary)) return fail(QRXArgumentFault::TOO_LONG);
      return true;
    }
    case QRXSqlType::BLOB_LOCATOR:
    case QRXSqlType::CLOB_LOCATOR: {
      const bool binary = p.type == QRXSqlType::BLOB_LOCATOR;
      const void* bytes = binary ? sqlite3_value_blob(v) : sqlite3_value_text(v);
      const size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
      sqludf_locator loc = qrxlocators::registerView(
          binary ? SQLUDF_LOCATOR_BLOB : SQLUDF_LOCATOR_CLOB, bytes, n);
      locators.held[locators.count++] = loc;
      call.setLocator(i, loc);
      return true;
    }
    case QRXSqlType::REAL:
    case QRXSqlType::DOUBLE: {
      const int t = sqlite3_value_numeric_type(v);
      if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) break;
      call.setDouble(i, sqlite3_value_double(v));
      return true;
    }
    case QRXSqlType::INTEGER:
    case QRXSqlType::SMALLINT:
    case QRXSqlType::BIGINT: {
      const int t = sqlite3_value_numeric_type(v);
      int64_t value;
      if (t == SQLITE_INTEGER) {
        value = sqlite3_value_int64(v);
      } else if (t == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (!(std::fabs(d) < 9.2e18) || d != std::trunc(d)) break;
        value = static_cast<int64_t>(d);
      } else {
        break;
      }
      if (!call.setInteger(i, value)) return fail(QRXArgumentFault::OUT_OF_RANGE);
      return true;
    }
  }
  return fail(QRXArgumentFault::NOT_A_NUMBER);
}

// A locator result: the object's bytes, the locator released.
__attribute__((noinline, cold)) void locatorResult(sqlite3_context* ctx, const QRXUdfCall& call,
                                                   int32_t r) {
  std::string s;
  const sqludf_locator loc = call.locator(r);
  if (!qrxlocators::readObject(loc, s)) {
    sqlite3_result_error(ctx, "SQLSTATE 0F001: the result locator is not valid", -1);
    return;
  }
  qrxlocators::release(loc);
  if (call.entry().results[r].type == QRXSqlType::BLOB_LOCATOR)
    sqlite3_result_blob(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  else
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Inline: it runs for every row.
__attribute__((always_inline)) inline void resultValue(sqlite3_context* ctx, QRXUdfCall& call,
                                                       int32_t r) {
  if (call.isNull(r)) {
    sqlite3_result_null(ctx);
    return;
  }
  switch (call.entry().results[r].type) {
    case QRXSqlType::VARCHAR:
      // Handed over with its terminator (length -1): SQLite then copies it
      // once into the register's room, and a function reading it as text
      // need not reallocate it to terminate it, row after row. SQLite
      // measures it, so it is not measured here as well.
      sqlite3_result_text(ctx, call.terminatedText(r), -1, SQLITE_TRANSIENT);
      break;
    case QRXSqlType::CLOB:
    case QRXSqlType::DOCUMENT: {
      size_t n = 0;
      const char* bytes = call.resultBytes(r, &n);
      sqlite3_result_text(ctx, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
      break;
    }
    case QRXSqlType::BLOB: {
      size_t n = 0;
      const char* bytes = call.resultBytes(r, &n);
      sqlite3_result_blob(ctx, bytes, static_cast<int>(n), SQLITE_TRANSIENT);
      break;
    }
    case QRXSqlType::INTEGER:
    case QRXSqlType::SMALLINT:
    case QRXSqlType::BIGINT: sqlite3_result_int64(ctx, call.integer(r)); break;
    case QRXSqlType::REAL:
    case QRXSqlType::DOUBLE: sqlite3_result_double(ctx, call.real(r)); break;
    case QRXSqlType::BLOB_LOCATOR:
    case QRXSqlType::CLOB_LOCATOR: locatorResult(ctx, call, r); break;
  }
}

// --- scalar functions and procedures -----------------------------------------------

// The areas of a call site met anew in a run: found in its calls, or made.
__attribute__((noinline)) QRXUdfCall* newSiteCall(Slot* slot, Run* run, sqlite3_context* ctx) {
  auto found = run->calls.find({ctx, slot->entry});
  if (found == run->calls.end()) {
    // Made before it is kept: a run's calls never hold an empty one.
    std::unique_ptr<QRXUdfCall> made(new QRXUdfCall(*slot->entry));
    slot->conn->prepare(*made);
    found = run->calls.emplace(std::make_pair(ctx, slot->entry), std::move(made)).first;
  }
  QRXUdfCall* kept = found->second.get();
  if (slot->lastRun != run || slot->lastSerial != run->serial) {
    std::fill(std::begin(slot->recentCtx), std::end(slot->recentCtx), nullptr);
    slot->lastRun = run;
    slot->lastSerial = run->serial;
  }
  const size_t k = slot->nextRecent;
  slot->nextRecent = (k + 1) % Slot::kRecentSites;
  slot->recentCtx[k] = ctx;
  slot->recentCall[k] = kept;
  return kept;
}

// The areas of this call site in the run of its statement, made at its
// first row and reused for every further row; null when no run could be
// kept.
QRXUdfCall* siteCall(Slot* slot, sqlite3_context* ctx) {
  Run* run = statementRun(slot->conn, ctx);
  if (run == nullptr) return nullptr;
  if (slot->lastRun == run && slot->lastSerial == run->serial) {
    for (size_t k = 0; k < Slot::kRecentSites; ++k)
      if (slot->recentCtx[k] == ctx) return slot->recentCall[k];
  }
  return newSiteCall(slot, run, ctx);
}

// The input at which two forms differ by taking a number or a text, or -1.
int32_t numberInput(const QRXUdfEntry& text, const QRXUdfEntry& number) {
  if (text.inputCount != number.inputCount) return -1;
  int32_t at = -1;
  for (int32_t i = 0; i < text.inputCount; ++i) {
    const QRXSqlType t = text.inputs[i].type;
    const QRXSqlType n = number.inputs[i].type;
    if (t == n) continue;
    if (at >= 0 || n != QRXSqlType::DOUBLE || t != QRXSqlType::VARCHAR) return -1;
    at = i;
  }
  return at;
}

// The form a call takes: the number form for a number, else the text form
// (a null goes either way: both give the same).
Slot* formFor(Slot* slot, int argc, sqlite3_value** argv) {
  const int32_t at = slot->numberAt;
  if (at < 0 || at >= argc) return slot;
  const int t = sqlite3_value_type(argv[at]);
  return t == SQLITE_INTEGER || t == SQLITE_FLOAT ? slot->numberForm : slot;
}

// The rare ends of a row's call, apart from the rows' code.
__attribute__((noinline, cold)) void argumentError(sqlite3_context* ctx, const QRXUdfEntry& entry,
                                                   int32_t input, QRXArgumentFault fault) {
  sqlite3_result_error(ctx, faultText(entry, input, fault).c_str(), -1);
}
__attribute__((noinline, cold)) void callError(sqlite3_context* ctx, const QRXUdfCall& call) {
  sqlite3_result_error(ctx, sqlStateText(call).c_str(), -1);
}
// The areas of a call that runs alone: its final call comes once its
// result is handed over (SQLite copies it), however the call ends.
struct OwnCall {
  Connection* conn;
  std::unique_ptr<QRXUdfCall> call;
  ~OwnCall() {
    if (call) conn->finish(*call);
  }
};
__attribute__((noinline, cold)) QRXUdfCall* ownCall(const QRXUdfEntry& entry, OwnCall& own) {
  own.call.reset(new QRXUdfCall(entry));
  own.conn->prepare(*own.call);
  return own.call.get();
}

// The result of a row's call, or its error.
void deliver(sqlite3_context* ctx, Connection* conn, QRXUdfCall& call) {
  const QRXSqlStateClass outcome = call.sqlStateClass();
  if (outcome == QRXSqlStateClass::ERROR) {
    callError(ctx, call);
    return;
  }
  if (outcome == QRXSqlStateClass::WARNING) conn->note(call);
  if (call.entry().resultCount == 0) {
    sqlite3_result_null(ctx);
    return;
  }
  resultValue(ctx, call, 0);
}

void scalarCall(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  Slot* slot = formFor(static_cast<Slot*>(sqlite3_user_data(ctx)), argc, argv);
  Connection* conn = slot->conn;
  const QRXUdfEntry& entry = *slot->entry;

  // A call whose statement cannot keep a run gets fresh areas of its own,
  // and its final call once its result is handed over.
  OwnCall own{conn, nullptr};
  QRXUdfCall* call = siteCall(slot, ctx);
  if (call == nullptr) call = ownCall(entry, own);

  Locators locators;
  const int inputs = std::min<int>(argc, entry.inputCount);
  for (int i = 0; i < inputs; ++i) {
    QRXArgumentFault fault;
    if (!setInput(*call, i, argv[i], locators, fault)) {
      locators.release();
      argumentError(ctx, entry, i, fault);
      return;
    }
  }
  bool interrupted = false;
  {
    const InterruptProbe probe(conn->db);
    call->call(call->nextScalarCall());
    interrupted = probe.found();
  }
  locators.release();
  if (interrupted) {
    // The statement ends as SQLite ends an interrupted one.
    sqlite3_result_error_code(ctx, SQLITE_INTERRUPT);
    return;
  }
  deliver(ctx, conn, *call);
}

void scalarFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (hostFrame([&] {
        scalarCall(ctx, argc, argv);
        return SQLITE_OK;
      }) != SQLITE_OK)
    sqlite3_result_error_nomem(ctx);
}

void lastSqlState(sqlite3_context* ctx, int, sqlite3_value**) {
  Connection* conn = static_cast<Connection*>(sqlite3_user_data(ctx));
  if (conn->warnings.empty()) {
    sqlite3_result_null(ctx);
    return;
  }
  sqlite3_result_text(ctx, conn->warnings.back().c_str(), -1, SQLITE_TRANSIENT);
  conn->warnings.clear();
}

// --- table functions -------------------------------------------------------------

struct TableVtab {
  sqlite3_vtab base;
  Slot* slot;
};

struct TableCursor {
  sqlite3_vtab_cursor base;
  std::unique_ptr<QRXUdfCall> call;
  std::vector<sqlite3_value*> arguments;
  bool first = false;
  bool open = false;
  bool eof = true;
  sqlite3_int64 rowid = 0;
};

const QRXUdfEntry& entryOf(sqlite3_vtab* vtab) {
  return *reinterpret_cast<TableVtab*>(vtab)->slot->entry;
}
Connection& connectionOf(sqlite3_vtab* vtab) {
  return *reinterpret_cast<TableVtab*>(vtab)->slot->conn;
}

const char* declaredType(QRXSqlType t) {
  switch (t) {
    case QRXSqlType::INTEGER:
    case QRXSqlType::SMALLINT:
    case QRXSqlType::BIGINT: return "INTEGER";
    case QRXSqlType::REAL:
    case QRXSqlType::DOUBLE: return "REAL";
    case QRXSqlType::BLOB:
    case QRXSqlType::BLOB_LOCATOR: return "BLOB";
    default: return "TEXT";
  }
}

int connectTable(sqlite3* db, void* aux, sqlite3_vtab** out) {
  Slot* slot = static_cast<Slot*>(aux);
  const QRXUdfEntry& e = *slot->entry;
  std::string schema = "CREATE TABLE x(";
  for (int32_t i = 0; i < e.resultCount; ++i)
    schema += std::string(i > 0 ? ", " : "") + "\"" + e.results[i].name + "\" " +
              declaredType(e.results[i].type);
  for (int32_t i = 0; i < e.inputCount; ++i)
    schema += std::string(", \"") + e.inputs[i].name + "\" HIDDEN";
  schema += ")";
  const int rc = sqlite3_declare_vtab(db, schema.c_str());
  if (rc != SQLITE_OK) return rc;
  TableVtab* vtab = static_cast<TableVtab*>(sqlite3_malloc(sizeof(TableVtab)));
  if (vtab == nullptr) return SQLITE_NOMEM;
  std::memset(vtab, 0, sizeof *vtab);
  vtab->slot = slot;
  *out = &vtab->base;
  return SQLITE_OK;
}

int tableConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char**) {
  return hostFrame([&] { return connectTable(db, aux, out); });
}

int tableDisconnect(sqlite3_vtab* vtab) {
  sqlite3_free(vtab->zErrMsg);
  sqlite3_free(vtab);
  return SQLITE_OK;
}

// Every argument needs an equality constraint on its hidden column.
int tableBestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const QRXUdfEntry& e = entryOf(vtab);
  int32_t found = 0;
  for (int c = 0; c < info->nConstraint; ++c) {
    const auto& k = info->aConstraint[c];
    const int32_t input = k.iColumn - e.resultCount;
    if (input < 0 || input >= e.inputCount) continue;
    if (!k.usable || k.op != SQLITE_INDEX_CONSTRAINT_EQ) return SQLITE_CONSTRAINT;
    info->aConstraintUsage[c].argvIndex = input + 1;
    info->aConstraintUsage[c].omit = 1;
    ++found;
  }
  if (found < e.inputCount) return SQLITE_CONSTRAINT;
  info->estimatedCost = 10;
  info->estimatedRows = 10;
  return SQLITE_OK;
}

int tableOpen(sqlite3_vtab* vtab, sqlite3_vtab_cursor** out) {
  return hostFrame([&] {
    std::unique_ptr<TableCursor> cur(new TableCursor);
    cur->call.reset(new QRXUdfCall(entryOf(vtab)));
    connectionOf(vtab).prepare(*cur->call);
    *out = &cur.release()->base;
    return SQLITE_OK;
  });
}

void freeArguments(TableCursor* cur) {
  for (sqlite3_value* v : cur->arguments) sqlite3_value_free(v);
  cur->arguments.clear();
}

// One call of the cursor's table function; false with the error set on the
// table when it reports one. The calls of a cursor's end have no statement
// to fail: their errors are kept as warnings.
bool tableCall(TableCursor* cur, sqludf_call_type type, bool closing = false) {
  QRXUdfCall& call = *cur->call;
  Connection& conn = connectionOf(cur->base.pVtab);
  bool interrupted = false;
  {
    const InterruptProbe probe(conn.db);
    call.call(type);
    interrupted = probe.found();
  }
  if (interrupted && !closing) {
    sqlite3_free(cur->base.pVtab->zErrMsg);
    cur->base.pVtab->zErrMsg = sqlite3_mprintf("%s", sqlite3_errstr(SQLITE_INTERRUPT));
    return false;
  }
  if (closing && call.sqlStateClass() == QRXSqlStateClass::ERROR) {
    conn.warnings.push_back(sqlStateText(call));
    return false;
  }
  if (call.sqlStateClass() == QRXSqlStateClass::ERROR) {
    sqlite3_free(cur->base.pVtab->zErrMsg);
    cur->base.pVtab->zErrMsg = sqlite3_mprintf("%s", sqlStateText(call).c_str());
    return false;
  }
  conn.note(call);
  return true;
}

int tableFetch(TableCursor* cur) {
  if (!tableCall(cur, SQLUDF_TF_FETCH)) return SQLITE_ERROR;
  cur->eof = cur->call->sqlStateClass() == QRXSqlStateClass::NO_DATA;
  if (!cur->eof) ++cur->rowid;
  return SQLITE_OK;
}

int filterTable(sqlite3_vtab_cursor* base, int argc, sqlite3_value** argv) {
  TableCursor* cur = reinterpret_cast<TableCursor*>(base);
  const QRXUdfEntry& e = cur->call->entry();
  cur->eof = true;
  if (cur->open) {
    cur->open = false;
    if (!tableCall(cur, SQLUDF_TF_CLOSE)) return SQLITE_ERROR;
  }
  freeArguments(cur);
  Locators locators;
  for (int i = 0; i < argc && i < e.inputCount; ++i) {
    // The copy lives as long as the cursor, so the areas may point into it.
    std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)> copy(sqlite3_value_dup(argv[i]), sqlite3_value_free);
    cur->arguments.push_back(copy.get());
    copy.release();  // the cursor's now
    sqlite3_value* v = cur->arguments.back() != nullptr ? cur->arguments.back() : argv[i];
    QRXArgumentFault fault;
    if (!setInput(*cur->call, i, v, locators, fault)) {
      locators.release();
      sqlite3_free(base->pVtab->zErrMsg);
      base->pVtab->zErrMsg = sqlite3_mprintf("%s", faultText(e, i, fault).c_str());
      return SQLITE_ERROR;
    }
  }
  int rc = SQLITE_OK;
  cur->rowid = 0;
  if (!cur->first && e.finalCall) {
    cur->first = true;
    if (!tableCall(cur, SQLUDF_TF_FIRST)) rc = SQLITE_ERROR;
  }
  if (rc == SQLITE_OK) {
    cur->open = true;
    rc = tableCall(cur, SQLUDF_TF_OPEN) ? tableFetch(cur) : SQLITE_ERROR;
  }
  locators.release();
  return rc;
}

int tableFilter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
  return hostFrame([&] { return filterTable(base, argc, argv); });
}

int tableNext(sqlite3_vtab_cursor* base) {
  return hostFrame([&] { return tableFetch(reinterpret_cast<TableCursor*>(base)); });
}

int tableEof(sqlite3_vtab_cursor* base) { return reinterpret_cast<TableCursor*>(base)->eof; }

int tableColumn(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int column) {
  TableCursor* cur = reinterpret_cast<TableCursor*>(base);
  const int32_t results = cur->call->entry().resultCount;
  if (column < results) {
    if (hostFrame([&] {
          resultValue(ctx, *cur->call, column);
          return SQLITE_OK;
        }) != SQLITE_OK)
      sqlite3_result_error_nomem(ctx);
  } else if (static_cast<size_t>(column - results) < cur->arguments.size()) {
    sqlite3_result_value(ctx, cur->arguments[static_cast<size_t>(column - results)]);
  } else {
    sqlite3_result_null(ctx);
  }
  return SQLITE_OK;
}

int tableRowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = reinterpret_cast<TableCursor*>(base)->rowid;
  return SQLITE_OK;
}

int tableClose(sqlite3_vtab_cursor* base) {
  TableCursor* cur = reinterpret_cast<TableCursor*>(base);
  hostFrame([&] {
    if (cur->open) tableCall(cur, SQLUDF_TF_CLOSE, true);
    if (cur->first) tableCall(cur, SQLUDF_TF_FINAL, true);
    return SQLITE_OK;
  });
  freeArguments(cur);
  delete cur;
  return SQLITE_OK;
}

sqlite3_module makeTableModule() {
  sqlite3_module m;
  std::memset(&m, 0, sizeof m);
  m.iVersion = 0;
  m.xCreate = nullptr;  // eponymous only: the function's name is the table
  m.xConnect = tableConnect;
  m.xBestIndex = tableBestIndex;
  m.xDisconnect = tableDisconnect;
  m.xOpen = tableOpen;
  m.xClose = tableClose;
  m.xFilter = tableFilter;
  m.xNext = tableNext;
  m.xEof = tableEof;
  m.xColumn = tableColumn;
  m.xRowid = tableRowid;
  return m;
}

const sqlite3_module kTableModule = makeTableModule();

Connection* connectionFor(sqlite3* db) {
  std::lock_guard<std::mutex> lock(connectionsMutex());
  auto it = connections().find(db);
  return it == connections().end() ? nullptr : it->second;
}

// Pairs the new slot with an earlier scalar row of the same name that
// differs only by taking a text where the other takes a number: true when the
// new slot became the earlier one's number form (SQLite keeps calling the
// earlier one); when the new slot is the text form, the earlier one becomes
// its number form and the new slot is registered in its place.
bool pairForms(Connection* conn, Slot* slot) {
  const QRXUdfEntry& e = *slot->entry;
  if (e.kind != QRXRoutineKind::SCALAR) return false;
  for (auto& s : conn->slots) {
    if (s.get() == slot || s->entry->kind != QRXRoutineKind::SCALAR) continue;
    if (std::strcmp(s->entry->sqlName, e.sqlName) != 0) continue;
    if (s->numberForm == nullptr && numberInput(*s->entry, e) >= 0) {
      s->numberForm = slot;
      s->numberAt = numberInput(*s->entry, e);
      return true;
    }
    if (numberInput(e, *s->entry) >= 0) {
      slot->numberForm = s.get();
      slot->numberAt = numberInput(e, *s->entry);
      return false;
    }
  }
  return false;
}

int registrationError(int rc, const char* name, char** error) {
  if (error != nullptr)
    *error = rc == SQLITE_NOMEM ? sqlite3_mprintf("out of memory")
                                : sqlite3_mprintf("cannot register %s", name);
  return rc;
}

int registerRows(Connection* conn, const QRXUdfEntry* entries, int32_t count, char** error) {
  for (int32_t i = 0; i < count; ++i) {
    const QRXUdfEntry& e = entries[i];
    // Owned before the list grows: a list without memory frees it.
    std::unique_ptr<Slot> made(new Slot{conn, &e});
    conn->slots.push_back(std::move(made));
    Slot* slot = conn->slots.back().get();
    if (pairForms(conn, slot)) continue;
    const int rc =
        e.kind == QRXRoutineKind::TABLE
            ? sqlite3_create_module_v2(conn->db, e.sqlName, &kTableModule, slot, nullptr)
            : sqlite3_create_function_v2(conn->db, e.sqlName, e.inputCount, SQLITE_UTF8, slot,
                                         scalarFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return registrationError(rc, e.sqlName, error);
  }
  return SQLITE_OK;
}

int registerTables(Connection* conn, char** error) {
  int32_t count = 0;
  const QRXUdfEntry* entries = qrxdallEntryTable(&count);
  int rc = registerRows(conn, entries, count, error);
  if (rc != SQLITE_OK) return rc;
  entries = qrxrecEntryTable(&count);
  rc = registerRows(conn, entries, count, error);
  if (rc != SQLITE_OK) return rc;
  entries = qrxxEntryTable(&count);
  return registerRows(conn, entries, count, error);
}

// The state of the functions on a database: made with its first
// registration and owned by SQLite from then on (the first function
// registered destroys it with the database), so that functions registered
// before a later registration failed never point into freed state. A
// further registration on the same database reuses it.
int connectionState(sqlite3* db, Connection*& out, char** error) {
  out = connectionFor(db);
  if (out != nullptr) return SQLITE_OK;
  Connection* c = new Connection(db);
  const int rc = sqlite3_create_function_v2(db, kLastSqlStateFunction, 0, SQLITE_UTF8, c,
                                            lastSqlState, nullptr, nullptr, destroyConnection);
  // SQLite has called the destructor when it refused.
  if (rc != SQLITE_OK) return registrationError(rc, kLastSqlStateFunction, error);
  {
    std::lock_guard<std::mutex> lock(connectionsMutex());
    connections()[db] = c;
  }
  out = c;
  return SQLITE_OK;
}

}  // namespace

int qrxSqliteRegisterAll(sqlite3* db, char** error) {
  const int rc = hostFrame([&] {
    Connection* conn = nullptr;
    const int made = connectionState(db, conn, error);
    const int rc = made != SQLITE_OK ? made : registerTables(conn, error);
    return rc != SQLITE_OK ? rc : qrxSqliteRegisterRec2Xml(db, error);
  });
  if (rc == SQLITE_NOMEM && error != nullptr && *error == nullptr)
    *error = sqlite3_mprintf("out of memory");
  return rc;
}

int qrxSqliteRegister(sqlite3* db, const QRXUdfEntry* entries, int32_t count, char** error) {
  Connection* conn = connectionFor(db);
  if (conn == nullptr) {
    if (error != nullptr) *error = sqlite3_mprintf("the scoring functions are not registered");
    return SQLITE_MISUSE;
  }
  return hostFrame([&] { return registerRows(conn, entries, count, error); });
}

std::vector<std::string> qrxSqliteTakeWarnings(sqlite3* db) {
  std::vector<std::string> out;
  Connection* conn = connectionFor(db);
  if (conn != nullptr) out.swap(conn->warnings);
  return out;
}

QRXSqliteConnection::~QRXSqliteConnection() { sqlite3_close(db); }

QRXSqliteStatement::~QRXSqliteStatement() { sqlite3_finalize(stmt); }

#ifndef SQLITE_CORE
extern "C" __attribute__((visibility("default"))) int sqlite3_qrxsqlite_init(
    sqlite3* db, char** error, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  return qrxSqliteRegisterAll(db, error);
}
#endif
