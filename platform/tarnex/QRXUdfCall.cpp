/*
 * Builds the argument vector for one entry point and moves values between the host and the areas
 * that the vector points to. The constructor reads the registration row, sizes the areas, lays out
 * the pointers in calling order and picks from a table the caller for that many arguments. The
 * setters then write a value and its indicator, the call made in the header runs the chosen
 * caller, and the readers copy results back out. Values pass through memcpy because the areas are
 * plain char buffers. Readers rely on the areas as the last call left them, so a row's results are
 * read before the next call resets them.
 */
#include "QRXUdfCall.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

// Turns an index into the type void*, so that expanding a pack of indices spells out a parameter
// list: indices 0, 1, 2 give void (*)(void*, void*, void*).
template <size_t I>
using VoidPtr = void*;

// Every argument of an entry point is a pointer, so one function type per
// argument count calls any of them.
template <size_t... I>
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
void callWith(QRXUdfFunction f, void* const* args, std::index_sequence<I...>) {
  using Fn = void (*)(VoidPtr<I>...);
  reinterpret_cast<Fn>(f)(args[I]...);
}

template <size_t N>
void callN(QRXUdfFunction f, void* const* args) {
  callWith(f, args, std::make_index_sequence<N>());
}

template <size_t... N>
constexpr auto makeCallers(std::index_sequence<N...>) {
  using Caller = void (*)(QRXUdfFunction, void* const*);
  return std::array<Caller, sizeof...(N)>{&callN<N>...};
}

// Indexed by argument count. The + 1 gives the largest count a slot of its own, since counts start
// at 0: with a limit of 27 there are 28 callers.
const auto kCallers = makeCallers(std::make_index_sequence<kQRXMaxUdfArguments + 1>());

// Cuts the name at the field's room and adds no terminator; the length written to len is what
// bounds it.
void copyName(char* out, size_t room, const std::string& s, uint16_t& len) {
  size_t n = std::min(s.size(), room);
  std::memcpy(out, s.data(), n);
  len = static_cast<uint16_t>(n);
}

}  // namespace

QRXSqlStateClass qrxClassifySqlState(const char* s) { return qrxudfcall::classify(s); }

const char* qrxArgumentFaultSqlState(QRXArgumentFault fault) {
  switch (fault) {
    case QRXArgumentFault::TOO_LONG: return "22001";
    case QRXArgumentFault::OUT_OF_RANGE: return "22003";
    case QRXArgumentFault::NOT_A_NUMBER: return "22018";
  }
  // Reached only by a value outside the enumeration, as each enumerator returns above.
  return "22000";
}

std::string qrxArgumentFaultText(const QRXUdfEntry& entry, int32_t input, QRXArgumentFault fault) {
  const QRXUdfParam& p = entry.inputs[input];
  std::string text;
  switch (fault) {
    case QRXArgumentFault::TOO_LONG:
      text = "the value is longer than " + std::to_string(p.length) + " bytes";
      break;
    case QRXArgumentFault::OUT_OF_RANGE: text = "the number is out of range"; break;
    case QRXArgumentFault::NOT_A_NUMBER: text = "the value is not a number"; break;
  }
  return text + " (argument " + p.name + " of " + entry.sqlName + ")";
}

// A VARCHAR has one byte more than its capacity for the terminator, so a length of 128 takes 129
// bytes; terminatedText() writes to that last byte. A large object has its length word in front
// and room for at least one data byte, even at capacity 0.
size_t QRXUdfCall::areaSize(const QRXUdfParam& p) {
  switch (p.type) {
    case QRXSqlType::VARCHAR: return p.length + 1;
    case QRXSqlType::INTEGER: return sizeof(int32_t);
    case QRXSqlType::BIGINT: return sizeof(int64_t);
    case QRXSqlType::SMALLINT: return sizeof(int16_t);
    case QRXSqlType::DOUBLE: return sizeof(double);
    case QRXSqlType::REAL: return sizeof(float);
    case QRXSqlType::BLOB:
    case QRXSqlType::CLOB:
    case QRXSqlType::DOCUMENT: return offsetof(sqludf_lob, data) + std::max<size_t>(p.length, 1);
    case QRXSqlType::BLOB_LOCATOR:
    case QRXSqlType::CLOB_LOCATOR: return sizeof(sqludf_locator);
  }
  return 0;
}

// The entry is kept by reference and must outlive this object. Indicators start at -1, so an input
// that was never set goes out as null.
QRXUdfCall::QRXUdfCall(const QRXUdfEntry& entry)
    : mvEntry(entry),
      mvViews(static_cast<size_t>(entry.inputCount), QRXLobView{nullptr, 0, false}),
      mvIsView(static_cast<size_t>(entry.inputCount), false),
      mvViewCount(0),
      mvIndicators(static_cast<size_t>(entry.indicatorCount()), -1),
      mvFirstResultIndicator(entry.inputIndicatorCount()),
      mvFunctionName(std::string("QRXMX.") + entry.sqlName),
      mvSpecificName(entry.symbol),
      mvCallType(SQLUDF_NORMAL_CALL),
      mvCalls(0) {
  // Large-object inputs get their room when a value is set (models can be
  // declared with tens of megabytes).
  for (int32_t i = 0; i < entry.inputCount; ++i) {
    const QRXUdfParam& p = entry.inputs[i];
    const bool lob = p.type == QRXSqlType::BLOB || p.type == QRXSqlType::CLOB ||
                     p.type == QRXSqlType::DOCUMENT;
    mvInputs.emplace_back(lob ? offsetof(sqludf_lob, data) + 1 : areaSize(p), '\0');
    // A running sum of indicator counts. For inputs VARCHAR, DOCUMENT, INTEGER, none of them
    // paired, the first indicators are 0, 1 and 3, and the boundary added after the loop is 4.
    mvInputIndicator.push_back(i == 0 ? 0 : mvInputIndicator.back() + entry.inputIndicators(i - 1));
  }
  // One boundary more, so that a row's call counts no input's indicators.
  mvInputIndicator.push_back(mvFirstResultIndicator);
  for (int32_t i = 0; i < entry.resultCount; ++i)
    mvResults.emplace_back(areaSize(entry.results[i]), '\0');
  std::memset(mvSqlState, 0, sizeof mvSqlState);
  std::memset(mvMessage, 0, sizeof mvMessage);
  std::memset(&mvScratchpad, 0, sizeof mvScratchpad);
  // Must follow the memset, which would otherwise wipe the length.
  mvScratchpad.length = entry.scratchpadBytes;
  std::memset(&mvDbinfo, 0, sizeof mvDbinfo);
  for (int32_t i = 0; i < entry.inputCount; ++i) {
    // For a large object this pointer is provisional: its area may move when it grows, so invoke()
    // sets the entry again through mvLobInputs.
    mvArgs[i] = mvInputs[static_cast<size_t>(i)].data();
    const QRXSqlType t = entry.inputs[i].type;
    if (t == QRXSqlType::BLOB || t == QRXSqlType::CLOB || t == QRXSqlType::DOCUMENT)
      mvLobInputs.push_back(i);
  }
  // From here n runs on through the vector, and the order of the steps is the order in which the
  // entry point receives its arguments. The pointers lead into members, so mvResults, mvIndicators
  // and the two name strings must not be resized or reassigned later.
  int32_t n = entry.inputCount;
  for (std::vector<char>& r : mvResults) mvArgs[n++] = r.data();
  if (entry.indicatorArray)
    mvArgs[n++] = mvIndicators.data();
  else
    for (int16_t& ind : mvIndicators) mvArgs[n++] = &ind;
  mvArgs[n++] = mvSqlState;
  if (!entry.shortTexts) {
    mvArgs[n++] = const_cast<char*>(mvFunctionName.c_str());
    mvArgs[n++] = const_cast<char*>(mvSpecificName.c_str());
  }
  mvArgs[n++] = mvMessage;
  if (entry.scratchpadBytes > 0) mvArgs[n++] = &mvScratchpad;
  if (entry.hasCallType()) mvArgs[n++] = &mvCallType;
  if (entry.dbinfo) mvArgs[n++] = &mvDbinfo;
  // With two inputs, one result and no optional parts, n is 2 + 1 + 3 indicators + 4 texts = 10. A
  // row must stay within kQRXMaxUdfArguments, which is both the size of mvArgs and the last index
  // of kCallers.
  mvCaller = kCallers[static_cast<size_t>(n)];
}

void QRXUdfCall::setLobText(std::vector<char>& area, const char* bytes, size_t length) {
  // Grows to the largest value set; the bytes are written, not cleared.
  const size_t need = offsetof(sqludf_lob, data) + std::max<size_t>(length, 1);
  // Growing may move the buffer, which leaves the old pointer in mvArgs stale until invoke()
  // refreshes it.
  if (area.size() < need) area.resize(need);
  uint32_t n = static_cast<uint32_t>(length);
  std::memcpy(area.data(), &n, sizeof n);
  // The test lets an empty value come with a null pointer, which memcpy does not accept even for
  // zero bytes.
  if (length > 0) std::memcpy(area.data() + offsetof(sqludf_lob, data), bytes, length);
}


// The range is checked before anything is written, so a refused value leaves the input as it was:
// 40000 for a SMALLINT returns false and the former value and indicator stay. Types other than the
// three integer ones are refused too.
bool QRXUdfCall::setInteger(int32_t input, int64_t value) {
  std::vector<char>& area = mvInputs[static_cast<size_t>(input)];
  switch (mvEntry.inputs[input].type) {
    case QRXSqlType::INTEGER: {
      if (value < INT32_MIN || value > INT32_MAX) return false;
      int32_t v = static_cast<int32_t>(value);
      std::memcpy(area.data(), &v, sizeof v);
      break;
    }
    case QRXSqlType::SMALLINT: {
      if (value < INT16_MIN || value > INT16_MAX) return false;
      int16_t v = static_cast<int16_t>(value);
      std::memcpy(area.data(), &v, sizeof v);
      break;
    }
    case QRXSqlType::BIGINT: std::memcpy(area.data(), &value, sizeof value); break;
    default: return false;
  }
  markSet(input, false);
  mvIndicators[static_cast<size_t>(indicatorOfInput(input))] = 0;
  return true;
}

// The input must be REAL or DOUBLE: whatever is not REAL is written as eight bytes, without a look
// at the type.
void QRXUdfCall::setDouble(int32_t input, double value) {
  markSet(input, false);
  char* area = mvInputs[static_cast<size_t>(input)].data();
  if (mvEntry.inputs[input].type == QRXSqlType::REAL) {
    const float f = static_cast<float>(value);
    std::memcpy(area, &f, sizeof f);
  } else {
    std::memcpy(area, &value, sizeof value);
  }
  mvIndicators[static_cast<size_t>(indicatorOfInput(input))] = 0;
}

void QRXUdfCall::setLocator(int32_t input, sqludf_locator locator) {
  markSet(input, false);
  std::memcpy(mvInputs[static_cast<size_t>(input)].data(), &locator, sizeof locator);
  mvIndicators[static_cast<size_t>(indicatorOfInput(input))] = 0;
}

void QRXUdfCall::setDbinfo(const std::string& dbName, const std::string& authId,
                           int32_t singleByteCcsid, int32_t mixedCcsid) {
  // Clears what a longer earlier name would leave behind, and the codepg element that is not set
  // below.
  std::memset(&mvDbinfo, 0, sizeof mvDbinfo);
  copyName(mvDbinfo.dbname, sizeof mvDbinfo.dbname, dbName, mvDbinfo.dbnamelen);
  copyName(mvDbinfo.authid, sizeof mvDbinfo.authid, authId, mvDbinfo.authidlen);
  mvDbinfo.codepg[0] = singleByteCcsid;
  mvDbinfo.codepg[2] = mixedCcsid;
}

void QRXUdfCall::clearResults() {
  // The fill comes first because resetResults() then writes each large object's room into its
  // length word, which a later fill would erase.
  for (std::vector<char>& r : mvResults) std::fill(r.begin(), r.end(), '\0');
  resetResults();
}

// Without an earlier call there is nothing to finish. The final call resets the results like any
// other, so the last row must be read before it. Only mvCalls is tested, so a second use would
// make a second final call.
bool QRXUdfCall::finishScalar() {
  if (!mvEntry.finalCall || mvCalls == 0) return false;
  call(SQLUDF_FINAL_CALL);
  return true;
}

std::string QRXUdfCall::text(int32_t result) const {
  size_t n = 0;
  const char* bytes = resultBytes(result, &n);
  return std::string(bytes, n);
}

// Until the entry point writes a length, the word still holds the capacity put there by
// resetResults(), so check isNull() first.
size_t QRXUdfCall::valueLength(int32_t result) const {
  const QRXUdfParam& p = mvEntry.results[result];
  const std::vector<char>& area = mvResults[static_cast<size_t>(result)];
  uint32_t n;
  std::memcpy(&n, area.data(), sizeof n);
  // Keeps a reported length larger than the room from leading readers past the area. For a CLOB
  // holding "abc" and a zero byte, a length word of 4 then becomes 3 below.
  n = std::min(n, p.length);
  // A document's length counts its terminating zero, which SQL text cannot
  // hold.
  if (p.type == QRXSqlType::CLOB && n > 0 && area[offsetof(sqludf_lob, data) + n - 1] == '\0') --n;
  return n;
}

// Reads at the declared width and widens with the sign, so a SMALLINT of -1 comes back as -1. A 0
// may also mean a null result or another type; isNull() tells the first apart.
int64_t QRXUdfCall::integer(int32_t result) const {
  const std::vector<char>& area = mvResults[static_cast<size_t>(result)];
  switch (mvEntry.results[result].type) {
    case QRXSqlType::INTEGER: { int32_t v; std::memcpy(&v, area.data(), sizeof v); return v; }
    case QRXSqlType::SMALLINT: { int16_t v; std::memcpy(&v, area.data(), sizeof v); return v; }
    case QRXSqlType::BIGINT: { int64_t v; std::memcpy(&v, area.data(), sizeof v); return v; }
    default: return 0;
  }
}

// Results other than REAL are read as eight bytes, so the result must be a DOUBLE or a REAL.
double QRXUdfCall::real(int32_t result) const {
  if (mvEntry.results[result].type == QRXSqlType::REAL) {
    float f;
    std::memcpy(&f, mvResults[static_cast<size_t>(result)].data(), sizeof f);
    return f;
  }
  double v;
  std::memcpy(&v, mvResults[static_cast<size_t>(result)].data(), sizeof v);
  return v;
}

sqludf_locator QRXUdfCall::locator(int32_t result) const {
  sqludf_locator v;
  std::memcpy(&v, mvResults[static_cast<size_t>(result)].data(), sizeof v);
  return v;
}
