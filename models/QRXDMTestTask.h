// QRXDMTestTask: the test task document. Its first ClasTestTask names the
// test data, the model (a ModelLocator: the table that holds it, the model
// column, the id column and the model's id), a logical data specification
// derived from the test data's columns, and optionally a TaskControl.
// Classification and regression test tasks write the same element.
//
// The ModelLocator's names and id are kept as data: this document builds no
// SQL from them. Whoever reads the model from the table quotes the table
// and column names as identifiers and binds the id as a parameter.
//
// Statuses: 0, or negative with a message (component 12). Null indicators:
// inputs negative = null; outputs -1 null, 0 value.
// Thread safety: one thread at a time.
#ifndef QRX_DMTESTTASK_H
#define QRX_DMTESTTASK_H

#include "QRXDMMiningTask.h"
#include "qrxexport.h"

class QRXDMMiningData;

class QRX_EXPORT QRXDMTestTask : public QRXDMMiningTask {
 public:
  QRXDMTestTask(short& rc, KernelName kernel, QRXCallType callType, const QRXString& callName,
                const QRXLocale& locale, const QRXString& codePage, const QRXString& text,
                const QRXCallId& callId);

  short parse() const override;
  short test() const override;

  short defTestTask(const QRXString& testData, short testDataNull, const QRXString& modelTable,
                    short modelTableNull, const QRXString& modelCol, short modelColNull,
                    const QRXString& idCol, short idColNull, const QRXString& modelId,
                    short modelIdNull);
  short setInputModel(const QRXString& modelTable, const QRXString& modelCol,
                      const QRXString& idCol, const QRXString& modelId);
  // The bare MiningData element on one line.
  short getTestData(QRXString& text, short& null) const;
  short getMdlTab(QRXString& text, short& null) const;
  short getMdlID(QRXString& text, short& null) const;
  short getMdlIDCol(QRXString& text, short& null) const;
  short getMdlCol(QRXString& text, short& null) const;

 protected:
  // The test task's specification: one field per test data column.
  short genLogDataSpec() const;

 private:
  short constructFromQRXDMMiningData(const QRXDMMiningData& data);
  short getLocatorText(QRXString& text, short& null, int which) const;
};

#endif
