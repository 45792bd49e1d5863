/*
 * Reads the front part of PMML documents, from header and data dictionary to mining schema and
 * model statistics, and checks the fields, limits, statistics and messages that result. load()
 * parses a text into the fixture's doc, first() fetches an element from it, and the test passes
 * both to a reader of a ReadResult. The order of calls matters: the dictionary creates the fields
 * that the schema and the statistics then look up by name. Refusals are recognised by -2 and the
 * last message; warnings are counted by their number.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDOMDocument.h"
#include "QRXDRange.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "test_results_support.h"

namespace {

// Opens the readers to the tests.
class ReadResult : public QRXDBasicDescrStatsResult {
 public:
  using QRXDResult::findFieldByName;
  using QRXDResult::readCompField;
  QRXArray<QRXField*>* own() const { return ownFields; }
  // A setting of the whole result, not of a field; the schema test reads it after a MiningField
  // has set it.
  int32_t treatment() const { return outlierTreatment; }
};

class PmmlReadTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    // The default must be set before it is fetched on the next line, or the context would hold the
    // earlier converter. The tests count on UTF-8, as one of them cuts a tag before a character of
    // two bytes.
    QRXString::setDefaultConverter("UTF-8");
    ctx.converter = QRXString::getDefaultConverter();
  }
  // Parses a document; its root.
  xercesc::DOMElement* load(const std::string& text) {
    // A copy in the fixture, since callers pass temporaries that are gone once load() has
    // returned. A further load() parses into the same doc, so elements are fetched again after it.
    mvText = text;
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(mvText.data()),
                           static_cast<uint32_t>(mvText.size()), "test");
    EXPECT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc)) << text;
    return doc.getDOMDocumentElement();
  }
  xercesc::DOMElement* first(const char* tag) { return doc.getUniqueElementByTagName(QRXString(tag)); }
  // rest goes behind the data dictionary and holds the model or a transformation dictionary. The
  // default application name is the one that isOwnApplication() accepts; a test of foreign
  // documents passes another.
  static std::string pmml(const std::string& dictionary, const std::string& rest = "",
                          const char* version = "2.1", const char* app = "Velmora Mining") {
    return std::string("<PMML version=\"") + version + "\"><Header copyright=\"c\"><Application name=\"" + app +
           "\" version=\"8.1\"/></Header><DataDictionary>" + dictionary + "</DataDictionary>" + rest + "</PMML>";
  }
  static double real(QRXField* f) {
    double v = 0;
    f->getRealValue(v);
    return v;
  }

  QRXLangContext ctx;
  QRXDOMDocument doc;
  std::string mvText;
};

TEST_F(PmmlReadTest, headerVersionsAndSettings) {
  {
    ReadResult r;
    load(pmml("", "<TreeModel/>", "2.0", "Other Tool"));
    EXPECT_EQ(0, r.readPMMLHeader(doc, first("Header")));
    EXPECT_EQ(2.0, r.getPMMLVersion());
    EXPECT_EQ(0, r.isOwnApplication());
    // No settings element: the reader returns 1, which is not an error.
    EXPECT_EQ(1, r.readSettings(doc, nullptr));
  }
  {
    ReadResult r;
    load("<PMML version=\"2.0\"><Header><Application name=\"Velmora Mining\" version=\"6.1\"/></Header>"
         "<MiningBuildTask><Extension>&lt;DataMining/&gt;</Extension></MiningBuildTask></PMML>");
    EXPECT_EQ(0, r.readPMMLHeader(doc, first("Header")));
    EXPECT_EQ(1, r.isOwnApplication());
    // 6.1 is the version of the application, not the 2.0 of the PMML element.
    EXPECT_EQ(6.1, r.getVersion());
    EXPECT_EQ(0, r.readSettings(doc, first("MiningBuildTask")));
    // The settings are stored as escaped text inside the Extension and come back as markup.
    EXPECT_STREQ("<DataMining/>", r.getMiningSettings());
  }
  // The second document has the accepted version attribute 2.1, so its namespace alone is enough
  // for the refusal.
  const char* refused[] = {"<PMML version=\"3.2\"><Header/></PMML>",
                           "<PMML version=\"2.1\" xmlns=\"http://www.dmg.org/PMML-4_1\"><Header/></PMML>"};
  for (const char* text : refused) {
    ReadResult r;
    load(text);
    EXPECT_EQ(-2, r.readPMMLHeader(doc, first("Header"))) << text;
    EXPECT_EQ(2535, lastNumber());
  }
  ReadResult r;
  // The reader is given an element that is not a Header and must name both: the one it wanted
  // first, the one it found second.
  load("<PMML><Other/></PMML>");
  EXPECT_EQ(-2, r.readPMMLHeader(doc, first("Other")));
  EXPECT_EQ(2530, lastNumber());
  EXPECT_EQ("Header", lastArg1());
  EXPECT_EQ("Other", lastArg2());
}

TEST_F(PmmlReadTest, intervalsFromMarginsAndClosure) {
  // In the first row the margins are swapped: 10 is the closed left one and 2 the open right one.
  // They are put in order and each takes its closure along, so 2 stays open and 10 closed. An
  // absent margin is the no-limit marker and is open even under closedClosed. Without a known
  // closure both ends are open and the status is 1.
  const struct {
    const char* element;
    double lower, upper;
    int lowerClosed, upperClosed;
    short status;
  } cases[] = {
      {"<Interval closure=\"closedOpen\" leftMargin=\"10\" rightMargin=\"2\"/>", 2, 10, 0, 1, 0},
      {"<Interval closure=\"closedClosed\" rightMargin=\"5\"/>", QRX_MISSING_REAL, 5, 0, 1, 0},
      {"<Interval leftMargin=\"1\" rightMargin=\"2\"/>", 1, 2, 0, 0, 1},
      {"<Interval closure=\"half\" leftMargin=\"1\" rightMargin=\"2\"/>", 1, 2, 0, 0, 1},
  };
  for (const auto& c : cases) {
    ReadResult r;
    load(c.element);
    QRXDInterval i;
    EXPECT_EQ(c.status, r.readInterval(doc, doc.getDOMDocumentElement(), i)) << c.element;
    EXPECT_EQ(c.lower, i.getLowerLimit()) << c.element;
    EXPECT_EQ(c.upper, i.getUpperLimit()) << c.element;
    EXPECT_EQ(c.lowerClosed, i.isLowerClosed()) << c.element;
    EXPECT_EQ(c.upperClosed, i.isUpperClosed()) << c.element;
  }
  // The loop does not clear messages, so this one comes from the last row, with the unknown
  // closure.
  EXPECT_EQ(2531, lastNumber());
  EXPECT_EQ("closure=\"half\"", lastArg1());
}

TEST_F(PmmlReadTest, dataTypeConversionTexts) {
  // A year in brackets becomes the first of January of that year, with midnight added for
  // dateTime, and is not padded: 0 gives 0-01-01. The unit is the word before Since, or the ending
  // in timeSeconds. A type without these parts passes through with origin and unit empty.
  const struct {
    const char* dataType;
    const char* type;
    const char* origin;
    const char* unit;
  } cases[] = {
      {"dateDaysSince[1970]", "date", "1970-01-01", "Days"},
      {"dateTimeSecondsSince[1980]", "dateTime", "1980-01-01T00:00:00", "Seconds"},
      {"timeSeconds", "time", "", "Seconds"},
      {"dateTime", "dateTime", "", ""},
      {"dateDaysSince[0]", "date", "0-01-01", "Days"},
      {"double", "double", "", ""},
  };
  for (const auto& c : cases) {
    QRXString type, origin, unit;
    QRXDResult::convertDataType(QRXString(c.dataType), type, origin, unit);
    EXPECT_STREQ(c.type, type.c_str()) << c.dataType;
    EXPECT_STREQ(c.origin, origin.c_str()) << c.dataType;
    EXPECT_STREQ(c.unit, unit.c_str()) << c.dataType;
  }
}

TEST_F(PmmlReadTest, dataDictionaryBuildsTheFields) {
  ReadResult r;
  load(pmml("<DataField name=\"angle\" optype=\"continuous\" isCyclic=\"1\">"
            "<Interval closure=\"closedOpen\" leftMargin=\"0\" rightMargin=\"360\"/></DataField>"
            "<DataField name=\"code\" optype=\"continuous\"><Value value=\"1\"/><Value value=\"2\" displayValue=\"two\"/>"
            "<Value value=\"3\"/></DataField>"
            "<DataField name=\"level\" optype=\"ordinal\" x-isNumeric=\"1\"><Value value=\"4\"/></DataField>"
            "<DataField name=\"colour\" optype=\"categorical\"><Value value=\"a\"/><Value value=\"b\"/>"
            "<Value value=\"c\" property=\"missing\"/></DataField>"
            "<DataField name=\"reading\" optype=\"continuous\"><Value value=\"0\" property=\"invalid\"/>"
            "<Value value=\"9\" property=\"missing\"/></DataField>"
            "<DataField name=\"angle\" optype=\"continuous\"/>"));
  // The second angle at the end causes the refusal. The five fields before it remain in the
  // result, and the checks below look at those.
  EXPECT_EQ(-2, r.readDataDictionary(doc, first("DataDictionary")));
  EXPECT_EQ(2552, lastNumber());
  EXPECT_EQ("angle", lastArg1());
  ASSERT_EQ(5, r.own()->size());
  // angle and reading. code declares continuous as well, but its plain list of values makes it
  // discrete numeric, so it counts among the other three.
  ASSERT_EQ(2, r.getContinuousFields()->size());
  ASSERT_EQ(3, r.getDiscreteFields()->size());

  QRXNumericField* angle = (*r.getContinuousFields())[0];
  EXPECT_EQ(QRX_FT_CONTINUOUS, angle->getFieldType());
  EXPECT_EQ(0.0, angle->getCycleBegin());
  // Begin and length, not begin and end; they have the same figure here because the cycle starts
  // at 0.
  EXPECT_EQ(360.0, angle->getCycleLength());
  // The interval became the cycle: every value is valid again.
  EXPECT_TRUE(angle->getValidRange().contains(500));

  QRXField* code = r.findFieldByName("code");
  EXPECT_EQ(QRX_FT_DISCRETE_NUMERIC, code->getFieldType());
  EXPECT_EQ(3, code->getNbValues());
  // Indexes count from 0, so this is the value 2, the one with a displayValue.
  EXPECT_STREQ("two", code->getDescriptionOfIndex(1));
  // An ordinal field becomes numeric through x-isNumeric.
  EXPECT_EQ(QRX_FT_DISCRETE_NUMERIC, r.findFieldByName("level")->getFieldType());
  QRXCategoricalField* colour = static_cast<QRXCategoricalField*>(r.findFieldByName("colour"));
  EXPECT_EQ(QRX_VT_VALID, colour->getValidityOfIndex(1));
  EXPECT_EQ(QRX_VT_MISSING, colour->getValidityOfIndex(2));

  // Only invalid and missing values: the gaps between them are valid.
  QRXNumericField* reading = (*r.getContinuousFields())[1];
  const QRXDRange& valid = reading->getValidRange();
  // Taking out the points 0 and 9 leaves three open intervals: below 0, between 0 and 9, and above
  // 9. The outer ones have the no-limit marker on their far side.
  ASSERT_EQ(3, valid.getNbOfIntervals());
  EXPECT_EQ(QRX_MISSING_REAL, valid.getInterval(0).getLowerLimit());
  EXPECT_EQ(0.0, valid.getInterval(0).getUpperLimit());
  EXPECT_EQ(9.0, valid.getInterval(2).getLowerLimit());
  EXPECT_EQ(0, valid.getInterval(1).isLowerClosed());
  const QRXDRange& missing = reading->getMissingRange();
  ASSERT_EQ(1, missing.getNbOfIntervals());
  // A single missing value is kept as a closed interval from 9 to 9, since an open one would
  // contain nothing.
  EXPECT_EQ(1, missing.getInterval(0).isLowerClosed());
  EXPECT_EQ(9.0, missing.getInterval(0).getUpperLimit());
}

// An element without its name attribute is named in 2170 with its start
// tag as the document has it, so that what stands in place of the name
// can be found in a large document; the tag is cut at 200 bytes, before a
// character that would not fit whole.
TEST_F(PmmlReadTest, missingNameShowsTheStartTagFound) {
  // A readable field for the rows whose fault lies behind the dictionary.
  const std::string a = "<DataField name=\"a\" optype=\"continuous\"/>";
  const std::string longValue(300, 'v');
  const std::string cutBeforeE(181, 'v');  // 18 bytes of tag before it: the e-acute would end at byte 201
  const struct {
    const char* what;
    std::string document;
    const char* reader;
    // What lastArg1() must give. An empty element is shown as an opening tag, without the slash.
    // Ampersand, quote and less-than stay escaped in a value, while &gt; comes back as a plain
    // sign. The long value is cut at 200 bytes; the row with the accented character gives 18 + 181
    // = 199, as its two bytes would not both fit.
    std::string shown;
  } cases[] = {
      {"another attribute in place of the name", pmml("<DataField attribute=\"z\" optype=\"continuous\"/>"),
       "DataDictionary", "<DataField attribute=\"z\" optype=\"continuous\">"},
      {"no attributes", pmml("<DataField/>"), "DataDictionary", "<DataField>"},
      {"values escaped as written", pmml("<DataField label=\"a&amp;b &quot;c&quot; &lt;d&gt;\"/>"),
       "DataDictionary", "<DataField label=\"a&amp;b &quot;c&quot; &lt;d>\">"},
      {"a long value", pmml("<DataField label=\"" + longValue + "\"/>"), "DataDictionary",
       ("<DataField label=\"" + longValue).substr(0, 200)},
      {"cut before a character", pmml("<DataField label=\"" + cutBeforeE + "\xC3\xA9\"/>"), "DataDictionary",
       "<DataField label=\"" + cutBeforeE},
      {"mining field", pmml(a, "<TreeModel><MiningSchema><MiningField nmae=\"a\"/></MiningSchema></TreeModel>"),
       "MiningSchema", "<MiningField nmae=\"a\">"},
      {"univariate statistics",
       pmml(a, "<TreeModel><ModelStats><UnivariateStats name=\"a\"/></ModelStats></TreeModel>"), "ModelStats",
       "<UnivariateStats name=\"a\">"},
      {"derived field",
       pmml(a, "<TransformationDictionary><DerivedField optype=\"continuous\"><Constant>1</Constant>"
               "</DerivedField></TransformationDictionary>"),
       "DerivedField", "<DerivedField optype=\"continuous\">"},
      // The Apply builds the field, so it is the element shown.
      {"derived field of a function",
       pmml(a, "<TransformationDictionary><DerivedField optype=\"continuous\"><Apply function=\"+\">"
               "<FieldRef field=\"a\"/><Constant>1</Constant></Apply></DerivedField></TransformationDictionary>"),
       "DerivedField", "<Apply function=\"+\">"},
  };
  for (const auto& c : cases) {
    ReadResult r;
    load(c.document);
    const std::string reader = c.reader;
    short status = 0;
    if (reader == "DataDictionary") {
      status = r.readDataDictionary(doc, first("DataDictionary"));
    } else {
      // The other readers look names up in the dictionary, so it must be read first and without
      // error; otherwise the message checked below could be its own.
      ASSERT_EQ(0, r.readDataDictionary(doc, first("DataDictionary"))) << c.what;
      if (reader == "MiningSchema") status = r.readMiningSchema(doc, first("MiningSchema"));
      if (reader == "ModelStats") status = r.readModelStats(doc, first("ModelStats"));
      if (reader == "DerivedField") status = r.readDerivedField(doc, first("DerivedField"), nullptr);
    }
    EXPECT_EQ(-2, status) << c.what;
    EXPECT_EQ(2170, lastNumber()) << c.what;
    EXPECT_EQ(c.shown, lastArg1()) << c.what;
  }
}

TEST_F(PmmlReadTest, miningSchemaSetsIndicatorsAndLimits) {
  ReadResult r;
  // a has no usageType and one limit, b is complete, c has an unknown usageType, and d does not
  // appear in the schema. The four cover the indicator checks below in that order.
  load(pmml("<DataField name=\"a\" optype=\"continuous\"/><DataField name=\"b\" optype=\"continuous\"/>"
            "<DataField name=\"c\" optype=\"continuous\"/><DataField name=\"d\" optype=\"continuous\"/>"
            "<DataField name=\"k\" optype=\"categorical\"><Value value=\"x\"/></DataField>",
            "<TreeModel><MiningSchema>"
            "<MiningField name=\"a\" outliers=\"asExtremeValues\" lowValue=\"5\"/>"
            "<MiningField name=\"b\" usageType=\"predicted\" lowValue=\"-5\" highValue=\"5\"/>"
            "<MiningField name=\"c\" usageType=\"bogus\" lowValue=\"3\" highValue=\"3\"/>"
            "<MiningField name=\"k\" missingValueReplacement=\"x\"/><Extension/>"
            "</MiningSchema></TreeModel>"));
  ASSERT_EQ(0, r.readDataDictionary(doc, first("DataDictionary")));
  ASSERT_EQ(0, r.readMiningSchema(doc, first("MiningSchema")));
  EXPECT_EQ(1, raisedCount("W 2530"));  // the Extension child
  const QRXArray<QRXFieldResIndicator>& ci = *r.getContFieldIndicators();
  EXPECT_EQ(QRX_FRI_ACTIVE, ci[0]);
  EXPECT_EQ(QRX_FRI_PREDICTED, ci[1]);
  // An unknown usageType counts as supplementary and does not stop the reading.
  EXPECT_EQ(QRX_FRI_SUPPLEMENTARY, ci[2]);
  EXPECT_EQ(QRX_FRI_NONE, ci[3]);
  EXPECT_EQ(QRX_OT_AS_EXTREME, r.treatment());
  double low = 0, high = 0;
  // One limit alone is kept: the absent one is the no-limit marker.
  EXPECT_EQ(0, (*r.getContinuousFields())[0]->getLimits(low, high));
  EXPECT_EQ(5.0, low);
  EXPECT_EQ(QRX_MISSING_REAL, high);
  EXPECT_EQ(0, (*r.getContinuousFields())[1]->getLimits(low, high));
  EXPECT_EQ(-5.0, low);
  EXPECT_EQ(5.0, high);
  const char* replacement = nullptr;
  EXPECT_TRUE(r.findFieldByName("k")->getReplacementOfMissingValues(replacement));
  EXPECT_STREQ("x", replacement);
  EXPECT_EQ(1, r.isInitialized());

  // doc now holds another document, while the checks on r are done. The field zz is missing from
  // the dictionary, which is an error and not a warning.
  load(pmml("<DataField name=\"a\" optype=\"continuous\"/>", "<TreeModel><MiningSchema>"
            "<MiningField name=\"zz\"/></MiningSchema></TreeModel>"));
  ReadResult bad;
  ASSERT_EQ(0, bad.readDataDictionary(doc, first("DataDictionary")));
  EXPECT_EQ(-2, bad.readMiningSchema(doc, first("MiningSchema")));
  EXPECT_EQ(2534, lastNumber());
}

// Beyond the few names a reader lists, it hashes them: a repeated name is
// found on either side of that change, and so are the fields a schema names.
TEST_F(PmmlReadTest, manyFieldsAreFoundByName) {
  std::string fields;
  // Twenty fields, f0 to f19, which makes f20 below the first unknown name.
  for (int i = 0; i < 20; ++i) fields += "<DataField name=\"f" + std::to_string(i) + "\" optype=\"continuous\"/>";
  // f2 is repeated from near the start of the list and f19 from its very end.
  for (const char* repeated : {"f2", "f19"}) {
    ReadResult r;
    load(pmml(fields + "<DataField name=\"" + repeated + "\" optype=\"continuous\"/>"));
    EXPECT_EQ(-2, r.readDataDictionary(doc, first("DataDictionary"))) << repeated;
    EXPECT_EQ(2552, lastNumber()) << repeated;
    EXPECT_EQ(repeated, lastArg1());
    // The repeated field was not added: still 20 and not 21.
    EXPECT_EQ(20, r.own()->size()) << repeated;
  }
  // MiningSchema and TreeModel are left open here, so that the last document can add the unknown
  // f20 before closing them.
  const std::string model = "<TreeModel><MiningSchema><MiningField name=\"f3\"/>"
                            "<MiningField name=\"f18\" usageType=\"predicted\"/>";
  load(pmml(fields, model + "</MiningSchema></TreeModel>"));
  ReadResult r;
  ASSERT_EQ(0, r.readDataDictionary(doc, first("DataDictionary")));
  ASSERT_EQ(0, r.readMiningSchema(doc, first("MiningSchema")));
  ASSERT_NE(nullptr, r.findFieldByIndicator(QRX_FRI_PREDICTED));
  EXPECT_STREQ("f18", r.findFieldByIndicator(QRX_FRI_PREDICTED)->getName());
  load(pmml(fields, model + "<MiningField name=\"f20\"/></MiningSchema></TreeModel>"));
  ReadResult unknown;
  ASSERT_EQ(0, unknown.readDataDictionary(doc, first("DataDictionary")));
  EXPECT_EQ(-2, unknown.readMiningSchema(doc, first("MiningSchema")));
  EXPECT_EQ(2534, lastNumber());
  EXPECT_EQ("f20", lastArg1());
}

TEST_F(PmmlReadTest, modelStatisticsAndBucketLimits) {
  const std::string dictionary =
      "<DataField name=\"x\" optype=\"continuous\"/><DataField name=\"y\" optype=\"continuous\"/>"
      "<DataField name=\"k\" optype=\"categorical\"><Value value=\"a\"/><Value value=\"b\"/><Value value=\"c\"/>"
      "</DataField><DataField name=\"none\" optype=\"continuous\"/>";
  // x has three buckets that meet at 10 and 20 and a total of its own. y has a gap between 10 and
  // 10.5. k lists its counts in the order b, a, against a, b, c in the dictionary, and gives no
  // total.
  const std::string stats =
      "<TreeModel><MiningSchema/><ModelStats><Extension/>"
      "<UnivariateStats field=\"x\"><Counts totalFreq=\"100\"/><NumericInfo minimum=\"0\" maximum=\"30\"/>"
      "<ContStats><Interval closure=\"openClosed\" rightMargin=\"10\"/>"
      "<Interval closure=\"openClosed\" leftMargin=\"10\" rightMargin=\"20\"/>"
      "<Interval closure=\"openOpen\" leftMargin=\"20\"/>"
      "<Array type=\"int\" n=\"3\">40 50 10</Array></ContStats></UnivariateStats>"
      "<UnivariateStats field=\"y\"><ContStats><Interval closure=\"closedClosed\" leftMargin=\"0\" rightMargin=\"10\"/>"
      "<Interval closure=\"closedClosed\" leftMargin=\"10.5\" rightMargin=\"20\"/>"
      "<Array type=\"int\" n=\"2\">1 2</Array></ContStats></UnivariateStats>"
      "<UnivariateStats field=\"k\"><DiscrStats><Array type=\"string\" n=\"2\">b a</Array>"
      "<Array type=\"int\" n=\"2\">5 7</Array></DiscrStats></UnivariateStats>"
      "</ModelStats></TreeModel>";
  ReadResult r;
  load(pmml(dictionary, stats));
  ASSERT_EQ(0, r.readDataDictionary(doc, first("DataDictionary")));
  ASSERT_EQ(0, r.readModelStats(doc, first("ModelStats")));
  const QRXContinuousStatistics* x = (*r.getContinuousFields())[0]->getContStatistics();
  ASSERT_NE(nullptr, x);
  ASSERT_NE(nullptr, x->getBucketLimits());
  // Three buckets have two inner limits; the open outer ends are not among them.
  ASSERT_EQ(2, x->getBucketLimits()->size());
  EXPECT_EQ(10.0, (*x->getBucketLimits())[0]);
  EXPECT_EQ(20.0, (*x->getBucketLimits())[1]);
  EXPECT_EQ(100, x->getTotalFrequency());
  // The gap of 0.5 is far wider than a millionth of the bucket.
  EXPECT_EQ(1, raisedCount("E 2540"));
  // The gap costs y its bucket limits and raises an error message, but the status of the reading
  // was still 0 and the statistics object exists.
  EXPECT_EQ(nullptr, (*r.getContinuousFields())[1]->getContStatistics()->getBucketLimits());
  const QRXDiscreteStatistics* k = r.findFieldByName("k")->getDiscrStatistics();
  ASSERT_NE(nullptr, k);
  // Counts are matched by value and not by place: index 0 is a, whose 7 comes second in the array.
  // The total 12 is the sum 5 + 7, as there is no Counts element.
  EXPECT_EQ(7, k->getFrequency(0));
  EXPECT_EQ(5, k->getFrequency(1));
  EXPECT_EQ(12, k->getTotalFrequency());
  // A field without UnivariateStats gets empty statistics.
  EXPECT_NE(nullptr, (*r.getContinuousFields())[2]->getContStatistics());

  ReadResult unknown;
  load(pmml(dictionary, "<TreeModel><ModelStats><Extension/><UnivariateStats field=\"q\"/></ModelStats></TreeModel>"));
  ASSERT_EQ(0, unknown.readDataDictionary(doc, first("DataDictionary")));
  EXPECT_EQ(-2, unknown.readModelStats(doc, first("ModelStats")));
  EXPECT_EQ(2556, lastNumber());
}

// A count is read as a number; one no 64-bit count holds is unreadable,
// so the statistics read as without it.
TEST_F(PmmlReadTest, countsBeyondSixtyFourBitsAreUnreadable) {
  struct Read {
    int32_t warnings;
    int64_t frequency, total;
  };
  // Reads a document with the given Counts element and returns what can differ: new warnings, the
  // frequency of a, and the total. EXPECT is used as the lambda returns a value, so a null pointer
  // is answered with -1 in all three places.
  const auto readWith = [this](const std::string& counts) {
    ReadResult r;
    load(pmml("<DataField name=\"k\" optype=\"categorical\"><Value value=\"a\"/></DataField>",
              "<TreeModel><ModelStats><UnivariateStats field=\"k\">" + counts +
                  "<DiscrStats><Array type=\"string\" n=\"1\">a</Array>"
                  "<Array type=\"int\" n=\"1\">5</Array></DiscrStats></UnivariateStats></ModelStats></TreeModel>"));
    EXPECT_EQ(0, r.readDataDictionary(doc, first("DataDictionary"))) << counts;
    // raisedCount covers the whole test, so the difference gives the warnings of this one reading.
    const int32_t before = raisedCount("W 2531");
    EXPECT_EQ(0, r.readModelStats(doc, first("ModelStats"))) << counts;
    const QRXDiscreteStatistics* k = r.findFieldByName("k")->getDiscrStatistics();
    EXPECT_NE(nullptr, k) << counts;
    if (k == nullptr) return Read{-1, -1, -1};
    return Read{raisedCount("W 2531") - before, k->getFrequency(0), k->getTotalFrequency()};
  };
  // The yardstick for the unreadable rows: a Counts element without totalFreq costs one warning.
  // An unreadable total must end in the same three figures.
  const Read without = readWith("<Counts/>");
  EXPECT_EQ(1, without.warnings);
  const struct {
    const char* total;
    int64_t expected;  // -1: unreadable
  } cases[] = {
      {"12.0", 12},
      {"9.2233720368547748e18", 9223372036854774784},  // the largest double below 2^63
      {"9.2233720368547758e18", -1},  // 2^63
      {"8.88889e+99", -1},
      {"-1e300", -1},
  };
  for (const auto& c : cases) {
    const Read got = readWith(std::string("<Counts totalFreq=\"") + c.total + "\"/>");
    if (c.expected == -1) {
      EXPECT_EQ(without.warnings, got.warnings) << c.total;
      EXPECT_EQ(without.frequency, got.frequency) << c.total;
      EXPECT_EQ(without.total, got.total) << c.total;
    } else {
      // A readable total is taken as given, even where it differs from the array's sum of 5.
      EXPECT_EQ(0, got.warnings) << c.total;
      EXPECT_EQ(5, got.frequency) << c.total;
      EXPECT_EQ(c.expected, got.total) << c.total;
    }
  }
}

// The tolerance for a last bucket open to the top is relative to the size
// of the limit, also below zero.
TEST_F(PmmlReadTest, nearlyContiguousBucketsPass) {
  ReadResult r;
  // The gap lies between -5 and -4.9999999, so it is 1e-7 against a limit of size 5. Were the
  // tolerance taken from the signed limit, it would be negative and even this gap would fail.
  load(pmml("<DataField name=\"y\" optype=\"continuous\"/>",
            "<TreeModel><ModelStats><UnivariateStats field=\"y\"><ContStats>"
            "<Interval closure=\"closedClosed\" leftMargin=\"-20\" rightMargin=\"-10\"/>"
            "<Interval closure=\"closedClosed\" leftMargin=\"-10\" rightMargin=\"-5\"/>"
            "<Interval closure=\"openOpen\" leftMargin=\"-4.9999999\"/>"
            "<Array type=\"int\" n=\"4\">1 2 3 4</Array></ContStats></UnivariateStats></ModelStats></TreeModel>"));
  ASSERT_EQ(0, r.readDataDictionary(doc, first("DataDictionary")));
  ASSERT_EQ(0, r.readModelStats(doc, first("ModelStats")));
  EXPECT_EQ(0, raisedCount("E 2540"));
  ASSERT_NE(nullptr, (*r.getContinuousFields())[0]->getContStatistics()->getBucketLimits());
}

TEST_F(PmmlReadTest, frontOfTheDocumentInOneCall) {
  ReadResult r;
  load(pmml("<DataField name=\"x\" optype=\"continuous\"/>", "<TreeModel><MiningSchema><MiningField name=\"x\"/>"
            "</MiningSchema><ModelStats><UnivariateStats field=\"x\"><ContStats>"
            "<Interval closure=\"openOpen\" rightMargin=\"1\"/><Interval closure=\"closedOpen\" leftMargin=\"1\"/>"
            "<Array type=\"int\" n=\"2\">3 4</Array></ContStats></UnivariateStats></ModelStats></TreeModel>"));
  // One call does the work of the single readers, in the order they depend on.
  EXPECT_EQ(0, r.readDataDictionaryMiningSchemaModelStats(doc, 0, 1));
  ASSERT_NE(nullptr, r.getModelElement());
  EXPECT_EQ(1, r.getContinuousFields()->size());
  // The counts 3 and 4 are added up, as the document gives no total.
  EXPECT_EQ(7, (*r.getContinuousFields())[0]->getContStatistics()->getTotalFrequency());

  // PMML 1.1 may lack the mining schema; 2.0 may not.
  ReadResult old;
  load(pmml("<DataField name=\"x\" optype=\"continuous\"/>", "<TreeModel/>", "1.1"));
  EXPECT_EQ(0, old.readDataDictionaryMiningSchemaModelStats(doc, 0, 0));
  ReadResult newer;
  load(pmml("<DataField name=\"x\" optype=\"continuous\"/>", "<TreeModel/>", "2.0"));
  EXPECT_EQ(-2, newer.readDataDictionaryMiningSchemaModelStats(doc, 0, 0));
  EXPECT_EQ(2530, lastNumber());
  EXPECT_EQ("MiningSchema", lastArg1());
  ReadResult noStats;
  load(pmml("<DataField name=\"x\" optype=\"continuous\"/>", "<TreeModel><MiningSchema/></TreeModel>"));
  // The schema is there but the statistics are not, which gives 1 and not a refusal.
  EXPECT_EQ(1, noStats.readDataDictionaryMiningSchemaModelStats(doc, 0, 1));
}

}  // namespace
