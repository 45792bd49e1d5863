// The statistics an RBF region collects while it is trained:
// QRXRBFRegionStats, the target and every input and supplementary field in
// the region (from which the region's center, distance units and direction
// follow), and QRXRBFErrorStats, the prediction errors of the training and
// the test records that fall into the region (quality, stopping rules).
// qrxPearsonCorrelation is the correlation traced by the test passes.
//
// Every division by a count is guarded: an empty region has mean 0, a
// region of one record variance 0.
//
// Ownership: each object owns its statistics; the model and its fields are
// the caller's and must outlive the object. Thread safety: one thread.
#ifndef QRX_RBF_STATISTICS_H
#define QRX_RBF_STATISTICS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXFieldTypes.h"
#include "qrxexport.h"

class QRXField;
class QRXNumericField;
class QRXRBFModel;

// 0 when n <= 0 or either variance term vanishes.
QRX_EXPORT double qrxPearsonCorrelation(double n, double sumX, double sumX2, double sumY, double sumY2,
                                        double sumXY);

class QRX_EXPORT QRXRBFRegionStats {
 public:
  // Statistics for the model's input and supplementary groups as they are
  // now; the target's distribution only in build and test mode.
  explicit QRXRBFRegionStats(QRXRBFModel* model);
  QRXRBFRegionStats(const QRXRBFRegionStats&) = delete;
  QRXRBFRegionStats& operator=(const QRXRBFRegionStats&) = delete;

  // The target's distribution (its category for a discrete target), sums
  // and count.
  void addTargetValue(double y);
  // The current record's inputs (QRXRBFModel::readRecord) and, with the
  // target, the sums of products with y.
  void addInputs();
  void addInputsWithTarget(double y);
  void addSupplementary();

  double getTargetSum() const { return mvSumY; }
  double getTargetSquaresSum() const { return mvSumY2; }
  double getTargetCount() const { return mvCountY; }
  // Sample variance of the target; 0 for fewer than two values.
  double getTargetVariance() const;

  // Continuous input i.
  double getFieldMean(int32_t i) const { return mvContinuous[static_cast<size_t>(i)].getMean(); }
  double getFieldVariance(int32_t i) const { return mvContinuous[static_cast<size_t>(i)].getVariance(); }
  int64_t getFieldCount(int32_t i) const { return mvContinuous[static_cast<size_t>(i)].getNbValidValues(); }
  // Discrete numeric input j: mean and sample variance over its values,
  // the shorter way round a cycle.
  double getDiscreteMean(int32_t j) const;
  double getDiscreteVariance(int32_t j) const;
  int64_t getDiscreteCount(int32_t j) const;
  // Categorical input m: share p of category k, p(1 - p), and the number
  // of values counted.
  double categoryShare(int32_t m, int32_t k) const;
  double categoryVariance(int32_t m, int32_t k) const;
  int64_t getCategoryCount(int32_t m) const;
  // Covariance of dimension d with the target (0 when the field has no
  // value in the region).
  double covariance(int32_t d) const;
  double getProductSum(int32_t d) const { return mvProducts[static_cast<size_t>(d)]; }

  // For the result regions, in the orders of QRXRBFRegion::toResultRegion.
  const std::vector<QRXContinuousStatistics>& continuousInputs() const { return mvContinuous; }
  const std::vector<QRXDiscreteStatistics>& discreteNumericInputs() const { return mvDiscrete; }
  const std::vector<QRXDiscreteStatistics>& categoricalInputs() const { return mvCategorical; }
  const std::vector<QRXContinuousStatistics>& supplementaryContinuous() const { return mvSuppContinuous; }
  const std::vector<QRXDiscreteStatistics>& supplementaryDiscrete() const { return mvSuppDiscrete; }
  const std::vector<QRXDiscreteStatistics>& supplementaryCategorical() const { return mvSuppCategorical; }
  const QRXContinuousStatistics* targetContinuous() const { return mvTargetContinuous.get(); }
  const QRXDiscreteStatistics* targetDiscrete() const { return mvTargetDiscrete.get(); }
  // Takes the statistics of a stored region (test mode): continuous ones
  // for the continuous inputs and supplementary fields, discrete ones for
  // the discrete numeric, categorical and supplementary fields, in order.
  void loadFrom(const QRXArray<QRXContinuousStatistics*>* continuous,
                const QRXArray<QRXDiscreteStatistics*>* discrete);

 private:
  // Mean, and the count-weighted sums of the shifted values.
  void discreteSums(int32_t j, double& n, double& sum, double& squares) const;

  QRXRBFModel* mvModel;
  QRX_FieldType mvTargetType = QRX_FT_CONTINUOUS;
  double mvSumY = 0;
  double mvSumY2 = 0;
  double mvCountY = 0;
  std::unique_ptr<QRXContinuousStatistics> mvTargetContinuous;
  std::unique_ptr<QRXDiscreteStatistics> mvTargetDiscrete;
  std::vector<QRXContinuousStatistics> mvContinuous;
  std::vector<QRXDiscreteStatistics> mvDiscrete;
  std::vector<QRXDiscreteStatistics> mvCategorical;
  std::vector<QRXContinuousStatistics> mvSuppContinuous;
  std::vector<QRXDiscreteStatistics> mvSuppDiscrete;
  std::vector<QRXDiscreteStatistics> mvSuppCategorical;
  std::vector<double> mvProducts;
};

class QRX_EXPORT QRXRBFErrorStats {
 public:
  // Histograms as the model's error field and target range declare them.
  explicit QRXRBFErrorStats(QRXRBFModel* model);
  QRXRBFErrorStats(const QRXRBFErrorStats&) = delete;
  QRXRBFErrorStats& operator=(const QRXRBFErrorStats&) = delete;
  ~QRXRBFErrorStats();

  // Zero counts and sums, empty histograms.
  void reset();
  // One record: p predicted, a actual, both relative to the mean predicted
  // value; training or test record.
  void add(double p, double a, int training);
  // Variance of the errors of the training or of the test records.
  double getVariance(int training) const;
  // A training record counted without a prediction.
  void countTraining() { ++mvTrainCount; }

  int64_t getTrainCount() const { return mvTrainCount; }
  double getTrainErrorSum() const { return mvTrainSum; }
  double getTrainSquaresSum() const { return mvTrainSquares; }
  double getTrainRelativeSum() const { return mvTrainRelative; }
  double getTrainRelativeSquaresSum() const { return mvTrainRelativeSquares; }
  double getTrainAbsoluteSum() const { return mvTrainAbsolute; }
  int64_t getTestCount() const { return mvTestCount; }
  double getTestAbsoluteSum() const { return mvTestAbsolute; }
  double getTestSquaresSum() const;
  double getPredictedTimesActual() const { return mvPredictedTimesActual; }
  // The test errors' statistics (minimum, maximum, sums).
  const QRXContinuousStatistics& testErrors() const;
  QRXContinuousStatistics& errorHistogram() { return mvErrorHistogram; }
  const QRXContinuousStatistics& errorHistogram() const { return mvErrorHistogram; }
  const QRXContinuousStatistics& predictedHistogram() const { return mvPredicted; }
  const QRXContinuousStatistics& actualHistogram() const { return mvActual; }

 private:
  QRXContinuousStatistics mvErrorHistogram;
  int64_t mvTrainCount = 0;
  double mvTrainSum = 0;
  double mvTrainSquares = 0;
  double mvTrainRelative = 0;
  double mvTrainRelativeSquares = 0;
  double mvTrainAbsolute = 0;
  int64_t mvTestCount = 0;
  double mvTestAbsolute = 0;
  QRXNumericField* mvTestErrorField = nullptr;
  double mvPredictedTimesActual = 0;
  QRXContinuousStatistics mvPredicted;
  QRXContinuousStatistics mvActual;
};

#endif
