#include "QRXConfinedPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

#include <cstdlib>
#include <memory>
#include <vector>

#include "QRXEnvironment.h"
#include "QRXOSInternal.h"

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (isSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// The directory as the system resolves it (the setting itself may hold
// links; it is the administrator's).
std::string resolvedDirectory() {
  // Owned from the start: the copy below may run out of memory.
  std::unique_ptr<char, void (*)(void*)> real(::realpath(qrxConfinementDirectory().c_str(), nullptr), &std::free);
  if (real == nullptr) return std::string();
  std::string result = real.get();
  if (result.back() != '/') result += '/';
  return result;
}

// The components of name below the resolved base; false when refused.
bool confinedParts(const std::string& base, const std::string& name, std::vector<std::string>& parts) {
  if (base.empty() || name.empty()) return false;
  std::string relative = name;
  if (isSeparator(name[0])) {
    // An absolute name must lie inside the directory.
    std::string normal = "/";
    for (const std::string& c : components(name)) normal += c + "/";
    if (normal.compare(0, base.size(), base) != 0) return false;
    relative = normal.substr(base.size());
  }
  parts.clear();
  for (const std::string& c : components(relative)) {
    if (c == "..") return false;
    if (c != ".") parts.push_back(c);
  }
  return true;
}

// Whether every user may make names in the directory fd.
bool everyoneWrites(int fd) {
  struct stat st;
  return ::fstat(fd, &st) != 0 || (st.st_mode & S_IWOTH) != 0;
}

// Walks down the directories parts[0, count) from base, one at a time,
// never following a link; the last directory's descriptor or -1. shared,
// when given, tells whether any directory on the way, base included, is one
// every user may write to.
int walkDown(const std::string& base, const std::vector<std::string>& parts, size_t count,
             bool* shared = nullptr) {
  int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (shared != nullptr) *shared = dir >= 0 && everyoneWrites(dir);
  for (size_t i = 0; dir >= 0 && i < count; ++i) {
    const int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    dir = next;
    if (shared != nullptr && dir >= 0 && everyoneWrites(dir)) *shared = true;
  }
  return dir;
}

}  // namespace

std::string qrxConfinementDirectory() {
  std::string result;
  if (!qrxGetEnvironment(qrxpath::kFileDirVar, result) || result.empty())
    qrxGetEnvironment("TMPDIR", result);
  if (result.empty()) result = "/tmp/";
  if (!isSeparator(result.back())) result += '/';
  return result;
}

int qrxOpenConfined(const std::string& name, int flags, int64_t* foreignOwner) {
  if (foreignOwner != nullptr) *foreignOwner = -1;
  const std::string base = resolvedDirectory();
  std::vector<std::string> parts;
  if (!confinedParts(base, name, parts) || parts.empty()) return -1;
  bool shared = false;
  const int dir = walkDown(base, parts, parts.size() - 1, &shared);
  if (dir < 0) return -1;
  // Without blocking, so that a FIFO or a device cannot hold the caller;
  // anything but a regular file is refused. A file is emptied only once it
  // is known to be taken.
  const bool truncate = (flags & O_TRUNC) != 0;
  const int fd = ::openat(dir, parts.back().c_str(),
                          (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  ::close(dir);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  // Where every user may make names, a file of another user (root aside)
  // may have been put there for us to take.
  if (shared && st.st_uid != ::geteuid() && st.st_uid != 0) {
    ::close(fd);
    if (foreignOwner != nullptr) *foreignOwner = static_cast<int64_t>(st.st_uid);
    errno = EPERM;
    return -1;
  }
  if (truncate && qrxos::truncateOrClose(fd) < 0) return -1;
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string qrxConfinedDirectory(const std::string& name) {
  const std::string base = resolvedDirectory();
  std::vector<std::string> parts;
  if (!confinedParts(base, name, parts)) return std::string();
  const int dir = walkDown(base, parts, parts.size());
  if (dir < 0) return std::string();
  ::close(dir);
  std::string resolved = base;
  for (const std::string& p : parts) resolved += p + "/";
  return resolved;
}

bool qrxReplaceConfined(const std::string& name, const std::function<bool(int fd)>& write) {
  const std::string base = resolvedDirectory();
  std::vector<std::string> parts;
  if (!confinedParts(base, name, parts) || parts.empty()) return false;
  const int dir = walkDown(base, parts, parts.size() - 1);
  if (dir < 0) return false;
  const std::string& leaf = parts.back();
  struct stat old;
  mode_t mode = 0600;
  if (::fstatat(dir, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(old.st_mode)) {
      ::close(dir);
      errno = EINVAL;
      return false;
    }
    mode = old.st_mode & 07777;
  }
  // A name of our own beside the file, made exclusively.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    uint64_t r = 0;
    if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r)) break;
    temporary = "." + leaf + "." + std::to_string(r % 1000000000ULL) + ".tmp";
    fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    ::close(dir);
    return false;
  }
  bool ok = write(fd) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::renameat(dir, temporary.c_str(), dir, leaf.c_str()) == 0;
  if (!ok) {
    const int saved = errno;
    ::unlinkat(dir, temporary.c_str(), 0);
    errno = saved;
  }
  ::close(dir);
  return ok;
}
