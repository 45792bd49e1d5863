// The tests a statistics result runs over its fields: the chi-square test
// of a field's distribution across the partitions (QRXDChiSquareResult) and
// the F-test of two numeric fields' variances (QRXDFTestResult), with the
// distribution functions they need.
//
// Ownership: a chi-square result owns its labels and sums; its table rows
// are the frequency lists of the partitions' statistics, so it must not
// outlive them or be read after the partitions change.
//
// Thread safety: one thread at a time; the static functions keep no state.
#ifndef QRX_D_STATISTICAL_TESTS_H
#define QRX_D_STATISTICAL_TESTS_H

#include <cstdint>
#include <iosfwd>

#include "QRXArray.h"
#include "qrxexport.h"

class QRXDBasicDescrStatsResult;

class QRX_EXPORT QRXDChiSquareResult {
  friend class QRXDBasicDescrStatsResult;

 public:
  QRXDChiSquareResult();
  ~QRXDChiSquareResult();
  QRXDChiSquareResult(const QRXDChiSquareResult&) = delete;
  QRXDChiSquareResult& operator=(const QRXDChiSquareResult&) = delete;
  void reinit();

  const char* getFieldName() const { return mvFieldName; }
  double getChiSquareStat() const { return mvStatistic; }
  double getProbGreaterC() const { return mvProbability; }
  int32_t getDegreeOfFreedom() const { return mvDegrees; }
  int32_t getExpectedValuesLess1() const { return mvBelow1; }
  int32_t getExpectedValuesLess5() const { return mvBelow5; }
  int isValidResult() const { return mvValid; }
  int isReliableResult() const { return mvReliable; }
  int64_t getTotalSum() const { return mvTotal; }
  int32_t getNbRows() const { return mvTable != nullptr ? mvTable->size() : 0; }
  int32_t getNbColumns() const { return mvColumnMap != nullptr ? mvColumnMap->size() : 0; }
  int64_t getRowSum(int32_t row) const { return mvRowSums != nullptr ? (*mvRowSums)[row] : 0; }
  // Columns count the non-empty columns only.
  int64_t getColumnSum(int32_t column) const;
  int64_t getContingencyTable(int32_t row, int32_t column) const;
  double getExpectedValue(int32_t row, int32_t column) const;
  const char* getPartitionName(int32_t row) const { return mvRowNames != nullptr ? (*mvRowNames)[row] : nullptr; }
  const char* getOccuringValue(int32_t column) const {
    return mvColumnValues != nullptr ? (*mvColumnValues)[column] : nullptr;
  }

  // ln Gamma(x); error 1 for x <= 0, 2 for x > 1.28e305 (result 0).
  static double loggamma(double x, int32_t& error);
  // The complementary error function.
  static double erff(double x);
  // The standard normal distribution function.
  static double norpcum(double x);
  // P(X <= x) for the chi-square distribution with df degrees of freedom;
  // error 2, 4 or 8 when the computation failed (result 0).
  static double chipcum(double x, int32_t df, int32_t& error);

 private:
  void setFieldName(const char* name);
  // Takes the text over.
  void setOccuringValue(int32_t index, char* text, int32_t capacity);
  // Replaces the column labels by values, list and texts taken over (null:
  // no labels).
  void setOccuringValues(QRXArray<char*>* values);
  // The frequencies stay the statistics'; the name is taken over.
  void setRowOfContingencyTable(int32_t row, const QRXArray<int64_t>* frequencies, char* name,
                                int32_t capacity);
  short computeChiSquareTest(const char* modelName);

  char* mvFieldName;
  double mvStatistic;
  double mvProbability;
  int32_t mvBelow1;
  int32_t mvBelow5;
  QRXArray<char*>* mvRowNames;
  QRXArray<char*>* mvColumnValues;
  int32_t mvDegrees;
  QRXArray<const QRXArray<int64_t>*>* mvTable;
  QRXArray<int64_t>* mvRowSums;
  QRXArray<int64_t>* mvColumnSums;
  int64_t mvTotal;
  QRXArray<int32_t>* mvColumnMap;
  int32_t mvReliable;
  int32_t mvValid;
};

QRX_EXPORT std::ostream& operator<<(std::ostream& os, const QRXDChiSquareResult& r);

class QRX_EXPORT QRXDFTestResult {
  friend class QRXDBasicDescrStatsResult;

 public:
  QRXDFTestResult();
  ~QRXDFTestResult();
  QRXDFTestResult(const QRXDFTestResult&) = delete;
  QRXDFTestResult& operator=(const QRXDFTestResult&) = delete;
  void reinit();

  // which is 1 or 2.
  const char* getNumFieldName(int which) const;
  double getVariance(int which) const;
  int32_t getDegreeOfFreedom(int which) const;
  double getFStatistic() const { return mvF; }
  double getProbGreaterF() const { return mvProbability; }
  int isValidResult() const { return mvValid; }
  int getNumeratorIndex() const { return mvVariance1 >= mvVariance2 ? 1 : 2; }
  int getDenominatorIndex() const { return getNumeratorIndex() == 1 ? 2 : 1; }
  void setNumFieldName(int which, const char* name);
  // Variances and valid-value counts of the two fields.
  void setFields(double variance1, int32_t count1, double variance2, int32_t count2);
  short computeFTest();

  // P(F <= x) for the F distribution with m and n degrees of freedom.
  static double fpcum(double x, int32_t m, int32_t n);
  // The square root of the smallest normalised double (2^-511): below it a
  // term of fpcum's series no longer counts.
  static const double cvSqrtMinNormal;

 private:
  char* mvName1;
  char* mvName2;
  double mvVariance1;
  double mvVariance2;
  int32_t mvCount1;
  int32_t mvCount2;
  double mvF;
  double mvProbability;
  int32_t mvValid;
};

QRX_EXPORT std::ostream& operator<<(std::ostream& os, const QRXDFTestResult& r);

#endif
