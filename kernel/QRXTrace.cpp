/*
 * Keeps one trace object for the process and writes its lines to a text file. getInstance or init
 * makes it; reset takes file, level and components from the environment, and what it finds there
 * is fixed against later setters. The file is opened by start, when the first line or warning is
 * due. trace tests the level without the lock, then takes the lock, converts the text and writes
 * it. A failed start fixes the level at none, which turns trace calls away until init renews the
 * object.
 */
#include "QRXTrace.h"

#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <vector>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "QRXEnvironment.h"
#include "QRXCodePage.h"
#include "QRXMsg.h"
#include "QRXMutex.h"
#include "QRXOSInternal.h"
#include "QRXTempDir.h"
#include "QRXTraceTexts.h"

using namespace qrxtrace;

// Stored with release and loaded with acquire, so a thread that sees the pointer also sees the
// finished object behind it.
std::atomic<QRXTrace*> QRXTrace::cvInstance{nullptr};

namespace {

std::string numberText(int32_t n) {
  // The longest value, -2147483648, takes 11 characters. to_chars writes no terminator, so the
  // string is built from the end pointer it returns.
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  return std::string(buf, res.ptr);
}

// Any value but 1 reads as disabled, just as the switches themselves are compared with 1 where
// they are used.
const char* stateText(int32_t on) { return on == 1 ? kEnabled : kDisabled; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The value with leading and trailing blanks removed, upper-cased. Only
// ASCII letters matter for the words compared with it.
std::string normalised(const char* begin, const char* end) {
  while (begin < end && isBlank(*begin)) ++begin;
  while (end > begin && isBlank(end[-1])) --end;
  std::string s(begin, end);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A code without the blanks that pad it.
std::string bareCode(int32_t component) {
  std::string code = kComponentCodes[component];
  while (!code.empty() && code.back() == ' ') code.pop_back();
  return code;
}

const char* nameOr(const char* name, const char* standard) {
  return (name != nullptr && *name != '\0') ? name : standard;
}

// Assigned only when it differs: renewing the trace mostly keeps its names.
void assignName(QRXString& target, const char* value) {
  const size_t n = std::strlen(value);
  if (target.length() != n || std::memcmp(target.c_str(), value, n) != 0) target = value;
}

const char* defaultCodePage() {
  const char* name = ucnv_getDefaultName();
  return name != nullptr ? name : "";
}

bool sameName(UConverter* conv, const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  const char* own = ucnv_getName(conv, &err);
  return U_SUCCESS(err) && own != nullptr && name != nullptr && std::strcmp(own, name) == 0;
}

// Locale's own == compares the names, and a bogus locale has an empty name like the root locale's,
// so the bogus state is compared as well.
bool sameLocale(const icu::Locale& a, const icu::Locale& b) {
  return a == b && a.isBogus() == b.isBogus();
}

// Creates the file with mode 0600; a symbolic link or a file that is not
// ours is refused.
std::FILE* openTraceFile(const char* name, int32_t append) {
  // Truncation has to be asked for here, since fdopen with "w" does not truncate a file that is
  // already open.
  const int fd = qrxos::openOwnFile(name, O_WRONLY | O_CREAT | (append == 1 ? O_APPEND : O_TRUNC));
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, append == 1 ? "a" : "w");
  // Until fdopen succeeds no stream owns the descriptor, so it is closed by hand.
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace

// Lasting: first reached while the library loads, where running out of
// memory could not be reported, and taken by the trace's exit action.
struct TraceLock {};
// init holds this lock while it calls setters that take it again, as do the public setters when
// start is reached from them under trace's rules; the mutex must therefore let its owner in a
// second time.
QRXMutexResource& QRXTrace::traceMutexResource() { return qrxLastingMutexResource<TraceLock>(); }

QRXTrace::QRXTrace(const char* fileVar, const char* levelVar, const char* compVar,
                   const char* defaultFile)
    : mvStream(nullptr),
      mvConverter(nullptr),
      mvLocale(nullptr),
      mvFileConverter(nullptr),
      mvDateFormat(nullptr) {
  try {
    reset(fileVar, levelVar, compVar, defaultFile, false);
  } catch (...) {
    // A constructor that throws gets no destructor call, so whatever reset had already made is
    // freed here.
    release();
    throw;
  }
}

QRXTrace::~QRXTrace() { release(); }

// Each pointer is cleared once freed, so a second call does nothing; reset on a new object and the
// destructor both rely on that. The converter from QRXString goes back through QRXString, the one
// from ucnv_open through ucnv_close.
void QRXTrace::release() {
  if (mvStream != nullptr) std::fclose(mvStream);
  mvStream = nullptr;
  if (mvConverter != nullptr) QRXString::deleteConverter(mvConverter);
  mvConverter = nullptr;
  if (mvFileConverter != nullptr) ucnv_close(mvFileConverter);
  mvFileConverter = nullptr;
  delete mvDateFormat;
  mvDateFormat = nullptr;
  delete mvLocale;
  mvLocale = nullptr;
}

void QRXTrace::reset(const char* fileVar, const char* levelVar, const char* compVar,
                     const char* defaultFile, bool renewal) {
  // A renewal keeps both converters, which are costly to open and often still fit. The date format
  // goes because the locale may change, and init has already taken the locale out.
  if (renewal) {
    if (mvStream != nullptr) std::fclose(mvStream);
    mvStream = nullptr;
    delete mvDateFormat;
    mvDateFormat = nullptr;
  } else {
    release();
  }
  assignName(mvFileVar, nameOr(fileVar, kFileVar));
  assignName(mvLevelVar, nameOr(levelVar, kLevelVar));
  assignName(mvCompVar, nameOr(compVar, kCompVar));
  // One look at the environment for all of them. The default file name
  // comes with it: the file is not open, so setting the name would do
  // nothing else.
  const char* const names[4] = {"TMPDIR", mvLevelVar.c_str(), mvCompVar.c_str(),
                                mvFileVar.c_str()};
  // The array above points into the member strings, so these names must have been assigned before
  // it is filled and must not change until the lookup is done.
  std::string values[4];
  bool set[4];
  qrxGetEnvironments(names, 4, values, set);

  mvFileFixed = set[3] ? 1 : 0;
  mvOwnFolder.clear();
  mvFolderRefused = 0;
  if (set[3]) {
    assignName(mvFileName, values[3].c_str());
  } else {
    // Worked out before the next line moves the value away. Without TMPDIR and with user id 1000,
    // dir is /tmp/ and the name starts with /tmp/qrx-1000/.
    const bool given = set[0] && !values[0].empty();
    const std::string dir = qrxTempDirectoryOf(set[0], std::move(values[0]));
    // In a shared directory each user's file in a folder of their own.
    std::string name = qrxOwnFileFolder(given, dir);
    // A name different from dir means the folder is one of ours in a shared directory. Only its
    // name is kept here; start makes and checks it when the file is really needed.
    if (name != dir) mvOwnFolder = name;
    const char* file = defaultFile != nullptr ? defaultFile : kDefaultFile;
    const size_t n = std::strlen(file);
    // Mostly the name it has: compared in its two parts.
    if (mvFileName.length() != name.size() + n ||
        std::memcmp(mvFileName.c_str(), name.data(), name.size()) != 0 ||
        std::memcmp(mvFileName.c_str() + name.size(), file, n) != 0)
      mvFileName = name.append(file, n).c_str();
  }
  // Every setting returns to its default before the environment is read, so nothing from an
  // earlier init survives a renewal.
  mvLevel.store(QRXTRC_MINIMUM);
  mvLevelFixed = 0;
  setAllComponents(1);
  mvComponentsFixed = 0;
  mvFlush = 0;
  mvFlushFixed = 0;
  mvAppend = 1;
  mvAppendFixed = 0;
  mvPrintTimestamp = 1;
  mvPrintTimestampFixed = 0;
  mvPrintSourceLine = 0;
  mvPrintSourceLineFixed = 0;
  mvStarted = 0;
  if (!renewal) {
    mvConverterFor.clear();
    mvConverterDefault = defaultCodePage();
    mvConverter = QRXString::createConverter(0);
  }
  // The process's default code page, opened again only when it changed.
  if (mvFileConverter != nullptr && !sameName(mvFileConverter, defaultCodePage())) {
    ucnv_close(mvFileConverter);
    mvFileConverter = nullptr;
  }
  if (mvFileConverter == nullptr) {
    UErrorCode err = U_ZERO_ERROR;
    mvFileConverter = ucnv_open(nullptr, &err);
    // Without this converter convertForFile hands the text on unconverted and timestamp falls back
    // to the C library.
    if (U_FAILURE(err)) mvFileConverter = nullptr;
  }

  // These come last because the defaults above would overwrite the level, the components and their
  // fixed marks.
  if (set[1] && !values[1].empty()) readLevel(values[1].c_str());
  if (set[2]) readComponentList(values[2].c_str());
}

void QRXTrace::readLevel(const char* value) {
  const std::string v = normalised(value, value + std::strlen(value));
  // A word that matches nothing leaves -1, and then neither the level nor its fixed mark changes,
  // so a caller may still set the level. " basic " and "1" both give QRXTRC_BASIC, "7" gives
  // QRXTRC_ALL.
  int32_t level = -1;
  if (v == "NONE")
    level = QRXTRC_NONE;
  else if (v == "MINIMUM" || v == "0")
    level = QRXTRC_MINIMUM;
  else if (v == "BASIC" || v == "1")
    level = QRXTRC_BASIC;
  else if (v == "MOST" || v == "2")
    level = QRXTRC_MOST;
  else if (v == "ALL" || (v.size() == 1 && v[0] >= '3' && v[0] <= '9'))
    level = QRXTRC_ALL;
  if (level < 0) return;
  mvLevel.store(level);
  mvLevelFixed = 1;
}

void QRXTrace::readComponentList(const char* value) {
  bool anyCode = false;
  const char* piece = value;
  for (;;) {
    const char* comma = std::strchr(piece, ',');
    const char* end = comma != nullptr ? comma : piece + std::strlen(piece);
    const std::string word = normalised(piece, end);
    // Either word settles the list at once, whatever codes came before it; the rest is not read.
    if (word == "NONE" || word == "ALL") {
      setAllComponents(word == "ALL" ? 1 : 0);
      mvComponentsFixed = 1;
      return;
    }
    for (int32_t c = 0; c < cvComponentCount; ++c) {
      if (word != bareCode(c)) continue;
      // All components start switched on, so the first known code switches them all off and later
      // codes only add. Unknown words are skipped, and a list with no known code leaves the
      // components on and not fixed.
      if (!anyCode) setAllComponents(0);
      anyCode = true;
      setComponent(c, 1);
      mvComponentsFixed = 1;
    }
    if (comma == nullptr) return;
    piece = comma + 1;
  }
}

// Only a switch that changes is written: the readers' cache lines stay put.
void QRXTrace::setComponent(int32_t component, int32_t on) {
  // Relaxed order is enough: each switch stands alone and no other data is published through it.
  if (mvComponents[component].load(std::memory_order_relaxed) != on)
    mvComponents[component].store(on, std::memory_order_relaxed);
}

void QRXTrace::setAllComponents(int32_t on) {
  for (int32_t c = 0; c < cvComponentCount; ++c) setComponent(c, on);
}

QRXTrace& QRXTrace::getInstance() {
  QRXTrace* t = cvInstance.load(std::memory_order_acquire);
  if (t != nullptr) return *t;
  QRXMutex lock(traceMutexResource());
  // Looked at again under the lock, because another thread may have made the object while this one
  // waited. Without it two objects could be made and one lost.
  t = cvInstance.load(std::memory_order_acquire);
  if (t == nullptr) {
    t = new QRXTrace(nullptr, nullptr, nullptr);
    cvInstance.store(t, std::memory_order_release);
  }
  return *t;
}

// The singleton is renewed in place rather than replaced: every entry point
// runs init, and other threads of the host may be reading the level of the
// same object at that moment.
short QRXTrace::init(const char* fileVar, const char* defaultFileName, const char* levelVar,
                     QRXTRCLVL level, const char* compVar, QRX_Component component,
                     UConverter* conv, const QRXLocale* locale) {
  QRXMutex lock(traceMutexResource());
  QRXTrace* t = cvInstance.load(std::memory_order_acquire);
  // The old locale serves again when the new one is the same; until then
  // the renewed trace has none, as a new one would.
  std::unique_ptr<icu::Locale> spare;
  if (t != nullptr) {
    // Threads testing the level without the lock turn back from here until reset stores the
    // minimum level; after that they pass the first test but wait in trace for the lock that is
    // held here.
    t->mvLevel.store(QRXTRC_NONE);
    t->mvLevelFixed = 1;
    spare.reset(t->mvLocale);
    t->mvLocale = nullptr;
    t->reset(fileVar, levelVar, compVar, defaultFileName, true);
  } else {
    t = new QRXTrace(fileVar, levelVar, compVar, defaultFileName);
    cvInstance.store(t, std::memory_order_release);
  }
  short status = 0;
  // Keeps a -2 from any step, so a later success does not hide it. Settings fixed by the
  // environment are skipped below and so do not count as failures of the caller.
  auto step = [&status](short s) {
    if (s == -2) status = -2;
  };
  if (!t->mvLevelFixed) step(t->setTraceLevel(level));
  if (!t->mvComponentsFixed) {
    // An invalid level may have started the trace through its warning; the switches then go
    // through the noting calls. So does a component out of range, which lets enableComponent
    // refuse it with -2. In the short way -2 switches all on, -1 matches no index and leaves all
    // off, and 3 leaves only number 3 on.
    if (!t->mvStarted && component >= -2 && component < cvComponentCount) {
      // What disabling all and enabling the one leaves, without notes to
      // write (the file is not open) and without switching them all off
      // and on again.
      for (int32_t c = 0; c < cvComponentCount; ++c)
        t->setComponent(c, component == -2 || c == component ? 1 : 0);
    } else {
      step(t->disableComponent(static_cast<QRX_Component>(-2)));
      step(t->enableComponent(component));
    }
  }
  step(t->setConverter(conv));
  step(t->setLocale(locale, spare));
  return status;
}

void QRXTrace::exit() {
  QRXMutex lock(traceMutexResource());
  // The pointer is cleared before the object is destroyed. References from getInstance are dead
  // afterwards, and the next getInstance or init makes a new object.
  delete cvInstance.exchange(nullptr);
}

QRXTrace::SingletonCleanup::~SingletonCleanup() { QRXTrace::exit(); }

short QRXTrace::start() {
  // The file is tried once per init: later calls only repeat the outcome. The mark is set before
  // the attempt, so a failure is not tried again on each line.
  if (mvStarted) return mvStream != nullptr ? 0 : -2;
  mvStarted = 1;
  // Our folder in a shared directory, held by another user, takes nothing
  // of ours: the trace stays off, and that is no caller's failure.
  if (!mvOwnFolder.empty() && !qrxMakeOwnFileFolder(mvOwnFolder)) {
    mvFolderRefused = 1;
    mvLevel.store(QRXTRC_NONE);
    mvLevelFixed = 1;
    return -2;
  }
  struct stat st;
  // Asked before opening, since opening creates the file. Only a new file gets the settings
  // header; an existing one gets just the line that marks the start.
  const bool existed = ::lstat(mvFileName.c_str(), &st) == 0;
  mvStream = openTraceFile(mvFileName.c_str(), mvAppend);
  if (mvStream == nullptr) {
    // Fixing the level as well keeps setTraceLevel from switching on a trace that has no file.
    mvLevel.store(QRXTRC_NONE);
    mvLevelFixed = 1;
    return -2;
  }
  if (!existed) writeHeader();
  writeRaw(kInitialized);
  return 0;
}

void QRXTrace::writeHeader() {
  if (getTraceLevel() <= QRXTRC_NONE) return;
  auto fixedBy = [](int32_t fixed, const QRXString& var) {
    return fixed ? std::string(kFromEnvironment) + var.c_str() + kFromEnvironmentEnd : std::string();
  };
  std::string h;
  h += "\n";
  h += kNewRun;
  h += "\n\n";
  h += kStartedOn + timestamp() + "\n\n";
  h += std::string(kCurrentSettings) + "\n" + kCurrentSettingsRule + "\n";
  h += kTraceLevelLabel;
  h += kLevelNames[getTraceLevel()];
  h += fixedBy(mvLevelFixed, mvLevelVar) + "\n";
  h += kComponentsLabel + fixedBy(mvComponentsFixed, mvCompVar) + "\n";
  for (int32_t c = 0; c < cvComponentCount; ++c) {
    std::string code = kComponentCodes[c];
    // Codes are padded on the left to a common width so that the states line up.
    if (code.size() < static_cast<size_t>(kComponentCodeWidth))
      code.insert(0, kComponentCodeWidth - code.size(), ' ');
    h += code + kComponentIs + stateText(mvComponents[c].load()) + "\n";
  }
  const QRXString noVariable;
  const struct {
    const char* label;
    int32_t value;
    int32_t fixed;
  } switches[] = {{kAppendLabel, mvAppend, mvAppendFixed},
                  {kFlushLabel, mvFlush, mvFlushFixed},
                  {kSourceLineLabel, mvPrintSourceLine, mvPrintSourceLineFixed},
                  {kTimestampLabel, mvPrintTimestamp, mvPrintTimestampFixed}};
  for (const auto& s : switches)
    h += std::string(s.label) + stateText(s.value) + fixedBy(s.fixed, noVariable) + "\n";
  std::fputs(h.c_str(), mvStream);
  // Besides the blank line, this brings the flush, when that is switched on, which the fputs above
  // does not do.
  writeRaw("");
}

void QRXTrace::writeRaw(const std::string& line) {
  if (mvStream == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), mvStream);
  std::fputc('\n', mvStream);
  if (mvFlush == 1) std::fflush(mvStream);
}

// Writes only into a trace that has already started, so changing a setting does not create the
// file. warning differs in that it starts the trace if need be.
void QRXTrace::note(const std::string& line) {
  if (getTraceLevel() > QRXTRC_NONE && mvStarted) writeRaw(line);
}

void QRXTrace::warning(const std::string& line) {
  if (getTraceLevel() > QRXTRC_NONE && start() == 0) writeRaw(line);
}

std::string QRXTrace::timestamp() {
  // Made on first use and kept; reset and setLocale delete it so that the next line picks up the
  // new locale.
  if (mvDateFormat == nullptr)
    mvDateFormat = icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kShort, icu::DateFormat::kMedium,
        mvLocale != nullptr ? *mvLocale : qrxDefaultLocale());
  if (mvDateFormat != nullptr && mvFileConverter != nullptr) {
    icu::UnicodeString text;
    mvDateFormat->format(icu::Calendar::getNow(), text);
    const int32_t units = std::min(text.length(), kMaxTimestampChars);
    // ICU's macro allows (1 + 10) * 4 = 44 bytes for one unit, so 20 units get 881 bytes with the
    // terminator. Capping the units bounds the buffer.
    std::string out(static_cast<size_t>(units) * UCNV_GET_MAX_BYTES_FOR_STRING(1, 4) + 1, '\0');
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_fromUChars(mvFileConverter, &out[0], static_cast<int32_t>(out.size()),
                                      text.getBuffer(), units, &err);
    if (U_SUCCESS(err) && n > 0) return out.substr(0, static_cast<size_t>(n));
  }
  const std::time_t now = std::time(nullptr);
  std::tm local;
  char buf[64];
  // The fallback when ICU has no format or cannot convert the text. asctime_r ends its text with a
  // newline, which is taken off below.
  if (::localtime_r(&now, &local) == nullptr || ::asctime_r(&local, buf) == nullptr) return "";
  std::string s = buf;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string QRXTrace::convertForFile(const char* text) {
  const size_t n = std::strlen(text);
  std::string out;
  if (n > 0 && mvConverter != nullptr && mvFileConverter != nullptr) {
    // Room for two units a byte; if that were still too little, the conversion would fail and the
    // raw text be used.
    std::vector<UChar> units(2 * n + 2);
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetToUnicode(mvConverter);
    const int32_t count = ucnv_toUChars(mvConverter, units.data(), static_cast<int32_t>(units.size()),
                                        text, static_cast<int32_t>(n), &err);
    if (U_SUCCESS(err) && count > 0) {
      // The whole text with the source index of every byte, so that the
      // line limit cuts between characters.
      err = U_ZERO_ERROR;
      ucnv_resetFromUnicode(mvFileConverter);
      // Measures only: with no target ICU returns the length needed and reports an overflow, which
      // is why the length is tested and the error code is cleared before the real run.
      const int32_t needed = ucnv_fromUChars(mvFileConverter, nullptr, 0, units.data(), count, &err);
      if (needed > 0) {
        out.resize(static_cast<size_t>(needed));
        std::vector<int32_t> offsets(static_cast<size_t>(needed));
        char* target = &out[0];
        const UChar* source = units.data();
        err = U_ZERO_ERROR;
        ucnv_resetFromUnicode(mvFileConverter);
        ucnv_fromUnicode(mvFileConverter, &target, target + needed, &source, source + count,
                         offsets.data(), 1, &err);
        size_t length = U_SUCCESS(err) ? static_cast<size_t>(target - &out[0]) : 0;
        // Bytes of one character share a source index. If a three-byte character begins on the
        // last byte allowed, the bytes on both sides of the cut have equal offsets, so the length
        // drops by one and the whole character goes.
        if (length > static_cast<size_t>(kMaxLineBytes)) {
          length = kMaxLineBytes;
          while (length > 0 && offsets[length] == offsets[length - 1]) --length;
        }
        out.resize(length);
      }
    }
  }
  // Also reached when a conversion failed or a converter is missing: the line then carries the
  // source bytes, cut at the same limit but without regard to characters.
  if (out.empty()) out.assign(text, std::min(n, static_cast<size_t>(kMaxLineBytes)));
  return out;
}

void QRXTrace::trace(const char* text, QRX_Component component, QRXTRCLVL level) {
  // QRXTRC_NONE is a setting and not a level for a line, so it is refused. This test needs no lock
  // and keeps a switched-off trace cheap.
  if (level < QRXTRC_MINIMUM || level > QRXTRC_ALL || level > getTraceLevel()) return;
  if (component < 0 || component >= cvComponentCount) return;
  bool failedNow = false;
  {
    QRXMutex lock(traceMutexResource());
    // The level may have changed while this thread waited, for instance through init or a failed
    // start in another thread.
    if (level > getTraceLevel()) return;
    // Read before start sets the mark, so that only the call that made the failed attempt reports
    // it. A refused folder is not reported at all.
    const bool first = !mvStarted;
    if (start() == 0) {
      std::string line = "(";
      line += kComponentCodes[component];
      if (mvPrintTimestamp == 1) line += ", " + timestamp();
      line += ", " + numberText(QRXMutex::getCurrentThreadID()) + ") ";
      line += convertForFile(text != nullptr ? text : "");
      writeRaw(line);
    } else {
      failedNow = first && !mvFolderRefused;
    }
  }
  // Reported outside the trace lock: the message service takes its own
  // locks first and may trace. The line may be one of the message
  // instance's start, or come before there is one.
  if (failedNow) QRXMsg::exceptionWhenStarted(QRX_SEV_ERROR, QRX_DACC, kMsgTraceNotStarted);
}

void QRXTrace::trace(std::ostringstream& text, QRX_Component component, QRXTRCLVL level) {
  // The copy must outlive the call, which works on a pointer into it.
  const std::string s = text.str();
  trace(s.c_str(), component, level);
}

int32_t QRXTrace::isComponentActive(QRX_Component component) {
  // The usual path is a single atomic load. The lock is taken only for an invalid number, because
  // warning may open the file.
  if (component >= 0 && component < cvComponentCount) return mvComponents[component].load();
  if (getTraceLevel() > QRXTRC_NONE) {
    QRXMutex lock(traceMutexResource());
    warning(kInvalidComponentStatus + numberText(component));
  }
  return 0;
}

short QRXTrace::setTraceLevel(QRXTRCLVL level) {
  QRXMutex lock(traceMutexResource());
  // The range is tested before the fixed mark, so an invalid level gets its own warning even when
  // the environment has fixed the level.
  if (level < QRXTRC_NONE || level > QRXTRC_ALL) {
    warning(kInvalidLevel + numberText(level) + kInvalidLevelEnd);
    return -2;
  }
  if (mvLevelFixed) {
    warning(kLevelFixed);
    return -2;
  }
  mvLevel.store(level);
  // Written under the new level: raising it from none is recorded, while lowering it to none
  // leaves no line.
  if (mvStarted) note(kLevelChanged + numberText(level));
  return 0;
}

short QRXTrace::enableComponent(QRX_Component component) { return changeComponent(component, 1); }

short QRXTrace::disableComponent(QRX_Component component) { return changeComponent(component, 0); }

short QRXTrace::changeComponent(QRX_Component component, int32_t enable) {
  QRXMutex lock(traceMutexResource());
  if (component < -2 || component >= cvComponentCount) {
    warning((enable ? kInvalidEnable : kInvalidDisable) + numberText(component));
    return -2;
  }
  if (mvComponentsFixed) {
    warning(kComponentsFixed);
    return -2;
  }
  if (component < 0) {
    // -2 stands for all components and -1 for none.
    const int32_t on = (component == -2) == (enable == 1) ? 1 : 0;
    setAllComponents(on);
    note(on ? kAllEnabled : kAllDisabled);
  } else {
    setComponent(component, enable);
    if (mvStarted)
      note(std::string(kComponentNote) + kComponentCodes[component] +
           (enable ? kNowEnabled : kNowDisabled));
  }
  return 0;
}

short QRXTrace::setSwitch(int32_t& value, int32_t fixed, int32_t on, const char* refused,
                          const char* changed) {
  QRXMutex lock(traceMutexResource());
  if (fixed) {
    warning(refused);
    return -2;
  }
  // The append switch is read only when a file is opened, so changing it on a running trace takes
  // effect with the next file name.
  value = on;
  note(changed + std::string(stateText(on)));
  return 0;
}

short QRXTrace::setFlush(int32_t on) {
  return setSwitch(mvFlush, mvFlushFixed, on, kFlushFixed, kFlushChanged);
}

short QRXTrace::setAppendMode(int32_t on) {
  return setSwitch(mvAppend, mvAppendFixed, on, kAppendFixed, kAppendChanged);
}

short QRXTrace::setPrintTimestamp(int32_t on) {
  return setSwitch(mvPrintTimestamp, mvPrintTimestampFixed, on, kTimestampFixed,
                   kTimestampChanged);
}

short QRXTrace::setPrintSourceLine(int32_t on) {
  return setSwitch(mvPrintSourceLine, mvPrintSourceLineFixed, on, kSourceLineFixed,
                   kSourceLineChanged);
}

short QRXTrace::setTracefileName(const QRXString& name) {
  QRXMutex lock(traceMutexResource());
  // The same name again is a success even when the environment has fixed the file, and the open
  // stream is left alone.
  if (name.length() == mvFileName.length() &&
      std::memcmp(name.c_str(), mvFileName.c_str(), name.length()) == 0)
    return 0;
  const std::string target = std::string(kFileTo) + name.c_str();
  if (mvFileFixed) {
    note(kFileFixed + target + kFileFixedEnd);
    return -2;
  }
  note(kFileChanging + target);
  // A trace that failed to start stays off; only the name changes.
  if (mvStream != nullptr) {
    // The new file is opened before the old one is closed, so a failure returns 1 and the trace
    // goes on in the old file under the old name.
    std::FILE* fresh = openTraceFile(name.c_str(), mvAppend);
    if (fresh == nullptr) {
      note(kFileFailed);
      return 1;
    }
    std::fclose(mvStream);
    mvStream = fresh;
    // Goes into the new file, as the stream has already been switched, and so must come before the
    // name is replaced.
    note(kPreviousFile + std::string(mvFileName.c_str()));
  }
  mvFileName = name;
  // The new name lies where the caller chose, so start must not make or check our folder for it.
  mvOwnFolder.clear();
  return 0;
}

short QRXTrace::setConverter(UConverter* conv) {
  QRXMutex lock(traceMutexResource());
  UErrorCode err = U_ZERO_ERROR;
  const char* name = conv != nullptr ? ucnv_getName(conv, &err) : nullptr;
  if (U_FAILURE(err) || name == nullptr) name = "";
  const char* standard = defaultCodePage();
  // The one made for the same name serves again: it is reset before each
  // use, so a new one would convert the same.
  if (mvConverter != nullptr && mvConverterFor == name && mvConverterDefault == standard)
    return 0;
  // Made before the old one goes: running out of memory part-way leaves the
  // old one in place, never a closed one.
  std::string forName(name);
  std::string forDefault(standard);
  UConverter* made =
      conv != nullptr ? QRXString::createConverter(QRXString::getConverterName(conv)) : nullptr;
  if (made == nullptr) made = QRXString::createConverter(0);
  if (mvConverter != nullptr) QRXString::deleteConverter(mvConverter);
  // From here on nothing allocates: the assignment and the swaps cannot fail, so the converter and
  // the names it was made for always match.
  mvConverter = made;
  mvConverterFor.swap(forName);
  mvConverterDefault.swap(forDefault);
  return 0;
}

short QRXTrace::setLocale(const QRXLocale* locale) {
  QRXMutex lock(traceMutexResource());
  const icu::Locale& wanted = locale != nullptr ? locale->getLocale() : qrxDefaultLocale();
  if (mvLocale == nullptr || !sameLocale(*mvLocale, wanted)) {
    icu::Locale* made = QRXMsg::checkMade(new icu::Locale(wanted));
    // Deleted only after the new one exists, so a failed allocation leaves the old locale in use.
    delete mvLocale;
    mvLocale = made;
  }
  delete mvDateFormat;
  mvDateFormat = nullptr;
  return 0;
}

short QRXTrace::setLocale(const QRXLocale* locale, std::unique_ptr<icu::Locale>& spare) {
  const icu::Locale& wanted = locale != nullptr ? locale->getLocale() : qrxDefaultLocale();
  // For init, which already holds the lock. On a match ownership moves from spare to the trace and
  // nothing is allocated; otherwise spare stays with init, which frees it on return.
  if (mvLocale == nullptr && spare != nullptr && sameLocale(*spare, wanted)) {
    mvLocale = spare.release();
    delete mvDateFormat;
    mvDateFormat = nullptr;
    return 0;
  }
  return setLocale(locale);
}
