/*
 * Builds and compares the keys by which models are found again. The factories choose between a
 * header key and a content key, and adopt either copies the bytes or borrows them. Copying, moving
 * and destruction all follow the owned flag that adopt sets. An invalid key has null data and
 * length 0.
 */
#include "QRXModelHeaderKey.h"

#include <cstring>
#include <limits>
#include <utility>

#include "QRXStoredModelFormat.h"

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

// Spreads every input bit over the whole word; each step can be undone, so two different inputs
// never give the same result.
uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

// A 64-bit hash of the bytes, eight at a time. Equal hashes are confirmed
// by the bytes, so a collision costs a compare, never a wrong model.
uint64_t contentHash(const signed char* p, int32_t n) {
  const uint64_t m = 0xc6a4a7935bd1e995ULL;
  // The length goes into the start value because the tail is padded with zeros: one byte 65 and
  // the two bytes 65, 0 would otherwise hash alike.
  uint64_t h = 0x9e3779b97f4a7c15ULL ^ (static_cast<uint64_t>(n) * m);
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t k;
    // memcpy allows bytes at any alignment. The word takes the machine's byte order, so hashes,
    // and the key order built on them, hold only on machines of one byte order.
    std::memcpy(&k, p + i, 8);
    k *= m;
    k ^= k >> 47;
    k *= m;
    h ^= k;
    h *= m;
  }
  uint64_t tail = 0;
  // Between 0 and 7 bytes are left: 20 bytes make two full words and a tail of 4.
  std::memcpy(&tail, p + i, static_cast<size_t>(n - i));
  h ^= tail;
  h *= m;
  return mix(h);
}

}  // namespace

int32_t QRXModelHeaderKey::keyLength(const signed char* header, int32_t available) {
  if (header == nullptr || available < kLengthWordEnd) return -1;
  // Bytes 0x00 0x8A give 138 and a key of 160 bytes; 0xFF 0xFE give -2 and no key. The sum is at
  // most 32767 + 22, so it cannot overflow.
  const int32_t word = static_cast<int16_t>(
      static_cast<uint16_t>((static_cast<uint8_t>(header[12]) << 8) | static_cast<uint8_t>(header[13])));
  if (word < 0 || word + kKeyExtra > available) return -1;
  return word + kKeyExtra;
}

QRXModelHeaderKey::QRXModelHeaderKey()
    : data(nullptr), length(0), valid(0), content(0), owned(0), hash(0) {}

// With no real limit, only a null header or a negative length word makes the key invalid.
QRXModelHeaderKey::QRXModelHeaderKey(const signed char* header)
    : QRXModelHeaderKey(header, std::numeric_limits<int32_t>::max()) {}

QRXModelHeaderKey::QRXModelHeaderKey(const signed char* header, int32_t available)
    : QRXModelHeaderKey() {
  const int32_t n = keyLength(header, available);
  if (n < 0) return;
  adopt(header, n, 0);
  valid = 1;
}

// Zero bytes at a non-null address still make a valid key; a null pointer or a negative length
// does not.
QRXModelHeaderKey QRXModelHeaderKey::ofContent(const signed char* bytes, int32_t length,
                                               int borrow) {
  QRXModelHeaderKey key;
  if (bytes == nullptr || length < 0) return key;
  key.adopt(bytes, length, borrow);
  key.valid = 1;
  key.content = 1;
  key.hash = contentHash(bytes, length);
  return key;
}

QRXModelHeaderKey QRXModelHeaderKey::ofModel(const signed char* bytes, int32_t length, int borrow) {
  int isStored = 0;
  QRXModelHeaderInfo info;
  if (bytes != nullptr && length > 0)
    qrxReadModelHeader(reinterpret_cast<const unsigned char*>(bytes), static_cast<size_t>(length),
                       isStored, info);
  if (!isStored) return ofContent(bytes, length, borrow);
  QRXModelHeaderKey key;
  const int32_t n = keyLength(bytes, length);
  // A stored model cut off inside its header gets an invalid key, not a content key.
  if (n < 0) return key;
  key.adopt(bytes, n, borrow);
  key.valid = 1;
  return key;
}

void QRXModelHeaderKey::adopt(const signed char* bytes, int32_t n, int borrow) {
  length = n;
  if (borrow) {
    data = bytes;
    owned = 0;
    return;
  }
  signed char* copy = new signed char[n > 0 ? n : 1];
  if (n > 0) std::memcpy(copy, bytes, static_cast<size_t>(n));
  data = copy;
  owned = 1;
}

QRXModelHeaderKey::~QRXModelHeaderKey() {
  if (owned) delete[] data;
}

// Copies the bytes even when the other key only borrows them, so the copy may outlive the caller's
// buffer.
QRXModelHeaderKey::QRXModelHeaderKey(const QRXModelHeaderKey& other)
    : data(nullptr), length(0), valid(other.valid), content(other.content), owned(0),
      hash(other.hash) {
  if (other.data != nullptr) adopt(other.data, other.length, 0);
}

QRXModelHeaderKey& QRXModelHeaderKey::operator=(const QRXModelHeaderKey& other) {
  if (this == &other) return *this;
  // The copy is made first, so if its allocation throws, this key is unchanged. The old bytes go
  // with the temporary.
  QRXModelHeaderKey copy(other);
  swap(copy);
  return *this;
}

// Swapping with a fresh key leaves the source invalid and empty, and a borrowed key stays
// borrowed.
QRXModelHeaderKey::QRXModelHeaderKey(QRXModelHeaderKey&& other) noexcept : QRXModelHeaderKey() {
  swap(other);
}

QRXModelHeaderKey& QRXModelHeaderKey::operator=(QRXModelHeaderKey&& other) noexcept {
  if (this != &other) {
    QRXModelHeaderKey taken(std::move(other));
    swap(taken);
  }
  return *this;
}

void QRXModelHeaderKey::swap(QRXModelHeaderKey& other) noexcept {
  std::swap(data, other.data);
  std::swap(length, other.length);
  std::swap(valid, other.valid);
  std::swap(content, other.content);
  std::swap(owned, other.owned);
  std::swap(hash, other.hash);
}

// Validity is not compared: two invalid keys come out equal, so a lookup has to test isValid
// first.
int QRXModelHeaderKey::compare(const QRXModelHeaderKey& other) const {
  if (content != other.content) return content < other.content ? -1 : 1;
  if (length != other.length) return length < other.length ? -1 : 1;
  if (length == 0) return 0;
  if (content) {
    // The hash settles most unequal contents without reading their bytes; only equal hashes need
    // the full compare.
    if (hash != other.hash) return hash < other.hash ? -1 : 1;
    const int c = std::memcmp(data, other.data, static_cast<size_t>(length));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (length > kFirstPart) {
    const int c = compareBytes(data, other.data, kFirstPart, length);
    if (c != 0) return c;
  }
  return compareBytes(data, other.data, 0, length < kFirstPart ? length : kFirstPart);
}

bool QRXModelHeaderKey::matches(const signed char* header, int32_t available) const {
  const int32_t n = keyLength(header, available);
  // The order of the tests matters: a header without a key gives n = -1, which equals no length,
  // so memcmp never sees a null header or reads past the available bytes.
  return valid && !content && n == length && std::memcmp(header, data, static_cast<size_t>(n)) == 0;
}
