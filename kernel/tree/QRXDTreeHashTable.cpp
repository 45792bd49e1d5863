/*
 * Numbers distinct texts 0, 1, 2 and so on in order of first arrival, and maps both ways between
 * text and number. Keys and numbers sit in two parallel arrays; a search starts at the text's hash
 * slot and steps on, wrapping at the end, until it meets the text or a null key. Entries are not
 * removed singly, so a null key reliably ends a search. Growing moves entries to other slots but
 * keeps their numbers, so numbers already handed out stay valid.
 */
#include "QRXDTreeHashTable.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>
#include <unordered_set>

#include "QRXDOMDocument.h"
#include "QRXDTreeDOM.h"
#include "QRXString.h"

QRXDTreeHashTable::QRXDTreeHashTable() : QRXDTreeHashTable(50, 0.8f) {}

QRXDTreeHashTable::QRXDTreeHashTable(int32_t capacity, float loadFactor)
    : mvCount(0), mvKeys(nullptr), mvValues(nullptr), mvCapacity(capacity > 0 ? capacity : 1),
      mvLoadFactor(loadFactor), mvNumberText() {
  std::unique_ptr<char*[]> keys(new char*[mvCapacity]());
  mvValues = new int32_t[mvCapacity]();
  mvKeys = keys.release();
}

QRXDTreeHashTable::QRXDTreeHashTable(const QRXDTreeHashTable& other)
    : mvCount(0), mvKeys(nullptr), mvValues(nullptr), mvCapacity(0), mvLoadFactor(0.8f),
      mvNumberText() {
  copyFrom(other);
}

QRXDTreeHashTable& QRXDTreeHashTable::operator=(const QRXDTreeHashTable& other) {
  if (this != &other) {
    release();
    copyFrom(other);
  }
  return *this;
}

QRXDTreeHashTable::~QRXDTreeHashTable() { release(); }

// Overwrites the pointers without freeing them, so a table in use needs release() first. With
// equal capacity each entry keeps its slot and no rehashing is needed.
void QRXDTreeHashTable::copyFrom(const QRXDTreeHashTable& other) {
  mvCapacity = other.mvCapacity;
  mvLoadFactor = other.mvLoadFactor;
  mvKeys = new char*[mvCapacity]();
  mvValues = new int32_t[mvCapacity]();
  for (int32_t i = 0; i < mvCapacity; ++i) {
    if (other.mvKeys[i] != nullptr) mvKeys[i] = qrxNewStr(other.mvKeys[i]);
    mvValues[i] = other.mvValues[i];
  }
  mvCount = other.mvCount;
}

void QRXDTreeHashTable::release() {
  if (mvKeys != nullptr) {
    for (int32_t i = 0; i < mvCapacity; ++i) delete[] mvKeys[i];
  }
  delete[] mvKeys;
  delete[] mvValues;
  mvKeys = nullptr;
  mvValues = nullptr;
  mvCount = 0;
}

// Weights the characters 2, 20, 200 and so on, wrapping on overflow: "ab" gives 97 * 2 + 98 * 20 =
// 2154, which is slot 4 of 50.
uint32_t QRXDTreeHashTable::hash(const char* text, int32_t capacity) {
  uint32_t sum = 0;
  uint32_t weight = 2;
  for (const char* p = text; *p != '\0'; ++p) {
    // Fixes the sign of bytes from 0x80 up, so the slot does not depend on whether plain char is
    // signed.
    const int32_t c = static_cast<int8_t>(*p);
    sum += static_cast<uint32_t>(c) * weight;
    weight *= 10;
  }
  return sum % static_cast<uint32_t>(capacity);
}

int32_t QRXDTreeHashTable::convert(const char* text, bool lookupOnly) {
  // Growing first keeps a null slot for the loop below to stop at, given a load factor under 1. At
  // capacity 50 and factor 0.8, the call that finds 41 entries doubles the table, even when only
  // looking up.
  if (static_cast<double>(mvCount) / mvCapacity > mvLoadFactor) expand();
  uint32_t slot = hash(text, mvCapacity);
  while (mvKeys[slot] != nullptr) {
    if (std::strcmp(mvKeys[slot], text) == 0) return mvValues[slot];
    slot = (slot + 1) % static_cast<uint32_t>(mvCapacity);
  }
  // Numbers in use end at mvCount - 1, so with 3 entries an absent text gives 4, not the -1 of
  // lookup().
  if (lookupOnly) return mvCount + 1;
  mvKeys[slot] = qrxNewStr(text);
  mvValues[slot] = mvCount;
  return mvCount++;
}

int32_t QRXDTreeHashTable::convert(float x, bool lookupOnly) {
  // Six decimals decide identity: 0 and 0.0000001 both become 0.000000 and share a number.
  std::snprintf(mvNumberText, sizeof mvNumberText, "%f", static_cast<double>(x));
  return convert(mvNumberText, lookupOnly);
}

int32_t QRXDTreeHashTable::lookup(const char* text) const {
  uint32_t slot = hash(text, mvCapacity);
  for (int32_t probes = 0; probes < mvCapacity && mvKeys[slot] != nullptr; ++probes) {
    if (std::strcmp(mvKeys[slot], text) == 0) return mvValues[slot];
    slot = (slot + 1) % static_cast<uint32_t>(mvCapacity);
  }
  return -1;
}

// Scans the table, as slots follow the text and not the number. The result is the table's own key,
// which survives expand() but not release().
const char* QRXDTreeHashTable::lookup(int32_t index) const {
  for (int32_t i = 0; i < mvCapacity; ++i) {
    if (mvKeys[i] != nullptr && mvValues[i] == index) return mvKeys[i];
  }
  return nullptr;
}

void QRXDTreeHashTable::expand() {
  const int32_t capacity = mvCapacity * 2;
  char** keys = new char*[capacity]();
  int32_t* values = new int32_t[capacity]();
  for (int32_t i = 0; i < mvCapacity; ++i) {
    if (mvKeys[i] == nullptr) continue;
    // The slot depends on the capacity: "ab" moves from slot 4 of 50 to 2154 % 100 = 54. The key
    // string is handed over, not copied, so only the old arrays are deleted afterwards.
    uint32_t slot = hash(mvKeys[i], capacity);
    while (keys[slot] != nullptr) slot = (slot + 1) % static_cast<uint32_t>(capacity);
    keys[slot] = mvKeys[i];
    values[slot] = mvValues[i];
  }
  delete[] mvKeys;
  delete[] mvValues;
  mvKeys = keys;
  mvValues = values;
  mvCapacity = capacity;
}

// The caller owns the copies and should pass them to delete_map() before adding entries, because
// that frees as many strings as mvCount says at the time.
char** QRXDTreeHashTable::gen_map() const {
  char** map = new char*[mvCount > 0 ? mvCount : 1]();
  for (int32_t i = 0; i < mvCapacity; ++i) {
    if (mvKeys[i] != nullptr && mvValues[i] >= 0 && mvValues[i] < mvCount) {
      map[mvValues[i]] = qrxNewStr(mvKeys[i]);
    }
  }
  return map;
}

void QRXDTreeHashTable::delete_map(char** map) const {
  if (map == nullptr) return;
  for (int32_t i = 0; i < mvCount; ++i) delete[] map[i];
  delete[] map;
}

int32_t QRXDTreeHashTable::maxStrLen() const {
  int32_t longest = 0;
  for (int32_t i = 0; i < mvCapacity; ++i) {
    if (mvKeys[i] == nullptr) continue;
    const int32_t n = static_cast<int32_t>(std::strlen(mvKeys[i]));
    if (n > longest) longest = n;
  }
  return longest;
}

int32_t QRXDTreeHashTable::maxSize() const { return mvCount == 0 ? 0 : maxStrLen() + 1; }

void QRXDTreeHashTable::addAttrValues(const QRXDOMDocument& document, const char* tagName,
                                      const char* attributeName) {
  addAttrValues(document, elementsByTagNames(document, {tagName})[0], attributeName);
}

void QRXDTreeHashTable::addAttrValues(const QRXDOMDocument& document, const std::vector<TreeElement>& elements,
                                      const char* attributeName) {
  // Each value converted once: the nodes of a large tree repeat few values.
  std::unordered_set<std::u16string_view> seen;
  // First appearance among the elements sets a new value's number, so their order matters.
  for (const TreeElement& element : elements) {
    const XMLCh* units = element.attribute(attributeName);
    if (units == nullptr || *units == 0 || !seen.insert(units).second) continue;
    const QRXString value = document.DOMStringToQRXString(units);
    if (!value.empty()) convert(value.c_str(), false);
  }
}

void QRXDTreeHashTable::display(std::ostream& out) const {
  out << mvCount << " items. " << std::endl;
  for (int32_t i = 0; i < mvCapacity; ++i) {
    // Entries appear in slot order, not by number.
    if (mvKeys[i] != nullptr) out << '(' << mvKeys[i] << " -> " << mvValues[i] << ")\t";
  }
  out << std::endl;
  out.flush();
}
