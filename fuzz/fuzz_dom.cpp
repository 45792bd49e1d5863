// Fuzz target: QRXDOMDocument::parseDocument over arbitrary bytes, read as
// the parser detects them, as UTF-16BE and with validation, and then every
// reading operation over what parsed.
#include <cstddef>
#include <cstdint>

#include "QRXDOMDocument.h"
#include "QRXMsg.h"

namespace {

// Elements looked at per document: enough to reach every reader, bounded so
// that one input stays fast.
const XMLSize_t kMaxElements = 256;

bool setUp() {
  QRXString::setDefaultConverter("UTF-8");
  UConverter* conv = QRXString::createConverter("UTF-8");
  // Messages are raised and formatted, but written nowhere.
  QRXMsg::init(QRX_CALL_PROGRAM, "fuzz", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv,
               nullptr);
  QRXString::deleteConverter(conv);
  return true;
}

// The caller owns the array that comes back through the pointer. It starts null, so the delete is
// harmless when no array is handed out.
template <class T>
void readArray(const QRXDOMDocument& doc, const xercesc::DOMNode* e, T init) {
  QRXArray<T>* a = nullptr;
  doc.getContentArray(e, a, init);
  delete a;
}

// Strings need their own reader because the array holds raw char pointers: each one is released
// with delete[] before the array itself, which readArray would not do.
void readStrings(const QRXDOMDocument& doc, const xercesc::DOMNode* e) {
  QRXArray<char*>* a = nullptr;
  doc.getContentArray(e, a, nullptr);
  if (a != nullptr) {
    for (int32_t i = 0; i < a->size(); ++i) delete[](*a)[i];
    delete a;
  }
}

void readAll(const QRXDOMDocument& doc) {
  xercesc::DOMElement* root = doc.getDOMDocumentElement();
  if (root == nullptr) return;
  xercesc::DOMNodeList* all = nullptr;
  doc.getElementsByTagName(root, "*", all);
  // A null list counts as zero elements, so the loop is skipped but the document-level calls after
  // it still run.
  const XMLSize_t n = all == nullptr ? 0 : all->getLength();
  for (XMLSize_t i = 0; i < n && i < kMaxElements; ++i) {
    const xercesc::DOMNode* e = all->item(i);
    readArray<int32_t>(doc, e, 0);
    readArray<double>(doc, e, 0.0);
    readArray<QRXString>(doc, e, QRXString());
    readStrings(doc, e);
    int32_t l = 0;
    double d = 0;
    QRXString s;
    // The same content is read as integer, real and string whatever it holds, so text such as
    // "abc" also goes through the numeric conversions.
    doc.getContent(e, l);
    doc.getContent(e, d);
    doc.getContent(e, s);
    doc.getAttributeValue(e, "n", l);
    doc.getAttributeValue(e, "value", d);
    QRXArray<QRXString>* values = nullptr;
    doc.getAttributeNames(e, values);
    delete values;
    xercesc::DOMElement* parent = nullptr;
    doc.getParentElement(e, parent);
  }
  doc.getUniqueElementByTagName(doc.DOMStringToQRXString(root->getTagName()));
  QRXDOMDocument copy = doc;
  delete[] getnewV6Section(copy);
  QRXString out;
  doc.writeIntoString(out, *QRXString::getDefaultConverter());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  // The length is passed on as 32 bits; a larger size would be cut by the cast.
  if (size > UINT32_MAX) return 0;
  const QRXDMemData text(data, static_cast<uint32_t>(size), "fuzz");
  const struct {
    int utf16BE;
    int validate;
  } modes[] = {{0, 0}, {1, 0}, {0, 1}};
  // Only the first mode that parses with a non-negative code is walked by readAll. If {0, 0} fails
  // and {1, 0} succeeds, the second document is walked and {0, 1} is only parsed.
  bool read = false;
  for (const auto& m : modes) {
    QRXLangContext ctx;
    ctx.utf16BE = m.utf16BE;
    QRXDOMDocument doc;
    const short rc = QRXDOMDocument::parseDocument(text, m.validate, &ctx, doc);
    if (rc >= 0 && !read) {
      readAll(doc);
      read = true;
    }
    QRXMsg::resetMessage();
  }
  return 0;
}
