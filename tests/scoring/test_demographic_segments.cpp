// Demographic segments outside scoring: the five best records of a
// segment, an empty segment's reference and homogeneity, the histogram's
// even limits and when the training passes stop.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "MDL.h"
#include "MDLSegment.h"
#include "MDLUtilities.h"
#include "QRXContinuousStatistics.h"
#include "demographic_fixture.h"

namespace {

// The colour text kept in the entry of the slot.
const char* colourOf(const MDLValueIndex& index, int32_t slot) {
  const MDLValueIndex::Entry& e = index.entry(slot);
  return e.texts.empty() ? nullptr : e.texts[0];
}

}  // namespace

TEST(DemographicSegmentsTest, bestRecordsKeepFiveByDescendingKeyAndAnEqualLowestKeyReplacesIt) {
  DemographicFixture fx;
  fx.setRecord("red");
  MDLValueIndex index;
  for (double key : {3.0, 5.0, 1.0, 4.0, 2.0}) index.insert(key, {fx.colour.get()}, {fx.size.get()}, {fx.age.get()});
  EXPECT_EQ(5, index.count());
  // Below the lowest: not kept.
  fx.setRecord("green");
  index.insert(0.5, {fx.colour.get()}, {fx.size.get()}, {fx.age.get()});
  // Equal to the lowest: takes its place.
  fx.setRecord("blue");
  index.insert(1.0, {fx.colour.get()}, {fx.size.get()}, {fx.age.get()});
  EXPECT_EQ(5, index.count());
  std::vector<double> keys;
  std::vector<std::string> colours;
  for (int32_t slot = index.nextSlot(0); slot > 0 && slot < 6; slot = index.nextSlot(slot)) {
    keys.push_back(index.entry(slot).key);
    const char* c = colourOf(index, slot);
    colours.push_back(c != nullptr ? c : "");
  }
  EXPECT_EQ((std::vector<double>{5.0, 4.0, 3.0, 2.0, 1.0}), keys);
  EXPECT_EQ((std::vector<std::string>{"red", "red", "red", "red", "blue"}), colours);
}

TEST(DemographicSegmentsTest, emptySegmentHasNoReferenceNoHomogeneityAndANumericFieldOfOne) {
  DemographicFixture fx;
  fx.assemble(QRX_DEM_V81, 0, 0, 0.5, QRX_OT_AS_IS);
  short status = 0;
  const QRXDiscreteStatistics noColour = counts({}), noSize = counts({});
  const QRXContinuousStatistics noAge = ages({});
  MDLSegment empty(status, {&noAge}, {&noSize}, {&noColour}, {}, {}, {}, {fx.size.get()}, {}, {8.0}, {1.5},
                   fx.model.get());
  double numerator = 1.0;
  double denominator = 1.0;
  EXPECT_EQ(0.0, empty.qualityReferenceByMatrix(numerator, denominator));
  EXPECT_EQ(0.0, numerator);
  EXPECT_EQ(0.0, denominator);
  EXPECT_EQ(0.0, empty.qualityReference(numerator, denominator));
  EXPECT_EQ(0.0, empty.computeHomogeneityByMatrix(numerator, denominator));
  EXPECT_EQ(0.0, empty.getHomogeneity());
  EXPECT_EQ(1.0, empty.getFieldHomogeneity(MDL_NUMERIC, 0));
  EXPECT_EQ(0.0, empty.computeHomogeneity(numerator, denominator));
  EXPECT_EQ(1.0, empty.getFieldHomogeneity(MDL_NUMERIC, 0));
}

TEST(DemographicSegmentsTest, evenLimitsAroundTwoStandardDeviations) {
  // Mean 50, standard deviation 10 (values 40, 50, 60), ten buckets of 10
  // from 0: mean +- 2 sd is 30 .. 70, a tenth of 40 is 4, whose leading
  // digit rounds to 5; 30 + 10 * 5 = 80 drops two buckets to reach 70.
  QRXContinuousStatistics s(10, 10.0, 0.0, 100.0, QRX_WU_ABSOLUTE);
  for (double v : {40.0, 50.0, 60.0}) s.update(v, 1, 1);
  s.complete();
  ASSERT_DOUBLE_EQ(50.0, s.getMean());
  ASSERT_DOUBLE_EQ(100.0, s.getVariance());
  double lower = 0.0;
  double upper = 0.0;
  qrxDemNiceLimits(s, lower, upper);
  EXPECT_DOUBLE_EQ(30.0, lower);
  EXPECT_DOUBLE_EQ(70.0, upper);
  EXPECT_EQ(8, s.getNumberOfBuckets());
}

TEST(DemographicSegmentsTest, passesNeverStopAfterTheFirstOrOnAZeroRatio) {
  short status = 0;
  MDL m(status, 2);
  // First pass: whatever the ratio, no stop; it becomes the previous one.
  MDLTestAccess::setPass(m, 1, 0.5, 0.1);
  EXPECT_EQ(0, m.hasConverged());
  // (0.52 - 0.5) / 0.52 < 0.1: stop.
  MDLTestAccess::setPass(m, 2, 0.52, 0.1);
  EXPECT_EQ(1, m.hasConverged());
  // (0.8 - 0.52) / 0.8 >= 0.1: go on.
  MDLTestAccess::setPass(m, 3, 0.8, 0.1);
  EXPECT_EQ(0, m.hasConverged());
  // A ratio of 0 leaves nothing to divide by: go on.
  MDLTestAccess::setPass(m, 4, 0.0, 0.1);
  EXPECT_EQ(0, m.hasConverged());
}
