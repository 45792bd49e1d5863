// Small DOM helpers shared by the PMML readers of the results (internal to
// the results folder).
#ifndef QRX_RESULT_DOM_H
#define QRX_RESULT_DOM_H

#include <vector>

#include "QRXDOMDocument.h"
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

inline xercesc::DOMElement* nextSibling(const QRXDOMDocument& doc, const xercesc::DOMElement* e) {
  xercesc::DOMElement* c = nullptr;
  return e != nullptr && doc.getNextElementSibling(e, c) >= 0 ? c : nullptr;
}

}  // namespace qrxresult

#endif
