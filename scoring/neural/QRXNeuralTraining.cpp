// Training of the neural mining agents: the Kohonen map of the segmentation
// agent, the architecture search and the training to convergence of the
// classification and value prediction agents, the statistics of an input
// result, and the value prediction agent's interval lookup.
//
// Progress goes to the calling thread's message instance (phases 4421 and
// 4422, qualities 4425 and 4448, texts 4424, 4429, 4430 and 4434); trace
// lines are messages 4401 (back-propagation) and 4402 (Kohonen map).
#include <unistd.h>

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BackPropNetwork.h"
#include "KohonenMapNetwork.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDClassificationResult.h"
#include "QRXDPredictionResult.h"
#include "QRXEnvironment.h"
#include "QRXField.h"
#include "QRXLookasideBuffer.h"
#include "QRXMsg.h"
#include "QRXNeuralAgents.h"
#include "QRXNeuralCommon.h"
#include "QRXNumericField.h"
#include "QRXSampleFilter.h"
#include "TRVFilter.h"

namespace {

enum QRX_NeuralTrainingMessage : int32_t {
  QRX_NTM_BACKPROP_TRACE = 4401,   // {0}
  QRX_NTM_KOHONEN_TRACE = 4402,    // {0}
  QRX_NTM_TRAINING = 4421,         // phase
  QRX_NTM_SEARCH = 4422,           // phase
  QRX_NTM_CHOSEN = 4424,           // {0} the architecture
  QRX_NTM_ACCURACY = 4425,         // quality
  QRX_NTM_NOT_CONVERGED = 4429,
  QRX_NTM_ARCHITECTURE = 4430,     // {0} the architecture
  QRX_NTM_CONVERGED = 4434,        // {0} the number of epochs
  QRX_NTM_TOO_MANY_CATEGORIES = 4442,
  QRX_NTM_V6_UNREADABLE = 4405,
  QRX_NTM_CONFIDENCE = 4448,       // quality
  QRX_NTM_NO_TARGET = 4452,
  QRX_NTM_TARGET_NOT_NUMERIC = 4453,  // {0} the target field
  QRX_NTM_NO_MODEL_NAME = 4455,
  QRX_NTM_NO_TEMP_FILE = 4456,     // {0} the file pattern
  QRX_NTM_FAILED = 4457,           // {0} the operation
  QRX_NTM_SINGLE_VALUE = 4458,     // {0} the input field
  QRX_NTM_NO_INPUT = 4459
};

short neuralTrainingError(int32_t number, const char* text = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, text);
}

// Whether a numeric input holds one value only, by the statistics it was
// given: a discrete one counts its values, a continuous one its range.
// Such an input teaches nothing, and its range is none to normalize by.
bool neuralSingleValued(const QRXField& f) {
  // A field that is not numeric is never left out by this test, however few values it has.
  if (!f.isNumeric()) return false;
  if (f.getFieldType() == QRX_FT_DISCRETE_NUMERIC) {
    const QRXDiscreteStatistics* d = f.getDiscrStatistics();
    return d != nullptr && d->getNumberOfValues() < 2;
  }
  const QRXContinuousStatistics* c = static_cast<const QRXNumericField&>(f).getContStatistics();
  // Without a valid value minimum and maximum say nothing, hence the count. Twelve valid values
  // with 3.5 as both minimum and maximum make the field single valued; a field without statistics
  // is kept.
  return c != nullptr && c->getNbValidValues() > 0 && c->getMin() == c->getMax();
}

// A failure that raised no message on its way (no message was raised since
// before) gets one naming the operation: no failure is silent.
short neuralReported(short status, uint64_t before, const char* operation) {
  // The count is taken before the operation starts. If it was 7 and still is 7 after a negative
  // status, nobody spoke and 4457 is raised; at 8 the cause has already been reported.
  if (status < 0 && QRXMsg::changeCount() == before) neuralTrainingError(QRX_NTM_FAILED, operation);
  return status;
}

// One trace line of several parts as message 4401 or 4402, formatted only
// when it is traced.
template <class... A>
void neuralTrainingTrace(int32_t number, const A&... parts) {
  if (!qrxNeuTraceOn(QRXTRC_BASIC)) return;
  std::ostringstream line;
  // The classic locale keeps numbers in trace lines the same whatever the global locale is.
  line.imbue(std::locale::classic());
  (line << ... << parts);
  QRXMsg::trace(QRX_KERNEL, 1, number, line.str().c_str());
}

std::string neuralDecimal(int32_t n) { return std::to_string(n); }

// Every input that is not numeric may have at most 2 categories without
// one-of-N coding (4442).
short neuralCheckCategories(const std::vector<QRXField*>& inputs, int oneOfN) {
  // With one-of-N coding the number of categories does not matter, so nothing is checked.
  if (oneOfN) return 0;
  for (const QRXField* f : inputs) {
    // Two values still pass, three do not. The first field over the limit ends the check, so only
    // that one is reported.
    if (f->isNumeric() || f->getNbValues() <= 2) continue;
    const std::string n = std::to_string(f->getNbValues());
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, QRX_NTM_TOO_MANY_CATEGORIES, f->getName(),
                             n.c_str());
  }
  return 0;
}

// A temporary file of our own (mkstemp), removed by the destructor.
struct NeuralTempFile {
  NeuralTempFile() {
    std::string dir;
    // An empty TMPDIR counts as unset; otherwise the file would land in the root directory.
    if (!qrxGetEnvironment("TMPDIR", dir) || dir.empty()) dir = "/tmp";
    // mkstemp writes over the X characters in path, so the untouched pattern is kept for message
    // 4456.
    pattern = dir + "/QRXbestnetXXXXXX";
    path = pattern;
    // mkstemp creates the file, which reserves the name. Only the name is needed later, so the
    // descriptor is closed at once. An empty path marks the failure, and the destructor then
    // removes nothing.
    const int fd = ::mkstemp(&path[0]);
    if (fd < 0)
      path.clear();
    else
      ::close(fd);
  }
  ~NeuralTempFile() {
    if (!path.empty()) ::unlink(path.c_str());
  }
  // Not copyable: the destructor of a copy would remove the file while the other object still uses
  // it.
  NeuralTempFile(const NeuralTempFile&) = delete;
  NeuralTempFile& operator=(const NeuralTempFile&) = delete;
  std::string pattern;
  std::string path;
};

// Reading starts again at the first record.
short neuralRewind(QRXDataInput* source) {
  // A source that is open or at its end can be rewound; in any other state it has to be opened.
  const QRX_State state = source->getState();
  return state == QRX_ST_OPEN || state == QRX_ST_END ? source->rewind() : source->open();
}

// The chain record source -> normalizing filter -> look-aside buffer ->
// sample split that the epochs read; owned by the training run.
struct NeuralInputChain {
  // The order of these members matters. They are destroyed from the last to the first, so each
  // filter goes before the one it reads from.
  std::unique_ptr<QRXInNormalizeFilter> normalize;
  std::unique_ptr<QRXLookasideBuffer> lookaside;
  std::unique_ptr<QRXInSampleFilter> sample;
  // The last stage of the chain and the one the epochs read. It points to one of the members above
  // or to the caller's source, and owns neither.
  QRXDataInput* current = nullptr;

  struct Options {
    int oneOfN;
    int32_t outliers;
    int32_t testEvery;
    int lookaside;
    const std::string* lookasideDirectory;
  };

  short build(QRXDataInput& source, const std::vector<QRXField*>& inputs, QRXField* target,
              int useTarget, const Options& o) {
    short rc = neuralCheckCategories(inputs, o.oneOfN);
    if (rc < 0) return -2;
    current = &source;
    // Each stage that is wanted takes current as its source and then becomes current; one that is
    // not wanted is simply left out. With none of them current stays the caller's source.
    if (o.oneOfN) {
      normalize.reset(new QRXInNormalizeFilter(current));
      normalize->setOutlierTreatment(o.outliers);
      normalize->setup(inputs, o.oneOfN, target, useTarget);
      current = normalize.get();
    }
    if (o.lookaside) {
      const char* dir = o.lookasideDirectory->empty() ? nullptr : o.lookasideDirectory->c_str();
      lookaside.reset(new QRXLookasideBuffer(current, dir));
      // One place more than there are inputs, for the target, which is buffered along with them.
      QRXArray<QRXNumericField*> numeric(nullptr, static_cast<int32_t>(inputs.size()) + 1);
      QRXArray<QRXCategoricalField*> others(nullptr, static_cast<int32_t>(inputs.size()) + 1);
      std::vector<QRXField*> fields(inputs);
      if (target != nullptr) fields.push_back(target);
      for (QRXField* f : fields) {
        if (f->isNumeric())
          numeric.addAsLast(static_cast<QRXNumericField*>(f));
        else if (auto* c = dynamic_cast<QRXCategoricalField*>(f))
          others.addAsLast(c);
      }
      if ((rc = lookaside->setInputBufferFields(&numeric, &others)) < 0) return rc;
      current = lookaside.get();
    }
    // The split sits on top of the buffer, so training and test part are drawn from the same
    // buffered records and changing between them takes just a switch and a rewind. With testEvery
    // at 0 sample stays null, and the users of the split test for that.
    if (o.testEvery > 0) {
      sample.reset(new QRXInSampleFilter(current, nullptr));
      if ((rc = sample->setSampleEveryNth(o.testEvery)) < 0) return rc;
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
  // Taken before the work, so that neuralReported can tell whether the run raised a message
  // itself.
  const uint64_t before = QRXMsg::changeCount();
  return neuralReported(trainMap(source, inputs, settings), before, "train");
}

short SegmentationAgent::trainMap(QRXDataInput& source, const std::vector<QRXField*>& inputs,
                                  const TrainingSettings& settings) {
  clearObjects();
  NeuralInputChain chain;
  // A map has no target and no test part: target is null and testEvery 0, so every epoch reads all
  // the records.
  short rc = chain.build(source, inputs, nullptr, 0,
                         {settings.oneOfN, settings.outlierTreatment, 0, settings.lookaside,
                          &settings.lookasideDirectory});
  if (rc < 0) return rc;
  mvTrainedOneOfN = settings.oneOfN;
  mvTrainedOutliers = settings.outlierTreatment;
  QRXMsg::writeStatus(QRX_NTM_TRAINING, 0, 0.0, QRX_NTM_CONFIDENCE, 0.0, 0);
  neuralTrainingTrace(QRX_NTM_KOHONEN_TRACE, "Training the neural network ");
  int32_t rows = settings.rows, columns = settings.columns;
  // A square map takes the whole part of the root: 10 clusters give 3.16, so 3 rows and 3 columns,
  // which is 9 units. The given rows and columns are then ignored.
  if (settings.squareMap)
    rows = columns = static_cast<int32_t>(std::sqrt(static_cast<double>(settings.clusters)));
  auto madeImport = std::make_unique<ImportFilter>("Import");
  // The raw pointers import and map stay in use after the unique_ptrs have been moved into the
  // agent by addObject.
  ImportFilter* import = madeImport.get();
  import->setup(inputs, settings.oneOfN, nullptr);
  auto madeMap = std::make_unique<KohonenMapNetwork>(networkName());
  KohonenMapNetwork* map = madeMap.get();
  // The map reads straight from the import's output buffer. The import therefore has to process a
  // record before the map does, and has to live as long as the map.
  map->inputBufferLink().borrow(&import->getOutputBuffer());
  // Input units, rows and columns, parted by blanks: 8 units on a map of 3 by 3 give "8 3 3".
  const std::string architecture = std::to_string(import->getNumInputUnits()) + ' ' +
                                   std::to_string(rows) + ' ' + std::to_string(columns);
  neuralTrainingTrace(QRX_NTM_KOHONEN_TRACE, "Creating Kohonen Map with architecture : ", architecture);
  const int32_t status = map->setNetArchitecture(architecture);
  if (status != 0) return static_cast<short>(status);
  map->maxNumEpochs().setValue(settings.epochs);
  map->initialize();
  if (!addObject(std::move(madeImport)) || !addObject(std::move(madeMap))) return -2;
  for (int32_t i = 1; i <= settings.epochs; ++i) {
    // build has already opened the chain at the first record, so the rewind is needed only from
    // the second epoch on.
    if (i > 1 && (rc = chain.rewind()) < 0) return rc;
    import->beginEpoch();
    map->beginEpoch();
    while (chain.current->getNextRecord()) {
      import->process();
      map->process();
    }
    import->endEpoch();
    map->endEpoch();
    QRXMsg::updateStatusIteration(i, static_cast<double>(i) / settings.epochs);
    QRXMsg::updateStatusQuality(QRX_NTM_CONFIDENCE, map->confidence().getValue());
  }
  neuralTrainingTrace(QRX_NTM_KOHONEN_TRACE, "Number of Epochs = ", map->epochCount().getValue());
  return 0;
}

short SegmentationAgent::writeTrainedModel(const std::vector<QRXField*>& inputs, const char* modelName,
                                            const char* pmmlFileName) {
  if (modelName == nullptr) return neuralTrainingError(QRX_NTM_NO_MODEL_NAME);
  const uint64_t before = QRXMsg::changeCount();
  return neuralReported(writeMap(inputs, modelName, pmmlFileName), before, "writeTrainedModel");
}

short SegmentationAgent::loadInputStatistics(const char* fileName, const std::vector<QRXField*>& fields) {
  const char* name = fileName != nullptr ? fileName : "";
  neuralTrainingTrace(QRX_NTM_KOHONEN_TRACE, "Load stats from input result: ", name);
  QRXDBasicDescrStatsResult* loaded = nullptr;
  QRX_ResultType type = QRX_RT_NEURAL_CLUSTER;
  // A null file name is not handed to load; it counts as a failed load and ends in the same
  // message 4405.
  const short rc = fileName != nullptr ? QRXDBasicDescrStatsResult::load(fileName, loaded, type) : -2;
  // Owns whatever load left in the pointer, so that an object delivered along with a negative
  // status is freed as well.
  std::unique_ptr<QRXDBasicDescrStatsResult> result(loaded);
  if (rc < 0 || result == nullptr) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, QRX_NTM_V6_UNREADABLE);
    return -2;
  }
  QRXArray<QRXField*> list(nullptr, static_cast<int32_t>(fields.size()));
  for (QRXField* f : fields) list.addAsLast(f);
  return result->checkFieldsForStatistic(&list);
}

// --- classification and value prediction ---------------------------------------------------

BackPropNetwork* NeuralNetworkAgent::getTrainedNetwork() const {
  // The cast yields null when there is no object of that name and also when it is of another type,
  // so callers have to test the result.
  return dynamic_cast<BackPropNetwork*>(getTRVObject(mvNetworkName));
}

void NeuralNetworkAgent::candidateHiddenSizes(int32_t inputs, int32_t outputs, int32_t hidden1[5],
                                              int32_t hidden2[5]) {
  // Worked out for 10 inputs and 2 outputs: d is 12 and e is 2, so the first layers are 0, 2, 12,
  // 24 and 6. For 30 and 3, d is 33 and counts as large, which gives 0, 3, 8, 16 and 8. All
  // divisions drop the remainder.
  const int32_t d = inputs + outputs;
  const int32_t e = d < 100 ? 2 : d < 200 ? 4 : 6;
  const bool large = d >= 15;
  hidden1[0] = 0;
  hidden1[1] = inputs < outputs ? inputs : outputs;
  hidden1[2] = large ? d / (2 * e) : d;
  hidden1[3] = large ? d / e : 2 * d;
  hidden1[4] = large ? d / (2 * e) : d / e;
  for (int i = 0; i < 5; ++i) hidden2[i] = 0;
  // Only the last candidate has a second hidden layer, as wide as the output; the first has no
  // hidden units at all.
  hidden2[4] = outputs;
}

// One pass over the source for a whole group of networks. They borrow the same import buffer, so a
// record is read and coded once and then processed by each of them. 0 when the epoch is complete,
// -1 at the first step that fails.
int32_t NeuralNetworkAgent::runEpoch(QRXDataInput& source, ImportFilter& import,
                                     const std::vector<BackPropNetwork*>& networks,
                                     const QRXField* target) {
  if (import.beginEpoch() != 0) return -1;
  for (BackPropNetwork* n : networks)
    if (n->beginEpoch() != 0) return -1;
  while (source.getNextRecord()) {
    // A record without a valid target can neither teach nor be measured. It is skipped before the
    // import sees it, so it counts for none of the networks.
    if (target != nullptr && !target->isValidValue()) continue;
    if (import.process() != 0) return -1;
    for (BackPropNetwork* n : networks)
      if (n->process() != 0) return -1;
  }
  if (import.endEpoch() != 0) return -1;
  // A network that answers 99 asks for endEpoch once more. The whole group is then called again,
  // until a round passes without a 99; no records are read in between. Any other value but 0 ends
  // the epoch with -1.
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

// Both kinds are put on a scale on which 100 is perfect: an average RMS error of 0.12 gives 88.
// The status calls take fractions, so they multiply this by 0.01.
double NeuralNetworkAgent::accuracyOf(BackPropNetwork& net) const {
  return mvRegression ? 100.0 * (1.0 - net.aveRMSError().getValue()) : net.percentCorrect().getValue();
}

// This is not 100 minus the accuracy. A prediction uses the largest RMS error here and the average
// one there: 0.05 on average and 0.2 at most give accuracy 95 and error 20. A classification may
// also have records counted as unknown.
double NeuralNetworkAgent::errorOf(BackPropNetwork& net) const {
  return mvRegression ? 100.0 * net.maxRMSError().getValue() : net.percentIncorrect().getValue();
}

// Call it after setNetArchitecture: the error factor below is placed by the network's number of
// outputs.
void NeuralNetworkAgent::learningSettings(BackPropNetwork& net, const TrainingSettings& settings,
                                          double tolerance) const {
  if (!mvRegression && !settings.positiveClass.empty() && mvTrainingTarget != nullptr) {
    const int32_t c = trvSetFieldFromText(*mvTrainingTarget, settings.positiveClass.c_str());
    // The outputs run against the category index: with 3 outputs category 0 belongs to output 2
    // and category 2 to output 0. A class text that is not found gives a negative index and
    // changes no factor.
    if (c >= 0) net.setErrorFactor(net.numOutputs().getValue() - c - 1, settings.errorFactor);
  }
  net.tolerance().setValue(tolerance);
  // With autoLearn the rate and momentum of the settings are not used; training starts from the
  // fixed pair below and adapts the rate.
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

short NeuralNetworkAgent::trainNetwork(QRXDataInput& source, const std::vector<QRXField*>& inputs,
                                       QRXField* target, const TrainingSettings& settings,
                                       double tolerance) {
  if (target == nullptr) return neuralTrainingError(QRX_NTM_NO_TARGET);
  if (mvRegression && !target->isNumeric()) return neuralTrainingError(QRX_NTM_TARGET_NOT_NUMERIC, target->getName());
  const uint64_t before = QRXMsg::changeCount();
  return neuralReported(trainSearched(source, inputs, target, settings, tolerance), before, "trainNetwork");
}

short NeuralNetworkAgent::trainSearched(QRXDataInput& source, const std::vector<QRXField*>& inputs,
                                        QRXField* target, const TrainingSettings& settings,
                                        double tolerance) {
  clearObjects();
  NeuralInputChain chain;
  // The chain lives as long as this run: the members that point into it
  // are reset on every way out.
  struct Reset {
    // The reset object is declared after the chain and so destroyed before it: the pointers are
    // cleared while the filters they point to still exist.
    NeuralNetworkAgent& a;
    ~Reset() {
      a.mvCurrent = nullptr;
      a.mvSample = nullptr;
      a.mvTrainingImport = nullptr;
      a.mvTrainingTarget = nullptr;
    }
  } reset{*this};
  // Kept beyond this run, because writeNetwork leaves these inputs out of the model.
  mvUnusedInputs.clear();
  std::vector<QRXField*> used;
  for (QRXField* f : inputs) {
    if (f == nullptr || !neuralSingleValued(*f)) {
      used.push_back(f);
      continue;
    }
    // Losing one input is only a warning, and the training goes on with the rest. It becomes an
    // error below when not one of the given inputs is left.
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, QRX_NTM_SINGLE_VALUE, f->getName());
    mvUnusedInputs.push_back(f);
  }
  if (used.empty() && !inputs.empty()) return neuralTrainingError(QRX_NTM_NO_INPUT);
  // A numeric target is normalized with the inputs; a class is coded one of N.
  short rc = chain.build(source, used, target, mvRegression,
                         {settings.oneOfN, settings.outlierTreatment, settings.testEvery,
                          settings.lookaside, &settings.lookasideDirectory});
  if (rc < 0) return rc;
  // runEpoch and trainToConvergence work through these members, so they are set as soon as the
  // chain is built. mvSample is null when there is no test part.
  mvCurrent = chain.current;
  mvSample = chain.sample.get();
  mvTrainingTarget = target;
  auto madeImport = std::make_unique<ImportFilter>("Import");
  ImportFilter* import = madeImport.get();
  import->setup(used, settings.oneOfN, target);
  import->setTargetOneOfN(mvRegression ? 0 : 1);
  if (!addObject(std::move(madeImport))) return -2;
  mvTrainingImport = import;
  // Units and not fields: with one-of-N coding a category field can take several units, so these
  // numbers may be larger than the number of inputs.
  const int32_t in = import->getNumInputUnits(), out = import->getNumTargetUnits();

  std::vector<std::unique_ptr<BackPropNetwork>> candidates;
  // Makes a network that reads from the import's output buffer. The import has to be set up first
  // and is kept by the agent, so the borrowed link stays valid after this function returns.
  auto connected = [&](const std::string& name) {
    std::unique_ptr<BackPropNetwork> net(new BackPropNetwork(name.c_str()));
    net->inputBufferLink().borrow(&import->getOutputBuffer());
    return net;
  };
  std::unique_ptr<BackPropNetwork> winner;
  if (settings.searchArchitecture) {
    QRXMsg::writeStatus(QRX_NTM_SEARCH, 0, 0.0, 0, 0.0, 0);
    int32_t h1[5], h2[5];
    candidateHiddenSizes(in, out, h1, h2);
    // Plain pointers for runEpoch; the networks themselves belong to candidates.
    std::vector<BackPropNetwork*> all;
    for (int i = 0; i < 5; ++i) {
      const std::string name = "Network" + std::to_string(i + 1);
      neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Creating Back Propagation Network ", name);
      candidates.push_back(connected(name));
      const int32_t status =
          candidates.back()->setNetArchitecture(in, h1[i], h2[i], 0, out, settings.feedbackType);
      if (status != 0) return static_cast<short>(status);
      neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "    Network Arch. ",
                          candidates.back()->architecture().getValue());
      learningSettings(*candidates.back(), settings, tolerance);
      candidates.back()->mode().setValue(TRVNetwork::TRAIN);
      all.push_back(candidates.back().get());
    }
    // Training reads the complement of the sample and measuring reads the sample itself. With
    // testEvery at 4 that is about three records in four for training and the fourth for the test.
    if (mvSample != nullptr) mvSample->setComplementBehavior(1);
    for (int32_t pass = 0; pass < settings.searchPasses; ++pass) {
      if ((rc = chain.rewind()) < 0) return rc;
      runEpoch(*mvCurrent, *import, all, target);
      double bestAccuracy = 0;
      // The best accuracy is for the progress display only; the winner is chosen after the last
      // pass, by its error.
      for (BackPropNetwork* n : all) bestAccuracy = std::max(bestAccuracy, accuracyOf(*n));
      QRXMsg::updateStatusIteration(pass + 1, static_cast<double>(pass + 1) / settings.searchPasses);
      QRXMsg::updateStatusQuality(QRX_NTM_ACCURACY, bestAccuracy * 0.01);
    }
    if (mvSample != nullptr) mvSample->setComplementBehavior(0);
    // The split was switched back first, so this pass reads the test records from the start.
    // Comparing the candidates on records they were not trained on keeps one that merely fits its
    // training data from winning; without a split the same records serve for both.
    if ((rc = chain.rewind()) < 0) return rc;
    for (BackPropNetwork* n : all) n->mode().setValue(TRVNetwork::APPLY_PROTOTYPE);
    runEpoch(*mvCurrent, *import, all, target);
    size_t best = 0;
    double bestError = 100.0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (settings.verbose)
        neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Epoch ", all[i]->epochCount().getValue(), "  Arch <",
                            all[i]->architecture().getValue(), " ", all[i]->percentCorrect().getValue(), "/",
                            all[i]->percentIncorrect().getValue(), "> = AvgRMSErr ",
                            all[i]->aveRMSError().getValue());
      // The compare is strict, so the earlier candidate wins a tie: errors of 0.30, 0.21 and 0.21
      // choose the second. If none is below 100 the first candidate stays chosen.
      if (all[i]->aveRMSError().getValue() < bestError) {
        bestError = all[i]->aveRMSError().getValue();
        best = i;
      }
    }
    // The winner has to be moved out before clear frees the other candidates. The pointers in all
    // must not be used after that.
    winner = std::move(candidates[best]);
    candidates.clear();
    QRXMsg::writeStatus(QRX_NTM_TRAINING, 0, 0.0, QRX_NTM_ACCURACY, accuracyOf(*winner) * 0.01,
                        QRX_NTM_CHOSEN, winner->architecture().getValue().c_str());
  } else {
    winner = connected(networkName());
    const int32_t status = winner->setNetArchitecture(in, settings.hidden1, settings.hidden2,
                                                      settings.hidden3, out, settings.feedbackType);
    if (status != 0) return static_cast<short>(status);
    learningSettings(*winner, settings, tolerance);
    QRXMsg::writeStatus(QRX_NTM_TRAINING, 0, 0.0, 0, 0.0, QRX_NTM_ARCHITECTURE,
                        winner->architecture().getValue().c_str());
    neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Created BackProp Network with architecture: ",
                        winner->architecture().getValue());
  }
  // A network from the search is still called Network1 to Network5. It gets the agent's name
  // before the agent takes it over.
  winner->setName(networkName());
  // The reference is taken before the move. Moving the unique_ptr does not move the network, so
  // net stays valid while the agent keeps it.
  BackPropNetwork& net = *winner;
  if (!addObject(std::move(winner))) return -2;
  return trainToConvergence(net, settings);
}

// Trains in rounds of five epochs, each followed by one measuring epoch, and keeps the best state
// in a temporary file. It stops when the goals are met, when the accuracy falls away after a long
// stall, or when maxEpochs is reached. 1 when converged, 0 when not, negative when the file or the
// source fails.
short NeuralNetworkAgent::trainToConvergence(BackPropNetwork& net, const TrainingSettings& settings) {
  NeuralTempFile best;
  if (best.path.empty()) return neuralTrainingError(QRX_NTM_NO_TEMP_FILE, best.pattern.c_str());
  neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Temporary best network filename = ", best.path);
  // The starting state is saved too, so a later restore finds a network even if no round ever
  // improves on it.
  net.saveToFile(best.path.c_str());
  double bestAccuracy = accuracyOf(net);
  neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Saving best net with score = ", bestAccuracy);
  const std::vector<BackPropNetwork*> one{&net};
  // A limit of 0 or less becomes 1, which also keeps the progress division below away from zero.
  const int32_t maxEpochs = settings.maxEpochs > 0 ? settings.maxEpochs : 1;
  double accuracy = 0, error = 100, previous = 0;
  int32_t epochs = 0, stall = 0;
  short rc = 0;
  do {
    // The part is switched before the rewind, so the next epoch reads the other part from its
    // first record.
    if (mvSample != nullptr) mvSample->setComplementBehavior(1);
    net.mode().setValue(TRVNetwork::TRAIN);
    // The limit is tested only between rounds, so the five epochs run in full even when maxEpochs
    // is 1, and the count can end above the limit.
    for (int k = 0; k < 5; ++k) {
      if ((rc = neuralRewind(mvCurrent)) < 0) return rc;
      runEpoch(*mvCurrent, *mvTrainingImport, one, mvTrainingTarget);
    }
    if (mvSample != nullptr) mvSample->setComplementBehavior(0);
    if ((rc = neuralRewind(mvCurrent)) < 0) return rc;
    net.mode().setValue(TRVNetwork::APPLY_PROTOTYPE);
    runEpoch(*mvCurrent, *mvTrainingImport, one, mvTrainingTarget);
    accuracy = accuracyOf(net);
    error = errorOf(net);
    // The network's own counter is used and not one kept here, so the status shows the epochs as
    // the network counts them.
    epochs = net.epochCount().getValue();
    QRXMsg::updateStatusIteration(epochs, static_cast<double>(epochs) / maxEpochs);
    QRXMsg::updateStatusQuality(QRX_NTM_ACCURACY, accuracy * 0.01);
    // Only a real gain is saved and resets the stall; an equal accuracy counts as a round without
    // progress.
    if (accuracy > bestAccuracy) {
      net.saveToFile(best.path.c_str());
      bestAccuracy = accuracy;
      neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Saving best network with score = ", bestAccuracy);
      stall = 0;
    } else {
      ++stall;
    }
    // All four have to hold: worse than the best, at least 1 percent below the round before, more
    // than five rounds without a gain, and above half of the desired accuracy. With best 82,
    // previous 81, current 80, stall 6 and desired 90, 80 is under 80.19 and 160 is over 90, so
    // the best network comes back.
    if (bestAccuracy > accuracy && accuracy <= 0.99 * previous && stall > 5 &&
        2 * accuracy > settings.desiredAccuracy) {
      neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Current net accuracy = ", accuracy);
      neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Previous net accuracy = ", previous);
      // The saved text has no epoch count: the count reached is kept.
      net.restoreFromFile(best.path.c_str());
      net.epochCount().setValue(epochs);
      neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Restoring best net, with accuracy=", bestAccuracy);
      // The accuracy has to follow the restored network, since the test for convergence after the
      // loop judges by it.
      accuracy = bestAccuracy;
      error = errorOf(net);
      break;
    }
    previous = accuracy;
    // Both goals have to be met: 92 against a desired 90 does not end the training while the error
    // is 12 and maxError is 10.
    if (accuracy >= settings.desiredAccuracy && error <= settings.maxError) break;
  } while (epochs < maxEpochs);
  // Judged again here, because the loop can also end by the limit or by a restore, and a restored
  // network may meet the goals.
  const bool converged = accuracy >= settings.desiredAccuracy && error <= settings.maxError;
  if (converged) {
    QRXMsg::writeStatus(QRX_NTM_TRAINING, epochs, 1.0, QRX_NTM_ACCURACY, accuracy * 0.01, QRX_NTM_CONVERGED,
                        neuralDecimal(epochs).c_str());
  } else {
    // Missing the goals is not an error: the network stays with the agent, and the caller gets 0.
    QRXMsg::updateStatusMessage(QRX_NTM_NOT_CONVERGED);
  }
  if (settings.verbose) {
    neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Number of epochs = ", epochs);
    neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, converged
                                                    ? "Success - network converged to desired accuracy"
                                                    : "Failure - network did not converge to desired accuracy");
    neuralTrainingTrace(QRX_NTM_BACKPROP_TRACE, "Accuracy = ", net.percentCorrect().getValue(),
                        "  %Error = ", net.percentIncorrect().getValue(), "  %Unknown = ",
                        net.percentUnknown().getValue());
  }
  return converged ? 1 : 0;
}

short qrxNeuralInitializeResult(QRXDResult& result, const std::vector<QRXField*>& fields, const QRXField* target) {
  // At least 1, so that an empty field list does not ask for arrays of size zero.
  const int32_t n = std::max<int32_t>(1, static_cast<int32_t>(fields.size()));
  QRXArray<QRXNumericField*> continuous(nullptr, n);
  QRXArray<QRXField*> discrete(nullptr, n);
  QRXArray<QRXFieldResIndicator> continuousUse(QRX_FRI_ACTIVE, n), discreteUse(QRX_FRI_ACTIVE, n);
  for (QRXField* f : fields) {
    if (f == nullptr) continue;
    // The target is recognized by its address and not by its name, so the caller has to pass the
    // same object that is in fields.
    const QRXFieldResIndicator use = f == target ? QRX_FRI_PREDICTED : QRX_FRI_ACTIVE;
    if (f->isNumeric()) {
      // A field and its use are added together, so entry i of both arrays belongs to the same
      // field.
      continuous.addAsLast(static_cast<QRXNumericField*>(f));
      continuousUse.addAsLast(use);
    } else {
      discrete.addAsLast(f);
      discreteUse.addAsLast(use);
    }
  }
  // A kind without any field is passed as null and not as an empty array, together with its
  // indicators.
  const bool anyContinuous = continuous.size() > 0, anyDiscrete = discrete.size() > 0;
  return result.initialize(anyContinuous ? &continuous : nullptr, anyDiscrete ? &discrete : nullptr,
                           anyContinuous ? &continuousUse : nullptr, anyDiscrete ? &discreteUse : nullptr);
}

short NeuralNetworkAgent::writeTrainedNetwork(const std::vector<QRXField*>& inputs, QRXField* target,
                                              const char* modelName, const char* pmmlFileName) {
  if (target == nullptr) return neuralTrainingError(QRX_NTM_NO_TARGET);
  if (modelName == nullptr) return neuralTrainingError(QRX_NTM_NO_MODEL_NAME);
  const uint64_t before = QRXMsg::changeCount();
  return neuralReported(writeNetwork(inputs, target, modelName, pmmlFileName), before, "writeTrainedNetwork");
}

short NeuralNetworkAgent::writeNetwork(const std::vector<QRXField*>& inputs, QRXField* target,
                                       const char* modelName, const char* pmmlFileName) {
  // The model knows the inputs its network was trained on.
  std::vector<QRXField*> fields;
  for (QRXField* f : inputs) {
    // Compared by address, so inputs has to hold the same field objects that were given to the
    // training.
    if (std::find(mvUnusedInputs.begin(), mvUnusedInputs.end(), f) == mvUnusedInputs.end()) fields.push_back(f);
  }
  // The target goes last; it is in the list so that fill can mark it as predicted.
  fields.push_back(target);
  auto fill = [&](QRXDResult& result) { return qrxNeuralInitializeResult(result, fields, target); };
  // The stream first takes the result and then, through save, the agent's own text. The reader
  // below takes both from it in that order, so the order must not change.
  std::stringstream text;
  // Numbers are written in the classic form, so that the text does not depend on the global
  // locale.
  text.imbue(std::locale::classic());
  short rc = 0;
  if (mvRegression) {
    // The constructor reports through rc, which therefore has to be tested before the result is
    // used.
    QRXDPredictionResult result(rc, modelName, modelName, QRX_UM_TRAINING);
    if (rc < 0) return -2;
    result.setResultType(QRX_RT_NEURAL_PREDICTION);
    if (fill(result) < 0) return -2;
    result.setPredictedFieldName(target->getName());
    if (result.saveResultsV6(text) != 0) return -2;
  } else {
    QRXDClassificationResult result(rc, modelName, modelName);
    if (rc < 0) return -2;
    result.setResultType(QRX_RT_NEURAL_CLASSIF);
    if (fill(result) < 0) return -2;
    result.setClassFieldName(target->getName());
    // Every category of the target becomes a label, in the order in which trvCategoryTexts lists
    // them.
    for (const std::string& label : trvCategoryTexts(*target))
      if (result.addLabel(label.c_str()) < 0) return -2;
    if (result.saveResultsV6(text) != 0) return -2;
  }
  if (!save(text)) return -2;
  std::unique_ptr<NeuralNetworkAgent> writer;
  if (mvRegression)
    writer.reset(new ValuePredictionAgent());
  else
    writer.reset(new ClassificationAgent());
  // A second agent of the same kind reads the text back and writes the PMML, so the conversion
  // works on its own copy of the model and not on the trained objects here.
  if (writer->readV6Result(text, modelName) < 0) return -2;
  return writer->convertTo(pmmlFileName, 1);
}

// --- value prediction ------------------------------------------------------------------------

void ValuePredictionAgent::setIntervals(const std::vector<double>& limits,
                                        const std::vector<int32_t>& values) {
  // The limits are the borders of the intervals, so n limits need n - 1 values. They are expected
  // in ascending order, since intervalValue stops at the first upper border that is not below x.
  mvLimits = limits;
  mvValues = values;
}

int32_t ValuePredictionAgent::intervalValue(double x, int32_t& index) const {
  const int32_t n = static_cast<int32_t>(mvLimits.size());
  // Starts at the last interval, which therefore also takes an x above all limits. With no limit
  // or only one this is -2 or -1, the loop does not run and the value returned is 0.
  index = n - 2;
  // Only upper borders are compared, and they belong to their interval. With limits 0, 10, 20, 30
  // and values 1, 2, 3, an x of 10 gives index 0 and value 1, 10.5 gives index 1 and value 2, 35
  // stays at index 2 with value 3, and -5 falls into the first interval.
  for (int32_t i = 0; i <= n - 2; ++i)
    if (x <= mvLimits[static_cast<size_t>(i + 1)]) {
      index = i;
      break;
    }
  // The index is checked against the values as well, so a list of values that is too short gives 0
  // and no read past its end.
  return index >= 0 && index < static_cast<int32_t>(mvValues.size())
             ? mvValues[static_cast<size_t>(index)]
             : 0;
}
