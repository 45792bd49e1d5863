// Reading association-rule parameters from a DataMining build document.
#include <cstring>
#include <string>

#include "QRXAssocSeqPatParameters.h"
#include "QRXDAssociationResult.h"
#include "QRXDParameterRecords.h"
#include "QRXDTaxonomy.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMiningParamsTexts.h"
#include "qrxgDataMining.h"

using namespace qrxgDataMining;
using namespace qrxmp;

// Fills the members as it goes, so after an error some may already be set. It counts on the
// constructor having reset them first: a rule setting that the document leaves out keeps its reset
// value.
short QRXAssocSeqPatParameters::readParameterXML(const QRXGDataMining& root) {
  const short base = QRXMiningParameters::readParameterXML(root);
  trace(std::string(kBaseReadReturned) + std::to_string(base), QRXTRC_MOST);
  if (base < 0) return base;
  const QRXGMiningSettings* settings = firstMiningSettings(root);
  if (settings == nullptr) return raise(2613);
  QRXField* itemField = nullptr;
  QRXField* groupField = nullptr;
  short rc = 0;
  for (uint32_t e = 0; e < settings->getNbOfFieldUsageEntries(); ++e) {
    rc = 0;
    const QRXGFieldUsageEntry& entry = settings->getFieldUsageEntry(e, rc);
    const QRXString fieldText = entry.getField(rc);
    // An entry without a usage type counts as "system" and is skipped. Beyond that only "item" and
    // "group" are accepted, so an entry marked "active" ends with 2647.
    const QRXString word = entry.containsUsageType() ? entry.getUsageTypeString(rc) : QRXString("system");
    QRXField* field = nullptr;
    findTrainingField(fieldText.c_str(), &field);
    if (word.compare(QRXString("system")) == 0) continue;
    const bool item = word.compare(QRXString("item")) == 0;
    const bool group = word.compare(QRXString("group")) == 0;
    if (!item && !group) return raise(2647, word.c_str(), fieldText.c_str());
    // The reference picks the slot this entry fills, so one set of checks serves both roles. A
    // second "item" entry finds itemField set and ends with 2683, a second "group" entry with
    // 2680.
    QRXField*& chosen = item ? itemField : groupField;
    if (chosen != nullptr) return raise(item ? 2683 : 2680, chosen->getAlias(), fieldText.c_str());
    if (field == nullptr || !field->isCategorical()) return raise(item ? 2684 : 2681, fieldText.c_str());
    chosen = field;
    char*& name = item ? mvItemField : mvTransactionField;
    // Keeps the name the data source uses, not the text of the document, because taxonomyPresent
    // and nameMappingsPresent look the field up by it later.
    name = qrxNewStr(field->getName());
  }
  if (groupField == nullptr) return raise(2682);
  if (itemField == nullptr) return raise(2685);

  rc = 0;
  const QRXGLogicalDataSpec& spec = settings->getLogicalDataSpec(rc);
  // Stops at the first mining field named like the item field's alias. If that field has no
  // categorical properties or names no taxonomy, there is nothing to verify and reading goes on.
  for (uint32_t i = 0; rc >= 0 && i < spec.getNbOfMiningFields(); ++i) {
    short frc = 0;
    const QRXGMiningField& mining = spec.getMiningField(i, frc);
    if (mining.getName(frc).compare(QRXString(itemField->getAlias())) != 0) continue;
    if (!mining.containsCategoricalProperties()) break;
    const QRXGCategoricalProperties& properties = mining.getCategoricalProperties(frc);
    if (!properties.containsTaxonomy()) break;
    const QRXString wanted = properties.getTaxonomy(frc);
    bool found = false;
    // With no taxonomies at hand found stays false, so a taxonomy that is named but not defined is
    // refused.
    for (int32_t t = 0; mvTaxonomies != nullptr && t < mvTaxonomies->size(); ++t) {
      const char* name = (*mvTaxonomies)[t]->getName();
      if (name != nullptr && wanted.compare(QRXString(name)) == 0) found = true;
    }
    if (!found) return raise(2686, wanted.c_str(), itemField->getAlias());
    break;
  }

  if (!settings->containsRuleSettings()) return raise(2616);
  rc = 0;
  const QRXGRuleSettings& rules = settings->getRuleSettings(rc);
  // Values are taken over without a range test; checkParameters does that.
  if (rules.containsMaxRuleLength()) mvMaxRuleSize = static_cast<int32_t>(rules.getMaxRuleLength(rc));
  if (rules.containsMinConfidence()) mvMinConfidence = rules.getMinConfidence(rc);
  if (rules.containsMinSupport()) mvMinSupport = rules.getMinSupport(rc);
  if (rules.containsItemConstraints()) {
    const QRXGItemConstraints& constraints = rules.getItemConstraints(rc);
    // A constraint list without a type is an including one. Any word other than "including" or
    // "excluding" is an error.
    int including = 1;
    if (constraints.containsType()) {
      const QRXString type = constraints.getTypeString(rc);
      if (type.compare(QRXString("excluding")) == 0)
        including = 0;
      else if (type.compare(QRXString("including")) != 0)
        return raise(2687);
    }
    if (constraints.getNbOfItems() == 0) return raise(2687);
    QRXArray<QRXString> items(QRXString(), 2);
    for (uint32_t i = 0; i < constraints.getNbOfItems(); ++i) {
      short irc = 0;
      const QRXString name = constraints.getItem(i, irc).getName(irc);
      if (irc < 0) return raise(2687);
      // A name given twice is kept once, at its first place: A, B, A becomes A, B.
      bool seen = false;
      for (int32_t k = 0; k < items.size(); ++k)
        if (items[k].compare(name) == 0) seen = true;
      if (!seen) items.addAsLast(name);
    }
    mvItemConstraints = new QRXDItemConstraints(including, &items);
  }
  delete mvResult;
  // Both fields are known to be set and categorical by now.
  mvResult = new QRXDAssociationResult(itemField, groupField);
  return 0;
}

// The object exists even when reading failed, so the caller must test rc before using it. The
// settings are kept only after a successful read, while the kind is set either way.
QRXAssocSeqPatParameters::QRXAssocSeqPatParameters(short& rc, const QRXGDataMining& root) {
  trace("Entering QRXAssocSeqPatParameters ctor with XML settings", QRXTRC_BASIC);
  reinitStaticVars();
  short status = readParameterXML(root);
  trace("QRXAssocSeqParameters::readParameterXML returned " + std::to_string(status), QRXTRC_MOST);
  if (status >= 0) status = keepMiningSettings(root);
  setKind(QRX_MC_ASSOCIATIONS, QRX_RT_ASSOCIATIONS);
  trace("Leaving QRXAssocSeqPatParameters ctor with rc=" + std::to_string(status), QRXTRC_BASIC);
  rc = status;
}
