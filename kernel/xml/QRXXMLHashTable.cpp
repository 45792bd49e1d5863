/*
 * Stores pointers to keyed elements in a hash table whose first entry per bucket lies in the array
 * itself, with further entries chained behind it as single allocations. Key and element id give
 * the hash, its low bits pick the bucket, and a lookup compares hash, id and key along the chain.
 * An element's hashEntry points back to its record, so growing and removing, which move records,
 * must update it. A null elemPtr marks an empty bucket. The table deletes its records but not the
 * elements.
 */
#include "QRXXMLHashTable.h"

#include <cstring>
#include <new>
#include <ostream>

#include "QRXXMLReferableElem.h"
#include "QRXXMLTexts.h"

using Elem = QRXXMLHashTable::QRXXMLHashTableElem;

// --- entries ------------------------------------------------------------------

Elem::QRXXMLHashTableElem()
    : hash(0), elemID(0), nbSameHash(0), elemPtr(nullptr), next(nullptr) {}

Elem::QRXXMLHashTableElem(uint32_t h, uint32_t id, uint32_t sameHash, const QRXString& key,
                          QRXXMLReferableElem* element)
    : hash(h), elemID(id), nbSameHash(sameHash), keyVal(key), elemPtr(element), next(nullptr) {}

// Copies the contents but not the chain link: next becomes null, even on self-assignment, so code
// that moves a record must link it again.
Elem& Elem::operator=(const QRXXMLHashTableElem& other) {
  if (this != &other) set(other.hash, other.elemID, other.nbSameHash, other.keyVal, other.elemPtr);
  next = nullptr;
  return *this;
}

void Elem::set(uint32_t h, uint32_t id, uint32_t sameHash, const QRXString& key,
               QRXXMLReferableElem* element) {
  hash = h;
  elemID = id;
  nbSameHash = sameHash;
  keyVal = key;
  elemPtr = element;
  next = nullptr;
}

// --- the hash -----------------------------------------------------------------

namespace {

// Stirs the three words in place, relying on unsigned wrap-around. Storing and looking up must run
// identical steps, or present keys are no longer found.
inline void mix(uint32_t& a, uint32_t& b, uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

// The first byte becomes the lowest, whatever the byte order of the machine: bytes 01 02 00 00
// give 0x0201, which is 513.
inline uint32_t word(const unsigned char* k) {
  return k[0] + (static_cast<uint32_t>(k[1]) << 8) + (static_cast<uint32_t>(k[2]) << 16) +
         (static_cast<uint32_t>(k[3]) << 24);
}

// Keys are equal when they share one representation or their bytes agree.
inline bool sameKey(const QRXString& a, const QRXString& b) {
  const uint32_t n = a.length();
  if (n != b.length()) return false;
  return a.c_str() == b.c_str() || std::memcmp(a.c_str(), b.c_str(), n) == 0;
}

}  // namespace

uint32_t QRXXMLHashTable::calcHashValue(const unsigned char* k, uint32_t length, uint32_t id) {
  uint32_t a = 0x9e3779b9u;
  uint32_t b = 0x9e3779b9u;
  uint32_t c = 0;  // initial value
  uint32_t len = length;
  // A key of 14 bytes takes one round here and leaves len at 2, with k moved on by 12.
  while (len >= 12) {
    a += word(k);
    b += word(k + 4);
    c += word(k + 8);
    mix(a, b, c);
    k += 12;
    len -= 12;
  }
  c += length;
  // The lowest byte of c is taken by the length.
  switch (len) {
    case 11: c += static_cast<uint32_t>(k[10]) << 24; [[fallthrough]];
    case 10: c += static_cast<uint32_t>(k[9]) << 16; [[fallthrough]];
    case 9: c += static_cast<uint32_t>(k[8]) << 8; [[fallthrough]];
    case 8: b += static_cast<uint32_t>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<uint32_t>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<uint32_t>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<uint32_t>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<uint32_t>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<uint32_t>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
  }
  mix(a, b, c);
  // The id is added after the mixing, so one key under two ids differs by just the id difference:
  // 1000 for id 5 means 1004 for id 9. find2 and find3 depend on this.
  return c + id;
}

uint32_t QRXXMLHashTable::calcHashValue(const QRXString& key, uint32_t id) {
  return calcHashValue(key.asSQLCHAR(), key.length(), id);
}

// --- the table ----------------------------------------------------------------

QRXXMLHashTable::QRXXMLHashTable(uint32_t log2Capacity)
    : nbOfEntries(0),
      mask((uint32_t{1} << (log2Capacity % 32)) - 1),
      buckets(new QRXXMLHashTableElem[static_cast<size_t>(mask) + 1]) {}

QRXXMLHashTable::~QRXXMLHashTable() { cleanUp(); }

// Reads each link before deleting its record. buckets turns null, so a second call returns at
// once.
void QRXXMLHashTable::cleanUp() {
  if (buckets == nullptr) return;
  for (uint32_t i = 0; i <= mask; ++i) {
    QRXXMLHashTableElem* e = buckets[i].next;
    while (e != nullptr) {
      QRXXMLHashTableElem* following = e->next;
      delete e;
      e = following;
    }
  }
  delete[] buckets;
  buckets = nullptr;
  nbOfEntries = 0;
}

// Doubles the array. At the size limit or when the allocation fails the table stays usable as it
// is, with longer chains. Otherwise record pointers and walk positions taken earlier may no longer
// be valid.
void QRXXMLHashTable::grow() {
  const uint64_t capacity = static_cast<uint64_t>(mask) + 1;
  if (capacity > 0x80000000u) return;  // a doubled mask would not fit 32 bits
  // From 256 buckets the new mask is 511. Hash 300 moves from bucket 300 & 255 = 44 to 300, which
  // is 44 + 256, while hash 44 stays in 44.
  const uint32_t newMask = static_cast<uint32_t>(2 * capacity - 1);
  QRXXMLHashTableElem* fresh = new (std::nothrow) QRXXMLHashTableElem[2 * capacity];
  if (fresh == nullptr) return;
  // Tail of every new chain, so that entries keep their relative order.
  // Entries of old bucket i go to new bucket i or i + capacity, and the old
  // bucket record comes first among them: it always lands in an array record,
  // so moving needs no allocation.
  for (uint32_t i = 0; i <= mask; ++i) {
    QRXXMLHashTableElem* tails[2] = {nullptr, nullptr};
    QRXXMLHashTableElem* e = buckets[i].elemPtr != nullptr ? &buckets[i] : nullptr;
    while (e != nullptr) {
      QRXXMLHashTableElem* following = e->next;
      const uint32_t target = e->hash & newMask;
      QRXXMLHashTableElem*& tail = tails[target == i ? 0 : 1];
      if (tail == nullptr) {
        // The first entry for a target is copied, so its element must learn the new address; later
        // ones are relinked and keep theirs. Entries with equal hashes share a target, so
        // nbSameHash stays right.
        QRXXMLHashTableElem& record = fresh[target];
        record = *e;
        record.elemPtr->hashEntry = &record;
        if (e != &buckets[i]) delete e;
        tail = &record;
      } else {
        e->next = nullptr;
        tail->next = e;
        tail = e;
      }
      e = following;
    }
  }
  delete[] buckets;
  buckets = fresh;
  mask = newMask;
}

// Returns the new record, or null when a chain record cannot be allocated; setting the element's
// hashEntry is left to the caller. element must not be null, as that would mark the bucket empty.
// A key already present is not refused: the new entry goes last and lookups return the older one.
QRXXMLHashTable::QRXXMLHashTableElem* QRXXMLHashTable::insert(uint32_t hash, uint32_t id,
                                                              const QRXString& key,
                                                              QRXXMLReferableElem* element) {
  // With mask 255 the limit is 178.5, so an insert that finds 179 entries grows first. This must
  // precede the choice of bucket, because growing replaces array and mask.
  if (static_cast<double>(nbOfEntries) > 0.7 * static_cast<double>(mask)) grow();
  QRXXMLHashTableElem* bucket = buckets + (hash & mask);
  if (bucket->elemPtr == nullptr) {
    ++nbOfEntries;
    bucket->set(hash, id, 0, key, element);
    return bucket;
  }
  QRXXMLHashTableElem* last = bucket;
  uint32_t same = 0;
  for (QRXXMLHashTableElem* e = bucket; e != nullptr; e = e->next) {
    if (e->hash == hash) ++same;
    last = e;
  }
  QRXXMLHashTableElem* record = new (std::nothrow) QRXXMLHashTableElem(hash, id, same, key, element);
  if (record == nullptr) return nullptr;
  // nbSameHash counts the other entries with the same hash: two present ones rise from 1 to 2 and
  // the new one starts with 2. Raised only after the allocation succeeded, so a failure leaves the
  // counts right.
  for (QRXXMLHashTableElem* e = bucket; e != nullptr; e = e->next)
    if (e->hash == hash) ++e->nbSameHash;
  last->next = record;
  ++nbOfEntries;
  return record;
}

QRXXMLHashTable::QRXXMLHashTableElem* QRXXMLHashTable::insert(uint32_t id, const QRXString& key,
                                                              QRXXMLReferableElem* element) {
  return insert(calcHashValue(key, id), id, key, element);
}

const QRXXMLReferableElem* QRXXMLHashTable::findInChain(const QRXXMLHashTableElem* start,
                                                        uint32_t hash, uint32_t id,
                                                        const QRXString& key) const {
  // Always compare the key: a hash match alone would let a missing key that
  // collides with a present one resolve to the wrong element.
  for (const QRXXMLHashTableElem* e = start; e != nullptr; e = e->next) {
    // The null test passes over an empty bucket record, whose zero hash and id could otherwise
    // match.
    if (e->elemPtr == nullptr || e->hash != hash || e->elemID != id) continue;
    if (sameKey(e->keyVal, key)) return e->elemPtr;
  }
  return nullptr;
}

const QRXXMLReferableElem* QRXXMLHashTable::find(const QRXXMLHashTableElem* start, uint32_t hash,
                                                 uint32_t id, const QRXString& key) const {
  return findInChain(start, hash, id, key);
}

const QRXXMLReferableElem* QRXXMLHashTable::find2(const QRXXMLHashTableElem* start, uint32_t hash,
                                                  uint32_t id1, uint32_t id2,
                                                  const QRXString& key) const {
  const QRXXMLReferableElem* found = findInChain(start, hash, id1, key);
  if (found != nullptr) return found;
  // start serves id1 only; the second id has its own hash and needs its own chain. Unsigned
  // wrap-around keeps the result exact.
  const uint32_t hash2 = hash - id1 + id2;
  return findInChain(findFirstEntryFor(hash2), hash2, id2, key);
}

// The order of the ids is a priority: a key present under several of them resolves to the first
// one given.
const QRXXMLReferableElem* QRXXMLHashTable::find3(const QRXXMLHashTableElem* start, uint32_t hash,
                                                  uint32_t id1, uint32_t id2, uint32_t id3,
                                                  const QRXString& key) const {
  const QRXXMLReferableElem* found = find2(start, hash, id1, id2, key);
  if (found != nullptr) return found;
  const uint32_t hash3 = hash - id1 + id3;
  return findInChain(findFirstEntryFor(hash3), hash3, id3, key);
}

// previous is null when entry is the bucket record itself. The hash is saved first, because entry
// is overwritten or deleted before the counts are adjusted.
void QRXXMLHashTable::unlink(QRXXMLHashTableElem* bucket, QRXXMLHashTableElem* previous,
                             QRXXMLHashTableElem* entry) {
  const uint32_t hash = entry->hash;
  // The removed element must not keep pointing at a record that will hold
  // another element (or at freed memory).
  QRXXMLReferableElem* removed = entry->elemPtr;
  if (removed != nullptr && removed->hashEntry == entry) removed->hashEntry = nullptr;
  if (previous == nullptr) {
    QRXXMLHashTableElem* second = bucket->next;
    // A bucket record belongs to the array and cannot be deleted alone, so the second entry moves
    // into it. The assignment clears next, which must be restored before second is deleted.
    if (second != nullptr) {
      *bucket = *second;
      bucket->next = second->next;
      bucket->elemPtr->hashEntry = bucket;
      delete second;
    } else {
      bucket->set(0, 0, 0, QRXString(), nullptr);
    }
  } else {
    previous->next = entry->next;
    delete entry;
  }
  --nbOfEntries;
  if (bucket->elemPtr == nullptr) return;
  // Of three entries with count 2, the two that remain go down to 1.
  for (QRXXMLHashTableElem* e = bucket; e != nullptr; e = e->next)
    if (e->hash == hash && e->nbSameHash > 0) --e->nbSameHash;
}

// Answers 0 when removed and -2 when there is nothing to remove. entry must still be a live
// record, since its hash is read before the chain is searched.
short QRXXMLHashTable::erase(QRXXMLHashTableElem* entry) {
  if (entry == nullptr || nbOfEntries == 0) return -2;
  QRXXMLHashTableElem* bucket = buckets + (entry->hash & mask);
  if (bucket->elemPtr == nullptr) return -2;
  QRXXMLHashTableElem* previous = nullptr;
  for (QRXXMLHashTableElem* e = bucket; e != nullptr; previous = e, e = e->next) {
    if (e == entry) {
      unlink(bucket, previous, e);
      return 0;
    }
  }
  return -2;
}

// Matches by element pointer, not by id or key. A hash that leads to a different bucket gives -2
// even if the element is in the table.
short QRXXMLHashTable::erase(uint32_t hash, QRXXMLReferableElem* element) {
  if (nbOfEntries == 0 || element == nullptr) return -2;
  QRXXMLHashTableElem* bucket = buckets + (hash & mask);
  if (bucket->elemPtr == nullptr) return -2;
  QRXXMLHashTableElem* previous = nullptr;
  for (QRXXMLHashTableElem* e = bucket; e != nullptr; previous = e, e = e->next) {
    if (e->elemPtr == element) {
      unlink(bucket, previous, e);
      return 0;
    }
  }
  return -2;
}

void QRXXMLHashTable::getFirst(const QRXXMLHashTableElem*& bucket,
                               const QRXXMLHashTableElem*& entry) const {
  for (uint32_t i = 0; i <= mask; ++i) {
    if (buckets[i].elemPtr != nullptr) {
      bucket = entry = &buckets[i];
      return;
    }
  }
  bucket = entry = nullptr;
}

// bucket must be the array record heading the chain of entry, since its distance from buckets
// gives the index to go on from. Inserting or erasing during a walk can move or free the current
// record.
void QRXXMLHashTable::getNext(const QRXXMLHashTableElem*& bucket,
                              const QRXXMLHashTableElem*& entry) const {
  if (bucket == nullptr || entry == nullptr) {
    bucket = entry = nullptr;
    return;
  }
  if (entry->next != nullptr) {
    entry = entry->next;
    return;
  }
  // The test for 0 ends the loop when mask is 0xffffffff and i wraps around.
  for (uint32_t i = static_cast<uint32_t>(bucket - buckets) + 1; i <= mask && i != 0; ++i) {
    if (buckets[i].elemPtr != nullptr) {
      bucket = entry = &buckets[i];
      return;
    }
  }
  bucket = entry = nullptr;
}

void QRXXMLHashTable::writeContent(std::ostream& out) const {
  using namespace qrxxml;
  // Widened before the addition, so that a mask of 0xffffffff does not print as 0.
  out << kTableCapacity << static_cast<uint64_t>(mask) + 1 << '\n';
  out << kTableEntries << nbOfEntries << '\n';
  const QRXXMLHashTableElem* bucket;
  const QRXXMLHashTableElem* e;
  uint32_t i = 0;
  for (getFirst(bucket, e); e != nullptr; getNext(bucket, e), ++i) {
    // Chain records lie outside the array: their distance is an address
    // difference, not a pointer difference.
    const intptr_t offset = (reinterpret_cast<intptr_t>(e) - reinterpret_cast<intptr_t>(buckets)) /
                            static_cast<intptr_t>(sizeof(QRXXMLHashTableElem));
    out << i << kEntryBin << (bucket - buckets) << kEntryAddress << static_cast<const void*>(e)
        << kEntryOffset << offset << kEntryHash << e->hash << kEntryElemID << e->elemID
        << kEntryNbSameHash << e->nbSameHash << '\n';
    out << kEntryKeyVal << e->keyVal.c_str() << kEntryElemPtr << static_cast<const void*>(e->elemPtr);
    if (e->elemPtr != nullptr) out << kEntryId << e->elemPtr->getFlags().getElementTypeID() << ')';
    out << kEntryNext << static_cast<const void*>(e->next);
    if (e->next != nullptr)
      out << kEntryId << e->next->elemID << kEntryNextKey << e->next->keyVal.c_str() << ')';
    out << '\n';
  }
  out << '\n';
}
