// The exact texts and message numbers of the model documents (mining data,
// logical data specification, settings, build and test tasks). Tests quote
// them from here.
#ifndef QRX_DOCUMENT_TEXTS_H
#define QRX_DOCUMENT_TEXTS_H

#include <cstdint>

namespace qrxm {

// Messages of the modeling component (12).
// Mining data.
constexpr int32_t kMsgAliasTaken = 1101;
// genLogDataSpec raises this when there is no test task or the task has no MiningData. A
// MiningData without columns does not raise it and gives a specification without fields.
constexpr int32_t kMsgNoColumns = 1102;
constexpr int32_t kMsgColumnIndex = 1103;
constexpr int32_t kMsgNoSuchColumn = 1105;
constexpr int32_t kMsgBadColumns = 1106;
// The document value.
constexpr int32_t kMsgNotWellFormed = 1180;
// Stands for status -2 from parseString. parseXml returns -2 for each kind of parse failure, so
// the message number is what tells them apart.
constexpr int32_t kMsgNoElement = 1181;
// Stands for status 1 from parseString, which is positive but still makes parseXml return -2.
constexpr int32_t kMsgEndTag = 1182;
// Raised before parseString is called, so that parse attempt has not touched the tree.
constexpr int32_t kMsgOddQuotes = 1183;
// A warning, not a failure: parseXml raises it with severity 1, names the element type and still
// returns 0.
constexpr int32_t kMsgUnknownContent = 1184;
// Logical data specification.
constexpr int32_t kMsgFieldExists = 1200;
constexpr int32_t kMsgNoSuchField = 1201;
constexpr int32_t kMsgFieldIndex = 1202;
constexpr int32_t kMsgNoSuchNameMapping = 1203;
constexpr int32_t kMsgFieldIsNumerical = 1204;
constexpr int32_t kMsgNoSuchTaxonomy = 1205;
constexpr int32_t kMsgFieldNotNumerical = 1206;
constexpr int32_t kMsgLimits = 1207;
constexpr int32_t kMsgNameMappingNull = 1209;
constexpr int32_t kMsgNameMappingExists = 1210;
constexpr int32_t kMsgNameMappingIndex = 1211;
constexpr int32_t kMsgNameMappingMissing = 1212;
constexpr int32_t kMsgTaxonomyNull = 1213;
constexpr int32_t kMsgMapType = 1214;
constexpr int32_t kMsgParentNameMapping = 1215;
constexpr int32_t kMsgTaxonomyExists = 1216;
constexpr int32_t kMsgTaxonomyMissing = 1217;
constexpr int32_t kMsgTaxonomyMapExists = 1218;
constexpr int32_t kMsgTaxonomyMapIndex = 1219;
constexpr int32_t kMsgTaxonomyIndex = 1220;
constexpr int32_t kMsgFieldType = 1222;
constexpr int32_t kMsgOtherSpecification = 1223;
// Settings.
constexpr int32_t kMsgSpecificationText = 1230;
constexpr int32_t kMsgSpecificationNotWritten = 1231;
constexpr int32_t kMsgNotFound = 1234;
constexpr int32_t kMsgNoSuchItem = 1235;
constexpr int32_t kMsgValueRange = 1236;
constexpr int32_t kMsgItemIndex = 1237;
constexpr int32_t kMsgMatrixNull = 1239;
constexpr int32_t kMsgMatrixExists = 1240;
constexpr int32_t kMsgRoleNeedsCategorical = 1243;
constexpr int32_t kMsgNoSuchMatrix = 1244;
constexpr int32_t kMsgMatrixIndex = 1245;
constexpr int32_t kMsgTargetNotNumerical = 1246;
constexpr int32_t kMsgOtherKindOfSettings = 1247;  // (the kind held, the kind asked for)
// Build and test tasks.
constexpr int32_t kMsgMinDataWithoutTime = 1251;
constexpr int32_t kMsgNoSpecification = 1253;
constexpr int32_t kMsgNoActiveField = 1254;
constexpr int32_t kMsgNoItemField = 1255;
constexpr int32_t kMsgNoGroupField = 1256;
constexpr int32_t kMsgNoTargetField = 1257;
constexpr int32_t kMsgNoMiningTask = 1258;
constexpr int32_t kMsgNoTrainingData = 1261;
// In defTestTask this means that the test data text was parsed but its mining data could not be
// read; kMsgValidationText covers a text that failed earlier.
constexpr int32_t kMsgNoValidationData = 1262;
constexpr int32_t kMsgNoSettings = 1264;
constexpr int32_t kMsgTrainingText = 1265;
constexpr int32_t kMsgValidationText = 1266;
constexpr int32_t kMsgSettingsText = 1267;
// test raises this both when the first test task can't be read and when it does not comply with
// the DTD.
constexpr int32_t kMsgBadTask = 1268;
constexpr int32_t kMsgTypeMismatch = 1269;
// One message serves all five inputs of defTestTask and does not say which of them was null.
constexpr int32_t kMsgTestTaskNull = 1280;
constexpr int32_t kMsgNoTestTask = 1281;

// The document value.
constexpr const char* kEmptyDocument = "<DataMining></DataMining>";
constexpr const char* kParseStarted = "QRXDMTaskBase::parseXML started xmlString:";
// parseXml appends the text and a closing bar, so blanks at either end of the text show up in the
// trace.
constexpr const char* kOddQuotes = "Odd number of quotes in XML input |";
// Followed by the status of parseString itself: a missing end tag shows as 1 here, although
// parseXml returns -2.
constexpr const char* kParseRc = "Parse rc=: ";
// Written after any message has been raised, and not reached when the quotes are odd, since
// parseXml returns before that.
constexpr const char* kAfterParse = "QRXDMTaskBase::parseXML after parseString rc: ";

// Logical data specification.
constexpr const char* kCompatibleFailed = "QRXDMLogicalDataSpec::compatibleData failed at ";
constexpr const char* kNumFields = "getNumFields :";
constexpr const char* kDone = "done";

// Message texts that name what was not found.
constexpr const char* kMiningField = "MiningField";
constexpr const char* kCategoryMatrix = "CategoryMatrix";

// Tasks.
constexpr const char* kNoMiningTaskFound = "no mining task found";
constexpr const char* kNoTestTaskFound = "no mining test task found";
constexpr const char* kErrorTable = "error table   : ";
constexpr const char* kProgressTable = "progress table: ";
constexpr const char* kNoTaskControl = "no task control found ";
constexpr const char* kTrainData = "trainData";
constexpr const char* kValidData = "validData";
// The status number is appended directly, so the blank at the end belongs to the text.
constexpr const char* kAfterSetMiningData = "QRXDMTestTask:: after setMiningData: ";
constexpr const char* kAfterGenLogDataSpec = "QRXDMTestTask:: after genLogDataSpec";
constexpr const char* kAfterBuildXML = "QRXDMTestTask:: after buildXML";

}  // namespace qrxm

#endif
