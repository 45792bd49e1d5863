#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXCacheFunctions.h"
#include "QRXLocatorRegistry.h"
#include "QRXContextObject.h"
#include "apply_test_support.h"
#include "inspect_test_support.h"

namespace {

using ApplyFunctions = ApplyTest;

// Rows of one statement through the cache: the model is opened and cached
// once, NULL rows give NULL without a message and do not disturb the task,
// and the final call leaves no context behind.
TEST_F(ApplyFunctions, statementOpensOnceAndSkipsNullRows) {
  traceAll();
  const std::string model = storedModel(linearPmml());
  ASSERT_FALSE(model.empty());
  const std::string rec = record(3);
  QRXUdfCall call(dallEntry("udf_applyRegressMdlF"));
  row(call, &model, &rec);
  ASSERT_EQ(call.sqlStateClass(), QRXSqlStateClass::SUCCESS) << call.message();
  EXPECT_DOUBLE_EQ(7, predVal(call));
  row(call, &model, nullptr);
  EXPECT_TRUE(call.isNull(0));
  EXPECT_STREQ("00000", call.sqlState());
  row(call, &model, &rec);
  EXPECT_DOUBLE_EQ(7, predVal(call));
  EXPECT_NE(nullptr, qrxApplyContextOf(&call.scratchpad()));
  ASSERT_TRUE(call.finishScalar());
  EXPECT_EQ(nullptr, qrxApplyContextOf(&call.scratchpad()));
  EXPECT_EQ(1, LinearKernel::opens.load());
  EXPECT_EQ(1, traceCount(qrxudf::kTrcNewCacheId));
  EXPECT_EQ(1, traceCount(qrxudf::kTrcFinalCall));

  // A later statement finds the model in the cache.
  QRXUdfCall again(dallEntry("udf_applyRegressMdlF"));
  row(again, &model, &rec);
  EXPECT_DOUBLE_EQ(7, predVal(again));
  again.finishScalar();
  EXPECT_EQ(1, LinearKernel::opens.load());
}

// The final call releases the context also when its arguments are NULL, and
// a statement whose first row was NULL makes its context on a later row.
TEST_F(ApplyFunctions, finalCallReleasesWhateverItsArguments) {
  const std::string model = storedModel(linearPmml());
  const std::string rec = record(1);
  QRXUdfCall call(dallEntry("udf_applyRegressMdlU"));
  row(call, nullptr, &rec);
  EXPECT_TRUE(call.isNull(0));
  EXPECT_EQ(nullptr, qrxApplyContextOf(&call.scratchpad()));
  row(call, &model, &rec);
  EXPECT_DOUBLE_EQ(3, predVal(call));
  EXPECT_EQ(1, LinearKernel::alive.load());
  call.setNull(0);
  call.setNull(1);
  call.call(SQLUDF_FINAL_CALL);
  EXPECT_EQ(nullptr, qrxApplyContextOf(&call.scratchpad()));
  // Without the cache the final call frees the model.
  EXPECT_EQ(0, LinearKernel::alive.load());
}

// A stored model whose bytes end before the header it announces is refused,
// and nothing past its bytes is read.
TEST_F(ApplyFunctions, modelShorterThanItsHeaderIsRefused) {
  const std::string rec = record(1);
  const std::string stored = storedModel(linearPmml());
  const size_t b = static_cast<uint8_t>(stored[12]) << 8 | static_cast<uint8_t>(stored[13]);
  ASSERT_GT(stored.size(), b + 22);
  const std::string model = stored.substr(0, b + 10);
  QRXUdfCall call(dallEntry("udf_applyRegressMdlF"));
  row(call, &model, &rec);
  EXPECT_TRUE(call.isNull(0));
  EXPECT_STREQ("38M01", call.sqlState());
  EXPECT_EQ(0, std::strncmp(call.message(), "E 8912", 6)) << call.message();
  EXPECT_EQ(nullptr, qrxApplyContextOf(&call.scratchpad()));
  call.finishScalar();
}

// Plain PMML is known by its whole text, whatever its bytes 12 and 13 say:
// two texts that differ only at their end are two models in one statement,
// each opened once, and a text shorter than the header its bytes would
// announce scores. Through a locator the text is read whole for its key.
TEST_F(ApplyFunctions, plainPmmlIsKeyedByItsWholeText) {
  const std::string a = linearPmml("a");
  const std::string b = linearPmml("b");
  ASSERT_EQ(a.size(), b.size());
  const size_t announced = (static_cast<uint8_t>(a[12]) << 8 | static_cast<uint8_t>(a[13])) + 22;
  ASSERT_GT(announced, a.size());
  const std::string rec = record(1);
  for (const char* symbol : {"udf_applyRegressMdlU", "udf_applyRegressMdlF"}) {
    LinearKernel::opens = 0;
    QRXUdfCall call(dallEntry(symbol));
    for (const std::string* model : {&a, &b, &a, &b}) {
      row(call, model, &rec);
      EXPECT_DOUBLE_EQ(3, predVal(call)) << symbol << ": " << call.message();
    }
    EXPECT_EQ(2, LinearKernel::opens.load()) << symbol;
    call.finishScalar();
    QRXModelCache::getModelCache()->clearCache(1);
  }
  LinearKernel::opens = 0;
  QRXUdfCall call(dallEntry("udf_applyRegressMdl"));
  for (const std::string* model : {&a, &b, &a}) {
    const sqludf_locator m =
        qrxlocators::registerObject(SQLUDF_LOCATOR_BLOB, model->data(), model->size());
    const sqludf_locator r = qrxlocators::registerObject(SQLUDF_LOCATOR_CLOB, rec.data(), rec.size());
    call.setLocator(0, m);
    call.setLocator(1, r);
    call.call(call.nextScalarCall());
    EXPECT_DOUBLE_EQ(3, predVal(call)) << call.message();
    qrxlocators::release(m);
    qrxlocators::release(r);
  }
  EXPECT_EQ(2, LinearKernel::opens.load());
  call.finishScalar();
}

// A model opened into the cache from plain PMML is found by that text
// alone: the same text scores without opening again, another with the same
// beginning opens its own.
TEST_F(ApplyFunctions, cachedPlainPmmlIsFoundByItsText) {
  const std::string a = linearPmml("a");
  const std::string b = linearPmml("b");
  const std::string rec = record(1);
  QRXUdfCall first(dallEntry("udf_applyRegressMdlF"));
  row(first, &a, &rec);
  first.finishScalar();
  LinearKernel::opens = 0;
  QRXUdfCall second(dallEntry("udf_applyRegressMdlF"));
  row(second, &a, &rec);
  EXPECT_EQ(0, LinearKernel::opens.load());
  row(second, &b, &rec);
  EXPECT_EQ(1, LinearKernel::opens.load());
  second.finishScalar();
}

// One statement that meets many models holds at most a few of them: the
// least recently used tasks are released, and a model that comes back is
// opened again.
TEST_F(ApplyFunctions, aStatementKeepsABoundedNumberOfModels) {
  const std::string rec = record(1);
  QRXUdfCall call(dallEntry("udf_applyRegressMdlU"));
  const int n = QRXContextObject::kMaxTasks + 8;
  for (int i = 0; i < n; ++i) {
    const std::string model = linearPmml("m" + std::to_string(i));
    row(call, &model, &rec);
    EXPECT_DOUBLE_EQ(3, predVal(call)) << call.message();
  }
  EXPECT_EQ(QRXContextObject::kMaxTasks, LinearKernel::alive.load());
  // The most recent model is still there, the first one was released.
  LinearKernel::opens = 0;
  const std::string last = linearPmml("m" + std::to_string(n - 1));
  row(call, &last, &rec);
  EXPECT_EQ(0, LinearKernel::opens.load());
  const std::string first = linearPmml("m0");
  row(call, &first, &rec);
  EXPECT_EQ(1, LinearKernel::opens.load());
  EXPECT_EQ(QRXContextObject::kMaxTasks, LinearKernel::alive.load());
  call.finishScalar();
  EXPECT_EQ(0, LinearKernel::alive.load());
}

// The locator variant reads the key from the first 160 bytes and the whole
// header when it is longer; a model named so long that its header passes
// 160 bytes is still found again by its key.
TEST_F(ApplyFunctions, locatorsKeyLongHeadersWhole) {
  const std::string model = storedModel(linearPmml(std::string(200, 'n')));
  ASSERT_GT(model.size(), 200u);
  const std::string rec = record(2);
  QRXUdfCall call(dallEntry("udf_applyRegressMdl"));
  for (int i = 0; i < 3; ++i) {
    const sqludf_locator m = qrxlocators::registerObject(SQLUDF_LOCATOR_BLOB, model.data(), model.size());
    const sqludf_locator r = qrxlocators::registerObject(SQLUDF_LOCATOR_CLOB, rec.data(), rec.size());
    call.setLocator(0, m);
    call.setLocator(1, r);
    call.call(call.nextScalarCall());
    EXPECT_DOUBLE_EQ(5, predVal(call)) << call.message();
    qrxlocators::release(m);
    qrxlocators::release(r);
  }
  call.finishScalar();
  EXPECT_EQ(1, LinearKernel::opens.load());
}

// A failing locator read reports its message and NULL.
TEST_F(ApplyFunctions, locatorFailureIsReported) {
  QRXUdfCall call(dallEntry("udf_applyRegressMdl"));
  call.setLocator(0, 9999999);
  const std::string rec = record(2);
  const sqludf_locator r = qrxlocators::registerObject(SQLUDF_LOCATOR_CLOB, rec.data(), rec.size());
  call.setLocator(1, r);
  call.call(call.nextScalarCall());
  EXPECT_TRUE(call.isNull(0));
  EXPECT_STREQ("38M01", call.sqlState());
  EXPECT_EQ(0, std::strncmp(call.message(), "E 8800", 6)) << call.message();
  qrxlocators::release(r);
  call.finishScalar();
}

// An alias the cache does not hold gives NULL without a message and keeps
// the statement going; once the model is opened under it, it scores.
TEST_F(ApplyFunctions, aliasNamesOnlyCachedModels) {
  const std::string rec = record(4);
  QRXUdfCall apply(dallEntry("udf_applyRegressMdlAliasF"));
  apply.setText(0, "nope", 4);
  apply.setText(1, rec.data(), rec.size());
  apply.call(apply.nextScalarCall());
  EXPECT_TRUE(apply.isNull(0));
  EXPECT_STREQ("00000", apply.sqlState());
  EXPECT_NE(nullptr, qrxApplyContextOf(&apply.scratchpad()));

  const std::string model = storedModel(linearPmml());
  QRXUdfCall open(dallEntry("udf_openRegressModelF"));
  open.setDbinfo("DB", "ALICE", 1208, 1208);
  open.setText(0, model.data(), model.size());
  open.setText(1, "a1", 2);
  open.setInteger(2, 1);
  open.call();
  ASSERT_FALSE(open.isNull(0)) << open.message();

  apply.setText(0, "a1", 2);
  apply.call(apply.nextScalarCall());
  EXPECT_DOUBLE_EQ(9, predVal(apply));
  apply.finishScalar();
}

// A model of another mining function fails to open with its message.
TEST_F(ApplyFunctions, wrongMiningFunctionIsReported) {
  const std::string model = storedModel(linearPmml());
  const std::string rec = record(1);
  QRXUdfCall call(dallEntry("udf_applyClassifMdlF"));
  row(call, &model, &rec);
  EXPECT_TRUE(call.isNull(0));
  EXPECT_EQ(0, std::strncmp(call.message(), "E 8902", 6)) << call.message();
  EXPECT_EQ(nullptr, qrxApplyContextOf(&call.scratchpad()));
  call.finishScalar();
}

// --- the cache functions ------------------------------------------------------

struct CacheCalls {
  QRXUdfCall open{dallEntry("udf_openRegressModelF")};
  QRXUdfCall close{dallEntry("udf_closeModelF")};
  QRXUdfCall closeAll{dallEntry("stp_closeAllModelsF")};

  explicit CacheCalls(const char* user) {
    for (QRXUdfCall* c : {&open, &close, &closeAll}) c->setDbinfo("DB", user, 1208, 1208);
  }
  // The model id, or -1 for NULL.
  int64_t openModel(const std::string& model, const char* alias, int pinned) {
    open.setText(0, model.data(), model.size());
    if (alias != nullptr)
      open.setText(1, alias, std::strlen(alias));
    else
      open.setNull(1);
    open.setInteger(2, pinned);
    open.call();
    return open.isNull(0) ? -1 : open.integer(0);
  }
  int64_t closeModel(int64_t id) {
    close.setInteger(0, id);
    close.call();
    return close.integer(0);
  }
  void closeAllModels(int all) {
    closeAll.setInteger(0, all);
    closeAll.call();
  }
};

int32_t cachedCount() {
  int32_t n = 0;
  delete[] QRXModelCache::getModelCache()->getCacheIds(n, 0);
  return n;
}

TEST(ModelIds, packTheProcessAndUnpackOnlyThere) {
  const int64_t id = cacheId2modelId(5);
  EXPECT_EQ(5, modelId2cacheId(id));
  EXPECT_EQ(-1, qrxUnpackModelId(id, static_cast<int32_t>(getpid()) + 1));
  EXPECT_EQ(static_cast<int64_t>(0x0001000200030004LL), qrxPackModelId(0x00010003, 0x00020004));
  EXPECT_EQ(0x00010003, qrxUnpackModelId(0x0001000200030004LL, 0x00020004));
}

TEST(ModelIds, lastAccessTextShowsMicrosecondsZeroPadded) {
  const std::string text = qrxLastAccessText(1000000000.005);
  ASSERT_EQ(26u, text.size()) << text;
  EXPECT_EQ(".005000", text.substr(19)) << text;
}

TEST_F(ApplyFunctions, openCloseAndTheirRefusals) {
  const std::string model = storedModel(linearPmml());
  CacheCalls alice("ALICE");
  const int64_t id = alice.openModel(model, "a1", 1);
  ASSERT_GE(id, 0) << alice.open.message();
  // The same model unpinned again: refused without a message.
  EXPECT_EQ(-1, alice.openModel(model, nullptr, 0));
  EXPECT_STREQ("00000", alice.open.sqlState());
  // Another model pinned under a used alias: 8941 with the alias.
  const std::string other = storedModel(linearPmml("other"));
  EXPECT_EQ(-1, alice.openModel(other, "a1", 1));
  EXPECT_STREQ("38M01", alice.open.sqlState());
  EXPECT_EQ(0, std::strncmp(alice.open.message(), "E 8941", 6)) << alice.open.message();
  EXPECT_NE(nullptr, std::strstr(alice.open.message(), "a1"));
  EXPECT_EQ(1, cachedCount());

  // An id of another process and an unknown id close nothing.
  EXPECT_EQ(0, alice.closeModel(qrxPackModelId(modelId2cacheId(id), getpid() + 1)));
  EXPECT_EQ(0, alice.closeModel(cacheId2modelId(123456)));
  // Only the owner closes a model opened under an alias; the refusal says
  // why with a warning that names the alias.
  CacheCalls bob("BOB");
  EXPECT_EQ(0, bob.closeModel(id));
  EXPECT_STREQ("01HM0", bob.close.sqlState());
  EXPECT_EQ(0, std::strncmp(bob.close.message(), "W 8942", 6)) << bob.close.message();
  EXPECT_NE(nullptr, std::strstr(bob.close.message(), "a1")) << bob.close.message();
  bob.closeAllModels(1);
  EXPECT_STREQ("01HM0", bob.closeAll.sqlState());
  EXPECT_EQ(0, std::strncmp(bob.closeAll.message(), "W 8942", 6)) << bob.closeAll.message();
  EXPECT_EQ(1, cachedCount());
  EXPECT_EQ(1, alice.closeModel(id));
  EXPECT_EQ(0, cachedCount());
  alice.close.setNull(0);
  alice.close.call();
  EXPECT_TRUE(alice.close.isNull(0));
}

TEST_F(ApplyFunctions, closeAllKeepsPinnedModelsUnlessAsked) {
  CacheCalls alice("ALICE");
  ASSERT_GE(alice.openModel(storedModel(linearPmml("p")), "p", 1), 0);
  ASSERT_GE(alice.openModel(storedModel(linearPmml("u")), nullptr, 0), 0);
  alice.closeAll.setNull(0);
  alice.closeAll.call();
  EXPECT_EQ(1, cachedCount());
  alice.closeAllModels(0);
  EXPECT_EQ(1, cachedCount());
  alice.closeAllModels(1);
  EXPECT_EQ(0, cachedCount());
}

// Closing a model that a statement is using lets the statement go on.
TEST_F(ApplyFunctions, closedModelServesItsRunningStatement) {
  const std::string model = storedModel(linearPmml());
  const std::string rec = record(3);
  QRXUdfCall apply(dallEntry("udf_applyRegressMdlF"));
  row(apply, &model, &rec);
  CacheCalls alice("ALICE");
  int32_t n = 0;
  int32_t* ids = QRXModelCache::getModelCache()->getCacheIds(n, 0);
  ASSERT_EQ(1, n);
  EXPECT_EQ(1, alice.closeModel(cacheId2modelId(ids[0])));
  delete[] ids;
  row(apply, &model, &rec);
  EXPECT_DOUBLE_EQ(7, predVal(apply));
  apply.finishScalar();
}

TEST_F(ApplyFunctions, listOfOpenModels) {
  QRXUdfCall list(dallEntry("udf_getOpenModelsF"));
  list.setDbinfo("DB", "ALICE", 1208, 1208);
  list.call(SQLUDF_TF_FIRST);
  list.call(SQLUDF_TF_OPEN);
  list.call(SQLUDF_TF_FETCH);
  EXPECT_STREQ("02000", list.sqlState());
  list.call(SQLUDF_TF_CLOSE);
  list.call(SQLUDF_TF_FINAL);

  CacheCalls alice("ALICE");
  const int64_t id = alice.openModel(storedModel(linearPmml("listed")), "L", 1);
  QRXUdfCall list2(dallEntry("udf_getOpenModelsF"));
  list2.call(SQLUDF_TF_FIRST);
  list2.call(SQLUDF_TF_OPEN);
  list2.call(SQLUDF_TF_FETCH);
  ASSERT_STREQ("00000", list2.sqlState());
  EXPECT_EQ(id, list2.integer(0));
  EXPECT_EQ("listed", list2.text(1));
  EXPECT_EQ("L", list2.text(2));
  EXPECT_EQ("ALICE", list2.text(3));
  EXPECT_EQ(26u, list2.text(4).size());
  EXPECT_EQ(1, list2.integer(5));
  EXPECT_GT(list2.integer(6), 0);
  EXPECT_EQ(0, list2.integer(7));
  list2.call(SQLUDF_TF_FETCH);
  EXPECT_STREQ("02000", list2.sqlState());
  list2.call(SQLUDF_TF_FINAL);

  // Fetch and final without a first call find no rows and free nothing.
  QRXUdfCall list3(dallEntry("udf_getOpenModelsF"));
  list3.call(SQLUDF_TF_FETCH);
  EXPECT_STREQ("02000", list3.sqlState());
  list3.call(SQLUDF_TF_FINAL);
}

}  // namespace

namespace {

// The hosts hand over the model and the record where they keep them: the
// view form scores a record that is not zero-terminated (only its length
// counts) and one that is, and two models met in turn keep one task each.
// A result text that the result specification lets grow beyond the result area
// arrives cut to the area, where a character begins; one within the area
// arrives whole. The class stands at byte 9, after "<ClassId>".
TEST_F(ApplyFunctions, resultTextsBeyondTheAreaAreCutWhereACharacterBegins) {
  const std::string spec = "<ClassId/><MaxResLen>4000</MaxResLen>";
  const std::string rec = "<row><column name=\"age\">20</column></row>";
  const std::string e = "\xc3\xa9";
  struct Case {
    std::string label;
    std::string expected;  // the text's beginning; whole when it ends in "</ClassId>"
  } cases[] = {
      {std::string(1900, 'x'), "<ClassId>" + std::string(1900, 'x') + "</ClassId>"},
      // The two bytes of the e-acute stand at 2047 and 2048: it is left out.
      {std::string(2038, 'x') + e + "yy", "<ClassId>" + std::string(2038, 'x')},
      // They stand at 2048 and 2049: the cut falls before it.
      {std::string(2039, 'x') + e + "yy", "<ClassId>" + std::string(2039, 'x')},
      {std::string(2100, 'x'), "<ClassId>" + std::string(2039, 'x')},
  };
  for (const Case& c : cases) {
    // The class "yes" renamed to the long label throughout.
    std::string pmml = inspect::treePmml("long", c.label);
    pmml.insert(pmml.find("<DataDictionary>"), "<Header copyright=\"test\"/>");
    for (size_t at = pmml.find("\"yes\""); at != std::string::npos;
         at = pmml.find("\"yes\"", at + c.label.size()))
      pmml.replace(at + 1, 3, c.label);
    const std::string model = storedModel(pmml);
    ASSERT_FALSE(model.empty());
    QRXUdfCall call(dallEntry("udf_applyClassifMdlwSpecU"));
    ASSERT_TRUE(call.setText(0, model.data(), model.size()));
    ASSERT_TRUE(call.setText(1, rec.data(), rec.size()));
    ASSERT_TRUE(call.setText(2, spec.data(), spec.size()));
    call.call(call.nextScalarCall());
    ASSERT_NE(call.sqlStateClass(), QRXSqlStateClass::ERROR) << call.message();
    ASSERT_FALSE(call.isNull(0));
    const std::string text = call.text(0);
    const bool whole = c.expected.size() >= 10 &&
                       c.expected.compare(c.expected.size() - 10, 10, "</ClassId>") == 0;
    if (whole) {
      EXPECT_EQ(text.compare(0, c.expected.size(), c.expected), 0) << c.label.size();
    } else {
      EXPECT_EQ(text, c.expected) << c.label.size();
    }
    EXPECT_LE(text.size(), size_t{2048}) << "the result area";
    call.finishScalar();
  }
}

TEST_F(ApplyFunctions, viewsOfTheHostsBytesScoreAsCopiesDo) {
  traceAll();
  const std::string first = storedModel(linearPmml("lin"));
  const std::string second = storedModel(linearPmml("lin2"));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  const std::string rec = record(3);
  const std::string followed = rec + "<column name=\"x\">100</column>";
  QRXUdfCall call(dallEntry("udf_applyRegressMdlF"));
  for (int r = 0; r < 6; ++r) {
    const std::string& model = r % 3 == 2 ? second : first;
    ASSERT_TRUE(call.setView(0, model.data(), model.size(), false));
    ASSERT_TRUE(r % 2 == 0 ? call.setView(1, followed.data(), rec.size(), false)
                           : call.setView(1, rec.c_str(), rec.size(), true));
    call.call(call.nextScalarCall());
    ASSERT_EQ(call.sqlStateClass(), QRXSqlStateClass::SUCCESS) << call.message();
    EXPECT_DOUBLE_EQ(7, predVal(call)) << r;
  }
  ASSERT_TRUE(call.finishScalar());
  EXPECT_EQ(2, LinearKernel::opens.load());
  EXPECT_EQ(2, traceCount(qrxudf::kTrcNewCacheId));
}

}  // namespace
