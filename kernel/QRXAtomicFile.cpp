#include "QRXAtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "QRXMsg.h"
#include "QRXUProcess.h"

namespace {

// The process's umask without changing it (umask(2) would, for a moment,
// for every thread): Linux reports it in /proc/self/status.
mode_t currentUmask() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, "Umask:", 6) == 0) {
        mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8)) & 0777;
        break;
      }
    }
    std::fclose(status);
  }
  return mask;
}

// The file that is replaced: the target, or what its link points to.
std::string replacedFile(const char* path) {
  struct stat st;
  if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path, resolved) != nullptr) return resolved;
  }
  return path;
}

// The temporary files in progress as a signal handler finds them: fixed
// slots of ready-made paths, so that removing them takes nothing but
// unlink(2). A slot is free (0), being filled (1) or names a file (2).
constexpr int kSignalSlots = 16;
struct SignalSlot {
  std::atomic<int> state{0};
  char path[PATH_MAX];
};
SignalSlot gSignalSlots[kSignalSlots];
std::atomic<bool> gRemoveOnSignal{false};

// The slot now naming path, or -1 (not asked for, no slot free).
int nameToSignals(const std::string& path) {
  if (!gRemoveOnSignal.load() || path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSignalSlots; ++i) {
    int free = 0;
    if (!gSignalSlots[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(gSignalSlots[i].path, path.c_str(), path.size() + 1);
    gSignalSlots[i].state.store(2);
    return i;
  }
  return -1;
}

void forgetForSignals(int& slot) {
  if (slot >= 0) gSignalSlots[slot].state.store(0);
  slot = -1;
}

// In signal context.
void removeNamedTemporaries() {
  for (SignalSlot& slot : gSignalSlots)
    if (slot.state.load() == 2) ::unlink(slot.path);
}

}  // namespace

short QRXAtomicFile::removeTemporariesOnSignal() {
  static const short installed = QRXUProcess::atEndSignal(removeNamedTemporaries) == 1 ? 0 : -2;
  if (installed == 0) gRemoveOnSignal.store(true);
  return installed;
}

// The writer may have replaced the file by name: the file there now.
bool QRXAtomicFile::syncByName() const {
  const int fd = ::open(mvTemporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

QRXAtomicFile::QRXAtomicFile(const char* path, std::ios::openmode mode) {
  create(path);
  if (mvFd < 0) return;
  try {
    mvStream.open(mvTemporary, mode | std::ios::out | std::ios::trunc);
  } catch (...) {
    // No destructor runs for a constructor that throws.
    discard();
    throw;
  }
  if (mvStream.is_open()) return;
  discard();
  // A stream that found no memory for its buffer is exhaustion, not a file
  // that cannot be written.
  if (errno == ENOMEM) QRXMsg::newHandlerExtended();
}

QRXAtomicFile::QRXAtomicFile(const char* path, ByName) : mvByName(true) { create(path); }

void QRXAtomicFile::create(const char* path) {
  if (path == nullptr || *path == '\0') {
    errno = ENOENT;
    return;
  }
  mvTarget = replacedFile(path);
  // A target that is an existing folder or otherwise no regular file is
  // refused now, not replaced at the end.
  struct stat st;
  const bool exists = ::stat(mvTarget.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    errno = EISDIR;
    return;
  }
  // The name is made before the file: nothing may fail once the file is
  // there, or nobody would remove it.
  mvTemporary = mvTarget + ".XXXXXX";
  // A signal between making the file and naming it to the handler would
  // leave the file: signals wait until it is named.
  sigset_t all, before;
  const bool held = gRemoveOnSignal.load() && ::sigfillset(&all) == 0 &&
                    ::pthread_sigmask(SIG_BLOCK, &all, &before) == 0;
  mvFd = ::mkstemp(&mvTemporary[0]);
  if (mvFd >= 0) mvSignalSlot = nameToSignals(mvTemporary);
  if (held) ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (mvFd < 0) {
    mvTemporary.clear();
    return;
  }
  const mode_t bits = exists ? (st.st_mode & 07777) : (0666 & ~currentUmask());
  if (::fchmod(mvFd, bits) != 0) discard();
}

QRXAtomicFile::~QRXAtomicFile() { discard(); }

void QRXAtomicFile::discard() {
  const int saved = errno;
  if (mvStream.is_open()) mvStream.close();
  if (mvFd >= 0) {
    ::close(mvFd);
    mvFd = -1;
  }
  if (!mvTemporary.empty()) {
    ::unlink(mvTemporary.c_str());
    mvTemporary.clear();
  }
  // After the unlink: a signal in between finds nothing left to remove.
  forgetForSignals(mvSignalSlot);
  errno = saved;
}

bool QRXAtomicFile::commit() {
  if (mvFd < 0) {
    if (errno == 0) errno = EIO;
    return false;
  }
  if (mvStream.is_open()) mvStream.close();
  bool written = !mvStream.fail();
  if (!written) errno = EIO;
  if (written) written = mvByName ? syncByName() : ::fsync(mvFd) == 0;
  if (written && ::rename(mvTemporary.c_str(), mvTarget.c_str()) != 0) written = false;
  if (!written) {
    discard();
    return false;
  }
  ::close(mvFd);
  mvFd = -1;
  mvTemporary.clear();
  forgetForSignals(mvSignalSlot);
  return true;
}
