// QRXDMClasSettings and QRXDMRegSettings: the mining settings of the
// classification and of the regression functions. They add ClasSettings
// (cost rate, decision-tree parameters, cost matrix, target field) or
// RegSettings (R-squared limit, target field) to the settings document.
//
// The first operation on any value, even an empty one, runs the kind's
// parse, so the document then holds MiningSettings with the kind's element.
// Statuses and null indicators as QRXDMMiningSettings.
// Thread safety: one thread at a time.
#ifndef QRX_DMCLASSETTINGS_H
#define QRX_DMCLASSETTINGS_H

#include <cstdint>

#include "QRXDMMiningSettings.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDMClasSettings : public QRXDMMiningSettings {
 public:
  QRXDMClasSettings(short& rc, QRXCallType callType, const QRXString& callName,
                    const QRXLocale& locale, const QRXString& codePage, const QRXString& text);

  short parse() const override;

  short setClasCostRate(double rate, short null);
  short getClasCostRate(double& rate, short& null) const;
  // Keywords "MaxPur", "MaxDth" and "MinRec".
  short setTreeClasPar(const QRXString& keyword, double value, short null);
  short getTreeClasPar(const QRXString& keyword, double& value, short& null) const;
  // The table of the cost matrix and its actual-value, predicted-value and
  // weight columns; all four null removes the matrix.
  short setCostMat(const QRXString& table, short tableNull, const QRXString& actualCol,
                   short actualColNull, const QRXString& predictedCol, short predictedColNull,
                   const QRXString& weightCol, short weightColNull);
  short getCostMatTab(QRXString& text, short& null) const;
  short getCostMatAV(QRXString& text, short& null) const;
  short getCostMatPV(QRXString& text, short& null) const;
  short getCostMatWGT(QRXString& text, short& null) const;
  short setClasTarget(const QRXString& field, short null);
  short getClasTarget(QRXString& field, short& null) const;
  short useClasDataSpec(const QRXString& spec, short null);
  short getClasDataSpec(QRXString& spec, short& null) const;

 private:
  short getCostMatText(QRXString& text, short& null, int which) const;
};

class QRX_EXPORT QRXDMRegSettings : public QRXDMMiningSettings {
 public:
  QRXDMRegSettings(short& rc, QRXCallType callType, const QRXString& callName,
                   const QRXLocale& locale, const QRXString& codePage, const QRXString& text);

  short parse() const override;

  short setRSquared(double value, short null);
  short getRSquared(double& value, short& null) const;
  short setRegTarget(const QRXString& field, short null);
  short getRegTarget(QRXString& field, short& null) const;
  short useRegDataSpec(const QRXString& spec, short null);
  short getRegDataSpec(QRXString& spec, short& null) const;
};

#endif
