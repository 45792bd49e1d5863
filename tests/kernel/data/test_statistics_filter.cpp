// The statistics filter: which pass completes the statistics, what is
// counted, and fields that turn continuous on the way.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXFieldsStatistics.h"
#include "QRXNumericField.h"
#include "QRXStatisticsMethods.h"
#include "test_lookaside_source.h"
#include "test_statistics_support.h"

namespace {

// Repeats the cycle until count entries exist and may stop in the middle of it. The cycle must not
// be empty, as its size is the divisor. A, B, B with 9 gives three A and six B.
std::vector<std::string> repeat(std::initializer_list<const char*> cycle, int count) {
  std::vector<std::string> v;
  for (int i = 0; v.size() < static_cast<size_t>(count); ++i)
    v.push_back(*(cycle.begin() + i % cycle.size()));
  return v;
}

// Reads up to the end of the data, which makes one full pass; the tests rewind afterwards to close
// the pass and move the filter on.
int readAll(QRXDataInput& in) {
  int n = 0;
  while (in.getNextRecord()) ++n;
  return n;
}

// x continuous in 2 buckets over 0 .. 10 (values 0 .. 9), c categorical.
std::unique_ptr<MemorySource> xcSource(QRX_WidthUnit unit) {
  auto src = std::make_unique<MemorySource>(
      std::vector<Column>{{"x", QRX_FT_CONTINUOUS, numbersFrom(0, 10)},
                          {"c", QRX_FT_CATEGORICAL, repeat({"A", "B"}, 10)}});
  QRXNumericField* x = src->numeric("x");
  x->setNumberOfBuckets(2);
  x->setLimits(0, 10);
  // The unit changes what the limits mean: absolute ones are values, while with standard
  // deviations 0 and 10 are multiples that cannot be placed before the first pass.
  x->setWidthUnit(unit);
  return src;
}

using StatisticsFilterTest = StatsTest;

TEST_F(StatisticsFilterTest, categoricalFieldsCompleteAfterOnePass) {
  MemorySource src({{"c", QRX_FT_CATEGORICAL, repeat({"A", "B", "B"}, 9)}});
  QRXInStatisticsFilter filter(&src);
  ASSERT_EQ(0, filter.open());
  EXPECT_EQ(1, filter.completeStatsInNextPass());
  EXPECT_EQ(9, readAll(filter));
  // This is already known once the last record has been read, before the rewind.
  EXPECT_EQ(1, filter.completedStatsInThisPass());
  ASSERT_EQ(0, filter.rewind());
  EXPECT_EQ(1, filter.statisticsCompleted());
  const QRXDiscreteStatistics* s = src.categorical("c")->getDiscrStatistics();
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(9, s->getTotalFrequency());
  // Index 0 is A and index 1 is B; the cycle A, B, B over 9 records gives 3 and 6.
  EXPECT_EQ(3, s->getFrequency(0));
  EXPECT_EQ(6, s->getFrequency(1));
  // A further pass counts nothing.
  EXPECT_EQ(9, readAll(filter));
  filter.close();
  // Still 9 after 18 records read: once complete, the filter passes records through without
  // counting them.
  EXPECT_EQ(9, src.categorical("c")->getDiscrStatistics()->getTotalFrequency());
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(StatisticsFilterTest, continuousFieldsCompleteAfterTheSecondPass) {
  struct Case {
    QRX_WidthUnit unit;
    int completeInNextPass;  // predicted before the first pass
  };
  for (const Case& c : {Case{QRX_WU_ABSOLUTE, 1}, Case{QRX_WU_STDDEV, 0}}) {
    SCOPED_TRACE(c.unit);
    auto src = xcSource(c.unit);
    QRXInStatisticsFilter filter(src.get());
    ASSERT_EQ(0, filter.open());
    // The prediction depends on the unit, but the outcome below does not: in both cases the
    // statistics are reported complete after the second rewind.
    EXPECT_EQ(c.completeInNextPass, filter.completeStatsInNextPass());
    EXPECT_EQ(10, readAll(filter));
    ASSERT_EQ(0, filter.rewind());
    EXPECT_EQ(0, filter.statisticsCompleted());
    EXPECT_EQ(1, filter.completeStatsInNextPass());
    EXPECT_EQ(10, readAll(filter));
    ASSERT_EQ(0, filter.rewind());
    EXPECT_EQ(1, filter.statisticsCompleted());

    const QRXContinuousStatistics* s = src->numeric("x")->getContStatistics();
    ASSERT_NE(nullptr, s);
    const int64_t total = s->getTotalFrequency();
    const int64_t sum = s->getSumOfFrequencies(1);
    // Two passes over ten records still give 10; the second one must not count them again. The
    // same holds for the value sum 0 + 1 + ... + 9 = 45.
    EXPECT_EQ(10, total);
    EXPECT_EQ(10, sum);
    EXPECT_EQ(45.0, s->getValuesSum());
    // The categorical field was finished in the first pass and has to sit out the second.
    EXPECT_EQ(10, src->categorical("c")->getDiscrStatistics()->getTotalFrequency());

    EXPECT_EQ(10, readAll(filter));
    filter.close();
    // The pointer is read after the filter is closed: the statistics belong to the field, not to
    // the filter's run.
    EXPECT_EQ(total, s->getTotalFrequency());
    EXPECT_EQ(sum, s->getSumOfFrequencies(1));
    EXPECT_EQ(45.0, s->getValuesSum());
  }
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(StatisticsFilterTest, numericFieldOverItsMaximumIsWatchedAsContinuous) {
  struct Case {
    std::vector<std::string> values;
    QRX_FieldType typeAfterFirstPass;
    int completedAfterFirstPass;
  };
  const Case cases[] = {
      {numbersFrom(0, 10), QRX_FT_CONTINUOUS, 0},
      {repeat({"1", "2", "3"}, 10), QRX_FT_DISCRETE_NUMERIC, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typeAfterFirstPass);
    MemorySource src({{"n", QRX_FT_NUMERIC, c.values}});
    QRXNumericField* n = src.numeric("n");
    // Three distinct values are allowed. The numbers 0 to 9 pass that with the fourth record,
    // whereas 1, 2, 3 repeated stay exactly at the limit and remain discrete.
    n->setMaxNbOfDiscreteValues(3);
    QRXInStatisticsFilter filter(&src);
    ASSERT_EQ(0, filter.open());
    // The filter cannot promise completion here, because a change to continuous makes a second
    // pass necessary.
    EXPECT_EQ(0, filter.completeStatsInNextPass()) << "a type 4 field may still turn continuous";
    EXPECT_EQ(10, readAll(filter));
    ASSERT_EQ(0, filter.rewind());
    EXPECT_EQ(c.typeAfterFirstPass, n->getFieldType());
    EXPECT_EQ(c.completedAfterFirstPass, filter.statisticsCompleted());
    if (c.typeAfterFirstPass != QRX_FT_CONTINUOUS) continue;
    // Counted as continuous from the record that overflowed on.
    ASSERT_NE(nullptr, n->getContStatistics());
    // The total is 10 and the sum 45, so the records read before the field changed its type are
    // included as well.
    EXPECT_EQ(10, n->getContStatistics()->getTotalFrequency());
    EXPECT_EQ(45.0, n->getContStatistics()->getValuesSum());
    EXPECT_EQ(10, readAll(filter));
    ASSERT_EQ(0, filter.rewind());
    EXPECT_EQ(1, filter.statisticsCompleted());
    EXPECT_EQ(10, n->getContStatistics()->getTotalFrequency());
  }
}

TEST_F(StatisticsFilterTest, skippedRecordsAreNotCounted) {
  auto src = xcSource(QRX_WU_ABSOLUTE);
  QRXInStatisticsFilter filter(src.get());
  ASSERT_EQ(0, filter.open());
  // Skips the values 0, 1 and 2, which leaves 7 records and a sum of 45 - 3 = 42.
  ASSERT_EQ(1, filter.skipRecord(3));
  EXPECT_EQ(7, readAll(filter));
  ASSERT_EQ(0, filter.rewind());
  EXPECT_EQ(7, src->numeric("x")->getContStatistics()->getTotalFrequency());
  EXPECT_EQ(42.0, src->numeric("x")->getContStatistics()->getValuesSum());
  EXPECT_EQ(7, src->categorical("c")->getDiscrStatistics()->getTotalFrequency());
}

TEST_F(StatisticsFilterTest, onlyTheNamedFieldsAreWatched) {
  struct Case {
    std::vector<const char*> names;
    bool xWatched;
    bool cWatched;
  };
  // An empty list means that no field is watched, not that there is no restriction. An unknown
  // name has the same effect and does not make open fail.
  const Case cases[] = {
      {{"c"}, false, true},
      {{"x", "c"}, true, true},
      {{"nope"}, false, false},
      {{}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    auto src = xcSource(QRX_WU_ABSOLUTE);
    QRXInStatisticsFilter filter(src.get());
    QRXArray<char*> names(nullptr, 2);
    // The array holds char pointers, so the literals are cast; nothing may write through them.
    for (const char* n : c.names) names.addAsLast(const_cast<char*>(n));
    // The names are set before open, so that the choice is in place when the first record is read.
    filter.setWithStatistics(&names);
    ASSERT_EQ(0, filter.open());
    EXPECT_EQ(10, readAll(filter));
    ASSERT_EQ(0, filter.rewind());
    // A field that is not watched gets no statistics object at all, so callers must expect null.
    EXPECT_EQ(c.xWatched, src->numeric("x")->getContStatistics() != nullptr);
    EXPECT_EQ(c.cWatched, src->categorical("c")->getDiscrStatistics() != nullptr);
    // With nothing watched the statistics are off and never complete.
    EXPECT_EQ(c.cWatched && !c.xWatched ? 1 : 0, filter.statisticsCompleted());
  }
}

TEST_F(StatisticsFilterTest, statisticsOfASetReachTheWatchedFields) {
  // Gather on one source, save the set, give it to the fields of another.
  auto first = xcSource(QRX_WU_ABSOLUTE);
  QRXInStatisticsFilter gather(first.get());
  ASSERT_EQ(0, gather.open());
  readAll(gather);
  // x needs a second pass before its histogram is complete, so the set is built after two.
  gather.rewind();
  readAll(gather);
  gather.close();
  QRXArray<QRXNumericField*> cont(nullptr, 2);
  cont.addAsLast(first->numeric("x"));
  QRXArray<QRXField*> disc(nullptr, 2);
  disc.addAsLast(first->categorical("c"));
  short status = 99;
  QRXFieldsStatistics set(status, &cont, &disc);
  char* buffer = nullptr;
  int32_t length = 0;
  ASSERT_EQ(0, set.saveToBuffer(buffer, length));
  QRXFieldsStatistics loaded(status, buffer);
  // The buffer is freed before the loaded set is used, so the set may not keep pointers into it.
  delete[] buffer;
  ASSERT_EQ(0, status);

  // The second source holds x as an undecided numeric field.
  MemorySource second({{"x", QRX_FT_NUMERIC, numbersFrom(0, 10)},
                       {"c", QRX_FT_CATEGORICAL, repeat({"A", "B"}, 10)}});
  QRXInStatisticsFilter filter(&second);
  QRXArray<char*> names(nullptr, 2);
  names.addAsLast(const_cast<char*>("x"));
  names.addAsLast(const_cast<char*>("c"));
  filter.setWithStatistics(&names);
  // Hands the stored statistics to the watched fields. As the set holds x among the continuous
  // fields, the undecided x becomes continuous before any record is read.
  ASSERT_EQ(0, filter.updateStatsFields(&loaded));
  EXPECT_EQ(QRX_FT_CONTINUOUS, second.numeric("x")->getFieldType());
  ASSERT_NE(nullptr, second.numeric("x")->getContStatistics());
  EXPECT_EQ(10, second.numeric("x")->getContStatistics()->getTotalFrequency());
  // Index 1 is B, which makes up half of the ten records on which the set was gathered.
  EXPECT_EQ(5, second.categorical("c")->getDiscrStatistics()->getFrequency(1));
  // x moved to the continuous fields: the run now needs a second pass.
  filter.setStatsAreInitialized(1);
  ASSERT_EQ(0, filter.open());
  EXPECT_EQ(1, filter.completeStatsInNextPass());
  readAll(filter);
  ASSERT_EQ(0, filter.rewind());
  EXPECT_EQ(0, filter.statisticsCompleted());
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(StatisticsFilterTest, sourceStatusesPassUnchanged) {
  auto src = xcSource(QRX_WU_ABSOLUTE);
  QRXInStatisticsFilter filter(src.get());
  EXPECT_EQ(QRXDataInput::QRX_FILTER_INPUT, filter.getInputType());
  // The closed source refuses the rewind; the filter says the same.
  EXPECT_EQ(-2, filter.rewind());
  EXPECT_EQ(Reports{"E 2049"}, raised());
  // The calls for exchanging statistics between processes answer with -2 or null here and raise
  // nothing, so the report list further down still holds just the refused rewind.
  EXPECT_EQ(-2, filter.sendStatsToMaster(1));
  EXPECT_EQ(nullptr, filter.gatherMergeStatsFromSlaves(0, 2, 0));
  EXPECT_EQ(nullptr, filter.allgatherMergeStats(0, 2, 0));
  EXPECT_EQ(nullptr, filter.receiveMergedStats(1));
  EXPECT_EQ(Reports{"E 2049"}, raised());
}

}  // namespace
