// Result extraction: each entry point reads one value out of a scoring-result
// text through a reading record of the text's kind. A NULL input, a missing
// element or a value that does not fit its result area gives NULL; no
// message is written except for an exception caught by the guard.
#include <cstring>

#include "QRXGauss.h"
#include "QRXScoringResult.h"
#include "QRXUdfFrame.h"
#include "qrxdall.h"

namespace {

// The record reads up to the text's terminator.
template <class Record>
struct Reader {
  explicit Reader(char* text) : record(nullptr, text, 0) {}
  Record record;
};

template <class Record, class T>
using Getter = short (Record::*)(T&) const;

template <class Record, class T, Getter<Record, T> get>
void getValue(char* text, T* value, int16_t* indText, int16_t* indValue, char* sqlState,
              const char* name, char* message) {
  *value = 0;
  *indValue = -1;
  if (*indText < 0) return;
  qrxUdfGuard(name, 0, indValue, sqlState, message, [&] {
    Reader<Record> r(text);
    T v = 0;
    if ((r.record.*get)(v) >= 0) {
      *value = v;
      *indValue = 0;
    }
  });
}

template <short (QRXClaScoringResult::*get)(char*, uint32_t) const>
void getText(char* text, char* value, int16_t* indText, int16_t* indValue, char* sqlState,
             const char* name, char* message) {
  value[0] = '\0';
  *indValue = -1;
  if (*indText < 0) return;
  qrxUdfGuard(name, 0, indValue, sqlState, message, [&] {
    Reader<QRXClaScoringResult> r(text);
    if ((r.record.*get)(value, kQRXLabelLen + 1) >= 0) *indValue = 0;
  });
}

// Start tag or content of an element in any text, bounded by the result area.
void findInXml(const char* (*find)(const char*, int, const char*, int*), char* text,
               char* element, char* value, int16_t* indText, int16_t* indElement,
               int16_t* indValue) {
  value[0] = '\0';
  *indValue = -1;
  if (*indText < 0 || *indElement < 0) return;
  const size_t n = strnlen(text, kQRXXmlTextLen);
  int found = 0;
  const char* at = find(text, static_cast<int>(n), element, &found);
  if (at == nullptr || found < 0 || static_cast<uint32_t>(found) > kQRXXmlTextLen) return;
  std::memcpy(value, at, static_cast<size_t>(found));
  value[found] = '\0';
  *indValue = 0;
}

}  // namespace

extern "C" {

void udf_getPredClass(char* result, char* value, int16_t* indResult, int16_t* indValue,
                      QRX_UDF_TEXTS) {
  (void)specificName;
  getText<&QRXClaScoringResult::getPredClass>(result, value, indResult, indValue, sqlState,
                                              functionName, message);
}

void udf_getTreeNodeID(char* result, char* value, int16_t* indResult, int16_t* indValue,
                       QRX_UDF_TEXTS) {
  (void)specificName;
  getText<&QRXClaScoringResult::getNodeID>(result, value, indResult, indValue, sqlState,
                                           functionName, message);
}

void udf_getClassifConf(char* result, double* value, int16_t* indResult, int16_t* indValue,
                        QRX_UDF_TEXTS) {
  (void)specificName;
  getValue<QRXClaScoringResult, double, &QRXClaScoringResult::getConfidence>(
      result, value, indResult, indValue, sqlState, functionName, message);
}

void udf_getClassifConfn(char* result, char* label, double* value, int16_t* indResult,
                         int16_t* indLabel, int16_t* indValue, QRX_UDF_TEXTS) {
  (void)specificName;
  *value = 0.0;
  *indValue = -1;
  if (*indResult < 0 || *indLabel < 0) return;
  qrxUdfGuard(functionName, 0, indValue, sqlState, message, [&] {
    Reader<QRXClaScoringResult> r(result);
    double v = 0.0;
    if (r.record.getConfidence(QRXString(label), v) >= 0) {
      *value = v;
      *indValue = 0;
    }
  });
}

#define QRX_NUMBER_GETTER(entry, Record, T, getter)                                     \
  void entry(char* result, T* value, int16_t* indResult, int16_t* indValue,             \
             QRX_UDF_TEXTS) {                                                           \
    (void)specificName;                                                                 \
    getValue<Record, T, &Record::getter>(result, value, indResult, indValue, sqlState,  \
                                         functionName, message);                        \
  }

QRX_NUMBER_GETTER(udf_getPredValue, QRXRegScoringResult, double, getPredVal)
QRX_NUMBER_GETTER(udf_getPredStdDev, QRXRegScoringResult, double, getPredStdDev)
QRX_NUMBER_GETTER(udf_getRegionId, QRXRegScoringResult, int32_t, getRegionID)
QRX_NUMBER_GETTER(udf_getLowerQuant, QRXRegScoringResult, double, getQuantileLoLimit)
QRX_NUMBER_GETTER(udf_getUpperQuant, QRXRegScoringResult, double, getQuantileHiLimit)
QRX_NUMBER_GETTER(udf_getClusterId, QRXCluScoringResult, int32_t, getBestCluster)
QRX_NUMBER_GETTER(udf_getClusterScore, QRXCluScoringResult, double, getScoreOfBest)
QRX_NUMBER_GETTER(udf_getClusterQual, QRXCluScoringResult, double, getQualityOfBest)
QRX_NUMBER_GETTER(udf_getClusterId2, QRXCluScoringResult, int32_t, get2ndBestCluster)
QRX_NUMBER_GETTER(udf_getClusterScore2, QRXCluScoringResult, double, getScoreOf2ndBest)
QRX_NUMBER_GETTER(udf_getClusterQual2, QRXCluScoringResult, double, getQualityOf2ndBest)
QRX_NUMBER_GETTER(udf_getClusterConf, QRXCluScoringResult, double, getConfidence)

#undef QRX_NUMBER_GETTER

#define QRX_CLUSTER_GETTER(entry, getter)                                                  \
  void entry(char* result, int32_t* cluster, double* value, int16_t* indResult,            \
             int16_t* indCluster, int16_t* indValue, QRX_UDF_TEXTS) {                      \
    (void)specificName;                                                                    \
    *value = 0.0;                                                                          \
    *indValue = -1;                                                                        \
    if (*indResult < 0 || *indCluster < 0) return;                                         \
    qrxUdfGuard(functionName, 0, indValue, sqlState, message, [&] {                        \
      Reader<QRXCluScoringResult> r(result);                                               \
      double v = 0.0;                                                                      \
      if (r.record.getter(*cluster, v) >= 0) {                                             \
        *value = v;                                                                        \
        *indValue = 0;                                                                     \
      }                                                                                    \
    });                                                                                    \
  }

QRX_CLUSTER_GETTER(udf_getClusterQualn, getQuality)
QRX_CLUSTER_GETTER(udf_getClusterScoren, getScore)

#undef QRX_CLUSTER_GETTER

void udf_getPredDev(char* result, double* percentage, double* value, int16_t* indResult,
                    int16_t* indPercentage, int16_t* indValue, QRX_UDF_TEXTS) {
  (void)specificName;
  *value = 0.0;
  *indValue = -1;
  if (*indResult < 0 || *indPercentage < 0) return;
  qrxUdfGuard(functionName, 0, indValue, sqlState, message, [&] {
    Reader<QRXRegScoringResult> r(result);
    double sd = 0.0;
    if (r.record.getPredStdDev(sd) >= 0) {
      *value = qrx_calcGaussInterval(sd, *percentage);
      *indValue = 0;
    }
  });
}

void udf_getPredConf(char* result, double* lower, double* upper, double* value,
                     int16_t* indResult, int16_t* indLower, int16_t* indUpper, int16_t* indValue,
                     QRX_UDF_TEXTS) {
  (void)specificName;
  *value = 0.0;
  *indValue = -1;
  if (*indResult < 0 || *indLower < 0 || *indUpper < 0) return;
  qrxUdfGuard(functionName, 0, indValue, sqlState, message, [&] {
    Reader<QRXRegScoringResult> r(result);
    double predicted = 0.0;
    double sd = 0.0;
    if (r.record.getPredVal(predicted) >= 0 && r.record.getPredStdDev(sd) >= 0) {
      *value = qrx_calcGaussConfidence(predicted, sd, *lower, *upper);
      *indValue = 0;
    }
  });
}

void xmlelemUDF(char* text, char* element, char* value, int16_t* indText, int16_t* indElement,
                int16_t* indValue, QRX_UDF_TEXTS) {
  (void)sqlState, (void)functionName, (void)specificName, (void)message;
  findInXml(&qrxXmlFindElem, text, element, value, indText, indElement, indValue);
}

void qrxXmlFindContentUDF(char* text, char* element, char* value, int16_t* indText,
                          int16_t* indElement, int16_t* indValue, QRX_UDF_TEXTS) {
  (void)sqlState, (void)functionName, (void)specificName, (void)message;
  findInXml(&qrxXmlFindContent, text, element, value, indText, indElement, indValue);
}

}  // extern "C"
