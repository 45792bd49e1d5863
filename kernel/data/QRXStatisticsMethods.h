// Statistics gathered while records pass.
//
// QRXStatisticsMethods is the reusable part: the watched fields and the pass
// logic. The first pass counts totals, sums, extremes and discrete
// frequencies; the second counts the histograms that needed the mean and
// variance first; further passes follow while histogram limits change. Once
// the statistics are completed no record is counted any more. A numeric
// field that meets more distinct values than its maximum during the first
// pass is watched as a continuous field from then on.
//
// QRXInStatisticsFilter is the input filter that applies it to a wrapped
// source: every record it hands on is counted first; each rewind and close
// ends a pass. Skipped records are not counted. It reports nothing of its
// own and passes the wrapped source's statuses on unchanged.
//
// Usual run: open, first pass, rewind, second pass, rewind or close. Without
// continuous fields one pass completes the statistics; with continuous
// fields completion comes at the end of the second pass at the earliest.
//
// Ownership: the watched arrays are owned; the fields and their statistics
// are the record source's. The statistics live in the fields.
//
// Thread safety: one thread at a time; no lock is held.
#ifndef QRX_STATISTICS_METHODS_H
#define QRX_STATISTICS_METHODS_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXInputFilter.h"
#include "qrxexport.h"

class QRXField;
class QRXFieldsStatistics;
class QRXNumericField;

class QRX_EXPORT QRXStatisticsMethods {
 public:
  QRXStatisticsMethods(const QRXStatisticsMethods&) = delete;
  QRXStatisticsMethods& operator=(const QRXStatisticsMethods&) = delete;

  // With a non-zero flag the fields' statistics count as prepared: a run
  // starts without replacing them.
  void setStatsAreInitialized(int flag) { mvStatsInitialized = flag; }
  // Before the first pass: 1 when one pass will make every statistic final
  // (always 1 once a pass has ended).
  int completeStatsInNextPass() const;
  // During the first pass: 1 when no further pass will be needed.
  int completedStatsInThisPass() const;
  // Moves the watched discrete fields that have become continuous into the
  // continuous array.
  void cleanupChangesToCont();
  // Moves one field that has become continuous; 0.
  short stateChangedToCont(QRXNumericField* field);
  // Gives the statistics of a set to the watched fields (by name), then
  // watches the fields that turned continuous as such. The set's status.
  short updateStatsFields(QRXFieldsStatistics* statistics);

  // Parallel exchange: there are no other tasks. -2 or null (a negative
  // status of building the set of the watched fields is returned as is).
  short sendStatsToMaster(int task);
  QRXFieldsStatistics* gatherMergeStatsFromSlaves(int root, int tasks, int tag);
  QRXFieldsStatistics* allgatherMergeStats(int root, int tasks, int tag);
  QRXFieldsStatistics* receiveMergedStats(int task);
  short broadcastMergedStats(int task, QRXFieldsStatistics* statistics);

  // 1 once the statistics are final.
  int statisticsCompleted() const { return mvCompleted; }

 protected:
  QRXStatisticsMethods();
  ~QRXStatisticsMethods();

  // Takes ownership of both arrays (null counts as empty) in place of the
  // current ones.
  void defineStatsFields(QRXArray<QRXNumericField*>* continuous, QRXArray<QRXField*>* discrete);
  // Start of a run: with no watched field the statistics are disabled;
  // otherwise the pass count restarts and, unless they count as prepared,
  // every watched field gets new empty statistics.
  void initStatistics();
  // Counts the fields' current values (one record).
  void updateStatistics();
  // End of a pass.
  void gatherStats();

  int mvEnabled = 1;
  int mvFieldsDefined = 0;
  QRXArray<QRXNumericField*>* mvContinuousFields = nullptr;
  QRXArray<QRXField*>* mvDiscreteFields = nullptr;
  // Views of the two arrays, refreshed whenever an array changes.
  QRXNumericField** mvContinuousItems = nullptr;
  int32_t mvNbContinuous = 0;
  QRXField** mvDiscreteItems = nullptr;
  int32_t mvNbDiscrete = 0;
  int mvStatsInitialized = 0;
  int mvCompleted = 0;
  int32_t mvPassCount = 0;

 private:
  void refreshViews();
  // Moves discrete field i to the end of the continuous array.
  void moveToContinuous(int32_t i);
  // Completed statistics are reopened when a field joins them unfinished.
  void reopenFor(const QRXNumericField* field);
};

class QRX_EXPORT QRXInStatisticsFilter : public QRXInputFilter, public QRXStatisticsMethods {
 public:
  // Requires: input is not null (see QRXInputFilter).
  explicit QRXInStatisticsFilter(QRXDataInput* input);
  ~QRXInStatisticsFilter() override;

  // Watches the filter's continuous and discrete fields of those names
  // (null: none) and enables the statistics.
  void setWithStatistics(const QRXArray<char*>* names);

  // Without chosen fields every continuous and discrete field is watched;
  // the run starts; then the wrapped source is opened (its status).
  short open() override;
  int getNextRecord() override;
  int skipRecord(int32_t n) override;
  // End of a pass, then the wrapped source's rewind / close.
  short rewind() override;
  void close() override;
};

#endif
