/*
 * Passes on another source's records with the numeric fields rescaled in place. setup fixes a
 * range per numeric field; getNextRecord then pulls a record and has normalize overwrite each
 * value, keeping the raw one beside its range. restoreRawValues undoes this for the record,
 * denormalizeTarget for a computed target value. The outlier treatment shapes the ranges in setup
 * and the handling of outside values in normalize, so it has to be set before setup.
 */
#include "QRXInNormalizeFilter.h"

#include <algorithm>
#include <memory>

#include "QRXContinuousStatistics.h"
#include "QRXField.h"
#include "QRXNumericField.h"

QRXInNormalizeFilter::QRXInNormalizeFilter(QRXDataInput* input) : QRXInputFilter(input, nullptr) {}

void QRXInNormalizeFilter::fieldRange(int32_t outlierTreatment, const QRXField& field,
                                      double& low, double& centre, double& high) {
  low = centre = high = 0;
  if (field.isContinuous()) {
    const QRXContinuousStatistics* s =
        static_cast<const QRXNumericField&>(field).getContStatistics();
    // Without statistics the range stays 0, 0, 0, and a value other than 0 then counts as outside.
    if (s == nullptr) return;
    const bool limits =
        outlierTreatment == QRX_NAO_MISSING_VALUES || outlierTreatment == QRX_NAO_MIN_MAX;
    low = limits ? s->getLowestLimit() : s->getMin();
    high = limits ? s->getHighestLimit() : s->getMax();
    centre = s->getMean();
    return;
  }
  const std::unique_ptr<QRXArray<double>> values(field.getAllRealValues());
  if (values == nullptr || values->size() == 0) return;
  low = high = (*values)[0];
  for (int32_t i = 1; i < values->size(); ++i) {
    low = std::min(low, (*values)[i]);
    high = std::max(high, (*values)[i]);
  }
  centre = (low + high) / 2;
}

int QRXInNormalizeFilter::setup(const std::vector<QRXField*>& inputs, int active,
                                QRXField* target, int useTarget) {
  mvActive = active;
  mvRanges.clear();
  auto rangeOf = [this](QRXField* f) {
    Range r{f, 0, 0, 0, 0, 0};
    fieldRange(mvOutlierTreatment, *f, r.low, r.centre, r.high);
    return r;
  };
  for (QRXField* f : inputs)
    if (!f->isCategorical()) mvRanges.push_back(rangeOf(f));
  mvHasTarget = useTarget && target != nullptr && !target->isCategorical();
  if (mvHasTarget) mvTarget = rangeOf(target);
  return 1;
}

short QRXInNormalizeFilter::open() {
  const QRX_State state = mvInput->getState();
  if (state == QRX_ST_OPEN || state == QRX_ST_END) return mvInput->rewind();
  return mvInput->open();
}

void QRXInNormalizeFilter::normalize(Range& r, double lo, double hi) const {
  // Only numeric fields have ranges (categorical ones were left out).
  auto& field = static_cast<QRXNumericField&>(*r.field);
  double x = 0;
  const int valid = field.getRealValue(x) ? 1 : 0;
  // A missing value goes through the mapping as 0, but is written back as invalid.
  if (!valid) x = 0;
  r.raw = x;
  r.rawValid = valid;
  const bool missingOutside = mvOutlierTreatment == QRX_NAO_MISSING_VALUES;
  double y;
  bool missing = !valid;
  if (x < r.low || x > r.high) {
    if (missingOutside) {
      y = 0.5;
      missing = true;
    } else {
      y = x < r.low ? lo : hi;
    }
  } else if (x <= r.centre) {
    // The guard only avoids a division by zero: if centre equals low, x can only be low here, and
    // y is lo whatever the slope.
    const double slope = r.centre == r.low ? 1.0 : (0.5 - lo) / (r.centre - r.low);
    y = lo + slope * (x - r.low);
  } else {
    const double slope = r.high == r.centre ? 1.0 : (hi - 0.5) / (r.high - r.centre);
    y = 0.5 + slope * (x - r.centre);
  }
  field.setRealValue(y, missing ? 0 : 1);
}

int QRXInNormalizeFilter::getNextRecord() {
  if (!mvInput->getNextRecord()) return 0;
  if (mvActive) {
    for (Range& r : mvRanges) normalize(r, 0.0, 1.0);
    if (mvHasTarget) normalize(mvTarget, 0.1, 0.9);
  }
  return 1;
}

// Needs a record normalized before it, since only normalize fills raw and rawValid.
void QRXInNormalizeFilter::restoreRawValues() {
  auto restore = [](const Range& r) {
    static_cast<QRXNumericField*>(r.field)->setRealValue(r.raw, r.rawValid);
  };
  for (const Range& r : mvRanges) restore(r);
  if (mvHasTarget) restore(mvTarget);
}

// Inverts normalize for the bounds 0.1 and 0.9, where each half spans 0.4 and 1 / 0.4 is 2.5. With
// low 0, centre 20 and high 100, a raw 60 becomes 0.7, and 0.7 gives 20 + 80 * 0.2 * 2.5 = 60.
double QRXInNormalizeFilter::denormalizeTarget(double y) const {
  const Range& r = mvTarget;
  if (y <= 0.5) return r.low + (r.centre - r.low) * (y - 0.1) * 2.5;
  return r.centre + (r.high - r.centre) * (y - 0.5) * 2.5;
}
