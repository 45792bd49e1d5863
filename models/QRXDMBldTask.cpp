/*
 * Assembles a build task from up to three parsed documents and checks it: training data,
 * validation data and mining settings. The four public definitions pass a kernel code to the text
 * overload of defBldTask, which parses the inputs and hands the resulting documents to the second
 * overload. That one copies the parts into the first MiningTask, runs test() on training and
 * validation data separately and then checks the field usages the kernel needs. The getters take
 * the other direction: they find the parts in the finished task, the mining data by way of the
 * trainData and validData names, and write them back as XML.
 */
#include "QRXDMBldTask.h"

#include "QRXDMMiningData.h"
#include "QRXDMMiningSettings.h"
#include "QRXDocumentTexts.h"
#include "QRXModelTrace.h"

using namespace qrxm;
using qrxgDataMining::QRXGColumn;
using qrxgDataMining::QRXGFieldUsageEntry;
using qrxgDataMining::QRXGMiningData;
using qrxgDataMining::QRXGMiningField;
using qrxgDataMining::QRXGMiningSettings;
using qrxgDataMining::QRXGMiningTask;

namespace {

// Usage codes that anyUsage() looks for: classification and regression need a target, association
// rules need an item and a group, and clustering may need an active field.
const int32_t kActive = 1;
const int32_t kTarget = 3;
const int32_t kItem = 4;
const int32_t kGroup = 5;

// Sees only fields that have a usage entry. A false result therefore says nothing about fields
// without one, which is why the clustering check compares the number of entries with the number of
// fields first.
bool anyUsage(const QRXGMiningSettings& settings, int32_t code) {
  for (const QRXGFieldUsageEntry& entry : settings.getFieldUsageEntries()) {
    if (QRXDMMiningTask::equalUsage(entry, code)) return true;
  }
  return false;
}

// The pair of a field and the SQL type of its column cannot be mined
// together: categorical over a real or decimal column, numerical over a
// character column.
bool incompatible(uint32_t fieldType, uint32_t sqlType) {
  // Field type 0 over SQL type 11 is a mismatch, while type 0 over SQL type 2 is accepted. For a
  // nonzero field type it is the reverse.
  if (fieldType == 0) return sqlType >= 10 && sqlType <= 13;
  return sqlType <= 2;
}

// Names the task's first mining data when it has no name and points the
// task's trainData at it.
void referFirstAs(QRXGMiningTask& task, const char* defaultName) {
  // front() needs at least one element, so callers must have put a mining data at index 0 before.
  QRXGMiningData& first = task.openMiningData().front();
  if (!first.containsName()) first.setName(defaultName);
  short rc = 0;
  task.setTrainData(first.getName(rc));
}

}  // namespace

QRXDMBldTask::QRXDMBldTask(short& rc, KernelName kernel, QRXCallType callType,
                           const QRXString& callName, const QRXLocale& locale,
                           const QRXString& codePage, const QRXString& text,
                           const QRXCallId& callId)
    : QRXDMMiningTask(rc, buildTask, kernel, callType, callName, locale, codePage, text, callId) {}

// A well-formed text without a MiningTask also fails, with its own message, so that later code can
// count on a first task after a successful parse.
short QRXDMBldTask::parse() const {
  if (parseXml() != 0) return -2;
  if (root().getNbOfMiningTasks() == 0) {
    qrxmTrace(QRXTRC_ALL, kNoMiningTaskFound);
    raise(kMsgNoMiningTask);
    return -2;
  }
  short rc = 0;
  const QRXGMiningTask& task = root().getMiningTask(0, rc);
  traceTaskControl(task.containsTaskControl() ? &task.getTaskControl(rc) : nullptr);
  return 0;
}

// Checks the structure first and the field types second, because the type check follows references
// that only a structurally complete task is sure to have. It covers the mining data that are in
// the task at the moment of the call; defBldTask uses this to test one at a time.
short QRXDMBldTask::test() const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGMiningTask& task = root().getMiningTask(0, rc);
  if (rc != 0 || !task.compliesToDTD() || root().hasDanglingReferences()) {
    raise(kMsgBadTask);
    return -2;
  }
  const qrxgDataMining::QRXGLogicalDataSpec& spec =
      task.getMiningSettings(rc).getLogicalDataSpec(rc);
  bool mismatch = false;
  for (const QRXGMiningField& field : spec.getMiningFields()) {
    short read = 0;
    const QRXString name = field.getName(read);
    const uint32_t type = static_cast<uint32_t>(field.getType(read));
    for (const QRXGMiningData& data : task.getMiningData()) {
      // Mining data without columns, fields without a matching column and columns without an SQL
      // type give nothing to compare and are passed over instead of reported.
      if (data.getNbOfColumns() == 0) continue;
      // getName and getType may have left a status in read; it is cleared so that the next test
      // reflects the column lookup alone.
      read = 0;
      const QRXGColumn& column = data.getColumnWithKey(name, read);
      if (read != 0 || !column.containsSqlType()) continue;
      // The result is only remembered here, so several mismatching fields still lead to one
      // message after the loops.
      if (incompatible(type, static_cast<uint32_t>(column.getSqlType(read)))) mismatch = true;
    }
  }
  if (mismatch) {
    raise(kMsgTypeMismatch);
    return -2;
  }
  return 0;
}

short QRXDMBldTask::defClasBldTask(const QRXString& training, short trainingNull,
                                   const QRXString& validation, short validationNull,
                                   const QRXString& settings, short settingsNull) {
  return defBldTask(training, trainingNull, validation, validationNull, settings, settingsNull,
                    classification);
}

short QRXDMBldTask::defRegBldTask(const QRXString& training, short trainingNull,
                                  const QRXString& validation, short validationNull,
                                  const QRXString& settings, short settingsNull) {
  return defBldTask(training, trainingNull, validation, validationNull, settings, settingsNull,
                    regression);
}

short QRXDMBldTask::defClusBldTask(const QRXString& training, short trainingNull,
                                   const QRXString& settings, short settingsNull) {
  // The indicator -1 marks the validation data as null; clustering and association rules take
  // none.
  return defBldTask(training, trainingNull, QRXString(), -1, settings, settingsNull, clustering);
}

short QRXDMBldTask::defRuleBldTask(const QRXString& training, short trainingNull,
                                   const QRXString& settings, short settingsNull) {
  return defBldTask(training, trainingNull, QRXString(), -1, settings, settingsNull,
                    associationRules);
}

// Parses the three texts into local documents that live until the second overload has returned.
// Each failure gets the message of the input it came from.
short QRXDMBldTask::defBldTask(const QRXString& training, short trainingNull,
                               const QRXString& validation, short validationNull,
                               const QRXString& settings, short settingsNull, int32_t kernel) {
  // The range test relies on clustering and associationRules being the lowest and highest of the
  // kernel codes.
  if (kernel < clustering || kernel > associationRules) {
    // Not reachable through the four definitions; the caller still needs a text.
    raise(kMsgBadTask);
    return -2;
  }
  // Settings are tested before training data, so when both are null the message is the one about
  // the settings.
  if (settingsNull < 0) {
    raise(kMsgNoSettings);
    return -2;
  }
  if (trainingNull < 0) {
    raise(kMsgNoTrainingData);
    return -2;
  }
  short rc = 0;
  QRXDMMiningSettings sd(rc, getCallType(), getCallName(), getLocale(), getCodePage(), settings);
  sd.checkMade();
  if (rc < 0 || sd.parse() != 0) {
    raise(kMsgSettingsText);
    return -2;
  }
  // Adds the element of the kernel when the settings lack it; an existing one is kept with its
  // values. The change is made inside sd, so it reaches the task when the second overload copies
  // the settings.
  QRXGMiningSettings& ms = sd.openMiningSettings();
  if (kernel == clustering && !ms.containsClusSettings()) ms.openClusSettings();
  if (kernel == classification && !ms.containsClasSettings()) ms.openClasSettings();
  if (kernel == regression && !ms.containsRegSettings()) ms.openRegSettings();
  if (kernel == associationRules && !ms.containsRuleSettings()) ms.openRuleSettings();
  QRXDMMiningData td(rc, getCallType(), getCallName(), getLocale(), getCodePage(), training);
  td.checkMade();
  if (rc < 0 || td.parse() != 0) {
    raise(kMsgTrainingText);
    return -2;
  }
  // A null validation is replaced by an empty text, so the document is made and parsed in either
  // case. Whether it is used is decided later from validationNull.
  QRXDMMiningData vd(rc, getCallType(), getCallName(), getLocale(), getCodePage(),
                     validationNull < 0 ? QRXString() : validation);
  vd.checkMade();
  if (rc < 0 || vd.parse() != 0) {
    raise(kMsgValidationText);
    return -2;
  }
  return defBldTask(td, vd, sd, validationNull, kernel);
}

// Works on parsed documents. The order matters: settings first, then training data tested alone,
// then validation data tested alone, then both put in their final places, and the usage checks
// last.
short QRXDMBldTask::defBldTask(const QRXDMMiningData& training, const QRXDMMiningData& validation,
                               const QRXDMMiningSettings& settings, short validationNull,
                               int32_t kernel) {
  qrxgDataMining::QRXGDataMining& r = root();
  if (r.getNbOfMiningTasks() == 0) r.addMiningTask();
  QRXGMiningTask& task = r.openMiningTasks().front();
  if (kernel < clustering || kernel > associationRules) {
    raise(kMsgBadTask);
    return -3;
  }
  short rc = 0;
  const QRXGMiningSettings& ms = settings.getMiningSettings(rc);
  if (rc != 0) {
    raise(kMsgNoSettings);
    return -2;
  }
  task.setDTDComplianceUnknown();
  task.setMiningSettings(ms);
  const QRXGMiningData& tm = training.getMiningData(rc);
  if (rc != 0) {
    raise(kMsgNoTrainingData);
    return -2;
  }
  // test() walks the fields of this specification and the clustering check counts them, so it must
  // be there before either runs.
  if (!task.openMiningSettings().containsLogicalDataSpec()) {
    raise(kMsgNoSpecification);
    return -2;
  }
  setState(1);
  // Mining data of an earlier definition are dropped, so the first test() sees the training data
  // only.
  task.resetMiningData();
  task.addMiningData(tm);
  referFirstAs(task, kTrainData);
  short status = test();
  if (status != 0) return status;
  // A validation text given for another kernel is ignored, not refused.
  const bool withValidation =
      validationNull >= 0 && (kernel == classification || kernel == regression);
  const QRXGMiningData* vm = nullptr;
  if (withValidation) {
    const QRXGMiningData& given = validation.getMiningData(rc);
    if (rc != 0) {
      raise(kMsgNoValidationData);
      return -2;
    }
    // Points into the caller's validation document; it stays null when there is no validation data
    // to append below.
    vm = &given;
    // Takes the place of the training data for one test. trainData is pointed at it for that time,
    // so the reference names a mining data that is present.
    task.setMiningData(0, given);
    referFirstAs(task, kValidData);
    status = test();
    if (status != 0) return status;
  }
  // The training data return to index 0. tm is const and did not receive the default name given
  // earlier, so the naming and the trainData reference have to be repeated.
  task.setMiningData(0, tm);
  referFirstAs(task, kTrainData);
  if (vm != nullptr) {
    task.addMiningData(*vm);
    QRXGMiningData& second = task.openMiningData().back();
    if (!second.containsName()) second.setName(kValidData);
    task.setValidData(second.getName(rc));
  }
  if (kernel == classification || kernel == regression) {
    if (!anyUsage(ms, kTarget)) {
      raise(kMsgNoTargetField);
      return -2;
    }
  } else if (kernel == associationRules) {
    if (!anyUsage(ms, kItem)) {
      raise(kMsgNoItemField);
      return -2;
    }
    if (!anyUsage(ms, kGroup)) {
      raise(kMsgNoGroupField);
      return -2;
    }
  } else {
    // Only a warning with status 1: the task is completely assembled at this point.
    if (ms.containsMinPercentData() && !ms.containsDesiredExecutionTime()) {
      exception(1, QRX_MODELING, kMsgMinDataWithoutTime);
      return 1;
    }
    const uint32_t fields = ms.getLogicalDataSpec(rc).getNbOfMiningFields();
    // With fewer entries than fields, at least one field has no entry and the test is skipped.
    // Five fields with three entries pass; five fields with five entries, none of them active,
    // fail.
    if (ms.getNbOfFieldUsageEntries() >= fields && !anyUsage(ms, kActive)) {
      raise(kMsgNoActiveField);
      return -2;
    }
  }
  return 0;
}

const QRXGMiningTask& QRXDMBldTask::getFirstMiningTask(short& rc) const {
  assertParsing();
  return root().getMiningTask(0, rc);
}

const QRXGMiningSettings& QRXDMBldTask::getMiningSettings(short& rc) const {
  return getFirstMiningTask(rc).getMiningSettings(rc);
}

// Missing settings are no error here: the status is 0, null becomes -1 and text keeps its old
// content. getData, in contrast, raises a message and returns -2.
short QRXDMBldTask::getSettings(QRXString& text, short& null) const {
  short rc = 0;
  const QRXGMiningSettings& settings = getMiningSettings(rc);
  QRXString written;
  null = rc == 0 && settings.buildXML(written, -1) == 0 ? 0 : -1;
  if (null == 0) text = written;
  return 0;
}

short QRXDMBldTask::getData(QRXString& text, short& null, bool validation) const {
  null = -1;
  const int32_t message = validation ? kMsgNoValidationData : kMsgNoTrainingData;
  short rc = 0;
  const QRXGMiningTask& task = getFirstMiningTask(rc);
  // The data are found by the name in the reference, not by position. A missing reference, a name
  // without data and a failed write all end in the same message below.
  const QRXString name = validation ? task.getValidData(rc) : task.getTrainData(rc);
  if (rc == 0) {
    const QRXGMiningData& data = task.getMiningDataWithKey(name, rc);
    QRXString written;
    if (rc == 0 && data.buildXML(written, -1) == 0) {
      text = written;
      null = 0;
      return 0;
    }
  }
  raise(message);
  return -2;
}

short QRXDMBldTask::getTrnData(QRXString& text, short& null) const {
  return getData(text, null, false);
}

short QRXDMBldTask::getValData(QRXString& text, short& null) const {
  return getData(text, null, true);
}
