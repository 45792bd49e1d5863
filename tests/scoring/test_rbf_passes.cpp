// The passes over a stored RBF model, run through the driver as a user runs
// them: a model trained and written as a V6 result file, then tested
// against data (mode 1) and applied (mode 2) from that file.
//
// Expected values: rbf_passes.py counts from the records the passes saw
// (the field means and variances of the root region, the errors of the
// predicted values, each record's quantile labels and the 100 rows of the
// gains chart); what a test-mode model reads back from its file is compared
// with the model that wrote it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <iostream>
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
#include "QRXRBFDataPrep.h"
#include "QRXRBFModel.h"
#include "QRXRBFPredictor.h"
#include "QRXRBFRegion.h"
#include "QRXRBFStatistics.h"
#include "QRXRBFTrainer.h"
#include "QRXSampleFilter.h"
#include "data/test_memory_tables.h"
#include "message_instance_test.h"

extern char** environ;

namespace {

std::string rbfPassNumber(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

// Points spread over [-2, 2] x [-1.5, 1.5]; the target is 1 on one side of
// a line, else 0; an id column to carry into the output.
std::vector<std::vector<std::string>> rbfPassRows(int count, int offset) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < count; ++i) {
    const int k = i + offset;
    const double x1 = -2 + 4 * std::fmod(k * 0.6180339887498949, 1.0);
    const double x2 = -1.5 + 3 * std::fmod(k * 0.4142135623730950 + 0.25, 1.0);
    rows.push_back({"r" + std::to_string(k), rbfPassNumber(x1), rbfPassNumber(x2), x1 + 0.5 * x2 > 0.3 ? "1" : "0"});
  }
  return rows;
}

const std::vector<MatrixColumn> kRbfPassColumns = {
    {"id", QRX_FT_CATEGORICAL}, {"x1", QRX_FT_CONTINUOUS}, {"x2", QRX_FT_CONTINUOUS}, {"y", QRX_FT_CONTINUOUS}};

class RBFPassesTest : public MessageInstanceTest {
 protected:
  void SetUp() override {
    MessageInstanceTest::SetUp();
    char dir[] = "/tmp/qrxrbfpassXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    mvDir = dir;
    mvResultFile = mvDir + "/model.res";
  }
  void TearDown() override {
    if (std::getenv("QRX_KEEP") != nullptr) return;
    for (const char* name : {"/model.res", "/script.in", "/script.out"}) std::remove((mvDir + name).c_str());
    rmdir(mvDir.c_str());
    MessageInstanceTest::TearDown();
  }

  QRXRBFTrainingSpec spec() const {
    QRXRBFTrainingSpec s;
    s.modelName = "sides";
    s.active = {"x1", "x2"};
    s.predicted = "y";
    s.maxPass = 8;
    s.maxCenters = 7;
    s.resultFile = mvResultFile;
    return s;
  }

  // Trains on the rows and writes the V6 result file.
  void train(const std::vector<std::vector<std::string>>& rows, QRXRBFTrainer& trainer, const QRXRBFTrainingSpec& s) {
    std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("train", kRbfPassColumns, rows);
    ASSERT_EQ(0, trainer.run(input.get(), s)) << QRXMsg::getLastMessage().c_str();
  }

  // The script's output lines for the input text.
  std::vector<std::string> script(const std::string& text) {
    const std::string in = mvDir + "/script.in", out = mvDir + "/script.out";
    std::ofstream(in) << text;
    const std::string path = std::string(QRX_TEST_DATA_DIR) + "/../scoring/rbf_passes.py";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(path.c_str()), const_cast<char*>(in.c_str()),
                    nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    std::vector<std::string> lines;
    if (spawned != 0) return lines;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) return lines;
    std::ifstream result(out);
    std::string line;
    while (std::getline(result, line)) lines.push_back(line);
    return lines;
  }

  std::string mvDir;
  std::string mvResultFile;
};

// The regions of a tree by identifier.
std::map<int32_t, const QRXRBFRegion*> rbfPassRegions(const QRXRBFPredictor& p) {
  std::map<int32_t, const QRXRBFRegion*> regions;
  for (QRXRegionTreeNode* n = p.getRoot(); n != nullptr; n = n->next(QRXRegionTreeNode::kPreorder)) {
    regions[n->getRegion()->getID()] = n->getRegion();
  }
  return regions;
}

// Compares the input statistics of two regions; the differences.
void rbfPassCompareStats(const QRXRBFRegionStats& written, const QRXRBFRegionStats& read, int32_t inputs,
                         const std::string& what) {
  for (int32_t i = 0; i < inputs; ++i) {
    EXPECT_EQ(written.getFieldCount(i), read.getFieldCount(i)) << what << " field " << i;
    EXPECT_NEAR(written.getFieldMean(i), read.getFieldMean(i), 1e-12) << what << " field " << i;
    EXPECT_NEAR(written.getFieldVariance(i), read.getFieldVariance(i), 1e-12) << what << " field " << i;
  }
}

TEST_F(RBFPassesTest, testModeFromItsOwnV6ResultReproducesRegionStatistics) {
  const std::vector<std::vector<std::string>> rows = rbfPassRows(160, 0);
  QRXRBFTrainer trained;
  train(rows, trained, spec());
  const QRXRBFPredictor& written = *trained.engine().getPredictor();
  ASSERT_GT(written.getCenters().size(), 2);

  std::unique_ptr<QRXMatrixDataCursor> input = matrixTable("test", kRbfPassColumns, rows);
  QRXRBFTrainer tester;
  ASSERT_EQ(0, tester.prepareStored(input.get(), spec(), QRXRBFModel::kTest)) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ(QRXRBFModel::kTest, tester.model().getMode());
  EXPECT_EQ(2, tester.model().getNbContinuous());
  EXPECT_NEAR(trained.model().getMeanPredictedValue(), tester.model().getMeanPredictedValue(), 1e-15);
  const QRXRBFPredictor& read = *tester.engine().getPredictor();
  const auto before = rbfPassRegions(written);
  const auto after = rbfPassRegions(read);
  ASSERT_EQ(before.size(), after.size());
  for (const auto& entry : before) {
    const auto found = after.find(entry.first);
    ASSERT_NE(after.end(), found) << "region " << entry.first;
    const QRXRBFRegion& w = *entry.second;
    const QRXRBFRegion& r = *found->second;
    ASSERT_NE(nullptr, r.getStats()) << "test mode collects statistics";
    rbfPassCompareStats(*w.getStats(), *r.getStats(), 2, "region " + std::to_string(entry.first));
    EXPECT_NEAR(w.getWeight(), r.getWeight(), 1e-12 * (1 + std::fabs(w.getWeight()))) << entry.first;
    for (int d = 0; d < 2; ++d) EXPECT_NEAR(w.getCenter()[d], r.getCenter()[d], 1e-12) << entry.first;
  }

  // The root region saw every record in the first pass.
  std::string text = "stats\n";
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

}  // namespace
