// QRXString: the text type of the whole system.
//
// A QRXString is a value: copies share one reference-counted QRXStringRep and
// a string that is about to change first takes a representation of its own
// (copy on write). The text is a NUL-terminated byte string in the calling
// thread's default code page. Beside the bytes, the representation caches a
// UTF-16 or UTF-8 form of the same text, built on demand.
//
// Byte operations (length, append, compare, c_str, indexing) count bytes.
// Character operations (ulength, find, substr, insert, replace, change, the
// word and blank functions, toUpper, leftJustify) work on UTF-16 code units
// built with the thread's default converter, and positions given to or
// returned by them are code units.
//
// Thread safety: a string and every copy sharing its representation belong to
// one thread at a time (even const operations may fill the cache). The one
// shared empty representation is safe to use from every thread. The converter
// and locale registries (static members below) are guarded by the converter
// mutex.
#ifndef QRX_STRING_H
#define QRX_STRING_H

#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <new>

#include <unicode/utypes.h>

#include "qrxexport.h"

struct UConverter;
class QRXLocale;
class QRXUESCAPE;

// Kind of the second form a representation caches.
enum QRXCachedStringRep : int32_t {
  QRX_CACHE_NONE = 0,
  QRX_CACHE_UTF8 = 1,
  QRX_CACHE_UTF16BE = 3,
  QRX_CACHE_UTF16LE = 4
};

// Thrown by the kernel's new-handler when memory runs out.
class QRX_EXPORT QRXMemoryException : public std::bad_alloc {
 public:
  QRXMemoryException() noexcept {}
  QRXMemoryException(const QRXMemoryException& other) noexcept : std::bad_alloc(other) {}
  QRXMemoryException& operator=(const QRXMemoryException& other) noexcept {
    std::bad_alloc::operator=(other);
    return *this;
  }
  ~QRXMemoryException() override;
  const char* what() const noexcept override;
};

// Owns an array allocated with new[].
template <class T>
class qrxAutoPtrArr {
 public:
  explicit qrxAutoPtrArr(T* p = nullptr) : mvPtr(p) {}
  ~qrxAutoPtrArr() { delete[] mvPtr; }
  qrxAutoPtrArr(const qrxAutoPtrArr&) = delete;
  qrxAutoPtrArr& operator=(const qrxAutoPtrArr&) = delete;
  T* get() const { return mvPtr; }
  T& operator[](size_t i) const { return mvPtr[i]; }
  T* release() {
    T* p = mvPtr;
    mvPtr = nullptr;
    return p;
  }
  void reset(T* p = nullptr) {
    if (p != mvPtr) {
      delete[] mvPtr;
      mvPtr = p;
    }
  }

 private:
  T* mvPtr;
};

// Owns one object allocated with new. Copying transfers ownership, as the
// callers of the kernel expect; the source is left empty.
template <class T>
class qrxAutoPtr {
 public:
  explicit qrxAutoPtr(T* p = nullptr) : mvPtr(p) {}
  qrxAutoPtr(qrxAutoPtr& other) : mvPtr(other.release()) {}
  qrxAutoPtr(qrxAutoPtr&& other) noexcept : mvPtr(other.release()) {}
  ~qrxAutoPtr() { delete mvPtr; }
  qrxAutoPtr& operator=(qrxAutoPtr& other) {
    reset(other.release());
    return *this;
  }
  qrxAutoPtr& operator=(qrxAutoPtr&& other) noexcept {
    reset(other.release());
    return *this;
  }
  T* get() const { return mvPtr; }
  T& operator*() const { return *mvPtr; }
  T* operator->() const { return mvPtr; }
  T* release() {
    T* p = mvPtr;
    mvPtr = nullptr;
    return p;
  }
  void reset(T* p = nullptr) {
    if (p != mvPtr) {
      T* old = mvPtr;
      mvPtr = p;
      delete old;
    }
  }

 private:
  T* mvPtr;
};

// Encoding tags: each selects a QRXString constructor for a text in its
// encoding. Native UTF-16 is little-endian on every supported host.
struct QRXUTF8ptr {
  explicit QRXUTF8ptr(const char* p) : ptr(p) {}
  const char* ptr;
};
struct QRXUTF16ptr {
  explicit QRXUTF16ptr(const UChar* p) : ptr(p) {}
  const UChar* ptr;
};
struct QRXUTF16LEptr {
  explicit QRXUTF16LEptr(const UChar* p) : ptr(p) {}
  const UChar* ptr;
};
struct QRXUTF16BEptr {
  explicit QRXUTF16BEptr(const UChar* p) : ptr(p) {}
  const UChar* ptr;
};

// The shared representation. Plain structure; fields as the stored layout of
// the system describes them. A linked text (ownsText 0) lies in a caller's
// buffer and is never changed in place.
struct QRX_EXPORT QRXStringRep {
  int32_t refCount;
  int32_t ownsText;
  uint32_t len;
  char* text;
  uint32_t cacheLen;
  char* cache;
  QRXCachedStringRep cacheKind;

  QRXStringRep() : len(0) {}
  explicit QRXStringRep(uint32_t n);
  QRXStringRep(const QRXStringRep& other, int keepCache);
  QRXStringRep(uint32_t length, char* txt, uint32_t cacheLength, char* cacheBuf,
               QRXCachedStringRep kind, int owns);
  QRXStringRep& operator=(const QRXStringRep& other) = default;

  void addRef();
  void removeRef();

  // Smallest power of two that is at least 16 and at least n + 1.
  static uint32_t capacity(uint32_t n);
  static QRXStringRep* emptyStringRep();
  static QRXStringRep* cvEmpty;

  uint32_t length() const { return len; }
  void replace(uint32_t pos, uint32_t n, const char* src, uint32_t srcPos);
  void replace(uint32_t pos, uint32_t n, char ch);
  void moveBack(uint32_t from, uint32_t n, uint32_t to);
  void moveFront(uint32_t from, uint32_t n, uint32_t to);
  void moveFrontU(uint32_t from, uint32_t n, uint32_t to);
  // Signed-byte lexicographic order; -1, 0 or 1.
  int compare(const QRXStringRep& other) const;
  // Makes the cache hold at least capacity(n) bytes; old content is lost.
  void resizeCache(uint32_t n);
};

class QRX_EXPORT QRXString {
 public:
  static constexpr uint32_t npos = 0xFFFFFFFFu;

  // --- construction -------------------------------------------------------
  QRXString();
  QRXString(const char* text);
  QRXString(const char* bytes, uint32_t n);
  QRXString(uint32_t n, char ch);
  QRXString(const QRXString& s);
  QRXString(const QRXString& s, uint32_t pos, uint32_t n);
  QRXString(QRXUTF8ptr text, UConverter* conv = nullptr);
  QRXString(QRXUTF8ptr text, uint32_t n, UConverter* conv = nullptr);
  QRXString(QRXUTF16ptr text, UConverter* conv = nullptr);
  QRXString(QRXUTF16ptr text, uint32_t n, UConverter* conv = nullptr);
  QRXString(QRXUTF16LEptr text, UConverter* conv = nullptr);
  QRXString(QRXUTF16LEptr text, uint32_t n, UConverter* conv = nullptr);
  QRXString(QRXUTF16BEptr text, UConverter* conv = nullptr);
  // Requires with adopt 1: text was allocated with new UChar[n + 1].
  QRXString(QRXUTF16BEptr text, uint32_t n, UConverter* conv = nullptr, int adopt = 0);
  QRXString(QRXUESCAPE& text, UConverter* conv = nullptr);
  ~QRXString();

  // A constant string over buf without a copy. Requires: buf outlives the
  // string and every copy of it, and stays unchanged.
  static QRXString linkBuffer(const char* buf);
  static QRXString linkBuffer(const char* buf, uint32_t n);

  QRXString& operator=(const QRXString& s);
  QRXString& operator=(char ch);

  // --- access and byte operations -----------------------------------------
  uint32_t length() const { return mvRep->len; }
  uint32_t size() const { return mvRep->len; }
  uint32_t ulength() const;
  int empty() const { return mvRep->len == 0; }
  const char* c_str() const { return mvRep->text; }
  operator const char*() const { return mvRep->text; }
  const unsigned char* asSQLCHAR() const {
    return reinterpret_cast<const unsigned char*>(mvRep->text);
  }
  char operator[](uint32_t i) const { return mvRep->text[i]; }
  char operator[](int i) const { return mvRep->text[i]; }

  QRXString& append(const QRXString& s);
  QRXString& append(uint32_t n, char ch);
  QRXString& operator+=(const QRXString& s) { return append(s); }
  QRXString& operator+=(const char* s) { return append(QRXString(s)); }
  QRXString& operator+=(char ch) { return append(1, ch); }

  int compare(const QRXString& s) const;
  int startsWith(const QRXString& s) const;

  // --- character operations (UTF-16 code units) ---------------------------
  uint32_t find(const QRXString& s, uint32_t start = 0) const;
  uint32_t find(char ch, uint32_t start = 0) const;
  uint32_t occurrencesOf(const QRXString& s) const;
  // Requires: pos <= ulength().
  QRXString substr(uint32_t pos, uint32_t n = npos) const;
  QRXString& insert(uint32_t pos, const QRXString& s);
  QRXString& insert(uint32_t pos, uint32_t n, char ch);
  QRXString& replace(uint32_t pos, uint32_t n, const QRXString& s);
  QRXString& change(const QRXString& from, const QRXString& to);
  QRXString& stripLeadingBlanks();
  QRXString& stripTrailingBlanks();
  QRXString& stripBlanks();
  uint32_t numWords() const;
  QRXString word(uint32_t n) const;
  QRXString& toUpper(const QRXLocale& locale);
  QRXString& toUpper();  // the thread's default locale
  int icompare(const QRXString& s, const QRXLocale& locale) const;
  QRXString& leftJustify(uint32_t n, char ch = ' ');

  // --- conversions (a null converter means the thread's default) ----------
  const UChar* asUTF16(UConverter* conv = nullptr) const;
  const UChar* asUTF16LE(UConverter* conv = nullptr) const;
  const UChar* asUTF16BE(UConverter* conv = nullptr) const;
  const char* asUTF8(UConverter* conv = nullptr) const;
  static QRXString fromUnicodeChar(UChar unit, UConverter* conv = nullptr);
  // status 1 on success, 0 on failure.
  static QRXString fromCodepage(const char* bytes, int& status, UConverter* conv);
  static QRXString fromCodepage(const char* bytes, int& status, const QRXString& name);
  QRXString toCodepage(int& status, UConverter* conv) const;
  QRXString toCodepage(int& status, const QRXString& name) const;

  // --- converters and locales of the calling thread -----------------------
  static UConverter* createConverter(int codePage);
  static UConverter* createConverter(const QRXString& name);
  static UConverter* createConverter(const char* name) { return createConverter(QRXString(name)); }
  static void deleteConverter(UConverter* conv);
  static QRXString getConverterName(UConverter* conv);
  static UConverter* getDefaultConverter();
  static void setDefaultConverter(UConverter* conv);
  // 0, or -2 when the converter cannot be created (the thread keeps its own).
  static short setDefaultConverter(int codePage);
  static short setDefaultConverter(const QRXString& name);
  static short setDefaultConverter(const char* name) { return setDefaultConverter(QRXString(name)); }
  static UConverter* temporarilyReplaceDefaultConverter(short& status, int codePage);
  static QRXLocale& getDefaultLocale();
  static short setDefaultLocale(const QRXString& language, const QRXString& country);
  static uint32_t wcslen(const UChar* units);

  // Word iterators over the string's UTF-16 form. Requires: the string lives
  // and stays unchanged while the iterator is used.
  class QRX_EXPORT WordIterator {
   public:
    explicit WordIterator(const QRXString& s);
    virtual ~WordIterator();
    int hasNext() const { return mvPos < static_cast<int32_t>(mvCount); }
    virtual QRXString next();
    // A new[] text the caller deletes with delete[].
    virtual char* createNextWord();
    void reset();

   protected:
    void skipBlanks();
    QRXString wordFrom(uint32_t begin, uint32_t end) const;
    int32_t mvPos;
    const UChar* mvUnits;
    uint32_t mvCount;
    UConverter* mvConverter;
  };

  class QRX_EXPORT QuotedStringIterator : public WordIterator {
   public:
    explicit QuotedStringIterator(const QRXString& s) : WordIterator(s) {}
    QRXString next() override;
    char* createNextWord() override;
  };

  // Process-wide clean-up: closes every thread's converter and locale.
  class QRX_EXPORT SingletonCleanup {
   public:
    SingletonCleanup() {}
    ~SingletonCleanup();
  };
  static SingletonCleanup cvCleanup;

  // --- number and date text (kernel/QRXNumberText.cpp) --------------------
  // Writers. A status of 0 comes with the empty string. precision counts
  // significant digits, width the characters of the whole text.
  static QRXString fromRealC(double v, int& status, uint32_t precision, uint32_t width);
  static QRXString fromRealNLS(double v, int& status, const QRXLocale& locale,
                               uint32_t precision, uint32_t width);
  // Fixed notation with precision decimals.
  static QRXString fromRealCDecimal(double v, uint32_t precision);
  static QRXString fromRealNLSDecimal(double v, const QRXLocale& locale, uint32_t precision);
  static QRXString fromInt(int32_t value);
  static QRXString fromSmallInt(short value);
  static QRXString fromNumber(uint32_t value);
  // "yyyy-mm-dd" of a day number (day 0 = 0001-01-01).
  static QRXString fromDateC(double day);
  // "hh:mm:ss" with up to six fraction digits as precision and width allow.
  static QRXString fromTimeC(double seconds, int& status, uint32_t precision, uint32_t width);
  // The date, "T" and the time of a time stamp.
  static QRXString fromTimestampC(double stamp, int& status, uint32_t precision, uint32_t width);

  // Readers: status 1 valid, 0 not; the text is not changed.
  int32_t asInteger(int& status) const;
  short asSmallInt(int& status) const;  // low 16 bits of asInteger
  // A whole decimal number 0 .. 4294967295 with nothing after it, not even a blank.
  uint32_t asNumber(int& status) const;
  double asRealC(int& status) const;
  double asDoubleC(int& status) const;
  double asRealNLS(int& status, const QRXLocale& locale) const;
  double asDoubleNLS(int& status, const QRXLocale& locale) const;
  // Day number of "yyyy-mm-dd"; status 0 and 1 when the text is not a date.
  double asDateC(int& status) const;
  // Seconds of "hh:mm:ss[.f]" or "hh.mm.ss[.f]"; status 0 and 0 otherwise.
  double asTimeC(int& status) const;
  // "date" "T" "time", or the database form "date" "-" "time".
  double asTimestampC(int& status) const;
  // Writes single bytes (and so reaches into the representation).
  friend class IString;

 private:
  explicit QRXString(QRXStringRep* rep) : mvRep(rep) {}
  void makeRepUnshared(int keepCache);
  // Builds the little-endian UTF-16 cache; returns its units.
  const UChar* repCacheUCS(UConverter* conv) const;
  // Rebuilds the bytes from the UTF-16 cache; 1 on success.
  int repFromCache(UConverter* conv);
  static QRXString repFromUCS(const UChar* units, uint32_t n, int bigEndian, UConverter* conv,
                              int adopt);
  // Replaces the UTF-16 form by units[0..n) and rebuilds the bytes.
  void setUnits(const UChar* units, uint32_t n);
  static QRXString fromUTF8(const char* text, uint32_t n, UConverter* conv);
  static QRXString fromUTF16(const UChar* units, uint32_t n, UConverter* conv);
  uint32_t unitsOf(const QRXString& s, const UChar*& units) const;

  QRXStringRep* mvRep;
};

QRX_EXPORT QRXString operator+(const QRXString& a, const QRXString& b);
QRX_EXPORT QRXString operator+(const QRXString& a, const char* b);
QRX_EXPORT QRXString operator+(const char* a, const QRXString& b);

// Equal to a text byte for byte (null is the empty text), without a string
// object for the text.
inline bool qrxEqualsText(const QRXString& a, const char* b) {
  const size_t n = b != nullptr ? std::strlen(b) : 0;
  return a.length() == n && (n == 0 || std::memcmp(a.c_str(), b, n) == 0);
}

inline bool operator==(const QRXString& a, const QRXString& b) { return a.compare(b) == 0; }
inline bool operator==(const QRXString& a, const char* b) { return qrxEqualsText(a, b); }
inline bool operator==(const char* a, const QRXString& b) { return qrxEqualsText(b, a); }
inline bool operator!=(const QRXString& a, const QRXString& b) { return a.compare(b) != 0; }
inline bool operator!=(const QRXString& a, const char* b) { return !qrxEqualsText(a, b); }
inline bool operator!=(const char* a, const QRXString& b) { return !qrxEqualsText(b, a); }
inline bool operator<=(const QRXString& a, const char* b) { return a.compare(QRXString(b)) <= 0; }
inline bool operator>=(const QRXString& a, const QRXString& b) { return a.compare(b) >= 0; }
// Ordering for sorted containers; the same byte order as compare.
inline bool operator<(const QRXString& a, const QRXString& b) { return a.compare(b) < 0; }

QRX_EXPORT std::istream& operator>>(std::istream& in, QRXString& s);
QRX_EXPORT std::istream& getline(std::istream& in, QRXString& s, char delim = '\n');

// --- functions over NUL-terminated texts -----------------------------------
inline uint32_t qrxStrlen(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }
// Unsigned-byte comparison; -1, 0 or 1.
QRX_EXPORT int qrxStrcmp(const char* a, const char* b);
// A new[] copy the caller deletes with delete[].
QRX_EXPORT char* qrxNewStr(const char* text);
inline unsigned min(unsigned a, unsigned b) { return a < b ? a : b; }
inline const char* QRXTEXT(const char* text) { return text; }
inline char QRXCHARLITERAL(char c) { return c; }

#endif
