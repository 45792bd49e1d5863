/*
 * Transfers the outcome of a stepwise regression into a linear regression result and collects a
 * thinned sample of records for a fitting table. Both ways of storing predictors share one row
 * builder, which walks the active design columns, numeric powers first and members after them. The
 * fitting table must be set up before records are added, since set-up fixes its columns and the
 * spacing of the rows it keeps.
 */
#include "QRXRegressionTraining.h"

#include <cfloat>
#include <cmath>
#include <memory>
#include <string>

#include "QRXField.h"

void qrxStoreAnova(QRXLinearRegressionResult& result, const QRXStepwiseAnova& anova) {
  result.setRSquared(anova.rSquared);
  result.setStandardError(anova.standardError);
  QRXAnovaTable table;
  table.setRegressionRow(anova.regression.degreesOfFreedom, anova.regression.sumOfSquares,
                         anova.regression.meanSquare, anova.regression.fValue,
                         anova.regression.significance);
  table.setResidualRow(anova.residual.degreesOfFreedom, anova.residual.sumOfSquares,
                       anova.residual.meanSquare);
  table.setTotalRow(anova.total.degreesOfFreedom, anova.total.sumOfSquares);
  // The result receives the table's matrix, so all three rows have to be set before this call.
  result.setAnova(table.getMatrix());
}

void qrxStoreModelFacts(QRXLinearRegressionResult& result, const IString& dependent,
                        double confidenceLevel, int32_t durbinWatsonLag,
                        double durbinWatsonProbability, int32_t throughOrigin) {
  result.setDependentVariableName(dependent);
  result.setDurbinWatson(durbinWatsonLag, durbinWatsonProbability);
  result.setConfidenceLevel(confidenceLevel);
  result.setThroughOrigin(throughOrigin);
}

namespace {

// row counts table rows and column counts design columns; they drift apart as inactive columns are
// skipped.
void storeValues(QRXRegressionMatrix& table, int32_t row, const QRXRegressionCoefficients& co,
                 int32_t column) {
  table.setCoefficient(row, co.coefficient[column]);
  table.setStandardError(row, co.standardError[column]);
  table.setBeta(row, co.beta[column]);
  table.setFValue(row, co.fValue[column]);
  table.setSignificance(row, co.significance[column]);
}

// The rows of both forms; typed says whether fields, members, kinds and
// exponents are set.
void storeRows(QRXLinearRegressionResult& result, const std::vector<QRXString>& numericFields,
               int withConstant, const QRXStepwiseRegression& engine,
               const QRXStatVariableList& variables, const QRXDesignLayout& layout, bool typed) {
  const QRXRegressionCoefficients& co = engine.coefficients();
  const QRXStatVector& means = engine.means();
  const std::unique_ptr<int32_t[]> active = engine.activeFlags();
  // Without the flags nothing is stored, and the result keeps the regression matrix it had.
  if (active == nullptr) return;
  const int32_t columns = engine.getColumns();
  int32_t rows = 0;
  // Column 0 belongs to the constant, which is stored separately below, so predictors are counted
  // from 1.
  for (int32_t c = 1; c < columns; ++c) rows += active[c] ? 1 : 0;
  QRXRegressionMatrix table;
  // The table gets one row even when no predictor is active.
  table.init(rows > 0 ? rows : 1);
  int32_t r = -1;
  const int32_t p = layout.numericFields;
  for (int32_t j = 1; j < layout.firstMemberColumn && j < columns; ++j) {
    // p divides the column number below, so a design without numeric fields must be skipped here.
    if (!active[j] || p <= 0) continue;
    ++r;
    // Numeric columns come in blocks of p, one block per power. With p = 3, column 5 has exponent
    // 4 / 3 + 1 = 2 and field index 4 % 3 = 1, the square of the second field.
    const int32_t e = (j - 1) / p + 1;
    const IString field(numericFields[static_cast<size_t>((j - 1) % p)]);
    if (typed) table.setNumericVariable(r, field, e);
    table.setVariableName(r, e > 1 ? field + " **" + IString(static_cast<int>(e)) : field);
    storeValues(table, r, co, j);
    table.setMean(r, means[j]);
  }
  for (int32_t m = 0; m < layout.members; ++m) {
    // The column follows from m and not from the rows stored so far, so an inactive member does
    // not shift those after it.
    const int32_t column = layout.firstMemberColumn + m;
    int32_t index = m;
    IString name;
    IString member;
    const int found = variables.memberAt(index, name, member);
    if (column >= columns || !active[column]) continue;
    ++r;
    if (typed) {
      if (found) table.setMemberVariable(r, name, member);
      table.setVariableName(r, name + "(" + member + ")");
      table.setMean(r, 0.0);
    } else {
      // Set back to the member's own number, so the lookup of the display name does not depend on
      // what memberAt left in index.
      index = m;
      std::unique_ptr<IString> display = variables.memberDisplayName(index);
      if (display != nullptr) table.setVariableName(r, *display);
      table.setMean(r, means[column]);
    }
    storeValues(table, r, co, column);
  }
  // A model through the origin gets an explicit 0 for the constant and its error, whatever the
  // engine holds in column 0.
  if (withConstant)
    table.setConstant(co.coefficient[0], co.standardError[0]);
  else
    table.setConstant(0.0, 0.0);
  result.setRegressionMatrix(table);
}

}  // namespace

void qrxStorePredictors(QRXLinearRegressionResult& result,
                        const std::vector<QRXString>& numericFields, int withConstant,
                        const QRXStepwiseRegression& engine, const QRXStatVariableList& variables,
                        const QRXDesignLayout& layout) {
  storeRows(result, numericFields, withConstant, engine, variables, layout, true);
}

// Leaves out the typed parts, but a power still shows in the name, as in x **2. Members take their
// display name and the mean of their column instead of 0.
void qrxStorePredictorNames(QRXLinearRegressionResult& result,
                            const std::vector<QRXString>& numericFields, int withConstant,
                            const QRXStepwiseRegression& engine,
                            const QRXStatVariableList& variables, const QRXDesignLayout& layout) {
  storeRows(result, numericFields, withConstant, engine, variables, layout, false);
}

// --- fitting table --------------------------------------------------------------------

QRXFittingTable::QRXFittingTable()
    : mvStep(1.0), mvNextRecord(1), mvRowsTaken(1), mvFirstField(0), mvFieldColumns(0),
      mvRecordsSeen(0) {}

// Resets the sampling counters as well, so a table can be set up anew. recordCount only sets the
// spacing; it does not limit how many records may follow.
void QRXFittingTable::setUp(const IString& firstValueName, const IString& secondValueName,
                            const std::vector<QRXString>& fieldNames, int32_t firstField,
                            int32_t numericCount, int32_t recordCount) {
  mvFirstField = firstField < 0 ? 0 : firstField;
  const int32_t available = static_cast<int32_t>(fieldNames.size()) - mvFirstField;
  // A first field beyond the list leaves no field columns, and wide inputs are cut at
  // cvMaxFieldColumns.
  mvFieldColumns = available < 0 ? 0 : (available > cvMaxFieldColumns ? cvMaxFieldColumns : available);
  // Three columns precede the fields: the record number and the two values.
  init(mvFieldColumns + 3);
  makeNumberColumn(0);
  setColumnName(0, IString(""));
  makeNumberColumn(1);
  setColumnName(1, firstValueName);
  makeNumberColumn(2);
  setColumnName(2, secondValueName);
  for (int32_t i = 0; i < mvFieldColumns; ++i) {
    // Relies on the numeric fields standing first, counted from mvFirstField; the remaining ones
    // become text columns.
    if (i < numericCount)
      makeNumberColumn(i + 3);
    else
      makeTextColumn(i + 3);
    setColumnName(i + 3, IString(fieldNames[static_cast<size_t>(mvFirstField + i)]));
  }
  mvStep = recordCount / 150.0;
  // A step below 1 would stop the sampling: for 30 records it would be 0.2, the next record would
  // round to 0, and the rising counter would never meet it. At 1, every record is kept.
  if (mvStep < 1.0) mvStep = 1.0;
  mvRecordsSeen = 0;
  mvNextRecord = 1;
  mvRowsTaken = 1;
}

void QRXFittingTable::addRecord(double firstValue, double secondValue,
                                const QRXArray<QRXField*>& fields) {
  ++mvRecordsSeen;
  // The test is for equality, so mvNextRecord must always lie ahead of the counter; a step of at
  // least 1 ensures that.
  if (mvRecordsSeen != mvNextRecord) return;
  ++mvRowsTaken;
  // With 300 records the step is 2 and records 1, 4, 6, 8 and so on up to 300 are kept, 150 rows
  // in all.
  mvNextRecord = static_cast<int32_t>(std::floor(mvRowsTaken * mvStep + 0.5));
  appendNumber(0, mvRecordsSeen);
  appendNumber(1, firstValue);
  appendNumber(2, secondValue);
  for (int32_t i = 0; i < mvFieldColumns; ++i) {
    // The fields must be in the order of the names given to setUp, since only the offset links
    // them to columns.
    const QRXField* f = fields[mvFirstField + i];
    if (isNumberColumn(i + 3)) {
      double v = 0.0;
      // An absent, invalid or unreadable number is stored as DBL_MAX, and such a text below as an
      // empty string, so each row fills every column and the columns stay aligned.
      appendNumber(i + 3, f != nullptr && f->isValidValue() && f->getRealValue(v) ? v : DBL_MAX);
    } else {
      const char* text = nullptr;
      appendText(i + 3, IString(f != nullptr && f->isValidValue() && f->getStringValue(text) &&
                                        text != nullptr
                                    ? text
                                    : ""));
    }
  }
}
