// QRXDClusteringResult: the in-memory form of a clustering model: the field
// statistics of the statistics result, the clusters (its partitions) with
// their statistics, per-field weights, distance units, value weightings and
// qualities, the cluster similarities, comparison tables of categorical
// fields and the facts of the run. QRXDCluster is one cluster.
//
// Besides the list of all clusters (the partitions, which own them) a result
// keeps the clusters used for application and those used for
// visualisation; PMML nests a visualisation cluster inside the application
// cluster of the same name.
//
// Ownership: the result owns every array member, the center fields with
// their elements, the comparison tables and the default compare function;
// the two use lists are owned, the clusters in them are not. Arrays handed
// out are lent; setters copy (setAndManageCenterFields takes over).
//
// Thread safety: one thread at a time.
#ifndef QRX_D_CLUSTERING_RESULT_H
#define QRX_D_CLUSTERING_RESULT_H

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "QRXDBasicDescrStatsResult.h"
#include "QRXMatrix.h"
#include "qrxexport.h"

class QRXDNormalizedField;
class QRXDClusteringResult;
namespace qrxgPMML {
class QRXGCluster;
class QRXGClusteringModel;
}  // namespace qrxgPMML

// The lists a cluster belongs to.
enum QRX_ClusterUseMode : int32_t {
  QRX_CUM_BOTH = 0,           // application and visualisation
  QRX_CUM_VISUALIZATION = 1,  // visualisation only
  QRX_CUM_APPLICATION = 2     // application only
};

// The value weighting of a clustering field.
enum QRX_WeightingType : int32_t {
  QRX_WT_NONE = 0,
  QRX_WT_INFO = 1,
  QRX_WT_PROB = 2,
  QRX_WT_COMP_INFO = 3,
  QRX_WT_COMP_PROB = 4
};

QRX_EXPORT std::istream& operator>>(std::istream& in, QRX_WeightingType& type);

// The numeric array lines of the V6 clustering section: "-1" for a null
// array, else the length, the default element and the elements.
template <class T>
class QRX_EXPORT QRXArrayIO {
 public:
  static void saveNumeric(std::ostream& out, const QRXArray<T>* array);
  // A new array, or null for a negative length or a failed stream.
  static QRXArray<T>* loadNumeric(std::istream& in);
};

class QRX_EXPORT QRXDCluster : public QRXDBasicPartition {
 public:
  QRXDCluster();
  // A new empty cluster of the result, entered into the use lists its mode
  // names (unless the partition could not be made: rc negative).
  QRXDCluster(short& rc, const char* name, QRXDClusteringResult* result, QRX_ClusterUseMode mode);
  // A cluster holding copies of given statistics.
  QRXDCluster(short& rc, const char* name, QRXDClusteringResult* result,
              const QRXArray<QRXContinuousStatistics*>* continuous,
              const QRXArray<QRXDiscreteStatistics*>* discrete, QRX_ClusterUseMode mode);
  ~QRXDCluster() override;

  QRX_ClusterUseMode getUseMode() const { return mvUseMode; }
  double getScore() const { return mvScore; }
  void setScore(double score) { mvScore = score; }
  // Copies; a null or empty array leaves none.
  void setCenterVector(const QRXArray<double>* center);
  const QRXArray<double>* getCenterVector() const { return mvCenter.get(); }
  short setDiscrFieldCondorcetValues(const QRXArray<double>* values);
  short setContFieldCondorcetValues(const QRXArray<double>* values);
  const QRXArray<double>* getDiscrFieldCondorcetValues() const { return mvDiscrCondorcet.get(); }
  const QRXArray<double>* getContFieldCondorcetValues() const { return mvContCondorcet.get(); }
  // The center as a PMML Array; 1 and nothing without one.
  short saveCenterVector(QRXUXMLostream& out) const;

  // Takes over arrays read from a V6 section (null allowed).
  void takeCondorcetValues(QRXArray<double>* continuous, QRXArray<double>* discrete);

 private:
  void enterUseLists(short rc, QRXDClusteringResult* result);

  QRX_ClusterUseMode mvUseMode = QRX_CUM_BOTH;
  double mvScore = 0;
  // Members, so that a constructor that fails frees them.
  std::unique_ptr<QRXArray<double>> mvDiscrCondorcet;
  std::unique_ptr<QRXArray<double>> mvContCondorcet;
  std::unique_ptr<QRXArray<double>> mvCenter;
};

class QRX_EXPORT QRXDClusteringResult : public QRXDBasicDescrStatsResult {
 public:
  QRXDClusteringResult();
  QRXDClusteringResult(short& rc, const char* modelName, const char* path);
  // Reads the V6 result file at the path, with the text behind the section
  // and the appended data samples.
  QRXDClusteringResult(short& rc, const char* path);
  QRXDClusteringResult(short& rc, std::istream& in, const char* path);
  ~QRXDClusteringResult() override;

  // Parses the text and reads the ClusteringModel.
  short loadResults(const QRXDMemData& data, const QRXLangContext* context) override;
  short loadResults(QRXDOMDocument& document);
  // The same over the generated object model (QRXDClusteringReadOM.cpp).
  short loadResults(const qrxgPMML::QRXGPMML& pmml);
  short saveResults(QRXUXMLostream& out) override { return saveResultsXML(out); }

  // --- setters (copies; null or empty arrays leave none) ---------------------
  short setDiscrFieldWeights(const QRXArray<double>* weights);
  short setContFieldWeights(const QRXArray<double>* weights);
  short setDiscrFieldDistanceUnits(const QRXArray<double>* units);
  short setContFieldDistanceUnits(const QRXArray<double>* units);
  short setDiscrFieldCondorcetValues(const QRXArray<double>* values);
  short setContFieldCondorcetValues(const QRXArray<double>* values);
  short setDiscrValueWeightingTypes(const QRXArray<QRX_WeightingType>* types);
  short setContValueWeightingTypes(const QRXArray<QRX_WeightingType>* types);
  // Takes the array and its fields over.
  short setAndManageCenterFields(QRXArray<QRXDNormalizedField*>* fields);
  // Takes the tables over (entry k for discrete field k, null for none);
  // the old ones are deleted.
  short setAndManageCompareTables(QRXArray<QRXDSymmMatrix<double>*>* tables);
  // Symmetric (2080) with at least as many rows as visualisation clusters
  // (2081).
  short setClusterSimilarities(const QRXMatrix<double>& similarities);
  // n > 0, else 2079 and the value is kept.
  short setNbOfPasses(int32_t n);
  short setAccuracy(double accuracy) {
    mvAccuracy = accuracy;
    return 0;
  }
  void setScore(double score) { mvScore = score; }
  void setSimThreshold(double threshold) { mvSimThreshold = threshold; }
  void setMaxNumClusters(int32_t n) { mvMaxNumClusters = n; }
  void setPercentData(double percent) { percentData = percent; }

  // --- accessors (lent) ----------------------------------------------------
  // Mode 1 the visualisation, 2 the application clusters, else all (a
  // list valid until the next call).
  const QRXArray<QRXDCluster*>* getClusters(QRX_ClusterUseMode mode) const;
  const QRXArray<double>* getDiscrFieldWeights() const { return mvDiscrWeights; }
  const QRXArray<double>* getContFieldWeights() const { return mvContWeights; }
  const QRXArray<double>* getDiscrFieldDistanceUnits() const { return mvDiscrUnits; }
  const QRXArray<double>* getContFieldDistanceUnits() const { return mvContUnits; }
  const QRXArray<double>* getDiscrFieldCondorcetValues() const { return mvDiscrCondorcet; }
  const QRXArray<double>* getContFieldCondorcetValues() const { return mvContCondorcet; }
  const QRXArray<QRX_WeightingType>* getDiscrValueWeightingTypes() const { return mvDiscrWeighting; }
  const QRXArray<QRX_WeightingType>* getContValueWeightingTypes() const { return mvContWeighting; }
  const QRXArray<QRXDNormalizedField*>* getCenterFields() const { return mvCenterFields; }
  const QRXArray<QRXDSymmMatrix<double>*>* getCompareTables() const { return mvCompareTables; }
  const QRXMatrix<double>& getClusterSimilarities() const { return mvSimilarities; }
  const char* getDefaultCompareFunction() const { return mvDefaultCompare; }
  int32_t getNbOfPasses() const { return mvNbOfPasses; }
  double getAccuracy() const { return mvAccuracy; }
  double getScore() const { return mvScore; }
  int32_t getMaxNumClusters() const { return mvMaxNumClusters; }
  double getSimThreshold() const { return mvSimThreshold; }
  int checkObj() const { return 1; }

  // Removes the clusters without records from all lists and destroys them.
  void removeEmptyClusters();

  // --- V6 --------------------------------------------------------------------
  // The PMML document into the result file, then the rest and the data
  // samples (2024 without a path, 2023 for a file in error).
  short save();
  // The section "QRX-CLUSTERING-RESULTS 6.2" after the common header.
  short saveResultsV6(std::ostream& out);
  // The section, also the older form without a header (1.0, 1.1).
  short loadResultsV6(std::istream& in);
  short loadResults(std::istream& in) { return loadResultsV6(in); }
  short loadResultsXMLold(const QRXDMemData&) { return 0; }

  // --- PMML --------------------------------------------------------------------
  short saveResultsXML(QRXUXMLostream& out);
  short saveResultsXMLFile(const char* path);
  short saveComparisonMeasure(QRXUXMLostream& out) const;
  short saveClusteringFields(QRXUXMLostream& out) const;
  short saveCenterFields(QRXUXMLostream& out) const;
  short saveClustersXML(QRXUXMLostream& out, const QRXArray<QRXDCluster*>* application,
                        const QRXArray<QRXDCluster*>* visualization) const;
  short saveClusterXML(QRXUXMLostream& out, const QRXDCluster* cluster, const QRXDCluster* twin) const;
  short readComparisonMeasure(QRXDOMDocument& document, const xercesc::DOMElement* model);
  short readClusteringFields(QRXDOMDocument& document, const xercesc::DOMElement* model);
  short readClustersXML(QRXDOMDocument& document, const xercesc::DOMElement* model);
  short readClusterXML(QRXDOMDocument& document, const xercesc::DOMElement* cluster, int32_t index,
                       QRX_ClusterUseMode mode, const char* defaultName);
  short readComparisonMeasure(const qrxgPMML::QRXGClusteringModel& model);
  short readClusteringFields(const qrxgPMML::QRXGClusteringModel& model);
  short readClustersXML(const qrxgPMML::QRXGClusteringModel& model);
  short readClusterXML(const qrxgPMML::QRXGCluster& cluster, int32_t index, QRX_ClusterUseMode mode,
                       const char* defaultName);

  // Used by the clusters as they are made.
  void addToClustersForApplication(QRXDCluster* cluster);
  void addToClustersForVisualization(QRXDCluster* cluster);

 private:
  friend class QRXDCluster;
  // The reading constructors start from the result with nothing read, so
  // that the destructor frees what a read that fails has made.
  struct Unread {};
  QRXDClusteringResult(short& rc, const char* path, Unread);
  // What the DOM and the object-model readers take from the elements
  // (QRXResultReadViews.h); the take functions are the one place that turns
  // them into the result (QRXDClusteringPMML.cpp).
  struct ClusteringModelView;
  struct ComparisonMeasureView;
  struct ClusteringFieldView;
  struct ClusterExtensionView;
  struct ClusterView;
  short takeClusteringModel(const ClusteringModelView& view);
  short takeComparisonMeasure(const ComparisonMeasureView& view);
  // j is the field's position among the ClusteringFields.
  short takeClusteringField(const ClusteringFieldView& view, size_t j);
  short takeCluster(const ClusterView& view, int32_t index, QRX_ClusterUseMode mode, const char* defaultName);
  short loadResultsV1(std::istream& in, int32_t subVersion);
  void freeMembers();
  void writeFieldQuality(QRXUXMLostream& out, const QRXDCluster* cluster) const;

  QRXArray<QRXDNormalizedField*>* mvCenterFields = nullptr;
  QRXArray<double>* mvDiscrWeights = nullptr;
  QRXArray<double>* mvContWeights = nullptr;
  QRXArray<QRX_WeightingType>* mvDiscrWeighting = nullptr;
  QRXArray<QRX_WeightingType>* mvContWeighting = nullptr;
  QRXMatrix<double> mvSimilarities;
  QRXArray<double>* mvDiscrUnits = nullptr;
  QRXArray<double>* mvContUnits = nullptr;
  QRXArray<double>* mvDiscrCondorcet = nullptr;
  QRXArray<double>* mvContCondorcet = nullptr;
  QRXArray<QRXDCluster*>* mvForApplication = nullptr;
  QRXArray<QRXDCluster*>* mvForVisualization = nullptr;
  int32_t mvNbOfPasses = 0;
  double mvAccuracy = 0;
  double mvScore = 0;
  QRXArray<QRXDSymmMatrix<double>*>* mvCompareTables = nullptr;
  char* mvDefaultCompare = nullptr;
  int32_t mvMaxNumClusters = -1;
  double mvSimThreshold = 0.5;
  mutable QRXArray<QRXDCluster*> mvAllClusters{nullptr, 2};
};

#endif
