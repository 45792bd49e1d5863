/*
 * Resets, queries and checks the settings of an association-rules run. The check lets the base
 * class go first, ends with an error on a rule setting out of range, and then drops field weights
 * and outlier treatments with a warning. The two presence queries look the item field up in the
 * data source by its stored name on each call, so they answer 0 while either of the two is unset.
 */
#include "QRXAssocSeqPatParameters.h"

#include "QRXCategoricalField.h"

#include "QRXDAssociationResult.h"
#include "QRXDNameMapping.h"
#include "QRXDParameterRecords.h"
#include "QRXDTaxonomy.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMiningParamsTexts.h"
#include "QRXNumericField.h"

using namespace qrxmp;

QRXAssocSeqPatParameters::~QRXAssocSeqPatParameters() { reinitStaticVars(); }

void QRXAssocSeqPatParameters::reinitStaticVars() {
  QRXMiningParameters::reinitStaticVars();
  mvSeqPattern = 0;
  reinit(mvTransactionField);
  reinit(mvItemField);
  mvMinSupport = 0.0;
  mvMinConfidence = 0.0;
  mvMaxRuleSize = 0;
  delete mvItemConstraints;
  mvItemConstraints = nullptr;
}

// Null when no result is held or when mvResult is of another type.
QRXDAssociationResult* QRXAssocSeqPatParameters::getAssociationResult() const {
  return dynamic_cast<QRXDAssociationResult*>(mvResult);
}

int QRXAssocSeqPatParameters::taxonomyPresent() const {
  QRXField* item = nullptr;
  if (mvDataSource == nullptr || mvItemField == nullptr || !mvDataSource->getField(mvItemField, item))
    return 0;
  const QRXDTaxonomy* taxonomy = item->getTaxonomy();
  return taxonomy != nullptr && taxonomy->getTaxPaths() != nullptr && taxonomy->getTaxPaths()->size() > 0
             ? 1
             : 0;
}

int QRXAssocSeqPatParameters::nameMappingsPresent() const {
  QRXField* item = nullptr;
  if (mvDataSource == nullptr || mvItemField == nullptr || !mvDataSource->getField(mvItemField, item))
    return 0;
  if (item->getNameMapping() != nullptr) return 1;
  const QRXDTaxonomy* taxonomy = item->getTaxonomy();
  const QRXArray<QRXDTaxonomyPath*>* paths = taxonomy != nullptr ? taxonomy->getTaxPaths() : nullptr;
  for (int32_t i = 0; paths != nullptr && i < paths->size(); ++i) {
    // Index 1 is read only when the path has more than one field; the item field's own mapping was
    // tested before the loop.
    const QRXArray<QRXCategoricalField*>* fields = (*paths)[i]->getFields();
    if (fields != nullptr && fields->size() > 1 && (*fields)[1]->getNameMapping() != nullptr) return 1;
  }
  return 0;
}

short QRXAssocSeqPatParameters::checkParameters() {
  const short base = QRXMiningParameters::checkParameters();
  trace(std::string(kBaseCheckReturned) + std::to_string(base), QRXTRC_MOST);
  if (base < 0) return base;
  // Both ends are allowed: 0 and 100 pass, 101 ends the check.
  if (mvMinSupport < 0 || mvMinSupport > 100) return raise(2688, realText(mvMinSupport).c_str());
  if (mvMinConfidence < 0 || mvMinConfidence > 100)
    return raise(2689, realText(mvMinConfidence).c_str());
  if (mvMaxRuleSize < 0) return raise(2690, intText(mvMaxRuleSize).c_str());
  // Starts from the base status, so a warning raised there survives when nothing is found here.
  short status = base;
  if (mvFieldWeights != nullptr) {
    // An empty list is dropped without a warning.
    if (mvFieldWeights->size() > 0) status = warn(2691);
    reinit(mvFieldWeights);
  }
  if (resetOutlierTreatments()) status = warn(2692);
  trace("Leaving QRXAssocSeqPatParameters::checkParameters with rc=0", QRXTRC_BASIC);
  return status;
}
