/*
 * Keeps the current value of a text column as a text, a dictionary index or a stable index, and
 * derives the form asked for on demand, caching it. A setter first drops the cached indices, then
 * stores the new form and its validity; those that take a text end in checkValue, which looks the
 * text up, applies its validity class and may put the replacement in its place. Reading goes the
 * other way, from an index back to the text. Replacing the dictionary means rescuing a current
 * text that may lie in the old one and bringing the stable index map up to date.
 */
#include "QRXCategoricalField.h"

#include <cstring>
#include <memory>

#include "QRXFieldDescr.h"
#include "QRXFieldInternal.h"
#include "QRXHashTable.h"
#include "QRXNumberText.h"
#include "QRXString.h"

namespace {

const int32_t cvDictionarySlots = 100;
const int32_t cvDefaultWidth = 10;

// qrxIsNullOrOnlyBlanks, with the common answer for a text that starts with
// a letter, digit or sign found on its first byte, as that function finds it.
bool isBlankValue(const char* text) {
  // The text must not be null here, as its first byte is read before qrxIsNullOrOnlyBlanks sees
  // the pointer. A space sorts below '%' and so takes the full test.
  const unsigned char c = static_cast<unsigned char>(*text);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '%' && c <= '?')) return false;
  return qrxIsNullOrOnlyBlanks(text) != 0;
}

// Folds every type but binary into categorical, so a field of this class can hold no other type,
// whatever its creator passes.
QRX_FieldType categoricalType(QRX_FieldType type) {
  return type == QRX_FT_BINARY ? QRX_FT_BINARY : QRX_FT_CATEGORICAL;
}

}  // namespace

// --- life ---------------------------------------------------------------------

QRXCategoricalField::QRXCategoricalField() : QRXField(nullptr, QRX_FT_CATEGORICAL, nullptr) {}

QRXCategoricalField::QRXCategoricalField(const char* text)
    : QRXField(nullptr, QRX_FT_CATEGORICAL,
               new QRXOutputFieldDescr(text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0)) {
  if (text == nullptr) {
    mvValidity = 0;
    return;
  }
  const size_t n = std::strlen(text);
  // The descriptor was built with this same length, so the buffer fits the text exactly; the copy
  // of n + 1 bytes takes the NUL along.
  ensureBuffer(static_cast<int32_t>(n));
  std::memcpy(mvValueBuffer, text, n + 1);
  mvCurrentText = mvValueBuffer;
}

QRXCategoricalField::QRXCategoricalField(const char* name, int32_t width, QRX_FieldType type)
    : QRXField(name, categoricalType(type), nullptr) {
  // Made once the field is, whose destructor frees it.
  mvFieldDescr = new QRXOutputFieldDescr(width > 0 ? width : cvDefaultWidth);
  mvHashTable = newTextTable(cvDictionarySlots);
}

QRXCategoricalField::QRXCategoricalField(const char* name, QRX_FieldType type, QRXFieldDescr* descr,
                                         const QRXDNameMapping* mapping)
    : QRXField(name, categoricalType(type), descr, mapping) {
  mvHashTable = newTextTable(cvDictionarySlots);
}

// mvCurrentText is not deleted, because it is a mere pointer that can lead into the value buffer,
// a dictionary or a caller's text.
QRXCategoricalField::~QRXCategoricalField() {
  delete[] mvValueBuffer;
  delete mvValidityList;
}

void QRXCategoricalField::setFieldType(QRX_FieldType type) { mvFieldType = categoricalType(type); }

void QRXCategoricalField::growBuffer(int32_t width) {
  // The first buffer takes the field's width even for a short value, so later values up to that
  // width need no new one: width 10 and a first text of 3 bytes give 11 bytes.
  if (mvValueBuffer == nullptr && width < getFieldWidth()) width = getFieldWidth();
  char* buffer = new char[static_cast<size_t>(width) + 1];
  buffer[0] = '\0';
  // Compared before the delete, so that the current text does not go on pointing into freed
  // memory. The old bytes are not carried over: a text still to be copied in must not lie in the
  // old buffer.
  if (mvCurrentText == mvValueBuffer) mvCurrentText = nullptr;
  delete[] mvValueBuffer;
  mvValueBuffer = buffer;
  mvBufferSize = width + 1;
}

void QRXCategoricalField::createStableTable() {
  if (mvStableHashTable == nullptr) mvStableHashTable = newTextTable(cvDictionarySlots);
}

// --- reading the value ----------------------------------------------------------

const char* QRXCategoricalField::getStringValue() const {
  // The text wins over the indices, and a known value index wins over a stable one. Whatever is
  // found is cached in mvCurrentText, which is why a const method changes it.
  if (mvCurrentText != nullptr) return mvCurrentText;
  if (mvValueIndexKnown) {
    if (mvHashTable != nullptr) mvCurrentText = mvHashTable->original(mvValueIndex);
  } else if (mvStableIndexKnown && mvStableHashTable != nullptr) {
    mvCurrentText = mvStableHashTable->original(mvStableIndex);
  }
  return mvCurrentText;
}

double QRXCategoricalField::getRealValue() const {
  const char* text = getStringValue();
  if (text == nullptr) return 0.0;
  int status = 0;
  return qrxStringToRealC(text, status);
}

namespace {

enum CalendarForm { cvDate, cvTime, cvTimestamp };

// Leaves value untouched unless the conversion succeeds; a nonzero status from the conversions
// means success, and the result passes that on as 1.
int readCalendar(const char* text, CalendarForm form, double& value) {
  if (text == nullptr) return 0;
  const QRXString t = QRXString::linkBuffer(text);
  int status = 0;
  const double v = form == cvDate ? t.asDateC(status)
                                  : (form == cvTime ? t.asTimeC(status) : t.asTimestampC(status));
  if (!status) return 0;
  value = v;
  return 1;
}

}  // namespace

int QRXCategoricalField::getDateValue(double& value) const {
  return isValidValue() ? readCalendar(getStringValue(), cvDate, value) : 0;
}

int QRXCategoricalField::getTimeValue(double& value) const {
  return isValidValue() ? readCalendar(getStringValue(), cvTime, value) : 0;
}

int QRXCategoricalField::getTimestampValue(double& value) const {
  return isValidValue() ? readCalendar(getStringValue(), cvTimestamp, value) : 0;
}

QRXValidityType QRXCategoricalField::getValidityOfIndex(int32_t index) const {
  return mvValidityList != nullptr ? mvValidityList->get(index) : QRX_VT_VALID;
}

QRXArray<char*>* QRXCategoricalField::getAllStringValues() const {
  if (mvHashTable == nullptr) return nullptr;
  int32_t n = mvHashTable->size();
  if (mvLimited && n > mvMaxNbOfDiscreteValues) n = mvMaxNbOfDiscreteValues;
  qrxfield::TextList texts = qrxfield::newTextList(n);
  // The lambda captures nothing, so it converts to the plain function pointer that
  // visitStringValues takes; the list travels through the context argument. The count n is an
  // upper bound, since texts that are not valid are skipped.
  visitStringValues([](void* list, const char* text) { qrxfield::addCopy(*static_cast<QRXArray<char*>*>(list), text); },
                    texts.get());
  return texts.release();
}

void QRXCategoricalField::visitStringValues(void (*visit)(void* context, const char* text), void* context) const {
  if (mvHashTable == nullptr) return;
  int32_t n = mvHashTable->size();
  if (mvLimited && n > mvMaxNbOfDiscreteValues) n = mvMaxNbOfDiscreteValues;
  for (int32_t i = 0; i < n; ++i) {
    if (getValidityOfIndex(i) == QRX_VT_VALID) visit(context, mvHashTable->original(i));
  }
}

QRXArray<double>* QRXCategoricalField::getAllRealValues() const {
  if (mvHashTable == nullptr) return nullptr;
  int32_t n = mvHashTable->size();
  if (mvLimited && n > mvMaxNbOfDiscreteValues) n = mvMaxNbOfDiscreteValues;
  QRXArray<double>* indices = new QRXArray<double>(0.0, n);
  for (int32_t i = 0; i < n; ++i) {
    if (getValidityOfIndex(i) == QRX_VT_VALID) indices->addAsLast(static_cast<double>(i));
  }
  return indices;
}

int32_t QRXCategoricalField::getRangeIndexValue(const char* text) const {
  if (text == nullptr) return QRX_INDEX_NO_VALUE;
  return getRangeIndexValue(text, std::strlen(text));
}

// Although const, this can add to the dictionary: while the value range is open and the field not
// limited, an unknown text is inserted and gets a new index. Otherwise the lookup's negative
// answer stands for an unlisted text.
int32_t QRXCategoricalField::getRangeIndexValue(const char* text, size_t length) const {
  if (text == nullptr || mvHashTable == nullptr) return QRX_INDEX_NO_VALUE;
  if (mvValueRangeClosed || mvLimited) return mvHashTable->lookup(text, length);
  // Most texts of a record are known already: a lookup finds them without
  // the insertion's checks.
  const int32_t known = mvHashTable->lookup(text, length);
  return known >= 0 ? known : mvHashTable->convert(text);
}

int32_t QRXCategoricalField::getIndexValue() const {
  if (mvValueIndexKnown) return mvValueIndex;
  int32_t index = QRX_INDEX_NO_VALUE;
  // A value set by stable index goes through the index map, so its text is looked up once and the
  // result is kept in the map for later records. The size test guards the read of the map.
  if (mvStableIndexKnown && mvStableIndex >= 0 && mvStableIndex < mvIndexMapSize) {
    index = mvIndexMap[mvStableIndex];
    if (index == QRX_INDEX_NOT_KNOWN) {
      index = foldOverLimit(getRangeIndexValue(mvStableHashTable->original(mvStableIndex)));
      mvIndexMap[mvStableIndex] = index;
    }
  } else {
    if (!isValidValue()) return QRX_INDEX_NO_VALUE;  // not cached: the value may still be set
    index = foldOverLimit(getRangeIndexValue(getStringValue()));
  }
  mvValueIndex = index;
  mvValueIndexKnown = 1;
  return index;
}

// Looks the other field's text up without ever inserting it. A missing or invalid value gives the
// no-value index, while a valid value without a text counts as one over the limit.
int32_t QRXCategoricalField::getIndexValue(QRXField* other) {
  if (other == nullptr || mvHashTable == nullptr || !other->isValidValue()) {
    return QRX_INDEX_NO_VALUE;
  }
  const char* text = other->getStringValue();
  if (text == nullptr) return QRX_INDEX_OVER_LIMIT;
  return foldOverLimit(mvHashTable->lookup(text));
}

// Writes exactly width bytes and a NUL. With a field width of 4 and a large enough buffer, "ab"
// becomes "ab" and two blanks, and the result is 4; "abcde" becomes four blanks, and the result is
// -1.
int QRXCategoricalField::putValue(char* buffer, uint32_t length, int /*cLocale*/) const {
  if (buffer == nullptr || length == 0) return -1;
  int32_t width = getFieldWidth();
  // Never past the space the caller has.
  if (length < static_cast<uint32_t>(width) + 1) width = static_cast<int32_t>(length) - 1;
  if (width < 0) width = 0;
  const char* text = getStringValue();
  size_t n = 0;
  bool tooLong = false;
  if (text != nullptr && isValidValue()) {
    n = std::strlen(text);
    // Too long for the field: blanks instead, and the writer is told.
    tooLong = n > static_cast<size_t>(getFieldWidth());
    if (n > static_cast<size_t>(width)) n = 0;
    std::memcpy(buffer, text, n);
  }
  std::memset(buffer + n, ' ', static_cast<size_t>(width) - n);
  buffer[width] = '\0';
  return tooLong ? -1 : width;
}

// --- computed values ---------------------------------------------------------------

int QRXCategoricalField::updateComputedValue(QRX_ComputationState state) {
  // The cached indices belong to the previous record's text, and checkValue would take them for
  // the new one's. It runs just in the record-read state; in other states the evaluated text and
  // validity stay as they are.
  clearCachedIndices();
  char* text = nullptr;
  mvValidity = mvFieldDescr != nullptr ? mvFieldDescr->eval(text, state) : 0;
  mvCurrentText = text;
  if (state == QRX_CS_RECORD_READ) checkValue();
  return mvValidity;
}

int QRXCategoricalField::isComputedFunctionOfOneRefdField(QRXField*& field) const {
  field = nullptr;
  if (!mvComputed || mvFieldDescr == nullptr) return 0;
  // The list belongs to this call and is freed with the pointer, while the fields in it are merely
  // referred to and stay alive.
  std::unique_ptr<QRXArray<QRXField*>> referenced(mvFieldDescr->getReferencedFields());
  if (!referenced || referenced->size() != 1) return 0;
  field = (*referenced)[0];
  return field != nullptr ? 1 : 0;
}

int QRXCategoricalField::isComputedFunctionOfSameDataField(QRXField*& field) const {
  field = nullptr;
  if (!mvComputed || mvFieldDescr == nullptr) return 0;
  std::unique_ptr<QRXArray<QRXField*>> used(mvFieldDescr->getAllFields());
  for (int32_t i = 0; used && i < used->size(); ++i) {
    QRXField* other = (*used)[i];
    if (other == nullptr) continue;
    if (other->isComputedFunction()) {
      // A computed input is followed down to its own inputs, and that nested call compares names
      // with the computed input's name, not with this field's.
      if (other->isComputedFunctionOfSameDataField(field)) return 1;
    } else if (qrxfield::sameName(other->getName(), mvName)) {
      field = other;
      return 1;
    }
  }
  field = nullptr;
  return 0;
}

// --- setting the value -------------------------------------------------------------

int32_t QRXCategoricalField::currentWidth() const { return getFieldWidth(); }

void QRXCategoricalField::setValue(const char* text) {
  clearCachedIndices();
  if (text == nullptr) {
    mvCurrentText = nullptr;
    mvValidity = 0;
  } else {
    // A field without descriptor has no width to cut to.
    const int32_t width =
        mvFieldDescr != nullptr ? currentWidth() : static_cast<int32_t>(std::strlen(text));
    ensureBuffer(width);
    // Cuts at the field's width and never reads past it, so a text of at least that length needs
    // no NUL: with width 4, "abcdef" is stored as "abcd".
    const size_t n = strnlen(text, static_cast<size_t>(width));
    std::memcpy(mvValueBuffer, text, n);
    mvValueBuffer[n] = '\0';
    mvCurrentText = mvValueBuffer;
    mvValidity = qrxIsNullOrOnlyBlanks(mvValueBuffer) ? 0 : 1;
  }
  // Runs for null and blank texts too, since that is how they receive the replacement value.
  checkValue();
}

void QRXCategoricalField::setValueN(const char* text, int32_t length, int trim) {
  if (text == nullptr) {
    clearCachedIndices();
    mvCurrentText = nullptr;
    mvValidity = 0;
    checkValue();
    return;
  }
  if (length < 0) length = 0;
  // Widens the descriptor instead of cutting as setValue does: 12 bytes for a field of width 10
  // make the field 12 wide from then on.
  if (length > currentWidth() && mvFieldDescr != nullptr) mvFieldDescr->setFieldWidth(length);
  ensureBuffer(length);
  char* buffer = mvValueBuffer;
  const size_t n = strnlen(text, static_cast<size_t>(length));
  std::memcpy(buffer, text, n);
  takeBufferedValue(n, trim);
}

// The buffer is not enlarged here, because growing it would drop the bytes that the reader has
// just written; valueBuffer must have made the room beforehand.
void QRXCategoricalField::setBufferedValue(int32_t length, int trim) {
  if (length < 0) length = 0;
  if (mvFieldDescr != nullptr && length > mvFieldDescr->fieldWidth())
    mvFieldDescr->setFieldWidth(length);
  takeBufferedValue(static_cast<size_t>(length), trim);
}

// Inline: the row's setters above are its only callers.
inline void QRXCategoricalField::takeBufferedValue(size_t n, int trim) {
  clearCachedIndices();
  // Trailing spaces cut on the length known, without another pass.
  if (trim) {
    while (n > 0 && mvValueBuffer[n - 1] == ' ') --n;
  }
  mvValueBuffer[n] = '\0';
  mvCurrentText = mvValueBuffer;
  mvValidity = isBlankValue(mvValueBuffer) ? 0 : 1;
  if (mvHashTable == nullptr) return;  // nothing to check against
  if (mvValidity) {
    // The index while the length is known; a known text without classes is
    // what checkValue would leave as it is.
    mvValueIndex = foldOverLimit(getRangeIndexValue(mvValueBuffer, n));
    mvValueIndexKnown = 1;
    if (mvValueIndex >= 0 && mvValidityList == nullptr) return;
  }
  checkValue();
}

void QRXCategoricalField::setStringValue(const char* text, int valid) {
  clearCachedIndices();
  mvCurrentText = text;
  mvValidity = valid;
  checkValue();
}

// Clearing the text makes getStringValue fetch the dictionary's text for the index when it is
// first asked for.
void QRXCategoricalField::setValueByIndex(int32_t index) {
  clearCachedIndices();
  mvValueIndex = index;
  mvValueIndexKnown = 1;
  mvCurrentText = nullptr;
  mvValidity = index >= 0 ? 1 : 0;
}

int QRXCategoricalField::holdsUnlistedText() const {
  if (mvHashTable == nullptr) return 0;
  const char* text = getStringValue();
  if (text == nullptr || isBlankValue(text)) return 0;
  return mvHashTable->lookup(text) < 0 ? 1 : 0;
}

// A value that comes in invalid, or whose class is missing, can get the replacement. One of class
// invalid, or unlisted while there is no validity list, becomes invalid and returns before that
// step.
void QRXCategoricalField::checkValue() {
  // Without a dictionary there is no value range to check against.
  if (mvHashTable == nullptr) return;
  if (mvValidity) {
    const int32_t index = getIndexValue();
    if (mvValidityList == nullptr) {
      // A limited field's values beyond its maximum share index -1: they
      // are values all the same, not missing ones.
      if (index < 0 && !(mvLimited && index == QRX_INDEX_OVER_LIMIT)) mvValidity = 0;
      return;
    }
    const QRXValidityType validity = getValidityOfIndex(index);
    if (validity == QRX_VT_VALID) return;
    mvValidity = 0;
    if (validity == QRX_VT_INVALID) return;
  }
  if (mvHasReplacement) {
    mvCurrentText = mvReplacement;
    // The cached index is that of the text just replaced; the replacement's own index is found
    // when next asked for.
    clearCachedIndices();
    mvValidity = mvReplacement != nullptr ? 1 : 0;
  }
}

// --- stable indices -----------------------------------------------------------------

int32_t QRXCategoricalField::getStableIndex() {
  createStableTable();
  if (!mvValidity) return QRX_INDEX_NO_VALUE;
  const char* text = getStringValue();
  if (text == nullptr) return QRX_INDEX_NO_VALUE;
  const int32_t stable = mvStableHashTable->convert(text);
  mvStableIndex = stable;
  mvStableIndexKnown = 1;
  // Gives the new stable index its entry in the map, which getIndexValue and setValueByStableIndex
  // read by position.
  if (stable >= mvIndexMapSize) extendIndexMap(stable);
  return stable;
}

int QRXCategoricalField::getStringValueStable(const char*& text) {
  const int32_t stable = getStableIndex();
  text = stable >= 0 ? mvStableHashTable->original(stable) : nullptr;
  return isValidValue();
}

void QRXCategoricalField::setValueByStableIndex(int32_t stableIndex) {
  clearCachedIndices();
  mvCurrentText = nullptr;
  if (mvStableHashTable == nullptr || stableIndex < 0 || stableIndex >= mvIndexMapSize) {
    mvValidity = 0;
    mvValueIndex = QRX_INDEX_NO_VALUE;
    mvValueIndexKnown = 1;
    return;
  }
  mvValidity = 1;
  mvStableIndex = stableIndex;
  mvStableIndexKnown = 1;
  const int32_t entry = mvIndexMap[stableIndex];
  if (entry == QRX_INDEX_NOT_KNOWN) return;  // computed on demand
  mvValueIndex = entry;
  mvValueIndexKnown = 1;
  // Different texts share the over-limit index, so the text could not be found again from it; it
  // is taken from the stable dictionary while the stable index is at hand.
  if (entry == QRX_INDEX_OVER_LIMIT) mvCurrentText = mvStableHashTable->original(stableIndex);
}

// --- value range ---------------------------------------------------------------------

void QRXCategoricalField::releasingDictionary() {
  // A caller's text (setStringValue) is copied as well: it cannot be told
  // apart from a dictionary text.
  if (mvCurrentText == nullptr || mvCurrentText == mvValueBuffer || mvCurrentText == mvReplacement) {
    return;
  }
  const size_t length = std::strlen(mvCurrentText);
  char* copy = new char[length + 1];
  std::memcpy(copy, mvCurrentText, length + 1);
  delete[] mvValueBuffer;
  mvValueBuffer = copy;
  mvBufferSize = static_cast<int32_t>(length) + 1;
  mvCurrentText = mvValueBuffer;
}

void QRXCategoricalField::setValueRange(const QRXArray<char*>* valid, const QRXArray<char*>* invalid,
                                        const QRXArray<char*>* missing) {
  const int32_t n = valid != nullptr ? valid->size() : 0;
  std::unique_ptr<QRXHashTable> table(newTextTable(n + 1));
  for (int32_t i = 0; i < n; ++i) table->convert((*valid)[i]);
  // The order matters: frequencies are carried over while both dictionaries exist, and a current
  // text that may lie in the old one is copied out before that one is deleted.
  carryFrequencies(mvHashTable, table.get());
  releasingDictionary();
  delete mvHashTable;
  mvHashTable = table.release();

  delete mvValidityList;
  mvValidityList = nullptr;
  const QRXValidityType byDefault = n > 0 ? QRX_VT_INVALID : QRX_VT_VALID;
  // Gives texts a class, adding them to the dictionary so that they have an index to carry it.
  // With valid texts "a" and "b" and missing text "?", positions 0 and 1 are valid and 2 is
  // missing; "c" has no index and gets the default class, invalid.
  auto mark = [this, byDefault](const QRXArray<char*>* texts, QRXValidityType validity) {
    if (mvValidityList == nullptr) {
      mvValidityList = new QRXArray<QRXValidityType>(byDefault, mvHashTable->size() + 2);
      for (int32_t i = 0; i < mvHashTable->size(); ++i) mvValidityList->addAsLast(QRX_VT_VALID);
    }
    for (int32_t i = 0; texts != nullptr && i < texts->size(); ++i) {
      const int32_t index = mvHashTable->convert((*texts)[i]);
      if (index >= 0) mvValidityList->replaceAtPosition(index, validity);
    }
  };
  if (invalid != nullptr && n > 0) mark(invalid, QRX_VT_INVALID);
  if (missing != nullptr) mark(missing, QRX_VT_MISSING);
  // With no texts given at all, the closed dictionary knows no text, and checkValue would make
  // every value invalid for want of an index. An empty validity list whose default is valid lets
  // them pass.
  if (mvValidityList == nullptr && n == 0) mark(nullptr, QRX_VT_VALID);

  mvLimited = 0;
  closeValueRange();
  // The map from stable indices still holds positions of the old dictionary.
  synchronizeIndexMap();
}
