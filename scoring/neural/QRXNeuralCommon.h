// Pieces shared by the neural scoring networks and their PMML readers: the
// unset marker, the message numbers (component kernel), trace helpers that
// test level and component before a line is formatted, and the result the
// training agents write a model's fields into.
#ifndef QRX_NEURAL_COMMON_H
#define QRX_NEURAL_COMMON_H

#include <cstdint>
#include <sstream>
#include <vector>

#include "QRXMsg.h"
#include "QRXTrace.h"

class QRXDResult;
class QRXField;

// The smallest positive normal double: a member holding exactly this value
// is not given, and an input activation holding it is a missing value.
constexpr double kQRXNeuralUnset = 2.2250738585072014e-308;

inline bool qrxNeuralIsUnset(double v) { return v == kQRXNeuralUnset; }

// The distance every ranking starts from.
constexpr double kQRXNeuralFarAway = 10000000.0;

enum QRX_NeuralMessage : int32_t {
  QRX_NEU_MSG_MISSING = 4470,       // {0}: the element or attribute
  QRX_NEU_MSG_UNUSABLE = 4471,      // content that cannot be read or used
  QRX_NEU_MSG_NO_MEMORY = 4472,
  QRX_NEU_MSG_MEASURE = 4473,       // neither squaredEuclidean nor euclidean
  QRX_NEU_MSG_COMPARE = 4474,       // {0}: the compare function
  QRX_NEU_MSG_CENTER_SIZE = 4475,   // center vector against the input neurons
  QRX_NEU_MSG_VERSION = 4476,       // {0}: the version text
  QRX_NEU_MSG_ACTIVATION = 4477,    // {0}: a neuron's unknown activation name
  QRX_NEU_MSG_NO_NEURON = 4479,     // {0}, {1}: the neuron and the source not found
  QRX_NEU_MSG_OUTPUT_TIE = 4480,    // two outputs of one network with equal values
  QRX_NEU_MSG_NO_INPUT = 4481,      // a clustering field that is no input
  QRX_NEU_MSG_PARSE = 4482,
  QRX_NEU_MSG_CATEGORY = 4487,      // a category that cannot be decided
  QRX_NEU_MSG_OWN_V11 = 4488,       // 1.1 document of the own scoring application
  QRX_NEU_MSG_NOT_PREDICTION = 4489,
  QRX_NEU_MSG_NOT_CLASSIFICATION = 4490,
  QRX_NEU_MSG_PREDICTED_FIELDS = 4493
};

// The PMML model element ("ClusteringModel", "NeuralNetwork") whose reader
// runs on this thread while the object lives: the messages the readers
// share name the model kind they are about.
class QRXNeuralReading {
 public:
  explicit QRXNeuralReading(const char* model) : mvPrevious(current()) { current() = model; }
  ~QRXNeuralReading() { current() = mvPrevious; }
  QRXNeuralReading(const QRXNeuralReading&) = delete;
  QRXNeuralReading& operator=(const QRXNeuralReading&) = delete;
  // Outside a reader only a NeuralNetwork's network raises them.
  static const char* model() { return current() != nullptr ? current() : "NeuralNetwork"; }

 private:
  static const char*& current() {
    static thread_local const char* model = nullptr;
    return model;
  }
  const char* mvPrevious;
};

// Raises the message once with severity error; -2. The messages shared by
// the readers take the model kind as their second argument.
inline short qrxNeuError(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr) {
  if (a2 == nullptr && (number == QRX_NEU_MSG_MISSING || number == QRX_NEU_MSG_UNUSABLE ||
                        number == QRX_NEU_MSG_NO_MEMORY || number == QRX_NEU_MSG_VERSION ||
                        number == QRX_NEU_MSG_PARSE))
    a2 = QRXNeuralReading::model();
  QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, a1, a2);
  return -2;
}

inline bool qrxNeuTraceOn(QRXTRCLVL level) {
  QRXTrace& t = QRXTrace::getInstance();
  return t.getTraceLevel() >= level && t.isComponentActive(QRX_KERNEL);
}

inline void qrxNeuTrace(QRXTRCLVL level, const char* line) {
  if (qrxNeuTraceOn(level)) QRXTrace::getInstance().trace(line, QRX_KERNEL, level);
}

// One line of several parts (texts and numbers), formatted only when traced.
template <class... A>
void qrxNeuTraceParts(QRXTRCLVL level, const A&... parts) {
  if (!qrxNeuTraceOn(level)) return;
  std::ostringstream line;
  (line << ... << parts);
  QRXTrace::getInstance().trace(line, QRX_KERNEL, level);
}

// Initializes a trained model's result with its fields as the result takes
// them: the numeric ones continuous, the others discrete, target (when
// given) predicted and the rest active; null fields are passed over. The
// result's initialize status.
short qrxNeuralInitializeResult(QRXDResult& result, const std::vector<QRXField*>& fields, const QRXField* target);

#endif
