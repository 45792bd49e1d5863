// The facts of a stored model that the model information functions of the
// front ends ask for by code (QRXModelAttribute), answered by the stored
// model's own questions.
//
// Each returns the stored model's status: 0, or negative with its message on
// the model's error object. A code without a fact of the kind asked for
// gives 0 and sets nothing.
//
// Thread safety: as the stored model (one thread at a time).
#ifndef QRX_MODEL_ATTRIBUTE_H
#define QRX_MODEL_ATTRIBUTE_H

#include <cstdint>

#include "QRXString.h"
#include "qrxexport.h"

class QRXHeadedModel;

enum QRXModelAttribute : int32_t {
  QRX_MA_MODEL_NAME = 0,
  QRX_MA_CLUSTERING_MODEL_TYPE = 1,
  QRX_MA_NUMBER_OF_CLUSTERS = 2,
  QRX_MA_CLUSTER_NAME = 3,
  QRX_MA_NUMBER_OF_RULES = 4,
  QRX_MA_CLASSIFICATION_TARGET = 5,
  QRX_MA_NONE = 6,
  QRX_MA_REGRESSION_TARGET = 7,
  QRX_MA_RESULT_TYPE = 8
};

// Codes 2, 4 and 8. The result type never sets notAvailable.
QRX_EXPORT short qrxGetIntAttributeFrom(QRXHeadedModel& model, int32_t attribute, int32_t& value,
                                        int& notAvailable);
// Codes 0, 1, 3 (cluster number from 1), 5 and 7; bound: the bytes of the
// area the text is meant for (256 for the name, 128 for the others), which
// the caller applies.
QRX_EXPORT short qrxGetStringAttributeFrom(QRXHeadedModel& model, int32_t attribute,
                                           int32_t clusterNumber, QRXString& text,
                                           int& notAvailable, int32_t& bound);

#endif
