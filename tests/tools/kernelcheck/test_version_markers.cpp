// Every library and program the build makes for shipping carries the
// version marker and the notice: qrxkernelcheck, run as a program over each
// file the build lists, logs the same marker fields for all of them.
#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools_test_support.h"

// Runs the check tool as a separate process over each file named in the build's list and compares
// what it logs. The tool itself is taken from that same list, so the test needs no other path to
// it. The log is removed before each run, so the text read back belongs to the file just checked.
// With the leading path cut off, that text goes into a set, which must end with exactly one
// member.
extern char** environ;

namespace {

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Runs the check tool as a program; its exit status, -1 when it did not run.
int runChecker(const std::string& checker, const std::string& file, const std::string& log,
               const std::string& errFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The spawn call wants pointers to non-const char, hence the casts; the strings belong to the
  // caller and outlive the call.
  char* argv[] = {const_cast<char*>(checker.c_str()), const_cast<char*>(file.c_str()),
                  const_cast<char*>(log.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, checker.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal also gives -1, which no exit status from 0 to 255 can equal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VersionMarkers, everyShippedFileCarriesTheMarkerAndTheNotice) {
  std::vector<std::string> files;
  {
    std::ifstream list(toolsBuildDir() + "/qrx_shipped_files.txt");
    for (std::string line; std::getline(list, line);)
      if (!line.empty()) files.push_back(line);
  }
  std::set<std::string> names;
  // Folders are dropped, so a file counts wherever the build puts it, and two paths with one base
  // name count once.
  for (const std::string& f : files) names.insert(baseName(f));
  for (const char* expected : {"libqrxacx.so", "libqrxm.so", "libqrxdall.so", "libqrxsqlite.so",
                               "qrxsql", "qrxkernelcheck", "qrxmkSQL", "qrxenabledb"})
    EXPECT_EQ(1u, names.count(expected)) << expected << " is not listed as shipped";
  EXPECT_EQ(0u, names.count("libqrxocifake.so")) << "a stand-in of another vendor's library";
  const auto checker = std::find_if(files.begin(), files.end(), [](const std::string& f) {
    return baseName(f) == "qrxkernelcheck";
  });
  ASSERT_NE(files.end(), checker);

  char dir[] = "/tmp/qrxmarkXXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(dir));
  const std::string log = std::string(dir) + "/log";
  const std::string err = std::string(dir) + "/stderr";
  // product, version, level and the date as YYYY-MM-DD.
  const std::regex line(":\t\tproduct=Velmora, version=([0-9]+(\\.[0-9]+)*), level=([0-9A-Za-z]+), "
                        "date=[0-9]{4}-[0-9]{2}-[0-9]{2}\n");
  std::set<std::string> fields;
  for (const std::string& f : files) {
    ::unlink(log.c_str());
    EXPECT_EQ(0, runChecker(*checker, f, log, err)) << f;
    EXPECT_EQ("", toolsReadFile(err)) << f;
    const std::string logged = toolsReadFile(log);
    // Asserted, because the substr calls below cut off exactly this prefix: "/b/qrxsql:" followed
    // by the marker leaves the text from the colon on.
    ASSERT_EQ(0u, logged.find(f + ":")) << f << " logged: " << logged;
    EXPECT_TRUE(std::regex_match(logged.substr(f.size()), line)) << logged;
    // Without the path cut off, each file would add its own entry and the sizes could not be
    // compared.
    fields.insert(logged.substr(f.size()));
    EXPECT_NE(std::string::npos,
              toolsReadFile(f).find("Copyright (c) Velmora. All rights reserved."))
        << f << " lacks the notice";
  }
  EXPECT_EQ(1u, fields.size()) << "the files carry different markers";
  std::filesystem::remove_all(dir);
}

}  // namespace
