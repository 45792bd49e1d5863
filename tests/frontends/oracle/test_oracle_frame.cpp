// The Oracle call frame through the test runtime: the first call of a
// statement and the logoff trigger, context objects per statement, OCI
// statuses raised as Oracle errors, DM_memoryFree, national-language
// settings, large objects, numbers and the set-up script.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelCache.h"
#include "QRXModelOpen.h"
#include "QRXOciFake.h"
#include "QRXOpenedModel.h"
#include "QRXOracleDataSpec.h"
#include "QRXOracleEntries.h"
#include "QRXOracleFrame.h"

namespace {

using qrxoci::Op;

// The tests compare this and the next statement character by character with the session's log, so
// a change to the SQL in the frame has to be made here too.
const char* const kTriggerSql =
    "SELECT COUNT(*) FROM USER_TRIGGERS WHERE TRIGGER_NAME = 'QRX_LOGOFF_TRIGGER'";
const char* const kFreeSql = "BEGIN DBMS_SESSION.FREE_UNUSED_USER_MEMORY; END;";

class OracleFrame : public ::testing::Test {
 protected:
  // The session key is tested first because a test may have freed the context itself or never made
  // one, and freeing with nothing there raises an error of its own.
  void TearDown() override {
    // The session ends as Oracle ends it: the logoff trigger runs.
    if (session.contextValue(qrxoracle::kSessionKey) != nullptr) session.endSession(memoryFree);
  }

  // One call: the handles, then body(context, handles).
  template <class Body>
  void call(Body&& body) {
    OCIExtProcContext* context = session.beginCall();
    // The handles are fetched anew for each call and handed to the body, which must not keep them
    // beyond it.
    ocictx h;
    ASSERT_EQ(0, getOCIHandles(context, &h));
    // A failed ASSERT in a body leaves only that lambda, so endCall still runs.
    body(context, h);
    session.endCall();
  }

  // Checks on the way that each error was raised under 29400; the returned texts carry the
  // individual codes.
  std::vector<std::string> raisedTexts() const {
    std::vector<std::string> out;
    for (const qrxoci::Raised& r : session.raised) {
      EXPECT_EQ(29400, r.number);
      out.push_back(r.text);
    }
    return out;
  }

  // The framework builds a new fixture for each test, so settings, failures and logs of this
  // session do not reach the next test.
  qrxoci::Session session;
};

// A session without the logoff trigger is told at its first call; the call
// still gets its context object.
TEST_F(OracleFrame, firstCallWithoutTheTriggerRaises20501) {
  // This is the count the trigger query will find.
  session.triggerCount = 0;
  call([&](OCIExtProcContext* context, ocictx& h) {
    QRXContextObject* object = nullptr;
    EXPECT_EQ(1, checkFirstCall(context, &h, &object));
    EXPECT_NE(nullptr, object);
  });
  EXPECT_EQ(std::vector<std::string>{"ORA-20501: qrxmx.DM_initialize must be called first"},
            raisedTexts());
  // Only the trigger query ran: memory is not released at the first statement of a session.
  EXPECT_EQ(std::vector<std::string>{kTriggerSql}, session.statementLog);
}

// Stands in for the real release of a locator: it frees nothing and only counts its calls. The
// count outlives a test, so it is set to 0 before use.
int freedLocators = 0;
void countFreedLocator(void*) { ++freedLocators; }

// Each statement gets a fresh context object at its first call; later calls
// of the statement find it; models stay cached while the locators they kept
// for earlier statements go.
TEST_F(OracleFrame, eachStatementStartsWithAFreshContextObject) {
  // Declared outside the calls because the second call must be given this very object again.
  QRXContextObject* first = nullptr;
  call([&](OCIExtProcContext* context, ocictx& h) {
    ASSERT_EQ(1, checkFirstCall(context, &h, &first));
    EXPECT_EQ(qrxoracle::kStatementKey[0], '8');
    EXPECT_EQ(13, session.contextDuration(qrxoracle::kStatementKey));
    EXPECT_EQ(6, session.contextDuration(qrxoracle::kSessionKey));
  });
  call([&](OCIExtProcContext* context, ocictx& h) {
    QRXContextObject* again = nullptr;
    // 0 means that the statement already had its object; 1 means that this call made a new one.
    EXPECT_EQ(0, checkFirstCall(context, &h, &again));
    EXPECT_EQ(first, again);
  });
  EXPECT_EQ(std::vector<std::string>{kTriggerSql}, session.statementLog);

  // A cached model that keeps a locator of this statement.
  const std::string pmml =
      "<?xml version=\"1.0\"?><PMML version=\"2.1\"><Header copyright=\"t\"/><DataDictionary>"
      "<DataField name=\"x\" optype=\"continuous\"/><DataField name=\"y\" optype=\"continuous\"/>"
      "</DataDictionary><RegressionModel functionName=\"regression\" targetFieldName=\"y\">"
      "<MiningSchema><MiningField name=\"x\"/><MiningField name=\"y\" usageType=\"predicted\"/>"
      "</MiningSchema><RegressionTable intercept=\"1\"/></RegressionModel></PMML>";
  short status = 0;
  ASSERT_EQ(0, first->initErrorAndTrace("test", 1208, nullptr));
  QRXHeadedModel stored(status, QRX_CALL_ORACLE, QRXString("test"), QRXString::getDefaultLocale(),
                        QRXString("1208"), reinterpret_cast<const unsigned char*>(pmml.data()),
                        static_cast<int32_t>(pmml.size()), 1);
  // A positive status would be a warning and may pass; only a negative one means that the model is
  // unusable.
  ASSERT_GE(status, 0);
  OCILobLocator* locator = session.newLob(true, "model");
  QRXOpenedModel* opened = qrxModelOpen(status, first, stored, QRX_MF_ANY, locator);
  ASSERT_NE(nullptr, opened);
  // The use count is held while the model goes into the cache and is given back below, so nobody
  // is using the model when the next statement starts.
  opened->incrementUseCount();
  const int32_t id = QRXModelCache::getModelCache()->addCacheElement(
      opened, QRXString("m"), QRXString(), QRXString("u"), 0, 100);
  // The function in force before is kept and put back after the call, or later tests would count
  // locators instead of freeing them.
  const QRXOpenedModel::LocatorFree before = QRXOpenedModel::setLocatorFree(countFreedLocator);
  freedLocators = 0;
  opened->decrementUseCount();

  // The session stays the same and only the statement changes, which is why checkFirstCall answers
  // 1 again below.
  session.nextStatement();
  call([&](OCIExtProcContext* context, ocictx& h) {
    QRXContextObject* second = nullptr;
    EXPECT_EQ(1, checkFirstCall(context, &h, &second));
    EXPECT_NE(nullptr, second);
    // The session key must follow to the new object; it would otherwise still point to the object
    // of the ended statement.
    EXPECT_EQ(second, session.contextValue(qrxoracle::kSessionKey));
  });
  QRXOpenedModel::setLocatorFree(before);
  // The model itself is still in the cache, so opened may be used here: its locator was released
  // once and its pointer cleared, which keeps it from being released again.
  EXPECT_EQ(1, freedLocators);
  EXPECT_EQ(nullptr, opened->getLocator());
  int32_t cached = 0;
  // The call writes the number of ids to cached and hands over the array, which is deleted here.
  // The first id is read only when there is one.
  int32_t* ids = QRXModelCache::getModelCache()->getCacheIds(cached, 0);
  EXPECT_EQ(1, cached);
  if (cached == 1) {
    EXPECT_EQ(id, ids[0]);
  }
  delete[] ids;
  // The trigger query runs once in a session. The first call of the second statement does not
  // repeat it but releases unused memory.
  EXPECT_EQ((std::vector<std::string>{kTriggerSql, kFreeSql}), session.statementLog);
  EXPECT_TRUE(session.raised.empty());
  // The cache is reached through a static member and outlives the test, so it is emptied here;
  // opened must not be used after this.
  QRXModelCache::getModelCache()->clearCache(1);
}

// DM_memoryFree, called through the table as Oracle calls it, ends the
// session's context; a second call finds nothing to free.
TEST_F(OracleFrame, memoryFreeTwiceRaises20500) {
  call([&](OCIExtProcContext* context, ocictx& h) {
    QRXContextObject* object = nullptr;
    ASSERT_EQ(1, checkFirstCall(context, &h, &object));
  });
  // The function is taken from the table instead of being called by name, so this also checks that
  // the first row leads to it.
  int32_t n = 0;
  const QRXOraEntry* rows = qrxoallEntryTable(&n);
  ASSERT_LE(1, n);
  ASSERT_STREQ("DM_memoryFree", rows[0].sqlName);
  // The first round frees the context and raises nothing; the second finds none and raises 20500,
  // so exactly one text is expected.
  for (int i = 0; i < 2; ++i) {
    OCIExtProcContext* context = session.beginCall();
    qrxoci::invokeWords(rows[0].function, {reinterpret_cast<intptr_t>(context)});
    session.endCall();
  }
  // With the key cleared, TearDown does not free a second time.
  EXPECT_EQ(nullptr, session.contextValue(qrxoracle::kSessionKey));
  EXPECT_EQ(std::vector<std::string>{"ORA-20500: There is no memory to be freed"}, raisedTexts());
  EXPECT_EQ(kFreeSql, session.statementLog.back());
}

// OCI statuses: success raises nothing; an error raises the OCI text
// itself; the others their message number with the last message.
TEST_F(OracleFrame, ociStatusesBecomeOracleErrors) {
  // The order of the two rounds matters: both use one session, and the object made in the second
  // would still be there for a round without one.
  for (bool withObject : {false, true}) {
    SCOPED_TRACE(withObject ? "session object" : "temporary object");
    session.raised.clear();
    if (withObject) {
      call([&](OCIExtProcContext* context, ocictx& h) {
        QRXContextObject* object = nullptr;
        ASSERT_EQ(1, checkFirstCall(context, &h, &object));
        ASSERT_EQ(0, object->initErrorAndTrace("DM_test", 1208, nullptr));
      });
    }
    call([&](OCIExtProcContext* context, ocictx& h) {
      EXPECT_EQ(0, isError(context, &h, OCI_SUCCESS, "DM_test"));
      // Success with information counts as success, so this must neither raise nor answer 1.
      EXPECT_EQ(0, isError(context, &h, OCI_SUCCESS_WITH_INFO, "DM_test"));
      EXPECT_TRUE(session.raised.empty());
      EXPECT_EQ(1, isError(context, &h, OCI_ERROR, "DM_test"));
      EXPECT_EQ(1, isError(context, &h, OCI_NEED_DATA, "DM_test"));
      EXPECT_EQ(1, isError(context, &h, OCI_INVALID_HANDLE, "DM_test"));
      EXPECT_EQ(1, isError(context, &h, OCI_NO_DATA, "DM_test"));
    });
    const std::vector<std::string> texts = raisedTexts();
    // Four failing statuses give four texts in the order of the calls; the size is asserted first
    // because the texts are then read by index.
    ASSERT_EQ(4u, texts.size());
    // For OCI_ERROR the text is the one OCI supplies, whole and with no message number put before
    // it.
    EXPECT_EQ(session.errorText, texts[0]);
    EXPECT_EQ(0u, texts[1].find("ORA-08851: ")) << texts[1];
    EXPECT_EQ(0u, texts[2].find("ORA-08852: ")) << texts[2];
    EXPECT_EQ(0u, texts[3].find("ORA-08853: ")) << texts[3];
    EXPECT_NE(std::string::npos, texts[3].find("8853")) << texts[3];
    // OCI_NO_DATA has the value 100, so the text must name the status as well as the message
    // number.
    EXPECT_NE(std::string::npos, texts[3].find("100")) << texts[3];
  }
}

// A failing step of the trigger query is raised and answers its step's
// number.
TEST_F(OracleFrame, triggerQueryStepsFail) {
  // Each step has its own negative answer. A round gets past the steps before its own: -3, for
  // example, means that the allocation and the prepare went through. Even a failure to free the
  // handle, after the count is known, makes the whole query fail with -5.
  const struct {
    Op op;
    int expected;
  } steps[] = {{Op::HANDLE_ALLOC, -1}, {Op::PREPARE, -2}, {Op::DEFINE, -3}, {Op::EXECUTE, -4},
               {Op::HANDLE_FREE, -5}};
  for (const auto& s : steps) {
    session.raised.clear();
    session.fail(s.op, OCI_INVALID_HANDLE);
    call([&](OCIExtProcContext* context, ocictx& h) {
      EXPECT_EQ(s.expected, checkLogoffTrigger(context, &h));
    });
    // A failing step raises one error and no more, and the text is the one for an invalid handle
    // whichever step it was.
    ASSERT_EQ(1u, session.raised.size()) << s.expected;
    EXPECT_EQ(0u, session.raised[0].text.find("ORA-08852: "));
  }
  session.clearFailures();
  // With nothing failing the answer is 1, the trigger is there; being positive, it cannot be taken
  // for the number of a failed step.
  call([&](OCIExtProcContext* context, ocictx& h) { EXPECT_EQ(1, checkLogoffTrigger(context, &h)); });
}

// Every character set of the table gives its code page, which the kernel
// can convert; anything else (also in other case) gives 437.
TEST_F(OracleFrame, characterSetsMapToCodePagesThatOpen) {
  // The last two rows are names the mapping does not know. They give the same 437 as US7ASCII, so
  // a caller cannot tell an unknown character set from that one by the code page.
  const struct {
    const char* name;
    int codePage;
  } sets[] = {{"US7ASCII", 437},       {"UTF8", 1208},          {"AL32UTF8", 1208},
              {"WE8ISO8859P1", 819},   {"EE8ISO8859P2", 912},   {"SE8ISO8859P3", 913},
              {"NEE8ISO8859P4", 914},  {"CL8ISO8859P5", 915},   {"AR8ISO8859P6", 1089},
              {"EL8ISO8859P7", 4909},  {"IW8ISO8859P8", 916},   {"WE8ISO8859P9", 920},
              {"WE8ISO8859P15", 923},  {"EE8MSWIN1250", 5346},  {"CL8MSWIN1251", 5347},
              {"WE8MSWIN1252", 5348},  {"EL8MSWIN1253", 5349},  {"TR8MSWIN1254", 5350},
              {"IW8MSWIN1255", 5351},  {"AR8MSWIN1256", 5352},  {"BLT8MSWIN1257", 5353},
              {"VN8MSWIN1258", 5354},  {"JA16EUC", 33722},      {"JA16SJIS", 943},
              {"ZHT16BIG5", 950},      {"ZHT16MSWIN950", 1370}, {"ZHT32EUC", 1383},
              {"ZHS16CGB231280", 1386}, {"ZHS32GB18030", 1392}, {"KO16KSC5601", 949},
              {"KO16MSWIN949", 1363},  {"utf8", 437},           {"EBCDIC", 437}};
  for (const auto& c : sets) {
    session.characterSet = c.name;
    call([&](OCIExtProcContext*, ocictx& h) {
      int codePage = 0;
      EXPECT_EQ(0, getOracleCodepage(&h, &codePage));
      EXPECT_EQ(c.codePage, codePage) << c.name;
      // A page that no converter can be made for would otherwise show up only later, when a text
      // is converted.
      UConverter* conv = QRXString::createConverter(codePage);
      EXPECT_NE(nullptr, conv) << c.name << " " << codePage;
      if (conv != nullptr) QRXString::deleteConverter(conv);
    });
  }
  session.fail(Op::NLS_CHARACTER_SET, OCI_ERROR);
  call([&](OCIExtProcContext*, ocictx& h) {
    int codePage = 0;
    EXPECT_EQ(OCI_ERROR, getOracleCodepage(&h, &codePage));
    // The status is answered, yet the code page is set all the same: 437 has replaced the 0 from
    // above.
    EXPECT_EQ(437, codePage);
  });
}

// Language and territory map independently; a failing query keeps what was
// found and is answered.
TEST_F(OracleFrame, languageAndTerritoryBecomeTheDefaultLocale) {
  // An unknown language gives en and an unknown territory US, each without touching the other
  // half: XX with SWITZERLAND is en_CH, S with NOWHERE is sv_US.
  const struct {
    const char* language;
    const char* territory;
    const char* locale;
  } cases[] = {{"D", "AUSTRIA", "de_AT"}, {"PTB", "BRAZIL", "pt_BR"}, {"XX", "SWITZERLAND", "en_CH"},
               {"GB", "UNITED KINGDOM", "en_GB"}, {"ZHT", "TAIWAN", "zh_TW"}, {"S", "NOWHERE", "sv_US"},
               {"KO", "KOREA", "ko_KR"}, {"N", "NORWAY", "nb_NO"}};
  for (const auto& c : cases) {
    session.language = c.language;
    session.territory = c.territory;
    call([&](OCIExtProcContext*, ocictx& h) {
      QRXLocale* locale = nullptr;
      EXPECT_EQ(0, setOracleLocaleAsDefault(&h, &locale));
      ASSERT_NE(nullptr, locale);
      // The name is read from the default locale and not from the returned pointer, because
      // setting the default is the effect being tested.
      EXPECT_EQ(std::string(c.locale), std::string(QRXString::getDefaultLocale().getLocale().getName())) << c.language;
    });
  }
  session.language = "F";
  session.territory = "FRANCE";
  session.fail(Op::NLS_TERRITORY, OCI_ERROR);
  call([&](OCIExtProcContext*, ocictx& h) {
    QRXLocale* locale = nullptr;
    EXPECT_EQ(OCI_ERROR, setOracleLocaleAsDefault(&h, &locale));
    // The language had been found before the territory failed, so fr stays and only the territory
    // falls back to US.
    EXPECT_EQ(std::string("fr_US"), std::string(QRXString::getDefaultLocale().getLocale().getName()));
  });
}

// Large objects: read whole or a prefix, empty ones terminated, failures
// answered; temporary results written; locators compared.
TEST_F(OracleFrame, largeObjectsAreReadAndWritten) {
  call([&](OCIExtProcContext*, ocictx& h) {
    char* buffer = nullptr;
    long length = 0;
    OCILobLocator* empty = session.newLob(false, "");
    // With 2 as the last argument, two zero bytes must follow the data. An empty object therefore
    // still gives a buffer, which the caller deletes.
    EXPECT_EQ(0, qrxGetLob(&h, empty, &buffer, &length, 2));
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0, length);
    EXPECT_EQ(0, buffer[0]);
    EXPECT_EQ(0, buffer[1]);
    delete[] buffer;

    const std::string hundred(100, 'b');
    OCILobLocator* blob = session.newLob(true, hundred);
    // The length goes in as the most to read and comes out as what was read: 160 gives the 100
    // bytes there are, 10 gives the first 10.
    length = 160;
    EXPECT_EQ(0, qrxGetLob(&h, blob, &buffer, &length, 1));
    EXPECT_EQ(100, length);
    EXPECT_EQ(hundred, std::string(buffer, static_cast<size_t>(length)));
    delete[] buffer;
    length = 10;
    EXPECT_EQ(0, qrxGetLob(&h, blob, &buffer, &length, 1));
    EXPECT_EQ(10, length);
    // A prefix is terminated too, so the buffer has room for at least 11 bytes.
    EXPECT_EQ(0, buffer[10]);
    delete[] buffer;

    // The pointer still holds the address deleted above. A failing read has to set it to null, or
    // a caller that deletes it afterwards would free the block twice.
    session.fail(Op::LOB_LENGTH, OCI_ERROR);
    length = 0;
    EXPECT_EQ(OCI_ERROR, qrxGetLob(&h, blob, &buffer, &length, 1));
    EXPECT_EQ(nullptr, buffer);
    EXPECT_EQ(0, length);
    session.fail(Op::LOB_READ, OCI_ERROR);
    EXPECT_EQ(OCI_ERROR, qrxGetLob(&h, blob, &buffer, &length, 1));
    EXPECT_EQ(nullptr, buffer);

    OCILobLocator* made = nullptr;
    ASSERT_EQ(0, qrxCreateLob(&h, &made, 1));
    EXPECT_TRUE(session.lobIsTemporary(made));
    char data[] = "stored model";
    // Twelve bytes are the text without its closing zero, and they must go out in a single write.
    const int writes = session.lobWrites;
    EXPECT_EQ(0, qrxWriteLob(&h, made, data, 12));
    EXPECT_EQ(writes + 1, session.lobWrites);
    EXPECT_EQ("stored model", session.lobBytes(made));
    session.fail(Op::LOB_CREATE, OCI_ERROR);
    OCILobLocator* failed = nullptr;
    EXPECT_EQ(OCI_ERROR, qrxCreateLob(&h, &failed, 1));

    // Two null locators do not count as equal, and neither do two whose comparison fails, as
    // below. The answer 1 thus always means that OCI compared them and found them the same.
    EXPECT_EQ(0, isEqualLocator(&h, nullptr, nullptr));
    EXPECT_EQ(1, isEqualLocator(&h, blob, blob));
    EXPECT_EQ(0, isEqualLocator(&h, blob, empty));
    session.fail(Op::LOB_EQUAL, OCI_ERROR);
    EXPECT_EQ(0, isEqualLocator(&h, blob, blob));
  });
  // These helpers only answer the OCI status; raising it is left to their caller.
  EXPECT_TRUE(session.raised.empty());
}

// Number results live in call memory: a negative status gives zero without
// raising; a failed conversion is raised and answered with -2.
TEST_F(OracleFrame, numberResultsLiveInCallMemory) {
  // The call is opened and closed by hand here so that its memory can be counted before and after
  // endCall.
  OCIExtProcContext* context = session.beginCall();
  ocictx h;
  ASSERT_EQ(0, getOCIHandles(context, &h));
  short status = 0;
  OCINumber* n = createOCINumberFromDouble(context, h.errhp, status, 2.5);
  double v = 0;
  OCINumberToReal(h.errhp, n, sizeof v, &v);
  EXPECT_EQ(2.5, v);
  EXPECT_EQ(0, status);
  status = 0;
  n = createOCINumberFromInt(context, h.errhp, status, -7);
  OCINumberToReal(h.errhp, n, sizeof v, &v);
  EXPECT_EQ(-7, v);
  // A status that is already negative must come back unchanged, and the number is 0 instead of the
  // 5 passed in, so an earlier error is not hidden by a result.
  status = -2;
  n = createOCINumberFromInt(context, h.errhp, status, 5);
  OCINumberToReal(h.errhp, n, sizeof v, &v);
  EXPECT_EQ(0, v);
  EXPECT_EQ(-2, status);
  EXPECT_TRUE(session.raised.empty());
  session.fail(Op::NUMBER_FROM_REAL, OCI_NO_DATA);
  status = 0;
  createOCINumberFromDouble(context, h.errhp, status, 1);
  EXPECT_EQ(-2, status);
  EXPECT_EQ(1u, session.raised.size());
  // One block for each of the four numbers: 2.5, -7, the zero and the one whose conversion failed.
  EXPECT_EQ(4u, session.callMemoryBlocks());
  session.endCall();
  EXPECT_EQ(0u, session.callMemoryBlocks());
}

// Raising: codes as given or as five digits; an object's code only when
// there is one; the last message cut to the buffer.
TEST_F(OracleFrame, raisingFormsTheOracleText) {
  call([&](OCIExtProcContext* context, ocictx&) {
    raiseSQLException(context, "20101", "text");
    // The number is filled up to five digits, so 8920 becomes 08920, while a code given as text is
    // used as it is.
    raiseSQLException(context, 8920, "out");
    QRXContextObject empty(nullptr, nullptr);
    // The object has no error to report, so nothing is raised and only two texts are expected.
    raiseSQLException(context, &empty);
  });
  EXPECT_EQ((std::vector<std::string>{"ORA-20101: text", "ORA-08920: out"}), raisedTexts());
}

// A procedure as Oracle calls one: context, a VARCHAR2 argument with its
// indicator and length, the result's indicator and length out, the result
// in call memory.
char* oracleEcho(OCIExtProcContext* context, char* text, short indText, int lengthText,
                 short* indResult, int* lengthResult) {
  // The indicator alone decides: the test passes the same valid text pointer in both rounds. The
  // result length is left untouched, since it has no meaning for a NULL result.
  if (indText < 0) {
    *indResult = -1;
    return nullptr;
  }
  // One byte more for the terminator. The block belongs to the call, so nobody deletes it.
  char* out = static_cast<char*>(ociepacm(context, static_cast<size_t>(lengthText) + 1));
  // Reversing the text shows that the result was really made here and is not the argument handed
  // back: "abc" becomes "cba".
  for (int i = 0; i < lengthText; ++i) out[i] = static_cast<char>(text[lengthText - 1 - i]);
  out[lengthText] = '\0';
  *indResult = 0;
  *lengthResult = lengthText;
  return out;
}

TEST_F(OracleFrame, harnessCallsWithIndicatorsAndLengths) {
  char text[] = "abc";
  for (short indicator : {short(0), short(-1)}) {
    short indResult = 7;
    int lengthResult = 0;
    OCIExtProcContext* context = session.beginCall();
    // Pointers, indicator and length all travel as words of one size, and the result comes back as
    // such a word, to be cast to its real type.
    const intptr_t result = qrxoci::invokeWords(
        reinterpret_cast<void (*)()>(&oracleEcho),
        {reinterpret_cast<intptr_t>(context), reinterpret_cast<intptr_t>(text), indicator, 3,
         reinterpret_cast<intptr_t>(&indResult), reinterpret_cast<intptr_t>(&lengthResult)});
    if (indicator == 0) {
      EXPECT_EQ(0, indResult);
      EXPECT_EQ(3, lengthResult);
      // Has to be read before endCall, which releases the block that the result lies in.
      EXPECT_STREQ("cba", reinterpret_cast<const char*>(result));
      EXPECT_EQ(1u, session.callMemoryBlocks());
    } else {
      EXPECT_EQ(-1, indResult);
      EXPECT_EQ(0, result);
    }
    session.endCall();
    EXPECT_EQ(0u, session.callMemoryBlocks());
  }
}

// The set-up script written from the table.
TEST_F(OracleFrame, setupScriptEqualsItsGoldenFile) {
  QRXOraLibrary all{"qrxoall", "/opt/velmora/lib/libqrxoall.so", nullptr, 0};
  // The table function fills in the count through the pointer, so the library has to exist before
  // its rows can be set.
  all.rows = qrxoallEntryTable(&all.count);
  QRXOraLibrary ox{"qrxox", "/opt/velmora/lib/libqrxox.so", nullptr, 0};
  ox.rows = qrxoxEntryTable(&ox.count);
  std::ifstream in(std::string(QRX_ORACLE_TEST_DIR) + "/qrx_setup.sql");
  std::ostringstream golden;
  // A golden file that cannot be opened leaves this text empty, and the comparison then fails
  // against the script. A change to the tables, the library paths or their order changes the
  // script and needs the file brought up to date.
  golden << in.rdbuf();
  EXPECT_EQ(golden.str(), qrxOracleSetupScript({all, ox}));
}

}  // namespace
