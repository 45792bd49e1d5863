// QRXNumericField: the field of a numeric column (measures, numeric codes,
// dates, times and time stamps held as numbers, numeric computed results).
//
// The current value is one real, stored as loaded; a cyclic field reads it
// folded into [cycle begin, cycle begin + length). Every loaded value is
// checked once (checkValue): the valid range, the missing range with the
// replacement of missing values, and the outlier treatment against the
// limits. A field of type 4 counts its distinct values like a categorical
// field and turns continuous (type 1, no dictionary) when it meets too many.
// The continuous statistics keep the histogram of the column.
//
// Ownership and thread safety: as for QRXField. getStringValue() writes the
// field's own text buffer.
#ifndef QRX_NUMERIC_FIELD_H
#define QRX_NUMERIC_FIELD_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXDRange.h"
#include "QRXField.h"
#include "QRXNumericFieldTypes.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXContinuousStatistics;

class QRX_EXPORT QRXNumericField : public QRXField {
  friend class QRXFieldsStatistics;  // merges two passes over one column

 public:
  // Type 4, no name, descriptor or dictionary.
  QRXNumericField();
  // A constant: the value, valid; an output descriptor as wide as its "%g"
  // text; no dictionary.
  explicit QRXNumericField(double value);
  // For output: type 1, 2 or 4 (anything else becomes 4); a dictionary; a
  // width below 1 becomes 12, otherwise the width is also the precision.
  QRXNumericField(const char* name, int32_t width, QRX_FieldType type);
  // Takes over the descriptor; its type name (getType()) sets the
  // conversion type.
  QRXNumericField(const char* name, QRX_FieldType type, QRXFieldDescr* descr);
  ~QRXNumericField() override;

  using QRXField::getIndexValue;
  using QRXField::getRealValue;
  using QRXField::getStringValue;

  // --- the current value (see QRXField) ----------------------------------------
  int updateComputedValue(QRX_ComputationState state) override;
  // "%g" of the folded value, in the field's own buffer.
  const char* getStringValue() const override;
  // Folded into the cycle when there is one.
  // The value folded into the cycle, when the field has one.
  double getRealValue() const final { return mvCycleLength > 0 ? foldIntoCycle(mvValue) : mvValue; }
  int getDateValue(double& value) const override;
  int getTimeValue(double& value) const override;
  int getTimestampValue(double& value) const override;
  QRXArray<char*>* getAllStringValues() const override;
  QRXArray<double>* getAllRealValues() const override;
  int32_t getIndexValue() const override;
  int isComputedFunctionOfOneRefdField(QRXField*& field) const override;
  int isComputedFunctionOfSameDataField(QRXField*& field) const override;
  int putValue(char* buffer, uint32_t length, int cLocale) const override;
  // The stored value, not folded; answers isValidValue().
  virtual int getRealValueOriginal(double& value) const;

  // --- setting the value ------------------------------------------------------
  // Valid; no check.
  void setValue(double value);
  // With checkValue().
  void setRealValue(double value, int valid);
  // The missing-real marker makes the value invalid; no check.
  void setValueAndValidate(double value);
  // Loads a value from text (date, time or time stamp by the conversion
  // type, else a number with a decimal point or comma), then checkValue().
  // present 0: invalid 0.0. report: warning 2501 when the text is no number.
  void setStringValue(const char* text, int present, int report);
  // The same for the length bytes at text (no terminator needed) when they
  // are a whole finite number in neutral notation and the field converts
  // numbers: 1 with the value set. 0 with nothing changed otherwise; the
  // caller then gives the terminated text to setStringValue.
  int setNumberText(const char* text, int32_t length);
  // What setNumberText sets for a text it reads whole, for a caller that
  // read the same text itself (a record reader that finds the number while
  // it looks for the value's end). Requires: isNotDateOrTimeOrTimestamp()
  // and value finite.
  void setNumberRead(double value) {
    mvValue = value;
    mvValidity = 1;
    clearCaches();
    checkValue();
  }
  // The dictionary's value of the index, valid; invalid 0.0 otherwise.
  void setValueByIndex(int32_t index);

  // --- type ---------------------------------------------------------------------
  void forceDiscrete() { mvFieldType = QRX_FT_DISCRETE_NUMERIC; }
  // Type 1: turns discrete statistics into continuous ones (warning 2091
  // when valid values lay outside the listed ones) and drops the dictionary.
  void forceContinuous();

  // --- limits, outliers, cycle --------------------------------------------------
  // Lower above upper: error 1293 and both 0. Both unset: both 0.
  void setLimits(double lower, double upper);
  // 1 with the arguments untouched when both are set and lower >= upper;
  // otherwise 0 with the limits.
  short getLimits(double& lower, double& upper) const;
  // -2 without change for a length <= 0, else 0.
  short setCycle(double begin, double length);
  double getCycleBegin() const { return mvCycleBegin; }
  double getCycleLength() const { return mvCycleLength; }
  short setOutlierTreatment(QRX_OutlierTreatment treatment);
  QRX_OutlierTreatment getOutlierTreatment() const { return mvOutlierTreatment; }

  // --- histogram declaration ----------------------------------------------------
  void setWidthUnit(QRX_WidthUnit unit) { mvWidthUnit = unit; }
  QRX_WidthUnit getWidthUnit() const { return mvWidthUnit; }
  void setBucketWidth(double width) { mvBucketWidth = width; }
  double getBucketWidth() const { return mvBucketWidth; }
  void setNumberOfBuckets(int32_t n) { mvNumberOfBuckets = n; }
  int32_t getNumberOfBuckets() const { return mvNumberOfBuckets; }
  // Copies; null removes them.
  void setBucketLimits(const QRXArray<double>* limits);
  const QRXArray<double>* getBucketLimits() const { return mvBucketLimits; }
  void setPrecision(int32_t precision) { mvPrecision = precision; }
  int32_t getPrecision() const { return mvPrecision; }

  // --- date and time conversion -------------------------------------------------
  // "DATE", "TIME", "DATETIME", "TIMESTAMP", "TIMESTMP" (any case), else a
  // plain number; the origin becomes 0.
  void setConvType(const QRXString& type);
  // Also the conversion type the descriptor names.
  void adoptFieldDescr(QRXFieldDescr* descr) override;
  const char* getConvTypeStr() const;  // "date", "time", "dateTime" or ""
  // Read by the conversion type in neutral notation; 0, or -2 unchanged.
  short setConvOrigin(const QRXString& origin);
  QRXString getConvOriginStr() const;
  void setConvUnit(const QRXString& unit);  // "SECONDS", "DAYS", else none
  const char* getConvUnitStr() const;       // "Seconds", "Days" or ""
  QRX_NUM_FIELD_TYPE getConvType() const { return mvConvType; }
  int isNotDateOrTimeOrTimestamp() const { return mvConvType == QRX_NFT_NUMBER ? 1 : 0; }
  int isTime() const { return mvConvType == QRX_NFT_TIME ? 1 : 0; }

  // --- value range --------------------------------------------------------------
  // The admissible values (copied); the valid range defaults to the values
  // themselves, or to everything without values. Closes the value range.
  void setValueRange(const QRXArray<double>* values, const QRXDRange* valid,
                     const QRXDRange* missing);
  const QRXDRange& getValidRange() const;
  const QRXDRange& getMissingRange() const { return mvMissingRange; }

  // --- continuous statistics ----------------------------------------------------
  // Null when the field has none; the field keeps ownership.
  QRXContinuousStatistics* getContStatistics() const { return mvContStatistics; }
  // Copies (unless it is the field's own).
  void setContStatistics(const QRXContinuousStatistics& statistics);
  // New statistics from given values (see QRXContinuousStatistics); the
  // constructor's status.
  short setContStatistics(double min, double max, double sum, const QRXArray<double>* sums,
                          double squaresSum, const QRXArray<double>* squaresSums, double lowest,
                          double highest, const QRXArray<double>* limits,
                          const QRXArray<int64_t>* frequencies, int64_t totalFrequency,
                          int64_t validValues, int complete);
  // The statistics passes, in this order per pass. initStatistics makes new
  // continuous statistics; QRXField::initStatistics makes the discrete ones.
  void initStatistics();
  void updateContStatistics();
  int secondPassNeeded() const;
  void updateContStatistics2();
  void completeContStatistics();
  int completeContStatistics2();
  // Count, mean, variance (and extremes) from the continuous statistics,
  // else from the discrete ones; 1 when they could be given.
  int numericStats(int64_t& count, double& mean, double& variance, double& min,
                   double& max) const;
  int numericStats(int64_t& count, double& mean, double& variance) const;

 protected:
  using QRXField::mergeWith;
  int32_t getIndexValue(QRXField* other) override;
  // 1, 2 and 4 are kept, anything else becomes 4.
  void setFieldType(QRX_FieldType type);
  // Error 2060 when the names differ, else the merge of the continuous
  // statistics.
  short mergeWith(const QRXNumericField& other, int secondPass);
  // Ranges, replacement and outlier treatment of a freshly loaded value.
  // A valid value of a field without range or treatment, the usual case,
  // has nothing to check.
  void checkValue() {
    if (mvValidity && mvValidRangeUnbounded && mvOutlierTreatment == QRX_OT_AS_IS) return;
    checkAnyValue();
  }

 private:
  void checkAnyValue();
  void initMembers();
  void clearCaches() const { clearCachedIndices(); }
  double foldIntoCycle(double v) const;

  // Without bounds (mvValidRangeUnbounded) the valid range is one range that
  // every such field shares, and mvValidRange stays empty.
  QRXDRange mvValidRange;
  int mvValidRangeUnbounded = 1;
  QRXDRange mvMissingRange;
  double mvLowerLimit = 0.0;
  double mvUpperLimit = 0.0;
  QRX_OutlierTreatment mvOutlierTreatment = QRX_OT_AS_IS;
  QRX_WidthUnit mvWidthUnit = QRX_WU_ABSOLUTE;
  double mvBucketWidth = 0.0;
  int32_t mvNumberOfBuckets = 0;
  QRXArray<double>* mvBucketLimits = nullptr;
  double mvCycleLength = 0.0;
  double mvCycleBegin = 0.0;
  double mvValue = 0.0;
  int32_t mvPrecision = 12;
  QRX_NUM_FIELD_TYPE mvConvType = QRX_NFT_NUMBER;
  double mvConvOrigin = 0.0;
  int32_t mvConvUnit = 0;  // 0 none, 1 seconds, 2 days
  QRXContinuousStatistics* mvContStatistics = nullptr;
  // getStringValue's text: one per field, since several threads score with
  // different fields at once.
  mutable char mvTextBuffer[32] = {};
};

// A numeric field with several values per record, named by record sources;
// its values are not available as a list.
class QRX_EXPORT QRXMultiNumericField : public QRXNumericField {
 public:
  using QRXNumericField::QRXNumericField;
  const QRXArray<double>* getRealValues() const { return nullptr; }
};

#endif
