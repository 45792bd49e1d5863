// RBF training: region and error statistics, the two solvers, the weight
// fit, data preparation, the training loop, quantile regions and the
// trained model written as PMML and scored again.
//
// Expected values: the Pearson cases, the cyclic mean and the solver
// systems are worked out by hand; the weights of every fit are those that
// rbf_least_squares.py computes from the basis values of the fitted
// records (the test runs it); a single center's weight is
// sum phi (y - mean) / sum phi^2 with phi = exp(-D/n) evaluated here.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXDPredictionResult.h"
#include "QRXDataInput.h"
#include "QRXMatrixDataCursor.h"
#include "QRXNumericField.h"
#include "QRXRBFDataPrep.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXRBFScoringKernel.h"
#include "QRXRBFSolve.h"
#include "QRXRBFStatistics.h"
#include "QRXRBFTrainer.h"
#include "QRXSampleFilter.h"
#include "QRXScoringResult.h"
#include "QRXSingleRecordFeeder.h"
#include "QRXString.h"
#include "QRXUFile.h"
#include "data/test_memory_tables.h"
#include "rbf_test_support.h"
#include "regression_test_support.h"

namespace {

using RbfTrainColumn = MatrixColumn;

// An empty cell is a missing value; recordReaderSkipsRecordsWithoutTarget depends on that. Each
// row lists its cells in the order of the columns.
std::unique_ptr<QRXMatrixDataCursor> rbfTrainTable(const std::vector<RbfTrainColumn>& columns,
                                                   const std::vector<std::vector<std::string>>& rows) {
  return matrixTable("train", columns, rows);
}

// 17 significant digits are enough for a double to survive the way to text and back. Tests that
// recompute a result with std::stod on the cells therefore work on the numbers the generator
// produced, not on rounded ones.
std::string rbfTrainNumber(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

// The smooth target of the training sets: y = 3 + sin(x1) + 0.5 x2^2 on
// a grid of points of [-2, 2] x [-1.5, 1.5].
double rbfTrainTarget(double x1, double x2) { return 3 + std::sin(x1) + 0.5 * x2 * x2; }

// The points depend only on the index k, so a given count and offset yield the same rows on every
// run. Rows 0 to 239 serve for training, and an offset of 1000 gives held-out points that share no
// index with them. For k = 0 the row is x1 = -2, x2 = -1.5 + 3 * 0.25 = -0.75 and y = 3 + sin(-2)
// + 0.28125, about 2.372.
std::vector<std::vector<std::string>> rbfTrainSmoothRows(int count, int offset) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < count; ++i) {
    const int k = i + offset;
    // Two incommensurate steps spread the points over the square.
    const double x1 = -2 + 4 * std::fmod(k * 0.6180339887498949, 1.0);
    const double x2 = -1.5 + 3 * std::fmod(k * 0.4142135623730950 + 0.25, 1.0);
    rows.push_back({rbfTrainNumber(x1), rbfTrainNumber(x2), rbfTrainNumber(rbfTrainTarget(x1, x2))});
  }
  return rows;
}

// Messages written while a test ran, in order: their numbers.
class RBFTrainingTest : public MessageInstanceTest {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    // Message instances left from earlier are closed one by one until none exists. The instance
    // created below is then the one in use, and its file holds what messages() reads back.
    QRXTrace::exit();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    // mkdtemp replaces the X characters in place, so the name has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/qrxrbftrainXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    mvDir = dir;
    mvMessages = mvDir + "/messages.txt";
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_UDF, "test", QRXCallId(), nullptr, mvMessages.c_str(), nullptr, nullptr,
                              conv, nullptr));
    QRXString::deleteConverter(conv);
  }
  // rmdir removes only an empty directory, so each file a test may have put there is removed
  // first. Names that were never written make std::remove fail, which is ignored. A test that
  // writes under a new name has to add it here, or the directory stays behind.
  void TearDown() override {
    MessageInstanceTest::TearDown();
    std::remove(mvMessages.c_str());
    for (int i = 0; i < mvFiles; ++i) std::remove((mvDir + "/fit" + std::to_string(i)).c_str());
    std::remove((mvDir + "/model.pmml").c_str());
    std::remove((mvDir + "/weights").c_str());
    rmdir(mvDir.c_str());
  }
  // The numbers of the messages written so far, in order.
  std::vector<int32_t> messages() const {
    std::vector<int32_t> numbers;
    std::ifstream in(mvMessages);
    std::string word;
    while (in >> word) {
      // A message number is a word of four digits and a colon: the first character that is not a
      // digit must be at position 4. "3223:" yields 3223, while "12:30" and "3223" are passed
      // over.
      if (word.size() == 5 && word[4] == ':' && word.find_first_not_of("0123456789", 0) == 4) {
        numbers.push_back(std::stoi(word.substr(0, 4)));
      }
    }
    return numbers;
  }
  // The file is read again on each call, so the answer covers messages written since the previous
  // one.
  bool wrote(int32_t number) const {
    for (int32_t n : messages()) {
      if (n == number) return true;
    }
    return false;
  }

  // Runs the script over the basis values; the weights it prints.
  std::vector<double> scriptWeights(int32_t centers, const std::vector<double>& basis,
                                    const std::vector<double>& targets) {
    // Each fit gets an input file of its own, and the counter tells TearDown how many to remove.
    // The weights file has one name for all fits, so its lines have to be consumed before the next
    // call.
    const std::string input = mvDir + "/fit" + std::to_string(mvFiles++);
    {
      // The inner block closes the stream, which flushes the file before the script opens it. The
      // first line holds the number of centers and of records; each further line holds one
      // record's basis values followed by its target.
      std::ofstream out(input);
      out.precision(17);
      out << centers << " " << targets.size() << "\n";
      for (size_t r = 0; r < targets.size(); ++r) {
        // The basis values lie record by record: with 3 centers, the value of center 1 for record
        // 2 is at index 2 * 3 + 1 = 7.
        for (int32_t i = 0; i < centers; ++i) out << basis[r * static_cast<size_t>(centers) + static_cast<size_t>(i)] << " ";
        out << targets[r] << "\n";
      }
    }
    std::vector<double> weights;
    // One line of output is one weight, in the order of the centers. The caller compares the
    // number of weights with the number of centers to find out whether the script ran.
    for (const std::string& line : rbfRunScript("rbf_least_squares.py", input, mvDir + "/weights")) {
      weights.push_back(std::stod(line));
    }
    return weights;
  }

  std::string mvDir;
  std::string mvMessages;
  // Number of fit inputs written so far, and also the suffix of the next one.
  int mvFiles = 0;
};

// --- statistics ---------------------------------------------------------------------------

TEST_F(RBFTrainingTest, pearsonCorrelationOfSums) {
  // The first and the last case have no spread in x, where the usual quotient would be 0 / 0; the
  // function has to answer 0 instead of NaN.
  struct Case {
    const char* what;
    std::vector<double> x, y;
    double expected;
  } cases[] = {
      {"all x equal", {2, 2, 2}, {1, 5, 9}, 0},
      {"rising line", {1, 2, 3}, {2, 4, 6}, 1},
      {"falling line", {1, 2, 3}, {6, 4, 2}, -1},
      // sxy = 1, sxx = 2, syy = 2: 0.5.
      {"half", {1, 2, 3}, {1, 3, 2}, 0.5},
      {"no records", {}, {}, 0},
  };
  for (const Case& c : cases) {
    // The function sees only these six sums, never the records. For "half" they are n = 3, sx = 6,
    // sx2 = 14, sy = 6, sy2 = 14 and sxy = 13, so the centered product is 13 - 6 * 6 / 3 = 1 and
    // each centered square is 14 - 36 / 3 = 2.
    double n = 0, sx = 0, sx2 = 0, sy = 0, sy2 = 0, sxy = 0;
    for (size_t i = 0; i < c.x.size(); ++i) {
      n += 1;
      sx += c.x[i];
      sx2 += c.x[i] * c.x[i];
      sy += c.y[i];
      sy2 += c.y[i] * c.y[i];
      sxy += c.x[i] * c.y[i];
    }
    EXPECT_NEAR(c.expected, qrxPearsonCorrelation(n, sx, sx2, sy, sy2, sxy), 1e-15) << c.what;
  }
  // A negative count is answered with 0 too, although none of the sums is zero.
  EXPECT_EQ(0, qrxPearsonCorrelation(-1, 1, 1, 1, 1, 1));
}

TEST_F(RBFTrainingTest, cyclicDiscreteMeanTakesTheShorterWay) {
  // Cycle 7 from 0, values 0 and 6 counted once each: the anchor is 0 (the
  // first of the tied values), 6 becomes -1, the mean -0.5 is raised by 7.
  QRXNumericField* day = new QRXNumericField("day", 0, QRX_FT_DISCRETE_NUMERIC);
  ASSERT_EQ(0, day->setCycle(0, 7));
  QRXArray<double> values(0.0, 2);
  values.addAsLast(0);
  values.addAsLast(6);
  day->setValueRange(&values, nullptr, nullptr);
  QRXRBFModel model;
  auto* discrete = new QRXArray<QRXNumericField*>(nullptr, 2);
  // The field belongs to the test, which deletes it at the end after releasing the model; the
  // array only refers to it.
  discrete->addAsLast(day);
  model.setInputGroups(nullptr, discrete, nullptr);
  // The dimensions follow from the input groups, so they are computed after the groups are set and
  // before the statistics are built on the model.
  model.computeDimensions();
  QRXRBFRegionStats stats(&model);
  for (double v : {0.0, 6.0}) {
    // The statistics take the inputs from the model and not as arguments: the field value has to
    // be set and the record read before anything is added. Inputs and target are added by separate
    // calls, both needed for each record.
    day->setValue(v);
    model.readRecord();
    stats.addInputsWithTarget(10);
    stats.addTargetValue(10);
  }
  EXPECT_DOUBLE_EQ(6.5, stats.getDiscreteMean(0));
  // Values 0 and -1 around the anchor: sample variance 0.5.
  EXPECT_DOUBLE_EQ(0.5, stats.getDiscreteVariance(0));
  // Both records have target 10, so the target has no variance even though the inputs differ.
  EXPECT_DOUBLE_EQ(0, stats.getTargetVariance());
  model.release();
  delete day;
}

// The sample variance divides by n - 1, so fewer than two records need an answer of their own,
// which is 0. With 4 and 6 the mean is 5 and the variance (1 + 1) / 1 = 2.
TEST_F(RBFTrainingTest, regionStatisticsOfOneAndOfNoRecord) {
  QRXRBFModel model;
  QRXRBFRegionStats stats(&model);
  EXPECT_EQ(0, stats.getTargetVariance()) << "no record";
  stats.addTargetValue(4);
  EXPECT_EQ(0, stats.getTargetVariance()) << "one record divides by n - 1 = 0";
  stats.addTargetValue(6);
  EXPECT_DOUBLE_EQ(2, stats.getTargetVariance());
}

TEST_F(RBFTrainingTest, errorStatisticsSplitTrainingAndTestRecords) {
  QRXRBFModel model;
  QRXRBFErrorStats errors(&model);
  // The arguments are the predicted value, the actual value and a flag, 1 for a training and 0 for
  // a test record. The error is predicted minus actual.
  errors.add(1.5, 0, 1);   // e 1.5, actual 0: relative error |p| = 1.5
  errors.add(1, 2, 1);     // e -1, relative 0.5
  errors.add(3, 1, 0);     // test: e 2
  errors.add(-1, 1, 0);    // test: e -2
  EXPECT_EQ(2, errors.getTrainCount());
  // From the training errors 1.5 and -1 come the sum 0.5, the squares 2.25 + 1, the relative
  // errors 1.5 + 0.5 with squares 2.25 + 0.25, and the absolute values 1.5 + 1.
  EXPECT_DOUBLE_EQ(0.5, errors.getTrainErrorSum());
  EXPECT_DOUBLE_EQ(3.25, errors.getTrainSquaresSum());
  EXPECT_DOUBLE_EQ(2.0, errors.getTrainRelativeSum());
  EXPECT_DOUBLE_EQ(2.5, errors.getTrainRelativeSquaresSum());
  EXPECT_DOUBLE_EQ(2.5, errors.getTrainAbsoluteSum());
  // 3.25 / 2 - 0.25 / 4
  EXPECT_DOUBLE_EQ(1.5625, errors.getVariance(1));
  EXPECT_EQ(2, errors.getTestCount());
  EXPECT_DOUBLE_EQ(8, errors.getTestSquaresSum());
  EXPECT_DOUBLE_EQ(4, errors.getTestAbsoluteSum());
  // Training records give 1.5 * 0 + 1 * 2 = 2 and test records 3 * 1 - 1 * 1 = 2; a sum over both
  // sets would be 4.
  EXPECT_DOUBLE_EQ(2, errors.getPredictedTimesActual());
  // The test errors 2 and -2 average to 0, and 8 equals their sum of squares over n - 1 = 1.
  // Dividing by n, as the training variance does, would give 4.
  EXPECT_DOUBLE_EQ(8, errors.getVariance(0));
  errors.reset();
  EXPECT_EQ(0, errors.getTrainCount());
  EXPECT_EQ(0, errors.getTestCount());
  EXPECT_EQ(0, errors.getTestSquaresSum());
}

// --- solvers ------------------------------------------------------------------------------

struct RbfTrainMatrix {
  // The solvers take an array of row pointers, so each pointer refers to a row stored in this
  // object's own values. Do not copy an instance: the copied pointers would still refer to the
  // rows of the original.
  explicit RbfTrainMatrix(const std::vector<std::vector<double>>& v) : values(v) {
    for (auto& row : values) rows.push_back(row.data());
  }
  std::vector<std::vector<double>> values;
  std::vector<double*> rows;
};

TEST_F(RBFTrainingTest, choleskyAndLUSolveTheSameSystem) {
  // [[4,2,0],[2,5,1],[0,1,3]] x = [2,3,4] has x = (9/22, 2/11, 14/11).
  const std::vector<std::vector<double>> a = {{4, 2, 0}, {2, 5, 1}, {0, 1, 3}};
  const double expected[3] = {9.0 / 22, 2.0 / 11, 14.0 / 11};
  // Each solver gets its own matrix and right side, so that nothing one of them overwrites can
  // reach the other.
  RbfTrainMatrix c(a), l(a);
  double rc[3] = {2, 3, 4}, rl[3] = {2, 3, 4};
  double xc[3] = {0, 0, 0}, xl[3] = {0, 0, 0};
  ASSERT_EQ(0, qrxCholeskySolve(c.rows.data(), 3, rc, xc));
  ASSERT_EQ(0, qrxLUSolve(l.rows.data(), 3, rl, xl));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(expected[i], xc[i], 1e-15) << i;
    EXPECT_NEAR(expected[i], xl[i], 1e-15) << i;
  }
  // Message 3223 announces the fallback from Cholesky to LU. Its absence shows that the first
  // result really came from Cholesky, so the two results are independent of each other.
  EXPECT_FALSE(wrote(3223));
}

// Elimination on [[1,1],[1,1]] leaves the second pivot at 1 - 1 * 1 = 0. Cholesky cannot go on and
// reports 3223, then LU meets the same zero pivot and reports 3225, so the order of the two
// messages shows the path taken.
TEST_F(RBFTrainingTest, singularGramFallsBackToLUAndFails) {
  RbfTrainMatrix a({{1, 1}, {1, 1}});
  double r[2] = {1, 1};
  // The 7s are marks: they must still be there after the failure, because a caller must not find
  // half a solution.
  double x[2] = {7, 7};
  EXPECT_EQ(-3, qrxCholeskySolve(a.rows.data(), 2, r, x));
  const std::vector<int32_t> numbers = messages();
  ASSERT_EQ(2u, numbers.size());
  EXPECT_EQ(3223, numbers[0]);
  EXPECT_EQ(3225, numbers[1]);
  EXPECT_EQ(7, x[0]) << "no weight is written";

  // A row of zeros, passed to LU directly, is reported under a number of its own, 3224.
  RbfTrainMatrix zero({{1, 2}, {0, 0}});
  double r2[2] = {1, 1};
  EXPECT_EQ(-3, qrxLUSolve(zero.rows.data(), 2, r2, x));
  EXPECT_EQ(3224, QRXMsg::getLastMessageNumber());
}

TEST_F(RBFTrainingTest, mirrorCopiesTheUpperTriangle) {
  // The 9s below the diagonal are marks that must be overwritten: with 2 at (1,0), 3 at (2,0) and
  // 5 at (2,1).
  RbfTrainMatrix a({{1, 2, 3}, {9, 4, 5}, {9, 9, 6}});
  qrxMirrorUpperTriangle(a.rows.data(), 3);
  EXPECT_EQ((std::vector<std::vector<double>>{{1, 2, 3}, {2, 4, 5}, {3, 5, 6}}), a.values);
}

// --- weight fit and training --------------------------------------------------------------

QRXRBFTrainingSpec rbfTrainSpec() {
  // Only the columns are named here; the remaining settings keep their defaults unless a test
  // changes them.
  QRXRBFTrainingSpec spec;
  spec.active = {"x1", "x2"};
  spec.predicted = "y";
  return spec;
}

// The order matches the cells that rbfTrainSmoothRows writes.
const std::vector<RbfTrainColumn> kRbfTrainColumns = {
    {"x1", QRX_FT_CONTINUOUS}, {"x2", QRX_FT_CONTINUOUS}, {"y", QRX_FT_CONTINUOUS}};
// Test error of the sample model. It has to change together with samples/rbf_trained.pmml and the
// SQL test's figure whenever the sample is trained anew.
const double kRbfTrainSampleRMSE = 0.43862401470217394;

TEST_F(RBFTrainingTest, firstPassOneLeavesOneCenterAndFails) {
  std::unique_ptr<QRXMatrixDataCursor> input = rbfTrainTable(kRbfTrainColumns, rbfTrainSmoothRows(40, 0));
  QRXRBFTrainingSpec spec = rbfTrainSpec();
  // A value of 1 allows no splitting pass, so the root stays the only center. initTraining()
  // reports that as -2 but leaves the root in the predictor, a state that
  // oneCenterWeightIsTheRatioOfSums builds on.
  spec.firstPass = 1;
  QRXRBFTrainer trainer;
  ASSERT_EQ(0, trainer.prepare(input.get(), spec));
  EXPECT_EQ(-2, trainer.engine().initTraining());
  EXPECT_EQ(3273, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(1, trainer.engine().getPredictor()->getCenters().size());
}

TEST_F(RBFTrainingTest, oneCenterWeightIsTheRatioOfSums) {
  const std::vector<std::vector<std::string>> rows = rbfTrainSmoothRows(40, 0);
  std::unique_ptr<QRXMatrixDataCursor> input = rbfTrainTable(kRbfTrainColumns, rows);
  QRXRBFTrainingSpec spec = rbfTrainSpec();
  spec.firstPass = 1;
  // No record is set aside for testing, so all 40 rows enter the fit, as they do in the sums
  // below.
  spec.testEvery = 0;
  QRXRBFTrainer trainer;
  ASSERT_EQ(0, trainer.prepare(input.get(), spec));
  // The failure is expected: it leaves the predictor with the root as its single center, which is
  // what this test needs.
  ASSERT_EQ(-2, trainer.engine().initTraining());
  QRXRBFRegion* root = trainer.engine().getPredictor()->getRootRegion();
  // The root's own shape is replaced by fixed numbers, so that its basis values can be computed
  // here without knowing how the engine found the shape. The units divide the squared differences
  // and are not squared themselves.
  const double center[2] = {0.5, -0.25}, unit[2] = {1.5, 0.8};
  for (int d = 0; d < 2; ++d) {
    root->getCenter()[d] = center[d];
    root->getDistanceUnits()[d] = unit[d];
  }
  trainer.model().setDefaultDistanceUnits(&root->getDistanceUnits());
  // fitWeights() is called outside the training loop, so the test itself has to set the default
  // units and choose the input to read.
  trainer.model().setDataInput(trainer.model().getSampleInput());
  ASSERT_EQ(0, trainer.engine().fitWeights());

  const double mean = trainer.model().getMeanPredictedValue();
  double sumY = 0;
  for (const auto& r : rows) sumY += std::stod(r[2]);
  EXPECT_NEAR(sumY / rows.size(), mean, 1e-12) << "the mean of the target";
  double num = 0, den = 0;
  for (const auto& r : rows) {
    // The distance is averaged over the 2 dimensions before the exponential. For the first row,
    // (-2, -0.75), it is 6.25 / 1.5 + 0.25 / 0.8 = 4.479, so phi = exp(-2.240), about 0.106.
    const double d = std::pow(std::stod(r[0]) - center[0], 2) / unit[0] + std::pow(std::stod(r[1]) - center[1], 2) / unit[1];
    const double phi = std::exp(-d / 2);
    // The weight is fitted to the deviation from the mean, not to the target itself. That is why
    // rbfTrainCompareOnHeldOut adds the mean back to what predict() returns.
    num += phi * (std::stod(r[2]) - mean);
    den += phi * phi;
  }
  EXPECT_NEAR(num / den, root->getWeight(), 1e-12 * std::fabs(num / den));
}

// State handed through the observer's untyped context pointer. Failures are collected as text and
// reported by the test once training has ended. A fit counts as checked only when its comparison
// ran to the end, so fits and checked differ if the script gave no usable answer.
struct RbfTrainFits {
  RBFTrainingTest* test = nullptr;
  int fits = 0;
  int checked = 0;
  bool scriptRan = true;
  std::vector<std::string> failures;
};

// Stands in for the test's protected helper inside the observer.
class RBFTrainingFitTest : public RBFTrainingTest {
 public:
  // Called with the basis values and targets of a fit, once the centers hold their new weights. It
  // solves the same problem twice more, by the script and by both solvers, and records differences
  // in the context.
  static void observe(void* context, int32_t k, const std::vector<double>& basis, const std::vector<double>& targets,
                      const QRXArray<QRXRBFRegion*>& centers) {
    RbfTrainFits& f = *static_cast<RbfTrainFits*>(context);
    ++f.fits;
    // The cast requires that the test behind the pointer was declared with RBFTrainingFitTest as
    // its fixture; a plain RBFTrainingTest here would be undefined behavior.
    const std::vector<double> expected = static_cast<RBFTrainingFitTest*>(f.test)->scriptWeights(k, basis, targets);
    if (expected.size() != static_cast<size_t>(k)) {
      f.scriptRan = false;
      return;
    }
    for (int32_t i = 0; i < k; ++i) {
      const double w = centers[i]->getWeight();
      const double e = expected[static_cast<size_t>(i)];
      // The tolerance is relative. The tiny constant only matters where the expected weight is 0:
      // the engine's weight then has to be 0 as well, for all practical purposes.
      if (std::fabs(w - e) > 1e-9 * std::fabs(e) + 1e-300) {
        f.failures.push_back("fit " + std::to_string(f.fits) + " center " + std::to_string(i) + ": " +
                             rbfTrainNumber(w) + " instead of " + rbfTrainNumber(e));
      }
    }
    // Cholesky and LU on the same normal equations.
    const size_t K = static_cast<size_t>(k);
    // The normal equations: gram[i][j] sums the products of basis values i and j over the records,
    // and rhs[i] sums basis value i times the target. The solution is the vector of least-squares
    // weights.
    std::vector<std::vector<double>> gram(K, std::vector<double>(K, 0.0));
    std::vector<double> rhs(K, 0.0);
    for (size_t r = 0; r < targets.size(); ++r) {
      for (size_t i = 0; i < K; ++i) {
        rhs[i] += basis[r * K + i] * targets[r];
        for (size_t j = 0; j < K; ++j) gram[i][j] += basis[r * K + i] * basis[r * K + j];
      }
    }
    // An expected weight of exactly 0 is taken as a center that was left out of the solution. The
    // full matrix may then be singular, so the two solvers are not compared, but the fit still
    // counts as checked.
    bool allKept = true;
    for (int32_t i = 0; i < k; ++i) allKept = allKept && expected[static_cast<size_t>(i)] != 0;
    if (allKept) {
      RbfTrainMatrix c(gram), l(gram);
      std::vector<double> rc = rhs, rl = rhs, xc(K), xl(K);
      const short sc = qrxCholeskySolve(c.rows.data(), k, rc.data(), xc.data());
      const short sl = qrxLUSolve(l.rows.data(), k, rl.data(), xl.data());
      if (sc != 0 || sl != 0) f.failures.push_back("a solver failed on fit " + std::to_string(f.fits));
      // If a solver failed, its result vector means nothing; the failure is already recorded and
      // the comparison is skipped.
      for (size_t i = 0; i < K && sc == 0 && sl == 0; ++i) {
        if (std::fabs(xc[i] - xl[i]) > 1e-9 * std::fabs(xl[i]) + 1e-300) {
          f.failures.push_back("Cholesky and LU differ on fit " + std::to_string(f.fits));
        }
      }
    }
    ++f.checked;
  }
};

TEST_F(RBFTrainingFitTest, weightsOfEveryFitAreTheLeastSquaresSolution) {
  std::unique_ptr<QRXMatrixDataCursor> input = rbfTrainTable(kRbfTrainColumns, rbfTrainSmoothRows(240, 0));
  QRXRBFTrainingSpec spec = rbfTrainSpec();
  // Up to 7 centers: well apart, so that the normal equations are well
  // conditioned and two algorithms agree to 1e-9.
  spec.maxPass = 8;
  spec.maxCenters = 7;
  QRXRBFTrainer trainer;
  RbfTrainFits fits;
  fits.test = this;
  // The observer has to be in place before run(), since the fits happen inside it.
  trainer.engine().setFitObserver(&RBFTrainingFitTest::observe, &fits);
  ASSERT_EQ(0, trainer.run(input.get(), spec)) << QRXMsg::getLastMessage().c_str();
  // Without the script there are no expected weights, so the test is skipped and not failed.
  if (!fits.scriptRan) GTEST_SKIP() << "python3 did not run rbf_least_squares.py";
  // At least two fits show that the training loop refitted the weights after its first fit.
  EXPECT_GE(fits.fits, 2);
  EXPECT_EQ(fits.fits, fits.checked);
  for (const std::string& f : fits.failures) ADD_FAILURE() << f;
}

TEST_F(RBFTrainingTest, thirdFirstPassMakesTwoInitialPasses) {
  std::unique_ptr<QRXMatrixDataCursor> input = rbfTrainTable(kRbfTrainColumns, rbfTrainSmoothRows(160, 0));
  // Split regions remain centers beside their children, so the counts add up over the levels: 1 +
  // 2 = 3 after one pass and 1 + 2 + 4 = 7 after two. A new trainer for each value keeps the runs
  // apart while the input is reused.
  for (int32_t first : {2, 3}) {
    QRXRBFTrainingSpec spec = rbfTrainSpec();
    spec.firstPass = first;
    QRXRBFTrainer trainer;
    ASSERT_EQ(0, trainer.prepare(input.get(), spec));
    ASSERT_EQ(0, trainer.engine().initTraining()) << first;
    // One pass splits the root, two split its children too.
    EXPECT_EQ(first == 2 ? 3 : 7, trainer.engine().getPredictor()->getCenters().size()) << first;
    EXPECT_EQ(first == 2 ? 3 : 7, trainer.engine().getPredictor()->getRegionCounter()) << first;
  }
}

TEST_F(RBFTrainingTest, childRegionsAreCopiesOrShiftedAlongTheDirection) {
  QRXRBFModel model;
  auto* fields = new QRXArray<QRXNumericField*>(nullptr, 2);
  // The fields live on the stack, so the model may refer to them but must never delete them; it is
  // released before they go out of scope.
  QRXNumericField a("a", 0, QRX_FT_CONTINUOUS), b("b", 0, QRX_FT_CONTINUOUS);
  fields->addAsLast(&a);
  fields->addAsLast(&b);
  model.setInputGroups(fields, nullptr, nullptr);
  model.computeDimensions();
  QRXRBFRegion parent(1, 0, &model);
  // With a shift of 1.2 w, the first coordinate moves from 1 to 1.6 and 0.4, the second from -2 to
  // -3.2 and -0.8.
  const double c[2] = {1, -2}, u[2] = {4, 9}, w[2] = {0.5, -1};
  for (int d = 0; d < 2; ++d) {
    parent.getCenter()[d] = c[d];
    parent.getDistanceUnits()[d] = u[d];
    parent.getDirection()[d] = w[d];
  }
  parent.setTargetVariance(0.25);  // s = 0.5: the shift is 0.6 w / 0.5 = 1.2 w
  QRXRBFRegion copy(parent, 2, 1, &model);
  QRXRBFRegion up(parent, 1, 2, 1, &model);
  QRXRBFRegion down(parent, 2, 3, 2, &model);
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(c[d], copy.getCenter()[d]);
    EXPECT_EQ(w[d], copy.getDirection()[d]);
    EXPECT_DOUBLE_EQ(c[d] + 1.2 * w[d], up.getCenter()[d]);
    EXPECT_DOUBLE_EQ(c[d] - 1.2 * w[d], down.getCenter()[d]);
    EXPECT_EQ(u[d], up.getDistanceUnits()[d]);
    EXPECT_EQ(0, up.getDirection()[d]) << "until its own shape is computed";
  }
  model.release();
}

TEST_F(RBFTrainingTest, leafWithOneTargetValueBecomesConstant) {
  // y is 5 left of the middle and rises to its right: the left leaf holds
  // one value only.
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 120; ++i) {
    const double x = -2 + 4 * std::fmod(i * 0.6180339887498949, 1.0);
    // At x = -2 the target is 5; at x = 0.472, the second point, it is 5 + 3 * 0.472 = 6.416. The
    // function is continuous at 0, so the flat part is marked by its single value and not by a
    // jump.
    rows.push_back({rbfTrainNumber(x), rbfTrainNumber(x < 0 ? 5.0 : 5 + 3 * x)});
  }
  std::unique_ptr<QRXMatrixDataCursor> input =
      rbfTrainTable({{"x1", QRX_FT_CONTINUOUS}, {"y", QRX_FT_CONTINUOUS}}, rows);
  QRXRBFTrainingSpec spec = rbfTrainSpec();
  // This table has no x2, so the list of inputs from rbfTrainSpec() must be replaced.
  spec.active = {"x1"};
  spec.maxPass = 5;
  QRXRBFTrainer trainer;
  ASSERT_EQ(0, trainer.run(input.get(), spec)) << QRXMsg::getLastMessage().c_str();
  ASSERT_TRUE(wrote(3234));
  QRXRBFPredictor* predictor = trainer.engine().getPredictor();
  ASSERT_TRUE(predictor->hasConstantRegions());
  const QRXRBFRegion* constant = nullptr;
  // The tree has to be searched because a constant region is no longer in the list of centers.
  for (QRXRegionTreeNode* n = predictor->getRoot(); n != nullptr; n = n->next(QRXRegionTreeNode::kPreorder)) {
    if (n->getRegion()->isConstant()) constant = n->getRegion();
  }
  ASSERT_NE(nullptr, constant);
  EXPECT_EQ(-1, constant->getCenterIndex()) << "no longer a center";
  // The weight of a constant region is the target value itself, unlike a center's weight, which
  // applies to the deviation from the mean.
  EXPECT_DOUBLE_EQ(5.0, constant->getWeight());
  // Taking a region out of the list shifts those behind it, so their indexes must be renumbered to
  // stay equal to their positions.
  for (int32_t i = 0; i < predictor->getCenters().size(); ++i) {
    EXPECT_NE(constant, predictor->getCenters()[i]);
    EXPECT_EQ(i, predictor->getCenters()[i]->getCenterIndex()) << "center indexes are list positions";
  }

  // The constant region survives the PMML: a point far left scores 5.
  std::unique_ptr<QRXDPredictionResult> result(trainer.takeResult());
  const std::string file = mvDir + "/model.pmml";
  ASSERT_EQ(0, result->saveResultsXMLFile(file.c_str()));
  std::ifstream in(file);
  const std::string pmml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QRXRBFScoringKernel kernel;
  QRXDMemData data(reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<uint32_t>(pmml.size()), "test");
  QRXLangContext context;
  ASSERT_EQ(0, kernel.open(data, &context)) << QRXMsg::getLastMessage().c_str();
  QRXDXMLFeeder feeder;
  // The feeder writes into the kernel's own fields. The order is therefore open the kernel, open
  // the feeder on its fields, feed the record, then score.
  ASSERT_EQ(0, feeder.open(kernel.getFields()));
  feeder.getNextRecord("<row><column name=\"x1\">-1.75</column></row>");
  QRXRegScoringResult scored(nullptr, nullptr, 0);
  ASSERT_EQ(0, kernel.score(&scored));
  // The scored result is copied as text and parsed by a second object, so the value checked is the
  // one a reader of the serialized result gets.
  std::string text(scored.getResult(), scored.getLength());
  QRXRegScoringResult reader(nullptr, &text[0], static_cast<uint32_t>(text.size()));
  double value = 0;
  ASSERT_EQ(0, reader.getPredVal(value)) << text;
  EXPECT_DOUBLE_EQ(5.0, value);
}

TEST_F(RBFTrainingTest, recordReaderSkipsRecordsWithoutTarget) {
  // Records 1, 4 and 5 remain. The second has no target, the third has a target but 0 of 2 inputs,
  // and the fourth has 1 of 2, which is above a quarter.
  std::unique_ptr<QRXMatrixDataCursor> input = rbfTrainTable(
      kRbfTrainColumns, {{"1", "2", "3"}, {"1", "2", ""}, {"", "", "4"}, {"2", "", "5"}, {"3", "1", "6"}});
  QRXRBFTrainingSpec spec = rbfTrainSpec();
  spec.testEvery = 0;
  QRXRBFTrainer trainer;
  ASSERT_EQ(0, trainer.prepare(input.get(), spec));
  QRXRBFModel& model = trainer.model();
  // prepare() has already read from the input, so it is rewound and the progress reset; otherwise
  // the counter below would not start from 0 for this pass.
  ASSERT_EQ(0, input->rewind());
  model.resetProgress();
  QRXRBFRecordReader reader(&model);
  std::vector<double> targets;
  while (reader.next()) targets.push_back(model.getPredictedField()->getRealValue());
  // Without a target, or with no more than a quarter of the inputs: skipped.
  EXPECT_EQ((std::vector<double>{3, 5, 6}), targets);
  EXPECT_EQ(5, model.getRecordCounter()) << "every record read is counted";
}

// --- data preparation ---------------------------------------------------------------------

TEST_F(RBFTrainingTest, categoricalFieldWithTooManyValuesIsDropped) {
  // 20 sample records, 10 categories: 20 / 3 = 6 < 10.
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 20; ++i) {
    // The letters a to j occur twice each, which is too few records per category.
    rows.push_back({rbfTrainNumber(i * 0.1), std::string(1, static_cast<char>('a' + i % 10)), rbfTrainNumber(i % 7)});
  }
  std::unique_ptr<QRXMatrixDataCursor> input =
      rbfTrainTable({{"x1", QRX_FT_CONTINUOUS}, {"k", QRX_FT_CATEGORICAL}, {"y", QRX_FT_CONTINUOUS}}, rows);
  QRXRBFTrainingSpec spec = rbfTrainSpec();
  spec.active = {"x1", "k"};
  spec.testEvery = 0;
  QRXRBFTrainer trainer;
  ASSERT_EQ(0, trainer.prepare(input.get(), spec));
  EXPECT_TRUE(wrote(3238));
  EXPECT_EQ(0, trainer.model().getNbCategorical());
  EXPECT_EQ(1, trainer.model().getNbContinuous());
  // The dropped field must not leave any dimension behind: x1 alone accounts for the one that
  // remains.
  EXPECT_EQ(1, trainer.model().getNbDimensions());
}

TEST_F(RBFTrainingTest, singleValuedTargetStopsTraining) {
  std::vector<std::vector<std::string>> rows;
  // Both inputs vary, so the single target value is the only reason for prepare() to fail.
  for (int i = 0; i < 12; ++i) rows.push_back({rbfTrainNumber(i), rbfTrainNumber(-i), "2.5"});
  std::unique_ptr<QRXMatrixDataCursor> input = rbfTrainTable(kRbfTrainColumns, rows);
  QRXRBFTrainer trainer;
  EXPECT_EQ(-2, trainer.prepare(input.get(), rbfTrainSpec()));
  EXPECT_EQ(3272, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ("y", QRXMsg::getLastMessageArg1().c_str());
  EXPECT_STREQ("2.500", QRXMsg::getLastMessageArg2().c_str());
}

TEST_F(RBFTrainingTest, constantInputIsDroppedWithWarning) {
  std::vector<std::vector<std::string>> rows;
  // The target runs through 0 to 4 and x1 varies, so only x2 is constant. Unlike a constant
  // target, a constant input does not stop the preparation.
  for (int i = 0; i < 12; ++i) rows.push_back({rbfTrainNumber(i), "1", rbfTrainNumber(i % 5)});
  std::unique_ptr<QRXMatrixDataCursor> input = rbfTrainTable(kRbfTrainColumns, rows);
  QRXRBFTrainer trainer;
  ASSERT_EQ(0, trainer.prepare(input.get(), rbfTrainSpec()));
  EXPECT_TRUE(wrote(3249));
  EXPECT_EQ(1, trainer.model().getNbContinuous());
}

// --- quantiles and the trained model ------------------------------------------------------

TEST_F(RBFTrainingTest, quantileSpecificationGivesFourQuantileRegions) {
  std::unique_ptr<QRXMatrixDataCursor> input = rbfTrainTable(kRbfTrainColumns, rbfTrainSmoothRows(240, 0));
  QRXRBFTrainingSpec spec = rbfTrainSpec();
  spec.maxPass = 6;
  spec.quantiles = 1;
  // These percentages are set besides the specification string to show which one wins: the result
  // holds 10, 50 and 90, and neither 25 nor 75.
  spec.givenQuantiles = {25, 75};
  spec.quantileSpec = "10;50;90";
  QRXRBFTrainer trainer;
  ASSERT_EQ(0, trainer.run(input.get(), spec)) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ((std::vector<double>{10, 50, 90}), trainer.engine().getPredictor()->getQuantilePercentages());
  // The boundaries are the predicted values at those ranks.
  std::vector<double> predicted = trainer.engine().getPredictedValues();
  std::sort(predicted.begin(), predicted.end());
  const std::vector<double>& bounds = trainer.engine().getPredictor()->getQuantileBoundaries();
  ASSERT_EQ(3u, bounds.size());
  const size_t n = predicted.size();
  // Rank round(p n / 100), from 1.
  const size_t ranks[3] = {static_cast<size_t>(std::lround(0.1 * n)), static_cast<size_t>(std::lround(0.5 * n)),
                           static_cast<size_t>(std::lround(0.9 * n))};
  // Exact equality is right here, because a boundary is one of the predicted values and not
  // interpolated between two. With 240 values the ranks would be 24, 120 and 216, at indexes 23,
  // 119 and 215.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(predicted[ranks[i] - 1], bounds[static_cast<size_t>(i)]) << i;
  std::unique_ptr<QRXDPredictionResult> result(trainer.takeResult());
  std::vector<std::string> names;
  for (int32_t i = 0; i < result->getNbOfPartitions(); ++i) {
    // Three boundaries make four ranges, the outer ones closed by 0 and 100. The result may list
    // partitions of other types, so only the quantile ones are collected.
    if (result->getRegion(i)->getRegionType() == QRX_RGT_QUANTILE) names.push_back(result->getRegion(i)->getName());
  }
  EXPECT_EQ((std::vector<std::string>{"0-10", "10-50", "50-90", "90-100"}), names);
}

// Scores the held-out rows with the kernel opened on the PMML and with the
// trained engine; the root mean squared error of the kernel's predictions.
double rbfTrainCompareOnHeldOut(QRXRBFTrainer& trainer, const std::string& pmml,
                                const std::vector<std::vector<std::string>>& held) {
  // Both sides get the same numbers: the kernel receives the cells as text, the engine reads them
  // through a cursor over the same rows. The checks are EXPECTs since ASSERT needs a function
  // returning void. The held rows must not be empty, or the final division is 0 / 0.
  RbfKernelOnPMML kernel(pmml);
  std::unique_ptr<QRXMatrixDataCursor> heldInput = rbfTrainTable(kRbfTrainColumns, held);
  QRXRBFModel& model = trainer.model();
  EXPECT_EQ(0, heldInput->open());
  QRXArray<char*> names(nullptr, 2);
  names.addAsLast(const_cast<char*>("x1"));
  names.addAsLast(const_cast<char*>("x2"));
  // The engine reads the held-out records through fields of their own.
  QRXArray<QRXNumericField*>* trained = model.getContinuousFields();
  // Copied by value, so that the trained fields can be put back even if the array holding them
  // does not survive the replacement.
  QRXArray<QRXNumericField*> kept(*trained);
  model.setInputGroups(heldInput->getContinuousFields(names), nullptr, nullptr);
  double squares = 0;
  for (const auto& r : held) {
    // Moves the fields the model now refers to on to the next row. It has to come before
    // predict(), and once per row, to stay in step with the cells given to the kernel.
    EXPECT_EQ(1, heldInput->getNextRecord());
    int made = 0;
    double smallest = 0;
    // predict() returns the deviation from the mean target, so the mean is added to make the value
    // comparable with the kernel's.
    const double engineValue = trainer.engine().getPredictor()->predict(made, smallest) + model.getMeanPredictedValue();
    EXPECT_EQ(1, made);
    std::string text = kernel.score(r[0], r[1]);
    QRXRegScoringResult reader(nullptr, &text[0], static_cast<uint32_t>(text.size()));
    double value = 0;
    EXPECT_EQ(0, reader.getPredVal(value)) << text;
    EXPECT_NEAR(engineValue, value, 1e-9 * std::fabs(engineValue)) << r[0] << ", " << r[1];
    squares += std::pow(value - std::stod(r[2]), 2);
  }
  // The trained fields go back before the function returns and heldInput is destroyed; the model
  // must not keep referring to the fields obtained from it.
  model.setInputGroups(new QRXArray<QRXNumericField*>(kept), nullptr, nullptr);
  return std::sqrt(squares / static_cast<double>(held.size()));
}

// The model of samples/rbf_trained.pmml (and of tests/sql/apply_rbf_trained):
// its training data, parameters and the test records' error.
QRXRBFTrainingSpec rbfTrainSampleSpec() {
  QRXRBFTrainingSpec spec = rbfTrainSpec();
  spec.modelName = "smooth";
  spec.maxPass = 8;
  spec.maxCenters = 7;
  return spec;
}
// Training uses indexes 0 to 159, well clear of the held-out rows that start at 1000.
const int kRbfTrainSampleRecords = 160;

TEST_F(RBFTrainingTest, sampleModelIsTheOneTheEngineTrains) {
  std::unique_ptr<QRXMatrixDataCursor> input =
      rbfTrainTable(kRbfTrainColumns, rbfTrainSmoothRows(kRbfTrainSampleRecords, 0));
  QRXRBFTrainer trainer;
  ASSERT_EQ(0, trainer.run(input.get(), rbfTrainSampleSpec())) << QRXMsg::getLastMessage().c_str();
  const double rmse = trainer.getTestRMSE();
  std::unique_ptr<QRXDPredictionResult> result(trainer.takeResult());
  // QRX_RBF_SAMPLE_OUT=<file> writes the sample anew.
  if (const char* out = std::getenv("QRX_RBF_SAMPLE_OUT")) {
    // The sample is written before it is read below, so if the variable names the sample file
    // itself, the comparison already uses the new one. The printed error is the value for
    // kRbfTrainSampleRMSE.
    ASSERT_EQ(0, result->saveResultsXMLFile(out));
    std::cout << "test RMSE " << rbfTrainNumber(rmse) << "\n";
  }
  std::ifstream in(std::string(QRX_TEST_DATA_DIR) + "/../../samples/rbf_trained.pmml");
  ASSERT_TRUE(in.good());
  const std::string pmml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The held-out rows of the SQL test, and more.
  const double heldRmse = rbfTrainCompareOnHeldOut(trainer, pmml, rbfTrainSmoothRows(40, 1000));
  EXPECT_LT(heldRmse, 1.5 * rmse) << "held-out " << heldRmse << " against test " << rmse;
  // The figure tests/sql/apply_rbf_trained.py compares with.
  EXPECT_NEAR(kRbfTrainSampleRMSE, rmse, 1e-9);
}

TEST_F(RBFTrainingTest, trainedModelScoresAlikeAfterItsPMML) {
  std::unique_ptr<QRXMatrixDataCursor> input = rbfTrainTable(kRbfTrainColumns, rbfTrainSmoothRows(240, 0));
  // The limits on passes and centers are left at their defaults here, unlike in the sample model.
  QRXRBFTrainingSpec spec = rbfTrainSpec();
  QRXRBFTrainer trainer;
  ASSERT_EQ(0, trainer.run(input.get(), spec)) << QRXMsg::getLastMessage().c_str();
  const double rmse = trainer.getTestRMSE();
  // The root region's target variance is that of the target before any splitting, so its root is
  // the error of a model that predicts the mean everywhere.
  const double spread = std::sqrt(trainer.engine().getPredictor()->getRootRegion()->getTargetVariance());
  // An error of 0 would make the bound of 1.5 * rmse below impossible to meet.
  ASSERT_GT(rmse, 0);
  std::unique_ptr<QRXDPredictionResult> result(trainer.takeResult());
  const std::string file = mvDir + "/model.pmml";
  ASSERT_EQ(0, result->saveResultsXMLFile(file.c_str()));
  std::ifstream in(file);
  const std::string pmml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const double heldRmse = rbfTrainCompareOnHeldOut(trainer, pmml, rbfTrainSmoothRows(60, 1000));
  // Within the error the test records showed (with room for the sample).
  EXPECT_LT(heldRmse, 1.5 * rmse) << "held-out " << heldRmse << " against test " << rmse;
  // An error below half the standard deviation leaves less than 0.5 * 0.5 = a quarter of the
  // variance unexplained.
  EXPECT_LT(rmse, 0.5 * spread) << "the model explains most of the target's spread";
}

}  // namespace
