/*
 * Maps an attribute code to the matching question of the stored model and passes its status back.
 * Integer and text facts have separate functions; a code of the other kind falls to the default
 * and leaves the outputs untouched.
 */
#include "QRXModelAttribute.h"

#include "QRXDResult.h"
#include "QRXHeadedModel.h"

namespace {

constexpr int32_t kNameBound = 256;
constexpr int32_t kTextBound = 128;

}  // namespace

short qrxGetIntAttributeFrom(QRXHeadedModel& model, int32_t attribute, int32_t& value,
                             int& notAvailable) {
  switch (attribute) {
    case QRX_MA_NUMBER_OF_CLUSTERS: return model.getNumberOfClusters(value, notAvailable);
    case QRX_MA_NUMBER_OF_RULES: return model.getNumberOfAssocRules(value, notAvailable);
    case QRX_MA_RESULT_TYPE: {
      // Starts at 0 so that value is defined even when getType fails without setting it.
      QRX_ResultType type = static_cast<QRX_ResultType>(0);
      const short rc = model.getType(type);
      value = static_cast<int32_t>(type);
      return rc;
    }
    default: return 0;
  }
}

short qrxGetStringAttributeFrom(QRXHeadedModel& model, int32_t attribute, int32_t clusterNumber,
                                QRXString& text, int& notAvailable, int32_t& bound) {
  switch (attribute) {
    // The bound is set before the model is asked, so the caller has it whatever the status.
    case QRX_MA_MODEL_NAME: bound = kNameBound; return model.getName(text, notAvailable);
    case QRX_MA_CLUSTERING_MODEL_TYPE:
      bound = kTextBound;
      return model.getClusteringModelType(text, notAvailable);
    case QRX_MA_CLUSTER_NAME:
      bound = kTextBound;
      return model.getClusterName(clusterNumber, text, notAvailable);
    // Both targets are the same question to the model; its kind is not checked here.
    case QRX_MA_CLASSIFICATION_TARGET:
    case QRX_MA_REGRESSION_TARGET:
      bound = kTextBound;
      return model.getTargetField(text, notAvailable);
    default: return 0;
  }
}
