// QRXAdmFake: an administrative interface for tests, for what no real
// database shows (a server release before 8 with its UDF_MEM_SZ, chosen
// configuration values, failing calls). Install it with qrxAdmSetBackend.
//
// Values are kept per token (database and database-manager items alike);
// a token without a value reads as 0. Every update is recorded as
// "<alias> <token>=<value>"; failNext makes the next call of "sqlfxdb",
// "sqlfudb" or "sqlfxsys" answer an sqlcode with its text.
//
// Thread safety: one thread at a time.
#ifndef QRX_ADM_FAKE_H
#define QRX_ADM_FAKE_H

#include <map>
#include <string>
#include <vector>

#include "QRXAdm.h"

class QRXAdmFake : public QRXAdmBackend {
 public:
  void setValue(uint16_t token, uint32_t value) { mvValues[token] = value; }
  uint32_t value(uint16_t token) const;
  void failNext(const std::string& call, int32_t sqlcode, const std::string& text);
  const std::vector<std::string>& updates() const { return mvUpdates; }
  // The calls made, by name, in order.
  const std::vector<std::string>& calls() const { return mvCalls; }

  int32_t readDbCfg(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca) override;
  int32_t updateDbCfg(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca) override;
  int32_t readDbmCfg(uint16_t count, sqlfupd* items, sqlca* ca) override;
  std::string messageText(const sqlca* ca) override;

 private:
  bool failed(const std::string& call, sqlca* ca);

  std::map<uint16_t, uint32_t> mvValues;
  std::map<std::string, std::pair<int32_t, std::string>> mvFailures;
  std::vector<std::string> mvUpdates;
  std::vector<std::string> mvCalls;
  std::map<int32_t, std::string> mvTexts;
};

#endif
