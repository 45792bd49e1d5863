// Quantile results, the RBF prediction result (V6 and PMML) and the load of
// V6 result files by their type.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClassificationResult.h"
#include "QRXDClusteringResult.h"
#include "QRXDDescrStatsQuantResult.h"
#include "QRXDMemData.h"
#include "QRXDPredictionResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXNumericField.h"
#include "QRXUXMLostream.h"
#include "test_results_support.h"

namespace {

// Builds fields with completed statistics and keeps them in the fixture, while the results receive
// plain pointers. The fixture outlives the test body, so a result that is local to a test is
// destroyed before the fields it points to.
class QuantPredLoadTest : public ResultTest {
 protected:
  QRXNumericField* continuous(const char* name) {
    QRXNumericField* f = new QRXNumericField(name, 8, QRX_FT_CONTINUOUS);
    // The values end at 100, which is the maximum that the quantile checks compare against for
    // such a field.
    QRXContinuousStatistics s(4, 0.0, 0.0, 100.0, QRX_WU_ABSOLUTE);
    for (double v : {0.0, 30.0, 60.0, 100.0}) s.update(v, 1, 1);
    s.complete();
    f->setContStatistics(s);
    fields.emplace_back(f);
    return f;
  }
  QRXField* categorical(const char* name, std::initializer_list<const char*> values) {
    QRXCategoricalField* f = new QRXCategoricalField(name, 8, QRX_FT_CATEGORICAL);
    QRXArray<char*> v(nullptr, 2);
    for (const char* t : values) v.addAsLast(const_cast<char*>(t));
    f->setValueRange(&v, nullptr, nullptr);
    QRXDiscreteStatistics s;
    // Every value of the range is counted once. The first argument is the position in the value
    // range, not the value itself.
    for (int32_t i = 0; i < v.size(); ++i) s.update(i, 1, 1);
    s.complete();
    f->setDiscrStatistics(s);
    fields.emplace_back(f);
    return f;
  }
  // Returns nothing because ASSERT_EQ can leave only a void function. A failure inside ends fill
  // and is recorded, but the calling test goes on.
  template <class R>
  void fill(R& r, std::initializer_list<const char*> continuousNames,
            std::initializer_list<QRXField*> discrete = {}) {
    QRXArray<QRXNumericField*> cont(nullptr, 2);
    for (const char* n : continuousNames) cont.addAsLast(continuous(n));
    QRXArray<QRXField*> disc(nullptr, 2);
    for (QRXField* f : discrete) disc.addAsLast(f);
    ASSERT_EQ(0, r.initialize(&cont, &disc, nullptr, nullptr));
  }
  std::string path(const char* name) { return file(name); }
  std::vector<std::unique_ptr<QRXField>> fields;
};

// Adds nothing but a public constructor that hands its arguments on. load cannot know this local
// type, so the round trip test casts the loaded object to the base class instead.
class QuantResult : public QRXDDescrStatsQuantResult {
 public:
  QuantResult(short& rc, const char* model, const char* file) : QRXDDescrStatsQuantResult(rc, model, file) {}
};

// The constructor of a quantile result reports through rc and the last message. The table lists
// refused input with the expected message number and arguments; a null arg3 means that the third
// argument is not compared.
TEST_F(QuantPredLoadTest, quantileParametersAreChecked) {
  short rc = 0;
  QuantResult r(rc, "stats", "stats.res");
  fill(r, {"age"});
  const struct {
    const char* what;
    std::vector<double> limits, values;
    int32_t number;
    const char* arg2;
    const char* arg3;
  } cases[] = {
      {"limits 10, 5", {10, 5}, {}, 2153, "10", "5"},
      {"negative limit", {-1}, {}, 2152, "-1", nullptr},
      {"three limits, two values", {0, 25, 50}, {3, 7}, 2154, "3", "2"},
      {"value above the maximum", {50}, {120}, 2157, "120", "100"},
      {"falling values", {10, 20}, {7, 3}, 2155, "7", "3"},
  };
  for (const auto& c : cases) {
    QRXArray<double> limits(0.0, 2), values(0.0, 2);
    for (double l : c.limits) limits.addAsLast(l);
    for (double v : c.values) values.addAsLast(v);
    // A refused result is not counted by r, so the test keeps it in a unique_ptr and deletes it.
    // The accepted ones further down are left with r.
    std::unique_ptr<QRXDQuantileResult> q(
        new QRXDQuantileResult(rc, &r, "age", &limits, c.values.empty() ? nullptr : &values, nullptr, nullptr));
    EXPECT_EQ(-2, rc) << c.what;
    EXPECT_EQ(c.number, lastNumber()) << c.what;
    EXPECT_EQ(c.arg2, std::string(QRXMsg::getLastMessageArg2().c_str())) << c.what;
    if (c.arg3 != nullptr) {
      EXPECT_EQ(c.arg3, std::string(QRXMsg::getLastMessageArg3().c_str())) << c.what;
    }
  }
  const QRXArray<double> limits = arrayOf<double>({0, 25, 50});
  // Equal neighbours pass: 3, 3, 7 is accepted, while 7 followed by 3 was refused with 2155.
  const QRXArray<double> values = arrayOf<double>({3, 3, 7});
  new QRXDQuantileResult(rc, &r, "age", &limits, &values, nullptr, nullptr);
  EXPECT_EQ(0, rc);
  // Outside the continuous fields no range is tested.
  const QRXArray<double> big = arrayOf<double>({500});
  // One limit needs one value. The field name matches no field of r, so 500 passes here although
  // 120 was too high for age.
  const QRXArray<double> one = arrayOf<double>({50});
  new QRXDQuantileResult(rc, &r, "other", &one, &big, nullptr, nullptr);
  EXPECT_EQ(0, rc);
  // A second quantile result for the same field is refused with 2160 even though its numbers are
  // valid. The count therefore stays at 2, one for age and one for other.
  std::unique_ptr<QRXDQuantileResult> twice(new QRXDQuantileResult(rc, &r, "age", &limits, &values, nullptr, nullptr));
  EXPECT_EQ(-2, rc);
  EXPECT_EQ(2160, lastNumber());
  EXPECT_EQ(2, r.getNbOfQuantileResults());
}

// The writing result lives in an inner block and is gone before load opens the file, so whatever
// is checked afterwards comes from the file.
TEST_F(QuantPredLoadTest, quantileFileRoundTripsThroughLoad) {
  short rc = 0;
  const std::string file = path("quant.res");
  {
    QuantResult r(rc, "stats", file.c_str());
    fill(r, {"age"}, {categorical("colour", {"red", "blue"})});
    // The type is written with the result and decides which class load creates; 20 leads to the
    // quantile class.
    r.setResultType(static_cast<QRX_ResultType>(20));
    ASSERT_EQ(0, r.updateStatsWithCreate("p1", 0));
    // p1 took position 0. With one partition present, position 2 is refused with 2162, and no p3
    // reaches the file: the loaded result has one partition.
    EXPECT_EQ(-2, r.updateStatsWithCreate("p3", 2));
    EXPECT_EQ(2162, lastNumber());
    ASSERT_EQ(0, r.setBivarStatsField("colour"));
    // A refused name leaves the earlier choice in place, which is why colour is still the field
    // after loading.
    EXPECT_EQ(-2, r.setBivarStatsField("nothing"));
    EXPECT_EQ(2161, lastNumber());
    const QRXArray<double> limits = arrayOf<double>({0, 50});
    const QRXArray<double> values = arrayOf<double>({10, 60});
    new QRXDQuantileResult(rc, &r, "age", &limits, &values, nullptr, nullptr);
    ASSERT_EQ(0, rc);
    // The statistics are completed after the partition and the quantiles are in place and before
    // save writes them.
    r.completeStatistics();
    ASSERT_EQ(0, r.save()) << lastNumber();
  }
  QRXDBasicDescrStatsResult* loaded = nullptr;
  QRX_ResultType type = QRX_RT_NOT_SET;
  ASSERT_EQ(0, QRXDBasicDescrStatsResult::load(file.c_str(), loaded, type)) << lastNumber();
  // The loaded object belongs to the caller, so it is put under a unique_ptr before the first
  // check that could leave the test.
  std::unique_ptr<QRXDBasicDescrStatsResult> owned(loaded);
  EXPECT_EQ(20, type);
  QRXDDescrStatsQuantResult* q = dynamic_cast<QRXDDescrStatsQuantResult*>(loaded);
  ASSERT_NE(nullptr, q);
  EXPECT_EQ(std::string("colour"), q->getBivarStatsField());
  EXPECT_EQ(1, q->getNbOfPartitions());
  EXPECT_EQ(std::string("p1"), q->getPartition(0)->getName());
  ASSERT_NE(nullptr, q->getQuantileResult("age"));
  // Index 1 is the value that was paired with limit 50.
  EXPECT_EQ(60, (*q->getQuantileResult("age")->getValues())[1]);
  // The last two constructor arguments were null on writing, and getThird gives null after
  // loading, not an empty array.
  EXPECT_EQ(nullptr, q->getQuantileResult("age")->getThird());
}

// Writes one file for each type and checks the class that load creates. Types 4, 5 and 8 share the
// classification class, 11 gives clustering and 16 prediction. For 1 and 24 load succeeds and
// reports the type but gives no object, so a caller has to test the pointer as well as the return
// code.
TEST_F(QuantPredLoadTest, loadChoosesTheResultByType) {
  short rc = 0;
  const struct {
    int32_t type;
    const char* kind;
  } cases[] = {{4, "classification"}, {5, "classification"}, {8, "classification"}, {11, "clustering"},
               {16, "prediction"},    {1, "none"},           {24, "none"}};
  for (const auto& c : cases) {
    const std::string file = path(("load" + std::to_string(c.type) + ".res").c_str());
    std::string kind;
    if (std::string(c.kind) == "classification") {
      QRXDClassificationResult r(rc, "m", file.c_str());
      fill(r, {"x"});
      r.setResultType(static_cast<QRX_ResultType>(c.type));
      ASSERT_EQ(0, r.save(1));
    } else if (std::string(c.kind) == "clustering") {
      QRXDClusteringResult r(rc, "m", file.c_str());
      fill(r, {"x"});
      r.setResultType(static_cast<QRX_ResultType>(c.type));
      // The common header goes first into the same stream that saveResultsV6 continues. The stream
      // closes at the end of this branch, which puts the whole text in the file before load reads
      // it.
      std::ofstream out(file);
      r.writeCommonHeader(out);
      ASSERT_EQ(0, r.saveResultsV6(out));
    } else if (std::string(c.kind) == "prediction") {
      QRXDPredictionResult r(rc, "m", file.c_str(), QRX_UM_TRAINING);
      fill(r, {"x"});
      r.setResultType(static_cast<QRX_ResultType>(c.type));
      ASSERT_EQ(0, r.save());
    } else {
      std::ofstream out(file);
      // The type line alone is enough for load to report the type of such a file.
      out << "QRX-RESULT-TYPE       " << c.type << "\n";
    }
    QRXDBasicDescrStatsResult* loaded = nullptr;
    QRX_ResultType type = QRX_RT_NOT_SET;
    EXPECT_EQ(0, QRXDBasicDescrStatsResult::load(file.c_str(), loaded, type)) << c.type << " " << lastNumber();
    std::unique_ptr<QRXDBasicDescrStatsResult> owned(loaded);
    EXPECT_EQ(c.type, type);
    if (std::string(c.kind) == "classification") {
      EXPECT_NE(nullptr, dynamic_cast<QRXDClassificationResult*>(loaded)) << c.type;
    } else if (std::string(c.kind) == "clustering") {
      EXPECT_NE(nullptr, dynamic_cast<QRXDClusteringResult*>(loaded)) << c.type;
    } else if (std::string(c.kind) == "prediction") {
      EXPECT_NE(nullptr, dynamic_cast<QRXDPredictionResult*>(loaded)) << c.type;
    } else {
      EXPECT_EQ(nullptr, loaded) << c.type;
    }
  }
  QRXDBasicDescrStatsResult* none = nullptr;
  QRX_ResultType type = QRX_RT_NOT_SET;
  // An empty file name is refused with 2024, and the result pointer stays null.
  EXPECT_EQ(-2, QRXDBasicDescrStatsResult::load("", none, type));
  EXPECT_EQ(2024, lastNumber());
  EXPECT_EQ(nullptr, none);
}

// Writes the section into a string and reads it with the stream constructor. That constructor
// receives neither use mode nor predicted field, so both must come from the text.
TEST_F(QuantPredLoadTest, predictionSectionRoundTrips) {
  short rc = 0;
  QRXDPredictionResult r(rc, "rbf", "rbf.res", QRX_UM_TEST);
  r.setResultType(QRX_RT_RBF_PREDICTION);
  fill(r, {"x", "y"});
  r.setPredictedFieldName("y");
  // The reals in this test are sums of powers of two with few digits, such as 1.25 and 0.125. They
  // survive the way through decimal text exactly, which lets the checks use EXPECT_EQ.
  r.setMeanPredictedValue(1.25);
  const QRXArray<double> labels = arrayOf<double>({0.25, 0.75});
  r.setQuantileLabels(&labels);
  // Passing &r enters the region in the result, and the order of creation gives its position:
  // region 1 is at 0 and region 2 at 1.
  QRXDRegion* one = new QRXDRegion(rc, "1", &r, QRX_RGT_BRANCH1);
  ASSERT_EQ(0, rc);
  QRXDRegion* two = new QRXDRegion(rc, "2", &r, QRX_RGT_LEAF);
  one->setScore(0.5);
  two->setParentName("1");
  two->setRootMeanSquaredError(0.125);
  // The array can be filled at once, although no centers were set before. Variances are left
  // alone, and variancesOrNull gives null after reading.
  two->getCenterCoordinates()->addAsLast(3.5);
  r.completeStatistics();
  std::ostringstream out;
  ASSERT_EQ(0, r.saveResultsV6(out));
  std::istringstream in(out.str());
  QRXDPredictionResult back(rc, in, "rbf.res");
  ASSERT_EQ(0, rc) << lastNumber();
  EXPECT_EQ(std::string("y"), back.getPredictedFieldName());
  EXPECT_EQ(QRX_UM_TEST, back.getUseMode());
  EXPECT_EQ(1.25, back.getMeanPredictedValue());
  ASSERT_NE(nullptr, back.getQuantileLabels());
  EXPECT_EQ(0.75, (*back.getQuantileLabels())[1]);
  EXPECT_EQ(nullptr, back.getQuantiles());  // "-1" reads as no array
  ASSERT_EQ(2, back.getNbOfPartitions());
  // A region without a parent reads back with an empty name, not a null one.
  EXPECT_EQ(std::string(""), back.getRegion(0)->getParentName());
  EXPECT_EQ(0.5, back.getRegion(0)->getScore());
  EXPECT_EQ(QRX_RGT_LEAF, back.getRegion(1)->getRegionType());
  EXPECT_EQ(std::string("1"), back.getRegion(1)->getParentName());
  EXPECT_EQ(0.125, back.getRegion(1)->getRootMeanSquaredError());
  EXPECT_EQ(3.5, (*back.getRegion(1)->centersOrNull())[0]);
  EXPECT_EQ(nullptr, back.getRegion(1)->variancesOrNull());
}

TEST_F(QuantPredLoadTest, predictionPmmlGivesInputPositionsAndRegionPositions) {
  short rc = 0;
  QRXDPredictionResult r(rc, "rbf", "rbf.res", QRX_UM_TEST);
  r.setResultType(QRX_RT_RBF_PREDICTION);
  QRXNumericField* numeric = new QRXNumericField("n", 8, QRX_FT_DISCRETE_NUMERIC);
  const QRXArray<double> levels = arrayOf<double>({1, 2});
  numeric->setValueRange(&levels, nullptr, nullptr);
  QRXDiscreteStatistics ns;
  ns.update(0, 1, 1);
  ns.complete();
  numeric->setDiscrStatistics(ns);
  fields.emplace_back(numeric);
  // The discrete list mixes a categorical field of four values with a numeric one. The order here
  // matters, since the input positions checked at the end follow it.
  fill(r, {"a", "b", "c"}, {categorical("colour", {"r", "g", "b", "w"}), numeric});
  for (const char* n : {"1", "2", "3"}) new QRXDRegion(rc, n, &r, QRX_RGT_LEAF);
  // A quantile region is not written among the regions: its name is absent from the region
  // elements, and three regions come back although four were created.
  QRXDRegion* quantile = new QRXDRegion(rc, "9", &r, QRX_RGT_QUANTILE);
  (void)quantile;
  r.completeStatistics();
  std::ostringstream text;
  {
    QRXUXMLostream out(text, 1);
    ASSERT_EQ(0, r.saveResultsXML(out));
    // Pending output is flushed and the writer destroyed before the text is taken.
    out.flushPendingStuff(0);
  }
  const std::string pmml = text.str();
  EXPECT_NE(std::string::npos, pmml.find("hasConstantRegions=\"0\""));
  EXPECT_EQ(std::string::npos, pmml.find("name=\"9\" parentName"));
  // Positions count the leaf regions from 0 in order of creation, so name 3 has position 2.
  for (const char* expected : {"name=\"1\" parentName=\"\" position=\"0\"", "name=\"2\" parentName=\"\" position=\"1\"",
                               "name=\"3\" parentName=\"\" position=\"2\""}) {
    EXPECT_NE(std::string::npos, pmml.find(expected)) << expected;
  }
  QRXDPredictionResult back;
  ASSERT_EQ(0, back.loadResults(QRXDMemData(reinterpret_cast<const unsigned char*>(pmml.c_str()),
                                            static_cast<uint32_t>(pmml.size()), "rbf"),
                                nullptr))
      << lastNumber();
  EXPECT_EQ(3, back.getNbOfPartitions());
  EXPECT_EQ(0, back.getPredictedCategoryCount());
  const QRXArray<QRXFieldResIndicator>* cont = back.getContFieldIndicators();
  const QRXArray<QRXFieldResIndicator>* disc = back.getDiscFieldIndicators();
  ASSERT_EQ(3, cont->size());
  ASSERT_EQ(2, disc->size());
  EXPECT_EQ(0, (*cont)[0]);
  EXPECT_EQ(1, (*cont)[1]);
  EXPECT_EQ(2, (*cont)[2]);
  // Discrete positions continue after the continuous ones, and a categorical field takes one
  // position for each value. The three continuous fields use 0 to 2, colour starts at 3 and fills
  // 3 to 6 with its four values, and the numeric field follows at 7.
  EXPECT_EQ(3, (*disc)[0]);
  EXPECT_EQ(7, (*disc)[1]);
}

TEST_F(QuantPredLoadTest, predictionSection20EndsAfterTheFourReals) {
  short rc = 0;
  QRXDPredictionResult r(rc, "rbf", "rbf.res", QRX_UM_TEST);
  r.setResultType(QRX_RT_RBF_PREDICTION);
  fill(r, {"x"});
  r.setPredictedFieldName("x");
  QRXDRegion* one = new QRXDRegion(rc, "1", &r, QRX_RGT_LEAF);
  one->setWeight(0.5);
  r.completeStatistics();
  std::ostringstream out;
  ASSERT_EQ(0, r.saveResultsV6(out));
  std::string text = out.str();
  // A 2.0 section: no outlier treatment in the body, and after the four
  // reals of its line neither counts, names, mean nor quantiles.
  text.replace(text.find(" 6.1\n"), 5, " 2.0\n");
  const size_t settings = text.find("\n0\n-1\n1 0 0 0 0 ");
  ASSERT_NE(std::string::npos, settings);
  // Removes the two characters of the line "0", the outlier treatment, and keeps the line break
  // before it. The next search has to come after this, because the erase moves all later text
  // forward by two.
  text.erase(settings + 1, 2);
  const size_t reals = text.find("\n1 0 0 0 0 ", settings);
  ASSERT_NE(std::string::npos, reals);
  // The region line is recognised by the weight 0.5 set above, so changing that weight means
  // changing this pattern.
  const size_t regions = text.find("\n3 0.5 ", reals);
  ASSERT_NE(std::string::npos, regions);
  // The replaced range runs from the start of the reals line up to and including the line break
  // before the region line. The new line therefore brings its own line break, and the region
  // follows directly.
  text.replace(reals + 1, regions - reals, "1 0 0 0 0\n");
  std::istringstream in(text);
  QRXDPredictionResult back(rc, in, "rbf.res");
  ASSERT_EQ(0, rc) << lastNumber();
  EXPECT_EQ(2.0, back.getVersion());
  EXPECT_EQ(1, back.getPredictedCategoryCount());
  EXPECT_EQ(std::string("x"), back.getPredictedFieldName());  // from the field's indicator
  ASSERT_EQ(1, back.getNbOfPartitions());
  EXPECT_EQ(0.5, back.getRegion(0)->getWeight());
  EXPECT_EQ(QRX_RGT_LEAF, back.getRegion(0)->getRegionType());
}

}  // namespace
