// QRXAdm: the backends of the administrative interface (sqladm.h).
//
// QRXAdmBackend is what a backend serves. The default one, QRXAdmCli,
// answers from the database itself over the call-level interface
// (QRXCli.h), one connection per call to the data source named by the
// alias, with the login given to qrxAdmSetLogin:
// - PostgreSQL keeps the three database configuration values as settings
//   of the database ("qrx.logfilsiz", "qrx.app_ctl_heap_sz",
//   "qrx.applheapsz", set by ALTER DATABASE ... SET and read by
//   current_setting); a value never set reads as 0.
// - An SQLite file answers from its pragmas, in pages of 4 KB: LOGFILSIZ
//   from journal_size_limit (no limit: the largest value), APPLHEAPSZ from
//   the page cache its header suggests (default_cache_size and page_size),
//   which an update raises; APP_CTL_HEAP_SZ has no counterpart and reads as
//   the largest value, and only APPLHEAPSZ can be changed.
// - Neither has a memory pool for user-defined functions: UDF_MEM_SZ reads
//   as the largest value.
// The text of a failure is the driver's diagnostic, kept for
// sqlaintp_api.
//
// Thread safety: one thread at a time; the backend switch is process-wide.
#ifndef QRX_ADM_H
#define QRX_ADM_H

#include <string>

#include "sqladm.h"

class QRXAdmBackend {
 public:
  virtual ~QRXAdmBackend() {}
  virtual int32_t readDbCfg(const char* dbAlias, uint16_t count, sqlfupd* items, sqlca* ca) = 0;
  virtual int32_t updateDbCfg(const char* dbAlias, uint16_t count, sqlfupd* items,
                              sqlca* ca) = 0;
  virtual int32_t readDbmCfg(uint16_t count, sqlfupd* items, sqlca* ca) = 0;
  // The text for ca's sqlcode; empty when there is none.
  virtual std::string messageText(const sqlca* ca) = 0;
};

// The backend from now on (not owned); null gives back QRXAdmCli.
void qrxAdmSetBackend(QRXAdmBackend* backend);
// The user and password with which QRXAdmCli connects (copied; the password
// is overwritten when replaced or at exit, and never shown).
void qrxAdmSetLogin(const std::string& user, const std::string& password);

// Helpers for backends: a communication area with sqlcode and text (cut to
// sqlerrmc), and the value of an item as its token's width reads it.
void qrxAdmSetCa(sqlca* ca, int32_t sqlcode, const std::string& text = std::string());
bool qrxAdmIsShortItem(uint16_t token);
uint32_t qrxAdmGetItem(const sqlfupd& item);
void qrxAdmPutItem(const sqlfupd& item, uint32_t value);

#endif
