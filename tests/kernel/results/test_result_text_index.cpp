/*
 * Checks an index that finds the content of a named element in a tagged text and must answer
 * exactly as the plain search qrxXmlFindContent does. An index keeps state between calls, so the
 * tests ask one object repeatedly, switch texts under it, and offer equal bytes at another
 * address. An answer is a pointer and a length; helpers turn it into a string in which missing and
 * empty content stay distinct. The last test goes one layer up, to the QRXScoringResult readers
 * that convert such content to numbers or text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXResultTextIndex.h"
#include "QRXScoringResult.h"

namespace {

const char* const kMissing = "(missing)";

// The length is needed because the content is not terminated: it runs straight on into its close
// tag. A null pointer is tested first, so n is not used when nothing was found.
std::string answerOf(const char* content, int n) {
  return content == nullptr ? std::string(kMissing) : std::string(content, static_cast<size_t>(n));
}

std::string indexed(QRXResultTextIndex& index, const std::string& text, const char* element) {
  int n = -1;
  const char* content = index.content(text.data(), static_cast<int>(text.size()), element, &n);
  return answerOf(content, n);
}

struct IndexCase {
  const char* what;
  // A std::string rather than a char pointer, because two of the texts contain a NUL and must keep
  // their full 17 bytes.
  std::string text;
  const char* element;
  const char* expected;
};

// Combines names that are easy to confuse: Q1 occurs twice, Q10 begins with Q1, and the two Sn
// elements differ in their ID attribute.
const std::string kClustering =
    "<ClusID1>1</ClusID1><Score1>0.63</Score1><Q1>0.74</Q1><ClusID2>2</ClusID2>"
    "<Sn ID=\"1\">0.63</Sn><Sn ID=\"2\">0.43</Sn><Q10>9</Q10><Q1>second</Q1>";

// Each text is asked three times in a row: the first answer comes from the
// search, the later ones from the list of a plain text; all are the search's.
TEST(ResultTextIndex, answersAsTheSearchOnTheSameTextAgain) {
  // A plain name must match whole and yields its first element, so "Sn" gives 0.63, while
  // attribute text added to the name reaches the second Sn with 0.43. An element opened and closed
  // around nothing has empty content, but an empty-element tag counts as missing. A NUL ends the
  // search even when the given length goes beyond it.
  const std::vector<IndexCase> cases = {
      {"first element", kClustering, "ClusID1", "1"},
      {"a later element", kClustering, "ClusID2", "2"},
      {"the first of two of one name", kClustering, "Q1", "0.74"},
      {"a longer name that begins alike", kClustering, "Q10", "9"},
      {"a prefix of names only", kClustering, "Q", kMissing},
      {"a prefix of a name", kClustering, "Score", kMissing},
      {"a name longer than any", kClustering, "Score1x", kMissing},
      {"an element with attributes", kClustering, "Sn", "0.63"},
      {"a name with attribute text: searched", kClustering, "Sn ID=\"2\"", "0.43"},
      {"case matters", kClustering, "clusid1", kMissing},
      {"empty content", "<ClassId></ClassId><Confidence>1</Confidence>", "ClassId", ""},
      {"an empty-element tag has no content", "<A>1</A><NodeId/><B>2</B>", "NodeId", kMissing},
      {"after an empty-element tag", "<A>1</A><NodeId/><B>2</B>", "B", "2"},
      {"a closing bracket in the content", "<A>x>y</A><B>2</B>", "A", "x>y"},
      {"entities stay as written", "<ClassId>a&amp;b</ClassId>", "ClassId", "a&amp;b"},
      {"nested markup: searched", "<A><B>1</B></A><B>2</B>", "B", "1"},
      {"nested markup, outer element", "<A><B>1</B></A>", "A", "<B>1</B>"},
      {"an element never closed", "<A>1</A><Open>2", "Open", kMissing},
      {"a plain element before markup", "<A>1</A><B><C>2</C></B>", "A", "1"},
      {"an element inside markup after a plain one", "<A>1</A><B><C>2</C></B>", "C", "2"},
      {"missing from a text with markup", "<A>1</A><B><C>2</C></B>", "D", kMissing},
      {"a close tag of another name", "<A>1</B><C>3</C>", "C", "3"},
      {"text before the first element", "x<A>1</A>", "A", "1"},
      {"text between elements", "<A>1</A> <B>2</B>", "B", "2"},
      {"a blank ending the text", "<A>1</A> ", "A", "1"},
      {"a tag with a slash among its attributes", "<A x=\"/\">1</A>", "A", "1"},
      {"a NUL before the element ends the search",
       std::string("<A>1</A>\0<B>2</B>", 17), "B", kMissing},
      {"a NUL inside the content", std::string("<A>1\0</A><B>2</B>", 17), "A", kMissing},
      {"an empty element name", "<A>1</A>", "", kMissing},
  };
  for (const IndexCase& c : cases) {
    // Each case gets a new index, so round 1 meets a text that the index has not seen.
    QRXResultTextIndex index;
    int n = -1;
    const char* found = qrxXmlFindContent(c.text.data(), static_cast<int>(c.text.size()), c.element, &n);
    const std::string search = answerOf(found, n);
    // The table is checked against the search first, so a wrong expectation can be told from a
    // wrong answer of the index.
    EXPECT_EQ(c.expected, search) << c.what;
    for (int round = 1; round <= 3; ++round)
      EXPECT_EQ(c.expected, indexed(index, c.text, c.element)) << c.what << ", round " << round;
  }
}

TEST(ResultTextIndex, everyElementOfAListedTextIsAnsweredInAnyOrder) {
  QRXResultTextIndex index;
  // This call introduces the text; the later ones ask out of document order, include the absent
  // Q2, and end with the first name again.
  EXPECT_EQ("1", indexed(index, kClustering, "ClusID1"));
  const std::vector<std::pair<const char*, const char*>> asked = {
      {"Sn", "0.63"}, {"Q10", "9"},    {"Score1", "0.63"}, {"ClusID2", "2"},
      {"Q1", "0.74"}, {"Q2", kMissing}, {"ClusID1", "1"},
  };
  for (const auto& a : asked) EXPECT_EQ(a.second, indexed(index, kClustering, a.first)) << a.first;
}

// The bytes are compared on every call: a text that differs from the listed
// one, even only near its end or by its length, is answered for itself.
TEST(ResultTextIndex, anotherTextIsNeverAnsweredFromTheList) {
  const std::string a = "<ClusID1>1</ClusID1><Score1>0.5</Score1>";
  // Has the same 40 bytes in length as a, and differs only in the digit of the last close tag.
  // Score1 is therefore never closed and counts as missing.
  const std::string lastByte = "<ClusID1>1</ClusID1><Score1>0.5</Score2>";
  const std::string longer = a + "<Q1>3</Q1>";
  // Equals the first 20 bytes of a, so comparing only the bytes both texts share would mistake one
  // for the other.
  const std::string shorter = "<ClusID1>1</ClusID1>";
  QRXResultTextIndex index;
  EXPECT_EQ("0.5", indexed(index, a, "Score1"));
  EXPECT_EQ("0.5", indexed(index, a, "Score1"));
  EXPECT_EQ(kMissing, indexed(index, lastByte, "Score1"));
  EXPECT_EQ(kMissing, indexed(index, lastByte, "Score1"));
  EXPECT_EQ("3", indexed(index, longer, "Q1"));
  EXPECT_EQ("3", indexed(index, longer, "Q1"));
  EXPECT_EQ(kMissing, indexed(index, shorter, "Score1"));
  EXPECT_EQ("1", indexed(index, shorter, "ClusID1"));
  // Returning to the first text after three others must still give its own answer.
  EXPECT_EQ("0.5", indexed(index, a, "Score1"));
  // A text read through a length shorter than its bytes is the shorter text.
  int n = -1;
  // The 30 bytes are 20 for the ClusID1 element, 8 for the Score1 tag and 2 of its content, "0.".
  // The close tag lies beyond the length, so the answer is null, while ClusID1 is still complete.
  EXPECT_EQ(nullptr, index.content(a.data(), 30, "Score1", &n));
  EXPECT_EQ(nullptr, index.content(a.data(), 30, "Score1", &n));
  const char* id = index.content(a.data(), 30, "ClusID1", &n);
  EXPECT_EQ("1", answerOf(id, n));
}

// The answers point into the caller's text, as the search's do.
TEST(ResultTextIndex, answersPointIntoTheCallersText) {
  const std::string kept = "<A>1</A><B>22</B>";
  const std::string copy = kept;
  QRXResultTextIndex index;
  int n = 0;
  index.content(kept.data(), static_cast<int>(kept.size()), "B", &n);
  // The bytes equal those of the first call but lie in another buffer, so a pointer remembered
  // from that call would lead into the wrong string.
  const char* at = index.content(copy.data(), static_cast<int>(copy.size()), "B", &n);
  // The content of B starts at offset 11: 8 bytes for the A element and 3 for the opening tag.
  EXPECT_EQ(copy.data() + 11, at);
  EXPECT_EQ(2, n);
}

// The readers through an index give what the readers without one give.
TEST(ResultTextIndex, readersThroughTheIndexConvertAsWithout) {
  const std::string t = "<ClusID1>7</ClusID1><Score1>0.25</Score1><ClassId>a&lt;b</ClassId>"
                        "<Bad>x</Bad>";
  const uint32_t n = static_cast<uint32_t>(t.size());
  QRXResultTextIndex index;
  for (int round = 1; round <= 2; ++round) {
    // Outputs are set afresh in each round, so a value left from the round before cannot pass for
    // a new one.
    int32_t id = -1;
    EXPECT_EQ(0, QRXScoringResult::readIntegerOf(index, t.c_str(), n, "ClusID1", id));
    EXPECT_EQ(7, id);
    double score = -1;
    EXPECT_EQ(0, QRXScoringResult::readRealOf(index, t.c_str(), n, "Score1", score));
    EXPECT_EQ(0.25, score);
    double bad = -1;
    // Content that does not convert and an element that is absent both give -2, and the output is
    // zeroed: below, id drops from 7 to 0.
    EXPECT_EQ(-2, QRXScoringResult::readRealOf(index, t.c_str(), n, "Bad", bad));
    EXPECT_EQ(0.0, bad);
    EXPECT_EQ(-2, QRXScoringResult::readIntegerOf(index, t.c_str(), n, "Missing", id));
    EXPECT_EQ(0, id);
    char label[8];
    // Unlike the index, this reader resolves entities: the six characters of the content become
    // three, which fit with their terminator.
    EXPECT_EQ(0, QRXScoringResult::readTextOf(index, t.c_str(), n, "ClassId", label, sizeof label));
    EXPECT_STREQ("a<b", label);
    char small[3];
    // The converted label needs 4 bytes with its terminator. A buffer of 3 gives -2 and an empty
    // string, not a shortened label.
    EXPECT_EQ(-2, QRXScoringResult::readTextOf(index, t.c_str(), n, "ClassId", small, sizeof small));
    EXPECT_STREQ("", small);
  }
}

}  // namespace
