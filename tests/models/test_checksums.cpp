#include <zlib.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "QRXChecksums.h"

namespace {

// Every length around the vector pieces (16 bytes, the 64 the CRC folds,
// the 5552 after which Adler-32 sums are reduced), at several alignments,
// over bytes that make the largest sums and over mixed ones; compared with
// zlib's own functions.
TEST(Checksums, agreeWithZlib) {
  std::vector<unsigned char> bytes(3u << 20);
  uint32_t x = 2463534242u;
  const auto fillers = {0, 1, 2};
  for (int filler : fillers) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      bytes[i] = filler == 0 ? static_cast<unsigned char>(x) : filler == 1 ? 0xFF : (i % 2 ? 0 : 0x3C);
    }
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    for (size_t n : {5551u, 5552u, 5553u, 5568u, 11104u, 65536u, 1000003u}) lengths.push_back(n);
    lengths.push_back(bytes.size() - 16);
    for (size_t n : lengths)
      for (size_t at : {0u, 1u, 7u, 13u}) {
        const unsigned char* p = bytes.data() + at;
        const uInt m = static_cast<uInt>(n);
        ASSERT_EQ(qrxAdler32(1, p, n), adler32(1, p, m)) << filler << " " << n << " " << at;
        ASSERT_EQ(qrxCrc32(0, p, n), crc32(0, p, m)) << filler << " " << n << " " << at;
        // Continued from values with large sums.
        const uint32_t adler = (65520u << 16) | 65520u;
        ASSERT_EQ(qrxAdler32(adler, p, n), adler32(adler, p, m)) << filler << " " << n << " " << at;
        ASSERT_EQ(qrxCrc32(0xDEADBEEFu, p, n), crc32(0xDEADBEEFu, p, m)) << filler << " " << n << " " << at;
      }
  }
}

}  // namespace
