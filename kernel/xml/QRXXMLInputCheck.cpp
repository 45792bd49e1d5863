#include "QRXXMLInputCheck.h"

#include <cstdint>
#include <cstring>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qrxxml {

namespace {

// Upper case without the separators that spellings of one name differ in.
std::string squeezed(const char* name) {
  std::string s;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '-' || *p == '_' || *p == ' ') continue;
    s += (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 'a' + 'A') : *p;
  }
  return s;
}

bool startsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool zeroUnit(const unsigned char* u, int width) {
  for (int i = 0; i < width; ++i)
    if (u[i] != 0) return false;
  return true;
}

// A line feed in either byte order.
bool lineFeed(const unsigned char* u, int width) {
  int nonZero = 0;
  bool feed = false;
  for (int i = 0; i < width; ++i) {
    if (u[i] == 0) continue;
    ++nonZero;
    feed = u[i] == '\n';
  }
  return nonZero == 1 && feed;
}

// The first zero among units of two bytes, or units: 32 units a step
// with vector compares, then four a step, until a step holds one (a stored
// model is checked before each parse).
size_t firstZeroPair(const unsigned char* b, size_t units) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; i + 32 <= units; i += 32) {
    const unsigned char* p = b + 2 * i;
    const __m128i z0 = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i z1 = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), zero);
    const __m128i z2 = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), zero);
    const __m128i z3 = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)), zero);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(z0, z1), _mm_or_si128(z2, z3))) != 0) break;
  }
#endif
  for (; i + 4 <= units; i += 4) {
    uint64_t x;
    std::memcpy(&x, b + 2 * i, sizeof x);
    if (((x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull) != 0) break;
  }
  for (; i < units; ++i)
    if (b[2 * i] == 0 && b[2 * i + 1] == 0) return i;
  return units;
}

// The line and column of unit at.
TextPosition positionOf(const unsigned char* bytes, size_t at, int width) {
  TextPosition where{1, 1};
  for (size_t i = 0; i < at; ++i) {
    if (lineFeed(bytes + i * width, width)) {
      ++where.line;
      where.column = 1;
    } else {
      ++where.column;
    }
  }
  return where;
}

// The units of a text as characters, as far as markup goes: an ASCII
// character as itself, anything else as a value no markup character has.
class Units {
 public:
  Units(const unsigned char* bytes, size_t length, int width, bool bigEndian)
      : mvBytes(bytes), mvWidth(width), mvBig(bigEndian), mvCount(length / static_cast<size_t>(width)) {}
  size_t count() const { return mvCount; }
  char32_t operator[](size_t i) const {
    const unsigned char* u = mvBytes + i * mvWidth;
    if (mvWidth == 1) return u[0];
    char32_t c = 0;
    for (int k = 0; k < mvWidth; ++k) c = c << 8 | u[mvBig ? k : mvWidth - 1 - k];
    return c;
  }
  // Whether the units from i on spell text.
  bool spell(size_t i, const char* text) const {
    for (; *text != '\0'; ++text, ++i)
      if (i >= mvCount || (*this)[i] != static_cast<unsigned char>(*text)) return false;
    return true;
  }
  // The unit after the first text from i on, or the end.
  size_t past(size_t i, const char* text) const {
    const size_t n = std::strlen(text);
    for (; i + n <= mvCount; ++i)
      if ((*this)[i] == static_cast<unsigned char>(text[0]) && spell(i, text)) return i + n;
    return mvCount;
  }

 private:
  const unsigned char* mvBytes;
  int mvWidth;
  bool mvBig;
  size_t mvCount;
};

// Whether units of two or four bytes come in big-endian order: as forced,
// else by the byte-order mark or the first "<", big-endian by default.
bool bigEndian(const unsigned char* b, size_t n, int width, const char* forced) {
  if (forced != nullptr && *forced != '\0') {
    const std::string name = squeezed(forced);
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "LE") == 0) return false;
    if (name.size() >= 2 && name.compare(name.size() - 2, 2, "BE") == 0) return true;
  }
  // Little-endian units of either width start FF FE or 3C 00.
  if (width == 1 || n < 2) return true;
  return !((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0x3C && b[1] == 0x00));
}

// Whether some run of units from one "<" to the next holds more than limit
// "=", with each width and order read in a loop of its own.
template <class UnitAt>
bool crowdedRun(size_t units, UnitAt unit, size_t limit) {
  size_t equals = 0;
  for (size_t i = 0; i < units; ++i) {
    const char32_t c = unit(i);
    if (c == '<') {
      equals = 0;
    } else if (c == '=' && ++equals > limit) {
      return true;
    }
  }
  return false;
}

bool crowdedRun(const unsigned char* b, size_t n, int width, bool big, size_t limit) {
  if (width == 1) return crowdedRun(n, [b](size_t i) -> char32_t { return b[i]; }, limit);
  if (width == 2 && big)
    return crowdedRun(n / 2, [b](size_t i) -> char32_t { return b[2 * i] << 8 | b[2 * i + 1]; }, limit);
  if (width == 2)
    return crowdedRun(n / 2, [b](size_t i) -> char32_t { return b[2 * i + 1] << 8 | b[2 * i]; }, limit);
  const Units u(b, n, width, big);
  return crowdedRun(u.count(), [&u](size_t i) { return u[i]; }, limit);
}

}  // namespace

int codeUnitWidth(const unsigned char* b, size_t n, const char* forced) {
  if (forced != nullptr && *forced != '\0') {
    // As every stored model is read.
    if (std::strcmp(forced, "UTF-16BE") == 0) return 2;
    const std::string name = squeezed(forced);
    for (const char* p : {"UTF16", "UCS2", "ISO10646UCS2"})
      if (startsWith(name, p)) return 2;
    for (const char* p : {"UTF32", "UCS4", "ISO10646UCS4"})
      if (startsWith(name, p)) return 4;
    return 1;
  }
  if (n >= 4) {
    const uint32_t first = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                           static_cast<uint32_t>(b[2]) << 8 | b[3];
    if (first == 0x0000FEFF || first == 0xFFFE0000 || first == 0x0000003C || first == 0x3C000000)
      return 4;
  }
  if (n >= 2) {
    if ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE)) return 2;
    if ((b[0] == 0x00 && b[1] == 0x3C) || (b[0] == 0x3C && b[1] == 0x00)) return 2;
  }
  return 1;
}

bool findEmbeddedNul(const unsigned char* bytes, size_t length, const char* forced,
                     TextPosition& where) {
  if (bytes == nullptr) return false;
  const int width = codeUnitWidth(bytes, length, forced);
  const size_t units = length / static_cast<size_t>(width);
  size_t nul = units;
  if (width == 1) {
    const void* p = std::memchr(bytes, 0, length);
    if (p != nullptr) nul = static_cast<size_t>(static_cast<const unsigned char*>(p) - bytes);
  } else if (width == 2) {
    nul = firstZeroPair(bytes, units);
  } else {
    for (size_t i = 0; i < units && nul == units; ++i)
      if (zeroUnit(bytes + i * width, width)) nul = i;
  }
  if (nul == units) return false;
  size_t rest = nul + 1;
  while (rest < units && zeroUnit(bytes + rest * width, width)) ++rest;
  if (rest == units) return false;
  where = positionOf(bytes, nul, width);
  return true;
}

bool mayHoldCrowdedTag(const unsigned char* bytes, size_t length, const char* forced, size_t limit) {
  if (bytes == nullptr) return false;
  const int width = codeUnitWidth(bytes, length, forced);
  return crowdedRun(bytes, length, width, bigEndian(bytes, length, width, forced), limit);
}

bool findCrowdedTag(const unsigned char* bytes, size_t length, const char* forced, size_t limit,
                    TextPosition& where) {
  if (bytes == nullptr) return false;
  const int width = codeUnitWidth(bytes, length, forced);
  const bool big = bigEndian(bytes, length, width, forced);
  if (!crowdedRun(bytes, length, width, big, limit)) return false;
  const Units u(bytes, length, width, big);
  const size_t n = u.count();
  size_t i = 0;
  while (i < n) {
    if (u[i] != '<') {
      ++i;
      continue;
    }
    const size_t start = i++;
    if (i >= n) break;
    if (u[i] == '!') {
      if (u.spell(i + 1, "--")) {
        i = u.past(i + 3, "-->");
      } else if (u.spell(i + 1, "[CDATA[")) {
        i = u.past(i + 8, "]]>");
      } else {
        return false;  // a declaration
      }
      continue;
    }
    if (u[i] == '?') {
      i = u.past(i + 1, "?>");
      continue;
    }
    if (u[i] == '/') continue;
    // A start tag, up to its end or to a "<" that no value may hold.
    size_t equals = 0;
    for (; i < n && u[i] != '>' && u[i] != '<'; ++i) {
      const char32_t c = u[i];
      if (c == '"' || c == '\'') {
        while (++i < n && u[i] != c) {
        }
        if (i >= n) break;
      } else if (c == '=' && ++equals > limit) {
        where = positionOf(bytes, start, width);
        return true;
      }
    }
  }
  return false;
}

}  // namespace qrxxml
