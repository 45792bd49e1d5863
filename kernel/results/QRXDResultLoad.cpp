// The static load of a V6 result file of any statistics kind. It sits in a
// file of its own: it is the one place that knows every subclass.
#include <fstream>

#include "QRXBuffer.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDClassificationResult.h"
#include "QRXDClusteringResult.h"
#include "QRXDDescrStatsQuantResult.h"
#include "QRXDPredictionResult.h"
#include "QRXMsg.h"

short QRXDBasicDescrStatsResult::load(const char* fileName, QRXDBasicDescrStatsResult*& result,
                                      QRX_ResultType& type) {
  result = nullptr;
  if (fileName == nullptr || *fileName == '\0') return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2024);
  std::ifstream in(fileName);
  if (!in.good()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2038, fileName);
  // A token left pending by an earlier keyword read is not this file's.
  QRXBuffer::clearAuxBuffer();
  type = getResultType(in);
  in.close();
  short rc = 0;
  const int32_t t = type;
  if (t >= 4 && t <= 9) {
    // The tree results (4, 5) are classification results too; the tree
    // code attaches its classifier to the result it gets here.
    result = new QRXDClassificationResult(rc, fileName);
  } else if (t >= 10 && t <= 15) {
    result = new QRXDClusteringResult(rc, fileName);
  } else if (t >= 16 && t <= 19) {
    result = new QRXDPredictionResult(rc, fileName);
  } else if (t == 20 || t == 29) {
    result = new QRXDDescrStatsQuantResult(rc, fileName);
  }
  return rc;
}
