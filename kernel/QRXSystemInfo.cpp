/*
 * Appends a plain-text report on the machine to the file named when the object is made.
 * writeAllInfo first checks that the file opens, then writes the sections in turn, gathering facts
 * from system calls, the password database and files under /etc and /proc. No descriptor is kept
 * between lines: appendLine opens, writes and closes each time, so the level command can append
 * its own output in the middle and the order still holds.
 */
#include "QRXSystemInfo.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "QRXOSInternal.h"

namespace {

const char kEndOfSection[] = ".";
const char* const kNotAvailable[] = {
    "The level command of the database product is not available, most likely because your",
    "release of the database product predates it, or you have no access to the database at all."};
const char kInternalError[] = "An internal system error happened!";

// O_APPEND puts each write at the current end of the file, whoever wrote last, so that lines from
// here and output of the level command do not overwrite one another. The process's umask narrows
// the mode of a new file.
int openReport(const char* path) {
  return ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
}

// The quoted or plain value of PRETTY_NAME in the distribution's release
// file; empty when there is none.
std::string distributionName() {
  for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
      // A line shorter than the key simply compares unequal. The first match decides, even with an
      // empty value; the second file counts only when the first cannot be read or has no such
      // line.
      if (line.compare(0, 12, "PRETTY_NAME=") != 0) continue;
      std::string value = line.substr(12);
      // The value "Linux 1" with its quotes has 9 characters and keeps the 7 between them. The
      // length test stops a lone quote, which is both first and last, from passing as a pair.
      if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') &&
          value.back() == value[0])
        value = value.substr(1, value.size() - 2);
      return value;
    }
  }
  return std::string();
}

// Rounds down: 4095 bytes give 3Kbytes. After the division even the largest 64-bit count fits the
// signed type.
std::string kilobytes(unsigned long long bytes) {
  return qrxos::decimal(static_cast<int64_t>(bytes / 1024)) + "Kbytes";
}

// The user part of the x86-64 address space (47 bits, less the guard page
// at its top): what a process may map when no limit is set.
const unsigned long long kUserAddressSpace = 0x7FFFFFFFF000ULL;
const size_t kMaxSystemDirectory = 260;

// The address space the process may use: its limit, else all of the user
// part.
unsigned long long addressSpaceLimit() {
  struct rlimit limit;
  // A limit above the user part is treated like no limit, since the process could not map that
  // much anyway.
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      limit.rlim_cur < kUserAddressSpace)
    return limit.rlim_cur;
  return kUserAddressSpace;
}

// The bytes the process has mapped; 0 when they cannot be read.
unsigned long long addressSpaceInUse(long pageSize) {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0;
  // The first number in statm is the total mapped size, counted in pages.
  if (!(statm >> pages) || pageSize <= 0) return 0;
  return pages * static_cast<unsigned long long>(pageSize);
}

}  // namespace

bool QRXSystemInfo::appendLine(const std::string& line) {
  const int fd = openReport(mvReportPath.c_str());
  if (fd < 0) return false;
  const std::string text = line + "\n";
  // The line and its newline go out in one call, so another appender cannot get between them. A
  // short write is reported as failure and not continued.
  const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
  return written == static_cast<ssize_t>(text.size());
}

void QRXSystemInfo::heading(const char* title, size_t hyphens) {
  appendLine(title);
  appendLine(std::string(hyphens, '-'));
}

void QRXSystemInfo::writeAllInfo() {
  // The later steps ignore what appendLine returns, so this trial opening is where an unusable
  // path gets reported. It also creates a missing file.
  const int fd = openReport(mvReportPath.c_str());
  if (fd < 0) {
    std::cerr << "Error opening logfile: " << mvReportPath.c_str() << std::endl;
    return;
  }
  ::close(fd);
  heading("OS Information:", 15);
  writeOSInfo();
  appendLine(kEndOfSection);
  heading("Hardware Information:", 21);
  writeHardwareInfo();
  appendLine(kEndOfSection);
  heading("Tarnex Information:", 16);
  writeTarnexInfo();
  heading("Miscellaneous Information:", 26);
  writeSystemDirectory();
  writeUserID();
  appendLine(kEndOfSection);
}

void QRXSystemInfo::writeOSInfo() {
  struct utsname u;
  if (::uname(&u) != 0) return;
  std::string line = std::string(u.sysname) + " " + u.release + " " + u.version;
  const std::string distribution = distributionName();
  if (!distribution.empty()) line += " (" + distribution + ")";
  appendLine(line);
}

void QRXSystemInfo::writeHardwareInfo() {
  struct utsname u;
  const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long freePages = ::sysconf(_SC_AVPHYS_PAGES);
  appendLine("Number of Processors: " + qrxos::decimal(processors));
  if (::uname(&u) == 0) appendLine(std::string("Processor Type: ") + u.machine);
  appendLine("Page size: " + qrxos::decimal(pageSize));
  // sysconf gives -1 for a value it cannot tell; the memory lines are then left out.
  if (pages > 0 && pageSize > 0) {
    appendLine("Physical memory: " + kilobytes(static_cast<unsigned long long>(pages) * pageSize));
    appendLine("Physical memory free: " +
               kilobytes(static_cast<unsigned long long>(freePages) * pageSize));
  }
  struct sysinfo s;
  if (::sysinfo(&s) == 0) {
    appendLine("Current paging file size: " +
               kilobytes(static_cast<unsigned long long>(s.totalswap) * s.mem_unit));
    appendLine("Current paging file free: " +
               kilobytes(static_cast<unsigned long long>(s.freeswap) * s.mem_unit));
  }
  const unsigned long long limit = addressSpaceLimit();
  const unsigned long long used = addressSpaceInUse(pageSize);
  appendLine("Virtual memory: " + kilobytes(limit));
  // The comparison prevents an unsigned wrap when more is mapped than the limit allows, as after
  // the limit was lowered.
  appendLine("Virtual memory free: " + kilobytes(used < limit ? limit - used : 0));
}

void QRXSystemInfo::writeTarnexInfo() {
  const int fd = openReport(mvReportPath.c_str());
  if (fd < 0) return;
  const qrxos::CommandResult r = qrxos::runCommand({cvLevelCommand}, fd);
  ::close(fd);
  // On success the section holds just what the command wrote; the end line below is added only
  // after one of our own messages.
  if (r.spawnError == 0 && r.exitStatus == 0) return;
  // A program that cannot be found or run counts as missing; a failure to
  // start any program at all is the system's.
  const bool missing = r.spawnError == 0 || r.spawnError == ENOENT || r.spawnError == EACCES ||
                       r.spawnError == ENOEXEC || r.spawnError == ENOTDIR;
  if (missing) {
    for (const char* line : kNotAvailable) appendLine(line);
  } else {
    appendLine(kInternalError);
  }
  appendLine(kEndOfSection);
}

void QRXSystemInfo::writeSystemDirectory() {
  // The directory the C library was loaded from.
  Dl_info info;
  std::string dir;
  if (::dladdr(reinterpret_cast<void*>(&::getpid), &info) != 0 && info.dli_fname != nullptr) {
    dir = info.dli_fname;
    const size_t slash = dir.find_last_of('/');
    // For example, /usr/lib/libc.so.6 becomes /usr/lib.
    dir = slash == std::string::npos ? std::string() : dir.substr(0, slash);
  }
  appendLine("System Directory: " + dir.substr(0, kMaxSystemDirectory));
}

void QRXSystemInfo::writeUserID() {
  const uid_t uid = ::geteuid();
  std::string name;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may have no size to suggest and return -1; the fixed size serves then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd pw;
  struct passwd* found = nullptr;
  // A user without an entry gives 0 with found still null, so both are tested; the numeric id
  // stands in for the name. The strings of pw lie in buffer, hence the copy into name.
  if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    name = found->pw_name;
  else
    name = qrxos::decimal(static_cast<int64_t>(uid));
  appendLine("User Name: " + name);
}
