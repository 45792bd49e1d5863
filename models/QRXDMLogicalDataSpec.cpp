/*
 * Edits and reads a logical data specification held as a document tree under root(): mining
 * fields, name mappings and taxonomies made of category maps. Editing calls first pass
 * assertBuiltResetAndParsing and reading calls assertParsing, and then they look entries up by
 * name or by an index that starts at 1. Fields and category maps refer to name mappings, and
 * fields to taxonomies, by name only, so a target must be added before it is referred to, and
 * removing a target also clears the references to it. A failed call raises a message and returns a
 * nonzero status, while a value that is merely unset gives status 0 with a null indicator of -1.
 */
#include "QRXDMLogicalDataSpec.h"

#include <string>

#include "QRXDocumentTexts.h"
#include "QRXModelTrace.h"

using namespace qrxm;
using qrxgDataMining::QRXGCategoricalProperties;
using qrxgDataMining::QRXGCategoryMap;
using qrxgDataMining::QRXGLogicalDataSpec;
using qrxgDataMining::QRXGMiningField;
using qrxgDataMining::QRXGNameMapping;
using qrxgDataMining::QRXGTaxonomy;

namespace {

// This type decides which properties a field may have: numerical fields take outlier limits, the
// others take a name mapping or a taxonomy.
const int32_t kNumerical = 1;

// The read status is dropped, so callers work with whatever value getType returned.
int32_t fieldType(const QRXGMiningField& field) {
  short rc = 0;
  return static_cast<int32_t>(field.getType(rc));
}

}  // namespace

QRXDMLogicalDataSpec::QRXDMLogicalDataSpec(short& rc, QRXCallType callType,
                                           const QRXString& callName, const QRXLocale& locale,
                                           const QRXString& codePage, const QRXString& text)
    : QRXDMTaskBase(rc, callType, callName, locale, codePage, QRXCallId(), text) {}

// Accepts two document shapes: a specification directly at the root, or one inside the settings of
// a mining task. The second is turned into the first, so the other methods need to look at the
// root only.
short QRXDMLogicalDataSpec::parse() const {
  if (parseXml() != 0) return -2;
  qrxgDataMining::QRXGDataMining& r = root();
  // Only the first task is looked at, and the specification found in it replaces the one at the
  // root.
  if (r.getNbOfMiningTasks() != 0) {
    short rc = 0;
    const qrxgDataMining::QRXGMiningTask& task = r.getMiningTask(0, rc);
    const qrxgDataMining::QRXGMiningSettings& settings = task.getMiningSettings(rc);
    if (rc == 0 && settings.containsLogicalDataSpec())
      r.setLogicalDataSpec(settings.getLogicalDataSpec(rc));
    else
      r.openLogicalDataSpec().reset();
    // This has to come last, because task and settings are references into the tasks dropped here.
    r.resetMiningTasks();
  }
  return 0;
}

const QRXGLogicalDataSpec& QRXDMLogicalDataSpec::getLogicalDataSpec(short& rc) const {
  return root().getLogicalDataSpec(rc);
}

// Shared by the getNum calls; countOf picks which list is counted. A document without a
// specification is not an error here: the count is 0, the null indicator 0 and the status 0.
template <class Count>
short QRXDMLogicalDataSpec::childCount(int32_t& count, short& null, Count countOf) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGLogicalDataSpec& lds = getLogicalDataSpec(rc);
  count = rc == 0 ? static_cast<int32_t>(countOf(lds)) : 0;
  null = 0;
  return 0;
}

// Shared by the calls that return the name of the n-th entry. The index starts at 1: with 3
// entries, index 3 reads element 2, while 0 and 4 raise the given message with the index and the
// count. A missing specification counts as 0 entries, so every index is then out of range.
template <class Count, class NameOf>
short QRXDMLogicalDataSpec::childName(int32_t index, int32_t message, QRXString& name, short& null,
                                      Count countOf, NameOf nameOf) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGLogicalDataSpec& lds = getLogicalDataSpec(rc);
  const int32_t count = rc == 0 ? static_cast<int32_t>(countOf(lds)) : 0;
  if (index >= 1 && index <= count) {
    // The name is read into a local first, so that the caller's string changes only when the read
    // succeeded.
    const QRXString value = nameOf(lds, static_cast<uint32_t>(index - 1), rc);
    if (rc == 0) {
      name = value;
      null = 0;
      return 0;
    }
  }
  // Also reached when the index is in range but the name could not be read.
  null = -1;
  raise(message, index, count);
  return -2;
}

QRXGLogicalDataSpec& QRXDMLogicalDataSpec::openLogicalDataSpec() {
  return root().openLogicalDataSpec();
}

// Finds a field for reading. A missing specification and a missing field raise the same message,
// so callers only test for null and return without raising again. The caller does not own the
// result.
const QRXGMiningField* QRXDMLogicalDataSpec::findField(const QRXString& field) const {
  short rc = 0;
  const QRXGLogicalDataSpec& lds = getLogicalDataSpec(rc);
  const QRXGMiningField* found = nullptr;
  if (rc == 0) {
    const QRXGMiningField& f = lds.getMiningFieldWithKey(field, rc);
    if (rc == 0) found = &f;
  }
  if (found == nullptr) raise(kMsgNoSuchField, field.c_str());
  return found;
}

// Counterpart of findField for the setters: it gives write access to the field and raises the same
// message when there is none.
QRXGMiningField* QRXDMLogicalDataSpec::openField(const QRXString& field) {
  short rc = 0;
  QRXGMiningField& f = openLogicalDataSpec().openMiningFieldWithKey(field, rc);
  if (rc == 0) return &f;
  raise(kMsgNoSuchField, field.c_str());
  return nullptr;
}

// --- fields -----------------------------------------------------------------------

short QRXDMLogicalDataSpec::addDataSpecFld(const QRXString& field) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGLogicalDataSpec& lds = openLogicalDataSpec();
  short rc = 0;
  // The lookup is made for its status alone: 0 means that the name is already taken, and field
  // names must stay unique because they are the key for all later access.
  lds.getMiningFieldWithKey(field, rc);
  if (rc == 0) {
    raise(kMsgFieldExists, field.c_str());
    return -2;
  }
  rc = lds.addMiningField();
  if (rc != 0) return rc;
  // The new entry is at the end of the list, so it is fetched with back() right after the add.
  QRXGMiningField& added = lds.openMiningFields().back();
  added.setName(field);
  // A new field starts as type 0. It can take a name mapping or a taxonomy at once, but outlier
  // limits only after setFldType has made it type 1.
  added.setType(0);
  return 0;
}

// Returns the status of the removal itself, so callers should test for nonzero and not for -2.
// Name mappings and taxonomies the field referred to stay in the specification.
short QRXDMLogicalDataSpec::remDataSpecFld(const QRXString& field) {
  if (!assertBuiltResetAndParsing()) return -2;
  const short rc = openLogicalDataSpec().removeMiningFieldWithKey(field);
  if (rc != 0) raise(kMsgNoSuchField, field.c_str());
  return rc;
}

short QRXDMLogicalDataSpec::setFldType(const QRXString& field, int32_t type, short typeNull) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGMiningField* f = openField(field);
  if (f == nullptr) return -2;
  // Runs before the range check, so a value that comes with a null indicator is ignored: type 7
  // with typeNull -1 stores 0, while type 7 with typeNull 0 is rejected.
  if (typeNull < 0) type = 0;
  if (type != 0 && type != 1) {
    raise(kMsgFieldType);
    return -2;
  }
  f->setType(type);
  return 0;
}

short QRXDMLogicalDataSpec::getFldType(const QRXString& field, int32_t& type, short& null) const {
  if (!assertParsing()) return -2;
  const QRXGMiningField* f = findField(field);
  if (f == nullptr) {
    // Besides the status, an unknown field also sets the null indicator; type keeps its old value.
    null = -1;
    return -2;
  }
  type = fieldType(*f);
  null = 0;
  return 0;
}

short QRXDMLogicalDataSpec::getNumFields(int32_t& count, short& null) const {
  // Building the whole document as text is work done for the trace alone, hence the test before
  // it.
  if (qrxmTraceOn(QRXTRC_ALL)) {
    short built = 0;
    const QRXString text = buildXml(built);
    qrxmTrace(QRXTRC_ALL, std::string(kNumFields) + text.c_str());
  }
  const short rc =
      childCount(count, null, [](const QRXGLogicalDataSpec& lds) { return lds.getNbOfMiningFields(); });
  if (rc == 0) qrxmTrace(QRXTRC_ALL, kDone);
  return rc;
}

// The two lambdas tell childName which list to count and how to name an entry; getNmpName and
// getTaxName follow the same pattern.
short QRXDMLogicalDataSpec::getFldName(int32_t index, QRXString& field, short& null) const {
  const auto count = [](const QRXGLogicalDataSpec& lds) { return lds.getNbOfMiningFields(); };
  const auto nameOf = [](const QRXGLogicalDataSpec& lds, uint32_t i, short& rc) {
    return lds.getMiningField(i, rc).getName(rc);
  };
  return childName(index, kMsgFieldIndex, field, null, count, nameOf);
}

// --- field properties ---------------------------------------------------------------

short QRXDMLogicalDataSpec::setFldReference(const QRXString& field, const QRXString& name,
                                            short nameNull, bool taxonomy) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGMiningField* f = openField(field);
  if (f == nullptr) return -2;
  // A null name clears the reference. This succeeds even when nothing was set, and it comes before
  // the type check, so it works on numerical fields too.
  if (nameNull < 0) {
    if (f->containsCategoricalProperties()) {
      QRXGCategoricalProperties& p = f->openCategoricalProperties();
      if (taxonomy)
        p.resetTaxonomy();
      else
        p.resetNameMapping();
      // The properties are kept only while they still hold the other reference. Clearing the
      // taxonomy of a field that also has a name mapping keeps them; without a name mapping they
      // are removed, so that no empty element stays in the document.
      if (!(taxonomy ? p.containsNameMapping() : p.containsTaxonomy()))
        f->resetCategoricalProperties();
    }
    return 0;
  }
  if (fieldType(*f) == kNumerical) {
    raise(kMsgFieldIsNumerical, field.c_str());
    return -2;
  }
  // The name must already be in the specification, which means addNmp or addTax comes first. Only
  // the status of the lookup matters here.
  const QRXGLogicalDataSpec& lds = openLogicalDataSpec();
  short rc = 0;
  if (taxonomy)
    lds.getTaxonomyWithKey(name, rc);
  else
    lds.getNameMappingWithKey(name, rc);
  if (rc != 0) {
    raise(taxonomy ? kMsgNoSuchTaxonomy : kMsgNoSuchNameMapping, name.c_str());
    return -2;
  }
  // Opened only after all checks have passed, so a rejected call adds no empty properties to the
  // field.
  QRXGCategoricalProperties& p = f->openCategoricalProperties();
  if (taxonomy)
    p.setTaxonomy(name);
  else
    p.setNameMapping(name);
  return 0;
}

// Reads either reference; taxonomy selects which. An unknown or numerical field is an error with
// status -2, whereas a field without the reference gives status 0, null -1 and an unchanged name.
short QRXDMLogicalDataSpec::getFldReference(const QRXString& field, QRXString& name, short& null,
                                            bool taxonomy) const {
  if (!assertParsing()) return -2;
  const QRXGMiningField* f = findField(field);
  if (f == nullptr) return -2;
  if (fieldType(*f) == kNumerical) {
    raise(kMsgFieldIsNumerical, field.c_str());
    return -2;
  }
  short rc = 0;
  const QRXGCategoricalProperties& p = f->getCategoricalProperties(rc);
  const QRXString value = taxonomy ? p.getTaxonomy(rc) : p.getNameMapping(rc);
  if (rc == 0) name = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMLogicalDataSpec::setFldNmp(const QRXString& field, const QRXString& mapping,
                                      short mappingNull) {
  return setFldReference(field, mapping, mappingNull, false);
}

short QRXDMLogicalDataSpec::getFldNmp(const QRXString& field, QRXString& mapping,
                                      short& null) const {
  return getFldReference(field, mapping, null, false);
}

short QRXDMLogicalDataSpec::setFldTax(const QRXString& field, const QRXString& taxonomy,
                                      short taxonomyNull) {
  return setFldReference(field, taxonomy, taxonomyNull, true);
}

short QRXDMLogicalDataSpec::getFldTax(const QRXString& field, QRXString& taxonomy,
                                      short& null) const {
  return getFldReference(field, taxonomy, null, true);
}

short QRXDMLogicalDataSpec::setFldOutlLim(const QRXString& field, double lower, short lowerNull,
                                          double upper, short upperNull) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGMiningField* f = openField(field);
  if (f == nullptr) return -2;
  // Unlike in setFldReference, the type check comes first, so even clearing the limits needs a
  // numerical field.
  if (fieldType(*f) != kNumerical) {
    raise(kMsgFieldNotNumerical, field.c_str());
    return -2;
  }
  // Limits exist only as a pair: if either one is null, both are removed. Lower 0 with a null
  // upper therefore leaves no limits at all, not an open range.
  if (lowerNull < 0 || upperNull < 0) {
    f->resetNumericalProperties();
    return 0;
  }
  // Written as a negation so that NaN is refused as well: every comparison with NaN is false.
  // Limits 10 and 10 are refused too, since the upper one must be strictly greater.
  if (!(upper > lower)) {
    raise(kMsgLimits);
    return -2;
  }
  qrxgDataMining::QRXGNumericalProperties& p = f->openNumericalProperties();
  p.setLowerBound(lower);
  p.setUpperBound(upper);
  return 0;
}

// Reads one of the two limits; upper selects which. Limits that are not set give status 0 with
// null -1 and leave the caller's value alone, while an unknown or non-numerical field is an error.
short QRXDMLogicalDataSpec::getFldLimit(const QRXString& field, double& limit, short& null,
                                        bool upper) const {
  if (!assertParsing()) return -2;
  const QRXGMiningField* f = findField(field);
  if (f == nullptr) return -2;
  if (fieldType(*f) != kNumerical) {
    raise(kMsgFieldNotNumerical, field.c_str());
    return -2;
  }
  short rc = 0;
  const qrxgDataMining::QRXGNumericalProperties& p = f->getNumericalProperties(rc);
  const double value = upper ? p.getUpperBound(rc) : p.getLowerBound(rc);
  if (rc == 0) limit = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMLogicalDataSpec::getFldOutlLimLo(const QRXString& field, double& lower,
                                            short& null) const {
  return getFldLimit(field, lower, null, false);
}

short QRXDMLogicalDataSpec::getFldOutlLimUp(const QRXString& field, double& upper,
                                            short& null) const {
  return getFldLimit(field, upper, null, true);
}

// --- name mappings --------------------------------------------------------------------

short QRXDMLogicalDataSpec::addNmp(const QRXString& name, short nameNull, const QRXString& table,
                                   short tableNull, const QRXString& valueCol, short valueColNull,
                                   const QRXString& mappedValueCol, short mappedValueColNull) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGLogicalDataSpec& lds = openLogicalDataSpec();
  // All four values are required; there is no default for a missing table or column.
  if (nameNull < 0 || tableNull < 0 || valueColNull < 0 || mappedValueColNull < 0) {
    raise(kMsgNameMappingNull);
    return -2;
  }
  // Name mappings are found by name, so a second one with the same name is refused before anything
  // is added.
  short rc = 0;
  lds.getNameMappingWithKey(name, rc);
  if (rc == 0) {
    raise(kMsgNameMappingExists, name.c_str());
    return -2;
  }
  rc = lds.addNameMapping();
  if (rc != 0) return rc;
  QRXGNameMapping& m = lds.openNameMappings().back();
  m.setName(name);
  m.setTableName(table);
  m.setValueCol(valueCol);
  // The mapped value column is stored as the display value column; getNmpMapValCol reads it back
  // from there.
  m.setDisplayValueCol(mappedValueCol);
  return 0;
}

// Removes a name mapping and then every reference to it, so that no category map or field names a
// mapping that is gone.
short QRXDMLogicalDataSpec::remNmp(const QRXString& name) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGLogicalDataSpec& lds = openLogicalDataSpec();
  // The removal comes first: if the name is unknown, the call ends here with all references
  // untouched.
  if (lds.removeNameMappingWithKey(name) != 0) {
    raise(kMsgNameMappingMissing, name.c_str());
    return -2;
  }
  short rc = 0;
  for (QRXGTaxonomy& taxonomy : lds.openTaxonomies()) {
    for (QRXGCategoryMap& map : taxonomy.openCategoryMaps()) {
      rc = 0;
      // The attribute is tested for before it is read, so only a reference that is really set gets
      // compared.
      if (map.containsNameMapping() && map.getNameMapping(rc) == name) map.resetNameMapping();
    }
  }
  for (QRXGMiningField& field : lds.openMiningFields()) {
    if (!field.containsCategoricalProperties()) continue;
    QRXGCategoricalProperties& p = field.openCategoricalProperties();
    rc = 0;
    if (!p.containsNameMapping() || p.getNameMapping(rc) != name) continue;
    p.resetNameMapping();
    // Same rule as in setFldReference: properties that hold neither reference are dropped.
    if (!p.containsTaxonomy()) field.resetCategoricalProperties();
  }
  return 0;
}

short QRXDMLogicalDataSpec::getNumNmp(int32_t& count, short& null) const {
  return childCount(count, null, [](const QRXGLogicalDataSpec& lds) { return lds.getNbOfNameMappings(); });
}

short QRXDMLogicalDataSpec::getNmpName(int32_t index, QRXString& name, short& null) const {
  // Set before anything else, so the indicator reads null even when childName stops at its first
  // check.
  null = -1;
  const auto count = [](const QRXGLogicalDataSpec& lds) { return lds.getNbOfNameMappings(); };
  const auto nameOf = [](const QRXGLogicalDataSpec& lds, uint32_t i, short& rc) {
    return lds.getNameMapping(i, rc).getName(rc);
  };
  return childName(index, kMsgNameMappingIndex, name, null, count, nameOf);
}

// Shared reader for the texts of a name mapping: which is 0 for the table, 1 for the value column
// and anything else for the mapped value column. An unknown mapping returns the status of the
// lookup, not a fixed -2.
short QRXDMLogicalDataSpec::getNmpText(const QRXString& name, QRXString& text, short& null,
                                       int which) const {
  null = -1;
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGLogicalDataSpec& lds = getLogicalDataSpec(rc);
  const QRXGNameMapping& m = lds.getNameMappingWithKey(name, rc);
  if (rc != 0) {
    raise(kMsgNameMappingMissing, name.c_str());
    return rc;
  }
  const QRXString value =
      which == 0 ? m.getTableName(rc) : (which == 1 ? m.getValueCol(rc) : m.getDisplayValueCol(rc));
  // An attribute that is absent reads as a null value.
  if (rc == 0) {
    text = value;
    null = 0;
  }
  return 0;
}

short QRXDMLogicalDataSpec::getNmpTabName(const QRXString& name, QRXString& table,
                                          short& null) const {
  return getNmpText(name, table, null, 0);
}

short QRXDMLogicalDataSpec::getNmpValCol(const QRXString& name, QRXString& column,
                                         short& null) const {
  return getNmpText(name, column, null, 1);
}

short QRXDMLogicalDataSpec::getNmpMapValCol(const QRXString& name, QRXString& column,
                                            short& null) const {
  return getNmpText(name, column, null, 2);
}

// --- taxonomies -------------------------------------------------------------------------

short QRXDMLogicalDataSpec::checkTaxArguments(short taxonomyNull, short tableNull,
                                              short childColNull, short parentColNull,
                                              const QRXString& parentMapping,
                                              short parentMappingNull, int32_t mapType,
                                              short mapTypeNull) {
  // The parent name mapping is the one optional argument, so its indicator is not part of this
  // test.
  if (taxonomyNull < 0 || tableNull < 0 || childColNull < 0 || parentColNull < 0 ||
      mapTypeNull < 0) {
    raise(kMsgTaxonomyNull);
    return -2;
  }
  if (mapType != 0 && mapType != 1) {
    raise(kMsgMapType);
    return -2;
  }
  // A parent mapping that is given must already exist, as with the references of fields. This
  // method changes nothing in the tree, so addTax and addTaxMap call it before their first edit.
  if (parentMappingNull >= 0) {
    short rc = 0;
    getLogicalDataSpec(rc).getNameMappingWithKey(parentMapping, rc);
    if (rc != 0) {
      raise(kMsgParentNameMapping, parentMapping.c_str());
      return -2;
    }
  }
  return 0;
}

namespace {

// Expects a category map that was just added: with a null parent mapping the attribute is left as
// it is, not cleared.
void fillMap(QRXGCategoryMap& map, const QRXString& name, const QRXString& table,
             const QRXString& childCol, const QRXString& parentCol, const QRXString& parentMapping,
             short parentMappingNull, int32_t mapType) {
  map.setName(name);
  map.setTableName(table);
  map.setChildCol(childCol);
  map.setParentCol(parentCol);
  map.setMapType(mapType);
  if (parentMappingNull >= 0) map.setNameMapping(parentMapping);
}

}  // namespace

short QRXDMLogicalDataSpec::addTax(const QRXString& taxonomy, short taxonomyNull,
                                   const QRXString& table, short tableNull,
                                   const QRXString& childCol, short childColNull,
                                   const QRXString& parentCol, short parentColNull,
                                   const QRXString& parentMapping, short parentMappingNull,
                                   int32_t mapType, short mapTypeNull) {
  if (!assertBuiltResetAndParsing()) return -2;
  // All arguments are checked before the tree is touched, so a bad one leaves no half-built
  // taxonomy behind.
  if (checkTaxArguments(taxonomyNull, tableNull, childColNull, parentColNull, parentMapping,
                        parentMappingNull, mapType, mapTypeNull) != 0)
    return -2;
  QRXGLogicalDataSpec& lds = openLogicalDataSpec();
  short rc = 0;
  lds.getTaxonomyWithKey(taxonomy, rc);
  if (rc == 0) {
    raise(kMsgTaxonomyExists, taxonomy.c_str());
    return -2;
  }
  rc = lds.addTaxonomy();
  if (rc != 0) return rc;
  QRXGTaxonomy& added = lds.openTaxonomies().back();
  added.setName(taxonomy);
  rc = added.addCategoryMap();
  if (rc != 0) return rc;
  // A taxonomy is created together with its first category map, which gets the name "1"; addTaxMap
  // adds the further ones.
  fillMap(added.openCategoryMaps().back(), QRXString("1"), table, childCol, parentCol,
          parentMapping, parentMappingNull, mapType);
  return 0;
}

// Adds a category map to a taxonomy that addTax has already created; unlike addTax, it fails when
// the taxonomy is missing.
short QRXDMLogicalDataSpec::addTaxMap(const QRXString& taxonomy, short taxonomyNull,
                                      const QRXString& table, short tableNull,
                                      const QRXString& childCol, short childColNull,
                                      const QRXString& parentCol, short parentColNull,
                                      const QRXString& parentMapping, short parentMappingNull,
                                      int32_t mapType, short mapTypeNull) {
  if (!assertBuiltResetAndParsing()) return -2;
  if (checkTaxArguments(taxonomyNull, tableNull, childColNull, parentColNull, parentMapping,
                        parentMappingNull, mapType, mapTypeNull) != 0)
    return -2;
  short rc = 0;
  QRXGTaxonomy& tax = openLogicalDataSpec().openTaxonomyWithKey(taxonomy, rc);
  if (rc != 0) {
    raise(kMsgTaxonomyMissing, taxonomy.c_str());
    return -2;
  }
  // A map counts as a duplicate when table, child column and parent column all match. Map type and
  // parent mapping are not compared, so the same columns cannot be added again with another type.
  for (const QRXGCategoryMap& map : tax.getCategoryMaps()) {
    short read = 0;
    if (map.getTableName(read) == table && map.getChildCol(read) == childCol &&
        map.getParentCol(read) == parentCol && read == 0) {
      raise(kMsgTaxonomyMapExists);
      return -2;
    }
  }
  // Used as it stands only when the taxonomy has no maps left, for instance after remTaxMap
  // removed them.
  int32_t number = 2;
  if (tax.getNbOfCategoryMaps() != 0) {
    short read = 0;
    int status = 0;
    // The new name is one more than the last map's name, not the count plus one. After the second
    // of maps 1, 2 and 3 is removed, 1 and 3 remain and the next is 4; counting would give 3
    // again. It must be read before the add, because afterwards back() is the new map.
    number = tax.getCategoryMaps().back().getName(read).asInteger(status) + 1;
  }
  rc = tax.addCategoryMap();
  if (rc != 0) return rc;
  fillMap(tax.openCategoryMaps().back(), QRXString::fromInt(number), table, childCol, parentCol,
          parentMapping, parentMappingNull, mapType);
  return 0;
}

// Removes a taxonomy with its category maps and then clears it from the fields that refer to it.
// The name mappings used by its maps stay.
short QRXDMLogicalDataSpec::remTax(const QRXString& taxonomy) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGLogicalDataSpec& lds = openLogicalDataSpec();
  if (lds.removeTaxonomyWithKey(taxonomy) != 0) {
    raise(kMsgTaxonomyMissing, taxonomy.c_str());
    return -2;
  }
  for (QRXGMiningField& field : lds.openMiningFields()) {
    if (!field.containsCategoricalProperties()) continue;
    QRXGCategoricalProperties& p = field.openCategoricalProperties();
    short rc = 0;
    if (!p.containsTaxonomy() || p.getTaxonomy(rc) != taxonomy) continue;
    p.resetTaxonomy();
    // The field keeps its properties if a name mapping is still in them.
    if (!p.containsNameMapping()) field.resetCategoricalProperties();
  }
  return 0;
}

// The index is the position in the list, starting at 1, not the name of the map. Once the second
// of maps 1, 2 and 3 is gone, index 2 means the map named "3". Removing the last map leaves the
// taxonomy itself in place.
short QRXDMLogicalDataSpec::remTaxMap(const QRXString& taxonomy, int32_t index) {
  if (!assertBuiltResetAndParsing()) return -2;
  short rc = 0;
  QRXGTaxonomy& tax = openLogicalDataSpec().openTaxonomyWithKey(taxonomy, rc);
  if (rc != 0) {
    raise(kMsgTaxonomyMissing, taxonomy.c_str());
    return -2;
  }
  const int32_t count = static_cast<int32_t>(tax.getNbOfCategoryMaps());
  // The range tests must stand before the removal: index 0 would otherwise become 4294967295 in
  // the conversion to unsigned.
  if (index < 1 || index > count || tax.removeCategoryMap(static_cast<uint32_t>(index - 1)) != 0) {
    raise(kMsgTaxonomyMapIndex, index, count);
    return -2;
  }
  return 0;
}

short QRXDMLogicalDataSpec::getNumTax(int32_t& count, short& null) const {
  return childCount(count, null, [](const QRXGLogicalDataSpec& lds) { return lds.getNbOfTaxonomies(); });
}

short QRXDMLogicalDataSpec::getTaxName(int32_t index, QRXString& taxonomy, short& null) const {
  const auto count = [](const QRXGLogicalDataSpec& lds) { return lds.getNbOfTaxonomies(); };
  const auto nameOf = [](const QRXGLogicalDataSpec& lds, uint32_t i, short& rc) {
    return lds.getTaxonomy(i, rc).getName(rc);
  };
  return childName(index, kMsgTaxonomyIndex, taxonomy, null, count, nameOf);
}

// Unlike the plain list counts, this one fails when there is nothing to count in: an unknown
// taxonomy gives -2, not a count of 0.
short QRXDMLogicalDataSpec::getNumTaxMap(const QRXString& taxonomy, int32_t& count,
                                         short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGTaxonomy& tax = getLogicalDataSpec(rc).getTaxonomyWithKey(taxonomy, rc);
  if (rc != 0) {
    raise(kMsgTaxonomyMissing, taxonomy.c_str());
    return -2;
  }
  count = static_cast<int32_t>(tax.getNbOfCategoryMaps());
  null = 0;
  return 0;
}

// Finds a category map by taxonomy name and position. It raises the message for either failure
// itself, so callers just return when they get null.
const QRXGCategoryMap* QRXDMLogicalDataSpec::findTaxMap(const QRXString& taxonomy,
                                                        int32_t index) const {
  short rc = 0;
  const QRXGTaxonomy& tax = getLogicalDataSpec(rc).getTaxonomyWithKey(taxonomy, rc);
  if (rc != 0) {
    raise(kMsgTaxonomyMissing, taxonomy.c_str());
    return nullptr;
  }
  const int32_t count = static_cast<int32_t>(tax.getNbOfCategoryMaps());
  if (index < 1 || index > count) {
    raise(kMsgTaxonomyMapIndex, index, count);
    return nullptr;
  }
  // The index is known to be in range at this point, so the status is not looked at again.
  return &tax.getCategoryMap(static_cast<uint32_t>(index - 1), rc);
}

// Shared reader for the texts of a category map: which is 0 for the table, 1 for the child column,
// 2 for the parent column and anything else for the parent name mapping. An attribute that is not
// set gives status 0 and null -1.
short QRXDMLogicalDataSpec::getTaxText(const QRXString& taxonomy, int32_t index, QRXString& text,
                                       short& null, int which) const {
  if (!assertParsing()) return -2;
  const QRXGCategoryMap* map = findTaxMap(taxonomy, index);
  if (map == nullptr) return -2;
  short rc = 0;
  const QRXString value = which == 0   ? map->getTableName(rc)
                          : which == 1 ? map->getChildCol(rc)
                          : which == 2 ? map->getParentCol(rc)
                                       : map->getNameMapping(rc);
  if (rc == 0) text = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMLogicalDataSpec::getTaxTabName(const QRXString& taxonomy, int32_t index,
                                          QRXString& table, short& null) const {
  return getTaxText(taxonomy, index, table, null, 0);
}

short QRXDMLogicalDataSpec::getTaxChildCol(const QRXString& taxonomy, int32_t index,
                                           QRXString& column, short& null) const {
  return getTaxText(taxonomy, index, column, null, 1);
}

short QRXDMLogicalDataSpec::getTaxParentCol(const QRXString& taxonomy, int32_t index,
                                            QRXString& column, short& null) const {
  return getTaxText(taxonomy, index, column, null, 2);
}

// Gives a null value for a map that was added without a parent mapping, and also after remNmp has
// removed the mapping it named.
short QRXDMLogicalDataSpec::getTaxParentNmp(const QRXString& taxonomy, int32_t index,
                                            QRXString& mapping, short& null) const {
  return getTaxText(taxonomy, index, mapping, null, 3);
}

// Separate from getTaxText because the value is a number; the null handling is the same.
short QRXDMLogicalDataSpec::getTaxMapType(const QRXString& taxonomy, int32_t index,
                                          int32_t& mapType, short& null) const {
  if (!assertParsing()) return -2;
  const QRXGCategoryMap* map = findTaxMap(taxonomy, index);
  if (map == nullptr) return -2;
  short rc = 0;
  const int32_t value = static_cast<int32_t>(map->getMapType(rc));
  if (rc == 0) mapType = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

// --- compatibility ------------------------------------------------------------------------

short QRXDMLogicalDataSpec::isCompatible(const QRXString& other, int32_t& compatible,
                                         short& null) const {
  null = 0;
  if (!assertParsing()) return -2;
  short status = 0;
  // The other specification is loaded into a temporary object of this class, so it may come in
  // either document shape that parse accepts.
  QRXDMLogicalDataSpec that(status, getCallType(), getCallName(), getLocale(), getCodePage(),
                            other);
  that.checkMade();
  // Parsing goes ahead unless construction gave a negative status; the result of parse then
  // replaces the earlier status.
  if (status >= 0) status = that.parse();
  if (status != 0) {
    exception(status, QRX_MODELING, kMsgOtherSpecification);
    return status;
  }
  short rc = 0;
  const QRXGLogicalDataSpec& mine = getLogicalDataSpec(rc);
  // Compatible until a field proves otherwise, so a document without a specification is compatible
  // with any other that parses.
  compatible = 1;
  if (rc != 0) return 0;
  short ignored = 0;
  const QRXGLogicalDataSpec& theirs = that.root().getLogicalDataSpec(ignored);
  // The test goes one way: each field here must exist in the other specification with the same
  // type, and additional fields there do not matter. With A here and A and B there, the result is
  // 1; the other way round it is 0, because B has no match. Name mappings, taxonomies and limits
  // are not compared.
  for (const QRXGMiningField& field : mine.getMiningFields()) {
    short read = 0;
    const QRXString name = field.getName(read);
    const QRXGMiningField& match = theirs.getMiningFieldWithKey(name, rc);
    // The status is tested first, so types are compared only when the field was found.
    if (rc != 0 || fieldType(match) != fieldType(field)) {
      if (qrxmTraceOn(QRXTRC_ALL))
        qrxmTrace(QRXTRC_ALL, std::string(kCompatibleFailed) + name.c_str());
      // Being incompatible is a result, not a failure: the status stays 0. The first mismatch
      // settles it, so the loop ends here.
      compatible = 0;
      break;
    }
  }
  return 0;
}
