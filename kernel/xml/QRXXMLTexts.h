// The exact texts of the element framework: parse trace lines and the two
// diagnostic listings of the referable-element index. Code and tests quote
// them from here.
#ifndef QRX_XML_TEXTS_H
#define QRX_XML_TEXTS_H

#include <cstdint>

namespace qrxxml {

// Tag of the element base itself (element id 0).
constexpr const char* kBaseElementType = "XML_element";

// SAX parse driver.
constexpr const char* kParseString = "QRXParser::parseString()";
constexpr const char* kParseStringXml = "xml=";
constexpr const char* kCallSaxParse = "QRXParser: call SAX->parse()";
constexpr const char* kSaxParseDone = "QRXParser: SAX->parse() done";
constexpr const char* kParseStringError = "QRXParser::parseString(..): PARSE ERROR!!!";
constexpr const char* kParseStringPrefix = "QRXParser::parseString(..): ";
constexpr const char* kParseStringDone = "QRXParser::parseString() done";
constexpr const char* kParseBuffer = "QRXParser::parseBuffer()";
constexpr const char* kParseBufferError = "QRXParser::parseUTF16BE(..): PARSE ERROR!";
constexpr const char* kParseBufferPrefix = "QRXParser::parseUTF16BE(..): ";
constexpr const char* kEndTagMismatch = "end tag does not match start tag";
// Texts shorter than this many bytes are traced whole at level ALL.
constexpr uint32_t kMaxTracedTextBytes = 1000;

// Parse entry points of the element.
constexpr const char* kElementParseString = "QRXXMLElement::parseString() ...";
constexpr const char* kElementParseBuffer = "QRXXMLElement::parseBuffer() ...";
constexpr const char* kElementParseFile = "QRXXMLElement::parseFile(";
constexpr const char* kElementParseFileEnd = ") ...";
constexpr const char* kUnableToOpenFile = "unable to open file ";

// Why the driver itself ends a parse (the parser library reports the rest).
constexpr const char16_t* kNestingTooDeep = u"element nesting deeper than 1000 levels";
// No real document comes near; above it, reading one element's attributes
// would cost memory and time out of all proportion to anything it serves.
constexpr unsigned kMaxAttributes = 20000;
constexpr const char16_t* kTooManyAttributes = u"more than 20000 attributes on one element";
// PMML and DataMining documents declare no entities of their own; refusing
// them keeps the expansion of a document bounded by its size.
constexpr const char16_t* kEntityDeclaration = u"entity declarations are not accepted";
constexpr const char16_t* kNulCharacter = u"NUL character before the end of the document";
// The host asked to end the statement (a cancel or a timeout).
constexpr const char16_t* kCancelled = u"the statement was cancelled";

// Dangling-reference check.
constexpr const char* kHasDanglingReferences = "QRXXMLElement::hasDanglingReferences()";
constexpr const char* kDanglingReference = "  dangling reference to (";
constexpr const char* kDanglingReferenceEnd = ") found.";

// QRXXMLHashTable::writeContent.
constexpr const char* kTableCapacity = "Hash table: capacity   = ";
constexpr const char* kTableEntries = "            nbOfEntries= ";
constexpr const char* kEntryBin = ": (bin ";
constexpr const char* kEntryAddress = "): address=";
constexpr const char* kEntryOffset = " (offs=";
constexpr const char* kEntryHash = "), hash=";
constexpr const char* kEntryElemID = ", elemID=";
constexpr const char* kEntryNbSameHash = ", nbSameHash=";
constexpr const char* kEntryKeyVal = "           keyVal=";
constexpr const char* kEntryElemPtr = ", elemPtr=";
constexpr const char* kEntryId = "(id=";
constexpr const char* kEntryNext = ", next=";
constexpr const char* kEntryNextKey = ",key=";

// QRXXMLElement::listAllReferences.
constexpr const char* kTrackingNotActivated = " reference tracking is not activated.";
constexpr const char* kReferableHeader = "---------- referable elements: ---------";
constexpr const char* kReferableID = ": ID=";
constexpr const char* kReferableKey = ", key=";
constexpr const char* kReferableHash = ", hash=";
constexpr const char* kReferablePointsTo = ", points to ";
constexpr const char* kReferencedHeader = "---------- referenced elements ----------";
constexpr const char* kReferenceID = "(ID=";
constexpr const char* kReferenceName = ", name=";
constexpr const char* kDanglingHeader = "---------- dangling references: ------------";
constexpr const char* kListingEnd = "--------------------------------------------";

}  // namespace qrxxml

#endif
