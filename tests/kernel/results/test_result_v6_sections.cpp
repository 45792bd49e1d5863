// The V6 statistics body and the classification and clustering sections:
// written text, round trips, refusal of damaged sections.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCancel.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClassificationResult.h"
#include "QRXDClusteringResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "QRXV6Text.h"
#include "../../support/qrx_test_cancel.h"
#include "test_results_support.h"

namespace {

// Builds small results from fields whose counts are known by hand, so that saved text can be
// searched and altered at known places. The fixture owns the fields it creates, which keeps the
// raw pointers handed to results valid for the whole test.
class V6SectionTest : public ResultTest {
 protected:
  QRXCategoricalField* categorical(const char* name, std::initializer_list<const char*> values,
                                   std::initializer_list<int64_t> counts) {
    QRXCategoricalField* f = new QRXCategoricalField(name, 8, QRX_FT_CATEGORICAL);
    QRXArray<char*> v(nullptr, 2);
    for (const char* t : values) v.addAsLast(const_cast<char*>(t));
    f->setValueRange(&v, nullptr, nullptr);
    QRXDiscreteStatistics s;
    int32_t i = 0;
    for (int64_t c : counts) s.update(i++, 1, c);
    s.complete();
    f->setDiscrStatistics(s);
    fields.emplace_back(f);
    return f;
  }
  QRXNumericField* continuous(const char* name, std::initializer_list<double> values) {
    QRXNumericField* f = new QRXNumericField(name, 8, QRX_FT_CONTINUOUS);
    // Four buckets of width 25 from 0 to 100, plus one outer bucket at each end: 5, 30, 30, 95
    // give the counts 0 1 2 0 1 0.
    QRXContinuousStatistics s(4, 0.0, 0.0, 100.0, QRX_WU_ABSOLUTE);
    for (double v : values) s.update(v, 1, 1);
    s.complete();
    f->setContStatistics(s);
    fields.emplace_back(f);
    return f;
  }
  // Two fields, initialized into the result.
  template <class R>
  void fill(R& r) {
    QRXArray<QRXNumericField*> cont(nullptr, 2);
    cont.addAsLast(continuous("age", {5, 30, 30, 95}));
    QRXArray<QRXField*> disc(nullptr, 2);
    disc.addAsLast(categorical("colour", {"red", "blue"}, {3, 1}));
    // A failed ASSERT leaves only this helper; the calling test goes on with a result that was not
    // initialized.
    ASSERT_EQ(0, r.initialize(&cont, &disc, nullptr, nullptr));
  }
  // The V6 text of a classification result "risk" of the two fields; ""
  // when it could not be written.
  std::string savedRisk() {
    short rc = 0;
    QRXDClassificationResult r(rc, "risk", "risk.res");
    fill(r);
    std::ostringstream out;
    return r.saveResultsV6(out) == 0 ? out.str() : std::string();
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::vector<std::unique_ptr<QRXField>> fields;
};

TEST_F(V6SectionTest, classificationSectionRoundTrips) {
  short rc = 0;
  QRXDClassificationResult r(rc, "risk", "risk.res");
  ASSERT_EQ(0, rc);
  r.setResultType(QRX_RT_TREE_CLASSIF);
  fill(r);
  r.setClassFieldName("Risk class");
  ASSERT_EQ(0, r.addLabel("A"));
  ASSERT_EQ(0, r.addLabel("B"));
  QRXArray<int32_t> row(0, 2);
  row.addAsLast(3);
  row.addAsLast(1);
  ASSERT_EQ(0, r.setPredictions("A", &row));
  ASSERT_EQ(0, r.setMiningSettings("first\nsecond\nthird"));
  std::ostringstream out;
  ASSERT_EQ(0, r.saveResultsV6(out));
  const std::vector<std::string> l = lines(out.str());
  ASSERT_GT(l.size(), 12u);
  // saveResultsV6 of a classification writes the three header lines itself, so the section keyword
  // is on the fourth line.
  EXPECT_EQ("QRX-CLASSIFICATION-RESULTS 2.0", l[3]);
  EXPECT_EQ("risk", l[4]);
  EXPECT_EQ("1 2", l[5]);  // no partitions, two fields
  // The label block: count, labels, one row line each (A's, B's empty).
  const std::vector<std::string> labels = {"2", "A", "B", "2 3 1 ", "0"};
  size_t at = 0;
  for (size_t i = 0; i + labels.size() <= l.size(); ++i) {
    if (l[i] == "1 Risk class") at = i + 1;
  }
  ASSERT_GT(at, 0u);
  for (size_t k = 0; k < labels.size(); ++k) EXPECT_EQ(labels[k], l[at + k]);
  // Settings: the count of line ends, then the lines.
  const std::string text = out.str();
  // Three lines have two line ends, so the count is one less than the lines that follow it.
  EXPECT_NE(std::string::npos, text.find("\n2\nfirst\nsecond\nthird\n"));

  std::istringstream in(text);
  QRXDClassificationResult back(rc, in, "risk.res");
  ASSERT_EQ(0, rc) << lastNumber();
  EXPECT_EQ(std::string("risk"), back.getName());
  EXPECT_EQ(std::string("Risk class"), back.getClassFieldName());
  ASSERT_EQ(2, back.getNbOfLabels());
  EXPECT_EQ(1, back.getLabelIndex("B"));
  ASSERT_NE(nullptr, back.getPredictions("A"));
  EXPECT_EQ(1, (*back.getPredictions("A"))[1]);
  // B's row was written as 0, and an empty row comes back as no list at all.
  EXPECT_EQ(nullptr, back.getPredictions("B"));
  EXPECT_EQ(std::string("first\nsecond\nthird"), back.getMiningSettings());
  ASSERT_EQ(1, back.getDiscreteFields()->size());
  const QRXField* colour = (*back.getDiscreteFields())[0];
  EXPECT_EQ(3, colour->getDiscrStatistics()->getFrequency(0));
  const QRXContinuousStatistics* age = (*back.getContinuousFields())[0]->getContStatistics();
  EXPECT_EQ(4, age->getTotalFrequency());
  EXPECT_EQ(95, age->getMax());
  // Index 0 is the outer bucket below 0 and index 1 is [0, 25), which makes [25, 50) index 2.
  EXPECT_EQ(2, age->getFrequency(2));  // 30 twice in [25, 50)
}

TEST_F(V6SectionTest, bodyWriterRefusesTextWithLineEnd) {
  short rc = 0;
  QRXDClassificationResult r(rc, "two\nlines", "x.res");
  fill(r);
  std::ostringstream out;
  // The name takes one line of the body, so a line end within it would shift everything a reader
  // takes after it. The refusal has to come before any part of the name is written.
  EXPECT_EQ(-2, r.saveResultsV6(out));
  EXPECT_EQ(2213, lastNumber());
  EXPECT_EQ(std::string::npos, out.str().find("two"));
}

TEST_F(V6SectionTest, damagedBodiesAreRefused) {
  short rc = 0;
  const std::string good = savedRisk();
  ASSERT_FALSE(good.empty());
  struct Case {
    const char* what;
    std::string text;
    int32_t number;
  };
  // Skips the name and its line end, 6 + 1 characters, to land on the field type. The value count
  // is two characters further, behind the type and its line end.
  const size_t typeAt = good.find("colour\n0\n") + 7;
  const std::vector<Case> cases = {
      {"cut inside the statistics", good.substr(0, good.find("colour") + 20), 2038},
      {"field type 3", good.substr(0, typeAt) + "3" + good.substr(typeAt + 1), 2003},
      {"value count past the end", good.substr(0, typeAt + 2) + "999999" + good.substr(typeAt + 3), 2038},
      {"section keyword missing", good.substr(0, good.find("QRX-CLASSIFICATION")), 2001},
  };
  for (const Case& c : cases) {
    forget();
    std::istringstream in(c.text);
    QRXDClassificationResult back(rc, in, "risk.res");
    EXPECT_EQ(-2, rc) << c.what;
    EXPECT_EQ(c.number, lastNumber()) << c.what;
  }
  // A bucket count that cannot number its buckets with the two outer ones
  // is a malformed shape line; the largest that can fails on the missing
  // counts instead.
  const size_t bucketsAt = good.find("age\n1\n4 ") + 6;
  // With the two outer buckets, 2147483645 gives 2147483647, the largest signed 32-bit number;
  // 2147483646 would pass it.
  const struct {
    const char* count;
    const char* arg;
  } buckets[] = {{"2147483647", "risk.res  (642)"},
                 {"2147483646", "risk.res  (642)"},
                 {"-2147483648", "risk.res  (642)"},
                 {"-2147483647", "risk.res  (642)"},
                 {"2147483645", "risk.res  (675)"}};
  for (const auto& b : buckets) {
    forget();
    std::istringstream in(good.substr(0, bucketsAt) + b.count + good.substr(bucketsAt + 1));
    QRXDClassificationResult back(rc, in, "risk.res");
    EXPECT_EQ(-2, rc) << b.count;
    EXPECT_EQ(2038, lastNumber()) << b.count;
    // The message number is 2038 for each of these counts, so the number in brackets is what tells
    // the shape line (642) from the counts line (675).
    EXPECT_EQ(b.arg, lastArg1()) << b.count;
  }
  forget();
  {
    std::istringstream in(good.substr(0, typeAt) + "3" + good.substr(typeAt + 1));
    QRXDClassificationResult back(rc, in, "risk.res");
    EXPECT_EQ("3", lastArg1());
  }
}

// Counts that pass the largest count together make their line malformed;
// counts that reach it exactly are read.
TEST_F(V6SectionTest, countsPastTheLargestCountAreAMalformedLine) {
  short rc = 0;
  const std::string good = savedRisk();
  ASSERT_FALSE(good.empty());
  // colour: total, out of range, the counts of red and blue; age: total,
  // then the counts of its six buckets.
  const std::string colourLine = "\n4 0 3 1 \n";
  const std::string ageLine = "\n4 0 1 2 0 1 0 +";
  ASSERT_NE(std::string::npos, good.find(colourLine));
  ASSERT_NE(std::string::npos, good.find(ageLine));
  const struct {
    const char* what;
    const std::string& line;
    const char* damaged;
    int32_t number;  // 0: read
    const char* arg;
  } cases[] = {
      {"counts past", colourLine, "\n9223372036854775807 0 9223372036854775807 1 \n", 2038,
       "risk.res  (462)"},
      {"out of range past", colourLine, "\n9223372036854775807 1 9223372036854775807 0 \n", 2038,
       "risk.res  (462)"},
      {"counts up to", colourLine, "\n9223372036854775807 1 9223372036854775805 1 \n", 0, ""},
      {"bucket counts past", ageLine, "\n9223372036854775807 9223372036854775807 1 0 0 0 0 +", 2038,
       "risk.res  (675)"},
      // The line's sum is a count; the statistics add up the counts before
      // the negative one.
      {"bucket counts past, then one below", ageLine,
       "\n9223372036854775807 9223372036854775807 1 -1 0 0 0 +", 2052, "9223372036854775808"},
      {"bucket counts up to", ageLine, "\n9223372036854775807 9223372036854775806 1 0 0 0 0 +", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    forget();
    std::string text = good;
    text.replace(text.find(c.line), c.line.size(), c.damaged);
    std::istringstream in(text);
    QRXDClassificationResult back(rc, in, "risk.res");
    if (c.number == 0) {
      EXPECT_EQ(0, rc) << lastNumber();
      continue;
    }
    EXPECT_EQ(-2, rc);
    EXPECT_EQ(c.number, lastNumber());
    EXPECT_EQ(c.arg, lastArg1());
  }
}

TEST_F(V6SectionTest, oldTestResultKeywordSelectsOldForm) {
  short rc = 0;
  // The keyword's missing letter belongs to the format and must not be corrected: this spelling is
  // what makes the reader do without the common header. The text goes on with the name, the class
  // field, two labels and A's row of 2 counts, 3 and 1.
  std::istringstream in(
      "QRX-CLASSIFCATION-TEST-RESULTS 1.0\nold model\n-1 Risk\n2\nA\nB\n2 3 1\n0\n0\n0\n0\n");
  QRXDClassificationResult r(rc, in, "old.res");
  ASSERT_EQ(0, rc) << lastNumber();
  EXPECT_EQ(std::string("old model"), r.getName());
  EXPECT_EQ(std::string("Risk"), r.getClassFieldName());
  EXPECT_EQ(2, r.getNbOfLabels());
  EXPECT_EQ(3, (*r.getPredictions("A"))[0]);
  // Spelled correctly the keyword is no old form: the header is expected.
  forget();
  std::istringstream wrong("QRX-CLASSIFICATION-TEST-RESULTS 1.0\n");
  QRXDClassificationResult w(rc, wrong, "old.res");
  EXPECT_EQ(-2, rc);
  EXPECT_EQ(2001, lastNumber());
}

TEST_F(V6SectionTest, clusteringSectionRoundTrips) {
  short rc = 0;
  QRXDClusteringResult r(rc, "segments", "seg.res");
  r.setResultType(QRX_RT_DEMOGR_CLUSTER);
  fill(r);
  r.setScore(0.75);
  // The constructor enters the cluster in the lists of r, so creating it is enough to add it.
  QRXDCluster* a = new QRXDCluster(rc, "A", &r, QRX_CUM_BOTH);
  ASSERT_EQ(0, rc);
  QRXDCluster* b = new QRXDCluster(rc, "B", &r, QRX_CUM_APPLICATION);
  ASSERT_EQ(0, rc);
  a->setScore(0.5);
  b->setScore(0.25);
  r.updateStatistics(0);
  const QRXArray<double> quality = arrayOf<double>({0.1, 0.2});
  a->setContFieldCondorcetValues(&quality);
  r.setContFieldWeights(&quality);
  const QRXArray<QRX_WeightingType> weighting = arrayOf<QRX_WeightingType>({QRX_WT_PROB});
  r.setDiscrValueWeightingTypes(&weighting);
  int32_t status = 0;
  QRXMatrix<double> similarities(status, 2, 2, 0.0, 1);
  // Rows and columns count from 1. The last constructor argument makes the matrix symmetric, so
  // this one value also serves as (2, 1), which is read back below.
  similarities.setValue(1, 2, 0.3);
  // Needs the clusters first: the matrix must have one row and column for each of them.
  ASSERT_EQ(0, r.setClusterSimilarities(similarities));
  ASSERT_EQ(0, r.setNbOfPasses(3));
  std::ostringstream out;
  // Unlike for a classification, the caller writes the common header before the section.
  r.writeCommonHeader(out);
  ASSERT_EQ(0, r.saveResultsV6(out));
  // After the keyword come four lists, each a count, the initial value and the entries, or -1 for
  // no list. 2 0 0.1 0.2 holds the continuous field weights, and 1 0 2 the single weighting type,
  // QRX_WT_PROB, written as 2.
  EXPECT_NE(std::string::npos, out.str().find("\nweighting-flags\n2 0 0.1 0.2\n-1\n-1\n1 0 2\n"));

  std::istringstream in(out.str());
  QRXDClusteringResult back(rc, in, "seg.res");
  ASSERT_EQ(0, rc) << lastNumber();
  EXPECT_EQ(0.75, back.getScore());
  EXPECT_EQ(3, back.getNbOfPasses());
  EXPECT_EQ(6.2, back.getVersion());
  // QRX_CUM_BOTH does not filter for clusters made for both uses: B counts here although it was
  // made for application only. It is missing just from the visualization list.
  ASSERT_EQ(2, back.getClusters(QRX_CUM_BOTH)->size());
  EXPECT_EQ(2, back.getClusters(QRX_CUM_APPLICATION)->size());
  ASSERT_EQ(1, back.getClusters(QRX_CUM_VISUALIZATION)->size());
  const QRXDCluster* a2 = (*back.getClusters(QRX_CUM_VISUALIZATION))[0];
  EXPECT_EQ(std::string("A"), a2->getName());
  EXPECT_EQ(0.5, a2->getScore());
  EXPECT_EQ(0.2, (*a2->getContFieldCondorcetValues())[1]);
  EXPECT_EQ(0.2, (*back.getContFieldWeights())[1]);
  EXPECT_EQ(QRX_WT_PROB, (*back.getDiscrValueWeightingTypes())[0]);
  EXPECT_EQ(0.3, back.getClusterSimilarities().getValue(2, 1));
  EXPECT_EQ(nullptr, back.getDiscrFieldWeights());
}

TEST_F(V6SectionTest, clusteringVersionsAndSimilarityThreshold) {
  short rc = 0;
  QRXDClusteringResult r(rc, "segments", "seg.res");
  r.setResultType(QRX_RT_DEMOGR_CLUSTER);
  fill(r);
  new QRXDCluster(rc, "A", &r, QRX_CUM_BOTH);
  const QRXArray<double> weights = arrayOf<double>({2.0});
  r.setContFieldWeights(&weights);
  // The threshold sits on the ninth line from the end of the settings.
  r.setMiningSettings("a\nb\n0.35\nc\nd\ne\nf\ng\nh\ni\nj");
  std::ostringstream out;
  r.writeCommonHeader(out);
  ASSERT_EQ(0, r.saveResultsV6(out));
  const std::string text = out.str();
  // Version 7.0 is read as 6.2, and the threshold is then 0.5 rather than the 0.35 in the
  // settings. Version 6.1 has the weighting block yet still takes its threshold from the settings.
  const struct {
    const char* version;
    double number;
    bool weightsRead;
    double threshold;
  } cases[] = {{"2.0", 2.0, false, 0.35}, {"6.1", 6.1, true, 0.35}, {"7.0", 6.2, true, 0.5}};
  for (const auto& c : cases) {
    std::string v = text;
    const size_t at = v.find(" 6.2\n");
    v.replace(at + 1, 3, c.version);
    if (!c.weightsRead) {
      // A 2.0 section has no weighting block.
      const size_t w = v.find("weighting-flags\n");
      // Finds five line ends from the keyword on: that of its own line and those of the four lists
      // after it.
      const size_t end = v.find('\n', v.find('\n', v.find('\n', v.find('\n', v.find('\n', w) + 1) + 1) + 1) + 1);
      v.erase(w, end + 1 - w);
      // nor an outlier treatment before its settings.
      const size_t outlier = v.find("\n0\n10\na\n");
      ASSERT_NE(std::string::npos, outlier);
      // Removes only the line holding 0. The 10 after it counts the line ends of the eleven
      // settings lines and has to stay.
      v.erase(outlier + 1, 2);
    }
    std::istringstream in(v);
    QRXDClusteringResult back(rc, in, "seg.res");
    ASSERT_EQ(0, rc) << c.version << " " << lastNumber();
    EXPECT_EQ(c.number, back.getVersion()) << c.version;
    EXPECT_EQ(c.weightsRead, back.getContFieldWeights() != nullptr) << c.version;
    EXPECT_EQ(c.threshold, back.getSimThreshold()) << c.version;
  }
}

// The first layout (1.0, 1.1): a discrete numeric and a categorical field,
// values, descriptions and counts per cluster; 1.1 gives each count line its
// own total, 1.0 takes the totals from the frequencies line.
TEST_F(V6SectionTest, firstLayoutReadsDiscreteFieldsPerCluster) {
  // The closing 10 4 6 gives the totals overall, for A and for B.
  const std::string head = "seg\n3 2 0.6\n0\n0\nA\nB\n10 4 6\n";
  const std::string withTotals =
      "size\n2\n3\n1\n2\n4\n3\none\ntwo\nfour\n10 4 4 2\n4 0 3 1\n6 4 1 1\n"
      "colour\n0\n2\nred\nblue\n0\n10 7 3\n4 1 3\n6 6 0\n0.5 0.25\n";
  // The same data with the first number of each count line left out, so both versions must give
  // the same results.
  const std::string withoutTotals =
      "size\n2\n3\n1\n2\n4\n3\none\ntwo\nfour\n4 4 2\n0 3 1\n4 1 1\n"
      "colour\n0\n2\nred\nblue\n0\n7 3\n1 3\n6 0\n0.5 0.25\n";
  const struct {
    const char* version;
    const std::string& body;
  } cases[] = {{"1.1", withTotals}, {"1.0", withoutTotals}};
  for (const auto& c : cases) {
    std::istringstream in(std::string("QRX-CLUSTERING-RESULTS ") + c.version + "\n" + head + c.body);
    short rc = 0;
    QRXDClusteringResult r(rc, in, "seg.res");
    ASSERT_EQ(0, rc) << c.version << " " << lastNumber();
    EXPECT_EQ(0.6, r.getScore()) << c.version;
    const QRXArray<QRXDCluster*>* clusters = r.getClusters(QRX_CUM_BOTH);
    ASSERT_EQ(2, clusters->size()) << c.version;
    QRXField* size = r.findFieldByName("size");
    QRXField* colour = r.findFieldByName("colour");
    ASSERT_NE(nullptr, size);
    ASSERT_NE(nullptr, colour);
    EXPECT_EQ(QRX_FT_DISCRETE_NUMERIC, size->getFieldType()) << c.version;
    EXPECT_STREQ("two", size->getDescriptionOfIndex(1)) << c.version;
    EXPECT_EQ(10, size->getDiscrStatistics()->getTotalFrequency()) << c.version;
    // Counts are asked for by index, not by value: index 2 is the value 4, which occurs twice.
    EXPECT_EQ(2, size->getDiscrStatistics()->getFrequency(2)) << c.version;
    EXPECT_EQ(7, colour->getDiscrStatistics()->getFrequency(0)) << c.version;
    const QRXDCluster* a = (*clusters)[0];
    const QRXDCluster* b = (*clusters)[1];
    EXPECT_STREQ("A", a->getName());
    EXPECT_EQ(0.25, b->getScore()) << c.version;
    EXPECT_EQ(4, (*a->getDiscreteStatistics())[0]->getTotalFrequency()) << c.version;
    EXPECT_EQ(3, (*a->getDiscreteStatistics())[0]->getFrequency(1)) << c.version;
    // A cluster's statistics follow the order of the fields: 0 is size, 1 is colour.
    EXPECT_EQ(6, (*b->getDiscreteStatistics())[1]->getFrequency(0)) << c.version;
    EXPECT_EQ(0, (*b->getDiscreteStatistics())[1]->getFrequency(1)) << c.version;
  }
  // A field of an unknown type is refused with its type.
  std::istringstream bad("QRX-CLUSTERING-RESULTS 1.0\n" + head + "size\n7\n");
  short rc = 0;
  QRXDClusteringResult r(rc, bad, "seg.res");
  EXPECT_GT(0, rc);
  EXPECT_EQ(2003, lastNumber());
}

TEST_F(V6SectionTest, clusterLineWithoutUseModeServesBothLists) {
  short rc = 0;
  QRXDClusteringResult r(rc, "segments", "seg.res");
  fill(r);
  new QRXDCluster(rc, "A", &r, QRX_CUM_APPLICATION);
  std::ostringstream out;
  r.writeCommonHeader(out);
  ASSERT_EQ(0, r.saveResultsV6(out));
  std::string text = out.str();
  // The 2 that ends the line is the cluster's use mode. The last match is taken, since earlier
  // lines could end the same way.
  const size_t at = text.rfind(" 0 2\n");
  ASSERT_NE(std::string::npos, at);
  text.replace(at, 5, " 0\n");
  std::istringstream in(text);
  QRXDClusteringResult back(rc, in, "seg.res");
  ASSERT_EQ(0, rc) << lastNumber();
  // Although created for application only, the cluster is read into both lists once its mode is
  // missing.
  EXPECT_EQ(1, back.getClusters(QRX_CUM_APPLICATION)->size());
  EXPECT_EQ(1, back.getClusters(QRX_CUM_VISUALIZATION)->size());
}

TEST_F(V6SectionTest, numericArrayFormat) {
  std::ostringstream out;
  QRXArrayIO<double>::saveNumeric(out, nullptr);
  const QRXArray<double> empty(7.0, 2);
  QRXArrayIO<double>::saveNumeric(out, &empty);
  // -1 stands for no list at all; an empty list still writes its size 0 and its initial value 7,
  // so the two can be told apart on reading.
  EXPECT_EQ("-1\n0 7\n", out.str());
  std::istringstream in(out.str());
  EXPECT_EQ(nullptr, QRXArrayIO<double>::loadNumeric(in));
  std::unique_ptr<QRXArray<double>> back(QRXArrayIO<double>::loadNumeric(in));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0, back->size());
  EXPECT_EQ(7.0, back->initValue());
}

TEST_F(V6SectionTest, clusteringSettersCheckTheirArguments) {
  short rc = 0;
  QRXDClusteringResult r(rc, "segments", "seg.res");
  fill(r);
  ASSERT_EQ(0, r.setNbOfPasses(4));
  EXPECT_EQ(-2, r.setNbOfPasses(0));
  EXPECT_EQ(2079, lastNumber());
  EXPECT_EQ("0", lastArg1());
  EXPECT_EQ(4, r.getNbOfPasses());
  new QRXDCluster(rc, "A", &r, QRX_CUM_BOTH);
  new QRXDCluster(rc, "B", &r, QRX_CUM_BOTH);
  int32_t status = 0;
  QRXMatrix<double> notSymmetric(status, 2, 2, 0.0, 0);
  // Without the symmetry flag this sets (1, 2) alone and leaves (2, 1) different from it.
  notSymmetric.setValue(1, 2, 0.5);
  EXPECT_EQ(-2, r.setClusterSimilarities(notSymmetric));
  EXPECT_EQ(2080, lastNumber());
  // This one is symmetric, so it is refused for its size: one row for two clusters.
  QRXMatrix<double> small(status, 1, 1, 0.0, 1);
  EXPECT_EQ(-2, r.setClusterSimilarities(small));
  EXPECT_EQ(2081, lastNumber());
  EXPECT_EQ("1", lastArg1());
}

TEST_F(V6SectionTest, removedEmptyClustersLeaveEveryList) {
  short rc = 0;
  QRXDClusteringResult r(rc, "segments", "seg.res");
  fill(r);
  new QRXDCluster(rc, "empty", &r, QRX_CUM_BOTH);
  new QRXDCluster(rc, "full", &r, QRX_CUM_BOTH);
  // The argument is the index of the cluster that gets the record, so the one created second has a
  // record and the first has none.
  r.updateStatistics(1);
  r.removeEmptyClusters();
  ASSERT_EQ(1, r.getClusters(QRX_CUM_BOTH)->size());
  ASSERT_EQ(1, r.getClusters(QRX_CUM_APPLICATION)->size());
  ASSERT_EQ(1, r.getClusters(QRX_CUM_VISUALIZATION)->size());
  EXPECT_EQ(std::string("full"), (*r.getClusters(QRX_CUM_APPLICATION))[0]->getName());
}

}  // namespace

// A cancel of the calling statement ends a V6 reader's lines: the stream
// fails at once, also for the reads after.
TEST(V6Lines, aCancelEndsTheLinesOfAStream) {
  std::istringstream in("first\nsecond\n3\n");
  std::string line;
  ASSERT_TRUE(qrxv6::wholeLine(in, line));
  EXPECT_EQ("first", line);
  {
    QRXTestCancelAt cancelled{1};
    // The cancel object is declared before the scope, so it outlives the scope that is given its
    // address.
    const QRXCancelScope scope(QRXTestCancelAt::ask, &cancelled);
    EXPECT_FALSE(qrxv6::wholeLine(in, line));
    // The text of the line read before must not remain, or it could pass for a new one.
    EXPECT_TRUE(line.empty());
    int n = 0;
    // The failure stays in the stream itself, so plain extraction fails too, not only wholeLine.
    EXPECT_FALSE(in >> n);
  }
}
