// Oracle functions over a logical data specification held as DataMining
// text in a CLOB: the number of fields, a field's name and type, and
// whether mining data fits its field definitions.
#include <cstring>
#include <memory>
#include <string>

#include "QRXDMLogicalDataSpec.h"
#include "QRXNewHandler.h"
#include "QRXOracleDataSpec.h"
#include "QRXScoringTypes.h"

using namespace qrxoracle;

namespace {

using Call = QRXOraCall;

// Answers questions about a specification by passing each one, as a lambda, to withSpec. That
// function sets up the session, reads and parses the CLOB, runs the lambda and turns failures into
// Oracle errors; the procedure then builds its result from what came back. The lambdas run inside
// withSpec's try block, so they may throw, as readClob does. The table at the end describes the
// same procedures for registration.
std::unique_ptr<char[]> readClob(Call& c, OCILobLocator* lob, long& length) {
  char* buffer = nullptr;
  length = 0;
  const int status = qrxGetLob(&c.h, lob, &buffer, &length, 2);
  // Takes ownership before the status is checked, so a buffer is freed even when the next line
  // throws.
  std::unique_ptr<char[]> text(buffer);
  if (isError(c.context, &c.h, status, c.sqlName)) throw QRXOCIException();
  return text;
}

// Runs ask(spec) over the parsed specification; its status, negative after
// the error was raised. ask returns the query's status.
template <class Ask>
short withSpec(Call& c, OCILobLocator* spec, short indSpec, bool secondPresent, Ask ask) {
  short status = -2;
  QRXNewHandler handler;
  try {
    // Comes before the NULL test because numberResult uses the error handle for NULL results too.
    c.readHandlesCodepageLocale();
    // Leaves without raising an error, which gives a plain NULL. Callers fold the test of their
    // second argument into secondPresent, so the lambdas can use that argument without checking it
    // again.
    if (indSpec == -1 || spec == nullptr || !secondPresent) return -2;
    long length = 0;
    // Declared before object and therefore destroyed after it, so the characters stay in place for
    // as long as the parser exists.
    std::unique_ptr<char[]> text = readClob(c, spec, length);
    // From here each step runs only while the status is not negative, so the first failure skips
    // the rest and is raised once below.
    status = 0;
    QRXDMLogicalDataSpec object(status, qrxscoring::kCallType, QRXString(c.sqlName),
                                c.locale != nullptr ? *c.locale : QRXString::getDefaultLocale(),
                                QRXString::fromInt(c.codePage),
                                QRXString::linkBuffer(text.get(), static_cast<uint32_t>(length)));
    if (status >= 0) status = object.parse();
    if (status >= 0) status = ask(object);
    if (status < 0) {
      raiseSQLException(c.context, object);
      return -2;
    }
    return status;
  } catch (const std::bad_alloc&) {
    // No exception may pass into the C caller, so all end here and yield -2. A QRXException raises
    // nothing further, which means that code throwing one has to report the failure itself first.
    raiseSQLMemoryException(c.context, c.codePage, c.locale, c.sqlName);
  } catch (const QRXException&) {
  } catch (...) {
    raiseSQLException(c.context, "20502", "Unexpected error");
  }
  return -2;
}

OCINumber* numberResult(Call& c, short status, int value, short* indResult) {
  OCINumber* out = createOCINumberFromInt(c.context, c.h.errhp, status, value);
  *indResult = status < 0 ? -1 : 0;
  return out;
}

}  // namespace

OCINumber* getNOFields(OCIExtProcContext* context, OCILobLocator* spec, short indSpec,
                       short* indResult) {
  Call c(context, "DM_getNOFields");
  int32_t count = 0;
  // There is no second argument, hence the constant true.
  const short status = withSpec(c, spec, indSpec, true, [&](QRXDMLogicalDataSpec& s) {
    short null = 0;
    return s.getNumFields(count, null);
  });
  return numberResult(c, status, count, indResult);
}

char* getFieldName(OCIExtProcContext* context, OCILobLocator* spec, short indSpec,
                   OCINumber* position, short indPosition, short* indResult, int* lengthResult) {
  Call c(context, "DM_getFieldName");
  std::string name;
  // The status is not needed: after a NULL argument or a failure the name is still empty, and an
  // empty name becomes NULL below.
  withSpec(c, spec, indSpec, indPosition != -1 && position != nullptr,
           [&](QRXDMLogicalDataSpec& s) -> short {
             double at = 0;
             if (isError(c.context, &c.h, OCINumberToReal(c.h.errhp, position, sizeof at, &at),
                         c.sqlName))
               throw QRXOCIException();
             QRXString field;
             short null = 0;
             const short status = s.getFldName(static_cast<int32_t>(at), field, null);
             // Copies the characters, since field ends with the lambda while the name is used
             // after it.
             if (status >= 0) name = field.c_str();
             return status;
           });
  *indResult = -1;
  *lengthResult = 0;
  // The terminator is allocated and copied but not counted: "AGE" takes 4 bytes and reports length
  // 3. Until the copy is done the indicator says NULL, which covers a failed allocation.
  char* out = static_cast<char*>(ociepacm(context, name.size() + 1));
  if (out == nullptr) return nullptr;
  std::memcpy(out, name.c_str(), name.size() + 1);
  *lengthResult = static_cast<int>(name.size());
  *indResult = name.empty() ? -1 : 0;
  return out;
}

OCINumber* getFieldType(OCIExtProcContext* context, OCILobLocator* spec, short indSpec,
                        char* field, int lengthField, short indField, short* indResult) {
  Call c(context, "DM_getFieldType");
  int32_t type = 0;
  const short status = withSpec(c, spec, indSpec, indField != -1 && field != nullptr,
                                [&](QRXDMLogicalDataSpec& s) {
                                  short null = 0;
                                  // The argument is bounded by its length, not by a terminator, so
                                  // it is copied into a string that has one. A length of 0 or less
                                  // gives an empty name.
                                  const std::string name(
                                      field, lengthField > 0 ? static_cast<size_t>(lengthField) : 0);
                                  return s.getFldType(QRXString(name.c_str()), type, null);
                                });
  return numberResult(c, status, type, indResult);
}

OCINumber* compatibleData(OCIExtProcContext* context, OCILobLocator* spec, short indSpec,
                          OCILobLocator* data, short indData, short* indResult) {
  Call c(context, "DM_compatibleSpec");
  int32_t compatible = 0;
  const short status = withSpec(c, spec, indSpec, indData != -1 && data != nullptr,
                                [&](QRXDMLogicalDataSpec& s) {
                                  long length = 0;
                                  // Read only after the specification has parsed, so a bad
                                  // specification is reported without fetching the data. The text
                                  // lives until isCompatible has returned.
                                  std::unique_ptr<char[]> text = readClob(c, data, length);
                                  short null = 0;
                                  return s.isCompatible(
                                      QRXString::linkBuffer(text.get(), static_cast<uint32_t>(length)),
                                      compatible, null);
                                });
  // A failure also leaves compatible at 0, but the negative status makes that NULL, so a result of
  // 0 does mean that the data does not fit.
  return numberResult(c, status, compatible != 0 ? 1 : 0, indResult);
}

namespace {

// Brings functions of different signatures to one pointer type for the table. Such a pointer must
// be cast back to its real type before it is called.
#define QRX_OX_FN(f) reinterpret_cast<void (*)()>(&f)
const QRXOraParam kSpec[] = {{"spec", QRXOraType::CLOB}};
const QRXOraParam kSpecPosition[] = {{"spec", QRXOraType::CLOB}, {"position", QRXOraType::NUMBER}};
const QRXOraParam kSpecField[] = {{"spec", QRXOraType::CLOB}, {"fieldName", QRXOraType::VARCHAR2}};
const QRXOraParam kSpecData[] = {{"spec", QRXOraType::CLOB}, {"miningData", QRXOraType::CLOB}};
// Each row pairs the SQL name, the same one the function gives to its Call, with the C symbol,
// which can differ, as for DM_compatibleSpec and compatibleData. The parameter count is written by
// hand and must match its array.
const QRXOraEntry kRows[] = {
    {"DM_getNOFields", "getNOFields", QRX_OX_FN(getNOFields), kSpec, 1, QRXOraType::NUMBER},
    {"DM_getFieldName", "getFieldName", QRX_OX_FN(getFieldName), kSpecPosition, 2,
     QRXOraType::VARCHAR2},
    {"DM_getFieldType", "getFieldType", QRX_OX_FN(getFieldType), kSpecField, 2, QRXOraType::NUMBER},
    {"DM_compatibleSpec", "compatibleData", QRX_OX_FN(compatibleData), kSpecData, 2,
     QRXOraType::NUMBER},
};

}  // namespace

const QRXOraEntry* qrxoxEntryTable(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}
