// QRXBitArray: bit sets over arrays of 32-bit words, used by the record
// buffer to mark the slots that hold a record.
//
// Bit i lies in word i / 32 at position i mod 32; a set of n bits has
// ceil(n / 32) words. The operations keep no state and check no bounds.
//
// Ownership: newBits answers a new[] array that the caller deletes with
// delete[].
#ifndef QRX_BIT_ARRAY_H
#define QRX_BIT_ARRAY_H

#include <cstdint>

#include "qrxexport.h"

class QRX_EXPORT QRXBitArray {
 public:
  QRXBitArray() = delete;

  // Words needed for count bits; 0 for a count of 0 or less.
  static int64_t nbOfWORDs(int64_t count);
  // A new set of count bits, all clear.
  static uint32_t* newBits(int64_t count);
  // Requires: 0 <= bit < the set's bit count.
  static void setbit(uint32_t* bits, int64_t bit);
  static int testbit(const uint32_t* bits, int64_t bit);
  // Clears the first count bits (whole words).
  static void resetBits(uint32_t* bits, int64_t count);
};

#endif
