/*
 * Compiles the predicate elements of a tree model into flat arrays and evaluates them on records
 * given as float values with valid flags. Compiling yields a handle, an index into the node array;
 * compound nodes and sets refer to ranges of shared arrays, and texts are kept as offsets. Once
 * all predicates are compiled, finish must run before ordinal comparisons are evaluated, because
 * it builds their position tables. Evaluation gives true, false or undetermined, and predicates
 * that cannot be applied are reported when a record reaches them. Simple enough predicates can
 * also be turned into a single threshold or category test.
 */
#include "TreePredicates.h"

#include <cmath>
#include <cstring>
#include <xercesc/util/XMLString.hpp>

#include "QRXDOMDocument.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "QRXTreeKernelTexts.h"
#include "QRXTreeTexts.h"


namespace {


}  // namespace

// Without a feature list both tables stay empty and each field predicate compiles to an unknown
// field.
TreePredicates::TreePredicates(int32_t pmmlVersion, QRXDTreeFeatureList* features,
                               const std::vector<const QRXField*>& fields)
    : mvVersion(pmmlVersion), mvFeatures(features), mvFields(fields) {
  const int32_t n = features != nullptr ? features->actSize() : 0;
  mvOrdinals.resize(n);
  mvNeedsOrdinals.assign(n, false);
}

// Returns an offset and not a pointer, because a later append may move the buffer. With 10
// characters stored, "age" gets offset 10 and the next text starts at 14.
int32_t TreePredicates::addText(const char* text, size_t length) {
  const int32_t at = static_cast<int32_t>(mvTexts.size());
  mvTexts.append(text, length);
  mvTexts.push_back('\0');
  return at;
}

// Always appends a node and returns its handle, even for an absent element or an unfamiliar tag,
// which keep the default kind. A compound is appended after its children, so their handles are
// lower than its own.
int32_t TreePredicates::compile(const TreeElement& element, FeatureDOMList* list,
                                const QRXDOMDocument& document) {
  Node node;
  if (!element.isElement()) {
    mvNodes.push_back(node);
    return static_cast<int32_t>(mvNodes.size() - 1);
  }
  if (element.named(tree::tagTrue)) {
    node.kind = kConstTrue;
  } else if (element.named(tree::tagCompoundPredicate)) {
    const AttributeText op(document, element.attribute(tree::attrBooleanOperator));
    // The name of the fourth operator depends on the model version; both names lead to the same
    // evaluation.
    const char* fourth = mvVersion == 1 ? treekernel::kwCascade : treekernel::kwSurrogate;
    node.kind = kCompound;
    // A missing or unfamiliar operator ends as an or.
    node.op = op == treekernel::kwAnd ? kAnd
              : op == treekernel::kwXor ? kXor
              : op == fourth            ? kSurrogate
                                        : kOr;
    // Child handles are gathered locally since compiling a child may append to mvChildren itself.
    // If the first of two children is a compound with two of its own, those take places 0 and 1
    // and the outer pair 2 and 3, so each range stays unbroken.
    std::vector<int32_t> children;
    for (TreeElement c = element.firstElement(); c; c = c.nextElement()) {
      children.push_back(compile(c, list, document));
    }
    node.first = static_cast<int32_t>(mvChildren.size());
    node.count = static_cast<int32_t>(children.size());
    mvChildren.insert(mvChildren.end(), children.begin(), children.end());
  } else if (element.named(mvVersion == 1 ? tree::tagPredicate : tree::tagSimplePredicate)) {
    return compileSimple(element, list, document, false);
  } else if (element.named(tree::tagSimpleSetPredicate)) {
    return compileSimple(element, list, document, true);
  }
  mvNodes.push_back(node);
  return static_cast<int32_t>(mvNodes.size() - 1);
}

// Resolves the field, the operator and the constants once, so that evaluation needs no text
// comparison. Problems are stored in the node together with the text its later message will show.
int32_t TreePredicates::compileSimple(const TreeElement& element, FeatureDOMList* list,
                                      const QRXDOMDocument& document, bool set) {
  Node node;
  // Each attribute looked up once: the element's look-ups cost more than the rest.
  const XMLCh* fieldUnits = element.attribute(tree::attrField);
  const AttributeText field(document, fieldUnits);
  node.field = addText(field);
  const int32_t position = list != nullptr ? list->getIndex(fieldUnits) : -1;
  QRXDTreeFeature* feature = mvFeatures != nullptr && position >= 0 && position < mvFeatures->actSize()
                                 ? (*mvFeatures)[position]
                                 : nullptr;
  // Compiling goes on with an unknown field; the message comes from evaluate.
  if (feature == nullptr) {
    node.kind = kUnknownField;
    mvNodes.push_back(node);
    return static_cast<int32_t>(mvNodes.size() - 1);
  }
  node.feature = position;
  QRXDTreeHashTable* dictionary =
      feature->isCategorical() ? static_cast<QRXDTreeCategFtr*>(feature)->dictionary() : nullptr;
  if (set) {
    node.kind = kSet;
    const AttributeText op(document, element.attribute(tree::attrBooleanOperator));
    node.text = addText(op);
    node.opKnown = op == treekernel::kwIsIn || op == treekernel::kwIsNotIn;
    node.op = op == treekernel::kwIsIn ? 1 : 0;
    // Filled by contentArray and deleted below. Without an Array child it stays null and the set
    // is empty, so isIn is false and isNotIn true for any value that is present.
    QRXArray<QRXString>* values = nullptr;
    if (const TreeElement array = element.firstChildNamed(tree::tagArray)) {
      array.contentArray(document, values);
      // A second Array would be passed over: the predicate is refused.
      if (array.nextSameName() && !mvRefused) {
        // The refusal flag is shared by all predicates, so this message is issued once at most.
        QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgSetArrays, field.c_str());
        mvRefused = true;
      }
    }
    node.numberOk = true;
    // Numbers and category codes lie in separate arrays, and first counts in the one that fits the
    // feature's type. evalSet and asTest must choose by the same type.
    node.first = static_cast<int32_t>(feature->type() == Continuous ? mvSetNumbers.size() : mvSetCodes.size());
    for (int32_t i = 0; values != nullptr && i < values->numberOfElements(); ++i) {
      const QRXString& v = (*values)[i];
      if (feature->type() == Continuous) {
        int ok = 0;
        const double x = v.asRealC(ok);
        if (ok != 1) {
          // The first value that is no number replaces the operator as the text for the message.
          if (node.numberOk) node.text = addText(v);
          node.numberOk = false;
        }
        // Stored even when the conversion failed, so that count and the stored range stay in step.
        mvSetNumbers.push_back(static_cast<float>(x));
      } else if (dictionary != nullptr) {
        mvSetCodes.push_back(dictionary->convert(v.c_str(), false));
      }
      ++node.count;
    }
    delete values;
    mvNodes.push_back(node);
    return static_cast<int32_t>(mvNodes.size() - 1);
  }
  node.kind = kSimple;
  const XMLCh* opUnits = element.attribute(tree::attrOperator);
  const AttributeText op(document, opUnits);
  node.op = relMapping(opUnits);
  const AttributeText value(document, element.attribute(tree::attrValue));
  if (node.op == QRX_REL_IS_MISSING || node.op == QRX_REL_IS_NOT_MISSING) {
    // Only the valid flag counts.
  } else if (feature->type() == Continuous) {
    int ok = 0;
    const double x = value.asRealC(ok);
    node.numberOk = ok == 1;
    // Narrowed to float because record values are floats: 0.1 as a double would not equal a
    // record's 0.1f.
    node.number = static_cast<float>(x);
    // Keeps whichever text the later message needs: the value if it is no number, otherwise the
    // operator.
    node.text = addText(node.numberOk ? op : value);
  } else if (dictionary != nullptr && feature->type() == Categorical) {
    node.text = addText(node.op <= QRX_REL_GREATER_OR_EQUAL ? value : op);
    if (node.op == QRX_REL_EQUAL || node.op == QRX_REL_NOT_EQUAL) {
      node.category = dictionary->convert(value.c_str(), false);
    } else if (node.op <= QRX_REL_GREATER_OR_EQUAL) {
      // Order comparisons use the position in the field's list of values, not the dictionary code.
      // A value that is not listed leaves ordinal at its default.
      const QRXArray<char*>* list2 = list != nullptr ? list->getFieldValues(position) : nullptr;
      for (int32_t i = 0; list2 != nullptr && i < list2->numberOfElements(); ++i) {
        if (value == (*list2)[i]) {
          node.ordinal = i;
          break;
        }
      }
      // Only marked here; finish builds the table once per feature, however many predicates need
      // it.
      mvNeedsOrdinals[position] = true;
    }
  }
  mvNodes.push_back(node);
  return static_cast<int32_t>(mvNodes.size() - 1);
}

// Maps each dictionary code to its position in the field's list of values. With codes high = 0,
// low = 1, mid = 2 and the list low, mid, high, the table is {2, 0, 1}.
void TreePredicates::finish(FeatureDOMList* list) {
  for (size_t f = 0; f < mvNeedsOrdinals.size(); ++f) {
    if (!mvNeedsOrdinals[f]) continue;
    const QRXDTreeCategFtr* feature = static_cast<const QRXDTreeCategFtr*>((*mvFeatures)[static_cast<int32_t>(f)]);
    const QRXDTreeHashTable* dictionary = feature->dictionary();
    const QRXArray<char*>* values = list != nullptr ? list->getFieldValues(static_cast<int32_t>(f)) : nullptr;
    std::vector<int32_t>& positions = mvOrdinals[f];
    // -1 stands for a dictionary entry that the list does not hold.
    positions.assign(dictionary->size(), -1);
    for (int32_t k = 0; k < dictionary->size(); ++k) {
      const char* t = dictionary->lookup(k);
      for (int32_t i = 0; t != nullptr && values != nullptr && i < values->numberOfElements(); ++i) {
        if (std::strcmp((*values)[i], t) == 0) {
          positions[k] = i;
          break;
        }
      }
    }
  }
}

// Serves the messages only, and gives an empty text instead of null when the field or its string
// is absent.
const char* TreePredicates::recordText(int32_t feature) const {
  const QRXField* f = feature >= 0 && feature < static_cast<int32_t>(mvFields.size()) ? mvFields[feature] : nullptr;
  const char* t = f != nullptr ? f->getStringValue() : nullptr;
  return t != nullptr ? t : "";
}

// A handle out of range counts as false. The results are also used as numbers: comparisons return
// their bool directly, so false must be 0 and true 1, and evalCompound needs undetermined to be
// the greatest.
int TreePredicates::evaluate(int32_t handle, const float* values, const int32_t* valid) const {
  if (handle < 0 || handle >= static_cast<int32_t>(mvNodes.size())) return kFalse;
  const Node& n = mvNodes[handle];
  switch (n.kind) {
    case kConstTrue:
      return kTrue;
    case kCompound:
      return evalCompound(n, values, valid);
    case kSimple:
      return evalSimple(n, values, valid);
    case kSet:
      return evalSet(n, values, valid);
    case kUnknownField:
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgPredicateField,
                        textAt(n.field));
      return kTrue;
    case kConstFalse:
      break;
  }
  return kFalse;
}

// The start value is the result for no children: true for and, undetermined for surrogate, false
// for or and xor.
int TreePredicates::evalCompound(const Node& n, const float* values, const int32_t* valid) const {
  int value = n.op == kAnd ? kTrue : n.op == kSurrogate ? kUndetermined : kFalse;
  for (int32_t i = 0; i < n.count; ++i) {
    const int r = evaluate(mvChildren[n.first + i], values, valid);
    switch (n.op) {
      case kOr:
        if (r == kTrue) return kTrue;
        // Undetermined outranks false, so false or undetermined gives undetermined, unless a later
        // child is true and ends the loop.
        if (r > value) value = r;
        break;
      case kAnd:
        if (r == kFalse) return kFalse;
        // Starting from true, only undetermined can raise the value here, as false has already
        // returned.
        if (r > value) value = r;
        break;
      case kXor:
        if (r == kUndetermined) return kUndetermined;
        // True for an odd number of true children, so three true children give true.
        value ^= r;
        break;
      default:  // surrogate: the first determined child decides
        if (r != kUndetermined) return r;
        break;
    }
  }
  return value;
}

// n must be a reference into mvNodes and not a copy, because the ordinal case works out the handle
// from its address.
int TreePredicates::evalSimple(const Node& n, const float* values, const int32_t* valid) const {
  const int32_t f = n.feature;
  // The two tests for missing values come first, since every other operator is undetermined on a
  // missing value.
  if (n.op == QRX_REL_IS_MISSING) return valid[f] == 0 ? kTrue : kFalse;
  if (n.op == QRX_REL_IS_NOT_MISSING) return valid[f] == 1 ? kTrue : kFalse;
  if (valid[f] == 0) return kUndetermined;
  const QRXFTRTYPE type = (*mvFeatures)[f]->type();
  const char* field = textAt(n.field);
  if (type == Continuous) {
    // A constant that is no number is reported for each record that gets here, and the predicate
    // then counts as true.
    if (!n.numberOk) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgPredicateNumber, field,
                        textAt(n.text));
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgPredicateType, field);
      return kTrue;
    }
    const float x = values[f];
    switch (n.op) {
      case QRX_REL_EQUAL: return x == n.number;
      case QRX_REL_NOT_EQUAL: return x != n.number;
      case QRX_REL_LESS_THAN: return x < n.number;
      case QRX_REL_LESS_OR_EQUAL: return x <= n.number;
      case QRX_REL_GREATER_THAN: return x > n.number;
      case QRX_REL_GREATER_OR_EQUAL: return x >= n.number;
      default:
        QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgUnknownOperator, field,
                          textAt(n.text));
        return kTrue;
    }
  }
  if (type == Categorical) {
    switch (n.op) {
      case QRX_REL_EQUAL:
        return static_cast<int32_t>(values[f]) == n.category ? kTrue : kFalse;
      case QRX_REL_NOT_EQUAL:
        return static_cast<int32_t>(values[f]) == n.category ? kFalse : kTrue;
      case QRX_REL_LESS_THAN:
      case QRX_REL_LESS_OR_EQUAL:
      case QRX_REL_GREATER_THAN:
      case QRX_REL_GREATER_OR_EQUAL: {
        const int c = compareOrdinal(static_cast<int32_t>(&n - mvNodes.data()), values);
        // compareOrdinal answers 0 or 1, or -1 when the predicate's own value has no position.
        return c < 0 ? kUndetermined : c;
      }
      default:
        QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgCategOperator, field,
                          textAt(n.text));
        return kTrue;
    }
  }
  QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgPredicateType, field);
  return kTrue;
}

// Needs the table from finish. Codes outside the table, such as those added to the dictionary
// later, are treated like unlisted ones.
int TreePredicates::compareOrdinal(int32_t handle, const float* values) const {
  const Node& n = mvNodes[handle];
  const std::vector<int32_t>& positions = mvOrdinals[n.feature];
  const int32_t index = static_cast<int32_t>(values[n.feature]);
  const int32_t b = index >= 0 && index < static_cast<int32_t>(positions.size()) ? positions[index] : -1;
  const int32_t e = n.ordinal;
  const char* field = textAt(n.field);
  // A record value without a position is reported but keeps -1, and so compares as lower than each
  // listed value.
  if (b < 0) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgOrdinalValue, field,
                      recordText(n.feature));
  }
  if (e < 0) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgOrdinalValue, field,
                      textAt(n.text));
    return -1;
  }
  switch (n.op) {
    case QRX_REL_LESS_THAN: return b < e;
    case QRX_REL_LESS_OR_EQUAL: return b <= e;
    case QRX_REL_GREATER_THAN: return b > e;
    default: return b >= e;
  }
}

// A missing value is undetermined for isNotIn as well, so it never passes as not being in the set.
int TreePredicates::evalSet(const Node& n, const float* values, const int32_t* valid) const {
  const int32_t f = n.feature;
  if (valid[f] == 0) return kUndetermined;
  const char* field = textAt(n.field);
  if (!n.opKnown) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgUnknownOperator, field,
                      textAt(n.text));
    return kTrue;
  }
  const QRXFTRTYPE type = (*mvFeatures)[f]->type();
  bool found = false;
  if (type == Continuous) {
    if (!n.numberOk) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgPredicateNumber, field,
                        textAt(n.text));
      QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgPredicateType, field);
      return kTrue;
    }
    for (int32_t i = 0; i < n.count && !found; ++i) found = values[f] == mvSetNumbers[n.first + i];
  } else if (type == Categorical) {
    const int32_t code = static_cast<int32_t>(values[f]);
    for (int32_t i = 0; i < n.count && !found; ++i) found = code == mvSetCodes[n.first + i];
  } else {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, treekernel::msgPredicateType, field);
    return kTrue;
  }
  // Equal flags mean true: found with isIn, or not found with isNotIn.
  return found == (n.op == 1) ? kTrue : kFalse;
}

// Expresses a predicate as one test, either value below threshold or code in a bit set, each
// optionally negated. When it returns false, test may be partly filled and must not be used.
bool TreePredicates::asTest(int32_t handle, Test& test) const {
  if (handle < 0 || handle >= static_cast<int32_t>(mvNodes.size())) return false;
  const Node& n = mvNodes[handle];
  test = Test();
  if (n.kind == kSimple) {
    const QRXFTRTYPE type = (*mvFeatures)[n.feature]->type();
    test.feature = n.feature;
    if (type == Continuous && n.numberOk && std::isfinite(n.number)) {
      // x <= t is x below the next float after t.
      const float next = std::nextafter(n.number, INFINITY);
      switch (n.op) {
        case QRX_REL_LESS_THAN: test.threshold = n.number; return true;
        case QRX_REL_GREATER_OR_EQUAL: test.threshold = n.number; test.negated = true; return true;
        case QRX_REL_LESS_OR_EQUAL: test.threshold = next; return true;
        case QRX_REL_GREATER_THAN: test.threshold = next; test.negated = true; return true;
        default: return false;
      }
    }
    // Codes that are negative or beyond the bit set cannot be held, so such predicates stay with
    // evaluate.
    if (type == Categorical && (n.op == QRX_REL_EQUAL || n.op == QRX_REL_NOT_EQUAL) && n.category >= 0 &&
        n.category < Test::kMaxCode) {
      test.codes = true;
      test.add(n.category);
      test.negated = n.op == QRX_REL_NOT_EQUAL;
      return true;
    }
    return false;
  }
  if (n.kind == kSet) {
    if (!n.opKnown || (*mvFeatures)[n.feature]->type() != Categorical) return false;
    test.feature = n.feature;
    test.codes = true;
    for (int32_t i = 0; i < n.count; ++i) {
      const int32_t code = mvSetCodes[n.first + i];
      // One code that does not fit refuses the whole set, as dropping it would change the meaning,
      // above all for isNotIn.
      if (code < 0 || code >= Test::kMaxCode) return false;
      test.add(code);
    }
    test.negated = n.op != 1;
    return true;
  }
  if (n.kind == kCompound && n.op == kOr && n.count > 0) {
    // Equal tests of one categorical field.
    for (int32_t i = 0; i < n.count; ++i) {
      // Each child must be a plain equality on the same field. Negated children are refused
      // because an or of two "not equal" tests is no list of codes.
      Test one;
      if (!asTest(mvChildren[n.first + i], one) || !one.codes || one.negated ||
          mvNodes[mvChildren[n.first + i]].kind != kSimple || (i > 0 && one.feature != test.feature))
        return false;
      test.feature = one.feature;
      for (size_t w = 0; w < one.bits.size(); ++w) {
        // An accepted child has exactly one bit set, which is turned back into its code: bit 6 of
        // word 1 is 64 + 6 = 70.
        if (one.bits[w] != 0) test.add(static_cast<int32_t>(64 * w) + __builtin_ctzll(one.bits[w]));
      }
    }
    test.codes = true;
    return true;
  }
  return false;
}

// Tells whether the last predicate holds exactly where the first does not, for records whose value
// is present. No last predicate, or one that is constantly true, also qualifies.
bool TreePredicates::complements(const Test& first, int32_t lastHandle) const {
  if (lastHandle < 0) return true;
  if (lastHandle >= static_cast<int32_t>(mvNodes.size())) return false;
  if (mvNodes[lastHandle].kind == kConstTrue) return true;
  Test last;
  // x < 5 and x >= 5 share the threshold 5 and differ in negation, so they match. x < 5 and x > 5
  // do not: the second threshold is the next float after 5, and a record with 5 would satisfy
  // neither.
  return asTest(lastHandle, last) && last.feature == first.feature && last.codes == first.codes &&
         last.threshold == first.threshold && last.bits == first.bits && last.negated != first.negated;
}
