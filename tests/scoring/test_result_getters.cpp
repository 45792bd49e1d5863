// The getters read single values out of a finished result text, without a
// model: what the result functions of every front end rely on.
#include <clocale>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXScoringResult.h"

namespace {

// A reading record over text (not owned).
template <class R>
struct Reader {
  // The result is given the buffer and length of copy, so copy has to be declared first: members
  // are initialised in the order of their declaration.
  explicit Reader(const char* text)
      : copy(text), result(nullptr, &copy[0], static_cast<uint32_t>(copy.size())) {}
  std::string copy;
  R result;
};

}  // namespace

TEST(ResultGetters, clusteringWithoutSecondBest) {
  Reader<QRXCluScoringResult> r(
      "<ClusID1>4</ClusID1><Score1>0.5</Score1><Q1>0.25</Q1>"
      "<Qn ID=\"1\">0.1</Qn><Qn ID=\"3\">0.3</Qn>");
  int32_t id = -1;
  EXPECT_EQ(0, r.result.getBestCluster(id));
  EXPECT_EQ(4, id);
  EXPECT_EQ(-2, r.result.get2ndBestCluster(id));
  // A getter that fails sets its output to 0 and does not leave the 4 from the call before.
  EXPECT_EQ(0, id);
  double q = -1;
  EXPECT_EQ(0, r.result.getQuality(3, q));
  EXPECT_DOUBLE_EQ(0.3, q);
  // Qualities are found by their ID and not by position: the second Qn has ID 3, so 2 is missing.
  EXPECT_EQ(-2, r.result.getQuality(2, q));
  EXPECT_EQ(0.0, q);
}

TEST(ResultGetters, realsAreReadInTheCLocaleWhateverTheThreadLocale) {
  // newlocale gives 0 where the German locale is not installed; the test then runs in the current
  // one.
  locale_t german = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  locale_t before = german != static_cast<locale_t>(0) ? uselocale(german) : static_cast<locale_t>(0);
  Reader<QRXClaScoringResult> r("<ClassId>yes</ClassId><Confidence>0.75</Confidence>");
  double c = 0;
  EXPECT_EQ(0, r.result.getConfidence(c));
  EXPECT_DOUBLE_EQ(0.75, c);
  const char* label = nullptr;
  int length = 0;
  EXPECT_EQ(0, r.result.getPredClass(label, length));
  EXPECT_EQ("yes", std::string(label, length));
  if (german != static_cast<locale_t>(0)) {
    // The earlier locale goes back first, since a locale still in use must not be freed.
    uselocale(before);
    freelocale(german);
  }
}

TEST(ResultGetters, missingElementsGiveMinusTwoAndZero) {
  Reader<QRXRegScoringResult> r("<predVal>2.5</predVal>");
  double v = -1;
  EXPECT_EQ(0, r.result.getPredVal(v));
  EXPECT_DOUBLE_EQ(2.5, v);
  int32_t region = -1;
  EXPECT_EQ(-2, r.result.getRegionID(region));
  EXPECT_EQ(0, region);
  EXPECT_EQ(-2, r.result.getQuantileLoLimit(v));
  EXPECT_EQ(0.0, v);
}

TEST(ResultGetters, nonNumericContentGivesADefinedValue) {
  Reader<QRXRegScoringResult> r("<predVal>abc</predVal>");
  // Starting at -1 shows that the getter sets the value, whichever status it returns.
  double v = -1;
  const short status = r.result.getPredVal(v);
  EXPECT_TRUE(status == 0 || status == -2);
  EXPECT_EQ(0.0, v);
}
