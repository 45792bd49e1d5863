// The checks of an XML text before the parser library reads it: start tags
// of more attributes than a limit.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXXMLInputCheck.h"

namespace {

enum class Form { kBytes, kUTF16BE, kUTF16LE, kUTF32BE };

// text in form, each unit big- or little-endian (ASCII and the BMP only).
std::string encode(const std::u16string& text, Form form) {
  std::string out;
  for (const char16_t c : text) {
    switch (form) {
      case Form::kBytes:
        out += static_cast<char>(c);
        break;
      case Form::kUTF16BE:
        out += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        break;
      case Form::kUTF16LE:
        out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        break;
      case Form::kUTF32BE:
        out += {0, 0, static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
        break;
    }
  }
  return out;
}

bool crowded(const std::string& bytes, const char* forced, qrxxml::TextPosition& at) {
  return qrxxml::findCrowdedTag(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), forced, 2, at);
}

// With a limit of two attributes: what counts as one, what is skipped, and
// where a crowded tag stands.
TEST(XMLInputCheck, startTagsOfMoreAttributesThanTheLimitAreFound) {
  const struct {
    const char16_t* text;
    bool found;
    uint64_t line, column;
  } cases[] = {
      {u"<r a=\"1\" b=\"2\"/>", false, 0, 0},
      {u"<r a=\"1\" b=\"2\" c=\"3\"/>", true, 1, 1},
      {u"<r><x a=\"1\" b='2' c=\"3\"></x></r>", true, 1, 4},
      {u"<r>\n  <x a='1' b='2' c='3'/></r>", true, 2, 3},
      // Values, whichever quote, and text hold any "=".
      {u"<r a=\"x=y=z\" b=\"==\"/>", false, 0, 0},
      {u"<r a='x\"=' b=\"'==\"/>", false, 0, 0},
      {u"<r a=\"1>\" b=\"2\">a=b=c=d</r>", false, 0, 0},
      // Comments, CDATA sections and instructions hold anything.
      {u"<r><!-- <x a=\"1\" b=\"2\" c=\"3\"/> ' --></r>", false, 0, 0},
      {u"<r><![CDATA[<x a=1 b=2 c=3>]]></r>", false, 0, 0},
      {u"<?pi a=1 b=2 c=3?><r/>", false, 0, 0},
      {u"<r><!-- x --><y a='1' b='2' c='3'/></r>", true, 1, 14},
      // End tags count nothing.
      {u"<r></r a=1 b=2 c=3>", false, 0, 0},
      // A document type declaration is left to the parse.
      {u"<!DOCTYPE r><r a=\"1\" b=\"2\" c=\"3\"/>", false, 0, 0},
      // Cut off texts end the search.
      {u"<r a=\"1\" b=\"2 c=3 d=4", false, 0, 0},
      {u"<r><!-- a=1 b=2 c=3", false, 0, 0},
      {u"<r a=1 b=2 c", false, 0, 0},
      // Names of characters whose bytes read "=" (U+3D3D).
      {u"<r \u3D3D\u3D3D=\"1\" b=\"2\"/>", false, 0, 0},
  };
  const struct {
    Form form;
    const char* forced;
  } forms[] = {
      {Form::kBytes, nullptr},    {Form::kBytes, "ISO-8859-1"}, {Form::kUTF16BE, "UTF-16BE"},
      {Form::kUTF16BE, nullptr},  {Form::kUTF16LE, nullptr},    {Form::kUTF16LE, "UTF-16LE"},
      {Form::kUTF32BE, nullptr},
  };
  for (const auto& f : forms) {
    for (const auto& c : cases) {
      const std::u16string text = c.text;
      // The bytes of U+3D3D read "=" only as units of two or four bytes.
      if (f.form == Form::kBytes && text.find(u'\u3D3D') != std::u16string::npos) continue;
      qrxxml::TextPosition at{0, 0};
      const bool found = crowded(encode(text, f.form), f.forced, at);
      const std::string what = std::string(text.begin(), text.end()) + " / " + std::to_string(int(f.form));
      EXPECT_EQ(c.found, found) << what;
      if (!c.found) continue;
      EXPECT_EQ(c.line, at.line) << what;
      EXPECT_EQ(c.column, at.column) << what;
    }
  }
}

// A UTF-16 text with a byte-order mark says its own order.
TEST(XMLInputCheck, byteOrderMarkDecidesTheOrder) {
  qrxxml::TextPosition at{0, 0};
  const std::u16string tag = u"<r a='1' b='2' c='3'/>";
  EXPECT_TRUE(crowded("\xFF\xFE" + encode(tag, Form::kUTF16LE), nullptr, at));
  EXPECT_EQ(2u, at.column);  // after the mark
  EXPECT_TRUE(crowded("\xFE\xFF" + encode(tag, Form::kUTF16BE), nullptr, at));
  EXPECT_TRUE(crowded("\xFF\xFE" + encode(tag, Form::kUTF16LE), "UTF-16", at));
  EXPECT_FALSE(crowded(std::string(), nullptr, at));
  // A text of one byte has no order to look for (in a block of its own
  // size, so that a read past it is seen).
  for (const char* forced : {static_cast<const char*>(nullptr), "UTF-16"}) {
    const std::vector<unsigned char> one{0xFF};
    EXPECT_FALSE(qrxxml::findCrowdedTag(one.data(), one.size(), forced, 2, at));
  }
}

}  // namespace
