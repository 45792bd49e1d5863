// The parameters of classification and value-prediction runs.
//
// QRXClassificationParameters adds the class field, the input fields, the
// cost matrix and the cost rate; QRXTreeClassifParameters the settings of a
// decision tree; QRXPredictionParameters the predicted field and
// R-squared. A build document names the target in its field usage entries;
// for a test document the model to be tested is handed in as PMML and its
// mining schema names the fields: the predicted field becomes the class (or
// predicted) field, the other active fields the input fields.
//
// The tree classifier reads a QRXTreeClassifParameters object (training or
// validation data, input fields, class field, distributions, use mode).
//
// Ownership and thread safety as for QRXMiningParameters.
#ifndef QRX_CLASSIFICATION_PARAMETERS_H
#define QRX_CLASSIFICATION_PARAMETERS_H

#include <cstdint>

#include "QRXMiningParameters.h"
#include "qrxexport.h"

class QRXDClassificationResult;
class QRXDOMDocument;
class QRXDRegressionResult;
struct QRXLangContext;
struct QRXDMemData;

// The kind of tree to grow; the engine knows its values.
enum QRX_TreeType : int32_t { QRX_TRT_DEFAULT = 0 };

class QRX_EXPORT QRXClassificationParameters : public QRXMiningParameters {
 public:
  ~QRXClassificationParameters() override;

  short checkParameters() override;

  QRXArray<char*>* getInputFields() const { return mvInputFields; }
  const char* getClassField() const { return mvClassField; }
  QRXDValueMapping* getErrorWeightVmp() const { return mvErrorWeights; }
  double getCostRate() const { return mvCostRate; }
  QRXDClassificationResult* getClassificationResult() const;

 protected:
  QRXClassificationParameters() = default;

  // model: the parsed PMML of the model to test (test documents), or null.
  short readParameterXML(const qrxgDataMining::QRXGDataMining& root, QRXDOMDocument* model);
  void reinitStaticVars();

  QRXArray<char*>* mvInputFields = nullptr;
  char* mvClassField = nullptr;
  QRXDValueMapping* mvErrorWeights = nullptr;
  double mvCostRate = 100.0;
};

class QRX_EXPORT QRXTreeClassifParameters : public QRXClassificationParameters {
 public:
  // Reads the document (and the model of a test document, in the encoding
  // the context names); rc receives the status.
  QRXTreeClassifParameters(short& rc, const qrxgDataMining::QRXGDataMining& root,
                           const QRXDMemData* model, const QRXLangContext* context);
  ~QRXTreeClassifParameters() override;

  short checkParameters() override;

  QRX_TreeType getTreeType() const { return mvTreeType; }
  int getProdUnprunedTree() const { return mvProdUnprunedTree; }
  int getProdDistributions() const { return mvProdDistributions; }
  int32_t getMaxTreeDepth() const { return mvMaxTreeDepth; }
  double getPurity() const { return mvPurity; }
  int32_t getMinNbRecordsPerNode() const { return mvMinRecords; }

 protected:
  // Builds nothing: for callers that fill the members themselves.
  QRXTreeClassifParameters() = default;

  short readParameterXML(const qrxgDataMining::QRXGDataMining& root, QRXDOMDocument* model);
  void reinitStaticVars();

  QRX_TreeType mvTreeType = QRX_TRT_DEFAULT;
  int mvProdUnprunedTree = 1;
  int mvProdDistributions = 1;
  int32_t mvMaxTreeDepth = 0;
  double mvPurity = 100.0;
  int32_t mvMinRecords = 0;
};

class QRX_EXPORT QRXPredictionParameters : public QRXMiningParameters {
 public:
  QRXPredictionParameters(short& rc, const qrxgDataMining::QRXGDataMining& root,
                          const QRXDMemData* model, const QRXLangContext* context);
  ~QRXPredictionParameters() override;

  short checkParameters() override;

  const char* getValueField() const { return mvValueField; }
  const char* getPredictedField() const { return mvPredictedField; }
  int32_t getInFraction() const { return mvInFraction; }
  int32_t getOutFraction() const { return mvOutFraction; }
  int32_t getMaxNumberOfPasses() const { return mvMaxPasses; }
  const char* getResultFile() const { return mvResultFile; }
  const char* getInputResultFile() const { return mvInputResultFile; }
  int getProduceGainChart() const { return mvProduceGainChart; }
  int getComputeQuantiles() const { return mvComputeQuantiles; }
  const char* getLowerQuantileField() const { return mvLowerQuantileField; }
  const char* getUpperQuantileField() const { return mvUpperQuantileField; }
  QRXArray<double>* getQuantileLimits() const { return mvQuantileLimits; }
  double getRSquared() const { return mvRSquared; }
  QRXDRegressionResult* getRegressionResult() const;

 protected:
  short readParameterXML(const qrxgDataMining::QRXGDataMining& root, QRXDOMDocument* model);
  void reinitStaticVars();

  char* mvValueField = nullptr;
  char* mvPredictedField = nullptr;
  int32_t mvInFraction = 0;
  int32_t mvOutFraction = 0;
  int32_t mvMaxPasses = 0;
  char* mvResultFile = nullptr;
  char* mvInputResultFile = nullptr;
  int mvProduceGainChart = 0;
  int mvComputeQuantiles = 0;
  char* mvLowerQuantileField = nullptr;
  char* mvUpperQuantileField = nullptr;
  QRXArray<double>* mvQuantileLimits = nullptr;
  double mvRSquared = 1.0;
};

#endif
