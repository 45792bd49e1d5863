// Parsing into a DOM document, its safety limits, and writing it back.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "QRXDXMLInputSource.h"
#include "test_dom_support.h"

using xercesc::DOMElement;

namespace {

// Each byte becomes one big-endian unit with a zero high byte, so the input is read as Latin-1:
// "A" gives 00 41 and "\x8E" gives U+008E. No byte order mark is put in front, so callers set
// ctx.utf16BE or add FE FF themselves.
std::string utf16be(const std::string& ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

// A private directory, removed with its files.
class DomTempDir {
 public:
  DomTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qrxdomXXXXXX";
    // mkdtemp overwrites the X's in place, so the pattern goes into a writable buffer instead of
    // being passed as a constant string.
    std::vector<char> buf(pattern.begin(), pattern.end());
    // Copying the string's range leaves out its terminator, which mkdtemp needs.
    buf.push_back('\0');
    mvPath = mkdtemp(buf.data());
  }
  // rmdir removes only an empty directory, so the files go first. A file put there by other means
  // than write() would keep the directory on disk.
  ~DomTempDir() {
    for (const std::string& f : mvFiles) std::remove(f.c_str());
    rmdir(mvPath.c_str());
  }
  // Returns the full path and remembers it for the destructor. Binary mode and the explicit size
  // keep zero bytes and line ends as given, which the tests on NULs and on file buffers rely on.
  std::string write(const std::string& name, const std::string& content) {
    const std::string path = mvPath + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    mvFiles.push_back(path);
    return path;
  }

 private:
  std::string mvPath;
  std::vector<std::string> mvFiles;
};

// Adds to the shared fixture a view of the document as text, so that tests can compare whole trees
// as strings.
class DomParse : public DomTest {
 protected:
  // The serialised document after its declaration line.
  std::string body(const QRXDOMDocument& d) {
    // The writer begins with a declaration line ended by CR LF, and the cut is made after the
    // first such pair. Later line ends do not matter, and output without the pair comes back
    // whole. The status check inside means that calling this on a document without a tree fails
    // the test.
    QRXString out;
    EXPECT_EQ(0, d.writeIntoString(out, *QRXString::getDefaultConverter()));
    const std::string s = str(out);
    const size_t eol = s.find("\r\n");
    return eol == std::string::npos ? s : s.substr(eol + 2);
  }
};

TEST_F(DomParse, encodingStringIsTheDeclarationsEncoding) {
  ASSERT_EQ(0, parse("<r/>", doc));
  EXPECT_EQ("", str(*doc.getEncodingStr()));
  // A declaration that names no encoding gives the same empty string as no declaration at all.
  ASSERT_EQ(0, parse("<?xml version=\"1.0\"?><r/>", doc));
  EXPECT_EQ("", str(*doc.getEncodingStr()));
  ASSERT_EQ(0, parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", doc));
  EXPECT_EQ("ISO-8859-1", str(*doc.getEncodingStr()));
}

TEST_F(DomParse, utf16BigEndianWithoutByteOrderMarkNeedsTheFlag) {
  const std::string text = utf16be("<PMML version=\"2.1\"><Header/></PMML>");
  // The text has no byte order mark, so this flag is what tells the parser how to read the units.
  ctx.utf16BE = 1;
  ASSERT_EQ(0, parse(text, doc));
  QRXString v;
  EXPECT_EQ(0, doc.getAttributeValue(doc.getDOMDocumentElement(), "version", v));
  EXPECT_EQ("2.1", str(v));
  // With a mark the flag still reads it.
  ASSERT_EQ(0, parse(std::string("\xFE\xFF", 2) + text, doc));
  EXPECT_EQ(0, doc.getAttributeValue(doc.getDOMDocumentElement(), "version", v));
}

// A stored (UTF-16BE) text without document type goes to the plain
// scanner, the same text in UTF-8 to the full one: tree, status and message
// agree, and a document type sends the stored text to the full scanner.
TEST_F(DomParse, storedTextsWithoutDocumentTypeParseAsAnyText) {
  // Well-formed and broken texts are mixed on purpose. Several only look as if they had a document
  // type, such as one inside a comment, one in lower case or one after the root, to test how the
  // choice of scanner is made.
  const char* const texts[] = {
      "<?xml version=\"1.0\"?><r a=\"1\" b=\"x&#10;y\tz\n w\"><s>t&amp;u&#x41;<![CDATA[<x>]]></s><!--c--><?pi d?><e/></r>",
      "<r xmlns:p=\"u\"><p:s p:k=\"v\">  </p:s>\n</r>",
      "<r><s></r>",
      "<r a=\"1\" a=\"2\"/>",
      "<r>&e;</r>",
      "<r><s a=\"<\"/></r>",
      "<r/><s/>",
      "<r>\n<s>",
      "<r>&#0;</r>",
      "<r>]]></r>",
      "<r><!-- a -- b --></r>",
      "<?xml version=\"1.1\"?><r>&#1;</r>",
      "<r/><!DOCTYPE r>",
      "<!doctype r><r/>",
      "<!--<!DOCTYPE r>--><r/>",
      "<!DOCTYPE r [<!ATTLIST r k CDATA \"v\">]><r/>",
  };
  for (const char* text : texts) {
    // Everything a caller can observe of one parse: status, message number, the four message
    // arguments and the written tree.
    struct Outcome {
      short rc;
      int32_t number;
      std::string args, tree;
    };
    auto outcome = [&](const std::string& t, int utf16) {
      // The context is shared by all runs, so the flag is set for each run and not only for the
      // stored one.
      ctx.utf16BE = utf16;
      // Without this, a parse that reports nothing would show the number and arguments of the run
      // before it.
      clearMessage();
      // A failed parse leaves an existing tree in its document, so a fresh document is needed to
      // keep an earlier tree out of this outcome.
      QRXDOMDocument d;
      Outcome o;
      o.rc = parse(t, d);
      o.number = lastNumber();
      o.args = arg(1) + "|" + arg(2) + "|" + arg(3) + "|" + arg(4);
      // Without a root the tree stays an empty string, so two failed parses compare equal here.
      if (d.getDOMDocumentElement() != nullptr) o.tree = body(d);
      return o;
    };
    const Outcome full = outcome(text, 0);
    const Outcome plain = outcome(utf16be(text), 1);
    // No expected result is written down for a text; the test only asks that both ways agree. The
    // text is streamed into the message because the loop covers many cases.
    EXPECT_EQ(full.rc, plain.rc) << text;
    EXPECT_EQ(full.number, plain.number) << text;
    EXPECT_EQ(full.args, plain.args) << text;
    EXPECT_EQ(full.tree, plain.tree) << text;
  }
  ctx.utf16BE = 1;
  // The value of k comes only from the default in the internal document type, so finding it shows
  // that the declarations were read from UTF-16BE text too.
  ASSERT_EQ(0, parse(utf16be("<!DOCTYPE r [<!ATTLIST r k CDATA \"v\">]><r/>"), doc));
  QRXString k;
  EXPECT_EQ(0, doc.getAttributeValue(doc.getDOMDocumentElement(), "k", k));
  EXPECT_EQ("v", str(k));
}

// A thread's parser that read an XML 1.1 declaration lends 1.1's rules to
// no document after it, stored or not: U+008E, a character of XML 1.0, is
// refused as such by 1.1, and U+0085, a character of 1.0, ends a line in
// 1.1 (the error after it is on line 1 of a 1.0 text).
TEST_F(DomParse, xml11DeclarationStaysWithItsDocument) {
  const std::string v11 = "<?xml version=\"1.1\"?>";
  // The order of the cases is part of the test: a 1.0 text follows each 1.1 text, so rules left
  // over from 1.1 would change its result.
  const struct {
    std::string text;  // Latin-1
    short rc;
    const char* line;  // of the error
  } cases[] = {
      {"<r>\x8E</r>", 0, ""},
      {v11 + "<r>\x8E</r>", -2, "1"},
      {"<r>\x8E</r>", 0, ""},
      {v11 + "<r/>", 0, ""},
      {"<r>\x8E</r>", 0, ""},
      {v11 + "<r/>", 0, ""},
      {"<r>\x85<s></r>", -2, "1"},
  };
  // Both passes run on one thread, so the UTF-16BE pass also starts after the 1.1 texts of the
  // UTF-8 pass.
  for (int utf16 : {0, 1}) {
    for (const auto& c : cases) {
      std::string text;
      if (utf16) {
        text = utf16be(c.text);
      } else {
        for (char ch : c.text) {
          // char may be signed. Without the cast "\x8E" could be negative, pass the test below
          // 0x80 and be copied as a lone byte, which is not valid UTF-8.
          const auto u = static_cast<unsigned char>(ch);
          if (u < 0x80) {
            text.push_back(ch);
          } else {
            // Two bytes are enough for the rest of Latin-1. For 0x8E the lead byte is 0xC0 | 2 =
            // 0xC2 and the second is 0x80 | 0x0E = 0x8E.
            text.push_back(static_cast<char>(0xC0 | (u >> 6)));
            text.push_back(static_cast<char>(0x80 | (u & 0x3F)));
          }
        }
      }
      ctx.utf16BE = utf16;
      clearMessage();
      EXPECT_EQ(c.rc, parse(text, doc)) << utf16 << " " << c.text;
      // The line argument is read only for cases that fail; for the others both sides are empty
      // strings.
      EXPECT_EQ(c.line, c.rc == 0 ? std::string() : arg(2)) << utf16 << " " << c.text;
    }
  }
}

TEST_F(DomParse, namedEncodingIsImposedOnTheText) {
  // The byte E9 alone is not valid UTF-8 and the text declares no encoding, so it can be read only
  // because the context names one. The value then comes back as the UTF-8 pair C3 A9.
  ctx.encodingName = "ISO-8859-1";
  ASSERT_EQ(0, parse("<r v=\"caf\xE9\"/>", doc));
  QRXString v;
  EXPECT_EQ(0, doc.getAttributeValue(doc.getDOMDocumentElement(), "v", v));
  EXPECT_EQ("caf\xC3\xA9", str(v));
}

TEST_F(DomParse, unclosedRootIsAFatalErrorWithItsPosition) {
  ASSERT_EQ(0, parse("<before/>", doc));
  // Held to show at the end that a failed parse leaves the document with the tree it had before.
  xercesc::DOMDocument* kept = doc.getDOMDocument();
  clearMessage();
  EXPECT_EQ(-2, parse("<PMML>\n<Header>", doc, 0, "model-7"));
  EXPECT_EQ(2497, lastNumber());
  EXPECT_EQ(QRX_SEV_ERROR, QRXMsg::worstExceptionCode());
  EXPECT_EQ("model-7", arg(1));
  EXPECT_EQ("2", arg(2));
  EXPECT_EQ("9", arg(3));
  EXPECT_NE(std::string::npos, arg(4).find("Header")) << arg(4);
  EXPECT_EQ(kept, doc.getDOMDocument());
}

TEST_F(DomParse, malformedTextsFail) {
  for (const char* text :
       {"", "not xml", "<a></b>", "<a x=\"1\" x=\"2\"/>", "<r/><r/>", "<r>&undefined;</r>"}) {
    // A fresh document for each text, so a null tree afterwards shows that the failing parse
    // stored nothing.
    QRXDOMDocument d;
    EXPECT_EQ(-2, parse(text, d)) << text;
    EXPECT_EQ(nullptr, d.getDOMDocument()) << text;
  }
}

TEST_F(DomParse, validationErrorsAreWarningsAndKeepTheTree) {
  clearMessage();
  // The last argument turns validation on. The child x breaks the EMPTY model of r, which gives
  // status 1 and a usable tree, unlike the -2 of a text that is not well-formed.
  EXPECT_EQ(1, parse("<!DOCTYPE r [<!ELEMENT r EMPTY>]><r><x/></r>", doc, 1));
  EXPECT_EQ(2497, lastNumber());
  EXPECT_EQ(QRX_SEV_WARNING, QRXMsg::worstExceptionCode());
  EXPECT_EQ("buf1", arg(1));
  ASSERT_NE(nullptr, doc.getDOMDocumentElement());
  // Without validation the same text is fine.
  EXPECT_EQ(0, parse("<!DOCTYPE r [<!ELEMENT r EMPTY>]><r><x/></r>", doc, 0));
}

// depth counts the innermost element: nested(3, true) is "<a><a><a/></a></a>". The innermost can
// be an empty tag or a pair of tags, and both count as one level, so each form can be tested at
// the limit.
std::string nested(int depth, bool emptyInnermost) {
  std::string s;
  for (int i = 0; i < depth - 1; ++i) s += "<a>";
  s += emptyInnermost ? "<a/>" : "<a></a>";
  for (int i = 0; i < depth - 1; ++i) s += "</a>";
  return s;
}

TEST_F(DomParse, nestingBeyondAThousandLevelsEndsTheParse) {
  // Exactly 1000 levels still parse in both forms; the loop below adds one level and expects the
  // parse to end.
  EXPECT_EQ(0, parse(nested(1000, false), doc));
  EXPECT_EQ(0, parse(nested(1000, true), doc));
  for (bool empty : {false, true}) {
    QRXDOMDocument d;
    clearMessage();
    EXPECT_EQ(-2, parse(nested(1001, empty), d)) << empty;
    EXPECT_EQ(2497, lastNumber());
    EXPECT_EQ("buf1", arg(1));
    EXPECT_EQ("1", arg(2));
    EXPECT_EQ(nullptr, d.getDOMDocument());
  }
}

TEST_F(DomParse, emptyElementsCountTowardsTheNestingLimit) {
  std::string empties;
  for (int i = 0; i < 2000; ++i) empties += "<e/>";
  // The root is level 1, so 999 levels below it reach 1000 and pass, while 1000 below it make 1001
  // and fail. The 2000 empty siblings must give their level back when they end, or the first text
  // would already be over the limit.
  EXPECT_EQ(0, parse("<r>" + empties + nested(999, false) + "</r>", doc));
  QRXDOMDocument d;
  EXPECT_EQ(-2, parse("<r>" + empties + nested(1000, false) + "</r>", d));
  EXPECT_EQ(nullptr, d.getDOMDocument());
}

TEST_F(DomParse, errorWithoutBufferIdNamesSystemIdZero) {
  QRXDOMDocument d;
  clearMessage();
  // Without an id the first message argument is "0", so it is never empty.
  EXPECT_EQ(-2, parse("<r>", d, 0, nullptr));
  EXPECT_EQ(2497, lastNumber());
  EXPECT_EQ("0", arg(1));
}

TEST_F(DomParse, nulBeforeTheEndOfTheTextIsRefused) {
  // The strings are built with explicit lengths, because a plain literal would end at its first
  // NUL. Zero units at the very end are accepted as padding; the same units with anything else
  // after them are refused.
  const struct {
    std::string text;
    int utf16BE;
    short status;
  } cases[] = {
      {std::string("<r/>\0", 5), 0, 0},
      {std::string("<r/>\0\0\0", 7), 0, 0},
      {std::string("<r/>\0garbage", 12), 0, -2},
      {std::string("<r/>\0<r/>", 9), 0, -2},
      {std::string("<r>a\0b</r>", 10), 0, -2},
      {utf16be("<r/>") + std::string("\0\0", 2), 1, 0},
      {utf16be("<r/>") + std::string("\0\0\0x", 4), 1, -2},
      {std::string("\xFE\xFF", 2) + utf16be("<r/>") + std::string("\0\0\0x", 4), 0, -2},
      // Zero bytes of two units side by side are no zero unit (U+4100 U+0041).
      {utf16be("<r>") + std::string("\x41\0\0\x41", 4) + utf16be("</r>"), 1, 0},
      {utf16be("<r>") + std::string("\x01\0\0\xE9\x41\0\0\x41", 8) + utf16be("</r>"), 1, 0},
      // A zero unit at each place of a four-unit step.
      {utf16be("<r>a") + std::string("\0\0", 2) + utf16be("b</r>"), 1, -2},
      {utf16be("<r>ab") + std::string("\0\0", 2) + utf16be("b</r>"), 1, -2},
      {utf16be("<r>abc") + std::string("\0\0", 2) + utf16be("b</r>"), 1, -2},
      {utf16be("<r>abcd") + std::string("\0\0", 2) + utf16be("b</r>"), 1, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ctx.utf16BE = c.utf16BE;
    QRXDOMDocument d;
    clearMessage();
    EXPECT_EQ(c.status, parse(c.text, d));
    // Only refused texts must leave no tree and a message; for the accepted ones the status is
    // enough.
    if (c.status < 0) {
      EXPECT_EQ(nullptr, d.getDOMDocument());
      EXPECT_EQ(2497, lastNumber());
      EXPECT_EQ("buf1", arg(1));
    }
  }
  // The last cases leave the flag at 1, and the next text is single-byte.
  ctx.utf16BE = 0;
  clearMessage();
  EXPECT_EQ(-2, parse(std::string("<r>\n<a/>\0</r>", 13), doc));
  EXPECT_EQ("2", arg(2));
  EXPECT_EQ("5", arg(3));
  ctx.utf16BE = 1;
  clearMessage();
  // "<a/>abcdefg" is 11 units, so the zero unit is at column 12. Columns count units and not
  // bytes.
  EXPECT_EQ(-2, parse(utf16be("<r>\n<a/>abcdefg") + std::string("\0\0", 2) + utf16be("</r>"), doc));
  EXPECT_EQ("2", arg(2));
  EXPECT_EQ("12", arg(3));
  ctx.utf16BE = 0;
}

// Long texts are scanned many units a step: a zero unit at any place of a
// step, and of the steps after it, is found where it is; zero bytes of two
// units side by side at any place are none.
TEST_F(DomParse, nulAnywhereInALongTextIsFound) {
  ctx.utf16BE = 1;
  // at is the zero-based index of the zero unit. It starts at 3 because "<r>" takes units 0 to 2,
  // and the padding on both sides keeps each refused text 105 units long wherever the zero unit
  // falls.
  for (size_t at = 3; at < 100; ++at) {
    SCOPED_TRACE(at);
    std::string text = utf16be("<r>" + std::string(at - 3, 'a'));
    text += std::string("\0\0", 2);
    text += utf16be(std::string(100 - at, 'b') + "</r>");
    clearMessage();
    EXPECT_EQ(-2, parse(text, doc));
    EXPECT_EQ("1", arg(2));
    // Columns start at 1: with at = 3 the zero unit follows "<r>" directly and is reported at
    // column 4.
    EXPECT_EQ(std::to_string(at + 1), arg(3));
    // U+0100 U+0041: a zero byte ends one unit and begins the next.
    std::string split = utf16be("<r>" + std::string(at - 3, 'a'));
    split += std::string("\x01\0\0\x41", 4);
    split += utf16be(std::string(100 - at, 'b') + "</r>");
    // The parse above was refused, so the accepted text gets a document of its own.
    QRXDOMDocument d;
    EXPECT_EQ(0, parse(split, d));
  }
  ctx.utf16BE = 0;
}

// --- safety -----------------------------------------------------------------------

class DomSafety : public DomParse {
 protected:
  // The external DTD carries the secret as a default attribute value. If it were loaded, the text
  // would appear in the tree of any r element, where expectNoSecret looks for it.
  void SetUp() override {
    DomParse::SetUp();
    secret = dir.write("secret.txt", "SECRET-CONTENT");
    dtd = dir.write("ext.dtd", "<!ATTLIST r leak CDATA \"SECRET-CONTENT\">");
  }
  // Whatever the outcome, nothing of the secret file is in the tree.
  void expectNoSecret(const QRXDOMDocument& d, const std::string& what) {
    // Without a tree nothing can have leaked, and body() would count the failed write as a test
    // failure.
    if (d.getDOMDocument() == nullptr) return;
    EXPECT_EQ(std::string::npos, body(d).find("SECRET")) << what;
  }
  // Being a member, the directory exists before SetUp writes into it and lasts until the test
  // object is destroyed, so the files are really there during every parse.
  DomTempDir dir;
  std::string secret;
  std::string dtd;
};

TEST_F(DomSafety, externalEntitiesAreNotRead) {
  // The secret is named by URL, by plain path and through a parameter entity used inside the
  // document type. All are refused, with and without validation.
  const std::string texts[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>a&x;b</r>",
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]><r>a&x;b</r>",
      "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><r/>",
  };
  for (const std::string& text : texts) {
    for (int validate : {0, 1}) {
      QRXDOMDocument d;
      EXPECT_EQ(-2, parse(text, d, validate)) << text;
      expectNoSecret(d, text);
    }
  }
}

TEST_F(DomSafety, externalDtdIsNotLoaded) {
  const std::string text = "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r/>";
  ASSERT_EQ(0, parse(text, doc, 0));
  QRXString leak;
  // Without validation the parse succeeds, but the attribute that only the DTD defines is missing,
  // so asking for it gives -2.
  EXPECT_EQ(-2, doc.getAttributeValue(doc.getDOMDocumentElement(), "leak", leak));
  expectNoSecret(doc, text);
  // Validation would need it: the parse fails instead of reading it.
  QRXDOMDocument d;
  EXPECT_EQ(-2, parse(text, d, 1));
}

// A reference to an entity only the unread DTD could declare is dropped.
TEST_F(DomSafety, entitiesOfAnUnreadDtdDrop) {
  const std::string text = "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r>a&leak;b</r>";
  ASSERT_EQ(0, parse(text, doc, 0));
  // The written text starts with the document type, so the search first finds the root tag. The
  // two characters after it must be "ab": the reference between them leaves nothing behind.
  EXPECT_EQ("ab", body(doc).substr(body(doc).find("<r>") + 3, 2)) << body(doc);
  expectNoSecret(doc, text);
}

TEST_F(DomSafety, billionLaughsFailsOnItsFirstDeclaration) {
  clearMessage();
  // The message speaks of entity declarations, so the parse ends at the declaration and not while
  // references are being expanded.
  EXPECT_EQ(-2, parse(readFile(dataFile("billion_laughs.xml")), doc));
  EXPECT_EQ(2497, lastNumber());
  EXPECT_EQ("3", arg(2));
  EXPECT_NE(std::string::npos, arg(4).find("entity declarations")) << arg(4);
}

// A document of a few hundred kilobytes that would expand to gigabytes.
std::string quadraticBlowup() {
  // One entity of 100,000 characters referenced 30,000 times would be 3,000,000,000 characters,
  // although the text itself is only about 190,000.
  std::string text = "<!DOCTYPE r [<!ENTITY a \"" + std::string(100000, 'x') + "\">]><r>";
  for (int i = 0; i < 30000; ++i) text += "&a;";
  return text + "</r>";
}

TEST_F(DomSafety, entityDeclarationsAreRefused) {
  // A harmless short entity is refused just like the huge one, so the rule rests on the
  // declaration and not on the size of what it expands to.
  const std::string texts[] = {
      "<!DOCTYPE r [<!ENTITY e \"hello\">]><r a=\"&e;\">&e;</r>",
      "<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT r ANY>\"> %p;]><r/>",
      quadraticBlowup(),
  };
  for (const std::string& text : texts) {
    QRXDOMDocument d;
    clearMessage();
    // Only the start of the text is shown on failure, because the last one is very long.
    EXPECT_EQ(-2, parse(text, d)) << text.substr(0, 60);
    EXPECT_EQ(nullptr, d.getDOMDocument());
    EXPECT_EQ(2497, lastNumber());
    EXPECT_EQ("buf1", arg(1));
  }
  // Other declarations and the predefined entities stay.
  ASSERT_EQ(0, parse("<!DOCTYPE r [<!ELEMENT r ANY>]><r a=\"&lt;&#65;\"/>", doc));
  QRXString a;
  EXPECT_EQ(0, doc.getAttributeValue(doc.getDOMDocumentElement(), "a", a));
  EXPECT_EQ("<A", str(a));
}

// --- writing --------------------------------------------------------------------

struct WriteCase {
  const char* in;
  const char* out;
};

TEST_F(DomParse, writtenNodesTakeTheirOwnForms) {
  // The pairs fix the escaping rules. A double quote is escaped in attribute values but not in
  // text, an apostrophe stays as it is, and ">" is escaped only where it would complete "]]>".
  // Elements without content become empty tags, and a document type is followed by a lone CR.
  const WriteCase cases[] = {
      {"<r><e></e></r>", "<r><e/></r>"},
      {"<r>a&lt;b</r>", "<r>a&lt;b</r>"},
      {"<r a=\"x&quot;y\" b=\"2\"/>", "<r a=\"x&quot;y\" b=\"2\"/>"},
      {"<r a=\"&lt;&amp;&gt;'\"/>", "<r a=\"&lt;&amp;>'\"/>"},
      {"<r>x &gt; y &amp; z \"q\"</r>", "<r>x > y &amp; z \"q\"</r>"},
      {"<r>]]&gt;</r>", "<r>]]&gt;</r>"},
      {"<r><![CDATA[<raw> & ]]><!--c--><?pi some data?><?bare?></r>",
       "<r><![CDATA[<raw> & ]]><!--c--><?pi some data?><?bare?></r>"},
      {"<r>\n  <c/>\n</r>", "<r>\n  <c/>\n</r>"},
      {"<r>caf\xC3\xA9 \xE2\x82\xAC</r>", "<r>caf\xC3\xA9 \xE2\x82\xAC</r>"},
      {"<!DOCTYPE r PUBLIC \"pub\" \"sys.dtd\"><r/>",
       "<!DOCTYPE r PUBLIC \"pub\" \"sys.dtd\">\r<r/>"},
      {"<!DOCTYPE r SYSTEM \"sys.dtd\"><r/>", "<!DOCTYPE r SYSTEM \"sys.dtd\">\r<r/>"},
      {"<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", "<!DOCTYPE r[<!ELEMENT r ANY>]>\r<r/>"},
  };
  for (const WriteCase& c : cases) {
    ASSERT_EQ(0, parse(c.in, doc)) << c.in;
    const std::string out = body(doc);
    EXPECT_EQ(c.out, out) << c.in;
    // What is written parses again to the same text.
    QRXDOMDocument again;
    // The body has lost its declaration, so this parse reads it by the default, UTF-8, which is
    // also how it was written.
    EXPECT_EQ(0, parse(out, again)) << out;
    EXPECT_EQ(out, body(again)) << out;
  }
}

TEST_F(DomParse, deepTreeIsWrittenWithoutRecursion) {
  // Parsing refuses more than 1000 levels, so a tree this deep has to be built through DOM calls.
  // A writer that called itself once per level would need 200,000 stack frames.
  const int depth = 200000;
  ASSERT_EQ(0, parse("<r/>", doc));
  // Built from the innermost element out: appending under a deep parent
  // would walk its ancestors every time.
  xercesc::DOMDocument* tree = doc.getDOMDocument();
  DOMElement* chain = tree->createElement(u"e");
  // Starting at 1 counts the innermost element already made, so the chain has exactly depth
  // elements. The expected text matches: 199,999 start tags, one empty tag and 199,999 end tags.
  for (int i = 1; i < depth; ++i) {
    DOMElement* outer = tree->createElement(u"e");
    outer->appendChild(chain);
    chain = outer;
  }
  doc.getDOMDocumentElement()->appendChild(chain);
  std::string expected = "<r>";
  for (int i = 1; i < depth; ++i) expected += "<e>";
  expected += "<e/>";
  for (int i = 1; i < depth; ++i) expected += "</e>";
  expected += "</r>";
  // Compared as a boolean so that a failure does not print two strings of about 1.4 million
  // characters each.
  EXPECT_TRUE(body(doc) == expected);
}

TEST_F(DomParse, writeIntoStringStartsWithTheDeclarationAndCrLf) {
  ASSERT_EQ(0, parse(readFile(dataFile("model.xml")), doc));
  // The old content shows that writing replaces the string and does not append to it.
  QRXString out("old");
  EXPECT_EQ(0, doc.writeIntoString(out, *QRXString::getDefaultConverter()));
  const std::string s = str(out);
  const std::string start =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PMML version=\"2.1\">\n  <Header";
  EXPECT_EQ(start, s.substr(0, start.size()));
  // Nothing follows the root's end tag, not even a line end. The 7 is the length of "</PMML>".
  EXPECT_EQ("</PMML>", s.substr(s.size() - 7));
}

TEST_F(DomParse, charactersTheEncodingLacksBecomeReferences) {
  ASSERT_EQ(0, parse("<r a=\"\xE2\x82\xAC\">caf\xC3\xA9 \xE2\x82\xAC</r>", doc));
  // ISO-8859-1 has the accented e, written as the single byte E9, but not the euro sign, which
  // becomes &#x20AC; in text and in attribute values alike.
  UConverter* latin1 = QRXString::createConverter("ISO-8859-1");
  ASSERT_NE(nullptr, latin1);
  QRXString out;
  EXPECT_EQ(0, doc.writeIntoString(out, *latin1));
  const std::string s = str(out);
  // The declaration carries the name the converter reports, so the expected line is built from it
  // and not from the name asked for above.
  const std::string name = str(QRXString::getConverterName(latin1));
  EXPECT_EQ("<?xml version=\"1.0\" encoding=\"" + name + "\"?>\r\n", s.substr(0, s.find('\n') + 1));
  EXPECT_NE(std::string::npos, s.find("<r a=\"&#x20AC;\">caf\xE9 &#x20AC;</r>")) << s;
  // The test owns the converter it created and gives it back here.
  QRXString::deleteConverter(latin1);
}

TEST_F(DomParse, documentWithoutTreeWritesNothing) {
  QRXDOMDocument empty;
  QRXString out("old");
  EXPECT_EQ(-2, empty.writeIntoString(out, *QRXString::getDefaultConverter()));
  // The target is emptied even though the call fails, so no old content can be taken for the
  // document.
  EXPECT_EQ("", str(out));
}

TEST_F(DomParse, saveAsUTF16BEKeepsEveryByte) {
  const std::string text = "<r a=\"1\">x</r>";
  const QRXDMemData in(reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<uint32_t>(text.size()), "in-id");
  QRXDMemData out;
  QRXDOMDocument outDoc;
  ASSERT_EQ(0, QRXDOMDocument::saveAsUTF16BE(in, 0, &ctx, out, outDoc));
  const std::string expected =
      utf16be("<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>\r\n<r a=\"1\">x</r>");
  // length counts bytes, two for each character, like the size of the expected string.
  ASSERT_EQ(expected.size(), out.length);
  // Half of these bytes are zero, so the string must be built with its length.
  EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(out.data), out.length));
  EXPECT_STREQ("in-id", out.bufferId);
  ASSERT_NE(nullptr, outDoc.getDOMDocumentElement());

  // The saved bytes start without a byte order mark, so the flag is set before they are read back.
  ctx.utf16BE = 1;
  QRXDOMDocument again;
  EXPECT_EQ(0, QRXDOMDocument::parseDocument(out, 0, &ctx, again));
  EXPECT_EQ("<r a=\"1\">x</r>", body(again));
  // The caller owns the saved bytes, allocated as an array, and frees them after their last use.
  delete[] out.data;
}

TEST_F(DomParse, saveAsUTF16BEOfABrokenTextChangesNothing) {
  const std::string text = "<r><open></r>";
  const QRXDMemData in(reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<uint32_t>(text.size()), "in-id");
  QRXDMemData out;
  QRXDOMDocument outDoc;
  EXPECT_EQ(-2, QRXDOMDocument::saveAsUTF16BE(in, 0, &ctx, out, outDoc));
  // Both outputs stay as they were constructed, so after a failure there is nothing for the caller
  // to free.
  EXPECT_EQ(nullptr, out.data);
  EXPECT_EQ(0u, out.length);
  EXPECT_EQ(nullptr, outDoc.getDOMDocument());
}

TEST_F(DomParse, newDocumentHasOneRootAndTheConvertersName) {
  // Without a context the document takes the default converter and its name, UTF-8; with one, the
  // encoding named in the context is used, as the second document below shows.
  ASSERT_EQ(0, QRXDOMDocument::newDocument("PMML", nullptr, doc));
  EXPECT_EQ("UTF-8", str(*doc.getEncodingStr()));
  EXPECT_EQ(QRXString::getDefaultConverter(), doc.getLangContext().converter);
  EXPECT_TRUE(doc.elementHasTagName(doc.getDOMDocumentElement(), "PMML"));
  EXPECT_EQ("<PMML/>", body(doc));

  ctx.encodingName = "ISO-8859-1";
  QRXDOMDocument other;
  ASSERT_EQ(0, QRXDOMDocument::newDocument("DataMining", &ctx, other));
  EXPECT_EQ("ISO-8859-1", str(*other.getEncodingStr()));

  clearMessage();
  // Copying a document shares its tree. The pointers compared below are equal only if the copy
  // made no tree of its own and the failed call left doc alone.
  QRXDOMDocument kept = doc;
  // A space is not allowed in an element name, so the root cannot be created.
  EXPECT_EQ(-2, QRXDOMDocument::newDocument("no name", nullptr, doc));
  EXPECT_EQ(2497, lastNumber());
  EXPECT_EQ(kept.getDOMDocument(), doc.getDOMDocument());
}

// --- helpers around the document --------------------------------------------------

TEST_F(DomParse, checkSectionIsTheCdataTextAfterAtMostOneNode) {
  // In the second case the white space before the CDATA section is a text node, the one node that
  // may be passed over. A missing section and an empty one both give null.
  const struct {
    const char* xml;
    const char* text;  // null: none
  } cases[] = {
      {"<PMML><X-QRXCheckSection><![CDATA[1 2 3]]></X-QRXCheckSection></PMML>", "1 2 3"},
      {"<PMML><X-QRXCheckSection>\n      <![CDATA[a\nb]]>\n</X-QRXCheckSection></PMML>", "a\nb"},
      {"<PMML><X-QRXCheckSection/></PMML>", nullptr},
      {"<PMML><Other><![CDATA[x]]></Other></PMML>", nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(0, parse(c.xml, doc)) << c.xml;
    char* text = getnewV6Section(doc);
    if (c.text == nullptr) {
      EXPECT_EQ(nullptr, text) << c.xml;
    } else {
      ASSERT_NE(nullptr, text) << c.xml;
      EXPECT_STREQ(c.text, text) << c.xml;
    }
    // The text is a new array owned by the caller. For the cases without a section this deletes
    // null, which does nothing.
    delete[] text;
  }
}

TEST_F(DomParse, fileToBufferAppendsOneNul) {
  DomTempDir dir;
  // Five bytes with a NUL among them: the reported length is 6 because it includes the added
  // terminator, and the inner NUL does not end the content.
  const std::string path = dir.write("f.txt", std::string("ab\0c\n", 5));
  int length = -1;
  char* buf = qrxTestFileToBuffer(path.c_str(), &length);
  ASSERT_NE(nullptr, buf);
  EXPECT_EQ(6, length);
  EXPECT_EQ(std::string("ab\0c\n\0", 6), std::string(buf, 6));
  delete[] buf;

  const std::string empty = dir.write("empty.txt", "");
  for (const std::string& p : {empty, path + ".missing"}) {
    // Set before each call to show that the length is written as 0 even when no buffer is
    // returned. An empty file and a missing one give the same answer.
    length = -1;
    EXPECT_EQ(nullptr, qrxTestFileToBuffer(p.c_str(), &length)) << p;
    EXPECT_EQ(0, length) << p;
  }
}

TEST_F(DomParse, fileInputSourceStreamsTheFileUnchanged) {
  ASSERT_EQ(0, parse("<r/>", doc));  // the library is initialised from here on
  const std::string path = dataFile("model.xml");
  const std::string expected = readFile(path);
  QRXDXMLInputSource source(path.c_str());
  char* id = xercesc::XMLString::transcode(source.getSystemId());
  EXPECT_EQ(path, id);
  // transcode allocates the string, so it goes back through the library's own release.
  xercesc::XMLString::release(&id);
  xercesc::BinInputStream* stream = source.makeStream();
  ASSERT_NE(nullptr, stream);
  std::string got;
  // Smaller than most files, so a longer file has to arrive complete over several reads.
  XMLByte buf[100];
  // readBytes returns 0 at the end of the stream, which ends the loop.
  for (XMLSize_t n; (n = stream->readBytes(buf, sizeof buf)) > 0;)
    got.append(reinterpret_cast<char*>(buf), n);
  EXPECT_EQ(expected, got);
  EXPECT_EQ(expected.size(), stream->curPos());
  // makeStream hands the stream over to the caller.
  delete stream;
  QRXDXMLInputSource missing((path + ".missing").c_str());
  // A file that cannot be opened gives a null stream and no exception.
  EXPECT_EQ(nullptr, missing.makeStream());
}

// Where two trees differ, as a path of node names; "" when they are alike in
// every node, attribute and link a reader or an edit follows.
std::string treeDifference(const xercesc::DOMNode* a, const xercesc::DOMNode* b, const std::string& path) {
  // Characters are narrowed to one byte and null counts as empty, so the comparison is exact only
  // for texts within Latin-1. The texts compared here are ASCII.
  const auto text = [](const XMLCh* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s) out += static_cast<char>(*s);
    return out;
  };
  const std::string here = path + "/" + text(a->getNodeName());
  if (a->getNodeType() != b->getNodeType() || text(a->getNodeName()) != text(b->getNodeName()) ||
      text(a->getNodeValue()) != text(b->getNodeValue()))
    return here + " (node)";
  const xercesc::DOMNamedNodeMap* aa = a->getAttributes();
  const xercesc::DOMNamedNodeMap* ba = b->getAttributes();
  if ((aa == nullptr) != (ba == nullptr)) return here + " (attributes)";
  // Running to the larger length makes an extra attribute on either side show up, as item()
  // returns null past the end. Attributes are compared by position, so their order in the map
  // matters too.
  for (XMLSize_t i = 0; aa != nullptr && i < std::max(aa->getLength(), ba->getLength()); ++i) {
    const auto* x = static_cast<const xercesc::DOMAttr*>(aa->item(i));
    const auto* y = static_cast<const xercesc::DOMAttr*>(ba->item(i));
    if (x == nullptr || y == nullptr || text(x->getName()) != text(y->getName()) ||
        text(x->getValue()) != text(y->getValue()) || x->getSpecified() != y->getSpecified() ||
        x->getOwnerElement() != a || y->getOwnerElement() != b ||
        (x->getFirstChild() == nullptr) != (y->getFirstChild() == nullptr) ||
        (x->getFirstChild() != nullptr && (x->getFirstChild()->getParentNode() != x ||
                                           x->getFirstChild()->getNextSibling() != nullptr)))
      return here + " (attribute " + std::to_string(i) + ")";
  }
  const xercesc::DOMNode* x = a->getFirstChild();
  const xercesc::DOMNode* y = b->getFirstChild();
  const xercesc::DOMNode* before = nullptr;
  for (; x != nullptr && y != nullptr; before = x, x = x->getNextSibling(), y = y->getNextSibling()) {
    if (x->getParentNode() != a || x->getPreviousSibling() != before || y->getParentNode() != b)
      return here + " (links)";
    // The first difference found ends the walk, and its path names the place, for example
    // "/#document/PMML/Header (attribute 1)".
    const std::string below = treeDifference(x, y, here);
    if (!below.empty()) return below;
  }
  // The loop stops at the end of the shorter list, so a node left on either side means that the
  // numbers of children differ.
  if (x != nullptr || y != nullptr || a->getLastChild() != before ||
      a->getChildNodes()->getLength() != b->getChildNodes()->getLength())
    return here + " (children)";
  return "";
}

// The elements of a parse are linked, and their ends followed, by the
// document's own code; the tree is the library's in every node and link,
// also when it is changed afterwards.
TEST_F(DomParse, parsedTreeIsTheLibrarysTreeAlsoAfterEdits) {
  // The text holds each kind of node the comparison should meet, and one Defaulted element takes
  // its attribute from the document type while the other gives its own, so the specified flag is
  // compared both ways.
  const std::string text =
      "<?xml version=\"1.0\"?><!DOCTYPE PMML [<!ATTLIST Defaulted kind CDATA \"fixed\">]>"
      "<PMML version=\"2.1\"><!--c--><Header a=\"\" b=\"x&amp;y&#65;\" c=\"3\"/>t1<?pi d?>"
      "<DataDictionary><DataField name=\"f\"><Value value=\"v\"/><Value value=\"w\"/></DataField>"
      "<![CDATA[<z>]]><DataField name=\"g\"/>tail</DataDictionary><Defaulted/><Defaulted kind=\"own\" x=\"1\"/>"
      "<?pi2?><E><F><G h=\"i\">deep</G></F></E><!--d--><Last/></PMML>\n<!--after-->\n";
  ASSERT_EQ(0, parse(text, doc));
  // The plain library parser gives the reference tree. It is created after the parse above because
  // that call initialises the library, and it must outlive every use of the tree, which it owns.
  xercesc::XercesDOMParser plain;
  plain.setLoadExternalDTD(false);
  // The last argument leaves the bytes with text, which therefore has to live until the parse is
  // done.
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "plain", false);
  plain.parse(source);
  xercesc::DOMDocument* library = plain.getDocument();
  ASSERT_NE(nullptr, library);
  EXPECT_EQ("", treeDifference(library, doc.getDOMDocument(), ""));
  EXPECT_TRUE(library->getDocumentElement()->isEqualNode(doc.getDOMDocumentElement()));
  EXPECT_EQ(library->getElementsByTagName(u"Value")->getLength(),
            doc.getDOMDocument()->getElementsByTagName(u"Value")->getLength());

  // The same edits on both trees.
  for (xercesc::DOMDocument* d : {library, doc.getDOMDocument()}) {
    xercesc::DOMElement* root = d->getDocumentElement();
    xercesc::DOMNode* dictionary = d->getElementsByTagName(u"DataDictionary")->item(0);
    // The children are DataField f, the CDATA section, DataField g and "tail". The second goes
    // first, then the first, so the lists are relinked in the middle and at the front; the result
    // is Inserted, DataField g, "tail", Appended.
    dictionary->removeChild(dictionary->getFirstChild()->getNextSibling());
    dictionary->removeChild(dictionary->getFirstChild());
    dictionary->insertBefore(d->createElement(u"Inserted"), dictionary->getFirstChild());
    dictionary->appendChild(d->createElement(u"Appended"));
    // The last child is taken off and another added, which works only if the parent's link to its
    // last child is right after the parse.
    root->removeChild(root->getLastChild());
    root->appendChild(d->createTextNode(u"end"));
    auto* header = static_cast<xercesc::DOMElement*>(d->getElementsByTagName(u"Header")->item(0));
    header->removeAttribute(u"a");
    header->setAttribute(u"b", u"new");
    // With a removed, b is item 0 and c is item 1, so this changes c through its attribute node
    // and not through the element.
    static_cast<xercesc::DOMAttr*>(header->getAttributes()->item(1))->setValue(u"three");
  }
  EXPECT_EQ("", treeDifference(library, doc.getDOMDocument(), ""));
}

// The root, linked by the parse itself, and attributes given out of the
// order of their names: the library's tree in every node, in its document
// element, and after a second element is refused as the library refuses it.
TEST_F(DomParse, parsedRootsAndAttributeOrdersAreTheLibrarys) {
  // Attributes are given against the order of their names, while the comparison goes by position,
  // so they must end up in the same order as in the library's own map.
  const char* const texts[] = {
      "<r/>",
      "<r z=\"1\" m=\"2\" a=\"3\"/>",
      "<!--c--><?pi x?><r b=\"\" a=\"&lt;\"><s y=\"1\" x=\"2\"><t c=\"3\" b=\"2\" a=\"1\"/></s>t</r><!--d-->",
      "<!DOCTYPE r [<!ATTLIST s k CDATA \"v\">]><r q=\"1\" p=\"2\"><s/><s k=\"w\" j=\"0\"/></r>",
  };
  for (const char* text : texts) {
    const std::string t(text);
    ASSERT_EQ(0, parse(t, doc)) << t;
    xercesc::XercesDOMParser plain;
    plain.setLoadExternalDTD(false);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(t.data()), t.size(), "plain", false);
    plain.parse(source);
    xercesc::DOMDocument* library = plain.getDocument();
    ASSERT_NE(nullptr, library) << t;
    EXPECT_EQ("", treeDifference(library, doc.getDOMDocument(), "")) << t;
    xercesc::DOMElement* root = doc.getDOMDocument()->getDocumentElement();
    ASSERT_NE(nullptr, root) << t;
    EXPECT_TRUE(library->getDocumentElement()->isEqualNode(root)) << t;
    // A document has one element: a second is refused, as the library's is.
    EXPECT_THROW(doc.getDOMDocument()->appendChild(doc.getDOMDocument()->createElement(u"second")),
                 xercesc::DOMException)
        << t;
  }
}

TEST_F(DomParse, threadsParseConcurrently) {
  const std::string text = readFile(dataFile("model.xml"));
  // One slot for each thread, allocated before any starts, so the threads write to separate
  // elements without a lock.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop variable changes while the threads run; text is
    // shared but only read.
    threads.emplace_back([&text, &failures, t] {
      // Context and documents belong to the thread, so nothing the test passes to a parse is
      // changed by two threads.
      QRXLangContext context;
      for (int i = 0; i < 25; ++i) {
        const QRXDMemData data(reinterpret_cast<const unsigned char*>(text.data()),
                               static_cast<uint32_t>(text.size()), "t");
        QRXDOMDocument d;
        QRXArray<double>* values = nullptr;
        // The array is read only if the parse succeeded, as the second call is skipped otherwise.
        // values then stays null and the delete below does nothing.
        if (QRXDOMDocument::parseDocument(data, 0, &context, d) != 0 ||
            d.getContentArray(d.getUniqueElementByTagName("Array"), values, 0.0) != 0) {
          ++failures[t];
        }
        delete values;
      }
    });
  }
  // All threads must end before the counts are read, and before text and failures, which they hold
  // by reference, go out of scope.
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(0, failures[t]) << "thread " << t;
}

}  // namespace
