// QRXDNameMapping: pairs the values of a discrete field with description
// texts, read from two columns of a table. Fields that link a name mapping
// show these descriptions for their values.
//
// Ownership: the name mapping owns its record source (and so the two
// fields); fields that link it do not own it.
//
// Thread safety: none of its own; the record source is read by one thread
// at a time.
#ifndef QRX_DNAME_MAPPING_H
#define QRX_DNAME_MAPPING_H

#include "QRXString.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXDataInput;
class QRXDataSourceInput;
class QRXField;

class QRX_EXPORT QRXDNameMapping {
 public:
  // Takes over the input. Its fields are scanned in order: the first named
  // argumentFieldName is the argument field; among the others the first
  // categorical field named descriptionFieldName is the description field.
  // A name not found: error 2009 (input name, that name) and its status;
  // otherwise status is left as it was.
  QRXDNameMapping(short& status, QRXDataSourceInput* input, const QRXString& argumentFieldName,
                  const QRXString& descriptionFieldName);
  QRXDNameMapping(const QRXDNameMapping&) = delete;
  QRXDNameMapping& operator=(const QRXDNameMapping&) = delete;
  ~QRXDNameMapping();

  // The input's name; null without input.
  const char* getName() const;
  void get(QRXDataInput*& input, QRXField*& argumentField,
           QRXCategoricalField*& descriptionField) const;
  // The same, with the argument field only when it is a categorical field
  // (null otherwise).
  void get(QRXDataInput*& input, QRXCategoricalField*& argumentField,
           QRXCategoricalField*& descriptionField) const;

 private:
  QRXDataInput* mvInput = nullptr;
  QRXField* mvArgumentField = nullptr;
  QRXCategoricalField* mvDescriptionField = nullptr;
};

#endif
