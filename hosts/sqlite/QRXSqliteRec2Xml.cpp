// REC2XML on SQLite. A function sees only its arguments' values, while the
// row text names each column, so qrxsql rewrites every call
// REC2XML(f, 'COLATTVAL', tag, col, ...) whose columns are plain column
// references into qrx_rec2xml(f, 'COLATTVAL', tag, 'col', col, ...) before
// SQLite prepares it. REC2XML itself, reached without that rewrite (the
// sqlite3 shell, an ODBC connection), fails and says so.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3

#include "QRXNumberText.h"
#include "QRXRec2Xml.h"
#include "QRXSqliteHost.h"

namespace {

constexpr const char* kNamedFunction = "qrx_rec2xml";
constexpr const char* kNoNames =
    "REC2XML: SQLite does not tell a function the names of its argument columns; qrxsql "
    "passes them for arguments that are columns, elsewhere call qrx_rec2xml(1, 'COLATTVAL', '', "
    "'name', value, ...)";

void unnamed(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_error(ctx, kNoNames, -1); }

std::string textOf(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(t),
                                                    static_cast<size_t>(sqlite3_value_bytes(v)));
}

// qrx_rec2xml(factor, format, tag, name, value, ...). A real number is
// written as DM_applData writes it, so both build the same record.
void named(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3 || (argc - 3) % 2 != 0) {
    sqlite3_result_error(ctx, kQRXRec2XmlBadArguments, -1);
    return;
  }
  const std::string tag = textOf(argv[2]);
  std::string out;
  if (!qrxRec2XmlBegin(out, textOf(argv[1]), tag)) {
    sqlite3_result_error(ctx, kQRXRec2XmlBadFormat, -1);
    return;
  }
  for (int i = 3; i < argc; i += 2) {
    const std::string name = textOf(argv[i]);
    sqlite3_value* v = argv[i + 1];
    switch (sqlite3_value_type(v)) {
      case SQLITE_NULL:
        qrxRec2XmlNullColumn(out, name);
        break;
      case SQLITE_FLOAT: {
        char number[40] = {0};
        if (!qrxRealToStringC(sqlite3_value_double(v), 16, 32, number)) number[0] = '\0';
        qrxRec2XmlColumn(out, name, number, std::strlen(number));
        break;
      }
      default: {
        const std::string text = textOf(v);
        qrxRec2XmlColumn(out, name, text.data(), text.size());
      }
    }
  }
  qrxRec2XmlEnd(out, tag);
  sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

// The rewrite works on tokens: strings, quoted names and comments are
// never looked into.
struct Token {
  enum Kind { BLANK, WORD, QUOTED, STRING, OTHER } kind;
  size_t begin;
  size_t end;
};

bool wordByte(unsigned char c, bool first) {
  return c == '_' || c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (!first && ((c >= '0' && c <= '9') || c == '$'));
}

// The end of a text delimited by close, where a doubled close stands for
// itself (brackets have no escape).
size_t delimitedEnd(const std::string& s, size_t at, char close) {
  for (size_t i = at + 1; i < s.size(); ++i) {
    if (s[i] != close) continue;
    if (close != ']' && i + 1 < s.size() && s[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return s.size();
}

std::vector<Token> tokens(const std::string& s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    Token t{Token::OTHER, i, i + 1};
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      t.kind = Token::BLANK;
      while (t.end < s.size() && std::strchr(" \t\n\r\f\v", s[t.end]) != nullptr && s[t.end] != '\0') ++t.end;
    } else if (s.compare(i, 2, "--") == 0) {
      t.kind = Token::BLANK;
      t.end = s.find('\n', i);
      t.end = t.end == std::string::npos ? s.size() : t.end;
    } else if (s.compare(i, 2, "/*") == 0) {
      t.kind = Token::BLANK;
      t.end = s.find("*/", i + 2);
      t.end = t.end == std::string::npos ? s.size() : t.end + 2;
    } else if (c == '\'') {
      t.kind = Token::STRING;
      t.end = delimitedEnd(s, i, '\'');
    } else if (c == '"' || c == '`' || c == '[') {
      t.kind = Token::QUOTED;
      t.end = delimitedEnd(s, i, c == '[' ? ']' : static_cast<char>(c));
    } else if (wordByte(c, true)) {
      t.kind = Token::WORD;
      while (t.end < s.size() && wordByte(static_cast<unsigned char>(s[t.end]), false)) ++t.end;
    } else if (c >= '0' && c <= '9') {
      // A number, with its fraction and exponent: never a name.
      while (t.end < s.size() && (wordByte(static_cast<unsigned char>(s[t.end]), false) || s[t.end] == '.'))
        ++t.end;
    }
    out.push_back(t);
    i = t.end;
  }
  return out;
}

bool is(const std::string& s, const Token& t, char c) {
  return t.kind == Token::OTHER && t.end == t.begin + 1 && s[t.begin] == c;
}

std::string nameOf(const std::string& s, const Token& t) {
  if (t.kind == Token::WORD) return s.substr(t.begin, t.end - t.begin);
  const char open = s[t.begin];
  const char close = open == '[' ? ']' : open;
  const size_t last = t.end - t.begin >= 2 && s[t.end - 1] == close ? t.end - 1 : t.end;
  std::string name;
  for (size_t i = t.begin + 1; i < last; ++i) {
    name += s[i];
    if (close != ']' && s[i] == close && i + 1 < last) ++i;
  }
  return name;
}

// The name of a column reference (name, or up to two qualifiers before it)
// made of the significant tokens [from, to), or false for anything else.
bool columnName(const std::string& s, const std::vector<Token>& ts, const std::vector<size_t>& arg,
                std::string& name) {
  if (arg.empty() || arg.size() > 5 || arg.size() % 2 == 0) return false;
  for (size_t k = 0; k < arg.size(); ++k) {
    const Token& t = ts[arg[k]];
    const bool ok = k % 2 == 0 ? t.kind == Token::WORD || t.kind == Token::QUOTED : is(s, t, '.');
    if (!ok) return false;
  }
  name = nameOf(s, ts[arg.back()]);
  return true;
}

std::string literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

bool isRec2Xml(const std::string& s, const Token& t) {
  static const char kName[] = "REC2XML";
  if (t.kind != Token::WORD || t.end - t.begin != sizeof kName - 1) return false;
  for (size_t i = 0; i < sizeof kName - 1; ++i)
    if (std::toupper(static_cast<unsigned char>(s[t.begin + i])) != kName[i]) return false;
  return true;
}

}  // namespace

std::string qrxSqliteNameRec2XmlColumns(const std::string& sql) {
  const std::vector<Token> ts = tokens(sql);
  // Where a name goes in (token index), and the calls' name tokens.
  std::vector<std::pair<size_t, std::string>> inserts;
  std::vector<size_t> renamed;
  for (size_t i = 0; i < ts.size(); ++i) {
    if (!isRec2Xml(sql, ts[i])) continue;
    size_t open = i + 1;
    while (open < ts.size() && ts[open].kind == Token::BLANK) ++open;
    if (open >= ts.size() || !is(sql, ts[open], '(')) continue;
    // The arguments' significant tokens, split at the top level's commas.
    std::vector<std::vector<size_t>> args(1);
    int depth = 0;
    size_t close = open + 1;
    for (; close < ts.size(); ++close) {
      const Token& t = ts[close];
      if (t.kind == Token::BLANK) continue;
      if (is(sql, t, '(')) ++depth;
      if (is(sql, t, ')') && depth-- == 0) break;
      if (depth == 0 && is(sql, t, ',')) {
        args.emplace_back();
        continue;
      }
      args.back().push_back(close);
    }
    if (close >= ts.size() || args.size() < 3) continue;
    std::vector<std::pair<size_t, std::string>> names;
    bool columns = true;
    for (size_t a = 3; a < args.size() && columns; ++a) {
      std::string name;
      columns = columnName(sql, ts, args[a], name);
      if (columns) names.emplace_back(args[a].front(), literal(name) + ", ");
    }
    if (!columns) continue;
    renamed.push_back(i);
    inserts.insert(inserts.end(), names.begin(), names.end());
    i = close;
  }
  if (renamed.empty()) return sql;
  std::string out;
  size_t nextInsert = 0, nextRename = 0;
  for (size_t i = 0; i < ts.size(); ++i) {
    if (nextInsert < inserts.size() && inserts[nextInsert].first == i) out += inserts[nextInsert++].second;
    if (nextRename < renamed.size() && renamed[nextRename] == i) {
      out += kNamedFunction;
      ++nextRename;
      continue;
    }
    out.append(sql, ts[i].begin, ts[i].end - ts[i].begin);
  }
  return out;
}

int qrxSqliteRegisterRec2Xml(sqlite3* db, char** error) {
  int rc = sqlite3_create_function_v2(db, "REC2XML", -1, SQLITE_UTF8, nullptr, unnamed, nullptr, nullptr,
                                      nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, kNamedFunction, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    named, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK && error != nullptr)
    *error = sqlite3_mprintf(rc == SQLITE_NOMEM ? "out of memory" : "cannot register REC2XML");
  return rc;
}
