// The design-column form of a linear-regression training result, and the
// check of a run's input fields against the fields of the training.
//
// Design columns: column 0 is the constant; column 1 + p + (e - 1) * P is
// the numeric field at position p (0-based among the P numeric fields) to
// the exponent e (1 .. K, K the highest exponent); column K * P + 1 + m is
// the categorical member with flat index m of the variable list.
//
// Ownership: the reader fills objects of the caller's; what it creates is
// handed over through unique_ptr. Messages (component statistics unless
// said): 2038 (component data access) the training result cannot be read,
// 7219 no memory, 7274, 7275, warning 7276.
//
// Thread safety: none of its own; one thread at a time per set of objects.
#ifndef QRX_LIN_REG_TRAINING_RESULT_H
#define QRX_LIN_REG_TRAINING_RESULT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "QRXStatContainers.h"
#include "QRXStatVariable.h"
#include "QRXString.h"
#include "qrxexport.h"

struct QRXDesignLayout {
  int32_t inputFields = 0;        // numeric plus categorical
  int32_t numericFields = 0;      // P
  int32_t categoricalFields = 0;
  int32_t columns = 0;            // first member column plus members
  int32_t firstMemberColumn = 0;  // K * P + 1
  int32_t members = 0;
};

// The design column of the numeric field at position p to the exponent e.
inline int32_t qrxNumericDesignColumn(const QRXDesignLayout& layout, int32_t p, int32_t e) {
  return 1 + p + (e - 1) * layout.numericFields;
}

// Reads the training result in fileName: the distinct field names (numeric
// first, then categorical), the highest exponent, the mean and the
// coefficient record of every design column, the categorical members and
// the layout. 0, the constructor's negative status, or -2 after a message.
QRX_EXPORT short qrxReadLinRegTrainingResult(const char* fileName,
                                             std::vector<QRXString>& fieldNames,
                                             int32_t& highestExponent,
                                             std::unique_ptr<QRXStatVector>& means,
                                             std::unique_ptr<QRXRegressionCoefficients>& coefficients,
                                             QRXStatVariableList& variables,
                                             QRXDesignLayout& layout);

// 0 when every training field is among the input fields (with warning 7276
// naming the input fields that are no training fields), else -2 after 7274
// or 7275.
QRX_EXPORT short qrxCheckTrainingFields(const std::vector<QRXString>& inputFields,
                                        const std::vector<QRXString>& trainingFields);

// The position of name in names, or -1 (exact comparison).
QRX_EXPORT int32_t qrxNamePosition(const std::vector<QRXString>& names, const QRXString& name);

#endif
