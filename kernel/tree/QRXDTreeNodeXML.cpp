// The PMML writers of a node: the Node element with its predicate, score
// distribution and partition statistics, and the model statistics of the
// root.
#include <string>
#include <vector>

#include "QRXDTreeClassifier.h"
#include "QRXDTreeDistribution.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeMatrix.h"
#include "QRXDTreeNode.h"
#include "QRXString.h"
#include "QRXTreeTexts.h"
#include "QRXUXMLostream.h"

namespace {

// Streams a tree as nested PMML Node elements, and the distributions of one node as model
// statistics. saveNodeXML drives the tree: saveNodeOpenXML starts each element and writes its
// statistics, predicate and score distribution, and the walk closes it after its children. A
// node's predicate comes from its parent's test, so parent links must be set. In the distribution
// tables row 0 covers all records and row c + 1 those of class c. Writers return 0, also when
// there is nothing to write, or a negative status; after a failure the elements still open stay
// unclosed.
short streamStatus(QRXUXMLostream& out) { return out.good() ? 0 : -2; }

// The bins as element content: a blank before each count.
void writeBins(QRXUXMLostream& out, const QRXDTreeDistribution& d) {
  out.startElem(tree::tagArray);
  out.writeAttr("type", "int", 0);
  out.writeAttr("n", d.binCount());
  std::string text;
  for (int32_t i = 0; i < d.binCount(); ++i) {
    text += ' ';
    text += std::to_string(d.bin(i));
  }
  out.writePCDATA(text.c_str(), 0);
  out.endElem(tree::tagArray);
}

void writeCounts(QRXUXMLostream& out, int32_t total) {
  out.startElem(tree::tagCounts);
  out.writeAttr("totalFreq", total);
  out.endElem(tree::tagCounts);
}

bool isNumericKind(const QRXDTreeFeature* f) {
  return f != nullptr && (f->type() == Continuous || f->type() == Regression);
}

void writeNumericInfo(QRXUXMLostream& out, const QRXDTreeDistribution& d) {
  // The caller decides by the feature's type, not by the distribution's class, so the cast can
  // fail; the attributes are then written as 0.
  const QRXDTreeContDistribution* c = dynamic_cast<const QRXDTreeContDistribution*>(&d);
  out.startElem(tree::tagNumericInfo);
  out.writeAttr(tree::attrMean, c != nullptr ? static_cast<double>(c->avg()) : 0.0);
  out.writeAttr(tree::attrMinimum, c != nullptr ? static_cast<double>(c->mmin()) : 0.0);
  out.writeAttr(tree::attrMaximum, c != nullptr ? static_cast<double>(c->mmax()) : 0.0);
  out.endElem(tree::tagNumericInfo);
}

const char* featureName(const QRXDTreeClassifier& classifier, int32_t f) {
  const QRXDTreeFeature* feature = classifier.feature(f);
  return feature != nullptr ? feature->name().asQRXString().c_str() : "";
}

}  // namespace

short QRXDTreeNodeCl::writeModelStatsXML(QRXUXMLostream& out,
                                         const QRXDTreeClassifier& classifier) const {
  // Without a table no ModelStats element appears at all, not even an empty one.
  if (mvDistributions == nullptr) return 0;
  out.startElem(tree::tagModelStats);
  out.startElem(tree::tagExtension);
  // The statistics per class go into an Extension, ahead of the UnivariateStats elements for all
  // records.
  for (int32_t c = 0; c < mvClassCount; ++c) {
    out.startElem(tree::tagPartition);
    out.writeAttr(tree::attrName, classifier.classText(c), 1);
    out.writeAttr("size", mvClassCounts[c]);
    // Inclusive, as mvClassFeature is the index of the last column of the table.
    for (int32_t f = 0; f <= mvClassFeature; ++f) {
      const short rc = savePartionFieldStatsXML(out, f, c, classifier);
      if (rc < 0) return rc;
    }
    out.endElem(tree::tagPartition);
  }
  out.endElem(tree::tagExtension);
  for (int32_t f = 0; f <= mvClassFeature; ++f) {
    const short rc = saveUnivariateStatsXML(out, f, classifier);
    if (rc < 0) return rc;
  }
  out.endElem(tree::tagModelStats);
  return streamStatus(out);
}

short QRXDTreeNodeCl::savePartionFieldStatsXML(QRXUXMLostream& out, int32_t f, int32_t c,
                                               const QRXDTreeClassifier& classifier) const {
  // Class 0 is found in row 1, class 1 in row 2, because row 0 holds the distributions over all
  // classes.
  const QRXDTreeDistribution* d =
      mvDistributions != nullptr && mvDistributions[c + 1] != nullptr ? mvDistributions[c + 1][f] : nullptr;
  // A missing distribution is no error: the feature is left out and the caller goes on with the
  // next one.
  if (d == nullptr) return 0;
  out.startElem(tree::tagPartitionFieldStats);
  out.writeAttr(tree::attrField, featureName(classifier, f), 1);
  writeCounts(out, mvClassCounts[c]);
  if (isNumericKind(classifier.feature(f))) writeNumericInfo(out, *d);
  writeBins(out, *d);
  out.endElem(tree::tagPartitionFieldStats);
  return streamStatus(out);
}

short QRXDTreeNodeCl::saveUnivariateStatsXML(QRXUXMLostream& out, int32_t f,
                                             const QRXDTreeClassifier& classifier) const {
  // Row 0, so the total that goes with it is the node's record count and not a class count.
  const QRXDTreeDistribution* d =
      mvDistributions != nullptr && mvDistributions[0] != nullptr ? mvDistributions[0][f] : nullptr;
  if (d == nullptr) return 0;
  out.startElem(tree::tagUnivariateStats);
  out.writeAttr(tree::attrField, featureName(classifier, f), 1);
  writeCounts(out, mvRecordCount);
  if (isNumericKind(classifier.feature(f))) {
    writeNumericInfo(out, *d);
    const QRXDTreeContDistribution* c = dynamic_cast<const QRXDTreeContDistribution*>(d);
    const float minimum = c != nullptr ? c->mmin() : 0.0f;
    const float maximum = c != nullptr ? c->mmax() : 0.0f;
    // The range is cut into ten equal intervals whatever the number of bins: from 0 to 50 the
    // width is 5 and the margins run 0, 5, 10 up to 50. When minimum and maximum are equal, all
    // ten intervals shrink to one point.
    const float width = (maximum - minimum) * 0.1f;
    out.startElem(tree::tagContStats);
    float left = minimum;
    for (int i = 0; i < 10; ++i) {
      const float right = left + width;
      out.startElem(tree::tagInterval);
      out.writeAttr("closure", "openClosed", 0);
      out.writeAttr("leftMargin", static_cast<double>(left));
      out.writeAttr("rightMargin", static_cast<double>(right));
      out.endElem(tree::tagInterval);
      // Carrying the right margin over makes neighbouring intervals share exactly the same number.
      // As the width is added up in float, the last margin may differ slightly from the maximum.
      left = right;
    }
    writeBins(out, *d);
    out.endElem(tree::tagContStats);
  } else {
    out.startElem(tree::tagDiscrStats);
    writeBins(out, *d);
    out.endElem(tree::tagDiscrStats);
  }
  out.endElem(tree::tagUnivariateStats);
  return streamStatus(out);
}

short QRXDTreeNodeCl::saveNodeOpenXML(QRXUXMLostream& out, bool firstChild, bool insidePruned,
                                      const char* partition, const QRXDTreeClassifier& classifier,
                                      bool& prunedRoot) const {
  // Only the topmost pruned node of a branch counts; pruned nodes below it lie inside its
  // Extension already and are written as plain nodes.
  prunedRoot = mvPruned && !insidePruned;
  out.startElem(tree::tagNode);
  if (mvGlobal->classification) {
    // For classification the label is a class index stored as a float.
    out.writeAttr(tree::attrScore, classifier.classText(static_cast<int32_t>(mvLabel)), 1);
  } else {
    int ok = 0;
    const QRXString score = QRXString::fromRealC(mvLabel, ok, 15, 100);
    out.writeAttr(tree::attrScore, score.c_str(), 0);
  }
  if (prunedRoot) out.writeAttr("x-prunedByAlgorithm", "yes", 0);
  out.writeAttr(tree::attrRecordCount, mvRecordCount);
  // These calls fix the order of the child elements. Each runs only if the one before succeeded.
  short rc = saveNodePartionXML(out, partition, classifier);
  if (rc >= 0) rc = saveNodePredicatsXML(out, firstChild);
  if (rc >= 0) rc = saveNodeScoreDistrXML(out, classifier);
  if (rc < 0) return rc;
  // Left open on purpose: the children are to be nested in it. saveNodeXML closes it, guided by
  // prunedRoot.
  if (prunedRoot) {
    out.startElem(tree::tagExtension);
    out.writeAttr(tree::attrName, "prunedNodes", 0);
  }
  return 0;
}

short QRXDTreeNodeCl::saveNodeXML(QRXUXMLostream& out, bool firstChild, bool insidePruned,
                                  const char* partition, const QRXDTreeClassifier& classifier) const {
  // The Node elements nest as the nodes do; the open ones are kept on a
  // stack of their own, as a chain of two-way nodes can be very long. The
  // partition names of the open nodes share one text: each node's name is
  // its first pathLength characters.
  struct Open {
    const QRXDTreeNodeCl* node;
    bool prunedRoot;
    bool inside;  // within a pruned subtree
    size_t pathLength;
    int32_t next;  // the next child slot to write
  };
  bool prunedRoot = false;
  short rc = saveNodeOpenXML(out, firstChild, insidePruned, partition, classifier, prunedRoot);
  if (rc < 0) return rc;
  std::string path = partition != nullptr ? partition : "";
  std::vector<Open> open;
  // The start node may itself be a pruned root, in which case its children count as inside from
  // the start.
  open.push_back(Open{this, prunedRoot, insidePruned || prunedRoot, path.size(), 0});
  while (!open.empty()) {
    Open& top = open.back();
    const QRXDTreeNodeCl* n = top.node;
    const QRXDTreeNodeCl* c = nullptr;
    int32_t i = top.next;
    // Skips empty slots and stops one past the child it found, so that child's slot is i - 1.
    for (; n->mvChildren != nullptr && i < n->mvNumChildren && c == nullptr; ++i) c = n->mvChildren[i];
    // Stored before the push below, since push_back may move the stack's elements and leave top
    // dangling.
    top.next = i;
    if (c != nullptr) {
      const bool first = i - 1 == 0;
      // Cuts off what an earlier child's subtree appended. With the start name "P", the walk may
      // have reached "P.1.2"; for child 1 of the start node the text shrinks to "P" and becomes
      // "P.2".
      path.resize(top.pathLength);
      path += first ? ".1" : ".2";
      const bool inside = top.inside;
      rc = c->saveNodeOpenXML(out, first, inside, path.c_str(), classifier, prunedRoot);
      if (rc < 0) return rc;
      open.push_back(Open{c, prunedRoot, inside || prunedRoot, path.size(), 0});
      continue;
    }
    // Reached when no child is left. The Extension lies within the Node, so it has to end first.
    if (top.prunedRoot) out.endElem(tree::tagExtension);
    out.endElem(tree::tagNode);
    open.pop_back();
    rc = streamStatus(out);
    if (rc < 0) return rc;
  }
  return 0;
}

short QRXDTreeNodeCl::saveNodePartionXML(QRXUXMLostream& out, const char* partition,
                                         const QRXDTreeClassifier& classifier) const {
  // A node without distributions gets no Extension for its partition.
  if (mvDistributions == nullptr) return 0;
  out.startElem(tree::tagExtension);
  out.startElem(tree::tagPartition);
  out.writeAttr(tree::attrName, partition != nullptr ? partition : "", 1);
  out.writeAttr("size", mvRecordCount);
  for (int32_t f = 0; f <= mvClassFeature; ++f) {
    const short rc = saveNodePartionFieldStatsXML(out, f, classifier);
    if (rc < 0) return rc;
  }
  out.endElem(tree::tagPartition);
  out.endElem(tree::tagExtension);
  return streamStatus(out);
}

short QRXDTreeNodeCl::saveNodePartionFieldStatsXML(QRXUXMLostream& out, int32_t f,
                                                   const QRXDTreeClassifier& classifier) const {
  // Covers all records of the node, with bins alone; unlike the per-class variant it adds no
  // numeric summary.
  const QRXDTreeDistribution* d =
      mvDistributions != nullptr && mvDistributions[0] != nullptr ? mvDistributions[0][f] : nullptr;
  if (d == nullptr) return 0;
  out.startElem(tree::tagPartitionFieldStats);
  out.writeAttr(tree::attrField, featureName(classifier, f), 1);
  writeCounts(out, mvRecordCount);
  writeBins(out, *d);
  out.endElem(tree::tagPartitionFieldStats);
  return streamStatus(out);
}

short QRXDTreeNodeCl::saveNodePredicatsXML(QRXUXMLostream& out, bool firstChild) const {
  const QRXDTreeTestCondition* test = mvParent != nullptr ? mvParent->mvTest : nullptr;
  // Child 1 can be written as True because it follows child 0: a record that fails the first
  // predicate falls through to it. The root has no parent test and is True as well. Writing the
  // children in another order would let True take every record.
  if (!firstChild || test == nullptr) {
    out.startElem(tree::tagTrue);
    out.endElem(tree::tagTrue);
    return streamStatus(out);
  }
  // A test with a value set is categorical; one without is a threshold.
  return test->set() != nullptr ? saveNodeCategPredicatsXML(out) : saveNodeNumPredicatsXML(out);
}

short QRXDTreeNodeCl::saveNodeNumPredicatsXML(QRXUXMLostream& out) const {
  // Used without a check: saveNodePredicatsXML has made sure that parent and test exist.
  const QRXDTreeTestCondition* test = mvParent->mvTest;
  out.startElem(tree::tagSimplePredicate);
  out.writeAttr(tree::attrField, test->feature()->name().asQRXString().c_str(), 1);
  // Child 0 takes values strictly below the threshold. With a threshold of 2.5, a value of 2.5
  // goes to child 1.
  out.writeAttr(tree::attrOperator, "lessThan", 0);
  out.writeAttr(tree::attrValue, static_cast<double>(test->threshold()));
  out.endElem(tree::tagSimplePredicate);
  return streamStatus(out);
}

namespace {

const char* setValueText(const QRXDTreeTestCondition* test, int32_t i) {
  const QRXDTreeCategFtr* f = dynamic_cast<const QRXDTreeCategFtr*>(test->feature());
  // The set holds dictionary indexes, turned back into text here. The caller must pass a test that
  // has a set, and i below its size.
  const char* text = f != nullptr ? f->dictionary()->lookup((*test->set())[i]) : nullptr;
  return text != nullptr ? text : "";
}

}  // namespace

short QRXDTreeNodeCl::saveNodeCategPredicatsXML(QRXUXMLostream& out) const {
  const QRXDTreeTestCondition* test = mvParent->mvTest;
  const int32_t k = test->set()->actSize();
  // An "or" needs at least two operands, so a single value is written as a bare SimplePredicate.
  // Three values give one CompoundPredicate with three equality tests.
  if (k > 1) {
    out.startElem(tree::tagCompoundPredicate);
    out.writeAttr(tree::attrBooleanOperator, "or", 0);
  }
  for (int32_t i = 0; i < k; ++i) {
    out.startElem(tree::tagSimplePredicate);
    out.writeAttr(tree::attrField, test->feature()->name().asQRXString().c_str(), 1);
    out.writeAttr(tree::attrOperator, "equal", 0);
    out.writeAttr(tree::attrValue, setValueText(test, i), 1);
    out.endElem(tree::tagSimplePredicate);
  }
  if (k > 1) out.endElem(tree::tagCompoundPredicate);
  return streamStatus(out);
}

short QRXDTreeNodeCl::saveNodeCategSetPredicateXML(QRXUXMLostream& out) const {
  const QRXDTreeTestCondition* test = mvParent != nullptr ? mvParent->mvTest : nullptr;
  // Checks parent, test and set itself and writes nothing when one is missing, unlike
  // saveNodeCategPredicatsXML, which relies on its caller.
  if (test == nullptr || test->set() == nullptr) return 0;
  const int32_t k = test->set()->actSize();
  out.startElem(tree::tagSimpleSetPredicate);
  out.writeAttr(tree::attrField, test->feature()->name().asQRXString().c_str(), 1);
  out.writeAttr(tree::attrBooleanOperator, "isIn", 0);
  out.startElem(tree::tagArray);
  out.writeAttr("type", "string", 0);
  out.writeAttr("n", k);
  std::string text;
  for (int32_t i = 0; i < k; ++i) {
    text += ' ';
    text += setValueText(test, i);
  }
  out.writePCDATA(text.c_str(), 1);
  out.endElem(tree::tagArray);
  out.endElem(tree::tagSimpleSetPredicate);
  return streamStatus(out);
}

short QRXDTreeNodeCl::saveNodeScoreDistrXML(QRXUXMLostream& out,
                                            const QRXDTreeClassifier& classifier) const {
  // With a single class there is nothing to distribute.
  if (mvClassCount <= 1) return 0;
  const QRXDTreeMatrix* costs = mvGlobal->costMatrix;
  // Costs are used only if the matrix covers every class in both directions; otherwise the plain
  // counts are written.
  const bool weighted = mvGlobal->weightByCost && costs != nullptr &&
                        costs->rows() >= mvClassCount && costs->columns() >= mvClassCount;
  for (int32_t i = 0; i < mvClassCount; ++i) {
    out.startElem(tree::tagScoreDistribution);
    if (weighted) {
      double cost = 0.0;
      for (int32_t j = 0; j < mvClassCount; ++j) {
        // Adds up what choosing class i would cost: the records of each other class j times the
        // matrix entry (j, i). Records of class i itself add nothing.
        if (j != i) cost += mvClassCounts[j] * costs->val(j, i);
      }
      // Negated so that the cheapest class has the largest value. With counts 6 and 4, val(1, 0) =
      // 2 and val(0, 1) = 1, class 0 gets -8 and class 1 gets -6, so class 1 ranks first despite
      // having fewer records.
      const double weight = cost == 0.0 ? 0.0 : -cost;  // never "-0"
      const QRXString text = QRXString::fromRealCDecimal(weight, 0);
      out.writeAttr(tree::attrRecordCount, text.c_str(), 0);
      // The weight has taken the place of the record count, so the real count is kept in an
      // attribute of its own.
      out.writeAttr(tree::attrXRecordCount, mvClassCounts[i]);
    } else {
      out.writeAttr(tree::attrRecordCount, mvClassCounts[i]);
    }
    out.writeAttr(tree::attrValue, classifier.classText(i), 1);
    out.endElem(tree::tagScoreDistribution);
  }
  return streamStatus(out);
}
