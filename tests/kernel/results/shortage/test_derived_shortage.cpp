// The derived fields of a dictionary read with each allocation made to fail
// in turn (the injector is linked into this executable): a computed field's
// term is freed once whatever fails, its field's own allocation among them,
// and so is the field the result has not taken yet (the leak checker of the
// sanitizer build sees to that, and to a term freed twice); the read made
// afterwards is whole.
#include <cstdint>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDOMDocument.h"
#include "QRXFunction.h"
#include "QRXLangContext.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "qrx_alloc_fail.h"

namespace {

// Fields computed from a field by reference (a number as a number and as a
// text, a category as a category and as a number) and by normalisation.
const char kDerived[] =
    "<PMML version=\"2.1\"><Header/><DataDictionary><DataField name=\"age\" optype=\"continuous\"/>"
    "<DataField name=\"code\" optype=\"categorical\"><Value value=\"1\"/><Value value=\"2\"/>"
    "</DataField></DataDictionary><TransformationDictionary>"
    "<DerivedField name=\"years\" optype=\"continuous\"><FieldRef field=\"age\"/></DerivedField>"
    "<DerivedField name=\"ageText\" optype=\"categorical\"><FieldRef field=\"age\"/></DerivedField>"
    "<DerivedField name=\"codeText\" optype=\"categorical\"><FieldRef field=\"code\"/></DerivedField>"
    "<DerivedField name=\"codeNumber\" optype=\"continuous\"><FieldRef field=\"code\"/></DerivedField>"
    "<DerivedField name=\"ageN\" optype=\"continuous\"><NormContinuous field=\"age\">"
    "<LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"100\" norm=\"1\"/></NormContinuous></DerivedField>"
    "</TransformationDictionary><TreeModel><MiningSchema><MiningField name=\"age\"/>"
    "<MiningField name=\"code\"/></MiningSchema></TreeModel></PMML>";

// The thread's message instance and a parsed document to read the results
// from.
class DerivedShortage : public ::testing::Test {
 protected:
  void SetUp() override {
    UConverter* utf8 = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr, nullptr, utf8,
                              nullptr));
    QRXString::deleteConverter(utf8);
    context.converter = QRXString::getDefaultConverter();
  }
  void TearDown() override { QRXMsg::exit(); }
  short parse(const char* text, size_t length) {
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(length), "test");
    return QRXDOMDocument::parseDocument(data, 0, &context, document);
  }
  // A fresh result read from the document with its nth allocation failing;
  // whether that allocation was made, and whether the read threw.
  short readArmed(int64_t nth, bool& fired, bool& thrown) {
    QRXMsg::resetMessage();
    QRXDBasicDescrStatsResult result;
    short status = 0;
    thrown = false;
    qrxAllocFailArm(nth);
    try {
      status = result.readDataDictionaryMiningSchemaModelStats(document, 0, 0);
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    fired = qrxAllocFailFired() != 0;
    qrxAllocFailDisarm();
    return status;
  }

  QRXLangContext context;
  QRXDOMDocument document;
};

TEST_F(DerivedShortage, theTermOfAComputedFieldIsFreedOnceWhateverFails) {
  ASSERT_EQ(0, parse(kDerived, sizeof kDerived - 1));
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    bool fired = false, thrown = false;
    readArmed(nth, fired, thrown);
    if (!fired) break;
    ++failures;
  }
  EXPECT_GT(failures, 50);
  QRXDBasicDescrStatsResult result;
  ASSERT_EQ(0, result.readDataDictionaryMiningSchemaModelStats(document, 0, 0))
      << QRXMsg::getLastMessageNumber() << " " << QRXMsg::getLastMessageArg1().c_str();
  QRXField* age = result.findFieldByName("age");
  QRXField* years = result.findFieldByName("years");
  QRXField* codeNumber = result.findFieldByName("codeNumber");
  ASSERT_NE(nullptr, age);
  ASSERT_NE(nullptr, years);
  ASSERT_NE(nullptr, codeNumber);
  ASSERT_NE(nullptr, result.findFieldByName("ageText"));
  ASSERT_NE(nullptr, result.findFieldByName("codeText"));
  QRXField* ageN = result.findFieldByName("ageN");
  ASSERT_NE(nullptr, ageN);
  static_cast<QRXNumericField*>(age)->setValue(16.0);
  years->updateComputedValue(QRX_CS_RECORD_READ);
  double value = 0;
  EXPECT_EQ(1, years->getRealValue(value));
  EXPECT_EQ(16.0, value);
  EXPECT_EQ(QRX_FT_DISCRETE_NUMERIC, codeNumber->getFieldType());
  // 16 between the points 0 and 100 normalised to 0 and 1.
  ageN->updateComputedValue(QRX_CS_RECORD_READ);
  EXPECT_EQ(1, ageN->getRealValue(value));
  EXPECT_DOUBLE_EQ(0.16, value);
}

// A value mapping over a categorical and a numeric field: its table, cursor
// and mapping are made as the field is read. Without memory for any of them
// the read reports exhaustion (1003, thrown on as out of memory), never a
// table or field that is not there (2009, 4470, 4471).
TEST_F(DerivedShortage, aValueMappingWithoutMemoryIsExhaustion) {
  static const char kMapping[] =
      "<PMML version=\"2.1\"><Header/><DataDictionary><DataField name=\"age\" optype=\"continuous\"/>"
      "<DataField name=\"colour\" optype=\"categorical\"><Value value=\"red\"/><Value value=\"blue\"/>"
      "</DataField></DataDictionary><TransformationDictionary>"
      "<DerivedField name=\"score\" optype=\"continuous\"><MapValues outputColumn=\"out\" defaultValue=\"-1\">"
      "<FieldColumnPair field=\"colour\" column=\"c\"/><FieldColumnPair field=\"age\" column=\"a\"/>"
      "<InlineTable><row><c>red</c><a>20</a><out>1.5</out></row><row><c>blue</c><a>30</a><out>2</out></row>"
      "</InlineTable></MapValues></DerivedField></TransformationDictionary><TreeModel><MiningSchema>"
      "<MiningField name=\"age\"/><MiningField name=\"colour\"/></MiningSchema></TreeModel></PMML>";
  ASSERT_EQ(0, parse(kMapping, sizeof kMapping - 1));
  int64_t failures = 0;
  int64_t exhausted = 0;
  for (int64_t nth = 1;; ++nth) {
    bool fired = false, thrown = false;
    const short status = readArmed(nth, fired, thrown);
    exhausted += thrown;
    if (!fired) {
      EXPECT_EQ(0, status);
      break;
    }
    ++failures;
    if (status < 0) {
      EXPECT_EQ(1003, QRXMsg::getLastMessageNumber()) << "allocation " << nth;
    }
  }
  EXPECT_GT(failures, 50);
  EXPECT_GT(exhausted, 0);
  QRXDBasicDescrStatsResult result;
  ASSERT_EQ(0, result.readDataDictionaryMiningSchemaModelStats(document, 0, 0));
  QRXField* score = result.findFieldByName("score");
  ASSERT_NE(nullptr, score);
  static_cast<QRXCategoricalField*>(result.findFieldByName("colour"))->setValue("blue");
  static_cast<QRXNumericField*>(result.findFieldByName("age"))->setValue(30.0);
  score->updateComputedValue(QRX_CS_RECORD_READ);
  double value = 0;
  EXPECT_EQ(1, score->getRealValue(value));
  EXPECT_EQ(2.0, value);
}

// Constants, a built-in function over a field, a constant and a nested
// function, and functions of the transformations whose bodies take their
// arguments over by reference, normalisation, discretisation and a value
// mapping, leave one unused, refer to one twice; and a definition that
// builds on a computed field of its own name. Each argument is held until
// the term that uses it takes it, and is then freed with that term only.
TEST_F(DerivedShortage, constantsAndFunctionArgumentsAreFreedOnceWhateverFails) {
  static const char kFunctions[] =
      "<PMML version=\"2.1\"><Header/><DataDictionary><DataField name=\"age\" optype=\"continuous\"/>"
      "<DataField name=\"code\" optype=\"categorical\"><Value value=\"1\"/><Value value=\"2\"/>"
      "</DataField></DataDictionary><TransformationDictionary>"
      "<DefineFunction name=\"scaled\" optype=\"continuous\"><ParameterField name=\"x\" optype=\"continuous\"/>"
      "<ParameterField name=\"y\" optype=\"continuous\"/><ParameterField name=\"unused\" optype=\"continuous\"/>"
      "<Apply function=\"sum\"><FieldRef field=\"x\"/><NormContinuous field=\"y\"><LinearNorm orig=\"0\" norm=\"0\"/>"
      "<LinearNorm orig=\"100\" norm=\"1\"/></NormContinuous><FieldRef field=\"x\"/></Apply></DefineFunction>"
      "<DefineFunction name=\"band\" optype=\"categorical\"><ParameterField name=\"v\" optype=\"continuous\"/>"
      "<Discretize field=\"v\" defaultValue=\"none\"><DiscretizeBin binValue=\"young\">"
      "<Interval closure=\"openOpen\" rightMargin=\"30\"/></DiscretizeBin></Discretize></DefineFunction>"
      "<DefineFunction name=\"label\" optype=\"categorical\"><ParameterField name=\"c\" optype=\"categorical\"/>"
      "<MapValues outputColumn=\"out\"><FieldColumnPair field=\"c\" column=\"k\"/><InlineTable>"
      "<row><k>1</k><out>one</out></row><row><k>2</k><out>two</out></row></InlineTable></MapValues>"
      "</DefineFunction>"
      "<DerivedField name=\"seven\" optype=\"continuous\"><Constant>7</Constant></DerivedField>"
      "<DerivedField name=\"greeting\" optype=\"categorical\"><Constant><Value value=\"hi\" "
      "displayValue=\"a greeting\"/></Constant></DerivedField>"
      "<DerivedField name=\"total\" optype=\"continuous\"><Apply function=\"sum\"><FieldRef field=\"age\"/>"
      "<Constant>2</Constant><Apply function=\"abs\"><FieldRef field=\"age\"/></Apply></Apply></DerivedField>"
      "<DerivedField name=\"s\" optype=\"continuous\"><Apply function=\"scaled\"><FieldRef field=\"age\"/>"
      "<Constant>50</Constant><Constant>1</Constant></Apply></DerivedField>"
      "<DerivedField name=\"b\" optype=\"categorical\"><Apply function=\"band\"><Apply function=\"abs\">"
      "<FieldRef field=\"age\"/></Apply></Apply></DerivedField>"
      "<DerivedField name=\"l\" optype=\"categorical\"><Apply function=\"label\"><FieldRef field=\"code\"/>"
      "</Apply></DerivedField>"
      "<DerivedField name=\"seven\" optype=\"continuous\"><FieldRef field=\"seven\"/></DerivedField>"
      "</TransformationDictionary><TreeModel><MiningSchema><MiningField name=\"age\"/>"
      "<MiningField name=\"code\"/></MiningSchema></TreeModel></PMML>";
  ASSERT_EQ(0, parse(kFunctions, sizeof kFunctions - 1));
  // The built-in functions are declared before any allocation fails.
  ASSERT_NE(nullptr, QRXFunction<double>::get("sum"));
  ASSERT_NE(nullptr, QRXFunction<char*>::get("ref"));
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    bool fired = false, thrown = false;
    const short status = readArmed(nth, fired, thrown);
    if (!fired) {
      EXPECT_EQ(0, status) << QRXMsg::getLastMessageNumber();
      break;
    }
    ++failures;
    if (status < 0) {
      EXPECT_EQ(1003, QRXMsg::getLastMessageNumber()) << "allocation " << nth;
    }
  }
  EXPECT_GT(failures, 100);
  QRXDBasicDescrStatsResult result;
  ASSERT_EQ(0, result.readDataDictionaryMiningSchemaModelStats(document, 0, 0));
  static_cast<QRXNumericField*>(result.findFieldByName("age"))->setValue(16.0);
  static_cast<QRXCategoricalField*>(result.findFieldByName("code"))->setValue("2");
  // seven 7, total 16 + 2 + |16| = 34, s = 16 + 50 / 100 + 16 = 32.5.
  const struct {
    const char* name;
    double value;
  } reals[] = {{"seven", 7.0}, {"total", 34.0}, {"s", 32.5}};
  for (const auto& r : reals) {
    QRXField* f = result.findFieldByName(r.name);
    ASSERT_NE(nullptr, f) << r.name;
    f->updateComputedValue(QRX_CS_RECORD_READ);
    double value = 0;
    EXPECT_EQ(1, f->getRealValue(value)) << r.name;
    EXPECT_DOUBLE_EQ(r.value, value) << r.name;
  }
  // greeting "hi", b: 16 below 30 is young, l: code 2 maps to two.
  const struct {
    const char* name;
    const char* text;
  } texts[] = {{"greeting", "hi"}, {"b", "young"}, {"l", "two"}};
  for (const auto& t : texts) {
    QRXField* f = result.findFieldByName(t.name);
    ASSERT_NE(nullptr, f) << t.name;
    f->updateComputedValue(QRX_CS_RECORD_READ);
    const char* text = nullptr;
    f->getStringValue(text);
    EXPECT_STREQ(t.text, text) << t.name;
  }
}

}  // namespace
