// Fuzz target: whole documents parsed into the DataMining object model, then
// checked, searched for dangling references and written. What the system
// writes must read back (status 0) and write the same text again; a copy of
// the root writes the same text; a second parse of the input into the used
// root writes what the first one did (the root is emptied before a parse).
//
// Matrix elements are the one exception to "the same text": a matrix that
// its reader found invalid is written as far as it was read, and reads back
// as a valid matrix of another form. Their texts are compared once the
// written text has been read back a second time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "QRXString.h"
#include "qrxgDataMining.h"

namespace {

using qrxgDataMining::QRXGDataMining;

bool setUp() {
  QRXString::setDefaultConverter("UTF-8");
  return true;
}

void prepare(QRXGDataMining& root, uint8_t mode) {
  if (mode & 1) root.activateReferenceTracking();
  if (mode & 2) {
    root.hideAll();
    for (uint32_t id = 0; id < 128; id += 1 + (mode >> 3)) root.activateElement(id);
  }
}

QRXString written(const QRXGDataMining& root, uint8_t mode) {
  QRXString text;
  root.buildXML(text, (mode & 4) ? 1 : -1);
  return text;
}

// The text without its Matrix elements (no "<" stands in written values).
std::string withoutMatrices(const QRXString& text) {
  const std::string all(text.c_str(), text.length());
  std::string out;
  size_t from = 0;
  for (;;) {
    const size_t at = all.find("<Matrix", from);
    if (at == std::string::npos) break;
    out.append(all, from, at - from);
    const size_t tagEnd = all.find('>', at);
    if (tagEnd == std::string::npos) return out;
    if (all[tagEnd - 1] == '/') {
      from = tagEnd + 1;
      continue;
    }
    const size_t end = all.find("</Matrix>", tagEnd);
    if (end == std::string::npos) return out;
    from = end + 9;
  }
  out.append(all, from, std::string::npos);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  if (size < 1 || size > UINT32_MAX) return 0;
  // The first byte chooses reference tracking, selective parsing and the
  // layout of the written text.
  const uint8_t mode = data[0];
  const QRXString text(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1));
  QRXGDataMining root;
  prepare(root, mode);
  root.parseString(text);
  root.hasDanglingReferences();
  root.compliesToDTD();
  root.hasDanglingReferences();
  const QRXString first = written(root, mode);

  // The written document reads back and writes the same text. (Hidden
  // elements are not written, so the second tree hides the same ids.)
  if (first.length() != 0) {
    QRXGDataMining back;
    prepare(back, mode);
    if (back.parseString(first) != 0) __builtin_trap();
    const QRXString second = written(back, mode);
    if (withoutMatrices(second) != withoutMatrices(first)) __builtin_trap();
    QRXGDataMining again;
    prepare(again, mode);
    if (again.parseString(second) != 0) __builtin_trap();
    if (!(written(again, mode) == second)) __builtin_trap();
  }

  QRXGDataMining copy(root);
  if (!(written(copy, mode) == first)) __builtin_trap();

  root.parseString(text);
  if (!(written(root, mode) == first)) __builtin_trap();
  return 0;
}
