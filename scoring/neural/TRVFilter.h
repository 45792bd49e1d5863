// The network objects between a mining run's records and its network:
// TRVFilter and DummyFilter (filters without behaviour of their own, never
// saved), ImportFilter (the object named "Import" of every neural mining
// agent: the current field values as the network's input vector and
// target) and WindowBuffer (the values of the last records as one vector).
//
// Ownership: the import object points at the model's fields without owning
// them; they must outlive its process() calls.
//
// Thread safety: one thread at a time, as every network object.
#ifndef QRX_TRV_FILTER_H
#define QRX_TRV_FILTER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TRVObject.h"
#include "qrxexport.h"

class QRXField;

class QRX_EXPORT TRVFilter : public TRVObject {
 public:
  TRVFilter(const char* name, int32_t typeId);
  // Writes nothing: 0.
  int save(std::ostream& out) override;
  int restore(std::istream& in) override;
  int32_t beginEpoch() override { return 0; }
  int32_t process() override { return 0; }
  int32_t endEpoch() override { return 0; }
  int32_t reset() override { return 0; }
};

class QRX_EXPORT DummyFilter : public TRVFilter {
 public:
  explicit DummyFilter(const char* name) : TRVFilter(name, TRV_TYPE_DUMMY_FILTER) {}
};

// Units of a target field: a continuous field's bucket count, a discrete
// numeric or numeric field's number of values, else its categories.
QRX_EXPORT int32_t trvTargetUnits(const QRXField& field);
// The field's value index: the dictionary index for discrete fields, the
// 1-based histogram bucket for continuous ones; -2 without statistics or
// valid value.
QRX_EXPORT int32_t trvValueIndex(const QRXField& field);
// Sets the field from a text: categorical and binary fields take it as
// their value, discrete numeric and numeric fields its number (made
// valid); the new value index, -2 for other types.
QRX_EXPORT int32_t trvSetFieldFromText(QRXField& field, const char* text);
// Sets the field by value index (invalid without the valid flag);
// continuous fields take the index as their value.
QRX_EXPORT void trvSetFieldByIndex(QRXField& field, int32_t index, int valid);
// A new field of that name and the type and categories (discrete kinds:
// values) of the given one, at least one wider than its longest category
// and 10 wide instead of 2 or less, whose values are not all valid.
QRX_EXPORT std::unique_ptr<QRXField> trvCopyField(const QRXField& field, const char* name);
// The category texts of a field: for a continuous field its bucket limits
// (bucket count + 1 texts), for others its values.
QRX_EXPORT std::vector<std::string> trvCategoryTexts(const QRXField& field);

class QRX_EXPORT ImportFilter : public TRVObject {
 public:
  explicit ImportFilter(const char* name);
  int save(std::ostream& out) override;
  int restore(std::istream& in) override;

  // Keeps the fields (not owned) and sizes "OutputBuffer"; 1.
  int setup(const std::vector<QRXField*>& inputs, int oneOfN, QRXField* target);
  void setTargetOneOfN(int flag);
  int getTargetOneOfN() const { return mvTargetOneOfN; }

  int32_t beginEpoch() override;
  // The current field values into "OutputBuffer"; 0.
  int32_t process() override;
  int32_t endEpoch() override;
  int32_t reset() override;
  // Traces and answers -1: the statistics come from elsewhere.
  int32_t computeStatistics();

  TRVFloatBuffer& getOutputBuffer() { return mvOutputBuffer; }
  int32_t getNumInputUnits() const { return mvInputUnits; }
  int32_t getNumTargetUnits() const { return mvTargetUnits; }
  int32_t getNumFields() const { return mvNumFields; }
  // The units entry of a field (the target's is the last).
  int32_t getUnitsOf(int32_t field) const;
  int32_t getNumFieldsPerRecord() const { return mvNumFieldsPerRecord.getValue(); }

 private:
  void computeSizes();

  TRVStringParameter mvSourceFileName;
  TRVDiscreteParameter mvNumFieldsPerRecord;
  TRVStringParameter mvDelimiters;
  TRVFloatBuffer mvOutputBuffer;
  std::vector<QRXField*> mvInputs;
  QRXField* mvTarget = nullptr;
  int mvOneOfN = 0;
  int mvTargetOneOfN = 0;
  std::vector<int32_t> mvUnits;
  int32_t mvInputUnits = 0;
  int32_t mvTargetUnits = 0;
  int32_t mvNumFields = 0;
};

class QRX_EXPORT WindowBuffer : public TRVObject {
 public:
  explicit WindowBuffer(const char* name);
  int save(std::ostream& out) override;
  int restore(std::istream& in) override;

  // Window length, delay, windowed and passed-through values per record.
  // 1; 0 (nothing changed) for negative or too large sizes.
  int setup(int32_t length, int32_t delay, int32_t windowed, int32_t passed);
  int32_t beginEpoch() override { return reset(); }
  int32_t process() override;
  int32_t endEpoch() override { return 0; }
  int32_t reset() override;

  TRVFloatBuffer& getInputBufferLink() { return mvInputBufferLink; }
  TRVFloatBuffer& getOutputBuffer() { return mvOutputBuffer; }
  bool isFull() const { return mvFull; }

 private:
  TRVFloatBuffer mvInputBufferDummy;
  TRVFloatBuffer mvInputBufferLink;
  TRVFloatBuffer mvOutputBuffer;
  int32_t mvLength = 0, mvDelay = 0, mvWindowed = 0, mvPassed = 0;
  std::vector<double> mvDelayStore;
  int64_t mvRecords = 0;
  bool mvFull = false;
};

#endif
