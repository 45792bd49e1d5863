// Test helpers shared by the trace and error-object tests: a private
// temporary directory that is TMPDIR for the test, environment variables set
// per test and restored afterwards, and small file readers.
#ifndef QRX_TEST_TRACE_ENV_H
#define QRX_TEST_TRACE_ENV_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Sets variables for one test and gives every touched variable its old value
// back when destroyed.
class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (const auto& e : mvSaved) {
      if (e.second)
        ::setenv(e.first.c_str(), e.second->c_str(), 1);
      else
        ::unsetenv(e.first.c_str());
    }
  }
  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    if (mvSaved.count(name)) return;
    const char* old = std::getenv(name.c_str());
    mvSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  std::map<std::string, std::optional<std::string>> mvSaved;
};

// A fresh directory removed (with its files) at the end of the test.
class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qrxtest.XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) != nullptr) mvPath = buf.data();
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    if (mvPath.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(mvPath, ignored);
  }
  // With the final separator.
  std::string path() const { return mvPath + "/"; }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(mvPath.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    return names;
  }

 private:
  std::string mvPath;
};

inline bool fileExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::vector<std::string> readLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(readFile(path));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every variable the trace and the error object read, cleared for the test,
// with TMPDIR pointing at a private directory.
class TraceEnvironment {
 public:
  TraceEnvironment() {
    for (const char* name : {"QRX_TRACEFILE", "QRX_TRACELEVEL", "QRX_TRACECOMP", "QRX_MX_TRACEFILE",
                             "QRX_MX_TRACELEVEL", "QRX_MX_TRACECOMP", "QRX_MX_ERRORFILE"})
      env.unset(name);
    env.set("TMPDIR", dir.path());
  }
  std::string file(const std::string& name) const { return dir.path() + name; }

  TempDir dir;
  ScopedEnv env;
};

// Files of a fixed name that are not ours, each holding "planted\n": a
// second link to a file, and (only when the test may give files away) a
// file of another user. Their names in the environment's directory.
inline std::vector<std::string> plantFilesNotOurs(const TraceEnvironment& te) {
  std::vector<std::string> names;
  writeFile(te.file("original"), "planted\n");
  if (::link(te.file("original").c_str(), te.file("hardlink.log").c_str()) == 0)
    names.push_back("hardlink.log");
  writeFile(te.file("foreign.log"), "planted\n");
  if (::geteuid() == 0 && ::chown(te.file("foreign.log").c_str(), 4242, 4242) == 0)
    names.push_back("foreign.log");
  return names;
}

#endif
