// The DOM helpers of the tree readers, the operator mapping and the
// feature DOM list.
#include <gtest/gtest.h>

#include <cstring>

#include "QRXDTreeDOM.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXField.h"
#include "test_tree_support.h"

using xercesc::DOMNode;

using TreeDomTest = TreeTest;

TEST_F(TreeDomTest, navigationFindsElementsOfTheSameName) {
  load(
      "<Node score=\"a\"> <SimplePredicate field=\"x\"/> text "
      "<Node score=\"b\"/><!-- c --><ScoreDistribution value=\"a\"/> more <Node score=\"c\"/></Node>");
  DOMNode* root = doc.getDOMDocumentElement();
  DOMNode* child = nullptr;
  EXPECT_EQ(getFirstElementChild(root, child), child);
  ASSERT_NE(nullptr, child);
  EXPECT_EQ("b", str(getElementAttributeText(doc, child, "score")));
  DOMNode* sibling = nullptr;
  getNextElementSibling(child, sibling);
  ASSERT_NE(nullptr, sibling);
  EXPECT_EQ("c", str(getElementAttributeText(doc, sibling, "score")));
  DOMNode* none = root;
  EXPECT_EQ(nullptr, getNextElementSibling(sibling, none));
  EXPECT_EQ(nullptr, none);

  DOMNode* predicate = nullptr;
  getFirstElementChildNamed("SimplePredicate", root, predicate);
  ASSERT_NE(nullptr, predicate);
  EXPECT_EQ(nullptr, getFirstElementChildNamed("False", root, predicate));

  // An attribute the element lacks is empty; a non-element has none at all.
  const XMLCh* missing = getElementAttribute(root, "recordCount");
  ASSERT_NE(nullptr, missing);
  EXPECT_EQ(0, missing[0]);
  EXPECT_EQ(nullptr, getElementAttribute(root->getFirstChild(), "score"));
  EXPECT_EQ(nullptr, getFirstElementChild(root->getFirstChild(), child));

  EXPECT_EQ(IString("a"), DOMStringToIString(getElementAttribute(root, "score"), doc));
  EXPECT_EQ(DOMString(u"a"), IStringToDOMString(IString("a"), doc));
}

TEST_F(TreeDomTest, dictionaryTakesNonEmptyAttributeValuesInDocumentOrder) {
  load(
      "<T><Node score=\"b\"><Node score=\"\"/><Node score=\"a\"/></Node>"
      "<ScoreDistribution value=\"c\"/><Node score=\"b\"/></T>");
  QRXDTreeHashTable d;
  d.addAttrValues(doc, "Node", "score");
  EXPECT_EQ(2, d.size());
  EXPECT_EQ(0, d.lookup("b"));
  EXPECT_EQ(1, d.lookup("a"));
}

TEST(TreeRelMapping, mapsTheEightOperatorsExactly) {
  const char* ops[] = {"equal",       "notEqual",       "lessThan",  "lessOrEqual",
                       "greaterThan", "greaterOrEqual", "isMissing", "isNotMissing"};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(i, relMapping(ops[i])) << ops[i];
  EXPECT_EQ(QRX_REL_OTHER, relMapping("LessThan"));
  EXPECT_EQ(QRX_REL_OTHER, relMapping(""));
  EXPECT_EQ(QRX_REL_OTHER, relMapping(static_cast<const XMLCh*>(nullptr)));
  EXPECT_EQ(QRX_REL_LESS_THAN, relMapping(u"lessThan"));
}

TEST(TreeFindFeature, findsTheFirstExactName) {
  QRXDTreeFeatureList list(nullptr, 2);
  QRXDTreeFeature a("a", Continuous), b("B", Categorical), b2("B", Continuous);
  list.insert(&a);
  list.insert(&b);
  list.insert(&b2);
  int32_t position = 7;
  EXPECT_EQ(0, findFeature(&list, "B", position));
  EXPECT_EQ(1, position);
  EXPECT_EQ(-2, findFeature(&list, "b", position));
  EXPECT_EQ(-1, position);
}

TEST(TreeFeatureDOMList, keepsFieldsAndValuesAtTheirNames) {
  FeatureDOMList list(DOMString(), 1);
  list.insert(DOMString(u"a"));
  list.insert(DOMString(u"b"));
  QRXArray<char*>* values = new QRXArray<char*>(nullptr, 2);
  char* text = new char[2];
  std::strcpy(text, "x");
  values->addAsLast(text);
  const QRXField* field = reinterpret_cast<const QRXField*>(&list);  // only kept, never used
  list.insert(field);
  list.insert(values);

  EXPECT_EQ(nullptr, list.getField(0));
  EXPECT_EQ(nullptr, list.getFieldValues(0));
  EXPECT_EQ(field, list.getField(1));
  EXPECT_EQ(values, list.getFieldValues(1));
  EXPECT_EQ(nullptr, list.getField(5));

  EXPECT_EQ(0, list.getIndex(DOMString(u"a")));
  EXPECT_EQ(0, list.getIndex(u"a"));  // the remembered pair
  EXPECT_EQ(-1, list.getIndex(u"c"));
  EXPECT_EQ(0, list.getIndex(u"a"));
  EXPECT_EQ(1, list.getIndex(u"b"));
  EXPECT_EQ(-1, list.getIndex(static_cast<const XMLCh*>(nullptr)));
}
