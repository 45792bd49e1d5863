/*
 * Connects demographic clustering models to the scoring framework: a registered creator makes the
 * kernel, open loads a model, score hands it one record after another and close releases it. Open,
 * close and the destructor all release through freeMembers, which sets the pointers to null, so it
 * can run repeatedly and a kernel can be opened again.
 */
#include "QRXDemCluScoringKernel.h"

#include "MDL.h"
#include "MDLTexts.h"
#include "QRXDClusteringResult.h"
#include "QRXKernelFactory.h"
#include "QRXScoringResult.h"

void qrxRegisterKernels_demographic() {
  QRXKernelFactory::setCreator(QRX_KK_DEM_CLU, []() -> QRXScoringKernel* { return new QRXDemCluScoringKernel; });
}

QRXDemCluScoringKernel::QRXDemCluScoringKernel() { built = 1; }

QRXDemCluScoringKernel::~QRXDemCluScoringKernel() { freeMembers(); }

void QRXDemCluScoringKernel::freeMembers() {
  if (mvModel != nullptr) mvModel->clear();
  delete mvModel;
  mvModel = nullptr;
  delete mvResult;
  mvResult = nullptr;
  delete activeFields;
  activeFields = nullptr;
}

short QRXDemCluScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  freeMembers();
  try {
    short status = 0;
    mvModel = new MDL(status, 2);
    if (status < 0) return status;
    // mvResult is still null here; loadModel sets it, and the active fields are taken from it
    // below.
    status = qrxDemWorse(status, mvModel->loadModel(pmml, context, mvResult));
    if (status < 0) {
      freeMembers();
      return status;
    }
    activeFields = mvResult->getActiveFieldsForFeeder();
    return 0;
  } catch (...) {
    freeMembers();
    throw;
  }
}

short QRXDemCluScoringKernel::score(QRXScoringResult* result) {
  QRXCluScoringResult* clu = result != nullptr ? result->castClu() : nullptr;
  if (clu == nullptr || mvModel == nullptr) return -2;
  // Cleared first, so that no text of the previous record is left over.
  clu->resetText();
  return mvModel->scoreRecord(clu);
}

short QRXDemCluScoringKernel::close() {
  freeMembers();
  return 0;
}
