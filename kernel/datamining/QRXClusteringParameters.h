// The parameters of clustering runs: QRXClusteringParameters adds the
// maximum number of clusters and the per-field similarity settings of the
// field usage entries (similarity scale and similarity matrix);
// QRXDemoClusteringParameters the similarity threshold and the value
// weighting per field of demographic clustering. The per-field arrays are
// indexed by the field's position in the training data.
//
// Ownership: as for QRXMiningParameters; one similarity matrix (a value
// mapping) may stand in the slots of several fields and is released once.
// Thread safety: one thread at a time.
#ifndef QRX_CLUSTERING_PARAMETERS_H
#define QRX_CLUSTERING_PARAMETERS_H

#include <cstdint>
#include <memory>
#include <vector>

#include "QRXMiningParameters.h"
#include "qrxexport.h"

// QRX_WeightingType: "log" is QRX_WT_INFO, "compLog" QRX_WT_COMP_INFO.
#include "QRXDClusteringResult.h"

class QRX_EXPORT QRXClusteringParameters : public QRXMiningParameters {
 public:
  ~QRXClusteringParameters() override;

  short checkParameters() override;

  int32_t getMaxNumberOfClusters() const { return mvMaxClusters; }
  int32_t getMaxNumberOfSegments() const { return mvMaxClusters; }
  QRXArray<int32_t>* getWidthUnits() const { return mvWidthUnits; }
  // -1.0 where no scale was given.
  QRXArray<double>* getDistanceUnits() const { return mvDistanceUnits; }
  QRXArray<QRXDValueMapping*>* getSimMatrixVmps() const { return mvSimMatrices; }
  QRXDClusteringResult* getClusteringResult() const;

 protected:
  QRXClusteringParameters() = default;

  short readParameterXML(const qrxgDataMining::QRXGDataMining& root);
  void reinitStaticVars();
  // Empties the slot; the mapping is released when no other slot holds it.
  void removeSimMatrix(int32_t position);

  int32_t mvMaxClusters = 0;
  QRXArray<int32_t>* mvWidthUnits = nullptr;
  QRXArray<double>* mvDistanceUnits = nullptr;
  QRXArray<QRXDValueMapping*>* mvSimMatrices = nullptr;
  // The distinct mappings of the slots, each owned once.
  std::vector<std::unique_ptr<QRXDValueMapping>> mvOwnedMatrices;
};

class QRX_EXPORT QRXDemoClusteringParameters : public QRXClusteringParameters {
 public:
  QRXDemoClusteringParameters(short& rc, const qrxgDataMining::QRXGDataMining& root);
  ~QRXDemoClusteringParameters() override;

  short checkParameters() override;

  QRXArray<int32_t>* getWeightingFlags() const { return mvWeightingFlags; }
  QRXArray<char*>* getSimilarityFunctions() const { return mvSimilarityFunctions; }
  double getSimilarityThreshold() const { return mvSimilarityThreshold; }
  // 1 when the flag is that weighting.
  int weightingType(QRX_WeightingType type, int32_t flag) const { return flag == type ? 1 : 0; }

 protected:
  QRXDemoClusteringParameters() = default;

  short readParameterXML(const qrxgDataMining::QRXGDataMining& root);
  void reinitStaticVars();

  QRXArray<int32_t>* mvWeightingFlags = nullptr;
  QRXArray<char*>* mvSimilarityFunctions = nullptr;
  double mvSimilarityThreshold = 0.5;
};

#endif
