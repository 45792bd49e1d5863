// The SAX parse driver and the parse entry points of the element.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../support/qrx_test_cancel.h"
#include "../test_trace_env.h"
#include "QRXCancel.h"
#include "QRXDMemData.h"
#include "QRXXMLTexts.h"
#include "QRXParser.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "XkitInitializer.h"
#include "test_element_vocabulary.h"

using testvocab::TestElement;

namespace {

// Each test gets a new fixture and so a new root, which owns the parser that the tests drive.
// Within one test, however, repeated parses into root add to the children it already has.
class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
  // The default converter outlasts a test, and one of the tests below switches it to ISO-8859-1,
  // so it is put back here for whatever runs next.
  void TearDown() override { QRXString::setDefaultConverter("UTF-8"); }

  // Going through c_str ends the text at its first NUL, so the test of embedded NULs builds its
  // strings with an explicit length.
  short parse(const std::string& text) { return root.parseString(QRXString(text.c_str())); }
  TestElement* child(uint32_t id, size_t nth = 0) { return root.child(id, nth); }
  // A missing element turns into a text that no key matches, so the comparison fails with a
  // readable message and nothing dereferences a null pointer.
  std::string keyOf(const TestElement* e) { return e == nullptr ? "<none>" : e->key.c_str(); }

  TestElement root{testvocab::kDoc};
};

TEST_F(ParserTest, emptyInputAnswersZeroEvenWithoutCurrentElement) {
  // This parser stands alone and has no element to deliver to. Empty input is answered with 0
  // before that is looked at; any markup then gives -2, which differs from the -1 of a malformed
  // document.
  QRXParser parser;
  EXPECT_EQ(parser.parseString(QRXString()), 0);
  EXPECT_EQ(parser.parseBuffer(QRXDMemData(nullptr, 0, nullptr), QRXString("UTF-8")), 0);
  const unsigned char bytes[] = "<Doc/>";
  EXPECT_EQ(parser.parseString(QRXString("<Doc/>")), -2);
  // The length 6 leaves out the NUL that ends the array.
  EXPECT_EQ(parser.parseBuffer(QRXDMemData(bytes, 6, "id"), QRXString("UTF-8")), -2);
  EXPECT_EQ(parser.getCurrentElement(), nullptr);
}

// The count covers direct children of the root only, and includes those read before a failure.
struct ResultCase {
  const char* document;
  short result;
  size_t children;
};

TEST_F(ParserTest, parseResultsTable) {
  // Children read before an error stay in place: the document that closes Doc with Dox still
  // leaves its DataField behind. A failed parse therefore does not mean an unchanged root.
  const ResultCase cases[] = {
      {"", 0, 0},
      {"<Doc/>", 0, 0},
      {"<?xml version=\"1.0\"?>\n<Doc version=\"1\"><DataField name=\"a\"/></Doc>", 0, 1},
      // A root the class does not know: every event is withheld.
      {"<Other><DataField name=\"a\"/><Note>x</Note></Other>", 0, 0},
      // Cut off inside a child: a failure, not a partly read success.
      {"<Doc><DataField name=\"a\"><Note>x", -1, 1},
      {"<Doc><DataField name=\"a\">", -1, 1},
      {"<Doc>", -1, 0},
      {"<Doc><DataField name=\"a\"/></Dox>", -1, 1},
      {"<Doc/><Doc/>", -1, 0},
      {"no markup at all", -1, 0},
      {"<Doc a=\"1\" a=\"2\"/>", -1, 0},
  };
  for (const ResultCase& c : cases) {
    // A new element for each case keeps the counts apart, since parsing never empties the list of
    // children.
    TestElement fresh(testvocab::kDoc);
    EXPECT_EQ(fresh.parseString(QRXString(c.document)), c.result) << c.document;
    EXPECT_EQ(fresh.children.size(), c.children) << c.document;
    // The entry element is current again after failures too, even when the text broke off inside a
    // child.
    EXPECT_EQ(fresh.parser().getCurrentElement(), &fresh) << c.document;
    // Success requires the parser to be empty; after a failure either answer is accepted.
    EXPECT_EQ(fresh.parser().isEmpty() || c.result != 0, true) << c.document;
  }
}

// A cancel of the calling statement, found when an element starts, ends
// the parse as a failure there: no element after it is read.
TEST_F(ParserTest, aCancelEndsTheParseAtTheElementWhereItIsFound) {
  QRXTestCancelAt probe{5};
  std::string doc = "<Doc>";
  for (int i = 0; i < 20; ++i) doc += "<DataField name=\"f" + std::to_string(i) + "\"/>";
  doc += "</Doc>";
  // The probe is declared before the scope and so is destroyed after it, which keeps the pointer
  // valid for as long as the scope lives.
  const QRXCancelScope scope(QRXTestCancelAt::ask, &probe);
  EXPECT_EQ(parse(doc), -1);
  // Doc and three fields, then the cancel at the fourth.
  EXPECT_EQ(root.children.size(), 3u);
  // Sixteen more fields follow the one where the cancel was found, yet the probe is not asked
  // again.
  EXPECT_EQ(probe.asks, 5);
  EXPECT_EQ(root.parser().getCurrentElement(), &root);
}

TEST_F(ParserTest, unknownRootLeavesTheRootUntouched) {
  // The inner Doc is a name the root knows, but it lies below an unknown root and is withheld like
  // the rest, so neither version arrives.
  EXPECT_EQ(parse("<Other version=\"7\"><Doc version=\"8\"/></Other>"), 0);
  EXPECT_TRUE(root.children.empty());
  EXPECT_TRUE(root.version.empty());
  // The bit is set by an element's start tag, so 0 here agrees with no start tag having been
  // delivered to the root.
  EXPECT_EQ(root.getFlags().isRecursiveCall(), 0);
}

TEST_F(ParserTest, unknownSubtreesAreSkippedAndLaterElementsRead) {
  // Skipping covers names that are known elsewhere: the DataField inside Unknown and the Note
  // inside Stray are dropped with their parents, while the siblings that follow are read as usual.
  EXPECT_EQ(parse("<Doc version=\"2\">"
                  "<Unknown><DataField name=\"skipped\"/><Deeper><Note>x</Note></Deeper></Unknown>"
                  "<DataField name=\"a\"><Note>n1</Note><Stray><Note>no</Note></Stray></DataField>"
                  "<Extra/>"
                  "<DerivedField name=\"b\"/>"
                  "</Doc>"),
            0);
  EXPECT_STREQ(root.version.c_str(), "2");
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(keyOf(child(testvocab::kDataField)), "a");
  EXPECT_EQ(keyOf(child(testvocab::kDerivedField)), "b");
  TestElement* note = child(testvocab::kDataField)->child(testvocab::kNote);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->text, u"n1");
  // Only the Note with n1 counts; the one inside Stray must not be attached to the DataField.
  EXPECT_EQ(child(testvocab::kDataField)->children.size(), 1u);
  // Every start-tag bit was cleared by its end tag.
  EXPECT_EQ(child(testvocab::kDataField)->getFlags().isRecursiveCall(), 0);
  EXPECT_EQ(note->getFlags().isRecursiveCall(), 0);
}

TEST_F(ParserTest, textInsideAnIgnoredSubtreeIsDropped) {
  // t2 and t3 lie at different depths of the skipped subtree, and delivery resumes only after the
  // end tag of Unknown, so t1 and t4 are joined.
  EXPECT_EQ(parse("<Doc>t1<Unknown>t2<Deeper>t3</Deeper></Unknown>t4</Doc>"), 0);
  EXPECT_EQ(root.text, u"t1t4");
}

TEST_F(ParserTest, oneRunOfTextArrivesInOneCall) {
  // A SAX parser may hand over one run of text in pieces, for example at references, at the
  // borders of a CDATA section or when a buffer is full. The input combines all three, so the
  // pieces have to be collected before the element sees them.
  std::string big(300000, 'x');
  EXPECT_EQ(parse("<Doc><Note>a &amp; b &lt; c&#x41;<![CDATA[<d>]]>" + big + "</Note></Doc>"), 0);
  TestElement* note = child(testvocab::kNote);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->textCalls, 1);
  EXPECT_EQ(note->text, u"a & b < cA<d>" + std::u16string(big.size(), u'x'));
}

TEST_F(ParserTest, secondOccurrenceOfAOnceOnlyChildIsRecorded) {
  EXPECT_EQ(parse("<Doc><DataField name=\"a\"><Note>1</Note><Note>2</Note></DataField>"
                  "<DerivedField name=\"b\"/></Doc>"),
            0);
  TestElement* data = child(testvocab::kDataField);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->children.size(), 1u);
  // The breach is recorded on the parent whose content is wrong, not on the surplus Note. It does
  // not fail the parse, and the sibling after it is still read.
  EXPECT_EQ(data->getFlags().getErrorCode(), QRXXMLFlagMgr::contentModelViolated);
  EXPECT_EQ(data->getFlags().getFirstErroneousElemID(), uint32_t{testvocab::kDataField});
  EXPECT_NE(child(testvocab::kDerivedField), nullptr);
}

TEST_F(ParserTest, unknownAttributesAreRecordedOnTheirElement) {
  EXPECT_EQ(parse("<Doc><DataField name=\"a\" bogus=\"1\"/><DerivedField name=\"b\"/></Doc>"), 0);
  // The flag stays with the element that carried the attribute: neither its sibling nor the root
  // reports it, and the parse still answers 0.
  EXPECT_EQ(child(testvocab::kDataField)->getFlags().getFirstElemIDWithUnknownContent(),
            uint32_t{testvocab::kDataField});
  EXPECT_EQ(child(testvocab::kDerivedField)->getFlags().getFirstElemIDWithUnknownContent(), 0u);
  EXPECT_EQ(root.getFlags().getFirstElemIDWithUnknownContent(), 0u);
}

TEST_F(ParserTest, hiddenElementsAreSkippedWithTheirSubtrees) {
  QRXXMLTreeInfrastructure& tree = root.openTreeInfrastructure();
  // Everything is hidden first and two kinds are then brought back. DataField stays hidden, so it
  // is skipped together with its Note just like an unknown element.
  tree.hideAll();
  tree.activateElement(testvocab::kDoc);
  tree.activateElement(testvocab::kDerivedField);
  EXPECT_EQ(parse("<Doc><DataField name=\"a\"><Note>x</Note></DataField>"
                  "<DerivedField name=\"b\"/></Doc>"),
            0);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(keyOf(child(testvocab::kDerivedField)), "b");
}

TEST_F(ParserTest, externalModeHandsTheWholeSubtreeToTheElement) {
  EXPECT_EQ(parse("<Doc><Blob>x<A><Blob/><B>y</B></A>z</Blob><Note>after</Note></Doc>"), 0);
  TestElement* blob = child(testvocab::kBlob);
  ASSERT_NE(blob, nullptr);
  // Every start tag below Blob is passed to it in document order, whether the vocabulary knows the
  // name or not.
  EXPECT_EQ(blob->passedTags, (std::vector<std::u16string>{u"A", u"Blob", u"B"}));
  // The z comes after the end tag of the nested Blob. Its presence shows that depth decides where
  // this mode ends, not the first end tag with a matching name.
  EXPECT_EQ(blob->text, u"xyz");
  EXPECT_EQ(blob->getFlags().isRecursiveCall(), 0);
  ASSERT_NE(child(testvocab::kNote), nullptr);
  EXPECT_EQ(child(testvocab::kNote)->text, u"after");
}

TEST_F(ParserTest, aRootCanBeParsedIntoAgain) {
  EXPECT_EQ(parse("<Doc version=\"1\"><DataField name=\"a\"/></Doc>"), 0);
  // A second parse overwrites the attribute but appends the children, so a caller who wants a
  // clean result needs a new element.
  EXPECT_EQ(parse("<Doc version=\"2\"><DataField name=\"b\"/></Doc>"), 0);
  EXPECT_STREQ(root.version.c_str(), "2");
  EXPECT_EQ(keyOf(child(testvocab::kDataField, 0)), "a");
  EXPECT_EQ(keyOf(child(testvocab::kDataField, 1)), "b");
  // The text may also start with a child of the root.
  EXPECT_EQ(parse("<DerivedField name=\"c\"/>"), 0);
  // Here the document element is not Doc itself but something Doc may contain, and it is attached
  // to the root as a child.
  EXPECT_EQ(keyOf(child(testvocab::kDerivedField)), "c");
}

TEST_F(ParserTest, parsedKeysAndReferencesAreTrackedWhenSwitchedOn) {
  // Tracking is switched on before the parse, so that the keys and references read by it are
  // recorded.
  root.openTreeInfrastructure().activateReferenceTracking();
  EXPECT_EQ(parse("<Doc><DerivedField name=\"a&amp;b\"/><FieldRef field=\"a&amp;b\"/></Doc>"), 0);
  EXPECT_EQ(root.hasDanglingReferences(), 0);
  // Keys of the first parse remain known, but none of them is called gone, so this reference has
  // no target.
  EXPECT_EQ(parse("<Doc><FieldRef field=\"gone\"/></Doc>"), 0);
  EXPECT_EQ(root.hasDanglingReferences(), 1);
}

// --- encodings ----------------------------------------------------------------------

TEST_F(ParserTest, parseStringReadsTheThreadsCodePageWhateverTheDeclarationSays) {
  // In ISO-8859-1 the byte E9 is a complete character. Read as UTF-8, as the declaration says, it
  // would begin a longer sequence that the following quote breaks off, and the parse would fail.
  ASSERT_EQ(QRXString::setDefaultConverter("ISO-8859-1"), 0);
  EXPECT_EQ(root.parseString(QRXString(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Doc version=\"caf\xe9\"/>")),
            0);
  // Values are returned through the default converter, so the character comes back as the single
  // byte E9. The next test runs with UTF-8 and gets C3 A9 for the same character.
  EXPECT_STREQ(root.version.c_str(), "caf\xe9");
}

TEST_F(ParserTest, parseBufferReadsTheGivenEncoding) {
  // The declaration contradicts the bytes here as well; the encoding passed to parseBuffer takes
  // precedence.
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Doc version=\"caf\xe9\"/>";
  QRXDMemData data(reinterpret_cast<const unsigned char*>(latin1.data()),
                   static_cast<uint32_t>(latin1.size()), "latin1 text");
  EXPECT_EQ(root.parseBuffer(data, QRXString("ISO-8859-1")), 0);
  EXPECT_STREQ(root.version.c_str(), "caf\xc3\xa9");

  TestElement utf16(testvocab::kDoc);
  const std::u16string text = u"<Doc version=\"\u00e9\"><Note>\u20ac</Note></Doc>";
  std::string bytes;
  // Writes the high byte of each code unit first, so the euro sign U+20AC becomes 20 AC. No byte
  // order mark is added; the encoding argument states the order.
  for (char16_t u : text) {
    bytes += static_cast<char>(u >> 8);
    bytes += static_cast<char>(u & 0xff);
  }
  QRXDMemData be(reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<uint32_t>(bytes.size()), nullptr);
  EXPECT_EQ(utf16.parseBuffer(be, QRXString("UTF-16BE")), 0);
  EXPECT_STREQ(utf16.version.c_str(), "\xc3\xa9");
  ASSERT_NE(utf16.child(testvocab::kNote), nullptr);
  EXPECT_EQ(utf16.child(testvocab::kNote)->text, u"\u20ac");

  // Without an encoding the declaration decides.
  TestElement declared(testvocab::kDoc);
  const std::string decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Doc version=\"\xe9\"/>";
  EXPECT_EQ(declared.parseBuffer(QRXDMemData(reinterpret_cast<const unsigned char*>(decl.data()),
                                             static_cast<uint32_t>(decl.size()), nullptr),
                                 QRXString()),
            0);
  EXPECT_STREQ(declared.version.c_str(), "\xc3\xa9");
}

// --- files ----------------------------------------------------------------------------

TEST_F(ParserTest, parseFileKeepsTheBytesAndLineEnds) {
  TempDir dir;
  const std::string path = dir.path() + "doc.xml";
  // Line ends stand inside the tags as well as between them, where they separate a name from its
  // attribute and must not be lost.
  writeFile(path, "<Doc\nversion=\"3\">\n<DataField\nname=\"a\"/>\n<Note>line1\r\nline2</Note>\n</Doc>\n");
  EXPECT_EQ(root.parseFile(QRXString(path.c_str())), 0);
  EXPECT_STREQ(root.version.c_str(), "3");
  EXPECT_EQ(keyOf(child(testvocab::kDataField)), "a");
  ASSERT_NE(child(testvocab::kNote), nullptr);
  // XML reads a CR LF pair as one line feed.
  EXPECT_EQ(child(testvocab::kNote)->text, u"line1\nline2");

  const std::string empty = dir.path() + "empty.xml";
  // A file without content is a success, like an empty string, and differs from a file that cannot
  // be read.
  writeFile(empty, "");
  EXPECT_EQ(root.parseFile(QRXString(empty.c_str())), 0);
  const std::string cut = dir.path() + "cut.xml";
  writeFile(cut, "<Doc><DataField name=\"b\">");
  EXPECT_EQ(root.parseFile(QRXString(cut.c_str())), -1);
}

TEST_F(ParserTest, parseFileOfWhatCannotBeReadAnswersMinusTwo) {
  TempDir dir;
  EXPECT_EQ(root.parseFile(QRXString((dir.path() + "missing.xml").c_str())), -2);
  // On POSIX systems a directory can often be opened for reading and fails only at the first read,
  // so a successful open alone does not prove a readable file.
  EXPECT_EQ(root.parseFile(QRXString(dir.path().c_str())), -2);  // a directory
  EXPECT_TRUE(root.children.empty());
}

// --- untrusted documents -------------------------------------------------------------

std::string nested(int depth) {
  // Doc is the first level, so both loops start at 1: depth 3 gives Doc with two nested X
  // elements.
  std::string text = "<Doc>";
  for (int i = 1; i < depth; ++i) text += "<X>";
  for (int i = 1; i < depth; ++i) text += "</X>";
  return text + "</Doc>";
}

TEST_F(ParserTest, nestingBeyondOneThousandLevelsIsAnError) {
  EXPECT_EQ(parse(nested(1000)), 0);
  TestElement deeper(testvocab::kDoc);
  // One level more than the accepted 1000 is enough to fail, which fixes the limit exactly.
  EXPECT_EQ(deeper.parseString(QRXString(nested(1001).c_str())), -1);
  EXPECT_EQ(deeper.parser().getCurrentElement(), &deeper);
  // The limit counts per document, not across parses.
  EXPECT_EQ(deeper.parseString(QRXString(nested(1000).c_str())), 0);
}

// More attributes on one element than any real document has is an error,
// found before the parse or, after a document type declaration, by it; as
// many as the bound are read.
TEST_F(ParserTest, attributesPastTheBoundAreAnError) {
  // The two low bits of variant form four cases: bit 0 adds one attribute past the bound, and bit
  // 1 puts a document type declaration in front. Variant 3 does both.
  for (int variant = 0; variant < 4; ++variant) {
    const unsigned count = qrxxml::kMaxAttributes + ((variant & 1) != 0 ? 1 : 0);
    const bool declared = (variant & 2) != 0;
    std::string text = std::string(declared ? "<!DOCTYPE Doc>" : "") + "<Doc><Note";
    // The names have to differ, since a repeated attribute is an error of its own and would hide
    // the effect of the bound.
    for (unsigned i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"v\"";
    text += "/></Doc>";
    TestElement fresh(testvocab::kDoc);
    EXPECT_EQ(fresh.parseString(QRXString(text.c_str())), count <= qrxxml::kMaxAttributes ? 0 : -1) << count;
    EXPECT_EQ(fresh.parser().getCurrentElement(), &fresh) << count;
  }
}

TEST_F(ParserTest, externalEntitiesAndDTDsAreNotLoaded) {
  TempDir dir;
  const std::string secret = dir.path() + "secret.txt";
  // The file exists and can be read, so a missing text in the result cannot be put down to a
  // missing file.
  writeFile(secret, "TOP-SECRET");
  const std::string dtd = dir.path() + "ext.dtd";
  writeFile(dtd, "<!ENTITY leak \"TOP-SECRET\">");
  // Three routes to an outside file: a general entity, the external subset, and a parameter entity
  // that pulls in further declarations.
  const std::string documents[] = {
      "<!DOCTYPE Doc [<!ENTITY x SYSTEM \"file://" + secret + "\">]><Doc><Note>&x;</Note></Doc>",
      "<!DOCTYPE Doc SYSTEM \"file://" + dtd + "\"><Doc><Note>&leak;</Note></Doc>",
      "<!DOCTYPE Doc [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><Doc><Note>&leak;</Note></Doc>",
  };
  for (const std::string& d : documents) {
    TestElement fresh(testvocab::kDoc);
    // The result is left unchecked, because refusing the document and dropping the entity are both
    // acceptable here. What counts is that no Note holds the file's text.
    fresh.parseString(QRXString(d.c_str()));
    const TestElement* note = fresh.child(testvocab::kNote);
    if (note != nullptr) {
      EXPECT_EQ(note->text.find(u"TOP-SECRET"), std::u16string::npos) << d;
    }
  }
}

// A document type that names an outside file parses as if it named none
// (documents of PMML 1.1 and 2.0 name the DMG's DTD): the file is never
// read, and a reference to an entity only it could declare is dropped.
TEST_F(ParserTest, externalDtdsAreNeverReadAndTheirEntitiesDrop) {
  EXPECT_EQ(parse("<!DOCTYPE Doc SYSTEM \"file:///nonexistent/ext.dtd\"><Doc><Note>a&leak;b</Note></Doc>"), 0);
  ASSERT_NE(child(testvocab::kNote), nullptr);
  EXPECT_EQ(child(testvocab::kNote)->text, u"ab");
}

TEST_F(ParserTest, entityDeclarationsAreRefused) {
  // Each of the nine levels refers ten times to the one below, so a9 stands for 1000000000 copies
  // of a two-letter text, out of a document of less than a kilobyte.
  std::string laughs = "<!DOCTYPE Doc [<!ENTITY a0 \"ha\">";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY a" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += "&a" + std::to_string(i - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><Doc><Note>&a9;</Note></Doc>";
  // A few hundred kilobytes that would expand to gigabytes.
  std::string quadratic = "<!DOCTYPE Doc [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><Doc><Note>";
  // 30000 references to 100000 characters make 3000000000 characters. Nothing is nested here, so a
  // limit on nesting alone would not catch it.
  for (int i = 0; i < 30000; ++i) quadratic += "&a;";
  quadratic += "</Note></Doc>";
  // The last two documents are tiny and would expand to almost nothing: the declaration of an
  // entity is enough for refusal, whatever its size.
  const std::string documents[] = {
      laughs,
      quadratic,
      "<!DOCTYPE Doc [<!ENTITY e \"v\">]><Doc><Note>&e;&e;</Note></Doc>",
      "<!DOCTYPE Doc [<!ENTITY % p \"<!ELEMENT Doc ANY>\"> %p;]><Doc/>",
  };
  for (const std::string& d : documents) {
    TestElement fresh(testvocab::kDoc);
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(d.data()),
                           static_cast<uint32_t>(d.size()), "doc");
    EXPECT_EQ(fresh.parseBuffer(data, QRXString()), -1) << d.substr(0, 60);
    // Refusal comes before any content is delivered, so not even an empty Note is created.
    EXPECT_EQ(fresh.child(testvocab::kNote), nullptr);
  }
  // Other declarations and the predefined entities stay.
  EXPECT_EQ(parse("<!DOCTYPE Doc [<!ELEMENT Doc ANY>]><Doc><Note>&lt;&#65;</Note></Doc>"), 0);
  ASSERT_NE(child(testvocab::kNote), nullptr);
  EXPECT_EQ(child(testvocab::kNote)->text, u"<A");
}

TEST_F(ParserTest, nulBeforeTheEndOfTheTextIsRefused) {
  // One NUL at the very end is accepted, as when a caller counts the terminator: 7 bytes for the
  // six characters of the first text. A NUL with anything after it is refused, even when a
  // complete document follows.
  const struct {
    // The explicit lengths in the table are needed because a string built from the literal alone
    // would end at the first NUL.
    std::string text;
    short result;
  } cases[] = {
      {std::string("<Doc/>\0", 7), 0},
      {std::string("<Doc/>\0garbage", 14), -1},
      {std::string("<Doc/>\0<Doc/>", 13), -1},
      {std::string("<Doc><Note>a\0b</Note></Doc>", 27), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TestElement viaBuffer(testvocab::kDoc);
    const QRXDMemData data(reinterpret_cast<const unsigned char*>(c.text.data()),
                           static_cast<uint32_t>(c.text.size()), "doc");
    EXPECT_EQ(viaBuffer.parseBuffer(data, QRXString("UTF-8")), c.result);
    TestElement viaString(testvocab::kDoc);
    // Passing the length hands over the bytes behind the NUL too, so both entry points judge the
    // same input.
    EXPECT_EQ(viaString.parseString(QRXString(c.text.data(), static_cast<uint32_t>(c.text.size()))),
              c.result);
  }
}

// Runs out of memory on the text of its first child.
class Starved : public TestElement {
 public:
  Starved() : TestElement(testvocab::kDoc) {}
  void characters(const XMLCh*, const unsigned int) override { throw std::bad_alloc(); }
};

// Running out of memory is no parse result: it goes on to the entry point
// as the kernel's exception, and the parser is left ready for another parse.
TEST_F(ParserTest, shortageOfMemoryGoesOnToTheCaller) {
  Starved starved;
  // The text stands directly in Doc, so the root itself is current when the callback throws. The
  // std::bad_alloc leaves the entry point as a QRXMemoryException instead of becoming a -1.
  EXPECT_THROW(starved.parseString(QRXString("<Doc>text<Note/></Doc>")), QRXMemoryException);
  EXPECT_EQ(starved.parser().getCurrentElement(), &starved);
}

// --- protocol breaches, initialisation, trace ---------------------------------------

// Makes a child current without pushing it: its end tag closes nothing, so the
// parse ends with the child current.
class Unpushed : public TestElement {
 public:
  Unpushed() : TestElement(testvocab::kDoc) {}
  void startElement(const XMLCh* name, unsigned int length,
                    const XERCES_CPP_NAMESPACE::Attributes& attributes) override {
    // The first start tag is that of Doc, which only marks this element as entered; every later
    // one creates a child.
    if (!getFlags().isRecursiveCall()) {
      getFlags().setRecursiveCall();
      return;
    }
    // The list of children owns the new element, while the parser receives only a reference to it,
    // so the child has to be stored before it is made current.
    children.push_back(std::make_unique<TestElement>(testvocab::kNote, &openTreeInfrastructure(), this));
    parser().setEntryElement(*children.back());
    // The child is given the same start tag, just as if the parser had delivered it there
    // directly.
    children.back()->startElement(name, length, attributes);
  }
};

TEST_F(ParserTest, endingInsideAnotherElementAnswersOne) {
  Unpushed unpushed;
  // The XML is well formed, so this is not the -1 of a parse error: 1 reports that the parse ended
  // with a different element current than the one it started with.
  EXPECT_EQ(unpushed.parseString(QRXString("<Doc><Note/></Doc>")), 1);
  EXPECT_EQ(unpushed.parser().getCurrentElement(), &unpushed);
}

TEST_F(ParserTest, parserLibraryIsInitialisedOnce) {
  XkitInitializer& first = XkitInitializer::initialize();
  // Comparing addresses shows that a second call returns the existing object rather than building
  // another.
  EXPECT_EQ(&XkitInitializer::initialize(), &first);
  EXPECT_EQ(XkitInitializer::cvInit.get(), &first);
  QRXParser::assertXkitInitialization();
  EXPECT_EQ(XkitInitializer::cvInit.get(), &first);
}

TEST_F(ParserTest, parserLibraryTextsCanBeStreamed) {
  std::ostringstream out;
  const XMLCh* none = nullptr;
  // A null pointer adds nothing to the stream, just like an empty text, so callers need no check
  // before writing a text that may be absent.
  out << u"PMML 2.1" << none << u"";
  EXPECT_EQ(out.str(), "PMML 2.1");
}

class ParserTraceTest : public ParserTest {
 protected:
  // The order matters: a trace left open by earlier code is closed first, then the variables are
  // set, and only then is the instance asked for, so that it starts with these settings.
  void SetUp() override {
    ParserTest::SetUp();
    QRXTrace::exit();
    te.env.set("QRX_TRACEFILE", te.file("parse.log"));
    te.env.set("QRX_TRACELEVEL", "ALL");
    // Flushing lets the lines reach the file while the trace is still open, which texts depends on
    // because it reads before TearDown.
    QRXTrace::getInstance().setFlush(1);
  }
  void TearDown() override {
    // Closes the trace while te still exists, since members are destroyed only after TearDown has
    // run.
    QRXTrace::exit();
    ParserTest::TearDown();
  }
  // The texts of the trace lines, without their prefix.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const std::string& line : readLines(te.file("parse.log"))) {
      // The search takes the first match, which ends the prefix. Later ones belong to the text, as
      // in parseString() followed by dots, and are kept.
      const size_t end = line.find(") ");
      if (line.rfind("(DACC", 0) == 0 && end != std::string::npos) out.push_back(line.substr(end + 2));
    }
    return out;
  }
  TraceEnvironment te;
};

TEST_F(ParserTraceTest, parseStringTracesItsSteps) {
  EXPECT_EQ(parse("<Doc><Note>"), -1);
  // The error line stands between the call of the SAX parser and the closing line, so the closing
  // line appears for failed parses too.
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "QRXXMLElement::parseString() ...", "QRXParser::parseString()",
                         "xml=<Doc><Note>", "QRXParser: call SAX->parse()",
                         "QRXParser::parseString(..): PARSE ERROR!!!",
                         "QRXParser::parseString() done"}));
}

TEST_F(ParserTraceTest, parseBufferAndParseFileTraces) {
  const std::string bad = "<Doc>";
  // The five bytes are a start tag that is never closed, which produces the parse error line.
  root.parseBuffer(QRXDMemData(reinterpret_cast<const unsigned char*>(bad.data()), 5, "b"),
                   QRXString("UTF-8"));
  Unpushed unpushed;
  const std::string doc = "<Doc><Note/></Doc>";
  // This parse answers 1, and its trace line differs from that of a malformed text, so the two
  // outcomes can be told apart in the log.
  unpushed.parseBuffer(QRXDMemData(reinterpret_cast<const unsigned char*>(doc.data()),
                                   static_cast<uint32_t>(doc.size()), "b"),
                       QRXString("UTF-8"));
  root.parseFile(QRXString("/nonexistent/x.xml"));
  // The failed parseFile leaves no line from QRXParser: the file is reported as unreadable before
  // any parsing is traced.
  EXPECT_EQ(texts(), (std::vector<std::string>{
                         "QRXXMLElement::parseBuffer() ...", "QRXParser::parseBuffer()",
                         "QRXParser::parseUTF16BE(..): PARSE ERROR!",
                         "QRXXMLElement::parseBuffer() ...", "QRXParser::parseBuffer()",
                         "QRXParser::parseUTF16BE(..): end tag does not match start tag",
                         "QRXXMLElement::parseFile(/nonexistent/x.xml) ...",
                         "unable to open file /nonexistent/x.xml"}));
}

}  // namespace
