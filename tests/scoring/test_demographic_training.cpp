// The demographic training pass over a data set made here (two groups of
// 20 records taken in turn: region, colour and income): the segments, their
// record counts and Condorcet values, the per-record output, the PMML model
// written at the end scoring every training record into its segment, a
// second run in the same process, mode 2 passes, and the checks of the
// settings and the first record. Expected values come from
// demographic_training.py, which follows the formulas and rules on its own.
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MDL.h"
#include "MDLSegment.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClusteringResult.h"
#include "QRXDDataSample.h"
#include "QRXDemCluScoringKernel.h"
#include "QRXDiscreteStatistics.h"
#include "QRXOutputCursor.h"
#include "QRXScoringResult.h"
#include "data/test_lookaside_source.h"
#include "data/test_memory_tables.h"
#include "tree_kernel_support.h"

namespace {

// The rows the model writes: per record the texts of its output fields.
class TrainingSink : public RecordingSink {
 public:
  TrainingSink() : RecordingSink("training output") {}
};

struct TrainingRecord {
  std::string region;
  std::string colour;
  double income;
};

// The data set of demographic_training.py, in input order.
std::vector<TrainingRecord> trainingRecords() {
  std::vector<TrainingRecord> out;
  for (int k = 0; k < 20; ++k) {
    out.push_back({"north", k % 3 == 0 ? "blue" : "red", 20.0 + k});
    out.push_back({"south", k % 2 == 0 ? "red" : "green", 65.0 + k});
  }
  return out;
}

std::string trainingNumber(double x) {
  std::ostringstream t;
  t << x;
  return t.str();
}

// A source over the records whose fields carry the population statistics
// (as a statistics run leaves them).
std::unique_ptr<MemorySource> trainingSource(const std::vector<TrainingRecord>& records, bool withStatistics = true) {
  Column id{"id", QRX_FT_CONTINUOUS, {}};
  Column region{"region", QRX_FT_CATEGORICAL, {}};
  Column colour{"colour", QRX_FT_CATEGORICAL, {}};
  Column income{"income", QRX_FT_CONTINUOUS, {}};
  for (size_t i = 0; i < records.size(); ++i) {
    id.values.push_back(std::to_string(i + 1));
    region.values.push_back(records[i].region);
    colour.values.push_back(records[i].colour);
    income.values.push_back(records[i].income < 0 ? "" : trainingNumber(records[i].income));
  }
  std::unique_ptr<MemorySource> source(new MemorySource({id, region, colour, income}));
  // Values are tested as they are read, so that a blank is missing.
  source->allValuesAreValid(0);
  if (!withStatistics) return source;
  auto categories = [&](const char* name, std::vector<const char*> values) {
    QRXCategoricalField* f = source->categorical(name);
    QRXArray<char*> names(nullptr, 3);
    for (const char* v : values) names.addAsLast(const_cast<char*>(v));
    f->setValueRange(&names, nullptr, nullptr);
    QRXDiscreteStatistics s;
    for (const TrainingRecord& r : records) {
      const std::string& v = std::string(name) == "region" ? r.region : r.colour;
      for (size_t j = 0; j < values.size(); ++j) {
        if (v == values[j]) s.update(static_cast<int32_t>(j), 1, 1);
      }
    }
    s.complete();
    f->setDiscrStatistics(s);
  };
  categories("region", {"north", "south"});
  categories("colour", {"red", "green", "blue"});
  QRXContinuousStatistics s(10, 10.0, 0.0, 100.0, QRX_WU_ABSOLUTE);
  for (const TrainingRecord& r : records) {
    if (r.income >= 0) s.update(r.income, 1, 1);
  }
  s.complete();
  source->numeric("income")->setContStatistics(s);
  return source;
}

const std::vector<std::string> kTrainingActive = {"region", "colour", "income"};

class DemographicTrainingTest : public TreeKernelTest {
 protected:
  std::string temporary(const char* stem) {
    std::string name = std::string(::testing::TempDir()) + stem + "XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    EXPECT_LE(0, fd);
    if (fd >= 0) ::close(fd);
    made.push_back(name);
    return name;
  }
  void TearDown() override {
    for (const std::string& f : made) ::unlink(f.c_str());
    TreeKernelTest::TearDown();
  }
  // A model set up for a run over the source, income on an absolute scale
  // of 8, writing its PMML to pmml.
  std::unique_ptr<MDL> model(MemorySource& source, const std::string& pmml, int32_t mode = 1) {
    short status = -9;
    std::unique_ptr<MDL> m(new MDL(status, 0));
    EXPECT_EQ(0, status);
    MDLFieldSettings absolute;
    absolute.scale = 8.0;
    absolute.scaleKind = 0;
    m->setTrainingInput(&source, kTrainingActive, {}, {MDLFieldSettings(), MDLFieldSettings(), absolute});
    m->setTrainingParameters(mode, 9, 0.01);
    m->setResultIdentity("shoppers", pmml.c_str(), nullptr);
    return m;
  }
  static std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> made;
};

// From demographic_training.py.
struct TrainingExpected {
  // segment of each record in input order
  std::vector<int32_t> segmentOf = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  std::vector<int32_t> counts = {20, 20};
  // homogeneity, region, colour, income
  std::vector<std::vector<double>> segmentQuality = {{0.7291307844243825, 1.0, 0.545, 0.6423923532731475}, {0.6913350245607743, 1.0, 0.5, 0.5740050736823228}};
  std::vector<double> populationQuality = {0.5, 0.42375, 0.30409935673886757};
  double modelHomogeneity = 0.7102329044925785;
  // the sample of the best records, per segment in list order
  // mode 3 with keep-best, two passes: counts, homogeneity, sample
  std::vector<int32_t> counts3 = {20, 20};
  double modelHomogeneity3 = 0.7102329044925785;
  std::vector<TrainingRecord> sample3 = {{"north", "red", 30.0}, {"north", "red", 31.0}, {"north", "red", 28.0}, {"north", "red", 33.0}, {"north", "red", 27.0}, {"south", "red", 75.0}, {"south", "green", 76.0}, {"south", "green", 74.0}, {"south", "red", 77.0}, {"south", "red", 73.0}};
  std::vector<TrainingRecord> sample = {{"north", "red", 39.0}, {"north", "red", 37.0}, {"north", "red", 36.0}, {"north", "red", 34.0}, {"north", "red", 33.0}, {"south", "red", 83.0}, {"south", "red", 79.0}, {"south", "red", 81.0}, {"south", "green", 84.0}, {"south", "red", 77.0}};
};

TEST_F(DemographicTrainingTest, twoGroupsGiveTheSegmentsCountsAndCondorcetValuesOfTheScript) {
  const TrainingExpected want;
  std::unique_ptr<MemorySource> source = trainingSource(trainingRecords());
  const std::string pmml = temporary("demotrain");
  TrainingSink sink;
  std::unique_ptr<MDL> m = model(*source, pmml);
  m->setOutputCursor(&sink, {"id"});
  ASSERT_EQ(0, m->defineOutputFields("score", "cluster", nullptr, "second", "confidence"));
  ASSERT_EQ(0, m->train(5)) << lastNumber() << " " << arg(1);
  EXPECT_EQ(1, m->getPassCounter()) << "one pass finished, stored back";

  const QRXDClusteringResult* r = m->getAttachedResult();
  ASSERT_NE(nullptr, r);
  const QRXArray<QRXDCluster*>* clusters = r->getClusters(QRX_CUM_BOTH);
  ASSERT_EQ(static_cast<int32_t>(want.counts.size()), clusters->size());
  for (int32_t k = 0; k < clusters->size(); ++k) {
    const QRXDCluster* c = (*clusters)[k];
    EXPECT_EQ(std::to_string(k + 1), c->getName()) << "8.1 names count from 1";
    EXPECT_EQ(want.counts[static_cast<size_t>(k)], c->getFrequency()) << k;
    const std::vector<double>& q = want.segmentQuality[static_cast<size_t>(k)];
    EXPECT_NEAR(q[0], c->getScore(), 1e-12) << k;
    ASSERT_NE(nullptr, c->getDiscrFieldCondorcetValues());
    ASSERT_NE(nullptr, c->getContFieldCondorcetValues());
    EXPECT_NEAR(q[1], (*c->getDiscrFieldCondorcetValues())[0], 1e-12) << k << " region";
    EXPECT_NEAR(q[2], (*c->getDiscrFieldCondorcetValues())[1], 1e-12) << k << " colour";
    EXPECT_NEAR(q[3], (*c->getContFieldCondorcetValues())[0], 1e-12) << k << " income";
  }
  EXPECT_NEAR(want.populationQuality[0], (*r->getDiscrFieldCondorcetValues())[0], 1e-12);
  EXPECT_NEAR(want.populationQuality[1], (*r->getDiscrFieldCondorcetValues())[1], 1e-12);
  EXPECT_NEAR(want.populationQuality[2], (*r->getContFieldCondorcetValues())[0], 1e-12);
  EXPECT_NEAR(want.modelHomogeneity, r->getScore(), 1e-12);
  EXPECT_EQ(8.0, (*r->getContFieldDistanceUnits())[0]);

  // Output: id, score, cluster (from 0), second, confidence per record.
  EXPECT_EQ(1, sink.opened);
  EXPECT_EQ(40, sink.announced);
  ASSERT_EQ(want.segmentOf.size(), sink.rows.size());
  for (size_t i = 0; i < sink.rows.size(); ++i) {
    ASSERT_EQ(5u, sink.rows[i].size());
    EXPECT_EQ(std::to_string(i + 1), sink.rows[i][0]);
    EXPECT_EQ(std::to_string(want.segmentOf[i]), sink.rows[i][2]) << i;
    EXPECT_EQ(std::to_string(1 - want.segmentOf[i]), sink.rows[i][3]) << i;
  }

  // The written model scores every training record into its segment.
  QRXDemCluScoringKernel kernel;
  ASSERT_EQ(0, open(kernel, fileText(pmml))) << lastNumber();
  const std::vector<TrainingRecord> records = trainingRecords();
  for (size_t i = 0; i < records.size(); ++i) {
    const std::string income = trainingNumber(records[i].income);
    record(kernel, {{"region", records[i].region.c_str()}, {"colour", records[i].colour.c_str()},
                    {"income", income.c_str()}});
    QRXCluScoringResult result(nullptr, nullptr, 0);
    ASSERT_EQ(0, kernel.score(&result));
    int32_t id = 0;
    ASSERT_EQ(0, result.getBestCluster(id));
    EXPECT_EQ(want.segmentOf[i] + 1, id) << i;
  }
}

TEST_F(DemographicTrainingTest, twoRunsInOneProcessGiveIdenticalModels) {
  std::string documents[2];
  for (std::string& document : documents) {
    std::unique_ptr<MemorySource> source = trainingSource(trainingRecords());
    const std::string pmml = temporary("demotrain");
    TrainingSink sink;
    std::unique_ptr<MDL> m = model(*source, pmml);
    m->setOutputCursor(&sink, {});
    ASSERT_EQ(0, m->defineOutputFields(nullptr, "cluster", nullptr, nullptr, nullptr));
    ASSERT_EQ(0, m->train(1));
    // Each run opens its own output and counts its own fields.
    EXPECT_EQ(1, sink.opened);
    EXPECT_EQ(40u, sink.rows.size());
    document = fileText(pmml);
  }
  EXPECT_FALSE(documents[0].empty());
  EXPECT_EQ(documents[0], documents[1]);
}

TEST_F(DemographicTrainingTest, modeTwoMovesNoRecordOfSeparatedGroupsAndStops) {
  const TrainingExpected want;
  std::unique_ptr<MemorySource> source = trainingSource(trainingRecords());
  std::unique_ptr<MDL> m = model(*source, temporary("demotrain"), 2);
  ASSERT_EQ(0, m->train(5)) << lastNumber();
  // The second pass moves nothing: no improvement, so it converges.
  EXPECT_EQ(2, m->getPassCounter());
  EXPECT_EQ((std::vector<int32_t>{0, 0}), m->getLeaveCounts());
  const QRXArray<QRXDCluster*>* clusters = m->getAttachedResult()->getClusters(QRX_CUM_BOTH);
  ASSERT_EQ(2, clusters->size());
  EXPECT_EQ(want.counts[0], (*clusters)[0]->getFrequency());
  EXPECT_EQ(want.counts[1], (*clusters)[1]->getFrequency());
  EXPECT_NEAR(want.modelHomogeneity, m->getAttachedResult()->getScore(), 1e-12);
}

TEST_F(DemographicTrainingTest, firstRecordOpensSegmentZeroAndUnusableRecordsAreCounted) {
  std::vector<TrainingRecord> records = trainingRecords();
  std::unique_ptr<MemorySource> source = trainingSource(records);
  std::unique_ptr<MDL> m = model(*source, temporary("demotrain"));
  ASSERT_EQ(0, source->open());
  ASSERT_EQ(0, m->readFieldGroups());
  ASSERT_EQ(0, m->buildDistanceUnitsFromSettings());
  ASSERT_EQ(0, m->buildWeightsFromSettings());
  ASSERT_LE(0, m->buildSimilarityMatrices());
  ASSERT_EQ(0, m->buildGlobalSegment());
  ASSERT_EQ(0, m->startFirstRecord());
  EXPECT_EQ(1, m->getSegmentCount());
  EXPECT_EQ(0, m->getBest().index);
  EXPECT_EQ(1, m->getSegment(0)->getRecordCount());

  // A record without any value returns 1 and changes no segment; the
  // warning comes for the first 10 only.
  std::vector<TrainingRecord> blanks(12, TrainingRecord{"", "", -1.0});
  std::unique_ptr<MemorySource> nothing = trainingSource(blanks);
  std::unique_ptr<MDL> n = model(*nothing, temporary("demotrain"));
  ASSERT_EQ(0, nothing->open());
  n->readFieldGroups();
  n->buildDistanceUnitsFromSettings();
  n->buildSimilarityMatrices();
  n->buildGlobalSegment();
  n->startFirstRecord();
  int warnings = 0;
  for (int i = 0; i < 11; ++i) {
    ASSERT_EQ(1, nothing->getNextRecord());
    QRXMsg::resetMessage();
    int32_t notAssigned = 0;
    EXPECT_EQ(1, n->processOneRecord(0, 1, notAssigned)) << i;
    warnings += lastNumber() == 3135;
  }
  EXPECT_EQ(10, warnings);
  EXPECT_EQ(11, n->getUnusableRecords());
  EXPECT_EQ(1, n->getSegmentCount());
  EXPECT_EQ(1, n->getSegment(0)->getRecordCount());
}

TEST_F(DemographicTrainingTest, scaleSettingsGiveTheirUnitsAndWarnings) {
  std::vector<TrainingRecord> records = trainingRecords();
  const struct {
    const char* what;
    double scale;
    int32_t kind;
    bool constant;
    double unit;
    int32_t message;
  } cases[] = {
      {"absolute", 8.0, 0, false, 8.0, 0},
      {"range", 0.1, 2, false, 6.4, 0},  // 0.1 times 84 - 20
      {"standard deviation", 2.0, 1, false, -2.0, 0},
      {"scale 0", 0.0, 0, false, -0.5, 3107},
      {"constant field by range", 0.1, 2, true, 0.001, 3106},
  };
  for (const auto& c : cases) {
    std::vector<TrainingRecord> data = records;
    if (c.constant) {
      for (TrainingRecord& r : data) r.income = 40.0;
    }
    std::unique_ptr<MemorySource> source = trainingSource(data);
    short status = 0;
    MDL m(status, 0);
    MDLFieldSettings s;
    s.scale = c.scale;
    s.scaleKind = c.kind;
    m.setTrainingInput(source.get(), kTrainingActive, {}, {MDLFieldSettings(), MDLFieldSettings(), s});
    ASSERT_EQ(0, m.readFieldGroups());
    QRXMsg::resetMessage();
    const short rc = m.buildDistanceUnitsFromSettings();
    EXPECT_EQ(c.message != 0 ? 1 : 0, rc) << c.what;
    if (c.message != 0) {
      EXPECT_EQ(c.message, lastNumber()) << c.what;
    }
    // The sample standard deviation of 20..39 and 65..84.
    int64_t n = 0;
    double mean = 0.0;
    double variance = 0.0;
    source->numeric("income")->numericStats(n, mean, variance);
    double unit = c.unit;
    // Negative: that many standard deviations.
    if (unit < 0) unit = -unit * std::sqrt(variance);
    ASSERT_EQ(1u, m.getNumericUnits().size()) << c.what;
    EXPECT_DOUBLE_EQ(unit, m.getNumericUnits()[0]) << c.what;
  }
  // A scale on a categorical field is ignored with 3108.
  std::unique_ptr<MemorySource> source = trainingSource(records);
  short status = 0;
  MDL m(status, 0);
  MDLFieldSettings scaled;
  scaled.scale = 3.0;
  m.setTrainingInput(source.get(), kTrainingActive, {}, {scaled});
  ASSERT_EQ(0, m.readFieldGroups());
  EXPECT_EQ(1, m.buildDistanceUnitsFromSettings());
  EXPECT_EQ(3108, lastNumber());
  EXPECT_EQ("region", arg(1));
}

TEST_F(DemographicTrainingTest, outputNamesAndCursorAreRequired) {
  std::unique_ptr<MemorySource> source = trainingSource(trainingRecords());
  short status = 0;
  MDL kernelKind(status, 2);
  EXPECT_EQ(-2, kernelKind.defineOutputFields(nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(3116, lastNumber());
  MDL training(status, 0);
  EXPECT_EQ(0, training.defineOutputFields(nullptr, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(-2, training.defineOutputFields(nullptr, "cluster", nullptr, nullptr, nullptr));
  EXPECT_EQ(3118, lastNumber());
}

TEST_F(DemographicTrainingTest, failuresOfTheRunAreReported) {
  // No record at all: 3101.
  std::unique_ptr<MemorySource> none = trainingSource({});
  std::unique_ptr<MDL> m = model(*none, temporary("demotrain"));
  EXPECT_EQ(-2, m->train(1));
  EXPECT_EQ(3101, lastNumber());
  // A result file in a directory that does not exist: 2023 with its name.
  std::unique_ptr<MemorySource> source = trainingSource(trainingRecords());
  const std::string missing = std::string(::testing::TempDir()) + "no-such-dir/model.pmml";
  std::unique_ptr<MDL> n = model(*source, missing);
  EXPECT_EQ(-2, n->train(1));
  EXPECT_EQ(2023, lastNumber());
  EXPECT_EQ(missing, arg(1));
  // An output that cannot be written: 3144.
  std::unique_ptr<MemorySource> again = trainingSource(trainingRecords());
  TrainingSink sink;
  sink.failWrites = true;
  std::unique_ptr<MDL> o = model(*again, temporary("demotrain"));
  o->setOutputCursor(&sink, {});
  ASSERT_EQ(0, o->defineOutputFields(nullptr, "cluster", nullptr, nullptr, nullptr));
  EXPECT_EQ(-2, o->train(1));
  EXPECT_EQ(3144, lastNumber());
}

}  // namespace

// The population statistics of the records as a V6 statistics result
// (a clustering result without clusters), written to path.
void writePopulationStatistics(MemorySource& source, const std::string& path) {
  short rc = 0;
  QRXDClusteringResult statistics(rc, "population", path.c_str());
  ASSERT_EQ(0, rc);
  QRXArray<QRXNumericField*> continuous(nullptr, 1);
  continuous.addAsLast(source.numeric("income"));
  QRXArray<QRXField*> discrete(nullptr, 2);
  discrete.addAsLast(source.categorical("region"));
  discrete.addAsLast(source.categorical("colour"));
  ASSERT_EQ(0, statistics.initialize(&continuous, &discrete, nullptr, nullptr));
  statistics.setResultType(static_cast<QRX_ResultType>(10));
  std::ofstream out(path);
  statistics.writeCommonHeader(out);
  ASSERT_EQ(0, statistics.saveResultsV6(out)) << QRXMsg::getLastMessageNumber();
}

// A source whose fields carry no statistics takes them from the result:
// the model equals the one trained from the source that carries them.
TEST_F(DemographicTrainingTest, trainedFromAStatisticsResultEqualsTrainedFromItsRecords) {
  std::unique_ptr<MemorySource> counted = trainingSource(trainingRecords());
  const std::string statistics = temporary("demostats");
  writePopulationStatistics(*counted, statistics);
  const std::string direct = temporary("demotrain");
  ASSERT_EQ(0, model(*counted, direct)->train(1)) << lastNumber();

  std::unique_ptr<MemorySource> plain = trainingSource(trainingRecords(), false);
  EXPECT_EQ(nullptr, plain->numeric("income")->getContStatistics());
  {
    std::unique_ptr<MemorySource> bare = trainingSource(trainingRecords(), false);
    const std::string without = temporary("demotrain");
    const short rc = model(*bare, without)->train(1);
    EXPECT_TRUE(rc < 0 || fileText(without) != fileText(direct)) << "the statistics make the difference";
  }
  const std::string fromStatistics = temporary("demotrain");
  std::unique_ptr<MDL> m = model(*plain, fromStatistics);
  m->setInputStatistics(statistics.c_str());
  ASSERT_EQ(0, m->train(1)) << lastNumber() << " " << arg(1);
  EXPECT_FALSE(fileText(direct).empty());
  EXPECT_EQ(fileText(direct), fileText(fromStatistics));

  // A file that cannot be read: 3112; one of no result kind is read as a
  // clustering result, which an empty file is not.
  std::unique_ptr<MemorySource> other = trainingSource(trainingRecords(), false);
  std::unique_ptr<MDL> none = model(*other, temporary("demotrain"));
  none->setInputStatistics((statistics + ".missing").c_str());
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, none->train(1));
  EXPECT_EQ(3112, lastNumber());
  none->setInputStatistics(temporary("demoempty").c_str());
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, none->train(1));
  EXPECT_NE(0, lastNumber());
  EXPECT_NE(3112, lastNumber());
}

// The records of the one sample in the file: region, colour, income.
std::vector<TrainingRecord> sampleRecords(const std::string& file) {
  std::vector<TrainingRecord> out;
  QRXArray<QRXDDataSample*> samples(nullptr, 2);
  EXPECT_EQ(0, QRXDDataSample::loadDataSamples(file.c_str(), samples)) << QRXMsg::getLastMessageNumber();
  std::vector<std::unique_ptr<QRXDDataSample>> owned;
  for (int32_t i = 0; i < samples.size(); ++i) owned.emplace_back(samples[i]);
  if (owned.size() != 1) {
    ADD_FAILURE() << owned.size() << " samples";
    return out;
  }
  EXPECT_EQ(std::string("shoppers"), owned[0]->getSampleName());
  QRXMatrix0<char*>* texts = nullptr;
  QRXMatrix0<double>* numbers = nullptr;
  EXPECT_EQ(0, owned[0]->getTableAsMatrix(texts, numbers)) << QRXMsg::getLastMessageNumber();
  std::unique_ptr<QRXMatrix0<char*>> ownTexts(texts);
  std::unique_ptr<QRXMatrix0<double>> ownNumbers(numbers);
  if (texts == nullptr || numbers == nullptr) {
    ADD_FAILURE() << "no table";
    return out;
  }
  for (int32_t r = 0; r < texts->getNbRows(); ++r) {
    out.push_back({texts->getValue(r, 0), texts->getValue(r, 1), numbers->getValue(r, 0)});
    delete[] texts->getValue(r, 0);
    delete[] texts->getValue(r, 1);
  }
  return out;
}

void expectRecords(const std::vector<TrainingRecord>& want, const std::vector<TrainingRecord>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (size_t r = 0; r < want.size(); ++r) {
    EXPECT_EQ(want[r].region, got[r].region) << r;
    EXPECT_EQ(want[r].colour, got[r].colour) << r;
    EXPECT_EQ(want[r].income, got[r].income) << r;
  }
}

// The best records of each segment as a data sample of the result's name:
// up to five per segment by descending Condorcet value at joining.
TEST_F(DemographicTrainingTest, bestRecordsOfEverySegmentAreWrittenAsTheSample) {
  const TrainingExpected want;
  std::unique_ptr<MemorySource> source = trainingSource(trainingRecords());
  const std::string pmml = temporary("demotrain");
  const std::string sampleFile = temporary("demosample");
  std::unique_ptr<MDL> m = model(*source, pmml);
  m->setSampleFile(sampleFile.c_str());
  ASSERT_EQ(0, m->train(1)) << lastNumber() << " " << arg(1);

  expectRecords(want.sample, sampleRecords(sampleFile));

  // The model's own file holds PMML, where no sample can be appended.
  m->setSampleFile(nullptr);
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, m->writeValueIndexSample());
  EXPECT_EQ(3144, lastNumber());
  EXPECT_EQ(pmml, arg(1));
}

// Mode 3 with keep-best: the second pass compares every record with the
// segments as the first pass left them and gathers the segments anew, so
// the best records are those nearest to the first pass's segments.
TEST_F(DemographicTrainingTest, modeThreeKeepingTheBestComparesWithTheSegmentsOfThePassBefore) {
  const TrainingExpected want;
  std::unique_ptr<MemorySource> source = trainingSource(trainingRecords());
  const std::string sampleFile = temporary("demosample");
  std::unique_ptr<MDL> m = model(*source, temporary("demotrain"), 3);
  m->setKeepBest(1);
  m->setSampleFile(sampleFile.c_str());
  ASSERT_EQ(0, m->train(2)) << lastNumber();
  EXPECT_EQ(2, m->getPassCounter());
  const QRXArray<QRXDCluster*>* clusters = m->getAttachedResult()->getClusters(QRX_CUM_BOTH);
  ASSERT_EQ(static_cast<int32_t>(want.counts3.size()), clusters->size());
  for (int32_t k = 0; k < clusters->size(); ++k)
    EXPECT_EQ(want.counts3[static_cast<size_t>(k)], (*clusters)[k]->getFrequency()) << k;
  EXPECT_NEAR(want.modelHomogeneity3, m->getAttachedResult()->getScore(), 1e-12);
  expectRecords(want.sample3, sampleRecords(sampleFile));
}

// Only a model read from statistics grows its segments: one read from a
// clustering result ranks the records and opens no segment with them.
TEST_F(DemographicTrainingTest, aModelReadFromAClusteringResultRanksWithoutGrowingItsSegments) {
  std::unique_ptr<MemorySource> source = trainingSource(trainingRecords());
  short status = 0;
  MDL m(status, 2);
  m.setTrainingInput(source.get(), kTrainingActive, {}, {});
  m.setTrainingParameters(1, 9, 0.01);
  ASSERT_EQ(0, source->open());
  ASSERT_EQ(0, m.readFieldGroups());
  m.buildDistanceUnitsFromSettings();
  m.buildSimilarityMatrices();
  m.buildGlobalSegment();
  ASSERT_EQ(0, m.startFirstRecord());
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(1, source->getNextRecord());
    int32_t notAssigned = 0;
    EXPECT_LE(0, m.processOneRecord(0, 1, notAssigned)) << i;
    EXPECT_LE(0, m.getBest().index) << i;
  }
  int32_t records = 0;
  for (int32_t k = 0; k < m.getSegmentCount(); ++k) records += m.getSegment(k)->getRecordCount();
  EXPECT_EQ(1, records) << "the first record only";
}
