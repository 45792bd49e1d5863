// The split candidates of a build: the split criterion, the recording of
// the best candidate and the search of category sets.
#include <cmath>
#include <vector>

#include "QRXDTreeArray.h"
#include "QRXDTreeFeature.h"
#include "SplitEvaluator.h"
#include "TreeClassifierGlobal.h"
#include "TreeNode.h"
#include "TreeSplitTest.h"

namespace {

// Marks a refused candidate. It is compared with == and handed on unchanged, so a caller must test
// for it before doing arithmetic on the value.
constexpr double kRejected = -3.4028234663852886e38;
// The greedy search keeps its first set only if it scores strictly above this.
constexpr double kGreedyStart = -2147483648.0;

// One side's sum of squared errors around its mean, in the form the
// criterion always used.
double sideError(double n, double sum, double squares) {
  // n must not be zero; splitValue turns empty sides away before it calls this. The values 1 and 3
  // give n = 2, sum = 4, squares = 10 and mean = 2, so the result is 2 * ((8 + 10 - 16) / 2) = 2.
  const double mean = sum / n;
  return n * ((n * mean * mean + squares - 2.0 * sum * mean) / n);
}

// The two sides of a category search: per category which side it is on,
// with the counts and sums of both sides.
struct TreeSetSearch {
  // One row of counts per category, width columns each. left, right, sums and squares belong to
  // the caller and are changed in place.
  int32_t** matrix;
  int32_t width;
  int32_t* left;
  int32_t* right;
  double* sums;     // [0] left, [1] right, or null
  double* squares;
  const double* categorySums;
  const double* categorySquares;
  std::vector<bool> inLeft;

  // The category must be on the other side when this is called, as nothing here checks it and a
  // repeated move would count its records twice. A move and its reverse restore the counts
  // exactly, which lets the searches try a set and take it back.
  void move(int32_t category, bool toLeft) {
    const int32_t sign = toLeft ? 1 : -1;
    for (int32_t j = 0; j < width; ++j) {
      left[j] += sign * matrix[category][j];
      right[j] -= sign * matrix[category][j];
    }
    // The squares are read under the same test as the sums, so whoever passes both sums and
    // categorySums must pass both arrays of squares too.
    if (sums != nullptr && categorySums != nullptr) {
      sums[0] += sign * categorySums[category];
      sums[1] -= sign * categorySums[category];
      squares[0] += sign * categorySquares[category];
      squares[1] -= sign * categorySquares[category];
    }
    inLeft[static_cast<size_t>(category)] = toLeft;
  }
  double sum(int i) const { return sums != nullptr ? sums[i] : 0.0; }
  double square(int i) const { return squares != nullptr ? squares[i] : 0.0; }
  // Rebuilds the set from the flags, emptying it first, so one set object serves all trials of the
  // greedy search.
  void leftSet(QRXDTreeSet& set) const {
    while (set.actSize() > 0) set.removeLast();
    for (size_t c = 0; c < inLeft.size(); ++c)
      if (inLeft[c]) set.insert(static_cast<int32_t>(c));
  }
};

}  // namespace

// Regression keeps its record count in the first entry, while classification spreads it over the
// classes.
int32_t TreeNode::sideCount(const int32_t* counts) const {
  if (mvGlobalT != nullptr && mvGlobalT->regression) return counts[0];
  int64_t n = 0;
  for (int32_t j = 0; j < mvClassCount; ++j) n += counts[j];
  return static_cast<int32_t>(n);
}

// Uses the natural logarithm: counts of 5 and 5 give about 0.693. A total equal to the parent's
// record count gives 0, as an empty total does.
double TreeNode::entropy(int32_t total, const int32_t* counts) const {
  if (total == 0 || (mvParent != nullptr && mvParent->recordCount() == total)) return 0.0;
  double e = 0.0;
  for (int32_t j = 0; j < mvClassCount; ++j) {
    const double p = static_cast<double>(counts[j]) / total;
    // A class without records is skipped because 0 * log(0) would make the whole sum NaN.
    if (p > 0.0) e -= p * std::log(p);
  }
  return e;
}

// Scores a split so that a greater value is better under each criterion; the error and impurity
// forms are negated for this. A side without records is rejected first, which also keeps the
// divisions by l and r valid.
double TreeNode::splitValue(const int32_t* left, const int32_t* right, double leftSum, double rightSum,
                            double leftSquares, double rightSquares) const {
  const double l = sideCount(left);
  const double r = sideCount(right);
  const double n = l + r;
  if (l == 0.0 || r == 0.0) return kRejected;
  if (mvGlobalT != nullptr && mvGlobalT->regression)
    return -(sideError(l, leftSum, leftSquares) + sideError(r, rightSum, rightSquares)) / n;
  const int32_t criterion = mvGlobalT != nullptr ? mvGlobalT->splitCriterion : 0;
  // Weighted impurity of both sides. Class counts {4,0} and {0,4} give 0, the best possible; {2,2}
  // and {2,2} give -(4 * 0.5 + 4 * 0.5) / 8 = -0.5.
  if (criterion == 0) {
    double gl = 0.0;
    double gr = 0.0;
    for (int32_t j = 0; j < mvClassCount; ++j) {
      const double pl = left[j] / l;
      const double pr = right[j] / r;
      gl += pl * (1.0 - pl);
      gr += pr * (1.0 - pr);
    }
    return -(r * gr + l * gl) / n;
  }
  // Both forms grow with the distance s between the class shares. For {4,0} and {0,4}, s is 2, so
  // criterion 1 gives 0.25 and criterion 3 gives 1.
  if (criterion == 1 || criterion == 3) {
    double s = 0.0;
    for (int32_t j = 0; j < mvClassCount; ++j) s += std::fabs(left[j] / l - right[j] / r);
    if (criterion == 1) return s * (l * r * s) / n / n * 0.25;
    return 2.0 * l * r * s / n / n;
  }
  // The entropy gained, divided by the entropy of the side sizes. Neither side is empty here, so
  // the logarithms are finite and the divisor is above zero.
  if (criterion == 4) {
    const double pl = l / n;
    const double pr = r / n;
    const double split = -(pl * std::log(pl) + pr * std::log(pr));
    const double before = entropy(mvRecordCount, mvClassCounts);
    const double after = (l * entropy(static_cast<int32_t>(l), left) + r * entropy(static_cast<int32_t>(r), right)) / n;
    return (before - after) / split;
  }
  return 0.0;
}

// Compares a candidate with the node's present test after dividing by the feature's factor. The
// rejection mark is tested before the division, which would change it beyond recognition.
double TreeNode::candidateValue(QRXDTreeFeature* feature, const int32_t* left, const int32_t* right,
                                double leftSum, double rightSum, double leftSquares,
                                double rightSquares) const {
  double v = splitValue(left, right, leftSum, rightSum, leftSquares, rightSquares);
  if (v == kRejected) return kRejected;
  // A feature whose divisor is not positive never splits a node.
  if (feature->factor() <= 0.0f) return kRejected;
  v /= feature->factor();
  if (mvSplitTest != nullptr) {
    const double g = mvSplitTest->gain();
    // On equal values the lower feature number wins, whatever the order in which features are
    // tried. Within one feature the earlier candidate stays.
    const bool earlier = v == g && feature->number() < mvSplitTest->ftrNum();
    if (!(v > g) && !earlier) return kRejected;
  }
  return v;
}

// Hands the evaluator the left side of the split just kept, so that both describe the same split;
// without an evaluator only the test is stored.
void TreeNode::keepSplit(TreeSplitTest* test, const int32_t* left, double leftSum, double leftSquares) {
  setSplitTest(test);
  if (mvEvaluator == nullptr) return;
  if (mvGlobalT != nullptr && mvGlobalT->regression)
    mvEvaluator->keepLeftSide(left[0], leftSum, leftSquares);
  else
    mvEvaluator->keepLeftSide(sideCount(left), 0.0, 0.0);
}

// Returns true only when the candidate became the node's split test.
bool TreeNode::recordNumericSplit(QRXDTreeFeature* feature, float threshold, const int32_t* left,
                                  const int32_t* right, double leftSum, double rightSum,
                                  double leftSquares, double rightSquares) {
  if (feature == nullptr) return false;
  const double v = candidateValue(feature, left, right, leftSum, rightSum, leftSquares, rightSquares);
  if (v == kRejected) return false;
  keepSplit(new TreeSplitTest(feature, threshold, v), left, leftSum, leftSquares);
  return true;
}

// searchCategoricalSplit changes or deletes the set after this call, so the new test must not
// depend on the pointer.
bool TreeNode::recordSetSplit(QRXDTreeFeature* feature, const QRXDTreeSet* set, const int32_t* left,
                              const int32_t* right, double leftSum, double rightSum,
                              double leftSquares, double rightSquares) {
  if (feature == nullptr || set == nullptr) return false;
  const double v = candidateValue(feature, left, right, leftSum, rightSum, leftSquares, rightSquares);
  if (v == kRejected) return false;
  keepSplit(new TreeSplitTest(feature, set, v), left, leftSum, leftSquares);
  return true;
}

// Compares undivided values, which is enough among sets of one feature. best is owned by the
// caller and replaced by a copy, since the passed set is refilled for the next trial.
bool TreeNode::keepBestSet(QRXDTreeFeature*, const QRXDTreeSet* set, const int32_t* left,
                           const int32_t* right, QRXDTreeSet*& best, double& bestValue, double leftSum,
                           double rightSum, double leftSquares, double rightSquares) const {
  const double v = splitValue(left, right, leftSum, rightSum, leftSquares, rightSquares);
  if (v == kRejected || !(v > bestValue)) return false;
  delete best;
  best = set->copy();
  bestValue = v;
  return true;
}

// Expects all records on the right and none on the left at the start, matching the flags, which
// begin as false.
void TreeNode::searchCategoricalSplit(QRXDTreeFeature* feature, int32_t** matrix, int32_t* left,
                                      int32_t* right, double* sums, double* squares,
                                      const double* categorySums, const double* categorySquares) {
  const int32_t k = mvGlobalT != nullptr ? mvGlobalT->searchValueCount : 0;
  if (k <= 1 || feature == nullptr || matrix == nullptr) return;
  // Without classes one column still has to move, because regression reads its record count from
  // it.
  const int32_t width = mvClassCount > 0 ? mvClassCount : 1;
  TreeSetSearch s{matrix, width, left, right, sums, squares, categorySums, categorySquares,
                  std::vector<bool>(static_cast<size_t>(k), false)};
  QRXDTreeSet current;
  // The full search scores 2^(k-1) - 1 sets: 7 for k = 4, but 524287 for k = 20.
  const bool exhaustive = k < mvGlobalT->exhaustiveSubsetLimit || !mvGlobalT->greedySubsetSearch;
  if (exhaustive) {
    // Every set holding the last category, category 0 outermost, each first
    // without and then with its category; the set of all is not a split.
    s.move(k - 1, true);
    // Swapping the sides gives the same split, so fixing the last category on the left halves the
    // work. For k = 3 the sets are {2}, {2,1} and {2,0}.
    current.insert(k - 1);
    struct Walk {
      TreeNode* node;
      QRXDTreeFeature* feature;
      TreeSetSearch& s;
      QRXDTreeSet& current;
      int32_t k;
      void at(int32_t category) {
        if (category == k - 1) {
          if (current.actSize() < k)
            node->recordSetSplit(feature, &current, s.left, s.right, s.sum(0), s.sum(1), s.square(0),
                                 s.square(1));
          return;
        }
        at(category + 1);
        s.move(category, true);
        current.insert(category);
        at(category + 1);
        // The inner walk has undone its own inserts, so the last entry is this category again.
        current.removeLast();
        s.move(category, false);
      }
    } walk{this, feature, s, current, k};
    walk.at(0);
    s.move(k - 1, false);
    return;
  }

  // Greedy: move the category that improves most, sweep after sweep; when
  // sweeps stall after more than two, drain the other side once.
  double bestValue = kGreedyStart;
  QRXDTreeSet* best = nullptr;
  bool towardsLeft = true;
  bool exchanged = false;
  int32_t sweeps = 0;
  for (;;) {
    int32_t chosen = -1;
    // Every trial is undone, and chosen ends as the last one to beat the best so far. On equal
    // values the higher category wins, being tried first.
    for (int32_t c = k - 1; c >= 0; --c) {
      if (s.inLeft[static_cast<size_t>(c)] == towardsLeft) continue;
      s.move(c, towardsLeft);
      s.leftSet(current);
      if (keepBestSet(feature, &current, left, right, best, bestValue, s.sum(0), s.sum(1), s.square(0),
                      s.square(1)))
        chosen = c;
      s.move(c, !towardsLeft);
    }
    ++sweeps;
    if (chosen >= 0) {
      s.move(chosen, towardsLeft);
      continue;
    }
    // The count includes the stalled sweep, so more than two means at least two categories were
    // moved. After a single move, taking it back would only empty the left side.
    if (exchanged || sweeps <= 2) break;
    towardsLeft = !towardsLeft;
    exchanged = true;
    sweeps = 0;
  }
  if (best != nullptr) {
    // The counts and sums of the best set's two sides.
    for (int32_t c = 0; c < k; ++c) {
      const bool want = best->present(c);
      if (s.inLeft[static_cast<size_t>(c)] != want) s.move(c, want);
    }
    // Only now is the best set divided by the factor and measured against the node's present test.
    // Unlike the full search, this path leaves the caller's counts at the best set's sides.
    recordSetSplit(feature, best, left, right, s.sum(0), s.sum(1), s.square(0), s.square(1));
  }
  delete best;
}

// The node owns its evaluator. Setting the same one again must return early, or it would be
// deleted while still in use.
void TreeNode::setEvaluator(SPRINTSplitEvaluator* evaluator) {
  if (evaluator == mvEvaluator) return;
  delete mvEvaluator;
  mvEvaluator = evaluator;
}
