// Trees of other producers: a child takes a record only when its own
// predicate holds, the children tried in document order; a record that no
// child takes stays at the node. Checked on small trees worked out by hand
// and record by record against an evaluator of the PMML rule over generated
// trees (every operator, compounds, sets, missing and invalid values, PMML
// 1.1, 2.0 and 2.1 forms).
#include <cmath>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "SPRINTClassifier.h"
#include "TreeNode.h"
#include "tree_kernel_support.h"

namespace {

const std::vector<TreeField> tpFields = {{"x", false, {}},
                                         {"y", false, {}},
                                         {"c", true, {"low", "mid", "high"}},
                                         {"risk", true, {"a", "b", "c"}}};

std::string tpCounts(int a, int b, int c) {
  return "<ScoreDistribution value=\"a\" recordCount=\"" + std::to_string(a) +
         "\"/><ScoreDistribution value=\"b\" recordCount=\"" + std::to_string(b) +
         "\"/><ScoreDistribution value=\"c\" recordCount=\"" + std::to_string(c) + "\"/>";
}

// --- generated trees and the PMML rule ------------------------------------------

enum TpOutcome { kTpFalse, kTpTrue, kTpUnknown };

struct TpPredicate {
  // kAbsent: no predicate element (a last child only).
  enum Kind { kSimple, kTrue, kFalse, kCompound, kSet, kOldName, kAbsent } kind = kTrue;
  std::string field;
  std::string op;     // simple: the operator; compound: the boolean operator; set: isIn / isNotIn
  std::string value;  // simple
  std::vector<std::string> values;  // set
  std::vector<TpPredicate> children;
};

struct TpNode {
  TpPredicate predicate;
  int counts[3] = {0, 0, 0};
  std::vector<TpNode> children;
};

// A record: x, y as numbers (NaN: an invalid number), c and w as their
// positions in the fields' values (3, tpWide: a text the field does not
// list); nullopt missing.
struct TpRecord {
  std::optional<float> x, y;
  std::optional<int> c, w;
};

// w: a field of more categories than a word of codes holds, twice over.
constexpr int tpWide = 150;

std::string tpWideValue(int k) { return "w" + std::to_string(k); }

std::vector<TreeField> tpWideFields() {
  std::vector<std::string> values;
  for (int k = 0; k < tpWide; ++k) values.push_back(tpWideValue(k));
  std::vector<TreeField> fields = tpFields;
  fields.insert(fields.begin() + 3, TreeField{"w", true, values});
  return fields;
}

const char* const tpNumericOps[] = {"equal",       "notEqual",       "lessThan",  "lessOrEqual",
                                    "greaterThan", "greaterOrEqual", "isMissing", "isNotMissing"};
const char* const tpCategories[] = {"low", "mid", "high", "zzz"};
const char* const tpNumbers[] = {"0.5", "1", "1.5", "2", "2.5", "3"};

class TpGenerator {
 public:
  explicit TpGenerator(uint32_t seed) : mvRandom(seed) {}
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mvRandom); }

  TpPredicate predicate(int depth) {
    TpPredicate p;
    const int k = pick(depth > 0 ? 10 : 8);
    if (k < 4) {
      p.kind = TpPredicate::kSimple;
      p.field = pick(2) == 0 ? "x" : "y";
      p.op = tpNumericOps[pick(8)];
      p.value = tpNumbers[pick(6)];
    } else if (k < 6) {
      p.kind = TpPredicate::kSimple;
      p.field = "c";
      p.op = tpNumericOps[pick(8)];
      p.value = tpCategories[pick(3)];
    } else if (k == 6) {
      p.kind = TpPredicate::kSet;
      p.field = pick(3) == 0 ? "x" : "c";
      p.op = pick(2) == 0 ? "isIn" : "isNotIn";
      const int n = 1 + pick(2);
      for (int i = 0; i < n; ++i) p.values.push_back(p.field == "x" ? tpNumbers[pick(6)] : tpCategories[pick(3)]);
    } else if (k == 7) {
      p.kind = pick(4) == 0 ? TpPredicate::kFalse : TpPredicate::kTrue;
    } else if (k == 8 && depth > 0) {
      p.kind = TpPredicate::kCompound;
      const char* ops[] = {"and", "or", "xor", "surrogate"};
      p.op = ops[pick(4)];
      const int n = 1 + pick(3);
      for (int i = 0; i < n; ++i) p.children.push_back(predicate(depth - 1));
    } else {
      // Inside a compound only: in PMML 2.x the 1.1 name is no predicate.
      p = predicate(0);
      if (p.kind == TpPredicate::kSimple && depth < 2) p.kind = TpPredicate::kOldName;
    }
    return p;
  }

  TpNode node(int depth) {
    TpNode n;
    n.predicate = predicate(2);
    for (int& c : n.counts) c = pick(4) == 0 ? 0 : pick(20);
    if (depth > 0 && pick(4) != 0) {
      const int children = 2 + pick(3);
      for (int i = 0; i < children; ++i) n.children.push_back(node(depth - 1));
    }
    return n;
  }

  // A two-way tree whose first children test one value, mostly in a form
  // the compact walk holds; the second child's predicate is True, the
  // complement or (rarely) absent or another test.
  // anyForm: also forms the compact walk does not hold.
  TpNode twoWay(int depth, bool anyForm) {
    TpNode n;
    for (int& c : n.counts) c = pick(4) == 0 ? 0 : pick(20);
    if (depth == 0 || pick(6) == 0) return n;
    TpNode first = twoWay(depth - 1, anyForm);
    TpNode second = twoWay(depth - 1, anyForm);
    const char* numericOps[] = {"lessThan", "lessOrEqual", "greaterThan", "greaterOrEqual"};
    const char* complement[] = {"greaterOrEqual", "greaterThan", "lessOrEqual", "lessThan"};
    TpPredicate& p = first.predicate;
    TpPredicate& q = second.predicate;
    const int k = pick(anyForm ? 20 : 16);
    if (k < 8) {
      const int op = pick(4);
      p.kind = TpPredicate::kSimple;
      p.field = pick(2) == 0 ? "x" : "y";
      p.op = numericOps[op];
      p.value = tpNumbers[pick(6)];
      if (pick(2) == 0) q = p, q.op = complement[op];
    } else if (k < 12) {
      p.kind = TpPredicate::kSimple;
      p.field = "c";
      p.op = pick(2) == 0 ? "equal" : "notEqual";
      p.value = tpCategories[pick(3)];
      if (pick(2) == 0) q = p, q.op = p.op == "equal" ? "notEqual" : "equal";
    } else if (k < 14) {
      p.kind = TpPredicate::kSet;
      p.field = "c";
      p.op = pick(2) == 0 ? "isIn" : "isNotIn";
      p.values = {tpCategories[pick(3)], tpCategories[pick(3)]};
      if (pick(2) == 0) q = p, q.op = p.op == "isIn" ? "isNotIn" : "isIn";
    } else if (k < 16) {
      p.kind = TpPredicate::kCompound;
      p.op = "or";
      for (int i = 0; i < 2; ++i) {
        TpPredicate e;
        e.kind = TpPredicate::kSimple;
        e.field = "c";
        e.op = "equal";
        e.value = tpCategories[pick(3)];
        p.children.push_back(e);
      }
    } else if (k < 19) {
      // Forms the compact walk does not hold: the tree keeps the predicate walk.
      p = predicate(2);
    } else {
      p = predicate(2);
      q = predicate(2);
    }
    n.children.push_back(first);
    n.children.push_back(second);
    return n;
  }

  TpRecord record() {
    TpRecord r;
    const float numbers[] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 0.0f, std::nanf("")};
    if (pick(5) != 0) r.x = numbers[pick(8)];
    if (pick(5) != 0) r.y = numbers[pick(8)];
    if (pick(5) != 0) r.c = pick(4);
    return r;
  }

  // One that also holds w: mostly one of the few codes the trees test.
  TpRecord wideRecord() {
    TpRecord r = record();
    if (pick(5) != 0) r.w = pick(3) == 0 ? pick(tpWide + 1) : mvWideCodes[pick(4)];
    return r;
  }

  // A test the compact walk holds: a numeric comparison, a categorical
  // equal or notEqual, isIn or isNotIn, an or of equals; c or w.
  TpPredicate test() {
    TpPredicate p;
    const char* numericOps[] = {"lessThan", "lessOrEqual", "greaterThan", "greaterOrEqual"};
    const int k = pick(8);
    const bool wide = pick(2) == 0;
    p.field = wide ? "w" : "c";
    auto value = [&] { return wide ? tpWideValue(mvWideCodes[pick(4)]) : std::string(tpCategories[pick(3)]); };
    if (k < 3) {
      p.kind = TpPredicate::kSimple;
      p.field = pick(2) == 0 ? "x" : "y";
      p.op = numericOps[pick(4)];
      p.value = tpNumbers[pick(6)];
    } else if (k < 5) {
      p.kind = TpPredicate::kSimple;
      p.op = pick(2) == 0 ? "equal" : "notEqual";
      p.value = value();
    } else if (k < 7) {
      p.kind = TpPredicate::kSet;
      p.op = pick(2) == 0 ? "isIn" : "isNotIn";
      for (int i = 1 + pick(3); i > 0; --i) p.values.push_back(value());
    } else {
      p.kind = TpPredicate::kCompound;
      p.op = "or";
      for (int i = 1 + pick(3); i > 0; --i) {
        TpPredicate e;
        e.kind = TpPredicate::kSimple;
        e.field = p.field;
        e.op = "equal";
        e.value = value();
        p.children.push_back(e);
      }
    }
    return p;
  }

  // A tree of every form at once: nodes of two to four children, tests the
  // compact walk holds beside predicates it leaves to the predicate walk
  // (compounds, numeric sets, ordinal comparisons, True, False, an unknown
  // name), on fields of few and of many categories; a last child's
  // predicate the complement of the one before, True, absent or any other.
  TpNode mixed(int depth) {
    if (depth == kMixedDepth) {
      // Codes of w in the first, the second and the third word.
      mvWideCodes[0] = pick(64);
      mvWideCodes[1] = 64 + pick(64);
      mvWideCodes[2] = 128 + pick(tpWide - 128);
      mvWideCodes[3] = pick(tpWide);
    }
    TpNode n;
    for (int& c : n.counts) c = pick(4) == 0 ? 0 : pick(20);
    if (depth == 0 || pick(5) == 0) return n;
    const int children = pick(3) == 0 ? 3 + pick(2) : 2;
    for (int i = 0; i < children; ++i) {
      TpNode child = mixed(depth - 1);
      child.predicate = pick(4) == 0 ? predicate(2) : test();
      n.children.push_back(child);
    }
    const TpPredicate before = n.children[children - 2].predicate;
    TpPredicate& last = n.children.back().predicate;
    const int k = pick(8);
    if (k < 3 && before.kind == TpPredicate::kSimple && before.op != "isMissing" && before.op != "isNotMissing") {
      const char* ops[][2] = {{"lessThan", "greaterOrEqual"}, {"lessOrEqual", "greaterThan"}, {"equal", "notEqual"}};
      last = before;
      for (const auto& pair : ops) {
        if (before.op == pair[0]) last.op = pair[1];
        if (before.op == pair[1]) last.op = pair[0];
      }
    } else if (k < 3 && before.kind == TpPredicate::kSet) {
      last = before;
      last.op = before.op == "isIn" ? "isNotIn" : "isIn";
    } else if (k < 5) {
      last = TpPredicate();
    } else if (k == 5) {
      last.kind = TpPredicate::kAbsent;
    }
    return n;
  }
  static constexpr int kMixedDepth = 5;

 private:
  std::mt19937 mvRandom;
  int mvWideCodes[4] = {0, 0, 0, 0};  // of the tree being made
};

// The document text of a predicate in PMML version v.
std::string tpText(const TpPredicate& p, const std::string& v) {
  const bool old = v == "1.1";
  switch (p.kind) {
    case TpPredicate::kTrue: return "<True/>";
    case TpPredicate::kFalse: return "<False/>";
    case TpPredicate::kAbsent: return "";
    case TpPredicate::kSimple:
    case TpPredicate::kOldName: {
      const bool oldName = old || p.kind == TpPredicate::kOldName;
      std::string t = std::string("<") + (oldName ? "Predicate" : "SimplePredicate") + " field=\"" + p.field +
                      "\" operator=\"" + p.op + "\"";
      if (p.op != "isMissing" && p.op != "isNotMissing") t += " value=\"" + p.value + "\"";
      return t + "/>";
    }
    case TpPredicate::kSet: {
      std::string t = "<SimpleSetPredicate field=\"" + p.field + "\" booleanOperator=\"" + p.op + "\"><Array n=\"" +
                      std::to_string(p.values.size()) + "\" type=\"" + (p.field == "x" ? "real" : "string") + "\">";
      for (size_t i = 0; i < p.values.size(); ++i) t += (i > 0 ? " " : "") + p.values[i];
      return t + "</Array></SimpleSetPredicate>";
    }
    case TpPredicate::kCompound: {
      const std::string op = p.op == "surrogate" && old ? "cascade" : p.op;
      std::string t = "<CompoundPredicate booleanOperator=\"" + op + "\">";
      for (const TpPredicate& c : p.children) t += tpText(c, v);
      return t + "</CompoundPredicate>";
    }
  }
  return "";
}

// The class a generated node's score names: any class, a tied one or not.
int tpScoreIndex(const TpNode& n) { return (n.counts[0] + n.counts[2]) % 3; }

std::string tpText(const TpNode& n, const std::string& v) {
  const char* scores[] = {"a", "b", "c"};
  std::string t = std::string("<Node score=\"") + scores[tpScoreIndex(n)] + "\">" +
                  tpText(n.predicate, v) + tpCounts(n.counts[0], n.counts[1], n.counts[2]);
  for (const TpNode& c : n.children) t += tpText(c, v);
  return t + "</Node>";
}

// In PMML 1.1 the old name is the simple predicate's own.
void tpForVersion(TpPredicate& p, const std::string& v) {
  if (v == "1.1" && p.kind == TpPredicate::kOldName) p.kind = TpPredicate::kSimple;
  for (TpPredicate& c : p.children) tpForVersion(c, v);
}

void tpForVersion(TpNode& n, const std::string& v) {
  tpForVersion(n.predicate, v);
  for (TpNode& c : n.children) tpForVersion(c, v);
}

// The value of a number text as the record's values are: single precision.
float tpNumber(const std::string& text) { return static_cast<float>(std::strtod(text.c_str(), nullptr)); }

int tpCategory(const std::string& text) {
  for (int i = 0; i < 3; ++i) {
    if (text == tpCategories[i]) return i;
  }
  return -1;
}

// The position of a category text in the values of c or w, -1 for none.
int tpCode(const std::string& field, const std::string& text) {
  if (field == "c") return tpCategory(text);
  for (int k = 0; k < tpWide; ++k) {
    if (text == tpWideValue(k)) return k;
  }
  return -1;
}

// A value is missing when absent, an invalid number or a text the field
// does not list.
bool tpMissing(const TpRecord& r, const std::string& field) {
  if (field == "c") return !r.c || *r.c > 2;
  if (field == "w") return !r.w || *r.w >= tpWide;
  const std::optional<float>& v = field == "x" ? r.x : r.y;
  return !v || std::isnan(*v);
}

TpOutcome tpOf(bool b) { return b ? kTpTrue : kTpFalse; }

TpOutcome tpEvaluate(const TpPredicate& p, const TpRecord& r) {
  switch (p.kind) {
    case TpPredicate::kTrue:
    case TpPredicate::kAbsent: return kTpTrue;
    case TpPredicate::kFalse:
    case TpPredicate::kOldName: return kTpFalse;
    case TpPredicate::kSimple: {
      const bool missing = tpMissing(r, p.field);
      if (p.op == "isMissing") return tpOf(missing);
      if (p.op == "isNotMissing") return tpOf(!missing);
      if (missing) return kTpUnknown;
      // Categories compare by their order in the data dictionary.
      const bool categorical = p.field == "c" || p.field == "w";
      const float a = categorical ? static_cast<float>(p.field == "c" ? *r.c : *r.w) : *(p.field == "x" ? r.x : r.y);
      const float b = categorical ? static_cast<float>(tpCode(p.field, p.value)) : tpNumber(p.value);
      if (p.op == "equal") return tpOf(a == b);
      if (p.op == "notEqual") return tpOf(a != b);
      if (p.op == "lessThan") return tpOf(a < b);
      if (p.op == "lessOrEqual") return tpOf(a <= b);
      if (p.op == "greaterThan") return tpOf(a > b);
      return tpOf(a >= b);
    }
    case TpPredicate::kSet: {
      if (tpMissing(r, p.field)) return kTpUnknown;
      bool in = false;
      for (const std::string& v : p.values) {
        in = in || (p.field == "c"   ? *r.c == tpCategory(v)
                    : p.field == "w" ? *r.w == tpCode("w", v)
                                     : *r.x == tpNumber(v));
      }
      return tpOf(in == (p.op == "isIn"));
    }
    case TpPredicate::kCompound: {
      if (p.op == "surrogate") {
        for (const TpPredicate& c : p.children) {
          const TpOutcome o = tpEvaluate(c, r);
          if (o != kTpUnknown) return o;
        }
        return kTpUnknown;
      }
      bool unknown = false;
      bool value = p.op == "and";
      for (const TpPredicate& c : p.children) {
        const TpOutcome o = tpEvaluate(c, r);
        if (o == kTpUnknown) {
          if (p.op == "xor") return kTpUnknown;
          unknown = true;
          continue;
        }
        if (p.op == "and" && o == kTpFalse) return kTpFalse;
        if (p.op == "or" && o == kTpTrue) return kTpTrue;
        if (p.op == "xor") value = value != (o == kTpTrue);
      }
      return unknown ? kTpUnknown : tpOf(value);
    }
  }
  return kTpFalse;
}

// What a record reaches by the PMML rule: its node id (a chain of two-way
// nodes: child k of n is ".2" k times then ".1", the last ".2" n - 1
// times) and the node.
const TpNode& tpReach(const TpNode& root, const TpRecord& r, std::string& id) {
  const TpNode* n = &root;
  id = "1";
  while (true) {
    const TpNode* next = nullptr;
    for (size_t k = 0; k < n->children.size(); ++k) {
      const TpOutcome o = tpEvaluate(n->children[k].predicate, r);
      if (o == kTpUnknown) break;
      if (o == kTpFalse) continue;
      next = &n->children[k];
      for (size_t i = 0; i < k; ++i) id += ".2";
      if (k + 1 < n->children.size()) id += ".1";
      break;
    }
    if (next == nullptr) return *n;
    n = next;
  }
}

// The result text's value of element tag, or "" without it.
std::string tpElement(const std::string& text, const std::string& tag) {
  const size_t start = text.find("<" + tag + ">");
  if (start == std::string::npos) return "";
  const size_t from = start + tag.size() + 2;
  return text.substr(from, text.find("</" + tag + ">", from) - from);
}

}  // namespace

class TreeProducersTest : public TreeKernelTest {
 protected:
  // A classification kernel refuses to open on the document with the
  // message, its field as the first argument and (when given) the usage as
  // the second.
  void expectRefused(const std::string& pmml, int32_t message, const char* field, const char* usage = nullptr) {
    QRXTreeClaScoringKernel kernel;
    QRXMsg::resetMessage();
    EXPECT_GT(0, open(kernel, pmml)) << pmml;
    EXPECT_EQ(message, lastNumber()) << pmml;
    EXPECT_EQ(field, arg(1)) << pmml;
    if (usage != nullptr) {
      EXPECT_EQ(usage, arg(2)) << pmml;
    }
  }
  std::string scoreText(QRXScoringKernel& kernel) {
    QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
    EXPECT_EQ(0, kernel.score(&result));
    return text(result);
  }
  // The fields of the kernel as the record holds them.
  void set(QRXScoringKernel& kernel, const TpRecord& r) {
    record(kernel, {});
    const std::optional<float>* numbers[] = {&r.x, &r.y};
    const char* names[] = {"x", "y"};
    for (int i = 0; i < 2; ++i) {
      if (!*numbers[i]) continue;
      auto* f = dynamic_cast<QRXNumericField*>(field(kernel, names[i]));
      if (f == nullptr) continue;
      f->setValue(static_cast<double>(**numbers[i]));
      f->setValidity(1);
    }
    if (r.c) {
      auto* f = dynamic_cast<QRXCategoricalField*>(field(kernel, "c"));
      if (f != nullptr) f->setValueN(tpCategories[*r.c], static_cast<int32_t>(std::strlen(tpCategories[*r.c])), 0);
    }
    if (r.w) {
      auto* f = dynamic_cast<QRXCategoricalField*>(field(kernel, "w"));
      const std::string v = tpWideValue(*r.w);
      if (f != nullptr) f->setValueN(v.c_str(), static_cast<int32_t>(v.size()), 0);
    }
  }
};

// The nodes of a tree in pre-order.
void tpNodes(TreeNode* n, std::vector<TreeNode*>& out) {
  if (n == nullptr) return;
  out.push_back(n);
  tpNodes(n->childT(0), out);
  tpNodes(n->childT(1), out);
}

// Children whose predicates leave a gap: a record in it stays at the root.
TEST_F(TreeProducersTest, aRecordThatNoChildTakesStaysAtTheNode) {
  const std::vector<TreeField> fields = {{"x", false, {}}, {"band", true, {"low", "mid", "high"}}};
  const std::string nodes =
      "<Node score=\"mid\"><True/><Node score=\"low\">"
      "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"10\"/></Node>"
      "<Node score=\"high\"><SimplePredicate field=\"x\" operator=\"greaterThan\" value=\"20\"/></Node></Node>";
  struct Case {
    bool own;
    const char* x;
    const char* expected;
  } cases[] = {
      {false, "5", "<NodeId>1.1</NodeId><ClassId>low</ClassId>"},
      {false, "15", "<NodeId>1</NodeId><ClassId>mid</ClassId>"},
      {false, "25", "<NodeId>1.2</NodeId><ClassId>high</ClassId>"},
      {false, nullptr, "<NodeId>1</NodeId><ClassId>mid</ClassId>"},
  };
  for (const Case& c : cases) {
    QRXTreeClaScoringKernel kernel;
    ASSERT_EQ(0, open(kernel, treeModel("2.1", c.own, fields, nodes)));
    if (c.x != nullptr) {
      record(kernel, {{"x", c.x}});
    } else {
      record(kernel, {});
    }
    EXPECT_EQ(c.expected, scoreText(kernel)) << c.x;
  }
}

// Three children: the walk passes the rest node of the chain, and a record
// the third child does not take, or whose second child's predicate is
// undetermined, gets the root's counts (30, 20, 50), not the rest node's.
TEST_F(TreeProducersTest, everyChildOfAChainDecidesForItselfInDocumentOrder) {
  const std::string nodes =
      "<Node score=\"c\"><True/>" + tpCounts(30, 20, 50) + "<Node score=\"a\">" +
      "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"1\"/>" + tpCounts(20, 0, 0) +
      "</Node><Node score=\"b\"><SimplePredicate field=\"y\" operator=\"greaterThan\" value=\"5\"/>" +
      tpCounts(0, 10, 0) + "</Node><Node score=\"c\"><SimplePredicate field=\"c\" operator=\"equal\" value=\"mid\"/>" +
      tpCounts(10, 10, 50) + "</Node></Node>";
  struct Case {
    std::vector<std::pair<const char*, const char*>> values;
    const char* expected;
  } cases[] = {
      {{{"x", "0"}, {"y", "9"}}, "<NodeId>1.1</NodeId><ClassId>a</ClassId><Confidence>1</Confidence>"},
      {{{"x", "2"}, {"y", "9"}}, "<NodeId>1.2.1</NodeId><ClassId>b</ClassId><Confidence>1</Confidence>"},
      {{{"x", "2"}, {"y", "1"}, {"c", "mid"}},
       "<NodeId>1.2.2</NodeId><ClassId>c</ClassId><Confidence>0.7142857142857143</Confidence>"},
      {{{"x", "2"}, {"y", "1"}, {"c", "low"}}, "<NodeId>1</NodeId><ClassId>c</ClassId><Confidence>0.5</Confidence>"},
      {{{"x", "2"}, {"c", "mid"}}, "<NodeId>1</NodeId><ClassId>c</ClassId><Confidence>0.5</Confidence>"},
      {{{"c", "mid"}}, "<NodeId>1</NodeId><ClassId>c</ClassId><Confidence>0.5</Confidence>"},
  };
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", false, tpFields, nodes)));
  for (const Case& c : cases) {
    record(kernel, c.values);
    EXPECT_EQ(c.expected, scoreText(kernel)) << c.expected;
  }
}

// An own tree's two children are complementary by construction: its walk
// sends what fails child 0's test to child 1.
TEST_F(TreeProducersTest, anOwnTreeSendsWhatFailsTheFirstChildToTheSecond) {
  const std::vector<TreeField> fields = {{"x", false, {}}, {"band", true, {"low", "mid", "high"}}};
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.1", true, fields,
                                      "<Node score=\"mid\"><True/><Node score=\"low\">"
                                      "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"10\"/></Node>"
                                      "<Node score=\"high\"><True/></Node></Node>")));
  record(kernel, {{"x", "15"}});
  EXPECT_EQ("<NodeId>1.2</NodeId><ClassId>high</ClassId>", scoreText(kernel));
}

// A regression tree of another producer answers the node's value where no
// child takes the record.
TEST_F(TreeProducersTest, aRegressionRecordThatNoChildTakesGetsTheNodesValue) {
  const std::vector<TreeField> fields = {{"x", false, {}}, {"target", false, {}}};
  QRXTreeRegScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", false, fields,
                                      "<Node score=\"7\"><True/><Node score=\"1\">"
                                      "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"10\"/></Node>"
                                      "<Node score=\"3\"><SimplePredicate field=\"x\" operator=\"greaterThan\" "
                                      "value=\"20\"/></Node></Node>",
                                      "regression")));
  const char* expected[][2] = {{"5", "1"}, {"15", "7"}, {"25", "3"}};
  for (const auto& e : expected) {
    record(kernel, {{"x", e[0]}});
    QRXRegScoringResult result("<predVal/>", nullptr, 0);
    EXPECT_EQ(0, kernel.score(&result));
    EXPECT_EQ(std::string("<predVal>") + e[1] + "</predVal>", text(result)) << e[0];
  }
  // Complementary children: the compact walk, where a missing value keeps
  // the record at the root.
  QRXTreeRegScoringKernel two;
  ASSERT_EQ(0, open(two, treeModel("2.0", false, fields,
                                   "<Node score=\"7\"><True/><Node score=\"1\">"
                                   "<SimplePredicate field=\"x\" operator=\"lessOrEqual\" value=\"10\"/></Node>"
                                   "<Node score=\"3\"><SimplePredicate field=\"x\" operator=\"greaterThan\" "
                                   "value=\"10\"/></Node></Node>",
                                   "regression")));
  EXPECT_NE(nullptr, two.model().classifier->walk().layout);
  const char* compact[][2] = {{"10", "1"}, {"10.5", "3"}, {nullptr, "7"}};
  for (const auto& e : compact) {
    if (e[0] != nullptr) {
      record(two, {{"x", e[0]}});
    } else {
      record(two, {});
    }
    QRXRegScoringResult result("<predVal/>", nullptr, 0);
    EXPECT_EQ(0, two.score(&result));
    EXPECT_EQ(std::string("<predVal>") + e[1] + "</predVal>", text(result)) << (e[0] != nullptr ? e[0] : "missing");
  }
}

// A last child without predicate takes what the children before it leave.
TEST_F(TreeProducersTest, aLastChildWithoutPredicateTakesWhatTheOthersLeave) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", false, tpFields,
                                      "<Node score=\"a\"><True/><Node score=\"a\">"
                                      "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"1\"/></Node>"
                                      "<Node score=\"b\"/></Node>")));
  record(kernel, {{"x", "2"}});
  EXPECT_EQ("<NodeId>1.2</NodeId><ClassId>b</ClassId>", scoreText(kernel));
}

// Generated trees of another producer, scored record by record, against the
// PMML rule: node id, class and confidence; the class of the highest count,
// and of tied ones the node's score where it names one of them.
TEST_F(TreeProducersTest, generatedTreesScoreAsThePmmlRuleSays) {
  const char* versions[] = {"1.1", "2.0", "2.1"};
  TpGenerator gen(20261219);
  int compared = 0;
  for (int t = 0; t < 300; ++t) {
    const std::string version = versions[t % 3];
    TpNode root = gen.node(3);
    root.predicate = TpPredicate();  // the root is always entered
    tpForVersion(root, version);
    const std::string pmml = treeModel(version, false, tpFields, tpText(root, version));
    QRXTreeClaScoringKernel kernel;
    ASSERT_EQ(0, open(kernel, pmml)) << pmml;
    for (int i = 0; i < 40; ++i) {
      const TpRecord r = gen.record();
      set(kernel, r);
      const std::string got = scoreText(kernel);
      std::string id;
      const TpNode& reached = tpReach(root, r, id);
      int chosen = 0;
      int total = 0;
      for (int k = 0; k < 3; ++k) {
        total += reached.counts[k];
        if (reached.counts[k] > reached.counts[chosen]) chosen = k;
      }
      // Of tied highest counts, the class the node's score names.
      if (reached.counts[tpScoreIndex(reached)] == reached.counts[chosen]) chosen = tpScoreIndex(reached);
      ASSERT_EQ(id, tpElement(got, "NodeId")) << pmml << "\n" << got;
      ASSERT_EQ(std::string(1, static_cast<char>('a' + chosen)), tpElement(got, "ClassId")) << pmml;
      const std::string confidence = tpElement(got, "Confidence");
      if (total == 0) {
        EXPECT_EQ("", confidence) << pmml;
      } else {
        const double expected = static_cast<double>(reached.counts[chosen]) / total;
        EXPECT_NEAR(expected, std::strtod(confidence.c_str(), nullptr), 1e-15) << pmml;
      }
      ++compared;
    }
  }
  EXPECT_EQ(300 * 40, compared);
}

// A tree that cannot be read refuses the open with its cause: here a node
// with one child node.
TEST_F(TreeProducersTest, anUnreadableTreeIsRefusedWithItsCause) {
  QRXTreeClaScoringKernel kernel;
  QRXMsg::resetMessage();
  EXPECT_GT(0, open(kernel, treeModel("2.0", false, tpFields,
                                      "<Node score=\"a\"><True/><Node score=\"a\"><True/></Node></Node>")));
  EXPECT_EQ(8656, lastNumber());
}

// A tree whose predicted field's usage type the reader does not know has no
// class field: the refusal names that field and its usage type; without
// any such word it says only that the class field is missing.
TEST_F(TreeProducersTest, aClassFieldLostToAnUnknownUsageTypeIsNamed) {
  const std::string nodes = "<Node score=\"a\"><True/></Node>";
  const std::string predicted = treeModel("2.1", false, tpFields, nodes);
  const std::string mark = " usageType=\"predicted\"";
  ASSERT_NE(std::string::npos, predicted.find(mark));
  const auto with = [&](const std::string& usage) {
    std::string text = predicted;
    return text.replace(text.find(mark), mark.size(), usage);
  };
  const struct {
    std::string pmml;
    int32_t message;
    const char* field;
    const char* usage;
  } cases[] = {
      {with(" usageType=\"target\""), 8407, "risk", "target"},
      {with(" usageType=\"frequencyWeight\""), 8407, "risk", "frequencyWeight"},
      {with(" usageType=\"supplementary\""), 8450, "", ""},
      {with(""), 8450, "", ""},
  };
  for (const auto& c : cases) expectRefused(c.pmml, c.message, c.field, c.usage);
  QRXTreeClaScoringKernel kernel;
  EXPECT_EQ(0, open(kernel, predicted));
}

// What would score every record with an empty result is refused when the
// model is opened: a classification tree predicting a continuous field, a
// set predicate whose values are split over two Arrays.
TEST_F(TreeProducersTest, modelsThatWouldScoreNothingAreRefused) {
  const std::string twoArrays =
      "<Node score=\"a\"><True/><Node score=\"a\"><SimpleSetPredicate field=\"c\" booleanOperator=\"isIn\">"
      "<Array n=\"1\" type=\"string\">low</Array><Array n=\"1\" type=\"string\">mid</Array>"
      "</SimpleSetPredicate></Node><Node score=\"b\"><True/></Node></Node>";
  const struct {
    std::string pmml;
    int32_t message;
    const char* field;
  } cases[] = {
      {treeModel("2.1", false, {{"x", false, {}}, {"amount", false, {}}},
                 "<Node score=\"1\"><True/><Node score=\"2\"><SimplePredicate field=\"x\" operator=\"lessThan\" "
                 "value=\"1\"/></Node><Node score=\"3\"><True/></Node></Node>"),
       8672, "amount"},
      {treeModel("2.1", true, {{"x", false, {}}, {"amount", false, {}}}, "<Node score=\"1\"><True/></Node>"), 8672,
       "amount"},
      {treeModel("2.0", false, tpFields, twoArrays), 8671, "c"},
  };
  for (const auto& c : cases) expectRefused(c.pmml, c.message, c.field);
  // One Array is the set.
  QRXTreeClaScoringKernel kernel;
  std::string one = twoArrays;
  one.erase(one.find("<Array n=\"1\" type=\"string\">mid</Array>"), std::string("<Array n=\"1\" type=\"string\">mid</Array>").size());
  ASSERT_EQ(0, open(kernel, treeModel("2.0", false, tpFields, one)));
  record(kernel, {{"c", "low"}});
  EXPECT_EQ("<NodeId>1.1</NodeId><ClassId>a</ClassId>", scoreText(kernel));
}

// Generated trees of another producer: the compact walk and the predicate
// walk of the same tree give each record the same result text and the same
// messages, and every node the same visit and record counts; both agree
// with the PMML rule. First two-way trees of tests the compact walk mostly
// holds, then trees of every form at once: chains of children, tests beside
// nodes the predicates decide, codes of w past one and two words.
TEST_F(TreeProducersTest, compactAndPredicateWalksAgreeRecordByRecord) {
  const char* versions[] = {"1.1", "2.0", "2.1"};
  const std::vector<TreeField> fields = tpWideFields();
  TpGenerator gen(1102026);
  // Trees by what their layouts hold: only tests, tests and nodes the
  // predicates decide, a rest node of a chain, a code set past 63.
  int onlyTests = 0, mixed = 0, chains = 0, wide = 0;
  for (int t = 0; t < 800; ++t) {
    const bool anyForm = t >= 400;
    const std::string version = versions[t % 3];
    TpNode root = anyForm ? gen.mixed(TpGenerator::kMixedDepth) : gen.twoWay(5, t % 4 == 3);
    root.predicate = TpPredicate();
    tpForVersion(root, version);
    const std::string pmml = treeModel(version, false, fields, tpText(root, version));
    QRXTreeClaScoringKernel fast;
    QRXTreeClaScoringKernel plain;
    ASSERT_EQ(0, open(fast, pmml)) << pmml;
    ASSERT_EQ(0, open(plain, pmml)) << pmml;
    SPRINTClassifier* fastTree = fast.model().classifier;
    SPRINTClassifier* plainTree = plain.model().classifier;
    const TreeLayout* layout = fastTree->walk().layout;
    ASSERT_NE(nullptr, layout) << pmml;
    plainTree->walk().layout = nullptr;  // the walk over the nodes and their predicates
    bool tests = false, predicates = false, rest = false;
    for (size_t at = 0; at < layout->nodes.size(); ++at) {
      const uint32_t kind = layout->blocks[at / TreeBlock::kSlots].word[at % TreeBlock::kSlots] & 7u;
      tests = tests || (kind >= TreeBlock::kBelow && kind <= TreeBlock::kInWideCodes);
      predicates = predicates || kind == TreeBlock::kPredicate;
      rest = rest || (layout->nodes[at] != nullptr && layout->heads[at] != at);
    }
    onlyTests += tests && !predicates;
    mixed += tests && predicates;
    chains += rest;
    for (size_t k = 0; k < layout->wideCodes.size(); k += layout->wideCodes[k] + 1) {
      if (layout->wideCodes[k] > 1) {
        ++wide;
        break;
      }
    }
    for (int i = 0; i < 60; ++i) {
      const TpRecord r = anyForm ? gen.wideRecord() : gen.record();
      set(fast, r);
      set(plain, r);
      QRXMsg::resetMessage();
      const uint64_t before = QRXMsg::changeCount();
      const std::string a = scoreText(fast);
      const uint64_t aMessages = QRXMsg::changeCount() - before;
      const int32_t aMessage = lastNumber();
      const std::string aArgs = arg(1) + "|" + arg(2);
      QRXMsg::resetMessage();
      const uint64_t from = QRXMsg::changeCount();
      const std::string b = scoreText(plain);
      ASSERT_EQ(b, a) << pmml;
      ASSERT_EQ(QRXMsg::changeCount() - from, aMessages) << pmml;
      ASSERT_EQ(lastNumber(), aMessage) << pmml;
      ASSERT_EQ(arg(1) + "|" + arg(2), aArgs) << pmml;
      std::string id;
      tpReach(root, r, id);
      ASSERT_EQ(id, tpElement(a, "NodeId")) << pmml;
    }
    fastTree->settleCounts();
    std::vector<TreeNode*> x, y;
    tpNodes(fastTree->treeRoot(), x);
    tpNodes(plainTree->treeRoot(), y);
    ASSERT_EQ(x.size(), y.size());
    for (size_t k = 0; k < x.size(); ++k) {
      ASSERT_EQ(y[k]->id(), x[k]->id());
      EXPECT_EQ(y[k]->visitCount(), x[k]->visitCount()) << x[k]->id() << "\n" << pmml;
      EXPECT_EQ(y[k]->recordCount(), x[k]->recordCount()) << x[k]->id() << "\n" << pmml;
    }
  }
  // Each form is met often.
  EXPECT_GT(onlyTests, 200);
  EXPECT_GT(mixed, 200);
  EXPECT_GT(chains, 150);
  EXPECT_GT(wide, 150);
}
