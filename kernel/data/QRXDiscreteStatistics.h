// QRXDiscreteStatistics: how often each value of a discrete field occurs.
// A value is known by its value index in the owning field's dictionary; a
// valid value without an index (index < 0) is counted as out of range. The
// class sets no limit on the number of indices; the owning field does.
//
// Counts and weights are 64-bit, so they cannot wrap.
//
// Ownership: the object owns its frequency array; getFrequencies returns it
// for reading (null when absent or empty); updateFrequencies takes ownership
// of the array it is given. Copies are deep.
//
// Thread safety: one thread at a time; no lock is held.
#ifndef QRX_DISCRETE_STATISTICS_H
#define QRX_DISCRETE_STATISTICS_H

#include <cstdint>
#include <ostream>

#include "QRXArray.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDiscreteStatistics {
 public:
  // Empty: no counts, not complete.
  QRXDiscreteStatistics();
  // Complete statistics given from outside; the counts are copied. status
  // is 0, or the negative status of error 2051 (a negative count), 2082 (a
  // negative out-of-range count) or 2083 (counts above the total), each
  // introduced by message 2110 when a field name is given; after an error
  // the object holds no counts and a total of 0.
  QRXDiscreteStatistics(short& status, const QRXArray<int64_t>* frequencies, int64_t outOfRange,
                        int64_t totalFrequency, const char* fieldName);
  QRXDiscreteStatistics(const QRXDiscreteStatistics& other);
  QRXDiscreteStatistics& operator=(const QRXDiscreteStatistics& other);
  ~QRXDiscreteStatistics();

  // Counts one record of the given weight (not checked): every record in the
  // total, a valid one also under its index or as out of range. Answers 0.
  short update(int32_t index, int valid, int64_t weight);
  void updateRemove(int32_t index, int valid, int64_t weight) { update(index, valid, -weight); }
  // Replaces the counts, taking ownership of the array.
  void updateFrequencies(QRXArray<int64_t>* frequencies);
  void complete() { mvComplete = 1; }
  // Back to no counts, keeping the array's capacity.
  void resetAll();

  int isComplete() const { return mvComplete; }
  // 0 outside the counted indices.
  int64_t getFrequency(int32_t index) const;
  const QRXArray<int64_t>* getFrequencies() const;
  // Number of counted indices.
  int32_t getNumberOfBuckets() const;
  int64_t getOutOfRangeFrequency() const { return mvOutOfRangeFrequency; }
  int64_t getTotalFrequency() const { return mvTotalFrequency; }
  // Sum of all counts; cached once the statistics are complete, the cache
  // being dropped by every change of the counts.
  int64_t getSumOfFrequencies() const;
  // The index with the largest count (the first on ties); -1 without counts.
  int32_t getMode() const;
  // Number of indices counted more than 0 times.
  int32_t getNumberOfValues() const;

 private:
  int mvComplete = 0;
  QRXArray<int64_t>* mvFrequencies = nullptr;
  int64_t mvOutOfRangeFrequency = 0;
  int64_t mvTotalFrequency = 0;
  mutable int64_t mvSumOfFrequencies = -1;  // -1: not computed
};

// The totals one per line, then "index: count" for every counted index.
QRX_EXPORT std::ostream& operator<<(std::ostream& os, const QRXDiscreteStatistics& s);

#endif
