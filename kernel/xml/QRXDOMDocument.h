// QRXDOMDocument: the DOM reader of PMML.
//
// A document holds one parsed (or newly created) DOM tree of the XML parser
// library together with the language context it was read with. Copies share
// the tree; it is released with the last copy. Node pointers handed out or
// taken by the operations point into that tree and stay valid while any copy
// of the document lives; they are never owned by the caller. Node lists come
// from the tree and belong to it too.
//
// Names and values cross between QRXString and the tree's UTF-16 strings
// through the context's converter. Operations return 0 on success and -2 on
// failure (getParentElement answers 1 on success); the typed getters report
// nothing, so a missing attribute or a malformed number is known by the
// status alone. Arrays created by the getters are new QRXArray objects that
// the caller deletes (the char* form with its entries, by delete[]).
//
// Parsing refuses entity declarations and a NUL before the end of the
// text, and ends a document nested deeper than 1000 elements with a parse
// error. An external DTD is never read: a document that names one (as PMML
// 1.1 and 2.0 documents name the DMG's) parses as if it named none, and a
// reference to an entity only that DTD could declare is dropped; with
// validation on, such a document fails. A shortage of memory during a parse is reported (1003) and
// answers -2; no exception leaves a parse.
//
// Thread safety: a document is used by one thread at a time, the thread that
// owns its context's converter. Parses on different threads are independent.
#ifndef QRX_DOM_DOCUMENT_H
#define QRX_DOM_DOCUMENT_H

#include <cstdint>
#include <memory>
#include <string>
#include <xercesc/dom/DOM.hpp>

#include "QRXArray.h"
#include "QRXDMemData.h"
#include "QRXLangContext.h"
#include "QRXString.h"
#include "qrxexport.h"

struct QRXKeptElement;
class QRXKeptElements;
class QRXParsedAhead;
struct UConverter;
template <class T>
class QRXDSymmMatrix;
template <class T>
class QRXDNonSymmMatrix;

XERCES_CPP_NAMESPACE_BEGIN
class XMLFormatter;
class ContentHandler;
class ErrorHandler;
XERCES_CPP_NAMESPACE_END

class QRX_EXPORT QRXDOMDocument {
 public:
  typedef xercesc::DOMNode DOMNode;
  typedef xercesc::DOMElement DOMElement;
  typedef xercesc::DOMNodeList DOMNodeList;

  // No tree: the target of parsing and creation.
  QRXDOMDocument();
  QRXDOMDocument(const QRXDOMDocument& other);
  QRXDOMDocument& operator=(const QRXDOMDocument& other);
  ~QRXDOMDocument();

  // --- parsing and writing -------------------------------------------------
  // Parses text. Status 0, 1 (recoverable errors were reported) or -2 (a
  // fatal error, reported as message 2497 with system id, line, column and
  // text). For a status >= 0 out becomes a document over the new tree with
  // the context and the encoding named in the text's declaration; otherwise
  // out is unchanged. validate 1 turns DTD validation on.
  static short parseDocument(const QRXDMemData& text, int validate, const QRXLangContext* context,
                             QRXDOMDocument& out);
  // The same without validation, but the elements named tag whose parent
  // element is named parentTag stay out of the tree, with everything in
  // them: they become the document's kept elements. One parse, its messages
  // and statuses unchanged. A parse made ahead that kept nothing, or kept
  // by some of the rules asked for, may answer it (QRXParseOffer): its
  // readers read kept elements and tree alike.
  static short parseKeeping(const QRXDMemData& text, const QRXLangContext* context, const char* tag,
                            const char* parentTag, QRXDOMDocument& out);
  // The same with several rules: rules are tag, parent tag, tag, parent
  // tag ... and a null; an element is kept when a rule names it and its
  // parent.
  static short parseKeeping(const QRXDMemData& text, const QRXLangContext* context, const char* const* rules,
                            QRXDOMDocument& out);
  // The keeping parse of a UTF-16BE text without buffer id made in the scan
  // of a SAX reader whose handlers ride it (they hear its events as a SAX2
  // reader without namespaces gives them), for a later parse of the same
  // text to take (see QRXParseOffer). Nothing is reported: the parse's
  // messages are held for the parse that takes it, and its refusal (an
  // entity declaration, a NUL) ends its document but not the scan. The
  // handlers' exceptions and a shortage of memory leave the call, as does a
  // start tag of more attributes than an element may have, found before the
  // scan (a SAXParseException). Null when the library cannot be started.
  static std::shared_ptr<QRXParsedAhead> parseAlong(const QRXDMemData& text, const char* tag,
                                                    const char* parentTag, xercesc::ContentHandler& content,
                                                    xercesc::ErrorHandler& errors);
  // The same with parseKeeping's rules. With fieldModels (model element
  // names and a null) the rules for the children of a DataDictionary or a
  // MiningSchema apply only for those models: a schema's below one of them,
  // the dictionary's when the element after it (past transformations,
  // comments and instructions) is one in the text; the other models' readers
  // read those fields from the tree. A later parse takes the parse made
  // ahead by the rules that kept something.
  static std::shared_ptr<QRXParsedAhead> parseAlong(const QRXDMemData& text, const char* const* rules,
                                                    xercesc::ContentHandler& content, xercesc::ErrorHandler& errors,
                                                    const char* const* fieldModels = nullptr);
  // An empty document with one root element; a null context means the
  // thread's default converter and its name as the encoding. 0 or -2 (out
  // unchanged then).
  static short newDocument(const QRXString& rootName, const QRXLangContext* context,
                           QRXDOMDocument& out);
  // The whole document in the converter's encoding, with a declaration
  // naming it. 0, or -2 with out empty (2497 when the encoding is unknown or
  // a character cannot be written; no message for a document without tree).
  short writeIntoString(QRXString& out, UConverter& converter) const;
  // Parses text and writes it again as UTF-16BE into a new[] buffer of
  // outText (the caller deletes it), which keeps the input's buffer id; on
  // success outDocument holds the parsed tree. A failed parse returns its
  // status and changes neither output.
  static short saveAsUTF16BE(const QRXDMemData& text, int validate, const QRXLangContext* context,
                             QRXDMemData& outText, QRXDOMDocument& outDocument);

  // --- access ------------------------------------------------------------------
  xercesc::DOMDocument* getDOMDocument() const { return mvDocument.get(); }
  // Null when there is no tree or it has no root.
  DOMElement* getDOMDocumentElement() const;
  const QRXLangContext& getLangContext() const { return mvContext; }
  QRXString* getEncodingStr() { return &mvEncoding; }
  // What parseKeeping kept out of the tree; null for any other document.
  const QRXKeptElements* keptElements() const { return mvKept.get(); }
  // The node as an element; null for null or for a node of another type.
  static DOMElement* castElement(const DOMNode* node);
  // The element's next sibling element as the library's getter gives it
  // (through entity references too), found by its links.
  static DOMElement* nextElementSibling(const DOMElement* element);
  // The UTF-16 form of s. Requires: s outlives the pointer and stays unchanged.
  const XMLCh* QRXStringToDOMString(const QRXString& s) const;
  QRXString DOMStringToQRXString(const XMLCh* s) const;
  // The text of s in conv's code page (the default converter's when conv is
  // null), as DOMStringToQRXString makes it: ASCII is copied, not converted,
  // where the code page keeps it.
  static QRXString textOfUnits(const XMLCh* s, UConverter* conv);
  // The bytes DOMStringToQRXString would give, NUL-terminated in bytes, when
  // s is ASCII shorter than size and the converter keeps ASCII as it is (no
  // string object is made then); false otherwise.
  bool asciiBytes(const XMLCh* s, char* bytes, size_t size) const;

  // --- navigation ----------------------------------------------------------------
  // For an element node: out = the first element child (with / without the
  // tag name), 0. Otherwise out = null, -2.
  short getFirstElementChild(const DOMNode* node, DOMElement*& out) const;
  short getFirstElementChildWithName(const DOMNode* node, const QRXString& name,
                                     DOMElement*& out) const;
  short getFirstElementChildWithoutName(const DOMNode* node, const QRXString& name,
                                        DOMElement*& out) const;
  short getNextElementSibling(const DOMNode* node, DOMElement*& out) const;
  short getNextElementSiblingWithName(const DOMNode* node, const QRXString& name,
                                      DOMElement*& out) const;
  // 1 with the parent element; -2 and null when the node is not an element
  // or its parent is not one (the root's parent is the document).
  short getParentElement(const DOMNode* node, DOMElement*& out) const;
  // The first element of that name in document order, or null; a second one
  // raises error 2498, and the first is still returned.
  DOMElement* getUniqueElementByTagName(const QRXString& name) const;
  // The first element of that name in document order, or null (a walk: the
  // library's list of elements by name is kept with the tree).
  DOMElement* getFirstElementByTagName(const XMLCh* name) const;
  // All descendant elements of that name in document order; -2 and out
  // unchanged when the node is not an element.
  short getElementsByTagName(const DOMNode* node, const QRXString& name, DOMNodeList*& out) const;
  int elementHasTagName(const DOMElement* element, const QRXString& name) const;

  // --- typed content and attributes ------------------------------------------
  // The text of the element's first child node. The number forms store the
  // conversion's result even when it fails (-2).
  short getContent(const DOMNode* node, int32_t& value) const;
  short getContent(const DOMNode* node, double& value) const;
  short getContent(const DOMNode* node, QRXString& value) const;
  // -2 and value unchanged for a non-element or an absent attribute. A
  // malformed integer leaves value unchanged; a malformed real stores the
  // partial result.
  short getAttributeValue(const DOMNode* node, const QRXString& name, int32_t& value) const;
  short getAttributeValue(const DOMNode* node, const QRXString& name, double& value) const;
  short getAttributeValue(const DOMNode* node, const QRXString& name, QRXString& value) const;
  // value = a new[] copy of the text.
  short getAttributeValue(const DOMNode* node, const QRXString& name, char*& value) const;
  // The values of the element's attributes in the order of its attribute map.
  // The same by a name in ASCII, as readers name attributes: no string
  // object and no conversion for the name.
  short getAttributeValue(const DOMNode* node, const char* name, int32_t& value) const;
  short getAttributeValue(const DOMNode* node, const char* name, double& value) const;
  short getAttributeValue(const DOMNode* node, const char* name, QRXString& value) const;
  short getAttributeNames(const DOMNode* node, QRXArray<QRXString>*& out) const;
  // A value already looked up (a DOM attribute's or a kept element's), read
  // as the attribute getters read it; -2 and out unchanged for null.
  short valueOf(const XMLCh* value, int32_t& out) const;
  short valueOf(const XMLCh* value, double& out) const;
  short valueOf(const XMLCh* value, QRXString& out) const;
  // An attribute's value as its getValue gives it, straight from its one
  // text node where it has just that (getValue casts its way there); null
  // for null.
  static const XMLCh* valueOf(const xercesc::DOMAttr* attribute);

  // PMML Array content. The attribute "n" is the expected count (0: an empty
  // array, whatever the content). Numbers are separated by blanks; strings
  // may be quoted, with \" for a quote. A wrong count or a bad number gives
  // -2 and a null out; an unclosed quote raises 2497 and leaves the entries
  // read so far in out.
  short getContentArray(const DOMNode* node, QRXArray<int32_t>*& out, int32_t init) const;
  short getContentArray(const DOMNode* node, QRXArray<double>*& out, double init) const;
  short getContentArray(const DOMNode* node, QRXArray<char*>*& out, char* init) const;
  short getContentArray(const DOMNode* node, QRXArray<QRXString>*& out, QRXString init) const;
  // The same for an element kept out of the tree.
  short getContentArray(const QRXKeptElement* element, QRXArray<QRXString>*& out, QRXString init) const;

  // Hands a Matrix element to the matrix the caller created: the status of
  // its PMML reader.
  short getContentMatrix(const DOMNode* node, QRXDSymmMatrix<int32_t>*& matrix) const;
  short getContentMatrix(const DOMNode* node, QRXDSymmMatrix<double>*& matrix) const;
  short getContentMatrix(const DOMNode* node, QRXDNonSymmMatrix<int32_t>*& matrix) const;
  short getContentMatrix(const DOMNode* node, QRXDNonSymmMatrix<double>*& matrix) const;

  // --- editing (error 2497 when the DOM refuses) ------------------------------
  // Parent an element or the document node.
  short appendNewElement(DOMNode* parent, const QRXString& name, DOMElement*& out);
  // Requires of node for both: an element whose parent is an element.
  short insertNewElementBefore(DOMNode* node, const QRXString& name, DOMElement*& out);
  short removeElement(DOMNode* node);
  short setAttribute(DOMNode* node, const QRXString& name, const QRXString& value);
  short setAttribute(DOMNode* node, const QRXString& name, int32_t value);
  // 15 significant digits; -2 without a message when the value has no text.
  short setAttribute(DOMNode* node, const QRXString& name, double value);
  short removeAttribute(DOMNode* node, const QRXString& name);

 private:
  QRXDOMDocument(std::shared_ptr<xercesc::DOMDocument> tree, const QRXLangContext* context);
  void setEncodingStr(const QRXString* encoding) { mvEncoding = *encoding; }
  // keep: the rules of parseKeeping, or null.
  static short parseInto(const QRXDMemData& text, int validate, const QRXLangContext* context,
                         const char* const* keep, QRXDOMDocument& out);
  static short parse(const QRXDMemData& text, int validate, const QRXLangContext* context,
                     std::shared_ptr<xercesc::DOMDocument>& tree, QRXString& encoding,
                     const char* const* keep = nullptr, std::shared_ptr<QRXKeptElements>* kept = nullptr);
  short saveDOMData(const DOMNode* node, xercesc::XMLFormatter& formatter) const;
  short startNode(const DOMNode* node, xercesc::XMLFormatter& formatter, bool& descend) const;
  static void endNode(const DOMNode* node, xercesc::XMLFormatter& formatter);
  static short writeXMLDecl(xercesc::XMLFormatter& formatter);
  // Writes the tree in the encoding into bytes; reports 2497 on failure.
  short serialise(const XMLCh* encoding, std::string& bytes) const;
  template <class Source, class T, class Make>
  short readStringArray(Source node, QRXArray<T>*& out, T init, Make make) const;
  template <class T>
  short readNumberArray(const DOMNode* node, QRXArray<T>*& out, T init) const;
  short domError(const xercesc::DOMException& e) const;
  const xercesc::DOMAttr* attributeNamed(const DOMNode* node, const char* name) const;
  // An attribute's value as a number or text; -2 when absent or no number.
  short attributeValue(const xercesc::DOMAttr* a, int32_t& value) const;
  short attributeValue(const xercesc::DOMAttr* a, double& value) const;
  short attributeValue(const xercesc::DOMAttr* a, QRXString& value) const;

  std::shared_ptr<xercesc::DOMDocument> mvDocument;
  std::shared_ptr<const QRXKeptElements> mvKept;
  QRXLangContext mvContext;
  QRXString mvEncoding;
  // What a backslash is in the thread's code page when the document was
  // made: the escape of a quote inside a quoted entry (0: none).
  XMLCh mvQuoteEscape = 0;
};

// Offers a parse made ahead to the parses of this thread while it lives:
// the first one that would make it (the same buffer and length, UTF-16BE,
// no buffer id, no validation, the same kept elements, or none where none
// were kept) takes it instead of parsing, reports its messages then and
// answers its status; a keeping parse also takes one that kept nothing or
// kept by some of its rules. A null parse offers nothing.
class QRX_EXPORT QRXParseOffer {
 public:
  explicit QRXParseOffer(std::shared_ptr<QRXParsedAhead> ahead);
  ~QRXParseOffer();
  QRXParseOffer(const QRXParseOffer&) = delete;
  QRXParseOffer& operator=(const QRXParseOffer&) = delete;

 private:
  std::shared_ptr<QRXParsedAhead> mvAhead;
  QRXParsedAhead* mvPrevious;
};

// The text of the document's first "X-QRXCheckSection" element (its CDATA
// section) in the local code page, as a new[] text; null when there is none.
QRX_EXPORT char* getnewV6Section(QRXDOMDocument& document);
// The file's bytes with one NUL appended, as a new[] buffer; length counts
// that NUL. Null and length 0 for a file that cannot be read or is empty.
QRX_EXPORT char* qrxTestFileToBuffer(const char* fileName, int* length);

#endif
