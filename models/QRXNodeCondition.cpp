/*
 * Reduces the tests gathered for one field to a single condition text. Each addPredicate call
 * joins a further test to the earlier ones by AND: the simple class narrows an interval and
 * collects equal and not-equal values, and the set class narrows a list of allowed values and
 * collects excluded ones. getCondition then removes what is redundant, detects contradictions and
 * writes the text, with kTrue when nothing restricts the field. It sorts and changes the gathered
 * state as it goes, so one object must not be used by two threads at once.
 */
#include "QRXNodeCondition.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_set>

#include "QRXDMModelTexts.h"

using namespace qrxm;

namespace {

// addPredicate casts QRXGSimplePredicate::OperatorValue to a number and compares it with these, so
// the values must stay equal to those of that enumeration. opIsNotMissing must remain the highest,
// since a larger code is refused.
enum : uint32_t {
  opEqual = 0,
  opNotEqual = 1,
  opLessThan = 2,
  opLessOrEqual = 3,
  opGreaterThan = 4,
  opGreaterOrEqual = 5,
  opIsMissing = 6,
  opIsNotMissing = 7
};

// Kind 2 is a closed bound (<= or >=) and kind 3 an open one (< or >). The two other kinds are
// swapped between the sides: no bound is upperKind 1 but lowerKind 0, and a contradiction is
// upperKind 0 but lowerKind 1.
bool bounded(int32_t kind) { return kind == 2 || kind == 3; }

// text with every `quote` doubled, between two of them, appended to out.
void appendQuoted(std::string& out, const QRXString& text, char quote) {
  out += quote;
  const char* t = text.c_str();
  const uint32_t n = text.length();
  for (uint32_t i = 0; i < n; ++i) {
    out += t[i];
    // Without the doubling, a quote inside the text would end it early: it's between apostrophes
    // becomes 'it''s'.
    if (t[i] == quote) out += quote;
  }
  out += quote;
}

// Once repeats are gone, a size above 1 means different values: {3, 3} shrinks to {3}. A NaN would
// break the ordering that std::sort needs, and addPredicate lets none in.
void sortUnique(std::vector<double>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

void sortUnique(std::vector<QRXString>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The values in apostrophes, separated by ",", in parentheses.
void appendValueList(std::string& out, const std::vector<QRXString>& values) {
  out += '(';
  for (size_t i = 0; i < values.size(); ++i) {
    if (i != 0) out += ',';
    appendQuoted(out, values[i], '\'');
  }
  out += ')';
}

// Appends v in the general form with 15 significant digits; false when it
// cannot be written.
bool appendNumber(std::string& out, double v) {
  int ok = 0;
  const QRXString text = QRXString::fromRealC(v, ok, 15, 100);
  out.append(text.c_str(), text.length());
  return ok != 0;
}

QRXString toText(const std::string& s) {
  return QRXString(s.data(), static_cast<uint32_t>(s.size()));
}

struct TextHash {
  size_t operator()(const QRXString& s) const {
    return std::hash<std::string_view>()(std::string_view(s.c_str(), s.length()));
  }
};

}  // namespace

// --- QRXNodeCondition ---------------------------------------------------------------

QRXString QRXNodeCondition::getCondition() const { return QRXString(); }

std::string QRXNodeCondition::quotedName() const {
  std::string out;
  appendQuoted(out, name, '"');
  return out;
}

// --- QRXNodeCondSimplePredicate ----------------------------------------------------

QRXNodeCondSimplePredicate::QRXNodeCondSimplePredicate(const QRXString& name)
    : QRXNodeCondition(name, simplePredicate) {}

// Reads value as a number first; only the equal and not-equal operators accept one that is not a
// number, as a category text. Returns 0, or -2 with the gathered state unchanged.
short QRXNodeCondSimplePredicate::addPredicate(qrxgPMML::QRXGSimplePredicate::OperatorValue op,
                                               const QRXString& value) {
  int ok = 0;
  const double v = value.asDoubleNLS(ok, QRXString::getDefaultLocale());
  // A category: equal to a text, or not.
  if (ok != 1 && (static_cast<uint32_t>(op) == opEqual || static_cast<uint32_t>(op) == opNotEqual)) {
    (static_cast<uint32_t>(op) == opEqual ? equalTexts : notEqualTexts).push_back(value);
    return 0;
  }
  // A NaN or an infinity is no number a record value can be compared with.
  if (ok != 1 || !std::isfinite(v) || static_cast<uint32_t>(op) > opIsNotMissing) return -2;
  switch (static_cast<uint32_t>(op)) {
    case opEqual:
      equalValues.push_back(v);
      break;
    case opNotEqual:
      notEqualValues.push_back(v);
      break;
    case opLessThan:
      // A tie also replaces the bound, because < is stricter than <= at the same value: x<=5
      // followed by x<5 becomes open at 5. An upperKind of 0 passes neither test, so a
      // contradiction once found stays.
      if (upperKind == 1 || (bounded(upperKind) && v <= upperBound)) {
        upperBound = v;
        upperKind = 3;
      }
      break;
    case opLessOrEqual:
      // Here a tie changes nothing, so x<5 followed by x<=5 stays open at 5.
      if (upperKind == 1 || (bounded(upperKind) && v < upperBound)) {
        upperBound = v;
        upperKind = 2;
      }
      break;
    case opGreaterThan:
      // The mirror image of the upper side: the larger value wins, and > beats >= at a tie. From
      // x>2 and x>=3 the closed bound 3 remains.
      if (lowerKind == 0 || (bounded(lowerKind) && v >= lowerBound)) {
        lowerBound = v;
        lowerKind = 3;
      }
      break;
    case opGreaterOrEqual:
      if (lowerKind == 0 || (bounded(lowerKind) && v > lowerBound)) {
        lowerBound = v;
        lowerKind = 2;
      }
      break;
    case opIsMissing:
      isMissing = 1;
      break;
    // Reached by opIsNotMissing alone, as larger codes were refused above.
    default:
      isNotMissing = 1;
      break;
  }
  return 0;
}

// The order of the steps matters: a not-equal value may open a bound, and both the check of the
// equal value and the interval text depend on the final kinds.
QRXString QRXNodeCondSimplePredicate::getCondition(short& rc) {
  rc = 0;
  const std::string q = quotedName();

  // 1. Not-equal values inside the interval are kept; one on a closed bound
  // opens it; the others say nothing more.
  sortUnique(notEqualValues);
  std::vector<double> kept;
  for (double w : notEqualValues) {
    if (bounded(lowerKind) && bounded(upperKind)) {
      // With 2<=x<=5, the value 3 is kept, 5 turns the upper bound into x<5 and 7 is dropped. When
      // both bounds are 5, excluding 5 opens the upper one, and step 3 then finds no interval
      // left.
      if (lowerBound < w && w < upperBound)
        kept.push_back(w);
      else if (w == upperBound)
        upperKind = 3;
      else if (w == lowerBound)
        lowerKind = 3;
    } else if (bounded(lowerKind) && upperKind == 1) {
      if (w > lowerBound)
        kept.push_back(w);
      else if (w == lowerBound)
        lowerKind = 3;
    } else if (lowerKind == 0 && bounded(upperKind)) {
      if (w < upperBound)
        kept.push_back(w);
      else if (w == upperBound)
        upperKind = 3;
    } else if (lowerKind == 0 && upperKind == 1) {
      kept.push_back(w);
    }
  }

  // 2. Equal values: two different ones, or one that the rest excludes, are
  // a contradiction.
  sortUnique(equalValues);
  if (equalValues.size() > 1) {
    upperKind = 0;
  } else if (equalValues.size() == 1) {
    const double e = equalValues[0];
    // Searching kept is enough: a dropped not-equal value lies outside the interval or on a bound
    // that is now open, so the bound tests reject an equal value there.
    if (std::find(kept.begin(), kept.end(), e) != kept.end() ||
        (lowerKind == 2 && e < lowerBound) || (lowerKind == 3 && e <= lowerBound) ||
        (upperKind == 2 && e > upperBound) || (upperKind == 3 && e >= upperBound))
      upperKind = 0;
  }

  // Category texts likewise: two different ones, one the rest excludes, or
  // one beside an equal number, are a contradiction.
  sortUnique(equalTexts);
  sortUnique(notEqualTexts);
  // The binary search needs the sort just above. An equal 'red' beside a not-equal 'red' is a
  // contradiction.
  if (equalTexts.size() > 1 ||
      (equalTexts.size() == 1 &&
       (!equalValues.empty() || std::binary_search(notEqualTexts.begin(), notEqualTexts.end(), equalTexts[0]))))
    upperKind = 0;
  const bool oneValue = equalValues.size() + equalTexts.size() == 1;

  // 3. The interval.
  bool ok = true;
  bool contradiction = false;
  std::string interval;
  if (upperKind == 0 || lowerKind == 1) {
    contradiction = lowerKind >= 0 && lowerKind <= 3;
  } else if (lowerKind == 0) {
    if (bounded(upperKind)) {
      interval = q + (upperKind == 2 ? "<=" : "<");
      ok = appendNumber(interval, upperBound);
    }
  } else if (bounded(lowerKind)) {
    if (upperKind == 1) {
      interval = q + (lowerKind == 2 ? ">=" : ">");
      ok = appendNumber(interval, lowerBound);
    } else if (upperKind == 2 && lowerKind == 2 && lowerBound == upperBound) {
      // x>=5 with x<=5 leaves a single value, written as x=5.
      interval = q + "=";
      ok = appendNumber(interval, upperBound);
    } else if (bounded(upperKind) && lowerBound < upperBound) {
      ok = appendNumber(interval, lowerBound);
      interval += lowerKind == 2 ? "<=" : "<";
      interval += q;
      interval += upperKind == 2 ? "<=" : "<";
      // appendNumber stands before "&& ok" so that the upper bound is still appended and a failure
      // of the lower one is not lost.
      ok = appendNumber(interval, upperBound) && ok;
    } else if (bounded(upperKind)) {
      // Also a NaN bound: an unordered pair is no interval.
      contradiction = true;
    }
  }

  // 4. The whole text.
  std::string r;
  if (contradiction) {
    r = isMissing == 1 && isNotMissing == 0 ? q + kIsMissing : std::string(kFalse);
  } else if (oneValue) {
    r = q + "=";
    if (equalTexts.empty())
      ok = appendNumber(r, equalValues[0]) && ok;
    else
      appendQuoted(r, equalTexts[0], '\'');
    if (isMissing == 1 && isNotMissing == 1)
      r = kFalse;
    else if (isMissing == 1)
      r = q + kIsMissing;
    else if (isNotMissing == 1)
      r += kAnd + q + kIsNotMissing;
  } else {
    r = interval;
    // Stops at the first number that cannot be written, since the text is then discarded and rc
    // becomes -2.
    for (size_t i = 0; ok && i < kept.size(); ++i) {
      if (!r.empty()) r += kAnd;
      r += q + "<>";
      ok = appendNumber(r, kept[i]);
    }
    for (size_t i = 0; ok && i < notEqualTexts.size(); ++i) {
      if (!r.empty()) r += kAnd;
      r += q + "<>";
      appendQuoted(r, notEqualTexts[i], '\'');
    }
    if (isMissing == 1 && isNotMissing == 1) {
      r = kFalse;
    } else if (isMissing == 1) {
      r = q + kIsMissing;
    } else if (isNotMissing == 1) {
      if (!r.empty()) r += kAnd;
      r += q + kIsNotMissing;
    }
  }
  if (!ok) {
    rc = -2;
    return QRXString();
  }
  if (r.empty()) r = kTrue;
  return toText(r);
}

// --- QRXNodeCondSimpleSetPredicate ---------------------------------------------------

QRXNodeCondSimpleSetPredicate::QRXNodeCondSimpleSetPredicate(const QRXString& name)
    : QRXNodeCondition(name, simpleSetPredicate) {}

short QRXNodeCondSimpleSetPredicate::addPredicate(
    qrxgPMML::QRXGSimpleSetPredicate::BooleanOperatorValue op, const QRXArray<QRXString>* values) {
  if (values == nullptr) return -2;
  const int32_t n = values->numberOfElements();
  if (static_cast<uint32_t>(op) == 0) {
    // The first allowed list is taken over as it is, even when empty; later ones can only remove
    // values from it.
    if (noInSetYet == 1) {
      for (int32_t i = 0; i < n; ++i) inValues.push_back((*values)[i]);
      noInSetYet = 0;
    } else {
      // Keeps the values found in both lists: {a, b, c} followed by {b, c, d} leaves {b, c}. The
      // hash set avoids searching the whole new list for each value.
      std::unordered_set<QRXString, TextHash> allowed;
      for (int32_t i = 0; i < n; ++i) allowed.insert((*values)[i]);
      inValues.erase(std::remove_if(inValues.begin(), inValues.end(),
                                    [&](const QRXString& v) { return allowed.count(v) == 0; }),
                     inValues.end());
    }
    return 0;
  }
  if (static_cast<uint32_t>(op) == 1) {
    for (int32_t i = 0; i < n; ++i) notInValues.push_back((*values)[i]);
    return 0;
  }
  return -2;
}

QRXString QRXNodeCondSimpleSetPredicate::getCondition(short& rc) {
  rc = 0;
  sortUnique(inValues);
  sortUnique(notInValues);
  // Both lists are sorted and free of repeats: one merge removes every
  // excluded value from the allowed ones.
  std::vector<QRXString> allowed;
  std::set_difference(inValues.begin(), inValues.end(), notInValues.begin(), notInValues.end(),
                      std::back_inserter(allowed));
  inValues.swap(allowed);

  const std::string q = quotedName();
  std::string r;
  if (!inValues.empty()) {
    r = q + kIsIn;
    appendValueList(r, inValues);
  } else if (noInSetYet == 0) {
    // There was an allowed list but nothing of it remains, as with allowed {a} and excluded {a}.
    // noInSetYet tells this from having no list at all, which does not restrict the field.
    return QRXString(kFalse);
  }
  if (!notInValues.empty()) {
    if (!r.empty()) r += kAnd;
    // Excluded values are written even beside an allowed list: allowed {a, b} with excluded {b, c}
    // gives 'a' in the first list and 'b','c' in the second.
    r += q + kIsNotIn;
    appendValueList(r, notInValues);
  }
  if (r.empty()) r = kTrue;
  return toText(r);
}
