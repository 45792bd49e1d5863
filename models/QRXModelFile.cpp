#include "QRXModelFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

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

std::string configuredDirectory() {
  const char* dir = std::getenv(qrxm::kFileDirVar);
  if (dir == nullptr || *dir == '\0') dir = std::getenv("TMPDIR");
  std::string result = (dir != nullptr && *dir != '\0') ? dir : "/tmp/";
  if (!isSeparator(result.back())) result += '/';
  return result;
}

// The directory as the system resolves it (the setting itself may hold
// links; it is the administrator's).
std::string resolvedDirectory() {
  char* real = ::realpath(configuredDirectory().c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string result = real;
  std::free(real);
  if (result.back() != '/') result += '/';
  return result;
}

int openConfined(const std::string& name, int flags) {
  const std::string base = resolvedDirectory();
  if (base.empty() || name.empty()) return -1;
  std::string relative = name;
  if (isSeparator(name[0])) {
    // An absolute name must lie inside the directory.
    std::string normal = "/";
    for (const std::string& c : components(name)) normal += c + "/";
    if (normal.compare(0, base.size(), base) != 0) return -1;
    relative = normal.substr(base.size());
  }
  const std::vector<std::string> parts = components(relative);
  if (parts.empty()) return -1;
  for (const std::string& c : parts)
    if (c == "..") return -1;
  // Walk down one component at a time, never following a link.
  int dir = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return -1;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parts[i] == ".") continue;
    const int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    if (next < 0) return -1;
    dir = next;
  }
  const int fd = ::openat(dir, parts.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
  ::close(dir);
  return fd;
}

}  // namespace

QRXString qrxModelFileDirectory() { return QRXString(configuredDirectory().c_str()); }

int qrxOpenModelFile(const QRXString& fileName, QRXCallType callType, int forWriting) {
  const int flags = forWriting ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  const std::string name(fileName.c_str(), fileName.length());
  if (callType == QRX_CALL_UDF || callType == QRX_CALL_ORACLE) return openConfined(name, flags);
  if (name.empty()) return -1;
  return ::open(name.c_str(), flags | O_CLOEXEC, 0600);
}
