/*
 * Drives the XML writer call by call and compares the exact bytes it leaves in a string stream.
 * Many tests hand their calls to written(), which destroys the writer before it reads the stream,
 * because the end of the last element may be owed until then. Others hold the writer themselves,
 * to look at the stream between calls or to replace its locale or buffer. parsedText() sends a
 * document back through the SAX parser where the content matters as well as the bytes. The fixture
 * sets the thread's default converter to UTF-8 before each test, and both the XML declaration and
 * that conversion depend on it.
 */
#include <cerrno>
#include <functional>
#include <new>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXString.h"
#include "QRXUXMLostream.h"
#include "test_sax_support.h"

namespace {

using XMLostreamTest = SaxTest;

// What a writer with the given step leaves in its stream once destroyed.
std::string written(int step, const std::function<void(QRXUXMLostream&)>& calls) {
  // Declared outside the block, so that it outlives the writer and can be read after the
  // destructor has run.
  std::ostringstream out;
  {
    QRXUXMLostream xml(out, step);
    calls(xml);
  }
  return out.str();
}

// The text content of a document, or "<not well formed>".
std::string parsedText(const std::string& doc) {
  struct Collector : xercesc::DefaultHandler {
    std::u16string text;
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
      // Appends, because the parser may deliver one text in several calls, as it does for
      // adjoining CDATA sections.
      text.append(chars, length);
    }
  } collector;
  if (!saxParse(collector, doc)) return "<not well formed>";
  // Converts from UTF-16 with the default converter. The bytes are copied into the returned string
  // before the temporary QRXString is gone.
  return QRXString(QRXUTF16ptr(collector.text.c_str())).c_str();
}

// One document with each kind of content: attributes, plain text, children, a CDATA section and an
// element with nothing in it. Each endElem has to name the innermost open element.
void workedLayout(QRXUXMLostream& x) {
  x.writeXMLdecl();
  x.startElem("PMML");
  x.writeAttr("version", "2.1", 1);
  x.startElem("Header");
  x.writeAttr("description", "a<b", 1);
  x.endElem("Header");
  x.startElem("Value");
  x.writePCDATA("x&y", 1);
  x.endElem("Value");
  x.startElem("Extension");
  x.startElem("X");
  x.startCDATAsect();
  x.ostrm() << "raw";
  x.endCDATAsect();
  x.endElem("X");
  x.endElem("Extension");
  x.startElem("Empty");
  x.endElem("Empty");
  x.endElem("PMML");
}

TEST_F(XMLostreamTest, workedLayoutForEachIndentStep) {
  // A positive step is the number of blanks for each level, 0 keeps the line breaks without
  // blanks, and a negative step writes neither. With step 2 the CDATA section is at level 3 and so
  // stands 6 blanks in. Its end tag follows on the same line.
  const struct {
    int step;
    const char* text;
  } cases[] = {
      {2,
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
       "<PMML version=\"2.1\">\n"
       "  <Header description=\"a&lt;b\"/>\n"
       "  <Value>x&amp;y</Value>\n"
       "  <Extension>\n"
       "    <X>\n"
       "      <![CDATA[raw]]></X>\n"
       "  </Extension>\n"
       "  <Empty/>\n"
       "</PMML>\n"},
      {0,
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
       "<PMML version=\"2.1\">\n"
       "<Header description=\"a&lt;b\"/>\n"
       "<Value>x&amp;y</Value>\n"
       "<Extension>\n"
       "<X>\n"
       "<![CDATA[raw]]></X>\n"
       "</Extension>\n"
       "<Empty/>\n"
       "</PMML>\n"},
      {-1,
       "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"
       "<PMML version=\"2.1\"><Header description=\"a&lt;b\"/><Value>x&amp;y</Value>"
       "<Extension><X><![CDATA[raw]]></X></Extension><Empty/></PMML>"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.step, workedLayout), c.text) << c.step;
}

TEST_F(XMLostreamTest, declarationNamesTheThreadsDefaultConverter) {
  // Changes the default of the whole thread; SetUp() puts UTF-8 back before the next test of this
  // fixture.
  ASSERT_EQ(QRXString::setDefaultConverter("ISO-8859-1"), 0);
  // Asks for the converter's own name, which need not be spelled like the name it was set by.
  const std::string name =
      QRXString::getConverterName(QRXString::getDefaultConverter()).c_str();
  EXPECT_EQ(written(-1, [](QRXUXMLostream& x) { x.writeXMLdecl(); }),
            "<?xml version=\"1.0\" encoding=\"" + name + "\" ?>");
}

TEST_F(XMLostreamTest, closingOfAnEmptyOutermostElementIsOwedUntilTheStreamIsAsked) {
  for (int step : {2, -1}) {
    const std::string closed = step < 0 ? "<A/>" : "<A/>\n";
    std::ostringstream out;
    {
      QRXUXMLostream xml(out, step);
      xml.startElem("A");
      xml.endElem("A");
      // After endElem the start tag is still open in the stream; the "/>" is held back.
      EXPECT_EQ(out.str(), "<A");
      // Asking for the stream settles what is owed, since the caller may write to it directly and
      // must not land inside a tag.
      xml.ostrm();
      EXPECT_EQ(out.str(), closed);
    }
    // The destructor must not close the element a second time.
    EXPECT_EQ(out.str(), closed);

    std::ostringstream byDestructor;
    {
      QRXUXMLostream xml(byDestructor, step);
      xml.startElem("A");
      xml.endElem("A");
      EXPECT_EQ(byDestructor.str(), "<A");
    }
    EXPECT_EQ(byDestructor.str(), closed);
  }
}

TEST_F(XMLostreamTest, elementWithTextEndsOnItsLineAtOnce) {
  std::ostringstream out;
  QRXUXMLostream xml(out, 2);
  xml.startElem("A");
  xml.writePCDATA(static_cast<int32_t>(1));
  xml.endElem("A");
  // Checked while the writer still lives: the text has already closed the start tag, so endElem
  // can write the whole end tag and owes nothing.
  EXPECT_EQ(out.str(), "<A>1</A>\n");
}

// The double quote is escaped in attributes only, as it is what delimits them; ">" and "'" stay as
// they are in both places. With escape 0 the caller's text goes out as given, even where that
// leaves the document not well formed.
TEST_F(XMLostreamTest, escapingOfAttributesAndCharacterData) {
  const char* text = "\"&<>'";
  const struct {
    bool attribute;
    int escape;
    const char* expected;
  } cases[] = {
      {true, 1, "<E a=\"&quot;&amp;&lt;>'\"/>"},
      {true, 0, "<E a=\"\"&<>'\"/>"},
      {false, 1, "<E>\"&amp;&lt;>'</E>"},
      {false, 0, "<E>\"&<>'</E>"},
  };
  for (const auto& c : cases) {
    const std::string doc = written(-1, [&](QRXUXMLostream& x) {
      x.startElem("E");
      if (c.attribute)
        x.writeAttr("a", text, c.escape);
      else
        x.writePCDATA(text, c.escape);
      x.endElem("E");
    });
    EXPECT_EQ(doc, c.expected) << c.attribute << c.escape;
  }
}

// A ">" becomes "&gt;" only when the two characters right before it are "]]", and these may come
// from earlier calls. In "]]]>x>" the first ">" is escaped and the last is not, as an "x" precedes
// it.
TEST_F(XMLostreamTest, escapedCharacterDataNeverClosesACDATASection) {
  const struct {
    std::vector<const char*> pieces;
    const char* expected;
  } cases[] = {
      {{"a]]>b"}, "<E>a]]&gt;b</E>"},
      {{"]]", ">"}, "<E>]]&gt;</E>"},
      {{"]", "]", ">"}, "<E>]]&gt;</E>"},
      {{"]>", "]>"}, "<E>]>]></E>"},
      {{"]]]>x>"}, "<E>]]]&gt;x></E>"},
  };
  for (const auto& c : cases) {
    const std::string doc = written(-1, [&](QRXUXMLostream& x) {
      x.startElem("E");
      for (const char* piece : c.pieces) x.writePCDATA(piece, 1);
      x.endElem("E");
    });
    EXPECT_EQ(doc, c.expected);
  }
  // Markup between two runs of text breaks the sequence.
  const std::string split = written(-1, [](QRXUXMLostream& x) {
    x.startElem("E");
    x.writePCDATA("]]", 1);
    x.startElem("F");
    x.endElem("F");
    x.endElem("E");
  });
  EXPECT_EQ(split, "<E>]]<F/></E>");
}

TEST_F(XMLostreamTest, bytesThatXMLDoesNotAllowAreWrittenAsQuestionMarks) {
  // Five control bytes give five question marks. The tab, the line breaks, 0x7F and the two bytes
  // of U+00E9 are allowed and stay.
  const char text[] = "a\x01\x08\x0B\x0C\x1F\tb\nc\rd\x7F\xC3\xA9";
  const std::string kept = "a?????\tb\nc\rd\x7F\xC3\xA9";
  // Tabs and line breaks stay what they are when read back: as character
  // references in attribute values, line breaks likewise in escaped text.
  const std::string inAttribute = "a?????&#9;b&#10;c&#13;d\x7F\xC3\xA9";
  const std::string inEscapedText = "a?????\tb&#10;c&#13;d\x7F\xC3\xA9";
  // The escape flag makes no difference to the attribute here, where tabs and line breaks become
  // references even with 0. In text, line breaks become references only with 1, and tabs never do.
  for (int escape : {0, 1}) {
    const std::string doc = written(-1, [&](QRXUXMLostream& x) {
      x.startElem("E");
      x.writeAttr("a", text, escape);
      x.writePCDATA(text, escape);
      x.endElem("E");
    });
    EXPECT_EQ(doc, "<E a=\"" + inAttribute + "\">" + (escape ? inEscapedText : kept) + "</E>") << escape;
  }
  const std::string cdata = written(-1, [&](QRXUXMLostream& x) {
    x.startElem("E");
    x.startCDATAsect();
    // Bytes that go straight to the stream inside a section are filtered too, not only those
    // passed to the write calls.
    x.ostrm() << "x\x02y";
    x.endCDATAsect();
    x.endElem("E");
  });
  EXPECT_EQ(cdata, "<E><![CDATA[x?y]]></E>");
}

// What the writer cannot carry, as a setter asks before it stores a text:
// the bytes written as "?" above, and U+FFFE and U+FFFF whole.
TEST_F(XMLostreamTest, firstCharacterXMLCannotCarry) {
  // The position counts bytes, not characters: in "\xC3\xA9\x0B" the first character takes two
  // bytes, so the answer is 2. Only the first hit is reported, and -1 with code point 0 means
  // there is none.
  const struct {
    std::string text;
    int64_t at;
    uint32_t codePoint;
  } cases[] = {
      {"", -1, 0},
      {"\tb\nc\rd\x7F\xC3\xA9", -1, 0},
      {"\x01", 0, 0x01},
      {"ab\x1F\x02", 2, 0x1F},
      {"\xC3\xA9\x0B", 2, 0x0B},
      {"a\xEF\xBF\xBD", -1, 0},  // U+FFFD
      {"a\xEF\xBF\xBE", 1, 0xFFFE},
      {"\xEF\xBF\xBFz", 0, 0xFFFF},
      {"\xEF\xBF", -1, 0},  // cut short: no character of its own here
      {"\xF0\x90\x80\x80", -1, 0},  // U+10000
  };
  for (const auto& c : cases) {
    uint32_t codePoint = 0;
    EXPECT_EQ(c.at, QRXUXMLostream::firstUnwritable(c.text.data(), c.text.size(), codePoint)) << c.text;
    EXPECT_EQ(c.codePoint, codePoint) << c.text;
  }
}

// The section is closed after "]]" and a new one opened before ">", so "a]]>b" becomes "a]]" and
// ">b" in two sections.
TEST_F(XMLostreamTest, aCDATASectionHoldingItsOwnEndIsSplit) {
  const struct {
    std::vector<std::string> pieces;
    const char* expected;
  } cases[] = {
      {{"a]]>b"}, "<E><![CDATA[a]]]]><![CDATA[>b]]></E>"},
      {{"a]", "]", ">b"}, "<E><![CDATA[a]]]]><![CDATA[>b]]></E>"},
      {{"]]]>"}, "<E><![CDATA[]]]]]><![CDATA[>]]></E>"},
      {{"]]"}, "<E><![CDATA[]]]]></E>"},
      {{"]>", "]]x>"}, "<E><![CDATA[]>]]x>]]></E>"},
  };
  for (const auto& c : cases) {
    const std::string doc = written(-1, [&](QRXUXMLostream& x) {
      x.startElem("E");
      x.startCDATAsect();
      // Each piece is a separate insertion, so the brackets seen so far must be remembered from
      // one to the next.
      for (const std::string& piece : c.pieces) x.ostrm() << piece;
      x.endCDATAsect();
      x.endElem("E");
    });
    EXPECT_EQ(doc, c.expected);
    std::string content;
    for (const std::string& piece : c.pieces) content += piece;
    // To a reader the split is invisible: the two sections give back the text that was put in.
    EXPECT_EQ(parsedText(doc), content);
  }
}

TEST_F(XMLostreamTest, theCallersStreamGetsItsOwnBufferBackAfterACDATASection) {
  std::ostringstream out;
  // Kept for comparison, as the stream may carry another buffer while a section is open.
  std::streambuf* own = out.rdbuf();
  {
    QRXUXMLostream xml(out, 2);
    xml.startElem("E");
    xml.startCDATAsect();
    xml.ostrm() << "]]>";
    xml.endCDATAsect();
    EXPECT_EQ(out.rdbuf(), own);
    xml.startCDATAsect();
    // Leaves the section open on purpose. The destructor must still put the stream's own buffer
    // back, or the caller's next write would go through one that is gone.
    xml.ostrm() << 'x';
  }  // destroyed inside an open section
  EXPECT_EQ(out.rdbuf(), own);
  EXPECT_TRUE(out.good());
  out << "tail";
  // The destructor does not end the section, so "tail" stands directly behind the "x".
  EXPECT_NE(out.str().find("<![CDATA[xtail"), std::string::npos) << out.str();
}

// The report gives the depth, the name that was opened and the name that was passed. The writer
// goes on with the caller's name, so the document is not well formed.
TEST_F(XMLostreamTest, aMismatchedEndNameIsReportedAndTheCallersNameWritten) {
  ::testing::internal::CaptureStderr();
  const std::string doc = written(-1, [](QRXUXMLostream& x) {
    x.startElem("A");
    x.writePCDATA("t", 1);
    x.endElem("B");
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "NestTable[0]=A!=B\n");
  EXPECT_EQ(doc, "<A>t</B>");
}

// With nothing open there is no name to compare with, hence no report; the tag is written at depth
// 0 with its line break.
TEST_F(XMLostreamTest, endElemAtDepthZeroWritesItsEndTagOnly) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(written(2, [](QRXUXMLostream& x) { x.endElem("Z"); }), "</Z>\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Digit grouping and a decimal comma on the stream itself.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The character with value 3 asks for groups of three digits, repeated to the left.
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(XMLostreamTest, numbersAreNeutralWhateverTheStreamsLocale) {
  std::ostringstream out;
  // The locale takes ownership of the facet and deletes it with its last user. A plain insertion
  // into this stream would write 1234.5 as "1.234,5".
  out.imbue(std::locale(out.getloc(), new CommaPunct));
  {
    QRXUXMLostream xml(out, -1);
    xml.startElem("N");
    xml.writeAttr("a", 0.1);
    xml.writeAttr("b", 2.5);
    xml.writeAttr("c", static_cast<int32_t>(-1234567));
    xml.writeAttr("d", static_cast<uint32_t>(4294967295u));
    xml.writeAttr("e", static_cast<int64_t>(-9000000000));
    xml.writeAttr("f", static_cast<uint64_t>(18446744073709551615u));
    // Comes out with 15 significant digits. The same precision lets 0.1 appear as "0.1" and not
    // with its binary remainder.
    xml.writeAttr("g", 1.0 / 3.0);
    xml.writePCDATA(1234.5);
    xml.endElem("N");
  }
  EXPECT_EQ(out.str(),
            "<N a=\"0.1\" b=\"2.5\" c=\"-1234567\" d=\"4294967295\" e=\"-9000000000\""
            " f=\"18446744073709551615\" g=\"0.333333333333333\">1234.5</N>");
}

TEST_F(XMLostreamTest, textBehindAChildKeepsTheDocumentWellFormed) {
  const std::string doc = written(2, [](QRXUXMLostream& x) {
    x.startElem("A");
    x.startElem("B");
    x.endElem("B");
    // B is still owed its "/>" when the text arrives, so that must be written first. No line break
    // is added between them or before the end tag, as it would become part of A's text.
    x.writePCDATA("t", 1);
    x.endElem("A");
  });
  EXPECT_EQ(doc, "<A>\n  <B/>t</A>\n");
  EXPECT_EQ(parsedText(doc), "\n  t");
}

TEST_F(XMLostreamTest, closeElemEmptyEndsAnElementWithOrWithoutContent) {
  EXPECT_EQ(written(-1,
                    [](QRXUXMLostream& x) {
                      x.startElem("A");
                      x.startElem("B");
                      x.writeAttr("k", "v", 1);
                      // B has no content and ends in "/>". A has a child, so the same call must
                      // write a full end tag for it.
                      x.closeElemEmpty("B");
                      x.closeElemEmpty("A");
                    }),
            "<A><B k=\"v\"/></A>");
}

TEST_F(XMLostreamTest, nestingBeyondTheTableIsWrittenButIndentedNoDeeper) {
  // Three levels more than the table holds, so the calls go past its end on the way in and must
  // find their way back on the way out.
  constexpr int kLevels = QRXUXMLostream::kMaxNesting + 3;
  ::testing::internal::CaptureStderr();
  const std::string doc = written(1, [](QRXUXMLostream& x) {
    for (int i = 0; i < kLevels; ++i) x.startElem("e");
    for (int i = 0; i < kLevels; ++i) x.endElem("e");
  });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The deepest start tags all stand 1000 blanks in.
  const std::string deepest = "\n" + std::string(1000, ' ') + "<e";
  size_t count = 0;
  // The pattern starts with a line break and ends in "<e", so it finds start tags only, at exactly
  // this indent, and each of them once.
  for (size_t at = doc.find(deepest); at != std::string::npos; at = doc.find(deepest, at + 1))
    ++count;
  EXPECT_EQ(count, 3u);
  // No line is indented deeper, so the depth stops adding blanks at the limit.
  EXPECT_EQ(doc.find(std::string(1001, ' ')), std::string::npos);
  EXPECT_EQ(doc.substr(doc.size() - 5), "</e>\n");
}

TEST_F(XMLostreamTest, processingInstructionAndAggregations) {
  EXPECT_EQ(written(2,
                    [](QRXUXMLostream& x) {
                      x.writePIqrx("level", 5);
                      x.startElem("R");
                      // The two names are joined with a dot into one tag, which nests and indents
                      // like any element.
                      x.beginAggregation("O", "I");
                      x.startElem("C");
                      x.endElem("C");
                      x.endAggregation("O", "I");
                      x.endElem("R");
                    }),
            "<?qrx level=\"5\" ?>\n"
            "<R>\n"
            "  <O.I>\n"
            "    <C/>\n"
            "  </O.I>\n"
            "</R>\n");
  // Without an inner name there is no tag at all.
  EXPECT_EQ(written(-1,
                    [](QRXUXMLostream& x) {
                      x.startElem("R");
                      // An empty and a null inner name count the same, so the two calls match. The
                      // start tag of R has been closed by then, which is why "<R></R>" comes out
                      // and not "<R/>".
                      x.beginAggregation("O", "");
                      x.endAggregation("O", nullptr);
                      x.endElem("R");
                    }),
            "<R></R>");
}

TEST_F(XMLostreamTest, goodReflectsTheStreamsState) {
  std::ostringstream out;
  QRXUXMLostream xml(out, 2);
  EXPECT_EQ(xml.good(), 1);
  // Set from outside the writer: good() asks the stream itself and has no flag of its own that
  // could lag behind.
  out.setstate(std::ios_base::failbit);
  EXPECT_EQ(xml.good(), 0);
}

// Takes `room` writes, then fails each later one: as a string buffer without
// memory does (errno ENOMEM, the allocation's exception, which the stream
// swallows into its bad bit), or as a full disk does (a short count).
class FailingBuf : public std::streambuf {
 public:
  FailingBuf(int room, bool memory) : mvRoom(room), mvMemory(memory) {}
  std::string text;
  // Counts failed writes too; the count of a complete run sets the limit of the loop in the test
  // below.
  int writes = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    ++writes;
    // Room 0 fails the very first write. The count goes on below zero, so once one write has
    // failed all later ones fail as well.
    if (mvRoom-- > 0) {
      text.append(s, static_cast<size_t>(n));
      return n;
    }
    if (!mvMemory) {
      errno = ENOSPC;
      return 0;
    }
    // Set before the throw, because the stream catches the exception and errno is then what is
    // left to tell a lack of memory from other failures.
    errno = ENOMEM;
    throw std::bad_alloc();
  }
  // The buffer has no put area, so single characters arrive here. Sending them through xsputn lets
  // them use up room like longer writes. An end-of-file argument carries no character and succeeds
  // without being counted.
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
  }

 private:
  int mvRoom;
  bool mvMemory;
};

// The outermost element has content, so its end tag is written by the last call and nothing is
// left to the destructor. The test below needs this, as it expects each failure to show within
// these calls.
void smallDocument(QRXUXMLostream& x) {
  x.startElem("MiningData");
  x.writeAttr("tableName", "a&b", 1);
  x.writeAttr("count", int32_t{3});
  x.startElem("Column");
  x.writePCDATA("x<y", 1);
  x.endElem("Column");
  x.endElem("MiningData");
}

// Wherever the buffer runs out of memory, the document does not end there as
// if complete: the shortage leaves the writer as the kernel's exception. A
// buffer that fails otherwise leaves a bad stream for the caller to ask.
TEST_F(XMLostreamTest, aStreamWithoutMemoryEndsTheDocumentWithTheKernelsException) {
  // Room enough for the whole document; this run supplies the expected text and the number of
  // writes.
  FailingBuf roomy(1000, true);
  std::ostream all(&roomy);
  {
    QRXUXMLostream xml(all, -1);
    smallDocument(xml);
  }
  const std::string whole =
      "<MiningData tableName=\"a&amp;b\" count=\"3\"><Column>x&lt;y</Column></MiningData>";
  ASSERT_EQ(roomy.text, whole);
  // Lets the buffer fail at each write in turn, from the first to the last.
  for (int room = 0; room < roomy.writes; ++room) {
    SCOPED_TRACE(room);
    FailingBuf full(room, false);
    std::ostream onDisk(&full);
    {
      QRXUXMLostream xml(onDisk, -1);
      // A full disk raises no exception, so the caller has to ask good() afterwards.
      EXPECT_NO_THROW(smallDocument(xml));
      EXPECT_EQ(xml.good(), 0);
    }
    FailingBuf starved(room, true);
    std::ostream inMemory(&starved);
    {
      QRXUXMLostream xml(inMemory, -1);
      // The writer is then destroyed on a stream already bad, and its destructor must not throw.
      EXPECT_THROW(smallDocument(xml), QRXMemoryException);
    }
    EXPECT_LT(starved.text.size(), whole.size());
  }
}

}  // namespace
