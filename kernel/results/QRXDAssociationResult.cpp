/*
 * Holds the outcome of an association analysis (items, itemsets and rules) and writes it as a PMML
 * AssociationModel. Each list can be handed over in two ways: the set methods store a deep copy,
 * while the import methods take ownership of the caller's list and free the one held before. Items
 * and itemsets are identified by their position in their lists, and itemsets and rules refer to
 * them by these numbers. Supports are held as counts and turned into shares of the transactions
 * only on writing. saveResultsXML drives the output and calls the three list writers in order.
 */
#include "QRXDAssociationResult.h"

#include <memory>

#include "QRXMsg.h"
#include "QRXResultTexts.h"
#include "QRXUXMLostream.h"

// Copies the list, so the caller keeps its own; a null list stays null and is later written as
// zero items.
QRXDAssocItemset::QRXDAssocItemset(const QRXArray<int32_t>* itemIds, int32_t supportCount)
    : items(itemIds != nullptr ? new QRXArray<int32_t>(*itemIds) : nullptr), support(supportCount) {}

QRXDAssocItemset::QRXDAssocItemset(const QRXDAssocItemset& other)
    : items(other.items != nullptr ? new QRXArray<int32_t>(*other.items) : nullptr), support(other.support) {}

QRXDAssocItemset::~QRXDAssocItemset() { delete items; }

short QRXDAssocItemset::setItems(const QRXArray<int32_t>* itemIds) {
  // The copy is made before the old list is deleted, so the set's own list may be passed in, and a
  // failed allocation leaves the old one in place.
  QRXArray<int32_t>* copy = itemIds != nullptr ? new QRXArray<int32_t>(*itemIds) : nullptr;
  delete items;
  items = copy;
  return 0;
}

// Takes ownership: the list must come from new, and the caller must not delete it. Passing the
// list already held is harmless because of the pointer test.
short QRXDAssocItemset::importItems(QRXArray<int32_t>* itemIds) {
  if (itemIds != items) delete items;
  items = itemIds;
  return 0;
}

QRXDAssocRule::~QRXDAssocRule() {}

QRXDAssociationResult::QRXDAssociationResult() : QRXDResult(QRX_RT_ASSOCIATIONS) { version = 8.1; }

QRXDAssociationResult::QRXDAssociationResult(QRXField* itemField, QRXField* transactionField)
    : QRXDAssociationResult() {
  // The two arrays run in parallel: position 0 is the item field, marked active, and position 1
  // the transaction field.
  discreteFields = new QRXArray<QRXField*>(nullptr, 2);
  discreteFields->addAsLast(itemField);
  discreteFields->addAsLast(transactionField);
  discreteIndicators = new QRXArray<QRXFieldResIndicator>(QRX_FRI_ACTIVE, 2);
  discreteIndicators->addAsLast(QRX_FRI_ACTIVE);
  discreteIndicators->addAsLast(QRX_FRI_TRANSACTION);
}

// Itemsets and rules are lists of pointers whose objects must be deleted one by one; the other
// three hold plain values and go with their arrays.
QRXDAssociationResult::~QRXDAssociationResult() {
  delete items;
  delete mappedValues;
  delete itemWeights;
  deleteItemsets();
  deleteRules();
}

void QRXDAssociationResult::deleteItemsets() {
  if (itemsets == nullptr) return;
  for (int32_t i = itemsets->size() - 1; i >= 0; --i) delete (*itemsets)[i];
  delete itemsets;
  // Cleared so that a further call finds nothing to delete.
  itemsets = nullptr;
}

void QRXDAssociationResult::deleteRules() {
  if (rules == nullptr) return;
  for (int32_t i = rules->size() - 1; i >= 0; --i) delete (*rules)[i];
  delete rules;
  rules = nullptr;
}

// Loading from memory data is not supported for this result: the call reports an error whatever it
// is given.
short QRXDAssociationResult::loadResults(const QRXDMemData&, const QRXLangContext*) { return QRX_SEV_ERROR; }

short QRXDAssociationResult::setItems(const QRXArray<QRXString>* itemValues, const QRXArray<QRXString>* mapped) {
  // Both copies exist before importItems deletes anything, so the lists already held may be passed
  // in.
  return importItems(itemValues != nullptr ? new QRXArray<QRXString>(*itemValues) : nullptr,
                     mapped != nullptr ? new QRXArray<QRXString>(*mapped) : nullptr);
}

// Replaces both lists together: passing null for mapped drops the earlier mapping even when the
// items stay the same.
short QRXDAssociationResult::importItems(QRXArray<QRXString>* itemValues, QRXArray<QRXString>* mapped) {
  if (itemValues != items) delete items;
  if (mapped != mappedValues) delete mappedValues;
  items = itemValues;
  mappedValues = mapped;
  return 0;
}

short QRXDAssociationResult::setItemWeights(const QRXArray<double>* weights) {
  return importItemWeights(weights != nullptr ? new QRXArray<double>(*weights) : nullptr);
}

short QRXDAssociationResult::importItemWeights(QRXArray<double>* weights) {
  if (weights != itemWeights) delete itemWeights;
  itemWeights = weights;
  return 0;
}

namespace {

// A copy of a list of objects (an empty object for a null one); a copy that
// cannot be finished frees what it copied.
template <class T>
QRXArray<T*>* copyOfList(const QRXArray<T*>* from) {
  if (from == nullptr) return nullptr;
  const auto free = [](QRXArray<T*>* list) {
    for (int32_t i = 0; i < list->size(); ++i) delete (*list)[i];
    delete list;
  };
  // The deleter frees the copied objects as well as the list, so an exception part way through the
  // loop leaks nothing.
  std::unique_ptr<QRXArray<T*>, decltype(free)> copy(new QRXArray<T*>(nullptr, from->size()), free);
  for (int32_t i = 0; i < from->size(); ++i) {
    // A null entry becomes an empty object instead of being skipped, so later entries keep their
    // positions, which serve as itemset ids.
    std::unique_ptr<T> item((*from)[i] != nullptr ? new T(*(*from)[i]) : new T());
    copy->addAsLast(item.get());
    item.release();  // the copy's now
  }
  return copy.release();
}

}  // namespace

short QRXDAssociationResult::setItemsets(const QRXArray<QRXDAssocItemset*>* sets) {
  return importItemsets(copyOfList(sets));
}

// The list must hold no null entries, since saveItemsetsXML uses each one unchecked; setItemsets
// ensures this through copyOfList.
short QRXDAssociationResult::importItemsets(QRXArray<QRXDAssocItemset*>* sets) {
  if (sets != itemsets) deleteItemsets();
  itemsets = sets;
  return 0;
}

short QRXDAssociationResult::setRules(const QRXArray<QRXDAssocRule*>* newRules) {
  return importRules(copyOfList(newRules));
}

short QRXDAssociationResult::importRules(QRXArray<QRXDAssocRule*>* newRules) {
  if (newRules != rules) deleteRules();
  rules = newRules;
  return 0;
}

// The cast comes before the division, which would otherwise drop the fraction: 30 of 120
// transactions give 0.25. Without transactions the share is 0.
double QRXDAssociationResult::share(int32_t count) const {
  return numberOfTransactions > 0 ? static_cast<double>(count) / numberOfTransactions : 0.0;
}

short QRXDAssociationResult::saveResultsXML(QRXUXMLostream& out) {
  writeCommonXMLHeader(out, resultType);
  out.startElem("PMML");
  out.writeAttr("version", QRX_PMML_VERSION, 1);
  int ok = 0;
  writePMMLHeader(out, QRXString::fromRealC(version, ok, 15, 100).c_str());
  writeSettings(out);
  short rc = writeDataDictionary(out, 0);
  // A negative code ends the writing here and goes to the caller, who must then treat the output
  // as incomplete. The correlations and the mining schema below are handled the same way.
  if (rc < 0) return rc;
  out.startElem("AssociationModel");
  if (name != nullptr) out.writeAttr("modelName", name, 1);
  out.writeAttr("functionName", "associationRules", 1);
  out.writeAttr("algorithmName", "apriori", 1);
  out.writeAttr("numberOfTransactions", numberOfTransactions);
  // A negative value means that the figure is not known, so the attribute is left out; the average
  // and the length limit follow the same rule.
  if (maxNumberOfItemsPerTA >= 0) out.writeAttr("maxNumberOfItemsPerTA", maxNumberOfItemsPerTA);
  if (avgNumberOfItemsPerTA >= 0) out.writeAttr("avgNumberOfItemsPerTA", avgNumberOfItemsPerTA);
  out.writeAttr("minimumSupport", minimumSupport);
  out.writeAttr("minimumConfidence", minimumConfidence);
  if (lengthLimit >= 0) out.writeAttr("lengthLimit", lengthLimit);
  out.writeAttr("numberOfItems", numberOfItems);
  // Counted from the list itself, with null as 0, whereas numberOfItems above comes from its own
  // field.
  out.writeAttr("numberOfItemsets", itemsets != nullptr ? itemsets->size() : 0);
  out.writeAttr("numberOfRules", rules != nullptr ? rules->size() : 0);
  if ((rc = writeCorrelationsXML(out)) < 0) return rc;
  if ((rc = writeMiningSchema(out)) < 0) return rc;
  saveItemsXML(out);
  saveItemsetsXML(out);
  saveRulesXML(out);
  out.endElem("AssociationModel");
  // The footer's code is kept until PMML has been closed, so a failure there still leaves the root
  // element ended.
  rc = writePMMLFooterExtensions(out);
  out.endElem("PMML");
  return rc;
}

short QRXDAssociationResult::saveItemsXML(QRXUXMLostream& out) const {
  for (int32_t i = 0; items != nullptr && i < items->size(); ++i) {
    const QRXString& value = (*items)[i];
    // Empty values are skipped but keep their number: "a", "" and "c" are written with ids 0 and
    // 2, so the ItemRef numbers still point to the right items.
    if (value.empty()) continue;
    out.startElem("Item");
    out.writeAttr("id", i);
    out.writeAttr("value", value.c_str(), 1);
    if (mappedValues != nullptr && i < mappedValues->size()) {
      const QRXString& mapped = (*mappedValues)[i];
      // A mapped value is written only when it adds something; an empty one, or one equal to the
      // value itself, is left out.
      if (!mapped.empty() && mapped != value) out.writeAttr("mappedValue", mapped.c_str(), 1);
    }
    if (itemWeights != nullptr) out.writeAttr("weight", (*itemWeights)[i]);
    out.endElem("Item");
  }
  return 0;
}

short QRXDAssociationResult::saveItemsetsXML(QRXUXMLostream& out) const {
  for (int32_t i = 0; itemsets != nullptr && i < itemsets->size(); ++i) {
    const QRXDAssocItemset* set = (*itemsets)[i];
    const QRXArray<int32_t>* ids = set->getItems();
    out.startElem("Itemset");
    out.writeAttr("id", i);
    out.writeAttr("support", share(set->getSupport()));
    out.writeAttr("numberOfItems", ids != nullptr ? ids->size() : 0);
    for (int32_t k = 0; ids != nullptr && k < ids->size(); ++k) {
      out.startElem("ItemRef");
      out.writeAttr("itemRef", (*ids)[k]);
      out.endElem("ItemRef");
    }
    out.endElem("Itemset");
  }
  return 0;
}

short QRXDAssociationResult::saveRulesXML(QRXUXMLostream& out) const {
  for (int32_t i = 0; rules != nullptr && i < rules->size(); ++i) {
    const QRXDAssocRule* r = (*rules)[i];
    out.startElem("AssociationRule");
    out.writeAttr("antecedent", r->getBodyID());
    out.writeAttr("consequent", r->getHeadID());
    // Only the support is a count that needs dividing; the confidence is written as stored.
    out.writeAttr("support", share(r->getSupport()));
    out.writeAttr("confidence", r->getConfidence());
    out.endElem("AssociationRule");
  }
  return 0;
}
