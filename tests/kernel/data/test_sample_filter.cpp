/*
 * Runs the sample filter over sources of numbered records, so that a delivered value tells which
 * record was let through. A test configures a mode, may ask for the size estimate, opens the
 * filter and pulls records, reading the value from the source's own field. Most tests of delivered
 * records rely on a rewound pass repeating the first, which for random modes means drawing the
 * same numbers again. Seeds are set after the mode, because choosing a random mode replaces the
 * seed. The last tests read the two sides of a split, which needs a rewind before changing sides.
 */
#include <algorithm>
#include <ctime>
#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "QRXSampleFilter.h"
#include "test_msg_support.h"
#include "test_record_buffer_support.h"

namespace {

// Gives the tests a started environment and two ways to collect what a filter delivers. A fatal
// failure during set-up keeps the test body from running.
class SampleFilterTest : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    ASSERT_EQ(0, start());
  }
  // The records (by number) one pass delivers.
  static std::vector<double> pass(QRXInSampleFilter& filter, RowSource& source) {
    return readAllX(filter, source.x());
  }
  // Two passes, the second after a rewind, must deliver the same records.
  static std::vector<double> twoPasses(QRXInSampleFilter& filter, RowSource& source) {
    // Opens and closes the filter itself, so callers configure it first and hand it over unopened.
    // Closing at the end lets a second filter use the same source afterwards.
    EXPECT_EQ(0, filter.open());
    const std::vector<double> first = pass(filter, source);
    // Checked before the rewind, while the filter still stands at the end of the first pass.
    EXPECT_EQ(QRX_ST_END, filter.getState());
    EXPECT_EQ(0, filter.rewind());
    EXPECT_EQ(first, pass(filter, source)) << "the second pass differs";
    filter.close();
    return first;
  }
};

using Configure = std::function<void(QRXInSampleFilter&)>;

// The delivered list holds record numbers in order of delivery, and the estimate is what the
// filter reports before it is opened.
struct ModeCase {
  const char* name;
  int records;
  Configure setup;
  std::vector<double> delivered;
  int32_t estimate;
};

TEST_F(SampleFilterTest, positionModesDeliverTheirRecordsAndEstimateTheirSize) {
  // Estimates are exact for these modes, including sources that run short: the first 4 of 3
  // records count as 3. A complement delivers what the mode leaves out, so every 3rd of 10 gives 3
  // records and its complement 7.
  const ModeCase cases[] = {
      {"every 3rd", 10, [](QRXInSampleFilter& f) { f.setSampleEveryNth(3); }, {3, 6, 9}, 3},
      {"every 3rd, complement", 10,
       [](QRXInSampleFilter& f) {
         f.setSampleEveryNth(3);
         f.setComplementBehavior(1);
       },
       {1, 2, 4, 5, 7, 8, 10}, 7},
      {"take 2 skip 3", 12, [](QRXInSampleFilter& f) { f.setSampleAlternate(2, 3); },
       {1, 2, 6, 7, 11, 12}, 6},
      {"take 2 skip 3, complement", 12,
       [](QRXInSampleFilter& f) {
         // Blocks are five long. Of 12 records the sample takes 1-2, 6-7 and 11-12, and the
         // complement 3-5 and 8-10; the third block ends before its skipped part begins, so both
         // sides have 6.
         f.setSampleAlternate(2, 3);
         // Called without an argument, this switches the complement on just as the setter does
         // with 1.
         f.complementBehavior();
       },
       {3, 4, 5, 8, 9, 10}, 6},
      {"take 0 skip 5, complement", 4,
       [](QRXInSampleFilter& f) {
         // Taking 0 is accepted as long as the block has a length. The sample is empty, so the
         // complement is the whole source, even though 4 records do not fill the block of 5.
         f.setSampleAlternate(0, 5);
         f.setComplementBehavior(1);
       },
       {1, 2, 3, 4}, 4},
      {"first 4", 10, [](QRXInSampleFilter& f) { f.setSampleFirstN(4); }, {1, 2, 3, 4}, 4},
      {"first 4 of 3", 3, [](QRXInSampleFilter& f) { f.setSampleFirstN(4); }, {1, 2, 3}, 3},
      {"last 3", 10, [](QRXInSampleFilter& f) { f.setSampleLastN(3); }, {8, 9, 10}, 3},
      {"last 3, complement", 10,
       [](QRXInSampleFilter& f) {
         f.setSampleLastN(3);
         f.setComplementBehavior(1);
       },
       {1, 2, 3, 4, 5, 6, 7}, 7},
      {"last 0, complement", 5,
       [](QRXInSampleFilter& f) {
         // An empty tail must not hold any record back from the complement.
         f.setSampleLastN(0);
         f.setComplementBehavior(1);
       },
       {1, 2, 3, 4, 5}, 5},
      {"range 4 to 6", 10, [](QRXInSampleFilter& f) { f.setSampleRange(4, 6); }, {4, 5, 6}, 3},
      {"first 2 then last 3", 10, [](QRXInSampleFilter& f) { f.setSampleFirstMLastN(2, 3); },
       {1, 2, 8, 9, 10}, 5},
      {"first 2 then last 3, complement", 10,
       [](QRXInSampleFilter& f) {
         // The complement is the middle: 10 records less the first 2 and the last 3 leave 3 to 7.
         f.setSampleFirstMLastN(2, 3);
         f.setComplementBehavior(1);
       },
       {3, 4, 5, 6, 7}, 5},
      {"every 2nd, all", 4,
       [](QRXInSampleFilter& f) {
         f.setSampleEveryNth(2);
         // Asking for all records overrides the selection in the estimate too, which is 4 and not
         // 2.
         f.getAll(1);
       },
       {1, 2, 3, 4}, 4},
  };
  for (const ModeCase& c : cases) {
    RowSource source(RowSource::numbered(c.records));
    QRXInSampleFilter filter(&source, nullptr);
    c.setup(filter);
    EXPECT_EQ(c.estimate, filter.getInputSize()) << c.name;
    EXPECT_EQ(c.delivered, twoPasses(filter, source)) << c.name;
  }
}

TEST_F(SampleFilterTest, lastNReadsTheWholeInputBeforeDelivering) {
  RowSource source(RowSource::numbered(10));
  QRXInSampleFilter filter(&source, nullptr);
  filter.setSampleLastN(3);
  ASSERT_EQ(0, filter.open());
  // Which records are the last three is known only at the end of the input, so the first call
  // reads all ten. The source's field then shows record 8 again, and the record number counts
  // deliveries, not source positions.
  ASSERT_EQ(1, filter.getNextRecord());
  EXPECT_EQ(10, source.reads());
  EXPECT_EQ(8, source.x()->getRealValue());
  EXPECT_EQ(1, filter.getRecordNumber());
}

TEST_F(SampleFilterTest, getAllMarksTheSample) {
  struct Case {
    const char* name;
    Configure setup;
    std::vector<int> inSample;
  } cases[] = {
      {"every 2nd of 4", [](QRXInSampleFilter& f) { f.setSampleEveryNth(2); }, {0, 1, 0, 1}},
      {"last 2 of 4", [](QRXInSampleFilter& f) { f.setSampleLastN(2); }, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    RowSource source(RowSource::numbered(4));
    QRXInSampleFilter filter(&source, nullptr);
    c.setup(filter);
    // Nothing is left out any more; the mode now only decides how isInSample marks each record.
    filter.getAll(1);
    ASSERT_EQ(0, filter.open());
    std::vector<int> marks;
    std::vector<double> records;
    while (filter.getNextRecord() == 1) {
      // The mark belongs to the record just delivered, so it is read before the next call.
      marks.push_back(filter.isInSample());
      records.push_back(source.x()->getRealValue());
    }
    EXPECT_EQ(c.inSample, marks) << c.name;
    EXPECT_EQ(reals({1, 2, 3, 4}), records) << c.name;
  }
}

TEST_F(SampleFilterTest, countsThatWouldDivideByZeroAreRefused) {
  RowSource source(RowSource::numbered(6));
  QRXInSampleFilter filter(&source, nullptr);
  // The refused call still has an effect: the interval becomes 1, so all 6 records are estimated.
  EXPECT_EQ(-2, filter.setSampleEveryNth(0));
  EXPECT_EQ(6, filter.getInputSize()) << "n became 1";
  // Covers a block of length zero and a negative count on either side, where the sum alone would
  // still be positive. A refused block leaves the earlier mode in place.
  for (auto block : {std::make_pair(0, 0), std::make_pair(-1, 3), std::make_pair(2, -1)}) {
    EXPECT_EQ(-2, filter.setSampleAlternate(block.first, block.second))
        << block.first << "/" << block.second;
    EXPECT_EQ(QRXSampleFilter::QRX_SAMPLE_EVERY_NTH, filter.getSampleMode());
  }
  EXPECT_EQ(-2, filter.setSampleRandomNth(0));
  EXPECT_EQ(6, filter.getInputSize());
  // The mode does change here despite the error code, with a gap that selects each of the 6
  // records.
  EXPECT_EQ(6u, twoPasses(filter, source).size()) << "a random gap of 0 takes every record";
}

TEST_F(SampleFilterTest, estimatesOfAnUnknownSize) {
  // The source reports -1 for its size although it holds 3 records. The estimate must pass that on
  // instead of computing with it, even for modes with a fixed count.
  RowSource source(RowSource::numbered(3), -1);
  QRXInSampleFilter filter(&source, nullptr);
  struct Case {
    const char* name;
    Configure setup;
    int32_t estimate;
  } cases[] = {
      {"every nth", [](QRXInSampleFilter& f) { f.setSampleEveryNth(2); }, -1},
      {"percent", [](QRXInSampleFilter& f) { f.setSamplePercent(10); }, -1},
      {"first n", [](QRXInSampleFilter& f) { f.setSampleFirstN(2); }, -1},
      {"random size", [](QRXInSampleFilter& f) { f.setSampleRandomSize(2); }, -1},
  };
  for (const Case& c : cases) {
    c.setup(filter);
    EXPECT_EQ(c.estimate, filter.getInputSize()) << c.name;
  }
}

// --- random modes ---------------------------------------------------------------------

TEST_F(SampleFilterTest, percentSampleRepeatsPerPassAndEstimatesByNearest) {
  RowSource source(RowSource::numbered(200));
  QRXInSampleFilter filter(&source, nullptr);
  filter.setSamplePercent(50);
  // Has to follow the mode setter, which would otherwise put the time in place of this seed.
  filter.setRandomReproducible(4711);
  const std::vector<double> sample = twoPasses(filter, source);
  // About 100 of 200 records are expected; the bounds are wide because the test is about
  // repeatability, not about an exact count.
  EXPECT_GT(sample.size(), 60u);
  EXPECT_LT(sample.size(), 140u);

  RowSource eleven(RowSource::numbered(11));
  QRXInSampleFilter estimate(&eleven, nullptr);
  estimate.setSamplePercent(50);
  // Half of 11 is 5.5. The sample is estimated at 5 and the complement at 6, so the two still add
  // up to the input.
  EXPECT_EQ(5, estimate.getInputSize());
  estimate.setComplementBehavior(1);
  EXPECT_EQ(6, estimate.getInputSize());
}

TEST_F(SampleFilterTest, complementOfARandomSampleIsTheRest) {
  struct Case {
    const char* name;
    Configure setup;
  } cases[] = {
      {"percent 30", [](QRXInSampleFilter& f) { f.setSamplePercent(30); }},
      {"random every 4th", [](QRXInSampleFilter& f) { f.setSampleRandomNth(4); }},
      {"random size 7", [](QRXInSampleFilter& f) { f.setSampleRandomSize(7); }},
  };
  for (const Case& c : cases) {
    RowSource source(RowSource::numbered(100));
    QRXInSampleFilter sample(&source, nullptr);
    QRXInSampleFilter rest(&source, nullptr);
    c.setup(sample);
    c.setup(rest);
    // Equal seeds make both filters pick the same records, one delivering them and the other the
    // rest.
    sample.setRandomReproducible(99);
    rest.setRandomReproducible(99);
    rest.setComplementBehavior(1);
    std::vector<double> all = twoPasses(sample, source);
    const std::vector<double> others = twoPasses(rest, source);
    EXPECT_EQ(100u, all.size() + others.size()) << c.name;
    all.insert(all.end(), others.begin(), others.end());
    // The sizes alone could add up to 100 with one record on both sides and another on neither.
    // One hundred distinct values rule that out.
    EXPECT_EQ(100u, std::set<double>(all.begin(), all.end()).size()) << c.name;
  }
}

TEST_F(SampleFilterTest, filtersWithTheSameSeedDrawAloneAsTogether) {
  RowSource sourceA(RowSource::numbered(100));
  RowSource sourceB(RowSource::numbered(100));
  QRXInSampleFilter a(&sourceA, nullptr);
  QRXInSampleFilter b(&sourceB, nullptr);
  a.setSamplePercent(40);
  b.setSamplePercent(40);
  a.setRandomReproducible(7);
  b.setRandomReproducible(7);
  ASSERT_EQ(0, a.open());
  ASSERT_EQ(0, b.open());
  std::vector<double> fromA;
  std::vector<double> fromB;
  // Calls alternate so that random state shared between the filters would mix their draws. The
  // loop runs until both have ended, so one may be asked again after its end.
  for (;;) {
    const int moreA = a.getNextRecord();
    if (moreA) fromA.push_back(sourceA.x()->getRealValue());
    const int moreB = b.getNextRecord();
    if (moreB) fromB.push_back(sourceB.x()->getRealValue());
    if (!moreA && !moreB) break;
  }
  EXPECT_EQ(fromA, fromB);
  ASSERT_EQ(0, a.rewind());
  // With b idle, a must still draw what it drew while the calls were interleaved.
  EXPECT_EQ(fromA, readAllX(a, sourceA.x())) << "alone, after the interleaved pass";
}

TEST_F(SampleFilterTest, randomSizeDeliversExactlyNRecords) {
  RowSource few(RowSource::numbered(3));
  QRXInSampleFilter small(&few, nullptr);
  small.setSampleRandomSize(5);
  // The sample size is capped by the input: 5 wanted from 3 records gives all 3.
  EXPECT_EQ(3, small.getInputSize());
  EXPECT_EQ(reals({1, 2, 3}), twoPasses(small, few));

  RowSource many(RowSource::numbered(1000));
  QRXInSampleFilter large(&many, nullptr);
  large.setSampleRandomSize(5);
  large.setRandomReproducible(12345);
  EXPECT_EQ(5, large.getInputSize());
  const std::vector<double> sample = twoPasses(large, many);
  EXPECT_EQ(5u, std::set<double>(sample.begin(), sample.end()).size());
  // The first five records are what a reservoir holds before any replacement, so getting exactly
  // these would mean later records had no chance.
  EXPECT_NE(reals({1, 2, 3, 4, 5}), sample) << "the reservoir never replaced anything";
}

TEST_F(SampleFilterTest, randomSizeWithGetAllDeliversEveryRecordOnce) {
  RowSource source(RowSource::numbered(300));
  QRXInSampleFilter filter(&source, nullptr);
  filter.setSampleRandomSize(6);
  filter.setRandomReproducible(3);
  filter.getAll(1);
  ASSERT_EQ(0, filter.open());
  std::set<double> records;
  int inSample = 0;
  while (filter.getNextRecord() == 1) {
    records.insert(source.x()->getRealValue());
    inSample += filter.isInSample();
  }
  EXPECT_EQ(300u, records.size());
  EXPECT_EQ(6, inSample);
  // A set hides repeats, so 300 distinct values alone would not exclude a record delivered twice.
  // The count of deliveries does.
  EXPECT_EQ(300, filter.getRecordNumber());
}

TEST_F(SampleFilterTest, randomEveryNthRepeatsPerPass) {
  RowSource source(RowSource::numbered(1000));
  QRXInSampleFilter filter(&source, nullptr);
  filter.setSampleRandomNth(10);
  EXPECT_EQ(100, filter.getInputSize());
  const std::vector<double> sample = twoPasses(filter, source);
  // No seed is fixed in this test, so the bounds lie well away from the estimate of 1000 / 10 =
  // 100.
  EXPECT_GT(sample.size(), 60u);
  EXPECT_LT(sample.size(), 160u);
}

TEST_F(SampleFilterTest, randomSetterTakesTheTimeAfterAFixedSeed) {
  RowSource source(RowSource::numbered(1));
  QRXInSampleFilter filter(&source, nullptr);
  filter.setRandomReproducible(5);
  EXPECT_EQ(5u, filter.getSeed());
  // The time is taken before and after the setter, since the second may change in between. The
  // fixed seed 5 lies far below this range, so keeping it would fail.
  const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
  filter.setSamplePercent(10);
  EXPECT_GE(filter.getSeed(), before);
  EXPECT_LE(filter.getSeed(), static_cast<uint32_t>(std::time(nullptr)));
  EXPECT_EQ(1, filter.modeUsesRand());
  filter.setSampleFirstN(1);
  EXPECT_EQ(0, filter.modeUsesRand());
}

TEST_F(SampleFilterTest, randomDrawsStayInTheirRanges) {
  RowSource source(RowSource::numbered(1));
  QRXInSampleFilter filter(&source, nullptr);
  for (int i = 0; i < 1000; ++i) {
    // Both ends of the range are inclusive.
    const int32_t r = filter.randomNumber(3, 7);
    EXPECT_GE(r, 3);
    EXPECT_LE(r, 7);
  }
  EXPECT_EQ(0, filter.randomBoolPercent(0));
  EXPECT_EQ(1, filter.randomBoolPercent(100.01));
  EXPECT_EQ(0, filter.randomBoolProb(0));
}

// --- states and skipping ----------------------------------------------------------------

TEST_F(SampleFilterTest, stateAndSkipping) {
  RowSource source(RowSource::numbered(10));
  QRXInSampleFilter filter(&source, nullptr);
  filter.setSampleEveryNth(2);
  EXPECT_EQ(QRX_ST_CLOSED, filter.getState());
  ASSERT_EQ(0, filter.open());
  EXPECT_EQ(QRX_ST_OPEN, filter.getState());
  // Skipping counts delivered records, not source records: 2 and 4 are passed over, the record
  // number becomes 2, and the next delivery is 6.
  EXPECT_EQ(1, filter.skipRecord(2));
  EXPECT_EQ(2, filter.getRecordNumber());
  ASSERT_EQ(1, filter.getNextRecord());
  EXPECT_EQ(6, source.x()->getRealValue());
  // Only 8 and 10 are left, so skipping five fails with 0 and leaves the filter at its end.
  EXPECT_EQ(0, filter.skipRecord(5));
  EXPECT_EQ(QRX_ST_END, filter.getState());
  filter.close();
  EXPECT_EQ(QRX_ST_CLOSED, filter.getState());
}

// --- split reading -------------------------------------------------------------------------

TEST_F(SampleFilterTest, splitAlternatesInAndOutOfSampleBlocks) {
  RowSource source(RowSource::numbered(7));
  QRXInSampleFilter filter(&source, nullptr);
  ASSERT_EQ(0, filter.setSampleSplit(2, 1));
  ASSERT_EQ(0, filter.open());
  // Preset to a value that the reader must overwrite, so the 0 checked after the loop is known to
  // come from it.
  short status = 9;
  std::vector<double> in;
  while (filter.getNextInSampleRecord(status) == 1) {
    in.push_back(source.x()->getRealValue());
    EXPECT_EQ(1, filter.recordIsInSample());
  }
  EXPECT_EQ(0, status);
  // Blocks of two in and one out split 7 records into 1-2, 3, 4-5, 6 and 7; the last block is cut
  // short by the end of the input.
  EXPECT_EQ(reals({1, 2, 4, 5, 7}), in);

  // The pass is bound to the reader used first, so the other side can be read only after a rewind.
  ASSERT_EQ(0, filter.rewind());
  std::vector<double> out;
  while (filter.getNextOutSampleRecord(status) == 1) {
    out.push_back(source.x()->getRealValue());
    EXPECT_EQ(0, filter.recordIsInSample());
  }
  EXPECT_EQ(0, status);
  EXPECT_EQ(reals({3, 6}), out);
}

TEST_F(SampleFilterTest, splitReadersCannotBeMixedInOnePass) {
  RowSource source(RowSource::numbered(7));
  QRXInSampleFilter filter(&source, nullptr);
  EXPECT_EQ(-2, filter.setSampleSplit(0, 1));
  EXPECT_EQ(2043, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(-2, filter.setSampleSplit(1, 0));
  ASSERT_EQ(0, filter.setSampleSplit(2, 1));

  ASSERT_EQ(0, filter.open());
  short status = 0;
  ASSERT_EQ(1, filter.getNextInSampleRecord(status));
  // The return value 0 is the same as at the end of the input; only the status of -2 tells the
  // refusal apart, so callers must check it.
  EXPECT_EQ(0, filter.getNextOutSampleRecord(status));
  EXPECT_EQ(-2, status);
  EXPECT_EQ(2044, QRXMsg::getLastMessageNumber());

  // The rewind lifts the binding, and the same check is then made in the other direction, which
  // has its own message number.
  ASSERT_EQ(0, filter.rewind());
  ASSERT_EQ(1, filter.getNextOutSampleRecord(status));
  EXPECT_EQ(0, filter.getNextInSampleRecord(status));
  EXPECT_EQ(-2, status);
  EXPECT_EQ(2045, QRXMsg::getLastMessageNumber());
}

}  // namespace
