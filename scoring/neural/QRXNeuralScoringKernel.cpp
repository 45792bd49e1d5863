#include "QRXNeuralScoringKernel.h"

#include <new>

#include "QRXKernelFactory.h"
#include "QRXScoringResult.h"

void qrxRegisterKernels_neural() {
  QRXKernelFactory::setCreator(QRX_KK_NEU_CLU, []() -> QRXScoringKernel* {
    return new QRXNeuCluScoringKernel;
  });
}

// --- clustering ---------------------------------------------------------------------------

QRXNeuCluScoringKernel::QRXNeuCluScoringKernel() { built = 1; }

QRXNeuCluScoringKernel::~QRXNeuCluScoringKernel() { close(); }

short QRXNeuCluScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  if (mvNetwork.loadPMML(pmml, context) < 0) return -2;
  delete activeFields;
  activeFields = nullptr;
  if (mvNetwork.getActiveFields() != nullptr)
    activeFields = new (std::nothrow) QRXArray<QRXField*>(*mvNetwork.getActiveFields());
  return 0;
}

short QRXNeuCluScoringKernel::score(QRXScoringResult* result) {
  QRXCluScoringResult* clu = result != nullptr ? result->castClu() : nullptr;
  if (clu == nullptr) return -2;
  clu->resetText();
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
