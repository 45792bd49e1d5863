// Training on wide categorical fields and constant fields, then scoring
// the written models in SQL: what a trainer's own passes report is what
// SQL scores, and the figures come from how the data were made.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tree/TreeBuildRun.h"
#include "tree/TreeClassifierGlobal.h"
#include "trained_in_sql.h"

namespace {

// Records of a field g with k values "c0".."c<k-1>" and a class "e" when
// g's number is even, else "o", with one record in 50 flipped. least is
// the fewest errors any function of g makes on them: per value, the
// smaller of its two class counts.
std::vector<std::vector<std::string>> wideRows(int n, int k, uint32_t seed, int& least) {
  std::vector<int> evenCounts(static_cast<size_t>(k), 0);
  std::vector<int> oddCounts(static_cast<size_t>(k), 0);
  std::vector<std::vector<std::string>> rows;
  uint32_t s = seed;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    const int c = static_cast<int>((s >> 8) % static_cast<uint32_t>(k));
    s = s * 1664525u + 1013904223u;
    bool even = c % 2 == 0;
    if ((s >> 8) % 50 == 0) even = !even;
    ++(even ? evenCounts : oddCounts)[static_cast<size_t>(c)];
    rows.push_back({"c" + std::to_string(c), even ? "e" : "o"});
  }
  least = 0;
  for (int c = 0; c < k; ++c) least += std::min(evenCounts[static_cast<size_t>(c)], oddCounts[static_cast<size_t>(c)]);
  return rows;
}

}  // namespace

// The errors of a PMML tree's confusion matrix: the counts off its diagonal.
int64_t confusionErrors(const std::string& pmml) {
  const size_t at = pmml.find("<X-ConfusionMatrix>");
  const size_t end = pmml.find("</X-ConfusionMatrix>");
  if (at == std::string::npos || end == std::string::npos) return -1;
  std::istringstream rows(pmml.substr(at, end - at));
  std::string line;
  int64_t errors = 0;
  int row = 0;
  while (std::getline(rows, line)) {
    const size_t open = line.find("<Array");
    if (open == std::string::npos) continue;
    std::istringstream cells(line.substr(line.find('>', open) + 1));
    int64_t cell = 0;
    for (int column = 0; cells >> cell; ++column) {
      if (column != row) errors += cell;
    }
    ++row;
  }
  return errors;
}

// The tree's test pass over its training records, the confusion matrix it
// writes and SQL over the written model all count the errors of the best
// function of g, with fewer and more values than a field's 100-value cap.
TEST_F(TrainedInSql, treeTestPassAndSqlAgreeForEveryNumberOfValues) {
  constexpr int kRows = 5000;
  for (int k : {100, 101, 128, 1000}) {
    SCOPED_TRACE(std::to_string(k) + " values");
    int least = 0;
    const auto rows = wideRows(kRows, k, 7, least);
    TreeClassifierGlobal global;
    global.tempDirectory = QRXString(te.dir.path().c_str());
    TreeRunParameters params(
        matrixTable("rows", {{"g", QRX_FT_CATEGORICAL}, {"class", QRX_FT_CATEGORICAL}}, rows).release(), {"g"},
        "class", QRX_UM_TRAINING);
    global.parameters = &params;
    std::unique_ptr<SPRINTClassifier> classifier;
    ASSERT_EQ(0, qrxTreeBuildRun(global, classifier)) << QRXMsg::getLastMessageNumber();
    ASSERT_EQ(0, classifier->testTree(0));
    EXPECT_NEAR(100.0 * least / kRows, global.errorRate, 1e-9) << "the test pass's error rate in percent";
    std::ostringstream pmml;
    ASSERT_EQ(0, qrxTreeWritePMML(global, classifier, "wide", pmml));
    const std::string text = pmml.str();
    EXPECT_EQ(least, confusionErrors(text));

    importModel("DM_impClasModel", "wide" + std::to_string(k), text);
    exec("DROP TABLE IF EXISTS rows");
    exec("CREATE TABLE rows (g VARCHAR(10), expected VARCHAR(3))");
    exec("BEGIN");
    for (const auto& r : rows) exec("INSERT INTO rows VALUES ('" + r[0] + "', '" + r[1] + "')");
    exec("COMMIT");
    const std::string predicted =
        "SELECT h.expected, DM_getPredClass(DM_applyClasModel(m.model, '<row><column name=\"g\">' || h.g || "
        "'</column></row>')) AS p FROM rows h, models m WHERE m.name = 'wide" + std::to_string(k) + "'";
    EXPECT_EQ(least, count("SELECT COUNT(*) FROM (" + predicted + ") t WHERE t.p IS NULL OR t.p <> t.expected"));
  }
}

