/*
 * Exercises the records that write scoring results as small XML texts and read them back, for
 * classification, clustering and regression, plus the search functions that locate elements,
 * contents and attributes. A record built with a null buffer is a writer: its setters append
 * elements until the maximum length from the specification is reached. A record built over a
 * buffer is a reader whose getters look up elements in that text. Many tests chain the two: they
 * write, take a copy with textOf, and hand the copy to a reader. In the cases here setters return
 * 0 when the element was written and 1 when it was refused, while getters return 0 or, for a value
 * they can't deliver, -2.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXScoringResult.h"
#include "test_results_support.h"

namespace {

using ScoringResultTest = ResultTest;

// Builds the string from pointer and length, so it doesn't depend on a terminator. The returned
// copy stays intact when the record is reset or written again.
std::string textOf(const QRXScoringResult& r) { return std::string(r.getResult(), r.getLength()); }

// With a null specification the class label is wanted and the node ID is not. The confidence 1/3
// is written with 16 digits, enough for the reader to get back the identical double, hence the
// exact comparison.
TEST_F(ScoringResultTest, classificationWithoutSpecificationWritesClassAndConfidence) {
  QRXClaScoringResult w(nullptr, nullptr, 0);
  EXPECT_EQ(1, w.wantClassId());
  EXPECT_EQ(0, w.wantNodeId());
  EXPECT_EQ(0, w.setPredClass("A"));
  EXPECT_EQ(0, w.setConfidence(1.0 / 3));
  EXPECT_EQ("<ClassId>A</ClassId><Confidence>0.3333333333333333</Confidence>", textOf(w));

  // The reader takes a writable character pointer, so it gets a named copy that lives as long as
  // the reader does.
  std::string copy = textOf(w);
  QRXClaScoringResult r(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
  double confidence = 0;
  EXPECT_EQ(0, r.getConfidence(confidence));
  EXPECT_EQ(1.0 / 3, confidence);
  QRXString label;
  EXPECT_EQ(0, r.getPredClass(label));
  EXPECT_STREQ("A", label.c_str());
  // The label still holds "A" from the call before; a failed getter must empty it so that no stale
  // value looks like an answer.
  EXPECT_EQ(-2, r.getNodeID(label));
  EXPECT_STREQ("", label.c_str());
}

// The element for class A takes 20 bytes. The confidence needs 25 bytes of tags plus 32 reserved
// for the number, so 20 + 57 = 77 is over the limit of 40 and the text stays as it was.
TEST_F(ScoringResultTest, elementThatDoesNotFitIsDroppedWithOneWarning) {
  QRXClaScoringResult w("<ClassId/><MaxResLen>40</MaxResLen>", nullptr, 0);
  EXPECT_EQ(40u, w.getMaxLength());
  EXPECT_EQ(0, w.setPredClass("A"));
  EXPECT_EQ("<ClassId>A</ClassId>", textOf(w));
  // 20 + 25 + 32 reserved characters exceed 40.
  EXPECT_EQ(1, w.setConfidence(0.5));
  EXPECT_EQ(2810, lastNumber());
  EXPECT_EQ("40", lastArg1());
  // A second refusal still returns 1 but adds no further report, so a long scoring run doesn't
  // repeat the warning for one record.
  EXPECT_EQ(1, w.setConfidence(0.25));
  EXPECT_EQ((Reports{"W 2810"}), raised());
  EXPECT_EQ("<ClassId>A</ClassId>", textOf(w));
  // Later elements that fit are still written.
  w.resetText();
  // After the reset the 20 bytes are counted from an empty text again and fit into 40.
  EXPECT_EQ(0, w.setPredClass("B"));
  EXPECT_EQ("<ClassId>B</ClassId>", textOf(w));
}

// A kept text goes back whole or not at all; a record's serial is its own
// and changes when its class order does.
TEST_F(ScoringResultTest, writtenElementsAreAppendedWholeAndSerialsAreNeverShared) {
  QRXClaScoringResult w("<ClassId/><MaxResLen>30</MaxResLen>", nullptr, 0);
  const std::string kept = "<ClassId>A</ClassId>";  // 20 bytes
  // The first append brings the text to 20 of 30 bytes. The same bytes again would make 40, so the
  // second call returns 1 and leaves the text untouched instead of cutting it.
  EXPECT_EQ(0, w.appendWritten(kept.data(), static_cast<uint32_t>(kept.size())));
  EXPECT_EQ(kept, textOf(w));
  EXPECT_EQ(1, w.appendWritten(kept.data(), static_cast<uint32_t>(kept.size())));
  EXPECT_EQ(kept, textOf(w)) << "40 bytes exceed 30: nothing is appended";
  EXPECT_EQ((Reports{"W 2810"}), raised());
  w.resetText();
  // The length argument decides what is appended: 10 bytes are the nine of the start tag and the
  // label. The end tag is missing, and the record doesn't check that the piece is a complete
  // element.
  EXPECT_EQ(0, w.appendWritten(kept.data(), 10));
  EXPECT_EQ("<ClassId>A", textOf(w));

  QRXClaScoringResult other("<ClassId/>", nullptr, 0);
  // Two records alive at the same time have different serials, even with nearly the same
  // specification. Indexing the classes gives a record a new one, which again must not collide
  // with the other record's.
  EXPECT_NE(w.getSerial(), other.getSerial());
  const uint64_t before = other.getSerial();
  other.indexAllClasses({QRXString("A"), QRXString("B")});
  EXPECT_NE(before, other.getSerial());
  EXPECT_NE(w.getSerial(), other.getSerial());
  // A reading record writes nothing.
  std::string copy = kept;
  QRXClaScoringResult r(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
  // The reader refuses the append with 1, and the buffer it was built over must be unchanged
  // afterwards.
  EXPECT_EQ(1, r.appendWritten("x", 1));
  EXPECT_EQ(kept, copy);
}

TEST_F(ScoringResultTest, maximumLengthFromSpecification) {
  // Text that isn't a number gives 0, a negative number falls back to the default, and values that
  // are too large are capped at the limit, also when they have 23 digits and overflow every
  // integer type. Element names are case-sensitive, so the lower-case spelling counts as absent
  // and gives the default too.
  const struct {
    const char* spec;
    uint32_t expected;
  } cases[] = {
      {"<MaxResLen>500</MaxResLen>", 500},
      {"<MaxResLen>abc</MaxResLen>", 0},
      {"<MaxResLen>-1</MaxResLen>", QRXScoringResult::cvMaxResLen},
      {"<MaxResLen>4294967295</MaxResLen>", QRXScoringResult::cvMaxResLenLimit},
      {"<MaxResLen>99999999999999999999999</MaxResLen>", QRXScoringResult::cvMaxResLenLimit},
      {"<maxreslen>10</maxreslen>", QRXScoringResult::cvMaxResLen},
      {"<ClassId/>", QRXScoringResult::cvMaxResLen},
  };
  for (const auto& c : cases) {
    QRXRegScoringResult w(c.spec, nullptr, 0);
    EXPECT_EQ(c.expected, w.getMaxLength()) << c.spec;
  }
}

// A maximum of 0 isn't treated as "no limit": the first element is already refused, and the
// warning names 0 as the limit.
TEST_F(ScoringResultTest, nonNumericMaximumRefusesTheFirstElement) {
  QRXRegScoringResult w("<MaxResLen>abc</MaxResLen>", nullptr, 0);
  EXPECT_EQ(1, w.setPredVal(1.5));
  EXPECT_EQ(2810, lastNumber());
  EXPECT_EQ("0", lastArg1());
  EXPECT_EQ("", textOf(w));
}

// Requests name classes by label, but the scorer asks by index, so indexAllClasses has to run
// before wantClassConfidence. It translates the labels into positions of the model's class list.
TEST_F(ScoringResultTest, requestedClassConfidencesFollowTheModelOrder) {
  const std::vector<QRXString> classes = {"low", "mid", "high"};
  QRXClaScoringResult one("<Confn ID=\"high\"/>", nullptr, 0);
  one.indexAllClasses(classes);
  // As soon as a specification is given, the class label is written only on request; compare the
  // null specification, which wants it by default.
  EXPECT_EQ(0, one.wantClassId());
  EXPECT_EQ((std::vector<int>{0, 0, 1}),
            (std::vector<int>{one.wantClassConfidence(0), one.wantClassConfidence(1),
                              one.wantClassConfidence(2)}));

  // Two requests in reverse order, one the model lacks: it lands behind.
  QRXClaScoringResult two("<ClassId/><Confn ID=\"none\"/><Confn ID=\"mid\"/><Confn ID=\"low\"/>",
                          nullptr, 0);
  // The merged list holds the three model classes in model order, then the requested label the
  // model doesn't know: low, mid, high, none. "high" is listed although it wasn't requested, so
  // being in the list doesn't mean being wanted; index 2 answers 0.
  two.indexAllClasses(classes);
  EXPECT_EQ(1, two.wantClassId());
  const QRXArray<QRXString>* names = two.getRequestedClasses();
  ASSERT_NE(nullptr, names);
  ASSERT_EQ(4, names->size());
  EXPECT_STREQ("low", (*names)[0].c_str());
  EXPECT_STREQ("mid", (*names)[1].c_str());
  EXPECT_STREQ("high", (*names)[2].c_str());
  EXPECT_STREQ("none", (*names)[3].c_str());
  EXPECT_EQ(1, two.wantClassConfidence(0));
  EXPECT_EQ(1, two.wantClassConfidence(1));
  EXPECT_EQ(0, two.wantClassConfidence(2));

  QRXClaScoringResult all("<Confn all=\"true\"/>", nullptr, 0);
  all.indexAllClasses(classes);
  EXPECT_EQ(0, all.wantClassId());
  // The "all" attribute switches on every class of the model without naming any of them.
  for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(1, all.wantClassConfidence(j));

  QRXClaScoringResult none(nullptr, nullptr, 0);
  none.indexAllClasses(classes);
  EXPECT_EQ(0, none.wantClassConfidence(0));
}

TEST_F(ScoringResultTest, labelsAreEscapedAndReadBackExactly) {
  // The second label would end its element early if it were written unescaped. The fourth already
  // looks like an escape and must come back as five characters, not as a single ampersand. The
  // last holds a two-byte UTF-8 character that must pass through unchanged.
  const char* labels[] = {"a<b", "</ClassId><ClassId>x", "R&D \"big\"", "&amp;", "caf\xc3\xa9"};
  for (const char* label : labels) {
    QRXClaScoringResult w("<ClassId/><NodeId/><Confn all=\"true\"/>", nullptr, 0);
    ASSERT_EQ(0, w.setNodeID(label));
    ASSERT_EQ(0, w.setPredClass(label));
    ASSERT_EQ(0, w.setConfidence(0.75));
    ASSERT_EQ(0, w.setConfidence(label, 0.125));
    std::string copy = textOf(w);
    // Length 0 with a terminated, non-empty buffer lets the reader find the end of the text
    // itself.
    QRXClaScoringResult r(nullptr, &copy[0], 0);
    QRXString got;
    EXPECT_EQ(0, r.getPredClass(got));
    EXPECT_STREQ(label, got.c_str());
    EXPECT_EQ(0, r.getNodeID(got));
    EXPECT_STREQ(label, got.c_str());
    double c = 0;
    EXPECT_EQ(0, r.getConfidence(c));
    EXPECT_EQ(0.75, c);
    // The per-class confidence is looked up by the plain label although the ID attribute holds the
    // escaped form. It must also not be mixed up with the overall confidence of 0.75.
    EXPECT_EQ(0, r.getConfidence(QRXString(label), c)) << copy;
    EXPECT_EQ(0.125, c);
  }
}

// An escaped text is written whole when its escaped length fits, also when
// the room is short of six bytes for each of its bytes, and not at all when
// it does not fit.
TEST_F(ScoringResultTest, escapedTextsFitByTheirEscapedLength) {
  struct Case {
    const char* maxLength;
    const char* label;
    const char* expected;  // "" when it does not fit
  };
  // The tags take 19 bytes; "a&b" escaped takes 7, "<\"&>" 19.
  const Case cases[] = {
      {"2047", "a&b", "<ClassId>a&amp;b</ClassId>"},
      {"30", "a&b", "<ClassId>a&amp;b</ClassId>"},
      {"26", "a&b", "<ClassId>a&amp;b</ClassId>"},
      {"25", "a&b", ""},
      {"38", "<\"&>", "<ClassId>&lt;&quot;&amp;&gt;</ClassId>"},
      {"37", "<\"&>", ""},
      {"23", "it's", "<ClassId>it's</ClassId>"},
      {"21", "\xc3\xa9", "<ClassId>\xc3\xa9</ClassId>"},
  };
  // With limit 30 there are 11 bytes left after the tags, less than the 18 that three label bytes
  // could need at worst, yet the seven escaped bytes fit. Limits 26 and 25 sit on both sides of 19
  // + 7. An apostrophe is not escaped, so "it's" takes four bytes and needs 23.
  for (const Case& c : cases) {
    const std::string spec = std::string("<ClassId/><MaxResLen>") + c.maxLength + "</MaxResLen>";
    QRXClaScoringResult w(spec.c_str(), nullptr, 0);
    EXPECT_EQ(c.expected[0] != '\0' ? 0 : 1, w.setPredClass(c.label)) << c.maxLength << " " << c.label;
    EXPECT_EQ(c.expected, textOf(w)) << c.maxLength << " " << c.label;
  }
  // The per-class confidence: 21 bytes of tags, the label, 32 reserved for
  // the number; "a&b" needs 60 of them.
  for (const char* maxLength : {"60", "59"}) {
    const std::string spec = std::string("<Confn all=\"true\"/><MaxResLen>") + maxLength + "</MaxResLen>";
    QRXClaScoringResult w(spec.c_str(), nullptr, 0);
    const bool fits = std::string(maxLength) == "60";
    // With 59 the finished element of 31 bytes would have had room, but the full 32 bytes for the
    // number are demanded before it is formatted: 21 + 7 + 32 = 60.
    EXPECT_EQ(fits ? 0 : 1, w.setConfidence("a&b", 0.5)) << maxLength;
    EXPECT_EQ(fits ? "<Confn ID=\"a&amp;b\">0.5</Confn>" : "", textOf(w)) << maxLength;
  }
}

// The copying getter needs room for the terminator: "abcdef" fits into 7 bytes but not into 6.
// Then it returns -2 and leaves an empty string rather than a truncated label that could pass for
// another class.
TEST_F(ScoringResultTest, copyingGettersRespectTheCallerBuffer) {
  char text[] = "<ClassId>abcdef</ClassId>";
  QRXClaScoringResult r(nullptr, text, 0);
  char out[7];
  EXPECT_EQ(0, r.getPredClass(out, sizeof out));
  EXPECT_STREQ("abcdef", out);
  char small[6] = "xxxxx";
  EXPECT_EQ(-2, r.getPredClass(small, sizeof small));
  EXPECT_STREQ("", small);
  const char* p = nullptr;
  int n = 0;
  // This overload hands out a pointer and a length, so the value must be used together with its
  // length and not as a terminated string.
  EXPECT_EQ(0, r.getPredClass(p, n));
  EXPECT_EQ("abcdef", std::string(p, n));
}

TEST_F(ScoringResultTest, readersStayWithinTheGivenLength) {
  // The buffer goes on past the length without a terminator.
  char buffer[] = "<ClassId>A</ClassId><Confidence>0.5</Confidence>";
  const uint32_t cut = 20;  // only the class element
  QRXClaScoringResult r(nullptr, buffer, cut);
  // The output variables start with values other than zero to show that a failed getter sets them
  // to 0.
  double c = 7;
  EXPECT_EQ(-2, r.getConfidence(c));
  EXPECT_EQ(0.0, c);
  char out[4];
  EXPECT_EQ(0, r.getPredClass(out, sizeof out));
  EXPECT_STREQ("A", out);

  // A text of length 0 answers nothing.
  char empty[] = "";
  QRXCluScoringResult e(nullptr, empty, 0);
  int32_t id = 5;
  // Here length 0 meets an empty text, so there is nothing to find.
  EXPECT_EQ(-2, e.getBestCluster(id));
  EXPECT_EQ(0, id);
  double q = 3;
  EXPECT_EQ(-2, e.getQuality(1, q));
  EXPECT_EQ(0.0, q);
}

TEST_F(ScoringResultTest, findFunctionsMatchWholeNames) {
  // One text for the different cases: a normal element, an empty one, one that is never closed,
  // and one with an attribute.
  const std::string t = "<Confidence>0.5</Confidence><Empty/><Open>1<Q1 a=\"x\">2</Q1>";
  const int n = static_cast<int>(t.size());
  int len = 0;
  EXPECT_EQ(nullptr, qrxXmlFindContent(t.c_str(), n, "Conf", &len));
  const char* c = qrxXmlFindContent(t.c_str(), n, "Confidence", &len);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ("0.5", std::string(c, len));
  // The element search accepts the self-closing tag and reports its 8 bytes, while the content
  // search finds nothing in it, since there is no end tag.
  EXPECT_NE(nullptr, qrxXmlFindElem(t.c_str(), n, "Empty", &len));
  EXPECT_EQ(8, len);
  EXPECT_EQ(nullptr, qrxXmlFindContent(t.c_str(), n, "Empty", &len));
  EXPECT_EQ(nullptr, qrxXmlFindContent(t.c_str(), n, "Open", &len));  // never closed
  EXPECT_EQ(nullptr, qrxXmlFindElem(t.c_str(), n, "confidence", &len));
  const char* v = qrxXmlFindAttr(t.c_str(), n, "Q1", "a", &len);
  ASSERT_NE(nullptr, v);
  EXPECT_EQ("x", std::string(v, len));
  EXPECT_EQ(nullptr, qrxXmlFindAttr(t.c_str(), n, "Q1", "b", &len));
  // A tag cut by the length has no ">" within the text.
  EXPECT_EQ(nullptr, qrxXmlFindElem(t.c_str(), 5, "Conf", &len));
  EXPECT_EQ(nullptr, qrxXmlFindElem(t.c_str(), 0, "Confidence", &len));
}

// The content search where the element opens the text (the getters' usual
// case) and where it must look further: nested or child elements, an end tag
// with a blank, a NUL or the length cutting the text, attributes, a longer
// name, an end tag of another name first.
struct SrContentCase {
  std::string text;
  int length;  // -1: the whole text
  const char* element;
  const char* content;  // null: not found
};

TEST_F(ScoringResultTest, contentSearchOfTheLeadingElementAndItsFallbacks) {
  // The explicit length is needed because a string built from the literal alone would end at the
  // embedded NUL.
  const std::string nulInContent("<A>x\0</A>", 9);
  // End tags are matched by nesting, so the first case of A within A returns the inner element
  // whole. In the last case the name carries an attribute: the start tag must match it completely,
  // but the end tag is matched by Confn alone.
  const std::vector<SrContentCase> cases = {
      {"<ClassId>A</ClassId><Confidence>0.5</Confidence>", -1, "ClassId", "A"},
      {"<ClassId></ClassId>", -1, "ClassId", ""},
      {"<ClassId>A</ClassId>", 19, "ClassId", nullptr},  // the end tag's '>' is cut off
      {"<ClassId>A</ClassId>", 20, "ClassId", "A"},
      {"<A><A>x</A></A>", -1, "A", "<A>x</A>"},
      {"<A><B>x</B></A>", -1, "A", "<B>x</B>"},
      {"<A>x</A >", -1, "A", "x"},
      {nulInContent, -1, "A", nullptr},
      {"<A b=\"1\">x</A>", -1, "A", "x"},
      {"<AB>x</AB><A>y</A>", -1, "A", "y"},
      {"<A>x</AB><A>y</A>", -1, "A", nullptr},  // the later "<A>" opens a nested element
      {"<A/>", -1, "A", nullptr},
      {"<A>&lt;x&gt;</A>", -1, "A", "&lt;x&gt;"},
      {"<A>x", -1, "A", nullptr},
      {"<A>", -1, "A", nullptr},
      {"<Confn ID=\"a\">0.25</Confn>", -1, "Confn ID=\"a\"", "0.25"},
  };
  for (const SrContentCase& c : cases) {
    const int n = c.length < 0 ? static_cast<int>(c.text.size()) : c.length;
    // An impossible length, so that a found content whose length was not set makes the comparison
    // fail.
    int len = -7;
    const char* at = qrxXmlFindContent(c.text.data(), n, c.element, &len);
    SCOPED_TRACE(c.text + " / " + c.element + " / " + std::to_string(n));
    if (c.content == nullptr) {
      EXPECT_EQ(nullptr, at);
    } else {
      ASSERT_NE(nullptr, at);
      EXPECT_EQ(std::string(c.content), std::string(at, static_cast<size_t>(len)));
    }
  }
}

// The start-tag search against texts where the name sits in a value, is a
// prefix of a longer tag, is an end tag, or lies behind a NUL or the length.
struct SrFindCase {
  std::string text;
  int length;  // -1: the whole text
  const char* element;
  int at;  // offset of the '<', -1: not found
  // Bytes from the opening to the closing bracket, both included: 11 for the plain PredClass tag,
  // 17 with its attribute. The 0 in the rows without a match is not compared.
  int tagLength;
};

TEST_F(ScoringResultTest, startTagSearchFindsExactlyTheElementsTag) {
  const std::string nulBefore("<A>\0<PredClass>", 15);
  // The search steps over the character after an opening bracket without looking at it. A NUL in
  // that place is therefore skipped and the tag at offset 2 is found, whereas a NUL between tags,
  // as in the string above, ends the search.
  const std::string nulAfterLt("<\0<PredClass>", 13);
  const std::string nulInTag("<PredClass\0<PredClass>", 22);
  // Offsets count the bytes before the tag: the Note element takes 6 + 9 + 7 = 22. With length 13
  // the tag starting at 4 has 9 bytes left, one short of the bracket and the nine letters of its
  // name.
  const std::vector<SrFindCase> cases = {
      {"<A>x</A><PredClass>B</PredClass>", -1, "PredClass", 8, 11},
      {"<Note>PredClass</Note><PredClass>C</PredClass>", -1, "PredClass", 22, 11},
      {"<Note>a<PredClass</Note>", -1, "PredClass", -1, 0},  // "<PredClass<" is no tag
      {"<PredClassX>1</PredClassX><PredClass>2</PredClass>", -1, "PredClass", 26, 11},
      {"<PredClassX>1</PredClassX>", -1, "PredClass", -1, 0},
      {"<PredClass a=\"1\">B</PredClass>", -1, "PredClass", 0, 17},
      {"<PredClass/>", -1, "PredClass", 0, 12},
      {"</PredClass>", -1, "PredClass", -1, 0},
      {"</PredClass><PredClass>", -1, "PredClass", 12, 11},
      {"<<PredClass>", -1, "PredClass", -1, 0},  // the character after a '<' is stepped over
      {"<<<PredClass>", -1, "PredClass", 2, 11},
      {nulBefore, -1, "PredClass", -1, 0},
      {nulAfterLt, -1, "PredClass", 2, 11},
      {nulInTag, -1, "PredClass", -1, 0},  // the first match has no '>' before the NUL
      {"xx<PredClass>", -1, "PredClass", 2, 11},
      {"xx<PredClass>", 12, "PredClass", -1, 0},  // the '>' is past the length
      {"<A/><PredClass>", 4, "PredClass", -1, 0},
      {"<A/><PredClass>", 13, "PredClass", -1, 0},  // the tag starts too late for its name
      {"<B><B><A>", -1, "A", 6, 3},
      {"<A>", 3, "A", 0, 3},
      {"<A", 2, "A", -1, 0},
      {"A<", 2, "A", -1, 0},
  };
  for (const SrFindCase& c : cases) {
    const int n = c.length < 0 ? static_cast<int>(c.text.size()) : c.length;
    int len = -7;
    const char* at = qrxXmlFindElem(c.text.data(), n, c.element, &len);
    SCOPED_TRACE(c.text + " / " + c.element + " / " + std::to_string(n));
    if (c.at < 0) {
      EXPECT_EQ(nullptr, at);
      EXPECT_EQ(-7, len) << "the length is left alone when nothing is found";
    } else {
      ASSERT_NE(nullptr, at);
      EXPECT_EQ(c.at, static_cast<int>(at - c.text.data()));
      EXPECT_EQ(c.tagLength, len);
    }
  }
}

TEST_F(ScoringResultTest, clusteringRecordWritesRequestedClusters) {
  QRXCluScoringResult w("<ClusID1/><Qn ID=\"3\"/><Qn ID=\"0\"/><Qn ID=\"x\"/><Qn ID=\"99999999\"/>",
                        nullptr, 0);
  EXPECT_EQ(1, w.wantClusterId());
  // The limit is the highest accepted cluster ID plus one, here 3 + 1. The IDs 0, "x" and 99999999
  // are ignored; accepting the last would push the limit up enormously. Cluster IDs start at 1.
  EXPECT_EQ(4, w.requestedClusterLimit());
  EXPECT_EQ(1, w.wantCluster(3));
  EXPECT_EQ(0, w.wantCluster(0));
  EXPECT_EQ(0, w.wantCluster(1));
  // The clustering record calls this element Conf, where the classification record writes
  // Confidence.
  EXPECT_EQ(0, w.setConfidence(0.9));
  // One call appends three elements, for ID, score and quality. They are separate from the Sn and
  // Qn elements below, which carry the cluster ID as an attribute.
  EXPECT_EQ(0, w.setBestCluster(3, 0.5, 0.25));
  EXPECT_EQ(0, w.set2ndBestCluster(1, 0.1, 2.5e-20));
  EXPECT_EQ(0, w.setScore(3, 0.5));
  EXPECT_EQ(0, w.setQuality(3, 0.25));
  EXPECT_EQ(
      "<Conf>0.9</Conf><ClusID1>3</ClusID1><Score1>0.5</Score1><Q1>0.25</Q1>"
      "<ClusID2>1</ClusID2><Score2>0.1</Score2><Q2>2.5e-20</Q2>"
      "<Sn ID=\"3\">0.5</Sn><Qn ID=\"3\">0.25</Qn>",
      textOf(w));

  std::string copy = textOf(w);
  QRXCluScoringResult r(nullptr, &copy[0], 0);
  int32_t id = 0;
  double v = 0;
  EXPECT_EQ(0, r.get2ndBestCluster(id));
  EXPECT_EQ(1, id);
  EXPECT_EQ(0, r.getQualityOf2ndBest(v));
  EXPECT_EQ(2.5e-20, v);
  EXPECT_EQ(0, r.getScore(3, v));
  EXPECT_EQ(0.5, v);
  // Cluster 1 has a score as second best, but no Sn element of its own, so the lookup by ID fails.
  EXPECT_EQ(-2, r.getScore(1, v));
  EXPECT_EQ(0, r.getConfidence(v));
  EXPECT_EQ(0.9, v);

  QRXCluScoringResult none("<Qn ID=\"2\"/>", nullptr, 0);
  EXPECT_EQ(0, none.wantClusterId());
}

TEST_F(ScoringResultTest, bestClusterStopsAtTheFirstElementThatDoesNotFit) {
  // 19 for the id element; the score element reserves 17 + 32.
  QRXCluScoringResult w("<MaxResLen>50</MaxResLen>", nullptr, 0);
  // The elements are checked one after the other. The ID element stays in the text although the
  // call returns 1, so a caller can't conclude from 1 that nothing was written.
  EXPECT_EQ(1, w.setBestCluster(2, 0.5, 0.5));
  EXPECT_EQ("<ClusID1>2</ClusID1>", textOf(w));
}

TEST_F(ScoringResultTest, quantileLimitsAreWrittenBothOrNone) {
  QRXRegScoringResult w("<MaxResLen>120</MaxResLen>", nullptr, 0);
  EXPECT_EQ(1, w.wantPredVal());
  EXPECT_EQ(0, w.setPredVal(-12.5));
  EXPECT_EQ(0, w.setRegionID(7));
  const std::string before = textOf(w);
  // Unlike the best cluster, the two limits belong together: if there isn't room for both, neither
  // is written, and the text equals the one before.
  EXPECT_EQ(1, w.setQuantileLimits(1, 2));
  EXPECT_EQ(before, textOf(w));
  w.resetText();
  // From an empty text the same pair fits; it then takes 44 of the 120 bytes.
  EXPECT_EQ(0, w.setQuantileLimits(1, 2));
  EXPECT_EQ(0, w.setPredStdDev(0.001));
  EXPECT_EQ("<loQLabel>1</loQLabel><hiQLabel>2</hiQLabel><predStdDev>0.001</predStdDev>", textOf(w));

  // Joins the two written texts, so one reader can check the elements of both.
  std::string copy = before + textOf(w);
  QRXRegScoringResult r(nullptr, &copy[0], 0);
  double v = 0;
  int32_t region = 0;
  EXPECT_EQ(0, r.getPredVal(v));
  EXPECT_EQ(-12.5, v);
  EXPECT_EQ(0, r.getRegionID(region));
  EXPECT_EQ(7, region);
  EXPECT_EQ(0, r.getQuantileHiLimit(v));
  EXPECT_EQ(2.0, v);
  EXPECT_EQ(0, r.getPredStdDev(v));
  EXPECT_EQ(0.001, v);
}

// The casts replace a dynamic cast through the base class: the matching one returns the same
// object, the others null.
TEST_F(ScoringResultTest, castsAnswerOnlyTheirKind) {
  QRXClaScoringResult c(nullptr, nullptr, 0);
  QRXScoringResult& base = c;
  EXPECT_EQ(&c, base.castCla());
  EXPECT_EQ(nullptr, base.castClu());
  EXPECT_EQ(nullptr, base.castReg());
  EXPECT_EQ(QRXScoringResult::classification, base.getType());
}

}  // namespace
