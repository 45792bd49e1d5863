// QRXDAssociationResult: an association-rules model: items (with mapped
// values and weights), frequent itemsets with their support counts, rules
// with support counts and confidences, and the facts of the run. Filled by
// the V6 association converter and written as a PMML AssociationModel; it
// has no PMML reader.
//
// Ownership: the result owns its item arrays, itemsets and rules; the set
// operations copy what they are given, the import operations take it over.
//
// Thread safety: one thread at a time.
#ifndef QRX_D_ASSOCIATION_RESULT_H
#define QRX_D_ASSOCIATION_RESULT_H

#include <cstdint>

#include "QRXDResult.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDAssocItemset {
 public:
  QRXDAssocItemset() : items(nullptr), support(0) {}
  QRXDAssocItemset(const QRXArray<int32_t>* itemIds, int32_t supportCount);
  QRXDAssocItemset(const QRXDAssocItemset& other);
  QRXDAssocItemset& operator=(const QRXDAssocItemset&) = delete;
  virtual ~QRXDAssocItemset();
  short setItems(const QRXArray<int32_t>* itemIds);
  short importItems(QRXArray<int32_t>* itemIds);
  const QRXArray<int32_t>* getItems() const { return items; }
  int32_t getSupport() const { return support; }

 private:
  QRXArray<int32_t>* items;
  int32_t support;
};

class QRX_EXPORT QRXDAssocRule {
 public:
  QRXDAssocRule() {}
  QRXDAssocRule(int32_t body, int32_t head, int32_t whole, int32_t supportCount, double ruleConfidence)
      : bodyID(body), headID(head), wholeID(whole), support(supportCount), confidence(ruleConfidence) {}
  QRXDAssocRule(const QRXDAssocRule& other) = default;
  QRXDAssocRule& operator=(const QRXDAssocRule&) = delete;
  virtual ~QRXDAssocRule();
  int32_t getBodyID() const { return bodyID; }
  int32_t getHeadID() const { return headID; }
  int32_t getWholeID() const { return wholeID; }
  int32_t getSupport() const { return support; }
  double getConfidence() const { return confidence; }

 private:
  int32_t bodyID = -1;
  int32_t headID = -1;
  int32_t wholeID = -1;
  int32_t support = 0;
  double confidence = 0.0;
};

class QRX_EXPORT QRXDAssociationResult : public QRXDResult {
 public:
  // The item field and the transaction field become the discrete fields
  // with the indicators 0 and -8.
  QRXDAssociationResult(QRXField* itemField, QRXField* transactionField);
  ~QRXDAssociationResult() override;

  // Reads nothing: -2.
  short loadResults(const QRXDMemData& data, const QRXLangContext* context) override;
  short saveResults(QRXUXMLostream& out) override { return saveResultsXML(out); }
  short saveResultsXML(QRXUXMLostream& out);
  short saveItemsXML(QRXUXMLostream& out) const;
  short saveItemsetsXML(QRXUXMLostream& out) const;
  short saveRulesXML(QRXUXMLostream& out) const;

  short setItems(const QRXArray<QRXString>* itemValues, const QRXArray<QRXString>* mapped);
  short importItems(QRXArray<QRXString>* itemValues, QRXArray<QRXString>* mapped);
  short setItemWeights(const QRXArray<double>* weights);
  short importItemWeights(QRXArray<double>* weights);
  short setItemsets(const QRXArray<QRXDAssocItemset*>* sets);
  short importItemsets(QRXArray<QRXDAssocItemset*>* sets);
  // A null entry becomes a default rule.
  short setRules(const QRXArray<QRXDAssocRule*>* newRules);
  short importRules(QRXArray<QRXDAssocRule*>* newRules);

  // The facts of the run, set directly by the converter.
  int32_t numberOfTransactions = 0;
  int32_t numberOfItems = 0;
  int32_t maxNumberOfItemsPerTA = -1;
  double avgNumberOfItemsPerTA = -1.0;
  double minimumSupport = 0.0;
  double minimumConfidence = 0.0;
  int32_t lengthLimit = -1;

 protected:
  QRXDAssociationResult();

 private:
  void deleteItemsets();
  void deleteRules();
  double share(int32_t count) const;

  QRXArray<QRXString>* items = nullptr;
  QRXArray<QRXString>* mappedValues = nullptr;
  QRXArray<double>* itemWeights = nullptr;
  QRXArray<QRXDAssocItemset*>* itemsets = nullptr;
  QRXArray<QRXDAssocRule*>* rules = nullptr;
};

#endif
