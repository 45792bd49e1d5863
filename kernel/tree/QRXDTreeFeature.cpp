/*
 * Keeps what a decision tree knows of its fields and prints its split tests as text. A feature
 * screens raw text in valid(), against the list that readInvalidValues() filled, and gathers
 * running statistics; a categorical one adds a dictionary that numbers its values. A test
 * condition points at a feature and holds either a threshold or a set of such numbers, which
 * printing turns back into text through the dictionary.
 */
#include "QRXDTreeFeature.h"

#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <ostream>

QRXDTreeFeature::QRXDTreeFeature(const IString& name, QRXFTRTYPE type)
    : mvNumber(-1), mvFieldNumber(-1), mvFactor(1.0f), mvType(type), mvName(name),
      mvInvalidCount(0), mvInvalidValues(nullptr), mvMaximum(-DBL_MAX), mvMinimum(DBL_MAX),
      mvSum(0.0), mvValueCount(0) {}

QRXDTreeFeature::~QRXDTreeFeature() { delete[] mvInvalidValues; }

void QRXDTreeFeature::print(std::ostream& out) const {
  out << mvName << std::endl << static_cast<int32_t>(mvType) << ' ';
}

IString QRXDTreeFeature::typeString(int32_t type) {
  switch (type) {
    case Continuous:
      return "Continuous";
    case Categorical:
      return "Categorical";
    case Classification:
      return "Classification";
    case Regression:
      return "Regression";
    default:
      return "Unknown QRXDTreeFeature type";
  }
}

// Only Continuous takes the numeric path; a Regression feature is checked as text, like the
// categorical kinds.
bool QRXDTreeFeature::valid(const char* value) const {
  if (mvType == Continuous) {
    // strtod does not clear errno on success, so an old ERANGE would reject a good number. Text
    // such as "abc" parses as 0 without a range error and passes.
    errno = 0;
    std::strtod(value, nullptr);
    return errno != ERANGE;
  }
  if (value == nullptr) return false;
  // ASCII text is trimmed in place: scoring tests every value of every
  // record, and that must not allocate.
  const char* begin = value;
  const char* end = value + std::strlen(value);
  bool ascii = true;
  for (const char* p = begin; p < end && ascii; ++p) ascii = static_cast<unsigned char>(*p) < 0x80;
  if (!ascii) {
    QRXString text(value);
    // Trailing blanks go first, so a value of blanks alone is already empty at the test.
    text.stripTrailingBlanks();
    if (text.empty()) return false;
    text.stripLeadingBlanks();
    for (int32_t i = 0; i < mvInvalidCount; ++i) {
      if (std::strstr(text.c_str(), mvInvalidValues[i].asQRXString().c_str()) != nullptr) return false;
    }
    return true;
  }
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (end > begin && blank(end[-1])) --end;
  // Past this test a non-blank character remains, which stops the leading trim without a bounds
  // check.
  if (end == begin) return false;
  while (blank(*begin)) ++begin;
  for (int32_t i = 0; i < mvInvalidCount; ++i) {
    const QRXString& invalid = mvInvalidValues[i].asQRXString();
    // An occurrence anywhere counts, not just equality: the invalid text NA also rejects BANANA.
    // The search goes by length because the trimmed value has no terminator at end.
    if (memmem(begin, static_cast<size_t>(end - begin), invalid.c_str(), invalid.length()) != nullptr)
      return false;
  }
  return true;
}

void QRXDTreeFeature::readInvalidValues(const IString& text) {
  delete[] mvInvalidValues;
  mvInvalidValues = new IString[cvMaxInvalidValues];
  mvInvalidCount = 0;
  QRXString::WordIterator words(text.asQRXString());
  while (mvInvalidCount < cvMaxInvalidValues) {
    const QRXString word = words.next();
    if (word.empty()) break;
    mvInvalidValues[mvInvalidCount++] = IString(word);
  }
}

void QRXDTreeFeature::updateStats(float x) {
  if (x > mvMaximum) mvMaximum = x;
  if (x < mvMinimum) mvMinimum = x;
  ++mvValueCount;
  mvSum += x;
}

QRXDTreeCategFtr::QRXDTreeCategFtr(const IString& name, QRXFTRTYPE type)
    : QRXDTreeFeature(name, type), mvDictionary(new QRXDTreeHashTable(50, 0.8f)) {}

QRXDTreeCategFtr::~QRXDTreeCategFtr() { delete mvDictionary; }

void QRXDTreeCategFtr::print(std::ostream& out) const {
  QRXDTreeFeature::print(out);
  mvDictionary->display(out);
}

QRXDTreeTestCondition::QRXDTreeTestCondition(QRXDTreeFeature* feature, float threshold)
    : mvShared(false), mvFeature(feature), mvThreshold(threshold), mvSet(nullptr) {}

// A null set becomes an empty one, since a null mvSet is what marks a threshold test.
QRXDTreeTestCondition::QRXDTreeTestCondition(QRXDTreeFeature* feature, const QRXDTreeSet* values)
    : mvShared(false), mvFeature(feature), mvThreshold(0.0f),
      mvSet(values != nullptr ? values->copy() : new QRXDTreeSet()) {}

// The copy has its own set, so it starts unshared even when the source is shared.
QRXDTreeTestCondition::QRXDTreeTestCondition(const QRXDTreeTestCondition& other)
    : mvShared(false), mvFeature(other.mvFeature), mvThreshold(other.mvThreshold),
      mvSet(other.mvSet != nullptr ? other.mvSet->copy() : nullptr) {}

QRXDTreeTestCondition::~QRXDTreeTestCondition() {
  if (!mvShared) delete mvSet;
}

namespace {

// Falls back to empty text for a non-categorical feature or an unknown index, since streaming a
// null char pointer is undefined.
const char* valueText(const QRXDTreeFeature* feature, int32_t index) {
  const QRXDTreeCategFtr* categorical = dynamic_cast<const QRXDTreeCategFtr*>(feature);
  const char* text = categorical != nullptr ? categorical->dictionary()->lookup(index) : nullptr;
  return text != nullptr ? text : "";
}

}  // namespace

void QRXDTreeTestCondition::print(std::ostream& out) const {
  out << std::endl << mvFeature->name() << std::endl;
  if (mvSet == nullptr) {
    out << " < " << mvThreshold << std::endl;
    return;
  }
  out << " in " << mvSet->actSize();
  for (int32_t i = 0; i < mvSet->actSize(); ++i) {
    out << std::endl << valueText(mvFeature, (*mvSet)[i]);
  }
  out << std::endl;
}

void QRXDTreeTestCondition::print2(std::ostream& out, bool satisfied) const {
  out << "( " << mvFeature->name() << ":";
  if (mvSet == nullptr) {
    out << (satisfied ? " < " : " >= ") << mvThreshold;
  } else {
    out << (satisfied ? " in " : " not in ") << " [";
    for (int32_t i = 0; i < mvSet->actSize(); ++i) out << ' ' << valueText(mvFeature, (*mvSet)[i]);
    out << " ]";
  }
  out << " )" << std::endl;
}
