// Reading a demographic model from a clustering result and preparing it for
// scoring: field groups, comparison parameters, matrices, weightings,
// segments, the global segment and the quality references.
#include <cmath>
#include <cstring>
#include <locale>
#include <memory>
#include <string>

#include "MDL.h"
#include "MDLSegment.h"
#include "MDLSimilarityMatrix.h"
#include "MDLTexts.h"
#include "MDLUtilities.h"
#include "MDLV6Convert.h"
#include "MDLValueWeights.h"
#include "QRXContinuousStatistics.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDClusteringResult.h"
#include "QRXDataInput.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"

namespace {

// The position of the field with the name in the result's list, or -1.
template <class F>
int32_t positionIn(const QRXArray<F*>* fields, const char* name) {
  // The first match wins, and null entries or fields without a name are passed over. The position
  // counts all fields of the list, supplementary ones included; activeBefore turns it into an
  // index for the arrays of active fields.
  if (fields == nullptr || name == nullptr) return -1;
  for (int32_t i = 0; i < fields->size(); ++i) {
    const F* f = (*fields)[i];
    if (f != nullptr && f->getName() != nullptr && std::strcmp(f->getName(), name) == 0) return i;
  }
  return -1;
}

// The number of active fields before position p (the index of the
// result's per-field arrays, which hold the active fields in order).
int32_t activeBefore(const QRXArray<QRXFieldResIndicator>* indicators, int32_t p) {
  int32_t n = 0;
  // Without indicators every field counts as active. With the fields active, supplementary,
  // active, the one at position 2 has one active field before it, so its values stand at index 1.
  for (int32_t i = 0; i < p; ++i) n += indicators == nullptr || (*indicators)[i] >= 0;
  return n;
}

// Gives an empty text instead of null, so the result can go straight into strcmp or a message.
const char* nameOf(const QRXField* f) { return f != nullptr && f->getName() != nullptr ? f->getName() : ""; }

// A cluster's statistics at the positions; a list shorter than the fields
// gives empty statistics, never a read past its end.
template <class S>
std::vector<const S*> pick(const QRXArray<S*>* list, const std::vector<int32_t>& at) {
  std::vector<const S*> out;
  // Entry i of the output belongs to entry i of the positions. A position of -1, as positionIn
  // gives for a field it did not find, becomes null, so the lists stay aligned with the fields.
  for (int32_t p : at) out.push_back(list != nullptr && p >= 0 && p < list->size() ? (*list)[p] : nullptr);
  return out;
}

}  // namespace

// Reads the PMML, prepares the model from it and then readies it for scoring. The result is handed
// out through the reference and not kept in mvResult, unlike in loadV6Result; it can be set even
// when the status is an error, so the caller has to look at both.
short MDL::loadModel(const QRXDMemData& pmml, const QRXLangContext* context, QRXDClusteringResult*& result) {
  mvPmml = pmml;
  mvContext = context;
  short status = readResult(result);
  if (status < 0) return status;
  status = qrxDemWorse(status, prepareFromResult(*result));
  if (status < 0) return status;
  mvAlpha = result->getSimThreshold();
  computeReferenceValues();
  prepareScoring();
  return status;
}

short MDL::readResult(QRXDClusteringResult*& result) {
  if (mvResultKind == 0) return readStatistics(result);
  // The result is held until it is handed out: a read that runs out of
  // memory part-way frees it.
  std::unique_ptr<QRXDClusteringResult> made;
  // The steps sit in a lambda so that each early return still passes through the release below.
  // Their order matters: splitFields fills the field groups that the matrices, units and weights
  // are matched against, and mvVersion has to be set before takeWeights looks at it.
  const auto read = [&]() -> short {
    const bool fromV6 = !mvV6Path.empty();
    std::unique_ptr<QRXDemV6File> v6;
    short status = 0;
    if (fromV6) {
      // A file that cannot be opened is a stream in error for the reader,
      // which says so with the path.
      v6.reset(new QRXDemV6File(mvV6Path.c_str()));
      // Numbers in the text use a decimal point, so the stream must not follow a global locale
      // with a comma.
      v6->imbue(std::locale::classic());
      made.reset(new QRXDClusteringResult(status, *v6, mvV6Path.c_str()));
      if (status < 0) return status;
      // One character after the result's own text is dropped, so that the similarity section can
      // be read line by line from its count.
      v6->ignore(1, '\n');
    } else {
      made.reset(new QRXDClusteringResult());
      status = made->loadResults(mvPmml, mvContext);
    }
    if (status < 0) return status;
    mvVersion = made->getVersion();
    // For results up to and including this version, outliers of the continuous fields are treated
    // as missing, and a warning says that the model is old.
    if (mvVersion <= QRX_DEM_V61) {
      QRXArray<QRXNumericField*>* continuous = made->getContinuousFields();
      for (int32_t i = 0; continuous != nullptr && i < continuous->size(); ++i) {
        if ((*continuous)[i] != nullptr) (*continuous)[i]->setOutlierTreatment(QRX_OT_AS_MISSING);
      }
      status = qrxDemWorse(status, qrxDemWarning(QRX_DEM_MSG_OLD_VERSION));
    }
    status = qrxDemWorse(status, splitFields(*made));
    // Has to follow splitFields, as the blocks are matched by name to the groups and their number
    // is checked against the group sizes.
    if (fromV6 && mvVersion >= QRX_DEM_V62) {
      readV6Matrices(*v6);
      // The matrices end where the text ends, or where a stream swallowed
      // the exhaustion of a number it read.
      QRXMsg::checkStream(*v6);
    }
    status = qrxDemWorse(status, takeUnits(*made, fromV6 ? 1 : 0));
    if (status < 0) return status;
    return qrxDemWorse(status, takeWeights(*made));
  };
  const short status = read();
  // Released on errors too: a caller can receive a result together with a negative status, and
  // from here on has to free it or pass it on. An exception never gets this far, and then made
  // frees it.
  result = made.release();
  return status;
}


// The source's fields take the statistics of the result of the path. The
// model keeps its own version: the result's tells how old its file is.
short MDL::readStatistics(QRXDClusteringResult*& result) {
  result = nullptr;
  QRXDBasicDescrStatsResult* loaded = nullptr;
  QRX_ResultType type = QRX_RT_NOT_SET;
  short status = QRXDBasicDescrStatsResult::load(mvV6Path.c_str(), loaded, type);
  // Takes over the pointer before the status is checked, so that a failed load frees whatever was
  // made.
  std::unique_ptr<QRXDBasicDescrStatsResult> statistics(loaded);
  if (status < 0) return qrxDemError(QRX_DEM_MSG_STATISTICS);
  // A load without an error that yields nothing means the file is read again as a clustering
  // result in its own right.
  if (statistics == nullptr) {
    statistics.reset(new QRXDClusteringResult(status, mvV6Path.c_str()));
    if (status < 0) return status;
  }
  // Drops warnings from loading; from here the status reflects the version check and the match
  // with the source's fields.
  status = 0;
  if (statistics->getVersion() <= QRX_DEM_V61) {
    QRXArray<QRXNumericField*>* continuous = statistics->getContinuousFields();
    for (int32_t i = 0; continuous != nullptr && i < continuous->size(); ++i) {
      if ((*continuous)[i] != nullptr) (*continuous)[i]->setOutlierTreatment(QRX_OT_AS_MISSING);
    }
    status = qrxDemWarning(QRX_DEM_MSG_OLD_VERSION);
  }
  const QRXArray<QRXField*> fields = namedSourceFields();
  status = qrxDemWorse(status, statistics->checkFieldsForStatistic(&fields));
  // Other kinds of statistics serve the field check and are then freed, with result left null.
  // Ownership moves to the caller only when the cast succeeds, which is why the release below
  // depends on it.
  if (status >= 0) result = dynamic_cast<QRXDClusteringResult*>(statistics.get());
  if (result != nullptr) statistics.release();
  return status;
}

// Active names come first, then supplementary ones, each in its given order. Names the source does
// not know are left out, so the list can be shorter than the names. The pointers still belong to
// the source.
QRXArray<QRXField*> MDL::namedSourceFields() const {
  QRXArray<QRXField*> fields(nullptr, static_cast<int32_t>(mvActiveNames.size() + mvSuppNames.size()) + 1);
  for (const std::vector<std::string>* names : {&mvActiveNames, &mvSuppNames}) {
    for (const std::string& n : *names) {
      QRXField* f = nullptr;
      if (mvSource != nullptr && mvSource->getField(n.c_str(), f) && f != nullptr) fields.addAsLast(f);
    }
  }
  return fields;
}

// Sorts the result's fields into six groups, active and supplementary for each of categorical,
// discretised and numeric, keeping the result's order within a group. The groups borrow the
// result's pointers and are valid only as long as it lives.
short MDL::splitFields(const QRXDClusteringResult& result) {
  clearFields();
  const QRXArray<QRXField*>* discrete = result.getDiscreteFields();
  const QRXArray<QRXFieldResIndicator>* discreteUsage = result.getDiscFieldIndicators();
  for (int32_t i = 0; discrete != nullptr && i < discrete->size(); ++i) {
    QRXField* f = (*discrete)[i];
    if (f == nullptr) continue;
    // A negative indicator marks a supplementary field; without indicators all are active. The
    // index is the position in the result's list, so a null field uses up its indicator as well.
    const bool supplementary = discreteUsage != nullptr && (*discreteUsage)[i] < 0;
    // Discrete fields with numbers as values go to the discretised group, for which distances can
    // be computed; the others are categorical.
    QRXNumericField* numeric = f->getFieldType() == QRX_FT_DISCRETE_NUMERIC ? dynamic_cast<QRXNumericField*>(f) : nullptr;
    if (numeric != nullptr) {
      (supplementary ? mvSuppDiscretized : mvDiscretized).push_back(numeric);
    } else {
      (supplementary ? mvSuppCategorical : mvCategorical).push_back(f);
    }
  }
  const QRXArray<QRXNumericField*>* continuous = result.getContinuousFields();
  const QRXArray<QRXFieldResIndicator>* continuousUsage = result.getContFieldIndicators();
  for (int32_t i = 0; continuous != nullptr && i < continuous->size(); ++i) {
    QRXNumericField* f = (*continuous)[i];
    if (f == nullptr) continue;
    const bool supplementary = continuousUsage != nullptr && (*continuousUsage)[i] < 0;
    (supplementary ? mvSuppNumeric : mvNumeric).push_back(f);
  }
  return 0;
}

// The discretised fields' units are kept by their position among the
// active discretised fields, the numeric ones by the active position.
short MDL::takeUnits(const QRXDClusteringResult& result, int fromV6) {
  short status = 0;
  const QRXArray<double>* discreteUnits = result.getDiscrFieldDistanceUnits();
  const QRXArray<double>* continuousUnits = result.getContFieldDistanceUnits();
  mvUnitDefault = 0.0;
  // Warned about only when there are active fields that need a unit; a purely categorical model
  // has none.
  if (discreteUnits == nullptr && continuousUnits == nullptr && (!mvDiscretized.empty() || !mvNumeric.empty())) {
    status = qrxDemWarning(fromV6 ? QRX_DEM_MSG_NO_UNITS_V6 : QRX_DEM_MSG_NO_UNITS_PMML);
  }
  auto unitOf = [&](QRXNumericField* field, double given) {
    double unit = given;
    // -1 stands for a unit that was not given, and half the standard deviation takes its place: a
    // variance of 16 gives 0.5 * 4 = 2. Without usable statistics the unit becomes 0 and is caught
    // below.
    if (unit == -1.0) {
      int64_t count = 0;
      double mean = 0.0;
      double variance = 0.0;
      unit = field->numericStats(count, mean, variance) && variance > 0.0 ? 0.5 * std::sqrt(variance) : 0.0;
    }
    // A unit that is 0, negative or no number would divide by zero later.
    if (!(unit > 0.0) || !std::isfinite(unit)) {
      unit = 0.001;
      status = qrxDemWorse(status, qrxDemWarning(QRX_DEM_MSG_ZERO_UNIT, nameOf(field)));
    }
    return unit;
  };
  mvDiscretizedUnits.clear();
  for (size_t i = 0; i < mvDiscretized.size(); ++i) {
    if (positionIn(result.getDiscreteFields(), nameOf(mvDiscretized[i])) < 0) {
      return qrxDemError(QRX_DEM_MSG_NO_PARAMETERS, nameOf(mvDiscretized[i]));
    }
    const double given = discreteUnits != nullptr ? (*discreteUnits)[static_cast<int32_t>(i)] : -1.0;
    mvDiscretizedUnits.push_back(unitOf(mvDiscretized[i], given));
  }
  mvNumericUnits.clear();
  for (size_t i = 0; i < mvNumeric.size(); ++i) {
    const int32_t p = positionIn(result.getContinuousFields(), nameOf(mvNumeric[i]));
    if (p < 0) return qrxDemError(QRX_DEM_MSG_NO_PARAMETERS, nameOf(mvNumeric[i]));
    // The units cover active fields alone while p counts supplementary ones too, hence the
    // conversion.
    const int32_t a = activeBefore(result.getContFieldIndicators(), p);
    const double given = continuousUnits != nullptr ? (*continuousUnits)[a] : -1.0;
    mvNumericUnits.push_back(unitOf(mvNumeric[i], given));
  }
  return status;
}

// Both flags and all six lists are reset together, so that a second load does not append to the
// weights of the first.
void MDL::clearWeights() {
  mvWeighted = 0;
  mvValueWeighted = 0;
  mvCategoricalFieldWeights.clear();
  mvDiscretizedFieldWeights.clear();
  mvNumericFieldWeights.clear();
  mvCategoricalTypes.clear();
  mvDiscretizedTypes.clear();
  mvNumericTypes.clear();
}

short MDL::takeWeights(const QRXDClusteringResult& result) {
  clearWeights();
  // Models before 6.1 take their weights from the training settings; a
  // model without them (one read for scoring) is neither weighted nor
  // value-weighted.
  if (mvVersion < QRX_DEM_V61) return mvSettings.empty() ? 0 : buildWeightsFromSettings();
  const QRXArray<QRXField*>* discrete = result.getDiscreteFields();
  const QRXArray<QRXNumericField*>* continuous = result.getContinuousFields();
  // Gives the field's index among the active discrete fields through a. A field the result does
  // not have raises the error here, so the callers below just return.
  auto discretePosition = [&](const QRXField* f, int32_t& a) -> short {
    const int32_t p = positionIn(discrete, nameOf(f));
    if (p < 0) return qrxDemError(QRX_DEM_MSG_NO_PARAMETERS, nameOf(f));
    a = activeBefore(result.getDiscFieldIndicators(), p);
    return 0;
  };
  auto continuousPosition = [&](const QRXField* f, int32_t& a) -> short {
    const int32_t p = positionIn(continuous, nameOf(f));
    if (p < 0) return qrxDemError(QRX_DEM_MSG_NO_PARAMETERS, nameOf(f));
    a = activeBefore(result.getContFieldIndicators(), p);
    return 0;
  };
  int32_t a = 0;
  // One array serves discretised and categorical fields in the result's mixed order. With a
  // categorical field first and a discretised one second, the discretised list takes element 1 and
  // the categorical list element 0.
  if (const QRXArray<double>* w = result.getDiscrFieldWeights()) {
    mvWeighted = 1;
    for (QRXNumericField* f : mvDiscretized) {
      if (discretePosition(f, a) < 0) return -2;
      mvDiscretizedFieldWeights.push_back((*w)[a]);
    }
    for (QRXField* f : mvCategorical) {
      if (discretePosition(f, a) < 0) return -2;
      mvCategoricalFieldWeights.push_back((*w)[a]);
    }
  }
  // Either array alone sets mvWeighted, so the weights of the other group can be empty although
  // the flag is 1. The value weighting types below work the same way.
  if (const QRXArray<double>* w = result.getContFieldWeights()) {
    mvWeighted = 1;
    for (QRXNumericField* f : mvNumeric) {
      if (continuousPosition(f, a) < 0) return -2;
      mvNumericFieldWeights.push_back((*w)[a]);
    }
  }
  if (const QRXArray<QRX_WeightingType>* t = result.getDiscrValueWeightingTypes()) {
    mvValueWeighted = 1;
    for (QRXNumericField* f : mvDiscretized) {
      if (discretePosition(f, a) < 0) return -2;
      mvDiscretizedTypes.push_back((*t)[a]);
    }
    for (QRXField* f : mvCategorical) {
      if (discretePosition(f, a) < 0) return -2;
      mvCategoricalTypes.push_back((*t)[a]);
    }
  }
  if (const QRXArray<QRX_WeightingType>* t = result.getContValueWeightingTypes()) {
    mvValueWeighted = 1;
    for (QRXNumericField* f : mvNumeric) {
      if (continuousPosition(f, a) < 0) return -2;
      mvNumericTypes.push_back((*t)[a]);
    }
  }
  return 0;
}

// Lays the result's tables over the matrices from buildSimilarityMatrices, which has to run first.
// Tables are matched by name against the active groups, so one for a supplementary field is
// ignored.
short MDL::applyResultMatrices(const QRXDClusteringResult& result) {
  const QRXArray<QRXDSymmMatrix<double>*>* tables = result.getCompareTables();
  const QRXArray<QRXField*>* discrete = result.getDiscreteFields();
  if (tables == nullptr || discrete == nullptr) return 0;
  for (int32_t p = 0; p < discrete->size() && p < tables->size(); ++p) {
    const QRXDSymmMatrix<double>* table = (*tables)[p];
    if (table == nullptr) continue;
    const char* name = nameOf((*discrete)[p]);
    int32_t k = -1;
    if (qrxDemFindField(name, mvCategorical, k) >= 0) {
      const size_t i = static_cast<size_t>(k);
      delete mvCategoricalMatrices[i];
      // Null between delete and new: if building the new matrix throws, the slot must not keep a
      // pointer to freed memory.
      mvCategoricalMatrices[i] = nullptr;
      mvCategoricalMatrices[i] = new MDLSimilarityMatrix(*table, mvCategorical[i]);
      mvCategoricalMatrixFlags[i] = 1;
    } else if (qrxDemFindField(name, mvDiscretized, k) >= 0) {
      MDLSimilarityMatrix* m = mvDiscretizedMatrices[static_cast<size_t>(k)];
      // A discretised matrix is not replaced but overwritten as far as both reach: a 3 by 3 table
      // over a matrix of size 5 sets 6 cells of the lower triangle, and the rest keep the computed
      // similarities.
      const int32_t n = table->getNbRows() < m->size() ? table->getNbRows() : m->size();
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j <= i && j < table->getNbCols(); ++j) m->put(i, j, table->getElement(i, j));
      }
    }
  }
  return 0;
}

short MDL::loadSegments(const QRXDClusteringResult& result) {
  const QRXArray<QRXField*>* discrete = result.getDiscreteFields();
  const QRXArray<QRXNumericField*>* continuous = result.getContinuousFields();
  // Positions are looked up once per group, since they are the same for all clusters.
  auto positions = [](const auto* fields, const auto& group) {
    std::vector<int32_t> out;
    for (const auto* f : group) out.push_back(positionIn(fields, nameOf(f)));
    return out;
  };
  const std::vector<int32_t> pNumeric = positions(continuous, mvNumeric);
  const std::vector<int32_t> pDiscretized = positions(discrete, mvDiscretized);
  const std::vector<int32_t> pCategorical = positions(discrete, mvCategorical);
  const std::vector<int32_t> pSuppNumeric = positions(continuous, mvSuppNumeric);
  const std::vector<int32_t> pSuppDiscretized = positions(discrete, mvSuppDiscretized);
  const std::vector<int32_t> pSuppCategorical = positions(discrete, mvSuppCategorical);
  const QRXArray<QRXDCluster*>* clusters = result.getClusters(QRX_CUM_APPLICATION);
  // The model owns its segments through raw pointers; without this loop a second load would leak
  // the earlier ones.
  for (MDLSegment* s : mvSegments) delete s;
  mvSegments.clear();
  for (int32_t c = 0; clusters != nullptr && c < clusters->size(); ++c) {
    const QRXDCluster* cluster = (*clusters)[c];
    if (cluster == nullptr) continue;
    const QRXArray<QRXDiscreteStatistics*>* ds = cluster->getDiscreteStatistics();
    const QRXArray<QRXContinuousStatistics*>* cs = cluster->getContinuousStatistics();
    short status = 0;
    std::unique_ptr<MDLSegment> segment(new MDLSegment(
        status, pick(cs, pNumeric), pick(ds, pDiscretized), pick(ds, pCategorical),
        pick(cs, pSuppNumeric), pick(ds, pSuppDiscretized), pick(ds, pSuppCategorical), mvDiscretized,
        mvSuppDiscretized, mvNumericUnits, mvDiscretizedUnits, this));
    const int64_t frequency = cluster->getFrequency();
    // The count is held in 32 bits, so 3000000000 records become 2147483647. A negative frequency
    // is not passed on.
    if (frequency >= 0) segment->setRecordCount(frequency > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frequency));
    // The vector may have to grow and throw, so the unique_ptr keeps the segment until it has been
    // added.
    mvSegments.push_back(segment.get());
    segment.release();  // held there now
  }
  return 0;
}

// Shared by PMML and V6 loading. The steps build on each other: computed matrices, the result's
// tables over them, value weights, segments, then the global segment and the rows. The units and
// weights from readResult have to be in place before the call.
short MDL::prepareFromResult(QRXDClusteringResult& result) {
  short status = buildSimilarityMatrices();
  applyResultMatrices(result);
  if (mvValueWeighted) {
    buildValueWeightings();
    if (byMatrix()) foldValueWeights();
  }
  // The matrices' warnings are raised; the status is that of the segments.
  (void)status;
  const short segments = loadSegments(result);
  // Taken from the segments really built, as loadSegments skips null clusters.
  mvSegmentCount = static_cast<int32_t>(mvSegments.size());
  // Comes after the segments are loaded; buildCenterFields later takes the numeric ranges from
  // this segment.
  buildGlobalSegment();
  prepareRows();
  return segments;
}
