// The C++ headers come before the server's.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "QRXCancel.h"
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

__attribute__((noreturn)) void outOfMemory() {
  ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
  pg_unreachable();
}

const QRXUdfEntry* findEntry(int32_t table, const char* symbol) {
  int32_t count = 0;
  const QRXUdfEntry* rows = qrxPgEntries(table, &count);
  if (count < 0) outOfMemory();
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
__attribute__((noinline, cold)) void raise(const QRXPgOutcome& o) {
  if (o.kind == QRXPgOutcomeKind::FAILED) {
    ereport(ERROR, (errcode(sqlStateCode(o.sqlState)),
                    errmsg("%.*s", wholeCharacters(o.message), o.message)));
  }
  notice(o);
}

inline void report(const QRXPgOutcome& o) {
  if (__builtin_expect(o.kind == QRXPgOutcomeKind::FAILED || o.kind == QRXPgOutcomeKind::WARNED, 0))
    raise(o);
}

// Whether the server holds a cancel (also a statement timeout) or an end
// of the backend that it would act on now. Read between the kernel's steps,
// where nothing may raise.
bool serverCancelPending(void*) noexcept {
  return InterruptPending && (QueryCancelPending || ProcDiePending) && INTERRUPTS_CAN_BE_PROCESSED();
}

// A call into the kernel that the server's cancel may end early: the
// statement then ends with the server's own message, not the call's.
template <class Call>
QRXPgOutcome cancellable(Call call) {
  QRXPgOutcome o;
  {
    const QRXCancelScope scope(serverCancelPending, nullptr);
    o = call();
  }
  CHECK_FOR_INTERRUPTS();
  return o;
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

// How an input is taken from its argument, fixed at the site's first row: a
// stored model given as bytea (its expression, and so its type, is the
// site's for good) is taken as bytes, whatever the entry declares.
enum class Take : uint8_t { VARCHAR, WHOLE_TEXT, BYTES, INT4, INT2, INT8, FLOAT8, FLOAT4 };

// What a call site keeps in its query's memory: the areas, the inputs of a
// row, and per input how it is taken and the out-of-line value detoasted
// last.
struct HostSite {
  QRXPgSite* site;
  MemoryContext memory;
  QRXPgInput* inputs;
  Detoasted* detoasted;
  Take* takes;
  // Texts cross without conversion: the database's encoding is UTF-8.
  bool utf8;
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

Take takeOf(const QRXUdfParam& p, bool asBytes) {
  switch (p.type) {
    case QRXSqlType::VARCHAR: return asBytes ? Take::BYTES : Take::VARCHAR;
    case QRXSqlType::CLOB:
    case QRXSqlType::CLOB_LOCATOR:
    case QRXSqlType::DOCUMENT: return asBytes ? Take::BYTES : Take::WHOLE_TEXT;
    case QRXSqlType::BLOB:
    case QRXSqlType::BLOB_LOCATOR: return Take::BYTES;
    case QRXSqlType::INTEGER: return Take::INT4;
    case QRXSqlType::SMALLINT: return Take::INT2;
    case QRXSqlType::BIGINT: return Take::INT8;
    case QRXSqlType::DOUBLE: return Take::FLOAT8;
    case QRXSqlType::REAL: return Take::FLOAT4;
  }
  return Take::BYTES;
}

// The site's first row: kept apart from the rows' path, which it would
// otherwise spread over more code.
__attribute__((noinline, cold)) HostSite* newSite(FunctionCallInfo fcinfo, int32_t table,
                                                  const char* symbol) {
  FmgrInfo* flinfo = fcinfo->flinfo;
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
  host->takes = static_cast<Take*>(MemoryContextAllocZero(flinfo->fn_mcxt, sizeof(Take) * inputs));
  for (int32_t i = 0; i < entry->inputCount; ++i)
    host->takes[i] =
        takeOf(entry->inputs[i],
               qrxPgTakesBytesToo(entry->inputs[i]) && get_fn_expr_argtype(flinfo, i) == BYTEAOID);
  host->utf8 = GetDatabaseEncoding() == PG_UTF8;
  MemoryContextCallback* cleanup = static_cast<MemoryContextCallback*>(
      MemoryContextAlloc(flinfo->fn_mcxt, sizeof(MemoryContextCallback)));
  host->site = QRXPgSite::create(*entry, db != nullptr ? db : "", user != nullptr ? user : "");
  if (host->site == nullptr) outOfMemory();
  cleanup->func = siteCleanup;
  cleanup->arg = host;
  MemoryContextRegisterResetCallback(flinfo->fn_mcxt, cleanup);
  flinfo->fn_extra = host;
  return host;
}

inline HostSite* siteOf(FunctionCallInfo fcinfo, int32_t table, const char* symbol) {
  void* known = fcinfo->flinfo->fn_extra;
  if (__builtin_expect(known != nullptr, 1)) return static_cast<HostSite*>(known);
  return newSite(fcinfo, table, symbol);
}

// Argument i as a whole value: an out-of-line one from the site's copy when
// it is the one detoasted last, anything else as PostgreSQL gives it (in
// place unless compressed).
struct varlena* wholeValue(FunctionCallInfo fcinfo, HostSite* host, int32_t i) {
  struct varlena* raw = reinterpret_cast<struct varlena*>(DatumGetPointer(PG_GETARG_DATUM(i)));
  // Most values lie in place, in full (a short header included).
  if (!VARATT_IS_EXTERNAL(raw) && !VARATT_IS_COMPRESSED(raw)) return raw;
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

// A text argument in UTF-8: in place in a UTF-8 database, else converted
// (then a zero byte follows).
void takeText(const HostSite* host, struct varlena* t, QRXPgInput& x) {
  const char* s = VARDATA_ANY(t);
  const int n = static_cast<int>(VARSIZE_ANY_EXHDR(t));
  x.bytes = s;
  x.length = static_cast<size_t>(n);
  x.terminated = false;
  if (host->utf8) return;
  const char* u = pg_server_to_any(s, n, PG_UTF8);
  if (u == s) return;
  x.bytes = u;
  x.length = strlen(u);
  x.terminated = true;
}

// The inputs of this call. Only what the input's type reads is set.
void takeInputs(FunctionCallInfo fcinfo, HostSite* host) {
  const int32_t count = host->site->entry().inputCount;
  for (int32_t i = 0; i < count; ++i) {
    QRXPgInput& x = host->inputs[i];
    x.isNull = PG_ARGISNULL(i);
    if (x.isNull) continue;
    switch (host->takes[i]) {
      case Take::VARCHAR: {
        struct varlena* t = reinterpret_cast<struct varlena*>(DatumGetPointer(PG_GETARG_DATUM(i)));
        if (VARATT_IS_EXTERNAL(t) || VARATT_IS_COMPRESSED(t)) t = pg_detoast_datum_packed(t);
        takeText(host, t, x);
        break;
      }
      case Take::WHOLE_TEXT: takeText(host, wholeValue(fcinfo, host, i), x); break;
      case Take::BYTES: {
        struct varlena* b = wholeValue(fcinfo, host, i);
        x.bytes = VARDATA_ANY(b);
        x.length = VARSIZE_ANY_EXHDR(b);
        x.terminated = false;
        break;
      }
      case Take::INT4: x.integer = PG_GETARG_INT32(i); break;
      case Take::INT2: x.integer = PG_GETARG_INT16(i); break;
      case Take::INT8: x.integer = PG_GETARG_INT64(i); break;
      case Take::FLOAT8: x.real = PG_GETARG_FLOAT8(i); break;
      case Take::FLOAT4: x.real = PG_GETARG_FLOAT4(i); break;
    }
  }
}

// Bytes 1 to 127 only: UTF-8 free of NULs, which PostgreSQL's check accepts
// whole. Result texts mostly are, and a row hands the same one to several
// getters, so the common case is told apart 64 bytes at a time.
bool plainAscii(const char* s, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const auto at = [s](size_t k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
  };
  const __m128i zero = _mm_setzero_si128();
  // A high bit in any byte, or a zero byte (the least byte is zero).
  const auto bad = [zero](__m128i any, __m128i least) {
    return _mm_movemask_epi8(_mm_or_si128(any, _mm_cmpeq_epi8(least, zero))) != 0;
  };
  for (; i + 64 <= n; i += 64) {
    const __m128i a = at(i), b = at(i + 16), c = at(i + 32), d = at(i + 48);
    if (bad(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)),
            _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d))))
      return false;
  }
  for (; i + 16 <= n; i += 16)
    if (bad(at(i), at(i))) return false;
  // The last bytes within a load that ends with the text.
  if (n >= 16 && i < n) return !bad(at(n - 16), at(n - 16));
#endif
  for (; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == 0 || c >= 0x80) return false;
  }
  return true;
}

// A text value of the database made from UTF-8 bytes: checked (invalid
// UTF-8 raises PostgreSQL's error) and, in another encoding, converted.
Datum textDatum(const HostSite* host, const char* s, size_t length) {
  const int n = static_cast<int>(length);
  if (host->utf8 && n > 0 &&
      (plainAscii(s, length) || pg_encoding_verifymbstr(PG_UTF8, s, n) == n)) {
    text* t = static_cast<text*>(palloc(VARHDRSZ + length));
    SET_VARSIZE(t, VARHDRSZ + length);
    memcpy(VARDATA(t), s, length);
    return PointerGetDatum(t);
  }
  const char* server = pg_any_to_server(s, n, PG_UTF8);
  return PointerGetDatum(
      cstring_to_text_with_len(server, server == s ? n : static_cast<int>(strlen(server))));
}

// Result r of the site's last call; texts are checked and converted from
// UTF-8.
Datum resultDatum(const HostSite* host, int32_t r, bool* isNull) {
  const QRXPgSite& site = *host->site;
  *isNull = site.isNull(r);
  if (*isNull) return (Datum)0;
  switch (site.entry().results[r].type) {
    case QRXSqlType::VARCHAR:
    case QRXSqlType::CLOB:
    case QRXSqlType::CLOB_LOCATOR:
    case QRXSqlType::DOCUMENT: {
      size_t length = 0;
      const char* s = site.bytes(r, &length);
      return textDatum(host, s, length);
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

Datum tableCall(FunctionCallInfo fcinfo, const HostSite* host) {
  QRXPgSite* site = host->site;
  const QRXPgInput* in = host->inputs;
  const QRXUdfEntry& e = site->entry();
  InitMaterializedSRF(fcinfo, 0);
  ReturnSetInfo* rsinfo = reinterpret_cast<ReturnSetInfo*>(fcinfo->resultinfo);
  const size_t columns = static_cast<size_t>(e.resultCount > 0 ? e.resultCount : 1);
  Datum* values = static_cast<Datum*>(palloc(sizeof(Datum) * columns));
  bool* nulls = static_cast<bool*>(palloc(sizeof(bool) * columns));
  report(cancellable([&] { return site->tableStart(in); }));
  for (;;) {
    const QRXPgOutcome o = cancellable([&] { return site->tableFetch(); });
    if (o.kind == QRXPgOutcomeKind::NO_MORE_ROWS) break;
    if (o.kind == QRXPgOutcomeKind::FAILED) site->tableClose();
    report(o);
    for (int32_t r = 0; r < e.resultCount; ++r) values[r] = resultDatum(host, r, &nulls[r]);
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
  if (e.kind == QRXRoutineKind::TABLE) return tableCall(fcinfo, host);

  report(cancellable([&] { return site->scalar(host->inputs); }));
  if (e.resultCount == 0) PG_RETURN_VOID();
  bool isNull = false;
  const Datum d = resultDatum(host, 0, &isNull);
  if (isNull) PG_RETURN_NULL();
  return d;
}
