// What a test or build run keeps at the nodes besides the class counts: the
// value distributions per class written with a tested model, and the
// counts saved and restored around a pass.
#include "QRXDTreeDistribution.h"
#include "QRXDTreeFeature.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"

namespace {

// 32-bit-era sizes, as for the nodes: a pointer per row of the table, a
// pointer per entry of a row.
constexpr int64_t kDistributionPointerBytes = 4;
constexpr int32_t kContinuousBins = 10;

QRXDTreeDistribution* newDistribution(const QRXDTreeFeature* feature) {
  if (feature == nullptr) return new QRXDTreeDistribution(0);
  if (feature->isCategorical()) {
    return new QRXDTreeDistribution(static_cast<const QRXDTreeCategFtr*>(feature)->size());
  }
  return new QRXDTreeContDistribution(static_cast<float>(feature->mmax()), static_cast<float>(feature->mmin()),
                                      kContinuousBins);
}

void countValue(QRXDTreeDistribution* d, float value) {
  if (d == nullptr) return;
  if (auto* c = dynamic_cast<QRXDTreeContDistribution*>(d)) {
    c->addElem(value);
    return;
  }
  // An index outside the dictionary (an unknown category) has no bin.
  const int32_t index = static_cast<int32_t>(value);
  if (value >= 0.0f && index < d->binCount()) d->addElem(index);
}

// Every distribution of the subtree, node by node in pre-order, row by row.
template <class Node, class Fn>
void eachDistribution(Node& node, Fn fn) {
  QRXDTreeDistribution*** table = node.distributions();
  for (int32_t r = 0; table != nullptr && r <= node.classCount(); ++r) {
    for (int32_t f = 0; f <= node.classFeature(); ++f) fn(*table[r][f]);
  }
  for (int32_t i = 0; i < node.numChildren(); ++i) {
    if (Node* child = node.childT(i)) eachDistribution(*child, fn);
  }
}

}  // namespace

void TreeNode::dropDistributions() {
  if (mvDistributions != nullptr) deleteDistr();
  if (mvGlobalT != nullptr) mvGlobalT->account(-mvDistributionBytes);
  mvDistributionBytes = 0;
}

bool TreeNode::createDistributions(const QRXDTreeFeatureList& features) {
  dropDistributions();
  const int32_t rows = mvClassCount + 1;
  const int32_t entries = mvClassFeature + 1;
  auto note = [this](int64_t bytes) {
    mvDistributionBytes += bytes;
    if (mvGlobalT == nullptr) return false;
    mvGlobalT->account(bytes);
    return mvGlobalT->warnMemory() != 0;
  };
  // Zeroed, so that a table cut short by the memory warning is deleted up
  // to its first missing row.
  mvDistributions = new QRXDTreeDistribution**[rows]();
  if (note(kDistributionPointerBytes * rows)) {
    dropDistributions();
    return false;
  }
  for (int32_t r = 0; r < rows; ++r) {
    QRXDTreeDistribution** row = new QRXDTreeDistribution*[entries];
    for (int32_t f = 0; f < entries; ++f) row[f] = newDistribution(f < features.actSize() ? features[f] : nullptr);
    mvDistributions[r] = row;
    if (note(kDistributionPointerBytes * mvClassFeature + kDistributionPointerBytes)) {
      dropDistributions();
      return false;
    }
  }
  for (int32_t i = 0; i < mvNumChildren && mvChildrenT != nullptr; ++i) {
    if (mvChildrenT[i] != nullptr && !mvChildrenT[i]->createDistributions(features)) return false;
  }
  return true;
}

void TreeNode::addToDistributions(const float* values, const int32_t* valid, int32_t recordClass) {
  if (mvDistributions == nullptr || mvGlobalT == nullptr) return;
  const bool testStatistics = mvGlobalT->hasClassField;
  int32_t row = 1;
  if (mvGlobalT->classification) row = (testStatistics ? recordClass : static_cast<int32_t>(mvLabel)) + 1;
  QRXDTreeDistribution** all = mvDistributions[0];
  QRXDTreeDistribution** own = row >= 1 && row <= mvClassCount ? mvDistributions[row] : nullptr;
  for (int32_t i = 0; i <= mvClassFeature; ++i) {
    float value = 0.0f;
    if (i == mvClassFeature && !testStatistics) {
      value = mvLabel;
    } else if (valid != nullptr && valid[i] == 0) {
      // A missing value holds no category index and no number of its own.
      continue;
    } else {
      value = values[i];
    }
    countValue(all[i], value);
    if (own != nullptr) countValue(own[i], value);
  }
}

void TreeNode::saveDistributions(int32_t* counts, double* sums, double* maxima, double* minima, int32_t& countPos,
                                 int32_t& sumPos, int32_t& maxPos, int32_t& minPos) const {
  eachDistribution(*this, [&](const QRXDTreeDistribution& d) {
    d.save(counts, sums, maxima, minima, countPos, sumPos, maxPos, minPos);
  });
}

void TreeNode::loadDistributions(const int32_t* counts, const double* sums, const double* maxima,
                                 const double* minima, int32_t& countPos, int32_t& sumPos, int32_t& maxPos,
                                 int32_t& minPos) {
  eachDistribution(*this, [&](QRXDTreeDistribution& d) {
    d.load(counts, sums, maxima, minima, countPos, sumPos, maxPos, minPos);
  });
}

void TreeNode::saveCounts(int32_t* counts, int32_t& position) const {
  counts[position++] = mvRecordCount;
  counts[position++] = mvCounter;
  for (int32_t c = 0; c < mvClassCount; ++c) counts[position++] = mvClassCounts[c];
  for (int32_t i = 0; i < mvNumChildren && mvChildrenT != nullptr; ++i) {
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->saveCounts(counts, position);
  }
}

void TreeNode::restoreCounts(const int32_t* counts, int32_t& position) {
  mvRecordCount = counts[position++];
  mvCounter = counts[position++];
  for (int32_t c = 0; c < mvClassCount; ++c) mvClassCounts[c] = counts[position++];
  for (int32_t i = 0; i < mvNumChildren && mvChildrenT != nullptr; ++i) {
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->restoreCounts(counts, position);
  }
}

void TreeNode::clearPruneMarks() {
  setPruneMark(false);
  for (int32_t i = 0; i < mvNumChildren && mvChildrenT != nullptr; ++i) {
    if (mvChildrenT[i] != nullptr) mvChildrenT[i]->clearPruneMarks();
  }
}
