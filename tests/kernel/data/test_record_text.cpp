// The record text: builders, row-tag pruning, the token automaton, value
// searches and entity decoding.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QRXRecordText.h"
#include "test_new_text.h"

namespace {

// --- builders ------------------------------------------------------------------

TEST(RecordTextBuilders, pairEscapesNameAndValueAndWritesTheNullForm) {
  // Both name and value are escaped. A null value gives the self-closed null form, while an empty
  // string gives an open and close pair with nothing between, so a missing value and an empty one
  // stay distinct in the text.
  EXPECT_EQ("<column name=\"A&amp;B\">1&lt;2</column>", take(qrxRecordDataPair("A&B", "1<2")));
  EXPECT_EQ("<column name=\"X\" null=\"true\"/>", take(qrxRecordDataPair("X", nullptr)));
  EXPECT_EQ("<column name=\"\"></column>", take(qrxRecordDataPair("", "")));
}

// Bytes outside the five pass through as they are, including the tab and the two bytes of a UTF-8
// letter. Input is not checked for earlier escaping, so the ampersand of an entity is escaped
// again. A null pointer yields a literal text whose angle brackets are not escaped.
TEST(RecordTextBuilders, escapeReplacesTheFiveSpecialBytesOnly) {
  EXPECT_EQ("&quot;&amp;&apos;&lt;&gt; a\xC3\xA9\t", take(qrxEscapeString("\"&'<> a\xC3\xA9\t")));
  EXPECT_EQ("&amp;amp;", take(qrxEscapeString("&amp;")));
  EXPECT_EQ("", take(qrxEscapeString("")));
  EXPECT_EQ("<null>", take(qrxEscapeString(nullptr)));
}

TEST(RecordTextBuilders, appendingKeepsTheGivenRecordAndANullRecordGivesThePairAlone) {
  char* first = qrxRecordDataStr(nullptr, "a", "1");
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ("<column name=\"a\">1</column>", first);
  char* second = qrxRecordData(first, "b", "x>y");
  // The first text is still the caller's and unchanged.
  EXPECT_STREQ("<column name=\"a\">1</column>", first);
  EXPECT_EQ("<column name=\"a\">1</column><column name=\"b\">x&gt;y</column>", take(second));
  // Built from the first record, not the second, so the result holds a and c but no b. This shows
  // that the append to the first text left no trace in it.
  char* third = qrxRecordDataNum0(first, "c");
  EXPECT_EQ("<column name=\"a\">1</column><column name=\"c\" null=\"true\"/>", take(third));
  qrxRecordDataFree(first);
  qrxRecordDataFree(nullptr);
}

// One third shows the digit limit with sixteen threes. With seventeen significant digits 0.1 would
// come out as 0.10000000000000001.
TEST(RecordTextBuilders, numbersAreWrittenInNeutralNotationWithSixteenDigits) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {{0.1, "0.1"}, {1e300, "1e+300"}, {-2.5, "-2.5"}, {0.0, "0"},
                        {1.0 / 3.0, "0.3333333333333333"}};
  for (const Case& c : cases) {
    const std::string expected = std::string("<column name=\"v\">") + c.text + "</column>";
    EXPECT_EQ(expected, take(qrxRecordDataNum(nullptr, "v", c.value))) << c.text;
    // The overload taking a double has to write the same text as the function named for numbers.
    EXPECT_EQ(expected, take(qrxRecordData(nullptr, "v", c.value))) << c.text;
  }
}

// --- pruning -----------------------------------------------------------------------

TEST(RecordTextPrune, rowTagsAndTheBlanksBesideThemAreCut) {
  struct Case {
    const char* text;
    int32_t start;  // offset of the result
    const char* kept;
  };
  // In the first case two blanks, the five bytes of the tag and one more blank give offset 8.
  // Start and end are pruned independently: after another first tag the start stays at 0, yet the
  // closing row tag is still cut, together with what follows it. An end tag with a blank before
  // its bracket is kept here, although the tokeniser accepts that spelling.
  const Case cases[] = {
      {"  <row> <column name=\"a\">1</column> </row>  ", 8, "<column name=\"a\">1</column>"},
      {"<column name=\"a\">1</column>", 0, "<column name=\"a\">1</column>"},
      {"<row></row>", 5, ""},
      {"<row>\n<column name=\"a\"/>\n</row>junk", 6, "<column name=\"a\"/>"},
      // Another first tag leaves the start at the text.
      {"  <rows><column/></row>", 0, "  <rows><column/>"},
      {"<row/>", 0, "<row/>"},
      {"<row>a", 5, "a"},
      {"a</row >", 0, "a</row >"},
      {"<row", 0, "<row"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    std::string buffer(c.text);
    // Preset to a value that none of the cases expects, so a length the function failed to write
    // would show.
    int32_t length = -7;
    // The result points into the caller's buffer instead of to a new text, which is why the offset
    // can be taken by subtraction. The kept part ends by length, not by a NUL.
    char* start = qrxRecordPruneRowTags(&buffer[0], &length);
    EXPECT_EQ(c.start, start - &buffer[0]) << c.text;
    EXPECT_EQ(c.kept, std::string(start, static_cast<size_t>(length))) << c.text;
  }
  int32_t length = 0;
  EXPECT_EQ(nullptr, qrxRecordPruneRowTags(nullptr, &length));
  // Null text reports -1, which keeps it apart from an empty text with length 0.
  EXPECT_EQ(-1, length);
}

// --- tokens ------------------------------------------------------------------------

struct TokenCase {
  const char* text;
  int code;
  int consumed;  // bytes before next
};

// A column start tag ends before its closing bracket or slash, leaving that for the next call as
// code 1 or 6, because attributes may come in between. Row tags and end tags are consumed whole.
// Leading blanks count as consumed, as in the last case: one newline, one blank and five bytes
// make 7.
TEST(RecordTextTokens, acceptedSpellingsGiveTheirCodeAndEndWhereTheGrammarSays) {
  const TokenCase cases[] = {
      {"", 0, 0},
      {" \t\r\n", 0, 4},
      {">", 1, 1},
      {"  \"x", 2, 3},
      {"<column name", 3, 8},
      {"<column\tname", 3, 8},
      {"<column>", 3, 7},
      {"<column >", 3, 8},
      {"<column/>", 3, 7},
      {"<column />", 3, 8},
      {"name=\"", 4, 5},
      {"name \t=", 4, 7},
      {"null=", 5, 5},
      {"/>", 6, 2},
      {"</column>", 7, 9},
      {"</column \n>", 7, 11},
      {"<row>", 8, 5},
      {"<row >", 8, 6},
      {"</row>", 9, 6},
      {"</row >", 9, 7},
      {"<row/>", 10, 6},
      {"<row />", 10, 7},
      {"\n <row>", 8, 7},
  };
  for (const TokenCase& c : cases) {
    char* next = nullptr;
    EXPECT_EQ(c.code, qrxParseNextID(c.text, &next)) << "[" << c.text << "]";
    EXPECT_EQ(c.consumed, next - c.text) << "[" << c.text << "]";
  }
}

// Tag and attribute names are case-sensitive, no blank may follow the opening bracket or split a
// slash from its bracket, and an attribute name needs its equals sign. On refusal next goes back
// to the start of the text, not to the byte that failed.
TEST(RecordTextTokens, refusedSpellingsConsumeNothing) {
  const char* const cases[] = {
      "< row>",     "</ row>",   "<ROW>",      "<Column>",   "<columnx>", "<col>",
      "<row",       "<column",   "<column\"",  "</column",   "</column x>", "<column / >",
      "/ >",        "/",         "=",          "<",          "</",        "x",
      "names=",     "Name=",     "name",       "name x=",    "<>",        "<row x>",
      "</row/>",    "<row/ >",   "\xC3\xA9=",  "<column\xC3\xA9>",        "<columns>",
      "<rowx/>",    "a\"",       "<!-- -->",   "<?xml?>",
  };
  for (const char* text : cases) {
    char* next = nullptr;
    EXPECT_EQ(-1, qrxParseNextID(text, &next)) << "[" << text << "]";
    EXPECT_EQ(text, next) << "[" << text << "]";
  }
}

// The recogniser against the automaton as a transition table: every string
// of up to five fragments from an alphabet that spells every tag and
// attribute, every character class and near misses.
namespace reference {

// These values are the column numbers of the transition table, so their order must match the order
// within its rows.
enum { ORD, BLANK, QUOTE, SLASH, LT, EQ, GT, NUL };
// The parameter is unsigned so that bytes from 0x80 up, as in UTF-8 letters, reach the default and
// count as ordinary name characters.
int classOf(unsigned char c) {
  switch (c) {
    case '\t': case '\n': case '\r': case ' ': return BLANK;
    case '"': return QUOTE;
    case '/': return SLASH;
    case '<': return LT;
    case '=': return EQ;
    case '>': return GT;
    case 0: return NUL;
    default: return ORD;
  }
}

// Actions that end the scan are negative and successor states are zero or more, so one table holds
// both and the sign tells them apart.
enum { E = -1, END = -2, GTT = -3, QT = -4, EMPTY = -5, OPEN = -6, CLOSE = -7, TEMPTY = -8,
       TEND = -9, ATTR = -10 };
// States S0, S2 .. S11 at their numbers; row 1 is unused.
const int kNext[12][8] = {
    {10, 0, QT, 9, 2, E, GTT, END}, {E, E, E, E, E, E, E, E},
    {3, E, E, 6, E, E, E, E},       {3, 4, E, 5, E, E, CLOSE, E},
    {OPEN, 4, E, 5, E, E, CLOSE, E}, {E, E, E, E, E, E, TEMPTY, E},
    {7, E, E, E, E, E, E, E},       {7, 8, E, E, E, E, TEND, E},
    {E, 8, E, E, E, E, TEND, E},    {E, E, E, E, E, E, EMPTY, E},
    {10, 11, E, E, E, ATTR, E, E},  {E, 11, E, E, E, ATTR, E, E},
};

// The code and the number of bytes consumed.
std::pair<int, long> nextID(const std::string& text) {
  // The loop needs no length check: c_str ends in a NUL, and no row of the table has a successor
  // state in its NUL column.
  const char* s = text.c_str();
  int state = 0;
  long nameStart = 0, nameEnd = 0;
  for (long i = 0;; ++i) {
    const int a = kNext[state][classOf(static_cast<unsigned char>(s[i]))];
    // These three states read a name: after an opening bracket, after an opening bracket and
    // slash, and for an attribute.
    const bool nameState = state == 3 || state == 7 || state == 10;
    if (a >= 0) {
      // Set only on entry to a name state, since staying in it must not move the start. For "</row
      // >" the name starts at 2, the blank ends it at 5, and the bracket at 6 gives code 9 with 7
      // bytes consumed.
      if ((a == 3 || a == 7 || a == 10) && a != state) nameStart = i;
      if (nameState && a != state) nameEnd = i;
      state = a;
      continue;
    }
    // An action taken straight from a name state, as at the bracket of "<row>", has not passed the
    // exit above, so the name's end is recorded here.
    if (nameState) nameEnd = i;
    const std::string name(s + nameStart, static_cast<size_t>(nameEnd - nameStart));
    switch (a) {
      case END: return {0, i};
      case GTT: return {1, i + 1};
      case QT: return {2, i + 1};
      case EMPTY: return {6, i + 1};
      // The byte at i is the first of the attribute name and stays unread for the next call.
      case OPEN: return name == "column" ? std::make_pair(3, i) : std::make_pair(-1, 0L);
      case CLOSE:
        if (name == "row") return {8, i + 1};
        if (name == "column") return {3, i};
        return {-1, 0};
      case TEMPTY:
        if (name == "row") return {10, i + 1};
        // Steps back to the slash, so the next call sees "/>" as code 6. For "<column/>" the
        // bracket is at 8 and 7 bytes are consumed.
        if (name == "column") return {3, i - 1};
        return {-1, 0};
      case TEND:
        if (name == "column") return {7, i + 1};
        if (name == "row") return {9, i + 1};
        return {-1, 0};
      case ATTR:
        if (name == "name") return {4, i + 1};
        if (name == "null") return {5, i + 1};
        return {-1, 0};
      default: return {-1, 0};
    }
  }
}

}  // namespace reference

// Fourteen fragments in strings of zero to five give 1 + 14 + 196 + 2744 + 38416 + 537824 = 579195
// texts, which the final count check guards against a loop that ends early.
TEST(RecordTextTokens, theRecogniserIsTheAutomatonOfTheRecordGrammar) {
  const char* const fragments[] = {"<",    "/",   ">",   "=",    "\"",   " ",    "\t",
                                   "column", "row", "name", "null", "x",  "\xC3\xA9", "colum"};
  const size_t n = sizeof fragments / sizeof fragments[0];
  size_t checked = 0;
  std::vector<size_t> pick;
  for (size_t length = 0; length <= 5; ++length) {
    pick.assign(length, 0);
    for (;;) {
      std::string text;
      for (size_t k : pick) text += fragments[k];
      const std::pair<int, long> expected = reference::nextID(text);
      char* next = nullptr;
      const int code = qrxParseNextID(text.c_str(), &next);
      ASSERT_EQ(expected.first, code) << "[" << text << "]";
      ASSERT_EQ(expected.second, next - text.c_str()) << "[" << text << "]";
      ++checked;
      // Counts up like an odometer: a position that reaches n returns to 0 and carries into the
      // next. When the carry leaves the last position, all strings of this length are done; length
      // 0 stops after the one empty string.
      size_t i = 0;
      while (i < length && ++pick[i] == n) pick[i++] = 0;
      if (i == length) break;
    }
  }
  EXPECT_GT(checked, 500000u);
}

// --- searches -------------------------------------------------------------------------

TEST(RecordTextSearch, theEndTagMustBeFollowedByBlanksAndAnAngleBracket) {
  // The near miss at offset 1 has a longer name and must be passed over; the real tag starts at 11
  // and its bracket is at 21. On success next points at the token's first byte, not behind it.
  const std::string text = "a</columnx></column  >tail";
  const char* begin = text.c_str();
  char* next = nullptr;
  ASSERT_EQ(1, qrxParseNextDataUntil(begin, begin + text.size(), &next, 7));
  EXPECT_EQ(11, next - begin);
  // An end before the tag's last byte hides it.
  EXPECT_EQ(0, qrxParseNextDataUntil(begin, begin + 15, &next, 7));
  EXPECT_EQ(begin, next);
  EXPECT_EQ(0, qrxParseNextDataUntil(begin, begin + text.size(), &next, 9));
  // A code that belongs to no token finds nothing and is not an error.
  EXPECT_EQ(0, qrxParseNextDataUntil(begin, begin + text.size(), &next, 42));
  ASSERT_EQ(1, qrxParseNextDataUntil(begin, begin + text.size(), &next, 1));
  EXPECT_EQ(10, next - begin);
}

TEST(RecordTextSearch, theByteSearchStopsBeforeTheEnd) {
  const char* text = "ab\"cd\"";
  char* next = nullptr;
  ASSERT_EQ(1, qrxParseNextDataUntil1(text, text + 6, &next, '"'));
  EXPECT_EQ(2, next - text);
  EXPECT_EQ(0, qrxParseNextDataUntil1(text, text + 2, &next, '"'));
  EXPECT_EQ(text, next);
  // An empty range finds nothing, even though the byte at its start is the one searched for.
  EXPECT_EQ(0, qrxParseNextDataUntil1(text + 3, text + 3, &next, 'c'));
}

// --- decoding -----------------------------------------------------------------------------

TEST(RecordTextDecode, theFivePredefinedEntitiesAndNothingElseAreDecoded) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  // Decoding is a single pass, so the ampersand produced from an entity does not start another
  // one. An ampersand that begins no complete entity is copied alone, and scanning goes on right
  // behind it, which lets "&&lt;" still decode its second half.
  const Case cases[] = {
      {"a&lt;b&gt;c&amp;d&apos;e&quot;f", "a<b>c&d'e\"f"},
      {"&#65;&#x41;&nbsp;", "&#65;&#x41;&nbsp;"},
      {"&amp;lt;", "&lt;"},
      {"&", "&"},
      {"&am", "&am"},
      {"&&lt;", "&<"},
      {"&apos&amp;&ap;&aqos;&apo", "&apos&&ap;&aqos;&apo"},
      {"&quo;&qot;&Lt;&GT;&lg;&gl;", "&quo;&qot;&Lt;&GT;&lg;&gl;"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const char* end = c.text + std::strlen(c.text);
    EXPECT_EQ(c.decoded, take(qrxParseEscapedString(c.text, end))) << c.text;
  }
  // An entity cut by the end of the range stays as it is.
  const char* cut = "x&lt;";
  EXPECT_EQ("x&lt", take(qrxParseEscapedString(cut, cut + 4)));
}

TEST(RecordTextDecode, theReusableBufferIsReplacedOnlyWhenTheRangeDoesNotFit) {
  // Allocated with new[] because the function may replace it, and the test later frees whichever
  // buffer is current with delete[].
  char* buffer = new char[4];
  int size = 4;
  const std::string fits = "a&lt";
  const std::string wider = "a&amp;";
  // Three bytes and the NUL fit the 4 bytes.
  char* out = qrxParseEscapedString(fits.data(), fits.data() + 3, &buffer, size);
  EXPECT_EQ(buffer, out);
  EXPECT_EQ(4, size);
  EXPECT_STREQ("a&l", out);
  // Six bytes do not, even though they decode to two.
  out = qrxParseEscapedString(wider.data(), wider.data() + wider.size(), &buffer, size);
  EXPECT_EQ(buffer, out);
  // Room is measured on the undecoded range: six bytes plus the NUL need 7, although the result is
  // only two characters long.
  EXPECT_GE(size, 7);
  EXPECT_STREQ("a&", out);
  // The grown buffer has to be used again for a shorter range, so its address must not change.
  char* kept = buffer;
  out = qrxParseEscapedString(fits.data(), fits.data() + fits.size(), &buffer, size);
  EXPECT_EQ(kept, buffer);
  EXPECT_STREQ("a&lt", out);
  delete[] buffer;
  // A null buffer is allocated.
  char* none = nullptr;
  int noSize = 0;
  const char* entity = "&lt;";
  EXPECT_STREQ("<", qrxParseEscapedString(entity, entity + 4, &none, noSize));
  EXPECT_GE(noSize, 5);
  delete[] none;
}

}  // namespace
