// QRXDMBldTask: the build task document. Its first MiningTask holds the
// training data, optionally the validation data, a copy of the mining
// settings, the references trainData and validData to those mining data,
// and optionally a TaskControl. A build task is assembled from three
// documents (training data, validation data, settings) and checked.
//
// Statuses: 0, 1 with warning 1251, or negative with a message (component
// 12). Null indicators: inputs negative = null; outputs -1 null, 0 value.
// Thread safety: one thread at a time.
#ifndef QRX_DMBLDTASK_H
#define QRX_DMBLDTASK_H

#include "QRXDMMiningTask.h"
#include "qrxexport.h"

class QRXDMMiningData;
class QRXDMMiningSettings;

class QRX_EXPORT QRXDMBldTask : public QRXDMMiningTask {
 public:
  QRXDMBldTask(short& rc, KernelName kernel, QRXCallType callType, const QRXString& callName,
               const QRXLocale& locale, const QRXString& codePage, const QRXString& text,
               const QRXCallId& callId);

  short parse() const override;
  short test() const override;

  short defClasBldTask(const QRXString& training, short trainingNull, const QRXString& validation,
                       short validationNull, const QRXString& settings, short settingsNull);
  short defRegBldTask(const QRXString& training, short trainingNull, const QRXString& validation,
                      short validationNull, const QRXString& settings, short settingsNull);
  short defClusBldTask(const QRXString& training, short trainingNull, const QRXString& settings,
                       short settingsNull);
  short defRuleBldTask(const QRXString& training, short trainingNull, const QRXString& settings,
                       short settingsNull);

  // Bare MiningSettings and MiningData elements on one line.
  short getSettings(QRXString& text, short& null) const;
  short getTrnData(QRXString& text, short& null) const;
  short getValData(QRXString& text, short& null) const;

 protected:
  short defBldTask(const QRXString& training, short trainingNull, const QRXString& validation,
                   short validationNull, const QRXString& settings, short settingsNull,
                   int32_t kernel);
  short defBldTask(const QRXDMMiningData& training, const QRXDMMiningData& validation,
                   const QRXDMMiningSettings& settings, short validationNull, int32_t kernel);
  const qrxgDataMining::QRXGMiningTask& getFirstMiningTask(short& rc) const;
  const qrxgDataMining::QRXGMiningSettings& getMiningSettings(short& rc) const;

 private:
  short getData(QRXString& text, short& null, bool validation) const;
};

#endif
