// RBF training with a categorical input of many values: whether the input
// stays is decided by its real number of values, no record is lost to it,
// and SQL predicts every held-out row of the written model.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QRXDPredictionResult.h"
#include "rbf/QRXRBFTrainer.h"
#include "trained_in_sql.h"

namespace {

// x uniform on [-2, 2], y = sin(x), and g one of k values drawn at random,
// with no bearing on y.
std::vector<std::vector<std::string>> rbfWideRows(int n, int k, uint32_t seed) {
  std::vector<std::vector<std::string>> rows;
  uint32_t s = seed;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    const double x = static_cast<double>((s >> 8) % 10000) / 10000.0 * 4 - 2;
    s = s * 1664525u + 1013904223u;
    const int g = static_cast<int>((s >> 8) % static_cast<uint32_t>(k));
    char xs[32];
    char ys[32];
    std::snprintf(xs, sizeof xs, "%.6f", x);
    std::snprintf(ys, sizeof ys, "%.6f", std::sin(x));
    rows.push_back({xs, "g" + std::to_string(g), ys});
  }
  return rows;
}

size_t rbfDistinct(const std::vector<std::vector<std::string>>& rows, size_t column) {
  std::set<std::string> seen;
  for (const auto& r : rows) seen.insert(r[column]);
  return seen.size();
}

}  // namespace

// 2000 records, every 4th a test record: 1500 training and 500 test
// records whatever g holds. g stays when 2000 / 3 = 666 is at least its
// number of values, above the field's 100-value cap or not.
TEST_F(TrainedInSql, rbfKeepsEveryRecordAndJudgesAWideInputByItsRealValues) {
  for (int k : {150, 1000}) {
    SCOPED_TRACE(std::to_string(k) + " values drawn");
    startMessages();
    const auto rows = rbfWideRows(3000, k, 5);
    const std::vector<std::vector<std::string>> train(rows.begin(), rows.begin() + 2000);
    const size_t values = rbfDistinct(train, 1);
    const bool kept = 2000 / 3 >= static_cast<int>(values);
    ASSERT_EQ(k == 150, kept) << values << " values present";
    std::unique_ptr<QRXMatrixDataCursor> input =
        matrixTable("rows", {{"x", QRX_FT_CONTINUOUS}, {"g", QRX_FT_CATEGORICAL}, {"y", QRX_FT_CONTINUOUS}}, train);
    QRXRBFTrainingSpec spec;
    spec.active = {"x", "g"};
    spec.predicted = "y";
    QRXRBFTrainer trainer;
    const size_t dropped = messageLines(3238).size();
    const size_t before = messageLines(3247).size();
    ASSERT_EQ(0, trainer.run(input.get(), spec)) << QRXMsg::getLastMessage().c_str();
    std::unique_ptr<QRXDPredictionResult> result(trainer.takeResult());
    const std::string file = te.dir.path() + "/rbf.pmml";
    ASSERT_EQ(0, result->saveResultsXMLFile(file.c_str()));
    EXPECT_EQ(dropped + (kept ? 0u : 1u), messageLines(3238).size());
    const std::vector<std::string> quality = messageLines(3247);
    ASSERT_LT(before, quality.size());
    EXPECT_NE(std::string::npos, quality.back().find(": 1500 training records")) << quality.back();
    EXPECT_NE(std::string::npos, quality.back().find("; 500 test records")) << quality.back();
    std::ifstream in(file);
    const std::string pmml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t listed = 0;
    for (size_t at = pmml.find("<Value "); at != std::string::npos; at = pmml.find("<Value ", at + 1)) ++listed;
    EXPECT_EQ(kept ? values : 0u, listed) << "the values of g the data dictionary lists";

    const std::string name = "rbf" + std::to_string(k);
    importModel("DM_impRegModel", name, pmml);
    exec("DROP TABLE IF EXISTS heldout");
    exec("CREATE TABLE heldout (x DOUBLE PRECISION, g VARCHAR(10), y DOUBLE PRECISION)");
    exec("BEGIN");
    // Held-out rows with a value of g that training saw.
    std::set<std::string> seen;
    for (const auto& r : train) seen.insert(r[1]);
    int64_t heldOut = 0;
    for (size_t r = 2000; r < rows.size(); ++r) {
      if (seen.count(rows[r][1]) == 0) continue;
      ++heldOut;
      exec("INSERT INTO heldout VALUES (" + rows[r][0] + ", '" + rows[r][1] + "', " + rows[r][2] + ")");
    }
    exec("COMMIT");
    const std::string predicted =
        "SELECT h.y, DM_getPredValue(DM_applyRegModel(m.model, '<row><column name=\"x\">' || CAST(h.x AS "
        "VARCHAR(30)) || '</column><column name=\"g\">' || h.g || '</column></row>')) AS p FROM heldout h, models m "
        "WHERE m.name = '" + name + "'";
    EXPECT_EQ(0, count("SELECT COUNT(*) FROM (" + predicted + ") t WHERE t.p IS NULL")) << heldOut << " rows";
    // sin on [-2, 2] has a spread of about 0.75: the model explains most.
    const double rmse = std::sqrt(real("SELECT AVG((t.p - t.y) * (t.p - t.y)) FROM (" + predicted + ") t"));
    EXPECT_LT(rmse, 0.25) << "held-out RMSE in SQL";
  }
}
