// Navigation, typed reading and editing of a parsed DOM document.
#include <cstring>
#include <functional>
#include <vector>

#include "QRXArray.h"
#include "test_dom_support.h"

using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::DOMNodeList;

namespace {

// A null element comes back as the text "(null)", so a failed lookup shows up as a mismatch in the
// expectation and not as a crash. The library allocates the transcoded buffer, so it is copied
// into the string and given back through XMLString::release.
std::string tagOf(const DOMElement* e) {
  if (e == nullptr) return "(null)";
  char* t = xercesc::XMLString::transcode(e->getTagName());
  std::string s(t);
  xercesc::XMLString::release(&t);
  return s;
}

// Fixture for the tests on model.xml. root points into the tree that doc holds after SetUp. A test
// that calls load() puts another tree into doc and has to go on with the root that load() returns,
// not with this member.
class DomReading : public DomTest {
 protected:
  void SetUp() override {
    // The base set-up goes first because it creates the message instance and sets ctx.converter,
    // and parse() hands ctx to the document.
    DomTest::SetUp();
    ASSERT_EQ(0, parse(readFile(dataFile("model.xml")), doc));
    root = doc.getDOMDocumentElement();
    ASSERT_NE(nullptr, root);
  }
  DOMElement* root = nullptr;
};

TEST_F(DomReading, navigationFollowsElementsOnly) {
  DOMElement* e = nullptr;
  EXPECT_EQ(0, doc.getFirstElementChild(root, e));
  EXPECT_EQ("Header", tagOf(e));
  EXPECT_EQ(0, doc.getFirstElementChildWithName(root, "ClusteringModel", e));
  EXPECT_EQ("ClusteringModel", tagOf(e));
  EXPECT_EQ(0, doc.getFirstElementChildWithoutName(root, "Header", e));
  EXPECT_EQ("DataDictionary", tagOf(e));
  DOMElement* field = nullptr;
  // e is the DataDictionary at this point, so field and next become its first and second child
  // elements.
  ASSERT_EQ(0, doc.getFirstElementChild(e, field));
  DOMElement* next = nullptr;
  EXPECT_EQ(0, doc.getNextElementSibling(field, next));
  QRXString name;
  EXPECT_EQ(0, doc.getAttributeValue(next, "name", name));
  EXPECT_EQ("colour", str(name));
  // next is both the start node and the output. With no further element the call returns -2 and
  // sets the output to null, so the old pointer does not linger.
  EXPECT_EQ(-2, doc.getNextElementSibling(next, next));
  EXPECT_EQ(nullptr, next);

  // The search starts at the Header and has to pass over the DataDictionary: a sibling of another
  // name does not end it.
  EXPECT_EQ(0,
            doc.getNextElementSiblingWithName(root->getFirstElementChild(), "ClusteringModel", e));
  EXPECT_EQ("ClusteringModel", tagOf(e));
  EXPECT_EQ(-2, doc.getFirstElementChildWithName(root, "Nothing", e));
  EXPECT_EQ(nullptr, e);

  // The first child of the root is a white-space text node, not an element.
  DOMNode* text = root->getFirstChild();
  ASSERT_EQ(DOMNode::TEXT_NODE, text->getNodeType());
  // e starts out as a valid element, so the null found afterwards shows that the failed call wrote
  // the output.
  e = root;
  EXPECT_EQ(-2, doc.getFirstElementChild(text, e));
  EXPECT_EQ(nullptr, e);
  EXPECT_EQ(nullptr, QRXDOMDocument::castElement(text));
  EXPECT_EQ(root, QRXDOMDocument::castElement(root));
}

// The next sibling element is the library's, over texts, comments,
// instructions, sections and entity references between the elements.
TEST_F(DomReading, nextElementSiblingIsTheLibrarys) {
  DOMElement* r = load("<r><a/>t<!--c--><?p d?><b>x</b><![CDATA[z]]><c/><d/></r>");
  DOMElement* b = r->getFirstElementChild()->getNextElementSibling();
  ASSERT_EQ("b", tagOf(b));
  // The references are put in by hand, this one right after b and the next one right after a. The
  // way from a to b then crosses a reference, a text, a comment and an instruction.
  r->insertBefore(doc.getDOMDocument()->createEntityReference(u"e"), b->getNextSibling());
  r->insertBefore(doc.getDOMDocument()->createEntityReference(u"e"), r->getFirstChild()->getNextSibling());
  int seen = 0;
  // The loop steps with the library's getter and not with the function under test, so a wrong
  // answer cannot cut the walk short. At d, the last element, both sides have to be null.
  for (DOMElement* e = r->getFirstElementChild(); e != nullptr; e = e->getNextElementSibling(), ++seen)
    EXPECT_EQ(e->getNextElementSibling(), QRXDOMDocument::nextElementSibling(e)) << tagOf(e);
  EXPECT_EQ(4, seen);
  EXPECT_EQ(nullptr, QRXDOMDocument::nextElementSibling(r));
}

// The parent of the root is the document node, which is no element, so the call gives -2 and a
// null output. A parent that is found gives 1 and not 0 as the child and sibling lookups do, so a
// test for 0 would take success for failure.
TEST_F(DomReading, parentOfRootIsNotAnElement) {
  DOMElement* parent = root;
  EXPECT_EQ(-2, doc.getParentElement(root, parent));
  EXPECT_EQ(nullptr, parent);
  EXPECT_EQ(1, doc.getParentElement(root->getFirstElementChild(), parent));
  EXPECT_EQ(root, parent);
}

TEST_F(DomReading, uniqueElementRaises2498ForADuplicateAndReturnsTheFirst) {
  clearMessage();
  EXPECT_EQ(nullptr, doc.getUniqueElementByTagName("Nothing"));
  DOMElement* dd = doc.getUniqueElementByTagName("DataDictionary");
  EXPECT_EQ("DataDictionary", tagOf(dd));
  // This check stands before the lookup of Cluster, because the message raised there stays
  // readable as the last one.
  EXPECT_NE(2498, lastNumber());

  // The duplicate is reported with error severity and an element is still returned. A caller that
  // must refuse duplicates therefore has to look at the message, not at the pointer.
  DOMElement* cluster = doc.getUniqueElementByTagName("Cluster");
  EXPECT_EQ(2498, lastNumber());
  EXPECT_EQ(QRX_SEV_ERROR, QRXMsg::worstExceptionCode());
  EXPECT_EQ("Cluster", arg(1));
  QRXString name;
  EXPECT_EQ(0, doc.getAttributeValue(cluster, "name", name));
  EXPECT_EQ("c1", str(name));
}

// The first element of a name is the library's first by that name, deeper
// ones before later siblings, the root included, edits followed.
TEST_F(DomReading, firstElementByTagNameIsTheLibrarysFirst) {
  QRXDOMDocument d;
  // In document order the b with id 1, nested in a, comes before its later sibling with id 2, so a
  // search level by level would give the wrong one. For r the root itself must win over the r
  // nested in c. The names "none" and "" compare null with null.
  ASSERT_EQ(0, parse("<r><!--c--><a>t<b id=\"1\"/></a><b id=\"2\"/><c><r/></c></r>", d));
  xercesc::DOMDocument* dom = d.getDOMDocument();
  for (const XMLCh* name : {u"r", u"a", u"b", u"c", u"none", u""})
    EXPECT_EQ(dom->getElementsByTagName(name)->item(0), d.getFirstElementByTagName(name));
  DOMElement* root = d.getDOMDocumentElement();
  // The new b goes in front of all other nodes and must be found at once. After its removal the
  // answer has to return to the b with id 1, so a result remembered from an earlier lookup would
  // fail here.
  DOMElement* early = dom->createElement(u"b");
  root->insertBefore(early, root->getFirstChild());
  EXPECT_EQ(early, d.getFirstElementByTagName(u"b"));
  root->removeChild(early);
  EXPECT_EQ(dom->getElementsByTagName(u"b")->item(0), d.getFirstElementByTagName(u"b"));
  EXPECT_EQ(nullptr, QRXDOMDocument().getFirstElementByTagName(u"r"));
}

TEST_F(DomReading, elementsByTagNameAreDescendantsInDocumentOrder) {
  DOMNodeList* list = nullptr;
  EXPECT_EQ(0, doc.getElementsByTagName(root, "Value", list));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(2u, list->getLength());
  QRXString v;
  EXPECT_EQ(0, doc.getAttributeValue(list->item(1), "value", v));
  EXPECT_EQ("green", str(v));
  DOMNodeList* kept = list;
  // A text node as the start fails with -2 and leaves the list pointer as it was, unlike the
  // single-element lookups, which set their output to null.
  EXPECT_EQ(-2, doc.getElementsByTagName(root->getFirstChild(), "Value", kept));
  EXPECT_EQ(list, kept);
  EXPECT_TRUE(doc.elementHasTagName(root, "PMML"));
  EXPECT_FALSE(doc.elementHasTagName(root, "pmml"));
}

// In spite of its name the call fills the array with attribute values, not names, in the order of
// the node map. The caller owns the array and deletes it.
TEST_F(DomReading, attributeNamesHoldTheValuesInMapOrder) {
  QRXArray<QRXString>* values = nullptr;
  ASSERT_EQ(0, doc.getAttributeNames(root->getFirstElementChild(), values));
  ASSERT_EQ(2, values->size());
  EXPECT_EQ("none", str((*values)[0]));
  EXPECT_EQ("a \"small\" model", str((*values)[1]));
  delete values;
  // The address 1 is a marker that is not dereferenced. It shows that the failed call itself sets
  // the output to null.
  values = reinterpret_cast<QRXArray<QRXString>*>(1);
  EXPECT_EQ(-2, doc.getAttributeNames(root->getFirstChild(), values));
  EXPECT_EQ(nullptr, values);
}

// --- typed content -------------------------------------------------------------

struct ContentCase {
  const char* xml;
  // The two reads are judged apart, since one text can be a valid real and no valid integer: 12.5
  // gives -2 and 0.
  short intRc;
  int32_t intValue;  // after the call, starting from 77
  short realRc;
  double realValue;  // after the call, starting from 7.5
};

// A failed conversion still stores what was read: 12abc returns -2 and leaves 12 in both outputs,
// and abc leaves 0. The start values 77 and 7.5 survive just for the empty element, which has no
// first child to convert. So the output may not be used as a default unless the return code is
// checked.
TEST_F(DomTest, contentIsTheFirstChildsTextConverted) {
  const ContentCase cases[] = {
      {"<v>12</v>", 0, 12, 0, 12.0},
      {"<v>12  </v>", 0, 12, 0, 12.0},
      {"<v>12.0</v>", 0, 12, 0, 12.0},
      {"<v>12.5</v>", -2, 12, 0, 12.5},
      {"<v>12abc</v>", -2, 12, -2, 12.0},
      {"<v>abc</v>", -2, 0, -2, 0.0},
      {"<v/>", -2, 77, -2, 7.5},
      // Only the first child counts: a comment's text is read.
      {"<v><!--3-->4</v>", 0, 3, 0, 3.0},
      {"<v><x/></v>", -2, 0, -2, 0.0},
  };
  for (const ContentCase& c : cases) {
    DOMElement* e = load(c.xml);
    int32_t i = 77;
    double d = 7.5;
    EXPECT_EQ(c.intRc, doc.getContent(e, i)) << c.xml;
    EXPECT_EQ(c.intValue, i) << c.xml;
    EXPECT_EQ(c.realRc, doc.getContent(e, d)) << c.xml;
    EXPECT_EQ(c.realValue, d) << c.xml;
  }
  DOMElement* e = load("<v>a b</v>");
  QRXString s("old");
  EXPECT_EQ(0, doc.getContent(e, s));
  EXPECT_EQ("a b", str(s));
  // The string is set again because the read before has overwritten it. For an element without a
  // child it must keep this text.
  s = "old";
  EXPECT_EQ(-2, doc.getContent(load("<v/>"), s));
  EXPECT_EQ("old", str(s));
  EXPECT_EQ(-2, doc.getContent(nullptr, s));
}

// Expected results for one attribute text read as an integer and as a real. The start values show
// whether a failing read touched its output.
struct AttributeCase {
  const char* value;  // null: the attribute is absent
  short intRc;
  int32_t intValue;  // starting from 77
  short realRc;
  double realValue;  // starting from 7.5
};

// The integer form differs from getContent: for 12abc it returns -2 and keeps 77, where element
// content would store 12. The real form stores the 12.0 it could read and still returns -2. For
// 1.25 the integer read fails and keeps 77, while the real read succeeds.
TEST_F(DomTest, typedAttributesKeepOrStoreTheValueAsEachFormSays) {
  const AttributeCase cases[] = {
      {"12", 0, 12, 0, 12.0},    {"-3", 0, -3, 0, -3.0}, {"12abc", -2, 77, -2, 12.0},
      {"1.25", -2, 77, 0, 1.25}, {"", 0, 0, 0, 0.0},  // an empty number text reads as 0
      {nullptr, -2, 77, -2, 7.5},
  };
  for (const AttributeCase& c : cases) {
    const std::string xml = c.value ? std::string("<e a=\"") + c.value + "\"/>" : "<e/>";
    DOMElement* e = load(xml);
    int32_t i = 77;
    double d = 7.5;
    EXPECT_EQ(c.intRc, doc.getAttributeValue(e, "a", i)) << xml;
    EXPECT_EQ(c.intValue, i) << xml;
    EXPECT_EQ(c.realRc, doc.getAttributeValue(e, "a", d)) << xml;
    EXPECT_EQ(c.realValue, d) << xml;
  }
}

// An empty attribute is a success that overwrites the string with "", while an absent one returns
// -2 and leaves the old text. Callers can thus tell the two apart by the return code.
TEST_F(DomTest, textAttributesDistinguishEmptyFromAbsent) {
  DOMElement* e = load("<e empty=\"\" word=\"caf\xC3\xA9\"/>");
  QRXString s("old");
  EXPECT_EQ(0, doc.getAttributeValue(e, "empty", s));
  EXPECT_EQ("", str(s));
  s = "old";
  EXPECT_EQ(-2, doc.getAttributeValue(e, "absent", s));
  EXPECT_EQ("old", str(s));
  char* text = nullptr;
  // This form allocates the text with new[], and the caller has to free it with delete[]. On
  // failure the pointer stays null here, so there is nothing to free.
  EXPECT_EQ(0, doc.getAttributeValue(e, "word", text));
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ("caf\xC3\xA9", text);
  delete[] text;
  char* kept = nullptr;
  EXPECT_EQ(-2, doc.getAttributeValue(e, "absent", kept));
  EXPECT_EQ(nullptr, kept);
  // The element has no children, so this passes a null node, which must fail and not be followed.
  EXPECT_EQ(-2, doc.getAttributeValue(e->getFirstChild(), "word", s));
}

// Attribute texts come in the document's code page, also where they are
// plain ASCII (which most converters copy byte for byte, EBCDIC does not).
TEST_F(DomTest, attributeTextsAreInTheDocumentsCodePage) {
  // One attribute value, the converter the document is parsed with and the bytes expected from it.
  // The buffer must also hold the closing zero: abcdefg takes 7 + 1 = 8 bytes and fits, abcdefgh
  // would take 9 and is refused.
  struct CodePageCase {
    const char* converter;
    const char* value;     // UTF-8 in the document
    const char* expected;  // bytes in the code page
    bool copied;           // asciiBytes gives them in 8 bytes
  };
  // The two long texts are the same 80 letters in ASCII and in ibm-37, where the letter a is the
  // byte 0x81, as in the shorter abc row.
  const std::string longAscii(80, 'a');
  const std::string longEbcdic(80, '\x81');
  const CodePageCase cases[] = {
      {"UTF-8", "abc", "abc", true},
      {"UTF-8", "", "", true},
      {"UTF-8", "abcdefg", "abcdefg", true},
      {"UTF-8", "abcdefgh", "abcdefgh", false},
      {"ISO-8859-1", "caf\xC3\xA9", "caf\xE9", false},
      {"ISO-8859-1", "cafe", "cafe", true},
      {"ibm-37", "abc", "\x81\x82\x83", false},
      {"ibm-37", longAscii.c_str(), longEbcdic.c_str(), false},
      {"UTF-8", longAscii.c_str(), longAscii.c_str(), false},
  };
  for (const CodePageCase& c : cases) {
    UConverter* conv = QRXString::createConverter(c.converter);
    ASSERT_NE(nullptr, conv) << c.converter;
    // The converter has to be in ctx before load(), because parsing gets its code page from there.
    ctx.converter = conv;
    DOMElement* e = load(std::string("<e a=\"") + c.value + "\"/>");
    const QRXString text = doc.DOMStringToQRXString(e->getAttribute(u"a"));
    EXPECT_EQ(std::string(c.expected), std::string(text.c_str(), text.length())) << c.converter;
    char bytes[8];
    EXPECT_EQ(c.copied, doc.asciiBytes(e->getAttribute(u"a"), bytes, sizeof bytes)) << c.converter << c.value;
    if (c.copied) {
      EXPECT_EQ(std::string(c.expected), std::string(bytes)) << c.converter;
    }
    // The document is emptied before the converter is deleted, so that no document parsed with
    // this converter outlives it.
    doc = QRXDOMDocument();
    QRXString::deleteConverter(conv);
  }
  // ctx still points to the last converter, which has been deleted, so it goes back to the default
  // one.
  ctx.converter = QRXString::getDefaultConverter();
}

// --- PMML Array content ----------------------------------------------------------

struct NumberArrayCase {
  const char* xml;
  short rc;
  std::vector<double> values;  // for rc 0
};

// A count of 0 settles the matter without reading the text, so even junk gives an empty array. Any
// other integer has to equal the number of values: n="3" with 1 2 fails, and so does n="2" with 1
// 2 3. Blanks, tabs and line ends all separate values.
TEST_F(DomTest, numberArraysCheckTheCount) {
  const NumberArrayCase cases[] = {
      {"<Array n=\"3\">1 2 3</Array>", 0, {1, 2, 3}},
      {"<Array>\n\t1  2\t3 \n</Array>", 0, {1, 2, 3}},
      {"<Array n=\"0\">junk</Array>", 0, {}},
      {"<Array n=\"0\"/>", 0, {}},
      {"<Array n=\"3\">1 2</Array>", -2, {}},
      {"<Array n=\"3\">1 2 x</Array>", -2, {}},
      {"<Array n=\"2\">1 2 3</Array>", -2, {}},
      // A count that is no integer expects no count.
      {"<Array n=\"two\">1 2 3</Array>", 0, {1, 2, 3}},
      // A count far beyond the text allocates no more than the text needs.
      {"<Array n=\"2000000000\">1 2</Array>", -2, {}},
      {"<Array n=\"-1\">1</Array>", -2, {}},
  };
  for (const NumberArrayCase& c : cases) {
    DOMElement* e = load(c.xml);
    // Both outputs start with a marker address, so that the null expected after a failure must
    // come from the call.
    QRXArray<int32_t>* ints = reinterpret_cast<QRXArray<int32_t>*>(1);
    QRXArray<double>* reals = reinterpret_cast<QRXArray<double>*>(1);
    EXPECT_EQ(c.rc, doc.getContentArray(e, ints, -1)) << c.xml;
    EXPECT_EQ(c.rc, doc.getContentArray(e, reals, -1.0)) << c.xml;
    if (c.rc != 0) {
      EXPECT_EQ(nullptr, ints) << c.xml;
      EXPECT_EQ(nullptr, reals) << c.xml;
      // After a failure there is no array to compare or to delete.
      continue;
    }
    ASSERT_NE(nullptr, ints);
    ASSERT_NE(nullptr, reals);
    ASSERT_EQ(static_cast<int32_t>(c.values.size()), reals->size()) << c.xml;
    for (size_t i = 0; i < c.values.size(); ++i) {
      EXPECT_EQ(c.values[i], (*reals)[static_cast<int32_t>(i)]);
      EXPECT_EQ(static_cast<int32_t>(c.values[i]), (*ints)[static_cast<int32_t>(i)]);
    }
    // The last argument of getContentArray becomes the init value of the new array, here -1, and
    // is not one of its entries.
    EXPECT_EQ(-1, ints->initValue());
    delete ints;
    delete reals;
  }
}

TEST_F(DomTest, numberArraysReadRealsAndRejectPartialIntegers) {
  DOMElement* e = load("<Array type=\"real\">1.5 -2e3 0.25</Array>");
  QRXArray<double>* reals = nullptr;
  ASSERT_EQ(0, doc.getContentArray(e, reals, 0.0));
  ASSERT_EQ(3, reals->size());
  EXPECT_EQ(-2000.0, (*reals)[1]);
  delete reals;
  // The same element read as integers is refused as a whole: no array comes back, not even one
  // with the values that would convert.
  QRXArray<int32_t>* ints = nullptr;
  EXPECT_EQ(-2, doc.getContentArray(e, ints, 0));
  EXPECT_EQ(nullptr, ints);
}

// An element without any words returns -2 before the output is written, so the marker survives.
// This differs from a wrong count, which sets the output to null. A caller has to initialise its
// pointer, or it may delete a stray address after a failure.
TEST_F(DomTest, arraysWithoutTextLeaveTheOutputAlone) {
  for (const char* xml : {"<Array>   </Array>", "<Array n=\"2\"/>"}) {
    DOMElement* e = load(xml);
    QRXArray<double>* reals = reinterpret_cast<QRXArray<double>*>(1);
    EXPECT_EQ(-2, doc.getContentArray(e, reals, 0.0)) << xml;
    EXPECT_EQ(reinterpret_cast<QRXArray<double>*>(1), reals) << xml;
    QRXArray<QRXString>* texts = reinterpret_cast<QRXArray<QRXString>*>(1);
    EXPECT_EQ(-2, doc.getContentArray(e, texts, QRXString())) << xml;
    EXPECT_EQ(reinterpret_cast<QRXArray<QRXString>*>(1), texts) << xml;
  }
  QRXArray<double>* reals = reinterpret_cast<QRXArray<double>*>(1);
  EXPECT_EQ(-2, doc.getContentArray(nullptr, reals, 0.0));
  EXPECT_EQ(reinterpret_cast<QRXArray<double>*>(1), reals);
}

// One array text, its optional count and the entries expected after quotes and escapes are
// resolved.
struct StringArrayCase {
  const char* content;
  const char* n;  // null: no count
  short rc;
  std::vector<std::string> entries;  // for rc 0
};

// Blanks separate entries, quotes hold an entry with blanks together, and a backslash before a
// quote makes it an ordinary character. The first text, 3 "a b" c\"d "", thus yields four entries,
// the last one empty. A backslash that does not precede a quote stays. The count refers to entries
// and not to words: "a b" is one entry, so n="2" fails.
TEST_F(DomTest, stringArraysSplitWordsAndQuotedEntries) {
  const StringArrayCase cases[] = {
      {"3 \"a b\" c\\\"d \"\"", "4", 0, {"3", "a b", "c\"d", ""}},
      {"red green  blue", nullptr, 0, {"red", "green", "blue"}},
      {"\\\"x\\\"", nullptr, 0, {"\"x\""}},
      // A run of escapes before a quote goes as a whole.
      {"a\\\\\"b", nullptr, 0, {"a\"b"}},
      {"back\\slash", nullptr, 0, {"back\\slash"}},
      {"\"say \\\"hi\\\"\" x", nullptr, 0, {"say \"hi\"", "x"}},
      {"\"a\"   \"b\"", "2", 0, {"a", "b"}},
      {"\"  padded \"", nullptr, 0, {"  padded "}},
      // An escaped quote at the very end opens nothing.
      {"a b\\\"", nullptr, 0, {"a", "b\""}},
      {"a b c", "2", -2, {}},
      {"\"a b\"", "2", -2, {}},
  };
  for (const StringArrayCase& c : cases) {
    std::string xml = "<Array";
    if (c.n) xml += std::string(" n=\"") + c.n + "\"";
    xml += std::string(">") + c.content + "</Array>";
    DOMElement* e = load(xml);
    QRXArray<QRXString>* texts = nullptr;
    QRXArray<char*>* chars = nullptr;
    // Both output types must split alike. QRXString("?") serves just to be found again as the init
    // value.
    EXPECT_EQ(c.rc, doc.getContentArray(e, texts, QRXString("?"))) << xml;
    EXPECT_EQ(c.rc, doc.getContentArray(e, chars, nullptr)) << xml;
    if (c.rc != 0) {
      EXPECT_EQ(nullptr, texts) << xml;
      EXPECT_EQ(nullptr, chars) << xml;
      continue;
    }
    ASSERT_NE(nullptr, texts);
    ASSERT_NE(nullptr, chars);
    ASSERT_EQ(static_cast<int32_t>(c.entries.size()), texts->size()) << xml;
    ASSERT_EQ(static_cast<int32_t>(c.entries.size()), chars->size()) << xml;
    for (int32_t i = 0; i < texts->size(); ++i) {
      EXPECT_EQ(c.entries[i], str((*texts)[i])) << xml << " entry " << i;
      EXPECT_STREQ(c.entries[i].c_str(), (*chars)[i]) << xml << " entry " << i;
      // The array of char* does not free its texts, so each entry is deleted before the array
      // itself.
      delete[](*chars)[i];
    }
    EXPECT_EQ("?", str(texts->initValue()));
    delete texts;
    delete chars;
  }
}

// The quote before c is not closed. The call returns -2 and raises 2497 with the rest of the text
// from that quote on, yet it hands over an array with the entry read before. A caller therefore
// has to free the output even after this failure.
TEST_F(DomTest, unclosedQuoteRaises2497AndKeepsTheEntriesRead) {
  DOMElement* e = load("<Array>\"a b\" \"c</Array>");
  clearMessage();
  QRXArray<QRXString>* texts = nullptr;
  EXPECT_EQ(-2, doc.getContentArray(e, texts, QRXString()));
  EXPECT_EQ(2497, lastNumber());
  EXPECT_EQ(QRX_SEV_ERROR, QRXMsg::worstExceptionCode());
  EXPECT_EQ("\"c", arg(1));
  ASSERT_NE(nullptr, texts);
  ASSERT_EQ(1, texts->size());
  EXPECT_EQ("a b", str((*texts)[0]));
  delete texts;

  QRXArray<char*>* chars = nullptr;
  EXPECT_EQ(-2, doc.getContentArray(e, chars, nullptr));
  ASSERT_NE(nullptr, chars);
  ASSERT_EQ(1, chars->size());
  EXPECT_STREQ("a b", (*chars)[0]);
  // The entries kept after the error belong to the caller as well, as they do after a success.
  delete[](*chars)[0];
  delete chars;
}

// The pointer is null, and the call does not create a matrix for it but returns -2.
TEST_F(DomTest, matrixContentNeedsAMatrixToReadInto) {
  DOMElement* e = load("<Matrix nbRows=\"1\" nbCols=\"1\"><Array>1</Array></Matrix>");
  QRXDSymmMatrix<double>* m = nullptr;
  EXPECT_EQ(-2, doc.getContentMatrix(e, m));
}

// --- editing -------------------------------------------------------------------------

TEST_F(DomTest, editsBuildATreeThatReadsBack) {
  DOMElement* root = load("<PMML><Header/></PMML>");
  DOMElement* header = root->getFirstElementChild();
  DOMElement* dd = nullptr;
  ASSERT_EQ(0, doc.appendNewElement(root, "DataDictionary", dd));
  DOMElement* before = nullptr;
  // The new element becomes the first child, so the order is now Extension, Header,
  // DataDictionary.
  ASSERT_EQ(0, doc.insertNewElementBefore(header, "Extension", before));
  DOMElement* first = nullptr;
  doc.getFirstElementChild(root, first);
  EXPECT_EQ(before, first);

  EXPECT_EQ(0, doc.setAttribute(dd, "name", QRXString("x")));
  EXPECT_EQ(0, doc.setAttribute(dd, "count", int32_t(-42)));
  // Reals are written with up to 15 significant digits: 0.1 reads back as 0.1, and a third as 0.
  // followed by 15 threes. A real does not have to survive the way through an attribute bit for
  // bit.
  EXPECT_EQ(0, doc.setAttribute(dd, "mean", 0.1));
  EXPECT_EQ(0, doc.setAttribute(dd, "third", 1.0 / 3));
  QRXString s;
  int32_t i = 0;
  EXPECT_EQ(0, doc.getAttributeValue(dd, "count", i));
  EXPECT_EQ(-42, i);
  EXPECT_EQ(0, doc.getAttributeValue(dd, "mean", s));
  EXPECT_EQ("0.1", str(s));
  EXPECT_EQ(0, doc.getAttributeValue(dd, "third", s));
  EXPECT_EQ("0.333333333333333", str(s));
  EXPECT_EQ(0, doc.removeAttribute(dd, "name"));
  EXPECT_EQ(-2, doc.getAttributeValue(dd, "name", s));

  // With the Header gone, the Extension and the DataDictionary become neighbours, which the
  // sibling lookup below confirms.
  EXPECT_EQ(0, doc.removeElement(header));
  DOMElement* next = nullptr;
  doc.getNextElementSibling(before, next);
  EXPECT_EQ(dd, next);
}

// A text node as parent or attribute owner, the root as the place to insert before or to remove,
// and a null element are refused with -2 alone. The message is cleared once before all five calls,
// so the last check covers them together.
TEST_F(DomTest, editsOfTheWrongNodeFailWithoutAMessage) {
  DOMElement* root = load("<r>text</r>");
  clearMessage();
  DOMElement* out = nullptr;
  EXPECT_EQ(-2, doc.appendNewElement(root->getFirstChild(), "x", out));
  EXPECT_EQ(-2, doc.insertNewElementBefore(root, "x", out));
  EXPECT_EQ(-2, doc.removeElement(root));
  EXPECT_EQ(-2, doc.setAttribute(root->getFirstChild(), "a", QRXString("v")));
  EXPECT_EQ(-2, doc.removeAttribute(nullptr, "a"));
  EXPECT_NE(2497, lastNumber());
}

// These edits have a suitable node but break a rule of the DOM, so the refusal arrives as 2497
// with the DOM exception code as second argument. Code 5 is an invalid character in a name, code 3
// a node that may not stand at that place, here a second root element.
TEST_F(DomTest, refusedEditRaises2497WithTheDomCode) {
  DOMElement* root = load("<r/>");
  const struct {
    const char* what;
    std::function<short()> edit;
    const char* code;
  } cases[] = {
      {"bad tag name",
       [&] {
         DOMElement* o;
         return doc.appendNewElement(root, "a b", o);
       },
       "5"},
      {"bad attribute name", [&] { return doc.setAttribute(root, "1a", QRXString("v")); }, "5"},
      {"second root",
       [&] {
         DOMElement* o;
         return doc.appendNewElement(doc.getDOMDocument(), "again", o);
       },
       "3"},
  };
  for (const auto& c : cases) {
    // Clearing in each round makes sure that the number and arguments belong to this edit and not
    // to the one before.
    clearMessage();
    EXPECT_EQ(-2, c.edit()) << c.what;
    EXPECT_EQ(2497, lastNumber()) << c.what;
    EXPECT_FALSE(arg(1).empty()) << c.what;
    EXPECT_EQ(c.code, arg(2)) << c.what;
  }
}

TEST_F(DomTest, copiesShareTheTreeBeyondTheOriginal) {
  DOMElement* root = nullptr;
  {
    QRXDOMDocument original;
    ASSERT_EQ(0, parse("<r a=\"1\"><c/></r>", original));
    // The copy shares the tree and does not clone it: after original is destroyed, root must still
    // be the very same element and stay readable through doc.
    doc = original;
    root = original.getDOMDocumentElement();
  }
  EXPECT_EQ(root, doc.getDOMDocumentElement());
  int32_t a = 0;
  EXPECT_EQ(0, doc.getAttributeValue(root, "a", a));
  EXPECT_EQ(1, a);
  // A document that was not parsed answers its getters with null, so callers need no separate test
  // for emptiness.
  QRXDOMDocument empty;
  EXPECT_EQ(nullptr, empty.getDOMDocument());
  EXPECT_EQ(nullptr, empty.getDOMDocumentElement());
  EXPECT_EQ(nullptr, empty.getUniqueElementByTagName("r"));
}

}  // namespace

// An attribute looked up by an ASCII name answers as by a string of it;
// a name that is not ASCII is looked up all the same.
TEST_F(DomReading, attributesByAsciiNamesAnswerAsByStrings) {
  // load() replaces the model.xml tree, so this test uses e and leaves the fixture's root aside.
  const xercesc::DOMElement* e = load("<r n=\"12\" x=\"2.5\" t=\"a b\" bad=\"1x\" \xC3\xA9=\"e\"/>");
  for (const char* name : {"n", "x", "t", "bad", "missing", "\xC3\xA9", ""}) {
    QRXString byString, byName;
    // Both forms start from equal values, so an output that a failing lookup leaves alone compares
    // equal too, and one that just one form touches does not.
    int32_t i1 = -7, i2 = -7;
    double d1 = -7, d2 = -7;
    EXPECT_EQ(doc.getAttributeValue(e, QRXString(name), byString), doc.getAttributeValue(e, name, byName)) << name;
    EXPECT_STREQ(byString.c_str(), byName.c_str()) << name;
    EXPECT_EQ(doc.getAttributeValue(e, QRXString(name), i1), doc.getAttributeValue(e, name, i2)) << name;
    EXPECT_EQ(i1, i2) << name;
    EXPECT_EQ(doc.getAttributeValue(e, QRXString(name), d1), doc.getAttributeValue(e, name, d2)) << name;
    EXPECT_EQ(d1, d2) << name;
  }
  int32_t n = 0;
  EXPECT_EQ(0, doc.getAttributeValue(e, "n", n));
  EXPECT_EQ(12, n);
  QRXString accented;
  EXPECT_EQ(0, doc.getAttributeValue(e, "\xC3\xA9", accented));
  EXPECT_STREQ("e", accented.c_str());
  EXPECT_EQ(-2, doc.getAttributeValue(e, "bad", n));
}

// An attribute's value read from its text node answers as the DOM's own
// getter: character and entity references, blanks, an empty value, a value
// set by editing and a value set empty.
TEST_F(DomReading, attributeValuesAnswerAsTheDomsGetter) {
  // The values need decoding or care with blanks: a becomes x&y followed by an accented e and <, d
  // becomes 12 from two character references, and c keeps its blanks.
  xercesc::DOMElement* e = load(
      "<r a=\"x&amp;y&#233;&lt;\" b=\"\" c=\"  two  words \" d=\"&#x31;&#x32;\" e=\"&quot;q&apos;\"/>");
  ASSERT_NE(nullptr, e);
  ASSERT_EQ(0, doc.setAttribute(e, QRXString("f"), QRXString("set")));
  ASSERT_EQ(0, doc.setAttribute(e, QRXString("g"), QRXString("")));
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) {
    // The UTF-16 name belongs to a temporary string that lives until the end of this statement, so
    // the pointer must not be kept for later use.
    const xercesc::DOMAttr* a = e->getAttributeNode(QRXString(name).asUTF16(nullptr));
    ASSERT_NE(nullptr, a) << name;
    EXPECT_TRUE(xercesc::XMLString::equals(a->getValue(), QRXDOMDocument::valueOf(a))) << name;
  }
  EXPECT_EQ(nullptr, QRXDOMDocument::valueOf(static_cast<const xercesc::DOMAttr*>(nullptr)));
  int32_t n = 0;
  EXPECT_EQ(0, doc.getAttributeValue(e, "d", n));
  EXPECT_EQ(12, n);
  QRXString text;
  EXPECT_EQ(0, doc.getAttributeValue(e, "a", text));
  EXPECT_STREQ("x&y\xC3\xA9<", text.c_str());
  EXPECT_EQ(0, doc.getAttributeValue(e, "g", text));
  EXPECT_STREQ("", text.c_str());
}
