/*
 * Keeps running split statistics for one node and offers the node candidate splits while its
 * attribute lists stream past. Each attribute needs beginAttribute, then addEntry per entry, then
 * endAttribute. Continuous entries offer thresholds as they arrive, while categorical ones fill a
 * matrix that endAttribute passes to the node's set search. The side tables stay allocated between
 * attributes and are refilled, whereas the matrix lasts for one attribute. Each memory charge is
 * remembered when it is booked, so that the same amount is taken back later.
 */
#include "SplitEvaluator.h"

#include "AttributeListFile.h"
#include "QRXDTreeFeature.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"

namespace {

// 32-bit-era figures of the memory account.
constexpr int64_t kEvaluatorBytes = 40;
constexpr int64_t kSlotBytes = 4;
constexpr int64_t kCountBytes = 4;
constexpr int64_t kSumBytes = 8;

// A feature without a dictionary gives 0 categories. Its matrix is then empty, and endAttribute
// skips the search.
int32_t categoriesOf(const QRXDTreeFeature* feature) {
  const auto* categorical = dynamic_cast<const QRXDTreeCategFtr*>(feature);
  return categorical != nullptr && categorical->dictionary() != nullptr ? categorical->size() : 0;
}

}  // namespace

// The width is at least 1 because regression counts its records in column 0. mvSums and mvWidth
// are computed from the node and global, so mvGlobal must stay declared before mvSums.
SplitEvaluator::SplitEvaluator(TreeNode* node)
    : mvNode(node), mvGlobal(node != nullptr ? node->treeGlobal() : nullptr),
      mvSums(mvGlobal != nullptr && mvGlobal->regression),
      mvWidth(node != nullptr && node->classCount() > 0 ? node->classCount() : 1), mvPrevious(0.0f),
      mvHasPrevious(false), mvSideSum{0.0, 0.0}, mvSideSquares{0.0, 0.0}, mvTableCharge(0),
      mvMatrixCharge(0) {
  if (mvGlobal != nullptr) mvGlobal->account(kEvaluatorBytes);
}

SplitEvaluator::~SplitEvaluator() {
  freeMatrix();
  if (hasTables()) freeTables();
  if (mvGlobal != nullptr) mvGlobal->account(-kEvaluatorBytes);
}

// With three classes the charge is 2 * (4 + 4 * 3) = 32. In regression with width 1 it is 2 * (4 +
// 4) + 2 * 2 * 8 = 48.
void SplitEvaluator::initTables() {
  if (hasTables()) freeTables();
  const int32_t slots = 2;
  mvSides.assign(slots, std::vector<int32_t>(static_cast<size_t>(mvWidth), 0));
  mvTableCharge = slots * (kSlotBytes + kCountBytes * mvWidth);
  if (mvSums) mvTableCharge += 2 * slots * kSumBytes;
  if (mvGlobal != nullptr) mvGlobal->account(mvTableCharge);
}

void SplitEvaluator::freeTables() {
  mvSides.clear();
  if (mvGlobal != nullptr) mvGlobal->account(-mvTableCharge);
  // Zeroed so that a second call takes nothing back from the account.
  mvTableCharge = 0;
}

void SplitEvaluator::freeMatrix() {
  mvMatrix.clear();
  mvMatrixRows.clear();
  mvCategorySums.clear();
  mvCategorySquares.clear();
  if (mvGlobal != nullptr) mvGlobal->account(-mvMatrixCharge);
  mvMatrixCharge = 0;
}

void SplitEvaluator::beginAttribute(QRXDTreeFeature* feature) {
  mvHasPrevious = false;
  if (!hasTables()) initTables();
  std::vector<int32_t>& below = mvSides[0];
  std::vector<int32_t>& above = mvSides[1];
  for (int32_t& n : below) n = 0;
  if (mvGlobal != nullptr && mvGlobal->regression) {
    // Regression needs no class counts: column 0 holds the number of records on each side.
    for (int32_t& n : above) n = 0;
    above[0] = mvNode->recordCount();
  } else {
    const int32_t* counts = mvNode->classCounts();
    for (int32_t j = 0; j < mvWidth; ++j) above[static_cast<size_t>(j)] = counts != nullptr ? counts[j] : 0;
  }
  mvSideSum[0] = mvSideSquares[0] = 0.0;
  mvSideSum[1] = mvNode->sum();
  mvSideSquares[1] = mvNode->sumSquares();
  // Also returns the charge of a matrix left behind by an attribute that was begun but not ended.
  freeMatrix();
  if (feature == nullptr || feature->type() != Categorical) return;
  const int32_t categories = categoriesOf(feature);
  if (mvGlobal != nullptr) mvGlobal->searchValueCount = categories;
  mvMatrix.assign(static_cast<size_t>(categories), std::vector<int32_t>(static_cast<size_t>(mvWidth), 0));
  mvMatrixRows.resize(mvMatrix.size());
  // The row pointers are taken after the matrix has its final size, since resizing it could leave
  // them dangling.
  for (size_t c = 0; c < mvMatrix.size(); ++c) mvMatrixRows[c] = mvMatrix[c].data();
  // Five categories and three classes are charged 4 * 5 + 4 * 3 * 5 = 80.
  mvMatrixCharge = kCountBytes * categories + kCountBytes * int64_t{mvWidth} * categories;
  if (mvSums) {
    mvCategorySums.assign(static_cast<size_t>(categories), 0.0);
    mvCategorySquares.assign(static_cast<size_t>(categories), 0.0);
    mvMatrixCharge += 2 * kSumBytes * categories;
  }
  if (mvGlobal != nullptr) mvGlobal->account(mvMatrixCharge);
}

void SplitEvaluator::addEntry(QRXDTreeFeature* feature, float value, float classValue,
                              TreeClassifierGlobal*) {
  if (feature == nullptr || !hasTables()) return;
  const bool regression = mvGlobal != nullptr && mvGlobal->regression;
  // A class index outside the tables counts nowhere (it cannot come from a
  // well-formed list).
  const int32_t c = regression ? 0 : static_cast<int32_t>(classValue);
  if (c < 0 || c >= mvWidth) return;
  if (feature->type() == Categorical) {
    const int32_t v = static_cast<int32_t>(value);
    if (v < 0 || v >= static_cast<int32_t>(mvMatrix.size())) return;
    mvMatrix[static_cast<size_t>(v)][static_cast<size_t>(c)] += 1;
    if (mvSums) {
      mvCategorySums[static_cast<size_t>(v)] += classValue;
      mvCategorySquares[static_cast<size_t>(v)] += static_cast<double>(classValue) * classValue;
    }
    return;
  }
  if (feature->type() != Continuous) return;
  int32_t* below = mvSides[0].data();
  int32_t* above = mvSides[1].data();
  // The boundary is offered before the entry is counted. For values 1, 1, 3 the first two offer
  // nothing and the third offers 2 with two records below.
  if (mvHasPrevious && value != mvPrevious) {
    // Everything counted below has a value less than this one.
    const float threshold =
        static_cast<float>((static_cast<double>(mvPrevious) + static_cast<double>(value)) / 2.0);
    // The midpoint is formed in double, so that adding two large floats cannot overflow.
    mvNode->recordNumericSplit(feature, threshold, below, above, mvSideSum[0], mvSideSum[1],
                               mvSideSquares[0], mvSideSquares[1]);
  }
  mvPrevious = value;
  mvHasPrevious = true;
  // Each entry moves from above to below, so the two sides together keep adding up to the node's
  // counts.
  below[c] += 1;
  above[c] -= 1;
  if (mvSums) {
    const double y = classValue;
    mvSideSum[0] += y;
    mvSideSum[1] -= y;
    mvSideSquares[0] += y * y;
    mvSideSquares[1] -= y * y;
  }
}

void SplitEvaluator::endAttribute(QRXDTreeFeature* feature) {
  // Categorical entries leave the side tables alone, so the search receives them as beginAttribute
  // set them: nothing below, the node's counts above.
  if (feature != nullptr && feature->type() == Categorical && !mvMatrixRows.empty() && hasTables()) {
    mvNode->searchCategoricalSplit(feature, mvMatrixRows.data(), mvSides[0].data(), mvSides[1].data(),
                                   mvSums ? mvSideSum : nullptr, mvSums ? mvSideSquares : nullptr,
                                   mvSums ? mvCategorySums.data() : nullptr,
                                   mvSums ? mvCategorySquares.data() : nullptr);
  }
  freeMatrix();
}

SPRINTSplitEvaluator::SPRINTSplitEvaluator(TreeNode* node, int32_t childIndex)
    : SplitEvaluator(node), mvStartOffset(0), mvChildIndex(childIndex), mvLeftCount(0),
      mvLeftSum(0.0), mvLeftSquares(0.0), mvLists(nullptr), mvListCount(0), mvListsOwned(false) {}

SPRINTSplitEvaluator::~SPRINTSplitEvaluator() { releaseLists(); }

// Lists passed as owned must come from new and their array from new[], because releaseLists
// deletes both. The lists held before are released first.
void SPRINTSplitEvaluator::setLists(AttributeListFile** lists, int32_t count, bool owned) {
  releaseLists();
  mvLists = lists;
  mvListCount = count;
  mvListsOwned = owned;
}

void SPRINTSplitEvaluator::releaseLists() {
  if (mvListsOwned && mvLists != nullptr) {
    for (int32_t i = 0; i < mvListCount; ++i) delete mvLists[i];
    delete[] mvLists;
  }
  mvLists = nullptr;
  mvListCount = 0;
  mvListsOwned = false;
}
