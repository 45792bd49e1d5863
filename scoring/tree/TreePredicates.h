// TreePredicates: the PMML predicates of a tree of another producer,
// compiled once when the tree is adopted, and their three-valued
// evaluation for one record: false (0), true (1), undetermined (2).
//
// Compiling resolves what scoring would otherwise look up per record: the
// element kind by its name (PMML 1.1 "Predicate" and "cascade", later
// versions "SimplePredicate" and "surrogate"), the field's feature index,
// the operator code, the value as a single-precision number (the record's
// values are single precision too, so a value on a split boundary compares
// equal), the category's dictionary index and its position in the field's
// value list. Errors of a predicate (unknown field, value that is not a
// number, operator the feature kind has no use for) are reported each time
// the predicate is evaluated, with the outcome the predicate rules give.
//
// Ownership: the program owns its compiled form; it keeps pointers to the
// features and fields of the classifier that compiled it, which must
// outlive it.
//
// Thread safety: one thread at a time; evaluation changes nothing.
#ifndef QRX_TREE_PREDICATES_H
#define QRX_TREE_PREDICATES_H

#include <cstdint>
#include <string>
#include <vector>

#include "QRXDTreeNode.h"
#include "qrxexport.h"

class FeatureDOMList;
class QRXDOMDocument;
class QRXField;

class QRX_EXPORT TreePredicates {
 public:
  enum Outcome : int { kFalse = 0, kTrue = 1, kUndetermined = 2 };

  // pmmlVersion 1 for PMML 1.1. fields: the record's field of each input
  // feature (for the texts of messages), may hold nulls.
  TreePredicates(int32_t pmmlVersion, QRXDTreeFeatureList* features,
                 const std::vector<const QRXField*>& fields);
  TreePredicates(const TreePredicates&) = delete;
  TreePredicates& operator=(const TreePredicates&) = delete;

  // Compiles the predicate element; its handle for evaluate. Categorical
  // values the dictionaries lack are added, so that a record holding them
  // matches. Call finish after the last element.
  int32_t compile(const TreeElement& element, FeatureDOMList* list, const QRXDOMDocument& document);
  // Prepares the ordinal positions once every value is in the dictionaries.
  void finish(FeatureDOMList* list);
  // A predicate that is one test of one valid feature value, as the compact
  // walk decides: it holds exactly when the value is below threshold (or
  // its code is among bits, 64 codes a word), or exactly when not
  // (negated); a missing value leaves it undetermined, and it reports
  // nothing. Codes from kMaxCode on keep the predicate: their words would
  // outgrow the tree.
  struct Test {
    static constexpr int32_t kMaxCode = 4096;
    int32_t feature = -1;
    bool codes = false;
    float threshold = 0.0f;
    std::vector<uint64_t> bits;
    bool negated = false;
    void add(int32_t code) {
      const size_t w = static_cast<size_t>(code) / 64;
      if (bits.size() <= w) bits.resize(w + 1, 0);
      bits[w] |= uint64_t{1} << (code % 64);
    }
  };
  bool asTest(int32_t handle, Test& test) const;
  // The last child's predicate holds wherever the first child's test is
  // false on a valid value: no predicate, True, or the test negated.
  bool complements(const Test& first, int32_t lastHandle) const;

  // A predicate was refused while compiling (its message reported once): a
  // set predicate with more than one Array.
  bool refused() const { return mvRefused; }

  // 0, 1 or 2; a value the field's list lacks makes an ordinal comparison
  // undetermined.
  int evaluate(int32_t handle, const float* values, const int32_t* valid) const;
  // compareOrdinal: 0 or 1, or -1 when the predicate's value is not in the
  // field's value list.
  int compareOrdinal(int32_t handle, const float* values) const;

 private:
  enum Kind : int32_t { kConstFalse, kConstTrue, kCompound, kSimple, kSet, kUnknownField };
  enum Bool : int32_t { kOr, kAnd, kXor, kSurrogate };

  struct Node {
    Kind kind = kConstFalse;
    int32_t op = 0;        // boolean operator, relation code, or 1 for isIn / 0 for isNotIn
    int32_t feature = -1;
    int32_t first = 0;     // children (compound) or set members: a range of the arrays
    int32_t count = 0;
    float number = 0.0f;
    bool numberOk = false;
    int32_t category = -1;
    int32_t ordinal = -1;
    int32_t field = -1;    // index of the field name text
    int32_t text = -1;     // index of the value or operator text
    bool opKnown = true;
  };

  // Appends a text and a NUL to the texts; its offset there.
  int32_t addText(const char* text, size_t length);
  template <class Text>
  int32_t addText(const Text& text) {
    return addText(text.c_str(), text.length());
  }
  const char* textAt(int32_t offset) const { return mvTexts.c_str() + offset; }
  int evalSimple(const Node& n, const float* values, const int32_t* valid) const;
  int evalSet(const Node& n, const float* values, const int32_t* valid) const;
  int evalCompound(const Node& n, const float* values, const int32_t* valid) const;
  const char* recordText(int32_t feature) const;
  int32_t compileSimple(const TreeElement& element, FeatureDOMList* list, const QRXDOMDocument& document,
                        bool set);

  int32_t mvVersion;
  QRXDTreeFeatureList* mvFeatures;
  std::vector<const QRXField*> mvFields;
  std::vector<Node> mvNodes;
  std::vector<int32_t> mvChildren;
  std::vector<float> mvSetNumbers;
  std::vector<int32_t> mvSetCodes;
  // The field, value and operator texts of the nodes, one after the other:
  // a large tree has two for each of its tens of thousands of predicates.
  std::string mvTexts;
  // Per feature: the value-list position of each dictionary index (-1 when
  // the list lacks it); empty for features without ordinal comparisons.
  std::vector<std::vector<int32_t>> mvOrdinals;
  std::vector<bool> mvNeedsOrdinals;
  bool mvRefused = false;
};

#endif
