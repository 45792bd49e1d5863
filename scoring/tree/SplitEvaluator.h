// Split evaluators: while a tree grows, every splittable leaf streams each
// attribute's list through its evaluator (sorted by value for continuous
// attributes). For a continuous attribute the evaluator keeps the class
// counts (or, in regression, the record count and target sums) below and
// above the current position and offers every boundary between two
// different values to the node as a threshold; for a categorical attribute
// it fills a category-by-class count matrix and hands it to the node's set
// search at the end. Choosing among the candidates is the node's work.
//
// SPRINTSplitEvaluator adds what dividing the node's lists needs: the
// node's attribute lists, which child of its parent the node is, where its
// entries begin in a shared level file, and the left side of the split the
// node chose (written by the node's split recording).
//
// Memory account (32-bit-era figures, kept as they are): 40 per evaluator,
// 4 per child slot and 4 per class count of the side tables (+ 8 per slot
// for each of the sums), 4 per category and 4 per category and class of a
// matrix (+ 8 per category for each of the sums).
//
// Ownership: the node owns its evaluator; the evaluator does not own the
// node. A SPRINT evaluator owns its lists in memory mode when told so.
//
// Thread safety: one thread at a time.
#ifndef QRX_SPLIT_EVALUATOR_H
#define QRX_SPLIT_EVALUATOR_H

#include <cstdint>
#include <vector>

#include "qrxexport.h"

class AttributeListFile;
class QRXDTreeFeature;
class TreeClassifierGlobal;
class TreeNode;

class QRX_EXPORT SplitEvaluatorInterface {
 public:
  virtual ~SplitEvaluatorInterface() = default;
  virtual void beginAttribute(QRXDTreeFeature* feature) = 0;
  virtual void addEntry(QRXDTreeFeature* feature, float value, float classValue,
                        TreeClassifierGlobal* global) = 0;
  virtual void endAttribute(QRXDTreeFeature* feature) = 0;
};

class QRX_EXPORT SplitEvaluator : public SplitEvaluatorInterface {
 public:
  explicit SplitEvaluator(TreeNode* node);
  SplitEvaluator(const SplitEvaluator&) = delete;
  SplitEvaluator& operator=(const SplitEvaluator&) = delete;
  ~SplitEvaluator() override;

  // Side counts below = 0, above = the node's; a categorical feature gets a
  // zeroed matrix.
  void beginAttribute(QRXDTreeFeature* feature) override;
  // One list entry; continuous entries arrive in ascending value order.
  void addEntry(QRXDTreeFeature* feature, float value, float classValue,
                TreeClassifierGlobal* global) override;
  // A categorical feature: the node's set search over the matrix, which is
  // then freed.
  void endAttribute(QRXDTreeFeature* feature) override;
  // One side-count table per child slot of the node (two).
  virtual void initTables();
  virtual void freeTables();

  bool hasTables() const { return !mvSides.empty(); }
  TreeNode* node() const { return mvNode; }

 protected:
  void freeMatrix();

  TreeNode* mvNode;
  TreeClassifierGlobal* mvGlobal;
  bool mvSums;      // regression: target sums are kept
  int32_t mvWidth;  // counts per side or category (classes, at least 1)
  std::vector<std::vector<int32_t>> mvMatrix;  // category x class, or empty
  std::vector<int32_t*> mvMatrixRows;
  std::vector<std::vector<int32_t>> mvSides;   // [0] below, [1] above
  float mvPrevious;
  bool mvHasPrevious;
  double mvSideSum[2];
  double mvSideSquares[2];
  std::vector<double> mvCategorySums;
  std::vector<double> mvCategorySquares;
  int64_t mvTableCharge;
  int64_t mvMatrixCharge;
};

class QRX_EXPORT SPRINTSplitEvaluator : public SplitEvaluator {
 public:
  SPRINTSplitEvaluator(TreeNode* node, int32_t childIndex);
  ~SPRINTSplitEvaluator() override;

  // Hands the node's lists to the evaluator (owned when owned is set).
  void setLists(AttributeListFile** lists, int32_t count, bool owned);
  AttributeListFile** lists() const { return mvLists; }
  int32_t listCount() const { return mvListCount; }
  // Deletes the owned lists (memory mode) and forgets them.
  void releaseLists();

  int32_t childIndex() const { return mvChildIndex; }
  int32_t startOffset() const { return mvStartOffset; }
  void setStartOffset(int32_t offset) { mvStartOffset = offset; }

  // The left side of the split the node chose.
  void keepLeftSide(int32_t count, double sum, double squares) {
    mvLeftCount = count;
    mvLeftSum = sum;
    mvLeftSquares = squares;
  }
  int32_t leftCount() const { return mvLeftCount; }
  double leftSum() const { return mvLeftSum; }
  double leftSquares() const { return mvLeftSquares; }

 private:
  int32_t mvStartOffset;
  int32_t mvChildIndex;
  int32_t mvLeftCount;
  double mvLeftSum;
  double mvLeftSquares;
  AttributeListFile** mvLists;
  int32_t mvListCount;
  bool mvListsOwned;
};

#endif
