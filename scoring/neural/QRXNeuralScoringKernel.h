// The neural scoring kernels. QRXNeuCluScoringKernel scores neural
// clustering models (model types 13 to 15) into a clustering result: the
// model's PMML is read into a QRXKohonenNetwork at open, and each record
// only sets activations and ranks the clusters.
//
// Ownership: a kernel owns its network and its copy of the active field
// array; the fields belong to the network's model.
//
// Thread safety: one record at a time (the opened model's lock).
#ifndef QRX_NEURAL_SCORING_KERNEL_H
#define QRX_NEURAL_SCORING_KERNEL_H

#include <cstdint>

#include "QRXKohonenNetwork.h"
#include "QRXScoringKernel.h"
#include "qrxexport.h"

class QRX_EXPORT QRXNeuCluScoringKernel : public QRXScoringKernel {
 public:
  QRXNeuCluScoringKernel();
  ~QRXNeuCluScoringKernel() override;

  // 0, or the reader's -2 after its message.
  short open(QRXDMemData pmml, QRXLangContext* context) override;
  // Writes the ranking of the record; a record the network rejects leaves
  // the result empty. 0 (-2 for a result of another kind).
  short score(QRXScoringResult* result) override;
  short close() override;

  QRXKohonenNetwork& getNetwork() { return mvNetwork; }

 private:
  QRXKohonenNetwork mvNetwork;
  int32_t mvIds[2] = {-1, -1};
  double mvDistances[2] = {0.0, 0.0};
};

#endif
