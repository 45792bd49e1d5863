// Result extraction: each entry point reads one value out of a scoring-result
// text, with the readers of the records; the getters of one element read it
// without building a record per row, those with a label or number through a
// reading record of the text's kind. A NULL input, a missing element or a
// value that does not fit its result area gives NULL; no message is written
// except for an exception caught by the guard.
#include <cstring>
#include <new>

#include "QRXGauss.h"
#include "QRXResultTextIndex.h"
#include "QRXResultTexts.h"
#include "QRXScoringResult.h"
#include "QRXThreadLocal.h"
#include "QRXUdfFrame.h"
#include "qrxdall.h"

namespace {

// The record reads up to the text's terminator.
template <class Record>
struct Reader {
  explicit Reader(char* text) : record(nullptr, text, 0) {}
  Record record;
};

// The element's content read up to the text's terminator, as a reading
// record reads it. The getters of one row read one text: the thread's index
// lists its elements once; a thread without room for one searches the text.
uint32_t lengthOf(const char* text) { return static_cast<uint32_t>(std::strlen(text)); }
// Returns a pointer rather than a reference so that "no index" can be expressed. Catching
// bad_alloc here keeps it from reaching the guard: the value is then still read by a plain search
// of the text, instead of the call ending with an error message.
QRXResultTextIndex* lastText() {
  try {
    return &QRXThreadLocal<QRXResultTextIndex>::get();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// The overloads of readOf are chosen by the type of the output argument, which lets getValue call
// one name for both number types. A negative return means there is no usable value; callers test
// for >= 0 and otherwise leave their result NULL.
short readOf(const char* text, const char* element, double& v) {
  QRXResultTextIndex* index = lastText();
  const uint32_t n = lengthOf(text);
  return index != nullptr ? QRXScoringResult::readRealOf(*index, text, n, element, v)
                          : QRXScoringResult::readRealOf(text, n, element, v);
}
short readOf(const char* text, const char* element, int32_t& v) {
  QRXResultTextIndex* index = lastText();
  const uint32_t n = lengthOf(text);
  return index != nullptr ? QRXScoringResult::readIntegerOf(*index, text, n, element, v)
                          : QRXScoringResult::readIntegerOf(text, n, element, v);
}
// room is the size of the output area with the terminator counted: getText passes kQRXLabelLen +
// 1.
short readOf(const char* text, const char* element, char* out, uint32_t room) {
  QRXResultTextIndex* index = lastText();
  const uint32_t n = lengthOf(text);
  return index != nullptr ? QRXScoringResult::readTextOf(*index, text, n, element, out, room)
                          : QRXScoringResult::readTextOf(text, n, element, out, room);
}

// The result is set to 0 and NULL before anything can fail, so an early return or a failed read
// needs no clean-up. For a text without the element, readOf returns a negative number and the
// caller gets 0 with indicator -1. T has to be double or int32_t, as the number overloads of
// readOf take exactly these by reference.
template <class T>
void getValue(const char* element, char* text, T* value, int16_t* indText, int16_t* indValue,
              char* sqlState, const char* name, char* message) {
  *value = 0;
  *indValue = -1;
  // The indicator is tested before the text is touched, so the text of a NULL input is not read.
  if (*indText < 0) return;
  qrxUdfGuard(name, 0, indValue, sqlState, message, [&] {
    // Reading into a local keeps *value at 0 unless the read succeeds.
    T v = 0;
    if (readOf(text, element, v) >= 0) {
      *value = v;
      *indValue = 0;
    }
  });
}

// Works as getValue does, but reads straight into the caller's area, without a local copy. After a
// failed read only the indicator, still -1, tells that value does not count. value needs room for
// kQRXLabelLen + 1 bytes and must not overlap text, because its first byte is cleared before text
// is read.
void getText(const char* element, char* text, char* value, int16_t* indText, int16_t* indValue,
             char* sqlState, const char* name, char* message) {
  value[0] = '\0';
  *indValue = -1;
  if (*indText < 0) return;
  qrxUdfGuard(name, 0, indValue, sqlState, message, [&] {
    if (readOf(text, element, value, kQRXLabelLen + 1) >= 0)
      *indValue = 0;
  });
}

// Start tag or content of an element in any text, bounded by the result area.
void findInXml(const char* (*find)(const char*, int, const char*, int*), char* text,
               char* element, char* value, int16_t* indText, int16_t* indElement,
               int16_t* indValue) {
  // Cleared before the search, so value and text must be separate areas; if they were the same,
  // the search would see an empty text.
  value[0] = '\0';
  *indValue = -1;
  if (*indText < 0 || *indElement < 0) return;
  // strnlen stops at kQRXXmlTextLen, so a text that fills its area without a terminator is not
  // read past that bound.
  const size_t n = strnlen(text, kQRXXmlTextLen);
  int found = 0;
  const char* at = find(text, static_cast<int>(n), element, &found);
  // A match of exactly kQRXXmlTextLen bytes is still accepted, so value needs one byte more than
  // that for the terminator. A longer match gives NULL and is not cut. A match of length 0 passes
  // and gives an empty, non-NULL text.
  if (at == nullptr || found < 0 || static_cast<uint32_t>(found) > kQRXXmlTextLen) return;
  // The match lies inside text and has no terminator of its own, so it is copied by length. With
  // found = 12, bytes 0 to 11 are copied and the terminator goes to value[12].
  std::memcpy(value, at, static_cast<size_t>(found));
  value[found] = '\0';
  *indValue = 0;
}

}  // namespace

extern "C" {

void udf_getPredClass(char* result, char* value, int16_t* indResult, int16_t* indValue,
                      QRX_UDF_TEXTS) {
  (void)specificName;
  getText(QRX_SR_CLASSID, result, value, indResult, indValue, sqlState, functionName, message);
}

void udf_getTreeNodeID(char* result, char* value, int16_t* indResult, int16_t* indValue,
                       QRX_UDF_TEXTS) {
  (void)specificName;
  getText(QRX_SR_NODEID, result, value, indResult, indValue, sqlState, functionName, message);
}

void udf_getClassifConf(char* result, double* value, int16_t* indResult, int16_t* indValue,
                        QRX_UDF_TEXTS) {
  (void)specificName;
  getValue(QRX_SR_CONFIDENCE, result, value, indResult, indValue, sqlState, functionName,
           message);
}

// The confidence of one given class label, looked up through a reading record because the label,
// not just an element name, selects the value. A label for which getConfidence returns a negative
// number gives NULL, not 0.
void udf_getClassifConfn(char* result, char* label, double* value, int16_t* indResult,
                         int16_t* indLabel, int16_t* indValue, QRX_UDF_TEXTS) {
  (void)specificName;
  *value = 0.0;
  *indValue = -1;
  if (*indResult < 0 || *indLabel < 0) return;
  // The record and the QRXString of the label are both built inside the guard, so an exception
  // thrown while building either is caught there.
  qrxUdfGuard(functionName, 0, indValue, sqlState, message, [&] {
    Reader<QRXClaScoringResult> r(result);
    double v = 0.0;
    if (r.record.getConfidence(QRXString(label), v) >= 0) {
      *value = v;
      *indValue = 0;
    }
  });
}

// T is both the type read and the type written through value, so it has to match the result type
// the SQL function is declared with.
#define QRX_NUMBER_GETTER(entry, T, element)                                                \
  void entry(char* result, T* value, int16_t* indResult, int16_t* indValue,               \
             QRX_UDF_TEXTS) {                                                             \
    (void)specificName;                                                                   \
    getValue(element, result, value, indResult, indValue, sqlState, functionName, message); \
  }

// Ids are read as int32_t, the other values as double. Declaring an id as double here would store
// eight bytes into a four-byte result area.
QRX_NUMBER_GETTER(udf_getPredValue, double, QRX_SR_PREDVAL)
QRX_NUMBER_GETTER(udf_getPredStdDev, double, QRX_SR_PREDSTDDEV)
QRX_NUMBER_GETTER(udf_getRegionId, int32_t, QRX_SR_REGIONID)
QRX_NUMBER_GETTER(udf_getLowerQuant, double, QRX_SR_LOQLABEL)
QRX_NUMBER_GETTER(udf_getUpperQuant, double, QRX_SR_HIQLABEL)
QRX_NUMBER_GETTER(udf_getClusterId, int32_t, QRX_SR_CLUSID1)
QRX_NUMBER_GETTER(udf_getClusterScore, double, QRX_SR_SCORE1)
QRX_NUMBER_GETTER(udf_getClusterQual, double, QRX_SR_Q1)
QRX_NUMBER_GETTER(udf_getClusterId2, int32_t, QRX_SR_CLUSID2)
QRX_NUMBER_GETTER(udf_getClusterScore2, double, QRX_SR_SCORE2)
QRX_NUMBER_GETTER(udf_getClusterQual2, double, QRX_SR_Q2)
QRX_NUMBER_GETTER(udf_getClusterConf, double, QRX_SR_CONF)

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
    double sd = 0.0;
    // Only the standard deviation is needed: the width of the interval does not depend on the
    // predicted value, so a result text without one still gives a deviation.
    if (readOf(result, QRX_SR_PREDSTDDEV, sd) >= 0) {
      *value = qrx_calcGaussInterval(sd, *percentage);
      *indValue = 0;
    }
  });
}

// Confidence that the true value lies between lower and upper, computed from the predicted value
// and its standard deviation. The bounds are passed on in the order given; they are neither
// swapped nor compared here.
void udf_getPredConf(char* result, double* lower, double* upper, double* value,
                     int16_t* indResult, int16_t* indLower, int16_t* indUpper, int16_t* indValue,
                     QRX_UDF_TEXTS) {
  (void)specificName;
  *value = 0.0;
  *indValue = -1;
  if (*indResult < 0 || *indLower < 0 || *indUpper < 0) return;
  qrxUdfGuard(functionName, 0, indValue, sqlState, message, [&] {
    double predicted = 0.0;
    double sd = 0.0;
    // Both elements are required. If the predicted value is missing, the second read is skipped;
    // if only the deviation is missing, the predicted value already read is dropped and the result
    // stays NULL.
    if (readOf(result, QRX_SR_PREDVAL, predicted) >= 0 &&
        readOf(result, QRX_SR_PREDSTDDEV, sd) >= 0) {
      *value = qrx_calcGaussConfidence(predicted, sd, *lower, *upper);
      *indValue = 0;
    }
  });
}

void xmlelemUDF(char* text, char* element, char* value, int16_t* indText, int16_t* indElement,
                int16_t* indValue, QRX_UDF_TEXTS) {
  (void)sqlState, (void)functionName, (void)specificName, (void)message;
  // No guard is used and sqlState and message are left as they came in, so a failed search shows
  // only in the indicator.
  findInXml(&qrxXmlFindElem, text, element, value, indText, indElement, indValue);
}

void qrxXmlFindContentUDF(char* text, char* element, char* value, int16_t* indText,
                          int16_t* indElement, int16_t* indValue, QRX_UDF_TEXTS) {
  (void)sqlState, (void)functionName, (void)specificName, (void)message;
  findInXml(&qrxXmlFindContent, text, element, value, indText, indElement, indValue);
}

}  // extern "C"
