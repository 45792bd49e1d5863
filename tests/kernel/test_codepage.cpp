/*
 * Checks how QRXString and its helpers turn bytes into UTF-16 and back under different code pages.
 * Most cases hinge on the default converter, which belongs to the thread: the fixture sets it to
 * UTF-8, a test may switch it, and strings built from plain bytes afterwards are read by the new
 * one. Explicit conversions, escapes, locales and the iconv-like calls are checked beside it, and
 * the last test covers byte scrambling, which needs no converter.
 */
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include "QRXCodePage.h"
#include "QRXString.h"

namespace {

// Resetting on both sides keeps a test that ends on 1252 from changing how the next one reads its
// literals. A failed assertion in SetUp skips the test body.
class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
  void TearDown() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

TEST_F(CodePageTest, createConverterByCodePageNumber) {
  const struct {
    int codePage;
    const char* name;  // null: must not open
  } cases[] = {
      {1252, "windows-1252"}, {1250, "windows-1250"}, {1208, "UTF-8"},
      {943, nullptr /* any Shift-JIS variant */},     {954, nullptr /* EUC-JP */},
      {0, nullptr /* the platform default */},
  };
  for (const auto& c : cases) {
    UConverter* conv = QRXString::createConverter(c.codePage);
    ASSERT_NE(conv, nullptr) << c.codePage;
    // A null name only skips the name comparison; the converter must have opened all the same.
    if (c.name) {
      EXPECT_EQ(QRXString::getConverterName(conv), c.name) << c.codePage;
    }
    QRXString::deleteConverter(conv);
  }
  EXPECT_EQ(QRXString::createConverter(99999), nullptr);
  EXPECT_EQ(QRXString::createConverter(QRXString("no-such-code-page")), nullptr);
  UConverter* byName = QRXString::createConverter(QRXString("ISO-8859-1"));
  ASSERT_NE(byName, nullptr);
  QRXString::deleteConverter(byName);
}

TEST_F(CodePageTest, failedSwitchKeepsThePreviousConverter) {
  ASSERT_EQ(QRXString::setDefaultConverter(1252), 0);
  UConverter* before = QRXString::getDefaultConverter();
  EXPECT_EQ(QRXString::setDefaultConverter(99999), -2);
  EXPECT_EQ(QRXString::setDefaultConverter(QRXString("no-such-code-page")), -2);
  // The same pointer, not merely the same code page: a failed switch must leave the current
  // converter in place.
  EXPECT_EQ(QRXString::getDefaultConverter(), before);
  EXPECT_EQ(QRXString("\xE4").ulength(), 1u);  // still read as cp1252
}

TEST_F(CodePageTest, temporaryReplacementHandsBackThePrevious) {
  UConverter* before = QRXString::getDefaultConverter();
  short status = 1;
  UConverter* previous = QRXString::temporarilyReplaceDefaultConverter(status, 1252);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(previous, before);
  EXPECT_NE(QRXString::getDefaultConverter(), before);
  // The replaced converter is still open and is now the caller's to put back; the pointer
  // comparison below shows that this very object becomes the default again.
  QRXString::setDefaultConverter(previous);
  EXPECT_EQ(QRXString::getDefaultConverter(), before);

  EXPECT_EQ(QRXString::temporarilyReplaceDefaultConverter(status, 99999), nullptr);
  EXPECT_EQ(status, -2);

  // A new thread has no default converter yet, so null comes back with status 0. Null alone
  // therefore does not mean failure; the failed call above differs only by its status -2.
  std::thread fresh([] {
    short st = 1;
    UConverter* none = QRXString::temporarilyReplaceDefaultConverter(st, 1252);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(none, nullptr);
  });
  fresh.join();
}

TEST_F(CodePageTest, threadsHaveTheirOwnCodePageConcurrently) {
  const char bytes[] = "\xC3\xA4";  // a-umlaut in UTF-8, two letters in cp1252
  EXPECT_EQ(QRXString(bytes).ulength(), 1u);
  uint32_t other = 0;
  std::thread t([&] {
    QRXString::setDefaultConverter(1252);
    other = QRXString(bytes).ulength();
  });
  // Joining first makes it sound to read other, which the thread writes through a reference.
  t.join();
  EXPECT_EQ(other, 2u);
}

TEST_F(CodePageTest, utf8AndUtf16Forms) {
  QRXString s("Köln");
  const UChar* le = s.asUTF16();
  EXPECT_EQ(QRXString::wcslen(le), 4u);
  EXPECT_EQ(le[1], 0x00F6);
  const UChar* be = s.asUTF16BE();
  // The unit 0x00F6 with its two bytes swapped reads as 0xF600 on a little-endian host.
  EXPECT_EQ(be[1], 0xF600);
  EXPECT_EQ(s.ulength(), 4u);  // swapped back for character operations
  EXPECT_EQ(s.asUTF16()[1], 0x00F6);

  // A UTF-8 thread hands out its own bytes.
  EXPECT_EQ(s.asUTF8(), s.c_str());

  ASSERT_EQ(QRXString::setDefaultConverter(1252), 0);
  // From here on plain literals are cp1252, so the single byte F6 is the umlaut, and the expected
  // values below are written that way too.
  QRXString latin("K\xF6ln");
  const char* utf8 = latin.asUTF8();
  EXPECT_STREQ(utf8, "K\xC3\xB6ln");
  EXPECT_EQ(latin.ulength(), 4u);

  const UChar units[] = {'K', 0x00F6, 'l', 'n', 0};
  EXPECT_EQ(QRXString(QRXUTF16ptr(units)), "K\xF6ln");
  const UChar beUnits[] = {0x4B00, 0xF600, 0};
  EXPECT_EQ(QRXString(QRXUTF16BEptr(beUnits)), "K\xF6");
  // The array is not deleted here: the final argument 1 hands it to the string. The 2 counts units
  // without the terminating zero.
  UChar* adopted = new UChar[3]{0x4B00, 0xF600, 0};
  EXPECT_EQ(QRXString(QRXUTF16BEptr(adopted), 2, nullptr, 1), "K\xF6");
  EXPECT_EQ(QRXString(QRXUTF8ptr("K\xC3\xB6ln")), "K\xF6ln");
  EXPECT_EQ(QRXString::fromUnicodeChar(0x00F6), "\xF6");
}

TEST_F(CodePageTest, toAndFromACodePage) {
  QRXString s("Grüße");
  int status = 0;
  QRXString latin = s.toCodepage(status, QRXString("windows-1252"));
  // Here 1 means success and 0 failure, unlike setDefaultConverter, which returns 0 and -2.
  EXPECT_EQ(status, 1);
  // The literal is split because e is a hex digit and would otherwise be taken into the \xDF
  // escape.
  EXPECT_STREQ(latin.c_str(), "Gr\xFC\xDF" "e");
  EXPECT_EQ(s, "Grüße");  // unchanged
  QRXString back = QRXString::fromCodepage(latin.c_str(), status, QRXString("windows-1252"));
  EXPECT_EQ(status, 1);
  EXPECT_EQ(back, s);

  EXPECT_EQ(s.toCodepage(status, QRXString("no-such-code-page")), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(QRXString::fromCodepage("x", status, QRXString("no-such-code-page")), "");
  EXPECT_EQ(status, 0);
}

TEST_F(CodePageTest, unicodeEscapes) {
  const struct {
    const char* text;
    std::u16string units;
  } cases[] = {
      {"a\\u00e4b", u"a\u00e4b"},
      {"\\u20AC", u"\u20ac"},
      {"\\u12", u"\\u12"},  // three digits: left as they are
      {"\\u00g1", u"\\u00g1"},
  };
  // Exactly four hex digits make an escape: in the first case the b after 00e4 is a hex digit too,
  // yet stays a letter, giving three units.
  for (const auto& c : cases) {
    QRXUESCAPE esc(c.text);
    EXPECT_EQ(std::u16string(esc.asUTF16()), c.units) << c.text;
  }
  QRXUESCAPE euro("\\u20ac");
  EXPECT_EQ(QRXString(euro), "€");
}

TEST_F(CodePageTest, localesCarryTheirDecimalSeparator) {
  EXPECT_EQ(QRXLocale().getDecimalSeparator(), '.');
  EXPECT_EQ(QRXLocale(new icu::Locale("de", "DE")).getDecimalSeparator(), ',');
  EXPECT_EQ(QRXLocale(new icu::Locale("en", "US")).getDecimalSeparator(), '.');
  std::thread t([] {
    ASSERT_EQ(QRXString::setDefaultLocale("de", "DE"), 0);
    EXPECT_EQ(QRXString::getDefaultLocale().getDecimalSeparator(), ',');
    ASSERT_EQ(QRXString::setDefaultLocale("fr", ""), 0);
    EXPECT_EQ(QRXString::getDefaultLocale().getDecimalSeparator(), ',');
  });
  t.join();
}

TEST_F(CodePageTest, iconvStyleHelpers) {
  UConverter* conv = QRXUNLS::iconv_openToUCS2();
  // As with iconv_open, failure is the pointer value -1, so a null check would miss it.
  ASSERT_NE(conv, reinterpret_cast<UConverter*>(-1));
  const char* src = "K\xC3\xB6";
  size_t srcLeft = 3;
  char out[16];
  char* dst = out;
  size_t room = sizeof out;
  ASSERT_EQ(QRXUNLS::iconvToUCS2(conv, &src, &srcLeft, &dst, &room, 1), 0);
  EXPECT_EQ(srcLeft, 0u);
  // The call advances the pointers and counts down what is left: three source bytes are used up,
  // and two units of two bytes leave 12 of 16.
  EXPECT_EQ(room, sizeof out - 4);
  // The explicit length is needed because the text starts with a zero byte and would otherwise
  // compare as empty.
  EXPECT_EQ(std::string(out, 4), std::string("\0K\0\xF6", 4));  // big-endian

  char units[4];
  std::memcpy(units, out, 4);
  char* from = units;
  size_t fromLeft = 4;
  char back[8];
  char* to = back;
  size_t toRoom = sizeof back;
  ASSERT_EQ(QRXUNLS::iconvFromUCS2(conv, &from, &fromLeft, &to, &toRoom, 1), 0);
  EXPECT_EQ(std::string(back, sizeof back - toRoom), "K\xC3\xB6");
  EXPECT_EQ(QRXUNLS::iconv_closeUCS2(conv), 0);

  // Tabs and blanks both separate, and leading, doubled or trailing ones add no empty words.
  EXPECT_EQ(QRXUNLS::countWords(" a\tbc  d "), 3);
  EXPECT_EQ(QRXUNLS::countWords(nullptr), 0);
}

TEST_F(CodePageTest, inPlaceScramblingIsItsOwnInverse) {
  // Key of byte i: 0x5B + 31 i (low byte); a zero byte and 0xFF are bytes
  // like any other, and nothing past n is touched.
  char bytes[] = {'A', 'B', '\0', '\xFF', 'z'};
  QRXUNLS::encryptInPlace(bytes, 4);
  // Each byte is XORed with its key: 0x41 ^ 0x5B = 0x1A, 0x42 ^ 0x7A = 0x38, 0x00 ^ 0x99 = 0x99,
  // 0xFF ^ 0xB8 = 0x47. The z lies past n and stays.
  EXPECT_EQ(std::string(bytes, 5), std::string("\x1A\x38\x99\x47z", 5));
  QRXUNLS::decryptInPlace(bytes, 4);
  EXPECT_EQ(std::string(bytes, 5), std::string("AB\0\xFFz", 5));
  QRXUNLS::encryptInPlace(bytes, 0);
  EXPECT_EQ(bytes[0], 'A');

  // The printable form stores the scrambled bytes in hexadecimal.
  char* encoded = QRXUNLS::encodeNLS("pw");
  ASSERT_NE(encoded, nullptr);
  // The same keys apply: p is 0x70 ^ 0x5B = 0x2B and w is 0x77 ^ 0x7A = 0x0D. The caller owns the
  // result and frees it with delete[].
  EXPECT_STREQ(encoded, "2B0D");
  delete[] encoded;
}

}  // namespace
