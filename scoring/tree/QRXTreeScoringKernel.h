// The tree scoring kernels: QRXTreeClaScoringKernel scores tree
// classification models (model types 4 to 6), QRXTreeRegScoringKernel tree
// regression models (types 35 to 37), both stored as PMML TreeModel
// documents. open reads the model once into a SPRINT classifier with its
// global state and prepares everything the walk needs; score converts the
// active fields' record and walks the tree into the scoring result; close
// frees the classifier.
//
// Ownership: a kernel owns its classifier, its global and the active field
// array (the fields are the classifier's result's). The parsed document
// lives only while open reads it: the walk keeps what it needs (a tree of
// another producer its compiled predicates).
//
// Thread safety: none of its own; the opened model's scoring lock
// serialises score calls.
#ifndef QRX_TREE_SCORING_KERNEL_H
#define QRX_TREE_SCORING_KERNEL_H

#include <cstdint>

#include "QRXDMemData.h"
#include "QRXLangContext.h"
#include "QRXScoringKernel.h"
#include "TreeNode.h"
#include "qrxexport.h"

class SPRINTClassifier;
class TreeClassifierGlobal;

// What both kernels share.
class QRX_EXPORT QRXTreeKernelModel {
 public:
  QRXTreeKernelModel();
  ~QRXTreeKernelModel();
  QRXTreeKernelModel(const QRXTreeKernelModel&) = delete;
  QRXTreeKernelModel& operator=(const QRXTreeKernelModel&) = delete;

  // Reads the model into a new classifier; the active fields are replaced.
  // kernel, when given, is told as soon as the text is parsed.
  short open(QRXDMemData pmml, const QRXLangContext* context, QRXArray<QRXField*>*& fields,
             QRXScoringKernel* kernel = nullptr);
  // -2 when no tree was opened.
  short score(QRXScoringResult* result);
  void close(QRXArray<QRXField*>*& fields);

  SPRINTClassifier* classifier;
  TreeClassifierGlobal* global;
  TreeLastPrediction last;
  int scoreDistributions;
};

class QRX_EXPORT QRXTreeClaScoringKernel : public QRXClaScoringKernel {
 public:
  QRXTreeClaScoringKernel();
  ~QRXTreeClaScoringKernel() override;

  // The class labels are appended in class-index order (a second open
  // appends them again).
  short open(QRXDMemData pmml, QRXLangContext* context) override;
  short score(QRXScoringResult* result) override;
  short close() override;

  const QRXTreeKernelModel& model() const { return mvModel; }
  QRXTreeKernelModel& model() { return mvModel; }

 private:
  QRXTreeKernelModel mvModel;
};

class QRX_EXPORT QRXTreeRegScoringKernel : public QRXScoringKernel {
 public:
  QRXTreeRegScoringKernel();
  ~QRXTreeRegScoringKernel() override;

  short open(QRXDMemData pmml, QRXLangContext* context) override;
  short score(QRXScoringResult* result) override;
  short close() override;

  const QRXTreeKernelModel& model() const { return mvModel; }

 private:
  QRXTreeKernelModel mvModel;
};

#endif
