// qrx_alloc_sweep: runs one piece of work again and again, each time with
// one allocation made to fail (qrx_alloc_fail.h), and sorts out how each run
// ended. A run must end in the right result or in a clean out-of-memory
// error; after a clean error the same work, run again unarmed in the same
// process, must give the right result (nothing is left half-initialised).
//
//   qrx_alloc_sweep sqlite SCRIPT EXPECTED [options]
//       the SQL script through the SQLite host in a child process per point;
//       its rows as qrxsql -list prints them must equal EXPECTED
//   qrx_alloc_sweep pg SCRIPT EXPECTED [options]
//       against the server of the libpq environment (PGHOST...), whose
//       backends preload the injector and have qrx_allocfail_arm and
//       qrx_allocfail_disarm (allocfail_pg.c): the script's statements
//       other than SELECT run once unarmed, each point runs the SELECTs in a
//       new session. With QRX_SWEEP_PG_LEAKS=PREFIX the backends check for
//       leaks at their exit (a sanitizer's log_path PREFIX, a file PREFIX.PID
//       for a backend that leaked): the point's session ends, its backend is
//       waited for, and its report makes the point a leak. With --at-exit
//       each point's session runs the SELECTs unarmed (their rows must be
//       right), then the point's allocation fails while its backend exits
//       (qrx_allocfail_arm_at_exit): the backend must end as an exit does,
//       which the injector's report at its very end shows
//   qrx_alloc_sweep program EXIT EXPECTED [options] -- COMMAND [ARG...]
//       the command with the injector preloaded and armed at its start
//       (QRX_ALLOCFAIL_NTH); its exit status must be EXIT and what it
//       prints on standard output EXPECTED (for "-": what it prints
//       unarmed), or it must fail with a clean message (on either output).
//       An argument @OUT@ names a new file per run, whose content is then
//       taken instead of what the command prints. A command that checks its
//       own recovery prints, after a clean failure, the line
//       "qrx_alloc_sweep: again" and what the same work gives then.
// Options: --points all|N (N points spread over the counted allocations,
// default all), --jobs N (children at once), --timeout SECONDS (per point),
// --at-exit (pg, above), --app-trace (sqlite: the connection has a trace
// callback of the program's, as an application may set its own),
// --seed N (where the spread points start), --name TEXT (the report line's
// name), --preload LIB (program: the injector library), --outcomes FILE
// (writes "POINT OUTCOME" lines), --only N (point N alone, reported whole;
// sqlite: run in this process, for a debugger), --verbose.
//
// Prints one line: NAME points=... right=... clean=... crash=... hang=...
// wrong=... misleading=... leak=... unrecovered=... (allocations=K), and the
// first cases of each fault on standard error. Exit status 1 when any point
// ended otherwise than right or clean.
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>
#include <libpq-fe.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "QRXSqliteHost.h"
#include "qrx_alloc_fail.h"

namespace {

enum Outcome { RIGHT, CLEAN, CRASH, HANG, WRONG, MISLEADING, LEAK, UNRECOVERED, OUTCOMES };
const char* const kOutcomeNames[OUTCOMES] = {"right", "clean", "crash", "hang", "wrong",
                                             "misleading", "leak", "unrecovered"};

// The exit status of a leak report in an instrumented child.
constexpr int kLeakExit = 23;

struct Options {
  std::string mode, script, expectedFile, name, preload, outcomes;
  std::vector<std::string> command;
  int expectedExit = 0;
  int64_t points = -1;  // all
  int jobs = 1;
  int timeout = 30;
  uint64_t seed = 1;
  bool verbose = false;
  int64_t only = 0;  // one point (sqlite: run in this process, for a debugger)
  bool atExit = false;
  bool appTrace = false;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "qrx_alloc_sweep: cannot read " << path << '\n';
    std::exit(2);
  }
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The texts by which an out-of-memory failure shows itself to a caller.
bool cleanOutOfMemory(const std::string& text) {
  static const char* const kClean[] = {
      "SQLSTATE 38M01: E 8920", "SQLSTATE 38M01: S 1003", "38M01: E 8920", "38M01: S 1003",
      "SQLSTATE 38000: The system has an memory allocation error",
      "38000: The system has an memory allocation error",
      "out of memory",  // the host's own allocations (SQLite, PostgreSQL)
      "java.lang.OutOfMemoryError",  // a Java class's (its constructor's)
      "53200: ",        // PostgreSQL's class of out-of-memory errors
      "S 1003",
      // The own messages of the stored model, the neural and the
      // regression readers for memory they could not get.
      "E 1802: ", "E 1806: ", "E 1809: ", "E 4472: ", "E 7219: ",
  };
  for (const char* c : kClean)
    if (text.find(c) != std::string::npos) return true;
  return false;
}

// --- SQL statements ------------------------------------------------------------

// The statements of a script, split where SQLite's parser ends them.
std::vector<std::string> statements(const std::string& sql) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (!quoted && c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
      current += '\n';
      continue;
    }
    if (c == '\'') quoted = !quoted;
    current += c;
    if (!quoted && c == ';') {
      out.push_back(current);
      current.clear();
    }
  }
  if (current.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(current);
  return out;
}

bool isSelect(const std::string& stmt) {
  const size_t at = stmt.find_first_not_of(" \t\r\n");
  return at != std::string::npos && strncasecmp(stmt.c_str() + at, "SELECT", 6) == 0;
}

// --app-trace: the program's own trace callback, which counts what it saw.
bool gAppTrace = false;
int64_t gTraced = 0;
int appTraceCallback(unsigned, void*, void*, void*) {
  ++gTraced;
  return 0;
}

// Runs the script in a new in-memory database; the rows in out, false with
// the error in out after the first failing statement.
bool runSqlite(const std::string& sql, std::string& out) {
  out.clear();
  QRXSqliteConnection connection;
  sqlite3*& db = connection.db;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
    out = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    return false;
  }
  char* error = nullptr;
  if (qrxSqliteRegisterAll(db, &error) != SQLITE_OK) {
    out = error != nullptr ? error : "out of memory";
    sqlite3_free(error);
    return false;
  }
  if (gAppTrace) sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, appTraceCallback, nullptr);
  const char* tail = sql.c_str();
  bool ok = true;
  while (ok && *tail != '\0') {
    QRXSqliteStatement statement;
    sqlite3_stmt*& stmt = statement.stmt;
    const char* next = nullptr;
    if (sqlite3_prepare_v2(db, tail, -1, &stmt, &next) != SQLITE_OK) {
      out = sqlite3_errmsg(db);
      ok = false;
      break;
    }
    tail = next;
    if (stmt == nullptr) continue;
    const int columns = sqlite3_column_count(stmt);
    int rc;
    std::string rows;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      for (int i = 0; i < columns; ++i) {
        if (i > 0) rows += '|';
        const unsigned char* text = sqlite3_column_text(stmt, i);
        if (text != nullptr)
          rows.append(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, i)));
      }
      rows += '\n';
    }
    if (rc != SQLITE_DONE) {
      out = sqlite3_errmsg(db);
      ok = false;
    } else {
      out += rows;
    }
  }
  return ok;
}

// --- points ----------------------------------------------------------------------

std::vector<int64_t> pointsOf(int64_t count, const Options& o) {
  std::vector<int64_t> points;
  if (o.only > 0) return {o.only};
  if (o.points < 0 || o.points >= count) {
    for (int64_t n = 1; n <= count; ++n) points.push_back(n);
    return points;
  }
  if (o.points == 0) return points;
  const double stride = static_cast<double>(count) / static_cast<double>(o.points);
  const double offset = static_cast<double>((o.seed * 2654435761u) % 1000) / 1000.0;
  for (int64_t i = 0; i < o.points; ++i) {
    const int64_t n = 1 + static_cast<int64_t>((static_cast<double>(i) + offset) * stride);
    if (points.empty() || n > points.back()) points.push_back(n < count ? n : count);
  }
  return points;
}

struct Tally {
  int64_t counts[OUTCOMES] = {};
  std::map<int, std::vector<std::string>> examples;
  std::map<int64_t, Outcome> byPoint;
  void add(Outcome o, int64_t point, const std::string& detail) {
    ++counts[o];
    byPoint[point] = o;
    if (o > CLEAN && examples[o].size() < 5)
      examples[o].push_back("point " + std::to_string(point) + ": " + detail);
  }
};

// --- children ---------------------------------------------------------------------

// What a child reports through its pipe: the outcome letter and a detail.
struct Child {
  pid_t pid;
  int fd;
  int64_t point;
  std::chrono::steady_clock::time_point started;
  std::string text;
};

// A child that dies tells where: the stack goes to its report before the
// signal ends it.
int gReportFd = -1;
void crashHandler(int sig) {
  void* frames[48];
  const int n = backtrace(frames, 48);
  if (write(gReportFd, "X", 1) < 0) _exit(99);
  backtrace_symbols_fd(frames, n, gReportFd);
  signal(sig, SIG_DFL);
  raise(sig);
}
void reportCrashes(int fd) {
  gReportFd = fd;
  void* warm[2];
  backtrace(warm, 2);  // loads what backtrace needs before the arming
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) signal(sig, crashHandler);
}

// Child side of the SQLite road.
[[noreturn]] void sqliteChild(int fd, const std::string& sql, const std::string& expected, int64_t nth) {
  std::string out;
  reportCrashes(fd);
  qrxAllocFailArm(nth);
  bool ok = false;
  try {
    ok = runSqlite(sql, out);
  } catch (const std::bad_alloc&) {
    // The driver is the host here: its own rows found no memory.
    out = "out of memory";
  }
  const bool fired = qrxAllocFailFired() != 0;
  qrxAllocFailDisarm();
  std::string report;
  if (ok) {
    report = out == expected ? "R" : "W" + std::string(fired ? "" : "(no failure) ") + "output differs:\n" + out;
  } else if (!cleanOutOfMemory(out)) {
    report = "M" + out;
  } else {
    std::string again;
    const bool ok2 = runSqlite(sql, again);
    report = ok2 && again == expected ? "C" + out : "U" + out + " / then: " + again;
  }
  const char* p = report.c_str();
  size_t left = report.size();
  while (left > 0) {
    const ssize_t w = write(fd, p, left);
    if (w <= 0) break;
    p += w;
    left -= static_cast<size_t>(w);
  }
  // A leak check or a crash at exit reports after the outcome, on the same
  // pipe.
  dup2(fd, 2);
  close(fd);
  gReportFd = 2;
  std::exit(0);
}

// Child side of a program: the command with the injector armed at its start.
std::vector<std::string> commandFor(const Options& o, const std::string& out) {
  std::vector<std::string> args = o.command;
  for (std::string& a : args) {
    const size_t at = a.find("@OUT@");
    if (at != std::string::npos) a.replace(at, 5, out);
  }
  return args;
}
bool writesFile(const Options& o) {
  for (const std::string& a : o.command)
    if (a.find("@OUT@") != std::string::npos) return true;
  return false;
}
// The files of @OUT@: in a folder of the driver's own, each name as long as
// any other, so that the point a sample hits does not move with the process
// id or the point's digits.
std::string gOutDir;
void makeOutputFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qrx_alloc.XXXXXX";
  if (mkdtemp(&pattern[0]) == nullptr) {
    perror("mkdtemp");
    std::exit(2);
  }
  gOutDir = pattern;
}
std::string pointPath(const char* kind, int64_t point) {
  char name[32];
  std::snprintf(name, sizeof name, "/%s.%012lld", kind, static_cast<long long>(point));
  return gOutDir + name;
}
std::string outputPath(int64_t point) { return pointPath("out", point); }
// A program's standard error goes to a file: what it prints is its result.
std::string errorPath(int64_t point) { return pointPath("err", point); }
// The file's content; the file goes.
std::string takeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  if (in) s << in.rdbuf();
  unlink(path.c_str());
  return s.str();
}

[[noreturn]] void programChild(int fd, const Options& o, int64_t nth) {
  dup2(fd, 1);
  close(fd);
  const int err = open(errorPath(nth).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (err >= 0) {
    dup2(err, 2);
    close(err);
  }
  setenv("QRX_ALLOCFAIL_NTH", std::to_string(nth).c_str(), 1);
  std::string preload = o.preload;
  const char* had = std::getenv("LD_PRELOAD");
  if (had != nullptr && *had != '\0') preload += std::string(":") + had;
  setenv("LD_PRELOAD", preload.c_str(), 1);
  const std::vector<std::string> args = commandFor(o, outputPath(nth));
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// A program that checks its own recovery prints this line after its
// failure, then what the same work gives again, unarmed, in that process.
const char kAgain[] = "qrx_alloc_sweep: again\n";

// What the run of a point gave: what it printed on its standard output and
// error, and its result (its output file, or what it printed). The point's
// files go.
struct ProgramRun {
  std::string printed, errors, result;
};
ProgramRun takeRun(const Options& o, int64_t point, const std::string& printed) {
  ProgramRun run{printed, takeFile(errorPath(point)), printed};
  if (writesFile(o)) run.result = takeFile(outputPath(point));
  return run;
}

Outcome classifyProgram(const Options& o, const std::string& expected, int status, const ProgramRun& run,
                        std::string& detail) {
  const std::string& printed = run.printed;
  const std::string text = printed + run.errors;
  detail = text;
  if (WIFSIGNALED(status)) {
    detail = "signal " + std::to_string(WTERMSIG(status)) + "\n" + text;
    return CRASH;
  }
  // A Java virtual machine ends itself after a signal in native code.
  if (text.find("A fatal error has been detected by the Java Runtime") != std::string::npos) return CRASH;
  const int code = WEXITSTATUS(status);
  if (code == kLeakExit && text.find("LeakSanitizer") != std::string::npos) return LEAK;
  const size_t again = printed.find(kAgain);
  if (again != std::string::npos) {
    if (!cleanOutOfMemory(printed.substr(0, again) + run.errors)) return MISLEADING;
    return printed.substr(again + sizeof kAgain - 1) == expected ? CLEAN : UNRECOVERED;
  }
  if (code == o.expectedExit && run.result == expected) return RIGHT;
  if (code == o.expectedExit) return WRONG;
  return cleanOutOfMemory(text) ? CLEAN : MISLEADING;
}

void runChildren(const Options& o, const std::vector<int64_t>& points, Tally& tally,
                 const std::string& sql, const std::string& expected) {
  std::vector<Child> running;
  size_t next = 0;
  while (next < points.size() || !running.empty()) {
    while (next < points.size() && static_cast<int>(running.size()) < o.jobs) {
      int fds[2];
      if (pipe(fds) != 0) {
        perror("pipe");
        std::exit(2);
      }
      std::cout.flush();
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        if (!o.verbose) {
          // What the work writes to standard error (the kernel's line for
          // message 1003) is not part of the outcome.
          const int null = open("/dev/null", O_WRONLY);
          if (null >= 0 && o.mode == "sqlite") dup2(null, 2);
        }
        if (o.mode == "sqlite") sqliteChild(fds[1], sql, expected, points[next]);
        programChild(fds[1], o, points[next]);
      }
      close(fds[1]);
      fcntl(fds[0], F_SETFL, O_NONBLOCK);
      running.push_back({pid, fds[0], points[next], std::chrono::steady_clock::now(), {}});
      ++next;
    }
    std::vector<pollfd> polled;
    for (const Child& c : running) polled.push_back({c.fd, POLLIN, 0});
    poll(polled.data(), polled.size(), 100);
    for (size_t i = 0; i < running.size();) {
      Child& c = running[i];
      char buf[4096];
      ssize_t r;
      while ((r = read(c.fd, buf, sizeof buf)) > 0) c.text.append(buf, static_cast<size_t>(r));
      const bool closed = r == 0;
      const auto age = std::chrono::steady_clock::now() - c.started;
      if (!closed && age < std::chrono::seconds(o.timeout)) {
        ++i;
        continue;
      }
      int status = 0;
      if (!closed) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, &status, 0);
        tally.add(HANG, c.point, "no end within " + std::to_string(o.timeout) + " s");
      } else {
        waitpid(c.pid, &status, 0);
        std::string detail;
        Outcome outcome;
        if (o.mode == "sqlite") {
          if (WIFSIGNALED(status)) {
            outcome = CRASH;
            detail = "signal " + std::to_string(WTERMSIG(status)) + "\n" + c.text;
          } else if (WEXITSTATUS(status) == kLeakExit && c.text.find("LeakSanitizer") != std::string::npos) {
            outcome = LEAK;
            detail = c.text.substr(c.text.find("LeakSanitizer"));
          } else if (c.text.empty() || WEXITSTATUS(status) != 0) {
            outcome = CRASH;
            detail = "exit " + std::to_string(WEXITSTATUS(status)) + " without a report";
          } else {
            const char letter = c.text[0];
            detail = c.text.substr(1);
            outcome = letter == 'R' ? RIGHT : letter == 'C' ? CLEAN : letter == 'W' ? WRONG
                      : letter == 'M' ? MISLEADING : UNRECOVERED;
          }
        } else {
          outcome = classifyProgram(o, expected, status, takeRun(o, c.point, c.text), detail);
        }
        tally.add(outcome, c.point, detail);
        if (o.verbose) std::cerr << c.point << ' ' << kOutcomeNames[outcome] << ' ' << detail << '\n';
      }
      close(c.fd);
      running.erase(running.begin() + static_cast<long>(i));
    }
  }
}

// What the child pid writes into the pipe fds until it ends; its status.
std::string collect(pid_t pid, int fds[2], int& status) {
  close(fds[1]);
  std::string text;
  char buf[4096];
  ssize_t r;
  while ((r = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(r));
  close(fds[0]);
  waitpid(pid, &status, 0);
  return text;
}

// The allocations that the work makes unarmed (the child counts them).
int64_t countSqlite(const std::string& sql, const std::string& expected) {
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string out;
    qrxAllocFailArm(0);
    const bool ok = runSqlite(sql, out);
    const int64_t count = qrxAllocFailDisarm();
    if (!ok || out != expected) {
      std::cerr << "qrx_alloc_sweep: the script does not give the expected rows unarmed:\n" << out << '\n';
      std::exit(3);
    }
    const std::string text = std::to_string(count);
    if (write(fds[1], text.c_str(), text.size()) < 0) std::exit(2);
    std::exit(0);
  }
  int status = 0;
  const std::string text = collect(pid, fds, status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.empty()) std::exit(2);
  return std::stoll(text);
}

int64_t countProgram(const Options& o, std::string& expected) {
  char path[] = "/tmp/qrx_alloc_count.XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) std::exit(2);
  close(fd);
  setenv("QRX_ALLOCFAIL_REPORT", path, 1);
  Options counting = o;
  counting.verbose = false;
  // Arming with 0 only counts; the report names the count.
  int fds[2];
  if (pipe(fds) != 0) std::exit(2);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    programChild(fds[1], counting, 0);
  }
  int status = 0;
  const std::string text = collect(pid, fds, status);
  unsetenv("QRX_ALLOCFAIL_REPORT");
  const std::string report = readFile(path);
  unlink(path);
  const ProgramRun run = takeRun(o, 0, text);
  if (o.expectedFile == "-") expected = run.result;
  std::string detail;
  if (classifyProgram(o, expected, status, run, detail) != RIGHT) {
    std::cerr << "qrx_alloc_sweep: the program does not give the expected result unarmed:\n" << detail << '\n';
    std::exit(3);
  }
  return std::stoll(report);
}

// --- PostgreSQL ---------------------------------------------------------------------

struct PgResult {
  bool ok = false;
  bool lost = false;
  bool timedOut = false;
  std::string text;  // rows, or the error
};

// Sends sql and waits at most timeout seconds for all its results.
PgResult pgRun(PGconn* conn, const std::string& sql, int timeout) {
  PgResult r;
  if (!PQsendQuery(conn, sql.c_str())) {
    r.lost = PQstatus(conn) == CONNECTION_BAD;
    r.text = PQerrorMessage(conn);
    return r;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
  r.ok = true;
  std::string error;
  for (;;) {
    while (PQisBusy(conn)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        r.timedOut = true;
        r.ok = false;
        return r;
      }
      pollfd p{PQsocket(conn), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left.count() < 200 ? left.count() : 200));
      if (!PQconsumeInput(conn)) break;
    }
    PGresult* res = PQgetResult(conn);
    if (res == nullptr) break;
    const ExecStatusType st = PQresultStatus(res);
    if (st == PGRES_TUPLES_OK) {
      for (int row = 0; row < PQntuples(res); ++row) {
        for (int col = 0; col < PQnfields(res); ++col) {
          if (col > 0) r.text += '|';
          r.text += PQgetvalue(res, row, col);
        }
        r.text += '\n';
      }
    } else if (st != PGRES_COMMAND_OK) {
      r.ok = false;
      const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
      const char* message = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
      error = std::string(state != nullptr ? state : "") + ": " + (message != nullptr ? message : "");
    }
    PQclear(res);
  }
  if (PQstatus(conn) == CONNECTION_BAD) {
    r.lost = true;
    r.ok = false;
    if (error.empty()) error = PQerrorMessage(conn);
  }
  if (!r.ok) r.text = error;
  return r;
}

// --- leaks of a backend (QRX_SWEEP_PG_LEAKS) ---

const char* pgLeakPrefix() {
  const char* prefix = std::getenv("QRX_SWEEP_PG_LEAKS");
  return prefix != nullptr && *prefix != '\0' ? prefix : nullptr;
}
std::string pgLeakFile(int pid) { return std::string(pgLeakPrefix()) + "." + std::to_string(pid); }

// Waits until the backend pid, whose session ended, is gone (its leak check
// runs at its exit); false when it is still there after timeout seconds.
bool pgBackendEnded(int pid, int timeout) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
  while (kill(pid, 0) == 0 || errno != ESRCH) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(2000);
  }
  return true;
}

// The leak report of the ended backend pid ("" when it leaked nothing); the
// file goes.
std::string pgLeakReport(int pid) {
  const std::string report = takeFile(pgLeakFile(pid));
  return report.find("LeakSanitizer: detected memory leaks") != std::string::npos ? report : std::string();
}

PGconn* pgConnect() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    PGconn* conn = PQconnectdb("");
    if (PQstatus(conn) == CONNECTION_OK) return conn;
    PQfinish(conn);
    usleep(100000);  // a server that restarts after a lost backend
  }
  std::cerr << "qrx_alloc_sweep: cannot connect to the server\n";
  std::exit(2);
}

// --- exits of a backend (--at-exit) ---

// One session that runs query, then arms the nth allocation of its
// backend's exit (0: counts them). The backend's report ("COUNT FIRED"),
// empty when its exit did not end (or it was never armed); rows, the
// query's rows or its error.
std::string pgExitRun(const std::string& query, int64_t nth, int timeout, std::string& rows, bool& ok) {
  PGconn* conn = pgConnect();
  const int pid = PQbackendPID(conn);
  const PgResult r = pgRun(conn, query, timeout);
  rows = r.text;
  ok = r.ok;
  std::string report;
  if (r.ok) {
    const PgResult a = pgRun(conn, "SELECT qrx_allocfail_arm_at_exit(" + std::to_string(nth) + ")", timeout);
    if (a.ok) report = a.text.substr(0, a.text.find('\n'));
  }
  PQfinish(conn);
  if (report.empty()) return std::string();
  if (!pgBackendEnded(pid, timeout)) {
    kill(pid, SIGKILL);
    return std::string();
  }
  return takeFile(report);
}

void pgExitRoad(const Options& o, const std::string& sql, const std::string& expected, Tally& tally,
                int64_t& count) {
  std::string setup, query;
  for (const std::string& s : statements(sql)) (isSelect(s) ? query : setup) += s;
  {
    PGconn* conn = pgConnect();
    const PgResult r = pgRun(conn, "SET synchronous_commit TO on;" + setup + ";CHECKPOINT", 120);
    PQfinish(conn);
    if (!r.ok) {
      std::cerr << "qrx_alloc_sweep: the set-up failed: " << r.text << '\n';
      std::exit(3);
    }
  }
  std::string rows;
  bool ok = false;
  const std::string counted = pgExitRun(query, 0, 120, rows, ok);
  if (!ok || rows != expected) {
    std::cerr << "qrx_alloc_sweep: the query does not give the expected rows unarmed:\n" << rows << '\n';
    std::exit(3);
  }
  if (counted.empty()) {
    std::cerr << "qrx_alloc_sweep: a backend's exit does not end unarmed\n";
    std::exit(3);
  }
  count = std::stoll(counted);
  for (int64_t point : pointsOf(count, o)) {
    const std::string report = pgExitRun(query, point, o.timeout, rows, ok);
    Outcome outcome;
    std::string detail;
    if (!ok || rows != expected) {
      outcome = WRONG;
      detail = "the query unarmed: " + rows;
    } else if (report.empty()) {
      outcome = CRASH;
      detail = "the backend's exit did not end (the server's log tells how it ended)";
    } else {
      outcome = RIGHT;
    }
    tally.add(outcome, point, detail);
    if (o.verbose) std::cerr << point << ' ' << kOutcomeNames[outcome] << ' ' << detail << '\n';
  }
}

void pgRoad(const Options& o, const std::string& sql, const std::string& expected, Tally& tally,
            int64_t& count) {
  if (o.atExit) {
    pgExitRoad(o, sql, expected, tally, count);
    return;
  }
  std::string setup, query;
  for (const std::string& s : statements(sql)) (isSelect(s) ? query : setup) += s;
  {
    PGconn* conn = pgConnect();
    // Committed for good: a lost backend makes the server recover from its
    // log.
    PgResult r = pgRun(conn, "SET synchronous_commit TO on;" + setup + ";CHECKPOINT", 120);
    if (!r.ok) {
      std::cerr << "qrx_alloc_sweep: the set-up failed: " << r.text << '\n';
      std::exit(3);
    }
    const int pid = PQbackendPID(conn);
    if (pgLeakPrefix() != nullptr) unlink(pgLeakFile(pid).c_str());
    r = pgRun(conn, "SELECT qrx_allocfail_arm(0);" + query, 120);
    const PgResult c = pgRun(conn, "SELECT qrx_allocfail_disarm()", 60);
    PQfinish(conn);
    if (pgLeakPrefix() != nullptr) {
      const std::string leaks = pgBackendEnded(pid, 60) ? pgLeakReport(pid) : "the backend did not end";
      if (!leaks.empty()) {
        std::cerr << "qrx_alloc_sweep: the query leaks unarmed:\n" << leaks << '\n';
        std::exit(3);
      }
    }
    // The first rows are the arming call's.
    if (!r.ok || r.text.find('\n') == std::string::npos || r.text.substr(r.text.find('\n') + 1) != expected) {
      std::cerr << "qrx_alloc_sweep: the query does not give the expected rows unarmed:\n" << r.text << '\n';
      std::exit(3);
    }
    count = std::stoll(c.text);
  }
  std::ofstream leakLog;
  if (pgLeakPrefix() != nullptr && !o.outcomes.empty()) leakLog.open(o.outcomes + ".leaks");
  for (int64_t point : pointsOf(count, o)) {
    PGconn* conn = pgConnect();
    const int pid = PQbackendPID(conn);
    // A report of an earlier process of that number is not this backend's.
    if (pgLeakPrefix() != nullptr) unlink(pgLeakFile(pid).c_str());
    PgResult r = pgRun(conn, "SELECT qrx_allocfail_arm(" + std::to_string(point) + ");" + query, o.timeout);
    Outcome outcome;
    std::string detail = r.text;
    if (r.timedOut) {
      outcome = HANG;
      kill(pid, SIGKILL);
    } else if (r.lost) {
      outcome = CRASH;
      detail = "backend " + std::to_string(pid) + " lost: " + r.text;
    } else {
      const PgResult d = pgRun(conn, "SELECT qrx_allocfail_disarm()", o.timeout);
      if (d.lost || d.timedOut) {
        outcome = CRASH;
        detail = "backend lost after the statement: " + r.text;
      } else if (r.ok) {
        const std::string rows = r.text.substr(r.text.find('\n') + 1);
        outcome = rows == expected ? RIGHT : WRONG;
        detail = rows;
      } else if (!cleanOutOfMemory(r.text)) {
        outcome = MISLEADING;
      } else {
        const PgResult again = pgRun(conn, query, o.timeout);
        outcome = again.ok && again.text == expected ? CLEAN : again.lost ? CRASH : UNRECOVERED;
        if (outcome != CLEAN) detail += " / then: " + again.text;
      }
    }
    PQfinish(conn);
    if (pgLeakPrefix() != nullptr) {
      if (!pgBackendEnded(pid, o.timeout)) {
        kill(pid, SIGKILL);
        if (outcome != CRASH) {
          outcome = HANG;
          detail = "backend " + std::to_string(pid) + " still there after its session: " + detail;
        }
      } else if (outcome == CRASH || outcome == HANG) {
        // A backend that crashed checked nothing; the sanitizer's stack of
        // the signal, if any, tells where.
        detail += "\n" + takeFile(pgLeakFile(pid));
      } else {
        // After any other outcome, a leak, as an instrumented child's exit.
        const std::string leaks = pgLeakReport(pid);
        if (!leaks.empty()) {
          outcome = LEAK;
          detail = leaks.substr(leaks.find("LeakSanitizer"));
          if (leakLog) leakLog << "point " << point << ":\n" << leaks << '\n';
        }
      }
    }
    tally.add(outcome, point, detail);
    if (o.verbose) std::cerr << point << ' ' << kOutcomeNames[outcome] << ' ' << detail << '\n';
  }
}

int usage() {
  std::cerr << "usage: qrx_alloc_sweep sqlite|pg SCRIPT EXPECTED [options]\n"
               "       qrx_alloc_sweep program EXIT EXPECTED [options] -- COMMAND [ARG...]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc < 4) return usage();
  o.mode = argv[1];
  if (o.mode == "program") {
    o.expectedExit = std::atoi(argv[2]);
  } else if (o.mode == "sqlite" || o.mode == "pg") {
    o.script = argv[2];
  } else {
    return usage();
  }
  o.expectedFile = argv[3];
  o.name = o.mode + ":" + (o.mode == "program" ? std::string() : o.script.substr(o.script.rfind('/') + 1));
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    const bool value = i + 1 < argc;
    if (a == "--") {
      for (++i; i < argc; ++i) o.command.push_back(argv[i]);
    } else if (a == "--points" && value) {
      const std::string v = argv[++i];
      o.points = v == "all" ? -1 : std::stoll(v);
    } else if (a == "--jobs" && value) {
      o.jobs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--timeout" && value) {
      o.timeout = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--seed" && value) {
      o.seed = std::stoull(argv[++i]);
    } else if (a == "--name" && value) {
      o.name = argv[++i];
    } else if (a == "--outcomes" && value) {
      o.outcomes = argv[++i];
    } else if (a == "--preload" && value) {
      o.preload = argv[++i];
    } else if (a == "--only" && value) {
      o.only = std::stoll(argv[++i]);
      o.verbose = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--at-exit") {
      o.atExit = true;
    } else if (a == "--app-trace") {
      o.appTrace = true;
    } else {
      return usage();
    }
  }
  if (o.mode == "program" && (o.command.empty() || o.preload.empty())) return usage();
  if ((o.atExit && o.mode != "pg") || (o.appTrace && o.mode != "sqlite")) return usage();
  gAppTrace = o.appTrace;
  if (o.mode == "program" && o.name == "program:") o.name = "program:" + o.command[0].substr(o.command[0].rfind('/') + 1);
  std::string expected = o.expectedFile == "-" ? std::string() : readFile(o.expectedFile);
  // As qrxsql runs a script: REC2XML calls over columns name them.
  const std::string sql = o.mode == "program" ? std::string()
                          : o.mode == "sqlite" ? qrxSqliteNameRec2XmlColumns(readFile(o.script))
                                               : readFile(o.script);

  if (o.only > 0 && o.mode == "sqlite") sqliteChild(1, sql, expected, o.only);
  if (o.mode == "program") makeOutputFolder();
  Tally tally;
  int64_t count = 0;
  if (o.mode == "pg") {
    pgRoad(o, sql, expected, tally, count);
  } else {
    count = o.mode == "sqlite" ? countSqlite(sql, expected) : countProgram(o, expected);
    runChildren(o, pointsOf(count, o), tally, sql, expected);
  }

  if (!gOutDir.empty()) rmdir(gOutDir.c_str());
  if (!o.outcomes.empty()) {
    std::ofstream list(o.outcomes);
    for (const auto& p : tally.byPoint) list << p.first << ' ' << kOutcomeNames[p.second] << '\n';
  }
  int64_t total = 0;
  for (int64_t c : tally.counts) total += c;
  std::cout << o.name << " points=" << total;
  for (int i = 0; i < OUTCOMES; ++i) std::cout << ' ' << kOutcomeNames[i] << '=' << tally.counts[i];
  std::cout << " allocations=" << count << std::endl;
  for (const auto& e : tally.examples)
    for (const std::string& line : e.second)
      std::cerr << o.name << ' ' << kOutcomeNames[e.first] << ": " << line.substr(0, 600) << '\n';
  return tally.counts[RIGHT] + tally.counts[CLEAN] == total ? 0 : 1;
}
