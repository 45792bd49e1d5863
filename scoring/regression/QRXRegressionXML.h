// Small helpers of the regression PMML readers and writers: the document's
// elements by tag name, children by name, attributes by ASCII name, reals
// with 16 significant digits in neutral notation, and the kernel's messages.
#ifndef QRX_REGRESSION_XML_H
#define QRX_REGRESSION_XML_H

#include <cstdint>

#include "QRXDOMDocument.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXString.h"
#include "QRXUXMLostream.h"

// Message numbers of the regression code (component kernel).
enum QRX_RegressionMessage : int32_t {
  QRX_REG_MSG_NO_MEMORY = 7219,
  QRX_REG_MSG_MISSING = 7500,
  QRX_REG_MSG_FILE_OPEN = 7501,
  QRX_REG_MSG_FILE_WRITE = 7502,
  QRX_REG_MSG_INTERNAL = 7505,
  QRX_REG_MSG_PARSE = 7507,
  QRX_REG_MSG_VERSION = 7508,
  QRX_REG_MSG_VALUE = 7510,
  QRX_REG_MSG_NOT_POLYNOMIAL = 7511,
  QRX_REG_MSG_NOT_LOGISTIC = 7512,
  QRX_REG_MSG_SAS_MODE = 7513,
  QRX_REG_MSG_NOT_FINITE = 7514,
  QRX_REG_MSG_UNKNOWN_FIELD = 7515  // {0}: the element, {1}: the field it names
};

inline short qrxRegError(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, a1, a2);
}

namespace qrxreg {

typedef xercesc::DOMElement DOMElement;
typedef xercesc::DOMNodeList DOMNodeList;

// Every element of that name in the whole document, in document order.
inline DOMNodeList* allElements(const QRXDOMDocument& doc, const char* name) {
  xercesc::DOMDocument* d = doc.getDOMDocument();
  return d != nullptr ? d->getElementsByTagName(doc.QRXStringToDOMString(QRXString(name)))
                      : nullptr;
}

inline XMLSize_t countOf(const DOMNodeList* list) {
  return list != nullptr ? list->getLength() : 0;
}

inline DOMElement* itemOf(const DOMNodeList* list, XMLSize_t i) {
  return QRXDOMDocument::castElement(list->item(i));
}

// The only element of that name in the document, else null.
inline DOMElement* onlyElement(const QRXDOMDocument& doc, const char* name) {
  DOMNodeList* list = allElements(doc, name);
  return countOf(list) == 1 ? itemOf(list, 0) : nullptr;
}

inline DOMElement* firstChild(const QRXDOMDocument& doc, const DOMElement* parent,
                              const char* name) {
  DOMElement* out = nullptr;
  if (parent == nullptr || doc.getFirstElementChildWithName(parent, QRXString(name), out) < 0)
    return nullptr;
  return out;
}

inline DOMElement* nextSibling(const QRXDOMDocument& doc, const DOMElement* element,
                               const char* name) {
  DOMElement* out = nullptr;
  if (doc.getNextElementSiblingWithName(element, QRXString(name), out) < 0) return nullptr;
  return out;
}

inline bool attr(const QRXDOMDocument& doc, const DOMElement* e, const char* name,
                 QRXString& value) {
  return doc.getAttributeValue(e, name, value) >= 0;
}

inline bool attr(const QRXDOMDocument& doc, const DOMElement* e, const char* name,
                 double& value) {
  return doc.getAttributeValue(e, name, value) >= 0;
}

inline bool attr(const QRXDOMDocument& doc, const DOMElement* e, const char* name,
                 int32_t& value) {
  return doc.getAttributeValue(e, name, value) >= 0;
}

// The element's text with the blanks at both ends removed; empty when it
// has no content.
inline QRXString trimmedContent(const QRXDOMDocument& doc, const DOMElement* e) {
  QRXString text;
  if (doc.getContent(e, text) < 0) return QRXString();
  text.stripBlanks();
  return text;
}

// Neutral text of v with 16 significant digits. Requires: out holds 40 bytes.
inline const char* realText(double v, char* out) {
  if (!qrxRealToStringC(v, 16, 39, out)) out[0] = '\0';
  return out;
}

inline void writeReal(QRXUXMLostream& xml, const char* name, double v) {
  char text[40];
  xml.writeAttr(name, realText(v, text), 0);
}

}  // namespace qrxreg

#endif
