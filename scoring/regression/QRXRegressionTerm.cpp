/*
 * Holds the coefficients of the numeric, categorical and interaction terms of a regression
 * equation and works out what a term contributes for the record its fields currently hold. Numeric
 * terms store their figures by exponent, categorical terms keep parallel arrays of values and
 * figures, and interaction terms multiply numeric fields once their categorical conditions hold.
 * prepare() turns category texts into dictionary indices so that a record can be judged by
 * comparing integers. Adding a value or condition drops those indices, and texts are compared
 * until prepare() runs again. Fields are shared pointers to objects the terms do not delete, and a
 * numeric or categorical term stays bound to one field.
 */
#include "QRXRegressionTerm.h"

#include <sstream>
#include <typeinfo>

#include "QRXCategoricalField.h"
#include "QRXField.h"
#include "QRXHashTable.h"
#include "QRXRegressionTrace.h"

namespace {

// Slots are indexed by exponent directly. Slot 0 stays missing, because addExponent() accepts only
// 1 and up, and larger exponents make the arrays grow.
const int32_t kInitialSlots = 7;  // exponents 0 to 6
// Dictionaries up to this size get a coefficient per index (32 KB).
const int32_t kMaxIndexedDictionary = 4096;

const char* nameOf(const QRXField* field) {
  return field != nullptr && field->getName() != nullptr ? field->getName() : "";
}

double maxSet(const std::vector<double>& v) {
  if (v.empty()) return QRX_MISSING_REAL;
  double best = v[0];
  for (size_t i = 1; i < v.size(); ++i) {
    // The first element may itself be the missing marker, so the first set value replaces it
    // whatever its size. Missing, 0.3, missing, 0.9 gives 0.9, and the marker is returned when
    // nothing is set.
    if (v[i] != QRX_MISSING_REAL && (best == QRX_MISSING_REAL || v[i] > best)) best = v[i];
  }
  return best;
}

// The field's text when the record gave it a value.
bool currentText(const QRXField* field, const char*& text) {
  if (field == nullptr || !field->isValidValue()) return false;
  text = nullptr;
  field->getStringValue(text);
  // A valid value without text counts as empty text, so callers can compare it without a null
  // test.
  if (text == nullptr) text = "";
  return true;
}

// The text's index in the field's dictionary now. Numeric fields keep reals
// in theirs, and fields without one have nothing to index: not prepared.
QRXPreparedCategory preparedCategory(const QRXField* field, const QRXString& text) {
  QRXPreparedCategory p;
  // The cast also yields null for a null field, so such a field comes back unprepared and is not
  // dereferenced.
  if (dynamic_cast<const QRXCategoricalField*>(field) == nullptr) return p;
  const QRXHashTable* table = field->getHashTable();
  if (table == nullptr) return p;
  p.table = table;
  // The size is kept because it bounds the indices this preparation knows about; preparedIndexOf()
  // rejects those at or beyond it.
  p.size = table->size();
  p.index = table->lookup(text.c_str());
  return p;
}

// The index of the field's current value when the preparation can judge it:
// the same dictionary, and an index it already held (a text added since, or
// one a limited field folds away, is left to the texts). -1 otherwise.
int32_t preparedIndexOf(const QRXField* field, const QRXPreparedCategory& p) {
  if (p.table == nullptr || p.table != field->getHashTable()) return -1;
  const int32_t index = field->getIndexValue();
  // With a dictionary of 5 texts at preparation, indices 0 to 4 can be judged. A text added later
  // gets no verdict here, and the caller compares texts.
  return index >= 0 && index < p.size ? index : -1;
}

}  // namespace

QRXRegressionTerm::~QRXRegressionTerm() {}

// --- numeric term -------------------------------------------------------------------

QRXNumericTerm::QRXNumericTerm()
    : QRXRegressionTerm(numeric),
      mvField(nullptr),
      mvPlainField(nullptr),
      mvCoefficients(kInitialSlots, QRX_MISSING_REAL),
      mvMeans(kInitialSlots, QRX_MISSING_REAL),
      mvSignificances(kInitialSlots, QRX_MISSING_REAL),
      mvMissingCached(0),
      mvMissingValue(0.0),
      mvEntries(0),
      mvHighestExponent(-1) {}

QRXNumericTerm::QRXNumericTerm(QRXField* field, double coefficient, int32_t exponent, double mean,
                               double significance)
    : QRXNumericTerm() {
  // The return code is dropped here. After a refused exponent the term has no field, and
  // getEntry() answers -2.
  addExponent(field, coefficient, exponent, mean, significance);
}

QRXNumericTerm::~QRXNumericTerm() {}

// Both checks come before the first change, so a refused call leaves the term as it was. An
// exponent that is already present has its coefficient, mean and significance replaced.
short QRXNumericTerm::addExponent(QRXField* field, double coefficient, int32_t exponent,
                                  double mean, double significance) {
  if (exponent < 1) {
    // The level is tested first so that the message is built only when it will be traced.
    if (qrxRegTraceOn(QRXTRC_BASIC)) {
      std::ostringstream line;
      line << "ERROR: Invalid exponent " << exponent << " for field " << nameOf(field);
      qrxRegTrace(QRXTRC_BASIC, line);
    }
    return -2;
  }
  if (mvField != nullptr && mvField != field) {
    if (qrxRegTraceOn(QRXTRC_BASIC)) {
      std::ostringstream line;
      line << "Encountered field mismatch: present field is " << nameOf(mvField)
           << ", new field is " << nameOf(field);
      qrxRegTrace(QRXTRC_BASIC, line);
    }
    return -2;
  }
  takeField(field);
  const size_t slot = static_cast<size_t>(exponent);
  // The three arrays share one index and must grow together: exponent 9 takes them from 7 slots to
  // 10, with the new gaps marked missing.
  if (slot >= mvCoefficients.size()) {
    mvCoefficients.resize(slot + 1, QRX_MISSING_REAL);
    mvMeans.resize(slot + 1, QRX_MISSING_REAL);
    mvSignificances.resize(slot + 1, QRX_MISSING_REAL);
  }
  ++mvEntries;
  if (exponent > mvHighestExponent) mvHighestExponent = exponent;
  mvCoefficients[slot] = coefficient;
  mvMeans[slot] = mean;
  mvSignificances[slot] = significance;
  // The cached value was summed from the old coefficients and means, so it must be computed anew.
  mvMissingCached = 0;
  // A dense copy for Horner's scheme, rebuilt on each change. Gaps become 0.0, since the missing
  // marker would otherwise count as a coefficient: 2x + 5x^3 is held as 0, 2, 0, 5.
  mvHorner.assign(static_cast<size_t>(mvHighestExponent) + 1, 0.0);
  for (int32_t k = 1; k <= mvHighestExponent; ++k) {
    if (mvCoefficients[k] != QRX_MISSING_REAL) mvHorner[k] = mvCoefficients[k];
  }
  return 0;
}

// Goes through addExponent(), so the arrays, the cache and the Horner copy stay in step. Where
// both terms have an exponent, the figures of the other term win.
short QRXNumericTerm::merge(const QRXNumericTerm& other) {
  if (other.mvField != mvField) {
    if (qrxRegTraceOn(QRXTRC_BASIC)) {
      std::ostringstream line;
      line << "error while trying to add numeric term " << nameOf(other.mvField) << " to field "
           << nameOf(mvField);
      qrxRegTrace(QRXTRC_BASIC, line);
    }
    return -2;
  }
  for (size_t k = 1; k < other.mvCoefficients.size(); ++k) {
    if (other.mvCoefficients[k] == QRX_MISSING_REAL) continue;
    if (addExponent(other.mvField, other.mvCoefficients[k], static_cast<int32_t>(k),
                    other.mvMeans[k], other.mvSignificances[k]) < 0)
      return -2;
  }
  return 0;
}

void QRXNumericTerm::takeField(QRXField* field) {
  mvField = field;
  // The exact type is required: an object of a class derived from QRXNumericField may behave
  // differently and leaves mvPlainField null. The null test comes first because typeid of a
  // dereferenced null pointer throws.
  mvPlainField = field != nullptr && typeid(*field) == typeid(QRXNumericField)
                     ? static_cast<const QRXNumericField*>(field)
                     : nullptr;
}

// Sums coefficient times mean, where the mean is that of x^k and not a power of the mean of x. For
// 2x + 3x^2 with means 4 and 20 this gives 8 + 60 = 68. An exponent without a mean adds nothing.
double QRXNumericTerm::computeMissingValue() {
  double sum = 0.0;
  for (int32_t k = mvHighestExponent; k >= 1; --k) {
    if (mvCoefficients[k] != QRX_MISSING_REAL && mvMeans[k] != QRX_MISSING_REAL)
      sum += mvCoefficients[k] * mvMeans[k];
  }
  mvMissingValue = sum;
  mvMissingCached = 1;
  return mvMissingValue;
}

short QRXNumericTerm::getEntry(int32_t n, QRXField*& field, double& coefficient, int32_t& exponent,
                               double& mean) const {
  double significance = 0.0;
  return getEntry(n, field, coefficient, exponent, mean, significance);
}

short QRXNumericTerm::getEntry(int32_t n, QRXField*& field, double& coefficient, int32_t& exponent,
                               double& mean, double& significance) const {
  if (n < 0 || mvField == nullptr) return -2;
  int32_t seen = 0;
  for (size_t k = 1; k < mvCoefficients.size(); ++k) {
    if (mvCoefficients[k] == QRX_MISSING_REAL) continue;
    // n counts set exponents, not slots: with exponents 1 and 4 set, n = 1 returns exponent 4.
    // Past the last entry the result is -2 and the caller's variables keep their values.
    if (seen++ == n) {
      field = mvField;
      coefficient = mvCoefficients[k];
      exponent = static_cast<int32_t>(k);
      mean = mvMeans[k];
      significance = mvSignificances[k];
      return 0;
    }
  }
  return -2;
}

double QRXNumericTerm::maxSignificance() const { return maxSet(mvSignificances); }

void QRXNumericTerm::getFields(std::vector<QRXField*>& fields) const {
  // The caller's list is replaced, not extended. A term that has no field yet puts a null pointer
  // in it.
  fields.clear();
  fields.push_back(mvField);
}

void QRXNumericTerm::dump() const {
  if (!qrxRegTraceOn(QRXTRC_ALL)) return;
  for (int32_t k = 1; k <= mvHighestExponent; ++k) {
    if (mvCoefficients[k] == QRX_MISSING_REAL) continue;
    std::ostringstream line;
    line << "  Coefficient: " << mvCoefficients[k] << "\tExponent: " << k
         << "\tMean: " << mvMeans[k];
    qrxRegTrace(QRXTRC_ALL, line);
  }
}

// --- categorical term ---------------------------------------------------------------

QRXCategoricalTerm::QRXCategoricalTerm(QRXField* field, const QRXString& value,
                                       double coefficient, double significance)
    : QRXRegressionTerm(categorical), mvField(nullptr) {
  addValue(field, value, coefficient, significance);
}

QRXCategoricalTerm::~QRXCategoricalTerm() {}

short QRXCategoricalTerm::addValue(QRXField* field, const QRXString& value, double coefficient,
                                   double significance) {
  if (mvField != nullptr && mvField != field) {
    if (qrxRegTraceOn(QRXTRC_BASIC)) {
      std::ostringstream line;
      line << "Error: Encountered field mismatch: present field is " << nameOf(mvField)
           << ", new field is " << nameOf(field);
      qrxRegTrace(QRXTRC_BASIC, line);
    }
    return -2;
  }
  mvField = field;
  // Both lookups describe the old values and coefficients. Left in place, they would give a record
  // a stale coefficient after this call.
  mvIndices.clear();
  mvByIndex.clear();
  size_t at = mvValues.size();
  for (size_t i = mvValues.size(); i-- > 0;) {
    if (mvValues[i] == value) {
      at = i;
      break;
    }
  }
  // No match was found, so one slot is added to each array to keep them equally long. The
  // assignments below then serve both a new value and one whose figures are replaced.
  if (at == mvValues.size()) {
    mvValues.push_back(QRXString());
    mvCoefficients.push_back(0.0);
    mvSignificances.push_back(0.0);
  }
  mvValues[at] = value;
  mvCoefficients[at] = coefficient;
  mvSignificances[at] = significance;
  return 0;
}

short QRXCategoricalTerm::merge(const QRXCategoricalTerm& other) {
  if (other.mvField != mvField) {
    if (qrxRegTraceOn(QRXTRC_BASIC)) {
      std::ostringstream line;
      line << "error while trying to add categorical term " << nameOf(other.mvField)
           << " to categorical field " << nameOf(mvField);
      qrxRegTrace(QRXTRC_BASIC, line);
    }
    return -2;
  }
  for (size_t i = 0; i < other.mvValues.size(); ++i) {
    // A value without a coefficient is passed over, so it cannot overwrite a set one in this term.
    if (other.mvCoefficients[i] == QRX_MISSING_REAL) continue;
    if (addValue(other.mvField, other.mvValues[i], other.mvCoefficients[i],
                 other.mvSignificances[i]) < 0)
      return -2;
  }
  return 0;
}

// Must run again after addValue(), and after the dictionary has grown if the new texts are to be
// judged by index too.
void QRXCategoricalTerm::prepare() {
  mvIndices.clear();
  mvByIndex.clear();
  for (const QRXString& v : mvValues) mvIndices.push_back(preparedCategory(mvField, v));
  // The first entry speaks for the rest, since they were all prepared from one field in this pass.
  if (mvIndices.empty() || mvIndices[0].table == nullptr) return;
  const int32_t size = mvIndices[0].size;
  // Above the limit only the per-value indices are kept, and valueOfRecord() searches those.
  if (size <= 0 || size > kMaxIndexedDictionary) return;
  // In the order of the values, so that a later value of the same index
  // wins, as the search from the last value finds it.
  mvByIndex.assign(static_cast<size_t>(size), 0.0);
  for (size_t i = 0; i < mvIndices.size(); ++i) {
    const int32_t index = mvIndices[i].index;
    if (index >= 0 && index < size) mvByIndex[static_cast<size_t>(index)] = mvCoefficients[i];
  }
}

// Tries the prepared indices first and falls back to comparing texts. A field without a valid
// value, or with one the term does not list, contributes 0.0.
double QRXCategoricalTerm::valueOfRecord() const {
  if (mvField == nullptr || !mvField->isValidValue()) return 0.0;
  if (!mvIndices.empty() && mvIndices.size() == mvValues.size()) {
    // Every value was prepared from the same dictionary at the same size.
    const int32_t index = preparedIndexOf(mvField, mvIndices[0]);
    if (index >= 0) {
      // A coefficient per index was read by value() already.
      for (size_t i = mvIndices.size(); i-- > 0;) {
        if (mvIndices[i].index == index) return mvCoefficients[i];
      }
      // The record's text was in the dictionary at preparation, so a value equal to it would have
      // had the same index. No text comparison is needed to rule out a match.
      return 0.0;
    }
  }
  const char* text = nullptr;
  if (!currentText(mvField, text)) return 0.0;
  for (size_t i = mvValues.size(); i-- > 0;) {
    if (mvValues[i] == text) return mvCoefficients[i];
  }
  return 0.0;
}

short QRXCategoricalTerm::getEntry(int32_t n, QRXField*& field, QRXString& value,
                                   double& coefficient) const {
  double significance = 0.0;
  return getEntry(n, field, value, coefficient, significance);
}

short QRXCategoricalTerm::getEntry(int32_t n, QRXField*& field, QRXString& value,
                                   double& coefficient, double& significance) const {
  // Entries are numbered as in the numeric term: values without a coefficient are not counted, and
  // the caller steps n up from 0 until it gets -2.
  if (n < 0 || mvField == nullptr) return -2;
  int32_t seen = 0;
  for (size_t i = 0; i < mvValues.size(); ++i) {
    if (mvCoefficients[i] == QRX_MISSING_REAL) continue;
    if (seen++ == n) {
      field = mvField;
      value = mvValues[i];
      coefficient = mvCoefficients[i];
      significance = mvSignificances[i];
      return 0;
    }
  }
  return -2;
}

double QRXCategoricalTerm::maxSignificance() const { return maxSet(mvSignificances); }

void QRXCategoricalTerm::getFields(std::vector<QRXField*>& fields) const {
  fields.clear();
  fields.push_back(mvField);
}

void QRXCategoricalTerm::dump() const {
  if (!qrxRegTraceOn(QRXTRC_ALL)) return;
  {
    std::ostringstream line;
    line << "Categorical Field, name=" << nameOf(mvField);
    qrxRegTrace(QRXTRC_ALL, line);
  }
  for (size_t i = 0; i < mvValues.size(); ++i) {
    std::ostringstream line;
    line << "  Coefficient: " << mvCoefficients[i] << "\tValue: " << mvValues[i].c_str();
    qrxRegTrace(QRXTRC_ALL, line);
  }
}

// --- interaction term ---------------------------------------------------------------

QRXInteractionTerm::QRXInteractionTerm() : QRXRegressionTerm(interaction), mvCoefficient(1.0) {}

QRXInteractionTerm::~QRXInteractionTerm() {}

short QRXInteractionTerm::addField(QRXField* field) {
  // A null field is treated as one of unknown type and so refused by the test below, which lets in
  // only types that can be multiplied.
  const QRX_FieldType type = field != nullptr ? field->getFieldType() : QRX_FT_UNKNOWN;
  if (type != QRX_FT_CONTINUOUS && type != QRX_FT_DISCRETE_NUMERIC && type != QRX_FT_NUMERIC) {
    if (qrxRegTraceOn(QRXTRC_ALL)) {
      std::ostringstream line;
      line << "Error: tried to add a field of unsupported type " << static_cast<int32_t>(type);
      qrxRegTrace(QRXTRC_ALL, line);
    }
    return -2;
  }
  mvNumeric.push_back(field);
  return 0;
}

void QRXInteractionTerm::addCategoricalField(QRXField* field, const QRXString& requiredValue) {
  mvCategorical.push_back(field);
  // The required text sits at the same position as its field, which is how value() pairs them.
  // Clearing the indices makes value() compare texts until prepare() is called.
  mvRequired.push_back(requiredValue);
  mvRequiredIndices.clear();
}

void QRXInteractionTerm::prepare() {
  mvRequiredIndices.clear();
  for (size_t i = 0; i < mvCategorical.size(); ++i) {
    // One entry is pushed per categorical field, even when it cannot be prepared, because value()
    // pairs entries by position and takes equal lengths as the sign of a preparation.
    mvRequiredIndices.push_back(i < mvRequired.size() ? preparedCategory(mvCategorical[i], mvRequired[i])
                                                      : QRXPreparedCategory());
  }
}

// The coefficient times the numeric fields, provided that the categorical fields hold their
// required values. With coefficient 2 and fields at 3 and 4 the result is 24, or 0.0 when one
// condition fails. Conditions come first, so a failed one ends the work before a number is read.
double QRXInteractionTerm::value() {
  // Without this test a term that has no fields would return its bare coefficient.
  if (mvNumeric.empty() && mvCategorical.empty()) return 0.0;
  double product = mvCoefficient;
  const bool prepared = mvRequiredIndices.size() == mvCategorical.size();
  for (size_t i = 0; i < mvCategorical.size(); ++i) {
    QRXField* f = mvCategorical[i];
    if (f == nullptr || !f->isValidValue()) return 0.0;
    if (prepared) {
      const int32_t index = preparedIndexOf(f, mvRequiredIndices[i]);
      // The index settles the condition either way. A negative one means the preparation cannot
      // judge this record, and the texts below decide.
      if (index >= 0) {
        if (index != mvRequiredIndices[i].index) return 0.0;
        continue;
      }
    }
    const char* text = nullptr;
    if (!currentText(f, text)) return 0.0;
    if (i >= mvRequired.size() || !(mvRequired[i] == text)) return 0.0;
  }
  for (QRXField* f : mvNumeric) {
    double x = 0.0;
    // A field that yields no number leaves the product as it is, acting as a factor of 1: with
    // coefficient 2, one field at 3 and the other without a value, the result is 6.
    if (f != nullptr && f->getRealValue(x)) product *= x;
  }
  return product;
}

void QRXInteractionTerm::getFields(std::vector<QRXField*>& fields) const {
  fields.clear();
  // Numeric fields come first, then categorical ones, each in the order added. A field added twice
  // is listed twice.
  fields.insert(fields.end(), mvNumeric.begin(), mvNumeric.end());
  fields.insert(fields.end(), mvCategorical.begin(), mvCategorical.end());
}

void QRXInteractionTerm::dump() const {
  if (!qrxRegTraceOn(QRXTRC_ALL)) return;
  qrxRegTrace(QRXTRC_ALL, "Interaction Term:");
  {
    std::ostringstream line;
    line << "Coefficient: " << mvCoefficient;
    qrxRegTrace(QRXTRC_ALL, line);
  }
  for (const QRXField* f : mvCategorical) {
    std::ostringstream line;
    line << "categorical field referenced: " << nameOf(f);
    qrxRegTrace(QRXTRC_ALL, line);
  }
  for (const QRXField* f : mvNumeric) {
    std::ostringstream line;
    line << "numeric field referenced: " << nameOf(f);
    qrxRegTrace(QRXTRC_ALL, line);
  }
}
