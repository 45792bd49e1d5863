/*
 * Checks QRXUdfCall, which binds inputs, calls an entry point in SQL parameter style and gives
 * back results, indicators and SQL state. The tests describe small probe functions by a
 * QRXUdfEntry, set the inputs, make the call and read the outputs. The probes encode what they
 * received in their numeric result and keep the address they were given in a global, so a test can
 * tell a copy from the host's own bytes. The shared probes also log their call types and count
 * their live states, which the fixture resets and checks.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXUdfCall.h"
#include "test_udf_probe.h"

namespace {

// A probe over one large object by value: 1000 + its length through the
// copy form, 2000 + its length (+ 0.5 when terminated) through the view
// form, which also keeps the address it was given.
const char* gViewData = nullptr;

// The parameters follow the entry's declaration: input, result, their indicators, then four
// character areas. There is no scratchpad, call type or database information because lobEntry
// declares 0, false and false for them.
void probeLob(sqludf_lob* lob, double* result, int16_t* indLob, int16_t* indResult, char*, char*,
              char*, char*) {
  *indResult = *indLob < 0 ? -1 : 0;
  // For a null input the result stays unwritten and only the indicator tells, so a test must ask
  // isNull before it reads the value.
  if (*indLob >= 0) *result = 1000 + lob->length;
}

// Same order as probeLob, with a QRXLobView in place of the sqludf_lob. Ten terminated bytes give
// 2000 + 10 + 0.5 = 2010.5, while the copy form would give 1010.
void probeLobView(const QRXLobView* lob, double* result, int16_t* indLob, int16_t* indResult,
                  char*, char*, char*, char*) {
  *indResult = *indLob < 0 ? -1 : 0;
  if (*indLob < 0) return;
  gViewData = lob->data;
  *result = 2000 + lob->length + (lob->terminated ? 0.5 : 0);
}

const QRXUdfParam kLobIn[] = {{"MODEL", QRXSqlType::BLOB, 16}};
const QRXUdfParam kLobOut[] = {{"VALUE", QRXSqlType::DOUBLE, 0}};

// Both variants share the copy form; only viewFunction differs, so the results show which of the
// two forms was called.
QRXUdfEntry lobEntry(bool withView) {
  QRXUdfEntry e{"qrx_probe_lob", "probeLob", reinterpret_cast<QRXUdfFunction>(&probeLob),
                QRXRoutineKind::SCALAR, kLobIn, 1, kLobOut, 1, -1, 0, false, false};
  if (withView) e.viewFunction = reinterpret_cast<QRXUdfFunction>(&probeLobView);
  return e;
}

// A paired text (two indicators), a document (two) and a number (one):
// indicators 0-1, 2-3 and 4, the result's at 5.
const QRXUdfParam kIndicatorIn[] = {{"A", QRXSqlType::VARCHAR, 8},
                                    {"D", QRXSqlType::DOCUMENT, 16},
                                    {"N", QRXSqlType::INTEGER, 0}};

QRXUdfEntry indicatorEntry() {
  // probeLob only fills the place of the entry point here. Its parameter list does not fit these
  // three inputs, so a test may set inputs and read indicators with this entry but must not make a
  // call.
  return QRXUdfEntry{"qrx_probe_ind", "probeInd", reinterpret_cast<QRXUdfFunction>(&probeLob),
                     QRXRoutineKind::SCALAR, kIndicatorIn, 3, kLobOut, 1, 0, 0, false, false};
}

// The probes' call log and state count are shared by the whole process. The log is cleared before
// each test, and a test that starts a probe with a state must also send its final call, or the
// count is not 0 in TearDown.
class UdfCall : public ::testing::Test {
 protected:
  void SetUp() override { probeCallTypes().clear(); }
  void TearDown() override { EXPECT_EQ(probeLiveStates(), 0); }
};

TEST_F(UdfCall, scalarSequenceKeepsTheScratchpadUntilTheFinalCall) {
  QRXUdfCall call(kProbeScalar);
  call.setDbinfo("DB", "ALICE", 819, 1208);
  EXPECT_EQ(call.scratchpad().length, 64);
  ASSERT_TRUE(call.setText(0, "x", 1));
  ASSERT_TRUE(call.setInteger(1, 5));
  // nextScalarCall gives the first call and then normal calls. The probe counts its calls in the
  // state behind the scratchpad, so the results 1, 2, 3 show that the same scratchpad came back
  // for every row.
  for (int row = 1; row <= 3; ++row) {
    call.call(call.nextScalarCall());
    EXPECT_EQ(call.real(0), row);
  }
  EXPECT_TRUE(call.finishScalar());
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-1, 0, 0, 1}));

  QRXUdfCall idle(kProbeScalar);
  EXPECT_FALSE(idle.finishScalar());  // no call, no final call
}

TEST_F(UdfCall, inputsAreRefusedBeyondTheirDeclaredKind) {
  QRXUdfCall call(kProbeScalar);
  EXPECT_TRUE(call.setText(0, "0123456789", 10));
  EXPECT_FALSE(call.setText(0, "0123456789a", 11));
  // The limit of an INTEGER input is exact: INT32_MAX fits and one more is refused, not wrapped.
  EXPECT_TRUE(call.setInteger(1, INT32_MAX));
  EXPECT_FALSE(call.setInteger(1, int64_t{INT32_MAX} + 1));
}

TEST_F(UdfCall, databaseInformationAndStatesReachTheEntryPoint) {
  QRXUdfCall call(kProbeScalar);
  call.setDbinfo("DB", "ALICE", 819, 1208);
  call.setText(0, "authid", 6);
  call.setInteger(1, 1);
  call.call(SQLUDF_FIRST_CALL);
  // For the text "authid" the probe returns the length of the authorization id plus 1000 times
  // codepg[2]: "ALICE" has 5 characters, so the result is 1208005.
  EXPECT_EQ(call.real(0), 5 + 1208 * 1000.0);

  struct Case {
    const char* text;
    const char* state;
    QRXSqlStateClass cls;
  } cases[] = {{"ok", "00000", QRXSqlStateClass::SUCCESS},
               {"warn", "01HM0", QRXSqlStateClass::WARNING},
               {"fail", "38M01", QRXSqlStateClass::ERROR}};
  // The probe writes a state only for "warn" and "fail", so the "00000" of the first case comes
  // from the call object itself.
  for (const Case& c : cases) {
    call.setText(0, c.text, std::strlen(c.text));
    call.call(SQLUDF_NORMAL_CALL);
    EXPECT_STREQ(call.sqlState(), c.state);
    EXPECT_EQ(call.sqlStateClass(), c.cls);
  }
  // The scalar probe has no text that gives "02000", so this class is checked directly.
  EXPECT_EQ(qrxClassifySqlState("02000"), QRXSqlStateClass::NO_DATA);
  // Lets the probe free its state; without it TearDown would find one alive.
  call.finishScalar();
}

TEST_F(UdfCall, tableSequenceEndsItsRowsWithNoData) {
  QRXUdfCall call(kProbeTable);
  call.setInteger(0, 2);
  call.call(SQLUDF_TF_FIRST);
  call.call(SQLUDF_TF_OPEN);
  std::vector<std::string> rows;
  for (;;) {
    call.call(SQLUDF_TF_FETCH);
    // The state is tested before the columns are read, because the probe returns without writing
    // them when its rows are used up.
    if (call.sqlStateClass() == QRXSqlStateClass::NO_DATA) break;
    rows.push_back(std::to_string(call.integer(0)) + ":" + call.text(1));
  }
  call.call(SQLUDF_TF_CLOSE);
  call.call(SQLUDF_TF_FINAL);
  EXPECT_EQ(rows, (std::vector<std::string>{"0:row 0", "1:row 1"}));
  // Two rows take three fetches, hence three zeros: the last one only reports the end.
  EXPECT_EQ(probeCallTypes(), (std::vector<int32_t>{-2, -1, 0, 0, 0, 1, 2}));
}

}  // namespace

TEST_F(UdfCall, aViewHandsTheHostsBytesToTheViewFormWithoutACopy) {
  const QRXUdfEntry viewing = lobEntry(true);
  QRXUdfCall call(viewing);
  const char host[] = "0123456789";
  // One call object takes all cases in turn, so each must replace what the one before it set. The
  // third case uses setText and reaches the copy form (1006) although the entry has a view form;
  // the last fills the declared capacity of 16 exactly.
  struct Case {
    bool view;
    size_t length;
    bool terminated;
    double expected;
  } cases[] = {{true, 10, true, 2010.5}, {true, 4, false, 2004}, {false, 6, false, 1006},
               {true, 0, false, 2000.5}, {true, 16, false, 2016}};
  const char big[] = "0123456789abcdefg";
  for (const Case& c : cases) {
    gViewData = nullptr;
    const char* bytes = c.length > 10 ? big : host;
    ASSERT_TRUE(c.view ? call.setView(0, bytes, c.length, c.terminated)
                       : call.setText(0, bytes, c.length));
    call.call(call.nextScalarCall());
    EXPECT_EQ(call.real(0), c.expected) << c.length;
    // An empty view is left out: its length is checked, but not the address it carries.
    if (c.view && c.length > 0) {
      EXPECT_EQ(gViewData, bytes) << "the host's own bytes";
    }
  }
  EXPECT_FALSE(call.setView(0, big, 17, false)) << "beyond the declared capacity";
  call.setNull(0);
  call.call();
  EXPECT_TRUE(call.isNull(0));

  // Without a view form the bytes are copied for the entry point.
  const QRXUdfEntry plain = lobEntry(false);
  QRXUdfCall copied(plain);
  ASSERT_TRUE(copied.setView(0, host, 10, true));
  copied.call();
  EXPECT_EQ(copied.real(0), 1010);
}

TEST_F(UdfCall, eachInputSetsOnlyItsOwnIndicators) {
  const QRXUdfEntry e = indicatorEntry();
  QRXUdfCall call(e);
  // Reads all six indicators, so a change to a neighbour's shows as well. No call is made in this
  // test, so the result's indicator at 5 stays -1 throughout.
  auto indicators = [&call] {
    std::vector<int16_t> v;
    for (int32_t i = 0; i < 6; ++i) v.push_back(call.indicator(i));
    return v;
  };
  ASSERT_TRUE(call.setText(0, "ab", 2));
  call.setNull(1);
  ASSERT_TRUE(call.setInteger(2, 7));
  EXPECT_EQ(indicators(), (std::vector<int16_t>{0, 0, -1, -1, 0, -1}));
  // Turns every input around: those with a value become null and the null one gets a value, so
  // both changes are seen for the paired kinds.
  call.setNull(0);
  ASSERT_TRUE(call.setText(1, "<x/>", 4));
  call.setNull(2);
  EXPECT_EQ(indicators(), (std::vector<int16_t>{-1, -1, 0, 0, -1, -1}));
  ASSERT_TRUE(call.setView(1, "<y/>", 4, false));  // no view form: copied
  ASSERT_TRUE(call.setText(0, "c", 1));
  EXPECT_EQ(indicators(), (std::vector<int16_t>{0, 0, 0, 0, -1, -1}));
}

namespace {

// A probe over one text: 100 + its length, keeping the address it was given.
const char* gUcTextSeen = nullptr;

// Measures with strlen, so the text must be terminated whether it is the host's own or a copy.
void ucProbeText(char* text, double* result, int16_t* indText, int16_t* indResult, char*, char*,
                 char*, char*) {
  *indResult = *indText < 0 ? -1 : 0;
  if (*indText < 0) return;
  gUcTextSeen = text;
  *result = 100 + static_cast<double>(std::strlen(text));
}

const QRXUdfParam kUcTextIn[] = {{"TEXT", QRXSqlType::VARCHAR, 8}};

QRXUdfEntry ucTextEntry(bool inPlace) {
  QRXUdfEntry e{"qrx_probe_text", "ucProbeText", reinterpret_cast<QRXUdfFunction>(&ucProbeText),
                QRXRoutineKind::SCALAR, kUcTextIn, 1, kLobOut, 1, -1, 0, false, false};
  // Set after the aggregate initialization, which leaves it out. It alone decides whether a
  // terminated text may be handed over without a copy.
  e.textsInPlace = inPlace;
  return e;
}

}  // namespace

// Row after row: a terminated text in place, a copy, a null, a text beyond
// the capacity; an entry that does not read its texts in place gets copies.
TEST_F(UdfCall, aTerminatedTextReachesAnEntryThatReadsInPlaceWithoutACopy) {
  const QRXUdfEntry inPlace = ucTextEntry(true);
  QRXUdfCall call(inPlace);
  const char host[] = "abcdef";
  const char longer[] = "abcdefghi";
  // The order of the rows matters because they share one call object. Row two copies three bytes
  // after a text in place; were they written through the host's pointer, row three could not give
  // 106 again. The empty text after the null must clear the indicator, and the call must still
  // work after the refused nine bytes.
  struct Case {
    const char* bytes;  // null: a NULL input
    size_t length;
    bool terminated;  // set as a terminated text, else copied
    bool accepted;
    bool hostBytes;  // the entry point sees the host's own bytes
    double expected;  // -1: NULL
  } cases[] = {
      {host, 6, true, true, true, 106},     {host, 3, false, true, false, 103},
      {host, 6, true, true, true, 106},     {nullptr, 0, false, true, false, -1},
      {host, 0, false, true, false, 100},   {longer, 9, true, false, false, 0},
      {longer, 8, false, true, false, 108}, {host, 6, true, true, true, 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bytes != nullptr ? c.bytes : "(null)", c.length));
    gUcTextSeen = nullptr;
    bool set = true;
    if (c.bytes == nullptr)
      call.setNull(0);
    else
      set = c.terminated ? call.setTerminatedText(0, c.bytes, c.length)
                         : call.setText(0, c.bytes, c.length);
    EXPECT_EQ(set, c.accepted);
    // A refused text is not followed by a call; the next row sets the input anew.
    if (!set) continue;
    call.call(call.nextScalarCall());
    if (c.expected < 0) {
      EXPECT_TRUE(call.isNull(0));
      continue;
    }
    EXPECT_EQ(call.real(0), c.expected);
    if (c.hostBytes)
      EXPECT_EQ(gUcTextSeen, c.bytes);
    else
      EXPECT_NE(gUcTextSeen, c.bytes) << "a copy in the call's area";
  }

  const QRXUdfEntry copying = ucTextEntry(false);
  QRXUdfCall copied(copying);
  ASSERT_TRUE(copied.setTerminatedText(0, host, 6));
  copied.call();
  EXPECT_EQ(copied.real(0), 106);
  // The text was offered as terminated, but this entry does not read in place, so the address must
  // differ.
  EXPECT_NE(gUcTextSeen, host);
  EXPECT_FALSE(copied.setTerminatedText(0, longer, 9)) << "beyond the declared capacity";
}

// A host that has no bytes for an empty text (SQLite out of memory) passes
// an empty text, not a null pointer.
TEST_F(UdfCall, aTerminatedTextWithoutBytesIsTheEmptyText) {
  const QRXUdfEntry inPlace = ucTextEntry(true);
  QRXUdfCall call(inPlace);
  gUcTextSeen = nullptr;
  // Length 0 with a null pointer is a value, not a NULL: the indicator stays 0 and the probe,
  // which calls strlen, needs a real address.
  ASSERT_TRUE(call.setTerminatedText(0, nullptr, 0));
  call.call(call.nextScalarCall());
  ASSERT_FALSE(call.isNull(0));
  EXPECT_EQ(call.real(0), 100);
  ASSERT_NE(gUcTextSeen, nullptr);
  EXPECT_STREQ(gUcTextSeen, "");
}
