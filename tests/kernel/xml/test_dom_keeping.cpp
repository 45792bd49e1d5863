// A parse that keeps the Node elements of a TreeModel out of the DOM: what
// the tree holds, where the kept elements stand, the value of a kept
// element's first child as a DOM would give it, and failures reported as a
// whole parse reports them.
#include <string>
#include <vector>

#include "QRXKeptElements.h"
#include "test_dom_support.h"

namespace {

std::string dkText(const XMLCh* s) {
  if (s == nullptr) return "(null)";
  std::string out;
  for (; *s != 0; ++s) out += static_cast<char>(*s);
  return out;
}

}  // namespace

class DomKeepingTest : public DomTest {
 protected:
  short keep(const std::string& text, QRXDOMDocument& out) {
    mvKeptText = text;
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(mvKeptText.data()),
                           static_cast<uint32_t>(mvKeptText.size()), "buf1");
    return QRXDOMDocument::parseKeeping(data, &ctx, "Node", "TreeModel", out);
  }
  // Status, message number and its four arguments.
  std::string outcome(short status) {
    return std::to_string(status) + " " + std::to_string(lastNumber()) + " " + arg(1) + " " + arg(2) + " " +
           arg(3) + " " + arg(4);
  }

 private:
  std::string mvKeptText;
};

TEST_F(DomKeepingTest, nodesOfATreeModelLeaveTheTreeAndStandWhereTheyWere) {
  QRXDOMDocument kept;
  ASSERT_EQ(0, keep("<PMML><Node id=\"out\"/><TreeModel>a<MiningSchema/>"
                    "<Node id=\"1\" score=\"x\"><True/><Node id=\"2\"/>t</Node>b<Node id=\"3\"/></TreeModel></PMML>",
                    kept));
  const QRXKeptElements* set = kept.keptElements();
  ASSERT_NE(nullptr, set);
  // A Node elsewhere stays in the tree; nested Nodes are no roots.
  EXPECT_EQ(1u, kept.getDOMDocument()->getElementsByTagName(u"Node")->getLength());
  ASSERT_EQ(2u, set->roots().size());
  const xercesc::DOMNode* model = kept.getDOMDocument()->getElementsByTagName(u"TreeModel")->item(0);
  const xercesc::DOMNode* schema = model->getFirstChild()->getNextSibling();
  EXPECT_EQ("MiningSchema", dkText(schema->getNodeName()));
  // The text around a kept element stays two text nodes, as around the
  // element in a whole tree.
  ASSERT_NE(nullptr, schema->getNextSibling());
  EXPECT_EQ("b", dkText(schema->getNextSibling()->getNodeValue()));
  EXPECT_EQ(nullptr, schema->getNextSibling()->getNextSibling());

  const QRXKeptElements::Root& first = set->roots()[0];
  EXPECT_EQ(model, first.parent);
  EXPECT_EQ(schema, first.after);
  EXPECT_EQ(schema->getNextSibling(), set->roots()[1].after);
  EXPECT_EQ(first.element, set->firstBelow(model));
  const QRXKeptElement* root = first.element;
  EXPECT_EQ("1", dkText(root->find("id")));
  EXPECT_EQ("x", dkText(root->find("score")));
  EXPECT_EQ(nullptr, root->find("value"));
  ASSERT_NE(nullptr, root->firstChild);
  EXPECT_TRUE(root->firstChild->named("True"));
  const QRXKeptElement* inner = root->firstChild->nextSibling;
  ASSERT_NE(nullptr, inner);
  EXPECT_TRUE(inner->named("Node"));
  EXPECT_EQ(root, inner->parent);
  EXPECT_EQ(nullptr, inner->nextSibling);
  EXPECT_EQ(nullptr, root->firstValue);  // an element came first
  EXPECT_EQ("3", dkText(set->roots()[1].element->find("id")));

  // Text on both sides of a kept element stays two text nodes.
  QRXDOMDocument split;
  ASSERT_EQ(0, keep("<TreeModel>a<Node/>b</TreeModel>", split));
  const xercesc::DOMNode* before = split.getDOMDocumentElement()->getFirstChild();
  ASSERT_NE(nullptr, before);
  EXPECT_EQ("a", dkText(before->getNodeValue()));
  ASSERT_NE(nullptr, before->getNextSibling());
  EXPECT_EQ("b", dkText(before->getNextSibling()->getNodeValue()));
  EXPECT_EQ(before, split.keptElements()->roots().at(0).after);
}

TEST_F(DomKeepingTest, firstChildValueIsWhatTheTreeGives) {
  const char* contents[] = {"t1<!--c-->t2", "<!--c-->t", "<![CDATA[x]]>y", "a&amp;b&#65;c", "<B/>t", "",
                            "x<?pi data?>", "<?pi data?>x", "  \n  <B/>", "<![CDATA[]]>"};
  for (const char* content : contents) {
    const std::string text = std::string("<TreeModel><Node><A>") + content + "</A></Node></TreeModel>";
    const xercesc::DOMElement* whole = load(text);
    const xercesc::DOMNode* a = whole->getFirstChild()->getFirstChild();
    const xercesc::DOMNode* child = a->getFirstChild();
    QRXDOMDocument kept;
    ASSERT_EQ(0, keep(text, kept)) << content;
    const QRXKeptElement* keptA = kept.keptElements()->roots().at(0).element->firstChild;
    ASSERT_NE(nullptr, keptA);
    EXPECT_EQ(child != nullptr, keptA->hasChildNodes) << content;
    EXPECT_EQ(dkText(child != nullptr ? child->getNodeValue() : nullptr), dkText(keptA->firstValue)) << content;
  }
}

TEST_F(DomKeepingTest, failuresAreReportedAsByAWholeParse) {
  std::string deep = "<PMML><TreeModel><Node>";
  for (int i = 0; i < 1000; ++i) deep += "<Node>";
  const std::string texts[] = {
      "<PMML><TreeModel><Node score=\"a\">\n<True/></Nod></TreeModel></PMML>",
      "<PMML><TreeModel><Node score=\"a\" score=\"b\"/></TreeModel></PMML>",
      deep,
      "<!DOCTYPE PMML [<!ENTITY e \"x\">]><PMML><TreeModel><Node/></TreeModel></PMML>",
      "<PMML><TreeModel><Node>&undeclared;</Node></TreeModel></PMML>",
  };
  for (const std::string& text : texts) {
    QRXDOMDocument whole;
    clearMessage();
    const std::string expected = outcome(parse(text, whole));
    QRXDOMDocument kept;
    clearMessage();
    const std::string got = outcome(keep(text, kept));
    EXPECT_EQ(expected, got) << text.substr(0, 80);
    EXPECT_EQ('-', got[0]) << text.substr(0, 80);
    EXPECT_EQ(nullptr, kept.getDOMDocument());
    EXPECT_EQ(nullptr, kept.keptElements());
  }
}
