// The exact texts of the tree scoring kernels and the tree build: message
// numbers, trace lines, dump titles and the names a build reports with.
#ifndef QRX_TREE_KERNEL_TEXTS_H
#define QRX_TREE_KERNEL_TEXTS_H

#include <cstdint>

namespace treekernel {

// Messages (component Kernel).
const int32_t msgFileOpen = 8402;            // file name, "1" (reading) or "2" (writing)
const int32_t msgMemoryShort = 8505;         // limit, in use; or what ran short
const int32_t msgCopyRead = 8509;            // file name
const int32_t msgMemoryWarning = 8601;       // limit, in use (warning, once)
const int32_t msgUnknownOperator = 8647;     // field, operator
const int32_t msgCategOperator = 8650;       // field, operator
const int32_t msgPredicateField = 8661;      // field
const int32_t msgPredicateType = 8662;       // field
const int32_t msgPredicateNumber = 8663;     // field, value
const int32_t msgOrdinalValue = 8670;        // field, value
const int32_t msgSetArrays = 8671;           // field
const int32_t msgContinuousClass = 8672;     // predicted field
const int32_t msgLabelMissing = 2002;        // " ", label
const int32_t msgV6TreeFormat = 8641;        // line number
// Attribute lists of the build.
const int32_t msgListLength = 8430;          // empty text
const int32_t msgListWrite = 8503;           // file name
const int32_t msgMergeWrite = 8508;          // —
const int32_t msgListRead = 8509;            // file name, "1" (record id) or "3" (class value)
const int32_t msgListTempName = 8511;        // "1" (list) or "4" (merge)
const int32_t msgListOpen = 8512;            // file name, "w+b", attribute index, "1"
const int32_t msgMergeOpen = 8514;           // file name, mode

// Environment switches of the build; only tested for being set.
const char* const envSkewedData = "QRX_SKEWED_DATA";
const char* const envMissValXRow = "QRX_MISS_VAL_X_ROW";
const char* const envMissValXCol = "QRX_MISS_VAL_X_COL";

// The category a missing categorical value becomes.
const char* const missingCategory = "\"\"";
// Longest value text a record conversion looks at.
const int32_t maxValueLength = 1998;

// The build and the test run.
const int32_t msgShortList = 8416;           // which step
const int32_t msgNoEvaluator = 8417;         // which step (warning)
const int32_t msgNoProbe = 8418;             // empty text
const int32_t msgSplitLevel = 8420;          // —
const int32_t msgPartitionLevel = 8421;      // —
const int32_t msgNoTestRecord = 8451;        // —
const int32_t msgOneClass = 8452;            // class label, "2"
const int32_t msgNoTrainingRecord = 8454;    // —
const int32_t msgRuleSize = 8455;            // rule size, limit (warning)
const int32_t msgApplyWrite = 8518;          // —
const int32_t msgNoClasses = 8621;           // "1" (warning)
const int32_t msgCancelled = 8667;           // —
// Status phases and messages.
const int32_t phasePrepare = 8630;
const int32_t phaseGrow = 8631;
const int32_t statusLevel = 8632;            // level number + 1
const int32_t phasePrune = 8633;
const int32_t phaseTest = 8634;
const char* const stepCoreInit = "core initialization of SPRINTClassifier";
const char* const stepTrialSplit = "trial splitting within the  SPRINTClassifier";
const char* const stepSplitOthers = "splitting remaining attributes within the SPRINTClassifier";
const char* const stepChildrenInit = "initialization of children in the SPRINTClassifier";
const char* const stepListSetup = "list setup for SPRINTClassifier";
const char* const stepChildrenAlloc = "children initialization within SPRINTClassifier";

// Attribute-list files: name prefix and open mode.
const char* const listFilePrefix = "SLIQ";
const char* const listFileMode = "w+b";

const char* const defaultPredictedName = "Class Label";
const char* const titleUnpruned = "QRXSLIQLABEL___ unpruned.tree";
const char* const titlePruned = "QRXSLIQLABEL___  pruned.tree";
// Section labels of a V6 tree result file; a label line starts with one.
const char* const labelPrunedTree = titlePruned;
const char* const labelUnprunedTree = titleUnpruned;
const char* const labelPrunedDistribution = "QRXSLIQLABEL___ pruned.tree.distr";
const char* const labelTreeStats = "QRXSLIQLABEL___ tree-stats";
const char* const labelClassificationResults = "QRX-CLASSIFICATION-RESULTS";
const char* const convertV6Name = "qrxTreeClassConvertV6XML";
// The Application of a converted document's Header.
const char* const v6ApplicationName = "Bralto Tarnex Velmora";
const char* const v6ApplicationVersion = "8.1";
// The model name when the file has no classification section.
const char* const v6NoModelName = "none";

// Trace lines of the nodes (level above 3, component Kernel).
const char* const trcDeleteBegin = "TreeNode::deleteChildrenT() begin _numChildren: ";
const char* const trcDeleteChild = "TreeNode::deleteChildrenT() delete _childrenT[";
const char* const trcNullChild = "TreeNode::deleteChildrenT() null _children[";
const char* const trcDeleteEnd = "TreeNode::deleteChildrenT() end";
const char* const trcNodeBegin = "TreeNode::~TreeNode() begin : ";
const char* const trcNodeEnd = "TreeNode::~TreeNode() end   : ";

// Predicate keywords.
const char* const kwOr = "or";
const char* const kwAnd = "and";
const char* const kwXor = "xor";
const char* const kwCascade = "cascade";
const char* const kwSurrogate = "surrogate";
const char* const kwIsIn = "isIn";
const char* const kwIsNotIn = "isNotIn";

}  // namespace treekernel

#endif
