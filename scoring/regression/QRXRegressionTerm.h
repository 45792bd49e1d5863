// Regression terms: the summands of a regression table.
//
// A numeric term is one numeric field raised to one or more exponents, each
// with a coefficient, the mean of x^k and a significance; a categorical term
// is one field with a coefficient per category value; an interaction term is
// a product of numeric fields with a coefficient, gated by required values of
// categorical fields. Each evaluates itself from the field objects that the
// record feeder filled for the current record. Unset entries and missing
// results are QRX_MISSING_REAL, compared exactly.
//
// Ownership: terms point at fields they do not own; the vectors are theirs.
// Failures answer -2 with at most a trace line (component kernel); no
// message is raised here.
//
// Thread safety: one thread at a time, like the fields they read.
#ifndef QRX_REGRESSION_TERM_H
#define QRX_REGRESSION_TERM_H

#include <cstdint>
#include <vector>

#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXHashTable;

// A category text as an index in its field's dictionary, taken when the
// term was prepared. The dictionary only grows: a record index below the
// size it had then is the same text's as at preparation.
struct QRXPreparedCategory {
  const QRXHashTable* table = nullptr;  // null: not prepared
  int32_t size = 0;
  int32_t index = -1;  // -1: the text was not in the dictionary
};

class QRX_EXPORT QRXRegressionTerm {
 public:
  enum Kind : int32_t { numeric = 0, categorical = 1, interaction = 2 };

  virtual ~QRXRegressionTerm();
  // The term's value for the current record; QRX_MISSING_REAL when missing.
  virtual double value() = 0;
  // Clears fields and puts in the fields the term refers to.
  virtual void getFields(std::vector<QRXField*>& fields) const = 0;
  // Trace lines at level all.
  virtual void dump() const = 0;
  // A copy of the same kind; the caller owns it.
  virtual QRXRegressionTerm* clone() const = 0;
  // Made once the fields' value ranges are read, before the first record:
  // category texts become indices in their fields' dictionaries, so that a
  // record is matched by the index its feeder found. Without it (or for a
  // dictionary replaced since) texts are compared.
  virtual void prepare() {}

  Kind getKind() const { return mvKind; }

 protected:
  explicit QRXRegressionTerm(Kind kind) : mvKind(kind) {}
  QRXRegressionTerm(const QRXRegressionTerm&) = default;
  QRXRegressionTerm& operator=(const QRXRegressionTerm&) = default;

  Kind mvKind;
};

class QRX_EXPORT QRXNumericTerm final : public QRXRegressionTerm {
 public:
  QRXNumericTerm();
  QRXNumericTerm(QRXField* field, double coefficient, int32_t exponent, double mean,
                 double significance);
  QRXNumericTerm(const QRXNumericTerm& other) = default;
  QRXNumericTerm& operator=(const QRXNumericTerm& other) = default;
  ~QRXNumericTerm() override;

  // 0, or -2 for an exponent below 1 or another field than the term's.
  short addExponent(QRXField* field, double coefficient, int32_t exponent, double mean,
                    double significance);
  // Adds every set entry of other (same field object only); 0 or -2.
  short merge(const QRXNumericTerm& other);

  // Inline: a table sums its numeric terms without a call per term.
  double value() override {
    double x = 0.0;
    if (mvPlainField != nullptr) {
      if (!mvPlainField->isValidValue()) return missingValue();
      x = mvPlainField->getRealValue();
    } else if (mvField == nullptr || !mvField->getRealValue(x)) {
      return missingValue();
    }
    const double* c = mvHorner.data();
    double sum = 0.0;
    for (int32_t k = mvHighestExponent; k >= 1; --k) sum = (sum + c[k]) * x;
    return sum;
  }
  // Sum of coefficient[k] * mean[k] over the entries where both are set;
  // cached until the next addExponent.
  double missingValue() { return mvMissingCached ? mvMissingValue : computeMissingValue(); }
  // The n-th entry (from 0) with a set coefficient; -2 when there is none.
  short getEntry(int32_t n, QRXField*& field, double& coefficient, int32_t& exponent,
                 double& mean) const;
  short getEntry(int32_t n, QRXField*& field, double& coefficient, int32_t& exponent,
                 double& mean, double& significance) const;
  double maxSignificance() const;

  void getFields(std::vector<QRXField*>& fields) const override;
  void dump() const override;
  QRXRegressionTerm* clone() const override { return new QRXNumericTerm(*this); }

  QRXField* getField() const { return mvField; }
  void setField(QRXField* field) { takeField(field); }
  int32_t getHighestExponent() const { return mvHighestExponent; }
  int32_t getNumberOfEntries() const { return mvEntries; }
  // The vectors, indexed by exponent (index 0 unused).
  const std::vector<double>& getCoefficients() const { return mvCoefficients; }
  const std::vector<double>& getMeans() const { return mvMeans; }
  const std::vector<double>& getSignificances() const { return mvSignificances; }

 private:
  void takeField(QRXField* field);
  double computeMissingValue();

  QRXField* mvField;
  // mvField when it is a plain numeric field, whose value is read without a
  // virtual call (a field class derived from it may read its own way); else
  // null.
  const QRXNumericField* mvPlainField;
  std::vector<double> mvCoefficients;
  std::vector<double> mvMeans;
  std::vector<double> mvSignificances;
  // The coefficients with 0 for unset ones, 1..highest exponent, so that a
  // record is summed by Horner's scheme without tests.
  std::vector<double> mvHorner;
  int32_t mvMissingCached;
  double mvMissingValue;
  int32_t mvEntries;
  int32_t mvHighestExponent;
};

class QRX_EXPORT QRXCategoricalTerm final : public QRXRegressionTerm {
 public:
  QRXCategoricalTerm(QRXField* field, const QRXString& value, double coefficient,
                     double significance);
  QRXCategoricalTerm(const QRXCategoricalTerm& other) = default;
  QRXCategoricalTerm& operator=(const QRXCategoricalTerm& other) = default;
  ~QRXCategoricalTerm() override;

  // 0, or -2 for another field than the term's. A value given again
  // replaces its coefficient and significance.
  short addValue(QRXField* field, const QRXString& value, double coefficient, double significance);
  short merge(const QRXCategoricalTerm& other);

  // The coefficient of the record's category; 0 when missing or not listed.
  // Inline for a record whose index the preparation can judge.
  double value() override {
    if (mvField == nullptr || !mvField->isValidValue()) return 0.0;
    if (!mvByIndex.empty() && mvIndices[0].table == mvField->getHashTable()) {
      const int32_t index = mvField->getIndexValue();
      if (index >= 0 && index < mvIndices[0].size) return mvByIndex[static_cast<size_t>(index)];
    }
    return valueOfRecord();
  }
  void prepare() override;
  short getEntry(int32_t n, QRXField*& field, QRXString& value, double& coefficient) const;
  short getEntry(int32_t n, QRXField*& field, QRXString& value, double& coefficient,
                 double& significance) const;
  double maxSignificance() const;

  void getFields(std::vector<QRXField*>& fields) const override;
  void dump() const override;
  QRXRegressionTerm* clone() const override { return new QRXCategoricalTerm(*this); }

  QRXField* getField() const { return mvField; }
  void setField(QRXField* field) {
    mvField = field;
    mvIndices.clear();
    mvByIndex.clear();
  }
  int32_t getNumberOfValues() const { return static_cast<int32_t>(mvValues.size()); }

 private:
  double valueOfRecord() const;

  QRXField* mvField;
  std::vector<QRXString> mvValues;
  std::vector<double> mvCoefficients;
  std::vector<double> mvSignificances;
  // One per value once prepared, else empty.
  std::vector<QRXPreparedCategory> mvIndices;
  // The coefficient of each dictionary index below the prepared size (0 for
  // an index no value has), when the dictionary was small enough; else
  // empty and the prepared indices are searched.
  std::vector<double> mvByIndex;
};

class QRX_EXPORT QRXInteractionTerm final : public QRXRegressionTerm {
 public:
  QRXInteractionTerm();
  QRXInteractionTerm(const QRXInteractionTerm& other) = default;
  QRXInteractionTerm& operator=(const QRXInteractionTerm& other) = default;
  ~QRXInteractionTerm() override;

  // A numeric reference; -2 for a field that is not of a numeric type.
  short addField(QRXField* field);
  void addNumericField(QRXField* field) { mvNumeric.push_back(field); }
  void addCategoricalField(QRXField* field, const QRXString& requiredValue);
  void setNumericFields(const std::vector<QRXField*>& fields) { mvNumeric = fields; }
  void setCategoricalFields(const std::vector<QRXField*>& fields) {
    mvCategorical = fields;
    mvRequiredIndices.clear();
  }

  double value() override;
  void prepare() override;
  void getFields(std::vector<QRXField*>& fields) const override;
  void dump() const override;
  QRXRegressionTerm* clone() const override { return new QRXInteractionTerm(*this); }

  double getCoefficient() const { return mvCoefficient; }
  void setCoefficient(double coefficient) { mvCoefficient = coefficient; }
  const std::vector<QRXField*>& getNumericFields() const { return mvNumeric; }
  const std::vector<QRXField*>& getCategoricalFields() const { return mvCategorical; }
  const std::vector<QRXString>& getRequiredValues() const { return mvRequired; }

 private:
  std::vector<QRXField*> mvNumeric;
  std::vector<QRXField*> mvCategorical;
  std::vector<QRXString> mvRequired;
  // One per categorical reference once prepared, else empty.
  std::vector<QRXPreparedCategory> mvRequiredIndices;
  double mvCoefficient;
};

#endif
