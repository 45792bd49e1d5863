#include "QRXDOMDocument.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <xercesc/dom/impl/DOMAttrImpl.hpp>
#include <xercesc/dom/impl/DOMAttrMapImpl.hpp>
#include <xercesc/dom/impl/DOMCasts.hpp>
#include <xercesc/dom/impl/DOMCommentImpl.hpp>
#include <xercesc/dom/impl/DOMDocumentImpl.hpp>
#include <xercesc/dom/impl/DOMElementImpl.hpp>
#include <xercesc/dom/impl/DOMNodeVector.hpp>
#include <xercesc/dom/impl/DOMStringPool.hpp>
#include <xercesc/dom/impl/DOMTextImpl.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/internal/VecAttributesImpl.hpp>
#include <xercesc/sax2/ContentHandler.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include "QRXCancel.h"
#include "QRXKeptElements.h"
#include "QRXMsg.h"
#include "QRXMutex.h"
#include "XkitInitializer.h"
#include "QRXNumberText.h"
#include "QRXThreadLocal.h"
#include "QRXXMLInputCheck.h"
#include "QRXXMLTexts.h"

using xercesc::DOMElement;
using xercesc::DOMException;
using xercesc::DOMNode;
using xercesc::XMLFormatter;
using xercesc::XMLString;

namespace {

const short kMsgInit = 2496;
const short kMsgXml = 2497;
const short kMsgNotUnique = 2498;

// Deeper documents end as a parse error: the tree and every recursive walk
// over it stay bounded.
const int32_t kMaxDepth = 1000;

const XMLCh kAttrCount[] = u"n";
const XMLCh kCheckSection[] = u"X-QRXCheckSection";
const XMLCh kUTF16BE[] = u"UTF-16BE";

inline bool isBlank(XMLCh c) { return c == 0x20 || u_isUWhiteSpace(c); }

inline uint32_t unitCount(const XMLCh* s) {
  return s == nullptr ? 0 : static_cast<uint32_t>(XMLString::stringLen(s));
}

// A node's parent, as the library's getter gives it; an element's, a
// text's or a comment's is read in place (the getter finds the node's parts
// by a cross cast).
const DOMNode* parentOf(const DOMNode* node) {
  const xercesc::DOMNodeImpl* parts = nullptr;
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE:
      parts = &static_cast<const xercesc::DOMElementImpl*>(node)->fNode;
      break;
    case DOMNode::TEXT_NODE:
      parts = &static_cast<const xercesc::DOMTextImpl*>(node)->fNode;
      break;
    case DOMNode::COMMENT_NODE:
      parts = &static_cast<const xercesc::DOMCommentImpl*>(node)->fNode;
      break;
    default:
      return node->getParentNode();
  }
  return parts->isOwned() ? parts->fOwnerNode : nullptr;
}

// Converters whose bytes of ASCII characters are those characters.
bool keepsAscii(UConverter* conv) {
  const UConverterType type = ucnv_getType(conv);
  return type == UCNV_UTF8 || type == UCNV_US_ASCII || type == UCNV_LATIN_1;
}

// Names, numbers and labels of a document are mostly ASCII: their bytes are
// copied, not converted, where the code page keeps ASCII as it is. True with
// the n bytes in bytes (room for size).
bool copyAscii(const XMLCh* s, size_t n, UConverter* conv, char* bytes, size_t size) {
  if (n > size) return false;
  size_t i = 0;
  while (i < n && s[i] < 0x80 && s[i] != 0) {
    bytes[i] = static_cast<char>(s[i]);
    ++i;
  }
  UConverter* target = conv != nullptr ? conv : QRXString::getDefaultConverter();
  return i == n && target != nullptr && keepsAscii(target);
}

QRXString textOf(const XMLCh* s, size_t n, UConverter* conv) {
  if (n == 0) return QRXString();
  char bytes[64];
  if (copyAscii(s, n, conv, bytes, sizeof bytes)) return QRXString(bytes, static_cast<uint32_t>(n));
  return QRXString(QRXUTF16ptr(s), static_cast<uint32_t>(n), conv);
}

QRXString textOf(const XMLCh* s, UConverter* conv) { return textOf(s, unitCount(s), conv); }

QRXString decimal(uint64_t v) {
  char buf[24];
  char* p = buf + sizeof buf;
  *--p = '\0';
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return QRXString(p);
}

short raise(short severity, int32_t number, const char* a1, const char* a2 = nullptr,
            const char* a3 = nullptr, const char* a4 = nullptr) {
  return QRXMsg::exception(severity, QRX_DACC, number, a1, a2, a3, a4);
}

// --- the library's initialisation on the DOM side ---------------------------

// Lasting: the terminator's exit action takes it, and documents released
// by other libraries' exit code can still reach it.
struct DomInitLock {};
QRXMutexResource& initLock() { return qrxLastingMutexResource<DomInitLock>(); }

std::atomic<int> gInitialised(0);
// Trees alive in any document; the library is not terminated under them.
std::atomic<long> gLiveTrees(0);

class LibraryTerminator {
 public:
  LibraryTerminator() {}
  LibraryTerminator(const LibraryTerminator&) = delete;
  LibraryTerminator& operator=(const LibraryTerminator&) = delete;
  ~LibraryTerminator() {
    QRXMutex lock(initLock());
    if (gInitialised.load() && gLiveTrees.load() == 0) {
      XkitInitializer::terminateLibrary();
      gInitialised.store(0);
    }
  }
};
LibraryTerminator cvTerminator;

// quiet: a failure is not reported, only answered.
short initLibrary(UConverter* conv, bool quiet = false) {
  if (gInitialised.load(std::memory_order_acquire)) return 0;
  QRXMutex lock(initLock());
  if (gInitialised.load()) return 0;
  try {
    XkitInitializer::initializeLibrary();
  } catch (const xercesc::XMLException& e) {
    gInitialised.store(0);
    if (quiet) return QRX_SEV_ERROR;
    return raise(QRX_SEV_ERROR, kMsgInit, textOf(e.getMessage(), conv).c_str());
  }
  gInitialised.store(1, std::memory_order_release);
  return 0;
}

void releaseTree(xercesc::DOMDocument* doc);

std::shared_ptr<xercesc::DOMDocument> holdTree(xercesc::DOMDocument* doc) {
  if (doc == nullptr) return nullptr;
  gLiveTrees.fetch_add(1);
  return std::shared_ptr<xercesc::DOMDocument>(doc, [](xercesc::DOMDocument* d) {
    releaseTree(d);
    gLiveTrees.fetch_sub(1);
  });
}

// --- parsing ----------------------------------------------------------------

}  // namespace

// A message 2497 of a parse, held until the parse is taken: with the
// position of a parser diagnostic, or only a text (bare).
struct QRXHeldReport {
  short severity;
  bool bare;
  std::u16string system;
  XMLFileLoc line;
  XMLFileLoc column;
  std::u16string text;
};

class QRXParsedAhead {
 public:
  const unsigned char* data = nullptr;
  uint32_t length = 0;
  // The keep rules, tag and parent tag in turn.
  std::vector<std::string> rules;
  bool taken = false;
  short status = 0;
  std::vector<QRXHeldReport> reports;
  std::shared_ptr<xercesc::DOMDocument> tree;
  std::shared_ptr<QRXKeptElements> kept;
  QRXString encoding;
};

namespace {

QRXString systemText(const XMLCh* id, UConverter* conv) {
  // A text without a buffer id has the empty system id.
  return id != nullptr && *id != 0 ? textOf(id, conv) : QRXString("0");
}

short reportHeld(const QRXHeldReport& held, UConverter* conv) {
  if (held.bare) return raise(held.severity, kMsgXml, textOf(held.text.c_str(), conv).c_str());
  return raise(held.severity, kMsgXml, systemText(held.system.c_str(), conv).c_str(),
               decimal(held.line).c_str(), decimal(held.column).c_str(), textOf(held.text.c_str(), conv).c_str());
}

const XMLCh* orEmpty(const XMLCh* s) { return s != nullptr ? s : u""; }

// Turns the parser's diagnostics into messages 2497: a recoverable error as a
// warning, a fatal one as an error. Warnings are not reported. A reporter
// that holds keeps the messages instead.
class QRXDDOMErrorReporter : public xercesc::ErrorHandler {
 public:
  explicit QRXDDOMErrorReporter(UConverter* conv) : mvError(0), mvFatal(0), mvConverter(conv) {}
  void hold(std::vector<QRXHeldReport>* held) { mvHeld = held; }
  void holdBare(const XMLCh* text) {
    mvFatal = 1;
    mvHeld->push_back({QRX_SEV_ERROR, true, std::u16string(), 0, 0, std::u16string(orEmpty(text))});
  }
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& e) override {
    mvError = 1;
    report(QRX_SEV_WARNING, e);
  }
  void fatalError(const xercesc::SAXParseException& e) override {
    mvFatal = 1;
    report(QRX_SEV_ERROR, e);
  }
  void resetErrors() override {}
  int errorOccured() const { return mvError; }
  int fatalErrorOccured() const { return mvFatal; }

 private:
  void report(short severity, const xercesc::SAXParseException& e) {
    QRXHeldReport held{severity, false, std::u16string(orEmpty(e.getSystemId())), e.getLineNumber(),
                       e.getColumnNumber(), std::u16string(orEmpty(e.getMessage()))};
    if (mvHeld != nullptr)
      mvHeld->push_back(std::move(held));
    else
      reportHeld(held, mvConverter);
  }

  int mvError;
  int mvFatal;
  UConverter* mvConverter;
  std::vector<QRXHeldReport>* mvHeld = nullptr;
};

// The diagnostics of a scan that a reader rides: the reader's handler hears
// them all, the document's reporter those before the document ended.
class RidingErrors : public xercesc::ErrorHandler {
 public:
  RidingErrors(xercesc::ErrorHandler& rider, QRXDDOMErrorReporter& reporter, const bool& ended)
      : mvRider(rider), mvReporter(reporter), mvEnded(ended) {}
  void warning(const xercesc::SAXParseException& e) override {
    mvRider.warning(e);
    if (!mvEnded) mvReporter.warning(e);
  }
  void error(const xercesc::SAXParseException& e) override {
    mvRider.error(e);
    if (!mvEnded) mvReporter.error(e);
  }
  void fatalError(const xercesc::SAXParseException& e) override {
    mvRider.fatalError(e);
    if (!mvEnded) mvReporter.fatalError(e);
  }
  void resetErrors() override { mvRider.resetErrors(); }

 private:
  xercesc::ErrorHandler& mvRider;
  QRXDDOMErrorReporter& mvReporter;
  const bool& mvEnded;
};

// Attributes of an element up to which each goes into its map by a search.
const XMLSize_t kFewAttributes = 16;

// Thrown out of the parse when the parser refuses the document (nesting
// limit, entity declaration); the error is reported before.
struct ParseRefused {};

// Members the library's DOM classes keep to themselves and set in their
// own insertions: an attribute map's nodes and a document's element.
struct AttributeMapMembers : xercesc::DOMAttrMapImpl {
  static constexpr xercesc::DOMNodeVector* xercesc::DOMAttrMapImpl::*kNodes = &AttributeMapMembers::fNodes;
};
struct DocumentMembers : xercesc::DOMDocumentImpl {
  static constexpr xercesc::DOMElement* xercesc::DOMDocumentImpl::*kElement = &DocumentMembers::fDocElement;
  static constexpr decltype(fUserDataTable) xercesc::DOMDocumentImpl::*kUserData = &DocumentMembers::fUserDataTable;
  static constexpr xercesc::DOMStringPoolEntry** xercesc::DOMDocumentImpl::*kNameTable = &DocumentMembers::fNameTable;
  static constexpr XMLSize_t xercesc::DOMDocumentImpl::*kNameTableSize = &DocumentMembers::fNameTableSize;
};

// A document keeps the names of its nodes once each, in a hash table whose
// number of chains the library fixes when it makes the document: a document
// of many different names (many attributes of one element, or many element
// names) would find each new name at the end of a long chain. Before names
// go in, the table is made larger when it may hold more than two names per
// chain, its names moved over; names counts those that may go in.
void roomForNames(xercesc::DOMDocumentImpl& doc, size_t& names, size_t more) {
  names += more;
  const XMLSize_t chains = doc.*DocumentMembers::kNameTableSize;
  if (names <= 2 * chains) return;
  const XMLSize_t grown = std::max<XMLSize_t>(2 * chains, names) | 1;
  auto** table = static_cast<xercesc::DOMStringPoolEntry**>(doc.allocate(grown * sizeof(xercesc::DOMStringPoolEntry*)));
  std::fill(table, table + grown, nullptr);
  xercesc::DOMStringPoolEntry** old = doc.*DocumentMembers::kNameTable;
  for (XMLSize_t c = 0; c < chains; ++c) {
    for (xercesc::DOMStringPoolEntry* e = old[c]; e != nullptr;) {
      xercesc::DOMStringPoolEntry* next = e->fNext;
      xercesc::DOMStringPoolEntry*& chain = table[XMLString::hash(e->fString, grown)];
      e->fNext = chain;
      chain = e;
      e = next;
    }
  }
  // The old table stays in the document's heap until the document goes.
  doc.*DocumentMembers::kNameTable = table;
  doc.*DocumentMembers::kNameTableSize = grown;
}

// A document without user data and document type is deleted as its release
// would delete it: the release first tells the document node's user-data
// handlers, of which there are none, after finding the node's document by a
// cross cast that costs more than the rest of the release.
void releaseTree(xercesc::DOMDocument* doc) {
  auto* tree = static_cast<xercesc::DOMDocumentImpl*>(doc);
  if (tree->*DocumentMembers::kUserData == nullptr && tree->getDoctype() == nullptr)
    delete tree;
  else
    doc->release();
}

// The library's DOM parser, safe for untrusted text: no external DTD, no
// external entity, bounded entity expansion and nesting. The declaration's
// encoding is kept, and nothing else of the declaration. One parser serves
// one parse after another (begin starts each one afresh). A plain parser
// scans for well-formedness alone: it neither validates nor reads a
// document type declaration, and serves texts without one, where it builds
// the tree and reports what the full scanner would, without the element
// declarations the full scanner makes and drops on every parse.
class QRXDOMParser : public xercesc::XercesDOMParser {
 public:
  explicit QRXDOMParser(bool plain) {
    if (plain) useScanner(xercesc::XMLUni::fgWFXMLScanner);
    setLoadExternalDTD(false);
    setDisableDefaultEntityResolution(true);
    setSecurityManager(&mvSecurity);
  }

  // A parse reported through reporter, validating or not, keeping nothing
  // and without rider until told otherwise.
  void begin(QRXDDOMErrorReporter& reporter, bool validate) {
    mvReporter = &reporter;
    setErrorHandler(&reporter);
    setValidationScheme(validate ? Val_Always : Val_Never);
    mvEncoding = QRXString();
    mvDepth = 0;
    mvKept = nullptr;
    mvFieldModels.clear();
    mvText = nullptr;
    mvContent = nullptr;
    mvRidingErrors.reset();
    mvRiderDepth = 0;
    mvInStart = false;
    mvEnded = false;
  }

  // After the parse: nothing of it stays with the parser (a tree that was
  // not adopted is released) and no handler of the caller is held.
  void finish() {
    resetDocumentPool();
    setErrorHandler(nullptr);
    mvRidingErrors.reset();
    mvReporter = nullptr;
    mvContent = nullptr;
    mvKept = nullptr;
  }

  const QRXString* getEncodingStr() const { return &mvEncoding; }

  // Whether the next parse starts as a new parser's would: the library's
  // scanner keeps a declared XML 1.1 for the documents after, which would
  // then be read by 1.1's rules for characters and line ends.
  bool startsAfresh() const { return getScanner()->getXMLVersion() == xercesc::XMLReader::XMLV1_0; }

  // A SAX reader's handlers ride the scan: they hear its events first, as
  // a SAX2 reader without namespaces gives them, and the document's own
  // refusal (or a DOM error) only ends the document, not the scan.
  void ride(xercesc::ContentHandler* content, xercesc::ErrorHandler* errors) {
    mvContent = content;
    mvRidingErrors.reset(new RidingErrors(*errors, *mvReporter, mvEnded));
    setErrorHandler(mvRidingErrors.get());
  }
  // The document is given up; the scan goes on for the rider.
  void endDocumentSide() { mvEnded = true; }
  bool documentEnded() const { return mvEnded; }

  void startDocument() override {
    toBoth(
        [&] {
          mvContent->setDocumentLocator(getScanner()->getLocator());
          mvContent->startDocument();
        },
        [&] { startTree(); });
  }

  // The base class's start of the document, whose heap comes from the
  // documents' memory.
  void startTree() {
    fDocument = static_cast<xercesc::DOMDocumentImpl*>(
        xercesc::DOMImplementation::getImplementation()->createDocument(XkitInitializer::documentMemory()));
    fCurrentParent = fDocument;
    fCurrentNode = fDocument;
    fDocument->setErrorChecking(false);
    mvNames = 0;
    fDocument->setDocumentURI(getScanner()->getLocator()->getSystemId());
    fDocument->setInputEncoding(getScanner()->getReaderMgr()->getCurrentEncodingStr());
  }

  void endDocument() override {
    toBoth([&] { mvContent->endDocument(); }, [&] { xercesc::XercesDOMParser::endDocument(); });
  }

  void XMLDecl(const XMLCh* const, const XMLCh* const encodingStr, const XMLCh* const,
               const XMLCh* const) override {
    mvEncoding = textOf(encodingStr, nullptr);
  }

  // A rule for any element, for a DataDictionary's fields or for a
  // MiningSchema's.
  enum RuleKind { kPlainRule, kDictionaryRule, kSchemaRule };

  // Elements named by a rule's tag below an element named by its parent
  // tag go to kept, with everything in them, instead of the tree. rules:
  // tag, parent tag, tag, parent tag ... and a null. fieldModels (null:
  // none) limits the rules below a DataDictionary or a MiningSchema to the
  // models named there (see parseAlong); text is the UTF-16BE text parsed,
  // for the look past a DataDictionary.
  void keep(const char* const* rules, QRXKeptElements* kept, const char* const* fieldModels = nullptr,
            const unsigned char* text = nullptr, size_t length = 0) {
    // The caller's texts outlive the parse.
    mvKeepRules.clear();
    for (; rules[0] != nullptr; rules += 2) mvKeepRules.emplace_back(rules[0], rules[1]);
    mvRuleUsed.assign(mvKeepRules.size(), false);
    mvFieldModels.clear();
    for (; fieldModels != nullptr && *fieldModels != nullptr; ++fieldModels) mvFieldModels.push_back(*fieldModels);
    mvRuleKinds.clear();
    for (const auto& rule : mvKeepRules) {
      mvRuleKinds.push_back(mvFieldModels.empty()                          ? kPlainRule
                            : std::strcmp(rule.second, "DataDictionary") == 0 ? kDictionaryRule
                            : std::strcmp(rule.second, "MiningSchema") == 0   ? kSchemaRule
                                                                              : kPlainRule);
    }
    mvText = text;
    mvTextLength = length;
    mvDictionary = nullptr;
    mvSchema = nullptr;
    mvKept = kept;
  }

  // Whether the rule k kept an element in this parse.
  bool ruleUsed(size_t k) const { return k < mvRuleUsed.size() && mvRuleUsed[k]; }

  void startElement(const xercesc::XMLElementDecl& decl, const unsigned int uriId,
                    const XMLCh* const prefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs,
                    const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override {
    if (qrxCancelPending()) stopScan(qrxxml::kCancelled);
    if (mvContent == nullptr) {
      startDocumentElement(decl, uriId, prefix, attrs, attrCount, isEmpty, isRoot);
      return;
    }
    ++mvRiderDepth;
    mvAttributes.setVector(&attrs, attrCount, getScanner());
    mvContent->startElement(xercesc::XMLUni::fgZeroLenString, decl.getBaseName(), decl.getFullName(), mvAttributes);
    documentSide([&] {
      mvInStart = true;
      startDocumentElement(decl, uriId, prefix, attrs, attrCount, isEmpty, isRoot);
      mvInStart = false;
    });
    mvInStart = false;
    // The rider hears an empty element's end here.
    if (isEmpty) {
      --mvRiderDepth;
      mvContent->endElement(xercesc::XMLUni::fgZeroLenString, decl.getBaseName(), decl.getFullName());
    }
  }

  void startDocumentElement(const xercesc::XMLElementDecl& decl, const unsigned int uriId,
                            const XMLCh* const prefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs,
                            const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) {
    if (mvDepth >= kMaxDepth && refuse(qrxxml::kNestingTooDeep)) return;
    if (attrCount > qrxxml::kMaxAttributes && refuse(qrxxml::kTooManyAttributes)) return;
    // The base class ends an empty element at once, through endElement.
    ++mvDepth;
    if (keeping(decl)) {
      if (mvKept->building()) {
        mvKept->start(decl.getFullName(), attrs, attrCount);
      } else {
        mvKept->startRoot(decl.getFullName(), attrs, attrCount, fCurrentParent, lastChildOf(fCurrentParent));
      }
      if (isEmpty) endKept();
      return;
    }
    if (fDocument != nullptr) roomForNames(*fDocument, mvNames, 1 + attrCount);
    if (!startPlainElement(decl, attrs, attrCount))
      xercesc::XercesDOMParser::startElement(decl, uriId, prefix, attrs, attrCount, isEmpty, isRoot);
    else if (isEmpty)
      endElement(decl, uriId, isRoot, prefix);
  }

  void endElement(const xercesc::XMLElementDecl& decl, const unsigned int uriId, const bool isRoot,
                  const XMLCh* const prefix) override {
    // An empty element's end from the base class is the document's only.
    if (mvContent == nullptr || mvInStart) {
      endDocumentElement(decl, uriId, isRoot, prefix);
      return;
    }
    --mvRiderDepth;
    mvContent->endElement(xercesc::XMLUni::fgZeroLenString, decl.getBaseName(), decl.getFullName());
    documentSide([&] { endDocumentElement(decl, uriId, isRoot, prefix); });
  }

  void endDocumentElement(const xercesc::XMLElementDecl& decl, const unsigned int uriId, const bool isRoot,
                          const XMLCh* const prefix) {
    if (mvKept != nullptr && mvKept->building()) {
      endKept();
      return;
    }
    --mvDepth;
    if (!endPlainElement()) xercesc::XercesDOMParser::endElement(decl, uriId, isRoot, prefix);
  }

  void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override {
    // As a SAX2 reader: no text outside the root element.
    toBoth([&] { if (mvRiderDepth > 0) mvContent->characters(chars, length); },
           [&] { documentCharacters(chars, length, cdataSection); });
  }

  void documentCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) {
    if (mvKept == nullptr || !mvKept->building()) {
      xercesc::XercesDOMParser::docCharacters(chars, length, cdataSection);
    } else if (cdataSection) {
      mvKept->node(chars, length);
    } else {
      mvKept->text(chars, length);
    }
  }

  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override {
    toBoth([&] { if (mvRiderDepth > 0) mvContent->ignorableWhitespace(chars, length); },
           [&] { documentWhitespace(chars, length, cdataSection); });
  }

  void documentWhitespace(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) {
    if (mvKept == nullptr || !mvKept->building()) {
      xercesc::XercesDOMParser::ignorableWhitespace(chars, length, cdataSection);
    } else {
      mvKept->text(chars, length);
    }
  }

  void docComment(const XMLCh* const comment) override {
    if (mvEnded) return;
    if (mvKept == nullptr || !mvKept->building()) {
      xercesc::XercesDOMParser::docComment(comment);
    } else {
      mvKept->node(comment, XMLString::stringLen(comment));
    }
  }

  void docPI(const XMLCh* const target, const XMLCh* const data) override {
    toBoth([&] { mvContent->processingInstruction(target, data); }, [&] { documentPI(target, data); });
  }

  void documentPI(const XMLCh* const target, const XMLCh* const data) {
    if (mvKept == nullptr || !mvKept->building()) {
      xercesc::XercesDOMParser::docPI(target, data);
    } else {
      mvKept->node(data, XMLString::stringLen(data));
    }
  }

  // Every reader refuses an entity declaration: a rider's scan ends with
  // the document, before any reference expands.
  void entityDecl(const xercesc::DTDEntityDecl&, const bool, const bool) override {
    stopScan(qrxxml::kEntityDeclaration);
  }

 private:
  // Reported; without a rider the parse ends, with one the document.
  // True when the caller is to stop.
  bool refuse(const XMLCh* why) {
    const xercesc::SAXParseException e(why, *getScanner()->getLocator());
    mvReporter->fatalError(e);
    if (mvContent == nullptr) throw ParseRefused();
    mvEnded = true;
    return true;
  }

  // Reported (to a document not given up), and the scan ends, also for the
  // rider, which hears it as its own reader's error.
  [[noreturn]] void stopScan(const XMLCh* why) {
    const xercesc::SAXParseException e(why, *getScanner()->getLocator());
    if (!mvEnded) mvReporter->fatalError(e);
    if (mvContent == nullptr) throw ParseRefused();
    mvEnded = true;
    throw e;
  }

  // An event for the rider (if any) and then for the document.
  template <class RiderStep, class DocumentStep>
  void toBoth(RiderStep rider, DocumentStep document) {
    if (mvContent == nullptr) {
      document();
      return;
    }
    rider();
    documentSide(document);
  }

  // Builds the document while it is not given up; a DOM error gives it up
  // as the parse would have ended with it.
  template <class Step>
  void documentSide(Step step) {
    if (mvEnded) return;
    try {
      step();
    } catch (const DOMException& e) {
      mvReporter->holdBare(e.getMessage());
      mvEnded = true;
    }
  }

  // The base class's start of an element below an element or of the root,
  // where the element has only the attributes the text gives (no
  // validation, no namespaces, no declared attributes): the same nodes,
  // linked to each other here. The library finds the parts of a node by a
  // cross cast at every link (and checks a root's place by more of them),
  // which costs more than the rest of the element. False (nothing done) for
  // any other element.
  bool startPlainElement(const xercesc::XMLElementDecl& decl, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrs,
                         const XMLSize_t attrCount) {
    if (fCurrentParent == nullptr || getValidationScheme() != Val_Never || getDoNamespaces() ||
        fCreateSchemaInfo || decl.hasAttDefs())
      return false;
    xercesc::DOMParentNode* links = nullptr;
    switch (fCurrentParent->getNodeType()) {
      case DOMNode::ELEMENT_NODE:
        // Without namespaces every element of the parse is of this class.
        links = &static_cast<xercesc::DOMElementImpl*>(fCurrentParent)->fParent;
        break;
      case DOMNode::DOCUMENT_NODE:
        // A second root is the library's to refuse.
        if (fCurrentParent != fDocument || fDocument->getDocumentElement() != nullptr) return false;
        links = &fDocument->fParent;
        break;
      default:
        return false;
    }
    auto* element = static_cast<xercesc::DOMElementImpl*>(createElement(decl.getFullName()));
    if (attrCount > 0) {
      xercesc::DOMAttrMapImpl* map = element->fAttributes;
      map->reserve(attrCount);
      xercesc::DOMNodeVector* nodes = map->*AttributeMapMembers::kNodes;
      // The map's own insertion: owned by the element, in the order of the
      // names, a repeated name in the place of the first.
      if (attrCount <= kFewAttributes) {
        for (XMLSize_t i = 0; i < attrCount; ++i) {
          xercesc::DOMAttrImpl* attr = attributeOf(element, attrs.elementAt(i));
          const int at = map->findNamePoint(attr->fName);
          if (at >= 0)
            nodes->setElementAt(attr, static_cast<XMLSize_t>(at));
          else
            nodes->insertElementAt(attr, static_cast<XMLSize_t>(-1 - at));
        }
      } else {
        // Sorted first: inserted one by one, each would move the ones after.
        std::vector<xercesc::DOMAttrImpl*> made(attrCount);
        for (XMLSize_t i = 0; i < attrCount; ++i) made[i] = attributeOf(element, attrs.elementAt(i));
        std::stable_sort(made.begin(), made.end(), [](const xercesc::DOMAttrImpl* a, const xercesc::DOMAttrImpl* b) {
          return XMLString::compareString(a->fName, b->fName) < 0;
        });
        for (XMLSize_t i = 0; i < attrCount; ++i) {
          // Of a repeated name, the last one given.
          if (i + 1 < attrCount && XMLString::equals(made[i]->fName, made[i + 1]->fName)) continue;
          nodes->addElement(made[i]);
        }
      }
    }
    element->fNode.fOwnerNode = fCurrentParent;
    element->fNode.isOwned(true);
    xercesc::DOMNode* first = links->fFirstChild;
    if (first == nullptr) {
      links->fFirstChild = element;
      element->fNode.isFirstChild(true);
      element->fChild.previousSibling = element;
    } else {
      xercesc::DOMChildNode* firstLinks = childLinks(first);
      xercesc::DOMNode* last = firstLinks->previousSibling;
      childLinks(last)->nextSibling = element;
      element->fChild.previousSibling = last;
      firstLinks->previousSibling = element;
    }
    if (links == &fDocument->fParent) fDocument->*DocumentMembers::kElement = element;
    fDocument->changed();
    fCurrentParent = element;
    fCurrentNode = element;
    fWithinElement = true;
    return true;
  }

  // An attribute node of element with the given name, value (its one text
  // child) and specified flag, not yet in the element's map.
  xercesc::DOMAttrImpl* attributeOf(xercesc::DOMElementImpl* element, const xercesc::XMLAttr* given) {
    auto* attr = static_cast<xercesc::DOMAttrImpl*>(createAttr(given->getName()));
    attr->fNode.fOwnerNode = element;
    attr->fNode.isOwned(true);
    if (given->getValue() != nullptr) {
      auto* value = static_cast<xercesc::DOMTextImpl*>(fDocument->createTextNode(given->getValue()));
      value->fNode.fOwnerNode = attr;
      value->fNode.isOwned(true);
      value->fNode.isFirstChild(true);
      value->fChild.previousSibling = value;
      attr->fParent.fFirstChild = value;
    }
    attr->setSpecified(given->getSpecified());
    return attr;
  }

  // The base class's end of an element without inclusions: its parent is
  // current again, read from the element itself (the library's getter finds
  // it by a cross cast). False (nothing done) for any other end.
  bool endPlainElement() {
    if (fDoXInclude || fCurrentParent == nullptr || fCurrentParent->getNodeType() != DOMNode::ELEMENT_NODE ||
        getDoNamespaces())
      return false;
    auto* element = static_cast<xercesc::DOMElementImpl*>(fCurrentParent);
    fCurrentNode = element;
    fCurrentParent = element->fNode.isOwned() ? element->fNode.fOwnerNode : nullptr;
    // More ends than starts (a document that goes on after an error).
    if (fCurrentParent == nullptr && fDocument != nullptr) {
      fCurrentNode = fDocument->getDocumentElement();
      fCurrentParent = fCurrentNode;
    }
    if (fCurrentParent == fDocument) fWithinElement = false;
    return true;
  }

  // The last child of an element of this parse, read from its links as
  // startPlainElement reads them (the library's getter finds them by a cross
  // cast).
  static xercesc::DOMNode* lastChildOf(xercesc::DOMNode* element) {
    xercesc::DOMNode* first = static_cast<xercesc::DOMElementImpl*>(element)->fParent.fFirstChild;
    return first != nullptr ? childLinks(first)->previousSibling : nullptr;
  }

  // The sibling links of a child of an element of this parse.
  static xercesc::DOMChildNode* childLinks(xercesc::DOMNode* node) {
    switch (node->getNodeType()) {
      case DOMNode::ELEMENT_NODE:
        return &static_cast<xercesc::DOMElementImpl*>(node)->fChild;
      case DOMNode::TEXT_NODE:
        return &static_cast<xercesc::DOMTextImpl*>(node)->fChild;
      case DOMNode::COMMENT_NODE:
        return &static_cast<xercesc::DOMCommentImpl*>(node)->fChild;
      default:
        return xercesc::castToChildImpl(node);
    }
  }

  bool keeping(const xercesc::XMLElementDecl& decl) {
    if (mvKept == nullptr) return false;
    if (mvKept->building()) return true;
    if (fCurrentParent == nullptr || fCurrentParent->getNodeType() != DOMNode::ELEMENT_NODE) return false;
    for (size_t k = 0; k < mvKeepRules.size(); ++k) {
      const auto& rule = mvKeepRules[k];
      if (sameName(decl.getFullName(), rule.first) && sameName(fCurrentParent->getNodeName(), rule.second) &&
          fieldRuleApplies(mvRuleKinds[k])) {
        mvRuleUsed[k] = true;
        return true;
      }
    }
    return false;
  }

  // A rule below a DataDictionary applies when the model after it is one
  // of the field models (looked for once a dictionary), one below a
  // MiningSchema when the schema's model is; every rule applies without
  // field models.
  bool fieldRuleApplies(RuleKind kind) {
    if (kind == kPlainRule) return true;
    if (kind == kDictionaryRule) {
      if (mvDictionary != fCurrentParent) {
        mvDictionary = fCurrentParent;
        mvDictionaryFields = fieldModelAfterDictionary();
      }
      return mvDictionaryFields;
    }
    if (mvSchema != fCurrentParent) {
      mvSchema = fCurrentParent;
      const DOMNode* model = parentOf(fCurrentParent);
      mvSchemaFields = model != nullptr && model->getNodeType() == DOMNode::ELEMENT_NODE &&
                       fieldModel(model->getNodeName());
    }
    return mvSchemaFields;
  }

  bool fieldModel(const XMLCh* name) const {
    for (const char* model : mvFieldModels)
      if (sameName(name, model)) return true;
    return false;
  }
  // The name is the ASCII text.
  static bool sameName(const XMLCh* name, const char* text) {
    size_t i = 0;
    for (; text[i] != '\0'; ++i)
      if (name[i] != static_cast<unsigned char>(text[i])) return false;
    return name[i] == 0;
  }

  // Whether the element that follows the first DataDictionary in the text,
  // past transformations, comments and instructions, is one of the field
  // models; no when the text is not as plain as that. A wrong answer costs
  // only the keeping: a parse made ahead is taken only by a parse whose
  // rules cover the rules that kept something.
  bool fieldModelAfterDictionary() const {
    if (mvText == nullptr) return false;
    const UnitText text{mvText, mvTextLength / 2};
    size_t at = text.afterTag(text.after(0, u"</DataDictionary"));
    for (;;) {
      at = text.skipBlanks(at);
      if (text.startsWith(at, u"<!--")) {
        at = text.after(at, u"-->");
      } else if (text.startsWith(at, u"<?")) {
        at = text.after(at, u"?>");
      } else if (text.startsWith(at, u"<TransformationDictionary")) {
        at = text.afterElement(at, u"</TransformationDictionary");
      } else if (text.startsWith(at, u"<") && !text.startsWith(at, u"</")) {
        for (const char* model : mvFieldModels)
          if (text.startsWithName(at + 1, model)) return true;
        return false;
      } else {
        return false;
      }
    }
  }

  // A UTF-16BE text, read unit by unit; a place past the end stays there.
  struct UnitText {
    const unsigned char* bytes;
    size_t units;
    XMLCh unit(size_t i) const { return static_cast<XMLCh>(bytes[2 * i] << 8 | bytes[2 * i + 1]); }
    bool startsWith(size_t at, const char16_t* s) const {
      for (size_t i = 0; s[i] != 0; ++i)
        if (at + i >= units || unit(at + i) != s[i]) return false;
      return true;
    }
    // The ASCII name at at, ended by a blank, / or >.
    bool startsWithName(size_t at, const char* name) const {
      size_t i = 0;
      for (; name[i] != '\0'; ++i)
        if (at + i >= units || unit(at + i) != static_cast<unsigned char>(name[i])) return false;
      if (at + i >= units) return false;
      const XMLCh next = unit(at + i);
      return next == u' ' || next == u'/' || next == u'>' || next == u'\t' || next == u'\n' || next == u'\r';
    }
    // The first c (ASCII) from at on, or units: its low bytes are found by
    // the C library's search.
    size_t find(size_t at, char16_t c) const {
      const unsigned char* end = bytes + 2 * units;
      for (const unsigned char* p = bytes + 2 * at + 1; p < end;) {
        const void* hit = std::memchr(p, static_cast<int>(c), static_cast<size_t>(end - p));
        if (hit == nullptr) break;
        const size_t offset = static_cast<size_t>(static_cast<const unsigned char*>(hit) - bytes);
        if (offset % 2 == 1 && bytes[offset - 1] == 0) return offset / 2;
        p = static_cast<const unsigned char*>(hit) + 1;
      }
      return units;
    }
    // Past the first s from at on; the end without one.
    size_t after(size_t at, const char16_t* s) const {
      const size_t n = std::char_traits<char16_t>::length(s);
      for (size_t i = find(at, s[0]); i < units; i = find(i + 1, s[0]))
        if (startsWith(i, s)) return i + n;
      return units;
    }
    // Past the > of the tag at is in.
    size_t afterTag(size_t at) const {
      at = find(at, u'>');
      return at < units ? at + 1 : units;
    }
    // Past the element that starts at at, whose end tag is endTag: an empty
    // one ends with its tag.
    size_t afterElement(size_t at, const char16_t* endTag) const {
      const size_t tagEnd = afterTag(at);
      if (tagEnd < units && tagEnd >= 2 && unit(tagEnd - 2) == u'/') return tagEnd;
      return afterTag(after(tagEnd, endTag));
    }
    size_t skipBlanks(size_t at) const {
      while (at < units && (unit(at) == u' ' || unit(at) == u'\t' || unit(at) == u'\n' || unit(at) == u'\r')) ++at;
      return at;
    }
  };

  void endKept() {
    --mvDepth;
    mvKept->end();
    // Text after a kept element is a node of its own, as it was beside the
    // element: it does not join the text before.
    if (!mvKept->building()) fCurrentNode = fCurrentParent;
  }

  QRXDDOMErrorReporter* mvReporter = nullptr;
  xercesc::SecurityManager mvSecurity;
  QRXString mvEncoding;
  int32_t mvDepth = 0;
  QRXKeptElements* mvKept = nullptr;
  // Tag and parent tag, the caller's texts.
  std::vector<std::pair<const char*, const char*>> mvKeepRules;
  std::vector<bool> mvRuleUsed;
  std::vector<RuleKind> mvRuleKinds;
  std::vector<const char*> mvFieldModels;
  const unsigned char* mvText = nullptr;
  size_t mvTextLength = 0;
  // The last DataDictionary a rule below it was asked about, and whether
  // such rules apply there.
  const DOMNode* mvDictionary = nullptr;
  bool mvDictionaryFields = false;
  // The same for a MiningSchema.
  const DOMNode* mvSchema = nullptr;
  bool mvSchemaFields = false;
  // Riding.
  xercesc::ContentHandler* mvContent = nullptr;
  std::unique_ptr<RidingErrors> mvRidingErrors;
  xercesc::VecAttributesImpl mvAttributes;
  int32_t mvRiderDepth = 0;
  bool mvInStart = false;
  bool mvEnded = false;
  // Names that may have gone into the document (see roomForNames).
  size_t mvNames = 0;
};

// Making a parser (its scanner, grammar and tables) costs as much as parsing
// a small document, so each thread keeps one of each kind for its next
// parse. A parse borrows it and gives it back only when the parse came back
// by itself: an exception (a shortage of memory, a rider's) may leave the
// parser half-way, and it is dropped then, as is one that read an XML 1.1
// declaration. A parse while another one has the thread's parser makes one
// of its own. A parser grows its buffers to the text it scanned: one that
// scanned a large text is not kept.
const size_t kKeptParserTextLimit = 1u << 20;

// The plain scanner looks for a repeated attribute name among all the
// earlier attributes of the element, which costs the square of their number;
// the full scanner looks them up in a hash table. Whether no start tag of a
// UTF-16BE text may have more than kManyAttributes attributes: no run of
// units from one "<" to the next holds more "=".
const size_t kManyAttributes = 100;
bool fewAttributesPerTag(const unsigned char* data, size_t length) {
  return !qrxxml::mayHoldCrowdedTag(data, length, "UTF-16BE", kManyAttributes);
}

// Whether a UTF-16BE text of few attributes per tag can go to the plain
// parser: not to be validated, and no "<!DOCTYPE" anywhere in it (at any
// byte offset, so that no declaration escapes, wherever it stands; its rare
// '!' leads the search).
bool plainParseFits(const unsigned char* data, size_t length, bool validate, bool fewAttributes) {
  static const unsigned char kDoctype[] = {0, '<', 0, '!', 0, 'D', 0, 'O', 0, 'C', 0, 'T', 0, 'Y', 0, 'P', 0, 'E'};
  const size_t bang = 3;
  if (validate || !fewAttributes) return false;
  if (data == nullptr || length < sizeof kDoctype) return true;
  const unsigned char* const end = data + length;
  const unsigned char* p = data + bang;
  while ((p = static_cast<const unsigned char*>(std::memchr(p, '!', static_cast<size_t>(end - p)))) != nullptr) {
    if (static_cast<size_t>(end - p) < sizeof kDoctype - bang) return true;
    if (std::memcmp(p - bang, kDoctype, sizeof kDoctype) == 0) return false;
    ++p;
  }
  return true;
}

struct ThreadParser {
  std::unique_ptr<QRXDOMParser> parser;
  std::unique_ptr<QRXDOMParser> plain;
};

class ParserLoan {
 public:
  ParserLoan(QRXDDOMErrorReporter& reporter, bool validate, size_t textLength, bool plain = false)
      : mvSlot(shelfSlot(plain)), mvParser(std::move(mvSlot)), mvKeepable(textLength < kKeptParserTextLimit) {
    if (!mvParser) mvParser.reset(new QRXDOMParser(plain));
    mvParser->begin(reporter, validate);
  }
  ~ParserLoan() {
    if (!mvReturned) return;
    mvParser->finish();
    if (mvKeepable && !mvSlot && mvParser->startsAfresh()) mvSlot = std::move(mvParser);
  }
  ParserLoan(const ParserLoan&) = delete;
  ParserLoan& operator=(const ParserLoan&) = delete;

  QRXDOMParser* operator->() const { return mvParser.get(); }
  // The parse came back by itself: the parser is whole.
  void returned() { mvReturned = true; }

 private:
  static std::unique_ptr<QRXDOMParser>& shelfSlot(bool plain) {
    ThreadParser& shelf = QRXThreadLocal<ThreadParser>::get();
    return plain ? shelf.plain : shelf.parser;
  }

  std::unique_ptr<QRXDOMParser>& mvSlot;
  std::unique_ptr<QRXDOMParser> mvParser;
  bool mvKeepable;
  bool mvReturned = false;
};

// --- serialising --------------------------------------------------------------

class QRXPrintFormatTarget : public xercesc::XMLFormatTarget {
 public:
  explicit QRXPrintFormatTarget(std::string& bytes) : mvBytes(bytes) {}
  void writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                  XMLFormatter* const) override {
    mvBytes.append(reinterpret_cast<const char*>(toWrite), count);
  }

 private:
  std::string& mvBytes;
};

inline void put(XMLFormatter& f, const XMLCh* s, XMLSize_t n) {
  if (n > 0) f.formatBuf(s, n, XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef);
}
inline void put(XMLFormatter& f, const XMLCh* s) { put(f, s, unitCount(s)); }

// Attribute values escape &, < and "; character data escapes & and <, and
// the > of "]]>", which would otherwise end the text as markup.
void putEscaped(XMLFormatter& f, const XMLCh* s, bool attribute) {
  const XMLSize_t n = unitCount(s);
  XMLSize_t run = 0;
  for (XMLSize_t i = 0; i < n; ++i) {
    const XMLCh* escape = nullptr;
    switch (s[i]) {
      case u'&':
        escape = u"&amp;";
        break;
      case u'<':
        escape = u"&lt;";
        break;
      case u'"':
        escape = attribute ? u"&quot;" : nullptr;
        break;
      case u'>':
        escape = !attribute && i >= 2 && s[i - 1] == u']' && s[i - 2] == u']' ? u"&gt;" : nullptr;
        break;
      default:
        break;
    }
    if (escape == nullptr) continue;
    put(f, s + run, i - run);
    put(f, escape);
    run = i + 1;
  }
  put(f, s + run, n - run);
}

inline bool present(const XMLCh* s) { return s != nullptr && *s != 0; }

// --- reading ------------------------------------------------------------------

const DOMElement* asElement(const DOMNode* node) {
  return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE
             ? static_cast<const DOMElement*>(node)
             : nullptr;
}

// Words of a number text are nearly always short and ASCII: they are read
// straight from the tree's units. Anything else takes the way through the
// context's converter, so both give the same answer.
const size_t kShortText = 64;

bool shortAscii(const XMLCh* s, uint32_t n, char* buf) {
  if (n >= kShortText || !std::all_of(s, s + n, [](XMLCh c) { return c > 0 && c < 0x80; }))
    return false;
  std::copy(s, s + n, buf);
  buf[n] = '\0';
  return true;
}

int32_t toNumber(const XMLCh* s, uint32_t n, UConverter* conv, int& ok, int32_t*) {
  char buf[kShortText];
  return shortAscii(s, n, buf) ? qrxStringToInteger(buf, ok)
                               : QRXString(QRXUTF16ptr(s), n, conv).asInteger(ok);
}

double toNumber(const XMLCh* s, uint32_t n, UConverter* conv, int& ok, double*) {
  char buf[kShortText];
  return shortAscii(s, n, buf) ? qrxStringToRealC(buf, ok)
                               : QRXString(QRXUTF16ptr(s), n, conv).asRealC(ok);
}

// A node without a value (an element child) is a null text: not a number.
template <class T>
T toNumber(const XMLCh* s, UConverter* conv, int& ok) {
  if (s == nullptr) {
    ok = 0;
    return T();
  }
  return toNumber(s, unitCount(s), conv, ok, static_cast<T*>(nullptr));
}

// [begin, end) without its leading and trailing blanks.
void strip(const XMLCh*& begin, const XMLCh*& end) {
  while (begin < end && isBlank(*begin)) ++begin;
  while (end > begin && isBlank(end[-1])) --end;
}

// Calls f(begin, end) for every blank-separated word; stops when f is false.
template <class F>
bool forEachWord(const XMLCh* begin, const XMLCh* end, F f) {
  while (begin < end) {
    while (begin < end && isBlank(*begin)) ++begin;
    const XMLCh* w = begin;
    while (begin < end && !isBlank(*begin)) ++begin;
    if (w < begin && !f(w, begin)) return false;
  }
  return true;
}

// What an Array element says before its words are read.
struct ArrayText {
  int32_t expected;  // the count "n"
  bool counted;      // "n" is given and an integer
  const XMLCh* begin;
  const XMLCh* end;
};

// 0 with the stripped text, 1 for n = 0 (an empty array), -2 for no text;
// count is the attribute "n" (null without one), value the first child's.
short arrayText(const XMLCh* count, bool hasChild, const XMLCh* value, UConverter* conv, ArrayText& a) {
  a.counted = false;
  a.expected = 0;
  if (count != nullptr) {
    int ok = 0;
    const int32_t v = toNumber<int32_t>(count, conv, ok);
    if (ok) {
      if (v == 0) return 1;
      a.counted = true;
      a.expected = v;
    }
  }
  if (!hasChild) return -2;
  a.begin = value;
  a.end = a.begin + unitCount(a.begin);
  strip(a.begin, a.end);
  return a.begin == a.end ? -2 : 0;
}

short arrayText(const DOMNode* node, UConverter* conv, ArrayText& a) {
  const DOMElement* e = asElement(node);
  if (e == nullptr) return -2;
  const xercesc::DOMAttr* n = e->getAttributeNode(kAttrCount);
  const DOMNode* child = e->getFirstChild();
  return arrayText(n != nullptr ? n->getValue() : nullptr, child != nullptr,
                   child != nullptr ? child->getNodeValue() : nullptr, conv, a);
}

short arrayText(const QRXKeptElement* e, UConverter* conv, ArrayText& a) {
  if (e == nullptr) return -2;
  return arrayText(e->find("n"), e->hasChildNodes, e->firstValue, conv, a);
}

// The count "n" sizes the array, but no more slots than the text can fill:
// "n" comes from the document.
int32_t capacityFor(const ArrayText& a) {
  if (!a.counted) return 2;
  const ptrdiff_t fit = a.end - a.begin + 1;
  return a.expected < fit ? a.expected : static_cast<int32_t>(std::min<ptrdiff_t>(fit, INT32_MAX));
}

template <class T>
void freeEntries(QRXArray<T>&) {}
void freeEntries(QRXArray<char*>& a) {
  for (int32_t i = 0; i < a.size(); ++i) delete[] a[i];
}

// An array being read, with its entries, freed unless it is handed out.
template <class T>
struct EntriesFree {
  void operator()(QRXArray<T>* a) const {
    freeEntries(*a);
    delete a;
  }
};
template <class T>
using HeldArray = std::unique_ptr<QRXArray<T>, EntriesFree<T>>;

// Adds an entry; a new[] text is freed when the array cannot grow.
template <class T>
void addEntry(QRXArray<T>& a, T v) {
  a.addAsLast(v);
}
void addEntry(QRXArray<char*>& a, char* v) {
  std::unique_ptr<char[]> held(v);
  a.addAsLast(v);
  held.release();  // the array's now
}

}  // namespace

// --- construction and access ------------------------------------------------

QRXDOMDocument::QRXDOMDocument() {}

QRXDOMDocument::QRXDOMDocument(std::shared_ptr<xercesc::DOMDocument> tree,
                               const QRXLangContext* context)
    : mvDocument(std::move(tree)), mvContext(*context) {
  // A code page that keeps ASCII as it is gives the backslash itself; the
  // others are asked.
  UConverter* conv = QRXString::getDefaultConverter();
  if (conv != nullptr && keepsAscii(conv)) {
    mvQuoteEscape = u'\\';
  } else {
    const QRXString pattern("\\\"");
    const XMLCh* units = pattern.asUTF16();
    mvQuoteEscape = pattern.ulength() == 2 && units[1] == u'"' ? units[0] : 0;
  }
}

QRXDOMDocument::QRXDOMDocument(const QRXDOMDocument& other) = default;
QRXDOMDocument& QRXDOMDocument::operator=(const QRXDOMDocument& other) = default;
QRXDOMDocument::~QRXDOMDocument() {}

DOMElement* QRXDOMDocument::getDOMDocumentElement() const {
  return mvDocument ? mvDocument->getDocumentElement() : nullptr;
}

DOMElement* QRXDOMDocument::castElement(const DOMNode* node) {
  return const_cast<DOMElement*>(asElement(node));
}

const XMLCh* QRXDOMDocument::QRXStringToDOMString(const QRXString& s) const {
  return s.asUTF16(mvContext.converter);
}

QRXString QRXDOMDocument::DOMStringToQRXString(const XMLCh* s) const {
  return textOf(s, mvContext.converter);
}

QRXString QRXDOMDocument::textOfUnits(const XMLCh* s, UConverter* conv) { return textOf(s, conv); }

// The library's getter asks every last sibling for its parent by a cross
// cast, to go on past an entity reference; the parent is read in place
// here, and an entity reference on the way is left to the library.
DOMElement* QRXDOMDocument::nextElementSibling(const DOMElement* element) {
  for (const DOMNode* n = element->getNextSibling(); n != nullptr; n = n->getNextSibling()) {
    switch (n->getNodeType()) {
      case DOMNode::ELEMENT_NODE:
        return static_cast<DOMElement*>(const_cast<DOMNode*>(n));
      case DOMNode::ENTITY_REFERENCE_NODE:
        return element->getNextElementSibling();
      default:
        break;
    }
  }
  const DOMNode* parent = parentOf(element);
  if (parent != nullptr && parent->getNodeType() == DOMNode::ENTITY_REFERENCE_NODE) return element->getNextElementSibling();
  return nullptr;
}

// One pass over s: its length is found as it is copied.
bool QRXDOMDocument::asciiBytes(const XMLCh* s, char* bytes, size_t size) const {
  size_t n = 0;
  for (; s != nullptr && s[n] != 0; ++n) {
    if (n + 1 >= size || s[n] >= 0x80) return false;
    bytes[n] = static_cast<char>(s[n]);
  }
  if (n >= size) return false;
  UConverter* target = mvContext.converter != nullptr ? mvContext.converter : QRXString::getDefaultConverter();
  if (target == nullptr || !keepsAscii(target)) return false;
  bytes[n] = '\0';
  return true;
}

// --- navigation ---------------------------------------------------------------

namespace {

// The first element from e on (e included) along its siblings whose tag name
// does (want true) or does not equal name.
DOMElement* elementFrom(DOMElement* e, const XMLCh* name, bool want) {
  while (e != nullptr && XMLString::equals(e->getTagName(), name) != want)
    e = QRXDOMDocument::nextElementSibling(e);
  return e;
}

// The element child or following element sibling of an element node.
DOMElement* firstChildOf(const DOMNode* node) {
  const DOMElement* e = asElement(node);
  return e != nullptr ? e->getFirstElementChild() : nullptr;
}

DOMElement* nextSiblingOf(const DOMNode* node) {
  const DOMElement* e = asElement(node);
  return e != nullptr ? QRXDOMDocument::nextElementSibling(e) : nullptr;
}

short answer(DOMElement* found, DOMElement*& out) {
  out = found;
  return found != nullptr ? 0 : -2;
}

// The node after n in document order within the tree under (not including)
// top, or null.
const DOMNode* nextInOrder(const DOMNode* n, const DOMNode* top) {
  if (n->getFirstChild() != nullptr) return n->getFirstChild();
  while (n != top && n->getNextSibling() == nullptr) n = parentOf(n);
  return n == top ? nullptr : n->getNextSibling();
}

const DOMElement* firstNamed(const DOMNode* top, const XMLCh* name, const DOMElement** second) {
  const DOMElement* first = nullptr;
  for (const DOMNode* n = top->getFirstChild(); n != nullptr; n = nextInOrder(n, top)) {
    const DOMElement* e = asElement(n);
    if (e == nullptr || !XMLString::equals(e->getTagName(), name)) continue;
    if (first == nullptr) {
      first = e;
      if (second == nullptr) break;
    } else {
      *second = e;
      break;
    }
  }
  return first;
}

}  // namespace

short QRXDOMDocument::getFirstElementChild(const DOMNode* node, DOMElement*& out) const {
  return answer(firstChildOf(node), out);
}

short QRXDOMDocument::getFirstElementChildWithName(const DOMNode* node, const QRXString& name,
                                                   DOMElement*& out) const {
  return answer(elementFrom(firstChildOf(node), QRXStringToDOMString(name), true), out);
}

short QRXDOMDocument::getFirstElementChildWithoutName(const DOMNode* node, const QRXString& name,
                                                      DOMElement*& out) const {
  return answer(elementFrom(firstChildOf(node), QRXStringToDOMString(name), false), out);
}

short QRXDOMDocument::getNextElementSibling(const DOMNode* node, DOMElement*& out) const {
  return answer(nextSiblingOf(node), out);
}

short QRXDOMDocument::getNextElementSiblingWithName(const DOMNode* node, const QRXString& name,
                                                    DOMElement*& out) const {
  return answer(elementFrom(nextSiblingOf(node), QRXStringToDOMString(name), true), out);
}

short QRXDOMDocument::getParentElement(const DOMNode* node, DOMElement*& out) const {
  const DOMElement* e = asElement(node);
  out = e != nullptr ? castElement(parentOf(e)) : nullptr;
  return out != nullptr ? 1 : -2;
}

DOMElement* QRXDOMDocument::getUniqueElementByTagName(const QRXString& name) const {
  if (!mvDocument) return nullptr;
  const DOMElement* second = nullptr;
  const DOMElement* first = firstNamed(mvDocument.get(), QRXStringToDOMString(name), &second);
  if (second != nullptr) raise(QRX_SEV_ERROR, kMsgNotUnique, name.c_str());
  return const_cast<DOMElement*>(first);
}

DOMElement* QRXDOMDocument::getFirstElementByTagName(const XMLCh* name) const {
  return mvDocument ? const_cast<DOMElement*>(firstNamed(mvDocument.get(), name, nullptr)) : nullptr;
}

short QRXDOMDocument::getElementsByTagName(const DOMNode* node, const QRXString& name,
                                           DOMNodeList*& out) const {
  const DOMElement* e = asElement(node);
  if (e == nullptr) return -2;
  out = e->getElementsByTagName(QRXStringToDOMString(name));
  return 0;
}

int QRXDOMDocument::elementHasTagName(const DOMElement* element, const QRXString& name) const {
  return element != nullptr && XMLString::equals(element->getTagName(), QRXStringToDOMString(name));
}

// --- typed content and attributes -------------------------------------------

namespace {

const XMLCh* firstChildValue(const DOMNode* node, bool& found) {
  const DOMElement* e = asElement(node);
  const DOMNode* child = e != nullptr ? e->getFirstChild() : nullptr;
  found = child != nullptr;
  return found ? child->getNodeValue() : nullptr;
}

const xercesc::DOMAttr* attributeOf(const DOMNode* node, const XMLCh* name) {
  const DOMElement* e = asElement(node);
  return e != nullptr ? e->getAttributeNode(name) : nullptr;
}

// The value receives the conversion's result, valid or not.
template <class T>
short numberContent(const DOMNode* node, UConverter* conv, T& value) {
  bool found;
  const XMLCh* text = firstChildValue(node, found);
  if (!found) return -2;
  int ok = 0;
  value = toNumber<T>(text, conv, ok);
  return ok ? 0 : -2;
}

}  // namespace

short QRXDOMDocument::getContent(const DOMNode* node, int32_t& value) const {
  return numberContent(node, mvContext.converter, value);
}

short QRXDOMDocument::getContent(const DOMNode* node, double& value) const {
  return numberContent(node, mvContext.converter, value);
}

short QRXDOMDocument::getContent(const DOMNode* node, QRXString& value) const {
  bool found;
  const XMLCh* text = firstChildValue(node, found);
  if (!found) return -2;
  value = DOMStringToQRXString(text);
  return 0;
}

short QRXDOMDocument::valueOf(const XMLCh* s, int32_t& value) const {
  if (s == nullptr) return -2;
  int ok = 0;
  const int32_t v = toNumber<int32_t>(s, mvContext.converter, ok);
  if (!ok) return -2;
  value = v;
  return 0;
}

short QRXDOMDocument::valueOf(const XMLCh* s, double& value) const {
  if (s == nullptr) return -2;
  int ok = 0;
  value = toNumber<double>(s, mvContext.converter, ok);
  return ok ? 0 : -2;
}

short QRXDOMDocument::valueOf(const XMLCh* s, QRXString& value) const {
  if (s == nullptr) return -2;
  value = DOMStringToQRXString(s);
  return 0;
}

const XMLCh* QRXDOMDocument::valueOf(const xercesc::DOMAttr* a) {
  if (a == nullptr) return nullptr;
  const DOMNode* text = a->getFirstChild();
  if (text == nullptr) return u"";
  if (text->getNextSibling() == nullptr && text->getNodeType() == DOMNode::TEXT_NODE) return text->getNodeValue();
  return a->getValue();
}

short QRXDOMDocument::attributeValue(const xercesc::DOMAttr* a, int32_t& value) const {
  return valueOf(valueOf(a), value);
}

short QRXDOMDocument::attributeValue(const xercesc::DOMAttr* a, double& value) const {
  return valueOf(valueOf(a), value);
}

short QRXDOMDocument::attributeValue(const xercesc::DOMAttr* a, QRXString& value) const {
  return valueOf(valueOf(a), value);
}

short QRXDOMDocument::getAttributeValue(const DOMNode* node, const QRXString& name,
                                        int32_t& value) const {
  return attributeValue(attributeOf(node, QRXStringToDOMString(name)), value);
}

short QRXDOMDocument::getAttributeValue(const DOMNode* node, const QRXString& name,
                                        double& value) const {
  return attributeValue(attributeOf(node, QRXStringToDOMString(name)), value);
}

short QRXDOMDocument::getAttributeValue(const DOMNode* node, const QRXString& name,
                                        QRXString& value) const {
  return attributeValue(attributeOf(node, QRXStringToDOMString(name)), value);
}

short QRXDOMDocument::getAttributeValue(const DOMNode* node, const QRXString& name,
                                        char*& value) const {
  const xercesc::DOMAttr* a = attributeOf(node, QRXStringToDOMString(name));
  if (a == nullptr) return -2;
  value = qrxNewStr(DOMStringToQRXString(valueOf(a)).c_str());
  return 0;
}

const xercesc::DOMAttr* QRXDOMDocument::attributeNamed(const DOMNode* node, const char* name) const {
  XMLCh units[64];
  size_t n = 0;
  while (n + 1 < sizeof units / sizeof units[0] && name[n] != '\0' && static_cast<unsigned char>(name[n]) < 0x80) {
    units[n] = static_cast<XMLCh>(name[n]);
    ++n;
  }
  if (name[n] != '\0') return attributeOf(node, QRXStringToDOMString(QRXString(name)));
  units[n] = 0;
  return attributeOf(node, units);
}

short QRXDOMDocument::getAttributeValue(const DOMNode* node, const char* name, int32_t& value) const {
  return attributeValue(attributeNamed(node, name), value);
}

short QRXDOMDocument::getAttributeValue(const DOMNode* node, const char* name, double& value) const {
  return attributeValue(attributeNamed(node, name), value);
}

short QRXDOMDocument::getAttributeValue(const DOMNode* node, const char* name, QRXString& value) const {
  return attributeValue(attributeNamed(node, name), value);
}

short QRXDOMDocument::getAttributeNames(const DOMNode* node, QRXArray<QRXString>*& out) const {
  const DOMElement* e = asElement(node);
  if (e == nullptr) {
    out = nullptr;
    return -2;
  }
  const xercesc::DOMNamedNodeMap* attrs = e->getAttributes();
  const XMLSize_t n = attrs->getLength();
  std::unique_ptr<QRXArray<QRXString>> names(new QRXArray<QRXString>(QRXString(), static_cast<int32_t>(n)));
  for (XMLSize_t i = 0; i < n; ++i)
    names->addAsLast(DOMStringToQRXString(attrs->item(i)->getNodeValue()));
  out = names.release();
  return 0;
}

// --- PMML Array content -------------------------------------------------------

template <class T>
short QRXDOMDocument::readNumberArray(const DOMNode* node, QRXArray<T>*& out, T init) const {
  ArrayText a;
  const short rc = arrayText(node, mvContext.converter, a);
  if (rc == 1) {
    out = new QRXArray<T>(init, 2);
    return 0;
  }
  if (rc < 0) return rc;
  std::unique_ptr<QRXArray<T>> values(new QRXArray<T>(init, capacityFor(a)));
  UConverter* conv = mvContext.converter;
  const bool read = forEachWord(a.begin, a.end, [&](const XMLCh* b, const XMLCh* e) {
    int ok = 0;
    const T v = toNumber(b, static_cast<uint32_t>(e - b), conv, ok, static_cast<T*>(nullptr));
    if (ok) values->addAsLast(v);
    return ok != 0;
  });
  if (!read || (a.counted && values->size() != a.expected)) {
    out = nullptr;
    return -2;
  }
  out = values.release();
  return 0;
}

short QRXDOMDocument::getContentArray(const DOMNode* node, QRXArray<int32_t>*& out,
                                      int32_t init) const {
  return readNumberArray(node, out, init);
}

short QRXDOMDocument::getContentArray(const DOMNode* node, QRXArray<double>*& out,
                                      double init) const {
  return readNumberArray(node, out, init);
}

// Entries are words separated by blanks, or quoted texts that keep their
// blanks. A quote preceded by the escape (the first unit of the quote
// pattern) is an escaped quote; in an entry, the escape units right before a
// quote disappear.
template <class Source, class T, class Make>
short QRXDOMDocument::readStringArray(Source node, QRXArray<T>*& out, T init, Make make) const {
  ArrayText a;
  const short rc = arrayText(node, mvContext.converter, a);
  if (rc == 1) {
    out = new QRXArray<T>(init, 2);
    return 0;
  }
  if (rc < 0) return rc;
  HeldArray<T> held(new QRXArray<T>(init, capacityFor(a)));
  QRXArray<T>& values = *held;

  const bool escapes = mvQuoteEscape != 0;
  const XMLCh esc = mvQuoteEscape;
  std::u16string entry;
  auto add = [&](const XMLCh* b, const XMLCh* e) {
    entry.clear();
    while (b < e) {
      if (escapes && *b == esc) {
        const XMLCh* run = b;
        while (b < e && *b == esc) ++b;
        if (b == e || *b != u'"') entry.append(run, b);
        continue;
      }
      entry.push_back(*b++);
    }
    addEntry(values, make(entry));
    return true;
  };
  auto escapedAt = [&](const XMLCh* q, const XMLCh* tBegin) {
    return escapes && q > tBegin && q[-1] == esc;
  };
  // The first unescaped quote in [from, end) of T, or null (also when an
  // escaped quote ends T).
  auto quoteIn = [&](const XMLCh* from, const XMLCh* tBegin, const XMLCh* end) -> const XMLCh* {
    for (;;) {
      const XMLCh* q = std::find(from, end, u'"');
      if (q == end) return nullptr;
      if (!escapedAt(q, tBegin)) return q;
      if (q + 1 == end) return nullptr;
      from = q + 1;
    }
  };

  const XMLCh* t = a.begin;
  const XMLCh* end = a.end;
  while (t < end) {
    const XMLCh* open = quoteIn(t, t, end);
    if (open == nullptr) {
      forEachWord(t, end, add);
      break;
    }
    const XMLCh* close = quoteIn(open + 1, t, end);
    if (close == nullptr) {
      const short error = raise(QRX_SEV_ERROR, kMsgXml, textOf(t, end - t, mvContext.converter).c_str());
      out = held.release();  // what was read, as before
      return error;
    }
    if (open > t) {
      const XMLCh* b = t;
      const XMLCh* e = open - 1;  // the separator in front of the quote goes
      strip(b, e);
      forEachWord(b, e, add);
    }
    add(open + 1, close);
    if (close + 1 == end) break;
    t = close + 1;
    strip(t, end);
  }
  if (a.counted && values.size() != a.expected) {
    out = nullptr;
    return -2;
  }
  out = held.release();
  return 0;
}

short QRXDOMDocument::getContentArray(const DOMNode* node, QRXArray<char*>*& out,
                                      char* init) const {
  UConverter* conv = mvContext.converter;
  return readStringArray(node, out, init, [conv](const std::u16string& s) {
    return qrxNewStr(textOf(s.data(), s.size(), conv).c_str());
  });
}

short QRXDOMDocument::getContentArray(const DOMNode* node, QRXArray<QRXString>*& out,
                                      QRXString init) const {
  UConverter* conv = mvContext.converter;
  return readStringArray(node, out, init, [conv](const std::u16string& s) {
    return textOf(s.data(), s.size(), conv);
  });
}

short QRXDOMDocument::getContentArray(const QRXKeptElement* element, QRXArray<QRXString>*& out,
                                      QRXString init) const {
  UConverter* conv = mvContext.converter;
  return readStringArray(element, out, init, [conv](const std::u16string& s) {
    return textOf(s.data(), s.size(), conv);
  });
}

// --- editing --------------------------------------------------------------------

short QRXDOMDocument::domError(const DOMException& e) const {
  return raise(QRX_SEV_ERROR, kMsgXml, DOMStringToQRXString(e.getMessage()).c_str(),
               decimal(static_cast<uint64_t>(e.code)).c_str());
}

short QRXDOMDocument::appendNewElement(DOMNode* parent, const QRXString& name, DOMElement*& out) {
  if (parent == nullptr || !mvDocument) return -2;
  const short type = parent->getNodeType();
  if (type != DOMNode::ELEMENT_NODE && type != DOMNode::DOCUMENT_NODE) return -2;
  try {
    DOMElement* e = mvDocument->createElement(QRXStringToDOMString(name));
    parent->appendChild(e);
    out = e;
    return 0;
  } catch (const DOMException& e) {
    return domError(e);
  }
}

short QRXDOMDocument::insertNewElementBefore(DOMNode* node, const QRXString& name,
                                             DOMElement*& out) {
  DOMElement* parent = asElement(node) != nullptr ? castElement(node->getParentNode()) : nullptr;
  if (parent == nullptr || !mvDocument) return -2;
  try {
    DOMElement* e = mvDocument->createElement(QRXStringToDOMString(name));
    parent->insertBefore(e, node);
    out = e;
    return 0;
  } catch (const DOMException& e) {
    return domError(e);
  }
}

short QRXDOMDocument::removeElement(DOMNode* node) {
  DOMElement* parent = asElement(node) != nullptr ? castElement(node->getParentNode()) : nullptr;
  if (parent == nullptr) return -2;
  try {
    // The tree keeps the storage of removed nodes until it is released.
    parent->removeChild(node);
    return 0;
  } catch (const DOMException& e) {
    return domError(e);
  }
}

short QRXDOMDocument::setAttribute(DOMNode* node, const QRXString& name, const QRXString& value) {
  DOMElement* e = castElement(node);
  if (e == nullptr) return -2;
  try {
    e->setAttribute(QRXStringToDOMString(name), QRXStringToDOMString(value));
    return 0;
  } catch (const DOMException& x) {
    return domError(x);
  }
}

short QRXDOMDocument::setAttribute(DOMNode* node, const QRXString& name, int32_t value) {
  return setAttribute(node, name, QRXString::fromInt(value));
}

short QRXDOMDocument::setAttribute(DOMNode* node, const QRXString& name, double value) {
  int ok = 0;
  const QRXString text = QRXString::fromRealC(value, ok, 15, 100);
  if (!ok) return -2;
  return setAttribute(node, name, text);
}

short QRXDOMDocument::removeAttribute(DOMNode* node, const QRXString& name) {
  DOMElement* e = castElement(node);
  if (e == nullptr) return -2;
  try {
    e->removeAttribute(QRXStringToDOMString(name));
    return 0;
  } catch (const DOMException& x) {
    return domError(x);
  }
}

// --- parsing ----------------------------------------------------------------------

namespace {

// The parse offered on this thread, if any.
thread_local QRXParsedAhead* tOffered = nullptr;

// Every rule held is one of rules.
bool rulesWithin(const std::vector<std::string>& held, const char* const* rules) {
  for (size_t k = 0; k + 1 < held.size(); k += 2) {
    bool found = false;
    for (const char* const* r = rules; !found && r[0] != nullptr; r += 2) {
      found = held[k] == r[0] && held[k + 1] == r[1];
    }
    if (!found) return false;
  }
  return true;
}

// The offered parse when it is the one this parse would make.
QRXParsedAhead* takeOffered(const QRXDMemData& text, int validate, const QRXLangContext* context,
                            const char* const* keep) {
  QRXParsedAhead* ahead = tOffered;
  if (ahead == nullptr || ahead->taken || validate != 0 || !context->utf16BE) return nullptr;
  if (text.bufferId != nullptr && *text.bufferId != 0) return nullptr;
  if (text.data != ahead->data || text.length != ahead->length) return nullptr;
  // One that kept nothing has the whole document as its tree: a parse that
  // keeps nothing takes it. A keeping parse's readers read kept elements
  // and tree alike: it takes one that kept by some of its rules or none.
  const bool keptNothing = !ahead->kept || ahead->kept->roots().empty();
  const bool same = keptNothing || (keep != nullptr && rulesWithin(ahead->rules, keep));
  if (!same) return nullptr;
  ahead->taken = true;
  return ahead;
}

}  // namespace

QRXParseOffer::QRXParseOffer(std::shared_ptr<QRXParsedAhead> ahead)
    : mvAhead(std::move(ahead)), mvPrevious(tOffered) {
  if (mvAhead) tOffered = mvAhead.get();
}

QRXParseOffer::~QRXParseOffer() { tOffered = mvPrevious; }

std::shared_ptr<QRXParsedAhead> QRXDOMDocument::parseAlong(const QRXDMemData& text, const char* tag,
                                                          const char* parentTag,
                                                          xercesc::ContentHandler& content,
                                                          xercesc::ErrorHandler& errors) {
  const char* const rules[] = {tag, parentTag, nullptr};
  return parseAlong(text, rules, content, errors);
}

std::shared_ptr<QRXParsedAhead> QRXDOMDocument::parseAlong(const QRXDMemData& text, const char* const* rules,
                                                          xercesc::ContentHandler& content,
                                                          xercesc::ErrorHandler& errors,
                                                          const char* const* fieldModels) {
  if (initLibrary(nullptr, true) < 0) return nullptr;
  std::shared_ptr<QRXParsedAhead> ahead = std::make_shared<QRXParsedAhead>();
  ahead->data = text.data;
  ahead->length = text.length;
  ahead->kept.reset(new QRXKeptElements);
  QRXDDOMErrorReporter reporter(nullptr);
  reporter.hold(&ahead->reports);
  const bool few = fewAttributesPerTag(text.data, text.length);
  ParserLoan parser(reporter, false, text.length, plainParseFits(text.data, text.length, false, few));
  // Refused for both before the library reads the tag, the rider hearing it
  // as its own reader's error.
  qrxxml::TextPosition crowded;
  if (!few && qrxxml::findCrowdedTag(text.data, text.length, "UTF-16BE", qrxxml::kMaxAttributes, crowded)) {
    const xercesc::SAXParseException e(qrxxml::kTooManyAttributes, nullptr, u"", crowded.line, crowded.column);
    reporter.fatalError(e);
    parser.returned();
    throw e;
  }
  parser->keep(rules, ahead->kept.get(), fieldModels, text.data, text.length);
  parser->ride(&content, &errors);
  xercesc::MemBufInputSource source(text.data, text.length, u"", false);
  source.setCopyBufToStream(false);
  source.setEncoding(kUTF16BE);
  qrxxml::TextPosition nul;
  if (qrxxml::findEmbeddedNul(text.data, text.length, "UTF-16BE", nul)) {
    reporter.fatalError(xercesc::SAXParseException(qrxxml::kNulCharacter, nullptr, u"", nul.line, nul.column));
    parser->endDocumentSide();
  }
  // The rider's exceptions and a shortage of memory leave here.
  parser->parse(source);
  parser.returned();
  if (!parser->documentEnded()) {
    ahead->encoding = *parser->getEncodingStr();
    ahead->tree = holdTree(parser->adoptDocument());
    // A rule that kept nothing left the tree as it would be without it.
    for (size_t k = 0; rules[2 * k] != nullptr; ++k) {
      if (!parser->ruleUsed(k)) continue;
      ahead->rules.emplace_back(rules[2 * k]);
      ahead->rules.emplace_back(rules[2 * k + 1]);
    }
  } else {
    ahead->kept.reset();
  }
  ahead->status = reporter.fatalErrorOccured() ? QRX_SEV_ERROR : reporter.errorOccured() ? QRX_SEV_WARNING : 0;
  return ahead;
}

short QRXDOMDocument::parse(const QRXDMemData& text, int validate, const QRXLangContext* context,
                            std::shared_ptr<xercesc::DOMDocument>& tree, QRXString& encoding,
                            const char* const* keep, std::shared_ptr<QRXKeptElements>* kept) {
  UConverter* conv = context->converter;
  short rc = initLibrary(conv);
  if (rc < 0) return rc;

  if (QRXParsedAhead* ahead = takeOffered(text, validate, context, keep)) {
    // What the parse would have reported, reported now.
    for (const QRXHeldReport& held : ahead->reports) reportHeld(held, conv);
    encoding = ahead->encoding;
    tree = std::move(ahead->tree);
    if (keep != nullptr && kept != nullptr) *kept = std::move(ahead->kept);
    ahead->kept.reset();
    return ahead->status;
  }

  QRXDDOMErrorReporter reporter(conv);
  const bool few = context->utf16BE && fewAttributesPerTag(text.data, text.length);
  ParserLoan parser(reporter, validate == 1, text.length, plainParseFits(text.data, text.length, validate == 1, few));
  if (keep != nullptr && kept != nullptr) {
    kept->reset(new QRXKeptElements);
    parser->keep(keep, kept->get());
  }
  const QRXString id(text.bufferId != nullptr ? text.bufferId : "");
  const XMLCh* systemId = id.asUTF16(conv);
  xercesc::MemBufInputSource source(text.data, text.length, systemId, false);
  // The text outlives the parse: a copy of it would only add to the peak.
  source.setCopyBufToStream(false);
  const char* forced = nullptr;
  if (context->utf16BE) {
    source.setEncoding(kUTF16BE);
    forced = "UTF-16BE";
  } else if (!context->encodingName.empty()) {
    source.setEncoding(context->encodingName.asUTF16());
    forced = context->encodingName.c_str();
  }
  qrxxml::TextPosition nul;
  if (qrxxml::findEmbeddedNul(text.data, text.length, forced, nul)) {
    reporter.fatalError(
        xercesc::SAXParseException(qrxxml::kNulCharacter, nullptr, systemId, nul.line, nul.column));
    parser.returned();
    return QRX_SEV_ERROR;
  }
  // Refused before the library reads the tag (startDocumentElement would
  // refuse it after).
  qrxxml::TextPosition crowded;
  if (!few && qrxxml::findCrowdedTag(text.data, text.length, forced, qrxxml::kMaxAttributes, crowded)) {
    reporter.fatalError(xercesc::SAXParseException(qrxxml::kTooManyAttributes, nullptr, systemId, crowded.line,
                                                   crowded.column));
    parser.returned();
    return QRX_SEV_ERROR;
  }

  try {
    parser->parse(source);
    parser.returned();
  } catch (const xercesc::XMLException& e) {
    return raise(QRX_SEV_ERROR, kMsgXml, textOf(e.getMessage(), conv).c_str());
  } catch (const DOMException& e) {
    return raise(QRX_SEV_ERROR, kMsgXml, textOf(e.getMessage(), conv).c_str());
  } catch (const ParseRefused&) {
    return QRX_SEV_ERROR;
  } catch (const xercesc::OutOfMemoryException&) {
    // Out of memory goes on to the entry point: it is no parse result.
    QRXMsg::newHandlerExtended();
  } catch (const std::bad_alloc&) {
    QRXMsg::passOutOfMemory();
  }
  encoding = *parser->getEncodingStr();
  tree = holdTree(parser->adoptDocument());
  if (reporter.fatalErrorOccured()) return QRX_SEV_ERROR;
  return reporter.errorOccured() ? QRX_SEV_WARNING : 0;
}

short QRXDOMDocument::parseDocument(const QRXDMemData& text, int validate,
                                    const QRXLangContext* context, QRXDOMDocument& out) {
  return parseInto(text, validate, context, nullptr, out);
}

short QRXDOMDocument::parseKeeping(const QRXDMemData& text, const QRXLangContext* context, const char* tag,
                                   const char* parentTag, QRXDOMDocument& out) {
  const char* const rules[] = {tag, parentTag, nullptr};
  return parseInto(text, 0, context, rules, out);
}

short QRXDOMDocument::parseKeeping(const QRXDMemData& text, const QRXLangContext* context,
                                   const char* const* rules, QRXDOMDocument& out) {
  return parseInto(text, 0, context, rules, out);
}

short QRXDOMDocument::parseInto(const QRXDMemData& text, int validate, const QRXLangContext* context,
                                const char* const* keep, QRXDOMDocument& out) {
  const QRXLangContext plain;
  if (context == nullptr) context = &plain;
  std::shared_ptr<xercesc::DOMDocument> tree;
  std::shared_ptr<QRXKeptElements> kept;
  QRXString encoding;
  const short rc = parse(text, validate, context, tree, encoding, keep, &kept);
  if (rc >= 0) {
    out = QRXDOMDocument(std::move(tree), context);
    out.mvKept = std::move(kept);
    out.setEncodingStr(&encoding);
  }
  return rc;
}

short QRXDOMDocument::newDocument(const QRXString& rootName, const QRXLangContext* context,
                                  QRXDOMDocument& out) {
  QRXLangContext defaults;
  if (context == nullptr) {
    defaults.converter = QRXString::getDefaultConverter();
    defaults.encodingName = QRXString::getConverterName(defaults.converter);
    context = &defaults;
  }
  const short rc = initLibrary(context->converter);
  if (rc < 0) return rc;
  std::shared_ptr<xercesc::DOMDocument> tree;
  try {
    tree = holdTree(xercesc::DOMImplementation::getImplementation()->createDocument());
  } catch (const DOMException& e) {
    return raise(QRX_SEV_ERROR, kMsgXml, textOf(e.getMessage(), context->converter).c_str(),
                 decimal(static_cast<uint64_t>(e.code)).c_str());
  }
  QRXDOMDocument doc(std::move(tree), context);
  DOMElement* root = nullptr;
  const short added = doc.appendNewElement(doc.getDOMDocument(), rootName, root);
  if (added < 0) return added;
  doc.setEncodingStr(&context->encodingName);
  out = doc;
  return 0;
}

// --- serialising ----------------------------------------------------------------------

short QRXDOMDocument::writeXMLDecl(XMLFormatter& f) {
  put(f, u"<?xml version=\"1.0\" encoding=\"");
  put(f, f.getEncodingName());
  put(f, u"\"?>\r\n");
  return 0;
}

namespace {

void putBetween(XMLFormatter& f, const XMLCh* open, const XMLCh* s, const XMLCh* close) {
  put(f, open);
  put(f, s);
  put(f, close);
}

}  // namespace

// Writes a node without its children; descend tells whether its children
// and then its end follow (endNode).
short QRXDOMDocument::startNode(const DOMNode* node, XMLFormatter& f, bool& descend) const {
  const XMLCh* name = node->getNodeName();
  const XMLCh* value = node->getNodeValue();
  descend = false;
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
      put(f, u"<");
      put(f, name);
      const xercesc::DOMNamedNodeMap* attrs = node->getAttributes();
      for (XMLSize_t i = 0; i < attrs->getLength(); ++i) {
        const DOMNode* a = attrs->item(i);
        putBetween(f, u" ", a->getNodeName(), u"=\"");
        putEscaped(f, a->getNodeValue(), true);
        put(f, u"\"");
      }
      descend = node->getFirstChild() != nullptr;
      put(f, descend ? u">" : u"/>");
      return 0;
    }
    case DOMNode::TEXT_NODE:
      putEscaped(f, value, false);
      return 0;
    case DOMNode::CDATA_SECTION_NODE:
      putBetween(f, u"<![CDATA[", value, u"]]>");
      return 0;
    case DOMNode::ENTITY_REFERENCE_NODE:
      putBetween(f, u"&", name, u";");
      return 0;
    case DOMNode::ENTITY_NODE: {
      const xercesc::DOMEntity* e = static_cast<const xercesc::DOMEntity*>(node);
      put(f, u"<!ENTITY ");
      put(f, name);
      const XMLCh* const ids[][2] = {{u"PUBLIC ", e->getPublicId()},
                                     {u"SYSTEM ", e->getSystemId()},
                                     {u"NDATA ", e->getNotationName()}};
      for (const auto& id : ids) {
        if (!present(id[1])) continue;
        put(f, id[0]);
        putBetween(f, u"\"", id[1], u"\"");
      }
      put(f, u">\r\n");
      return 0;
    }
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
      put(f, u"<?");
      put(f, name);
      if (present(value)) putBetween(f, u" ", value, nullptr);
      put(f, u"?>");
      return 0;
    case DOMNode::COMMENT_NODE:
      putBetween(f, u"<!--", value, u"-->");
      return 0;
    case DOMNode::DOCUMENT_NODE:
      descend = node->getFirstChild() != nullptr;
      return 0;
    case DOMNode::DOCUMENT_TYPE_NODE: {
      const xercesc::DOMDocumentType* d = static_cast<const xercesc::DOMDocumentType*>(node);
      put(f, u"<!DOCTYPE ");
      put(f, name);
      // With a public id the system id follows without its keyword, as XML
      // requires.
      const bool pub = present(d->getPublicId());
      if (pub) putBetween(f, u" PUBLIC \"", d->getPublicId(), u"\"");
      if (present(d->getSystemId()))
        putBetween(f, pub ? u" \"" : u" SYSTEM \"", d->getSystemId(), u"\"");
      if (present(d->getInternalSubset())) putBetween(f, u"[", d->getInternalSubset(), u"]");
      put(f, u">\r");
      return 0;
    }
    default:
      std::cout << "Unrecognized node type = " << node->getNodeType() << std::endl;
      return -2;
  }
}

void QRXDOMDocument::endNode(const DOMNode* node, XMLFormatter& f) {
  if (node->getNodeType() == DOMNode::ELEMENT_NODE)
    putBetween(f, u"</", node->getNodeName(), u">");
}

// A walk without recursion, so that no depth of a tree (parsed or built)
// can exhaust the stack. After a negative status the later siblings of
// every open element are skipped, but their end tags are still written.
short QRXDOMDocument::saveDOMData(const DOMNode* top, XMLFormatter& f) const {
  short rc = 0;
  const DOMNode* node = top;
  for (;;) {
    bool descend = false;
    const short own = startNode(node, f, descend);
    if (own < 0) rc = own;
    if (descend && rc >= 0) {
      node = node->getFirstChild();
      continue;
    }
    for (;;) {
      if (node == top) return rc;
      const DOMNode* next = rc >= 0 ? node->getNextSibling() : nullptr;
      if (next != nullptr) {
        node = next;
        break;
      }
      node = parentOf(node);
      endNode(node, f);
    }
  }
}

short QRXDOMDocument::serialise(const XMLCh* encoding, std::string& bytes) const {
  try {
    QRXPrintFormatTarget target(bytes);
    XMLFormatter formatter(encoding, &target, XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef);
    writeXMLDecl(formatter);
    return saveDOMData(mvDocument.get(), formatter);
  } catch (const xercesc::XMLException& e) {
    bytes.clear();
    return raise(QRX_SEV_ERROR, kMsgXml, DOMStringToQRXString(e.getMessage()).c_str());
  }
}

short QRXDOMDocument::writeIntoString(QRXString& out, UConverter& converter) const {
  out = QRXString();
  if (!mvDocument) return -2;
  const QRXString name = QRXString::getConverterName(&converter);
  std::string bytes;
  const short rc = serialise(name.asUTF16(), bytes);
  if (rc >= 0) out = QRXString(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return rc;
}

short QRXDOMDocument::saveAsUTF16BE(const QRXDMemData& text, int validate,
                                    const QRXLangContext* context, QRXDMemData& outText,
                                    QRXDOMDocument& outDocument) {
  QRXDOMDocument parsed;
  const short parsedRc = parseDocument(text, validate, context, parsed);
  if (parsedRc < 0) return parsedRc;
  std::string bytes;
  const short rc = parsed.serialise(kUTF16BE, bytes);
  if (rc < 0) return rc;
  unsigned char* buf = new unsigned char[bytes.size()];
  std::copy(bytes.begin(), bytes.end(), buf);
  outText = QRXDMemData(buf, static_cast<uint32_t>(bytes.size()), text.bufferId);
  outDocument = parsed;
  return rc;
}

// --- free functions ---------------------------------------------------------------

char* getnewV6Section(QRXDOMDocument& document) {
  const xercesc::DOMDocument* doc = document.getDOMDocument();
  if (doc == nullptr) return nullptr;
  const DOMElement* section = firstNamed(doc, kCheckSection, nullptr);
  if (section == nullptr) return nullptr;
  // The writer puts a line break and indentation before the section.
  const DOMNode* node = section->getFirstChild();
  if (node != nullptr && node->getNodeType() != DOMNode::CDATA_SECTION_NODE)
    node = node->getNextSibling();
  if (node == nullptr || node->getNodeValue() == nullptr) return nullptr;
  char* local = XMLString::transcode(node->getNodeValue());
  if (local == nullptr) return nullptr;
  char* text = qrxNewStr(local);
  XMLString::release(&local);
  return text;
}

char* qrxTestFileToBuffer(const char* fileName, int* length) {
  if (length != nullptr) *length = 0;
  std::ifstream in(fileName);
  if (!in) return nullptr;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty() || bytes.size() >= static_cast<size_t>(INT_MAX)) return nullptr;
  char* buf = new char[bytes.size() + 1];
  std::copy(bytes.begin(), bytes.end(), buf);
  buf[bytes.size()] = '\0';
  if (length != nullptr) *length = static_cast<int>(bytes.size() + 1);
  return buf;
}
