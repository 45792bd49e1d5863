/*
 * Keeps the typed field lists of a record source, answers lookups in them, and drives the reading
 * of records around the primitives of a subclass. Lookups scan the numeric and categorical lists
 * with a type test, so one list serves several kinds of field. For each record the subclass loads
 * its fields, then the computed fields are updated, then the filter decides; only accepted records
 * are counted and delivered. State, record counter and maximum are shared by open, read, skip,
 * rewind and close, and the subclass primitives set the state on success, end of data or failure.
 * The last part turns argument lines of expressions into source fields or newly made constants.
 */
#include "QRXDataInput.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <memory>

#include "QRXCategoricalField.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXRecordFilter.h"

namespace {

// Null stays null, so a source without a name remains distinguishable from one with an empty name.
char* copyText(const char* text) { return text != nullptr ? qrxNewStr(text) : nullptr; }

template <class T>
QRXArray<T>* newList() {
  return new QRXArray<T>(nullptr, 2);
}

// A missing name on either side is no match, so two unnamed fields are not taken for the same one.
bool sameName(const QRXGeneralField* field, const char* name) {
  return field != nullptr && name != nullptr && field->getName() != nullptr &&
         std::strcmp(field->getName(), name) == 0;
}

bool anyType(const QRXGeneralField*) { return true; }
bool continuousType(const QRXGeneralField* f) { return f->getFieldType() == QRX_FT_CONTINUOUS; }
// Discrete values held as numbers: codes, discrete numeric, undecided, binary.
bool discreteNumericType(const QRXGeneralField* f) {
  const QRX_FieldType t = f->getFieldType();
  return t == QRX_FT_CATEGORICAL || t == QRX_FT_DISCRETE_NUMERIC || t == QRX_FT_NUMERIC ||
         t == QRX_FT_BINARY;
}
bool binaryType(const QRXGeneralField* f) { return f->getFieldType() == QRX_FT_BINARY; }

// The first field of the list with that name whose type passes; null.
template <class T>
T* find(const QRXArray<T*>& list, const char* name, bool (*accepts)(const QRXGeneralField*)) {
  for (int32_t i = 0; i < list.size(); ++i) {
    T* f = list[i];
    // A field with the right name but the wrong type does not end the search; a later one of the
    // same name can still be found.
    if (sameName(f, name) && accepts(f)) return f;
  }
  return nullptr;
}

// The fields of the list whose type passes, appended to out.
template <class T, class U>
void select(const QRXArray<T*>& list, bool (*accepts)(const QRXGeneralField*),
            QRXArray<U*>& out) {
  for (int32_t i = 0; i < list.size(); ++i) {
    if (list[i] != nullptr && accepts(list[i])) out.addAsLast(list[i]);
  }
}

// A new list of the fields of the list whose type passes.
template <class T>
QRXArray<T*>* selected(const QRXArray<T*>& list, bool (*accepts)(const QRXGeneralField*)) {
  QRXArray<T*>* out = newList<T*>();
  select(list, accepts, *out);
  return out;
}

// For each name the field lookup gives, in name order; unknown names skipped.
template <class T, class Lookup>
QRXArray<T*>* byNames(const QRXArray<char*>& names, Lookup lookup) {
  QRXArray<T*>* out = newList<T*>();
  for (int32_t i = 0; i < names.size(); ++i) {
    // A name given twice yields its field twice, and skipped names leave no gap, so positions in
    // the result need not match positions in names.
    if (T* f = lookup(names[i])) out->addAsLast(f);
  }
  return out;
}

// Writes the output in both cases, so a failed lookup leaves null there and not an old pointer.
template <class T>
int answer(T* found, T*& out) {
  out = found;
  return found != nullptr ? 1 : 0;
}

}  // namespace

// --- QRXDataInput ----------------------------------------------------------------

QRXDataInput::QRXDataInput(const char* name) {
  // Held here until all are made: the destructor does not run for a
  // constructor that fails.
  std::unique_ptr<char[]> copy(copyText(name));
  std::unique_ptr<QRXArray<QRXNumericField*>> numeric(newList<QRXNumericField*>());
  std::unique_ptr<QRXArray<QRXCategoricalField*>> categorical(newList<QRXCategoricalField*>());
  std::unique_ptr<QRXArray<QRXMultiNumericField*>> multiNumeric(newList<QRXMultiNumericField*>());
  std::unique_ptr<QRXArray<QRXMultiCategoricalField*>> multiCategorical(newList<QRXMultiCategoricalField*>());
  // The last allocation can go straight into its member: if it fails, the holders above free the
  // rest, and the releases that follow cannot fail.
  mvAllFields = newList<QRXField*>();
  mvName = copy.release();
  mvNumericFields = numeric.release();
  mvCategoricalFields = categorical.release();
  mvMultiNumericFields = multiNumeric.release();
  mvMultiCategoricalFields = multiCategorical.release();
}

QRXDataInput::~QRXDataInput() {
  delete mvAllFields;
  delete mvMultiCategoricalFields;
  delete mvMultiNumericFields;
  delete mvCategoricalFields;
  delete mvNumericFields;
  delete[] mvName;
}

QRXDataInput::InputType QRXDataInput::getInputType() const { return QRX_SOURCE_INPUT; }

int QRXDataInput::willHandleQueryPar(QRXDaccQueryPar*) { return 0; }

short QRXDataInput::openO(QRXDataInput*& source) {
  source = this;
  return open();
}

void QRXDataInput::setName(const char* name) {
  // Copied before the old name is deleted, so the argument may be the current name itself, and a
  // failed allocation leaves the old name in place.
  char* copy = copyText(name);
  delete[] mvName;
  mvName = copy;
}

// The casts are unchecked: isNumeric alone decides the class, and the field must not be null.
void QRXDataInput::addTypedField(QRXField* field) {
  if (field->isNumeric()) {
    mvNumericFields->addAsLast(static_cast<QRXNumericField*>(field));
  } else {
    mvCategoricalFields->addAsLast(static_cast<QRXCategoricalField*>(field));
  }
}

void QRXDataInput::copyFieldArraysFrom(const QRXDataInput& other) {
  mvNumericFields->append(*other.mvNumericFields);
  mvCategoricalFields->append(*other.mvCategoricalFields);
  mvMultiNumericFields->append(*other.mvMultiNumericFields);
  mvMultiCategoricalFields->append(*other.mvMultiCategoricalFields);
}

QRXArray<QRXField*>* QRXDataInput::getFields() const {
  // A single entry in the all-fields list hides the typed lists. As addComputedField also appends
  // to it, a source with computed fields has to put its other fields there too if they are to be
  // answered here.
  if (mvAllFields->size() > 0) return new QRXArray<QRXField*>(*mvAllFields);
  QRXArray<QRXField*>* out = newList<QRXField*>();
  select(*mvNumericFields, anyType, *out);
  select(*mvCategoricalFields, anyType, *out);
  return out;
}

QRXArray<QRXField*>* QRXDataInput::getFields(const QRXArray<char*>& names) const {
  return byNames<QRXField>(names, [this](const char* n) {
    QRXField* f = nullptr;
    getField(n, f);
    return f;
  });
}

QRXArray<QRXNumericField*>* QRXDataInput::getNumericFields() const {
  return new QRXArray<QRXNumericField*>(*mvNumericFields);
}

QRXArray<QRXNumericField*>* QRXDataInput::getNumericFields(const QRXArray<char*>& names) const {
  return byNames<QRXNumericField>(
      names, [this](const char* n) { return find(*mvNumericFields, n, anyType); });
}

QRXArray<QRXNumericField*>* QRXDataInput::getContinuousFields() const {
  return selected(*mvNumericFields, continuousType);
}

QRXArray<QRXNumericField*>* QRXDataInput::getContinuousFields(
    const QRXArray<char*>& names) const {
  return byNames<QRXNumericField>(
      names, [this](const char* n) { return find(*mvNumericFields, n, continuousType); });
}

QRXArray<QRXField*>* QRXDataInput::getDiscreteFields() const {
  QRXArray<QRXField*>* out = newList<QRXField*>();
  // The listing puts categorical fields first, while the lookups by name try the numeric ones
  // first.
  select(*mvCategoricalFields, anyType, *out);
  select(*mvNumericFields, discreteNumericType, *out);
  return out;
}

QRXArray<QRXField*>* QRXDataInput::getDiscreteFields(const QRXArray<char*>& names) const {
  return byNames<QRXField>(names, [this](const char* n) {
    QRXField* f = nullptr;
    getDiscreteField(n, f);
    return f;
  });
}

QRXArray<QRXNumericField*>* QRXDataInput::getDiscreteNumericFields() const {
  return selected(*mvNumericFields, discreteNumericType);
}

QRXArray<QRXNumericField*>* QRXDataInput::getDiscreteNumericFields(
    const QRXArray<char*>& names) const {
  return byNames<QRXNumericField>(
      names, [this](const char* n) { return find(*mvNumericFields, n, discreteNumericType); });
}

QRXArray<QRXCategoricalField*>* QRXDataInput::getCategoricalFields() const {
  return new QRXArray<QRXCategoricalField*>(*mvCategoricalFields);
}

QRXArray<QRXCategoricalField*>* QRXDataInput::getDiscreteNonNumericFields() const {
  return getCategoricalFields();
}

QRXArray<QRXCategoricalField*>* QRXDataInput::getDiscreteNonNumericFields(
    const QRXArray<char*>& names) const {
  return byNames<QRXCategoricalField>(
      names, [this](const char* n) { return find(*mvCategoricalFields, n, anyType); });
}

QRXArray<QRXCategoricalField*>* QRXDataInput::getBinaryFields() const {
  return selected(*mvCategoricalFields, binaryType);
}

int QRXDataInput::getField(const char* name, QRXField*& field) const {
  // With "x" in both lists the numeric field wins and the categorical one cannot be reached
  // through this lookup.
  QRXField* f = find(*mvNumericFields, name, anyType);
  if (f == nullptr) f = find(*mvCategoricalFields, name, anyType);
  return answer(f, field);
}

int QRXDataInput::getField(const char* name, QRXNumericField*& continuous,
                           QRXField*& discrete) const {
  // Cleared first because a continuous match returns before anything else would write this output.
  discrete = nullptr;
  if (getContinuousField(name, continuous)) return 1;
  return getDiscreteField(name, discrete);
}

int QRXDataInput::getField(const char* name, QRXNumericField*& continuous,
                           QRXNumericField*& discreteNumeric,
                           QRXCategoricalField*& categorical) const {
  discreteNumeric = nullptr;
  categorical = nullptr;
  if (getContinuousField(name, continuous)) return 1;
  if (getDiscreteNumericField(name, discreteNumeric)) return 1;
  return getDiscreteNonNumericField(name, categorical);
}

int QRXDataInput::getNumericField(const char* name, QRXNumericField*& field) const {
  return answer(find(*mvNumericFields, name, anyType), field);
}

int QRXDataInput::getContinuousField(const char* name, QRXNumericField*& field) const {
  return answer(find(*mvNumericFields, name, continuousType), field);
}

int QRXDataInput::getDiscreteField(const char* name, QRXNumericField*& numeric,
                                   QRXCategoricalField*& categorical) const {
  categorical = nullptr;
  if (getDiscreteNumericField(name, numeric)) return 1;
  return getDiscreteNonNumericField(name, categorical);
}

int QRXDataInput::getDiscreteField(const char* name, QRXField*& field) const {
  QRXNumericField* numeric;
  QRXCategoricalField* categorical;
  // Sets both locals on every path, which is why they need no initial value; its answer is dropped
  // because the next line derives it again from the pointers.
  getDiscreteField(name, numeric, categorical);
  return answer(numeric != nullptr ? static_cast<QRXField*>(numeric) : categorical, field);
}

int QRXDataInput::getDiscreteNumericField(const char* name, QRXNumericField*& field) const {
  return answer(find(*mvNumericFields, name, discreteNumericType), field);
}

int QRXDataInput::getDiscreteNonNumericField(const char* name,
                                             QRXCategoricalField*& field) const {
  return answer(find(*mvCategoricalFields, name, anyType), field);
}

namespace {

template <class T>
void setAllValuesValid(const QRXArray<T*>& fields, int flag) {
  for (int32_t i = 0; i < fields.size(); ++i) fields[i]->allValuesAreValid(flag);
}

}  // namespace

void QRXDataInput::allValuesAreValid(int flag) const {
  setAllValuesValid(*mvNumericFields, flag);
  setAllValuesValid(*mvCategoricalFields, flag);
  setAllValuesValid(*mvMultiNumericFields, flag);
  setAllValuesValid(*mvMultiCategoricalFields, flag);
}

// --- QRXDataSourceInput -----------------------------------------------------------

QRXDataSourceInput::QRXDataSourceInput(const char* name)
    : QRXDataInput(name) {
  // Held until the second list exists. If that allocation fails, only the base part is destroyed
  // automatically, and it does not know this list.
  std::unique_ptr<QRXArray<QRXField*>> computed(newList<QRXField*>());
  mvMultiFields = newList<QRXMultiField*>();
  mvComputedFields = computed.release();
}

// The computed fields themselves are not deleted, only the list of them. Nor is close2 called, as
// the subclass part is already gone at this point.
QRXDataSourceInput::~QRXDataSourceInput() {
  delete mvRecordFilter;
  delete mvComputedFields;
  delete mvMultiFields;
}

// Evaluates the filter on the values now in the fields, so it is meaningful only after a record
// was loaded and the computed fields were updated.
int QRXDataSourceInput::checkFilterConditions() const {
  return mvRecordFilter == nullptr || mvRecordFilter->eval() ? 1 : 0;
}

void QRXDataSourceInput::setRecordFilter(QRXRecordFilter* filter) {
  // Setting the same filter again must do nothing, or the delete below would free the one being
  // kept.
  if (filter == mvRecordFilter) return;
  delete mvRecordFilter;
  mvRecordFilter = filter;
}

short QRXDataSourceInput::open() {
  mvRecordNumber = 0;
  // The computed fields hear of the opening before open2 runs, so they get this event even when
  // open2 then fails. The state is left to open2.
  updateComputedFields(QRX_CS_OPEN);
  return open2();
}

int QRXDataSourceInput::getNextRecord() {
  while (mvState == QRX_ST_OPEN) {
    // Tested before reading, so the record after the last allowed one is not fetched. With a
    // maximum of 2, the third call sets the end state and answers 0; a maximum of 0 ends at the
    // first call. Rejected records do not use up the maximum.
    if (mvMaxRecords >= 0 && mvRecordNumber >= mvMaxRecords) {
      mvState = QRX_ST_END;
      return 0;
    }
    // The primitive has already set the state to end or error, so it is not touched here.
    if (!getNextRecord2()) return 0;
    // Must come before the filter test, as the filter may refer to computed fields. The counter
    // still excludes this record: while the third one is tested it reads 2.
    updateComputedFields(QRX_CS_RECORD_READ);
    if (checkFilterConditions()) {
      countRecords(1);
      return 1;
    }
    // Fields that depend on earlier records see the rejected ones too.
    if (mvHasNonLocalCompFields) updateComputedFields(QRX_CS_RECORD_REJECTED);
  }
  return 0;
}

int QRXDataSourceInput::skipRecord(int32_t n) {
  if (mvState != QRX_ST_OPEN) return 0;
  // Nothing to skip counts as success, even when the maximum has been reached.
  if (n <= 0) return 1;
  if (mvMaxRecords >= 0 && mvRecordNumber >= mvMaxRecords) {
    mvState = QRX_ST_END;
    return 0;
  }
  // The counter is not clamped to the maximum: the next read reports the end.
  if (mvRecordFilter == nullptr && !mvHasNonLocalCompFields) {
    // The short way needs neither filter nor non-local fields, since the skipped records are not
    // evaluated at all. With a maximum of 10 and 8 delivered, skipping 5 sets the counter to 13
    // and answers 1, and the next read ends.
    if (!skipRecord2(n)) return 0;
    countRecords(n);
    return 1;
  }
  // Here n counts accepted records, each read in full. With a maximum of 10 and 8 delivered,
  // skipping 5 passes two and answers 0 on the third.
  int result = 1;
  for (int32_t i = 0; i < n && result; ++i) result = getNextRecord();
  return result;
}

short QRXDataSourceInput::rewind() {
  if (mvState != QRX_ST_OPEN && mvState != QRX_ST_END)
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2049, mvName != nullptr ? mvName : "");
  // Records start counting from zero again, so the maximum applies anew to each pass.
  mvRecordNumber = 0;
  updateComputedFields(QRX_CS_REWIND);
  return rewind2();
}

void QRXDataSourceInput::close() {
  // A second close does nothing, so the computed fields get one close event per opening.
  if (mvState != QRX_ST_OPEN && mvState != QRX_ST_END) return;
  // Sent while the data is still there; close2 releases it.
  updateComputedFields(QRX_CS_CLOSE);
  close2();
  mvState = QRX_ST_CLOSED;
}

void QRXDataSourceInput::addComputedField(QRXField* field) {
  if (field == nullptr) return;
  addTypedField(field);
  mvComputedFields->addAsLast(field);
  mvAllFields->addAsLast(field);
  // The flag is only ever set, and from then on skipRecord has to read every record.
  if (field->nonLocalCompField()) mvHasNonLocalCompFields = 1;
}

QRXField* QRXDataSourceInput::findComputedField(const char* name) const {
  return find(*mvComputedFields, name, anyType);
}

// The comparison subtracts so that it cannot overflow itself: at 2147483640 with n = 10, 10
// exceeds the remaining 7 and the counter becomes 2147483647.
void QRXDataSourceInput::countRecords(int32_t n) {
  // A scoring session can outlast the 32-bit counter: it stops at its
  // largest value instead of overflowing.
  mvRecordNumber = n > INT32_MAX - mvRecordNumber ? INT32_MAX : mvRecordNumber + n;
}

int QRXDataSourceInput::updateComputedFields(QRX_ComputationState state) {
  // Runs in the order of adding, so a computed field that uses another one has to be added after
  // it to see the value of the current record.
  for (int32_t i = 0; i < mvComputedFields->size(); ++i)
    (*mvComputedFields)[i]->updateComputedValue(state);
  return 1;
}

// --- free functions -----------------------------------------------------------------

short qrxOpen(QRXDataInput* source) { return source != nullptr ? source->open() : QRX_SEV_ERROR; }

int qrxGetNextRecord(QRXDataInput* source) {
  return source != nullptr ? source->getNextRecord() : 0;
}

QRX_State qrxGetState(QRXDataInput* source) {
  return source != nullptr ? source->getState() : QRX_ST_ERROR;
}

void qrxClose(QRXDataInput* source) {
  if (source != nullptr) source->close();
}

const char* qrxDataInputName(QRXDataInput* source) {
  return source != nullptr ? source->getName() : nullptr;
}

namespace {

// The kinds of constant an argument line can introduce.
enum class ConstantKind { none, number, text };

// The constant word after "C": kind and where its value starts.
ConstantKind constantOf(const char* line, bool numericOnly, const char*& value) {
  // Skips the "C". For "Ccont3.5" the word is "cont3.5" and value points at "3.5", inside the
  // caller's text. The words are matched as prefixes and are case-sensitive.
  const char* word = line + 1;
  if (std::strncmp(word, "cont", 4) == 0) {
    value = word + 4;
    return ConstantKind::number;
  }
  if (numericOnly) return ConstantKind::none;
  if (std::strncmp(word, "num", 3) == 0) {
    value = word + 3;
    return ConstantKind::number;
  }
  // One separator character stands between "cat" and the text; a line that
  // ends before it has no text.
  if (std::strncmp(word, "cat", 3) == 0 && word[3] != '\0') {
    value = word + 4;
    return ConstantKind::text;
  }
  return ConstantKind::none;
}

// The constant is freed when it cannot be kept.
QRXField* keepConstant(QRXField* constant, QRXArray<QRXField*>*& constants) {
  // Guards against a failure while the list is created or extended; once the list has the pointer,
  // the guard lets go.
  std::unique_ptr<QRXField> held(constant);
  if (constants == nullptr) constants = new QRXArray<QRXField*>(nullptr, 2);
  constants->addAsLast(constant);
  return held.release();
}

// A new constant for the line, or null.
QRXField* constantField(const char* line, bool numericOnly, QRXArray<QRXField*>*& constants) {
  const char* value = nullptr;
  switch (constantOf(line, numericOnly, value)) {
    case ConstantKind::number: {
      // Read as the C library reads a number: leading blanks skipped, the
      // longest number at the start taken, no error check.
      while (std::isspace(static_cast<unsigned char>(*value))) ++value;
      int valid;
      return keepConstant(new QRXNumericField(qrxStringToRealC(value, valid)), constants);
    }
    case ConstantKind::text:
      return keepConstant(new QRXCategoricalField(value), constants);
    default:
      return nullptr;
  }
}

}  // namespace

int qrxGetArgumentField(QRXDataInput* source, const char* text, QRXArray<QRXField*>*& constants,
                        QRXField*& field) {
  field = nullptr;
  if (text == nullptr || *text == '\0') return 0;
  // Needs no source, so constants work with a null one. The test is on the marker character only:
  // a field named "Cost" is reached by a line such as "FCost".
  if (*text == 'C') return answer(constantField(text, false, constants), field);
  if (source == nullptr) return 0;
  return source->getField(text + 1, field);
}

int qrxGetNumericField(QRXDataInput* source, const char* text, QRXArray<QRXField*>*& constants,
                       QRXNumericField*& field) {
  field = nullptr;
  if (text == nullptr || *text == '\0') return 0;
  // The cast holds because with numericOnly set constantField makes nothing but numeric fields;
  // null stays null.
  if (*text == 'C')
    return answer(static_cast<QRXNumericField*>(constantField(text, true, constants)), field);
  if (source == nullptr) return 0;
  return source->getNumericField(text + 1, field);
}
