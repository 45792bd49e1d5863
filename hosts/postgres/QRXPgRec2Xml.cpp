// REC2XML on PostgreSQL. The row text names each column, but a function sees
// only its arguments' values: REC2XML's planner support function rewrites a
// call REC2XML(f, 'COLATTVAL', tag, col, ...) into
// qrx_rec2xml(f, 'COLATTVAL', tag, 'col', col, ...), taking each name from
// the query's range table, while the query is planned (views and the first
// query of a session included: the planner loads the module to ask).
//
// Thread safety: a backend plans and runs one query on one thread.
#include <cstring>
#include <new>
#include <string>

#include "QRXNumberText.h"
#include "QRXPgHost.h"
#include "QRXRec2Xml.h"

extern "C" {
#include "catalog/pg_collation.h"
#include "catalog/pg_type.h"
#include "nodes/makefuncs.h"
#include "nodes/pathnodes.h"
#include "nodes/supportnodes.h"
#include "parser/parse_func.h"
#include "parser/parsetree.h"
#include "utils/builtins.h"
#include "utils/lsyscache.h"
}

namespace {

constexpr const char* kNamedFunction = "qrx_rec2xml";

// The name of the column an argument reads, or null when it is no column.
const char* columnName(PlannerInfo* root, Node* arg) {
  while (arg != nullptr && IsA(arg, RelabelType)) arg = reinterpret_cast<Node*>(castNode(RelabelType, arg)->arg);
  if (arg == nullptr || !IsA(arg, Var)) return nullptr;
  const Var* var = castNode(Var, arg);
  if (var->varattno <= 0) return nullptr;
  PlannerInfo* level = root;
  for (Index up = var->varlevelsup; up > 0 && level != nullptr; --up) level = level->parent_root;
  if (level == nullptr || static_cast<int>(var->varno) < 1 ||
      static_cast<int>(var->varno) > list_length(level->parse->rtable))
    return nullptr;
  return get_rte_attribute_name(rt_fetch(var->varno, level->parse->rtable), var->varattno);
}

// The output functions of a call site's arguments, found on its first row.
struct Outputs {
  int count;
  FmgrInfo* functions;
};

Outputs* outputsOf(FunctionCallInfo fcinfo) {
  auto* o = static_cast<Outputs*>(fcinfo->flinfo->fn_extra);
  if (o != nullptr) return o;
  o = static_cast<Outputs*>(MemoryContextAllocZero(fcinfo->flinfo->fn_mcxt, sizeof(Outputs)));
  o->count = PG_NARGS();
  o->functions =
      static_cast<FmgrInfo*>(MemoryContextAllocZero(fcinfo->flinfo->fn_mcxt, sizeof(FmgrInfo) * o->count));
  for (int i = 0; i < o->count; ++i) {
    const Oid type = get_fn_expr_argtype(fcinfo->flinfo, i);
    if (!OidIsValid(type)) ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s", kQRXRec2XmlBadArguments)));
    Oid output = InvalidOid;
    bool varlena = false;
    getTypeOutputInfo(type, &output, &varlena);
    fmgr_info_cxt(output, &o->functions[i], fcinfo->flinfo->fn_mcxt);
  }
  fcinfo->flinfo->fn_extra = o;
  return o;
}

// A value as the row text holds it: a real number as DM_applData writes it,
// so both build the same record; anything else in its type's text form.
char* valueText(FunctionCallInfo fcinfo, Outputs* o, int i) {
  const Oid type = get_fn_expr_argtype(fcinfo->flinfo, i);
  if (type == FLOAT8OID || type == FLOAT4OID) {
    const double v = type == FLOAT8OID ? PG_GETARG_FLOAT8(i) : static_cast<double>(PG_GETARG_FLOAT4(i));
    char* number = static_cast<char*>(palloc0(40));
    if (!qrxRealToStringC(v, 16, 32, number)) number[0] = '\0';
    return number;
  }
  return OutputFunctionCall(&o->functions[i], PG_GETARG_DATUM(i));
}

char* argText(FunctionCallInfo fcinfo, int i) {
  return PG_ARGISNULL(i) ? pstrdup("") : text_to_cstring(PG_GETARG_TEXT_PP(i));
}

// The row text of the names and value texts (null for a null value), made
// into a text value; null when memory ran out. No PostgreSQL error is
// raised while a C++ object lives: its longjmp would skip the destructor.
text* rowText(const char* format, const char* tag, const char* const* names, const char* const* values,
              int count, bool& badFormat) {
  text* result = nullptr;
  try {
    std::string out;
    badFormat = !qrxRec2XmlBegin(out, format, tag);
    if (badFormat) return nullptr;
    for (int i = 0; i < count; ++i) {
      if (values[i] == nullptr)
        qrxRec2XmlNullColumn(out, names[i]);
      else
        qrxRec2XmlColumn(out, names[i], values[i], strlen(values[i]));
    }
    qrxRec2XmlEnd(out, tag);
    result = static_cast<text*>(
        MemoryContextAllocExtended(CurrentMemoryContext, VARHDRSZ + out.size(), MCXT_ALLOC_NO_OOM));
    if (result != nullptr) {
      SET_VARSIZE(result, VARHDRSZ + out.size());
      memcpy(VARDATA(result), out.data(), out.size());
    }
  } catch (const std::bad_alloc&) {
    result = nullptr;
  }
  return result;
}

// The body of both functions: arguments from the fourth on are the
// columns, each after its name when named.
Datum rec2xml(FunctionCallInfo fcinfo, bool named) {
  const int nargs = PG_NARGS();
  if (nargs < 3 || (named && (nargs - 3) % 2 != 0))
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s", kQRXRec2XmlBadArguments)));
  if (!named && nargs > 3)
    ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                    errmsg("REC2XML: the names of the argument columns are not known here"),
                    errhint("REC2XML learns them while a query that reads the columns is planned; "
                            "elsewhere call qrx_rec2xml(1, 'COLATTVAL', '', 'name', value, ...).")));
  if (PG_ARGISNULL(1))
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s", kQRXRec2XmlBadFormat)));
  const char* format = argText(fcinfo, 1);
  const char* tag = argText(fcinfo, 2);
  Outputs* o = nargs > 3 ? outputsOf(fcinfo) : nullptr;
  const int count = (nargs - 3) / 2;
  const char** names = static_cast<const char**>(palloc0(sizeof(char*) * (count + 1)));
  const char** values = static_cast<const char**>(palloc0(sizeof(char*) * (count + 1)));
  for (int k = 0; k < count; ++k) {
    const int i = 3 + 2 * k;
    // A name given by a caller may be of any type (an unquoted literal is
    // not yet text).
    if (PG_ARGISNULL(i))
      ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s", kQRXRec2XmlBadArguments)));
    names[k] = OutputFunctionCall(&o->functions[i], PG_GETARG_DATUM(i));
    values[k] = PG_ARGISNULL(i + 1) ? nullptr : valueText(fcinfo, o, i + 1);
  }
  bool badFormat = false;
  text* result = rowText(format, tag, names, values, count, badFormat);
  if (badFormat) ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE), errmsg("%s", kQRXRec2XmlBadFormat)));
  if (result == nullptr) ereport(ERROR, (errcode(ERRCODE_OUT_OF_MEMORY), errmsg("out of memory")));
  PG_RETURN_TEXT_P(result);
}

}  // namespace

#define QRX_PG_FUNCTION(name)                                                     \
  extern "C" QRX_PG_EXPORT Datum name(PG_FUNCTION_ARGS);                          \
  extern "C" QRX_PG_EXPORT const Pg_finfo_record* pg_finfo_##name(void);          \
  const Pg_finfo_record* pg_finfo_##name(void) {                                  \
    static const Pg_finfo_record info = {1};                                      \
    return &info;                                                                 \
  }

QRX_PG_FUNCTION(qrxpg_rec2xml)
Datum qrxpg_rec2xml(PG_FUNCTION_ARGS) { return rec2xml(fcinfo, false); }

QRX_PG_FUNCTION(qrxpg_rec2xml_named)
Datum qrxpg_rec2xml_named(PG_FUNCTION_ARGS) { return rec2xml(fcinfo, true); }

// The rewrite. A call that is left as it is fails when it runs.
QRX_PG_FUNCTION(qrxpg_rec2xml_support)
Datum qrxpg_rec2xml_support(PG_FUNCTION_ARGS) {
  Node* request = reinterpret_cast<Node*>(PG_GETARG_POINTER(0));
  if (!IsA(request, SupportRequestSimplify)) PG_RETURN_POINTER(nullptr);
  auto* simplify = reinterpret_cast<SupportRequestSimplify*>(request);
  FuncExpr* call = simplify->fcall;
  if (simplify->root == nullptr || call->funcvariadic || list_length(call->args) <= 3) PG_RETURN_POINTER(nullptr);
  List* args = NIL;
  int at = 0;
  ListCell* lc;
  foreach (lc, call->args) {
    Node* arg = static_cast<Node*>(lfirst(lc));
    if (at >= 3) {
      const char* name = columnName(simplify->root, arg);
      if (name == nullptr)
        ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                        errmsg("REC2XML: argument %d is not a column", at + 1)));
      args = lappend(args, makeConst(TEXTOID, -1, DEFAULT_COLLATION_OID, -1, CStringGetTextDatum(name), false,
                                     false));
    }
    args = lappend(args, arg);
    ++at;
  }
  // qrx_rec2xml stands in the schema of REC2XML.
  const char* schema = get_namespace_name(get_func_namespace(call->funcid));
  List* qualified = list_make2(makeString(pstrdup(schema)), makeString(pstrdup(kNamedFunction)));
  const Oid named = LookupFuncName(qualified, -1, nullptr, true);
  if (!OidIsValid(named))
    ereport(ERROR, (errcode(ERRCODE_UNDEFINED_FUNCTION),
                    errmsg("REC2XML: function %s.%s does not exist", schema, kNamedFunction)));
  FuncExpr* rewritten =
      makeFuncExpr(named, call->funcresulttype, args, call->funccollid, call->inputcollid, COERCE_EXPLICIT_CALL);
  rewritten->location = call->location;
  PG_RETURN_POINTER(rewritten);
}
