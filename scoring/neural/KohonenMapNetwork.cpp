/*
 * Trains and applies a self-organizing map: a grid of units, each with a weight vector, where the
 * unit nearest to a record wins and draws its grid neighbours towards that record.
 * setNetArchitecture() or restore() must size the buffers first; an epoch is then beginEpoch(),
 * process() for each record and endEpoch(). process() ranks the units and hands training records
 * to adaptWeights(), which either moves weights at once or gathers sums that endEpoch() turns into
 * new weights. Learning rate and neighbourhood width follow the epoch count. Buffers are flat:
 * weight j of unit i lies at i * inputs + j.
 */
#include "KohonenMapNetwork.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace {

// Serves both as the activation of a unit whose weights are all zero and as the start value of the
// winner search. The search compares with a strict less-than, so at zero bias such a unit cannot
// win.
constexpr double kKohonenNoWeights = 10000.0;

// The words of a text separated by white space.
std::vector<std::string> kohonenWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// The whole word as an integer; 0 when it is none.
int64_t kohonenInteger(const std::string& word) {
  // Trailing characters ("12x") and values beyond 64 bits also give 0, which kohonenInRange()
  // rejects, so the caller needs no separate parse check.
  int64_t v = 0;
  const char* end = word.data() + word.size();
  const auto r = std::from_chars(word.data(), end, v);
  return r.ec == std::errc() && r.ptr == end ? v : 0;
}

bool kohonenInRange(int64_t v) { return v >= 1 && v <= kTRVMaxSize; }

}  // namespace

KohonenMapNetwork::KohonenMapNetwork(const char* name)
    : TRVNetwork(name, TRV_TYPE_KOHONEN),
      mvNumInputs("NumInputs", 0, 1, 10000, 1220, TRV_SAVED),
      mvNumRows("NumRows", 0, 1, 1000, 1221, TRV_SAVED),
      mvNumColumns("NumColumns", 0, 1, 1000, 1222, TRV_SAVED),
      mvNumOutputs("NumOutputs", 0, 1, 2147483647, 1223, TRV_SAVED),
      mvNumUnits("NumUnits", 0, 1, 2147483647, 1224, TRV_SAVED),
      mvNumWeights("NumWeights", 0, 1, 2147483647, 1225, TRV_SAVED),
      mvLearnRate("LearnRate", 0.1, 0, 10.0, 1226, TRV_SAVED),
      mvChangeThreshold("ChangeThreshold", 0.001, 0, 1.0, 1227, TRV_SAVED),
      mvBeta("Beta", 0.0001, 0, 1.0, 1228, TRV_SAVED),
      mvConscience("Conscience", 0, 0, 1.0, 1229, TRV_SAVED),
      mvNeighborhood("Neighborhood", 3, 0, 2147483647, 1230, TRV_SAVED),
      mvInitialLearnRate("InitialLearnRate", 0.1, 0, 1.0, 1231, TRV_SAVED),
      mvMaxNumEpochs("MaxNumEpochs", 25, 0, 1000, 1232, TRV_SAVED),
      mvWinner("Winner", 0, 0, 2147483647, 1233, TRV_SAVED),
      mvWinnerActivation("WinnerActivation", 0, 0, 2147483647.0, 1234, TRV_SAVED),
      mvSigma("Sigma", 0, 0, 2147483647.0, 1235, TRV_SAVED),
      mvEpochUpdates("EpochUpdates", 1, 0, 1, 1241, TRV_SAVED),
      mvWinner2("Winner2", 0, 0, 2147483647, 1242, TRV_SAVED),
      mvWinnerActivation2("WinnerActivation2", 0, 0, 2147483647.0, 1243, TRV_SAVED),
      mvConfidence("Confidence", 0, 0, 1000000.0, 1244, TRV_SAVED),
      mvWeights(TRV_SAVED, "Weights", 1236),
      mvWinRate(TRV_SAVED, "WinRate", 1237),
      mvBias(TRV_SAVED, "Bias", 1238),
      mvPrototypeInput(TRV_SAVED, "PrototypeInput", 1239),
      mvDistance("Distance", 1240, TRV_SAVED) {
  // The list type is spelled out because the members have different classes and share only the
  // attribute base.
  for (TRVObjectAttribute* a : std::initializer_list<TRVObjectAttribute*>{
           &mvNumInputs, &mvNumRows, &mvNumColumns, &mvNumOutputs, &mvNumUnits, &mvNumWeights,
           &mvLearnRate, &mvChangeThreshold, &mvBeta, &mvConscience, &mvNeighborhood,
           &mvInitialLearnRate, &mvMaxNumEpochs, &mvWinner, &mvWinnerActivation, &mvSigma,
           &mvEpochUpdates, &mvWinner2, &mvWinnerActivation2, &mvConfidence, &mvWeights,
           &mvWinRate, &mvBias, &mvPrototypeInput, &mvDistance})
    addAttribute(*a);
  modelType().setValue(className());
}

// Takes three words: inputs, rows, columns. Sizes and buffers change only after all checks have
// passed, so a refused text leaves the present map's sizes and weights in place.
int32_t KohonenMapNetwork::setNetArchitecture(const std::string& text) {
  const std::vector<std::string> words = kohonenWords(text);
  const auto refuse = [&]() {
    setErrorMsg(TRV_MSG_ARCHITECTURE, text.c_str(), getName().c_str(), className());
    return static_cast<int32_t>(TRV_MSG_ARCHITECTURE);
  };
  if (words.size() != 3) return refuse();
  mvArchitecture.setValue(text);
  const int64_t inputs = kohonenInteger(words[0]);
  const int64_t rows = kohonenInteger(words[1]);
  const int64_t columns = kohonenInteger(words[2]);
  // The single values are tested before their product; with each within the limit, rows * columns
  // cannot overflow 64 bits.
  if (!kohonenInRange(inputs) || !kohonenInRange(rows) || !kohonenInRange(columns) ||
      !kohonenInRange(rows * columns))
    return refuse();
  const int64_t units = rows * columns;
  // The distance table holds units * units entries, so it limits the map to 2048 units however few
  // inputs there are: 45 x 45 (2025 units) fits, 46 x 46 (2116) does not.
  const char* tooLarge = inputs * units > kTRVMaxSize ? "Weights"
                         : units * units > kTRVMaxSize ? "Distance"
                                                       : nullptr;
  if (tooLarge != nullptr) {
    setErrorMsg(TRV_MSG_TOO_LARGE, "4194304", tooLarge, getName().c_str());
    return TRV_MSG_TOO_LARGE;
  }
  const auto n = static_cast<int32_t>(units);
  const auto in = static_cast<int32_t>(inputs);
  mvNumInputs.setValue(in);
  mvNumRows.setValue(static_cast<int32_t>(rows));
  mvNumColumns.setValue(static_cast<int32_t>(columns));
  mvNumOutputs.setValue(n);
  mvNumUnits.setValue(in + n);
  mvNumWeights.setValue(in * n);
  mvInputBufferLink.setSize(in);
  mvOutputBuffer.setSize(1);
  mvActivations.setSize(in + n);
  mvWinRate.setSize(n);
  mvBias.setSize(n);
  mvWeights.setSize(in * n);
  mvPrototypeInput.setSize(in);
  mvDistance.setSize(n * n);
  // Must precede reset(), which fills weights and distances only for a sized network.
  setSized(true);
  reset();
  setRunState(2);
  return 0;
}

// Checks that restored counts and buffers agree before anything indexes by them. The first test
// bounds inputs and units, which keeps the later 64-bit products from overflowing.
bool KohonenMapNetwork::sizesFit() {
  const int64_t inputs = mvNumInputs.getValue();
  const int64_t units = static_cast<int64_t>(mvNumRows.getValue()) * mvNumColumns.getValue();
  const char* bad = nullptr;
  if (inputs < 0 || inputs > kTRVMaxSize || mvNumRows.getValue() < 1 ||
      mvNumColumns.getValue() < 1 || units > kTRVMaxSize || mvNumOutputs.getValue() != units)
    bad = "NumOutputs";
  else if (mvNumUnits.getValue() != inputs + units)
    bad = "NumUnits";
  else if (mvNumWeights.getValue() != inputs * units || inputs * units > kTRVMaxSize)
    bad = "NumWeights";
  else if (mvActivations.size() != inputs + units)
    bad = "Activations";
  else if (mvWeights.size() != inputs * units)
    bad = "Weights";
  else if (mvWinRate.size() != units)
    bad = "WinRate";
  else if (mvBias.size() != units)
    bad = "Bias";
  else if (mvPrototypeInput.size() != inputs)
    bad = "PrototypeInput";
  else if (mvDistance.size() != units * units)
    bad = "Distance";
  if (bad == nullptr) return true;
  refuseSizes(bad, className());
  return false;
}

int KohonenMapNetwork::restore(std::istream& in) {
  if (!TRVObject::restore(in)) return 0;
  if (!sizesFit()) return 0;
  setSized(true);
  mvInputBufferLink.setSize(mvNumInputs.getValue());
  mvOutputBuffer.setSize(1);
  // Rebuilds the unsaved batch sums, the distances and the schedule values for the restored epoch
  // count. reset() would instead overwrite the restored weights.
  initialize();
  setRunState(2);
  return 1;
}

int32_t KohonenMapNetwork::reset() {
  mvMode.setValue(TRAIN);
  mvEpochCount.setValue(0);
  mvRecordIndex.setValue(0);
  mvWinner.setValue(1);
  mvWinner2.setValue(1);
  mvLearnRate.setValue(mvInitialLearnRate.getValue());
  if (isSized()) {
    // The fixed seed gives the same starting weights on each reset of a map of the same size.
    mvRandom.seed(1);
    const int32_t inputs = mvNumInputs.getValue();
    for (int32_t i = 0; i < mvNumOutputs.getValue(); ++i) {
      mvBias[i] = 0;
      mvWinRate[i] = 0;
      for (int32_t j = 0; j < inputs; ++j)
        mvWeights[i * inputs + j] = (mvRandom.next() % 1000) * 0.001;
    }
  }
  initialize();
  return 0;
}

// Prepares the derived state without touching weights, biases or the epoch count. Batch sums
// gathered so far are dropped, so a call within an epoch loses that epoch's training.
int32_t KohonenMapNetwork::initialize() {
  if (!isSized()) return 0;
  const int32_t n = mvNumOutputs.getValue();
  const int32_t cols = mvNumColumns.getValue();
  mvNumerators.assign(static_cast<size_t>(n) * static_cast<size_t>(mvNumInputs.getValue()), 0.0);
  mvDenominators.assign(static_cast<size_t>(n), 0.0);
  computeGaussianParms();
  for (int32_t i = 0; i < n; ++i)
    for (int32_t j = 0; j < n; ++j) {
      // Unit i sits at row i / cols, column i % cols. The squared grid distance is stored, without
      // wrapping at the edges: with 4 columns, units 1 (row 0, column 1) and 6 (row 1, column 2)
      // are 1 + 1 = 2 apart.
      const int32_t dc = i % cols - j % cols;
      const int32_t dr = i / cols - j / cols;
      mvDistance[i * n + j] = dc * dc + dr * dr;
    }
  mvRecordIndex.setValue(0);
  mvEpochWinnerSum = 0;
  return 0;
}

// Moves the rate geometrically from InitialLearnRate to 0.05 and sigma from the column count to
// 0.2, reached when EpochCount equals MaxNumEpochs. From 0.1, the rate is about 0.071 halfway; a
// start below 0.05 rises instead. Past the last planned epoch both continue along the same curve.
void KohonenMapNetwork::computeGaussianParms() {
  // 0 epochs count as 1, so that the schedule has no division by zero.
  const int32_t epochs = mvMaxNumEpochs.getValue() > 0 ? mvMaxNumEpochs.getValue() : 1;
  const double t = static_cast<double>(mvEpochCount.getValue()) / epochs;
  const double initial = mvInitialLearnRate.getValue();
  const double s0 = mvNumColumns.getValue();
  // A start of 0 (the rate's range allows it) stays 0: the geometric
  // schedule from 0 has no ratio, and 0 * inf would be no number.
  mvLearnRate.setValue(initial > 0 ? initial * std::pow(0.05 / initial, t) : 0.0);
  mvSigma.setValue(s0 > 0 ? s0 * std::pow(0.2 / s0, t) : 0.0);
}

int32_t KohonenMapNetwork::beginEpoch() {
  mvRecordIndex.setValue(0);
  setRunState(3);
  return 0;
}

int32_t KohonenMapNetwork::process() {
  const int32_t inputs = mvNumInputs.getValue();
  // A refused record is not counted, so it does not enter the mean taken in endEpoch().
  if (!isSized() || mvInputBufferLink.usable() < inputs) return -2;
  const int32_t n = mvNumOutputs.getValue();
  mvRecordIndex.setValue(mvRecordIndex.getValue() + 1);
  double* act = mvActivations.data();
  const double* x = mvInputBufferLink.data();
  for (int32_t j = 0; j < inputs; ++j) act[j] = x[j];
  // From here on the record is read from its copy at the front of the activations; the unit
  // activations follow it.
  x = act;

  const double* w = mvWeights.data();
  for (int32_t i = 0; i < n; ++i) {
    double sum = 0, magnitude = 0;
    for (int32_t j = 0; j < inputs; ++j) {
      const double d = x[j] - w[i * inputs + j];
      sum += d * d;
      magnitude += std::fabs(w[i * inputs + j]);
    }
    // The activation is the squared Euclidean distance, without a root, so smaller means nearer.
    act[inputs + i] = magnitude == 0 || inputs == 0 ? kKohonenNoWeights : sum;
  }

  // With zero biases and distances 5, 2, 3, unit 0 leads first, unit 1 then takes over and pushes
  // 5 to second place, and unit 2 replaces that with 3: winner 1, runner-up 2. On a tie the lower
  // index stays the winner.
  double best = kKohonenNoWeights, second = kKohonenNoWeights;
  for (int32_t i = 0; i < n; ++i) {
    const double out = act[inputs + i];
    const double biased = out - mvBias[i];
    if (biased < best) {
      second = best;
      best = out;
      mvWinner2.setValue(mvWinner.getValue());
      mvWinner.setValue(i);
    }
    if (biased < second && biased > best) {
      second = out;
      mvWinner2.setValue(i);
    }
  }
  mvWinnerActivation.setValue(best);
  mvWinnerActivation2.setValue(second);
  mvEpochWinnerSum += best;

  const int32_t winner = mvWinner.getValue();
  if (mvConscience.getValue() > 0) {
    const double beta = mvBeta.getValue();
    for (int32_t i = 0; i < n; ++i) {
      // The win rate is a running average of wins with step Beta. A unit above its fair share 1/n
      // gets a negative bias, which adds to its distance from the next record on: with 4 units,
      // rate 0.5 and Conscience 1, the bias is -0.25.
      mvWinRate[i] += ((i == winner ? 1.0 : 0.0) - mvWinRate[i]) * beta;
      mvBias[i] = (1.0 / n - mvWinRate[i]) * mvConscience.getValue();
    }
  }
  // A winner kept from before (no unit qualified) may lie outside the map,
  // e.g. the 1 that reset() sets for a map of one unit: it moves nothing.
  const bool winnerOnMap = winner >= 0 && winner < n;
  if (mvMode.getValue() == TRAIN && winnerOnMap) adaptWeights(x);
  mvOutputBuffer[0] = winner;
  if (mvMode.getValue() == APPLY_PROTOTYPE && winnerOnMap)
    for (int32_t j = 0; j < inputs; ++j) mvPrototypeInput[j] = w[winner * inputs + j];
  return 0;
}

// Needs a winner inside the map, since it selects the row of the distance table; process() checks
// this.
void KohonenMapNetwork::adaptWeights(const double* x) {
  const int32_t inputs = mvNumInputs.getValue();
  const int32_t n = mvNumOutputs.getValue();
  const int32_t winner = mvWinner.getValue();
  const double sigma = mvSigma.getValue();
  const double e = 1.0 / (2.0 * sigma * sigma);
  const bool batch = mvEpochUpdates.getValue() != 0;
  double* w = mvWeights.data();
  for (int32_t i = 0; i < n; ++i) {
    // The pull fades with grid distance from the winner. At rate 0.1, sigma 1 and threshold 0.001,
    // a squared distance of 9 gives about 0.0011 and still learns, while 10 gives about 0.0007 and
    // is skipped. The negated test also skips a NaN.
    const double h = mvLearnRate.getValue() * std::exp(-e * mvDistance[winner * n + i]);
    if (!(h > mvChangeThreshold.getValue())) continue;
    if (batch) {
      // Weights stay fixed during a batch epoch, so each of its records is ranked against the same
      // map.
      mvDenominators[static_cast<size_t>(i)] += h;
      for (int32_t j = 0; j < inputs; ++j)
        mvNumerators[static_cast<size_t>(i * inputs + j)] += h * x[j];
    } else {
      for (int32_t j = 0; j < inputs; ++j) {
        double& wij = w[i * inputs + j];
        const double old = std::fabs(wij) < 0.00001 ? 0.0 : wij;
        wij = wij + h * (x[j] - old);
      }
    }
  }
}

int32_t KohonenMapNetwork::endEpoch() {
  const int32_t records = mvRecordIndex.getValue();
  const int32_t n = mvNumOutputs.getValue();
  // Mean winner activation divided by the root of the unit count: a sum of 8 over 4 records on 16
  // units gives 2 / 4 = 0.5. It is computed in all modes and must come before the record index is
  // cleared.
  mvConfidence.setValue(records > 0 && n > 0 ? (mvEpochWinnerSum / records) / std::sqrt(n) : 0.0);
  mvEpochWinnerSum = 0;
  if (isSized() && mvMode.getValue() == TRAIN) {
    // The count rises before the schedule is recomputed, so the new rate and sigma apply to the
    // next epoch; the batch sums below were gathered with the old ones.
    mvEpochCount.setValue(mvEpochCount.getValue() + 1);
    computeGaussianParms();
    if (mvEpochUpdates.getValue() != 0) {
      const int32_t inputs = mvNumInputs.getValue();
      for (int32_t i = 0; i < n; ++i) {
        double& den = mvDenominators[static_cast<size_t>(i)];
        // Avoids 0/0 for a unit that gathered nothing.
        if (den == 0) den = 1.0;
        for (int32_t j = 0; j < inputs; ++j) {
          double& num = mvNumerators[static_cast<size_t>(i * inputs + j)];
          // The new weight is the h-weighted mean of the records and replaces the old one: inputs
          // 1.0 with h 0.1 and 0.4 with h 0.05 give 0.12 / 0.15 = 0.8. A rate that is constant
          // over the epoch cancels out here and matters only through the threshold test.
          mvWeights[i * inputs + j] = num / den;
          // Sums are cleared here because beginEpoch() does not do it; otherwise this epoch would
          // leak into the next.
          num = 0;
        }
        den = 0;
      }
    }
  }
  mvRecordIndex.setValue(0);
  setRunState(2);
  return 0;
}
