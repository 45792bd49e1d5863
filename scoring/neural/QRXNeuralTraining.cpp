// Training of the neural mining agents: the Kohonen map of the segmentation
// agent, the architecture search and the training to convergence of the
// classification agent, and the value prediction agent's interval lookup.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BackPropNetwork.h"
#include "KohonenMapNetwork.h"
#include "QRXDClassificationResult.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNeuralAgents.h"
#include "QRXNeuralCommon.h"
#include "QRXNumericField.h"
#include "QRXSampleFilter.h"
#include "TRVFilter.h"

namespace {

constexpr int32_t kNeuralTooManyCategories = 4442;

// Every input that is not numeric may have at most 2 categories without
// one-of-N coding (4442).
short neuralCheckCategories(const std::vector<QRXField*>& inputs, int oneOfN) {
  if (oneOfN) return 0;
  for (const QRXField* f : inputs) {
    if (f->isNumeric() || f->getNbValues() <= 2) continue;
    const std::string n = std::to_string(f->getNbValues());
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kNeuralTooManyCategories, f->getName(),
                             n.c_str());
  }
  return 0;
}

// A temporary file of our own (mkstemp), removed by the destructor.
struct NeuralTempFile {
  NeuralTempFile() {
    const char* dir = std::getenv("TMPDIR");
    path = std::string(dir != nullptr && *dir ? dir : "/tmp") + "/QRXbestnetXXXXXX";
    const int fd = ::mkstemp(&path[0]);
    if (fd < 0)
      path.clear();
    else
      ::close(fd);
  }
  ~NeuralTempFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
  NeuralTempFile(const NeuralTempFile&) = delete;
  NeuralTempFile& operator=(const NeuralTempFile&) = delete;
  std::string path;
};

// Reading starts again at the first record.
short neuralRewind(QRXDataInput* source) {
  const QRX_State state = source->getState();
  return state == QRX_ST_OPEN || state == QRX_ST_END ? source->rewind() : source->open();
}

// The chain record source -> normalizing filter -> sample split that the
// epochs read; owned by the training run.
struct NeuralInputChain {
  std::unique_ptr<QRXInNormalizeFilter> normalize;
  std::unique_ptr<QRXInSampleFilter> sample;
  QRXDataInput* current = nullptr;

  short build(QRXDataInput& source, const std::vector<QRXField*>& inputs, QRXField* target,
              int useTarget, int32_t outliers, int32_t testEvery) {
    normalize.reset(new QRXInNormalizeFilter(&source));
    normalize->setOutlierTreatment(outliers);
    normalize->setup(inputs, 1, target, useTarget);
    current = normalize.get();
    if (testEvery > 0) {
      sample.reset(new QRXInSampleFilter(current, nullptr));
      const short rc = sample->setSampleEveryNth(testEvery);
      if (rc < 0) return rc;
      current = sample.get();
    }
    return current->open();
  }
  short rewind() { return neuralRewind(current); }
};

}  // namespace

// --- segmentation ------------------------------------------------------------------------

short SegmentationAgent::train(QRXDataInput& source, const std::vector<QRXField*>& inputs,
                               const TrainingSettings& settings) {
  clearObjects();
  NeuralInputChain chain;
  short rc = chain.build(source, inputs, nullptr, 0, settings.outlierTreatment, 0);
  if (rc < 0) return rc;
  qrxNeuTrace(QRXTRC_BASIC, "Training the neural network ");
  int32_t rows = settings.rows, columns = settings.columns;
  if (settings.squareMap)
    rows = columns = static_cast<int32_t>(std::sqrt(static_cast<double>(settings.clusters)));
  auto* import = new ImportFilter("Import");
  import->setup(inputs, 1, nullptr);
  auto* map = new KohonenMapNetwork(networkName());
  map->inputBufferLink().borrow(&import->getOutputBuffer());
  const std::string architecture = std::to_string(import->getNumInputUnits()) + ' ' +
                                   std::to_string(rows) + ' ' + std::to_string(columns);
  qrxNeuTraceParts(QRXTRC_BASIC, "Creating Kohonen Map with architecture : ", architecture);
  const int32_t status = map->setNetArchitecture(architecture);
  if (status != 0) {
    delete import;
    delete map;
    return static_cast<short>(status);
  }
  map->maxNumEpochs().setValue(settings.epochs);
  map->initialize();
  if (!addObject(import)) {
    delete map;
    return -2;
  }
  if (!addObject(map)) return -2;
  for (int32_t i = 1; i <= settings.epochs; ++i) {
    if (i > 1 && (rc = chain.rewind()) < 0) return rc;
    import->beginEpoch();
    map->beginEpoch();
    while (chain.current->getNextRecord()) {
      import->process();
      map->process();
    }
    import->endEpoch();
    map->endEpoch();
  }
  qrxNeuTraceParts(QRXTRC_BASIC, "Number of Epochs = ", map->epochCount().getValue());
  return 0;
}

// --- classification ------------------------------------------------------------------------

BackPropNetwork* NeuralNetworkAgent::getTrainedNetwork() const {
  return dynamic_cast<BackPropNetwork*>(getTRVObject(mvNetworkName));
}

void ClassificationAgent::candidateHiddenSizes(int32_t inputs, int32_t outputs, int32_t hidden1[5],
                                               int32_t hidden2[5]) {
  const int32_t d = inputs + outputs;
  const int32_t e = d < 100 ? 2 : d < 200 ? 4 : 6;
  const bool large = d >= 15;
  hidden1[0] = 0;
  hidden1[1] = inputs < outputs ? inputs : outputs;
  hidden1[2] = large ? d / (2 * e) : d;
  hidden1[3] = large ? d / e : 2 * d;
  hidden1[4] = large ? d / (2 * e) : d / e;
  for (int i = 0; i < 5; ++i) hidden2[i] = 0;
  hidden2[4] = outputs;
}

int32_t ClassificationAgent::runEpoch(QRXDataInput& source, ImportFilter& import,
                                      const std::vector<BackPropNetwork*>& networks,
                                      const QRXField* target) {
  if (import.beginEpoch() != 0) return -1;
  for (BackPropNetwork* n : networks)
    if (n->beginEpoch() != 0) return -1;
  while (source.getNextRecord()) {
    if (target != nullptr && !target->isValidValue()) continue;
    if (import.process() != 0) return -1;
    for (BackPropNetwork* n : networks)
      if (n->process() != 0) return -1;
  }
  if (import.endEpoch() != 0) return -1;
  bool again = true;
  while (again) {
    again = false;
    for (BackPropNetwork* n : networks) {
      const int32_t rc = n->endEpoch();
      if (rc == 99)
        again = true;
      else if (rc != 0)
        return -1;
    }
  }
  return 0;
}

void ClassificationAgent::learningSettings(BackPropNetwork& net, const TrainingSettings& settings) const {
  if (!settings.positiveClass.empty() && mvTrainingTarget != nullptr) {
    const int32_t c = trvSetFieldFromText(*mvTrainingTarget, settings.positiveClass.c_str());
    if (c >= 0) net.setErrorFactor(net.numOutputs().getValue() - c - 1, settings.errorFactor);
  }
  net.tolerance().setValue(0.2);
  if (settings.autoLearn) {
    net.adaptLearnRate().setValue(1);
    net.learnRate().setValue(0.02);
    net.momentum().setValue(0.9);
  } else {
    net.adaptLearnRate().setValue(0);
    net.learnRate().setValue(settings.learnRate);
    net.momentum().setValue(settings.momentum);
  }
  net.epochUpdates().setValue(0);
  net.computeSensitivity().setValue(settings.computeSensitivity);
}

short ClassificationAgent::train(QRXDataInput& source, const std::vector<QRXField*>& inputs,
                                 QRXField* target, const TrainingSettings& settings) {
  short rc = neuralCheckCategories(inputs, 1);
  if (rc < 0) return rc;
  clearObjects();
  NeuralInputChain chain;
  // The chain lives as long as this run: the members that point into it
  // are reset on every way out.
  struct Reset {
    ClassificationAgent& a;
    ~Reset() {
      a.mvCurrent = nullptr;
      a.mvSample = nullptr;
      a.mvTrainingImport = nullptr;
      a.mvTrainingTarget = nullptr;
    }
  } reset{*this};
  if ((rc = chain.build(source, inputs, target, 0, settings.outlierTreatment, settings.testEvery)) < 0)
    return rc;
  mvCurrent = chain.current;
  mvSample = chain.sample.get();
  mvTrainingTarget = target;
  auto* import = new ImportFilter("Import");
  import->setup(inputs, 1, target);
  import->setTargetOneOfN(1);
  if (!addObject(import)) return -2;
  mvTrainingImport = import;
  const int32_t in = import->getNumInputUnits(), out = import->getNumTargetUnits();

  std::vector<std::unique_ptr<BackPropNetwork>> candidates;
  auto connected = [&](const std::string& name) {
    std::unique_ptr<BackPropNetwork> net(new BackPropNetwork(name.c_str()));
    net->inputBufferLink().borrow(&import->getOutputBuffer());
    return net;
  };
  std::unique_ptr<BackPropNetwork> winner;
  if (settings.searchArchitecture) {
    int32_t h1[5], h2[5];
    candidateHiddenSizes(in, out, h1, h2);
    std::vector<BackPropNetwork*> all;
    for (int i = 0; i < 5; ++i) {
      const std::string name = "Network" + std::to_string(i + 1);
      qrxNeuTraceParts(QRXTRC_BASIC, "Creating Back Propagation Network ", name);
      candidates.push_back(connected(name));
      const int32_t status =
          candidates.back()->setNetArchitecture(in, h1[i], h2[i], 0, out, settings.feedbackType);
      if (status != 0) return static_cast<short>(status);
      qrxNeuTraceParts(QRXTRC_BASIC, "    Network Arch. ", candidates.back()->architecture().getValue());
      learningSettings(*candidates.back(), settings);
      candidates.back()->mode().setValue(TRVNetwork::TRAIN);
      all.push_back(candidates.back().get());
    }
    if (mvSample != nullptr) mvSample->setComplementBehavior(1);
    for (int32_t pass = 0; pass < settings.searchPasses; ++pass) {
      if ((rc = chain.rewind()) < 0) return rc;
      runEpoch(*mvCurrent, *import, all, target);
    }
    if (mvSample != nullptr) mvSample->setComplementBehavior(0);
    if ((rc = chain.rewind()) < 0) return rc;
    for (BackPropNetwork* n : all) n->mode().setValue(TRVNetwork::APPLY_PROTOTYPE);
    runEpoch(*mvCurrent, *import, all, target);
    size_t best = 0;
    double bestError = 100.0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (settings.verbose)
        qrxNeuTraceParts(QRXTRC_BASIC, "Epoch ", all[i]->epochCount().getValue(), "  Arch <",
                         all[i]->architecture().getValue(), " ", all[i]->percentCorrect().getValue(), "/",
                         all[i]->percentIncorrect().getValue(), "> = AvgRMSErr ",
                         all[i]->aveRMSError().getValue());
      if (all[i]->aveRMSError().getValue() < bestError) {
        bestError = all[i]->aveRMSError().getValue();
        best = i;
      }
    }
    winner = std::move(candidates[best]);
    candidates.clear();
  } else {
    winner = connected(networkName());
    const int32_t status = winner->setNetArchitecture(in, settings.hidden1, settings.hidden2,
                                                      settings.hidden3,
                                                      out, settings.feedbackType);
    if (status != 0) return static_cast<short>(status);
    qrxNeuTraceParts(QRXTRC_BASIC, "Created BackProp Network with architecture: ",
                     winner->architecture().getValue());
    learningSettings(*winner, settings);
  }
  winner->setName(networkName());
  BackPropNetwork& net = *winner;
  if (!addObject(winner.release())) return -2;
  return trainToConvergence(net, settings);
}

short ClassificationAgent::trainToConvergence(BackPropNetwork& net, const TrainingSettings& settings) {
  NeuralTempFile best;
  if (best.path.empty()) return -2;
  qrxNeuTraceParts(QRXTRC_BASIC, "Temporary best network filename = ", best.path);
  net.saveToFile(best.path.c_str());
  double bestAccuracy = net.percentCorrect().getValue();
  qrxNeuTraceParts(QRXTRC_BASIC, "Saving best net with score = ", bestAccuracy);
  const std::vector<BackPropNetwork*> one{&net};
  double accuracy = 0, error = 100, previous = 0;
  int32_t epochs = 0, stall = 0;
  short rc = 0;
  do {
    if (mvSample != nullptr) mvSample->setComplementBehavior(1);
    net.mode().setValue(TRVNetwork::TRAIN);
    for (int k = 0; k < 5; ++k) {
      if ((rc = neuralRewind(mvCurrent)) < 0) return rc;
      runEpoch(*mvCurrent, *mvTrainingImport, one, mvTrainingTarget);
    }
    if (mvSample != nullptr) mvSample->setComplementBehavior(0);
    if ((rc = neuralRewind(mvCurrent)) < 0) return rc;
    net.mode().setValue(TRVNetwork::APPLY_PROTOTYPE);
    runEpoch(*mvCurrent, *mvTrainingImport, one, mvTrainingTarget);
    accuracy = net.percentCorrect().getValue();
    error = net.percentIncorrect().getValue();
    epochs = net.epochCount().getValue();
    if (accuracy > bestAccuracy) {
      net.saveToFile(best.path.c_str());
      bestAccuracy = accuracy;
      qrxNeuTraceParts(QRXTRC_BASIC, "Saving best network with score = ", bestAccuracy);
      stall = 0;
    } else {
      ++stall;
    }
    if (bestAccuracy > accuracy && accuracy <= 0.99 * previous && stall > 5 &&
        2 * accuracy > settings.desiredAccuracy) {
      qrxNeuTraceParts(QRXTRC_BASIC, "Current net accuracy = ", accuracy);
      qrxNeuTraceParts(QRXTRC_BASIC, "Previous net accuracy = ", previous);
      // The saved text has no epoch count: the count reached is kept.
      net.restoreFromFile(best.path.c_str());
      net.epochCount().setValue(epochs);
      qrxNeuTraceParts(QRXTRC_BASIC, "Restoring best net, with accuracy=", bestAccuracy);
      accuracy = bestAccuracy;
      error = net.percentIncorrect().getValue();
      break;
    }
    previous = accuracy;
    if (accuracy >= settings.desiredAccuracy && error <= settings.maxError) break;
  } while (epochs < settings.maxEpochs);
  const bool converged = accuracy >= settings.desiredAccuracy && error <= settings.maxError;
  if (settings.verbose) {
    qrxNeuTraceParts(QRXTRC_BASIC, "Number of epochs = ", epochs);
    qrxNeuTrace(QRXTRC_BASIC, converged ? "Success - network converged to desired accuracy"
                                         : "Failure - network did not converge to desired accuracy");
  }
  return converged ? 1 : 0;
}

short ClassificationAgent::writeTrainedModel(const std::vector<QRXField*>& inputs, QRXField* target,
                                             const char* modelName, const char* pmmlFileName) {
  if (target == nullptr) return -2;
  std::vector<QRXField*> fields(inputs);
  fields.push_back(target);
  const int32_t n = static_cast<int32_t>(fields.size());
  QRXArray<QRXNumericField*> continuous(nullptr, n);
  QRXArray<QRXField*> discrete(nullptr, n);
  QRXArray<QRXFieldResIndicator> continuousUse(QRX_FRI_ACTIVE, n), discreteUse(QRX_FRI_ACTIVE, n);
  for (QRXField* f : fields) {
    const QRXFieldResIndicator use = f == target ? QRX_FRI_PREDICTED : QRX_FRI_ACTIVE;
    if (f->isNumeric()) {
      continuous.addAsLast(static_cast<QRXNumericField*>(f));
      continuousUse.addAsLast(use);
    } else {
      discrete.addAsLast(f);
      discreteUse.addAsLast(use);
    }
  }
  short rc = 0;
  QRXDClassificationResult result(rc, modelName, modelName);
  if (rc < 0) return -2;
  result.setResultType(QRX_RT_NEURAL_CLASSIF);
  const bool anyContinuous = continuous.size() > 0, anyDiscrete = discrete.size() > 0;
  if (result.initialize(anyContinuous ? &continuous : nullptr, anyDiscrete ? &discrete : nullptr,
                        anyContinuous ? &continuousUse : nullptr, anyDiscrete ? &discreteUse : nullptr) < 0)
    return -2;
  result.setClassFieldName(target->getName());
  for (const std::string& label : trvCategoryTexts(*target))
    if (result.addLabel(label.c_str()) < 0) return -2;
  std::stringstream text;
  text.imbue(std::locale::classic());
  text.precision(17);
  if (result.saveResultsV6(text) != 0 || !save(text)) return -2;
  ClassificationAgent writer;
  if (writer.readV6Result(text, modelName) < 0) return -2;
  return writer.convertTo(pmmlFileName, 1);
}

// --- value prediction ------------------------------------------------------------------------

void ValuePredictionAgent::setIntervals(const std::vector<double>& limits,
                                        const std::vector<int32_t>& values) {
  mvLimits = limits;
  mvValues = values;
}

int32_t ValuePredictionAgent::intervalValue(double x, int32_t& index) const {
  const int32_t n = static_cast<int32_t>(mvLimits.size());
  index = n - 2;
  for (int32_t i = 0; i <= n - 2; ++i)
    if (x <= mvLimits[static_cast<size_t>(i + 1)]) {
      index = i;
      break;
    }
  return index >= 0 && index < static_cast<int32_t>(mvValues.size())
             ? mvValues[static_cast<size_t>(index)]
             : 0;
}
