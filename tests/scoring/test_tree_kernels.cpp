// The tree kernels on models of this system and of other producers: the
// walk, the class decision, the result elements, the record conversion and
// the PMML predicates, each read from a small model written as text.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QRXDTreeMatrix.h"
#include "SPRINTClassifier.h"
#include "TreeClassifierGlobal.h"
#include "TreeSplitTest.h"
#include "test_trace_env.h"
#include "tree_kernel_support.h"

namespace {

// The class field lists no before yes, so no has index 0 and yes index 1 in count arrays and cost
// matrices, and no wins a tie.
const std::vector<TreeField> cvFields = {
    {"x", false, {}}, {"c", true, {"low", "mid", "high"}}, {"risk", true, {"no", "yes"}}};

// Scores of a two-class node: its distribution.
// With a cost matrix the counts are kept in "x-recordCount".
std::string counts(int no, int yes, const char* attribute = "recordCount") {
  return std::string("<ScoreDistribution value=\"no\" ") + attribute + "=\"" + std::to_string(no) +
         "\"/><ScoreDistribution value=\"yes\" " + attribute + "=\"" + std::to_string(yes) + "\"/>";
}

// A root whose first child holds the predicate and whose second is True:
// the node id tells true ("1.1"), false ("1.2") and undetermined ("1").
std::string splitBy(const std::string& predicate) {
  // The counts of the root are the sum of the two leaves, 30 + 5 and 10 + 55. A walk that stops at
  // the root and one that adds both leaves therefore give the same confidence of 0.65.
  return "<Node score=\"yes\"><True/>" + counts(35, 65) + "<Node score=\"no\">" + predicate + counts(30, 10) +
         "</Node><Node score=\"yes\"><True/>" + counts(5, 55) + "</Node></Node>";
}

}  // namespace

// Runs single records directly against a kernel, without stored model or task: the record is
// handed over, scored, and the result read back as text.
class TreeKernelsTest : public TreeKernelTest {
 protected:
  // Scores one record; the result text.
  std::string score(QRXScoringKernel& kernel, const std::vector<std::pair<const char*, const char*>>& values,
                    const char* resultSpec = "<NodeId/><ClassId/>") {
    record(kernel, values);
    QRXClaScoringResult result(resultSpec, nullptr, 0);
    // Only a classification kernel has class labels to give, and the result record needs them
    // before it is scored into.
    if (auto* cla = dynamic_cast<QRXClaScoringKernel*>(&kernel)) result.indexAllClasses(cla->getClassLabels());
    EXPECT_EQ(0, kernel.score(&result));
    return text(result);
  }
  // The node id the record reaches.
  std::string node(QRXScoringKernel& kernel, const std::vector<std::pair<const char*, const char*>>& values) {
    const std::string t = score(kernel, values, "<NodeId/><ClassId/>");
    // The id is the first element, and "<NodeId>" is 8 characters long: in "<NodeId>1.1</NodeId>"
    // the end tag starts at 11, so 3 characters from position 8 are cut out. Without an id the
    // whole text is returned, so that a failing check shows it.
    const size_t end = t.find("</NodeId>");
    return end == std::string::npos ? t : t.substr(8, end - 8);
  }
};

TEST_F(TreeKernelsTest, otherProducersPredicatesDecideTheBranch) {
  // An empty `record` leaves all fields missing. Logic has three values here: "and" with a true
  // and an undetermined part is undetermined, but one false part decides it; "or" is decided by
  // one true part; "xor" needs every part known; "surrogate" takes the first part that is
  // determined. The expected node shows the outcome: 1.1 for true, 1.2 for false, 1 for
  // undetermined.
  struct Case {
    const char* version;
    const char* predicate;
    std::vector<std::pair<const char*, const char*>> record;
    const char* node;
  } cases[] = {
      // Boundaries: single-precision values compare equal to the same text.
      {"2.0", "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>", {{"x", "4.999"}}, "1.1"},
      {"2.0", "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>", {{"x", "5"}}, "1.2"},
      {"2.0", "<SimplePredicate field=\"x\" operator=\"lessOrEqual\" value=\"0.1\"/>", {{"x", "0.1"}}, "1.1"},
      {"2.1", "<SimplePredicate field=\"x\" operator=\"greaterOrEqual\" value=\"0.1\"/>", {{"x", "0.1"}}, "1.1"},
      {"2.1", "<SimplePredicate field=\"x\" operator=\"greaterThan\" value=\"0.1\"/>", {{"x", "0.1"}}, "1.2"},
      {"2.0", "<SimplePredicate field=\"x\" operator=\"equal\" value=\"0.3\"/>", {{"x", "0.3"}}, "1.1"},
      {"2.0", "<SimplePredicate field=\"x\" operator=\"notEqual\" value=\"0.3\"/>", {{"x", "0.3"}}, "1.2"},
      // Missing values: only the missing tests decide.
      {"2.0", "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>", {}, "1"},
      {"2.0", "<SimplePredicate field=\"x\" operator=\"isMissing\"/>", {}, "1.1"},
      {"2.0", "<SimplePredicate field=\"x\" operator=\"isMissing\"/>", {{"x", "1"}}, "1.2"},
      {"2.1", "<SimplePredicate field=\"x\" operator=\"isNotMissing\"/>", {{"x", "1"}}, "1.1"},
      // Categories: equality of texts, order of the data dictionary.
      {"2.0", "<SimplePredicate field=\"c\" operator=\"equal\" value=\"mid\"/>", {{"c", "mid"}}, "1.1"},
      {"2.0", "<SimplePredicate field=\"c\" operator=\"notEqual\" value=\"mid\"/>", {{"c", "high"}}, "1.1"},
      // A category the field does not list is no valid value.
      {"2.0", "<SimplePredicate field=\"c\" operator=\"notEqual\" value=\"mid\"/>", {{"c", "zzz"}}, "1"},
      {"2.0", "<SimplePredicate field=\"c\" operator=\"equal\" value=\"mid\"/>", {}, "1"},
      {"2.0", "<SimplePredicate field=\"c\" operator=\"lessThan\" value=\"mid\"/>", {{"c", "high"}}, "1.2"},
      {"2.0", "<SimplePredicate field=\"c\" operator=\"lessThan\" value=\"mid\"/>", {{"c", "low"}}, "1.1"},
      {"2.0", "<SimplePredicate field=\"c\" operator=\"greaterOrEqual\" value=\"mid\"/>", {{"c", "mid"}}, "1.1"},
      // Compounds.
      {"2.0", "<CompoundPredicate booleanOperator=\"and\"><True/>"
              "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/></CompoundPredicate>", {}, "1"},
      {"2.0", "<CompoundPredicate booleanOperator=\"or\"><True/>"
              "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/></CompoundPredicate>", {}, "1.1"},
      {"2.0", "<CompoundPredicate booleanOperator=\"or\"><False/>"
              "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/></CompoundPredicate>", {}, "1"},
      {"2.0", "<CompoundPredicate booleanOperator=\"and\"><False/>"
              "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/></CompoundPredicate>", {}, "1.2"},
      {"2.1", "<CompoundPredicate booleanOperator=\"surrogate\">"
              "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/><True/></CompoundPredicate>", {}, "1.1"},
      {"2.1", "<CompoundPredicate booleanOperator=\"surrogate\">"
              "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>"
              "<SimplePredicate field=\"x\" operator=\"isMissing\"/></CompoundPredicate>", {}, "1.1"},
      {"2.0", "<CompoundPredicate booleanOperator=\"surrogate\">"
              "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/></CompoundPredicate>", {}, "1"},
      {"2.0", "<CompoundPredicate booleanOperator=\"xor\"><True/><True/></CompoundPredicate>", {}, "1.2"},
      {"2.0", "<CompoundPredicate booleanOperator=\"xor\"><True/><False/></CompoundPredicate>", {}, "1.1"},
      {"2.0", "<CompoundPredicate booleanOperator=\"xor\"><True/>"
              "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/></CompoundPredicate>", {}, "1"},
      // An unknown operator word is "or".
      {"2.0", "<CompoundPredicate booleanOperator=\"cascade\"><False/><True/></CompoundPredicate>", {}, "1.1"},
      // Sets, also of values the data dictionary lacks.
      {"2.0", "<SimpleSetPredicate field=\"c\" booleanOperator=\"isIn\">"
              "<Array type=\"string\" n=\"2\">low \"mid\"</Array></SimpleSetPredicate>", {{"c", "mid"}}, "1.1"},
      {"2.0", "<SimpleSetPredicate field=\"c\" booleanOperator=\"isIn\">"
              "<Array type=\"string\" n=\"2\">low mid</Array></SimpleSetPredicate>", {{"c", "high"}}, "1.2"},
      {"2.0", "<SimpleSetPredicate field=\"c\" booleanOperator=\"isNotIn\">"
              "<Array type=\"string\" n=\"2\">low mid</Array></SimpleSetPredicate>", {{"c", "high"}}, "1.1"},
      {"2.1", "<SimpleSetPredicate field=\"x\" booleanOperator=\"isIn\">"
              "<Array type=\"real\" n=\"2\">1.5 0.1</Array></SimpleSetPredicate>", {{"x", "0.1"}}, "1.1"},
      {"2.1", "<SimpleSetPredicate field=\"x\" booleanOperator=\"isIn\">"
              "<Array type=\"real\" n=\"2\">1.5 0.1</Array></SimpleSetPredicate>", {}, "1"},
      {"2.0", "<False/>", {{"x", "1"}}, "1.2"},
      {"2.0", "<True/>", {}, "1.1"},
      // PMML 1.1 names its simple predicate "Predicate" and its surrogate
      // "cascade"; in later versions "Predicate" is no predicate (false).
      {"1.1", "<Predicate field=\"x\" operator=\"lessThan\" value=\"5\"/>", {{"x", "4"}}, "1.1"},
      {"1.1", "<CompoundPredicate booleanOperator=\"cascade\">"
              "<Predicate field=\"x\" operator=\"lessThan\" value=\"5\"/><True/></CompoundPredicate>", {}, "1.1"},
      {"2.0", "<CompoundPredicate booleanOperator=\"or\">"
              "<Predicate field=\"x\" operator=\"lessThan\" value=\"5\"/><False/></CompoundPredicate>", {{"x", "4"}}, "1.2"},
  };
  for (const Case& c : cases) {
    // Each case is a different model and so gets a kernel of its own.
    QRXTreeClaScoringKernel kernel;
    ASSERT_EQ(0, open(kernel, treeModel(c.version, false, cvFields, splitBy(c.predicate)))) << c.predicate;
    EXPECT_EQ(c.node, node(kernel, c.record)) << c.version << " " << c.predicate;
  }
}

// Open gives its text back once it is parsed: a text overwritten from then
// on changes nothing the kernel scores.
TEST_F(TreeKernelsTest, textIsGivenBackOnceParsedAndNotReadAgain) {
  // Both kinds of model are tried, since own splits and foreign predicates are evaluated
  // differently. The set case matters because its values come from the text of an Array element.
  struct Case {
    bool own;
    const char* predicate;
    std::vector<std::pair<const char*, const char*>> record;
    const char* node;
  } cases[] = {
      {false, "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>", {{"x", "4"}}, "1.1"},
      {false, "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>", {{"x", "6"}}, "1.2"},
      {false, "<SimpleSetPredicate field=\"c\" booleanOperator=\"isIn\">"
              "<Array type=\"string\" n=\"2\">low \"mid\"</Array></SimpleSetPredicate>", {{"c", "mid"}}, "1.1"},
      {true, "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>", {{"x", "4"}}, "1.1"},
      {true, "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"5\"/>", {{"x", "6"}}, "1.2"},
  };
  // Carries what the callback needs, which is a plain function without captures: the buffer to
  // overwrite and a count of the calls.
  struct Wipe {
    std::string* text;
    int calls;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.predicate);
    QRXTreeClaScoringKernel kernel;
    Wipe wipe{&bytes, 0};
    // Has to be set before the open, as the callback is expected during it.
    kernel.setTextDone(
        [](void* owner) {
          Wipe* w = static_cast<Wipe*>(owner);
          ++w->calls;
          // Keeps the length, so only the characters change, and text that is read later would be
          // visibly wrong.
          w->text->assign(w->text->size(), 'Z');
        },
        &wipe);
    ASSERT_EQ(0, open(kernel, treeModel("2.1", c.own, cvFields, splitBy(c.predicate))));
    // Exactly one call is allowed: none would mean that the text is never given back.
    EXPECT_EQ(1, wipe.calls);
    // The buffer still holds nothing but the filler after the open has returned.
    EXPECT_EQ(std::string(bytes.size(), 'Z'), bytes);
    // The decisive step: the score is computed after the text was wiped, so split values, set
    // members and labels have to come from what the open built.
    EXPECT_EQ(c.node, node(kernel, c.record));
  }
}

TEST_F(TreeKernelsTest, predicateErrorsAreReportedAndCountAsStated) {
  // `message` is the last message reported. Where a case reports two, as 8663 followed by 8662,
  // only the second is compared. The expected node tells how the failed predicate counts: 1.1 as
  // true, 1 as undetermined.
  struct Case {
    const char* predicate;
    std::vector<std::pair<const char*, const char*>> record;
    const char* node;
    int32_t message;
    const char* arg1;
    const char* arg2;
  } cases[] = {
      // An unknown field counts as true.
      {"<SimpleSetPredicate field=\"nope\" booleanOperator=\"isIn\"><Array type=\"string\" n=\"1\">a</Array>"
       "</SimpleSetPredicate>", {}, "1.1", 8661, "nope", ""},
      // A value that is no number: 8663, then 8662; true.
      {"<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"abc\"/>", {{"x", "1"}}, "1.1", 8662, "x", ""},
      // An ordinal comparison with a value the field does not list is
      // undetermined.
      {"<SimplePredicate field=\"c\" operator=\"lessThan\" value=\"zzz\"/>", {{"c", "low"}}, "1", 8670, "c", "zzz"},
      {"<SimplePredicate field=\"c\" operator=\"isIn\" value=\"low\"/>", {{"c", "low"}}, "1.1", 8650, "c", "isIn"},
  };
  for (const Case& c : cases) {
    QRXTreeClaScoringKernel kernel;
    ASSERT_EQ(0, open(kernel, treeModel("2.0", false, cvFields, splitBy(c.predicate)))) << c.predicate;
    // Drops whatever the open reported, so the number and arguments checked below come from
    // scoring the record.
    QRXMsg::resetMessage();
    EXPECT_EQ(c.node, node(kernel, c.record)) << c.predicate;
    EXPECT_EQ(c.message, lastNumber()) << c.predicate;
    EXPECT_EQ(c.arg1, arg(1)) << c.predicate;
    EXPECT_EQ(c.arg2, arg(2)) << c.predicate;
  }
}

TEST_F(TreeKernelsTest, anotherProducersWalkStopsWhereAPredicateIsUndetermined) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", false, cvFields,
                                      splitBy("<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"30\"/>"))));
  // The walk ends at the root and uses the root's own counts, 65 of 100 for yes. The leaves are
  // not added.
  EXPECT_EQ("<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.65</Confidence>", score(kernel, {}));
}

TEST_F(TreeKernelsTest, ownTreeSendsAMissingSplitValueDownBothBranches) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cvFields,
                                      splitBy("<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"30\"/>"))));
  // Here 0.65 comes from the sum of both leaves, (30 + 5) against (10 + 55). It equals the root's
  // own share only because of how splitBy chooses its counts.
  EXPECT_EQ("<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.65</Confidence>", score(kernel, {}));
  // With a known value a single leaf decides: 30 of its 40 records are of class no.
  EXPECT_EQ("<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.75</Confidence>", score(kernel, {{"x", "2"}}));
  // The requested result elements decide what is written.
  EXPECT_EQ("", score(kernel, {{"x", "2"}}, "<NodeId/><Confn ID=\"no\"/>"));
  // Asking for ClassId also brings the Confidence. The Confn elements appear in class order, no
  // before yes, although they were requested the other way round. The share of yes is 10 / 40.
  EXPECT_EQ("<ClassId>no</ClassId><Confidence>0.75</Confidence><Confn ID=\"no\">0.75</Confn>"
            "<Confn ID=\"yes\">0.25</Confn>",
            score(kernel, {{"x", "2"}}, "<ClassId/><Confn ID=\"yes\"/><Confn ID=\"no\"/>"));
}

// A record without the split value adds both leaves' counts: a tree whose
// leaves add up beyond a count is refused at open, one within opens.
TEST_F(TreeKernelsTest, leafCountsThatOneWalkAddsBeyondACountAreRefused) {
  // Builds a split on x with the given distributions in its leaves. The root's small counts stay
  // the same throughout, so only the leaves can cause a refusal.
  const auto tree = [](const std::string& left, const std::string& right) {
    return "<Node score=\"yes\"><True/>" + counts(1, 1) + "<Node score=\"no\">"
           "<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"30\"/>" + left +
           "</Node><Node score=\"yes\"><True/>" + right + "</Node></Node>";
  };
  // Counts are added per class in 32 bits, whose limits are 2147483647 and -2147483648. The first
  // two cases go past the upper limit, by as much again and by 1; the third falls below the lower
  // one by 1. In the last case the two large counts belong to different classes, so neither sum
  // grows.
  const struct {
    std::string left, right;
    short status;
  } cases[] = {{counts(2147483647, 0), counts(2147483647, 0), -2},
               {counts(0, 2147483647), counts(1, 1), -2},
               {"<ScoreDistribution value=\"no\" recordCount=\"-2147483648\"/>",
                "<ScoreDistribution value=\"no\" recordCount=\"-1\"/>", -2},
               {counts(2147483647, 0), counts(0, 2147483647), 0}};
  for (const auto& c : cases) {
    QRXTreeClaScoringKernel kernel;
    QRXMsg::resetMessage();
    EXPECT_EQ(c.status, open(kernel, treeModel("2.0", true, cvFields, tree(c.left, c.right)))) << c.left << c.right;
    // A refused model can't be scored, so only the message is checked and the loop goes on.
    if (c.status < 0) {
      EXPECT_EQ(8660, lastNumber()) << c.left << c.right;
      continue;
    }
    // Both classes have 2147483647 records, so each has half, and the tie goes to the earlier
    // class, no. The total of the two is beyond 32 bits and still has to give 0.5.
    EXPECT_EQ("<NodeId>1</NodeId><ClassId>no</ClassId><Confidence>0.5</Confidence>", score(kernel, {}));
  }
}

// A result record the kernel scores into again and again, as a task's is,
// gets for each record the elements of the node that record reaches and of
// what the record asks for, whichever records and records came before.
TEST_F(TreeKernelsTest, aResultRecordScoredAgainGetsEachRecordsOwnElements) {
  // One kernel and two result records with different requests are used in turn, so that anything
  // remembered for a node, a record or a request would show if it were used in the wrong place.
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cvFields,
                                      splitBy("<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"30\"/>"))));
  QRXClaScoringResult plain("<NodeId/><ClassId/>", nullptr, 0);
  plain.indexAllClasses(kernel.getClassLabels());
  QRXClaScoringResult perClass("<ClassId/><Confn ID=\"yes\"/><Confn ID=\"no\"/>", nullptr, 0);
  perClass.indexAllClasses(kernel.getClassLabels());
  // Low is the left leaf with 30 of 40, high the right leaf with 55 of 60.
  const std::string plainLow = "<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.75</Confidence>";
  const std::string plainHigh =
      "<NodeId>1.2</NodeId><ClassId>yes</ClassId><Confidence>0.9166666666666666</Confidence>";
  // x missing: both leaves' counts, 35 and 65, at the root.
  const std::string plainBoth = "<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.65</Confidence>";
  const std::string perClassLow =
      "<ClassId>no</ClassId><Confidence>0.75</Confidence><Confn ID=\"no\">0.75</Confn><Confn ID=\"yes\">0.25</Confn>";
  // The class confidences are floats: 5/60 and 55/60 as floats, 16 digits.
  const std::string perClassHigh =
      "<ClassId>yes</ClassId><Confidence>0.9166666666666666</Confidence>"
      "<Confn ID=\"no\">0.0833333358168602</Confn><Confn ID=\"yes\">0.9166666865348816</Confn>";
  struct Step {
    QRXClaScoringResult* result;
    const char* x;  // null: missing
    const std::string* expected;
  };
  // The order is what is tested: the same record twice, the same record for the other request,
  // another node for the same request, and a missing value both after and before a known one.
  const Step steps[] = {
      {&plain, "2", &plainLow},          {&plain, "2", &plainLow},        {&perClass, "2", &perClassLow},
      {&plain, "40", &plainHigh},        {&perClass, "40", &perClassHigh}, {&plain, "2", &plainLow},
      {&perClass, "40", &perClassHigh},  {&perClass, "2", &perClassLow},  {&plain, nullptr, &plainBoth},
      {&plain, "40", &plainHigh},        {&plain, nullptr, &plainBoth},   {&plain, "40", &plainHigh},
  };
  int n = 0;
  for (const Step& step : steps) {
    if (step.x != nullptr) {
      record(kernel, {{"x", step.x}});
    } else {
      // An empty list has to give a record without x, although the step before it may have
      // supplied one.
      record(kernel, {});
    }
    // Each step scores into a record that still holds an earlier result, and the text afterwards
    // must contain nothing left over from it.
    EXPECT_EQ(0, kernel.score(step.result)) << "step " << n;
    EXPECT_EQ(*step.expected, text(*step.result)) << "step " << n;
    ++n;
  }
}

// Records that a missing value sends down both branches stop at the same
// inner node, but add the counts of the leaves their other values reach.
TEST_F(TreeKernelsTest, recordsMergedAtOneNodeGetTheirOwnCounts) {
  const std::vector<TreeField> fields = {{"x", false, {}}, {"y", false, {}}, {"risk", true, {"no", "yes"}}};
  // The same test on y stands below both branches of x. A record without x but with y therefore
  // reaches one leaf on each side.
  const std::string lowY = "<SimplePredicate field=\"y\" operator=\"lessThan\" value=\"5\"/>";
  // The inner counts are the sums of their leaves: 30/10 is 20/0 plus 10/10, and 5/55 is 5/5 plus
  // 0/50. A record that lacks both fields thus gets the root's 35/65 again.
  const std::string nodes =
      "<Node score=\"yes\"><True/>" + counts(35, 65) +
      "<Node score=\"no\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"30\"/>" + counts(30, 10) +
      "<Node score=\"no\">" + lowY + counts(20, 0) + "</Node><Node score=\"no\"><True/>" + counts(10, 10) +
      "</Node></Node><Node score=\"yes\"><True/>" + counts(5, 55) + "<Node score=\"no\">" + lowY + counts(5, 5) +
      "</Node><Node score=\"yes\"><True/>" + counts(0, 50) + "</Node></Node></Node>";
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, fields, nodes)));
  // One result record serves all cases, so elements kept from the record before would show.
  QRXClaScoringResult result("<NodeId/><ClassId/>", nullptr, 0);
  result.indexAllClasses(kernel.getClassLabels());
  struct Case {
    std::vector<std::pair<const char*, const char*>> record;
    const char* expected;
  };
  // With y = 1 the leaves give no 20 + 5 = 25 and yes 0 + 5 = 5, hence 25 / 30. With y = 9 they
  // give no 10 and yes 10 + 50 = 60, hence 60 / 70. Both records end at node 1, so the node alone
  // does not determine the result. Later cases repeat earlier records to show that their values
  // come back unchanged.
  const Case cases[] = {
      // leaves 1.1.1 (20, 0) and 1.2.1 (5, 5)
      {{{"y", "1"}}, "<NodeId>1</NodeId><ClassId>no</ClassId><Confidence>0.8333333333333334</Confidence>"},
      // leaves 1.1.2 (10, 10) and 1.2.2 (0, 50)
      {{{"y", "9"}}, "<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.8571428571428571</Confidence>"},
      {{}, "<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.65</Confidence>"},
      {{{"y", "1"}}, "<NodeId>1</NodeId><ClassId>no</ClassId><Confidence>0.8333333333333334</Confidence>"},
      {{{"x", "40"}, {"y", "9"}}, "<NodeId>1.2.2</NodeId><ClassId>yes</ClassId><Confidence>1</Confidence>"},
      {{{"x", "40"}}, "<NodeId>1.2</NodeId><ClassId>yes</ClassId><Confidence>0.9166666666666666</Confidence>"},
      {{{"x", "40"}, {"y", "9"}}, "<NodeId>1.2.2</NodeId><ClassId>yes</ClassId><Confidence>1</Confidence>"},
      {{{"y", "9"}}, "<NodeId>1</NodeId><ClassId>yes</ClassId><Confidence>0.8571428571428571</Confidence>"},
  };
  int n = 0;
  for (const Case& c : cases) {
    record(kernel, c.record);
    EXPECT_EQ(0, kernel.score(&result)) << n;
    EXPECT_EQ(c.expected, text(result)) << n;
    ++n;
  }
}

// A result record too short for the elements gets what fits, each time.
TEST_F(TreeKernelsTest, aShortResultRecordGetsWhatFitsEachTime) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cvFields,
                                      splitBy("<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"30\"/>"))));
  // 41 bytes: node id (20) and class (21), no room for the confidence.
  QRXClaScoringResult shortOne("<NodeId/><ClassId/><MaxResLen>41</MaxResLen>", nullptr, 0);
  // Labels are indexed for this record as for a full one, so the limit on the length is the only
  // difference between the two.
  shortOne.indexAllClasses(kernel.getClassLabels());
  QRXClaScoringResult full("<NodeId/><ClassId/>", nullptr, 0);
  full.indexAllClasses(kernel.getClassLabels());
  // The short and the full record take turns three times: what was left out for one must not be
  // missing from the other, and the short one must not grow later.
  for (int i = 0; i < 3; ++i) {
    record(kernel, {{"x", "2"}});
    kernel.score(&shortOne);
    // The element that does not fit is left out whole and not cut in the middle. The status of the
    // short scoring is not checked here, only its text.
    EXPECT_EQ("<NodeId>1.1</NodeId><ClassId>no</ClassId>", text(shortOne)) << i;
    kernel.score(&full);
    EXPECT_EQ("<NodeId>1.1</NodeId><ClassId>no</ClassId><Confidence>0.75</Confidence>", text(full)) << i;
  }
}

TEST_F(TreeKernelsTest, nodeWithoutScoreDistributionGivesNoConfidences) {
  // The left leaf has no distribution at all, while root and right leaf have theirs.
  const std::string nodes =
      "<Node score=\"yes\"><True/>" + counts(35, 65) +
      "<Node score=\"no\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"30\"/></Node>"
      "<Node score=\"yes\"><True/>" + counts(5, 55) + "</Node></Node>";
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cvFields, nodes)));
  // The gap affects the whole tree: this record reaches the leaf with 5/55, yet neither Confidence
  // nor any Confn is written, even though all were requested. The class is still given.
  EXPECT_EQ("<NodeId>1.2</NodeId><ClassId>yes</ClassId>",
            score(kernel, {{"x", "40"}}, "<NodeId/><ClassId/><Confn all=\"true\"/>"));
  EXPECT_EQ("<NodeId>1.1</NodeId><ClassId>no</ClassId>", score(kernel, {{"x", "4"}}));
}

TEST_F(TreeKernelsTest, classDecisionLabelsAndCosts) {
  // Three classes and a tree of one node, so each record ends at the root, whose counts are 10, 0
  // and 10.
  const std::vector<TreeField> fields = {{"x", false, {}}, {"risk", true, {"a", "b", "c"}}};
  const std::string leaf =
      "<Node score=\"b\"><True/><ScoreDistribution value=\"a\" recordCount=\"10\"/>"
      "<ScoreDistribution value=\"b\" recordCount=\"0\"/><ScoreDistribution value=\"c\" recordCount=\"10\"/></Node>";
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, fields, leaf)));
  const std::vector<QRXString>& labels = kernel.getClassLabels();
  // Stops here if the number is wrong, because the next checks index into the labels.
  ASSERT_EQ(3u, labels.size());
  EXPECT_STREQ("a", labels[0].c_str());
  EXPECT_STREQ("c", labels[2].c_str());
  // Equal least costs: the earlier class.
  EXPECT_EQ("<ClassId>a</ClassId><Confidence>0.5</Confidence><Confn ID=\"a\">0.5</Confn>"
            "<Confn ID=\"c\">0.5</Confn>",
            score(kernel, {{"x", "1"}}, "<ClassId/><Confn ID=\"c\"/><Confn ID=\"a\"/>"));

  // The rows are the actual class and the columns the predicted one: a yes taken for no costs 8, a
  // no taken for yes costs 2.
  const std::string costs =
      "<Extension><X-TreeModelExtension><X-CostMatrix><Matrix>"
      "<Array type=\"real\" n=\"2\">0 2</Array><Array type=\"real\" n=\"2\">8 0</Array>"
      "</Matrix></X-CostMatrix></X-TreeModelExtension></Extension>";
  const std::vector<TreeField> two = {{"x", false, {}}, {"risk", true, {"no", "yes"}}};
  QRXTreeClaScoringKernel costly;
  ASSERT_EQ(0, open(costly, treeModel("2.0", true, two,
                                      "<Node score=\"no\"><True/>" + counts(3, 1, "x-recordCount") + "</Node>",
                                      "classification", costs)));
  const QRXDTreeMatrix* m = costly.model().global->costMatrix;
  // The kernel holds the costs scaled: 2 has become 0.5 and 8 has become 2. Their ratio of 4 is
  // unchanged, and only that matters for the decision.
  EXPECT_DOUBLE_EQ(0.5, m->val(0, 1));
  EXPECT_DOUBLE_EQ(2.0, m->val(1, 0));
  EXPECT_DOUBLE_EQ(0.0, m->val(0, 0));
  // E(no) = 1 * 2 = 2, E(yes) = 3 * 0.5 = 1.5: the rarer class costs less.
  EXPECT_EQ("<ClassId>yes</ClassId><Confidence>0.25</Confidence>", score(costly, {{"x", "1"}}, "<ClassId/>"));

  // Without a cost extension each wrong decision costs 1, so the most frequent class wins.
  QRXTreeClaScoringKernel unit;
  ASSERT_EQ(0, open(unit, treeModel("2.0", true, two, "<Node score=\"no\"><True/>" + counts(3, 1) + "</Node>")));
  EXPECT_DOUBLE_EQ(1.0, unit.model().global->costMatrix->val(0, 1));
}

TEST_F(TreeKernelsTest, regressionAveragesTheLeavesAMissingValueReaches) {
  const std::vector<TreeField> fields = {{"x", false, {}}, {"y", false, {}}, {"target", false, {}}};
  // The inner nodes have scores too, 4 and 5, which must not enter the averages. The leaves are 1,
  // 3 and 8.
  const std::string nodes =
      "<Node score=\"4\"><True/>"
      "<Node score=\"1\"><SimplePredicate field=\"x\" operator=\"lessThan\" value=\"0\"/></Node>"
      "<Node score=\"5\"><True/>"
      "<Node score=\"3\"><SimplePredicate field=\"y\" operator=\"lessThan\" value=\"0\"/></Node>"
      "<Node score=\"8\"><True/></Node></Node></Node>";
  QRXTreeRegScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, fields, nodes, "regression")));
  // Leaves are averaged in the order of the walk, each with the result so far: 1, then (1 + 3) / 2
  // = 2, then (2 + 8) / 2 = 5. The plain mean of the three would be 4. With x = 1 only the right
  // side counts, (3 + 8) / 2 = 5.5.
  struct Case {
    std::vector<std::pair<const char*, const char*>> record;
    const char* expected;
  } cases[] = {
      {{}, "<predVal>5</predVal>"},  // ((1 + 3) / 2 + 8) / 2
      {{{"x", "1"}}, "<predVal>5.5</predVal>"},
      {{{"x", "1"}, {"y", "1"}}, "<predVal>8</predVal>"},
      {{{"x", "-1"}}, "<predVal>1</predVal>"},
  };
  for (const Case& c : cases) {
    record(kernel, c.record);
    QRXRegScoringResult result(nullptr, nullptr, 0);
    EXPECT_EQ(0, kernel.score(&result));
    EXPECT_EQ(c.expected, text(result));
  }
}

TEST_F(TreeKernelsTest, categoricalConversionCutsLongTextsAndKnowsTheMissingCategory) {
  // 1998 characters is the longest text that is still compared in full; the second value starts
  // with the same characters and goes on beyond them.
  const std::string longValue(1998, 'a');
  const std::string tooLong(3000, 'a');
  const std::vector<TreeField> fields = {{"c", true, {"low", longValue, tooLong}}, {"risk", true, {"no", "yes"}}};
  const std::string split = splitBy("<SimplePredicate field=\"c\" operator=\"equal\" value=\"" + longValue + "\"/>");
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, fields, split)));
  // The record's 3000 characters are cut to 1998 and then equal the value of the predicate,
  // although the dictionary also lists the long form.
  EXPECT_EQ("1.1", node(kernel, {{"c", tooLong.c_str()}})) << "tested as its first 1998 characters";
  EXPECT_EQ("1.1", node(kernel, {{"c", longValue.c_str()}}));
  EXPECT_EQ("1.2", node(kernel, {{"c", "low"}}));
  // This and the next two checks take the path of a missing value in an own tree: both branches
  // are followed and the node is the root. A text of blanks is treated like no text.
  EXPECT_EQ("1", node(kernel, {{"c", "unknown"}})) << "a category the field does not list is missing";
  EXPECT_EQ("1", node(kernel, {})) << "a missing category the model lacks is missing";
  EXPECT_EQ("1", node(kernel, {{"c", "   "}}));

  // A model whose dictionary holds the missing-value category scores it.
  const std::vector<TreeField> withMissing = {{"c", true, {"low", "&quot;&quot;"}}, {"risk", true, {"no", "yes"}}};
  QRXTreeClaScoringKernel known;
  ASSERT_EQ(0, open(known, treeModel("2.0", true, withMissing,
                                     splitBy("<SimplePredicate field=\"c\" operator=\"equal\" value=\"low\"/>"))));
  // Here a missing value is itself a category, written as two quotation marks. It is not "low", so
  // the record goes right to 1.2 and no longer stops at the root.
  EXPECT_EQ("1.2", node(known, {}));
  EXPECT_EQ("1.1", node(known, {{"c", "low"}}));
}

TEST_F(TreeKernelsTest, repeatedCategoriesConvertAsTheirFirstTime) {
  // More categories than the kernel keeps conversions for: texts share
  // slots, and every text must still convert as its own.
  std::vector<std::string> values;
  // Makes v0 to v69. Only v65 satisfies the split, so a conversion taken from another text shows
  // as a wrong branch.
  for (int k = 0; k < 70; ++k) values.push_back("v" + std::to_string(k));
  const std::string split = splitBy("<SimplePredicate field=\"c\" operator=\"equal\" value=\"v65\"/>");
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, {{"c", true, values}, {"risk", true, {"no", "yes"}}}, split)));
  // In the second pass each text comes back after all the others have been converted, when its
  // place may have been used for a different one.
  for (int pass = 0; pass < 2; ++pass) {
    for (const std::string& v : values) {
      EXPECT_EQ(v == "v65" ? "1.1" : "1.2", node(kernel, {{"c", v.c_str()}})) << v << " pass " << pass;
      // The unlisted text is put between every two listed ones. It has to stay missing and must
      // not take over the code of the value just converted.
      EXPECT_EQ("1", node(kernel, {{"c", "unknown"}})) << "after " << v;
    }
  }

  // Without listed values the field takes any text; the tree lacks most.
  const std::vector<TreeField> open = {{"c", true, {}}, {"risk", true, {"no", "yes"}}};
  QRXTreeClaScoringKernel fresh;
  // The local variable `open` hides the method of that name, so the class has to be named in the
  // call.
  ASSERT_EQ(0, TreeKernelTest::open(fresh, treeModel("2.0", true, open, split)));
  // The node for a text the tree does not know is taken from a kernel that has converted nothing
  // else and serves as the reference.
  const std::string unseen = node(fresh, {{"c", "zzz"}});
  QRXTreeClaScoringKernel used;
  ASSERT_EQ(0, TreeKernelTest::open(used, treeModel("2.0", true, open, split)));
  // Known, unknown and blank texts take turns. The unknown one has to reach the same node as in
  // the fresh kernel each time, whatever was converted before.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ("1.1", node(used, {{"c", "v65"}}));
    EXPECT_EQ(unseen, node(used, {{"c", "zzz"}}));
    EXPECT_EQ("1", node(used, {{"c", "  "}}));
  }
}

TEST_F(TreeKernelsTest, scoringBeforeASuccessfulOpenFails) {
  QRXTreeClaScoringKernel kernel;
  QRXClaScoringResult result(nullptr, nullptr, 0);
  // No model has been opened yet, so the kernel refuses with -2.
  EXPECT_EQ(-2, kernel.score(&result));
  // A document without a tree model gives a positive status, which is not a success either: the
  // next call shows that the kernel still can't score.
  EXPECT_GT(0, open(kernel, "<PMML version=\"2.0\"><Header/></PMML>"));
  EXPECT_EQ(-2, kernel.score(&result));
  // Closing is allowed after a failed open and returns 0, but it does not make the kernel ready.
  EXPECT_EQ(0, kernel.close());
  EXPECT_EQ(-2, kernel.score(&result));
}

TEST_F(TreeKernelsTest, splitTestsHoldBelowTheThresholdAndForSetMembers) {
  QRXDTreeFeature x("x", Continuous);
  x.setNumber(0);
  // The test holds strictly below the threshold, so 2.5 itself fails and the value just under it
  // passes.
  const TreeSplitTest below(&x, 2.5f, 0.0);
  EXPECT_TRUE(below.holds(2.4999f));
  EXPECT_FALSE(below.holds(2.5f));
  QRXDTreeCategFtr c("c", Categorical);
  c.setNumber(0);
  // A category reaches the test as a float and is cut to its whole part: 7.9 counts as code 7,
  // which is in the set, while 8.0 does not belong to it.
  const int32_t codes[] = {3, 7};
  const QRXDTreeSet set(2, codes);
  const TreeSplitTest in(&c, &set, 0.0);
  EXPECT_TRUE(in.holds(7.9f));
  EXPECT_FALSE(in.holds(8.0f));

  TreeClassifierGlobal global;
  // Each array holds the number of values per feature and is read at the feature's number, which
  // is why both features were given number 0.
  const int32_t one[] = {1};
  const int32_t twenty[] = {20};
  // The cost of a set test grows with the number of categories: for 20 it is the natural
  // logarithm, about 2.9957. For a single category that would be 0, yet the cost is 1. A threshold
  // test also costs 1 here.
  EXPECT_DOUBLE_EQ(1.0, in.cost(one, global));
  EXPECT_NEAR(2.9957, in.cost(twenty, global), 1e-4);
  EXPECT_DOUBLE_EQ(1.0, below.cost(one, global));
}

TEST_F(TreeKernelsTest, globalMemoryChecksAndDefaults) {
  TreeClassifierGlobal global;
  EXPECT_STREQ("Class Label", global.defaultPredictedFieldName.c_str());
  global.memoryLimit = 1000;
  // The limit is exceeded only beyond 1.2 times its value. The factor is a float widened to
  // double, slightly above 1.2, so the product cut to an integer is exactly 1200.
  global.memoryInUse = static_cast<int32_t>(1000 * static_cast<double>(1.2f));
  EXPECT_EQ(0, global.checkMemory());
  // 1201 is the first amount that is refused.
  global.memoryInUse += 1;
  EXPECT_EQ(-2, global.checkMemory());
  EXPECT_EQ(8505, lastNumber());
  QRXMsg::resetMessage();
  // The amount is still above the limit. Unlike the check before it, this call returns 1 and
  // reports a different number, but only the first time.
  EXPECT_EQ(1, global.warnMemory());
  EXPECT_EQ(8601, lastNumber());
  QRXMsg::resetMessage();
  EXPECT_EQ(0, global.warnMemory()) << "once per global";
  EXPECT_NE(8601, lastNumber());
}

TEST_F(TreeKernelsTest, missingNumbersOfABuildFollowTheSwitchesWhileScoringIgnoresThem) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cvFields,
                                      splitBy("<SimplePredicate field=\"x\" operator=\"lessThan\" value=\"30\"/>"))));
  SPRINTClassifier* classifier = kernel.model().classifier;
  TreeClassifierGlobal* global = kernel.model().global;
  int32_t x = -1;
  // Looks the number of x up by name, so the test does not depend on the order of the features.
  for (int32_t i = 0; i < classifier->inputCount(); ++i) {
    if (classifier->feature(i)->name() == IString("x")) x = i;
  }
  ASSERT_LE(0, x);
  // `valid` is the mark expected for x. Scoring marks a missing number invalid whatever the
  // variables say. Training takes it as a valid 0, unless the column variable marks it invalid or
  // the row variable rejects the whole record with status 1.
  struct Case {
    QRX_UseMode mode;
    const char* variable;  // set, or null for none
    short status;
    int32_t valid;
  } cases[] = {
      {QRX_UM_SCORING, nullptr, 0, 0},
      {QRX_UM_SCORING, "QRX_MISS_VAL_X_ROW", 0, 0},
      {QRX_UM_TRAINING, nullptr, 0, 1},
      {QRX_UM_TRAINING, "QRX_MISS_VAL_X_COL", 0, 0},
      {QRX_UM_TRAINING, "QRX_MISS_VAL_X_ROW", 1, -1},
  };
  for (const Case& c : cases) {
    ScopedEnv env;
    // Both variables are cleared first, so a setting from outside or from the case before can't
    // influence the result.
    env.unset("QRX_MISS_VAL_X_ROW");
    env.unset("QRX_MISS_VAL_X_COL");
    if (c.variable != nullptr) env.set(c.variable, "");  // only being set counts
    // Changes the settings of the opened model itself, which the classifier consults when it
    // converts. The line after the loop puts the scoring mode back.
    global->useMode = c.mode;
    record(kernel, {{"c", "low"}});
    // The arrays start with 7 and -1, which no case expects after a conversion, so an entry that
    // was not written is noticed.
    std::vector<float> values(classifier->inputCount(), 7.0f);
    std::vector<int32_t> valid(classifier->inputCount(), -1);
    EXPECT_EQ(c.status, classifier->convertRecord(values.data(), classifier->inputCount(), true, valid.data()))
        << c.mode << " " << (c.variable ? c.variable : "none");
    // A rejected record has no values to compare; its -1 in the table is never used.
    if (c.status != 0) continue;
    EXPECT_EQ(0.0f, values[x]);
    EXPECT_EQ(c.valid, valid[x]) << c.mode << " " << (c.variable ? c.variable : "none");
  }
  global->useMode = QRX_UM_SCORING;
}

TEST_F(TreeKernelsTest, skewedDataWeighsTheCostsByTheRootCounts) {
  QRXTreeClaScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, treeModel("2.0", true, cvFields, "<Node score=\"no\"><True/>" + counts(1, 1) + "</Node>")));
  SPRINTClassifier* classifier = kernel.model().classifier;
  // Puts 100 records of class 0 and 25 of class 1 on the root that is being built, a ratio of 4 to
  // 1. The counts of 1 and 1 in the model text do not enter: with them the ratio would not be
  // exactly 4.
  for (int i = 0; i < 100; ++i) classifier->treeRoot()->addRecord(0.0f);
  for (int i = 0; i < 25; ++i) classifier->treeRoot()->addRecord(1.0f);
  // The pointer is taken once and read again after each call, which works because the settings are
  // written into the same matrix object.
  const QRXDTreeMatrix* costs = kernel.model().global->costMatrix;
  {
    ScopedEnv env;
    env.unset("QRX_SKEWED_DATA");
    // Without the variable the costs stay at 1 although the classes are uneven.
    EXPECT_EQ(0, classifier->readCostSettings());
    EXPECT_DOUBLE_EQ(1.0, costs->val(1, 0));
    // As with the other variables, it is enough that it is set; its value is empty.
    env.set("QRX_SKEWED_DATA", "");
    EXPECT_EQ(0, classifier->readCostSettings());
  }
  EXPECT_DOUBLE_EQ(4.0, costs->val(1, 0)) << "predicting class 0 for an actual class 1";
  EXPECT_DOUBLE_EQ(1.0, costs->val(0, 1));
  // The matrix kept for the model holds the square of the ratio, 4 * 4 = 16, where the one used
  // for deciding holds 4.
  EXPECT_DOUBLE_EQ(16.0, kernel.model().global->modelCostMatrix->val(1, 0));
  EXPECT_TRUE(kernel.model().global->hasCostMatrix);
}

TEST_F(TreeKernelsTest, globalFilesReportWhatCannotBeOpened) {
  TraceEnvironment te;
  TreeClassifierGlobal global;
  std::ifstream in;
  // Message 8402 stands for both failures in this test; its second argument tells them apart, 1
  // for a file opened to be read and 2 for one opened to be written.
  EXPECT_EQ(-2, global.openTextFile(te.file("absent.txt").c_str(), in));
  EXPECT_EQ(8402, lastNumber());
  EXPECT_EQ("1", arg(2));
  std::fstream file;
  std::ostream* out = nullptr;
  // On success `out` points to the stream to write to. The next line uses it without a check, so a
  // failure has to end the test here.
  ASSERT_EQ(0, global.openDataFile(te.file("lines.txt").c_str(), file, out));
  *out << "first\n\nsecond\n";
  // Closing writes out what is still buffered, before the file is read under its name.
  file.close();
  std::ostringstream copy;
  EXPECT_EQ(0, global.copyTextFile(copy, te.file("lines.txt").c_str()));
  // The copy keeps the empty line, unlike the reading line by line below.
  EXPECT_EQ("first\n\nsecond\n", copy.str());
  std::ifstream lines(te.file("lines.txt"));
  char buffer[16];
  // The first call gives "first". The second passes over the empty line and gives "second", and
  // the third finds nothing more and returns false.
  ASSERT_TRUE(TreeClassifierGlobal::readNonEmptyLine(lines, buffer, sizeof buffer));
  ASSERT_TRUE(TreeClassifierGlobal::readNonEmptyLine(lines, buffer, sizeof buffer));
  EXPECT_STREQ("second", buffer);
  EXPECT_FALSE(TreeClassifierGlobal::readNonEmptyLine(lines, buffer, sizeof buffer));
  QRXMsg::resetMessage();
  // The directory does not exist, so the file can't be created. The message was reset before,
  // which shows that 8402 is reported anew.
  EXPECT_EQ(-2, global.openDataFile(te.file("no/such/dir/x.txt").c_str(), file, out));
  EXPECT_EQ(8402, lastNumber());
  EXPECT_EQ("2", arg(2));
}
