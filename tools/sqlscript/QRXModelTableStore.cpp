/*
 * Moves data mining models between memory and the row of a model table that a locator names. Each
 * entry point first collects the locator's four attributes in a LocatorRow, whose status it checks
 * before it touches the table. Reading fetches the value into a heap buffer, looks at its header
 * to tell a stored model from plain PMML, and hands the buffer to a TableHeadedModel, which owns
 * it from then on. Writing asks the model for one buffer and passes it to QRXDBLobHandler, with a
 * result type only when the whole stored model is written.
 */
#include "QRXModelTableStore.h"

#include <string>

#include "QRXDBLobHandler.h"
#include "QRXDResult.h"
#include "QRXMsg.h"
#include "QRXStoredModelFormat.h"
#include "QRXTrace.h"

namespace {

const int32_t kMsgLocatorIncomplete = 1804;  // (table, data column, key column, key)

void trace(QRXTRCLVL level, const std::string& text) {
  QRXTrace& t = QRXTrace::getInstance();
  if (t.getTraceLevel() >= level && t.isComponentActive(QRX_MODELING))
    t.trace(text.c_str(), QRX_MODELING, level);
}

// The four attributes of a locator; status -2 when one is absent.
struct LocatorRow {
  // One status goes through all four getters and is tested only after the last, so this relies on
  // a later getter not resetting a negative value. The attributes that were found are kept for the
  // trace and for message 1804.
  explicit LocatorRow(const qrxgDataMining::QRXGModelLocator& locator) {
    table = locator.getTableName(status);
    dataColumn = locator.getModelCol(status);
    keyColumn = locator.getIdCol(status);
    key = locator.getId(status);
  }
  std::string describe(const char* prefix) const {
    return std::string(prefix) + table.c_str() + ", modelcol=" + dataColumn.c_str() +
           ", idcol=" + keyColumn.c_str() + ", id=" + key.c_str();
  }
  short status = 0;
  QRXString table;
  QRXString dataColumn;
  QRXString keyColumn;
  QRXString key;
};

// The bytes read from the table, kept for the stored model that points into
// them; a base, so that they exist before the model is built over them.
struct TableBytes {
  // Takes ownership of the pointer, which must come from new[] or be null. As the first base it is
  // also destroyed last, so the bytes outlive the model that points into them.
  explicit TableBytes(unsigned char* read) : bytes(read) {}
  std::unique_ptr<unsigned char[]> bytes;
};

// A stored model over the bytes of its row, used as read (no copy); plain
// PMML is converted by the model, and its bytes are then let go.
class TableHeadedModel : private TableBytes, public QRXHeadedModel {
 public:
  TableHeadedModel(short& status, QRXCallType callType, const QRXString& callName,
                   const QRXLocale& locale, const QRXString& codePage, unsigned char* read,
                   int32_t length, bool stored)
      : TableBytes(read),
        QRXHeadedModel(status, callType, callName, locale, codePage, bytes.get(), length, 0) {
    // Must wait until the QRXHeadedModel constructor has run, because that constructor reads the
    // PMML from these bytes.
    if (!stored) bytes.reset();
  }
};

}  // namespace

std::unique_ptr<QRXHeadedModel> qrxHeadedModelFromTable(
    short& status, QRXCallType callType, const QRXString& callName, const QRXLocale& locale,
    const QRXString& codePage, QRXTarnexDatabaseDescr* connection,
    const qrxgDataMining::QRXGModelLocator& locator) {
  status = 0;
  const LocatorRow row(locator);
  trace(QRXTRC_MOST, std::string("Constructing from DB, Name=") + row.table.c_str() + " ModelCol=" +
                         row.dataColumn.c_str() + " IdCol=" + row.keyColumn.c_str() +
                         " Id=" + row.key.c_str());
  // Tested after the trace, so that the trace shows which of the attributes is empty.
  if (row.status < 0) {
    QRXMsg::exception(QRX_SEV_ERROR, QRX_MODELING, kMsgLocatorIncomplete, row.table.c_str(),
                      row.dataColumn.c_str(), row.keyColumn.c_str(), row.key.c_str());
    status = QRX_SEV_ERROR;
    return nullptr;
  }
  QRXDBLobHandler handler(connection);
  QRXDMemData read(nullptr, 0, "");
  status = handler.readLOBIntoBuffer(row.table, row.dataColumn, row.keyColumn, row.key, &read, 0);
  // The buffer belongs to this function from here until the model takes it over, so the failure
  // path below has to free it; delete[] accepts null.
  unsigned char* bytes = const_cast<unsigned char*>(read.data);
  if (status < 0) {
    delete[] bytes;
    return nullptr;
  }
  // Stays 0 when the row gave no bytes. The model constructor then gets a null pointer as plain
  // PMML and reports the outcome through status.
  int isStored = 0;
  QRXModelHeaderInfo info;
  if (bytes) qrxReadModelHeader(bytes, read.length, isStored, info);
  std::unique_ptr<QRXHeadedModel> model(new TableHeadedModel(
      status, callType, callName, locale, codePage, bytes, static_cast<int32_t>(read.length), isStored != 0));
  // No delete[] here: the model already owns the bytes, and both go when the unique_ptr is
  // destroyed.
  if (status < 0) return nullptr;
  return model;
}

// The PMML is fetched before the locator is checked, so a model without PMML text gives -1 even if
// the locator is incomplete too. Nothing is written in either case.
int32_t copyPMMLModelIntoDB(QRXHeadedModel& model, QRXTarnexDatabaseDescr* connection,
                            const qrxgDataMining::QRXGModelLocator& locator) {
  const LocatorRow row(locator);
  trace(QRXTRC_ALL, row.describe("copy PMML into DB, name="));
  QRXDBLobHandler handler(connection);
  model.init();
  QRXDMemData pmml;
  if (model.getPMMLInBuffer(pmml) < 0) return -1;
  if (row.status < 0) {
    model.exception(QRX_SEV_ERROR, QRX_MODELING, kMsgLocatorIncomplete, row.table.c_str(),
                    row.dataColumn.c_str(), row.keyColumn.c_str(), row.key.c_str());
    return -15;
  }
  if (handler.writeLOBFromBuffer(row.table, row.dataColumn, row.keyColumn, row.key, 1, &pmml,
                                 QRX_RT_NOT_SET) < 0) {
    model.synchronizeWithKernelError();
    return -2;
  }
  return static_cast<int32_t>(pmml.length);
}

// Failures are found in this order: no stored form (-13), unknown type (-2), incomplete locator
// (-15), failed write (-2). A caller cannot tell the two -2 cases apart by the code alone.
int32_t copyHeadedModelIntoDB(QRXHeadedModel& model, QRXTarnexDatabaseDescr* connection,
                              const qrxgDataMining::QRXGModelLocator& locator) {
  const LocatorRow row(locator);
  trace(QRXTRC_ALL, row.describe("copy headed model into DB, name="));
  // The stored form is one buffer: header, compressed PMML and what follows.
  QRXDMemData stored;
  if (model.getHeadedModelInBuffer(stored) < 0) return -13;
  QRXDBLobHandler handler(connection);
  model.init();
  QRX_ResultType type = QRX_RT_NOT_SET;
  // The write needs the type because the data column has a distinct type for each kind of model,
  // unlike the PMML copy, which passes QRX_RT_NOT_SET.
  if (model.getType(type) < 0) return -2;
  if (row.status < 0) {
    model.exception(QRX_SEV_ERROR, QRX_MODELING, kMsgLocatorIncomplete, row.table.c_str(),
                    row.dataColumn.c_str(), row.keyColumn.c_str(), row.key.c_str());
    return -15;
  }
  trace(QRXTRC_ALL, "optimized case");
  if (handler.writeLOBFromBuffer(row.table, row.dataColumn, row.keyColumn, row.key, 1, &stored,
                                 type) < 0) {
    model.synchronizeWithKernelError();
    return -2;
  }
  return static_cast<int32_t>(stored.length);
}
