// QRXDMRuleSettings: the mining settings of the association-rule function.
// It adds RuleSettings (minimum support, minimum confidence, maximum rule
// length, the item constraints) and the two single-holder roles of rule
// mining: the item field and the group field.
//
// Statuses and null indicators as QRXDMMiningSettings.
// Thread safety: one thread at a time.
#ifndef QRX_DMRULESETTINGS_H
#define QRX_DMRULESETTINGS_H

#include <cstdint>

#include "QRXDMMiningSettings.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDMRuleSettings : public QRXDMMiningSettings {
 public:
  QRXDMRuleSettings(short& rc, QRXCallType callType, const QRXString& callName,
                    const QRXLocale& locale, const QRXString& codePage, const QRXString& text);

  short parse() const override;

  short setMinSupport(double percentage, short null);
  short getMinSupport(double& percentage, short& null) const;
  short setMinConf(double percentage, short null);
  short getMinConf(double& percentage, short& null) const;
  short setMaxLen(int32_t length, short null);
  short getMaxLen(int32_t& length, short& null) const;
  // 0 excluding, 1 including; null removes the constraints with their items.
  short setConType(int32_t type, short null);
  short getConType(int32_t& type, short& null) const;
  short addConItem(const QRXString& item);
  short remConItem(const QRXString& item);
  short getNumConItem(int32_t& count, short& null) const;
  short getConItem(int32_t index, QRXString& item, short& null) const;
  short setItemFld(const QRXString& field, short null);
  short getItemFld(QRXString& field, short& null) const;
  short setGroup(const QRXString& field, short null);
  short getGroup(QRXString& field, short& null) const;
  short useRuleDataSpec(const QRXString& spec, short null);
  short getRuleDataSpec(QRXString& spec, short& null) const;
};

#endif
