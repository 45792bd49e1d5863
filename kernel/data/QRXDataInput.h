// Record sources: QRXDataInput, the one interface through which every
// consumer reads records, and QRXDataSourceInput, the base of the sources
// that produce records themselves (flat files, matrices, single-record
// feeders).
//
// A source owns a set of typed fields. Reading a record loads the record's
// values into those fields; the consumer then reads the values from the
// fields. getNextRecord answers only yes or no, and getState tells why it
// answered no (end of data or error). Calling order: open, any number of
// getNextRecord / skipRecord, rewind to start again, close at the end.
//
// QRXDataSourceInput reduces a subclass to five primitives (open2,
// skipRecord2, getNextRecord2, rewind2, close2) and adds around them the
// state, the record counter, a maximum number of records, the computed
// fields (told of every open, read, rejected record, rewind and close) and
// the record filter, which the source owns.
//
// Ownership: a source owns its name and its field lists, not the field
// objects (the subclass that creates fields releases them); computed fields
// stay their adder's. Field lists answered by the get...Fields operations are
// new arrays the caller deletes; the fields in them stay the source's.
//
// Thread safety: one thread at a time per source and its fields.
#ifndef QRX_DATA_INPUT_H
#define QRX_DATA_INPUT_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXFieldTypes.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXField;
class QRXMultiCategoricalField;
// A multi-valued field of a source's own kind; no source of the system has
// one, so its list stays empty.
class QRXMultiField;
class QRXMultiNumericField;
class QRXNumericField;
class QRXRecordFilter;

enum QRX_State : int32_t {
  QRX_ST_OPEN = 0,    // records can be read
  QRX_ST_END = 1,     // end of data, or the maximum number of records delivered
  QRX_ST_ERROR = 2,   // the failure has been reported
  QRX_ST_CLOSED = 3   // the state of a new source
};

// The kind of cursor a creator asks for (its effects are the cursors').
enum QRX_CursorType : int32_t {
  QRX_CT_SIZED = 0,     // input size measured at open
  QRX_CT_PLAIN = 1,
  QRX_CT_C_LOCALE = 2   // numbers in neutral notation
};

enum QRX_TableType : int32_t {
  QRX_TT_FLAT_FILE = 0,
  QRX_TT_PIPE = 1,
  QRX_TT_MATRIX = 3,
  QRX_TT_SINGLE_RECORD = 4
};

// A query parameter record that a source may be offered; none accepts one.
class QRXDaccQueryPar;

class QRX_EXPORT QRXDataInput {
 public:
  enum InputType : int32_t { QRX_SOURCE_INPUT = 0, QRX_FILTER_INPUT = 1 };

  QRXDataInput(const QRXDataInput&) = delete;
  QRXDataInput& operator=(const QRXDataInput&) = delete;
  virtual ~QRXDataInput();

  virtual InputType getInputType() const;
  virtual QRX_TableType getBaseTableType() const = 0;
  // The source a filter wraps; null for a source.
  virtual QRXDataInput* getLowerLevelInput() const = 0;
  virtual int willHandleQueryPar(QRXDaccQueryPar* parameters);
  virtual short open() = 0;
  // Stores this source in source, then open().
  virtual short openO(QRXDataInput*& source);
  // Number of records, -1 when not known.
  virtual int32_t getInputSize() = 0;
  // 1 when a record was loaded into the fields, 0 when none (see getState).
  virtual int getNextRecord() = 0;
  // 1 when n records were passed over, 0 when stopped.
  virtual int skipRecord(int32_t n) = 0;
  virtual QRX_State getState() const = 0;
  virtual short rewind() = 0;
  virtual void close() = 0;
  // Records delivered since open or rewind (skips included).
  virtual int32_t getRecordNumber() const = 0;

  // Null for a source without a name.
  const char* getName() const { return mvName; }

  // --- field lists (new arrays; the fields stay the source's) ----------------
  // The all-fields list, or when it is empty the numeric fields followed by
  // the categorical fields.
  QRXArray<QRXField*>* getFields() const;
  // For each name in order the numeric field of that name, else the
  // categorical one; unknown names are skipped. Likewise for the named forms
  // below, each with its own kind of field.
  QRXArray<QRXField*>* getFields(const QRXArray<char*>& names) const;
  QRXArray<QRXNumericField*>* getNumericFields() const;
  QRXArray<QRXNumericField*>* getNumericFields(const QRXArray<char*>& names) const;
  QRXArray<QRXNumericField*>* getContinuousFields() const;  // type 1
  QRXArray<QRXNumericField*>* getContinuousFields(const QRXArray<char*>& names) const;
  // The categorical fields followed by the numeric fields of types 0, 2, 4, 5.
  QRXArray<QRXField*>* getDiscreteFields() const;
  // Discrete numeric, else categorical, by name.
  QRXArray<QRXField*>* getDiscreteFields(const QRXArray<char*>& names) const;
  QRXArray<QRXNumericField*>* getDiscreteNumericFields() const;
  QRXArray<QRXNumericField*>* getDiscreteNumericFields(const QRXArray<char*>& names) const;
  QRXArray<QRXCategoricalField*>* getCategoricalFields() const;
  QRXArray<QRXCategoricalField*>* getDiscreteNonNumericFields() const;
  QRXArray<QRXCategoricalField*>* getDiscreteNonNumericFields(
      const QRXArray<char*>& names) const;
  QRXArray<QRXCategoricalField*>* getBinaryFields() const;  // categorical of type 5

  // --- single lookups: 1 when found; outputs not found are null ----------------
  // Numeric field of that name, else categorical.
  int getField(const char* name, QRXField*& field) const;
  // Continuous into the first output, else discrete numeric or categorical
  // into the second.
  int getField(const char* name, QRXNumericField*& continuous, QRXField*& discrete) const;
  // Continuous, else discrete numeric, else categorical.
  int getField(const char* name, QRXNumericField*& continuous, QRXNumericField*& discreteNumeric,
               QRXCategoricalField*& categorical) const;
  int getNumericField(const char* name, QRXNumericField*& field) const;  // any numeric type
  int getContinuousField(const char* name, QRXNumericField*& field) const;
  int getDiscreteField(const char* name, QRXNumericField*& numeric,
                       QRXCategoricalField*& categorical) const;
  int getDiscreteField(const char* name, QRXField*& field) const;
  int getDiscreteNumericField(const char* name, QRXNumericField*& field) const;
  int getDiscreteNonNumericField(const char* name, QRXCategoricalField*& field) const;

  // Sets the field flag on every numeric, categorical and multi-valued
  // field: with 0 each value is tested as it is read.
  void allValuesAreValid(int flag) const;

 protected:
  // Copies the name (null for none); all lists empty.
  explicit QRXDataInput(const char* name = nullptr);
  // Replaces the name by a copy.
  void setName(const char* name);
  // Appends the field to the numeric list (types 1, 2, 4) or to the
  // categorical list.
  void addTypedField(QRXField* field);
  // Appends the other source's numeric, categorical and multi-valued lists
  // (not the all-fields list).
  void copyFieldArraysFrom(const QRXDataInput& other);

  char* mvName = nullptr;
  QRXArray<QRXNumericField*>* mvNumericFields;
  QRXArray<QRXCategoricalField*>* mvCategoricalFields;
  // Fields with several values per record; the sources of the system leave
  // both lists empty.
  QRXArray<QRXMultiNumericField*>* mvMultiNumericFields;
  QRXArray<QRXMultiCategoricalField*>* mvMultiCategoricalFields;
  QRXArray<QRXField*>* mvAllFields;
};

class QRX_EXPORT QRXDataSourceInput : public QRXDataInput {
 public:
  ~QRXDataSourceInput() override;

  QRX_TableType getBaseTableType() const override { return mvBaseTableType; }
  QRXDataInput* getLowerLevelInput() const override { return nullptr; }
  // Record number 0, the open event to the computed fields, then open2().
  short open() override;
  int getNextRecord() override;
  int skipRecord(int32_t n) override;
  QRX_State getState() const override { return mvState; }
  // Only when open or at the end (else error 2049 with the name and -2).
  short rewind() override;
  // Only when open or at the end; the state becomes closed.
  void close() override;
  int32_t getRecordNumber() const override { return mvRecordNumber; }

  // Adds a computed field to the typed lists, the all-fields list and the
  // computed fields (a null field is ignored). The field stays the caller's.
  virtual void addComputedField(QRXField* field);

  // 1 when there is no record filter or the record now loaded passes it.
  int checkFilterConditions() const;
  // Takes over the filter (null for none); the previous one is deleted.
  void setRecordFilter(QRXRecordFilter* filter);
  // -1 for no limit.
  void setMaxNbRecords(int32_t maximum) { mvMaxRecords = maximum; }
  int32_t getMaxNbRecords() const { return mvMaxRecords; }
  QRX_CursorType getCursorType() const { return mvCursorType; }

 protected:
  explicit QRXDataSourceInput(const char* name = nullptr);

  // The primitives of a subclass (see the class comment): open2 and rewind2
  // set state 0 and answer 0, or set state 2, report and answer -2;
  // skipRecord2 and getNextRecord2 answer 1, or 0 with state 1 at the end of
  // the data or state 2 on a read error; close2 releases the data without
  // changing the state.
  virtual short open2() = 0;
  virtual int skipRecord2(int32_t n) = 0;
  // Loads every field that is not computed.
  virtual int getNextRecord2() = 0;
  virtual short rewind2() = 0;
  virtual void close2() = 0;

  // The computed field of that name, or null.
  QRXField* findComputedField(const char* name) const;
  // Passes the event to every computed field in order; 1.
  int updateComputedFields(QRX_ComputationState state);
  // Adds n (>= 0) delivered records to the record number.
  void countRecords(int32_t n);

  int mvHasNonLocalCompFields = 0;
  QRX_TableType mvBaseTableType = QRX_TT_FLAT_FILE;
  QRX_State mvState = QRX_ST_CLOSED;
  int32_t mvRecordNumber = 0;
  int32_t mvMaxRecords = -1;
  QRX_CursorType mvCursorType = QRX_CT_PLAIN;
  QRXRecordFilter* mvRecordFilter = nullptr;
  QRXArray<QRXField*>* mvComputedFields;
  QRXArray<QRXMultiField*>* mvMultiFields;  // nothing fills it
};

// For callers that hold only the interface; a null source opens with -2,
// reads nothing and is in the error state.
QRX_EXPORT short qrxOpen(QRXDataInput* source);
QRX_EXPORT int qrxGetNextRecord(QRXDataInput* source);
QRX_EXPORT QRX_State qrxGetState(QRXDataInput* source);
QRX_EXPORT void qrxClose(QRXDataInput* source);
// Null for a null source.
QRX_EXPORT const char* qrxDataInputName(QRXDataInput* source);

// One argument line of a computed-field expression as a field: a first
// character other than "C" names a field of the source by the rest of the
// line (numeric, else categorical); "C" introduces a constant: "num" or
// "cont" directly followed by a number, or "cat", one separator character and
// the text. A constant is a new field appended to constants (created when
// null); the caller owns the list and its fields. 1, or 0 with a null field.
QRX_EXPORT int qrxGetArgumentField(QRXDataInput* source, const char* text,
                                   QRXArray<QRXField*>*& constants, QRXField*& field);
// The same for a numeric field only; the only constant is "cont".
QRX_EXPORT int qrxGetNumericField(QRXDataInput* source, const char* text,
                                  QRXArray<QRXField*>*& constants, QRXNumericField*& field);

#endif
