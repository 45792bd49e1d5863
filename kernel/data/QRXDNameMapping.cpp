/*
 * Finds an argument column and a description column by name in a record source and keeps both for
 * later readers. The constructor does the whole search; getName and the two get operations only
 * hand out what it stored, and the destructor frees the source. Callers must check the status
 * after construction, because an object with a missing column still exists and hands out null for
 * that column.
 */
#include "QRXDNameMapping.h"

#include <memory>

#include "QRXCategoricalField.h"
#include "QRXDataInput.h"
#include "QRXMsg.h"

QRXDNameMapping::QRXDNameMapping(short& status, QRXDataSourceInput* input,
                                 const QRXString& argumentFieldName,
                                 const QRXString& descriptionFieldName)
    : mvInput(input) {
  if (input == nullptr) {
    status = QRX_SEV_ERROR;
    return;
  }
  // Only the array is freed at the end of the constructor; the field pointers taken from it stay
  // in the members.
  std::unique_ptr<QRXArray<QRXField*>> fields(input->getFields());
  const int32_t n = fields ? fields->size() : 0;
  for (int32_t i = 0; i < n; ++i) {
    QRXField* field = (*fields)[i];
    if (field == nullptr || field->getName() == nullptr) continue;
    const QRXString name(field->getName());
    // When both names are equal, the first match becomes the argument field and a later match the
    // description field.
    if (mvArgumentField == nullptr && name == argumentFieldName) {
      mvArgumentField = field;
    } else if (mvDescriptionField == nullptr && name == descriptionFieldName) {
      // Descriptions are texts: a numeric column of that name does not count.
      mvDescriptionField = dynamic_cast<QRXCategoricalField*>(field);
    }
  }
  // One error at most is reported, and a missing argument field comes first.
  if (mvArgumentField == nullptr) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2009, input->getName(),
                               argumentFieldName.c_str());
  } else if (mvDescriptionField == nullptr) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2009, input->getName(),
                               descriptionFieldName.c_str());
  }
}

QRXDNameMapping::~QRXDNameMapping() { delete mvInput; }

const char* QRXDNameMapping::getName() const {
  return mvInput != nullptr ? mvInput->getName() : nullptr;
}

void QRXDNameMapping::get(QRXDataInput*& input, QRXField*& argumentField,
                          QRXCategoricalField*& descriptionField) const {
  input = mvInput;
  argumentField = mvArgumentField;
  descriptionField = mvDescriptionField;
}

void QRXDNameMapping::get(QRXDataInput*& input, QRXCategoricalField*& argumentField,
                          QRXCategoricalField*& descriptionField) const {
  input = mvInput;
  argumentField = dynamic_cast<QRXCategoricalField*>(mvArgumentField);
  descriptionField = mvDescriptionField;
}
