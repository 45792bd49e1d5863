// The DOM helpers of the tree readers, the operator mapping and the
// feature DOM list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "QRXDTreeDOM.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeHashTable.h"
#include "QRXField.h"
#include "QRXKeptElements.h"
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

namespace {

// A text whose elements are numbered ("id") in the order their start tags
// stand, with the numbers of each tag and of the children of the first P.
struct WalkNumberedText {
  std::string text;
  std::vector<std::string> all;
  std::vector<std::string> ks;
  std::vector<std::string> childrenOfP;
  int depth = 0;

  void open(const char* tag, bool childOfP = false) {
    const std::string id = std::to_string(all.size());
    text += std::string("<") + tag + " id=\"" + id + "\"" + (all.size() % 3 == 0 ? " x=\"" + id + "\"" : "") + ">";
    all.push_back(id);
    if (std::strcmp(tag, "K") == 0) ks.push_back(id);
    if (childOfP) childrenOfP.push_back(id);
  }
  void close(const char* tag) { text += std::string("</") + tag + ">"; }
};

std::vector<std::string> walkIds(const std::vector<TreeElement>& elements) {
  std::vector<std::string> out;
  for (const TreeElement& e : elements) {
    std::string id;
    for (const XMLCh* c = e.attribute("id"); *c != 0; ++c) id += static_cast<char>(*c);
    out.push_back(id);
  }
  return out;
}

}  // namespace

// Elements kept out of the DOM (K below P) are walked where they stood in the
// text: many beside DOM elements, text and comments below one element, deep
// below a kept one, one below each of many nested DOM elements; their
// attributes read in one pass as one by one.
TEST_F(TreeDomTest, walksBelowMeetKeptElementsWhereTheyStood) {
  WalkNumberedText t;
  t.open("T");
  t.open("P");
  for (int i = 0; i < 20; ++i) {
    t.open("K", true);
    t.open("a");
    t.close("a");
    t.close("K");
    t.text += " text ";
    t.open("D", true);
    t.close("D");
    t.text += "<!-- c -->";
  }
  t.open("K", true);
  for (int i = 0; i < 20; ++i) t.open("a");
  for (int i = 0; i < 20; ++i) t.close("a");
  t.close("K");
  t.open("D", true);
  for (int i = 0; i < 20; ++i) {
    t.open("P");
    t.open("K");
    t.close("K");
    t.text += "\n";
  }
  for (int i = 0; i < 20; ++i) t.close("P");
  t.close("D");
  t.close("P");
  t.open("K");
  t.close("K");
  t.close("T");

  const std::vector<std::string> below(t.all.begin() + 1, t.all.end());
  QRXDOMDocument kept;
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(t.text.data()), static_cast<uint32_t>(t.text.size()),
                         "buf1");
  ASSERT_EQ(0, QRXDOMDocument::parseKeeping(data, &ctx, "K", "P", kept));
  ASSERT_NE(nullptr, kept.keptElements());
  EXPECT_GT(kept.keptElements()->roots().size(), 16u);
  load(t.text);
  for (const QRXDOMDocument* d : {&doc, &kept}) {
    const TreeElement root(d->getDOMDocumentElement());
    EXPECT_EQ(below, walkIds(treeElementsBelow(*d, root, "*")));
    EXPECT_EQ(t.ks, walkIds(treeElementsBelow(*d, root, "K")));
    const TreeElement p = root.firstChildNamed("P");
    EXPECT_EQ(t.childrenOfP, walkIds(treeChildren(*d, p)));
    static const char* const names[] = {"x", "id", "none"};
    for (const TreeElement& e : treeElementsBelow(*d, root, "*")) {
      const XMLCh* a[3];
      e.attributesIfAny(names, 3, a);
      for (int k = 0; k < 3; ++k) {
        const XMLCh* one = e.attributeIfAny(names[k]);
        EXPECT_TRUE(one == nullptr ? a[k] == nullptr : a[k] != nullptr && DOMString(one) == DOMString(a[k]));
      }
    }
  }
  // From a kept element down: its deep chain alone.
  const TreeElement deep = treeElementsBelow(kept, TreeElement(kept.getDOMDocumentElement()), "K")[20];
  ASSERT_NE(nullptr, deep.kept());
  EXPECT_EQ(20u, treeElementsBelow(kept, deep, "a").size());
}

namespace {

// What a reader sees of an element: its attributes, names and children of
// the names asked.
std::string readingOf(const TreeElement& e, const std::vector<const char*>& asked) {
  auto text = [](const XMLCh* s) {
    if (s == nullptr) return std::string("(null)");
    std::string out;
    for (; *s != 0; ++s) out += *s < 0x80 ? std::string(1, static_cast<char>(*s)) : "U+" + std::to_string(*s);
    return out;
  };
  std::string out;
  for (const char* n : asked) {
    const TreeElement child = e.firstChildNamed(n);
    out += std::string(n) + "=" + text(e.attributeIfAny(n)) + "/" + text(e.attribute(n)) + (e.named(n) ? " named" : "") +
           " child:" + (child ? text(child.attribute("id")) : "none") + "; ";
  }
  static const char* const several[] = {"ie", "id", "ie", "qh", "a9"};
  const XMLCh* values[5];
  e.attributesIfAny(several, 5, values);
  for (const XMLCh* v : values) out += text(v) + " ";
  return out;
}

}  // namespace

// Kept elements answer as DOM elements do: attributes past the first eight,
// in another order than the element before gave them, of names that share
// a slot of the set's names ("ab", "ie", "qh", "yk"; "K", "Hf", "Pi", "Xl")
// or have units beyond ASCII, an element without attributes, names that no
// element has; among the first elements of a set, which compare the names
// asked, and after many, which take them from the set's memory.
TEST_F(TreeDomTest, keptElementsReadAsDomElements) {
  const std::string some =
      "<K id=\"1\" a0=\"0\" a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\" a9=\"9\""
      " ab=\"x\" ie=\"y\" \xC3\xA9=\"z\"><Hf id=\"c1\"/><K id=\"c2\"/><Pi id=\"c3\"/></K>"
      "<K ie=\"q\" a9=\"nine\" id=\"2\" a0=\"\"/><K/><K id=\"4\"><Xl/><Pi id=\"c4\"/></K>";
  std::string many = "<K id=\"many\">";
  for (int i = 0; i < 600; ++i) many += "<a/>";
  many += "</K>";
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><T><P>" + some + many + some + "</P></T>";
  const std::vector<const char*> asked = {"id", "a0", "a7", "a8", "a9", "ab", "ie", "qh", "yk", "\xE9",
                                          "\xC3\xA9", "none", "", "K", "Hf", "Pi", "Xl"};
  QRXDOMDocument kept;
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                         "buf1");
  ASSERT_EQ(0, QRXDOMDocument::parseKeeping(data, &ctx, "K", "P", kept));
  ASSERT_NE(nullptr, kept.keptElements());
  load(text);
  std::vector<std::string> read[2];
  const QRXDOMDocument* docs[] = {&doc, &kept};
  for (int d = 0; d < 2; ++d) {
    const TreeElement root(docs[d]->getDOMDocumentElement());
    // Below P: P's kept children are no DOM children of it.
    for (const TreeElement& e : treeElementsBelow(*docs[d], root.firstChildNamed("P"), "*")) {
      if (!e.named("a")) read[d].push_back(readingOf(e, asked));
    }
  }
  EXPECT_EQ(19u, read[1].size());
  EXPECT_EQ(read[0], read[1]);
  const std::vector<QRXKeptElements::Root>& roots = kept.keptElements()->roots();
  ASSERT_EQ(9u, roots.size());
  for (size_t at : {size_t(0), size_t(5)}) {
    SCOPED_TRACE(at);
    const QRXKeptElement* first = roots[at].element;
    EXPECT_EQ(at != 0, first->remembers);
    ASSERT_EQ(14u, first->attributeCount);
    EXPECT_EQ(DOMString(u"9"), DOMString(first->find("a9")));
    EXPECT_EQ(DOMString(u"z"), DOMString(first->find("\xE9")));
    EXPECT_EQ(nullptr, first->find("\xC3\xA9"));
    EXPECT_EQ(nullptr, first->find("qh"));
    // A name asked from another place is the same name.
    const std::string id = "id";
    EXPECT_EQ(DOMString(u"1"), DOMString(first->find(id.c_str())));
    const QRXKeptElement* second = roots[at + 1].element;
    EXPECT_EQ(DOMString(u"nine"), DOMString(second->find("a9")));
    EXPECT_EQ(DOMString(u""), DOMString(second->find("a0")));
    const QRXKeptElement* bare = roots[at + 2].element;
    EXPECT_EQ(0u, bare->attributeCount);
    EXPECT_EQ(nullptr, bare->find("id"));
    EXPECT_TRUE(bare->named("K"));
    EXPECT_FALSE(bare->named("Hf"));
    EXPECT_EQ(DOMString(u"c3"), DOMString(TreeElement(first).firstChildNamed("Pi").attribute("id")));
  }
  EXPECT_EQ(nullptr, kept.keptElements()->heldName("yk"));
  EXPECT_NE(nullptr, kept.keptElements()->heldName("ie"));
}

// An attribute value read without a string object gives the bytes the
// document's converter gives: ASCII of up to 63 units as it is where the
// converter keeps ASCII, anything else converted.
TEST_F(TreeDomTest, attributeTextGivesTheConvertersBytes) {
  const std::u16string a63(63, u'a');
  const std::u16string a64(64, u'a');
  const XMLCh* values[] = {nullptr, u"", u"1.5", u"\u00e9", u"x\u00e9", a63.c_str(), a64.c_str(), u"\u20ac"};
  const struct {
    const char* converter;  // null: the thread's default (UTF-8)
    const char* a;          // what "a" gives
    const char* e;          // what U+00E9 gives
  } converters[] = {{nullptr, "a", "\xC3\xA9"}, {"UTF-8", "a", "\xC3\xA9"}, {"ISO-8859-1", "a", "\xE9"},
                    {"ibm-037", "\x81", "\x51"}};
  for (const auto& c : converters) {
    SCOPED_TRACE(c.converter != nullptr ? c.converter : "default");
    UConverter* conv = c.converter != nullptr ? QRXString::createConverter(c.converter) : nullptr;
    ctx.converter = conv;
    {
      QRXDOMDocument d;
      ASSERT_EQ(0, parse("<r/>", d));
      for (const XMLCh* v : values) {
        const AttributeText text(d, v);
        const QRXString whole = attributeText(d, v);
        EXPECT_EQ(str(whole), std::string(text.c_str(), text.length()));
        EXPECT_EQ(whole.empty(), text.empty());
        EXPECT_TRUE(text == whole.c_str());
      }
      EXPECT_EQ(std::string(c.a), AttributeText(d, u"a").c_str());
      EXPECT_EQ(std::string(c.e), AttributeText(d, u"\u00e9").c_str());
      std::string a64Bytes;
      for (int i = 0; i < 64; ++i) a64Bytes += c.a;
      EXPECT_EQ(a64Bytes, AttributeText(d, a64.c_str()).c_str());
      EXPECT_EQ(a64Bytes.substr(0, 63), AttributeText(d, a63.c_str()).c_str());
    }
    if (conv != nullptr) QRXString::deleteConverter(conv);
  }
  ctx.converter = QRXString::getDefaultConverter();
}
