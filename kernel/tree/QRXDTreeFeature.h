// Features and split tests of a decision tree.
//
// A feature is one input field of the tree, or its class (the predicted
// field): its name, its kind, simple statistics of its values and, for the
// categorical kinds, the value dictionary through which all its values are
// numbered. A test condition is the split of one node: records whose value
// is below the threshold (numeric feature) or whose value index is in the
// set (categorical feature) satisfy it and go to the node's first child.
//
// Ownership: a categorical feature owns its dictionary, a feature its
// invalid-value texts; features are not copied. A test condition owns its
// value set unless it is marked shared; its copies are deep. The feature a
// condition names is owned by the classifier's feature list.
//
// Thread safety: one thread at a time.
#ifndef QRX_DTREE_FEATURE_H
#define QRX_DTREE_FEATURE_H

#include <cstdint>
#include <iosfwd>

#include "IString.h"
#include "QRXDTreeArray.h"
#include "QRXDTreeHashTable.h"
#include "qrxexport.h"

enum QRXFTRTYPE : int32_t {
  Continuous = 0,
  Categorical = 1,
  Classification = 2,
  Regression = 3
};

class QRX_EXPORT QRXDTreeFeature {
 public:
  static const int32_t cvMaxInvalidValues = 256;

  QRXDTreeFeature(const IString& name, QRXFTRTYPE type);
  QRXDTreeFeature(const QRXDTreeFeature&) = delete;
  QRXDTreeFeature& operator=(const QRXDTreeFeature&) = delete;
  virtual ~QRXDTreeFeature();
  // The name, a line end, the kind number and a blank.
  virtual void print(std::ostream& out) const;

  const IString& name() const { return mvName; }
  void setName(const IString& name) { mvName = name; }
  QRXFTRTYPE type() const { return mvType; }
  bool isCategorical() const { return mvType == Categorical || mvType == Classification; }
  // "Continuous", "Categorical", "Classification", "Regression", or
  // "Unknown QRXDTreeFeature type".
  static IString typeString(int32_t type);

  int32_t number() const { return mvNumber; }
  void setNumber(int32_t number) { mvNumber = number; }
  int32_t fieldNumber() const { return mvFieldNumber; }
  void setFieldNumber(int32_t number) { mvFieldNumber = number; }
  float factor() const { return mvFactor; }
  void setFactor(float factor) { mvFactor = factor; }

  // Numeric kinds: invalid only when the number is out of range. Other
  // kinds: an empty value, or one containing an invalid-value text.
  bool valid(const char* value) const;
  // The first 256 blank-separated words of text become the invalid values.
  void readInvalidValues(const IString& text);
  int32_t invalidCount() const { return mvInvalidCount; }
  const IString& invalidValue(int32_t i) const { return mvInvalidValues[i]; }

  void updateStats(float x);
  double mmax() const { return mvMaximum; }
  double mmin() const { return mvMinimum; }
  double sum() const { return mvSum; }
  int32_t count() const { return mvValueCount; }
  double avg() const { return mvSum / mvValueCount; }
  void setMax(double v) { mvMaximum = v; }
  void setMin(double v) { mvMinimum = v; }
  void setSum(double v) { mvSum = v; }
  void setCount(int32_t n) { mvValueCount = n; }
  void setAvg(float x) {
    mvValueCount = 1;
    mvSum = x;
  }

 protected:
  int32_t mvNumber;
  int32_t mvFieldNumber;
  float mvFactor;
  QRXFTRTYPE mvType;
  IString mvName;
  int32_t mvInvalidCount;
  IString* mvInvalidValues;
  double mvMaximum;
  double mvMinimum;
  double mvSum;
  int32_t mvValueCount;
};

// Features of kind Categorical and Classification.
class QRX_EXPORT QRXDTreeCategFtr : public QRXDTreeFeature {
 public:
  QRXDTreeCategFtr(const IString& name, QRXFTRTYPE type);
  ~QRXDTreeCategFtr() override;
  // The base's form followed by the dictionary's display.
  void print(std::ostream& out) const override;

  QRXDTreeHashTable* dictionary() const { return mvDictionary; }
  int32_t size() const { return mvDictionary->size(); }

 private:
  QRXDTreeHashTable* mvDictionary;
};

class QRX_EXPORT QRXDTreeTestCondition {
 public:
  QRXDTreeTestCondition(QRXDTreeFeature* feature, float threshold);
  // Holds a new copy of the set.
  QRXDTreeTestCondition(QRXDTreeFeature* feature, const QRXDTreeSet* values);
  QRXDTreeTestCondition(const QRXDTreeTestCondition& other);
  QRXDTreeTestCondition& operator=(const QRXDTreeTestCondition&) = delete;
  virtual ~QRXDTreeTestCondition();

  QRXFTRTYPE ftrType() const { return mvFeature->type(); }
  int32_t ftrNum() const { return mvFeature->number(); }
  QRXDTreeFeature* feature() const { return mvFeature; }
  float threshold() const { return mvThreshold; }
  // The value set of a categorical split, else null.
  QRXDTreeSet* set() const { return mvSet; }
  bool shared() const { return mvShared; }
  // A shared condition leaves its set to another owner.
  void setShared(bool shared) { mvShared = shared; }

  // A line end, the name, a line end, then " < threshold" or " in n" with a
  // line per value text, and a line end.
  void print(std::ostream& out) const;
  // "( name: < t )" or "( name: in [ a b ] )", phrased for the branch taken.
  void print2(std::ostream& out, bool satisfied) const;

 private:
  bool mvShared;
  QRXDTreeFeature* mvFeature;
  float mvThreshold;
  QRXDTreeSet* mvSet;
};

#endif
