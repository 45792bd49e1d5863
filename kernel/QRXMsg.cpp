/*
 * Keeps one message instance per thread, turns message numbers into localized text and delivers it
 * to a file, the trace and an error table. init() builds or renews the calling thread's instance
 * and exit() counts it down; the static calls in between find it through Locked and hand over to
 * members that do the work. A raised message runs through iexception(): igetMessage() formats the
 * catalog text, writeRecord() appends it, and the instance may keep it for the getLast calls. The
 * map lock comes before an instance's lock. When memory runs out, newHandlerExtended() frees a
 * reserve, reports and throws.
 */
#include "QRXMsg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/msgfmt.h>
#include <unicode/ucnv.h>
#include <unicode/udata.h>
#include <unicode/ures.h>

#include "QRXCodePage.h"
#include "QRXMsgInternal.h"
#include "QRXMsgTableSink.h"
#include "QRXOSInternal.h"
#include "QRXStartRoom.h"
#include "QRXTrace.h"

// The catalog's bytes, compiled into the library from messages/root.txt.
extern "C" const char qrxmsg82_dat[];

// The instance whose lock this thread holds now, or null. Locked reads it to recognize a nested
// call.
thread_local QRXMsg* tQrxHeldInstance = nullptr;

namespace {
// The message of exceptionWhenStarted that waits for the thread's next
// start; number 0: none.
struct WaitingMessage {
  short severity;
  QRX_Component component;
  int32_t number;
};
// One slot per thread: a second waiting message replaces the first. iinit() raises the message and
// empties the slot.
thread_local WaitingMessage tWaiting{0, QRX_KERNEL, 0};
std::atomic<uint64_t> gChangeCount{0};
void noteChange() { gChangeCount.fetch_add(1, std::memory_order_acq_rel); }
}  // namespace

// The count covers the whole process, so a raise or reset on another thread moves it too. A caller
// that remembered 7 and now reads 9 knows that something changed, not what or on which thread.
uint64_t QRXMsg::changeCount() { return gChangeCount.load(std::memory_order_acquire); }

using namespace qrxmsg;

// --- helpers ------------------------------------------------------------------

namespace qrxmsg {

std::string decimal(int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room here. It writes no terminator, hence the string is built from r.ptr.
  char buf[24];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

QRXString qdecimal(int64_t value) {
  std::string s = decimal(value);
  return QRXString(s.data(), static_cast<uint32_t>(s.size()));
}

// Converts in two passes, one to measure and one to write. ok is cleared on failure and left alone
// on success, so a caller can pass one flag through several conversions and test it once at the
// end; it must start out true.
std::string fromUnits(UConverter* conv, const UChar* units, int32_t n, bool& ok) {
  if (conv == nullptr) {
    ok = false;
    return std::string();
  }
  if (n == 0) return std::string();
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetFromUnicode(conv);
  // With no buffer, the overflow error is the expected answer and carries the size; other failures
  // are real ones.
  int32_t needed = ucnv_fromUChars(conv, nullptr, 0, units, n, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) {
    ok = false;
    return std::string();
  }
  std::string out(static_cast<size_t>(needed), '\0');
  err = U_ZERO_ERROR;
  // The second pass has to start from the same converter state as the first, or the measured size
  // might not fit.
  ucnv_resetFromUnicode(conv);
  // The buffer has no room for a terminator. ICU reports that as a warning, which U_FAILURE lets
  // pass.
  ucnv_fromUChars(conv, &out[0], needed, units, n, &err);
  if (U_FAILURE(err)) {
    ok = false;
    return std::string();
  }
  return out;
}

// The reverse of fromUnits(), with the same two passes and the same use of ok. An empty input
// gives an empty string without touching ok, but a missing converter is a failure even then.
icu::UnicodeString toUnits(UConverter* conv, const char* bytes, int32_t n, bool& ok) {
  icu::UnicodeString out;
  if (conv == nullptr) {
    ok = false;
    return out;
  }
  if (n == 0) return out;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(conv);
  int32_t needed = ucnv_toUChars(conv, nullptr, 0, bytes, n, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) {
    ok = false;
    return out;
  }
  // getBuffer() opens the string for direct writing; until releaseBuffer() closes it with the
  // final length, out must not be read or returned. The extra unit is for the terminator.
  UChar* buf = out.getBuffer(needed + 1);
  err = U_ZERO_ERROR;
  ucnv_resetToUnicode(conv);
  int32_t got = ucnv_toUChars(conv, buf, needed + 1, bytes, n, &err);
  out.releaseBuffer(U_SUCCESS(err) ? got : 0);
  if (U_FAILURE(err)) ok = false;
  return out;
}

// Asked before a trace text is put together, so that a quiet trace costs no string building.
// traceText() itself does not test the level.
bool traceOn(QRX_Component component, int32_t level) {
  QRXTrace& t = QRXTrace::getInstance();
  return t.getTraceLevel() >= level && t.isComponentActive(component) != 0;
}

void traceText(QRX_Component component, int32_t level, const QRXString& text) {
  QRXTrace::getInstance().trace(text, component, static_cast<QRXTRCLVL>(level));
}

std::string errorText(int err) {
  char buf[256];
  // GNU strerror_r: the text may or may not be placed in buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return std::string(text != nullptr ? text : "");
}

}  // namespace qrxmsg

namespace {

// Room for the loading of a catalog's bundles for a locale, which takes
// about 5 KB.
constexpr size_t kCatalogRoom = 16 * 1024;

// Indexed directly by the component value in componentName(), so the order has to follow the
// enumeration, and a new component needs its name at the matching place.
const char* const kComponentNames[13] = {"Utilities",
                                         "Data Access API",
                                         "Processing Library",
                                         "Kernel",
                                         "Statistics",
                                         "Environment Layer API",
                                         "Client/Server API",
                                         "Bralto Class Library",
                                         "Tarnex Call Level Interface",
                                         "Result API",
                                         "Graphical User Interface",
                                         "Scoring SQL API",
                                         "Modeling SQL API"};

// For trace lines, where a missing text should be told apart from an empty one; textOf() makes
// both empty for the values an instance stores.
const char* orNull(const char* text) { return text != nullptr ? text : "Null"; }

QRXString textOf(const char* text) { return QRXString(text != nullptr ? text : ""); }

// The size from which a message file is moved aside to NAME.1 (replacing
// an older one) before the next message: QRX_MX_ERRORFILE_MAXSIZE bytes, 0
// for never, 10 MiB when unset or not a number.
off_t rotationSize() {
  const char* text = std::getenv(qrxmsg::kErrorFileSizeVar);
  long long bytes = -1;
  if (text != nullptr && *text != '\0') {
    char* end = nullptr;
    // The whole text must be a number: "5000" gives 5000, while "5M" stops at the M and falls back
    // to 10485760, as does a negative value. The variable is read anew at each call, so a change
    // takes effect with the next message.
    bytes = std::strtoll(text, &end, 10);
    if (*end != '\0' || bytes < 0) bytes = -1;
  }
  return bytes >= 0 ? static_cast<off_t>(bytes) : static_cast<off_t>(10) * 1024 * 1024;
}

// Moves a full message file aside when fd is still the file the name
// gives (another process may have moved it already); true when it did.
// seen, when given, receives fd's status (zeros when it cannot be read).
bool rotateFull(const char* name, int fd, struct stat* seen = nullptr) {
  // A limit of 0 turns moving off, but fd's status is still read when the caller asked for it.
  const off_t limit = rotationSize();
  struct stat open {}, named {};
  if (limit == 0 && seen == nullptr) return false;
  const bool known = ::fstat(fd, &open) == 0;
  // Stored before the size test, so the caller has the status also when the file stays in place.
  if (seen != nullptr) *seen = open;
  if (limit == 0 || !known || open.st_size < limit) return false;
  // Device and inode together identify a file. If the name leads elsewhere by now, renaming would
  // move a file that another process has just started.
  if (::stat(name, &named) != 0 || named.st_dev != open.st_dev || named.st_ino != open.st_ino)
    return false;
  return ::rename(name, (std::string(name) + ".1").c_str()) == 0;
}

// Opens the message file for appending: created 0600, never through a
// symbolic link, never a file that is not ours; a full one is moved aside
// first, so that the file does not grow without bound. opened receives the
// file's status.
std::FILE* openAppend(const char* name, struct stat& opened) {
  int fd = qrxos::openOwnFile(name, O_WRONLY | O_APPEND | O_CREAT);
  if (fd >= 0 && rotateFull(name, fd, &opened)) {
    ::close(fd);
    // The rename freed the name, so this opening creates a new file, and opened has to be read
    // again because it still describes the one moved aside.
    fd = qrxos::openOwnFile(name, O_WRONLY | O_APPEND | O_CREAT);
    // A zero device and inode mark the status as unknown; keepsMessageFile() then refuses to reuse
    // the stream and the file is opened again at the next init().
    if (fd >= 0 && ::fstat(fd, &opened) != 0) opened = {};
  }
  if (fd < 0) return nullptr;
  // From here the stream owns fd, and fclose() closes both. Only when no stream could be made does
  // fd have to be closed by hand.
  std::FILE* f = ::fdopen(fd, "a");
  if (f == nullptr) ::close(fd);
  return f;
}

// The longest leading part of units whose bytes fit max; surrogate pairs stay
// whole.
std::string fromUnitsCut(UConverter* conv, const icu::UnicodeString& units, uint32_t max,
                         bool& ok) {
  // Most texts fit as a whole, so the search below runs just for long ones.
  std::string all = fromUnits(conv, units.getBuffer(), units.length(), ok);
  if (!ok || all.size() <= max) return all;
  int32_t lo = 0;
  int32_t hi = units.length();
  std::string best;
  // Binary search over the number of units. With 10 one-byte characters and max 4: mid 5 is too
  // long, so hi becomes 4; then 2, 3 and 4 fit in turn, and best holds 4 characters. best is the
  // converted text of the first lo units.
  while (lo < hi) {
    int32_t mid = (lo + hi + 1) / 2;
    // Moves mid back to the start of a surrogate pair when it falls inside one. If that brings it
    // down to lo, the search stops, since it would make no more progress.
    mid = units.getChar32Start(mid);
    if (mid <= lo) break;
    bool partOk = true;
    std::string part = fromUnits(conv, units.getBuffer(), mid, partOk);
    if (partOk && part.size() <= max) {
      lo = mid;
      best.swap(part);
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

}  // namespace

// --- QRXCallId ------------------------------------------------------------------

QRXCallId::QRXCallId() : mvDefault(1) { std::memset(mvBytes, 0, sizeof mvBytes); }

// bytes is raw data, not a terminated string: it must offer as many bytes as mvBytes holds. A null
// pointer gives the default id, which init() replaces by the id of the instance it renews.
QRXCallId::QRXCallId(const char* bytes) : mvDefault(bytes == nullptr ? 1 : 0) {
  if (bytes == nullptr)
    std::memset(mvBytes, 0, sizeof mvBytes);
  else
    std::memcpy(mvBytes, bytes, sizeof mvBytes);
}

QRXCallId::QRXCallId(const QRXCallId& other) : mvDefault(other.mvDefault) {
  std::memcpy(mvBytes, other.mvBytes, sizeof mvBytes);
}

QRXCallId& QRXCallId::operator=(const QRXCallId& other) {
  // memmove rather than memcpy, because an assignment to itself makes both ranges the same.
  std::memmove(mvBytes, other.mvBytes, sizeof mvBytes);
  mvDefault = other.mvDefault;
  return *this;
}

// The caller provides a destination with room for the text and its terminator.
char* qrxStrcpy(char* destination, const char* source) { return std::strcpy(destination, source); }

// --- reserve and process-wide state ----------------------------------------------

void QRXMsg::NewHandlerBuffer::allocate() {
  // Does nothing when the block is there already. A failed allocation leaves mvBlock null instead
  // of throwing, and the instance then runs without a reserve.
  if (mvBlock == nullptr) mvBlock = new (std::nothrow) char[cvSize];
}

void QRXMsg::NewHandlerBuffer::deallocate() {
  delete[] mvBlock;
  // Null again, so that a second call frees nothing and allocate() could fill the reserve anew.
  mvBlock = nullptr;
}

// Lasting: exit actions (the map's own, other libraries') may still report,
// and it is first reached while the library loads, where running out of
// memory could not be reported.
struct MessageMapLock {};
QRXMutexResource& QRXMsg::msgMapResource() { return qrxLastingMutexResource<MessageMapLock>(); }

// Makes the map on first use. The caller holds the map lock, as init() does.
QRXMsg::InstanceMap* QRXMsg::createInstanceMap() {
  if (cvInstances == nullptr) cvInstances = new InstanceMap;
  return cvInstances;
}

QRXMsg::MsgMapSingletonCleanup::~MsgMapSingletonCleanup() { QRXMsg::cleanUpMap(); }

// Finds the calling thread's instance and holds its lock as long as this object lives; the map
// lock is given back when the constructor ends. get() answers null when the thread has no
// instance, so callers test it before use.
QRXMsg::Locked::Locked() : mvMsg(nullptr), mvPrevious(tQrxHeldInstance) {
  if (tQrxHeldInstance != nullptr) {
    // Called from inside an operation of this thread's instance: its lock is
    // held already, and taking the map lock now would invert the lock order.
    mvMsg = tQrxHeldInstance;
    return;
  }
  // Held until the instance's own lock is taken: otherwise cleanUpMap() on another thread could
  // delete the instance between finding and locking it.
  QRXMutex mapLock(msgMapResource());
  QRXMsg* msg = find();
  if (msg != nullptr) {
    mvLock.emplace(msg->mvLock);
    mvMsg = msg;
    tQrxHeldInstance = msg;
  }
}

// The caller holds the map lock. Null means that there is no map yet or that this thread has no
// entry in it.
QRXMsg* QRXMsg::find() {
  if (cvInstances == nullptr) return nullptr;
  InstanceMap::iterator it = cvInstances->find(QRXMutex::getCurrentThreadID());
  return it == cvInstances->end() ? nullptr : it->second;
}

// --- life of an instance ---------------------------------------------------------

QRXMsg::QRXMsg(int32_t refCount, QRXMsg* old)
    : mvReserve(old == nullptr),
      mvPreviousNewHandler(nullptr),
      mvNewHandlerSet(0),
      mvReserveReleased(0),
      mvOutOfMemoryText(kOutOfMemoryText),
      mvRefCount(refCount),
      mvCatalog(nullptr),
      mvConverter(nullptr),
      mvLocale(nullptr),
      mvMessageStream(stderr),
      mvMessageFileDevice(0),
      mvMessageFileInode(0),
      mvSeverity(0),
      mvNumber(0),
      mvComponent(QRX_KERNEL),
      mvFormatBuffer(nullptr),
      mvFormatCapacity(kFormatBufferUnits),
      mvCalendar(nullptr),
      mvThreadId(QRXMutex::getCurrentThreadID()),
      mvCallType(QRX_CALL_UDF),
      mvDbDescriptor(nullptr),
      mvProgressStream(nullptr),
      mvProgressFile(nullptr),
      mvPhase(0),
      mvIteration(0),
      mvProgress(0.0),
      mvQualityIndex(0),
      mvQualityValue(0.0),
      mvStatusMessage(0),
      mvProgressTableNumber(0),
      mvKernelInfo(nullptr),
      mvKernelInfoAllowed(0),
      mvCancelState(QRX_NO_CANCEL_REQUEST),
      mvTableSink(nullptr),
      mvWritingErrorRow(0),
      mvStarting(0) {
  for (char*& t : mvStatusTexts) t = nullptr;
  // Taken from old last, when nothing here can fail any more: a renewal
  // that fails leaves old whole.
  if (old != nullptr && old->mvFormatBuffer != nullptr) {
    // old is left with the null buffer of this instance and its capacity, so its destructor frees
    // nothing that is now in use here.
    std::swap(mvFormatBuffer, old->mvFormatBuffer);
    std::swap(mvFormatCapacity, old->mvFormatCapacity);
  } else {
    mvFormatBuffer = new UChar[kFormatBufferUnits];
  }
  // A renewal takes over the reserve of old instead of keeping a second one beside it.
  if (old != nullptr) mvReserve.takeFrom(old->mvReserve);
}

// Frees what the instance still owns. The take...From() members set the pointers they moved to
// null, so deleting a replaced instance leaves its successor's catalog, files and sink alone.
QRXMsg::~QRXMsg() {
  // First, while the instance is whole: the sink writes the task's end.
  delete mvTableSink;
  // Puts back the handler that setNewHandler() found, if this instance ever installed one.
  if (mvNewHandlerSet) std::set_new_handler(mvPreviousNewHandler);
  delete[] mvFormatBuffer;
  delete mvCalendar;
  if (mvConverter != nullptr) QRXString::deleteConverter(mvConverter);
  delete mvLocale;
  // The stream is null when messages go to no file, and stderr belongs to the process; neither is
  // closed.
  if (mvMessageStream != nullptr && mvMessageStream != stderr) std::fclose(mvMessageStream);
  if (mvCatalog != nullptr) ures_close(mvCatalog);
  closeProgress();
  delete[] mvProgressFile;
  for (char* t : mvStatusTexts) delete[] t;
}

// Allocated once and not destroyed, so it can still be read while static objects are being torn
// down.
std::atomic<QRXMsgTableSinkFactory>& QRXMsg::tableSinkFactory() {
  static std::atomic<QRXMsgTableSinkFactory>* factory =
      new std::atomic<QRXMsgTableSinkFactory>(nullptr);
  return *factory;
}

// Takes effect when an iinit() next needs a sink; a sink that an instance already has stays in
// use.
void QRXMsg::setTableSinkFactory(QRXMsgTableSink* (*factory)(void* dbDescriptor)) {
  tableSinkFactory().store(factory);
}

// Starts messaging for the calling thread. A thread that already has an instance gets a new object
// which inherits the count plus one, so two init() calls need two exit() calls. The old object is
// deleted on the way: references from an earlier getInstance() are no longer valid afterwards.
// Returns what iinit() returns.
short QRXMsg::init(QRXCallType callType, const char* callName, const QRXCallId& callId,
                   const char* catalogName, const char* messageFile, const char* errorTable,
                   void* dbDescriptor, UConverter* converter, const QRXLocale* locale) {
  QRXMutex mapLock(msgMapResource());
  createInstanceMap();
  const int32_t tid = QRXMutex::getCurrentThreadID();
  QRXCallId id = callId;
  // Holds the inherited table name itself, because tableArg points into it and the old instance is
  // gone by the time iinit() reads it.
  QRXString table;
  const char* tableArg = errorTable;
  void* descriptor = dbDescriptor;
  // The thread's instance until the map holds it.
  std::unique_ptr<QRXMsg> fresh;
  InstanceMap::iterator it = cvInstances->find(tid);
  if (it == cvInstances->end()) {
    fresh.reset(new QRXMsg(1));
  } else {
    QRXMsg* old = it->second;
    {
      // The guard's scope ends before old is deleted, since the lock it holds is a member of old.
      QRXMsgGuard oldLock(old, old->mvLock);
      fresh.reset(new QRXMsg(old->mvRefCount + 1, old));
      fresh->takeCatalogFrom(*old);
      fresh->takeMessageFileFrom(*old);
      // A different database means a different caller: nothing carries over.
      if (dbDescriptor == nullptr || dbDescriptor == old->mvDbDescriptor) {
        descriptor = old->mvDbDescriptor;
        if (!old->mvCallId.isDefault()) id = old->mvCallId;
        if (errorTable == nullptr) {
          table = old->mvErrorTable;
          tableArg = table.c_str();
        }
        fresh->takeProgressFrom(*old);
      }
    }
    cvInstances->erase(it);
    delete old;
  }
  if (traceOn(QRX_DACC, QRXTRC_ALL))
    traceText(QRX_DACC, QRXTRC_ALL,
              QRXString("QRXMsg::init() called, RefCount set to ") + qdecimal(fresh->mvRefCount));
  // fresh gives up ownership only after the map holds the pointer. If the insertion throws, fresh
  // still deletes the instance.
  QRXMsg* made = cvInstances->emplace(tid, fresh.get()).first->second;
  fresh.release();
  noteChange();
  QRXMsgGuard lock(made, made->mvLock);
  return made->iinit(callType, callName, id, catalogName, messageFile, tableArg, descriptor,
                     converter, locale);
}

// The three unnamed parameters are accepted and ignored. No call id, error table or descriptor is
// passed on, so a renewed instance keeps its own.
short QRXMsg::init(const char* catalogName, const char* messageFile, const char*, int32_t,
                   const char*, UConverter* converter, const QRXLocale* locale) {
  return init(QRX_CALL_UDF, nullptr, QRXCallId(), catalogName, messageFile, nullptr, nullptr,
              converter, locale);
}

short QRXMsg::initForScoringConverter() {
  return init(QRX_CALL_PROGRAM, "PMML Conversion", QRXCallId(), nullptr, nullptr, nullptr,
              nullptr, nullptr, nullptr);
}

// Moves the catalog together with its key and the out-of-memory text made from it. They belong
// together: iinit() compares the key to decide whether the catalog can serve again.
void QRXMsg::takeCatalogFrom(QRXMsg& old) {
  mvCatalog = old.mvCatalog;
  old.mvCatalog = nullptr;
  mvCatalogKey.swap(old.mvCatalogKey);
  mvOutOfMemoryText = old.mvOutOfMemoryText;
}

void QRXMsg::takeMessageFileFrom(QRXMsg& old) {
  // With no file of its own, old has nothing to pass on, and iinit() sets the stream by the file
  // name it is given.
  if (old.mvMessageStream == nullptr || old.mvMessageStream == stderr) return;
  mvMessageStream = old.mvMessageStream;
  old.mvMessageStream = nullptr;
  mvMessageFileName.swap(old.mvMessageFileName);
  mvMessageFileDevice = old.mvMessageFileDevice;
  mvMessageFileInode = old.mvMessageFileInode;
}

// Whenever a new opening could answer differently (the name gives another
// file or none, or one that is not ours, not writable or full), the file
// is opened again.
bool QRXMsg::keepsMessageFile(const char* messageFile) const {
  // True when the open stream is still what a new opening of messageFile would give. The name has
  // to be the same text, and a device and inode of zero mean that the status was never read.
  if (mvMessageStream == nullptr || mvMessageStream == stderr || mvMessageFileName.empty() ||
      messageFile == nullptr || mvMessageFileName != messageFile ||
      (mvMessageFileDevice == 0 && mvMessageFileInode == 0))
    return false;
  struct stat named {};
  // lstat looks at the name itself, so a symbolic link put in its place fails the test for a
  // regular file instead of being followed.
  if (::lstat(messageFile, &named) != 0 || !S_ISREG(named.st_mode) ||
      static_cast<uint64_t>(named.st_dev) != mvMessageFileDevice ||
      static_cast<uint64_t>(named.st_ino) != mvMessageFileInode || named.st_nlink != 1 ||
      (named.st_mode & S_IWUSR) == 0 || named.st_uid != ::geteuid())
    return false;
  const off_t limit = rotationSize();
  // A full file counts as not kept, which sends iinit() to openAppend(), where it is moved aside.
  return limit == 0 || named.st_size < limit;
}

// Plain values are copied, while the streams, texts and sink change owner and become null in old.
// Since the sink is carried over, iinit() makes no second one, and deleting old does not write the
// task's end early.
void QRXMsg::takeProgressFrom(QRXMsg& old) {
  mvProgressStream = old.mvProgressStream;
  old.mvProgressStream = nullptr;
  mvProgressFile = old.mvProgressFile;
  old.mvProgressFile = nullptr;
  mvPhase = old.mvPhase;
  mvIteration = old.mvIteration;
  mvProgress = old.mvProgress;
  mvQualityIndex = old.mvQualityIndex;
  mvQualityValue = old.mvQualityValue;
  mvStatusMessage = old.mvStatusMessage;
  for (int i = 0; i < 9; ++i) {
    mvStatusTexts[i] = old.mvStatusTexts[i];
    old.mvStatusTexts[i] = nullptr;
  }
  mvProgressTable = old.mvProgressTable;
  mvProgressTableNumber = old.mvProgressTableNumber;
  mvKernelInfo = old.mvKernelInfo;
  mvKernelInfoAllowed = old.mvKernelInfoAllowed;
  mvCancelState = old.mvCancelState;
  mvTableSink = old.mvTableSink;
  old.mvTableSink = nullptr;
}

// Sets up everything a message needs, in the order of dependence: converter and locale, then the
// file, the catalog and the error table. Failures along the way are only noted in flags and raised
// at the end, when the instance can format and write them. A failure returns QRX_SEV_ERROR but
// leaves an instance that works with default texts or standard error.
short QRXMsg::iinit(QRXCallType callType, const char* callName, const QRXCallId& callId,
                    const char* catalogName, const char* messageFile, const char* errorTable,
                    void* dbDescriptor, UConverter* converter, const QRXLocale* locale) {
  QRXMsgGuard lock(this, mvLock);
  // Until the reports below, a message that the trace raises waits.
  struct Starting {
    int32_t& flag;
    // Clears the flag also when an exception leaves iinit(), or later messages of
    // exceptionWhenStarted() would wait without end.
    ~Starting() { flag = 0; }
  } starting{mvStarting};
  mvStarting = 1;
  if (traceOn(QRX_DACC, QRXTRC_BASIC))
    traceText(QRX_DACC, QRXTRC_BASIC, "[Start] Initializing Messaging (iinit)");

  mvCallType = callType;
  mvCallName = textOf(callName);
  mvCallId = callId;
  mvDbDescriptor = dbDescriptor;

  if (mvConverter != nullptr) QRXString::deleteConverter(mvConverter);
  mvConverter = nullptr;
  if (converter != nullptr) {
    UErrorCode err = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &err);
    // The instance makes its own converter of the same name: it resets and later deletes it, which
    // must not happen to the caller's object.
    if (U_SUCCESS(err) && name != nullptr) mvConverter = QRXString::createConverter(name);
  }
  // Reached when no converter was given or its name led to none: the default code page serves
  // instead.
  if (mvConverter == nullptr) mvConverter = QRXString::createConverter(0);

  // The new locale exists before the old one is deleted, so a failure here leaves mvLocale valid.
  icu::Locale* madeLocale =
      checkMade(new icu::Locale(locale != nullptr ? locale->getLocale() : qrxDefaultLocale()));
  delete mvLocale;
  mvLocale = madeLocale;

  if (traceOn(QRX_DACC, QRXTRC_MOST)) {
    QRXString line("Call Name: [");
    line += orNull(callName);
    line += "] Converter Name: [";
    line += mvConverter != nullptr ? QRXString::getConverterName(mvConverter) : QRXString("Null");
    line += "] Error File: [";
    line += orNull(messageFile);
    line += "] Error Table: [";
    line += orNull(errorTable);
    line += "] DB Descriptor: [";
    line += dbDescriptor != nullptr ? "NOT NULL]" : "NULL]";
    traceText(QRX_DACC, QRXTRC_MOST, line);
  }

  int fileFailed = 0;
  // The file of the instance this one replaces serves again while it is the
  // one the name gives: opening it again would append to the same file.
  const bool kept = keepsMessageFile(messageFile);
  if (!kept) {
    if (mvMessageStream != nullptr && mvMessageStream != stderr) std::fclose(mvMessageStream);
    mvMessageStream = stderr;
    // An empty name tells writeRecord() that the stream is not a file it may move aside.
    mvMessageFileName.clear();
  }
  if (!kept && messageFile != nullptr && messageFile[0] != '\0') {
    if (std::strcmp(messageFile, kNoMessageFile) == 0) {
      // With a null stream iexception() skips the record, while the trace and the error table
      // still get the message.
      mvMessageStream = nullptr;
    } else {
      struct stat opened {};
      std::FILE* f = openAppend(messageFile, opened);
      // Throws when memory was the reason. Other reasons are noted in fileFailed, and the messages
      // go to standard error.
      if (f == nullptr) checkMemoryErrno();
      if (f != nullptr) {
        mvMessageStream = f;
        mvMessageFileName = messageFile;
        mvMessageFileDevice = static_cast<uint64_t>(opened.st_dev);
        mvMessageFileInode = static_cast<uint64_t>(opened.st_ino);
      } else {
        fileFailed = 1;
      }
    }
  }

  const char* catalog = catalogName != nullptr ? catalogName : kDefaultCatalog;
  const QRXString locName = localeName();
  // The catalog of the instance this one replaces, with the out-of-memory
  // text made from it, serves again when it is the same catalog for the same
  // locale and converter: opening it again would answer the same.
  UErrorCode nameErr = U_ZERO_ERROR;
  const char* converterName = mvConverter != nullptr ? ucnv_getName(mvConverter, &nameErr) : nullptr;
  // Catalog, locale and converter name, each on its own line, such as "cat", "en_US" and "UTF-8".
  // A change in one of them makes the key differ and the catalog is opened again.
  std::string catalogKey(catalog);
  catalogKey.append(1, '\n').append(locName.c_str()).append(1, '\n');
  if (U_SUCCESS(nameErr) && converterName != nullptr) catalogKey.append(converterName);
  const bool carried = mvCatalog != nullptr && converterName != nullptr && catalogKey == mvCatalogKey;
  int catalogFailed = 0;
  if (!carried) {
    if (mvCatalog != nullptr) ures_close(mvCatalog);
    mvCatalog = nullptr;
    // Cleared before the opening, so that an exception in between leaves no key that would vouch
    // for a catalog that was not opened.
    mvCatalogKey.clear();
    UErrorCode err = U_ZERO_ERROR;
    {
      // The Unicode library loads a catalog's bundles for a locale into its
      // cache at their first opening and loses their names when memory runs
      // out there: they are loaded with room.
      const QRXStartRoom room(kCatalogRoom);
      // Tells ICU to find the catalog of this name in the library's own bytes, so no data file is
      // looked up for it. Registering the same name again gives a warning, which U_SUCCESS
      // accepts.
      udata_setAppData(catalog, qrxmsg82_dat, &err);
      if (U_SUCCESS(err)) {
        err = U_ZERO_ERROR;
        mvCatalog = ures_open(catalog, locName.c_str(), &err);
      }
    }
    // Throws for exhausted memory; other errors go on to the catalog message.
    checkMemory(err);
    if (U_FAILURE(err) || mvCatalog == nullptr) {
      if (mvCatalog != nullptr) ures_close(mvCatalog);
      mvCatalog = nullptr;
      catalogFailed = 1;
      if (traceOn(QRX_DACC, QRXTRC_MINIMUM))
        traceText(QRX_DACC, QRXTRC_MINIMUM,
                  QRXString("Error opening message catalog, status code ") +
                      qdecimal(static_cast<int32_t>(err)));
    }
  }

  mvErrorTable = textOf(errorTable);

  // Made just to learn whether the system's code page has a converter, and deleted again below.
  UConverter* system = QRXString::createConverter(0);
  if (traceOn(QRX_DACC, QRXTRC_MOST))
    traceText(QRX_DACC, QRXTRC_MOST,
              QRXString("System Codepage: [") +
                  (system != nullptr ? QRXString::getConverterName(system) : QRXString("Null")) +
                  "]");
  const int codepageFailed = system == nullptr;
  if (system != nullptr) QRXString::deleteConverter(system);

  if (!carried) {
    // Formatted now, because once memory has run out there may be none left to format it.
    // newHandlerExtended() writes this text as it stands.
    mvOutOfMemoryText = igetMessage(kMsgOutOfMemory, kOutOfMemoryText);
    // Stored last and only for an opened catalog, so after a failure the next init() tries to open
    // it again.
    if (mvCatalog != nullptr) mvCatalogKey.swap(catalogKey);
  }

  int32_t tableMessage = 0;
  QRXString tableName;
  QRXString tableColumns;
  if (dbDescriptor != nullptr && errorTable != nullptr && errorTable[0] != '\0') {
    QRXMsgTableSinkFactory factory = tableSinkFactory().load();
    // A sink carried over from the replaced instance is used again; without a registered factory
    // there is none and errors go to no table.
    if (mvTableSink == nullptr && factory != nullptr) mvTableSink = factory(dbDescriptor);
    if (mvTableSink != nullptr)
      tableMessage = mvTableSink->startErrorTable(*this, errorTable, tableName, tableColumns);
  }

  mvStarting = 0;
  if (tWaiting.number != 0) {
    // Copied and emptied before the message is raised, so it is raised once even if raising it
    // fails.
    const WaitingMessage waiting = tWaiting;
    tWaiting.number = 0;
    iexception(waiting.severity, waiting.component, waiting.number);
  }
  // From here on the stream, catalog and converter are final, so the notes taken above can become
  // real messages.
  if (fileFailed) iexception(QRX_SEV_ERROR, QRX_DACC, kMsgMessageFile, messageFile);
  if (catalogFailed) iexception(QRX_SEV_ERROR, QRX_DACC, kMsgCatalog, catalog, locName.c_str());
  if (codepageFailed) iexception(QRX_SEV_ERROR, QRX_DACC, kMsgCodepage, ucnv_getDefaultName());
  if (tableMessage != 0)
    iexception(QRX_SEV_ERROR, QRX_DACC, tableMessage, tableName.c_str(), tableColumns.c_str());

  if (traceOn(QRX_DACC, QRXTRC_BASIC))
    traceText(QRX_DACC, QRXTRC_BASIC, "[End  ] Initializing Messaging (iinit)");
  return (fileFailed || catalogFailed || codepageFailed || tableMessage != 0) ? QRX_SEV_ERROR : 0;
}

// Undoes one init() and deletes the instance when the count reaches zero. Without an instance it
// does nothing. The locks are taken in the same order as in init(): map first, then instance.
void QRXMsg::exit() {
  QRXMutex mapLock(msgMapResource());
  QRXMsg* msg = find();
  if (msg == nullptr) return;
  int destroy = 0;
  {
    QRXMsgGuard lock(msg, msg->mvLock);
    --msg->mvRefCount;
    // Called from destructors: the trace line is given up when memory runs
    // out, the count is already right.
    try {
      if (traceOn(QRX_DACC, QRXTRC_ALL))
        traceText(QRX_DACC, QRXTRC_ALL,
                  QRXString("QRXMsg::exit() called, RefCount set to ") + qdecimal(msg->mvRefCount));
    } catch (...) {
    }
    if (msg->mvRefCount <= 0) {
      // Taken from the map under both locks, but deleted after the inner block, because the guard
      // must release the instance's lock while that lock still exists.
      cvInstances->erase(msg->mvThreadId);
      destroy = 1;
      noteChange();
    }
  }
  // Nobody can reach it any more: the map lock is still held.
  if (destroy) delete msg;
}

int QRXMsg::instanceExists() {
  QRXMutex mapLock(msgMapResource());
  return find() != nullptr ? 1 : 0;
}

// Returns the instance without holding its lock afterwards. The reference lasts until the thread's
// next init(), which replaces the object, or its last exit().
QRXMsg& QRXMsg::getInstance() {
  QRXMutex mapLock(msgMapResource());
  QRXMsg* msg = find();
  if (msg != nullptr) return *msg;
  // Broken precondition: answer an instance that writes nowhere and has no
  // converter (default texts), rather than crash the host.
  static QRXMsg* orphan = [] {
    // Made once for the whole process, with a count of 0 and no entry in the map, so exit() does
    // not find it.
    QRXMsg* m = new QRXMsg(0);
    m->mvMessageStream = nullptr;
    return m;
  }();
  return *orphan;
}

// Deletes the instances of all threads, whatever their counts. The map pointer becomes null, so
// calls made later during process exit find no instance, and an init() would start a new map.
void QRXMsg::cleanUpMap() {
  QRXMutex mapLock(msgMapResource());
  if (cvInstances == nullptr) return;
  for (InstanceMap::value_type& entry : *cvInstances) delete entry.second;
  delete cvInstances;
  cvInstances = nullptr;
  noteChange();
}

// --- message texts ---------------------------------------------------------------

QRXString QRXMsg::localeName() const {
  // Language and country joined by an underscore, such as "en_US"; without a country the
  // underscore stays, as in "de_".
  if (mvLocale == nullptr) return QRXString();
  std::string name(mvLocale->getLanguage());
  name.append(1, '_').append(mvLocale->getCountry());
  return QRXString(name.data(), static_cast<uint32_t>(name.size()));
}

// Takes the pattern from the catalog, or from defaultText, and lets ICU fill in the arguments: a0
// replaces {0}, a1 replaces {1} and so on. Each failure on the way returns a readable text instead
// of an error.
QRXString QRXMsg::igetMessage(int32_t number, QRXString defaultText, const char* a0,
                              const char* a1, const char* a2, const char* a3, const char* a4,
                              const char* a5, const char* a6, const char* a7, const char* a8) {
  QRXMsgGuard lock(this, mvLock);
  if (mvConverter == nullptr) return defaultText;
  const char* const args[9] = {a0, a1, a2, a3, a4, a5, a6, a7, a8};

  bool ok = true;
  std::string pattern;
  bool found = false;
  if (mvCatalog != nullptr) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = 0;
    const UChar* text = ures_getStringByKey(mvCatalog, decimal(number).c_str(), &len, &err);
    if (U_SUCCESS(err) && text != nullptr) {
      pattern = fromUnits(mvConverter, text, len, ok);
      found = ok;
    }
  }
  if (!found) {
    // A catalog text that could not be converted cleared ok; the default text gets a fresh start.
    ok = true;
    pattern.assign(defaultText.c_str(), defaultText.length());
    // Default texts have no placeholders for the arguments, so they are appended: "Failed" with
    // two arguments becomes "Failed ({0}, {1})" and is printed as "Failed (a, b)". Counting stops
    // at the first null, so an argument after a gap is not shown.
    int given = 0;
    while (given < 9 && args[given] != nullptr) ++given;
    if (given > 0) {
      pattern += " (";
      for (int i = 0; i < given; ++i) {
        if (i > 0) pattern += ", ";
        pattern += "{" + decimal(i) + "}";
      }
      pattern += ")";
    }
  }
  const QRXString unformatted(pattern.data(), static_cast<uint32_t>(pattern.size()));

  // ICU's message formatter with every argument given as a text: a catalog
  // text that asks for another argument type fails cleanly instead of
  // reading a wrong type.
  icu::Formattable values[9];
  for (int i = 0; i < 9; ++i) {
    // A null argument is formatted as an empty text, so a pattern may name any of the nine places.
    const char* a = args[i] != nullptr ? args[i] : "";
    values[i].setString(toUnits(mvConverter, a, static_cast<int32_t>(std::strlen(a)), ok));
  }
  icu::UnicodeString upattern =
      toUnits(mvConverter, pattern.data(), static_cast<int32_t>(pattern.size()), ok);
  // One flag covers the arguments and the pattern; if any conversion failed, the pattern is
  // returned with its placeholders still in it.
  if (!ok) return unformatted;
  UErrorCode err = U_ZERO_ERROR;
  UParseError parseError;
  icu::MessageFormat format(upattern, icu::Locale(localeName().c_str()), parseError, err);
  icu::UnicodeString formatted;
  icu::FieldPosition pos(icu::FieldPosition::DONT_CARE);
  if (U_SUCCESS(err)) format.format(values, 9, formatted, pos, err);
  if (U_FAILURE(err)) return unformatted;

  int32_t n = 0;
  // Doubles the buffer until the text fits: 1000 units overflow for a text of 3000, then 2000,
  // then 4000 hold it. The larger buffer stays with the instance for later messages, which is why
  // the lock is needed.
  for (;;) {
    err = U_ZERO_ERROR;
    n = formatted.extract(mvFormatBuffer, mvFormatCapacity, err);
    if (err != U_BUFFER_OVERFLOW_ERROR) break;
    delete[] mvFormatBuffer;
    // Null while the larger buffer is being made: if new throws, the destructor must not free the
    // old one a second time.
    mvFormatBuffer = nullptr;
    mvFormatCapacity *= 2;
    mvFormatBuffer = new UChar[mvFormatCapacity];
  }
  if (U_FAILURE(err)) return unformatted;
  std::string out = fromUnits(mvConverter, mvFormatBuffer, n, ok);
  if (!ok) return unformatted;
  return QRXString(out.data(), static_cast<uint32_t>(out.size()));
}

QRXString QRXMsg::getMessage(int32_t number, QRXString defaultText, const char* a0,
                             const char* a1, const char* a2, const char* a3, const char* a4,
                             const char* a5) {
  Locked msg;
  if (msg.get() == nullptr) return QRXString(kNotInitialized);
  return msg.get()->igetMessage(number, defaultText, a0, a1, a2, a3, a4, a5);
}

// Builds the form "E 17: text", where the letter comes from severity(). The arguments shift by
// one: a1 fills {0} of the message.
QRXString QRXMsg::igetFullMessage(int32_t number, short sev, const char* a1, const char* a2,
                                  const char* a3, const char* a4, const char* a5,
                                  const char* a6) {
  QRXMsgGuard lock(this, mvLock);
  return QRXString(severity(sev)) + " " + qdecimal(number) + ": " +
         igetMessage(number, kDefaultFullText, a1, a2, a3, a4, a5, a6);
}

// Without an instance the answer has the same form, with severity S and the number
// kNoInstanceNumber, so callers that take the text apart need no special case.
QRXString QRXMsg::getFullMessage(int32_t number, short sev, const char* a1, const char* a2,
                                 const char* a3, const char* a4, const char* a5,
                                 const char* a6) {
  Locked msg;
  if (msg.get() == nullptr)
    return QRXString(severity(QRX_SEV_SEVERE)) + " " + qdecimal(kNoInstanceNumber) + ": " +
           kNotInitialized;
  return msg.get()->igetFullMessage(number, sev, a1, a2, a3, a4, a5, a6);
}

// The header stands on the first line of each record after the thread id, and in the trace.
// Without an instance the call has no effect.
void QRXMsg::setMessageHeader(const QRXString& header) {
  Locked msg;
  if (msg.get() != nullptr) msg.get()->mvMessageHeader = detached(header);
}

const char* QRXMsg::componentName(QRX_Component component) {
  // The table has 13 names, so QRX_MODELING must not exceed 12; values outside the range get a
  // fixed text.
  if (component < 0 || component > QRX_MODELING) return "Unknown Component";
  return kComponentNames[component];
}

// Values other than the three listed count as errors and give "E".
const char* QRXMsg::severity(short sev) {
  switch (sev) {
    case QRX_SEV_INFO:
      return "I";
    case QRX_SEV_WARNING:
      return "W";
    case QRX_SEV_SEVERE:
      return "S";
    default:
      return "E";
  }
}

void QRXMsg::trace(QRX_Component component, int32_t messageLevel, int32_t number,
                   const char* a1, const char* a2, const char* a3, const char* a4,
                   const char* a5, const char* a6) {
  QRXTrace& t = QRXTrace::getInstance();
  if (t.getTraceLevel() < QRXTRC_BASIC || messageLevel < 0) return;
  // Levels 0 and 1 become BASIC, 2 becomes MOST and 3 or more become ALL; a negative level was
  // dropped above. The text is formatted only if the trace would take it.
  const int32_t level =
      messageLevel <= 1 ? QRXTRC_BASIC : (messageLevel == 2 ? QRXTRC_MOST : QRXTRC_ALL);
  if (t.getTraceLevel() < level || !t.isComponentActive(component)) return;
  QRXString text;
  {
    Locked msg;
    if (msg.get() != nullptr) {
      text = msg.get()->igetMessage(number, kDefaultTraceText, a1, a2, a3, a4, a5, a6);
    } else {
      // Without an instance nothing can be looked up, so the raw arguments follow the default
      // text; a null one adds just a space.
      text = kDefaultTraceText;
      for (const char* a : {a1, a2, a3, a4, a5, a6}) text += QRXString(" ") + textOf(a);
    }
  }
  // Written after the block has released the instance's lock, so the trace's output does not run
  // under it.
  t.trace(text, component, static_cast<QRXTRCLVL>(level));
}

void QRXMsg::trace(QRX_Component component, int32_t number, const char* a1, const char* a2,
                   const char* a3, const char* a4, const char* a5, const char* a6) {
  trace(component, 1, number, a1, a2, a3, a4, a5, a6);
}

// --- message file record ------------------------------------------------------------

namespace {

// The default locale's time stamp format with its calendar, made and used
// a few times (which compiles its number formats) on first use. The
// library's date formats end the process when memory runs out while one is
// made or first used, so none is made once memory ran out. Never destroyed;
// one thread at a time uses them, under the lock.
std::mutex gStampMutex;
icu::DateFormat* gStampFormat = nullptr;
icu::Calendar* gStampCalendar = nullptr;  // formatting a date alone copies one
// Lets timestamp() see without the lock whether the format exists. It is set after both pointers,
// which are themselves read under gStampMutex.
std::atomic<bool> gStampMade{false};

// Leaves stamp empty when the time cannot be set; timestamp() then uses the C library's text.
void formatNow(icu::DateFormat& format, icu::Calendar& calendar, icu::UnicodeString& stamp) {
  UErrorCode err = U_ZERO_ERROR;
  calendar.setTime(icu::Calendar::getNow(), err);
  icu::FieldPosition pos(icu::FieldPosition::DONT_CARE);
  if (U_SUCCESS(err)) format.format(calendar, stamp, pos);
}

// Room for the making of a date format and its calendar: the Unicode
// library crashes when an allocation fails while it makes them.
constexpr size_t kStampRoom = 64 * 1024;

// The caller holds gStampMutex. On failure nothing is stored, so a later record tries again.
void makeStampFormat(const icu::Locale& locale) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium, locale));
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, err));
  if (format == nullptr || calendar == nullptr || U_FAILURE(err)) return;
  for (int i = 0; i < 4; ++i) {
    icu::UnicodeString stamp;
    formatNow(*format, *calendar, stamp);
  }
  // Published only after the trial runs, so an exception during them leaves the shared pointers
  // null and the unique_ptrs clean up.
  gStampFormat = format.release();
  gStampCalendar = calendar.release();
  gStampMade.store(true, std::memory_order_release);
}

}  // namespace

// Three ways lead to the text: the shared format when the instance has the default locale, a
// format made for this call when it has another, and the C library's when neither gave a result.
// Once the reserve is gone no new format is made.
QRXString QRXMsg::timestamp() {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Locale& loc = mvLocale != nullptr ? *mvLocale : qrxDefaultLocale();
  std::string text;
  const std::unique_ptr<UConverter, void (*)(UConverter*)> out(ucnv_open(nullptr, &err), &ucnv_close);
  icu::UnicodeString stamp;
  if (U_FAILURE(err)) {
    // no converter: the run-time library's text below
  } else if (loc == qrxDefaultLocale()) {
    // The room is taken before the lock: without it, the report of the
    // exhaustion writes its record through here (with the reserve gone, it
    // makes nothing).
    std::optional<QRXStartRoom> room;
    // The room is needed just for making the format, so it is not taken once the format exists.
    if (!mvReserveReleased && !gStampMade.load(std::memory_order_acquire)) room.emplace(kStampRoom);
    std::lock_guard<std::mutex> lock(gStampMutex);
    // Tested again under the lock, as another thread may have made the format in the meantime.
    if (gStampFormat == nullptr && !mvReserveReleased) makeStampFormat(loc);
    if (gStampFormat != nullptr) formatNow(*gStampFormat, *gStampCalendar, stamp);
  } else if (!mvReserveReleased) {
    const QRXStartRoom room(kStampRoom);
    // The calendar is kept with the instance for later records, while the format below is made
    // anew each time.
    if (mvCalendar == nullptr) mvCalendar = icu::Calendar::createInstance(loc, err);
    if (mvCalendar != nullptr && U_SUCCESS(err)) mvCalendar->setTime(icu::Calendar::getNow(), err);
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kMedium, loc));
    if (mvCalendar != nullptr && format != nullptr && U_SUCCESS(err)) {
      icu::FieldPosition pos(icu::FieldPosition::DONT_CARE);
      format->format(*mvCalendar, stamp, pos);
    }
  }
  if (!stamp.isEmpty()) {
    // Cuts a long stamp to kTimestampChars units before it is converted.
    stamp.truncate(kTimestampChars);
    bool ok = true;
    text = fromUnits(out.get(), stamp.getBuffer(), stamp.length(), ok);
    if (!ok) text.clear();
  }
  if (text.empty()) {
    std::time_t now = std::time(nullptr);
    std::tm local;
    char buf[64];
    if (localtime_r(&now, &local) != nullptr && asctime_r(&local, buf) != nullptr) {
      // asctime_r ends its text with a line break, which would split the first line of the record.
      text = buf;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    }
  }
  return QRXString(text.data(), static_cast<uint32_t>(text.size()));
}

// Appends one record of two lines: time stamp, thread id and header, then the full message. The
// caller makes sure that mvMessageStream is not null, as iexception() does.
void QRXMsg::writeRecord(const QRXString& fullMessage) {
  // Both lines go out in the process's code page.
  QRXString stamp = timestamp();
  std::string line2;
  bool ok = mvConverter != nullptr;
  if (ok) {
    // The message is in the instance's code page, so it goes through Unicode into the default one.
    // Cutting it there keeps kRecordMessageBytes a limit on the bytes written.
    icu::UnicodeString units =
        toUnits(mvConverter, fullMessage.c_str(), static_cast<int32_t>(fullMessage.length()), ok);
    UErrorCode err = U_ZERO_ERROR;
    UConverter* out = ucnv_open(nullptr, &err);
    if (ok && out != nullptr) line2 = fromUnitsCut(out, units, kRecordMessageBytes, ok);
    if (out != nullptr) ucnv_close(out);
    if (out == nullptr) ok = false;
  }
  // A message that cannot be converted is replaced by a fixed line, so the record keeps its two
  // lines.
  if (!ok || (line2.empty() && !fullMessage.empty())) line2 = kNoCodepageLine;
  std::string line1(stamp.c_str(), stamp.length());
  line1 += " TID: " + decimal(mvThreadId) + " ";
  line1.append(mvMessageHeader.c_str(), mvMessageHeader.length());
  std::fprintf(mvMessageStream, "%s\n%s\n", line1.c_str(), line2.c_str());
  // Flushed for each record, so it is in the file before the size is looked at and also if the
  // process ends abruptly.
  std::fflush(mvMessageStream);
  // A long-lived instance moves its full file aside too; the messages after
  // go to a new one (or, should that fail, to standard error).
  if (!mvMessageFileName.empty() && rotateFull(mvMessageFileName.c_str(), ::fileno(mvMessageStream))) {
    // The stream still writes to the renamed file, so it is closed before the name is opened
    // again.
    std::fclose(mvMessageStream);
    struct stat opened {};
    std::FILE* f = openAppend(mvMessageFileName.c_str(), opened);
    mvMessageStream = f != nullptr ? f : stderr;
    mvMessageFileDevice = static_cast<uint64_t>(opened.st_dev);
    mvMessageFileInode = static_cast<uint64_t>(opened.st_ino);
    // Without a name the size test above is skipped, and standard error is left alone from then
    // on.
    if (f == nullptr) mvMessageFileName.clear();
  }
}

// --- raising and the kept last message ------------------------------------------------

short QRXMsg::iexception(short sev, QRX_Component component, int32_t number, const char* a1,
                         const char* a2, const char* a3, const char* a4, const char* a5,
                         const char* a6) {
  QRXMsgGuard lock(this, mvLock);
  // Read before formatting and writing, whose library calls may change errno. A nonzero value goes
  // to the trace as extra information, not into the message.
  const int osError = errno;
  if (osError != 0) {
    if (traceOn(component, QRXTRC_BASIC))
      traceText(component, QRXTRC_BASIC,
                QRXString("OS Error ") + qdecimal(osError) + " " + errorText(osError).c_str());
    errno = 0;
  }
  const QRXString full = igetFullMessage(number, sev, a1, a2, a3, a4, a5, a6);
  if (mvMessageStream != nullptr) writeRecord(full);
  if (traceOn(component, QRXTRC_BASIC))
    traceText(component, QRXTRC_BASIC,
              QRXString("TID: ") + qdecimal(mvThreadId) + " " + mvMessageHeader + "\n" + full);
  if (mvTableSink != nullptr && !mvWritingErrorRow) {
    // Breaks the recursion: if the row cannot be written, iexception() is called again for that
    // failure, and with the flag set that call leaves the table alone.
    mvWritingErrorRow = 1;
    const char* const rowArgs[6] = {a1, a2, a3, a4, a5, a6};
    if (mvTableSink->writeError(*this, sev, component, number, full, rowArgs) < 0)
      iexception(QRX_SEV_ERROR, QRX_DACC, kMsgTableWrite, mvTableSink->errorTableName().c_str());
    mvWritingErrorRow = 0;
  }

  // A warning never hides an error, information never hides anything.
  const bool keep = sev == QRX_SEV_INFO      ? mvSeverity == QRX_SEV_INFO
                    : sev == QRX_SEV_WARNING ? mvSeverity >= 0
                                             : true;
  // While the kept severity is below zero, a warning is written and traced but not kept, so
  // getLastMessage() still gives the earlier message. A severity other than information or warning
  // replaces whatever was kept, so of two errors the later one remains.
  if (keep) {
    mvSeverity = sev;
    mvNumber = number;
    mvComponent = component;
    mvMessage = detached(full);
    const char* const args[6] = {a1, a2, a3, a4, a5, a6};
    for (int i = 0; i < 6; ++i) mvArgs[i] = textOf(args[i]);
  }
  // Also when not kept: the error object of the caller took this message.
  noteChange();
  // The steps above may have set errno; left in place, it would be traced as the cause of the next
  // message.
  errno = 0;
  return sev;
}

// Returns sev in both cases, so a caller can raise and return in one statement. Without an
// instance the message is dropped; exceptionWhenStarted() is the call that saves it.
short QRXMsg::exception(short sev, QRX_Component component, int32_t number, const char* a1,
                        const char* a2, const char* a3, const char* a4, const char* a5,
                        const char* a6) {
  Locked msg;
  if (msg.get() == nullptr) return sev;
  return msg.get()->iexception(sev, component, number, a1, a2, a3, a4, a5, a6);
}

short QRXMsg::exceptionWhenStarted(short sev, QRX_Component component, int32_t number) {
  // An instance still inside iinit() counts as not started, because its catalog and file may not
  // be ready yet. Such a message carries no arguments, since their pointers might not last until
  // the start.
  Locked msg;
  if (msg.get() == nullptr || msg.get()->mvStarting) {
    tWaiting = WaitingMessage{sev, component, number};
    return sev;
  }
  return msg.get()->iexception(sev, component, number);
}

// Passes each severity on unchanged, information and warnings included.
short QRXMsg::errorOnlyException(short sev, QRX_Component component, int32_t number,
                                 const char* a1, const char* a2, const char* a3, const char* a4,
                                 const char* a5, const char* a6) {
  return exception(sev, component, number, a1, a2, a3, a4, a5, a6);
}

QRXString QRXMsg::getLastMessage() {
  Locked msg;
  return msg.get() != nullptr ? detached(msg.get()->mvMessage) : QRXString(kNotInitialized);
}

// Arguments are numbered from 1 as in iexception(): getLastMessageArg1() reads mvArgs[0], the a1
// of the kept message. Without an instance the answer is empty.
#define QRX_LAST_ARG(n)                                                      \
  QRXString QRXMsg::getLastMessageArg##n() {                                 \
    Locked msg;                                                              \
    return msg.get() != nullptr ? detached(msg.get()->mvArgs[n - 1]) : QRXString(); \
  }
QRX_LAST_ARG(1)
QRX_LAST_ARG(2)
QRX_LAST_ARG(3)
QRX_LAST_ARG(4)
QRX_LAST_ARG(5)
QRX_LAST_ARG(6)
#undef QRX_LAST_ARG

int32_t QRXMsg::getLastMessageNumber() {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->mvNumber : kNoInstanceNumber;
}

QRX_Component QRXMsg::getLastComponent() {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->mvComponent : QRX_UTIL;
}

// The severity of the kept message. A thread without an instance gets QRX_SEV_ERROR, so forgetting
// init() does not look like success.
short QRXMsg::worstExceptionCode() {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->mvSeverity : QRX_SEV_ERROR;
}

short QRXMsg::getLastErrorType() { return worstExceptionCode(); }

// Reads all three under one lock, so they belong to the same message, which separate getLast calls
// cannot promise. On false the arguments are left untouched.
bool QRXMsg::getKeptMessage(QRXString& message, int32_t& number, short& severity) {
  Locked msg;
  if (msg.get() == nullptr) return false;
  message = detached(msg.get()->mvMessage);
  number = msg.get()->mvNumber;
  severity = msg.get()->mvSeverity;
  return true;
}

// Lowers only the severity; number, text and arguments stay readable. Information and warnings can
// be kept again afterwards.
void QRXMsg::ignorePreviousError() {
  Locked msg;
  if (msg.get() != nullptr) msg.get()->mvSeverity = QRX_SEV_INFO;
  noteChange();
}

int32_t QRXMsg::iresetMessage() {
  QRXMsgGuard lock(this, mvLock);
  // Saved first, since the caller gets the number of the message that is being cleared.
  const int32_t number = mvNumber;
  mvSeverity = QRX_SEV_INFO;
  mvNumber = 0;
  mvComponent = QRX_KERNEL;
  mvMessage = QRXString();
  for (QRXString& a : mvArgs) a = QRXString();
  noteChange();
  return number;
}

int32_t QRXMsg::resetMessage() {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iresetMessage() : kNoInstanceNumber;
}

// --- out of memory ----------------------------------------------------------------------

void QRXMsg::setNewHandler() {
  QRXMsgGuard lock(this, mvLock);
  std::new_handler previous = std::set_new_handler(&QRXMsg::newHandler);
  // A repeated call finds newHandler() itself as the previous handler. Saving that would lose the
  // host's handler, which the destructor has to restore.
  if (!mvNewHandlerSet) {
    mvPreviousNewHandler = previous;
    mvNewHandlerSet = 1;
  }
}

void QRXMsg::newHandler() { newHandlerExtended(); }

// Call it from inside a catch block: the rethrow needs a current exception and would end the
// process without one. A QRXMemoryException was reported already and passes through; anything else
// is reported here and leaves as a QRXMemoryException.
void QRXMsg::passOutOfMemory() {
  try {
    throw;
  } catch (const QRXMemoryException&) {
    throw;
  } catch (...) {
  }
  newHandlerExtended();
  throw QRXMemoryException(cvMemoryException);
}

// ICU reports exhaustion as a status instead of an exception; this turns it into the same report
// and throw. Other statuses are left to the caller.
void QRXMsg::checkMemory(UErrorCode status) {
  if (status == U_MEMORY_ALLOCATION_ERROR) newHandlerExtended();
}

// The new-handler may have reported the exhaustion already (and cleared
// errno) before a stream or a C library call swallowed its exception.
void QRXMsg::checkMemoryErrno() {
  if (errno == ENOMEM || getLastMessageNumber() == kMsgOutOfMemory) newHandlerExtended();
}

// Does not return: it ends by throwing, as a new-handler that freed nothing more must. The report
// is made once per instance, and later calls go straight to the throw.
int QRXMsg::newHandlerExtended() {
  {
    Locked found;
    QRXMsg* msg = found.get();
    if (msg != nullptr && !msg->mvReserveReleased) {
      // Set before the report, so a new shortage while it is written throws at once instead of
      // starting over.
      msg->mvReserveReleased = 1;
      // Freed first, because the output and iexception() below need memory themselves.
      msg->mvReserve.deallocate();
      std::fputs("S 1003: Memory allocation error occurred.\n", stderr);
      if (msg->mvMessageStream != nullptr) {
        // The prepared text goes out before iexception() is tried, so the file has the message
        // even if formatting the full record fails.
        std::fprintf(msg->mvMessageStream, "S 1003: %s\n", msg->mvOutOfMemoryText.c_str());
        std::fflush(msg->mvMessageStream);
      }
      msg->iexception(QRX_SEV_SEVERE, QRX_DACC, kMsgOutOfMemory);
    }
  }
  // Thrown after the block has released the instance's lock, and also when the thread has no
  // instance.
  throw QRXMemoryException(cvMemoryException);
}
