// QRXRBFRegion and QRXRegionTreeNode: a region of an RBF model and the node
// that places it in the region tree.
//
// A region holds a center, per-dimension distance units (variances) and a
// direction (covariances with the target), all in the model's dimension
// order. A center region adds weight * exp(-D/n) to a prediction, with D
// the record's distance to the center and n the dimensions present; a
// constant region predicts its constant value. The direction of an inner
// node's region sends a record to one of the two children (side).
//
// The tree is binary: a node has two child slots, a leaf none filled. A node
// owns its region and its subtree; deleting a node deletes both and clears
// its slot in the parent. Traversals visit the child at position 0 before
// the one at position 1; none of them recurses, so a deep tree costs no
// stack.
//
// Thread safety: one record at a time; distance, basisValue and side read
// the record the model read last (QRXRBFModel::readRecord).
#ifndef QRX_RBF_REGION_H
#define QRX_RBF_REGION_H

#include <cmath>
#include <cstdint>
#include <memory>

#include "QRXArray.h"
#include "QRXRBFModel.h"
#include "QRXRBFStatistics.h"
#include "qrxexport.h"

class QRXDPredictionResult;

class QRX_EXPORT QRXRBFRegion {
 public:
  // Vectors of the model's dimension count, filled with 0; open, weight 0.
  QRXRBFRegion(int32_t id, int32_t centerIndex, QRXRBFModel* model);
  ~QRXRBFRegion();
  QRXRBFRegion(const QRXRBFRegion&) = delete;
  QRXRBFRegion& operator=(const QRXRBFRegion&) = delete;

  // Training: a child of parent on side 1 or 2, its center moved by
  // +-0.6 direction / s (s the parent's target standard deviation), the
  // parent's units, no direction yet; and a copy of parent's vectors
  // (message 3221 when they differ in length).
  QRXRBFRegion(const QRXRBFRegion& parent, int side, int32_t id, int32_t centerIndex, QRXRBFModel* model);
  QRXRBFRegion(const QRXRBFRegion& parent, int32_t id, int32_t centerIndex, QRXRBFModel* model);

  // Requires for the three: readRecord for the current record and, for
  // distance and basisValue, prepareForScoring.
  // The distance of the record to the center: over the present dimensions,
  // d^2/u for numeric ones (a cyclic discrete field takes the shorter way
  // round), (c_k - 1)^2 for the observed category k of a categorical field.
  double distance() const;
  // exp(-D/n), exactly 0 below exp(-307); D through the argument.
  double basisValue(double& distance) const;
  // 1 when the record lies on the positive side of the direction, else 2
  // (also on the plane itself).
  int side() const;

  // The unit each dimension divides by: the region's own where it is
  // positive, else the model's default one (0 where that is not positive
  // either: such a dimension adds nothing and is noted in the trace).
  // Requires: the model's default distance units are set.
  void prepareForScoring();

  // --- training ------------------------------------------------------------------------
  // Null in application mode: scoring collects nothing.
  QRXRBFRegionStats* getStats() const { return mvStats.get(); }
  QRXRBFErrorStats* getErrors() const { return mvErrors.get(); }
  // Center, units and direction from the region's statistics, and the
  // target variance.
  void computeShape();
  // Message 3247 (root) or 3246 with the region's errors relative to the
  // root's target variance; nothing without training or test records.
  void reportQuality(double rootVariance) const;
  // Whether the test error exceeds the training error by more than 0.1,
  // both as 0.25 sqrt(squared error sum / (count x)).
  int isOverfitted(double x) const;
  // Neither the error goal reached (3244) nor overfitted (3245).
  int maySplit(double rootVariance) const;
  void setTargetVariance(double v) { mvTargetVariance = v; }
  // The region as a result region of the result (appended to it): kind 1
  // for a leaf, 0 an inner node, -4 a quantile region with its label
  // range. 0, or the partition's status.
  short toResultRegion(QRXDPredictionResult* result, int kind, int32_t parentID, double rootVariance,
                       double lowerLabel = 0, double upperLabel = 100) const;

  int32_t getID() const { return mvID; }
  int32_t getCenterIndex() const { return mvCenterIndex; }
  void setCenterIndex(int32_t i) { mvCenterIndex = i; }
  double getWeight() const { return mvWeight; }
  void setWeight(double w) { mvWeight = w; }
  int isConstant() const { return mvConstant; }
  void setConstant(int flag) { mvConstant = flag; }
  int isOpen() const { return mvOpen; }
  void setOpen(int flag) { mvOpen = flag; }
  double getTargetVariance() const { return mvTargetVariance; }
  QRXArray<double>& getCenter() { return *mvCenter; }
  QRXArray<double>& getDistanceUnits() { return *mvDistanceUnits; }
  QRXArray<double>& getDirection() { return *mvDirection; }
  const QRXArray<double>& getCenter() const { return *mvCenter; }
  const QRXArray<double>& getDistanceUnits() const { return *mvDistanceUnits; }
  const QRXArray<double>& getDirection() const { return *mvDirection; }

 private:
  // Writes the zero-unit notice of a present dimension.
  [[gnu::cold]] static void noteZeroUnit(int32_t dimension);

  void createStatistics();
  // Nothing made yet: the other constructors start here, so that what they
  // made is freed when an allocation of theirs fails.
  struct Bare {};
  QRXRBFRegion(Bare, int32_t id, int32_t centerIndex, QRXRBFModel* model)
      : mvModel(model), mvDirection(nullptr), mvCenter(nullptr), mvDistanceUnits(nullptr), mvID(id),
        mvCenterIndex(centerIndex) {}

  QRXRBFModel* mvModel;
  QRXArray<double>* mvDirection;
  QRXArray<double>* mvCenter;
  QRXArray<double>* mvDistanceUnits;
  double mvTargetVariance = 0;
  int32_t mvID;
  int32_t mvCenterIndex;
  double mvWeight = 0;
  int mvOpen = 1;
  int mvConstant = 0;
  std::unique_ptr<QRXRBFRegionStats> mvStats;
  std::unique_ptr<QRXRBFErrorStats> mvErrors;
  // prepareForScoring: the effective unit per dimension.
  QRXArray<double>* mvUnits = nullptr;
  int mvAllUnitsPositive = 1;
};

// Inline: the predictor calls these once per center and record.
inline double QRXRBFRegion::distance() const {
  const QRXRBFModel& m = *mvModel;
  const double* c = mvCenter->array();
  const double* u = mvUnits->array();
  const double* x = m.numericValues();
  const int32_t* present = m.presentNumeric();
  const int32_t continuous = m.nbPresentContinuous();
  const int32_t numeric = m.nbPresentNumeric();
  double sum = 0;
  if (mvAllUnitsPositive) {
    for (int32_t p = 0; p < continuous; ++p) {
      const int32_t dim = present[p];
      const double d = c[dim] - x[dim];
      sum += d * d / u[dim];
    }
  } else {
    for (int32_t p = 0; p < continuous; ++p) {
      const int32_t dim = present[p];
      const double d = c[dim] - x[dim];
      if (u[dim] > 0) {
        sum += d * d / u[dim];
      } else {
        noteZeroUnit(dim);
      }
    }
  }
  const int32_t firstDiscrete = m.getNbContinuous();
  for (int32_t p = continuous; p < numeric; ++p) {
    const int32_t dim = present[p];
    double d = c[dim] - x[dim];
    // The shorter way round the cycle.
    const int32_t cycle = m.getCycleLength(dim - firstDiscrete);
    if (cycle > 0) {
      const double half = cycle / 2.0;
      if (d > half) {
        d -= cycle;
      } else if (d < -half) {
        d += cycle;
      }
    }
    if (u[dim] > 0) {
      sum += d * d / u[dim];
    } else {
      noteZeroUnit(dim);
    }
  }
  const int32_t* observed = m.observedCategories();
  const int32_t categories = m.nbObservedCategories();
  for (int32_t k = 0; k < categories; ++k) {
    const double d = c[observed[k]] - 1.0;
    sum += d * d;
  }
  return sum;
}

inline double QRXRBFRegion::basisValue(double& distanceOut) const {
  distanceOut = distance();
  const int32_t n = mvModel->getPresentDimensions();
  if (n <= 0) return 0.0;
  const double exponent = -distanceOut / n;
  return exponent < -307 ? 0.0 : std::exp(exponent);
}

class QRX_EXPORT QRXRegionTreeNode {
 public:
  enum Order : int32_t { kPreorder = 0, kInorder = 1, kPostorder = 2 };

  // Takes the region (may be null).
  QRXRegionTreeNode(int32_t number, QRXRBFRegion* region);
  // A new node that takes the region, which is freed when the node cannot
  // be made.
  static QRXRegionTreeNode* make(int32_t number, QRXRBFRegion* region);
  ~QRXRegionTreeNode();
  QRXRegionTreeNode(const QRXRegionTreeNode&) = delete;
  QRXRegionTreeNode& operator=(const QRXRegionTreeNode&) = delete;

  // From this node down, the child at position side() - 1 of each inner
  // node's region; the leaf's region. Requires: readRecord.
  QRXRBFRegion* findLeaf() const;

  int32_t getNumber() const { return mvNumber; }
  QRXRBFRegion* getRegion() const { return mvRegion; }
  // Takes the region; the one held before is the caller's.
  void setRegion(QRXRBFRegion* region) { mvRegion = region; }
  // Null outside positions 0 and 1.
  QRXRegionTreeNode* getChild(int32_t position) const {
    return position == 0 || position == 1 ? mvChildren[position] : nullptr;
  }
  // Puts node into the slot without touching its parent link.
  void setChild(QRXRegionTreeNode* node, int32_t position);
  // Hangs node at the position: its parent and position are set.
  void addChild(int32_t position, QRXRegionTreeNode* node);
  int isLeaf() const { return mvChildren[0] == nullptr && mvChildren[1] == nullptr; }
  int isRoot() const { return mvParent == nullptr; }
  QRXRegionTreeNode* getParent() const { return mvParent; }
  int32_t getPosition() const { return mvPosition; }

  // The first node of this subtree in the order, and the node after this
  // one in the whole tree (null after the last).
  QRXRegionTreeNode* first(int32_t order);
  QRXRegionTreeNode* next(int32_t order);
  // The first node of the number in this subtree, in preorder; null.
  QRXRegionTreeNode* find(int32_t number);
  // The root of the tree this node hangs in.
  QRXRegionTreeNode* topmost();

 private:
  int32_t mvNumber;
  QRXRegionTreeNode* mvChildren[2] = {nullptr, nullptr};
  int32_t mvPosition = 0;
  QRXRegionTreeNode* mvParent = nullptr;
  QRXRBFRegion* mvRegion;
};

#endif
