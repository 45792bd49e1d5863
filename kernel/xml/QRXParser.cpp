/*
 * Runs a SAX2 reader over a document held in memory and routes its events into a tree of elements.
 * An element's entry point makes itself current through prepareParse, then parse runs the reader
 * with the QRXParser as handler. Start tags and text go to the current element, and end tags step
 * back to its parent, unless ignoredDepth and passThrough say the subtree is withheld. Handlers
 * refuse a document by throwing through the reader, which parse turns into -1; 1 means the tree
 * fell out of step, and -2 that input or target was lacking.
 */
#include "QRXParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "QRXCancel.h"
#include "QRXMsg.h"
#include "QRXTrace.h"
#include "QRXXMLElement.h"
#include "QRXXMLInputCheck.h"
#include "QRXXMLTexts.h"
#include "XkitInitializer.h"

XERCES_CPP_NAMESPACE_USE

namespace {

bool tracing(QRXTRCLVL level) {
  QRXTrace& trace = QRXTrace::getInstance();
  return trace.getTraceLevel() >= level && trace.isComponentActive(QRX_DACC);
}

void traceAt(QRXTRCLVL level, const char* text) {
  if (tracing(level)) QRXTrace::getInstance().trace(text, QRX_DACC, level);
}

// A line of two or three pieces, put together only when it is written.
void traceAt(QRXTRCLVL level, const char* a, const char* b, const char* c = "") {
  if (tracing(level)) QRXTrace::getInstance().trace((std::string(a) + b + c).c_str(), QRX_DACC, level);
}

// Encoding names are plain ASCII.
std::u16string encodingUnits(const QRXString& name) {
  // Goes through unsigned char because a plain char may be signed, and a byte above 127 would then
  // widen to a wrong unit.
  std::u16string units;
  units.reserve(name.length());
  for (uint32_t i = 0; i < name.length(); ++i)
    units += static_cast<char16_t>(static_cast<unsigned char>(name[i]));
  return units;
}

// The whole content of a file, its bytes unchanged. False when the file
// cannot be opened or read, or is too large for one text.
bool readFile(const char* path, std::string& bytes) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // The size only serves to reserve memory. Something other than a regular file, or a file that
  // grows meanwhile, is still read until read returns 0.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // Tested before the reserve, so that a file too large for one text costs no memory.
    if (static_cast<uint64_t>(st.st_size) >= QRXString::npos) {
      ::close(fd);
      return false;
    }
    bytes.reserve(static_cast<size_t>(st.st_size));
  }
  char chunk[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      // A signal interrupted the read before any byte arrived; reading again loses nothing.
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes.append(chunk, static_cast<size_t>(got));
    // Checked again for each chunk, since fstat gives no usable size for a pipe and a file can
    // grow while it is read.
    if (bytes.size() >= QRXString::npos) {
      ok = false;
      break;
    }
  }
  ::close(fd);
  return ok;
}

}  // namespace

// The trace texts that tell the two memory parses apart.
struct QRXParser::ParseTexts {
  const char* error;
  const char* prefix;
  bool traceParseCall;  // the lines around the reader's parse
  const char* done;     // null: no closing line
};

void qrxSetPlainReading(SAX2XMLReader& reader, SecurityManager& security) {
  reader.setFeature(XMLUni::fgSAX2CoreValidation, false);
  reader.setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
  reader.setFeature(XMLUni::fgXercesSchema, false);
  reader.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  reader.setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  // The reader is handed only the address, so the caller has to keep the manager alive as long as
  // the reader uses it.
  reader.setProperty(XMLUni::fgXercesSecurityManager, &security);
}

QRXParser::QRXParser()
    : currentElement(nullptr), ignoredDepth(0), passThrough(0), nestingDepth(0), locator(nullptr) {}

QRXParser::~QRXParser() {}

void QRXParser::assertXkitInitialization() { XkitInitializer::initialize(); }

const QRXString& QRXParser::sharedText(const char* bytes, uint32_t n) {
  // Empty and long texts bypass the table and share one string, which the next such call
  // overwrites. A caller that wants to keep the text must copy it first.
  if (n == 0 || n > cvMaxSharedLength) {
    unsharedText = QRXString(bytes, n);
    return unsharedText;
  }
  uint32_t h = 2166136261u;
  for (uint32_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  // The mask picks a slot only because cvSharedTexts is a power of two: 64 - 1 = 63 leaves the low
  // six bits, slots 0 to 63.
  QRXString& slot = sharedTexts[(h ^ (h >> 16)) & (cvSharedTexts - 1)];
  // Two texts may fall on the same slot, so length and bytes decide. On a mismatch the newer text
  // replaces the older one, which costs sharing but never yields a wrong text.
  if (slot.length() != n || std::memcmp(slot.c_str(), bytes, n) != 0) slot = QRXString(bytes, n);
  return slot;
}

// --- content-handler events -----------------------------------------------------

void QRXParser::flushText() {
  if (pendingText.empty()) return;
  // Without a current element the text is dropped, but the buffer is still emptied so that it
  // cannot reach a later element.
  if (currentElement != nullptr)
    currentElement->characters(pendingText.data(), static_cast<unsigned int>(pendingText.size()));
  pendingText.clear();
}

void QRXParser::startElement(const XMLCh*, const XMLCh*, const XMLCh* qname,
                             const Attributes& attributes) {
  // Text before this tag belongs to the element that is current now; it has to be delivered before
  // the call below can make a child current.
  flushText();
  // The limits and the cancel request are checked ahead of the ignored test, so they hold inside
  // withheld subtrees too. Counting comes first: the 1000th nested element passes, the 1001st
  // stops the parse.
  if (++nestingDepth > cvMaxNestingDepth) stop(qrxxml::kNestingTooDeep);
  if (attributes.getLength() > qrxxml::kMaxAttributes) stop(qrxxml::kTooManyAttributes);
  if (qrxCancelPending()) stop(qrxxml::kCancelled);
  // Tags below a counted start tag only deepen the count. In pass-through mode they also go on to
  // the current element, which sees the whole subtree.
  if (ignoredDepth != 0) {
    ++ignoredDepth;
    if (passThrough == 0) return;
  }
  if (currentElement == nullptr) return;
  const unsigned int length = static_cast<unsigned int>(XMLString::stringLen(qname));
  currentElement->startElement(qname, length, attributes);
}

void QRXParser::characters(const XMLCh* text, const XMLSize_t length) {
  // The text of a withheld subtree belongs to nobody.
  if (ignoredDepth != 0 && passThrough == 0) return;
  // Handed on at the next tag: the reader may split one run of text.
  pendingText.append(text, length);
}

void QRXParser::endElement(const XMLCh*, const XMLCh*, const XMLCh*) {
  flushText();
  --nestingDepth;
  // A withheld child sets the depth to 1 at its start tag, a tag inside makes it 2, and the two
  // end tags bring it back to 0. The current element then stays, as the withheld child never
  // became current. In pass-through mode, reaching 0 falls through, because that end tag closes
  // the current element itself.
  if (ignoredDepth != 0) {
    --ignoredDepth;
    if (ignoredDepth != 0 || passThrough == 0) return;
  }
  // The entry element is not pushed by prepareParse, so its own end tag finds the stack empty and
  // leaves it current. The final check in parse relies on this.
  if (elementStack.empty() || currentElement == nullptr) return;
  currentElement->getFlags().setNonRecursiveCall();
  // The parent link, not the stack, names the next current element; the stack only tells whether a
  // pushed child is still open.
  currentElement = currentElement->getParentElement();
  elementStack.pop();
}

void QRXParser::endDocument() { flushText(); }

// The reader reports declarations here because parse registers this object as its declaration
// handler.
void QRXParser::internalEntityDecl(const XMLCh*, const XMLCh*) { refuseEntityDeclaration(); }

void QRXParser::externalEntityDecl(const XMLCh*, const XMLCh*, const XMLCh*) {
  refuseEntityDeclaration();
}

void QRXParser::refuseEntityDeclaration() { stop(qrxxml::kEntityDeclaration); }

void QRXParser::stop(const XMLCh* why) const {
  // The locator supplies the line and column the reader has reached; without one the position is
  // given as 0, 0.
  if (locator != nullptr) throw SAXParseException(why, *locator);
  throw SAXParseException(why, u"", u"", 0, 0);
}

void QRXParser::setDocumentLocator(const Locator* const where) { locator = where; }

// --- parsing ------------------------------------------------------------------------

short QRXParser::parse(const char* bytes, uint32_t length, const char* bufferId,
                       const QRXString& encoding, const ParseTexts& texts) {
  // The element set by setEntryElement is the root of this parse, so callers must set it
  // beforehand.
  QRXXMLElement* const root = currentElement;
  XkitInitializer::initialize();

  // Whatever ends the parse, the root is current again and no state of this
  // document is left behind.
  struct Restore {
    QRXParser& parser;
    QRXXMLElement* root;
    ~Restore() {
      parser.currentElement = root;
      parser.locator = nullptr;
      parser.pendingText.clear();
      for (QRXString& text : parser.sharedTexts) text = QRXString();
      parser.unsharedText = QRXString();
    }
  } restore{*this, root};

  // Declared before the reader, hence destroyed after it. The restore object above goes last of
  // all, when the reader and its locator no longer exist.
  SecurityManager security;
  std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
  qrxSetPlainReading(*reader, security);
  reader->setContentHandler(this);
  // The inherited fatalError throws the exception it is given; that is how malformed XML gets to
  // the catch below.
  reader->setErrorHandler(this);
  reader->setDeclarationHandler(this);

  // The last argument leaves the bytes with the caller; the source does not free them.
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes), length,
                           bufferId != nullptr ? bufferId : "", false);
  source.setCopyBufToStream(false);  // the text outlives the parse
  const std::u16string forced = encodingUnits(encoding);
  // A forced encoding overrides the document's own declaration; with none given, the declaration
  // counts.
  if (!forced.empty()) source.setEncoding(forced.c_str());

  // An earlier parse that ended by an exception can leave counts and pushed elements behind, so
  // all of them start afresh.
  ignoredDepth = 0;
  nestingDepth = 0;
  clearStack();
  pendingText.clear();

  short result = 0;
  try {
    // Holds the position found by whichever scan below objects. Both scans sit inside the try, so
    // their refusals become -1 like the reader's own.
    qrxxml::TextPosition nul;
    if (qrxxml::findEmbeddedNul(reinterpret_cast<const unsigned char*>(bytes), length,
                                forced.empty() ? nullptr : encoding.c_str(), nul))
      throw SAXParseException(qrxxml::kNulCharacter, u"", u"", nul.line, nul.column);
    // Before the reader scans the tag (startElement would refuse it after).
    if (qrxxml::findCrowdedTag(reinterpret_cast<const unsigned char*>(bytes), length,
                               forced.empty() ? nullptr : encoding.c_str(), qrxxml::kMaxAttributes, nul))
      throw SAXParseException(qrxxml::kTooManyAttributes, u"", u"", nul.line, nul.column);
    if (texts.traceParseCall) traceAt(QRXTRC_ALL, qrxxml::kCallSaxParse);
    reader->parse(source);
    if (texts.traceParseCall) traceAt(QRXTRC_ALL, qrxxml::kSaxParseDone);
  } catch (const SAXException&) {
    traceAt(QRXTRC_MOST, texts.error);
    // Also when the parse ended inside a child: a cut-off document is a
    // failure, never a partly read success.
    result = -1;
  } catch (const OutOfMemoryException&) {
    // Out of memory goes on to the entry point: it is no parse result.
    QRXMsg::newHandlerExtended();
  } catch (const std::bad_alloc&) {
    QRXMsg::passOutOfMemory();
  }
  // The reader accepts only balanced tags, so another current element here means that an element's
  // setEntryElement, push and parent link did not match.
  if (result == 0 && currentElement != root) {
    traceAt(QRXTRC_MOST, texts.prefix, qrxxml::kEndTagMismatch);
    result = 1;
  }
  currentElement = root;
  if (texts.done != nullptr) traceAt(QRXTRC_MOST, texts.done);
  return result;
}

short QRXParser::parseString(const QRXString& text) {
  traceAt(QRXTRC_MOST, qrxxml::kParseString);
  if (text.length() < qrxxml::kMaxTracedTextBytes)
    traceAt(QRXTRC_ALL, qrxxml::kParseStringXml, text.c_str());
  // Empty text counts as success even when no element is current, so this test precedes the next
  // one.
  if (text.empty()) return 0;
  if (currentElement == nullptr) return -2;
  // The bytes are in the thread's code page, whatever the declaration says.
  static const ParseTexts texts = {qrxxml::kParseStringError, qrxxml::kParseStringPrefix, true,
                                   qrxxml::kParseStringDone};
  return parse(text.c_str(), text.length(), nullptr,
               QRXString::getConverterName(QRXString::getDefaultConverter()), texts);
}

short QRXParser::parseBuffer(const QRXDMemData& data, const QRXString& encoding) {
  traceAt(QRXTRC_ALL, qrxxml::kParseBuffer);
  // Length decides first: a null pointer with length 0 gives 0, while a null pointer with length 5
  // gives -2.
  if (data.length == 0) return 0;
  if (data.data == nullptr || currentElement == nullptr) return -2;
  static const ParseTexts texts = {qrxxml::kParseBufferError, qrxxml::kParseBufferPrefix, false,
                                   nullptr};
  return parse(reinterpret_cast<const char*>(data.data), data.length, data.bufferId, encoding,
               texts);
}

std::ostream& operator<<(std::ostream& out, const XMLCh* text) {
  if (text == nullptr) return out;
  // Transcoding needs the library initialised, and this operator may run before any parse has done
  // so.
  QRXParser::assertXkitInitialization();
  char* local = XMLString::transcode(text);
  if (local != nullptr) out << local;
  // The transcoded copy was allocated by the library and must go back through its release, not
  // delete[].
  XMLString::release(&local);
  return out;
}

// --- parse entry points of the element ------------------------------------------

QRXParser& QRXXMLElement::prepareParse() {
  QRXParser& p = parser();
  // Drops elements left from an earlier parse and makes this one current, which the parser's entry
  // points need: without a current element they return -2.
  p.clearStack();
  p.setEntryElement(*this);
  flags.setNonRecursiveCall();
  return p;
}

short QRXXMLElement::parseString(const QRXString& text) {
  traceAt(QRXTRC_ALL, qrxxml::kElementParseString);
  return prepareParse().parseString(text);
}

short QRXXMLElement::parseBuffer(const QRXDMemData& data, const QRXString& encoding) {
  traceAt(QRXTRC_ALL, qrxxml::kElementParseBuffer);
  return prepareParse().parseBuffer(data, encoding);
}

short QRXXMLElement::parseFile(const QRXString& path) {
  traceAt(QRXTRC_ALL, qrxxml::kElementParseFile, path.c_str(), qrxxml::kElementParseFileEnd);
  QRXParser& p = prepareParse();
  // The bytes as they are: joining lines would glue attributes separated
  // only by a line break and change multi-line text.
  std::string bytes;
  if (!readFile(path.c_str(), bytes)) {
    traceAt(QRXTRC_ALL, qrxxml::kUnableToOpenFile, path.c_str());
    return -2;
  }
  // Goes through parseString, so a file too is read in the thread's default code page whatever it
  // declares, and an empty file gives 0. The bytes live in this function until the parse has
  // returned.
  return p.parseString(QRXString::linkBuffer(bytes.data(), static_cast<uint32_t>(bytes.size())));
}
