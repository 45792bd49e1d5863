/*
 * Bit sets over 32-bit words: allocation and clearing share one rounding rule for the word count,
 * while setting and testing find a bit by division and remainder.
 */
#include "QRXBitArray.h"

#include <cstring>

int64_t QRXBitArray::nbOfWORDs(int64_t count) { return count <= 0 ? 0 : (count + 31) / 32; }

uint32_t* QRXBitArray::newBits(int64_t count) {
  // The trailing parentheses zero the words, so a new set starts with no bit set.
  return new uint32_t[static_cast<size_t>(nbOfWORDs(count))]();
}

void QRXBitArray::setbit(uint32_t* bits, int64_t bit) {
  bits[bit / 32] |= uint32_t{1} << (bit % 32);
}

int QRXBitArray::testbit(const uint32_t* bits, int64_t bit) {
  return (bits[bit / 32] >> (bit % 32)) & 1u ? 1 : 0;
}

void QRXBitArray::resetBits(uint32_t* bits, int64_t count) {
  const int64_t words = nbOfWORDs(count);
  if (words > 0) std::memset(bits, 0, static_cast<size_t>(words) * sizeof(uint32_t));
}
