/*
 * Guards the subclass primitives open2, putRecord2 and close2 by the sink's state and reduces a
 * record's status to yes or no. The state is only read here, so subclasses must update mvState.
 */
#include "QRXOutputCursor.h"

#include <cstring>

#include "QRXMsg.h"
#include "QRXString.h"

namespace {

char* copyText(const char* text) { return text != nullptr ? qrxNewStr(text) : nullptr; }

}  // namespace

QRXOutputCursor::QRXOutputCursor(const char* name, const char* parFileName)
    : mvName(copyText(name)), mvParFileName(copyText(parFileName)) {}

QRXOutputCursor::~QRXOutputCursor() {
  delete mvFields;
  delete[] mvParFileName;
  delete[] mvName;
}

// The copy is made before the old list is deleted, so passing the sink's own mvFields works and a
// failed allocation leaves the old list in place.
void QRXOutputCursor::setFieldList(const QRXArray<QRXField*>* fields) {
  QRXArray<QRXField*>* copy =
      fields != nullptr ? new QRXArray<QRXField*>(*fields) : new QRXArray<QRXField*>(nullptr, 2);
  delete mvFields;
  mvFields = copy;
  mvNbFields = copy->size();
}

short QRXOutputCursor::open(int32_t n) {
  if (mvState != QRX_ST_CLOSED) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2105, mvName != nullptr ? mvName : "");
    return QRX_SEV_WARNING;
  }
  return open2(n);
}

int QRXOutputCursor::putRecord() { return putRecord2() >= 0 ? 1 : 0; }

short QRXOutputCursor::close() {
  if (mvState == QRX_ST_CLOSED) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2106, mvName != nullptr ? mvName : "");
    return QRX_SEV_WARNING;
  }
  return close2();
}
