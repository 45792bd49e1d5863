// Parsing whole documents into the object model: attributes through their
// setters, children, skipped content, hidden ids, keys and references, and
// a second parse into a used root.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "QRXString.h"
#include "qrxgPMML.h"

using namespace qrxgPMML;

namespace {

// Parses documents given as strings and inspects the resulting object tree. A test builds a root,
// sets hiding or reference tracking first if it needs them, calls parseString and then walks down
// through getters that report through a shared rc. Values that a setter refuses do not fail the
// parse: the status stays 0 and the loss shows in the contains methods and in the verdict that
// analyse fetches. Other tests cover skipped content, keys and references, reuse of a root and
// declared counts. Hiding and tracking have to be switched on before the parse, because they steer
// what it builds and records.
class ObjectModelParseTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

// Outcome of one compliance check: code is the kind of violation, first the element id at which it
// was found, such as 90 for a minkowski.
struct Verdict {
  QRXXMLFlagMgr::QRXXMLParseError code;
  uint32_t first;
  uint32_t unknown;
};

template <class T>
Verdict analyse(const T& e) {
  // These are only starting values; analyseDTDCompliance receives the three members as output
  // arguments.
  Verdict v{QRXXMLFlagMgr::complies, 0, 0};
  e.analyseDTDCompliance(v.code, v.first, v.unknown);
  return v;
}

// Each tag is followed by a blank, the last one too, so an expected text has to end in a blank.
std::string tagsOfRoot(const QRXGPMML& root) {
  std::string s;
  for (const QRXXMLElement* e : root.getChildElements()) s += std::string(e->getElementType().c_str()) + " ";
  return s;
}

TEST_F(ObjectModelParseTest, attributesGoThroughTheirSetters) {
  QRXGPMML root;
  // The document mixes good values with three that cannot be taken as they stand: numberOfFields,
  // isCyclic and the attribute foo. The parse still answers 0, so a caller learns about them only
  // from the element itself.
  ASSERT_EQ(root.parseString(QRXString(
                "<PMML version=\"2.1\"><Header copyright=\"c\"/>"
                "<DataDictionary numberOfFields=\"1000000\">"
                "<DataField name=\"a\" optype=\"continuous\" isCyclic=\"2\" foo=\"1\"/>"
                "</DataDictionary></PMML>")),
            0);
  EXPECT_EQ(root.readOwnStartTag(), 1);
  short rc = 0;
  EXPECT_STREQ(root.getVersion(rc).c_str(), "2.1");
  EXPECT_STREQ(root.getHeader(rc).getCopyright(rc).c_str(), "c");
  const QRXGDataDictionary& dict = root.getDataDictionary(rc);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(dict.containsNumberOfFields(), 0);
  ASSERT_EQ(dict.getNbOfDataFields(), 1u);
  const QRXGDataField& field = dict.getDataField(0, rc);
  // isCyclic has a default and therefore counts as present from construction. The refused 2 leaves
  // that default in place, which is why the attribute is contained and still reads 0.
  EXPECT_EQ(field.containsIsCyclic(), 1);
  EXPECT_EQ(field.getIsCyclic(rc), 0u);
  EXPECT_EQ(field.getOptype(rc), 2u);
  // The unknown attribute is recorded, no verdict yet.
  const uint32_t w = field.getFlags().getWord();
  // Bits 7 to 13 hold the id of the element where an unknown attribute was met, here 14 for the
  // DataField with foo. Bits 14 to 16 hold the verdict and stay 0 until a compliance check has
  // run.
  EXPECT_EQ((w >> 7) & 0x7fu, 14u);
  EXPECT_EQ((w >> 14) & 7u, 0u);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tagsOfRoot(root), std::string("Header DataDictionary "));
}

TEST_F(ObjectModelParseTest, valuesTheSettersRefuseStayAbsent) {
  QRXGPMML root;
  ASSERT_EQ(root.parseString(QRXString(
                "<PMML version=\"3\"><Header copyright=\"c\"/><DataDictionary>"
                "<DataField name=\"f\" optype=\"categorical\"><Interval closure=\"bad\" leftMargin=\"x\" rightMargin=\"2\"/></DataField>"
                "</DataDictionary>"
                "<ClusteringModel modelClass=\"centerBased\" numberOfClusters=\"1\" functionName=\"clustering\" x-maxNumClusters=\"12abc\">"
                "<MiningSchema><MiningField name=\"f\" usageType=\"bogus\" x-importance=\"1.5\"/></MiningSchema>"
                "<ComparisonMeasure kind=\"distance\"><minkowski p-parameter=\"0\"/></ComparisonMeasure>"
                "<Cluster x-quality=\"7\"><Array type=\"int\">1 2</Array></Cluster></ClusteringModel></PMML>")),
            0);
  short rc = 0;
  const QRXGInterval& interval = root.getDataDictionary(rc).getDataField(0, rc).getInterval(0, rc);
  // The chain of getters above shares one rc; stopping here keeps the checks below from running on
  // an element that was not found.
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(interval.containsClosure(), 0);
  EXPECT_EQ(interval.containsLeftMargin(), 0);
  // Attributes are judged one by one: the refused closure and leftMargin do not take the valid
  // rightMargin down with them.
  EXPECT_EQ(interval.getRightMargin(rc), 2.0);
  EXPECT_EQ(analyse(interval).code, QRXXMLFlagMgr::attributeValueViolated);

  const QRXGClusteringModel& model = root.getClusteringModel(rc);
  // A number must be valid up to its last character; 12abc is dropped as a whole and not read as
  // 12.
  EXPECT_EQ(model.containsMaxNumClusters(), 0);
  const QRXGMiningField& mf = model.getMiningSchema(rc).getMiningField(0, rc);
  // A refused value falls back to the default where there is one, so bogus reads as active.
  // x-importance has none, so its refused 1.5 leaves it absent.
  EXPECT_STREQ(mf.getUsageTypeString(rc).c_str(), "active");
  EXPECT_EQ(mf.containsImportance(), 0);
  const QRXGMinkowski& mink = model.getComparisonMeasure(rc).getMinkowski(rc);
  EXPECT_EQ(mink.containsP_parameter(), 0);
  // The refused p-parameter of 0 ends up as a missing required attribute, because the element does
  // not remember that a value was written. The verdict names id 90, the minkowski itself.
  EXPECT_EQ(analyse(mink).code, QRXXMLFlagMgr::requiredAttributeMissing);
  EXPECT_EQ(analyse(mink).first, 90u);
  const QRXGCluster& cluster = model.getCluster(0, rc);
  EXPECT_EQ(cluster.getQuality(rc), 7u);
  // The parent decides the class of the child: within a Cluster the Array becomes a real array
  // although its type attribute says int.
  EXPECT_EQ(cluster.getRealArray(rc).getElems().size(), 2);
  EXPECT_EQ(rc, 0);
}

TEST_F(ObjectModelParseTest, childrenSkippingAndStatuses) {
  QRXGPMML root;
  // Text that breaks off inside a tag gives -1, unlike the cases below, where the input is merely
  // empty or has another root and the status is 0.
  EXPECT_EQ(root.parseString(QRXString("<PMML><Header")), -1);
  QRXGPMML other;
  EXPECT_EQ(other.parseString(QRXString("<Foo><Header copyright=\"x\"/></Foo>")), 0);
  // With status 0, readOwnStartTag is what tells a document of the right kind from a foreign one.
  // The Header inside Foo is skipped along with Foo and does not reach the root.
  EXPECT_EQ(other.readOwnStartTag(), 0);
  EXPECT_EQ(other.containsHeader(), 0);
  QRXGPMML empty;
  EXPECT_EQ(empty.parseString(QRXString("")), 0);
  EXPECT_EQ(empty.readOwnStartTag(), 0);
  // A file that cannot be opened has its own status, -2, distinct from the -1 for malformed text.
  EXPECT_EQ(empty.parseFile(QRXString("/nonexistent/model.pmml")), -2);

  QRXGPMML bare;
  // The outer PMML tag may be absent: a Header standing alone is taken as a child of the root that
  // parses it.
  EXPECT_EQ(bare.parseString(QRXString("<Header copyright=\"c\"/>")), 0);
  EXPECT_EQ(bare.containsHeader(), 1);

  QRXGTaxonomy tax;
  ASSERT_EQ(tax.parseString(QRXString(
                "<Taxonomy name=\"t\"><ChildParent childField=\"c\" parentField=\"p\">"
                "<InlineTable/><InlineTable><row/></InlineTable><Extra>text</Extra></ChildParent>"
                "<ChildParent childField=\"c2\" parentField=\"p2\"><TableLocator/></ChildParent></Taxonomy>")),
            0);
  ASSERT_EQ(tax.getNbOfChildParents(), 2u);
  short rc = 0;
  const QRXGChildParent& first = tax.getChildParent(0, rc);
  // Of the two InlineTables the first, empty one is kept and the second with its row does not
  // replace it. The parse accepts this with status 0; only the compliance check objects, at id 17,
  // the ChildParent.
  EXPECT_EQ(first.getInlineTable(rc).getNbOfRows(), 0u);
  EXPECT_EQ(analyse(first).code, QRXXMLFlagMgr::contentModelViolated);
  EXPECT_EQ(analyse(first).first, 17u);
  EXPECT_STREQ(tax.getChildParent(1, rc).getChildField(rc).c_str(), "c2");
  EXPECT_EQ(tax.getChildParent(1, rc).containsTableLocator(), 1);

  // The outermost Node is the start tag of the object itself, and only the Node within it becomes
  // a child. One count and the score b show that the two levels are kept apart.
  QRXGNode node;
  ASSERT_EQ(node.parseString(QRXString("<Node score=\"a\"><True/><Node score=\"b\"><False/></Node></Node>")), 0);
  EXPECT_EQ(node.getNbOfNodes(), 1u);
  EXPECT_STREQ(node.getNode(0, rc).getScore(rc).c_str(), "b");
  QRXGCounts counts;
  ASSERT_EQ(counts.parseString(QRXString("<Counts totalFreq=\"3\"><Counts totalFreq=\"4\"/></Counts>")), 0);
  // A Counts inside a Counts must not overwrite the attributes of the outer one, so 3 stays and
  // the inner 4 is lost.
  EXPECT_EQ(counts.getTotalFreq(rc), 3u);
}

TEST_F(ObjectModelParseTest, textOfSkippedSubtreesReachesNobody) {
  // Unknown children and children of hidden kinds are skipped
  // with their text; the element keeps only its own text around them.
  QRXGPMML root;
  root.hideAll();
  // After hideAll just these four kinds are built. Cluster is therefore known but hidden, while
  // Foo, Bar and Quality are not in the vocabulary at all, the real tag being X-Quality; both
  // sorts have to be skipped alike.
  for (uint32_t id : {QRXGPMML::getID(), QRXGHeader::getID(), QRXGAnnotation::getID(),
                      QRXGExtension::getID()})
    root.activateElement(id);
  ASSERT_EQ(root.parseString(QRXString(
                "<PMML version=\"2\"><Header copyright=\"c\"><Annotation>ab<Foo>zz<Bar>yy</Bar>xx</Foo>cd"
                "</Annotation></Header><Extension name=\"e\">one<Cluster>ww</Cluster>"
                "<Quality>vv</Quality>two</Extension></PMML>")),
            0);
  short rc = 0;
  // The skipping has to count depth: xx stands after the end of Bar but still inside Foo, so it
  // must be dropped, and collecting resumes only with cd.
  EXPECT_STREQ(root.getHeader(rc).getAnnotation(0, rc).getText(rc).c_str(), "abcd");
  EXPECT_STREQ(root.getExtension(0, rc).getPCDATA(rc).c_str(), "onetwo");
  EXPECT_EQ(rc, 0);
}

TEST_F(ObjectModelParseTest, valueWeightingIsReadUnderBothNames) {
  for (const char* name : {"x-valueWeighting", "x-weightingType"}) {
    QRXGClusteringField field;
    ASSERT_EQ(field.parseString(QRXString((std::string("<ClusteringField field=\"a\" ") + name +
                                           "=\"compInfo\"/>").c_str())),
              0);
    short rc = 0;
    EXPECT_EQ(field.getValueWeighting(rc), 3u) << name;
    EXPECT_EQ(rc, 0);
    QRXString out;
    field.buildXML(out, -1);
    // Both spellings are read into the same attribute, but only x-valueWeighting is written, so a
    // document with the other name changes its text on the way through.
    EXPECT_STREQ(out.c_str(), "<ClusteringField field=\"a\" x-valueWeighting=\"compInfo\"/>");
  }
}

TEST_F(ObjectModelParseTest, parsedTextsKeysAndReferencesReadBackAsWritten) {
  // Values with characters that are stored escaped, non-ASCII values and
  // values longer than any buffer go through the same rules as the setters.
  const std::string longValue(300, 'v');
  // The hex escape before the letter t ends there because t is no hex digit; a letter from a to f
  // in its place would be swallowed into the escape.
  const std::string doc =
      "<PMML version=\"2\"><DataDictionary><DataField name=\"x\" optype=\"categorical\"/></DataDictionary>"
      "<AssociationModel functionName=\"f\" numberOfTransactions=\"1\" "
      "minimumSupport=\"0.1\" minimumConfidence=\"0.1\" numberOfItems=\"3\" numberOfItemsets=\"1\" "
      "numberOfRules=\"1\"><MiningSchema><MiningField name=\"x\"/></MiningSchema>"
      "<Item id=\"a&amp;b\" value=\"1&lt;2 &quot;q&quot;\"/><Item id=\"\xc3\xa9t\xc3\xa9\" value=\"" + longValue +
      "\"/><Item id=\"x\" value=\"1&lt;2 &quot;q&quot;\"/><Itemset id=\"s&amp;1\"><ItemRef itemRef=\"a&amp;b\"/></Itemset>"
      "<AssociationRule support=\"0.5\" confidence=\"0.5\" antecedent=\"s&amp;1\" consequent=\"s&amp;1\"/>"
      "</AssociationModel></PMML>";
  QRXGPMML root;
  // Tracking has to be active before the parse, as keys and references are registered while the
  // elements are read.
  root.activateReferenceTracking();
  ASSERT_EQ(root.parseString(QRXString(doc.c_str())), 0);
  short rc = 0;
  const QRXGAssociationModel& model = root.getAssociationModel(rc);
  // Keys are looked up in their unescaped form: the document says a&amp;b, the caller asks for
  // a&b.
  EXPECT_STREQ(model.getItemWithKey(QRXString("a&b"), rc).getValue(rc).c_str(), "1<2 \"q\"");
  EXPECT_STREQ(model.getItemWithKey(QRXString("\xc3\xa9t\xc3\xa9"), rc).getValue(rc).c_str(), longValue.c_str());
  // Addresses are compared, not contents, so the reference must lead to the very element in the
  // tree and not to a copy.
  EXPECT_EQ(model.getAssociationRule(0, rc).getPtrToTargetOfAntecedent(), &model.getItemset(0, rc));
  EXPECT_EQ(model.getItemset(0, rc).getItemRef(0, rc).getPtrToTargetOfItemRef(), &model.getItem(0, rc));
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  EXPECT_EQ(rc, 0);
  // Equal values read from one document stay independent values.
  QRXGItem& first = root.openAssociationModel().openItems()[0];
  first.setValue(QRXString("changed"));
  EXPECT_STREQ(model.getItem(2, rc).getValue(rc).c_str(), "1<2 \"q\"");
  QRXString out;
  model.getItem(2, rc).buildXML(out, -1);
  EXPECT_STREQ(out.c_str(), "<Item id=\"x\" value=\"1&lt;2 &quot;q&quot;\"/>");
}

TEST_F(ObjectModelParseTest, aSecondParseReplacesTheFirstDocument) {
  QRXGPMML root;
  ASSERT_EQ(root.parseString(QRXString("<PMML version=\"1\"><Header copyright=\"a\"/>"
                                       "<Extension name=\"x\"/></PMML>")),
            0);
  ASSERT_EQ(root.parseString(QRXString("<PMML version=\"2\"><Header copyright=\"b\"/></PMML>")), 0);
  short rc = 0;
  EXPECT_STREQ(root.getHeader(rc).getCopyright(rc).c_str(), "b");
  // The second document has no Extension, so one left over from the first would show here and in
  // the child count of 1.
  EXPECT_EQ(root.getNbOfExtensions(), 0u);
  EXPECT_EQ(root.getChildElements().size(), 1u);
  EXPECT_STREQ(root.getVersion(rc).c_str(), "2");
}

TEST_F(ObjectModelParseTest, oldDoctypesParseWithoutFetching) {
  // Both documents name an external DTD, with differently built public identifiers. Each must give
  // status 0 and a Header like a document without a doctype.
  const char* const docs[] = {
      "<?xml version=\"1.0\"?><!DOCTYPE PMML PUBLIC \"PMML 1.1\" "
      "\"http://www.dmg.org/v1-1/pmml_v1_1.dtd\"><PMML version=\"1.1\"><Header copyright=\"c\"/></PMML>",
      "<?xml version=\"1.0\"?><!DOCTYPE PMML PUBLIC \"http://www.dmg.org/PMML-2_0\" "
      "\"http://www.dmg.org/v2-0/pmml_v2_0.dtd\"><PMML version=\"2.0\"><Header copyright=\"c\"/></PMML>"};
  for (const char* doc : docs) {
    QRXGPMML root;
    EXPECT_EQ(root.parseString(QRXString(doc)), 0) << doc;
    EXPECT_EQ(root.containsHeader(), 1);
  }
}

TEST_F(ObjectModelParseTest, hiddenIdsAreNotBuilt) {
  const QRXString doc(
      "<PMML version=\"2\"><Header copyright=\"c\"/><DataDictionary>"
      "<DataField name=\"a\" optype=\"continuous\"><Interval closure=\"openOpen\"/></DataField>"
      "</DataDictionary><TreeModel functionName=\"classification\"><MiningSchema>"
      "<MiningField name=\"a\"/></MiningSchema><Node><True/></Node></TreeModel></PMML>");
  QRXGPMML root;
  root.hideAll();
  for (uint32_t id : {QRXGPMML::getID(), QRXGDataDictionary::getID(), QRXGDataField::getID()})
    root.activateElement(id);
  ASSERT_EQ(root.parseString(doc), 0);
  short rc = 0;
  EXPECT_EQ(root.containsHeader(), 0);
  EXPECT_EQ(root.containsTreeModel(), 0);
  EXPECT_EQ(root.getDataDictionary(rc).getNbOfDataFields(), 1u);
  // The Interval sits inside an activated DataField but its own id was not activated, so hiding is
  // decided for each element and not inherited from the parent.
  EXPECT_EQ(root.getDataDictionary(rc).getDataField(0, rc).getNbOfIntervals(), 0u);

  QRXGPMML noNodes;
  noNodes.openTreeInfrastructure().hideAll();
  noNodes.hideAll();
  // The loop runs over the full range of seven bits and not just the 116 known ids, leaving Node
  // as the only one hidden.
  for (uint32_t id = 0; id < 128; ++id)
    if (id != QRXGNode::getID()) noNodes.activateElement(id);
  ASSERT_EQ(noNodes.parseString(doc), 0);
  // The TreeModel itself is built and keeps its MiningSchema; just the hidden Node is missing from
  // it.
  EXPECT_EQ(noNodes.getTreeModel(rc).containsNode(), 0);
  EXPECT_EQ(noNodes.getTreeModel(rc).containsMiningSchema(), 1);
}

TEST_F(ObjectModelParseTest, keysAndReferencesOfAnAssociationModel) {
  const QRXString doc(
      "<PMML version=\"2\"><AssociationModel functionName=\"associationRules\" numberOfTransactions=\"2\" "
      "minimumSupport=\"1.5\" minimumConfidence=\"0.1\" numberOfItems=\"1\" numberOfItemsets=\"1\" numberOfRules=\"1\">"
      "<MiningSchema><MiningField name=\"x\"/></MiningSchema>"
      "<Item id=\"1\" value=\"a\" weight=\"-1\"/><Item id=\"2\" value=\"b\"/><Item id=\"3\" value=\"c\"/>"
      "<Itemset id=\"s\"><ItemRef itemRef=\"2\"/></Itemset>"
      "<AssociationRule support=\"0.5\" confidence=\"0.5\" antecedent=\"s\" consequent=\"zz\"/>"
      "<AssociationRule support=\"0.5\" confidence=\"0.5\" antecedent=\"s\" consequent=\"s\"/>"
      "</AssociationModel></PMML>");
  QRXGPMML root;
  root.activateReferenceTracking();
  ASSERT_EQ(root.parseString(doc), 0);
  short rc = 0;
  const QRXGAssociationModel& model = root.getAssociationModel(rc);
  EXPECT_EQ(model.containsMinimumSupport(), 0);
  EXPECT_EQ(model.getItem(0, rc).containsWeight(), 0);
  EXPECT_STREQ(model.getItemWithKey(QRXString("2"), rc).getValue(rc).c_str(), "b");
  EXPECT_EQ(rc, 0);
  const QRXGItemset& set = model.getItemset(0, rc);
  EXPECT_EQ(set.getItemRef(0, rc).getPtrToTargetOfItemRef(), &model.getItem(1, rc));
  const QRXGAssociationRule& r0 = model.getAssociationRule(0, rc);
  const QRXGAssociationRule& r1 = model.getAssociationRule(1, rc);
  EXPECT_EQ(r0.getPtrToTargetOfAntecedent(), &set);
  // The consequent zz names no Itemset, so the pointer is null and the root reports a dangling
  // reference. The parse itself still succeeds.
  EXPECT_EQ(r0.getPtrToTargetOfConsequent(), nullptr);
  EXPECT_EQ(r1.getPtrToTargetOfConsequent(), &set);
  EXPECT_EQ(root.hasDanglingReferences(), 1);

  QRXGPMML untracked;
  ASSERT_EQ(untracked.parseString(doc), 0);
  const QRXGAssociationModel& m2 = untracked.getAssociationModel(rc);
  // rc is cleared so that the -2 below can only come from the key lookup.
  rc = 0;
  m2.getItemWithKey(QRXString("2"), rc);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(m2.getAssociationRule(0, rc).getPtrToTargetOfAntecedent(), nullptr);
  // Without tracking, 0 does not mean that the references resolve: the same document with the same
  // zz gave 1 above. Key lookups fail with -2 and target pointers stay null.
  EXPECT_EQ(untracked.hasDanglingReferences(), 0);
}

TEST_F(ObjectModelParseTest, fieldReferencesResolveInTypeOrder) {
  struct Case {
    const char* fields;
    const char* expected;  // tag of the target, "" for none
  };
  // With both fields named x the DataField wins over the DerivedField, which is found only when no
  // DataField has the name. A MiningField of that name is no target.
  const Case cases[] = {
      {"<DataDictionary><DataField name=\"x\" optype=\"continuous\"/></DataDictionary>"
       "<TransformationDictionary><DerivedField name=\"x\"/></TransformationDictionary>",
       "DataField"},
      {"<TransformationDictionary><DerivedField name=\"x\"/></TransformationDictionary>", "DerivedField"},
      {"<MiningModel><MiningSchema><MiningField name=\"x\"/></MiningSchema></MiningModel>", ""},
  };
  for (const Case& c : cases) {
    QRXGPMML root;
    root.activateReferenceTracking();
    const std::string doc = std::string("<PMML version=\"2\">") + c.fields +
                            "<TreeModel functionName=\"regression\"><Node><SimplePredicate field=\"x\" "
                            "operator=\"isMissing\"/></Node></TreeModel></PMML>";
    ASSERT_EQ(root.parseString(QRXString(doc.c_str())), 0);
    short rc = 0;
    const QRXXMLReferableElem* target =
        root.getTreeModel(rc).getNode(rc).getSimplePredicate(rc).getPtrToTargetOfField();
    // The target comes as a base pointer, and its tag tells which class was found; a null pointer
    // is mapped to the empty text.
    EXPECT_STREQ(target != nullptr ? target->getElementType().c_str() : "", c.expected) << c.fields;
  }
}

}  // namespace

// Declared counts size the child lists only up to a bound: counts that no
// document of this size could back parse like any other, and the lists hold
// the children that are there.
TEST_F(ObjectModelParseTest, declaredCountsClaimNoMemoryTheChildrenDoNot) {
  // 4294967295 is the largest uint32_t; even at one byte per entry it would claim almost 4 GiB for
  // one list. The 3 is a plausible count that still differs from the two Items, two Itemsets and
  // one rule that follow.
  for (const char* count : {"4294967295", "2000000000", "3"}) {
    QRXGPMML root;
    const std::string n(count);
    ASSERT_EQ(root.parseString(QRXString(
                  ("<PMML version=\"2.1\"><Header copyright=\"c\"/>"
                   "<DataDictionary numberOfFields=\"1\"><DataField name=\"item\" optype=\"categorical\"/>"
                   "</DataDictionary><AssociationModel functionName=\"associationRules\" "
                   "numberOfTransactions=\"10\" minimumSupport=\"0.1\" minimumConfidence=\"0.5\" "
                   "numberOfItems=\"" + n + "\" numberOfItemsets=\"" + n + "\" numberOfRules=\"" + n +
                   "\"><MiningSchema><MiningField name=\"item\"/></MiningSchema>"
                   "<Item id=\"1\" value=\"a\"/><Item id=\"2\" value=\"b\"/><Itemset id=\"1\">"
                   "<ItemRef itemRef=\"1\"/></Itemset><Itemset id=\"2\"><ItemRef itemRef=\"2\"/></Itemset>"
                   "<AssociationRule support=\"0.5\" confidence=\"1\" antecedent=\"1\" consequent=\"2\"/>"
                   "</AssociationModel></PMML>").c_str())),
              0)
        << count;
    short rc = 0;
    const QRXGAssociationModel& model = root.getAssociationModel(rc);
    ASSERT_EQ(rc, 0) << count;
    EXPECT_EQ(model.getNbOfItems(), 2u) << count;
    EXPECT_EQ(model.getNbOfItemsets(), 2u) << count;
    EXPECT_EQ(model.getNbOfAssociationRules(), 1u) << count;
  }
}
