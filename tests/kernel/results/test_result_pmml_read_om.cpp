// The front-of-document readers over the object model read what the DOM
// forms read: each document of a table is read both ways, and the fields,
// values, ranges, indicators, statistics and the messages raised on the
// way are compared. Then the cases where the two forms differ on purpose.
#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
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
#include "qrxgPMML.h"
#include "test_results_support.h"

using namespace qrxgPMML;

namespace {

// Opens the object-model readers to the tests.
class OmResult : public QRXDBasicDescrStatsResult {
 public:
  using QRXDResult::cvtFieldUsageType;
  using QRXDResult::cvtOutlierTreatment;
  using QRXDResult::readDataDictionary;
  using QRXDResult::readDerivedField;
  using QRXDResult::readTransfoDictionary;
  using QRXDResult::readDiscrValues;
  using QRXDResult::readInterval;
  using QRXDResult::readMiningSchema;
  using QRXDResult::readModelStats;
  using QRXDResult::readPMMLHeader;
  using QRXDResult::readSettings;
  using QRXDResult::readUnivariateStatsDiscr;
  using QRXDResult::searchDiscrValues;
  // May be null until a data dictionary has been read: describe tests for that, while computed
  // goes straight through it and so needs a result whose dictionary reader has run. The array
  // stays the result's own and callers must not free it.
  QRXArray<QRXField*>* own() const { return ownFields; }
  int32_t treatment() const { return outlierTreatment; }
};

// Writes a range as its intervals in stored order, with a square bracket for a closed end and a
// round one for an open end. An interval closed at 0 and open at 360 comes out as [0,360) inside
// the braces, and a range without intervals as {}. Two ranges that differ only in closure
// therefore give different texts.
std::string rangeText(const QRXDRange& range) {
  std::string out = "{";
  for (int32_t i = 0; i < range.getNbOfIntervals(); ++i) {
    const QRXDInterval v = range.getInterval(i);
    out += (v.isLowerClosed() ? "[" : "(") + exactNumber(v.getLowerLimit()) + "," + exactNumber(v.getUpperLimit()) +
           (v.isUpperClosed() ? "]" : ")");
  }
  return out + "}";
}

// Everything the front readers give a field, as one text.
std::string describe(QRXField* f) {
  // The name and the alias go into the text unchecked, so both must be non-null strings. The parts
  // below appear only when the field has them, which makes a part present in one form and absent
  // in the other show up as a difference.
  std::string out = std::string(f->getName()) + " type " + std::to_string(f->getFieldType()) + " alias " +
                    f->getAlias();
  // The array and each string in it belong to the caller, so the strings are released one by one
  // before the array itself.
  if (QRXArray<char*>* texts = f->getAllStringValues()) {
    out += " values";
    // A null entry is written as ~ so that it can't be mistaken for an empty string.
    for (int32_t i = 0; i < texts->size(); ++i) out += std::string(" ") + ((*texts)[i] ? (*texts)[i] : "~");
    for (int32_t i = 0; i < texts->size(); ++i) delete[] (*texts)[i];
    delete texts;
  }
  // Ownership is as for the values: strings first, then the array.
  if (QRXArray<char*>* d = f->getAllDescriptionsOnly()) {
    out += " descriptions";
    for (int32_t i = 0; i < d->size(); ++i) out += std::string(" ") + ((*d)[i] ? (*d)[i] : "~");
    for (int32_t i = 0; i < d->size(); ++i) delete[] (*d)[i];
    delete d;
  }
  // Both the return value and the pointer are checked before the text is used. Unlike the lists
  // above, this string is only borrowed and is not freed here.
  const char* replacement = nullptr;
  if (f->getReplacementOfMissingValues(replacement) && replacement != nullptr) out += std::string(" repl ") + replacement;
  // isNumeric is what permits the static_cast; the numeric getters must not be reached for any
  // other field.
  if (f->isNumeric()) {
    QRXNumericField* n = static_cast<QRXNumericField*>(f);
    // getAllRealValues hands over a new array, which the unique_ptr releases at the end of the
    // block.
    std::unique_ptr<QRXArray<double>> reals(n->getAllRealValues());
    // Preset so that the text is the same on each run even if getLimits leaves them unset.
    double lo = 0, hi = 0;
    n->getLimits(lo, hi);
    out += " reals " + exactList(reals.get()) + " valid " + rangeText(n->getValidRange()) + " missing " +
           rangeText(n->getMissingRange()) + " cycle " + exactNumber(n->getCycleBegin()) + "/" +
           exactNumber(n->getCycleLength()) + " conv " + n->getConvTypeStr() + "|" + n->getConvOriginStr().c_str() +
           "|" + n->getConvUnitStr() + " limits " + exactNumber(lo) + "/" + exactNumber(hi) + " outliers " +
           std::to_string(n->getOutlierTreatment());
    // A numeric field without continuous statistics gets no " cont" part at all, rather than one
    // full of zeros, so losing the statistics can't pass for empty ones.
    if (const QRXContinuousStatistics* s = n->getContStatistics()) {
      out += " cont " + std::to_string(s->getTotalFrequency()) + " " + std::to_string(s->getNbValidValues()) + " " +
             exactNumber(s->getMin()) + " " + exactNumber(s->getMax()) + " " + exactNumber(s->getValuesSum()) + " " +
             exactNumber(s->getSquaresSum()) + " limits " + exactList(s->getBucketLimits()) + " freq " +
             exactList(s->getFrequencies()) + " sums " + exactList(s->getValuesSums());
    }
  }
  // Stands outside the numeric branch because numeric fields can carry discrete statistics too, as
  // the field code does in the first test.
  if (const QRXDiscreteStatistics* s = f->getDiscrStatistics()) {
    out += " discr " + std::to_string(s->getTotalFrequency()) + " " + std::to_string(s->getOutOfRangeFrequency()) +
           " freq " + exactList(s->getFrequencies());
  }
  return out;
}

// One line for the result as a whole, then one line per field in the order of ownFields. Comparing
// two such texts thus also compares the number and order of the fields. Missing mining settings
// show as "-".
std::string describe(const OmResult& r) {
  std::string out = "version " + exactNumber(r.getPMMLVersion()) + " own " + std::to_string(r.isOwnApplication()) +
                    " app " + exactNumber(r.getVersion()) + " settings " +
                    (r.getMiningSettings() ? r.getMiningSettings() : "-") + " treatment " +
                    std::to_string(r.treatment()) + " initialized " + std::to_string(r.isInitialized()) +
                    " discrete " + exactList(r.getDiscFieldIndicators()) + " continuous " +
                    exactList(r.getContFieldIndicators()) + "\n";
  // A read that stopped before any fields were created leaves ownFields null; the text then ends
  // after the first line.
  for (int32_t i = 0; r.own() != nullptr && i < r.own()->size(); ++i) out += describe((*r.own())[i]) + "\n";
  return out;
}

// Base of both groups of tests. The messages of all reads in a test gather in one list held by
// ResultTest, so a comparison has to cut out the part one read added (raisedBy), or look at the
// last message directly after the read it belongs to.
class PmmlReadOmTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    // The default converter must be set before ctx picks it up on the next line, since ctx is
    // handed to each DOM parse.
    QRXString::setDefaultConverter("UTF-8");
    ctx.converter = QRXString::getDefaultConverter();
  }

  // The front of the document read over the DOM: the status of the first
  // reader that failed, else 0.
  short readDom(const std::string& text, OmResult& r) {
    // The document lives only as long as this call, yet callers describe the result afterwards.
    // Nothing that describe prints may therefore point into the DOM.
    QRXDOMDocument doc;
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                           "test");
    // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function that
    // returns void. A parse error is recorded and the readers still run.
    EXPECT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc)) << text;
    auto element = [&doc](const char* tag) { return doc.getUniqueElementByTagName(QRXString(tag)); };
    // Only a negative status stops the chain. A positive one lets the next reader run and is
    // overwritten by it, so a warning reaches the caller only when it comes from the last reader.
    short status = r.readPMMLHeader(doc, element("Header"));
    if (status >= 0) status = r.readSettings(doc, element("MiningBuildTask"));
    if (status >= 0) status = r.readDataDictionary(doc, element("DataDictionary"));
    if (status >= 0) status = r.readMiningSchema(doc, element("MiningSchema"));
    if (status >= 0) status = r.readModelStats(doc, element("ModelStats"));
    return status;
  }

  // The same over the object model.
  short readOm(const std::string& text, OmResult& r) {
    // As in readDom, the tree is gone when the result is described, so the result has to hold what
    // it needs itself.
    QRXGPMML root;
    EXPECT_EQ(0, root.parseString(QRXString(text.c_str()))) << text;
    short rc = 0;
    // The getters are called only after the matching contains call has said yes. Whatever is
    // absent is passed on as a null pointer, which leaves it to the reader to raise the message
    // for a missing element.
    const QRXGMiningModel* model = root.containsMiningModel() ? &root.getMiningModel(rc) : nullptr;
    short status = r.readPMMLHeader(root.containsHeader() ? &root.getHeader(rc) : nullptr);
    // Most documents here have no MiningBuildTask. The reader answers a null one with 1, which is
    // not negative, so the chain goes on to the dictionary.
    if (status >= 0) status = r.readSettings(root.containsMiningBuildTask() ? &root.getMiningBuildTask(rc) : nullptr);
    if (status >= 0) status = r.readDataDictionary(root.containsDataDictionary() ? &root.getDataDictionary(rc) : nullptr);
    if (status >= 0) {
      // Two levels can be missing, the model and the schema in it, and both end up as the same
      // null pointer.
      status = r.readMiningSchema(model != nullptr && model->containsMiningSchema() ? &model->getMiningSchema(rc)
                                                                                   : nullptr);
    }
    if (status >= 0) {
      status = r.readModelStats(model != nullptr && model->containsModelStats() ? &model->getModelStats(rc) : nullptr);
    }
    return status;
  }

  // The whole front in one call, both ways: the same status (or, with
  // sameSign, the same sign), messages and result.
  void expectWholeFrontAlike(const std::string& text, bool sameSign = false) {
    // Returns void so that the ASSERTs can leave it when a parse fails. They leave only this
    // helper: the calling test goes on with its next document.
    OmResult dom, om;
    QRXDOMDocument doc;
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                           "test");
    ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc)) << text;
    QRXGPMML root;
    ASSERT_EQ(0, root.parseString(QRXString(text.c_str()))) << text;
    short domStatus = 0, omStatus = 0;
    // Both parses are done by now, so only messages of the readers are compared here. In the
    // step-by-step comparisons the parse runs inside raisedBy and its messages count as well.
    const std::vector<std::string> domMessages =
        raisedBy([&] { domStatus = dom.readDataDictionaryMiningSchemaModelStats(doc, 0, 1); });
    const std::vector<std::string> omMessages =
        raisedBy([&] { omStatus = om.readDataDictionaryMiningSchemaModelStats(root, 0, 1); });
    // The object model can return a warning status of 1 where the DOM form returns another
    // non-negative one. Callers that read derived fields therefore compare only whether both
    // failed.
    if (sameSign) {
      EXPECT_EQ(domStatus < 0, omStatus < 0) << text;
    } else {
      EXPECT_EQ(domStatus, omStatus) << text;
    }
    EXPECT_EQ(domMessages, omMessages) << text;
    EXPECT_EQ(describe(dom), describe(om)) << text;
  }

  // The messages raised by fn.
  std::vector<std::string> raisedBy(const std::function<void()>& fn) {
    // Remembers the length of the list, runs fn and returns what lies behind that mark. With 5
    // messages before and 7 after, the result is the last 2. fn must not shorten the list, or the
    // start of the slice would lie beyond its end.
    const size_t before = raised().size();
    fn();
    const std::vector<std::string> all = raised();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  }

  // Puts raw XML into a fixed frame: dictionary becomes the content of DataDictionary, model that
  // of the one MiningModel, and task goes between Header and DataDictionary. The arguments are not
  // escaped, so text that should survive as markup in a value must arrive already escaped. version
  // sets the PMML version, not that of the Application.
  static std::string pmml(const std::string& dictionary, const std::string& model, const char* version = "2.1",
                          const std::string& task = "") {
    return std::string("<PMML version=\"") + version +
           "\"><Header copyright=\"c\"><Application name=\"Velmora Mining\" version=\"8.1\"/></Header>" + task +
           "<DataDictionary>" + dictionary + "</DataDictionary><MiningModel>" + model + "</MiningModel></PMML>";
  }

  QRXLangContext ctx;
};

TEST_F(PmmlReadOmTest, objectModelReadsTheSameAsTheDom) {
  // In age the bucket counts 40, 50 and 8 add up to 98, the total of 100 less the 2 missing. The
  // last interval has no right margin. color lists b before a, against the order of the
  // dictionary. code brings counts for values its DataField doesn't declare. The two intervals of
  // gap don't meet, as one ends at 10 and the next starts at 10.5.
  const std::string stats =
      "<ModelStats>"
      "<UnivariateStats field=\"age\"><Counts totalFreq=\"100\" missingFreq=\"2\"/>"
      "<NumericInfo minimum=\"0\" maximum=\"30\"/><ContStats totalValuesSum=\"1200\" totalSquaresSum=\"9\">"
      "<Interval closure=\"closedClosed\" leftMargin=\"0\" rightMargin=\"10\"/>"
      "<Interval closure=\"openClosed\" leftMargin=\"10\" rightMargin=\"20\"/>"
      "<Interval closure=\"openOpen\" leftMargin=\"20\"/>"
      "<Array type=\"int\" n=\"3\">40 50 8</Array><Array type=\"real\" n=\"3\">100 700 500</Array></ContStats>"
      "</UnivariateStats>"
      "<UnivariateStats field=\"color\"><Counts totalFreq=\"60\"/><DiscrStats>"
      "<Array type=\"string\" n=\"2\">b a</Array><Array type=\"int\" n=\"2\">5 7</Array></DiscrStats>"
      "</UnivariateStats>"
      "<UnivariateStats field=\"code\"><DiscrStats><Array type=\"string\" n=\"3\">1 2 3</Array>"
      "<Array type=\"int\" n=\"3\">4 5 6</Array></DiscrStats></UnivariateStats>"
      "<UnivariateStats field=\"gap\"><ContStats><Interval closure=\"closedClosed\" leftMargin=\"0\" rightMargin=\"10\"/>"
      "<Interval closure=\"closedClosed\" leftMargin=\"10.5\" rightMargin=\"20\"/>"
      "<Array type=\"int\" n=\"2\">1 2</Array></ContStats></UnivariateStats>"
      "</ModelStats>";
  // Each field adds a case of its own: a date data type, values with and without a display value,
  // a missing value beside valid ones or alone (kind), a cycle given by an interval (angle), one
  // number that is both missing and invalid (level), intervals open to one side (gap), and a
  // numeric list holding a text and a Value without a value (n).
  const std::string dictionary =
      "<DataField name=\"age\" displayName=\"Age\" optype=\"continuous\" dataType=\"dateDaysSince[1970]\"/>"
      "<DataField name=\"color\" optype=\"categorical\"><Value value=\"a\" displayValue=\"A\"/><Value value=\"b\"/>"
      "<Value value=\"c\"/><Value value=\"x\" property=\"missing\"/></DataField>"
      "<DataField name=\"code\" optype=\"ordinal\" x-isNumeric=\"1\" isCyclic=\"1\"/>"
      "<DataField name=\"angle\" optype=\"continuous\" isCyclic=\"1\">"
      "<Interval closure=\"closedOpen\" leftMargin=\"0\" rightMargin=\"360\"/></DataField>"
      "<DataField name=\"level\" optype=\"continuous\"><Value value=\"0\" property=\"invalid\"/>"
      "<Value value=\"9\" property=\"missing\"/><Value value=\"9\" property=\"invalid\"/></DataField>"
      "<DataField name=\"gap\" optype=\"continuous\" taxonomy=\"t\"><Interval closure=\"openOpen\" rightMargin=\"5\"/>"
      "<Interval leftMargin=\"7\"/></DataField>"
      "<DataField name=\"kind\" optype=\"categorical\"><Value value=\"k\" property=\"missing\"/></DataField>"
      "<DataField name=\"n\" optype=\"ordinal\" x-isNumeric=\"1\"><Value value=\"1\"/><Value value=\"x\"/>"
      "<Value/></DataField>";
  // The outlier limits come with one side only (age), with both (code), and with both equal
  // (level). gap, kind and n are left out of the schema, so fields unknown to it are compared too.
  const std::string schema =
      "<MiningSchema><MiningField name=\"age\" outliers=\"asExtremeValues\" lowValue=\"-5\"/>"
      "<MiningField name=\"color\" usageType=\"predicted\" missingValueReplacement=\"a\"/>"
      "<MiningField name=\"code\" usageType=\"group\" outliers=\"asMissingValues\" lowValue=\"1\" highValue=\"3\"/>"
      "<MiningField name=\"angle\" usageType=\"supplementary\"/>"
      "<MiningField name=\"level\" outliers=\"asMissingValues\" lowValue=\"5\" highValue=\"5\"/></MiningSchema>";
  // The first entry is read again by index after the loop, so it has to stay in front. The second
  // differs from it only in the PMML version. The last one has neither an Application nor a
  // MiningModel, which sends null pointers to the model's readers.
  const std::vector<std::string> documents = {
      pmml(dictionary, schema + stats, "2.1",
           "<MiningBuildTask><Extension>&lt;DataMining/&gt;</Extension></MiningBuildTask>"),
      pmml(dictionary, schema + stats, "1.1",
           "<MiningBuildTask><Extension>&lt;DataMining/&gt;</Extension></MiningBuildTask>"),
      pmml("", "<MiningSchema/><ModelStats/>"),
      // Errors end both forms at the same place.
      pmml("<DataField name=\"a\" optype=\"continuous\"/><DataField name=\"a\" optype=\"categorical\"/>", ""),
      pmml("<DataField name=\"a\"/>", ""),
      pmml("<DataField optype=\"continuous\"/>", ""),
      pmml("<DataField name=\"a\" optype=\"continuous\"/>", "<MiningSchema><MiningField name=\"b\"/></MiningSchema>"),
      pmml("<DataField name=\"a\" optype=\"continuous\"/>", "<MiningSchema><MiningField/></MiningSchema>"),
      pmml("<DataField name=\"a\" optype=\"continuous\"/>",
           "<MiningSchema/><ModelStats><UnivariateStats field=\"b\"/></ModelStats>"),
      pmml("<DataField name=\"a\" optype=\"continuous\"/>",
           "<MiningSchema/><ModelStats><UnivariateStats><Counts/></UnivariateStats></ModelStats>"),
      pmml("<DataField name=\"a\" optype=\"continuous\"/>",
           "<MiningSchema/><ModelStats><UnivariateStats field=\"a\"><Counts/><ContStats>"
           "<Interval closure=\"openOpen\"/><Array type=\"int\" n=\"1\">3</Array></ContStats></UnivariateStats>"
           "</ModelStats>"),
      "<PMML version=\"3.0\"><Header/><DataDictionary/></PMML>",
  };
  for (const std::string& text : documents) {
    OmResult dom, om;
    short domStatus = 0, omStatus = 0;
    // Each form fills a fresh result, and raisedBy separates the two message lists although both
    // reads add to the same one.
    const std::vector<std::string> domMessages = raisedBy([&] { domStatus = readDom(text, dom); });
    const std::vector<std::string> omMessages = raisedBy([&] { omStatus = readOm(text, om); });
    EXPECT_EQ(domStatus, omStatus) << text;
    EXPECT_EQ(domMessages, omMessages) << text;
    EXPECT_EQ(describe(dom), describe(om)) << text;
    // The same text once more through the single combined call, so that the step-by-step readers
    // and the combined one are both held to the DOM.
    expectWholeFrontAlike(text);
  }
  // The first document's fields, as both forms read them.
  OmResult r;
  // Agreement alone would also hold if both forms were wrong in the same way, so a few results are
  // checked against values worked out by hand.
  ASSERT_EQ(0, readOm(documents[0], r));
  EXPECT_STREQ("<DataMining/>", r.getMiningSettings());
  QRXField* color = r.findFieldByName("color");
  ASSERT_NE(nullptr, color);
  ASSERT_NE(nullptr, color->getDiscrStatistics());
  // The statistics give 5 for b and 7 for a. The field's values run a, b, so the counts have to be
  // rearranged to 7, 5.
  EXPECT_EQ("[7 5]", exactList(color->getDiscrStatistics()->getFrequencies()));
  QRXNumericField* age = static_cast<QRXNumericField*>(r.findFieldByName("age"));
  ASSERT_NE(nullptr, age->getContStatistics());
  // Only the borders between neighbouring intervals become limits: 0-10, 10-20 and 20 upwards give
  // 10 and 20. The outer margin 0 is not among them.
  EXPECT_EQ("[10 20]", exactList(age->getContStatistics()->getBucketLimits()));
  QRXNumericField* angle = static_cast<QRXNumericField*>(r.findFieldByName("angle"));
  // The cycle runs over the field's only interval, from 0 to 360, which gives a length of 360.
  EXPECT_EQ(360.0, angle->getCycleLength());
  // The object model hands over the usage as a number, and for a predicted field the second
  // argument refines the result: 1 with "class" gives the predicted class.
  EXPECT_EQ(QRX_FRI_SUPPLEMENTARY, r.cvtFieldUsageType(2u, nullptr));
  EXPECT_EQ(QRX_FRI_PREDICTED_CLASS, r.cvtFieldUsageType(1u, "class"));
  EXPECT_EQ(QRX_OT_AS_EXTREME, r.cvtOutlierTreatment(2u));
  // A number that stands for no other treatment leaves outliers as they are.
  EXPECT_EQ(QRX_OT_AS_IS, r.cvtOutlierTreatment(7u));
}

TEST_F(PmmlReadOmTest, absentElementsAreReportedAsNull) {
  OmResult r;
  const struct {
    std::function<short()> read;
    const char* expected;
  } cases[] = {
      {[&] { return r.readPMMLHeader(static_cast<const QRXGHeader*>(nullptr)); }, "Header"},
      {[&] { return r.readDataDictionary(static_cast<const QRXGDataDictionary*>(nullptr)); }, "DataDictionary"},
      {[&] { return r.readMiningSchema(static_cast<const QRXGMiningSchema*>(nullptr)); }, "MiningSchema"},
      {[&] { return r.readModelStats(static_cast<const QRXGModelStats*>(nullptr)); }, "ModelStats"},
  };
  for (const auto& c : cases) {
    // Clears what the case before left, so that number and arguments can only come from the read
    // that follows.
    forget();
    EXPECT_EQ(-2, c.read()) << c.expected;
    EXPECT_EQ(2530, lastNumber());
    EXPECT_EQ(c.expected, lastArg1());
    EXPECT_EQ("NULL", lastArg2());
  }
  // A Header outside a PMML root names what holds it instead.
  QRXGHeader alone;
  // No forget() is needed here: the last case left ModelStats as first argument, so finding PMML
  // proves that a new message was raised.
  EXPECT_EQ(-2, r.readPMMLHeader(&alone));
  EXPECT_EQ("PMML", lastArg1());
  EXPECT_EQ("NULL", lastArg2());
  // Missing settings are no failure. The 1 lets a reading chain continue, unlike the -2 of the
  // four elements above.
  EXPECT_EQ(1, r.readSettings(static_cast<const QRXGMiningBuildTask*>(nullptr)));
  EXPECT_EQ(nullptr, r.readUnivariateStatsDiscr(static_cast<const QRXGUnivariateStats*>(nullptr), nullptr));
}

TEST_F(PmmlReadOmTest, whereTheObjectModelDiffersFromTheDom) {
  // An Application version below 0 is taken by the object model, not by
  // the DOM.
  const std::string zero =
      "<PMML version=\"2.0\"><Header><Application name=\"Velmora Mining\" version=\"-1\"/></Header></PMML>";
  OmResult dom, om;
  QRXDOMDocument doc;
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(zero.data()), static_cast<uint32_t>(zero.size()),
                         "test");
  ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc));
  EXPECT_EQ(0, dom.readPMMLHeader(doc, doc.getUniqueElementByTagName(QRXString("Header"))));
  QRXGPMML root;
  ASSERT_EQ(0, root.parseString(QRXString(zero.c_str())));
  short rc = 0;
  EXPECT_EQ(0, om.readPMMLHeader(&root.getHeader(rc)));
  // Both reads returned 0, so the difference shows only in the stored version: no message or
  // status points to it.
  EXPECT_NE(-1.0, dom.getVersion());
  EXPECT_EQ(-1.0, om.getVersion());

  // Numbers of a numeric field's value list that are no numbers are left
  // out one by one, each with 2537.
  const std::string text = pmml("<DataField name=\"n\" optype=\"ordinal\" x-isNumeric=\"1\"/>",
                                "<MiningSchema/><ModelStats><UnivariateStats field=\"n\"><DiscrStats>"
                                "<Array type=\"string\" n=\"3\">1 x 3</Array></DiscrStats></UnivariateStats>"
                                "</ModelStats>");
  OmResult values;
  std::vector<std::string> messages = raisedBy([&] { EXPECT_EQ(0, readOm(text, values)); });
  // One message for the one bad entry, x. Counting just this number leaves room for other messages
  // from the same read.
  EXPECT_EQ(1, std::count(messages.begin(), messages.end(), "W 2537"));
  // The list closes up around the rejected entry: 1, x, 3 becomes 1, 3 without a gap or a
  // placeholder. The array is the caller's to free.
  std::unique_ptr<QRXArray<double>> reals(values.findFieldByName("n")->getAllRealValues());
  EXPECT_EQ("[1 3]", exactList(reals.get()));

  // 2170 shows the start tag found; the object model keeps only the
  // attributes it knows, so one it does not know is shown by the DOM alone.
  const struct {
    // dom and om hold the start tag each form is expected to show for the same DataField without a
    // name. In the first case they agree, and the ampersand appears escaped again as in the input.
    std::string dataField;
    const char* dom;
    const char* om;
  } unnamed[] = {
      {"<DataField displayName=\"A &amp; B\" optype=\"continuous\"/>",
       "<DataField displayName=\"A &amp; B\" optype=\"continuous\">",
       "<DataField displayName=\"A &amp; B\" optype=\"continuous\">"},
      {"<DataField attribute=\"z\" optype=\"continuous\"/>", "<DataField attribute=\"z\" optype=\"continuous\">",
       "<DataField optype=\"continuous\">"},
  };
  for (const auto& c : unnamed) {
    OmResult domRead, omRead;
    EXPECT_EQ(-2, readDom(pmml(c.dataField, ""), domRead)) << c.dataField;
    // The last message is checked between the two reads, because the second read replaces it.
    EXPECT_EQ(2170, lastNumber());
    EXPECT_EQ(c.dom, lastArg1());
    EXPECT_EQ(-2, readOm(pmml(c.dataField, ""), omRead)) << c.dataField;
    EXPECT_EQ(2170, lastNumber());
    EXPECT_EQ(c.om, lastArg1());
  }

  // Statistics outside the MiningModel give the object model no values.
  const std::string outside =
      "<PMML version=\"2.1\"><Header/><DataDictionary><DataField name=\"c\" optype=\"categorical\"/>"
      "</DataDictionary><TreeModel><ModelStats><UnivariateStats field=\"c\"><DiscrStats>"
      "<Array type=\"string\" n=\"1\">a</Array><Array type=\"int\" n=\"1\">1</Array></DiscrStats>"
      "</UnivariateStats></ModelStats></TreeModel></PMML>";
  QRXGPMML tree;
  ASSERT_EQ(0, tree.parseString(QRXString(outside.c_str())));
  OmResult treeResult;
  // Only the dictionary reader runs. c declares no Value elements, and the counts lie in a
  // TreeModel, so the field ends up with no values and the read still succeeds.
  EXPECT_EQ(0, treeResult.readDataDictionary(&tree.getDataDictionary(rc)));
  EXPECT_EQ(0, treeResult.findFieldByName("c")->getNbValues());
}

}  // namespace

namespace {

// Derived fields over the data fields age (continuous), colour (red, blue)
// and code (1, 2, x), read over the DOM and over the object model.
class DerivedOmTest : public PmmlReadOmTest {
 protected:
  // The TransformationDictionary is there even when transformations is empty, which is why readOm
  // below can fetch it without asking first. The same goes for the model and its schema. code is a
  // data field that the schema doesn't list.
  static std::string document(const std::string& transformations) {
    return "<PMML version=\"2.1\"><Header/><DataDictionary>"
           "<DataField name=\"age\" optype=\"continuous\"/>"
           "<DataField name=\"colour\" optype=\"categorical\"><Value value=\"red\"/><Value value=\"blue\"/>"
           "</DataField><DataField name=\"code\" optype=\"categorical\"><Value value=\"1\"/>"
           "<Value value=\"2\"/><Value value=\"x\"/></DataField></DataDictionary>"
           "<TransformationDictionary>" +
           transformations +
           "</TransformationDictionary><MiningModel><MiningSchema><MiningField name=\"age\"/>"
           "<MiningField name=\"colour\" usageType=\"supplementary\"/></MiningSchema></MiningModel></PMML>";
  }
  // Hides the two-argument readDom of the base class. The caller supplies the document and so
  // keeps it in existence while the derived fields are evaluated.
  short readDom(const std::string& text, OmResult& r, QRXDOMDocument& doc) {
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                           "test");
    EXPECT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc)) << text;
    auto element = [&doc](const char* tag) { return doc.getUniqueElementByTagName(QRXString(tag)); };
    short status = r.readDataDictionary(doc, element("DataDictionary"));
    if (status >= 0) status = r.readTransfoDictionary(doc, element("TransformationDictionary"));
    // The schema is read only after a successful start, and its own status is dropped. The caller
    // gets the status of the transformations, a warning of 1 included.
    if (status >= 0) r.readMiningSchema(doc, element("MiningSchema"));
    return status;
  }
  // The tree belongs to the caller for the same reason as the DOM document above.
  short readOm(const std::string& text, OmResult& r, QRXGPMML& root) {
    EXPECT_EQ(0, root.parseString(QRXString(text.c_str()))) << text;
    short rc = 0;
    short status = r.readDataDictionary(&root.getDataDictionary(rc));
    if (status >= 0) status = r.readTransfoDictionary(&root.getTransformationDictionary(rc));
    if (status >= 0) r.readMiningSchema(&root.getMiningModel(rc).getMiningSchema(rc));
    return status;
  }
  // The values of every computed field for a few input rows.
  static std::string computed(OmResult& r) {
    // Needs a result read from a text made by document(): the three data fields are looked up by
    // name and cast to the types declared there, without a check.
    std::string out;
    // The data fields, also where a derived field took over the name.
    auto dataField = [&r](const char* name) {
      for (int32_t i = 0; i < r.own()->size(); ++i) {
        QRXField* f = (*r.own())[i];
        // Skipping computed fields matters when a derived field is itself called age: the inputs
        // must go into the data field, not into the field computed from it.
        if (!f->isComputedFunction() && std::string(f->getName()) == name) return f;
      }
      // The cast gives both return statements of the lambda the same type, which its deduced
      // return type requires.
      return static_cast<QRXField*>(nullptr);
    };
    QRXNumericField* age = static_cast<QRXNumericField*>(dataField("age"));
    QRXCategoricalField* colour = static_cast<QRXCategoricalField*>(dataField("colour"));
    QRXCategoricalField* code = static_cast<QRXCategoricalField*>(dataField("code"));
    // With ageN as age / 100, the border 0.3 between the bands lies at age 30, so 29.5 is just
    // below it and 75 clearly above. 150 lies beyond the last point of the norm, and x is the code
    // that is not a number.
    const struct {
      double age;
      const char* colour;
      const char* code;
    } rows[] = {{20, "red", "1"}, {29.5, "blue", "2"}, {75, "blue", "x"}, {150, "red", "1"}};
    for (const auto& row : rows) {
      // All inputs of a row are set before the first update, otherwise a derived field would mix
      // values of two rows.
      age->setValue(row.age);
      colour->setValue(row.colour);
      code->setValue(row.code);
      for (int32_t i = 0; i < r.own()->size(); ++i) {
        QRXField* f = (*r.own())[i];
        if (!f->isComputedFunction()) continue;
        f->updateComputedValue(QRX_CS_RECORD_READ);
        const char* text = nullptr;
        f->getStringValue(text);
        double v = 0;
        const int valid = f->getRealValue(v);
        // Written as name=text/number/valid, for example score=4.25/4.25/1. A field that is not
        // numeric leaves the middle empty, and a null text shows as ~.
        out += std::string(f->getName()) + "=" + (text != nullptr ? text : "~") + "/" +
               (f->isNumeric() ? exactNumber(v) : "") + "/" + std::to_string(valid) + " ";
      }
      out += "\n";
    }
    return out;
  }
};

TEST_F(DerivedOmTest, objectModelDerivesTheSameFieldsAsTheDom) {
  // scale maps 0 to 0 and 50 to 1, so 20 becomes 0.4. f and g call each other without end, which
  // matters only in the document that applies f; the others that define them use just scale.
  const std::string functions =
      "<DefineFunction name=\"scale\" optype=\"continuous\"><ParameterField name=\"x\" optype=\"continuous\"/>"
      "<NormContinuous field=\"x\"><LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"50\" norm=\"1\"/>"
      "</NormContinuous></DefineFunction>"
      "<DefineFunction name=\"f\" optype=\"continuous\"><ParameterField name=\"x\" optype=\"continuous\"/>"
      "<Apply function=\"g\"><FieldRef field=\"x\"/></Apply></DefineFunction>"
      "<DefineFunction name=\"g\" optype=\"continuous\"><ParameterField name=\"y\" optype=\"continuous\"/>"
      "<Apply function=\"f\"><FieldRef field=\"y\"/></Apply></DefineFunction>";
  // The fields build on each other in document order. For age 75 and colour blue, ageN is 0.75,
  // band is old because 0.75 lies in [0.3, 1), and score finds the row old/blue with 4.25. The
  // last field has no name.
  const std::string chain =
      "<DerivedField name=\"ageN\" optype=\"continuous\"><NormContinuous field=\"age\">"
      "<LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"100\" norm=\"1\"/></NormContinuous></DerivedField>"
      "<DerivedField name=\"band\" displayName=\"Band\" optype=\"categorical\"><Discretize field=\"ageN\" "
      "defaultValue=\"none\" mapMissingTo=\"gone\">"
      "<DiscretizeBin binValue=\"young\"><Interval closure=\"openOpen\" rightMargin=\"0.3\"/></DiscretizeBin>"
      "<DiscretizeBin binValue=\"old\"><Interval closure=\"closedOpen\" leftMargin=\"0.3\" rightMargin=\"1\"/>"
      "</DiscretizeBin></Discretize></DerivedField>"
      "<DerivedField name=\"score\" optype=\"continuous\"><MapValues outputColumn=\"out\" defaultValue=\"-1\">"
      "<FieldColumnPair field=\"band\" column=\"b\"/><FieldColumnPair field=\"colour\" column=\"c\"/>"
      "<InlineTable><row><b>young</b><c>red</c><out>1.5</out></row><row><b>young</b><c>blue</c><out>2</out></row>"
      "<row><b>old</b><c>red</c><out>3</out></row><row><b>old</b><c>blue</c><out>4.25</out></row>"
      "</InlineTable></MapValues></DerivedField>"
      "<DerivedField name=\"isRed\" optype=\"continuous\"><NormDiscrete field=\"colour\" value=\"red\"/></DerivedField>"
      "<DerivedField name=\"above\" optype=\"continuous\"><NormDiscrete field=\"age\" method=\"thermometer\" "
      "value=\"30\"/></DerivedField>"
      "<DerivedField name=\"c\" optype=\"continuous\"><Constant>3.5</Constant></DerivedField>"
      "<DerivedField name=\"v\"><Constant><Value value=\"k\" displayValue=\"K\" property=\"missing\"/></Constant>"
      "</DerivedField>"
      "<DerivedField name=\"codeText\"><FieldRef field=\"code\"/></DerivedField>"
      "<DerivedField name=\"ageText\" optype=\"categorical\"><FieldRef field=\"age\"/></DerivedField>"
      "<DerivedField name=\"s\" optype=\"continuous\"><Apply function=\"sum\"><FieldRef field=\"age\"/>"
      "<Constant>1</Constant><Apply function=\"scale\"><FieldRef field=\"age\"/></Apply></Apply></DerivedField>"
      "<DerivedField optype=\"continuous\"><NormContinuous field=\"ageN\"><LinearNorm orig=\"0\" norm=\"1\"/>"
      "<LinearNorm orig=\"1\" norm=\"0\"/></NormContinuous></DerivedField>";
  // The first entry holds the functions and the full chain, and its computed values are checked by
  // hand after the loop, so it must stay first. Entries that put a faulty field before or after
  // the chain show how many of the good fields each form keeps.
  const std::vector<std::string> documents = {
      document(functions + chain),
      document(""),
      // A derived field that replaces the data field of its name.
      document("<DerivedField name=\"age\" optype=\"continuous\"><FieldRef field=\"age\"/></DerivedField>"),
      // Warnings and errors: the same messages and the same fields so far.
      document("<DerivedField name=\"d\"><FieldRef field=\"later\"/></DerivedField>" + chain),
      document(chain + "<DerivedField name=\"d\"><Extension/></DerivedField>"),
      document("<DerivedField name=\"d\" optype=\"continuous\"><FieldRef field=\"code\"/></DerivedField>"),
      document("<DerivedField name=\"d\"><NormContinuous field=\"age\"><LinearNorm orig=\"0\" norm=\"0\"/>"
               "</NormContinuous></DerivedField>"),
      document("<DerivedField name=\"d\"><NormContinuous field=\"colour\"><LinearNorm orig=\"0\" norm=\"0\"/>"
               "<LinearNorm orig=\"1\" norm=\"1\"/></NormContinuous></DerivedField>"),
      document("<DerivedField name=\"d\" optype=\"continuous\"><Apply function=\"sqrt\"><FieldRef field=\"age\"/>"
               "<FieldRef field=\"age\"/></Apply></DerivedField>"),
      document("<DerivedField name=\"d\" optype=\"continuous\"><Apply function=\"concat\"><FieldRef field=\"code\"/>"
               "</Apply></DerivedField>"),
      document("<DerivedField name=\"d\"><Apply function=\"nope\"><FieldRef field=\"age\"/></Apply></DerivedField>"),
      document(functions + "<DerivedField name=\"d\" optype=\"continuous\"><Apply function=\"f\">"
                           "<FieldRef field=\"age\"/></Apply></DerivedField>"),
      document("<DerivedField name=\"d\"><Apply><FieldRef field=\"age\"/></Apply></DerivedField>" + chain),
      document("<DerivedField name=\"d\"><MapValues outputColumn=\"o\"><FieldColumnPair field=\"code\" column=\"c\"/>"
               "<TableLocator/></MapValues></DerivedField>"),
      document("<DerivedField name=\"d\"><Discretize field=\"age\"><DiscretizeBin/></Discretize></DerivedField>"),
  };
  for (const std::string& text : documents) {
    OmResult dom, om;
    // Declared outside the reading lambdas so that both documents still exist when describe and
    // computed use the results. They are declared after the results and so destroyed before them.
    QRXDOMDocument doc;
    QRXGPMML root;
    short domStatus = 0, omStatus = 0;
    const std::vector<std::string> domMessages = raisedBy([&] { domStatus = readDom(text, dom, doc); });
    const std::vector<std::string> omMessages = raisedBy([&] { omStatus = readOm(text, om, root); });
    EXPECT_EQ(domStatus < 0, omStatus < 0) << text;
    EXPECT_EQ(domMessages, omMessages) << text;
    EXPECT_EQ(describe(dom), describe(om)) << text;
    // This runs for failed reads as well. That works because the data dictionary is read first and
    // is the same valid one in each document, so the input fields are there.
    EXPECT_EQ(computed(dom), computed(om)) << text;
    expectWholeFrontAlike(text, true);
  }
  // The values, as the test states them by hand, of the object model's read.
  OmResult r;
  QRXGPMML root;
  ASSERT_EQ(0, readOm(documents[0], r, root));
  const std::string values = computed(r);
  // The first row has age 20, so ageN is 0.2 and lies below 0.3.
  EXPECT_NE(std::string::npos, values.find("band=young/")) << values;
  EXPECT_NE(std::string::npos, values.find("score=4.25/4.25/1")) << values;
  // s adds age, the constant 1 and scale(age): 20 + 1 + 0.4. The number is computed in the same
  // way as a double, since its exact form may show more digits than the text 21.4.
  const std::string sum = exactNumber(20 + 1 + 20.0 / 50);
  EXPECT_NE(std::string::npos, values.find("s=21.4/" + sum + "/1")) << values;
}

TEST_F(DerivedOmTest, whereTheObjectModelDiffersFromTheDom) {
  // A dictionary passes on its last field's warning.
  OmResult r;
  QRXGPMML root;
  // A reference to an unknown field is only a warning. As d is the last field of the dictionary,
  // its 1 becomes the status of the whole dictionary.
  EXPECT_EQ(1, readOm(document("<DerivedField name=\"d\"><FieldRef field=\"later\"/></DerivedField>"), r, root));
  // A missing element shows as NULL, not as the element found instead.
  const struct {
    // expected is the name both forms give as first argument. domFound is the second argument over
    // the DOM, the element met in its place; over the object model that argument is NULL in each
    // case. In the last case the row has a cell d but none for column c, so the DOM names the row.
    std::string derived;
    const char* expected;
    const char* domFound;
  } cases[] = {
      {"<Discretize field=\"age\"><Extension/></Discretize>", "DiscretizeBin", "Extension"},
      {"<Discretize field=\"age\"><DiscretizeBin binValue=\"a\"><Extension/></DiscretizeBin></Discretize>", "Interval",
       "Extension"},
      {"<MapValues outputColumn=\"o\"><Extension/></MapValues>", "FieldColumnPair", "Extension"},
      {"<MapValues outputColumn=\"o\"><FieldColumnPair field=\"code\" column=\"c\"/><InlineTable><row><d>1</d>"
       "</row></InlineTable></MapValues>",
       "c", "row"},
  };
  for (const auto& c : cases) {
    const std::string text = document("<DerivedField name=\"d\">" + c.derived + "</DerivedField>");
    OmResult dom, om;
    QRXDOMDocument doc;
    QRXGPMML tree;
    EXPECT_EQ(-2, readDom(text, dom, doc)) << c.derived;
    // Checked before the second read, which raises its own message and replaces the last
    // arguments.
    EXPECT_EQ(c.expected, lastArg1()) << c.derived;
    EXPECT_EQ(c.domFound, lastArg2()) << c.derived;
    EXPECT_EQ(-2, readOm(text, om, tree)) << c.derived;
    EXPECT_EQ(c.expected, lastArg1()) << c.derived;
    EXPECT_EQ("NULL", lastArg2()) << c.derived;
  }
  OmResult none;
  // The loop ended with c as first argument, so DerivedField can only come from this call.
  EXPECT_EQ(-2, none.readDerivedField(static_cast<const QRXGDerivedField*>(nullptr), nullptr));
  EXPECT_EQ("DerivedField", lastArg1());
}

}  // namespace
