// The least-squares weights of an RBF model's centers (QRXRBFEngine::
// fitWeights): the normal equations in one pass over the data input, the
// centers no record reaches left out, the system solved by Cholesky.
#include <vector>

#include "QRXDataInput.h"
#include "QRXMsg.h"
#include "QRXRBFDataPrep.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXRBFSolve.h"
#include "QRXRBFTexts.h"

using namespace qrxrbf;

short QRXRBFEngine::fitWeights() {
  QRXRBFModel& m = *mvModel;
  if (mvPredictor == nullptr) return QRX_SEV_ERROR;
  m.countTotalRecords();
  m.resetProgress();
  m.setPass(m.getPass() + 1);
  m.setStatusMessage(kStatusFitting);
  QRXMsg::updateStatusMessage(kStatusFitting);
  m.reportStatus();

  const QRXArray<QRXRBFRegion*>& centers = mvPredictor->getCenters();
  const int32_t k = centers.size();
  const size_t K = static_cast<size_t>(k);
  // Regions that were split remain centers, so K exceeds the number of leaves. The matrix takes K
  // * K doubles, about 8 MB for 1000 centers.
  std::vector<double> gram(K * K, 0.0);
  std::vector<double> rhs(K, 0.0);
  std::vector<double> phi(K, 0.0);
  std::vector<double> observedBasis;
  std::vector<double> observedTargets;
  const short rewound = rewindInput();
  if (rewound < 0) return rewound;
  // splitPass may have added regions since the last pass, and they have to be prepared before
  // basisValue is called on them.
  mvPredictor->prepareRegions();

  const double mean = m.getMeanPredictedValue();
  const int constants = mvPredictor->hasConstantRegions();
  QRXRBFRecordReader reader(mvModel);
  for (;;) {
    m.reportProgress();
    if (!reader.next()) {
      const int end = m.checkInput(m.getDataInput());
      if (end == 2) return QRX_SEV_ERROR;
      // A fit over no record at all has nothing to solve.
      if (m.getRecordCounter() == 0) return QRX_SEV_ERROR;
      break;
    }
    m.readRecord();
    // A constant region has its own fixed weight, so its records must not pull at the weights of
    // the centers.
    if (constants) {
      const QRXRBFRegion* leaf = mvPredictor->getRoot()->findLeaf();
      if (leaf != nullptr && leaf->isConstant()) continue;
    }
    double y = 0;
    if (!getTargetValue(m.getPredictedField(), y)) continue;
    for (size_t i = 0; i < K; ++i) {
      double distance = 0;
      phi[i] = centers[static_cast<int32_t>(i)]->basisValue(distance);
      rhs[i] += phi[i] * (y - mean);
    }
    for (size_t i = 0; i < K; ++i) {
      // A basis value of zero adds nothing to its row, so the row is skipped. Both triangles of
      // the symmetric matrix are filled.
      if (phi[i] == 0) continue;
      double* row = &gram[i * K];
      for (size_t j = 0; j < K; ++j) row[j] += phi[i] * phi[j];
    }
    // These grow by K basis values and one target per record used, so they are kept only when an
    // observer is set.
    if (mvFitObserver != nullptr) {
      observedBasis.insert(observedBasis.end(), phi.begin(), phi.end());
      observedTargets.push_back(y - mean);
    }
  }

  // Centers whose Gram entries stay at most 0.001 of the largest take no
  // part: their basis values are negligible for every record.
  double largest = 0;
  for (size_t i = 0; i < K; ++i) {
    for (size_t j = i; j < K; ++j) largest = gram[i * K + j] > largest ? gram[i * K + j] : largest;
  }
  // With a largest entry of 500 the threshold is 0.5, and a center whose entries from the diagonal
  // on reach only 0.4 is left out. Its nearly empty row would bring the matrix close to singular,
  // while Cholesky needs it positive definite.
  const double threshold = 0.001 * largest;
  std::vector<size_t> kept;
  for (size_t j = 0; j < K; ++j) {
    int stays = 0;
    for (size_t l = j; l < K && !stays; ++l) stays = gram[l * K + j] > threshold || gram[j * K + l] > threshold;
    if (stays) kept.push_back(j);
  }
  const size_t n = kept.size();
  std::vector<double> reduced(n * n);
  std::vector<double*> rows(n);
  std::vector<double> r(n);
  std::vector<double> solution(n, 0.0);
  for (size_t a = 0; a < n; ++a) {
    rows[a] = &reduced[a * n];
    r[a] = rhs[kept[a]];
    // kept leads from reduced positions back to centers: if it holds 0 and 2, row 1, column 0
    // comes from gram[2 * K + 0].
    for (size_t b = 0; b < n; ++b) reduced[a * n + b] = gram[kept[a] * K + kept[b]];
  }
  const short solved = qrxCholeskySolve(rows.data(), static_cast<int32_t>(n), r.data(), solution.data());
  // A failed solve returns before a weight is touched, so the centers keep their previous ones.
  if (solved < 0) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgWeights);
    return solved;
  }
  // Centers left out of the system end up with 0, so that a weight from an earlier round does not
  // live on.
  for (size_t i = 0; i < K; ++i) centers[static_cast<int32_t>(i)]->setWeight(0.0);
  for (size_t a = 0; a < n; ++a) centers[static_cast<int32_t>(kept[a])]->setWeight(solution[a]);
  if (mvFitObserver != nullptr) mvFitObserver(mvFitContext, k, observedBasis, observedTargets, centers);
  return 0;
}
