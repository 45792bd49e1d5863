/*
 * Runs one call of a modeling function as its table row describes it. qrxxRun checks the argument
 * count, locate sorts the flat pointer list into named areas, and runBody reads the inputs, marks
 * the result NULL, applies the NULL rules, makes the document object, runs the row's operation and
 * writes the result. The result indicators leave -1 only once the result is written, so a step
 * that fails after that point just returns. Reports reach the caller's SQLSTATE and message areas
 * through qrxxCopyReport, except for the fixed texts used when memory is short or a report cannot
 * be made.
 */
#include "QRXModelingFrame.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "QRXDMBldTask.h"
#include "QRXDMClasSettings.h"
#include "QRXDMClusSettings.h"
#include "QRXDMError.h"
#include "QRXDMLogicalDataSpec.h"
#include "QRXDMMiningData.h"
#include "QRXDMMiningSettings.h"
#include "QRXDMRuleSettings.h"
#include "QRXDMTestTask.h"
#include "QRXModelingTexts.h"
#include "QRXNewHandler.h"
#include "QRXUXMLostream.h"

namespace {

// Byte 260 of the block: the code-page words.
constexpr size_t kCodePageOffset = 260;
// getCCSID reads the code pages by this raw offset; a header with another layout stops the build
// here instead of yielding wrong words.
static_assert(offsetof(sqludf_dbinfo, codepg) == kCodePageOffset, "code pages at byte 260");

}  // namespace

// Cuts both texts to the caller's fixed areas and ends them with a zero byte. An earlier report in
// the same call is overwritten.
void qrxxCopyReport(const QRXString& externalId, const QRXString& text, char* sqlState,
                    char* message) {
  const size_t idLength = std::min<size_t>(externalId.length(), SQLUDF_SQLSTATE_LEN);
  std::memcpy(sqlState, externalId.c_str(), idLength);
  sqlState[idLength] = '\0';
  const size_t n = std::min<size_t>(text.length(), SQLUDF_MSGTEXT_LEN);
  std::memcpy(message, text.c_str(), n);
  // A shorter text ends right after its last byte. One that fills the length gets its zero from
  // the next line instead, which costs its last byte.
  if (n < SQLUDF_MSGTEXT_LEN) message[n] = '\0';
  message[SQLUDF_MSGTEXT_LEN - 1] = '\0';
}

namespace {

std::string decimal(int64_t v) { return std::to_string(v); }

// A document is NULL when either its instance or its attribute indicator is negative. The flag is
// tested before pair[1] is read, because for a plain value that slot already belongs to the next
// argument.
bool isNull(const int16_t* const* pair, bool two) {
  return *pair[0] < 0 || (two && *pair[1] < 0);
}

// A large object's bytes as text.
QRXString lobText(const void* area) {
  // The length word is copied out bytewise, so the area needs no particular alignment. The bytes
  // after it are taken by this length, not up to a zero byte.
  uint32_t n;
  std::memcpy(&n, area, sizeof n);
  return QRXString(static_cast<const char*>(area) + offsetof(sqludf_lob, data), n);
}

// Picks the class by the row's document kind and parses the text in its constructor, which leaves
// its outcome in rc. Only the two task classes take the row's kernel; the caller owns the object.
std::unique_ptr<QRXDMTaskBase> makeDocument(const QRXXRow& row, short& rc,
                                            const QRXString& functionName,
                                            const QRXLocale& locale, const QRXString& codePage,
                                            const QRXString& text) {
  const QRXCallType udf = QRX_CALL_UDF;
  const auto kernel = static_cast<QRXDMMiningTask::KernelName>(row.kernel);
  switch (row.document) {
    case QRXXDocument::MINING_DATA:
      return std::unique_ptr<QRXDMTaskBase>(
          new QRXDMMiningData(rc, udf, functionName, locale, codePage, text));
    case QRXXDocument::DATA_SPEC:
      return std::unique_ptr<QRXDMTaskBase>(
          new QRXDMLogicalDataSpec(rc, udf, functionName, locale, codePage, text));
    case QRXXDocument::SETTINGS:
      return std::unique_ptr<QRXDMTaskBase>(
          new QRXDMMiningSettings(rc, udf, functionName, locale, codePage, text));
    case QRXXDocument::CLAS_SETTINGS:
      return std::unique_ptr<QRXDMTaskBase>(
          new QRXDMClasSettings(rc, udf, functionName, locale, codePage, text));
    case QRXXDocument::CLUS_SETTINGS:
      return std::unique_ptr<QRXDMTaskBase>(
          new QRXDMClusSettings(rc, udf, functionName, locale, codePage, text));
    case QRXXDocument::REG_SETTINGS:
      return std::unique_ptr<QRXDMTaskBase>(
          new QRXDMRegSettings(rc, udf, functionName, locale, codePage, text));
    case QRXXDocument::RULE_SETTINGS:
      return std::unique_ptr<QRXDMTaskBase>(
          new QRXDMRuleSettings(rc, udf, functionName, locale, codePage, text));
    case QRXXDocument::BUILD_TASK:
      return std::unique_ptr<QRXDMTaskBase>(
          new QRXDMBldTask(rc, kernel, udf, functionName, locale, codePage, text, QRXCallId()));
    case QRXXDocument::TEST_TASK:
      return std::unique_ptr<QRXDMTaskBase>(
          new QRXDMTestTask(rc, kernel, udf, functionName, locale, codePage, text, QRXCallId()));
  }
  // Each case returns, so only a kind without a case gets here. runBody tests the pointer before
  // it looks at the object.
  rc = -2;
  return nullptr;
}

// Where each argument of a row's call lies.
struct Arguments {
  void* const* inputs;
  void* result;
  // locate fills only the first inputCount places; the rest stay unset and must not be read.
  int16_t* const* inputInds[kQRXXMaxInputs];  // first indicator of each input
  int16_t* const* resultInds;                 // one, or two for a document
  char* sqlState;
  const char* functionName;
  char* message;
  const sqludf_dbinfo* dbinfo;
};

// Walks the list in its fixed order. For DM_setFldAlias, 0 to 2 are the inputs, 3 the result, 4 to
// 7 the input indicators (two for the document), 8 and 9 the result's, 10 the SQLSTATE, 11 the
// function name, 12 the specific name, 13 the message and 14 dbinfo.
Arguments locate(const QRXUdfEntry& e, void* const* args) {
  Arguments a;
  int32_t k = 0;
  a.inputs = args;
  k += e.inputCount;
  a.result = args[k++];
  int16_t* const* inds = reinterpret_cast<int16_t* const*>(args + k);
  int32_t at = 0;
  for (int32_t i = 0; i < e.inputCount; ++i) {
    // The offset grows by one or two per input, so with a document first the inputs start at 0, 2
    // and 3, and the result's indicators follow the last one.
    a.inputInds[i] = inds + at;
    at += e.inputIndicators(i);
  }
  a.resultInds = inds + at;
  k += e.indicatorCount();
  a.sqlState = static_cast<char*>(args[k++]);
  a.functionName = static_cast<const char*>(args[k++]);
  ++k;  // the specific name
  a.message = static_cast<char*>(args[k++]);
  // Without dbinfo in the entry the list has ended here, so the slot must not be read; getCCSID
  // accepts the null pointer.
  a.dbinfo = e.dbinfo ? static_cast<const sqludf_dbinfo*>(args[k]) : nullptr;
  return a;
}

void setResultIndicators(const QRXUdfEntry& e, const Arguments& a, int16_t value) {
  *a.resultInds[0] = value;
  // A document result has a pair of indicators that must agree, or the caller would see a half
  // NULL value.
  if (e.pairedResultIndicator) *a.resultInds[1] = value;
}

// A document into the large-object result: refused with 5000 beyond the
// capacity that the length word holds on entry.
bool copyDocument(const QRXString& text, const Arguments& a, const QRXString& functionName,
                  const QRXString& codePage) {
  uint32_t capacity;
  // The same word holds the capacity on entry and the length on return, so it has to be read
  // before anything is written. On refusal the result area stays untouched.
  std::memcpy(&capacity, a.result, sizeof capacity);
  const uint32_t length = text.length();
  if (length > capacity) {
    setClobSizeError(functionName, codePage, a.sqlState, a.message, static_cast<int32_t>(length),
                     static_cast<int32_t>(capacity));
    return false;
  }
  char* bytes = static_cast<char*>(a.result) + offsetof(sqludf_lob, data);
  if (length > 0) std::memcpy(bytes, text.c_str(), length);
  std::memcpy(a.result, &length, sizeof length);
  return true;
}

// A text that a function stores into its document must come back from the
// document as it was given: one with a character that XML 1.0 cannot carry
// is refused, and nothing is stored. Getters only look texts up; the column
// list is XML text of its own, whose parse refuses such a character (1106).
bool refusedUnwritable(const QRXXRow& row, const Arguments& a, const QRXString* texts, const bool* nulls,
                       const QRXString& functionName, const QRXString& codePage) {
  // Only these two results are documents that could carry the text on; for the others the inputs
  // serve as search values.
  if (row.result != QRXXResult::SELF && row.result != QRXXResult::DOCUMENT) return false;
  const QRXUdfEntry& e = row.entry;
  // Input 0 is the document and is left to its own parse.
  for (int32_t i = 1; i < e.inputCount; ++i) {
    if (e.inputs[i].type != QRXSqlType::VARCHAR || nulls[i] || std::strcmp(e.inputs[i].name, "COLUMNS") == 0)
      continue;
    const char* utf8 = texts[i].asUTF8();
    uint32_t codePoint = 0;
    const int64_t at = QRXUXMLostream::firstUnwritable(utf8, std::strlen(utf8), codePoint);
    if (at < 0) continue;
    // The position counts characters from 1.
    int64_t position = 1;
    // Continuation bytes (10xxxxxx) are not counted. For "a", a two-byte letter and then the bad
    // character, at is 3 and the loop counts two characters, so the position is 3.
    for (int64_t k = 0; k < at; ++k) position += (static_cast<unsigned char>(utf8[k]) & 0xC0) != 0x80;
    char code[16];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(codePoint));
    qrxxReportMessage(functionName, codePage, a.sqlState, a.message, qrxx::kMsgUnwritable, e.inputs[i].name, code,
                      decimal(position).c_str());
    return true;
  }
  return false;
}

// Carries out steps 2 to 8 of a call. It reports errors in the SQLSTATE and message areas and
// simply returns; exceptions are left to qrxxRun.
void runBody(const QRXXRow& row, const Arguments& a) {
  const QRXUdfEntry& e = row.entry;
  // Step 2.
  const QRXLocale locale = QRXString::getDefaultLocale();
  const QRXString functionName(a.functionName != nullptr ? a.functionName : "");
  const QRXString codePage = getCCSID(a.dbinfo);

  // Step 3: the inputs.
  QRXString texts[kQRXXMaxInputs];
  int32_t integers[kQRXXMaxInputs] = {};
  double reals[kQRXXMaxInputs] = {};
  int16_t inds[kQRXXMaxInputs] = {};
  bool nulls[kQRXXMaxInputs] = {};
  for (int32_t i = 0; i < e.inputCount; ++i) {
    const QRXSqlType type = e.inputs[i].type;
    const bool document = type == QRXSqlType::DOCUMENT;
    // Only the first indicator is kept here, while nulls also covers a document's second one. A
    // document with indicators 0 and -1 thus has inds 0 but counts as NULL, and its text stays
    // empty.
    inds[i] = *a.inputInds[i][0];
    nulls[i] = isNull(a.inputInds[i], document);
    if (nulls[i]) continue;
    switch (type) {
      case QRXSqlType::DOCUMENT: texts[i] = lobText(a.inputs[i]); break;
      case QRXSqlType::VARCHAR: texts[i] = QRXString(static_cast<const char*>(a.inputs[i])); break;
      case QRXSqlType::INTEGER: std::memcpy(&integers[i], a.inputs[i], sizeof(int32_t)); break;
      case QRXSqlType::DOUBLE: std::memcpy(&reals[i], a.inputs[i], sizeof(double)); break;
      default: break;
    }
  }

  // Step 4.
  setResultIndicators(e, a, -1);

  // Step 5: the rules for NULL further inputs.
  for (int32_t i = 1; i < e.inputCount; ++i) {
    // A document gives a NULL result by its instance indicator alone.
    if (row.nullRules[i] == QRXXNullRule::NULL_RESULT &&
        (e.inputs[i].type == QRXSqlType::DOCUMENT ? inds[i] < 0 : nulls[i]))
      return;
    if (!nulls[i]) continue;
    // Other rules fall through: a NULL that is passed on reaches the operation through its
    // indicator, with an empty text or a zero as its value.
    if (row.nullRules[i] == QRXXNullRule::UNCHANGED) {
      const int16_t instance = *a.inputInds[0][0];
      const int16_t attribute = *a.inputInds[0][1];
      // The document goes back with its own indicators. If both are negative there is nothing to
      // copy; if just one is, an empty text is written before they are set.
      if (instance >= 0 || attribute >= 0) {
        const QRXString self = nulls[0] ? QRXString() : texts[0];
        if (!copyDocument(self, a, functionName, codePage)) return;
      }
      *a.resultInds[0] = instance;
      if (e.pairedResultIndicator) *a.resultInds[1] = attribute;
      return;
    }
  }

  // Done before the object exists, so a refused text costs no parse and changes no document.
  if (refusedUnwritable(row, a, texts, nulls, functionName, codePage)) return;

  // Step 6: the document object.
  short status = 0;
  std::unique_ptr<QRXDMTaskBase> document =
      makeDocument(row, status, functionName, locale, codePage, texts[0]);
  if (!document) return;
  // A positive status is a warning: it is reported and the call goes on. A negative one skips the
  // operation and leaves the result NULL.
  qrxReportWarning(status, a.sqlState, a.message, *document);

  // Step 7: the operation.
  QRXXCall call(texts, integers, reals, inds);
  if (status >= 0) {
    status = row.operation(*document, call);
    // A nonzero status here replaces a warning from the constructor; zero leaves that warning
    // standing.
    qrxReportWarning(status, a.sqlState, a.message, *document);
  }
  if (status < 0) return;

  switch (row.result) {
    case QRXXResult::SELF: {
      // Step 8.
      short built = 0;
      // The operation changed the object only in memory; its new text is made here and can fail on
      // its own.
      const QRXString text = document->buildXml(built);
      qrxReportWarning(built, a.sqlState, a.message, *document);
      if (built < 0) return;
      if (copyDocument(text, a, functionName, codePage)) setResultIndicators(e, a, 0);
      return;
    }
    case QRXXResult::DOCUMENT:
      // A NULL result skips the copy, so its length is never held against the capacity.
      if (call.outNull >= 0 && !copyDocument(call.outText, a, functionName, codePage)) return;
      setResultIndicators(e, a, call.outNull < 0 ? -1 : call.outNull);
      return;
    case QRXXResult::VARCHAR: {
      if (call.outNull < 0) return;
      const int32_t length = static_cast<int32_t>(call.outText.length());
      // The bound includes the closing zero byte: with a bound of 10, 9 bytes fit and 10 are
      // refused.
      if (length >= row.bound) {
        setVarcharError(functionName, codePage, a.sqlState, a.message, length, row.bound);
        return;
      }
      char* out = static_cast<char*>(a.result);
      std::memcpy(out, call.outText.c_str(), static_cast<size_t>(length));
      out[length] = '\0';
      *a.resultInds[0] = call.outNull;
      return;
    }
    case QRXXResult::INTEGER:
      if (call.outNull >= 0) std::memcpy(a.result, &call.outInteger, sizeof(int32_t));
      *a.resultInds[0] = call.outNull < 0 ? -1 : call.outNull;
      return;
    case QRXXResult::DOUBLE:
      if (call.outNull >= 0) std::memcpy(a.result, &call.outReal, sizeof(double));
      *a.resultInds[0] = call.outNull < 0 ? -1 : call.outNull;
      return;
  }
}

}  // namespace

// Takes the third code-page word unless it is 0, else the first: words 5, 6, 0 give "5", and 5, 6,
// 7 give "7". Without dbinfo the answer is "0".
QRXString getCCSID(const sqludf_dbinfo* dbinfo) {
  if (dbinfo == nullptr) return QRXString("0");
  int32_t words[3];
  std::memcpy(words, reinterpret_cast<const char*>(dbinfo) + kCodePageOffset, sizeof words);
  return QRXString(decimal(words[2] != 0 ? words[2] : words[0]).c_str());
}

// Copies the object's own report for any status but 0, warnings as well as errors. With 0 the
// areas keep what they hold.
void qrxReportWarning(short status, char* sqlState, char* message, const QRXDMBase& object) {
  if (status == 0) return;
  const QRXString state = object.getExternalMsgId();
  // A document is without its error object only when memory ran out while it
  // was made; it has nothing else to tell.
  if (state.length() == 0) {
    setOutOfMemoryError(sqlState, message);
    return;
  }
  qrxxCopyReport(state, object.getErrorMsg(), sqlState, message);
}

// Makes a report where no document object can supply one, through a short-lived error object that
// formats the numbered message with its arguments.
void qrxxReportMessage(const QRXString& functionName, const QRXString& codePage, char* sqlState,
                       char* message, int32_t number, const char* a1, const char* a2, const char* a3) {
  short status = 0;
  QRXDMError error(status, QRX_CALL_UDF, functionName, QRXString::getDefaultLocale(), codePage,
                   QRXCallId());
  error.exception(-2, QRX_MODELING, number, a1, a2, a3);
  qrxxCopyReport(error.getExternalMsgId(), error.getErrorMsg(), sqlState, message);
}

void setVarcharError(const QRXString& functionName, const QRXString& codePage, char* sqlState,
                     char* message, int32_t length, int32_t bound) {
  // The strings from decimal live until the end of this statement, which is long enough for the
  // pointers into them.
  qrxxReportMessage(functionName, codePage, sqlState, message, qrxx::kMsgVarcharSize,
                    decimal(length).c_str(), decimal(bound).c_str());
}

void setClobSizeError(const QRXString& functionName, const QRXString& codePage, char* sqlState,
                      char* message, int32_t length, int32_t capacity) {
  qrxxReportMessage(functionName, codePage, sqlState, message, qrxx::kMsgClobSize,
                    decimal(length).c_str(), decimal(capacity).c_str());
}

void setOutOfMemoryError(char* sqlState, char* message) {
  // Both texts are constants copied with their zero byte, so this needs no memory of its own.
  std::memcpy(sqlState, qrxx::kOutOfMemoryState, SQLUDF_SQLSTATE_LEN + 1);
  std::memcpy(message, qrxx::kOutOfMemoryText, std::strlen(qrxx::kOutOfMemoryText) + 1);
}

// Compares the symbols exactly, row by row. An unknown one gives a null pointer, which qrxxRun
// accepts and ignores.
const QRXXRow* qrxxFindRow(const char* symbol) {
  for (int32_t i = 0; i < qrxxRowCount(); ++i)
    if (std::strcmp(qrxxRowAt(i).entry.symbol, symbol) == 0) return &qrxxRowAt(i);
  return nullptr;
}

// The checks come before any argument is touched: with a wrong count locate would take one area
// for another, and more than kQRXXMaxInputs inputs would overrun the fixed arrays.
void qrxxRun(const QRXXRow* row, void* const* args, int32_t n) noexcept {
  if (row == nullptr || n != row->entry.argumentCount() || row->entry.inputCount > kQRXXMaxInputs)
    return;
  const Arguments a = locate(row->entry, args);
  try {
    // Step 1 and, when the guard ends, step 10.
    QRXNewHandler guard;
    // The inner try reports a shortage while the guard still stands. Any other exception passes
    // through it, ends the guard and lands in the catch-all below.
    try {
      runBody(*row, a);
    } catch (const std::bad_alloc&) {
      setOutOfMemoryError(a.sqlState, a.message);
    }
    return;
  } catch (const std::bad_alloc&) {
    // The guard itself found no memory.
    setOutOfMemoryError(a.sqlState, a.message);
    return;
  } catch (...) {
  }
  // Nothing may leave an entry point: whatever else was thrown ends the call
  // as an error with a NULL result.
  setResultIndicators(row->entry, a, -1);
  // Building the report allocates and may throw again, which must not leave a noexcept function.
  // The fallback writes a fixed state of five characters with its zero byte, and an empty message.
  try {
    qrxxReportMessage(QRXString(a.functionName), getCCSID(a.dbinfo), a.sqlState, a.message,
                      qrxx::kMsgUnexpected, a.functionName);
  } catch (...) {
    std::memcpy(a.sqlState, "38M01", SQLUDF_SQLSTATE_LEN + 1);
    a.message[0] = '\0';
  }
}
