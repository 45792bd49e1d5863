/*
 * Runs one record through a loaded feed-forward network and hands the outcome to a result object.
 * scoreRecord fills layer 0 from the fields, computes the higher layers in ascending order with
 * their normalization, then settles on a value or, through decideClass, a class. Neurons read
 * their sources through raw pointers to other neurons' output slots, so the layer vectors must not
 * move once connected. The two result setters only read what the last scoreRecord left in the
 * members, so they have to be called after it and before the next record.
 */
#include "QRXBackpropagationNetwork.h"

#include <cmath>
#include <cstring>

#include "QRXField.h"
#include "QRXScoringResult.h"

namespace {

struct ActivationName {
  const char* name;
  int32_t code;
};

// The two log forms have no entry here, so a name lookup never yields them. Matching is
// case-sensitive: "Gauss" and "Elliott" need their capital.
const ActivationName kActivations[] = {
    {"logistic", QRX_AF_LOGISTIC},       {"tanh", QRX_AF_TANH},
    {"identity", QRX_AF_IDENTITY},       {"threshold", QRX_AF_THRESHOLD},
    {"exponential", QRX_AF_EXPONENTIAL}, {"reciprocal", QRX_AF_RECIPROCAL},
    {"square", QRX_AF_SQUARE},           {"Gauss", QRX_AF_GAUSS},
    {"sine", QRX_AF_SINE},               {"cosine", QRX_AF_COSINE},
    {"Elliott", QRX_AF_ELLIOTT},         {"arctan", QRX_AF_ARCTAN},
    {"radialBasis", QRX_AF_RADIAL_BASIS}};

// The winner's confidence takes this much of the runner-up; the per-class
// confidence of compatibility mode a slightly different amount.
constexpr double kWinnerShare = 0.666666666666;
constexpr double kClassShare = 0.66666666666;

}  // namespace

// A null or unmatched name gives QRX_AF_UNKNOWN, which activate would treat as identity, so a
// caller that must reject bad names has to test for that code.
int32_t qrxActivationFunctionCode(const char* name) {
  if (name == nullptr) return QRX_AF_UNKNOWN;
  for (const ActivationName& a : kActivations) {
    if (std::strcmp(a.name, name) == 0) return a.code;
  }
  return QRX_AF_UNKNOWN;
}

namespace {

// The default branch passes z through unchanged. It also catches the unknown code and both radial
// basis codes, whose real formula is in QRXNeuron::computeOutput.
inline double activate(int32_t code, double z, double threshold) {
  switch (code) {
    case QRX_AF_LOGISTIC:
      // Beyond these bounds the curve is within about 1e-10 of its limit, so the exact limit is
      // returned. The bounds are not symmetric: z = 23 still goes through the formula, while z =
      // -23 gives 0.
      if (z > 23.0) return 1.0;
      if (z <= -23.0) return 0.0;
      return 1.0 / (1.0 + std::exp(-z));
    case QRX_AF_TANH:
      return std::tanh(z);
    case QRX_AF_IDENTITY:
      return z;
    case QRX_AF_THRESHOLD:
      // The comparison is strict, so a net input equal to the threshold gives 0.
      return z > threshold ? 1.0 : 0.0;
    case QRX_AF_EXPONENTIAL:
      return std::exp(z);
    case QRX_AF_RECIPROCAL:
      return 1.0 / z;
    case QRX_AF_SQUARE:
      return z * z;
    case QRX_AF_GAUSS:
      return std::exp(-z * z);
    case QRX_AF_LOG_GAUSS:
      // This is the Gauss exponent without the exp. Softmax applies the exp itself, so softmax
      // over these values equals simplemax over the Gauss outputs, but tiny outputs cannot all
      // underflow to 0.
      return -z * z;
    case QRX_AF_SINE:
      return std::sin(z);
    case QRX_AF_COSINE:
      return std::cos(z);
    case QRX_AF_ELLIOTT:
      // The denominator is at least 1, and the result stays between -1 and 1: z = 1 gives 0.5, z =
      // -3 gives -0.75.
      return z / (1.0 + std::fabs(z));
    case QRX_AF_ARCTAN:
      // Dividing by pi/2 scales the result into -1 to 1; z = 1 gives 2 * (pi/4) / pi = 0.5.
      return 2.0 * std::atan(z) / M_PI;
    default:
      return z;
  }
}

}  // namespace

double qrxActivate(int32_t code, double z, double threshold) { return activate(code, z, threshold); }

// --- QRXNeuron -------------------------------------------------------------------------

void QRXNeuron::addConnection(const double* source, double weight) {
  // Keeps the address, not the value, so the source must stay in place as long as this neuron is
  // computed. Sources and weights are parallel: entry i of one belongs to entry i of the other.
  mvSources.push_back(source);
  mvWeights.push_back(weight);
}

// Reads the sources' current outputs, so the layers below must already be computed and normalized.
void QRXNeuron::computeOutput() {
  double out = mvBias;
  const size_t n = mvSources.size();
  if (mvActivation == QRX_AF_RADIAL_BASIS || mvActivation == QRX_AF_LOG_RADIAL_BASIS) {
    // Both loops add from the last connection to the first. Floating-point sums depend on order,
    // so turning a loop round can change the last digits of a score.
    for (size_t i = n; i-- > 0;) {
      // For radial basis neurons the weights act as a centre, and out gathers the squared distance
      // from it on top of the bias.
      const double d = mvWeights[i] - *mvSources[i];
      out += d * d;
    }
    // Working in logs turns altitude to the power n times exp(-factor * distance) into one sum; an
    // unset altitude counts as 1. With weights 1 and 2, inputs 0 and 0, bias 0, factor 0.5 and no
    // altitude, out is 5, r is -2.5 and the output about 0.082.
    const double r =
        (qrxNeuralIsUnset(mvLogAltitude) ? 0.0 : mvLogAltitude * static_cast<double>(n)) -
        mvFactor * out;
    mvOutput = mvActivation == QRX_AF_RADIAL_BASIS ? std::exp(r) : r;
    return;
  }
  for (size_t i = n; i-- > 0;) out += *mvSources[i] * mvWeights[i];
  mvOutput = activate(mvActivation, out, mvThreshold);
}

// --- QRXBackpropagationNetwork ---------------------------------------------------------

QRXBackpropagationNetwork::~QRXBackpropagationNetwork() { clear(); }

// Also serves as the destructor's body. The output pointers refer to neurons released at the top,
// so they are reset here as well and must not be read in between.
void QRXBackpropagationNetwork::clear() {
  // Swapping with an empty temporary gives the memory back, whereas vector::clear may keep the
  // capacity.
  std::vector<QRXNeuralInput>().swap(mvInputs);
  std::vector<std::vector<QRXNeuron>>().swap(mvLayers);
  // The fields are deleted only when the network owns them; the array that holds them is deleted
  // either way.
  if (mvActiveFields != nullptr && mvOwnsActiveFields) {
    for (int32_t i = 0; i < mvActiveFields->size(); ++i) delete (*mvActiveFields)[i];
  }
  delete mvActiveFields;
  mvActiveFields = nullptr;
  mvOwnsActiveFields = 0;
  mvScored = 0;
  mvCompatibility = 0;
  mvOutputNode.clear();
  mvOutputNormalization.reset();
  mvOrdinal = 0;
  mvFunction = unknown;
  mvOutputValue = nullptr;
  mvDefaultValue = kQRXNeuralUnset;
  mvPriors.clear();
  mvPriorWeights.clear();
  mvUsePriorWeights = 0;
  mvOutputValues.clear();
  mvClassLabels.clear();
  mvClassValues.clear();
  mvLayerNormalizations.clear();
  mvRawInputFields.clear();
  mvInputFields.clear();
  mvFieldOfInput.clear();
}

// Linear search in which the first of several equal ids wins. On -2, index keeps its old value.
short QRXBackpropagationNetwork::findNeuronInLayer(const QRXString& id, int32_t layer,
                                                   int32_t& index) const {
  if (layer < 0 || layer >= getNumberOfLayers()) return -2;
  const std::vector<QRXNeuron>& neurons = mvLayers[static_cast<size_t>(layer)];
  for (size_t i = 0; i < neurons.size(); ++i) {
    if (neurons[i].getId().compare(id) == 0) {
      index = static_cast<int32_t>(i);
      return 0;
    }
  }
  return -2;
}

// Searches from layer 0 up, so an id present in two layers resolves to the lower one. Both out
// parameters are left alone on a miss.
short QRXBackpropagationNetwork::findNeuron(const QRXString& id, int32_t& layer,
                                            int32_t& index) const {
  for (int32_t l = 0; l < getNumberOfLayers(); ++l) {
    if (findNeuronInLayer(id, l, index) == 0) {
      layer = l;
      return 0;
    }
  }
  return -2;
}

// Rewrites the layer's outputs in place, so the next layer reads normalized values through its
// source pointers. A method other than softmax or simplemax leaves them as computed.
short QRXBackpropagationNetwork::applyLayerNormalization(size_t layer) {
  std::vector<QRXNeuron>& neurons = mvLayers[layer];
  const int32_t method = mvLayerNormalizations[layer];
  if (method == softmax) {
    double s = 0.0;
    if (!neurons.empty()) {
      // Subtracting the maximum keeps the exponents at or below 0, so exp cannot overflow, and it
      // cancels out in the quotient. Outputs 1000 and 1000 become 1 and 1, then 0.5 each.
      double m = neurons[0].getOutput();
      for (const QRXNeuron& n : neurons) {
        if (n.getOutput() > m) m = n.getOutput();
      }
      for (QRXNeuron& n : neurons) {
        n.setOutput(std::exp(n.getOutput() - m));
        s += n.getOutput();
      }
    }
    // An empty layer arrives here with s still 0 and is reported as an error too.
    if (s == 0.0) {
      qrxNeuTrace(QRXTRC_MINIMUM, "ERROR: division by 0 while applying softmax normalization");
      return qrxNeuError(QRX_NEU_MSG_UNUSABLE, "the softmax normalization of a NeuralLayer, whose outputs sum to 0");
    }
    const double f = 1.0 / s;
    for (QRXNeuron& n : neurons) n.setOutput(n.getOutput() * f);
  } else if (method == simplemax) {
    // Plain division by the sum: 1 and 3 become 0.25 and 0.75. Outputs of mixed sign can cancel to
    // 0, which ends in the error below.
    double s = 0.0;
    for (const QRXNeuron& n : neurons) s += n.getOutput();
    if (s == 0.0) {
      qrxNeuTrace(QRXTRC_MINIMUM, "ERROR: division by 0 while applying simplemax normalization");
      return qrxNeuError(QRX_NEU_MSG_UNUSABLE, "the simplemax normalization of a NeuralLayer, whose outputs sum to 0");
    }
    const double f = 1.0 / s;
    for (QRXNeuron& n : neurons) n.setOutput(f * n.getOutput());
  }
  return 0;
}

short QRXBackpropagationNetwork::scoreRecord() {
  // Cleared before any early return, so that after a dropped record the result setters write
  // nothing.
  mvScored = 0;
  mvReplaced = 0;
  if (mvLayers.empty()) return -2;
  std::vector<QRXNeuron>& inputLayer = mvLayers[0];
  if (mvDerivedInputs) {
    // Compatibility mode looks at the raw fields first and drops the record when none is valid,
    // before the derived fields or any replacement value are considered.
    if (mvCompatibility) {
      bool any = false;
      for (const QRXField* f : mvRawInputFields) any = any || f->isValidValue();
      if (!any) return 1;
    }
    size_t missing = 0;
    const size_t n = mvInputFields.size() < inputLayer.size() ? mvInputFields.size() : inputLayer.size();
    for (size_t k = 0; k < n; ++k) {
      const QRXField* f = mvInputFields[k];
      if (f != nullptr && f->isValidValue()) {
        inputLayer[k].setOutput(f->getRealValue());
        continue;
      }
      ++missing;
      // One missing input is enough to switch to the default value or the priors. The loop stops,
      // so later input neurons keep what they held; the forward pass still runs, but the decision
      // step then uses the replacement.
      if ((mvFunction == regression && !qrxNeuralIsUnset(mvDefaultValue)) ||
          (mvFunction == classification && !mvPriors.empty())) {
        mvReplaced = 1;
        break;
      }
      // Without a replacement, a missing input takes part as 0.5.
      inputLayer[k].setOutput(0.5);
    }
    // With three input fields, two missing ones still score, but three drop the record unless a
    // replacement was chosen.
    if (missing >= mvInputFields.size() && !mvReplaced) return 1;
  } else {
    size_t missing = 0;
    for (size_t k = 0; k < mvInputs.size(); ++k) {
      QRXNeuralInput& input = mvInputs[k];
      const QRXField* f = k < mvFieldOfInput.size() ? mvFieldOfInput[k] : nullptr;
      if (f != nullptr && f->isValidValue()) {
        if (input.getNormalization()->isContinuous())
          input.setContinuousValue(f->getRealValue());
        else
          input.setCategoricalValue(f->getStringValue());
      } else {
        ++missing;
        input.setMissingValue();
      }
    }
    // In normalizing mode there is no default or prior to fall back on, so a record with no valid
    // input is dropped.
    if (missing >= mvInputs.size()) return 1;
  }
  mvScored = 1;
  if (QRXTrace::getInstance().getTraceLevel() == QRXTRC_ALL && qrxNeuTraceOn(QRXTRC_ALL))
    traceActivations();

  // Layer 0 holds the inputs and is not computed. Each layer is normalized before the next one
  // starts, because that one reads the final outputs.
  for (size_t l = 1; l < mvLayers.size(); ++l) {
    for (QRXNeuron& n : mvLayers[l]) n.computeOutput();
    if (applyLayerNormalization(l) < 0) return -2;
  }

  if (mvFunction == regression) {
    if (mvDerivedInputs) {
      if (mvReplaced) {
        mvPredictedValue = mvDefaultValue;
      } else if (mvOutputNormalization != nullptr) {
        int32_t flag = 0;
        mvPredictedValue = mvOutputNormalization->denormalize(*mvOutputValue, flag);
      } else {
        mvPredictedValue = *mvOutputValue;
      }
      return 0;
    }
    int32_t flag = 0;
    if (mvOutputNode.getValue(mvPredictedValue, flag) < 0) {
      qrxNeuTrace(QRXTRC_MINIMUM, "error while de-normalizing predicted value, exiting!");
      return qrxNeuError(QRX_NEU_MSG_UNUSABLE, "the NeuralOutput, whose value cannot be denormalized");
    }
    return 0;
  }
  if (mvFunction == classification) return decideClass();
  return 0;
}

short QRXBackpropagationNetwork::decideClass() {
  if (!mvDerivedInputs) {
    int32_t found = 0;
    if (mvOutputNode.getWinner(mvPredictedClass, mvWinnerValue, found) < 0) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "error while denormalizing predicted category ",
                       mvPredictedClass, ", exiting!");
      return qrxNeuError(QRX_NEU_MSG_CATEGORY);
    }
    // Index -1 means no class; setClassificationResult then sets no class label but still passes
    // on the confidence.
    if (!found) mvPredictedClass = -1;
    return 0;
  }
  double* v = mvClassValues.data();
  const size_t n = mvClassValues.size();
  // The work is done on a copy, so the output neurons keep their activations.
  for (size_t k = 0; k < n; ++k) v[k] = *mvOutputValues[k];
  // Priors are already per-class values, so they skip the ordinal differencing below.
  if (mvReplaced && !mvPriors.empty()) {
    for (size_t k = 0; k < mvPriors.size() && k < n; ++k) v[k] = mvPriors[k];
  } else if (mvOrdinal) {
    // Ordinal outputs are cumulative and are turned into per-class values. Going from the top down
    // keeps v[k - 1] cumulative until it has been used: 0.2, 0.7, 1.0 become 0.2, 0.5, 0.3.
    for (size_t k = n; k-- > 1;) v[k] = v[k] - v[k - 1];
  }
  // Reweighting can change the winner: 0.6 and 0.4 with weights 1 and 3 become 0.6 and 1.2, then
  // about 0.33 and 0.67.
  if (mvUsePriorWeights) {
    double sum = 0.0;
    for (size_t k = 0; k < n; ++k) {
      if (mvPriorWeights[k] != 1.0) v[k] *= mvPriorWeights[k];
      sum += v[k];
    }
    // A sum of 0 would give no usable confidence at all.
    if (sum == 0.0 || !std::isfinite(sum)) {
      qrxNeuTrace(QRXTRC_MINIMUM, "ERROR: division by 0 while applying prior weights");
      return qrxNeuError(QRX_NEU_MSG_UNUSABLE, "the prior weights of the Targets, which sum to 0");
    }
    for (size_t k = 0; k < n; ++k) v[k] /= sum;
  }
  mvPredictedClass = 0;
  double winner = v[0];
  // The strict comparison lets the lowest index win a tie.
  for (size_t k = 1; k < n; ++k) {
    if (v[k] > winner) {
      winner = v[k];
      mvPredictedClass = static_cast<int32_t>(k);
    }
  }
  // The runner-up is the largest value strictly below the winner, so ties with the winner are
  // passed over: 0.4, 0.4, 0.2 gives 0.2. It stays unset when all values are equal.
  double second = kQRXNeuralUnset;
  for (size_t k = 0; k < n; ++k) {
    if (v[k] < winner && (qrxNeuralIsUnset(second) || v[k] > second)) second = v[k];
  }
  mvWinnerValue = winner;
  // Values 0.7 and 0.3 give a confidence of 0.7 - 0.2 = 0.5. A winner under 0.5 loses its class
  // index, yet its confidence is still worked out.
  if (mvCompatibility) {
    if (winner < 0.5) mvPredictedClass = -1;
    mvWinnerValue = qrxNeuralIsUnset(second) ? 0.0 : winner - kWinnerShare * second;
  }
  return 0;
}

// The labels must be in the order of the class indexes, as getClassLabels returns them, since both
// the winner and the per-class values are looked up by position.
short QRXBackpropagationNetwork::setClassificationResult(QRXClaScoringResult* result,
                                                         const std::vector<QRXString>& labels) {
  if (!mvScored || result == nullptr) return 0;
  if (result->wantClassId()) {
    if (mvPredictedClass >= 0 && static_cast<size_t>(mvPredictedClass) < labels.size())
      result->setPredClass(labels[static_cast<size_t>(mvPredictedClass)].c_str());
    result->setConfidence(mvWinnerValue);
  }
  const size_t n = mvClassValues.size();
  for (size_t i = 0; i < n && i < labels.size(); ++i) {
    if (!result->wantClassConfidence(static_cast<int32_t>(i))) continue;
    double confidence = mvClassValues[i];
    // Each class is reduced by a share of the next lower value, not of the overall runner-up. For
    // 0.6, 0.3, 0.1 the confidences are about 0.4, 0.233 and 0.1, the last having nothing below
    // it.
    if (mvCompatibility) {
      double below = 0.0;
      bool found = false;
      for (size_t k = 0; k < n; ++k) {
        const double v = mvClassValues[k];
        // The found flag marks the first candidate, because below starts at 0 and would otherwise
        // hide negative values, which ordinal differences can produce.
        if (v < mvClassValues[i] && v > -100000.0 && (!found || v > below)) {
          below = v;
          found = true;
        }
      }
      confidence = mvClassValues[i] - kClassShare * below;
    }
    result->setConfidence(labels[i].c_str(), confidence);
  }
  return 0;
}

// Returns 0 even when nothing is written, so the return value does not tell whether a prediction
// was set.
short QRXBackpropagationNetwork::setRegressionResult(QRXRegScoringResult* result) {
  if (mvScored && mvFunction == regression && result != nullptr && result->wantPredVal())
    result->setPredVal(mvPredictedValue);
  return 0;
}

std::vector<QRXString> QRXBackpropagationNetwork::getClassLabels() const {
  if (mvDerivedInputs) return mvClassLabels;
  return mvOutputNode.getCategoryLabels();
}

// Called after the inputs are set and before the forward pass, so layer 0 belongs to the current
// record while higher layers still hold earlier outputs.
void QRXBackpropagationNetwork::traceActivations() const {
  qrxNeuTrace(QRXTRC_ALL, "dump of input activations");
  if (mvDerivedInputs) {
    for (size_t k = 0; k < mvInputFields.size() && k < mvLayers[0].size(); ++k) {
      const QRXField* f = mvInputFields[k];
      qrxNeuTraceParts(QRXTRC_ALL, "input field: ", f->getName() != nullptr ? f->getName() : "");
      if (!f->isValidValue())
        qrxNeuTrace(QRXTRC_ALL, "      value: missing value");
      else if (f->isNumeric())
        qrxNeuTraceParts(QRXTRC_ALL, "      value: ", f->getRealValue());
      else
        qrxNeuTraceParts(QRXTRC_ALL, "      value: ", f->getStringValue());
      qrxNeuTrace(QRXTRC_ALL, "      activations:");
      qrxNeuTraceParts(QRXTRC_ALL, "      ", mvLayers[0][k].getOutput());
    }
    return;
  }
  for (size_t k = 0; k < mvInputs.size(); ++k) {
    const QRXField* f = k < mvFieldOfInput.size() ? mvFieldOfInput[k] : nullptr;
    const QRXNormalization* n = mvInputs[k].getNormalization();
    qrxNeuTraceParts(QRXTRC_ALL, "input field: ", n->getName().c_str());
    if (f == nullptr || !f->isValidValue())
      qrxNeuTrace(QRXTRC_ALL, "      value: missing value");
    else if (n->isContinuous())
      qrxNeuTraceParts(QRXTRC_ALL, "      value: ", f->getRealValue());
    else
      qrxNeuTraceParts(QRXTRC_ALL, "      value: ", f->getStringValue());
    qrxNeuTrace(QRXTRC_ALL, "      activations:");
    // One normalizing input can drive several input neurons, so its activations are printed one by
    // one.
    for (const double* a : mvInputs[k].getActivations()) qrxNeuTraceParts(QRXTRC_ALL, "      ", *a);
  }
}
