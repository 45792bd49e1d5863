// TreeSplitTest: the split of one tree node, a test on one feature that
// sends a record to the node's first child when it holds and to the second
// when it does not. A continuous feature is split by a threshold (values
// strictly below it hold), a categorical one by a set of category codes;
// any other feature kind makes every test fail. It is the decision-tree
// test condition extended by the gain the split was chosen with.
//
// Ownership: the test owns its copy of the value set; the feature belongs to
// the classifier's feature list.
//
// Thread safety: one thread at a time; holds never changes the test.
#ifndef QRX_TREE_SPLIT_TEST_H
#define QRX_TREE_SPLIT_TEST_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "QRXDTreeFeature.h"
#include "qrxexport.h"

class TreeClassifierGlobal;

class QRX_EXPORT TreeSplitTest : public QRXDTreeTestCondition {
 public:
  TreeSplitTest(QRXDTreeFeature* feature, float threshold, double gain);
  TreeSplitTest(QRXDTreeFeature* feature, const QRXDTreeSet* values, double gain);
  // The feature and the threshold or set of a test read from a model; gain 0.
  explicit TreeSplitTest(const QRXDTreeTestCondition& condition);
  ~TreeSplitTest() override;

  bool holds(float value) const {
    if (mvKind == Continuous) return value < threshold();  // false for NaN
    if (mvKind != Categorical) return false;
    return inSet(value);
  }
  bool holdsFor(const float* record) const { return holds(record[ftrNum()]); }
  float valueFor(const float* record) const { return record[ftrNum()]; }
  // What describing the split costs pruning: the continuous-split cost, or
  // ln of the feature's category count (counts indexed by feature, at least
  // 1.0); 0 for other kinds.
  double cost(const int32_t* categoryCounts, const TreeClassifierGlobal& global) const;

  double gain() const { return mvGain; }
  // The feature kind the test was made for (Continuous, Categorical, other).
  QRXFTRTYPE kind() const { return mvKind; }
  // A set test's codes 0 to 63 as bits; true when the set has no others.
  bool codesAsBits(uint64_t& bits) const {
    bits = mvLowCodes;
    return mvOtherCodes.empty();
  }
  // Whether a value's code (truncated towards zero) is one of bits.
  static bool inCodes(float value, uint64_t bits) {
    if (!(std::fabs(value) < 2147483648.0f)) return false;
    const int32_t code = static_cast<int32_t>(value);
    return code >= 0 && code < 64 && ((bits >> code) & 1u) != 0;
  }

 private:
  bool inSet(float value) const;
  // The set's codes, read once: codes 0 to 63 as bits, the others listed.
  void prepareSet();

  QRXFTRTYPE mvKind;
  double mvGain;
  uint64_t mvLowCodes = 0;
  std::vector<int32_t> mvOtherCodes;
};

#endif
