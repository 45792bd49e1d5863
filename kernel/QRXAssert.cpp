/*
 * Reports failed assertions and probes the environment a process runs in. An assertion goes first
 * to a temporary file, then to the handler held in one atomic pointer, or to standard error and
 * abort when there is none. The probes share errno as their channel: each check prints and clears
 * it, so that the next one reports only what failed since. The full check chains them, from
 * variables through a trial write and folder permissions to a child process.
 */
#include "QRXAssert.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "QRXEnvironment.h"
#include "QRXMsg.h"
#include "QRXOSInternal.h"
#include "QRXUFile.h"

namespace {

const int32_t kMsgAssertion = 2184;

std::atomic<QRXAssertHandler> gAssertHandler{nullptr};

const char* const kEnvCheckVariables[] = {"HOSTNAME", "USERNAME", "QRX_BASE_DIR", "QRX_BIN_DIR",
                                          "PATH",     "CLASSPATH", "TARNEXINSTANCE", "TEMP"};
// Lists the environment as a program started from here sees it.
const char kEnvironmentCommand[] = "env";

// Does its best only: without a name or an open file the assertion goes on unrecorded. The name is
// this function's to free with delete[].
void writeAssertionRecord(const char* expression, const char* file, int line) {
  char* name = QRXUFile::newTempFileName("qrxAssertion");
  if (name == nullptr) return;
  if (std::FILE* record = std::fopen(name, "a")) {
    std::fprintf(record, "Assert failed: %s, file %s, line %d\n", expression, file, line);
    std::fflush(record);
    std::fclose(record);
  }
  delete[] name;
}

// Splits at white space only and gives quotes no meaning: ls "a b" becomes three words. A null
// command gives an empty list.
std::vector<std::string> words(const char* command) {
  std::vector<std::string> result;
  std::istringstream in(command != nullptr ? command : "");
  for (std::string w; in >> w;) result.push_back(w);
  return result;
}

}  // namespace

QRXAssertHandler qrxSetAssertHandler(QRXAssertHandler handler) {
  // Swapping in one step lets a caller put the earlier handler back later without missing a change
  // made in between.
  return gAssertHandler.exchange(handler);
}

void qrxCatchAssertException(const char* expression, const char* file, int line) {
  if (expression == nullptr) expression = "";
  if (file == nullptr) file = "";
  // Written before the handler is called, so the record exists even if the handler does not
  // return.
  writeAssertionRecord(expression, file, line);
  const QRXAssertHandler handler = gAssertHandler.load();
  if (handler != nullptr) {
    handler(expression, file, line);
    qrxFlushAllStreams();
    return;
  }
  std::cerr << "QRX Assertion failed: " << expression << ", file " << file << ", line " << line
            << std::endl;
  qrxFlushAllStreams();
  std::abort();
}

void QRXMsg_AssertHandler(const char* expression, const char* file, int line) {
  if (!QRXMsg::instanceExists()) return;
  QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgAssertion, file, qrxos::decimal(line).c_str(),
                    expression);
}

void qrxFlushAllStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  std::cout.flush();
  std::cerr.flush();
}

void qrxTraceErrnoCheck(const char* label, std::ostream& out) {
  // Copied first, because the output below may itself change errno.
  const int err = errno;
  if (err == 0) return;
  out << label << " errno=" << err << ' ' << qrxos::errnoText(err) << std::endl;
  errno = 0;
}

void qrxTraceShowEnvVar(const char* name, std::ostream& out) {
  std::string value;
  if (qrxGetEnvironment(name, value))
    out << name << " = '" << value << "'";
  else
    out << name << " = NULL";
  out << std::endl;
}

int qrxTraceTryWrite(const char* path, int32_t count, std::ostream& out) {
  // Reports and clears an older error, which would otherwise be blamed on the open below.
  qrxTraceErrnoCheck("tryWrite", out);
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    qrxTraceErrnoCheck("tryWrite:open", out);
    out << "could not open temporary file '" << path << "'" << std::endl;
    return -1;
  }
  const std::string bytes(count > 0 ? static_cast<size_t>(count) : 0, 'X');
  // Only noted here, since the file has to be closed whether or not the write succeeded. A count
  // of 0 or less writes nothing and passes this test.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // A full disk often shows only when the buffer is written out at close.
  if (std::fclose(file) != 0 || !written) {
    qrxTraceErrnoCheck("tryWrite:close", out);
    out << "could not write " << count << " bytes to temporary file '" << path << "'"
        << std::endl;
    std::remove(path);
    return -1;
  }
  out << "successfully wrote " << count << " bytes to temporary file '" << path << "'"
      << std::endl;
  std::remove(path);
  return 0;
}

void qrxTraceSystemCall(const char* command, std::ostream& out) {
  const std::vector<std::string> argv = words(command);
  out << "shellCmd: '" << (command != nullptr ? command : "") << "'" << std::flush;
  // An anonymous file: nothing to name, nothing left behind.
  std::FILE* output = std::tmpfile();
  // Stays -1 when the command has no words, there is no output file or the program could not be
  // started.
  int rc = -1;
  if (!argv.empty() && output != nullptr) {
    const qrxos::CommandResult r = qrxos::runCommand(argv, fileno(output));
    // Only the run's own failure is of interest to the check below.
    errno = r.spawnError;
    if (r.spawnError == 0) rc = r.exitStatus;
  }
  out << " rc=" << rc << std::endl;
  qrxTraceErrnoCheck("system(.)", out);
  if (output == nullptr) {
    out << "no output read";
  } else {
    // The child wrote through the same open file, which leaves the shared position at the end of
    // its output.
    std::rewind(output);
    // An int keeps a byte of value 255 distinct from EOF.
    for (int c; (c = std::getc(output)) != EOF;) out.put(static_cast<char>(c));
    out << "EOF";
    std::fclose(output);
  }
  out << std::endl;
}

void qrxEnvChecks(std::ostream& out) {
  qrxTraceErrnoCheck("Before EnvCheck", out);
  for (const char* name : kEnvCheckVariables) qrxTraceShowEnvVar(name, out);
  char* name = QRXUFile::newTempFileName("qrxEnvCheck");
  // With no name the empty path makes the open fail, so the problem appears in the report instead
  // of being skipped.
  qrxTraceTryWrite(name != nullptr ? name : "", 10000, out);
  delete[] name;
  std::string binDir;
  if (qrxGetEnvironment("QRX_BIN_DIR", binDir)) QRXUFile::showAllPermissions(binDir.c_str(), out);
  qrxTraceSystemCall(kEnvironmentCommand, out);
}
