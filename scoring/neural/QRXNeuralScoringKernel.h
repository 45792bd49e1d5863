// The neural scoring kernels. QRXNeuCluScoringKernel scores neural
// clustering models (model types 13 to 15) into a clustering result: the
// model's PMML is read into a QRXKohonenNetwork at open, and each record
// only sets activations and ranks the clusters. QRXNeuClaScoringKernel
// (types 7 to 9) and QRXNeuPreScoringKernel (types 18 and 19) read a
// NeuralNetwork into a QRXBackpropagationNetwork and run its forward pass
// per record into a classification or a regression result.
//
// Ownership: a kernel owns its network and its copy of the active field
// array; the fields belong to the network's model.
//
// Thread safety: one record at a time (the opened model's lock).
#ifndef QRX_NEURAL_SCORING_KERNEL_H
#define QRX_NEURAL_SCORING_KERNEL_H

#include <cstdint>

#include "QRXBackpropagationNetwork.h"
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

class QRX_EXPORT QRXNeuClaScoringKernel : public QRXClaScoringKernel {
 public:
  QRXNeuClaScoringKernel();
  ~QRXNeuClaScoringKernel() override;

  // 0, or -2 after the reader's message or 4490 for a network that is not
  // a classification.
  short open(QRXDMemData pmml, QRXLangContext* context) override;
  // The class and its confidence (and the requested class confidences of a
  // PMML 2.1 network); 0, or -2 after the pass's message, the result as it
  // was.
  short score(QRXScoringResult* result) override;
  short close() override;

  QRXBackpropagationNetwork& getNetwork() { return mvNetwork; }

 private:
  QRXBackpropagationNetwork mvNetwork;
};

class QRX_EXPORT QRXNeuPreScoringKernel : public QRXScoringKernel {
 public:
  QRXNeuPreScoringKernel();
  ~QRXNeuPreScoringKernel() override;

  // 0, or -2 after the reader's message or 4489 for a network that is not
  // a regression.
  short open(QRXDMemData pmml, QRXLangContext* context) override;
  short score(QRXScoringResult* result) override;
  short close() override;

  QRXBackpropagationNetwork& getNetwork() { return mvNetwork; }

 private:
  QRXBackpropagationNetwork mvNetwork;
};

#endif
