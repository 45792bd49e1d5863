/*
 * Passes requests to open a table on to one installed table source, and writes table names as
 * delimited identifiers. The source is held in a single atomic slot, which install overwrites
 * without deleting the former one. Install must come before the first open; with an empty slot,
 * opening raises 2632 with the delimited table name and returns null.
 */
#include "QRXTableSource.h"

#include <atomic>

#include "QRXMiningParamsTexts.h"

namespace {

std::atomic<QRXTableSource*>& slot() {
  static std::atomic<QRXTableSource*> installed{nullptr};
  return installed;
}

}  // namespace

QRXTableSource::~QRXTableSource() = default;

void QRXTableSource::install(QRXTableSource* source) { slot().store(source); }

QRXTableSource* QRXTableSource::installed() { return slot().load(); }

QRXDataSourceInput* qrxOpenTableSource(const QRXString& sourceName, const QRXString& schema,
                                       const QRXString& table, const QRXString& selection,
                                       const std::vector<QRXTableColumn>& columns,
                                       int32_t seconds) {
  QRXTableSource* source = QRXTableSource::installed();
  if (source == nullptr) {
    qrxmp::raise(2632, qrxDelimitedTableName(schema, table).c_str());
    return nullptr;
  }
  return source->open(sourceName, schema, table, selection, columns, seconds);
}

QRXString qrxDelimitedIdentifier(const QRXString& name) {
  QRXString out("\"");
  const char* text = name.c_str();
  for (uint32_t i = 0; i < name.length(); ++i) {
    // A quote inside the name is doubled, so a"b becomes "a""b" and the identifier does not end
    // early.
    if (text[i] == '"') out += '"';
    out += text[i];
  }
  out += '"';
  return out;
}

QRXString qrxDelimitedTableName(const QRXString& schema, const QRXString& table) {
  if (schema.length() == 0) return qrxDelimitedIdentifier(table);
  QRXString out = qrxDelimitedIdentifier(schema);
  out += '.';
  out += qrxDelimitedIdentifier(table);
  return out;
}
