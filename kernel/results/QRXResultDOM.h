// Small DOM helpers shared by the PMML readers of the results (internal to
// the results folder).
#ifndef QRX_RESULT_DOM_H
#define QRX_RESULT_DOM_H

#include <cstdint>
#include <string>
#include <vector>

#include "QRXBuffer.h"
#include "QRXDOMDocument.h"
#include "QRXGRuntime.h"
#include "QRXString.h"

namespace qrxresult {

inline bool hasTag(const QRXDOMDocument& doc, const xercesc::DOMElement* e, const char* tag) {
  return e != nullptr && doc.elementHasTagName(e, QRXString(tag));
}

// The elements of the tag anywhere below e, in document order (none when
// the search fails). The list is walked once: asking a live list for its
// length between items restarts its walk.
inline std::vector<xercesc::DOMElement*> elementsBelow(const QRXDOMDocument& doc, const xercesc::DOMElement* e,
                                                       const char* tag) {
  std::vector<xercesc::DOMElement*> out;
  xercesc::DOMNodeList* list = nullptr;
  if (e == nullptr || doc.getElementsByTagName(e, QRXString(tag), list) < 0 || list == nullptr) return out;
  const XMLSize_t n = list->getLength();
  out.reserve(n);
  for (XMLSize_t i = 0; i < n; ++i) {
    if (xercesc::DOMElement* x = QRXDOMDocument::castElement(list->item(i))) out.push_back(x);
  }
  return out;
}

inline xercesc::DOMElement* firstChild(const QRXDOMDocument& doc, const xercesc::DOMElement* e) {
  xercesc::DOMElement* c = nullptr;
  return e != nullptr && doc.getFirstElementChild(e, c) >= 0 ? c : nullptr;
}

inline xercesc::DOMElement* firstChildNamed(const QRXDOMDocument& doc, const xercesc::DOMElement* e,
                                            const char* tag) {
  xercesc::DOMElement* c = nullptr;
  return e != nullptr && doc.getFirstElementChildWithName(e, QRXString(tag), c) >= 0 ? c : nullptr;
}

// A frequency attribute, read as a number (a producer may write "12.0").
// A value no 64-bit count holds is taken as unreadable, as text would be.
inline bool countAttribute(const QRXDOMDocument& doc, const xercesc::DOMElement* e, const char* name,
                           int64_t& count) {
  constexpr double kBound = 9223372036854775808.0;  // 2^63
  double x = 0;
  if (doc.getAttributeValue(e, name, x) != 0 || !(x >= -kBound && x < kBound)) return false;
  count = static_cast<int64_t>(x);
  return true;
}

inline xercesc::DOMElement* nextSibling(const QRXDOMDocument& doc, const xercesc::DOMElement* e) {
  xercesc::DOMElement* c = nullptr;
  return e != nullptr && doc.getNextElementSibling(e, c) >= 0 ? c : nullptr;
}

// The element's start tag as the document has it (attributes in the DOM's
// order, values escaped), for a message that must show what was found in
// place of what is missing; at most the quoted bytes of a message.
inline std::string foundTag(const xercesc::DOMElement* e) {
  if (e == nullptr) return std::string();
  const size_t bound = static_cast<size_t>(QRXBuffer::cvQuotedBytes);
  std::string tag = "<" + std::string(qrxg::attributeText(e->getTagName()).c_str());
  const xercesc::DOMNamedNodeMap* attributes = e->getAttributes();
  for (XMLSize_t i = 0; attributes != nullptr && i < attributes->getLength() && tag.size() <= bound; ++i) {
    const xercesc::DOMNode* a = attributes->item(i);
    tag += " " + std::string(qrxg::attributeText(a->getNodeName()).c_str()) + "=\"";
    const QRXString value = qrxg::attributeText(a->getNodeValue());
    for (const char* c = value.c_str(); *c != '\0' && tag.size() <= bound; ++c) {
      if (*c == '&') {
        tag += "&amp;";
      } else if (*c == '<') {
        tag += "&lt;";
      } else if (*c == '"') {
        tag += "&quot;";
      } else {
        tag += *c;
      }
    }
    tag += '"';
  }
  tag += '>';
  return QRXBuffer::quoted(tag.c_str());
}

}  // namespace qrxresult

#endif
