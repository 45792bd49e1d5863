/*
 * Resets and checks the settings of classification, tree and value-prediction runs. Each check
 * runs its parent's check first and stops when that is negative, so a tree is tested as a mining
 * run, then as a classification, then by its own limits. A cost rate out of range is repaired with
 * a warning, while a tree setting out of range ends the check with an error.
 */
#include "QRXClassificationParameters.h"

#include "QRXDClassificationResult.h"
#include "QRXDValueMapping.h"
#include "QRXDataInput.h"
#include "QRXMiningParamsTexts.h"
#include "QRXNumericField.h"

using namespace qrxmp;

// --- classification -----------------------------------------------------------

QRXClassificationParameters::~QRXClassificationParameters() { reinitStaticVars(); }

void QRXClassificationParameters::reinitStaticVars() {
  QRXMiningParameters::reinitStaticVars();
  reinit(mvInputFields);
  reinit(mvClassField);
  delete mvErrorWeights;
  mvErrorWeights = nullptr;
  // Stays in force when the document gives no cost rate.
  mvCostRate = 100.0;
}

// Null when no result is held or when mvResult is of another type.
QRXDClassificationResult* QRXClassificationParameters::getClassificationResult() const {
  return dynamic_cast<QRXDClassificationResult*>(mvResult);
}

short QRXClassificationParameters::checkParameters() {
  const short base = QRXMiningParameters::checkParameters();
  trace(std::string(kBaseCheckReturned) + std::to_string(base), QRXTRC_MOST);
  if (base < 0) return base;
  short status = base;
  // A rate of 120 becomes 100 with a warning and the check goes on; 0 and 100 are left as they
  // are.
  if (mvCostRate < 0 || mvCostRate > 100) {
    status = warn(2693, realText(mvCostRate).c_str());
    mvCostRate = 100.0;
  }
  if (mvFieldWeights != nullptr) {
    if (mvFieldWeights->size() > 0) status = warn(2667);
    reinit(mvFieldWeights);
  }
  if (resetOutlierTreatments()) status = warn(2668);
  return status;
}

// --- tree classification ------------------------------------------------------

QRXTreeClassifParameters::~QRXTreeClassifParameters() { reinitStaticVars(); }

// These values are the defaults for reading: a tree setting the document leaves out stays as set
// here.
void QRXTreeClassifParameters::reinitStaticVars() {
  QRXClassificationParameters::reinitStaticVars();
  mvTreeType = QRX_TRT_DEFAULT;
  mvProdUnprunedTree = 1;
  mvProdDistributions = 1;
  mvMaxTreeDepth = 0;
  mvPurity = 100.0;
  mvMinRecords = 0;
}

short QRXTreeClassifParameters::checkParameters() {
  const short base = QRXClassificationParameters::checkParameters();
  trace("QRXClassificationParameters::checkParameters returned " + std::to_string(base), QRXTRC_MOST);
  if (base < 0) return base;
  // 0 passes, being the value that stays when no depth is given.
  if (mvMaxTreeDepth < 0) return raise(2669, intText(mvMaxTreeDepth).c_str());
  if (mvPurity < 0 || mvPurity > 100) return raise(2670, realText(mvPurity).c_str());
  if (mvMinRecords < 0) return raise(2671, intText(mvMinRecords).c_str());
  trace("Leaving QRXTreeClassifParameters::checkParameters with rc=0", QRXTRC_BASIC);
  return 0;
}

// --- value prediction -----------------------------------------------------------

QRXPredictionParameters::~QRXPredictionParameters() { reinitStaticVars(); }

void QRXPredictionParameters::reinitStaticVars() {
  QRXMiningParameters::reinitStaticVars();
  reinit(mvValueField);
  reinit(mvPredictedField);
  reinit(mvResultFile);
  reinit(mvInputResultFile);
  reinit(mvLowerQuantileField);
  reinit(mvUpperQuantileField);
  reinit(mvQuantileLimits);
  mvInFraction = 0;
  mvOutFraction = 0;
  mvMaxPasses = 0;
  mvProduceGainChart = 0;
  mvComputeQuantiles = 0;
  // Stays at 1.0 unless a training document names another value.
  mvRSquared = 1.0;
}

QRXDRegressionResult* QRXPredictionParameters::getRegressionResult() const {
  return dynamic_cast<QRXDRegressionResult*>(mvResult);
}

// Adds no rule of its own to the base check, whose status, warnings included, reaches the caller
// unchanged.
short QRXPredictionParameters::checkParameters() {
  const short base = QRXMiningParameters::checkParameters();
  trace(std::string(kBaseCheckReturned) + std::to_string(base), QRXTRC_MOST);
  return base;
}
