// The text tree form of a node: printing, reading back, rules, distributions.
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "IString.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeDistribution.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeNode.h"
#include "QRXDTreeTextIO.h"
#include "QRXMsg.h"
#include "QRXTreeTexts.h"

namespace {

// Writes and reads a tree as text in preorder: a node, then the subtree of its child 0, then that
// of child 1. Every walk keeps a stack of pending nodes and pushes child 1 before child 0, so that
// child 0 is popped first. readTreeOwnPart consumes the label line and the count line in the token
// order print produces, so a change to one needs the same change in the other. readDistr depends
// on printDistr in the same way and on tables that already exist. Rules are built upwards from
// each leaf through the parent links.
const char* labelText(const QRXDTreeHashTable* dictionary, float label) {
  const char* text = dictionary != nullptr ? dictionary->lookup(static_cast<int32_t>(label)) : nullptr;
  return text != nullptr ? text : "";
}

}  // namespace

void QRXDTreeNodeCl::print(const QRXDTreeFeatureList* features, std::ostream& out) const {
  const QRXDTreeHashTable* dictionary = classDictionary(features);
  std::vector<const QRXDTreeNodeCl*> pending(1, this);
  while (!pending.empty()) {
    const QRXDTreeNodeCl* n = pending.back();
    pending.pop_back();
    // The children are not yet pushed here, so a hidden node drops its whole subtree from the
    // text.
    if (n->mvHidden) continue;
    if (mvGlobal->classification) {
      out << labelText(dictionary, n->mvLabel) << std::endl;
    } else {
      out << n->mvLabel << std::endl;
    }
    out << "points " << n->mvRecordCount << " error " << n->nodeMisses();
    if (!mvGlobal->classification) {
      out << " sum " << n->mvSum << " sqSum " << n->mvSumSquares;
    } else if (mvGlobal->useMode != QRX_UM_SCORING) {
      // Scoring mode leaves the counts out, and readTreeOwnPart then expects none; the mode given
      // when reading must match the mode used here.
      out << " distribution ";
      for (int32_t c = 0; c < n->mvClassCount; ++c) out << n->mvClassCounts[c] << ' ';
    }
    // Counts filled slots rather than mvNumChildren, as slots may be empty.
    int32_t present = 0;
    for (int32_t i = 0; n->mvChildren != nullptr && i < n->mvNumChildren; ++i) {
      if (n->mvChildren[i] != nullptr) ++present;
    }
    out << " children " << present;
    if (present > 0 && n->mvTest != nullptr) {
      out << " test ";
      n->mvTest->print(out);
    } else {
      out << ' ' << std::endl;
    }
    out.flush();
    for (int32_t i = n->mvNumChildren - 1; n->mvChildren != nullptr && i >= 0; --i) {
      if (n->mvChildren[i] != nullptr) pending.push_back(n->mvChildren[i]);
    }
  }
}

// Needs intact parent links up to the root. The caller's flag is used for this node alone; for
// each ancestor the side is derived.
void QRXDTreeNodeCl::printAncestors(std::ostream& out, bool satisfied) const {
  // The path from the root down to this node, each node with the side of
  // its parent's split the path takes.
  std::vector<std::pair<const QRXDTreeNodeCl*, bool>> path;
  for (const QRXDTreeNodeCl* n = this; n != nullptr; n = n->mvParent) {
    // path.back() is the node one level below n, so the comparison tells whether the path enters
    // child 0, the satisfied side. The first round takes the flag instead, as path is still empty
    // then.
    path.emplace_back(n, n == this ? satisfied : n->child(0) == path.back().first);
  }
  // Collected leaf to root, printed root to leaf. For a leaf that is child 1 of the root, the
  // root's test is printed after "If" as not satisfied, and the leaf, having no test, adds
  // nothing.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const QRXDTreeNodeCl* n = it->first;
    if (n->mvTest == nullptr) continue;
    out << (n->mvParent == nullptr ? "\tIf " : "\tand ");
    n->mvTest->print2(out, it->second);
  }
}

void QRXDTreeNodeCl::printRules(const QRXDTreeFeatureList* features, std::ostream& out) const {
  std::vector<const QRXDTreeNodeCl*> pending(1, this);
  while (!pending.empty()) {
    const QRXDTreeNodeCl* n = pending.back();
    pending.pop_back();
    if (n->mvChildren == nullptr || n->mvNumChildren == 0) {
      n->printAncestors(out, true);
      // A root without children has no conditions to print, so its rule is the bare label.
      out << (n->mvParent == nullptr ? "\tlabel = " : "\tthen ");
      if (mvGlobal->classification) {
        out << labelText(classDictionary(features), n->mvLabel);
      } else {
        out << n->mvLabel;
      }
      out << std::endl << std::endl;
      out.flush();
      continue;
    }
    for (int32_t i = n->mvNumChildren - 1; i >= 0; --i) {
      if (n->mvChildren[i] != nullptr) pending.push_back(n->mvChildren[i]);
    }
  }
}

void QRXDTreeNodeCl::printDistr(std::ostream& out) const {
  std::vector<const QRXDTreeNodeCl*> pending(1, this);
  while (!pending.empty()) {
    const QRXDTreeNodeCl* n = pending.back();
    pending.pop_back();
    if (n->mvDistributions != nullptr) {
      // The bounds are inclusive because the table has classCount + 1 rows of classFeature + 1
      // entries.
      for (int32_t row = 0; row <= n->mvClassCount; ++row) {
        for (int32_t f = 0; f <= n->mvClassFeature; ++f) {
          if (n->mvDistributions[row] != nullptr && n->mvDistributions[row][f] != nullptr) {
            n->mvDistributions[row][f]->print(out);
          }
        }
      }
      out << std::endl;
    }
    for (int32_t i = n->mvNumChildren - 1; n->mvChildren != nullptr && i >= 0; --i) {
      if (n->mvChildren[i] != nullptr) pending.push_back(n->mvChildren[i]);
    }
  }
}

// The text carries no node or position marks here: an entry is read only where a distribution
// object exists. The tree and its tables must therefore have the same shape as when printDistr
// wrote them, or values land in the wrong node.
void QRXDTreeNodeCl::readDistr(std::istream& in) {
  std::vector<QRXDTreeNodeCl*> pending(1, this);
  while (!pending.empty()) {
    QRXDTreeNodeCl* n = pending.back();
    pending.pop_back();
    if (n->mvDistributions != nullptr) {
      for (int32_t row = 0; row <= n->mvClassCount; ++row) {
        for (int32_t f = 0; f <= n->mvClassFeature; ++f) {
          if (n->mvDistributions[row] != nullptr && n->mvDistributions[row][f] != nullptr) {
            n->mvDistributions[row][f]->read(in);
          }
        }
      }
    }
    for (int32_t i = n->mvNumChildren - 1; n->mvChildren != nullptr && i >= 0; --i) {
      if (n->mvChildren[i] != nullptr) pending.push_back(n->mvChildren[i]);
    }
  }
}

short QRXDTreeNodeCl::readTree(std::istream& in, QRXDTreeFeatureList* features, int32_t useMode,
                               bool reset) {
  // The nodes in the order the text lists them: a node, then the subtree
  // of its child 0, then that of child 1. Each child is made only when its
  // turn comes, so that a failure leaves the later slots empty.
  bool children = false;
  short rc = readTreeOwnPart(in, features, useMode, reset, children);
  if (rc < 0 || !children) return rc;
  // The last entry is taken first, so slot 0 and everything below it is read before slot 1.
  std::vector<std::pair<QRXDTreeNodeCl*, int32_t>> slots{{this, 1}, {this, 0}};
  while (!slots.empty()) {
    QRXDTreeNodeCl* parent = slots.back().first;
    const int32_t i = slots.back().second;
    slots.pop_back();
    QRXDTreeNodeCl* node = parent->newChild();
    // Attached before it is read, so that on a failure the parent already owns the node and
    // deleting the tree frees it.
    parent->mvChildren[i] = node;
    rc = node->readTreeOwnPart(in, features, useMode, reset, children);
    if (rc < 0) return rc;
    if (children) {
      slots.emplace_back(node, 1);
      slots.emplace_back(node, 0);
    }
  }
  return 0;
}

short QRXDTreeNodeCl::readTreeOwnPart(std::istream& in, QRXDTreeFeatureList* features, int32_t useMode,
                                      bool reset, bool& children) {
  children = false;
  std::string line;
  if (!treetext::readLine(in, mvGlobal, line)) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "1");
  }
  if (mvGlobal->classification) {
    QRXDTreeHashTable* dictionary = classDictionary(features);
    // Reverses labelText: the class text becomes its index in the same dictionary.
    mvLabel = dictionary != nullptr ? static_cast<float>(dictionary->convert(line.c_str(), false)) : 0.0f;
  } else {
    int ok = 0;
    mvLabel = static_cast<float>(QRXString(line.c_str()).asRealC(ok));
  }

  if (!treetext::readLine(in, mvGlobal, line)) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "2");
  }
  // With two classes, "points 8 error 2 distribution 5 3 children 2" is taken as: skip the word,
  // read 8, skip "error" and its value, skip the word, read 5 and 3, skip the word, read 2.
  treetext::Tokens tokens(line, " \t[])");
  tokens.skip();
  const int32_t records = tokens.nextInt();
  mvRecordCount = reset ? 0 : records;
  tokens.skip(2);
  if (!mvGlobal->classification) {
    tokens.skip();
    const double sum = tokens.nextReal();
    tokens.skip();
    const double sumSquares = tokens.nextReal();
    mvSum = reset ? 0.0 : sum;
    mvSumSquares = reset ? 0.0 : sumSquares;
  } else if (useMode != QRX_UM_SCORING) {
    tokens.skip();
    for (int32_t c = 0; c < mvClassCount; ++c) {
      const int32_t count = tokens.nextInt();
      // The model counts keep the stored numbers even on a reset, while the current ones start at
      // zero: 5 and 3 become 5 and 3 in the model, 0 and 0 in the current data.
      mvModelClassCounts[c] = count;
      mvClassCounts[c] = reset ? 0 : count;
      mvClassFlags[c] = 1;
    }
  }
  tokens.skip();
  const int32_t childCount = tokens.nextInt();
  // Checked once, after the last number and before the child count is used. Label and counts are
  // already overwritten when this fails.
  if (!tokens.ok()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "2");
  if (childCount == 0) {
    deleteChildren();
    return 0;
  }

  // Empties both slots before the split is read, so an error further down leaves no old children
  // behind.
  makeChildren();
  if (!treetext::readLine(in, mvGlobal, line)) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "3");
  }
  int32_t position = -1;
  if (findFeature(features, IString(line.c_str()), position) != 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgFeatureNotFound, line.c_str(), "2");
  }
  QRXDTreeFeature* feature = (*features)[position];
  if (!treetext::readLine(in, mvGlobal, line)) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "4");
  }
  treetext::Tokens test(line, " \t");
  const std::string kind = test.next();
  // The first two characters decide. A word starting with "in" is followed by the number of
  // values, which then come one per line; otherwise the next token is the threshold.
  if (kind.compare(0, 2, "in") != 0) {
    const double threshold = test.nextReal();
    if (!test.ok()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "4");
    setTest(new QRXDTreeTestCondition(feature, static_cast<float>(threshold)));
  } else {
    const int32_t k = test.nextInt();
    QRXDTreeCategFtr* categorical = dynamic_cast<QRXDTreeCategFtr*>(feature);
    // Set values are stored as dictionary indexes, so the feature must be categorical.
    if (!test.ok() || k < 0 || categorical == nullptr) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "4");
    }
    QRXDTreeSet values;
    for (int32_t i = 0; i < k; ++i) {
      if (!treetext::readLine(in, mvGlobal, line)) {
        return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "5");
      }
      values.insert(categorical->dictionary()->convert(line.c_str(), false));
    }
    setTest(new QRXDTreeTestCondition(feature, &values));
  }
  // Set only once the split is complete; readTree queues the two slots on this flag.
  children = true;
  return 0;
}
