// The training side of a segment: adding and removing records, merging,
// finding and copying statistics.
#include "MDLSegment.h"

#include "MDL.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXNumericField.h"

namespace {

// Adds (or removes) every field's value; add: the last field's status,
// remove: the first negative one.
template <class Stats, class Field>
void eachField(const std::vector<std::unique_ptr<Stats>>& stats, const std::vector<Field*>& fields, bool add,
               short& status, bool& stop) {
  // The two vectors are paired by position, so both must follow the same field order; surplus
  // entries on either side are ignored. The stop flag belongs to the caller and carries over from
  // one group to the next.
  for (size_t i = 0; i < stats.size() && i < fields.size() && !stop; ++i) {
    const short rc = add ? stats[i]->addRecord(fields[i]) : stats[i]->removeRecord(fields[i]);
    if (add) {
      status = rc;
    } else if (rc < 0) {
      // A negative status ends this loop and, through stop, turns the caller's remaining groups
      // into no-ops. Fields handled before it keep their removal. Positive statuses are passed
      // over when removing.
      status = rc;
      stop = true;
    }
  }
}

// Adds the second segment's discrete statistics to the first, field by field. Both lists must
// describe the same fields in the same order, since only the position links them.
template <class Stats>
void mergeDiscrete(const std::vector<std::unique_ptr<Stats>>& into, const std::vector<std::unique_ptr<Stats>>& from) {
  for (size_t i = 0; i < into.size() && i < from.size(); ++i) {
    Stats& a = *into[i];
    const Stats& b = *from[i];
    if (a.usesWeights()) a.addTotals(b.getWeightedTotal(), b.getMismatchTotal());
    // Running to the larger count reaches buckets that only the source has. With 3 buckets in a
    // and 5 in b, j goes up to 4, and a is updated at 3 and 4 too if b has records there.
    const int32_t n = a.getNumberOfBuckets() > b.getNumberOfBuckets() ? a.getNumberOfBuckets() : b.getNumberOfBuckets();
    for (int32_t j = 0; j < n; ++j) {
      const int64_t f = b.getFrequency(j);
      // The whole frequency goes over in one call, so the cost depends on the number of buckets
      // and not on the number of records.
      if (f != 0) a.update(j, 1, f);
    }
  }
}

// Each numeric field is merged in two parts: the kernel statistics through mergeWith, then what
// the demographic class keeps itself through addFrom. Leaving out either would let the two
// disagree about the records they cover.
void mergeNumeric(const std::vector<std::unique_ptr<MDLNumericStats>>& into,
                  const std::vector<std::unique_ptr<MDLNumericStats>>& from) {
  for (size_t i = 0; i < into.size() && i < from.size(); ++i) {
    into[i]->getStatistics().mergeWith(from[i]->getStatistics(), 0, nullptr, nullptr);
    into[i]->addFrom(*from[i]);
  }
}

// Finds a field by pointer identity, not by name, and uses its position in the model's list as the
// index into the statistics. Active fields are searched first, and the first match decides: if it
// has no statistics at that position, the answer is null without a look at the supplementary
// fields.
template <class Stats, class Field>
const Stats* findIn(const QRXField* field, const std::vector<Field*>& active, const std::vector<Field*>& supp,
                    const std::vector<std::unique_ptr<Stats>>& activeStats,
                    const std::vector<std::unique_ptr<Stats>>& suppStats) {
  for (size_t i = 0; i < active.size(); ++i) {
    if (active[i] == field) return i < activeStats.size() ? activeStats[i].get() : nullptr;
  }
  for (size_t i = 0; i < supp.size(); ++i) {
    if (supp[i] == field) return i < suppStats.size() ? suppStats[i].get() : nullptr;
  }
  return nullptr;
}

}  // namespace

short MDLSegment::addRecord(const std::vector<QRXNumericField*>& numeric,
                            const std::vector<QRXNumericField*>& discretized, const std::vector<QRXField*>& categorical,
                            const std::vector<QRXNumericField*>& suppNumeric,
                            const std::vector<QRXNumericField*>& suppDiscretized,
                            const std::vector<QRXField*>& suppCategorical) {
  // The kept terms were computed from the frequencies that change below. Clearing the flag stops
  // them from being used, while the vectors stay allocated.
  mvTermsReady = false;
  // Counted once per record, whatever the fields report afterwards.
  ++recordCount;
  short status = 0;
  bool stop = false;
  eachField(mvCategorical, categorical, true, status, stop);
  eachField(mvDiscretized, discretized, true, status, stop);
  eachField(mvNumeric, numeric, true, status, stop);
  eachField(mvSuppCategorical, suppCategorical, true, status, stop);
  eachField(mvSuppDiscretized, suppDiscretized, true, status, stop);
  // The returned status comes from the last field handled, normally one of this group; a group
  // without fields leaves the status of the group before it.
  eachField(mvSuppNumeric, suppNumeric, true, status, stop);
  return status;
}

// The counterpart of addRecord, visiting the groups in the same order. The record must have been
// added earlier and the fields must hold its values again, because the statistics are reduced by
// what the fields supply now.
short MDLSegment::removeRecord(const std::vector<QRXNumericField*>& numeric,
                               const std::vector<QRXNumericField*>& discretized,
                               const std::vector<QRXField*>& categorical,
                               const std::vector<QRXNumericField*>& suppNumeric,
                               const std::vector<QRXNumericField*>& suppDiscretized,
                               const std::vector<QRXField*>& suppCategorical) {
  mvTermsReady = false;
  --recordCount;
  short status = 0;
  bool stop = false;
  eachField(mvCategorical, categorical, false, status, stop);
  eachField(mvDiscretized, discretized, false, status, stop);
  eachField(mvNumeric, numeric, false, status, stop);
  eachField(mvSuppCategorical, suppCategorical, false, status, stop);
  eachField(mvSuppDiscretized, suppDiscretized, false, status, stop);
  eachField(mvSuppNumeric, suppNumeric, false, status, stop);
  return status;
}

// Adds the counts and statistics of the other segment, which stays unchanged. V, F, the
// homogeneity and the best-record list are not combined, so they still describe this segment as it
// was before the merge.
short MDLSegment::merge(const MDLSegment& other) {
  mvTermsReady = false;
  recordCount += other.recordCount;
  secondCount += other.secondCount;
  mergeDiscrete(mvCategorical, other.mvCategorical);
  mergeDiscrete(mvSuppCategorical, other.mvSuppCategorical);
  mergeDiscrete(mvDiscretized, other.mvDiscretized);
  mergeDiscrete(mvSuppDiscretized, other.mvSuppDiscretized);
  mergeNumeric(mvNumeric, other.mvNumeric);
  mergeNumeric(mvSuppNumeric, other.mvSuppNumeric);
  return 0;
}

// Clears the scores and takes the present record count as the second count. After 10 added records
// both are 10; one more addRecord makes them 11 and 10. Statistics, kept terms, per-field
// homogeneities and best records are left alone.
short MDLSegment::resetScores() {
  secondCount = recordCount;
  condorcetValue = 0.0;
  similaritySum = 0.0;
  homogeneityNumerator = 0.0;
  homogeneityDenominator = 0.0;
  homogeneity = 0.0;
  return 0;
}

// Relies on the segment's statistics being in the order of the model's field lists. The result
// points into this segment and must not outlive it.
const MDLCategoricalStats* MDLSegment::findCategoricalStats(const QRXField* field) const {
  return findIn(field, model->getCategoricalFields(), model->getSupplementaryCategoricalFields(), mvCategorical,
                mvSuppCategorical);
}

// A numeric field is found here only if the model lists it as discretised; one from the numeric
// group gives null.
const MDLDiscretizedStats* MDLSegment::findDiscretizedStats(const QRXField* field) const {
  return findIn(field, model->getDiscretizedFields(), model->getSupplementaryDiscretizedFields(), mvDiscretized,
                mvSuppDiscretized);
}

const MDLNumericStats* MDLSegment::findNumericStats(const QRXField* field) const {
  return findIn(field, model->getNumericFields(), model->getSupplementaryNumericFields(), mvNumeric, mvSuppNumeric);
}

// Appends to both vectors without clearing them, so positions count from their previous size.
// Starting empty, with 2 discretised, 3 categorical and 1 supplementary discretised field, the
// first supplementary categorical copy is at index 6.
void MDLSegment::copyStatistics(std::vector<QRXContinuousStatistics*>& continuous,
                                std::vector<QRXDiscreteStatistics*>& discrete) const {
  for (const auto& s : mvNumeric) continuous.push_back(new QRXContinuousStatistics(s->getStatistics()));
  for (const auto& s : mvSuppNumeric) continuous.push_back(new QRXContinuousStatistics(s->getStatistics()));
  for (const auto& s : mvDiscretized) discrete.push_back(new QRXDiscreteStatistics(*s));
  for (const auto& s : mvCategorical) discrete.push_back(new QRXDiscreteStatistics(*s));
  for (const auto& s : mvSuppDiscretized) discrete.push_back(new QRXDiscreteStatistics(*s));
  for (const auto& s : mvSuppCategorical) discrete.push_back(new QRXDiscreteStatistics(*s));
}
