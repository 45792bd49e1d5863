/*
 * Builds record text one column at a time, or strips the row tags from finished text, behind entry
 * points with plain C argument lists. The entry points hold almost no logic: the building ones
 * forward to valueBody or locatorBody, the imports to importToValue or importToLocator. Building
 * turns name and value into an Element and puts it after the record's bytes; importing passes the
 * input through pruned. SQLSTATE is preset to success, the remaining work runs inside qrxUdfGuard,
 * and the result indicator is set to 0 only once the result is complete. Nothing is kept between
 * calls.
 */
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "QRXLocatorAccess.h"
#include "QRXRecordText.h"
#include "QRXUdfEntry.h"
#include "QRXUdfFrame.h"
#include "qrxdall.h"
#include "qrxrec.h"

namespace {

constexpr const char* kBuildName = "DM_applData";
constexpr const char* kImportName = "DM_impApplData";
// Goes with two texts, the size needed and the size declared, both in bytes and in that order.
constexpr int32_t kMsgResultTooSmall = 8919;
// A record longer than the result's room is a string that does not fit.
constexpr const char* kSqlStateTooLong = "22001";

// Copies the terminator along with the five digits, so the state buffer must hold
// SQLUDF_SQLSTATE_LEN + 1 bytes.
void succeed(char* sqlState) { std::memcpy(sqlState, "00000", SQLUDF_SQLSTATE_LEN + 1); }

// Only a negative indicator means null: -1 is null, 0 is given. A missing indicator counts as not
// null, so the pointer alone decides then. The NI forms pass nullptr for both record and indicator
// and so get false.
bool given(const int16_t* indicator, const void* value) {
  return value != nullptr && (indicator == nullptr || *indicator >= 0);
}

// The column element of one value (null: the null form), a new[] text of the
// record text functions.
struct Element {
  char* text = nullptr;
  // Frees the text on a normal return and when an exception passes through. An Element is handed
  // on by reference, since a copy would free the same text twice.
  ~Element() { qrxRecordDataFree(text); }
};

// The overloads of makeElement are chosen by the value's type, which lets one template body serve
// both text and number columns.
void makeElement(Element& e, const char* name, const char* value) {
  e.text = qrxRecordDataPair(name, value);
  // Turns a null return into the exception, so a caller meets a single kind of failure and never
  // reads a null text.
  if (e.text == nullptr) throw std::bad_alloc();
}

void makeElement(Element& e, const char* name, const double* value) {
  // The number goes by value and has no null of its own, so the null form needs a separate
  // function; the text overload can hand its null pointer straight on.
  e.text = value != nullptr ? qrxRecordDataNum(nullptr, name, *value) : qrxRecordDataNum0(nullptr, name);
  if (e.text == nullptr) throw std::bad_alloc();
}

// Value forms: record bytes, then the element, in the result's room.
template <class Value>
void valueBody(const sqludf_lob* record, const char* name, const Value* value, sqludf_lob* result,
               const int16_t* indRecord, const int16_t* indName, const int16_t* indValue,
               int16_t* indResult, char* sqlState, char* message) {
  // Comes before the early return for a missing name, so that return also leaves a defined state.
  succeed(sqlState);
  // The length word has two meanings: the room on entry, the bytes used on return. It must be read
  // before the first write to it.
  const uint32_t room = result->length;
  // A missing name makes the whole result null, without an error and without copying the record. A
  // missing value does not: it still adds an element, in its null form.
  if (!given(indName, name)) {
    result->length = 0;
    *indResult = -1;
    return;
  }
  qrxUdfGuard(kBuildName, 0, indResult, sqlState, message, [&] {
    Element element;
    makeElement(element, name, given(indValue, value) ? value : nullptr);
    // A null record counts as empty, so the result is then the element alone.
    const size_t head = given(indRecord, record) ? record->length : 0;
    const size_t tail = std::strlen(element.text);
    // An exact fit is accepted. With room 100, a record of 70 and an element of 30 pass; a record
    // of 80 and the same element need 110 and are refused with the texts "110" and "100".
    if (head + tail > room) {
      const std::string needed = std::to_string(head + tail);
      const std::string declared = std::to_string(room);
      qrxUdfReport(-2, kMsgResultTooSmall, sqlState, message, 0, kBuildName, needed.c_str(),
                   declared.c_str());
      // Set after the report, which is given the same state buffer, so that 22001 is the state the
      // caller sees.
      std::memcpy(sqlState, kSqlStateTooLong, SQLUDF_SQLSTATE_LEN + 1);
      result->length = 0;
      *indResult = -1;
      return;
    }
    // The record may be the result's own area only in a host that passes
    // one area twice; memmove keeps that sound.
    if (head > 0) std::memmove(result->data, record->data, head);
    // No terminator is written or counted in the room check; the length word alone marks the end
    // of the text.
    std::memcpy(result->data + head, element.text, tail);
    result->length = static_cast<uint32_t>(head + tail);
    *indResult = 0;
  });
}

// Locator forms: the result locator gets the record read whole, then the
// element.
template <class Value>
void locatorBody(int32_t type, const sqludf_locator* record, const char* name, const Value* value,
                 sqludf_locator* result, const int16_t* indRecord, const int16_t* indName,
                 const int16_t* indValue, int16_t* indResult, char* sqlState, char* message) {
  succeed(sqlState);
  if (!given(indName, name)) {
    *indResult = -1;
    return;
  }
  // The indicator is set to null first inside the body, so each early return below yields a null
  // result without setting it again.
  qrxUdfGuard(kBuildName, 0, indResult, sqlState, message, [&] {
    *indResult = -1;
    if (QRXCreateLocator(type, sqlState, message, nullptr, kBuildName, result) < 0) return;
    // Declared outside the block below because the bytes are still needed when the text is put
    // together.
    std::unique_ptr<char[]> read;
    int32_t length = 0;
    if (given(indRecord, record)) {
      char* buffer = nullptr;
      const short status =
          QRXGetLobFromLocator(record, sqlState, message, nullptr, kBuildName, &buffer, &length);
      // Takes ownership before the status is looked at, so a buffer handed out by a failing call
      // is freed as well.
      read.reset(buffer);
      if (status < 0) {
        QRXFreeLocator(result, sqlState, message, nullptr, kBuildName);
        return;
      }
    }
    Element element;
    // The result locator already exists here, and no destructor releases it. It is freed by hand,
    // then the exception goes on to qrxUdfGuard.
    try {
      makeElement(element, name, given(indValue, value) ? value : nullptr);
    } catch (const std::bad_alloc&) {
      QRXFreeLocator(result, sqlState, message, nullptr, kBuildName);
      throw;
    }
    // With no record the length is still 0 and the empty literal stands in for the null buffer.
    // The explicit length keeps zero bytes inside the record.
    std::string text(read.get() != nullptr ? read.get() : "", static_cast<size_t>(length));
    text += element.text;
    int32_t newLength = 0;
    if (QRXAppendLocator(result, text.data(), static_cast<int32_t>(text.size()), sqlState, message,
                         nullptr, kBuildName, &newLength) < 0) {
      QRXFreeLocator(result, sqlState, message, nullptr, kBuildName);
      return;
    }
    *indResult = 0;
  });
}

// The record text without its row tags, from a zero-terminated copy.
std::string pruned(const char* bytes, size_t n) {
  // The tag function takes a writable pointer, so it works on a private copy and the caller's
  // input stays unchanged. The string also supplies the terminator that a large object's bytes
  // need not have.
  std::string copy(bytes, n);
  int32_t length = 0;
  const char* start = qrxRecordPruneRowTags(&copy[0], &length);
  // The text is copied into a new string before the local copy goes away. A null start and a
  // length of 0 or less both give an empty record.
  return start != nullptr && length > 0 ? std::string(start, static_cast<size_t>(length)) : std::string();
}

// read gives the input's bytes (false: it failed and reported); a null input
// is an empty record, not a null one.
template <class Read>
void importToLocator(Read read, sqludf_locator* result, int16_t* indResult, char* sqlState,
                     char* message) {
  *indResult = -1;
  // On failure there is no locator to free, so this return differs from the later ones.
  if (QRXCreateLocator(SQLUDF_LOCATOR_CLOB, sqlState, message, nullptr, kImportName, result) < 0)
    return;
  std::string text;
  bool ok = false;
  try {
    ok = read(text);
  } catch (const std::bad_alloc&) {
    QRXFreeLocator(result, sqlState, message, nullptr, kImportName);
    throw;
  }
  int32_t newLength = 0;
  // A failed read skips the append, and either failure releases the locator with the indicator
  // still null. An empty text is appended like any other, which gives an empty, non-null result.
  if (!ok || QRXAppendLocator(result, text.data(), static_cast<int32_t>(text.size()), sqlState,
                              message, nullptr, kImportName, &newLength) < 0) {
    QRXFreeLocator(result, sqlState, message, nullptr, kImportName);
    return;
  }
  *indResult = 0;
}

void importToValue(const char* bytes, size_t n, bool isNull, sqludf_lob* result,
                   int16_t* indResult, char* sqlState, char* message) {
  succeed(sqlState);
  const uint32_t room = result->length;
  // Null input gives length 0 with indicator 0, an empty record. The bytes pointer may be null
  // here and is not touched.
  if (isNull) {
    result->length = 0;
    *indResult = 0;
    return;
  }
  qrxUdfGuard(kImportName, 0, indResult, sqlState, message, [&] {
    const std::string text = pruned(bytes, n);
    // The pruned size is compared, not the input's: 120 bytes that shrink to 90 fit a room of 100.
    if (text.size() > room) {
      const std::string needed = std::to_string(text.size());
      const std::string declared = std::to_string(room);
      qrxUdfReport(-2, kMsgResultTooSmall, sqlState, message, 0, kImportName, needed.c_str(),
                   declared.c_str());
      std::memcpy(sqlState, kSqlStateTooLong, SQLUDF_SQLSTATE_LEN + 1);
      result->length = 0;
      *indResult = -1;
      return;
    }
    std::memcpy(result->data, text.data(), text.size());
    result->length = static_cast<uint32_t>(text.size());
    *indResult = 0;
  });
}

}  // namespace

// --- locator forms -------------------------------------------------------------

void udf_double2xml(sqludf_locator* record, char* name, double* value, sqludf_locator* result,
                    int16_t* indRecord, int16_t* indName, int16_t* indValue, int16_t* indResult,
                    char* sqlState, char* message) {
  locatorBody(SQLUDF_LOCATOR_BLOB, record, name, value, result, indRecord, indName, indValue,
              indResult, sqlState, message);
}
void udf_char2xml(sqludf_locator* record, char* name, char* value, sqludf_locator* result,
                  int16_t* indRecord, int16_t* indName, int16_t* indValue, int16_t* indResult,
                  char* sqlState, char* message) {
  locatorBody(SQLUDF_LOCATOR_BLOB, record, name, value, result, indRecord, indName, indValue,
              indResult, sqlState, message);
}
void udf_double2xmlNI(char* name, double* value, sqludf_locator* result, int16_t* indName,
                      int16_t* indValue, int16_t* indResult, char* sqlState, char* message) {
  // The null record and null indicator make locatorBody skip the read, so the result holds just
  // the one element.
  locatorBody<double>(SQLUDF_LOCATOR_BLOB, nullptr, name, value, result, nullptr, indName,
                      indValue, indResult, sqlState, message);
}
void udf_char2xmlNI(char* name, char* value, sqludf_locator* result, int16_t* indName,
                    int16_t* indValue, int16_t* indResult, char* sqlState, char* message) {
  locatorBody<char>(SQLUDF_LOCATOR_BLOB, nullptr, name, value, result, nullptr, indName, indValue,
                    indResult, sqlState, message);
}
// The two unnamed texts are not used but must stay in the list; without them the message pointer
// would be taken from the wrong argument.
void udf_double2xml3(sqludf_locator* record, char* name, double* value, sqludf_locator* result,
                     int16_t* indRecord, int16_t* indName, int16_t* indValue, int16_t* indResult,
                     char* sqlState, char*, char*, char* message) {
  locatorBody(SQLUDF_LOCATOR_CLOB, record, name, value, result, indRecord, indName, indValue,
              indResult, sqlState, message);
}
void udf_char2xml3(sqludf_locator* record, char* name, char* value, sqludf_locator* result,
                   int16_t* indRecord, int16_t* indName, int16_t* indValue, int16_t* indResult,
                   char* sqlState, char* message) {
  locatorBody(SQLUDF_LOCATOR_CLOB, record, name, value, result, indRecord, indName, indValue,
              indResult, sqlState, message);
}
// Creates a BLOB locator, while udf_double2xml3 creates a CLOB. The type noted beside the
// declaration in qrxrec.h has to change together with this one.
void udf_double2xml3NI(char* name, double* value, sqludf_locator* result, int16_t* indName,
                       int16_t* indValue, int16_t* indResult, char* sqlState, char* message) {
  locatorBody<double>(SQLUDF_LOCATOR_BLOB, nullptr, name, value, result, nullptr, indName,
                      indValue, indResult, sqlState, message);
}
void udf_char2xml3NI(char* name, char* value, sqludf_locator* result, int16_t* indName,
                     int16_t* indValue, int16_t* indResult, char* sqlState, char* message) {
  locatorBody<char>(SQLUDF_LOCATOR_BLOB, nullptr, name, value, result, nullptr, indName, indValue,
                    indResult, sqlState, message);
}

// --- value forms ---------------------------------------------------------------

#define QRX_REC_VALUE_FORM(symbol, Value)                                                        \
  void symbol(sqludf_lob* record, char* name, Value* value, sqludf_lob* result,                  \
              int16_t* indRecord, int16_t* indName, int16_t* indValue, int16_t* indResult,       \
              char* sqlState, char* message) {                                                   \
    valueBody(record, name, value, result, indRecord, indName, indValue, indResult, sqlState,    \
              message);                                                                          \
  }
// Differs from the form above only in the two unnamed texts before the message area, which the
// body ignores.
#define QRX_REC_VALUE_FORM_LONG(symbol, Value)                                                   \
  void symbol(sqludf_lob* record, char* name, Value* value, sqludf_lob* result,                  \
              int16_t* indRecord, int16_t* indName, int16_t* indValue, int16_t* indResult,       \
              char* sqlState, char*, char*, char* message) {                                     \
    valueBody(record, name, value, result, indRecord, indName, indValue, indResult, sqlState,    \
              message);                                                                          \
  }
#define QRX_REC_VALUE_FORM_NI(symbol, Value)                                                     \
  void symbol(char* name, Value* value, sqludf_lob* result, int16_t* indName, int16_t* indValue, \
              int16_t* indResult, char* sqlState, char* message) {                               \
    valueBody<Value>(nullptr, name, value, result, nullptr, indName, indValue, indResult,        \
                     sqlState, message);                                                         \
  }

// Each parameter list must match its declaration in qrxrec.h, which is where the C linkage comes
// from. A different list would define a C++ overload and leave the declared function undefined.
QRX_REC_VALUE_FORM(udf_double2xmlF, double)
QRX_REC_VALUE_FORM(udf_char2xmlF, char)
QRX_REC_VALUE_FORM_NI(udf_double2xmlFNI, double)
QRX_REC_VALUE_FORM_NI(udf_char2xmlFNI, char)
QRX_REC_VALUE_FORM(udf_double2xml2, double)
QRX_REC_VALUE_FORM_LONG(udf_char2xml2, char)
QRX_REC_VALUE_FORM_NI(udf_double2xml2NI, double)
QRX_REC_VALUE_FORM_NI(udf_char2xml2NI, char)
QRX_REC_VALUE_FORM(udf_double2xml3F, double)
QRX_REC_VALUE_FORM_LONG(udf_char2xml3F, char)
QRX_REC_VALUE_FORM_NI(udf_double2xml3NIF, double)
QRX_REC_VALUE_FORM_NI(udf_char2xml3NIF, char)

// --- imports -------------------------------------------------------------------

void udf_charImport(char* input, sqludf_locator* result, int16_t* indInput, int16_t* indResult,
                    char* sqlState, char* message) {
  // importToLocator does not preset the state, unlike importToValue, so its callers do.
  succeed(sqlState);
  qrxUdfGuard(kImportName, 0, indResult, sqlState, message, [&] {
    importToLocator(
        [&](std::string& text) {
          // Null input leaves the text empty and still reports success, so an empty record is
          // appended.
          if (given(indInput, input)) text = pruned(input, std::strlen(input));
          return true;
        },
        result, indResult, sqlState, message);
  });
}

void udf_clobImport(sqludf_locator* input, sqludf_locator* result, int16_t* indInput,
                    int16_t* indResult, char* sqlState, char* message) {
  succeed(sqlState);
  qrxUdfGuard(kImportName, 0, indResult, sqlState, message, [&] {
    importToLocator(
        [&](std::string& text) {
          if (!given(indInput, input)) return true;
          char* buffer = nullptr;
          int32_t length = 0;
          const short status =
              QRXGetLobFromLocator(input, sqlState, message, nullptr, kBuildName, &buffer, &length);
          // Owns the buffer before the status test, so both returns below free it.
          const std::unique_ptr<char[]> read(buffer);
          // False tells importToLocator to free the result locator and leave the indicator null.
          if (status < 0) return false;
          text = pruned(buffer, static_cast<size_t>(length));
          return true;
        },
        result, indResult, sqlState, message);
  });
}

void udf_charImportF(char* input, sqludf_lob* result, int16_t* indInput, int16_t* indResult,
                     char* sqlState, char* message) {
  const bool isNull = !given(indInput, input);
  // The length is measured only for a given input, because strlen must not see a null pointer.
  importToValue(input, isNull ? 0 : std::strlen(input), isNull, result, indResult, sqlState,
                message);
}

void udf_clobImportF(sqludf_lob* input, sqludf_lob* result, int16_t* indInput, int16_t* indResult,
                     char* sqlState, char* message) {
  const bool isNull = !given(indInput, input);
  // The input's fields are read only when it is given; the length comes from its length word, so
  // zero bytes do not end it early.
  importToValue(isNull ? nullptr : input->data, isNull ? 0 : input->length, isNull, result,
                indResult, sqlState, message);
}
