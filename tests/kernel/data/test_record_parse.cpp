// Parsing record text into fields: columns, attributes, values and the
// field cache that binds column names to fields.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXRecordText.h"
#include "QRXSingleRecordFeeder.h"
#include "test_record_support.h"

namespace {

class RecordParseTest : public RecordTest {
 protected:
  // A cache over the fields made so far.
  QRXFieldCache& cache() {
    // The cache is built at the first use and then kept, so a test makes its fields before it
    // parses columns or asks for the cache.
    if (!mvCache) mvCache.reset(new QRXFieldCache(&fields.list()));
    return *mvCache;
  }
  // Parses text as columns; the number of values set, and the unread rest.
  int32_t columns(const std::string& text, std::string* rest = nullptr, int report = 1) {
    // Starts at 0 because the parser adds to the count and does not reset it.
    int32_t count = 0;
    char* next = nullptr;
    const char* begin = text.c_str();
    // The result is 1 even when parsing stops early. How far it came shows in next and in the
    // count.
    EXPECT_EQ(1, qrxParseColumns(begin, begin + text.size(), &next, &cache(), &count, report));
    if (rest != nullptr) *rest = next;
    return count;
  }

  // Declared before the cache, which points to this list of fields, so the list outlives it.
  TestFields fields;
  std::unique_ptr<QRXFieldCache> mvCache;
};

TEST_F(RecordParseTest, valuesEndAtTheFirstRealEndTag) {
  QRXCategoricalField* a = fields.categorical("a");
  struct Case {
    const char* text;
    const char* value;
  };
  // Blanks may stand before the ">" of an end tag, but "</columnx>" is plain text. Trailing blanks
  // are cut and leading ones kept. Named entities are decoded, while "&#65;" and the unfinished
  // "&am" stay as they are.
  const Case cases[] = {
      {"<column name=\"a\">x</column >", "x"},
      {"<column name=\"a\">a</columnx></column>", "a</columnx>"},
      {"<column name=\"a\">1 &lt; 2 &amp;&#65;</column>", "1 < 2 &&#65;"},
      {"<column name = \"a\" >  padded  </column>", "  padded"},
      {"\n<column\tname=\"a\"\n>\xC3\xA9t\xC3\xA9</column\n>", "\xC3\xA9t\xC3\xA9"},
      {"<column name=\"b\" name=\"a\">later name wins</column>", "later name wins"},
      {"<column name=\"a\">x<y&am&lt;</column>", "x<y&am<"},
  };
  for (const Case& c : cases) {
    std::string rest;
    EXPECT_EQ(1, columns(c.text, &rest)) << c.text;
    EXPECT_EQ("", rest) << c.text;
    EXPECT_EQ(c.value, valueOf(a)) << c.text;
  }
}

TEST_F(RecordParseTest, onlyLowerCaseTrueMakesAColumnNull) {
  QRXNumericField* n = fields.numeric("n");
  struct Case {
    const char* text;
    const char* value;
  };
  // The value must match "true" exactly, so "TRUE" and "true " do not count. Once it has been
  // seen, a later null="no" does not take it back, whereas for a repeated name the last one wins.
  const Case cases[] = {
      {"<column name=\"n\" null=\"TRUE\">7</column>", "7"},
      {"<column name=\"n\" null=\"false\">8</column>", "8"},
      {"<column name=\"n\" null=\"true\">5</column>", "<missing>"},
      {"<column null=\"true\" name=\"n\" null=\"no\"/>", "<missing>"},
      {"<column name=\"n\" null=\"true \"/>", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(1, columns(c.text)) << c.text;
    EXPECT_EQ(c.value, valueOf(n)) << c.text;
  }
}

TEST_F(RecordParseTest, emptyAndBlankColumnsDifferForNumbersAndTexts) {
  QRXNumericField* n = fields.numeric("n");
  QRXCategoricalField* c = fields.categorical("c");
  QRXCategoricalField* r = fields.categorical("r");
  r->setReplacementOfMissingValues("R");
  // A column written as one empty tag loads an empty text: 0 for the number and "" for both texts,
  // even where a replacement is set.
  columns("<column name=\"n\"/><column name=\"c\"/><column name=\"r\"/>");
  EXPECT_EQ("0", valueOf(n));
  EXPECT_EQ("", valueOf(c));
  EXPECT_EQ("", valueOf(r));
  // With separate start and end tags the blank content counts as missing instead, and there the
  // replacement applies.
  columns("<column name=\"c\"></column><column name=\"r\"></column>");
  EXPECT_EQ("<missing>", valueOf(c)) << "a blank text is no value";
  EXPECT_EQ("R", valueOf(r)) << "the replacement takes its place";
  columns("<column name=\"r\" null=\"true\"/><column name=\"c\" null=\"true\">v</column>");
  EXPECT_EQ("R", valueOf(r));
  EXPECT_EQ("<missing>", valueOf(c));
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(RecordParseTest, aNumericTextThatIsNoNumberIsMissingAndWarnedOnlyWhenReporting) {
  QRXNumericField* n = fields.numeric("n");
  // The last argument turns reporting off: the value becomes missing all the same, but no warning
  // is raised.
  columns("<column name=\"n\">abc</column>", nullptr, 0);
  EXPECT_EQ("<missing>", valueOf(n));
  EXPECT_EQ(Reports{}, raised());
  columns("<column name=\"n\">abc</column>");
  EXPECT_EQ("<missing>", valueOf(n));
  EXPECT_EQ(Reports{"W 2501"}, raised());
  columns("<column name=\"n\">2,5</column>");
  EXPECT_EQ("2.5", valueOf(n)) << "a decimal comma is read too";
}

// Numbers are read where they stand in the record text when they can be;
// every text must load as the field's own text reader loads it.
TEST_F(RecordParseTest, numbersReadInPlaceLoadAsTheFieldReadsTheirText) {
  QRXNumericField* n = fields.numeric("n");
  // This field stands outside the cache and is filled through setStringValue, which makes it the
  // yardstick for the value the parser loads.
  QRXNumericField reference("r", 12, QRX_FT_NUMERIC);
  reference.allValuesAreValid(0);
  for (const char* text : {"12.5", "-0.25", ".5", "-.5", "1e5", "-0", "00012", "5e-324", "1e-400",
                           "+3", "  7", "7 ", "0x10", "-0x10", "1e999", "-", "1e", "nan", "-nan",
                           "inf", "2,5", "1.2.3", "", "3&lt;", "1&#48;"}) {
    columns(std::string("<column name=\"n\">") + text + "</column>", nullptr, 0);
    std::string decoded = text;
    // The entity is decoded by hand, as the parser would do it. "1&#48;" needs no such step
    // because numeric references are not decoded, so both sides see the same text.
    if (decoded == "3&lt;") decoded = "3<";
    reference.setStringValue(decoded.c_str(), 1, 0);
    ASSERT_EQ(reference.isValidValue(), n->isValidValue()) << text;
    // Validity has to agree first; a missing value has no number to compare.
    if (!n->isValidValue()) continue;
    double a = 0.0, b = 0.0;
    n->getRealValue(a);
    reference.getRealValue(b);
    // Comparing bytes tells -0 from 0 and also works for NaN, where == would not.
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << text << ": " << a << " and " << b;
  }
}

// Decimals are read while the end of the value is looked for when they are
// short; longer ones, and those a double cannot take exactly as an integer,
// go to the general reader. Either way the value is the decimal's nearest
// double, whatever end tag and text follow.
TEST_F(RecordParseTest, decimalsReadInPassingOrByTheGeneralReaderGiveTheNearestDouble) {
  QRXNumericField* n = fields.numeric("n");
  // Gives the second column in the third ending a field to load.
  fields.numeric("z");
  // Hexadecimal literals state the expected doubles exactly, with no decimal rounding in the test
  // itself. 9007199254740993, for instance, lies midway between two doubles, and the even one,
  // 2^53, is expected.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"12.34", 0x1.8ae147ae147aep+3},
      {"-5.6", -0x1.6666666666666p+2},
      {"5.", 5.0},
      {".5", 0.5},
      {"0000012.5", 12.5},
      {"0.1", 0x1.999999999999ap-4},
      {"123456.789012345", 0x1.e240c9fcb689fp+16},
      {"0.000000000000000001", 0x1.2725dd1d243acp-60},  // 19 digits
      {"9007199254740992", 0x1p+53},                      // 2^53: still in passing
      {"9007199254740993", 0x1p+53},                      // 2^53 + 1: ties to even
      {"1234567890123456789", 0x1.12210f47de981p+60},
      {"12345678901234567890", 0x1.56a95319d63e1p+63},     // 20 digits
      {"-00000000000000000001.5", -1.5},                  // 21 digits
      {"1e5", 100000.0},
  };
  // The same number is read before a plain end tag, before one with a blank in it and before a
  // further column, since the search for the end goes along with reading the digits.
  const char* const ends[] = {"</column>", "</column >",
                              "</column><column name=\"z\">1</column>"};
  for (const auto& c : cases) {
    for (const char* end : ends) {
      const std::string text = std::string("<column name=\"n\">") + c.text + end;
      columns(text, nullptr, 0);
      ASSERT_TRUE(n->isValidValue()) << text;
      double v = 0.0;
      n->getRealValue(v);
      EXPECT_EQ(0, std::memcmp(&v, &c.value, sizeof v)) << text << ": " << v;
    }
  }
  columns("<column name=\"n\">-0</column>", nullptr, 0);
  double zero = 1.0;
  n->getRealValue(zero);
  // -0 == 0.0 holds for either zero, so the sign bit is tested as well. The start value 1.0 would
  // reveal a value that was not set.
  EXPECT_TRUE(zero == 0.0 && std::signbit(zero)) << "minus zero keeps its sign";
}

TEST_F(RecordParseTest, namesAreDecodedBeforeTheLookupAndUnknownNamesAreWarned) {
  QRXCategoricalField* amp = fields.categorical("a&b");
  // Numeric references stay undecoded in names too, so this field is found by its raw spelling.
  QRXCategoricalField* raw = fields.categorical("&#65;");
  QRXCategoricalField* high = fields.categorical("\xC3\xA9\xFF");
  EXPECT_EQ(3, columns("<column name=\"a&amp;b\">1</column><column name=\"&#65;\">2</column>"
                       "<column name=\"\xC3\xA9\xFF\">3</column>"));
  EXPECT_EQ("1", valueOf(amp));
  EXPECT_EQ("2", valueOf(raw));
  EXPECT_EQ("3", valueOf(high));
  EXPECT_EQ(Reports{}, raised());
  // "A&B" differs from "a&b" in case, so no field matches. The value is not counted, and the
  // warning carries the decoded name.
  EXPECT_EQ(0, columns("<column name=\"A&amp;B\">x</column>"));
  EXPECT_EQ(Reports{"W 2502"}, raised());
  EXPECT_EQ("A&B", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("1", valueOf(amp)) << "an unknown column's value goes nowhere";
  EXPECT_EQ(0, columns("<column name=\"zz\">x</column>", nullptr, 0));
  // The one report is the earlier warning, which is still in the list; the second unknown name
  // added none.
  EXPECT_EQ(1u, raised().size()) << "no warning without reporting";
}

TEST_F(RecordParseTest, aNameSpelledLikeAnotherFieldsNameIsDecodedFirst) {
  // The raw bytes a&amp;b equal the first field's name but spell a&b.
  QRXCategoricalField* literal = fields.categorical("a&amp;b");
  QRXCategoricalField* decoded = fields.categorical("a&b");
  // The second row meets a cache already arranged by the first, so the quick answer by position
  // has to be right as well.
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(2, columns("<column name=\"a&amp;b\">1</column>"
                         "<column name=\"a&amp;amp;b\">2</column>"));
    EXPECT_EQ("1", valueOf(decoded)) << row;
    EXPECT_EQ("2", valueOf(literal)) << row;
  }
}

TEST_F(RecordParseTest, aValueWithEntitiesReachesEveryFieldOfItsColumn) {
  QRXCategoricalField* b = fields.categorical("B", "K");
  QRXNumericField* n = fields.numeric("N", "K");
  QRXCategoricalField* c = fields.categorical("C", "K");
  QRXCategoricalField* alone = fields.categorical("D");
  // Three fields share the alias "K" and one has "D", which makes four. The count includes N,
  // although "x&y<" is no number and leaves that field missing.
  EXPECT_EQ(4, columns("<column name=\"K\">x&amp;y&lt;</column>"
                       "<column name=\"D\">&quot;q&quot;</column>", nullptr, 0));
  EXPECT_EQ("x&y<", valueOf(b));
  EXPECT_EQ("x&y<", valueOf(c));
  EXPECT_EQ(0, n->isValidValue());
  EXPECT_EQ("\"q\"", valueOf(alone));
}

TEST_F(RecordParseTest, aColumnWithoutNameIsReadAndIgnored) {
  QRXCategoricalField* a = fields.categorical("a");
  std::string rest;
  // Nameless columns are stepped over without being counted or warned about, even with reporting
  // on, and the named column after them still loads.
  EXPECT_EQ(1, columns("<column>lost</column><column null=\"true\"/><column name=\"a\">x</column>",
                       &rest));
  EXPECT_EQ("", rest);
  EXPECT_EQ("x", valueOf(a));
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(RecordParseTest, aBrokenColumnStopsTheColumnsWhereItBegins) {
  fields.categorical("a");
  struct Case {
    const char* text;
    int32_t count;
    const char* rest;
  };
  // The count covers the columns before the broken one, and the rest starts right after the last
  // good column, including a blank in between. An unknown attribute, a missing quote, a missing
  // end tag or a foreign tag each stop the parsing.
  const Case cases[] = {
      {"<column name=\"a\" type=\"x\">1</column>", 0, "<column name=\"a\" type=\"x\">1</column>"},
      {"<column name=\"a\">1</column> <column name=\"a\">2", 1, " <column name=\"a\">2"},
      {"<column name=\"a>1</column>", 0, "<column name=\"a>1</column>"},
      {"<column name=\"a\"", 0, "<column name=\"a\""},
      {"<column name=a>1</column>", 0, "<column name=a>1</column>"},
      {"<column name=\"a\">1</column><foo/>", 1, "<foo/>"},
      {"<column name=\"a\"></column></column>", 1, "</column>"},
      {"<row><column name=\"a\">1</column></row>", 0, "<row><column name=\"a\">1</column></row>"},
  };
  for (const Case& c : cases) {
    std::string rest;
    EXPECT_EQ(c.count, columns(c.text, &rest)) << c.text;
    EXPECT_EQ(c.rest, rest) << c.text;
  }
}

TEST_F(RecordParseTest, aRowNeedsItsEndTagButKeepsWhatItLoaded) {
  QRXCategoricalField* a = fields.categorical("a");
  const std::string ok = "<row ><column name=\"a\">1</column></row >";
  const std::string open = "<row><column name=\"a\">2</column>";
  int32_t count = 0;
  char* next = nullptr;
  EXPECT_EQ(1, qrxParseRow(ok.c_str(), ok.c_str() + ok.size(), &next, &cache(), &count, 1));
  EXPECT_EQ(ok.c_str() + ok.size(), next);
  EXPECT_EQ(1, count);
  // Without "</row>" the call answers 0 and puts next back at the start of the row. The column
  // inside has already been loaded by then, so the field holds 2 and the count goes from 1 to 2.
  EXPECT_EQ(0, qrxParseRow(open.c_str(), open.c_str() + open.size(), &next, &cache(), &count, 1));
  EXPECT_EQ(open.c_str(), next);
  EXPECT_EQ(2, count) << "the count is only increased";
  EXPECT_EQ("2", valueOf(a));
  const std::string empty = " <row/>";
  // Blanks before the tag are accepted. A row that is not empty gives 0 and leaves next at its
  // beginning.
  EXPECT_EQ(1, qrxParseEmptyRow(empty.c_str(), &next));
  EXPECT_EQ(empty.c_str() + empty.size(), next);
  EXPECT_EQ(0, qrxParseEmptyRow(ok.c_str(), &next));
  EXPECT_EQ(ok.c_str(), next);
}

TEST_F(RecordParseTest, parsingWithoutACacheReadsTheTextAndLoadsNothing) {
  const std::string text = "<row><column name=\"a\">1</column><column name=\"b\"/></row>";
  int32_t count = 0;
  char* next = nullptr;
  // With a null cache the row is still parsed to its end, so next moves past it, but there are no
  // fields to set or count.
  EXPECT_EQ(1, qrxParseRow(text.c_str(), text.c_str() + text.size(), &next, nullptr, &count, 1));
  EXPECT_EQ(0, count);
  EXPECT_EQ(text.c_str() + text.size(), next);
}

// --- the field cache ---------------------------------------------------------------------

// The cache's lists as "a|name:alias,name:alias" per position ('a' alias
// list, 'n' name list, "-" an empty entry).
std::string layout(const QRXFieldCache& cache) {
  std::string out;
  for (int32_t i = 0; i < cache.numberOfLists(); ++i) {
    if (i > 0) out += " ";
    const QRXFieldListElt* e = cache.listAt(i);
    // A position without a field is a placeholder that the cache adds when a list moves beyond the
    // end.
    if (e->field == nullptr) {
      out += "-";
      continue;
    }
    out += cache.matchesByKey(i) ? "a|" : "n|";
    // Follows the chain of fields that share one alias or one name.
    for (bool first = true; e != nullptr; e = e->next, first = false) {
      if (!first) out += ",";
      out += std::string(e->field->getName()) + ":" + e->field->getAlias();
    }
  }
  return out;
}

TEST_F(RecordParseTest, fieldsWithTheSameAliasShareOneList) {
  fields.numeric("A");
  fields.numeric("B", "K");
  fields.categorical("C", "K");
  fields.categorical("D");
  // B and C share the alias "K" and form one list in field order. A field made without an alias
  // shows its own name there, so four fields give three lists.
  EXPECT_EQ("a|A:A a|B:K,C:K a|D:D", layout(cache()));
  EXPECT_EQ(4, cache().numberOfFields());
  EXPECT_EQ(3, cache().numberOfLists());
}

TEST_F(RecordParseTest, aFoundListMovesToTheColumnsPosition) {
  fields.numeric("A");
  fields.numeric("B");
  fields.numeric("C");
  QRXFieldCache& c = cache();
  EXPECT_EQ(nullptr, c.findField(nullptr, 0));
  // The list found at position 1 trades places with the one at position 0. The next record with
  // the same column order then finds each list at its own position.
  EXPECT_EQ("B", std::string(c.findField("B", 0)->field->getName()));
  EXPECT_EQ("a|B:B a|A:A a|C:C", layout(c));
  // The hint answers without moving anything.
  EXPECT_EQ(c.listAt(1), c.findField("A", 1));
  EXPECT_EQ("a|B:B a|A:A a|C:C", layout(c));
  // A position beyond the lists extends them.
  EXPECT_EQ("C", std::string(c.findField("C", 4)->field->getName()));
  EXPECT_EQ("a|B:B a|A:A - - a|C:C", layout(c));
  EXPECT_EQ(nullptr, c.findField("b", 0)) << "names are compared byte for byte";
}

TEST_F(RecordParseTest, aFieldIsAlsoFoundByItsNameThroughANewNameList) {
  fields.numeric("N", "AA");
  fields.numeric("M");
  QRXFieldCache& c = cache();
  EXPECT_EQ("N", std::string(c.findField("AA", 0)->field->getName()));
  // No alias equals "N", so the search goes on by field name and builds a name list. The alias
  // list stays, and "AA" can still be found.
  EXPECT_EQ("N", std::string(c.findField("N", 0)->field->getName()));
  EXPECT_EQ("n|N:AA a|N:AA a|M:M", layout(c)) << "inserted at the position";
  // The cache grows to eight positions, and the name list trades places with the empty entry at
  // position 7, leaving position 0 empty.
  EXPECT_EQ("N", std::string(c.findField("N", 7)->field->getName()));
  EXPECT_EQ("- a|N:AA a|M:M - - - - n|N:AA", layout(c)) << "found and moved";
}

TEST_F(RecordParseTest, aNameListTakesTheFieldsInTheOrderOfTheirListsNow) {
  fields.numeric("X", "P");
  fields.numeric("Y", "Q");
  fields.categorical("X", "Q");
  QRXFieldCache& c = cache();
  EXPECT_EQ("a|X:P a|Y:Q,X:Q", layout(c));
  // Moves the "Q" list to the front, which decides the order in the name list built next.
  ASSERT_NE(nullptr, c.findField("Q", 0));
  EXPECT_EQ("a|Y:Q,X:Q a|X:P", layout(c));
  ASSERT_NE(nullptr, c.findField("X", 2));
  // The lists are walked in their present order, so X:Q comes before X:P. Before the move it would
  // have been the other way round.
  EXPECT_EQ("a|Y:Q,X:Q a|X:P n|X:Q,X:P", layout(c));
  // The existing name list is found again and trades places with the one at position 0; no second
  // list for "X" is built.
  EXPECT_EQ(c.listAt(0), c.findField("X", 0));
  EXPECT_EQ("n|X:Q,X:P a|X:P a|Y:Q,X:Q", layout(c)) << "the new list is found by its name";
  EXPECT_EQ(nullptr, c.findField("Z", 0));
}

TEST_F(RecordParseTest, manyColumnsInAnyOrderFindTheirFields) {
  const int n = 3000;
  std::vector<std::string> names;
  // The long common prefix makes names differ only near their end, so comparing them one by one
  // would be slow for 3000 columns.
  for (int i = 0; i < n; ++i) names.push_back("column-with-a-long-common-prefix-" + std::to_string(i));
  for (const std::string& name : names) fields.numeric(name.c_str());
  QRXFieldCache& c = cache();
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < n; ++k) {
      // Reversed, then rotated: the position hint misses every time.
      const int i = pass == 0 ? n - 1 - k : (k + n / 2) % n;
      const QRXFieldListElt* e = c.findField(names[static_cast<size_t>(i)].c_str(), k);
      ASSERT_NE(nullptr, e) << i;
      ASSERT_EQ(names[static_cast<size_t>(i)], e->field->getName());
      // Each list found must now stand at the column's position k.
      ASSERT_EQ(c.listAt(k), e);
    }
  }
  // Trading places adds no list and leaves no empty entry, so the number is unchanged after both
  // passes.
  EXPECT_EQ(n, c.numberOfLists());
}

TEST_F(RecordParseTest, theTraceShowsEveryList) {
  fields.numeric("N", "AA");
  fields.numeric("M");
  // Looking up "N" by name at position 5 adds a name list there. With the two alias lists and
  // three empty entries that makes the six lists expected in the trace.
  cache().findField("N", 5);
  // Tracing has to be on before show_all, whose output is what the test looks for in the log.
  traceTo("trace.log", "ALL");
  cache().show_all();
  const std::string trace = readFile(file("trace.log"));
  EXPECT_NE(std::string::npos, trace.find(" with 6 lists"));
  EXPECT_NE(std::string::npos, trace.find("Field cache at "));
  EXPECT_NE(std::string::npos, trace.find("alias list: N:AA -> <NULL>"));
  EXPECT_NE(std::string::npos, trace.find("alias list: M:M -> <NULL>"));
  EXPECT_NE(std::string::npos, trace.find("name list: N:AA -> <NULL>"));
}

}  // namespace
