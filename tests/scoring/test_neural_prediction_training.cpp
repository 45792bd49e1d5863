// Training of the value prediction agent: a target that is linear in one of
// two inputs, on a grid. The target's range 10, 20, 30 (minimum, mean,
// maximum) is normalized onto 0.1, 0.5, 0.9, so a normalized output y means
// 10 + 25 (y - 0.1); the written model extends the range to 7.5 and 32.5.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BackPropNetwork.h"
#include "QRXCategoricalField.h"
#include "QRXDMemData.h"
#include "QRXLangContext.h"
#include "QRXMatrixDataCursor.h"
#include "QRXNeuralAgents.h"
#include "QRXNumericField.h"
#include "QRXScoringResult.h"
#include "TRVFilter.h"
#include "message_instance_test.h"
#include "neural_test_support.h"
#include "neural_training_settings.h"
#include "scoring_core_road.h"

namespace {

// n x n records of x, y in 0 .. 1 and v = 10 + 20 x.
class NeuPredData {
 public:
  explicit NeuPredData(int32_t n) {
    int32_t status = 0;
    QRXMatrix<char*> m(status, n * n, 3, nullptr, 0);
    int32_t r = 1;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j, ++r) {
        const double x = (i + 0.5) / n, y = (j + 0.5) / n;
        m.setValue(r, 1, qrxNewStr(std::to_string(x).c_str()));
        m.setValue(r, 2, qrxNewStr(std::to_string(y).c_str()));
        m.setValue(r, 3, qrxNewStr(std::to_string(10 + 20 * x).c_str()));
      }
    QRXArray<QRXString> names(QRXString(), 3);
    QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 3);
    for (const char* name : {"x", "y", "v"}) {
      names.addAsLast(name);
      types.addAsLast(QRX_FT_CONTINUOUS);
    }
    short s = 1;
    cursor.reset(new QRXMatrixDataCursor(s, "m", &names, &types, m, QRX_CT_PLAIN));
    EXPECT_EQ(0, s);
    cursor->allValuesAreValid(0);
    const int64_t count = static_cast<int64_t>(n) * n;
    QRXField* f = nullptr;
    for (const char* name : {"x", "y", "v"}) {
      EXPECT_EQ(1, cursor->getField(name, f));
      auto* num = static_cast<QRXNumericField*>(f);
      const bool value = std::string(name) == "v";
      const double low = value ? 10 : 0, high = value ? 30 : 1;
      EXPECT_EQ(0, num->setContStatistics(low, high, (low + high) / 2 * count, nullptr, 0, nullptr, low, high,
                                          nullptr, nullptr, count, count, 1));
      if (value)
        target = num;
      else
        inputs.push_back(num);
    }
  }
  std::unique_ptr<QRXMatrixDataCursor> cursor;
  std::vector<QRXField*> inputs;
  QRXNumericField* target = nullptr;
};

// Average error at most 0.02 (0.5 of v), no test record off by more than
// 0.06 (1.5 of v).
ValuePredictionAgent::TrainingSettings neuPredSettings() {
  return neuFixedRateSettings<ValuePredictionAgent::TrainingSettings>(0.5, 98, 6);
}

class NeuralPredictionTrainingTest : public MessageInstanceTest {
 protected:
  struct Predicted {
    std::string row;
    double value, actual;
  };
  // Every record through the agent's import object and network, the output
  // denormalized by hand: 10 + 25 (y - 0.1).
  static std::vector<Predicted> predictedRecords(NeuPredData& data, ValuePredictionAgent& agent) {
    std::vector<Predicted> out;
    BackPropNetwork* net = agent.getTrainedNetwork();
    auto* import = dynamic_cast<ImportFilter*>(agent.getTRVObject("Import"));
    EXPECT_NE(nullptr, net);
    EXPECT_NE(nullptr, import);
    if (net == nullptr || import == nullptr) return out;
    net->mode().setValue(TRVNetwork::APPLY);
    QRXInNormalizeFilter normalize(data.cursor.get());
    normalize.setup(data.inputs, 1, nullptr, 0);
    EXPECT_EQ(0, data.cursor->rewind());
    while (normalize.getNextRecord()) {
      import->process();
      net->process();
      double actual = 0;
      data.target->getRealValue(actual);
      out.push_back({std::string("<row><column name=\"x\">") + data.inputs[0]->getStringValue() +
                         "</column><column name=\"y\">" + data.inputs[1]->getStringValue() + "</column></row>",
                     10 + 25 * (net->outputBuffer()[0] - 0.1), actual});
    }
    return out;
  }
  std::string temporaryPath() {
    std::string path = std::string(::testing::TempDir()) + "neupredXXXXXX";
    const int fd = ::mkstemp(&path[0]);
    EXPECT_LE(0, fd);
    if (fd >= 0) ::close(fd);
    return path;
  }
};

TEST_F(NeuralPredictionTrainingTest, candidatesOfOneOutput) {
  // I = 2, O = 1: D = 3, E = 2; 0, min(I, O), D, 2D, D / E and O.
  int32_t h1[5], h2[5];
  NeuralNetworkAgent::candidateHiddenSizes(2, 1, h1, h2);
  EXPECT_EQ((std::vector<int32_t>{0, 1, 3, 6, 1}), std::vector<int32_t>(h1, h1 + 5));
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0, 1}), std::vector<int32_t>(h2, h2 + 5));
}

// The agent reaches its goal on the test records; every record's value
// comes out within the goal's error; the written model scores through the
// scoring core as the network predicts, and an agent restored from it
// writes it again.
TEST_F(NeuralPredictionTrainingTest, predictionAgentLearnsALinearTarget) {
  NeuPredData data(8);
  ValuePredictionAgent agent;
  ASSERT_EQ(1, agent.train(*data.cursor, data.inputs, data.target, neuPredSettings()));
  BackPropNetwork* net = agent.getTrainedNetwork();
  ASSERT_NE(nullptr, net);
  EXPECT_EQ(1, net->numOutputs().getValue());
  EXPECT_LE(net->aveRMSError().getValue(), 0.02);
  EXPECT_LE(net->maxRMSError().getValue(), 0.06);

  const std::vector<Predicted> records = predictedRecords(data, agent);
  ASSERT_EQ(64u, records.size());
  double worst = 0;
  for (const Predicted& p : records) worst = std::max(worst, std::fabs(p.value - p.actual));
  // 0.06 of the normalized scale is 1.5 of v on the test records; the
  // training records may be off a little more.
  EXPECT_LT(worst, 2.5);

  const std::string path = temporaryPath();
  ASSERT_EQ(0, agent.writeTrainedModel(data.inputs, data.target, "line", path.c_str()))
      << QRXMsg::getLastMessageNumber();
  const std::string pmml = neuFileText(path);
  ::unlink(path.c_str());
  EXPECT_NE(std::string::npos, pmml.find("functionName=\"regression\""));
  EXPECT_NE(std::string::npos, pmml.find("<MiningField name=\"v\" usageType=\"predicted\" lowValue=\"7.5\" "
                                         "highValue=\"32.5\"/>"))
      << pmml;
  EXPECT_NE(std::string::npos, pmml.find("<LinearNorm orig=\"7.5\" norm=\"0\"/>"));
  EXPECT_NE(std::string::npos, pmml.find("<LinearNorm orig=\"32.5\" norm=\"1\"/>"));
  EXPECT_NE(std::string::npos, pmml.find("<X-QRXCheckSection>"));

  std::vector<std::string> rows;
  for (const Predicted& p : records) rows.push_back(p.row);
  const std::vector<std::string> scored =
      scoreThroughTheScoringCore(pmml, QRX_MF_PREDICTION, rows, nullptr, "DM_applyRegModel");
  ASSERT_EQ(rows.size(), scored.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string copy = scored[i];
    QRXRegScoringResult result(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
    double value = 0;
    ASSERT_EQ(0, result.getPredVal(value)) << scored[i];
    EXPECT_NEAR(records[i].value, value, 1e-9) << rows[i];
  }

  ValuePredictionAgent restored;
  QRXDMemData text(reinterpret_cast<const unsigned char*>(pmml.data()), static_cast<uint32_t>(pmml.size()),
                   "line");
  QRXLangContext context;
  ASSERT_EQ(0, restored.restoreFromPMML(text, &context)) << QRXMsg::getLastMessageNumber();
  const std::string again = temporaryPath();
  EXPECT_EQ(0, restored.convertTo(again.c_str(), 1)) << QRXMsg::getLastMessageNumber();
  EXPECT_EQ(pmml, neuFileText(again));
  ::unlink(again.c_str());
}

// A goal no network reaches: the rounds of five epochs stop at the maximum
// number of epochs, and the result is 0.
TEST_F(NeuralPredictionTrainingTest, unreachableGoalStopsAtTheMaximumEpochs) {
  NeuPredData data(4);
  ValuePredictionAgent agent;
  ValuePredictionAgent::TrainingSettings s = neuPredSettings();
  s.desiredAccuracy = 100.5;
  s.maxEpochs = 12;
  EXPECT_EQ(0, agent.train(*data.cursor, data.inputs, data.target, s));
  ASSERT_NE(nullptr, agent.getTrainedNetwork());
  // The winner's 3 search passes, then rounds of five: 8, 13 >= 12.
  EXPECT_EQ(13, agent.getTrainedNetwork()->epochCount().getValue());
}

TEST_F(NeuralPredictionTrainingTest, trainingWithoutATargetIsRefused) {
  NeuPredData data(2);
  ValuePredictionAgent agent;
  EXPECT_EQ(-2, agent.train(*data.cursor, data.inputs, nullptr, neuPredSettings()));
  EXPECT_EQ(4452, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(nullptr, agent.getTrainedNetwork());
}

TEST_F(NeuralPredictionTrainingTest, aTargetThatIsNotNumericIsRefusedWithItsName) {
  NeuPredData data(2);
  ValuePredictionAgent agent;
  QRXCategoricalField colour("colour", 0, QRX_FT_CATEGORICAL);
  EXPECT_EQ(-2, agent.train(*data.cursor, data.inputs, &colour, neuPredSettings()));
  EXPECT_EQ(4453, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ("colour", QRXMsg::getLastMessageArg1().c_str());
}

}  // namespace
