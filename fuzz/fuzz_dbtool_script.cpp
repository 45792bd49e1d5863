// The database tools' set-up script path: a script text loaded into
// statements (defines, old library prefixes, pending text), the macros
// replaced in them, and the ALTER statements derived from each, executed on
// the scripted call-level interface; and each statement in the form an
// SQLite file takes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "QRXCliFake.h"
#include "QRXDBSetup.h"

namespace {

struct Harness {
  QRXCliFake cli;
  std::ostringstream out;
  std::ostringstream err;
  std::istringstream in;
  std::string dir;
  QRXDBSetup* tool = nullptr;
  Harness() {
    QRXCli::setBackend(&cli);
    char pattern[] = "/tmp/qrxfuzzdb.XXXXXX";
    const char* made = mkdtemp(pattern);
    dir = made ? std::string(made) + "/" : "/tmp/";
    short rc = 0;
    tool = new QRXDBSetup(rc, "qrxenabledb");
    tool->setStreams(&out, &err, &in);
    tool->ivBinDir = QRXString(dir.c_str());
    tool->ivDbName = "fuzz";
    cli.setInfo(SQL_DBMS_VER, "08.01.0000");
    tool->cliOpen();
  }
};

Harness& harness() {
  static Harness* h = new Harness();
  return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = harness();
  const std::string path = h.dir + "qrxxfuzz.tarnex.pre";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // The first byte chooses the registration mode.
  h.tool->ivFenced = size > 0 && (data[0] & 1);
  h.tool->ivUnfencedWithLocator = size > 0 && (data[0] & 2);
  h.tool->ivScoringEnabled = 1;
  h.tool->ivExternalNames.clear();
  const char* const scripts[] = {"qrxxfuzz.tarnex.pre", "EOL"};
  std::vector<QRXString> statements;
  h.tool->loadScripts(scripts, statements);
  h.tool->initMacroTable();
  h.tool->substituteMacros(statements);
  for (const QRXString& s : statements) {
    h.tool->rewriteDdl(s);
    QRXDBSetup::stripParameterNames(s);
    qrxDbSqliteNames(std::string(s.c_str(), s.length()));
  }
  qrxDbSqliteNames(std::string(reinterpret_cast<const char*>(data), size));
  h.cli.clearLog();
  h.out.str("");
  h.err.str("");
  return 0;
}
