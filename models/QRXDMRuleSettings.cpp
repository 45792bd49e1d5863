/*
 * Reads and edits the association rule settings inside a mining settings document: limits on
 * support, confidence and rule length, an item constraint list, and the fields with the item and
 * group usage. The setters for limits and constraints first pass assertBuiltResetAndParsing, then
 * change the document in place; the matching getters need only assertParsing. Field usage and data
 * specifications are delegated to inherited helpers. In the limit setters a negative null
 * indicator removes the setting, and a getter answers null -1 for a missing one while still
 * returning 0, so callers must look at both results.
 */
#include "QRXDMRuleSettings.h"

#include "QRXDocumentTexts.h"

using namespace qrxm;
using qrxgDataMining::QRXGItemConstraints;
using qrxgDataMining::QRXGRuleSettings;

namespace {

// Passed to parseKind, whereas the two codes below go to the usage type helpers; the equal 4 of
// kItem belongs to a different set of numbers.
const int kAssociation = 4;
const int32_t kItem = 4;
const int32_t kGroup = 5;

}  // namespace

QRXDMRuleSettings::QRXDMRuleSettings(short& rc, QRXCallType callType, const QRXString& callName,
                                     const QRXLocale& locale, const QRXString& codePage,
                                     const QRXString& text)
    : QRXDMMiningSettings(rc, callType, callName, locale, codePage, text) {
  // Runs whatever rc the base constructor left, and does not touch rc, so the caller still sees
  // the base's result.
  setState(0);
}

short QRXDMRuleSettings::parse() const { return parseKind(kAssociation); }

short QRXDMRuleSettings::setMinSupport(double percentage, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGRuleSettings& rule = openMiningSettings().openRuleSettings();
  if (null < 0) {
    rule.resetMinSupport();
    return 0;
  }
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too; 0
  // and 100 themselves are accepted.
  if (!(percentage >= 0.0 && percentage <= 100.0))
    return refuse("minSupport", "0..100", "setMinSupport");
  rule.setMinSupport(percentage);
  return 0;
}

short QRXDMRuleSettings::getMinSupport(double& percentage, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  // One rc runs through the whole chain and is tested only after it; when it is not 0, percentage
  // keeps the caller's value and only null tells that nothing was read.
  const double value = getMiningSettings(rc).getRuleSettings(rc).getMinSupport(rc);
  if (rc == 0) percentage = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMRuleSettings::setMinConf(double percentage, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGRuleSettings& rule = openMiningSettings().openRuleSettings();
  if (null < 0) {
    rule.resetMinConfidence();
    return 0;
  }
  if (!(percentage >= 0.0 && percentage <= 100.0))
    return refuse("minConfidence", "0..100", "setMinConfidence");
  rule.setMinConfidence(percentage);
  return 0;
}

short QRXDMRuleSettings::getMinConf(double& percentage, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const double value = getMiningSettings(rc).getRuleSettings(rc).getMinConfidence(rc);
  if (rc == 0) percentage = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMRuleSettings::setMaxLen(int32_t length, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGRuleSettings& rule = openMiningSettings().openRuleSettings();
  if (null < 0) {
    rule.resetMaxRuleLength();
    return 0;
  }
  // Tested while still signed: -1 is refused here, but after the cast below it would become
  // 4294967295.
  if (length < 2) return refuse("maxRuleLen", ">1", "setMaxRuleLen");
  rule.setMaxRuleLength(static_cast<uint32_t>(length));
  return 0;
}

short QRXDMRuleSettings::getMaxLen(int32_t& length, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const uint32_t value = getMiningSettings(rc).getRuleSettings(rc).getMaxRuleLength(rc);
  if (rc == 0) length = static_cast<int32_t>(value);
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMRuleSettings::setConType(int32_t type, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGRuleSettings& rule = openMiningSettings().openRuleSettings();
  // A null type drops the whole constraints element, and the items listed in it go with the type.
  if (null < 0) {
    rule.resetItemConstraints();
    return 0;
  }
  if (type != 0 && type != 1) return refuse("type", "0, 1", "setConstrType");
  rule.openItemConstraints().setType(type);
  return 0;
}

short QRXDMRuleSettings::getConType(int32_t& type, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGItemConstraints& constraints =
      getMiningSettings(rc).getRuleSettings(rc).getItemConstraints(rc);
  // Without constraints the type reads as 1 with null -1; constraints that carry no type also read
  // as 1, but with null 0.
  if (rc != 0) {
    type = 1;
    null = -1;
    return 0;
  }
  const int32_t value = static_cast<int32_t>(constraints.getType(rc));
  type = rc == 0 ? value : 1;
  null = 0;
  return 0;
}

short QRXDMRuleSettings::addConItem(const QRXString& item) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGItemConstraints& constraints = openMiningSettings().openRuleSettings().openItemConstraints();
  short rc = 0;
  constraints.getItemWithKey(item, rc);
  // The item is already listed: adding it again succeeds and leaves a single entry.
  if (rc == 0) return 0;
  constraints.addItem();
  // The new entry is the last one, so it is named through back() right after addItem.
  constraints.openItems().back().setName(item);
  return 0;
}

short QRXDMRuleSettings::remConItem(const QRXString& item) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGItemConstraints& constraints = openMiningSettings().openRuleSettings().openItemConstraints();
  // Unlike a repeated add, removing an item that is not listed is an error.
  if (constraints.removeItemWithKey(item) != 0) {
    raise(kMsgNoSuchItem, item.c_str());
    return -2;
  }
  return 0;
}

short QRXDMRuleSettings::getNumConItem(int32_t& count, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGItemConstraints& constraints =
      getMiningSettings(rc).getRuleSettings(rc).getItemConstraints(rc);
  // Missing constraints count as an empty list, so the count is 0 and null is never set.
  count = rc == 0 ? static_cast<int32_t>(constraints.getNbOfItems()) : 0;
  null = 0;
  return 0;
}

short QRXDMRuleSettings::getConItem(int32_t index, QRXString& item, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGItemConstraints& constraints =
      getMiningSettings(rc).getRuleSettings(rc).getItemConstraints(rc);
  const int32_t count = rc == 0 ? static_cast<int32_t>(constraints.getNbOfItems()) : 0;
  // Positions are 1-based for callers: with 3 items, 1 to 3 pass and 3 reads element 2 below. With
  // no constraints the count is 0 and any index is refused.
  if (index < 1 || index > count) {
    exception(-1, QRX_MODELING, kMsgItemIndex, "getConItem");
    return -2;
  }
  const QRXString name = constraints.getItem(static_cast<uint32_t>(index - 1), rc).getName(rc);
  if (rc == 0) item = name;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMRuleSettings::setItemFld(const QRXString& field, short null) {
  return setUsageType(field, null, kItem, "setItemFld");
}

short QRXDMRuleSettings::getItemFld(QRXString& field, short& null) const {
  return getUsageType(field, null, kItem);
}

short QRXDMRuleSettings::setGroup(const QRXString& field, short null) {
  return setUsageType(field, null, kGroup, "setGroup");
}

short QRXDMRuleSettings::getGroup(QRXString& field, short& null) const {
  return getUsageType(field, null, kGroup);
}

short QRXDMRuleSettings::useRuleDataSpec(const QRXString& spec, short null) {
  if (!assertParsing()) return -2;
  return useDataSpec(spec, null);
}

short QRXDMRuleSettings::getRuleDataSpec(QRXString& spec, short& null) const {
  return getDataSpec(spec, null);
}
