// The PostgreSQL host of the entry points: every function of the extension
// is one link symbol (QRX_PG_LINK_SYMBOL, written for each row of the
// registration table by qrxpgsetup) that calls qrxPgCall with its row's
// symbol; the host finds the row and calls the entry point through
// QRXUdfCall.
//
// - Per-call-site state: each call site of a query (PostgreSQL's FmgrInfo)
//   keeps one QRXUdfCall, so its scratchpad lives as long as the site. The
//   first row's call is the first call; when the query's memory goes (at its
//   end, also after an error) the site gets its final call. Parallel workers
//   are processes of their own: each has its own sites and model cache.
// - Table functions are set-returning functions that materialise their
//   rows: the first call once per site, then for every scan the open call,
//   fetches until SQLSTATE "02000", and the close call; the final call at
//   the query's end.
// - A document (two indicators) is text; NULL sets both indicators.
// - An error SQLSTATE raises a PostgreSQL error with that SQLSTATE and the
//   entry point's message text; a warning keeps the result and becomes a
//   notice. What a final call reports also becomes a notice.
// - Texts cross as UTF-8 (code page 1208), converted from and to the
//   database's encoding. A text longer than its declared capacity is refused
//   with SQLSTATE 22001.
// - Large-object locator arguments are registered in the locator registry
//   for the call and released after it; locator results are read back.
// - The database information carries the current user as authorization id
//   and the database's name.
//
// Thread safety: a backend runs one query on one thread; the sites belong to
// it.
//
// This header brings the server's headers, whose macros (ERROR, printf)
// clash with C++ headers: include it after them.
#ifndef QRX_PG_HOST_H
#define QRX_PG_HOST_H

#include <cstdint>

#include "QRXUdfEntry.h"

#define QRX_PG_EXPORT __attribute__((visibility("default")))
#ifndef PGDLLEXPORT
#define PGDLLEXPORT QRX_PG_EXPORT
#endif

extern "C" {
#include "postgres.h"
#include "fmgr.h"
}

// The rows of table `table` the module serves, *count of them (in the
// extension qrxdall's table 0 and qrxx's table 1; the host tests link their
// own); null with *count 0 for a table it does not serve, with *count -1
// when memory ran out (the next call tries again).
const QRXUdfEntry* qrxPgEntries(int32_t table, int32_t* count);

// The body of every function: calls the entry point of the table's row whose
// symbol is given.
Datum qrxPgCall(FunctionCallInfo fcinfo, int32_t table, const char* symbol);

#define QRX_PG_LINK_SYMBOL_IN(prefix, table, symbol)                                     \
  extern "C" QRX_PG_EXPORT Datum prefix##symbol(PG_FUNCTION_ARGS);                       \
  extern "C" QRX_PG_EXPORT const Pg_finfo_record* pg_finfo_##prefix##symbol(void);       \
  const Pg_finfo_record* pg_finfo_##prefix##symbol(void) {                               \
    static const Pg_finfo_record info = {1};                                             \
    return &info;                                                                        \
  }                                                                                      \
  Datum prefix##symbol(PG_FUNCTION_ARGS) { return qrxPgCall(fcinfo, table, #symbol); }
#define QRX_PG_LINK_SYMBOL(symbol) QRX_PG_LINK_SYMBOL_IN(qrxpg_, 0, symbol)

#endif
