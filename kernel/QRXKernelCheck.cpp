#include "QRXKernelCheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <string>

#include "QRXSystemInfo.h"
#include "QRXUFile.h"

namespace {

// Kept as ints, not as text: the library's own data must not hold the
// marker bytes anywhere but in its real version marker.
const int kStartMarker[3] = {'#', '@', '!'};
const int kEndMarker[3] = {'!', '@', '#'};
const long kMinContent = 10;
const long kMaxContent = 119;

// The marker that covers the step position p: a three-byte marker of
// distinct bytes always has one of its bytes on a step of three, so the
// byte at p tells where it would begin. Null when there is none.
const char* markerAt(const char* begin, const char* end, const char* p, const int* marker) {
  for (int k = 0; k < 3; ++k) {
    if (*p != marker[k]) continue;
    if (p - begin < k) return nullptr;
    const char* m = p - k;
    if (end - m < 3) return nullptr;
    return m[0] == marker[0] && m[1] == marker[1] && m[2] == marker[2] ? m : nullptr;
  }
  return nullptr;
}

}  // namespace

void QRXFileChecker::parseFile() {
  const int64_t size = QRXUFile::getFileSize(mvFilePath);
  if (size < 0) {
    std::cerr << "Could not open file: " << mvFilePath << std::endl;
    return;
  }
  char* buffer = new (std::nothrow) char[static_cast<size_t>(size) + 1];
  if (buffer == nullptr) {
    std::cerr << "Error: Not enough memory" << std::endl;
    return;
  }
  size_t got = 0;
  if (std::FILE* file = std::fopen(mvFilePath, "rb")) {
    got = std::fread(buffer, 1, static_cast<size_t>(size), file);
    std::fclose(file);
  }
  buffer[got] = '\0';
  const char* end = buffer + got;
  for (const char* p = buffer; p < end; p += 3) {
    const char* marker = markerAt(buffer, end, p, kStartMarker);
    if (marker != nullptr && extractVersionString(marker + 3, end) == 0) break;
  }
  delete[] buffer;
}

int QRXFileChecker::extractVersionString(const char* start, const char* end) {
  const char* stop = nullptr;
  for (const char* q = start; q < end && stop == nullptr; q += 3)
    stop = markerAt(start, end, q, kEndMarker);
  if (stop == nullptr) return -1;
  const long length = stop - start;
  if (length < kMinContent || length > kMaxContent) return -2;

  // product, version, level, date; a fourth comma ends the date.
  std::string fields[4];
  int f = 0;
  for (const char* c = start; c < stop; ++c) {
    if (*c == ',') {
      if (f == 3) break;
      ++f;
    } else {
      fields[f] += *c;
    }
  }
  std::FILE* log = std::fopen(mvLogPath, "a");
  if (log == nullptr) {
    std::cerr << "Error opening logfile: " << mvLogPath << std::endl;
    return -3;
  }
  std::fprintf(log, "%s:\t\tproduct=%s, version=%s, level=%s, date=%s\n", mvFilePath,
               fields[0].c_str(), fields[1].c_str(), fields[2].c_str(), fields[3].c_str());
  std::fclose(log);
  return 0;
}

int qrxKernelCheckMain(int argc, char* argv[]) {
  const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
  if (help) {
    std::printf("Usage: %s <file to check> <file of the logfile>\n", argv[0]);
    return 0;
  }
  // "-" names the system report; another word that starts with "-" is an
  // option the program does not know.
  if (argc != 3 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : "";
    std::printf("Error: Wrong number of parameters\nUsage: %s <file to check> <file of the logfile>\n\n",
                program);
    std::fflush(stdout);
    std::exit(1);
  }
  if (std::strcmp(argv[1], "-") == 0) {
    QRXSystemInfo(argv[2]).writeAllInfo();
  } else {
    QRXFileChecker(argv[1], argv[2]).parseFile();
  }
  return 0;
}
