// The model facts pass: one SAX pass over a model's PMML that collects what
// the stored model answers without building the PMML object model (name,
// type, version, fields, target, clusters, rules, cost rate, confusion
// matrix, mining task), and the encoding that the XML declaration names.
//
// QRXHMDLTransferStruct holds the facts (it owns its texts); QRXHMDLHandler
// gathers them; qrxParsePMMLFacts drives one pass and reports its failures
// on the owner's error object.
//
// Thread safety: every object belongs to one call on one thread.
#ifndef QRX_MODEL_FACTS_H
#define QRX_MODEL_FACTS_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "QRXCodePage.h"
#include "QRXFieldTypes.h"
#include "QRXString.h"
#include "qrxexport.h"

class QRXDMBase;
class QRXParsedAhead;
struct UConverter;

// Usage of a model field: -11 until a MiningField sets it.
const int32_t QRX_USAGE_UNSET = -11;
const int32_t QRX_USAGE_ACTIVE = 0;
const int32_t QRX_USAGE_PREDICTED = -2;
const int32_t QRX_USAGE_SUPPLEMENTARY = -10;

// One field of a model as its DataField and MiningField give it.
class QRX_EXPORT QRXDataField {
 public:
  QRXDataField() : mvHasDisplayName(0), mvType(QRX_FT_UNKNOWN), mvUsage(QRX_USAGE_UNSET) {}

  const QRXString& getName() const { return mvName; }
  void setName(const QRXString& name) { mvName = name; }
  QRX_FieldType getType() const { return mvType; }
  void setType(QRX_FieldType type) { mvType = type; }
  int32_t getUsageType() const { return mvUsage; }
  void setUsageType(int32_t usage) { mvUsage = usage; }
  // The display name and whether one was given.
  const QRXString& getDisplayName(int& given) const {
    given = mvHasDisplayName;
    return mvDisplayName;
  }
  void setDisplayName(const QRXString& name) {
    mvDisplayName = name;
    mvHasDisplayName = 1;
  }

 private:
  QRXString mvName;
  QRXString mvDisplayName;
  int mvHasDisplayName;
  QRX_FieldType mvType;
  int32_t mvUsage;
};

// The facts of one pass; a null text is an unknown fact.
struct QRX_EXPORT QRXHMDLTransferStruct {
  QRXHMDLTransferStruct() = default;
  // Copies every fact; memory running out stops the copy with status -3.
  QRXHMDLTransferStruct(const QRXHMDLTransferStruct& other);
  QRXHMDLTransferStruct& operator=(const QRXHMDLTransferStruct& other);
  // Every fact back to unknown.
  void cleanup();

  std::unique_ptr<QRXString> modelName;
  std::vector<QRXDataField> fields;
  double pmmlVersion = 0.0;
  int32_t modelType = 0;
  std::unique_ptr<QRXString> targetField;
  std::vector<int32_t> confusionMatrix;
  int32_t confusionDimension = -1;
  int32_t numberOfClusters = -1;
  std::vector<std::unique_ptr<QRXString>> clusterNames;
  std::unique_ptr<QRXString> clusteringModelClass;
  int32_t numberOfAssocRules = -1;
  std::unique_ptr<QRXString> taskText;
  int status = 0;  // 0, -1 fatal parser error, -2 message raised, -3 no memory
  double costRate = -1.0;

 private:
  void copyFrom(const QRXHMDLTransferStruct& other);
};

// The formatter's target: the text is dropped.
class QRX_EXPORT QRXHMDLXMLFormatTarget : public xercesc::XMLFormatTarget {
 public:
  void writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                  xercesc::XMLFormatter* const formatter) override;
};

// Records the encoding that the XML declaration names.
class QRX_EXPORT QRXHeadedModelXMLDocumentHandler : public xercesc::XMLDocumentHandler {
 public:
  void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr,
               const XMLCh* const standaloneStr, const XMLCh* const autoEncodingStr) override;
  void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
  void docComment(const XMLCh* const) override {}
  void docPI(const XMLCh* const, const XMLCh* const) override {}
  void endDocument() override {}
  void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool,
                  const XMLCh* const) override {}
  void endEntityReference(const xercesc::XMLEntityDecl&) override {}
  void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
  void resetDocument() override {}
  void startDocument() override {}
  void startElement(const xercesc::XMLElementDecl&, const unsigned int, const XMLCh* const,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>&, const XMLSize_t, const bool,
                    const bool) override {}
  void startEntityReference(const xercesc::XMLEntityDecl&) override {}

  bool found() const { return mvFound; }
  const std::u16string& encoding() const { return mvEncoding; }

 private:
  std::u16string mvEncoding;
  bool mvFound = false;
};

class QRX_EXPORT QRXHMDLHandler : public xercesc::DefaultHandler {
 public:
  // rc -2 with message 1815 when the formatter cannot be made.
  QRXHMDLHandler(short& rc, UConverter* conv, const QRXLocale& locale);
  ~QRXHMDLHandler() override;
  QRXHMDLHandler(const QRXHMDLHandler&) = delete;
  QRXHMDLHandler& operator=(const QRXHMDLHandler&) = delete;

  void startDocument() override;
  void endDocument() override;
  void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                    const xercesc::Attributes& attrs) override;
  void endElement(const XMLCh* const uri, const XMLCh* const localname,
                  const XMLCh* const qname) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override;
  void warning(const xercesc::SAXParseException& exc) override;
  void error(const xercesc::SAXParseException& exc) override;
  void fatalError(const xercesc::SAXParseException& exc) override;
  void setDocumentLocator(const xercesc::Locator* const locator) override;
  // Entity declarations end the pass as an error, before anything is
  // expanded.
  void internalEntityDecl(const XMLCh* const name, const XMLCh* const value) override;
  void externalEntityDecl(const XMLCh* const name, const XMLCh* const publicId,
                          const XMLCh* const systemId) override;

  void getData(QRXHMDLTransferStruct& facts) const { facts = mvFacts; }

 private:
  void raise(int32_t number, const char* arg = nullptr);
  QRXString text(const XMLCh* units) const;
  void flushText();
  void startModelElement(const XMLCh* qname, const xercesc::Attributes& attrs);
  void startDataField(const xercesc::Attributes& attrs);
  void startMiningField(const xercesc::Attributes& attrs);
  void addField(QRXDataField& field);
  void traceParserMessage(const char* kind, const xercesc::SAXParseException& exc);
  // Ends the scan as an error.
  [[noreturn]] void stop(const XMLCh* why) const;

  QRXHMDLXMLFormatTarget mvTarget;
  std::unique_ptr<xercesc::XMLFormatter> mvFormatter;
  QRXHMDLTransferStruct mvFacts;
  std::u16string mvScratch;  // model element decided at the end
  std::u16string mvPending;  // text until the next tag
  bool mvInConfusion = false;
  bool mvInConfusionArray = false;
  bool mvInTask = false;
  int32_t mvExtensionDepth = 0;
  bool mvInContinuousField = false;
  bool mvFieldHasValues = false;
  QRXDataField mvField;
  // The position in the facts' fields of the first field of each name, so
  // that a mining field finds its data field in a step.
  std::unordered_map<std::string, size_t> mvFieldPositions;
  bool mvCategoricalTarget = false;
  bool mvNumericTarget = false;
  int32_t mvDepth = 0;
  UConverter* mvConverter;
  const xercesc::Locator* mvLocator = nullptr;
};

// One pass over bytes (UTF-16BE when utf16BE is set, else as the parser
// detects them) for owner: facts receives what was gathered, encoding the
// declared encoding (empty when none), finished 1 when the pass reached the
// end of the document (the facts then count as known, even after a
// message). 0, or -2 with the message on owner's error object.
// With keep (QRXDOMDocument::parseKeeping's rules) on a UTF-16BE text, the pass's scan also
// makes the keeping parse of the text that an open will take (ahead; see
// QRXDOMDocument::parseAlong); the pass's facts, messages and statuses stay
// those of the pass alone. fieldModels as QRXDOMDocument::parseAlong's.
QRX_EXPORT short qrxParsePMMLFacts(const QRXDMBase& owner, const unsigned char* bytes,
                                   uint32_t length, bool utf16BE, QRXHMDLTransferStruct& facts,
                                   QRXString& encoding, int& finished, const char* const* keep = nullptr,
                                   std::shared_ptr<QRXParsedAhead>* ahead = nullptr,
                                   const char* const* fieldModels = nullptr);

#endif
