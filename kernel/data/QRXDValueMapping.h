// QRXDValueMapping: a table that maps each combination of values of one or
// more argument fields to a value of a value field. Value-mapping terms use
// it to compute fields; the mining-task readers use it for category and cost
// matrices.
//
// The table is a record source (a matrix cursor over an inline table, for
// instance) whose columns are the argument fields and the value field. It is
// built (status 0), then initialised once, on the first initialize: one pass
// learns the argument fields' values and closes their value ranges, a second
// pass fills the table. From then on a look-up costs one dictionary index
// per argument field, one dictionary look-up for the combination (only with
// more than one argument field) and one table access, and allocates nothing.
//
// Combined index: the dictionary indices of the argument values as the
// digits of a number, the first argument the most significant; argument i
// has as many digits as known values plus one, the last digit standing for
// a value that is not in the table. It is held in 64 bits.
//
// Ownership: the mapping owns its record source (and so its fields) and its
// tables. Texts handed out belong to the value field's dictionary.
//
// Thread safety: a mapping is initialised and evaluated by the thread that
// computes the field using it.
#ifndef QRX_DVALUE_MAPPING_H
#define QRX_DVALUE_MAPPING_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXDataInput;
class QRXDataSourceInput;
class QRXField;
class QRXHashTable;

// The value index that evalCurrentRecord answers when the table has no entry
// for the combination.
const int32_t QRX_VMP_NO_ENTRY = -10;

class QRX_EXPORT QRXDValueMapping {
 public:
  // Takes over the input. Each argument field name and the value field name
  // must name a field of it, else error 2009 (input name, field name). status
  // 0 (also the object's status) or the error's; -2 without a message for a
  // null input.
  QRXDValueMapping(short& status, QRXDataSourceInput* input,
                   const QRXArray<QRXString>* argumentFieldNames, const QRXString& valueFieldName);
  QRXDValueMapping(const QRXDValueMapping&) = delete;
  QRXDValueMapping& operator=(const QRXDValueMapping&) = delete;
  ~QRXDValueMapping();

  // Builds the tables; name is used in messages. 0, 1 when already
  // initialised, or -2: error 2121 (name) for a mapping that was not built,
  // 2029 (input name, name) when the table cannot be opened, 2122 (input
  // name, name) when it cannot be rewound after the first pass.
  short initialize(const char* name);

  // The combined index of the current values of the given fields, taken in
  // the dictionaries of the mapping's argument fields; -1 before initialize
  // or when count differs from the number of argument fields.
  int64_t indexOfAllArgValues(int32_t count, QRXField** fields);

  // The value index of the combination of the fields' current values, and
  // the value when it is 0 or more; QRX_VMP_NO_ENTRY (-10) when the table has
  // no entry for it, another negative index when the table's row held no
  // valid value. The text stays the value field's.
  int32_t evalCurrentRecord(int32_t count, QRXField** fields, double& value);
  int32_t evalCurrentRecord(int32_t count, QRXField** fields, const char*& value);

  // The input's name; null without input.
  const char* getName() const;
  void get(QRXDataInput*& input, QRXArray<QRXField*>*& argumentFields, QRXField*& valueField) const;
  int32_t getNbOfArgumentFields() const;
  // Null outside 0 .. getNbOfArgumentFields() - 1.
  QRXField* getArgumentField(int32_t i) const;
  QRXField* getValueField() const { return mvValueField; }
  short getStatus() const { return mvStatus; }
  int isInitialized() const { return mvInitialized; }

 private:
  // The table position of the combination, or -1.
  int64_t tablePosition(int32_t count, QRXField** fields);
  // The combination's key in the combination dictionary.
  static const char* combinationKey(int64_t combined, char (&buffer)[24]);

  short mvStatus = -2;
  int mvInitialized = 0;
  QRXHashTable* mvCombinations = nullptr;
  QRXArray<int32_t>* mvValueIndices = nullptr;
  QRXArray<int32_t>* mvCardinalities = nullptr;
  QRXDataInput* mvInput = nullptr;
  QRXArray<QRXField*>* mvArgumentFields = nullptr;
  QRXField* mvValueField = nullptr;
};

// Free forms for callers that hold only a pointer.
QRX_EXPORT short qrxInitializeVmp(QRXDValueMapping* mapping, const char* name);
QRX_EXPORT int32_t qrxVmpEvalCurrentRecord(QRXDValueMapping* mapping, int32_t count,
                                           QRXField** fields, double& value);
QRX_EXPORT int32_t qrxVmpEvalCurrentRecord(QRXDValueMapping* mapping, int32_t count,
                                           QRXField** fields, const char*& value);
// 1 with the mapping's input, argument fields and value field when mapping
// is not null, else 0. The name does not select a mapping.
QRX_EXPORT int qrxGetValueMapping(const char* name, QRXDValueMapping*& mapping,
                                  QRXDataInput*& input, QRXArray<QRXField*>*& argumentFields,
                                  QRXField*& valueField);

#endif
