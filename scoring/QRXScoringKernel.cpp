/*
 * Frees the field array and the labels; the fields themselves stay the model's.
 */
#include "QRXScoringKernel.h"

QRXScoringKernel::~QRXScoringKernel() {
  delete activeFields;
  activeFields = nullptr;
}

QRXClaScoringKernel::~QRXClaScoringKernel() { classLabels.clear(); }
