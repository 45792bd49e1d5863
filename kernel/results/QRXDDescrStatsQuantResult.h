// QRXDDescrStatsQuantResult: the result of a descriptive statistics run:
// the fields and partitions of the statistics result, an optional field
// chosen for bivariate statistics and, per numeric field, a
// QRXDQuantileResult with quantile limits, quantile values and two further
// value lists. It is stored as a V6 result file; its PMML is the inherited
// BivariateStats document. QRXDPartition is its kind of partition.
//
// Ownership: the result owns its quantile results (from addQuantileResult
// on) and the bivariate field name; a quantile result owns its copies of
// the lists it was given.
//
// Thread safety: one thread at a time.
#ifndef QRX_D_DESCR_STATS_QUANT_RESULT_H
#define QRX_D_DESCR_STATS_QUANT_RESULT_H

#include <cstdint>
#include <iosfwd>

#include "QRXDBasicDescrStatsResult.h"
#include "qrxexport.h"

class QRXDDescrStatsQuantResult;

class QRX_EXPORT QRXDPartition : public QRXDBasicPartition {
 public:
  QRXDPartition() {}
  QRXDPartition(short& rc, const char* name, QRXDDescrStatsQuantResult* result);
  QRXDPartition(short& rc, const char* name, QRXDDescrStatsQuantResult* result,
                const QRXArray<QRXContinuousStatistics*>* continuous,
                const QRXArray<QRXDiscreteStatistics*>* discrete);
  ~QRXDPartition() override;
};

class QRX_EXPORT QRXDQuantileResult {
  friend class QRXDDescrStatsQuantResult;

 public:
  // Checks the lists (2150-2159), copies the non-empty ones and enters the
  // result into the owner (2160). Requires: the caller destroys the object
  // when rc is negative.
  QRXDQuantileResult(short& rc, QRXDDescrStatsQuantResult* owner, const char* fieldName,
                     const QRXArray<double>* limits, const QRXArray<double>* values,
                     const QRXArray<double>* third, const QRXArray<double>* fourth);
  ~QRXDQuantileResult();
  QRXDQuantileResult(const QRXDQuantileResult&) = delete;
  QRXDQuantileResult& operator=(const QRXDQuantileResult&) = delete;

  const char* getFieldName() const { return mvFieldName; }
  const QRXArray<double>* getLimits() const { return mvLimits; }
  const QRXArray<double>* getValues() const { return mvValues; }
  const QRXArray<double>* getThird() const { return mvThird; }
  const QRXArray<double>* getFourth() const { return mvFourth; }
  // The field name line and the four lists.
  void save(std::ostream& out) const;

 private:
  QRXDQuantileResult() {}
  // Reads one quantile result of a V6 section.
  QRXDQuantileResult(short& rc, QRXDDescrStatsQuantResult* owner, std::istream& in);
  static short checkParameters(QRXDDescrStatsQuantResult* owner, const char* fieldName,
                               const QRXArray<double>* limits, const QRXArray<double>* values,
                               const QRXArray<double>* third, const QRXArray<double>* fourth);

  char* mvFieldName = nullptr;
  QRXArray<double>* mvLimits = nullptr;
  QRXArray<double>* mvValues = nullptr;
  QRXArray<double>* mvThird = nullptr;
  QRXArray<double>* mvFourth = nullptr;
};

class QRX_EXPORT QRXDDescrStatsQuantResult : public QRXDBasicDescrStatsResult {
  friend class QRXDQuantileResult;

 public:
  QRXDDescrStatsQuantResult(short& rc, const char* modelName, const char* fileName);
  // Reads the V6 result file, with the rest and the data samples.
  QRXDDescrStatsQuantResult(short& rc, const char* fileName);
  ~QRXDDescrStatsQuantResult() override;

  // No PMML form of its own: both -2.
  short loadResults(const QRXDMemData& data, const QRXLangContext* context) override;
  short saveResults(QRXUXMLostream& out) override;

  // The whole V6 result file (2024, 2023).
  short save();
  // The common header and the section.
  short saveResults(std::ostream& out);
  // 2038, the keyword reader's 2001, the body's and the checks' messages.
  short loadResults(std::istream& in);

  const QRXDQuantileResult* getQuantileResult(const char* fieldName) const;
  int32_t getNbOfQuantileResults() const { return mvQuantiles != nullptr ? mvQuantiles->size() : 0; }
  // A field of the result (2161).
  short setBivarStatsField(const char* fieldName);
  const char* getBivarStatsField() const { return mvBivarField; }
  // Updates partition index from the current record; index P makes it
  // first (2162 above P).
  short updateStatsWithCreate(const char* partitionName, int32_t index);

 protected:
  QRXDDescrStatsQuantResult() {}
  short addQuantileResult(QRXDQuantileResult* quantiles);
  void removeQuantileResult(QRXDQuantileResult* quantiles);

 private:
  void freeQuantiles();

  QRXArray<QRXDQuantileResult*>* mvQuantiles = nullptr;
  char* mvBivarField = nullptr;
};

#endif
