// The neural mining agents of the V6 neural results and what ties them to
// their mining result: the model adapters (input normalizations, the
// network, the PMML writer), the neural results with their
// "X-QRXCheckSection" extension, and the converters of V6 neural result
// files into PMML.
//
// A V6 neural result file is the mining result in the V6 result format,
// followed at once by the trained agent's text. An agent text that lacks
// the "Import" object or the agent's network, or whose network is of the
// other kind, is refused with 4002 before anything is written; a writer
// that fails removes the file it began.
//
// Ownership: an agent owns its adapter, which owns the result.
// Thread safety: one thread at a time per agent; messages go through the
// calling thread's message instance.
#ifndef QRX_NEURAL_AGENTS_H
#define QRX_NEURAL_AGENTS_H

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXDClassificationResult.h"
#include "QRXDClusteringResult.h"
#include "QRXDPredictionResult.h"
#include "QRXInNormalizeFilter.h"
#include "QRXNumericFieldTypes.h"
#include "TRVAgent.h"
#include "qrxexport.h"

class BackPropNetwork;
class ImportFilter;
class KohonenMapNetwork;
struct QRXDMemData;
class QRXDNormalizedField;
class QRXDOMDocument;
class QRXField;
struct QRXLangContext;
class QRXDataInput;
class QRXInSampleFilter;
class QRXUXMLostream;

// The agents' outlier code of a result's or field's treatment.
QRX_EXPORT int32_t qrxNeuralAgentOutliers(QRX_OutlierTreatment treatment);

class QRX_EXPORT QRXNeuralModelAdapter {
 public:
  // The adapter owns the result.
  QRXNeuralModelAdapter(NeuralMiningAgent* agent, QRXDResult* result);
  virtual ~QRXNeuralModelAdapter();
  QRXNeuralModelAdapter(const QRXNeuralModelAdapter&) = delete;
  QRXNeuralModelAdapter& operator=(const QRXNeuralModelAdapter&) = delete;

  // -2 here; the adapters of the agents write their model.
  virtual short writeModel(QRXUXMLostream& out);
  virtual TRVObject* getNetwork() = 0;

  // Keeps the fields (not owned) and the flags; 1.
  int setupFieldLists(const std::vector<QRXField*>& inputs, int oneOfN, QRXField* target = nullptr,
                      int targetFlag = 0);
  // The result's numeric fields with a usage indicator of 0 or more, then
  // its categorical fields with one of 0 or more.
  static std::vector<QRXField*> modelFieldList(const QRXDResult& result);
  // New normalizations of the input vector in unit order (the caller owns
  // the array and its elements): one per numeric field and per categorical
  // field of at most two categories, one per category (last first) else.
  QRXArray<QRXDNormalizedField*>* newInputNormalizations() const;
  int32_t getNumInputNormalizations() const;

  void setImport(ImportFilter* import) { mvImport = import; }
  ImportFilter* getImport() const { return mvImport; }
  void setNetworkObject(TRVObject* network) { mvNetwork = network; }
  void setOutlierTreatment(int32_t treatment) { mvOutlierTreatment = treatment; }
  int32_t getOutlierTreatment() const { return mvOutlierTreatment; }
  int getOneOfN() const { return mvOneOfN; }
  QRXDResult* getResult() const { return mvResult.get(); }
  // With 1 the NeuralNetwork document ends with the result's footer
  // extensions (the agent's text), so that an agent can be restored from
  // it; the converters write none.
  void setWriteAgentText(int flag) { mvWriteAgentText = flag; }
  const std::vector<QRXField*>& getInputFields() const { return mvInputs; }

 protected:
  // Appends the normalizations of one field (inputs: 0 .. 1).
  void appendNormalizations(const QRXField& field, QRXArray<QRXDNormalizedField*>& out) const;

  NeuralMiningAgent* mvAgent;
  std::unique_ptr<QRXDResult> mvResult;
  ImportFilter* mvImport = nullptr;
  TRVObject* mvNetwork = nullptr;
  std::vector<QRXField*> mvInputs;
  QRXField* mvTarget = nullptr;
  int mvOneOfN = 1;
  int mvTargetFlag = 0;
  int mvWriteAgentText = 0;
  int32_t mvOutlierTreatment = QRX_NAO_VALID_VALUES;
};

class QRX_EXPORT QRXNeuralClusteringAdapter : public QRXNeuralModelAdapter {
 public:
  QRXNeuralClusteringAdapter(NeuralMiningAgent* agent, QRXDClusteringResult* result);
  // The cluster centres from the map's live units (or all units), then the
  // clustering result's PMML writer; -2 when the clusters match neither.
  short writeModel(QRXUXMLostream& out) override;
  TRVObject* getNetwork() override { return mvNetwork; }

 private:
  QRXDClusteringResult* clustering() const {
    return static_cast<QRXDClusteringResult*>(mvResult.get());
  }
};

// "Extension" with "X-QRXCheckSection": the agent's text in a CDATA section
// (the writer splits a "]]>" of a name over two sections).
QRX_EXPORT short qrxWriteNeuralCheckSection(QRXUXMLostream& out, NeuralMiningAgent& agent);

// A mining result tied to its neural agent and adapter: its footer
// extensions carry the agent's text (none before it is tied).
template <class Result>
class QRX_EXPORT QRXNeuralResult : public Result {
 public:
  using Result::Result;
  void setAdapter(QRXNeuralModelAdapter* adapter, NeuralMiningAgent* agent) {
    mvAdapter = adapter;
    mvAgent = agent;
  }
  short writePMMLFooterExtensions(QRXUXMLostream& out) override {
    return mvAgent != nullptr ? qrxWriteNeuralCheckSection(out, *mvAgent) : 0;
  }

 private:
  QRXNeuralModelAdapter* mvAdapter = nullptr;
  NeuralMiningAgent* mvAgent = nullptr;
};

// A clustering result whose footer extensions carry its agent's text.
class QRX_EXPORT QRXNeuralClusteringResult : public QRXNeuralResult<QRXDClusteringResult> {
 public:
  QRXNeuralClusteringResult() = default;
  QRXNeuralClusteringResult(short& rc, std::istream& in, const char* path)
      : QRXNeuralResult(rc, in, path) {}
};

// Classification and value prediction results of the neural agents: their
// footer extensions carry the agent's text, and they read their model
// description from a NeuralNetwork document.
class QRX_EXPORT QRXNeuralClassificationResult
    : public QRXNeuralResult<QRXDClassificationResult> {
 public:
  QRXNeuralClassificationResult() { setResultType(QRX_RT_NEURAL_CLASSIF); }
  QRXNeuralClassificationResult(short& rc, std::istream& in, const char* path)
      : QRXNeuralResult(rc, in, path) {}
  // Data dictionary, mining schema and model statistics of the document's
  // one "NeuralNetwork", its model name and the predicted field (usage
  // -6, else -2). 0, or -2 (the readers' messages; none for a document
  // without the network or the predicted field).
  short readNeuralModelInfo(QRXDOMDocument& document);
};

class QRX_EXPORT QRXNeuralPredictionResult : public QRXNeuralResult<QRXDPredictionResult> {
 public:
  QRXNeuralPredictionResult() { setResultType(QRX_RT_NEURAL_PREDICTION); }
  QRXNeuralPredictionResult(short& rc, std::istream& in, const char* path)
      : QRXNeuralResult(rc, in, path) {}
  // As the classification result's; the predicted field has usage -2.
  short readNeuralModelInfo(QRXDOMDocument& document);
};

class QRX_EXPORT SegmentationAgent : public NeuralMiningAgent {
 public:
  explicit SegmentationAgent(const char* name = "SegmentationAgent");
  ~SegmentationAgent() override;
  QRXNeuralModelAdapter* getModelAdapter() override { return mvAdapter.get(); }

  // The V6 result file, then the agent's text behind it; 0, or -2 (4405
  // for a result that cannot be read, 4002 for an agent text that cannot).
  short readV6ResultFile(const char* path);
  short readV6Result(std::istream& in, const char* fileName);
  // Restores the agent behind the result and ties both to a new adapter,
  // which takes the result; 0 or -2.
  short restoreWithResult(QRXNeuralClusteringResult* result, std::istream& in);
  // The clustering model of the document, and the agent from its
  // "X-QRXCheckSection" (numbers read in the classic form whatever the
  // locale). The parse's status, -2 with 4405 for a model that cannot be
  // read, or that of restoreWithResult (4002 without the section).
  short restoreFromPMML(const QRXDMemData& pmml, const QRXLangContext* context);

  KohonenMapNetwork* getNetwork() const;

  // Trains a new map and import object, which replace the agent's objects,
  // on the records of the source: "inputs rows columns" from the import
  // object's input units and the settings, then the epochs. 0, or the
  // status of the architecture (4201, 4451) or of the input chain.
  struct TrainingSettings {
    int squareMap = 0;
    int32_t clusters = 9;
    int32_t epochs = 10;
    int32_t rows = 3, columns = 3;
    int32_t outlierTreatment = QRX_NAO_VALID_VALUES;
    // 0: inputs are not normalized and may have at most 2 categories (4442).
    int oneOfN = 1;
    // With 1 the first epoch keeps the records in a look-aside buffer (in
    // the directory, else the temporary directory) that later epochs read.
    int lookaside = 0;
    std::string lookasideDirectory;
  };
  short train(QRXDataInput& source, const std::vector<QRXField*>& inputs,
              const TrainingSettings& settings);
  // The map trained last as a PMML ClusteringModel named modelName in the
  // file: one cluster per unit of the map, named by its number from 1,
  // its centre the unit's weights, through the clustering adapter over the
  // inputs (with their statistics, as training had them) and the agent's
  // text behind it. 0, or -2 after a message (4002 without a trained map,
  // 4455 without a model name, 4457 for a failure that raised none).
  short writeTrainedModel(const std::vector<QRXField*>& inputs, const char* modelName,
                          const char* pmmlFileName);

  // The statistics of the descriptive statistics result in the file
  // handed to the fields of the same names (checkFieldsForStatistic). Its
  // status, or -2 with 4405 when the file holds no such result.
  short loadInputStatistics(const char* fileName, const std::vector<QRXField*>& fields);

  static const char* kindName() { return "SegmentationAgent"; }
  static const char* networkName() { return "KMapNetwork"; }

 private:
  // The steps of train, which adds a message to a failure that raised none.
  short trainMap(QRXDataInput& source, const std::vector<QRXField*>& inputs,
                 const TrainingSettings& settings);
  short writeMap(const std::vector<QRXField*>& inputs, const char* modelName, const char* pmmlFileName);

  std::unique_ptr<QRXNeuralClusteringAdapter> mvAdapter;
  // How the last training read its inputs, for writing its map.
  int mvTrainedOneOfN = 1;
  int32_t mvTrainedOutliers = QRX_NAO_VALID_VALUES;
};

// The adapter of the classification and value prediction agents: a PMML
// 2.1 NeuralNetwork from the back-propagation network.
class QRX_EXPORT QRXNeuralNetworkAdapter : public QRXNeuralModelAdapter {
 public:
  QRXNeuralNetworkAdapter(NeuralMiningAgent* agent, QRXDResult* result, int regression);
  short writeModel(QRXUXMLostream& out) override;
  TRVObject* getNetwork() override { return mvNetwork; }
  void setPredictedField(QRXField* field) { mvPredicted = field; }
  QRXField* getPredictedField() const { return mvPredicted; }
  // New normalizations of the target: the numeric target's one (0.1 to
  // 0.9), or one per category, last first.
  QRXArray<QRXDNormalizedField*>* newTargetNormalizations() const;

 private:
  short writeLayers(QRXUXMLostream& out, const QRXArray<QRXDNormalizedField*>& inputs,
                    const QRXArray<QRXDNormalizedField*>& targets) const;

  int mvRegression;
  QRXField* mvPredicted = nullptr;
};

// ClassificationAgent and ValuePredictionAgent: the agents of V6 neural
// classification and value prediction results, with a BackPropNetwork
// named "ClassificationNetwork" or "PredictionNetwork", and their training.
class QRX_EXPORT NeuralNetworkAgent : public NeuralMiningAgent {
 public:
  ~NeuralNetworkAgent() override;
  QRXNeuralModelAdapter* getModelAdapter() override { return mvAdapter.get(); }

  // As SegmentationAgent; numeric fields get the middle of their limits as
  // the replacement of missing values.
  short readV6ResultFile(const char* path);
  short readV6Result(std::istream& in, const char* fileName);
  short restoreWithResult(QRXDResult* result, std::istream& in);
  // As SegmentationAgent's, from a NeuralNetwork document; a
  // classification agent's import object then codes its target one of N.
  short restoreFromPMML(const QRXDMemData& pmml, const QRXLangContext* context);
  // The converter's steps after reading: field lists, then the PMML file;
  // with agentText the document ends with the agent's text.
  short convertTo(const char* pmmlFileName, int agentText = 0);

  BackPropNetwork* getNetwork() const;
  // The network trained last (null before).
  BackPropNetwork* getTrainedNetwork() const;
  const char* kindName() const { return mvKind; }
  const char* networkName() const { return mvNetworkName; }

  // How a training run is set up: no operation of the library sets these,
  // the caller hands them to train.
  struct TrainingSettings {
    int32_t searchPasses = 5;
    int32_t maxEpochs = 100;
    std::string positiveClass;  // classification only
    double errorFactor = 1.0;
    int autoLearn = 1;
    int searchArchitecture = 1;
    int32_t hidden1 = 0, hidden2 = 0, hidden3 = 0;
    double learnRate = 0.1, momentum = 0.9;
    // Percent: classification, the test records classified right and
    // wrong; value prediction, 100 (1 - average error) and 100 times the
    // largest error of a test record, on the target's 0.1 to 0.9.
    double desiredAccuracy = 90.0;
    double maxError = 10.0;
    int computeSensitivity = 0;
    int32_t feedbackType = 0;
    // Every n-th record is a test record (0: all records train and test).
    int32_t testEvery = 4;
    int32_t outlierTreatment = QRX_NAO_VALID_VALUES;
    // 0: inputs are not normalized and may have at most 2 categories (4442).
    int oneOfN = 1;
    // With 1 the first pass keeps the records in a look-aside buffer (in
    // the directory, else the temporary directory) that later passes read.
    int lookaside = 0;
    std::string lookasideDirectory;
    int verbose = 0;
  };

  // The hidden sizes of the five candidates for I inputs and O outputs.
  static void candidateHiddenSizes(int32_t inputs, int32_t outputs, int32_t hidden1[5],
                                   int32_t hidden2[5]);
  // One epoch of the import object and the networks over the source's
  // records with a target value: 0, or -1 when an object fails.
  static int32_t runEpoch(QRXDataInput& source, ImportFilter& import,
                          const std::vector<BackPropNetwork*>& networks, const QRXField* target);

 protected:
  NeuralNetworkAgent(const char* name, const char* kind, const char* network, int regression);

  // Replaces the agent's objects by an import object over the fields,
  // searches the architecture among five candidates (or takes the
  // settings' one) and trains it until the test records reach the desired
  // accuracy. A numeric input with a single value is left out, with
  // warning 4458, also from the written model. 1 converged, 0 not, or a
  // negative status after a message (4452 without a target, 4453 for a
  // value prediction over a target that is not numeric, 4459 when no input
  // is left, 4457 for a failure that raised none of its own).
  short trainNetwork(QRXDataInput& source, const std::vector<QRXField*>& inputs, QRXField* target,
                     const TrainingSettings& settings, double tolerance);
  // The trained model as a PMML file, converted as a V6 result of the
  // fields (their statistics as training found them, the target
  // predicted) and the agent's objects would be, ending with the agent's
  // text. 0, or -2 after a message (4002 without the import object or the
  // network, 4452 without a target, 4455 without a model name, 4457 for a
  // failure that raised none of its own).
  short writeTrainedNetwork(const std::vector<QRXField*>& inputs, QRXField* target,
                            const char* modelName, const char* pmmlFileName);

 private:
  // The steps of trainNetwork and writeTrainedNetwork, which add a message
  // to a failure that raised none.
  short trainSearched(QRXDataInput& source, const std::vector<QRXField*>& inputs, QRXField* target,
                      const TrainingSettings& settings, double tolerance);
  short writeNetwork(const std::vector<QRXField*>& inputs, QRXField* target, const char* modelName,
                     const char* pmmlFileName);
  short trainToConvergence(BackPropNetwork& net, const TrainingSettings& settings);
  void learningSettings(BackPropNetwork& net, const TrainingSettings& settings, double tolerance) const;
  // The measures the stopping rules compare (see TrainingSettings).
  double accuracyOf(BackPropNetwork& net) const;
  double errorOf(BackPropNetwork& net) const;

  const char* mvKind;
  const char* mvNetworkName;
  int mvRegression;
  std::unique_ptr<QRXNeuralNetworkAdapter> mvAdapter;
  QRXDataInput* mvCurrent = nullptr;
  QRXInSampleFilter* mvSample = nullptr;
  ImportFilter* mvTrainingImport = nullptr;
  QRXField* mvTrainingTarget = nullptr;
  // The inputs of the last training that held one value and were left out.
  std::vector<QRXField*> mvUnusedInputs;
};

class QRX_EXPORT ClassificationAgent : public NeuralNetworkAgent {
 public:
  explicit ClassificationAgent(const char* name = "ClassificationAgent")
      : NeuralNetworkAgent(name, "ClassificationAgent", "ClassificationNetwork", 0) {}

  // The training of NeuralNetworkAgent with the target coded one of N and
  // the tolerance 0.2; the network is "ClassificationNetwork".
  short train(QRXDataInput& source, const std::vector<QRXField*>& inputs, QRXField* target,
              const TrainingSettings& settings) {
    return trainNetwork(source, inputs, target, settings, 0.2);
  }
  short writeTrainedModel(const std::vector<QRXField*>& inputs, QRXField* target,
                          const char* modelName, const char* pmmlFileName) {
    return writeTrainedNetwork(inputs, target, modelName, pmmlFileName);
  }
};

class QRX_EXPORT ValuePredictionAgent : public NeuralNetworkAgent {
 public:
  explicit ValuePredictionAgent(const char* name = "ValuePredictionAgent")
      : NeuralNetworkAgent(name, "ValuePredictionAgent", "PredictionNetwork", 1) {}

  struct TrainingSettings : NeuralNetworkAgent::TrainingSettings {
    TrainingSettings() {
      desiredAccuracy = 95.0;
      maxError = 20.0;
    }
    // Errors of an output within it teach nothing.
    double tolerance = 0.01;
  };
  // The training of NeuralNetworkAgent on the numeric target normalized
  // onto 0.1 to 0.9, one output unit; the network is "PredictionNetwork".
  short train(QRXDataInput& source, const std::vector<QRXField*>& inputs, QRXField* target,
              const TrainingSettings& settings) {
    return trainNetwork(source, inputs, target, settings, settings.tolerance);
  }
  short writeTrainedModel(const std::vector<QRXField*>& inputs, QRXField* target,
                          const char* modelName, const char* pmmlFileName) {
    return writeTrainedNetwork(inputs, target, modelName, pmmlFileName);
  }

  // The interval limits l0 .. ln-1 and their values, the agent's own.
  void setIntervals(const std::vector<double>& limits, const std::vector<int32_t>& values);
  // The first i from 0 to n - 2 with x <= l(i+1), else n - 2; the value of
  // that interval (0 outside the values).
  int32_t intervalValue(double x, int32_t& index) const;

 private:
  std::vector<double> mvLimits;
  std::vector<int32_t> mvValues;
};

// V6 neural result files into PMML files: 0, or -2.
QRX_EXPORT short qrxNeuralClusterConvertV6(const char* v6FileName, const char* pmmlFileName);
QRX_EXPORT short qrxNeuralClassConvertV6(const char* v6FileName, const char* pmmlFileName);
QRX_EXPORT short qrxNeuralPredictConvertV6(const char* v6FileName, const char* pmmlFileName);

#endif
