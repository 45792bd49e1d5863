// Reads a text file in the console's code page and shows, line by line, how
// the kernel's text type sees it: bytes, characters, words, the upper-case
// form and the round trip through another code page.
//
//   qrxdemo <file> [code page number, default 1252]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "QRXCodePage.h"
#include "QRXString.h"

namespace {

constexpr const char* kUsage = "Usage: %s <text file> [code page]\n";

// A code page is a decimal number; 0 when the text is none.
int codePageOf(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *end == '\0' && value > 0 && value < 100000 ? static_cast<int>(value) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 0 ? argv[0] : "qrxdemo";
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::printf(kUsage, name);
    return 0;
  }
  if (argc < 2 || argc > 3 || (argv[1][0] == '-' && argv[1][1] != '\0')) {
    std::fprintf(stderr, kUsage, name);
    return 1;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "Error: cannot open %s\n", argv[1]);
    return 2;
  }
  const int codePage = argc == 3 ? codePageOf(argv[2]) : 1252;
  if (codePage == 0) {
    std::fprintf(stderr, "Error: the code page %s is not a code page number\n", argv[2]);
    return 2;
  }
  UConverter* target = QRXString::createConverter(codePage);
  if (target == nullptr) {
    std::fprintf(stderr, "Error: code page %d is not available\n", codePage);
    return 2;
  }
  std::printf("console code page: %s, target code page: %s\n",
              QRXString::getConverterName(QRXString::getDefaultConverter()).c_str(),
              QRXString::getConverterName(target).c_str());
  QRXString line;
  int lineNo = 0;
  while (getline(in, line), in || !line.empty()) {
    ++lineNo;
    QRXString trimmed(line);
    trimmed.stripBlanks();
    QRXString upper(trimmed);
    upper.toUpper();
    int status = 0;
    QRXString encoded = trimmed.toCodepage(status, target);
    int back = 0;
    QRXString roundTrip = QRXString::fromCodepage(encoded.c_str(), back, target);
    std::printf("%3d: bytes=%u chars=%u words=%u upper=\"%s\" %s=%u bytes, round trip %s\n", lineNo,
                trimmed.length(), trimmed.ulength(), trimmed.numWords(), upper.c_str(),
                QRXString::getConverterName(target).c_str(), encoded.length(),
                status && back && roundTrip == trimmed ? "exact" : "lossy");
    if (!in) break;
  }
  QRXString::deleteConverter(target);
  return 0;
}
