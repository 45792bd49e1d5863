/*
 * Runs the result getters by symbol and compares what they take out of a small tagged result text.
 * A Getter looks up the entry, puts the text in input 0 and leaves further inputs to the test;
 * call.call() then runs the function, and the outcome is read back from result 0. Throughout, a
 * NULL result is told apart from an empty string, from zero and from the answer -1. Inputs have to
 * be set before the call, and a new Getter or QRXUdfCall is built for each case, so no result is
 * carried over from the one before.
 */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXGauss.h"
#include "QRXUdfCall.h"
#include "test_entry_support.h"

namespace {

// One call of a getter over a result text; further inputs as given.
struct Getter {
  explicit Getter(const char* symbol) : call(dallEntry(symbol)) {}
  // Returns the Getter itself so that a case can set the text and go on to the call in one
  // expression. The length is passed without the terminating zero byte.
  Getter& text(const char* t) {
    call.setText(0, t, std::strlen(t));
    return *this;
  }
  QRXUdfCall call;
};

struct TextCase {
  const char* symbol;
  const char* result;
  const char* expected;  // null: a NULL result
};

TEST(ResultFunctions, textGettersGiveTheContentOrNull) {
  // A class of the label's capacity fits; one byte more does not.
  const std::string full = "<ClassId>" + std::string(256, 'x') + "</ClassId>";
  const std::string over = "<ClassId>" + std::string(257, 'x') + "</ClassId>";
  const std::string fullClass(256, 'x');
  // The rows fix how an element is found and what counts as content. A longer tag name such as
  // ClassIdX is no match for ClassId, nested markup comes back as written, and &amp; is decoded.
  // An empty pair of tags gives an empty string, whereas the short form <ClassId/> gives NULL,
  // like an element that is absent.
  const TextCase cases[] = {
      {"udf_getPredClass", "<Confidence>0.5</Confidence><ClassId>B</ClassId>", "B"},
      {"udf_getPredClass", "<ClassId>A<Note>x</Note></ClassId>", "A<Note>x</Note>"},
      {"udf_getPredClass", "<ClassIdX>A</ClassIdX>", nullptr},
      {"udf_getPredClass", full.c_str(), fullClass.c_str()},
      {"udf_getPredClass", over.c_str(), nullptr},
      {"udf_getTreeNodeID", "<NodeId>2</NodeId><ClassId>A</ClassId>", "2"},
      {"udf_getPredClass", "<ClassId>yes</ClassId>", "yes"},
      {"udf_getPredClass", "<ClassId></ClassId>", ""},
      {"udf_getPredClass", "<ClassId/>", nullptr},
      {"udf_getPredClass", "<Confidence>0.5</Confidence>", nullptr},
      {"udf_getPredClass", "<ClassId>a&amp;b</ClassId>", "a&b"},
      {"udf_getTreeNodeID", "<ClassId>A</ClassId><NodeId>1.2</NodeId>", "1.2"},
  };
  for (const TextCase& c : cases) {
    Getter g(c.symbol);
    g.text(c.result).call.call();
    // Holds for the NULL rows too: a missing element or a class that is too long is reported
    // through the indicator, not as an SQL error.
    EXPECT_STREQ(g.call.sqlState(), "00000");
    if (c.expected == nullptr) {
      EXPECT_TRUE(g.call.isNull(0)) << c.symbol << " " << c.result;
    } else {
      ASSERT_FALSE(g.call.isNull(0)) << c.symbol << " " << c.result;
      EXPECT_EQ(g.call.text(0), c.expected) << c.symbol << " " << c.result;
    }
  }
}

struct NumberCase {
  const char* symbol;
  const char* result;
  double expected;
  bool null;
};

TEST(ResultFunctions, numberGettersReadTheirElement) {
  // The element name has to match in full, so Conf is not satisfied by Confidence. Text that is no
  // number gives NULL. In the last row the first predVal is empty, and the search does not go on
  // to the second one with 3.
  const NumberCase cases[] = {
      {"udf_getClassifConf", "<ClassId>A</ClassId><Confidence>0.75</Confidence>", 0.75, false},
      {"udf_getClassifConf", "<ClassId>A</ClassId>", 0, true},
      {"udf_getPredValue", "<predVal>7</predVal>", 7, false},
      {"udf_getPredStdDev", "<predVal>7</predVal><predStdDev>1.5</predStdDev>", 1.5, false},
      {"udf_getRegionId", "<predVal>7</predVal><RegionID>12</RegionID>", 12, false},
      {"udf_getLowerQuant", "<loQLabel>1.5</loQLabel><hiQLabel>2.5</hiQLabel>", 1.5, false},
      {"udf_getUpperQuant", "<loQLabel>1.5</loQLabel><hiQLabel>2.5</hiQLabel>", 2.5, false},
      {"udf_getClusterId", "<ClusID1>3</ClusID1><Score1>0.9</Score1><Q1>0.8</Q1>", 3, false},
      {"udf_getClusterScore", "<ClusID1>3</ClusID1><Score1>0.9</Score1><Q1>0.8</Q1>", 0.9, false},
      {"udf_getClusterQual", "<ClusID1>3</ClusID1><Score1>0.9</Score1><Q1>0.8</Q1>", 0.8, false},
      {"udf_getClusterId2", "<ClusID1>3</ClusID1>", 0, true},
      {"udf_getClusterId2", "<ClusID2>4</ClusID2><Score2>0.5</Score2><Q2>0.25</Q2>", 4, false},
      {"udf_getClusterScore2", "<ClusID2>4</ClusID2><Score2>0.5</Score2><Q2>0.25</Q2>", 0.5, false},
      {"udf_getClusterQual2", "<ClusID2>4</ClusID2><Score2>0.5</Score2><Q2>0.25</Q2>", 0.25, false},
      {"udf_getClusterConf", "<Conf>0.6</Conf><Confidence>0.1</Confidence>", 0.6, false},
      {"udf_getClusterConf", "<Confidence>0.1</Confidence>", 0, true},
      {"udf_getPredValue", "<predVal>x</predVal>", 0, true},
      {"udf_getPredValue", "<predStdDev>1</predStdDev><predVal>-2.5</predVal>", -2.5, false},
      {"udf_getPredValue", "<predVal/><predVal>3</predVal>", 0, true},
  };
  for (const NumberCase& c : cases) {
    Getter g(c.symbol);
    g.text(c.result).call.call();
    EXPECT_EQ(g.call.isNull(0), c.null) << c.symbol << " " << c.result;
    // The entry's declared result type decides which accessor may read the result area. A 32-bit
    // integer converts to double exactly, so both kinds can share one comparison.
    const QRXSqlType t = g.call.entry().results[0].type;
    const double got = t == QRXSqlType::DOUBLE ? g.call.real(0) : static_cast<double>(g.call.integer(0));
    // Also runs for the NULL rows, whose expected value is 0, so the result area must read as zero
    // there as well.
    EXPECT_DOUBLE_EQ(got, c.expected) << c.symbol << " " << c.result;
  }
}

TEST(ResultFunctions, integerResultsAreWrittenAs32Bits) {
  Getter g("udf_getClusterId");
  // The size is asserted first because the copy below reads four bytes from the area. The negative
  // value shows that the sign survives.
  ASSERT_EQ(g.call.resultAreaSize(0), sizeof(int32_t));
  g.text("<ClusID1>-5</ClusID1>").call.call();
  int32_t v = 0;
  std::memcpy(&v, g.call.resultArea(0), sizeof v);
  EXPECT_EQ(v, -5);
}

// The ID attribute selects the element, not its position: A is found although B comes first. Case
// matters, so b finds nothing and gives NULL.
TEST(ResultFunctions, labelledGettersMatchTheLabelExactly) {
  const char* text = "<Confn ID=\"B\">0.25</Confn><Confn ID=\"A\">0.75</Confn>";
  struct Case {
    const char* label;
    bool null;
    double expected;
  } cases[] = {{"B", false, 0.25}, {"A", false, 0.75}, {"b", true, 0.0}};
  for (const Case& c : cases) {
    Getter g("udf_getClassifConfn");
    g.text(text).call.setText(1, c.label, std::strlen(c.label));
    g.call.call();
    EXPECT_EQ(g.call.isNull(0), c.null) << c.label;
    EXPECT_DOUBLE_EQ(g.call.real(0), c.expected) << c.label;
  }

  // ID 3 occurs under both Qn and Sn. The quality getter must find 1 and 3 but not 2, and the
  // score getter must return 0.2 from Sn rather than 0.7 from Qn.
  const char* clusters = "<Qn ID=\"1\">0.5</Qn><Qn ID=\"3\">0.7</Qn><Sn ID=\"3\">0.2</Sn>";
  for (int32_t id : {1, 2, 3}) {
    Getter q("udf_getClusterQualn");
    q.text(clusters).call.setInteger(1, id);
    q.call.call();
    EXPECT_EQ(q.call.isNull(0), id == 2) << id;
  }
  Getter s("udf_getClusterScoren");
  s.text(clusters).call.setInteger(1, 3);
  s.call.call();
  EXPECT_DOUBLE_EQ(s.call.real(0), 0.2);
}

TEST(ResultFunctions, nullInputsGiveNullWithoutReading) {
  for (const char* symbol : {"udf_getPredClass", "udf_getClassifConfn", "udf_getPredConf",
                             "xmlelemUDF", "udf_getClusterQualn"}) {
    const QRXUdfEntry& e = dallEntry(symbol);
    // Each input takes one turn as the only NULL while the others hold usable values, so a single
    // NULL must be enough.
    for (int32_t nullInput = 0; nullInput < e.inputCount; ++nullInput) {
      QRXUdfCall call(e);
      for (int32_t i = 0; i < e.inputCount; ++i) {
        // 20 is the length of the text: 9 for the start tag, 1 for the content and 10 for the end
        // tag.
        if (e.inputs[i].type == QRXSqlType::VARCHAR) call.setText(i, "<ClassId>x</ClassId>", 20);
        else if (e.inputs[i].type == QRXSqlType::DOUBLE) call.setDouble(i, 1.0);
        else call.setInteger(i, 1);
      }
      call.setNull(nullInput);
      // Preset to not NULL, so the check below passes only if the function itself sets the
      // indicator.
      call.resultIndicator(0) = 0;
      call.invoke(SQLUDF_NORMAL_CALL);
      EXPECT_TRUE(call.isNull(0)) << symbol << " input " << nullInput;
      EXPECT_STREQ(call.sqlState(), "00000");
    }
  }
}

// With a predicted value of 10 and a deviation of 2, the range 8 to 12 is one standard deviation
// to either side, which holds 68.27 percent of a normal distribution. An empty range gives 0, and
// reversed bounds give -1 rather than NULL.
TEST(ResultFunctions, predictionIntervalAndConfidence) {
  const char* text = "<predVal>10</predVal><predStdDev>2</predStdDev>";
  struct Case {
    double lower, upper, expected, tolerance;
  } conf[] = {{8, 12, 68.27, 0.01}, {10, 10, 0.0, 0.0}, {12, 8, -1.0, 0.0}};
  for (const Case& c : conf) {
    Getter g("udf_getPredConf");
    g.text(text).call.setDouble(1, c.lower);
    g.call.setDouble(2, c.upper);
    g.call.call();
    ASSERT_FALSE(g.call.isNull(0));
    EXPECT_NEAR(g.call.real(0), c.expected, c.tolerance) << c.lower << ".." << c.upper;
  }
  // A deviation of zero is present but unusable and gives -1; a deviation that is absent gives
  // NULL.
  Getter zero("udf_getPredConf");
  zero.text("<predVal>10</predVal><predStdDev>0</predStdDev>").call.setDouble(1, 8);
  zero.call.setDouble(2, 12);
  zero.call.call();
  EXPECT_EQ(zero.call.real(0), -1.0);
  Getter noDev("udf_getPredConf");
  noDev.text("<predVal>10</predVal>").call.setDouble(1, 8);
  noDev.call.setDouble(2, 12);
  noDev.call.call();
  EXPECT_TRUE(noDev.call.isNull(0));

  // 0 percent needs no width. 100 percent would need an infinite one, so it gives -1, as does a
  // negative percentage.
  struct Dev {
    double percentage, expected;
  } dev[] = {{0, 0.0}, {100, -1.0}, {-1, -1.0}};
  for (const Dev& d : dev) {
    Getter g("udf_getPredDev");
    g.text(text).call.setDouble(1, d.percentage);
    g.call.call();
    ASSERT_FALSE(g.call.isNull(0)) << d.percentage;
    EXPECT_EQ(g.call.real(0), d.expected) << d.percentage;
  }
  // Just below the limit the result must still be a finite positive number.
  Getter high("udf_getPredDev");
  high.text(text).call.setDouble(1, 99.999);
  high.call.call();
  EXPECT_GT(high.call.real(0), 0.0);
  EXPECT_TRUE(std::isfinite(high.call.real(0)));
}

// xmlelemUDF returns the start tag with its attributes, qrxXmlFindContentUDF what lies between the
// tags. For r that content is the whole inner element, markup included.
TEST(ResultFunctions, elementFunctionsGiveStartTagAndContent) {
  struct Case {
    const char* symbol;
    const char* element;
    const char* expected;
  } cases[] = {{"xmlelemUDF", "a", "<a x=\"1\">"},
               {"qrxXmlFindContentUDF", "a", "t"},
               {"xmlelemUDF", "b", nullptr},
               {"qrxXmlFindContentUDF", "r", "<a x=\"1\">t</a>"}};
  for (const Case& c : cases) {
    Getter g(c.symbol);
    g.text("<r><a x=\"1\">t</a></r>").call.setText(1, c.element, std::strlen(c.element));
    g.call.call();
    if (c.expected == nullptr) {
      EXPECT_TRUE(g.call.isNull(0)) << c.element;
    } else {
      EXPECT_EQ(g.call.text(0), c.expected) << c.symbol << " " << c.element;
    }
  }
}

}  // namespace
