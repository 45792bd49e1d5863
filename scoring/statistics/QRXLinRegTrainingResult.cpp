/*
 * Turns a stored linear-regression result into arrays indexed by design column, and compares the
 * fields of a run with those of the training. The reader loads the result object, then readDesign
 * collects the field names and categorical members, derives the layout from their counts, and only
 * then can place each variable's statistics in its column. The field check works on plain name
 * lists, such as the one the reader fills, and shares the exact name search with it.
 */
#include "QRXLinRegTrainingResult.h"

#include <new>
#include <string>

#include "QRXLinearRegressionResult.h"
#include "QRXStatTrace.h"

namespace {

const char* const kSource = "qrxssspf";
const int32_t kMsgCannotRead = 2038;
const int32_t kMsgNoMemory = 7219;
const int32_t kMsgFewerInputFields = 7274;
const int32_t kMsgMissingTrainingFields = 7275;
const int32_t kMsgExtraInputFields = 7276;

// A design beyond this many columns is no training result of this system:
// the exponents that span it come from the file and would only allocate.
const int64_t kMaxDesignColumns = int64_t{1} << 20;

QRXString nameOf(const IString& s) { return s.asQRXString(); }

short unreadable(const char* fileName) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgCannotRead, fileName);
}

short readDesign(QRXLinearRegressionResult& result, const char* fileName,
                 std::vector<QRXString>& fieldNames, int32_t& highestExponent,
                 std::unique_ptr<QRXStatVector>& means,
                 std::unique_ptr<QRXRegressionCoefficients>& coefficients,
                 QRXStatVariableList& variables, QRXDesignLayout& layout) {
  fieldNames.clear();
  fieldNames.reserve(16);
  highestExponent = 1;
  // The field counts are incremented below, so they must start from zero even when the caller
  // reuses the object.
  layout = QRXDesignLayout();
  const QRXRegressionMatrix* matrix = result.getRegressionMatrix();
  // Without a matrix n is 0, the loops do nothing, and the layout ends up with the constant's
  // column alone.
  const int32_t n = matrix != nullptr ? matrix->getNumberOfVariables() : 0;

  // Numeric fields get a pass of their own so that they take positions 0 to P - 1, on which the
  // column formula relies. A field that occurs with several exponents is listed once.
  for (int32_t i = 0; i < n; ++i) {
    if (!matrix->isNumeric(i)) continue;
    const QRXString name = nameOf(matrix->getVariableName(i));
    if (qrxNamePosition(fieldNames, name) < 0) {
      fieldNames.push_back(name);
      ++layout.numericFields;
    }
    if (matrix->getExponent(i) > highestExponent) highestExponent = matrix->getExponent(i);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!matrix->isCategorical(i)) continue;
    const IString field = matrix->getFieldName(i);
    if (qrxNamePosition(fieldNames, nameOf(field)) < 0) {
      fieldNames.push_back(nameOf(field));
      ++layout.categoricalFields;
    }
    variables.addMember(field, matrix->getMemberName(i));
  }
  layout.inputFields = layout.numericFields + layout.categoricalFields;
  variables.computeOffsets();
  layout.members = variables.getMemberTotal();
  // Computed in 64 bits because the exponent comes from the file: 2000000000 with two numeric
  // fields gives 4000000001, which no int32_t holds. Once the limit check has passed, the
  // narrowing below loses nothing.
  const int64_t first = int64_t{highestExponent} * layout.numericFields + 1;
  if (first + layout.members > kMaxDesignColumns) {
    qrxStatTrace(QRXTRC_BASIC, kSource, "Too many design columns in ", fileName);
    return unreadable(fileName);
  }
  layout.firstMemberColumn = static_cast<int32_t>(first);
  layout.columns = layout.firstMemberColumn + layout.members;

  coefficients.reset(new QRXRegressionCoefficients(layout.columns));
  means.reset(new QRXStatVector(layout.columns));
  // Needs the final layout, hence a further pass. With age, age squared, income and a two-member
  // field, P = 2 and K = 2, so firstMemberColumn is 5 and columns is 7. Age goes to 1, income to
  // 2, age squared to 1 + 0 + 1 * 2 = 3, and the members to 5 and 6. Column 4, income squared,
  // exists but is not filled here.
  for (int32_t i = 0; i < n; ++i) {
    int32_t column = -1;
    if (matrix->isNumeric(i)) {
      const int32_t e = matrix->getExponent(i);
      const int32_t p = qrxNamePosition(fieldNames, nameOf(matrix->getVariableName(i)));
      if (e >= 1) column = qrxNumericDesignColumn(layout, p, e);
    } else if (matrix->isCategorical(i)) {
      const int32_t m = variables.memberIndex(matrix->getFieldName(i), matrix->getMemberName(i));
      if (m >= 0) column = layout.firstMemberColumn + m;
    }
    // Skips variables that got no column, such as those with an exponent below 1, and keeps column
    // 0 for the constant, which is set after the loop.
    if (column < 1 || column >= layout.columns) continue;
    coefficients->coefficient[column] = matrix->getCoefficient(i);
    coefficients->standardError[column] = matrix->getStandardError(i);
    coefficients->beta[column] = matrix->getBeta(i);
    coefficients->fValue[column] = matrix->getFValue(i);
    coefficients->significance[column] = matrix->getSignificance(i);
    (*means)[column] = matrix->getMean(i);
  }
  if (matrix != nullptr) {
    coefficients->coefficient[0] = matrix->getConstant();
    coefficients->standardError[0] = matrix->getConstantStandardError();
  }
  return 0;
}

// Each name not in others, followed by ",".
std::string missingFrom(const std::vector<QRXString>& names, const std::vector<QRXString>& others) {
  // The list keeps its trailing comma, as in "age,income,", and is empty when nothing is missing,
  // which the caller tests.
  std::string list;
  for (const QRXString& name : names) {
    if (qrxNamePosition(others, name) < 0) list += std::string(name.c_str()) + ",";
  }
  return list;
}

}  // namespace

int32_t qrxNamePosition(const std::vector<QRXString>& names, const QRXString& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int32_t>(i);
  }
  return -1;
}

short qrxReadLinRegTrainingResult(const char* fileName, std::vector<QRXString>& fieldNames,
                                  int32_t& highestExponent, std::unique_ptr<QRXStatVector>& means,
                                  std::unique_ptr<QRXRegressionCoefficients>& coefficients,
                                  QRXStatVariableList& variables, QRXDesignLayout& layout) {
  try {
    short status = 0;
    QRXLinearRegressionResult result(status, fileName);
    if (status < 0) {
      qrxStatTrace(QRXTRC_BASIC, kSource, "Invalid training result file:", fileName);
      return status;
    }
    status = result.load();
    if (status < 0) {
      const std::string line = std::string(fileName) + " rc =" + std::to_string(status);
      qrxStatTrace(QRXTRC_BASIC, kSource, "Error reading result file: ", line.c_str());
      // The caller gets a fixed -2 whatever load answered; load's own code appears only in the
      // trace line.
      unreadable(result.getFileName().c_str());
      return -2;
    }
    return readDesign(result, fileName, fieldNames, highestExponent, means, coefficients,
                      variables, layout);
  } catch (const std::bad_alloc&) {
    return qrxStatError(kMsgNoMemory);
  }
}

short qrxCheckTrainingFields(const std::vector<QRXString>& inputFields,
                             const std::vector<QRXString>& trainingFields) {
  for (const QRXString& name : inputFields)
    qrxStatTrace(QRXTRC_BASIC, kSource, "Input =", name.c_str());
  for (const QRXString& name : trainingFields)
    qrxStatTrace(QRXTRC_BASIC, kSource, "Training =", name.c_str());
  // Counts are compared first, so too few inputs give 7274 without naming any field. With enough
  // inputs, a training field that is not among them gives 7275 and the list of names.
  if (inputFields.size() < trainingFields.size()) return qrxStatError(kMsgFewerInputFields);
  const std::string missing = missingFrom(trainingFields, inputFields);
  if (!missing.empty()) return qrxStatError(kMsgMissingTrainingFields, missing.c_str());
  // Only a surplus of inputs can reach this branch. Training fields a, b and inputs a, b, c give a
  // warning that names "c,", and the result is still 0.
  if (inputFields.size() != trainingFields.size()) {
    const std::string extra = missingFrom(inputFields, trainingFields);
    QRXMsg::exception(QRX_SEV_WARNING, QRX_STAT, kMsgExtraInputFields, extra.c_str());
    QRXMsg::updateStatusMessage(kMsgExtraInputFields, extra.c_str());
  }
  return 0;
}
