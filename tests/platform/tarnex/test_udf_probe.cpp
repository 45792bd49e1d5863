/*
 * Provides a scalar and a table entry point that make the calling sequence visible to tests. Each
 * call is logged first; then the probe finds its state through a pointer kept in the scratchpad,
 * creates it on an early call and frees it on the final one. The log and the count of live states
 * are shared by both probes and outlast a single call object. The two entries at the end describe
 * the probes to the caller and must agree with their parameter lists.
 */
#include "test_udf_probe.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

std::vector<int32_t>& probeCallTypes() {
  static std::vector<int32_t> v;
  return v;
}

int& probeLiveStates() {
  static int n = 0;
  return n;
}

namespace {

struct ProbeState {
  int64_t calls = 0;
  int32_t row = 0;
};

// The pad holds the bytes of a pointer, not the object. They must be zero before the first call,
// since a null pointer here means no state yet.
ProbeState* stateOf(sqludf_scratchpad* pad) {
  ProbeState* s = nullptr;
  std::memcpy(&s, pad->data, sizeof s);
  return s;
}

void setState(sqludf_scratchpad* pad, ProbeState* s) { std::memcpy(pad->data, &s, sizeof s); }

ProbeState* ensureState(sqludf_scratchpad* pad) {
  if (stateOf(pad) == nullptr) {
    setState(pad, new ProbeState);
    ++probeLiveStates();
  }
  return stateOf(pad);
}

// Clears the pad after the delete, so a second final call finds null and neither frees nor counts
// again.
void dropState(sqludf_scratchpad* pad) {
  if (stateOf(pad) != nullptr) --probeLiveStates();
  delete stateOf(pad);
  setState(pad, nullptr);
}

extern "C" void probeScalar(char* text, int32_t* number, double* result, int16_t* indText,
                            int16_t* indNumber, int16_t* indResult, char* sqlState, char*, char*,
                            char* message, sqludf_scratchpad* pad, sqludf_call_type* callType,
                            sqludf_dbinfo* dbinfo) {
  probeCallTypes().push_back(*callType);
  // Returns before the inputs are looked at: a final call only cleans up.
  if (*callType == SQLUDF_FINAL_CALL) {
    dropState(pad);
    return;
  }
  ProbeState* s = ensureState(pad);
  ++s->calls;
  (void)number, (void)indNumber;
  *result = static_cast<double>(s->calls);
  *indResult = 0;
  // The text is read only when its indicator is not negative; a null counts as empty.
  const std::string t = *indText < 0 ? "" : text;
  if (t == "warn") {
    std::strcpy(sqlState, "01HM0");
    std::strcpy(message, "W 9999: probe warning");
  } else if (t == "fail") {
    std::strcpy(sqlState, "38M01");
    std::strcpy(message, "E 9998: probe failure");
    *indResult = -1;
  } else if (t == "authid") {
    *result = static_cast<double>(dbinfo->authidlen) + dbinfo->codepg[2] * 1000.0;
  }
}

extern "C" void probeTable(int32_t* n, int32_t* i, char* s, int16_t* indN, int16_t* indI,
                           int16_t* indS, char* sqlState, char*, char*, char*,
                           sqludf_scratchpad* pad, sqludf_call_type* callType, sqludf_dbinfo*) {
  probeCallTypes().push_back(*callType);
  switch (*callType) {
    case SQLUDF_TF_FIRST: ensureState(pad); break;
    // Opening starts again at row 0 and relies on the state that the first call made.
    case SQLUDF_TF_OPEN: stateOf(pad)->row = 0; break;
    case SQLUDF_TF_FETCH: {
      ProbeState* st = stateOf(pad);
      // A null n ends the rows at once, as n = 0 does.
      if (*indN < 0 || st->row >= *n) {
        std::strcpy(sqlState, "02000");
        return;
      }
      *i = st->row;
      // 21 is the 20 characters declared for column S plus the terminator.
      std::snprintf(s, 21, "row %d", st->row);
      *indI = 0;
      *indS = 0;
      ++st->row;
      break;
    }
    case SQLUDF_TF_FINAL: dropState(pad); break;
    default: break;
  }
}

const QRXUdfParam kScalarInputs[] = {{"TEXT", QRXSqlType::VARCHAR, 10},
                                     {"NUMBER", QRXSqlType::INTEGER, 0}};
const QRXUdfParam kScalarResult[] = {{"VALUE", QRXSqlType::DOUBLE, 0}};
const QRXUdfParam kTableInputs[] = {{"N", QRXSqlType::INTEGER, 0}};
const QRXUdfParam kTableColumns[] = {{"I", QRXSqlType::INTEGER, 0},
                                     {"S", QRXSqlType::VARCHAR, 20}};

}  // namespace

const QRXUdfEntry kProbeScalar = {
    "qrx_probe", "probeScalar", reinterpret_cast<QRXUdfFunction>(&probeScalar),
    QRXRoutineKind::SCALAR, kScalarInputs, 2, kScalarResult, 1, -1, 64, true, true};
const QRXUdfEntry kProbeTable = {
    "qrx_probe_rows", "probeTable", reinterpret_cast<QRXUdfFunction>(&probeTable),
    QRXRoutineKind::TABLE, kTableInputs, 1, kTableColumns, 2, -1, 64, true, true};
