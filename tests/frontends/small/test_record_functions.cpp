// The record functions of qrxrec through the direct-call harness: every form
// with the argument list of its kind, the registration rows of the default
// forms, the room of value results and the large-object failures.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXLocatorRegistry.h"
#include "QRXUdfCall.h"
#include "QRXUdfEntry.h"
#include "QRXUdfFrame.h"
#include "qrxrec.h"

namespace {

using T = QRXSqlType;

enum class RecForm { LOCATOR, VALUE };

// One entry point: its symbol, body, kind, whether it takes a record, a number
// or a text, the function and specific names, the locator type it creates
// and its argument count.
struct RecCase {
  const char* symbol;
  QRXUdfFunction function;
  RecForm form;
  bool record;
  bool number;
  bool longTexts;
  int32_t locatorType;
  int32_t arguments;
};

#define REC_FN(f) reinterpret_cast<QRXUdfFunction>(&f)
const RecCase kRecCases[] = {
    {"udf_double2xml", REC_FN(udf_double2xml), RecForm::LOCATOR, true, true, false, 404, 10},
    {"udf_char2xml", REC_FN(udf_char2xml), RecForm::LOCATOR, true, false, false, 404, 10},
    {"udf_double2xmlNI", REC_FN(udf_double2xmlNI), RecForm::LOCATOR, false, true, false, 404, 8},
    {"udf_char2xmlNI", REC_FN(udf_char2xmlNI), RecForm::LOCATOR, false, false, false, 404, 8},
    {"udf_double2xml3", REC_FN(udf_double2xml3), RecForm::LOCATOR, true, true, true, 408, 12},
    {"udf_char2xml3", REC_FN(udf_char2xml3), RecForm::LOCATOR, true, false, false, 408, 10},
    {"udf_double2xml3NI", REC_FN(udf_double2xml3NI), RecForm::LOCATOR, false, true, false, 404, 8},
    {"udf_char2xml3NI", REC_FN(udf_char2xml3NI), RecForm::LOCATOR, false, false, false, 404, 8},
    {"udf_double2xmlF", REC_FN(udf_double2xmlF), RecForm::VALUE, true, true, false, 0, 10},
    {"udf_char2xmlF", REC_FN(udf_char2xmlF), RecForm::VALUE, true, false, false, 0, 10},
    {"udf_double2xmlFNI", REC_FN(udf_double2xmlFNI), RecForm::VALUE, false, true, false, 0, 8},
    {"udf_char2xmlFNI", REC_FN(udf_char2xmlFNI), RecForm::VALUE, false, false, false, 0, 8},
    {"udf_double2xml2", REC_FN(udf_double2xml2), RecForm::VALUE, true, true, false, 0, 10},
    {"udf_char2xml2", REC_FN(udf_char2xml2), RecForm::VALUE, true, false, true, 0, 12},
    {"udf_double2xml2NI", REC_FN(udf_double2xml2NI), RecForm::VALUE, false, true, false, 0, 8},
    {"udf_char2xml2NI", REC_FN(udf_char2xml2NI), RecForm::VALUE, false, false, false, 0, 8},
    {"udf_double2xml3F", REC_FN(udf_double2xml3F), RecForm::VALUE, true, true, false, 0, 10},
    {"udf_char2xml3F", REC_FN(udf_char2xml3F), RecForm::VALUE, true, false, true, 0, 12},
    {"udf_double2xml3NIF", REC_FN(udf_double2xml3NIF), RecForm::VALUE, false, true, false, 0, 8},
    {"udf_char2xml3NIF", REC_FN(udf_char2xml3NIF), RecForm::VALUE, false, false, false, 0, 8},
};

// A registration row for one case, with the result's room.
struct RecRow {
  RecRow(const RecCase& c, uint32_t room) {
    const T recordType = c.form == RecForm::LOCATOR ? T::CLOB_LOCATOR : T::CLOB;
    if (c.record) inputs.push_back({"RECORD", recordType, 1048576});
    inputs.push_back({"NAME", T::VARCHAR, 256});
    inputs.push_back({"VALUE", c.number ? T::DOUBLE : T::VARCHAR, 32672});
    result = {"RECORD", c.form == RecForm::LOCATOR ? T::CLOB_LOCATOR : T::CLOB, room};
    row = QRXUdfEntry{c.symbol, c.symbol, c.function, QRXRoutineKind::SCALAR, inputs.data(),
                      static_cast<int32_t>(inputs.size()), &result, 1, -1, 0, false, false};
    row.shortTexts = !c.longTexts;
  }
  std::vector<QRXUdfParam> inputs;
  QRXUdfParam result;
  QRXUdfEntry row;
};

class RecordFunctions : public ::testing::Test {
 protected:
  void TearDown() override {
    qrxlocators::clearFaults();
    for (sqludf_locator l : recordLocators) qrxlocators::release(l);
  }

  // Sets the inputs of a case: record (null when record is null), name,
  // value (null when both value texts are null).
  void setInputs(QRXUdfCall& call, const RecCase& c, const char* record, const char* name,
                 const double* number, const char* text) {
    int32_t i = 0;
    if (c.record) {
      if (record == nullptr) {
        call.setNull(i);
      } else if (c.form == RecForm::LOCATOR) {
        recordLocators.push_back(
            qrxlocators::registerObject(SQLUDF_LOCATOR_CLOB, record, std::strlen(record)));
        call.setLocator(i, recordLocators.back());
      } else {
        call.setText(i, record, std::strlen(record));
      }
      ++i;
    }
    if (name == nullptr)
      call.setNull(i);
    else
      call.setText(i, name, std::strlen(name));
    ++i;
    if (c.number && number != nullptr)
      call.setDouble(i, *number);
    else if (!c.number && text != nullptr)
      call.setText(i, text, std::strlen(text));
    else
      call.setNull(i);
  }

  // The result text of a call (its locator's object read and freed), or
  // "NULL".
  std::string resultOf(QRXUdfCall& call, const RecCase& c) {
    if (call.isNull(0)) return "NULL";
    if (c.form == RecForm::VALUE) return call.text(0);
    const sqludf_locator loc = call.locator(0);
    EXPECT_EQ(c.locatorType, qrxlocators::typeOf(loc)) << c.symbol;
    std::string out;
    EXPECT_TRUE(qrxlocators::readObject(loc, out)) << c.symbol;
    qrxlocators::release(loc);
    return out;
  }

  std::vector<sqludf_locator> recordLocators;
};

constexpr const char* kRecHead = "<column name=\"A\">1</column>";

// Every form appends one element to the record (the element alone without
// one): a number in 16 significant digits, a text escaped, a null value in
// the null form; a null name gives a null result.
TEST_F(RecordFunctions, everyFormAppendsOneColumnElement) {
  const double answer = 42;
  const double third = 1.0 / 3;
  for (const RecCase& c : kRecCases) {
    SCOPED_TRACE(c.symbol);
    const RecRow r(c, 1048576);
    EXPECT_EQ(c.arguments, r.row.argumentCount());
    const std::string head = c.record ? kRecHead : "";
    struct Given {
      const double* number;
      const char* text;
      std::string element;
    };
    const std::vector<Given> values = {
        {&answer, "42", "<column name=\"AGE\">42</column>"},
        {&third, "a&b<\"'>", c.number ? "<column name=\"AGE\">0.3333333333333333</column>"
                                      : "<column name=\"AGE\">a&amp;b&lt;&quot;&apos;&gt;</column>"},
        {nullptr, nullptr, "<column name=\"AGE\" null=\"true\"/>"},
    };
    for (const Given& g : values) {
      QRXUdfCall call(r.row);
      setInputs(call, c, c.record ? kRecHead : nullptr, "AGE", g.number, g.text);
      call.call();
      EXPECT_STREQ("00000", call.sqlState()) << call.message();
      EXPECT_EQ(head + g.element, resultOf(call, c));
    }
    QRXUdfCall unnamed(r.row);
    setInputs(unnamed, c, c.record ? kRecHead : nullptr, nullptr, &answer, "42");
    unnamed.call();
    EXPECT_TRUE(unnamed.isNull(0));
    if (c.record) {
      // A null record is the element alone.
      QRXUdfCall first(r.row);
      setInputs(first, c, nullptr, "AGE", &answer, "42");
      first.call();
      EXPECT_EQ("<column name=\"AGE\">42</column>", resultOf(first, c));
    }
  }
  EXPECT_TRUE(recordLocators.size() > 0);
}

// A value result never takes more than its room: a record one byte too long
// is refused with 22001 and message 8919, and nothing is written.
TEST_F(RecordFunctions, valueResultLongerThanItsRoomIs22001) {
  const std::string element = "<column name=\"AGE\">42</column>";
  const double answer = 42;
  for (const RecCase& c : kRecCases) {
    if (c.form != RecForm::VALUE) continue;
    SCOPED_TRACE(c.symbol);
    const uint32_t exact = static_cast<uint32_t>((c.record ? std::strlen(kRecHead) : 0) + element.size());
    for (uint32_t room : {exact, exact - 1}) {
      const RecRow r(c, room);
      QRXUdfCall call(r.row);
      setInputs(call, c, c.record ? kRecHead : nullptr, "AGE", &answer, "42");
      call.clearResults();
      call.call();
      if (room == exact) {
        EXPECT_STREQ("00000", call.sqlState());
        EXPECT_EQ(exact, call.valueLength(0));
        continue;
      }
      EXPECT_STREQ("22001", call.sqlState());
      EXPECT_EQ("E 8919: The result needs " + std::to_string(exact) + " bytes; it has room for " +
                    std::to_string(room) + ".",
                std::string(qrxUdfWholeMessage(call.message())));
      EXPECT_TRUE(call.isNull(0));
      const char* area = call.resultArea(0);
      for (size_t i = offsetof(sqludf_lob, data); i < call.resultAreaSize(0); ++i)
        ASSERT_EQ('\0', area[i]) << "byte " << i;
    }
  }
}

// A locator form that cannot create its result, read its record or append
// gives a null result with the large-object message, and leaves no object.
TEST_F(RecordFunctions, locatorFailuresLeaveNoObject) {
  const RecCase& c = kRecCases[4];  // udf_double2xml3
  const double answer = 1;
  const struct {
    qrxlocators::Routine routine;
    const char* number;
  } faults[] = {{qrxlocators::CREATE, "8804"}, {qrxlocators::LENGTH, "8801"},
                {qrxlocators::APPEND, "8803"}};
  for (const auto& f : faults) {
    SCOPED_TRACE(f.number);
    const RecRow r(c, 0);
    QRXUdfCall call(r.row);
    setInputs(call, c, kRecHead, "AGE", &answer, nullptr);
    const size_t before = qrxlocators::liveObjects();
    qrxlocators::injectFault(f.routine, -3);
    call.call();
    qrxlocators::clearFaults();
    EXPECT_TRUE(call.isNull(0));
    EXPECT_EQ(std::string("E ") + f.number, std::string(call.message()).substr(0, 6));
    EXPECT_EQ(before, qrxlocators::liveObjects());
  }
}

// The imports drop a row element's tags and the blanks next to them; a
// null input is the empty record, not a null one.
TEST_F(RecordFunctions, importsDropTheRowTags) {
  const std::string two = "<column name=\"A\">1</column><column name=\"B\">2</column>";
  const std::string row = " <row>\n " + two + " </row> ";
  const QRXUdfParam textIn[] = {{"RECORD", T::VARCHAR, 32672}};
  const QRXUdfParam clobIn[] = {{"RECORD", T::CLOB, 1048576}};
  const QRXUdfParam locatorIn[] = {{"RECORD", T::CLOB_LOCATOR, 1048576}};
  const QRXUdfParam valueOut[] = {{"RECORD", T::CLOB, 1048576}};
  const QRXUdfParam locatorOut[] = {{"RECORD", T::CLOB_LOCATOR, 1048576}};
  struct Import {
    const char* symbol;
    QRXUdfFunction function;
    const QRXUdfParam* in;
    const QRXUdfParam* out;
  } imports[] = {
      {"udf_charImport", REC_FN(udf_charImport), textIn, locatorOut},
      {"udf_charImportF", REC_FN(udf_charImportF), textIn, valueOut},
      {"udf_clobImport", REC_FN(udf_clobImport), locatorIn, locatorOut},
      {"udf_clobImportF", REC_FN(udf_clobImportF), clobIn, valueOut},
  };
  for (const Import& im : imports) {
    SCOPED_TRACE(im.symbol);
    QRXUdfEntry e{im.symbol, im.symbol, im.function, QRXRoutineKind::SCALAR, im.in, 1, im.out, 1,
                  -1, 0, false, false};
    e.shortTexts = true;
    EXPECT_EQ(6, e.argumentCount());
    const bool locatorResult = im.out[0].type == T::CLOB_LOCATOR;
    const RecCase asCase{im.symbol, im.function, locatorResult ? RecForm::LOCATOR : RecForm::VALUE,
                         false, false, false, SQLUDF_LOCATOR_CLOB, 6};
    for (bool isNull : {false, true}) {
      QRXUdfCall call(e);
      if (isNull) {
        call.setNull(0);
      } else if (im.in[0].type == T::CLOB_LOCATOR) {
        recordLocators.push_back(
            qrxlocators::registerObject(SQLUDF_LOCATOR_CLOB, row.data(), row.size()));
        call.setLocator(0, recordLocators.back());
      } else {
        call.setText(0, row.data(), row.size());
      }
      call.call();
      EXPECT_STREQ("00000", call.sqlState()) << call.message();
      EXPECT_FALSE(call.isNull(0));
      EXPECT_EQ(isNull ? std::string() : two, resultOf(call, asCase));
    }
  }
}

// The rows the hosts register: DM_applData in its number and text forms,
// with and without a record, and DM_impApplData.
TEST_F(RecordFunctions, registrationRowsNameTheDefaultForms) {
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxrecEntryTable(&n);
  const struct {
    const char* sql;
    const char* symbol;
    int32_t arguments;
  } expected[] = {{"DM_applData", "udf_double2xml3F", 10},
                  {"DM_applData", "udf_char2xml3F", 12},
                  {"DM_applData", "udf_double2xml3NIF", 8},
                  {"DM_applData", "udf_char2xml3NIF", 8},
                  {"DM_impApplData", "udf_clobImportF", 6}};
  ASSERT_EQ(5, n);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_STREQ(expected[i].sql, rows[i].sqlName);
    EXPECT_STREQ(expected[i].symbol, rows[i].symbol);
    EXPECT_EQ(expected[i].arguments, rows[i].argumentCount()) << rows[i].symbol;
    EXPECT_EQ(QRXProcessUse::ARGUMENTS, rows[i].processUse);
  }
  // Through a row: a record built in two calls.
  QRXUdfCall first(rows[2]);
  first.setText(0, "AGE", 3);
  first.setDouble(1, 42);
  first.call();
  const std::string record = first.text(0);
  QRXUdfCall second(rows[1]);
  second.setText(0, record.data(), record.size());
  second.setText(1, "NAME", 4);
  second.setText(2, "x", 1);
  second.call();
  EXPECT_EQ("<column name=\"AGE\">42</column><column name=\"NAME\">x</column>", second.text(0));
}

}  // namespace
