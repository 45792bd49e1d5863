// What the families of rows share: the parameter kinds of the modeling
// functions and the macro that writes one row.
//
// A row's SQL name is "DM_" and its entry point's name without "udf_"; every
// function takes the database information, none a scratchpad.
#ifndef QRX_MODELING_ROWS_H
#define QRX_MODELING_ROWS_H

#include "QRXModelingFrame.h"
#include "QRXModelingTexts.h"

namespace qrxxrows {

using T = QRXSqlType;
using R = QRXXNullRule;
using D = QRXXDocument;
using K = QRXXResult;

constexpr uint32_t kDoc = qrxx::kDocumentLen;
constexpr uint32_t kName = qrxx::kBoundName;
constexpr uint32_t kTable = qrxx::kBoundTable;
constexpr uint32_t kText = qrxx::kBoundText;

// Results.
constexpr QRXUdfParam kDocOut[] = {{"DOCUMENT", T::DOCUMENT, kDoc}};
constexpr QRXUdfParam kNameOut[] = {{"VALUE", T::VARCHAR, kName}};
constexpr QRXUdfParam kTableOut[] = {{"VALUE", T::VARCHAR, kTable}};
constexpr QRXUdfParam kTextOut[] = {{"VALUE", T::VARCHAR, kText}};
constexpr QRXUdfParam kIntegerOut[] = {{"VALUE", T::INTEGER, 0}};
constexpr QRXUdfParam kDoubleOut[] = {{"VALUE", T::DOUBLE, 0}};

template <size_t N>
constexpr int32_t count(const QRXUdfParam (&)[N]) {
  return static_cast<int32_t>(N);
}

// The bound a VARCHAR result is refused at; 0 for other results.
template <size_t N>
constexpr int32_t boundOf(const QRXUdfParam (&out)[N]) {
  return out[0].type == T::VARCHAR ? static_cast<int32_t>(out[0].length) : 0;
}

}  // namespace qrxxrows

#define QRXX_FN(f) reinterpret_cast<QRXUdfFunction>(&f)

// One row: SQL name, entry point, document class, kernel, inputs (the self
// input first), result parameter, how the result comes about, operation,
// then the NULL rule of each further input.
#define QRXX_ROW(sql, symbol, document, kernel, in, out, result, op, ...)                        \
  {                                                                                               \
    {sql, #symbol, QRXX_FN(symbol), QRXRoutineKind::SCALAR, in, qrxxrows::count(in), out, 1, -1,  \
     0, false, true, QRXProcessUse::ARGUMENTS, out[0].type == QRXSqlType::DOCUMENT},              \
        document, kernel, result, qrxxrows::boundOf(out), op, {                                   \
      QRXXNullRule::PASSED_ON, __VA_ARGS__                                                        \
    }                                                                                             \
  }

// An operation: a function of the document (as class C) d and the call c.
#define QRXX_OP(C, body)                                 \
  [](QRXDMTaskBase& base, QRXXCall& c) -> short {        \
    C& d = static_cast<C&>(base);                        \
    (void)c;                                             \
    return body;                                         \
  }

#endif
