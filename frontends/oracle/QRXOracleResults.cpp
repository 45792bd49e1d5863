// The result getters: one value read out of a scoring-result text. They need
// no model and no session state.
#include <cstdio>
#include <cstring>

#include "QRXOracleProcedures.h"
#include "QRXScoringResult.h"

namespace {

// Takes one value out of a scoring-result text and hands it to Oracle as a number or a string. The
// getters made by the macro share one path: number wraps the text in a result class, calls the
// accessor and turns its status into an indicator. The two written by hand differ because one must
// first convert an Oracle number argument and the other returns text. Nothing is kept between
// calls.
OCIError* errorHandle(OCIExtProcContext* context) {
  OCIEnv* env = nullptr;
  OCISvcCtx* svc = nullptr;
  OCIError* err = nullptr;
  ociepgoe(context, &env, &svc, &err);
  return err;
}

// The status starts at -2 and becomes 0 only if the text is present and read returns 0; every
// other outcome gives a NULL result. Value picks the conversion: int32_t goes through the integer
// form, double through the other.
template <class Result, class Value, class Read>
OCINumber* number(OCIExtProcContext* context, char* text, int length, short indText,
                  short* indOut, Read read) {
  OCIError* err = errorHandle(context);
  short status = -2;
  Value value{};
  if (indText == 0 && text != nullptr) {
    // A negative length counts as 0; cast directly, -1 would become 4294967295.
    Result result(nullptr, text, length > 0 ? static_cast<uint32_t>(length) : 0);
    status = read(result, value) == 0 ? 0 : -2;
  }
  OCINumber* out = std::is_integral<Value>::value
                       ? createOCINumberFromInt(context, err, status, static_cast<int>(value))
                       : createOCINumberFromDouble(context, err, status, static_cast<double>(value));
  *indOut = status < 0 ? -1 : 0;
  return out;
}

}  // namespace

// The parameter list must stay the same as in the header's declaration, which gives these
// definitions their C linkage. With other parameters the definition would be a separate C++
// overload and the declared symbol would stay undefined.
#define QRX_ORA_GETTER(name, Result, Value, getter)                                        \
  OCINumber* name(OCIExtProcContext* context, char* text, int length, short indText,       \
                  short* indOut) {                                                          \
    return number<Result, Value>(context, text, length, indText, indOut,                    \
                                 [](const Result& r, Value& v) { return r.getter(v); });   \
  }

QRX_ORA_GETTER(getClusterID, QRXCluScoringResult, int32_t, getBestCluster)
QRX_ORA_GETTER(getClusScore, QRXCluScoringResult, double, getScoreOfBest)
QRX_ORA_GETTER(getClusQuality, QRXCluScoringResult, double, getQualityOfBest)
QRX_ORA_GETTER(getClusterID2, QRXCluScoringResult, int32_t, get2ndBestCluster)
QRX_ORA_GETTER(getClusScore2, QRXCluScoringResult, double, getScoreOf2ndBest)
QRX_ORA_GETTER(getClusConf, QRXCluScoringResult, double, getConfidence)
QRX_ORA_GETTER(getConfidence, QRXClaScoringResult, double, getConfidence)
QRX_ORA_GETTER(getPredValue, QRXRegScoringResult, double, getPredVal)
QRX_ORA_GETTER(getRBFRegionID, QRXRegScoringResult, int32_t, getRegionID)
QRX_ORA_GETTER(getUpperQuant, QRXRegScoringResult, double, getQuantileHiLimit)
QRX_ORA_GETTER(getLowerQuant, QRXRegScoringResult, double, getQuantileLoLimit)

OCINumber* getClusQualityn(OCIExtProcContext* context, char* text, int length, short indText,
                           OCINumber* cluster, short indCluster, short* indOut) {
  ocictx h;
  const int handles = getOCIHandles(context, &h);
  short status = -2;
  double quality = 0;
  // The NULL tests come first, so isError looks at the handle status only when there is a quality
  // to compute.
  if (indText == 0 && text != nullptr && indCluster == 0 && cluster != nullptr &&
      !isError(context, &h, handles, "DM_getClusQualityn")) {
    double id = 0;
    // The size passed makes OCI write a double. The cast below drops the fraction, so 2.9 asks for
    // cluster 2.
    if (!isError(context, &h, OCINumberToReal(h.errhp, cluster, sizeof id, &id),
                 "DM_getClusQualityn")) {
      const QRXCluScoringResult result(nullptr, text, length > 0 ? static_cast<uint32_t>(length) : 0);
      status = result.getQuality(static_cast<int32_t>(id), quality) == 0 ? 0 : -2;
    }
  }
  OCINumber* out = createOCINumberFromDouble(context, h.errhp, status, quality);
  *indOut = status < 0 ? -1 : 0;
  return out;
}

char* getPredClass(OCIExtProcContext* context, char* text, int length, short indText,
                   short* indOut, int* lengthOut) {
  const char* content = nullptr;
  int n = 0;
  if (indText != -1 && text != nullptr) {
    const QRXClaScoringResult result(nullptr, text, length > 0 ? static_cast<uint32_t>(length) : 0);
    content = qrxXmlFindContent(result.getResult(), static_cast<int>(result.getLength()), "ClassId",
                                &n);
    if (content == nullptr) n = 0;
  }
  // One byte more than the text, so even a missing class gets a valid empty string. Memory from
  // ociepacm belongs to the call and Oracle releases it, so it must not be freed here.
  char* out = static_cast<char*>(ociepacm(context, static_cast<size_t>(n) + 1));
  if (out == nullptr) {
    *indOut = -1;
    *lengthOut = 0;
    return nullptr;
  }
  // The precision stops the copy after n characters, whatever follows them. With n = 3 at most
  // three are copied and the fourth byte holds the terminator. An empty ClassId gives n = 0 and so
  // NULL, just like a missing one.
  std::snprintf(out, static_cast<size_t>(n) + 1, "%.*s", n, content != nullptr ? content : "");
  *lengthOut = n;
  *indOut = n == 0 ? -1 : 0;
  return out;
}
