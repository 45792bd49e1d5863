// A document that touches every element of the DataMining vocabulary:
// parse, write, parse, write gives identical text, the written text is the
// fixture's one-line form, every task complies and no reference dangles.
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "test_dm_support.h"

using namespace qrxgDataMining;
using namespace dmtest;

namespace {

class RoundTripTest : public DataMiningTest {};

std::string fixture(const char* name) {
  std::ifstream in(std::string(QRX_TEST_DATA_DIR) + "/datamining/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The fixture holds one element per line; its one-line form drops the line
// breaks between tags.
std::string oneLine(const std::string& text) {
  std::string out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) out += line;
  return out;
}

// The tags of the text's start tags.
std::set<std::string> tagsOf(const std::string& text) {
  std::set<std::string> tags;
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
    if (text[at + 1] == '/') continue;
    const size_t end = text.find_first_of(" />", at + 1);
    tags.insert(text.substr(at + 1, end - at - 1));
  }
  return tags;
}

TEST_F(RoundTripTest, everyElementRoundTripsToIdenticalText) {
  const std::string text = fixture("every_element.xml");
  ASSERT_FALSE(text.empty());
  // The fixture does touch every element of the vocabulary.
  const std::set<std::string> tags = tagsOf(text);
  for (uint32_t id = 1; id <= 31; ++id) {
    const std::string tag = QRXGDataMining::getElemTypeWithID(id).c_str();
    EXPECT_EQ(tags.count(tag), 1u) << tag;
  }

  QRXGDataMining first;
  track(first);
  ASSERT_EQ(first.parseString(QRXString(text.c_str())), 0);
  EXPECT_EQ(first.readOwnStartTag(), 1);
  const std::string written1 = written(first);
  EXPECT_EQ(written1, oneLine(text));

  QRXGDataMining second;
  track(second);
  ASSERT_EQ(second.parseString(QRXString(written1.c_str())), 0);
  const std::string written2 = written(second);
  EXPECT_EQ(written2, written1);

  // Everything but the root's choice of one kind of child complies, and
  // every reference finds its target.
  EXPECT_EQ(verdict(second), fails(1, 1));
  short rc = 0;
  for (uint32_t i = 0; i < second.getNbOfMiningTasks(); ++i)
    EXPECT_EQ(verdict(second.getMiningTask(i, rc)), passes()) << i;
  EXPECT_EQ(verdict(second.getClasTestTask(0, rc)), passes());
  EXPECT_EQ(verdict(second.getTestTask(0, rc)), passes());
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(second.hasDanglingReferences(), 0);

  // A copy and a re-parse into the used root write the same again.
  QRXGDataMining copy(second);
  EXPECT_EQ(written(copy), written1);
  ASSERT_EQ(second.parseString(QRXString(written1.c_str())), 0);
  EXPECT_EQ(written(second), written1);
  EXPECT_EQ(second.hasDanglingReferences(), 0);
}

TEST_F(RoundTripTest, awkwardTextsReadBackAsWritten) {
  // Values with markup characters, tabs and line breaks (as character
  // references), quotes and backslashes in category names.
  const std::string text =
      "<DataMining><MiningSettings powerOptions=\"a&#9;b&#10;c&#13;d &amp;amp; &lt;x&gt; &quot;q&quot; 'p'\">"
      "<CategoryMatrix name=\"m\"><MiningCategories>x\\ \"y z\\\\\"\" \"line&#13;&#10;break\" \"\\\"\" "
      "\"a b\\</MiningCategories><Matrix/></CategoryMatrix>"
      "<LogicalDataSpec><MiningField name=\"f\" type=\"numerical\"/></LogicalDataSpec><RegSettings/>"
      "</MiningSettings></DataMining>";
  QRXGDataMining root;
  ASSERT_EQ(root.parseString(QRXString(text.c_str())), 0);
  short rc = 0;
  const QRXGMiningSettings& s = root.getMiningSettings(rc);
  EXPECT_STREQ(s.getPowerOptions(rc).c_str(), "a\tb\nc\rd &amp; <x> \"q\" 'p'");
  const QRXGMiningCategories& c = s.getCategoryMatrix(0, rc).getMiningCategories(rc);
  ASSERT_EQ(c.getNbOfCatNames(), 5u);
  EXPECT_STREQ(c.getCatName(0, rc).c_str(), "x\\");
  EXPECT_STREQ(c.getCatName(1, rc).c_str(), "y z\\\"");
  EXPECT_STREQ(c.getCatName(2, rc).c_str(), "line\r\nbreak");
  EXPECT_STREQ(c.getCatName(3, rc).c_str(), "\"");
  // An unclosed quote runs to the end of the text.
  EXPECT_STREQ(c.getCatName(4, rc).c_str(), "a b\\");
  EXPECT_EQ(rc, 0);
  const std::string written1 = written(root);
  EXPECT_EQ(written1.find('\n'), std::string::npos);
  QRXGDataMining back;
  ASSERT_EQ(back.parseString(QRXString(written1.c_str())), 0);
  EXPECT_STREQ(back.getMiningSettings(rc).getPowerOptions(rc).c_str(), "a\tb\nc\rd &amp; <x> \"q\" 'p'");
  const QRXGMiningCategories& b = back.getMiningSettings(rc).getCategoryMatrix(0, rc).getMiningCategories(rc);
  ASSERT_EQ(b.getNbOfCatNames(), 5u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_STREQ(b.getCatName(i, rc).c_str(), c.getCatName(i, rc).c_str()) << i;
  // A quoted word cannot end in a backslash: the one name with blanks and
  // a trailing backslash loses it, and the text is stable from then on.
  EXPECT_STREQ(b.getCatName(4, rc).c_str(), "a b");
  EXPECT_EQ(written(back), written1);
}

}  // namespace
