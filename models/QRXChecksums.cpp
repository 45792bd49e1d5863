#include "QRXChecksums.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QRX_CHECKSUMS_X86 1
#endif

namespace {

// zlib's own functions take what a size does not fit and the platforms
// without the vector forms.
template <uLong (*Checksum)(uLong, const Bytef*, uInt)>
uint32_t byZlib(uint32_t value, const unsigned char* p, size_t n) {
  while (n > 0) {
    const uInt k = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    value = static_cast<uint32_t>(Checksum(value, p, k));
    p += k;
    n -= k;
  }
  return value;
}
const auto zlibAdler = byZlib<adler32>;
const auto zlibCrc = byZlib<crc32>;

#if defined(QRX_CHECKSUMS_X86) && defined(__SSE2__)

const uint32_t kBase = 65521;
// The most bytes whose sums cannot overflow 32 bits from sums below kBase.
const size_t kAdlerBlock = 5552;

uint32_t horizontalSum(__m128i v) {
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// Per piece c of w bytes: b += w·a + Σ (w − i)·c[i], a += Σ c[i]. Over a
// block the a before each piece is summed (before) and multiplied out here.
void addBlock(uint32_t& a, uint32_t& b, size_t block, uint32_t w, uint64_t bytes, uint64_t before,
              uint64_t weighted) {
  const uint64_t bb = b + static_cast<uint64_t>(block) * a + w * before + weighted;
  a = static_cast<uint32_t>((a + bytes) % kBase);
  b = static_cast<uint32_t>(bb % kBase);
}

// Sixteen bytes a piece.
uint32_t vectorAdler(uint32_t adler, const unsigned char* p, size_t n) {
  uint32_t a = adler & 0xFFFFu;
  uint32_t b = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsHigh = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsLow = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 16) {
    const size_t block = std::min(n, kAdlerBlock) & ~static_cast<size_t>(15);
    __m128i sums = zero;  // two lanes
    __m128i before = zero;
    __m128i weighted = zero;
    for (size_t k = 0; k < block; k += 16) {
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      before = _mm_add_epi32(before, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(c, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(c, zero), weightsHigh));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(c, zero), weightsLow));
    }
    addBlock(a, b, block, 16, horizontalSum(sums), horizontalSum(before), horizontalSum(weighted));
    p += block;
    n -= block;
  }
  return zlibAdler((b << 16) | a, p, n);
}

#if defined(__GNUC__)
#define QRX_WIDE_TARGET __attribute__((target("avx2")))

QRX_WIDE_TARGET uint32_t horizontalSum(__m256i v) {
  return horizontalSum(_mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// Thirty-two bytes a piece; the weights multiply bytes into pairs of 16-bit
// sums, which add up into 32-bit lanes.
QRX_WIDE_TARGET uint32_t wideAdler(uint32_t adler, const unsigned char* p, size_t n) {
  uint32_t a = adler & 0xFFFFu;
  uint32_t b = adler >> 16;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                           14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  while (n >= 32) {
    const size_t block = std::min(n, kAdlerBlock) & ~static_cast<size_t>(31);
    __m256i sums = zero;  // four lanes
    __m256i before = zero;
    __m256i weighted = zero;
    for (size_t k = 0; k < block; k += 32) {
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
      before = _mm256_add_epi32(before, sums);
      sums = _mm256_add_epi32(sums, _mm256_sad_epu8(c, zero));
      weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(c, weights), ones));
    }
    addBlock(a, b, block, 32, horizontalSum(sums), horizontalSum(before), horizontalSum(weighted));
    p += block;
    n -= block;
  }
  return vectorAdler((b << 16) | a, p, n);
}

bool hasWideVectors() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
#endif

#if defined(__GNUC__)
#define QRX_CRC_TARGET __attribute__((target("sse4.1,pclmul")))

inline __m128i load16(const unsigned char* q) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)); }

// x carried 128 bits further on by k, with the next 16 bytes added.
QRX_CRC_TARGET inline __m128i fold(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

// Folding by carry-less multiplication (Gopal et al., "Fast CRC Computation
// for Generic Polynomials Using PCLMULQDQ Instruction", the reflected
// CRC-32 constants): at least 64 bytes, a whole number of 16-byte pieces;
// crc is the register value (the complement of the checksum).
QRX_CRC_TARGET uint32_t foldCrc(uint32_t crc, const unsigned char* p, size_t n) {
  alignas(16) static const uint64_t k1k2[2] = {0x0154442bd4ull, 0x01c6e41596ull};
  alignas(16) static const uint64_t k3k4[2] = {0x01751997d0ull, 0x00ccaa009eull};
  alignas(16) static const uint64_t k5k0[2] = {0x0163cd6124ull, 0};
  alignas(16) static const uint64_t poly[2] = {0x01db710641ull, 0x01f7011641ull};
  __m128i x1 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load16(p + 16);
  __m128i x3 = load16(p + 32);
  __m128i x4 = load16(p + 48);
  p += 64;
  n -= 64;
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  for (; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, k, load16(p));
    x2 = fold(x2, k, load16(p + 16));
    x3 = fold(x3, k, load16(p + 32));
    x4 = fold(x4, k, load16(p + 48));
  }
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  x1 = fold(x1, k, x2);
  x1 = fold(x1, k, x3);
  x1 = fold(x1, k, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k, load16(p));

  // 128 bits to 64, then Barrett's reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x00), _mm_srli_si128(x, 4));
  k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x10), low32);
  t = _mm_clmulepi64_si128(t, k, 0x00);
  return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool hasCarrylessMultiply() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

#endif  // __GNUC__
#endif  // SSE2

}  // namespace

uint32_t qrxAdler32(uint32_t adler, const unsigned char* p, size_t n) {
#if defined(QRX_CHECKSUMS_X86) && defined(__SSE2__) && defined(QRX_WIDE_TARGET)
  static const bool wide = hasWideVectors();
  return wide ? wideAdler(adler, p, n) : vectorAdler(adler, p, n);
#elif defined(QRX_CHECKSUMS_X86) && defined(__SSE2__)
  return vectorAdler(adler, p, n);
#else
  return zlibAdler(adler, p, n);
#endif
}

uint32_t qrxCrc32(uint32_t crc, const unsigned char* p, size_t n) {
#if defined(QRX_CHECKSUMS_X86) && defined(__SSE2__) && defined(QRX_CRC_TARGET)
  static const bool folds = hasCarrylessMultiply();
  if (folds && n >= 64) {
    const size_t whole = n & ~static_cast<size_t>(15);
    crc = ~foldCrc(~crc, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  return zlibCrc(crc, p, n);
}
