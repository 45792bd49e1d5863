// The fixed texts of the mining results: element names of the scoring-result
// text and of result specifications, and the keywords of V6 result files.
// Tests quote the same constants.
#ifndef QRX_RESULT_TEXTS_H
#define QRX_RESULT_TEXTS_H

// Scoring-result elements (macros, so that tags are joined at compile time).
#define QRX_SR_CLASSID "ClassId"
#define QRX_SR_CONFIDENCE "Confidence"
#define QRX_SR_NODEID "NodeId"
#define QRX_SR_CONFN "Confn"
#define QRX_SR_ID "ID"
#define QRX_SR_CONFN_ALL "Confn all=\"true\""
#define QRX_SR_CLUSID1 "ClusID1"
#define QRX_SR_SCORE1 "Score1"
#define QRX_SR_Q1 "Q1"
#define QRX_SR_CLUSID2 "ClusID2"
#define QRX_SR_SCORE2 "Score2"
#define QRX_SR_Q2 "Q2"
#define QRX_SR_CONF "Conf"
#define QRX_SR_QN "Qn"
#define QRX_SR_SN "Sn"
#define QRX_SR_PREDVAL "predVal"
#define QRX_SR_PREDSTDDEV "predStdDev"
#define QRX_SR_REGIONID "RegionID"
#define QRX_SR_LOQLABEL "loQLabel"
#define QRX_SR_HIQLABEL "hiQLabel"
#define QRX_SR_MAXRESLEN "MaxResLen"

// The system's own application names in the PMML Header (the writers use
// the first), and the Header's copyright.
#define QRX_PMML_APPLICATION "Velmora Mining"
#define QRX_PMML_SCORING_APPLICATION "Velmora Scoring"
#define QRX_PMML_COPYRIGHT "Copyright (c) Velmora"
#define QRX_PMML_VERSION "2.1"

// Traced under the kernel component at the highest level.
#define QRX_TRC_READ_TARGET "read <Target> element..."

// V6 result file header.
#define QRX_V6_RESULT_TYPE "QRX-RESULT-TYPE"
#define QRX_V6_OFFSET_BASE "QRX-DATA-SAMPLE-OFFSET-BASE"
#define QRX_V6_OFFSETS "QRX-DATA-SAMPLE-OFFSETS"
// V6 sections of the results.
#define QRX_V6_CLASSIFICATION_RESULTS "QRX-CLASSIFICATION-RESULTS"
// The older form's keyword, spelled as the files have it.
#define QRX_V6_CLASSIFICATION_TEST_RESULTS "QRX-CLASSIFCATION-TEST-RESULTS"
#define QRX_V6_CLUSTERING_RESULTS "QRX-CLUSTERING-RESULTS"
#define QRX_V6_DESCR_STATS_QUANT_RESULTS "QRX-DESCR-STATS-QUANT-RESULTS"
#define QRX_V6_PREDICTION_RESULTS "QRX-PREDICTION-RESULTS"
#define QRX_V6_LINREG_SIGNATURE "STAT Statistic result,string,STAT Linear regression result"

#endif
