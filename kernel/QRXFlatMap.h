// QRXFlatMap: a map from keys that are cheap to copy (pointers, string
// views) to small values, in one array with open addressing and linear
// probing. A result of many fields keeps several such indexes while it is
// read; node-based maps allocate an entry for each field and reach it
// through two more places in memory, which once the indexes outgrow the
// processor's caches costs more than the rest of the read. Entries are
// never removed; the array doubles when it is three quarters full.
//
// Thread safety: none of its own.
#ifndef QRX_FLAT_MAP_H
#define QRX_FLAT_MAP_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

template <class K, class V, class Hash = std::hash<K>>
class QRXFlatMap {
 public:
  size_t size() const { return mvCount; }
  bool empty() const { return mvCount == 0; }
  void clear() {
    mvSlots.clear();
    mvCount = 0;
  }
  // Room for n entries without growing.
  void reserve(size_t n) {
    size_t capacity = 8;
    while (capacity * 3 < n * 4) capacity *= 2;
    if (capacity > mvSlots.size()) rehash(capacity);
  }

  // The value of key, or null.
  const V* find(const K& key) const {
    if (mvSlots.empty()) return nullptr;
    const uint64_t h = mark(key);
    for (size_t i = h & (mvSlots.size() - 1);; i = (i + 1) & (mvSlots.size() - 1)) {
      const Slot& s = mvSlots[i];
      if (s.mark == 0) return nullptr;
      if (s.mark == h && s.key == key) return &s.value;
    }
  }
  V* find(const K& key) { return const_cast<V*>(static_cast<const QRXFlatMap&>(*this).find(key)); }

  // Enters value under key unless the key is there; true when entered.
  bool emplace(const K& key, const V& value) { return enter(key, value, false); }
  // Enters value under key, in place of the key's value if any.
  void assign(const K& key, const V& value) { enter(key, value, true); }

 private:
  struct Slot {
    K key;
    V value;
    uint64_t mark;  // the key's hash, never 0; 0 for an empty slot
  };

  static uint64_t mark(const K& key) {
    // Pointers and small numbers hash to themselves: mixed, their low bits
    // place them as well as the high ones.
    uint64_t h = static_cast<uint64_t>(Hash()(key)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    return h != 0 ? h : 1;
  }

  bool enter(const K& key, const V& value, bool replace) {
    if ((mvCount + 1) * 4 > mvSlots.size() * 3) rehash(mvSlots.empty() ? 8 : 2 * mvSlots.size());
    const uint64_t h = mark(key);
    for (size_t i = h & (mvSlots.size() - 1);; i = (i + 1) & (mvSlots.size() - 1)) {
      Slot& s = mvSlots[i];
      if (s.mark == 0) {
        s.key = key;
        s.value = value;
        s.mark = h;
        ++mvCount;
        return true;
      }
      if (s.mark == h && s.key == key) {
        if (replace) s.value = value;
        return false;
      }
    }
  }

  void rehash(size_t capacity) {
    std::vector<Slot> old(capacity, Slot{K(), V(), 0});
    old.swap(mvSlots);
    for (const Slot& s : old) {
      if (s.mark == 0) continue;
      size_t i = s.mark & (capacity - 1);
      while (mvSlots[i].mark != 0) i = (i + 1) & (capacity - 1);
      mvSlots[i] = s;
    }
  }

  std::vector<Slot> mvSlots;  // a power of two of them, or none
  size_t mvCount = 0;
};

#endif
