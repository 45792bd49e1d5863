/*
 * Checks the discrete statistics class, which counts records by value index rather than by
 * interval. Counts arrive either record by record through update or as a finished array in the
 * constructor, which verifies them against the total. Valid records with a negative index go to a
 * separate out-of-range count, and invalid ones raise the total alone. The sum of frequencies is
 * cached on completion, so several tests change the counts afterwards and read it again.
 */
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXDiscreteStatistics.h"
#include "test_statistics_support.h"

namespace {

using D = QRXDiscreteStatistics;

struct GivenCountsCase {
  const char* label;
  std::vector<int64_t> counts;
  // Out-of-range records are part of the total, so counts plus this number may not exceed it.
  int64_t outOfRange, total;
  // Null leaves out the message that names the field; the error itself is still raised.
  const char* name;
  Reports reports;
  const char* arg1;
  const char* arg2;
};

class GivenCountsTest : public StatsTest, public ::testing::WithParamInterface<GivenCountsCase> {};

TEST_P(GivenCountsTest, checksAndReports) {
  const GivenCountsCase& c = GetParam();
  QRXArray<int64_t> counts(0, 2);
  for (int64_t v : c.counts) counts.addAsLast(v);
  short status = 99;
  D d(status, &counts, c.outOfRange, c.total, c.name);
  EXPECT_EQ(c.reports, raised());
  // Holds for rejected input as well, so completeness says nothing about success; that is what the
  // status is for.
  EXPECT_EQ(1, d.isComplete());
  if (c.reports.empty()) {
    EXPECT_EQ(0, status);
    EXPECT_EQ(c.total, d.getTotalFrequency());
    EXPECT_EQ(static_cast<int32_t>(c.counts.size()), d.getNumberOfBuckets());
    // Reads the third count, so an accepted case needs at least three entries.
    EXPECT_EQ(c.counts[2], d.getFrequency(2));
  } else {
    EXPECT_EQ(-2, status);
    EXPECT_EQ(c.arg1, str(QRXMsg::getLastMessageArg1()));
    EXPECT_EQ(c.arg2, str(QRXMsg::getLastMessageArg2()));
    // Rejected input leaves an empty object, without the total that was passed in.
    EXPECT_EQ(0, d.getTotalFrequency());
    EXPECT_EQ(0, d.getNumberOfBuckets());
  }
}

// The accepted case adds up to 3 + 0 + 5 + 2 = 10, and a total of 9 is refused with both numbers.
// Three times the largest count, 27670116110564327421, does not even fit an unsigned 64-bit
// integer, so the sum needs a wider form to be reported exactly. The last case lands exactly on
// the largest count and passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, GivenCountsTest,
    ::testing::Values(
        GivenCountsCase{"accepted", {3, 0, 5}, 2, 10, "COLOR", {}, "", ""},
        GivenCountsCase{"countsAboveTotal", {3, 0, 5}, 2, 9, "COLOR", {"E 2110", "E 2083"}, "10",
                        "9"},
        GivenCountsCase{"negativeCount", {3, -1, 5}, 2, 10, "COLOR", {"E 2110", "E 2051"}, "-1",
                        ""},
        GivenCountsCase{"negativeOutOfRange", {3, 0, 5}, -2, 10, "COLOR", {"E 2110", "E 2082"},
                        "-2", ""},
        GivenCountsCase{"withoutName", {3, 0, 5}, 2, 9, nullptr, {"E 2083"}, "10", "9"},
        // Sums past the largest count are exact, not wrapped.
        GivenCountsCase{"countsPastTheLargestCount", {INT64_MAX, 0, 1}, 0, INT64_MAX, "COLOR",
                        {"E 2110", "E 2083"}, "9223372036854775808", "9223372036854775807"},
        GivenCountsCase{"outOfRangePastTheLargestCount", {0, 0, INT64_MAX}, 1, INT64_MAX, "COLOR",
                        {"E 2110", "E 2083"}, "9223372036854775808", "9223372036854775807"},
        GivenCountsCase{"threeLargestCounts", {INT64_MAX, 0, INT64_MAX}, INT64_MAX, INT64_MAX,
                        "COLOR", {"E 2110", "E 2083"}, "27670116110564327421",
                        "9223372036854775807"},
        GivenCountsCase{"countsUpToTheLargestCount", {INT64_MAX - 2, 0, 1}, 1, INT64_MAX, "COLOR",
                        {}, "", ""}),
    [](const ::testing::TestParamInfo<GivenCountsCase>& i) { return std::string(i.param.label); });

TEST(DiscreteStatistics, givenWithoutCountsIsEmptyAndComplete) {
  short status = 9;
  D d(status, nullptr, 1, 4, "X");
  EXPECT_EQ(0, status);
  EXPECT_EQ(nullptr, d.getFrequencies());
  // Without counts there is no index to name, so the mode is -1, while the given total and
  // out-of-range count are kept.
  EXPECT_EQ(-1, d.getMode());
  EXPECT_EQ(4, d.getTotalFrequency());
  EXPECT_EQ(1, d.getOutOfRangeFrequency());
}

struct DiscreteModeCase {
  std::vector<int64_t> counts;
  int32_t mode;
  int32_t values;
};

class ModeTest : public ::testing::TestWithParam<DiscreteModeCase> {};

TEST_P(ModeTest, firstLargestCount) {
  const DiscreteModeCase& c = GetParam();
  D d;
  // The count is passed as the weight of a single update, so a case with zeros also covers updates
  // of weight 0.
  for (size_t i = 0; i < c.counts.size(); ++i) d.update(static_cast<int32_t>(i), 1, c.counts[i]);
  EXPECT_EQ(c.mode, d.getMode());
  EXPECT_EQ(c.values, d.getNumberOfValues());
}

// On a tie the lower index wins: 7 at indexes 1 and 2 gives 1. Zero counts do not add to the
// number of values, so {0, 2, 0, 3} has 2. Two zeros give mode 0, unlike no updates at all, which
// give -1.
INSTANTIATE_TEST_SUITE_P(Cases, ModeTest,
                         ::testing::Values(DiscreteModeCase{{4, 7, 7}, 1, 3}, DiscreteModeCase{{}, -1, 0},
                                           DiscreteModeCase{{0, 0}, 0, 0}, DiscreteModeCase{{0, 2, 0, 3}, 3, 2}));

TEST(DiscreteStatistics, updateCountsByIndex) {
  D d;
  EXPECT_EQ(0, d.update(-1, 1, 1));
  EXPECT_EQ(1, d.getOutOfRangeFrequency());
  EXPECT_EQ(1, d.getTotalFrequency());
  // For an invalid record the index is ignored: the total rises, but no bucket is created for 5.
  EXPECT_EQ(0, d.update(5, 0, 1));
  EXPECT_EQ(2, d.getTotalFrequency());
  EXPECT_EQ(0, d.getNumberOfBuckets());
  for (int32_t i = 0; i < 3; ++i) d.update(i, 1, 1);
  // Jumping to index 9 extends the array to ten entries; the gap from 3 to 8 reads as 0.
  d.update(9, 1, 2);
  EXPECT_EQ(10, d.getNumberOfBuckets());
  EXPECT_EQ(0, d.getFrequency(5));
  EXPECT_EQ(2, d.getFrequency(9));
  EXPECT_EQ(0, d.getFrequency(10));
  EXPECT_EQ(0, d.getFrequency(-1));
  EXPECT_EQ(5, d.getSumOfFrequencies());
  // Removal takes the weight from the bucket and from the total, 7 - 2 = 5.
  d.updateRemove(9, 1, 2);
  EXPECT_EQ(0, d.getFrequency(9));
  EXPECT_EQ(3, d.getSumOfFrequencies());
  EXPECT_EQ(5, d.getTotalFrequency());
}

TEST(DiscreteStatistics, sumIsCachedWhenCompleteAndDroppedByChanges) {
  D d;
  d.update(0, 1, 2);
  d.complete();
  EXPECT_EQ(2, d.getSumOfFrequencies());
  d.update(1, 1, 3);  // a merge adds counts after completion
  EXPECT_EQ(5, d.getSumOfFrequencies());
  // Allocated on the heap because updateFrequencies takes it over; the test does not delete it.
  QRXArray<int64_t>* replaced = new QRXArray<int64_t>(0, 2);
  replaced->addAsLast(7);
  d.updateFrequencies(replaced);
  EXPECT_EQ(7, d.getSumOfFrequencies());
}

TEST(DiscreteStatistics, resetAllAndCopies) {
  D d;
  d.update(2, 1, 4);
  d.update(-1, 1, 1);
  d.complete();
  D copy(d);
  D assigned;
  assigned = d;
  d.resetAll();
  EXPECT_EQ(0, d.getTotalFrequency());
  EXPECT_EQ(0, d.getOutOfRangeFrequency());
  EXPECT_EQ(0, d.isComplete());
  EXPECT_EQ(0, d.getNumberOfBuckets());
  EXPECT_EQ(0, d.getSumOfFrequencies());
  // Counting must restart from zero after the reset; a cached sum left from before would show
  // here.
  d.update(0, 1, 1);
  EXPECT_EQ(1, d.getSumOfFrequencies());
  // Both ways of copying were used before the reset, so each must still hold the old counts and
  // the completed state.
  for (const D* c : {&copy, &assigned}) {
    EXPECT_EQ(4, c->getFrequency(2));
    EXPECT_EQ(5, c->getTotalFrequency());
    EXPECT_EQ(1, c->getOutOfRangeFrequency());
    EXPECT_EQ(1, c->isComplete());
    EXPECT_EQ(4, c->getSumOfFrequencies());
  }
}

TEST(DiscreteStatistics, printer) {
  D d;
  d.update(0, 1, 1);
  d.update(1, 1, 3);
  d.update(-1, 1, 2);
  std::ostringstream out;
  out << d;
  // The whole text is compared, so order and spacing count too. The total is 1 + 3 + 2 = 6, the
  // two out-of-range records included.
  EXPECT_EQ(
      "Total frequency:    6\n"
      "Sum of frequencies: 4\n"
      "Complete:           0\n"
      "Out of range freq.: 2\n"
      "Most frequent index:1\n"
      "0: 1\n"
      "1: 3\n",
      out.str());
}

}  // namespace
