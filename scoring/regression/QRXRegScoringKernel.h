// The regression scoring kernels: QRXPolRegScoringKernel scores linear and
// polynomial regression models (model types 24 and 30) into a regression
// result, QRXLogRegScoringKernel logistic regression models (type 31) into
// a classification result. Each owns one QRXRegressionModel, read from the
// model's PMML at open; scoring a record evaluates the model over the
// fields the scoring core's feeder has filled and allocates nothing.
//
// Thread safety: one record at a time (the opened model's lock).
#ifndef QRX_REG_SCORING_KERNEL_H
#define QRX_REG_SCORING_KERNEL_H

#include "QRXRegressionModel.h"
#include "QRXScoringKernel.h"
#include "qrxexport.h"

class QRX_EXPORT QRXPolRegScoringKernel : public QRXScoringKernel {
 public:
  QRXPolRegScoringKernel();
  ~QRXPolRegScoringKernel() override;

  // 0, or -2 after the reader's message or 7511 for a logistic model.
  short open(QRXDMemData pmml, QRXLangContext* context) override;
  // Writes the predicted value unless it is missing; 0 (-2 for a result of
  // another kind).
  short score(QRXScoringResult* result) override;
  short close() override { return 0; }

  QRXRegressionModel& getModel() { return mvModel; }

 private:
  QRXRegressionModel mvModel;
};

class QRX_EXPORT QRXLogRegScoringKernel : public QRXClaScoringKernel {
 public:
  QRXLogRegScoringKernel();
  ~QRXLogRegScoringKernel() override;

  // 0, or -2 after the reader's message or 7512 for a model that is not
  // logistic. The class labels are the tables' target categories.
  short open(QRXDMemData pmml, QRXLangContext* context) override;
  // The predicted class, its confidence and the requested class
  // confidences; 0, or -2 after 7505.
  short score(QRXScoringResult* result) override;
  short close() override { return 0; }

  QRXRegressionModel& getModel() { return mvModel; }

 private:
  QRXRegressionModel mvModel;
};

#endif
