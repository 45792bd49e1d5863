/*
 * Byte strings with value semantics: a string points at a counted rep that holds the text in the
 * code page and, beside it, a cache of the same text as UTF-16 units. Appending and comparing work
 * on the bytes, while searching, cutting, stripping and word splitting go through unitsOf and
 * repCacheUCS, which fill the cache on demand, so their positions count units. Edits there change
 * units, and setUnits or repFromCache converts them back to bytes. A string takes a rep of its own
 * before it writes text; the cache is filled in the shared rep.
 */
#include "QRXString.h"

#include <algorithm>
#include <istream>
#include <locale>
#include <memory>
#include <new>
#include <string>

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "QRXCodePage.h"
#include "QRXConverters.h"

// --- QRXMemoryException -------------------------------------------------------

QRXMemoryException::~QRXMemoryException() {}

// A constant text, so that reporting a lack of memory needs none.
const char* QRXMemoryException::what() const noexcept { return "bad allocation"; }

// --- QRXStringRep -------------------------------------------------------------

namespace {

// In static storage and never destroyed: the first string is made while
// the library loads, where a failed allocation would end the process, and a
// string destroyed at exit may still hold it. Its text is not its own, so
// nothing frees it or writes into it.
alignas(QRXStringRep) unsigned char gEmptyRepStorage[sizeof(QRXStringRep)];
// Sixteen bytes, the size that capacity(0) reports for a text of length 0.
char gEmptyText[16];

QRXStringRep* makeEmptyRep() noexcept {
  return new (gEmptyRepStorage) QRXStringRep(0, gEmptyText, 0, nullptr, QRX_CACHE_NONE, 0);
}

// The units handed out for the shared empty rep, so that repCacheUCS never has to write a cache
// into it.
const UChar kNoUnits[1] = {0};

// Turns the bytes 00 41 into 41 00 in place; a second call would restore them.
inline void swapUnits(char* bytes, uint32_t nUnits) {
  for (uint32_t i = 0; i < nUnits; ++i) std::swap(bytes[2 * i], bytes[2 * i + 1]);
}

// The space is a white-space character too; testing it first merely saves the look-up.
inline bool isBlank(UChar32 c) { return c == 0x20 || u_isUWhiteSpace(c); }

}  // namespace

// Strings made by earlier static initialisers meet a null cvEmpty here and do count on the empty
// rep. Its first count of 1 belongs to no string, so their removeRef cannot bring it to 0.
QRXStringRep* QRXStringRep::cvEmpty = QRXStringRep::emptyStringRep();

namespace {

// ownsText of a rep whose text lies in the rep's own block, after it: one
// allocation per new text instead of two.
constexpr int32_t kTextInBlock = 2;

// Sets the terminator only; the caller fills the n bytes before it. The room behind them, up to
// capacity(n), lets append grow the text in place.
QRXStringRep* repWithText(uint32_t n) {
  void* block = ::operator new(sizeof(QRXStringRep) + QRXStringRep::capacity(n));
  char* text = static_cast<char*>(block) + sizeof(QRXStringRep);
  text[n] = '\0';
  return new (block) QRXStringRep(n, text, 0, nullptr, QRX_CACHE_NONE, kTextInBlock);
}

}  // namespace

QRXStringRep::QRXStringRep(uint32_t n)
    : refCount(1), ownsText(1), len(n), text(new char[capacity(n)]), cacheLen(0), cache(nullptr),
      cacheKind(QRX_CACHE_NONE) {
  text[n] = '\0';
}

QRXStringRep::QRXStringRep(const QRXStringRep& other, int keepCache)
    : refCount(1), ownsText(1), len(other.len), text(nullptr), cacheLen(0), cache(nullptr),
      cacheKind(QRX_CACHE_NONE) {
  text = new char[capacity(len)];
  std::memcpy(text, other.text, len + 1);
  if (keepCache && other.cache != nullptr && other.cacheKind != QRX_CACHE_NONE) {
    try {
      cache = new char[capacity(other.cacheLen)];
    } catch (...) {
      // No destructor runs for an object whose constructor throws, so the text would leak without
      // this.
      delete[] text;
      throw;
    }
    const bool utf16 = other.cacheKind == QRX_CACHE_UTF16BE || other.cacheKind == QRX_CACHE_UTF16LE;
    // The terminator is copied as well: two bytes for UTF-16, one for the other kinds.
    std::memcpy(cache, other.cache, other.cacheLen + (utf16 ? 2 : 1));
    cacheLen = other.cacheLen;
    cacheKind = other.cacheKind == 2 ? QRX_CACHE_UTF8 : other.cacheKind;
  }
}

// The value of owns concerns the text alone: a cache buffer passed here is deleted by removeRef in
// any case, so it must come from new char[].
QRXStringRep::QRXStringRep(uint32_t length, char* txt, uint32_t cacheLength, char* cacheBuf,
                           QRXCachedStringRep kind, int owns)
    : refCount(1), ownsText(owns), len(length), text(txt), cacheLen(cacheLength), cache(cacheBuf),
      cacheKind(kind) {}

// The shared empty text is never counted: it never goes, and a count that
// every thread changed cost a locked instruction per empty string.
void QRXStringRep::addRef() {
  if (this != cvEmpty) ++refCount;
}

void QRXStringRep::removeRef() {
  if (this == cvEmpty) return;
  if (--refCount == 0) {
    // A text in the rep's own block goes with the block below, and a linked one (ownsText 0) is
    // not ours to free.
    if (ownsText == 1) delete[] text;
    delete[] cache;
    // Unsized: a rep may have its text in its own block (repWithText).
    this->~QRXStringRep();
    ::operator delete(this);
  }
}

// The smallest power of two, from 16 up, that holds n bytes and a terminator: 15 gives 16, 16
// gives 32. Sizes are not stored but worked out again from the length, so an owned buffer must
// never be smaller than this. The stop at 0x80000000 matters because one more shift would give 0
// and the loop would not end.
uint32_t QRXStringRep::capacity(uint32_t n) {
  uint32_t c = 16;
  while (c < n + 1 && c != 0x80000000u) c <<= 1;
  return c;
}

QRXStringRep* QRXStringRep::emptyStringRep() {
  // Built on first use, so strings in other static initialisers find it.
  static QRXStringRep* rep = makeEmptyRep();
  rep->addRef();
  return rep;
}

// Overwrites in place and grows nothing: pos + n must lie within the text, and the rep must not be
// shared. The cache buffer stays allocated for reuse; only its kind says that it no longer
// matches.
void QRXStringRep::replace(uint32_t pos, uint32_t n, const char* src, uint32_t srcPos) {
  std::memcpy(text + pos, src + srcPos, n);
  cacheKind = QRX_CACHE_NONE;
}

void QRXStringRep::replace(uint32_t pos, uint32_t n, char ch) {
  std::memset(text + pos, ch, n);
  cacheKind = QRX_CACHE_NONE;
}

// Opens a gap in the text. With len 4, from 1, n 4 and to 3, the last three bytes and the
// terminator move up by two and len becomes 6. The buffer must already have room for that, and n
// must include the terminator.
void QRXStringRep::moveBack(uint32_t from, uint32_t n, uint32_t to) {
  std::memmove(text + to, text + from, n);
  len += to - from;
  cacheKind = QRX_CACHE_NONE;
}

// Closes a gap, the reverse of moveBack; n must again include the terminator.
void QRXStringRep::moveFront(uint32_t from, uint32_t n, uint32_t to) {
  std::memmove(text + to, text + from, n);
  len -= from - to;
  cacheKind = QRX_CACHE_NONE;
}

// Positions and n count units, hence the doubling to bytes. The byte text is left as it was, so
// the caller has to run repFromCache afterwards.
void QRXStringRep::moveFrontU(uint32_t from, uint32_t n, uint32_t to) {
  std::memmove(cache + 2 * to, cache + 2 * from, 2 * n);
  cacheLen -= 2 * (from - to);
}

// Bytes compare as signed values, unlike in qrxStrcmp: 0xC4 counts as -60 and sorts before 'A'
// (65). When one text is the beginning of the other, the shorter sorts first.
int QRXStringRep::compare(const QRXStringRep& other) const {
  const uint32_t n = std::min(len, other.len);
  for (uint32_t i = 0; i < n; ++i) {
    const signed char a = static_cast<signed char>(text[i]);
    const signed char b = static_cast<signed char>(other.text[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  if (len == other.len) return 0;
  return len < other.len ? -1 : 1;
}

// The old content is not carried over. The new buffer is allocated before the old one is freed, so
// a failed allocation leaves the rep intact.
void QRXStringRep::resizeCache(uint32_t n) {
  if (cache != nullptr && capacity(cacheLen) >= capacity(n)) return;
  char* fresh = new char[capacity(n)];
  delete[] cache;
  cache = fresh;
}

// --- construction -------------------------------------------------------------

QRXString::QRXString() : mvRep(QRXStringRep::emptyStringRep()) {}

QRXString::QRXString(const char* text) {
  if (text == nullptr || *text == '\0') {
    mvRep = QRXStringRep::emptyStringRep();
    return;
  }
  const uint32_t n = qrxStrlen(text);
  mvRep = repWithText(n);
  std::memcpy(mvRep->text, text, n);
}

QRXString::QRXString(const char* bytes, uint32_t n) {
  if (n == 0) {
    mvRep = QRXStringRep::emptyStringRep();
    return;
  }
  mvRep = repWithText(n);
  std::memcpy(mvRep->text, bytes, n);
}

QRXString::QRXString(uint32_t n, char ch) {
  if (n == 0) {
    mvRep = QRXStringRep::emptyStringRep();
    return;
  }
  mvRep = repWithText(n);
  std::memset(mvRep->text, ch, n);
}

QRXString::QRXString(const QRXString& s) : mvRep(s.mvRep) { mvRep->addRef(); }

QRXString::QRXString(const QRXString& s, uint32_t pos, uint32_t n) {
  if (n == 0) {
    mvRep = QRXStringRep::emptyStringRep();
  } else if (pos == 0 && n == npos) {
    // The whole string is asked for, so the rep is shared instead of converted.
    mvRep = s.mvRep;
    mvRep->addRef();
  } else {
    QRXString part = s.substr(pos, n);
    mvRep = part.mvRep;
    // The temporary gives up its count when this block ends; ours keeps the rep alive.
    mvRep->addRef();
  }
}

QRXString::~QRXString() { mvRep->removeRef(); }

QRXString QRXString::linkBuffer(const char* buf) { return linkBuffer(buf, buf ? qrxStrlen(buf) : 0); }

// The bytes remain the caller's and must outlive the strings that share this rep. They are read up
// to buf[n], since unsharing copies n + 1 bytes, so a terminator is expected there.
QRXString QRXString::linkBuffer(const char* buf, uint32_t n) {
  if (n == 0) return QRXString();
  return QRXString(new QRXStringRep(n, const_cast<char*>(buf), 0, nullptr, QRX_CACHE_NONE, 0));
}

QRXString& QRXString::operator=(const QRXString& s) {
  if (mvRep != s.mvRep) {
    s.mvRep->addRef();
    mvRep->removeRef();
    mvRep = s.mvRep;
  }
  return *this;
}

QRXString& QRXString::operator=(char ch) {
  // Allocated before the old rep is released, so the string is unchanged if memory runs out.
  QRXStringRep* fresh = repWithText(1);
  fresh->text[0] = ch;
  mvRep->removeRef();
  mvRep = fresh;
  return *this;
}

// Afterwards this string is the sole holder of a rep whose text may be written: a shared, linked
// or empty rep is replaced by a copy. Unit pointers taken earlier may then refer to a rep that is
// gone, so callers must fetch them again. Pass keepCache 0 when the cache is about to be
// overwritten.
void QRXString::makeRepUnshared(int keepCache) {
  if (mvRep != QRXStringRep::cvEmpty && mvRep->refCount == 1 && mvRep->ownsText) return;
  QRXStringRep* fresh = new QRXStringRep(*mvRep, keepCache);
  mvRep->removeRef();
  mvRep = fresh;
}

// --- byte operations ----------------------------------------------------------

QRXString& QRXString::append(const QRXString& s) {
  const uint32_t add = s.mvRep->len;
  if (add == 0) return *this;
  const uint32_t oldLen = mvRep->len;
  // Growth in place needs an unshared, owned text and an unchanged capacity. A text of 10 bytes
  // takes 5 more, as 15 and the terminator fill 16 bytes; 6 more need 32 and lead to a new rep.
  if (mvRep != QRXStringRep::cvEmpty && mvRep->refCount == 1 && mvRep->ownsText &&
      QRXStringRep::capacity(oldLen + add) <= QRXStringRep::capacity(oldLen)) {
    // s may be this very string: copy its bytes before the terminator moves.
    std::memmove(mvRep->text + oldLen, s.mvRep->text, add);
    mvRep->len = oldLen + add;
    mvRep->text[mvRep->len] = '\0';
    mvRep->cacheKind = QRX_CACHE_NONE;
    return *this;
  }
  QRXStringRep* fresh = repWithText(oldLen + add);
  std::memcpy(fresh->text, mvRep->text, oldLen);
  std::memcpy(fresh->text + oldLen, s.mvRep->text, add);
  // Released only after both copies, because s may be this very string.
  mvRep->removeRef();
  mvRep = fresh;
  return *this;
}

QRXString& QRXString::append(uint32_t n, char ch) {
  if (n == 0) return *this;
  const uint32_t oldLen = mvRep->len;
  if (mvRep != QRXStringRep::cvEmpty && mvRep->refCount == 1 && mvRep->ownsText &&
      QRXStringRep::capacity(oldLen + n) <= QRXStringRep::capacity(oldLen)) {
    std::memset(mvRep->text + oldLen, ch, n);
    mvRep->len = oldLen + n;
    mvRep->text[mvRep->len] = '\0';
    mvRep->cacheKind = QRX_CACHE_NONE;
    return *this;
  }
  QRXStringRep* fresh = repWithText(oldLen + n);
  std::memcpy(fresh->text, mvRep->text, oldLen);
  std::memset(fresh->text + oldLen, ch, n);
  mvRep->removeRef();
  mvRep = fresh;
  return *this;
}

QRXString operator+(const QRXString& a, const QRXString& b) {
  QRXString r(a.c_str(), a.length());
  r.append(b);
  return r;
}

QRXString operator+(const QRXString& a, const char* b) { return a + QRXString(b); }

QRXString operator+(const char* a, const QRXString& b) { return QRXString(a) + b; }

int QRXString::compare(const QRXString& s) const {
  if (mvRep == s.mvRep) return 0;
  return mvRep->compare(*s.mvRep);
}

// An empty s is the beginning of any text and gives 1.
int QRXString::startsWith(const QRXString& s) const {
  return mvRep->len >= s.mvRep->len && std::memcmp(mvRep->text, s.mvRep->text, s.mvRep->len) == 0;
}

// --- the UTF-16 form ----------------------------------------------------------

const UChar* QRXString::repCacheUCS(UConverter* conv) const {
  // The pointer returned belongs to the rep and is good only until its text or cache changes. The
  // converter matters only while no cache exists: units once made are returned whatever conv is
  // passed later.
  QRXStringRep* r = mvRep;
  if (r->len == 0 && r == QRXStringRep::cvEmpty) return kNoUnits;
  if (r->cacheKind == QRX_CACHE_UTF16LE) return reinterpret_cast<const UChar*>(r->cache);
  if (r->cacheKind == QRX_CACHE_UTF16BE) {
    swapUnits(r->cache, r->cacheLen / 2);
    r->cacheKind = QRX_CACHE_UTF16LE;
    return reinterpret_cast<const UChar*>(r->cache);
  }
  if (r->cacheKind == QRX_CACHE_UTF8) {
    // UTF-8 never yields more units than it has bytes, so two bytes of room for each, and two for
    // the terminator, are enough.
    const uint32_t cap = QRXStringRep::capacity(2 * r->cacheLen + 2);
    char* units = new char[cap];
    int32_t produced = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(units), static_cast<int32_t>(cap / 2), &produced,
                         r->cache, static_cast<int32_t>(r->cacheLen), 0xFFFD, nullptr, &err);
    // A failed conversion leaves an empty unit form; malformed bytes do not fail but become
    // U+FFFD.
    if (U_FAILURE(err)) produced = 0;
    reinterpret_cast<UChar*>(units)[produced] = 0;
    delete[] r->cache;
    r->cache = units;
    r->cacheLen = static_cast<uint32_t>(produced) * 2;
    r->cacheKind = QRX_CACHE_UTF16LE;
    return reinterpret_cast<const UChar*>(r->cache);
  }
  if (conv == nullptr) conv = getDefaultConverter();
  r->resizeCache(2 * r->len);
  // Room for one unit per byte and a terminator: 7 bytes of text give 16 bytes of cache, that is 8
  // units.
  uint32_t cap = QRXStringRep::capacity(2 * r->len);
  int32_t produced = qrxConvToUnits(conv, r->text, r->len, reinterpret_cast<UChar*>(r->cache), cap / 2);
  // A count equal to the room is too large as well, since the terminator needs a unit.
  if (produced >= static_cast<int32_t>(cap / 2)) {
    // A code page that yields more units than bytes: size exactly and redo.
    r->cacheLen = 0;
    r->resizeCache(2 * static_cast<uint32_t>(produced) + 2);
    cap = QRXStringRep::capacity(2 * static_cast<uint32_t>(produced) + 2);
    produced = qrxConvToUnits(conv, r->text, r->len, reinterpret_cast<UChar*>(r->cache), cap / 2);
  }
  if (produced < 0) produced = 0;
  reinterpret_cast<UChar*>(r->cache)[produced] = 0;
  r->cacheLen = static_cast<uint32_t>(produced) * 2;
  r->cacheKind = QRX_CACHE_UTF16LE;
  return reinterpret_cast<const UChar*>(r->cache);
}

// Rebuilds the bytes from the UTF-16 cache, which must be current, in a rep that is not shared.
// Returns 0 and leaves an empty text when the conversion fails.
int QRXString::repFromCache(UConverter* conv) {
  if (conv == nullptr) conv = getDefaultConverter();
  QRXStringRep* r = mvRep;
  const uint32_t units = r->cacheLen / 2;
  // Sized for the worst case: 10 units at up to 3 bytes each need capacity(30), which is 32.
  const uint32_t needed = QRXStringRep::capacity(qrxConvMaxCharSize(conv) * units);
  if (QRXStringRep::capacity(r->len) < needed) {
    char* fresh = new char[needed];
    // A text inside the rep's block is simply left unused; its memory goes when the rep does.
    if (r->ownsText == 1) delete[] r->text;
    r->text = fresh;
    r->ownsText = 1;
  }
  int ok = 1;
  int32_t produced = qrxConvFromUnits(conv, reinterpret_cast<const UChar*>(r->cache), units, r->text, needed);
  if (produced < 0) {
    ok = 0;
    produced = 0;
  }
  r->text[produced] = '\0';
  r->len = qrxStrlen(r->text);
  return ok;
}

// With adopt set, units must come from new char[] with room for n + 1 units, and it is taken over
// even when n is 0. Otherwise the units are copied, so they may point into the cache of another
// string, as substr does.
QRXString QRXString::repFromUCS(const UChar* units, uint32_t n, int bigEndian, UConverter* conv,
                                int adopt) {
  // Both buffers are the new rep's once it exists; until then they are
  // freed when memory runs out.
  std::unique_ptr<char[]> cacheBuf(adopt ? reinterpret_cast<char*>(const_cast<UChar*>(units)) : nullptr);
  if (n == 0) return QRXString();
  if (conv == nullptr) conv = getDefaultConverter();
  if (!adopt) {
    cacheBuf.reset(new char[QRXStringRep::capacity(2 * n)]);
    std::memcpy(cacheBuf.get(), units, 2 * n);
  }
  if (bigEndian) swapUnits(cacheBuf.get(), n);
  reinterpret_cast<UChar*>(cacheBuf.get())[n] = 0;
  const uint32_t cap = QRXStringRep::capacity(qrxConvMaxCharSize(conv) * n);
  std::unique_ptr<char[]> text(new char[cap]);
  int32_t produced = qrxConvFromUnits(conv, reinterpret_cast<const UChar*>(cacheBuf.get()), n, text.get(), cap);
  if (produced < 0) produced = 0;
  text[produced] = '\0';
  // The buffers are passed with get and released only afterwards: if this allocation throws, both
  // are still freed.
  QRXStringRep* rep =
      new QRXStringRep(qrxStrlen(text.get()), text.get(), 2 * n, cacheBuf.get(), QRX_CACHE_UTF16LE, 1);
  text.release();
  cacheBuf.release();
  return QRXString(rep);
}

// Makes the units the new content, cache first and bytes from it. The units must not lie in this
// string's own cache, which may be freed here before they are copied; callers pass the buffer of a
// separate UnicodeString.
void QRXString::setUnits(const UChar* units, uint32_t n) {
  if (n == 0) {
    *this = QRXString();
    return;
  }
  makeRepUnshared(0);
  QRXStringRep* r = mvRep;
  // One unit is set aside for the terminator: a 16-byte cache takes 16 / 2 - 1 = 7 units.
  if (r->cache == nullptr || r->cacheKind == QRX_CACHE_NONE ||
      n > QRXStringRep::capacity(r->cacheLen) / 2 - 1) {
    r->resizeCache(2 * n);
  }
  std::memcpy(r->cache, units, 2 * n);
  reinterpret_cast<UChar*>(r->cache)[n] = 0;
  r->cacheLen = 2 * n;
  r->cacheKind = QRX_CACHE_UTF16LE;
  repFromCache(nullptr);
}

// Fills the cache of s if need be and gives its unit count. The pointer has the lifetime described
// at repCacheUCS.
uint32_t QRXString::unitsOf(const QRXString& s, const UChar*& units) const {
  units = s.repCacheUCS(nullptr);
  return s.mvRep == QRXStringRep::cvEmpty ? 0 : s.mvRep->cacheLen / 2;
}

uint32_t QRXString::ulength() const {
  const UChar* u;
  // Units, not characters: one outside the Basic Multilingual Plane counts as two.
  return unitsOf(*this, u);
}

// --- character operations -----------------------------------------------------

namespace {

uint32_t findUnits(const UChar* hay, uint32_t n, const UChar* needle, uint32_t m, uint32_t start) {
  // An empty needle is never found, which also keeps the loop in occurrencesOf, stepping by m,
  // from standing still.
  if (m == 0 || m > n) return QRXString::npos;
  for (uint32_t i = start; i + m <= n; ++i) {
    if (hay[i] == needle[0] && std::memcmp(hay + i, needle, 2 * m) == 0) return i;
  }
  return QRXString::npos;
}

}  // namespace

uint32_t QRXString::find(const QRXString& s, uint32_t start) const {
  const UChar* hay;
  const uint32_t n = unitsOf(*this, hay);
  const UChar* needle;
  const uint32_t m = unitsOf(s, needle);
  // The needle may share this representation's cache; re-read the haystack.
  unitsOf(*this, hay);
  // The limit on start keeps i + m from wrapping round to a small number.
  return findUnits(hay, n, needle, m, std::min(start, n));
}

uint32_t QRXString::find(char ch, uint32_t start) const { return find(QRXString(&ch, 1), start); }

uint32_t QRXString::occurrencesOf(const QRXString& s) const {
  const UChar* hay;
  const uint32_t n = unitsOf(*this, hay);
  const UChar* needle;
  const uint32_t m = unitsOf(s, needle);
  unitsOf(*this, hay);
  uint32_t count = 0;
  // Resuming behind the match counts without overlap: "aa" occurs twice in "aaaa".
  for (uint32_t pos = findUnits(hay, n, needle, m, 0); pos != npos;
       pos = findUnits(hay, n, needle, m, pos + m)) {
    ++count;
  }
  return count;
}

QRXString QRXString::substr(uint32_t pos, uint32_t n) const {
  const UChar* u;
  const uint32_t total = unitsOf(*this, u);
  if (pos >= total) return QRXString();
  // Comparing with what is left avoids the sum pos + n, which would overflow for npos.
  const uint32_t count = std::min(n, total - pos);
  return repFromUCS(u + pos, count, 0, nullptr, 0);
}

QRXString& QRXString::insert(uint32_t pos, const QRXString& s) {
  if (s.empty()) return *this;
  const UChar* u;
  const uint32_t n = unitsOf(*this, u);
  // UnicodeString copies the units, so s may be this string and setUnits may replace the cache
  // later.
  icu::UnicodeString edit(u, static_cast<int32_t>(n));
  const UChar* su;
  const uint32_t sn = unitsOf(s, su);
  edit.insert(static_cast<int32_t>(std::min(pos, n)), su, 0, static_cast<int32_t>(sn));
  setUnits(edit.getBuffer(), static_cast<uint32_t>(edit.length()));
  return *this;
}

QRXString& QRXString::insert(uint32_t pos, uint32_t n, char ch) { return insert(pos, QRXString(n, ch)); }

QRXString& QRXString::replace(uint32_t pos, uint32_t n, const QRXString& s) {
  if (s.empty() && n == 0) return *this;
  const UChar* u;
  const uint32_t total = unitsOf(*this, u);
  icu::UnicodeString edit(u, static_cast<int32_t>(total));
  const UChar* su;
  const uint32_t sn = unitsOf(s, su);
  // A position behind the end appends, and the cut stops at the end: with 5 units, pos 3 and n 10,
  // two units go.
  const uint32_t p = std::min(pos, total);
  const uint32_t cut = std::min(n, total - p);
  edit.replace(static_cast<int32_t>(p), static_cast<int32_t>(cut), su, 0, static_cast<int32_t>(sn));
  setUnits(edit.getBuffer(), static_cast<uint32_t>(edit.length()));
  return *this;
}

QRXString& QRXString::change(const QRXString& from, const QRXString& to) {
  const UChar* fu;
  const uint32_t fn = unitsOf(from, fu);
  if (fn == 0) return *this;
  const UChar* u;
  const uint32_t n = unitsOf(*this, u);
  const UChar* tu;
  const uint32_t tn = unitsOf(to, tu);
  unitsOf(from, fu);
  unitsOf(*this, u);
  // Replacing left to right and resuming after the inserted text is the same
  // as copying the original with every match swapped.
  icu::UnicodeString out;
  uint32_t copied = 0;
  bool found = false;
  // The search runs over the original units, so inserted text is never matched again: changing "a"
  // to "aa" comes to an end, and "aa" to "b" turns "aaa" into "ba".
  for (uint32_t pos = findUnits(u, n, fu, fn, 0); pos != npos; pos = findUnits(u, n, fu, fn, pos + fn)) {
    out.append(u, static_cast<int32_t>(copied), static_cast<int32_t>(pos - copied));
    out.append(tu, 0, static_cast<int32_t>(tn));
    copied = pos + fn;
    found = true;
  }
  if (!found) return *this;
  out.append(u, static_cast<int32_t>(copied), static_cast<int32_t>(n - copied));
  setUnits(out.getBuffer(), static_cast<uint32_t>(out.length()));
  return *this;
}

namespace {

uint32_t leadingBlankUnits(const UChar* u, uint32_t n) {
  uint32_t i = 0;
  while (i < n) {
    uint32_t next = i;
    UChar32 c;
    // Reads a whole code point, so that i never stops between the halves of a surrogate pair.
    U16_NEXT(u, next, n, c);
    if (!isBlank(c)) break;
    i = next;
  }
  return i;
}

uint32_t keptUnitsBeforeTrailingBlanks(const UChar* u, uint32_t n) {
  uint32_t i = n;
  while (i > 0) {
    uint32_t prev = i;
    UChar32 c;
    U16_PREV(u, 0, prev, c);
    if (!isBlank(c)) break;
    i = prev;
  }
  return i;
}

}  // namespace

QRXString& QRXString::stripLeadingBlanks() {
  const UChar* u;
  const uint32_t n = unitsOf(*this, u);
  const uint32_t count = leadingBlankUnits(u, n);
  if (count == 0) return *this;
  if (count == n) return *this = QRXString();
  // The cache is kept in the copy, which saves converting the bytes again; the next line makes it
  // only if it is missing.
  makeRepUnshared(1);
  repCacheUCS(nullptr);
  // The extra unit is the terminator: with 5 units and 2 blanks, 4 units move and cacheLen falls
  // from 10 to 6.
  mvRep->moveFrontU(count, n - count + 1, 0);
  repFromCache(nullptr);
  return *this;
}

QRXString& QRXString::stripTrailingBlanks() {
  const UChar* u;
  const uint32_t n = unitsOf(*this, u);
  const uint32_t kept = keptUnitsBeforeTrailingBlanks(u, n);
  if (kept == n) return *this;
  if (kept == 0) return *this = QRXString();
  makeRepUnshared(1);
  repCacheUCS(nullptr);
  // Cutting needs no move: a terminator and a shorter cacheLen suffice, and the bytes are then
  // made anew because the byte length of the blanks is not known.
  reinterpret_cast<UChar*>(mvRep->cache)[kept] = 0;
  mvRep->cacheLen = 2 * kept;
  repFromCache(nullptr);
  return *this;
}

QRXString& QRXString::stripBlanks() {
  stripLeadingBlanks();
  return stripTrailingBlanks();
}

namespace {

// Calls f(begin, end) for every word of the units; stops when f returns false.
template <class F>
void forEachWord(const UChar* u, uint32_t n, F f) {
  // The end given to f is exclusive: " ab c" yields (1, 3) and (4, 5).
  uint32_t i = 0;
  while (i < n) {
    uint32_t next = i;
    UChar32 c;
    U16_NEXT(u, next, n, c);
    if (isBlank(c)) {
      i = next;
      continue;
    }
    const uint32_t begin = i;
    i = next;
    while (i < n) {
      next = i;
      U16_NEXT(u, next, n, c);
      if (isBlank(c)) break;
      i = next;
    }
    if (!f(begin, i)) return;
  }
}

}  // namespace

uint32_t QRXString::numWords() const {
  const UChar* u;
  const uint32_t n = unitsOf(*this, u);
  uint32_t count = 0;
  forEachWord(u, n, [&](uint32_t, uint32_t) {
    ++count;
    return true;
  });
  return count;
}

// Words count from 1; 0 or a number beyond the last word gives an empty string.
QRXString QRXString::word(uint32_t n) const {
  if (n == 0) return QRXString();
  const UChar* u;
  const uint32_t total = unitsOf(*this, u);
  uint32_t seen = 0, from = 0, to = 0;
  forEachWord(u, total, [&](uint32_t b, uint32_t e) {
    if (++seen == n) {
      from = b;
      to = e;
      return false;
    }
    return true;
  });
  if (seen != n) return QRXString();
  return repFromUCS(u + from, to - from, 0, nullptr, 0);
}

QRXString& QRXString::toUpper(const QRXLocale& locale) {
  const UChar* u;
  const uint32_t n = unitsOf(*this, u);
  if (n == 0) return *this;
  icu::UnicodeString edit(u, static_cast<int32_t>(n));
  edit.toUpper(locale.getLocale());
  // Upper case can be longer than the original, as ß becomes SS, so the result goes through
  // setUnits rather than being written in place.
  setUnits(edit.getBuffer(), static_cast<uint32_t>(edit.length()));
  return *this;
}

QRXString& QRXString::toUpper() { return toUpper(getDefaultLocale()); }

int QRXString::icompare(const QRXString& s, const QRXLocale& locale) const {
  // Separate copies, so that neither operand changes; the result is the signed byte order of the
  // two upper-case texts.
  QRXString a(c_str(), length());
  QRXString b(s.c_str(), s.length());
  a.toUpper(locale);
  b.toUpper(locale);
  return a.compare(b);
}

// The width n counts bytes, but the cut falls between units, so that no converted character is
// left half.
QRXString& QRXString::leftJustify(uint32_t n, char ch) {
  if (mvRep->len > n) {
    const UChar* u;
    const uint32_t total = unitsOf(*this, u);
    UConverter* conv = getDefaultConverter();
    // The largest unit count not above n whose bytes fit into n.
    uint32_t lo = 0, hi = std::min(n, total);
    while (lo < hi) {
      // Rounded up: with lo 3 and hi 4, rounding down would try 3 again and again.
      const uint32_t mid = lo + (hi - lo + 1) / 2;
      if (qrxConvFromUnits(conv, u, mid, nullptr, 0) <= static_cast<int32_t>(n))
        lo = mid;
      else
        hi = mid - 1;
    }
    icu::UnicodeString kept(u, static_cast<int32_t>(lo));
    setUnits(kept.getBuffer(), lo);
  }
  // Also fills up after a cut: with n 3 and characters of two bytes, one character stays and one
  // ch follows.
  if (mvRep->len < n) append(n - mvRep->len, ch);
  return *this;
}

// --- streams ------------------------------------------------------------------

std::istream& operator>>(std::istream& in, QRXString& s) {
  s = QRXString();
  // The sentry skips leading white space if the stream is set to do so; s is already empty should
  // it fail.
  std::istream::sentry ok(in);
  if (!ok) return in;
  const std::streamsize width = in.width();
  std::string buf;
  int c;
  // The width works as for a char array and leaves a place for the terminator: a width of 5 reads
  // at most 4 bytes.
  while ((width <= 0 || static_cast<std::streamsize>(buf.size()) < width - 1) &&
         (c = in.peek()) != std::char_traits<char>::eof() && !std::isspace(static_cast<char>(c), in.getloc())) {
    buf.push_back(static_cast<char>(in.get()));
  }
  if (in.peek() == std::char_traits<char>::eof()) in.setstate(std::ios::eofbit);
  in.width(0);
  s = QRXString(buf.data(), static_cast<uint32_t>(buf.size()));
  return in;
}

std::istream& getline(std::istream& in, QRXString& s, char delim) {
  s = QRXString();
  std::string buf;
  char c;
  // The delimiter is consumed but not stored. Text behind the last delimiter still reaches s,
  // though the get that met the end has set failbit.
  while (in.get(c)) {
    if (c == delim) break;
    buf.push_back(c);
  }
  s = QRXString(buf.data(), static_cast<uint32_t>(buf.size()));
  return in;
}

// --- word iterators -----------------------------------------------------------

QRXString::WordIterator::WordIterator(const QRXString& s)
    : mvPos(0), mvUnits(nullptr), mvCount(0), mvConverter(QRXString::getDefaultConverter()) {
  // The units are not copied: mvUnits points into the cache of the rep of s, which must live on
  // unchanged as long as the iterator is used.
  mvCount = s.unitsOf(s, mvUnits);
  skipBlanks();
}

QRXString::WordIterator::~WordIterator() {}

// Keeps mvPos at the start of a word or at mvCount. Testing single units is enough, since no
// white-space character needs a surrogate pair.
void QRXString::WordIterator::skipBlanks() {
  while (mvPos < static_cast<int32_t>(mvCount) && isBlank(mvUnits[mvPos])) ++mvPos;
}

QRXString QRXString::WordIterator::wordFrom(uint32_t begin, uint32_t end) const {
  return QRXString::repFromUCS(mvUnits + begin, end - begin, 0, mvConverter, 0);
}

void QRXString::WordIterator::reset() {
  mvPos = 0;
  skipBlanks();
}

QRXString QRXString::WordIterator::next() {
  if (!hasNext()) return QRXString();
  const uint32_t begin = static_cast<uint32_t>(mvPos);
  while (mvPos < static_cast<int32_t>(mvCount) && !isBlank(mvUnits[mvPos])) ++mvPos;
  QRXString w = wordFrom(begin, static_cast<uint32_t>(mvPos));
  skipBlanks();
  return w;
}

// The qualified call splits at blanks even for an object of a derived class. The caller frees the
// copy with delete[].
char* QRXString::WordIterator::createNextWord() { return qrxNewStr(WordIterator::next().c_str()); }

QRXString QRXString::QuotedStringIterator::next() {
  if (!hasNext() || mvUnits[mvPos] != u'"') return WordIterator::next();
  const uint32_t begin = static_cast<uint32_t>(mvPos) + 1;
  uint32_t i = begin;
  bool escaped = false;
  // At the first step mvUnits[i - 1] is the opening quote, so an empty pair of quotes ends at
  // once. Without a closing quote the word runs to the end of the units.
  while (i < mvCount && !(mvUnits[i] == u'"' && mvUnits[i - 1] != u'\\')) {
    if (mvUnits[i] == u'"') escaped = true;
    ++i;
  }
  const uint32_t end = i;
  mvPos = static_cast<int32_t>(i < mvCount ? i + 1 : i);
  skipBlanks();
  if (!escaped) return wordFrom(begin, end);
  icu::UnicodeString w;
  for (uint32_t k = begin; k < end; ++k) {
    // Only a backslash right before a quote is dropped: a\"b becomes a"b, while a\b stays as it
    // is.
    if (mvUnits[k] == u'\\' && k + 1 < end && mvUnits[k + 1] == u'"') continue;
    w.append(mvUnits[k]);
  }
  return QRXString::repFromUCS(w.getBuffer(), static_cast<uint32_t>(w.length()), 0, mvConverter, 0);
}

char* QRXString::QuotedStringIterator::createNextWord() { return qrxNewStr(next().c_str()); }

// --- texts ----------------------------------------------------------------------

int qrxStrcmp(const char* a, const char* b) {
  const int r = std::strcmp(a, b);  // strcmp compares as unsigned char
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// The text must not be null, as strlen reads it at once; the copy is made with new[], so delete[]
// has to free it.
char* qrxNewStr(const char* text) {
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}
