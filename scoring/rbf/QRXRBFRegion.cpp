/*
 * Builds a region's vectors, readies its units for scoring and finds the side of its direction on
 * which a record lies; the tree nodes use that answer to lead the record to a leaf.
 * prepareForScoring fills the table of units that the inline distance divides by, so it has to run
 * again after the region's own or the default units change. side reads the record the model holds,
 * and findLeaf asks it at one inner node after another. The ordered walks climb through mvParent
 * and mvPosition, so they rely on nodes hung with addChild.
 */
#include "QRXRBFRegion.h"

#include <cstdio>
#include <memory>

#include "QRXMsg.h"
#include "QRXRBFModel.h"
#include "QRXRBFTexts.h"
#include "QRXTrace.h"

using namespace qrxrbf;

// --- regions ------------------------------------------------------------------------------

QRXRBFRegion::QRXRBFRegion(int32_t id, int32_t centerIndex, QRXRBFModel* model)
    : QRXRBFRegion(Bare(), id, centerIndex, model) {
  const int32_t n = model != nullptr ? model->getNbDimensions() : 0;
  mvDirection = new QRXArray<double>(0.0, n);
  mvCenter = new QRXArray<double>(0.0, n);
  mvDistanceUnits = new QRXArray<double>(0.0, n);
  for (int32_t i = 0; i < n; ++i) {
    mvDirection->addAsLast(0.0);
    mvCenter->addAsLast(0.0);
    mvDistanceUnits->addAsLast(0.0);
  }
  createStatistics();
}

QRXRBFRegion::~QRXRBFRegion() {
  delete mvDirection;
  delete mvCenter;
  delete mvDistanceUnits;
  delete mvUnits;
}

void QRXRBFRegion::prepareForScoring() {
  const int32_t n = mvModel->getNbDimensions();
  const QRXArray<double>* defaults = mvModel->getDefaultDistanceUnits();
  delete mvUnits;
  mvUnits = new QRXArray<double>(0.0, n);
  // A single dimension without a positive unit, categorical ones included, clears this flag and
  // sends distance through the loop that tests a unit before dividing by it.
  mvAllUnitsPositive = 1;
  for (int32_t i = 0; i < n; ++i) {
    double u = (*mvDistanceUnits)[i];
    // The negated test also catches NaN. An own unit of 0 with a default of 2.5 gives 2.5; with a
    // default of 0, or no defaults, 0 is stored.
    if (!(u > 0)) u = defaults != nullptr ? (*defaults)[i] : 0.0;
    mvUnits->addAsLast(u > 0 ? u : 0.0);
    if (!(u > 0)) mvAllUnitsPositive = 0;
  }
}

void QRXRBFRegion::noteZeroUnit(int32_t dimension) {
  QRXTrace& trace = QRXTrace::getInstance();
  // Tested before formatting, since distance can come here for every record and zero-unit
  // dimension.
  if (trace.getTraceLevel() < QRXTRC_MOST || !trace.isComponentActive(QRX_KERNEL)) return;
  char line[64];
  std::snprintf(line, sizeof line, kTrcZeroDefaultUnit, static_cast<int>(dimension));
  trace.trace(line, QRX_KERNEL, QRXTRC_MOST);
}

int QRXRBFRegion::side() const {
  const QRXRBFModel& m = *mvModel;
  const double* c = mvCenter->array();
  const double* w = mvDirection->array();
  const double* x = m.numericValues();
  const int32_t* present = m.presentNumeric();
  // Missing fields add nothing, so a record without any value sums to 0 and goes to side 2.
  double sum = 0;
  for (int32_t p = 0; p < m.nbPresentNumeric(); ++p) {
    const int32_t dim = present[p];
    sum += (x[dim] - c[dim]) * w[dim];
  }
  const int32_t nk = m.getNbCategorical();
  for (int32_t k = 0; k < nk; ++k) {
    const int32_t observed = m.category(k);
    if (observed < 0) continue;
    const int32_t first = m.getFirstDimension(k);
    const int32_t count = m.getNbCategories(k);
    // The observed category counts as 1, its siblings as 0. With centers 0.2 and 0.8, directions
    // -1 and 2 and the second one observed, the sum grows by (0 - 0.2) * -1 + (1 - 0.8) * 2 = 0.6.
    for (int32_t j = 0; j < count; ++j) sum += ((j == observed ? 1.0 : 0.0) - c[first + j]) * w[first + j];
  }
  return sum > 0 ? 1 : 2;
}

// --- tree nodes ---------------------------------------------------------------------------

QRXRegionTreeNode::QRXRegionTreeNode(int32_t number, QRXRBFRegion* region) : mvNumber(number), mvRegion(region) {}

QRXRegionTreeNode* QRXRegionTreeNode::make(int32_t number, QRXRBFRegion* region) {
  std::unique_ptr<QRXRBFRegion> owned(region);
  QRXRegionTreeNode* node = new QRXRegionTreeNode(number, region);
  owned.release();  // the node's now
  return node;
}

QRXRegionTreeNode::~QRXRegionTreeNode() {
  // Leaves first, from the bottom up, so that no destructor recurses.
  QRXRegionTreeNode* n = this;
  for (;;) {
    if (n->mvChildren[0] != nullptr) {
      n = n->mvChildren[0];
    } else if (n->mvChildren[1] != nullptr) {
      n = n->mvChildren[1];
    } else if (n == this) {
      break;
    } else {
      QRXRegionTreeNode* parent = n->mvParent;
      // With both links cut first, the nested destructor finds no child to descend to and no
      // parent slot to clear.
      parent->mvChildren[n->mvPosition] = nullptr;
      n->mvParent = nullptr;
      delete n;
      n = parent;
    }
  }
  // The slot may hold another node by now, which must stay.
  if (mvParent != nullptr && mvParent->mvChildren[mvPosition] == this) mvParent->mvChildren[mvPosition] = nullptr;
  delete mvRegion;
}

void QRXRegionTreeNode::setChild(QRXRegionTreeNode* node, int32_t position) {
  if (position == 0 || position == 1) mvChildren[position] = node;
}

void QRXRegionTreeNode::addChild(int32_t position, QRXRegionTreeNode* node) {
  if (position != 0 && position != 1) return;
  // A node that held the slot before is neither deleted nor unlinked here.
  mvChildren[position] = node;
  if (node != nullptr) {
    node->mvParent = this;
    node->mvPosition = position;
  }
}

QRXRBFRegion* QRXRegionTreeNode::findLeaf() const {
  const QRXRegionTreeNode* n = this;
  while (!n->isLeaf() && n->mvRegion != nullptr) {
    const QRXRegionTreeNode* child = n->mvChildren[n->mvRegion->side() - 1];
    if (child == nullptr) break;  // a tree built from a result has both children
    n = child;
  }
  return n->mvRegion;
}

QRXRegionTreeNode* QRXRegionTreeNode::first(int32_t order) {
  QRXRegionTreeNode* n = this;
  if (order == kInorder) {
    while (n->mvChildren[0] != nullptr) n = n->mvChildren[0];
  } else if (order == kPostorder) {
    for (;;) {
      if (n->mvChildren[0] != nullptr) {
        n = n->mvChildren[0];
      } else if (n->mvChildren[1] != nullptr) {
        n = n->mvChildren[1];
      } else {
        break;
      }
    }
  }
  return n;
}

// For root 1 with children 2 and 3, and 4 and 5 below 2, preorder gives 1 2 4 5 3, inorder 4 2 5 1
// 3 and postorder 4 5 2 3 1.
QRXRegionTreeNode* QRXRegionTreeNode::next(int32_t order) {
  QRXRegionTreeNode* n = this;
  if (order == kInorder) {
    if (n->mvChildren[1] != nullptr) return n->mvChildren[1]->first(kInorder);
    for (QRXRegionTreeNode* p = n->mvParent; p != nullptr; n = p, p = p->mvParent) {
      if (n->mvPosition == 0) return p;
    }
    return nullptr;
  }
  if (order == kPostorder) {
    QRXRegionTreeNode* p = n->mvParent;
    if (p == nullptr) return nullptr;
    if (n->mvPosition == 0 && p->mvChildren[1] != nullptr) return p->mvChildren[1]->first(kPostorder);
    return p;
  }
  if (n->mvChildren[0] != nullptr) return n->mvChildren[0];
  if (n->mvChildren[1] != nullptr) return n->mvChildren[1];
  for (QRXRegionTreeNode* p = n->mvParent; p != nullptr; n = p, p = p->mvParent) {
    if (n->mvPosition == 0 && p->mvChildren[1] != nullptr) return p->mvChildren[1];
  }
  return nullptr;
}

QRXRegionTreeNode* QRXRegionTreeNode::find(int32_t number) {
  // Preorder, without leaving this subtree.
  QRXRegionTreeNode* n = this;
  while (n != nullptr) {
    if (n->mvNumber == number) return n;
    if (n->mvChildren[0] != nullptr) {
      n = n->mvChildren[0];
    } else if (n->mvChildren[1] != nullptr) {
      n = n->mvChildren[1];
    } else {
      for (;;) {
        // Tested before each climb to keep the search in the subtree; next would go on into the
        // rest of the tree.
        if (n == this) return nullptr;
        QRXRegionTreeNode* p = n->mvParent;
        if (n->mvPosition == 0 && p->mvChildren[1] != nullptr) {
          n = p->mvChildren[1];
          break;
        }
        n = p;
      }
    }
  }
  return nullptr;
}

QRXRegionTreeNode* QRXRegionTreeNode::topmost() {
  QRXRegionTreeNode* n = this;
  while (n->mvParent != nullptr) n = n->mvParent;
  return n;
}
