// The field model: QRXGeneralField and QRXField, the abstract bases of every
// field, and QRXExtendedFieldType, the type of one argument of a
// computed-field function.
//
// A field is one column as record sources, statistics, computed fields,
// results and scoring kernels see it: a current value (read as text, real,
// date, time, time stamp or dictionary index) and what is known about the
// column (type, validity, replacement of missing values, value range, limit
// on distinct values, descriptions, discrete statistics). The concrete
// classes are QRXNumericField and QRXCategoricalField.
//
// Value indices: 0 and up index the value dictionary; -1 a value outside it
// or beyond the maximum number of distinct values; -2 no valid value; -3 an
// index-map entry not yet computed (QRXFieldTypes.h). A stable index keeps
// denoting the same value while the dictionary is rebuilt; the index map
// translates it to the current value index.
//
// Ownership: a field is owned by whoever built it (record source, result,
// term) and owns its name, alias, descriptor, replacement, dictionaries,
// index map, descriptions and statistics. Name mapping and taxonomy are only
// linked. Arrays handed out by get... operations documented as "new" belong
// to the caller, texts in them too.
//
// Thread safety: one thread at a time. Reading a value may fill caches and
// the field's own text buffer, so even readers of one field must not run at
// once; different fields are independent. Messages go through the calling
// thread's message instance.
#ifndef QRX_FIELD_H
#define QRX_FIELD_H

#include <cstdint>
#include <memory>

#include "QRXArray.h"
#include "QRXFieldTypes.h"
#include "qrxexport.h"

class QRXDiscreteStatistics;
class QRXDNameMapping;
class QRXDTaxonomy;
class QRXField;
class QRXFieldDescr;
class QRXFieldsStatistics;
class QRXHashTable;

class QRX_EXPORT QRXGeneralField {
 public:
  QRXGeneralField(const QRXGeneralField&) = delete;
  QRXGeneralField& operator=(const QRXGeneralField&) = delete;
  virtual ~QRXGeneralField();

  // Recomputes a computed field for the event; the new validity.
  virtual int updateComputedValue(QRX_ComputationState state) = 0;

  // Null for a field built without a name.
  const char* getName() const { return mvName; }
  // The alias, or the name when there is none.
  const char* getAlias() const { return mvAlias != nullptr ? mvAlias : mvName; }
  // Keeps a copy unless the text equals the name (then no alias).
  void setAlias(const char* alias);

  QRX_FieldType getFieldType() const { return mvFieldType; }
  QRX_Cardinality getCardinality() const { return mvCardinality; }
  QRX_FieldDataType getDataType() const { return fieldTypeToDataType(mvFieldType); }
  static QRX_FieldDataType fieldTypeToDataType(QRX_FieldType type);

  int isNumeric() const;      // types 1, 2, 4
  int isCategorical() const;  // types 0, 5
  int isBinary() const;       // type 5
  int isContinuous() const;   // type 1
  int isDiscrete() const;     // types 0, 2, 4, 5

  // Marks the field as computed by the term that is its descriptor.
  void setComputedFunction() { mvComputed = 1; }
  int isComputedFunction() const { return mvComputed; }

  // While set, every value counts as valid whatever its validity says.
  int allValuesAreValid() const { return mvAllValuesValid; }
  // Sets the flag; a computed field sets it on every field its term uses,
  // recursively.
  void allValuesAreValid(int flag);

  void checkField() const {}

 protected:
  // Type unknown, single, not computed, all values valid; a copy of the name.
  explicit QRXGeneralField(const char* name);

  char* mvName = nullptr;
  char* mvAlias = nullptr;
  QRX_FieldType mvFieldType = QRX_FT_UNKNOWN;
  QRX_Cardinality mvCardinality = QRX_CARD_SINGLE;
  int mvComputed = 0;
  int mvAllValuesValid = 1;
};

class QRX_EXPORT QRXField : public QRXGeneralField {
  friend class QRXFieldsStatistics;
  friend class QRXDValueMapping;  // reads its fields' dictionaries

 public:
  ~QRXField() override;

  // --- the current value --------------------------------------------------
  // Text, or null. The text lives until the value changes or the field is
  // read as text again.
  virtual const char* getStringValue() const = 0;
  // These three give the value through the argument and answer whether it
  // is valid (isValidValue()).
  virtual int getStringValue(const char*& value) const;
  virtual double getRealValue() const = 0;
  virtual int getRealValue(double& value) const;
  // 1 when the value can be given as a date (days), a time of day (seconds)
  // or a time stamp (days), with the number through the argument.
  virtual int getDateValue(double& value) const = 0;
  virtual int getTimeValue(double& value) const = 0;
  virtual int getTimestampValue(double& value) const = 0;
  // New arrays (and texts) owned by the caller; null without dictionary.
  virtual QRXArray<char*>* getAllStringValues() const = 0;
  // The texts of getAllStringValues in its order, lent to visit one by one
  // (each lives for its call only): a reader that only takes them in copies
  // nothing. visit may throw; nothing is held across a call.
  virtual void visitStringValues(void (*visit)(void* context, const char* text), void* context) const;
  virtual QRXArray<double>* getAllRealValues() const = 0;
  // The value's index in the value dictionary (cached until the value
  // changes); while the value range is open a new value is added.
  virtual int32_t getIndexValue() const = 0;
  virtual int getIndexValue(int32_t& index) const;
  // The value dictionary (null without one); its indices are those above.
  QRXHashTable* getHashTable() const { return mvHashTable; }
  // 1, with that field, when the computed value depends on exactly one data
  // field / is derived from the data field of the same name.
  virtual int isComputedFunctionOfOneRefdField(QRXField*& field) const = 0;
  virtual int isComputedFunctionOfSameDataField(QRXField*& field) const = 0;
  // Writes the value left-aligned into a fixed-width text column of
  // getFieldWidth() characters; cLocale non-zero asks for neutral number
  // text. The length written, or -1 when the value does not fit.
  // Requires: buffer holds length bytes.
  virtual int putValue(char* buffer, uint32_t length, int cLocale) const = 0;

  // --- descriptor, validity, replacement --------------------------------------
  QRXFieldDescr* getFieldDescr() const { return mvFieldDescr; }
  // Takes descr over, as the constructors do (a maker holds it until the
  // field exists). Requires: the field has no descriptor.
  virtual void adoptFieldDescr(QRXFieldDescr* descr) { mvFieldDescr = descr; }
  // The descriptor's width, 0 without descriptor.
  int32_t getFieldWidth() const;
  int nonLocalCompField() const;
  void setValidity(int valid) { mvValidity = valid; }
  int isValidValue() const { return (mvAllValuesValid || mvValidity) ? 1 : 0; }
  // Keeps a copy; null removes the replacement.
  void setReplacementOfMissingValues(const char* text);
  // The has-replacement flag, the text (null when none) through the argument.
  int getReplacementOfMissingValues(const char*& text) const;

  // --- value range and dictionary ---------------------------------------------
  void closeValueRange() { mvValueRangeClosed = 1; }
  void openValueRange() { mvValueRangeClosed = 0; }
  int valueRangeIsClosed() const { return mvValueRangeClosed; }
  // The maximum when limited, else the dictionary size; -1 without dictionary.
  int32_t getNbValues() const;
  void setMaxNbOfDiscreteValues(int32_t maximum) { mvMaxNbOfDiscreteValues = maximum; }
  int32_t getMaxNbOfDiscreteValues() const { return mvMaxNbOfDiscreteValues; }
  // 1 once more distinct values than the maximum were met.
  int isLimited() const { return mvLimited; }

  // --- links ------------------------------------------------------------------
  void setNameMapping(const QRXDNameMapping* mapping) { mvNameMapping = mapping; }
  const QRXDNameMapping* getNameMapping() const { return mvNameMapping; }
  void setTaxonomy(QRXDTaxonomy* taxonomy) { mvTaxonomy = taxonomy; }
  QRXDTaxonomy* getTaxonomy() const { return mvTaxonomy; }

  // --- discrete statistics ------------------------------------------------------
  // Null when the field has none; the field keeps ownership.
  QRXDiscreteStatistics* getDiscrStatistics() const { return mvDiscrStatistics; }
  // New empty statistics.
  void initStatistics();
  // Marks them complete, closes the value range, turns type 4 into 2.
  void completeDiscrStatistics();
  // Counts the current value (once per record of a statistics pass).
  // switched becomes 1 when a type-4 field turned continuous, 0 when the
  // value was counted otherwise. Warning 2700 once for a categorical field
  // that meets more distinct values than its maximum.
  void updateDiscrStatistics(int& switched);
  // Copies. 0, or the status of error 2050 when the dictionary holds fewer
  // values than frequencies (the old statistics stay).
  short setDiscrStatistics(const QRXDiscreteStatistics& statistics);
  short setDiscrStatistics(const QRXArray<int64_t>* frequencies, int64_t outOfRange,
                           int64_t totalFrequency);

  // --- descriptions -----------------------------------------------------------
  // Copies (at most the maximum when limited); null removes them.
  void setDescriptions(const QRXArray<char*>* descriptions);
  // The description of the index, else the dictionary's text; null outside.
  // The text stays the field's.
  const char* getDescriptionOfIndex(int32_t index);
  // New array of new texts, one per value index; null without descriptions.
  QRXArray<char*>* getAllDescriptionsOnly();
  // getAllDescriptionsOnly(), or getAllStringValues() when that is null.
  QRXArray<char*>* getAllDescriptions();

 protected:
  QRXField(const char* name, QRX_FieldType type, QRXFieldDescr* descr);
  QRXField(const char* name, QRX_FieldType type, QRXFieldDescr* descr,
           const QRXDNameMapping* mapping);

  // The index of another field's current value in this field's dictionary,
  // looked up without inserting.
  virtual int32_t getIndexValue(QRXField* other) = 0;

  // Replaces the dictionary by a copy of the given one (unless it is the
  // field's own) and resynchronises the index map.
  void updateHashTable(const QRXHashTable& table);
  // Called before the value dictionary is deleted: a class whose current
  // value may point into it keeps a copy.
  virtual void releasingDictionary() {}
  // 0 when the dictionary holds at least as many values as frequencies are
  // given, else error 2050.
  short checkHashTable(const QRXArray<int64_t>* frequencies);
  // Adds the discrete statistics of another pass over the same column.
  // Error 2060 when the names differ.
  short mergeWith(const QRXField& other);

  // Grows the index map so that it holds index; new entries are -3.
  void extendIndexMap(int32_t index);
  // Recomputes every index-map entry from the stable dictionary and drops
  // the cached indices and the descriptions.
  void synchronizeIndexMap();
  // Loads the descriptions from the name mapping when there are none.
  void initDescriptions();
  // Clears the cached value index and stable index.
  void clearCachedIndices() const {
    mvValueIndexKnown = 0;
    mvStableIndexKnown = 0;
  }
  // index, or -1 when it is at or above the maximum of a limited field.
  int32_t foldOverLimit(int32_t index) const {
    return (mvLimited && index >= mvMaxNbOfDiscreteValues) ? QRX_INDEX_OVER_LIMIT : index;
  }
  // A new real dictionary (numeric fields) or text dictionary.
  static QRXHashTable* newRealTable(int32_t slots);
  static QRXHashTable* newTextTable(int32_t slots);
  // The old statistics' frequencies rearranged for a rebuilt dictionary:
  // entry i of the result is the old frequency of the value that now has
  // index i. Requires: both dictionaries hold values of the same kind.
  void carryFrequencies(QRXHashTable* oldTable, QRXHashTable* newTable);

  QRXFieldDescr* mvFieldDescr = nullptr;
  int mvValidity = 1;
  int mvHasReplacement = 0;
  char* mvReplacement = nullptr;
  int mvValueRangeClosed = 0;
  int32_t mvMaxNbOfDiscreteValues = 100;
  int mvLimited = 0;
  QRXHashTable* mvHashTable = nullptr;
  QRXHashTable* mvStableHashTable = nullptr;
  int32_t* mvIndexMap = nullptr;
  int32_t mvIndexMapSize = 0;
  mutable int mvValueIndexKnown = 0;
  mutable int32_t mvValueIndex = QRX_INDEX_NO_VALUE;
  mutable int mvStableIndexKnown = 0;
  mutable int32_t mvStableIndex = QRX_INDEX_NO_VALUE;
  const QRXDNameMapping* mvNameMapping = nullptr;
  QRXDTaxonomy* mvTaxonomy = nullptr;
  QRXArray<char*>* mvDescriptions = nullptr;
  QRXDiscreteStatistics* mvDiscrStatistics = nullptr;
  mutable int mvOutputWarningGiven = 0;

 private:
  void releaseDescriptions();
};

// The type of one argument of a computed-field function: a cardinality and
// the data types it accepts.
class QRX_EXPORT QRXExtendedFieldType {
 public:
  // dataType 2 accepts texts and numbers.
  QRXExtendedFieldType(QRX_Cardinality cardinality, QRX_FieldDataType dataType);
  QRXExtendedFieldType(const QRXExtendedFieldType&) = delete;
  QRXExtendedFieldType& operator=(const QRXExtendedFieldType&) = delete;
  ~QRXExtendedFieldType();

  int checkCardinality(QRX_Cardinality cardinality) const;
  // 0 for data type 2, else 1 when the type is accepted.
  int checkType(QRX_FieldDataType dataType) const;
  int checkType(QRX_Cardinality cardinality, QRX_FieldDataType dataType) const;

  // A new array with one new entry; the caller deletes both.
  static QRXArray<QRXExtendedFieldType*>* signature(QRX_Cardinality cardinality,
                                                    QRX_FieldDataType dataType);
  // Checks the arguments of a function against its signature (at least one
  // entry; fields beyond it are checked against the last). An expected
  // number of at least 1 must equal nbFields. 0, or -2 with error 2102
  // (wrong number) or 2101 (wrong cardinality or type, position from 1).
  static short checkSignature(const char* functionName, QRXField** fields, int32_t nbFields,
                              QRXArray<QRXExtendedFieldType*>* signature, int32_t expectedNb);

 protected:
  const char* cardinalityName() const;  // "single" or "multiple"
  // "QRXCHAR*", "QRXREAL" or both joined by ", "; valid until the next call.
  const char* fieldTypeNames();
  // A new array holding the given entry; the caller deletes both.
  static QRXArray<QRXExtendedFieldType*>* signature(QRXExtendedFieldType* entry);

 private:
  int32_t mvCode;  // 4 * cardinality + 1 (text) + 2 (number)
  char* mvTypeNames = nullptr;
};

// Deletes a signature and its entries.
struct QRX_EXPORT QRXSignatureRelease {
  void operator()(QRXArray<QRXExtendedFieldType*>* signature) const;
};
// A signature that owns its entries.
using QRXOwnedSignature = std::unique_ptr<QRXArray<QRXExtendedFieldType*>, QRXSignatureRelease>;

#endif
