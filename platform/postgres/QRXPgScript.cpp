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

std::string statement(const QRXUdfEntry& e, bool bytes = false) {
  std::string s = std::string("CREATE FUNCTION ") + e.sqlName + "(" +
                  columns(e.inputs, e.inputCount, bytes) + ")\n  RETURNS ";
  if (e.kind == QRXRoutineKind::TABLE)
    s += "TABLE (" + columns(e.results, e.resultCount) + ")";
  else if (e.resultCount == 0)
    s += "void";
  else
    s += qrxPgSqlType(e.results[0].type);
  const bool session = e.processUse == QRXProcessUse::SESSION;
  const bool immutable = e.kind == QRXRoutineKind::SCALAR && e.resultCount > 0 && !session &&
                         e.scratchpadBytes == 0 && !e.finalCall && !e.dbinfo;
  s += "\n  AS 'MODULE_PATHNAME', '" + qrxPgLinkSymbol(e) + "'\n  LANGUAGE C ";
  s += immutable ? "IMMUTABLE" : "VOLATILE";
  s += session ? " PARALLEL RESTRICTED" : " PARALLEL SAFE";
  // The planner weighs a scoring call against the work of a row: costed
  // right, a parallel plan evaluates it in the workers.
  if (e.cost > 0) s += " COST " + std::to_string(e.cost);
  return s + ";\n\n";
}

}  // namespace

std::string qrxPgSqlType(QRXSqlType type) {
  switch (type) {
    case QRXSqlType::VARCHAR:
    case QRXSqlType::CLOB:
    case QRXSqlType::CLOB_LOCATOR: return "text";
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

std::string qrxPgLinkSymbol(const QRXUdfEntry& entry) {
  return std::string("qrxpg_") + entry.symbol;
}

std::string qrxPgExtensionScript(const QRXUdfEntry* entries, int32_t count) {
  // Functions are told apart by name (folded to lower case) and argument
  // types; the last row of each pair is declared, in its own row's place.
  std::map<std::string, int32_t> last;
  for (int32_t i = 0; i < count; ++i)
    last[lower(entries[i].sqlName) + "(" + argumentTypes(entries[i]) + ")"] = i;
  std::vector<bool> declared(static_cast<size_t>(count), false);
  for (const auto& k : last) declared[static_cast<size_t>(k.second)] = true;

  std::string script =
      "-- The scoring functions of qrxdall, one for each row of its registration table.\n\n";
  for (int32_t i = 0; i < count; ++i)
    if (declared[static_cast<size_t>(i)]) {
      script += statement(entries[i]);
      if (takesBytesToo(entries[i])) script += statement(entries[i], true);
    }
  return script;
}

std::string qrxPgLinkSymbols(const QRXUdfEntry* entries, int32_t count) {
  std::string s =
      "// The link symbols of the extension's functions, one for each row of the\n"
      "// registration table. Written by qrxpgsetup.\n"
      "#include \"QRXPgHost.h\"\n\n";
  for (int32_t i = 0; i < count; ++i)
    s += std::string("QRX_PG_LINK_SYMBOL(") + entries[i].symbol + ")\n";
  return s;
}
