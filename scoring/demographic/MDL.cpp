/*
 * Keeps a clustering model in memory: segments, fields, weights, and the similarity matrices and
 * tables by which values are compared. buildSimilarityMatrices makes a matrix for each categorical
 * or discretized field and a table for each numeric one, applyUserSimilarities overwrites matrix
 * entries with values read from sources, and weightMatrices and foldValueWeights multiply value
 * weights into the matrices. The matrix, table and value weight lists run parallel to the field
 * lists, so an index means the same field in both. Matrices and outlier treatments have to exist
 * before buildValueWeightings, which reads them.
 */
#include "MDL.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "MDLSegment.h"
#include "MDLSimilarity.h"
#include "MDLSimilarityMatrix.h"
#include "MDLTexts.h"
#include "MDLUtilities.h"
#include "MDLValueWeights.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClusteringResult.h"
#include "QRXDataInput.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXNumericField.h"

// The destructor does not run for an object whose constructor throws, so clear() is called before
// the exception goes on. The 100 places are only reserved; mvSegments stays empty.
MDL::MDL(short& status, int32_t resultKind) : mvResultKind(resultKind) {
  status = 0;
  try {
    mvSegments.reserve(100);
  } catch (...) {
    status = -2;
    clear();
    throw;
  }
}

MDL::~MDL() { clear(); }

void MDL::freeWeightings() {
  for (MDLValueWeights* w : mvCategoricalWeights) delete w;
  for (MDLValueWeights* w : mvDiscretizedWeights) delete w;
  for (MDLValueWeights* w : mvNumericWeights) delete w;
  mvCategoricalWeights.clear();
  mvDiscretizedWeights.clear();
  mvNumericWeights.clear();
}

void MDL::freeMatrices() {
  for (MDLSimilarityMatrix* m : mvCategoricalMatrices) delete m;
  for (MDLSimilarityMatrix* m : mvDiscretizedMatrices) delete m;
  mvCategoricalMatrices.clear();
  mvCategoricalMatrixFlags.clear();
  mvDiscretizedMatrices.clear();
  mvNumericTables.clear();
}

// These lists only borrow their fields, so nothing is deleted here.
void MDL::clearFields() {
  mvNumeric.clear();
  mvDiscretized.clear();
  mvCategorical.clear();
  mvSuppNumeric.clear();
  mvSuppDiscretized.clear();
  mvSuppCategorical.clear();
}

// Brings the model back to empty and can be called again, as owned pointers are nulled or dropped
// from their lists once deleted. Weightings, matrices and field lists go while the fields they
// refer to still exist.
void MDL::clear() {
  for (MDLSegment* s : mvSegments) delete s;
  mvSegments.clear();
  // Each list deletes what it holds, so a segment may be in mvSegments or in mvPassSegments but
  // not in both.
  for (MDLSegment* s : mvPassSegments) delete s;
  mvPassSegments.clear();
  mvSegmentCount = 0;
  delete mvGlobalSegment;
  mvGlobalSegment = nullptr;
  freeWeightings();
  freeMatrices();
  clearFields();
  mvCategoricalFieldWeights.clear();
  mvDiscretizedFieldWeights.clear();
  mvNumericFieldWeights.clear();
  mvNumericUnits.clear();
  mvDiscretizedUnits.clear();
  mvNumericTypes.clear();
  mvDiscretizedTypes.clear();
  mvCategoricalTypes.clear();
  mvOutliers.clear();
  mvSimilaritySources.clear();
  mvSimilarityNames.clear();
  mvReferenceValues.clear();
  mvAskedV.clear();
  mvAskedF.clear();
  mvAskedDone.clear();
  mvPairCondorcet.reset();
  mvPairScores.reset();
  mvWeighted = 0;
  mvValueWeighted = 0;
  mvBest = Ranked();
  mvSecond = Ranked();
  mvPmml = QRXDMemData();
  mvContext = nullptr;
  mvTotalRecords = 0;
  mvV6CategoricalMatrices.clear();
  mvV6DiscretizedMatrices.clear();
  // Last: the fields the model pointed to are the result's.
  mvResult.reset();
}

// --- parameters --------------------------------------------------------------------------

short MDL::getFieldWeights(const std::vector<double>*& numeric, const std::vector<double>*& discretized,
                           const std::vector<double>*& categorical) const {
  numeric = &mvNumericFieldWeights;
  discretized = &mvDiscretizedFieldWeights;
  categorical = &mvCategoricalFieldWeights;
  return 0;
}

// The pointers lead into the model, and clear() or another buildValueWeightings() deletes the
// objects listed there. An entry is null where the field has no value weighting.
void MDL::getValueWeightings(const std::vector<MDLValueWeights*>*& numeric,
                             const std::vector<MDLValueWeights*>*& discretized,
                             const std::vector<MDLValueWeights*>*& categorical) const {
  numeric = &mvNumericWeights;
  discretized = &mvDiscretizedWeights;
  categorical = &mvCategoricalWeights;
}

// Kind 1 asks for a numeric field's unit and kind 2 for a discretized field's; another kind is
// reported and gives -1. An index without a unit of its own gets mvUnitDefault, the same fallback
// the build methods use.
double MDL::getDistanceUnit(int32_t kind, int32_t index) const {
  const std::vector<double>* units = kind == 1 ? &mvNumericUnits : kind == 2 ? &mvDiscretizedUnits : nullptr;
  if (units == nullptr) {
    const std::string text = std::to_string(kind);
    qrxDemError(QRX_DEM_MSG_UNIT_KIND, text.c_str());
    return -1.0;
  }
  if (index < 0 || static_cast<size_t>(index) >= units->size()) return mvUnitDefault;
  return (*units)[static_cast<size_t>(index)];
}

double MDL::fieldWeight(MDLFieldGroup group, int32_t i) const {
  if (!mvWeighted) return 1.0;
  const std::vector<double>& w = group == MDL_CATEGORICAL   ? mvCategoricalFieldWeights
                                 : group == MDL_DISCRETIZED ? mvDiscretizedFieldWeights
                                                            : mvNumericFieldWeights;
  return i >= 0 && static_cast<size_t>(i) < w.size() ? w[static_cast<size_t>(i)] : 1.0;
}

// Also null for a matrix that exists but has flag 0; categoricalMatrixOf returns it regardless of
// the flag.
const MDLSimilarityMatrix* MDL::categoricalMatrix(int32_t k) const {
  if (k < 0 || static_cast<size_t>(k) >= mvCategoricalMatrices.size()) return nullptr;
  return mvCategoricalMatrixFlags[static_cast<size_t>(k)] ? mvCategoricalMatrices[static_cast<size_t>(k)] : nullptr;
}

const MDLSimilarityMatrix* MDL::categoricalMatrixOf(int32_t k) const {
  if (k < 0 || static_cast<size_t>(k) >= mvCategoricalMatrices.size()) return nullptr;
  return mvCategoricalMatrices[static_cast<size_t>(k)];
}

const MDLSimilarityMatrix* MDL::discretizedMatrix(int32_t k) const {
  if (k < 0 || static_cast<size_t>(k) >= mvDiscretizedMatrices.size()) return nullptr;
  return mvDiscretizedMatrices[static_cast<size_t>(k)];
}

const double* MDL::numericTable(int32_t k) const {
  if (k < 0 || static_cast<size_t>(k) >= mvNumericTables.size()) return nullptr;
  return mvNumericTables[static_cast<size_t>(k)].get();
}

QRX_OutlierTreatment MDL::numericOutlierTreatment(int32_t k) const {
  if (k < 0 || static_cast<size_t>(k) >= mvOutliers.size()) return QRX_OT_AS_IS;
  return mvOutliers[static_cast<size_t>(k)];
}

// With n = 5 the range is 0 to 6 when outliers are taken as they are, one more bucket on each
// side, and 1 to 5 for the other treatments.
void MDL::bucketRange(int32_t k, int32_t n, int32_t& lo, int32_t& hi) const {
  if (numericOutlierTreatment(k) == QRX_OT_AS_IS) {
    lo = 0;
    hi = n + 1;
  } else {
    lo = 1;
    hi = n;
  }
}

MDLSegment* MDL::getSegment(int32_t i) const {
  return i >= 0 && static_cast<size_t>(i) < mvSegments.size() ? mvSegments[static_cast<size_t>(i)] : nullptr;
}

double MDL::getReferenceValue(int32_t i) const {
  return i >= 0 && static_cast<size_t>(i) < mvReferenceValues.size() ? mvReferenceValues[static_cast<size_t>(i)]
                                                                     : 0.0;
}

// --- matrices and tables ---------------------------------------------------------------------

double MDL::cyclicGauss(double vi, double vj, double u, double cycle) {
  // Moves vj by one cycle up or down when that brings it nearer to vi. With cycle 7, vi 6 and vj 0
  // the plain distance is 6, but vj + 7 is only 1 away, so 6 is compared with 7. A tie keeps vj,
  // and a cycle of 0 or less means no wrapping.
  double w = vj;
  if (cycle > 0.0) {
    const double plain = std::fabs(vi - vj);
    if (std::fabs(vi - (vj + cycle)) < plain) {
      w = vj + cycle;
    } else if (std::fabs(vi - (vj - cycle)) < plain) {
      w = vj - cycle;
    }
  }
  return qrxDemGaussSimilarity(vi, w, u);
}

namespace {

// Warning 3146 for a field with more than 1000 values, noted by the model.
short manyValues(MDL& model, const QRXField* field, int32_t n) {
  if (n <= 1000) return 0;
  char count[16];
  std::snprintf(count, sizeof count, "%d", static_cast<int>(n));
  const char* name = field->getName() != nullptr ? field->getName() : "";
  const short rc = qrxDemWarning(QRX_DEM_MSG_MANY_VALUES, name, count);
  model.noteMessage(QRX_DEM_MSG_MANY_VALUES);
  model.writeStatus(name, count);
  return rc;
}

}  // namespace

short MDL::buildCategoricalMatrices() {
  short status = 0;
  for (MDLSimilarityMatrix* m : mvCategoricalMatrices) delete m;
  mvCategoricalMatrices.clear();
  mvCategoricalMatrixFlags.clear();
  for (QRXField* field : mvCategorical) {
    status = qrxDemWorse(status, manyValues(*this, field, field->getNbValues()));
    std::unique_ptr<MDLSimilarityMatrix> m(new MDLSimilarityMatrix(field));
    // Pushed before release(), so if the vector cannot grow and throws, the unique_ptr still frees
    // the matrix.
    mvCategoricalMatrices.push_back(m.get());
    m.release();  // held there now
    mvCategoricalMatrixFlags.push_back(1);
  }
  return status;
}

short MDL::buildDiscretizedMatrices() {
  short status = 0;
  for (MDLSimilarityMatrix* m : mvDiscretizedMatrices) delete m;
  mvDiscretizedMatrices.clear();
  for (size_t k = 0; k < mvDiscretized.size(); ++k) {
    QRXNumericField* field = mvDiscretized[k];
    std::unique_ptr<QRXArray<double>> values(field->getAllRealValues());
    const int32_t c = values != nullptr ? values->size() : 0;
    status = qrxDemWorse(status, manyValues(*this, field, c));
    std::unique_ptr<MDLSimilarityMatrix> m(new MDLSimilarityMatrix(field));
    const double u = k < mvDiscretizedUnits.size() ? mvDiscretizedUnits[k] : mvUnitDefault;
    const double cycle = field->getCycleLength();
    // The smaller count keeps both the value array and the matrix in range. With n = 3 the pairs
    // put are (1,0), (2,0) and (2,1); the diagonal keeps what the constructor gave it.
    const int32_t n = c < m->size() ? c : m->size();
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < i; ++j) m->put(i, j, cyclicGauss((*values)[i], (*values)[j], u, cycle));
    }
    mvDiscretizedMatrices.push_back(m.get());
    m.release();  // held there now
  }
  return status;
}

short MDL::buildNumericTables() {
  mvNumericTables.clear();
  mvOutliers.clear();
  // The normal table is the same for all fields, so it is computed once and each field's table is
  // derived from it with the field's unit.
  double normal[QRX_DEM_NORMAL_TABLE_SIZE];
  qrxDemNormalTable(normal);
  for (size_t k = 0; k < mvNumeric.size(); ++k) {
    std::unique_ptr<double[]> table(new double[QRX_DEM_TABLE_SIZE]);
    qrxDemFieldTable(normal, k < mvNumericUnits.size() ? mvNumericUnits[k] : mvUnitDefault, table.get());
    mvNumericTables.push_back(std::move(table));
    // Read later by bucketRange and buildValueWeightings; until this has run,
    // numericOutlierTreatment answers QRX_OT_AS_IS for every field.
    mvOutliers.push_back(mvNumeric[k]->getOutlierTreatment());
  }
  return 0;
}

short MDL::buildSimilarityMatrices() {
  short status = buildCategoricalMatrices();
  status = qrxDemWorse(status, buildDiscretizedMatrices());
  return qrxDemWorse(status, buildNumericTables());
}

// The name is copied with its closing zero, so that data() can be used as a C string: a
// three-letter name takes 4 characters and a null name 1. Both lists grow together, and a position
// means the same source in each.
void MDL::addSimilaritySource(const char* fieldName, QRXDataInput* source) {
  mvSimilaritySources.emplace_back(source);
  const char* name = fieldName != nullptr ? fieldName : "";
  mvSimilarityNames.emplace_back(name, name + std::strlen(name) + 1);
}

namespace {

// The index the field gives a value set into it; the field's own value is
// restored afterwards.
int32_t indexOfText(QRXField* field, const char* text) {
  QRXCategoricalField* c = dynamic_cast<QRXCategoricalField*>(field);
  if (c == nullptr || text == nullptr) return -1;
  const char* current = c->getStringValue();
  // Copied before setValue, since the pointer may lead into the field's own storage. The validity
  // is put back after the value, because setting a value may change it.
  const std::string old = current != nullptr ? current : "";
  const int valid = c->isValidValue();
  c->setValue(text);
  const int32_t index = c->getIndexValue();
  c->setValue(old.c_str());
  c->setValidity(valid);
  return index;
}

int32_t indexOfNumber(QRXNumericField* field, double value) {
  double old = 0.0;
  const int valid = field->getRealValueOriginal(old);
  field->setValue(value);
  const int32_t index = field->getIndexValue();
  field->setValue(old);
  field->setValidity(valid);
  return index;
}

}  // namespace

// Each source record names two values and their similarity. The field is looked for among the
// categorical ones first, then the discretized ones. A source is skipped, with the status still 0,
// when its field is in neither list, it does not open, or it has fewer than three columns.
short MDL::applyUserSimilarities() {
  for (size_t s = 0; s < mvSimilaritySources.size(); ++s) {
    QRXDataInput* source = mvSimilaritySources[s].get();
    if (source == nullptr) continue;
    const char* name = mvSimilarityNames[s].data();
    int32_t k = -1;
    MDLSimilarityMatrix* m = nullptr;
    QRXNumericField* numeric = nullptr;
    QRXField* categorical = nullptr;
    if (qrxDemFindField(name, mvCategorical, k) >= 0) {
      categorical = mvCategorical[static_cast<size_t>(k)];
      // A matrix with flag 0 is replaced by a fresh one, so pairs the source does not list start
      // from the constructor's values.
      if (!mvCategoricalMatrixFlags[static_cast<size_t>(k)]) {
        delete mvCategoricalMatrices[static_cast<size_t>(k)];
        mvCategoricalMatrices[static_cast<size_t>(k)] = new MDLSimilarityMatrix(categorical);
        mvCategoricalMatrixFlags[static_cast<size_t>(k)] = 1;
      }
      m = mvCategoricalMatrices[static_cast<size_t>(k)];
    } else if (qrxDemFindField(name, mvDiscretized, k) >= 0) {
      numeric = mvDiscretized[static_cast<size_t>(k)];
      m = mvDiscretizedMatrices[static_cast<size_t>(k)];
    } else {
      continue;
    }
    if (source->open() < 0) continue;
    std::unique_ptr<QRXArray<QRXField*>> columns(source->getFields());
    if (columns == nullptr || columns->size() < 3) {
      source->close();
      continue;
    }
    QRXField* first = (*columns)[0];
    QRXField* second = (*columns)[1];
    QRXField* similarity = (*columns)[2];
    while (source->getNextRecord()) {
      int32_t i1 = -1;
      int32_t i2 = -1;
      if (categorical != nullptr) {
        i1 = indexOfText(categorical, first->getStringValue());
        i2 = indexOfText(categorical, second->getStringValue());
      } else {
        i1 = indexOfNumber(numeric, first->getRealValue());
        i2 = indexOfNumber(numeric, second->getRealValue());
      }
      if (i1 < 0 || i2 < 0) continue;
      const int32_t larger = i1 > i2 ? i1 : i2;
      // Setting a value may give an index beyond the matrix. With size 4 and index 6 the matrix
      // grows to 7, and for a discretized field rows 4 to 6 are computed from the distances as in
      // buildDiscretizedMatrices. If it cannot grow, only this record is dropped.
      if (larger >= m->size()) {
        const int32_t old = m->size();
        if (m->grow(larger + 1) != 0) continue;
        if (numeric != nullptr) {
          std::unique_ptr<QRXArray<double>> values(numeric->getAllRealValues());
          const double u = static_cast<size_t>(k) < mvDiscretizedUnits.size()
                               ? mvDiscretizedUnits[static_cast<size_t>(k)]
                               : mvUnitDefault;
          for (int32_t r = old; r < m->size() && values != nullptr && r < values->size(); ++r) {
            for (int32_t j = 0; j < r; ++j) {
              m->put(r, j, cyclicGauss((*values)[r], (*values)[j], u, numeric->getCycleLength()));
            }
          }
        }
      }
      // Comes after the growth step, so that the user's value replaces a computed one and not the
      // reverse.
      m->put(i1, i2, similarity->getRealValue());
    }
    source->close();
  }
  prepareScoring();
  return 0;
}

int32_t MDL::weightMatrices() {
  // Multiplies each similarity by the weight of the value with the smaller index, k: 0.5 with w(k)
  // = 3 becomes 1.5. The product stays in the matrix, so a second call would weight it twice. A
  // matrix without weights stays unchanged.
  auto weigh = [](MDLSimilarityMatrix* m, const MDLValueWeights* w) {
    if (m == nullptr || w == nullptr) return;
    for (int32_t j = 0; j < m->size(); ++j) {
      for (int32_t k = 0; k <= j; ++k) {
        const double e = m->at(j, k);
        if (e != 0.0) m->put(j, k, e * w->w(k));
      }
    }
  };
  for (size_t i = 0; i < mvCategoricalMatrices.size(); ++i) {
    if (mvCategoricalMatrixFlags[i] == 1) {
      weigh(mvCategoricalMatrices[i], i < mvCategoricalWeights.size() ? mvCategoricalWeights[i] : nullptr);
    }
  }
  for (size_t i = 0; i < mvDiscretizedMatrices.size(); ++i) {
    weigh(mvDiscretizedMatrices[i], i < mvDiscretizedWeights.size() ? mvDiscretizedWeights[i] : nullptr);
  }
  prepareScoring();
  return static_cast<int32_t>(mvDiscretizedMatrices.size());
}

// --- value weightings ------------------------------------------------------------------------

short MDL::buildValueWeightings() {
  freeWeightings();
  const int adjust = mvResultKind == 0 || mvVersion < QRX_DEM_V61;
  // For the two types tested here the field weight is divided by the number of buckets: 1.0 with 4
  // buckets becomes 0.25. A short list is first filled up with 1.0, and a count of 0 divides by 1.
  // The stored weight itself changes, so another run on the same weights divides again.
  auto scaleWeight = [&](std::vector<double>& weights, size_t i, int32_t type, int32_t n) {
    if (!adjust || (type != QRX_WT_COMP_INFO && type != QRX_WT_COMP_PROB)) return;
    if (weights.size() <= i) weights.resize(i + 1, 1.0);
    weights[i] *= 1.0 / (n > 0 ? n : 1);
  };
  const QRXDiscreteStatistics noDiscrete;
  const QRXContinuousStatistics noContinuous;
  for (size_t i = 0; i < mvCategorical.size(); ++i) {
    const int32_t t = i < mvCategoricalTypes.size() ? mvCategoricalTypes[i] : 0;
    if (t == QRX_WT_NONE) {
      // A null keeps the list parallel to the fields; without it later weights would shift to the
      // wrong field.
      mvCategoricalWeights.push_back(nullptr);
      continue;
    }
    const QRXDiscreteStatistics* st = mvCategorical[i]->getDiscrStatistics();
    const QRXDiscreteStatistics& population = st != nullptr ? *st : noDiscrete;
    mvCategoricalWeights.push_back(
        new MDLValueWeights(this, population, static_cast<QRX_WeightingType>(t), static_cast<int32_t>(i)));
    scaleWeight(mvCategoricalFieldWeights, i, t, population.getNumberOfBuckets());
  }
  for (size_t i = 0; i < mvDiscretized.size(); ++i) {
    const int32_t t = i < mvDiscretizedTypes.size() ? mvDiscretizedTypes[i] : 0;
    if (t == QRX_WT_NONE) {
      mvDiscretizedWeights.push_back(nullptr);
      continue;
    }
    const QRXDiscreteStatistics* st = mvDiscretized[i]->getDiscrStatistics();
    const QRXDiscreteStatistics& population = st != nullptr ? *st : noDiscrete;
    // discretizedMatrix gives null while the matrices are not built, so buildDiscretizedMatrices
    // has to come first for the weights to see the similarities.
    mvDiscretizedWeights.push_back(new MDLValueWeights(
        this, i < mvDiscretizedUnits.size() ? mvDiscretizedUnits[i] : mvUnitDefault, population, mvDiscretized[i],
        static_cast<QRX_WeightingType>(t), discretizedMatrix(static_cast<int32_t>(i))));
    scaleWeight(mvDiscretizedFieldWeights, i, t, population.getNumberOfBuckets());
  }
  mvNumericWeights.reserve(mvNumeric.size() > 2 ? mvNumeric.size() : 2);
  for (size_t i = 0; i < mvNumeric.size(); ++i) {
    const int32_t t = i < mvNumericTypes.size() ? mvNumericTypes[i] : 0;
    if (t == QRX_WT_NONE) {
      mvNumericWeights.push_back(nullptr);
      continue;
    }
    const int32_t k = static_cast<int32_t>(i);
    const int asIs = numericOutlierTreatment(k) == QRX_OT_AS_IS;
    const QRXContinuousStatistics* st = mvNumeric[i]->getContStatistics();
    const QRXContinuousStatistics& population = st != nullptr ? *st : noContinuous;
    mvNumericWeights.push_back(new MDLValueWeights(this, i < mvNumericUnits.size() ? mvNumericUnits[i] : mvUnitDefault,
                                                   population, static_cast<QRX_WeightingType>(t), k, asIs ? 0 : 1,
                                                   asIs ? 1 : 0));
    scaleWeight(mvNumericFieldWeights, i, t, population.getNumberOfBuckets());
  }
  return 0;
}

// Takes the square root of each value's weight because an entry belongs to two values: with
// weights 4 and 9 the similarity of the pair is multiplied by 2 and by 3, thus by 6. The entries
// themselves change, as in weightMatrices, but prepareScoring is not called here.
short MDL::foldValueWeights() {
  auto fold = [](MDLSimilarityMatrix* m, const MDLValueWeights* w) {
    if (m == nullptr || w == nullptr) return;
    for (int32_t j = 0; j < m->size(); ++j) {
      const double wj = w->w(j);
      double factor = 0.0;
      // For logarithmic weights the factor is the root of log(w): a w of e gives 1, and a w above
      // 0 and up to 1 gives 0, so that value's similarities vanish. A weight of exactly 0 is
      // passed over and leaves its row and column unscaled.
      if (w->usesLog()) {
        if (wj == 0.0) continue;
        const double l = std::log(wj);
        factor = l > 0.0 ? std::sqrt(l) : 0.0;
      } else {
        factor = std::sqrt(wj);
      }
      m->scaleRowAndColumn(j, factor);
    }
  };
  for (size_t i = 0; i < mvCategoricalMatrices.size() && i < mvCategoricalWeights.size(); ++i) {
    fold(mvCategoricalMatrices[i], mvCategoricalWeights[i]);
  }
  for (size_t i = 0; i < mvDiscretizedMatrices.size() && i < mvDiscretizedWeights.size(); ++i) {
    fold(mvDiscretizedMatrices[i], mvDiscretizedWeights[i]);
  }
  return 0;
}

// Covers categorical matrices with flag 0 as well, since the flags are not asked.
void MDL::prepareRows() {
  for (MDLSimilarityMatrix* m : mvCategoricalMatrices) {
    if (m != nullptr) m->prepareRows();
  }
  for (MDLSimilarityMatrix* m : mvDiscretizedMatrices) {
    if (m != nullptr) m->prepareRows();
  }
}
