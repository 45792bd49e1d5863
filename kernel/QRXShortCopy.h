// The n bytes at from to target (apart), exactly. Tags, numbers and the
// runs between entities are short: they are copied in words rather than by
// a library call.
#ifndef QRX_SHORT_COPY_H
#define QRX_SHORT_COPY_H

#include <cstddef>
#include <cstdint>
#include <cstring>

inline void qrxCopyShort(char* target, const char* from, size_t n) {
  auto copy = [target, from](size_t at, auto word) {
    std::memcpy(&word, from + at, sizeof word);
    std::memcpy(target + at, &word, sizeof word);
  };
  if (n > 16) {
    std::memcpy(target, from, n);
  } else if (n >= 8) {
    copy(0, uint64_t{});
    copy(n - 8, uint64_t{});
  } else if (n >= 4) {
    copy(0, uint32_t{});
    copy(n - 4, uint32_t{});
  } else {
    for (size_t i = 0; i < n; ++i) target[i] = from[i];
  }
}

#endif
