// Probes: which child of a node being divided each record went to, by
// record id, so that the node's other attribute lists can follow the list
// of the winning attribute. BitProbe keeps one bit for every record id;
// HashProbe keeps only the ids of the child marked 1 (as a rule the smaller
// one) in an open-addressing table and answers 0 for every other id.
//
// The sizes the build compares are the 32-bit-era figures (n / 8 + 21 and
// 4 * 2^b + 20 bytes), kept as they are.
//
// Ownership: a probe owns its storage. Thread safety: one thread at a time.
#ifndef QRX_TREE_PROBES_H
#define QRX_TREE_PROBES_H

#include <cstdint>
#include <vector>

#include "qrxexport.h"

class QRX_EXPORT Probe {
 public:
  Probe(int32_t count, int32_t capacity) : mvCount(count), mvCapacity(capacity) {}
  virtual ~Probe() = default;
  virtual const char* name() const = 0;
  virtual void clear() = 0;
  // Records the child (flag 0 or not) of a record id; false when refused.
  virtual bool set(int32_t id, int flag) = 0;
  virtual int get(int32_t id) const = 0;

  int32_t count() const { return mvCount; }
  int32_t capacity() const { return mvCapacity; }

 protected:
  int32_t mvCount;
  int32_t mvCapacity;
};

class QRX_EXPORT BitProbe : public Probe {
 public:
  // Record ids 0 .. n - 1: n / 8 + 1 bytes, all 0.
  explicit BitProbe(int32_t n);
  const char* name() const override { return "BitProbe"; }
  void clear() override;
  bool set(int32_t id, int flag) override;
  // -1 for an id out of range, else the bit.
  int get(int32_t id) const override;
  int32_t storageSize() const { return static_cast<int32_t>(mvBits.size()); }
  static int64_t size(int32_t n) { return n <= 0 ? 0 : int64_t{n} / 8 + 21; }

 private:
  std::vector<unsigned char> mvBits;
};

class QRX_EXPORT HashProbe : public Probe {
 public:
  // At most n ids, in 2^b slots, b the number of binary digits of n.
  explicit HashProbe(int32_t n);
  const char* name() const override { return "HashProbe"; }
  void clear() override;
  // Flag 0 stores nothing; an id set twice is stored twice.
  bool set(int32_t id, int flag) override;
  int get(int32_t id) const override;
  int32_t storageSize() const { return static_cast<int32_t>(mvSlots.size()); }
  // The slot holding id + 1 first, or -1 (for tests of the layout).
  int32_t slotOf(int32_t id) const;
  static int64_t size(int32_t n) { return n <= 0 ? 0 : 4 * slotsFor(n) + 20; }

 private:
  static int64_t slotsFor(int32_t n);
  uint32_t startSlot(int32_t id) const {
    return (static_cast<uint32_t>(id) + 1u) & static_cast<uint32_t>(mvSlots.size() - 1);
  }
  std::vector<uint32_t> mvSlots;
};

#endif
