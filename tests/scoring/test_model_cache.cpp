/*
 * Drives the cache of opened models through its public calls: the size limit taken from the
 * environment, refusals, eviction, lookup by header or alias, and the address the cache publishes
 * in QRXMX_CACHE. The fixture replaces the cache's clock with gTick, so a test decides which entry
 * counts as oldest by choosing ticks. Models go in through add() or directly through
 * addCacheElement. After a successful add the cache owns the model, while use counts decide
 * whether it outlives its removal. The tests compare returned ids and codes with the number of
 * fake kernels still alive.
 */
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "QRXAddressRecord.h"
#include "scoring_test_support.h"

namespace {

// The clock is installed as a plain function, so the time it returns has to live at namespace
// scope.
double gTick = 0.0;
double testTick() { return gTick; }

class ModelCacheTest : public ScoringTest {
 protected:
  void SetUp() override {
    ScoringTest::SetUp();
    previous = QRXOpenedModel::setTickSource(&testTick);
    gTick = 100.0;
  }
  void TearDown() override {
    // The source that SetUp replaced is put back before the base teardown, so the test clock does
    // not leak into later tests.
    QRXOpenedModel::setTickSource(previous);
    ScoringTest::TearDown();
  }
  // Opens model id at tick t and offers it to the cache.
  int32_t add(int id, double t, int pinned = 0, const char* alias = "") {
    gTick = t;
    QRXOpenedModel* m = open(4, id);
    // An id of 0 or more means the cache has taken the model over. A negative code leaves it with
    // the caller, who has to delete it.
    const int32_t rc = cache()->addCacheElement(m, "m", alias, "owner", pinned, 100);
    if (rc < 0) delete m;  // refused and unused
    return rc;
  }
  QRXModelCache* cache() { return QRXModelCache::getModelCache(); }
  int32_t count() {
    int32_t n = 0;
    // The call returns an array that the caller frees and writes its length to n. Flag 0 counts
    // pinned entries as well, flag 1 leaves them out.
    delete[] cache()->getCacheIds(n, 0);
    return n;
  }
  QRXOpenedModel::TickSource previous = nullptr;
};

}  // namespace

TEST_F(ModelCacheTest, maximumComesFromTheEnvironment) {
  struct Case {
    const char* value;  // null: unset
    int32_t maximum;
    int valid;
  };
  // Text that is no number, or a negative one, gives the default 2 and valid 0. Zero is a valid
  // maximum, and blanks around a number are accepted.
  const Case cases[] = {{nullptr, 2, 0}, {"", 2, 0}, {"abc", 2, 0}, {"-1", 2, 0},
                        {"0", 0, 1},     {"5", 5, 1}, {" 3 ", 3, 1}};
  for (const Case& c : cases) {
    if (c.value)
      te.env.set("QRX_MX_MAX_OPEN_MODELS", c.value);
    else
      te.env.unset("QRX_MX_MAX_OPEN_MODELS");
    // Starts at a value that no case expects, so a call that fails to set it is noticed.
    int valid = -1;
    EXPECT_EQ(c.maximum, QRXModelCache::maximumEntries(valid)) << (c.value ? c.value : "unset");
    EXPECT_EQ(c.valid, valid) << (c.value ? c.value : "unset");
  }
}

TEST_F(ModelCacheTest, refusalsAreReturnCodes) {
  te.env.set("QRX_MX_MAX_OPEN_MODELS", "0");
  EXPECT_EQ(-1, add(1, 1));
  EXPECT_EQ(1, add(2, 2, 1));  // pinned models pass a maximum of 0
  // Two entries under a maximum of 3 leave a place free, so the refusals below come from the
  // header or the alias and not from lack of room.
  te.env.set("QRX_MX_MAX_OPEN_MODELS", "3");
  EXPECT_EQ(2, add(3, 3, 0, "sales"));
  EXPECT_EQ(-2, add(3, 4, 0, "other")) << "an equal unpinned header is cached";
  EXPECT_EQ(-3, add(4, 5, 0, "sales"));
  EXPECT_EQ(-3, add(5, 6, 1, "sales")) << "a pinned model shares an alias only with its equals";
  EXPECT_EQ(2, count());
}

TEST_F(ModelCacheTest, idsStartAtOneAndWrapToZero) {
  EXPECT_EQ(1, add(1, 1));
  EXPECT_EQ(2, add(2, 2));
  // Wrapping to 0 instead of overflowing keeps ids non-negative, and so distinct from the negative
  // refusal codes.
  EXPECT_EQ(0, QRXModelCache::nextCacheId(INT_MAX));
  EXPECT_EQ(1, QRXModelCache::nextCacheId(0));
}

TEST_F(ModelCacheTest, evictsTheOldestAccessAndOfEqualTimesTheHighestId) {
  const int32_t a = add(1, 10);
  const int32_t b = add(2, 20);
  // The cache holds two entries, so the third add has to evict one. Entry a, with tick 10, is
  // older than b with tick 20.
  add(3, 30);
  EXPECT_EQ(nullptr, cache()->extractTFInfo(a)) << "the oldest access goes";
  QRXModelInfoTF* kept = cache()->extractTFInfo(b);
  ASSERT_NE(nullptr, kept);
  delete kept;

  // Empties the cache so that c and d, both opened at tick 50, are the two candidates when the add
  // at tick 60 needs a place.
  cache()->clearCache(1);
  const int32_t c = add(4, 50);
  const int32_t d = add(5, 50);
  add(6, 60);
  QRXModelInfoTF* lower = cache()->extractTFInfo(c);
  EXPECT_NE(nullptr, lower);
  delete lower;
  EXPECT_EQ(nullptr, cache()->extractTFInfo(d));
}

TEST_F(ModelCacheTest, pinnedEntriesAreNeverEvicted) {
  add(1, 1, 1);
  add(2, 2, 1);
  add(3, 3, 1);
  EXPECT_EQ(3, count());
  // Three pinned entries already exceed the limit of two, and there is no unpinned one to evict,
  // so the new unpinned model is refused.
  EXPECT_EQ(-1, add(4, 4)) << "pinned entries fill the cache";
  int32_t n = 0;
  delete[] cache()->getCacheIds(n, 1);
  EXPECT_EQ(0, n);
}

TEST_F(ModelCacheTest, anEvictedModelInUseLivesUntilItsLastUse) {
  gTick = 1;
  QRXOpenedModel* m = open(4, 1);
  // The use is taken before the model enters the cache. Without it the eviction below would free
  // m, and the later calls on m would touch freed memory.
  m->incrementUseCount();  // a task's use
  ASSERT_EQ(1, cache()->addCacheElement(m, "m", "", "", 0, 1));
  add(2, 2);
  add(3, 3);  // evicts m
  // Three kernels live: the two cached models, and m, which is out of the cache but still in use.
  EXPECT_EQ(3, FakeKernel::alive.load());
  EXPECT_EQ(0, m->isCached());
  // This is the last use of a model that is no longer cached, so it frees m. The pointer must not
  // be used afterwards.
  EXPECT_EQ(0, m->decrementUseCount());
  EXPECT_EQ(2, FakeKernel::alive.load());
}

TEST_F(ModelCacheTest, reserveFindsByHeaderAndByAliasTheLeastUsed) {
  gTick = 1;
  QRXOpenedModel* first = open(4, 7);
  QRXOpenedModel* second = open(4, 7);
  // Both models have the same header and are pinned, which is what lets them share an alias. As
  // unpinned models the second would be refused.
  const int32_t id1 = cache()->addCacheElement(first, "m", "shared", "", 1, 1);
  const int32_t id2 = cache()->addCacheElement(second, "m", "shared", "", 1, 1);
  ASSERT_GT(id1, 0);
  ASSERT_GT(id2, 0);
  // Each reservation raises the use count of the model it picks, and a tie goes to the first. The
  // counts run 1/0, 1/1, 2/1 and, with the header lookup below, 2/2.
  EXPECT_EQ(first, cache()->reserveOpenedModel(QRXString("shared")));
  EXPECT_EQ(second, cache()->reserveOpenedModel(QRXString("shared")));
  EXPECT_EQ(id1, cache()->reserveModel(QRXString("shared")));
  const auto header = makeHeader(7);
  EXPECT_EQ(second, cache()->reserveOpenedModel(header.data()));
  EXPECT_EQ(2, first->getUseCount());
  EXPECT_EQ(2, second->getUseCount());
  EXPECT_EQ(first, cache()->getOpenedModel(id1));
  EXPECT_EQ(nullptr, cache()->reserveOpenedModel(QRXString("none")));
  const auto unknown = makeHeader(9);
  EXPECT_EQ(-1, cache()->reserveModel(unknown.data()));

  // The result is 1 for a model still in use, -1 for an id no longer cached and, at the end of the
  // test, 0 for an unused model.
  EXPECT_EQ(1, cache()->removeCacheElement(id1));
  EXPECT_EQ(-1, cache()->removeCacheElement(id1));
  EXPECT_EQ(id2, cache()->getCacheId(QRXString("shared")));
  for (int i = 0; i < 2; ++i) first->decrementUseCount();
  for (int i = 0; i < 2; ++i) second->decrementUseCount();
  EXPECT_EQ(nullptr, cache()->getOpenedModel(id2)) << "use count 0";
  EXPECT_EQ(0, cache()->removeCacheElement(id2));
}

// A model named so long that its header passes the 160 bytes a front end
// reads first is still found by its header alone.
TEST_F(ModelCacheTest, headersLongerThanTheFirstReadAreFoundWhole) {
  FakeModel model(4, 7);
  model.header = makeHeader(7, 200);
  short status = -9;
  QRXOpenedModel* m = new QRXOpenedModel(status, QRX_MF_ANY, model, nullptr);
  ASSERT_EQ(0, status);
  EXPECT_EQ(222, m->getHeaderKey().getLength());
  EXPECT_EQ(1, m->compareHeader(model.header.data()));
  auto other = makeHeader(7, 200);
  // Byte 200 lies inside the 222 byte key but beyond the first 160, so a comparison of the first
  // part alone would call the two headers equal.
  other[200] = 1;  // past the first 160 bytes
  EXPECT_EQ(0, m->compareHeader(other.data()));
  const int32_t id = cache()->addCacheElement(m, "m", "", "owner", 0, 100);
  ASSERT_GE(id, 0);
  EXPECT_EQ(id, cache()->getCacheId(model.header.data(), 0));
  EXPECT_EQ(-1, cache()->getCacheId(other.data(), 0));
  EXPECT_EQ(id, cache()->reserveModel(model.header.data()));
  EXPECT_EQ(1, m->getUseCount());
  EXPECT_EQ(-1, cache()->reserveModel(other.data()));
  m->decrementUseCount();
}

TEST_F(ModelCacheTest, clearCacheKeepsPinnedUnlessAllAreAsked) {
  add(1, 1, 1);
  add(2, 2);
  EXPECT_EQ(1, cache()->clearCache(0));
  EXPECT_EQ(1, count());
  EXPECT_EQ(1, cache()->clearCache(1));
  EXPECT_EQ(0, count());
}

TEST_F(ModelCacheTest, tableFunctionRowCopiesTheEntry) {
  const int32_t id = add(1, 1, 1, "alias");
  QRXModelInfoTF* row = cache()->extractTFInfo(id);
  ASSERT_NE(nullptr, row);
  EXPECT_EQ(id, row->cacheId);
  EXPECT_STREQ("alias", row->modelAlias.c_str());
  EXPECT_STREQ("owner", row->owner.c_str());
  EXPECT_EQ(1, row->pinned);
  EXPECT_EQ(100, row->pmmlSize);
  EXPECT_EQ(0, row->useCount);
  // The model was opened at tick 1, so a value above 1e9 cannot come from the test clock.
  EXPECT_GT(row->lastAccessTime, 1e9) << "wall-clock seconds";
  delete row;
}

TEST_F(ModelCacheTest, environmentValueIsTrustedOnlyForThisProcessAndItsOwnAddresses) {
  QRXModelCache* c = cache();
  const char* published = std::getenv("QRXMX_CACHE");
  ASSERT_NE(nullptr, published);
  // Copied at once, because the pointer from getenv may stop being valid when the environment
  // changes.
  const std::string text = published;
  EXPECT_EQ(std::to_string(getpid()) + ":", text.substr(0, text.find(':') + 1));
  EXPECT_EQ(16u, text.size() - text.find(':') - 1);
  EXPECT_EQ(c, QRXModelCache::string2pointer(QRXString(text.c_str())));
  EXPECT_EQ(c, QRXModelCache::string2pointer(QRXString((text + "FF").c_str())))
      << "digits after the sixteenth are not read";

  // Keeps the address and changes the process id alone, so the id is what causes the refusal.
  const std::string otherPid = std::to_string(getpid() + 1) + text.substr(text.find(':'));
  EXPECT_EQ(nullptr, QRXModelCache::string2pointer(QRXString(otherPid.c_str())));
  int local = 0;
  const QRXString foreign = QRXModelCache::pointer2string(&local);
  EXPECT_EQ(nullptr, QRXModelCache::string2pointer(foreign)) << "never issued";
  for (const char* bad : {"", "1", ":00", "12:0", "garbage"})
    EXPECT_EQ(nullptr, QRXModelCache::string2pointer(QRXString(bad))) << bad;

  // A second copy of the library finds the published cache.
  EXPECT_EQ(1, qrxIsIssuedAddress(c));
  QRXModelCache::destroyModelCache();
  // After the destroy, c serves as a bare address to look up and must not be dereferenced.
  EXPECT_EQ(0, qrxIsIssuedAddress(c));
}

TEST_F(ModelCacheTest, destroyWithoutCacheCreatesAndDeletesOne) {
  // Removes an existing cache first, so the traced call below starts without one.
  QRXModelCache::destroyModelCache();
  traceTo("ALL");
  QRXModelCache::destroyModelCache();
  EXPECT_EQ(nullptr, std::getenv("QRXMX_CACHE"));
  const std::string trace = traceText();
  const size_t created = trace.find("Creating QRXModelCache Object");
  const size_t deleted = trace.find("Deleting QRXModelCache Object");
  const size_t destroyed = trace.find("QRXModelCache + global Reference destroyed");
  // These must stop the test: npos is the largest size_t, so a missing text could otherwise
  // satisfy the order checks below.
  ASSERT_NE(std::string::npos, created) << trace;
  ASSERT_NE(std::string::npos, deleted) << trace;
  ASSERT_NE(std::string::npos, destroyed) << trace;
  EXPECT_LT(created, deleted);
  EXPECT_LT(deleted, destroyed);
  EXPECT_NE(std::string::npos, trace.find("Setting Environment Variable [QRXMX_CACHE=]")) << trace;
}

TEST_F(ModelCacheTest, destroyFreesUnusedModelsAndSparesUsedOnes) {
  gTick = 1;
  QRXOpenedModel* used = open(4, 1);
  used->incrementUseCount();
  cache()->addCacheElement(used, "u", "", "", 0, 1);
  add(2, 2);
  EXPECT_EQ(2, FakeKernel::alive.load());
  // The unused model is freed with the cache. The used one loses its cache entry but lives on
  // until its count drops to 0.
  QRXModelCache::destroyModelCache();
  EXPECT_EQ(1, FakeKernel::alive.load());
  EXPECT_EQ(0, used->decrementUseCount());
}

TEST_F(ModelCacheTest, addTracesItsVariables) {
  traceTo("ALL");
  te.env.set("QRX_MX_MAX_OPEN_MODELS", "abc");
  add(1, 1);
  const std::string trace = traceText();
  EXPECT_NE(std::string::npos,
            trace.find("addCacheElement variables: maxSize=2 addOK=1 ivPinnedCount=0 isvalid=0"))
      << trace;
}
