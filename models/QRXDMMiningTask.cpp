/*
 * Reads and writes the names of the error and progress tables in a task document, and tests the
 * usage type of a field entry. The four public accessors forward to one shared getter and one
 * shared setter, with a flag that picks the table. The task type fixed at construction decides
 * which task is opened. Reading creates nothing, while writing adds a missing task first.
 */
#include "QRXDMMiningTask.h"

#include <string>

#include "QRXDocumentTexts.h"
#include "QRXModelTrace.h"

using namespace qrxm;
using qrxgDataMining::QRXGTaskControl;

QRXDMMiningTask::QRXDMMiningTask(short& rc, TaskType taskType, KernelName kernel,
                                 QRXCallType callType, const QRXString& callName,
                                 const QRXLocale& locale, const QRXString& codePage,
                                 const QRXString& text, const QRXCallId& callId)
    : QRXDMTaskBase(rc, callType, callName, locale, codePage, callId, text),
      mvTaskType(taskType),
      mvKernel(kernel) {}

bool QRXDMMiningTask::equalUsage(const qrxgDataMining::QRXGFieldUsageEntry& entry, int32_t code) {
  short rc = 0;
  const int32_t usage = static_cast<int32_t>(entry.getUsageType(rc));
  // A getter that reports no value leaves rc non-zero, so whatever it returned then cannot match a
  // code.
  return rc == 0 && usage == code;
}

const QRXGTaskControl& QRXDMMiningTask::getTaskControl(short& rc) const {
  if (mvTaskType == buildTask) return root().getMiningTask(0, rc).getTaskControl(rc);
  return root().getClasTestTask(0, rc).getTaskControl(rc);
}

QRXGTaskControl& QRXDMMiningTask::openTaskControl() {
  qrxgDataMining::QRXGDataMining& r = root();
  if (mvTaskType == buildTask) {
    // Added only to an empty list, so front() below has an element and repeated calls keep working
    // on the same task.
    if (r.getNbOfMiningTasks() == 0) r.addMiningTask();
    return r.openMiningTasks().front().openTaskControl();
  }
  if (r.getNbOfClasTestTasks() == 0) r.addClasTestTask();
  return r.openClasTestTasks().front().openTaskControl();
}

void QRXDMMiningTask::traceTaskControl(const QRXGTaskControl* control) const {
  if (control == nullptr) {
    qrxmTrace(QRXTRC_MOST, kNoTaskControl);
    return;
  }
  // Tested before the lookups and string building, which are wasted when the full trace is off.
  if (!qrxmTraceOn(QRXTRC_ALL)) return;
  short rc = 0;
  qrxmTrace(QRXTRC_ALL, std::string(kErrorTable) + control->getErrorTable(rc).c_str());
  qrxmTrace(QRXTRC_ALL, std::string(kProgressTable) + control->getProgressTable(rc).c_str());
}

short QRXDMMiningTask::getTable(QRXString& name, short& null, bool progress) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGTaskControl& control = getTaskControl(rc);
  const QRXString value = progress ? control.getProgressTable(rc) : control.getErrorTable(rc);
  // A missing name is not an error: name keeps the caller's value, null becomes -1 and the status
  // is still 0.
  if (rc == 0) name = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMMiningTask::setTable(const QRXString& name, short null, bool progress) {
  if (!assertBuiltResetAndParsing()) return -2;
  // Opened for a null value too, so resetting a name in an empty document still creates the task.
  QRXGTaskControl& control = openTaskControl();
  if (null < 0) {
    if (progress)
      control.resetProgressTable();
    else
      control.resetErrorTable();
  } else if (progress) {
    control.setProgressTable(name);
  } else {
    control.setErrorTable(name);
  }
  return 0;
}

short QRXDMMiningTask::getErrorTab(QRXString& name, short& null) const {
  return getTable(name, null, false);
}

short QRXDMMiningTask::getProgTab(QRXString& name, short& null) const {
  return getTable(name, null, true);
}

short QRXDMMiningTask::setErrorTab(const QRXString& name, short null) {
  return setTable(name, null, false);
}

short QRXDMMiningTask::setProgTab(const QRXString& name, short null) {
  return setTable(name, null, true);
}
