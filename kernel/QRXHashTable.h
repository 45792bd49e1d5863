// QRXHashTable: the value dictionary. Maps the values met in data to dense
// indices 0, 1, 2, ... in order of first appearance, and back.
//
// A table holds either texts or reals, chosen when it is built. Open
// addressing with linear probing; the slot count doubles when the load factor
// is exceeded, and indices never change. There is no removal. The slot arrays
// are made by the first insertion: many tables (a field's dictionary before
// its value range is set) are thrown away without a value. The table owns
// its texts; pointers it hands out stay valid until the table is destroyed
// (an expansion moves pointers between arrays, not the texts themselves, but
// real pointers move with their slots: re-read them after a convert).
//
// Thread safety: none of its own. A table is changed by one thread at a time;
// convert and the numeric lookups write the table's number buffer and are
// changes. mem_used is safe from every thread.
#ifndef QRX_HASH_TABLE_H
#define QRX_HASH_TABLE_H

#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "qrxexport.h"

class QRX_EXPORT QRXHashTable {
 public:
  // A text table of 10 slots with load factor 0.6.
  QRXHashTable();
  // A text table. Requires: slots >= 1 (fewer count as 1), 0 < loadFactor.
  QRXHashTable(int32_t slots, double loadFactor);
  // A real table; the text is not used.
  QRXHashTable(const char* text, int32_t slots, double loadFactor);
  // A deep copy: same slots, indices and load factor.
  QRXHashTable(const QRXHashTable& other);
  QRXHashTable& operator=(const QRXHashTable&) = delete;
  ~QRXHashTable();

  int32_t size() const { return mvCount; }

  // The index of the value, inserting it with the next index when new. A real
  // table reads a text as a neutral real first; a text table stores a real as
  // "%.15g" text and an integer as "%d" text. Null texts and, in real tables,
  // the missing-real marker (it marks empty slots) cannot be stored: -1.
  int32_t convert(const char* text);
  int32_t convert(int32_t value);
  int32_t convert(long value);  // cut to 32 bits
  int32_t convert(double value);

  // The index of the value, or -1; nothing is inserted. A text table seeks a
  // real as "%.15f" text (fixed notation, unlike convert).
  int32_t lookup(const char* text) const;
  // The same for a text whose length the caller knows. Requires: text is
  // null or has its NUL at text[length].
  int32_t lookup(const char* text, size_t length) const {
    if (mvKind != 0 || text == nullptr) return lookup(text);
    uint32_t slot;
    return seekText(text, length, slot);
  }
  int32_t lookup(int32_t value);
  int32_t lookup(long value);  // cut to 32 bits
  int32_t lookup(double value);

  // The stored text of the index; null outside 0 .. size() - 1 and in real tables.
  const char* original(int32_t index) const;
  const char* originalSafe(int32_t index) const { return original(index); }
  // The stored real of the index; null outside 0 .. size() - 1 and in text tables.
  const double* originalReal(int32_t index) const;
  // out = original(index).
  void originalValue(int32_t index, const char*& out) const;
  // out = the stored real, or the stored text read as a neutral real; out is
  // unchanged outside 0 .. size() - 1.
  void originalValue(int32_t index, double& out) const;

  // Text tables: a new[] array of size() + 1 new[] copies of the texts by
  // index, the last entry null; the caller deletes copies and array. Null for
  // a real table.
  char** gen_map() const;
  // Text tables: the count and every occupied slot, to standard output.
  void display() const;

  // Bytes of the slots and texts of all tables of the process; a table's
  // slots count from its construction, before the first insertion makes them.
  static std::atomic<int32_t> mem_used;

 private:
  // Sets the slot count (and counts its bytes); allocateSlots makes the arrays.
  void reserve(int32_t slots);
  void allocateSlots();
  void release();
  int32_t bytesPerSlot() const;
  bool needsExpansion() const;
  void expand_ht();
  // The index of the value, or -1 with slot = the empty slot that ended the
  // search (the slot count when the table is full).
  // Requires: text[length] is the NUL of text.
  int32_t seekText(const char* text, size_t length, uint32_t& slot) const;
  int32_t seekReal(double value, uint32_t& slot) const;
  // "%d", or a real with 15 digits ("%.15g") or decimals ("%.15f"), in
  // neutral notation into the number buffer.
  const char* intText(int32_t value);
  const char* realText(double value, std::chars_format form);

  int32_t mvCount;
  // The arrays are null until the first insertion. A text table's texts by
  // index are the second half of the array of its text slots.
  char** mvTextSlots;     // text tables; null marks an empty slot
  int32_t* mvSlotIndex;   // the index of the value in each slot
  char** mvTextByIndex;   // entry i: the stored text of index i
  double* mvRealSlots;    // real tables; QRX_MISSING_REAL marks an empty slot
  double** mvRealByIndex; // entry i: the slot of the real of index i
  int32_t mvKind;         // 0 texts, 1 reals
  int32_t mvSlotCount;
  uint64_t mvSlotMagic = 0;  // for the remainder by mvSlotCount
  double mvLoadFactor;
  char mvNumberBuffer[340];  // any double in fixed notation with 15 decimals
};

#endif
