// QRXParser: the SAX driver that reads a document into a tree of elements.
//
// A SAX2 reader of the XML parser library scans the text and calls this
// handler, which keeps the element being filled (the current element) and
// hands it every start tag and every run of character data. The element
// decides everything else; the parser keeps the nesting in step and skips
// subtrees that the elements do not want.
//
// The protocol of an element's startElement (the parser relies on it):
//  1. Its own tag while its start-tag bit (flag bit 18) is clear: set the
//     bit, read the attributes (unknown ones: setElemWithUnknownContent).
//  2. A known child tag whose id is not hidden: create the child, bind it
//     with setTreeInfoAndParentElement, setEntryElement(child), call the
//     child's startElement with the same arguments, push(child).
//  3. A second tag of a child that may occur once: record error code 1
//     with the own id (setDTDCompliance) and return.
//  4. Anything else: startIgnoredContentCounter().
//  5. An element that hands its subtree to an embedded reader calls
//     setExternalMode() and then receives every start tag and text below it.
//
// Character data of one run between two tags reaches the current element in
// one call, whatever pieces the reader delivers it in.
//
// The reader refuses entity declarations and a NUL before the end of the
// text, and ends the parse as an error beyond 1000 nested elements. An
// external DTD is never read: the document parses as if it named none, and
// a reference to an entity only that DTD could declare is dropped. No exception of the reader, nor a shortage of memory, leaves a
// parse entry point.
//
// Thread safety: one parser belongs to its tree's thread; different trees
// may be parsed on different threads at once.
#ifndef QRX_XML_PARSER_H
#define QRX_XML_PARSER_H

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <stack>
#include <string>

#include <xercesc/sax2/DefaultHandler.hpp>

#include "QRXDMemData.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXXMLElement;

XERCES_CPP_NAMESPACE_BEGIN
class SAX2XMLReader;
class SecurityManager;
XERCES_CPP_NAMESPACE_END

// Sets a SAX2 reader up as every scan of ours reads: no validation,
// namespaces or schema, no external DTD read, no default entity
// resolution, and the limits of security, which must outlive the parse.
QRX_EXPORT void qrxSetPlainReading(XERCES_CPP_NAMESPACE::SAX2XMLReader& reader,
                                   XERCES_CPP_NAMESPACE::SecurityManager& security);

class QRX_EXPORT QRXParser : public XERCES_CPP_NAMESPACE::DefaultHandler {
 public:
  // Deepest element nesting a document may have.
  static const int32_t cvMaxNestingDepth = 1000;

  QRXParser();
  ~QRXParser() override;
  QRXParser(const QRXParser&) = delete;
  QRXParser& operator=(const QRXParser&) = delete;

  void push(QRXXMLElement* element) { elementStack.push(element); }
  void pop() {
    if (!elementStack.empty()) elementStack.pop();
  }
  int isEmpty() const { return elementStack.empty(); }
  // The element that receives the next events.
  void setEntryElement(QRXXMLElement& element) { currentElement = &element; }
  QRXXMLElement* getCurrentElement() const { return currentElement; }

  // Withholds the subtree of the start tag just delivered.
  void startIgnoredContentCounter() {
    ignoredDepth = 1;
    passThrough = 0;
  }
  // Hands the subtree of the start tag just delivered, start tags and text,
  // to the current element; its end tag ends that element. Does nothing
  // while a subtree is already being counted.
  void setExternalMode() {
    if (ignoredDepth == 0) {
      ignoredDepth = 1;
      passThrough = 1;
    }
  }

  static void assertXkitInitialization();

  // A short text of the running parse as a string that equal texts met
  // before in this parse share (copy on write keeps the sharing invisible);
  // the parser lets go of them when the parse ends. Attribute values repeat
  // a lot (field names, class labels), and each string of its own costs
  // allocations. The string stays the parser's until its next call.
  const QRXString& sharedText(const char* bytes, uint32_t n);

  // Results as QRXXMLElement::parseString. parseString reads the text's bytes
  // in the thread's default code page, whatever the document declares;
  // parseBuffer reads the bytes in the given encoding (empty: as the
  // document declares).
  short parseString(const QRXString& text);
  short parseBuffer(const QRXDMemData& data, const QRXString& encoding);

  // --- content-handler events -----------------------------------------------
  void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                    const XERCES_CPP_NAMESPACE::Attributes& attributes) override;
  void characters(const XMLCh* text, const XMLSize_t length) override;
  void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
  void endDocument() override;
  // Entity declarations end the parse as an error.
  void internalEntityDecl(const XMLCh* name, const XMLCh* value) override;
  void externalEntityDecl(const XMLCh* name, const XMLCh* publicId,
                          const XMLCh* systemId) override;
  void setDocumentLocator(const XERCES_CPP_NAMESPACE::Locator* const locator) override;

 private:
  friend class QRXXMLElement;
  struct ParseTexts;

  short parse(const char* bytes, uint32_t length, const char* bufferId, const QRXString& encoding,
              const ParseTexts& texts);
  void clearStack() { elementStack = std::stack<QRXXMLElement*, std::deque<QRXXMLElement*>>(); }
  // Hands the buffered character data to the current element.
  void flushText();
  [[noreturn]] void refuseEntityDeclaration();
  // Ends the parse as an error.
  [[noreturn]] void stop(const XMLCh* why) const;

  std::stack<QRXXMLElement*, std::deque<QRXXMLElement*>> elementStack;
  QRXXMLElement* currentElement;
  int ignoredDepth;
  int passThrough;
  int32_t nestingDepth;
  std::u16string pendingText;
  const XERCES_CPP_NAMESPACE::Locator* locator;
  static const uint32_t cvSharedTexts = 64;
  static const uint32_t cvMaxSharedLength = 32;
  QRXString sharedTexts[cvSharedTexts];
  QRXString unsharedText;
};

// Writes a parser-library text transcoded into the local code page; a null
// text writes nothing. For diagnosis.
QRX_EXPORT std::ostream& operator<<(std::ostream& out, const XMLCh* text);

#endif
