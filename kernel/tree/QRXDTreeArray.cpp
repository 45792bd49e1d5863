/*
 * Removal, comparison, copying and text input and output for the tree code's list of integers,
 * working directly on the slots and the count inherited from the array template.
 */
#include "QRXDTreeArray.h"

#include <iostream>

int32_t QRXDTreeSet::removeLast() {
  if (mvCount <= 0) return mvInit;
  const int32_t last = mvItems[mvCount - 1];
  // The freed slot takes the fill value again, because free slots can still be indexed up to the
  // capacity.
  mvItems[mvCount - 1] = mvInit;
  --mvCount;
  return last;
}

bool QRXDTreeSet::operator==(const QRXDTreeSet* other) const {
  if (other == nullptr || other->mvCount != mvCount) return false;
  for (int32_t i = 0; i < mvCount; ++i) {
    if (!other->present(mvItems[i])) return false;
  }
  return true;
}

QRXDTreeSet* QRXDTreeSet::copy() const { return new QRXDTreeSet(mvCount, mvItems); }

void QRXDTreeSet::print(std::ostream& out) const {
  out << " [";
  for (int32_t i = 0; i < mvCount; ++i) out << ' ' << mvItems[i];
  out << " ]";
}

short QRXDTreeSet::read(std::istream& in) {
  for (int32_t i = 0; i < mvCapacity; ++i) {
    int32_t v = 0;
    if (!(in >> v)) {
      in.setstate(std::ios::failbit);
      std::cerr << "QRXDTreeSet::read -  read error\n";
      return -2;
    }
    mvItems[i] = v;
    ++mvCount;
  }
  return 0;
}
