/*
 * Carries the calls of one registered entry point from the PostgreSQL side to the entry point and
 * back. Calls that compute or fetch go through run, which sets the inputs, calls, releases the
 * input locators, writes the outcome and copies out locator results. Result values stay in mvCall
 * and mvLobResults, so a caller reads them after one call and before the next. A table function is
 * started, fetched from and closed in that order; finish ends either kind. Exceptions become a
 * null site or a FAILED outcome.
 */
#include "QRXPgSite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "QRXCodePage.h"
#include "QRXLocatorRegistry.h"
#include "QRXUdfCall.h"
#include "QRXUdfFrame.h"

namespace {

constexpr int32_t kCcsidUtf8 = 1208;

// The outcomes are written in place: a row's call copies no message area.
void setOutcome(QRXPgOutcome* o, const QRXUdfCall& call) {
  switch (call.sqlStateClass()) {
    case QRXSqlStateClass::SUCCESS: o->kind = QRXPgOutcomeKind::DONE; break;
    case QRXSqlStateClass::WARNING: o->kind = QRXPgOutcomeKind::WARNED; break;
    case QRXSqlStateClass::NO_DATA: o->kind = QRXPgOutcomeKind::NO_MORE_ROWS; break;
    case QRXSqlStateClass::ERROR: o->kind = QRXPgOutcomeKind::FAILED; break;
  }
  std::memcpy(o->sqlState, call.sqlState(), SQLUDF_SQLSTATE_LEN);
  // The state is copied as a fixed number of characters, so its terminator is set by hand.
  o->sqlState[SQLUDF_SQLSTATE_LEN] = '\0';
  // Only a warning or an error is ever shown: a row that scored formats no
  // text.
  if (o->kind == QRXPgOutcomeKind::WARNED || o->kind == QRXPgOutcomeKind::FAILED)
    std::snprintf(o->message, sizeof o->message, "%s", qrxUdfWholeMessage(call.message()));
  else
    o->message[0] = '\0';
}

// For faults found on this side of the call. Text longer than the message field is cut, and still
// terminated.
void setFailure(QRXPgOutcome* o, const char* sqlState, const char* text) {
  o->kind = QRXPgOutcomeKind::FAILED;
  std::snprintf(o->sqlState, sizeof o->sqlState, "%s", sqlState);
  std::snprintf(o->message, sizeof o->message, "%s", text);
}

void setDone(QRXPgOutcome* o) {
  o->kind = QRXPgOutcomeKind::DONE;
  // Copies the whole array with its terminator, which relies on sqlState being no larger than the
  // literal's six bytes.
  std::memcpy(o->sqlState, "00000", sizeof o->sqlState);
  o->message[0] = '\0';
}

QRXPgOutcome failure(const char* sqlState, const char* text) {
  QRXPgOutcome o;
  setFailure(&o, sqlState, text);
  return o;
}

QRXPgOutcome done() {
  QRXPgOutcome o;
  setDone(&o);
  return o;
}

bool isLocator(QRXSqlType t) {
  return t == QRXSqlType::BLOB_LOCATOR || t == QRXSqlType::CLOB_LOCATOR;
}

}  // namespace

QRXPgSite* QRXPgSite::create(const QRXUdfEntry& entry, const char* dbName,
                             const char* authId) noexcept {
  // A backend loads the kernel at its first call: the Unicode library's
  // caches are made before any entry point runs.
  if (!qrxMakeUnicodeCaches()) return nullptr;
  QRXPgSite* site = nullptr;
  try {
    site = new QRXPgSite(entry);
    site->mvCall->setDbinfo(dbName, authId, kCcsidUtf8, kCcsidUtf8);
    return site;
  } catch (...) {
    // Still null when the constructor threw, and then the delete does nothing; set when setDbinfo
    // did.
    delete site;
    return nullptr;
  }
}

void QRXPgSite::destroy(QRXPgSite* site) noexcept { delete site; }

QRXPgSite::QRXPgSite(const QRXUdfEntry& entry)
    : mvEntry(entry),
      mvCall(new QRXUdfCall(entry)),
      mvLobResults(static_cast<size_t>(entry.resultCount)) {
  // Known once per site, so that a call without locator results skips the pass over them.
  for (int32_t r = 0; r < entry.resultCount; ++r)
    mvLocatorResults = mvLocatorResults || isLocator(entry.results[r].type);
}

QRXPgSite::~QRXPgSite() { releaseLocators(); }

bool QRXPgSite::isNull(int32_t r) const { return mvCall->isNull(r); }
int64_t QRXPgSite::integer(int32_t r) const { return mvCall->integer(r); }
double QRXPgSite::real(int32_t r) const { return mvCall->real(r); }

// Clearing the list makes a second release harmless: setInputs, run and the destructor may each
// call this.
void QRXPgSite::releaseLocators() {
  for (sqludf_locator l : mvLocators) qrxlocators::release(l);
  mvLocators.clear();
}

bool QRXPgSite::setInputs(const QRXPgInput* in, QRXPgOutcome* fault) {
  for (int32_t i = 0; i < mvEntry.inputCount; ++i) {
    const QRXUdfParam& p = mvEntry.inputs[i];
    if (in[i].isNull) {
      mvCall->setNull(i);
      continue;
    }
    // The fault reported for text, document and LOB inputs that are refused; the integer case
    // below changes it.
    QRXArgumentFault problem = QRXArgumentFault::TOO_LONG;
    bool ok = true;
    switch (p.type) {
      case QRXSqlType::VARCHAR:
      case QRXSqlType::DOCUMENT: ok = mvCall->setText(i, in[i].bytes, in[i].length); break;
      case QRXSqlType::CLOB:
      case QRXSqlType::BLOB:
        ok = mvCall->setView(i, in[i].bytes, in[i].length, in[i].terminated);
        break;
      case QRXSqlType::BLOB_LOCATOR:
      case QRXSqlType::CLOB_LOCATOR: {
        const sqludf_locator loc = qrxlocators::registerView(
            p.type == QRXSqlType::BLOB_LOCATOR ? SQLUDF_LOCATOR_BLOB : SQLUDF_LOCATOR_CLOB,
            in[i].bytes, in[i].length);
        // Remembered until the call is over or a later input is refused: with a locator at input 0
        // and an overlong text at input 1, the locator is released before false is returned.
        mvLocators.push_back(loc);
        mvCall->setLocator(i, loc);
        break;
      }
      case QRXSqlType::INTEGER:
      case QRXSqlType::SMALLINT:
      case QRXSqlType::BIGINT:
        ok = mvCall->setInteger(i, in[i].integer);
        problem = QRXArgumentFault::OUT_OF_RANGE;
        break;
      case QRXSqlType::REAL:
      case QRXSqlType::DOUBLE: mvCall->setDouble(i, in[i].real); break;
    }
    if (!ok) {
      releaseLocators();
      setFailure(fault, qrxArgumentFaultSqlState(problem),
                 qrxArgumentFaultText(mvEntry, i, problem).c_str());
      return false;
    }
  }
  return true;
}

bool QRXPgSite::takeLocatorResults(QRXPgOutcome* fault) {
  for (int32_t r = 0; r < mvEntry.resultCount; ++r) {
    std::string& out = mvLobResults[static_cast<size_t>(r)];
    // Cleared even for a null result, so that no bytes of an earlier row remain.
    out.clear();
    if (!isLocator(mvEntry.results[r].type) || mvCall->isNull(r)) continue;
    const sqludf_locator loc = mvCall->locator(r);
    if (!qrxlocators::readObject(loc, out)) {
      setFailure(fault, "0F001", "the result locator is not valid");
      return false;
    }
    qrxlocators::release(loc);
  }
  return true;
}

// A null in leaves the arguments untouched, as the fetch, close and final calls of a table
// function need.
QRXPgOutcome QRXPgSite::run(const QRXPgInput* in, int32_t type) noexcept {
  // One outcome on every path, so that it is built where the caller keeps it.
  QRXPgOutcome o;
  try {
    if (in != nullptr && !setInputs(in, &o)) return o;
    mvCall->call(type);
    releaseLocators();
    setOutcome(&o, *mvCall);
    // The return value can be ignored: on a fault o itself has become FAILED.
    if (o.kind != QRXPgOutcomeKind::FAILED && mvLocatorResults) takeLocatorResults(&o);
  } catch (const std::bad_alloc&) {
    releaseLocators();
    setFailure(&o, "53200", "out of memory");
  } catch (...) {
    releaseLocators();
    setFailure(&o, "XX000", "the entry point failed");
  }
  return o;
}

QRXPgOutcome QRXPgSite::scalar(const QRXPgInput* in) noexcept {
  return run(in, mvCall->nextScalarCall());
}

// The FIRST call is made once per site, and only for an entry with finalCall; a second start goes
// straight to OPEN. When FIRST fails, the table is not marked open, so tableClose makes no CLOSE
// call.
QRXPgOutcome QRXPgSite::tableStart(const QRXPgInput* in) noexcept {
  if (mvEntry.finalCall && !mvTableFirstMade) {
    mvTableFirstMade = true;
    const QRXPgOutcome o = run(in, SQLUDF_TF_FIRST);
    if (o.kind == QRXPgOutcomeKind::FAILED) return o;
  }
  // The inputs again: a locator lives for one call only.
  mvTableOpen = true;
  return run(in, SQLUDF_TF_OPEN);
}

QRXPgOutcome QRXPgSite::tableFetch() noexcept { return run(nullptr, SQLUDF_TF_FETCH); }

// The flag is cleared before the call, so a repeated close, or one without a start, just reports
// DONE.
QRXPgOutcome QRXPgSite::tableClose() noexcept {
  if (!mvTableOpen) return done();
  mvTableOpen = false;
  return run(nullptr, SQLUDF_TF_CLOSE);
}

QRXPgOutcome QRXPgSite::finish() noexcept {
  if (mvEntry.kind == QRXRoutineKind::TABLE) {
    QRXPgOutcome o = tableClose();
    if (mvTableFirstMade) {
      const QRXPgOutcome f = run(nullptr, SQLUDF_TF_FINAL);
      // The final call's outcome replaces the close's only when it has something to tell: a failed
      // close followed by a final call that is DONE is still reported as failed.
      if (f.kind != QRXPgOutcomeKind::DONE) o = f;
    }
    return o;
  }
  try {
    QRXPgOutcome o;
    if (mvCall->finishScalar())
      setOutcome(&o, *mvCall);
    else
      setDone(&o);
    return o;
  } catch (...) {
    return failure("XX000", "the final call failed");
  }
}

// A null locator result gives length 0, as an empty one does; isNull tells them apart.
const char* QRXPgSite::bytes(int32_t r, size_t* length) const {
  if (isLocator(mvEntry.results[r].type)) {
    const std::string& s = mvLobResults[static_cast<size_t>(r)];
    *length = s.size();
    return s.data();
  }
  return mvCall->resultBytes(r, length);
}
