/*
 * Counts field statistics record by record and decides when enough passes have run. Two owned
 * arrays hold the watched fields, and raw views of them drive the loops, so each change to an
 * array is followed by refreshViews. A run goes through initStatistics, updateStatistics for a
 * record and gatherStats at the end of a pass; mvPassCount holds the passes already ended, and
 * mvCompleted stops further counting. The input filter at the end ties these steps to open,
 * getNextRecord, rewind and close of the wrapped source.
 */
#include "QRXStatisticsMethods.h"

#include "QRXContinuousStatistics.h"
#include "QRXField.h"
#include "QRXFieldsStatistics.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"

// --- QRXStatisticsMethods ------------------------------------------------------------

QRXStatisticsMethods::QRXStatisticsMethods() {}

QRXStatisticsMethods::~QRXStatisticsMethods() {
  delete mvContinuousFields;
  delete mvDiscreteFields;
  mvContinuousFields = nullptr;
  mvDiscreteFields = nullptr;
  refreshViews();
}

// A null array gives a null view with count 0, so loops over the views need no null test of their
// own.
void QRXStatisticsMethods::refreshViews() {
  mvContinuousItems = mvContinuousFields != nullptr ? mvContinuousFields->array() : nullptr;
  mvNbContinuous = mvContinuousFields != nullptr ? mvContinuousFields->size() : 0;
  mvDiscreteItems = mvDiscreteFields != nullptr ? mvDiscreteFields->array() : nullptr;
  mvNbDiscrete = mvDiscreteFields != nullptr ? mvDiscreteFields->size() : 0;
}

void QRXStatisticsMethods::defineStatsFields(QRXArray<QRXNumericField*>* continuous,
                                             QRXArray<QRXField*>* discrete) {
  // Handing in the array already held keeps it; without the comparison it would be deleted and
  // then stored again. Afterwards neither array is null, which moveToContinuous relies on.
  if (continuous != mvContinuousFields) delete mvContinuousFields;
  if (discrete != mvDiscreteFields) delete mvDiscreteFields;
  mvContinuousFields = continuous != nullptr ? continuous : new QRXArray<QRXNumericField*>(nullptr, 2);
  mvDiscreteFields = discrete != nullptr ? discrete : new QRXArray<QRXField*>(nullptr, 2);
  refreshViews();
  mvFieldsDefined = 1;
}

void QRXStatisticsMethods::initStatistics() {
  if (!mvEnabled) return;
  if (mvNbContinuous + mvNbDiscrete == 0) {
    mvEnabled = 0;
    return;
  }
  mvPassCount = 0;
  mvCompleted = 0;
  // Prepared statistics skip only the field set-up below; the pass count and the completion flag
  // have restarted all the same.
  if (mvStatsInitialized) return;
  for (int32_t i = 0; i < mvNbContinuous; ++i) mvContinuousItems[i]->initStatistics();
  for (int32_t i = 0; i < mvNbDiscrete; ++i) mvDiscreteItems[i]->initStatistics();
}

// The cast is unchecked, so the caller must know that the field is a QRXNumericField. The count of
// discrete fields drops by one here, so a loop calling this must test position i again instead of
// advancing.
void QRXStatisticsMethods::moveToContinuous(int32_t i) {
  QRXField* f = mvDiscreteFields->removeAtPosition(i);
  mvContinuousFields->addAsLast(static_cast<QRXNumericField*>(f));
  refreshViews();
}

void QRXStatisticsMethods::updateStatistics() {
  if (!mvEnabled || mvCompleted) return;
  if (mvPassCount > 0) {
    for (int32_t i = 0; i < mvNbContinuous; ++i) mvContinuousItems[i]->updateContStatistics2();
    return;
  }
  // Continuous fields come first: a field that switches in the loop below is appended after this
  // loop has ended and so is not counted twice for the same record.
  for (int32_t i = 0; i < mvNbContinuous; ++i) mvContinuousItems[i]->updateContStatistics();
  // A field that turned continuous has counted this record already; the
  // next field then stands at the same position.
  for (int32_t i = 0; i < mvNbDiscrete;) {
    int switched = 0;
    mvDiscreteItems[i]->updateDiscrStatistics(switched);
    if (switched)
      moveToContinuous(i);
    else
      ++i;
  }
}

// Example with one continuous field: the first rewind makes the pass count 1, finishes the
// first-pass figures and returns; the second makes it 2 and asks the field whether its histogram
// is final. If not, completion stays 0 and another pass is counted.
void QRXStatisticsMethods::gatherStats() {
  if (!mvEnabled || mvCompleted) return;
  ++mvPassCount;
  if (mvPassCount == 1) {
    for (int32_t i = 0; i < mvNbContinuous; ++i) mvContinuousItems[i]->completeContStatistics();
    for (int32_t i = 0; i < mvNbDiscrete; ++i) mvDiscreteItems[i]->completeDiscrStatistics();
  }
  if (mvNbContinuous == 0) {
    mvCompleted = 1;
    return;
  }
  // The histograms need a second pass at least.
  if (mvPassCount == 1) return;
  int complete = 1;
  // The loop does not stop at the first unfinished field, because the call also closes the pass
  // for the fields after it.
  for (int32_t i = 0; i < mvNbContinuous; ++i) {
    if (!mvContinuousItems[i]->completeContStatistics2()) complete = 0;
  }
  mvCompleted = complete;
}

int QRXStatisticsMethods::completeStatsInNextPass() const {
  if (mvPassCount >= 1) return 1;
  for (int32_t i = 0; i < mvNbDiscrete; ++i) {
    // Such a field might still turn continuous.
    if (mvDiscreteItems[i]->getFieldType() == QRX_FT_NUMERIC) return 0;
  }
  for (int32_t i = 0; i < mvNbContinuous; ++i) {
    const QRXContinuousStatistics* s = mvContinuousItems[i]->getContStatistics();
    if (s == nullptr || !s->freqInFirstPass()) return 0;
  }
  return 1;
}

int QRXStatisticsMethods::completedStatsInThisPass() const {
  if (mvPassCount > 0) return 1;
  for (int32_t i = 0; i < mvNbContinuous; ++i) {
    if (mvContinuousItems[i]->secondPassNeeded()) return 0;
  }
  return 1;
}

// A field without statistics leaves the completion flag as it is.
void QRXStatisticsMethods::reopenFor(const QRXNumericField* field) {
  const QRXContinuousStatistics* s = field->getContStatistics();
  if (mvCompleted && s != nullptr && !s->isComplete()) mvCompleted = 0;
}

void QRXStatisticsMethods::cleanupChangesToCont() {
  for (int32_t i = 0; i < mvNbDiscrete;) {
    // The dynamic_cast confirms the type that moveToContinuous assumes; a field that fails it
    // stays among the discrete ones.
    QRXNumericField* n = mvDiscreteItems[i]->getFieldType() == QRX_FT_CONTINUOUS
                             ? dynamic_cast<QRXNumericField*>(mvDiscreteItems[i])
                             : nullptr;
    if (n == nullptr) {
      ++i;
      continue;
    }
    reopenFor(n);
    moveToContinuous(i);
  }
}

short QRXStatisticsMethods::stateChangedToCont(QRXNumericField* field) {
  if (mvContinuousFields == nullptr) mvContinuousFields = new QRXArray<QRXNumericField*>(nullptr, 2);
  // Going backwards keeps the positions still to be visited valid after a removal. The loop reads
  // the array itself, since the views are refreshed only after the field has been added.
  for (int32_t i = mvNbDiscrete - 1; i >= 0; --i) {
    if ((*mvDiscreteFields)[i] == field) mvDiscreteFields->removeAtPosition(i);
  }
  mvContinuousFields->addAsLast(field);
  refreshViews();
  reopenFor(field);
  return 0;
}

short QRXStatisticsMethods::updateStatsFields(QRXFieldsStatistics* statistics) {
  if (statistics == nullptr) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2057);
  const short status = statistics->updateFields(mvContinuousFields, mvDiscreteFields);
  // Fields may have turned continuous even when others were refused.
  cleanupChangesToCont();
  return status;
}

// --- parallel exchange -------------------------------------------------------------------

short QRXStatisticsMethods::sendStatsToMaster(int task) {
  short status = 0;
  QRXFieldsStatistics set(status, mvContinuousFields, mvDiscreteFields);
  if (status < 0) return status;
  set.sendStatsToMaster(task);
  return QRX_SEV_ERROR;
}

QRXFieldsStatistics* QRXStatisticsMethods::gatherMergeStatsFromSlaves(int root, int tasks, int tag) {
  short status = 0;
  QRXFieldsStatistics set(status, mvContinuousFields, mvDiscreteFields);
  if (status < 0) return nullptr;
  set.gatherMergeStatsFromSlaves(root, tasks, tag);
  return nullptr;
}

QRXFieldsStatistics* QRXStatisticsMethods::allgatherMergeStats(int root, int tasks, int tag) {
  short status = 0;
  QRXFieldsStatistics set(status, mvContinuousFields, mvDiscreteFields);
  if (status < 0) return nullptr;
  return QRXFieldsStatistics::allgatherMergeStatsNew(&set, root, tasks, tag);
}

QRXFieldsStatistics* QRXStatisticsMethods::receiveMergedStats(int) { return nullptr; }

short QRXStatisticsMethods::broadcastMergedStats(int task, QRXFieldsStatistics* statistics) {
  return statistics != nullptr ? statistics->broadcastMergedStats(task) : QRX_SEV_ERROR;
}

// --- QRXInStatisticsFilter -------------------------------------------------------------

QRXInStatisticsFilter::QRXInStatisticsFilter(QRXDataInput* input) : QRXInputFilter(input, nullptr) {}

QRXInStatisticsFilter::~QRXInStatisticsFilter() {}

void QRXInStatisticsFilter::setWithStatistics(const QRXArray<char*>* names) {
  // Enables again what initStatistics may have switched off for lack of fields. Defining the
  // fields here also keeps open from replacing the choice with all fields.
  mvEnabled = 1;
  const QRXArray<char*> none(nullptr, 2);
  const QRXArray<char*>& chosen = names != nullptr ? *names : none;
  defineStatsFields(getContinuousFields(chosen), getDiscreteFields(chosen));
}

short QRXInStatisticsFilter::open() {
  if (!mvFieldsDefined) defineStatsFields(getContinuousFields(), getDiscreteFields());
  initStatistics();
  return mvInput->open();
}

int QRXInStatisticsFilter::getNextRecord() {
  // The source must read first, because the statistics are taken from the fields' current values.
  // At the end of the data nothing is counted.
  if (!mvInput->getNextRecord()) return 0;
  updateStatistics();
  return 1;
}

int QRXInStatisticsFilter::skipRecord(int32_t n) { return mvInput->skipRecord(n); }

short QRXInStatisticsFilter::rewind() {
  // The pass ends here however many records were read.
  gatherStats();
  return mvInput->rewind();
}

void QRXInStatisticsFilter::close() {
  gatherStats();
  mvInput->close();
}
