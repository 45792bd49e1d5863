#include "QRXModelHeaderKey.h"

#include <cstring>

#include "QRXScoringTypes.h"

namespace {

const int32_t kLengthWordEnd = 14;
const int32_t kKeyExtra = 22;
const int32_t kFirstPart = 20;

// -1, 0 or 1 for bytes [from, to) of two keys.
int compareBytes(const signed char* a, const signed char* b, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

}  // namespace

int32_t QRXModelHeaderKey::keyLength(const signed char* header, int32_t available) {
  if (header == nullptr || available < kLengthWordEnd) return -1;
  const int32_t word = static_cast<int16_t>(
      static_cast<uint16_t>((static_cast<uint8_t>(header[12]) << 8) | static_cast<uint8_t>(header[13])));
  if (word < 0 || word + kKeyExtra > available) return -1;
  return word + kKeyExtra;
}

QRXModelHeaderKey::QRXModelHeaderKey(const signed char* header)
    : QRXModelHeaderKey(header, qrxscoring::kModelKeyReadSize) {}

QRXModelHeaderKey::QRXModelHeaderKey(const signed char* header, int32_t available)
    : data(nullptr), length(0), valid(0) {
  const int32_t n = keyLength(header, available);
  if (n < 0) return;
  data = new signed char[n];
  std::memcpy(data, header, n);
  length = n;
  valid = 1;
}

QRXModelHeaderKey::QRXModelHeaderKey(const QRXModelHeaderKey& other)
    : data(nullptr), length(other.length), valid(other.valid) {
  if (length > 0) {
    data = new signed char[length];
    std::memcpy(data, other.data, length);
  }
}

QRXModelHeaderKey& QRXModelHeaderKey::operator=(const QRXModelHeaderKey& other) {
  if (this == &other) return *this;
  signed char* copy = nullptr;
  if (other.length > 0) {
    copy = new signed char[other.length];
    std::memcpy(copy, other.data, other.length);
  }
  delete[] data;
  data = copy;
  length = other.length;
  valid = other.valid;
  return *this;
}

int QRXModelHeaderKey::compare(const QRXModelHeaderKey& other) const {
  if (length != other.length) return length < other.length ? -1 : 1;
  if (length == 0) return 0;
  if (length > kFirstPart) {
    const int c = compareBytes(data, other.data, kFirstPart, length);
    if (c != 0) return c;
  }
  return compareBytes(data, other.data, 0, length < kFirstPart ? length : kFirstPart);
}

bool QRXModelHeaderKey::matches(const signed char* header, int32_t available) const {
  const int32_t n = keyLength(header, available);
  return valid && n == length && std::memcmp(header, data, static_cast<size_t>(n)) == 0;
}
