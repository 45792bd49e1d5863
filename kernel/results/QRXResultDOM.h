// Small DOM helpers shared by the PMML readers of the results (internal to
// the results folder).
#ifndef QRX_RESULT_DOM_H
#define QRX_RESULT_DOM_H

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "QRXBuffer.h"
#include "QRXDOMDocument.h"
#include "QRXDTreeDOM.h"
#include "QRXKeptElements.h"
#include "QRXMsg.h"
#include "QRXGRuntime.h"
#include "QRXString.h"

namespace qrxresult {

inline bool hasTag(const QRXDOMDocument&, const xercesc::DOMElement* e, const char* tag) {
  return e != nullptr && equalsAscii(e->getTagName(), tag);
}

// The elements of the tag anywhere below e, in document order, as the DOM's
// getElementsByTagName finds them (none for a null element).
inline std::vector<xercesc::DOMElement*> elementsBelow(const QRXDOMDocument&, const xercesc::DOMElement* e,
                                                       const char* tag) {
  std::vector<xercesc::DOMElement*> out;
  if (e == nullptr) return out;
  const bool any = tag[0] == '*' && tag[1] == '\0';
  // The way down is held: asking a node for its parent costs casts.
  std::vector<const xercesc::DOMNode*> parents;
  const xercesc::DOMNode* n = e->getFirstChild();
  while (n != nullptr) {
    if (n->getNodeType() == xercesc::DOMNode::ELEMENT_NODE &&
        (any || equalsAscii(n->getNodeName(), tag))) {
      if (out.capacity() == 0) out.reserve(4);
      out.push_back(QRXDOMDocument::castElement(n));
    }
    if (const xercesc::DOMNode* child = n->getFirstChild()) {
      if (parents.capacity() == 0) parents.reserve(8);  // a PMML document is shallow
      parents.push_back(n);
      n = child;
      continue;
    }
    while (n != nullptr && n->getNextSibling() == nullptr) {
      if (parents.empty()) {
        n = nullptr;
      } else {
        n = parents.back();
        parents.pop_back();
      }
    }
    if (n != nullptr) n = n->getNextSibling();
  }
  return out;
}

// The first element of the tag in the document's tree, as the document's
// getUniqueElementByTagName finds it, with its error 2498 for a second one;
// the name is compared in place rather than converted first.
inline const xercesc::DOMElement* uniqueElementNamed(const QRXDOMDocument& doc, const char* tag) {
  const xercesc::DOMElement* root = doc.getDOMDocumentElement();
  if (root == nullptr) return nullptr;
  const std::vector<xercesc::DOMElement*> below = elementsBelow(doc, root, tag);
  const bool isRoot = equalsAscii(root->getTagName(), tag);
  if (below.size() + (isRoot ? 1 : 0) > 1) QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2498, tag);
  return isRoot ? root : below.empty() ? nullptr : below[0];
}

inline xercesc::DOMElement* firstChild(const QRXDOMDocument& doc, const xercesc::DOMElement* e) {
  xercesc::DOMElement* c = nullptr;
  return e != nullptr && doc.getFirstElementChild(e, c) >= 0 ? c : nullptr;
}

inline xercesc::DOMElement* firstChildNamed(const QRXDOMDocument&, const xercesc::DOMElement* e, const char* tag) {
  if (e == nullptr) return nullptr;
  xercesc::DOMElement* c = e->getFirstElementChild();
  while (c != nullptr && !equalsAscii(c->getTagName(), tag)) c = QRXDOMDocument::nextElementSibling(c);
  return c;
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

// The next sibling element with that tag, or null.
inline xercesc::DOMElement* nextSiblingNamed(const xercesc::DOMElement* e, const char* tag) {
  if (e == nullptr) return nullptr;
  xercesc::DOMElement* c = QRXDOMDocument::nextElementSibling(e);
  while (c != nullptr && !equalsAscii(c->getTagName(), tag)) c = QRXDOMDocument::nextElementSibling(c);
  return c;
}

inline xercesc::DOMElement* nextSibling(const QRXDOMDocument& doc, const xercesc::DOMElement* e) {
  xercesc::DOMElement* c = nullptr;
  return e != nullptr && doc.getNextElementSibling(e, c) >= 0 ? c : nullptr;
}

// The start tag of the name and the count attributes that at(i) gives as
// name and value.
template <class At>
std::string startTag(const XMLCh* name, size_t count, At at) {
  const size_t bound = static_cast<size_t>(QRXBuffer::cvQuotedBytes);
  std::string tag = "<" + std::string(qrxg::attributeText(name).c_str());
  for (size_t i = 0; i < count && tag.size() <= bound; ++i) {
    const XMLCh* attribute = nullptr;
    const XMLCh* text = nullptr;
    at(i, attribute, text);
    tag += " " + std::string(qrxg::attributeText(attribute).c_str()) + "=\"";
    const QRXString value = qrxg::attributeText(text);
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

// The element's start tag as the document has it (attributes in the DOM's
// order, values escaped), for a message that must show what was found in
// place of what is missing; at most the quoted bytes of a message.
inline std::string foundTag(const xercesc::DOMElement* e) {
  if (e == nullptr) return std::string();
  const xercesc::DOMNamedNodeMap* attributes = e->getAttributes();
  return startTag(e->getTagName(), attributes != nullptr ? attributes->getLength() : 0,
                  [&](size_t i, const XMLCh*& name, const XMLCh*& value) {
                    const xercesc::DOMNode* a = attributes->item(i);
                    name = a->getNodeName();
                    value = a->getNodeValue();
                  });
}

// The same of a kept element or a DOM one. A kept element holds its
// attributes in document order; the DOM's map holds them by name.
inline std::string foundTag(const TreeElement& e) {
  const QRXKeptElement* k = e.kept();
  if (k == nullptr) return foundTag(QRXDOMDocument::castElement(e.dom()));
  std::vector<uint32_t> order(k->attributeCount);
  for (uint32_t i = 0; i < k->attributeCount; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [k](uint32_t a, uint32_t b) {
    return xercesc::XMLString::compareString(k->attributes[2 * a], k->attributes[2 * b]) < 0;
  });
  return startTag(k->name, k->attributeCount, [&](size_t i, const XMLCh*& name, const XMLCh*& value) {
    name = k->attributes[2 * order[i]];
    value = k->attributes[2 * order[i] + 1];
  });
}

}  // namespace qrxresult

#endif
