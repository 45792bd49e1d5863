/*
 * Answers configuration calls from values in memory. Each of the three calls first goes through
 * failed, which logs its name and either clears the communication area or uses up a planned
 * failure. Updates write to the same map the reads take from, so a changed value is seen by the
 * next read.
 */
#include "QRXAdmFake.h"

uint32_t QRXAdmFake::value(uint16_t token) const {
  auto it = mvValues.find(token);
  return it == mvValues.end() ? 0 : it->second;
}

// One failure is kept per call name; planning another replaces it. The text stays in mvTexts after
// the failure is used up, so messageText can still find it.
void QRXAdmFake::failNext(const std::string& call, int32_t sqlcode, const std::string& text) {
  mvFailures[call] = std::make_pair(sqlcode, text);
  mvTexts[sqlcode] = text;
}

bool QRXAdmFake::failed(const std::string& call, sqlca* ca) {
  mvCalls.push_back(call);
  auto it = mvFailures.find(call);
  if (it == mvFailures.end()) {
    qrxAdmSetCa(ca, 0);
    return false;
  }
  qrxAdmSetCa(ca, it->second.first, it->second.second);
  mvFailures.erase(it);
  return true;
}

int32_t QRXAdmFake::readDbCfg(const char*, uint16_t count, sqlfupd* items, sqlca* ca) {
  if (failed("sqlfxdb", ca)) return ca->sqlcode;
  for (uint16_t i = 0; i < count; ++i) qrxAdmPutItem(items[i], value(items[i].token));
  return 0;
}

int32_t QRXAdmFake::updateDbCfg(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca) {
  if (failed("sqlfudb", ca)) return ca->sqlcode;
  for (uint16_t i = 0; i < count; ++i) {
    // Read at the token's width, so a 16-bit item is recorded as at most 65535.
    const uint32_t v = qrxAdmGetItem(items[i]);
    mvValues[items[i].token] = v;
    mvUpdates.push_back(std::string(dbAlias) + " " + std::to_string(items[i].token) + "=" +
                        std::to_string(v));
  }
  return 0;
}

int32_t QRXAdmFake::readDbmCfg(uint16_t count, sqlfupd* items, sqlca* ca) {
  if (failed("sqlfxsys", ca)) return ca->sqlcode;
  for (uint16_t i = 0; i < count; ++i) qrxAdmPutItem(items[i], value(items[i].token));
  return 0;
}

std::string QRXAdmFake::messageText(const sqlca* ca) {
  if (!ca) return std::string();
  auto it = mvTexts.find(ca->sqlcode);
  return it == mvTexts.end() ? std::string() : it->second;
}
