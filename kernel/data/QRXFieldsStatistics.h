// QRXFieldsStatistics: the statistics of a set of fields as one object, so
// that statistics gathered over different parts of the data can be merged,
// written into a self-contained text buffer, rebuilt from one and handed to
// the live fields of a record source.
//
// The discrete fields (categorical, and numeric of types 0, 2, 4, 5) hold
// their QRXDiscreteStatistics, the continuous fields (type 1) their
// QRXContinuousStatistics; the statistics are members of the fields, not of
// the set. The set keeps one first-pass flag per continuous field: whether
// its histogram was counted in the first pass already.
//
// The buffer text (saveToBuffer, the buffer constructor) is a line-feed
// separated text ended by a zero character: an empty line, the number of
// fields, the number of first-pass flags, the flags, then per discrete field
// its name, type, values, descriptions and counts, per continuous field its
// name, type, histogram declaration, sums and counts. Numbers are written in
// neutral notation with up to 16 significant digits.
//
// Ownership: the set owns its three arrays. It owns the field objects only
// when it built them from a buffer; otherwise they belong to the record
// source that gave them and must outlive the set. saveToBuffer hands out a
// new[] text the caller deletes.
//
// The parallel-exchange members belong to a multi-task run, which this
// system does not have: they do nothing and answer -2 or null.
//
// Thread safety: one thread at a time, with the fields it holds. Messages go
// through the calling thread's message instance (component data access).
#ifndef QRX_FIELDS_STATISTICS_H
#define QRX_FIELDS_STATISTICS_H

#include <cstdint>

#include "QRXArray.h"
#include "qrxexport.h"

class QRXField;
class QRXNumericField;

class QRX_EXPORT QRXFieldsStatistics {
 public:
  // A set over the given fields (copies of the arrays, not of the fields);
  // both arrays must be given, empty ones are allowed. status 0.
  QRXFieldsStatistics(short& status, const QRXArray<QRXNumericField*>* continuous,
                      const QRXArray<QRXField*>* discrete);
  // A set of new fields rebuilt from a statistics buffer. status: that of
  // the last field loaded (0 for an empty set), or negative when the buffer
  // cannot be read (2038 with the place: 438 a categorical field, 473 and
  // 520 the values and the counts of a discrete numeric field, 565 and 609
  // the histogram and the sums or counts of a continuous field, 0 the head
  // of the buffer; 2003 for an unknown field type) or a field's statistics
  // were refused.
  QRXFieldsStatistics(short& status, const char* buffer);
  QRXFieldsStatistics(const QRXFieldsStatistics&) = delete;
  QRXFieldsStatistics& operator=(const QRXFieldsStatistics&) = delete;
  ~QRXFieldsStatistics();

  int32_t numberOfDiscreteFields() const;
  int32_t numberOfContinuousFields() const;
  QRXArray<QRXField*>* getDiscreteFields() const { return mvDiscreteFields; }
  QRXArray<QRXNumericField*>* getContinuousFields() const { return mvContinuousFields; }

  // Writes the statistics buffer into a new[] text (null with length 0 for a
  // set without arrays). length is the size estimate when the text fits in
  // it, else the text's size with its terminating zero; the array always
  // holds at least length bytes. 0, or the status of error 2213 (a name,
  // value or description holds a line feed; no text then).
  short saveToBuffer(char*& buffer, int32_t& length) const;

  // Adds the statistics of another set over the same fields. secondPass 0:
  // first-pass counts; a field continuous in one set is made continuous in
  // the other first (2092), then the discrete counts are merged too.
  // secondPass 1: the histograms of the second pass. Errors 2057 (this set
  // has no fields), 2058 / 2059 (the numbers of discrete / continuous fields
  // differ), 2060 (names differ). A null other answers 0.
  short mergeWith(QRXFieldsStatistics* other, int secondPass);
  // mergeWith each set in order, stopping at the first negative status.
  short merge(const QRXArray<QRXFieldsStatistics*>* others, int secondPass);

  // Gives this set's statistics to the live fields of the same names
  // (continuous ones first). 0 when every field got its statistics;
  // otherwise the status of the worst error (2057, 2093, 2094, 2095, 2096).
  // The given fields may change their type to continuous.
  short updateFields(const QRXArray<QRXNumericField*>* continuous,
                     const QRXArray<QRXField*>* discrete);
  short updateFields(const QRXArray<QRXField*>* fields);

  // --- parallel exchange: no other tasks exist -------------------------------
  short gatherMergeStatsFromSlaves(int root, int tasks, int tag);  // -2
  short sendStatsToMaster(int task);                               // -2
  short broadcastMergedStats(int task);                            // -2
  static QRXFieldsStatistics* receiveMergedStats(int task);        // null
  static QRXFieldsStatistics* gatherMergeNewStatsFromSlaves(int root, int tasks, int tag);
  static QRXFieldsStatistics* allgatherMergeStatsNew(QRXFieldsStatistics* statistics, int root,
                                                     int tasks, int tag);

 private:
  QRXFieldsStatistics();

  short loadFromBuffer(const char* buffer);
  int64_t estimateSize() const;
  // Makes each discrete field continuous whose name is continuous in other.
  void moveToContinuous(QRXFieldsStatistics& other);
  // Works on (and empties) a copy of the caller's fields.
  short updateFields2(QRXArray<QRXField*>* fields);
  void reset_members();
  static QRXFieldsStatistics* gatherMergeOtherStats(int root, int tasks, int tag);
  static short exceptionMessageMPI(int code, int task);

  int mvOwnsFields = 0;
  QRXArray<QRXField*>* mvDiscreteFields = nullptr;
  QRXArray<QRXNumericField*>* mvContinuousFields = nullptr;
  QRXArray<int32_t>* mvFirstPassFlags = nullptr;
};

#endif
