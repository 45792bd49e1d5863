// Stored models in a model table: the stored model (QRXHeadedModel) read
// from the row that a model locator names, and the model written into such
// a row, as its PMML text or as the whole stored model. The locator's
// tableName, modelCol, idCol and id are the table (optionally
// schema-qualified), the data column, the key column and the key; all four
// are needed. The rows are read and written through QRXDBLobHandler.
//
// Ownership: the connection is not owned; a model returned is the caller's.
// Thread safety: one thread at a time per connection and model.
#ifndef QRX_MODEL_TABLE_STORE_H
#define QRX_MODEL_TABLE_STORE_H

#include <cstdint>
#include <memory>

#include "QRXHeadedModel.h"
#include "qrxgDataMining.h"

class QRXTarnexDatabaseDescr;

// The stored model of the row: status 0, or negative after the failure was
// reported (1804 for an absent locator attribute, the table's messages, or
// the classification of the bytes, e.g. 1816 for an empty value); the model
// is null then. A stored model keeps the bytes as read; plain PMML is
// converted and the bytes freed.
std::unique_ptr<QRXHeadedModel> qrxHeadedModelFromTable(
    short& status, QRXCallType callType, const QRXString& callName, const QRXLocale& locale,
    const QRXString& codePage, QRXTarnexDatabaseDescr* connection,
    const qrxgDataMining::QRXGModelLocator& locator);

// Writes the model's PMML in its own encoding into the row, replacing a row
// of the same key; the data column needs no distinct type. The bytes
// written, or -1 (no PMML text), -2 (the write failed), -15 (an absent
// locator attribute, message 1804).
int32_t copyPMMLModelIntoDB(QRXHeadedModel& model, QRXTarnexDatabaseDescr* connection,
                            const qrxgDataMining::QRXGModelLocator& locator);

// Writes the whole stored model into the row, replacing a row of the same
// key; the data column must have the distinct type of the model's type
// (associations, tree classification and demographic clustering). The bytes
// written, or -2 (the write failed or the model's type is unknown), -13 (no
// stored form), -15 (an absent locator attribute, message 1804).
int32_t copyHeadedModelIntoDB(QRXHeadedModel& model, QRXTarnexDatabaseDescr* connection,
                              const qrxgDataMining::QRXGModelLocator& locator);

#endif
