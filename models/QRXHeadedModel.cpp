#include "QRXHeadedModel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include <unicode/ucnv.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "QRXDMLogicalDataSpec.h"
#include "QRXModelFile.h"
#include "QRXModelTexts.h"
#include "QRXModelTrace.h"

using namespace qrxm;

namespace {

// Smallest stored part worth giving back when the compression room is
// much larger than what was used.
const size_t kShrinkSlack = 64 * 1024;

std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

bool writeAll(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A unit whose two bytes in memory are its UTF-16BE bytes.
inline UChar bigEndian(UChar u) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return u;
#else
  return static_cast<UChar>((u << 8) | (u >> 8));
#endif
}

bool isBlank(UChar u) { return u == 0x0009 || u == 0x0020; }

bool isBreakStart(UChar u) { return u == 0x000A || u == 0x000D; }

const uint64_t kOnes = 0x0101010101010101ull;
const uint64_t kHighs = 0x8080808080808080ull;

// Whether one of the eight bytes of w is zero.
inline bool anyZeroByte(uint64_t w) { return ((w - kOnes) & ~w & kHighs) != 0; }

// The first LF or CR in [p, end), or end.
const UChar* findBreak(const UChar* p, const UChar* end) { return std::find_if(p, end, isBreakStart); }
const unsigned char* findBreak(const unsigned char* p, const unsigned char* end) {
  // Eight bytes at a time: lines are tens of bytes long.
  for (; end - p >= 8; p += 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (anyZeroByte(w ^ (0x0A * kOnes)) || anyZeroByte(w ^ (0x0D * kOnes))) break;
  }
  while (p < end && *p != 0x0A && *p != 0x0D) ++p;
  return p;
}

// Eight ASCII bytes as their UTF-16BE units, in two words of four units.
inline void widenEight(uint64_t w, uint64_t out[2]) {
  for (int half = 0; half < 2; ++half) {
    uint64_t x = (w >> (32 * half)) & 0xFFFFFFFFull;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    out[1 - half] = x;  // the first byte went to the low end of w
#else
    out[half] = x << 8;
#endif
  }
}

#if defined(__SSE2__)
// Sixteen bytes at a time where the processor has the instructions.
inline __m128i load16(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline int breakMask(__m128i c) {
  return _mm_movemask_epi8(
      _mm_or_si128(_mm_cmpeq_epi8(c, _mm_set1_epi8(0x0A)), _mm_cmpeq_epi8(c, _mm_set1_epi8(0x0D))));
}

// Widens ASCII bytes from i on to UTF-16BE units at out[i] (a zero byte
// before each) up to the first LF or CR or until fewer than 16 bytes are
// left; gives that position. Units beyond it may be written too.
size_t widenToBreak(const unsigned char* u, size_t i, size_t m, UChar* out) {
  const __m128i zero = _mm_setzero_si128();
  for (; m - i >= 16; i += 16) {
    const __m128i c = load16(u + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(zero, c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(zero, c));
    const int breaks = breakMask(c);
    if (breaks != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(breaks)));
  }
  return i;
}
#endif

// The number of bytes at the start of p that are ASCII characters other
// than NUL: in UTF-8 each of them is the unit of its own value.
size_t asciiPrefix(const unsigned char* p, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; n - i >= 16; i += 16) {
    const __m128i c = load16(p + i);
    const int other = _mm_movemask_epi8(_mm_or_si128(c, _mm_cmpeq_epi8(c, _mm_setzero_si128())));
    if (other != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(other)));
  }
#endif
  for (; n - i >= 8; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    // A zero byte borrows into its own high bit, a byte of 0x80 or more has it.
    if ((((w - kOnes) | w) & kHighs) != 0) break;
  }
  while (i < n && p[i] != 0 && p[i] < 0x80) ++i;
  return i;
}

// Characters that follow a line break without the blank it becomes.
bool joinsWithoutBlank(UChar u) { return u == 0x003C || u == 0x2039 || u == 0x2329 || u == 0x3008; }

// Units converted or copied at a time.
const uint32_t kPieceUnits = 16384;

// Texts of this size and more get pages of their own.
const size_t kOwnPagesBytes = 1u << 20;

// An encoding told by the first bytes when the text declares none.
const char* sniffEncoding(const unsigned char* p, uint32_t n) {
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return "UTF-16BE";
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return "UTF-16LE";
  if (n >= 2 && p[0] == 0x00 && p[1] == 0x3C) return "UTF-16BE";
  if (n >= 2 && p[0] == 0x3C && p[1] == 0x00) return "UTF-16LE";
  return "UTF-8";
}

bool inRange(int32_t t, int32_t low, int32_t high) { return t >= low && t <= high; }

}  // namespace

void QRXHeadedModel::UnitsFree::operator()(UChar* units) const {
  if (bytes == 0)
    delete[] units;
  else
    ::munmap(units, bytes);
}

// A map that fails is exhaustion as a failed new[] is: the new-handler
// (which reports it and may free memory for another try), then
// std::bad_alloc.
QRXHeadedModel::Units QRXHeadedModel::newUnitsOrFail(size_t count) {
  const size_t bytes = 2 * count;
  if (bytes < kOwnPagesBytes) return Units(new UChar[count]);
  for (;;) {
    void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages != MAP_FAILED) return Units(static_cast<UChar*>(pages), UnitsFree(bytes));
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// As new (std::nothrow) fails: null once the new-handler has given up.
QRXHeadedModel::Units QRXHeadedModel::newUnits(size_t count) noexcept {
  try {
    return newUnitsOrFail(count);
  } catch (...) {
    return Units();
  }
}

// A text stripped of its line breaks as it comes in pieces: a line break
// (LF or CR LF), the blanks before it and the blanks and line breaks after
// it become one blank, or nothing before '<' (and its look-alikes) and at
// the end of the text. A CR without LF is text. The text is written as
// UTF-16BE: nothing written is read again.
class QRXHeadedModel::LineBreakStripper {
 public:
  // Room for units more units in all; false without memory.
  bool reserve(size_t units) {
    if (units + 2 <= mvCapacity) return true;
    Units bigger = newUnits(units + 2);
    if (!bigger) return false;
    if (mvWritten > 0) std::memcpy(bigger.get(), mvOut.get(), 2 * mvWritten);
    mvOut = std::move(bigger);
    mvCapacity = units + 2;
    return true;
  }

  // Units, or ASCII bytes taken as the units of their values.
  template <class Unit>
  bool feed(const Unit* u, size_t m) {
    // Stripping never lengthens a text: a piece adds at most its units and
    // what a CR held from the piece before gives.
    if (mvWritten + m + 2 > mvCapacity && !reserve(std::max(mvWritten + m, mvCapacity + mvCapacity / 2)))
      return false;
    size_t i = 0;
    if (mvHeldCR && m > 0) {
      mvHeldCR = false;
      if (u[0] == 0x000A) {
        lineBreak();
        i = 1;
      } else {
        loneCR();
      }
    }
    while (i < m) {
      if (mvSkipping) {
        i = skipSpaces(u, i, m);
        while (i < m) {
          const UChar c = static_cast<UChar>(u[i]);
          if (isBlank(c) || c == 0x000A) {
            ++i;
          } else if (c == 0x000D && i + 1 == m) {
            mvHeldCR = true;
            return true;
          } else if (c == 0x000D && u[i + 1] == 0x000A) {
            i += 2;
          } else {
            break;
          }
        }
        if (i >= m) return true;
        resume(static_cast<UChar>(u[i]));
      }
      i = copyToBreak(u, i, m);
      if (i >= m) return true;
      if (u[i] == 0x000A) {
        lineBreak();
        ++i;
      } else if (i + 1 == m) {
        mvHeldCR = true;
        return true;
      } else if (u[i + 1] == 0x000A) {
        lineBreak();
        i += 2;
      } else {
        put(0x000D);
        ++i;
      }
    }
    return true;
  }

  // The text, zero-terminated; null without memory (written tells the
  // length).
  Units finish(size_t& written) {
    written = mvWritten;
    if (!reserve(mvWritten + 2)) return nullptr;
    if (mvHeldCR) {
      mvHeldCR = false;
      loneCR();
      written = mvWritten;
    }
    mvOut[mvWritten] = 0;
    // The room was made for the unstripped text and is not cut to size: a
    // copy would hold the text twice at once, while the room never written
    // is never resident.
    mvCapacity = 0;
    mvWritten = 0;
    return std::move(mvOut);
  }

 private:
  void put(UChar c) {
    mvOut[mvWritten++] = bigEndian(c);
    mvTrailing = isBlank(c) ? mvTrailing + 1 : 0;
  }
  // Runs without line breaks are most of a text: found, then copied whole
  // (ASCII bytes with the vector instructions in one pass). Gives the
  // position of the break, or m.
  template <class Unit>
  size_t copyToBreak(const Unit* u, size_t i, size_t m) {
    size_t k = i;
#if defined(__SSE2__)
    if constexpr (sizeof(Unit) == 1) k = widenToBreak(u, i, m, mvOut.get() + mvWritten - i);
#endif
    const size_t done = k - i;
    k = static_cast<size_t>(findBreak(u + k, u + m) - u);
    copyRun(u + i, k - i, done);
    return k;
  }
  // The first done units are written already.
  template <class Unit>
  void copyRun(const Unit* run, size_t n, size_t done) {
    if (n == 0) return;
    UChar* out = mvOut.get() + mvWritten;
    size_t k = done;
    if constexpr (sizeof(Unit) == 1) {
      for (; n - k >= 8; k += 8) {
        uint64_t w, units[2];
        std::memcpy(&w, run + k, 8);
        widenEight(w, units);
        std::memcpy(out + k, units, 16);
      }
    }
    for (; k < n; ++k) out[k] = bigEndian(static_cast<UChar>(run[k]));
    mvWritten += n;
    size_t blanks = 0;
    while (blanks < n && isBlank(run[n - 1 - blanks])) ++blanks;
    mvTrailing = blanks == n ? mvTrailing + n : blanks;
  }
  // Past the spaces from i on, many ASCII bytes at a time: the indentation
  // after a line break (units are looked at one by one).
  static size_t skipSpaces(const UChar*, size_t i, size_t) { return i; }
  static size_t skipSpaces(const unsigned char* u, size_t i, size_t m) {
#if defined(__SSE2__)
    for (; m - i >= 16; i += 16) {
      const int spaces = _mm_movemask_epi8(_mm_cmpeq_epi8(load16(u + i), _mm_set1_epi8(0x20)));
      if (spaces != 0xFFFF) return i + static_cast<size_t>(__builtin_ctz(~static_cast<unsigned>(spaces)));
    }
#endif
    for (; m - i >= 8; i += 8) {
      uint64_t w;
      std::memcpy(&w, u + i, 8);
      if (w != 0x20 * kOnes) break;
    }
    return i;
  }
  // The blanks before a line break go with it.
  void lineBreak() {
    if (mvSkipping) return;
    mvWritten -= mvTrailing;
    mvTrailing = 0;
    mvSkipping = true;
  }
  // The first character after line breaks: the blank they became, unless
  // it joins without one.
  void resume(UChar next) {
    if (!joinsWithoutBlank(next)) mvOut[mvWritten++] = bigEndian(0x0020);
    mvTrailing = 0;
    mvSkipping = false;
  }
  void loneCR() {
    if (mvSkipping) resume(0x000D);
    put(0x000D);
  }

  Units mvOut;
  size_t mvCapacity = 0;
  size_t mvWritten = 0;
  // Blanks at the end of what was written since the last other character.
  size_t mvTrailing = 0;
  // After a line break, before the next character that is no blank.
  bool mvSkipping = false;
  // The last piece ended in a CR that an LF may follow.
  bool mvHeldCR = false;
};

// --- construction ------------------------------------------------------------------

QRXHeadedModel::QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                               const QRXLocale& locale, const QRXString& codePage,
                               const unsigned char* data, int32_t length, int copy)
    : QRXDMBase(rc, callType, callName, locale, codePage, QRXCallId()) {
  if (rc < 0) return;
  construct(rc, data, length, copy);
}

QRXHeadedModel::QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                               const QRXLocale& locale, const QRXString& codePage,
                               const unsigned char* data, int32_t length,
                               const QRXString& encoding, int copy)
    : QRXDMBase(rc, callType, callName, locale, codePage, QRXCallId()) {
  if (rc < 0) return;
  rc = setEncoding(encoding);
  if (rc < 0) return;
  construct(rc, data, length, copy);
}

QRXHeadedModel::QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                               const QRXLocale& locale, const QRXString& codePage,
                               const QRXString& fileName, const QRXString& encoding)
    : QRXDMBase(rc, callType, callName, locale, codePage, QRXCallId()) {
  if (rc < 0) return;
  if (!encoding.empty()) {
    rc = setEncoding(encoding);
    if (rc < 0) return;
  }
  try {
    rc = readDataFromFile(fileName);
  } catch (...) {
    freeInternalStructures();
    throw;
  }
}

QRXHeadedModel::QRXHeadedModel(short& rc, QRXCallType callType, const QRXString& callName,
                               const QRXLocale& locale, const QRXString& codePage,
                               const unsigned char* pmmlUTF16BE, int32_t length,
                               QRX_ResultType type, double version, const QRXString* name)
    : QRXDMBase(rc, callType, callName, locale, codePage, QRXCallId()) {
  if (rc < 0) return;
  qrxmTrace(QRXTRC_MOST, "Constructing from raw data with additional information");
  if (version > 2.0 && qrxmTraceOn(QRXTRC_MINIMUM))
    qrxmTrace(QRXTRC_MINIMUM, "WARNING: PMML version " + num(version) +
                                  " is higher than what we can handle");
  if (pmmlUTF16BE == nullptr || length <= 0) {
    exception(-2, QRX_MODELING, kMsgEmptyModel);
    rc = -1;
    return;
  }
  mvFacts.pmmlVersion = version;
  mvFacts.modelType = static_cast<int32_t>(type);
  if (name != nullptr) mvFacts.modelName = std::make_unique<QRXString>(*name);
  try {
    rc = buildFromUTF16BE(pmmlUTF16BE, static_cast<uint32_t>(length));
  } catch (...) {
    freeInternalStructures();
    throw;
  }
}

QRXHeadedModel::~QRXHeadedModel() {
  freeInternalStructures();
  qrxmTrace(QRXTRC_ALL, "Exiting destructor");
}

void QRXHeadedModel::freeInternalStructures() {
  if (mvStoredOwned) qrxmTrace(QRXTRC_ALL, "Deleting pivHeader");
  mvStoredOwned.reset();
  mvStored = nullptr;
  if (mvPMML) qrxmTrace(QRXTRC_ALL, "Deleting pivPMML");
  mvPMML.reset();
  if (mvPMMLEncoded) qrxmTrace(QRXTRC_ALL, "Deleting pivPMMLEncoded");
  mvPMMLEncoded.reset();
  mvParsedAhead.reset();
  if (mvInputConverter != nullptr) QRXString::deleteConverter(mvInputConverter);
  mvInputConverter = nullptr;
}

short QRXHeadedModel::setEncoding(const QRXString& encoding) {
  // "system" is the platform's code page. The converter is the model's
  // own: the thread's default stays as it is, since servers reuse threads
  // across sessions.
  const QRXString name = encoding.icompare(QRXString("system"), getLocale()) == 0 ? QRXString() : encoding;
  mvInputConverter = name.empty() ? QRXString::createConverter(0) : QRXString::createConverter(name);
  if (mvInputConverter == nullptr) {
    exception(-2, QRX_MODELING, kMsgNoConverter, encoding.c_str());
    return -2;
  }
  return 0;
}

void QRXHeadedModel::construct(short& rc, const unsigned char* data, int32_t length, int copy) {
  try {
    std::unique_ptr<unsigned char[]> owned;
    if (copy && data != nullptr && length > 0) {
      if (qrxmTraceOn(QRXTRC_ALL))
        qrxmTrace(QRXTRC_ALL, "reading model from memory, " + std::to_string(length) + " bytes");
      owned.reset(new unsigned char[static_cast<size_t>(length) + 2]);
      std::memcpy(owned.get(), data, static_cast<size_t>(length));
      owned[length] = owned[length + 1] = 0;
      data = owned.get();
    }
    rc = analyzeData(data, length, std::move(owned));
  } catch (...) {
    freeInternalStructures();
    throw;
  }
}

short QRXHeadedModel::readDataFromFile(const QRXString& fileName) {
  int64_t foreign = -1;
  const int fd = qrxOpenModelFile(fileName, getCallType(), 0, &foreign);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX - 2) {
    if (fd >= 0) ::close(fd);
    if (foreign >= 0)
      exception(-2, QRX_MODELING, kMsgForeignFile, fileName.c_str(), qrxUserName(foreign).c_str());
    else
      exception(-2, QRX_MODELING, kMsgFile, fileName.c_str());
    return -2;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  if (qrxmTraceOn(QRXTRC_ALL))
    qrxmTrace(QRXTRC_ALL, "reading from file, length =" + std::to_string(size));
  std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[size + 2]);
  if (!buf) {
    ::close(fd);
    exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(size + 2).c_str());
    return -2;
  }
  size_t got = 0;
  while (got < size) {
    const ssize_t r = ::read(fd, buf.get() + got, size - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  if (got != size) {
    exception(-2, QRX_MODELING, kMsgFile, fileName.c_str());
    return -2;
  }
  buf[size] = buf[size + 1] = 0;
  const unsigned char* data = buf.get();
  return analyzeData(data, static_cast<int32_t>(size), std::move(buf));
}

short QRXHeadedModel::analyzeData(const unsigned char* data, int32_t length,
                                  std::unique_ptr<unsigned char[]> owned) {
  if (data == nullptr || length <= 0) {
    exception(-2, QRX_MODELING, kMsgEmptyModel);
    return -1;
  }
  int isStored = 0;
  QRXModelHeaderInfo info;
  const int32_t damage = qrxReadModelHeader(data, static_cast<size_t>(length), isStored, info);
  if (isStored) {
    if (damage != 0) {
      exception(-2, QRX_MODELING, damage);
      return -2;
    }
    if (mvInputConverter == nullptr) {
      const QRXString name = QRXString::getConverterName(QRXString::getDefaultConverter());
      mvInputConverter = QRXString::createConverter(name);
      if (mvInputConverter == nullptr) {
        exception(-2, QRX_MODELING, kMsgNoConverter, name.c_str());
        return -2;
      }
    }
    mvHeaderLength = static_cast<int32_t>(info.headerLength);
    mvStoredLength = static_cast<int32_t>(info.storedLength);
    mvTrailing = static_cast<uint32_t>(info.trailing);
    mvMethod = info.method;
    mvAnnouncedLength = info.pmmlLength;
    std::memcpy(mvAdler, info.adler, 4);
    mvStored = data;
    mvStoredOwned = std::move(owned);
    if (!mvFacts.modelName && info.nameUnits > 0) {
      UConverter* conv = getConverter();
      if (conv == nullptr) {
        exception(-2, QRX_MODELING, kMsgNoConverter, getCodePage().c_str());
        return -2;
      }
      std::unique_ptr<UChar[]> units(new UChar[static_cast<size_t>(info.nameUnits) + 1]);
      std::memcpy(units.get(), info.name, 2u * static_cast<uint32_t>(info.nameUnits));
      // The text adopts the units at once; the name's own object comes after.
      const QRXString name(QRXUTF16BEptr(units.release()), static_cast<uint32_t>(info.nameUnits), conv, 1);
      mvFacts.modelName = std::make_unique<QRXString>(name);
    }
    mvFacts.modelType = info.modelType;
    mvFacts.pmmlVersion = info.version();
    if (mvMethod == kMethodStored) {
      const uint32_t units = (info.pmmlLength + 1) / 2;
      mvPMML = newUnitsOrFail(units + 1);
      std::memcpy(mvPMML.get(), data + info.headerLength, info.pmmlLength);
      mvPMMLLength = static_cast<int32_t>(info.pmmlLength);
    }
    return 0;
  }

  if (mvInputConverter == nullptr) {
    qrxmTrace(QRXTRC_ALL, "received plain PMML but encoding is lacking, try to detect");
    mvRawInput = data;
    mvRawLength = static_cast<uint32_t>(length);
    const short rc = parsePMML();
    mvRawInput = nullptr;
    mvRawLength = 0;
    if (rc < 0) return -2;
    if (mvInputConverter == nullptr) {
      qrxmTrace(QRXTRC_ALL, "we still could not find out about the encoding, finally try UTF-8");
      const char* name = sniffEncoding(data, static_cast<uint32_t>(length));
      mvInputConverter = QRXString::createConverter(name);
      if (mvInputConverter == nullptr) {
        exception(-2, QRX_MODELING, kMsgNoConverter, name);
        return -2;
      }
    }
    // The facts are read again from the converted text.
    mvFacts.cleanup();
    mvFactsKnown = 0;
  } else {
    qrxmTrace(QRXTRC_ALL, "received plain PMML and encoding was provided, converting to UTF-16BE");
  }
  return convertPlainPMML(mvInputConverter, data, length);
}

short QRXHeadedModel::convertPlainPMML(UConverter* conv, const unsigned char* data, int32_t length) {
  // Converted a piece at a time and stripped as it comes: the whole text
  // never exists twice in UTF-16. Most code pages give at most one unit a
  // byte; a text that needs more makes the room grow.
  LineBreakStripper strip;
  const auto noMemory = [&]() -> short {
    exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(2ull * (static_cast<uint64_t>(length) + 2)).c_str());
    return -2;
  };
  if (!strip.reserve(static_cast<size_t>(length) + 2)) return noMemory();
  ucnv_resetToUnicode(conv);
  const char* src = reinterpret_cast<const char*>(data);
  const char* const srcEnd = src + length;
  // Units up to the first zero unit, a leading byte-order mark not counted.
  uint64_t n = 0;
  bool first = true;
  bool more = true;
  if (ucnv_getType(conv) == UCNV_UTF8) {
    // The ASCII a UTF-8 text starts with (mostly all of it) is stripped as
    // it stands; the converter takes over at the first other byte, which
    // starts a character of its own.
    const size_t ascii = asciiPrefix(data, static_cast<size_t>(length));
    if (ascii > 0) {
      first = false;
      n = ascii;
      if (2 * n <= kMaxPMMLLength && !strip.feed(data, ascii)) {
        exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(2 * n).c_str());
        return -2;
      }
      src += ascii;
      more = src < srcEnd && *src != 0;
    }
  }
  // The converter's pieces, for a text that is not all ASCII UTF-8.
  std::unique_ptr<UChar[]> piece;
  if (more) {
    piece.reset(new (std::nothrow) UChar[kPieceUnits]);
    if (!piece) return noMemory();
  }
  while (more) {
    UChar* target = piece.get();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_toUnicode(conv, &target, piece.get() + kPieceUnits, &src, srcEnd, nullptr, 1, &err);
    more = err == U_BUFFER_OVERFLOW_ERROR;
    if (more) err = U_ZERO_ERROR;
    if (U_FAILURE(err)) {
      exception(-2, QRX_MODELING, kMsgNoConverter, QRXString::getConverterName(conv).c_str());
      return -2;
    }
    const UChar* p = piece.get();
    size_t got = static_cast<size_t>(target - p);
    if (first && got > 0) {
      first = false;
      if (p[0] == 0xFEFF) {
        ++p;
        --got;
      }
    }
    const UChar* zero = std::find(p, p + got, UChar(0));
    if (zero != p + got) {
      got = static_cast<size_t>(zero - p);
      more = false;
    }
    n += got;
    if (2 * n > kMaxPMMLLength) continue;  // counted to the end for the message
    if (!strip.feed(p, got)) {
      exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(2 * n).c_str());
      return -2;
    }
  }
  if (2 * n > kMaxPMMLLength) {
    exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(2 * n).c_str());
    return -2;
  }
  return takeStripped(strip);
}

short QRXHeadedModel::takeStripped(LineBreakStripper& strip) {
  size_t written = 0;
  Units out = strip.finish(written);
  if (!out) {
    exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(2ull * written).c_str());
    return -2;
  }
  qrxmTrace(QRXTRC_ALL, "Allocated memory for PMML");
  mvPMML = std::move(out);
  mvPMMLLength = static_cast<int32_t>(2 * written);
  return 0;
}

short QRXHeadedModel::buildFromUTF16BE(const unsigned char* pmml, uint32_t length) {
  const uint32_t n = length / 2;
  LineBreakStripper strip;
  std::unique_ptr<UChar[]> piece(new (std::nothrow) UChar[kPieceUnits]);
  if (!piece || !strip.reserve(static_cast<size_t>(n) + 2)) {
    exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(2ull * n).c_str());
    return -2;
  }
  for (uint32_t at = 0; at < n;) {
    const uint32_t count = std::min<uint32_t>(n - at, kPieceUnits);
    for (uint32_t i = 0; i < count; ++i)
      piece[i] = static_cast<UChar>((pmml[2 * (at + i)] << 8) | pmml[2 * (at + i) + 1]);
    if (!strip.feed(piece.get(), count)) {
      exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(2ull * n).c_str());
      return -2;
    }
    at += count;
  }
  short rc = takeStripped(strip);
  if (rc < 0) return rc;
  rc = createHeadedModel();
  if (rc < 0) return rc;
  // Only the stored form is kept; the text is decompressed when asked for.
  mvPMML.reset();
  mvPMMLLength = -1;
  return 0;
}

// --- stored form -----------------------------------------------------------------

const unsigned char* QRXHeadedModel::pmmlBytes() const {
  if (mvPMML) return reinterpret_cast<const unsigned char*>(mvPMML.get());
  if (mvPMMLEncoded) return reinterpret_cast<const unsigned char*>(mvPMMLEncoded->asUTF16BE(getConverter()));
  return nullptr;
}

short QRXHeadedModel::createHeadedModel() {
  if (mvStored != nullptr) return 0;
  // The header needs the name; without one the PMML may give it.
  if (!mvFacts.modelName && !mvFactsKnown) {
    const short rc = assertBasicInformation();
    if (rc < 0) return rc;
  }
  const short rc = ensureUTF16BE();
  const unsigned char* text = rc == 0 ? pmmlBytes() : nullptr;
  if (text == nullptr || mvPMMLLength < 0) {
    exception(-2, QRX_MODELING, kMsgNoPMMLForHeader);
    return -2;
  }
  std::u16string name;
  if (mvFacts.modelName) {
    const UChar* units = mvFacts.modelName->asUTF16(getConverter());
    name.assign(units, QRXString::wcslen(units));
  }
  std::vector<unsigned char> nameBE(2 * name.size());
  for (size_t k = 0; k < name.size(); ++k) {
    nameBE[2 * k] = static_cast<unsigned char>(name[k] >> 8);
    nameBE[2 * k + 1] = static_cast<unsigned char>(name[k] & 0xFF);
  }
  const int16_t n = qrxModelNameUnits(nameBE.data(), static_cast<uint32_t>(name.size()));
  const uint32_t h = qrxModelHeaderLength(n);
  const uint32_t length = static_cast<uint32_t>(mvPMMLLength);
  // Room for any text: no retry with a larger buffer is ever needed.
  const size_t room = qrxStoredPartBound(length);
  std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[h + room]);
  if (!buf) {
    exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(h + room).c_str());
    return -2;
  }
  qrxmTrace(QRXTRC_ALL, "Allocated memory for model header");
  qrxmTrace(QRXTRC_ALL, "creating header");
  qrxWriteModelHeader(buf.get(), static_cast<int16_t>(mvFacts.modelType), mvFacts.pmmlVersion,
                      nameBE.data(), n, length, static_cast<uint32_t>(std::time(nullptr)));
  uint32_t s = 0;
  int zcode = 0;
  const int32_t message = qrxCompressStoredPart(text, length, buf.get() + h, room, s, mvAdler, zcode);
  if (message != 0) {
    if (message == kMsgCompressOther)
      exception(-2, QRX_MODELING, message, std::to_string(zcode).c_str());
    else
      exception(-2, QRX_MODELING, message);
    return -2;
  }
  if (qrxmTraceOn(QRXTRC_ALL) && length > 0)
    qrxmTrace(QRXTRC_ALL, "compress PMML, ratio=" + num(static_cast<double>(room) / length) +
                              ", actual=" + num(static_cast<double>(s) / length));
  qrxUpdateModelHeader(buf.get(), s, mvAdler);
  qrxmTrace(QRXTRC_ALL, "old model, update header");
  if (room - s > kShrinkSlack) {
    std::unique_ptr<unsigned char[]> exact(new (std::nothrow) unsigned char[h + s]);
    if (exact) {
      std::memcpy(exact.get(), buf.get(), h + s);
      buf = std::move(exact);
    }
  }
  mvStoredOwned = std::move(buf);
  mvStored = mvStoredOwned.get();
  mvHeaderLength = static_cast<int32_t>(h);
  mvStoredLength = static_cast<int32_t>(s);
  mvTrailing = 0;
  mvMethod = kMethodCompressed;
  mvAnnouncedLength = length;
  return 0;
}

short QRXHeadedModel::ensureUTF16BE() {
  if (mvPMML) return 0;
  // The stored form gives the exact text back; the text in the call's code
  // page may have lost characters.
  if (mvStored != nullptr) return uncompressPMML();
  if (mvPMMLEncoded) return 0;
  exception(-2, QRX_MODELING, kMsgNoPMMLForHeader);
  return -2;
}

short QRXHeadedModel::uncompressPMML() {
  if (mvMethod == kMethodStored) {
    const uint32_t units = (mvAnnouncedLength + 1) / 2;
    mvPMML = newUnitsOrFail(units + 1);
    std::memcpy(mvPMML.get(), mvStored + mvHeaderLength, mvAnnouncedLength);
    mvPMMLLength = static_cast<int32_t>(mvAnnouncedLength);
    return 0;
  }
  const uint32_t units = (mvAnnouncedLength + 1) / 2;
  Units out = newUnits(static_cast<size_t>(units) + 1);
  if (!out) {
    exception(-2, QRX_MODELING, kMsgNoMemory, std::to_string(mvAnnouncedLength).c_str());
    return -2;
  }
  qrxmTrace(QRXTRC_ALL, "Allocated memory for PMML");
  uint32_t got = 0;
  int zcode = 0;
  const int32_t message =
      qrxInflateStoredPart(mvStored + mvHeaderLength, static_cast<uint32_t>(mvStoredLength), mvAdler,
                           reinterpret_cast<unsigned char*>(out.get()), mvAnnouncedLength, got, zcode);
  if (message != 0) {
    if (message == kMsgUncompressOther)
      exception(-2, QRX_MODELING, message, std::to_string(zcode).c_str());
    else
      exception(-2, QRX_MODELING, message);
    return -2;
  }
  if (qrxmTraceOn(QRXTRC_ALL))
    qrxmTrace(QRXTRC_ALL, "uncompress PMML, estimated length=" + std::to_string(mvAnnouncedLength) +
                              ", actual=" + std::to_string(got));
  mvPMML = std::move(out);
  mvPMMLLength = static_cast<int32_t>(got);
  return 0;
}

short QRXHeadedModel::createPMMLEncoded() {
  if (mvPMMLEncoded) return 0;
  qrxmTrace(QRXTRC_ALL, "Allocated memory for pivPMMLEncoded");
  UConverter* conv = getConverter();
  if (conv == nullptr) {
    exception(-2, QRX_MODELING, kMsgNoConverter, getCodePage().c_str());
    return -2;
  }
  const short rc = ensureUTF16BE();
  if (rc < 0) return rc;
  // A copy, not a take-over: a UTF-16BE buffer handed out earlier stays
  // valid.
  const uint32_t units = static_cast<uint32_t>(mvPMMLLength) / 2;
  mvPMMLEncoded = std::make_unique<QRXString>(QRXUTF16BEptr(mvPMML.get()), units, conv, 0);
  return 0;
}

// --- facts -------------------------------------------------------------------------

short QRXHeadedModel::parsePMML() {
  // Raw plain input while its encoding is unknown; UTF-16BE text otherwise.
  const bool detecting = mvRawInput != nullptr;
  const unsigned char* bytes = detecting ? mvRawInput : pmmlBytes();
  const uint32_t length =
      detecting ? mvRawLength : (mvPMML ? static_cast<uint32_t>(mvPMMLLength)
                                        : 2 * QRXString::wcslen(mvPMMLEncoded->asUTF16BE(getConverter())));
  QRXString encoding;
  int finished = 0;
  const short rc = qrxParsePMMLFacts(*this, bytes, length, !detecting, mvFacts, encoding, finished,
                                     !detecting ? mvAlongRules : nullptr, &mvParsedAhead, mvAlongFieldModels);
  mvFactsKnown = finished;
  mvErrorRateKnown = 0;
  if (rc < 0) return -2;
  if (!detecting) return mvFacts.pmmlVersion == 0.0 ? -2 : 0;
  if (!encoding.empty()) {
    mvFactsKnown = 0;
    if (qrxmTraceOn(QRXTRC_ALL))
      qrxmTrace(QRXTRC_ALL, std::string(kFoundEncoding) + encoding.c_str());
    mvInputConverter = QRXString::createConverter(encoding);
    if (mvInputConverter == nullptr) {
      exception(-2, QRX_MODELING, kMsgNoConverter, encoding.c_str());
      return -2;
    }
  }
  return 0;
}

short QRXHeadedModel::assertFacts() {
  if (mvFactsKnown) return 0;
  const short rc = ensureUTF16BE();
  if (rc < 0) return -2;
  return parsePMML();
}

short QRXHeadedModel::assertBasicInformation() { return assertFacts(); }

QRX_ResultType QRXHeadedModel::type() const { return static_cast<QRX_ResultType>(mvFacts.modelType); }

// --- questions ---------------------------------------------------------------------

short QRXHeadedModel::factsFor(int& notAvailable, int32_t low, int32_t high) {
  const short rc = assertFacts();
  if (rc < 0) return rc;
  notAvailable = 1;
  return inRange(mvFacts.modelType, low, high) ? 1 : 0;
}

short QRXHeadedModel::getName(QRXString& name, int& notAvailable) {
  if (!mvFacts.modelName) {
    const short rc = assertBasicInformation();
    if (rc < 0) return rc;
  }
  notAvailable = mvFacts.modelName ? 0 : 1;
  if (mvFacts.modelName) name = *mvFacts.modelName;
  return 0;
}

short QRXHeadedModel::getType(QRX_ResultType& t) {
  if (mvFacts.modelType == 0) {
    const short rc = assertBasicInformation();
    if (rc < 0) return rc;
  }
  t = type();
  return 0;
}

short QRXHeadedModel::getPMMLVersion(double& version) {
  if (mvFacts.pmmlVersion == 0.0) {
    const short rc = assertBasicInformation();
    if (rc < 0) return rc;
  }
  if (mvFacts.pmmlVersion < 0.0) {
    int ok = 0;
    const QRXString text = QRXString::fromRealC(mvFacts.pmmlVersion, ok, 15, 100);
    exception(-2, QRX_MODELING, kMsgBadVersion, ok == 1 ? text.c_str() : kUndisplayable);
    return -2;
  }
  version = mvFacts.pmmlVersion;
  return 0;
}

short QRXHeadedModel::getTargetField(QRXString& target, int& notAvailable) {
  const short rc = factsFor(notAvailable, INT32_MIN, INT32_MAX);
  const int32_t t = mvFacts.modelType;
  if (rc <= 0) return rc;
  if (!(inRange(t, 4, 9) || inRange(t, 16, 19) || t == 24 || t == 30 || t == 31)) return 0;
  if (!mvFacts.targetField) {
    if (t == 24) {
      exception(-2, QRX_MODELING, kMsgNoTarget);
      return -2;
    }
    return 0;
  }
  target = *mvFacts.targetField;
  notAvailable = 0;
  return 0;
}

short QRXHeadedModel::getNumberOfClusters(int32_t& count, int& notAvailable) {
  const short rc = factsFor(notAvailable, 10, 15);
  if (rc <= 0) return rc;
  if (mvFacts.numberOfClusters < 0) {
    qrxmTrace(QRXTRC_BASIC, "WARNING: Number of clusters was requested but is not available");
    exception(-2, QRX_MODELING, kMsgClusterCount);
    return -2;
  }
  count = mvFacts.numberOfClusters;
  notAvailable = 0;
  return 0;
}

short QRXHeadedModel::getClusterName(int32_t index, QRXString& name, int& notAvailable) {
  const short rc = factsFor(notAvailable, 10, 15);
  if (rc <= 0) return rc;
  if (index < 1 || index > mvFacts.numberOfClusters) {
    if (qrxmTraceOn(QRXTRC_BASIC))
      qrxmTrace(QRXTRC_BASIC, "WARNING: Name of cluster " + std::to_string(index) +
                                  " was requested but is not available!");
    exception(-2, QRX_MODELING, kMsgClusterIndex, std::to_string(index).c_str());
    return -2;
  }
  if (static_cast<int32_t>(mvFacts.clusterNames.size()) != mvFacts.numberOfClusters) {
    exception(-2, QRX_MODELING, kMsgClusterNames);
    return -2;
  }
  const auto& entry = mvFacts.clusterNames[static_cast<size_t>(index - 1)];
  if (!entry) return 0;
  name = *entry;
  notAvailable = 0;
  return 0;
}

short QRXHeadedModel::getClusteringModelType(QRXString& modelClass, int& notAvailable) {
  const short rc = factsFor(notAvailable, 10, 15);
  if (rc <= 0) return rc;
  if (!mvFacts.clusteringModelClass) return -2;
  modelClass = *mvFacts.clusteringModelClass;
  notAvailable = 0;
  return 0;
}

short QRXHeadedModel::getNumberOfAssocRules(int32_t& count, int& notAvailable) {
  const short rc = factsFor(notAvailable, 1, 1);
  if (rc <= 0) return rc;
  if (mvFacts.numberOfAssocRules < 0) {
    exception(-2, QRX_MODELING, kMsgRuleCount);
    return -2;
  }
  count = mvFacts.numberOfAssocRules;
  notAvailable = 0;
  return 0;
}

short QRXHeadedModel::getCostRate(double& rate, int& notAvailable) {
  const short rc = factsFor(notAvailable, 4, 6);
  if (rc <= 0) return rc;
  if (mvFacts.costRate < 0.0) return 0;
  rate = mvFacts.costRate;
  notAvailable = 0;
  return 0;
}

short QRXHeadedModel::getErrorRate(double& rate, int& notAvailable) {
  const short rc = factsFor(notAvailable, 4, 6);
  if (rc <= 0) return rc;
  if (!mvErrorRateKnown) {
    mvErrorRateKnown = 1;
    mvErrorRate = -1.0;
    const std::vector<int32_t>& v = mvFacts.confusionMatrix;
    const int64_t d = mvFacts.confusionDimension;
    if (!v.empty() && d > 0 && d * d == static_cast<int64_t>(v.size())) {
      int64_t all = 0, off = 0;
      for (size_t i = 0; i < v.size(); ++i) {
        all += v[i];
        if (static_cast<int64_t>(i) / d != static_cast<int64_t>(i) % d) off += v[i];
      }
      // An empty matrix has no rate.
      if (all != 0) mvErrorRate = 100.0 * static_cast<double>(off) / static_cast<double>(all);
    }
  }
  if (mvErrorRate < 0.0) {
    qrxmTrace(QRXTRC_BASIC, "WARNING: Error rate was requested but is not available");
    return 0;
  }
  rate = mvErrorRate;
  notAvailable = 0;
  return 0;
}

short QRXHeadedModel::getTask(QRXString& task, int& notAvailable) {
  const short rc = assertFacts();
  if (rc < 0) return rc;
  notAvailable = mvFacts.taskText ? 0 : 1;
  if (mvFacts.taskText) task = *mvFacts.taskText;
  return 0;
}

const std::vector<QRXDataField>& QRXHeadedModel::getFields(short& rc) {
  rc = assertFacts();
  return mvFacts.fields;
}

short QRXHeadedModel::getLogicalDataSpec(QRXString& spec) {
  if (mvLogicalDataSpec) {
    spec = *mvLogicalDataSpec;
    return 0;
  }
  short rc = 0;
  const std::vector<QRXDataField>& fields = getFields(rc);
  if (rc < 0) return rc;
  QRXDMLogicalDataSpec lds(rc, getCallType(), getCallName(), getLocale(), getCodePage(),
                           QRXString());
  lds.checkMade();
  if (rc >= 0) rc = lds.parse();
  for (const QRXDataField& field : fields) {
    if (rc < 0) break;
    if (field.getUsageType() != 0) continue;
    int hasDisplayName = 0;
    const QRXString& displayName = field.getDisplayName(hasDisplayName);
    const QRXString& name = hasDisplayName ? displayName : field.getName();
    rc = lds.addDataSpecFld(name);
    const int32_t type = field.getType() == 2 ? 1 : static_cast<int32_t>(field.getType());
    if (rc >= 0) rc = lds.setFldType(name, type, 0);
  }
  QRXString text;
  if (rc >= 0) text = lds.buildXml(rc);
  if (rc < 0) {
    // The document raised its message on its own error object: the
    // model's caller reads this one.
    if (lds.getErrorMsgId() != 0) {
      const QRXString a[6] = {QRXMsg::getLastMessageArg1(), QRXMsg::getLastMessageArg2(),
                              QRXMsg::getLastMessageArg3(), QRXMsg::getLastMessageArg4(),
                              QRXMsg::getLastMessageArg5(), QRXMsg::getLastMessageArg6()};
      const char* p[6];
      for (int i = 0; i < 6; ++i) p[i] = a[i].empty() ? nullptr : a[i].c_str();
      exception(-2, QRX_MODELING, lds.getErrorMsgId(), p[0], p[1], p[2], p[3], p[4], p[5]);
    }
    return rc;
  }
  mvLogicalDataSpec.reset(new QRXString(text));
  spec = text;
  return 0;
}

// --- buffers and lengths -------------------------------------------------------------

short QRXHeadedModel::getHeadedModelInBuffer(QRXDMemData& buffer) {
  const short rc = createHeadedModel();
  if (rc < 0) return rc;
  buffer = QRXDMemData(mvStored, static_cast<uint32_t>(mvHeaderLength + mvStoredLength) + mvTrailing, "");
  return 0;
}

short QRXHeadedModel::getPMMLUTF16BEInBuffer(QRXDMemData& buffer) {
  const short rc = ensureUTF16BE();
  if (rc < 0) return rc;
  if (mvPMML) {
    buffer = QRXDMemData(pmmlBytes(), static_cast<uint32_t>(mvPMMLLength), "");
  } else {
    const UChar* units = mvPMMLEncoded->asUTF16BE(getConverter());
    buffer = QRXDMemData(reinterpret_cast<const unsigned char*>(units), 2 * QRXString::wcslen(units), "");
  }
  return 0;
}

void QRXHeadedModel::releasePMMLUTF16BE() {
  if (mvStored == nullptr || !mvPMML) return;
  mvPMML.reset();
  mvPMMLLength = -1;
}

short QRXHeadedModel::getPMMLInBuffer(QRXDMemData& buffer) {
  const short rc = createPMMLEncoded();
  if (rc < 0) return rc;
  buffer = QRXDMemData(reinterpret_cast<const unsigned char*>(mvPMMLEncoded->c_str()),
                       mvPMMLEncoded->length(), "");
  return 0;
}

int32_t QRXHeadedModel::getPMMLLength() {
  if (createPMMLEncoded() < 0) return -11;
  return static_cast<int32_t>(mvPMMLEncoded->length());
}

int32_t QRXHeadedModel::getHeaderLength() {
  if (mvStored == nullptr) {
    if (ensureUTF16BE() < 0) return -1;
    if (createHeadedModel() < 0) return -2;
  }
  return mvHeaderLength;
}

int32_t QRXHeadedModel::getPMMLCompressedLength() {
  if (mvStored == nullptr && createHeadedModel() < 0) return -13;
  return mvStoredLength;
}

int32_t QRXHeadedModel::getHeadedModelLength() {
  if (mvStored == nullptr && createHeadedModel() < 0) return -1;
  return mvHeaderLength + mvStoredLength + static_cast<int32_t>(mvTrailing);
}

int32_t QRXHeadedModel::copyHeadedModelIntoFile(const QRXString& fileName) {
  if (qrxmTraceOn(QRXTRC_ALL))
    qrxmTrace(QRXTRC_ALL, std::string("copy headed model into file=") + fileName.c_str());
  if (mvStored == nullptr && createHeadedModel() < 0) return -13;
  // Written whole or not at all: a failed export keeps the file that was there.
  const bool ok = qrxWriteModelFile(fileName, getCallType(), [&](int fd) {
    return writeAll(fd, mvStored, static_cast<size_t>(mvHeaderLength)) &&
           writeAll(fd, mvStored + mvHeaderLength, static_cast<size_t>(mvStoredLength) + mvTrailing);
  });
  if (!ok) {
    exception(-2, QRX_MODELING, kMsgFile, fileName.c_str());
    return -3;
  }
  return mvHeaderLength + mvStoredLength;
}

int32_t QRXHeadedModel::copyPMMLModelIntoFile(const QRXString& fileName) {
  if (qrxmTraceOn(QRXTRC_ALL))
    qrxmTrace(QRXTRC_ALL, std::string("copy PMML into file=") + fileName.c_str());
  if (createPMMLEncoded() < 0) return -11;
  const bool ok = qrxWriteModelFile(fileName, getCallType(), [&](int fd) {
    return writeAll(fd, reinterpret_cast<const unsigned char*>(mvPMMLEncoded->c_str()),
                    mvPMMLEncoded->length());
  });
  if (!ok) {
    exception(-2, QRX_MODELING, kMsgFile, fileName.c_str());
    return -3;
  }
  return static_cast<int32_t>(mvPMMLEncoded->length());
}
