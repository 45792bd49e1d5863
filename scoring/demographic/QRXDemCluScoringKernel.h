// QRXDemCluScoringKernel: the scoring kernel of demographic clustering
// models (model types 10 to 12). Open reads the clustering result from the
// model's PMML and builds an MDL from it with everything a record needs;
// score compares the record the feeder put into the result's fields with
// every segment and writes the best and second-best cluster, their scores
// and qualities, the confidence and the clusters asked for.
//
// Ownership: the kernel owns the model and the result (whose fields the
// active field array lists).
//
// Thread safety: one record at a time (the opened model's lock).
#ifndef QRX_DEM_CLU_SCORING_KERNEL_H
#define QRX_DEM_CLU_SCORING_KERNEL_H

#include "QRXScoringKernel.h"
#include "qrxexport.h"

class MDL;
class QRXDClusteringResult;

class QRX_EXPORT QRXDemCluScoringKernel : public QRXScoringKernel {
 public:
  QRXDemCluScoringKernel();
  ~QRXDemCluScoringKernel() override;

  // 0 (a warning of loading is not passed on), or the error of building or
  // loading the model; the kernel then has no active fields.
  short open(QRXDMemData pmml, QRXLangContext* context) override;
  // 0 (also for a record without comparable values: an empty text); -2 for
  // a result of another kind or a kernel not opened.
  short score(QRXScoringResult* result) override;
  short close() override;

  const MDL* getModel() const { return mvModel; }

 private:
  void freeMembers();

  MDL* mvModel = nullptr;
  QRXDClusteringResult* mvResult = nullptr;
};

#endif
