/*
 * Hashes a text or a real to a slot, probes from there for an equal value, and returns the dense
 * index kept beside it. Constructors only fix and count the slots; the first convert makes the
 * arrays, and later ones expand them if needed before they search. A convert that finds nothing
 * fills the empty slot where its search ended, while a lookup just returns -1. The slot arrays,
 * the by-index arrays, the slot count and its magic must change together, and mem_used follows
 * each change of slots or texts.
 */
#include "QRXHashTable.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <memory>

#include "QRXNumberText.h"

std::atomic<int32_t> QRXHashTable::mem_used{0};

namespace {

// Must stay 0: the inline lookup in the header compares mvKind with the literal 0.
constexpr int32_t kTextTable = 0;
constexpr int32_t kRealTable = 1;

// Weights 2, 20, 200, ... over the bytes taken as signed; unsigned 32-bit
// arithmetic wraps as the stored hash expects. The sum is formed from the
// last byte on (2 * (b0 + 10 * (b1 + 10 * ...)), the same modulo 2^32),
// four bytes a step: values are hashed once per record.
uint32_t textHash(const char* text, size_t length) {
  // Sign extension matters for bytes from 0x80 on: 0xE9 enters the sum as -23, not 233.
  auto byte = [text](size_t i) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i])));
  };
  uint32_t h = 0;
  size_t i = length;
  // Takes the one to three bytes beyond the last multiple of four, so that the loop below can go
  // in whole steps. For "ab" this is all: h = 98, then 98 * 10 + 97 = 1077, and the result is 2154
  // = 2 * 97 + 20 * 98.
  while (i % 4 != 0) {
    --i;
    h = h * 10 + byte(i);
  }
  while (i > 0) {
    i -= 4;
    h = h * 10000 + byte(i + 3) * 1000 + byte(i + 2) * 100 + byte(i + 1) * 10 + byte(i);
  }
  return h * 2;
}

// The eight bytes least significant first, so 0 and -0 both hash to 0.
uint32_t realHash(double v) {
  // -0 has its sign bit set and would hash differently, yet seekReal finds it equal to 0; equal
  // values must start at the same slot.
  if (v == 0.0) return 0;
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  uint32_t sum = 0;
  uint32_t weight = 2;
  for (int i = 0; i < 8; ++i) {
    // For 1.0 only the top two bytes are not zero, -16 and 63: -16 * 2000000 + 63 * 20000000 =
    // 1228000000.
    const int8_t b = static_cast<int8_t>(static_cast<uint8_t>(bits >> (8 * i)));
    sum += static_cast<uint32_t>(static_cast<int32_t>(b)) * weight;
    weight *= 10;
  }
  return sum;
}

// hash % n without a division (one per look-up otherwise): with
// magic = 2^64 / n rounded up, the remainder is the high word of
// (magic * hash mod 2^64) * n, exact for every 32-bit hash and n.
uint64_t magicFor(uint32_t n) { return UINT64_MAX / n + 1; }

// The product of low and n can need 96 bits, so it is formed from two halves of low, neither of
// which overflows. With hash 2154 and n = 10, low is about 0.4 * 2^64, and 0.4 * 10 gives slot 4.
inline uint32_t slotOf(uint32_t hash, uint64_t magic, uint32_t n) {
  const uint64_t low = magic * hash;
  const uint64_t high = (low >> 32) * n + (((low & 0xFFFFFFFFu) * n) >> 32);
  return static_cast<uint32_t>(high >> 32);
}

// 1 when the stored text t is the text of that length. Category texts are
// short: compared in place, without a library call, up to the length known.
inline bool sameText(const char* t, const char* text, size_t length) {
  if (length > 16) return std::strcmp(t, text) == 0;
  // A shorter t ends the loop at its own NUL, which differs from the text's byte there, so nothing
  // behind t is read.
  for (size_t i = 0; i < length; ++i) {
    if (t[i] != text[i]) return false;
  }
  return t[length] == '\0';
}

inline uint32_t nextSlot(uint32_t slot, uint32_t n) { return slot + 1 == n ? 0 : slot + 1; }

// The same formula adds and subtracts a text's bytes in mem_used; "abc" counts 8. A change here
// keeps both sides in step.
inline int32_t textBytes(const char* text) { return 5 + static_cast<int32_t>(std::strlen(text)); }

char* copyText(const char* text) {
  const size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

QRXHashTable::QRXHashTable() : QRXHashTable(10, 0.6) {}

QRXHashTable::QRXHashTable(int32_t slots, double loadFactor)
    : mvCount(0), mvTextSlots(nullptr), mvSlotIndex(nullptr), mvTextByIndex(nullptr),
      mvRealSlots(nullptr), mvRealByIndex(nullptr), mvKind(kTextTable), mvSlotCount(0),
      mvLoadFactor(loadFactor) {
  mvNumberBuffer[0] = '\0';
  // At least one slot is needed, since the count is a divisor in magicFor and needsExpansion.
  reserve(slots < 1 ? 1 : slots);
}

QRXHashTable::QRXHashTable(const char*, int32_t slots, double loadFactor)
    : mvCount(0), mvTextSlots(nullptr), mvSlotIndex(nullptr), mvTextByIndex(nullptr),
      mvRealSlots(nullptr), mvRealByIndex(nullptr), mvKind(kRealTable), mvSlotCount(0),
      mvLoadFactor(loadFactor) {
  mvNumberBuffer[0] = '\0';
  reserve(slots < 1 ? 1 : slots);
}

QRXHashTable::QRXHashTable(const QRXHashTable& other)
    : mvCount(0), mvTextSlots(nullptr), mvSlotIndex(nullptr), mvTextByIndex(nullptr),
      mvRealSlots(nullptr), mvRealByIndex(nullptr), mvKind(other.mvKind), mvSlotCount(0),
      mvLoadFactor(other.mvLoadFactor) {
  mvNumberBuffer[0] = '\0';
  reserve(other.mvSlotCount);
  if (other.mvSlotIndex == nullptr) return;  // no value yet
  try {
    // Slot by slot, so that every value keeps its slot and its index.
    allocateSlots();
    std::memcpy(mvSlotIndex, other.mvSlotIndex, sizeof(int32_t) * static_cast<size_t>(mvSlotCount));
    if (mvKind == kRealTable) {
      for (int32_t s = 0; s < mvSlotCount; ++s) {
        mvRealSlots[s] = other.mvRealSlots[s];
        // The pointer must lead into this table's own array; one copied from other would dangle
        // once that table expands or goes.
        if (mvRealSlots[s] != QRX_MISSING_REAL) mvRealByIndex[mvSlotIndex[s]] = &mvRealSlots[s];
      }
    } else {
      for (int32_t s = 0; s < mvSlotCount; ++s) {
        if (other.mvTextSlots[s] == nullptr) continue;
        mvTextSlots[s] = copyText(other.mvTextSlots[s]);
        mvTextByIndex[mvSlotIndex[s]] = mvTextSlots[s];
        mem_used += textBytes(mvTextSlots[s]);
      }
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws. Texts not yet copied are
    // null in the zeroed array, so release skips them.
    release();  // gives back the bytes counted so far
    throw;
  }
  mvCount = other.mvCount;
}

QRXHashTable::~QRXHashTable() { release(); }

void QRXHashTable::release() {
  if (mvTextSlots != nullptr) {
    for (int32_t s = 0; s < mvSlotCount; ++s) {
      if (mvTextSlots[s] == nullptr) continue;
      mem_used -= textBytes(mvTextSlots[s]);
      delete[] mvTextSlots[s];
    }
  }
  // Must come before the slot count is cleared, to take back just what reserve and expand_ht
  // added.
  mem_used -= bytesPerSlot() * mvSlotCount;
  delete[] mvTextSlots;  // with the texts by index
  delete[] mvSlotIndex;
  delete[] mvRealSlots;
  delete[] mvRealByIndex;
  mvTextSlots = nullptr;
  mvSlotIndex = nullptr;
  mvTextByIndex = nullptr;
  mvRealSlots = nullptr;
  mvRealByIndex = nullptr;
  mvSlotCount = 0;
  mvCount = 0;
}

int32_t QRXHashTable::bytesPerSlot() const { return mvKind == kRealTable ? 16 : 12; }

void QRXHashTable::reserve(int32_t slots) {
  mvSlotCount = slots;
  // Belongs to this slot count alone; a magic of another count would send searches to wrong slots.
  mvSlotMagic = magicFor(static_cast<uint32_t>(slots));
  mem_used += bytesPerSlot() * slots;
}

// Empty arrays of the slot count for this table's kind.
void QRXHashTable::allocateSlots() {
  const size_t n = static_cast<size_t>(mvSlotCount);
  // Local owners hold the arrays until the last allocation has succeeded. If one fails, the
  // members stay null and the table still counts as having no arrays.
  std::unique_ptr<int32_t[]> index(new int32_t[n]());
  if (mvKind == kRealTable) {
    std::unique_ptr<double[]> reals(new double[n]);
    std::unique_ptr<double*[]> byIndex(new double*[n]());
    // Zero is an ordinary value in a real table, so empty slots need the marker written
    // explicitly.
    for (size_t s = 0; s < n; ++s) reals[s] = QRX_MISSING_REAL;
    mvRealSlots = reals.release();
    mvRealByIndex = byIndex.release();
  } else {
    mvTextSlots = new char*[2 * n]();
    mvTextByIndex = mvTextSlots + n;
  }
  mvSlotIndex = index.release();
}

// Looks at the count before the insertion. With 10 slots and factor 0.6, six values do not exceed
// the factor and a seventh still goes in; the next convert then expands to 20 slots, even if its
// value is already known.
bool QRXHashTable::needsExpansion() const {
  // A full table also expands, so that a search always ends at an empty slot
  // whatever the load factor.
  return static_cast<double>(mvCount) / static_cast<double>(mvSlotCount) > mvLoadFactor ||
         mvCount >= mvSlotCount;
}

// Doubles the slots and places each value anew, since its slot depends on the slot count; its
// index goes along unchanged. All new arrays are made before an old one is deleted, so a failed
// allocation leaves the table as it was.
void QRXHashTable::expand_ht() {
  const uint32_t n = static_cast<uint32_t>(mvSlotCount) * 2;
  const uint64_t magic = magicFor(n);
  std::unique_ptr<int32_t[]> index(new int32_t[n]());
  if (mvKind == kRealTable) {
    std::unique_ptr<double[]> reals(new double[n]);
    std::unique_ptr<double*[]> byIndex(new double*[n]());
    for (uint32_t s = 0; s < n; ++s) reals[s] = QRX_MISSING_REAL;
    for (int32_t old = 0; old < mvSlotCount; ++old) {
      const double v = mvRealSlots[old];
      if (v == QRX_MISSING_REAL) continue;
      // The stored values are distinct, so the first empty slot will do and no comparison is
      // needed.
      uint32_t s = slotOf(realHash(v), magic, n);
      while (reals[s] != QRX_MISSING_REAL) s = nextSlot(s, n);
      reals[s] = v;
      index[s] = mvSlotIndex[old];
      byIndex[index[s]] = &reals[s];
    }
    delete[] mvRealSlots;
    delete[] mvRealByIndex;
    mvRealSlots = reals.release();
    mvRealByIndex = byIndex.release();
  } else {
    std::unique_ptr<char*[]> texts(new char*[2 * n]());
    char** const byIndex = texts.get() + n;
    for (int32_t old = 0; old < mvSlotCount; ++old) {
      char* t = mvTextSlots[old];
      if (t == nullptr) continue;
      uint32_t s = slotOf(textHash(t, std::strlen(t)), magic, n);
      while (texts[s] != nullptr) s = nextSlot(s, n);
      // Only the pointer moves, so texts handed out by original stay valid.
      texts[s] = t;
      index[s] = mvSlotIndex[old];
      byIndex[index[s]] = t;
    }
    delete[] mvTextSlots;
    mvTextSlots = texts.release();
    mvTextByIndex = byIndex;
  }
  delete[] mvSlotIndex;
  mvSlotIndex = index.release();
  // Adds the old slot count because that is the growth: a text table going from 10 to 20 slots
  // adds 120 bytes to its 120. It must precede the new count.
  mem_used += bytesPerSlot() * mvSlotCount;
  mvSlotCount = static_cast<int32_t>(n);
  mvSlotMagic = magic;
}

int32_t QRXHashTable::seekText(const char* text, size_t length, uint32_t& slot) const {
  const uint32_t n = static_cast<uint32_t>(mvSlotCount);
  slot = slotOf(textHash(text, length), mvSlotMagic, n);
  // Lets a lookup run before the first insertion.
  if (mvTextSlots == nullptr) return -1;
  for (uint32_t probes = 0; probes < n; ++probes) {
    const char* t = mvTextSlots[slot];
    if (t == nullptr) return -1;
    // The first byte rules out many unequal texts cheaply. It is readable for an empty text too,
    // being its NUL.
    if (t[0] == text[0] && sameText(t, text, length)) return mvSlotIndex[slot];
    slot = nextSlot(slot, n);
  }
  // Reached only when all slots are taken. convert never writes to this slot, because its
  // expansion check leaves at least one slot empty.
  slot = n;
  return -1;
}

int32_t QRXHashTable::seekReal(double value, uint32_t& slot) const {
  const uint32_t n = static_cast<uint32_t>(mvSlotCount);
  slot = slotOf(realHash(value), mvSlotMagic, n);
  if (mvRealSlots == nullptr) return -1;
  for (uint32_t probes = 0; probes < n; ++probes) {
    const double v = mvRealSlots[slot];
    if (v == QRX_MISSING_REAL) return -1;
    if (v == value) return mvSlotIndex[slot];
    slot = nextSlot(slot, n);
  }
  slot = n;
  return -1;
}

// The result lies in the table's number buffer and lasts until the next number is written there.
const char* QRXHashTable::intText(int32_t value) {
  const std::to_chars_result r =
      std::to_chars(mvNumberBuffer, mvNumberBuffer + sizeof mvNumberBuffer - 1, value);
  *r.ptr = '\0';
  return mvNumberBuffer;
}

// The 15 counts significant digits in general form and decimals in fixed form: 0.5 gives "0.5" or
// "0.500000000000000". The longest fixed text, 309 digits before the point, takes 326 characters
// with its sign.
const char* QRXHashTable::realText(double value, std::chars_format form) {
  const std::to_chars_result r =
      std::to_chars(mvNumberBuffer, mvNumberBuffer + sizeof mvNumberBuffer - 1, value, form, 15);
  *r.ptr = '\0';
  return mvNumberBuffer;
}

int32_t QRXHashTable::convert(const char* text) {
  if (mvKind == kRealTable) {
    int status = 0;
    return convert(qrxStringToRealC(text, status));
  }
  if (text == nullptr) return -1;
  if (mvTextSlots == nullptr) {
    allocateSlots();
  } else if (needsExpansion()) {
    // Has to happen before the search, as an expansion would make the slot found meaningless.
    expand_ht();
  }
  uint32_t slot;
  const int32_t found = seekText(text, std::strlen(text), slot);
  if (found >= 0) return found;
  // Copied before the table is touched, so that a failed allocation leaves no half-entered value.
  char* copy = copyText(text);
  mvTextSlots[slot] = copy;
  mvSlotIndex[slot] = mvCount;
  mvTextByIndex[mvCount] = copy;
  mem_used += textBytes(copy);
  return mvCount++;
}

// Goes through text for both kinds: a text table stores 7 as "7", a real table reads that text
// back as a real.
int32_t QRXHashTable::convert(int32_t value) { return convert(intText(value)); }

int32_t QRXHashTable::convert(long value) { return convert(static_cast<int32_t>(value)); }

int32_t QRXHashTable::convert(double value) {
  if (mvKind == kTextTable) {
    return convert(realText(value, std::chars_format::general));
  }
  // Stored, the marker would make its slot look empty and end later searches too early.
  if (value == QRX_MISSING_REAL) return -1;
  if (mvRealSlots == nullptr) {
    allocateSlots();
  } else if (needsExpansion()) {
    expand_ht();
  }
  uint32_t slot;
  const int32_t found = seekReal(value, slot);
  if (found >= 0) return found;
  mvRealSlots[slot] = value;
  mvSlotIndex[slot] = mvCount;
  // Points into the slot array itself, hence expand_ht has to set these pointers again.
  mvRealByIndex[mvCount] = &mvRealSlots[slot];
  return mvCount++;
}

int32_t QRXHashTable::lookup(const char* text) const {
  uint32_t slot;
  if (mvKind == kRealTable) {
    int status = 0;
    const double v = qrxStringToRealC(text, status);
    return v == QRX_MISSING_REAL ? -1 : seekReal(v, slot);
  }
  if (text == nullptr) return -1;
  return seekText(text, std::strlen(text), slot);
}

int32_t QRXHashTable::lookup(int32_t value) { return lookup(intText(value)); }

int32_t QRXHashTable::lookup(long value) { return lookup(static_cast<int32_t>(value)); }

int32_t QRXHashTable::lookup(double value) {
  if (mvKind == kTextTable) {
    return lookup(realText(value, std::chars_format::fixed));
  }
  if (value == QRX_MISSING_REAL) return -1;
  uint32_t slot;
  return seekReal(value, slot);
}

const char* QRXHashTable::original(int32_t index) const {
  // The range check also covers a table without arrays, whose count is 0.
  if (mvKind != kTextTable || index < 0 || index >= mvCount) return nullptr;
  return mvTextByIndex[index];
}

const double* QRXHashTable::originalReal(int32_t index) const {
  if (mvKind != kRealTable || index < 0 || index >= mvCount) return nullptr;
  return mvRealByIndex[index];
}

// A bad index sets out to null here, whereas the overload for reals leaves out alone.
void QRXHashTable::originalValue(int32_t index, const char*& out) const { out = original(index); }

void QRXHashTable::originalValue(int32_t index, double& out) const {
  if (index < 0 || index >= mvCount) return;
  if (mvKind == kRealTable) {
    out = *mvRealByIndex[index];
    return;
  }
  int status = 0;
  // The text is read again on each call; the number is not kept.
  out = qrxStringToRealC(mvTextByIndex[index], status);
}

char** QRXHashTable::gen_map() const {
  if (mvKind != kTextTable) return nullptr;
  // The zeroed extra entry ends the list, so an empty table gives an array holding one null.
  // Zeroing also lets the handler below delete entries that were never filled.
  char** map = new char*[static_cast<size_t>(mvCount) + 1]();
  try {
    for (int32_t i = 0; i < mvCount; ++i) map[i] = copyText(mvTextByIndex[i]);
  } catch (...) {
    for (int32_t i = 0; i < mvCount; ++i) delete[] map[i];
    delete[] map;
    throw;
  }
  return map;
}

void QRXHashTable::display() const {
  std::cout << mvCount << " items. " << '\n';
  if (mvKind == kTextTable && mvTextSlots != nullptr) {
    // Goes by slot, so the pairs appear in hash order rather than by index.
    for (int32_t s = 0; s < mvSlotCount; ++s) {
      if (mvTextSlots[s] != nullptr) std::cout << "(" << mvTextSlots[s] << " -> " << mvSlotIndex[s] << ")\t";
    }
  }
  std::cout << std::endl;
}
