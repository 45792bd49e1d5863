/*
 * Binds one opened model to a feeder and a result object and scores records one by one. The base
 * constructor takes the model's use and makes the result for the model type; the XML and argument
 * tasks then attach their feeder, which opens on the kernel's active fields. Each scoring_fetch
 * goes through scoreUnderLock, where the feeder fills those fields and the model scores them.
 * Other tasks of a shared model use the same fields, so filling and scoring happen under one hold
 * of the model's lock.
 */
#include "QRXScoringTask.h"

#include <sstream>
#include <utility>

#include "QRXMsg.h"
#include "QRXOpenedModel.h"
#include "QRXRecordText.h"
#include "QRXScoringKernel.h"
#include "QRXScoringResult.h"
#include "QRXScoringTrace.h"
#include "QRXScoringTypes.h"
#include "QRXSingleRecordFeeder.h"

using namespace qrxscoring;

namespace {

enum ResultKind { kNoResult, kClassification, kClustering, kPrediction };

// Types in the gaps between the ranges, such as 20 or 25, give kNoResult, which the constructor
// turns into message 8905 and a failed status.
ResultKind resultKindOf(int32_t type) {
  if ((type >= 4 && type <= 9) || type == 31) return kClassification;
  if (type >= 10 && type <= 15) return kClustering;
  if ((type >= 16 && type <= 19) || type == 24 || type == 30 || (type >= 32 && type <= 37))
    return kPrediction;
  return kNoResult;
}

__attribute__((noinline, cold)) void traceLocked(int lockCount) {
  std::ostringstream line;
  line << kTrcLocked << lockCount << kTrcRecords;
  qrxScoringTrace(QRXTRC_ALL, line);
}

void traceTask(const char* what, const QRXOpenedModel* model) {
  if (!qrxScoringTraceOn(QRXTRC_ALL)) return;
  std::ostringstream line;
  line << what << (model ? model->getModelType() : -1) << kTrcUseCount
       << (model ? model->getUseCount() : -1);
  qrxScoringTrace(QRXTRC_ALL, line);
}

}  // namespace

QRXScoringTask::QRXScoringTask(QRXOpenedModel* model) noexcept
    : mvModel(model), mvFeeder(nullptr), mvLockCount(0), mvResult(nullptr) {}

// Delegating to the private constructor completes the object before this body runs, so if an
// allocation below throws, the destructor still runs and gives the model's use back.
QRXScoringTask::QRXScoringTask(short& status, QRXOpenedModelUse&& use, const char* resultSpec)
    : QRXScoringTask(use.release()) {
  QRXOpenedModel* model = mvModel;
  traceTask(kTrcCreatingTask, model);
  if (model == nullptr) {
    status = QRX_SEV_ERROR;
    return;
  }
  switch (resultKindOf(model->getModelType())) {
    case kClassification: {
      QRXClaScoringResult* result = new QRXClaScoringResult(resultSpec, nullptr, 0);
      mvResult = result;
      const QRXClaScoringKernel* kernel =
          dynamic_cast<const QRXClaScoringKernel*>(model->getKernelPtr());
      // The cast gives null for a kernel without class labels; the result then gets no index of
      // all classes.
      if (kernel != nullptr) result->indexAllClasses(kernel->getClassLabels());
      break;
    }
    case kClustering:
      mvResult = new QRXCluScoringResult(resultSpec, nullptr, 0);
      break;
    case kPrediction:
      mvResult = new QRXRegScoringResult(resultSpec, nullptr, 0);
      break;
    case kNoResult:
      status = QRXMsg::exception(QRX_SEV_ERROR, QRX_SCORING, kMsgNoScoringResult);
      return;
  }
  // The creator reserves the model for the task; a task never takes a use
  // it was not given.
  status = model->getUseCount() > 0 ? 0 : QRX_SEV_ERROR;
}

QRXScoringTask::~QRXScoringTask() {
  traceTask(kTrcDeletingTask, mvModel);
  // The feeder is open on fields of the kernel, so it is closed and deleted before the use is
  // given back, which may delete the model and its kernel.
  if (mvFeeder != nullptr) {
    mvFeeder->close();
    delete mvFeeder;
    mvFeeder = nullptr;
  }
  delete mvResult;
  mvResult = nullptr;
  if (mvModel != nullptr) mvModel->decrementUseCount();
  mvModel = nullptr;
}

bool QRXScoringTask::hasReadRecord() const {
  return mvFeeder != nullptr && mvFeeder->getRecordNumber() > 0;
}

QRXXMLScoringTask* QRXScoringTask::castXML() { return static_cast<QRXXMLScoringTask*>(this); }

short QRXScoringTask::attachFeeder(QRXDSingleRecordFeeder* feeder) {
  if (mvFeeder != nullptr) {
    mvFeeder->close();
    delete mvFeeder;
  }
  // Owned before the kernel is looked up, so on the error return below the destructor still frees
  // it.
  mvFeeder = feeder;
  QRXScoringKernel* kernel = mvModel != nullptr ? mvModel->getKernelPtr() : nullptr;
  if (kernel == nullptr) return QRX_SEV_ERROR;
  // Opening resets the kernel's fields, which other tasks of a shared model
  // may be scoring with: under the model's scoring lock.
  mvModel->lock();
  const short status = feeder->open(kernel->getFields());
  // After the fields are set: setting them refills the field lists, which
  // would drop the mark again and let missing reals score as valid zeros.
  feeder->allValuesAreValid(0);
  mvModel->unlock();
  return status;
}

// Releasing the lock between fetch and scoring would let another task overwrite the fields, and a
// mixed record could be scored. When fetch reports no record, nothing is scored and *resultText
// keeps its old value.
template <class Fetch>
short QRXScoringTask::scoreUnderLock(Fetch fetch, const char* failureTrace, int traceFinished,
                                     char** resultText, bool traced) {
  if (mvModel == nullptr || mvFeeder == nullptr || mvResult == nullptr) return QRX_SEV_ERROR;
  mvModel->lock();
  mvLockCount = 0;
  if (traced) traceLocked(mvLockCount);
  short status = 0;
  if (!fetch()) {
    if (traced) qrxScoringTrace(QRXTRC_ALL, failureTrace);
    status = QRX_SEV_ERROR;
  } else {
    status = mvModel->scoreRecord(mvResult);
    if (traceFinished && traced) qrxScoringTrace(QRXTRC_ALL, kTrcScored);
    // Set whatever status scoreRecord gave, so the caller has to look at the status before using
    // the text.
    if (resultText != nullptr) *resultText = const_cast<char*>(mvResult->getResult());
  }
  mvModel->unlock();
  mvLockCount = 0;
  if (traced) qrxScoringTrace(QRXTRC_ALL, kTrcUnlocked);
  return status;
}

QRXXMLScoringTask::QRXXMLScoringTask(short& status, QRXOpenedModel* model, const char* resultSpec)
    : QRXXMLScoringTask(status, QRXOpenedModelUse(model), resultSpec) {}

QRXXMLScoringTask::QRXXMLScoringTask(short& status, QRXOpenedModelUse&& model, const char* resultSpec)
    : QRXScoringTask(status, std::move(model), resultSpec) {
  // Without a feeder, scoreUnderLock refuses every record of a task that failed here.
  if (status < 0) return;
  status = attachFeeder(new QRXDXMLFeeder);
}

short QRXXMLScoringTask::scoring_fetch(char* record, char** resultText) {
  // The trace is asked once per record: its lines here are all of one level.
  return scoring_fetch(record, resultText, qrxScoringTraceOn(QRXTRC_ALL));
}

short QRXXMLScoringTask::scoring_fetch(char* record, char** resultText, bool traced) {
  // A malformed row fails alone: the feeder reads the next one normally.
  return scoreUnderLock(
      [&] { return static_cast<QRXDXMLFeeder*>(mvFeeder)->getNextRecord(record) == 1; },
      kTrcParseError, 1, resultText, traced);
}

QRXArgScoringTask::QRXArgScoringTask(short& status, QRXOpenedModel* model, const char* resultSpec)
    : QRXArgScoringTask(status, QRXOpenedModelUse(model), resultSpec) {}

QRXArgScoringTask::QRXArgScoringTask(short& status, QRXOpenedModelUse&& model, const char* resultSpec)
    : QRXScoringTask(status, std::move(model), resultSpec) {
  if (status < 0) return;
  status = attachFeeder(new QRXDArgFeeder);
}

short QRXArgScoringTask::scoring_fetch(QRXArray<char*>* texts, QRXArray<double>* reals,
                                       char** resultText) {
  return scoreUnderLock(
      [&] { return static_cast<QRXDArgFeeder*>(mvFeeder)->getNextRecord(texts, reals) == 1; },
      kTrcArgError, 0, resultText, qrxScoringTraceOn(QRXTRC_ALL));
}

void qrxRemoveRowTag(char** text, int32_t* length) {
  if (text == nullptr || *text == nullptr || length == nullptr) return;
  int32_t n = 0;
  char* start = qrxRecordPruneRowTags(*text, &n);
  // A pruned length of 0 counts as no result: text and length then stay as they were.
  if (start != nullptr && n > 0) {
    *text = start;
    *length = n;
  }
}
