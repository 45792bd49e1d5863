/*
 * Reads and changes what mining settings of all four kinds share: time and data limits, options,
 * the usage entries of fields, and the logical data specification. Parsing lifts the settings out
 * of a build task, and the kind-aware parse then makes sure the kind element is there or records
 * that another kind was found, which the check before building uses. Setters look the field up in
 * the logical data, check the value, and then open the field's usage entry; null values remove a
 * setting and prune an entry left empty. Getters change nothing and answer an unset value with a
 * default or with null, depending on the setting.
 */
#include "QRXDMMiningSettings.h"

#include "QRXDocumentTexts.h"

using namespace qrxm;
using qrxgDataMining::QRXGFieldUsageClus;
using qrxgDataMining::QRXGFieldUsageEntry;
using qrxgDataMining::QRXGMiningField;
using qrxgDataMining::QRXGMiningSettings;

namespace {

// The kind elements of kinds 1 to 4.
const char* const kKindElements[] = {"ClusSettings", "ClasSettings", "RegSettings", "RuleSettings"};

// Kinds other than 1, 2 and 3 are taken as rule settings, so callers must pass 1 to 4.
bool holdsKind(const QRXGMiningSettings& settings, int kind) {
  switch (kind) {
    case 1:
      return settings.containsClusSettings() != 0;
    case 2:
      return settings.containsClasSettings() != 0;
    case 3:
      return settings.containsRegSettings() != 0;
    default:
      return settings.containsRuleSettings() != 0;
  }
}

const int32_t kNumerical = 1;
const int32_t kTarget = 3;

int32_t fieldType(const QRXGMiningField& field) {
  short rc = 0;
  return static_cast<int32_t>(field.getType(rc));
}

QRXString fieldOf(const QRXGFieldUsageEntry& entry) {
  short rc = 0;
  return entry.getField(rc);
}

}  // namespace

QRXDMMiningSettings::QRXDMMiningSettings(short& rc, QRXCallType callType,
                                         const QRXString& callName, const QRXLocale& locale,
                                         const QRXString& codePage, const QRXString& text)
    : QRXDMTaskBase(rc, callType, callName, locale, codePage, QRXCallId(), text) {}

// Settings found in the first task move up to the root, where the other methods look for them. A
// document that already has settings at the root keeps them, and its tasks stay as well.
short QRXDMMiningSettings::parse() const {
  if (parseXml() != 0) return -2;
  qrxgDataMining::QRXGDataMining& r = root();
  short rc = 0;
  const qrxgDataMining::QRXGMiningTask& task = r.getMiningTask(0, rc);
  const QRXGMiningSettings& settings = task.getMiningSettings(rc);
  if (rc == 0 && !r.containsMiningSettings()) {
    r.setDTDComplianceUnknown();
    r.setMiningSettings(settings);
    // The settings reference leads into the task, so the tasks may go only after the settings have
    // been taken over.
    r.resetMiningTasks();
  }
  return 0;
}

short QRXDMMiningSettings::parseKind(int kind) const {
  // The qualified call stays with this class's parse, so an overriding parse that calls parseKind
  // does not end up in itself.
  if (QRXDMMiningSettings::parse() < 0) return -2;
  QRXGMiningSettings& settings = root().openMiningSettings();
  mvKind = kind;
  mvOtherKind = 0;
  // Finds the lowest-numbered other kind. For kind 2 and a document with ClusSettings, mvOtherKind
  // becomes 1 and the method returns 0 without adding ClasSettings, so such settings can still be
  // read.
  for (int other = 1; other <= 4 && mvOtherKind == 0; ++other)
    if (other != kind && holdsKind(settings, other)) mvOtherKind = other;
  // Settings of another kind get no second kind element here.
  if (mvOtherKind != 0) return 0;
  const bool present = holdsKind(settings, kind);
  if (!present) {
    if (kind == 1)
      settings.openClusSettings();
    else if (kind == 2)
      settings.openClasSettings();
    else if (kind == 3)
      settings.openRegSettings();
    else
      settings.openRuleSettings();
    settings.setDTDComplianceUnknown();
  }
  return 0;
}

short QRXDMMiningSettings::checkBeforeBuild() const {
  // The vocabulary allows one kind element: a change that added this kind's
  // element to settings of another kind is refused, not written with two.
  short rc = 0;
  const QRXGMiningSettings& settings = root().getMiningSettings(rc);
  // Only both elements together are refused. If parseKind(1) found RegSettings, mvOtherKind is 3;
  // once a change has added ClusSettings, the message names RegSettings (position 2) and
  // ClusSettings (position 0), and the status is -2.
  if (mvOtherKind == 0 || rc != 0 || !holdsKind(settings, mvKind)) return 0;
  raise(kMsgOtherKindOfSettings, kKindElements[mvOtherKind - 1], kKindElements[mvKind - 1]);
  return -2;
}

const QRXGMiningSettings& QRXDMMiningSettings::getMiningSettings(short& rc) const {
  return root().getMiningSettings(rc);
}

QRXGMiningSettings& QRXDMMiningSettings::openMiningSettings() {
  return root().openMiningSettings();
}

// Returns -2 so that a setter can report and leave in one statement. The allowed text serves the
// message alone; the test itself stands in the caller, so a changed range has to be changed in
// both places.
short QRXDMMiningSettings::refuse(const char* what, const char* allowed,
                                  const char* operation) const {
  raise(kMsgValueRange, what, allowed, operation);
  return -2;
}

// An entry without a usage type matches no code, not even 0.
bool QRXDMMiningSettings::equalUsage(const QRXGFieldUsageEntry& entry, int32_t code) {
  short rc = 0;
  const int32_t usage = static_cast<int32_t>(entry.getUsageType(rc));
  return rc == 0 && usage == code;
}

// The lookup for setters: it goes through the opening accessors, so it may be used only where the
// document may change. A null operation makes it silent, for callers that merely want to know
// whether the field exists.
const QRXGMiningField* QRXDMMiningSettings::lookUpField(const QRXString& field,
                                                        const char* operation) {
  short rc = 0;
  const QRXGMiningField& f =
      openMiningSettings().openLogicalDataSpec().getMiningFieldWithKey(field, rc);
  if (rc == 0) return &f;
  if (operation != nullptr) raise(kMsgNotFound, kMiningField, field.c_str(), operation);
  return nullptr;
}

// The lookup for getters: it leaves the document alone and raises the message whenever the field
// is not found, so operation must be given.
const QRXGMiningField* QRXDMMiningSettings::findField(const QRXString& field,
                                                      const char* operation) const {
  short rc = 0;
  const QRXGMiningField& f =
      getMiningSettings(rc).getLogicalDataSpec(rc).getMiningFieldWithKey(field, rc);
  if (rc == 0) return &f;
  raise(kMsgNotFound, kMiningField, field.c_str(), operation);
  return nullptr;
}

QRXGFieldUsageEntry* QRXDMMiningSettings::findEntry(const QRXString& field) {
  // Without this test the search would open settings that are absent.
  if (!root().containsMiningSettings()) return nullptr;
  for (QRXGFieldUsageEntry& entry : openMiningSettings().openFieldUsageEntries()) {
    if (fieldOf(entry) == field) return &entry;
  }
  return nullptr;
}

const QRXGFieldUsageEntry* QRXDMMiningSettings::findEntry(const QRXString& field) const {
  short rc = 0;
  const QRXGMiningSettings& settings = getMiningSettings(rc);
  if (rc != 0) return nullptr;
  for (const QRXGFieldUsageEntry& entry : settings.getFieldUsageEntries()) {
    if (fieldOf(entry) == field) return &entry;
  }
  return nullptr;
}

// Reusing the entry found keeps a field from getting a second one. The setters here call it after
// their field and value checks, so a refused call leaves no empty entry behind.
QRXGFieldUsageEntry& QRXDMMiningSettings::openEntry(const QRXString& field) {
  QRXGFieldUsageEntry* found = findEntry(field);
  if (found != nullptr) return *found;
  QRXGMiningSettings& settings = openMiningSettings();
  settings.addFieldUsageEntry();
  QRXGFieldUsageEntry& added = settings.openFieldUsageEntries().back();
  added.setField(field);
  return added;
}

// Works from the inside out, because an emptied inner element can make the outer one empty. For an
// entry that held just a weight, resetting the weight leaves none of the four parts, and the entry
// is removed. The caller must not use the entry reference afterwards.
void QRXDMMiningSettings::removeFldUsageEntryIfEmpty(QRXGFieldUsageEntry& entry,
                                                     QRXGMiningSettings& settings) {
  if (entry.containsFieldUsageClus()) {
    QRXGFieldUsageClus& clus = entry.openFieldUsageClus();
    if (clus.containsFieldUsageDemClus() &&
        !clus.openFieldUsageDemClus().containsValueWeighting())
      clus.resetFieldUsageDemClus();
    if (!clus.containsFieldUsageDemClus() && !clus.containsSimilarityScale() &&
        !clus.containsSimilarityMatrix())
      entry.resetFieldUsageClus();
  }
  if (!entry.containsFieldUsageClus() && !entry.containsOutlierTreatment() &&
      !entry.containsUsageType() && !entry.containsWeight()) {
    const int64_t at = settings.openFieldUsageEntries().indexOf(&entry);
    // A negative position means the entry is not in this settings' list, and nothing is removed.
    if (at >= 0) settings.removeFieldUsageEntry(static_cast<uint32_t>(at));
  }
}

// --- common settings ------------------------------------------------------------

short QRXDMMiningSettings::setExecTime(int32_t time, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGMiningSettings& settings = openMiningSettings();
  // Null is handled before the range check, so the time passed along with it is ignored.
  if (null < 0) {
    settings.resetDesiredExecutionTime();
    return 0;
  }
  if (time <= 0) return refuse("duration", ">0", "setExecTime");
  settings.setDesiredExecutionTime(static_cast<uint32_t>(time));
  return 0;
}

short QRXDMMiningSettings::getExecTime(int32_t& time, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const uint32_t value = getMiningSettings(rc).getDesiredExecutionTime(rc);
  // When no time is set, the caller's variable keeps its value and only the indicator tells.
  if (rc == 0) time = static_cast<int32_t>(value);
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMMiningSettings::setMinData(double percentage, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGMiningSettings& settings = openMiningSettings();
  if (null < 0) {
    settings.resetMinPercentData();
    return 0;
  }
  // The negated form also refuses NaN, for which both comparisons are false. 0 is refused and 100
  // accepted.
  if (!(percentage > 0.0 && percentage <= 100.0))
    return refuse("percentage", "0..100", "setMinData");
  settings.setMinPercentData(percentage);
  return 0;
}

short QRXDMMiningSettings::getMinData(double& percentage, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const double value = getMiningSettings(rc).getMinPercentData(rc);
  // An unset percentage reads as 100.0 and is marked null at the same time, so callers can use the
  // value without looking at the indicator.
  percentage = rc == 0 ? value : 100.0;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMMiningSettings::setPowerOptions(const QRXString& options, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGMiningSettings& settings = openMiningSettings();
  if (null < 0)
    settings.resetPowerOptions();
  else
    settings.setPowerOptions(options);
  return 0;
}

short QRXDMMiningSettings::getPowerOptions(QRXString& options, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXString value = getMiningSettings(rc).getPowerOptions(rc);
  // Unset options leave the caller's text as it was.
  if (rc == 0) options = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

// --- field usage ------------------------------------------------------------------

short QRXDMMiningSettings::setFldOutlTreat(const QRXString& field, int32_t treatment,
                                           short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  const QRXGMiningField* f = lookUpField(field, "setFldOutlTreat");
  if (f == nullptr) return -2;
  // The type is checked before the null case, so even removing a treatment fails for a categorical
  // field.
  if (fieldType(*f) != kNumerical) {
    raise(kMsgFieldNotNumerical, field.c_str());
    return -2;
  }
  if (null < 0) {
    QRXGFieldUsageEntry* entry = findEntry(field);
    // Without an entry there is nothing to remove, and the call still succeeds.
    if (entry != nullptr) {
      entry->resetOutlierTreatment();
      removeFldUsageEntryIfEmpty(*entry, openMiningSettings());
    }
    return 0;
  }
  if (treatment < 0 || treatment > 2)
    return refuse("outlierTreatment", "0, 1, 2", "setFldOutlTreat");
  openEntry(field).setOutlierTreatment(treatment);
  return 0;
}

// An unset treatment reads as 0 with indicator 0, so the result does not tell it from a treatment
// set to 0.
short QRXDMMiningSettings::getFldOutlTreat(const QRXString& field, int32_t& treatment,
                                           short& null) const {
  if (!assertParsing()) return -2;
  const QRXGMiningField* f = findField(field, "getFldOutlTreat");
  if (f == nullptr) return -2;
  if (fieldType(*f) != kNumerical) {
    raise(kMsgFieldNotNumerical, field.c_str());
    return -2;
  }
  const QRXGFieldUsageEntry* entry = findEntry(field);
  short rc = 0;
  const int32_t value = entry != nullptr ? static_cast<int32_t>(entry->getOutlierTreatment(rc)) : 0;
  treatment = entry != nullptr && rc == 0 ? value : 0;
  null = 0;
  return 0;
}

// Sets the code on this field's entry alone; other fields with the same code keep it, unlike in
// setUsageType.
short QRXDMMiningSettings::setFldUsageType(const QRXString& field, int32_t usageType,
                                           short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  if (lookUpField(field, "setFldUsageType") == nullptr) return -2;
  QRXGMiningSettings& settings = openMiningSettings();
  if (null < 0) {
    QRXGFieldUsageEntry* entry = findEntry(field);
    if (entry != nullptr) {
      entry->resetUsageType();
      removeFldUsageEntryIfEmpty(*entry, settings);
    }
    return 0;
  }
  if (usageType < 1 || usageType > 5)
    return refuse("usageType", "1, 2, 3, 4, 5", "setFldUsageType");
  // The limits follow the kind elements present in the settings, not mvKind. Code 3 fails for
  // clustering and rules but passes for classification and regression; code 4 passes for rules and
  // fails for the other three. Without a kind element, 1 to 5 all pass.
  if (settings.containsClusSettings() && usageType > 2)
    return refuse("usageType", "1, 2", "setFldUsageType for DM_ClusSettings");
  if (settings.containsRuleSettings() && usageType == kTarget)
    return refuse("usageType", "1, 2, 4, 5", "setFldUsageType for DM_RuleSettings");
  if ((settings.containsClasSettings() || settings.containsRegSettings()) && usageType > 3)
    return refuse("usageType", "1, 2, 3",
                  "setFldUsageType for DM_ClasSettings or DM_RegSettings");
  openEntry(field).setUsageType(usageType);
  return 0;
}

// There is no default here: without an entry or a usage type the indicator is -1 and usageType is
// left untouched.
short QRXDMMiningSettings::getFldUsageType(const QRXString& field, int32_t& usageType,
                                           short& null) const {
  if (!assertParsing()) return -2;
  if (findField(field, "getFldUsageType") == nullptr) return -2;
  const QRXGFieldUsageEntry* entry = findEntry(field);
  short rc = 0;
  const int32_t value = entry != nullptr ? static_cast<int32_t>(entry->getUsageType(rc)) : 0;
  if (entry != nullptr && rc == 0) {
    usageType = value;
    null = 0;
  } else {
    null = -1;
  }
  return 0;
}

short QRXDMMiningSettings::setFldWeight(const QRXString& field, double weight, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  if (lookUpField(field, "setFldWeight") == nullptr) return -2;
  if (null < 0) {
    QRXGFieldUsageEntry* entry = findEntry(field);
    if (entry != nullptr) {
      entry->resetWeight();
      removeFldUsageEntryIfEmpty(*entry, openMiningSettings());
    }
    return 0;
  }
  // Zero, negative weights and NaN are refused, NaN because it compares false with everything.
  if (!(weight > 0.0)) return refuse("weight", ">0", "setFldWeight");
  openEntry(field).setWeight(weight);
  return 0;
}

// An unset weight reads as 1.0 with indicator 0, so it looks the same as a weight set to 1.0.
short QRXDMMiningSettings::getFldWeight(const QRXString& field, double& weight,
                                        short& null) const {
  if (!assertParsing()) return -2;
  if (findField(field, "getFldWeight") == nullptr) return -2;
  const QRXGFieldUsageEntry* entry = findEntry(field);
  short rc = 0;
  const double value = entry != nullptr ? entry->getWeight(rc) : 1.0;
  weight = entry != nullptr && rc == 0 ? value : 1.0;
  null = 0;
  return 0;
}

// --- field roles and the LogicalDataSpec element ---------------------------------

short QRXDMMiningSettings::setUsageType(const QRXString& field, short null, int32_t code,
                                        const char* operation) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGMiningSettings& settings = openMiningSettings();
  if (null >= 0) {
    const QRXGMiningField* f = lookUpField(field, operation);
    if (f == nullptr) return -2;
    const bool regression = settings.containsRegSettings();
    if (fieldType(*f) == kNumerical) {
      // The one role open to a numerical field is the target of regression settings; in turn, that
      // target must not be categorical. Other roles need a categorical field.
      if (!(code == kTarget && regression)) {
        raise(kMsgRoleNeedsCategorical, field.c_str());
        return -2;
      }
    } else if (code == kTarget && regression) {
      raise(kMsgTargetNotNumerical, field.c_str());
      return -2;
    }
  }
  qrxg::ElemList<QRXGFieldUsageEntry>& entries = settings.openFieldUsageEntries();
  for (uint32_t i = 0; i < entries.size(); ++i) {
    if (!equalUsage(entries[i], code)) continue;
    // The former holder loses its whole entry, not just the usage type. If the field already holds
    // the role, its entry stays with its other settings.
    if (null < 0 || fieldOf(entries[i]) != field) settings.removeFieldUsageEntry(i);
    // The loop ends at the first match, so the index is not used again after a removal has shifted
    // the list.
    break;
  }
  if (null >= 0) openEntry(field).setUsageType(code);
  return 0;
}

short QRXDMMiningSettings::getUsageType(QRXString& field, short& null, int32_t code) const {
  // Set before anything can fail, so the indicator is also defined when the method returns -2 or
  // finds no entry.
  null = -1;
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGMiningSettings& settings = getMiningSettings(rc);
  if (rc != 0) return 0;
  for (const QRXGFieldUsageEntry& entry : settings.getFieldUsageEntries()) {
    if (!equalUsage(entry, code)) continue;
    const QRXString name = entry.getField(rc);
    if (rc == 0) {
      field = name;
      null = 0;
    }
    break;
  }
  return 0;
}

// Has no parsing check of its own, so the caller must have parsed the document before. A null spec
// empties the specification.
short QRXDMMiningSettings::useDataSpec(const QRXString& spec, short null) {
  QRXGMiningSettings& settings = openMiningSettings();
  if (null < 0) {
    settings.setDTDComplianceUnknown();
    settings.openLogicalDataSpec().reset();
    return 0;
  }
  qrxgDataMining::QRXGDataMining given;
  const short rc = given.parseString(spec);
  // A negative status refuses the text and leaves the present specification as it is. A positive
  // one is a warning: the specification is still taken over, and the warning is raised and
  // returned at the end.
  if (rc < 0) {
    exception(rc, QRX_MODELING, kMsgSpecificationText, spec.c_str());
    return rc;
  }
  settings.setDTDComplianceUnknown();
  short read = 0;
  const qrxgDataMining::QRXGLogicalDataSpec& lds = given.getLogicalDataSpec(read);
  // The text was readable but yields no logical data specification; the settings are then left
  // with an empty one.
  if (read != 0) {
    settings.openLogicalDataSpec().reset();
    // Without a message the caller would see an error without a text.
    raise(kMsgSpecificationText, spec.c_str());
    return -2;
  }
  settings.setLogicalDataSpec(lds);
  if (rc != 0) exception(rc, QRX_MODELING, kMsgSpecificationText, spec.c_str());
  return rc;
}

short QRXDMMiningSettings::getDataSpec(QRXString& spec, short& null) const {
  null = -1;
  if (!assertParsing()) return -2;
  short rc = 0;
  const qrxgDataMining::QRXGLogicalDataSpec& lds = getMiningSettings(rc).getLogicalDataSpec(rc);
  // A specification without fields reads as null, just like an absent one.
  if (rc != 0 || lds.getNbOfMiningFields() == 0) return 0;
  const short written = lds.buildXML(spec, -1);
  // Any status other than 0 is passed on to the caller, with the indicator still at -1.
  if (written != 0) {
    exception(written, QRX_MODELING, kMsgSpecificationNotWritten, spec.c_str());
    return written;
  }
  null = 0;
  return 0;
}
