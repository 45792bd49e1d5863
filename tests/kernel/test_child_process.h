// Runs a piece of a test in a forked child, for what cannot be undone in the
// test process: exit routines, signal handlers, ending the process.
#ifndef QRX_TEST_CHILD_PROCESS_H
#define QRX_TEST_CHILD_PROCESS_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// The child runs body and leaves through exit() with its result, so that
// the exit routines run. Returns the child's wait status.
template <class F>
int runInChild(F body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) std::exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// In the child: sends the stream fd (1 or 2) to path.
inline void redirectTo(int fd, const std::string& path) {
  const int target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(target, fd);
  ::close(target);
}

inline bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
inline bool killedBy(int status, int signal) { return WIFSIGNALED(status) && WTERMSIG(status) == signal; }

#endif
