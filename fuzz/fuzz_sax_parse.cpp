// Fuzz target: the SAX parse driver (QRXXMLElement::parseString) over
// arbitrary bytes, into the hand-written test vocabulary with reference
// tracking on, followed by the dangling-reference check, both listings and
// the escape round trip of every key that was read.
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "../tests/kernel/xml/test_element_vocabulary.h"
#include "QRXString.h"

using testvocab::TestElement;

namespace {

bool setUp() {
  QRXString::setDefaultConverter("UTF-8");
  return true;
}

// Escaping must never change what a value reads back as.
void checkKeys(const TestElement& e, int depth) {
  if (depth > 2000) return;
  const QRXString decoded = QRXXMLElement::convertFromESCAPE(e.key);
  if (!(QRXXMLElement::convertFromESCAPE(QRXXMLElement::convertToESCAPE(decoded)) == decoded))
    __builtin_trap();
  for (const auto& c : e.children) checkKeys(*c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  if (size < 1 || size > UINT32_MAX) return 0;
  // The first byte chooses the tree's settings; the rest is the document.
  const uint8_t mode = data[0];
  TestElement root(testvocab::kDoc);
  QRXXMLTreeInfrastructure& tree = root.openTreeInfrastructure();
  if (mode & 1) tree.activateReferenceTracking();
  if (mode & 2) {
    tree.hideAll();
    tree.activateElement(testvocab::kDoc);
    tree.activateElement(testvocab::kFieldRef);
    tree.activateElement(mode & 4 ? testvocab::kBlob : testvocab::kDataField);
  }
  const QRXString text(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1));
  const short rc = root.parseString(text);
  if (rc < -2 || rc > 1) __builtin_trap();
  if (root.parser().getCurrentElement() != &root) __builtin_trap();
  // A second parse into the same tree adds to it.
  if (mode & 8) root.parseString(text);
  root.hasDanglingReferences();
  std::ostringstream listing;
  root.listAllReferences(listing, 1);
  checkKeys(root, 0);
  return 0;
}
