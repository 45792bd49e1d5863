/*
 * Trains and runs a feed-forward network of logistic units with up to three hidden layers and
 * optional context units that carry values over from the previous record. setNetArchitecture or
 * restore sizes the buffers and sets the offsets; then come beginEpoch, process for each record
 * and endEpoch. Activations, thresholds, errors and deltas share one unit numbering: inputs,
 * context units, hidden layers, outputs. process computes the outputs and their errors; in TRAIN
 * mode backPropagate adds up derivatives, which adjustWeights applies after each record or once
 * from endEpoch.
 */
#include "BackPropNetwork.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Weight changes smaller than this count as 0 when they are carried into the next step as
// momentum.
constexpr double kBackPropSmall = 0.00001;

// Takes 64 bits so that sums and products of sizes can be checked before they are narrowed to 32
// bits.
bool backPropSize(int64_t v, int64_t lowest) { return v >= lowest && v <= kTRVMaxSize; }

}  // namespace

// mvNumWeights and mvWeights reach the four weight matrices by index, the same index a Layer
// carries. Index 3 is the matrix into the outputs, whatever the number of hidden layers.
BackPropNetwork::BackPropNetwork(const char* name)
    : TRVNetwork(name, TRV_TYPE_BACKPROP),
      mvNumInputs("NumInputs", 0, 1, 2147483647, 1220, TRV_SAVED),
      mvNumHidden1("NumHidden1", 0, 0, 2147483647, 1221, TRV_SAVED),
      mvNumHidden2("NumHidden2", 0, 0, 2147483647, 1222, TRV_SAVED),
      mvNumHidden3("NumHidden3", 0, 0, 2147483647, 1223, TRV_SAVED),
      mvNumOutputs("NumOutputs", 0, 1, 2147483647, 1224, TRV_SAVED),
      mvNumUnits("NumUnits", 0, 1, 2147483647, 1225, TRV_SAVED),
      mvNumWeights1("NumWeights1", 0, 0, 2147483647, 1226, TRV_SAVED),
      mvNumWeights2("NumWeights2", 0, 0, 2147483647, 1227, TRV_SAVED),
      mvNumWeights3("NumWeights3", 0, 0, 2147483647, 1228, TRV_SAVED),
      mvNumWeights4("NumWeights4", 0, 1, 2147483647, 1229, TRV_SAVED),
      mvNumHidLayers("NumHidLayers", 0, 0, 3, 1230, TRV_SAVED),
      mvLearnRate("LearnRate", 0.2, 0, 100.0, 1231, TRV_SAVED),
      mvActivationFunction("ActivationFunction", 0, 0, 2, 1232, TRV_NOT_SAVED),
      mvMomentum("Momentum", 0.9, 0, 1.0, 1233, TRV_SAVED),
      mvEpochUpdates("EpochUpdates", 0, 0, 1, 1234, TRV_SAVED),
      mvTolerance("Tolerance", 0.1, 0, 1.0, 1235, TRV_SAVED),
      mvLastRMSError("LastRMSError", 0, -100.0, 100.0, 1236, TRV_SAVED),
      mvAveRMSError("AveRMSError", 1.0, -100.0, 100.0, 1237, TRV_SAVED),
      mvLastNumBadOut("LastNumBadOut", 0, 0, 100000.0, 1238, TRV_TRANSIENT),
      mvMaxRMSError("MaxRMSError", 1.0, -100.0, 100.0, 1239, TRV_SAVED),
      mvBadPatRatio("BadPatRatio", 1.0, 0, 1.0, 1240, TRV_TRANSIENT),
      mvComputeSensitivity("ComputeSensitivity", 0, 0, 1, 1241, TRV_SAVED),
      mvPercentCorrect("PercentCorrect", 0, 0, 100.0, 1242, TRV_SAVED),
      mvPercentIncorrect("PercentIncorrect", 0, 0, 100.0, 1243, TRV_SAVED),
      mvPercentUnknown("PercentUnknown", 0, 0, 100.0, 1244, TRV_SAVED),
      mvUnknown("Unknown", 0, 0, 1, 0, TRV_SAVED),
      mvDecayFactor("DecayFactor", 0, 0, 1.0, 1252, TRV_SAVED),
      mvFeedbackType("FeedbackType", 0, 0, 2, 1253, TRV_SAVED),
      mvAdaptLearnRate("AdaptLearnRate", 0, 0, 1, 1254, TRV_SAVED),
      mvConfidence("Confidence", 0, 0, 1.0, 1255, TRV_SAVED),
      mvRecsPerUpdate("RecsPerUpdate", 2000, 1, 2147483647, 0, TRV_SAVED),
      mvWeights1(TRV_SAVED, "Weights1", 1245),
      mvWeights2(TRV_SAVED, "Weights2", 1246),
      mvWeights3(TRV_SAVED, "Weights3", 1247),
      mvWeights4(TRV_SAVED, "Weights4", 1248),
      mvThreshold(TRV_SAVED, "Threshold", 1249),
      mvTeach(TRV_SAVED, "Teach", 0),
      mvError(TRV_SAVED, "Error", 0),
      mvInputSensitivity(TRV_SAVED, "InputSensitivity", 1250),
      mvCumErrorIndex(TRV_SAVED, "CumErrorIndex", 1251),
      mvNumWeights{&mvNumWeights1, &mvNumWeights2, &mvNumWeights3, &mvNumWeights4},
      mvWeights{&mvWeights1, &mvWeights2, &mvWeights3, &mvWeights4} {
  for (TRVObjectAttribute* a : std::initializer_list<TRVObjectAttribute*>{
           &mvNumInputs, &mvNumHidden1, &mvNumHidden2, &mvNumHidden3, &mvNumOutputs,
           &mvNumUnits, &mvNumWeights1, &mvNumWeights2, &mvNumWeights3, &mvNumWeights4,
           &mvNumHidLayers, &mvLearnRate, &mvActivationFunction, &mvMomentum, &mvEpochUpdates,
           &mvTolerance, &mvLastRMSError, &mvAveRMSError, &mvLastNumBadOut, &mvMaxRMSError,
           &mvBadPatRatio, &mvComputeSensitivity, &mvPercentCorrect, &mvPercentIncorrect,
           &mvPercentUnknown, &mvUnknown, &mvDecayFactor, &mvFeedbackType, &mvAdaptLearnRate,
           &mvConfidence, &mvRecsPerUpdate, &mvWeights1, &mvWeights2, &mvWeights3, &mvWeights4,
           &mvThreshold, &mvTeach, &mvError, &mvInputSensitivity, &mvCumErrorIndex})
    addAttribute(*a);
  modelType().setValue(className());
}

// Beyond 23 the result differs from 0 or 1 by only about 1e-10, so it is cut off there. A unit at
// exactly 0 or 1 has the slope a * (1 - a) = 0 and passes no error back in backPropagate.
double BackPropNetwork::Logistic(double x) {
  if (x > 23) return 1.0;
  if (x <= -23) return 0.0;
  return 1.0 / (1.0 + std::exp(-x));
}

// Type 1 feeds back the first hidden layer and type 2 the outputs, one context unit for each unit
// fed back; other types have none.
int32_t BackPropNetwork::contextSize(int32_t feedbackType, int32_t hidden1,
                                     int32_t outputs) const {
  return feedbackType == 1 ? hidden1 : feedbackType == 2 ? outputs : 0;
}

// Returns 0, or the number of the message it has set. With 4 inputs, 3 hidden units, 2 outputs and
// feedback type 1, b is 4 + 3 = 7, the weight counts are 21, 0, 0 and 6, and there are 7 + 3 + 2 =
// 12 units.
int32_t BackPropNetwork::setNetArchitecture(int32_t inputs, int32_t hidden1, int32_t hidden2,
                                            int32_t hidden3, int32_t outputs,
                                            int32_t feedbackType) {
  const std::string text = std::to_string(inputs) + ' ' + std::to_string(hidden1) + ' ' +
                           std::to_string(hidden2) + ' ' + std::to_string(hidden3) + ' ' +
                           std::to_string(outputs) + ' ' + std::to_string(feedbackType);
  mvArchitecture.setValue(text);
  mvFeedbackType.setValue(feedbackType);
  mvF = contextSize(feedbackType, hidden1, outputs);
  const int64_t b = static_cast<int64_t>(inputs) + mvF;
  if (inputs <= 0 || b > kTRVMaxSize || !backPropSize(hidden1, 0) || !backPropSize(hidden2, 0) ||
      !backPropSize(hidden3, 0) || !backPropSize(outputs, 1)) {
    setErrorMsg(TRV_MSG_ARCHITECTURE, text.c_str(), getName().c_str(), className());
    return TRV_MSG_ARCHITECTURE;
  }
  // An empty layer ends the chain: hidden sizes 5, 0, 4 become 5, 0, 0 with one hidden layer.
  // buildLayers relies on there being no gap.
  if (hidden1 == 0) hidden2 = 0;
  if (hidden2 == 0) hidden3 = 0;
  const int32_t layers = (hidden1 > 0) + (hidden2 > 0) + (hidden3 > 0);
  // Size of the layer that feeds the outputs; without hidden layers these are the inputs and
  // context units themselves.
  const int64_t last = hidden3 > 0 ? hidden3 : hidden2 > 0 ? hidden2 : hidden1 > 0 ? hidden1 : b;
  const int64_t w[4] = {b * hidden1, static_cast<int64_t>(hidden1) * hidden2,
                        static_cast<int64_t>(hidden2) * hidden3, outputs * last};
  const char* tooLarge = nullptr;
  for (int64_t n : w)
    if (n > kTRVMaxSize) tooLarge = "Weights";
  // The error factors form a square matrix of target by predicted output, which has to keep to the
  // same size limit.
  if (tooLarge == nullptr && static_cast<int64_t>(outputs) * outputs > kTRVMaxSize)
    tooLarge = "ErrorFactors";
  if (tooLarge != nullptr) {
    setErrorMsg(TRV_MSG_TOO_LARGE, "4194304", tooLarge, getName().c_str());
    return TRV_MSG_TOO_LARGE;
  }
  // The narrowing is sound because each of the five addends was checked against kTRVMaxSize.
  const auto units = static_cast<int32_t>(b + hidden1 + hidden2 + hidden3 + outputs);
  mvNumInputs.setValue(inputs);
  mvNumHidden1.setValue(hidden1);
  mvNumHidden2.setValue(hidden2);
  mvNumHidden3.setValue(hidden3);
  mvNumOutputs.setValue(outputs);
  mvNumUnits.setValue(units);
  mvNumHidLayers.setValue(layers);
  for (int i = 0; i < 4; ++i) {
    mvNumWeights[i]->setValue(static_cast<int32_t>(w[i]));
    mvWeights[i]->setSize(static_cast<int32_t>(w[i]));
  }
  // A record brings its target values directly behind its inputs.
  mvInputBufferLink.setSize(inputs + outputs);
  mvOutputBuffer.setSize(outputs);
  mvActivations.setSize(units);
  mvThreshold.setSize(units);
  mvError.setSize(units);
  mvTeach.setSize(outputs);
  mvInputSensitivity.setSize(static_cast<int32_t>(b));
  mvCumErrorIndex.setSize(static_cast<int32_t>(b));
  // Reads the unit and weight counts, so these must be set first. setSized must in turn precede
  // reset, because initialize and randomWeights skip their work on a network that is not sized.
  sizeWorkingBuffers();
  setSized(true);
  reset();
  resetErrorFactors(outputs);
  setRunState(2);
  return 0;
}

// Recomputes the sizes from the restored layer counts and refuses the network at the first one
// that disagrees, naming it. The loops in process and backPropagate index through raw pointers
// without checks, so they depend on this agreement. mvF must be set before the call. Teach and
// Error are not compared because restore sizes them anew.
bool BackPropNetwork::sizesFit() {
  const int64_t inputs = mvNumInputs.getValue();
  const int64_t outputs = mvNumOutputs.getValue();
  const int64_t h1 = mvNumHidden1.getValue(), h2 = mvNumHidden2.getValue(),
                h3 = mvNumHidden3.getValue();
  const int64_t b = inputs + mvF;
  const char* bad = nullptr;
  if (inputs < 1 || b > kTRVMaxSize || !backPropSize(h1, 0) || !backPropSize(h2, 0) ||
      !backPropSize(h3, 0) || !backPropSize(outputs, 1) || outputs * outputs > kTRVMaxSize ||
      (h1 == 0 && h2 != 0) || (h2 == 0 && h3 != 0) ||
      mvNumHidLayers.getValue() != (h1 > 0) + (h2 > 0) + (h3 > 0))
    bad = "NumHidLayers";
  const int64_t units = b + h1 + h2 + h3 + outputs;
  if (bad == nullptr && mvNumUnits.getValue() != units) bad = "NumUnits";
  if (bad == nullptr) {
    const int64_t last = h3 > 0 ? h3 : h2 > 0 ? h2 : h1 > 0 ? h1 : b;
    const int64_t w[4] = {b * h1, h1 * h2, h2 * h3, outputs * last};
    static const char* const names[4] = {"Weights1", "Weights2", "Weights3", "Weights4"};
    for (int i = 0; i < 4 && bad == nullptr; ++i)
      if (w[i] > kTRVMaxSize || mvNumWeights[i]->getValue() != w[i] || mvWeights[i]->size() != w[i])
        bad = names[i];
  }
  if (bad == nullptr && mvActivations.size() != units) bad = "Activations";
  if (bad == nullptr && mvThreshold.size() != units) bad = "Threshold";
  if (bad == nullptr && mvInputSensitivity.size() != b) bad = "InputSensitivity";
  if (bad == nullptr && mvCumErrorIndex.size() != b) bad = "CumErrorIndex";
  if (bad == nullptr) return true;
  refuseSizes(bad, className());
  return false;
}

// Allocates and zeroes the deltas, the derivative sums and the last changes. They are not
// registered as attributes, so a restored network gets them from here and starts without momentum.
void BackPropNetwork::sizeWorkingBuffers() {
  const auto units = static_cast<size_t>(mvNumUnits.getValue());
  mvDelta.assign(units, 0.0);
  mvThrDeltas.assign(units, 0.0);
  mvThrDeriv1.assign(units, 0.0);
  for (int i = 0; i < 4; ++i) {
    const auto n = static_cast<size_t>(mvNumWeights[i]->getValue());
    mvWgtDeltas[i].assign(n, 0.0);
    mvWgtDeriv[i].assign(n, 0.0);
  }
}

int BackPropNetwork::restore(std::istream& in) {
  if (!TRVObject::restore(in)) return 0;
  // Must come before sizesFit, which counts the context units among the sources of the first
  // layer.
  mvF = contextSize(mvFeedbackType.getValue(), mvNumHidden1.getValue(), mvNumOutputs.getValue());
  if (!sizesFit()) return 0;
  setSized(true);
  const int32_t outputs = mvNumOutputs.getValue();
  mvInputBufferLink.setSize(mvNumInputs.getValue() + outputs);
  mvOutputBuffer.setSize(outputs);
  mvTeach.setSize(outputs);
  mvError.setSize(mvNumUnits.getValue());
  sizeWorkingBuffers();
  // The factors are not part of the text: a restored network starts with
  // all of them 1.0, as after setNetArchitecture.
  resetErrorFactors(outputs);
  // initialize rather than reset, since reset would replace the restored weights with random ones.
  initialize();
  setRunState(2);
  return 1;
}

// Lists the layers from front to back, each with its own units and the units it reads. With 4
// inputs, 3 hidden units, 2 outputs and no feedback the layers are {4, 3, 0, 4, 0} and {7, 2, 4,
// 3, 3}: first unit, count, first source, source count, weight index.
void BackPropNetwork::buildLayers() {
  mvLayers.clear();
  const int32_t h[3] = {mvNumHidden1.getValue(), mvNumHidden2.getValue(),
                        mvNumHidden3.getValue()};
  const int32_t starts[3] = {mvL1, mvL2, mvL3};
  int32_t sourceFirst = 0, sourceCount = mvL1;
  for (int i = 0; i < 3 && h[i] > 0; ++i) {
    mvLayers.push_back(Layer{starts[i], h[i], sourceFirst, sourceCount, i});
    sourceFirst = starts[i];
    sourceCount = h[i];
  }
  mvLayers.push_back(Layer{mvLOut, mvNumOutputs.getValue(), sourceFirst, sourceCount, 3});
}

// Derives the first unit of each layer, rebuilds the layer list and restarts the epoch counters.
// Weights, thresholds and the last changes are kept, but derivatives collected in an unfinished
// epoch are dropped.
int32_t BackPropNetwork::initialize() {
  if (!isSized()) return 0;
  mvL1 = mvNumInputs.getValue() + mvF;
  mvL2 = mvL1 + mvNumHidden1.getValue();
  mvL3 = mvL2 + mvNumHidden2.getValue();
  mvLOut = mvNumUnits.getValue() - mvNumOutputs.getValue();
  buildLayers();
  mvRecordIndex.setValue(0);
  mvEpochRMSSum = mvEpochRMSMax = 0;
  mvCorrect = mvIncorrect = mvUnknownCount = 0;
  mvPercentCorrect.setValue(0);
  mvPercentIncorrect.setValue(0);
  mvPercentUnknown.setValue(0);
  mvUnknown.setValue(0);
  for (auto& d : mvWgtDeriv) std::fill(d.begin(), d.end(), 0.0);
  std::fill(mvThrDeriv1.begin(), mvThrDeriv1.end(), 0.0);
  return 0;
}

// initialize has to run first, as randomWeights walks the layer list it builds.
int32_t BackPropNetwork::reset() {
  mvMode.setValue(TRAIN);
  initialize();
  randomWeights();
  return 0;
}

void BackPropNetwork::randomWeights() {
  mvLastRMSError.setValue(0);
  mvAveRMSError.setValue(1.0);
  mvMaxRMSError.setValue(1.0);
  mvEpochRMSSum = mvEpochRMSMax = 0;
  if (!isSized()) return;
  const int32_t h1 = mvNumHidden1.getValue(), h2 = mvNumHidden2.getValue();
  // The seed depends only on the sizes, so the same architecture starts from the same weights each
  // time.
  mvRandom.seed(static_cast<uint32_t>(mvNumOutputs.getValue() + mvNumInputs.getValue() + mvF + h2 +
                                      h1));
  for (const Layer& layer : mvLayers) {
    // The weights shrink with the square root of the number of sources, which keeps the net input
    // of wide layers moderate. With 4 sources the scale is 0.0005, so a remainder of 1500 gives
    // the weight 500 * 0.0005 = 0.25.
    const double scale = 1.0 / (std::sqrt(static_cast<double>(layer.sourceCount)) * 1000.0);
    TRVFloatBuffer& w = *mvWeights[layer.index];
    for (int32_t k = 0; k < w.size(); ++k) {
      w[k] = (mvRandom.next() % 2000 - 1000) * scale;
      mvWgtDeriv[layer.index][static_cast<size_t>(k)] = 0;
      mvWgtDeltas[layer.index][static_cast<size_t>(k)] = 0;
    }
  }
  mvThreshold.initialize();
  std::fill(mvThrDeriv1.begin(), mvThrDeriv1.end(), 0.0);
  std::fill(mvThrDeltas.begin(), mvThrDeltas.end(), 0.0);
  // beginEpoch does not clear these sums, so they run over all epochs since the weights were last
  // randomized.
  for (int32_t s = 0; s < mvL1 && s < mvCumErrorIndex.size(); ++s) mvCumErrorIndex[s] = 0;
}

// With 1.0 everywhere the factors leave the learning rate unchanged. A size out of range gives an
// empty matrix, which adjustWeights passes over.
void BackPropNetwork::resetErrorFactors(int32_t n) {
  if (n < 0 || static_cast<int64_t>(n) * n > kTRVMaxSize) n = 0;
  mvErrorFactors.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 1.0);
}

// Rows are targets and columns predictions. Records of class c taken for another class learn at x
// times the rate, and records of other classes taken for c at 1 / x. With 3 outputs, c = 1 and x =
// 2, elements 3 and 5 become 2.0 and elements 1 and 7 become 0.5; the diagonal is not touched. For
// x of 0 or less the column keeps its values.
void BackPropNetwork::setErrorFactor(int32_t c, double x) {
  const int32_t n = mvNumOutputs.getValue();
  if (c < 0 || c >= n || mvErrorFactors.size() != static_cast<size_t>(n) * static_cast<size_t>(n))
    return;
  for (int32_t j = 0; j < n; ++j)
    if (j != c) mvErrorFactors[static_cast<size_t>(c * n + j)] = x;
  if (x > 0)
    for (int32_t j = 0; j < n; ++j)
      if (j != c) mvErrorFactors[static_cast<size_t>(j * n + c)] = 1.0 / x;
}

// adjustWeights applies the same cut-off when it reads a last change, so calling this does not
// alter the next step.
void BackPropNetwork::clipValues() {
  auto clip = [](std::vector<double>& v) {
    for (double& d : v)
      if (std::fabs(d) < kBackPropSmall) d = 0;
  };
  for (auto& d : mvWgtDeltas) clip(d);
  clip(mvThrDeltas);
}

// Only the statistics of the epoch restart. Context activations, momentum and the sensitivity sums
// carry over from the epoch before.
int32_t BackPropNetwork::beginEpoch() {
  mvRecordIndex.setValue(0);
  mvEpochRMSSum = mvEpochRMSMax = 0;
  mvCorrect = mvIncorrect = mvUnknownCount = 0;
  mvTargetIndex = mvPredictedIndex = 0;
  mvLargestOutput = 0;
  setRunState(3);
  return 0;
}

int32_t BackPropNetwork::process() {
  const int32_t inputs = mvNumInputs.getValue();
  const int32_t outputs = mvNumOutputs.getValue();
  if (!isSized() || mvInputBufferLink.usable() < inputs + outputs) return -2;
  // Counted only after the check above, so a refused record does not enter the averages of
  // endEpoch.
  mvRecordIndex.setValue(mvRecordIndex.getValue() + 1);
  double* a = mvActivations.data();
  const double* link = mvInputBufferLink.data();
  for (int32_t i = 0; i < inputs; ++i) a[i] = link[i];
  mvTargetIndex = 0;
  for (int32_t k = 0; k < outputs; ++k) {
    mvTeach[k] = link[inputs + k];
    // The strict comparison makes the first of several equal largest targets the target class.
    if (mvTeach[k] > mvTeach[mvTargetIndex]) mvTargetIndex = k;
  }
  // Context units from the sources' values of the previous record.
  const int32_t source = mvFeedbackType.getValue() == 1 ? mvL1 : mvLOut;
  // Has to run before the forward pass overwrites the source units. Older records fade by the
  // decay factor: a context value of 0.4 with factor 0.5 and a source value of 0.6 becomes 0.8.
  for (int32_t m = 0; m < mvF; ++m)
    a[inputs + m] = a[inputs + m] * mvDecayFactor.getValue() + a[source + m];

  const double* threshold = mvThreshold.data();
  // The layers are in forward order, so the sources of each one already hold this record's
  // activations.
  for (const Layer& layer : mvLayers) {
    const double* w = mvWeights[layer.index]->data();
    for (int32_t j = 0; j < layer.count; ++j) {
      const int32_t u = layer.first + j;
      double net = threshold[u];
      // The weights of one target unit lie together: with 4 sources, the weight from source 1 into
      // unit 2 is element 2 * 4 + 1 = 9.
      const double* row = w + static_cast<int64_t>(j) * layer.sourceCount;
      for (int32_t k = 0; k < layer.sourceCount; ++k) net += row[k] * a[layer.sourceFirst + k];
      a[u] = Logistic(net);
    }
  }
  // Runs in every mode, so error and hit rates are also kept when the network is not learning.
  computeError();
  if (mvMode.getValue() == TRAIN) {
    backPropagate();
    if (mvEpochUpdates.getValue() == 0) adjustWeights();
  }
  // These are the outputs from before adjustWeights changed the weights for this record.
  for (int32_t k = 0; k < outputs; ++k) mvOutputBuffer[k] = a[mvLOut + k];
  return 0;
}

// Compares outputs with targets and classifies the record: unknown if no output exceeds 1 -
// tolerance, otherwise incorrect if some output misses its target by more than the tolerance,
// otherwise correct. With tolerance 0.1 and targets 1 and 0, outputs 0.95 and 0.3 are incorrect,
// while 0.6 and 0.2 are unknown.
void BackPropNetwork::computeError() {
  const int32_t outputs = mvNumOutputs.getValue();
  const double* a = mvActivations.data();
  double* error = mvError.data();
  // backPropagate adds into the errors of the units before the outputs, so these must start at 0
  // for each record.
  std::fill(error, error + mvLOut, 0.0);
  double largest = -1.0, second = -1.0, squared = 0;
  int32_t predicted = -1, high = 0, bad = 0;
  const double tolerance = mvTolerance.getValue();
  for (int32_t k = 0; k < outputs; ++k) {
    const int32_t u = mvLOut + k;
    const double e = mvTeach[k] - a[u];
    if (a[u] > 1 - tolerance) ++high;
    if (a[u] > largest) {
      second = largest;
      largest = a[u];
      predicted = k;
    } else if (a[u] > second) {
      second = a[u];
    }
    // Taken before the tolerance is applied: a miss within the tolerance still counts in the RMS
    // error, though its error is set to 0 and teaches nothing.
    squared += e * e;
    if (std::fabs(e) > tolerance) {
      ++bad;
      error[u] = e;
    } else {
      error[u] = 0;
    }
  }
  mvPredictedIndex = predicted;
  mvLargestOutput = largest;
  const double rms = std::sqrt(squared / outputs);
  mvLastRMSError.setValue(rms);
  // The runner-up lowers the confidence by two thirds of its value: outputs 0.95 and 0.3 give 0.95
  // - 0.2 = 0.75. A single output has no runner-up and gets 0.
  mvConfidence.setValue(outputs >= 2 ? largest - second * 0.6666666666666666 : 0.0);
  mvEpochRMSSum += rms;
  if (rms > mvEpochRMSMax) mvEpochRMSMax = rms;
  mvUnknown.setValue(0);
  if (high == 0) {
    mvUnknown.setValue(1);
    ++mvUnknownCount;
  } else if (bad > 0) {
    ++mvIncorrect;
  } else {
    ++mvCorrect;
  }
}

// Goes from the outputs back to the inputs and adds this record's contributions to the derivative
// sums; the weights themselves stay unchanged until adjustWeights. A unit's delta is its error
// times the slope of the logistic function: activation 0.6 and error 0.4 give 0.4 * 0.4 * 0.6 =
// 0.096.
void BackPropNetwork::backPropagate() {
  const double* a = mvActivations.data();
  double* error = mvError.data();
  for (int32_t u = mvLOut; u < mvNumUnits.getValue(); ++u)
    mvDelta[static_cast<size_t>(u)] = (1 - a[u]) * error[u] * a[u];
  for (auto layer = mvLayers.rbegin(); layer != mvLayers.rend(); ++layer) {
    const double* w = mvWeights[layer->index]->data();
    double* deriv = mvWgtDeriv[layer->index].data();
    for (int32_t j = 0; j < layer->count; ++j) {
      const int32_t u = layer->first + j;
      const double delta = mvDelta[static_cast<size_t>(u)];
      const int64_t row = static_cast<int64_t>(j) * layer->sourceCount;
      for (int32_t k = 0; k < layer->sourceCount; ++k) {
        const int32_t s = layer->sourceFirst + k;
        deriv[row + k] += delta * a[s];
        error[s] += w[row + k] * delta;
      }
      mvThrDeriv1[static_cast<size_t>(u)] += delta;
    }
    // The deltas of the sources can be formed only now, when every unit of this layer has added
    // its share to their errors. The next layer in the loop needs them.
    for (int32_t k = 0; k < layer->sourceCount; ++k) {
      const int32_t s = layer->sourceFirst + k;
      mvDelta[static_cast<size_t>(s)] = (1 - a[s]) * error[s] * a[s];
    }
  }
  // The size of the error that reaches an input or context unit measures its influence; endEpoch
  // turns these sums into shares.
  if (mvComputeSensitivity.getValue() == 1)
    for (int32_t s = 0; s < mvL1; ++s) mvCumErrorIndex[s] += std::fabs(error[s]);
}

void BackPropNetwork::adjustWeights() {
  const int32_t outputs = mvNumOutputs.getValue();
  double eta = mvLearnRate.getValue();
  // The factor for the pair of target and predicted class applies only if the record was not
  // unknown; with one output there is nothing to confuse.
  if (outputs > 1 && mvUnknown.getValue() == 0 && mvPredictedIndex >= 0) {
    const size_t at = static_cast<size_t>(mvTargetIndex) * static_cast<size_t>(outputs) +
                      static_cast<size_t>(mvPredictedIndex);
    if (at < mvErrorFactors.size()) eta *= mvErrorFactors[at];
  }
  const double momentum = mvMomentum.getValue();
  // The error is target minus output, so the change is added. With rate 0.2, derivative 0.5,
  // momentum 0.9 and a last change of 0.1, the change is 0.1 + 0.09 = 0.19. Clearing the
  // derivative starts the next sum afresh.
  auto step = [&](double& value, double& deriv, double& previous) {
    const double last = std::fabs(previous) < kBackPropSmall ? 0.0 : previous;
    const double change = eta * deriv + momentum * last;
    value += change;
    previous = change;
    deriv = 0;
  };
  for (auto layer = mvLayers.rbegin(); layer != mvLayers.rend(); ++layer) {
    TRVFloatBuffer& w = *mvWeights[layer->index];
    std::vector<double>& deriv = mvWgtDeriv[layer->index];
    std::vector<double>& deltas = mvWgtDeltas[layer->index];
    for (int32_t k = 0; k < w.size(); ++k)
      step(w[k], deriv[static_cast<size_t>(k)], deltas[static_cast<size_t>(k)]);
    for (int32_t j = 0; j < layer->count; ++j) {
      const auto u = static_cast<size_t>(layer->first + j);
      step(mvThreshold[layer->first + j], mvThrDeriv1[u], mvThrDeltas[u]);
    }
  }
}

int32_t BackPropNetwork::endEpoch() {
  const bool training = isSized() && mvMode.getValue() == TRAIN;
  // With epoch updates the derivatives have only been added up so far; this is the single weight
  // change of the epoch.
  if (training && mvEpochUpdates.getValue() != 0) adjustWeights();
  // Must be read before the new average replaces it, since the learning rate adapts to the
  // difference.
  const double previous = mvAveRMSError.getValue();
  const int32_t n = mvRecordIndex.getValue();
  if (n > 0) {
    mvAveRMSError.setValue(mvEpochRMSSum / n);
    mvPercentCorrect.setValue(mvCorrect / n * 100);
    mvPercentIncorrect.setValue(mvIncorrect / n * 100);
    mvPercentUnknown.setValue(mvUnknownCount / n * 100);
  } else {
    // An epoch without records reports error 1.0 and 100 percent incorrect, so that it cannot pass
    // for a good result.
    mvAveRMSError.setValue(1.0);
    mvPercentCorrect.setValue(0);
    mvPercentIncorrect.setValue(100);
    mvPercentUnknown.setValue(0);
  }
  mvMaxRMSError.setValue(mvEpochRMSMax);
  if (training) {
    mvEpochCount.setValue(mvEpochCount.getValue() + 1);
    // A previous error of 0 gives no relative change: no adaptation.
    if (mvAdaptLearnRate.getValue() == 1 && previous != 0) {
      // r is the relative improvement. Slow progress after an epoch that was not worse raises the
      // rate by a fifth: an error falling from 0.2000 to 0.1999 gives r = 0.0005, and a rate of
      // 0.2 becomes 0.24. Only a second worse epoch in a row lowers it, so one setback changes
      // nothing.
      const double r = (previous - mvAveRMSError.getValue()) / previous;
      if (r > 0 && r < 0.001 && mvPreviousNotWorse) mvLearnRate.setValue(mvLearnRate.getValue() * 1.2);
      if (r < 0 && !mvPreviousNotWorse) mvLearnRate.setValue(mvLearnRate.getValue() * 0.9);
      // Set after both tests, which need the outcome of the epoch before.
      mvPreviousNotWorse = r >= 0;
      // The floor applies only while adaptation is on, and then also lifts a rate that was set
      // lower from outside.
      if (mvLearnRate.getValue() < 0.001) mvLearnRate.setValue(0.001);
    }
    if (mvComputeSensitivity.getValue() == 1) {
      double sum = 0;
      for (int32_t s = 0; s < mvL1; ++s) sum += mvCumErrorIndex[s];
      // Without any error the shares all become 0 instead of dividing by 0. Otherwise they add up
      // to 1: sums of 3 and 1 give 0.75 and 0.25.
      if (sum == 0) sum = 1;
      for (int32_t s = 0; s < mvL1 && s < mvInputSensitivity.size(); ++s)
        mvInputSensitivity[s] = mvCumErrorIndex[s] / sum;
    }
  }
  setRunState(2);
  return 0;
}
