// QRXCategoricalField: the field of a column of texts (categories, codes,
// binary flags, text results of computed fields).
//
// The current value is a text; its index in the value dictionary is what
// statistics, predicates and kernels use. Each dictionary value has a
// validity class (valid, invalid, missing) once a value range with invalid
// or missing texts is set. Record sources copy values into the field's value
// buffer (setValue, setValueN); setStringValue links a caller's text instead,
// which must outlive the next value. Stable indices (getStableIndex,
// setValueByStableIndex) keep denoting the same text while the value range
// changes.
//
// Ownership and thread safety: as for QRXField.
#ifndef QRX_CATEGORICAL_FIELD_H
#define QRX_CATEGORICAL_FIELD_H

#include <cstddef>
#include <cstdint>

#include "QRXArray.h"
#include "QRXField.h"
#include "qrxexport.h"

class QRX_EXPORT QRXCategoricalField : public QRXField {
 public:
  // Type 0; no name, descriptor, dictionary or buffer.
  QRXCategoricalField();
  // A constant text: no name; an output descriptor of the text's length; no
  // dictionary.
  explicit QRXCategoricalField(const char* text);
  // For output: type 5 or 0; a dictionary; a width below 1 becomes 10.
  QRXCategoricalField(const char* name, int32_t width, QRX_FieldType type);
  // Type 5 or 0; a dictionary; takes over the descriptor.
  QRXCategoricalField(const char* name, QRX_FieldType type, QRXFieldDescr* descr,
                      const QRXDNameMapping* mapping = nullptr);
  ~QRXCategoricalField() override;

  using QRXField::getIndexValue;
  using QRXField::getRealValue;
  using QRXField::getStringValue;

  // --- the current value (see QRXField) ----------------------------------------
  int updateComputedValue(QRX_ComputationState state) override;
  const char* getStringValue() const override;
  // The text as a neutral number; 0.0 without text.
  double getRealValue() const override;
  int getDateValue(double& value) const override;
  int getTimeValue(double& value) const override;
  int getTimestampValue(double& value) const override;
  // The valid dictionary texts in index order (below the maximum when
  // limited).
  QRXArray<char*>* getAllStringValues() const override;
  void visitStringValues(void (*visit)(void* context, const char* text), void* context) const override;
  // The indices of those texts as reals.
  QRXArray<double>* getAllRealValues() const override;
  int32_t getIndexValue() const override;
  int isComputedFunctionOfOneRefdField(QRXField*& field) const override;
  int isComputedFunctionOfSameDataField(QRXField*& field) const override;
  // Blanks when the value is invalid or wider than the field.
  int putValue(char* buffer, uint32_t length, int cLocale) const override;

  // --- setting the value (each applies checkValue unless stated) ----------------
  // Copies at most the field's width of bytes; null, empty or blank texts
  // are invalid.
  void setValue(const char* text);
  // Copies length bytes (the field widens when needed); trim drops trailing
  // spaces.
  void setValueN(const char* text, int32_t length, int trim);
  // The same for a reader that writes the bytes itself: valueBuffer gives
  // the field's buffer with room for capacity bytes and a NUL, in which the
  // reader writes the value; setBufferedValue takes its first length bytes
  // (no NUL among them) as setValueN would take them. Requires: nothing
  // else sets the field in between; length <= capacity.
  char* valueBuffer(int32_t capacity) {
    ensureBuffer(capacity);
    return mvValueBuffer;
  }
  void setBufferedValue(int32_t length, int trim);
  // Links the caller's text, which must live until the next value.
  void setStringValue(const char* text, int valid);
  // The dictionary's value of the index; valid when index >= 0. No check.
  void setValueByIndex(int32_t index);

  // --- stable indices -----------------------------------------------------------
  // The stable index of the current value (-2 when invalid).
  virtual int32_t getStableIndex();
  // The value denoted by a stable index; invalid with index -2 when the index
  // is unknown. No check.
  virtual void setValueByStableIndex(int32_t stableIndex);
  // The stable dictionary's text through the argument; isValidValue().
  int getStringValueStable(const char*& text);

  // --- value range --------------------------------------------------------------
  // The admissible texts (copied): with valid texts every other text is
  // invalid; invalid and missing texts get their class. Closes the value
  // range and clears the limited flag.
  void setValueRange(const QRXArray<char*>* valid, const QRXArray<char*>* invalid,
                     const QRXArray<char*>* missing);
  // The class of a dictionary index (the default class outside the list);
  // valid when there is no validity list.
  QRXValidityType getValidityOfIndex(int32_t index) const;
  // 1 when the current text is neither blank nor among the dictionary's
  // texts: a closed value range left it outside, and it reads as missing.
  int holdsUnlistedText() const;

 protected:
  int32_t getIndexValue(QRXField* other) override;
  // 5 is kept, anything else becomes 0.
  void setFieldType(QRX_FieldType type);
  // The text's index: looked up when the value range is closed or the field
  // limited, else inserted; -2 for null.
  int32_t getRangeIndexValue(const char* text) const;
  // The same for a text with its NUL at text[length].
  int32_t getRangeIndexValue(const char* text, size_t length) const;
  // Validity class and replacement of a freshly set value.
  void checkValue();
  // Moves a current text that lies in the dictionary into the value buffer.
  void releasingDictionary() override;

 private:
  // Makes the value buffer hold width + 1 bytes. The buffer is made with the
  // first value: many fields (those of a model's data dictionary) get none.
  void ensureBuffer(int32_t width) {
    if (width < 0) width = 0;
    if (mvValueBuffer == nullptr || mvBufferSize < width + 1) growBuffer(width);
  }
  // A new buffer of width + 1 bytes, the first one at least as wide as the
  // field. Requires: width >= 0.
  void growBuffer(int32_t width);
  // The first n bytes of the value buffer as the value (trim, validity,
  // index, checkValue).
  void takeBufferedValue(size_t n, int trim);
  void createStableTable();
  int32_t currentWidth() const;

  QRXArray<QRXValidityType>* mvValidityList = nullptr;
  mutable const char* mvCurrentText = nullptr;
  char* mvValueBuffer = nullptr;
  int32_t mvBufferSize = 0;  // bytes of the value buffer
};

// A categorical field with several values per record, named by record
// sources beside QRXMultiNumericField; no source of the system makes one.
class QRX_EXPORT QRXMultiCategoricalField : public QRXCategoricalField {
 public:
  using QRXCategoricalField::QRXCategoricalField;
};

#endif
