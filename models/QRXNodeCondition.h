// QRXNodeCondition: the per-field accumulators behind the condition text of
// a decision-tree node.
//
// For every field name that occurs in a simple predicate on the way from the
// root to a node, one QRXNodeCondSimplePredicate collects the comparisons and
// reduces them to one interval (or one single value), the excluded values and
// a missing-value test; for every field name of a set predicate, one
// QRXNodeCondSimpleSetPredicate collects the allowed and excluded values.
// Each accumulator writes its own text with getCondition(rc); the tree node
// listing (QRXDMModel) decides which tests are fed, negates those
// of earlier siblings and joins the texts.
//
// Quoting: a field name is written between double quotes with every double
// quote inside it doubled, a set value between apostrophes with every
// apostrophe inside it doubled, so that no name or value can end its quoted
// form early and change what the text says.
//
// Accumulators are values, held in lists of their exact class; copies share
// the name text. Thread safety: one thread at a time.
#ifndef QRX_NODE_CONDITION_H
#define QRX_NODE_CONDITION_H

#include <cstdint>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXString.h"
#include "qrxexport.h"
#include "qrxgPMML.h"

class QRX_EXPORT QRXNodeCondition {
 public:
  enum PREDICATETYPE : int32_t { simplePredicate = 0, simpleSetPredicate = 1 };

  QRXNodeCondition(const QRXString& name, PREDICATETYPE type) : type(type), name(name) {}
  QRXNodeCondition(const QRXNodeCondition& other) = default;
  QRXNodeCondition& operator=(const QRXNodeCondition& other) = default;

  // Always the empty text: the subclasses write theirs with getCondition(rc).
  virtual QRXString getCondition() const;
  const QRXString& getName() const { return name; }
  PREDICATETYPE getType() const { return type; }

 protected:
  // Not virtual: accumulators are never deleted through the base.
  ~QRXNodeCondition() = default;
  // The name between double quotes, inner double quotes doubled.
  std::string quotedName() const;

  PREDICATETYPE type;
  QRXString name;
};

class QRX_EXPORT QRXNodeCondSimplePredicate final : public QRXNodeCondition {
 public:
  explicit QRXNodeCondSimplePredicate(const QRXString& name);
  QRXNodeCondSimplePredicate(const QRXNodeCondSimplePredicate& other) = default;
  QRXNodeCondSimplePredicate& operator=(const QRXNodeCondSimplePredicate& other) = default;
  ~QRXNodeCondSimplePredicate() = default;

  // Adds the test "field op value"; the operator codes are those of PMML
  // (0 equal ... 7 isNotMissing). A value that is no number is a category,
  // which equal and notEqual compare with and the text writes between
  // apostrophes. 0, or -2 (nothing changed) when op is not 0..7, or the value
  // is not a finite number in the default locale for another operator.
  short addPredicate(qrxgPMML::QRXGSimplePredicate::OperatorValue op, const QRXString& value);
  // The text of the field's tests; rc 0, or -2 with the empty text when a
  // number cannot be written. Sorts and tightens the accumulator: it is
  // called once, after the last test.
  using QRXNodeCondition::getCondition;
  QRXString getCondition(short& rc);

 private:
  double upperBound = 0.0;
  double lowerBound = 0.0;
  // upperKind: 1 none, 2 <=, 3 <, 0 contradiction.
  int32_t upperKind = 1;
  // lowerKind: 0 none, 2 >=, 3 >, 1 contradiction.
  int32_t lowerKind = 0;
  std::vector<double> equalValues;
  std::vector<double> notEqualValues;
  std::vector<QRXString> equalTexts;     // categories
  std::vector<QRXString> notEqualTexts;
  int32_t isMissing = 0;
  int32_t isNotMissing = 0;
};

class QRX_EXPORT QRXNodeCondSimpleSetPredicate final : public QRXNodeCondition {
 public:
  explicit QRXNodeCondSimpleSetPredicate(const QRXString& name);
  QRXNodeCondSimpleSetPredicate(const QRXNodeCondSimpleSetPredicate& other) = default;
  QRXNodeCondSimpleSetPredicate& operator=(const QRXNodeCondSimpleSetPredicate& other) = default;
  ~QRXNodeCondSimpleSetPredicate() = default;

  // op 0 isIn, 1 isNotIn. 0, or -2 when values is null or op is neither.
  short addPredicate(qrxgPMML::QRXGSimpleSetPredicate::BooleanOperatorValue op,
                     const QRXArray<QRXString>* values);
  // The text of the field's set tests; rc 0. Sorts and reduces the lists:
  // it is called once, after the last test.
  using QRXNodeCondition::getCondition;
  QRXString getCondition(short& rc);

 private:
  std::vector<QRXString> inValues;
  std::vector<QRXString> notInValues;
  int32_t noInSetYet = 1;
};

#endif
