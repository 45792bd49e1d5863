// QRXRBFModel: the in-memory RBF value-prediction model that scoring reads
// from a PMML RBFModel: the input fields in three groups (continuous,
// discrete numeric, categorical), their dimension layout, the mean
// predicted value, and the values of the current record as the region
// tree and the centers need them.
//
// Dimensions: every continuous and every discrete numeric field is one
// dimension, every categorical field one per category; continuous fields
// first, then the discrete numeric ones, then the category blocks. Center,
// distance-unit and direction vectors of the regions follow this order.
//
// Ownership: the model owns its QRXDPredictionResult, and through it the
// input fields; the group arrays are the model's. release() frees all.
//
// Thread safety: one record at a time. readRecord() fills scratch state in
// the model (values, missing-input flags, present dimensions) that the
// regions read, so two records must never be scored at once.
#ifndef QRX_RBF_MODEL_H
#define QRX_RBF_MODEL_H

#include <cstdint>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXDMemData.h"
#include "QRXLangContext.h"
#include "QRXNumericFieldTypes.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXDataInput;
class QRXDPredictionResult;
class QRXInSampleFilter;
class QRXLookasideBuffer;
class QRXField;
class QRXNumericField;

class QRX_EXPORT QRXRBFModel {
 public:
  enum Mode : int32_t { kBuild = 0, kTest = 1, kApplication = 2 };

  QRXRBFModel();
  ~QRXRBFModel();
  QRXRBFModel(const QRXRBFModel&) = delete;
  QRXRBFModel& operator=(const QRXRBFModel&) = delete;

  // Frees the result (and with it the input fields), the group arrays, the
  // error field and the per-field arrays.
  void release();
  // The error field "<Error>", application mode, trace threshold 10, trace
  // message 3251; 0.
  short initForScoring();
  // Reads the result and takes its input fields, mean predicted value,
  // categorical predicted values and outlier treatment. 0, or -2 after
  // message 3226.
  short loadFromPMML(const QRXDMemData& pmml, QRXLangContext* context);
  // Per categorical field its first dimension and number of categories;
  // the total number of dimensions.
  void computeDimensions();

  // The value the model uses for one input field of the current record: 1
  // with the value, or 0 when the field is missing (outlier treatment 2
  // makes a continuous value outside its statistics' limits missing,
  // treatment 3 moves it to the nearer limit).
  int getNumericValue(const QRXNumericField* field, double& value) const;
  // Reads the current record once: the value of each numeric input, the
  // category of each categorical input (-1 when it has none among the
  // model's categories), the missing-input flags and the number of
  // dimensions present.
  void readRecord();
  // The missing-input flags and the present dimensions of the current
  // record (readRecord).
  void markMissingInputs() { readRecord(); }

  // --- the current record (after readRecord) -----------------------------------
  double continuousValue(int32_t i) const { return mvValues[static_cast<size_t>(i)]; }
  double discreteValue(int32_t j) const { return mvValues[static_cast<size_t>(mvNbContinuous + j)]; }
  int32_t category(int32_t m) const { return mvCategory[static_cast<size_t>(m)]; }
  // Non-zero for an input without a usable value; inputs in the order
  // continuous, discrete numeric, categorical.
  int isMissing(int32_t input) const { return mvMissing[static_cast<size_t>(input)]; }
  int32_t getPresentDimensions() const { return mvPresentDimensions; }
  // The same for the distances to the centers, in dimension order: the
  // value of each numeric dimension (indexed by dimension), the present
  // numeric dimensions (the continuous ones first: nbPresentContinuous of
  // nbPresentNumeric) and the dimension of each observed category.
  const double* numericValues() const { return mvValues.data(); }
  const int32_t* presentNumeric() const { return mvPresentNumeric.data(); }
  int32_t nbPresentContinuous() const { return mvNbPresentContinuous; }
  int32_t nbPresentNumeric() const { return mvNbPresentNumeric; }
  const int32_t* observedCategories() const { return mvObservedCategories.data(); }
  int32_t nbObservedCategories() const { return mvNbObservedCategories; }

  // --- layout --------------------------------------------------------------------
  QRXArray<QRXNumericField*>* getContinuousFields() const { return mvContinuous; }
  QRXArray<QRXNumericField*>* getDiscreteNumericFields() const { return mvDiscreteNumeric; }
  QRXArray<QRXField*>* getCategoricalFields() const { return mvCategorical; }
  int32_t getNbContinuous() const { return mvNbContinuous; }
  int32_t getNbDiscreteNumeric() const { return mvNbDiscreteNumeric; }
  int32_t getNbCategorical() const { return mvNbCategorical; }
  int32_t getNbDimensions() const { return mvNbDimensions; }
  // Of categorical field m: its first dimension and its number of categories
  // (0 for a field whose categories are not known).
  int32_t getFirstDimension(int32_t m) const { return (*mvFirstDimension)[m]; }
  int32_t getNbCategories(int32_t m) const { return (*mvNbCategories)[m]; }
  // The cycle of discrete numeric field j, truncated (0: none).
  int32_t getCycleLength(int32_t j) const { return mvCycleLength[static_cast<size_t>(j)]; }

  // --- model values ----------------------------------------------------------------
  QRXDPredictionResult* getResult() const { return mvResult; }
  double getMeanPredictedValue() const { return mvMeanPredictedValue; }
  void setMeanPredictedValue(double v) { mvMeanPredictedValue = v; }
  int32_t getMode() const { return mvMode; }
  QRX_OutlierTreatment getOutlierTreatment() const { return mvOutlierTreatment; }
  // The caller's outlier treatment wins over the result's (not in
  // application mode).
  void setOutlierTreatment(QRX_OutlierTreatment t) {
    mvOutlierTreatment = t;
    mvOutlierTreatmentSet = 1;
  }
  const QRXArray<char*>* getPredictedCategories() const { return mvPredictedCategories; }
  int32_t getPredictedCategoryCount() const { return mvPredictedCategoryCount; }
  int32_t getTraceThreshold() const { return mvTraceThreshold; }
  QRXNumericField* getErrorField() const { return mvErrorField; }
  // The root region's distance units (not owned); null before the tree.
  const QRXArray<double>* getDefaultDistanceUnits() const { return mvDefaultDistanceUnits; }
  void setDefaultDistanceUnits(const QRXArray<double>* units) { mvDefaultDistanceUnits = units; }

  // A status record of the current phase (phase, pass, progress, quality).
  void reportStatus() const;
  void setPhase(int32_t phase) { mvPhase = phase; }

  // --- training (QRXRBFTrainer sets these up) ---------------------------------------
  // The input groups taken from a data input; the model takes the arrays,
  // the fields stay the input's. computeDimensions follows.
  void setInputGroups(QRXArray<QRXNumericField*>* continuous, QRXArray<QRXNumericField*>* discreteNumeric,
                      QRXArray<QRXField*>* categorical);
  // Fields whose statistics the regions collect without using them.
  void setSupplementaryGroups(QRXArray<QRXNumericField*>* continuous, QRXArray<QRXNumericField*>* discreteNumeric,
                              QRXArray<QRXField*>* categorical);
  QRXArray<QRXNumericField*>* getSuppContinuousFields() const { return mvSuppContinuous; }
  QRXArray<QRXNumericField*>* getSuppDiscreteNumericFields() const { return mvSuppDiscreteNumeric; }
  QRXArray<QRXField*>* getSuppCategoricalFields() const { return mvSuppCategorical; }
  // The target; its numeric form is null for a categorical target.
  void setPredictedField(QRXField* field);
  QRXField* getPredictedField() const { return mvPredictedField; }
  QRXNumericField* getPredictedNumericField() const { return mvPredictedNumeric; }
  // The categories of a categorical target that count as 1: its first n.
  void setPredictedCategoryCount(int32_t n) { mvPredictedCategoryCount = n; }
  void setMode(int32_t mode) { mvMode = mode; }
  void setTraceThreshold(int32_t t) { mvTraceThreshold = t; }

  // M the last pass, F the first, the largest number of centers, the
  // smallest region (training records), and P, Q: a region has enough test
  // records when test / training >= Q / (5 P). -1: not set.
  void setTrainingParameters(int32_t maxPass, int32_t firstPass, int32_t maxCenters, int32_t minRegionSize,
                             int32_t testShareP, int32_t testShareQ);
  int32_t getMaxPass() const { return mvMaxPass; }
  int32_t getFirstPass() const { return mvFirstPass; }
  int32_t getMaxCenters() const { return mvMaxCenters; }
  int32_t getMinRegionSize() const { return mvMinRegionSize; }
  int32_t getTestShareP() const { return mvTestShareP; }
  int32_t getTestShareQ() const { return mvTestShareQ; }
  double getErrorGoal() const { return mvErrorGoal; }
  void setErrorGoal(double percent) { mvErrorGoal = percent; }
  double getLowestTarget() const { return mvLowestTarget; }
  double getHighestTarget() const { return mvHighestTarget; }
  void setTargetRange(double lowest, double highest) {
    mvLowestTarget = lowest;
    mvHighestTarget = highest;
  }
  double getRelativeError() const { return mvRelativeError; }
  void setRelativeError(double e) { mvRelativeError = e; }

  // Quantiles: the flag, the percentages as text ("10;50;90") and the
  // driver's own list.
  void setQuantiles(int wanted, const char* specification, const std::vector<double>& given);
  int wantsQuantiles() const { return mvWantQuantiles; }
  void setWantsQuantiles(int flag) { mvWantQuantiles = flag; }
  const QRXString& getQuantileSpec() const { return mvQuantileSpec; }
  const std::vector<double>& getGivenQuantiles() const { return mvGivenQuantiles; }

  // The records: the data input the passes read now (the whole input, then
  // the sample filter over it) and the sample filter, which tells training
  // from test records. Both the caller's.
  void setDataInput(QRXDataInput* input) { mvDataInput = input; }
  QRXDataInput* getDataInput() const { return mvDataInput; }
  void setSampleInput(QRXInSampleFilter* input) { mvSampleInput = input; }
  QRXInSampleFilter* getSampleInput() const { return mvSampleInput; }

  // --- data preparation (QRXRBFDataPrep.cpp) ----------------------------------------
  // The names of the active, supplementary and predicted fields (copied).
  void setFieldNames(const std::vector<std::string>& active, const std::vector<std::string>& supplementary,
                     const char* predicted);
  // The input and supplementary groups and the predicted field from the
  // input by those names (kept as the data input). 0, or -2 after 3271
  // when the predicted field is missing.
  short selectFields(QRXDataInput* input);
  // Statistics of the active, supplementary and predicted fields over the
  // sample input, in full passes. 0; 2 after 3203 or 3204; 3270 without a
  // record; 3212 when the input cannot be read again.
  short collectStatistics();
  // Drops inputs with one value (warning 3249) and categorical ones with
  // more values than a third of the sample's records (warning 3238); the
  // target without a value (3271) or with one (3272) is an error.
  short removeUnsuitableFields();
  int64_t getSampleRecords() const { return mvSampleRecords; }
  // The lookaside buffer over the data input (the caller's; null for
  // none) learns the fields the passes read: inputs, supplementary fields,
  // the target and the additional output fields the input has. 0 without
  // a buffer, else the buffer's status.
  void setLookasideBuffer(QRXLookasideBuffer* buffer) { mvLookaside = buffer; }
  short setBufferFields();

  // --- a stored model (test and application mode) ------------------------------------
  // The V6 result file the model is read from; the applied records' sample
  // and the gains chart are appended to it.
  void setResultFile(const char* fileName) { mvResultFile = fileName != nullptr ? fileName : ""; }
  const std::string& getResultFile() const { return mvResultFile; }
  // Reads the V6 result as the model: the input groups are the data
  // input's fields (by the active names) bound to the result's fields, the
  // predicted field is checked in test mode, the error histogram set; the
  // model keeps the result, which result also names. 0, or the first
  // negative status (3226 when the file cannot be read).
  short loadV6Result(QRXDPredictionResult*& result);
  // The names of the additional output fields: input fields carried into
  // each output record, and the region-identifier and predicted-value
  // output fields, each when named (empty: none).
  void setOutputNames(const std::vector<std::string>& carried, const char* regionID, const char* predictedValue,
                      const char* lowerLabel, const char* upperLabel);
  const std::vector<std::string>& getOutputNames() const { return mvOutputNames; }
  const std::string& getRegionIDName() const { return mvRegionIDName; }
  const std::string& getPredictedValueName() const { return mvPredictedValueName; }
  const std::string& getLowerLabelName() const { return mvLowerLabelName; }
  const std::string& getUpperLabelName() const { return mvUpperLabelName; }
  // Test mode: the application pass records the applied records (sample
  // name) and the gains chart (chart name) in the result file.
  void setAppliedRecords(int flag, const char* sampleName, const char* chartName) {
    mvWriteApplied = flag ? 1 : 0;
    mvSampleName = sampleName != nullptr ? sampleName : "";
    mvChartName = chartName != nullptr ? chartName : "";
  }
  int writesAppliedRecords() const { return mvWriteApplied; }
  const std::string& getSampleName() const { return mvSampleName; }
  const std::string& getChartName() const { return mvChartName; }

  // Status of the passes.
  int32_t getPass() const { return mvPass; }
  void setPass(int32_t pass) { mvPass = pass; }
  void setStatusMessage(int32_t number) { mvStatusMessage = number; }
  // Record counter and progress of the running pass.
  void resetProgress() {
    mvRecordCounter = 0;
    mvLastProgress = 0;
  }
  void countRecord() { ++mvRecordCounter; }
  int64_t getRecordCounter() const { return mvRecordCounter; }
  // The total once, from the data input.
  void countTotalRecords();
  int64_t getTotalRecords() const { return mvTotalRecords; }
  // records read / total, reported when it moved on by more than 0.01.
  void reportProgress();
  // After the input gave no record: 1 at its end, 2 after message 3203 or
  // 3204 for an error state, else 0.
  int checkInput(QRXDataInput* input) const;

 private:
  // Phase 3288, pass 1, counters reset, a status record.
  void startLoading();

  QRXArray<QRXNumericField*>* mvContinuous = nullptr;
  QRXArray<QRXNumericField*>* mvDiscreteNumeric = nullptr;
  QRXArray<QRXField*>* mvCategorical = nullptr;

  const QRXArray<char*>* mvPredictedCategories = nullptr;  // the result's
  int32_t mvPredictedCategoryCount = 1;
  QRXDPredictionResult* mvResult = nullptr;

  int32_t mvPass = 1;
  int32_t mvTraceThreshold = -1;

  int32_t mvNbContinuous = 0;
  int32_t mvNbDiscreteNumeric = 0;
  int32_t mvNbCategorical = 0;
  int32_t mvNbDimensions = 0;
  int32_t mvPresentDimensions = 0;

  double mvMeanPredictedValue = 0;
  QRXNumericField* mvErrorField = nullptr;
  int32_t mvMode = kBuild;
  QRX_OutlierTreatment mvOutlierTreatment = QRX_OT_AS_IS;
  int mvOutlierTreatmentSet = 0;

  QRXArray<int32_t>* mvNbCategories = nullptr;
  QRXArray<int32_t>* mvFirstDimension = nullptr;
  const QRXArray<double>* mvDefaultDistanceUnits = nullptr;

  // Training.
  QRXArray<QRXNumericField*>* mvSuppContinuous = nullptr;
  QRXArray<QRXNumericField*>* mvSuppDiscreteNumeric = nullptr;
  QRXArray<QRXField*>* mvSuppCategorical = nullptr;
  QRXField* mvPredictedField = nullptr;
  QRXNumericField* mvPredictedNumeric = nullptr;
  int32_t mvMaxPass = -1;
  int32_t mvFirstPass = -1;
  int32_t mvMaxCenters = -1;
  int32_t mvMinRegionSize = -1;
  int32_t mvTestShareP = -1;
  int32_t mvTestShareQ = -1;
  double mvLowestTarget;
  double mvHighestTarget;
  double mvErrorGoal = 0;
  int mvWantQuantiles = 0;
  QRXString mvQuantileSpec;
  std::vector<double> mvGivenQuantiles;
  std::vector<std::string> mvActiveNames;
  std::vector<std::string> mvSupplementaryNames;
  std::string mvPredictedName;
  int64_t mvSampleRecords = 0;
  QRXDataInput* mvDataInput = nullptr;
  QRXInSampleFilter* mvSampleInput = nullptr;
  QRXLookasideBuffer* mvLookaside = nullptr;
  std::string mvResultFile;
  std::vector<std::string> mvOutputNames;
  std::vector<std::string> mvCarriedNames;
  std::string mvRegionIDName;
  std::string mvPredictedValueName;
  std::string mvLowerLabelName;
  std::string mvUpperLabelName;
  int mvWriteApplied = 0;
  std::string mvSampleName;
  std::string mvChartName;

  // Status reporting.
  int32_t mvPhase = 0;
  int32_t mvQualityIndex = 0;
  int32_t mvStatusMessage = 0;
  int64_t mvRecordCounter = 0;
  int64_t mvTotalRecords = -1;
  double mvLastProgress = 0;
  double mvRelativeError = 0;

  // Prepared at computeDimensions for readRecord: per continuous field the
  // limits of its statistics (used by outlier treatments 2 and 3), per
  // discrete numeric field its cycle.
  struct Limits {
    int known = 0;
    double lower = 0;
    double upper = 0;
  };
  std::vector<Limits> mvLimits;
  // Outlier treatment of continuous input i: 0 when its value v becomes
  // missing, else 1 with v moved to a limit where treatment 3 asks for it.
  int treatOutlier(int32_t i, double& v) const;
  // getNumericValue for a field whose position among the continuous inputs
  // is known (-1: not continuous).
  int readNumeric(const QRXNumericField* field, int32_t continuousIndex, double& value) const;
  std::vector<int32_t> mvCycleLength;

  // The current record: one value per numeric input (continuous, then
  // discrete numeric), one category per categorical input, one flag per
  // input.
  std::vector<double> mvValues;
  std::vector<int32_t> mvCategory;
  std::vector<char> mvMissing;
  std::vector<int32_t> mvPresentNumeric;
  int32_t mvNbPresentContinuous = 0;
  int32_t mvNbPresentNumeric = 0;
  std::vector<int32_t> mvObservedCategories;
  int32_t mvNbObservedCategories = 0;
};

#endif
