/*
 * Resets and checks the settings of clustering runs, with demographic clustering building on the
 * general part. The general check walks the fields of the data together with the lists that hold
 * one entry per field, and takes back distance units and similarity matrices that do not suit a
 * field, with a warning for each. Matrices are pointed to by mvSimMatrices but owned by
 * mvOwnedMatrices, and removeSimMatrix keeps the two in step.
 */
#include "QRXClusteringParameters.h"

#include <cstring>

#include "QRXDClusteringResult.h"
#include "QRXDValueMapping.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMiningParamsTexts.h"

using namespace qrxmp;

// --- clustering ----------------------------------------------------------------

QRXClusteringParameters::~QRXClusteringParameters() { reinitStaticVars(); }

void QRXClusteringParameters::reinitStaticVars() {
  QRXMiningParameters::reinitStaticVars();
  mvMaxClusters = 0;
  reinit(mvWidthUnits);
  reinit(mvDistanceUnits);
  // The list of pointers goes before clear() frees the matrices it refers to.
  delete mvSimMatrices;
  mvSimMatrices = nullptr;
  mvOwnedMatrices.clear();
}

QRXDClusteringResult* QRXClusteringParameters::getClusteringResult() const {
  return dynamic_cast<QRXDClusteringResult*>(mvResult);
}

// One matrix may serve several fields, so it is freed only when its last position is cleared. If
// fields 0 and 2 share one, removing it at 0 keeps it and removing it at 2 frees it. position must
// not be negative.
void QRXClusteringParameters::removeSimMatrix(int32_t position) {
  if (mvSimMatrices == nullptr || position >= mvSimMatrices->size()) return;
  QRXDValueMapping* mapping = (*mvSimMatrices)[position];
  if (mapping == nullptr) return;
  // Must come before the search below, which would otherwise find this very position and keep the
  // matrix.
  mvSimMatrices->putAtPosition(position, nullptr);
  for (int32_t i = 0; i < mvSimMatrices->size(); ++i)
    if ((*mvSimMatrices)[i] == mapping) return;
  for (auto it = mvOwnedMatrices.begin(); it != mvOwnedMatrices.end(); ++it) {
    if (it->get() == mapping) {
      mvOwnedMatrices.erase(it);
      return;
    }
  }
}

short QRXClusteringParameters::checkParameters() {
  const short base = QRXMiningParameters::checkParameters();
  trace(std::string(kBaseCheckReturned) + std::to_string(base), QRXTRC_MOST);
  if (base < 0) return base;
  if (mvMaxClusters < 0) return raise(2650, intText(mvMaxClusters).c_str());
  short status = base;
  if (mvDistanceUnits == nullptr && mvSimMatrices == nullptr) return status;
  QRXArray<QRXField*>* fields = mvDataSource->getFields();
  // Moves through the supplementary fields in step with the data, so that list must be in the
  // data's order. For data A, B, C, D and supplementary B, D it advances at i = 1 and i = 3; with
  // D, B it would miss B.
  int32_t nextSupplementary = 0;
  for (int32_t i = 0; i < fields->size(); ++i) {
    QRXField* field = (*fields)[i];
    bool supplementary = false;
    if (mvSupplementaryFields != nullptr && nextSupplementary < mvSupplementaryFields->size() &&
        std::strcmp((*mvSupplementaryFields)[nextSupplementary], field->getName()) == 0) {
      supplementary = true;
      ++nextSupplementary;
    }
    // Entries of -1.0 are left alone. Any other unit goes back to 1.0 if the field is
    // supplementary or not numeric.
    if (mvDistanceUnits != nullptr && (*mvDistanceUnits)[i] != -1.0) {
      if (supplementary) {
        mvDistanceUnits->putAtPosition(i, 1.0);
        status = warn(2653, field->getAlias());
      } else if (!field->isNumeric()) {
        mvDistanceUnits->putAtPosition(i, 1.0);
        status = warn(2652, field->getAlias());
      }
    }
    if (mvSimMatrices != nullptr && (*mvSimMatrices)[i] != nullptr) {
      // Being supplementary is tested before the kind of field, so a field gets one warning at
      // most for its matrix.
      if (supplementary) {
        removeSimMatrix(i);
        status = warn(2655, field->getAlias());
      } else if (!field->isCategorical()) {
        removeSimMatrix(i);
        status = warn(2654, field->getAlias());
      }
    }
  }
  delete fields;
  return status;
}

// --- demographic clustering -------------------------------------------------------

QRXDemoClusteringParameters::~QRXDemoClusteringParameters() { reinitStaticVars(); }

void QRXDemoClusteringParameters::reinitStaticVars() {
  QRXClusteringParameters::reinitStaticVars();
  reinit(mvWeightingFlags);
  reinit(mvSimilarityFunctions);
  mvSimilarityThreshold = 0.5;
}

short QRXDemoClusteringParameters::checkParameters() {
  const short base = QRXClusteringParameters::checkParameters();
  trace("QRXClusteringParameters::checkParameters returned " + std::to_string(base), QRXTRC_MOST);
  if (base < 0) return base;
  short status = base;
  if (mvWeightingFlags != nullptr && mvSupplementaryFields != nullptr && mvStatisticsFields != nullptr) {
    // The flags are ordered like mvStatisticsFields, not like the data, so each supplementary
    // field is first searched there by name.
    for (int32_t s = 0; s < mvSupplementaryFields->size(); ++s) {
      for (int32_t i = 0; i < mvStatisticsFields->size(); ++i) {
        if (std::strcmp((*mvStatisticsFields)[i], (*mvSupplementaryFields)[s]) != 0) continue;
        if ((*mvWeightingFlags)[i] != QRX_WT_NONE && i < mvWeightingFlags->size()) {
          mvWeightingFlags->putAtPosition(i, QRX_WT_NONE);
          QRXField* field = nullptr;
          mvDataSource->getField((*mvStatisticsFields)[i], field);
          // The message shows the alias, or the stored name if the lookup finds no field.
          status = warn(2657, field != nullptr ? field->getAlias() : (*mvStatisticsFields)[i]);
        }
        break;
      }
    }
  }
  // The threshold is a fraction, not a percentage: 0.5 passes, 50 ends with 2658.
  if (mvSimilarityThreshold < 0 || mvSimilarityThreshold > 1)
    return raise(2658, realText(mvSimilarityThreshold).c_str());
  trace("Leaving QRXDemoClusteringParameters::checkParameters with rc=0", QRXTRC_BASIC);
  return status;
}
