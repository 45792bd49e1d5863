// A demographic segmentation of three groups with a field that holds one
// value: a numeric one (whose distance unit is the substitute 0.001) agrees
// with every segment as fully as a categorical one does, the segments are
// the groups, and SQL puts every record into its group's cluster.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MDL.h"
#include "QRXDClusteringResult.h"
#include "trained_in_sql.h"

namespace {

// Record i belongs to group i % 3: a near 10, 30 or 50 (within 10 of it,
// so that neighbouring groups touch), c "p", "q" or "r", k 7 and kc "z" in
// every record.
std::vector<std::vector<std::string>> demConstantRows() {
  std::vector<std::vector<std::string>> rows;
  uint32_t s = 3;
  for (int i = 0; i < 300; ++i) {
    const int g = i % 3;
    s = s * 1664525u + 1013904223u;
    const double a = 10 + 20 * g + static_cast<double>((s >> 8) % 1000) / 50.0 - 10;
    rows.push_back({std::to_string(i), std::to_string(a), std::string(1, static_cast<char>('p' + g)), "7", "z"});
  }
  return rows;
}

}  // namespace

// Both runs have three active fields (the half field count of a run is
// the process's): a, c and the constant field, numeric k or categorical
// kc. Each gives the three groups as its segments, a per-field Condorcet
// value of 1 for the constant field in every segment, and the same
// homogeneity.
TEST_F(TrainedInSql, demographicConstantNumericFieldAgreesLikeAConstantCategory) {
  const std::vector<std::vector<std::string>> rows = demConstantRows();
  double homogeneity[2] = {0, 0};
  for (int numeric = 1; numeric >= 0; --numeric) {
    SCOPED_TRACE(numeric ? "numeric k" : "categorical kc");
    startMessages();
    std::unique_ptr<QRXMatrixDataCursor> input =
        matrixTable("rows",
                    {{"id", QRX_FT_CONTINUOUS}, {"a", QRX_FT_CONTINUOUS}, {"c", QRX_FT_CATEGORICAL},
                     {"k", QRX_FT_CONTINUOUS}, {"kc", QRX_FT_CATEGORICAL}},
                    rows);
    trainedStatistics(*input);
    short status = -9;
    MDL m(status, 0);
    ASSERT_EQ(0, status);
    const std::vector<std::string> active = {"a", "c", numeric ? "k" : "kc"};
    m.setTrainingInput(input.get(), active, {}, std::vector<MDLFieldSettings>(active.size()));
    m.setTrainingParameters(2, 9, 0.01);
    const std::string pmml = te.dir.path() + "/segments" + std::to_string(numeric) + ".pmml";
    m.setResultIdentity("segments", pmml.c_str(), nullptr);
    RecordingSink sink;
    m.setOutputCursor(&sink, {"id"});
    ASSERT_EQ(0, m.defineOutputFields("score", "cluster", nullptr, nullptr, nullptr));
    ASSERT_LE(0, m.train(5)) << QRXMsg::getLastMessage().c_str();
    if (numeric) {
      const std::vector<std::string> unit = messageLines(3106);
      ASSERT_FALSE(unit.empty());
      EXPECT_NE(std::string::npos, unit.back().find("field k ")) << unit.back();
    }
    const QRXDClusteringResult* r = m.getAttachedResult();
    ASSERT_NE(nullptr, r);
    const QRXArray<QRXDCluster*>* clusters = r->getClusters(QRX_CUM_BOTH);
    ASSERT_EQ(3, clusters->size());
    for (int32_t k = 0; k < clusters->size(); ++k) {
      const QRXDCluster* c = (*clusters)[k];
      EXPECT_EQ(100, c->getFrequency()) << k;
      const QRXArray<double>* values = numeric ? c->getContFieldCondorcetValues() : c->getDiscrFieldCondorcetValues();
      ASSERT_NE(nullptr, values);
      EXPECT_EQ(1.0, values->back()) << "cluster " << k << ": every record holds the segment's value";
    }
    homogeneity[numeric] = r->getScore();

    // SQL: each group's records all in one cluster, the groups in three.
    std::ifstream in(pmml);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    importModel("DM_impClusModel", numeric ? "numeric" : "categorical", text);
    exec("DROP TABLE IF EXISTS people");
    exec("CREATE TABLE people (id INTEGER, grp INTEGER, rec VARCHAR(300))");
    exec("BEGIN");
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& row = rows[i];
      exec("INSERT INTO people VALUES (" + row[0] + ", " + std::to_string(i % 3) + ", '<row><column name=\"a\">" +
           row[1] + "</column><column name=\"c\">" + row[2] + "</column><column name=\"k\">" + row[3] +
           "</column><column name=\"kc\">" + row[4] + "</column></row>')");
    }
    exec("COMMIT");
    const std::string scored = "SELECT p.grp, DM_getClusterID(DM_applyClusModel(m.model, p.rec)) AS cluster "
                               "FROM people p, models m WHERE m.name = '" +
                               std::string(numeric ? "numeric" : "categorical") + "'";
    EXPECT_EQ(0, count("SELECT COUNT(*) FROM (" + scored + ") t WHERE t.cluster IS NULL"));
    EXPECT_EQ(3, count("SELECT COUNT(DISTINCT t.grp || '/' || t.cluster) FROM (" + scored + ") t"));
    EXPECT_EQ(3, count("SELECT COUNT(DISTINCT t.cluster) FROM (" + scored + ") t"));
  }
  EXPECT_NEAR(homogeneity[0], homogeneity[1], 1e-12);
}
