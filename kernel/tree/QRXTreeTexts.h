// The exact texts of the decision-tree classes: PMML tags and attribute
// names they read and write, and their message numbers.
#ifndef QRX_TREE_TEXTS_H
#define QRX_TREE_TEXTS_H

#include <cstdint>

namespace tree {

// Messages (component Kernel).
const int32_t msgRequiredElement = 2530;      // element name, "NULL"
const int32_t msgTextTreeFormat = 8404;       // digit of the failing line kind
const int32_t msgFeatureNotFound = 8405;      // field name, where
const int32_t msgFeatureKindDiffers = 8406;   // kind read, kind known
const int32_t msgTextTreeVersion = 8408;
const int32_t msgNoClassField = 8450;
const int32_t msgUnknownUsage = 8407;  // field, usage type
const int32_t msgDummyNoParent = 8642;
const int32_t msgDummyNoSibling = 8643;
const int32_t msgCompoundNotOr = 8644;        // operator, "CompoundPredicate"
const int32_t msgNoPredicate = 8645;
const int32_t msgSeveralNumPredicates = 8646; // field, predicate element name
const int32_t msgNotLessThan = 8647;          // field, operator
const int32_t msgThresholdNotNumber = 8648;   // field, value
const int32_t msgSplitFieldsDiffer = 8649;    // first field, this field
const int32_t msgNotEqual = 8650;             // field, operator
const int32_t msgUnknownClassValue = 8651;    // value (warning)
const int32_t msgCostMatrixTooLarge = 8652;   // rows, cells, classes (warning)
const int32_t msgScoreDistrNotElement = 8653;
const int32_t msgEmptyScore = 8654;
const int32_t msgSingleChild = 8656;
const int32_t msgReadTreeFailed = 8660;
const int32_t msgNoDataField = 8664;          // feature name
const int32_t msgPredicateNotFeature = 8665;  // field name
const int32_t msgOtherProducer = 8668;
const int32_t msgPMML11 = 8669;

// Tags.
const char* const tagPMML = "PMML";
const char* const tagHeader = "Header";
const char* const tagDataDictionary = "DataDictionary";
const char* const tagDataField = "DataField";
const char* const tagValue = "Value";
const char* const tagTransformationDictionary = "TransformationDictionary";
const char* const tagDerivedField = "DerivedField";
const char* const tagTreeModel = "TreeModel";
const char* const tagMiningSchema = "MiningSchema";
const char* const tagMiningField = "MiningField";
const char* const tagModelStats = "ModelStats";
const char* const tagUnivariateStats = "UnivariateStats";
const char* const tagNumericInfo = "NumericInfo";
const char* const tagNode = "Node";
const char* const tagPredicate = "Predicate";
const char* const tagSimplePredicate = "SimplePredicate";
const char* const tagSimpleSetPredicate = "SimpleSetPredicate";
const char* const tagCompoundPredicate = "CompoundPredicate";
const char* const tagTrue = "True";
const char* const tagFalse = "False";
const char* const tagScoreDistribution = "ScoreDistribution";
const char* const tagExtension = "Extension";
const char* const tagTreeModelExtension = "X-TreeModelExtension";
const char* const tagCostMatrix = "X-CostMatrix";
const char* const tagConfusionMatrix = "X-ConfusionMatrix";
const char* const tagMatrix = "Matrix";
const char* const tagArray = "Array";
const char* const tagPartition = "Partition";
const char* const tagPartitionFieldStats = "PartitionFieldStats";
const char* const tagCounts = "Counts";
const char* const tagDiscrStats = "DiscrStats";
const char* const tagContStats = "ContStats";
const char* const tagInterval = "Interval";

// Attributes.
const char* const attrCopyright = "copyright";
const char* const attrVersion = "version";
const char* const attrName = "name";
const char* const attrValue = "value";
const char* const attrField = "field";
const char* const attrOperator = "operator";
const char* const attrBooleanOperator = "booleanOperator";
const char* const attrScore = "score";
const char* const attrRecordCount = "recordCount";
const char* const attrXRecordCount = "x-recordCount";
const char* const attrMinimum = "minimum";
const char* const attrMaximum = "maximum";
const char* const attrMean = "mean";

}  // namespace tree

#endif
