// Shared pieces of the scoring core tests: a stored model made of a few
// bytes, a kernel whose answers a test chooses, and a fixture that starts
// the thread's message instance, plugs that kernel in for every kind and
// leaves no cache behind.
#ifndef QRX_SCORING_TEST_SUPPORT_H
#define QRX_SCORING_TEST_SUPPORT_H

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXKernelFactory.h"
#include "QRXModelCache.h"
#include "QRXMsg.h"
#include "QRXOpenedModel.h"
#include "QRXScoringKernel.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "test_trace_env.h"

// A stored-model header of 22 + L bytes (L in bytes 12 and 13, big-endian)
// whose byte 25 tells models apart.
inline std::vector<signed char> makeHeader(int id, int16_t lengthWord = 10) {
  std::vector<signed char> h(22 + (lengthWord > 0 ? lengthWord : 0), 0);
  h[12] = static_cast<signed char>((static_cast<uint16_t>(lengthWord) >> 8) & 0xFF);
  h[13] = static_cast<signed char>(static_cast<uint16_t>(lengthWord) & 0xFF);
  if (h.size() > 25) h[25] = static_cast<signed char>(id);
  return h;
}

// A stored model: its header followed by a few PMML bytes.
class FakeModel : public QRXModelSource {
 public:
  FakeModel(int32_t type, int id) : type(type), header(makeHeader(id)) { rebuild(); }
  short getType(int32_t& t) override {
    t = type;
    return typeStatus;
  }
  int32_t getHeaderLength() override { return static_cast<int32_t>(header.size()); }
  short getHeadedModelInBuffer(QRXDMemData& data) override {
    rebuild();
    data = QRXDMemData(reinterpret_cast<const unsigned char*>(whole.data()),
                       static_cast<uint32_t>(whole.size()), "model");
    return 0;
  }
  short getPMMLUTF16BEInBuffer(QRXDMemData& data) override {
    data = QRXDMemData(reinterpret_cast<const unsigned char*>(pmml.data()),
                       static_cast<uint32_t>(pmml.size()), "pmml");
    return 0;
  }
  short getPMMLVersion(double& v) override {
    if (version > 0) v = version;
    return 0;
  }
  void rebuild() {
    whole.assign(header.begin(), header.end());
    whole.insert(whole.end(), pmml.begin(), pmml.end());
  }

  int32_t type;
  short typeStatus = 0;
  double version = 2.0;  // 0: the model does not tell
  std::vector<signed char> header;
  std::string pmml = std::string("\0<\0P\0M\0M\0L\0/\0>", 14);
  std::vector<signed char> whole;
};

// Counts its lives; open answers openStatus.
class FakeKernel : public QRXClaScoringKernel {
 public:
  FakeKernel() {
    built = 1;
    ++alive;
  }
  ~FakeKernel() override { --alive; }
  short open(QRXDMemData pmml, QRXLangContext* context) override {
    lastPmmlLength = pmml.length;
    lastBufferIdCleared = pmml.bufferId == nullptr;
    lastUtf16BE = context != nullptr && context->utf16BE == 1;
    if (openStatus >= 0) {
      activeFields = new QRXArray<QRXField*>(nullptr, 2);
      classLabels = {QRXString("yes"), QRXString("no")};
    }
    return openStatus;
  }
  short score(QRXScoringResult*) override {
    ++scored;
    return scoreStatus;
  }
  short close() override { return 0; }

  static QRXScoringKernel* make() { return new FakeKernel; }
  static std::atomic<int> alive;
  static std::atomic<int> scored;
  static std::atomic<short> openStatus;
  static std::atomic<short> scoreStatus;
  static std::atomic<uint32_t> lastPmmlLength;
  static std::atomic<bool> lastBufferIdCleared;
  static std::atomic<bool> lastUtf16BE;
};

class ScoringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    te.env.unset("QRX_MX_MAX_OPEN_MODELS");
    te.env.unset("QRXMX_CACHE");
    QRXTrace::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_UDF, "test", QRXCallId(), nullptr, "NONE", nullptr, nullptr,
                              conv, nullptr));
    QRXString::deleteConverter(conv);
    FakeKernel::openStatus = 0;
    FakeKernel::scoreStatus = 0;
    for (int k = QRX_KK_NONE + 1; k < QRX_KK_COUNT; ++k)
      saved.push_back(QRXKernelFactory::setCreator(static_cast<QRX_KernelKind>(k), &FakeKernel::make));
  }
  void TearDown() override {
    QRXModelCache::destroyModelCache();
    for (int k = QRX_KK_NONE + 1; k < QRX_KK_COUNT; ++k)
      QRXKernelFactory::setCreator(static_cast<QRX_KernelKind>(k), saved[k - 1]);
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    QRXTrace::exit();
    EXPECT_EQ(0, FakeKernel::alive.load()) << "an opened model was not freed";
  }

  // A new opened model of type and id; ASSERTs construction status 0.
  QRXOpenedModel* open(int32_t type, int id, QRX_MiningFunction f = QRX_MF_ANY) {
    FakeModel model(type, id);
    short status = -9;
    QRXOpenedModel* m = new QRXOpenedModel(status, f, model, nullptr);
    EXPECT_EQ(0, status);
    return m;
  }

  // Sends the trace of QRX_SCORING at level to a file; read with traceLines.
  void traceTo(const char* level) {
    te.env.set("QRX_TRACEFILE", te.file("trace.log"));
    te.env.set("QRX_TRACELEVEL", level);
    QRXTrace::exit();
    QRXTrace::getInstance().setFlush(1);
  }
  std::string traceText() { return readFile(te.file("trace.log")); }

  TraceEnvironment te;
  std::vector<QRXKernelCreator> saved;
};

#endif
