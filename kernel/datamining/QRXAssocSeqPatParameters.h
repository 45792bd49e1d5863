// QRXAssocSeqPatParameters: the parameters of an association-rules run:
// the transaction (group) field and the item field named by the field usage
// entries, the rule settings (maximum rule length, minimum confidence and
// support) and the item constraints.
//
// Ownership: as for QRXMiningParameters. Thread safety: one thread at a time.
#ifndef QRX_ASSOC_SEQ_PAT_PARAMETERS_H
#define QRX_ASSOC_SEQ_PAT_PARAMETERS_H

#include <cstdint>

#include "QRXMiningParameters.h"
#include "qrxexport.h"

class QRXDAssociationResult;
class QRXDItemConstraints;

class QRX_EXPORT QRXAssocSeqPatParameters : public QRXMiningParameters {
 public:
  QRXAssocSeqPatParameters(short& rc, const qrxgDataMining::QRXGDataMining& root);
  ~QRXAssocSeqPatParameters() override;

  short checkParameters() override;

  int seqPattern() const { return mvSeqPattern; }
  const char* getTransactionIdField() const { return mvTransactionField; }
  const char* getItemIdField() const { return mvItemField; }
  double getMinSupport() const { return mvMinSupport; }
  double getMinConfidence() const { return mvMinConfidence; }
  int32_t getMaxRuleSize() const { return mvMaxRuleSize; }
  const QRXDItemConstraints* getItemConstraints() const { return mvItemConstraints; }
  QRXDAssociationResult* getAssociationResult() const;

  // 1 when the item field of the training data has a taxonomy with paths.
  int taxonomyPresent() const;
  // 1 when the item field or a parent field of its taxonomy has a name mapping.
  int nameMappingsPresent() const;

 protected:
  QRXAssocSeqPatParameters() = default;

  short readParameterXML(const qrxgDataMining::QRXGDataMining& root);
  void reinitStaticVars();

  int mvSeqPattern = 0;
  char* mvTransactionField = nullptr;
  char* mvItemField = nullptr;
  double mvMinSupport = 0.0;
  double mvMinConfidence = 0.0;
  int32_t mvMaxRuleSize = 0;
  QRXDItemConstraints* mvItemConstraints = nullptr;
};

#endif
