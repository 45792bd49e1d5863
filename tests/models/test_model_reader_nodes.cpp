// The tree node listing of the model reader: path ids, depths,
// scores, confidences and the condition texts built from the predicates on
// the path, earlier siblings negated.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXDMModelTexts.h"
#include "model_reader_support.h"

using namespace qrxm;

namespace {

// Wraps a root node in a complete PMML document with a tree model. The fields f (continuous) and g
// (categorical) are declared, but a node may use others: one case below tests h, which is declared
// nowhere, and still gets its text. The root goes in as it is, so it must be well-formed XML.
std::string treeDocument(const std::string& root) {
  return "<PMML version=\"2.1\"><Header copyright=\"c\"/><DataDictionary>"
         "<DataField name=\"f\" optype=\"continuous\"/><DataField name=\"g\" "
         "optype=\"categorical\"/>"
         "</DataDictionary><TreeModel functionName=\"classification\"><MiningSchema>"
         "<MiningField name=\"f\"/><MiningField name=\"g\"/></MiningSchema>" +
         root + "</TreeModel></PMML>";
}

// A node with one simple predicate, followed by its children in order. The arguments are pasted
// without escaping, so a quote in a field name must be given as &quot;. The field comes last, so
// calls on f can leave it out.
std::string simple(const char* op, const char* value, const std::string& children = "",
                   const char* field = "f") {
  return std::string("<Node><SimplePredicate field=\"") + field + "\" operator=\"" + op +
         "\" value=\"" + value + "\"/>" + children + "</Node>";
}

// A node with a set predicate on g. The values are one blank-separated list: "a b" makes the two
// values a and b.
std::string inSet(const char* op, const char* values, const std::string& children = "") {
  return std::string("<Node><SimpleSetPredicate field=\"g\" booleanOperator=\"") + op +
         "\"><Array type=\"string\">" + values + "</Array></SimpleSetPredicate>" + children +
         "</Node>";
}

// A node with any predicate text, taken as it is. An empty text gives a node without a predicate,
// which the failure cases below rely on.
std::string node(const char* predicate, const std::string& children = "") {
  return std::string("<Node>") + predicate + children + "</Node>";
}

// One delivered row: the six outputs of getNextNodeInfo and its rc, copied into standard types so
// that rows can be kept while the walk goes on.
struct Row {
  short rc;
  std::string id;
  std::string score;
  double confidence;
  int32_t recordCount;
  int32_t level;
  std::string condition;
};

// Rows until the end or the first failed row.
std::vector<Row> rowsOf(QRXDMModel& reader) {
  std::vector<Row> rows;
  short rc = 0;
  // Score and condition start as "old", so a row passes only if the reader overwrites them: the ""
  // expected for a node without a score would fail if the old text were left.
  QRXString id, score("old"), condition("old");
  double confidence = 0.0;
  int32_t recordCount = 0, level = 0;
  // A return of 1 means that a row was delivered, even a failed one, whose code is in rc. The
  // bound of 100 rows ends the loop should the walk not finish.
  while (rows.size() < 100 &&
         reader.getNextNodeInfo(rc, id, score, confidence, recordCount, level, condition) == 1) {
    rows.push_back({rc, text(id), text(score), confidence, recordCount, level, text(condition)});
    // A failed node is given again on the next call, so going on would only repeat the same row up
    // to the bound.
    if (rc != 0) break;
  }
  return rows;
}

// Keeps the reader of the latest list() call, so a test can ask it for the message of a failed row
// or walk on after the rows are back.
class ModelReaderNodeTest : public ModelReaderTest {
 protected:
  std::vector<Row> list(const std::string& root) {
    const PmmlData pmml(treeDocument(root));
    // A fresh reader for each document, so that no message or walk position carries over from the
    // case before.
    reader = makeReader();
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and so compiles only
    // in functions returning void.
    EXPECT_EQ(reader->parseForNodeInfo(*pmml), 0);
    EXPECT_EQ(reader->getNextNodeInfoInit(), 0);
    return rowsOf(*reader);
  }
  // The condition texts, in row order.
  std::vector<std::string> conditions(const std::string& root) {
    std::vector<std::string> out;
    // A failed row shows up as its code, for example "rc -2", so it cannot pass for a node with an
    // empty condition.
    for (const Row& r : list(root))
      out.push_back(r.rc == 0 ? r.condition : "rc " + std::to_string(r.rc));
    return out;
  }
  std::unique_ptr<QRXDMModel> reader;
};

// A node without score, record count or distribution gives an empty score and -1 for both numbers,
// which sets an absent count apart from a count of 0.
TEST_F(ModelReaderNodeTest, rootWithTrueOnlyIsOneRow) {
  const std::vector<Row> rows = list(node("<True/>"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].rc, 0);
  EXPECT_EQ(rows[0].id, "1");
  EXPECT_EQ(rows[0].level, 1);
  EXPECT_EQ(rows[0].condition, "TRUE");
  EXPECT_EQ(rows[0].score, "");
  EXPECT_EQ(rows[0].recordCount, -1);
  EXPECT_EQ(rows[0].confidence, -1.0);
}

TEST_F(ModelReaderNodeTest, rowsComeInPreOrderWithPathIdsAndLevels) {
  const std::vector<Row> rows =
      list(node("<True/>", simple("lessThan", "5", simple("lessThan", "2") + node("<True/>")) +
                               node("<True/>") + node("<True/>", node("<True/>"))));
  // Each id is the parent's id, a dot and the child's place counted from 1; the level is the
  // number of parts. Children follow their parent at once, so 1.1.1 and 1.1.2 come before 1.2.
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"1", 1}, {"1.1", 2}, {"1.1.1", 3}, {"1.1.2", 3}, {"1.2", 2}, {"1.3", 2}, {"1.3.1", 3}};
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, expected[i].first);
    EXPECT_EQ(rows[i].level, expected[i].second) << rows[i].id;
  }
  // Row 5 is node 1.3. Its earlier sibling 1.2 has a True predicate, and TRUE negated leaves
  // nothing for the siblings after it.
  EXPECT_EQ(rows[5].condition, "FALSE");
}

TEST_F(ModelReaderNodeTest, conditionsJoinThePathTestsWithEarlierSiblingsNegated) {
  // Each root is listed with the conditions of its nodes in row order. In the second case node
  // 1.2.2 collects f>10 from its parent and from 1.1 negated, then f>20 from 1.2.1 negated and
  // from its own test. The tightest lower bound is left, so the text is "f">20.
  const struct {
    std::string root;
    std::vector<std::string> conditions;
  } cases[] = {
      {node("<True/>", simple("lessThan", "5") + node("<True/>")), {"TRUE", "\"f\"<5", "\"f\">=5"}},
      {node("<True/>", simple("lessOrEqual", "10") +
                           simple("greaterThan", "10",
                                  simple("lessOrEqual", "20") + simple("greaterThan", "20"))),
       {"TRUE", "\"f\"<=10", "\"f\">10", "10<\"f\"<=20", "\"f\">20"}},
      // The third child fails the first two.
      {node("<True/>", simple("lessThan", "5") + inSet("isIn", "a") + node("<True/>")),
       {"TRUE", "\"f\"<5", "\"f\">=5 AND \"g\" IS IN ('a')", "\"f\">=5 AND \"g\" IS NOT IN ('a')"}},
      {node("<True/>", inSet("isIn", "a b") + inSet("isNotIn", "b")),
       {"TRUE", "\"g\" IS IN ('a','b')", "\"g\" IS NOT IN ('a','b')"}},
      // Nothing follows a True sibling; a False sibling changes nothing.
      {node("<True/>", node("<True/>") + simple("lessThan", "1")), {"TRUE", "TRUE", "FALSE"}},
      {node("<True/>", node("<False/>") + simple("lessThan", "1")), {"TRUE", "FALSE", "\"f\"<1"}},
      // Set fields come after simple fields, whatever the path's order.
      {node("<True/>", inSet("isIn", "a", simple("greaterThan", "0"))),
       {"TRUE", "\"g\" IS IN ('a')", "\"f\">0 AND \"g\" IS IN ('a')"}},
      // A multi-way split on single values.
      {node("<True/>", simple("equal", "1") + simple("equal", "2") + simple("equal", "3")),
       {"TRUE", "\"f\"=1", "\"f\"=2", "\"f\"=3"}},
      // A simple part that is FALSE is still followed by the set texts.
      {node("<True/>", simple("equal", "1", inSet("isIn", "a", simple("equal", "2")))),
       {"TRUE", "\"f\"=1", "\"f\"=1 AND \"g\" IS IN ('a')", "FALSE AND \"g\" IS IN ('a')"}},
      // Two fields on one path, each reduced on its own.
      {node("<True/>", simple("lessThan", "5",
                              simple("greaterThan", "1", simple("lessThan", "3", "", "h"), "g"))),
       {"TRUE", "\"f\"<5", "\"f\"<5 AND \"g\">1", "\"f\"<5 AND \"g\">1 AND \"h\"<3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(conditions(c.root), c.conditions) << c.root;
}

TEST_F(ModelReaderNodeTest, earlierSiblingIsNegatedByTheComplementOperator) {
  // The text compared is that of the True sibling after the tested node, so it is the negation
  // alone. The two missing-value texts end in a blank that belongs to them.
  const struct {
    const char* op;
    const char* negated;
  } cases[] = {{"equal", "\"f\"<>5"},
               {"notEqual", "\"f\"=5"},
               {"lessThan", "\"f\">=5"},
               {"lessOrEqual", "\"f\">5"},
               {"greaterThan", "\"f\"<=5"},
               {"greaterOrEqual", "\"f\"<5"},
               {"isMissing", "\"f\" IS NOT MISSING "},
               {"isNotMissing", "\"f\" IS MISSING "}};
  for (const auto& c : cases) {
    const std::vector<std::string> texts =
        conditions(node("<True/>", simple(c.op, "5") + node("<True/>")));
    // Root, tested node and True sibling make three rows. The check is fatal because texts[2] is
    // read next.
    ASSERT_EQ(texts.size(), 3u) << c.op;
    EXPECT_EQ(texts[2], c.negated) << c.op;
  }
}

// Categorical tests are written with their values between apostrophes;
// the sibling after them excludes each.
TEST_F(ModelReaderNodeTest, categoricalTestsAreListedWithTheirTexts) {
  // The excluded values are in text order, overcast before sunny, although sunny was tested first.
  // The last node inherits both exclusions from its parent and adds its own test on f, which comes
  // after g because simple fields keep the order in which the path first meets them.
  const std::vector<std::string> expected = {
      "TRUE", "\"g\"='sunny'", "\"g\"='overcast'",
      "\"g\"<>'overcast' AND \"g\"<>'sunny'",
      "\"g\"<>'overcast' AND \"g\"<>'sunny' AND \"f\"<=5"};
  EXPECT_EQ(conditions(node("<True/>", simple("equal", "sunny", "", "g") + simple("equal", "overcast", "", "g") +
                                           node("<True/>", simple("lessOrEqual", "5")))),
            expected);
}

TEST_F(ModelReaderNodeTest, fieldNameWithAQuoteStaysOneQuotedName) {
  // The XML parser turns &quot; into a plain quote, so the name is a" OR "b. Each quote is doubled
  // in the text, and the whole stays one name in front of <5.
  const std::vector<std::string> texts =
      conditions(node("<True/>", simple("lessThan", "5", "", "a&quot; OR &quot;b")));
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1], "\"a\"\" OR \"\"b\"<5");
}

TEST_F(ModelReaderNodeTest, confidenceIsTheShareOfTheScore) {
  // The confidence is the count of the distribution whose value equals the score, divided by the
  // node's recordCount: 70/100 gives 0.7. An x-recordCount takes the place of the distribution's
  // recordCount, so 65/100 gives 0.65. A node count of 0, a score without a distribution of its
  // own, or no distribution at all gives -1.
  const struct {
    const char* node;
    double confidence;
  } cases[] = {
      {"<Node score=\"1\" recordCount=\"100\"><True/><ScoreDistribution value=\"0\" "
       "recordCount=\"30\"/>"
       "<ScoreDistribution value=\"1\" recordCount=\"70\"/></Node>",
       0.7},
      {"<Node score=\"1\" recordCount=\"100\"><True/><ScoreDistribution value=\"0\" "
       "recordCount=\"30\"/>"
       "<ScoreDistribution value=\"1\" recordCount=\"70\" x-recordCount=\"65\"/></Node>",
       0.65},
      {"<Node score=\"1\" recordCount=\"0\"><True/><ScoreDistribution value=\"1\" "
       "recordCount=\"70\"/></Node>",
       -1.0},
      {"<Node score=\"2\" recordCount=\"100\"><True/><ScoreDistribution value=\"1\" "
       "recordCount=\"70\"/></Node>",
       -1.0},
      {"<Node score=\"1\" recordCount=\"100\"><True/></Node>", -1.0},
  };
  for (const auto& c : cases) {
    const std::vector<Row> rows = list(c.node);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].confidence, c.confidence) << c.node;
  }
  const std::vector<Row> rows = list(cases[0].node);
  EXPECT_EQ(rows[0].score, "1");
  EXPECT_EQ(rows[0].recordCount, 100);
}

// Counts written as reals of integral value are read as their integers; a
// fraction fails the node's row, named with the attribute.
TEST_F(ModelReaderNodeTest, countsWrittenAsWholeRealsAreRead) {
  // The counts are read as 150, 50 and 100: 0.5e2 is whole although its digits show a fraction,
  // and "100." needs no digit after the point. The confidence is then 100/150.
  std::vector<Row> rows = list(
      "<Node score=\"1\" recordCount=\"150.0\"><True/><ScoreDistribution value=\"0\" recordCount=\"0.5e2\"/>"
      "<ScoreDistribution value=\"1\" recordCount=\"100.\"/></Node>");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].recordCount, 150);
  EXPECT_DOUBLE_EQ(rows[0].confidence, 100.0 / 150.0);
  // The last case shows that a negative count is refused as well, even where the node has no
  // recordCount to divide by. The blank at the end of each text keeps "node 1 " from matching a
  // message about node 1.1.
  const struct {
    const char* node;
    const char* named;
  } cases[] = {
      {"<Node score=\"1\" recordCount=\"150.5\"><True/></Node>", "recordCount of node 1 "},
      {"<Node score=\"1\" recordCount=\"150\"><True/><ScoreDistribution value=\"1\" recordCount=\"1.25\"/></Node>",
       "recordCount of node 1 "},
      {"<Node score=\"1\"><True/><ScoreDistribution value=\"1\" recordCount=\"1\" x-recordCount=\"-1\"/></Node>",
       "x-recordCount of node 1 "},
  };
  for (const auto& c : cases) {
    rows = list(c.node);
    ASSERT_EQ(rows.size(), 1u) << c.node;
    EXPECT_EQ(rows[0].rc, -2) << c.node;
    EXPECT_EQ(reader->getErrorMsgId(), kMsgNodeCount) << c.node;
    EXPECT_NE(text(reader->getErrorMsg()).find(c.named), std::string::npos) << text(reader->getErrorMsg());
  }
}

// A predicate that cannot be used fails the row of its node with the
// outputs before the condition filled, and the walk stays on that node.
TEST_F(ModelReaderNodeTest, unusablePredicateFailsItsRowsAndTheWalkStays) {
  const char* const compound =
      "<CompoundPredicate booleanOperator=\"and\"><True/><False/></CompoundPredicate>";
  const struct {
    std::string root;
    // The index of the failing row counted from 0, which is also the number of good rows before
    // it.
    size_t failedRow;
    int32_t message;
    const char* named;  // what the message names: node and field
  } cases[] = {
      {node(compound), 0, kMsgCompoundPredicate, ""},
      {node("<True/>", node(compound) + node("<True/>")), 1, kMsgCompoundPredicate, ""},
      {node("<True/>", node("<True/>", node(compound) + node("<True/>", node("<True/>")))), 2,
       kMsgCompoundPredicate, ""},
      {node("<True/>", node("")), 1, kMsgNodeWithoutPredicate, "node 1.1 "},
      {node("<True/>", "<Node><SimplePredicate field=\"f\" operator=\"lessThan\"/></Node>"), 1,
       kMsgNodeNotDescribed, "node 1.1 on the field f "},
      {node("<True/>", simple("lessThan", "five")), 1, kMsgNodeNotDescribed, "node 1.1 on the field f "},
      {node("<True/>", "<Node><SimpleSetPredicate field=\"g\" booleanOperator=\"isIn\"/></Node>"),
       1, kMsgNodeNotDescribed, "node 1.1 on the field g "},
  };
  for (const auto& c : cases) {
    const std::vector<Row> rows = list(c.root);
    // rowsOf stops at the failed row, so nothing follows it: with the bad node at 1.1.1 the list
    // holds 1, 1.1 and 1.1.1.
    ASSERT_EQ(rows.size(), c.failedRow + 1) << c.root;
    // The id of the failed row gives the level to expect: "1.1.1" has two dots, so level 3.
    const Row& failed = rows.back();
    EXPECT_EQ(failed.rc, -2) << c.root;
    // Before this row the variable held "old" or the condition of the row before, so the reader
    // must have cleared it.
    EXPECT_EQ(failed.condition, "") << c.root;
    EXPECT_EQ(reader->getErrorMsgId(), c.message) << c.root;
    // An empty text is found in any message, so the compound cases check the message id only.
    EXPECT_NE(text(reader->getErrorMsg()).find(c.named), std::string::npos) << "[" << text(reader->getErrorMsg()) << "]";
    // The outputs before the conditions are filled.
    EXPECT_EQ(failed.level,
              static_cast<int32_t>(std::count(failed.id.begin(), failed.id.end(), '.') + 1));
    // Asked again, the walk gives the same node.
    const std::vector<Row> again = rowsOf(*reader);
    // The same node fails again at once, so there is one row; a walk that had moved on would give
    // another id.
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, failed.id);
    EXPECT_EQ(again[0].rc, -2);
  }
}

TEST_F(ModelReaderNodeTest, documentWithoutATreeModelYieldsNoRow) {
  const PmmlData pmml("<PMML version=\"2.1\"><Header copyright=\"c\"/><DataDictionary/></PMML>");
  auto r = makeReader();
  // The parse accepts a document without a tree model. The lack is reported by
  // getNextNodeInfoInit, and a walk asked for all the same ends at once without a row.
  ASSERT_EQ(r->parseForNodeInfo(*pmml), 0);
  EXPECT_EQ(r->getNextNodeInfoInit(), -2);
  EXPECT_EQ(r->getErrorMsgId(), kMsgNodePredicate);
  EXPECT_TRUE(rowsOf(*r).empty());
}

// The walk runs on its own copy of the tree: it restarts without a parse,
// and a parse of another document does not disturb it.
TEST_F(ModelReaderNodeTest, walkRestartsAndSurvivesTheNextParse) {
  const PmmlData first(treeDocument(node("<True/>", simple("lessThan", "5") + node("<True/>"))));
  const PmmlData second(treeDocument(node("<False/>")));
  auto r = makeReader();
  ASSERT_EQ(r->parseForNodeInfo(*first), 0);
  ASSERT_EQ(r->getNextNodeInfoInit(), 0);
  EXPECT_EQ(rowsOf(*r).size(), 3u);
  // A new init goes back to the root without another parse.
  ASSERT_EQ(r->getNextNodeInfoInit(), 0);
  short rc = 0;
  QRXString id, score, condition;
  double confidence = 0;
  int32_t count = 0, level = 0;
  // Takes the root's row by hand, so that the next parse falls in the middle of the walk.
  ASSERT_EQ(r->getNextNodeInfo(rc, id, score, confidence, count, level, condition), 1);
  ASSERT_EQ(r->parseForNodeInfo(*second), 0);
  const std::vector<Row> rest = rowsOf(*r);
  // The rows 1.1 and 1.2 of the first document are left, and 1.2 still has the condition that
  // comes from its own sibling.
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest[1].id, "1.2");
  EXPECT_EQ(rest[1].condition, "\"f\">=5");
  // The walk switches to the second document here, whose single node is False: a parse takes
  // effect on the listing at the next init.
  ASSERT_EQ(r->getNextNodeInfoInit(), 0);
  const std::vector<Row> other = rowsOf(*r);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].condition, "FALSE");
}

}  // namespace
