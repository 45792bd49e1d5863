/*
 * Checks the growable array, then the interval and the range built on it. The array tests separate
 * the count of elements from the capacity and follow the default element, which fills free slots
 * and gaps and answers reads outside. An interval is two limits with closed flags; a range takes
 * an array of them and finds the index or indices for a value. The last test compares the range
 * with a direct check of each interval over random sets.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXArray.h"
#include "QRXDRange.h"
#include "QRXNumberText.h"
#include "QRXString.h"

namespace {

// Reads up to the count, so free slots behind the elements don't show.
std::vector<int> elements(const QRXArray<int>& a) {
  std::vector<int> v;
  for (int32_t i = 0; i < a.size(); ++i) v.push_back(a[i]);
  return v;
}

QRXArray<int> arrayOf(std::initializer_list<int> values, int init = 0) {
  QRXArray<int> a(init, 0);
  for (int v : values) a.addAsLast(v);
  return a;
}

// --- QRXArray ------------------------------------------------------------------

TEST(GrowableArrayTest, capacityStartsAtTwoAndDoubles) {
  QRXArray<int> a(0, 0);
  // The check is about capacity, not count: index 1 is accepted although the array is empty.
  EXPECT_EQ(a.check(1), 1);
  EXPECT_EQ(a.check(2), 0);
  EXPECT_EQ(a.check(-1), 0);
  a.addAsLast(1);
  a.addAsLast(2);
  EXPECT_EQ(a.check(2), 0);
  a.addAsLast(3);  // the third element doubles the capacity to 4
  EXPECT_EQ(a.check(3), 1);
  EXPECT_EQ(a.check(4), 0);
  // Doubling goes on until 9 slots fit, which gives 16. The count of 3 doesn't change.
  a.resize(9);  // 4 -> 8 -> 16
  EXPECT_EQ(a.check(15), 1);
  EXPECT_EQ(a.check(16), 0);
  EXPECT_EQ(a.size(), 3);
  QRXArray<int> big(0, 100);
  EXPECT_EQ(big.check(99), 1);
}

TEST(GrowableArrayTest, outsideReadsGiveTheDefaultElement) {
  QRXArray<int> a(-5, 4);
  a.addAsLast(10);
  EXPECT_EQ(a[-1], -5);
  EXPECT_EQ(a[1], -5);
  EXPECT_EQ(a.get(0), 10);
  EXPECT_EQ(a.initValue(), -5);
  EXPECT_EQ(a.back(), 10);
  QRXArray<int> empty(-5, 4);
  // The last element of an empty array is the default too, so callers need no test for emptiness,
  // but can't tell it from a stored default.
  EXPECT_EQ(empty.back(), -5);
  EXPECT_EQ(a.array()[1], -5);  // free slots hold the default element
}

TEST(GrowableArrayTest, positionalInsertAndReplace) {
  QRXArray<int> a(0, 0);
  // Inserting beyond the end fills the gap with default elements; inserting within the array
  // shifts the rest to the right; a negative position changes nothing.
  a.addAtPosition(5, 7);
  EXPECT_EQ(elements(a), (std::vector<int>{0, 0, 0, 0, 0, 7}));
  a.addAtPosition(1, 3);
  EXPECT_EQ(elements(a), (std::vector<int>{0, 3, 0, 0, 0, 0, 7}));
  a.addAtPosition(-1, 9);
  EXPECT_EQ(a.size(), 7);

  QRXArray<int> b = arrayOf({4});
  // Returns the element that was replaced, or the default if there was none, as for a position
  // beyond the end or a negative one.
  EXPECT_EQ(b.replaceAtPosition(2, 8), 0);  // beyond the end: appended at 2
  EXPECT_EQ(elements(b), (std::vector<int>{4, 0, 8}));
  EXPECT_EQ(b.replaceAtPosition(0, 5), 4);
  EXPECT_EQ(b.replaceAtPosition(-3, 1), 0);
  EXPECT_EQ(elements(b), (std::vector<int>{5, 0, 8}));

  // An element of the array itself as the value survives the growth.
  QRXArray<int> c = arrayOf({1, 2});
  c.addAsLast(c[0]);
  // Three elements in four slots need no growth here, but the shift moves a 2 into slot 2. The
  // value 1 must be taken before that.
  c.addAtPosition(0, c[2]);
  EXPECT_EQ(elements(c), (std::vector<int>{1, 1, 2, 1}));
}

TEST(GrowableArrayTest, removalRule) {
  // Removing the last element also takes the defaults that are then at the end, so more than one
  // element can go: from 0, 0, 5 nothing is left. Removing an earlier one closes the gap and keeps
  // defaults, as in 0, 9.
  const struct {
    std::vector<int> before;
    int32_t position;
    int removed;
    std::vector<int> after;
  } cases[] = {
      {{7, 0, 0, 9}, 3, 9, {7}},  // the last goes, and the default elements before it
      {{7, 0, 9}, 0, 7, {0, 9}},
      {{0, 0, 5}, 2, 5, {}},
      {{1, 2, 3}, 1, 2, {1, 3}},
      {{1, 2}, 2, 0, {1, 2}},     // outside: nothing changes
      {{1, 2}, -1, 0, {1, 2}},
  };
  for (const auto& c : cases) {
    QRXArray<int> a(0, 0);
    for (int v : c.before) a.addAsLast(v);
    EXPECT_EQ(a.removeAtPosition(c.position), c.removed);
    EXPECT_EQ(elements(a), c.after);
    // The formerly last slot must be reset to the default when the array has shrunk, and untouched
    // when the position was outside.
    EXPECT_EQ(a.array()[c.before.size() - 1], c.after.size() < c.before.size() ? 0 : c.before.back());
  }
  QRXArray<int> d = arrayOf({0, 5, 0, 6, 0, 0});
  // Removes the defaults everywhere, not just at the end.
  d.removeInitValues();
  EXPECT_EQ(elements(d), (std::vector<int>{5, 6}));
}

TEST(GrowableArrayTest, searchAppendAndCopies) {
  QRXArray<int> a = arrayOf({3, 4, 3});
  EXPECT_EQ(a.find(3), 0);
  EXPECT_EQ(a.find(9), -1);
  // Insert adds a value only if it isn't there yet, so 4 is ignored and 5 goes to the end.
  a.insert(4);
  a.insert(5);
  EXPECT_EQ(elements(a), (std::vector<int>{3, 4, 3, 5}));
  a.append(arrayOf({1, 2}));
  // Appending an array to itself must use the count from before the call; 6 elements become 12.
  a.append(a);
  EXPECT_EQ(elements(a), (std::vector<int>{3, 4, 3, 5, 1, 2, 3, 4, 3, 5, 1, 2}));

  QRXArray<int> copy(a);
  EXPECT_EQ(elements(copy), elements(a));
  EXPECT_EQ(copy.check(11), 1);  // capacity = the count
  EXPECT_EQ(copy.check(12), 0);
  const QRXArray<int> roomy(8, 50);
  QRXArray<int> emptyCopy(roomy);
  // A copy doesn't inherit spare room: the 50 slots shrink to the minimum of two, while the
  // default 8 is taken over.
  EXPECT_EQ(emptyCopy.check(1), 1);
  EXPECT_EQ(emptyCopy.check(2), 0);
  EXPECT_EQ(emptyCopy[0], 8);

  QRXArray<int> small(1, 0);
  small = a;
  EXPECT_EQ(elements(small), elements(a));
  // Assignment also takes over the default element, here 0 in place of 1.
  EXPECT_EQ(small.initValue(), 0);
  QRXArray<int> large(9, 64);
  large.addAsLast(1);
  large = arrayOf({2, 3}, 6);
  EXPECT_EQ(elements(large), (std::vector<int>{2, 3}));
  EXPECT_EQ(large.array()[5], 6);  // the slots after the elements hold the new default
  EXPECT_EQ(large.check(63), 1);   // its own slots were kept

  large.removeAll();
  EXPECT_EQ(large.size(), 0);
  EXPECT_EQ(large.array()[0], 6);
  // Writes a slot without touching the count; setting the count to 4 then makes it visible. The
  // slots before it show 6 because removeAll has reset them.
  large.putAtPosition(3, 1);
  large.setNumberOfElements(4);
  EXPECT_EQ(elements(large), (std::vector<int>{6, 6, 6, 1}));
}

TEST(GrowableArrayTest, classElementsAndShowSelf) {
  QRXArray<QRXString> names(QRXString("none"), 1);
  names.push_back("a");
  names.push_back("b");
  names.push_back("c");
  EXPECT_EQ(names[2], "c");
  EXPECT_EQ(names[7], "none");
  EXPECT_EQ(names.removeAtPosition(0), "a");
  // The slot freed by the removal holds the default string again.
  EXPECT_EQ(names.array()[2], "none");

  QRXArray<int> a = arrayOf({1});
  // The function prints to standard output, so capturing has to begin before the call. One element
  // sits in the minimal capacity of two.
  testing::internal::CaptureStdout();
  a.show_self();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nNumber of Elements :\t\t           1\nSize of Array :\t\t\t           2"
            "\nInitial Value :\t\t\t           0\n\n");
}

// --- QRXDInterval ----------------------------------------------------------------

TEST(DIntervalTest, limitsAreOrderedAndMissingLimitsOpen) {
  // The limits come in the wrong order and are exchanged together with their flags: closed 5
  // becomes the upper limit, open 1 the lower.
  const QRXDInterval swapped(5, 1, 1, 0);
  EXPECT_EQ(swapped.getLowerLimit(), 1);
  EXPECT_EQ(swapped.isLowerClosed(), 0);
  EXPECT_EQ(swapped.getUpperLimit(), 5);
  EXPECT_EQ(swapped.isUpperClosed(), 1);
  EXPECT_EQ(swapped.belongsTo(1), 0);
  EXPECT_EQ(swapped.belongsTo(5), 1);

  const QRXDInterval upTo0(QRX_MISSING_REAL, 1, 0, 1);
  EXPECT_EQ(upTo0.isLowerClosed(), 0);  // a missing limit is never closed
  EXPECT_EQ(upTo0.belongsTo(-1e300), 1);
  EXPECT_EQ(upTo0.belongsTo(0), 1);
  EXPECT_EQ(upTo0.belongsTo(1e-9), 0);
  // A missing value doesn't belong even to an interval that is open towards minus infinity.
  EXPECT_EQ(upTo0.belongsTo(QRX_MISSING_REAL), 0);

  const QRXDInterval noSwap(QRX_MISSING_REAL, 0, -7, 0);  // no swap with a missing limit
  EXPECT_EQ(noSwap.getLowerLimit(), QRX_MISSING_REAL);
  EXPECT_EQ(noSwap.getUpperLimit(), -7);

  const QRXDInterval zero;
  EXPECT_EQ(zero.getLowerLimit(), 0);
  EXPECT_EQ(zero.getUpperLimit(), 0);
  // The default interval has both limits at 0 and open, so it contains nothing, not even 0.
  EXPECT_EQ(zero.belongsTo(0), 0);
}

// --- QRXDRange -------------------------------------------------------------------

QRXArray<QRXDInterval> intervalsOf(std::initializer_list<QRXDInterval> list) {
  QRXArray<QRXDInterval> a(QRXDInterval(), 0);
  for (const QRXDInterval& i : list) a.addAsLast(i);
  return a;
}

// Turns a null list into an empty vector. Where the difference matters, the tests compare the
// pointer itself.
std::vector<int32_t> indices(const QRXArray<int32_t>* list) {
  std::vector<int32_t> v;
  if (list != nullptr) {
    for (int32_t i = 0; i < list->size(); ++i) v.push_back((*list)[i]);
  }
  return v;
}

TEST(DRangeTest, lookupsAtSharedLimits) {
  // The intervals [0, 10) and [10, 20] share a limit, but only the second contains 10, so this
  // isn't an overlap and a single index is enough.
  const QRXArray<QRXDInterval> list = intervalsOf({QRXDInterval(0, 1, 10, 0), QRXDInterval(10, 1, 20, 1)});
  short status = -1;
  const QRXDRange range(status, &list);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(range.overlap(), 0);
  const struct {
    double v;
    int32_t index;
  } cases[] = {{10, 1}, {9.99, 0}, {0, 0}, {20, 1}, {20.5, -1}, {-1, -1}, {15, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(range.getIndexForValue(c.v), c.index) << c.v;
    EXPECT_EQ(range.contains(c.v), c.index >= 0 ? 1 : 0) << c.v;
  }
  EXPECT_EQ(range.getNbOfIntervals(), 2);
  EXPECT_EQ(range.getInterval(1).getLowerLimit(), 10);
  EXPECT_EQ(range.getInterval(2).getUpperLimit(), 0);  // outside: the list's default
}

TEST(DRangeTest, overlapMode) {
  // Both limits are closed, so 5 and 10 belong to both intervals, as does 7.
  const QRXArray<QRXDInterval> list = intervalsOf({QRXDInterval(0, 1, 10, 1), QRXDInterval(5, 1, 15, 1)});
  short status = -1;
  const QRXDRange range(status, &list);
  EXPECT_EQ(range.overlap(), 1);
  EXPECT_EQ(indices(range.getIndicesForValue(7)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(indices(range.getIndicesForValue(12)), (std::vector<int32_t>{1}));
  EXPECT_EQ(indices(range.getIndicesForValue(5)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(indices(range.getIndicesForValue(10)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(range.getIndicesForValue(20), nullptr);
  EXPECT_EQ(range.contains(20), 0);
  EXPECT_EQ(range.contains(3), 1);
  EXPECT_EQ(range.getIndexForValue(12), 1);  // asked without overlap: the first

  // Copies are deep: they outlive the original.
  QRXDRange* original = new QRXDRange(status, &list);
  QRXDRange copy(*original);
  short s2 = 0;
  const QRXArray<QRXDInterval> other = intervalsOf({QRXDInterval(100, 1, 200, 1)});
  QRXDRange assigned(s2, &other);
  assigned = *original;
  delete original;
  EXPECT_EQ(indices(copy.getIndicesForValue(7)), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(indices(assigned.getIndicesForValue(12)), (std::vector<int32_t>{1}));
  // The assigned range held [100, 200] before; 150 must no longer be found.
  EXPECT_EQ(assigned.contains(150), 0);
  EXPECT_EQ(assigned.getNbOfIntervals(), 2);
}

TEST(DRangeTest, emptyRangesAndEmptyIntervals) {
  short status = -1;
  const QRXDRange none(status, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(none.getIndexForValue(1), -1);
  EXPECT_EQ(none.getIndicesForValue(1), nullptr);
  EXPECT_EQ(none.contains(1), 0);
  EXPECT_EQ(none.getNbOfIntervals(), 0);
  EXPECT_EQ(none.getInterval(0).getUpperLimit(), 0);
  // The list has room for four and a default interval [1, 2] that contains 1.5, but no elements.
  // Free slots must not be taken for intervals.
  const QRXArray<QRXDInterval> emptyList(QRXDInterval(1, 1, 2, 1), 4);
  status = -1;
  const QRXDRange alsoNone(status, &emptyList);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(alsoNone.contains(1.5), 0);

  // (5, 5] holds nothing; [5, 5] holds 5 alone; everything up to 0 with the
  // missing lower limit.
  const QRXArray<QRXDInterval> list = intervalsOf(
      {QRXDInterval(5, 0, 5, 1), QRXDInterval(5, 1, 5, 1), QRXDInterval(QRX_MISSING_REAL, 0, 0, 1)});
  const QRXDRange range(status, &list);
  EXPECT_EQ(status, 1);
  // The empty interval at index 0 is passed over in the lookup, but keeps its place: the indices
  // still refer to the caller's list, and all three intervals can be read back.
  EXPECT_EQ(range.getIndexForValue(5), 1);
  EXPECT_EQ(range.getIndexForValue(5.0000001), -1);
  EXPECT_EQ(range.getIndexForValue(-1e308), 2);
  EXPECT_EQ(range.getIndexForValue(0), 2);
  EXPECT_EQ(range.getIndexForValue(1), -1);
  EXPECT_EQ(range.getNbOfIntervals(), 3);
  EXPECT_EQ(range.getInterval(0).getLowerLimit(), 5);
}

// Against belongsTo of every interval, over random sets with shared limits.
TEST(DRangeTest, lookupsAgreeWithTheIntervals) {
  // A fixed seed makes a failing round repeatable.
  std::mt19937 rng(1107);
  std::uniform_int_distribution<int> limit(0, 8);
  std::uniform_int_distribution<int> coin(0, 1);
  std::uniform_int_distribution<int> count(1, 6);
  for (int round = 0; round < 3000; ++round) {
    QRXArray<QRXDInterval> list(QRXDInterval(), 0);
    const int n = count(rng);
    for (int k = 0; k < n; ++k) {
      // One draw in nine makes the limit missing; otherwise a second draw gives 0 to 8. With so
      // few numbers, shared and equal limits are frequent. The lower limit may come out above the
      // upper one, which the interval puts right.
      const double lo = limit(rng) == 0 ? QRX_MISSING_REAL : limit(rng);
      const double hi = limit(rng) == 0 ? QRX_MISSING_REAL : limit(rng);
      list.addAsLast(QRXDInterval(lo, coin(rng), hi, coin(rng)));
    }
    short status = 0;
    const QRXDRange range(status, &list);
    // Steps of 0.5 are exact in binary, so each possible limit is hit precisely, as are the
    // middles between them and points outside on both sides.
    for (double v = -1.0; v <= 9.0; v += 0.5) {
      std::vector<int32_t> expected;
      for (int32_t k = 0; k < list.size(); ++k) {
        if (list[k].belongsTo(v)) expected.push_back(k);
      }
      ASSERT_EQ(range.contains(v), expected.empty() ? 0 : 1) << "round " << round << " v " << v;
      if (range.overlap()) {
        // In overlap mode all matching indices are expected, in ascending order; a null list
        // counts as none.
        ASSERT_EQ(indices(range.getIndicesForValue(v)), expected) << "round " << round << " v " << v;
      } else {
        // If the range reports no overlap, no value may lie in two intervals, or the single index
        // would hide one.
        ASSERT_LE(expected.size(), 1u) << "round " << round << " v " << v;
        ASSERT_EQ(range.getIndexForValue(v), expected.empty() ? -1 : expected[0])
            << "round " << round << " v " << v;
      }
    }
  }
}

}  // namespace
