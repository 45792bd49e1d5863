// Line and token reading of the text tree readers (internal to the tree
// classes).
#ifndef QRX_DTREE_TEXT_IO_H
#define QRX_DTREE_TEXT_IO_H

#include <cstdint>
#include <cstdlib>
#include <istream>
#include <string>

#include "QRXDTreeGlobal.h"
#include "QRXString.h"

namespace treetext {

// The next line, at most 1999 characters of it kept (also in the settings'
// line buffer); false at the end of the input.
inline bool readLine(std::istream& in, QRXDTreeGlobal* global, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const size_t keep = QRXDTreeGlobal::cvLineBufferSize - 1;
  if (line.size() > keep) line.resize(keep);
  if (global != nullptr) {
    line.copy(global->lineBuffer, line.size());
    global->lineBuffer[line.size()] = '\0';
  }
  return true;
}

// Tokens of one line, split at any of the separator characters. A missing
// or malformed number clears ok().
class Tokens {
 public:
  Tokens(const std::string& line, const char* separators)
      : mvLine(line), mvSeparators(separators), mvPos(0), mvOk(true) {}

  std::string next() {
    const size_t begin = mvLine.find_first_not_of(mvSeparators, mvPos);
    if (begin == std::string::npos) {
      mvPos = mvLine.size();
      mvOk = false;
      return std::string();
    }
    size_t end = mvLine.find_first_of(mvSeparators, begin);
    if (end == std::string::npos) end = mvLine.size();
    mvPos = end;
    return mvLine.substr(begin, end - begin);
  }
  void skip(int n = 1) {
    for (int i = 0; i < n; ++i) next();
  }
  int32_t nextInt() {
    const std::string t = next();
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (t.empty() || *end != '\0') mvOk = false;
    return static_cast<int32_t>(v);
  }
  double nextReal() {
    const std::string t = next();
    int ok = 0;
    const double v = QRXString(t.c_str()).asRealC(ok);
    if (ok != 1) mvOk = false;
    return v;
  }
  bool ok() const { return mvOk; }

 private:
  std::string mvLine;
  const char* mvSeparators;
  size_t mvPos;
  bool mvOk;
};

}  // namespace treetext

#endif
