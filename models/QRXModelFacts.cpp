/*
 * Reads a PMML text once with a SAX parser and gathers facts about the model, such as its version,
 * type, name, fields and target. factsPass feeds a QRXHMDLHandler either from the parse that
 * builds a document or from a reader of its own, then fetches the handler's facts. Start tags set
 * flags and fill facts, text waits for the next tag, and end tags clear the flags. Document order
 * matters: the version must precede a RegressionModel, and a DataField its MiningField. Bad
 * content is noted in the status while the scan goes on; limits, entity declarations and
 * cancelling end it by an exception.
 */
#include "QRXModelFacts.h"

#include <cstdio>
#include <new>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "QRXCancel.h"
#include "QRXDMBase.h"
#include "QRXDMError.h"
#include "QRXDOMDocument.h"
#include "QRXModelTexts.h"
#include "QRXModelTrace.h"
#include "QRXMsg.h"
#include "QRXParser.h"
#include "QRXXMLInputCheck.h"
#include "QRXXMLTexts.h"
#include "XkitInitializer.h"

using namespace qrxm;
using xercesc::Attributes;
using xercesc::XMLString;

namespace {

// An element at depth 1000 is still read; one nested inside it ends the pass.
const int32_t kMaxNesting = 1000;

// b is never empty: most names differ at their first unit, compared here.
inline bool is(const XMLCh* a, const char16_t* b) { return a != nullptr && *a == *b && XMLString::equals(a, b); }

// A missing attribute (null) matches nothing, so callers may pass what getValue returned without a
// check.
bool isNoCase(const XMLCh* a, const char16_t* b) {
  return a != nullptr && XMLString::compareIString(a, b) == 0;
}

bool isWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

std::string num(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Null stays null, so a fact that was not found is still not found in the copy.
std::unique_ptr<QRXString> copyOf(const std::unique_ptr<QRXString>& s) {
  return s ? std::make_unique<QRXString>(*s) : nullptr;
}

}  // namespace

// --- facts -------------------------------------------------------------------------

QRXHMDLTransferStruct::QRXHMDLTransferStruct(const QRXHMDLTransferStruct& other) { copyFrom(other); }

// Without the self check, cleanup would empty the source before it is copied.
QRXHMDLTransferStruct& QRXHMDLTransferStruct::operator=(const QRXHMDLTransferStruct& other) {
  if (this != &other) {
    cleanup();
    copyFrom(other);
  }
  return *this;
}

// Memory that runs out is not thrown from here but recorded as status -3, with the remaining
// members left uncopied. Whoever takes a copy must therefore look at the status before using the
// facts; factsPass does so after getData.
void QRXHMDLTransferStruct::copyFrom(const QRXHMDLTransferStruct& other) {
  pmmlVersion = other.pmmlVersion;
  modelType = other.modelType;
  confusionDimension = other.confusionDimension;
  numberOfClusters = other.numberOfClusters;
  numberOfAssocRules = other.numberOfAssocRules;
  costRate = other.costRate;
  status = other.status;
  try {
    modelName = copyOf(other.modelName);
    fields = other.fields;
    targetField = copyOf(other.targetField);
    confusionMatrix = other.confusionMatrix;
    clusterNames.clear();
    for (const auto& n : other.clusterNames) clusterNames.push_back(copyOf(n));
    clusteringModelClass = copyOf(other.clusteringModelClass);
    taskText = copyOf(other.taskText);
  } catch (const std::bad_alloc&) {
    status = -3;
  }
}

// Sets the values that mean "not known": -1 for the counts, the dimension and the cost rate, 0 for
// type and version, null for texts. A count of 0 is thus a real answer and differs from no answer.
void QRXHMDLTransferStruct::cleanup() {
  modelName.reset();
  fields.clear();
  pmmlVersion = 0.0;
  modelType = 0;
  targetField.reset();
  confusionMatrix.clear();
  confusionDimension = -1;
  numberOfClusters = -1;
  clusterNames.clear();
  clusteringModelClass.reset();
  numberOfAssocRules = -1;
  taskText.reset();
  status = 0;
  costRate = -1.0;
}

// --- formatter target and declaration handler -----------------------------------

void QRXHMDLXMLFormatTarget::writeChars(const XMLByte* const, const XMLSize_t,
                                        xercesc::XMLFormatter* const) {}

// A declaration without an encoding counts as not found, and factsPass then leaves its encoding
// result empty.
void QRXHeadedModelXMLDocumentHandler::XMLDecl(const XMLCh* const, const XMLCh* const encodingStr,
                                               const XMLCh* const, const XMLCh* const) {
  mvEncoding = encodingStr != nullptr ? std::u16string(encodingStr) : std::u16string();
  mvFound = !mvEncoding.empty();
}

// --- handler -----------------------------------------------------------------------

QRXHMDLHandler::QRXHMDLHandler(short& rc, UConverter* conv, const QRXLocale& locale)
    : mvConverter(conv) {
  rc = 0;
  try {
    mvFormatter = std::make_unique<xercesc::XMLFormatter>(
        u"UTF-16BE", &mvTarget, xercesc::XMLFormatter::NoEscapes,
        xercesc::XMLFormatter::UnRep_Fail);
  } catch (const xercesc::OutOfMemoryException&) {
    QRXMsg::newHandlerExtended();
  } catch (const std::bad_alloc&) {
    // Only a formatter that cannot be had is 1815, not memory that ran out.
    QRXMsg::passOutOfMemory();
  } catch (...) {
    mvFormatter.reset();
  }
  if (!mvFormatter) {
    // The negative rc makes factsPass give up before parsing, so characters can use the formatter
    // without a null check.
    raise(kMsgNoFormatter);
    rc = -2;
    return;
  }
  QRXDMError::initTrace(conv, &locale);
}

QRXHMDLHandler::~QRXHMDLHandler() {}

// Records the problem and returns, so the scan goes on and later facts are still gathered;
// factsPass turns status -2 into a failure at the end. The status is set even when there is no
// message instance to take the text.
void QRXHMDLHandler::raise(int32_t number, const char* arg) {
  mvFacts.status = -2;
  if (QRXMsg::instanceExists())
    QRXMsg::getInstance().iexception(-2, QRX_MODELING, number, arg);
}

QRXString QRXHMDLHandler::text(const XMLCh* units) const {
  return QRXDOMDocument::textOfUnits(units, mvConverter);
}

void QRXHMDLHandler::setDocumentLocator(const xercesc::Locator* const locator) {
  mvLocator = locator;
}

// Puts facts and flags back to their starting values. If parseAlong yields no document, factsPass
// runs its own reader with this same handler, and nothing gathered before may leak into that
// second scan.
void QRXHMDLHandler::startDocument() {
  mvFacts.cleanup();
  mvFieldPositions.clear();
  mvScratch.clear();
  mvPending.clear();
  mvInConfusion = mvInConfusionArray = mvInTask = false;
  mvExtensionDepth = 0;
  mvInContinuousField = mvFieldHasValues = false;
  mvField = QRXDataField();
  mvCategoricalTarget = mvNumericTarget = false;
  mvDepth = 0;
}

// Handles one whole run of text between two tags, according to the flags that held while it was
// read. In a confusion array, " 12 3\n4 " becomes the words 12, 3 and 4, which are appended to the
// matrix in that order. Outside an array or a task the run is simply dropped.
void QRXHMDLHandler::flushText() {
  if (mvPending.empty()) return;
  std::u16string run;
  run.swap(mvPending);
  if (mvInConfusionArray) {
    std::vector<std::u16string> words;
    size_t i = 0;
    while (i < run.size()) {
      while (i < run.size() && isWhite(run[i])) ++i;
      const size_t start = i;
      while (i < run.size() && !isWhite(run[i])) ++i;
      if (i > start) words.push_back(run.substr(start, i - start));
    }
    // A dimension read from the n attribute is already there and is kept. Otherwise the word count
    // of the first run is taken, 3 for "4 0 1", and later runs do not change it.
    if (mvFacts.confusionDimension < 0)
      mvFacts.confusionDimension = static_cast<int32_t>(words.size());
    for (const auto& w : words) {
      int ok = 0;
      const int32_t v = text(w.c_str()).asInteger(ok);
      if (ok == 1) mvFacts.confusionMatrix.push_back(v);
    }
  }
  // Each run is stripped on its own and appended with no separator, so text from several elements
  // inside the task is joined directly.
  if (mvInTask && mvFacts.taskText) {
    QRXString part = text(run.c_str());
    part.stripBlanks();
    mvFacts.taskText->append(part);
  }
}

void QRXHMDLHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
  mvFormatter->formatBuf(chars, length, xercesc::XMLFormatter::CharEscapes);
  // Handled at the next tag: the parser may split one run of text.
  mvPending.append(chars, length);
}

// Not added to mvPending: white space reported here never reaches the matrix or the task text.
void QRXHMDLHandler::ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) {
  mvFormatter->formatBuf(chars, length, xercesc::XMLFormatter::NoEscapes);
}

// The map holds positions, not pointers, because the vector may move its elements as it grows.
// emplace keeps an existing entry: if two fields named "age" sit at positions 0 and 4, the name
// leads to 0, and a MiningField marks only that one.
void QRXHMDLHandler::addField(QRXDataField& field) {
  mvFacts.fields.push_back(field);
  const QRXString& name = mvFacts.fields.back().getName();
  mvFieldPositions.emplace(std::string(name.c_str(), name.length()), mvFacts.fields.size() - 1);
  if (qrxmTraceOn(QRXTRC_ALL))
    qrxmTrace(QRXTRC_ALL, std::string(kFoundDataField) + field.getName().c_str() + kTypeIs +
                              std::to_string(field.getType()));
}

// Chooses the type from the attributes where they suffice. "categorical" with x-isNumeric "1"
// gives discrete numeric, without it categorical; "ordinal" or no optype gives unknown. The exact
// spelling "continuous" is the one case settled later.
void QRXHMDLHandler::startDataField(const Attributes& attrs) {
  QRXDataField field;
  if (const XMLCh* d = attrs.getValue(u"displayName")) field.setDisplayName(text(d));
  if (const XMLCh* n = attrs.getValue(u"name")) field.setName(text(n));
  const XMLCh* optype = attrs.getValue(u"optype");
  const XMLCh* numeric = attrs.getValue(u"x-isNumeric");
  if (optype != nullptr && is(optype, u"continuous")) {
    // Value children, which decide the type, come only after this tag. The field is therefore
    // parked in mvField and added by endElement, so it enters the list when its element closes.
    mvField = field;
    mvInContinuousField = true;
    mvFieldHasValues = false;
    return;
  }
  if (isNoCase(optype, u"CONTINUOUS"))
    field.setType(QRX_FT_CONTINUOUS);
  else if (isNoCase(optype, u"CATEGORICAL"))
    field.setType(numeric != nullptr && is(numeric, u"1") ? QRX_FT_DISCRETE_NUMERIC
                                                          : QRX_FT_CATEGORICAL);
  else
    field.setType(QRX_FT_UNKNOWN);
  addField(field);
}

// Adds usage to a field that a DataField has already put in the list. A name not found there is
// traced and skipped without failing the pass. A missing usageType counts as active, while an
// unrecognised one leaves the field's usage as it was.
void QRXHMDLHandler::startMiningField(const Attributes& attrs) {
  const XMLCh* nameUnits = attrs.getValue(u"name");
  const QRXString name = nameUnits != nullptr ? text(nameUnits) : QRXString();
  const XMLCh* usageUnits = attrs.getValue(u"usageType");
  const std::u16string usage = usageUnits != nullptr ? usageUnits : u"active";
  const auto known = mvFieldPositions.find(std::string(name.c_str(), name.length()));
  QRXDataField* field = known != mvFieldPositions.end() ? &mvFacts.fields[known->second] : nullptr;
  if (field == nullptr) {
    if (qrxmTraceOn(QRXTRC_BASIC))
      qrxmTrace(QRXTRC_BASIC, std::string(kUnmatchedMiningField) + name.c_str());
    return;
  }
  if (usage == u"active") {
    field->setUsageType(QRX_USAGE_ACTIVE);
  } else if (usage == u"supplementary") {
    field->setUsageType(QRX_USAGE_SUPPLEMENTARY);
  } else if (usage == u"predicted") {
    field->setUsageType(QRX_USAGE_PREDICTED);
    // The first predicted field becomes the target. A target already set, by an earlier field or
    // by a RegressionModel's targetFieldName, is kept.
    if (!mvFacts.targetField) mvFacts.targetField = std::make_unique<QRXString>(name);
    // Both flags serve endDocument, which needs the kind of target to classify a neural network
    // without a functionName. The field type is final here, since the field joined the list only
    // once it was typed.
    if (field->getType() == QRX_FT_CATEGORICAL) mvCategoricalTarget = true;
    if (field->getType() == QRX_FT_CONTINUOUS || field->getType() == QRX_FT_DISCRETE_NUMERIC)
      mvNumericTarget = true;
  }
  if (qrxmTraceOn(QRXTRC_MOST))
    qrxmTrace(QRXTRC_MOST, std::string(kFoundMiningField) + name.c_str() + kUsageTypeIs +
                               std::to_string(field->getUsageType()));
}

namespace {

// Text that is no integer gives -1, the same value cleanup uses for "not known".
int32_t integerOf(const QRXString& s) {
  int ok = 0;
  const int32_t v = s.asInteger(ok);
  return ok == 1 ? v : -1;
}

}  // namespace

// Derives the model type from the element name and its attributes. The first modelName found is
// kept, but each classified element sets the type again, so with several model elements the last
// of them decides. A model that cannot be classified leaves the type alone and makes the pass fail
// through raise.
void QRXHMDLHandler::startModelElement(const XMLCh* qname, const Attributes& attrs) {
  if (!mvFacts.modelName) {
    if (const XMLCh* n = attrs.getValue(u"modelName")) {
      mvFacts.modelName = std::make_unique<QRXString>(text(n));
      qrxmTrace(QRXTRC_ALL, kNameAllocated);
      if (qrxmTraceOn(QRXTRC_MOST))
        qrxmTrace(QRXTRC_MOST, std::string(kFoundModelName) + mvFacts.modelName->c_str());
    }
  }
  const XMLCh* functionName = attrs.getValue(u"functionName");
  if (is(qname, u"ClusteringModel")) {
    const XMLCh* modelClass = attrs.getValue(u"modelClass");
    // The class text is stored even when it matches neither known class below.
    if (modelClass != nullptr) mvFacts.clusteringModelClass = std::make_unique<QRXString>(text(modelClass));
    bool typed = false;
    if (modelClass != nullptr && is(modelClass, u"distributionBased")) {
      mvFacts.modelType = 10;
      qrxmTrace(QRXTRC_ALL, kDemographic);
      typed = true;
    } else if (modelClass != nullptr && is(modelClass, u"centerBased")) {
      mvFacts.modelType = 13;
      qrxmTrace(QRXTRC_ALL, kNeuralClustering);
      typed = true;
    }
    if (const XMLCh* n = attrs.getValue(u"numberOfClusters")) {
      mvFacts.numberOfClusters = integerOf(text(n));
      if (qrxmTraceOn(QRXTRC_MOST))
        qrxmTrace(QRXTRC_MOST, kClusterCount + std::to_string(mvFacts.numberOfClusters));
    }
    if (!typed) {
      qrxmTrace(QRXTRC_BASIC, kIncompleteClustering);
      raise(kMsgUnclassified);
    }
  } else if (is(qname, u"RBFModel")) {
    mvFacts.modelType = 16;
    qrxmTrace(QRXTRC_ALL, kRBF);
  } else if (is(qname, u"RegressionModel")) {
    const double v = mvFacts.pmmlVersion;
    // For these two versions the modelType attribute decides, for others functionName. Version 2.0
    // with "linearRegression" gives 24; version 3.0 with "classification" gives 31. The second way
    // has no result 24. A version that could not be read also takes the second way.
    if (v == 1.1 || v == 2.0) {
      if (v == 1.1) {
        // Applies to the fields listed so far; a MiningField that comes later can still change the
        // usage of its field.
        for (auto& f : mvFacts.fields) f.setUsageType(QRX_USAGE_ACTIVE);
        if (attrs.getValue(u"targetVariableName") == nullptr)
          raise(kMsgMissingAttribute, "targetVariableName");
      } else {
        // Read at the model's start tag, ahead of the MiningFields inside it, so this target takes
        // precedence over a predicted field there.
        const XMLCh* target = attrs.getValue(u"targetFieldName");
        if (target == nullptr)
          raise(kMsgMissingAttribute, "targetFieldName");
        else
          mvFacts.targetField = std::make_unique<QRXString>(text(target));
      }
      const XMLCh* modelType = attrs.getValue(u"modelType");
      if (modelType != nullptr && is(modelType, u"stepwisePolynomialRegression")) {
        mvFacts.modelType = 30;
        qrxmTrace(QRXTRC_ALL, kPolynomial);
      } else if (modelType != nullptr && is(modelType, u"linearRegression")) {
        mvFacts.modelType = 24;
        qrxmTrace(QRXTRC_ALL, kLinear);
      } else if (modelType != nullptr && is(modelType, u"logisticRegression")) {
        mvFacts.modelType = 31;
        qrxmTrace(QRXTRC_ALL, kLogistic);
      } else {
        qrxmTrace(QRXTRC_BASIC, kIncompleteRegression);
        raise(kMsgUnclassified);
      }
    } else if (functionName == nullptr) {
      raise(kMsgMissingAttribute, "functionName");
    } else if (is(functionName, u"regression")) {
      mvFacts.modelType = 30;
      qrxmTrace(QRXTRC_ALL, kPolynomial);
    } else if (is(functionName, u"classification")) {
      mvFacts.modelType = 31;
      qrxmTrace(QRXTRC_ALL, kLogistic);
    } else {
      qrxmTrace(QRXTRC_BASIC, kIncompleteRegression);
      raise(kMsgUnclassified);
    }
  } else if (is(qname, u"NeuralNetwork")) {
    qrxmTrace(QRXTRC_ALL, kNeuralNetwork);
    if (functionName == nullptr) {
      // The type stays open, because the target's kind is known only after the mining fields. The
      // marker in mvScratch tells endDocument to settle it.
      mvScratch = u"NeuralNetwork";
    } else if (is(functionName, u"classification")) {
      mvFacts.modelType = 7;
      qrxmTrace(QRXTRC_ALL, kNeuralClassification);
    } else if (is(functionName, u"regression")) {
      mvFacts.modelType = 18;
      qrxmTrace(QRXTRC_ALL, kNeuralPrediction);
    } else {
      qrxmTrace(QRXTRC_BASIC, kIncompleteNeural);
      raise(kMsgUnclassified);
    }
  } else if (is(qname, u"TreeModel")) {
    // Two yes/no choices give four types: regression with x-type "validation" is 36 and without it
    // 35; otherwise validation is 5 and a plain tree 4. A missing functionName counts as not
    // regression.
    const bool regression = functionName != nullptr && is(functionName, u"regression");
    if (regression) qrxmTrace(QRXTRC_ALL, kTreeRegression);
    const XMLCh* xType = attrs.getValue(u"x-type");
    if (xType != nullptr && is(xType, u"validation")) {
      mvFacts.modelType = regression ? 36 : 5;
      qrxmTrace(QRXTRC_ALL, kTreeTest);
    } else {
      mvFacts.modelType = regression ? 35 : 4;
      qrxmTrace(QRXTRC_ALL, kPlainTree);
    }
    if (const XMLCh* cost = attrs.getValue(u"x-costRate")) {
      int ok = 0;
      const double rate = text(cost).asRealC(ok);
      mvFacts.costRate = ok == 1 ? rate : -1.0;
      if (qrxmTraceOn(QRXTRC_MOST)) qrxmTrace(QRXTRC_MOST, kCostRate + num(mvFacts.costRate));
    }
  } else if (is(qname, u"AssociationModel")) {
    mvFacts.modelType = 1;
    qrxmTrace(QRXTRC_ALL, kAssociation);
    // AssocInputStats can carry the same count; if both are present, the one read last stands.
    if (const XMLCh* n = attrs.getValue(u"numberOfRules")) {
      mvFacts.numberOfAssocRules = integerOf(text(n));
      if (qrxmTraceOn(QRXTRC_MOST))
        qrxmTrace(QRXTRC_MOST, kFoundRules + std::to_string(mvFacts.numberOfAssocRules));
    }
  }
}

void QRXHMDLHandler::startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                                  const Attributes& attrs) {
  // Must come before any flag changes: the pending text belongs to the place before this tag.
  flushText();
  // Counted before the early returns below, so that the unconditional decrement in endElement
  // always matches.
  if (++mvDepth > kMaxNesting) stop(qrxxml::kNestingTooDeep);
  if (attrs.getLength() > qrxxml::kMaxAttributes) stop(qrxxml::kTooManyAttributes);
  // Asked at each start tag, so a cancelled call leaves a long parse at the next element.
  if (qrxCancelPending()) stop(qrxxml::kCancelled);
  if (is(qname, u"Extension")) {
    ++mvExtensionDepth;
    return;
  }
  const bool inExtension = mvExtensionDepth > 0;
  if (is(qname, u"X-ConfusionMatrix")) {
    mvInConfusion = true;
    qrxmTrace(QRXTRC_ALL, kFoundConfusion);
    return;
  }
  if (is(qname, u"Array")) {
    // Arrays outside a confusion matrix are of no interest and leave the flags untouched.
    if (!mvInConfusion) return;
    mvInConfusionArray = true;
    qrxmTrace(QRXTRC_ALL, kFoundConfusionArray);
    const XMLCh* type = attrs.getValue(u"type");
    // An array without a type is read as integers. One with another type has its flag taken back,
    // so flushText drops its text.
    if (type != nullptr && !isNoCase(type, u"int")) {
      mvInConfusionArray = false;
      qrxmTrace(QRXTRC_BASIC, kNonIntArray);
    } else if (const XMLCh* n = attrs.getValue(u"n")) {
      // An n that is no integer is only traced; the dimension then stays as it was, and flushText
      // can still fill it from the word count.
      int ok = 0;
      const int32_t d = text(n).asInteger(ok);
      if (ok == 1)
        mvFacts.confusionDimension = d;
      else
        qrxmTrace(QRXTRC_BASIC, kNotInteger);
    }
    return;
  }
  // From here on, elements inside an Extension are ignored, so a DataField or TreeModel there does
  // not touch the facts. The confusion matrix and its arrays were handled above and therefore
  // count inside an Extension too.
  if (inExtension) return;

  if (is(qname, u"PMML")) {
    const XMLCh* version = attrs.getValue(u"version");
    // A missing version leaves 0.0 and an unreadable one sets -1.0. Both make the pass fail at its
    // end, but the scan goes on.
    if (version == nullptr) {
      raise(kMsgMissingAttribute, "version");
    } else {
      int ok = 0;
      const QRXString v = text(version);
      const double value = v.asRealC(ok);
      if (ok == 1) {
        mvFacts.pmmlVersion = value;
      } else {
        mvFacts.pmmlVersion = -1.0;
        raise(kMsgBadVersion, v.c_str());
      }
    }
    if (qrxmTraceOn(QRXTRC_ALL)) qrxmTrace(QRXTRC_ALL, kFoundPMML + num(mvFacts.pmmlVersion));
  } else if (is(qname, u"DataField")) {
    startDataField(attrs);
  } else if (is(qname, u"Value")) {
    if (mvInContinuousField) mvFieldHasValues = true;
  } else if (is(qname, u"MiningField")) {
    startMiningField(attrs);
  } else if (is(qname, u"AssociationModel") || is(qname, u"ClusteringModel") ||
             is(qname, u"RegressionModel") || is(qname, u"TreeModel") ||
             is(qname, u"NeuralNetwork") || is(qname, u"RBFModel")) {
    startModelElement(qname, attrs);
  } else if (is(qname, u"MiningBuildTask")) {
    // An empty task gives an empty text, which differs from the null of a model without a task. A
    // second task element starts the text afresh.
    mvFacts.taskText = std::make_unique<QRXString>();
    mvInTask = true;
  } else if (is(qname, u"Cluster")) {
    const XMLCh* n = attrs.getValue(u"name");
    // A cluster without a name gets a null entry, so that positions in the list still follow the
    // order of the Cluster elements.
    mvFacts.clusterNames.push_back(n != nullptr ? std::make_unique<QRXString>(text(n)) : nullptr);
  } else if (is(qname, u"AssocInputStats")) {
    if (const XMLCh* n = attrs.getValue(u"numberOfRules")) {
      mvFacts.numberOfAssocRules = integerOf(text(n));
      if (qrxmTraceOn(QRXTRC_MOST))
        qrxmTrace(QRXTRC_MOST, kFoundRules + std::to_string(mvFacts.numberOfAssocRules));
    }
  }
}

// Text is flushed first, while the flags still say where it stood: cleared earlier, the numbers
// before the closing Array tag would be lost.
void QRXHMDLHandler::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname) {
  flushText();
  --mvDepth;
  if (mvInConfusion && is(qname, u"X-ConfusionMatrix")) mvInConfusion = false;
  if (mvInConfusionArray && is(qname, u"Array")) mvInConfusionArray = false;
  // Extensions can nest, hence a counter: after the inner one closes, the outer one still hides
  // its content.
  if (mvExtensionDepth > 0 && is(qname, u"Extension")) --mvExtensionDepth;
  if (mvInContinuousField && is(qname, u"DataField")) {
    // Any Value child seen makes the field discrete numeric, otherwise it is continuous.
    mvField.setType(mvFieldHasValues ? QRX_FT_DISCRETE_NUMERIC : QRX_FT_CONTINUOUS);
    addField(mvField);
    mvField = QRXDataField();
    mvInContinuousField = mvFieldHasValues = false;
  }
  if (mvInTask && is(qname, u"MiningBuildTask")) mvInTask = false;
}

// Settles the type of a neural network that had no functionName. A numeric target gives 18 and a
// categorical one 7; numeric wins if both were seen. With no such target the model cannot be
// classified and the pass fails.
void QRXHMDLHandler::endDocument() {
  flushText();
  if (mvScratch != u"NeuralNetwork") return;
  if (mvNumericTarget) {
    mvFacts.modelType = 18;
    qrxmTrace(QRXTRC_ALL, kNeuralPrediction);
  } else if (mvCategoricalTarget) {
    mvFacts.modelType = 7;
    qrxmTrace(QRXTRC_ALL, kNeuralClassification);
  } else {
    qrxmTrace(QRXTRC_BASIC, kIncompleteNeural);
    raise(kMsgUnclassified);
  }
}

// The text is refused at the declaration itself, before a reference to the entity can be expanded.
void QRXHMDLHandler::internalEntityDecl(const XMLCh* const, const XMLCh* const) {
  stop(qrxxml::kEntityDeclaration);
}

void QRXHMDLHandler::externalEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) {
  stop(qrxxml::kEntityDeclaration);
}

// Leaves the parser by an exception, which factsPass catches as a SAXException. The position comes
// from the parser's locator if it gave one, else it is 0, 0.
void QRXHMDLHandler::stop(const XMLCh* why) const {
  if (mvLocator != nullptr) throw xercesc::SAXParseException(why, *mvLocator);
  throw xercesc::SAXParseException(why, u"", u"", 0, 0);
}

void QRXHMDLHandler::traceParserMessage(const char* kind, const xercesc::SAXParseException& exc) {
  if (!qrxmTraceOn(QRXTRC_BASIC)) return;
  const XMLCh* id = exc.getSystemId();
  std::string line = kind;
  line += id != nullptr ? text(id).c_str() : "";
  line += kLine + std::to_string(exc.getLineNumber()) + kChar +
          std::to_string(exc.getColumnNumber()) + "\n" + kMessage +
          text(exc.getMessage()).c_str();
  qrxmTrace(QRXTRC_BASIC, line);
}

void QRXHMDLHandler::warning(const xercesc::SAXParseException& exc) {
  traceParserMessage(kParserWarning, exc);
}

// Traced only: an error the parser can recover from does not fail the pass, unlike a fatal one.
void QRXHMDLHandler::error(const xercesc::SAXParseException& exc) {
  traceParserMessage(kParserError, exc);
}

void QRXHMDLHandler::fatalError(const xercesc::SAXParseException& exc) {
  traceParserMessage(kParserFatal, exc);
  // Not thrown: once the parse has returned, factsPass finds -1 and reports the failure.
  mvFacts.status = -1;
}

// --- the pass ----------------------------------------------------------------------

namespace {

// Runs one scan and returns 0 or -2. finished becomes 1 once the facts were fetched, even if their
// status then makes the pass fail; while it is 0 the facts are empty.
short factsPass(const QRXDMBase& owner, const unsigned char* bytes, uint32_t length, bool utf16BE,
                QRXHMDLTransferStruct& facts, QRXString& encoding, int& finished, const char* const* keep,
                std::shared_ptr<QRXParsedAhead>* ahead, const char* const* fieldModels) {
  facts.cleanup();
  finished = 0;
  encoding = QRXString();
  // Riding along needs the rules, a place for the parse and UTF-16BE text, since parseAlong is
  // told no encoding.
  const bool along = keep != nullptr && ahead != nullptr && utf16BE;
  UConverter* conv = owner.getConverter();
  try {
    XkitInitializer::initialize();
    xercesc::MemBufInputSource source(bytes, length, "", false);
    source.setCopyBufToStream(false);  // the text outlives the parse
    // Overrides the encoding named in the XML declaration, which need not match text that was
    // converted before.
    if (utf16BE) source.setEncoding(u"UTF-16BE");
    // Before the pass's own reader scans the tag (startElement would refuse
    // it after); the document parse looks for it itself.
    qrxxml::TextPosition crowded;
    if (!along &&
        qrxxml::findCrowdedTag(bytes, length, utf16BE ? "UTF-16BE" : nullptr, qrxxml::kMaxAttributes, crowded))
      throw xercesc::SAXParseException(qrxxml::kTooManyAttributes, u"", u"", crowded.line, crowded.column);
    // Riding the document parse, the pass needs no reader of its own.
    std::unique_ptr<xercesc::SAX2XMLReader> reader(along ? nullptr : xercesc::XMLReaderFactory::createXMLReader());
    if (!reader && !along) {
      owner.exception(-2, QRX_MODELING, kMsgNoReader);
      return -2;
    }
    qrxmTrace(QRXTRC_ALL, kStartParsing);
    QRXHeadedModelXMLDocumentHandler declaration;
    if (conv == nullptr) {
      owner.exception(-2, QRX_MODELING, kMsgNoConverter, owner.getCodePage().c_str());
      return -2;
    }
    owner.init();
    short rc = 0;
    QRXHMDLHandler handler(rc, conv, owner.getLocale());
    if (rc < 0) {
      owner.synchronizeWithKernelError();
      return -2;
    }
    if (along) {
      // The document parse is set up as this pass's reader is below.
      *ahead = QRXDOMDocument::parseAlong(QRXDMemData(bytes, length, nullptr), keep, handler, handler, fieldModels);
      // No document came out of it, so the facts are scanned with a separate reader after all.
      if (!*ahead) {
        reader.reset(xercesc::XMLReaderFactory::createXMLReader());
        if (!reader) {
          owner.exception(-2, QRX_MODELING, kMsgNoReader);
          return -2;
        }
      }
    }
    if (reader) {
      xercesc::SecurityManager security;
      qrxSetPlainReading(*reader, security);
      reader->setContentHandler(&handler);
      reader->setErrorHandler(&handler);
      // Entity declarations reach the handler only through this registration; without it they
      // would not stop the scan.
      reader->setDeclarationHandler(&handler);
      reader->installAdvDocHandler(&declaration);
      reader->parse(source);
    }

    handler.getData(facts);
    finished = 1;
    qrxmTrace(QRXTRC_ALL, kEndParsing);
    // The declaration handler is installed only on the pass's own reader, so after a successful
    // parseAlong the encoding stays empty.
    if (declaration.found()) encoding = QRXString(QRXUTF16ptr(declaration.encoding().c_str()), conv);
    // For -2 the handler has already issued its message, so the owner only takes that error over.
    // The other two have no message yet and get it here.
    switch (facts.status) {
      case -1:
        owner.exception(-2, QRX_MODELING, kMsgParseFailed);
        return -2;
      case -3:
        owner.exception(-2, QRX_MODELING, kMsgNoMemory, kUnknown);
        return -2;
      case -2:
        owner.synchronizeWithKernelError();
        return -2;
      default:
        return 0;
    }
  } catch (const xercesc::XMLException& e) {
    facts.cleanup();
    owner.exception(-2, QRX_MODELING, kMsgXMLException,
                    QRXString(QRXUTF16ptr(e.getMessage()), conv).c_str());
  } catch (const xercesc::SAXException& e) {
    // Xerces does not derive this class from XMLException, so it needs its own branch. What the
    // handler's stop throws arrives here.
    facts.cleanup();
    owner.exception(-2, QRX_MODELING, kMsgXMLException,
                    QRXString(QRXUTF16ptr(e.getMessage()), conv).c_str());
  } catch (const std::bad_alloc&) {
    // Out of memory goes on to the entry point, the facts unknown.
    facts.cleanup();
    QRXMsg::passOutOfMemory();
  } catch (...) {
    facts.cleanup();
    owner.exception(-2, QRX_MODELING, kMsgOtherException);
    qrxmTrace(QRXTRC_BASIC, kUnhandledError);
  }
  // Reached only from a catch block, as the try block returns on its own paths. The general
  // message follows the particular one.
  owner.exception(-2, QRX_MODELING, kMsgParseFailed);
  return -2;
}

}  // namespace

short qrxParsePMMLFacts(const QRXDMBase& owner, const unsigned char* bytes, uint32_t length,
                        bool utf16BE, QRXHMDLTransferStruct& facts, QRXString& encoding,
                        int& finished, const char* const* keep, std::shared_ptr<QRXParsedAhead>* ahead,
                        const char* const* fieldModels) {
  // Cleared first, so that a parse left from an earlier call cannot be taken for this text's.
  if (ahead != nullptr) ahead->reset();
  const short rc = factsPass(owner, bytes, length, utf16BE, facts, encoding, finished, keep, ahead, fieldModels);
  // No open follows a pass that failed.
  if (rc < 0 && ahead != nullptr) ahead->reset();
  return rc;
}
