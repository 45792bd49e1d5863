#include "QRXPgScript.h"

#include <cctype>
#include <map>
#include <vector>

namespace {

std::string lower(const char* s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Quoted, so that names such as "all" or "result" are never taken as words
// of the language.
// bytes: inputs that may be bytea too are declared so.
std::string columns(const QRXUdfParam* params, int32_t count, bool bytes = false) {
  std::string s;
  for (int32_t i = 0; i < count; ++i)
    s += std::string(i > 0 ? ", " : "") + "\"" + lower(params[i].name) + "\" " +
         (bytes && qrxPgTakesBytesToo(params[i]) ? std::string("bytea")
                                                  : qrxPgSqlType(params[i].type));
  return s;
}

bool takesBytesToo(const QRXUdfEntry& e) {
  for (int32_t i = 0; i < e.inputCount; ++i)
    if (qrxPgTakesBytesToo(e.inputs[i])) return true;
  return false;
}

std::string argumentTypes(const QRXUdfEntry& e) {
  std::string s;
  for (int32_t i = 0; i < e.inputCount; ++i) s += qrxPgSqlType(e.inputs[i].type) + ",";
  return s;
}

// How a statement is written: the extension's form (no schema, the
// library as MODULE_PATHNAME) or the enablement scripts' (in schema QRXMX,
// replacing a function of the same signature, the installed module named).
// Both declare the module's planner support function in their schema.
struct Form {
  const char* create;
  const char* schema;
  const char* library;
};

const Form kExtensionForm = {"CREATE FUNCTION ", "", "MODULE_PATHNAME"};
// A bare module name: the server finds it along dynamic_library_path,
// whose default is $libdir, so a private server names its own directory.
const Form kDbToolForm = {"CREATE OR REPLACE FUNCTION ", "QRXMX.", "qrxpg"};

std::string supportName(const Form& form) {
  return form.schema + std::string(kQRXPgPlannerSupport);
}

std::string statement(const QRXUdfEntry& e, int32_t table, bool bytes = false,
                      const Form& form = kExtensionForm) {
  std::string s = std::string(form.create) + form.schema + e.sqlName + "(" +
                  columns(e.inputs, e.inputCount, bytes) + ")\n  RETURNS ";
  if (e.kind == QRXRoutineKind::TABLE)
    s += "TABLE (" + columns(e.results, e.resultCount) + ")";
  else if (e.resultCount == 0)
    s += "void";
  else
    s += qrxPgSqlType(e.results[0].type);
  const bool session = e.processUse == QRXProcessUse::SESSION;
  // postgres_fdw sends a function to a shard only when it is immutable: the
  // row says so, and a row that also names the session's process never is.
  const bool immutable = e.immutable && e.kind == QRXRoutineKind::SCALAR && e.resultCount > 0 &&
                         !session;
  s += std::string("\n  AS '") + form.library + "', '" + qrxPgLinkSymbol(e, table) +
       "'\n  LANGUAGE C ";
  s += immutable ? "IMMUTABLE" : "VOLATILE";
  s += session ? " PARALLEL RESTRICTED" : " PARALLEL SAFE";
  // The planner weighs a scoring call against the work of a row: costed
  // right, a parallel plan evaluates it in the workers.
  if (e.cost > 0) s += " COST " + std::to_string(e.cost);
  if (e.cost > 0 && table == 0) s += "\n  SUPPORT " + supportName(form);
  s += ";\n\n";
  if (e.privileged) {
    std::string types;
    for (int32_t i = 0; i < e.inputCount; ++i)
      types += std::string(i > 0 ? ", " : "") +
               (bytes && qrxPgTakesBytesToo(e.inputs[i]) ? std::string("bytea")
                                                          : qrxPgSqlType(e.inputs[i].type));
    s += std::string("REVOKE ALL ON FUNCTION ") + form.schema + e.sqlName + "(" + types +
         ") FROM PUBLIC;\n\n";
  }
  return s;
}

// Which rows are declared: of the rows with the same name and argument
// types the last, in its own row's place.
std::vector<bool> declaredRows(const QRXUdfEntry* entries, int32_t count) {
  std::map<std::string, int32_t> last;
  for (int32_t i = 0; i < count; ++i)
    last[lower(entries[i].sqlName) + "(" + argumentTypes(entries[i]) + ")"] = i;
  std::vector<bool> declared(static_cast<size_t>(count), false);
  for (const auto& k : last) declared[static_cast<size_t>(k.second)] = true;
  return declared;
}

// The argument types of a declaration, as DROP FUNCTION and COMMENT name it.
std::string signature(const QRXUdfEntry& e, bool bytes) {
  std::string types;
  for (int32_t i = 0; i < e.inputCount; ++i)
    types += std::string(i > 0 ? ", " : "") +
             (bytes && qrxPgTakesBytesToo(e.inputs[i]) ? std::string("bytea")
                                                        : qrxPgSqlType(e.inputs[i].type));
  return std::string("QRXMX.") + e.sqlName + "(" + types + ")";
}

// The support function is the module's own and declared once, in table
// 0's scripts, before the rows that name it, and only where a row does.
bool namesSupport(const QRXUdfEntry* entries, int32_t count, int32_t table,
                  const std::vector<bool>& declared) {
  if (table != 0) return false;
  for (int32_t i = 0; i < count; ++i)
    if (declared[static_cast<size_t>(i)] && entries[i].cost > 0) return true;
  return false;
}

std::string supportStatement(const Form& form) {
  return form.create + supportName(form) + "(internal)\n  RETURNS internal\n  AS '" +
         form.library + "', '" + kQRXPgPlannerSupport +
         "'\n  LANGUAGE C IMMUTABLE PARALLEL SAFE;\n\n";
}

}  // namespace

std::string qrxPgSqlType(QRXSqlType type) {
  switch (type) {
    case QRXSqlType::VARCHAR:
    case QRXSqlType::CLOB:
    case QRXSqlType::CLOB_LOCATOR:
    case QRXSqlType::DOCUMENT: return "text";
    case QRXSqlType::BLOB:
    case QRXSqlType::BLOB_LOCATOR: return "bytea";
    case QRXSqlType::INTEGER: return "integer";
    case QRXSqlType::BIGINT: return "bigint";
    case QRXSqlType::SMALLINT: return "smallint";
    case QRXSqlType::DOUBLE: return "double precision";
    case QRXSqlType::REAL: return "real";
  }
  return std::string();
}

const char* qrxPgLinkPrefix(int32_t table) { return table == 0 ? "qrxpg_" : "qrxpgx_"; }

std::string qrxPgLinkSymbol(const QRXUdfEntry& entry, int32_t table) {
  return std::string(qrxPgLinkPrefix(table)) + entry.symbol;
}

std::string qrxPgExtensionScript(const QRXUdfEntry* entries, int32_t count, int32_t table) {
  // Functions are told apart by name (folded to lower case) and argument
  // types; the last row of each pair is declared, in its own row's place.
  const std::vector<bool> declared = declaredRows(entries, count);

  std::string script = table == 0
      ? "-- The scoring functions of qrxdall, one for each row of its registration table.\n\n"
      : "-- The modeling functions of qrxx, one for each row of its registration table.\n\n";
  if (namesSupport(entries, count, table, declared)) script += supportStatement(kExtensionForm);
  for (int32_t i = 0; i < count; ++i)
    if (declared[static_cast<size_t>(i)]) {
      script += statement(entries[i], table);
      if (takesBytesToo(entries[i])) script += statement(entries[i], table, true);
    }
  return script;
}

std::string qrxPgLinkSymbols(const QRXUdfEntry* entries, int32_t count, int32_t table,
                             bool header) {
  std::string s;
  if (header)
    s = "// The link symbols of the extension's functions, one for each row of the\n"
        "// registration table. Written by qrxpgsetup.\n"
        "#include \"QRXPgHost.h\"\n\n";
  for (int32_t i = 0; i < count; ++i)
    s += table == 0 ? std::string("QRX_PG_LINK_SYMBOL(") + entries[i].symbol + ")\n"
                    : std::string("QRX_PG_LINK_SYMBOL_IN(") + qrxPgLinkPrefix(table) + ", " +
                          std::to_string(table) + ", " + entries[i].symbol + ")\n";
  return s;
}

std::string qrxPgDbToolFunctions(const QRXUdfEntry* entries, int32_t count, int32_t table) {
  const std::vector<bool> declared = declaredRows(entries, count);
  std::string script;
  if (namesSupport(entries, count, table, declared)) script += supportStatement(kDbToolForm);
  for (int32_t i = 0; i < count; ++i)
    if (declared[static_cast<size_t>(i)]) {
      script += statement(entries[i], table, false, kDbToolForm);
      if (takesBytesToo(entries[i])) script += statement(entries[i], table, true, kDbToolForm);
    }
  return script;
}

std::string qrxPgDbToolComments(const QRXUdfEntry* entries, int32_t count, int32_t table) {
  const std::vector<bool> declared = declaredRows(entries, count);
  std::string script;
  if (namesSupport(entries, count, table, declared))
    script += "COMMENT ON FUNCTION " + supportName(kDbToolForm) +
              "(internal) IS 'QRX_SQL_FENCEDOPT';\n";
  for (int32_t i = 0; i < count; ++i)
    if (declared[static_cast<size_t>(i)]) {
      script += "COMMENT ON FUNCTION " + signature(entries[i], false) + " IS 'QRX_SQL_FENCEDOPT';\n";
      if (takesBytesToo(entries[i]))
        script += "COMMENT ON FUNCTION " + signature(entries[i], true) + " IS 'QRX_SQL_FENCEDOPT';\n";
    }
  return script;
}

std::string qrxPgDbToolDrops(const QRXUdfEntry* entries, int32_t count, int32_t table) {
  const std::vector<bool> declared = declaredRows(entries, count);
  std::string script;
  for (int32_t i = 0; i < count; ++i)
    if (declared[static_cast<size_t>(i)]) {
      script += "DROP FUNCTION IF EXISTS " + signature(entries[i], false) + ";\n";
      if (takesBytesToo(entries[i]))
        script += "DROP FUNCTION IF EXISTS " + signature(entries[i], true) + ";\n";
    }
  // Last: the functions that name it depend on it.
  if (namesSupport(entries, count, table, declared))
    script += "DROP FUNCTION IF EXISTS " + supportName(kDbToolForm) + "(internal);\n";
  return script;
}

// REC2XML and what it needs, in the form's schema; the enablement scripts
// put them into public, where a script's unqualified REC2XML finds them.
std::string qrxPgRec2XmlScript(bool dbTool) {
  const Form& form = dbTool ? kDbToolForm : kExtensionForm;
  const std::string schema = dbTool ? "public." : "";
  const std::string as = std::string("\n  AS '") + form.library + "', '";
  const std::string stable = "'\n  LANGUAGE C STABLE PARALLEL SAFE";
  return "-- The database's row-to-XML function: its planner support function gives it the\n"
         "-- names of its argument columns, by a call of qrx_rec2xml that names them.\n" +
         std::string(form.create) + schema + "qrxpg_rec2xml_support(internal)\n  RETURNS internal" + as +
         "qrxpg_rec2xml_support'\n  LANGUAGE C IMMUTABLE PARALLEL SAFE;\n\n" + form.create + schema +
         "qrx_rec2xml(numeric, text, text, VARIADIC \"any\")\n  RETURNS text" + as + "qrxpg_rec2xml_named" +
         stable + ";\n\n" + form.create + schema + "REC2XML(numeric, text, text)\n  RETURNS text" + as +
         "qrxpg_rec2xml" + stable + ";\n\n" + form.create + schema +
         "REC2XML(numeric, text, text, VARIADIC \"any\")\n  RETURNS text" + as + "qrxpg_rec2xml" + stable +
         "\n  SUPPORT " + schema + "qrxpg_rec2xml_support;\n\n";
}

std::string qrxPgRec2XmlDrops() {
  return "DROP FUNCTION IF EXISTS public.REC2XML(numeric, text, text, VARIADIC \"any\");\n"
         "DROP FUNCTION IF EXISTS public.REC2XML(numeric, text, text);\n"
         "DROP FUNCTION IF EXISTS public.qrx_rec2xml(numeric, text, text, VARIADIC \"any\");\n"
         "DROP FUNCTION IF EXISTS public.qrxpg_rec2xml_support(internal);\n";
}
