// The C++ headers come before the server's.
#include <cstring>

#include "QRXPgScript.h"
#include "QRXPgSite.h"

#include "QRXPgHost.h"

extern "C" {
#include "access/detoast.h"
#include "access/xact.h"
#include "catalog/pg_type_d.h"
#include "commands/dbcommands.h"
#include "funcapi.h"
#include "mb/pg_wchar.h"
#include "miscadmin.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
#include "utils/tuplestore.h"

PG_MODULE_MAGIC;
}

// These frames call PostgreSQL, whose errors jump over them: they hold plain
// data only, and everything C++ happens behind QRXPgSite.

namespace {

const QRXUdfEntry* findEntry(int32_t table, const char* symbol) {
  int32_t count = 0;
  const QRXUdfEntry* rows = qrxPgEntries(table, &count);
  for (int32_t i = 0; i < count; ++i)
    if (strcmp(rows[i].symbol, symbol) == 0) return &rows[i];
  return nullptr;
}

// The longest prefix of s made of whole UTF-8 characters: message areas are
// cut at a byte count.
int wholeCharacters(const char* s) {
  return pg_encoding_verifymbstr(PG_UTF8, s, static_cast<int>(strlen(s)));
}

int sqlStateCode(const char* s) {
  for (int i = 0; i < 5; ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'A' && s[i] <= 'Z')))
      return ERRCODE_EXTERNAL_ROUTINE_EXCEPTION;
  return MAKE_SQLSTATE(s[0], s[1], s[2], s[3], s[4]);
}

void notice(const QRXPgOutcome& o) {
  ereport(NOTICE, (errcode(sqlStateCode(o.sqlState)),
                   errmsg("%.*s", wholeCharacters(o.message), o.message)));
}

// Raises an error; sends a warning as a notice.
void report(const QRXPgOutcome& o) {
  if (o.kind == QRXPgOutcomeKind::FAILED) {
    ereport(ERROR, (errcode(sqlStateCode(o.sqlState)),
                    errmsg("%.*s", wholeCharacters(o.message), o.message)));
  }
  if (o.kind == QRXPgOutcomeKind::WARNED) notice(o);
}

// A large object that PostgreSQL keeps out of line, detoasted once for the
// call site: a model in a table reaches every row of a join through the same
// out-of-line value (its toast relation and value id name it while the query
// runs), so only its first row reads and decompresses it.
struct Detoasted {
  Oid relation;
  Oid value;
  struct varlena* bytes;  // in the site's memory; null: none yet
};

// What a call site keeps in its query's memory: the areas, the inputs of a
// row, per input the out-of-line value detoasted last, and whether it is a
// stored model given as bytea (its expression, and so its type, is the
// site's for good).
struct HostSite {
  QRXPgSite* site;
  MemoryContext memory;
  QRXPgInput* inputs;
  Detoasted* detoasted;
  bool* asBytes;
};

// Runs when the memory of the site's query goes: at the query's end, or while
// a failed query's transaction aborts, when nothing more is reported.
void siteCleanup(void* arg) {
  QRXPgSite* site = static_cast<HostSite*>(arg)->site;
  const QRXPgOutcome o = site->finish();
  QRXPgSite::destroy(site);
  if ((o.kind == QRXPgOutcomeKind::FAILED || o.kind == QRXPgOutcomeKind::WARNED) &&
      IsTransactionState())
    notice(o);
}

Oid typeOid(QRXSqlType t) {
  switch (t) {
    case QRXSqlType::VARCHAR:
    case QRXSqlType::CLOB:
    case QRXSqlType::CLOB_LOCATOR:
    case QRXSqlType::DOCUMENT: return TEXTOID;
    case QRXSqlType::BLOB:
    case QRXSqlType::BLOB_LOCATOR: return BYTEAOID;
    case QRXSqlType::INTEGER: return INT4OID;
    case QRXSqlType::BIGINT: return INT8OID;
    case QRXSqlType::SMALLINT: return INT2OID;
    case QRXSqlType::DOUBLE: return FLOAT8OID;
    case QRXSqlType::REAL: return FLOAT4OID;
  }
  return InvalidOid;
}

// A function declared otherwise than its row would hand the entry point
// areas of the wrong size.
void checkDeclaration(FunctionCallInfo fcinfo, const QRXUdfEntry& e) {
  const Oid fn = fcinfo->flinfo->fn_oid;
  if (!OidIsValid(fn)) return;
  Oid* types = nullptr;
  int nargs = 0;
  const Oid returns = get_func_signature(fn, &types, &nargs);
  bool ok = nargs == e.inputCount && fcinfo->nargs == e.inputCount;
  for (int i = 0; ok && i < nargs; ++i)
    ok = types[i] == typeOid(e.inputs[i].type) ||
         (types[i] == BYTEAOID && qrxPgTakesBytesToo(e.inputs[i]));
  if (ok && e.kind == QRXRoutineKind::TABLE)
    ok = get_func_retset(fn);
  else if (ok)
    ok = returns == (e.resultCount == 0 ? VOIDOID : typeOid(e.results[0].type));
  if (!ok) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_FUNCTION_DEFINITION),
                    errmsg("function %s is not declared as the extension declares %s",
                           get_func_name(fn), e.sqlName)));
  }
}

HostSite* siteOf(FunctionCallInfo fcinfo, int32_t table, const char* symbol) {
  FmgrInfo* flinfo = fcinfo->flinfo;
  if (flinfo->fn_extra != nullptr) return static_cast<HostSite*>(flinfo->fn_extra);
  const QRXUdfEntry* entry = findEntry(table, symbol);
  if (entry == nullptr) {
    ereport(ERROR, (errcode(ERRCODE_UNDEFINED_FUNCTION),
                    errmsg("the scoring library has no entry point %s", symbol)));
  }
  checkDeclaration(fcinfo, *entry);
  const char* user = GetUserNameFromId(GetUserId(), true);
  const char* db = get_database_name(MyDatabaseId);
  const size_t inputs = static_cast<size_t>(entry->inputCount > 0 ? entry->inputCount : 1);
  HostSite* host = static_cast<HostSite*>(MemoryContextAllocZero(flinfo->fn_mcxt, sizeof(HostSite)));
  host->memory = flinfo->fn_mcxt;
  host->inputs =
      static_cast<QRXPgInput*>(MemoryContextAllocZero(flinfo->fn_mcxt, sizeof(QRXPgInput) * inputs));
  host->detoasted =
      static_cast<Detoasted*>(MemoryContextAllocZero(flinfo->fn_mcxt, sizeof(Detoasted) * inputs));
  host->asBytes = static_cast<bool*>(MemoryContextAllocZero(flinfo->fn_mcxt, sizeof(bool) * inputs));
  for (int32_t i = 0; i < entry->inputCount; ++i)
    host->asBytes[i] =
        qrxPgTakesBytesToo(entry->inputs[i]) && get_fn_expr_argtype(flinfo, i) == BYTEAOID;
  MemoryContextCallback* cleanup = static_cast<MemoryContextCallback*>(
      MemoryContextAlloc(flinfo->fn_mcxt, sizeof(MemoryContextCallback)));
  host->site = QRXPgSite::create(*entry, db != nullptr ? db : "", user != nullptr ? user : "");
  if (host->site == nullptr)
    ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
  cleanup->func = siteCleanup;
  cleanup->arg = host;
  MemoryContextRegisterResetCallback(flinfo->fn_mcxt, cleanup);
  flinfo->fn_extra = host;
  return host;
}

// Argument i as a whole value: an out-of-line one from the site's copy when
// it is the one detoasted last, anything else as PostgreSQL gives it (in
// place unless compressed).
struct varlena* wholeValue(FunctionCallInfo fcinfo, HostSite* host, int32_t i) {
  struct varlena* raw = reinterpret_cast<struct varlena*>(DatumGetPointer(PG_GETARG_DATUM(i)));
  if (!VARATT_IS_EXTERNAL_ONDISK(raw)) return pg_detoast_datum_packed(raw);
  struct varatt_external where;
  VARATT_EXTERNAL_GET_POINTER(where, raw);
  Detoasted& d = host->detoasted[i];
  if (d.bytes == nullptr || d.relation != where.va_toastrelid || d.value != where.va_valueid) {
    const MemoryContext caller = MemoryContextSwitchTo(host->memory);
    struct varlena* fresh = detoast_attr(raw);
    MemoryContextSwitchTo(caller);
    if (d.bytes != nullptr) pfree(d.bytes);
    d.bytes = fresh;
    d.relation = where.va_toastrelid;
    d.value = where.va_valueid;
  }
  return d.bytes;
}

// The inputs of this call, texts converted to UTF-8.
void takeInputs(FunctionCallInfo fcinfo, HostSite* host) {
  const QRXUdfEntry& e = host->site->entry();
  for (int32_t i = 0; i < e.inputCount; ++i) {
    QRXPgInput& x = host->inputs[i];
    x.isNull = PG_ARGISNULL(i);
    x.terminated = false;
    x.bytes = nullptr;
    x.length = 0;
    x.integer = 0;
    x.real = 0;
    if (x.isNull) continue;
    switch (e.inputs[i].type) {
      case QRXSqlType::VARCHAR:
      case QRXSqlType::CLOB:
      case QRXSqlType::CLOB_LOCATOR:
      case QRXSqlType::DOCUMENT: {
        // A stored model given as bytea: its bytes as they are.
        if (host->asBytes[i]) {
          struct varlena* b = wholeValue(fcinfo, host, i);
          x.bytes = VARDATA_ANY(b);
          x.length = VARSIZE_ANY_EXHDR(b);
          break;
        }
        struct varlena* t = e.inputs[i].type == QRXSqlType::VARCHAR
                                ? reinterpret_cast<struct varlena*>(PG_GETARG_TEXT_PP(i))
                                : wholeValue(fcinfo, host, i);
        const char* s = VARDATA_ANY(t);
        const int n = static_cast<int>(VARSIZE_ANY_EXHDR(t));
        const char* u = pg_server_to_any(s, n, PG_UTF8);
        x.bytes = u;
        x.length = u == s ? static_cast<size_t>(n) : strlen(u);
        x.terminated = u != s;
        break;
      }
      case QRXSqlType::BLOB:
      case QRXSqlType::BLOB_LOCATOR: {
        struct varlena* b = wholeValue(fcinfo, host, i);
        x.bytes = VARDATA_ANY(b);
        x.length = VARSIZE_ANY_EXHDR(b);
        break;
      }
      case QRXSqlType::INTEGER: x.integer = PG_GETARG_INT32(i); break;
      case QRXSqlType::SMALLINT: x.integer = PG_GETARG_INT16(i); break;
      case QRXSqlType::BIGINT: x.integer = PG_GETARG_INT64(i); break;
      case QRXSqlType::DOUBLE: x.real = PG_GETARG_FLOAT8(i); break;
      case QRXSqlType::REAL: x.real = PG_GETARG_FLOAT4(i); break;
    }
  }
}

// Result r of the site's last call; texts are checked and converted from
// UTF-8.
Datum resultDatum(const QRXPgSite& site, int32_t r, bool* isNull) {
  *isNull = site.isNull(r);
  if (*isNull) return (Datum)0;
  switch (site.entry().results[r].type) {
    case QRXSqlType::VARCHAR:
    case QRXSqlType::CLOB:
    case QRXSqlType::CLOB_LOCATOR:
    case QRXSqlType::DOCUMENT: {
      size_t length = 0;
      const char* s = site.bytes(r, &length);
      const int n = static_cast<int>(length);
      const char* server = pg_any_to_server(s, n, PG_UTF8);
      return PointerGetDatum(
          cstring_to_text_with_len(server, server == s ? n : static_cast<int>(strlen(server))));
    }
    case QRXSqlType::BLOB:
    case QRXSqlType::BLOB_LOCATOR: {
      size_t length = 0;
      const char* s = site.bytes(r, &length);
      bytea* b = static_cast<bytea*>(palloc(VARHDRSZ + length));
      SET_VARSIZE(b, VARHDRSZ + length);
      memcpy(VARDATA(b), s, length);
      return PointerGetDatum(b);
    }
    case QRXSqlType::INTEGER: return Int32GetDatum(static_cast<int32>(site.integer(r)));
    case QRXSqlType::SMALLINT: return Int16GetDatum(static_cast<int16>(site.integer(r)));
    case QRXSqlType::BIGINT: return Int64GetDatum(site.integer(r));
    case QRXSqlType::DOUBLE: return Float8GetDatum(site.real(r));
    case QRXSqlType::REAL: return Float4GetDatum(static_cast<float4>(site.real(r)));
  }
  *isNull = true;
  return (Datum)0;
}

Datum tableCall(FunctionCallInfo fcinfo, QRXPgSite* site, const QRXPgInput* in) {
  const QRXUdfEntry& e = site->entry();
  InitMaterializedSRF(fcinfo, 0);
  ReturnSetInfo* rsinfo = reinterpret_cast<ReturnSetInfo*>(fcinfo->resultinfo);
  const size_t columns = static_cast<size_t>(e.resultCount > 0 ? e.resultCount : 1);
  Datum* values = static_cast<Datum*>(palloc(sizeof(Datum) * columns));
  bool* nulls = static_cast<bool*>(palloc(sizeof(bool) * columns));
  report(site->tableStart(in));
  for (;;) {
    CHECK_FOR_INTERRUPTS();
    const QRXPgOutcome o = site->tableFetch();
    if (o.kind == QRXPgOutcomeKind::NO_MORE_ROWS) break;
    if (o.kind == QRXPgOutcomeKind::FAILED) site->tableClose();
    report(o);
    for (int32_t r = 0; r < e.resultCount; ++r) values[r] = resultDatum(*site, r, &nulls[r]);
    tuplestore_putvalues(rsinfo->setResult, rsinfo->setDesc, values, nulls);
  }
  report(site->tableClose());
  return (Datum)0;
}

}  // namespace

Datum qrxPgCall(FunctionCallInfo fcinfo, int32_t table, const char* symbol) {
  HostSite* host = siteOf(fcinfo, table, symbol);
  QRXPgSite* site = host->site;
  const QRXUdfEntry& e = site->entry();
  takeInputs(fcinfo, host);
  if (e.kind == QRXRoutineKind::TABLE) return tableCall(fcinfo, site, host->inputs);

  report(site->scalar(host->inputs));
  if (e.resultCount == 0) PG_RETURN_VOID();
  bool isNull = false;
  const Datum d = resultDatum(*site, 0, &isNull);
  if (isNull) PG_RETURN_NULL();
  return d;
}
