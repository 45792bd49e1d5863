// Scoring tasks: one opened model bound to what scoring one record needs.
//
// A task holds one use of its opened model for as long as it lives, a
// one-record feeder that turns the caller's record into the kernel's active
// fields, and a scoring-result object of the model's kind. QRXXMLScoringTask
// is fed with XML row text, QRXArgScoringTask with arrays of values.
//
// Ownership: the task owns its feeder and its result; its destructor
// releases its use of the model (which deletes a model neither cached nor
// used). The creator must have raised the model's use count for the task:
// the task takes that use as its construction begins, so a task that fails
// to be made releases it; given as a QRXOpenedModelUse, a use whose task
// cannot even be allocated stays the creator's.
//
// Thread safety: a task is used by one thread at a time; each record is
// scored under the opened model's scoring lock, never held between calls.
#ifndef QRX_SCORING_TASK_H
#define QRX_SCORING_TASK_H

#include <cstdint>

#include "QRXArray.h"
#include "QRXOpenedModel.h"
#include "qrxexport.h"

class QRXDataInput;
class QRXDSingleRecordFeeder;
class QRXScoringResult;
class QRXXMLScoringTask;

class QRX_EXPORT QRXScoringTask {
 public:
  virtual ~QRXScoringTask();
  QRXScoringTask(const QRXScoringTask&) = delete;
  QRXScoringTask& operator=(const QRXScoringTask&) = delete;

  // The caller knows the kind.
  QRXXMLScoringTask* castXML();
  QRXOpenedModel* getOpenedModel() const { return mvModel; }
  QRXScoringResult* getResult() const { return mvResult; }
  // Whether the feeder has read a record already: what is wrong with the
  // columns of a record text is reported at a feeder's first record only.
  bool hasReadRecord() const;

 protected:
  // Requires: model is not null. resultSpec null: the result's default set.
  QRXScoringTask(short& status, QRXOpenedModelUse&& model, const char* resultSpec);
  // Makes feeder the task's (replacing one it had) over the kernel's active
  // fields, every value tested as it is read; its open status.
  short attachFeeder(QRXDSingleRecordFeeder* feeder);
  // Scores the record the feeder has been given; the shared steps of both
  // kinds. fetch loads the record into the fields.
  // traced: the trace is on at level ALL for the scoring component.
  template <class Fetch>
  short scoreUnderLock(Fetch fetch, const char* failureTrace, int traceFinished,
                       char** resultText, bool traced);

  QRXOpenedModel* mvModel;
  QRXDataInput* mvFeeder;
  int mvLockCount;
  QRXScoringResult* mvResult;

 private:
  // The task with the use and nothing else: the constructors start from
  // it, so that the destructor undoes what they did when they fail.
  explicit QRXScoringTask(QRXOpenedModel* model) noexcept;
};

class QRX_EXPORT QRXXMLScoringTask : public QRXScoringTask {
 public:
  QRXXMLScoringTask(short& status, QRXOpenedModel* model, const char* resultSpec);
  QRXXMLScoringTask(short& status, QRXOpenedModelUse&& model, const char* resultSpec);
  // One record as XML row text; on success resultText points to the
  // result's text, valid until the next call or the task's deletion.
  short scoring_fetch(char* record, char** resultText);
  // The same for a caller that has asked the trace already: traced tells
  // whether it is on at level ALL for the scoring component.
  short scoring_fetch(char* record, char** resultText, bool traced);
};

class QRX_EXPORT QRXArgScoringTask : public QRXScoringTask {
 public:
  QRXArgScoringTask(short& status, QRXOpenedModel* model, const char* resultSpec);
  QRXArgScoringTask(short& status, QRXOpenedModelUse&& model, const char* resultSpec);
  // One record as the texts of the categorical active fields and the reals
  // of the others, each in the order of the active fields.
  short scoring_fetch(QRXArray<char*>* texts, QRXArray<double>* reals, char** resultText);
};

// Strips a surrounding row element: *text moves to the record's content and
// *length receives its length; both stay when there is no such element.
QRX_EXPORT void qrxRemoveRowTag(char** text, int32_t* length);

#endif
