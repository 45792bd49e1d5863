/*
 * Checks how values travel between memory, text and XML: arrays written as Array elements, texts
 * converted to numbers, and rows of named columns. For rows, a document is parsed, RowFeeder
 * passes the inner events to a QRXDSAXRow, and the collected columns are read by name or written
 * out again. The array tests compare the exact output and also read quoted entries back with the
 * word iterator. Small helpers own the streams and the parsing, so that the tests hold little more
 * than input and expected result.
 */
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXArray.h"
#include "QRXDRow.h"
#include "QRXString.h"
#include "QRXUXMLostream.h"
#include "test_sax_support.h"

namespace {

using RowCollectorTest = SaxTest;
using ArrayXMLTest = SaxTest;

// Returns the text written for an array and checks the status of the call. The inner block ends
// the XML stream before out is read, so that whatever it still writes on destruction is part of
// the result.
template <class T>
std::string arrayXML(const QRXArray<T>* array, int32_t minimum, short expectedStatus = 0) {
  std::ostringstream out;
  {
    QRXUXMLostream xml(out, 2);
    EXPECT_EQ(qrxWriteArrayXML(xml, array, minimum), expectedStatus);
  }
  return out.str();
}

// Missing entries are filled with the array's init value, and n counts them too: two entries with
// a minimum of 4 give 7 8 0 0 and n="4". A minimum below the size, even -1, changes nothing. An
// empty array becomes an element without content.
TEST_F(ArrayXMLTest, numberArraysAreFilledUpToTheMinimumCount) {
  QRXArray<int32_t> ints(0, 2);
  ints.addAsLast(7);
  ints.addAsLast(8);
  QRXArray<int32_t> minusOnes(-1, 2);
  minusOnes.addAsLast(5);
  QRXArray<double> reals(0.0, 2);
  reals.addAsLast(0.1);
  reals.addAsLast(-2.5);
  reals.addAsLast(1e20);
  const QRXArray<double> noReals(0.0, 0);

  EXPECT_EQ(arrayXML(&ints, 4), "<Array n=\"4\" type=\"int\"> 7 8 0 0</Array>\n");
  EXPECT_EQ(arrayXML(&ints, -1), "<Array n=\"2\" type=\"int\"> 7 8</Array>\n");
  EXPECT_EQ(arrayXML(&minusOnes, 3), "<Array n=\"3\" type=\"int\"> 5 -1 -1</Array>\n");
  EXPECT_EQ(arrayXML(&reals, 0), "<Array n=\"3\" type=\"real\"> 0.1 -2.5 1e+20</Array>\n");
  EXPECT_EQ(arrayXML(&noReals, 0), "<Array n=\"0\" type=\"real\"/>\n");
}

// Two layers of escaping meet here. Quotes inside an entry get a backslash for the array syntax,
// while & and < become XML entities and > stays as it is. The fifth entry is filled from a null
// init value and is written as an empty pair of quotes.
TEST_F(ArrayXMLTest, stringEntriesAreQuotedAndEscaped) {
  char amp[] = "a&b";
  char quote[] = "say \"hi\"";
  char empty[] = "";
  char lt[] = "<x>";
  QRXArray<char*> texts(nullptr, 2);
  texts.addAsLast(amp);
  texts.addAsLast(quote);
  texts.addAsLast(empty);
  texts.addAsLast(lt);
  EXPECT_EQ(arrayXML(&texts, 5),
            "<Array n=\"5\" type=\"string\"> \"a&amp;b\" \"say \\\"hi\\\"\" \"\" \"&lt;x>\" "
            "\"\"</Array>\n");
}

TEST_F(ArrayXMLTest, stringEntriesReadBackUnchangedByTheQuotedWordReader) {
  char* entries[] = {const_cast<char*>("a b"), const_cast<char*>("c\"d"),
                     const_cast<char*>("\"quoted\""), const_cast<char*>("")};
  QRXArray<char*> texts(nullptr, 2);
  for (char* e : entries) texts.addAsLast(e);
  std::ostringstream out;
  {
    QRXUXMLostream xml(out, -1);
    qrxWriteArrayXML(xml, &texts, 0);
  }
  const std::string doc = out.str();
  const std::string open = "type=\"string\">";
  const size_t from = doc.find(open) + open.size();
  // The content is cut straight out of the XML, which works because these entries hold no & or <
  // that would first need decoding.
  const std::string content = doc.substr(from, doc.find("</Array>") - from);

  const QRXString text(content.c_str());
  QRXString::QuotedStringIterator words(text);
  for (const char* e : entries) {
    ASSERT_TRUE(words.hasNext()) << content;
    EXPECT_EQ(std::string(words.next().c_str()), e);
  }
  // The last entry is an empty string, which the loop must have read as an entry of its own before
  // the words run out.
  EXPECT_FALSE(words.hasNext());
}

// A null array is not treated as an empty one: the status is -2 and there is no element, whatever
// the minimum. The casts choose the element type.
TEST_F(ArrayXMLTest, aNullArrayWritesNothing) {
  EXPECT_EQ(arrayXML(static_cast<const QRXArray<int32_t>*>(nullptr), 3, -2), "");
  EXPECT_EQ(arrayXML(static_cast<const QRXArray<double>*>(nullptr), 3, -2), "");
  EXPECT_EQ(arrayXML(static_cast<const QRXArray<char*>*>(nullptr), 3, -2), "");
}

// The targets differ in what they accept: 12.0 converts to int32_t but not to uint32_t, and
// 4294967295 fits uint32_t but exceeds the int32_t limit of 2147483647. Expected numbers in rows
// marked 0 are placeholders, as the value is compared just after a success.
TEST(ConvertFromStringTest, eachTargetTypeReportsWhetherTheTextConverted) {
  const struct {
    const char* text;
    int32_t asLong;
    int longOk;
    uint32_t asUnsigned;
    int unsignedOk;
    double asReal;
    int realOk;
  } cases[] = {
      {"12", 12, 1, 12, 1, 12.0, 1},
      {"12.0", 12, 1, 0, 0, 12.0, 1},
      {"12.5", 12, 0, 0, 0, 12.5, 1},
      {"4294967295", -1, 0, 4294967295u, 1, 4294967295.0, 1},
      {"-3", -3, 1, 0, 0, -3.0, 1},
      {"abc", 0, 0, 0, 0, 0.0, 0},
  };
  for (const auto& c : cases) {
    int32_t l = 99;
    uint32_t u = 99;
    double d = 99;
    EXPECT_EQ(qrxConvertFromString(QRXString(c.text), l), c.longOk) << c.text;
    if (c.longOk) {
      EXPECT_EQ(l, c.asLong) << c.text;
    }
    EXPECT_EQ(qrxConvertFromString(QRXString(c.text), u), c.unsignedOk) << c.text;
    if (c.unsignedOk) {
      EXPECT_EQ(u, c.asUnsigned) << c.text;
    }
    EXPECT_EQ(qrxConvertFromString(QRXString(c.text), d), c.realOk) << c.text;
    if (c.realOk) {
      EXPECT_EQ(d, c.asReal) << c.text;
    }
  }
  // 12.5 as a whole number: the value read is stored even though it fails.
  int32_t l = 0;
  EXPECT_EQ(qrxConvertFromString(QRXString("12.5"), l), 0);
  EXPECT_EQ(l, 12);
}

// A char* target receives its own copy, allocated with new[], which the caller deletes.
TEST(ConvertFromStringTest, textTargetsAlwaysConvert) {
  char* copy = nullptr;
  const QRXString text("a b");
  EXPECT_EQ(qrxConvertFromString(text, copy), 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "a b");
  EXPECT_NE(copy, text.c_str());
  delete[] copy;
  QRXString shared;
  EXPECT_EQ(qrxConvertFromString(text, shared), 1);
  EXPECT_EQ(shared, text);
}

// addElement returns the position of the column, or -1 for an empty name. A known name gets the
// new text at its old position, so the second a returns 0 and the count stays. getValue returns 1
// or 0 and leaves the output alone when the column is missing.
TEST(RowAddElementTest, columnsKeepTheirPlaceAndTheLastText) {
  QRXDRow row;
  EXPECT_EQ(row.getNbOfElements(), 0);
  QRXString value("untouched");
  EXPECT_EQ(row.getValue("a", value), 0);
  EXPECT_EQ(row.addElement("", "x"), -1);
  EXPECT_EQ(row.getNbOfElements(), 0);

  EXPECT_EQ(row.addElement("a", "1"), 0);
  EXPECT_EQ(row.addElement("b", "2"), 1);
  EXPECT_EQ(row.addElement("a", "3"), 0);
  EXPECT_EQ(row.addElement("A", "4"), 2);  // names differ by case
  EXPECT_EQ(row.getNbOfElements(), 3);
  EXPECT_EQ(row.getValue("a", value), 1);
  EXPECT_EQ(value, "3");
  EXPECT_EQ(row.getValue("c", value), 0);
  EXPECT_EQ(value, "3");

  // The copy is taken before b changes, so both it and the row assigned from it must still hold 2.
  QRXDRow copy(row);
  row.addElement("b", "changed");
  QRXDRow assigned;
  assigned = copy;
  for (const QRXDRow* r : {&copy, &assigned}) {
    EXPECT_EQ(r->getNbOfElements(), 3);
    EXPECT_EQ(r->getValue("b", value), 1);
    EXPECT_EQ(value, "2");
  }
  QRXDRow empty;
  assigned = empty;
  EXPECT_EQ(assigned.getNbOfElements(), 0);
}

// Hands the collector the events inside the document's outer element, as the
// row element does with its content.
struct RowFeeder : xercesc::DefaultHandler {
  explicit RowFeeder(QRXDSAXRow& r) : row(r) {}
  void startElement(const XMLCh* const uri, const XMLCh* const local, const XMLCh* const qname,
                    const xercesc::Attributes& attrs) override {
    // depth is tested before it grows here and after it shrinks in endElement, so starts and ends
    // stay paired. For <row><a>1</a></row>, row moves depth from 0 to 1 and is held back, a is
    // passed on at 1, its text at 2, and its end as depth returns to 1.
    if (depth++ > 0) row.startElement(uri, local, qname, attrs);
  }
  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    if (depth > 1) row.characters(chars, length);
  }
  void endElement(const XMLCh* const uri, const XMLCh* const local,
                  const XMLCh* const qname) override {
    if (--depth > 0) row.endElement(uri, local, qname);
  }
  QRXDSAXRow& row;
  int depth = 0;
};

void collect(QRXDSAXRow& row, const std::string& doc) {
  RowFeeder feeder(row);
  // A failed assertion leaves just this helper, and the calling test goes on with whatever the row
  // has collected.
  ASSERT_TRUE(saxParse(feeder, doc)) << doc;
}

std::string rowXML(const QRXDSAXRow& row) {
  std::ostringstream out;
  {
    QRXUXMLostream xml(out, 2);
    EXPECT_EQ(row.buildXML(xml), 0);
  }
  return out.str();
}

// Columns come out in the order of their first appearance with their last text, so a, b, a gives a
// with 3 and then b. When n starts inside b, b keeps the 2 read so far, and both the 4 and the
// column c are ignored.
TEST_F(RowCollectorTest, collectorReadsColumnsAndWritesThemBack) {
  const struct {
    const char* doc;
    int collecting;
    const char* written;
  } cases[] = {
      {"<row><a>1</a><b>x&amp;y</b><a>3</a></row>", 1, "<a>3</a>\n<b>x&amp;y</b>\n"},
      {"<row><a>1</a><b/><c></c></row>", 1, "<a>1</a>\n<b></b>\n<c></c>\n"},
      // The text of a column however the parser cuts it.
      {"<row><a>x<![CDATA[<y>]]>z</a></row>", 1, "<a>x&lt;y>z</a>\n"},
      {"<row><a>\xC3\xA9\xF0\x9F\x98\x80</a></row>", 1, "<a>\xC3\xA9\xF0\x9F\x98\x80</a>\n"},
      // A nested element ends the collection; what came before stays.
      {"<row><a>1</a><b>2<n>3</n>4</b><c>5</c></row>", 0, "<a>1</a>\n<b>2</b>\n"},
  };
  for (const auto& c : cases) {
    QRXDSAXRow row;
    collect(row, c.doc);
    EXPECT_EQ(row.isCollecting(), c.collecting) << c.doc;
    EXPECT_EQ(rowXML(row), c.written) << c.doc;
  }
}

TEST_F(RowCollectorTest, collectorCopiesAreDeep) {
  QRXDSAXRow row;
  collect(row, "<row><a>1</a></row>");
  QRXDSAXRow copy(row);
  // Collecting into the same row again overwrites column a, so a copy that shared its data would
  // now show 2.
  collect(row, "<row><a>2</a></row>");
  QRXString value;
  EXPECT_EQ(copy.getRow().getValue("a", value), 1);
  EXPECT_EQ(value, "1");
  QRXDSAXRow assigned;
  assigned = row;
  EXPECT_EQ(assigned.getRow().getValue("a", value), 1);
  EXPECT_EQ(value, "2");
}

}  // namespace
