#include "QRXSqliteTableSource.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "QRXCancel.h"
#include "QRXCategoricalField.h"
#include "QRXDataInput.h"
#include "QRXEnvironment.h"
#include "QRXNumericField.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kReadSecondsVar = "QRX_MX_TABLE_READ_SECONDS";
constexpr const char* kMaxValueVar = "QRX_MX_TABLE_MAX_VALUE";
constexpr const char* kMaxMemoryVar = "QRX_MX_TABLE_MAX_MEMORY";
constexpr const char* kMaxTempVar = "QRX_MX_TABLE_MAX_TEMP";
constexpr int64_t kDefaultReadSeconds = 3600;
constexpr int64_t kDefaultMaxValue = 16 << 20;
constexpr int64_t kDefaultMaxMemory = 256 << 20;
constexpr int64_t kDefaultMaxTemp = 256 << 20;
// SQLite's own ceiling on the length of a value.
constexpr int64_t kLongestValue = 1000000000;

// Virtual machine steps between two looks at the bounds.
constexpr int kProgressSteps = 10000;
// How often a running read asks whether it is cancelled: every question
// writes the status again (a progress record, a row of a progress table).
constexpr auto kCancelInterval = std::chrono::seconds(1);

const int kMsgTableUnreadable = 2633;
const int kMsgTooLong = 2694;
const int kMsgValueTooLong = 2695;
const int kMsgTooMuchMemory = 2696;
const int kMsgTooMuchTemp = 2697;
const int kMsgCancelled = 2768;

std::string text(const QRXString& s) { return std::string(s.c_str(), s.length()); }

short raise(int number, const std::string& table, const std::string& detail) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, table.c_str(), detail.c_str());
}

// A positive whole number from the environment, else the default.
int64_t setting(const char* name, int64_t fallback, int64_t most) {
  std::string value;
  if (!qrxGetEnvironment(name, value) || value.empty()) return fallback;
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(value.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || n <= 0) return fallback;
  return std::min<int64_t>(n, most);
}

// The functions a filter needs: comparison, arithmetic (with the aggregates
// of a subquery), string and date functions. Nothing that makes large
// values from nothing, reaches outside the database or tells about the
// library; no printf, which cuts a value at the length bound silently
// instead of failing.
const char* const kFilterFunctions[] = {
    // comparison and nulls
    "like", "glob", "coalesce", "ifnull", "nullif", "iif", "typeof",
    // arithmetic
    "abs", "round", "sign", "max", "min", "ceil", "ceiling", "floor", "trunc", "sqrt", "pow",
    "power", "exp", "ln", "log", "log2", "log10", "mod", "pi", "count", "sum", "total", "avg",
    // strings
    "length", "octet_length", "lower", "upper", "substr", "substring", "trim", "ltrim", "rtrim",
    "replace", "instr", "char", "unicode", "hex", "concat", "concat_ws",
    // dates and times
    "date", "time", "datetime", "julianday", "strftime", "unixepoch", "timediff"};

bool isFilterFunction(const char* name) {
  if (name == nullptr) return false;
  for (const char* allowed : kFilterFunctions)
    if (sqlite3_stricmp(name, allowed) == 0) return true;
  return false;
}

// Reading and the functions of a filter only.
int authorize(void*, int action, const char*, const char* function, const char*, const char*) {
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      return isFilterFunction(function) ? SQLITE_OK : SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

bool onlyBlanks(const char* tail) {
  for (; tail != nullptr && *tail != '\0'; ++tail)
    if (!std::isspace(static_cast<unsigned char>(*tail))) return false;
  return true;
}

// --- temporary storage -------------------------------------------------------------
// A VFS of its own for each read connection: it passes every file to the
// platform's VFS and counts the bytes of the temporary files (sorts,
// materialised subqueries), refusing a write past the bound as a full disk.

struct BoundedVfs {
  sqlite3_vfs vfs;
  sqlite3_vfs* real;
  std::string name;
  int64_t limit;
  std::atomic<int64_t> used{0};
  std::atomic<bool> refused{false};
};

struct TempFile {
  sqlite3_file base;
  BoundedVfs* owner;
  sqlite3_int64 size;
};

constexpr size_t kTempHeader =
    (sizeof(TempFile) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

TempFile* temp(sqlite3_file* f) { return reinterpret_cast<TempFile*>(f); }
sqlite3_file* inner(sqlite3_file* f) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + kTempHeader);
}
BoundedVfs* owner(sqlite3_vfs* vfs) { return static_cast<BoundedVfs*>(vfs->pAppData); }

int tempClose(sqlite3_file* f) {
  temp(f)->owner->used -= temp(f)->size;
  sqlite3_file* real = inner(f);
  return real->pMethods != nullptr ? real->pMethods->xClose(real) : SQLITE_OK;
}
int tempRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  return inner(f)->pMethods->xRead(inner(f), buffer, amount, offset);
}
int tempWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
  TempFile* t = temp(f);
  const sqlite3_int64 end = offset + amount;
  if (end > t->size) {
    const sqlite3_int64 grow = end - t->size;
    if (t->owner->used.load() + grow > t->owner->limit) {
      t->owner->refused = true;
      return SQLITE_FULL;
    }
    t->owner->used += grow;
    t->size = end;
  }
  return inner(f)->pMethods->xWrite(inner(f), buffer, amount, offset);
}
int tempTruncate(sqlite3_file* f, sqlite3_int64 size) {
  TempFile* t = temp(f);
  if (size < t->size) {
    t->owner->used -= t->size - size;
    t->size = size;
  }
  return inner(f)->pMethods->xTruncate(inner(f), size);
}
int tempSync(sqlite3_file* f, int flags) { return inner(f)->pMethods->xSync(inner(f), flags); }
int tempFileSize(sqlite3_file* f, sqlite3_int64* size) {
  return inner(f)->pMethods->xFileSize(inner(f), size);
}
int tempLock(sqlite3_file* f, int level) { return inner(f)->pMethods->xLock(inner(f), level); }
int tempUnlock(sqlite3_file* f, int level) { return inner(f)->pMethods->xUnlock(inner(f), level); }
int tempReserved(sqlite3_file* f, int* out) {
  return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
}
int tempControl(sqlite3_file* f, int op, void* arg) {
  return inner(f)->pMethods->xFileControl(inner(f), op, arg);
}
int tempSectorSize(sqlite3_file* f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int tempCharacteristics(sqlite3_file* f) {
  return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
}

// Version 1: no memory mapping, so that every byte goes through xWrite.
const sqlite3_io_methods kTempMethods = {
    1,         tempClose,  tempRead,    tempWrite,   tempTruncate,   tempSync,
    tempFileSize, tempLock, tempUnlock, tempReserved, tempControl, tempSectorSize,
    tempCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int boundedOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs* real = owner(vfs)->real;
  const int temporary = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB |
                        SQLITE_OPEN_SUBJOURNAL;
  // Other files are the platform's own, in the same place.
  if (name != nullptr && (flags & temporary) == 0) return real->xOpen(real, name, file, flags, outFlags);
  TempFile* t = temp(file);
  t->base.pMethods = nullptr;
  t->owner = owner(vfs);
  t->size = 0;
  sqlite3_file* wrapped = inner(file);
  wrapped->pMethods = nullptr;
  const int rc = real->xOpen(real, name, wrapped, flags, outFlags);
  if (rc == SQLITE_OK) t->base.pMethods = &kTempMethods;
  return rc;
}
int boundedDelete(sqlite3_vfs* vfs, const char* name, int sync) {
  return owner(vfs)->real->xDelete(owner(vfs)->real, name, sync);
}
int boundedAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return owner(vfs)->real->xAccess(owner(vfs)->real, name, flags, out);
}
int boundedFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
  return owner(vfs)->real->xFullPathname(owner(vfs)->real, name, size, out);
}
int boundedRandomness(sqlite3_vfs* vfs, int size, char* out) {
  return owner(vfs)->real->xRandomness(owner(vfs)->real, size, out);
}
int boundedSleep(sqlite3_vfs* vfs, int micros) {
  return owner(vfs)->real->xSleep(owner(vfs)->real, micros);
}
int boundedCurrentTime(sqlite3_vfs* vfs, double* out) {
  return owner(vfs)->real->xCurrentTime(owner(vfs)->real, out);
}
int boundedLastError(sqlite3_vfs* vfs, int size, char* out) {
  return owner(vfs)->real->xGetLastError(owner(vfs)->real, size, out);
}
int boundedCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  sqlite3_vfs* real = owner(vfs)->real;
  if (real->iVersion >= 2 && real->xCurrentTimeInt64 != nullptr) return real->xCurrentTimeInt64(real, out);
  double days = 0;
  const int rc = real->xCurrentTime(real, &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

std::atomic<uint64_t> vfsCount{0};

std::unique_ptr<BoundedVfs> newBoundedVfs(int64_t limit) {
  sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
  if (real == nullptr) return nullptr;
  auto b = std::make_unique<BoundedVfs>();
  b->real = real;
  b->limit = limit;
  b->name = "qrx-read-" + std::to_string(++vfsCount);
  sqlite3_vfs& v = b->vfs;
  v = sqlite3_vfs{};
  v.iVersion = 2;
  v.szOsFile = static_cast<int>(kTempHeader) + real->szOsFile;
  v.mxPathname = real->mxPathname;
  v.zName = b->name.c_str();
  v.pAppData = b.get();
  v.xOpen = boundedOpen;
  v.xDelete = boundedDelete;
  v.xAccess = boundedAccess;
  v.xFullPathname = boundedFullPathname;
  v.xRandomness = boundedRandomness;
  v.xSleep = boundedSleep;
  v.xCurrentTime = boundedCurrentTime;
  v.xGetLastError = boundedLastError;
  v.xCurrentTimeInt64 = boundedCurrentTimeInt64;
  if (sqlite3_vfs_register(&v, 0) != SQLITE_OK) return nullptr;
  return b;
}

// Why a read was stopped by this source.
enum class Stop { none, time, memory, cancel };

// One run of a statement: a pass over the records, or a count.
struct Pass {
  std::chrono::nanoseconds budget{0};
  std::chrono::nanoseconds spent{0};
  Clock::time_point stepStarted;
  // The first look comes with the first progress report, the next ones
  // after the interval.
  bool cancelAsked = false;
  Clock::time_point lastCancelCheck;
  int64_t memoryBase = 0;
  Stop stop = Stop::none;

  void start(int32_t seconds) {
    budget = std::chrono::seconds(seconds);
    spent = std::chrono::nanoseconds(0);
    cancelAsked = false;
    memoryBase = sqlite3_memory_used();
    stop = Stop::none;
  }
};

// The host's cancel of the calling statement, else the current status
// written again: the database variant of the message service answers a
// cancel request there.
QRXCancelState statusCancelState() {
  if (qrxCancelPending()) return QRX_CANCEL_REQUEST_FOUND;
  int32_t phase = 0, iteration = 0, qualityIndex = 0, statusMessage = 0;
  double progress = 0.0, qualityValue = 0.0;
  QRXMsg::getStatus(phase, iteration, progress, qualityIndex, qualityValue, statusMessage);
  return QRXMsg::updateStatusProgress(progress);
}

// The memory bound over a statement's parse, which no progress handler
// watches: SQLite's heap may grow by the bound while the statement is
// prepared, and an allocation past it fails the prepare with SQLITE_NOMEM.
// SQLite's hard heap limit is the process's, so the prepares that set it
// take turns, and the limit in force before comes back at the end; other
// users of the library in the process meet the same limit meanwhile.
// SQLite counts the bytes it asks for; an eighth of the bound is held back
// for what the allocator adds to each of a parse's many small pieces.
class PrepareMemoryBound {
 public:
  explicit PrepareMemoryBound(int64_t whole) : mvTurn(turns()) {
    mvPrevious = sqlite3_hard_heap_limit64(-1);
    const int64_t bound = whole - whole / 8;
    const int64_t used = sqlite3_memory_used();
    const int64_t limit = bound > INT64_MAX - used ? INT64_MAX : used + bound;
    sqlite3_hard_heap_limit64(mvPrevious > 0 ? std::min<int64_t>(mvPrevious, limit) : limit);
  }
  ~PrepareMemoryBound() { sqlite3_hard_heap_limit64(mvPrevious); }
  PrepareMemoryBound(const PrepareMemoryBound&) = delete;
  PrepareMemoryBound& operator=(const PrepareMemoryBound&) = delete;

 private:
  static std::mutex& turns() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> mvTurn;
  sqlite3_int64 mvPrevious = 0;
};

}  // namespace

// One read-only connection to the file, shared by the record sources of a
// table source; its statements take turns under its lock.
class QRXSqliteReadConnection {
 public:
  struct Result {
    int rc;
    std::string why;
  };

  ~QRXSqliteReadConnection() {
    sqlite3_close(mvDb);
    if (mvVfs != nullptr) sqlite3_vfs_unregister(&mvVfs->vfs);
  }

  // Null after error 2633.
  static std::shared_ptr<QRXSqliteReadConnection> open(const std::string& file,
                                                       const std::string& table,
                                                       QRXSqliteTableSource::CancelCheck check) {
    std::shared_ptr<QRXSqliteReadConnection> c(new QRXSqliteReadConnection());
    c->mvCancelCheck = check ? std::move(check) : statusCancelState;
    c->mvReadSeconds = static_cast<int32_t>(setting(kReadSecondsVar, kDefaultReadSeconds, 86400 * 365));
    c->mvMaxValue = setting(kMaxValueVar, kDefaultMaxValue, kLongestValue);
    c->mvMaxMemory = setting(kMaxMemoryVar, kDefaultMaxMemory, INT64_MAX / 2);
    c->mvMaxTemp = setting(kMaxTempVar, kDefaultMaxTemp, INT64_MAX / 2);
    c->mvVfs = newBoundedVfs(c->mvMaxTemp);
    if (c->mvVfs == nullptr) {
      raise(kMsgTableUnreadable, table, "no file system for the connection");
      return nullptr;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, c->mvVfs->name.c_str());
    c->mvDb = db;
    if (rc != SQLITE_OK) {
      raise(kMsgTableUnreadable, table, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
      return nullptr;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // fts3_tokenizer would hand out and take library addresses.
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // A quoted name that is no column must be an error, not a text constant.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, static_cast<int>(c->mvMaxValue));
    // Page caches (and so the sorts, which follow the main cache) take a
    // share of the memory bound; what is beyond goes to temporary files.
    const std::string cache = std::to_string(std::max<int64_t>(c->mvMaxMemory / 4 / 1024, 64));
    sqlite3_exec(db, ("PRAGMA main.cache_size = -" + cache + "; PRAGMA temp.cache_size = -" + cache).c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(db, authorize, nullptr);
    sqlite3_progress_handler(db, kProgressSteps, onProgress, c.get());
    return c;
  }

  int32_t readSeconds() const { return mvReadSeconds; }

  // rc SQLITE_NOMEM when the statement's parse would pass the memory bound.
  Result prepare(const std::string& sql, sqlite3_stmt*& statement) {
    std::lock_guard<std::mutex> guard(mvLock);
    const char* tail = nullptr;
    int rc = SQLITE_OK;
    {
      const PrepareMemoryBound bound(mvMaxMemory);
      rc = sqlite3_prepare_v2(mvDb, sql.c_str(), -1, &statement, &tail);
    }
    if (rc != SQLITE_OK) {
      sqlite3_finalize(statement);
      statement = nullptr;
      return {(rc & 0xff) == SQLITE_NOMEM ? SQLITE_NOMEM : SQLITE_ERROR, sqlite3_errmsg(mvDb)};
    }
    if (!onlyBlanks(tail)) {
      sqlite3_finalize(statement);
      statement = nullptr;
      return {SQLITE_ERROR, "the selection holds more than one statement"};
    }
    return {SQLITE_OK, ""};
  }

  void finalize(sqlite3_stmt*& statement) {
    std::lock_guard<std::mutex> guard(mvLock);
    sqlite3_finalize(statement);
    statement = nullptr;
  }

  void reset(sqlite3_stmt* statement) {
    std::lock_guard<std::mutex> guard(mvLock);
    sqlite3_reset(statement);
  }

  // One step within the pass's bounds; rc is SQLITE_ROW, SQLITE_DONE or an
  // error with why.
  Result step(sqlite3_stmt* statement, Pass& pass) {
    std::lock_guard<std::mutex> guard(mvLock);
    mvVfs->refused = false;
    mvPass = &pass;
    pass.stepStarted = Clock::now();
    const int rc = sqlite3_step(statement);
    pass.spent += Clock::now() - pass.stepStarted;
    mvPass = nullptr;
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return {rc, ""};
    Result failed{rc & 0xff, sqlite3_errmsg(mvDb)};
    if (failed.rc == SQLITE_FULL && !mvVfs->refused) failed.rc = SQLITE_IOERR;
    // The statement is left ready to run again.
    sqlite3_reset(statement);
    return failed;
  }

  // A failed prepare reported: the memory bound's message, or error 2633; -2.
  short reportPrepare(const Result& failed, const std::string& table) const {
    if (failed.rc == SQLITE_NOMEM) return raise(kMsgTooMuchMemory, table, std::to_string(mvMaxMemory));
    return raise(kMsgTableUnreadable, table, failed.why);
  }

  // The failure reported with this source's own message; -2.
  short report(const Result& failed, const Pass& pass, const std::string& table) const {
    switch (pass.stop) {
      case Stop::time:
        return raise(kMsgTooLong, table, std::to_string(pass.budget.count() / 1000000000));
      case Stop::memory:
        return raise(kMsgTooMuchMemory, table, std::to_string(mvMaxMemory));
      case Stop::cancel:
        return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCancelled);
      case Stop::none:
        break;
    }
    switch (failed.rc) {
      case SQLITE_TOOBIG:
        return raise(kMsgValueTooLong, table, std::to_string(mvMaxValue));
      case SQLITE_NOMEM:
        return raise(kMsgTooMuchMemory, table, std::to_string(mvMaxMemory));
      case SQLITE_FULL:
        return raise(kMsgTooMuchTemp, table, std::to_string(mvMaxTemp));
      default:
        return raise(kMsgTableUnreadable, table, failed.why);
    }
  }

 private:
  QRXSqliteReadConnection() = default;

  static int onProgress(void* self) { return static_cast<QRXSqliteReadConnection*>(self)->checkBounds(); }

  // Nonzero stops the statement.
  int checkBounds() {
    Pass* pass = mvPass;
    if (pass == nullptr) return 0;
    const Clock::time_point now = Clock::now();
    if (pass->spent + (now - pass->stepStarted) > pass->budget) {
      pass->stop = Stop::time;
      return 1;
    }
    if (sqlite3_memory_used() - pass->memoryBase > mvMaxMemory) {
      pass->stop = Stop::memory;
      return 1;
    }
    if (!pass->cancelAsked || now - pass->lastCancelCheck >= kCancelInterval) {
      pass->cancelAsked = true;
      pass->lastCancelCheck = now;
      if (mvCancelCheck() == QRX_CANCEL_REQUEST_FOUND) {
        pass->stop = Stop::cancel;
        return 1;
      }
    }
    return 0;
  }

  sqlite3* mvDb = nullptr;
  std::unique_ptr<BoundedVfs> mvVfs;
  std::mutex mvLock;
  Pass* mvPass = nullptr;
  QRXSqliteTableSource::CancelCheck mvCancelCheck;
  int32_t mvReadSeconds = 0;
  int64_t mvMaxValue = 0;
  int64_t mvMaxMemory = 0;
  int64_t mvMaxTemp = 0;
};

namespace {

class SqliteTableCursor : public QRXDataSourceInput {
 public:
  SqliteTableCursor(const QRXString& name, std::shared_ptr<QRXSqliteReadConnection> connection,
                    std::string table, std::string sql, const std::vector<QRXTableColumn>& columns,
                    int32_t seconds)
      : mvConnection(std::move(connection)),
        mvTable(std::move(table)),
        mvSql(std::move(sql)),
        mvSeconds(seconds > 0 ? seconds : mvConnection->readSeconds()) {
    if (name.length() > 0) setName(name.c_str());
    for (const QRXTableColumn& c : columns) {
      if (c.type == QRX_FT_CATEGORICAL)
        mvFields.push_back(std::make_unique<QRXCategoricalField>(c.name.c_str(), 20, QRX_FT_CATEGORICAL));
      else
        mvFields.push_back(std::make_unique<QRXNumericField>(c.name.c_str(), 20, QRX_FT_NUMERIC));
      addTypedField(mvFields.back().get());
      mvAllFields->addAsLast(mvFields.back().get());
    }
  }

  ~SqliteTableCursor() override { release(); }

  // Prepares the statement once to check it, and lets it go again: an idle
  // source holds no statement. 0, or -2 reported.
  short check() {
    if (prepare() < 0) return QRX_SEV_ERROR;
    release();
    return 0;
  }

  // The number of records, or -1 when it cannot be counted; a failed count
  // leaves the read as it was.
  int32_t getInputSize() override {
    if (mvSize != -2) return mvSize;
    sqlite3_stmt* count = nullptr;
    const QRXSqliteReadConnection::Result prepared =
        mvConnection->prepare("SELECT count(*) FROM (" + mvSql + ")", count);
    if (prepared.rc != SQLITE_OK) return -1;
    Pass pass;
    pass.start(mvSeconds);
    const QRXSqliteReadConnection::Result counted = mvConnection->step(count, pass);
    if (counted.rc == SQLITE_ROW) {
      mvSize = sqlite3_column_int(count, 0);
    } else if (pass.stop != Stop::none || counted.rc != SQLITE_DONE) {
      mvConnection->report(counted, pass, mvTable);
    }
    mvConnection->finalize(count);
    return mvSize != -2 ? mvSize : -1;
  }

 protected:
  short open2() override {
    if (prepare() < 0) {
      mvState = QRX_ST_ERROR;
      return QRX_SEV_ERROR;
    }
    mvConnection->reset(mvStatement);
    mvPass.start(mvSeconds);
    mvState = QRX_ST_OPEN;
    return 0;
  }

  int skipRecord2(int32_t n) override {
    for (int32_t i = 0; i < n; ++i)
      if (!step()) return 0;
    return 1;
  }

  int getNextRecord2() override {
    if (!step()) return 0;
    for (size_t c = 0; c < mvFields.size(); ++c) {
      const int column = static_cast<int>(c);
      const int type = sqlite3_column_type(mvStatement, column);
      QRXField* f = mvFields[c].get();
      if (f->isCategorical()) {
        auto* cat = static_cast<QRXCategoricalField*>(f);
        if (type == SQLITE_NULL) {
          cat->setValue(nullptr);
        } else {
          const char* value = reinterpret_cast<const char*>(sqlite3_column_text(mvStatement, column));
          cat->setValueN(value, sqlite3_column_bytes(mvStatement, column), 1);
        }
      } else {
        auto* num = static_cast<QRXNumericField*>(f);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
          num->setRealValue(sqlite3_column_double(mvStatement, column), 1);
        else if (type == SQLITE_TEXT)
          num->setStringValue(reinterpret_cast<const char*>(sqlite3_column_text(mvStatement, column)), 1, 0);
        else
          num->setRealValue(0.0, 0);
      }
    }
    return 1;
  }

  short rewind2() override { return open2(); }

  void close2() override { release(); }

 private:
  short prepare() {
    if (mvStatement != nullptr) return 0;
    const QRXSqliteReadConnection::Result prepared = mvConnection->prepare(mvSql, mvStatement);
    if (prepared.rc != SQLITE_OK) {
      mvConnection->reportPrepare(prepared, mvTable);
      return QRX_SEV_ERROR;
    }
    return 0;
  }

  // 1 with a row; 0 at the end (state 1) or after a reported error (state 2).
  int step() {
    if (mvStatement == nullptr) {
      mvState = QRX_ST_ERROR;
      return 0;
    }
    const QRXSqliteReadConnection::Result stepped = mvConnection->step(mvStatement, mvPass);
    if (stepped.rc == SQLITE_ROW) return 1;
    if (stepped.rc == SQLITE_DONE) {
      mvState = QRX_ST_END;
    } else {
      mvConnection->report(stepped, mvPass, mvTable);
      mvState = QRX_ST_ERROR;
    }
    return 0;
  }

  void release() {
    if (mvStatement != nullptr) mvConnection->finalize(mvStatement);
  }

  std::shared_ptr<QRXSqliteReadConnection> mvConnection;
  std::string mvTable;
  std::string mvSql;
  int32_t mvSeconds;
  sqlite3_stmt* mvStatement = nullptr;
  Pass mvPass;
  int32_t mvSize = -2;  // -2: not counted yet
  std::vector<std::unique_ptr<QRXField>> mvFields;
};

}  // namespace

QRXSqliteTableSource::QRXSqliteTableSource(std::string databaseFile) : mvFile(std::move(databaseFile)) {}

QRXSqliteTableSource::~QRXSqliteTableSource() = default;

void QRXSqliteTableSource::setCancelCheck(CancelCheck check) {
  std::lock_guard<std::mutex> guard(mvLock);
  mvCancelCheck = std::move(check);
  mvConnection.reset();
}

std::string QRXSqliteTableSource::selectStatement(const QRXString& schema, const QRXString& table,
                                                  const QRXString& selection,
                                                  const std::vector<QRXTableColumn>& columns) {
  std::string sql = "SELECT ";
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) sql += ", ";
    sql += text(qrxDelimitedIdentifier(columns[c].name));
  }
  sql += " FROM " + text(qrxDelimitedTableName(schema, table));
  // On a line of its own: a line comment at the end of the clause cannot
  // swallow the closing parenthesis.
  if (selection.length() > 0) {
    sql.reserve(sql.size() + selection.length() + 10);
    sql += " WHERE (";
    sql.append(selection.c_str(), selection.length());
    sql += "\n)";
  }
  return sql;
}

int QRXSqliteTableSource::isOneExpression(const std::string& clause) {
  int depth = 0;
  size_t i = 0;
  const size_t n = clause.size();
  // The end of a quoted run that starts at i, where a doubled closing
  // character stands for itself; n when it is left open.
  auto closing = [&](char close, bool doubled) {
    for (size_t j = i + 1; j < n; ++j) {
      if (clause[j] != close) continue;
      if (doubled && j + 1 < n && clause[j + 1] == close) {
        ++j;
        continue;
      }
      return j;
    }
    return n;
  };
  for (; i < n; ++i) {
    const char c = clause[i];
    size_t end = i;
    switch (c) {
      case '(':
        ++depth;
        break;
      case ')':
        if (--depth < 0) return 0;
        break;
      case '\'':
      case '"':
      case '`':
        end = closing(c, true);
        break;
      case '[':
        end = closing(']', false);
        break;
      case '-':
        if (i + 1 < n && clause[i + 1] == '-') {
          end = clause.find('\n', i);
          if (end == std::string::npos) return depth == 0;
        }
        break;
      case '/':
        if (i + 1 < n && clause[i + 1] == '*') {
          end = clause.find("*/", i + 2);
          if (end == std::string::npos) return 0;
          ++end;
        }
        break;
      default:
        break;
    }
    if (end >= n) return 0;
    i = end;
  }
  return depth == 0;
}

QRXDataSourceInput* QRXSqliteTableSource::open(const QRXString& sourceName, const QRXString& schema,
                                               const QRXString& table, const QRXString& selection,
                                               const std::vector<QRXTableColumn>& columns,
                                               int32_t seconds) {
  const std::string where = text(qrxDelimitedTableName(schema, table));
  if (!isOneExpression(text(selection))) {
    raise(kMsgTableUnreadable, where, "the selection is not one complete expression");
    return nullptr;
  }
  std::shared_ptr<QRXSqliteReadConnection> connection;
  {
    std::lock_guard<std::mutex> guard(mvLock);
    if (mvConnection == nullptr) mvConnection = QRXSqliteReadConnection::open(mvFile, where, mvCancelCheck);
    connection = mvConnection;
  }
  if (connection == nullptr) return nullptr;
  auto cursor = std::make_unique<SqliteTableCursor>(sourceName, connection, where,
                                                    selectStatement(schema, table, selection, columns),
                                                    columns, seconds);
  if (cursor->check() < 0) return nullptr;
  return cursor.release();
}
