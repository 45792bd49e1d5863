/*
 * Evaluates regression equations and turns their values into class probabilities. A table is one
 * equation: an intercept, terms over fields and the list of input fields the terms use, with
 * addTerm() merging terms on the same field. A model holds the tables and sometimes the fields
 * themselves. Once prepareForScoring() has prepared the terms, predict() reads the current values
 * out of the fields, and computeClassProbabilities() normalizes, adjusts and reports the results
 * of the tables. Terms hold raw field pointers, so the fields must outlive the tables that use
 * them.
 */
#include "QRXRegressionModel.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>

#include "QRXCategoricalField.h"
#include "QRXField.h"
#include "QRXNumericField.h"
#include "QRXRegressionFieldsByName.h"
#include "QRXRegressionTrace.h"
#include "QRXRegressionXML.h"
#include "QRXScoringResult.h"
#include "QRXUMath.h"

namespace {

// The optional numbers use QRX_MISSING_REAL for "not given", which leaves 0.0 usable as a real
// prior, weight or default.
bool isSet(double v) { return v != QRX_MISSING_REAL; }

// A new field of the same name and kind for a table that owns its fields;
// null for a field type that a table cannot own.
QRXField* twinOf(const QRXField* field) {
  const QRX_FieldType type = field->getFieldType();
  // The three numeric types all become QRX_FT_NUMERIC, so a twin can differ from its source in its
  // exact type.
  if (type == QRX_FT_CONTINUOUS || type == QRX_FT_DISCRETE_NUMERIC || type == QRX_FT_NUMERIC)
    return new QRXNumericField(field->getName(), 0, QRX_FT_NUMERIC);
  if (QRXGeneralField::fieldTypeToDataType(type) == QRX_FDT_STRING)
    return new QRXCategoricalField(field->getName(), 0, QRX_FT_CATEGORICAL);
  return nullptr;
}

}  // namespace

// --- table ------------------------------------------------------------------------------

QRXRegressionTable::QRXRegressionTable()
    : mvIntercept(0.0),
      mvPriorProbability(QRX_MISSING_REAL),
      mvPriorWeight(QRX_MISSING_REAL),
      mvDefaultValue(QRX_MISSING_REAL),
      mvHighestExponent(0),
      mvInputFields(nullptr),
      mvOwnsFields(0) {}

// The delegated constructor provides an empty table first: copyFrom() appends to the term list and
// frees nothing, so it needs a target without terms or fields.
QRXRegressionTable::QRXRegressionTable(const QRXRegressionTable& other) : QRXRegressionTable() {
  copyFrom(other);
}

QRXRegressionTable& QRXRegressionTable::operator=(const QRXRegressionTable& other) {
  if (this != &other) {
    release();
    copyFrom(other);
  }
  return *this;
}

// Starts as an empty table because the move assignment releases its target before taking over.
QRXRegressionTable::QRXRegressionTable(QRXRegressionTable&& other) noexcept
    : QRXRegressionTable() {
  *this = std::move(other);
}

QRXRegressionTable& QRXRegressionTable::operator=(QRXRegressionTable&& other) noexcept {
  if (this == &other) return *this;
  release();
  mvTerms = std::move(other.mvTerms);
  other.mvTerms.clear();
  mvIntercept = other.mvIntercept;
  mvPriorProbability = other.mvPriorProbability;
  mvPriorWeight = other.mvPriorWeight;
  mvDefaultValue = other.mvDefaultValue;
  mvHighestExponent = other.mvHighestExponent;
  mvTargetCategory = other.mvTargetCategory;
  mvInputFields = other.mvInputFields;
  mvOwnsFields = other.mvOwnsFields;
  mvMergeTargets = std::move(other.mvMergeTargets);
  mvInputNames = std::move(other.mvInputNames);
  mvUnnamedInput = other.mvUnnamedInput;
  // The source has to give up the raw list, or its destructor would free the list, and any owned
  // fields, a second time.
  other.mvInputFields = nullptr;
  other.mvOwnsFields = 0;
  other.mvMergeTargets.clear();
  other.mvInputNames.clear();
  other.mvUnnamedInput = false;
  return *this;
}

QRXRegressionTable::~QRXRegressionTable() { release(); }

// Terms go before the owned fields they point at. The numbers, the target category and
// mvOwnsFields keep their old values, which both assignments overwrite right afterwards.
void QRXRegressionTable::release() {
  mvMergeTargets.clear();
  mvInputNames.clear();
  mvUnnamedInput = false;
  mvTerms.clear();
  if (mvInputFields != nullptr && mvOwnsFields) {
    for (int32_t i = 0; i < mvInputFields->size(); ++i) delete (*mvInputFields)[i];
  }
  delete mvInputFields;
  mvInputFields = nullptr;
}

void QRXRegressionTable::copyFrom(const QRXRegressionTable& other) {
  mvIntercept = other.mvIntercept;
  mvPriorProbability = other.mvPriorProbability;
  mvPriorWeight = other.mvPriorWeight;
  mvDefaultValue = other.mvDefaultValue;
  mvHighestExponent = other.mvHighestExponent;
  mvTargetCategory = other.mvTargetCategory;
  mvOwnsFields = other.mvOwnsFields;
  for (const auto& t : other.mvTerms) mvTerms.push_back(std::unique_ptr<QRXRegressionTerm>(t->clone()));
  if (other.mvInputFields == nullptr) return;
  mvInputFields = new QRXArray<QRXField*>(nullptr, 2);
  if (!other.mvOwnsFields) {
    *mvInputFields = *other.mvInputFields;
    return;
  }
  // An owning table needs fields of its own, since two owners would delete the same ones. The
  // cloned terms still point at the source's fields until the loop below redirects them.
  for (int32_t i = 0; i < other.mvInputFields->size(); ++i) {
    QRXField* twin = twinOf((*other.mvInputFields)[i]);
    if (twin != nullptr) mvInputFields->addAsLast(twin);
  }
  // Twins are matched by name: two source fields of one name both lead to the first twin, and a
  // name for which no twin was made gives null.
  const QRXRegressionFieldsByName twins(mvInputFields);
  for (auto& t : mvTerms) {
    switch (t->getKind()) {
      case QRXRegressionTerm::numeric: {
        auto* n = static_cast<QRXNumericTerm*>(t.get());
        n->setField(twins.like(n->getField()));
        break;
      }
      case QRXRegressionTerm::categorical: {
        auto* c = static_cast<QRXCategoricalTerm*>(t.get());
        c->setField(twins.like(c->getField()));
        break;
      }
      case QRXRegressionTerm::interaction: {
        auto* x = static_cast<QRXInteractionTerm*>(t.get());
        std::vector<QRXField*> numeric;
        std::vector<QRXField*> categorical;
        for (QRXField* f : x->getNumericFields()) numeric.push_back(twins.like(f));
        for (QRXField* f : x->getCategoricalFields()) categorical.push_back(twins.like(f));
        x->setNumericFields(numeric);
        x->setCategoricalFields(categorical);
        break;
      }
    }
  }
  // Merge targets are keyed by field pointer, so the index can be built only once the terms point
  // at the twins.
  reindex();
}

// The key pairs the kind with the field pointer, so a numeric and a categorical term on one field
// stay separate. Interaction terms are not indexed and therefore never merged.
void QRXRegressionTable::indexTerm(QRXRegressionTerm* term) {
  const QRXRegressionTerm::Kind kind = term->getKind();
  QRXField* field = nullptr;
  if (kind == QRXRegressionTerm::numeric) field = static_cast<QRXNumericTerm*>(term)->getField();
  else if (kind == QRXRegressionTerm::categorical) field = static_cast<QRXCategoricalTerm*>(term)->getField();
  // The earliest term stays the one to merge into.
  if (field != nullptr) mvMergeTargets.emplace(std::make_pair(static_cast<int32_t>(kind), field), term);
}

// Membership goes by name, not by pointer: a second field object of a listed name is not added
// again. Unnamed fields share a single flag, so just the first of them is listed by addTerm().
void QRXRegressionTable::indexInputField(const QRXField* field) {
  if (field == nullptr) return;
  if (field->getName() == nullptr) mvUnnamedInput = true;
  else mvInputNames.emplace(field->getName(), true);
}

bool QRXRegressionTable::isInputField(const QRXField* field) const {
  if (field == nullptr) return false;
  if (field->getName() == nullptr) return mvUnnamedInput;
  return mvInputNames.find(field->getName()) != nullptr;
}

void QRXRegressionTable::reindex() {
  mvMergeTargets.clear();
  mvInputNames.clear();
  mvUnnamedInput = false;
  for (auto& t : mvTerms) indexTerm(t.get());
  for (int32_t i = 0; mvInputFields != nullptr && i < mvInputFields->size(); ++i)
    indexInputField((*mvInputFields)[i]);
}

short QRXRegressionTable::addTerm(const QRXRegressionTerm& term) { return addTerm(term, nullptr); }

// The table keeps the object only if it becomes a new term; when merged or refused, it is freed
// with the parameter on return. The separate reference is needed because the inner call may move
// the pointer away and still read the term.
short QRXRegressionTable::addTerm(std::unique_ptr<QRXRegressionTerm> term) {
  if (term == nullptr) return -2;
  const QRXRegressionTerm& held = *term;
  return addTerm(held, &term);
}

// Gives -2 for a term without a single non-null field and for a failed merge, in both cases before
// the highest exponent and the input list are touched.
short QRXRegressionTable::addTerm(const QRXRegressionTerm& term, std::unique_ptr<QRXRegressionTerm>* owned) {
  std::vector<QRXField*> fields;
  term.getFields(fields);
  std::vector<QRXField*> named;
  for (QRXField* f : fields) {
    if (f != nullptr) named.push_back(f);
  }
  if (named.empty()) {
    qrxRegTrace(QRXTRC_BASIC, "tried to add a term without name");
    return -2;
  }
  const QRXRegressionTerm::Kind kind = term.getKind();
  QRXRegressionTerm* merged = nullptr;
  // Only single-field terms can merge. A second numeric term on a field is folded into the first
  // one by merge(), and the term list keeps its length.
  if (named.size() == 1 &&
      (kind == QRXRegressionTerm::numeric || kind == QRXRegressionTerm::categorical)) {
    QRXRegressionTerm* const* target = mvMergeTargets.find(std::make_pair(static_cast<int32_t>(kind), named[0]));
    if (target != nullptr) {
      merged = *target;
      const short status =
          kind == QRXRegressionTerm::numeric
              ? static_cast<QRXNumericTerm*>(merged)->merge(static_cast<const QRXNumericTerm&>(term))
              : static_cast<QRXCategoricalTerm*>(merged)->merge(
                    static_cast<const QRXCategoricalTerm&>(term));
      if (status < 0) return -2;
    }
  }
  // Owned before the list grows for it.
  if (merged == nullptr) {
    // Moving the pointer changes the owner, not the address of the object, so term can still be
    // read below.
    mvTerms.push_back(owned != nullptr ? std::move(*owned) : std::unique_ptr<QRXRegressionTerm>(term.clone()));
    indexTerm(mvTerms.back().get());
  }
  // Keeps the maximum over the numeric terms added: exponents 2, 5 and 3 in turn leave 5.
  if (kind == QRXRegressionTerm::numeric) {
    const int32_t h = static_cast<const QRXNumericTerm&>(term).getHighestExponent();
    if (h > mvHighestExponent) mvHighestExponent = h;
  }
  if (mvInputFields == nullptr) mvInputFields = new QRXArray<QRXField*>(nullptr, 2);
  for (QRXField* f : named) {
    if (isInputField(f)) continue;
    mvInputFields->addAsLast(f);
    indexInputField(f);
  }
  return 0;
}

// A table without input fields misses nothing, while a null entry in the list counts as missing.
bool QRXRegressionTable::anyInputMissing() const {
  if (mvInputFields == nullptr) return false;
  for (int32_t i = 0; i < mvInputFields->size(); ++i) {
    const QRXField* f = (*mvInputFields)[i];
    if (f == nullptr || !f->isValidValue()) return true;
  }
  return false;
}

bool QRXRegressionTable::usesPrior() const { return isSet(mvPriorProbability) && anyInputMissing(); }

bool QRXRegressionTable::usesDefault() const { return isSet(mvDefaultValue) && anyInputMissing(); }

// With a default value set, one invalid field is enough to return it, whatever withIntercept says.
// Without one, the result is missing when no field is valid; when some are, the terms decide, and
// a single missing term makes the whole prediction missing. Intercept 1.5 with term values 2.0 and
// -0.5 gives 3.0, or 1.5 when withIntercept is 0.
double QRXRegressionTable::predict(int withIntercept) {
  double sum = withIntercept ? mvIntercept : 0.0;
  if (mvInputFields == nullptr) return sum;
  const int32_t n = mvInputFields->size();
  QRXField* const* fields = mvInputFields->array();
  if (isSet(mvDefaultValue)) {
    for (int32_t i = 0; i < n; ++i) {
      if (!fields[i]->isValidValue()) return mvDefaultValue;
    }
  } else if (n > 0) {
    // An empty list does not get here, so a table with just an intercept still predicts.
    bool any = false;
    for (int32_t i = 0; i < n && !any; ++i) any = fields[i]->isValidValue() != 0;
    if (!any) return QRX_MISSING_REAL;
  }
  for (auto& t : mvTerms) {
    // Numeric and categorical terms, the common kinds, are summed inline.
    double v;
    switch (t->getKind()) {
      case QRXRegressionTerm::numeric:
        v = static_cast<QRXNumericTerm*>(t.get())->value();
        break;
      case QRXRegressionTerm::categorical:
        v = static_cast<QRXCategoricalTerm*>(t.get())->value();
        break;
      default:
        v = t->value();
        break;
    }
    // The marker is a plain double, so it must be caught before the addition, where it would
    // disappear into the sum.
    if (v == QRX_MISSING_REAL) return QRX_MISSING_REAL;
    sum += v;
  }
  return sum;
}

void QRXRegressionTable::dump() const {
  for (const auto& t : mvTerms) t->dump();
}

// --- model ------------------------------------------------------------------------------

QRXRegressionModel::QRXRegressionModel()
    : mvStandardError(0.0),
      mvConfidenceLevel(0.0),
      mvDurbinWatsonLag(0),
      mvDurbinWatsonProbability(0.0),
      mvKind(kindNone),
      mvOrdinalTarget(0),
      mvPriorWeights(0),
      mvNormalization(normNone),
      mvOwnFields(nullptr) {}

QRXRegressionModel::~QRXRegressionModel() {
  // Tables first: their terms point at the own fields.
  mvTables.clear();
  if (mvOwnFields != nullptr) {
    for (int32_t i = 0; i < mvOwnFields->size(); ++i) delete (*mvOwnFields)[i];
    delete mvOwnFields;
  }
}

short QRXRegressionModel::setModelName(const QRXString& name) {
  if (mvModelName == nullptr) {
    mvModelName.reset(new (std::nothrow) QRXString());
    if (mvModelName == nullptr) return qrxRegError(QRX_REG_MSG_NO_MEMORY);
  }
  *mvModelName = name;
  return 0;
}

QRXString QRXRegressionModel::getModelName(int& noName) const {
  noName = mvModelName == nullptr ? 1 : 0;
  return mvModelName != nullptr ? *mvModelName : QRXString();
}

// Takes ownership of the field, which the destructor deletes. An unnamed field joins the list but
// not the lookup by name.
void QRXRegressionModel::addOwnField(QRXField* field) {
  std::unique_ptr<QRXField> held(field);  // freed when the list cannot take it
  if (mvOwnFields == nullptr) mvOwnFields = new QRXArray<QRXField*>(nullptr, 2);
  mvOwnFields->addAsLast(field);
  held.release();
  if (field != nullptr && field->getName() != nullptr) mvOwnFieldsByName.emplace(field->getName(), field);
}

// Without own fields, a list is requested from the statistics for this one call. The smart pointer
// frees that list but not the fields in it, so the result does not depend on it.
QRXField* QRXRegressionModel::findActiveField(const QRXString& name) const {
  const std::unique_ptr<QRXArray<QRXField*>> active(mvOwnFields == nullptr ? mvStatistics.getActiveFieldsForFeeder()
                                                                             : nullptr);
  return findActiveField(name, mvOwnFields != nullptr ? mvOwnFields : active.get());
}

// Takes the first field of that name. A caller with several names to look up can pass one list of
// candidates instead of having it built for each name.
QRXField* QRXRegressionModel::findActiveField(const QRXString& name, const QRXArray<QRXField*>* candidates) const {
  QRXField* found = nullptr;
  if (candidates != nullptr) {
    for (int32_t i = 0; i < candidates->size() && found == nullptr; ++i) {
      QRXField* f = (*candidates)[i];
      if (f != nullptr && f->getName() != nullptr && name == f->getName()) found = f;
    }
  }
  if (found == nullptr && qrxRegTraceOn(QRXTRC_MINIMUM)) {
    std::ostringstream line;
    line << "Error: Could not find field " << name.c_str();
    qrxRegTrace(QRXTRC_MINIMUM, line);
  }
  return found;
}

// The caller owns the returned list and deletes it, as the kernels do; the fields in it are not
// the caller's to delete.
QRXArray<QRXField*>* QRXRegressionModel::getActiveFields() const {
  if (mvOwnFields != nullptr) return new QRXArray<QRXField*>(*mvOwnFields);
  return mvStatistics.getActiveFieldsForFeeder();
}

// Entry i belongs to table i, so the tables must not be reordered once labels have been handed
// out.
short QRXRegressionModel::getClassLabels(std::vector<QRXString>& labels) const {
  labels.resize(mvTables.size());
  for (size_t i = 0; i < mvTables.size(); ++i) labels[i] = mvTables[i].getTargetCategory();
  return 0;
}

// Reaches the terms of all tables, and belongs after loading: a term added later has not been
// prepared.
void QRXRegressionModel::prepareForScoring() {
  for (QRXRegressionTable& table : mvTables) {
    for (int32_t i = 0; i < table.getNumberOfTerms(); ++i) table.getTerm(i)->prepare();
  }
}

void QRXRegressionModel::dump() const {
  if (mvTables.empty()) {
    qrxRegTrace(QRXTRC_ALL, "No model loaded");
    return;
  }
  for (const auto& t : mvTables) t.dump();
}

short QRXRegressionModel::saveResult(const void* pointer) const {
  if (pointer != nullptr) return 0;
  qrxRegTrace(QRXTRC_MINIMUM, "received NULL pointer with saveResult() command, exiting!");
  return qrxRegError(QRX_REG_MSG_INTERNAL);
}

namespace {

short divisionByZero() {
  qrxRegTrace(QRXTRC_MINIMUM, "ERROR: division by 0 while applying softmax normalization");
  return qrxRegError(QRX_REG_MSG_INTERNAL);
}

double normalized(QRXRegressionModel::Normalization method, double v) {
  switch (method) {
    case QRXRegressionModel::normLogit:
      // Two equal forms of the logistic function, chosen so that the exponent is not positive.
      // With v = 800 the first form would divide infinity by infinity, while the second gives 1; v
      // = 0 gives 0.5.
      return v < 0 ? std::exp(v) / (std::exp(v) + 1.0) : 1.0 / (std::exp(-v) + 1.0);
    case QRXRegressionModel::normCloglog:
      // Rises from 0 to 1 with v but is not symmetric about 0: v = 0 gives 1 - exp(-1), about
      // 0.632.
      return 1.0 - std::exp(-std::exp(v));
    case QRXRegressionModel::normProbit:
      return QRXUMath::pNormal(v);
    default:
      return v;
  }
}

}  // namespace

// Values pass through mvClassValues in stages: prediction, normalization, ordinal differences,
// prior weights, reporting. The vector is a scratch member so that repeated records need not
// allocate, which also means that two threads cannot score with one model at once. A return of 0
// includes the case that nothing could be predicted and the result was left unset; a negative
// status comes from a zero divisor.
short QRXRegressionModel::computeClassProbabilities(QRXClaScoringResult* result) {
  const int32_t n = static_cast<int32_t>(mvTables.size());
  if (n == 0 || result == nullptr) return 0;
  std::vector<double>& v = mvClassValues;
  v.resize(static_cast<size_t>(n));
  int32_t winner = -1;
  // The first table decides for the whole model whether priors replace the predictions. A single
  // table without a prior then ends the record with no class set.
  bool priorPath = mvTables[0].usesPrior();
  if (priorPath) {
    for (int32_t i = 0; i < n; ++i) {
      v[i] = mvTables[i].getPriorProbability();
      if (!isSet(v[i])) return 0;
    }
  } else {
    for (int32_t i = 0; i < n; ++i) {
      v[i] = mvTables[i].predict(1);
      if (v[i] == QRX_MISSING_REAL) return 0;
    }
    // Shortcut for callers that ask for no class confidence. Softmax, logit, probit and cloglog
    // all grow with their argument, so the largest raw value already names the winner and only
    // that one needs finishing. Prior weights and ordinal differences can change the ranking, so
    // either rules the shortcut out.
    if (!mvOrdinalTarget && n > 1 && !result->wantClassConfidence(0) &&
        !isSet(mvTables[0].getPriorWeight())) {
      winner = 0;
      double best = v[0];
      for (int32_t j = 1; j < n; ++j) {
        if (result->wantClassConfidence(j) || isSet(mvTables[j].getPriorWeight())) {
          winner = -1;
          break;
        }
        // The strict comparison leaves a tie with the earlier table, as does the later search for
        // the winner.
        if (v[j] > best) {
          best = v[j];
          winner = j;
        }
      }
    }
    // When set, only v[winner] is finished below; the other entries are not probabilities and must
    // not be reported as such.
    const bool alone = winner >= 0;
    switch (mvNormalization) {
      case normNone:
        break;
      case normSoftmax: {
        // Subtracting the maximum makes the largest power exp(0) = 1, so large values cannot
        // overflow and finite values give a sum of at least 1. Values 1000 and 999 become 1 and
        // 0.368, then 0.731 and 0.269; the ratios are those of plain softmax.
        double m = v[0];
        for (int32_t j = 1; j < n; ++j) m = v[j] > m ? v[j] : m;
        double s = 0.0;
        for (int32_t j = 0; j < n; ++j) {
          v[j] = std::exp(v[j] - m);
          s += v[j];
        }
        if (s == 0.0) return divisionByZero();
        const double inverse = 1.0 / s;
        if (alone) {
          v[winner] *= inverse;
        } else {
          for (int32_t j = 0; j < n; ++j) v[j] *= inverse;
        }
        break;
      }
      case normSimplemax: {
        // Divides by the plain sum: 2 and 6 become 0.25 and 0.75. Values such as 2 and -2 cancel
        // to 0 and end in the error.
        double s = 0.0;
        for (int32_t j = 0; j < n; ++j) s += v[j];
        if (s == 0.0) return divisionByZero();
        const double inverse = 1.0 / s;
        if (alone) {
          v[winner] *= inverse;
        } else {
          for (int32_t j = 0; j < n; ++j) v[j] *= inverse;
        }
        break;
      }
      default:
        if (alone) {
          v[winner] = normalized(mvNormalization, v[winner]);
        } else {
          for (int32_t j = 0; j < n; ++j) v[j] = normalized(mvNormalization, v[j]);
        }
        break;
    }
  }
  if (mvOrdinalTarget) {
    // Turns cumulative values into one value per class. It runs downwards so that v[i - 1] is
    // still cumulative when subtracted: 0.2, 0.7, 1.0 become 0.2, 0.5, 0.3, whereas running
    // upwards would make the last one 0.5.
    for (int32_t i = n - 1; i >= 1; --i) v[i] -= v[i - 1];
  }
  if (mvPriorWeights) {
    double d = 0.0;
    // Scales by the weights and then back to a sum of 1: values 0.6 and 0.4 with weights 1 and 3
    // become 0.6 and 1.2, then 0.333 and 0.667. A table without a weight keeps its value but still
    // counts in the sum.
    for (int32_t i = 0; i < n; ++i) {
      const double w = mvTables[i].getPriorWeight();
      if (isSet(w)) v[i] *= w;
      d += v[i];
    }
    // Weighted values that sum to 0 are left as they are.
    if (d != 0.0) {
      for (int32_t i = 0; i < n; ++i) v[i] /= d;
    }
  }
  // The check spares building a text line for each class on each record when this trace level is
  // off.
  if (qrxRegTraceOn(QRXTRC_ALL)) {
    qrxRegTrace(QRXTRC_ALL, "probabilities for individual class labels:");
    for (int32_t i = 0; i < n; ++i) {
      std::ostringstream line;
      line << mvTables[i].getTargetCategory().c_str() << ": " << v[i];
      qrxRegTrace(QRXTRC_ALL, line);
    }
  }
  // A single table has no rival to compare with, so its value goes through the logistic function
  // and is held against 0.5. A value of -2 gives p = 0.119: the label is not predicted and the
  // confidence is 1 - p = 0.881, while the confidence stored under the label itself remains p.
  if (n == 1) {
    const double p = 1.0 / (1.0 + std::exp(-v[0]));
    const QRXString label = mvTables[0].getTargetCategory();
    if (result->wantClassId()) {
      result->setPredClass(p >= 0.5 ? label.c_str() : "");
      result->setConfidence(p >= 0.5 ? p : 1.0 - p);
    }
    if (result->wantClassConfidence(0)) result->setConfidence(label.c_str(), p);
    return 0;
  }
  if (result->wantClassId()) {
    // Without the shortcut the winner is sought only now, because the ordinal differences and
    // weights above may have changed the order.
    if (winner < 0) {
      winner = 0;
      for (int32_t j = 1; j < n; ++j) {
        if (v[j] > v[winner]) winner = j;
      }
    }
    result->setPredClass(mvTables[winner].getTargetCategory().c_str());
    result->setConfidence(v[winner]);
  }
  // Independent of the predicted class: a caller may ask for single class confidences without the
  // class itself.
  for (int32_t i = 0; i < n; ++i) {
    if (result->wantClassConfidence(i))
      result->setConfidence(mvTables[i].getTargetCategory().c_str(), v[i]);
  }
  return 0;
}
