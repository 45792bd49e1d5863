// The exact texts and message numbers of the stored-model code: the codec,
// the facts pass and the stored model in memory. Tests quote them from here.
#ifndef QRX_MODEL_TEXTS_H
#define QRX_MODEL_TEXTS_H

#include <cstdint>

namespace qrxm {

// Messages of the modeling component (12).
constexpr int32_t kMsgFile = 1801;
// The numbers are int32_t like the parameter of QRXHMDLHandler::raise, which takes one number and
// at most one text argument.
constexpr int32_t kMsgNoMemory = 1802;
constexpr int32_t kMsgNoConverter = 1803;
constexpr int32_t kMsgCompressRoom = 1805;
constexpr int32_t kMsgCompressMemory = 1806;
constexpr int32_t kMsgCompressOther = 1807;
constexpr int32_t kMsgPMMLTooLong = 1808;
constexpr int32_t kMsgUncompressMemory = 1809;
constexpr int32_t kMsgUncompressOther = 1810;
constexpr int32_t kMsgCorrupt = 1811;
constexpr int32_t kMsgStorageMethod = 1813;
constexpr int32_t kMsgNoReader = 1814;
constexpr int32_t kMsgNoFormatter = 1815;
constexpr int32_t kMsgXMLException = 1816;
constexpr int32_t kMsgNoPMMLForHeader = 1817;
// 1818 is not free although it is absent here: models/QRXModelFile.h defines it as
// kMsgForeignFile. Look there as well before giving a new message a number from a gap.
constexpr int32_t kMsgOtherException = 1820;
constexpr int32_t kMsgClusterCount = 1821;
constexpr int32_t kMsgClusterIndex = 1822;
constexpr int32_t kMsgRuleCount = 1823;
constexpr int32_t kMsgMissingAttribute = 1824;
constexpr int32_t kMsgNoTarget = 1825;
constexpr int32_t kMsgClusterNames = 1827;
constexpr int32_t kMsgBadVersion = 1828;
constexpr int32_t kMsgUnclassified = 1829;
constexpr int32_t kMsgParseFailed = 1830;
constexpr int32_t kMsgEmptyModel = 1831;
// Component 1: a mining result could not write its PMML.
constexpr int32_t kMsgResultNotWritten = 2023;

// These constants are pointers with internal linkage, so each source file that includes the header
// has its own. Compare the characters, not the pointers, to find out whether two texts are equal.
// The namespace is shared with models/QRXModelFile.h, so a new name must differ from those defined
// there.
constexpr const char* kUnknown = "unknown";
constexpr const char* kUndisplayable = "undisplayable";
constexpr const char* kInternal = "internal";

// Model document base.
constexpr const char* kNoErrorObject = "ERROR: could not initialize the error object...";
constexpr const char* kBaseNotInitialized = "QRXDMBase was not initialized successfully";
constexpr const char* kNoErrorInstance = "no QRXDMError instance found";
constexpr const char* kEscapeAttrValues = "QRXDMBase::escapeAttrValues()";

// Stored-model format.
constexpr const char* kNoHeader = "incomplete/no header found";
// The final space is part of the text, so that a value can follow directly; the same holds for
// kUnknownCodePage.
constexpr const char* kUnknownMethod = "unknown compression method ";
constexpr const char* kUnknownCodePage = "unknown codepage ";
constexpr const char* kFaultyVersion =
    "Warning: faulty PMML version information, have to look inside PMML if requested!";
constexpr const char* kCompressed = "PMML compressed with qrxzlib";
constexpr const char* kUncompressed = "PMML uncompressed";
constexpr const char* kFaultyLength = "WARNING: uncompressed with faulty length from header!";

// Facts pass.
constexpr const char* kStartParsing = "START parsing PMML";
constexpr const char* kEndParsing = "END parsing PMML";
constexpr const char* kFoundEncoding = "Found encoding string in document header ";
constexpr const char* kUnhandledError = "Unhandled error while parsing, temporary file system full?";
// Texts that end in "=" are openings of a line and leave no space before the value. To join one
// with another constant, start from a std::string, because two character pointers cannot be added.
constexpr const char* kFoundPMML = "found tag PMML=";
constexpr const char* kFoundConfusion = "found confusion matrix";
constexpr const char* kFoundConfusionArray = "found array in confusion matrix";
constexpr const char* kNonIntArray = "WARNING: found non-int array where int was expected!";
constexpr const char* kNotInteger = "WARNING: could not convert to integer!";
constexpr const char* kFoundRules = "found number of association rules=";
constexpr const char* kFoundDataField = "found data field, name=";
// A middle piece with its own comma and space: kFoundDataField, a name, this piece and a type join
// to a line such as "found data field, name=age, type=2". kUsageTypeIs has the same shape for the
// line of a mining field.
constexpr const char* kTypeIs = ", type=";
constexpr const char* kUnmatchedMiningField = "found mining field but could not match name=";
// The wording differs from kFoundDataField, which has a comma before "name=". Tests quote these
// texts, so making the two alike would change what they expect.
constexpr const char* kFoundMiningField = "found mining field name=";
constexpr const char* kUsageTypeIs = ", usage type=";
constexpr const char* kNameAllocated = "Allocated memory for model name";
constexpr const char* kFoundModelName = "found model name=";
constexpr const char* kDemographic = "found demographic clustering model";
// A complete line with no value to add. Such a constant can go straight to the const char* form of
// qrxmTrace, which builds no std::string.
constexpr const char* kNeuralClustering = "found neural clustering model";
constexpr const char* kClusterCount = "found number of clusters=";
constexpr const char* kIncompleteClustering = "WARNING: found incomplete clustering model";
constexpr const char* kRBF = "found RBF model";
constexpr const char* kPolynomial = "found polynomial regression model";
constexpr const char* kLinear = "found linear regression model";
constexpr const char* kLogistic = "found logistic regression model";
constexpr const char* kIncompleteRegression = "WARNING: found incomplete regression model";
constexpr const char* kNeuralNetwork = "found neural network";
constexpr const char* kNeuralClassification = "found neural classification model";
constexpr const char* kNeuralPrediction = "found neural prediction model";
constexpr const char* kIncompleteNeural = "WARNING: found incomplete neural network model";
constexpr const char* kTreeRegression = "found tree REGRESSION model";
constexpr const char* kTreeTest = "found tree test model";
constexpr const char* kPlainTree = "found plain tree model";
constexpr const char* kCostRate = "found cost rate=";
constexpr const char* kAssociation = "found association model";
// The three openings correspond to the SAX callbacks warning, error and fatalError. Each ends in a
// space so that the file can follow; note that the fatal one says "in file" and the others "at
// file".
constexpr const char* kParserWarning = "Warning at file ";
constexpr const char* kParserError = "Error at file ";
constexpr const char* kParserFatal = "Fatal Error in file ";
constexpr const char* kLine = ", line ";
constexpr const char* kChar = ", char ";
constexpr const char* kMessage = "Message: ";

}  // namespace qrxm

#endif
