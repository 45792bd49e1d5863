// QRXBackpropagationNetwork: the scoring form of a PMML NeuralNetwork model,
// a layered feed-forward network. loadPMML (QRXBackpropPMMLRead.cpp) builds
// it once: neurons, weights and the links from fields to input neurons and
// from output neurons to classes or the predicted value. Per record the
// forward pass sets the input activations, computes every layer over its
// preallocated neurons and decides a class with its confidence or a value;
// it allocates nothing.
//
// Two input modes: derived-field inputs (PMML 2.1: each input neuron takes
// the value of a computed field) and normalizing inputs (PMML 2.0 and 1.1:
// QRXNeuralInput records normalize the fields, a QRXOutputNode reads the
// outputs).
//
// Ownership: the network owns its neurons, inputs, the active-field array
// and (PMML 1.1) the fields in it; otherwise the fields belong to the
// statistics result.
//
// Thread safety: one record at a time (the opened model's scoring lock).
#ifndef QRX_BACKPROPAGATION_NETWORK_H
#define QRX_BACKPROPAGATION_NETWORK_H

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

class QRXClaScoringResult;
class QRXField;
class QRXRegScoringResult;

// Activation codes; 8 and 14 are the log forms a simplemax layer of
// exponential-type neurons takes when it is read as softmax.
enum QRX_ActivationFunction : int32_t {
  QRX_AF_LOGISTIC = 0,
  QRX_AF_TANH = 1,
  QRX_AF_IDENTITY = 2,
  QRX_AF_THRESHOLD = 3,
  QRX_AF_EXPONENTIAL = 4,
  QRX_AF_RECIPROCAL = 5,
  QRX_AF_SQUARE = 6,
  QRX_AF_GAUSS = 7,
  QRX_AF_LOG_GAUSS = 8,
  QRX_AF_SINE = 9,
  QRX_AF_COSINE = 10,
  QRX_AF_ELLIOTT = 11,
  QRX_AF_ARCTAN = 12,
  QRX_AF_RADIAL_BASIS = 13,
  QRX_AF_LOG_RADIAL_BASIS = 14,
  QRX_AF_UNKNOWN = 15
};

// The code of a PMML activation name (exact); 15 for any other text.
QRX_EXPORT int32_t qrxActivationFunctionCode(const char* name);

// The output of a neuron of code for net input z (not for radial basis).
QRX_EXPORT double qrxActivate(int32_t code, double z, double threshold);

class QRX_EXPORT QRXNeuron {
 public:
  QRXNeuron() = default;

  void addConnection(const double* source, double weight);
  void computeOutput();

  const QRXString& getId() const { return mvId; }
  void setId(const QRXString& id) { mvId = id; }
  double getOutput() const { return mvOutput; }
  const double* outputSlot() const { return &mvOutput; }
  double* outputSlot() { return &mvOutput; }
  void setOutput(double v) { mvOutput = v; }
  int32_t getActivation() const { return mvActivation; }
  void setActivation(int32_t code) { mvActivation = code; }
  void setBias(double b) { mvBias = b; }
  void setThreshold(double t) { mvThreshold = t; }
  double getThreshold() const { return mvThreshold; }
  void setRadialBasisFactor(double f) { mvFactor = f; }
  double getRadialBasisFactor() const { return mvFactor; }
  void setLogAltitude(double a) { mvLogAltitude = a; }
  int32_t getNumberOfConnections() const { return static_cast<int32_t>(mvSources.size()); }

 private:
  double mvOutput = 0.0;
  std::vector<const double*> mvSources;
  std::vector<double> mvWeights;
  int32_t mvActivation = QRX_AF_LOGISTIC;
  double mvBias = 0.0;
  QRXString mvId;
  double mvThreshold = kQRXNeuralUnset;
  double mvFactor = 1.0;
  double mvLogAltitude = kQRXNeuralUnset;
};

class QRX_EXPORT QRXBackpropagationNetwork {
 public:
  enum normalizationMethod : int32_t { none = 0, simplemax = 1, softmax = 2 };
  enum Function : int32_t { unknown = 0, regression = 1, classification = 2 };

  QRXBackpropagationNetwork() = default;
  ~QRXBackpropagationNetwork();
  QRXBackpropagationNetwork(const QRXBackpropagationNetwork&) = delete;
  QRXBackpropagationNetwork& operator=(const QRXBackpropagationNetwork&) = delete;

  // 0, or -2 after one message (4470 to 4493).
  short loadPMML(const QRXDMemData& pmml, const QRXLangContext* context);
  void clear();

  short findNeuronInLayer(const QRXString& id, int32_t layer, int32_t& index) const;
  short findNeuron(const QRXString& id, int32_t& layer, int32_t& index) const;

  // 0 scored, 1 dropped (every input missing), -2 after 4471 or 4487.
  short scoreRecord();
  short setClassificationResult(QRXClaScoringResult* result, const std::vector<QRXString>& labels);
  short setRegressionResult(QRXRegScoringResult* result);
  std::vector<QRXString> getClassLabels() const;

  int32_t getFunction() const { return mvFunction; }
  QRXArray<QRXField*>* getActiveFields() const { return mvActiveFields; }
  int isCompatible() const { return mvCompatibility; }
  int hasDerivedFieldInputs() const { return mvDerivedInputs; }
  int32_t getNumberOfLayers() const { return static_cast<int32_t>(mvLayers.size()); }
  int32_t getLayerSize(int32_t layer) const {
    return static_cast<int32_t>(mvLayers[static_cast<size_t>(layer)].size());
  }
  const QRXNeuron& getNeuron(int32_t layer, int32_t index) const {
    return mvLayers[static_cast<size_t>(layer)][static_cast<size_t>(index)];
  }
  int32_t getLayerNormalization(int32_t layer) const {
    return mvLayerNormalizations[static_cast<size_t>(layer)];
  }
  int32_t getPredictedClass() const { return mvPredictedClass; }
  double getWinnerValue() const { return mvWinnerValue; }
  double getPredictedValue() const { return mvPredictedValue; }
  int32_t getNumberOfInputs() const { return static_cast<int32_t>(mvInputs.size()); }
  const QRXOutputNode& getOutputNode() const { return mvOutputNode; }
  const std::vector<double>& getPriorProbabilities() const { return mvPriors; }
  const std::vector<double>& getPriorWeights() const { return mvPriorWeights; }
  const std::vector<double>& getClassValues() const { return mvClassValues; }

 private:
  short readPMML21(QRXDOMDocument& doc);
  short readPMML20(QRXDOMDocument& doc);
  short readPMML11(QRXDOMDocument& doc);
  // Normalizing readers: inputs, neurons, connections and outputs.
  short readNormalizingNetwork(QRXDOMDocument& doc, const xercesc::DOMElement* network, int v11,
                               const QRXArray<QRXField*>* active);
  short allocateLayers(const std::vector<int32_t>& sizes);
  short readConnections(QRXDOMDocument& doc, const xercesc::DOMElement* element, int32_t layer,
                        QRXNeuron& neuron, int required);
  // The Con elements of every Neuron of the layers (network layers 1 on).
  short readAllConnections(QRXDOMDocument& doc, const std::vector<const xercesc::DOMElement*>& layers,
                           int required);
  // The NeuralOutput elements (4470 without any).
  short neuralOutputs(QRXDOMDocument& doc, const xercesc::DOMElement* network,
                      std::vector<const xercesc::DOMElement*>& out);
  // The network's default activation (4470 absent, 4477 unknown).
  short networkActivation(QRXDOMDocument& doc, const xercesc::DOMElement* network, int32_t& code);
  // The neuron for a connection's source or an output: the layer below
  // first, then every layer from 0 up.
  const QRXNeuron* lookUp(const QRXString& id, int32_t below) const;
  short readTargets(QRXDOMDocument& doc, const xercesc::DOMElement* network);
  short applyLayerNormalization(size_t layer);
  short decideClass();
  void traceActivations() const;

  std::vector<QRXNeuralInput> mvInputs;
  QRXOutputNode mvOutputNode;
  int32_t mvDerivedInputs = 0;
  std::vector<QRXField*> mvInputFields;
  std::vector<const double*> mvOutputValues;
  std::vector<QRXString> mvClassLabels;
  std::vector<double> mvPriors;
  std::vector<double> mvPriorWeights;
  int32_t mvUsePriorWeights = 0;
  const double* mvOutputValue = nullptr;
  std::unique_ptr<QRXNormalization> mvOutputNormalization;
  double mvDefaultValue = kQRXNeuralUnset;
  int32_t mvOrdinal = 0;
  std::vector<QRXField*> mvRawInputFields;
  int32_t mvPredictedClass = -1;
  double mvWinnerValue = -1.0;
  double mvPredictedValue = kQRXNeuralUnset;
  std::vector<std::vector<QRXNeuron>> mvLayers;
  std::vector<int32_t> mvLayerNormalizations;
  int32_t mvOwnsActiveFields = 0;
  QRXArray<QRXField*>* mvActiveFields = nullptr;
  int32_t mvScored = 0;
  int32_t mvCompatibility = 0;
  QRXDBasicDescrStatsResult mvStatistics;
  int32_t mvFunction = unknown;

  // Found once at load: the field that feeds input j (normalizing mode; null
  // when the model names no such active field), and the class values of a
  // record (derived-field classification) worked on in place.
  std::vector<QRXField*> mvFieldOfInput;
  std::vector<double> mvClassValues;
  int32_t mvReplaced = 0;
};

#endif
