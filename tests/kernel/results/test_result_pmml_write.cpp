/*
 * Checks the PMML text that a statistics result writes, and that a saved document reads back with
 * the same fields and counts. The fixture builds fields that already carry completed statistics
 * and owns them; most tests list them for initialize, adjust the fields or the result, and capture
 * one writer's output as a string. Expectations are mainly searches for fragments in that string,
 * so they fix the spelling and order of attributes inside a fragment but not the layout of the
 * whole document. The last test instead goes through a file and the DOM parser.
 */
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDBasicDescrStatsResult.h"
#include "QRXDMatrix.h"
#include "QRXDOMDocument.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "QRXUXMLostream.h"
#include "test_results_support.h"

namespace {

// The result type is set at construction, before initialize runs; only the mining schema test asks
// for something other than the default.
class WriteResult : public QRXDBasicDescrStatsResult {
 public:
  explicit WriteResult(QRX_ResultType type = QRX_RT_DEMOGR_CLUSTER) { setResultType(type); }
};

class PmmlWriteTest : public ResultTest {
 protected:
  QRXNumericField* numeric(const char* name, QRX_FieldType type) {
    QRXNumericField* f = new QRXNumericField(name, 8, type);
    if (type == QRX_FT_CONTINUOUS) {
      QRXContinuousStatistics s(10, 0.0, 0.0, 100.0, QRX_WU_ABSOLUTE);
      // Ten buckets over 0 to 100 are each 10 wide: 5 falls in the first, both 15s in the second
      // and 95 in the last. The total is 4 and the sum 130, which later tests rely on.
      for (double v : {5.0, 15.0, 15.0, 95.0}) s.update(v, 1, 1);
      s.complete();
      f->setContStatistics(s);
    } else {
      // No value is counted here; the field gets empty but completed statistics.
      QRXDiscreteStatistics s;
      s.complete();
      f->setDiscrStatistics(s);
    }
    fields.emplace_back(f);
    return f;
  }
  QRXField* categorical(const char* name) {
    QRXCategoricalField* f = new QRXCategoricalField(name, 8, QRX_FT_CATEGORICAL);
    QRXArray<char*> values(nullptr, 2);
    values.addAsLast(const_cast<char*>("a"));
    values.addAsLast(const_cast<char*>("b"));
    f->setValueRange(&values, nullptr, nullptr);
    QRXDiscreteStatistics s;
    // Index 0 stands for "a" and index 1 for "b", in the order of the value range. The last
    // argument is the count: the read-back test expects 3 and 2.
    s.update(0, 1, 3);
    s.update(1, 1, 2);
    s.complete();
    f->setDiscrStatistics(s);
    fields.emplace_back(f);
    return f;
  }
  template <class W>
  static std::string written(W write) {
    std::ostringstream text;
    {
      // The inner block destroys the stream before the text is taken, so output that its
      // destructor might still pass on is included.
      QRXUXMLostream out(text, 0);
      write(out);
    }
    return text.str();
  }
  static int count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search moves on by one character after a hit, so overlapping matches count too.
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }

  // Owns the fields handed out as raw pointers. The results are locals of the test bodies, so they
  // are destroyed before this vector and never outlive their fields.
  std::vector<std::unique_ptr<QRXField>> fields;
};

TEST_F(PmmlWriteTest, miningSchemaLimitsImportancesAndUsage) {
  WriteResult r(QRX_RT_RBF_PREDICTION);
  QRXNumericField* lowOnly = numeric("lowOnly", QRX_FT_DISCRETE_NUMERIC);
  lowOnly->setLimits(5, QRX_MISSING_REAL);
  QRXNumericField* equal = numeric("equal", QRX_FT_DISCRETE_NUMERIC);
  equal->setLimits(5, 5);
  QRXField* group = categorical("group");
  auto disc = listOf<QRXField>({lowOnly, equal, group});
  ASSERT_EQ(0, r.initialize(nullptr, &disc, nullptr, nullptr));
  ASSERT_EQ(0, r.setFieldIndicator("group", QRX_FRI_GROUP));
  ASSERT_EQ(0, r.setFieldImportance(lowOnly, 0.25));
  ASSERT_EQ(0, r.setFieldImportance(equal, 0.0));
  const std::string text = written([&](QRXUXMLostream& out) { r.writeMiningSchema(out); });
  EXPECT_NE(std::string::npos, text.find("name=\"lowOnly\" lowValue=\"5\" x-importance=\"0.25\""));
  // Neither numeric field may show an upper limit: lowOnly has none, and the coinciding limits 5
  // and 5 of equal are left out.
  EXPECT_EQ(std::string::npos, text.find("highValue"));
  // The tag closing right after the name shows that an importance of 0 is not written either.
  EXPECT_NE(std::string::npos, text.find("name=\"equal\"/>"));
  EXPECT_NE(std::string::npos, text.find("name=\"group\" usageType=\"supplementary\""));
}

TEST_F(PmmlWriteTest, dataDictionaryWritesDatesAndCycles) {
  WriteResult r;
  QRXNumericField* day = numeric("day", QRX_FT_CONTINUOUS);
  // The three conversion settings end up in one data type: DATE, DAYS and an origin in 1970 give
  // dateDaysSince[1970].
  day->setConvType(QRXString("DATE"));
  day->setConvUnit(QRXString("DAYS"));
  day->setConvOrigin(QRXString("1970-01-01"));
  QRXNumericField* angle = numeric("angle", QRX_FT_CONTINUOUS);
  angle->setCycle(0, 360);
  auto cont = listOf<QRXNumericField>({day, angle});
  ASSERT_EQ(0, r.initialize(&cont, nullptr, nullptr, nullptr));
  const std::string text = written([&](QRXUXMLostream& out) { r.writeDataDictionary(out, 1); });
  EXPECT_NE(std::string::npos, text.find("dataType=\"dateDaysSince[1970]\""));
  EXPECT_NE(std::string::npos, text.find("isCyclic=\"1\""));
  // The interval includes 0 but not 360, since on a cycle both are the same point.
  EXPECT_NE(std::string::npos, text.find("closure=\"closedOpen\" leftMargin=\"0\" rightMargin=\"360\""));
}

TEST_F(PmmlWriteTest, tenEqualBucketsGiveTwelveIntervals) {
  WriteResult r;
  QRXNumericField* x = numeric("x", QRX_FT_CONTINUOUS);
  const std::string text =
      written([&](QRXUXMLostream& out) { r.writeUnivarStatsCont(out, x, x->getContStatistics()); });
  // Ten buckets plus one outer interval at each end make 12. End tags start with "</", so they are
  // not counted.
  EXPECT_EQ(12, count(text, "<Interval"));
  EXPECT_EQ(3, count(text, "n=\"12\""));
  EXPECT_NE(std::string::npos, text.find("totalFreq=\"4\""));
}

TEST_F(PmmlWriteTest, correlationSetShrinksToTheResultsFields) {
  WriteResult r;
  QRXNumericField* a = numeric("a", QRX_FT_CONTINUOUS);
  QRXNumericField* b = numeric("b", QRX_FT_CONTINUOUS);
  QRXNumericField* gone = numeric("gone", QRX_FT_CONTINUOUS);
  auto cont = listOf<QRXNumericField>({a, b});
  ASSERT_EQ(0, r.initialize(&cont, nullptr, nullptr, nullptr));
  QRXDSymmMatrix<double> m(3);
  m.setElement(1, 0, 0.5);
  // Rows follow the field set below: a is 0, gone is 1, b is 2. So 0.5 belongs to a and gone, 0.25
  // to a and b.
  m.setElement(2, 0, 0.25);
  auto set = listOf<QRXField>({a, gone, b});
  ASSERT_EQ(0, r.addCorrelations(&set, &m, 0));
  const std::string text = written([&](QRXUXMLostream& out) { r.writeCorrelationsXML(out); });
  EXPECT_NE(std::string::npos, text.find("type=\"linear\""));
  EXPECT_NE(std::string::npos, text.find("\"a\" \"b\""));
  EXPECT_EQ(2, r.getCorrelationFields(0)->size());
  EXPECT_EQ(2, r.getCorrelationMatrix(0)->getNbRows());
  // Dropping gone moves b from row 2 to row 1, so the value for a and b now sits where 0.5 was.
  // Fields and matrix must shrink together, or values would belong to the wrong pairs.
  EXPECT_EQ(0.25, r.getCorrelationMatrix(0)->getElement(1, 0));
}

TEST_F(PmmlWriteTest, writtenDocumentReadsBack) {
  WriteResult r;
  r.updateName("stats");
  QRXNumericField* x = numeric("x", QRX_FT_CONTINUOUS);
  QRXField* k = categorical("k");
  auto cont = listOf<QRXNumericField>({x});
  auto disc = listOf<QRXField>({k});
  ASSERT_EQ(0, r.initialize(&cont, &disc, nullptr, nullptr));
  ASSERT_EQ(0, r.setFieldIndicator("k", QRX_FRI_PREDICTED));
  ASSERT_EQ(0, r.setMiningSettings("<DataMining/>"));
  const std::string path = file("stats.pmml");
  ASSERT_EQ(0, r.saveModelXML(path.c_str()));

  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  QRXDOMDocument doc;
  QRXLangContext ctx;
  ctx.converter = QRXString::getDefaultConverter();
  // The text is declared before data and doc and so outlives both, whether or not its bytes are
  // copied.
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()), "f");
  ASSERT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc));
  // This result gets no initialize call; reading the document supplies its fields, indicators and
  // statistics.
  WriteResult back;
  ASSERT_EQ(0, back.readDataDictionaryMiningSchemaModelStats(doc, 0, 1)) << text;
  EXPECT_EQ(1, back.isOwnApplication());
  EXPECT_STREQ("<DataMining/>", back.getMiningSettings());
  ASSERT_EQ(1, back.getContinuousFields()->size());
  ASSERT_EQ(1, back.getDiscreteFields()->size());
  EXPECT_EQ(QRX_FRI_PREDICTED, (*back.getDiscFieldIndicators())[0]);
  const QRXContinuousStatistics* xs = (*back.getContinuousFields())[0]->getContStatistics();
  EXPECT_EQ(4, xs->getTotalFrequency());
  EXPECT_EQ(130.0, xs->getValuesSum());
  // Index 2 is the bucket from 10 to 20 with both 15s, because index 0 is taken by the interval
  // below 0.
  EXPECT_EQ(2, xs->getFrequency(2));
  const QRXDiscreteStatistics* ks = (*back.getDiscreteFields())[0]->getDiscrStatistics();
  EXPECT_EQ(3, ks->getFrequency(0));
  EXPECT_EQ(2, ks->getFrequency(1));
}

}  // namespace
