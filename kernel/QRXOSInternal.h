// Internal to the kernel library: small operating-system helpers shared by
// the file utilities, the diagnostics and the system report. openOwnFile is
// exported for the libraries that read the kernel's own files back.
#ifndef QRX_OS_INTERNAL_H
#define QRX_OS_INTERNAL_H

#include <cstdint>
#include <string>
#include <vector>

#include "qrxexport.h"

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

// Opens a file of a fixed name for writing (flags: O_WRONLY or O_RDWR with
// O_CREAT, O_APPEND, O_TRUNC as wanted), creating it with mode 0600. A
// symbolic link is refused, and so is a file that is not ours: another
// owner, more than one link, or not a regular file (errno EPERM); such a
// file is never truncated. The descriptor, or -1 with errno set.
QRX_EXPORT int openOwnFile(const char* name, int flags);

// Empties the open file fd once it is known to be the one to write: fd, or
// -1 (fd closed, errno kept) when it cannot be emptied.
int truncateOrClose(int fd);

}  // namespace qrxos

#endif
