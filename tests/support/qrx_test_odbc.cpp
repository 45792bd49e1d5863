/*
 * Builds the ODBC test environment on first use: setUp makes a folder, finds or starts the server,
 * writes both ini files and only then sets the environment variables. The results stay in one
 * OdbcSetUp behind gSetUp, whose why string doubles as the success flag. Server script and psql
 * run through std::system, with paths and settings quoted by shellQuote. Two exit handlers undo
 * the work from the same object, so their order matters.
 */
#include "qrx_test_odbc.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

const char* const kQrxTestSqliteDsn = "qrxsqlite";
const char* const kQrxTestPgDsn = "qrxpg";

namespace {

struct OdbcSetUp {
  std::string why;
  std::string dir;
  std::string ownState;  // a server this process started
  std::map<std::string, std::string> pg;
};

// Splits at the first '=' only, so "A=b=c" gives A the value "b=c". Lines without '=' are skipped,
// a repeated key keeps its last value, and an unreadable file gives an empty map.
std::map<std::string, std::string> readState(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      // Closes the quote, adds an escaped quote and reopens: a'b becomes 'a'\''b'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

OdbcSetUp* gSetUp = nullptr;

void stopOwnServer() {
  if (gSetUp && !gSetUp->ownState.empty()) {
    std::string cmd = shellQuote(QRX_PG_TEST_SERVER_SCRIPT) + " stop " +
                      shellQuote(gSetUp->ownState) + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
      // Nothing more to do at exit; the server's watchdog stops it too.
    }
  }
}

// The folder goes at exit, after the own server stopped, unless the set-up
// failed: its log then says why.
void removeSetUpDir() {
  // "/tmp" is the fallback when no folder could be made, and must not be deleted.
  if (!gSetUp || !gSetUp->why.empty() || gSetUp->dir == "/tmp") return;
  std::error_code ignored;
  std::filesystem::remove_all(gSetUp->dir, ignored);
}

// pg must hold all four keys, since at() throws on a missing one. ON_ERROR_STOP turns an SQL error
// into a nonzero exit status.
std::string psqlCommand(const std::map<std::string, std::string>& pg) {
  return "PGHOST=" + shellQuote(pg.at("PGHOST")) + " PGPORT=" + shellQuote(pg.at("PGPORT")) +
         " PGUSER=" + shellQuote(pg.at("PGUSER")) + " PGDATABASE=" +
         shellQuote(pg.at("PGDATABASE")) + " " + shellQuote(QRX_PSQL) + " -X -q -v ON_ERROR_STOP=1";
}

void setUpPg(OdbcSetUp& s) {
  std::string state;
  const char* given = std::getenv("QRX_ODBC_PG_STATE");
  if (given && access(given, R_OK) == 0) {
    state = given;
  } else {
    state = s.dir + "/pg.env";
    std::string cmd = shellQuote(QRX_PG_TEST_SERVER_SCRIPT) + " start " + shellQuote(state) +
                      " --watch " + std::to_string(getpid()) +
                      " >" + shellQuote(s.dir + "/pg.log") + " 2>&1";
    // Recorded before the start is tried, so that a server that came up only halfway is stopped at
    // exit too.
    s.ownState = state;
    std::atexit(stopOwnServer);
    if (std::system(cmd.c_str()) != 0) {
      s.why = "the test server did not start (see " + s.dir + "/pg.log)";
      return;
    }
    std::string views = psqlCommand(readState(state)) + " -f " + shellQuote(QRX_ODBC_CATALOG_SQL) +
                        " >/dev/null";
    if (std::system(views.c_str()) != 0) {
      s.why = "the catalog views could not be created";
      return;
    }
  }
  s.pg = readState(state);
  for (const char* key : {"PGHOST", "PGPORT", "PGUSER", "PGDATABASE"}) {
    // operator[] adds a missing key as empty, so absent and blank settings fail alike; the last
    // one found is reported.
    if (s.pg[key].empty()) s.why = std::string("the server state names no ") + key;
  }
}

OdbcSetUp& setUp() {
  static std::once_flag once;
  std::call_once(once, [] {
    gSetUp = new OdbcSetUp();
    OdbcSetUp& s = *gSetUp;
    char pattern[] = "/tmp/qrxodbc.XXXXXX";
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/qrxodbc.XXXXXX";
    std::string buffer = templ;
    char* made = mkdtemp(&buffer[0]);
    // mkdtemp fills in the name in place; if TMPDIR's folder fails, /tmp is tried next.
    s.dir = made ? made : (mkdtemp(pattern) ? pattern : "/tmp");
    // Exit handlers run in reverse order, so registering this before setUpPg lets the server stop
    // while its state file still exists.
    std::atexit(removeSetUpDir);
    setUpPg(s);
    std::ofstream inst(s.dir + "/odbcinst.ini");
    // Drivers stay loaded, so that leak reports inside them name their
    // library (the sanitizer build suppresses the drivers' own leaks).
    inst << "[QRXSQLite]\nDriver = " << QRX_ODBC_SQLITE_DRIVER << "\nDontDLClose = 1\n\n"
         << "[QRXPostgreSQL]\nDriver = " << QRX_ODBC_PG_DRIVER << "\nDontDLClose = 1\n";
    inst.close();
    // The driver manager unloads the installer library with the last
    // environment of a process (the administrative calls free theirs), and
    // a report of its leaks must name it too.
    dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);
    std::ofstream ini(s.dir + "/odbc.ini");
    ini << "[" << kQrxTestSqliteDsn << "]\nDriver = QRXSQLite\nDatabase = " << s.dir
        << "/test.db\n\n";
    // Without a server only this section is left out; the SQLite source still works.
    if (s.why.empty()) {
      ini << "[" << kQrxTestPgDsn << "]\nDriver = QRXPostgreSQL\nServername = " << s.pg["PGHOST"]
          << "\nPort = " << s.pg["PGPORT"] << "\nDatabase = " << s.pg["PGDATABASE"]
          << "\nUsername = " << s.pg["PGUSER"]
          << "\n"
             "# Statement-level rollback: an error undoes only its statement.\n"
             "Protocol = 7.4-2\n";
    }
    ini.close();
    setenv("ODBCSYSINI", s.dir.c_str(), 1);
    setenv("ODBCINI", (s.dir + "/odbc.ini").c_str(), 1);
  });
  return *gSetUp;
}

}  // namespace

std::string qrxTestOdbcSetUp() { return setUp().why; }

bool qrxTestPgRequired() {
#ifdef QRX_TEST_REQUIRE_POSTGRES
  return true;
#endif
  const char* v = std::getenv("QRX_REQUIRE_POSTGRES");
  return v && *v && std::string(v) != "0";
}

// Returns -1 if the set-up failed, else the raw status of std::system: on Linux an exit code of 3
// arrives as 768, so compare with 0 only.
int qrxTestPgRun(const std::string& sql) {
  OdbcSetUp& s = setUp();
  if (!s.why.empty()) return -1;
  std::string file = s.dir + "/run.sql";
  {
    // The inner scope closes the stream, which flushes the SQL before psql reads it.
    std::ofstream out(file);
    out << sql << "\n";
  }
  std::string cmd = psqlCommand(s.pg) + " -f " + shellQuote(file) + " >/dev/null";
  return std::system(cmd.c_str());
}
