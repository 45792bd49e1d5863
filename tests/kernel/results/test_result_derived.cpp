/*
 * Builds small PMML documents in memory, reads their derived fields into a result and compares
 * types, computed values, indicators and messages with figures worked out by hand. The fixture's
 * read() puts the given dictionary text behind three fixed data fields, parses it into the shared
 * doc and runs the reader. A test then looks fields up by name, sets the data fields and calls
 * valueOf() or textOf(), which update a computed field before they read it. Fields that take over
 * an earlier one of the same name, and SAS formats applied to a field, have tests of their own.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDOMDocument.h"
#include "QRXFieldDescr.h"
#include "QRXNumericField.h"
#include "QRXResultDOM.h"
#include "test_results_support.h"

namespace {

// Gives the tests the list ownFields, in which they count names and check the order once a
// redefinition has taken fields out.
class DerivedResult : public QRXDBasicDescrStatsResult {
 public:
  QRXArray<QRXField*>* own() const { return ownFields; }
};

class DerivedFieldTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    // The context goes by address into each parse, so its converter has to be in place before a
    // test calls read().
    ctx.converter = QRXString::getDefaultConverter();
  }
  // Reads a document whose TransformationDictionary holds the given
  // derived fields over the data fields age (continuous), colour (a, b,
  // red, blue) and code (categorical 1, 2, x); the status of the reader.
  short read(DerivedResult& r, const std::string& transformations, const std::string& schema = "") {
    // The text is kept in the fixture and not in a local, so the bytes that data points at stay in
    // place after read() returns. The MiningSchema element is there even when schema is empty.
    // colour declares two values, red and blue, in that order.
    mvText = "<PMML version=\"2.1\"><Header/><DataDictionary>"
             "<DataField name=\"age\" optype=\"continuous\"/>"
             "<DataField name=\"colour\" optype=\"categorical\"><Value value=\"red\"/><Value value=\"blue\"/>"
             "</DataField><DataField name=\"code\" optype=\"categorical\"><Value value=\"1\"/>"
             "<Value value=\"2\"/><Value value=\"x\"/></DataField></DataDictionary>"
             "<TransformationDictionary>" +
             transformations + "</TransformationDictionary><TreeModel><MiningSchema>" + schema +
             "</MiningSchema></TreeModel></PMML>";
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(mvText.data()),
                           static_cast<uint32_t>(mvText.size()), "test");
    // EXPECT and not ASSERT, because googletest's ASSERT macros need a function that returns void.
    EXPECT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc));
    // The status goes back unjudged, since some tests want a refusal (-2) and others a success.
    return r.readDataDictionaryMiningSchemaModelStats(doc, 0, 0);
  }
  // Updates the field, then reads it. valid receives what getRealValue returns; v starts at 0, so
  // that is the result when the field stores nothing in it. Data fields must be set before the
  // call, as the value is worked out from what they hold at that moment.
  static double valueOf(QRXField* f, int& valid) {
    f->updateComputedValue(QRX_CS_RECORD_READ);
    double v = 0;
    valid = f->getRealValue(v);
    return v;
  }
  // The text is copied into a std::string, so a later update of the field cannot change a result
  // already taken. A pointer left null becomes the empty string, as a std::string must not be
  // built from null.
  static std::string textOf(QRXField* f) {
    f->updateComputedValue(QRX_CS_RECORD_READ);
    const char* t = nullptr;
    f->getStringValue(t);
    return t != nullptr ? t : "";
  }

  QRXLangContext ctx;
  // Filled by read(). The SAS test passes it on after reading, because the user function is
  // defined in it.
  QRXDOMDocument doc;
  std::string mvText;
};

// Each field after the first reads the one before it, so their order in the dictionary matters.
// Traced for age 30 and red: ageN = 30 / 100 = 0.3; the first bin is open at 0.3 and the second
// closed there, so band is old; the row old, red gives score 3. The second bin is open at 1, so
// from there on band is its default none, no row matches, and score falls to its default -1.
const char* kChain =
    "<DerivedField name=\"ageN\" optype=\"continuous\"><NormContinuous field=\"age\">"
    "<LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"100\" norm=\"1\"/></NormContinuous></DerivedField>"
    "<DerivedField name=\"band\" optype=\"categorical\"><Discretize field=\"ageN\" defaultValue=\"none\">"
    "<DiscretizeBin binValue=\"young\"><Interval closure=\"openOpen\" rightMargin=\"0.3\"/></DiscretizeBin>"
    "<DiscretizeBin binValue=\"old\"><Interval closure=\"closedOpen\" leftMargin=\"0.3\" rightMargin=\"1\"/>"
    "</DiscretizeBin></Discretize></DerivedField>"
    "<DerivedField name=\"score\" optype=\"continuous\"><MapValues outputColumn=\"out\" defaultValue=\"-1\">"
    "<FieldColumnPair field=\"band\" column=\"b\"/><FieldColumnPair field=\"colour\" column=\"c\"/>"
    "<InlineTable><row><b>young</b><c>red</c><out>1.5</out></row><row><b>young</b><c>blue</c><out>2</out></row>"
    "<row><b>old</b><c>red</c><out>3</out></row><row><b>old</b><c>blue</c><out>4.25</out></row>"
    "</InlineTable></MapValues></DerivedField>";

TEST_F(DerivedFieldTest, normalisationDiscretisationAndMappingFeedOneAnother) {
  DerivedResult r;
  // age has no usageType, which counts as active in the indicator checks below; colour is given a
  // lower one so that its effect on score can be seen.
  ASSERT_EQ(0, read(r, kChain, "<MiningField name=\"age\"/><MiningField name=\"colour\" usageType=\"supplementary\"/>"));
  QRXNumericField* age = static_cast<QRXNumericField*>(r.findFieldByName("age"));
  QRXCategoricalField* colour = static_cast<QRXCategoricalField*>(r.findFieldByName("colour"));
  QRXField* ageN = r.findFieldByName("ageN");
  QRXField* band = r.findFieldByName("band");
  QRXField* score = r.findFieldByName("score");
  ASSERT_NE(nullptr, ageN);
  ASSERT_NE(nullptr, band);
  ASSERT_NE(nullptr, score);
  // ageN and score both declare optype continuous, yet score is expected as discrete numeric: its
  // result can only be one of the four table values or -1. It therefore sits in the discrete list,
  // which the indicator checks at the end rely on.
  EXPECT_EQ(QRX_FT_CONTINUOUS, ageN->getFieldType());
  EXPECT_EQ(QRX_FT_CATEGORICAL, band->getFieldType());
  EXPECT_EQ(QRX_FT_DISCRETE_NUMERIC, score->getFieldType());
  EXPECT_TRUE(score->isComputedFunction());

  // Hand-computed: ageN = age / 100; band young below 0.3, old from 0.3 to
  // 1, none beyond; score from the table, -1 for an unlisted pair.
  const struct {
    double age;
    const char* colour;
    double ageN;
    const char* band;
    double score;
  } rows[] = {
      {20, "red", 0.2, "young", 1.5},  {29.5, "blue", 0.295, "young", 2},
      {30, "red", 0.3, "old", 3},      {75, "blue", 0.75, "old", 4.25},
      {150, "red", 1.5, "none", -1},
  };
  // 29.5 and 30 stand just below and right on the margin of 0.3. 150 lies beyond the last
  // LinearNorm point and is still expected as 1.5, so the line is carried on and not cut at 1.
  for (const auto& row : rows) {
    age->setValue(row.age);
    colour->setValue(row.colour);
    int valid = 0;
    // The three are updated in dictionary order, so band and score find their input computed by
    // the line before.
    EXPECT_DOUBLE_EQ(row.ageN, valueOf(ageN, valid)) << row.age;
    EXPECT_EQ(row.band, textOf(band)) << row.age;
    EXPECT_DOUBLE_EQ(row.score, valueOf(score, valid)) << row.age << " " << row.colour;
  }
  // The computed fields take the lowest indicator of what they read.
  const QRXArray<QRXFieldResIndicator>& disc = *r.getDiscFieldIndicators();
  const QRXArray<QRXFieldResIndicator>& cont = *r.getContFieldIndicators();
  // Data fields come first in both lists: age is continuous 0, colour and code are discrete 0 and
  // 1. The derived fields follow from place 1 and place 2.
  EXPECT_EQ(QRX_FRI_ACTIVE, cont[1]);  // ageN
  EXPECT_EQ(QRX_FRI_ACTIVE, disc[2]);  // band
  EXPECT_EQ(QRX_FRI_SUPPLEMENTARY, disc[3]);  // score, through colour
}

// Each row reads a dictionary and states the reader's status with the number and arguments of the
// last message. The row that refers to the undefined field e still reads with 0 and leaves 2555
// naming d; the others are refused with -2. In the row that reads code, 1 and 2 can be numbers but
// x cannot, so the continuous d is refused with x as first argument.
TEST_F(DerivedFieldTest, readerErrorsAndWarnings) {
  const struct {
    const char* title;
    std::string derived;
    short status;
    int32_t number;
    const char* arg1;
    // nullptr means that the second argument is not compared, while the text "NULL" is an argument
    // to be matched as written.
    const char* arg2;
  } cases[] = {
      {"only extensions", "<DerivedField name=\"d\"><Extension/></DerivedField>", -2, 2530, "Constant", "NULL"},
      {"capital optype", "<DerivedField name=\"d\" optype=\"Continuous\"><Constant>1</Constant></DerivedField>", -2,
       2508, "Continuous", nullptr},
      {"text to number", "<DerivedField name=\"d\" optype=\"continuous\"><FieldRef field=\"code\"/></DerivedField>",
       -2, 2537, "x", "d"},
      {"one point", "<DerivedField name=\"d\"><NormContinuous field=\"age\"><LinearNorm orig=\"0\" norm=\"0\"/>"
       "</NormContinuous></DerivedField>", -2, 2530, "LinearNorm", "NULL"},
      {"later field", "<DerivedField name=\"d\"><FieldRef field=\"e\"/></DerivedField>", 0, 2555, "d", nullptr},
      {"sqrt of two", "<DerivedField name=\"d\" optype=\"continuous\"><Apply function=\"sqrt\"><FieldRef field=\"age\"/>"
       "<FieldRef field=\"age\"/></Apply></DerivedField>", -2, 2562, "sqrt", "1"},
      {"concat as number", "<DerivedField name=\"d\" optype=\"continuous\"><Apply function=\"concat\">"
       "<FieldRef field=\"code\"/></Apply></DerivedField>", -2, 2560, "concat", nullptr},
      {"table locator", "<DerivedField name=\"d\"><MapValues outputColumn=\"o\"><FieldColumnPair field=\"code\" "
       "column=\"c\"/><TableLocator/></MapValues></DerivedField>", -2, 2530, "InlineTable", "TableLocator"},
      {"unknown function", "<DerivedField name=\"d\"><Apply function=\"nope\"><FieldRef field=\"age\"/></Apply>"
       "</DerivedField>", -2, 2559, "nope", nullptr},
  };
  for (const auto& c : cases) {
    // Drops the message of the row before, so that a row which raises nothing cannot pass on an
    // old number.
    forget();
    // The rows all name their field d, so a result shared between them could turn a row into a
    // redefinition of an earlier d.
    DerivedResult r;
    EXPECT_EQ(c.status, read(r, c.derived)) << c.title;
    EXPECT_EQ(c.number, lastNumber()) << c.title;
    EXPECT_EQ(c.arg1, lastArg1()) << c.title;
    if (c.arg2 != nullptr) {
      EXPECT_EQ(c.arg2, lastArg2()) << c.title;
    }
  }
}

TEST_F(DerivedFieldTest, constantsAndDiscretisedRanges) {
  DerivedResult r;
  // n and t hold the same constant, a number with optype continuous and text without an optype. z
  // has four bins: below 10 gives 1, from 10 gives 2, from 20 gives 1 again, and from 30 gives
  // low. low is no number, but here that costs a warning and not the field, so the status stays 0.
  ASSERT_EQ(0, read(r, "<DerivedField name=\"n\" optype=\"continuous\"><Constant>3.5</Constant></DerivedField>"
                       "<DerivedField name=\"t\"><Constant>3.5</Constant></DerivedField>"
                       "<DerivedField name=\"z\" optype=\"continuous\"><Discretize field=\"age\" defaultValue=\"0\" "
                       "mapMissingTo=\"-1\"><DiscretizeBin binValue=\"1\"><Interval closure=\"openOpen\" "
                       "rightMargin=\"10\"/></DiscretizeBin><DiscretizeBin binValue=\"2\"><Interval closure=\"closedOpen\""
                       " leftMargin=\"10\" rightMargin=\"20\"/></DiscretizeBin><DiscretizeBin binValue=\"1\"><Interval "
                       "closure=\"closedOpen\" leftMargin=\"20\" rightMargin=\"30\"/></DiscretizeBin><DiscretizeBin "
                       "binValue=\"low\"><Interval closure=\"closedOpen\" leftMargin=\"30\"/></DiscretizeBin>"
                       "</Discretize></DerivedField>"));
  QRXField* n = r.findFieldByName("n");
  EXPECT_EQ(QRX_FT_DISCRETE_NUMERIC, n->getFieldType());
  int valid = 0;
  EXPECT_EQ(3.5, valueOf(n, valid));
  EXPECT_EQ(1, valid);
  QRXField* t = r.findFieldByName("t");
  EXPECT_EQ(QRX_FT_CATEGORICAL, t->getFieldType());
  EXPECT_EQ("3.5", textOf(t));
  QRXField* z = r.findFieldByName("z");
  // The caller has to delete the array, hence the unique_ptr.
  std::unique_ptr<QRXArray<double>> values(z->getAllRealValues());
  ASSERT_NE(nullptr, values);
  std::vector<double> got;
  for (int32_t i = 0; i < values->size(); ++i) got.push_back((*values)[i]);
  // In the order of the bins: 1, 2, then 1 again, which is not repeated, then low, which is
  // dropped with the one warning counted below. defaultValue 0 and mapMissingTo -1 follow at the
  // end.
  EXPECT_EQ((std::vector<double>{1, 2, 0, -1}), got);
  EXPECT_EQ(1, raisedCount("W 2537"));
}

TEST_F(DerivedFieldTest, builtInFunctionsNameTheirArguments) {
  DerivedResult r;
  ASSERT_EQ(0, read(r, "<DerivedField name=\"s\" optype=\"continuous\"><Apply function=\"sum\">"
                       "<FieldRef field=\"age\"/><Constant>1</Constant><Constant>2</Constant><FieldRef field=\"age\"/>"
                       "</Apply></DerivedField>"));
  QRXField* s = r.findFieldByName("s");
  ASSERT_NE(nullptr, s);
  static_cast<QRXNumericField*>(r.findFieldByName("age"))->setValue(10);
  int valid = 0;
  // 10 + 1 + 2 + 10 = 23: age is passed twice and counts twice.
  EXPECT_EQ(23.0, valueOf(s, valid));
  std::unique_ptr<QRXArray<QRXField*>> all(s->getFieldDescr()->getAllFields());
  // There is an entry for each argument in its order, constants included, and the repeated age
  // gives two. The names join the function's name with the position counted from 0, so the last of
  // the four is sum_P3.
  ASSERT_EQ(4, all->size());
  EXPECT_STREQ("sum_P0", (*all)[0]->getName());
  EXPECT_STREQ("sum_P3", (*all)[3]->getName());
}

TEST_F(DerivedFieldTest, defineFunctionTakesItsArgumentOver) {
  // Both functions call their parameter x, which must not clash, since a parameter belongs to its
  // own function. scale maps 0 to 0 and 50 to 1, so its x is divided by 50. unused takes an
  // argument that its body does not read, and the call must still be accepted.
  const std::string scale =
      "<DefineFunction name=\"scale\" optype=\"continuous\"><ParameterField name=\"x\" optype=\"continuous\"/>"
      "<NormContinuous field=\"x\"><LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"50\" norm=\"1\"/>"
      "</NormContinuous></DefineFunction>"
      "<DefineFunction name=\"unused\" optype=\"continuous\"><ParameterField name=\"x\" optype=\"continuous\"/>"
      "<Constant>7</Constant></DefineFunction>";
  DerivedResult r;
  ASSERT_EQ(0, read(r, scale + "<DerivedField name=\"d\" optype=\"continuous\"><Apply function=\"scale\">"
                               "<FieldRef field=\"age\"/></Apply></DerivedField>"
                               "<DerivedField name=\"u\" optype=\"continuous\"><Apply function=\"unused\">"
                               "<FieldRef field=\"age\"/></Apply></DerivedField>"));
  static_cast<QRXNumericField*>(r.findFieldByName("age"))->setValue(25);
  int valid = 0;
  // x stands for age in this call: 25 / 50 = 0.5.
  EXPECT_DOUBLE_EQ(0.5, valueOf(r.findFieldByName("d"), valid));
  EXPECT_EQ(7.0, valueOf(r.findFieldByName("u"), valid));
}

// A function body that leads back to its own function could be expanded without end, so the reader
// has to stop with 2563. The second row closes the circle in two steps, f to g to f, where g is
// defined after the f that names it. A refused field must not be found by its name afterwards.
TEST_F(DerivedFieldTest, recursiveFunctionsAreRefused) {
  const struct {
    const char* title;
    std::string functions;
  } cases[] = {
      {"itself", "<DefineFunction name=\"f\" optype=\"continuous\"><ParameterField name=\"x\" optype=\"continuous\"/>"
                 "<Apply function=\"f\"><FieldRef field=\"x\"/></Apply></DefineFunction>"},
      {"through another",
       "<DefineFunction name=\"f\" optype=\"continuous\"><ParameterField name=\"x\" optype=\"continuous\"/>"
       "<Apply function=\"g\"><FieldRef field=\"x\"/></Apply></DefineFunction>"
       "<DefineFunction name=\"g\" optype=\"continuous\"><ParameterField name=\"y\" optype=\"continuous\"/>"
       "<Apply function=\"f\"><FieldRef field=\"y\"/></Apply></DefineFunction>"},
  };
  for (const auto& c : cases) {
    DerivedResult r;
    EXPECT_EQ(-2, read(r, c.functions + "<DerivedField name=\"d\" optype=\"continuous\"><Apply function=\"f\">"
                                        "<FieldRef field=\"age\"/></Apply></DerivedField>"))
        << c.title;
    EXPECT_EQ(2563, lastNumber()) << c.title;
    EXPECT_EQ(nullptr, r.findFieldByName("d")) << c.title;
  }
  // Deep nesting without a function is bounded too.
  std::string deep = "<FieldRef field=\"age\"/>";
  // Wraps the reference from the inside out, which gives 80 Apply elements around one FieldRef.
  // abs calls no other function, so the recursion check does not apply here and the depth alone is
  // refused, with a number of its own.
  for (int i = 0; i < 80; ++i) deep = "<Apply function=\"abs\">" + deep + "</Apply>";
  DerivedResult r;
  EXPECT_EQ(-2, read(r, "<DerivedField name=\"d\" optype=\"continuous\">" + deep + "</DerivedField>"));
  EXPECT_EQ(2564, lastNumber());
}

TEST_F(DerivedFieldTest, redefinitionOfTheSameNameIsOwnedOnce) {
  DerivedResult r;
  // The FieldRef inside the second d names d itself. The second is not yet defined at that point,
  // so the name leads to the first d, which is age / 10.
  ASSERT_EQ(0, read(r, "<DerivedField name=\"d\" optype=\"continuous\"><NormContinuous field=\"age\">"
                       "<LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous>"
                       "</DerivedField><DerivedField name=\"d\" optype=\"continuous\"><FieldRef field=\"d\"/>"
                       "</DerivedField>"));
  // The first d now belongs to the second one's term only.
  int32_t named = 0;
  // The comparison adds 1 for a field named d and 0 otherwise. A count of 2 would mean that the
  // first d is still in the result's list as well as in the term.
  for (int32_t i = 0; i < r.own()->size(); ++i) named += std::string((*r.own())[i]->getName()) == "d";
  EXPECT_EQ(1, named);
  static_cast<QRXNumericField*>(r.findFieldByName("age"))->setValue(5);
  int valid = 0;
  // The one call reaches through the second d to the one it took over: 5 / 10 = 0.5.
  EXPECT_DOUBLE_EQ(0.5, valueOf(r.findFieldByName("d"), valid));
}

// Names that repeat, fields that name earlier derived ones, and fields
// taken over by a redefinition from the middle of the lists: each reference
// finds the last field of its name at that point of the dictionary.
TEST_F(DerivedFieldTest, repeatedNamesFindTheLastFieldAtTheirPoint) {
  // The line runs from (0, 0) to (1, top), so the new field is the named one times top. It is
  // carried on beyond 1: with a field value of 5 and top 2 the result is 10.
  const auto norm = [](const char* name, const char* field, const char* top) {
    return std::string("<DerivedField name=\"") + name + "\"><NormContinuous field=\"" + field +
           "\"><LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"1\" norm=\"" + top +
           "\"/></NormContinuous></DerivedField>";
  };
  // With the same text for both arguments this makes a field that takes over the earlier one of
  // its name.
  const auto ref = [](const char* name, const char* field) {
    return std::string("<DerivedField name=\"") + name + "\"><FieldRef field=\"" + field + "\"/></DerivedField>";
  };
  const auto red = [](const char* name) {
    return std::string("<DerivedField name=\"") + name +
           "\"><NormDiscrete field=\"colour\" value=\"red\"/></DerivedField>";
  };
  // The two bins meet at 40, which belongs to high, and have no outer margins, so no number is
  // left without a bin.
  const std::string band =
      "<DerivedField name=\"band\" optype=\"categorical\"><Discretize field=\"age\">"
      "<DiscretizeBin binValue=\"low\"><Interval closure=\"openOpen\" rightMargin=\"40\"/></DiscretizeBin>"
      "<DiscretizeBin binValue=\"high\"><Interval closure=\"closedOpen\" leftMargin=\"40\"/></DiscretizeBin>"
      "</Discretize></DerivedField>";
  DerivedResult r;
  // n1 = age / 10 below m, n2 = age / 100 below k, n3 and n4 take n2 over in
  // turn (the first from the middle of the continuous list); band is taken
  // over from the middle of the discrete list.
  ASSERT_EQ(0, read(r,
                    "<DerivedField name=\"n\"><NormContinuous field=\"age\"><LinearNorm orig=\"0\" norm=\"0\"/>"
                    "<LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous></DerivedField>" +
                        norm("m", "n", "2") +
                        "<DerivedField name=\"n\"><NormContinuous field=\"age\"><LinearNorm orig=\"0\" norm=\"0\"/>"
                        "<LinearNorm orig=\"100\" norm=\"1\"/></NormContinuous></DerivedField>" +
                        norm("k", "n", "3") + band + red("c2") + ref("n", "n") + norm("j", "n", "4"),
                    "<MiningField name=\"age\"/><MiningField name=\"colour\" usageType=\"supplementary\"/>"));
  // Then one at a time, as a model's own derived fields are read once the
  // schema gave the indicators: each takes its indicator at its place.
  const std::string more = "<PMML>" + ref("band", "band") + ref("n", "n") + red("late") + norm("i", "n", "5") +
                           "<DerivedField name=\"hb\"><NormDiscrete field=\"band\" value=\"high\"/>"
                           "</DerivedField></PMML>";
  // A document of its own, so the tree of the first reading stays in the fixture's doc while
  // fields are added from here. more is declared before it and therefore outlives it.
  QRXDOMDocument second;
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(more.data()), static_cast<uint32_t>(more.size()),
                         "more");
  ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, second));
  {
    // The scope covers the loop that adds the fields and ends before the checks. Lookups inside it
    // must already see what the same loop added: i refers to the n read two steps before, and hb
    // to the new band.
    const QRXDResult::FieldIndexScope indexed(r);
    for (const xercesc::DOMElement* d : qrxresult::elementsBelow(second, second.getDOMDocumentElement(),
                                                                 "DerivedField")) {
      // At least 0 lets a warning pass. A refusal ends the test, because the lists compared below
      // count on the five new fields.
      ASSERT_GE(r.readDerivedField(second, d, nullptr), 0);
    }
  }
  // By hand, age 50: n1 = 5, m = 2 * 5, n2 = 0.5 and so n3, n4, k = 3 * 0.5,
  // j = 4 * 0.5, i = 5 * 0.5. The fields are computed in list order twice:
  // k and j read fields that a later one took over.
  static_cast<QRXNumericField*>(r.findFieldByName("age"))->setValue(50);
  static_cast<QRXCategoricalField*>(r.findFieldByName("colour"))->setValue("red");
  std::vector<double> computed;
  for (int pass = 0; pass < 2; ++pass) {
    // Values of the first pass are thrown away. k stands before the last n in the list but reads a
    // field held inside that n, so in the first pass it may still see a value from before age was
    // set.
    computed.clear();
    for (int32_t i = 0; i < r.own()->size(); ++i) {
      QRXField* f = (*r.own())[i];
      // Data fields are passed over, as their values were set by hand.
      if (!f->isComputedFunction()) continue;
      int valid = 0;
      if (f->isNumeric()) {
        computed.push_back(valueOf(f, valid));
      } else {
        // band has a text value, so it is brought up to date for the fields that read it but adds
        // no number to the list.
        textOf(f);
      }
    }
  }
  // The vectors are compared exactly, which works because these values have an exact binary form.
  // c2 and late are 1 as colour is red, and hb is 1 as age 50 falls into the bin from 40 up.
  EXPECT_EQ((std::vector<double>{5, 10, 1.5, 1, 2, 0.5, 1, 2.5, 1}), computed);  // n m k c2 j n late i hb
  EXPECT_EQ("high", textOf(r.findFieldByName("band")));
  // What the lists hold in order: the taken-over fields are gone, each
  // indicator sits beside its field.
  const auto names = [](const auto* list) {
    // The generic parameter lets one lambda serve the three lists, whose pointer types differ.
    std::string out;
    for (int32_t i = 0; i < list->size(); ++i) out += std::string(i > 0 ? " " : "") + (*list)[i]->getName();
    return out;
  };
  // Two fields keep the name n: the first, which m reads and nothing took over, and the last,
  // which holds the two in between inside its term. band stands after j and not before c2, since a
  // redefinition is appended and does not take the old place.
  EXPECT_EQ("age colour code n m k c2 j band n late i hb", names(r.own()));
  EXPECT_EQ("age n m k j n i", names(r.getContinuousFields()));
  EXPECT_EQ("colour code c2 band late hb", names(r.getDiscreteFields()));
  // late takes colour's indicator and hb band's (age's, active), one place
  // before late's since the first band was released.
  const QRXArray<QRXFieldResIndicator>& disc = *r.getDiscFieldIndicators();
  // Six indicators for six discrete fields. One left behind by the first band would make seven and
  // shift those after it.
  ASSERT_EQ(6, disc.size());
  EXPECT_EQ(QRX_FRI_SUPPLEMENTARY, disc[0]);
  EXPECT_EQ(QRX_FRI_SUPPLEMENTARY, disc[2]);
  EXPECT_EQ(QRX_FRI_SUPPLEMENTARY, disc[4]);
  EXPECT_EQ(QRX_FRI_ACTIVE, disc[3]);
  EXPECT_EQ(QRX_FRI_ACTIVE, disc[5]);
  EXPECT_EQ(7, r.getContFieldIndicators()->size());
}

// Makes readCompFieldSASFormat callable from a test. d is the document searched for a user format,
// e the element with the attributes, f the argument field and t the wanted type; out receives the
// new field.
class SasResult : public DerivedResult {
 public:
  short sas(QRXDOMDocument& d, const xercesc::DOMElement* e, QRXField* f, QRX_FieldType t, QRXField*& out) {
    return readCompFieldSASFormat(d, e, f, t, out);
  }
};

TEST_F(DerivedFieldTest, sasFormatFieldsApplyOneArgumentFormats) {
  SasResult r;
  // No derived field is read here, just the function twice, which multiplies its argument by 2. At
  // least 0 lets a warning pass.
  ASSERT_LE(0, read(r, "<DefineFunction name=\"twice\" optype=\"continuous\">"
                       "<ParameterField name=\"v\" optype=\"continuous\"/>"
                       "<Apply function=\"product\"><FieldRef field=\"v\"/><Constant>2</Constant></Apply></DefineFunction>"));
  QRXField* age = r.findFieldByName("age");
  ASSERT_NE(nullptr, age);
  // Without a format attribute the reader returns 1 and makes no field. If both attributes are
  // given, x-SASformat decides: the unknown user format nothing then goes unreported, though the
  // same name as x-SASformat is refused with 2559. The type matters too, as the quarter format
  // that passes with an unknown type is refused with 2560 when a numeric one is wanted.
  struct Case {
    const char* attributes;
    QRX_FieldType type;
    short status;
    int32_t number;
    const char* arg1;
  } cases[] = {
      {"", QRX_FT_UNKNOWN, 1, 0, nullptr},
      {"x-SASformat=\"SAS-FORMAT-QTR\"", QRX_FT_UNKNOWN, 0, 0, nullptr},
      {"x-SASformat=\"SAS-FORMAT-QTR\" x-SASuserformat=\"nothing\"", QRX_FT_UNKNOWN, 0, 0, nullptr},
      {"x-SASformat=\"SAS-FORMAT-DATEp\"", QRX_FT_UNKNOWN, -2, 2562, "SAS-FORMAT-DATEp"},
      {"x-SASformat=\"SAS-FORMAT-QTR\"", QRX_FT_NUMERIC, -2, 2560, "SAS-FORMAT-QTR"},
      {"x-SASformat=\"nothing\"", QRX_FT_UNKNOWN, -2, 2559, "nothing"},
      {"x-SASuserformat=\"twice\"", QRX_FT_UNKNOWN, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    forget();
    const std::string text = std::string("<PMML><Field ") + c.attributes + "/></PMML>";
    QRXDOMDocument d;
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), "f");
    ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, d));
    QRXField* formatted = nullptr;
    // The user format is looked up in the model's document.
    QRXDOMDocument& where = std::string(c.attributes).find("twice") != std::string::npos ? doc : d;
    const xercesc::DOMElement* e = d.getUniqueElementByTagName(QRXString("Field"));
    EXPECT_EQ(c.status, r.sas(where, e, age, c.type, formatted)) << c.attributes;
    // The field made belongs to the caller. It is taken over before the checks, so that an ASSERT
    // that leaves the test does not leak it.
    std::unique_ptr<QRXField> owned(formatted);
    if (c.status < 0) {
      EXPECT_EQ(c.number, lastNumber()) << c.attributes;
      EXPECT_EQ(c.arg1, lastArg1()) << c.attributes;
      EXPECT_EQ(nullptr, formatted);
    } else if (c.status == 0) {
      ASSERT_NE(nullptr, formatted) << c.attributes;
      // The computed field bears the name of its argument, not that of the format.
      EXPECT_EQ(std::string("age"), formatted->getName());
      EXPECT_TRUE(formatted->isComputedFunction());
    } else {
      EXPECT_EQ(nullptr, formatted);
      // 0 is what remains after forget() when no message was raised.
      EXPECT_EQ(0, lastNumber());
    }
  }
  // The 2562 arguments: the function, its number of parameters, "1".
  forget();
  {
    const std::string text = "<PMML><Field x-SASformat=\"SAS-FORMAT-DATEp\"/></PMML>";
    QRXDOMDocument d;
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), "f");
    ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, d));
    QRXField* formatted = nullptr;
    EXPECT_EQ(-2, r.sas(d, d.getUniqueElementByTagName(QRXString("Field")), age, QRX_FT_UNKNOWN, formatted));
    EXPECT_EQ("2", lastArg2());
    EXPECT_EQ("1", std::string(QRXMsg::getLastMessageArg3().c_str()));
  }
  // The user format computes from the referenced field.
  const std::string text = "<PMML><Field x-SASuserformat=\"twice\"/></PMML>";
  QRXDOMDocument d;
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), "f");
  ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, d));
  QRXField* formatted = nullptr;
  // The element comes from d, but the first argument is the fixture's doc, where twice is defined.
  ASSERT_EQ(0, r.sas(doc, d.getUniqueElementByTagName(QRXString("Field")), age, QRX_FT_UNKNOWN, formatted));
  // Declared after r, so the formatted field is deleted before the result that holds its argument
  // age.
  std::unique_ptr<QRXField> owned(formatted);
  static_cast<QRXNumericField*>(age)->setValue(21);
  int valid = 0;
  // age was set after the field was made, so the value must come from the update inside valueOf():
  // 21 * 2 = 42.
  EXPECT_EQ(42, valueOf(formatted, valid));
  EXPECT_EQ(1, valid);
}

}  // namespace
