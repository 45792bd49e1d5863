// The training side of a stepwise regression: the engine's state turned
// into a linear-regression result (the quality figures and the analysis of
// variance, the facts of the run, one coefficient-table row per selected
// design column) and the model-fitting table that samples about 150 of the
// training records with two values of the caller's per record.
//
// Design columns as QRXLinRegTrainingResult.h lays them out; numeric field
// names are indexed by position 0 .. P - 1.
//
// Ownership: the result keeps copies of what is stored into it.
// Thread safety: one thread at a time per object.
#ifndef QRX_REGRESSION_TRAINING_H
#define QRX_REGRESSION_TRAINING_H

#include <cstdint>
#include <vector>

#include "QRXArray.h"
#include "QRXLinRegTrainingResult.h"
#include "QRXLinearRegressionResult.h"
#include "QRXStatTable.h"
#include "QRXStepwiseRegression.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXField;

// R squared, the standard error and the ANOVA table of the engine's model.
QRX_EXPORT void qrxStoreAnova(QRXLinearRegressionResult& result, const QRXStepwiseAnova& anova);
QRX_EXPORT void qrxStoreModelFacts(QRXLinearRegressionResult& result, const IString& dependent,
                                   double confidenceLevel, int32_t durbinWatsonLag,
                                   double durbinWatsonProbability, int32_t throughOrigin);
// One row per active design column: numeric variables (field, exponent),
// then member variables (field, member); the constant when withConstant.
QRX_EXPORT void qrxStorePredictors(QRXLinearRegressionResult& result,
                                   const std::vector<QRXString>& numericFields, int withConstant,
                                   const QRXStepwiseRegression& engine,
                                   const QRXStatVariableList& variables,
                                   const QRXDesignLayout& layout);
// The same rows with names only (no fields, members, kinds or exponents).
QRX_EXPORT void qrxStorePredictorNames(QRXLinearRegressionResult& result,
                                       const std::vector<QRXString>& numericFields,
                                       int withConstant, const QRXStepwiseRegression& engine,
                                       const QRXStatVariableList& variables,
                                       const QRXDesignLayout& layout);

class QRX_EXPORT QRXFittingTable : public QRXStatTable {
 public:
  static const int32_t cvMaxFieldColumns = 50;

  QRXFittingTable();

  // Columns: the record number, the two values, then one per field from
  // firstField on (at most 50); the first numericCount of them numbers.
  void setUp(const IString& firstValueName, const IString& secondValueName,
             const std::vector<QRXString>& fieldNames, int32_t firstField, int32_t numericCount,
             int32_t recordCount);
  // Counts the record and appends it when it is the next one to sample;
  // fields are the record's, by the names given to setUp.
  void addRecord(double firstValue, double secondValue, const QRXArray<QRXField*>& fields);
  void storeInto(QRXLinearRegressionResult& result) const { result.setFittingTable(*this); }

  double getStep() const { return mvStep; }
  int32_t getFieldColumns() const { return mvFieldColumns; }

 private:
  double mvStep;
  int32_t mvNextRecord;
  int32_t mvRowsTaken;
  int32_t mvFirstField;
  int32_t mvFieldColumns;
  int32_t mvRecordsSeen;
};

#endif
