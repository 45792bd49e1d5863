/*
 * Fills, reads and checks the first ClasTestTask of a document whose text and tree the base class
 * manages. defTestTask writes the whole task from a test data text and four model values, derives
 * the logical data specification from the columns and then checks the result, while setInputModel
 * changes just the model values. Both leave the state at 1 on success, because the text no longer
 * matches the tree. The getters parse on demand and report a missing part through the null
 * indicator, with status 0.
 */
#include "QRXDMTestTask.h"

#include <string>

#include "QRXDMMiningData.h"
#include "QRXDocumentTexts.h"
#include "QRXModelTrace.h"

using namespace qrxm;
using qrxgDataMining::QRXGClasTestTask;
using qrxgDataMining::QRXGColumn;
using qrxgDataMining::QRXGMiningData;
using qrxgDataMining::QRXGModelLocator;

namespace {

// A column without SQL type counts as numerical here.
bool numericalColumn(const QRXGColumn& column) {
  if (!column.containsSqlType()) return true;
  short rc = 0;
  const uint32_t type = static_cast<uint32_t>(column.getSqlType(rc));
  // Codes 7 to 13 count as numerical, 6 and 14 do not. A negative code would turn into a large
  // unsigned value and fail the upper bound.
  return type >= 7 && type <= 13;
}

}  // namespace

QRXDMTestTask::QRXDMTestTask(short& rc, KernelName kernel, QRXCallType callType,
                             const QRXString& callName, const QRXLocale& locale,
                             const QRXString& codePage, const QRXString& text,
                             const QRXCallId& callId)
    : QRXDMMiningTask(rc, testTask, kernel, callType, callName, locale, codePage, text, callId) {}

short QRXDMTestTask::parse() const {
  if (parseXml() != 0) return -2;
  if (root().getNbOfClasTestTasks() == 0) {
    qrxmTrace(QRXTRC_ALL, kNoTestTaskFound);
    raise(kMsgNoTestTask);
    return -2;
  }
  short rc = 0;
  const QRXGClasTestTask& task = root().getClasTestTask(0, rc);
  traceTaskControl(task.containsTaskControl() ? &task.getTaskControl(rc) : nullptr);
  // parseXml has set the state to 1, so assertParsing inside genLogDataSpec does not call parse
  // again. A document with neither a specification nor mining data fails here with kMsgNoColumns.
  if (!task.containsLogicalDataSpec()) return genLogDataSpec();
  return 0;
}

short QRXDMTestTask::test() const {
  short rc = 0;
  const QRXGClasTestTask& task = root().getClasTestTask(0, rc);
  if (rc != 0 || !task.compliesToDTD()) {
    raise(kMsgBadTask);
    return -2;
  }
  return 0;
}

short QRXDMTestTask::genLogDataSpec() const {
  if (!assertParsing()) return -2;
  qrxgDataMining::QRXGDataMining& r = root();
  // The count is tested first because front() on an empty list is undefined.
  if (r.getNbOfClasTestTasks() == 0 || !r.openClasTestTasks().front().containsMiningData()) {
    raise(kMsgNoColumns);
    return -2;
  }
  QRXGClasTestTask& task = r.openClasTestTasks().front();
  qrxgDataMining::QRXGLogicalDataSpec& spec = task.openLogicalDataSpec();
  // Clearing first keeps a repeated run from adding a second field for each column.
  spec.reset();
  short rc = 0;
  for (const QRXGColumn& column : task.getMiningData(rc).getColumns()) {
    short read = 0;
    spec.addMiningField();
    qrxgDataMining::QRXGMiningField& field = spec.openMiningFields().back();
    // A column named C1 with alias AGE and type code 8 becomes field AGE of type 1; without the
    // alias and with code 3 it becomes field C1 of type 0.
    field.setName(column.containsAlias() ? column.getAlias(read) : column.getName(read));
    field.setType(numericalColumn(column) ? 1 : 0);
  }
  return 0;
}

short QRXDMTestTask::defTestTask(const QRXString& testData, short testDataNull,
                                 const QRXString& modelTable, short modelTableNull,
                                 const QRXString& modelCol, short modelColNull,
                                 const QRXString& idCol, short idColNull,
                                 const QRXString& modelId, short modelIdNull) {
  if (testDataNull < 0 || modelTableNull < 0 || modelColNull < 0 || idColNull < 0 ||
      modelIdNull < 0) {
    raise(kMsgTestTaskNull);
    return -2;
  }
  short rc = 0;
  // The test data is parsed in a document of its own. Each failure down to getMiningData returns
  // before this document's tree is touched, so rejected test data leaves the present task as it
  // was.
  QRXDMMiningData td(rc, getCallType(), getCallName(), getLocale(), getCodePage(), testData);
  td.checkMade();
  if (rc < 0) {
    raise(kMsgValidationText);
    return rc;
  }
  rc = td.parse();
  if (rc != 0) {
    raise(kMsgValidationText);
    return rc;
  }
  const QRXGMiningData& tm = td.getMiningData(rc);
  if (rc != 0) {
    raise(kMsgNoValidationData);
    return -2;
  }
  // A parse empties the tree first, so the document's own text is read
  // before the task is written into it; its first test task is replaced.
  if (getState() == 0 && parseXml() != 0) return -2;
  // The step above calls parseXml and not parse, which refuses a document without a test task;
  // here such a document simply gets one.
  qrxgDataMining::QRXGDataMining& r = root();
  if (r.getNbOfClasTestTasks() == 0) r.addClasTestTask();
  QRXGClasTestTask& task = r.openClasTestTasks().front();
  task.reset();
  task.setMiningData(tm);
  QRXGModelLocator& locator = task.openModelLocator();
  locator.setId(modelId);
  locator.setIdCol(idCol);
  locator.setModelCol(modelCol);
  locator.setTableName(modelTable);
  // After an earlier buildXml the state may be 2, which would claim that the old text still agrees
  // with the changed tree.
  setState(1);
  short status = genLogDataSpec();
  if (status >= 0) status = test();
  return status;
}

short QRXDMTestTask::setInputModel(const QRXString& modelTable, const QRXString& modelCol,
                                   const QRXString& idCol, const QRXString& modelId) {
  if (!assertBuiltResetAndParsing()) return -2;
  qrxgDataMining::QRXGDataMining& r = root();
  // An empty document counts as parsed but holds no test task, so one is added. A text that was
  // parsed just now and has none was already refused by parse.
  if (r.getNbOfClasTestTasks() == 0) r.addClasTestTask();
  QRXGModelLocator& locator = r.openClasTestTasks().front().openModelLocator();
  locator.setTableName(modelTable);
  locator.setModelCol(modelCol);
  locator.setIdCol(idCol);
  locator.setId(modelId);
  return 0;
}

short QRXDMTestTask::getTestData(QRXString& text, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGMiningData& data = root().getClasTestTask(0, rc).getMiningData(rc);
  // Written to a local first, so the caller's text changes only when the element was found and
  // written.
  QRXString written;
  null = rc == 0 && data.buildXML(written, -1) == 0 ? 0 : -1;
  if (null == 0) text = written;
  return 0;
}

// Shared by the four getters below: which is 0 for the table name, 1 for the model's id, 2 for the
// id column, and any other value for the model column.
short QRXDMTestTask::getLocatorText(QRXString& text, short& null, int which) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGModelLocator& locator = root().getClasTestTask(0, rc).getModelLocator(rc);
  const QRXString value = which == 0   ? locator.getTableName(rc)
                          : which == 1 ? locator.getId(rc)
                          : which == 2 ? locator.getIdCol(rc)
                                       : locator.getModelCol(rc);
  if (rc == 0) text = value;
  // A value that can't be read is not an error: the status stays 0, so callers must look at null
  // before using text.
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMTestTask::getMdlTab(QRXString& text, short& null) const {
  return getLocatorText(text, null, 0);
}

short QRXDMTestTask::getMdlID(QRXString& text, short& null) const {
  return getLocatorText(text, null, 1);
}

short QRXDMTestTask::getMdlIDCol(QRXString& text, short& null) const {
  return getLocatorText(text, null, 2);
}

short QRXDMTestTask::getMdlCol(QRXString& text, short& null) const {
  return getLocatorText(text, null, 3);
}

short QRXDMTestTask::constructFromQRXDMMiningData(const QRXDMMiningData& data) {
  root().activateReferenceTracking();
  qrxgDataMining::QRXGDataMining& r = root();
  short status = r.addClasTestTask();
  QRXGClasTestTask& task = r.openClasTestTasks().front();
  task.setDTDComplianceUnknown();
  short rc = 0;
  const QRXGMiningData& given = data.getMiningData(rc);
  if (rc == 0) {
    task.setMiningData(given);
  } else {
    raise(kMsgNoValidationData);
    status = -2;
  }
  if (qrxmTraceOn(QRXTRC_ALL))
    qrxmTrace(QRXTRC_ALL, std::string(kAfterSetMiningData) + QRXString::fromSmallInt(status).c_str());
  if (status >= 0) {
    status = genLogDataSpec();
    qrxmTrace(QRXTRC_ALL, kAfterGenLogDataSpec);
  }
  if (status < 0) return status;
  // Must come before buildXml, which in state 0 would parse the text again instead of writing the
  // tree built here.
  setState(1);
  buildXml(status);
  qrxmTrace(QRXTRC_ALL, kAfterBuildXML);
  return status;
}
