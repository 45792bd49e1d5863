/*
 * Maps raw field values to neuron activations and back. A normalization holds either sorted pairs
 * of original and normalized numbers or a list of categories, and the first kind of data added
 * fixes which. An input keeps its own copy of a normalization and writes results through attached
 * pointers to activations; an output reads such pointers and turns them into a number or a winning
 * category. The normalization has to be set before neurons or replacements are added to an input,
 * because those steps depend on its kind. Status results use -2 for refusal or failure.
 */
#include "QRXNormalization.h"

#include <cstring>
#include <new>

// --- QRXNormalization ------------------------------------------------------------------

short QRXNormalization::addLinearNorm(double orig, double norm) {
  if (mvCategorical) return -2;
  mvContinuous = 1;
  // Finds the first stored point that is not below orig, so the points stay sorted by original
  // value. The norms must not decrease either: with (0, 0) and (10, 1) stored, (5, 0.4) goes
  // between them, while (5, 1.2) is refused because 1.2 exceeds the next norm. The interpolation
  // in both directions relies on this double ordering.
  size_t i = 0;
  while (i < mvOrig.size() && orig > mvOrig[i]) ++i;
  if (i == mvOrig.size()) {
    if (i > 0 && norm < mvNorm[i - 1]) return -2;
    mvOrig.push_back(orig);
    mvNorm.push_back(norm);
    return 0;
  }
  if (norm > mvNorm[i]) return -2;
  if (i > 0 && norm < mvNorm[i - 1]) return -2;
  mvOrig.insert(mvOrig.begin() + static_cast<std::ptrdiff_t>(i), orig);
  mvNorm.insert(mvNorm.begin() + static_cast<std::ptrdiff_t>(i), norm);
  return 0;
}

// Returns 1 for a category already in the list and leaves the list unchanged, so each text keeps
// one index, its position in order of adding.
short QRXNormalization::addCategory(const QRXString& value) {
  if (mvContinuous) return -2;
  mvCategorical = 1;
  for (size_t k = mvCategories.size(); k-- > 0;) {
    if (mvCategories[k].c_str() == value.c_str() || mvCategories[k].compare(value) == 0) return 1;
  }
  mvCategories.push_back(value);
  return 0;
}

// Interpolates between the two points around x. The flag is 0 inside the range, -1 below it, 1
// above it and -3.14 when there are no points to use; callers test it before trusting the result.
double QRXNormalization::normalize(double x, double& flag) const {
  if (mvIdentity) {
    flag = 0.0;
    return x;
  }
  if (!mvContinuous || mvOrig.empty()) {
    flag = -3.14;
    return 3.14;
  }
  // The negated comparison also steps past every point when x is NaN, so NaN ends up treated as
  // above the range.
  const size_t n = mvOrig.size();
  size_t i = 0;
  while (i < n && !(x <= mvOrig[i])) ++i;
  if (i == 0) {
    flag = x == mvOrig[0] ? 0.0 : -1.0;
    return mvNorm[0];
  }
  if (i == n) {
    flag = 1.0;
    return mvNorm[n - 1];
  }
  flag = 0.0;
  // The search guarantees mvOrig[i - 1] < x <= mvOrig[i], so the divisor is never zero even when
  // two points share an original value. With points (0, 0), (10, 0.5) and (20, 1), x = 15 gives
  // 0.5 + 0.5 / 10 * 5 = 0.75.
  return mvNorm[i - 1] + (mvNorm[i] - mvNorm[i - 1]) / (mvOrig[i] - mvOrig[i - 1]) * (x - mvOrig[i - 1]);
}

double QRXNormalization::denormalize(double y, int32_t& flag) const {
  if (mvIdentity) {
    flag = 0;
    return y;
  }
  if (!mvContinuous || mvNorm.empty()) {
    flag = 1;
    return 3.14;
  }
  const size_t n = mvNorm.size();
  size_t i = 0;
  while (i < n && !(y <= mvNorm[i])) ++i;
  if (i == 0) {
    flag = 1;
    return mvOrig[0];
  }
  if (i == n) {
    flag = 1;
    return mvOrig[n - 1];
  }
  flag = 0;
  // Same interpolation with the columns swapped. The search leaves mvNorm[i - 1] < y, so a flat
  // stretch of equal norms cannot cause a division by zero.
  return mvOrig[i - 1] + (mvOrig[i] - mvOrig[i - 1]) / (mvNorm[i] - mvNorm[i - 1]) * (y - mvNorm[i - 1]);
}

// Returns -2 when this is not categorical and -1 when no text matches. In the indexed form the
// texts are not searched at all, so the result there is -1 too.
int32_t QRXNormalization::categoryIndex(const char* value, int32_t& found) const {
  found = 0;
  if (!mvCategorical) return -2;
  if (mvIndexed || value == nullptr) return -1;
  for (size_t k = mvCategories.size(); k-- > 0;) {
    if (qrxEqualsText(mvCategories[k], value)) {
      found = 1;
      return static_cast<int32_t>(k);
    }
  }
  return -1;
}

// Holds when every point maps to itself; an empty list also counts as identity.
int QRXNormalization::isIdentityMap() const {
  for (size_t i = 0; i < mvOrig.size(); ++i) {
    if (mvOrig[i] != mvNorm[i]) return 0;
  }
  return 1;
}

short QRXNormalization::getMissingValue(double& value) {
  if (mvNorm.size() < 2) return -2;
  // Computed on the first call and then kept, which is why this method is not const. Points added
  // afterwards do not change the stored value.
  if (qrxNeuralIsUnset(mvMissingValue)) mvMissingValue = (mvNorm.back() - mvNorm.front()) * 0.5;
  value = mvMissingValue;
  return 0;
}

short QRXNormalization::getNormRange(double& low, double& high) const {
  if (mvCategorical || mvNorm.size() < 2) return -2;
  low = mvNorm.front();
  high = mvNorm.back();
  return 0;
}

QRXString QRXNormalization::getCategory(int32_t index, short& status) const {
  if (index < 0 || index >= getNumberOfCategories()) {
    status = -2;
    return QRXString();
  }
  status = 0;
  return mvCategories[static_cast<size_t>(index)];
}

QRXString QRXNormalization::getCategoryLabel(int32_t index, int32_t& found) const {
  if (!mvCategorical) {
    found = 0;
    return mvName;
  }
  // The indexed form trusts its caller's index; an index outside still gets
  // an empty label rather than a read past the list.
  if (mvIndexed) {
    if (index < 0 || index >= getNumberOfCategories()) return QRXString();
    return mvCategories[static_cast<size_t>(index)];
  }
  if (index < 0 || index >= getNumberOfCategories()) {
    found = 0;
    return QRXString();
  }
  found = 1;
  return mvCategories[static_cast<size_t>(index)];
}

short QRXNormalization::setCategoricalIndexed(int32_t flag) {
  if (mvContinuous) return -2;
  mvCategorical = 1;
  mvIndexed = flag;
  return 0;
}

QRX_NeuralOutlierTreatment qrxNeuralOutlierTreatment(QRX_OutlierTreatment treatment) {
  switch (treatment) {
    case QRX_OT_AS_MISSING:
      return QRX_NOT_AS_MISSING;
    case QRX_OT_AS_EXTREME:
      return QRX_NOT_AS_EXTREME;
    default:
      return QRX_NOT_AS_IS;
  }
}

// --- QRXNeuralInput --------------------------------------------------------------------

QRXNeuralInput::QRXNeuralInput(const QRXNeuralInput& other) : mvTreatment(other.mvTreatment) {
  // A deep copy of the normalization and the treatment are all that is taken over. The activation
  // pointers stay with the source, so neurons must be attached to the copy again. If the
  // allocation fails the pointer stays null and later calls return -2.
  if (other.mvNormalization != nullptr)
    mvNormalization.reset(new (std::nothrow) QRXNormalization(*other.mvNormalization));
}

QRXNeuralInput& QRXNeuralInput::operator=(const QRXNeuralInput& other) {
  // Without this check, self-assignment would drop the object's own activations and replacements
  // below.
  if (this == &other) return *this;
  mvNormalization.reset(other.mvNormalization != nullptr
                            ? new (std::nothrow) QRXNormalization(*other.mvNormalization)
                            : nullptr);
  mvHigh = kQRXNeuralUnset;
  mvLow = kQRXNeuralUnset;
  mvActivations.clear();
  mvTreatment = other.mvTreatment;
  mvMissingReal.reset();
  mvMissingText.reset();
  mvIndexCoding = 0;
  return *this;
}

short QRXNeuralInput::setInputNormalization(const QRXNormalization& normalization) {
  mvNormalization.reset(new (std::nothrow) QRXNormalization(normalization));
  return mvNormalization != nullptr ? 0 : -2;
}

// A continuous field needs exactly one activation, a categorical one an activation per category.
int QRXNeuralInput::isComplete() const {
  if (mvNormalization == nullptr) return 0;
  if (mvNormalization->isContinuous()) return mvActivations.size() == 1 ? 1 : 0;
  return static_cast<int32_t>(mvActivations.size()) == mvNormalization->getNumberOfCategories() ? 1
                                                                                                 : 0;
}

// Stores the pointer and does not copy the number, so the double must outlive its use here. Once
// the input is complete, further neurons are refused.
short QRXNeuralInput::addNeuron(double* activation) {
  if (mvNormalization == nullptr || activation == nullptr || isComplete()) return -2;
  mvActivations.push_back(activation);
  return 0;
}

// Takes x in original units and stores it normalized. A value outside the range is ignored and the
// earlier replacement stays.
void QRXNeuralInput::setHighReplacement(double x) {
  if (mvNormalization == nullptr) return;
  double flag = 0.0;
  const double y = mvNormalization->normalize(x, flag);
  if (flag == 0.0) mvHigh = y;
}

void QRXNeuralInput::setLowReplacement(double x) {
  if (mvNormalization == nullptr) return;
  double flag = 0.0;
  const double y = mvNormalization->normalize(x, flag);
  if (flag == 0.0) mvLow = y;
}

// The kind of normalization decides whether the text is kept as a number or as a category, so set
// the normalization first. The number is stored unnormalized and converted at each use.
short QRXNeuralInput::setMissingValueReplacement(const QRXString& text) {
  if (mvNormalization != nullptr && mvNormalization->isContinuous()) {
    int status = 0;
    const double v = text.asRealC(status);
    if (status != 1) return -2;
    mvMissingReal.reset(new (std::nothrow) double(v));
    return mvMissingReal != nullptr ? 0 : -2;
  }
  mvMissingText.reset(new (std::nothrow) QRXString(text));
  return mvMissingText != nullptr ? 0 : -2;
}

// Returns 0 for a value inside the range, 1 when the outlier treatment was applied and -2 on
// failure. The activation is written first with the end of the range that normalize returns for
// outliers, and the cases below may overwrite it.
short QRXNeuralInput::setContinuousValue(double x) {
  if (mvNormalization == nullptr || !mvNormalization->isContinuous() || mvActivations.empty())
    return -2;
  double flag = 0.0;
  *mvActivations[0] = mvNormalization->normalize(x, flag);
  if (flag == 0.0) return 0;
  switch (mvTreatment) {
    case QRX_NOT_AS_MISSING:
      if (mvIndexCoding) {
        *mvActivations[0] = 0.5;
        return 1;
      }
      if (mvMissingReal != nullptr) {
        double inside = 0.0;
        const double y = mvNormalization->normalize(*mvMissingReal, inside);
        if (inside == 0.0) {
          *mvActivations[0] = y;
          return 1;
        }
      }
      return setMissingValue() < 0 ? -2 : 1;
    case QRX_NOT_AS_EXTREME:
    case QRX_NOT_AS_IS: {
      // If only the replacement for the other side is set, no branch below applies and the
      // activation keeps the end of the range. With neither set, the missing value is used.
      const bool high = !qrxNeuralIsUnset(mvHigh);
      const bool low = !qrxNeuralIsUnset(mvLow);
      if (flag > 0.0 && high) {
        *mvActivations[0] = mvHigh;
      } else if (flag < 0.0 && low) {
        *mvActivations[0] = mvLow;
      } else if (!high && !low) {
        if (setMissingValue() < 0) return -2;
      }
      return 1;
    }
    default:
      return 1;
  }
}

short QRXNeuralInput::setCategoricalValue(const char* value) {
  if (mvNormalization == nullptr || !mvNormalization->isCategorical()) return -2;
  int32_t found = 0;
  const int32_t index = mvNormalization->categoryIndex(value, found);
  // Index coding puts the category's index itself into the single activation. An unknown value
  // becomes 0.5, which no index can equal.
  if (mvIndexCoding && mvActivations.size() == 1) {
    *mvActivations[0] = found ? static_cast<double>(index) : 0.5;
    return 0;
  }
  const size_t n = mvActivations.size();
  size_t count = static_cast<size_t>(mvNormalization->getNumberOfCategories());
  if (count > n) count = n;  // never past the attached activations
  // One activation per category: index 1 of three gives 0, 1, 0. An unknown value leaves them all
  // at 0 and still returns 0.
  for (size_t k = count; k-- > 0;) *mvActivations[k] = 0.0;
  if (found && static_cast<size_t>(index) < count) *mvActivations[static_cast<size_t>(index)] = 1.0;
  return 0;
}

short QRXNeuralInput::setMissingValue() {
  if (mvNormalization == nullptr || mvActivations.empty()) return -2;
  if (mvNormalization->isContinuous()) {
    if (!mvIndexCoding && mvMissingReal != nullptr) {
      // A replacement outside the range would come back here: use the
      // normalization's missing value for it instead.
      double flag = 0.0;
      const double y = mvNormalization->normalize(*mvMissingReal, flag);
      if (flag == 0.0) {
        *mvActivations[0] = y;
        return 0;
      }
    }
    double missing = 0.0;
    if (mvNormalization->getMissingValue(missing) < 0) return -2;
    *mvActivations[0] = missing;
    return 0;
  }
  // A categorical replacement takes the same path as a real value, so it is coded identically.
  if (!mvIndexCoding && mvMissingText != nullptr) return setCategoricalValue(mvMissingText->c_str());
  if (mvActivations.size() == 1) {
    *mvActivations[0] = 0.5;
  } else {
    for (double* a : mvActivations) *a = 0.0;
  }
  return 0;
}

// --- QRXOutputNode (field side) ---------------------------------------------------------

QRXString QRXOutputNode::getFieldName() const {
  return mvNormalization != nullptr ? mvNormalization->getName() : QRXString();
}

int QRXOutputNode::isCategorical() const {
  return mvNormalization != nullptr && mvNormalization->isCategorical() ? 1 : 0;
}

int QRXOutputNode::isContinuous() const {
  return mvIdentity || (mvNormalization != nullptr && mvNormalization->isContinuous()) ? 1 : 0;
}

// For an identity node this is the number attached so far; otherwise it is the number the
// normalization calls for, whether or not they are attached yet.
int32_t QRXOutputNode::getNeuronCount() const {
  if (mvIdentity) return static_cast<int32_t>(mvActivations.size());
  if (mvNormalization == nullptr) return 0;
  return mvNormalization->isContinuous() ? 1 : mvNormalization->getNumberOfCategories();
}

int QRXOutputNode::isComplete() const {
  const size_t n = mvActivations.size();
  if (mvNormalization != nullptr) {
    if (mvNormalization->isContinuous()) return n == 1 ? 1 : 0;
    if (mvNormalization->isCategorical())
      return static_cast<int32_t>(n) == mvNormalization->getNumberOfCategories() ? 1 : 0;
    return 0;
  }
  return mvIdentity && n == 1 ? 1 : 0;
}

void QRXOutputNode::addOutputNeuron(double* activation) {
  if (activation != nullptr) mvActivations.push_back(activation);
}

short QRXOutputNode::setOutputNormalization(const QRXNormalization& normalization) {
  mvNormalization.reset(new (std::nothrow) QRXNormalization(normalization));
  return mvNormalization != nullptr ? 0 : -2;
}

short QRXOutputNode::getNormRange(double& low, double& high) const {
  if (mvNormalization == nullptr) return -2;
  if (mvNormalization->isCategorical()) {
    low = 0.0;
    high = 1.0;
    return 0;
  }
  return mvNormalization->getNormRange(low, high);
}

// A return of 0 does not mean the value was in range; the flag from denormalize tells that.
short QRXOutputNode::getValue(double& value, int32_t& flag) const {
  if (mvActivations.empty()) return -2;
  if (mvIdentity) {
    value = *mvActivations[0];
    flag = 0;
    return 0;
  }
  if (mvNormalization == nullptr || !mvNormalization->isContinuous()) return -2;
  value = mvNormalization->denormalize(*mvActivations[0], flag);
  return 0;
}

short QRXOutputNode::getWinner(int32_t& index, double& confidence, int32_t& found) const {
  if (mvNormalization == nullptr || !mvNormalization->isCategorical()) return -2;
  size_t n = static_cast<size_t>(mvNormalization->getNumberOfCategories());
  if (n > mvActivations.size()) n = mvActivations.size();
  double best = kQRXNeuralUnset;
  double second = kQRXNeuralUnset;
  index = 0;
  for (size_t i = 0; i < n; ++i) {
    const double a = *mvActivations[i];
    // Strict comparison lets the lowest index win a tie. For 0.2, 0.9, 0.6 the old best 0.2 moves
    // to second, then 0.6 replaces it, and the confidence is about 0.9 - 0.6 * 0.667 = 0.5.
    if (a > best || qrxNeuralIsUnset(best)) {
      second = best;
      best = a;
      index = static_cast<int32_t>(i);
    }
    if ((a > second || qrxNeuralIsUnset(second)) && a < best) second = a;
  }
  // With a single activation there is no runner-up and second still holds the unset marker, so the
  // confidence is fixed at 0.
  confidence = n == 1 ? 0.0 : best - second * 0.666666666666;
  // The winner counts as found only above 0.5; index is reported either way.
  found = n > 0 && *mvActivations[static_cast<size_t>(index)] > 0.5 ? 1 : 0;
  return 0;
}

short QRXOutputNode::getPredictedCategory(QRXString& label, double& confidence,
                                          int32_t& found) const {
  int32_t index = 0;
  if (getWinner(index, confidence, found) < 0) return -2;
  int32_t labelFound = 0;
  // The pointer is known to be set here because getWinner has succeeded. The label is filled even
  // when found is 0, so callers need to look at both.
  label = mvNormalization->getCategoryLabel(index, labelFound);
  return labelFound ? 0 : -2;
}

std::vector<QRXString> QRXOutputNode::getCategoryLabels() const {
  std::vector<QRXString> labels;
  if (mvNormalization == nullptr || !mvNormalization->isCategorical()) return labels;
  for (int32_t i = 0; i < mvNormalization->getNumberOfCategories(); ++i) {
    short status = 0;
    labels.push_back(mvNormalization->getCategory(i, status));
  }
  return labels;
}

void QRXOutputNode::clear() {
  mvNormalization.reset();
  mvName = QRXString();
  // Swapping with an empty temporary also releases the vector's storage; the doubles pointed to
  // are not touched.
  std::vector<double*>().swap(mvActivations);
  mvIdentity = 0;
}
