// QRXRBFScoringKernel: the scoring kernel of RBF value-prediction models
// (model types 16 and 17). Open reads the PMML RBFModel into a QRXRBFModel
// and builds its region tree and centers (QRXRBFEngine); a record is then
// scored into a regression result: the predicted value (the model's mean
// plus the centers' sum, or a constant region's value) and the identifier of
// the leaf region the record falls into.
//
// Ownership: the kernel owns the model, the engine and the input field list;
// the fields in the list belong to the model's result.
//
// Thread safety: one record at a time (the opened model's lock); the model
// keeps the current record's values.
#ifndef QRX_RBF_SCORING_KERNEL_H
#define QRX_RBF_SCORING_KERNEL_H

#include "QRXScoringKernel.h"
#include "qrxexport.h"

class QRXRBFEngine;
class QRXRBFModel;

class QRX_EXPORT QRXRBFScoringKernel : public QRXScoringKernel {
 public:
  QRXRBFScoringKernel();
  ~QRXRBFScoringKernel() override;

  // Releases what an earlier open built, then reads the model. The input
  // fields: categorical, then discrete numeric, then continuous. 0, or -2
  // after message 3226 or 3233.
  short open(QRXDMemData pmml, QRXLangContext* context) override;
  // The requested predicted value and region identifier, or an empty text
  // when fewer than a quarter of the model's dimensions have a value; 0
  // (-2 for a result of another kind). A categorical value the model does
  // not list counts as missing and raises warning 3261.
  short score(QRXScoringResult* result) override;
  // Frees the model, the engine and the input field list; 0.
  short close() override;

  QRXRBFModel* getModel() const { return mvModel; }
  QRXRBFEngine* getEngine() const { return mvEngine; }

 private:
  QRXRBFModel* mvModel = nullptr;
  QRXRBFEngine* mvEngine = nullptr;
  int mvReady = 0;  // the last open succeeded
};

#endif
