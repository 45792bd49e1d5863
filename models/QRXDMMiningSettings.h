// QRXDMMiningSettings: the mining settings document: the settings every
// mining function shares (desired execution time, minimum share of the
// data, power options), the settings' own copy of a logical data
// specification, and per field one usage entry (usage type, outlier
// treatment, weight, clustering values). The four kinds of settings derive
// from it and add their element; the kind of a document is the element its
// MiningSettings holds, whatever the object's class.
//
// Every field lookup searches the settings' own LogicalDataSpec. An entry
// that holds nothing besides its field is removed. Changing operations
// create MiningSettings (and its LogicalDataSpec when they look up a
// field); every check comes before the change.
//
// Statuses: 0, or -2 with a message (component 12). Null indicators: inputs
// negative = null; outputs -1 null, 0 value.
// Thread safety: one thread at a time.
#ifndef QRX_DMMININGSETTINGS_H
#define QRX_DMMININGSETTINGS_H

#include <cstdint>

#include "QRXDMTaskBase.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDMMiningSettings : public QRXDMTaskBase {
 public:
  QRXDMMiningSettings(short& rc, QRXCallType callType, const QRXString& callName,
                      const QRXLocale& locale, const QRXString& codePage, const QRXString& text);

  // A build task handed in yields its settings.
  short parse() const override;

  const qrxgDataMining::QRXGMiningSettings& getMiningSettings(short& rc) const;
  qrxgDataMining::QRXGMiningSettings& openMiningSettings();

  short setExecTime(int32_t time, short null);
  short getExecTime(int32_t& time, short& null) const;
  short setMinData(double percentage, short null);
  short getMinData(double& percentage, short& null) const;
  short setPowerOptions(const QRXString& options, short null);
  short getPowerOptions(QRXString& options, short& null) const;
  // 0 as is, 1 as missing, 2 as extreme; numerical fields only.
  short setFldOutlTreat(const QRXString& field, int32_t treatment, short null);
  short getFldOutlTreat(const QRXString& field, int32_t& treatment, short& null) const;
  // 1 active, 2 supplementary, 3 target, 4 item, 5 group, as the kind allows.
  short setFldUsageType(const QRXString& field, int32_t usageType, short null);
  short getFldUsageType(const QRXString& field, int32_t& usageType, short& null) const;
  short setFldWeight(const QRXString& field, double weight, short null);
  short getFldWeight(const QRXString& field, double& weight, short& null) const;

  // True when the entry has a usage type equal to code.
  static bool equalUsage(const qrxgDataMining::QRXGFieldUsageEntry& entry, int32_t code);

 private:
  // The kind (1 to 4) of the object, and the other kind its settings held
  // when parsed (0: none).
  mutable int mvKind = 0;
  mutable int mvOtherKind = 0;

 protected:
  // The settings' specification becomes the one of the text (a whole
  // logical data specification value or a bare LogicalDataSpec element).
  short useDataSpec(const QRXString& spec, short null);
  short getDataSpec(QRXString& spec, short& null) const;
  // Gives one field a role that only one field holds (target, item field,
  // group); a null value takes the role from whichever field holds it.
  short setUsageType(const QRXString& field, short null, int32_t code, const char* operation);
  short getUsageType(QRXString& field, short& null, int32_t code) const;
  // Drops the empty parts of an entry, and the entry when nothing is left.
  static void removeFldUsageEntryIfEmpty(qrxgDataMining::QRXGFieldUsageEntry& entry,
                                         qrxgDataMining::QRXGMiningSettings& settings);

  // For the kinds: the settings, created, and the kind's element added
  // when absent; settings of another kind are kept as they are (their
  // values read), and a change that gave them a second kind element is
  // refused when it is written back.
  short parseKind(int kind) const;
  short checkBeforeBuild() const override;
  // The field of the settings' specification, or null with message 1234
  // naming the operation. Creates MiningSettings and its LogicalDataSpec.
  const qrxgDataMining::QRXGMiningField* lookUpField(const QRXString& field,
                                                     const char* operation);
  const qrxgDataMining::QRXGMiningField* findField(const QRXString& field,
                                                   const char* operation) const;
  // The field's entry, or null.
  qrxgDataMining::QRXGFieldUsageEntry* findEntry(const QRXString& field);
  const qrxgDataMining::QRXGFieldUsageEntry* findEntry(const QRXString& field) const;
  // The field's entry, created when absent.
  qrxgDataMining::QRXGFieldUsageEntry& openEntry(const QRXString& field);
  // Message 1236 with its three texts; answers -2.
  short refuse(const char* what, const char* allowed, const char* operation) const;
};

#endif
