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
                     NulPosition& where) {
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
  where.line = 1;
  where.column = 1;
  for (size_t i = 0; i < nul; ++i) {
    if (lineFeed(bytes + i * width, width)) {
      ++where.line;
      where.column = 1;
    } else {
      ++where.column;
    }
  }
  return true;
}

}  // namespace qrxxml
