/*
 * Exercises the string class IString: searching, cutting, converting, stripping, editing and
 * stream input and output. Positions count from 1 in UTF-16 units, with 0 for not found, while
 * length() counts bytes. Results mostly pass through text(), which turns them back into bytes for
 * comparison. The fixture selects UTF-8 before each test; the decimal comma case makes its own
 * settings inside a second thread.
 */
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "IString.h"
#include "QRXCodePage.h"

namespace {

class IStringTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running, so no test goes on with an unknown
  // converter.
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

std::string text(const IString& s) { return s.asQRXString().c_str(); }

TEST_F(IStringTest, positionsCountFromOne) {
  const IString s("abcabc");
  EXPECT_EQ(s.indexOf("ab"), 1u);
  EXPECT_EQ(s.indexOf("ab", 0), 1u);  // start 0 is the beginning too
  // "ab" stands at 1 and 4, so a search from 2 finds 4, while one from 5 has only "bc" left and
  // gives 0.
  EXPECT_EQ(s.indexOf("ab", 2), 4u);
  EXPECT_EQ(s.indexOf(IString("bc"), 3), 5u);
  EXPECT_EQ(s.indexOf('c'), 3u);
  EXPECT_EQ(s.indexOf("x"), 0u);
  EXPECT_EQ(s.indexOf("ab", 5), 0u);
  EXPECT_EQ(s.occurrencesOf("bc"), 2u);
  EXPECT_EQ(s[1], 'a');
  EXPECT_EQ(s[6], 'c');
  // Positions are UTF-16 units: the two-byte character counts once.
  const IString umlaut("\xC3\xA4xy");
  EXPECT_EQ(umlaut.indexOf('x'), 2u);
  // Four bytes, C3 A4 and the two letters, although 'x' stands at unit 2.
  EXPECT_EQ(umlaut.length(), 4u);
}

TEST_F(IStringTest, subStringPadsToTheLength) {
  const IString abc("abc");
  // From position 2 only "bc" is left, so three of the five places are filled; without a length
  // nothing is padded.
  EXPECT_EQ(text(abc.subString(2, 5, '*')), "bc***");
  EXPECT_EQ(text(abc.subString(2)), "bc");
  EXPECT_EQ(text(abc.subString(1, 2)), "ab");
  // Position 4 is just past the end: nothing is copied and the whole length is padding.
  EXPECT_EQ(text(abc.subString(4, 2)), "  ");
  EXPECT_EQ(text(abc.subString(4)), "");
  // Padding counts units, not bytes.
  EXPECT_EQ(text(IString("\xC3\xA4").subString(1, 3, '.')), "\xC3\xA4..");
}

TEST_F(IStringTest, writableBytesBelongToThisStringAlone) {
  IString a("abc");
  IString b(a);
  EXPECT_EQ(b.indexOf('c'), 3u);  // builds the cached UTF-16 form
  b[1] = 'c';
  EXPECT_EQ(text(a), "abc");
  EXPECT_EQ(text(b), "cbc");
  EXPECT_EQ(b.indexOf('c'), 1u);  // the cache was dropped
  // Taken before the write, so it must keep the old bytes when a[3] changes.
  const QRXString shared = a.asQRXString();
  a[3] = 'z';
  EXPECT_STREQ(shared.c_str(), "abc");
  EXPECT_EQ(text(a), "abz");
}

TEST_F(IStringTest, numbersConvertWithoutStatus) {
  EXPECT_EQ(text(IString(42)), "42");
  EXPECT_EQ(text(IString(-7L)), "-7");
  EXPECT_EQ(text(IString(7u)), "7");
  EXPECT_EQ(text(IString(4000000000ul)), "4000000000");
  EXPECT_EQ(text(IString('x')), "x");
  EXPECT_EQ(text(IString(0.5)), "0.5");
  EXPECT_EQ(text(IString(1.0 / 3.0)), "0.333333333333333");
  EXPECT_EQ(IString("12").asInt(), 12);
  EXPECT_EQ(IString("abc").asInt(), 0);  // letters read as 0, silently
  EXPECT_EQ(IString("12.5").asInt(), 12);
  EXPECT_EQ(IString("2.5").asDouble(), 2.5);

  // A thread whose locale writes a decimal comma.
  std::string shown;
  double read = 0;
  std::thread t([&] {
    QRXString::setDefaultConverter("UTF-8");
    // A failed assertion leaves only the lambda; the checks after the join then fail on the
    // initial values.
    ASSERT_EQ(QRXString::setDefaultLocale("de", "DE"), 0);
    shown = text(IString(0.5));
    read = IString("2,25").asDouble();
  });
  // The thread writes shown and read through references, so they may be read only once it has
  // ended.
  t.join();
  EXPECT_EQ(shown, "0,5");
  EXPECT_EQ(read, 2.25);
}

TEST_F(IStringTest, stripCopiesOrChangesInPlace) {
  const IString padded("  a b  ");
  EXPECT_EQ(text(IString::stripBlanks(padded)), "a b");
  EXPECT_EQ(text(IString::stripLeadingBlanks(padded)), "a b  ");
  EXPECT_EQ(text(IString::stripTrailingBlanks(padded)), "  a b");
  EXPECT_EQ(text(padded), "  a b  ");  // the argument is unchanged

  IString s(padded);
  EXPECT_EQ(text(s.stripLeading()), "a b  ");
  // Starts from the result of the line above, which shows that stripLeading changed s itself.
  EXPECT_EQ(text(s.stripTrailing()), "a b");
  IString t(padded);
  EXPECT_EQ(text(t.strip()), "a b");
  EXPECT_EQ(text(padded), "  a b  ");
}

TEST_F(IStringTest, editsForwardToTheString) {
  IString a("aaa");
  // Inserted text is not searched again: three matches give six letters.
  EXPECT_EQ(text(a.change("a", "aa")), "aaaaaa");
  IString b("x-y-z");
  EXPECT_EQ(text(b.change(IString("-"), "+")), "x+y+z");
  const IString words("  a  bc ");
  EXPECT_EQ(words.numWords(), 2u);
  EXPECT_EQ(text(words.word(2)), "bc");
  IString j("ab");
  EXPECT_EQ(text(j.leftJustify(3, '*')), "ab*");
  IString u("abc");
  EXPECT_EQ(text(u.upperCase()), "ABC");

  IString s("ab");
  EXPECT_EQ(text(s + "cd"), "abcd");
  EXPECT_EQ(text(s + IString("ef")), "abef");
  EXPECT_EQ(text(s), "ab");
  s += "c";
  s += IString("d");
  EXPECT_EQ(text(s), "abcd");
  EXPECT_TRUE(s == IString("abcd"));
  EXPECT_TRUE(s != "abc");
  EXPECT_FALSE(s != "abcd");
  EXPECT_EQ(s.size(), 4u);
}

TEST_F(IStringTest, linesAndOutput) {
  std::istringstream in("one\ntwo;three");
  EXPECT_EQ(text(IString::lineFrom(in)), "one");
  // The newline was consumed by the first read, and this one stops at the semicolon; the last read
  // ends with the stream.
  EXPECT_EQ(text(IString::lineFrom(in, ';')), "two");
  EXPECT_EQ(text(IString::lineFrom(in)), "three");
  std::ostringstream out;
  out << IString("abc") << IString();
  EXPECT_EQ(out.str(), "abc");
}

}  // namespace
