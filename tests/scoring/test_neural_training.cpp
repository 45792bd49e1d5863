// Training of the neural mining agents: the candidate architectures, a
// classification agent trained on a small separable data set until its test
// records reach the accuracy goal, the same weights from two trainings (also
// at once in two threads), a Kohonen map trained on four groups, and the
// interval lookup of the value prediction agent.
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <locale>
#include <sstream>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BackPropNetwork.h"
#include "KohonenMapNetwork.h"
#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClassificationResult.h"
#include "QRXDMemData.h"
#include "QRXDiscreteStatistics.h"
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

// Records of two continuous fields x, y in 0 .. 1 and, with a class, the
// class "a" above the diagonal and "b" below it.
class NeuTrainData {
 public:
  NeuTrainData(int32_t n, bool withClass) {
    const int32_t columns = withClass ? 3 : 2;
    int32_t status = 0;
    QRXMatrix<char*> m(status, n * n, columns, nullptr, 0);
    int32_t r = 1;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j, ++r) {
        const double x = (i + 0.5) / n, y = (j + 0.5) / n;
        m.setValue(r, 1, qrxNewStr(std::to_string(x).c_str()));
        m.setValue(r, 2, qrxNewStr(std::to_string(y).c_str()));
        if (withClass) m.setValue(r, 3, qrxNewStr(y > x ? "a" : "b"));
      }
    QRXArray<QRXString> names(QRXString(), 3);
    QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 3);
    for (const char* name : {"x", "y", "class"}) {
      if (names.size() == columns) break;
      names.addAsLast(name);
      types.addAsLast(std::string(name) == "class" ? QRX_FT_CATEGORICAL : QRX_FT_CONTINUOUS);
    }
    short s = 1;
    cursor.reset(new QRXMatrixDataCursor(s, "m", &names, &types, m, QRX_CT_PLAIN));
    EXPECT_EQ(0, s);
    cursor->allValuesAreValid(0);
    QRXField* f = nullptr;
    for (const char* name : {"x", "y"}) {
      EXPECT_EQ(1, cursor->getField(name, f));
      auto* num = static_cast<QRXNumericField*>(f);
      EXPECT_EQ(0, num->setContStatistics(0, 1, 0.5 * n * n, nullptr, 0, nullptr, 0, 1, nullptr, nullptr,
                                          n * n, n * n, 1));
      inputs.push_back(num);
    }
    if (withClass) target = neuClassAB(*cursor);
  }
  std::unique_ptr<QRXMatrixDataCursor> cursor;
  std::vector<QRXField*> inputs;
  QRXCategoricalField* target = nullptr;
};

ClassificationAgent::TrainingSettings neuTrainSettings() {
  return neuFixedRateSettings<ClassificationAgent::TrainingSettings>(1.0, 90, 10);
}

std::vector<double> neuTrainedWeights(short& status) {
  NeuTrainData data(8, true);
  ClassificationAgent agent;
  status = agent.train(*data.cursor, data.inputs, data.target, neuTrainSettings());
  std::vector<double> w;
  if (BackPropNetwork* net = agent.getTrainedNetwork())
    for (int layer : {1, 2, 3, 4})
      w.insert(w.end(), net->weights(layer).values().begin(), net->weights(layer).values().end());
  return w;
}

class NeuralTrainingTest : public MessageInstanceTest {
 protected:
  // Every record through the import object and the trained network: the
  // record as text, the class the network gives (output 0 is the last
  // class, b) and the record's own class.
  struct Classified {
    std::string row, predicted, actual;
  };
  static std::vector<Classified> classifiedRecords(NeuTrainData& data, ClassificationAgent& agent) {
    std::vector<Classified> out;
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
      out.push_back({std::string("<row><column name=\"x\">") + data.inputs[0]->getStringValue() +
                         "</column><column name=\"y\">" + data.inputs[1]->getStringValue() +
                         "</column></row>",
                     net->outputBuffer()[0] > net->outputBuffer()[1] ? "b" : "a",
                     data.target->getStringValue()});
    }
    return out;
  }
  // The target gets its class counts (a above the diagonal: 28 of 64), the
  // agent trains, and the PMML document of the trained model.
  std::string trainedDocument(NeuTrainData& data, ClassificationAgent& agent) {
    QRXDiscreteStatistics counts;
    counts.update(0, 1, 28);
    counts.update(1, 1, 36);
    counts.complete();
    data.target->setDiscrStatistics(counts);
    EXPECT_EQ(1, agent.train(*data.cursor, data.inputs, data.target, neuTrainSettings()));
    std::string path = std::string(::testing::TempDir()) + "neutrainedXXXXXX";
    const int fd = ::mkstemp(&path[0]);
    EXPECT_LE(0, fd);
    if (fd < 0) return std::string();
    ::close(fd);
    EXPECT_EQ(0, agent.writeTrainedModel(data.inputs, data.target, "diagonal", path.c_str()))
        << QRXMsg::getLastMessageNumber();
    const std::string pmml = neuFileText(path);
    ::unlink(path.c_str());
    return pmml;
  }
};

TEST_F(NeuralTrainingTest, candidateArchitecturesFollowTheInputsAndOutputs) {
  int32_t h1[5], h2[5];
  ClassificationAgent::candidateHiddenSizes(10, 4, h1, h2);
  EXPECT_EQ((std::vector<int32_t>{0, 4, 14, 28, 7}), std::vector<int32_t>(h1, h1 + 5));
  EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0, 4}), std::vector<int32_t>(h2, h2 + 5));
  ClassificationAgent::candidateHiddenSizes(100, 20, h1, h2);
  EXPECT_EQ(15, h1[2]);
  EXPECT_EQ(30, h1[3]);
  ClassificationAgent::candidateHiddenSizes(5, 3, h1, h2);
  EXPECT_EQ((std::vector<int32_t>{0, 3, 8, 16, 4}), std::vector<int32_t>(h1, h1 + 5));
}

TEST_F(NeuralTrainingTest, classificationAgentReachesItsAccuracyGoal) {
  NeuTrainData data(8, true);
  ClassificationAgent agent;
  ASSERT_EQ(1, agent.train(*data.cursor, data.inputs, data.target, neuTrainSettings()));
  BackPropNetwork* net = agent.getTrainedNetwork();
  ASSERT_NE(nullptr, net);
  EXPECT_GE(net->percentCorrect().getValue(), 90.0);
  EXPECT_EQ(2, agent.objects().size());

  // The classes of at least 90 % of all records come out right.
  const std::vector<Classified> records = classifiedRecords(data, agent);
  const auto right = std::count_if(records.begin(), records.end(),
                                   [](const Classified& r) { return r.predicted == r.actual; });
  EXPECT_EQ(64u, records.size());
  EXPECT_GE(right, 58) << right << " of " << records.size();
}

// The trained model as PMML, scored through the scoring road as the SQL
// functions score it, classifies every training record as the trained
// network does.
TEST_F(NeuralTrainingTest, trainedModelScoresAsTheTrainedNetwork) {
  NeuTrainData data(8, true);
  ClassificationAgent agent;
  const std::string pmml = trainedDocument(data, agent);
  ASSERT_FALSE(HasFailure());
  EXPECT_NE(std::string::npos, pmml.find("<NeuralNetwork"));
  const std::vector<Classified> records = classifiedRecords(data, agent);
  ASSERT_EQ(64u, records.size());
  std::vector<std::string> rows;
  for (const Classified& r : records) rows.push_back(r.row);
  const std::vector<std::string> scored =
      scoreThroughTheScoringCore(pmml, QRX_MF_CLASSIFICATION, rows, nullptr, "DM_applyClasModel");
  ASSERT_EQ(rows.size(), scored.size());
  int32_t high = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    std::string copy = scored[i];
    QRXClaScoringResult result(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
    QRXString label;
    ASSERT_EQ(0, result.getPredClass(label)) << scored[i];
    EXPECT_EQ(records[i].predicted, std::string(label.c_str(), label.length())) << rows[i];
    high += records[i].predicted == "b";
  }
  EXPECT_GT(high, 0);
  EXPECT_LT(high, 64);
}

// tests/sql/apply_neural_trained.sql imports the document the training
// writes and applies it to the grid's records; its expected classes are the
// trained network's.
TEST_F(NeuralTrainingTest, trainedModelIsTheModelTheSqlTestScores) {
  NeuTrainData data(8, true);
  ClassificationAgent agent;
  const std::string pmml = trainedDocument(data, agent);
  ASSERT_FALSE(HasFailure());
  const std::string script = neuSqlTestFile("apply_neural_trained", ".sql");
  EXPECT_EQ(neuSqlDocument(script, "DM_impClasModel"), pmml);

  std::string expected;
  const std::vector<Classified> records = classifiedRecords(data, agent);
  const std::vector<NeuSqlRecord> inserted = neuSqlRecords(script, "grid");
  ASSERT_EQ(64u, records.size());
  ASSERT_EQ(records.size(), inserted.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(std::to_string(i + 1), inserted[i].id);
    EXPECT_EQ(records[i].row, inserted[i].row);
    expected += inserted[i].id + "|" + records[i].predicted + "\n";
  }
  EXPECT_EQ(expected, neuSqlTestFile("apply_neural_trained", ".expected"));
}

// An agent that has not trained has no import object nor network: 4002,
// and no file.
TEST_F(NeuralTrainingTest, untrainedAgentWritesNoModel) {
  NeuTrainData data(2, true);
  QRXDiscreteStatistics counts;
  counts.update(0, 1, 1);
  counts.update(1, 1, 3);
  counts.complete();
  data.target->setDiscrStatistics(counts);
  ClassificationAgent agent;
  const std::string path = std::string(::testing::TempDir()) + "neuuntrained.pmml";
  ::unlink(path.c_str());
  EXPECT_EQ(-2, agent.writeTrainedModel(data.inputs, data.target, "none", path.c_str()));
  EXPECT_EQ(4002, QRXMsg::getLastMessageNumber());
  EXPECT_NE(0, ::access(path.c_str(), F_OK));
  EXPECT_EQ(-2, agent.writeTrainedModel(data.inputs, nullptr, "none", path.c_str()));
}

// Every failure of training and writing says why.
TEST_F(NeuralTrainingTest, failuresOfTrainingAndWritingRaiseAMessage) {
  NeuTrainData data(2, true);
  ClassificationAgent agent;
  const std::string path = std::string(::testing::TempDir()) + "neufailure.pmml";
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, agent.train(*data.cursor, data.inputs, nullptr, neuTrainSettings()));
  EXPECT_EQ(4452, QRXMsg::resetMessage());
  EXPECT_EQ(-2, agent.writeTrainedModel(data.inputs, nullptr, "none", path.c_str()));
  EXPECT_EQ(4452, QRXMsg::resetMessage());
  EXPECT_EQ(-2, agent.writeTrainedModel(data.inputs, data.target, nullptr, path.c_str()));
  EXPECT_EQ(4455, QRXMsg::resetMessage());
  // No temporary file for the best network.
  const char* kept = std::getenv("TMPDIR");
  const std::string before = kept != nullptr ? kept : "";
  ::setenv("TMPDIR", "/nonexistent/qrx", 1);
  EXPECT_EQ(-2, agent.train(*data.cursor, data.inputs, data.target, neuTrainSettings()));
  if (kept != nullptr)
    ::setenv("TMPDIR", before.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_EQ(4456, QRXMsg::getLastMessageNumber());
  EXPECT_STREQ("/nonexistent/qrx/QRXbestnetXXXXXX", QRXMsg::getLastMessageArg1().c_str());
}

// The trained model's document ends with the agent's text: an agent
// restored from it has the trained network, classifies as it does and
// writes the same document again.
TEST_F(NeuralTrainingTest, agentRestoredFromTheTrainedModelWritesItAgain) {
  NeuTrainData data(8, true);
  ClassificationAgent agent;
  const std::string pmml = trainedDocument(data, agent);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(std::string::npos, pmml.find("<X-QRXCheckSection>"));
  ASSERT_LT(pmml.find("</NeuralNetwork>"), pmml.find("<Extension>"));

  ClassificationAgent restored;
  QRXDMemData text(reinterpret_cast<const unsigned char*>(pmml.data()),
                   static_cast<uint32_t>(pmml.size()), "trained");
  QRXLangContext context;
  ASSERT_EQ(0, restored.restoreFromPMML(text, &context)) << QRXMsg::getLastMessageNumber();
  BackPropNetwork* net = restored.getNetwork();
  BackPropNetwork* trained = agent.getTrainedNetwork();
  ASSERT_NE(nullptr, net);
  ASSERT_NE(nullptr, trained);
  EXPECT_EQ(trained->architecture().getValue(), net->architecture().getValue());
  for (int layer : {1, 2, 3, 4}) {
    ASSERT_EQ(trained->weights(layer).size(), net->weights(layer).size()) << layer;
    for (int32_t k = 0; k < net->weights(layer).size(); ++k)
      EXPECT_NEAR(trained->weights(layer)[k], net->weights(layer)[k], 1e-12) << layer << " " << k;
  }
  auto* import = dynamic_cast<ImportFilter*>(restored.getTRVObject("Import"));
  ASSERT_NE(nullptr, import);
  EXPECT_EQ(1, import->getTargetOneOfN());
  const char* predicted = static_cast<QRXDClassificationResult*>(
                              restored.getModelAdapter()->getResult())->getClassFieldName();
  EXPECT_STREQ("class", predicted);

  // Written before anything runs through the restored objects.
  std::string path = std::string(::testing::TempDir()) + "neurestoredXXXXXX";
  const int fd = ::mkstemp(&path[0]);
  ASSERT_LE(0, fd);
  ::close(fd);
  EXPECT_EQ(0, restored.convertTo(path.c_str(), 1)) << QRXMsg::getLastMessageNumber();
  EXPECT_EQ(pmml, neuFileText(path));
  ::unlink(path.c_str());

  // Fed from the records' own fields, as the trained agent's objects are.
  import->setup(data.inputs, 1, data.target);
  import->setTargetOneOfN(1);
  net->inputBufferLink().borrow(&import->getOutputBuffer());
  const std::vector<Classified> mine = classifiedRecords(data, agent);
  const std::vector<Classified> theirs = classifiedRecords(data, restored);
  ASSERT_EQ(mine.size(), theirs.size());
  for (size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(mine[i].predicted, theirs[i].predicted) << mine[i].row;
}

// Documents an agent cannot be restored from: the parser's status, 4405
// without the network's model description, 4002 without the agent's text.
TEST_F(NeuralTrainingTest, restoringFromDocumentsWithoutTheModelOrTheAgentFails) {
  NeuTrainData data(8, true);
  ClassificationAgent agent;
  const std::string pmml = trainedDocument(data, agent);
  ASSERT_FALSE(HasFailure());
  const size_t extension = pmml.find(" <Extension>");
  const size_t extensionEnd = pmml.find("</PMML>");
  ASSERT_NE(std::string::npos, extension);
  std::string noNetwork = pmml;
  for (size_t at = noNetwork.find("NeuralNetwork"); at != std::string::npos;
       at = noNetwork.find("NeuralNetwork", at))
    noNetwork.replace(at, 13, "NeuralNetworX");
  const struct {
    const char* name;
    std::string text;
    int32_t message;
  } cases[] = {
      {"not XML", "<PMML version=\"2.1\"><Header>", 0},
      {"no network", noNetwork, 4405},
      {"no agent text", pmml.substr(0, extension) + pmml.substr(extensionEnd), 4002},
  };
  for (const auto& c : cases) {
    ClassificationAgent restored;
    QRXDMemData text(reinterpret_cast<const unsigned char*>(c.text.data()),
                     static_cast<uint32_t>(c.text.size()), "broken");
    QRXLangContext context;
    EXPECT_GT(0, restored.restoreFromPMML(text, &context)) << c.name;
    if (c.message != 0) {
      EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << c.name;
    }
    EXPECT_EQ(nullptr, restored.getNetwork()) << c.name;
    EXPECT_EQ(-2, restored.convertTo("/nonexistent/neu.pmml")) << c.name;
  }
  // A classification document is no clustering model.
  SegmentationAgent segmentation;
  QRXDMemData text(reinterpret_cast<const unsigned char*>(pmml.data()),
                   static_cast<uint32_t>(pmml.size()), "trained");
  QRXLangContext context;
  EXPECT_EQ(-2, segmentation.restoreFromPMML(text, &context));
  EXPECT_EQ(4405, QRXMsg::getLastMessageNumber());
}

// A process whose global locale writes a comma restores the agent all the
// same: the section's text is read in the classic form.
struct NeuCommaDecimal : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST_F(NeuralTrainingTest, restoringIgnoresTheProcessLocale) {
  NeuTrainData data(8, true);
  ClassificationAgent agent;
  const std::string pmml = trainedDocument(data, agent);
  ASSERT_FALSE(HasFailure());
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new NeuCommaDecimal));
  ClassificationAgent restored;
  QRXDMemData text(reinterpret_cast<const unsigned char*>(pmml.data()),
                   static_cast<uint32_t>(pmml.size()), "trained");
  QRXLangContext context;
  const short rc = restored.restoreFromPMML(text, &context);
  std::locale::global(previous);
  ASSERT_EQ(0, rc) << QRXMsg::getLastMessageNumber();
  BackPropNetwork* net = restored.getNetwork();
  ASSERT_NE(nullptr, net);
  for (int layer : {1, 2, 3, 4})
    for (int32_t k = 0; k < net->weights(layer).size(); ++k)
      EXPECT_NEAR(agent.getTrainedNetwork()->weights(layer)[k], net->weights(layer)[k], 1e-12);
}


// A learning rate that overshoots: the test records' accuracy falls for
// more than five rounds while it is above half the goal, so the best
// network saved is restored and training stops long before the maximum
// number of epochs, without reaching the goal. The file of the best
// network is the run's own and goes with it.
TEST_F(NeuralTrainingTest, fallingAccuracyRestoresTheBestNetworkAndStops) {
  TempDir tmp;
  ScopedEnv env;
  env.set("TMPDIR", tmp.path());
  NeuTrainData data(8, true);
  ClassificationAgent agent;
  ClassificationAgent::TrainingSettings s = neuTrainSettings();
  s.learnRate = 5;
  s.momentum = 0.5;
  s.desiredAccuracy = 99.9;
  s.maxEpochs = 400;
  EXPECT_EQ(0, agent.train(*data.cursor, data.inputs, data.target, s));
  ASSERT_NE(nullptr, agent.getTrainedNetwork());
  const int32_t epochs = agent.getTrainedNetwork()->epochCount().getValue();
  EXPECT_LT(epochs, 400);
  EXPECT_GT(epochs, 3 + 5 * 6);
  EXPECT_TRUE(tmp.files().empty());
}

TEST_F(NeuralTrainingTest, twoTrainingsGiveTheSameWeights) {
  short a = 0, b = 0;
  const std::vector<double> first = neuTrainedWeights(a);
  const std::vector<double> second = neuTrainedWeights(b);
  EXPECT_EQ(a, b);
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(std::any_of(first.begin(), first.end(), [](double v) { return std::fabs(v) > 0.01; }));
  EXPECT_EQ(first, second);
}

TEST_F(NeuralTrainingTest, ConcurrentTrainingsInTwoThreadsGiveTheSameWeights) {
  short s0 = 0;
  const std::vector<double> alone = neuTrainedWeights(s0);
  std::vector<double> w[2];
  short s[2] = {0, 0};
  std::thread t0([&] { w[0] = neuTrainedWeights(s[0]); });
  std::thread t1([&] { w[1] = neuTrainedWeights(s[1]); });
  t0.join();
  t1.join();
  EXPECT_EQ(alone, w[0]);
  EXPECT_EQ(alone, w[1]);
}

TEST_F(NeuralTrainingTest, kohonenTrainingSeparatesFourGroups) {
  NeuTrainData data(8, false);
  SegmentationAgent agent;
  SegmentationAgent::TrainingSettings settings;
  settings.squareMap = 1;
  settings.clusters = 4;
  settings.epochs = 10;
  ASSERT_EQ(0, agent.train(*data.cursor, data.inputs, settings));
  auto* map = dynamic_cast<KohonenMapNetwork*>(agent.getTRVObject("KMapNetwork"));
  ASSERT_NE(nullptr, map);
  EXPECT_EQ(10, map->epochCount().getValue());
  EXPECT_EQ(2, map->numRows().getValue());
  EXPECT_EQ(2, map->numColumns().getValue());
  // The corners of the square reach four different units.
  map->mode().setValue(TRVNetwork::APPLY);
  std::vector<int32_t> winners;
  for (const auto& p : {std::make_pair(0.1, 0.1), std::make_pair(0.1, 0.9), std::make_pair(0.9, 0.1),
                        std::make_pair(0.9, 0.9)}) {
    map->inputBufferLink()[0] = p.first;
    map->inputBufferLink()[1] = p.second;
    map->process();
    winners.push_back(map->winner().getValue());
  }
  std::sort(winners.begin(), winners.end());
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), winners);
}

// One record of the progress file: phase, iteration, progress, quality,
// its value, status message and the first status text.
struct NeuProgressRecord {
  std::string phase, iteration, progress, quality, value, message, text;
};

std::vector<NeuProgressRecord> neuProgressRecords(const std::string& path) {
  std::vector<NeuProgressRecord> out;
  std::istringstream in(neuFileText(path));
  std::string lines[15];
  for (;;) {
    for (std::string& l : lines)
      if (!std::getline(in, l)) return out;
    out.push_back({lines[0], lines[1], lines[2], lines[3], lines[4], lines[5], lines[6]});
  }
}

class NeuralTrainingProgressTest : public NeuralTrainingTest {
 protected:
  void SetUp() override {
    NeuralTrainingTest::SetUp();
    path = std::string(::testing::TempDir()) + "neuprogressXXXXXX";
    const int fd = ::mkstemp(&path[0]);
    ASSERT_LE(0, fd);
    ::close(fd);
    ASSERT_EQ(0, QRXMsg::initStatus(path.c_str()));
  }
  void TearDown() override {
    NeuralTrainingTest::TearDown();
    ::unlink(path.c_str());
  }
  std::string path;
};

// The search reports its phase and each pass, the winner's architecture
// opens the training phase, each round reports the epochs reached, and the
// run ends with the epochs it took.
TEST_F(NeuralTrainingProgressTest, classificationTrainingReportsItsPhasesAndAccuracy) {
  NeuTrainData data(8, true);
  ClassificationAgent agent;
  ASSERT_EQ(1, agent.train(*data.cursor, data.inputs, data.target, neuTrainSettings()));
  const BackPropNetwork& net = *agent.getTrainedNetwork();
  const std::vector<NeuProgressRecord> records = neuProgressRecords(path);
  ASSERT_GE(records.size(), 6u);
  EXPECT_EQ("4422", records[0].phase);
  EXPECT_EQ("0", records[0].message);
  // Three search passes: an iteration record and a quality record each.
  const char* fractions[] = {"0.333333", "0.666667", "1"};
  for (size_t pass = 0; pass < 3; ++pass) {
    const NeuProgressRecord& it = records[1 + 2 * pass];
    const NeuProgressRecord& quality = records[2 + 2 * pass];
    EXPECT_EQ("4422", it.phase);
    EXPECT_EQ(std::to_string(pass + 1), it.iteration);
    EXPECT_EQ(fractions[pass], it.progress);
    EXPECT_EQ("4425", quality.quality);
  }
  const NeuProgressRecord& chosen = records[7];
  EXPECT_EQ("4421", chosen.phase);
  EXPECT_EQ("4425", chosen.quality);
  EXPECT_EQ("4424", chosen.message);
  EXPECT_EQ(const_cast<BackPropNetwork&>(net).architecture().getValue(), chosen.text);
  // Rounds of five epochs after the three passes: 8, 13, ... of 3000.
  EXPECT_EQ("8", records[8].iteration);
  EXPECT_EQ("0.00266667", records[8].progress);
  const NeuProgressRecord& last = records.back();
  const std::string epochs = std::to_string(const_cast<BackPropNetwork&>(net).epochCount().getValue());
  EXPECT_EQ("4421", last.phase);
  EXPECT_EQ(epochs, last.iteration);
  EXPECT_EQ("1", last.progress);
  EXPECT_EQ("4434", last.message);
  EXPECT_EQ(epochs, last.text);
}

// A fixed architecture is announced with 4430; a goal not reached ends with
// 4429.
TEST_F(NeuralTrainingProgressTest, fixedArchitectureAndAGoalNotReached) {
  NeuTrainData data(4, true);
  ClassificationAgent agent;
  ClassificationAgent::TrainingSettings s = neuTrainSettings();
  s.searchArchitecture = 0;
  s.hidden1 = 2;
  s.desiredAccuracy = 101;
  s.maxEpochs = 10;
  ASSERT_EQ(0, agent.train(*data.cursor, data.inputs, data.target, s));
  const std::vector<NeuProgressRecord> records = neuProgressRecords(path);
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ("4421", records[0].phase);
  EXPECT_EQ("4430", records[0].message);
  EXPECT_EQ("2 2 0 0 2 0", records[0].text);
  EXPECT_EQ("4429", records.back().message);
  EXPECT_EQ("", records.back().text);
}

TEST_F(NeuralTrainingProgressTest, kohonenTrainingReportsEveryEpochAndItsConfidence) {
  NeuTrainData data(4, false);
  SegmentationAgent agent;
  SegmentationAgent::TrainingSettings settings;
  settings.squareMap = 1;
  settings.clusters = 4;
  settings.epochs = 4;
  ASSERT_EQ(0, agent.train(*data.cursor, data.inputs, settings));
  const std::vector<NeuProgressRecord> records = neuProgressRecords(path);
  ASSERT_EQ(9u, records.size());
  EXPECT_EQ("4421", records[0].phase);
  EXPECT_EQ("4448", records[0].quality);
  const char* fractions[] = {"0.25", "0.5", "0.75", "1"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(std::to_string(i + 1), records[1 + 2 * i].iteration);
    EXPECT_EQ(fractions[i], records[1 + 2 * i].progress);
    EXPECT_EQ("4448", records[2 + 2 * i].quality);
  }
}

// Records kept in a look-aside buffer after the first pass train the same
// networks as records read again every pass; its work files go with it.
TEST_F(NeuralTrainingTest, lookasideBufferTrainsTheSameNetworks) {
  std::string dir = std::string(::testing::TempDir()) + "neulookXXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(&dir[0]));
  short plain = 0;
  const std::vector<double> direct = neuTrainedWeights(plain);
  {
    NeuTrainData data(8, true);
    ClassificationAgent agent;
    ClassificationAgent::TrainingSettings s = neuTrainSettings();
    s.lookaside = 1;
    s.lookasideDirectory = dir;
    EXPECT_EQ(plain, agent.train(*data.cursor, data.inputs, data.target, s));
    std::vector<double> w;
    for (int layer : {1, 2, 3, 4})
      w.insert(w.end(), agent.getTrainedNetwork()->weights(layer).values().begin(),
               agent.getTrainedNetwork()->weights(layer).values().end());
    EXPECT_EQ(direct, w);
  }
  std::vector<double> maps[2];
  for (int buffered : {0, 1}) {
    NeuTrainData data(4, false);
    SegmentationAgent agent;
    SegmentationAgent::TrainingSettings settings;
    settings.squareMap = 1;
    settings.clusters = 4;
    settings.epochs = 5;
    settings.lookaside = buffered;
    settings.lookasideDirectory = dir;
    ASSERT_EQ(0, agent.train(*data.cursor, data.inputs, settings));
    maps[buffered] = dynamic_cast<KohonenMapNetwork*>(agent.getTRVObject("KMapNetwork"))->weights().values();
  }
  EXPECT_EQ(maps[0], maps[1]);
  EXPECT_EQ(0, ::rmdir(dir.c_str())) << "work files left in " << dir;
}

// Without one-of-N coding an input of more than two categories is refused.
TEST_F(NeuralTrainingTest, inputOfThreeCategoriesNeedsOneOfN) {
  NeuTrainData data(2, true);
  QRXArray<char*> v(nullptr, 3);
  for (const char* c : {"a", "b", "c"}) v.addAsLast(const_cast<char*>(c));
  data.target->setValueRange(&v, nullptr, nullptr);
  const std::vector<QRXField*> inputs{data.inputs[0], data.target};
  SegmentationAgent agent;
  SegmentationAgent::TrainingSettings settings;
  settings.oneOfN = 0;
  EXPECT_EQ(-2, agent.train(*data.cursor, inputs, settings));
  EXPECT_EQ(4442, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(0, agent.objects().size());
  settings.oneOfN = 1;
  EXPECT_EQ(0, agent.train(*data.cursor, inputs, settings));
}

// Statistics of a stored result reach the fields of the same names.
TEST_F(NeuralTrainingTest, statisticsFromAnInputResult) {
  NeuTrainData stored(2, false);
  auto* x = static_cast<QRXNumericField*>(stored.inputs[0]);
  ASSERT_EQ(0, x->setContStatistics(-4, 6, 4, nullptr, 0, nullptr, -4, 6, nullptr, nullptr, 4, 4, 1));
  std::string path = std::string(::testing::TempDir()) + "neustatsXXXXXX";
  const int fd = ::mkstemp(&path[0]);
  ASSERT_LE(0, fd);
  ::close(fd);
  {
    QRXArray<QRXNumericField*> numeric(nullptr, 1);
    numeric.addAsLast(x);
    short rc = 0;
    QRXDClassificationResult result(rc, "stats", path.c_str());
    ASSERT_LE(0, rc);
    result.setResultType(QRX_RT_NEURAL_CLASSIF);
    ASSERT_LE(0, result.initialize(&numeric, nullptr, nullptr, nullptr));
    std::ofstream out(path);
    ASSERT_EQ(0, result.saveResultsV6(out));
  }
  NeuTrainData data(2, false);
  SegmentationAgent agent;
  EXPECT_EQ(0, agent.loadInputStatistics(path.c_str(), {data.inputs[0]}));
  const QRXContinuousStatistics* s = static_cast<QRXNumericField*>(data.inputs[0])->getContStatistics();
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(-4, s->getMin());
  EXPECT_EQ(6, s->getMax());
  EXPECT_EQ(1, s->getMean());
  // y is no field of the result.
  EXPECT_GT(0, agent.loadInputStatistics(path.c_str(), data.inputs));
  EXPECT_EQ(2118, QRXMsg::getLastMessageNumber());
  ::unlink(path.c_str());
  EXPECT_EQ(-2, agent.loadInputStatistics(path.c_str(), data.inputs));
  EXPECT_EQ(4405, QRXMsg::getLastMessageNumber());
}

TEST_F(NeuralTrainingTest, intervalLookupUsesTheAgentsOwnLimits) {
  ValuePredictionAgent agent;
  agent.setIntervals({0, 10, 20, 30}, {5, 15, 25});
  int32_t index = -1;
  EXPECT_EQ(5, agent.intervalValue(-1, index));
  EXPECT_EQ(0, index);
  EXPECT_EQ(15, agent.intervalValue(15, index));
  EXPECT_EQ(1, index);
  EXPECT_EQ(25, agent.intervalValue(35, index));
  EXPECT_EQ(2, index);
  ValuePredictionAgent other;
  other.setIntervals({0, 1}, {7});
  EXPECT_EQ(7, other.intervalValue(5, index));
  EXPECT_EQ(0, index);
}

}  // namespace
