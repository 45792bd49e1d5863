// QRXDataAnalyzingFilter: looks at the data of a mining run before the
// model is built and suggests which fields should not take part: key fields,
// single-valued fields, fields with too many missing values, and one field
// of each highly correlated pair.
//
// A statistics filter over the run's training data. The first pass gathers
// the field statistics, the cross sums of numeric pairs and the contingency
// tables of discrete pairs; at its end (the first rewind or close) the
// filter decides, computes the correlation matrix over the analysed fields
// and hands it to the run's result as correlations of kind 0. After the
// first pass no new decision is made.
//
// Ownership: the parameters, the fields and the source stay the caller's;
// the filter owns its lists, the matrix, the pair tables and the decisions.
//
// Thread safety: one thread at a time; no lock is held.
#ifndef QRX_DATA_ANALYZING_FILTER_H
#define QRX_DATA_ANALYZING_FILTER_H

#include <cstdint>
#include <memory>
#include <vector>

#include "QRXArray.h"
#include "QRXDMatrix.h"
#include "QRXMsg.h"
#include "QRXStatisticsMethods.h"
#include "qrxexport.h"

class QRXField;
class QRXMiningParameters;
enum QRXFieldUsageType : int32_t;

class QRX_EXPORT QRXDataAnalyzingFilter : public QRXInStatisticsFilter {
 public:
  enum QRX_DAF_SUGGESTION : int32_t { QRX_DAF_KEEP = 0, QRX_DAF_DEACTIVATE = 1 };
  enum QRX_DAF_REASON : int32_t {
    QRX_DAF_NOT_ANALYSED = 0,
    QRX_DAF_USAGE = 1,  // the field's usage fixes it
    QRX_DAF_NO_REASON = 2,
    QRX_DAF_KEY = 3,
    QRX_DAF_SINGLE_VALUED = 4,
    QRX_DAF_MISSING = 5,
    QRX_DAF_CORRELATED = 6
  };

  struct QRX_DAF_DECISION {
    QRX_DAF_SUGGESTION suggestion = QRX_DAF_KEEP;
    QRX_DAF_REASON reason = QRX_DAF_NOT_ANALYSED;
    double confidence = 0.0;
    const QRXField* correlatedField = nullptr;  // reason 6 only
    bool operator==(const QRX_DAF_DECISION& other) const {
      return suggestion == other.suggestion && reason == other.reason &&
             confidence == other.confidence && correlatedField == other.correlatedField;
    }
  };

  struct QRX_DAF_CORRELATION_CELL {
    int32_t first = -1;
    int32_t second = -1;
    double correlation = 0.0;
  };

  static constexpr double cvKeyThreshold = 0.999;
  static constexpr double cvPercRecThreshold = 0.999;
  static constexpr double cvStdDevThreshold = 0.001;
  static constexpr double cvRangeThreshold = 0.001;
  static constexpr double cvMissingThreshold = 0.75;
  static constexpr double cvCorrelThreshold = 0.9;

  // Over the parameters' training data. With activeOnly the active fields
  // of no explicit usage are analysed; otherwise every field of the data,
  // the supplementary ones and those of a fixed usage being kept as they are.
  // Requires: parameters and its training data exist and outlive the filter.
  QRXDataAnalyzingFilter(short unused, const QRXMiningParameters* parameters, int activeOnly);
  ~QRXDataAnalyzingFilter() override;

  // Opens and reads up to passes passes (until the statistics are
  // complete), with progress and cancel through the message instance. The
  // status of open; -2 after error 2049 (a pass read nothing), 2768
  // (cancelled) or without a message instance.
  short doPass(int32_t passes);
  // Reads from filter instead of the current source (not deleted); 0.
  short addFilter(const QRXInputFilter* filter);
  // The field's decision and 0; for a field that is not analysed keep,
  // reason 0, confidence 1.0 and 1.
  short giveSuggestionForField(const QRXField* field, QRX_DAF_SUGGESTION& suggestion,
                               QRX_DAF_REASON& reason, double& confidence);
  // Null for a field that is not analysed or not correlated.
  const QRXField* getCorrelatedField(const QRXField* field) const;
  // Takes the field out of the analysis (a warning when it was suggested
  // for deactivation); 0.
  short deactivateField(const QRXField* field);

  short open() override;
  int getNextRecord() override;
  int skipRecord(int32_t n) override;
  short rewind() override;
  void close() override;

 protected:
  // Progress of doPass through the calling thread's message instance; a
  // cancel request found there ends the run.
  virtual QRXCancelState reportIteration(QRXMsg& msg, int32_t iteration);
  virtual QRXCancelState reportProgress(QRXMsg& msg, double progress);

 private:
  friend struct DataAnalyzingFilterTestAccess;
  using PairTable = QRXDNonSymmMatrix<int32_t>;

  int32_t fieldCount() const { return static_cast<int32_t>(mvFields.size()); }
  // Pairs (j, i), j < i, numbered from 1 row by row.
  static int32_t pairNumber(int32_t j, int32_t i, int32_t n) { return i + j * (2 * n - j - 3) / 2; }
  int32_t findIndexOfField(const QRXField* field) const;
  // 1 when the pair is analysed: at least one of them has no fixed usage.
  bool pairAnalysed(int32_t j, int32_t i) const;
  short calcAllSuggestions();
  void updateCorrelations();
  short completeCorrelations();
  // The field tests answer their level one before the first pass has ended
  // and their level two after it. Level one has no statistics to look at:
  // it answers 1 and leaves flag and confidence as they are.
  short isKeyField(const QRXField* field, int& flag, double& confidence) const;
  short isSingleValuedField(const QRXField* field, int& flag, double& confidence) const;
  short hasTooManyMissingValues(const QRXField* field, int& flag, double& confidence) const;
  struct FieldTest {
    short (QRXDataAnalyzingFilter::*test)(const QRXField*, int&, double&) const;
    QRX_DAF_REASON reason;  // of a hit
  };
  static const FieldTest kFieldTests[3];  // in the order they are run
  short isKeyFieldL1(const QRXField*, int&, double&) const { return 1; }
  short isSingleValuedFieldL1(const QRXField*, int&, double&) const { return 1; }
  short hasTooManyMissingValuesL1(const QRXField*, int&, double&) const { return 1; }
  short isKeyFieldL2(const QRXField* field, int& flag, double& confidence) const;
  short isSingleValuedFieldL2(const QRXField* field, int& flag, double& confidence) const;
  short hasTooManyMissingValuesL2(const QRXField* field, int& flag, double& confidence) const;
  short getFieldDistributionSmoothnessL2(const QRXField* field, double& smoothness,
                                         double& missingShare) const;
  // The share of the records that the value at position n (from 0) of the
  // field's counts, sorted ascending, holds; 0 for a position beyond them.
  // Without discrete statistics 1 / n and 1 (0 for an n below 1), else 0.
  // No decision of the filter asks for it.
  short getNthMostFrequentValueStatsL2(const QRXField* field, int32_t n, double& share) const;
  // Grows the pair's table to the distinct values of its two fields.
  void fitTable(PairTable& table, const QRXField* rowField, const QRXField* colField) const;
  void resetMatrix(int32_t n);

  const QRXMiningParameters* mvParameters;
  std::vector<QRXField*> mvFields;  // sorted by name
  std::vector<int32_t> mvUsage;      // 0, -1 supplementary, else the fixed usage
  std::unique_ptr<QRXDSymmMatrix<double>> mvCorrelations;
  std::vector<std::unique_ptr<PairTable>> mvPairTables;  // slot p - 1
  int32_t mvPairCount = 0;
  std::vector<QRX_DAF_DECISION> mvDecisions;
  // The decisions after the first pass are made once.
  bool mvDecided = false;
};

#endif
