/*
 * Answers by hash tables and counting trees what would otherwise take a search through a result's
 * lists. Entries get slots that are not reused: a release only takes a slot out of the counts, so
 * the positions of later entries shift down by themselves. The calls to appended and released must
 * keep step with the lists, since after construction only describes looks at them again, and just
 * at their addresses and sizes.
 */
#include "QRXFieldReadIndex.h"

namespace {

template <class F>
int32_t sizeOf(const QRXArray<F*>* list) {
  return list != nullptr ? list->size() : 0;
}

}  // namespace

QRXFieldReadIndex::QRXFieldReadIndex(const QRXArray<QRXField*>* own, const QRXArray<QRXField*>* discrete,
                                     const QRXArray<QRXNumericField*>* continuous)
    : mvOwnList(own), mvDiscreteList(discrete), mvContinuousList(continuous) {
  mvOwn.reserve(sizeOf(own));
  mvOwned.reserve(static_cast<size_t>(sizeOf(own)));
  mvLastNamed.reserve(static_cast<size_t>(sizeOf(own)));
  mvDiscrete.reserve(sizeOf(discrete));
  mvContinuous.reserve(sizeOf(continuous));
  // The this-> is needed because the parameter own hides the method.
  for (int32_t i = 0; i < sizeOf(own); ++i) this->own((*own)[i]);
  for (int32_t i = 0; i < sizeOf(discrete); ++i) mvDiscrete.append((*discrete)[i]);
  for (int32_t i = 0; i < sizeOf(continuous); ++i) mvContinuous.append((*continuous)[i]);
}

bool QRXFieldReadIndex::describes(const QRXArray<QRXField*>* own, const QRXArray<QRXField*>* discrete,
                                  const QRXArray<QRXNumericField*>* continuous) const {
  return own == mvOwnList && discrete == mvDiscreteList && continuous == mvContinuousList &&
         sizeOf(own) == mvOwn.size() && sizeOf(discrete) == mvDiscrete.size() &&
         sizeOf(continuous) == mvContinuous.size();
}

QRXField* QRXFieldReadIndex::lastOwned(const char* name) const {
  if (name == nullptr) return nullptr;
  const auto it = mvLastNamed.find(name);
  return it != mvLastNamed.end() ? mvOwned[static_cast<size_t>(it->second)].field : nullptr;
}

// mvOwn and mvOwned grow together, one entry per call, so that a slot indexes both; a null or
// nameless field is therefore entered too. With a name at slots 2 and 5 the map holds 5, and entry
// 5 leads back to 2.
void QRXFieldReadIndex::own(QRXField* field) {
  const size_t slot = mvOwn.append(field);
  Owned entry{field, -1, true};
  if (field != nullptr && field->getName() != nullptr) {
    int64_t& last = mvLastNamed.emplace(field->getName(), -1).first->second;
    entry.earlier = last;
    last = static_cast<int64_t>(slot);
  }
  mvOwned.push_back(entry);
}

void QRXFieldReadIndex::appended(QRXField* field, bool discrete) {
  own(field);
  (discrete ? mvDiscrete : mvContinuous).append(field);
}

// The field must still be alive and bear the name it was entered with, as the name is read here to
// find its map entry.
void QRXFieldReadIndex::released(QRXField* field) {
  const int64_t slot = mvOwn.releaseLast(field);
  if (slot >= 0) {
    mvOwned[static_cast<size_t>(slot)].taken = false;
    const auto it = field != nullptr && field->getName() != nullptr ? mvLastNamed.find(field->getName())
                                                                    : mvLastNamed.end();
    if (it != mvLastNamed.end() && it->second == slot) {
      // The name falls back on its entry before; released ones on the way
      // are passed once, as nothing leads to them afterwards.
      int64_t s = mvOwned[static_cast<size_t>(slot)].earlier;
      while (s >= 0 && !mvOwned[static_cast<size_t>(s)].taken) s = mvOwned[static_cast<size_t>(s)].earlier;
      if (s >= 0) {
        it->second = s;
      } else {
        mvLastNamed.erase(it);
      }
    }
  }
  mvDiscrete.releaseLast(field);
  mvContinuous.releaseLast(field);
}

// --- positions ---------------------------------------------------------------------

void QRXFieldReadIndex::Positions::reserve(int32_t n) {
  mvTree.reserve(static_cast<size_t>(n));
  mvFirst.reserve(static_cast<size_t>(n));
}

size_t QRXFieldReadIndex::Positions::append(const QRXField* field) {
  const size_t slot = mvTree.size();
  // Node k (1-based) counts the slots (k - lowbit(k), k]: this one and the
  // taken ones before it in that range.
  const size_t k = slot + 1;
  // The lowest set bit of k. For slot 5, k = 6 and low = 2, so the node counts slots 4 and 5.
  const size_t low = k & (~k + 1);
  mvTree.push_back(1 + before(slot) - before(k - low));
  if (!mvFirst.emplace(field, slot).second) mvLater[field].push_back(slot);
  ++mvTaken;
  return slot;
}

// Later slots go before the first one, so mvFirst keeps the smallest taken slot of a field. An
// emptied vector is erased, so back() has an entry whenever the field is found in mvLater.
int64_t QRXFieldReadIndex::Positions::releaseLast(const QRXField* field) {
  size_t slot = 0;
  const auto later = mvLater.find(field);
  if (later != mvLater.end()) {
    slot = later->second.back();
    later->second.pop_back();
    if (later->second.empty()) mvLater.erase(later);
  } else {
    const auto first = mvFirst.find(field);
    if (first == mvFirst.end()) return -1;
    slot = first->second;
    mvFirst.erase(first);
  }
  add(slot, -1);
  --mvTaken;
  return static_cast<int64_t>(slot);
}

// Released slots are not counted: with only slot 1 released, the field at slot 3 is at position 2.
int32_t QRXFieldReadIndex::Positions::first(const QRXField* field) const {
  if (field == nullptr) return -1;
  const auto it = mvFirst.find(field);
  return it != mvFirst.end() ? before(it->second) : -1;
}

// Climbs through the nodes whose range covers the slot: in a tree of 8, slot 2 changes nodes 3, 4
// and 8.
void QRXFieldReadIndex::Positions::add(size_t slot, int32_t delta) {
  for (size_t k = slot + 1; k <= mvTree.size(); k += k & (~k + 1)) mvTree[k - 1] += delta;
}

// The taken slots before slot.
int32_t QRXFieldReadIndex::Positions::before(size_t slot) const {
  // Adds up disjoint ranges going down: for slot 6, node 6 counts slots 4 and 5 and node 4 counts
  // slots 0 to 3.
  int32_t n = 0;
  for (size_t k = slot; k > 0; k -= k & (~k + 1)) n += mvTree[k - 1];
  return n;
}
