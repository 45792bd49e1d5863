// Demographic segments outside scoring: the five best records of a
// segment, an empty segment's reference and homogeneity, the histogram's
// even limits, when the training passes stop, and value similarities given
// by the user.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "MDL.h"
#include "QRXDClusteringResult.h"
#include "MDLSegment.h"
#include "MDLSimilarityMatrix.h"
#include "QRXCategoricalField.h"
#include "QRXDataInput.h"
#include "QRXNumericField.h"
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

// The fixture's population: colour 5, 3, 2; size 4, 4, 2 by its matrix;
// age by the means of its six buckets over the unit 8
// (demographic_terms.py homogeneity).
TEST(DemographicSegmentsTest, homogeneityOfASetOfStatistics) {
  DemographicFixture fx;
  fx.assemble(6.2, 0, 0, 0.5, QRX_OT_AS_IS);
  double numerator = -1.0;
  double denominator = -1.0;
  double ratio = -1.0;
  EXPECT_EQ(0, fx.model->statisticsHomogeneity({fx.colour->getDiscrStatistics()}, {fx.size->getDiscrStatistics()},
                                               {fx.age->getContStatistics()}, numerator, denominator, ratio));
  EXPECT_NEAR(132.53588112183292, numerator, 1e-8);
  EXPECT_DOUBLE_EQ(300.0, denominator);
  EXPECT_NEAR(0.44178627040610974, ratio, 1e-10);
  EXPECT_EQ(0, fx.model->statisticsHomogeneity({}, {}, {}, numerator, denominator, ratio));
  EXPECT_EQ(0.0, numerator);
  EXPECT_EQ(0.0, denominator);
  EXPECT_EQ(0.0, ratio) << "nothing to compare";
}

// Before 6.1 the weights come from the training settings: weighted when a
// weight differs from 1 (or a type is 3 or 4), value-weighted for any type
// but 0; a model without settings is neither.
TEST(DemographicSegmentsTest, modelsBeforeSixOneTakeTheirWeightsFromTheSettings) {
  DemographicFixture fx;
  short status = 0;
  const QRXDClusteringResult none;
  MDL plain(status, 2);
  MDLTestAccess::setFields(plain, {fx.colour.get()}, {fx.size.get()}, {fx.age.get()});
  MDLTestAccess::setVersion(plain, 2.0);
  EXPECT_EQ(0, MDLTestAccess::takeWeights(plain, none));
  EXPECT_EQ(0, plain.isWeighted());
  EXPECT_EQ(0, plain.isValueWeighted());

  MDL m(status, 2);
  MDLFieldSettings heavy;
  heavy.weight = 2.0;
  MDLFieldSettings typed;
  typed.weightingType = 2;
  m.setTrainingInput(nullptr, {"colour", "size", "age"}, {}, {heavy, typed, MDLFieldSettings()});
  MDLTestAccess::setFields(m, {fx.colour.get()}, {fx.size.get()}, {fx.age.get()});
  MDLTestAccess::setVersion(m, 2.0);
  EXPECT_EQ(0, MDLTestAccess::takeWeights(m, none));
  EXPECT_EQ(1, m.isWeighted());
  EXPECT_EQ(1, m.isValueWeighted());
  EXPECT_EQ(2.0, m.fieldWeight(MDL_CATEGORICAL, 0));
  EXPECT_EQ(1.0, m.fieldWeight(MDL_DISCRETIZED, 0));
  EXPECT_EQ(1.0, m.fieldWeight(MDL_NUMERIC, 0));
  // From 6.1 on a result without weights leaves the settings aside.
  MDLTestAccess::setVersion(m, 6.1);
  EXPECT_EQ(0, MDLTestAccess::takeWeights(m, none));
  EXPECT_EQ(0, m.isWeighted());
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

namespace {

// Rows of (value, value, similarity) held in memory.
class SimilarityRows : public QRXDataInput {
 public:
  explicit SimilarityRows(std::vector<std::tuple<std::string, std::string, double>> rows)
      : QRXDataInput("similarities"),
        mvFirst(new QRXCategoricalField("value1", 8, QRX_FT_CATEGORICAL)),
        mvSecond(new QRXCategoricalField("value2", 8, QRX_FT_CATEGORICAL)),
        mvSimilarity(new QRXNumericField("similarity", 8, QRX_FT_CONTINUOUS)),
        mvRows(std::move(rows)) {
    // The columns in their order, as a cursor over a table has them.
    for (QRXField* f : {static_cast<QRXField*>(mvFirst.get()), static_cast<QRXField*>(mvSecond.get()),
                        static_cast<QRXField*>(mvSimilarity.get())}) {
      addTypedField(f);
      mvAllFields->addAsLast(f);
    }
  }
  QRX_TableType getBaseTableType() const override { return QRX_TableType(); }
  QRXDataInput* getLowerLevelInput() const override { return nullptr; }
  short open() override {
    mvNext = 0;
    return 0;
  }
  int32_t getInputSize() override { return static_cast<int32_t>(mvRows.size()); }
  int getNextRecord() override {
    if (mvNext >= mvRows.size()) return 0;
    const auto& r = mvRows[mvNext++];
    mvFirst->setValue(std::get<0>(r).c_str());
    mvSecond->setValue(std::get<1>(r).c_str());
    mvSimilarity->setValue(std::get<2>(r));
    return 1;
  }
  int skipRecord(int32_t) override { return 0; }
  QRX_State getState() const override { return QRX_State(); }
  short rewind() override { return open(); }
  void close() override {}
  int32_t getRecordNumber() const override { return static_cast<int32_t>(mvNext); }

 private:
  std::unique_ptr<QRXCategoricalField> mvFirst;
  std::unique_ptr<QRXCategoricalField> mvSecond;
  std::unique_ptr<QRXNumericField> mvSimilarity;
  std::vector<std::tuple<std::string, std::string, double>> mvRows;
  size_t mvNext = 0;
};

}  // namespace

TEST(DemographicUserSimilaritiesTest, aPairIsSetInBothOrdersAndANewValueGrowsTheMatrix) {
  DemographicFixture fx;
  fx.assemble(QRX_DEM_V81, 0, 0, 0.5, QRX_OT_AS_IS);
  // The field learns a fourth value after its matrix (3 x 3) was built.
  QRXArray<char*> names(nullptr, 4);
  for (const char* n : {"red", "green", "blue", "purple"}) names.addAsLast(const_cast<char*>(n));
  fx.colour->setValueRange(&names, nullptr, nullptr);
  ASSERT_EQ(3, fx.model->categoricalMatrixOf(0)->size());
  fx.model->addSimilaritySource(
      "colour", new SimilarityRows({{"red", "blue", 0.4}, {"green", "purple", 0.25}, {"red", "violet", 0.9}}));
  ASSERT_EQ(0, fx.model->applyUserSimilarities());
  const MDLSimilarityMatrix* m = fx.model->categoricalMatrix(0);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(0.4, m->at(0, 2));
  EXPECT_EQ(0.4, m->at(2, 0));
  EXPECT_EQ(1.0, m->at(1, 1));
  EXPECT_EQ(0.0, m->at(0, 1));
  // Purple (index 3) grows the matrix: similar to itself and to green only;
  // violet, which the field does not know, is skipped.
  ASSERT_EQ(4, m->size());
  EXPECT_EQ(1.0, m->at(3, 3));
  EXPECT_EQ(0.25, m->at(1, 3));
  EXPECT_EQ(0.25, m->at(3, 1));
  EXPECT_EQ(0.0, m->at(0, 3));
  EXPECT_EQ(0.0, m->at(3, 2));
  // The colour's current value is the one it had before.
  fx.setRecord("blue");
  fx.model->addSimilaritySource("colour", new SimilarityRows({{"green", "red", 0.5}}));
  ASSERT_EQ(0, fx.model->applyUserSimilarities());
  EXPECT_STREQ("blue", fx.colour->getStringValue());
  EXPECT_EQ(0.5, fx.model->categoricalMatrix(0)->at(0, 1));
}
