/*
 * Turns a record source into a table that gives, for a combination of argument values, the index
 * of a value in the value field's dictionary. The constructor binds the fields, initialize reads
 * the source twice to number and then store the combinations, and both evaluations go through the
 * same position calculation. With more than one argument field a dictionary turns the combined
 * number into a dense table position, since the number itself can be far larger than the row
 * count. The free functions forward to a mapping after a null check.
 */
#include "QRXDValueMapping.h"

#include <charconv>
#include <cstdint>

#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXHashTable.h"
#include "QRXMsg.h"

QRXDValueMapping::QRXDValueMapping(short& status, QRXDataSourceInput* input,
                                   const QRXArray<QRXString>* argumentFieldNames,
                                   const QRXString& valueFieldName)
    : mvInput(input) {
  // The status and mvStatus stay at an error until the last lines, so an early return leaves a
  // mapping that initialize refuses. The input is already owned by then and goes with the
  // destructor.
  status = QRX_SEV_ERROR;
  if (input == nullptr) return;
  const int32_t n = argumentFieldNames != nullptr ? argumentFieldNames->size() : 0;
  mvArgumentFields = new QRXArray<QRXField*>(nullptr, n);
  for (int32_t i = 0; i < n; ++i) {
    const char* name = (*argumentFieldNames)[i].c_str();
    QRXField* field = nullptr;
    if (input->getField(name, field) == 0) {
      status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2009, input->getName(), name);
      return;
    }
    mvArgumentFields->addAsLast(field);
  }
  if (input->getField(valueFieldName.c_str(), mvValueField) == 0) {
    status =
        QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2009, input->getName(), valueFieldName.c_str());
    return;
  }
  status = 0;
  mvStatus = 0;
}

QRXDValueMapping::~QRXDValueMapping() {
  delete mvCombinations;
  delete mvValueIndices;
  delete mvCardinalities;
  // Deletes the list only; the fields in it belong to the input.
  delete mvArgumentFields;
  delete mvInput;
}

const char* QRXDValueMapping::getName() const {
  return mvInput != nullptr ? mvInput->getName() : nullptr;
}

void QRXDValueMapping::get(QRXDataInput*& input, QRXArray<QRXField*>*& argumentFields,
                           QRXField*& valueField) const {
  input = mvInput;
  argumentFields = mvArgumentFields;
  valueField = mvValueField;
}

int32_t QRXDValueMapping::getNbOfArgumentFields() const {
  return mvArgumentFields != nullptr ? mvArgumentFields->size() : 0;
}

QRXField* QRXDValueMapping::getArgumentField(int32_t i) const {
  return mvArgumentFields != nullptr ? (*mvArgumentFields)[i] : nullptr;
}

short QRXDValueMapping::initialize(const char* name) {
  // A failed open or rewind leaves mvInitialized at 0, so a later call starts over instead of
  // answering 1.
  if (mvInitialized) return 1;
  if (mvStatus < 0) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2121, name);

  mvInput->allValuesAreValid(0);
  if (mvInput->open() < 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2029, mvInput->getName(), name);
  }
  const int32_t n = getNbOfArgumentFields();
  // First pass: the argument fields learn their values.
  while (mvInput->getNextRecord() != 0) {
    for (int32_t i = 0; i < n; ++i) (*mvArgumentFields)[i]->getIndexValue();
  }
  const short rewound = mvInput->rewind();
  if (rewound < 0) {
    mvInput->close();
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2122, mvInput->getName(), name);
  }

  mvCardinalities = new QRXArray<int32_t>(0, n);
  for (int32_t i = 0; i < n; ++i) {
    QRXField* field = (*mvArgumentFields)[i];
    // With three known values the digits 0 to 2 are theirs and 3 stands for anything else, which
    // makes the cardinality 4. The second pass needs these numbers for its positions.
    mvCardinalities->addAsLast(field->getNbValues() + 1);
    field->closeValueRange();
  }
  mvValueIndices = new QRXArray<int32_t>(QRX_VMP_NO_ENTRY, mvValueField->getNbValues());
  if (n > 1) mvCombinations = new QRXHashTable(10, 0.6);
  // Has to be set before the second pass: indexOfAllArgValues answers -1 until then, and the rows
  // would be skipped.
  mvInitialized = 1;

  // Second pass: each row's value index at its combination's position; a
  // later row with the same combination wins.
  QRXField** fields = mvArgumentFields->array();
  char key[24];
  while (mvInput->getNextRecord() != 0) {
    // A row whose argument has no index is stored under the last digit, the place an unknown value
    // reaches in a later look-up. Without argument fields the position is 0 for each row, so the
    // last row decides.
    int64_t position = indexOfAllArgValues(n, fields);
    if (n > 1 && position >= 0) position = mvCombinations->convert(combinationKey(position, key));
    if (position < 0 || position > INT32_MAX) continue;
    mvValueIndices->replaceAtPosition(static_cast<int32_t>(position),
                                      mvValueField->getIndexValue());
  }
  mvInput->close();
  return rewound;
}

int64_t QRXDValueMapping::indexOfAllArgValues(int32_t count, QRXField** fields) {
  if (!mvInitialized || count != getNbOfArgumentFields() || (count > 0 && fields == nullptr)) {
    return -1;
  }
  // Unsigned arithmetic: a product of cardinalities beyond 64 bits wraps
  // instead of overflowing.
  uint64_t combined = 0;
  // With cardinalities 3 and 4 the digits 1 and 2 give 1 * 4 + 2 = 6. An unknown first value takes
  // the digit 2 and gives 2 * 4 + 2 = 10, which no pair of known values shares.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t cardinality = (*mvCardinalities)[i];
    // Looks up the current value of the caller's field in the mapping's own dictionary, because
    // the caller's field may number its values differently.
    int32_t digit = (*mvArgumentFields)[i]->getIndexValue(fields[i]);
    if (digit < 0) digit = cardinality - 1;
    combined = combined * static_cast<uint64_t>(static_cast<int64_t>(cardinality)) +
               static_cast<uint64_t>(static_cast<int64_t>(digit));
  }
  return static_cast<int64_t>(combined);
}

const char* QRXDValueMapping::combinationKey(int64_t combined, char (&buffer)[24]) {
  // A signed 64-bit number has at most 20 characters, so the text fits and the byte held back is
  // there for the terminator.
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer - 1, combined);
  *r.ptr = '\0';
  return buffer;
}

int64_t QRXDValueMapping::tablePosition(int32_t count, QRXField** fields) {
  const int64_t combined = indexOfAllArgValues(count, fields);
  // With one argument field the digit is the position itself, as in initialize; -1 is passed on
  // before a key is made from it.
  if (count <= 1 || combined < 0) return combined;
  char key[24];
  // Uses lookup where initialize uses convert, so that a question does not number a new
  // combination.
  return mvCombinations->lookup(combinationKey(combined, key));
}

int32_t QRXDValueMapping::evalCurrentRecord(int32_t count, QRXField** fields, double& value) {
  const int64_t position = tablePosition(count, fields);
  if (position < 0 || position > INT32_MAX) return QRX_VMP_NO_ENTRY;
  const int32_t index = (*mvValueIndices)[static_cast<int32_t>(position)];
  const QRXHashTable* values = mvValueField->getHashTable();
  // A negative index leaves the caller's value as it was, so the caller has to test the result
  // before using it.
  if (index >= 0 && values != nullptr) values->originalValue(index, value);
  return index;
}

int32_t QRXDValueMapping::evalCurrentRecord(int32_t count, QRXField** fields, const char*& value) {
  const int64_t position = tablePosition(count, fields);
  if (position < 0 || position > INT32_MAX) return QRX_VMP_NO_ENTRY;
  const int32_t index = (*mvValueIndices)[static_cast<int32_t>(position)];
  const QRXHashTable* values = mvValueField->getHashTable();
  if (index >= 0 && values != nullptr) value = values->original(index);
  return index;
}

short qrxInitializeVmp(QRXDValueMapping* mapping, const char* name) {
  return mapping != nullptr ? mapping->initialize(name) : QRX_SEV_ERROR;
}

int32_t qrxVmpEvalCurrentRecord(QRXDValueMapping* mapping, int32_t count, QRXField** fields,
                                double& value) {
  return mapping != nullptr ? mapping->evalCurrentRecord(count, fields, value) : QRX_VMP_NO_ENTRY;
}

int32_t qrxVmpEvalCurrentRecord(QRXDValueMapping* mapping, int32_t count, QRXField** fields,
                                const char*& value) {
  return mapping != nullptr ? mapping->evalCurrentRecord(count, fields, value) : QRX_VMP_NO_ENTRY;
}

int qrxGetValueMapping(const char* /*name*/, QRXDValueMapping*& mapping, QRXDataInput*& input,
                       QRXArray<QRXField*>*& argumentFields, QRXField*& valueField) {
  // The three outputs are not written in this case.
  if (mapping == nullptr) return 0;
  mapping->get(input, argumentFields, valueField);
  return 1;
}
