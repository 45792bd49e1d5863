// QRXDMMiningTask: the base of the task documents, which tell the
// model-building engine what to do. It knows the task type and the mining
// function (kernel) and reads and writes the names of the task's error and
// progress tables. The task every operation works on is the root's first
// MiningTask for a build task and its first ClasTestTask for a test task.
//
// Statuses: 0, or -2 with a message (component 12). Null indicators: inputs
// negative = null; outputs -1 null, 0 value.
// Thread safety: one thread at a time.
#ifndef QRX_DMMININGTASK_H
#define QRX_DMMININGTASK_H

#include <cstdint>

#include "QRXDMTaskBase.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDMMiningTask : public QRXDMTaskBase {
 public:
  enum TaskType : int32_t { buildTask = 1, testTask = 2 };
  enum KernelName : int32_t {
    clustering = 1,
    classification = 2,
    regression = 3,
    associationRules = 4
  };

  QRXDMMiningTask(short& rc, TaskType taskType, KernelName kernel, QRXCallType callType,
                  const QRXString& callName, const QRXLocale& locale, const QRXString& codePage,
                  const QRXString& text, const QRXCallId& callId);

  short parse() const override = 0;
  // Checks the working task: 0, or -2 with a message.
  virtual short test() const = 0;

  short getErrorTab(QRXString& name, short& null) const;
  short getProgTab(QRXString& name, short& null) const;
  short setErrorTab(const QRXString& name, short null);
  short setProgTab(const QRXString& name, short null);

  TaskType getTaskType() const { return mvTaskType; }
  KernelName getKernel() const { return mvKernel; }

  // True when the entry has a usage type equal to code.
  static bool equalUsage(const qrxgDataMining::QRXGFieldUsageEntry& entry, int32_t code);

 protected:
  const qrxgDataMining::QRXGTaskControl& getTaskControl(short& rc) const;
  // The working task's TaskControl; the task and its TaskControl are
  // created as needed.
  qrxgDataMining::QRXGTaskControl& openTaskControl();
  // Traces the task control's tables of a parsed task.
  void traceTaskControl(const qrxgDataMining::QRXGTaskControl* control) const;

 private:
  short getTable(QRXString& name, short& null, bool progress) const;
  short setTable(const QRXString& name, short null, bool progress);

  TaskType mvTaskType;
  KernelName mvKernel;
};

#endif
