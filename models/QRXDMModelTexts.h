// The exact texts and message numbers of the model reader: its messages,
// its trace lines and the words of node condition texts. Tests quote them
// from here.
#ifndef QRX_DM_MODEL_TEXTS_H
#define QRX_DM_MODEL_TEXTS_H

#include <cstdint>

namespace qrxm {

// Messages of the modeling component (12), all without text arguments.
constexpr int32_t kMsgReaderParseException = 1180;
constexpr int32_t kMsgReaderNoInput = 1181;
constexpr int32_t kMsgReaderEndTagMismatch = 1182;
constexpr int32_t kMsgNoAssociationModel = 1185;
constexpr int32_t kMsgNoClusteringModel = 1187;
constexpr int32_t kMsgNodePredicate = 1189;
constexpr int32_t kMsgCompoundPredicate = 1191;
constexpr int32_t kMsgNodeNotDescribed = 1193;  // node id, field
constexpr int32_t kMsgNodeWithoutPredicate = 1194;  // node id
constexpr int32_t kMsgNodeCount = 1195;  // node id, attribute
constexpr const char* kAttrRecordCount = "recordCount";
constexpr const char* kAttrXRecordCount = "x-recordCount";
constexpr int32_t kMsgNoTransactionCount = 1192;

// The coefficient of a correlation pair that the matrix holds no value for
// (a field missing from the X-Correlations field list): the value the
// table functions turn into NULL.
constexpr double kCorrelationNotAvailable = -99.0;

// Words of node condition texts.
constexpr const char* kTrue = "TRUE";
constexpr const char* kFalse = "FALSE";
constexpr const char* kAnd = " AND ";
constexpr const char* kIsMissing = " IS MISSING ";
constexpr const char* kIsNotMissing = " IS NOT MISSING ";
constexpr const char* kIsIn = " IS IN ";
constexpr const char* kIsNotIn = " IS NOT IN ";

// Extension name of the inner cluster that carries size and quality.
constexpr const char* kClusterExtension = "Cluster";

// Trace lines (level 4). A line ending in "=" or " " is followed by a value.
constexpr const char* kTrParseStarted = "QRXDMModel::parse started";
constexpr const char* kTrParseEnded = "QRXDMModel::parse ended with rc=";
constexpr const char* kTrScoringFieldsStarted = "QRXDMModel::parseForScoringFields started";
constexpr const char* kTrScoringFieldsFound = "QRXDMModel::parseForScoringFields found ";
constexpr const char* kTrFields = " fields";
constexpr const char* kTrNextScoringField = "QRXDMModel::getNextScoringField (";
constexpr const char* kTrHasRecord = "hasRecord=";
constexpr const char* kTrCorrelationsStarted = "QRXDMModel::parseForCorrelations started";
constexpr const char* kTrCorrelationsFound = "QRXDMModel::parseForCorrelations found ";
constexpr const char* kTrFieldsAndMatrix = " fields and a matrix with ";
constexpr const char* kTrElements = " elements";
constexpr const char* kTrFieldsNoMatrix = " fields but no matrix";
constexpr const char* kTrNextCorrelation = "QRXDMModel::getNextCorrelation (";
constexpr const char* kTrNumTransactsParseStarted = "QRXDMModel::parseForNumTransacts started";
constexpr const char* kTrNumTransactsParseEnded = "QRXDMModel::parseForNumTransacts ended with rc=";
constexpr const char* kTrNumTransactsStarted = "QRXDMModel::getNumTransacts started";
constexpr const char* kTrNumTransactsEnded = "QRXDMModel::getNumTransacts ended with rc=";
constexpr const char* kTrRulesParseStarted = "QRXDMModel::parseForRules started";
constexpr const char* kTrRulesParseEnded = "QRXDMModel::parseForRules ended with rc=";
constexpr const char* kTrRuleInitStarted = "QRXDMModel::getNextRuleInit started";
constexpr const char* kTrRuleInitEnded = "QRXDMModel::getNextRuleInit ended with rc=";
constexpr const char* kTrRuleStarted = "QRXDMModel::getNextRule started";
constexpr const char* kTrRuleEnded = "QRXDMModel::getNextRule ended with rc=";
constexpr const char* kTrItemsetsParseStarted = "QRXDMModel::parseForItemsets started";
constexpr const char* kTrItemsetsParseEnded = "QRXDMModel::parseForItemsets ended with rc=";
constexpr const char* kTrItemsetInitStarted = "QRXDMModel::getNextItemsetInit started";
constexpr const char* kTrItemsetInitEnded = "QRXDMModel::getNextItemsetInit ended with rc=";
constexpr const char* kTrItemsetStarted = "QRXDMModel::getNextItemset started";
constexpr const char* kTrItemsetEnded = "QRXDMModel::getNextItemset ended with rc=";
constexpr const char* kTrClustersParseStarted = "QRXDMModel::parseForClusters started";
constexpr const char* kTrClustersParseEnded = "QRXDMModel::parseForClusters ended with rc=";
constexpr const char* kTrClusterInitStarted = "QRXDMModel::getNextClusterInit started";
constexpr const char* kTrClusterInitEnded = "QRXDMModel::getNextClusterInit ended with rc=";
constexpr const char* kTrClusterStarted = "QRXDMModel::getNextCluster started";
constexpr const char* kTrClusterEnded = "QRXDMModel::getNextCluster ended with rc=";
constexpr const char* kTrNodeInfoParseStarted = "QRXDMModel::parseForNodeInfo started";
constexpr const char* kTrNodeInfoParseEnded = "QRXDMModel::parseForNodeInfo ended with rc=";
constexpr const char* kTrNodeInfoInitStarted = "QRXDMModel::getNextNodeInfoInit started";
constexpr const char* kTrNodeInfoInitEnded = "QRXDMModel::getNextNodeInfoInit ended with rc=";
constexpr const char* kTrNodeInfoStarted = "QRXDMModel::getNextNodeInfo started";
constexpr const char* kTrNodeInfoEnded = "QRXDMModel::getNextNodeInfo ended with rc=";
constexpr const char* kTrGainsChartParseStarted = "QRXDMModel::parseForGainsChart started";
constexpr const char* kTrGainsChartParseEnded = "QRXDMModel::parseForGainsChart ended with rc=";
constexpr const char* kTrGainsChartInitStarted = "QRXDMModel::getNextGainsChartInit started";
constexpr const char* kTrGainsChartInitEnded = "QRXDMModel::getNextGainsChartInit ended with rc=";
constexpr const char* kTrGainsChartStarted = "QRXDMModel::getNextGainsChart started";
// Spelled "GainChart", without the s: trace readers match this text.
constexpr const char* kTrGainsChartEnded = "QRXDMModel::getNextGainChart ended with rc=";

}  // namespace qrxm

#endif
