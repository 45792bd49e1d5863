/*
 * Rebuilds a stored prediction result as a tree of regions plus a list of centers, and computes
 * the value of one record from them. The engine matches the model's inputs by name to offsets in
 * the result's vectors. With that layout the predictor sets the quantile regions apart, grows the
 * tree from the root by parent names and fills each region, deleting the result regions as it
 * takes their data. Prediction then works on the record state held in the model, answering from a
 * constant leaf or from the weighted sum over the centers.
 */
#include "QRXRBFPredictor.h"

#include <cfloat>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "QRXCategoricalField.h"
#include "QRXDDataSample.h"
#include "QRXDPredictionResult.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXRBFModel.h"
#include "QRXRBFRegion.h"
#include "QRXRBFStatistics.h"
#include "QRXRBFTexts.h"

using namespace qrxrbf;

namespace {

// The leading integer of a region name or parent name; 0 for none.
int32_t idOf(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
  // first.
  if (*text == '+') ++text;
  int64_t v = 0;
  const char* end = text + std::strlen(text);
  // Text without a leading number gives 0, and so does one beyond 64 bits; only values between the
  // 32-bit and 64-bit limits are clamped below. Characters after the digits are ignored, so "12a"
  // gives 12.
  if (std::from_chars(text, end, v).ec != std::errc()) return 0;
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// A negative offset or one past the end reads as 0. The vector itself must not be null, which
// copyInto checks beforehand.
double entryOf(const QRXArray<double>* v, int32_t k) { return k >= 0 && k < v->size() ? (*v)[k] : 0.0; }

// Copies a result vector into the model's dimension order; entries the
// result does not have stay 0.
void copyInto(QRXArray<double>& to, const QRXArray<double>* from, const QRXRBFModel& model,
              const QRXRBFVectorLayout& layout) {
  if (from == nullptr) return;
  const int32_t numeric = model.getNbContinuous() + model.getNbDiscreteNumeric();
  for (int32_t d = 0; d < numeric; ++d) to[d] = entryOf(from, layout.offsets[static_cast<size_t>(d)]);
  for (int32_t m = 0; m < model.getNbCategorical(); ++m) {
    const int32_t offset = layout.offsets[static_cast<size_t>(numeric + m)];
    const int32_t blockEnd = layout.blockEnds[static_cast<size_t>(m)];
    // The block end keeps a field with fewer categories in the result from reading its neighbour's
    // entries. With offset 5, block end 8 and 4 model categories, entries 5, 6 and 7 are copied
    // and the fourth category gets 0.
    const int32_t end = blockEnd >= 0 ? blockEnd : from->size();
    const int32_t first = model.getFirstDimension(m);
    for (int32_t t = 0; t < model.getNbCategories(m); ++t) {
      to[first + t] = offset + t < end ? entryOf(from, offset + t) : 0.0;
    }
  }
}

// Regions of these two types have a weight that is multiplied by a basis value, so they go into
// the center list. Constant regions are handled apart.
int isCenterType(QRX_RegionType t) { return t == QRX_RGT_BRANCH1 || t == QRX_RGT_LEAF; }

short treeError() { return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgRegionTree); }

// Position of the field named like field in the list; -1.
template <class F>
int32_t positionByName(const QRXArray<F*>* list, const QRXField* field) {
  // A field without a name matches nothing. With duplicate names the first position wins.
  const char* name = field->getName();
  for (int32_t i = 0; name != nullptr && list != nullptr && i < list->size(); ++i) {
    const F* f = (*list)[i];
    if (f != nullptr && f->getName() != nullptr && std::strcmp(f->getName(), name) == 0) return i;
  }
  return -1;
}

// A vector as a list of doubles; empty for none.
std::vector<double> valuesOf(const QRXArray<double>* a) {
  std::vector<double> v;
  for (int32_t i = 0; a != nullptr && i < a->size(); ++i) v.push_back((*a)[i]);
  return v;
}

// The entries of list at the positions (null where a position is -1).
template <class T>
QRXArray<T*> picked(const QRXArray<T*>* list, const std::vector<int32_t>& at) {
  QRXArray<T*> out(nullptr, at.empty() ? 2 : static_cast<int32_t>(at.size()));
  // Adding null instead of skipping keeps entry i of the output in line with entry i of the
  // position list.
  for (int32_t k : at) out.addAsLast(list != nullptr && k >= 0 && k < list->size() ? (*list)[k] : nullptr);
  return out;
}

// Percentages of the quantiles a version 2.0 result was built with.
const double kVersion20Quantiles[] = {2, 10, 25, 50, 75, 90, 98};

}  // namespace

// --- region lists ------------------------------------------------------------------------

int qrxRBFFindRegionByParent(int32_t number, const QRXArray<QRXDRegion*>* regions, QRXDRegion*& region,
                             int32_t& index) {
  // Takes the first match in list order, so repeated calls with removal in between hand out the
  // children of one parent in the order of the result.
  for (int32_t i = 0; regions != nullptr && i < regions->size(); ++i) {
    if (idOf((*regions)[i]->getParentName()) == number) {
      region = (*regions)[i];
      index = i;
      return 1;
    }
  }
  region = nullptr;
  index = -1;
  return 0;
}

// Takes the region off the list without deleting it; the caller has to delete it. When no region
// names this parent, region is null and the tree error is returned.
short qrxRBFRemoveRegionByParent(int32_t number, QRXArray<QRXDRegion*>* regions, QRXDRegion*& region) {
  int32_t index = -1;
  if (!qrxRBFFindRegionByParent(number, regions, region, index)) return treeError();
  regions->removeAtPosition(index);
  return 0;
}

// --- predictor ----------------------------------------------------------------------------

QRXRBFPredictor::QRXRBFPredictor(short& status, QRXRBFModel* model, QRXDPredictionResult* result,
                                 const QRXRBFVectorLayout& layout)
    : QRXRBFPredictor(model) {
  // The object exists even when build fails halfway, so the creator must look at status and still
  // delete it.
  status = build(result, layout);
}

QRXRBFPredictor::~QRXRBFPredictor() {
  // Quantile regions never become tree nodes, so they are deleted separately from the tree.
  for (QRXRBFRegion* r : mvQuantileRegions) delete r;
  delete mvRoot;
  delete mvCenters;
}

short QRXRBFPredictor::build(QRXDPredictionResult* result, const QRXRBFVectorLayout& layout) {
  QRXArray<QRXDRegion*> pending(nullptr, 2);
  std::vector<QRXDRegion*> quantileRegions;
  const int32_t count = result->getNbOfPartitions();
  for (int32_t i = 0; i < count; ++i) {
    QRXDRegion* r = result->getRegion(i);
    if (r->getRegionType() == QRX_RGT_QUANTILE) {
      quantileRegions.push_back(r);
    } else {
      pending.addAsLast(r);
    }
  }
  mvCenters = new QRXArray<QRXRBFRegion*>(nullptr, count);
  // Must run before any region is loaded: loadRegionStats, also used by takeQuantiles, picks
  // statistics through the positions mapped here.
  mapStatistics(result);
  // Switching the flag off also keeps takeQuantiles from being called with an empty list, whose
  // first region it may read.
  if (mvModel->wantsQuantiles() && quantileRegions.empty()) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, kMsgNoQuantileRegions);
    mvModel->setWantsQuantiles(0);
  }
  if (mvModel->wantsQuantiles()) {
    takeQuantiles(result, quantileRegions);
  } else {
    for (QRXDRegion* r : quantileRegions) delete r;
  }

  // The region naming no parent (parentName "0") is the root, always 1.
  QRXDRegion* rootResult = nullptr;
  // idOf also gives 0 for an absent or non-numeric parent name, so such a region counts as a root
  // candidate too. Without any candidate the build ends with the tree error.
  const short rooted = qrxRBFRemoveRegionByParent(0, &pending, rootResult);
  if (rooted < 0) return rooted;
  // The root's own name is not read. Its children are found only if they name 1 as their parent.
  mvRoot = QRXRegionTreeNode::make(1, new QRXRBFRegion(1, -1, mvModel));
  mvRootRegion = mvRoot->getRegion();
  // In version 2.0 results the mean is the root's score. predict subtracts it for constant leaves,
  // so it has to be in the model before the first record.
  if (result->getVersion() == 2.0) mvModel->setMeanPredictedValue(rootResult->getScore());
  if (isCenterType(rootResult->getRegionType())) {
    mvRootRegion->setCenterIndex(0);
    mvRootRegion->setWeight(rootResult->getWeight());
    mvCenters->addAsLast(mvRootRegion);
  }
  copyInto(mvRootRegion->getCenter(), rootResult->centersOrNull(), *mvModel, layout);
  copyInto(mvRootRegion->getDistanceUnits(), rootResult->variancesOrNull(), *mvModel, layout);
  copyInto(mvRootRegion->getDirection(), rootResult->coVariancesOrNull(), *mvModel, layout);
  loadRegionStats(mvRootRegion, rootResult);
  delete rootResult;

  // Counts the remaining regions per parent ID, so the search below needs one lookup per leaf
  // instead of a scan of the pending list. Each removal must lower the count.
  std::unordered_map<int32_t, int32_t> childrenNamed;
  for (int32_t i = 0; i < pending.size(); ++i) ++childrenNamed[idOf(pending[i]->getParentName())];
  while (pending.size() > 0) {
    // The first leaf in preorder that some remaining region names.
    QRXRegionTreeNode* parent = nullptr;
    // Only leaves qualify, so a node is split once at most. If regions 2 and 3 name parent 1 and
    // regions 4 and 5 name parent 2, the first round splits 1 and the second, starting again at
    // the root, splits 2.
    for (QRXRegionTreeNode* n = mvRoot; n != nullptr; n = n->next(QRXRegionTreeNode::kPreorder)) {
      if (!n->isLeaf()) continue;
      const auto named = childrenNamed.find(n->getRegion()->getID());
      if (named != childrenNamed.end() && named->second > 0) {
        parent = n;
        break;
      }
    }
    // Regions are left but no leaf is their parent: they name an unknown ID, or are a third child
    // of a node already split. Without this exit the loop could not go on.
    if (parent == nullptr) return treeError();
    const int32_t parentID = parent->getRegion()->getID();
    // A split has exactly two children, the earlier one in the result at position 0. A parent
    // named only once fails at the second removal.
    for (int32_t position = 0; position < 2; ++position) {
      QRXDRegion* taken = nullptr;
      const short removed = qrxRBFRemoveRegionByParent(parentID, &pending, taken);
      if (removed < 0) return removed;
      --childrenNamed[parentID];
      const int32_t id = idOf(taken->getName());
      QRXRegionTreeNode* child = QRXRegionTreeNode::make(id, new QRXRBFRegion(id, -1, mvModel));
      parent->addChild(position, child);
      QRXRBFRegion* region = child->getRegion();
      const QRX_RegionType type = taken->getRegionType();
      if (isCenterType(type)) {
        // The index is the position addAsLast is about to fill, so it has to be read before the
        // region is added.
        region->setCenterIndex(mvCenters->size());
        region->setWeight(taken->getWeight());
        mvCenters->addAsLast(region);
      } else if (type == QRX_RGT_CONSTANT) {
        // A constant region's weight is its predicted value itself. It stays out of the center
        // list, and the flag makes predict look for the record's leaf first.
        region->setConstant(1);
        region->setWeight(taken->getWeight());
        mvConstantRegions = 1;
      }
      copyInto(region->getCenter(), taken->centersOrNull(), *mvModel, layout);
      copyInto(region->getDistanceUnits(), taken->variancesOrNull(), *mvModel, layout);
      copyInto(region->getDirection(), taken->coVariancesOrNull(), *mvModel, layout);
      loadRegionStats(region, taken);
      mvRegionCounter = id > mvRegionCounter ? id : mvRegionCounter;
      delete taken;
    }
  }

  // The model keeps a pointer into the root region, so it is valid only as long as this tree
  // exists.
  mvModel->setDefaultDistanceUnits(&mvRootRegion->getDistanceUnits());
  // Runs once all vectors and weights are loaded. Quantile regions are not reached, as they are
  // outside the tree.
  for (QRXRegionTreeNode* n = mvRoot; n != nullptr; n = n->next(QRXRegionTreeNode::kPreorder)) {
    n->getRegion()->prepareForScoring();
  }
  return 0;
}

void QRXRBFPredictor::mapStatistics(const QRXDPredictionResult* result) {
  mvStatsContinuous.clear();
  mvStatsDiscrete.clear();
  const QRXRBFModel& m = *mvModel;
  const QRXArray<QRXNumericField*>* continuous = result->getContinuousFields();
  const QRXArray<QRXField*>* discrete = result->getDiscreteFields();
  // Active inputs come before supplementary fields, here and in the discrete groups. The region's
  // statistics are loaded in this order, so the two must not drift apart.
  for (const QRXArray<QRXNumericField*>* group : {m.getContinuousFields(), m.getSuppContinuousFields()}) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) {
      mvStatsContinuous.push_back(positionByName(continuous, (*group)[i]));
    }
  }
  // Discrete numeric and categorical fields sit in different array types in the model but share
  // one discrete list in the result, hence the generic parameter.
  auto mapDiscrete = [&](const auto* group) {
    for (int32_t i = 0; group != nullptr && i < group->size(); ++i) {
      mvStatsDiscrete.push_back(positionByName(discrete, (*group)[i]));
    }
  };
  mapDiscrete(m.getDiscreteNumericFields());
  mapDiscrete(m.getCategoricalFields());
  mapDiscrete(m.getSuppDiscreteNumericFields());
  mapDiscrete(m.getSuppCategoricalFields());
}

void QRXRBFPredictor::loadRegionStats(QRXRBFRegion* region, const QRXDRegion* from) const {
  QRXRBFRegionStats* stats = region->getStats();
  // Statistics are taken over in test mode only; in the other modes the region's stay as they are.
  if (stats == nullptr || mvModel->getMode() != QRXRBFModel::kTest) return;
  // The result region's statistics follow the result's field lists; the
  // region's follow the model's groups.
  const QRXArray<QRXContinuousStatistics*> continuous = picked(from->getContinuousStatistics(), mvStatsContinuous);
  const QRXArray<QRXDiscreteStatistics*> discrete = picked(from->getDiscreteStatistics(), mvStatsDiscrete);
  stats->loadFrom(&continuous, &discrete);
}

void QRXRBFPredictor::takeQuantiles(const QRXDPredictionResult* result, const std::vector<QRXDRegion*>& regions) {
  mvGivenPercentages.clear();
  mvQuantilePercentages.clear();
  mvQuantileBoundaries.clear();
  mvBoundaryCopy.clear();
  // The version 2.0 branch reads the first region, so the list must not be empty.
  if (result->getVersion() == 2.0) {
    // That version keeps the percentages, the boundaries and their copy in
    // the first quantile region's vectors.
    mvGivenPercentages.assign(std::begin(kVersion20Quantiles), std::end(kVersion20Quantiles));
    mvQuantilePercentages = valuesOf(regions.front()->centersOrNull());
    mvBoundaryCopy = valuesOf(regions.front()->variancesOrNull());
    mvQuantileBoundaries = valuesOf(regions.front()->coVariancesOrNull());
  } else if (result->getVersion() >= 6.1) {
    // From 6.1 on the result itself holds the lists, and the boundary copy stays empty. Versions
    // before that, other than 2.0, leave all four lists empty.
    mvGivenPercentages = valuesOf(result->getOriginalQuantiles());
    mvQuantilePercentages = valuesOf(result->getQuantileLabels());
    mvQuantileBoundaries = valuesOf(result->getQuantiles());
  }
  parseQuantileSpec();
  for (QRXRBFRegion* r : mvQuantileRegions) delete r;
  mvQuantileRegions.clear();
  for (QRXDRegion* from : regions) {
    // The unique_ptr frees the region if loading or push_back throws; once the vector holds it,
    // ownership is released.
    std::unique_ptr<QRXRBFRegion> region(new QRXRBFRegion(nextRegionID(), -1, mvModel));
    region->setWeight(from->getWeight());
    loadRegionStats(region.get(), from);
    mvQuantileRegions.push_back(region.get());
    region.release();  // held there now
    delete from;
  }
}

double QRXRBFPredictor::predict(int& made, double& smallestDistance) {
  made = 1;
  // Must come first, because the present dimensions, the leaf search and the basis values all
  // depend on the current record.
  mvModel->readRecord();
  const int32_t total = mvModel->getNbDimensions();
  // A model without dimensions predicts nothing rather than 0/0.
  if (total <= 0 || mvRoot == nullptr ||
      static_cast<double>(mvModel->getPresentDimensions()) / static_cast<double>(total) < 0.25) {
    // Fewer than a quarter of the dimensions are present: of 20, 4 give 0.2 and end here, while 5
    // give 0.25 and go on. The extreme values are only markers, so callers must check made.
    made = 0;
    smallestDistance = DBL_MAX;
    return -DBL_MAX;
  }
  if (mvConstantRegions) {
    const QRXRBFRegion* leaf = mvRoot->findLeaf();
    if (leaf != nullptr && leaf->isConstant()) {
      smallestDistance = 0;
      // The value is returned relative to the mean: a weight of 12.5 with a mean of 10 gives 2.5.
      return leaf->getWeight() - mvModel->getMeanPredictedValue();
    }
  }
  double sum = 0;
  // Without centers the sum stays 0 and the distance DBL_MAX, yet made is still 1.
  smallestDistance = DBL_MAX;
  QRXRBFRegion* const* centers = mvCenters->array();
  const int32_t n = mvCenters->size();
  for (int32_t i = 0; i < n; ++i) {
    double distance = 0;
    // basisValue also sets distance, which the next line compares. Basis values 0.5 and 0.2 with
    // weights 4 and -3 add up to 2 - 0.6 = 1.4.
    sum += centers[i]->basisValue(distance) * centers[i]->getWeight();
    if (distance < smallestDistance) smallestDistance = distance;
  }
  return sum;
}

// --- engine -------------------------------------------------------------------------------

QRXRBFEngine::~QRXRBFEngine() {
  delete mvPredictor;
  delete mvSample;
  deleteOutputFields();
}

short QRXRBFEngine::setupFromResult(QRXDPredictionResult* result) {
  QRXRBFModel& model = *mvModel;
  model.setPhase(kPhaseBuilding);
  model.reportStatus();
  if (result == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgUnreadable);

  // Offsets are appended as continuous, discrete numeric, then one per categorical field, the
  // order in which copyInto indexes them. Changing the order of the loops would mix up the fields.
  QRXRBFVectorLayout layout;
  const QRXArray<QRXNumericField*>* continuous = result->getContinuousFields();
  const QRXArray<QRXFieldResIndicator>* continuousOffsets = result->getContFieldIndicators();
  const QRXArray<QRXField*>* discrete = result->getDiscreteFields();
  const QRXArray<QRXFieldResIndicator>* discreteOffsets = result->getDiscFieldIndicators();
  // An input the result does not know, or a result without offsets, stops the setup with the
  // field's name instead of being treated as zeros.
  auto missing = [](const QRXField* f) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, kMsgUnreadable, f->getName() != nullptr ? f->getName() : "");
  };
  for (int32_t i = 0; i < model.getNbContinuous(); ++i) {
    const QRXField* f = (*model.getContinuousFields())[i];
    const int32_t at = positionByName(continuous, f);
    if (at < 0 || continuousOffsets == nullptr) return missing(f);
    layout.offsets.push_back((*continuousOffsets)[at]);
  }
  for (int32_t j = 0; j < model.getNbDiscreteNumeric(); ++j) {
    const QRXField* f = (*model.getDiscreteNumericFields())[j];
    const int32_t at = positionByName(discrete, f);
    if (at < 0 || discreteOffsets == nullptr) return missing(f);
    layout.offsets.push_back((*discreteOffsets)[at]);
  }
  for (int32_t m = 0; m < model.getNbCategorical(); ++m) {
    const QRXField* f = (*model.getCategoricalFields())[m];
    const int32_t at = positionByName(discrete, f);
    if (at < 0 || discreteOffsets == nullptr) return missing(f);
    // For offsets 4, 7 and -1, the block of the first field ends at 7 and that of the second is
    // marked -1, which copyInto reads as the end of the vector.
    layout.offsets.push_back((*discreteOffsets)[at]);
    // The block runs to the next field's offset; after the last field, or
    // before a non-input, to the end of the vector.
    layout.blockEnds.push_back(at + 1 < discreteOffsets->size() && (*discreteOffsets)[at + 1] >= 0
                                   ? (*discreteOffsets)[at + 1]
                                   : -1);
  }

  // A repeated setup drops the earlier tree together with its regions, so pointers into it must
  // not be kept.
  delete mvPredictor;
  short status = 0;
  mvPredictor = new QRXRBFPredictor(status, mvModel, result, layout);
  // After a negative status the incomplete predictor stays in place until the next setup or the
  // destructor, so it must not be used for scoring.
  return status < 0 ? status : 0;
}
