#include "QRXOracleEntries.h"

#include "QRXOracleFrame.h"

namespace {

#define QRX_ORA_FN(f) reinterpret_cast<void (*)()>(&f)

const QRXOraEntry kRows[] = {
    {"DM_memoryFree", "memoryFree", QRX_ORA_FN(memoryFree), nullptr, 0, QRXOraType::NONE},
};

const char* sqlType(QRXOraType t) {
  switch (t) {
    case QRXOraType::BLOB: return "BLOB";
    case QRXOraType::CLOB: return "CLOB";
    case QRXOraType::VARCHAR2: return "VARCHAR2";
    case QRXOraType::NUMBER: return "NUMBER";
    case QRXOraType::NONE: break;
  }
  return "";
}

const char* externalType(QRXOraType t) {
  switch (t) {
    case QRXOraType::BLOB:
    case QRXOraType::CLOB: return "OCILOBLOCATOR";
    case QRXOraType::VARCHAR2: return "STRING";
    case QRXOraType::NUMBER: return "OCINUMBER";
    case QRXOraType::NONE: break;
  }
  return "";
}

// A literal: the text in quotes, a quote doubled.
std::string literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

std::string declaration(const QRXOraEntry& e) {
  const bool function = e.result != QRXOraType::NONE;
  std::string s = std::string("CREATE OR REPLACE ") + (function ? "FUNCTION " : "PROCEDURE ") +
                  "qrxmx." + e.sqlName;
  if (e.argCount > 0) {
    s += " (";
    for (int32_t i = 0; i < e.argCount; ++i)
      s += std::string(i > 0 ? ", " : "") + e.args[i].name + " IN " + sqlType(e.args[i].type);
    s += ")";
  }
  if (function) s += std::string(" RETURN ") + sqlType(e.result);
  s += "\nAS LANGUAGE C LIBRARY qrxmx.qrxoall NAME \"" + std::string(e.symbol) +
       "\" WITH CONTEXT\nPARAMETERS (CONTEXT";
  for (int32_t i = 0; i < e.argCount; ++i)
    s += std::string(", ") + e.args[i].name + " " + externalType(e.args[i].type);
  for (int32_t i = 0; i < e.argCount; ++i) s += std::string(", ") + e.args[i].name + " INDICATOR SHORT";
  for (int32_t i = 0; i < e.argCount; ++i)
    if (e.args[i].type == QRXOraType::VARCHAR2) s += std::string(", ") + e.args[i].name + " LENGTH INT";
  if (function) {
    s += ", RETURN INDICATOR SHORT";
    if (e.result == QRXOraType::VARCHAR2) s += ", RETURN LENGTH INT";
    s += std::string(", RETURN ") + externalType(e.result);
  }
  return s + ");\n/\n\n";
}

}  // namespace

const QRXOraEntry* qrxoallEntryTable(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}

std::string qrxOracleSetupScript(const QRXOraEntry* rows, int32_t count,
                                 const std::string& libraryPath) {
  std::string s =
      "-- The Oracle scoring procedures of qrxoall in the schema qrxmx. Every user\n"
      "-- who scores runs qrxmx.DM_initialize once, which creates the logoff\n"
      "-- trigger that frees the session's scoring memory.\n\n";
  s += "CREATE OR REPLACE LIBRARY qrxmx.qrxoall AS " + literal(libraryPath) + ";\n/\n\n";
  for (int32_t i = 0; i < count; ++i) s += declaration(rows[i]);
  s +=
      "CREATE OR REPLACE PROCEDURE qrxmx.DM_initialize AUTHID CURRENT_USER AS\n"
      "BEGIN\n"
      "  EXECUTE IMMEDIATE 'CREATE OR REPLACE TRIGGER QRX_LOGOFF_TRIGGER BEFORE LOGOFF ON SCHEMA '\n"
      "    || 'BEGIN qrxmx.DM_memoryFree; END;';\n"
      "END;\n/\n\n";
  for (int32_t i = 0; i < count; ++i)
    s += std::string("GRANT EXECUTE ON qrxmx.") + rows[i].sqlName + " TO PUBLIC;\n";
  s += "GRANT EXECUTE ON qrxmx.DM_initialize TO PUBLIC;\n";
  return s;
}
