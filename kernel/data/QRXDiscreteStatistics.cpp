/*
 * Keeps the tally of a discrete field: an array of counts by value index, an out-of-range count
 * and a grand total. Records enter through update, which adds to the total first and then to at
 * most one of the other two, so the weight of invalid records is what the total has beyond both.
 * The reading methods take an absent array as no counts. The sum is worked out on demand and kept
 * once the statistics are complete, and code that changes the counts sets it back to -1.
 */
#include "QRXDiscreteStatistics.h"

#include <memory>

#include "QRXStatisticsMessages.h"

namespace {

// The array starts with size 0; the 0 is its initial value, to which update adds the first weight
// of a new index.
QRXArray<int64_t>* newEmptyCounts() { return new QRXArray<int64_t>(0, 2); }

}  // namespace

QRXDiscreteStatistics::QRXDiscreteStatistics() : mvFrequencies(newEmptyCounts()) {}

QRXDiscreteStatistics::QRXDiscreteStatistics(short& status, const QRXArray<int64_t>* frequencies,
                                             int64_t outOfRange, int64_t totalFrequency,
                                             const char* fieldName)
    : QRXDiscreteStatistics() {
  // Started from the empty statistics: what a failing allocation here
  // leaves is freed by the destructor.
  mvComplete = 1;
  mvOutOfRangeFrequency = outOfRange;
  using qrxstat::countText;
  // Exact: counts that pass the largest count together still exceed any
  // total, and the message says by how much.
  qrxstat::CountSum sum = 0;
  if (frequencies != nullptr) {
    for (int32_t i = 0; i < frequencies->size(); ++i) {
      const int64_t c = (*frequencies)[i];
      if (c < 0) {
        status = qrxstat::reportGiven(2110, fieldName, 2051, countText(c).c_str());
        return;
      }
      sum += c;
    }
  }
  if (outOfRange < 0) {
    status = qrxstat::reportGiven(2110, fieldName, 2082, countText(outOfRange).c_str());
    return;
  }
  // The total may be larger than the counts, the rest being invalid records, but not smaller.
  // Counts 3 and 4 with 1 out of range need a total of at least 8; a total of 10 means 2 invalid
  // records.
  if (totalFrequency < outOfRange + sum) {
    status = qrxstat::reportGiven(2110, fieldName, 2083, countText(outOfRange + sum).c_str(),
                                  countText(totalFrequency).c_str());
    return;
  }
  // Counts and total are stored only after all checks, so each error return leaves the array empty
  // and the total 0.
  if (frequencies != nullptr) *mvFrequencies = *frequencies;
  mvTotalFrequency = totalFrequency;
  status = 0;
}

QRXDiscreteStatistics::QRXDiscreteStatistics(const QRXDiscreteStatistics& other)
    : mvComplete(other.mvComplete),
      mvFrequencies(other.mvFrequencies == nullptr ? nullptr
                                                   : new QRXArray<int64_t>(*other.mvFrequencies)),
      mvOutOfRangeFrequency(other.mvOutOfRangeFrequency),
      mvTotalFrequency(other.mvTotalFrequency),
      mvSumOfFrequencies(other.mvSumOfFrequencies) {}

QRXDiscreteStatistics& QRXDiscreteStatistics::operator=(const QRXDiscreteStatistics& other) {
  if (this == &other) return *this;
  // The copy is made before the old array is deleted, so an allocation that throws leaves this
  // object as it was.
  std::unique_ptr<QRXArray<int64_t>> copy(
      other.mvFrequencies == nullptr ? nullptr : new QRXArray<int64_t>(*other.mvFrequencies));
  delete mvFrequencies;
  mvFrequencies = copy.release();
  mvComplete = other.mvComplete;
  mvOutOfRangeFrequency = other.mvOutOfRangeFrequency;
  mvTotalFrequency = other.mvTotalFrequency;
  mvSumOfFrequencies = other.mvSumOfFrequencies;
  return *this;
}

QRXDiscreteStatistics::~QRXDiscreteStatistics() { delete mvFrequencies; }

short QRXDiscreteStatistics::update(int32_t index, int valid, int64_t weight) {
  mvTotalFrequency += weight;
  if (!valid) return 0;
  // Tested after validity: an invalid record with a negative index goes into the total only, not
  // into the out-of-range count.
  if (index < 0) {
    mvOutOfRangeFrequency += weight;
    return 0;
  }
  if (mvFrequencies == nullptr) mvFrequencies = newEmptyCounts();
  if (index < mvFrequencies->size()) {
    mvFrequencies->array()[index] += weight;
  } else {
    // Index not counted yet: with size 2 and weight 1, index 2 comes here and is stored as 0 + 1.
    mvFrequencies->replaceAtPosition(index, mvFrequencies->initValue() + weight);
  }
  // Counts may change after completion (merging adds through here).
  mvSumOfFrequencies = -1;
  return 0;
}

void QRXDiscreteStatistics::updateFrequencies(QRXArray<int64_t>* frequencies) {
  // Being handed the array already held is allowed and must not delete it. The total and the
  // out-of-range count stay as they are, so the caller has to keep them consistent with the new
  // counts.
  if (frequencies != mvFrequencies) delete mvFrequencies;
  mvFrequencies = frequencies;
  mvSumOfFrequencies = -1;
}

void QRXDiscreteStatistics::resetAll() {
  mvTotalFrequency = 0;
  mvOutOfRangeFrequency = 0;
  mvComplete = 0;
  mvSumOfFrequencies = -1;
  if (mvFrequencies == nullptr) {
    mvFrequencies = newEmptyCounts();
  } else {
    mvFrequencies->removeAll();
  }
}

int64_t QRXDiscreteStatistics::getFrequency(int32_t index) const {
  return mvFrequencies == nullptr ? 0 : mvFrequencies->get(index);
}

const QRXArray<int64_t>* QRXDiscreteStatistics::getFrequencies() const {
  return mvFrequencies != nullptr && mvFrequencies->size() > 0 ? mvFrequencies : nullptr;
}

int32_t QRXDiscreteStatistics::getNumberOfBuckets() const {
  return mvFrequencies == nullptr ? 0 : mvFrequencies->size();
}

int64_t QRXDiscreteStatistics::getSumOfFrequencies() const {
  if (mvSumOfFrequencies >= 0) return mvSumOfFrequencies;
  int64_t sum = 0;
  for (int32_t i = 0; i < getNumberOfBuckets(); ++i) sum += (*mvFrequencies)[i];
  // The cache is mutable, so this const method can fill it. Before completion the sum is added up
  // anew on each call.
  if (mvComplete) mvSumOfFrequencies = sum;
  return sum;
}

int32_t QRXDiscreteStatistics::getMode() const {
  int32_t mode = -1;
  for (int32_t i = 0; i < getNumberOfBuckets(); ++i) {
    // The strict comparison keeps the first index on ties: counts 5, 9, 9 give 1. If all counts
    // are 0 the answer is 0, not -1.
    if (mode < 0 || (*mvFrequencies)[i] > (*mvFrequencies)[mode]) mode = i;
  }
  return mode;
}

int32_t QRXDiscreteStatistics::getNumberOfValues() const {
  int32_t n = 0;
  for (int32_t i = 0; i < getNumberOfBuckets(); ++i) {
    // Can be less than the number of buckets, because updateRemove may bring a count back to 0
    // while its index stays.
    if ((*mvFrequencies)[i] > 0) ++n;
  }
  return n;
}

std::ostream& operator<<(std::ostream& os, const QRXDiscreteStatistics& s) {
  os << "Total frequency:    " << s.getTotalFrequency() << '\n'
     << "Sum of frequencies: " << s.getSumOfFrequencies() << '\n'
     << "Complete:           " << (s.isComplete() ? 1 : 0) << '\n'
     << "Out of range freq.: " << s.getOutOfRangeFrequency() << '\n'
     << "Most frequent index:" << s.getMode() << '\n';
  for (int32_t i = 0; i < s.getNumberOfBuckets(); ++i) {
    os << i << ": " << s.getFrequency(i) << '\n';
  }
  return os;
}
