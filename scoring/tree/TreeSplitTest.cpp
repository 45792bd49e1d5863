/*
 * Decides whether a feature value meets a split's condition, and prices the split. Set codes are
 * sorted beforehand into a 64-bit mask and a list, so a small code costs one bit test and only the
 * others are searched for one by one.
 */
#include "TreeSplitTest.h"

#include "TreeClassifierGlobal.h"

TreeSplitTest::TreeSplitTest(QRXDTreeFeature* feature, float threshold, double gain)
    : QRXDTreeTestCondition(feature, threshold), mvKind(feature->type()), mvGain(gain) {}

TreeSplitTest::TreeSplitTest(QRXDTreeFeature* feature, const QRXDTreeSet* values, double gain)
    : QRXDTreeTestCondition(feature, values), mvKind(feature->type()), mvGain(gain) {
  prepareSet();
}

TreeSplitTest::TreeSplitTest(const QRXDTreeTestCondition& condition)
    : QRXDTreeTestCondition(condition), mvKind(condition.ftrType()), mvGain(0.0) {
  prepareSet();
}

void TreeSplitTest::prepareSet() {
  const QRXDTreeSet* values = set();
  for (int32_t i = 0; values != nullptr && i < values->actSize(); ++i) {
    const int32_t code = (*values)[i];
    if (code >= 0 && code < 64) {
      mvLowCodes |= uint64_t{1} << code;
    } else {
      mvOtherCodes.push_back(code);
    }
  }
}

TreeSplitTest::~TreeSplitTest() {}

bool TreeSplitTest::inSet(float value) const {
  // NaN, infinities and magnitudes from 2^31 up fail here, because converting them to int32_t
  // would be undefined.
  if (!(std::fabs(value) < 2147483648.0f)) return false;
  const int32_t code = static_cast<int32_t>(value);  // truncation towards zero
  if (code >= 0 && code < 64) return inCodes(value, mvLowCodes);
  for (int32_t other : mvOtherCodes) {
    if (other == code) return true;
  }
  return false;
}

double TreeSplitTest::cost(const int32_t* categoryCounts, const TreeClassifierGlobal& global) const {
  if (mvKind == Continuous) return global.continuousSplitCost;
  if (mvKind != Categorical) return 0.0;
  // 20 categories cost ln 20, about 3.0; 2 would give 0.69 and are raised to 1.0, as is a missing
  // or non-positive count.
  const int32_t n = categoryCounts != nullptr ? categoryCounts[ftrNum()] : 0;
  const double c = n > 0 ? std::log(static_cast<double>(n)) : 0.0;
  return c < 1.0 ? 1.0 : c;
}
