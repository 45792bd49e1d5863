// Normalizations, neural inputs and the field side of output nodes. The
// expected values are the piecewise-linear arithmetic worked by hand.
#include <cmath>

#include <gtest/gtest.h>

#include "QRXNormalization.h"

namespace {

// Checks how normalizations map values in both directions and how input and output nodes use them.
// The two helpers build a normalization from linear points or from categories, and a test hands it
// to a node whose neurons are doubles owned by the test. Setting a value on an input node writes
// straight into those doubles, while an output node computes its winner or value from them. A
// return of 0 means success, and -2 means the call does not fit the kind or state of the object.
QRXNormalization points(std::initializer_list<std::pair<double, double>> list) {
  QRXNormalization n;
  n.setName(QRXString("x"));
  for (const auto& p : list) EXPECT_EQ(0, n.addLinearNorm(p.first, p.second));
  return n;
}

QRXNormalization categories(std::initializer_list<const char*> list) {
  QRXNormalization n;
  n.setName(QRXString("c"));
  for (const char* c : list) EXPECT_EQ(0, n.addCategory(QRXString(c)));
  return n;
}

}  // namespace

TEST(NeuralNormalization, normalizesAndDenormalizesWithRangeFlags) {
  const QRXNormalization n = points({{0, 0}, {10, 1}});
  struct Case {
    double x, y, flag;
  };
  const Case forward[] = {{5, 0.5, 0.0}, {-1, 0, -1.0}, {0, 0, 0.0}, {12, 1, 1.0}, {10, 1, 0.0}};
  for (const Case& c : forward) {
    // Preset to a value no case expects, so the check also fails when normalize() leaves the flag
    // unwritten for a value inside the range.
    double flag = 9;
    EXPECT_DOUBLE_EQ(c.y, n.normalize(c.x, flag)) << c.x;
    EXPECT_EQ(c.flag, flag) << c.x;
  }
  struct Back {
    double y, x;
    int32_t flag;
  };
  // The two ends differ on the way back: a norm of 0 already raises the flag, while 1 does not.
  // 1.5 is clamped to the last point, 10.
  const Back backward[] = {{0.25, 2.5, 0}, {0, 0, 1}, {1.5, 10, 1}, {1, 10, 0}};
  for (const Back& c : backward) {
    int32_t flag = 9;
    EXPECT_DOUBLE_EQ(c.x, n.denormalize(c.y, flag)) << c.y;
    EXPECT_EQ(c.flag, flag) << c.y;
  }
  double flag = 0;
  // Categories have no linear map, so the fixed pair 3.14 and -3.14 comes back in place of a value
  // and a range flag.
  EXPECT_EQ(3.14, categories({"a"}).normalize(1.0, flag));
  EXPECT_EQ(-3.14, flag);
}

TEST(NeuralNormalization, pointsStayOrderedAndKindsDoNotMix) {
  QRXNormalization n = points({{0, 0}, {10, 1}});
  EXPECT_EQ(0, n.addLinearNorm(5, 0.2));
  double flag = 0;
  EXPECT_DOUBLE_EQ(0.2, n.normalize(5, flag));
  // Halfway between (0, 0) and the inserted (5, 0.2) lies 0.1; without the new point the result
  // would be 0.25.
  EXPECT_DOUBLE_EQ(0.1, n.normalize(2.5, flag));
  EXPECT_EQ(-2, n.addLinearNorm(5, 1.2)) << "would break the norm order";
  EXPECT_EQ(-2, n.addLinearNorm(20, 0.5)) << "after the last point but below its norm";
  EXPECT_EQ(0, n.addLinearNorm(10, 1)) << "an equal orig goes before the existing point";
  // The two initial points, (5, 0.2) and the second (10, 1) make four; the refused points leave
  // nothing behind.
  EXPECT_EQ(4, n.getNumberOfPoints());
  EXPECT_EQ(-2, n.addCategory(QRXString("a")));

  QRXNormalization c = categories({"red", "blue"});
  EXPECT_EQ(-2, c.addLinearNorm(0, 0));
  // A duplicate is reported with 1 rather than as an error, and the list keeps its two entries.
  EXPECT_EQ(1, c.addCategory(QRXString("red")));
  EXPECT_EQ(2, c.getNumberOfCategories());
  int32_t found = 0;
  EXPECT_EQ(1, c.categoryIndex("blue", found));
  EXPECT_EQ(1, found);
  EXPECT_EQ(-1, c.categoryIndex("green", found));
  EXPECT_EQ(0, found);
  EXPECT_EQ(-2, n.categoryIndex("red", found));
}

// The result is (last norm - first norm) / 2 and not the middle of the range: norms -1 to 1 give
// 1.0, not 0. A single point has no width and is refused.
TEST(NeuralNormalization, missingValueIsHalfTheNormWidth) {
  double v = 0;
  QRXNormalization wide = points({{0, -1}, {4, 1}});
  ASSERT_EQ(0, wide.getMissingValue(v));
  EXPECT_DOUBLE_EQ(1.0, v);
  QRXNormalization unit = points({{3, 0}, {9, 1}});
  ASSERT_EQ(0, unit.getMissingValue(v));
  EXPECT_DOUBLE_EQ(0.5, v);
  QRXNormalization single = points({{3, 0}});
  EXPECT_EQ(-2, single.getMissingValue(v));
}

TEST(NeuralInputs, categoricalCodingsOneOfNAndIndex) {
  double a[3] = {7, 7, 7};
  QRXNeuralInput three;
  ASSERT_EQ(0, three.setInputNormalization(categories({"a", "b", "c"})));
  for (double& x : a) ASSERT_EQ(0, three.addNeuron(&x));
  EXPECT_TRUE(three.isComplete());
  double extra = 0;
  EXPECT_EQ(-2, three.addNeuron(&extra)) << "complete";
  three.setCategoricalValue("b");
  EXPECT_EQ(0.0, a[0]);
  EXPECT_EQ(1.0, a[1]);
  EXPECT_EQ(0.0, a[2]);
  three.setCategoricalValue("zz");
  EXPECT_EQ(0.0, a[1]);
  // The neuron already holds 0, so it is dirtied first to prove that setMissingValue() really
  // writes it.
  a[2] = 5;
  three.setMissingValue();
  EXPECT_EQ(0.0, a[2]);

  double one = 7;
  QRXNeuralInput indexed;
  ASSERT_EQ(0, indexed.setInputNormalization(categories({"a", "b"})));
  // Index coding needs one neuron for both categories: "b" gives its index 1, and an unknown or
  // missing value gives 0.5, between the two.
  indexed.setIndexCoding(1);
  ASSERT_EQ(0, indexed.addNeuron(&one));
  indexed.setCategoricalValue("b");
  EXPECT_EQ(1.0, one);
  indexed.setCategoricalValue("zz");
  EXPECT_EQ(0.5, one);
  one = 7;
  indexed.setMissingValue();
  EXPECT_EQ(0.5, one);
}

TEST(NeuralInputs, continuousOutliersByTreatment) {
  double a = 0;
  QRXNeuralInput input;
  ASSERT_EQ(0, input.setInputNormalization(points({{0, 0}, {10, 1}})));
  ASSERT_EQ(0, input.addNeuron(&a));
  EXPECT_EQ(0, input.setContinuousValue(4));
  EXPECT_DOUBLE_EQ(0.4, a);

  input.setOutlierTreatment(QRX_NOT_AS_EXTREME);
  input.setHighReplacement(9);  // normalized 0.9
  input.setLowReplacement(-5);  // outside: ignored
  EXPECT_EQ(1, input.setContinuousValue(20));
  EXPECT_DOUBLE_EQ(0.9, a);
  EXPECT_EQ(1, input.setContinuousValue(-3));
  EXPECT_DOUBLE_EQ(0.0, a) << "only the high replacement: the clamped value stays";

  QRXNeuralInput none;
  ASSERT_EQ(0, none.setInputNormalization(points({{0, 0}, {10, 1}})));
  ASSERT_EQ(0, none.addNeuron(&a));
  none.setOutlierTreatment(QRX_NOT_AS_IS);
  EXPECT_EQ(1, none.setContinuousValue(30));
  EXPECT_DOUBLE_EQ(0.5, a) << "no replacement at all: the missing value";

  none.setOutlierTreatment(QRX_NOT_AS_MISSING);
  none.setIndexCoding(1);
  // The double still holds 0.5 from the check before, so it is cleared to make the next 0.5 a
  // fresh result.
  a = 0;
  EXPECT_EQ(1, none.setContinuousValue(-30));
  EXPECT_DOUBLE_EQ(0.5, a);

  EXPECT_EQ(QRX_NOT_AS_MISSING, qrxNeuralOutlierTreatment(QRX_OT_AS_MISSING));
  EXPECT_EQ(QRX_NOT_AS_EXTREME, qrxNeuralOutlierTreatment(QRX_OT_AS_EXTREME));
  EXPECT_EQ(QRX_NOT_AS_IS, qrxNeuralOutlierTreatment(QRX_OT_AS_IS));
  EXPECT_EQ(QRX_NOT_AS_IS, qrxNeuralOutlierTreatment(QRX_OT_INCREASING_BUCKET));
}

TEST(NeuralOutputs, winnerTakesTheFirstMaximumAgainstTheRunnerUp) {
  struct Case {
    std::vector<double> outputs;
    int32_t index;
    double confidence;
    int32_t found;
    const char* label;
  };
  // The confidence is the maximum less 0.666666666666 times the largest output strictly below it,
  // so a tied 0.7 is passed over and 0.2 is the runner-up. When all outputs tie, the smallest
  // normal double stands in and the confidence stays 0.9. The found value is 1 for a tie of two or
  // of three, so it is a flag and not a count.
  const Case cases[] = {
      {{0.2, 0.7, 0.7}, 1, 0.7 - 0.2 * 0.666666666666, 1, "b"},
      {{0.4, 0.3, 0.1}, 0, 0.4 - 0.3 * 0.666666666666, 0, "a"},
      {{0.9, 0.9, 0.9}, 0, 0.9 - 2.2250738585072014e-308 * 0.666666666666, 1, "a"},
  };
  for (const Case& c : cases) {
    std::vector<double> values = c.outputs;
    QRXOutputNode node;
    ASSERT_EQ(0, node.setOutputNormalization(categories({"a", "b", "c"})));
    for (double& v : values) node.addOutputNeuron(&v);
    EXPECT_TRUE(node.isComplete());
    int32_t index = -1, found = -1;
    double confidence = -1;
    ASSERT_EQ(0, node.getWinner(index, confidence, found));
    EXPECT_EQ(c.index, index);
    // The comparison is exact, so the factor has to keep these twelve digits; 2.0 / 3 would give
    // another double.
    EXPECT_EQ(c.confidence, confidence);
    EXPECT_EQ(c.found, found);
    QRXString label;
    ASSERT_EQ(0, node.getPredictedCategory(label, confidence, found));
    EXPECT_STREQ(c.label, label.c_str());
  }
  // With a single output there is no runner-up, and the confidence is 0 however large the output
  // is.
  double single = 0.8;
  QRXOutputNode one;
  ASSERT_EQ(0, one.setOutputNormalization(categories({"only"})));
  one.addOutputNeuron(&single);
  int32_t index = 0, found = 0;
  double confidence = -1;
  ASSERT_EQ(0, one.getWinner(index, confidence, found));
  EXPECT_EQ(0.0, confidence);
  double v = 0;
  int32_t flag = 0;
  EXPECT_EQ(-2, one.getValue(v, flag));

  double y = 0.25;
  QRXOutputNode value;
  ASSERT_EQ(0, value.setOutputNormalization(points({{0, 0}, {10, 1}})));
  value.addOutputNeuron(&y);
  ASSERT_EQ(0, value.getValue(v, flag));
  EXPECT_DOUBLE_EQ(2.5, v);
  EXPECT_EQ(0, flag);
  EXPECT_EQ(-2, value.getWinner(index, confidence, found));
}
