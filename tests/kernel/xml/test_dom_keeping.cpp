// A parse that keeps the Node elements of a TreeModel out of the DOM: what
// the tree holds, where the kept elements stand, the value of a kept
// element's first child as a DOM would give it, and failures reported as a
// whole parse reports them.
#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "QRXCancel.h"
#include "QRXKeptElements.h"
#include "QRXParser.h"
#include "QRXXMLTexts.h"
#include "XkitInitializer.h"
#include "../../support/qrx_test_cancel.h"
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

namespace {

// Every event and diagnostic a SAX handler hears, a line each.
class DkEventLog : public xercesc::DefaultHandler {
 public:
  std::vector<std::string> lines;
  void startDocument() override { lines.push_back("start"); }
  void endDocument() override { lines.push_back("end"); }
  void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                    const xercesc::Attributes& attrs) override {
    std::string line = "<" + dkText(qname);
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i)
      line += " " + dkText(attrs.getQName(i)) + "=" + dkText(attrs.getValue(i)) + "/" +
              dkText(attrs.getValue(attrs.getQName(i)));
    lines.push_back(line);
  }
  void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname) override {
    lines.push_back("</" + dkText(qname));
  }
  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    lines.push_back("t:" + dkText(std::u16string(chars, length).c_str()));
  }
  void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
    lines.push_back("pi:" + dkText(target) + " " + dkText(data));
  }
  void warning(const xercesc::SAXParseException& e) override { note("w", e); }
  void error(const xercesc::SAXParseException& e) override { note("e", e); }
  void fatalError(const xercesc::SAXParseException& e) override { note("f", e); }
  // As the facts pass: an entity declaration ends the scan.
  void internalEntityDecl(const XMLCh* const, const XMLCh* const) override {
    throw xercesc::SAXParseException(qrxxml::kEntityDeclaration, u"", u"", 0, 0);
  }
  // What ended a scan by an exception.
  void ended(const xercesc::SAXParseException& e) { lines.push_back("x:" + dkText(e.getMessage())); }

 private:
  void note(const char* kind, const xercesc::SAXParseException& e) {
    lines.push_back(std::string(kind) + ":" + std::to_string(e.getLineNumber()) + ":" +
                    std::to_string(e.getColumnNumber()) + " " + dkText(e.getMessage()));
  }
};

std::string dkUTF16BE(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out += '\0';
    out += c;
  }
  return out;
}

}  // namespace

// The parse made along a SAX reader's scan: the reader hears what a SAX2
// reader set up as the import's facts pass hears, whatever the document
// side refuses; the parse that takes it answers, reports and keeps what
// its own parse would.
TEST_F(DomKeepingTest, parseAlongAReaderIsTakenAsTheParseItself) {
  XkitInitializer::initialize();
  std::string deep = "<PMML><TreeModel><Node>";
  for (int i = 0; i < 1001; ++i) deep += "<Node>";
  for (int i = 0; i < 1001; ++i) deep += "</Node>";
  deep += "</Node></TreeModel></PMML>";
  const std::string texts[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- c --><PMML version=\"2.0\"><?app do?>"
      "<Header a=\"1\" b=\"x&amp;y\"/>t&#65;<TreeModel f=\"g\"><Node id=\"1\"><True/>in<![CDATA[<c>]]>"
      "<Node id=\"2\" score=\"s\"/><!-- k --></Node>x<Node/></TreeModel><Node/></PMML>",
      "<!DOCTYPE PMML [<!ENTITY e \"x\">]><PMML>&e;<TreeModel><Node>&e;</Node></TreeModel></PMML>",
      "<PMML><TreeModel><Node score=\"a\"><True/></Nod></TreeModel></PMML>",
      "<PMML><TreeModel><Node>&undeclared;</Node></TreeModel></PMML>",
      std::string("<PMML>a\0b</PMML>", 16),
      deep,
  };
  QRXLangContext be = ctx;
  be.utf16BE = 1;
  for (const std::string& ascii : texts) {
    const std::string text = dkUTF16BE(ascii);
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                           nullptr);
    // The reader as the facts pass sets it up.
    DkEventLog alone;
    {
      std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
      xercesc::SecurityManager security;
      qrxSetPlainReading(*reader, security);
      reader->setContentHandler(&alone);
      reader->setErrorHandler(&alone);
      reader->setDeclarationHandler(&alone);
      xercesc::MemBufInputSource source(data.data, data.length, "", false);
      source.setEncoding(u"UTF-16BE");
      try {
        reader->parse(source);
      } catch (const xercesc::SAXParseException& e) {
        alone.ended(e);
      }
    }
    QRXDOMDocument own;
    clearMessage();
    const std::string expected = outcome(QRXDOMDocument::parseKeeping(data, &be, "Node", "TreeModel", own));

    clearMessage();
    DkEventLog riding;
    std::shared_ptr<QRXParsedAhead> ahead;
    try {
      ahead = QRXDOMDocument::parseAlong(data, "Node", "TreeModel", riding, riding);
    } catch (const xercesc::SAXParseException& e) {
      // The rider's reader would have ended there too: nothing to take.
      riding.ended(e);
      EXPECT_EQ(alone.lines, riding.lines) << ascii.substr(0, 60);
      continue;
    }
    ASSERT_NE(nullptr, ahead);
    EXPECT_EQ(9999 == lastNumber() || 0 == lastNumber(), true) << "nothing reported while riding";
    EXPECT_EQ(alone.lines, riding.lines) << ascii.substr(0, 60);

    QRXDOMDocument taken;
    std::string got;
    {
      const QRXParseOffer offer(ahead);
      // Another text, another keep rule: not taken.
      QRXDOMDocument other;
      const std::string copy = text;
      const QRXDMemData elsewhere(reinterpret_cast<const unsigned char*>(copy.data()),
                                  static_cast<uint32_t>(copy.size()), nullptr);
      QRXDOMDocument::parseKeeping(elsewhere, &be, "Node", "TreeModel", other);
      QRXDOMDocument::parseKeeping(data, &be, "Other", "TreeModel", other);
      clearMessage();
      got = outcome(QRXDOMDocument::parseKeeping(data, &be, "Node", "TreeModel", taken));
    }
    EXPECT_EQ(expected, got) << ascii.substr(0, 60);
    ASSERT_EQ(own.getDOMDocument() == nullptr, taken.getDOMDocument() == nullptr);
    if (own.getDOMDocument() == nullptr) continue;
    QRXString ownText, takenText;
    UConverter* conv = QRXString::getDefaultConverter();
    ASSERT_EQ(0, own.writeIntoString(ownText, *conv));
    ASSERT_EQ(0, taken.writeIntoString(takenText, *conv));
    EXPECT_STREQ(ownText.c_str(), takenText.c_str());
    EXPECT_EQ(own.keptElements()->roots().size(), taken.keptElements()->roots().size());
  }
}

namespace {

// Throws out of the scan at its second element, as a rider short of memory.
class DkStarvedRider : public xercesc::DefaultHandler {
 public:
  void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const xercesc::Attributes&) override {
    if (++mvSeen == 2) throw std::bad_alloc();
  }

 private:
  int mvSeen = 0;
};

// Parses another document when it hears its first element.
class DkNestingRider : public xercesc::DefaultHandler {
 public:
  explicit DkNestingRider(const QRXLangContext& context) : mvContext(context) {}
  void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const, const xercesc::Attributes&) override {
    if (inner.getDOMDocument() != nullptr) return;
    static const char text[] = "<Inner><A/><A/></Inner>";
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text), sizeof text - 1, "inner");
    status = QRXDOMDocument::parseDocument(data, 0, &mvContext, inner);
  }
  QRXDOMDocument inner;
  short status = -9;

 private:
  const QRXLangContext& mvContext;
};

std::string dkRepeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

// The parses of a thread share what they can of the parser library's set-up;
// none of them inherits anything of the parse before it, however that one
// ended.
TEST_F(DomKeepingTest, eachParseStartsAfreshWhateverTheParseBefore) {
  XkitInitializer::initialize();
  const std::string nodes600 = "<PMML><TreeModel>" + dkRepeat("<Node>", 600) + dkRepeat("</Node>", 600) +
                               "</TreeModel></PMML>";
  // A parse that stopped 600 levels down counts from the top again after it.
  QRXDOMDocument d;
  EXPECT_EQ(-2, keep("<PMML><TreeModel>" + dkRepeat("<Node>", 600), d));
  EXPECT_EQ(0, keep(nodes600, d));
  EXPECT_EQ(-2, parse(dkRepeat("<a>", 600), d));
  EXPECT_EQ(0, parse(nodes600, d));
  // What was kept and validated before is not kept or validated after.
  EXPECT_EQ(0, keep(nodes600, d));
  ASSERT_EQ(0, parse("<PMML><TreeModel><Node/></TreeModel></PMML>", d));
  EXPECT_EQ(nullptr, d.keptElements());
  EXPECT_EQ(1u, d.getDOMDocument()->getElementsByTagName(u"Node")->getLength());
  const std::string invalid = "<!DOCTYPE r [<!ELEMENT r EMPTY>]><r><x/></r>";
  EXPECT_EQ(1, parse(invalid, d, 1));
  EXPECT_EQ(0, parse(invalid, d, 0));
  // The encoding is the one the text declares, or none.
  ASSERT_EQ(0, parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", d));
  EXPECT_EQ("ISO-8859-1", str(*d.getEncodingStr()));
  ASSERT_EQ(0, parse("<r/>", d));
  EXPECT_EQ("", str(*d.getEncodingStr()));

  const std::string text = dkUTF16BE("<PMML><Header/><TreeModel><Node id=\"1\"/></TreeModel></PMML>");
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                         nullptr);
  // A rider hears its own parse only.
  DkEventLog first;
  ASSERT_NE(nullptr, QRXDOMDocument::parseAlong(data, "Node", "TreeModel", first, first));
  const std::vector<std::string> heard = first.lines;
  EXPECT_EQ(0, parse("<r><s/></r>", d));
  EXPECT_EQ(heard, first.lines);
  // A rider's exception leaves the call; the next parses are whole.
  DkStarvedRider starved;
  EXPECT_THROW(QRXDOMDocument::parseAlong(data, "Node", "TreeModel", starved, starved), std::bad_alloc);
  DkEventLog again;
  std::shared_ptr<QRXParsedAhead> ahead = QRXDOMDocument::parseAlong(data, "Node", "TreeModel", again, again);
  ASSERT_NE(nullptr, ahead);
  EXPECT_EQ(heard, again.lines);
  QRXLangContext be = ctx;
  be.utf16BE = 1;
  {
    const QRXParseOffer offer(ahead);
    ASSERT_EQ(0, QRXDOMDocument::parseKeeping(data, &be, "Node", "TreeModel", d));
  }
  EXPECT_EQ(1u, d.keptElements()->roots().size());
  EXPECT_EQ(1u, d.getDOMDocument()->getElementsByTagName(u"Header")->getLength());
  // A parse inside a parse has a parser of its own.
  DkNestingRider nesting(ctx);
  ahead = QRXDOMDocument::parseAlong(data, "Node", "TreeModel", nesting, nesting);
  ASSERT_NE(nullptr, ahead);
  EXPECT_EQ(0, nesting.status);
  ASSERT_NE(nullptr, nesting.inner.getDOMDocument());
  EXPECT_EQ(2u, nesting.inner.getDOMDocument()->getElementsByTagName(u"A")->getLength());
  const QRXParseOffer offer(ahead);
  ASSERT_EQ(0, QRXDOMDocument::parseKeeping(data, &be, "Node", "TreeModel", d));
  EXPECT_EQ(1u, d.keptElements()->roots().size());
}

// With field models, a parse along keeps a dictionary's and a schema's
// fields for those models only (the dictionary's when the model after it in
// the text is one), and a later parse takes it by the rules that kept
// something: its own rule for Application would keep that element when it
// parsed itself.
TEST_F(DomKeepingTest, fieldModelsChooseTheDictionariesAndSchemasWhoseFieldsAreKept) {
  XkitInitializer::initialize();
  static const char* const along[] = {"Node",      "TreeModel",      "RegressionTable", "RegressionModel",
                                      "DataField", "DataDictionary", "MiningField",     "MiningSchema",
                                      nullptr};
  static const char* const models[] = {"TreeModel", "RegressionModel", nullptr};
  static const char* const taker[] = {"Node",        "TreeModel",    "RegressionTable", "RegressionModel",
                                      "DataField",   "DataDictionary", "MiningField",   "MiningSchema",
                                      "Application", "Header",         nullptr};
  const std::string head = "<PMML><Header><Application/></Header>";
  const std::string dictionary =
      "<DataDictionary><DataField name=\"a\"/> <DataField name=\"b\"><Value value=\"x\"/></DataField></DataDictionary>";
  const std::string schema = "<MiningSchema><MiningField name=\"a\"/><MiningField name=\"b\"/></MiningSchema>";
  const struct {
    std::string text;
    const char* kept;  // the roots' names, or "taker" when the later parse parsed itself
  } cases[] = {
      {head + dictionary + "<TreeModel>" + schema + "<Node/></TreeModel></PMML>",
       "DataField DataField MiningField MiningField Node"},
      {head + dictionary + " <RegressionModel>" + schema + "<RegressionTable/></RegressionModel></PMML>",
       "DataField DataField MiningField MiningField RegressionTable"},
      // Other models' readers read the fields from the tree: nothing kept.
      {head + dictionary + "<NeuralNetwork>" + schema + "<Neuron/></NeuralNetwork></PMML>", ""},
      {head + dictionary + "<ClusteringModel>" + schema + "</ClusteringModel><TreeModel/></PMML>", ""},
      // Transformations, comments and instructions stand between.
      {head + dictionary + " <!-- c --> <?p d?><TransformationDictionary><DerivedField/></TransformationDictionary>"
                           "<TreeModel>" + schema + "</TreeModel></PMML>",
       "DataField DataField MiningField MiningField"},
      {head + dictionary + "<TransformationDictionary/><TreeModel/></PMML>", "DataField DataField"},
      // A schema is its model's.
      {head + dictionary + "<NeuralNetwork>" + schema + "</NeuralNetwork><TreeModel>" + schema + "<Node/></TreeModel></PMML>",
       "MiningField MiningField Node"},
      {head + "<DataDictionary/><TreeModel>" + schema + "</TreeModel></PMML>", "MiningField MiningField"},
      // Texts that end early: nothing read past them.
      {head + "<DataDictionary><DataField name=\"a\"/></DataDictionary", "taker"},
      {head + "<DataDictionary><DataField name=\"a\"/></DataDictionary><Tre", "taker"},
  };
  QRXLangContext be = ctx;
  be.utf16BE = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = dkUTF16BE(c.text);
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                           nullptr);
    DkEventLog rider;
    std::shared_ptr<QRXParsedAhead> ahead = QRXDOMDocument::parseAlong(data, along, rider, rider, models);
    ASSERT_NE(nullptr, ahead);
    QRXDOMDocument taken;
    short status;
    {
      const QRXParseOffer offer(ahead);
      status = QRXDOMDocument::parseKeeping(data, &be, taker, taken);
    }
    if (std::string(c.kept) == "taker") {
      EXPECT_GT(0, status);
      continue;
    }
    ASSERT_EQ(0, status);
    ASSERT_NE(nullptr, taken.keptElements());
    std::string names;
    for (const QRXKeptElements::Root& root : taken.keptElements()->roots())
      names += (names.empty() ? "" : " ") + dkText(root.element->name);
    EXPECT_EQ(c.kept, names);
  }
}

// An element of many attributes, given in no order of their names: the
// tree's attribute map holds them sorted by name, as its look-up searches
// them, each with its value; a kept element holds them in document order,
// each found by its name. A document of many different names (attributes
// and elements) finds them all.
TEST_F(DomKeepingTest, manyAttributesAndManyNamesAreAllFound) {
  QRXLangContext be = ctx;
  be.utf16BE = 1;
  // Few enough to be placed one by one, sorted first, past the plain
  // scanner's bound, and more names than a chain per name of the kept set.
  for (const int count : {5, 17, 101, 1000}) {
    std::vector<std::string> names;
    std::string attributes;
    for (int i = 0; i < count; ++i) {
      // 7919 is prime: the names come in a scrambled order.
      const std::string name = "a" + std::to_string((i * 7919) % count);
      names.push_back(name);
      attributes += " " + name + "=\"v" + name + "\"";
    }
    std::string elements;
    for (int i = 0; i < 600; ++i) elements += "<e" + std::to_string(i) + " x" + std::to_string(i) + "=\"1\"/>";
    const std::string text = dkUTF16BE("<PMML><Header" + attributes + "/><TreeModel><Node" + attributes +
                                       "/></TreeModel>" + elements + "</PMML>");
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                           nullptr);
    QRXDOMDocument doc;
    ASSERT_EQ(0, QRXDOMDocument::parseKeeping(data, &be, "Node", "TreeModel", doc)) << count;

    const auto* header =
        static_cast<const xercesc::DOMElement*>(doc.getDOMDocument()->getElementsByTagName(u"Header")->item(0));
    ASSERT_NE(nullptr, header);
    const xercesc::DOMNamedNodeMap* map = header->getAttributes();
    ASSERT_EQ(static_cast<XMLSize_t>(count), map->getLength());
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(sorted[i], dkText(map->item(i)->getNodeName())) << count << " " << i;
      const std::u16string name(names[i].begin(), names[i].end());
      EXPECT_EQ("v" + names[i], dkText(header->getAttribute(name.c_str()))) << count;
    }

    ASSERT_EQ(1u, doc.keptElements()->roots().size());
    const QRXKeptElement* node = doc.keptElements()->roots()[0].element;
    ASSERT_EQ(static_cast<uint32_t>(count), node->attributeCount);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(names[i], dkText(node->attributes[2 * i])) << count;
      EXPECT_EQ("v" + names[i], dkText(node->find(names[i].c_str()))) << count;
    }
    EXPECT_EQ(nullptr, node->find("b"));

    for (int i = 0; i < 600; i += 37) {
      const std::string digits = std::to_string(i);
      const std::u16string tag = u"e" + std::u16string(digits.begin(), digits.end());
      const xercesc::DOMNodeList* found = doc.getDOMDocument()->getElementsByTagName(tag.c_str());
      ASSERT_EQ(1u, found->getLength()) << i;
      const std::u16string attribute = u"x" + tag.substr(1);
      EXPECT_EQ("1", dkText(static_cast<const xercesc::DOMElement*>(found->item(0))->getAttribute(attribute.c_str())));
    }
  }
}

namespace {

std::string dkNodes(int n) {
  std::string out = "<PMML><Header/><TreeModel>";
  for (int i = 0; i < n; ++i) out += "<Node id=\"" + std::to_string(i) + "\"/>";
  return out + "</TreeModel></PMML>";
}

}  // namespace

// A cancel of the calling statement ends a parse at the element where it is
// found, as a refusal of the text: the plain and the full document parse, a
// keeping one, and a reader riding the parse, whose scan ends there too.
TEST_F(DomKeepingTest, aCancelEndsTheParseWhereItIsFound) {
  const std::string ascii = dkNodes(50);
  const std::string text = dkUTF16BE(ascii);
  const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()),
                         nullptr);
  QRXLangContext be = ctx;
  be.utf16BE = 1;
  const struct {
    const char* name;
    std::function<short()> parse;
  } parses[] = {
      {"plain", [&] {
         QRXDOMDocument doc;
         return QRXDOMDocument::parseDocument(data, 0, &be, doc);
       }},
      {"full", [&] {
         QRXDOMDocument doc;
         return parse(ascii, doc);
       }},
      {"keeping", [&] {
         QRXDOMDocument doc;
         return QRXDOMDocument::parseKeeping(data, &be, "Node", "TreeModel", doc);
       }},
  };
  for (const auto& p : parses) {
    QRXTestCancelAt probe{7};
    const QRXCancelScope scope(QRXTestCancelAt::ask, &probe);
    clearMessage();
    EXPECT_EQ(QRX_SEV_ERROR, p.parse()) << p.name;
    EXPECT_EQ(2497, lastNumber()) << p.name;
    EXPECT_EQ("the statement was cancelled", arg(4)) << p.name;
    EXPECT_EQ(7, probe.asks) << p.name;
  }

  QRXTestCancelAt probe{7};
  const QRXCancelScope scope(QRXTestCancelAt::ask, &probe);
  DkEventLog riding;
  EXPECT_THROW(QRXDOMDocument::parseAlong(data, "Node", "TreeModel", riding, riding), xercesc::SAXParseException);
  // The rider heard the six elements before the cancel: PMML, Header,
  // TreeModel and the first three Nodes.
  size_t starts = 0;
  for (const std::string& line : riding.lines) starts += line.size() > 1 && line[0] == '<' && line[1] != '/' ? 1 : 0;
  EXPECT_EQ(6u, starts);
}

// An element of more attributes than any real document has is refused as
// the text's fault before the parse, on an element the parse keeps or not,
// in the document and the keeping parse; one of as many as the bound is
// read whole.
TEST_F(DomKeepingTest, attributesPastTheBoundAreRefused) {
  QRXLangContext be = ctx;
  be.utf16BE = 1;
  for (const unsigned count : {qrxxml::kMaxAttributes, qrxxml::kMaxAttributes + 1}) {
    std::string attributes;
    for (unsigned i = 0; i < count; ++i) attributes += " a" + std::to_string(i) + "=\"v\"";
    // A document type declaration leaves the tag to the parse, which refuses
    // it once it has read it.
    for (int variant = 0; variant < 4; ++variant) {
      const bool onNode = (variant & 1) != 0;
      const bool declared = (variant & 2) != 0;
      const std::string ascii = (declared ? "<!DOCTYPE PMML>" : "") + std::string("<PMML><Header") +
                                (onNode ? std::string() : attributes) + "/><TreeModel><Node" +
                                (onNode ? attributes : std::string()) + "/></TreeModel></PMML>";
      const std::string text = dkUTF16BE(ascii);
      const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()),
                             static_cast<uint32_t>(text.size()), nullptr);
      for (const bool keeping : {false, true}) {
        const std::string what = std::to_string(count) + (onNode ? " on Node" : " on Header") +
                                 (keeping ? " keeping" : " document") + (declared ? " declared" : "");
        QRXDOMDocument doc;
        clearMessage();
        const short status = keeping ? QRXDOMDocument::parseKeeping(data, &be, "Node", "TreeModel", doc)
                                     : QRXDOMDocument::parseDocument(data, 0, &be, doc);
        if (count <= qrxxml::kMaxAttributes) {
          ASSERT_EQ(0, status) << what;
          if (keeping && onNode) {
            ASSERT_EQ(1u, doc.keptElements()->roots().size()) << what;
            EXPECT_EQ(count, doc.keptElements()->roots()[0].element->attributeCount) << what;
          } else {
            const xercesc::DOMNodeList* found =
                doc.getDOMDocument()->getElementsByTagName(onNode ? u"Node" : u"Header");
            ASSERT_EQ(1u, found->getLength()) << what;
            EXPECT_EQ(count, found->item(0)->getAttributes()->getLength()) << what;
          }
        } else {
          EXPECT_EQ(QRX_SEV_ERROR, status) << what;
          EXPECT_EQ(2497, lastNumber()) << what;
          EXPECT_EQ("more than 20000 attributes on one element", arg(4)) << what;
          // Found before the parse: at the tag's "<", not past its end.
          EXPECT_EQ("1", arg(2)) << what;
          if (!declared) {
            EXPECT_EQ(onNode ? "27" : "7", arg(3)) << what;
          }
          EXPECT_EQ(nullptr, doc.getDOMDocument()) << what;
        }
      }
      // Riding, the reader's exception leaves before it hears anything.
      if (count > qrxxml::kMaxAttributes && !declared) {
        DkEventLog riding;
        EXPECT_THROW(QRXDOMDocument::parseAlong(data, "Node", "TreeModel", riding, riding),
                     xercesc::SAXParseException);
        EXPECT_TRUE(riding.lines.empty());
      }
    }
  }
}
