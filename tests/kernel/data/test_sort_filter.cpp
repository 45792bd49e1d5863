/*
 * Tests the sort pairs, their sort routines and the two sort filters. The in-sort filter pulls
 * records from a source, and the out-sort filter is pushed records and hands them to a next filter
 * in finish. Both put a sorted record back into the source's own fields, so the tests read their
 * results from the fields x and c, not from the filter. Keys and value fields are set before open.
 * Quantiles and extreme values come either from the sort key or from values collected per field.
 */
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXSortFilter.h"
#include "test_msg_support.h"
#include "test_record_buffer_support.h"

namespace {

using Dir = QRXSortFilter::OrderDirection;
const Dir kUp = QRXSortFilter::QRX_ORDER_ASCENDING;
const Dir kDown = QRXSortFilter::QRX_ORDER_DESCENDING;

class SortFilterTest : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    ASSERT_EQ(0, start());
  }
};

// "c,x" of every record the source delivers.
std::vector<std::string> readPairs(QRXDataInput& in, RowSource& source) {
  std::vector<std::string> seen;
  // The loop ends at any answer other than 1, so an error shows up as a list that is too short.
  while (in.getNextRecord() == 1) {
    // A null text is written as a dash, and a missing x reads as 0, as in the pair b,0 expected
    // further down.
    const char* text = source.c()->getStringValue();
    seen.push_back(std::string(text != nullptr ? text : "-") + "," +
                   std::to_string(static_cast<int>(source.x()->getRealValue())));
  }
  return seen;
}

// The text is the same in each row, so x alone tells the records apart.
std::vector<TestRow> xRows(std::initializer_list<double> values) {
  std::vector<TestRow> rows;
  for (double v : values) rows.push_back({v, "r"});
  return rows;
}

// The end of a chain: keeps the x value of every record it is given.
class Collector : public QRXOutputFilter {
 public:
  // Keeps a pointer to the field, not a value. What is collected is whatever the field holds when
  // a record is handed over, so the filter must have restored the record by then.
  explicit Collector(QRXNumericField* x) : mvX(x) {}
  short initRecord(const QRXArray<QRXField*>& fields) override {
    initFields = fields.size();
    return 0;
  }
  short open(int32_t expected) override {
    opened = expected;
    return 0;
  }
  // The value is kept before the failure is decided, so the failing record is the last one in
  // values. With failAt at -1 the size never matches and no record fails.
  short putRecordRC() override {
    values.push_back(mvX->getRealValue());
    return static_cast<int>(values.size()) == failAt ? -2 : 0;
  }
  short finish() override { return 0; }
  short close() override {
    closed = 1;
    return 0;
  }

  std::vector<double> values;
  // The start values of -1 can't come from a real call, so they show whether initRecord and open
  // were passed on.
  int32_t initFields = -1;
  int32_t opened = -1;
  int closed = 0;
  int failAt = -1;

 private:
  QRXNumericField* mvX;
};

// --- the sorting operations ---------------------------------------------------------

TEST(SortPairs, quicksortOrdersEveryShapeOfInput) {
  // A fixed seed gives the same input on each run, so a failure can be repeated.
  std::mt19937 random(1);
  std::vector<std::vector<double>> inputs = {{}, {1}, {2, 1}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}};
  std::vector<double> up(100), down(100), few(500), any(1000);
  // Ordered and reversed input, and below it 500 values drawn from just 0 to 3, are shapes that
  // can drive a poor choice of pivot into deep recursion or bad bounds.
  for (int i = 0; i < 100; ++i) up[i] = i, down[i] = 100 - i;
  for (double& v : few) v = static_cast<double>(random() % 4);
  for (double& v : any) v = static_cast<double>(random() % 100000) / 7.0;
  inputs.insert(inputs.end(), {up, down, few, any});
  for (const std::vector<double>& input : inputs) {
    std::vector<QRXSortTIPair<double>> pairs;
    // The slot is the position in the input, which lets a sorted pair be traced back to its
    // record.
    for (size_t i = 0; i < input.size(); ++i) pairs.push_back({input[i], static_cast<int32_t>(i)});
    // The last argument is the index of the last pair, not a count. Empty input would give -1, so
    // it is left out.
    if (!pairs.empty()) QRXSquickSortTI(pairs.data(), 0, static_cast<int32_t>(pairs.size()) - 1);
    std::vector<double> sorted = input;
    std::sort(sorted.begin(), sorted.end());
    // Right keys alone would not reveal a pair that lost its slot or a slot that was copied twice,
    // so each slot is checked against its input and counted. The order of slots among equal keys
    // is left open.
    std::vector<int> slotSeen(input.size(), 0);
    for (size_t i = 0; i < pairs.size(); ++i) {
      EXPECT_EQ(sorted[i], pairs[i].key) << "size " << input.size() << " at " << i;
      EXPECT_EQ(input[pairs[i].slot], pairs[i].key);
      ++slotSeen[pairs[i].slot];
    }
    EXPECT_EQ(std::vector<int>(input.size(), 1), slotSeen) << "every slot once";
  }
}

TEST(SortPairs, keyRecordsCompareByFirstThenSecondKey) {
  EXPECT_TRUE((QRXSortSVal{"A"} < QRXSortSVal{"B"}));
  // The first byte of the second text is 0xC3, 195 when unsigned and above Z, which is 90.
  // Compared as a signed char it would be negative and sort first.
  EXPECT_TRUE((QRXSortSVal{"Z"} < QRXSortSVal{"\xc3\xa4"})) << "bytes compare unsigned";
  EXPECT_TRUE((QRXSortSVal{nullptr} < QRXSortSVal{""}));
  // Null comes before the empty text but is not less than itself. Sorting needs this, since two
  // equal keys must not each claim to come before the other.
  EXPECT_FALSE((QRXSortSVal{nullptr} < QRXSortSVal{nullptr}));
  EXPECT_TRUE((QRXSortSRPair{{"B"}, 1} < QRXSortSRPair{{"B"}, 2}));
  // The second key counts only on a tie, so 9 against 1 doesn't matter here.
  EXPECT_TRUE((QRXSortSRPair{{"A"}, 9} < QRXSortSRPair{{"B"}, 1}));
  EXPECT_FALSE((QRXSortRRPair{2, 1} < QRXSortRRPair{1, 5}));
  EXPECT_TRUE((QRXSortRSPair{1, {"a"}} < QRXSortRSPair{1, {"b"}}));
}

TEST(SortPairs, insertionSortKeepsEqualKeysInOrder) {
  QRXSortTIPair<double> pairs[] = {{2, 0}, {1, 1}, {2, 2}, {1, 3}};
  // This routine takes the first and the last index, whereas QRXSinsertSortR below takes the
  // number of values.
  QRXSinsertSortTI(pairs, 0, 3);
  const int32_t slots[] = {1, 3, 0, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(slots[i], pairs[i].slot);

  double values[] = {3, 1, 2};
  QRXSinsertSortR(values, 3);
  EXPECT_EQ(1, values[0]);
  EXPECT_EQ(3, values[2]);
}

TEST(SortPairs, arrayGrowsPastItsCapacity) {
  QRXSortTIArray<double> array(2);
  // Keys fall from 50 to 1 while slots rise from 0 to 49, so after sorting, the smallest key must
  // carry the last slot.
  for (int32_t i = 0; i < 50; ++i) array.addAsLast(50 - i, i);
  EXPECT_EQ(50, array.length());
  EXPECT_GE(array.capacity(), 50);
  array.sort();
  EXPECT_EQ(1, array[0].key);
  EXPECT_EQ(49, array[0].slot);
}

// The results match n times percent over 100, rounded with halves going down, less 1, and kept
// within 0 and n - 1. For 10 values, 25 percent is 2.5, then 2, then index 1, while 26 percent is
// 2.6, then 3, then index 2. At 0 percent the index would be -1 and becomes 0; at 150 it would be
// 14 and becomes 9.
TEST(SortPairs, quantileIndexRoundsHalvesTowardZero) {
  struct Case {
    int32_t n;
    double percent;
    int32_t index;
  } cases[] = {{10, 25, 1}, {10, 50, 4}, {10, 75, 6}, {10, 0, 0},  {10, 100, 9},
               {10, 26, 2}, {10, 150, 9}, {10, -5, 0}, {1, 50, 0}, {4, 37.5, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(c.index, QRXSortFilter::getQuantIndex(c.n, c.percent)) << c.n << " " << c.percent;
}

// --- the in-sort filter -----------------------------------------------------------------

TEST_F(SortFilterTest, realKeyInBothDirections) {
  struct Case {
    Dir direction;
    std::vector<double> order;
  } cases[] = {{kUp, {1, 3, 5}}, {kDown, {5, 3, 1}}};
  for (const Case& c : cases) {
    RowSource source(xRows({5, 1, 3}));
    QRXInSortFilter filter(&source, nullptr);
    filter.setSortKey(source.x(), c.direction);
    EXPECT_EQ(QRXSortFilter::QRX_KEY_REAL, filter.getKeyKind());
    ASSERT_EQ(0, filter.open());
    EXPECT_EQ(c.order, readAllX(filter, source.x()));
    EXPECT_EQ(QRX_ST_END, filter.getState());
    // The sorted records can be delivered again from the start after the end was reached.
    ASSERT_EQ(0, filter.rewind());
    EXPECT_EQ(c.order, readAllX(filter, source.x())) << "after a rewind";
    filter.close();
    EXPECT_EQ(QRX_ST_CLOSED, filter.getState());
  }
}

TEST_F(SortFilterTest, twoKeysOfEveryKind) {
  struct Case {
    const char* name;
    std::vector<TestRow> rows;
    bool textFirst;
    bool secondKey;
    bool textSecond;
    QRXSortFilter::KeyKind kind;
    // The order with the first key ascending. Two cases use one field for both keys, because a row
    // has just one text and one number.
    std::vector<std::string> ascending;
  } cases[] = {
      {"text", {{2, "B"}, {9, "A"}, {1, "C"}}, true, false, false, QRXSortFilter::QRX_KEY_TEXT,
       {"A,9", "B,2", "C,1"}},
      {"text, real", {{2, "B"}, {9, "A"}, {1, "B"}}, true, true, false,
       QRXSortFilter::QRX_KEY_TEXT_REAL, {"A,9", "B,1", "B,2"}},
      {"real, text", {{2, "B"}, {9, "A"}, {2, "A"}}, false, true, true,
       QRXSortFilter::QRX_KEY_REAL_TEXT, {"A,2", "B,2", "A,9"}},
      {"real, real", {{2, 0}, {1, 0}}, false, true, false, QRXSortFilter::QRX_KEY_REAL_REAL,
       {"-,1", "-,2"}},
      {"text, text", {{1, "B"}, {2, "A"}, {3, "B"}}, true, true, true,
       QRXSortFilter::QRX_KEY_TEXT_TEXT, {"A,2", "B,1", "B,3"}},
  };
  for (const Case& c : cases) {
    for (Dir direction : {kUp, kDown}) {
      RowSource source(c.rows);
      QRXInSortFilter filter(&source, nullptr);
      QRXField* text = source.c();
      QRXField* real = source.x();
      filter.setSortKey(c.textFirst ? text : real, direction);
      if (c.secondKey) {
        // The second key is ascending in both runs, yet the expected list is reversed as a whole
        // when the first key descends: B,2 then comes before B,1. The direction of the first key
        // thus governs both. Records equal in both keys, such as B,1 and B,3 under two text keys,
        // change places too.
        ASSERT_EQ(0, filter.setSortKey2(c.textSecond ? text : real, kUp));
      }
      EXPECT_EQ(c.kind, filter.getKeyKind()) << c.name;
      ASSERT_EQ(0, filter.open());
      std::vector<std::string> expected = c.ascending;
      if (direction == kDown) std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(expected, readPairs(filter, source)) << c.name << (direction == kDown ? " down" : "");
    }
  }
}

TEST_F(SortFilterTest, secondKeyNeedsAFirstOne) {
  RowSource source(xRows({1}));
  QRXInSortFilter filter(&source, nullptr);
  // The refused call must leave the filter without a key, not with half of a pair.
  EXPECT_EQ(-2, filter.setSortKey2(source.x(), kUp));
  EXPECT_EQ(QRXSortFilter::QRX_KEY_NONE, filter.getKeyKind());
  filter.setSortKey(source.c(), kUp);
  ASSERT_EQ(0, filter.setSortKey2(source.x(), kUp));
  filter.setSortKey(source.x(), kUp);
  EXPECT_EQ(QRXSortFilter::QRX_KEY_REAL, filter.getKeyKind()) << "a new first key drops the second";
}

TEST_F(SortFilterTest, recordWithAMissingKeyIsNotDelivered) {
  RowSource source({{5, "a"}, {std::nullopt, "b"}, {3, "c"}, {4, nullptr}});
  source.allValuesAreValid(0);
  struct Case {
    const char* name;
    QRXField* key;
    std::vector<std::string> order;
  } cases[] = {{"real key", source.x(), {"c,3", "-,4", "a,5"}},
               {"text key", source.c(), {"a,5", "b,0", "c,3"}}};
  for (const Case& c : cases) {
    QRXInSortFilter filter(&source, nullptr);
    filter.setSortKey(c.key, kUp);
    ASSERT_EQ(0, filter.open());
    EXPECT_EQ(c.order, readPairs(filter, source)) << c.name;
    EXPECT_EQ(3, filter.getNumberCollected()) << c.name;
    // Both filters read the same source, so the first is closed before the second opens it.
    filter.close();
  }
}

TEST_F(SortFilterTest, skippingMovesThroughTheSortedRecords) {
  RowSource source(xRows({4, 2, 5, 1, 3}));
  QRXInSortFilter filter(&source, nullptr);
  filter.setSortKey(source.x(), kUp);
  ASSERT_EQ(0, filter.open());
  // Skipping counts in sorted order: after 1 and 2 the next record is 3, although the source began
  // with 4.
  EXPECT_EQ(1, filter.skipRecord(2));
  EXPECT_EQ(2, filter.getRecordNumber());
  ASSERT_EQ(1, filter.getNextRecord());
  EXPECT_EQ(3, source.x()->getRealValue());
  // Only two records are left, so the answer is 0 and the record number stops at 5 instead of
  // running on to 13.
  EXPECT_EQ(0, filter.skipRecord(10));
  EXPECT_EQ(5, filter.getRecordNumber());
  EXPECT_EQ(QRX_ST_END, filter.getState());
}

TEST_F(SortFilterTest, unknownSizeFailsWith2204) {
  // The second argument is the number of records the source announces; -1 stands for unknown.
  RowSource source(xRows({1, 2}), -1);
  QRXInSortFilter filter(&source, nullptr);
  filter.setSortKey(source.x(), kUp);
  EXPECT_EQ(-2, filter.open());
  EXPECT_EQ(2204, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(QRX_ST_ERROR, filter.getState());

  QRXOutSortFilter out(nullptr, nullptr);
  // Without this, the 2204 left by the first filter could satisfy the check after the next open.
  QRXMsg::ignorePreviousError();
  // The out-sort filter has no source to ask, so it gets the expected number of records as an
  // argument.
  EXPECT_EQ(-2, out.open(-1));
  EXPECT_EQ(2204, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(QRX_ST_ERROR, out.getState());
}

TEST_F(SortFilterTest, moreRecordsThanAnnouncedAreAllSorted) {
  std::vector<TestRow> rows;
  // 37 and 500 share no factor, so the products modulo 500 give each value from 0 to 499 once, in
  // mixed order.
  for (int i = 0; i < 500; ++i) rows.push_back({static_cast<double>((i * 37) % 500), "r"});
  // The source announces 3 records and delivers 500, so the announced number can be no more than a
  // first size for the storage.
  RowSource source(rows, 3);
  QRXInSortFilter filter(&source, nullptr);
  filter.setSortKey(source.x(), kDown);
  ASSERT_EQ(0, filter.open());
  const std::vector<double> order = readAllX(filter, source.x());
  ASSERT_EQ(500u, order.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(499.0 - static_cast<double>(i), order[i]);
}

TEST_F(SortFilterTest, withoutAKeyRecordsPassThroughAndValuesAreCollected) {
  RowSource source(xRows({4, 9, 1, 7}));
  QRXInSortFilter filter(&source, nullptr);
  QRXArray<QRXNumericField*> values(nullptr, 1);
  values.addAsLast(source.x());
  filter.setSortValueFields(values);
  ASSERT_EQ(0, filter.open());
  // Without a key there is nothing to wait for, so the records keep their input order. The values
  // of x are collected on the way, and the calls below find them after the full pass.
  EXPECT_EQ(reals({4, 9, 1, 7}), readAllX(filter, source.x()));
  EXPECT_EQ(QRX_ST_END, filter.getState());
  ASSERT_EQ(0, filter.rewind());
  EXPECT_EQ(1, filter.sortIsComplete());
  EXPECT_EQ(reals({4, 9, 1, 7}), readAllX(filter, source.x()));

  // The caller owns the returned arrays. The largest values come in falling order, the smallest in
  // rising order, and asking for 10 of 4 values gives just 4.
  std::unique_ptr<QRXArray<double>> largest(filter.getMaxValues(source.x(), 3));
  std::unique_ptr<QRXArray<double>> smallest(filter.getMinValues(source.x(), 10));
  ASSERT_TRUE(largest && smallest);
  EXPECT_EQ(reals({9, 7, 4}), std::vector<double>(largest->array(), largest->array() + largest->size()));
  EXPECT_EQ(reals({1, 4, 7, 9}),
            std::vector<double>(smallest->array(), smallest->array() + smallest->size()));
  EXPECT_EQ(nullptr, filter.getMaxValues(nullptr, 3));
}

// --- quantiles -------------------------------------------------------------------------------

TEST_F(SortFilterTest, quantilesOfOneToTen) {
  RowSource source(xRows({7, 3, 10, 1, 5, 2, 9, 4, 8, 6}));
  QRXInSortFilter filter(&source, nullptr);
  // The key is descending on purpose: quantiles still count from the smallest value, so 25 percent
  // is 2 and not 9.
  filter.setSortKey(source.x(), kDown);
  QRXArray<QRXNumericField*> values(nullptr, 1);
  values.addAsLast(source.x());
  filter.setSortValueFields(values);
  ASSERT_EQ(0, filter.open());

  QRXArray<int32_t> percents(0, 5);
  for (int32_t p : {25, 50, 75, 0, 100}) percents.addAsLast(p);
  // The indexes for 10 values are 1, 4, 6, 0 and 9, and in the sorted numbers 1 to 10 they hold
  // these results, in the order of the requested percents.
  const std::vector<double> expected = {2, 5, 7, 1, 10};
  auto asVector = [](const QRXArray<double>* a) {
    return std::vector<double>(a->array(), a->array() + a->size());
  };

  // GetQuantiles works on the values collected for a field, getQuantiles further down on the sort
  // key. Both answer right after open, before a record has been fetched.
  std::unique_ptr<QRXArray<double>> ofValues(filter.GetQuantiles(source.x(), percents));
  ASSERT_TRUE(ofValues);
  EXPECT_EQ(expected, asVector(ofValues.get()));
  QRXArray<double> realPercents(0.0, 3);
  for (double p : {25.0, 50.0, 75.0}) realPercents.addAsLast(p);
  ofValues.reset(filter.GetQuantiles(source.x(), realPercents));
  EXPECT_EQ(reals({2, 5, 7}), asVector(ofValues.get()));

  std::unique_ptr<QRXArray<double>> ofKeys(filter.getQuantiles(percents));
  ASSERT_TRUE(ofKeys);
  EXPECT_EQ(expected, asVector(ofKeys.get()));
  double results[5] = {};
  // This form writes into an array of the caller, which must have room for as many results as
  // there are percents.
  EXPECT_EQ(0, filter.getQuantiles(5, percents.array(), results));
  EXPECT_EQ(expected, std::vector<double>(results, results + 5));

  // Nothing was collected for this field, so the answer is null rather than an empty array.
  QRXNumericField other("other", QRX_FT_CONTINUOUS, nullptr);
  EXPECT_EQ(nullptr, filter.GetQuantiles(&other, percents));
  filter.setSortKey(source.c(), kUp);
  EXPECT_EQ(nullptr, filter.getQuantiles(percents)) << "no quantiles of a text key";
}

// --- the out-sort filter ----------------------------------------------------------------------

class OutSortTest : public SortFilterTest {
 protected:
  // Hands the source's records to the filter as one pass.
  void feed(QRXOutSortFilter& filter) {
    // Reading a record fills the source's fields, and putRecordRC then takes the record from them.
    // The source is closed afterwards so that a test can feed it again.
    ASSERT_EQ(0, source.open());
    while (source.getNextRecord() == 1) ASSERT_EQ(0, filter.putRecordRC());
    source.close();
  }

  // Must stay declared before next: members are initialized in the order of declaration, and next
  // asks source for its field.
  RowSource source{xRows({3, 1, 2})};
  Collector next{source.x()};
};

TEST_F(OutSortTest, finishHandsTheRecordsOnInOrder) {
  QRXOutSortFilter filter(&next, nullptr);
  filter.setSortKey(source.x(), kUp);
  std::unique_ptr<QRXArray<QRXField*>> fields(source.getFields());
  EXPECT_EQ(0, filter.initRecord(*fields));
  EXPECT_EQ(2, next.initFields);
  ASSERT_EQ(0, filter.open(3));
  EXPECT_EQ(3, next.opened);
  EXPECT_EQ(QRX_ST_OPEN, filter.getState());
  feed(filter);
  // Nothing may be passed on before finish, because a later record could still sort ahead of the
  // earlier ones.
  EXPECT_TRUE(next.values.empty());
  EXPECT_EQ(0, filter.finish());
  EXPECT_EQ(reals({1, 2, 3}), next.values);
  EXPECT_EQ(0, filter.close());
  EXPECT_EQ(1, next.closed);
  EXPECT_EQ(QRX_ST_CLOSED, filter.getState());
}

TEST_F(OutSortTest, failingNextFilterStopsTheHandOver) {
  QRXOutSortFilter filter(&next, nullptr);
  filter.setSortKey(source.x(), kDown);
  std::unique_ptr<QRXArray<QRXField*>> fields(source.getFields());
  filter.initRecord(*fields);
  ASSERT_EQ(0, filter.open(3));
  feed(filter);
  // The second record handed over fails. In falling order these are 3 and 2, so the record with 1
  // must never reach the next filter, and finish returns the failure.
  next.failAt = 2;
  EXPECT_EQ(-2, filter.finish());
  EXPECT_EQ(reals({3, 2}), next.values);
}

TEST_F(OutSortTest, forgetRecordsStartsANewPass) {
  QRXOutSortFilter filter(&next, nullptr);
  filter.setSortKey(source.x(), kUp);
  QRXArray<QRXNumericField*> values(nullptr, 1);
  values.addAsLast(source.x());
  filter.setSortValueFields(values);
  std::unique_ptr<QRXArray<QRXField*>> fields(source.getFields());
  filter.initRecord(*fields);
  // One record is expected and six arrive. Equal records are kept, so each value comes out twice.
  ASSERT_EQ(0, filter.open(1));
  feed(filter);
  feed(filter);
  EXPECT_EQ(6, filter.getNumberCollected()) << "beyond the expected number";
  filter.finish();
  EXPECT_EQ(reals({1, 1, 2, 2, 3, 3}), next.values);

  // Starts over without a new open: the records are gone and the sort counts as undone, while the
  // key and the value fields still hold.
  filter.forgetRecords();
  EXPECT_EQ(0, filter.getNumberCollected());
  EXPECT_EQ(0, filter.sortIsComplete());
  // The record is set by hand, as the source is closed by now.
  source.x()->setValue(10);
  ASSERT_EQ(0, filter.putRecordRC());
  next.values.clear();
  filter.finish();
  EXPECT_EQ(reals({10}), next.values);
  QRXArray<int32_t> median(0, 1);
  median.addAsLast(50);
  std::unique_ptr<QRXArray<double>> q(filter.GetQuantiles(source.x(), median));
  ASSERT_TRUE(q);
  // With the six old values still there, the median of seven would be the third smallest, 2.
  EXPECT_EQ(10, (*q)[0]) << "the old values no longer count";
}

TEST_F(OutSortTest, withoutANextFilterFinishOnlySorts) {
  QRXOutSortFilter filter(nullptr, nullptr);
  filter.setSortKey(source.x(), kUp);
  std::unique_ptr<QRXArray<QRXField*>> fields(source.getFields());
  EXPECT_EQ(0, filter.initRecord(*fields));
  ASSERT_EQ(0, filter.open(3));
  feed(filter);
  // There is no filter to hand records to, yet finish must still sort, since the quantiles of the
  // key are taken from the sorted records. For 3 records, 100 percent is index 2, the largest key.
  EXPECT_EQ(0, filter.finish());
  EXPECT_EQ(1, filter.sortIsComplete());
  QRXArray<int32_t> top(0, 1);
  top.addAsLast(100);
  std::unique_ptr<QRXArray<double>> q(filter.getQuantiles(top));
  ASSERT_TRUE(q);
  EXPECT_EQ(3, (*q)[0]);
  EXPECT_EQ(0, filter.close());
}

}  // namespace
