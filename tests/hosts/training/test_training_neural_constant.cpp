// A back-propagation classifier trained on inputs of which one holds a
// single value: the network leaves that input out and says so, the model it
// trained is written, and SQL classifies every record as the network does.
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BackPropNetwork.h"
#include "QRXCategoricalField.h"
#include "QRXDiscreteStatistics.h"
#include "QRXField.h"
#include "QRXInNormalizeFilter.h"
#include "QRXNumericField.h"
#include "TRVFilter.h"
#include "neural/QRXNeuralAgents.h"
#include "neural_training_settings.h"
#include "trained_in_sql.h"

namespace {

// An n by n grid of x, y in 0 .. 1, k = 5 throughout, and the class "a"
// above the diagonal, "b" below it.
struct NeuConstantData {
  NeuConstantData(int n, QRX_FieldType kType) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double x = (i + 0.5) / n, y = (j + 0.5) / n;
        rows.push_back({std::to_string(x), std::to_string(y), "5", y > x ? "a" : "b"});
        if (y > x) ++above;
      }
    cursor = matrixTable(
        "rows", {{"x", QRX_FT_CONTINUOUS}, {"y", QRX_FT_CONTINUOUS}, {"k", kType}, {"class", QRX_FT_CATEGORICAL}}, rows);
    const double count = static_cast<double>(rows.size());
    for (const char* name : {"x", "y", "k"}) {
      QRXField* f = nullptr;
      EXPECT_EQ(1, cursor->getField(name, f));
      inputs.push_back(f);
    }
    // x and y take their statistics as given, k from a statistics pass.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(0, static_cast<QRXNumericField*>(inputs[static_cast<size_t>(i)])
                       ->setContStatistics(0, 1, 0.5 * count, nullptr, 0, nullptr, 0, 1, nullptr, nullptr,
                                           rows.size(), rows.size(), 1));
    }
    trainedStatistics(*cursor, {"k"});
    target = neuClassAB(*cursor);
    QRXDiscreteStatistics counts;
    counts.update(0, 1, above);
    counts.update(1, 1, static_cast<int64_t>(rows.size()) - above);
    counts.complete();
    target->setDiscrStatistics(counts);
  }
  std::vector<std::vector<std::string>> rows;
  int64_t above = 0;
  std::unique_ptr<QRXMatrixDataCursor> cursor;
  std::vector<QRXField*> inputs;
  QRXCategoricalField* target = nullptr;
};

ClassificationAgent::TrainingSettings neuConstantSettings() {
  return neuFixedRateSettings<ClassificationAgent::TrainingSettings>(1.0, 90, 10);
}

}  // namespace

// k is a continuous field with a zero-width range, or a numeric one that
// its statistics made discrete with one value: either way it is left out.
TEST_F(TrainedInSql, neuralClassifierLeavesASingleValuedInputOutAndIsWritten) {
  for (QRX_FieldType kType : {QRX_FT_CONTINUOUS, QRX_FT_NUMERIC}) {
    SCOPED_TRACE(kType == QRX_FT_CONTINUOUS ? "continuous k" : "numeric k");
    startMessages();
    NeuConstantData data(10, kType);
    const size_t before = messageLines(4458).size();
    ClassificationAgent agent;
    const short trained = agent.train(*data.cursor, data.inputs, data.target, neuConstantSettings());
    EXPECT_EQ(1, trained) << QRXMsg::getLastMessage().c_str();
    const std::string path = te.dir.path() + "/net.pmml";
    ASSERT_EQ(0, agent.writeTrainedModel(data.inputs, data.target, "net", path.c_str()))
        << QRXMsg::getLastMessage().c_str();
    const std::vector<std::string> dropped = messageLines(4458);
    ASSERT_EQ(before + 1, dropped.size());
    EXPECT_NE(std::string::npos, dropped.back().find("W 4458: The input field k ")) << dropped.back();
    std::ifstream in(path);
    const std::string pmml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::string::npos, pmml.find("name=\"k\"")) << "the model has no field k";

    // The network's own classes of the records (output 0 is the last class).
    BackPropNetwork* net = agent.getTrainedNetwork();
    auto* import = dynamic_cast<ImportFilter*>(agent.getTRVObject("Import"));
    ASSERT_TRUE(net != nullptr && import != nullptr);
    net->mode().setValue(TRVNetwork::APPLY);
    QRXInNormalizeFilter normalize(data.cursor.get());
    normalize.setup({data.inputs[0], data.inputs[1]}, 1, nullptr, 0);
    ASSERT_EQ(0, data.cursor->rewind());
    std::vector<std::string> own;
    while (normalize.getNextRecord()) {
      import->process();
      net->process();
      own.push_back(net->outputBuffer()[0] > net->outputBuffer()[1] ? "b" : "a");
    }
    ASSERT_EQ(data.rows.size(), own.size());

    const std::string name = kType == QRX_FT_CONTINUOUS ? "netc" : "netn";
    importModel("DM_impClasModel", name, pmml);
    exec("DROP TABLE IF EXISTS grid");
    exec("CREATE TABLE grid (id INTEGER, rec VARCHAR(200), own VARCHAR(1), rule VARCHAR(1))");
    exec("BEGIN");
    for (size_t i = 0; i < own.size(); ++i) {
      const auto& r = data.rows[i];
      exec("INSERT INTO grid VALUES (" + std::to_string(i) + ", '<row><column name=\"x\">" + r[0] +
           "</column><column name=\"y\">" + r[1] + "</column><column name=\"k\">" + r[2] + "</column></row>', '" +
           own[i] + "', '" + r[3] + "')");
    }
    exec("COMMIT");
    const std::string predicted = "SELECT g.own, g.rule, DM_getPredClass(DM_applyClasModel(m.model, g.rec)) AS p "
                                  "FROM grid g, models m WHERE m.name = '" + name + "'";
    EXPECT_EQ(0, count("SELECT COUNT(*) FROM (" + predicted + ") t WHERE t.p IS NULL OR t.p <> t.own"));
    // Trained to 90% of its test records: most of the grid follows the rule.
    EXPECT_GE(count("SELECT COUNT(*) FROM (" + predicted + ") t WHERE t.p = t.rule"), 85);
  }
}

// One training record: every input holds a single value, nothing is left
// to train on, and training refuses at its start; nothing is written.
TEST_F(TrainedInSql, neuralClassifierOfOneRecordRefusesToTrain) {
  NeuConstantData data(1, QRX_FT_CONTINUOUS);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(0, static_cast<QRXNumericField*>(data.inputs[static_cast<size_t>(i)])
                     ->setContStatistics(0.5, 0.5, 0.5, nullptr, 0, nullptr, 0, 1, nullptr, nullptr, 1, 1, 1));
  }
  ClassificationAgent agent;
  EXPECT_GT(0, agent.train(*data.cursor, data.inputs, data.target, neuConstantSettings()));
  EXPECT_EQ(4459, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(3u, messageLines(4458).size()) << "x, y and k are named";
  const std::string path = te.dir.path() + "/one.pmml";
  EXPECT_GT(0, agent.writeTrainedModel(data.inputs, data.target, "one", path.c_str()));
  EXPECT_FALSE(std::ifstream(path).good());
}
