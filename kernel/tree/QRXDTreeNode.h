// QRXDTreeNodeCl: one node of a two-way decision tree.
//
// A node holds its label (class index in the class dictionary, or the
// predicted value of a regression tree), its record counts per class (those
// of the current data and those stored in the model), the regression sums,
// its split and its two children. Records that satisfy the split go to
// child 0, the others to child 1. Trees of this system carry their split as
// a test condition; trees of other producers keep the PMML predicate
// element of child 0 instead, which the tree kernels evaluate per record,
// and that of child 1 when child 1 is the last child of the element: each
// child takes a record only when its own predicate holds. A PMML node with
// more than two children is read as a chain of two-way nodes, whose rest
// nodes are marked as such. Such a chain is as long as the list of children, so every walk
// over a subtree (deleting, counting, printing, writing, reading the text
// form) keeps its own stack instead of nesting calls.
//
// Ownership: a node owns its children, its test, its count arrays and its
// distribution table; a borrowed node frees nothing. The settings are not
// owned. Predicate handles point into the document the tree was read from,
// which must outlive the node.
//
// Statuses: 0 success, -2 for a failure reported through the message
// service (component Kernel).
//
// Thread safety: one thread at a time.
#ifndef QRX_DTREE_NODE_H
#define QRX_DTREE_NODE_H

#include <cstdint>
#include <iosfwd>
#include <xercesc/dom/DOM.hpp>

#include "QRXDTreeArray.h"
#include "QRXDTreeDOM.h"
#include "qrxexport.h"

// A node's child slots: a two-way node's are its own two (held in the
// node), more children get an allocation of their own.
template <class Node>
Node** qrxNewChildSlots(Node* (&own)[2], int32_t n) {
  if (n > 2) return new Node*[static_cast<size_t>(n)]();
  own[0] = own[1] = nullptr;
  return own;
}
// Frees what qrxNewChildSlots made and empties slots.
template <class Node>
void qrxFreeChildSlots(Node**& slots, Node* (&own)[2]) {
  if (slots != own) delete[] slots;
  slots = nullptr;
}

class QRXDOMDocument;
class QRXDTreeClassifier;
class QRXDTreeDistribution;
class QRXDTreeFeature;
class QRXDTreeGlobal;
class QRXDTreeHashTable;
class QRXDTreeTestCondition;
class QRXUXMLostream;

typedef QRXDTreeArray<QRXDTreeFeature*> QRXDTreeFeatureList;

class QRX_EXPORT QRXDTreeNodeCl {
 public:
  QRXDTreeNodeCl(int32_t classCount, int32_t classFeature, QRXDTreeGlobal* global);
  QRXDTreeNodeCl(const QRXDTreeNodeCl&) = delete;
  QRXDTreeNodeCl& operator=(const QRXDTreeNodeCl&) = delete;
  virtual ~QRXDTreeNodeCl();
  // The node in the text tree form, then its children.
  virtual void print(const QRXDTreeFeatureList* features, std::ostream& out) const;
  // One rule per leaf below this node.
  virtual void printRules(const QRXDTreeFeatureList* features, std::ostream& out) const;
  // Drops the split (the children stay).
  virtual void deleteSolution();

  void deleteChildren();
  void deleteDistr();

  int32_t countLeaves() const;
  int32_t countNodes() const;  // inner nodes
  float nodeMisses() const;
  float misses() const;
  float diff() const;
  float diffSq() const;
  // Sets the flag of every feature tested in the unpruned tree.
  void markActiveField(bool* flags) const;

  short setGrpCountsUsingScoreOnly(const char* score, QRXDTreeHashTable* classDictionary);
  short setGrpCountsForDummyNode();
  short setGrpCountsUsingScoreDistribution(const TreeElement& first, QRXDTreeHashTable* classDictionary,
                                           const QRXDOMDocument& document);
  // This node's split, read from the predicate of its first child K.
  short updateTest(const TreeElement& k, QRXDTreeFeatureList* features, const QRXDOMDocument& document);
  short updateTestNonBralto(const TreeElement& k, QRXDTreeFeatureList* features);
  // Reads the subtree of node element n whose first child Node is
  // firstChild (null for a leaf). scoreDistributions becomes 0 when a
  // classification node has no ScoreDistribution.
  short readTreeXML(const TreeElement& n, const TreeElement& firstChild, QRXDTreeFeatureList* features,
                    bool readParentTest, bool dummy, bool otherProducer, const QRXDOMDocument& document,
                    int& scoreDistributions);

  // --- text form ------------------------------------------------------------
  void printDistr(std::ostream& out) const;
  void readDistr(std::istream& in);
  // Reads one node and its subtree. 0, or -2 with message 8404, 8405.
  short readTree(std::istream& in, QRXDTreeFeatureList* features, int32_t useMode, bool reset);

  // --- PMML -------------------------------------------------------------------
  short writeModelStatsXML(QRXUXMLostream& out, const QRXDTreeClassifier& classifier) const;
  short saveNodeXML(QRXUXMLostream& out, bool firstChild, bool insidePruned, const char* partition,
                    const QRXDTreeClassifier& classifier) const;
  short saveNodePartionXML(QRXUXMLostream& out, const char* partition,
                           const QRXDTreeClassifier& classifier) const;
  short saveNodePartionFieldStatsXML(QRXUXMLostream& out, int32_t feature,
                                     const QRXDTreeClassifier& classifier) const;
  short savePartionFieldStatsXML(QRXUXMLostream& out, int32_t feature, int32_t classIndex,
                                 const QRXDTreeClassifier& classifier) const;
  short saveUnivariateStatsXML(QRXUXMLostream& out, int32_t feature,
                               const QRXDTreeClassifier& classifier) const;
  short saveNodePredicatsXML(QRXUXMLostream& out, bool firstChild) const;
  short saveNodeNumPredicatsXML(QRXUXMLostream& out) const;
  short saveNodeCategPredicatsXML(QRXUXMLostream& out) const;
  short saveNodeCategSetPredicateXML(QRXUXMLostream& out) const;
  short saveNodeScoreDistrXML(QRXUXMLostream& out, const QRXDTreeClassifier& classifier) const;

  // --- members ------------------------------------------------------------------
  bool borrowed() const { return mvBorrowed; }
  // A borrowed node frees nothing it points to when it is deleted (only its
  // own child-slot array).
  void setBorrowed(bool borrowed) { mvBorrowed = borrowed; }
  int32_t numChildren() const { return mvNumChildren; }
  bool hasChildArray() const { return mvChildren != nullptr; }
  QRXDTreeNodeCl* child(int32_t i) const {
    return mvChildren != nullptr && i >= 0 && i < mvNumChildren ? mvChildren[i] : nullptr;
  }
  QRXDTreeNodeCl* parent() const { return mvParent; }
  int32_t* classCounts() const { return mvClassCounts; }
  int32_t* modelClassCounts() const { return mvModelClassCounts; }
  unsigned char* classFlags() const { return mvClassFlags; }
  float label() const { return mvLabel; }
  void setLabel(float label) { mvLabel = label; }
  int32_t depth() const { return mvDepth; }
  int32_t recordCount() const { return mvRecordCount; }
  void setRecordCount(int32_t n) { mvRecordCount = n; }
  double sumSquares() const { return mvSumSquares; }
  double sum() const { return mvSum; }
  void setSums(double sum, double sumSquares) {
    mvSum = sum;
    mvSumSquares = sumSquares;
  }
  bool hidden() const { return mvHidden; }
  void setHidden(bool hidden) { mvHidden = hidden; }
  const TreeElement& predicate() const { return mvPredicate; }
  // Other producers' trees: the predicate of child 1 when it is the last
  // child node of the element, else null (child 1 stands for the rest, or
  // the last child has no predicate).
  const TreeElement& lastPredicate() const { return mvLastPredicate; }
  // The node stands for the children after its parent's child 0: it has the
  // parent's score and no predicate of its own.
  bool restOfChildren() const { return mvRest; }
  QRXDTreeTestCondition* test() const { return mvTest; }
  // Takes over the test (the old one is deleted).
  void setTest(QRXDTreeTestCondition* test);
  int32_t classCount() const { return mvClassCount; }
  int32_t classFeature() const { return mvClassFeature; }
  bool pruned() const { return mvPruned; }
  void setPruned(bool pruned) { mvPruned = pruned; }
  // classCount + 1 rows of classFeature + 1 distributions, or null.
  QRXDTreeDistribution*** distributions() const { return mvDistributions; }
  // Takes over a table of that shape.
  void setDistributions(QRXDTreeDistribution*** table);
  QRXDTreeGlobal* global() const { return mvGlobal; }
  // Makes two empty child slots (the old children are deleted).
  void makeChildren();
  // Takes over node as child i (0 or 1) of a node made by makeChildren.
  void setChild(int32_t i, QRXDTreeNodeCl* node);

 protected:
  // n empty child slots for mvChildren: the node's own two, or an
  // allocation for more.
  QRXDTreeNodeCl** newChildSlots(int32_t n);
  // Frees what newChildSlots made and empties mvChildren.
  void freeChildSlots();
  void printAncestors(std::ostream& out, bool satisfied) const;
  // One node of the text form without its children; children is set when
  // two are to follow (the slots are made, the children not yet).
  short readTreeOwnPart(std::istream& in, QRXDTreeFeatureList* features, int32_t useMode, bool reset,
                        bool& children);
  // The Node element's start, attributes and leading children; prunedRoot
  // tells whether it opened the Extension that holds the pruned subtree.
  short saveNodeOpenXML(QRXUXMLostream& out, bool firstChild, bool insidePruned, const char* partition,
                        const QRXDTreeClassifier& classifier, bool& prunedRoot) const;
  // Label, counts and the parent's split from node element n.
  short readOwnPart(const TreeElement& n, QRXDTreeFeatureList* features, bool readParentTest, bool dummy,
                    bool otherProducer, const QRXDOMDocument& document, int& scoreDistributions);
  // A child of this node's kind, with its parent and depth set.
  virtual QRXDTreeNodeCl* newChild();
  // The class dictionary: the class feature's, or null for regression.
  QRXDTreeHashTable* classDictionary(const QRXDTreeFeatureList* features) const;

  // What the walks over a read tree look at first lies in the node's first
  // cache line: a large tree's nodes do not stay in a cache between walks.
  int32_t mvNumChildren;
  bool mvBorrowed;
  bool mvPruned;
  bool mvRest = false;
  bool mvHidden;
  QRXDTreeNodeCl** mvChildren;
  int32_t* mvModelClassCounts;
  TreeElement mvPredicate;
  TreeElement mvLastPredicate;
  // A two-way node's child slots: mvChildren points here, but for more children.
  QRXDTreeNodeCl* mvSlots[2] = {};
  // The counts of up to three classes lie in the node, in the line after
  // the first: a large tree has tens of thousands of nodes, each an
  // allocation less and read in one place.
  static constexpr size_t kInlineCountWords = 8;
  int32_t mvInlineCounts[kInlineCountWords] = {};
  // One block, which mvClassCounts starts, holds the three arrays: the
  // node's own words when they fit (mvInlineCounts), else one allocation.
  int32_t* mvClassCounts;
  unsigned char* mvClassFlags;
  float mvLabel;
  int32_t mvDepth;
  int32_t mvRecordCount;
  int32_t mvClassCount;
  int32_t mvClassFeature;
  int32_t mvCounter;  // kept for the tree kernels
  QRXDTreeTestCondition* mvTest;
  QRXDTreeNodeCl* mvParent;
  QRXDTreeGlobal* mvGlobal;
  double mvSumSquares;
  double mvSum;
  QRXDTreeDistribution*** mvDistributions;
};

#endif
