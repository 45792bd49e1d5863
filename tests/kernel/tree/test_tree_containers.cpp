// Tree containers: array growth and removal, index sets, the value
// dictionary and the dense matrix.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "QRXDTreeArray.h"
#include "QRXDTreeHashTable.h"
#include "QRXDTreeMatrix.h"

// Checks the tree containers against exact contents, sizes and printed texts, with no fixture and
// no state shared between tests. For arrays and sets, size counts the slots and actSize the slots
// in use, and unused slots hold the fill value given at construction. The dictionary maps texts to
// dense indices that must survive growth and copying. Misuse is reported on stderr or stdout
// rather than thrown, so those calls run under capture and the text is compared.
TEST(TreeArray, growthDoublesFromTwentyUntilTheExtraFits) {
  // The capacity doubles until used plus extra fits, and is at least 20. So 5 gives 20 and 12
  // gives 24, even with no extra; with 20 used and 50 extra, 70 are needed, 40 is too small and 80
  // is taken.
  struct Case {
    int32_t capacity, used, extra, expected;
  } cases[] = {{5, 0, 0, 20}, {10, 0, 0, 20}, {12, 0, 0, 24}, {20, 20, 50, 80}, {0, 0, 0, 20}};
  for (const Case& c : cases) {
    QRXDTreeArray<int32_t> a(-1, c.capacity);
    for (int32_t i = 0; i < c.used; ++i) a.insert(i);
    ASSERT_EQ(0, a.grow(-1, c.extra));
    EXPECT_EQ(c.expected, a.size()) << "capacity " << c.capacity << " extra " << c.extra;
    for (int32_t i = 0; i < c.used; ++i) EXPECT_EQ(i, a[i]);
    // Slots gained by growing hold the fill value.
    EXPECT_EQ(-1, a[a.size() - 1]);
  }
}

TEST(TreeArray, replaceMovesTheLastElementIntoTheGap) {
  QRXDTreeArray<int32_t> a(0, 3);
  a.insert(7);
  a.insert(8);
  a.insert(9);
  // The removed value is returned and the last one, 9, takes its slot. This moves a single element
  // but does not keep the order.
  EXPECT_EQ(7, a.replace(0));
  EXPECT_EQ(2, a.actSize());
  EXPECT_EQ(9, a[0]);
  EXPECT_EQ(8, a[1]);
}

TEST(TreeArray, removeLeavesTheFillValueAndCleanCompactsTheCountedSlots) {
  QRXDTreeArray<int32_t> a(-1, 4);
  for (int32_t v : {1, 2, 3, 4}) a.insert(v);
  // Unlike replace, remove leaves a gap and moves nothing. The count drops to 3 while the value 4
  // still sits in slot 3, outside the counted range.
  EXPECT_EQ(2, a.remove(1));
  EXPECT_EQ(-1, a[1]);
  EXPECT_EQ(3, a.actSize());
  a.clean();  // the first three slots: 1, -1, 3
  EXPECT_EQ(2, a.actSize());
  EXPECT_EQ(3, a.size());
  EXPECT_EQ(1, a[0]);
  EXPECT_EQ(3, a[1]);
  EXPECT_EQ(1, a.find(3));
  // The 4 was beyond the counted slots when clean ran, so it was dropped together with the gap.
  // Calling clean after remove can therefore lose live values.
  EXPECT_EQ(-1, a.find(4));
  // Storing in the slot just past the counted ones raises the count from 2 to 3.
  a.store(2, 9);
  EXPECT_EQ(3, a.actSize());
  EXPECT_EQ(9, a[2]);
  // Only the count is reset; the old values stay in their slots.
  a.deleteElems();
  EXPECT_EQ(0, a.actSize());
  EXPECT_EQ(9, a[2]);
}

TEST(TreeArray, insertAtPositionShiftsAndGrows) {
  QRXDTreeArray<int32_t> a(0, 1);
  a.insert(1);
  a.insert(3);  // grows to 20
  // The 3 moves from slot 1 to slot 2 to make room.
  a.insert(2, 1);
  EXPECT_EQ(20, a.size());
  EXPECT_EQ(3, a.actSize());
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(i + 1, a[i]);
  const int32_t values[] = {4, 5};
  a.concat(2, values);
  EXPECT_EQ(5, a.actSize());
  EXPECT_EQ(5, a[4]);
}

TEST(TreeArray, outOfRangeAccessNeverChangesTheFillValue) {
  QRXDTreeArray<int32_t> a(-7, 2);
  testing::internal::CaptureStderr();
  // The write is reported and its value discarded. If it reached the fill value, later slots and
  // reads would give 42.
  a[5] = 42;
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ("index of array out of range\n", err);
  EXPECT_EQ(-7, a.initValue());
  testing::internal::CaptureStderr();
  // Index 2 equals the capacity, so it is already out of range and reads as the fill value.
  EXPECT_EQ(-7, a[2]);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(-7, a[1]);
}

TEST(TreeSet, equalityIgnoresOrderButNotCount) {
  const int32_t ab[] = {1, 2};
  const int32_t ba[] = {2, 1};
  const int32_t a[] = {1};
  QRXDTreeSet empty1, empty2;
  QRXDTreeSet s12(2, ab), s21(2, ba), s1(1, a);
  // The operator takes an object on the left and a pointer on the right; it compares contents, not
  // addresses.
  EXPECT_TRUE(empty1 == &empty2);
  EXPECT_TRUE(s12 == &s21);
  EXPECT_FALSE(s12 == &s1);
  EXPECT_FALSE(s1 == &s12);
  EXPECT_EQ(INT32_MIN, empty1.initValue());

  QRXDTreeSet* copy = s12.copy();
  EXPECT_TRUE(*copy == &s12);
  EXPECT_EQ(2, copy->removeLast());
  EXPECT_FALSE(copy->present(2));
  EXPECT_TRUE(copy->present(1));
  delete copy;
}

TEST(TreeSet, printsAndReadsItsText) {
  const int32_t v[] = {3, 1, 3};
  QRXDTreeSet s(3, v);
  std::ostringstream out;
  s.print(out);
  // Despite its name the set keeps duplicates and insertion order.
  EXPECT_EQ(" [ 3 1 3 ]", out.str());

  std::istringstream in("4 5");
  QRXDTreeSet r(2);
  EXPECT_EQ(0, r.read(in));
  EXPECT_EQ(2, r.actSize());
  EXPECT_EQ(5, r[1]);

  std::istringstream bad("4 x");
  QRXDTreeSet f(2);
  testing::internal::CaptureStderr();
  EXPECT_EQ(-2, f.read(bad));
  EXPECT_EQ("QRXDTreeSet::read -  read error\n", testing::internal::GetCapturedStderr());
  EXPECT_TRUE(bad.fail());
}

TEST(TreeDictionary, givesDenseIndicesInFirstConversionOrder) {
  QRXDTreeHashTable d;
  EXPECT_EQ(0, d.convert("red", false));
  EXPECT_EQ(1, d.convert("green", false));
  EXPECT_EQ(2, d.convert("blue", false));
  EXPECT_EQ(0, d.convert("red", false));
  EXPECT_EQ(3, d.size());
  // The result for an unknown text is 4, not the next free index 3, so it cannot be mistaken for
  // the index of a later entry added at once.
  EXPECT_EQ(4, d.convert("black", true));  // lookup only: count + 1
  EXPECT_EQ(3, d.size());
  EXPECT_EQ(-1, d.lookup("black"));
  EXPECT_EQ(1, d.lookup("green"));
  EXPECT_STREQ("blue", d.lookup(2));
  EXPECT_EQ(nullptr, d.lookup(3));
  EXPECT_EQ(3, d.convert("", false));  // the empty text is a text like any other
  EXPECT_EQ(0u, QRXDTreeHashTable::hash("", 50));
}

// The fill is checked at the start of convert, before the text is looked up. Even a lookup of a
// known text can therefore expand the table, as the 41st entry shows.
TEST(TreeDictionary, expandsOnlyWhenTheFillExceedsTheLoadFactor) {
  QRXDTreeHashTable d;  // 50 slots, 0.8
  for (int32_t i = 0; i < 40; ++i) d.convert(std::to_string(i).c_str(), false);
  d.convert("40", false);  // 40/50 = 0.8: no expansion before it
  EXPECT_EQ(50, d.capacity());
  d.convert("0", true);  // 41/50 > 0.8
  EXPECT_EQ(100, d.capacity());
  // Expanding moves entries to other slots but must not change their indices, which are stored
  // elsewhere as category numbers.
  for (int32_t i = 0; i <= 40; ++i) EXPECT_EQ(i, d.lookup(std::to_string(i).c_str()));
}

TEST(TreeDictionary, hashTakesBytesAsSignedWithWrappingWeights) {
  // 'a' * 2 + 'b' * 20 = 194 + 1960 = 2154
  EXPECT_EQ(2154u % 50u, QRXDTreeHashTable::hash("ab", 50));
  // A byte above 127 counts negative: -61 * 2 wraps below zero.
  const char high[] = {static_cast<char>(0xC3), 0};
  EXPECT_EQ(static_cast<uint32_t>(-122) % 50u, QRXDTreeHashTable::hash(high, 50));
  // Eleven characters: the weight 2 * 10^10 has wrapped around 2^32.
  const uint32_t w10 = static_cast<uint32_t>(2ull * 10000000000ull);
  uint32_t sum = 0, w = 2;
  for (int i = 0; i < 11; ++i, w *= 10) sum += static_cast<uint32_t>('x') * w;
  // After eleven rounds the weight has been multiplied once more than the last one used, and
  // unsigned arithmetic keeps both sides equal modulo 2^32.
  EXPECT_EQ(w, w10 * 10u);
  EXPECT_EQ(sum % 97u, QRXDTreeHashTable::hash("xxxxxxxxxxx", 97));
}

TEST(TreeDictionary, sizesMapsCopiesAndDisplay) {
  QRXDTreeHashTable d(4, 0.8f);
  EXPECT_EQ(0, d.maxSize());
  d.convert("ab", false);
  d.convert("xyz", false);
  // maxSize includes the terminating null, so xyz gives 4 while maxStrLen gives 3. An empty
  // dictionary gives 0.
  EXPECT_EQ(4, d.maxSize());
  EXPECT_EQ(3, d.maxStrLen());
  // A number is entered as its text with six decimals and takes the next index like any other
  // text.
  EXPECT_EQ(2, d.convert(1.5f, false));
  EXPECT_STREQ("1.500000", d.lookup(2));

  char** map = d.gen_map();
  EXPECT_STREQ("ab", map[0]);
  EXPECT_STREQ("xyz", map[1]);
  d.delete_map(map);

  QRXDTreeHashTable copy(d);
  QRXDTreeHashTable assigned;
  assigned = d;
  // Added after copying and assigning, so both copies must stay at 3 entries.
  d.convert("new", false);
  EXPECT_EQ(3, copy.size());
  EXPECT_EQ(3, assigned.size());
  EXPECT_EQ(1, assigned.lookup("xyz"));

  std::ostringstream out;
  QRXDTreeHashTable one;
  one.convert("a", false);
  one.display(out);
  EXPECT_EQ("1 items. \n(a -> 0)\t\n", out.str());
}

TEST(TreeMatrix, sumsTruncateEachCell) {
  QRXDTreeMatrix m(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) m.val(r, c) = 0.6;
  // Each 0.6 is cut to 0 before adding. Cutting the total of 2.4 would give 2.
  EXPECT_EQ(0, m.matrixSum());
  m.val(0, 1) = 2.9;
  m.val(1, 0) = 3.2;
  // 2.9 and 3.2 become 2 and 3, which gives 5, not the 6 of the cut total 6.1.
  EXPECT_EQ(5, m.nonDiagonalSum());
  EXPECT_EQ(2, m.rowSum(0));
  EXPECT_EQ(3, m.columnSum(0));
  const float v[] = {1.0f, 2.0f};
  // The product keeps the fractions: 0.6 + 5.8 = 6.4.
  EXPECT_DOUBLE_EQ(0.6 + 2 * 2.9, m.rowMultiply(v, 0));
}

TEST(TreeMatrix, multiplyCopyAndPrint) {
  const double a[] = {1, 2};
  QRXDTreeMatrix row(2, a);  // 1 x 2
  QRXDTreeMatrix col(2, 1);
  col.val(0, 0) = 3;
  col.val(1, 0) = 4;
  QRXDTreeMatrix* p = QRXDTreeMatrix::Multiply(row, col);
  ASSERT_NE(nullptr, p);
  // 1 * 3 + 2 * 4 = 11. The caller owns the result and deletes it.
  EXPECT_DOUBLE_EQ(11.0, p->val(0, 0));
  delete p;

  testing::internal::CaptureStdout();
  // A 1 x 2 matrix cannot be multiplied by itself, so null is returned.
  EXPECT_EQ(nullptr, QRXDTreeMatrix::Multiply(row, row));
  EXPECT_DOUBLE_EQ(0.0, row.rowMultiply(nullptr, 3));
  EXPECT_EQ(
      "Error: cols of multiplicand (2) != rows of multiplier (1)"
      "ERROR: in rowMultiply, row (3) not in bounds (1,1)\n",
      testing::internal::GetCapturedStdout());

  QRXDTreeMatrix* copy = col.Copy();
  col.val(0, 0) = 9;
  EXPECT_DOUBLE_EQ(3.0, copy->val(0, 0));
  delete copy;

  QRXDTreeMatrix sq(2, 2);
  sq.val(0, 1) = 1;
  sq.val(1, 0) = 2;
  testing::internal::CaptureStdout();
  // Printed row numbers start at 1, while val counts from 0.
  sq.print("costs");
  EXPECT_EQ(
      "matrix costs size - 2 rows, 2 columns\n    values:\n"
      "        row 1  0.000000 1.000000\n        row 2  2.000000 0.000000\n",
      testing::internal::GetCapturedStdout());
}
