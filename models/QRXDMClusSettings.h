// QRXDMClusSettings: the mining settings of the clustering function. It adds
// ClusSettings (maximum number of clusters, similarity threshold of
// demographic clustering), named similarity matrices, and per field a
// similarity scale, a similarity matrix and a value weighting. Similarity
// matrices share the list and the names of the category matrices with the
// classification cost matrix.
//
// Statuses and null indicators as QRXDMMiningSettings.
// Thread safety: one thread at a time.
#ifndef QRX_DMCLUSSETTINGS_H
#define QRX_DMCLUSSETTINGS_H

#include <cstdint>

#include "QRXDMMiningSettings.h"
#include "qrxexport.h"

class QRX_EXPORT QRXDMClusSettings : public QRXDMMiningSettings {
 public:
  QRXDMClusSettings(short& rc, QRXCallType callType, const QRXString& callName,
                    const QRXLocale& locale, const QRXString& codePage, const QRXString& text);

  short parse() const override;

  short setMaxNumClus(int32_t number, short null);
  short getMaxNumClus(int32_t& number, short& null) const;
  // Keyword "SimThr".
  short setDClusPar(const QRXString& keyword, double value, short null);
  short getDClusPar(const QRXString& keyword, double& value, short& null) const;
  // Keyword "ValueWeighting"; values "log", "prob", "compLog", "compProb".
  short setDClusFldPar(const QRXString& field, const QRXString& keyword, const QRXString& value,
                       short null);
  short getDClusFldPar(const QRXString& field, const QRXString& keyword, QRXString& value,
                       short& null) const;
  short setFldSimScale(const QRXString& field, double scale, short null);
  short getFldSimScale(const QRXString& field, double& scale, short& null) const;
  short setFldSimMat(const QRXString& field, const QRXString& matrix, short null);
  short getFldSimMat(const QRXString& field, QRXString& matrix, short& null) const;
  short addSimMat(const QRXString& name, short nameNull, const QRXString& table, short tableNull,
                  const QRXString& value1Col, short value1ColNull, const QRXString& value2Col,
                  short value2ColNull, const QRXString& similarityCol, short similarityColNull);
  short remSimMat(const QRXString& name);
  short getNumSimMat(int32_t& count, short& null) const;
  short getSimMatName(int32_t index, QRXString& name, short& null) const;
  short getSimMatTab(const QRXString& name, QRXString& text, short& null) const;
  short getSimMatVal1(const QRXString& name, QRXString& text, short& null) const;
  short getSimMatVal2(const QRXString& name, QRXString& text, short& null) const;
  short getSimMatSim(const QRXString& name, QRXString& text, short& null) const;
  short useClusDataSpec(const QRXString& spec, short null);
  short getClusDataSpec(QRXString& spec, short& null) const;

 private:
  short getSimMatText(const QRXString& name, QRXString& text, short& null, int which) const;
  // The field's clustering values, or null when it has none.
  const qrxgDataMining::QRXGFieldUsageClus* findClus(const QRXString& field) const;
  // Resets one clustering value of the field's entry and drops what is left
  // empty (0 scale, 1 matrix, 2 value weighting).
  void resetClusValue(const QRXString& field, int which);
};

#endif
