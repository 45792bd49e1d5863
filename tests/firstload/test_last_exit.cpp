// The exit of a process that loaded the scoring libraries after its start
// (as the sqlite3 shell loads the SQLite host, and a PostgreSQL backend its
// module), with a failed allocation at every point of that exit: whatever
// the process did with them before, its exit ends as an exit does. Each
// point runs in a child of its own.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qrx_alloc_fail.h"

namespace {

std::string exitFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a child does with the libraries before it exits: the statements of
// a host-neutral SQL test (none: it only loads them), with the kernel's
// trace written or not.
struct ExitWork {
  const char* name;
  const char* script;  // in tests/sql, or null
  bool traced;
};

// The point of the exit that fails, armed by an exit action registered
// after the libraries loaded: it runs before theirs.
int64_t gExitPoint = 0;
void armExitPoint() { qrxAllocFailArm(gExitPoint); }

// In the child: loads the SQLite host into a new connection and runs the
// work's statements; false when either fails.
bool doExitWork(const ExitWork& w, const std::string& folder) {
  setenv("QRX_MX_FILE_DIR", QRX_SAMPLES_DIR "/", 1);
  setenv("TMPDIR", folder.c_str(), 1);
  if (w.traced) {
    setenv("QRX_MX_TRACEFILE", (folder + "/trace.log").c_str(), 1);
    setenv("QRX_MX_TRACELEVEL", "ALL", 1);
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return false;
  sqlite3_enable_load_extension(db, 1);
  char* error = nullptr;
  bool ok = sqlite3_load_extension(db, QRX_SQLITE_EXTENSION, "sqlite3_qrxsqlite_init", &error) == SQLITE_OK;
  if (ok && w.script != nullptr) {
    const std::string sql = exitFile(std::string(QRX_SQL_TESTS_DIR "/") + w.script);
    ok = !sql.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK;
  }
  if (!ok) std::fprintf(stderr, "%s: %s\n", w.name, error != nullptr ? error : "?");
  sqlite3_free(error);
  sqlite3_close(db);
  return ok;
}

// Runs the work in a child whose exit has its nth allocation fail (0: they
// are counted). The injector's report at the child's very end, "COUNT
// FIRED", or empty when the exit did not end; status: the child's.
std::string exitAtPoint(const ExitWork& w, int64_t nth, int& status) {
  char folder[] = "/tmp/qrx_exit.XXXXXX";
  if (mkdtemp(folder) == nullptr) return std::string();
  const std::string report = std::string(folder) + "/report";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!doExitWork(w, folder)) _exit(3);
    setenv("QRX_ALLOCFAIL_REPORT", report.c_str(), 1);
    gExitPoint = nth;
    if (std::atexit(armExitPoint) != 0) _exit(4);
    std::exit(0);
  }
  waitpid(pid, &status, 0);
  const std::string text = exitFile(report);
  std::remove(report.c_str());
  std::remove((std::string(folder) + "/trace.log").c_str());
  rmdir(folder);
  return text;
}

bool exitedNormally(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

TEST(LastExit, aFailedAllocationAtAnyPointOfTheExitLetsItEnd) {
  const ExitWork works[] = {
      {"loaded only", nullptr, false},
      {"a tree scored", "apply_tree.sql", false},
      {"a tree scored with the trace written", "apply_tree.sql", true},
      {"a regression scored", "apply_regression.sql", false},
      {"a tree of another producer scored", "apply_tree_other_producer.sql", false},
      {"the V6 files imported", "import_v6_files.sql", false},
      {"models built", "modeling_values.sql", true},
  };
  for (const ExitWork& w : works) {
    int status = 0;
    const std::string counted = exitAtPoint(w, 0, status);
    ASSERT_TRUE(exitedNormally(status)) << w.name << ": status " << status;
    ASSERT_FALSE(counted.empty()) << w.name;
    const int64_t count = std::stoll(counted);
    for (int64_t n = 1; n <= count; ++n) {
      const std::string report = exitAtPoint(w, n, status);
      EXPECT_TRUE(exitedNormally(status)) << w.name << ", point " << n << " of " << count << ": status " << status;
      // The exit ran to its end with the point's allocation failed.
      EXPECT_EQ(report.substr(report.find(' ') + 1), "1\n") << w.name << ", point " << n;
    }
  }
}

}  // namespace
