// A field list of the regression code by name: the first field of each
// name, as a pass over the list finds it, and the first unnamed field.
#ifndef QRX_REGRESSION_FIELDS_BY_NAME_H
#define QRX_REGRESSION_FIELDS_BY_NAME_H

#include <string_view>

#include "QRXArray.h"
#include "QRXField.h"
#include "QRXFieldNameIndex.h"
#include "QRXString.h"

class QRXRegressionFieldsByName {
 public:
  explicit QRXRegressionFieldsByName(const QRXArray<QRXField*>* list) {
    for (int32_t i = 0; list != nullptr && i < list->size(); ++i) {
      QRXField* f = (*list)[i];
      if (f == nullptr) continue;
      if (f->getName() == nullptr) {
        if (mvUnnamed == nullptr) mvUnnamed = f;
      } else {
        mvByName.addIfNew(f);
      }
    }
  }
  // The field of that name, or null.
  QRXField* find(const QRXString& name) const {
    return mvByName.find(std::string_view(name.c_str(), name.length()));
  }
  // The field of field's name, or null; a null field or name finds the
  // first unnamed field.
  QRXField* like(const QRXField* field) const {
    if (field == nullptr || field->getName() == nullptr) return mvUnnamed;
    return mvByName.find(field->getName());
  }

 private:
  QRXFieldNameIndex mvByName;
  QRXField* mvUnnamed = nullptr;
};

#endif
