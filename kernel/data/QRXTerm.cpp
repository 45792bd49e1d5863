/*
 * Evaluates the terms that compute a field's value, as a number or a text, from argument fields:
 * by function, rules, intervals, value mapping or normalisation. The shared base holds the
 * argument array and the list of owned fields; its eval first updates owned computed fields, then
 * lets the derived eval2 produce value and validity. Interval and mapping terms share a default
 * and a missing-map value from a common middle class. Constructors report through a status, and
 * readTerm hands out a term only when that status is not negative. Text results are borrowed
 * pointers, with one static empty text standing for none.
 */
#include "QRXTerm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <istream>
#include <memory>
#include <numeric>
#include <string>

#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXDValueMapping.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXFieldInternal.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXPredicate.h"
#include "QRXString.h"
#include "QRXTermText.h"

namespace {

// Recognised by its address: releaseValue never frees it, so it can be stored wherever an
// allocated text could be. It is shared, so nobody may write to it.
char gEmptyText[1] = {'\0'};

using qrxterm::OwnedText;

// --- values of the two result types --------------------------------------------

// A default or missing-map value from its text; 1 when present.
int valueFromText(const char* text, double& value) {
  if (text == nullptr) {
    value = QRX_MISSING_REAL;
    return 0;
  }
  // Text that does not parse, or parses to NaN, counts as absent.
  int valid = 0;
  value = qrxStringToRealC(text, valid);
  return valid != 0 && !std::isnan(value) ? 1 : 0;
}

// A result that is NaN is no number: not valid.
int resultValidity(int valid, double value) { return valid != 0 && !std::isnan(value) ? valid : 0; }
// The overload lets the template eval treat both result types alike; a text has no NaN to check.
int resultValidity(int valid, char* /*value*/) { return valid; }

int valueFromText(const char* text, char*& value) {
  // No text is the shared empty one: a term's start allocates nothing.
  if (text == nullptr) {
    value = gEmptyText;
    return 0;
  }
  const char* from = text;
  size_t n = std::strlen(from);
  while (n > 0 && from[n - 1] == ' ') --n;
  // Trailing spaces are dropped: "ab  " is stored as "ab" in three bytes. A text of spaces only
  // becomes an allocated empty text that counts as absent but still has to be released.
  value = new char[n + 1];
  std::memcpy(value, from, n);
  value[n] = '\0';
  return qrxIsNullOrOnlyBlanks(value) == 0 ? 1 : 0;
}

void releaseValue(double& value) { value = 0.0; }
// Leaves the shared empty text behind, so a second release does nothing and no dangling pointer
// remains if the next allocation throws.
void releaseValue(char*& value) {
  if (value != gEmptyText) delete[] value;
  value = gEmptyText;
}

// A result value as handed out: texts never as null.
double handOut(double value) { return value; }
char* handOut(char* value) { return value != nullptr ? value : gEmptyText; }

void deleteResults(QRXArray<double>* values) { delete values; }
void deleteResults(QRXArray<char*>* values) { qrxfield::deleteTexts(values); }
// Picks the matching deleteResults by element type, so that a copy still under construction is
// released properly when something throws.
struct ResultsDeleter {
  template <class T>
  void operator()(QRXArray<T>* values) const {
    deleteResults(values);
  }
};
template <class T>
using Results = std::unique_ptr<QRXArray<T>, ResultsDeleter>;

// Result arrays are copied; texts are duplicated, null entries stay null.
Results<double> copyResults(const QRXArray<double>& values) { return Results<double>(new QRXArray<double>(values)); }
Results<char*> copyResults(const QRXArray<char*>& values) {
  Results<char*> copy(new QRXArray<char*>(nullptr, values.size()));
  for (int32_t i = 0; i < values.size(); ++i) qrxfield::addCopy(*copy, values[i]);
  return copy;
}

// The text-valued mapping hands out the value field's dictionary text.
int32_t evalMapping(QRXDValueMapping* mapping, int32_t n, QRXField** fields, double& value) {
  return mapping->evalCurrentRecord(n, fields, value);
}
int32_t evalMapping(QRXDValueMapping* mapping, int32_t n, QRXField** fields, char*& value) {
  const char* text = nullptr;
  const int32_t index = mapping->evalCurrentRecord(n, fields, text);
  // The value is written only on a match; the caller decides what a negative index yields. The
  // text stays the dictionary's and must not be freed by the receiver.
  if (index >= 0) value = handOut(const_cast<char*>(text));
  return index;
}

}  // namespace

// --- QRXTerm -------------------------------------------------------------------------

template <>
const char* QRXTerm<double>::returnType() {
  return "QRXREAL";
}
template <>
const char* QRXTerm<char*>::returnType() {
  return "QRXCHAR*";
}
template <>
double QRXTerm<double>::defaultValue() {
  return 0.0;
}
template <>
char* QRXTerm<char*>::defaultValue() {
  return gEmptyText;
}
template <>
int QRXTerm<double>::isNumeric() {
  return 1;
}
template <>
int QRXTerm<char*>::isNumeric() {
  return 0;
}

// Deletes the owned fields but only the pointer array of the arguments; fields that are not owned
// outlive the term. Derived destructors have run by now, so they could still use the arguments.
template <class T>
QRXTerm<T>::~QRXTerm() {
  if (mvOwnedFields != nullptr) {
    for (int32_t i = 0; i < mvOwnedFields->size(); ++i) delete (*mvOwnedFields)[i];
    delete mvOwnedFields;
  }
  delete[] mvArguments;
}

// Owned computed fields are brought up to date first, in list order, because eval2 may read them
// as arguments. A NaN result stays in value but is returned as not valid.
template <class T>
int QRXTerm<T>::eval(T& value, QRX_ComputationState state) {
  if (mvOwnedFields != nullptr) {
    QRXField** owned = mvOwnedFields->array();
    const int32_t n = mvOwnedFields->size();
    for (int32_t i = 0; i < n; ++i) {
      if (owned[i]->isComputedFunction()) owned[i]->updateComputedValue(state);
    }
  }
  const int valid = eval2(value, state);
  return resultValidity(valid, value);
}

// The caller gets a new array to delete, not the fields in it; null when there are no arguments.
template <class T>
QRXArray<QRXField*>* QRXTerm<T>::getAllFields() const {
  if (mvNbArguments == 0) return nullptr;
  QRXArray<QRXField*>* all = new QRXArray<QRXField*>(nullptr, mvNbArguments);
  for (int32_t i = 0; i < mvNbArguments; ++i) all->addAsLast(mvArguments[i]);
  return all;
}

// An owned computed field is replaced by the fields its own description refers to. With arguments
// a and b, where b is owned and computed from c, the result is a and c. Owned fields that are not
// computed add nothing. The caller deletes the array; null stands for an empty result.
template <class T>
QRXArray<QRXField*>* QRXTerm<T>::getReferencedFields() const {
  std::unique_ptr<QRXArray<QRXField*>> referenced(new QRXArray<QRXField*>(nullptr, 2));
  for (int32_t i = 0; i < mvNbArguments; ++i) {
    if (!isOwned(mvArguments[i])) referenced->addAsLast(mvArguments[i]);
  }
  const int32_t nbOwned = mvOwnedFields != nullptr ? mvOwnedFields->size() : 0;
  for (int32_t i = 0; i < nbOwned; ++i) {
    QRXField* field = (*mvOwnedFields)[i];
    if (!field->isComputedFunction() || field->getFieldDescr() == nullptr) continue;
    std::unique_ptr<QRXArray<QRXField*>> inner(field->getFieldDescr()->getReferencedFields());
    if (inner) referenced->append(*inner);
  }
  if (referenced->size() == 0) return nullptr;
  return referenced.release();
}

template <class T>
int QRXTerm<T>::isOwned(const QRXField* field) const {
  return mvOwnedFields != nullptr && mvOwnedFields->find(const_cast<QRXField*>(field)) >= 0;
}

// Takes or gives up ownership of the first argument with that name and returns it, or null if
// there is none. After giving up, the term no longer deletes the field, though it remains an
// argument.
template <class T>
QRXField* QRXTerm<T>::ownField(const char* name, int own) {
  if (name == nullptr) return nullptr;
  QRXField* found = nullptr;
  for (int32_t i = 0; i < mvNbArguments && found == nullptr; ++i) {
    const char* argName = mvArguments[i]->getName();
    if (argName != nullptr && std::strcmp(argName, name) == 0) found = mvArguments[i];
  }
  if (found == nullptr) return nullptr;
  if (own != 0) {
    if (mvOwnedFields == nullptr) mvOwnedFields = new QRXArray<QRXField*>(nullptr, 2);
    mvOwnedFields->insert(found);
  } else if (mvOwnedFields != nullptr) {
    const int32_t at = mvOwnedFields->find(found);
    if (at >= 0) mvOwnedFields->removeAtPosition(at);
    // An empty list goes back to null, the state in which evaluation skips the update of owned
    // fields.
    if (mvOwnedFields->size() == 0) {
      delete mvOwnedFields;
      mvOwnedFields = nullptr;
    }
  }
  return found;
}

// Null entries are dropped and later fields move up: a, null, b becomes two arguments, a and b.
// Counting first gives the exact array size.
template <class T>
void QRXTerm<T>::setArguments(const QRXArray<QRXField*>* fields) {
  const int32_t given = fields != nullptr ? fields->size() : 0;
  int32_t n = 0;
  for (int32_t i = 0; i < given; ++i) {
    if ((*fields)[i] != nullptr) ++n;
  }
  QRXField** arguments = n > 0 ? new QRXField*[n] : nullptr;
  int32_t k = 0;
  for (int32_t i = 0; i < given; ++i) {
    if ((*fields)[i] != nullptr) arguments[k++] = (*fields)[i];
  }
  setArguments(arguments, n);
}

// Flags go by position in the given list, nulls included, not by argument number; so owned needs
// an entry for each position holding a field. Fields owned before stay in the list.
template <class T>
void QRXTerm<T>::ownFlagged(const QRXArray<QRXField*>* fields, const QRXArray<int>* owned) {
  if (fields == nullptr || owned == nullptr) return;
  // The new list is made whole before it replaces the old one.
  std::unique_ptr<QRXArray<QRXField*>> taken;
  for (int32_t i = 0; i < fields->size(); ++i) {
    QRXField* field = (*fields)[i];
    if (field == nullptr || (*owned)[i] == 0) continue;
    if (!taken) {
      taken.reset(mvOwnedFields != nullptr ? new QRXArray<QRXField*>(*mvOwnedFields)
                                           : new QRXArray<QRXField*>(nullptr, 2));
    }
    taken->insert(field);
  }
  if (!taken) return;
  // Only the old list goes; its fields live on in the new one.
  delete mvOwnedFields;
  mvOwnedFields = taken.release();
}

// Takes over an array made with new[], which must not be the current one, as that is deleted
// first. A null array sets the count to 0 whatever n says.
template <class T>
void QRXTerm<T>::setArguments(QRXField** fields, int32_t n) {
  delete[] mvArguments;
  mvArguments = fields;
  mvNbArguments = fields != nullptr ? n : 0;
}

// The leading keyword chooses the class, whose constructor reads the rest of the stream. On a
// negative status the half-made term is deleted and term stays null.
template <class T>
short QRXTerm<T>::readTerm(std::istream& in, const char* fieldName, QRX_FieldType fieldType,
                           QRX_Cardinality cardinality, QRXDataInput* input, QRXTerm<T>*& term) {
  static const char* const kKeywords[] = {"function", "rules", "discr", "value"};
  // Keywords and kinds pair up by position: "discr" gives 2, the interval term. A new keyword
  // needs an entry in both arrays, the count passed to checkTokens and a case below.
  static const int32_t kKinds[] = {0, 1, 2, 3};
  term = nullptr;
  int32_t kind = -1;
  if (QRXBuffer::checkTokens(in, 4, kKeywords, kKinds, kind, QRX_SEV_ERROR) == 0) {
    return QRX_SEV_ERROR;
  }
  short status = 0;
  std::unique_ptr<QRXTerm<T>> made;
  switch (kind) {
    case 0:
      made.reset(new QRXFunctionTerm<T>(status, in, input));
      break;
    case 1:
      made.reset(new QRXRulesTerm<T>(status, in, input));
      break;
    case 2:
      made.reset(new QRXDiscrTerm<T>(status, in, fieldName, fieldType, cardinality, input));
      break;
    default:
      made.reset(new QRXValueMappingTerm<T>(status, in, fieldName, fieldType, cardinality, input));
      break;
  }
  if (status >= 0) term = made.release();
  return status;
}

// --- QRXFunctionTerm -------------------------------------------------------------------

template <class T>
QRXFunctionTerm<T>::QRXFunctionTerm(short& status, std::istream& in, QRXDataInput* input) {
  // The order in the stream is fixed: function name, number of arguments, then the arguments.
  const std::string name = qrxterm::readTokenText(in);
  int32_t n = 0;
  std::string countText;
  // The count is kept as text too, so that the message can show what was actually read.
  if (qrxterm::readCount(in, n, countText) == 0 || n < 0) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2076, name.c_str(), countText.c_str());
    return;
  }
  QRXField** arguments = nullptr;
  status = qrxterm::readArgumentFields(in, input, n, this->mvOwnedFields, arguments);
  if (status < 0) return;
  this->setArguments(arguments, n);
  status = initialize(name.c_str());
}

template <class T>
QRXFunctionTerm<T>::QRXFunctionTerm(short& status, const char* functionName,
                                    const QRXArray<QRXField*>* fields, const QRXArray<int>* owned) {
  this->setArguments(fields);
  status = initialize(functionName);
  // Ownership comes last: if an exception leaves the constructor earlier, the flagged fields still
  // belong to the caller. An error status from initialize does not prevent the takeover.
  this->ownFlagged(fields, owned);
}

// A function with a context gets one closing call, whose result is dropped. This must happen here,
// before the base destructor deletes the owned fields and the argument array passed along.
template <class T>
QRXFunctionTerm<T>::~QRXFunctionTerm() {
  if (mvContext != nullptr && mvFunction != nullptr) {
    T result = T();
    mvFunction(this->mvArguments, this->mvNbArguments, QRX_CS_CLOSE, result, this->mvFieldWidth,
               mvContext);
  }
}

// Looks the function up among those of result type T, then checks its signature against the
// arguments, so these must be set beforehand. An unknown name is reported together with the
// expected return type.
template <class T>
short QRXFunctionTerm<T>::initialize(const char* functionName) {
  const QRXFunction<T>* function = QRXFunction<T>::get(functionName);
  if (function == nullptr) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2019, functionName, this->returnType());
  }
  mvFunction = function->getFunction();
  if (!function->isLocal()) this->setNonLocalCompField(1);
  return QRXExtendedFieldType::checkSignature(function->getName(), this->mvArguments,
                                              this->mvNbArguments, function->getSignature(),
                                              function->getNbOfArguments());
}

template <class T>
int QRXFunctionTerm<T>::eval2(T& value, QRX_ComputationState state) {
  // Without a function the result is not valid and value is left untouched.
  if (mvFunction == nullptr) return 0;
  return mvFunction(this->mvArguments, this->mvNbArguments, state, value, this->mvFieldWidth,
                    mvContext);
}

// --- QRXRulesTerm ---------------------------------------------------------------------------

template <class T>
QRXRulesTerm<T>::QRXRulesTerm(short& status, std::istream& /*in*/, QRXDataInput* /*input*/) {
  status = 0;
}

template <class T>
QRXRulesTerm<T>::~QRXRulesTerm() {
  for (Rule& rule : mvRules) delete rule.condition;
}

// Rules are tried in order and the first whose condition holds decides; its routine supplies value
// and validity. When none holds, value is left as it was and the result is not valid.
template <class T>
int QRXRulesTerm<T>::eval2(T& value, QRX_ComputationState /*state*/) {
  for (Rule& rule : mvRules) {
    if (rule.condition != nullptr && rule.condition->eval() != 0) {
      return rule.routine(this->mvArguments, this->mvNbArguments, value, this->mvFieldWidth);
    }
  }
  return 0;
}

// --- QRXMappedTerm ---------------------------------------------------------------------------

template <class T>
QRXMappedTerm<T>::QRXMappedTerm()
    : mvDefault(this->defaultValue()), mvMissingMap(this->defaultValue()) {
  // The setters release the old value first, so the members need a releasable start value from the
  // initialiser list. With null text the number becomes the missing value and the text the shared
  // empty one, both marked absent.
  setDefaultValue(nullptr);
  setMissingMapValue(nullptr);
}

template <class T>
QRXMappedTerm<T>::~QRXMappedTerm() {
  deleteDefaultAndMissingMapValues();
}

// A text is handed out as the term's own pointer: it must not be freed and ends with the next
// setDefaultValue. The value is written even when 0 is returned.
template <class T>
int QRXMappedTerm<T>::getDefaultValue(T* value) const {
  if (value != nullptr) *value = mvDefault;
  return mvDefaultPresent;
}

template <class T>
int QRXMappedTerm<T>::getMissingMapValue(T* value) const {
  if (value != nullptr) *value = mvMissingMap;
  return mvMissingMapPresent;
}

// The old value is released before the new text is read, so text must not point to the current
// default.
template <class T>
void QRXMappedTerm<T>::setDefaultValue(const char* text) {
  releaseValue(mvDefault);
  mvDefaultPresent = valueFromText(text, mvDefault);
}

template <class T>
void QRXMappedTerm<T>::setMissingMapValue(const char* text) {
  releaseValue(mvMissingMap);
  mvMissingMapPresent = valueFromText(text, mvMissingMap);
}

template <class T>
void QRXMappedTerm<T>::deleteDefaultAndMissingMapValues() {
  releaseValue(mvDefault);
  releaseValue(mvMissingMap);
  mvDefaultPresent = 0;
  mvMissingMapPresent = 0;
}

// Without a missing-map value the type's neutral value is returned, 0.0 or the empty text, as not
// valid.
template <class T>
int QRXMappedTerm<T>::missingMapResult(T& value) const {
  if (mvMissingMapPresent) {
    value = mvMissingMap;
    return 1;
  }
  value = this->defaultValue();
  return 0;
}

// --- QRXDiscrTerm ----------------------------------------------------------------------------

namespace {
QRXDRange emptyRange() {
  short status = 0;
  return QRXDRange(status, nullptr);
}
}  // namespace

// Overlapping intervals are refused because a number could then belong to two results. The results
// are matched to the intervals by position, so values and validities need an entry for each
// interval.
template <class T>
QRXDiscrTerm<T>::QRXDiscrTerm(short& status, QRXNumericField* field, const char* defaultText,
                              const char* missingText, const QRXArray<QRXDInterval>* intervals,
                              const QRXArray<T>* resultValues,
                              const QRXArray<int>* resultValidities)
    : mvRange(status, intervals) {
  if (field == nullptr) {
    status = QRX_SEV_ERROR;
    return;
  }
  if (mvRange.overlap()) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2554, field->getName());
    return;
  }
  status = 0;
  QRXField** arguments = new QRXField*[1];
  arguments[0] = field;
  this->setArguments(arguments, 1);
  this->setDefaultValue(defaultText);
  this->setMissingMapValue(missingText);
  // Last: what the bases hold they free when a constructor throws, this
  // term's own results it would not.
  initResultValues(resultValues, resultValidities);
}

template <class T>
QRXDiscrTerm<T>::QRXDiscrTerm(short& status, std::istream& /*in*/, const char* /*fieldName*/,
                              QRX_FieldType /*fieldType*/, QRX_Cardinality /*cardinality*/,
                              QRXDataInput* /*input*/)
    : mvRange(emptyRange()) {
  status = 0;
  initResultValues(nullptr, nullptr);
}

template <class T>
QRXDiscrTerm<T>::~QRXDiscrTerm() {
  deleteResultValues();
}

// Both copies are complete before the old arrays go, so an exception leaves the previous results
// in place. Null inputs give empty arrays.
template <class T>
void QRXDiscrTerm<T>::initResultValues(const QRXArray<T>* values, const QRXArray<int>* validities) {
  Results<T> results(values != nullptr ? copyResults(*values) : Results<T>(new QRXArray<T>(T(), 2)));
  std::unique_ptr<QRXArray<int>> valid(validities != nullptr ? new QRXArray<int>(*validities)
                                                             : new QRXArray<int>(0, 2));
  deleteResultValues();
  mvResultValues = results.release();
  mvResultValidities = valid.release();
}

template <class T>
void QRXDiscrTerm<T>::deleteResultValues() {
  deleteResults(mvResultValues);
  mvResultValues = nullptr;
  delete mvResultValidities;
  mvResultValidities = nullptr;
}

template <class T>
int QRXDiscrTerm<T>::eval2(T& value, QRX_ComputationState state) {
  // Outside a record read no argument is looked at; the result is 0.0 or a null text and counts as
  // valid.
  if (state != QRX_CS_RECORD_READ) {
    value = T();
    return 1;
  }
  // A constructor that stopped early set no arguments, so this test ends the evaluation before the
  // result arrays are indexed.
  if (this->mvNbArguments == 0) {
    value = this->defaultValue();
    return 0;
  }
  double x = 0.0;
  // A missing or NaN argument takes the missing-map value, not the default, which is kept for
  // numbers outside the intervals.
  if (this->mvArguments[0]->getRealValue(x) == 0 || std::isnan(x)) {
    return this->missingMapResult(value);
  }
  const int32_t index = mvRange.getIndexForValue(x);
  // One index serves both arrays: with intervals 0 to 10 and 10 to 20, the argument 15 gives index
  // 1 and so the second value and second validity. A match may therefore be not valid, and the
  // default does not step in.
  if (index >= 0) {
    value = handOut((*mvResultValues)[index]);
    return (*mvResultValidities)[index];
  }
  if (this->mvDefaultPresent) {
    value = this->mvDefault;
    return 1;
  }
  value = this->defaultValue();
  return 0;
}

// --- QRXValueMappingTerm -------------------------------------------------------------------

template <class T>
QRXValueMappingTerm<T>::QRXValueMappingTerm(short& status, QRXDValueMapping* mapping,
                                            const char* defaultText, const char* missingText,
                                            const QRXArray<QRXField*>* fields,
                                            const QRXArray<int>* owned)
    : mvMapping(mapping) {
  this->setDefaultValue(defaultText);
  this->setMissingMapValue(missingText);
  this->setArguments(fields);
  // bind compares the mapping with the arguments, so they are set before it. The mapping belongs
  // to the term even if binding fails.
  status = bind(mapping);
  this->ownFlagged(fields, owned);
}

template <class T>
short QRXValueMappingTerm<T>::bind(QRXDValueMapping* mapping) {
  if (mapping == nullptr) return QRX_SEV_ERROR;
  // A mapping that was not built has no fields to compare: initialize
  // reports it.
  if (mapping->getStatus() < 0) return mapping->initialize(mapping->getName());
  const int32_t expected = mapping->getNbOfArgumentFields();
  const int32_t given = this->mvNbArguments;
  if (given < expected) {
    // Names the mapping's field for the last argument given: with three fields expected and one
    // argument, that is field 0. Without arguments there is no field to name.
    const QRXField* last = given > 0 ? mapping->getArgumentField(given - 1) : nullptr;
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2022, nullptr, mapping->getName(),
                             last != nullptr ? last->getName() : nullptr);
  }
  // Arguments beyond the mapping's would silently take no part in the look-up.
  if (given > expected) {
    // The argument at position expected is the first surplus one: with two expected and three
    // given, index 2.
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2022, this->mvArguments[expected]->getName(),
                             mapping->getName(), nullptr);
  }
  // The counts are equal from here on, so index i is within range on both sides; arguments pair
  // with the mapping's fields by position.
  for (int32_t i = 0; i < given; ++i) {
    const QRXField* argument = this->mvArguments[i];
    const QRXField* mapped = mapping->getArgumentField(i);
    if (argument->getDataType() != mapped->getDataType()) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2022, argument->getName(), mapping->getName(),
                               mapped->getName());
    }
  }
  const QRXField* valueField = mapping->getValueField();
  // Both flags are reduced to true or false before comparing, since different non-zero values mean
  // the same. A numeric value field fits only a number term, any other only a text term.
  if ((valueField->isNumeric() != 0) != (this->isNumeric() != 0)) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2022, nullptr, mapping->getName(),
                             valueField->getName());
  }
  return mapping->initialize(mapping->getName());
}

// Takes one line as the mapping's name and always fails with message 2016, so readTerm returns no
// term for this keyword.
template <class T>
QRXValueMappingTerm<T>::QRXValueMappingTerm(short& status, std::istream& in,
                                            const char* /*fieldName*/, QRX_FieldType /*fieldType*/,
                                            QRX_Cardinality /*cardinality*/,
                                            QRXDataInput* /*input*/) {
  char* raw = nullptr;
  QRXBuffer::getLine(in, raw, 1, 1);
  OwnedText name(raw);
  status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2016, name ? name.get() : "");
}

template <class T>
QRXValueMappingTerm<T>::~QRXValueMappingTerm() {
  delete mvMapping;
}

template <class T>
int QRXValueMappingTerm<T>::eval2(T& value, QRX_ComputationState state) {
  if (state != QRX_CS_RECORD_READ) {
    value = T();
    return 1;
  }
  // One argument without a valid value is enough for the missing-map result; the mapping is not
  // consulted then.
  for (int32_t i = 0; i < this->mvNbArguments; ++i) {
    if (this->mvArguments[i]->isValidValue() == 0) return this->missingMapResult(value);
  }
  if (mvMapping == nullptr) {
    value = this->defaultValue();
    return 0;
  }
  const int32_t index = evalMapping(mvMapping, this->mvNbArguments, this->mvArguments, value);
  if (index >= 0) return 1;
  // Only a missing entry brings in the default. Any other negative index gives the type's neutral
  // value as not valid, even if a default is present.
  if (index == QRX_VMP_NO_ENTRY) {
    if (!this->mvDefaultPresent) return 0;
    value = this->mvDefault;
    return 1;
  }
  value = this->defaultValue();
  return 0;
}

// --- QRXNormTerm<double> ----------------------------------------------------------------------

QRXNormTerm<double>::QRXNormTerm(short& status, QRXNormMethod method, QRXNumericField* field,
                                 const QRXArray<double>* inputValues,
                                 const QRXArray<double>* normalisedValues, double defaultValue)
    : mvMethod(method), mvDefault(defaultValue) {
  // The status stays an error until the checks have passed. Linear interpolation needs two points,
  // as linear reads a segment's start and end. normalisedValues must be at least as long as
  // inputValues.
  status = QRX_SEV_ERROR;
  if (field == nullptr || inputValues == nullptr || normalisedValues == nullptr) return;
  const int32_t n = inputValues->size();
  if (method == QRX_NORM_PIECEWISE_LINEAR && n < 2) return;
  status = 0;
  QRXField** arguments = new QRXField*[1];
  arguments[0] = field;
  setArguments(arguments, 1);
  mvNumber = field;
  for (int32_t i = 0; i < n; ++i) {
    mvInputs.push_back((*inputValues)[i]);
    mvNormalised.push_back((*normalisedValues)[i]);
  }
  // Both methods search ascending inputs. The indicator method keeps the given order, so the first
  // equal input wins.
  if (method == QRX_NORM_THERMOMETER || method == QRX_NORM_PIECEWISE_LINEAR) sortPairs(mvInputs);
}

QRXNormTerm<double>::QRXNormTerm(short& status, QRXNormMethod method, QRXCategoricalField* field,
                                 const QRXArray<char*>* inputValues,
                                 const QRXArray<double>* normalisedValues, double defaultValue)
    : mvMethod(method), mvDefault(defaultValue), mvCategorical(1) {
  status = QRX_SEV_ERROR;
  if (field == nullptr || inputValues == nullptr || normalisedValues == nullptr) return;
  // Categories have no distances between them, so there is nothing to interpolate.
  if (method == QRX_NORM_PIECEWISE_LINEAR) return;
  status = 0;
  QRXField** arguments = new QRXField*[1];
  arguments[0] = field;
  setArguments(arguments, 1);
  const int32_t n = inputValues->size();
  for (int32_t i = 0; i < n; ++i) mvNormalised.push_back((*normalisedValues)[i]);
  if (method != QRX_NORM_THERMOMETER) {
    for (int32_t i = 0; i < n; ++i) {
      const char* text = (*inputValues)[i];
      mvTexts.emplace_back(text != nullptr ? text : "");
    }
    return;
  }
  std::unique_ptr<QRXArray<char*>> known(field->getAllStringValues());
  const int32_t nbKnown = known ? known->size() : 0;
  for (int32_t i = 0; i < n; ++i) {
    const char* text = (*inputValues)[i];
    // Texts become positions among the field's known values; an unknown or null text gets the
    // position after the last. With known values low, mid, high, the inputs high, low, other
    // become 2, 0, 3 and are sorted to 0, 2, 3.
    int32_t index = nbKnown;
    for (int32_t k = 0; k < nbKnown && text != nullptr; ++k) {
      if ((*known)[k] != nullptr && std::strcmp((*known)[k], text) == 0) {
        index = k;
        break;
      }
    }
    mvInputs.push_back(index);
  }
  // The texts in the returned array are this constructor's to free; the unique_ptr deletes only
  // the array.
  for (int32_t k = 0; k < nbKnown; ++k) delete[](*known)[k];
  sortPairs(mvInputs);
}

QRXNormTerm<double>::~QRXNormTerm() = default;

// Sorts positions instead of values so that keys and normalised values stay paired: keys 5, 1, 3
// give the order 1, 2, 0. Equal keys keep their given order, so the thermometer search from the
// top finds the last one given. Keys must not be NaN, which has no place in the ordering.
void QRXNormTerm<double>::sortPairs(std::vector<double>& keys) {
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<double> sortedKeys;
  std::vector<double> sortedNorm;
  for (size_t i : order) {
    sortedKeys.push_back(keys[i]);
    sortedNorm.push_back(mvNormalised[i]);
  }
  keys.swap(sortedKeys);
  mvNormalised.swap(sortedNorm);
}

// Finds the segment by its upper point i; numbers outside the inputs extend the first or last
// segment. With inputs 0, 10, 20 and results 0, 1, 3, the argument 15 gives 1 + 0.5 * 2 = 2, and
// 25 gives 1 + 1.5 * 2 = 4. Needs at least two ascending inputs.
inline double QRXNormTerm<double>::linear(double x) const {
  const size_t n = mvInputs.size();
  size_t i = n - 1;
  for (size_t k = 1; k + 1 < n; ++k) {
    if (x < mvInputs[k]) {
      i = k;
      break;
    }
  }
  const double x0 = mvInputs[i - 1];
  const double x1 = mvInputs[i];
  // A segment of length zero has no slope: the point on x's side holds.
  if (x1 == x0) return x < x1 ? mvNormalised[i - 1] : mvNormalised[i];
  return mvNormalised[i - 1] + (x - x0) / (x1 - x0) * (mvNormalised[i] - mvNormalised[i - 1]);
}

// Without owned fields there is nothing to update, so the base eval is bypassed; the NaN check is
// repeated here to keep the same rule.
int QRXNormTerm<double>::eval(double& value, QRX_ComputationState state) {
  if (mvOwnedFields != nullptr) return QRXTerm<double>::eval(value, state);
  const int valid = normalise(value, state);
  return valid != 0 && !std::isnan(value) ? valid : 0;
}

int QRXNormTerm<double>::eval2(double& value, QRX_ComputationState state) {
  return normalise(value, state);
}

inline int QRXNormTerm<double>::normalise(double& value, QRX_ComputationState state) const {
  if (state != QRX_CS_RECORD_READ) return 1;
  // Set first, so that the default is what remains for an invalid argument (returned as not valid)
  // and for an argument without a match (returned as valid).
  value = mvDefault;
  QRXField* argument = mvNbArguments > 0 ? mvArguments[0] : nullptr;
  if (argument == nullptr || argument->isValidValue() == 0) return 0;
  // A numeric argument's value is read once per record.
  const double real = mvCategorical ? 0.0 : mvNumber->getRealValue();
  if (!mvCategorical && std::isnan(real)) return 0;
  const size_t n = mvNormalised.size();
  switch (mvMethod) {
    case QRX_NORM_PIECEWISE_LINEAR:
      value = linear(real);
      return 1;
    case QRX_NORM_THERMOMETER: {
      // The inputs are ascending: the greatest one not above the argument.
      const double x = mvCategorical ? static_cast<double>(argument->getIndexValue()) : real;
      // The test decrements, so the unsigned index runs from n - 1 down to 0 without wrapping.
      // With inputs 0, 10, 20 the argument 15 takes the second result; -1 finds none and keeps the
      // default.
      for (size_t c = n; c-- > 0;) {
        if (mvInputs[c] <= x) {
          value = mvNormalised[c];
          break;
        }
      }
      return 1;
    }
    case QRX_NORM_INDICATOR:
      if (mvCategorical) {
        const char* text = argument->getStringValue();
        // A null text compares as empty, just as the constructor stored null inputs.
        if (text == nullptr) text = "";
        for (size_t c = 0; c < n; ++c) {
          if (mvTexts[c] == text) {
            value = mvNormalised[c];
            break;
          }
        }
      } else {
        for (size_t c = 0; c < n; ++c) {
          // The comparison is exact, without tolerance.
          if (mvInputs[c] == real) {
            value = mvNormalised[c];
            break;
          }
        }
      }
      return 1;
    default:
      return 0;
  }
}

// The template members are defined in this source file, so other sources can link only the types
// instantiated here. A further result type also needs its own helper overloads and specialisations
// above.
template class QRXTerm<double>;
template class QRXTerm<char*>;
template class QRXFunctionTerm<double>;
template class QRXFunctionTerm<char*>;
template class QRXRulesTerm<double>;
template class QRXRulesTerm<char*>;
template class QRXMappedTerm<double>;
template class QRXMappedTerm<char*>;
template class QRXDiscrTerm<double>;
template class QRXDiscrTerm<char*>;
template class QRXValueMappingTerm<double>;
template class QRXValueMappingTerm<char*>;
