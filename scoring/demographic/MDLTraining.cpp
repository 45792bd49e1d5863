// The training pass of a demographic model: the field groups, units and
// weights from the settings, the first record and every further one, the
// per-record output, the clusters and the result written as PMML, and the
// driver that runs the passes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "MDL.h"
#include "MDLSegment.h"
#include "MDLTexts.h"
#include "MDLUtilities.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClusteringResult.h"
#include "QRXDDataSample.h"
#include "QRXDNormalizedField.h"
#include "QRXDataInput.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXFieldDescr.h"
#include "QRXNumericField.h"
#include "QRXOutputCursor.h"
#include "QRXTrace.h"

namespace {

// The values go in one at a time and keep their order, so an entry of the array belongs to the
// same field or segment as the vector entry at that position. `init` is handed to the array as its
// initial value and is not added as an element.
template <class T>
QRXArray<T> demArrayOf(const std::vector<T>& values, T init) {
  QRXArray<T> a(init, static_cast<int32_t>(values.size()));
  for (const T& v : values) a.addAsLast(v);
  return a;
}

// Sixteen characters hold the longest int32_t, -2147483648, with its terminating zero.
std::string demIndexText(int32_t i) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(i));
  return text;
}

// Repeated names go, the first of each stays.
void demUnique(std::vector<std::string>& names) {
  // Every name is compared with those already kept, which takes quadratic time but preserves the
  // order: A, B, A, C becomes A, B, C.
  std::vector<std::string> kept;
  for (const std::string& n : names) {
    bool seen = false;
    for (const std::string& k : kept) seen = seen || k == n;
    if (!seen) kept.push_back(n);
  }
  names.swap(kept);
}

}  // namespace

// Only the pointer to the source is stored, so it has to stay alive until training is done.
void MDL::setTrainingInput(QRXDataInput* source, const std::vector<std::string>& active,
                           const std::vector<std::string>& supplementary,
                           const std::vector<MDLFieldSettings>& settings) {
  mvSource = source;
  mvActiveNames = active;
  mvSuppNames = supplementary;
  mvSettings = settings;
  // Brings the settings to one entry per active name: missing entries are default-constructed and
  // surplus ones dropped. The builders of units and weights index mvSettings by the position of
  // the name without a range check.
  mvSettings.resize(mvActiveNames.size());
  // Results of this system carry its current version.
  mvVersion = QRX_DEM_V81;
}

// train() runs more than one pass only in modes 2 and 3. maxSegments is the count from which
// processOneRecord() stops opening segments and puts a record into its best one even if the value
// is not above 0.
void MDL::setTrainingParameters(int32_t mode, int32_t maxSegments, double stopThreshold) {
  mvMode = mode;
  mvMaxSegments = maxSegments;
  mvConvergenceThreshold = stopThreshold;
}

// A null pointer is stored as empty text. Empty mining settings are left out of the result by
// saveResult().
void MDL::setResultIdentity(const char* name, const char* file, const char* miningSettings) {
  mvResultName = name != nullptr ? name : "";
  mvResultFile = file != nullptr ? file : "";
  mvMiningSettings = miningSettings != nullptr ? miningSettings : "";
}

// Has to come before defineOutputFields(), which refuses result names without a cursor and looks
// up the output names stored here. The cursor is not owned and must outlive the training.
void MDL::setOutputCursor(QRXOutputCursor* cursor, const std::vector<std::string>& outputNames) {
  mvOutput = cursor;
  mvOutputNames = outputNames;
}

// An active name wins over the same supplementary name, so no field is counted in both roles.
// Active A, B, A with supplementary B, C, C leaves A, B and C.
short MDL::removeDuplicateFieldNames() {
  demUnique(mvActiveNames);
  std::vector<std::string> supplementary;
  for (const std::string& n : mvSuppNames) {
    bool active = false;
    for (const std::string& a : mvActiveNames) active = active || a == n;
    if (!active) supplementary.push_back(n);
  }
  demUnique(supplementary);
  mvSuppNames.swap(supplementary);
  return 0;
}

// Each group in the order of the names, so that the settings, units and
// weights of a name sit at its field's position in the group.
short MDL::readFieldGroups() {
  // Without a source the groups stay empty and the status is still 0.
  clearFields();
  if (mvSource == nullptr) return 0;
  auto take = [&](const std::vector<std::string>& names, std::vector<QRXNumericField*>& numeric,
                  std::vector<QRXNumericField*>& discretized, std::vector<QRXField*>& categorical) {
    // The type decides the group: a numeric field is taken as continuous only if its type says so,
    // otherwise the discrete numeric field is tried and then the categorical one. A name the
    // source does not know is skipped without a message, so a group can hold fewer fields than
    // there are names.
    for (const std::string& n : names) {
      QRXNumericField* continuous = nullptr;
      QRXNumericField* discreteNumeric = nullptr;
      QRXCategoricalField* discrete = nullptr;
      if (!mvSource->getField(n.c_str(), continuous, discreteNumeric, discrete)) continue;
      if (continuous != nullptr && continuous->getFieldType() == QRX_FT_CONTINUOUS) {
        numeric.push_back(continuous);
      } else if (discreteNumeric != nullptr) {
        discretized.push_back(discreteNumeric);
      } else if (discrete != nullptr) {
        categorical.push_back(discrete);
      }
    }
  };
  take(mvActiveNames, mvNumeric, mvDiscretized, mvCategorical);
  take(mvSuppNames, mvSuppNumeric, mvSuppDiscretized, mvSuppCategorical);
  return 0;
}

// Turns the scale setting of each numeric field into an absolute distance unit. Kind 0 takes the
// scale as it is, kind 1 multiplies it by the standard deviation, kind 2 by the range from minimum
// to maximum. With a deviation of 4 and values from 0 to 200, a scale of 0.5 gives 0.5, 2 or 100.
// One unit is added per numeric field found, in name order, so units and field groups share their
// positions.
short MDL::buildDistanceUnitsFromSettings() {
  short status = 0;
  mvNumericUnits.clear();
  mvDiscretizedUnits.clear();
  // Units built from settings default to -1.0 outside the arrays.
  mvUnitDefault = -1.0;
  for (size_t i = 0; i < mvActiveNames.size(); ++i) {
    const char* name = mvActiveNames[i].c_str();
    const MDLFieldSettings& s = mvSettings[i];
    int32_t k = -1;
    QRXNumericField* field = nullptr;
    bool discretized = false;
    if (qrxDemFindField(name, mvDiscretized, k) >= 0) {
      field = mvDiscretized[static_cast<size_t>(k)];
      discretized = true;
    } else if (qrxDemFindField(name, mvNumeric, k) >= 0) {
      field = mvNumeric[static_cast<size_t>(k)];
    }
    // -1.0 stands for "no scale given". The test is written as !(scale > 0.0) so that NaN is
    // rejected together with zero and other negative values; a rejected scale gets a warning and
    // is then treated as not given.
    double scale = s.scale;
    int32_t kind = s.scaleKind;
    if (scale != -1.0 && !(scale > 0.0)) {
      status = qrxDemWorse(status, qrxDemWarning(QRX_DEM_MSG_BAD_SCALE, name));
      scale = -1.0;
    }
    // A categorical field has no distance unit, so a scale for it only earns a warning. A bad
    // scale was reset to -1.0 above and is not reported a second time here. Nothing is added for
    // such a name or for one that was not found.
    if (field == nullptr) {
      if (scale != -1.0 && qrxDemFindField(name, mvCategorical, k) >= 0) {
        status = qrxDemWorse(status, qrxDemWarning(QRX_DEM_MSG_CATEGORICAL_SCALE, name));
      }
      continue;
    }
    // The default is half a standard deviation, whatever kind was set. From here on the scale is
    // above 0.
    if (scale == -1.0) {
      scale = 0.5;
      kind = 1;
    }
    int64_t count = 0;
    double mean = 0.0;
    double variance = 0.0;
    double lo = 0.0;
    double hi = 0.0;
    // Without statistics the variance counts as 0, and a unit based on the deviation ends at the
    // 0.001 below.
    if (!field->numericStats(count, mean, variance, lo, hi)) variance = 0.0;
    const double sd = variance > 0.0 ? std::sqrt(variance) : 0.0;
    double unit = scale;
    bool fromSd = false;
    if (kind == 0 && scale > 0.0) {
      unit = scale;
    } else if (kind == 2 && scale > 0.0 && hi - lo > 0.0) {
      unit = scale * (hi - lo);
    } else if (kind == 1 && scale > 0.0) {
      unit = scale * sd;
      // Since the scale is above 0 by now, the branch after this one is reached only by kind 2
      // with no spread between minimum and maximum. It warns and falls back to half the standard
      // deviation. A kind outside 0 to 2 keeps the scale itself as the unit.
      fromSd = true;
    } else if (kind >= 0 && kind <= 2) {
      status = qrxDemWorse(status, qrxDemWarning(QRX_DEM_MSG_BAD_SCALE, name));
      unit = 0.5 * sd;
      fromSd = true;
    }
    // A field with a single value has deviation 0, and a unit of 0 would leave no distance to
    // measure by. Only units derived from the deviation can become 0 this way.
    if (fromSd && unit == 0.0) {
      status = qrxDemWorse(status, qrxDemWarning(QRX_DEM_MSG_ZERO_UNIT, name));
      unit = 0.001;
    }
    (discretized ? mvDiscretizedUnits : mvNumericUnits).push_back(unit);
  }
  return status;
}

// Works in two rounds because the weight lists are read by position: one field with a weight other
// than 1.0 makes every field found get an entry. Weights 1.0, 2.0, 1.0 are stored as all three,
// whereas 1.0 throughout, with no weighting type that asks for more, stores none.
short MDL::buildWeightsFromSettings() {
  clearWeights();
  for (const MDLFieldSettings& s : mvSettings) {
    // The two types named here switch field weights on even if each weight is 1.0. Any type but
    // QRX_WT_NONE switches value weighting on as well, which prepareTraining() tests later.
    if (s.weight != 1.0 || s.weightingType == QRX_WT_COMP_INFO || s.weightingType == QRX_WT_COMP_PROB) mvWeighted = 1;
    if (s.weightingType != QRX_WT_NONE) mvValueWeighted = 1;
  }
  for (size_t i = 0; i < mvActiveNames.size(); ++i) {
    const char* name = mvActiveNames[i].c_str();
    const MDLFieldSettings& s = mvSettings[i];
    int32_t k = -1;
    // Each name lands in the list of the group that holds its field. A name in no group adds
    // nothing, which keeps the lists as long as the groups.
    if (qrxDemFindField(name, mvCategorical, k) >= 0) {
      if (mvWeighted) mvCategoricalFieldWeights.push_back(s.weight);
      if (mvValueWeighted) mvCategoricalTypes.push_back(s.weightingType);
    } else if (qrxDemFindField(name, mvDiscretized, k) >= 0) {
      if (mvWeighted) mvDiscretizedFieldWeights.push_back(s.weight);
      if (mvValueWeighted) mvDiscretizedTypes.push_back(s.weightingType);
    } else if (qrxDemFindField(name, mvNumeric, k) >= 0) {
      if (mvWeighted) mvNumericFieldWeights.push_back(s.weight);
      if (mvValueWeighted) mvNumericTypes.push_back(s.weightingType);
    }
  }
  return 0;
}

// The output record starts with the fields of the source that were asked for, followed by best
// score, best id, second score, second id and confidence, as far as they are named. Without any
// result name the fields defined earlier stay as they are, and only result kind 2 treats that as
// an error.
short MDL::defineOutputFields(const char* bestScore, const char* bestId, const char* secondScore,
                              const char* secondId, const char* confidence) {
  if (bestScore == nullptr && bestId == nullptr && secondScore == nullptr && secondId == nullptr &&
      confidence == nullptr) {
    return mvResultKind == 2 ? qrxDemError(QRX_DEM_MSG_NO_OUTPUT_NAMES) : 0;
  }
  if (mvOutput == nullptr) return qrxDemError(QRX_DEM_MSG_NO_OUTPUT_CURSOR);
  mvOwnOutputFields.clear();
  mvOutputFields = QRXArray<QRXField*>(nullptr, 8);
  mvBestIdField = mvSecondIdField = nullptr;
  mvBestScoreField = mvSecondScoreField = mvConfidenceField = nullptr;
  // These fields belong to the source and are not entered in mvOwnOutputFields, unlike the result
  // fields made below. Names the source does not know are left out.
  for (const std::string& n : mvOutputNames) {
    QRXField* f = nullptr;
    if (mvSource != nullptr && mvSource->getField(n.c_str(), f) && f != nullptr) mvOutputFields.addAsLast(f);
  }
  auto categorical = [&](const char* name) {
    QRXCategoricalField* f = new QRXCategoricalField(name != nullptr ? name : "", 5, QRX_FT_CATEGORICAL);
    mvOwnOutputFields.emplace_back(f);
    mvOutputFields.addAsLast(f);
    return f;
  };
  auto numeric = [&](const char* name) {
    QRXNumericField* f = new QRXNumericField(name, 12, QRX_FT_CONTINUOUS);
    if (f->getFieldDescr() != nullptr) f->getFieldDescr()->setFieldWidth(6);
    mvOwnOutputFields.emplace_back(f);
    mvOutputFields.addAsLast(f);
    return f;
  };
  if (bestScore != nullptr) mvBestScoreField = numeric(bestScore);
  // The id of the best segment is made even if it has no name, because train() and
  // writeRecordOutput() take a null mvBestIdField to mean that no output is wanted.
  mvBestIdField = categorical(bestId);
  if (secondScore != nullptr) mvSecondScoreField = numeric(secondScore);
  if (secondId != nullptr) mvSecondIdField = categorical(secondId);
  if (confidence != nullptr) mvConfidenceField = numeric(confidence);
  return mvOutput->initRecord(&mvOutputFields);
}

// Appends a segment, and with a separate pass list a twin to that list too, so that one index
// means the same segment in both. mvJoined and mvLeft grow along, as processOneRecord() indexes
// them by segment. The segment is appended even when its status is an error; the lists own it from
// then on.
short MDL::openSegment() {
  auto fresh = [this](short& status) {
    return new MDLSegment(status, mvNumeric, mvDiscretized, mvCategorical, mvSuppNumeric, mvSuppDiscretized,
                          mvSuppCategorical, mvNumericUnits, mvDiscretizedUnits, this);
  };
  short status = 0;
  mvSegments.push_back(fresh(status));
  if (ownPassList()) {
    short second = 0;
    mvPassSegments.push_back(fresh(second));
    status = qrxDemWorse(status, second);
  }
  mvSegmentCount = static_cast<int32_t>(mvSegments.size());
  mvJoined.push_back(0);
  mvLeft.push_back(0);
  return status;
}

// Sets up one fresh segment for each existing one, at the same index. A later pass can then score
// against mvSegments while it gathers its records here.
void MDL::beginPassList() {
  for (MDLSegment* s : mvPassSegments) delete s;
  mvPassSegments.clear();
  for (size_t i = 0; i < mvSegments.size(); ++i) {
    short status = 0;
    mvPassSegments.push_back(new MDLSegment(status, mvNumeric, mvDiscretized, mvCategorical, mvSuppNumeric,
                                            mvSuppDiscretized, mvSuppCategorical, mvNumericUnits,
                                            mvDiscretizedUnits, this));
  }
}

// The segments gathered in this pass replace those they were compared with. After the swap
// mvPassSegments holds pointers already deleted, hence the immediate clear. Without a separate
// list nothing happens, so train() can call this after every pass.
void MDL::endPassList() {
  if (!ownPassList()) return;
  for (MDLSegment* s : mvSegments) delete s;
  mvSegments.swap(mvPassSegments);
  mvPassSegments.clear();
}

// The first record founds segment 0 without any comparison, since there is nothing yet to compare
// it with. It consumes that record, so the loop in train() goes on with the second one in pass 1.
// A source that delivers nothing is an error, with a message chosen by its state.
short MDL::startFirstRecord() {
  if (mvSource == nullptr) return qrxDemError(QRX_DEM_MSG_NO_RECORD_ERROR);
  if (!mvSource->getNextRecord()) {
    const QRX_State state = mvSource->getState();
    if (state == QRX_ST_END) return qrxDemError(QRX_DEM_MSG_NO_RECORD_END);
    if (state == QRX_ST_ERROR) return qrxDemError(QRX_DEM_MSG_NO_RECORD_ERROR);
    return qrxDemError(QRX_DEM_MSG_NO_RECORD_CLOSED);
  }
  mvRecordNumber = mvSource->getRecordNumber();
  for (MDLSegment* s : mvSegments) delete s;
  mvSegments.clear();
  mvJoined.clear();
  mvLeft.clear();
  openSegment();
  const short status = mvSegments[0]->addRecord(mvNumeric, mvDiscretized, mvCategorical, mvSuppNumeric,
                                                mvSuppDiscretized, mvSuppCategorical);
  mvBest = Ranked();
  mvBest.index = 0;
  mvSecond = Ranked();
  // Mode 2 remembers the segment of each record, and the first record sits in segment 0. Counting
  // it as joined makes the counters of the pass cover it too.
  if (mvMode == 2) {
    mvRecordSegments.assign(1, 0.0);
    mvJoined[0] = 1;
  }
  return status;
}

void MDL::noteUnusable() {
  // Later passes meet the same records again and would count them repeatedly. The output pass is
  // left out as well, because mvPasses is at least 2 by then.
  if (mvPasses > 1) return;
  ++mvUnusable;
  // Only the first ten are reported one by one; the count goes on.
  if (mvUnusable <= 10) qrxDemWarning(QRX_DEM_MSG_UNUSABLE_RECORD, demIndexText(mvRecordNumber).c_str());
}

// Ranks the segments for the current record and, depending on kind, assigns it. Kind 1 joins the
// best segment or opens a new one and is what train() uses; kind 2 reports the record in
// notAssigned instead of opening one; kind 4 assigns but leaves the mode 2 bookkeeping alone;
// other kinds, such as 3 in the output pass, only rank. Returns 1 for a record that cannot be
// compared and a negative status on failure.
short MDL::processOneRecord(int32_t ignored, int32_t kind, int32_t& notAssigned) {
  (void)ignored;
  notAssigned = 0;
  mvRecordNumber = mvSource != nullptr ? mvSource->getRecordNumber() : mvRecordNumber + 1;
  // Record numbers count from 1, the table from 0. The table holds segment indexes as doubles,
  // with -2.0 for a record that has no segment.
  const size_t at = mvRecordNumber > 0 ? static_cast<size_t>(mvRecordNumber - 1) : 0;
  const bool kept = mvMode == 2 && (kind == 1 || kind == 2);
  if (kept && at >= mvRecordSegments.size()) mvRecordSegments.resize(at + 1, -2.0);
  const double previous = kept ? mvRecordSegments[at] : -2.0;
  // In the first pass a kind 2 record that already has a segment stays there unseen.
  if (mvMode == 2 && mvPasses == 1 && kind == 2 && previous >= 0.0) return 0;
  if (!mvHalfFieldCountSet) {
    // Half the number of active fields is the value given to a record that founds a segment, for
    // example 3.5 for seven fields. It is worked out once per training, as the groups do not
    // change in between.
    mvHalfFieldCount = static_cast<double>(mvCategorical.size() + mvDiscretized.size() + mvNumeric.size()) / 2.0;
    mvHalfFieldCountSet = 1;
  }
  // The values are read once here and then scored against each segment.
  mvRecord.read(*this, mvNumeric, mvDiscretized, mvCategorical);
  mvBest = Ranked();
  mvSecond = Ranked();
  bool first = true;
  bool haveSecond = false;
  for (size_t i = 0; i < mvSegments.size(); ++i) {
    MDLSegment* s = mvSegments[i];
    // Records moving away in mode 2 can leave a segment empty. It keeps its index, since the
    // record table refers to it, but takes no part in the ranking.
    if (mvResultKind == 0 && mvMode == 2 && s->getRecordCount() <= 0) continue;
    double v = 0.0;
    double f = 0.0;
    if (s->scoreValues(mvRecord, byMatrix(), v, f) == 1) {
      // No value of the record can be compared.
      mvBest = Ranked();
      mvSecond = Ranked();
      noteUnusable();
      return 1;
    }
    const Ranked r{v, f, static_cast<int32_t>(i)};
    // Keeps the best and second best in one sweep. Equal values go to the later segment: with
    // values 2, 5, 5 segment 2 ends as best and segment 1 as second.
    if (first) {
      mvBest = r;
      first = false;
    } else if (v >= mvBest.v) {
      mvSecond = mvBest;
      haveSecond = true;
      mvBest = r;
    } else if (!haveSecond || v > mvSecond.v) {
      mvSecond = r;
      haveSecond = true;
    }
  }
  if (kind != 1 && kind != 2 && kind != 4) return 0;
  // A best value of 0 or less means the record would rather stand alone, which is granted only
  // while there is room. With a maximum of 9 and a best value of -1.5, the record opens a segment
  // if there are 8 and joins its best one if there are 9.
  const bool full = static_cast<int32_t>(mvSegments.size()) >= mvMaxSegments;
  const bool joins = mvBest.index >= 0 && (mvBest.v > 0.0 || full);
  if (joins && mvMode == 3 && ownPassList()) {
    // Compared again with what the segment holds of this pass.
    double v = 0.0;
    double f = 0.0;
    const short rc = mvPassSegments[static_cast<size_t>(mvBest.index)]->scoreValues(mvRecord, byMatrix(), v, f);
    // If the segment of this pass cannot be compared with the record, the value from the ranking
    // stays.
    if (rc == 0 && !mvKeepBest) {
      mvBest.v = v;
      mvBest.f = f;
    }
  }
  if (!joins) {
    if (kind == 2) {
      notAssigned = 1;
      mvBest.index = -1;
    } else {
      QRXTrace& t = QRXTrace::getInstance();
      // The trace line is put together only if it will be written, as this can run for many
      // records.
      if (t.getTraceLevel() >= QRXTRC_ALL && t.isComponentActive(QRX_KERNEL)) {
        const std::string line = "MDL::processOneRecord - create new segment " +
                                 std::to_string(mvSegments.size()) + " after reading record " +
                                 std::to_string(mvRecordNumber);
        t.trace(line.c_str(), QRX_KERNEL, QRXTRC_ALL);
      }
      const short rc = openSegment();
      if (rc < 0) return rc;
      mvBest.v = mvHalfFieldCount;
      mvBest.f = mvHalfFieldCount;
      mvBest.index = static_cast<int32_t>(mvSegments.size()) - 1;
    }
  }
  // Compared with the entry of the previous pass, this tells whether the record moves.
  const double now = mvBest.index >= 0 ? static_cast<double>(mvBest.index) : -2.0;
  // A record that stays in its segment in mode 2 changes nothing.
  if (kept && mvPasses > 1 && now == previous) return 0;
  short status = 0;
  // Only a model read from statistics grows its segments; one read from a
  // clustering result keeps them and only ranks the records.
  if (mvResultKind == 0) {
    std::vector<MDLSegment*>& pass = passList();
    // A moving record leaves its old segment before it joins the new one, otherwise it would count
    // in both. The fields still hold the values of this record, which is what removeRecord() needs
    // to take out exactly what was added. The table entry is rewritten only at the end, after both
    // steps have succeeded.
    if (kept && previous >= 0.0 && static_cast<size_t>(previous) < pass.size()) {
      const size_t p = static_cast<size_t>(previous);
      const short rc = pass[p]->removeRecord(mvNumeric, mvDiscretized, mvCategorical, mvSuppNumeric,
                                             mvSuppDiscretized, mvSuppCategorical);
      if (rc < 0) return rc;
      ++mvLeft[p];
    }
    if (mvBest.index >= 0) {
      const size_t b = static_cast<size_t>(mvBest.index);
      status = pass[b]->addRecord(mvNumeric, mvDiscretized, mvCategorical, mvSuppNumeric, mvSuppDiscretized,
                                  mvSuppCategorical);
      if (status < 0) return status;
      // The entry carries the value the record joined with, so that the segment can keep its best
      // records for writeValueIndexSample().
      pass[b]->getBestRecords().insert(mvBest.v, mvCategorical, mvDiscretized, mvNumeric);
      // With a separate pass list the segments used for comparison grow too, and later records of
      // the pass see the effect of earlier ones. mvKeepBest switches this off and leaves them as
      // the previous pass built them. Without a separate list the record has already been added
      // above and must not be added twice.
      if (ownPassList() && !mvKeepBest) {
        const short rc = mvSegments[b]->addRecord(mvNumeric, mvDiscretized, mvCategorical, mvSuppNumeric,
                                                  mvSuppDiscretized, mvSuppCategorical);
        if (rc < 0) return rc;
      }
    }
  }
  if (kept && mvBest.index >= 0) ++mvJoined[static_cast<size_t>(mvBest.index)];
  if (kept) mvRecordSegments[at] = now;
  return status;
}

// Widens the bucket limits of a numeric field whose minimum or maximum lies outside them. New
// buckets are added outwards, each twice as wide as the one before, so that a distant value needs
// few of them. Limits 0, 10, 20 with minimum 0 and maximum 75 gain 40 and 80, and the last one is
// then set to 75: 0, 10, 20, 40, 75.
short MDL::extendNumericHistograms() {
  for (QRXNumericField* f : mvNumeric) {
    QRXContinuousStatistics* s = f->getContStatistics();
    if (s == nullptr) continue;
    const int32_t nb = s->getNumberOfBuckets();
    std::vector<double> limits;
    if (const QRXArray<double>* given = s->getBucketLimits()) {
      for (int32_t i = 0; i < given->size(); ++i) limits.push_back((*given)[i]);
    } else {
      // Without explicit limits the buckets are of equal width, and nb buckets have nb + 1 limits,
      // hence the <=.
      for (int32_t i = 0; i <= nb; ++i) limits.push_back(s->getLowestLimit() + i * s->getBucketWidth());
    }
    if (limits.size() < 2) continue;
    const double lo = s->getMin();
    const double hi = s->getMax();
    if (!(lo < limits.front() || hi > limits.back())) continue;
    double step = 2.0 * (limits[1] - limits[0]);
    // The test on step ends the loop when two neighbouring limits are equal; a step of 0 would
    // never reach the minimum.
    while (step > 0.0 && limits.front() > lo) {
      limits.insert(limits.begin(), limits.front() - step);
      step *= 2.0;
    }
    step = 2.0 * (limits[limits.size() - 1] - limits[limits.size() - 2]);
    while (step > 0.0 && limits.back() < hi) {
      limits.push_back(limits.back() + step);
      step *= 2.0;
    }
    limits.front() = lo;
    limits.back() = hi;
    const QRXArray<double> a = demArrayOf(limits, 0.0);
    const short rc = s->updateBucketLimits(&a);
    if (rc < 0) return rc;
  }
  return 0;
}

// Writes the ranking left by the latest processOneRecord(), so it has to follow that call
// directly. Without a cursor or a best id field it does nothing.
short MDL::writeRecordOutput() {
  if (mvOutput == nullptr || mvBestIdField == nullptr) return 0;
  // The cursor is opened with the first record written; train() resets the flag for each training.
  if (!mvOutputOpened) {
    const short rc = mvOutput->open(mvSource != nullptr ? mvSource->getInputSize() : 0);
    if (rc < 0) return rc;
    mvOutputOpened = 1;
  }
  auto side = [](const Ranked& r, QRXCategoricalField* id, QRXNumericField* score, double& ratio) {
    // The score is f / (2f - v) and the ratio v / (2f - v). With f = 3 and v = 2 the divisor is 4,
    // the score 0.75 and the ratio 0.5. A divisor of 0 or less, or no segment, gives a blank id
    // and a score of -1.0.
    const double d = 2.0 * r.f - r.v;
    ratio = -1.0;
    if (d > 0.0 && r.index >= 0) {
      if (id != nullptr) id->setValue(demIndexText(r.index).c_str());
      if (score != nullptr) score->setValueAndValidate(r.f / d);
      ratio = r.v / d;
      return true;
    }
    if (id != nullptr) id->setValue(" ");
    if (score != nullptr) score->setValueAndValidate(-1.0);
    return false;
  };
  double r1 = 0.0;
  double r2 = 0.0;
  const bool one = side(mvBest, mvBestIdField, mvBestScoreField, r1);
  const bool two = side(mvSecond, mvSecondIdField, mvSecondScoreField, r2);
  // The confidence puts the lead of the best over the second on a scale where 0.5 means a tie.
  // Ratios 0.5 and 0 give (0.5 - 0 + 1) * 0.5 = 0.75. It needs both segments, so a model with a
  // single one yields -1.0.
  if (mvConfidenceField != nullptr) mvConfidenceField->setValueAndValidate(one && two ? (r1 - r2 + 1.0) * 0.5 : -1.0);
  if (!mvOutput->putRecord()) return qrxDemError(QRX_DEM_MSG_WRITE_FAILED, mvOutput->getName());
  return 0;
}

// Missing values are not counted directly but derived from the input size. A field without
// statistics has 0 valid values and is reported as missing throughout.
short MDL::reportMissingValues() {
  const int64_t n = mvSource != nullptr ? mvSource->getInputSize() : 0;
  auto discrete = [&](const QRXField* f) {
    const QRXDiscreteStatistics* s = f->getDiscrStatistics();
    const int64_t valid = s != nullptr ? s->getSumOfFrequencies() : 0;
    QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, QRX_DEM_MSG_MISSING_DISCRETE, f->getName(),
                      std::to_string(n - valid).c_str());
  };
  for (const QRXField* f : mvCategorical) discrete(f);
  for (const QRXField* f : mvDiscretized) discrete(f);
  for (const QRXNumericField* f : mvNumeric) {
    const QRXContinuousStatistics* s = f->getContStatistics();
    const int64_t counted = s != nullptr ? s->getTotalFrequency() : 0;
    const int64_t inHistogram = s != nullptr ? s->getSumOfFrequencies(0) : 0;
    // Two numbers per numeric field: records without a value, and values counted but not in the
    // histogram. With 1000 records, 950 counted and 940 in the histogram these are 50 and 10.
    QRXMsg::exception(QRX_SEV_INFO, QRX_KERNEL, QRX_DEM_MSG_MISSING_NUMERIC, f->getName(),
                      std::to_string(n - counted).c_str(), std::to_string(counted - inHistogram).c_str());
  }
  return 0;
}

// Builds the empty result with its fields. It replaces mvResult only once everything has
// succeeded; on failure the new object is freed and the old one stays.
short MDL::initResult() {
  short rc = 0;
  std::unique_ptr<QRXDClusteringResult> result(
      new QRXDClusteringResult(rc, mvResultName.c_str(), mvResultFile.c_str()));
  if (rc < 0) return rc;
  result->setResultType(static_cast<QRX_ResultType>(mvResultType));
  QRXArray<QRXNumericField*> continuous(nullptr, 4);
  QRXArray<QRXFieldResIndicator> continuousUsage(QRX_FRI_ACTIVE, 4);
  for (QRXNumericField* f : mvNumeric) {
    continuous.addAsLast(f);
    continuousUsage.addAsLast(QRX_FRI_ACTIVE);
  }
  for (QRXNumericField* f : mvSuppNumeric) {
    continuous.addAsLast(f);
    continuousUsage.addAsLast(QRX_FRI_SUPPLEMENTARY);
  }
  QRXArray<QRXField*> discrete(nullptr, 4);
  QRXArray<QRXFieldResIndicator> discreteUsage(QRX_FRI_ACTIVE, 4);
  auto add = [&](QRXField* f, QRXFieldResIndicator usage) {
    discrete.addAsLast(f);
    discreteUsage.addAsLast(usage);
  };
  // Discretised fields come before categorical ones, and active before supplementary.
  // storeClusters() and saveResult() pass their values for the discrete fields by position in this
  // same order, so a change here has to be made there too.
  for (QRXNumericField* f : mvDiscretized) add(f, QRX_FRI_ACTIVE);
  for (QRXField* f : mvCategorical) add(f, QRX_FRI_ACTIVE);
  for (QRXNumericField* f : mvSuppDiscretized) add(f, QRX_FRI_SUPPLEMENTARY);
  for (QRXField* f : mvSuppCategorical) add(f, QRX_FRI_SUPPLEMENTARY);
  rc = result->initialize(&continuous, &discrete, &continuousUsage, &discreteUsage);
  if (rc < 0) return rc;
  result->setAndManageCenterFields(buildCenterFields());
  // The fields the old result held are the source's as well.
  mvResult = std::move(result);
  return 0;
}

// Makes one cluster for each segment that is not empty and then fills in its qualities and centre.
// initResult() must have run, otherwise the status is -2.
short MDL::storeClusters(int32_t useMode) {
  QRXDClusteringResult* result = mvResult.get();
  if (result == nullptr) return -2;
  // Cluster names start at 1 when the similarity matrices are in use and at 0 otherwise. They
  // follow the segment index, so empty segments leave gaps: if segment 1 of three is empty, the
  // names are 0 and 2, or 1 and 3.
  const int32_t from = byMatrix() ? 1 : 0;
  std::vector<const MDLSegment*> kept;
  mvEmptyClusters = 0;
  for (size_t i = 0; i < mvSegments.size(); ++i) {
    const MDLSegment* s = mvSegments[i];
    const bool empty =
        mvMode == 1 ? s->getRecordCount() == s->getSecondCount() : s->getRecordCount() <= 0;
    if (empty) {
      mvEmptyClusters = 1;
      continue;
    }
    std::vector<QRXContinuousStatistics*> cont;
    std::vector<QRXDiscreteStatistics*> disc;
    s->copyStatistics(cont, disc);
    QRXArray<QRXContinuousStatistics*> c(nullptr, static_cast<int32_t>(cont.size()));
    for (QRXContinuousStatistics* x : cont) c.addAsLast(x);
    QRXArray<QRXDiscreteStatistics*> d(nullptr, static_cast<int32_t>(disc.size()));
    for (QRXDiscreteStatistics* x : disc) d.addAsLast(x);
    short rc = 0;
    QRXDCluster* cluster = new QRXDCluster(rc, demIndexText(static_cast<int32_t>(i) + from).c_str(), result, &c, &d,
                                           static_cast<QRX_ClusterUseMode>(useMode));
    // The statistics handed over by copyStatistics() belong to this loop. They are deleted before
    // the status is looked at, so the error return does not lose them.
    for (QRXContinuousStatistics* x : cont) delete x;
    for (QRXDiscreteStatistics* x : disc) delete x;
    if (rc < 0) {
      delete cluster;
      return rc;
    }
    // Clusters hold no pointer back to their segment here; the k-th entry of this list is matched
    // with the k-th cluster of the result below.
    kept.push_back(s);
  }
  // The field qualities: numeric fields; discretised, then categorical.
  auto fieldValues = [&](const MDLSegment& s, QRXArray<double>& continuous, QRXArray<double>& discrete) {
    for (size_t i = 0; i < mvNumeric.size(); ++i) continuous.addAsLast(s.getFieldHomogeneity(MDL_NUMERIC, static_cast<int32_t>(i)));
    for (size_t i = 0; i < mvDiscretized.size(); ++i) {
      discrete.addAsLast(s.getFieldHomogeneity(MDL_DISCRETIZED, static_cast<int32_t>(i)));
    }
    for (size_t i = 0; i < mvCategorical.size(); ++i) {
      discrete.addAsLast(s.getFieldHomogeneity(MDL_CATEGORICAL, static_cast<int32_t>(i)));
    }
  };
  if (mvGlobalSegment != nullptr) {
    // The two totals are not used further. The computation comes first because the field values
    // are read from the segment right after it.
    double n = 0.0;
    double d = 0.0;
    if (byMatrix()) {
      mvGlobalSegment->computeHomogeneityByMatrix(n, d);
    } else {
      mvGlobalSegment->computeHomogeneity(n, d);
    }
    QRXArray<double> continuous(0.0, 4);
    QRXArray<double> discrete(0.0, 4);
    fieldValues(*mvGlobalSegment, continuous, discrete);
    result->setContFieldCondorcetValues(&continuous);
    result->setDiscrFieldCondorcetValues(&discrete);
  }
  // The clusters have to be fetched from the list that matches the use mode they were created
  // with, or the positions would not match those in kept.
  const QRX_ClusterUseMode list = useMode == 1 ? QRX_CUM_VISUALIZATION : useMode == 2 ? QRX_CUM_APPLICATION : QRX_CUM_BOTH;
  const QRXArray<QRXDCluster*>* clusters = result->getClusters(list);
  for (size_t k = 0; k < kept.size() && clusters != nullptr && static_cast<int32_t>(k) < clusters->size(); ++k) {
    QRXDCluster* cluster = (*clusters)[static_cast<int32_t>(k)];
    QRXArray<double> continuous(0.0, 4);
    QRXArray<double> discrete(0.0, 4);
    fieldValues(*kept[k], continuous, discrete);
    cluster->setContFieldCondorcetValues(&continuous);
    cluster->setDiscrFieldCondorcetValues(&discrete);
    cluster->setScore(kept[k]->getHomogeneity());
    std::unique_ptr<QRXArray<double>> center(computeCenterVector(kept[k]));
    cluster->setCenterVector(center.get());
  }
  return 0;
}

// Completes the result with what belongs to the whole model and writes it. It relies on
// storeClusters() having run and is meant to be called once per training, because it changes
// mvPasses.
short MDL::saveResult() {
  QRXDClusteringResult* result = mvResult.get();
  if (result == nullptr) return -2;
  if (!mvMiningSettings.empty()) result->setMiningSettings(mvMiningSettings.c_str());
  // train() leaves mvPasses one above the number of passes run. If training stops after pass 3, it
  // stands at 4 and 3 is stored.
  mvPasses -= 1;
  result->setNbOfPasses(mvPasses);
  // Has to come first, since mvPairScores is read in the next step. Without pair scores the result
  // gets no similarities.
  buildSegmentPairTables();
  std::unique_ptr<QRXMatrix<double>> similarities(mvPairScores != nullptr ? mvPairScores->toMatrix() : nullptr);
  if (similarities != nullptr) result->setClusterSimilarities(*similarities);
  // Categorical fields have no unit and no entry. The positions still fit, because the discretised
  // fields lead the discrete ones.
  const QRXArray<double> discreteUnits = demArrayOf(mvDiscretizedUnits, -1.0);
  const QRXArray<double> continuousUnits = demArrayOf(mvNumericUnits, -1.0);
  result->setDiscrFieldDistanceUnits(&discreteUnits);
  result->setContFieldDistanceUnits(&continuousUnits);
  if (mvWeighted) {
    // Here the categorical fields do have entries, appended after the discretised ones to match
    // the field order of the result.
    std::vector<double> discrete = mvDiscretizedFieldWeights;
    discrete.insert(discrete.end(), mvCategoricalFieldWeights.begin(), mvCategoricalFieldWeights.end());
    const QRXArray<double> d = demArrayOf(discrete, 1.0);
    const QRXArray<double> c = demArrayOf(mvNumericFieldWeights, 1.0);
    result->setDiscrFieldWeights(&d);
    result->setContFieldWeights(&c);
  }
  if (mvValueWeighted) {
    std::vector<QRX_WeightingType> discrete;
    for (int32_t t : mvDiscretizedTypes) discrete.push_back(static_cast<QRX_WeightingType>(t));
    for (int32_t t : mvCategoricalTypes) discrete.push_back(static_cast<QRX_WeightingType>(t));
    std::vector<QRX_WeightingType> continuous;
    for (int32_t t : mvNumericTypes) continuous.push_back(static_cast<QRX_WeightingType>(t));
    const QRXArray<QRX_WeightingType> d = demArrayOf(discrete, QRX_WT_NONE);
    const QRXArray<QRX_WeightingType> c = demArrayOf(continuous, QRX_WT_NONE);
    result->setDiscrValueWeightingTypes(&d);
    result->setContValueWeightingTypes(&c);
  }
  result->setScore(mvHomRatio);
  result->setSimThreshold(mvAlpha);
  return writeResultFile(*result, mvResultFile.c_str());
}

// The order matters: names are made unique before fields are looked up, units and weights are
// sorted by field group, and value weighting depends on the flag set with the weights. A warning
// is carried along in the status while an error ends the preparation.
short MDL::prepareTraining() {
  short status = removeDuplicateFieldNames();
  status = qrxDemWorse(status, readFieldGroups());
  status = qrxDemWorse(status, buildDistanceUnitsFromSettings());
  status = qrxDemWorse(status, buildWeightsFromSettings());
  if (status < 0) return status;
  status = qrxDemWorse(status, buildSimilarityMatrices());
  if (status < 0) return status;
  if (mvValueWeighted) {
    buildValueWeightings();
    if (byMatrix()) foldValueWeights();
  }
  buildGlobalSegment();
  prepareRows();
  return status;
}

// Clears what an earlier training left, prepares the model, runs the passes, writes the optional
// record output and stores the result. Returns the worst status of these steps, so 1 means it
// finished with warnings.
short MDL::train(int32_t passLimit) {
  for (MDLSegment* s : mvSegments) delete s;
  mvSegments.clear();
  mvSegmentCount = 0;
  mvHalfFieldCountSet = 0;
  mvOutputOpened = 0;
  mvUnusable = 0;
  for (MDLSegment* s : mvPassSegments) delete s;
  mvPassSegments.clear();
  mvRecordSegments.clear();
  mvPreviousHomogeneity = 0.0;
  if (mvSource == nullptr) return qrxDemError(QRX_DEM_MSG_NO_RECORD_CLOSED);
  short status = 0;
  if (mvResultKind == 0 && !mvV6Path.empty()) {
    // The result object itself is not needed after reading and is deleted at once, also on
    // failure.
    QRXDClusteringResult* statistics = nullptr;
    status = readResult(statistics);
    delete statistics;
    if (status < 0) return status;
  }
  status = qrxDemWorse(status, prepareTraining());
  if (status < 0) return status;
  // Modes other than 2 and 3 run a single pass whatever the limit; a limit of 0 or less counts as
  // 1.
  const int32_t passes = mvMode == 2 || mvMode == 3 ? (passLimit > 0 ? passLimit : 1) : 1;
  // The counter is a member because processOneRecord() and noteUnusable() act differently from the
  // second pass on.
  for (mvPasses = 1; mvPasses <= passes; ++mvPasses) {
    const short opened = mvPasses == 1 ? mvSource->open() : mvSource->rewind();
    if (opened < 0) return opened;
    // Joins and leaves are counted per pass.
    std::fill(mvJoined.begin(), mvJoined.end(), 0);
    std::fill(mvLeft.begin(), mvLeft.end(), 0);
    // Mode 3 compares the records of a later pass with the segments of the
    // one before and gathers them anew.
    if (mvMode == 3 && mvPasses > 1 && mvResultKind == 0) beginPassList();
    if (mvPasses == 1) {
      const short rc = startFirstRecord();
      if (rc < 0) return rc;
      status = qrxDemWorse(status, rc);
    }
    int32_t notAssigned = 0;
    // In pass 1 this starts at the second record, in later passes at the first. An unusable record
    // returns 1 and the pass goes on; only a negative status ends it.
    while (mvSource->getNextRecord()) {
      const short rc = processOneRecord(0, 1, notAssigned);
      if (rc < 0) return rc;
    }
    // getNextRecord() stops the loop at the end of the data and on a read error alike; the state
    // tells them apart.
    if (mvSource->getState() == QRX_ST_ERROR) return -2;
    // Must come before the homogeneity is computed, so that it is taken from the segments of this
    // pass rather than from those they were compared with.
    endPassList();
    double n = 0.0;
    double d = 0.0;
    double r = 0.0;
    computeHomogeneity(n, d, r);
    // Convergence is tested only if another pass would follow. Leaving with break skips the
    // increment of the loop, so it is done here to keep mvPasses one above the passes run on
    // either way out.
    if (mvPasses < passes && hasConverged()) {
      ++mvPasses;
      break;
    }
  }
  // The output needs a run of its own, because the segments keep changing until the last pass is
  // over. Kind 3 ranks without altering them. The return value is not looked at, so a record that
  // cannot be compared still gets its output row.
  if (mvOutput != nullptr && mvBestIdField != nullptr) {
    if (mvSource->rewind() < 0) return -2;
    int32_t notAssigned = 0;
    while (mvSource->getNextRecord()) {
      processOneRecord(0, 3, notAssigned);
      const short rc = writeRecordOutput();
      if (rc < 0) return rc;
    }
    mvOutput->close();
  }
  status = qrxDemWorse(status, initResult());
  if (status < 0) return status;
  status = qrxDemWorse(status, storeClusters(QRX_CUM_BOTH));
  if (status < 0) return status;
  status = qrxDemWorse(status, saveResult());
  if (status < 0 || mvSampleFile.empty()) return status;
  return qrxDemWorse(status, writeValueIndexSample());
}

// Writes the best records kept by each segment as a data sample. The source's own fields serve as
// the record buffer and their current values are overwritten, which is why train() does this last.
short MDL::writeValueIndexSample() {
  const std::string& file = mvSampleFile.empty() ? mvResultFile : mvSampleFile;
  short status = 0;
  QRXDDataSample sample(status, mvResultName.c_str(), file.c_str());
  if (status < 0) return status;
  QRXArray<QRXField*> fields(nullptr, static_cast<int32_t>(mvCategorical.size() + mvDiscretized.size() +
                                                           mvNumeric.size()) + 1);
  for (QRXField* f : mvCategorical) fields.addAsLast(f);
  for (QRXNumericField* f : mvDiscretized) fields.addAsLast(f);
  for (QRXNumericField* f : mvNumeric) fields.addAsLast(f);
  status = sample.initialize(&fields);
  if (status < 0) return status;
  // A position beyond the stored values or marked as invalid makes the field invalid, so that no
  // value of the previous entry is written again.
  auto number = [](QRXNumericField* f, const QRXArray<double>& values, const std::vector<int32_t>& valid, size_t i) {
    if (i < valid.size() && valid[i]) {
      f->setValue(values[static_cast<int32_t>(i)]);
      f->setValidity(1);
    } else {
      f->setValidity(0);
    }
  };
  for (const MDLSegment* segment : mvSegments) {
    // Both ends of the list are markers without a record. A chain 0, 3, 1, 2 writes slots 3 and 1,
    // and a chain of just the two ends writes nothing.
    const MDLValueIndex& best = segment->getBestRecords();
    // Slot 0 heads the list; the slot whose successor is -1 ends it.
    for (int32_t slot = best.nextSlot(0); slot >= 0 && best.nextSlot(slot) >= 0; slot = best.nextSlot(slot)) {
      const MDLValueIndex::Entry& e = best.entry(slot);
      for (size_t i = 0; i < mvCategorical.size(); ++i) {
        const char* text = i < e.texts.size() ? e.texts[i] : nullptr;
        // The group holds plain QRXField pointers, while the text can only be set through the
        // categorical type.
        auto* categorical = dynamic_cast<QRXCategoricalField*>(mvCategorical[i]);
        if (text != nullptr && categorical != nullptr) {
          categorical->setValue(text);
          categorical->setValidity(1);
        } else {
          mvCategorical[i]->setValidity(0);
        }
      }
      for (size_t i = 0; i < mvDiscretized.size(); ++i) number(mvDiscretized[i], e.discretized, e.discretizedValid, i);
      for (size_t i = 0; i < mvNumeric.size(); ++i) number(mvNumeric[i], e.numeric, e.numericValid, i);
      if (!sample.putRecord()) return qrxDemError(QRX_DEM_MSG_WRITE_FAILED, file.c_str());
    }
  }
  // A failure on closing is reported like a failed write, as the sample cannot be counted as
  // complete then.
  if (sample.close() < 0) return qrxDemError(QRX_DEM_MSG_WRITE_FAILED, file.c_str());
  return 0;
}
