#include "QRXDNormalizedField.h"

#include <cstring>

#include "QRXFieldInternal.h"

QRXDNormalizedField::QRXDNormalizedField() : mvInputs(0.0, 2), mvNormalised(0.0, 2) {}

QRXDNormalizedField::~QRXDNormalizedField() { delete[] mvCategory; }

void QRXDNormalizedField::linkToCategory(const char* category) {
  delete[] mvCategory;
  mvCategory = nullptr;
  mvCategory = qrxfield::copyText(category);
}

int QRXDNormalizedField::setNumMap(double input, double normalised) {
  int32_t pos = mvNbPoints;
  while (pos > 0 && mvInputs[pos - 1] > input) --pos;
  mvInputs.addAtPosition(pos, input);
  mvNormalised.addAtPosition(pos, normalised);
  ++mvNbPoints;
  return 1;
}

namespace {

// The first point of the segment that holds x: from the top, down while x is
// not above the point (stopping at the first point), kept below the last.
int32_t segmentOf(const QRXArray<double>& points, int32_t n, double x) {
  int32_t i = n - 1;
  while (i > 0 && !(x > points[i])) --i;
  return i < n - 1 ? i : n - 2;
}

}  // namespace

short QRXDNormalizedField::normNum(double x, double* out) const {
  if (mvNbPoints < 2 || out == nullptr) return -2;
  if (x < mvInputs[0]) {
    *out = mvNormalised[0];
    return 1;
  }
  if (x > mvInputs[mvNbPoints - 1]) {
    *out = mvNormalised[mvNbPoints - 1];
    return 1;
  }
  const int32_t i = segmentOf(mvInputs, mvNbPoints, x);
  const double run = mvInputs[i + 1] - mvInputs[i];
  const double slope = run == 0.0 ? 1.0 : (mvNormalised[i + 1] - mvNormalised[i]) / run;
  *out = mvNormalised[i] + (x - mvInputs[i]) * slope;
  return 0;
}

short QRXDNormalizedField::normNumInvert(double* out, double y) const {
  if (mvNbPoints < 2 || out == nullptr) return -2;
  const int32_t i = segmentOf(mvNormalised, mvNbPoints, y);
  // A flat segment has no inverse slope; it is taken as 1, as normNum does
  // for a vertical one.
  const double rise = mvNormalised[i + 1] - mvNormalised[i];
  const double slope = rise == 0.0 ? 1.0 : (mvInputs[i + 1] - mvInputs[i]) / rise;
  *out = mvInputs[i] + (y - mvNormalised[i]) * slope;
  return 0;
}

short QRXDNormalizedField::normCat(const char* text, double* out) const {
  if (mvCategory == nullptr || out == nullptr) return -2;
  *out = (text != nullptr && std::strcmp(text, mvCategory) == 0) ? 1.0 : 0.0;
  return 0;
}
