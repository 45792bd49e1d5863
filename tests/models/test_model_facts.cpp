/*
 * Drives qrxParsePMMLFacts over small PMML texts built in memory and checks the returned status,
 * the message id left in the owner and the facts struct that the pass fills. Each pass through the
 * fixture gets a new owner, which stays alive afterwards because the message id is read from it.
 * Tests of the gathered values mostly go through run, which uses the parser's own reader; those
 * about refused or cancelled input go through pass, which can also ride a document parse and hand
 * over what that parse built. In all of them 0 is success and -2 is a failed pass.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCancel.h"
#include "QRXDMBase.h"
#include "QRXDOMDocument.h"
#include "QRXModelFacts.h"
#include "QRXModelTexts.h"
#include "QRXXMLTexts.h"
#include "../support/qrx_test_cancel.h"
#include "model_test_support.h"

namespace {

// A bare QRXDMBase that varies in nothing but its code page, which decides the bytes in which
// names come back. The status of the construction arrives in rc, and the fixture expects it to be
// 0 before it parses.
class Owner : public QRXDMBase {
 public:
  explicit Owner(short& rc, const char* codePage = "UTF-8")
      : QRXDMBase(rc, QRX_CALL_UDF, QRXString("test"), QRXLocale(), QRXString(codePage),
                  QRXCallId()) {}
};

class FactsTest : public ModelTest {
 protected:
  short run(const std::string& pmml, QRXHMDLTransferStruct& facts) { return run(utf16be(pmml), facts, "UTF-8"); }
  // Takes the text as UTF-16BE bytes, whatever codePage says: the code page is that of the output
  // names, not of the input. The encoding and the finished flag are dropped here, so a test that
  // needs them calls pass or the parser itself.
  short run(const std::vector<unsigned char>& text, QRXHMDLTransferStruct& facts, const char* codePage) {
    short rc = 0;
    // Replacing the owner drops the messages of the pass before, so a message id read after this
    // run belongs to this run.
    owner = std::make_unique<Owner>(rc, codePage);
    EXPECT_EQ(rc, 0);
    QRXString encoding;
    int finished = 0;
    return qrxParsePMMLFacts(*owner, text.data(), static_cast<uint32_t>(text.size()), true, facts,
                             encoding, finished);
  }
  // A pass with a new owner, on its own reader or riding the document parse
  // (which keeps the nodes of a tree).
  short pass(const std::vector<unsigned char>& text, bool utf16BE, bool riding, QRXHMDLTransferStruct& facts,
             int& finished, std::shared_ptr<QRXParsedAhead>& ahead) {
    // No count goes with the list, so the null pointer at the end is what closes it.
    static const char* const keep[] = {"Node", "TreeModel", nullptr};
    short rc = 0;
    owner = std::make_unique<Owner>(rc);
    EXPECT_EQ(rc, 0);
    QRXString encoding;
    finished = 0;
    // The two last arguments go together: riding gives both the names to keep and the place for
    // the parsed document, and a pass on its own reader gives neither.
    return qrxParsePMMLFacts(*owner, text.data(), static_cast<uint32_t>(text.size()), utf16BE, facts, encoding,
                             finished, riding ? keep : nullptr, riding ? &ahead : nullptr);
  }
  // Outlives the pass so that a test can still ask it for the message id; it is null until the
  // first run or pass.
  std::unique_ptr<Owner> owner;
};

// The version goes in unchecked, so a test can pass "abc" to get a bad one. A document with no
// version attribute at all has to be written by hand.
std::string pmml(const std::string& body, const char* version = "2.0") {
  return std::string("<PMML version=\"") + version + "\">" + body + "</PMML>";
}

// One categorical and one continuous field, so that a test can choose the kind of target by naming
// a or t.
const char* const kDictionary =
    "<DataDictionary><DataField name=\"a\" optype=\"categorical\"/>"
    "<DataField name=\"t\" optype=\"continuous\"/></DataDictionary>";

// Each row is a document with the type number and message it must give. For trees the attributes
// combine: plain is 4, validation 5, regression 35, and both together 36. A neural network without
// functionName is classified by its predicted field: the continuous t gives 18, the categorical a
// gives 7, and with neither a function nor a target it stays unclassified.
TEST_F(FactsTest, modelElementDecidesTheType) {
  const struct {
    std::string doc;
    // Also compared for most failing rows: a tree with version "abc" fails, yet its type 4 is
    // already in the facts.
    int32_t type;
    int32_t message;  // 0: the pass succeeds
  } cases[] = {
      {pmml("<TreeModel functionName=\"regression\" x-type=\"validation\"/>"), 36, 0},
      {pmml("<TreeModel/>"), 4, 0},
      {pmml("<TreeModel x-type=\"validation\"/>"), 5, 0},
      {pmml("<TreeModel functionName=\"regression\"/>"), 35, 0},
      {pmml("<ClusteringModel modelClass=\"centerBased\" numberOfClusters=\"7\"/>"), 13, 0},
      {pmml("<ClusteringModel modelClass=\"distributionBased\"/>"), 10, 0},
      {pmml("<ClusteringModel modelClass=\"other\"/>"), 0, qrxm::kMsgUnclassified},
      {pmml(std::string(kDictionary) +
            "<NeuralNetwork><MiningSchema><MiningField name=\"t\" usageType=\"predicted\"/>"
            "</MiningSchema></NeuralNetwork>"),
       18, 0},
      {pmml(std::string(kDictionary) +
            "<NeuralNetwork><MiningSchema><MiningField name=\"a\" usageType=\"predicted\"/>"
            "</MiningSchema></NeuralNetwork>"),
       7, 0},
      {pmml("<NeuralNetwork/>"), 0, qrxm::kMsgUnclassified},
      {pmml("<NeuralNetwork functionName=\"classification\"/>"), 7, 0},
      {pmml("<RBFModel/>"), 16, 0},
      {pmml("<AssociationModel numberOfRules=\"12\"/>"), 1, 0},
      {pmml("<RegressionModel targetFieldName=\"t\" modelType=\"linearRegression\"/>"), 24, 0},
      {pmml("<RegressionModel targetFieldName=\"t\" modelType=\"logisticRegression\"/>"), 31, 0},
      {pmml("<RegressionModel modelType=\"linearRegression\"/>"), 24, qrxm::kMsgMissingAttribute},
      {pmml("<RegressionModel targetVariableName=\"t\" modelType=\"stepwisePolynomialRegression\"/>",
            "1.1"),
       30, 0},
      {pmml("<RegressionModel functionName=\"classification\"/>", "2.1"), 31, 0},
      {pmml("<RegressionModel/>", "2.1"), 0, qrxm::kMsgMissingAttribute},
      {pmml("<TreeModel/>", "abc"), 4, qrxm::kMsgBadVersion},
      {"<PMML><TreeModel/></PMML>", 4, qrxm::kMsgMissingAttribute},
      {pmml("<TreeModel>"), 0, qrxm::kMsgParseFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doc);
    QRXHMDLTransferStruct facts;
    const short rc = run(c.doc, facts);
    EXPECT_EQ(rc, c.message == 0 ? 0 : -2);
    EXPECT_EQ(owner->getErrorMsgId(), c.message);
    // When the text does not parse, the type is left unchecked, and the 0 in that row of the table
    // is a mere filler.
    if (c.message != qrxm::kMsgParseFailed) {
      EXPECT_EQ(facts.modelType, c.type);
    }
  }
}

// One document holds many edge cases at once. Two model elements show which facts come from the
// first (name, target, clusters) and which from the last (type), and the fields c and C show that
// names are matched by case.
TEST_F(FactsTest, fieldsTargetAndCounts) {
  QRXHMDLTransferStruct facts;
  const std::string doc = pmml(
      "<DataDictionary>"
      "<DataField name=\"c\" optype=\"continuous\"><Value value=\"1\"/></DataField>"
      "<DataField name=\"C\" optype=\"Continuous\"><Value value=\"1\"/></DataField>"
      "<DataField name=\"n\" optype=\"categorical\" x-isNumeric=\"1\" displayName=\"N\"/>"
      "<DataField name=\"k\" optype=\"categorical\"/>"
      "<DataField name=\"o\" optype=\"ordinal\"/>"
      "<Extension><DataField name=\"hidden\" optype=\"categorical\"/></Extension>"
      "</DataDictionary>"
      "<ClusteringModel modelName=\"first\" modelClass=\"centerBased\" numberOfClusters=\"x\">"
      "<MiningSchema><MiningField name=\"k\" usageType=\"predicted\"/>"
      "<MiningField name=\"c\" usageType=\"predicted\"/>"
      "<MiningField name=\"o\" usageType=\"supplementary\"/><MiningField name=\"n\"/>"
      "<MiningField name=\"nowhere\"/></MiningSchema>"
      "<Cluster name=\"one\"/><Cluster/></ClusteringModel>"
      "<TreeModel modelName=\"second\"/>");
  ASSERT_EQ(run(doc, facts), 0);
  // Six DataField elements are in the text, but the one inside Extension does not count. The
  // mining field "nowhere" has no data field and adds none either.
  ASSERT_EQ(facts.fields.size(), 5u);
  // The rows follow the dictionary, not the mining schema. A continuous field with a listed Value
  // becomes discrete numeric, but only with optype in lower case: "Continuous" stays continuous. A
  // categorical field with x-isNumeric="1" is discrete numeric too, and ordinal gives the unknown
  // type. C has no mining field, so its usage is unset, while n has one without usageType and is
  // active.
  const struct {
    const char* name;
    QRX_FieldType type;
    int32_t usage;
  } fields[] = {{"c", QRX_FT_DISCRETE_NUMERIC, QRX_USAGE_PREDICTED},
                {"C", QRX_FT_CONTINUOUS, QRX_USAGE_UNSET},
                {"n", QRX_FT_DISCRETE_NUMERIC, QRX_USAGE_ACTIVE},
                {"k", QRX_FT_CATEGORICAL, QRX_USAGE_PREDICTED},
                {"o", QRX_FT_UNKNOWN, QRX_USAGE_SUPPLEMENTARY}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(std::string(facts.fields[i].getName().c_str()), fields[i].name);
    EXPECT_EQ(facts.fields[i].getType(), fields[i].type) << fields[i].name;
    EXPECT_EQ(facts.fields[i].getUsageType(), fields[i].usage) << fields[i].name;
  }
  // Set by getDisplayName to tell whether the field had a display name.
  int given = 0;
  EXPECT_EQ(std::string(facts.fields[2].getDisplayName(given).c_str()), "N");
  EXPECT_EQ(given, 1);
  ASSERT_TRUE(facts.targetField);
  // Both k and c are predicted. The first in the mining schema wins, although c comes first in the
  // dictionary.
  EXPECT_EQ(std::string(facts.targetField->c_str()), "k");
  ASSERT_TRUE(facts.modelName);
  EXPECT_EQ(std::string(facts.modelName->c_str()), "first");
  // The attribute holds "x", which is no number, so the count is -1 and the pass still succeeds.
  EXPECT_EQ(facts.numberOfClusters, -1);
  ASSERT_EQ(facts.clusterNames.size(), 2u);
  EXPECT_EQ(std::string(facts.clusterNames[0]->c_str()), "one");
  // A cluster without a name keeps its place in the list as a null entry, so positions still match
  // the clusters.
  EXPECT_FALSE(facts.clusterNames[1]);
  EXPECT_EQ(std::string(facts.clusteringModelClass->c_str()), "centerBased");
  EXPECT_EQ(facts.pmmlVersion, 2.0);
  EXPECT_EQ(facts.modelType, 4);  // the last model element decides
}

// Names come in the owner's code page, ASCII ones (short or long) as much
// as any other, whether the code page is one whose ASCII bytes are copied
// or one that is converted.
TEST_F(FactsTest, namesAreInTheOwnersCodePage) {
  // Seventy characters for the long ASCII case, next to the one-letter name "a".
  const std::u16string longName(70, u'x');
  const std::u16string doc = u"<PMML version=\"2.1\"><DataDictionary>"
                             u"<DataField name=\"a\" optype=\"continuous\"/>"
                             u"<DataField name=\"" + longName + u"\" optype=\"categorical\"/>"
                             u"<DataField name=\"Gr\u00F6\u00DFe\" optype=\"categorical\"/>"
                             u"</DataDictionary><TreeModel modelName=\"m\"/></PMML>";
  // The two umlaut letters take two bytes each in UTF-8 and one byte each in the other two code
  // pages. The literals are split before the last "e" because it is a hex digit and would
  // otherwise be read as part of the escape in front of it.
  const struct {
    const char* codePage;
    std::string a, longName, umlauts, model;
  } cases[] = {
      {"UTF-8", "a", std::string(70, 'x'), "Gr\xC3\xB6\xC3\x9F" "e", "m"},
      {"ISO-8859-1", "a", std::string(70, 'x'), "Gr\xF6\xDF" "e", "m"},
      {"windows-1252", "a", std::string(70, 'x'), "Gr\xF6\xDF" "e", "m"},
  };
  for (const auto& c : cases) {
    QRXHMDLTransferStruct facts;
    ASSERT_EQ(run(utf16be(doc), facts, c.codePage), 0) << c.codePage;
    ASSERT_EQ(facts.fields.size(), 3u) << c.codePage;
    EXPECT_EQ(std::string(facts.fields[0].getName().c_str()), c.a) << c.codePage;
    EXPECT_EQ(std::string(facts.fields[1].getName().c_str()), c.longName) << c.codePage;
    EXPECT_EQ(std::string(facts.fields[2].getName().c_str()), c.umlauts) << c.codePage;
    ASSERT_TRUE(facts.modelName);
    EXPECT_EQ(std::string(facts.modelName->c_str()), c.model) << c.codePage;
  }
}

// The matrix is read from Array elements at any depth below X-ConfusionMatrix, here inside Wrap,
// and the other facts come from elements that are not models with a schema.
TEST_F(FactsTest, confusionMatrixCostRateAndTask) {
  QRXHMDLTransferStruct facts;
  const std::string doc = pmml(
      "<TreeModel x-costRate=\"0.25\"><Extension><X-ConfusionMatrix><Wrap>"
      "<Array type=\"int\">8 2\n</Array><Array type=\"INT\">1 x 9</Array>"
      "<Array type=\"real\">5</Array></Wrap></X-ConfusionMatrix>"
      "<Extension/><DataField name=\"ignored\"/></Extension></TreeModel>"
      "<MiningBuildTask> build <Sub> x </Sub> </MiningBuildTask>"
      "<AssocInputStats numberOfRules=\"3\"/>");
  ASSERT_EQ(run(doc, facts), 0);
  // "INT" counts as int, the token x is skipped and the real array is left out, so "8 2" and "1 x
  // 9" give 8, 2, 1, 9 with dimension 2.
  EXPECT_EQ(facts.confusionMatrix, (std::vector<int32_t>{8, 2, 1, 9}));
  EXPECT_EQ(facts.confusionDimension, 2);
  EXPECT_EQ(facts.costRate, 0.25);
  ASSERT_TRUE(facts.taskText);
  // White space around each piece of text is dropped and the text of the child element is joined
  // on: " build " and " x " give "buildx".
  EXPECT_EQ(std::string(facts.taskText->c_str()), "buildx");
  EXPECT_EQ(facts.numberOfAssocRules, 3);
  // The DataField in this document lies in an Extension and not in a dictionary, so it makes no
  // field.
  EXPECT_TRUE(facts.fields.empty());
}

// With the UTF-16BE flag false the reader has to find the encoding in the XML declaration. The
// single byte E9 then comes out as C3 A9, because the owner's code page is UTF-8 by default.
TEST_F(FactsTest, declaredEncodingIsFoundInRawBytes) {
  short rc = 0;
  Owner o(rc);
  const std::string doc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + pmml("<TreeModel modelName=\"caf\xe9\"/>");
  QRXHMDLTransferStruct facts;
  QRXString encoding;
  int finished = 0;
  EXPECT_EQ(qrxParsePMMLFacts(o, reinterpret_cast<const unsigned char*>(doc.data()),
                              static_cast<uint32_t>(doc.size()), false, facts, encoding, finished),
            0);
  EXPECT_EQ(std::string(encoding.c_str()), "ISO-8859-1");
  EXPECT_EQ(std::string(facts.modelName->c_str()), "caf\xc3\xa9");
}

TEST_F(FactsTest, deepNestingEndsThePass) {
  std::string doc = "<PMML version=\"2.0\">";
  // The tags are balanced, so the text is well formed and the depth alone, 1100 elements below
  // PMML, makes the pass fail.
  for (int i = 0; i < 1100; ++i) doc += "<a>";
  for (int i = 0; i < 1100; ++i) doc += "</a>";
  doc += "</PMML>";
  QRXHMDLTransferStruct facts;
  EXPECT_EQ(run(doc, facts), -2);
  EXPECT_EQ(owner->getErrorMsgId(), qrxm::kMsgParseFailed);
}

// An entity declaration ends the pass as a parse failure before any
// reference to it is expanded, whichever reader the pass uses: its own on
// raw bytes or UTF-16BE, or the document parse it rides.
TEST_F(FactsTest, entityDeclarationsEndThePassBeforeAnythingExpands) {
  // Every reference left to expand would make the model's name a
  // thousand times longer.
  const std::string big(1000, 'x');
  std::string refs;
  // With the internal entity of 1000 characters, the 1000 references would expand to a million.
  // The other two declarations have no such growth but must end the pass just the same.
  for (int i = 0; i < 1000; ++i) refs += "&e;";
  const std::string body = "<TreeModel modelName=\"" + refs + "\" functionName=\"classification\"/>";
  const struct {
    const char* name;
    std::string doctype;
  } declarations[] = {
      {"internal", "<!DOCTYPE PMML [<!ENTITY e \"" + big + "\">]>"},
      {"parameter", "<!DOCTYPE PMML [<!ENTITY % p \"" + big + "\"><!ENTITY e \"x\">]>"},
      {"external", "<!DOCTYPE PMML [<!ENTITY e SYSTEM \"e.xml\">]>"},
  };
  // Unscoped, so that a failure message can print the reader as a number: 0, 1 or 2.
  enum Reader { kRawBytes, kUTF16BE, kRiding };
  for (const auto& d : declarations) {
    const std::string doc = d.doctype + pmml(body);
    for (const Reader reader : {kRawBytes, kUTF16BE, kRiding}) {
      const std::vector<unsigned char> text =
          reader == kRawBytes ? std::vector<unsigned char>(doc.begin(), doc.end()) : utf16be(doc);
      QRXHMDLTransferStruct facts;
      int finished = 0;
      std::shared_ptr<QRXParsedAhead> ahead;
      EXPECT_EQ(pass(text, reader != kRawBytes, reader == kRiding, facts, finished, ahead), -2)
          << d.name << " " << reader;
      EXPECT_EQ(owner->getErrorMsgId(), qrxm::kMsgParseFailed) << d.name << " " << reader;
      EXPECT_EQ(finished, 0) << d.name << " " << reader;
      // An unset name shows that the pass ended before the model's element was taken in.
      EXPECT_FALSE(facts.modelName) << d.name << " " << reader;
      EXPECT_FALSE(ahead) << d.name << " " << reader;
    }
  }
}

// An element of more attributes than any real document has ends the pass as
// a parse failure, on its own reader and riding the document parse (which
// then makes no document); one of as many as the bound is read.
TEST_F(FactsTest, attributesPastTheBoundEndThePass) {
  // After a document type declaration the readers refuse the element
  // themselves, else it is refused before they start.
  for (int variant = 0; variant < 4; ++variant) {
    // The low bit of variant adds one attribute and the next bit adds the document type
    // declaration. With modelName counted, variants 0 and 2 have exactly kMaxAttributes attributes
    // and are read; variants 1 and 3 have one more and are refused.
    const unsigned count = qrxxml::kMaxAttributes - 1 + ((variant & 1) != 0 ? 1 : 0);
    const bool declared = (variant & 2) != 0;
    // With modelName, count + 1 attributes on the model's element.
    std::string attributes;
    for (unsigned i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
    // The declaration here declares no entity, so it is no reason to refuse the text: variant 2
    // has it and must pass.
    const std::vector<unsigned char> text =
        utf16be((declared ? "<!DOCTYPE PMML>" : "") +
                pmml(kDictionary + std::string("<TreeModel modelName=\"m\"") + attributes + "/>"));
    const bool refused = count + 1 > qrxxml::kMaxAttributes;
    for (const bool riding : {false, true}) {
      QRXHMDLTransferStruct facts;
      int finished = 0;
      std::shared_ptr<QRXParsedAhead> ahead;
      EXPECT_EQ(pass(text, true, riding, facts, finished, ahead), refused ? -2 : 0)
          << count << " " << riding << " " << declared;
      EXPECT_EQ(finished, refused ? 0 : 1) << count << " " << riding << " " << declared;
      if (refused) {
        EXPECT_EQ(owner->getErrorMsgId(), qrxm::kMsgParseFailed) << count << " " << riding;
        EXPECT_FALSE(ahead) << count << " " << riding;
      } else {
        ASSERT_TRUE(facts.modelName) << riding;
        EXPECT_EQ(std::string(facts.modelName->c_str()), "m") << riding;
        // A good pass hands over a parsed document exactly when it rode one.
        EXPECT_EQ(riding, static_cast<bool>(ahead));
      }
    }
  }
}

// A cancel of the calling statement, found when an element starts, ends the
// pass as a parse failure, on its own reader and riding the document parse.
TEST_F(FactsTest, aCancelEndsThePass) {
  std::string body = std::string("<TreeModel modelName=\"m\" functionName=\"classification\">");
  // Enough elements remain after the cancel that a pass which went on asking would push the count
  // beyond 6.
  for (int i = 0; i < 20; ++i) body += "<Node/>";
  body += "</TreeModel>";
  const std::vector<unsigned char> text = utf16be(pmml(kDictionary + body));
  for (const bool riding : {false, true}) {
    // Made anew for each round so that the count starts over, and declared before the scope, which
    // holds its address and is destroyed first. Counting one ask per element, the sixth is the
    // first Node, after PMML, DataDictionary, two DataFields and TreeModel.
    QRXTestCancelAt probe{6};
    const QRXCancelScope scope(QRXTestCancelAt::ask, &probe);
    QRXHMDLTransferStruct facts;
    int finished = 0;
    std::shared_ptr<QRXParsedAhead> ahead;
    EXPECT_EQ(pass(text, true, riding, facts, finished, ahead), -2) << riding;
    EXPECT_EQ(owner->getErrorMsgId(), qrxm::kMsgParseFailed) << riding;
    EXPECT_EQ(finished, 0) << riding;
    // The count stops at the ask that reported the cancel: the reader does not ask again.
    EXPECT_EQ(probe.asks, 6) << riding;
  }
}

}  // namespace
