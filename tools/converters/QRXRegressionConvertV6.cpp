/*
 * Loads the V6 result into a local model and saves it from there; a failed load returns before the
 * output is touched.
 */
#include "QRXRegressionConvertV6.h"

#include <cstdio>

#include "QRXRegressionModel.h"

short qrxRegressionConvertV6(const char* inputFile, const char* outputFile) {
  QRXRegressionModel model;
  if (model.loadV6Result(inputFile) != 0) {
    std::fputs(qrxconv::kSourceNotOpened, stderr);
    return -2;
  }
  if (model.savePMML20(outputFile) != 0) {
    std::fputs(qrxconv::kTargetNotCreated, stderr);
    return -2;
  }
  return 0;
}
