/*
 * Checks how a scoring task carries a record to a kernel and brings the result text back, and how
 * tasks hold and release the opened models they score with. The kernel used here echoes its
 * categorical input, so the result shows which value reached it. A task expects a model with a use
 * already reserved and gives that use back when it is deleted; use counts and the number of live
 * kernels make this visible. Later tests hand tasks to a context, which finds them by model header
 * or by name and reports messages into the caller's buffers.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXContextObject.h"
#include "QRXModelOpen.h"
#include "QRXNumericField.h"
#include "QRXScoringResult.h"
#include "QRXScoringTask.h"
#include "QRXScoringTypes.h"
#include "scoring_test_support.h"

using namespace qrxscoring;

namespace {

// A kernel over one categorical field "x" and one numeric field "n" that
// predicts the value of x and notes whether n held a valid value.
class EchoKernel : public QRXClaScoringKernel {
 public:
  // The count goes up here and down in the destructor, so a test can tell whether the kernel of a
  // model has been deleted.
  EchoKernel() {
    built = 1;
    ++FakeKernel::alive;
  }
  // The array holds plain pointers to fields that open() allocated, so they are deleted one by
  // one. Without a call of open() the array may be null and there is nothing to delete.
  ~EchoKernel() override {
    for (int32_t i = 0; activeFields != nullptr && i < activeFields->size(); ++i)
      delete (*activeFields)[i];
    --FakeKernel::alive;
  }
  short open(QRXDMemData, QRXLangContext*) override {
    // The order is fixed: score() reads x at index 0 and n at index 1.
    activeFields = new QRXArray<QRXField*>(nullptr, 2);
    activeFields->addAsLast(new QRXCategoricalField("x", 0, QRX_FT_CATEGORICAL));
    activeFields->addAsLast(new QRXNumericField("n", 0, QRX_FT_CONTINUOUS));
    classLabels = {QRXString("a"), QRXString("b")};
    return 0;
  }
  // Takes no record itself: the values were put into the fields before the call. The cast relies
  // on being given a classification result, which is why the tests here score with classification
  // models.
  short score(QRXScoringResult* result) override {
    ++FakeKernel::scored;
    numericValid = (*activeFields)[1]->isValidValue() ? 1 : 0;
    QRXClaScoringResult* cla = static_cast<QRXClaScoringResult*>(result);
    // The reset comes before the class is set, so the text holds this record only.
    cla->resetText();
    const QRXString value = (*activeFields)[0]->getStringValue();
    cla->setPredClass(value.c_str());
    // A test sets this status to have a record scored and still reported with a warning.
    return FakeKernel::scoreStatus;
  }
  short close() override { return 0; }
  static QRXScoringKernel* make() { return new EchoKernel; }
  // Static, because the kernels are made by the factory and the tests have no pointer to them. It
  // is -1 until a first record is scored, then tells of the latest one.
  static int numericValid;
};
int EchoKernel::numericValid = -1;

class TaskTest : public ScoringTest {
 protected:
  void SetUp() override {
    // The base goes first, so that creators it may set cannot replace those set below.
    ScoringTest::SetUp();
    for (int k = QRX_KK_NONE + 1; k < QRX_KK_COUNT; ++k)
      QRXKernelFactory::setCreator(static_cast<QRX_KernelKind>(k), &EchoKernel::make);
  }
  // An opened model reserved once, as a front end hands it to a task.
  QRXOpenedModel* reserved(int32_t type, int id) {
    // The use is taken here because the task does not take one, although its end gives one back.
    QRXOpenedModel* m = open(type, id);
    m->incrementUseCount();
    return m;
  }
};

}  // namespace

TEST_F(TaskTest, typeWithoutResultFailsAndStillReleasesItsUse) {
  FakeModel stored(22, 1);
  short status = 0;
  QRXOpenedModel* m = new QRXOpenedModel(status, QRX_MF_ANY, stored, nullptr);
  ASSERT_EQ(22, m->getModelType());
  // Being cached keeps the model in existence when its last use is given back, so the use count
  // can still be read after the task is gone.
  m->setCached(1);
  m->incrementUseCount();
  // Created with new so that its destructor runs before the checks at the end; a task whose
  // constructor failed must still be deleted.
  QRXXMLScoringTask* task = new QRXXMLScoringTask(status, m, nullptr);
  EXPECT_EQ(-2, status);
  EXPECT_EQ(kMsgNoScoringResult, QRXMsg::getLastMessageNumber());
  delete task;
  EXPECT_EQ(0, m->getUseCount());
  // Nothing holds the model after this, so m is not touched again.
  EXPECT_EQ(1, m->setCached(0));
}

TEST_F(TaskTest, unreservedModelGivesMinusTwoWithoutMessage) {
  // Opened without a use being reserved, unlike the models from reserved().
  QRXOpenedModel* m = open(4, 1);
  m->setCached(1);
  // Earlier errors are put aside first, so the 0 expected below speaks for the constructor alone.
  QRXMsg::ignorePreviousError();
  short status = 0;
  QRXXMLScoringTask* task = new QRXXMLScoringTask(status, m, nullptr);
  EXPECT_EQ(-2, status);
  EXPECT_EQ(0, QRXMsg::worstExceptionCode());
  m->incrementUseCount();  // what the task's end gives back
  delete task;
  EXPECT_EQ(1, m->setCached(0));
}

TEST_F(TaskTest, xmlRecordsAreScoredUnderTheLockAndAFailureDoesNotStick) {
  QRXOpenedModel* m = reserved(4, 1);
  short status = -1;
  QRXXMLScoringTask task(status, m, nullptr);
  ASSERT_EQ(0, status);
  char* result = nullptr;
  // The row is an array because the fetch takes a pointer to non-const characters, which a string
  // literal does not convert to.
  char row[] = "<row><column name=\"x\">b</column><column name=\"n\">1.5</column></row>";
  EXPECT_EQ(0, task.scoring_fetch(row, &result));
  ASSERT_NE(nullptr, result);
  EXPECT_STREQ("<ClassId>b</ClassId>", result);
  EXPECT_EQ(1, EchoKernel::numericValid);

  // Failed fetches are checked by comparing the pointer itself, not the text behind it.
  char* kept = result;
  EXPECT_EQ(-2, task.scoring_fetch(nullptr, &result));
  EXPECT_EQ(kept, result) << "a failed fetch leaves the result pointer";
  char broken[] = "<row><column name=\"x\">b</column><junk";
  EXPECT_EQ(-2, task.scoring_fetch(broken, &result)) << "a malformed row fails";
  EXPECT_EQ(kept, result);
  // The first record left n valid, so the 0 expected afterwards also shows that a value does not
  // carry over from one record to the next.
  char next[] = "<row><column name=\"x\">a</column></row>";
  EXPECT_EQ(0, task.scoring_fetch(next, &result)) << "the lock and the feeder are usable again";
  EXPECT_STREQ("<ClassId>a</ClassId>", result);
  EXPECT_EQ(0, EchoKernel::numericValid) << "a missing column is no valid value";
}

// The positions of the texts in the trace, in order; npos for one that is
// missing or out of order.
std::vector<size_t> taskTracePlaces(const std::string& trace, std::vector<std::string> texts) {
  std::vector<size_t> places;
  size_t from = 0;
  for (const std::string& t : texts) {
    // The search goes on behind the last text found. Once one is missing, the start stays at npos
    // and the texts after it count as missing too: in "a b", the texts b, a give 2 and npos.
    const size_t at = from == std::string::npos ? std::string::npos : trace.find(t, from);
    places.push_back(at);
    from = at == std::string::npos ? at : at + t.size();
  }
  return places;
}

// At trace level ALL a record leaves its lines in order through the fetch;
// a row that cannot be read leaves the parse error, and its text at level
// BASIC, where a scored record leaves nothing.
TEST_F(TaskTest, aRecordLeavesItsTraceLinesInOrder) {
  const std::string good = "<row><column name=\"x\">b</column><column name=\"n\">2</column></row>";
  const std::string bad = "<row><column name=\"x\">b</column><junk";
  for (const char* level : {"4", "2"}) {
    traceTo(level);
    const size_t start = traceText().size();  // the file is appended to
    QRXOpenedModel* m = reserved(4, 1);
    short status = -1;
    QRXXMLScoringTask task(status, m, nullptr);
    ASSERT_EQ(0, status);
    // Both levels start from fresh copies, since the fetch is given writable text.
    std::string g = good, b = bad;
    char* result = nullptr;
    // The fetch works without a context here; status and result come back directly.
    EXPECT_EQ(0, qrxModelFetch(nullptr, &task, &g[0], &result));
    EXPECT_STREQ("<ClassId>b</ClassId>", result);
    const std::string scored = traceText().substr(start);
    EXPECT_EQ(-2, qrxModelFetch(nullptr, &task, &b[0], &result));
    const std::string trace = traceText();
    // What the good record wrote is skipped by its length, leaving only the lines of the failed
    // one.
    const std::string failed = trace.substr(start + scored.size());
    if (std::string(level) == "4") {
      const std::vector<size_t> good5 = taskTracePlaces(
          scored, {good + "\nScoringTask at @", "Model locked for 0 records",
                   "Record Scoring finished", "Model unlocked", "<ClassId>b</ClassId>"});
      // No npos among the places means that the five texts were all found, and in this order.
      EXPECT_EQ(0u, std::count(good5.begin(), good5.end(), std::string::npos)) << scored;
      const std::vector<size_t> bad4 = taskTracePlaces(
          failed, {bad + "\nScoringTask at @", "Model locked for 0 records",
                   "Error parsing record", "Model unlocked"});
      EXPECT_EQ(0u, std::count(bad4.begin(), bad4.end(), std::string::npos)) << failed;
      EXPECT_EQ(std::string::npos, failed.find("Record Scoring finished")) << failed;
    } else {
      EXPECT_EQ(std::string::npos, scored.find("<row>")) << scored;
      EXPECT_EQ(std::string::npos, scored.find("Model locked")) << scored;
      EXPECT_NE(std::string::npos, failed.find(bad)) << failed;
      EXPECT_EQ(std::string::npos, failed.find("Error parsing record")) << failed;
    }
  }
}

TEST_F(TaskTest, tasksOfTwoStatementsShareOneModel) {
  QRXOpenedModel* m = reserved(4, 1);
  // Two tasks will each give back a use, so a second one is reserved beside that of reserved().
  m->incrementUseCount();
  short s1 = -1, s2 = -1;
  QRXXMLScoringTask* first = new QRXXMLScoringTask(s1, m, nullptr);
  QRXXMLScoringTask* second = new QRXXMLScoringTask(s2, m, nullptr);
  ASSERT_EQ(0, s1);
  ASSERT_EQ(0, s2);
  char* result = nullptr;
  char row[] = "<row><column name=\"x\">a</column></row>";
  // The tick is only compared with earlier ticks and must not go back. The access time is compared
  // with the wall clock read before and after the fetch.
  double last = m->getLastAccessTick();
  for (int i = 0; i < 4; ++i) {
    const double before = QRXTimer::getSystemTime();
    // Even rounds use the first task and odd rounds the second, so both update the same model.
    EXPECT_EQ(0, (i % 2 ? first : second)->scoring_fetch(row, &result));
    const double after = QRXTimer::getSystemTime();
    EXPECT_GE(m->getLastAccessTick(), last);
    last = m->getLastAccessTick();
    // The wall time of the access, to the millisecond the wall clock gives.
    EXPECT_GE(m->getLastAccessTime(), before - 0.002);
    EXPECT_LE(m->getLastAccessTime(), after + 0.002);
  }
  delete first;
  EXPECT_EQ(1, m->getUseCount());
  delete second;  // the last use of an uncached model deletes it
  EXPECT_EQ(0, FakeKernel::alive.load());
}

TEST_F(TaskTest, argumentTaskMarksMissingRealsInvalid) {
  QRXOpenedModel* m = reserved(4, 1);
  short status = -1;
  QRXArgScoringTask task(status, m, nullptr);
  ASSERT_EQ(0, status);
  char a[] = "a";
  QRXArray<char*> texts(nullptr, 2);
  texts.addAsLast(a);
  QRXArray<double> reals(0.0, 2);
  // This is the smallest normal double. The task takes it as the mark of a missing value, not as a
  // number close to zero.
  reals.addAsLast(2.2250738585072014e-308);
  char* result = nullptr;
  EXPECT_EQ(0, task.scoring_fetch(&texts, &reals, &result));
  EXPECT_EQ(0, EchoKernel::numericValid) << "the missing-value marker is no valid 0.0";
  // The same arrays are used again with the value changed in place, so validity has to be set anew
  // for the second record.
  reals[0] = 4.0;
  EXPECT_EQ(0, task.scoring_fetch(&texts, &reals, &result));
  EXPECT_EQ(1, EchoKernel::numericValid);
}

TEST(RemoveRowTag, stripsTheRowElementOnly) {
  char wrapped[] = "<row>  <column name=\"x\">1</column>  </row>";
  char* text = wrapped;
  int32_t length = -1;
  // The text is moved inside the caller's buffer and the blanks next to the row tags go as well.
  // The end is given by the length, so the string is built from both.
  qrxRemoveRowTag(&text, &length);
  EXPECT_EQ("<column name=\"x\">1</column>", std::string(text, length));

  char bare[] = "<column name=\"x\">1</column>";
  text = bare;
  // Without a row element the pointer stays where it was, but the length is still filled in.
  qrxRemoveRowTag(&text, &length);
  EXPECT_EQ(bare, text);
  EXPECT_EQ(static_cast<int32_t>(std::strlen(bare)), length);

  char empty[] = "";
  text = empty;
  // For an empty text neither output is written: the 7 has to survive.
  length = 7;
  qrxRemoveRowTag(&text, &length);
  EXPECT_EQ(empty, text);
  EXPECT_EQ(7, length);
}

TEST_F(TaskTest, oneStatementOverManyRecordsCreatesOneTask) {
  char sqlState[8] = "";
  char message[80] = "";
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  // Created with new so that the statement can end before the kernels are counted.
  QRXContextObject* context = new QRXContextObject(sqlState, message);
  ASSERT_EQ(0, context->initErrorAndTrace("DM_applyClasModel", 1208, nullptr));
  FakeModel stored(4, 3);
  int tasks = 0;
  for (int record = 0; record < 5; ++record) {
    const signed char* header = stored.header.data();
    // Only the first of the five records finds no task under the header; the others take the one
    // stored then.
    QRXScoringTask* task = context->getScoringTask(header);
    if (task == nullptr) {
      QRXModelCache* cache = QRXModelCache::getModelCache();
      QRXOpenedModel* model = cache->reserveOpenedModel(header);
      if (model == nullptr) {
        short status = 0;
        model = qrxModelOpen(status, context, stored, QRX_MF_CLASSIFICATION, nullptr);
        ASSERT_NE(nullptr, model);
        // A model just opened has its use taken before it goes into the cache, so that the task
        // made below has one to give back.
        model->incrementUseCount();
        cache->addCacheElement(model, "m", "", "", 0, 1);
      }
      short status = 0;
      QRXXMLScoringTask* created = new QRXXMLScoringTask(status, model, nullptr);
      ASSERT_EQ(0, context->generateKernelMessage(status, 0));
      // From here the context owns the task, which the test never deletes itself.
      context->addScoringTask(header, created);
      task = created;
      ++tasks;
    }
    char row[] = "<row><column name=\"x\">a</column><column name=\"n\">1</column></row>";
    char* result = nullptr;
    EXPECT_EQ(0, qrxModelFetch(context, task->castXML(), row, &result));
    EXPECT_STREQ("<ClassId>a</ClassId>", result);
  }
  EXPECT_EQ(1, tasks);
  EXPECT_EQ(1, static_cast<int>(context->getScoringTaskMap().size()));
  delete context;
  EXPECT_EQ(1, FakeKernel::alive.load()) << "the cached model outlives the statement";
}

TEST_F(TaskTest, openWithTheWrongFunctionReportsIntoTheBuffers) {
  // The context reports into these buffers, so they are declared before it and outlive it.
  char sqlState[8] = "";
  char message[80] = "";
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  QRXContextObject context(sqlState, message);
  ASSERT_EQ(0, context.initErrorAndTrace("DM_applyRegModel", 1208, nullptr));
  // The stored model is of type 10 and the open asks for a prediction model, so it fails with a
  // null model, status -2 and message 8903.
  FakeModel stored(10, 1);
  short status = 0;
  EXPECT_EQ(nullptr, qrxModelOpen(status, &context, stored, QRX_MF_PREDICTION, nullptr));
  EXPECT_EQ(-2, status);
  EXPECT_STREQ("38M01", sqlState);
  EXPECT_NE(nullptr, std::strstr(message, "8903")) << message;
}

TEST_F(TaskTest, scoringWarningIsReportedOncePerStatement) {
  char sqlState[8] = "";
  char message[80] = "";
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  QRXContextObject context(sqlState, message);
  ASSERT_EQ(0, context.initErrorAndTrace("DM_applyClasModel", 1208, nullptr));
  QRXOpenedModel* m = reserved(4, 1);
  short status = 0;
  QRXXMLScoringTask* task = new QRXXMLScoringTask(status, m, nullptr);
  context.addScoringTask(QRXString("alias"), task);
  FakeKernel::scoreStatus = 1;
  char row[] = "<row><column name=\"x\">a</column><column name=\"n\">1</column></row>";
  char* result = nullptr;
  // The kernel only returns a status, so the warning that goes with it is raised by hand before
  // the first fetch.
  QRXMsg::exception(QRX_SEV_WARNING, QRX_SCORING, 8917);
  EXPECT_EQ(1, qrxModelFetch(&context, task, row, &result));
  EXPECT_STREQ("01HM0", sqlState);
  // Emptied so that the second fetch can be seen to leave it alone. The kernel still returns 1
  // then, but the fetch gives 0 because the warning has been reported.
  sqlState[0] = '\0';
  EXPECT_EQ(0, qrxModelFetch(&context, task, row, &result));
  EXPECT_STREQ("", sqlState);
  EXPECT_EQ(task, context.getScoringTask(QRXString("alias")));
}

TEST_F(TaskTest, tasksOfModelsMetInTurnAreFoundByTheirOwnHeaders) {
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  QRXContextObject context(nullptr, nullptr);
  // Two of the headers get a task; the third never does and must not be found, whichever task was
  // met last.
  FakeModel first(4, 1), second(4, 2), third(4, 3);
  short status = 0;
  QRXScoringTask* a = new QRXXMLScoringTask(status, reserved(4, 1), nullptr);
  QRXScoringTask* b = new QRXXMLScoringTask(status, reserved(4, 2), nullptr);
  context.addScoringTask(first.header.data(), a);
  context.addScoringTask(second.header.data(), b);
  // The last one met is compared in place; the others are looked up.
  for (int round = 0; round < 3; ++round) {
    // Asked for twice in a row: the first call has to change over from b, and the second meets the
    // task found last.
    EXPECT_EQ(a, context.getScoringTask(first.header.data()));
    EXPECT_EQ(a, context.getScoringTask(first.header.data()));
    EXPECT_EQ(b, context.getScoringTask(second.header.data()));
    EXPECT_EQ(nullptr, context.getScoringTask(third.header.data()));
  }
  // The first 13 bytes of a known header must not pass for the whole of it.
  std::vector<signed char> cut(first.header.begin(), first.header.begin() + 13);
  EXPECT_EQ(nullptr, context.getScoringTask(cut.data(), static_cast<int32_t>(cut.size())));
  // Names: the last one by its bytes, the others looked up.
  context.addScoringTask(QRXString("one"), a);
  context.addScoringTask(QRXString("two"), b);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(b, context.getScoringTask("two"));
    EXPECT_EQ(a, context.getScoringTask("one"));
    EXPECT_EQ(a, context.getScoringTask("one"));
    // One name is shorter than "one" and the other longer, so a comparison over the common bytes
    // alone would find a task for both.
    EXPECT_EQ(nullptr, context.getScoringTask("on"));
    EXPECT_EQ(nullptr, context.getScoringTask("one "));
  }
  context.removeAllScoringTasks();
  EXPECT_EQ(nullptr, context.getScoringTask(second.header.data()));
  EXPECT_EQ(nullptr, context.getScoringTask(first.header.data()));
  EXPECT_EQ(nullptr, context.getScoringTask("one"));
}

// A statement that meets more models than the context keeps releases the
// task used least recently: its model goes when nothing else holds it. A
// task found again counts as used; one stored under a header and a name is
// one task.
TEST_F(TaskTest, contextReleasesTheLeastRecentlyUsedTaskBeyondItsBound) {
  const int n = QRXContextObject::kMaxTasks;
  QRXContextObject context(nullptr, nullptr);
  std::vector<std::vector<signed char>> headers;
  for (int i = 0; i < n; ++i) {
    headers.push_back(makeHeader(i + 1));
    short status = 0;
    context.addScoringTask(headers.back().data(),
                           new QRXXMLScoringTask(status, reserved(4, i + 1), nullptr));
  }
  // This does two things: looking task 1 up makes it the most recent, and the alias gives it a
  // second key. The count below stays at n because tasks are counted and not keys.
  context.addScoringTask(QRXString("alias"), context.getScoringTask(headers[1].data()));
  EXPECT_EQ(n, context.getScoringTaskCount());
  EXPECT_EQ(n, FakeKernel::alive.load());
  // From the oldest on, the order is now 2, 3, up to n - 1, then 1, then 0, so task 2 is the next
  // to go.
  ASSERT_NE(nullptr, context.getScoringTask(headers[0].data()));  // now the most recent

  headers.push_back(makeHeader(n + 1));
  short status = 0;
  context.addScoringTask(headers.back().data(),
                         new QRXXMLScoringTask(status, reserved(4, n + 1), nullptr));
  EXPECT_EQ(n, context.getScoringTaskCount());
  // One kernel came and one went: releasing the task also ended its model, which nothing else
  // held.
  EXPECT_EQ(n, FakeKernel::alive.load());
  EXPECT_NE(nullptr, context.getScoringTask(headers[0].data()));
  EXPECT_EQ(nullptr, context.getScoringTask(headers[2].data()));  // the least recent went

  // Naming it by the alias made task 1 recent: it goes after the 13 tasks
  // behind it, under the header and the alias as one.
  for (int i = n + 1; i < 2 * n - 1; ++i) {
    // Looks into the map directly, because getScoringTask would count as a use and keep task 1
    // from ever becoming the oldest. Tasks 3 to n - 1 go first, which takes n - 3 additions; the
    // loop makes n - 2, so task 1 is still there at each check and goes with the last addition.
    EXPECT_EQ(context.getScoringTaskMap().find(QRXModelHeaderKey(headers[1].data())) !=
                  context.getScoringTaskMap().end(),
              true)
        << i;
    headers.push_back(makeHeader(i + 1));
    context.addScoringTask(headers.back().data(),
                           new QRXXMLScoringTask(status, reserved(4, i + 1), nullptr));
  }
  EXPECT_EQ(nullptr, context.getScoringTask(QRXString("alias")));
  EXPECT_EQ(nullptr, context.getScoringTask(headers[1].data()));
  EXPECT_EQ(n, context.getScoringTaskCount());
  context.removeAllScoringTasks();
  EXPECT_EQ(0, FakeKernel::alive.load());
}
