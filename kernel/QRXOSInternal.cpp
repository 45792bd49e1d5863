/*
 * Wraps POSIX calls so that callers get plain values: a text for a number, a result pair for a
 * child process, a descriptor or -1 for a file. openOwnFile judges the opened descriptor, not the
 * name, and hands it to truncateOrClose only after it has passed. Both set errno after closing,
 * since close may change it.
 */
#include "QRXOSInternal.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "QRXEnvironment.h"
#include "QRXMutex.h"

extern char** environ;

namespace qrxos {

std::string errnoText(int err) {
  char buf[256];
  // The GNU form returns the text, which may or may not be buf.
  return std::string(::strerror_r(err, buf, sizeof buf));
}

std::string decimal(int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters; to_chars writes no terminator,
  // so res.ptr marks the end.
  char text[24];
  const auto res = std::to_chars(text, text + sizeof text, value);
  return std::string(text, res.ptr);
}

CommandResult runCommand(const std::vector<std::string>& argv, int outFd) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd != STDOUT_FILENO) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  pid_t pid = 0;
  int err = 0;
  {
    // The child's environment and the search path are read from ours.
    QRXMutex guard(qrxEnvironmentMutexResource());
    err = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return CommandResult{err, -1};

  int status = 0;
  pid_t waited;
  do {
    // A signal handled by this process can interrupt the wait; the child is still to be collected
    // then.
    waited = ::waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited < 0) return CommandResult{errno, -1};
  if (WIFEXITED(status)) return CommandResult{0, WEXITSTATUS(status)};
  // A child ended by signal 9 gives 128 + 9 = 137.
  return CommandResult{0, 128 + WTERMSIG(status)};
}

int openOwnFile(const char* name, int flags) {
  // O_TRUNC is withheld from open, which would empty the file before the checks.
  const bool truncate = (flags & O_TRUNC) != 0;
  const int fd = ::open(name, (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
      st.st_nlink != 1) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return truncate ? truncateOrClose(fd) : fd;
}

int truncateOrClose(int fd) {
  if (::ftruncate(fd, 0) == 0) return fd;
  const int err = errno;
  ::close(fd);
  errno = err;
  return -1;
}

}  // namespace qrxos
