/*
 * Remembers the child of each record id, either as one bit per id or as a linear-probing table of
 * the ids flagged nonzero. In both, set answers false for an id it cannot take, and clear empties
 * the storage without shrinking it. The table stores id + 1, so that 0 can mark an empty slot.
 */
#include "TreeProbes.h"

#include <algorithm>

BitProbe::BitProbe(int32_t n) : Probe(0, n > 0 ? n : 0) {
  if (mvCapacity > 0) {
    mvBits.assign(static_cast<size_t>(mvCapacity / 8 + 1), 0);
    // The bits allocated, not the ids set: n = 10 gives 2 bytes and a count of 16, while set and
    // get still stop at capacity 10.
    mvCount = static_cast<int32_t>(8 * std::min<int64_t>(static_cast<int64_t>(mvBits.size()), INT32_MAX / 8));
  }
}

void BitProbe::clear() { std::fill(mvBits.begin(), mvBits.end(), 0); }

bool BitProbe::set(int32_t id, int flag) {
  if (id < 0 || id >= mvCapacity) return false;
  const unsigned char bit = static_cast<unsigned char>(1u << (id & 7));
  if (flag != 0)
    mvBits[static_cast<size_t>(id >> 3)] |= bit;
  else
    mvBits[static_cast<size_t>(id >> 3)] &= static_cast<unsigned char>(~bit);
  return true;
}

int BitProbe::get(int32_t id) const {
  if (id < 0 || id >= mvCapacity) return -1;
  return (mvBits[static_cast<size_t>(id >> 3)] >> (id & 7)) & 1;
}

int64_t HashProbe::slotsFor(int32_t n) {
  int bits = 0;
  for (uint32_t v = static_cast<uint32_t>(n); v != 0; v >>= 1) ++bits;
  // Strictly above n: 7 gives 8 slots, 8 gives 16.
  return int64_t{1} << bits;
}

HashProbe::HashProbe(int32_t n) : Probe(0, n > 0 ? n : 0) {
  if (mvCapacity > 0) mvSlots.assign(static_cast<size_t>(slotsFor(mvCapacity)), 0);
}

void HashProbe::clear() {
  std::fill(mvSlots.begin(), mvSlots.end(), 0);
  mvCount = 0;
}

bool HashProbe::set(int32_t id, int flag) {
  if (id < 0) return false;
  if (flag == 0) return true;
  // Also keeps a table made for n <= 0, which has no slots, from being indexed below.
  if (mvCount >= mvCapacity) return false;
  // More slots than ids: an empty slot is always found.
  const size_t mask = mvSlots.size() - 1;
  size_t slot = startSlot(id);
  while (mvSlots[slot] != 0) slot = (slot + 1) & mask;
  mvSlots[slot] = static_cast<uint32_t>(id) + 1u;
  ++mvCount;
  return true;
}

int32_t HashProbe::slotOf(int32_t id) const {
  if (id < 0 || mvSlots.empty()) return -1;
  const size_t mask = mvSlots.size() - 1;
  const size_t start = startSlot(id);
  const uint32_t key = static_cast<uint32_t>(id) + 1u;
  size_t slot = start;
  do {
    if (mvSlots[slot] == 0) return -1;
    if (mvSlots[slot] == key) return static_cast<int32_t>(slot);
    slot = (slot + 1) & mask;
  } while (slot != start);
  return -1;
}

int HashProbe::get(int32_t id) const { return slotOf(id) >= 0 ? 1 : 0; }
