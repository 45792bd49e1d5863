// QRXRBFPredictor and QRXRBFEngine: the region tree of an RBF model with
// its list of centers, and the engine that builds them from a prediction
// result.
//
// The predictor owns the tree (and through its nodes the regions); the list
// of centers points into it, a region's center index being its position in
// the list. A prediction is relative to the model's mean predicted value:
// the sum of weight * basis value over the centers, or a constant region's
// value less the mean.
//
// The engine refers to the model (the caller's) and owns the predictor.
//
// Thread safety: one record at a time (see QRXRBFModel).
#ifndef QRX_RBF_PREDICTOR_H
#define QRX_RBF_PREDICTOR_H

#include <cstdint>
#include <vector>

#include "QRXArray.h"
#include "QRXContinuousStatistics.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXDDataSample;
class QRXDPredictionResult;
class QRXDRegion;
class QRXNumericField;
class QRXOutputCursor;
class QRXField;
class QRXRBFModel;
class QRXRBFRegion;
class QRXRegionTreeNode;

// Where each input field's entries lie in a result region's vectors: one
// offset per input field in the model's order (continuous, discrete
// numeric, categorical), and for a categorical field the offset at which
// its block ends (-1: at the end of the vector).
struct QRXRBFVectorLayout {
  std::vector<int32_t> offsets;
  std::vector<int32_t> blockEnds;
};

// The first region of the list whose parentName, read as an integer, is
// number: 1 with the region and its index, else 0 (null, -1).
QRX_EXPORT int qrxRBFFindRegionByParent(int32_t number, const QRXArray<QRXDRegion*>* regions, QRXDRegion*& region,
                                        int32_t& index);
// The same region taken out of the list; -2 after 3233 when there is none.
QRX_EXPORT short qrxRBFRemoveRegionByParent(int32_t number, QRXArray<QRXDRegion*>* regions, QRXDRegion*& region);

class QRX_EXPORT QRXRBFPredictor {
 public:
  // The tree of the result's regions (the result's region list is
  // emptied); status 0, or -2 after message 3233 when the root, a child or
  // a named parent is missing. The quantile regions are dropped unless the
  // model asks for quantiles; then they become the predictor's (warning
  // 3260 and no quantiles when the result has none). In test mode every
  // region takes the statistics of its result region.
  QRXRBFPredictor(short& status, QRXRBFModel* model, QRXDPredictionResult* result,
                  const QRXRBFVectorLayout& layout);
  // Training: the root alone, an empty region (identifier 1) and the only
  // center; room for 2 maxCenters centers.
  QRXRBFPredictor(QRXRBFModel* model, int32_t maxCenters);
  ~QRXRBFPredictor();
  QRXRBFPredictor(const QRXRBFPredictor&) = delete;
  QRXRBFPredictor& operator=(const QRXRBFPredictor&) = delete;

  // The current record's value relative to the mean predicted value. made 0
  // (and the negative largest double) when fewer than a quarter of the
  // dimensions are present or the model has none; smallestDistance is the
  // smallest distance to a center (the largest double without one, 0 in a
  // constant region). Reads the record (QRXRBFModel::readRecord).
  double predict(int& made, double& smallestDistance);

  QRXRegionTreeNode* getRoot() const { return mvRoot; }
  QRXRBFRegion* getRootRegion() const { return mvRootRegion; }
  const QRXArray<QRXRBFRegion*>& getCenters() const { return *mvCenters; }
  int hasConstantRegions() const { return mvConstantRegions; }

  // --- training ------------------------------------------------------------------------
  // One split pass over the open leaves (pass a: copies for a < 0, the
  // +-0.6 shift from 0 on, the test-share rule and maySplit from 1 on).
  // nothingSplit stays 1 when no region was split. 0 or a negative status.
  short splitPass(int32_t a, int& nothingSplit);
  // The last center takes the region's place in the list.
  void dropCenter(QRXRBFRegion* region);
  // The root's test error against the model's error goal; the model's
  // relative error is set.
  int errorGoalReached() const;
  // Every leaf in postorder, then the root; status message 3295.
  void reportRegionQuality() const;
  void resetErrorStats();
  // The units every region divides by, after shapes changed.
  void prepareRegions();
  int32_t getRegionCounter() const { return mvRegionCounter; }
  int32_t nextRegionID() { return ++mvRegionCounter; }

  // --- quantiles -----------------------------------------------------------------------
  // The model's specification text, when quantiles are asked for and it is
  // not empty, replaces the percentages.
  void parseQuantileSpec();
  void setQuantilePercentages(const std::vector<double>& p) { mvQuantilePercentages = p; }
  const std::vector<double>& getQuantilePercentages() const { return mvQuantilePercentages; }
  const std::vector<double>& getQuantileBoundaries() const { return mvQuantileBoundaries; }
  // The driver's percentages as first given, and the boundaries as they
  // were before empty quantile regions were removed (a version 2.0 result
  // keeps its own copy).
  const std::vector<double>& getGivenPercentages() const { return mvGivenPercentages; }
  void setGivenPercentages(const std::vector<double>& p) { mvGivenPercentages = p; }
  const std::vector<double>& getBoundaryCopy() const { return mvBoundaryCopy; }
  // In build mode the boundaries are the quantiles of the predicted
  // values given; then one quantile region more than boundaries.
  short createQuantileRegions(std::vector<double>* predictedValues);
  // The index of the first boundary the value does not exceed (the count
  // of boundaries when there is none); the region there, except in
  // application mode.
  QRXRBFRegion* findQuantileRegion(double value, int32_t& index) const;
  // Drops the quantile regions without training or without test records,
  // with a boundary and a percentage each.
  void removeEmptyQuantileRegions();
  int32_t getNbQuantileRegions() const { return static_cast<int32_t>(mvQuantileRegions.size()); }
  QRXRBFRegion* getQuantileRegion(int32_t i) const { return mvQuantileRegions[static_cast<size_t>(i)]; }
  // The tree (postorder) and the quantile regions as result regions.
  short saveRegions(QRXDPredictionResult* result) const;

 private:
  short build(QRXDPredictionResult* result, const QRXRBFVectorLayout& layout);
  // Where the result's field lists hold the statistics of the model's
  // inputs and supplementary fields (by name; -1 for none).
  void mapStatistics(const QRXDPredictionResult* result);
  // Test mode: the result region's statistics into the region's.
  void loadRegionStats(QRXRBFRegion* region, const QRXDRegion* from) const;
  // The result's quantile regions (destroyed) as the predictor's, with
  // their percentages and boundaries.
  void takeQuantiles(const QRXDPredictionResult* result, const std::vector<QRXDRegion*>& regions);
  // Nothing built yet: the public constructors start here, so that what
  // they built is freed when an allocation of theirs fails.
  explicit QRXRBFPredictor(QRXRBFModel* model) : mvModel(model) {}

  QRXRBFModel* mvModel;
  QRXRegionTreeNode* mvRoot = nullptr;
  QRXRBFRegion* mvRootRegion = nullptr;
  QRXArray<QRXRBFRegion*>* mvCenters = nullptr;
  int32_t mvRegionCounter = 1;
  int mvConstantRegions = 0;
  std::vector<double> mvQuantilePercentages;
  std::vector<double> mvQuantileBoundaries;
  std::vector<QRXRBFRegion*> mvQuantileRegions;  // owned
  std::vector<double> mvGivenPercentages;
  std::vector<double> mvBoundaryCopy;
  std::vector<int32_t> mvStatsContinuous;
  std::vector<int32_t> mvStatsDiscrete;
  int mvFirstSplit = 1;
};

class QRX_EXPORT QRXRBFEngine {
 public:
  explicit QRXRBFEngine(QRXRBFModel* model) : mvModel(model) {}
  ~QRXRBFEngine();
  QRXRBFEngine(const QRXRBFEngine&) = delete;
  QRXRBFEngine& operator=(const QRXRBFEngine&) = delete;

  // Finds every input field of the model in the result's field lists, then
  // builds the predictor and prepares its regions for scoring. 0, or -2
  // after message 3226 (with the field's name) or 3233.
  short setupFromResult(QRXDPredictionResult* result);

  QRXRBFPredictor* getPredictor() const { return mvPredictor; }
  // The predicted values of the training records of the last pass with
  // predictions (quantiles asked for).
  const std::vector<double>& getPredictedValues() const { return mvPredictedValues; }

  // --- training (the model's record sources and parameters are set) ----------------
  // The tree and the initial passes; -2 after 3273 when they leave no more
  // than one center.
  short initTraining();
  // The main loop: weights, a pass with predictions, the stopping rules and
  // a split pass, until a rule holds or nothing is split.
  short train();
  // One pass over the data input; predictions when a > 0. 2 after an input
  // error that it reported.
  short dataPass(int32_t a);
  // The least-squares weights of the centers over the data input's records.
  short fitWeights();
  // 1 with the target's value (a categorical target: 1 for its first
  // predicted categories, else 0), or 0 when it is missing.
  int getTargetValue(const QRXField* field, double& value) const;
  // The finished model over the sample input (quantile regions, their
  // errors); traces the correlation of predicted and actual values.
  short testPass();
  // The finished model over the data input: the leaf and root errors in
  // test mode, and the quantile buckets. With additional output fields each
  // predicted record sets the output fields (region identifier as text,
  // predicted value, the quantile bucket's lower and upper label) and goes
  // to the output; in test mode with applied records asked for, the
  // predicted value and the target of every record in the sample go into a
  // data sample in the result file, and the chart counts are made.
  short applyPass();
  // 100 rows of "% records" and "% of true" from the chart counts as a
  // data sample in the result file (charting type 3). 0, the sample's
  // status, or -2 after 3201 or 3202.
  short writeGainsChart();
  // The records of the application pass go to the output (the caller's;
  // null for none): the carried input fields, then the output fields.
  void setOutput(QRXOutputCursor* output) { mvOutput = output; }
  // The chart counts of the last application pass: records per bucket of
  // the predicted value in [0, 1], highest bucket first, whose target value
  // is 1 and whose is not.
  const std::vector<int64_t>& getChartTrue() const { return mvChartTrue; }
  const std::vector<int64_t>& getChartOther() const { return mvChartOther; }
  // Test records' predictions and actual values of the last test or
  // application pass: count and Pearson correlation.
  double getLastCorrelation() const { return mvCorrelation; }

  // Called after each weight fit with the basis values of the records
  // fitted (row by row, one value per center) and y - mean: a window for
  // tests and diagnostics; null for none.
  using FitObserver = void (*)(void* context, int32_t centers, const std::vector<double>& basis,
                               const std::vector<double>& targets, const QRXArray<QRXRBFRegion*>& list);
  void setFitObserver(FitObserver observer, void* context) {
    mvFitObserver = observer;
    mvFitContext = context;
  }

 private:
  // Pearson sums of (actual, predicted).
  struct Pearson {
    double n = 0, x = 0, x2 = 0, y = 0, y2 = 0, xy = 0;
    void add(double a, double p) {
      n += 1;
      x += a;
      x2 += a * a;
      y += p;
      y2 += p * p;
      xy += a * p;
    }
  };
  // Rewinds the data input (3212 on failure).
  short rewindInput();
  // The output fields the model names (quantile labels only with quantiles).
  void createOutputFields();
  void deleteOutputFields();
  short openOutput();
  // The applied records' sample and the chart counts.
  short openAppliedSample();
  void countForChart(int32_t bucket, double y);
  void traceCorrelation(const Pearson& sums);

  QRXRBFModel* mvModel;
  QRXRBFPredictor* mvPredictor = nullptr;
  // The predicted values of the training records in the last pass with
  // predictions, from which the quantile boundaries are taken.
  std::vector<double> mvPredictedValues;
  double mvCorrelation = 0;
  FitObserver mvFitObserver = nullptr;
  void* mvFitContext = nullptr;
  // The application pass.
  std::vector<int64_t> mvChartTrue;
  std::vector<int64_t> mvChartOther;
  QRXContinuousStatistics mvChartHistogram;
  QRXDDataSample* mvSample = nullptr;
  QRXNumericField* mvSamplePV = nullptr;
  QRXNumericField* mvPredictedValueField = nullptr;
  QRXNumericField* mvLowerLabelField = nullptr;
  QRXNumericField* mvUpperLabelField = nullptr;
  QRXCategoricalField* mvRegionIDField = nullptr;
  int mvExtraOutput = 0;
  QRXOutputCursor* mvOutput = nullptr;
};

#endif
