#include "QRXRBFScoringKernel.h"

#include "QRXCategoricalField.h"
#include "QRXKernelFactory.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXRBFTexts.h"
#include "QRXScoringResult.h"

namespace {

// A categorical value the model does not list counts as missing; the caller
// learns it, above all when too few values remain for a prediction.
void reportUnknownCategory(const QRXRBFModel& model) {
  for (int32_t m = 0; m < model.getNbCategorical(); ++m) {
    QRXField* field = (*model.getCategoricalFields())[m];
    if (field->isValidValue()) {
      // A valid value beyond the categories counted at open has no dimension.
      const int32_t k = field->getIndexValue();
      if (k == QRX_INDEX_NO_VALUE || (k >= 0 && k < model.getNbCategories(m))) continue;
    } else {
      const QRXCategoricalField* categorical = dynamic_cast<const QRXCategoricalField*>(field);
      if (categorical == nullptr || !categorical->holdsUnlistedText()) continue;
    }
    const char* value = field->getStringValue();
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, qrxrbf::kMsgUnknownCategory, field->getName(),
                      value != nullptr ? value : "");
    return;
  }
}

}  // namespace

void qrxRegisterKernels_rbf() {
  QRXKernelFactory::setCreator(QRX_KK_RBF, []() -> QRXScoringKernel* { return new QRXRBFScoringKernel; });
}

QRXRBFScoringKernel::QRXRBFScoringKernel() { built = 1; }

QRXRBFScoringKernel::~QRXRBFScoringKernel() { close(); }

short QRXRBFScoringKernel::close() {
  mvReady = 0;
  delete mvEngine;
  mvEngine = nullptr;
  delete mvModel;
  mvModel = nullptr;
  delete activeFields;
  activeFields = nullptr;
  return 0;
}

short QRXRBFScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  // The engine refers to the model: it goes first.
  mvReady = 0;
  delete mvEngine;
  mvEngine = nullptr;
  delete mvModel;
  mvModel = new QRXRBFModel;
  delete activeFields;
  activeFields = nullptr;
  mvModel->initForScoring();
  mvEngine = new QRXRBFEngine(mvModel);
  short status = mvModel->loadFromPMML(pmml, context);
  if (status < 0) return status;

  // Any value of a numeric input counts, whatever values the model saw.
  for (QRXArray<QRXNumericField*>* group : {mvModel->getDiscreteNumericFields(), mvModel->getContinuousFields()}) {
    for (int32_t i = 0; i < group->size(); ++i) (*group)[i]->setValueRange(nullptr, nullptr, nullptr);
  }
  // A text outside the model's categories stays outside: the dictionary
  // does not grow while records are scored.
  for (int32_t i = 0; i < mvModel->getCategoricalFields()->size(); ++i) {
    (*mvModel->getCategoricalFields())[i]->closeValueRange();
  }
  activeFields = new QRXArray<QRXField*>(nullptr, 2);
  for (int32_t i = 0; i < mvModel->getCategoricalFields()->size(); ++i) {
    activeFields->addAsLast((*mvModel->getCategoricalFields())[i]);
  }
  for (QRXArray<QRXNumericField*>* group : {mvModel->getDiscreteNumericFields(), mvModel->getContinuousFields()}) {
    for (int32_t i = 0; i < group->size(); ++i) activeFields->addAsLast((*group)[i]);
  }
  mvModel->computeDimensions();
  status = mvEngine->setupFromResult(mvModel->getResult());
  if (status < 0) return status;
  mvReady = 1;
  return 0;
}

short QRXRBFScoringKernel::score(QRXScoringResult* result) {
  QRXRegScoringResult* reg = result != nullptr ? result->castReg() : nullptr;
  if (reg == nullptr) return -2;
  reg->resetText();
  if (!reg->wantPredVal() && !reg->wantRegionId()) return 0;
  if (!mvReady) return 0;
  QRXRBFPredictor* predictor = mvEngine->getPredictor();
  int made = 0;
  double smallest = 0;
  const double value = predictor->predict(made, smallest);
  reportUnknownCategory(*mvModel);
  if (!made) return 0;
  if (reg->wantPredVal()) reg->setPredVal(value + mvModel->getMeanPredictedValue());
  if (reg->wantRegionId()) {
    const QRXRBFRegion* leaf = predictor->getRoot()->findLeaf();
    if (leaf != nullptr) reg->setRegionID(leaf->getID());
  }
  return 0;
}
