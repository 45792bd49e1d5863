/*
 * Registers three neural scoring kernels with the factory and takes each through open, score and
 * close. open loads the PMML into the kernel's own network, checks for classification and
 * regression that the network has the right function, and copies the array of active fields. score
 * then casts the result to its kind, runs the network for one record and lets the network write
 * the outcome. close frees the array copy but not the fields in it; the destructors call it too,
 * so it has to bear being called twice.
 */
#include "QRXNeuralScoringKernel.h"

#include <new>

#include "QRXKernelFactory.h"
#include "QRXScoringResult.h"

void qrxRegisterKernels_neural() {
  // Each call of a creator makes a new kernel with a network of its own, so two opened models
  // share no activations.
  QRXKernelFactory::setCreator(QRX_KK_NEU_CLU, []() -> QRXScoringKernel* {
    return new QRXNeuCluScoringKernel;
  });
  QRXKernelFactory::setCreator(QRX_KK_NEU_CLA, []() -> QRXScoringKernel* {
    return new QRXNeuClaScoringKernel;
  });
  QRXKernelFactory::setCreator(QRX_KK_NEU_PRE, []() -> QRXScoringKernel* {
    return new QRXNeuPreScoringKernel;
  });
}

namespace {

// A copy of the network's active-field array (the same fields); null when
// there is none. Without memory for it the open fails: a kernel without its
// fields would score every record as all missing.
QRXArray<QRXField*>* copyOf(const QRXArray<QRXField*>* fields) {
  return fields != nullptr ? new QRXArray<QRXField*>(*fields) : nullptr;
}

}  // namespace

// --- clustering ---------------------------------------------------------------------------

QRXNeuCluScoringKernel::QRXNeuCluScoringKernel() { built = 1; }

// Inside a destructor the virtual call resolves to this class's own close, also when a derived
// object is being destroyed.
QRXNeuCluScoringKernel::~QRXNeuCluScoringKernel() { close(); }

short QRXNeuCluScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  if (mvNetwork.loadPMML(pmml, context) < 0) return -2;
  delete activeFields;
  // Set to null before the copy: if its allocation throws, the destructor finds no pointer to the
  // array already deleted.
  activeFields = nullptr;
  activeFields = copyOf(mvNetwork.getActiveFields());
  return 0;
}

short QRXNeuCluScoringKernel::score(QRXScoringResult* result) {
  QRXCluScoringResult* clu = result != nullptr ? result->castClu() : nullptr;
  if (clu == nullptr) return -2;
  // Cleared before the ranking, so a record the network rejects leaves an empty result and not the
  // previous record's.
  clu->resetText();
  // The two places are members and are filled again for every record. They start as no cluster
  // (-1) at the far distance, so nothing from the last record stays in the ranking.
  mvIds[0] = mvIds[1] = -1;
  mvDistances[0] = mvDistances[1] = kQRXNeuralFarAway;
  if (mvNetwork.rankClusters(clu, mvIds, mvDistances, 2) < 0) return -2;
  mvNetwork.writeResult(clu, mvIds, mvDistances, 2);
  return 0;
}

short QRXNeuCluScoringKernel::close() {
  delete activeFields;
  activeFields = nullptr;
  return 0;
}

// --- classification -----------------------------------------------------------------------

QRXNeuClaScoringKernel::QRXNeuClaScoringKernel() { built = 1; }

QRXNeuClaScoringKernel::~QRXNeuClaScoringKernel() { close(); }

short QRXNeuClaScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  if (mvNetwork.loadPMML(pmml, context) < 0) return -2;
  // The function is known only after loading. A network of the wrong kind stays loaded, but the
  // open fails before labels and active fields are taken over.
  if (mvNetwork.getFunction() != QRXBackpropagationNetwork::classification)
    return qrxNeuError(QRX_NEU_MSG_NOT_CLASSIFICATION);
  classLabels = mvNetwork.getClassLabels();
  delete activeFields;
  activeFields = copyOf(mvNetwork.getActiveFields());
  return 0;
}

short QRXNeuClaScoringKernel::score(QRXScoringResult* result) {
  QRXClaScoringResult* cla = result != nullptr ? result->castCla() : nullptr;
  if (cla == nullptr) return -2;
  // The pass runs before resetText, so a failing record leaves the text of the result untouched.
  if (mvNetwork.scoreRecord() < 0) return -2;
  cla->resetText();
  mvNetwork.setClassificationResult(cla, classLabels);
  return 0;
}

short QRXNeuClaScoringKernel::close() {
  delete activeFields;
  activeFields = nullptr;
  return 0;
}

// --- value prediction ---------------------------------------------------------------------

QRXNeuPreScoringKernel::QRXNeuPreScoringKernel() { built = 1; }

QRXNeuPreScoringKernel::~QRXNeuPreScoringKernel() { close(); }

short QRXNeuPreScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  if (mvNetwork.loadPMML(pmml, context) < 0) return -2;
  if (mvNetwork.getFunction() != QRXBackpropagationNetwork::regression)
    return qrxNeuError(QRX_NEU_MSG_NOT_PREDICTION);
  delete activeFields;
  activeFields = copyOf(mvNetwork.getActiveFields());
  return 0;
}

short QRXNeuPreScoringKernel::score(QRXScoringResult* result) {
  QRXRegScoringResult* reg = result != nullptr ? result->castReg() : nullptr;
  if (reg == nullptr) return -2;
  // As in the classification kernel, the result is cleared only once the pass has succeeded.
  if (mvNetwork.scoreRecord() < 0) return -2;
  reg->resetText();
  mvNetwork.setRegressionResult(reg);
  return 0;
}

short QRXNeuPreScoringKernel::close() {
  delete activeFields;
  activeFields = nullptr;
  return 0;
}
