/*
 * Keeps the entries with the highest keys in descending order, each with a copy of the field
 * values that were current when it was inserted. The entries live in a fixed array and are chained
 * by slot number, so ordering them changes links and moves no values. The chain runs between two
 * sentinels, slot 0 with key +infinity and slot 6 with -infinity, so kCapacity must stay below 6.
 * Once the slots are used up, a new entry takes over the slot with the lowest key.
 */
#include <cstring>
#include <limits>

#include "MDLSegment.h"
#include "QRXField.h"
#include "QRXNumericField.h"

MDLValueIndex::MDLValueIndex() {
  mvEntries[0].key = std::numeric_limits<double>::infinity();
  mvEntries[0].next = 6;
  mvEntries[6].key = -std::numeric_limits<double>::infinity();
  mvEntries[6].previous = 0;
}

MDLValueIndex::~MDLValueIndex() {
  for (int32_t i = 1; i <= kCapacity; ++i) freeTexts(mvEntries[i]);
}

void MDLValueIndex::freeTexts(Entry& e) {
  for (char* t : e.texts) delete[] t;
  e.texts.clear();
}

// The lists are parallel to the field vectors, so an invalid field still gets an element: a null
// text or 0.0, which only its flag tells from a real 0.0.
void MDLValueIndex::fill(Entry& e, double key, const std::vector<QRXField*>& categorical,
                         const std::vector<QRXNumericField*>& discretized,
                         const std::vector<QRXNumericField*>& numeric) {
  freeTexts(e);
  e.key = key;
  e.textValid.clear();
  for (QRXField* f : categorical) {
    const int valid = f->isValidValue();
    const char* text = valid ? f->getStringValue() : nullptr;
    char* copy = nullptr;
    if (text != nullptr) {
      copy = new char[std::strlen(text) + 1];
      std::strcpy(copy, text);
    }
    e.texts.push_back(copy);
    e.textValid.push_back(valid);
  }
  auto numbers = [](const std::vector<QRXNumericField*>& fields, QRXArray<double>& values,
                    std::vector<int32_t>& flags) {
    values.removeAll();
    flags.clear();
    for (QRXNumericField* f : fields) {
      double x = 0.0;
      const int valid = f->getRealValue(x);
      values.addAsLast(valid ? x : 0.0);
      flags.push_back(valid);
    }
  };
  numbers(discretized, e.discretized, e.discretizedValid);
  numbers(numeric, e.numeric, e.numericValid);
}

void MDLValueIndex::unlink(int32_t slot) {
  Entry& e = mvEntries[slot];
  mvEntries[e.previous].next = e.next;
  mvEntries[e.next].previous = e.previous;
}

// The old previous link of before must be read first, as the last line overwrites it.
void MDLValueIndex::linkBefore(int32_t slot, int32_t before) {
  Entry& e = mvEntries[slot];
  e.next = before;
  e.previous = mvEntries[before].previous;
  mvEntries[e.previous].next = slot;
  mvEntries[before].previous = slot;
}

void MDLValueIndex::insert(double key, const std::vector<QRXField*>& categorical,
                           const std::vector<QRXNumericField*>& discretized,
                           const std::vector<QRXNumericField*>& numeric) {
  if (mvCount == 0) {
    fill(mvEntries[1], key, categorical, discretized, numeric);
    linkBefore(1, 6);
    mvCount = 1;
    return;
  }
  const int32_t last = mvEntries[6].previous;
  if (mvCount == kCapacity && key < mvEntries[last].key) return;
  // Stops at the first key not above the new one, so among equal keys the newest comes first.
  int32_t place = mvEntries[0].next;
  while (place != 6 && mvEntries[place].key > key) place = mvEntries[place].next;
  if (mvCount < kCapacity) {
    ++mvCount;
    fill(mvEntries[mvCount], key, categorical, discretized, numeric);
    linkBefore(mvCount, place);
    return;
  }
  // place was found while this slot still had its old key; fill overwrites that key but leaves the
  // links alone.
  fill(mvEntries[last], key, categorical, discretized, numeric);
  if (place == last) return;
  unlink(last);
  linkBefore(last, place);
}
