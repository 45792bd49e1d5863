/*
 * Connects regression models to the scoring core: two creators are registered with the factory,
 * and each kernel loads its model from PMML, checks that its kind fits and publishes its active
 * fields. open() has to succeed before score(), which evaluates the model over the current field
 * values and writes into the result. A record without a prediction is no error: score() returns 0
 * and sets none.
 */
#include "QRXRegScoringKernel.h"

#include <cmath>

#include "QRXKernelFactory.h"
#include "QRXRegressionTrace.h"
#include "QRXRegressionXML.h"
#include "QRXScoringResult.h"

void qrxRegisterKernels_regression() {
  QRXKernelFactory::setCreator(QRX_KK_POLREG, []() -> QRXScoringKernel* {
    return new QRXPolRegScoringKernel;
  });
  QRXKernelFactory::setCreator(QRX_KK_LOGREG, []() -> QRXScoringKernel* {
    return new QRXLogRegScoringKernel;
  });
}

// --- polynomial and linear regression ---------------------------------------------------

QRXPolRegScoringKernel::QRXPolRegScoringKernel() { built = 1; }

QRXPolRegScoringKernel::~QRXPolRegScoringKernel() {}

short QRXPolRegScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  if (mvModel.loadPMML(&pmml, context) != 0) return -2;
  if (mvModel.isLogistic()) return qrxRegError(QRX_REG_MSG_NOT_POLYNOMIAL);
  mvModel.prepareForScoring();
  // A kernel can be opened again, so the list from the previous open is freed before the new one
  // is stored.
  delete activeFields;
  activeFields = mvModel.getActiveFields();
  return 0;
}

short QRXPolRegScoringKernel::score(QRXScoringResult* result) {
  QRXRegScoringResult* reg = result != nullptr ? result->castReg() : nullptr;
  if (reg == nullptr) return -2;
  reg->resetText();
  if (!reg->wantPredVal() || mvModel.getTables().empty()) return 0;
  const double value = mvModel.getTables()[0].predict(1);
  // Tested before isfinite(), so a missing prediction ends quietly with 0 and only an infinity or
  // NaN raises the warning.
  if (value == QRX_MISSING_REAL) return 0;
  // An overflow is no prediction, as a non-finite input is no value.
  if (!std::isfinite(value))
    return QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, QRX_REG_MSG_NOT_FINITE);
  reg->setPredVal(value);
  return 0;
}

// --- logistic regression ----------------------------------------------------------------

QRXLogRegScoringKernel::QRXLogRegScoringKernel() { built = 1; }

QRXLogRegScoringKernel::~QRXLogRegScoringKernel() {}

short QRXLogRegScoringKernel::open(QRXDMemData pmml, QRXLangContext* context) {
  if (mvModel.loadPMML(&pmml, context) < 0) return -2;
  if (!mvModel.isLogistic()) return qrxRegError(QRX_REG_MSG_NOT_LOGISTIC);
  // The labels come in table order, the same order in which computeClassProbabilities() asks for
  // class confidences by index.
  if (mvModel.getClassLabels(classLabels) < 0) {
    qrxRegTrace(QRXTRC_MINIMUM, "error while retrieving class labels, exiting!");
    return qrxRegError(QRX_REG_MSG_INTERNAL);
  }
  mvModel.prepareForScoring();
  delete activeFields;
  activeFields = mvModel.getActiveFields();
  return 0;
}

short QRXLogRegScoringKernel::score(QRXScoringResult* result) {
  QRXClaScoringResult* cla = result != nullptr ? result->castCla() : nullptr;
  if (cla == nullptr) return -2;
  cla->resetText();
  if (mvModel.computeClassProbabilities(cla) < 0) {
    qrxRegTrace(QRXTRC_MINIMUM, "error while classifying, exiting!");
    return qrxRegError(QRX_REG_MSG_INTERNAL);
  }
  return 0;
}
