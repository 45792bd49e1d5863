/*
 * Checks the steps that turn a model into something that can score: QRXKernelFactory maps a
 * function and a model type to a kernel kind, QRXModelHeaderKey orders and matches models, and
 * QRXOpenedModel builds the kernel and counts its users. The opened-model tests run on FakeModel
 * and FakeKernel, whose static members record what the kernel was handed and how many kernels are
 * alive. Constructor failures come back through a status reference, with the cause in QRXMsg.
 */
#include <climits>
#include <string>

#include "QRXModelHeaderKey.h"
#include "QRXScoringTypes.h"
#include "scoring_test_support.h"

using namespace qrxscoring;

TEST(KernelFactory, choosesKernelByFunctionAndType) {
  struct Case {
    QRX_MiningFunction function;
    int32_t type;
    QRX_KernelKind kind;
    int32_t message;
  };
  // A named function refuses a foreign type with its own message, while QRX_MF_ANY and
  // QRX_MF_ASSOCIATION answer kMsgNoKernel. Association refuses even type 4, for which QRX_MF_ANY
  // does yield a kernel in constructionStopsAtTheFirstFailure.
  const Case cases[] = {
      {QRX_MF_CLASSIFICATION, 5, QRX_KK_TREE_CLA, 0},  // refused at import only
      {QRX_MF_CLASSIFICATION, 8, QRX_KK_NEU_CLA, 0},
      {QRX_MF_CLASSIFICATION, 31, QRX_KK_LOGREG, 0},
      {QRX_MF_CLASSIFICATION, 13, QRX_KK_NONE, kMsgNotClassification},
      {QRX_MF_CLUSTERING, 12, QRX_KK_DEM_CLU, 0},
      {QRX_MF_CLUSTERING, 4, QRX_KK_NONE, kMsgNotClustering},
      {QRX_MF_PREDICTION, 30, QRX_KK_POLREG, 0},
      {QRX_MF_PREDICTION, 10, QRX_KK_NONE, kMsgNotPrediction},
      {QRX_MF_ANY, 15, QRX_KK_NEU_CLU, 0},
      {QRX_MF_ANY, 17, QRX_KK_RBF, 0},
      {QRX_MF_ANY, 19, QRX_KK_NEU_PRE, 0},
      {QRX_MF_ANY, 37, QRX_KK_TREE_REG, 0},
      {QRX_MF_ANY, 20, QRX_KK_NONE, kMsgNoKernel},
      {QRX_MF_ANY, 1, QRX_KK_NONE, kMsgNoKernel},
      {QRX_MF_ASSOCIATION, 4, QRX_KK_NONE, kMsgNoKernel},
      {QRX_MF_ASSOCIATION, 1, QRX_KK_NONE, kMsgNoKernel},
  };
  for (const Case& c : cases) {
    // Starts at a value no case expects, so the rows with message 0 also prove that choose()
    // writes 0 on success.
    int32_t message = -1;
    EXPECT_EQ(c.kind, QRXKernelFactory::choose(c.function, c.type, message))
        << "function " << c.function << " type " << c.type;
    EXPECT_EQ(c.message, message) << "function " << c.function << " type " << c.type;
  }
}

TEST(KernelFactory, stubKernelRefusesToOpen) {
  // With its creator removed the kind still yields an object, one whose open() fails with -2; only
  // QRX_KK_NONE yields a null pointer. The creator is shared by the whole process, so the previous
  // one is put back at the end.
  QRXKernelCreator before = QRXKernelFactory::setCreator(QRX_KK_TREE_CLA, nullptr);
  QRXScoringKernel* k = QRXKernelFactory::create(QRX_KK_TREE_CLA);
  ASSERT_NE(nullptr, k);
  EXPECT_EQ(-2, k->open(QRXDMemData(), nullptr));
  EXPECT_EQ(nullptr, k->getFields());
  delete k;
  EXPECT_EQ(nullptr, QRXKernelFactory::create(QRX_KK_NONE));
  QRXKernelFactory::setCreator(QRX_KK_TREE_CLA, before);
}

TEST(ModelHeaderKey, ordersByLengthThenTailThenHead) {
  const auto a = makeHeader(1, 10);
  auto b = makeHeader(1, 10);
  b[3] = 5;  // head differs
  auto c = makeHeader(1, 10);
  c[25] = 0;  // tail smaller
  const auto d = makeHeader(1, 4);
  const QRXModelHeaderKey ka(a.data()), kb(b.data()), kc(c.data()), kd(d.data());
  // The second argument of makeHeader counts the bytes after the first 22, so 10 gives 32 here and
  // 200 gives 222 in the next test. Byte 25, changed in c, therefore lies in the tail and byte 3,
  // changed in b, in the head.
  EXPECT_EQ(32, ka.getLength());
  EXPECT_EQ(-1, ka.compare(kb));
  EXPECT_EQ(1, ka.compare(kc));
  EXPECT_EQ(-1, kc.compare(kb));  // the tail decides before the head
  EXPECT_EQ(1, ka.compare(kd));
  QRXModelHeaderKey copy(ka);
  const QRXModelHeaderKey& same = copy;  // self-assignment through a reference
  copy = same;
  EXPECT_TRUE(copy == ka);
}

TEST(ModelHeaderKey, lengthWordOutsideTheBytesGivesInvalidKey) {
  const auto negative = makeHeader(1, -3);
  EXPECT_FALSE(QRXModelHeaderKey(negative.data(), 22).isValid());
  EXPECT_FALSE(QRXModelHeaderKey(negative.data()).isValid());
  // 222 bytes, more than a front end reads first: a header given alone is
  // keyed whole; with fewer bytes available it is not.
  const auto big = makeHeader(1, 200);
  EXPECT_TRUE(QRXModelHeaderKey(big.data()).isValid());
  EXPECT_EQ(222, QRXModelHeaderKey(big.data()).getLength());
  EXPECT_TRUE(QRXModelHeaderKey(big.data(), 222).isValid());
  // One byte fewer than the 222 announced is enough to make the key invalid.
  EXPECT_FALSE(QRXModelHeaderKey(big.data(), 221).isValid());
  EXPECT_FALSE(QRXModelHeaderKey(nullptr).isValid());
  EXPECT_EQ(0, QRXModelHeaderKey(nullptr).getLength());
}

// Plain text has no header: its key is its whole content, so texts that
// share any beginning differ, equal texts are equal wherever they lie, and
// a borrowed key finds an owned one.
TEST(ModelHeaderKey, plainTextIsKeyedByItsWholeContent) {
  const std::string a = std::string(300, 'p') + "a";
  const std::string b = std::string(300, 'p') + "b";
  const std::string a2 = a;
  auto key = [](const std::string& t, int borrow) {
    return QRXModelHeaderKey::ofModel(reinterpret_cast<const signed char*>(t.data()),
                                      static_cast<int32_t>(t.size()), borrow);
  };
  // ka owns its bytes; kb and ka2 borrow theirs, so a and b must outlive them unchanged.
  const QRXModelHeaderKey ka = key(a, 0), kb = key(b, 1), ka2 = key(a2, 1);
  EXPECT_TRUE(ka.isValid());
  EXPECT_TRUE(ka.isContent());
  EXPECT_EQ(301, ka.getLength());
  EXPECT_FALSE(ka == kb);
  EXPECT_TRUE(ka == ka2);
  // Checks that swapping the operands changes the result, without fixing which text sorts first.
  EXPECT_NE(ka.compare(kb), kb.compare(ka));
  const std::string shorter = a.substr(0, 300);
  EXPECT_FALSE(ka == key(shorter, 1));
  // A copy of a borrowed key owns its bytes.
  std::string changing = b;
  const QRXModelHeaderKey borrowed = key(changing, 1);
  QRXModelHeaderKey copy(borrowed);
  // Changes the bytes that borrowed points at, after the copy was made; a copy that shared them
  // would no longer equal kb.
  changing[0] = 'x';
  EXPECT_TRUE(copy == kb);
  // A header key and a content key never match.
  const auto header = makeHeader(1, 10);
  EXPECT_FALSE(QRXModelHeaderKey(header.data()).isContent());
  EXPECT_FALSE(QRXModelHeaderKey(header.data()) ==
               QRXModelHeaderKey::ofContent(header.data(), static_cast<int32_t>(header.size()), 1));
}

TEST_F(ScoringTest, kernelChoiceFailureRaisesItsMessageAndMakesNoKernel) {
  FakeModel model(13, 1);
  short status = 0;
  QRXOpenedModel m(status, QRX_MF_CLASSIFICATION, model, nullptr);
  EXPECT_EQ(-2, status);
  EXPECT_EQ(kMsgNotClassification, QRXMsg::getLastMessageNumber());
  // The object exists even though construction failed, so its state can still be queried.
  EXPECT_EQ(nullptr, m.getKernelPtr());
  EXPECT_EQ(0, FakeKernel::alive.load());
}

TEST_F(ScoringTest, openHandsTheKernelUtf16PmmlWithoutBufferId) {
  QRXOpenedModel* m = open(5, 1, QRX_MF_CLASSIFICATION);
  EXPECT_EQ(5, m->getModelType());
  EXPECT_EQ(32, m->getHeaderLength());
  EXPECT_EQ(14u, FakeKernel::lastPmmlLength);
  EXPECT_TRUE(FakeKernel::lastBufferIdCleared);
  EXPECT_TRUE(FakeKernel::lastUtf16BE);
  EXPECT_EQ(1, FakeKernel::alive.load());
  const auto same = makeHeader(1);
  const auto other = makeHeader(2);
  // Here 1 means the same header and 0 a different one, unlike QRXModelHeaderKey::compare, whose
  // -1 and 1 give an order.
  EXPECT_EQ(1, m->compareHeader(same.data()));
  EXPECT_EQ(0, m->compareHeader(other.data()));
  delete m;
}

TEST_F(ScoringTest, constructionStopsAtTheFirstFailure) {
  FakeModel typeFails(4, 1);
  typeFails.typeStatus = -2;
  short status = 0;
  // These models may live on the stack because their use count and cached flag are never touched;
  // dropping either to 0 could make the object delete itself.
  QRXOpenedModel a(status, QRX_MF_ANY, typeFails, nullptr);
  EXPECT_EQ(-2, status);
  EXPECT_EQ(nullptr, a.getKernelPtr());

  FakeModel badHeader(4, 1);
  badHeader.header = makeHeader(1, 10);
  badHeader.header[13] = 60;  // announces more bytes than the header has
  QRXOpenedModel b(status, QRX_MF_ANY, badHeader, nullptr);
  EXPECT_EQ(-2, status);
  // status already held -2 from the model before, so the message number is what ties this failure
  // to the header.
  EXPECT_EQ(kMsgBadModelHeader, QRXMsg::getLastMessageNumber());

  FakeKernel::openStatus = -2;
  FakeModel good(4, 1);
  QRXOpenedModel c(status, QRX_MF_ANY, good, nullptr);
  EXPECT_EQ(-2, status);
  EXPECT_NE(nullptr, c.getKernelPtr());  // deleted with the model
}

TEST_F(ScoringTest, useCountTraceAndSelfDeletion) {
  traceTo("MOST");
  QRXOpenedModel* m = open(4, 1);
  EXPECT_EQ(1, m->incrementUseCount());
  // setCached returns the previous flag: 0 here, and 1 when the flag is cleared below.
  EXPECT_EQ(0, m->setCached(1));
  EXPECT_EQ(0, m->decrementUseCount());
  EXPECT_EQ(1, FakeKernel::alive.load()) << "a cached model must survive a use count of 0";
  // Clearing the flag at use count 0 deletes the model and its kernel, so m must not be used from
  // here on.
  EXPECT_EQ(1, m->setCached(0));
  EXPECT_EQ(0, FakeKernel::alive.load());
  const std::string trace = traceText();
  EXPECT_NE(std::string::npos, trace.find("QRXOpenedModel: Increment Use Count to: [1]")) << trace;
  EXPECT_NE(std::string::npos, trace.find("QRXOpenedModel: Decrement Use Count to: [0]")) << trace;

  QRXOpenedModel* n = open(4, 2);
  // With two users the first decrement leaves 1 and the model alive; the second reaches 0 and
  // deletes it at once, as it was never cached.
  n->incrementUseCount();
  n->incrementUseCount();
  EXPECT_EQ(1, n->decrementUseCount());
  EXPECT_EQ(0, n->decrementUseCount());  // uncached: gone
  EXPECT_EQ(0, FakeKernel::alive.load());
}

TEST_F(ScoringTest, firstLocatorStays) {
  int a = 0, b = 0;
  QRXOpenedModel* m = open(4, 1);
  m->setModelLocator(&a);
  // Ignored, because a locator is already set; the two ints serve only as distinct addresses.
  m->setModelLocator(&b);
  EXPECT_EQ(&a, m->getLocator());
  m->deleteModelLocator();  // the TARNEX variant only holds it
  EXPECT_EQ(&a, m->getLocator());
  delete m;
}
