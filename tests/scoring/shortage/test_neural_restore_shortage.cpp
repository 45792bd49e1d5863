// The neural agents restored from their V6 files, a plain agent from the
// agent text alone, and the field helpers of the import object and the
// network readers, with each allocation made to fail in turn (the injector
// is linked into this executable): a failure frees what was made, the
// object being restored and a field's value texts among them (the leak
// checker of the sanitizer build sees to that), and a run that ends without
// an error has the whole result.
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXNeuralAgents.h"
#include "QRXNeuralPMML.h"
#include "QRXNormalization.h"
#include "QRXString.h"
#include "TRVAgent.h"
#include "TRVFilter.h"
#include "message_instance_test.h"
#include "qrx_alloc_fail.h"

namespace {

std::string neuralRestoreFile(const char* name) { return std::string(QRX_TEST_DATA_DIR) + "/v6/" + name; }

// The agent's own text: the agent record and its objects.
std::string neuralRestoreSaved(TRVObject& agent) {
  std::ostringstream out;
  agent.save(out);
  return out.str();
}

// Restores a new agent, with the nth allocation failing (none for 0): its
// saved text after a restore that reported success, else "". fired: whether
// the allocation failed.
using NeuralRestore = std::function<std::string(int64_t nth, bool& fired)>;

// Runs restore (which makes the agent) with the nth allocation failing; the
// agent's text, saved unarmed, when it reported success.
template <class Agent, class Restore>
std::string neuralArmedRestore(int64_t nth, bool& fired, Restore restore) {
  std::unique_ptr<Agent> agent;
  bool restored = false;
  if (nth > 0) qrxAllocFailArm(nth);
  try {
    restored = restore(agent);
  } catch (const std::bad_alloc&) {
  }
  fired = qrxAllocFailFired() != 0;
  qrxAllocFailDisarm();
  return restored ? neuralRestoreSaved(*agent) : std::string();
}

template <class Agent>
NeuralRestore neuralV6Restore(const char* file) {
  const std::string path = neuralRestoreFile(file);
  return [path](int64_t nth, bool& fired) {
    return neuralArmedRestore<Agent>(nth, fired, [&](std::unique_ptr<Agent>& agent) {
      agent.reset(new Agent());
      return agent->readV6ResultFile(path.c_str()) == 0 && agent->getNetwork() != nullptr;
    });
  };
}

// The agent record and the network of the classification file restored by
// the library's own agent, whose factory makes the network (and no import
// object).
NeuralRestore neuralLibraryRestore() {
  std::ifstream file(neuralRestoreFile("neural_class.res"));
  std::stringstream whole;
  whole << file.rdbuf();
  const std::string all = whole.str();
  const std::string text = all.substr(all.find("1122 ClassificationAgent"), all.find("1120 Import") -
                                      all.find("1122 ClassificationAgent")) +
                           all.substr(all.find("1101 ClassificationNetwork"));
  return [text](int64_t nth, bool& fired) {
    return neuralArmedRestore<TRVAgent>(nth, fired, [&](std::unique_ptr<TRVAgent>& agent) {
      std::istringstream in(text);
      agent.reset(new TRVAgent("ClassificationAgent", TRV_TYPE_MINING_AGENT));
      return agent->restore(in) == 1 && agent->getTRVObject("ClassificationNetwork") != nullptr;
    });
  };
}

class NeuralRestoreShortage : public MessageInstanceTest {};

TEST_F(NeuralRestoreShortage, aRestoreThatFailsFreesTheObjectsItMadeAndOneThatEndsRightIsWhole) {
  struct Case {
    const char* name;
    NeuralRestore restore;
    const char* network;
  };
  const Case cases[] = {
      {"clustering", neuralV6Restore<SegmentationAgent>("neural_cluster.res"), "1103 KMapNetwork "},
      {"classification", neuralV6Restore<ClassificationAgent>("neural_class.res"),
       "1101 ClassificationNetwork "},
      {"value prediction", neuralV6Restore<ValuePredictionAgent>("neural_predict.res"),
       "1101 PredictionNetwork "},
      {"library agent", neuralLibraryRestore(), "1101 ClassificationNetwork "},
  };
  for (const Case& c : cases) {
    bool fired = false;
    const std::string right = c.restore(0, fired);
    ASSERT_FALSE(fired) << c.name;
    ASSERT_NE(std::string::npos, right.find(c.network)) << c.name << ": " << right;
    int64_t failures = 0;
    for (int64_t nth = 1;; ++nth) {
      const std::string saved = c.restore(nth, fired);
      if (!fired) break;
      ++failures;
      if (!saved.empty()) {
        EXPECT_EQ(right, saved) << c.name << ", allocation " << nth;
      }
    }
    EXPECT_GT(failures, 50) << c.name;
  }
}

TEST_F(NeuralRestoreShortage, aFieldCopyItsCategoriesAndATwoValuedInputFreeTheValueTexts) {
  QRXCategoricalField colour("colour", 10, QRX_FT_CATEGORICAL), flag("flag", 10, QRX_FT_BINARY);
  for (auto range : {std::make_pair(&colour, std::vector<const char*>{"red", "green", "blue"}),
                     std::make_pair(&flag, std::vector<const char*>{"no", "yes"})}) {
    QRXArray<char*> texts(nullptr, static_cast<int32_t>(range.second.size()));
    for (const char* v : range.second) texts.addAsLast(const_cast<char*>(v));
    range.first->setValueRange(&texts, nullptr, nullptr);
  }
  QRXArray<QRXField*> active(nullptr, 2);
  active.addAsLast(&colour);
  active.addAsLast(&flag);
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    std::vector<std::string> categories;
    std::vector<QRXNormalization> inputs;
    bool ended = false;
    qrxAllocFailArm(nth);
    try {
      const std::unique_ptr<QRXField> copy(trvCopyField(colour, "colour2"));
      categories = trvCategoryTexts(*copy);
      ended = qrxneu::appendTwoValued(&active, QRXString("flag"), inputs);
    } catch (const std::bad_alloc&) {
    }
    const bool fired = qrxAllocFailFired() != 0;
    qrxAllocFailDisarm();
    if (ended) {
      EXPECT_EQ((std::vector<std::string>{"red", "green", "blue"}), categories) << "allocation " << nth;
      ASSERT_EQ(1u, inputs.size()) << "allocation " << nth;
      ASSERT_EQ(2u, inputs[0].getCategories().size()) << "allocation " << nth;
      EXPECT_STREQ("yes", inputs[0].getCategories()[1].c_str()) << "allocation " << nth;
    }
    if (!fired) {
      EXPECT_TRUE(ended);
      break;
    }
    ++failures;
  }
  EXPECT_GT(failures, 10);
}

}  // namespace
