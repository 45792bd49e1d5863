#include "QRXCodePage.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "QRXConverters.h"
#include "QRXMsg.h"
#include "QRXMutex.h"
#include "QRXStartRoom.h"

namespace {

// Process-wide state of the converters. Never destroyed: clean-up at exit
// empties it, and a late user simply opens a converter again. In static
// storage with a lasting lock: the clean-up reaches it also in a process
// that never made it, where memory may have run out.
struct RegistriesLock {};
struct Registries {
  QRXMutexResource& mutex = qrxLastingMutexResource<RegistriesLock>();
  std::map<int32_t, UConverter*> converters;
  // Moved (under the mutex) by every change of a registered converter, so
  // that a thread's kept answer of getDefaultConverter is known to be stale.
  std::atomic<uint64_t> converterChanges{1};
  std::map<int32_t, QRXLocale*> locales;
  UConverter* utf8 = nullptr;
  bool utf8Tried = false;
};

Registries& registries() {
  alignas(Registries) static unsigned char storage[sizeof(Registries)];
  static Registries* r = new (storage) Registries;
  return *r;
}

// The UTF-8 converter, opened once by its identifier; null when unavailable.
// Opened outside the converter mutex: running out of memory reports and
// throws (message lock before converter mutex), and leaves it to the next
// call.
UConverter* utf8Converter() {
  Registries& r = registries();
  {
    QRXMutex lock(r.mutex);
    if (r.utf8Tried) return r.utf8;
  }
  UErrorCode err = U_ZERO_ERROR;
  UConverter* made = ucnv_openCCSID(1208, UCNV_IBM, &err);
  QRXMsg::checkMemory(err);
  QRXMutex lock(r.mutex);
  if (r.utf8Tried) {
    if (U_SUCCESS(err)) ucnv_close(made);
    return r.utf8;
  }
  r.utf8Tried = true;
  r.utf8 = U_SUCCESS(err) ? made : nullptr;
  return r.utf8;
}

bool isUTF8(UConverter* conv) {
  UConverter* u = utf8Converter();
  if (u == nullptr || conv == nullptr) return false;
  UErrorCode e1 = U_ZERO_ERROR, e2 = U_ZERO_ERROR;
  return std::strcmp(ucnv_getName(conv, &e1), ucnv_getName(u, &e2)) == 0;
}

// A converter that several threads reach needs the converter mutex while
// it converts: the UTF-8 converter always, the default converter while all
// threads share the fixed thread id.
bool isShared(UConverter* conv) {
  if (QRXMutex::cvFixedThreadID.load(std::memory_order_relaxed) == 1) return true;
  Registries& r = registries();
  return conv == __atomic_load_n(&r.utf8, __ATOMIC_ACQUIRE);
}

// Null when there is no such converter; out of memory is reported and
// thrown (never under the converter mutex).
UConverter* openByName(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(name, &err);
  QRXMsg::checkMemory(err);
  if (U_FAILURE(err)) return nullptr;
  return c;
}

void closeConverter(UConverter* conv) {
  if (conv != nullptr) ucnv_close(conv);
}

void registerConverter(UConverter* conv, bool closeOld, UConverter** previous) {
  Registries& r = registries();
  QRXMutex lock(r.mutex);
  const int32_t tid = QRXMutex::getCurrentThreadID();
  auto it = r.converters.find(tid);
  UConverter* old = nullptr;
  if (it != r.converters.end()) {
    old = it->second;
    it->second = conv;
  } else {
    r.converters.emplace(tid, conv);
  }
  r.converterChanges.fetch_add(1, std::memory_order_release);
  if (previous) *previous = old;
  if (closeOld && old != nullptr && old != conv) ucnv_close(old);
}

// Registers a converter made for the registry: one whose entry finds no
// memory is closed.
void registerMade(UConverter* conv, bool closeOld, UConverter** previous) {
  std::unique_ptr<UConverter, void (*)(UConverter*)> owned(conv, closeConverter);
  registerConverter(conv, closeOld, previous);
  owned.release();
}

// The thread's last answer of getDefaultConverter: values are converted per
// record, and the registry's lock and look-up cost more than the conversion.
struct KeptConverter {
  int32_t tid = 0;
  uint64_t changes = 0;
  UConverter* conv = nullptr;
};
thread_local KeptConverter tlsKeptConverter;

}  // namespace

QRXMutexResource& qrxConverterMutex() { return registries().mutex; }

int32_t qrxConvToUnits(UConverter* conv, const char* bytes, uint32_t n, UChar* dst, uint32_t cap) {
  QRXMutex lock(qrxConverterMutex(), isShared(conv) ? 1 : 0);
  UErrorCode err = U_ZERO_ERROR;
  int32_t produced = ucnv_toUChars(conv, dst, static_cast<int32_t>(cap), bytes, static_cast<int32_t>(n), &err);
  if (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR) {
    std::fprintf(stderr, "could not convert to UCS-2 bytes: %d ", static_cast<int>(err));
    return -1;
  }
  return produced;
}

int32_t qrxConvFromUnits(UConverter* conv, const UChar* units, uint32_t n, char* dst, uint32_t cap) {
  QRXMutex lock(qrxConverterMutex(), isShared(conv) ? 1 : 0);
  UErrorCode err = U_ZERO_ERROR;
  int32_t produced = ucnv_fromUChars(conv, dst, static_cast<int32_t>(cap), units, static_cast<int32_t>(n), &err);
  if (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR) {
    std::fprintf(stderr, "could not convert UCS-2 bytes: ");
    return -1;
  }
  return produced;
}

uint32_t qrxConvMaxCharSize(UConverter* conv) {
  return static_cast<uint32_t>(std::max<int8_t>(1, ucnv_getMaxCharSize(conv)));
}

// The library's own: the locale name it makes its default from.
U_CAPI const char* U_EXPORT2 uprv_getDefaultLocaleID(void);

// The library makes its default locale from the environment's locale name
// on first use; when it cannot get the name for lack of memory it asks for
// its default again under its own lock and waits for good. The name is
// asked for first here: a missing one is out of memory, reported before the
// library is asked (it keeps the name once it has it).
const icu::Locale& qrxDefaultLocale() {
  static std::atomic<bool> made{false};
  if (!made.load(std::memory_order_acquire)) {
    if (uprv_getDefaultLocaleID() == nullptr) QRXMsg::newHandlerExtended();
    const icu::Locale& locale = icu::Locale::getDefault();
    made.store(true, std::memory_order_release);
    return locale;
  }
  return icu::Locale::getDefault();
}

// Room for the Unicode library's first caches or a locale's symbols, which
// take about 15 KB (with the first date format's, about 40 KB).
constexpr size_t kUnicodeRoom = 64 * 1024;

bool qrxMakeUnicodeCaches() noexcept {
  static std::atomic<bool> made{false};
  if (made.load(std::memory_order_acquire)) return true;
  try {
    // A cache whose first making failed stays failed: they are made with room.
    const QRXStartRoom room(kUnicodeRoom);
    UErrorCode err = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(qrxDefaultLocale(), err);
    bool ok = U_SUCCESS(err);
    err = U_ZERO_ERROR;
    ucnv_close(ucnv_openCCSID(1208, UCNV_IBM, &err));  // through the alias table
    ok = ok && U_SUCCESS(err);
    // The cache of shared formats and calendars comes with the first date
    // format (the message records' time stamps); its clean-up crashes when
    // its first making runs out of memory.
    const std::unique_ptr<icu::DateFormat> stamps(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kMedium, qrxDefaultLocale()));
    ok = ok && stamps != nullptr;
    made.store(ok, std::memory_order_release);
    return ok;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// --- converters of the threads ---------------------------------------------------

UConverter* QRXString::createConverter(int codePage) {
  if (codePage == 0) return openByName(nullptr);
  if (codePage >= 1250 && codePage <= 1258) {
    const std::string name = "cp" + std::to_string(codePage);
    return openByName(name.c_str());
  }
  if (codePage == 942 || codePage == 943 || codePage == 949 || codePage == 1363) {
    const std::string name = "ibm-" + std::to_string(codePage) + "_VSUB_VPUA";
    return openByName(name.c_str());
  }
  if (codePage == 954) return openByName("ibm-33722");
  // Big5 with the euro: the library has it as the Windows table with the euro.
  if (codePage == 1370) return openByName("ibm-1373");
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_openCCSID(codePage, UCNV_IBM, &err);
  QRXMsg::checkMemory(err);
  if (U_FAILURE(err)) return nullptr;
  return c;
}

UConverter* QRXString::createConverter(const QRXString& name) {
  return openByName(name.empty() ? nullptr : name.c_str());
}

void QRXString::deleteConverter(UConverter* conv) {
  if (conv != nullptr) ucnv_close(conv);
}

QRXString QRXString::getConverterName(UConverter* conv) {
  if (conv == nullptr) return QRXString();
  UErrorCode err = U_ZERO_ERROR;
  const char* own = ucnv_getName(conv, &err);
  QRXMsg::checkMemory(err);
  if (U_FAILURE(err) || own == nullptr) return QRXString();
  // The alias table is loaded at the first look-up; a load without memory
  // is exhaustion, not a name without standard names.
  for (const char* standard : {"MIME", "IANA"}) {
    UErrorCode e = U_ZERO_ERROR;
    const char* n = ucnv_getStandardName(own, standard, &e);
    QRXMsg::checkMemory(e);
    if (U_SUCCESS(e) && n != nullptr) return QRXString(n);
  }
  // A standard name that carries the code-page number, e.g. "ibm-1252".
  for (const char* standard : {"WINDOWS", "IBM"}) {
    UErrorCode e = U_ZERO_ERROR;
    const char* n = ucnv_getStandardName(own, standard, &e);
    QRXMsg::checkMemory(e);
    if (U_SUCCESS(e) && n != nullptr && std::strpbrk(n, "0123456789") != nullptr) return QRXString(n);
  }
  return QRXString(own);
}

UConverter* QRXString::getDefaultConverter() {
  Registries& r = registries();
  const int32_t tid = QRXMutex::getCurrentThreadID();
  KeptConverter& kept = tlsKeptConverter;
  if (kept.conv != nullptr && kept.tid == tid &&
      kept.changes == r.converterChanges.load(std::memory_order_acquire)) {
    return kept.conv;
  }
  {
    QRXMutex lock(r.mutex);
    auto it = r.converters.find(tid);
    if (it != r.converters.end()) {
      kept = KeptConverter{tid, r.converterChanges.load(std::memory_order_relaxed), it->second};
      return it->second;
    }
  }
  // Only this thread registers under its id.
  std::unique_ptr<UConverter, void (*)(UConverter*)> made(openByName(nullptr), closeConverter);
  QRXMutex lock(r.mutex);
  r.converters.emplace(tid, made.get());
  UConverter* conv = made.release();
  kept = KeptConverter{tid, r.converterChanges.load(std::memory_order_relaxed), conv};
  return conv;
}

void QRXString::setDefaultConverter(UConverter* conv) { registerConverter(conv, true, nullptr); }

short QRXString::setDefaultConverter(int codePage) {
  UConverter* conv = createConverter(codePage);
  if (conv == nullptr) return -2;
  registerMade(conv, true, nullptr);
  return 0;
}

short QRXString::setDefaultConverter(const QRXString& name) {
  UConverter* conv = createConverter(name);
  if (conv == nullptr) return -2;
  registerMade(conv, true, nullptr);
  return 0;
}

UConverter* QRXString::temporarilyReplaceDefaultConverter(short& status, int codePage) {
  UConverter* conv = createConverter(codePage);
  if (conv == nullptr) {
    status = -2;
    return nullptr;
  }
  UConverter* previous = nullptr;
  registerMade(conv, false, &previous);
  status = 0;
  return previous;
}

namespace {

// The ICU locale is made within the new-expression: when the room for the
// QRXLocale cannot be had, nothing else was made.
std::unique_ptr<QRXLocale> createLocale(const QRXString& language, const QRXString& country) {
  std::unique_ptr<QRXLocale> result(new QRXLocale(QRXMsg::checkMade(
      new icu::Locale(language.c_str(), country.empty() ? nullptr : country.c_str()))));
  if (result->getDecimalSeparator() == 0) return nullptr;
  return result;
}

}  // namespace

QRXLocale& QRXString::getDefaultLocale() {
  Registries& r = registries();
  QRXMutex lock(r.mutex);
  const int32_t tid = QRXMutex::getCurrentThreadID();
  auto it = r.locales.find(tid);
  if (it != r.locales.end()) return *it->second;
  // Owned here until the registry holds it (its entry may find no memory).
  std::unique_ptr<QRXLocale> loc(new QRXLocale(QRXMsg::checkMade(new icu::Locale(qrxDefaultLocale()))));
  r.locales.emplace(tid, loc.get());
  return *loc.release();
}

short QRXString::setDefaultLocale(const QRXString& language, const QRXString& country) {
  std::unique_ptr<QRXLocale> loc = createLocale(language, country);
  if (!loc) return -2;
  Registries& r = registries();
  QRXMutex lock(r.mutex);
  const int32_t tid = QRXMutex::getCurrentThreadID();
  auto it = r.locales.find(tid);
  if (it != r.locales.end()) {
    delete it->second;
    it->second = loc.release();
  } else {
    r.locales.emplace(tid, loc.get());
    loc.release();
  }
  return 0;
}

uint32_t QRXString::wcslen(const UChar* units) { return static_cast<uint32_t>(u_strlen(units)); }

QRXString::SingletonCleanup::~SingletonCleanup() {
  // ICU's global clean-up is left out on purpose: the host may use ICU too.
  Registries& r = registries();
  QRXMutex lock(r.mutex);
  for (auto& e : r.converters) ucnv_close(e.second);
  r.converters.clear();
  r.converterChanges.fetch_add(1, std::memory_order_release);
  for (auto& e : r.locales) delete e.second;
  r.locales.clear();
  if (r.utf8 != nullptr) ucnv_close(r.utf8);
  r.utf8 = nullptr;
  r.utf8Tried = false;
}

// --- conversions of QRXString ---------------------------------------------------

const UChar* QRXString::asUTF16(UConverter* conv) const { return repCacheUCS(conv); }

const UChar* QRXString::asUTF16LE(UConverter* conv) const { return repCacheUCS(conv); }

const UChar* QRXString::asUTF16BE(UConverter* conv) const {
  if (mvRep == QRXStringRep::cvEmpty) return repCacheUCS(conv);
  if (mvRep->cacheKind != QRX_CACHE_UTF16BE) {
    repCacheUCS(conv);
    for (uint32_t i = 0; i < mvRep->cacheLen; i += 2) std::swap(mvRep->cache[i], mvRep->cache[i + 1]);
    mvRep->cacheKind = QRX_CACHE_UTF16BE;
  }
  return reinterpret_cast<const UChar*>(mvRep->cache);
}

const char* QRXString::asUTF8(UConverter* conv) const {
  if (mvRep == QRXStringRep::cvEmpty) return mvRep->text;
  if (conv == nullptr) conv = getDefaultConverter();
  if (utf8Converter() == nullptr || isUTF8(conv)) return mvRep->text;
  if (mvRep->cacheKind == QRX_CACHE_UTF8) return mvRep->cache;
  const UChar* units = repCacheUCS(conv);
  const uint32_t nUnits = mvRep->cacheLen / 2;
  const uint32_t cap = QRXStringRep::capacity(2 * mvRep->cacheLen);
  char* out = new char[cap];
  int32_t produced = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8WithSub(out, static_cast<int32_t>(cap), &produced, units, static_cast<int32_t>(nUnits), 0xFFFD,
                     nullptr, &err);
  if (U_FAILURE(err)) produced = 0;
  out[produced] = '\0';
  delete[] mvRep->cache;
  mvRep->cache = out;
  mvRep->cacheLen = static_cast<uint32_t>(produced);
  mvRep->cacheKind = QRX_CACHE_UTF8;
  return mvRep->cache;
}

QRXString QRXString::fromUTF8(const char* text, uint32_t n, UConverter* conv) {
  if (n == 0) return QRXString();
  if (conv == nullptr) conv = getDefaultConverter();
  if (utf8Converter() == nullptr || isUTF8(conv)) return QRXString(text, n);
  const uint32_t cap = QRXStringRep::capacity(2 * n);
  UChar* units = new UChar[cap / 2];
  int32_t produced = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(units, static_cast<int32_t>(cap / 2), &produced, text, static_cast<int32_t>(n), 0xFFFD,
                       nullptr, &err);
  if (U_FAILURE(err)) produced = 0;
  // The unit buffer becomes the cache of the new string.
  return repFromUCS(units, static_cast<uint32_t>(produced), 0, conv, 1);
}

QRXString QRXString::fromUTF16(const UChar* units, uint32_t n, UConverter* conv) {
  return repFromUCS(units, n, 0, conv, 0);
}

QRXString::QRXString(QRXUTF8ptr text, UConverter* conv) : mvRep(nullptr) {
  QRXString s = fromUTF8(text.ptr, text.ptr ? qrxStrlen(text.ptr) : 0, conv);
  mvRep = s.mvRep;
  mvRep->addRef();
}

QRXString::QRXString(QRXUTF8ptr text, uint32_t n, UConverter* conv) : mvRep(nullptr) {
  QRXString s = fromUTF8(text.ptr, n, conv);
  mvRep = s.mvRep;
  mvRep->addRef();
}

QRXString::QRXString(QRXUTF16ptr text, UConverter* conv) : QRXString(text, text.ptr ? wcslen(text.ptr) : 0, conv) {}

QRXString::QRXString(QRXUTF16ptr text, uint32_t n, UConverter* conv) : mvRep(nullptr) {
  QRXString s = fromUTF16(text.ptr, n, conv);
  mvRep = s.mvRep;
  mvRep->addRef();
}

QRXString::QRXString(QRXUTF16LEptr text, UConverter* conv)
    : QRXString(QRXUTF16ptr(text.ptr), text.ptr ? wcslen(text.ptr) : 0, conv) {}

QRXString::QRXString(QRXUTF16LEptr text, uint32_t n, UConverter* conv) : QRXString(QRXUTF16ptr(text.ptr), n, conv) {}

QRXString::QRXString(QRXUTF16BEptr text, UConverter* conv)
    : QRXString(text, text.ptr ? wcslen(text.ptr) : 0, conv, 0) {}

QRXString::QRXString(QRXUTF16BEptr text, uint32_t n, UConverter* conv, int adopt) : mvRep(nullptr) {
  QRXString s = repFromUCS(text.ptr, n, 1, conv, adopt);
  mvRep = s.mvRep;
  mvRep->addRef();
}

QRXString::QRXString(QRXUESCAPE& text, UConverter* conv) : mvRep(nullptr) {
  const UChar* units = text.asUTF16();
  QRXString s = fromUTF16(units, wcslen(units), conv);
  mvRep = s.mvRep;
  mvRep->addRef();
}

QRXString QRXString::fromUnicodeChar(UChar unit, UConverter* conv) { return repFromUCS(&unit, 1, 0, conv, 0); }

QRXString QRXString::fromCodepage(const char* bytes, int& status, UConverter* conv) {
  status = 1;
  const uint32_t n = bytes ? qrxStrlen(bytes) : 0;
  if (n == 0) return QRXString();
  icu::UnicodeString units;
  int32_t need = qrxConvToUnits(conv, bytes, n, nullptr, 0);
  if (need < 0) {
    status = 0;
    return QRXString();
  }
  UChar* buf = units.getBuffer(need + 1);
  need = qrxConvToUnits(conv, bytes, n, buf, static_cast<uint32_t>(need + 1));
  units.releaseBuffer(need < 0 ? 0 : need);
  if (need < 0) {
    status = 0;
    return QRXString();
  }
  UConverter* target = getDefaultConverter();
  if (qrxConvFromUnits(target, units.getBuffer(), static_cast<uint32_t>(units.length()), nullptr, 0) < 0) {
    status = 0;
  }
  return repFromUCS(units.getBuffer(), static_cast<uint32_t>(units.length()), 0, target, 0);
}

QRXString QRXString::fromCodepage(const char* bytes, int& status, const QRXString& name) {
  UConverter* conv = createConverter(name);
  if (conv == nullptr) {
    status = 0;
    return QRXString();
  }
  QRXString s = fromCodepage(bytes, status, conv);
  deleteConverter(conv);
  return s;
}

QRXString QRXString::toCodepage(int& status, UConverter* conv) const {
  status = 1;
  const UChar* units;
  const uint32_t n = unitsOf(*this, units);
  if (n == 0) return QRXString();
  const int32_t need = qrxConvFromUnits(conv, units, n, nullptr, 0);
  if (need < 0) {
    status = 0;
    return QRXString();
  }
  QRXStringRep* rep = new QRXStringRep(static_cast<uint32_t>(need));
  const int32_t produced = qrxConvFromUnits(conv, units, n, rep->text, static_cast<uint32_t>(need) + 1);
  if (produced < 0) {
    status = 0;
    rep->removeRef();
    return QRXString();
  }
  rep->text[produced] = '\0';
  rep->len = static_cast<uint32_t>(produced);
  return QRXString(rep);
}

QRXString QRXString::toCodepage(int& status, const QRXString& name) const {
  UConverter* conv = createConverter(name);
  if (conv == nullptr) {
    status = 0;
    return QRXString();
  }
  QRXString s = toCodepage(status, conv);
  deleteConverter(conv);
  return s;
}

// --- QRXLocale --------------------------------------------------------------------

QRXLocale::QRXLocale()
    : mvLocale(QRXMsg::checkMade(new icu::Locale(qrxDefaultLocale()))), mvSeparator('.') {}

QRXLocale::QRXLocale(icu::Locale* locale) : mvLocale(locale), mvSeparator(0) {
  UErrorCode err = U_ZERO_ERROR;
  try {
    // The library's symbols crash on an allocation that fails while they
    // look through the parent locales: they are made with room.
    const QRXStartRoom room(kUnicodeRoom);
    const icu::DecimalFormatSymbols symbols(*mvLocale, err);
    if (U_SUCCESS(err)) {
      const icu::UnicodeString& sep = symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
      mvSeparator = sep.isEmpty() ? static_cast<char>(0xFF) : static_cast<char>(sep.charAt(0) & 0xFF);
    }
  } catch (...) {
    delete mvLocale;  // no destructor runs for a constructor that throws
    throw;
  }
  if (err == U_MEMORY_ALLOCATION_ERROR) {
    delete mvLocale;
    QRXMsg::newHandlerExtended();
  }
}

QRXLocale::QRXLocale(const QRXLocale& other)
    : mvLocale(QRXMsg::checkMade(new icu::Locale(*other.mvLocale))), mvSeparator(other.mvSeparator) {}

QRXLocale& QRXLocale::operator=(const QRXLocale& other) {
  if (this != &other) {
    *mvLocale = *other.mvLocale;
    mvSeparator = other.mvSeparator;
  }
  return *this;
}

QRXLocale::~QRXLocale() { delete mvLocale; }

// --- QRXUESCAPE -------------------------------------------------------------------

const UChar* QRXUESCAPE::asUTF16() {
  if (mvUnits != nullptr) return mvUnits;
  const size_t n = mvText ? std::strlen(mvText) : 0;
  mvUnits = new UChar[n + 1];
  size_t out = 0;
  for (size_t i = 0; i < n;) {
    if (mvText[i] == '\\' && i + 5 < n && mvText[i + 1] == 'u' && std::isxdigit(static_cast<unsigned char>(mvText[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(mvText[i + 3])) &&
        std::isxdigit(static_cast<unsigned char>(mvText[i + 4])) &&
        std::isxdigit(static_cast<unsigned char>(mvText[i + 5]))) {
      mvUnits[out++] = static_cast<UChar>(std::stoul(std::string(mvText + i + 2, 4), nullptr, 16));
      i += 6;
    } else {
      mvUnits[out++] = static_cast<UChar>(static_cast<unsigned char>(mvText[i]));
      ++i;
    }
  }
  mvUnits[out] = 0;
  return mvUnits;
}

// --- QRXUNLS ----------------------------------------------------------------------

UConverter* QRXUNLS::iconv_openToUCS2() {
  UConverter* c = openByName(nullptr);
  return c ? c : reinterpret_cast<UConverter*>(-1);
}

UConverter* QRXUNLS::iconv_openFromUCS2() { return iconv_openToUCS2(); }

int QRXUNLS::iconv_closeUCS2(UConverter* conv) {
  if (conv != nullptr && conv != reinterpret_cast<UConverter*>(-1)) ucnv_close(conv);
  return 0;
}

int QRXUNLS::iconvToUCS2(UConverter* conv, const char** source, size_t* sourceBytes, char** target,
                         size_t* targetBytes, int swap) {
  if (*sourceBytes == 0) return 0;
  UChar* t = reinterpret_cast<UChar*>(*target);
  UChar* tEnd = t + *targetBytes / 2;
  const char* s = *source;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetToUnicode(conv);
  ucnv_toUnicode(conv, &t, tEnd, &s, *source + *sourceBytes, nullptr, true, &err);
  if (U_FAILURE(err)) {
    std::fprintf(stderr, "could not convert to UCS-2 bytes: %d ", static_cast<int>(err));
    return -1;
  }
  const size_t producedBytes = static_cast<size_t>(reinterpret_cast<char*>(t) - *target);
  if (swap) QRXUNLS::swapBytes(*target, producedBytes);
  *sourceBytes -= static_cast<size_t>(s - *source);
  *source = s;
  *targetBytes -= producedBytes;
  *target += producedBytes;
  return 0;
}

int QRXUNLS::iconvFromUCS2(UConverter* conv, char** source, size_t* sourceBytes, char** target,
                           size_t* targetBytes, int swap) {
  if (*sourceBytes == 0) return 0;
  if (swap) QRXUNLS::swapBytes(*source, *sourceBytes & ~static_cast<size_t>(1));
  const UChar* s = reinterpret_cast<const UChar*>(*source);
  const UChar* sEnd = s + *sourceBytes / 2;
  char* t = *target;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_resetFromUnicode(conv);
  ucnv_fromUnicode(conv, &t, *target + *targetBytes, &s, sEnd, nullptr, true, &err);
  if (U_FAILURE(err)) {
    std::fprintf(stderr, "could not convert UCS-2 bytes: ");
    return -1;
  }
  const size_t consumed = static_cast<size_t>(reinterpret_cast<const char*>(s) - *source);
  *sourceBytes = (*sourceBytes - consumed) & ~static_cast<size_t>(1);
  *source += consumed;
  *targetBytes -= static_cast<size_t>(t - *target);
  *target = t;
  return 0;
}

void QRXUNLS::swapBytes(char* bytes, size_t n) {
  for (size_t i = 0; i + 1 < n; i += 2) std::swap(bytes[i], bytes[i + 1]);
}

int QRXUNLS::countWords(const char* text) {
  if (text == nullptr) return 0;
  int count = 0;
  bool inWord = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const bool space = std::isspace(*p) != 0;
    if (!space && !inWord) ++count;
    inWord = !space;
  }
  return count;
}

char* QRXUNLS::newStr(const char* text) { return qrxNewStr(text); }

void QRXUNLS::encryptInPlace(char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^
                                 static_cast<unsigned char>(0x5Bu + 31u * i));
}

void QRXUNLS::decryptInPlace(char* bytes, size_t n) { encryptInPlace(bytes, n); }

namespace {

UConverter* nlsConverter() {
  UConverter* conv = QRXString::getDefaultConverter();
  if (conv == nullptr) std::fputs("Error: could not create converter\n", stderr);
  return conv;
}

}  // namespace

char* QRXUNLS::encodeNLS(const char* text) {
  if (text == nullptr) return nullptr;
  UConverter* conv = nlsConverter();
  if (conv == nullptr) return nullptr;
  QRXString source(text);
  std::string utf8(source.asUTF8(conv));
  encryptInPlace(&utf8[0], utf8.size());
  static const char kHex[] = "0123456789ABCDEF";
  char* out = new char[2 * utf8.size() + 1];
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    out[2 * i] = kHex[b >> 4];
    out[2 * i + 1] = kHex[b & 0x0F];
  }
  out[2 * utf8.size()] = '\0';
  return out;
}

char* QRXUNLS::decodeNLS(const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text);
  if (n % 2 != 0) return nullptr;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string utf8(n / 2, '\0');
  for (size_t i = 0; i < n / 2; ++i) {
    const int hi = digit(text[2 * i]);
    const int lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return nullptr;
    utf8[i] = static_cast<char>(hi * 16 + lo);
  }
  decryptInPlace(&utf8[0], utf8.size());
  if (utf8.find('\0') != std::string::npos) return nullptr;
  UConverter* conv = nlsConverter();
  if (conv == nullptr) return nullptr;
  if (utf8.empty()) return qrxNewStr("");
  QRXString decoded(QRXUTF8ptr(utf8.c_str()), static_cast<uint32_t>(utf8.size()), conv);
  return qrxNewStr(decoded.c_str());
}
