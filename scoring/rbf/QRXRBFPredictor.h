// QRXRBFPredictor and QRXRBFEngine: the region tree of an RBF model with
// its list of centers, and the engine that builds them from a prediction
// result.
//
// The predictor owns the tree (and through its nodes the regions); the list
// of centers points into it, a region's center index being its position in
// the list. A prediction is relative to the model's mean predicted value:
// the sum of weight * basis value over the centers, or a constant region's
// value less the mean.
//
// The engine refers to the model (the caller's) and owns the predictor.
//
// Thread safety: one record at a time (see QRXRBFModel).
#ifndef QRX_RBF_PREDICTOR_H
#define QRX_RBF_PREDICTOR_H

#include <cstdint>
#include <vector>

#include "QRXArray.h"
#include "qrxexport.h"

class QRXDPredictionResult;
class QRXRBFModel;
class QRXRBFRegion;
class QRXRegionTreeNode;

// Where each input field's entries lie in a result region's vectors: one
// offset per input field in the model's order (continuous, discrete
// numeric, categorical), and for a categorical field the offset at which
// its block ends (-1: at the end of the vector).
struct QRXRBFVectorLayout {
  std::vector<int32_t> offsets;
  std::vector<int32_t> blockEnds;
};

class QRX_EXPORT QRXRBFPredictor {
 public:
  // The tree of the result's regions (the result's region list is emptied
  // and its quantile regions dropped); status 0, or -2 after message 3233
  // when the root, a child or a named parent is missing.
  QRXRBFPredictor(short& status, QRXRBFModel* model, QRXDPredictionResult* result,
                  const QRXRBFVectorLayout& layout);
  ~QRXRBFPredictor();
  QRXRBFPredictor(const QRXRBFPredictor&) = delete;
  QRXRBFPredictor& operator=(const QRXRBFPredictor&) = delete;

  // The current record's value relative to the mean predicted value. made 0
  // (and the negative largest double) when fewer than a quarter of the
  // dimensions are present or the model has none; smallestDistance is the
  // smallest distance to a center (the largest double without one, 0 in a
  // constant region). Reads the record (QRXRBFModel::readRecord).
  double predict(int& made, double& smallestDistance);

  QRXRegionTreeNode* getRoot() const { return mvRoot; }
  QRXRBFRegion* getRootRegion() const { return mvRootRegion; }
  const QRXArray<QRXRBFRegion*>& getCenters() const { return *mvCenters; }
  int hasConstantRegions() const { return mvConstantRegions; }

 private:
  short build(QRXDPredictionResult* result, const QRXRBFVectorLayout& layout);

  QRXRBFModel* mvModel;
  QRXRegionTreeNode* mvRoot = nullptr;
  QRXRBFRegion* mvRootRegion = nullptr;
  QRXArray<QRXRBFRegion*>* mvCenters = nullptr;
  int32_t mvRegionCounter = 1;
  int mvConstantRegions = 0;
};

class QRX_EXPORT QRXRBFEngine {
 public:
  explicit QRXRBFEngine(QRXRBFModel* model) : mvModel(model) {}
  ~QRXRBFEngine();
  QRXRBFEngine(const QRXRBFEngine&) = delete;
  QRXRBFEngine& operator=(const QRXRBFEngine&) = delete;

  // Finds every input field of the model in the result's field lists, then
  // builds the predictor and prepares its regions for scoring. 0, or -2
  // after message 3226 (with the field's name) or 3233.
  short setupFromResult(QRXDPredictionResult* result);

  QRXRBFPredictor* getPredictor() const { return mvPredictor; }

 private:
  QRXRBFModel* mvModel;
  QRXRBFPredictor* mvPredictor = nullptr;
};

#endif
