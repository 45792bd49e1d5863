// Binding input fields to the fields of a statistics result.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "test_results_support.h"

namespace {

// Prepares a result with one discrete field, colour, and two continuous ones, age and size. The
// tests then offer input fields of the same or other names and check which are bound and what they
// receive.
class BindingTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    colour = new QRXCategoricalField("colour", 8, QRX_FT_CATEGORICAL);
    QRXArray<char*> v(nullptr, 2);
    v.addAsLast(const_cast<char*>("red"));
    v.addAsLast(const_cast<char*>("blue"));
    colour->setValueRange(&v, nullptr, nullptr);
    QRXDiscreteStatistics ds;
    // Red is counted three times and blue once. The unequal counts let a test recognise these
    // statistics on an input field.
    ds.update(0, 1, 3);
    ds.update(1, 1, 1);
    ds.complete();
    colour->setDiscrStatistics(ds);
    age = new QRXNumericField("age", 8, QRX_FT_CONTINUOUS);
    QRXContinuousStatistics cs(4, 0.0, 0.0, 100.0, QRX_WU_ABSOLUTE);
    for (double x : {5.0, 30.0}) cs.update(x, 1, 1);
    cs.complete();
    age->setContStatistics(cs);
    size = new QRXNumericField("size", 8, QRX_FT_CONTINUOUS);
    size->setContStatistics(cs);
    fields.emplace_back(colour);
    fields.emplace_back(age);
    fields.emplace_back(size);
    QRXArray<QRXNumericField*> cont(nullptr, 2);
    cont.addAsLast(age);
    cont.addAsLast(size);
    QRXArray<QRXField*> disc(nullptr, 2);
    disc.addAsLast(colour);
    // Runs parallel to the list of continuous fields: age is active and size supplementary. For
    // the discrete list null is passed below, and colour is bound as an active field.
    QRXArray<QRXFieldResIndicator> contInd(QRX_FRI_ACTIVE, 2);
    contInd.addAsLast(QRX_FRI_ACTIVE);
    contInd.addAsLast(QRX_FRI_SUPPLEMENTARY);
    ASSERT_EQ(0, result.initialize(&cont, &disc, &contInd, nullptr));
  }
  // Hands the new field to the fixture, which deletes it, and returns the same pointer for use in
  // the list.
  QRXField* input(QRXField* f) {
    fields.emplace_back(f);
    return f;
  }
  QRXDBasicDescrStatsResult result;
  QRXCategoricalField* colour = nullptr;
  QRXNumericField* age = nullptr;
  QRXNumericField* size = nullptr;
  std::vector<std::unique_ptr<QRXField>> fields;
};

// Of the five inputs, age and the first colour are bound. The second colour, the supplementary
// size and the unknown other are left out with warnings, and the return value 1 tells this apart
// from 0 and from the error -2.
TEST_F(BindingTest, applicationBindsActiveFieldsInResultOrder) {
  QRXArray<QRXField*> in(nullptr, 2);
  QRXField* inAge = input(new QRXNumericField("age", 8, QRX_FT_NUMERIC));
  QRXField* inColour = input(new QRXCategoricalField("colour", 8, QRX_FT_CATEGORICAL));
  in.addAsLast(inAge);
  in.addAsLast(inColour);
  in.addAsLast(input(new QRXCategoricalField("colour", 8, QRX_FT_CATEGORICAL)));
  in.addAsLast(input(new QRXNumericField("size", 8, QRX_FT_CONTINUOUS)));
  in.addAsLast(input(new QRXNumericField("other", 8, QRX_FT_CONTINUOUS)));
  QRXArray<QRXField*>* discrete = nullptr;
  QRXArray<QRXNumericField*>* continuous = nullptr;
  // The counts are taken before the call because the checks below look for one more of each
  // warning.
  const int32_t w2216 = raisedCount("W 2216"), w2118 = raisedCount("W 2118"), w2119 = raisedCount("W 2119");
  EXPECT_EQ(1, result.checkFieldsForApplication(&in, discrete, continuous, 1, 0));
  // The call allocates both arrays and the caller frees them. The fields in them remain those of
  // the input list.
  std::unique_ptr<QRXArray<QRXField*>> d(discrete);
  std::unique_ptr<QRXArray<QRXNumericField*>> c(continuous);
  ASSERT_EQ(1, discrete->size());
  EXPECT_EQ(inColour, (*discrete)[0]);
  ASSERT_EQ(1, continuous->size());
  EXPECT_EQ(inAge, (*continuous)[0]);
  EXPECT_EQ(QRX_FT_CONTINUOUS, inAge->getFieldType());  // a numeric input became continuous
  // The input field was created without values. Binding gave it the two values and the counts of
  // the result's field, 3 for red.
  EXPECT_EQ(2, inColour->getNbValues());
  EXPECT_EQ(3, inColour->getDiscrStatistics()->getFrequency(0));
  EXPECT_EQ(w2216 + 1, raisedCount("W 2216"));
  EXPECT_EQ(w2118 + 1, raisedCount("W 2118"));
  EXPECT_EQ(w2119 + 1, raisedCount("W 2119"));
}

// One call reports both problems instead of stopping at the first. Size is missing as well, but it
// is supplementary, so 2120 is raised once, for colour.
TEST_F(BindingTest, missingAndMismatchedFieldsAreErrors) {
  QRXArray<QRXField*> in(nullptr, 2);
  in.addAsLast(input(new QRXCategoricalField("age", 8, QRX_FT_CATEGORICAL)));
  QRXArray<QRXField*>* discrete = nullptr;
  QRXArray<QRXNumericField*>* continuous = nullptr;
  EXPECT_EQ(-2, result.checkFieldsForApplication(&in, discrete, continuous, 1, 0));
  // The arrays exist after a failed call too and still have to be freed; the continuous one is
  // empty because age did not match.
  std::unique_ptr<QRXArray<QRXField*>> d(discrete);
  std::unique_ptr<QRXArray<QRXNumericField*>> c(continuous);
  EXPECT_EQ(1, raisedCount("E 2120"));  // colour is missing
  EXPECT_EQ(1, raisedCount("E 2117"));  // age is no text
  EXPECT_EQ(0, continuous->size());

  // A result without initialize has no fields to bind to and is refused with 2116.
  QRXDBasicDescrStatsResult empty;
  EXPECT_EQ(-2, empty.checkFieldsForApplication(&in, discrete, continuous, 0, 0));
  EXPECT_EQ(2116, lastNumber());
}

TEST_F(BindingTest, statisticBindingCopiesStatisticsAndPredictedFieldsNeedTheirMark) {
  QRXArray<QRXField*> in(nullptr, 2);
  QRXField* inAge = input(new QRXNumericField("age", 8, QRX_FT_CONTINUOUS));
  in.addAsLast(inAge);
  in.addAsLast(input(new QRXNumericField("unknown", 8, QRX_FT_CONTINUOUS)));
  // An unknown field is an error here, while binding for application gave a warning with the same
  // number. Age still receives its statistics: the total of 2 comes from the values 5 and 30 in
  // the fixture.
  EXPECT_EQ(-2, result.checkFieldsForStatistic(&in));
  EXPECT_EQ(2118, lastNumber());
  ASSERT_NE(nullptr, static_cast<QRXNumericField*>(inAge)->getContStatistics());
  EXPECT_EQ(2, static_cast<QRXNumericField*>(inAge)->getContStatistics()->getTotalFrequency());

  QRXField* predicted = input(new QRXCategoricalField("colour", 8, QRX_FT_CATEGORICAL));
  // Colour is active in the result, so it is refused as predicted field with 2125. After the
  // indicator is changed the same call succeeds and the input field gets the two values.
  EXPECT_EQ(-2, result.checkPredictedField(predicted, 1, 1));
  EXPECT_EQ(2125, lastNumber());
  ASSERT_EQ(0, result.setFieldIndicator("colour", QRX_FRI_PREDICTED));
  EXPECT_EQ(0, result.checkPredictedField(predicted, 1, 1));
  EXPECT_EQ(2, predicted->getNbValues());
}

}  // namespace
