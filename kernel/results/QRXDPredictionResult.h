// QRXDPredictionResult: the result of a radial-basis-function value
// prediction run: a statistics result whose partitions are the regions of
// the model (QRXDRegion: centers, covariances, variances, error figures and
// the place in the region tree), with the predicted field, the mean
// predicted value, the categories of a categorical predicted field and
// quantiles. Read from and written to a V6 section and PMML (RBFModel);
// the RBF kernel scores with it.
//
// Ownership: the result owns its regions (as partitions), every array and
// text member; a region owns its arrays and parent name. Arrays handed out
// are lent, except getQuantileRegions, whose array the caller deletes.
//
// Thread safety: one thread at a time.
#ifndef QRX_D_PREDICTION_RESULT_H
#define QRX_D_PREDICTION_RESULT_H

#include <cstdint>
#include <fstream>
#include <iosfwd>

#include "QRXDBasicDescrStatsResult.h"
#include "QRXUseMode.h"
#include "qrxexport.h"

class QRXDPredictionResult;

enum QRX_RegionType : int32_t {
  QRX_RGT_BRANCH = 0,  // also 1: an inner node of the region tree
  QRX_RGT_BRANCH1 = 1,
  QRX_RGT_CONSTANT = 2,
  QRX_RGT_LEAF = 3,
  QRX_RGT_QUANTILE = 4
};


class QRX_EXPORT QRXDRegion : public QRXDBasicPartition {
 public:
  QRXDRegion();
  QRXDRegion(short& status, const char* name, QRXDPredictionResult* result, QRX_RegionType type);
  // Copies of the statistics, arrays (null stays null) and parent name.
  QRXDRegion(short& status, const char* name, QRXDPredictionResult* result,
             const QRXArray<QRXContinuousStatistics*>* continuous,
             const QRXArray<QRXDiscreteStatistics*>* discrete, const QRXArray<double>* centers,
             const QRXArray<double>* coVariances, const QRXArray<double>* variances,
             const char* parentName, double weight, QRX_RegionType type);
  ~QRXDRegion() override;

  void setScore(double v) { mvScore = v; }
  void setWeight(double v) { mvWeight = v; }
  void setRootMeanSquaredError(double v) { mvRmse = v; }
  void setAvgError(double v) { mvAverageError = v; }
  void setMaxError(double v) { mvMaxError = v; }
  void setNormalizedError(double v) { mvNormalizedError = v; }
  void setRegionType(QRX_RegionType t) { mvType = t; }
  void setParentName(const char* name);
  double getScore() const { return mvScore; }
  double getWeight() const { return mvWeight; }
  double getRootMeanSquaredError() const { return mvRmse; }
  double getAvgError() const { return mvAverageError; }
  double getMaxError() const { return mvMaxError; }
  double getNormalizedError() const { return mvNormalizedError; }
  const char* getParentName() const { return mvParentName; }
  QRX_RegionType getRegionType() const { return mvType; }
  // Created empty when missing.
  QRXArray<double>* getCenterCoordinates();
  QRXArray<double>* getCoVariances();
  QRXArray<double>* getVariances();
  // Null when missing.
  const QRXArray<double>* centersOrNull() const { return mvCenters; }
  const QRXArray<double>* coVariancesOrNull() const { return mvCoVariances; }
  const QRXArray<double>* variancesOrNull() const { return mvVariances; }
  // Takes arrays read from a V6 section.
  void takeArrays(QRXArray<double>* centers, QRXArray<double>* coVariances, QRXArray<double>* variances);

 private:
  double mvScore = 0;
  double mvWeight = 1.0;
  double mvRmse = 0;
  double mvAverageError = 0;
  double mvMaxError = 0;
  double mvNormalizedError = 0;
  char* mvParentName = nullptr;
  QRX_RegionType mvType = QRX_RGT_BRANCH;
  QRXArray<double>* mvCenters = nullptr;
  QRXArray<double>* mvCoVariances = nullptr;
  QRXArray<double>* mvVariances = nullptr;
};

class QRX_EXPORT QRXDPredictionResult : public QRXDBasicDescrStatsResult {
 public:
  QRXDPredictionResult();
  QRXDPredictionResult(short& status, const char* modelName, const char* fileName, QRX_UseMode useMode);
  // Reads the V6 file, with the text behind the section and the samples.
  QRXDPredictionResult(short& status, const char* fileName);
  QRXDPredictionResult(short& status, std::istream& in, const char* fileName);
  ~QRXDPredictionResult() override;

  short loadResults(const QRXDMemData& data, const QRXLangContext* context) override;
  short saveResults(QRXUXMLostream& out) override { return saveResultsXML(out); }

  void setPredictedFieldName(const char* fieldName);
  // The name set, else the first field marked predicted, else null.
  const char* getPredictedFieldName() const;
  void setQuantileLabels(const QRXArray<double>* a);
  void setQuantiles(const QRXArray<double>* a);
  void setOriginalQuantiles(const QRXArray<double>* a);
  const QRXArray<double>* getQuantileLabels() const { return mvQuantileLabels; }
  const QRXArray<double>* getQuantiles() const { return mvQuantiles; }
  const QRXArray<double>* getOriginalQuantiles() const { return mvOriginalQuantiles; }
  // A new array of the quantile regions (type 4); null without partitions.
  QRXArray<QRXDRegion*>* getQuantileRegions() const;
  QRXDRegion* getRegion(int32_t i) const { return static_cast<QRXDRegion*>(getPartition(i)); }

  double getMeanPredictedValue() const { return mvMeanPredicted; }
  void setMeanPredictedValue(double v) { mvMeanPredicted = v; }
  double getLegacyCategoryCount() const { return mvLegacyCategoryCount; }
  void setLegacyCategoryCount(double v) { mvLegacyCategoryCount = v; }
  int32_t getPredictedCategoryCount() const { return mvPredictedCategoryCount; }
  void setPredictedCategoryCount(int32_t n) { mvPredictedCategoryCount = n; }
  const QRXArray<char*>* getPredictedCategories() const { return mvPredictedCategories; }
  QRX_UseMode getUseMode() const { return mvUseMode; }
  double getSectionReal(int32_t i) const { return i >= 0 && i < 4 ? mvSectionReals[i] : 0; }

  // --- V6 (2023, 2024, 2038, 2001, 2002) --------------------------------------
  short saveResultsV6(std::ostream& out);
  short save(std::fstream& file);
  short save();
  short loadResults(std::istream& in);

  // --- PMML --------------------------------------------------------------------
  short saveResultsXMLFile(const char* fileName);
  short loadResultXML(const QRXDMemData& data, const QRXLangContext* context);
  short readRegionsXML(QRXDOMDocument& document);
  short readQuantilesXML(QRXDOMDocument& document);
  short saveResultsXML(QRXUXMLostream& out);
  short saveRegionsXML(QRXUXMLostream& out);
  short saveQuantilesXML(QRXUXMLostream& out);

 private:
  // The reading constructors start from the result with nothing read, so
  // that the destructor frees what a read that fails has made.
  struct Unread {};
  QRXDPredictionResult(short& status, const char* fileName, Unread);
  short loadResultsV2up(std::istream& in, const std::string& versionText);
  short loadResultsV1(std::istream& in);
  void freeMembers();

  double mvLegacyCategoryCount = 0;
  char* mvPredictedFieldName = nullptr;
  QRX_UseMode mvUseMode = QRX_UM_TRAINING;
  double mvSectionReals[4] = {0, 0, 0, 0};
  int32_t mvPredictedCategoryCount = 1;
  int32_t mvSectionCount = 0;
  QRXArray<double>* mvQuantileLabels = nullptr;
  QRXArray<double>* mvQuantiles = nullptr;
  QRXArray<double>* mvOriginalQuantiles = nullptr;
  int32_t mvSectionInt1 = 0;
  int32_t mvSectionInt2 = 0;
  QRXArray<int32_t>* mvSectionLongs1 = nullptr;
  QRXArray<int32_t>* mvSectionLongs2 = nullptr;
  QRXArray<double>* mvSectionRealArray = nullptr;
  double mvMeanPredicted = 0;
  QRXArray<char*>* mvPredictedCategories = nullptr;
};

#endif
