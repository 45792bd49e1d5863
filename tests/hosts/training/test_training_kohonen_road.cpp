// The Kohonen training road end to end: a map trained on a grid of points,
// written as a PMML ClusteringModel by the clustering adapter, imported and
// applied in SQL, where every record lands in the cluster of the unit the
// trained map gives it.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "KohonenMapNetwork.h"
#include "QRXField.h"
#include "QRXInNormalizeFilter.h"
#include "QRXNumericField.h"
#include "TRVFilter.h"
#include "neural/QRXNeuralAgents.h"
#include "trained_in_sql.h"

// An 8 by 8 grid of x, y in 0 .. 1, their statistics as given (0 .. 1), a
// 2 by 2 map of ten epochs.
TEST_F(TrainedInSql, kohonenMapWrittenAsPMMLClustersInSqlAsTheMapDoes) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) rows.push_back({std::to_string((i + 0.5) / 8), std::to_string((j + 0.5) / 8)});
  std::unique_ptr<QRXMatrixDataCursor> cursor =
      matrixTable("rows", {{"x", QRX_FT_CONTINUOUS}, {"y", QRX_FT_CONTINUOUS}}, rows);
  std::vector<QRXField*> inputs;
  for (const char* name : {"x", "y"}) {
    QRXField* f = nullptr;
    ASSERT_EQ(1, cursor->getField(name, f));
    ASSERT_EQ(0, static_cast<QRXNumericField*>(f)->setContStatistics(0, 1, 32, nullptr, 0, nullptr, 0, 1, nullptr,
                                                                      nullptr, 64, 64, 1));
    inputs.push_back(f);
  }
  SegmentationAgent agent;
  SegmentationAgent::TrainingSettings settings;
  settings.squareMap = 1;
  settings.clusters = 4;
  settings.epochs = 10;
  ASSERT_EQ(0, agent.train(*cursor, inputs, settings)) << QRXMsg::getLastMessage().c_str();
  const std::string path = te.dir.path() + "/map.pmml";
  ASSERT_EQ(0, agent.writeTrainedModel(inputs, "map", path.c_str())) << QRXMsg::getLastMessage().c_str();
  std::ifstream in(path);
  const std::string pmml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, pmml.find("numberOfClusters=\"4\"")) << pmml.substr(0, 2000);

  // The trained map's own unit of each record.
  auto* map = dynamic_cast<KohonenMapNetwork*>(agent.getTRVObject("KMapNetwork"));
  auto* import = dynamic_cast<ImportFilter*>(agent.getTRVObject("Import"));
  ASSERT_TRUE(map != nullptr && import != nullptr);
  map->mode().setValue(TRVNetwork::APPLY);
  QRXInNormalizeFilter normalize(cursor.get());
  normalize.setup(inputs, 1, nullptr, 0);
  ASSERT_EQ(0, cursor->rewind());
  std::vector<int32_t> unit;
  while (normalize.getNextRecord()) {
    import->process();
    map->process();
    unit.push_back(map->winner().getValue());
  }
  ASSERT_EQ(rows.size(), unit.size());

  importModel("DM_impClusModel", "map", pmml);
  exec("CREATE TABLE grid (id INTEGER, rec VARCHAR(200), unit INTEGER)");
  exec("BEGIN");
  for (size_t i = 0; i < rows.size(); ++i) {
    exec("INSERT INTO grid VALUES (" + std::to_string(i) + ", '<row><column name=\"x\">" + rows[i][0] +
         "</column><column name=\"y\">" + rows[i][1] + "</column></row>', " + std::to_string(unit[i]) + ")");
  }
  exec("COMMIT");
  const std::string scored = "SELECT g.id, g.unit, DM_getClusterID(DM_applyClusModel(m.model, g.rec)) AS cluster "
                             "FROM grid g, models m WHERE m.name = 'map'";
  EXPECT_EQ(64, count("SELECT COUNT(*) FROM (" + scored + ") t WHERE t.cluster = t.unit + 1"));
  // The four corners of the square lie in four clusters.
  EXPECT_EQ(4, count("SELECT COUNT(DISTINCT t.cluster) FROM (" + scored + ") t WHERE t.id IN (0, 7, 56, 63)"));
}

// Before a training there is no map to write, and a model needs a name:
// nothing is written either way.
TEST_F(TrainedInSql, kohonenAgentWithoutATrainedMapWritesNothing) {
  SegmentationAgent agent;
  const std::string path = te.dir.path() + "/none.pmml";
  EXPECT_EQ(-2, agent.writeTrainedModel({}, "map", path.c_str()));
  EXPECT_EQ(4002, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(-2, agent.writeTrainedModel({}, nullptr, path.c_str()));
  EXPECT_EQ(4455, QRXMsg::getLastMessageNumber());
  EXPECT_FALSE(std::ifstream(path).good());
}
