/*
 * Checks the text type QRXString and the small owner classes beside it. Texts share buffers until
 * one of them changes, and several tests compare buffer addresses to see when sharing ends or a
 * buffer is replaced. length counts bytes while positions and ulength count characters, so the
 * fixture sets UTF-8 as the default converter before each test that depends on it.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXCodePage.h"
#include "QRXString.h"

namespace {

// Every test of the text type runs in a known code page.
class StringTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

// Callers use the result as an address to compare with, not as text.
const char* emptyText() { return QRXString().c_str(); }

TEST_F(StringTest, everyEmptyFormSharesTheOneEmptyRepresentation) {
  const char* shared = emptyText();
  char buf[4] = "abc";
  const QRXString forms[] = {QRXString(static_cast<const char*>(nullptr)), QRXString(""),
                             QRXString("abc", 0u), QRXString(0u, 'x'), QRXString::linkBuffer(buf, 0),
                             QRXString("abc").substr(3), QRXString("abc", 0, 0)};
  for (const QRXString& s : forms) {
    // Both sides are plain character pointers, so this compares addresses, not contents.
    EXPECT_EQ(s.c_str(), shared);
    EXPECT_EQ(s.length(), 0u);
  }
  QRXString blanks("   ");
  blanks.stripBlanks();
  EXPECT_EQ(blanks.c_str(), shared);
}

TEST_F(StringTest, capacityIsTheNextPowerOfTwoAboveTheLength) {
  const struct {
    uint32_t n, cap;
  } cases[] = {{0, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 64}, {100, 128}};
  // One byte is kept for the terminator: 15 bytes fit a buffer of 16, but 16 bytes already need
  // 32.
  for (const auto& c : cases) EXPECT_EQ(QRXStringRep::capacity(c.n), c.cap) << c.n;
}

TEST_F(StringTest, appendGrowsInPlaceOnlyWithinTheCapacity) {
  QRXString fifteen(15u, 'a');
  const char* before = fifteen.c_str();
  fifteen += 'b';  // 16 bytes need a 32-byte buffer
  EXPECT_NE(fifteen.c_str(), before);
  EXPECT_EQ(fifteen.length(), 16u);

  QRXString sixteen(16u, 'a');
  before = sixteen.c_str();
  // Sixteen bytes already sit in a buffer of 32, so the seventeenth fits and the address must
  // stay.
  sixteen += 'b';
  EXPECT_EQ(sixteen.c_str(), before);
  EXPECT_EQ(std::string(sixteen.c_str()), std::string(16, 'a') + "b");

  QRXString self("abc");
  // Source and target are the same buffer here, so the append must not read what it has just
  // written.
  self.append(self);
  EXPECT_EQ(self, "abcabc");
}

TEST_F(StringTest, copiesAreIndependentAfterAChange) {
  QRXString a(16u, 'x');
  QRXString b;
  b = a;
  EXPECT_EQ(a.c_str(), b.c_str());
  const char* shared = a.c_str();
  a += "y";  // shared: must take a buffer of its own
  EXPECT_NE(a.c_str(), shared);
  EXPECT_EQ(b, QRXString(16u, 'x'));
  // The change on b must not reach a, which shared its buffer until the append.
  b.change("x", "z");
  EXPECT_EQ(a, QRXString(16u, 'x') + "y");

  char buf[] = "linked";
  QRXString linked = QRXString::linkBuffer(buf);
  QRXString copy(linked);
  // The linked text uses the caller's array, so changing a copy must leave buf as it was.
  copy += "!";
  copy.insert(0, QRXString(">"));
  EXPECT_STREQ(buf, "linked");
  EXPECT_EQ(copy, ">linked!");
}

TEST_F(StringTest, compareIsSignedWhileQrxStrcmpIsUnsigned) {
  // Byte E4 is -28 as a signed char, below 'a' with 97, but 228 as an unsigned one.
  EXPECT_LT(QRXString("\xE4").compare(QRXString("a")), 0);
  EXPECT_GT(qrxStrcmp("\xE4", "a"), 0);
  EXPECT_EQ(qrxStrcmp("a", "\xE4"), -1);
  EXPECT_EQ(QRXString("ab").compare(QRXString("abc")), -1);
  EXPECT_EQ(QRXString("abc").compare(QRXString("ab")), 1);
  EXPECT_TRUE(QRXString("abc").startsWith("ab"));
  EXPECT_FALSE(QRXString("ab").startsWith("abc"));
  EXPECT_TRUE("abc" == QRXString("abc"));
  EXPECT_TRUE(QRXString("b") >= QRXString("a"));
}

TEST_F(StringTest, characterOperationsCountUnitsNotBytes) {
  QRXString s("Grüße aus Köln");
  // Fourteen characters, three of them (ü, ß, ö) with two bytes each, make 17 bytes.
  EXPECT_EQ(s.length(), 17u);
  EXPECT_EQ(s.ulength(), 14u);
  const uint32_t pos = s.find("Köln");
  EXPECT_EQ(pos, 10u);
  // The count of 14 exceeds the 4 characters left after position 10; substr stops at the end.
  EXPECT_EQ(s.substr(pos, s.ulength()), "Köln");
  EXPECT_EQ(s.find('x'), QRXString::npos);
  EXPECT_EQ(s.find(QRXString("")), QRXString::npos);
  EXPECT_EQ(s.find("aus", 100), QRXString::npos);
  EXPECT_EQ(s.substr(3, 2), "ße");
}

TEST_F(StringTest, changeDoesNotSearchInsertedText) {
  const struct {
    const char *text, *from, *to, *result;
  } cases[] = {
      {"aaa", "a", "aa", "aaaaaa"},
      {"abcabc", "bc", "", "aa"},
      {"abc", "", "x", "abc"},
      {"abc", "x", "y", "abc"},
      {"x.y.z", ".", "::", "x::y::z"},
  };
  for (const auto& c : cases) {
    QRXString s(c.text);
    // The search goes on behind the inserted text, so "aaa" with a->aa ends at six letters. An
    // empty search text changes nothing.
    s.change(c.from, c.to);
    EXPECT_EQ(s, c.result) << c.text << " " << c.from << "->" << c.to;
  }
  // Matches do not overlap: "aa" is counted at 0 and 2, not at 1.
  EXPECT_EQ(QRXString("aaaa").occurrencesOf("aa"), 2u);
  EXPECT_EQ(QRXString("aaaa").occurrencesOf(""), 0u);
}

TEST_F(StringTest, insertAndReplaceWorkOnUnits) {
  QRXString s("Köln");
  s.insert(1, QRXString("ö"));
  EXPECT_EQ(s, "Kööln");
  s.replace(1, 2, QRXString("o"));
  EXPECT_EQ(s, "Koln");
  // Only one character is left at position 3, so the count of 10 is cut to it.
  s.replace(3, 10, QRXString("!"));
  EXPECT_EQ(s, "Kol!");
  s.insert(0, 2u, '-');
  EXPECT_EQ(s, "--Kol!");
  // Inserting a text into itself must use its old value: "--" + "--Kol!" + "Kol!".
  s.insert(2, s);
  EXPECT_EQ(s, "----Kol!Kol!");
}

TEST_F(StringTest, wordsAndBlanks) {
  QRXString s("  a  bc ");
  EXPECT_EQ(s.numWords(), 2u);
  EXPECT_EQ(s.word(2), "bc");
  // Words are numbered from 1; 0 and numbers past the last word give an empty text.
  EXPECT_EQ(s.word(0), "");
  EXPECT_EQ(s.word(3), "");
  EXPECT_EQ(QRXString().numWords(), 0u);

  QRXString wide("\xE3\x80\x80\tx y\xE3\x80\x80 ");  // U+3000 and tab are blanks
  wide.stripBlanks();
  EXPECT_EQ(wide, "x y");
  QRXString lead("  ab ");
  lead.stripLeadingBlanks();
  EXPECT_EQ(lead, "ab ");
  lead.stripTrailingBlanks();
  EXPECT_EQ(lead, "ab");
}

TEST_F(StringTest, leftJustifyCutsWholeCharactersAndPads) {
  const struct {
    const char* text;
    uint32_t n;
    const char* result;
  } cases[] = {
      {"abcdef", 3, "abc"},
      {"ab", 3, "ab*"},
      {"abc", 3, "abc"},
      {"aä", 2, "a*"},  // the two-byte character does not fit: a pad byte takes its place
      {"äö", 3, "ä*"},
      {"", 2, "**"},
  };
  for (const auto& c : cases) {
    QRXString s(c.text);
    // The width is in bytes: "äö" has four, so for 3 only ä fits and one pad byte fills up.
    s.leftJustify(c.n, '*');
    EXPECT_EQ(s, c.result) << c.text;
    EXPECT_EQ(s.length(), c.n);
  }
}

TEST_F(StringTest, toUpperUsesFullCaseMapping) {
  QRXString s("straße");
  s.toUpper(QRXString::getDefaultLocale());
  EXPECT_EQ(s, "STRASSE");
  EXPECT_EQ(QRXString("Köln").icompare(QRXString("KÖLN"), QRXString::getDefaultLocale()), 0);
}

TEST_F(StringTest, wordIteratorsSplitAndUnquote) {
  QRXString text("\"a \\\"b\\\"\" c");
  QRXString::QuotedStringIterator q(text);
  ASSERT_TRUE(q.hasNext());
  EXPECT_EQ(q.next(), "a \"b\"");
  ASSERT_TRUE(q.hasNext());
  EXPECT_EQ(q.next(), "c");
  EXPECT_FALSE(q.hasNext());
  // An exhausted iterator returns an empty text, just as a quoted empty word does, so only hasNext
  // tells them apart.
  EXPECT_EQ(q.next(), "");

  QRXString quotes("\"\" x");
  QRXString::QuotedStringIterator e(quotes);
  EXPECT_EQ(e.next(), "");
  EXPECT_EQ(e.next(), "x");

  QRXString plain("  one two  ");
  QRXString::WordIterator w(plain);
  // The word comes as an array of its own, which the caller must release with delete[].
  char* first = w.createNextWord();
  EXPECT_STREQ(first, "one");
  delete[] first;
  EXPECT_EQ(w.next(), "two");
  EXPECT_FALSE(w.hasNext());
  w.reset();
  EXPECT_EQ(w.next(), "one");
}

TEST_F(StringTest, streamsReadWordsAndLines) {
  std::istringstream in("ab;cd");
  QRXString s;
  getline(in, s, ';');
  EXPECT_EQ(s, "ab");
  getline(in, s, ';');
  EXPECT_EQ(s, "cd");

  std::istringstream words("  first second");
  words >> s;
  EXPECT_EQ(s, "first");
  // The width counts the terminator as for a char array, so 4 admits three characters; the read
  // then resets it to 0.
  words.width(4);
  words >> s;
  EXPECT_EQ(s, "sec");
  EXPECT_EQ(words.width(), 0);
}

TEST_F(StringTest, ownersOfArraysAndObjects) {
  qrxAutoPtrArr<char> arr(qrxNewStr("abc"));
  EXPECT_STREQ(arr.get(), "abc");
  char* raw = arr.release();
  EXPECT_EQ(arr.get(), nullptr);
  arr.reset(raw);
  qrxAutoPtr<QRXString> p(new QRXString("x"));
  // Copying the owner moves the object: p is left null, so it is deleted once.
  qrxAutoPtr<QRXString> q(p);
  EXPECT_EQ(p.get(), nullptr);
  EXPECT_EQ(*q, "x");
  EXPECT_STREQ(QRXMemoryException().what(), "bad allocation");
}

}  // namespace
