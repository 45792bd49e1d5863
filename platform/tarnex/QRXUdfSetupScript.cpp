/*
 * Writes the SQL script that declares a table of entry points to the database, one CREATE
 * statement per row. The schema name is checked and, where needed, quoted once up front; if it is
 * refused, the whole script is empty. Each statement is then put together from the row's
 * parameters, results and optional clauses, with one shared function that spells the SQL types.
 */
#include "QRXUdfSetupScript.h"

std::string qrxUdfSqlType(const QRXUdfParam& p) {
  const std::string n = std::to_string(p.length);
  switch (p.type) {
    case QRXSqlType::VARCHAR: return "VARCHAR(" + n + ")";
    case QRXSqlType::INTEGER: return "INTEGER";
    case QRXSqlType::BIGINT: return "BIGINT";
    case QRXSqlType::SMALLINT: return "SMALLINT";
    case QRXSqlType::DOUBLE: return "DOUBLE";
    case QRXSqlType::REAL: return "REAL";
    case QRXSqlType::BLOB: return "BLOB(" + n + ")";
    case QRXSqlType::CLOB:
    case QRXSqlType::DOCUMENT: return "CLOB(" + n + ")";
    case QRXSqlType::BLOB_LOCATOR: return "BLOB(" + n + ") AS LOCATOR";
    case QRXSqlType::CLOB_LOCATOR: return "CLOB(" + n + ") AS LOCATOR";
  }
  return std::string();
}

namespace {

// The prefix goes before each name and brings its own trailing space: "IN " with A INTEGER and B
// VARCHAR of 10 gives "IN A INTEGER, IN B VARCHAR(10)".
std::string parameters(const QRXUdfParam* params, int32_t count, const char* prefix) {
  std::string s;
  for (int32_t i = 0; i < count; ++i)
    s += std::string(i > 0 ? ", " : "") + prefix + params[i].name + " " + qrxUdfSqlType(params[i]);
  return s;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// On refusal sql is left empty. A name of letters, digits and underscores that starts with a
// letter goes out bare, so the database folds its case; other names are quoted and keep theirs.
bool qrxUdfSchemaName(const char* schema, std::string& sql) {
  sql.clear();
  if (schema == nullptr || *schema == '\0') return false;
  const std::string name(schema);
  // Counts bytes, so a name with multibyte characters reaches the limit sooner.
  if (name.size() > 128) return false;
  bool ordinary = isLetter(name[0]);
  for (char c : name) {
    // Where char is signed, bytes above 0x7f would be negative and be refused as control
    // characters; as unsigned they pass and only force quotes.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) return false;
    if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '_') ordinary = false;
  }
  if (ordinary) {
    sql = name;
    return true;
  }
  sql = "\"";
  // A quote inside the name is doubled so that it does not end the identifier: a"b becomes "a""b".
  for (char c : name) sql += c == '"' ? std::string("\"\"") : std::string(1, c);
  sql += '"';
  return true;
}

std::string qrxUdfSetupScript(const QRXUdfEntry* entries, int32_t count, const char* schemaName,
                              const char* library) {
  std::string schema;
  if (!qrxUdfSchemaName(schemaName, schema)) return std::string();
  std::string script;
  for (int32_t i = 0; i < count; ++i) {
    const QRXUdfEntry& e = entries[i];
    const bool procedure = e.kind == QRXRoutineKind::PROCEDURE;
    std::string s = std::string(procedure ? "CREATE PROCEDURE " : "CREATE FUNCTION ") + schema +
                    "." + e.sqlName + " (" +
                    parameters(e.inputs, e.inputCount, procedure ? "IN " : "");
    // A procedure returns its results as OUT parameters in the same list; the comma is needed only
    // when inputs stand before them.
    if (procedure && e.resultCount > 0)
      s += (e.inputCount > 0 ? ", " : "") + parameters(e.results, e.resultCount, "OUT ");
    s += ")\n";
    // A scalar row needs at least one result, as the first is read without a look at the count.
    if (e.kind == QRXRoutineKind::SCALAR)
      s += "  RETURNS " + qrxUdfSqlType(e.results[0]) + "\n";
    else if (e.kind == QRXRoutineKind::TABLE)
      s += "  RETURNS TABLE (" + parameters(e.results, e.resultCount, "") + ")\n";
    s += std::string("  SPECIFIC ") + e.symbol + "\n";
    s += std::string("  EXTERNAL NAME '") + library + "!" + e.symbol + "'\n";
    s += "  LANGUAGE C PARAMETER STYLE SQL NO SQL FENCED";
    if (!procedure) s += " NOT DETERMINISTIC NO EXTERNAL ACTION";
    // These clauses follow the same fields by which QRXUdfCall adds the matching arguments, so the
    // declaration and the argument vector must change together.
    if (e.scratchpadBytes > 0) s += "\n  SCRATCHPAD " + std::to_string(e.scratchpadBytes);
    if (e.finalCall) s += "\n  FINAL CALL";
    if (e.dbinfo) s += "\n  DBINFO";
    script += s + ";\n\n";
  }
  return script;
}
