// QRXLinearRegressionResult: the result of a linear (stepwise polynomial)
// regression run as a statistics result file of kind 6: the dependent
// variable, the quality figures, the Durbin-Watson lag and probability, the
// coefficient table (QRXRegressionMatrix, one row per regression variable),
// the ANOVA table and the model-fitting table.
//
// QRXRegressionMatrix describes the variables: names, an n x 5 matrix of
// coefficient, standard error, standardised coefficient, F value and
// significance, the constant with its standard error, the means, and for
// each variable its field, its member (a categorical member variable) or
// its exponent (a numeric variable: a field to an exponent).
//
// Ownership: the result owns its lists and tables; accessors return
// pointers into it (null where a member is absent), setters copy.
// Statuses and messages are those of the result file (2023, 2024, 2038,
// component data access); a file of another kind loads with -2 and no
// message.
//
// Thread safety: one thread at a time per object.
#ifndef QRX_LINEAR_REGRESSION_RESULT_H
#define QRX_LINEAR_REGRESSION_RESULT_H

#include <cstdint>
#include <memory>

#include "IString.h"
#include "QRXArray.h"
#include "QRXMatrix.h"
#include "QRXStatResult.h"
#include "QRXStatTable.h"
#include "qrxexport.h"

class QRX_EXPORT QRXRegressionMatrix {
 public:
  enum Column : int32_t { coefficientColumn = 0, standardErrorColumn, betaColumn, fColumn,
                          significanceColumn, columnCount };
  enum Kind : int32_t { numericVariable = 0, memberVariable = 1 };

  QRXRegressionMatrix() {}
  QRXRegressionMatrix(const QRXRegressionMatrix& other);
  QRXRegressionMatrix& operator=(const QRXRegressionMatrix&) = delete;
  ~QRXRegressionMatrix();

  // Empty lists of capacity n, an n x 5 matrix of zeros, a constant of
  // capacity 2.
  void init(int32_t n);

  // The count of variable names; 0 without names.
  int32_t getNumberOfVariables() const;
  double getCoefficient(int32_t i) const { return value(i, coefficientColumn); }
  double getStandardError(int32_t i) const { return value(i, standardErrorColumn); }
  double getBeta(int32_t i) const { return value(i, betaColumn); }
  double getFValue(int32_t i) const { return value(i, fColumn); }
  double getSignificance(int32_t i) const { return value(i, significanceColumn); }
  double getMean(int32_t i) const;
  double getConstant() const;
  double getConstantStandardError() const;
  bool isNumeric(int32_t i) const;
  bool isCategorical(int32_t i) const;
  // With a kind list the field name and exponent of i, without one the
  // variable name of i and exponent 1.
  IString getVariableName(int32_t i) const;
  int32_t getExponent(int32_t i) const;
  IString getFieldName(int32_t i) const;
  IString getMemberName(int32_t i) const;

  // Setters extend the lists to i + 1; a negative index changes nothing.
  void setCoefficient(int32_t i, double v) { setValue(i, coefficientColumn, v); }
  void setStandardError(int32_t i, double v) { setValue(i, standardErrorColumn, v); }
  void setBeta(int32_t i, double v) { setValue(i, betaColumn, v); }
  void setFValue(int32_t i, double v) { setValue(i, fColumn, v); }
  void setSignificance(int32_t i, double v) { setValue(i, significanceColumn, v); }
  void setVariableName(int32_t i, const IString& name);
  void setMean(int32_t i, double mean);
  void setConstant(double constant, double standardError);
  void setNumericVariable(int32_t i, const IString& fieldName, int32_t exponent);
  void setMemberVariable(int32_t i, const IString& fieldName, const IString& member);

  // The members as the result file holds them (null when absent).
  const QRXStringList* getVariableNames() const { return mvNames.get(); }
  const QRXMatrix0<double>* getValues() const { return mvValues.get(); }
  const QRXArray<double>* getConstantList() const { return mvConstant.get(); }
  const QRXArray<double>* getMeans() const { return mvMeans.get(); }
  const QRXStringList* getFieldNames() const { return mvFieldNames.get(); }
  const QRXStringList* getMemberNames() const { return mvMemberNames.get(); }
  const QRXArray<int32_t>* getKinds() const { return mvKinds.get(); }
  const QRXArray<int32_t>* getExponents() const { return mvExponents.get(); }
  // Take the object read from a file.
  void takeVariableNames(QRXStringList* v) { mvNames.reset(v); }
  void takeValues(QRXMatrix0<double>* v) { mvValues.reset(v); }
  void takeConstant(QRXArray<double>* v) { mvConstant.reset(v); }
  void takeMeans(QRXArray<double>* v) { mvMeans.reset(v); }
  void takeFieldNames(QRXStringList* v) { mvFieldNames.reset(v); }
  void takeMemberNames(QRXStringList* v) { mvMemberNames.reset(v); }
  void takeKinds(QRXArray<int32_t>* v) { mvKinds.reset(v); }
  void takeExponents(QRXArray<int32_t>* v) { mvExponents.reset(v); }

 private:
  double value(int32_t i, int32_t column) const;
  void setValue(int32_t i, int32_t column, double v);

  std::unique_ptr<QRXStringList> mvNames;
  std::unique_ptr<QRXMatrix0<double>> mvValues;
  std::unique_ptr<QRXArray<double>> mvConstant;
  std::unique_ptr<QRXArray<double>> mvMeans;
  std::unique_ptr<QRXStringList> mvFieldNames;
  std::unique_ptr<QRXStringList> mvMemberNames;
  std::unique_ptr<QRXArray<int32_t>> mvKinds;
  std::unique_ptr<QRXArray<int32_t>> mvExponents;
};

class QRX_EXPORT QRXLinearRegressionResult : public QRXStatResult {
 public:
  QRXLinearRegressionResult(short& status, const char* fileName);
  ~QRXLinearRegressionResult() override;

  short save() override;
  short load() override;

  const IString& getDependentVariableName() const { return mvDependent; }
  double getRSquared() const { return mvRSquared; }
  double getStandardError() const { return mvStandardError; }
  double getConfidenceLevel() const { return mvConfidenceLevel; }
  int32_t getThroughOrigin() const { return mvThroughOrigin; }
  // The lag truncated to an integer, the probability; 0 for a missing one.
  void getDurbinWatson(int32_t& lag, double& probability) const;
  // Null when absent.
  const QRXMatrix0<double>* getAnovaMatrix() const;
  const QRXRegressionMatrix* getRegressionMatrix() const { return mvCoefficients.get(); }
  const QRXStatTable* getFittingTable() const { return mvFitting.get(); }

  void setDependentVariableName(const IString& name) { mvDependent = name; }
  void setRSquared(double v) { mvRSquared = v; }
  void setStandardError(double v) { mvStandardError = v; }
  void setConfidenceLevel(double v) { mvConfidenceLevel = v; }
  void setThroughOrigin(int32_t on) { mvThroughOrigin = on; }
  void setDurbinWatson(int32_t lag, double probability);
  void setAnova(const QRXMatrix0<double>& matrix);
  void setRegressionMatrix(const QRXRegressionMatrix& coefficients);
  void setFittingTable(const QRXStatTable& table);

 private:
  short loadEntries(QRXStatResultReader& reader);

  IString mvDependent;
  double mvRSquared;
  double mvStandardError;
  double mvConfidenceLevel;
  int32_t mvThroughOrigin;
  std::unique_ptr<QRXArray<double>> mvDurbinWatson;
  std::unique_ptr<QRXAnovaTable> mvAnova;
  std::unique_ptr<QRXRegressionMatrix> mvCoefficients;
  std::unique_ptr<QRXStatTable> mvFitting;
};

#endif
