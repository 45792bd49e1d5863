/*
 * Implements what the concrete field classes share, and the type check for arguments of
 * computed-field functions. The dictionary index of a value ties the parts together: statistics,
 * descriptions and the index map are all numbered by it or lead to it, so a change of dictionary
 * has to be followed by resynchronising. A statistics pass calls initStatistics, then
 * updateDiscrStatistics for each record, then completeDiscrStatistics; mergeWith adds the result
 * of another pass. Descriptions are loaded from the name mapping on first use, which may also fill
 * the dictionary.
 */
#include "QRXField.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXDNameMapping.h"
#include "QRXDataInput.h"
#include "QRXDiscreteStatistics.h"
#include "QRXFieldDescr.h"
#include "QRXFieldInternal.h"
#include "QRXHashTable.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"

using qrxfield::copyText;
using qrxfield::nameText;
using qrxfield::deleteTexts;
using qrxfield::report;

namespace {

const double cvLoadFactor = 0.6;
const char* const cvRealTableText = "use hashtable of QRXREAL";

// The index of entry i of one dictionary in another (looked up or inserted).
int32_t indexIn(QRXHashTable& target, const QRXHashTable& source, int32_t i, int insert) {
  // An entry is tried as text first and as real after that; one that is neither counts as over the
  // limit (-1). With insert 0 the target dictionary is not extended.
  const char* text = source.original(i);
  if (text != nullptr) return insert ? target.convert(text) : target.lookup(text);
  const double* real = source.originalReal(i);
  if (real == nullptr) return QRX_INDEX_OVER_LIMIT;
  return insert ? target.convert(*real) : target.lookup(*real);
}

}  // namespace

// --- QRXGeneralField ----------------------------------------------------------

QRXGeneralField::QRXGeneralField(const char* name) : mvName(copyText(name)) {}

QRXGeneralField::~QRXGeneralField() {
  delete[] mvName;
  delete[] mvAlias;
}

void QRXGeneralField::setAlias(const char* alias) {
  delete[] mvAlias;
  // Cleared before the copy is made, so getAlias falls back to the name both when the alias equals
  // it and when copying fails.
  mvAlias = nullptr;
  if (alias != nullptr && !qrxfield::sameName(alias, mvName)) mvAlias = copyText(alias);
}

QRX_FieldDataType QRXGeneralField::fieldTypeToDataType(QRX_FieldType type) {
  switch (type) {
    case QRX_FT_CATEGORICAL:
    case QRX_FT_BINARY:
      return QRX_FDT_STRING;
    case QRX_FT_CONTINUOUS:
    case QRX_FT_DISCRETE_NUMERIC:
    case QRX_FT_NUMERIC:
      return QRX_FDT_NUMERIC;
    default:
      return QRX_FDT_OTHER;
  }
}

int QRXGeneralField::isNumeric() const { return getDataType() == QRX_FDT_NUMERIC ? 1 : 0; }
int QRXGeneralField::isCategorical() const { return getDataType() == QRX_FDT_STRING ? 1 : 0; }
int QRXGeneralField::isBinary() const { return mvFieldType == QRX_FT_BINARY ? 1 : 0; }
int QRXGeneralField::isContinuous() const { return mvFieldType == QRX_FT_CONTINUOUS ? 1 : 0; }
int QRXGeneralField::isDiscrete() const {
  return (mvFieldType == QRX_FT_CATEGORICAL || mvFieldType == QRX_FT_DISCRETE_NUMERIC ||
          mvFieldType == QRX_FT_NUMERIC || mvFieldType == QRX_FT_BINARY)
             ? 1
             : 0;
}

void QRXGeneralField::allValuesAreValid(int flag) {
  mvAllValuesValid = flag;
  if (!mvComputed) return;
  const QRXField* self = dynamic_cast<const QRXField*>(this);
  if (self == nullptr || self->getFieldDescr() == nullptr) return;
  // The array is ours to delete, the fields in it are not. Each call below repeats this for a
  // field that is itself computed, so the flag reaches the data fields at the bottom.
  std::unique_ptr<QRXArray<QRXField*>> used(self->getFieldDescr()->getAllFields());
  if (!used) return;
  for (int32_t i = 0; i < used->size(); ++i) {
    if ((*used)[i] != nullptr) (*used)[i]->allValuesAreValid(flag);
  }
}

// --- QRXField: life -------------------------------------------------------------

QRXField::QRXField(const char* name, QRX_FieldType type, QRXFieldDescr* descr)
    : QRXGeneralField(name), mvFieldDescr(descr) {
  mvFieldType = type;
}

QRXField::QRXField(const char* name, QRX_FieldType type, QRXFieldDescr* descr,
                   const QRXDNameMapping* mapping)
    : QRXField(name, type, descr) {
  mvNameMapping = mapping;
}

QRXField::~QRXField() {
  delete mvFieldDescr;
  delete mvDiscrStatistics;
  delete mvHashTable;
  delete mvStableHashTable;
  delete[] mvIndexMap;
  releaseDescriptions();
  delete[] mvReplacement;
  mvNameMapping = nullptr;
  mvTaxonomy = nullptr;
}

void QRXField::visitStringValues(void (*visit)(void* context, const char* text), void* context) const {
  // The list owns its texts and frees them when it goes out of scope, also when visit throws.
  const qrxfield::TextList texts(getAllStringValues(), qrxfield::deleteTexts);
  for (int32_t i = 0; texts != nullptr && i < texts->size(); ++i) visit(context, (*texts)[i]);
}

QRXHashTable* QRXField::newRealTable(int32_t slots) {
  return new QRXHashTable(cvRealTableText, slots, cvLoadFactor);
}

QRXHashTable* QRXField::newTextTable(int32_t slots) { return new QRXHashTable(slots, cvLoadFactor); }

// --- QRXField: value forms shared by both classes -----------------------------------

int QRXField::getStringValue(const char*& value) const {
  value = getStringValue();
  return isValidValue();
}

int QRXField::getRealValue(double& value) const {
  value = getRealValue();
  return isValidValue();
}

int QRXField::getIndexValue(int32_t& index) const {
  index = getIndexValue();
  return isValidValue();
}

int32_t QRXField::getFieldWidth() const {
  return mvFieldDescr != nullptr ? mvFieldDescr->fieldWidth() : 0;
}

int QRXField::nonLocalCompField() const {
  return (mvFieldDescr != nullptr && mvFieldDescr->nonLocalCompField()) ? 1 : 0;
}

void QRXField::setReplacementOfMissingValues(const char* text) {
  delete[] mvReplacement;
  mvReplacement = copyText(text);
  mvHasReplacement = text != nullptr ? 1 : 0;
}

int QRXField::getReplacementOfMissingValues(const char*& text) const {
  text = mvReplacement;
  return mvHasReplacement;
}

int32_t QRXField::getNbValues() const {
  // The dictionary can hold more values than the maximum, since the value that broke the limit had
  // already been given an index. With maximum 100 and 101 entries the answer is 100.
  if (mvLimited) return mvMaxNbOfDiscreteValues;
  return mvHashTable != nullptr ? mvHashTable->size() : -1;
}

// --- QRXField: discrete statistics --------------------------------------------------

void QRXField::initStatistics() {
  delete mvDiscrStatistics;
  // Set to null before the allocation, so that if it throws the destructor does not delete the old
  // statistics a second time.
  mvDiscrStatistics = nullptr;
  mvDiscrStatistics = new QRXDiscreteStatistics();
}

void QRXField::completeDiscrStatistics() {
  if (mvDiscrStatistics != nullptr) mvDiscrStatistics->complete();
  // With the range closed, values met after the pass no longer extend the dictionary beyond what
  // was counted. A type still undecided here never passed the maximum, so it is settled as
  // discrete.
  closeValueRange();
  if (mvFieldType == QRX_FT_NUMERIC) mvFieldType = QRX_FT_DISCRETE_NUMERIC;
}

void QRXField::updateDiscrStatistics(int& switched) {
  // Asked for before the null check, so even without statistics a new value enters the dictionary
  // while the range is open.
  const int32_t index = getIndexValue();
  if (mvDiscrStatistics == nullptr) return;  // no pass started (initStatistics)
  const int valid = isValidValue();
  // Negative indices pass this test too; update sorts them into out of range or, for an invalid
  // value, into the total alone.
  if (index < mvMaxNbOfDiscreteValues) {
    mvDiscrStatistics->update(index, valid, 1);
    switched = 0;
    return;
  }
  // With maximum 100 the 101st distinct value has index 100 and ends up here. An undecided numeric
  // field then gives up being discrete; the record is counted first so that the total includes it.
  if (mvFieldType == QRX_FT_NUMERIC) {
    mvDiscrStatistics->update(index, valid, 1);
    QRXNumericField* numeric = dynamic_cast<QRXNumericField*>(this);
    if (numeric != nullptr) numeric->forceContinuous();
    switched = 1;
    return;
  }
  if (mvFieldType == QRX_FT_CATEGORICAL) {
    const std::string maximum = std::to_string(mvMaxNbOfDiscreteValues);
    report(QRX_SEV_WARNING, 2700, nameText(mvName), maximum.c_str());
    mvLimited = 1;
    // The cached index is overwritten so that it agrees with the count, which goes to out of range
    // rather than to an index of its own.
    mvValueIndex = QRX_INDEX_OVER_LIMIT;
    mvDiscrStatistics->update(QRX_INDEX_OVER_LIMIT, valid, 1);
    switched = 0;
  }
}

short QRXField::checkHashTable(const QRXArray<int64_t>* frequencies) {
  const int32_t given = frequencies != nullptr ? frequencies->size() : 0;
  const int32_t held = mvHashTable != nullptr ? mvHashTable->size() : 0;
  // Fewer frequencies than values are fine: values without a count read as 0. More would be counts
  // that belong to no value.
  if (held >= given) return 0;
  return report(QRX_SEV_ERROR, 2050, nameText(mvName), std::to_string(held).c_str(),
                std::to_string(given).c_str());
}

short QRXField::setDiscrStatistics(const QRXDiscreteStatistics& statistics) {
  // Copying from the field's own statistics would be pointless work, so it ends here. Otherwise
  // the copy is complete before the old object is deleted.
  if (&statistics == mvDiscrStatistics) return 0;
  const short status = checkHashTable(statistics.getFrequencies());
  if (status < 0) return status;
  QRXDiscreteStatistics* copy = new QRXDiscreteStatistics(statistics);
  delete mvDiscrStatistics;
  mvDiscrStatistics = copy;
  return status;
}

short QRXField::setDiscrStatistics(const QRXArray<int64_t>* frequencies, int64_t outOfRange,
                                   int64_t totalFrequency) {
  const short check = checkHashTable(frequencies);
  if (check < 0) return check;
  std::unique_ptr<QRXArray<int64_t>> kept;
  if (frequencies != nullptr) {
    // Trimming happens on a copy, since the caller's array is const.
    kept.reset(new QRXArray<int64_t>(*frequencies));
    // Values beyond the maximum of a limited field have no index of their own.
    while (mvLimited && kept->size() > mvMaxNbOfDiscreteValues) {
      // Taken off from the end, each count moves to out of range, which leaves the overall sum
      // unchanged. With maximum 100 and 102 frequencies, the last two are folded in.
      outOfRange += kept->removeAtPosition(kept->size() - 1);
    }
  }
  delete mvDiscrStatistics;
  mvDiscrStatistics = nullptr;
  short status = 0;
  // The old statistics are already gone, so an error found here (a negative count or counts above
  // the total) leaves the field with statistics that hold no counts, unlike the dictionary check
  // above, which keeps the old ones.
  mvDiscrStatistics = new QRXDiscreteStatistics(status, kept.get(), outOfRange, totalFrequency, mvName);
  return status;
}

short QRXField::mergeWith(const QRXField& other) {
  if (!qrxfield::sameName(mvName, other.mvName)) {
    return report(QRX_SEV_ERROR, 2060, nameText(mvName), nameText(other.mvName));
  }
  const QRXDiscreteStatistics* theirs = other.mvDiscrStatistics;
  if (theirs == nullptr) return 0;
  if (mvDiscrStatistics == nullptr) initStatistics();
  if (other.mvHashTable != nullptr) {
    for (int32_t i = 0; i < other.mvHashTable->size(); ++i) {
      int32_t index = QRX_INDEX_OVER_LIMIT;
      // The two dictionaries number their values independently, so counts are matched by value,
      // not by index. Values unknown here are added unless the field is already limited; then they
      // are only looked up.
      if (mvHashTable != nullptr) index = indexIn(*mvHashTable, *other.mvHashTable, i, !mvLimited);
      if (index >= mvMaxNbOfDiscreteValues && mvFieldType == QRX_FT_CATEGORICAL) {
        // The warning is given once, when the merge itself makes the field limited. From then on,
        // values at or above the maximum count as out of range.
        if (!mvLimited) {
          const std::string maximum = std::to_string(mvMaxNbOfDiscreteValues);
          report(QRX_SEV_WARNING, 2700, nameText(mvName), maximum.c_str());
          mvLimited = 1;
        }
        index = QRX_INDEX_OVER_LIMIT;
      }
      const int64_t frequency = theirs->getFrequency(i);
      // Zero counts are skipped after the lookup, so the value is still entered in the dictionary.
      if (frequency != 0) mvDiscrStatistics->update(index, 1, frequency);
    }
  }
  const int64_t outside = theirs->getOutOfRangeFrequency();
  if (outside != 0) mvDiscrStatistics->update(QRX_INDEX_OVER_LIMIT, 1, outside);
  // Invalid records have no count of their own and are derived: a total of 10 with 1 outside and a
  // sum of 7 leaves 2. Adding them as invalid raises only the total, so the totals of both passes
  // add up.
  const int64_t invalid = theirs->getTotalFrequency() - outside - theirs->getSumOfFrequencies();
  if (invalid != 0) mvDiscrStatistics->update(QRX_INDEX_NO_VALUE, 0, invalid);
  return 0;
}

void QRXField::carryFrequencies(QRXHashTable* oldTable, QRXHashTable* newTable) {
  if (mvDiscrStatistics == nullptr || newTable == nullptr) return;
  QRXArray<int64_t>* carried = new QRXArray<int64_t>(0, newTable->size());
  for (int32_t i = 0; i < newTable->size(); ++i) {
    // Looked up without inserting, from the new table to the old. If A had index 0 with count 5
    // and B index 1 with count 3, and the new table holds B then A, the result is 3, 5. A value
    // the old table lacks gets 0.
    const int32_t old = oldTable != nullptr ? indexIn(*oldTable, *newTable, i, 0) : -1;
    carried->addAsLast(old >= 0 ? mvDiscrStatistics->getFrequency(old) : 0);
  }
  // Ownership of the array passes to the statistics; their total and out-of-range count are not
  // touched.
  mvDiscrStatistics->updateFrequencies(carried);
}

void QRXField::updateHashTable(const QRXHashTable& table) {
  if (&table == mvHashTable) return;
  // The order matters: the copy is made first, so a failure changes nothing, and
  // releasingDictionary must run while the old table still exists, because the current value may
  // point into it.
  QRXHashTable* copy = new QRXHashTable(table);
  releasingDictionary();
  delete mvHashTable;
  mvHashTable = copy;
  synchronizeIndexMap();
}

// --- QRXField: stable indices -------------------------------------------------------

void QRXField::extendIndexMap(int32_t index) {
  // The size starts at 100 and doubles, unless that is still too small: with size 200, index 350
  // gives 400, but index 450 gives 451.
  int32_t size = mvIndexMapSize == 0 ? 100 : 2 * mvIndexMapSize;
  if (index >= size) size = index + 1;
  int32_t* map = new int32_t[size];
  for (int32_t i = 0; i < size; ++i) map[i] = i < mvIndexMapSize ? mvIndexMap[i] : QRX_INDEX_NOT_KNOWN;
  delete[] mvIndexMap;
  mvIndexMap = map;
  mvIndexMapSize = size;
}

void QRXField::synchronizeIndexMap() {
  clearCachedIndices();
  if (mvStableHashTable != nullptr) {
    const int32_t n = mvStableHashTable->size();
    // The map needs one entry for each stable value, and n - 1 is the highest stable index. An
    // empty map and 150 stable values give size 150.
    if (n > mvIndexMapSize) extendIndexMap(n - 1);
    for (int32_t s = 0; s < n; ++s) {
      int32_t index = QRX_INDEX_OVER_LIMIT;
      if (mvHashTable != nullptr) index = mvHashTable->lookup(mvStableHashTable->original(s));
      // A value can be in the dictionary and yet lie beyond the maximum of a limited field; its
      // stable index then maps to -1.
      mvIndexMap[s] = foldOverLimit(index);
    }
  }
  // Descriptions are numbered by value index, which may have changed.
  releaseDescriptions();
}

// --- QRXField: descriptions ---------------------------------------------------------

void QRXField::releaseDescriptions() {
  deleteTexts(mvDescriptions);
  mvDescriptions = nullptr;
}

// A name mapping that brings its own values starts a dictionary this large.
constexpr int32_t kDescriptionSlots = 100;

void QRXField::initDescriptions() {
  if (mvDescriptions != nullptr || mvNameMapping == nullptr) return;
  QRXDataInput* input = nullptr;
  QRXField* code = nullptr;
  QRXCategoricalField* description = nullptr;
  mvNameMapping->get(input, code, description);
  if (input == nullptr || code == nullptr || description == nullptr) return;
  // After a failed open the descriptions stay null, so a later request tries again and may warn
  // again.
  if (input->open() < 0) {
    const char* name = input->getName() != nullptr ? input->getName() : "";
    QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2028, name, name);
    return;
  }
  const int texts = isCategorical();
  // With values known, the descriptions follow them; otherwise the mapping's
  // codes become the values.
  const bool lookupOnly = mvHashTable != nullptr && mvHashTable->size() > 1;
  if (!lookupOnly) {
    delete mvHashTable;
    mvHashTable = texts ? newTextTable(kDescriptionSlots) : newRealTable(kDescriptionSlots);
    // The cached indices referred to the dictionary just deleted.
    clearCachedIndices();
  }
  // Positions are value indices, and null marks a value for which no description was read. The
  // vector grows below as new codes enter the dictionary.
  std::vector<char*> found(static_cast<size_t>(mvHashTable->size()), nullptr);
  while (input->getNextRecord()) {
    const char* key = code->getStringValue();
    if (key == nullptr || !code->isValidValue()) continue;
    int32_t index = -1;
    if (texts) {
      // New codes are inserted only when the mapping supplies the values and the field is not
      // limited; otherwise an unknown code yields a negative index and is skipped below.
      index = lookupOnly || mvLimited ? mvHashTable->lookup(key) : mvHashTable->convert(key);
    } else {
      int valid = 0;
      // The code is read as text in both cases, so a numeric dictionary needs it converted; a code
      // that is not a number is left out.
      const double v = qrxStringToRealC(key, valid);
      if (!valid) continue;
      index = lookupOnly || mvLimited ? mvHashTable->lookup(v) : mvHashTable->convert(v);
    }
    if (index < 0 || (mvLimited && index >= mvMaxNbOfDiscreteValues)) continue;
    if (static_cast<size_t>(index) >= found.size()) found.resize(static_cast<size_t>(index) + 1, nullptr);
    const char* text = description->getStringValue();
    delete[] found[static_cast<size_t>(index)];  // a later record replaces it
    // An absent description is stored as an empty text, not as null, so it stands as a description
    // and the value's own text is not shown in its place.
    found[static_cast<size_t>(index)] = copyText(text != nullptr ? text : "");
  }
  input->close();
  QRXArray<char*>* all = new QRXArray<char*>(nullptr, static_cast<int32_t>(found.size()));
  // The array takes over the text pointers as they are; from here releaseDescriptions frees them.
  for (char* text : found) all->addAsLast(text);
  mvDescriptions = all;
}

void QRXField::setDescriptions(const QRXArray<char*>* descriptions) {
  releaseDescriptions();
  if (descriptions == nullptr) return;
  int32_t n = descriptions->size();
  // Values from the maximum on have no index of their own in a limited field, so descriptions for
  // them are dropped.
  if (mvLimited && n > mvMaxNbOfDiscreteValues) n = mvMaxNbOfDiscreteValues;
  qrxfield::TextList copies = qrxfield::newTextList(n);
  for (int32_t i = 0; i < n; ++i) qrxfield::addCopy(*copies, (*descriptions)[i]);
  mvDescriptions = copies.release();
}

const char* QRXField::getDescriptionOfIndex(int32_t index) {
  // Has to come before the dictionary is read, because loading the descriptions may replace the
  // dictionary.
  initDescriptions();
  const char* text = mvHashTable != nullptr ? mvHashTable->original(index) : nullptr;
  if (mvDescriptions != nullptr && index >= 0 && index < mvDescriptions->size()) {
    const char* description = (*mvDescriptions)[index];
    return description != nullptr ? description : text;
  }
  // Reached when no description covers the index. The dictionary may still hold a text for a value
  // over the limit, but it must not be shown as a value of the field.
  if (mvLimited && index >= mvMaxNbOfDiscreteValues) return nullptr;
  return text;
}

QRXArray<char*>* QRXField::getAllDescriptionsOnly() {
  initDescriptions();
  if (mvDescriptions == nullptr) return nullptr;
  const int32_t n =
      mvLimited ? mvMaxNbOfDiscreteValues : (mvHashTable != nullptr ? mvHashTable->size() : 0);
  QRXArray<char*>* all = new QRXArray<char*>(nullptr, n);
  const int texts = isCategorical();
  for (int32_t i = 0; i < n; ++i) {
    const char* description = (*mvDescriptions)[i];
    if (description != nullptr) {
      // A value without a description is represented by its own text, or by null if the dictionary
      // does not hold it, so the positions in the result remain value indices.
      all->addAsLast(copyText(description));
    } else if (mvHashTable == nullptr || i >= mvHashTable->size()) {
      all->addAsLast(nullptr);
    } else if (texts) {
      all->addAsLast(copyText(mvHashTable->original(i)));
    } else {
      double value = 0.0;
      mvHashTable->originalValue(i, value);
      all->addAsLast(copyText(qrxfield::realText(value, 15).c_str()));
    }
  }
  return all;
}

QRXArray<char*>* QRXField::getAllDescriptions() {
  QRXArray<char*>* all = getAllDescriptionsOnly();
  return all != nullptr ? all : getAllStringValues();
}

// --- QRXExtendedFieldType ---------------------------------------------------------

namespace {

const int32_t cvTextBit = 1;
const int32_t cvNumberBit = 2;

int32_t typeBits(QRX_FieldDataType dataType) {
  switch (dataType) {
    case QRX_FDT_STRING:
      return cvTextBit;
    case QRX_FDT_NUMERIC:
      return cvNumberBit;
    default:
      // Any other data type sets both bits, so the entry accepts texts as well as numbers.
      return cvTextBit | cvNumberBit;
  }
}

}  // namespace

QRXExtendedFieldType::QRXExtendedFieldType(QRX_Cardinality cardinality, QRX_FieldDataType dataType)
    : mvCode(4 * static_cast<int32_t>(cardinality) + typeBits(dataType)) {}

QRXExtendedFieldType::~QRXExtendedFieldType() { delete[] mvTypeNames; }

int QRXExtendedFieldType::checkCardinality(QRX_Cardinality cardinality) const {
  return mvCode / 4 == static_cast<int32_t>(cardinality) ? 1 : 0;
}

int QRXExtendedFieldType::checkType(QRX_FieldDataType dataType) const {
  // Without this check an argument of another data type would have both bits and match every
  // entry.
  if (dataType != QRX_FDT_STRING && dataType != QRX_FDT_NUMERIC) return 0;
  return (mvCode & typeBits(dataType)) != 0 ? 1 : 0;
}

int QRXExtendedFieldType::checkType(QRX_Cardinality cardinality, QRX_FieldDataType dataType) const {
  return (checkCardinality(cardinality) && checkType(dataType)) ? 1 : 0;
}

const char* QRXExtendedFieldType::cardinalityName() const {
  return mvCode / 4 == QRX_CARD_MULTIPLE ? "multiple" : "single";
}

const char* QRXExtendedFieldType::fieldTypeNames() {
  std::string names;
  if (mvCode & cvTextBit) names = "QRXCHAR*";
  if (mvCode & cvNumberBit) names += names.empty() ? "QRXREAL" : ", QRXREAL";
  delete[] mvTypeNames;
  // Cleared between delete and copy, so a failing copy leaves no pointer for the destructor to
  // delete again.
  mvTypeNames = nullptr;
  mvTypeNames = copyText(names.c_str());
  return mvTypeNames;
}

QRXArray<QRXExtendedFieldType*>* QRXExtendedFieldType::signature(QRX_Cardinality cardinality,
                                                                 QRX_FieldDataType dataType) {
  return signature(new QRXExtendedFieldType(cardinality, dataType));
}

QRXArray<QRXExtendedFieldType*>* QRXExtendedFieldType::signature(QRXExtendedFieldType* entry) {
  // Holds the entry until the list has it, so that it is freed if creating the list or adding to
  // it throws.
  std::unique_ptr<QRXExtendedFieldType> owned(entry);
  QRXOwnedSignature list(new QRXArray<QRXExtendedFieldType*>(nullptr, 1));
  list->addAsLast(entry);
  owned.release();
  return list.release();
}

void QRXSignatureRelease::operator()(QRXArray<QRXExtendedFieldType*>* signature) const {
  if (signature == nullptr) return;
  for (int32_t i = 0; i < signature->size(); ++i) delete (*signature)[i];
  delete signature;
}

short QRXExtendedFieldType::checkSignature(const char* functionName, QRXField** fields,
                                           int32_t nbFields,
                                           QRXArray<QRXExtendedFieldType*>* signature,
                                           int32_t expectedNb) {
  const char* name = nameText(functionName);
  // Checked before the signature is looked at, so a wrong number of arguments is reported even
  // without one. An expected number below 1 accepts any count.
  if (expectedNb >= 1 && expectedNb != nbFields) {
    return report(QRX_SEV_ERROR, 2102, name, std::to_string(expectedNb).c_str(),
                  std::to_string(nbFields).c_str());
  }
  if (signature == nullptr || signature->size() == 0 || fields == nullptr) return 0;
  const int32_t entries = signature->size();
  for (int32_t i = 0; i < nbFields; ++i) {
    // The last entry serves all further arguments: with 2 entries and 4 fields, the third and
    // fourth are checked against the second entry.
    QRXExtendedFieldType* entry = (*signature)[i < entries ? i : entries - 1];
    const QRXField* field = fields[i];
    // A missing entry or field gives nothing to compare and is passed over, not reported.
    if (entry == nullptr || field == nullptr) continue;
    if (entry->checkType(field->getCardinality(), field->getDataType())) continue;
    const char* cardinality = entry->cardinalityName();
    return report(QRX_SEV_ERROR, 2101, name, std::to_string(i + 1).c_str(), cardinality,
                  entry->fieldTypeNames());
  }
  return 0;
}
