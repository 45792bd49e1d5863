// qrxsql: runs SQL against a SQLite database with the scoring functions
// registered.
//
//   qrxsql [-csv | -list] [-header] [-null TEXT] [DATABASE [FILE]]
//
// DATABASE is a file name or ":memory:" (the default); the SQL comes from
// FILE or, without one or for "-", from standard input. Each statement's
// rows are printed as aligned columns, with -csv as CSV, or with -list as
// unaligned values separated by "|" (the form of the host-neutral SQL
// tests, which psql -A -t prints too). Warnings of the
// scoring functions go to standard error as they occur. The first failing
// statement ends the run with its error on standard error and exit status 1.
// A call REC2XML(f, 'COLATTVAL', tag, column, ...) names its columns in the
// row text: qrxsql passes their names on.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "QRXSqliteHost.h"

namespace {

struct Options {
  bool csv = false;
  bool list = false;
  bool header = false;
  std::string nullText;
  std::string database = ":memory:";
  std::string file = "-";
};

constexpr const char* kUsageLine = "usage: qrxsql [-csv | -list] [-header] [-null TEXT] [DATABASE [FILE]]\n";

int usage() {
  std::cerr << kUsageLine;
  return 2;
}

// Display width: UTF-8 characters, not bytes.
size_t width(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void printRows(const Options& o, const std::vector<std::vector<std::string>>& rows) {
  if (rows.empty()) return;
  if (o.list) {
    for (const auto& row : rows) {
      for (size_t i = 0; i < row.size(); ++i) std::cout << (i > 0 ? "|" : "") << row[i];
      std::cout << '\n';
    }
    return;
  }
  if (o.csv) {
    for (const auto& row : rows) {
      for (size_t i = 0; i < row.size(); ++i) std::cout << (i > 0 ? "," : "") << csvField(row[i]);
      std::cout << '\n';
    }
    return;
  }
  std::vector<size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows)
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], width(row[i]));
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      if (i > 0) line += "  ";
      line += row[i];
      if (i + 1 < row.size()) line.append(widths[i] - width(row[i]), ' ');
    }
    std::cout << line << '\n';
  }
}

void printWarnings(sqlite3* db) {
  for (const std::string& w : qrxSqliteTakeWarnings(db)) std::cerr << "Warning: " << w << '\n';
}

// Runs every statement of sql; false after the first failure.
bool run(sqlite3* db, const Options& o, const std::string& sql) {
  const char* tail = sql.c_str();
  while (*tail != '\0') {
    QRXSqliteStatement statement;
    sqlite3_stmt*& stmt = statement.stmt;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(db, tail, -1, &stmt, &next) != SQLITE_OK) {
      std::cerr << "Error: " << sqlite3_errmsg(db) << '\n';
      return false;
    }
    tail = next;
    if (stmt == nullptr) continue;  // only blanks or comments
    const int columns = sqlite3_column_count(stmt);
    std::vector<std::vector<std::string>> rows;
    if (o.header && columns > 0) {
      rows.emplace_back();
      for (int i = 0; i < columns; ++i) rows.back().push_back(sqlite3_column_name(stmt, i));
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      rows.emplace_back();
      for (int i = 0; i < columns; ++i) {
        const unsigned char* text = sqlite3_column_text(stmt, i);
        rows.back().push_back(sqlite3_column_type(stmt, i) == SQLITE_NULL || text == nullptr
                                  ? o.nullText
                                  : std::string(reinterpret_cast<const char*>(text),
                                                static_cast<size_t>(sqlite3_column_bytes(stmt, i))));
      }
    }
    const bool ok = rc == SQLITE_DONE;
    const std::string error = ok ? std::string() : sqlite3_errmsg(db);
    // Its final calls' warnings come with its end.
    sqlite3_finalize(stmt);
    stmt = nullptr;
    printWarnings(db);
    if (!ok) {
      std::cerr << "Error: " << error << '\n';
      return false;
    }
    printRows(o, rows);
  }
  return true;
}

int runProgram(int argc, char** argv) {
  Options o;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-csv") {
      o.csv = true;
    } else if (a == "-list") {
      o.list = true;
    } else if (a == "-header") {
      o.header = true;
    } else if (a == "-null" && i + 1 < argc) {
      o.nullText = argv[++i];
    } else if (a == "--help" || a == "-h" || a == "/?") {
      // "/?" is the other systems' help form, not a database name.
      std::cout << kUsageLine;
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() > 2) return usage();
  if (!positional.empty()) o.database = positional[0];
  if (positional.size() == 2) o.file = positional[1];

  std::stringstream sql;
  if (o.file == "-") {
    sql << std::cin.rdbuf();
  } else {
    std::ifstream in(o.file, std::ios::binary);
    if (!in) {
      std::cerr << "Error: cannot read " << o.file << '\n';
      return 1;
    }
    sql << in.rdbuf();
  }

  QRXSqliteConnection connection;
  sqlite3*& db = connection.db;
  if (sqlite3_open(o.database.c_str(), &db) != SQLITE_OK) {
    std::cerr << "Error: cannot open " << o.database << ": " << sqlite3_errmsg(db) << '\n';
    return 1;
  }
  char* error = nullptr;
  if (qrxSqliteRegisterAll(db, &error) != SQLITE_OK) {
    std::cerr << "Error: " << (error != nullptr ? error : "cannot register the functions") << '\n';
    sqlite3_free(error);
    return 1;
  }
  // REC2XML learns its columns' names here, which SQLite would not tell it.
  return run(db, o, qrxSqliteNameRec2XmlColumns(sql.str())) ? 0 : 1;
}

}  // namespace

// Out of memory outside a scoring function (reading the script, keeping a
// statement's rows) ends the run like a failing statement.
int main(int argc, char** argv) {
  try {
    return runProgram(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("Error: out of memory\n", stderr);
    return 1;
  }
}
