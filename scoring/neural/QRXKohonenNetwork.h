// QRXKohonenNetwork: the scoring form of a neural clustering model (a
// Kohonen map exported as a centre-based PMML ClusteringModel). loadPMML
// builds it once (QRXKohonenPMMLRead.cpp); per record it turns the fields'
// values into input activations, ranks the clusters by their distance to
// the activation vector with an early cut-off, and writes ids, scores,
// qualities and a confidence into a clustering result. Everything a record
// needs is allocated at load: scoring allocates nothing.
//
// Ownership: the network owns its inputs, activations, clusters, the active
// field array and (PMML 1.1) the fields in it; for PMML 2.1 and 2.0 the
// fields belong to the model statistics.
//
// Thread safety: one record at a time (the opened model's scoring lock).
#ifndef QRX_KOHONEN_NETWORK_H
#define QRX_KOHONEN_NETWORK_H

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "QRXArray.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDMemData.h"
#include "QRXDOMDocument.h"
#include "QRXLangContext.h"
#include "QRXNormalization.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXCluScoringResult;
class QRXField;

// Compare-function codes; 3 is no compare function (the default applies).
enum QRX_CompareFunction : int32_t {
  QRX_CF_ABS_DIFF = 0,
  QRX_CF_DELTA = 1,
  QRX_CF_EQUAL = 2,
  QRX_CF_NONE = 3
};

// The code of a PMML compareFunction name (exact and case-sensitive).
QRX_EXPORT int32_t qrxCompareFunctionCode(const char* name);

class QRX_EXPORT QRXClusterNeuron {
 public:
  QRXClusterNeuron() = default;

  void addInput(const double* activation, double center, double weight, int32_t code);

  const QRXString& getName() const { return mvName; }
  void setName(const QRXString& name) { mvName = name; }
  void setDefaultCode(int32_t code) { mvDefaultCode = code; }
  void setSquared(int32_t flag) { mvSquared = flag; }
  int isUnweighted() const { return mvUnweighted; }
  double getDistance() const { return mvDistance; }
  int32_t getNumberOfInputs() const { return static_cast<int32_t>(mvInputs.size()); }
  const std::vector<int32_t>& getCodes() const { return mvCodes; }

  // The sum of the contributions, from the last input to the first; cut 1
  // once the running sum reaches limit, and the sum answered is then at
  // least limit (where the sum stopped, or the whole sum) and no distance.
  double partialSum(double limit, int& cut) const;
  // Where the running sum never falls (every input absDiff, no weight below
  // 0) and holds no NaN, the whole sum: whether limit is reached is then
  // whether it reaches limit. False otherwise.
  bool wholeSum(double& sum) const;
  // wholeSum of two clusters into sums[0], sums[1], whether each has one
  // into has[0], has[1].
  static void wholeSums(const QRXClusterNeuron& a, const QRXClusterNeuron& b, double* sums,
                        char* has);
  // Whether the sum is the plain one over the n activations from base:
  // every input absDiff and unweighted.
  bool sumsPlainly(const double* base, size_t n) const {
    return mvPlain && mvUnweighted && mvBase == base && mvCenter.size() == n;
  }
  const std::vector<double>& getCenter() const { return mvCenter; }
  // The sum with the factor and the square root applied; also kept as the
  // cluster's distance.
  double finish(double sum, double factor) {
    if (factor != 1.0) sum *= factor;
    mvDistance = mvSquared ? sum : std::sqrt(sum);
    return mvDistance;
  }
  void setDistance(double d) { mvDistance = d; }

 private:
  // The general sum over any compare codes.
  double generalSum(double limit, int& cut) const;
  // The plain sum input by input, stopping where it reaches limit.
  double runningSum(double limit, int& cut) const;

  QRXString mvName;
  std::vector<const double*> mvInputs;
  std::vector<double> mvCenter;
  std::vector<double> mvWeights;
  int32_t mvUnweighted = 1;
  std::vector<int32_t> mvCodes;
  int32_t mvDefaultCode = QRX_CF_ABS_DIFF;
  int32_t mvSquared = 1;
  double mvDistance = 0.0;
  // Kept by addInput for the common case: every input absDiff and the
  // inputs side by side from mvBase, each with its factor (1.0 while
  // unweighted, so the products are the unweighted contributions).
  const double* mvBase = nullptr;
  int32_t mvPlain = 1;
  int32_t mvNonNegative = 1;  // no weight below 0 or NaN
  std::vector<double> mvFactors;
};

class QRX_EXPORT QRXKohonenNetwork {
 public:
  QRXKohonenNetwork();
  ~QRXKohonenNetwork();
  QRXKohonenNetwork(const QRXKohonenNetwork&) = delete;
  QRXKohonenNetwork& operator=(const QRXKohonenNetwork&) = delete;

  // The model's PMML (UTF-16BE under the context, or the text's own
  // encoding); 0, or -2 after one message (4470 to 4488).
  short loadPMML(const QRXDMemData& pmml, const QRXLangContext* context);

  // 0 when the record cannot be scored.
  int setInputActivations();
  // The best clusters in ids and distances (k slots each, the best last);
  // 1 when the record cannot be scored, else 0.
  short rankClusters(QRXCluScoringResult* result, int32_t* ids, double* distances, int32_t k);
  void writeResult(QRXCluScoringResult* result, const int32_t* ids, const double* distances,
                   int32_t k);
  // The distance of every cluster the result asks for.
  short scoreRequestedClusters(QRXCluScoringResult* result);
  std::vector<QRXString> getClusterNames() const;
  void getQualityAndConfidence(double d1, double d2, double& quality, double& confidence) const;
  void clear();

  QRXArray<QRXField*>* getActiveFields() const { return mvActiveFields; }
  int32_t getNumberOfClusters() const { return static_cast<int32_t>(mvClusters.size()); }
  const QRXClusterNeuron& getCluster(int32_t i) const { return mvClusters[static_cast<size_t>(i)]; }
  int32_t getNumberOfInputs() const { return static_cast<int32_t>(mvInputs.size()); }
  const QRXNeuralInput& getInput(int32_t i) const { return mvInputs[static_cast<size_t>(i)]; }
  const std::vector<QRXField*>& getInputFields() const { return mvInputFields; }
  int32_t getActivationCount() const { return static_cast<int32_t>(mvActivations.size()); }
  const double* getActivations() const { return mvActivations.data(); }
  double getMaximumDistance() const { return mvMaximumDistance; }
  double getMissingWeightFactor() const { return mvMissingWeightFactor; }
  int isCompatible() const { return mvCompatibility; }
  int isSquaredEuclidean() const { return mvSquaredEuclidean; }
  QRXDBasicDescrStatsResult& getModelStatistics() { return mvStatistics; }

 private:
  // One ClusteringField as read.
  struct FieldSpec {
    QRXString name;
    int32_t code;
    double weight;
  };

  short readPMML21(QRXDOMDocument& doc);
  short readPMML20(QRXDOMDocument& doc);
  short readPMML11(QRXDOMDocument& doc);
  short readComparisonMeasure(QRXDOMDocument& doc, const xercesc::DOMElement* model);
  short readClusteringField(QRXDOMDocument& doc, const xercesc::DOMElement* element, FieldSpec& out) const;
  // One input per normalization and its neurons; with twoAsOne a
  // two-category input has one neuron.
  short buildInputs(const std::vector<QRXNormalization>& normalizations, int twoAsOne);
  static size_t neuronsOf(const QRXNormalization& normalization, int twoAsOne);
  short readFieldsForInputs(QRXDOMDocument& doc, const xercesc::DOMElement* model);
  short readClusters(QRXDOMDocument& doc, const xercesc::DOMElement* model, int nameRequired);
  void computeMaximumDistance();
  // The centres side by side for sumInPairs, when every cluster sums
  // plainly; else none.
  void preparePairs();
  // The plain sums of all clusters into mvSums and mvHasSum, two clusters
  // at a time in the lanes of one register, each in wholeSum's order.
  void sumInPairs();
  void traceActivations() const;
  void deleteActiveFields();

  std::vector<QRXNeuralInput> mvInputs;
  std::vector<QRXField*> mvInputFields;
  std::vector<QRXField*> mvRawFields;
  QRXArray<QRXField*>* mvActiveFields = nullptr;
  std::vector<double> mvActivations;
  std::vector<QRXClusterNeuron> mvClusters;
  std::vector<double> mvMissingValueWeights;
  double mvTotalMissingWeight = kQRXNeuralUnset;
  int32_t mvUseMissingWeights = 0;
  int32_t mvOwnsFields = 0;
  double mvMaximumDistance = -1.0;
  int32_t mvInputValid = 0;
  int32_t mvCompatibility = 0;
  int32_t mvSquaredEuclidean = 1;
  QRXDBasicDescrStatsResult mvStatistics;
  double mvMissingWeightFactor = 1.0;

  // Set by the readers: the model default compare function and the weight
  // and code of every input neuron.
  int32_t mvDefaultCode = QRX_CF_NONE;
  std::vector<double> mvNeuronWeights;
  std::vector<int32_t> mvNeuronCodes;
  // The field whose value feeds input j (PMML 2.0 and 1.1), null when the
  // model has no such active field; found once at load.
  std::vector<QRXField*> mvFieldOfInput;
  // The index of input j's first neuron.
  std::vector<size_t> mvFirstNeuron;
  // The ranking's keys: the sums before factor and square root.
  std::vector<double> mvKeys;
  // Per cluster: its whole sum, and whether it has one (wholeSum).
  std::vector<double> mvSums;
  std::vector<char> mvHasSum;
  // Per input, the centre values of every cluster (an odd last cluster
  // twice), and the sums of these lanes; empty when the clusters are not
  // summed in pairs.
  std::vector<double> mvPairCentres;
  std::vector<double> mvPairSums;
};

#endif
