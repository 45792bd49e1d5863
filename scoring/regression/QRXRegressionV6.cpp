// The V6 regression reader: the model's figures and tables from the
// linear-regression result record, its terms from the design columns of
// the same file.
#include "QRXRegressionV6.h"

#include <unistd.h>

#include <new>
#include <string>

#include "QRXCategoricalField.h"
#include "QRXLinRegTrainingResult.h"
#include "QRXLinearRegressionResult.h"
#include "QRXRegressionModel.h"
#include "QRXRegressionTrace.h"
#include "QRXRegressionXML.h"
#include "QRXStatTrace.h"

namespace {

const char* const kSource = "qrxsssap";
const int32_t kMsgInvalidTrainingResult = 7268;
const int32_t kMsgCannotRead = 2038;

}  // namespace

// Reads the file in two passes: the result record first, for the target name, the fit figures and
// the ANOVA and fitting tables, then the design columns, which become the terms of one new
// regression table. Members are set as they are read, while the table joins mvTables only once all
// its terms are in. Answers 0 on success and a negative status otherwise.
short QRXRegressionModel::loadV6Result(const char* fileName, const char* modelName) {
  if (fileName == nullptr) {
    qrxRegTrace(QRXTRC_MINIMUM, "received NULL pointer with loadV6Result() command, exiting!");
    return qrxRegError(QRX_REG_MSG_INTERNAL);
  }
  try {
    short status = 0;
    QRXLinearRegressionResult record(status, fileName);
    // The constructor reports through status. That same value is handed on as the message's
    // severity and is also what the caller gets back.
    if (status < 0) {
      qrxStatTrace(QRXTRC_BASIC, kSource, "Invalid training result file:", fileName);
      QRXMsg::exception(status, QRX_KERNEL, kMsgInvalidTrainingResult);
      return status;
    }
    status = record.load();
    if (status < 0) {
      const std::string line = std::string(fileName) + " rc =" + std::to_string(status);
      qrxStatTrace(QRXTRC_BASIC, kSource, "Error reading result file: ", line.c_str());
      return qrxRegError(kMsgCannotRead, fileName);
    }

    mvTargetField = record.getDependentVariableName().asQRXString();
    int32_t lag = 0;
    double probability = 0.0;
    record.getDurbinWatson(lag, probability);
    setVisualizerInfo(record.getStandardError(), record.getConfidenceLevel(), lag, probability);
    setRSquared(record.getRSquared());
    // mvAnova is never null after this, since an empty table stands in for an absent matrix;
    // mvFitting, by contrast, stays null when the record has no fitting table.
    mvAnova.reset(record.getAnovaMatrix() != nullptr ? new QRXAnovaTable(*record.getAnovaMatrix())
                                                     : new QRXAnovaTable());
    mvFitting.reset();
    if (const QRXStatTable* fitting = record.getFittingTable()) {
      mvFitting.reset(new QRXStatTable());
      mvFitting->copyFrom(*fitting);
    }

    std::vector<QRXString> fieldNames;
    int32_t highestExponent = 1;
    std::unique_ptr<QRXStatVector> means;
    std::unique_ptr<QRXRegressionCoefficients> coefficients;
    QRXStatVariableList variables;
    QRXDesignLayout layout;
    status = qrxReadLinRegTrainingResult(fileName, fieldNames, highestExponent, means,
                                         coefficients, variables, layout);
    if (status < 0) return status;

    QRXRegressionTable table;
    table.setIntercept(coefficients->coefficient[0]);
    if (mvOwnFields == nullptr) mvOwnFields = new QRXArray<QRXField*>(nullptr, 2);
    const int32_t numeric = layout.numericFields;
    // Column 0 is the intercept. The numeric columns follow, grouped by exponent: with 3 numeric
    // fields, columns 1 to 3 hold exponent 1 and columns 4 to 6 exponent 2, so c = 5 gives p = 1
    // and e = 2. Without numeric fields firstMemberColumn must be 1, or the remainder below would
    // divide by zero.
    for (int32_t c = 1; c < layout.firstMemberColumn; ++c) {
      const double coefficient = coefficients->coefficient[c];
      // A zero coefficient adds nothing to a term's value or to its missing value, which is
      // coefficient times mean, so the column gets no entry.
      if (coefficient == 0.0) continue;
      const int32_t p = (c - 1) % numeric;
      const int32_t e = (c - 1) / numeric + 1;
      QRXField* field = ownField(fieldNames[static_cast<size_t>(p)], 1);
      // The term takes the complement of the significance read: 0.97 becomes 0.03. The column's
      // mean is what stands in for x^e when the field is missing.
      const QRXNumericTerm term(field, coefficient, e, (*means)[c],
                                1.0 - coefficients->significance[c]);
      if (table.addTerm(term) < 0) return qrxRegError(QRX_REG_MSG_INTERNAL);
    }
    for (int32_t index = 0; index < layout.members;) {
      const int32_t c = layout.firstMemberColumn + index;
      IString name;
      IString member;
      variables.memberAt(index, name, member);
      QRXField* field = ownField(name.asQRXString(), 0);
      // Zero coefficients are kept here, so the category stays listed in the term.
      const QRXCategoricalTerm term(field, member.asQRXString(), coefficients->coefficient[c],
                                    1.0 - coefficients->significance[c]);
      if (table.addTerm(term) < 0) return qrxRegError(QRX_REG_MSG_INTERNAL);
    }
    mvTables.push_back(std::move(table));
    mvKind = polynomialRegression;
    if (setModelName(QRXString(modelName != nullptr ? modelName : fileName)) < 0) return -2;
    return 0;
  } catch (const std::bad_alloc&) {
    return qrxRegError(QRX_REG_MSG_NO_MEMORY);
  }
}

short qrxRegConvertV6(const char* v6FileName, const char* pmmlFileName) {
  return qrxRegConvertV6Named(v6FileName, pmmlFileName, v6FileName);
}

short qrxRegConvertV6Named(const char* v6FileName, const char* pmmlFileName, const char* givenName) {
  QRXRegressionModel model;
  if (model.loadV6Result(v6FileName, givenName) != 0) return -2;
  // Only a failed save removes the target; after a failed load it has not been touched.
  if (model.savePMML20(pmmlFileName) != 0) {
    // A document cut short is no model: nothing stays.
    if (pmmlFileName != nullptr) ::unlink(pmmlFileName);
    return -2;
  }
  return 0;
}
