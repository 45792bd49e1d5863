// The calling convention of the modeling functions, written once: the
// support routines every entry point shares (code page, warning and error
// copying, size errors, out of memory) and the one body that runs a row of
// the registration table.
//
// A row says what an entry point is: its declaration (QRXUdfEntry), the
// document class it builds from its self input, the operation it calls, the
// rule for each further input that is NULL, and the bound of a VARCHAR
// result. An exported entry point only hands its arguments to qrxxRun with
// its row (QRXX_ENTRY); the row also fixes where each argument lies.
//
// A call keeps nothing: the document object, texts and error objects belong
// to it and are gone when it returns. No exception leaves qrxxRun.
//
// Thread safety: every function may run on any number of threads at once.
#ifndef QRX_MODELING_FRAME_H
#define QRX_MODELING_FRAME_H

#include <cstdint>

#include "QRXDMBase.h"
#include "QRXModelingArgs.h"
#include "QRXString.h"
#include "QRXUdfEntry.h"
#include "qrxexport.h"
#include "sqludf.h"

class QRXDMTaskBase;

// The code page of the database information block as decimal text: the
// mixed code page when not 0, else the single-byte one.
QRX_EXPORT QRXString getCCSID(const sqludf_dbinfo* dbinfo);
// For a status other than 0: the object's external id into sqlState and
// its message into message (at most 70 bytes, byte 69 zero).
QRX_EXPORT void qrxReportWarning(short status, char* sqlState, char* message,
                                 const QRXDMBase& object);
// An external id into sqlState and a message text into message (at most
// 70 bytes, byte 69 zero).
QRX_EXPORT void qrxxCopyReport(const QRXString& externalId, const QRXString& text,
                               char* sqlState, char* message);
// Messages 5003 and 5000 (length, bound or capacity) on a fresh error object.
QRX_EXPORT void setVarcharError(const QRXString& functionName, const QRXString& codePage,
                                char* sqlState, char* message, int32_t length, int32_t bound);
QRX_EXPORT void setClobSizeError(const QRXString& functionName, const QRXString& codePage,
                                 char* sqlState, char* message, int32_t length, int32_t capacity);
QRX_EXPORT void setOutOfMemoryError(char* sqlState, char* message);
// Any message of the modeling component on a fresh error object, reported
// into the areas (texts as decimal numbers or plain text).
QRX_EXPORT void qrxxReportMessage(const QRXString& functionName, const QRXString& codePage,
                                  char* sqlState, char* message, int32_t number,
                                  const char* a1 = nullptr, const char* a2 = nullptr,
                                  const char* a3 = nullptr);

// The document class a row builds from its self input.
enum class QRXXDocument : uint8_t {
  MINING_DATA,
  DATA_SPEC,
  SETTINGS,
  CLAS_SETTINGS,
  CLUS_SETTINGS,
  REG_SETTINGS,
  RULE_SETTINGS,
  BUILD_TASK,
  TEST_TASK
};

// What a further input that is NULL does (see the rows).
enum class QRXXNullRule : uint8_t {
  NULL_RESULT,  // the result is NULL; no object is made
  UNCHANGED,    // the result is the self input as it came
  PASSED_ON     // the operation gets the indicator and decides
};

// How the result comes about.
enum class QRXXResult : uint8_t {
  SELF,      // the changed document, built again from the object
  DOCUMENT,  // a document of another kind, delivered by the operation
  VARCHAR,   // a text, refused at the row's bound
  INTEGER,
  DOUBLE
};

// What an operation sees of its call: the inputs (0 is the self input) and
// its outputs. A text is empty for a NULL input; ind is the indicator (the
// instance indicator of a document).
struct QRXXCall {
  QRXXCall(const QRXString* t, const int32_t* i, const double* r, const int16_t* n)
      : texts(t), integers(i), reals(r), inds(n) {}

  const QRXString* texts;
  const int32_t* integers;
  const double* reals;
  const int16_t* inds;

  const QRXString& text(int32_t i) const { return texts[i]; }
  int32_t integer(int32_t i) const { return integers[i]; }
  double real(int32_t i) const { return reals[i]; }
  short ind(int32_t i) const { return inds[i]; }

  QRXString outText;
  int32_t outInteger = 0;
  double outReal = 0.0;
  short outNull = -1;
};

typedef short (*QRXXOperation)(QRXDMTaskBase& document, QRXXCall& call);

constexpr int32_t kQRXXMaxInputs = 8;

struct QRXXRow {
  QRXUdfEntry entry;
  QRXXDocument document;
  int32_t kernel;  // task documents: 0 none, 1 clustering, 2 classification, 3 regression, 4 rules
  QRXXResult result;
  int32_t bound;  // VARCHAR results
  QRXXOperation operation;
  QRXXNullRule nullRules[kQRXXMaxInputs];  // per input; [0], the self input, unused
};

// The row of an exported symbol, or null.
QRX_EXPORT const QRXXRow* qrxxFindRow(const char* symbol);
// Every row of every family (QRXXEntryTable.cpp), in table order.
int32_t qrxxRowCount();
const QRXXRow& qrxxRowAt(int32_t i);

// The body of every modeling function (the arguments as the row declares
// them, n of them).
QRX_EXPORT void qrxxRun(const QRXXRow* row, void* const* args, int32_t n) noexcept;

#define QRXX_ENTRY(symbol, n)                                          \
  extern "C" QRX_EXPORT void symbol(QRXX_PARAMS_##n);                  \
  void symbol(QRXX_PARAMS_##n) {                                       \
    static const QRXXRow* const row = qrxxFindRow(#symbol);            \
    void* const args[] = {QRXX_ARGS_##n};                              \
    qrxxRun(row, args, n);                                             \
  }

// An older name that leads to its current entry point.
#define QRXX_OLD_ENTRY(old, current, n)                                \
  extern "C" QRX_EXPORT void current(QRXX_PARAMS_##n);                 \
  extern "C" QRX_EXPORT void old(QRXX_PARAMS_##n);                     \
  void old(QRXX_PARAMS_##n) { current(QRXX_ARGS_##n); }

#endif
