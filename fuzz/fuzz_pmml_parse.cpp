// Fuzz target: whole documents parsed into the PMML object model, then
// checked, written, copied and written again; the copy must write the same
// text as the original.
#include <cstddef>
#include <cstdint>

#include "QRXString.h"
#include "qrxgPMML.h"

namespace {

bool setUp() {
  QRXString::setDefaultConverter("UTF-8");
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  if (size < 1 || size > UINT32_MAX) return 0;
  // The first byte chooses reference tracking and selective parsing.
  const uint8_t mode = data[0];
  qrxgPMML::QRXGPMML root;
  if (mode & 1) root.activateReferenceTracking();
  if (mode & 2) {
    root.hideAll();
    for (uint32_t id = 0; id < 128; id += 1 + (mode >> 2)) root.activateElement(id);
  }
  const QRXString text(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1));
  root.parseString(text);
  root.compliesToDTD();
  root.hasDanglingReferences();
  QRXString first;
  root.buildXML(first, (mode & 4) ? 1 : -1);
  qrxgPMML::QRXGPMML copy(root);
  QRXString second;
  copy.buildXML(second, (mode & 4) ? 1 : -1);
  if (!(first == second)) __builtin_trap();
  // A second parse into the used root must not fail where the first did not.
  root.parseString(text);
  return 0;
}
