// The model reader's lists: input fields, correlations, the
// number of transactions, rules, item sets, clusters and the gains chart,
// and what a failed parse leaves behind.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXDMModelTexts.h"
#include "model_reader_support.h"

using namespace qrxm;

namespace {

// Leaves the PMML element open, so whatever is built on it has to add the closing tag.
const char* const kHead = "<PMML version=\"2.1\"><Header copyright=\"c\"/>";

// Both arguments are put in as raw XML: DataField elements for the dictionary, MiningField
// elements for the schema. Nothing checks that the two agree, and several tests rely on names that
// appear in just one of them.
std::string treeDocument(const std::string& dictionary, const std::string& schema) {
  return std::string(kHead) + "<DataDictionary>" + dictionary + "</DataDictionary>" +
         "<TreeModel functionName=\"classification\"><MiningSchema>" + schema +
         "</MiningSchema><Node><True/></Node></TreeModel></PMML>";
}

// One row of getNextScoringField, copied out so that a whole list can be compared after reading.
struct Field {
  std::string name;
  std::string display;
  short continuous;
  // -1 when the mining field has no x-importance.
  double importance;
};

// Reads from where the list stands to its end, so a second call without a new parse finds nothing
// more. The bound of 50 keeps a list that never ends from hanging the test.
std::vector<Field> fieldsOf(QRXDMModel& reader) {
  std::vector<Field> out;
  QRXString name, display;
  // The odd start values would show up in the first row if the reader failed to write an output.
  short continuous = -7;
  double importance = -7.0;
  while (reader.getNextScoringField(name, display, continuous, importance) == 1 && out.size() < 50)
    out.push_back({text(name), text(display), continuous, importance});
  return out;
}

// One row of getNextCorrelation. Both names are display names where the data field has one.
struct Pair {
  std::string first;
  std::string second;
  double coefficient;
};

// Works like fieldsOf, with the same bound, and leaves the list at its end.
std::vector<Pair> correlationsOf(QRXDMModel& reader) {
  std::vector<Pair> out;
  QRXString first, second;
  double coefficient = 0.0;
  while (reader.getNextCorrelation(first, second, coefficient) == 1 && out.size() < 50)
    out.push_back({text(first), text(second), coefficient});
  return out;
}

// Moves on by one character after each hit, so overlapping hits count: "aa" is found twice in
// "aaa". The trace tests use it to tell how often a line was written.
size_t occurrences(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++n;
  return n;
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class ModelReaderListTest : public ModelReaderTest {};

// Of the seven mining fields, those with a usageType of predicted, supplementary or group are left
// out. The four without one are active and come in schema order, not in dictionary order.
TEST_F(ModelReaderListTest, fieldsAreTheActiveMiningFieldsWithTheirDataFields) {
  const PmmlData pmml(
      treeDocument("<DataField name=\"age\" displayName=\"Age\" optype=\"continuous\"/>"
                   "<DataField name=\"city\" optype=\"categorical\"/>"
                   "<DataField name=\"size\" optype=\"ordinal\"/>"
                   "<DataField name=\"risk\" optype=\"categorical\"/>"
                   "<DataField name=\"city\" displayName=\"Second\" optype=\"continuous\"/>",
                   "<MiningField name=\"age\" x-importance=\"0.5\"/>"
                   "<MiningField name=\"risk\" usageType=\"predicted\"/>"
                   "<MiningField name=\"city\"/>"
                   "<MiningField name=\"extra\" usageType=\"supplementary\"/>"
                   "<MiningField name=\"grp\" usageType=\"group\"/>"
                   "<MiningField name=\"size\"/>"
                   "<MiningField name=\"income\"/>"));
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForScoringFields(*pmml), 0);
  const std::vector<Field> fields = fieldsOf(*reader);
  ASSERT_EQ(fields.size(), 4u);
  // The dictionary has city twice and the first entry counts, so neither the display name "Second"
  // nor its continuous type appears. A field without a display name shows its own name. The same
  // holds for income, which has no data field at all and is reported as not continuous, as is the
  // ordinal size.
  const Field expected[] = {{"age", "Age", 1, 0.5},
                            {"city", "city", 0, -1.0},
                            {"size", "size", 0, -1.0},
                            {"income", "income", 0, -1.0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fields[i].name, expected[i].name);
    EXPECT_EQ(fields[i].display, expected[i].display) << expected[i].name;
    EXPECT_EQ(fields[i].continuous, expected[i].continuous) << expected[i].name;
    EXPECT_EQ(fields[i].importance, expected[i].importance) << expected[i].name;
  }
  // At the end the outputs stay as they were.
  QRXString name("kept"), display;
  short continuous = 9;
  double importance = 9.0;
  // The list was read to its end by fieldsOf, so this call returns 0 and must not touch its
  // arguments.
  EXPECT_EQ(reader->getNextScoringField(name, display, continuous, importance), 0);
  EXPECT_EQ(text(name), "kept");
  EXPECT_EQ(continuous, 9);
}

// The document has two kinds of model, so the test also shows that a model without a schema does
// not end the search.
TEST_F(ModelReaderListTest, fieldsComeFromTheFirstModelKindThatHasASchema) {
  // The association model comes first in the search order but has no schema.
  const PmmlData pmml(
      std::string(kHead) +
      "<DataDictionary><DataField name=\"t\" optype=\"categorical\"/></DataDictionary>"
      "<AssociationModel functionName=\"associationRules\" numberOfTransactions=\"1\" "
      "minimumSupport=\"0.1\" minimumConfidence=\"0.1\" numberOfItems=\"0\" "
      "numberOfItemsets=\"0\" numberOfRules=\"0\"/>"
      "<TreeModel functionName=\"classification\"><MiningSchema><MiningField name=\"t\"/>"
      "</MiningSchema><Node><True/></Node></TreeModel></PMML>");
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForScoringFields(*pmml), 0);
  const std::vector<Field> fields = fieldsOf(*reader);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].name, "t");

  // A document without a model is no error here: both parses return 0 and their lists are simply
  // empty.
  const PmmlData none(std::string(kHead) + "<DataDictionary/></PMML>");
  auto empty = makeReader();
  EXPECT_EQ(empty->parseForScoringFields(*none), 0);
  EXPECT_TRUE(fieldsOf(*empty).empty());
  EXPECT_EQ(empty->parseForCorrelations(*none), 0);
  EXPECT_TRUE(correlationsOf(*empty).empty());
}

// The trace tells a restart from a second parse, which the rows alone could not, since both would
// give the same two fields.
TEST_F(ModelReaderListTest, secondFieldParseRestartsTheListWithoutParsingAgain) {
  const std::string trace = traceAll();
  const PmmlData pmml(treeDocument("<DataField name=\"a\" optype=\"continuous\"/>",
                                   "<MiningField name=\"a\"/><MiningField name=\"b\"/>"));
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForScoringFields(*pmml), 0);
  EXPECT_EQ(fieldsOf(*reader).size(), 2u);
  ASSERT_EQ(reader->parseForScoringFields(*pmml), 0);
  EXPECT_EQ(fieldsOf(*reader).size(), 2u);
  // Ends tracing before the file is read, so that the counts below cover the whole of both rounds.
  QRXTrace::exit();
  const std::string lines = readFile(trace);
  // One parse for two calls with the same data, while the line with the number of fields appears
  // once per call.
  EXPECT_EQ(occurrences(lines, kTrParseStarted), 1u);
  EXPECT_EQ(occurrences(lines, std::string(kTrScoringFieldsFound) + "2 fields"), 2u);
  // The second of two fields is reached once in each round, so the list really went back to its
  // start.
  EXPECT_EQ(occurrences(lines, "QRXDMModel::getNextScoringField (2/2)"), 2u);
}

// The names say which field each row and column of the fixed 3 by 3 matrix belongs to, and the
// schema says which fields are listed and in what order. The values are the lower triangle: 1,
// then 0.1 1, then 0.2 0.3 1. An Extension with another name comes first and has to be passed
// over.
std::string correlationDocument(const std::string& schema, const std::string& names) {
  return std::string(kHead) +
         "<DataDictionary><DataField name=\"a\" displayName=\"A\" optype=\"continuous\"/>"
         "<DataField name=\"b\" optype=\"continuous\"/><DataField name=\"c\" "
         "optype=\"continuous\"/>"
         "</DataDictionary><ClusteringModel modelClass=\"centerBased\" numberOfClusters=\"1\" "
         "functionName=\"clustering\"><Extension name=\"Other\"/><Extension "
         "name=\"X-Correlations\">"
         "<X-Correlations><Array type=\"string\">" +
         names +
         "</Array><Matrix kind=\"symmetric\" nbRows=\"3\" nbCols=\"3\">"
         "<Array type=\"real\">1</Array><Array type=\"real\">0.1 1</Array>"
         "<Array type=\"real\">0.2 0.3 1</Array></Matrix></X-Correlations></Extension>"
         "<MiningSchema>" +
         schema + "</MiningSchema><Cluster name=\"k\"/></ClusteringModel></PMML>";
}

// Pairs follow the order of the mining schema, a, b, c, so each value must be looked up by name
// and not by position.
TEST_F(ModelReaderListTest, correlationsCoverTheLowerTriangleRowByRow) {
  // The matrix lists the fields as c, a, b.
  const PmmlData pmml(correlationDocument(
      "<MiningField name=\"a\"/><MiningField name=\"b\"/><MiningField name=\"c\"/>", "c a b"));
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForCorrelations(*pmml), 0);
  const std::vector<Pair> pairs = correlationsOf(*reader);
  // For b and A the matrix places are 3 and 2, which gives 0.3. For c and A they are 1 and 2,
  // above the diagonal, so the mirrored place in row 2, column 1 is read: 0.1. For c and b it is
  // row 3, column 1: 0.2. Only a has a display name, hence the capital A.
  const Pair expected[] = {{"A", "A", 1.0}, {"b", "A", 0.3}, {"b", "b", 1.0},
                           {"c", "A", 0.1}, {"c", "b", 0.2}, {"c", "c", 1.0}};
  // Three fields give 3 * 4 / 2 = 6 pairs, each field with itself included.
  ASSERT_EQ(pairs.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(pairs[i].first, expected[i].first) << i;
    EXPECT_EQ(pairs[i].second, expected[i].second) << i;
    EXPECT_DOUBLE_EQ(pairs[i].coefficient, expected[i].coefficient) << i;
  }
  // A second call restarts the list.
  ASSERT_EQ(reader->parseForCorrelations(*pmml), 0);
  EXPECT_EQ(correlationsOf(*reader).size(), 6u);
}

// Field d is in the schema but in neither the matrix nor the dictionary. It still takes part in
// the pairs, under its own name.
TEST_F(ModelReaderListTest, pairWithAFieldTheMatrixDoesNotListGivesTheMarker) {
  const PmmlData pmml(
      correlationDocument("<MiningField name=\"a\"/><MiningField name=\"d\"/>", "a b c"));
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForCorrelations(*pmml), 0);
  const std::vector<Pair> pairs = correlationsOf(*reader);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_DOUBLE_EQ(pairs[0].coefficient, 1.0);
  EXPECT_EQ(pairs[1].first, "d");
  EXPECT_EQ(pairs[1].coefficient, kCorrelationNotAvailable);
  // This is d paired with itself. The diagonal is not assumed to be 1 when the matrix lacks the
  // field.
  EXPECT_EQ(pairs[2].coefficient, kCorrelationNotAvailable);
}

// A missing matrix is not an error: the parse returns 0, the list is empty, and the trace alone
// tells that two fields were found without a matrix.
TEST_F(ModelReaderListTest, modelWithoutCorrelationsGivesNoPair) {
  const std::string trace = traceAll();
  const PmmlData pmml(treeDocument("<DataField name=\"a\" optype=\"continuous\"/>",
                                   "<MiningField name=\"a\"/><MiningField name=\"b\"/>"));
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForCorrelations(*pmml), 0);
  EXPECT_TRUE(correlationsOf(*reader).empty());
  QRXTrace::exit();
  EXPECT_EQ(
      occurrences(readFile(trace), std::string(kTrCorrelationsFound) + "2" + kTrFieldsNoMatrix),
      1u);
}

// The attributes are put directly behind the last fixed one, so a non-empty argument has to start
// with a space. The counts of 3 items, 4 item sets and 4 rules are fixed to fit kBasket.
std::string associationDocument(const std::string& attributes, const std::string& content) {
  return std::string(kHead) +
         "<DataDictionary><DataField name=\"item\" optype=\"categorical\"/></DataDictionary>"
         "<AssociationModel functionName=\"associationRules\" minimumSupport=\"0.1\" "
         "minimumConfidence=\"0.1\" numberOfItems=\"3\" numberOfItemsets=\"4\" "
         "numberOfRules=\"4\"" +
         attributes + "><MiningSchema><MiningField name=\"item\"/></MiningSchema>" + content +
         "</AssociationModel></PMML>";
}

// Holds the gaps that the tests below need: only bread has a mappedValue, s3 has support 0, s4 has
// no support and refers to an item 9 that is not there, the second rule names an unknown
// consequent, and the last rule has no confidence.
const char* const kBasket =
    "<Item id=\"1\" value=\"bread\" mappedValue=\"Bread\"/><Item id=\"2\" value=\"milk\"/>"
    "<Item id=\"3\" value=\"jam\"/>"
    "<Itemset id=\"s1\" support=\"0.5\"><ItemRef itemRef=\"1\"/></Itemset>"
    "<Itemset id=\"s2\" support=\"0.4\"><ItemRef itemRef=\"2\"/><ItemRef itemRef=\"3\"/></Itemset>"
    "<Itemset id=\"s3\" support=\"0\"><ItemRef itemRef=\"3\"/></Itemset>"
    "<Itemset id=\"s4\"><ItemRef itemRef=\"9\"/></Itemset>"
    "<AssociationRule support=\"0.3\" confidence=\"0.8\" antecedent=\"s1\" consequent=\"s2\"/>"
    "<AssociationRule support=\"0.3\" confidence=\"0.5\" antecedent=\"s2\" consequent=\"none\"/>"
    "<AssociationRule support=\"0.2\" confidence=\"0.5\" antecedent=\"s2\" consequent=\"s3\"/>"
    "<AssociationRule support=\"0.2\" antecedent=\"s1\" consequent=\"s1\"/>";

// One reader takes three documents in turn and shows the three outcomes: 0 with the count, 1 as a
// warning when the attribute is missing, and -2 when there is no association model. In both of the
// latter the count is set to -1, so the 100 from before does not linger.
TEST_F(ModelReaderListTest, numberOfTransactionsOrItsWarning) {
  auto reader = makeReader();
  int32_t count = 0;
  const PmmlData given(associationDocument(" numberOfTransactions=\"100\"", kBasket));
  ASSERT_EQ(reader->parseForNumTransacts(*given), 0);
  EXPECT_EQ(reader->getNumTransacts(count), 0);
  EXPECT_EQ(count, 100);

  const PmmlData missing(associationDocument("", kBasket));
  // The missing attribute does not fail the parse; it is reported when the number is asked for.
  ASSERT_EQ(reader->parseForNumTransacts(*missing), 0);
  EXPECT_EQ(reader->getNumTransacts(count), 1);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(reader->getErrorMsgId(), kMsgNoTransactionCount);

  const PmmlData tree(treeDocument("", "<MiningField name=\"a\"/>"));
  ASSERT_EQ(reader->parseForNumTransacts(*tree), 0);
  EXPECT_EQ(reader->getNumTransacts(count), -2);
  EXPECT_EQ(count, -1);
  // No reset was made after the warning, yet the id is now that of the later message.
  EXPECT_EQ(reader->getErrorMsgId(), kMsgNoAssociationModel);
}

// Ids are positions counted from 0, for the rule as well as for its body item set: s1 is 0 and s2
// is 1. Texts use the mappedValue where there is one, values never do, which is why the last rule
// has "Bread" as text and "bread" as value.
TEST_F(ModelReaderListTest, rulesWithTheirItemsSupportConfidenceAndLift) {
  const PmmlData pmml(associationDocument(" numberOfTransactions=\"10\"", kBasket));
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForRules(*pmml), 0);
  ASSERT_EQ(reader->getNextRuleInit(), 0);
  struct Rule {
    short rc;
    int32_t id;
    int32_t body;
    std::vector<std::string> headTexts, headValues, bodyTexts;
    double support, confidence, lift;
  };
  // Lift is the confidence divided by the support of the head: 0.8 / 0.4 = 2 for the first rule.
  // It is -1 when it cannot be worked out, as in the third rule, whose head has support 0, and in
  // the last, which has no confidence. The failed row still reports its support and confidence.
  const Rule expected[] = {
      {0, 0, 0, {"milk", "jam"}, {"milk", "jam"}, {"Bread"}, 0.3, 0.8, 2.0},
      // The consequent names no item set: the row fails, the next goes on.
      {-2, 1, -1, {}, {}, {}, 0.3, 0.5, -1.0},
      {0, 2, 1, {"jam"}, {"jam"}, {"milk", "jam"}, 0.2, 0.5, -1.0},
      {0, 3, 0, {"Bread"}, {"bread"}, {"Bread"}, 0.2, -1.0, -1.0},
  };
  for (const Rule& e : expected) {
    short rc = 7;
    int32_t id = 7, body = 7;
    // The old entry has to be gone after the call, also in the failed row, where the list must
    // come back empty.
    std::vector<QRXString> headTexts{QRXString("old")}, headValues, bodyTexts;
    double support = 7, confidence = 7, lift = 7;
    // The returned 1 only says that there was a row; whether the row is usable is told by rc. A
    // caller that stops at a negative rc would miss the rules behind it.
    ASSERT_EQ(reader->getNextRule(rc, id, body, headTexts, headValues, bodyTexts, support,
                                  confidence, lift),
              1);
    EXPECT_EQ(rc, e.rc) << e.id;
    EXPECT_EQ(id, e.id);
    EXPECT_EQ(body, e.body) << e.id;
    EXPECT_EQ(texts(headTexts), e.headTexts) << e.id;
    EXPECT_EQ(texts(headValues), e.headValues) << e.id;
    EXPECT_EQ(texts(bodyTexts), e.bodyTexts) << e.id;
    EXPECT_DOUBLE_EQ(support, e.support) << e.id;
    EXPECT_DOUBLE_EQ(confidence, e.confidence) << e.id;
    EXPECT_DOUBLE_EQ(lift, e.lift) << e.id;
    if (e.rc < 0) {
      EXPECT_EQ(reader->getErrorMsgId(), kMsgNoAssociationModel);
      // Clears the message of the failed row before the next row is read.
      reader->resetErrorState();
    }
  }
  short rc = 0;
  int32_t id = 0, body = 0;
  std::vector<QRXString> a, b, c;
  double s = 0, k = 0, l = 0;
  // After the four rules the result is 0, and it takes another getNextRuleInit to read them again.
  EXPECT_EQ(reader->getNextRule(rc, id, body, a, b, c, s, k, l), 0);
  // The list starts again.
  ASSERT_EQ(reader->getNextRuleInit(), 0);
  EXPECT_EQ(reader->getNextRule(rc, id, body, a, b, c, s, k, l), 1);
  EXPECT_EQ(id, 0);
}

// The support of a set plays no part here: s3 with support 0 is a good row. What fails a set is an
// item that cannot be found, as in s4.
TEST_F(ModelReaderListTest, itemSetsWithTheirTextsAndValues) {
  const PmmlData pmml(associationDocument(" numberOfTransactions=\"10\"", kBasket));
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForItemsets(*pmml), 0);
  ASSERT_EQ(reader->getNextItemsetInit(), 0);
  const struct {
    short rc;
    std::vector<std::string> texts, values;
  } expected[] = {
      {0, {"Bread"}, {"bread"}},
      {0, {"milk", "jam"}, {"milk", "jam"}},
      {0, {"jam"}, {"jam"}},
      // Its item does not exist.
      {-2, {}, {}},
  };
  // Ids are positions from 0, not the id attributes of the document, and the failed row uses up
  // its number too.
  int32_t n = 0;
  for (const auto& e : expected) {
    short rc = 7;
    int32_t id = 7;
    std::vector<QRXString> itemTexts, itemValues;
    ASSERT_EQ(reader->getNextItemset(rc, id, itemTexts, itemValues), 1);
    EXPECT_EQ(rc, e.rc);
    EXPECT_EQ(id, n++);
    EXPECT_EQ(texts(itemTexts), e.texts);
    EXPECT_EQ(texts(itemValues), e.values);
  }
  // Nothing was reset, so the message raised by the last row can still be read after the loop.
  EXPECT_EQ(reader->getErrorMsgId(), kMsgNoAssociationModel);
  short rc = 0;
  int32_t id = 0;
  std::vector<QRXString> a, b;
  EXPECT_EQ(reader->getNextItemset(rc, id, a, b), 0);
}

// The parse succeeds because the document itself is fine. The lack of the model is reported by the
// init call, so a caller has to check both results.
TEST_F(ModelReaderListTest, listOfAModelKindTheDocumentLacksFailsInItsInit) {
  const PmmlData tree(treeDocument("", "<MiningField name=\"a\"/>"));
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForRules(*tree), 0);
  EXPECT_EQ(reader->getNextRuleInit(), -2);
  EXPECT_EQ(reader->getErrorMsgId(), kMsgNoAssociationModel);
  // With the first message cleared, the one checked further down must come from getNextRule
  // itself: after a failed init it gives no row and raises the message again.
  reader->resetErrorState();
  short rc = 0;
  int32_t id = 0, body = 0;
  std::vector<QRXString> a, b, c;
  double s = 0, k = 0, l = 0;
  EXPECT_EQ(reader->getNextRule(rc, id, body, a, b, c, s, k, l), 0);
  EXPECT_EQ(reader->getErrorMsgId(), kMsgNoAssociationModel);

  ASSERT_EQ(reader->parseForItemsets(*tree), 0);
  EXPECT_EQ(reader->getNextItemsetInit(), -2);
  ASSERT_EQ(reader->parseForClusters(*tree), 0);
  EXPECT_EQ(reader->getNextClusterInit(), -2);
  // Clusters have a message of their own, while rules and item sets share one.
  EXPECT_EQ(reader->getErrorMsgId(), kMsgNoClusteringModel);
  QRXString name;
  int32_t size = 0;
  double quality = 0;
  EXPECT_EQ(reader->getNextCluster(rc, id, name, size, quality), 0);
}

// Size comes from the Partition and quality from x-quality, both inside the Extension named
// Cluster. The first cluster has two other extensions in front, one without a name, which must be
// skipped.
TEST_F(ModelReaderListTest, clustersWithSizeAndQualityFromTheirExtension) {
  const PmmlData pmml(
      std::string(kHead) +
      "<DataDictionary><DataField name=\"a\" optype=\"continuous\"/></DataDictionary>"
      "<ClusteringModel modelClass=\"centerBased\" numberOfClusters=\"3\" "
      "functionName=\"clustering\">"
      "<MiningSchema><MiningField name=\"a\"/></MiningSchema>"
      "<ComparisonMeasure kind=\"distance\"><squaredEuclidean/></ComparisonMeasure>"
      "<Cluster name=\"one\"><Extension value=\"x\"/><Extension name=\"Other\"/>"
      "<Extension name=\"Cluster\"><Cluster x-quality=\"7\"><Partition name=\"p\" size=\"42\"/>"
      "</Cluster></Extension></Cluster>"
      "<Cluster name=\"two\"><Extension name=\"Cluster\"/></Cluster>"
      "<Cluster><Extension name=\"Cluster\"><Cluster x-quality=\"3\"/></Extension></Cluster>"
      "</ClusteringModel></PMML>");
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForClusters(*pmml), 0);
  ASSERT_EQ(reader->getNextClusterInit(), 0);
  const struct {
    short rc;
    const char* name;
    int32_t size;
    // An empty extension leaves size and quality at -1 and the row is still good. A cluster
    // without a name is a failed row, and its quality is -1 even though the document gives 3.
    double quality;
  } expected[] = {{0, "one", 42, 7.0}, {0, "two", -1, -1.0}, {-2, "", -1, -1.0}};
  int32_t n = 0;
  for (const auto& e : expected) {
    short rc = 7;
    int32_t id = 7, size = 7;
    QRXString name("old");
    double quality = 7;
    // As with the rules, 1 is returned for the failed row as well, and the name "old" must be
    // replaced by an empty one.
    ASSERT_EQ(reader->getNextCluster(rc, id, name, size, quality), 1);
    EXPECT_EQ(rc, e.rc);
    EXPECT_EQ(id, n++);
    EXPECT_EQ(text(name), e.name);
    EXPECT_EQ(size, e.size);
    EXPECT_EQ(quality, e.quality);
  }
  EXPECT_EQ(reader->getErrorMsgId(), kMsgNoClusteringModel);
  short rc = 0;
  int32_t id = 0, size = 0;
  QRXString name;
  double quality = 0;
  EXPECT_EQ(reader->getNextCluster(rc, id, name, size, quality), 0);
}

// Parse and init both succeed, so a caller meets an empty list and not an error.
TEST_F(ModelReaderListTest, gainsChartNeverGivesARow) {
  const std::string trace = traceAll();
  const PmmlData pmml(treeDocument("", "<MiningField name=\"a\"/>"));
  auto reader = makeReader();
  EXPECT_EQ(reader->parseForGainsChart(*pmml), 0);
  EXPECT_EQ(reader->getNextGainsChartInit(), 0);
  short rc = 7;
  int32_t first = 7, second = 7;
  EXPECT_EQ(reader->getNextGainsChart(rc, first, second), 0);
  // Unlike getNextScoringField at its end, this call does write its outputs: rc becomes 0 and both
  // numbers -1.
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(second, -1);
  QRXTrace::exit();
  // The trace line spells the name without the "s" of the method, and the search text has to match
  // the trace.
  EXPECT_EQ(occurrences(readFile(trace), "QRXDMModel::getNextGainChart ended with rc=0"), 1u);
}

// A parse that fails stops the reader: its status comes back, its message
// is raised, and nothing of the half-read document is listed afterwards.
TEST_F(ModelReaderListTest, failedParseLeavesNothingToList) {
  const std::string whole = associationDocument(" numberOfTransactions=\"10\"", kBasket);
  // The cut falls right behind the opening quote of antecedent: 16 characters for the tag name, 14
  // for support, 17 for confidence and 13 more make 60. By then all items and item sets have been
  // read whole, so there is something that could wrongly be listed.
  const PmmlData cut(whole.substr(0, whole.find("<AssociationRule") + 60));
  auto reader = makeReader();
  // A text that breaks off gives -1, while empty input below gives -2 and a different message.
  EXPECT_EQ(reader->parseForRules(*cut), -1);
  EXPECT_EQ(reader->getErrorMsgId(), kMsgReaderParseException);
  EXPECT_EQ(reader->getNextRuleInit(), -2);

  // The same broken text fails again through another kind of parse: the earlier failure is not
  // taken for a document that is already there.
  EXPECT_EQ(reader->parseForScoringFields(*cut), -1);
  EXPECT_EQ(reader->getErrorMsgId(), kMsgReaderParseException);
  EXPECT_TRUE(fieldsOf(*reader).empty());

  const PmmlData nothing("");
  EXPECT_EQ(reader->parseForNodeInfo(*nothing), -2);
  EXPECT_EQ(reader->getErrorMsgId(), kMsgReaderNoInput);
  // Node lists follow the same rule as rules: after a failed parse the init call refuses.
  EXPECT_EQ(reader->getNextNodeInfoInit(), -2);
}

// Each parse forgets what the one before chose: a schema of an earlier
// document is never read from the next one.
TEST_F(ModelReaderListTest, everyParseStartsFromAnEmptyDocument) {
  // The two documents differ in the number of fields, two against one, so a list left over from
  // the wrong one would be noticed.
  const PmmlData tree(treeDocument("", "<MiningField name=\"a\"/><MiningField name=\"b\"/>"));
  const PmmlData basket(associationDocument(" numberOfTransactions=\"10\"", kBasket));
  auto reader = makeReader();
  ASSERT_EQ(reader->parseForScoringFields(*tree), 0);
  EXPECT_EQ(fieldsOf(*reader).size(), 2u);
  ASSERT_EQ(reader->parseForRules(*basket), 0);
  // A field list is asked for right after a rule parse of the same data and must still find the
  // schema, now that of the association model.
  ASSERT_EQ(reader->parseForScoringFields(*basket), 0);
  const std::vector<Field> fields = fieldsOf(*reader);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].name, "item");
  // The rule parse kept only the association model: a tree parse after it
  // has no association model left.
  ASSERT_EQ(reader->parseForNumTransacts(*tree), 0);
  // The count is never filled in this case; the status is what matters.
  int32_t count = 0;
  EXPECT_EQ(reader->getNumTransacts(count), -2);
}

}  // namespace
