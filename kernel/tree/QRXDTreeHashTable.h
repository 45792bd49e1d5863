// QRXDTreeHashTable: the value dictionary of a categorical tree feature.
//
// Texts get dense indices 0, 1, 2, ... in the order in which they are first
// converted; an index never changes and a text is never removed, so the
// index a value gets while a tree is read is the index every scoring walk
// works with. Open addressing with linear probing; the table doubles when
// its fill exceeds the load factor, tested before every conversion.
//
// The start slot of a text is a fixed function of its bytes (taken as
// signed 8-bit values, weights 2 * 10^i in wrapping 32-bit arithmetic), so
// the slot layout, and with it the display order, is the same on every
// host.
//
// Ownership: the table owns its texts and slot arrays; copies are deep.
// gen_map hands out new arrays that the caller frees with delete_map.
//
// Thread safety: one thread at a time; lookups do not change the table.
#ifndef QRX_DTREE_HASH_TABLE_H
#define QRX_DTREE_HASH_TABLE_H

#include <cstdint>
#include <iosfwd>
#include <vector>
#include <xercesc/dom/DOMNode.hpp>

#include "qrxexport.h"

class QRXDOMDocument;
class TreeElement;

class QRX_EXPORT QRXDTreeHashTable {
 public:
  QRXDTreeHashTable();  // 50 slots, load factor 0.8
  QRXDTreeHashTable(int32_t capacity, float loadFactor);
  QRXDTreeHashTable(const QRXDTreeHashTable& other);
  QRXDTreeHashTable& operator=(const QRXDTreeHashTable& other);
  ~QRXDTreeHashTable();

  // The index of text, added with the next index when new; with lookupOnly
  // an absent text answers count + 1 and nothing is added.
  int32_t convert(const char* text, bool lookupOnly);
  // The value in "%f" form, converted as text.
  int32_t convert(float x, bool lookupOnly);
  // -1 when absent; never adds or grows.
  int32_t lookup(const char* text) const;
  // The text of an index, or null.
  const char* lookup(int32_t index) const;

  int32_t size() const { return mvCount; }
  int32_t num_items() const { return mvCount; }
  int32_t capacity() const { return mvCapacity; }
  // A new array of count copies, element i the text of index i.
  char** gen_map() const;
  void delete_map(char** map) const;
  int32_t maxSize() const;    // longest text + 1; 0 when empty
  int32_t maxStrLen() const;  // longest text; 0 when empty

  // Converts the non-empty attribute values of every element with that tag
  // name, in document order.
  void addAttrValues(const QRXDOMDocument& document, const char* tagName,
                     const char* attributeName);
  // The same for the given elements, in their order.
  void addAttrValues(const QRXDOMDocument& document, const std::vector<TreeElement>& elements,
                     const char* attributeName);
  // "<count> items. ", then "(text -> index)" and a tab per used slot.
  void display(std::ostream& out) const;

  // The start slot of text in a table of capacity slots.
  static uint32_t hash(const char* text, int32_t capacity);

 private:
  void expand();
  void release();
  void copyFrom(const QRXDTreeHashTable& other);

  int32_t mvCount;
  char** mvKeys;
  int32_t* mvValues;
  int32_t mvCapacity;
  float mvLoadFactor;
  char mvNumberText[80];
};

#endif
