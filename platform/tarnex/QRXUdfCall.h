// QRXUdfCall: the argument areas of one call site of an entry point, and the
// call through them. Hosts and the direct-call tests drive entry points with
// it, so both use the same argument vectors.
//
// The areas live as long as the object and are sized once (a large-object
// input grows to the largest value set): a host keeps one object per call
// site and reuses it for every row. The scratchpad is zeroed once, at
// construction, and is kept across calls, as a database keeps it for the
// calls of one statement. Every call starts with SQLSTATE "00000" and an
// empty message; call() also resets the results (an empty text, zero
// numbers, indicators -1, large-object values their declared room in the
// length word; the bytes behind them are the entry point's to write) while
// invoke() leaves them as the caller preset them.
//
// setView passes a large object by value without copying it: the entry's
// view form is called with the host's bytes (they must stay valid for the
// call). Without a view form the bytes are copied as setText does.
//
// Sequencing: nextScalarCall() gives the call types of a scalar function
// (first, then normal), finishScalar() the final call when one is declared
// and the statement made a call; a table function's host calls call() with
// the table call types itself.
//
// The setters, the call and the readers of a row are inline, so that a host
// driving a call site row after row runs them without a call of their own.
//
// Thread safety: one object belongs to one statement on one thread.
#ifndef QRX_UDF_CALL_H
#define QRX_UDF_CALL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "QRXUdfEntry.h"
#include "sqludf.h"

#ifndef QRX_PLATFORM_EXPORT
#define QRX_PLATFORM_EXPORT __attribute__((visibility("default")))
#endif

enum class QRXSqlStateClass { SUCCESS, WARNING, NO_DATA, ERROR };

// "00..." success, "01..." warning, "02..." no (more) data, anything else an
// error.
QRX_PLATFORM_EXPORT QRXSqlStateClass qrxClassifySqlState(const char* sqlState);

namespace qrxudfcall {
inline QRXSqlStateClass classify(const char* s) {
  if (s[0] == '0' && s[1] == '0') return QRXSqlStateClass::SUCCESS;
  if (s[0] == '0' && s[1] == '1') return QRXSqlStateClass::WARNING;
  if (s[0] == '0' && s[1] == '2') return QRXSqlStateClass::NO_DATA;
  return QRXSqlStateClass::ERROR;
}
}  // namespace qrxudfcall

// An argument that a host cannot pass to an entry point, and what it reports:
// SQLSTATE 22001, 22003 or 22018 with a text such as "the value is longer
// than 128 bytes (argument ALIAS of DM_openClasModel)".
enum class QRXArgumentFault { TOO_LONG, OUT_OF_RANGE, NOT_A_NUMBER };
QRX_PLATFORM_EXPORT const char* qrxArgumentFaultSqlState(QRXArgumentFault fault);
QRX_PLATFORM_EXPORT std::string qrxArgumentFaultText(const QRXUdfEntry& entry, int32_t input,
                                                     QRXArgumentFault fault);

class QRX_PLATFORM_EXPORT QRXUdfCall {
 public:
  explicit QRXUdfCall(const QRXUdfEntry& entry);
  QRXUdfCall(const QRXUdfCall&) = delete;
  QRXUdfCall& operator=(const QRXUdfCall&) = delete;

  const QRXUdfEntry& entry() const { return mvEntry; }

  // Inputs. setText serves VARCHAR and large objects by value and refuses
  // (false) a text longer than the declared capacity; the setters of numbers
  // refuse values outside the type's range. Each sets the indicator to 0.
  __attribute__((always_inline)) void setNull(int32_t input) {
    markSet(input, false);
    mvArgs[input] = mvInputs[static_cast<size_t>(input)].data();
    setInputIndicators(input, -1);
  }
  __attribute__((always_inline)) bool setText(int32_t input, const char* bytes, size_t length) {
    const QRXUdfParam& p = mvEntry.inputs[input];
    if (length > p.length) return false;
    markSet(input, false);
    std::vector<char>& area = mvInputs[static_cast<size_t>(input)];
    if (p.type == QRXSqlType::VARCHAR) {
      if (length > 0) std::memcpy(area.data(), bytes, length);
      area[length] = '\0';
      mvArgs[input] = area.data();
    } else {
      setLobText(area, bytes, length);
    }
    setInputIndicators(input, 0);
    return true;
  }
  // A VARCHAR whose bytes a zero byte follows where the host keeps them
  // (valid for the call): passed there when the entry reads its texts in
  // place, else copied as setText does.
  __attribute__((always_inline)) bool setTerminatedText(int32_t input, const char* bytes,
                                                        size_t length) {
    const QRXUdfParam& p = mvEntry.inputs[input];
    if (!mvEntry.textsInPlace || p.type != QRXSqlType::VARCHAR)
      return setText(input, bytes, length);
    if (length > p.length) return false;
    markSet(input, false);
    // No bytes (SQLite's text of a value it ran out of memory converting)
    // read as the empty text, as setText leaves them.
    mvArgs[input] = const_cast<char*>(bytes != nullptr ? bytes : "");
    setInputIndicators(input, 0);
    return true;
  }
  // Large objects by value; terminated: a zero byte follows the bytes.
  __attribute__((always_inline)) bool setView(int32_t input, const char* bytes, size_t length,
                                              bool terminated) {
    const QRXUdfParam& p = mvEntry.inputs[input];
    if (mvEntry.viewFunction == nullptr ||
        (p.type != QRXSqlType::BLOB && p.type != QRXSqlType::CLOB))
      return setText(input, bytes, length);
    if (length > p.length) return false;
    markSet(input, true);
    mvViews[static_cast<size_t>(input)] = QRXLobView{
        length > 0 ? bytes : "", static_cast<uint32_t>(length), length > 0 ? terminated : true};
    setInputIndicators(input, 0);
    return true;
  }
  bool setInteger(int32_t input, int64_t value);
  void setDouble(int32_t input, double value);
  void setLocator(int32_t input, sqludf_locator locator);
  // Indicator number i of the argument list (inputs first, the paired input
  // and documents counting twice, then the results).
  int16_t& indicator(int32_t i) { return mvIndicators[static_cast<size_t>(i)]; }
  // Indicator k (0 or 1 for a document: instance, attribute) of an input.
  int16_t& inputIndicator(int32_t input, int32_t k = 0) {
    return mvIndicators[static_cast<size_t>(indicatorOfInput(input) + k)];
  }
  int16_t& resultIndicator(int32_t result) {
    return mvIndicators[static_cast<size_t>(mvFirstResultIndicator + result)];
  }

  void setDbinfo(const std::string& dbName, const std::string& authId, int32_t singleByteCcsid,
                 int32_t mixedCcsid);
  sqludf_dbinfo& dbinfo() { return mvDbinfo; }
  sqludf_scratchpad& scratchpad() { return mvScratchpad; }

  // Resets the results, then invokes.
  void call(sqludf_call_type callType = SQLUDF_NORMAL_CALL) {
    resetResults();
    invoke(callType);
  }
  // Invokes with the results as they are.
  void invoke(sqludf_call_type callType) {
    std::memcpy(mvSqlState, "00000", SQLUDF_SQLSTATE_LEN + 1);
    mvMessage[0] = '\0';
    mvCallType = callType;
    // The view form gets every large object by value as a view: over the
    // host's bytes where set so, over the copy in the area otherwise. The
    // setters keep the other inputs' entries of the argument vector.
    const bool views = mvViewCount > 0 && mvEntry.viewFunction != nullptr;
    for (const int32_t i : mvLobInputs) {
      std::vector<char>& a = mvInputs[static_cast<size_t>(i)];
      const QRXSqlType t = mvEntry.inputs[i].type;
      if (!views || (t != QRXSqlType::BLOB && t != QRXSqlType::CLOB)) {
        mvArgs[i] = a.data();
      } else if (mvIsView[static_cast<size_t>(i)]) {
        mvArgs[i] = &mvViews[static_cast<size_t>(i)];
      } else {
        uint32_t length;
        std::memcpy(&length, a.data(), sizeof length);
        mvCopies[i] = QRXLobView{a.data() + offsetof(sqludf_lob, data), length, false};
        mvArgs[i] = &mvCopies[i];
      }
    }
    mvCaller(views ? mvEntry.viewFunction : mvEntry.function, mvArgs);
    ++mvCalls;
  }
  void resetResults() {
    for (int32_t i = 0; i < mvEntry.resultCount; ++i) {
      const QRXUdfParam& p = mvEntry.results[i];
      std::vector<char>& area = mvResults[static_cast<size_t>(i)];
      switch (p.type) {
        case QRXSqlType::VARCHAR: area[0] = '\0'; break;
        // A large-object result by value gives its room in its length word.
        case QRXSqlType::BLOB:
        case QRXSqlType::CLOB:
        case QRXSqlType::DOCUMENT: std::memcpy(area.data(), &p.length, sizeof p.length); break;
        default: std::memset(area.data(), 0, area.size()); break;
      }
      // A procedure's parameter comes in as a value (its indicator 0), for the
      // procedure to fill.
      resultIndicator(i) = mvEntry.kind == QRXRoutineKind::PROCEDURE ? 0 : -1;
    }
    if (mvEntry.pairedResultIndicator) resultIndicator(mvEntry.resultCount) = -1;
  }
  // Zero bytes in every result area, for tests of what an entry point wrote.
  void clearResults();

  // Scalar sequencing: the call type of the next row's call, and the final
  // call at the statement's end (false when none is due).
  sqludf_call_type nextScalarCall() {
    return (mvEntry.finalCall && mvCalls == 0) ? SQLUDF_FIRST_CALL : SQLUDF_NORMAL_CALL;
  }
  bool finishScalar();
  int32_t callsMade() const { return mvCalls; }

  // Results.
  bool isNull(int32_t result) const {
    return mvIndicators[static_cast<size_t>(mvFirstResultIndicator + result)] < 0;
  }
  // VARCHAR: the bytes up to the terminator (never beyond the capacity);
  // large objects by value: their valueLength() bytes.
  std::string text(int32_t result) const;
  // Large objects by value: how many of their bytes SQL gets (at most the
  // capacity; a CLOB without a terminating zero that its length counts).
  size_t valueLength(int32_t result) const;
  // The same bytes where they lie in the result area.
  const char* resultBytes(int32_t result, size_t* length) const {
    const QRXUdfParam& p = mvEntry.results[result];
    const char* area = mvResults[static_cast<size_t>(result)].data();
    switch (p.type) {
      case QRXSqlType::VARCHAR: *length = strnlen(area, p.length); return area;
      case QRXSqlType::BLOB:
      case QRXSqlType::CLOB:
      case QRXSqlType::DOCUMENT:
        *length = valueLength(result);
        return area + offsetof(sqludf_lob, data);
      default: *length = 0; return area;
    }
  }
  // A VARCHAR result as zero-terminated text, cut at the capacity: the
  // byte past the capacity, which the area holds, is set to zero, so a host
  // need not measure the text before it hands it over.
  const char* terminatedText(int32_t result) {
    char* area = mvResults[static_cast<size_t>(result)].data();
    area[mvEntry.results[result].length] = '\0';
    return area;
  }
  int64_t integer(int32_t result) const;
  // DOUBLE and REAL.
  double real(int32_t result) const;
  sqludf_locator locator(int32_t result) const;
  // The raw area of a result, for tests of exact bytes.
  const char* resultArea(int32_t result) const { return mvResults[static_cast<size_t>(result)].data(); }
  size_t resultAreaSize(int32_t result) const { return mvResults[static_cast<size_t>(result)].size(); }

  const char* sqlState() const { return mvSqlState; }
  const char* message() const { return mvMessage; }
  QRXSqlStateClass sqlStateClass() const { return qrxudfcall::classify(mvSqlState); }

 private:
  static size_t areaSize(const QRXUdfParam& p);
  // Calls an entry point with the argument vector; the one for the entry's
  // argument count, chosen at construction.
  using Caller = void (*)(QRXUdfFunction, void* const*);
  // A large object's bytes copied into its area, which grows to hold them.
  static void setLobText(std::vector<char>& area, const char* bytes, size_t length);
  int32_t indicatorOfInput(int32_t input) const {
    return mvInputIndicator[static_cast<size_t>(input)];
  }
  // An input has one indicator or two (the paired input, documents).
  void setInputIndicators(int32_t input, int16_t value) {
    const size_t k = static_cast<size_t>(input);
    const int32_t first = mvInputIndicator[k];
    mvIndicators[static_cast<size_t>(first)] = value;
    if (mvInputIndicator[k + 1] - first > 1) mvIndicators[static_cast<size_t>(first) + 1] = value;
  }
  // Every setter marks its input as a view or not.
  void markSet(int32_t input, bool view) {
    const size_t k = static_cast<size_t>(input);
    if ((mvIsView[k] != 0) != view) {
      mvIsView[k] = view ? 1 : 0;
      mvViewCount += view ? 1 : -1;
    }
  }

  const QRXUdfEntry& mvEntry;
  std::vector<std::vector<char>> mvInputs;
  std::vector<QRXLobView> mvViews;  // per input; used where mvIsView
  std::vector<char> mvIsView;  // not vector<bool>: set on every row
  int32_t mvViewCount;
  std::vector<std::vector<char>> mvResults;
  std::vector<int16_t> mvIndicators;
  // Per input its first indicator, then the first result indicator.
  std::vector<int32_t> mvInputIndicator;
  int32_t mvFirstResultIndicator;
  char mvSqlState[SQLUDF_SQLSTATE_LEN + 1];
  std::string mvFunctionName;
  std::string mvSpecificName;
  char mvMessage[SQLUDF_MSGTEXT_LEN];
  sqludf_scratchpad mvScratchpad;
  sqludf_call_type mvCallType;
  sqludf_dbinfo mvDbinfo;
  int32_t mvCalls;
  // The argument vector: the areas after the inputs lie where they are for
  // the object's life; an input's entry is set by its setter (a text in
  // place or its area) or, for a large object, per call.
  void* mvArgs[kQRXMaxUdfArguments];
  Caller mvCaller;
  QRXLobView mvCopies[kQRXMaxUdfArguments];  // views over copied values
  // The inputs passed by value as large objects (their areas grow; views).
  std::vector<int32_t> mvLobInputs;
};

#endif
