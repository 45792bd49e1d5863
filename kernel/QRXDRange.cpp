/*
 * Maps a value to the intervals that contain it. Adding an interval turns its limits into sorted
 * boundaries, n of which cut the number line into n + 1 segments, and records the interval's index
 * on the segments it covers; a look-up bisects the boundaries and reads one segment. mvSides runs
 * parallel to mvBoundaries. The segments live in mvSegmentIndex until two intervals share one, and
 * in mvSegmentLists from then on.
 */
#include "QRXDRange.h"

#include <memory>
#include <utility>

#include "QRXNumberText.h"

// --- QRXDInterval ----------------------------------------------------------------

QRXDInterval::QRXDInterval(double lower, int lowerClosed, double upper, int upperClosed) {
  const bool lowerMissing = lower == QRX_MISSING_REAL;
  const bool upperMissing = upper == QRX_MISSING_REAL;
  // Missing limits take no part in the exchange, so the marker is not ordered as a number. The
  // flags move with their limits: 5 closed and 2 open are kept as 2 open to 5 closed.
  if (!lowerMissing && !upperMissing && lower > upper) {
    std::swap(lower, upper);
    std::swap(lowerClosed, upperClosed);
  }
  mvLower = lower;
  mvUpper = upper;
  mvLowerClosed = !lowerMissing && lowerClosed != 0 ? 1.0 : 0.0;
  mvUpperClosed = !upperMissing && upperClosed != 0 ? 1.0 : 0.0;
}

int QRXDInterval::belongsTo(double v) const {
  if (v == QRX_MISSING_REAL) return 0;
  if (mvLower != QRX_MISSING_REAL && (v < mvLower || (v == mvLower && mvLowerClosed == 0.0))) return 0;
  if (mvUpper != QRX_MISSING_REAL && (v > mvUpper || (v == mvUpper && mvUpperClosed == 0.0))) return 0;
  return 1;
}

// --- QRXDRange -------------------------------------------------------------------

namespace {

typedef QRXArray<int32_t> IndexList;

// The array holds owned pointers, so the lists are deleted before the array itself; deleting a
// null entry, an uncovered segment, does nothing.
void deleteLists(QRXArray<IndexList*>* lists) {
  if (lists == nullptr) return;
  for (int32_t s = 0; s < lists->size(); ++s) delete (*lists)[s];
  delete lists;
}

// Owns a segment-list array while it is being built.
struct ListsGuard {
  QRXArray<IndexList*>* lists;
  ~ListsGuard() { deleteLists(lists); }
  QRXArray<IndexList*>* release() {
    QRXArray<IndexList*>* l = lists;
    lists = nullptr;
    return l;
  }
};

// Appends a new list, owned by lists (copy of src, or null).
void appendList(QRXArray<IndexList*>& lists, const IndexList* src) {
  std::unique_ptr<IndexList> copy(src != nullptr ? new IndexList(*src) : nullptr);
  lists.addAsLast(copy.get());
  copy.release();
}

}  // namespace

QRXDRange::QRXDRange(short& status, const QRXArray<QRXDInterval>* intervals)
    : mvIntervals(nullptr), mvOverlap(0), mvBoundaries(nullptr), mvSegmentIndex(nullptr),
      mvSegmentLists(nullptr), mvSides(nullptr) {
  status = 0;
  // All pointers stay null here, and the look-ups read a null mvBoundaries as a range that
  // contains nothing.
  if (intervals == nullptr || intervals->size() == 0) return;
  try {
    // The kept list answers indices outside it with the given list's default.
    mvIntervals = new QRXArray<QRXDInterval>(intervals->initValue(), 2);
    for (int32_t i = 0; i < intervals->size(); ++i) {
      status = static_cast<short>(addInterval((*intervals)[i]));
    }
  } catch (...) {
    // A constructor that throws gets no destructor call, so the arrays built so far must be freed
    // here.
    reset();
    throw;
  }
}

QRXDRange::QRXDRange(const QRXDRange& other)
    : mvIntervals(nullptr), mvOverlap(0), mvBoundaries(nullptr), mvSegmentIndex(nullptr),
      mvSegmentLists(nullptr), mvSides(nullptr) {
  copyFrom(other);
}

QRXDRange& QRXDRange::operator=(const QRXDRange& other) {
  if (this == &other) return *this;
  QRXDRange copy(other);  // a failed copy leaves this range as it was
  reset();
  std::swap(mvIntervals, copy.mvIntervals);
  std::swap(mvOverlap, copy.mvOverlap);
  std::swap(mvBoundaries, copy.mvBoundaries);
  std::swap(mvSegmentIndex, copy.mvSegmentIndex);
  std::swap(mvSegmentLists, copy.mvSegmentLists);
  std::swap(mvSides, copy.mvSides);
  return *this;
}

QRXDRange::~QRXDRange() { reset(); }

void QRXDRange::reset() {
  delete mvIntervals;
  delete mvBoundaries;
  delete mvSegmentIndex;
  deleteLists(mvSegmentLists);
  delete mvSides;
  mvIntervals = nullptr;
  mvBoundaries = nullptr;
  mvSegmentIndex = nullptr;
  mvSegmentLists = nullptr;
  mvSides = nullptr;
  mvOverlap = 0;
}

void QRXDRange::copyFrom(const QRXDRange& other) {
  std::unique_ptr<QRXArray<QRXDInterval>> intervals(
      other.mvIntervals ? new QRXArray<QRXDInterval>(*other.mvIntervals) : nullptr);
  std::unique_ptr<QRXArray<double>> boundaries(
      other.mvBoundaries ? new QRXArray<double>(*other.mvBoundaries) : nullptr);
  std::unique_ptr<QRXArray<int32_t>> segmentIndex(
      other.mvSegmentIndex ? new QRXArray<int32_t>(*other.mvSegmentIndex) : nullptr);
  std::unique_ptr<QRXArray<int>> sides(other.mvSides ? new QRXArray<int>(*other.mvSides) : nullptr);
  ListsGuard lists{nullptr};
  if (other.mvSegmentLists != nullptr) {
    lists.lists = new QRXArray<IndexList*>(nullptr, other.mvSegmentLists->size());
    for (int32_t s = 0; s < other.mvSegmentLists->size(); ++s) {
      appendList(*lists.lists, (*other.mvSegmentLists)[s]);
    }
  }
  // The releases cannot throw and come after all the allocations, so a failed copy leaves the
  // members null, as the constructor set them.
  mvIntervals = intervals.release();
  mvBoundaries = boundaries.release();
  mvSegmentIndex = segmentIndex.release();
  mvSides = sides.release();
  mvSegmentLists = lists.release();
  mvOverlap = other.mvOverlap;
}

int QRXDRange::addInterval(const QRXDInterval& interval) {
  if (mvIntervals == nullptr) mvIntervals = new QRXArray<QRXDInterval>(QRXDInterval(), 2);
  if (mvBoundaries == nullptr) {
    // The three arrays are put in place together, so the look-ups need to test only mvBoundaries.
    // With no boundary yet there is one segment, the whole line, holding -1 for uncovered.
    std::unique_ptr<QRXArray<double>> boundaries(new QRXArray<double>(QRX_MISSING_REAL, 2));
    std::unique_ptr<QRXArray<int>> sides(new QRXArray<int>(0, 2));
    std::unique_ptr<QRXArray<int32_t>> segmentIndex(new QRXArray<int32_t>(-1, 2));
    segmentIndex->addAsLast(-1);
    mvBoundaries = boundaries.release();
    mvSides = sides.release();
    mvSegmentIndex = segmentIndex.release();
  }
  mvIntervals->addAsLast(interval);
  const int32_t k = mvIntervals->size() - 1;

  const double lower = interval.getLowerLimit();
  const double upper = interval.getUpperLimit();
  const bool hasLower = lower != QRX_MISSING_REAL;
  const bool hasUpper = upper != QRX_MISSING_REAL;
  // The interval is already stored, so an empty one keeps its index though it covers no segment.
  if (hasLower && hasUpper && lower == upper && !interval.isLowerClosed()) return 1;  // empty

  // A closed lower limit sends an equal value up, into the interval (side 0);
  // a closed upper limit keeps it below (side 1). Boundaries of one value are
  // ordered side 0 before side 1.
  int32_t i = 0;
  if (hasLower) {
    const int side = interval.isLowerClosed() ? 0 : 1;
    const int32_t n = mvBoundaries->size();
    while (i < n) {
      const double b = (*mvBoundaries)[i];
      if (b > lower || (b == lower && (*mvSides)[i] == 1 && side == 0)) break;
      ++i;
    }
    // The scan has passed any equal boundary, so a match can only sit just before i. Whether it is
    // reused or inserted, i ends as the segment above the limit.
    const bool same = i > 0 && (*mvBoundaries)[i - 1] == lower && (*mvSides)[i - 1] == side;
    if (!same) {
      insertBoundary(i, lower, side);
      ++i;
    }
  }
  const int32_t first = i;
  int32_t last = mvBoundaries->size();
  if (hasUpper) {
    // The sides are the reverse of those for a lower limit: [3, 3] gives boundary 3 with side 0,
    // then 3 with side 1, and the segment between them holds just the value 3.
    const int side = interval.isUpperClosed() ? 1 : 0;
    const int32_t n = mvBoundaries->size();
    int32_t j = i;
    while (j < n) {
      const double b = (*mvBoundaries)[j];
      if (b > upper || (b == upper && (*mvSides)[j] >= side)) break;
      ++j;
    }
    const bool same = j < n && (*mvBoundaries)[j] == upper && (*mvSides)[j] == side;
    if (!same) insertBoundary(j, upper, side);
    last = j;
  }
  // Example: [1, 5] as index 0 gives boundaries 1, 5 and segments -1, 0, -1. Adding [3, 8) makes
  // the boundaries 1, 3, 5, 8 and marks segments 2 and 3 with index 1; segment 2 already holds 0,
  // which forces the switch to lists, and it ends as {0, 1}.
  for (int32_t s = first; s <= last; ++s) mark(s, k);
  return 1;
}

void QRXDRange::insertBoundary(int32_t pos, double value, int side) {
  mvBoundaries->addAtPosition(pos, value);
  mvSides->addAtPosition(pos, side);
  // Both parts of the split segment keep what covered it.
  if (mvOverlap == 0) {
    mvSegmentIndex->addAtPosition(pos, (*mvSegmentIndex)[pos]);
    return;
  }
  // Each segment must own its list, since deleteLists deletes every entry; sharing src would free
  // it twice.
  const IndexList* src = (*mvSegmentLists)[pos];
  std::unique_ptr<IndexList> copy(src != nullptr ? new IndexList(*src) : nullptr);
  mvSegmentLists->addAtPosition(pos, copy.get());
  copy.release();
}

void QRXDRange::switchToOverlap() {
  const int32_t n = mvSegmentIndex->size();
  ListsGuard lists{new QRXArray<IndexList*>(nullptr, n)};
  for (int32_t s = 0; s < n; ++s) {
    const int32_t index = (*mvSegmentIndex)[s];
    if (index == -1) {
      lists.lists->addAsLast(nullptr);
      continue;
    }
    IndexList one(-1, 2);
    one.addAsLast(index);
    appendList(*lists.lists, &one);
  }
  delete mvSegmentIndex;
  mvSegmentIndex = nullptr;
  mvSegmentLists = lists.release();
  mvOverlap = 1;
}

void QRXDRange::mark(int32_t segment, int32_t index) {
  if (mvOverlap == 0) {
    int32_t& current = (*mvSegmentIndex)[segment];
    if (current == -1) {
      current = index;
      return;
    }
    // current refers into the array that this call deletes, so it must not be used afterwards.
    switchToOverlap();
  }
  IndexList*& list = (*mvSegmentLists)[segment];
  if (list == nullptr) list = new IndexList(-1, 2);
  // Keeps the list ascending, so that its first entry is the lowest index. addInterval hands out
  // rising indices, so the new one goes last.
  int32_t pos = 0;
  while (pos < list->size() && (*list)[pos] < index) ++pos;
  list->addAtPosition(pos, index);
}

int32_t QRXDRange::segmentOf(double v) const {
  const double* bounds = mvBoundaries->array();
  const int* sides = mvSides->array();
  int32_t lo = 0;
  int32_t hi = mvBoundaries->size();
  // The answer stays between lo and hi, both included. With boundaries 1, 3, 5, 8 and v = 4, mid 2
  // gives hi = 2 and mid 1 gives lo = 2: segment 2. A value above all boundaries ends in the last
  // segment.
  while (lo != hi) {
    const int32_t mid = (lo + hi) / 2;
    if (v < bounds[mid] || (v == bounds[mid] && sides[mid] == 1)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

int32_t QRXDRange::getIndexForValue(double v) const {
  if (mvBoundaries == nullptr) return -1;
  const int32_t s = segmentOf(v);
  if (mvOverlap == 0) return (*mvSegmentIndex)[s];
  // Asked the wrong way: the first of the intervals rather than nothing.
  const IndexList* list = (*mvSegmentLists)[s];
  return list != nullptr && list->size() > 0 ? (*list)[0] : -1;
}

const QRXArray<int32_t>* QRXDRange::getIndicesForValue(double v) const {
  if (mvBoundaries == nullptr || mvOverlap == 0) return nullptr;
  return (*mvSegmentLists)[segmentOf(v)];
}

int QRXDRange::contains(double v) const {
  if (mvBoundaries == nullptr) return 0;
  const int32_t s = segmentOf(v);
  if (mvOverlap == 0) return (*mvSegmentIndex)[s] != -1 ? 1 : 0;
  // Lists are made only to receive an index, so a non-null one means the segment is covered.
  return (*mvSegmentLists)[s] != nullptr ? 1 : 0;
}

int32_t QRXDRange::getNbOfIntervals() const { return mvIntervals != nullptr ? mvIntervals->size() : 0; }

QRXDInterval QRXDRange::getInterval(int32_t i) const {
  return mvIntervals != nullptr ? (*mvIntervals)[i] : QRXDInterval();
}
