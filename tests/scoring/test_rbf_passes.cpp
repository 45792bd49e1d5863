// The passes over a stored RBF model, run through the driver as a user runs
// them: a model trained and written as a V6 result file, then tested
// against data (mode 1) and applied (mode 2) from that file.
//
// Expected values: rbf_passes.py counts from the records the passes saw
// (the field means and variances of the root region, the errors of the
// predicted values, each record's quantile labels and the 100 rows of the
// gains chart); what a test-mode model reads back from its file is compared
// with the model that wrote it.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QRXDDataSample.h"
#include "QRXDPredictionResult.h"
#include "QRXLookasideBuffer.h"
#include "QRXMatrixDataCursor.h"
#include "QRXNumericField.h"
#include "QRXRBFDataPrep.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXRBFStatistics.h"
#include "QRXRBFScoringKernel.h"
#include "QRXRBFTrainer.h"
#include "QRXSampleFilter.h"
#include "QRXScoringResult.h"
#include "QRXSingleRecordFeeder.h"
#include "data/test_memory_tables.h"
#include "message_instance_test.h"
#include "rbf_test_support.h"

namespace {

// Points spread over [-2, 2] x [-1.5, 1.5]; the target is 1 on one side of
// a line, else 0; an id column to carry into the output.
std::vector<std::vector<std::string>> rbfPassRows(int count, int offset) {
  // The points are computed from the row number, so a run needs no random seed and two calls with
  // the same arguments give identical rows. For k = 0, x1 is -2 and x2 is -1.5 + 3 * 0.25 = -0.75;
  // then -2 - 0.375 is not above 0.3 and the target is 0. For k = 1, x1 is about 0.472 and x2
  // about 0.493; the sum 0.718 gives target 1.
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < count; ++i) {
    // The offset shifts the sequence and the ids together: rows from offset 500 are r500 onwards
    // and share no id with a training set of r0 to r159.
    const int k = i + offset;
    const double x1 = -2 + 4 * std::fmod(k * 0.6180339887498949, 1.0);
    const double x2 = -1.5 + 3 * std::fmod(k * 0.4142135623730950 + 0.25, 1.0);
    rows.push_back({"r" + std::to_string(k), rbfNumberText(x1), rbfNumberText(x2), x1 + 0.5 * x2 > 0.3 ? "1" : "0"});
  }
  return rows;
}

// The order must match the values pushed by rbfPassRows, since the tests take the inputs as row[1]
// and row[2] and the target as row[3].
const std::vector<MatrixColumn> kRbfPassColumns = {
    {"id", QRX_FT_CATEGORICAL}, {"x1", QRX_FT_CONTINUOUS}, {"x2", QRX_FT_CONTINUOUS}, {"y", QRX_FT_CONTINUOUS}};

// Keeps numeric output values in full.
class RbfPassSink : public RecordingSink {
 public:
  // The base class appends the row first; this override then replaces the text of valid continuous
  // values in that last row, so it relies on field i standing at position i of the row. Values
  // that are not valid keep the text the base class gave them. Without the longer text, the exact
  // comparisons of labels and the 1e-12 check of the errors could fail through rounding alone.
  short putRecord2() override {
    const short status = RecordingSink::putRecord2();
    if (status < 0) return status;
    for (int32_t i = 0; i < mvFields->size(); ++i) {
      const QRXField* f = (*mvFields)[i];
      if (f->getFieldType() == QRX_FT_CONTINUOUS && f->isValidValue()) {
        rows.back()[static_cast<size_t>(i)] = rbfNumberText(f->getRealValue());
      }
    }
    return 0;
  }
};

class RBFPassesTest : public MessageInstanceTest {
 protected:
  void SetUp() override {
    MessageInstanceTest::SetUp();
    // mkdtemp writes the chosen name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char dir[] = "/tmp/qrxrbfpassXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    mvDir = dir;
    mvResultFile = mvDir + "/model.res";
  }
  void TearDown() override {
    // Setting QRX_KEEP to anything, even to an empty value, leaves the model file and the script's
    // input and output in place for inspection.
    if (std::getenv("QRX_KEEP") != nullptr) return;
    // rmdir removes an empty directory and nothing else, so a new file that a test leaves in mvDir
    // has to be added to this list. The PMML file is missing here because rbfPassKernelRegions
    // removes it itself.
    for (const char* name : {"/model.res", "/script.in", "/script.out"}) std::remove((mvDir + name).c_str());
    rmdir(mvDir.c_str());
    MessageInstanceTest::TearDown();
  }

  // Returned by value, so a test can change its copy freely. The result file named here is the one
  // training writes and the stored passes read, which is how a tester finds the model without
  // being handed it.
  QRXRBFTrainingSpec spec() const { return rbfTwoInputSpec("sides", 8, 7, mvResultFile); }

  // Trains on the rows and writes the V6 result file; the input, whose
  // fields the trained model and its result use.
  std::unique_ptr<QRXMatrixDataCursor> train(const std::vector<std::vector<std::string>>& rows,
                                             QRXRBFTrainer& trainer, const QRXRBFTrainingSpec& s) {
    // The caller has to hold on to the returned cursor while it uses the trainer; dropping it
    // would destroy fields the model still refers to. A failed run is reported with EXPECT because
    // the ASSERT macros cannot be used in a function that returns a value.
    std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("train", kRbfPassColumns, rows);
    EXPECT_EQ(0, trainer.run(input.get(), s)) << QRXMsg::getLastMessage().c_str();
    return input;
  }

  // The script's output lines for the input text.
  std::vector<std::string> script(const std::string& text) {
    const std::string in = mvDir + "/script.in";
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the script opens it.
    std::ofstream(in) << text;
    return rbfRunScript("rbf_passes.py", in, mvDir + "/script.out");
  }

  std::string mvDir;
  std::string mvResultFile;
};

// The regions of a tree by identifier.
std::map<int32_t, const QRXRBFRegion*> rbfPassRegions(const QRXRBFPredictor& p) {
  // The map borrows its pointers from the predictor's tree, so it may be used only while the
  // trainer that owns the predictor is alive. Keying by identifier lets two trees be compared
  // without relying on the same order of nodes.
  std::map<int32_t, const QRXRBFRegion*> regions;
  for (QRXRegionTreeNode* n = p.getRoot(); n != nullptr; n = n->next(QRXRegionTreeNode::kPreorder)) {
    regions[n->getRegion()->getID()] = n->getRegion();
  }
  return regions;
}

// Compares the input statistics of two regions; the differences.
void rbfPassCompareStats(const QRXRBFRegionStats& written, const QRXRBFRegionStats& read, int32_t inputs,
                         const std::string& what) {
  // Counts must agree exactly, while means and variances get a small absolute tolerance for
  // rounding.
  for (int32_t i = 0; i < inputs; ++i) {
    EXPECT_EQ(written.getFieldCount(i), read.getFieldCount(i)) << what << " field " << i;
    EXPECT_NEAR(written.getFieldMean(i), read.getFieldMean(i), 1e-12) << what << " field " << i;
    EXPECT_NEAR(written.getFieldVariance(i), read.getFieldVariance(i), 1e-12) << what << " field " << i;
  }
}

// The tester sees the same rows as the training did, so its first pass over them must collect the
// statistics the trained regions hold. prepareStored is enough here: it reads the model and
// collects the statistics, and no record has to be applied.
TEST_F(RBFPassesTest, testModeFromItsOwnV6ResultReproducesRegionStatistics) {
  const std::vector<std::vector<std::string>> rows = rbfPassRows(160, 0);
  QRXRBFTrainer trained;
  const std::unique_ptr<QRXMatrixDataCursor> source = train(rows, trained, spec());
  const QRXRBFPredictor& written = *trained.engine().getPredictor();
  // With a bare handful of centers the comparison would prove little, so the test stops unless
  // there are at least three.
  ASSERT_GT(written.getCenters().size(), 2) << QRXMsg::getLastMessage().c_str();

  std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("test", kRbfPassColumns, rows);
  QRXRBFTrainer tester;
  ASSERT_EQ(0, tester.prepareStored(input.get(), spec(), QRXRBFModel::kTest)) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ(QRXRBFModel::kTest, tester.model().getMode());
  EXPECT_EQ(2, tester.model().getNbContinuous());
  EXPECT_NEAR(trained.model().getMeanPredictedValue(), tester.model().getMeanPredictedValue(), 1e-15);
  const QRXRBFPredictor& read = *tester.engine().getPredictor();
  const auto before = rbfPassRegions(written);
  const auto after = rbfPassRegions(read);
  // Equal sizes, together with finding every written identifier among the read ones, mean that
  // both trees hold the same set of regions.
  ASSERT_EQ(before.size(), after.size());
  for (const auto& entry : before) {
    const auto found = after.find(entry.first);
    ASSERT_NE(after.end(), found) << "region " << entry.first;
    const QRXRBFRegion& w = *entry.second;
    const QRXRBFRegion& r = *found->second;
    ASSERT_NE(nullptr, r.getStats()) << "test mode collects statistics";
    rbfPassCompareStats(*w.getStats(), *r.getStats(), 2, "region " + std::to_string(entry.first));
    // The tolerance grows with the weight: 1e-12 for a weight of 0, about 1.01e-10 for a weight of
    // 100. The centers lie within the small range of the inputs and need no such scaling.
    EXPECT_NEAR(w.getWeight(), r.getWeight(), 1e-12 * (1 + std::fabs(w.getWeight()))) << entry.first;
    for (int d = 0; d < 2; ++d) EXPECT_NEAR(w.getCenter()[d], r.getCenter()[d], 1e-12) << entry.first;
  }

  // The root region saw every record in the first pass.
  std::string text = "stats\n";
  // After the word that selects the calculation, the script gets one line per record with x1 and
  // x2. It answers with one line per input, holding mean and variance, in the same order as the
  // field index i below.
  for (const auto& row : rows) text += row[1] + " " + row[2] + "\n";
  const std::vector<std::string> expected = script(text);
  ASSERT_EQ(2u, expected.size()) << "the script ran";
  const QRXRBFRegionStats& root = *read.getRootRegion()->getStats();
  for (int32_t i = 0; i < 2; ++i) {
    std::istringstream line(expected[static_cast<size_t>(i)]);
    double mean = 0, variance = 0;
    line >> mean >> variance;
    EXPECT_EQ(160, root.getFieldCount(i));
    EXPECT_NEAR(mean, root.getFieldMean(i), 1e-12) << i;
    EXPECT_NEAR(variance, root.getFieldVariance(i), 1e-12) << i;
  }
}

// The samples the application pass appended to the result file, by
// charting type: the rows of their numbers.
std::map<int32_t, std::vector<std::vector<double>>> rbfPassSamples(const std::string& file) {
  // Several samples of one charting type are joined into one list in file order. A file without
  // samples gives an empty map, which the application mode test relies on.
  std::map<int32_t, std::vector<std::vector<double>>> found;
  QRXArray<QRXDDataSample*> samples(nullptr, 2);
  EXPECT_EQ(0, QRXDDataSample::loadDataSamples(file.c_str(), samples)) << QRXMsg::getLastMessage().c_str();
  for (int32_t i = 0; i < samples.size(); ++i) {
    // The array holds plain pointers, so each loaded sample is taken over here and freed at the
    // end of its turn. The two matrices are taken over in the same way once getTableAsMatrix has
    // handed them out.
    std::unique_ptr<QRXDDataSample> sample(samples[i]);
    QRX_ChartingType type = QRX_CHT_NONE;
    const QRXArray<char*>* names = nullptr;
    sample->getChartingInfo(type, names);
    QRXMatrix0<char*>* texts = nullptr;
    QRXMatrix0<double>* numbers = nullptr;
    EXPECT_EQ(0, sample->getTableAsMatrix(texts, numbers)) << QRXMsg::getLastMessage().c_str();
    std::unique_ptr<QRXMatrix0<char*>> ownedTexts(texts);
    std::unique_ptr<QRXMatrix0<double>> ownedNumbers(numbers);
    // The entry is created before any number is read, so a sample without a numeric matrix still
    // counts as a type in the map, with no rows.
    std::vector<std::vector<double>>& rows = found[type];
    for (int32_t r = 0; numbers != nullptr && r < numbers->getNbRows(); ++r) {
      std::vector<double> row;
      for (int32_t c = 0; c < numbers->getNbColumns(); ++c) row.push_back(numbers->getValue(r, c));
      rows.push_back(row);
    }
  }
  return found;
}

// The kernel's region of each row, scored from the model's PMML.
std::vector<int32_t> rbfPassKernelRegions(QRXDPredictionResult& result, const std::string& file,
                                          const std::vector<std::vector<std::string>>& rows) {
  // This is a second, separate way to a region: the model goes out as PMML, a scoring kernel is
  // built from that text, and the region is read from the kernel's result. The passes' region
  // output can therefore be checked against something other than their own code.
  std::vector<int32_t> regions;
  EXPECT_EQ(0, result.saveResultsXMLFile(file.c_str()));
  std::ifstream in(file);
  // The extra parentheses around the first iterator keep the compiler from reading this line as
  // the declaration of a function.
  const std::string pmml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The whole text is in memory by now. Removing the file here leaves the directory empty of it,
  // as TearDown needs.
  std::remove(file.c_str());
  RbfKernelOnPMML kernel(pmml);
  for (const auto& r : rows) {
    std::string text = kernel.score(r[1], r[2]);
    QRXRegScoringResult reader(nullptr, &text[0], static_cast<uint32_t>(text.size()));
    int32_t id = -1;
    EXPECT_EQ(0, reader.getRegionID(id)) << text;
    regions.push_back(id);
  }
  return regions;
}

// One test-mode run is checked from four sides: the output fields against the script, the region
// against the kernel, the error statistics of the root against the script, and the two samples
// appended to the result file against the output and the script.
TEST_F(RBFPassesTest, applicationPassWritesOutputFieldsSampleAndGainsChart) {
  const std::vector<std::vector<std::string>> rows = rbfPassRows(160, 0);
  QRXRBFTrainingSpec s = spec();
  s.quantiles = 1;
  s.quantileSpec = "25;50;75";
  QRXRBFTrainer trained;
  const std::unique_ptr<QRXMatrixDataCursor> source = train(rows, trained, s);
  // The result is taken out of the trainer and owned by the test, so that the kernel can later be
  // built from the model as trained.
  std::unique_ptr<QRXDPredictionResult> pmmlResult(trained.takeResult());

  // The stored labels, not a new specification, go with the stored bounds.
  s.quantileSpec.clear();
  s.appliedRecords = 1;
  s.outputFields = {"id"};
  s.regionIDField = "region";
  s.predictedValueField = "score";
  s.lowerLabelField = "lo";
  s.upperLabelField = "hi";
  std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("test", kRbfPassColumns, rows);
  RbfPassSink output;
  QRXRBFTrainer tester;
  ASSERT_EQ(0, tester.runStored(input.get(), s, QRXRBFModel::kTest, &output)) << QRXMsg::getLastMessage().c_str();
  // The carried field comes first, then region, predicted value, lower and upper label. The column
  // numbers 0 to 4 used below rest on this order.
  EXPECT_EQ((std::vector<std::string>{"id", "region", "score", "lo", "hi"}), output.names);
  ASSERT_EQ(rows.size(), output.rows.size()) << "every record has enough values";

  // The script counts from the records as the output shows them.
  const QRXRBFPredictor& predictor = *tester.engine().getPredictor();
  // The script's input is the word apply, a line of bounds, a line of percentages, then one line
  // per record with the predicted value, the target and a flag for the training sample. Feeding it
  // the pass's own predictions means the script checks the counting and labelling, not the model.
  std::string text = "apply\nbounds";
  for (double b : predictor.getQuantileBoundaries()) text += " " + rbfNumberText(b);
  text += "\npercents";
  for (double p : predictor.getQuantilePercentages()) text += " " + rbfNumberText(p);
  text += "\n";
  for (size_t i = 0; i < rows.size(); ++i) {
    // The ids must agree before a line is built, because the line joins a prediction from the
    // output with a target from the input by position.
    ASSERT_EQ(rows[i][0], output.rows[i][0]) << "the id is carried";
    // Every fourth record was held out of training.
    text += output.rows[i][2] + " " + rows[i][3] + " " + (i % 4 == 3 ? "0" : "1") + "\n";
  }
  const std::vector<std::string> expected = script(text);
  // For 160 rows this is 262 lines: the error line, 160 lines of labels, 100 rows of the chart and
  // the size of the sample. The offsets used below follow from this layout.
  ASSERT_EQ(1 + rows.size() + 100 + 1, expected.size()) << "the script ran";

  std::istringstream errors(expected[0]);
  std::string word;
  int64_t n = 0;
  double rmse = 0;
  // The answer lines read here begin with a word, which is read to step over it.
  errors >> word >> n >> rmse;
  const QRXRBFErrorStats& root = *predictor.getRootRegion()->getErrors();
  EXPECT_EQ(n, root.getTestCount()) << "each record a test record of the root";
  // The region stores the sum of squared errors, so it is divided by the count and its root taken
  // before the comparison with the script's value.
  EXPECT_NEAR(rmse, std::sqrt(root.getTestSquaresSum() / static_cast<double>(root.getTestCount())), 1e-12);

  for (size_t i = 0; i < rows.size(); ++i) {
    std::istringstream line(expected[1 + i]);
    double lower = 0, upper = 0;
    line >> word >> lower >> upper;
    EXPECT_EQ(lower, std::stod(output.rows[i][3])) << "record " << i;
    EXPECT_EQ(upper, std::stod(output.rows[i][4])) << "record " << i;
  }
  const std::vector<int32_t> regions = rbfPassKernelRegions(*pmmlResult, mvDir + "/model.pmml", rows);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::to_string(regions[i]), output.rows[i][1]) << "record " << i;
  }

  std::map<int32_t, std::vector<std::vector<double>>> samples = rbfPassSamples(mvResultFile);
  ASSERT_EQ(2u, samples.size());
  // Indexing with a type that is absent would quietly add an empty list, so the checks of the
  // number of rows further down are what catch a missing sample.
  const std::vector<std::vector<double>>& applied = samples[2];
  const std::vector<std::vector<double>>& chart = samples[3];
  std::istringstream sampled(expected.back());
  size_t inSample = 0;
  sampled >> word >> inSample;
  ASSERT_EQ(inSample, applied.size()) << "the records in the sample";
  // Here i runs over all records and a over the sample, which has no held-out records: i = 0, 1, 2
  // match a = 0, 1, 2, record 3 is passed over, and i = 4 matches a = 3. Of 160 records 120
  // remain.
  for (size_t i = 0, a = 0; i < rows.size(); ++i) {
    if (i % 4 == 3) continue;
    // The sample keeps ten digits.
    EXPECT_NEAR(std::stod(output.rows[i][2]), applied[a][0], 1e-9 * (1 + applied[a][0])) << "pv of record " << i;
    EXPECT_EQ(std::stod(rows[i][3]), applied[a][1]) << "target of record " << i;
    ++a;
  }
  ASSERT_EQ(100u, chart.size());
  for (size_t i = 0; i < 100; ++i) {
    // The chart follows the error line and the record lines, so with 160 rows bucket 0 is at index
    // 161 and bucket 99 at index 260.
    std::istringstream line(expected[1 + rows.size() + i]);
    double records = 0, truth = 0;
    line >> word >> records >> truth;
    EXPECT_EQ(records, chart[i][0]) << "% records of bucket " << i;
    EXPECT_EQ(truth, chart[i][1]) << "% of true of bucket " << i;
  }
  // The last row of the chart has to reach all of the records.
  EXPECT_EQ(100, chart.back()[0]);
}

TEST_F(RBFPassesTest, quantileRegionsSurviveWriteAndRead) {
  const std::vector<std::vector<std::string>> rows = rbfPassRows(200, 0);
  QRXRBFTrainingSpec s = spec();
  s.quantiles = 1;
  // The given list differs from the specification on purpose, so that the two lists cannot be
  // mistaken for each other when they are read back.
  s.givenQuantiles = {20, 80};
  s.quantileSpec = "10;50;90";
  QRXRBFTrainer trained;
  const std::unique_ptr<QRXMatrixDataCursor> source = train(rows, trained, s);
  const QRXRBFPredictor& written = *trained.engine().getPredictor();
  ASSERT_GT(written.getNbQuantileRegions(), 1);

  struct Case {
    const char* what;
    int quantiles;
    int32_t regions;
  } cases[] = {{"asked for", 1, written.getNbQuantileRegions()}, {"not asked for", 0, 0}};
  // The same file is read twice. Asked for quantiles, the tester must rebuild every written
  // quantile region; not asked, it must have none although the file holds them.
  for (const Case& c : cases) {
    s.quantiles = c.quantiles;
    // An empty specification lets the stored percentages stand; a new one would replace them.
    s.quantileSpec.clear();
    std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("test", kRbfPassColumns, rows);
    QRXRBFTrainer tester;
    ASSERT_EQ(0, tester.prepareStored(input.get(), s, QRXRBFModel::kTest)) << c.what;
    const QRXRBFPredictor& read = *tester.engine().getPredictor();
    ASSERT_EQ(c.regions, read.getNbQuantileRegions()) << c.what;
    if (c.regions == 0) continue;
    EXPECT_EQ(written.getQuantilePercentages(), read.getQuantilePercentages());
    EXPECT_EQ(written.getQuantileBoundaries(), read.getQuantileBoundaries());
    EXPECT_EQ((std::vector<double>{20, 80}), read.getGivenPercentages()) << "as the driver first gave them";
    for (int32_t i = 0; i < c.regions; ++i) {
      const QRXRBFRegion& w = *written.getQuantileRegion(i);
      const QRXRBFRegion& r = *read.getQuantileRegion(i);
      // A quantile region belongs to no center, which its index of -1 shows.
      EXPECT_EQ(-1, r.getCenterIndex());
      rbfPassCompareStats(*w.getStats(), *r.getStats(), 2, "quantile region " + std::to_string(i));
      EXPECT_EQ(w.getStats()->getFieldCount(0), r.getStats()->getFieldCount(0));
    }
    // Two sets of zero counts would also compare equal, so this makes sure that records were
    // really counted.
    EXPECT_GT(read.getQuantileRegion(0)->getStats()->getFieldCount(0), 0) << "the statistics were counted";
  }
}

// Asking for quantiles the model lacks is a warning, not a failure: preparation still returns 0,
// the request is switched off, and the run goes on without the label field. Preparation and
// application are called separately here so that the state between them can be looked at.
TEST_F(RBFPassesTest, quantilesAskedOfAModelWithoutThemGiveWarning3260) {
  const std::vector<std::vector<std::string>> rows = rbfPassRows(160, 0);
  QRXRBFTrainer trained;
  const std::unique_ptr<QRXMatrixDataCursor> source = train(rows, trained, spec());
  QRXRBFTrainingSpec s = spec();
  s.quantiles = 1;
  s.lowerLabelField = "lo";
  s.regionIDField = "region";
  std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("test", kRbfPassColumns, rows);
  RecordingSink output;
  QRXRBFTrainer tester;
  ASSERT_EQ(0, tester.prepareStored(input.get(), s, QRXRBFModel::kTest));
  // This reads the last message issued, so it has to come before further calls that might issue
  // another.
  EXPECT_EQ(3260, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(0, tester.model().wantsQuantiles()) << "switched off";
  EXPECT_EQ(0, tester.engine().getPredictor()->getNbQuantileRegions());
  // The sink must be attached before applyPass, which sends it the field names and the records.
  tester.engine().setOutput(&output);
  ASSERT_EQ(0, tester.engine().applyPass());
  EXPECT_EQ((std::vector<std::string>{"region"}), output.names) << "no label without quantiles";
  EXPECT_EQ(rows.size(), output.rows.size());
}

TEST_F(RBFPassesTest, applicationModeScoresEveryRecordWithoutStatistics) {
  const std::vector<std::vector<std::string>> rows = rbfPassRows(160, 0);
  QRXRBFTrainer trained;
  const std::unique_ptr<QRXMatrixDataCursor> source = train(rows, trained, spec());
  std::unique_ptr<QRXDPredictionResult> pmmlResult(trained.takeResult());
  // The ids run from r500 to r529, while training used r0 to r159, so these are records the model
  // has not seen.
  const std::vector<std::vector<std::string>> held = rbfPassRows(30, 500);
  std::vector<std::vector<std::string>> untargeted = held;
  for (auto& row : untargeted) row[3].clear();

  QRXRBFTrainingSpec s = spec();
  // In application mode there is no target to compare with, so the specification names none and
  // the target column of the table is emptied as well.
  s.predicted.clear();
  s.appliedRecords = 1;
  s.predictedValueField = "pv";
  s.regionIDField = "region";
  std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("apply", kRbfPassColumns, untargeted);
  RbfPassSink output;
  QRXRBFTrainer applier;
  ASSERT_EQ(0, applier.runStored(input.get(), s, QRXRBFModel::kApplication, &output))
      << QRXMsg::getLastMessage().c_str();
  ASSERT_EQ(held.size(), output.rows.size()) << "a record without target is applied too";
  // The application run goes without the statistics pass, so the root has no statistics object at
  // all, rather than one with zero counts.
  EXPECT_EQ(nullptr, applier.engine().getPredictor()->getRootRegion()->getStats());
  EXPECT_TRUE(rbfPassSamples(mvResultFile).empty()) << "no sample outside test mode";

  // The kernel on the model's PMML predicts the same.
  const std::vector<int32_t> regions = rbfPassKernelRegions(*pmmlResult, mvDir + "/model.pmml", held);
  // With no carried field the region is the first output column. The kernel is given the inputs
  // alone, so it does not matter that these rows still have their targets.
  for (size_t i = 0; i < held.size(); ++i) EXPECT_EQ(std::to_string(regions[i]), output.rows[i][0]) << i;
}

TEST_F(RBFPassesTest, storedModelThatCannotBeReadGives3226) {
  std::ofstream(mvResultFile) << "QRX-RESULT-TYPE 16\nnothing more\n";
  std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("test", kRbfPassColumns, rbfPassRows(10, 0));
  QRXRBFTrainer tester;
  // The comparison demands a negative return value; a positive one would not count as a failure
  // here.
  EXPECT_GT(0, tester.runStored(input.get(), spec(), QRXRBFModel::kTest, nullptr));
  EXPECT_EQ(3226, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(QRX_SEV_ERROR, tester.runStored(input.get(), spec(), QRXRBFModel::kBuild, nullptr)) << "no stored model to build";
}

TEST_F(RBFPassesTest, lookasideBufferKeepsWhatThePassesRead) {
  const std::vector<std::vector<std::string>> rows = rbfPassRows(160, 0);
  QRXRBFTrainer direct;
  const std::unique_ptr<QRXMatrixDataCursor> first = train(rows, direct, spec());
  QRXRBFTrainingSpec s = spec();
  s.lookasideBuffer = 1;
  s.outputFields = {"id"};
  QRXRBFTrainer buffered;
  // This training writes over the result file of the first one. That does no harm, since the
  // comparison uses the two predictors in memory and not the file.
  const std::unique_ptr<QRXMatrixDataCursor> second = train(rows, buffered, s);
  // The same model from the buffered records.
  const auto a = rbfPassRegions(*direct.engine().getPredictor());
  const auto b = rbfPassRegions(*buffered.engine().getPredictor());
  ASSERT_EQ(a.size(), b.size());
  for (const auto& entry : a) {
    ASSERT_EQ(1u, b.count(entry.first));
    // The weights are compared without tolerance: the buffer must return the very values read from
    // the input, in an order that leaves the sums unchanged.
    EXPECT_EQ(entry.second->getWeight(), b.at(entry.first)->getWeight()) << entry.first;
  }
}

// A version 6.1 result file rewritten as version 2.0: no mean and no
// quantile arrays in the section; the first quantile region carries the
// percentages, the boundary copy and the boundaries as its vectors, and
// the root's score is the mean predicted value.
void rbfPassAsVersion20(const std::string& file, const std::string& percentages, const std::string& copy,
                        const std::string& bounds, const std::string& rootScore) {
  std::vector<std::string> lines;
  {
    // The inner block closes the input stream before the same file is opened for writing at the
    // end.
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  // The search for the marker line may run to the end of the list. The check that follows covers
  // that case too, since q + 4 is then beyond the size.
  size_t q = 0;
  while (q < lines.size() && lines[q] != "quantiles") ++q;
  ASSERT_LT(q + 4, lines.size());
  std::vector<std::string> out;
  for (size_t i = 0; i < q; ++i) {
    // The mean stands four lines above the marker. The marker and the three lines after it are
    // left out simply because the next loop starts at q + 4.
    if (i == q - 4) continue;  // the mean
    out.push_back(lines[i] == "QRX-PREDICTION-RESULTS 6.1" ? "QRX-PREDICTION-RESULTS 2.0" : lines[i]);
  }
  bool first = true;
  // From here on a region takes four lines, a head and three vectors. A remainder of fewer than
  // four lines at the end is not copied.
  for (size_t i = q + 4; i + 3 < lines.size(); i += 4) {
    std::istringstream head(lines[i]);
    std::vector<std::string> words;
    for (std::string w; head >> w;) words.push_back(w);
    // The root is recognised by its head: eight words, the first not 4, which marks a quantile
    // region, and the last 0. Its third word is the score.
    if (words.size() == 8 && words[0] != "4" && words[7] == "0") words[2] = rootScore;
    std::string joined;
    for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
    out.push_back(joined);
    if (words[0] == "4" && first) {
      // The file keeps centers, covariances, variances in this order.
      out.insert(out.end(), {percentages, bounds, copy});
      first = false;
    } else {
      // Other regions, later quantile regions among them, keep their three vectors as they were.
      out.insert(out.end(), {lines[i + 1], lines[i + 2], lines[i + 3]});
    }
  }
  std::ofstream rewritten(file, std::ios::trunc);
  for (const std::string& l : out) rewritten << l << "\n";
}

TEST_F(RBFPassesTest, version20ResultGivesItsQuantilesFromTheFirstQuantileRegion) {
  const std::vector<std::vector<std::string>> rows = rbfPassRows(200, 0);
  QRXRBFTrainingSpec s = spec();
  s.quantiles = 1;
  s.quantileSpec = "10;50;90";
  QRXRBFTrainer trained;
  const std::unique_ptr<QRXMatrixDataCursor> source = train(rows, trained, s);
  // The three vectors have clearly different values, so a reader that mixed up the boundaries and
  // their copy would fail the checks below. In each text the last three numbers are the values
  // expected back.
  rbfPassAsVersion20(mvResultFile, "3 0 10 50 90", "3 0 1 2 3", "3 0 0.25 0.5 0.75", "7.5");

  s.quantileSpec.clear();
  std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("test", kRbfPassColumns, rows);
  QRXRBFTrainer tester;
  ASSERT_EQ(0, tester.prepareStored(input.get(), s, QRXRBFModel::kTest)) << QRXMsg::getLastMessage().c_str();
  const QRXRBFPredictor& read = *tester.engine().getPredictor();
  // These seven percentages appear in none of the texts put into the file, unlike the three lists
  // checked next.
  EXPECT_EQ((std::vector<double>{2, 10, 25, 50, 75, 90, 98}), read.getGivenPercentages());
  EXPECT_EQ((std::vector<double>{10, 50, 90}), read.getQuantilePercentages());
  EXPECT_EQ((std::vector<double>{1, 2, 3}), read.getBoundaryCopy());
  EXPECT_EQ((std::vector<double>{0.25, 0.5, 0.75}), read.getQuantileBoundaries());
  EXPECT_EQ(trained.engine().getPredictor()->getNbQuantileRegions(), read.getNbQuantileRegions());
  EXPECT_EQ(7.5, tester.model().getMeanPredictedValue()) << "the root's score";

  // A specification given now replaces the stored percentages.
  s.quantileSpec = "20;40;60";
  std::unique_ptr<QRXMatrixDataCursor> again = matrixTable("test", kRbfPassColumns, rows);
  QRXRBFTrainer respecified;
  ASSERT_EQ(0, respecified.prepareStored(again.get(), s, QRXRBFModel::kTest));
  EXPECT_EQ((std::vector<double>{20, 40, 60}), respecified.engine().getPredictor()->getQuantilePercentages());
}

TEST_F(RBFPassesTest, recordSourcesAreStartedAndSkipped) {
  std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("rows", kRbfPassColumns, rbfPassRows(5, 0));
  ASSERT_EQ(QRX_ST_CLOSED, input->getState());
  ASSERT_EQ(0, qrxRBFStartSource(input.get())) << "a new source is opened";
  // The result is 1 when all the records asked for could be skipped and 0 when the input ends
  // first. Of five records, skipping 3 leaves two, so skipping 4 more gives 0. Skipping none
  // succeeds even at the end of the input.
  EXPECT_EQ(1, qrxRBFSkipRecords(input.get(), 3));
  EXPECT_EQ(3, input->getRecordNumber());
  EXPECT_EQ(0, qrxRBFSkipRecords(input.get(), 4)) << "the input ends after two more";
  EXPECT_EQ(1, qrxRBFSkipRecords(input.get(), 0));
  ASSERT_EQ(0, qrxRBFStartSource(input.get())) << "a source at its end is rewound";
  ASSERT_EQ(1, input->getNextRecord());
  QRXField* id = nullptr;
  ASSERT_TRUE(input->getField("id", id));
  // The id proves that the source went back to its first record and did not merely become readable
  // again.
  EXPECT_EQ(std::string("r0"), id->getStringValue());
}

TEST_F(RBFPassesTest, applicationPassFailures) {
  const std::vector<std::vector<std::string>> rows = rbfPassRows(160, 0);
  QRXRBFTrainer trained;
  const std::unique_ptr<QRXMatrixDataCursor> source = train(rows, trained, spec());
  struct Case {
    const char* what;
    bool none;
    bool failWrites;
    int32_t message;
  } cases[] = {{"no record at all", true, false, 3270}, {"the output refuses a record", false, true, 3201}};
  for (const Case& c : cases) {
    QRXRBFTrainingSpec s = spec();
    s.regionIDField = "region";
    std::unique_ptr<QRXMatrixDataCursor> table = matrixTable("apply", kRbfPassColumns, rbfPassRows(10, 0));
    // Records 20 to 30 of ten: none.
    QRXInSampleFilter beyond(table.get(), nullptr);
    ASSERT_EQ(0, beyond.setSampleRange(20, 30));
    // Both arms of the conditional need a common type, so the filter is cast to the base class
    // that the table's pointer also converts to.
    QRXDataInput* input = c.none ? static_cast<QRXDataInput*>(&beyond) : table.get();
    RecordingSink output;
    output.failWrites = c.failWrites;
    QRXRBFTrainer applier;
    // Both failures give the same return value, so the message number is what tells an empty input
    // from a refused write.
    EXPECT_EQ(-2, applier.runStored(input, s, QRXRBFModel::kApplication, &output)) << c.what;
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << c.what;
  }
}

TEST_F(RBFPassesTest, regionsAreFoundAndTakenByTheirParent) {
  std::vector<std::unique_ptr<QRXDRegion>> owned;
  QRXArray<QRXDRegion*> list(nullptr, 2);
  // The names cover a repeated parent, a leading blank that must still be read as 2, and a text
  // that is no number.
  for (const char* parent : {"0", "1", "1", " 2", "x"}) {
    owned.emplace_back(new QRXDRegion());
    owned.back()->setParentName(parent);
    list.addAsLast(owned.back().get());
  }
  struct Case {
    int32_t number;
    int found;
    int32_t index;
  } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 1, 3}, {7, 0, -1}};
  for (const Case& c : cases) {
    QRXDRegion* region = nullptr;
    // Starting at 99 shows that the call itself sets the index to -1 when nothing is found.
    int32_t index = 99;
    EXPECT_EQ(c.found, qrxRBFFindRegionByParent(c.number, &list, region, index)) << c.number;
    EXPECT_EQ(c.index, index) << c.number;
    EXPECT_EQ(c.found ? list[c.index] : nullptr, region) << c.number;
  }
  QRXDRegion* taken = nullptr;
  // Removing takes a region off the list and hands it over, while owned still keeps it alive. The
  // list shrinks from 5 to 4 to 3, and the failed third attempt leaves it at 3.
  ASSERT_EQ(0, qrxRBFRemoveRegionByParent(1, &list, taken));
  EXPECT_EQ(owned[1].get(), taken) << "the first in list order";
  EXPECT_EQ(4, list.size());
  ASSERT_EQ(0, qrxRBFRemoveRegionByParent(1, &list, taken));
  EXPECT_EQ(owned[2].get(), taken);
  EXPECT_EQ(-2, qrxRBFRemoveRegionByParent(1, &list, taken));
  EXPECT_EQ(3233, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(3, list.size());
}

TEST_F(RBFPassesTest, categoricalTargetIsTestedAsItsFirstCategories) {
  std::vector<std::vector<std::string>> rows = rbfPassRows(160, 0);
  for (auto& row : rows) row[3] = row[3] == "1" ? "yes" : "no";
  const std::vector<MatrixColumn> columns = {
      {"id", QRX_FT_CATEGORICAL}, {"x1", QRX_FT_CONTINUOUS}, {"x2", QRX_FT_CONTINUOUS}, {"y", QRX_FT_CATEGORICAL}};
  std::unique_ptr<QRXMatrixDataCursor> source = matrixTable("train", columns, rows);
  QRXRBFTrainer trained;
  ASSERT_EQ(0, trained.run(source.get(), spec())) << QRXMsg::getLastMessage().c_str();

  std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("test", columns, rows);
  QRXRBFTrainer tester;
  ASSERT_EQ(0, tester.prepareStored(input.get(), spec(), QRXRBFModel::kTest)) << QRXMsg::getLastMessage().c_str();
  const QRXRBFModel& m = tester.model();
  // Of the two categories one is counted as predicted, so the target becomes a number that is 0 or
  // 1. The error field is laid out to match, from -1 to 1 in 20 buckets, each 0.1 wide.
  EXPECT_EQ(1, m.getPredictedCategoryCount());
  const QRXContinuousStatistics* errors = m.getErrorField()->getContStatistics();
  EXPECT_EQ(20, errors->getNumberOfBuckets());
  EXPECT_EQ(-1, errors->getLowestLimit());
  EXPECT_EQ(1, errors->getHighestLimit());
  EXPECT_EQ(0, m.getLowestTarget());
  EXPECT_EQ(1, m.getHighestTarget());
  ASSERT_EQ(0, tester.engine().applyPass()) << QRXMsg::getLastMessage().c_str();
  // Every record has a target: each is a test record of the root.
  EXPECT_EQ(160, tester.engine().getPredictor()->getRootRegion()->getErrors()->getTestCount());
}

}  // namespace
