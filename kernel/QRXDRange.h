// Intervals of reals and the sorted set of them that maps a value to its
// interval or intervals.
//
// A QRXDInterval has a lower and an upper limit, each closed (the limit
// belongs to it) or open; a missing limit (QRX_MISSING_REAL) means no bound
// on that side and is never closed. A QRXDRange keeps the intervals it was
// given, in order (an interval's index is its position), and turns their
// limits into sorted boundaries so that a look-up is one bisection. Once a
// value lies in more than one interval the range is in overlap mode for good:
// look up with getIndicesForValue then, else with getIndexForValue (test
// overlap() first).
//
// Thread safety: none; a range that one thread changes is not read by
// another at the same time.
#ifndef QRX_DRANGE_H
#define QRX_DRANGE_H

#include <cstdint>

#include "QRXArray.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDInterval {
 public:
  // Limits 0 and 0, both open.
  QRXDInterval() : mvLower(0.0), mvUpper(0.0), mvLowerClosed(0.0), mvUpperClosed(0.0) {}
  // Limits in ascending order (a reversed pair is exchanged with its flags);
  // a missing limit is stored open.
  QRXDInterval(double lower, int lowerClosed, double upper, int upperClosed);

  double getLowerLimit() const { return mvLower; }
  double getUpperLimit() const { return mvUpper; }
  int isLowerClosed() const { return mvLowerClosed != 0.0 ? 1 : 0; }
  int isUpperClosed() const { return mvUpperClosed != 0.0 ? 1 : 0; }
  // 1 when v lies in the interval; never for the missing-real marker.
  int belongsTo(double v) const;

 private:
  double mvLower;
  double mvUpper;
  double mvLowerClosed;  // 1.0 or 0.0
  double mvUpperClosed;
};

class QRX_EXPORT QRXDRange {
 public:
  // The intervals in order. status 0 when there are none (a null array makes
  // an empty range), else 1.
  QRXDRange(short& status, const QRXArray<QRXDInterval>* intervals);
  QRXDRange(const QRXDRange& other);
  QRXDRange& operator=(const QRXDRange& other);
  ~QRXDRange();

  // 1 once some value lies in more than one interval.
  int32_t overlap() const { return mvOverlap; }
  // Without overlap: the index of the interval containing v, or -1.
  int32_t getIndexForValue(double v) const;
  // With overlap: the ascending indices of the intervals containing v, or
  // null. The list belongs to the range.
  const QRXArray<int32_t>* getIndicesForValue(double v) const;
  // 1 when some interval contains v.
  int contains(double v) const;

  int32_t getNbOfIntervals() const;
  // A copy of interval i: the interval list's default interval for an index
  // outside it, a zero interval when the range has no intervals.
  QRXDInterval getInterval(int32_t i) const;

 protected:
  // Appends the interval (it gets the next index) and marks the segments it
  // covers. Returns 1.
  int addInterval(const QRXDInterval& interval);

 private:
  typedef QRXArray<int32_t> IndexList;

  void reset();
  void copyFrom(const QRXDRange& other);
  int32_t segmentOf(double v) const;
  // Inserts the boundary at position pos and splits the segment there.
  void insertBoundary(int32_t pos, double value, int side);
  void switchToOverlap();
  void mark(int32_t segment, int32_t index);

  QRXArray<QRXDInterval>* mvIntervals;
  int32_t mvOverlap;
  QRXArray<double>* mvBoundaries;        // ascending
  QRXArray<int32_t>* mvSegmentIndex;     // without overlap: interval index or -1
  QRXArray<IndexList*>* mvSegmentLists;  // with overlap: the indices, or null
  // 1 when a value equal to the boundary belongs to the segment below it.
  QRXArray<int>* mvSides;
};

#endif
