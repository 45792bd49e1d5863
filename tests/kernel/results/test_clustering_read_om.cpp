// The ClusteringModel readers over the object model read what the DOM
// readers read: each document of a table is read both ways and the status,
// the messages with their texts and everything the result holds are
// compared. Then a write-then-read through the object model.
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClusteringResult.h"
#include "QRXDMatrix.h"
#include "QRXDOMDocument.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "QRXUXMLostream.h"
#include "qrxgPMML.h"
#include "test_results_support.h"

using namespace qrxgPMML;

namespace {

// Writes the statistics of a partition as one comparable text. A discrete field that counted 0 and
// 3 gives " d3/0[0 3]": the total, the out-of-range count, then the frequencies.
std::string statsText(const QRXDBasicPartition& p) {
  std::string out;
  const QRXArray<QRXDiscreteStatistics*>* d = p.getDiscreteStatistics();
  for (int32_t i = 0; d != nullptr && i < d->size(); ++i) {
    const QRXDiscreteStatistics* s = (*d)[i];
    if (s == nullptr) {
      // An empty slot leaves a mark instead of being skipped, so that two lists with the gap in
      // different places do not compare as equal.
      out += " d~";
      continue;
    }
    out += " d" + std::to_string(s->getTotalFrequency()) + "/" + std::to_string(s->getOutOfRangeFrequency()) +
           exactList(s->getFrequencies());
  }
  const QRXArray<QRXContinuousStatistics*>* c = p.getContinuousStatistics();
  for (int32_t i = 0; c != nullptr && i < c->size(); ++i) {
    const QRXContinuousStatistics* s = (*c)[i];
    if (s == nullptr) {
      out += " c~";
      continue;
    }
    // Sums and squares go in both as totals and per bucket, together with the bucket limits, so a
    // difference in one bucket shows even when the totals agree.
    out += " c" + std::to_string(s->getTotalFrequency()) + "/" + std::to_string(s->getNbValidValues()) + " " +
           exactNumber(s->getMin()) + ".." + exactNumber(s->getMax()) + " " + exactNumber(s->getValuesSum()) + " " +
           exactNumber(s->getSquaresSum()) + exactList(s->getFrequencies()) + exactList(s->getValuesSums()) +
           exactList(s->getSquaresSums()) + exactList(s->getBucketLimits());
  }
  return out;
}

// One cluster on one line. The use mode is part of it, because a cluster and its twin share their
// name and may otherwise look alike.
std::string clusterText(const QRXDCluster* c) {
  return std::string(c->getName() != nullptr ? c->getName() : "~") + " mode " + std::to_string(c->getUseMode()) +
         " score " + exactNumber(c->getScore()) + " center " + exactList(c->getCenterVector()) + " quality " +
         exactList(c->getDiscrFieldCondorcetValues()) + exactList(c->getContFieldCondorcetValues()) + statsText(*c);
}

// Reads every cell, both halves of a symmetric table included: 1 on the diagonal and 0.25 beside
// it give "2x2{1 0.25 0.25 1}".
std::string tableText(const QRXDSymmMatrix<double>* t) {
  if (t == nullptr) return "~";
  std::string out = std::to_string(t->getNbRows()) + "x" + std::to_string(t->getNbCols()) + "{";
  for (int32_t i = 0; i < t->getNbRows(); ++i) {
    // i + j is 0 only for the first cell, so every other cell gets a space in front.
    for (int32_t j = 0; j < t->getNbCols(); ++j) out += (i + j ? " " : "") + exactNumber(t->getElement(i, j));
  }
  return out + "}";
}

// Everything the clustering readers give a result, as one text.
std::string describe(const QRXDClusteringResult& r) {
  std::string out = "type " + std::to_string(r.getResultType()) + " name " + (r.getName() ? r.getName() : "~") +
                    " version " + exactNumber(r.getVersion()) + " pmml " + exactNumber(r.getPMMLVersion()) + " own " +
                    std::to_string(r.isOwnApplication()) + " score " + exactNumber(r.getScore()) + " max " +
                    std::to_string(r.getMaxNumClusters()) + " threshold " + exactNumber(r.getSimThreshold()) +
                    " exec " + exactNumber(r.getExecTime()) + " percent " + exactNumber(r.getPercentData()) + " compare " +
                    (r.getDefaultCompareFunction() ? r.getDefaultCompareFunction() : "~") + "\n";
  // The discrete list comes before the continuous one in each pair. A list that does not exist
  // prints as "-" and an empty one as "[]", so "weighting [3][]" differs from "[3]-".
  out += "weights " + exactList(r.getDiscrFieldWeights()) + exactList(r.getContFieldWeights()) + " units " +
         exactList(r.getDiscrFieldDistanceUnits()) + exactList(r.getContFieldDistanceUnits()) + " quality " +
         exactList(r.getDiscrFieldCondorcetValues()) + exactList(r.getContFieldCondorcetValues()) + " weighting " +
         exactList(r.getDiscrValueWeightingTypes()) + exactList(r.getContValueWeightingTypes()) + "\n";
  // A result without comparison tables gets no line at all, while a field without a table gets "~"
  // in its place.
  if (const QRXArray<QRXDSymmMatrix<double>*>* tables = r.getCompareTables()) {
    out += "tables";
    for (int32_t i = 0; i < tables->size(); ++i) out += " " + tableText((*tables)[i]);
    out += "\n";
  }
  // The modes print as numbers in the order 2, 1, 0: application, visualisation, both. The table
  // below relies on it: "clusters 1:\nclusters 0:" directly after each other means that there are
  // no twins.
  for (const QRX_ClusterUseMode mode : {QRX_CUM_APPLICATION, QRX_CUM_VISUALIZATION, QRX_CUM_BOTH}) {
    const QRXArray<QRXDCluster*>* clusters = r.getClusters(mode);
    out += "clusters " + std::to_string(mode) + ":\n";
    for (int32_t i = 0; clusters != nullptr && i < clusters->size(); ++i) out += " " + clusterText((*clusters)[i]) + "\n";
  }
  return out;
}

// Fixture that reads one PMML text along two paths, through a DOM document and through the object
// model, and reduces each reading to a status, its messages and a description of the result. Two
// readings can then be compared with plain equality. writtenModel supplies the valid document, and
// the tests derive the damaged ones from it.
class ClusteringReadOmTest : public ResultTest {
 protected:
  // The default converter is set before ctx fetches it, since readDom parses with this context.
  void SetUp() override {
    ResultTest::SetUp();
    QRXString::setDefaultConverter("UTF-8");
    ctx.converter = QRXString::getDefaultConverter();
  }

  // A demographic result over a categorical and a continuous field with two
  // clusters, the first with a visualisation twin, field qualities, weights
  // and scores, and its PMML text.
  std::string writtenModel() {
    short rc = 0;
    QRXDClusteringResult r(rc, "segments", "seg.res");
    r.setResultType(QRX_RT_DEMOGR_CLUSTER);
    ColourAndAge lists(fields);
    // EXPECT is used here because the function returns a string, and ASSERT compiles only in
    // functions returning void.
    EXPECT_EQ(0, r.initialize(&lists.continuous, &lists.discrete, nullptr, nullptr));
    r.setScore(0.8);
    r.setMaxNumClusters(9);
    QRXDCluster* a = new QRXDCluster(rc, "A", &r, QRX_CUM_BOTH);
    QRXDCluster* b = new QRXDCluster(rc, "B", &r, QRX_CUM_APPLICATION);
    // Cluster qualities lie between 0 and 1.
    a->setScore(0.5);
    b->setScore(0.25);
    (*a->getDiscreteStatistics())[0]->update(0, 1, 2);
    (*a->getContinuousStatistics())[0]->update(30.0, 1, 2);
    (*a->getContinuousStatistics())[0]->update(95.0, 1, 1);
    (*b->getDiscreteStatistics())[0]->update(1, 1, 1);
    // Called after the last update and before the writing, so that the completed statistics cover
    // all the counts above.
    r.completeStatistics();
    const QRXArray<double> discreteQuality = arrayOf<double>({0.5});
    const QRXArray<double> continuousQuality = arrayOf<double>({0.7});
    a->setDiscrFieldCondorcetValues(&discreteQuality);
    a->setContFieldCondorcetValues(&continuousQuality);
    // Two numbers for two fields. The test below expects 42 back at position 1.
    const QRXArray<double> center = arrayOf<double>({0.25, 42.0});
    a->setCenterVector(&center);
    // Reading makes both weight lists as soon as one weight is not 1.
    const QRXArray<double> weights = arrayOf<double>({2.5});
    const QRXArray<double> ones = arrayOf<double>({1.0});
    r.setContFieldWeights(&weights);
    r.setDiscrFieldWeights(&ones);
    std::ostringstream text;
    {
      // The stream is flushed and destroyed inside the block, before the text is taken out.
      QRXUXMLostream out(text, 1);
      EXPECT_EQ(0, r.saveResultsXML(out));
      out.flushPendingStuff(0);
    }
    return text.str();
  }

  // Works on its own copy and changes the first occurrence only. The row with the failing twin
  // counts on this: the first statistics of age in the document belong to A's twin.
  static std::string edited(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }

  // The full message records raised so far.
  std::vector<std::string> records() const {
    // Keeps only lines that start with a severity letter, a number and a colon, such as "W 2530:".
    // Other lines of the message file are skipped, so positions in this list count messages, not
    // lines.
    std::vector<std::string> out;
    static const std::regex record("^[IWES] [0-9]+:.*");
    for (const std::string& line : readLines(mvFile)) {
      if (std::regex_match(line, record)) out.push_back(line);
    }
    return out;
  }

  // What one reading leaves behind, as plain values, so that it can be compared after the result
  // itself is gone.
  struct Reading {
    short status = 0;
    std::vector<std::string> messages;
    std::string result;
  };

  // The result is described even when loadResults refuses the document, so the two readers must
  // also agree on what they had filled in by then.
  Reading readDom(const std::string& text) {
    Reading out;
    // Both readers report into the same file. The count taken here lets the reading keep only its
    // own messages, and since it comes before the parsing, messages of the parser belong to them
    // too.
    const size_t before = records().size();
    QRXDOMDocument doc;
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                           "test");
    EXPECT_EQ(0, QRXDOMDocument::parseDocument(data, 0, &ctx, doc)) << text;
    QRXDClusteringResult r;
    out.status = r.loadResults(doc);
    const std::vector<std::string> all = records();
    out.messages.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    out.result = describe(r);
    return out;
  }

  // The same steps as readDom in the same order, but the text is parsed into a QRXGPMML tree,
  // which selects the other loadResults.
  Reading readOm(const std::string& text) {
    Reading out;
    const size_t before = records().size();
    QRXGPMML root;
    EXPECT_EQ(0, root.parseString(QRXString(text.c_str()))) << text;
    QRXDClusteringResult r;
    out.status = r.loadResults(root);
    const std::vector<std::string> all = records();
    // Cuts off the records that were there before. This relies on the file only growing during a
    // reading.
    out.messages.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    out.result = describe(r);
    return out;
  }

  QRXLangContext ctx;
  std::vector<std::unique_ptr<QRXField>> fields;
};

TEST_F(ClusteringReadOmTest, objectModelReadsWhatTheDomReads) {
  const std::string good = writtenModel();
  // The document with another ClusteringField element for colour.
  auto colour = [&good](const std::string& element) {
    // Matches up to the element's own "/>", because [^>]* cannot run past its end. The replacement
    // may be several elements or one with content.
    return std::regex_replace(good, std::regex("<ClusteringField field=\"colour\"[^>]*/>"), element);
  };
  // Only the opening tag: each row that uses it adds the content and the closing tag itself.
  const std::string table = "<ClusteringField field=\"colour\" compareFunction=\"table\">";
  std::string unnamed = good;
  // Takes the name from cluster A, its twin and their partitions. Both then read as "0", A's
  // index, while B keeps its name.
  for (size_t at = unnamed.find(" name=\"A\""); at != std::string::npos; at = unnamed.find(" name=\"A\"")) {
    unnamed.erase(at, 9);
  }
  // Without functionName a 2.1 document is refused, which a row of its own checks, so the version
  // has to change along with it.
  std::string old = edited(good, "functionName=\"clustering\"", "");
  old = edited(old, "version=\"2.1\"", "version=\"1.1\"");
  // Removes every match. [\s\S] is there because a dot does not match line ends. Patterns with *?
  // stop at the first closing tag, while the greedy one for Cluster runs to the last and so takes
  // all clusters. Its space after "<Cluster" keeps it off ClusteringField.
  auto without = [&good](const char* pattern) { return std::regex_replace(good, std::regex(pattern), ""); };
  // A status of 0 does not mean silence: several rows expect a warning or even an error with it,
  // and only -2 is a refusal. For the symmetric table, the defaults give 1 on the diagonal and 0
  // beside it, and the one cell of 0.25 counts for both (1,0) and (0,1). For B without Counts, the
  // frequencies 0 and 3 make the total 3. The quality 0.7 is searched as "0.69" because it prints
  // with all its digits.
  struct Case {
    const char* what;
    std::string text;
    short status;
    // A message the reading raises, or a text the result holds.
    const char* shows;
  } cases[] = {
      {"own 2.1 model with a twin", good, 0, " A mode 1 score 0.5 center [0.25 42] quality [0.5][0.69"},
      {"PMML 1.1 without functionName", old, 0, "pmml 1.1"},
      {"another application: no twins, no field qualities",
       edited(good, "<Application name=\"", "<Application name=\"Other "), 0, "clusters 1:\nclusters 0:\n A mode 2"},
      {"centerBased with the demographic measure", edited(good, "distributionBased", "centerBased"), 1,
       "W 2506: An exception occurred. (cityBlock, squaredEuclidean)"},
      {"unnamed cluster and twin take the index", unnamed, 0, "clusters 1:\n 0 mode 1 "},
      {"field values in ClusteringField attributes",
       colour("<ClusteringField field=\"colour\" fieldWeight=\"3\" x-quality=\"0.25\" x-weightingType=\"compInfo\"/>"),
       0, "weights [3][2.5] units -- quality [0.25]- weighting [3][]"},
      {"symmetric comparison table",
       colour(table + "<Comparisons><Matrix kind=\"symmetric\" nbRows=\"2\" nbCols=\"2\" diagDefault=\"1\" "
                      "offDiagDefault=\"0\"><MatCell row=\"1\" col=\"0\">0.25</MatCell></Matrix></Comparisons>"
                      "</ClusteringField>"),
       0, "tables 2x2{1 0.25 0.25 1}"},
      {"comparison table by rows",
       colour(table + "<Comparisons><Matrix nbRows=\"2\" nbCols=\"2\"><Array type=\"real\" n=\"2\">1 0.5</Array>"
                      "<Array type=\"real\" n=\"2\">0.5 1</Array></Matrix></Comparisons></ClusteringField>"),
       0, "tables 2x2{1 0.5 0.5 1}"},
      {"comparison table that does not fit",
       colour(table + "<Comparisons><Matrix kind=\"symmetric\" nbRows=\"2\" nbCols=\"3\"/></Comparisons>"
                      "</ClusteringField>"),
       0, "W 2543"},
      {"table field without Comparisons", colour(table + "</ClusteringField>"), 0, "W 2530"},
      {"table field without Matrix", colour(table + "<Comparisons/></ClusteringField>"), 0, "W 2530"},
      {"unknown ClusteringField", colour("<ClusteringField field=\"nosuch\"/><ClusteringField field=\"colour\"/>"), 0,
       "E 2556"},
      // Warned; then the clusters find no statistics of the fields to copy.
      {"no ModelStats", without("<ModelStats>[\\s\\S]*</ModelStats>"), -2, "W 2530: The element ModelStats"},
      {"cluster without Partition", without("<Partition name=\"B\"[\\s\\S]*?</Partition>"), 0, "W 2530"},
      {"Partition without Counts: the frequencies make the total",
       std::regex_replace(good,
                          std::regex("(<Partition name=\"B\"[^>]*>\\s*<PartitionFieldStats field=\"colour\">)"
                                     "\\s*<Counts[^>]*/>\\s*<Array n=\"2\" type=\"int\"> 0 1</Array>"),
                          "$1<Array n=\"2\" type=\"int\">0 3</Array>"),
       0, " B mode 2 score 0.25 center - quality [][] d3/0[0 3]"},
      // A failing twin is left out; its cluster stays.
      {"twin's PartitionFieldStats of an unknown field",
       edited(good, "<PartitionFieldStats field=\"age\"", "<PartitionFieldStats field=\"nosuch\""), 0, "E 2534"},
      // Refused, with the same message.
      {"no modelClass", edited(good, "modelClass=\"distributionBased\"", ""), -2, "E 2531"},
      {"wrong functionName", edited(good, "functionName=\"clustering\"", "functionName=\"regression\""), -2,
       "E 2537"},
      {"no functionName in 2.1", edited(good, "functionName=\"clustering\"", ""), -2, "E 2531"},
      {"no numberOfClusters", without("numberOfClusters=\"[0-9]+\""), -2, "E 2531"},
      {"ClusteringField without field", colour("<ClusteringField/>"), -2, "E 2531"},
      {"no ComparisonMeasure", without("<ComparisonMeasure[\\s\\S]*?</ComparisonMeasure>"), -2, "E 2530"},
      {"no measure in ComparisonMeasure", without("<cityBlock/>"), -2, "E 2530"},
      {"no Cluster", without("<Cluster [\\s\\S]*</Cluster>"), -2, "E 2530"},
      {"no MiningSchema", without("<MiningSchema>[\\s\\S]*?</MiningSchema>"), -2, "E 2530"},
      {"cluster's PartitionFieldStats of an unknown field",
       std::regex_replace(good, std::regex("(<Partition name=\"B\"[^>]*>\\s*<PartitionFieldStats field=)\"colour\""),
                          "$1\"nosuch\""),
       -2, "E 2534"},
      {"cluster's PartitionFieldStats without field",
       std::regex_replace(good, std::regex("(<Partition name=\"B\"[^>]*>\\s*<PartitionFieldStats) field=\"colour\""),
                          "$1"),
       -2, "E 2170"},
  };
  // The readers are first held against each other, then one of them against the table. Agreement
  // alone would also pass if both went wrong in the same way.
  for (const Case& c : cases) {
    const Reading dom = readDom(c.text);
    const Reading om = readOm(c.text);
    EXPECT_EQ(dom.status, om.status) << c.what;
    EXPECT_EQ(dom.messages, om.messages) << c.what;
    EXPECT_EQ(dom.result, om.result) << c.what;
    EXPECT_EQ(c.status, om.status) << c.what << "\n" << (om.messages.empty() ? "" : om.messages.back());
    // Joins the description and the messages, so that the expected text of a row may come from
    // either.
    std::string seen = om.result;
    for (const std::string& m : om.messages) seen += "\n" + m;
    EXPECT_NE(std::string::npos, seen.find(c.shows)) << c.what << "\n" << seen;
  }
}

TEST_F(ClusteringReadOmTest, writeThenReadThroughTheObjectModelKeepsEverything) {
  const std::string text = writtenModel();
  const Reading om = readOm(text);
  ASSERT_EQ(0, om.status);
  EXPECT_EQ(readDom(text).result, om.result);
  QRXGPMML root;
  // Parsed once more because readOm returns only texts, and the checks below need the clusters
  // themselves.
  ASSERT_EQ(0, root.parseString(QRXString(text.c_str())));
  QRXDClusteringResult back;
  ASSERT_EQ(0, back.loadResults(root));
  ASSERT_EQ(2, back.getClusters(QRX_CUM_APPLICATION)->size());
  ASSERT_EQ(1, back.getClusters(QRX_CUM_VISUALIZATION)->size());
  const QRXDCluster* a = (*back.getClusters(QRX_CUM_APPLICATION))[0];
  const QRXDCluster* twin = (*back.getClusters(QRX_CUM_VISUALIZATION))[0];
  EXPECT_STREQ("A", a->getName());
  EXPECT_STREQ("A", twin->getName());
  // The twin must hold the same statistics as its cluster, down to the bucket sums.
  EXPECT_EQ(statsText(*a), statsText(*twin));
  ASSERT_NE(nullptr, a->getCenterVector());
  EXPECT_EQ(42.0, (*a->getCenterVector())[1]);
  // A was updated at 30 with a count of 2 and at 95 with a count of 1, which makes 3.
  EXPECT_EQ(3, (*a->getContinuousStatistics())[0]->getTotalFrequency());
  EXPECT_EQ(0.8, back.getScore());
  EXPECT_EQ(0.5, a->getScore());
  EXPECT_EQ(0.5, twin->getScore());
  EXPECT_EQ(0.25, (*back.getClusters(QRX_CUM_APPLICATION))[1]->getScore());
  // Written again, the document is the same.
  std::ostringstream again;
  {
    QRXUXMLostream out(again, 1);
    EXPECT_EQ(0, back.saveResultsXML(out));
    out.flushPendingStuff(0);
  }
  EXPECT_EQ(text, again.str());
}

}  // namespace
