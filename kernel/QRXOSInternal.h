// Internal to the kernel library: small operating-system helpers shared by
// the file utilities, the diagnostics and the system report.
#ifndef QRX_OS_INTERNAL_H
#define QRX_OS_INTERNAL_H

#include <cstdint>
#include <string>
#include <vector>

namespace qrxos {

// The system's text for an error number (thread-safe).
std::string errnoText(int err);

// Neutral decimal text of an integer.
std::string decimal(int64_t value);

// Outcome of running an external program.
struct CommandResult {
  int spawnError;  // 0 when the program was started, else the error number
  int exitStatus;  // the program's exit code; 128 + n when signal n ended it
};

// Runs argv[0] (searched on PATH) with the argument vector, never through a
// shell, with its standard output on outFd, and waits for it.
// Requires: argv is not empty.
CommandResult runCommand(const std::vector<std::string>& argv, int outFd);

}  // namespace qrxos

#endif
