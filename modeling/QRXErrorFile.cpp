#include "QRXErrorFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QRXDMError.h"
#include "QRXEnvironment.h"
#include "QRXOSInternal.h"

namespace {

std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool isNumber(const std::string& w) {
  size_t i = (!w.empty() && w[0] == '-') ? 1 : 0;
  if (i == w.size()) return false;
  for (; i < w.size(); ++i)
    if (w[i] < '0' || w[i] > '9') return false;
  return true;
}

// The leading integer of a word ("1103:" gives 1103); 0 without one.
int32_t leadingNumber(const std::string& w) {
  return static_cast<int32_t>(std::strtol(w.c_str(), nullptr, 10));
}

std::string join(const std::vector<std::string>& w, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) s += (i > from ? " " : "") + w[i];
  return s;
}

// Locales write a narrow no-break space before AM and PM; it parts words.
std::string plainBlanks(std::string s) {
  const std::string narrow = "\xE2\x80\xAF";
  for (size_t p = s.find(narrow); p != std::string::npos; p = s.find(narrow, p))
    s.replace(p, narrow.size(), " ");
  return s;
}

// The header's time stamp (the words before "TID:") split into date and
// time: two words are the date and the time; a longer stamp (an English
// one, "Dec 24, 2003, 10:00:00 AM") has its time from the first word with a
// colon on. A comma that ends the date belongs to neither.
void splitStamp(const std::vector<std::string>& stamp, std::string& date, std::string& time) {
  size_t t = 1;
  if (stamp.size() > 2) {
    for (size_t i = 1; i < stamp.size(); ++i)
      if (stamp[i].find(':') != std::string::npos) {
        t = i;
        break;
      }
  }
  date = join(stamp, 0, std::min(t, stamp.size()));
  time = t < stamp.size() ? join(stamp, t, stamp.size()) : std::string();
  while (!date.empty() && date.back() == ',') date.pop_back();
}

// The lines of a file, without line ends; none when it cannot be read.
std::vector<std::string> readFile(const std::string& name) {
  std::vector<std::string> lines;
  const int fd = qrxos::openOwnFile(name.c_str(), O_RDWR | O_APPEND);
  if (fd < 0) return lines;
  std::string all;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(all.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Whether the writer takes the file, found without making it: a file it can
// append to, or a missing one in a folder where it could be made (and then
// holds nothing yet). Reading never creates the log.
bool writerTakes(const char* name) {
  const int fd = qrxos::openOwnFile(name, O_WRONLY | O_APPEND);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != ENOENT) return false;
  const std::string path(name);
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

QRXErrorFile::QRXErrorFile() : mvPosition(-1), mvCount(0) {}

std::string QRXErrorFile::fileName() {
  std::string fromEnv;
  if (qrxGetEnvironment(qrxdmerror::kErrorFileVar, fromEnv) && !fromEnv.empty()) {
    // "NONE" asks the writer for no file at all.
    if (fromEnv == "NONE") return std::string();
    if (writerTakes(fromEnv.c_str())) return fromEnv;
  }
  return qrxDefaultErrorFile();
}

bool QRXErrorFile::isHeader(const std::string& line) {
  if (line.find("TID:") == std::string::npos) return false;
  const std::vector<std::string> w = words(line);
  for (size_t i = 0; i + 1 < w.size(); ++i)
    if (w[i] == "TID:" && isNumber(w[i + 1])) return true;
  return false;
}

void QRXErrorFile::readLines(int32_t n) {
  mvLines.clear();
  mvHeaders.clear();
  mvCount = 0;
  mvPosition = -1;
  const std::string name = fileName();
  if (!name.empty()) mvLines = readFile(name);
  if (mvLines.empty()) return;
  // The line after a header is its message, whatever it holds.
  mvHeaders.resize(mvLines.size());
  for (size_t i = 0; i < mvLines.size(); ++i)
    mvHeaders[i] = isHeader(mvLines[i]) && !(i > 0 && mvHeaders[i - 1]);
  int64_t p = static_cast<int64_t>(mvLines.size());
  int32_t seen = 0;
  while (p > 0) {
    --p;
    if (mvHeaders[static_cast<size_t>(p)] && n >= 0 && ++seen == n) break;
  }
  mvPosition = p;
}

int QRXErrorFile::getError(QRXString& date, QRXString& time, QRXString& type, QRXString& message,
                           int32_t* threadId, int32_t* event) {
  const int64_t end = static_cast<int64_t>(mvLines.size());
  if (mvPosition < 0 || mvPosition >= end) return 0;
  while (mvPosition < end && !mvHeaders[static_cast<size_t>(mvPosition)]) ++mvPosition;
  if (mvPosition >= end) return 0;

  const std::vector<std::string> w = words(plainBlanks(mvLines[static_cast<size_t>(mvPosition)]));
  size_t tid = 0;
  while (w[tid] != "TID:" || !isNumber(w[tid + 1])) ++tid;
  std::string d, t;
  splitStamp(std::vector<std::string>(w.begin(), w.begin() + static_cast<ptrdiff_t>(tid)), d, t);

  ++mvPosition;
  if (mvPosition >= end) return 0;
  const std::string& first = mvLines[static_cast<size_t>(mvPosition)];
  const std::vector<std::string> m = words(first);
  std::string text = first;
  for (++mvPosition; mvPosition < end && !mvHeaders[static_cast<size_t>(mvPosition)];
       ++mvPosition)
    text += mvLines[static_cast<size_t>(mvPosition)];

  date = QRXString(d.c_str());
  time = QRXString(t.c_str());
  type = QRXString(m.empty() ? "" : m[0].c_str());
  message = QRXString(text.data(), static_cast<uint32_t>(text.size()));
  *threadId = leadingNumber(w[tid + 1]);
  *event = m.size() > 1 ? leadingNumber(m[1]) : 0;
  ++mvCount;
  return 1;
}

void writeErrors(int32_t n) {
  try {
    QRXErrorFile file;
    file.readLines(n);
    QRXString date, time, type, message;
    int32_t tid = 0, event = 0;
    while (file.getError(date, time, type, message, &tid, &event) == 1) {
      std::printf("sDate: %s\nsTime: %s\nsType: %s\ntid %d\nevent %d\n%s\n", date.c_str(),
                  time.c_str(), type.c_str(), static_cast<int>(tid), static_cast<int>(event),
                  message.c_str());
    }
    std::fflush(stdout);
  } catch (...) {
    // Out of memory while reading a log: nothing more is written.
  }
}
