// Fuzz target: arbitrary bytes as the text of a neural mining agent. When
// the agent restores, its saved text must restore again into the same
// objects and save to the same text; then each network it holds runs one
// record and ends its epoch, which must stay within its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "BackPropNetwork.h"
#include "KohonenMapNetwork.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "TRVAgent.h"

namespace {

class FuzzAgent : public NeuralMiningAgent {
 public:
  FuzzAgent() : NeuralMiningAgent("Agent") {}
  QRXNeuralModelAdapter* getModelAdapter() override { return nullptr; }
};

bool setUp() {
  QRXString::setDefaultConverter("UTF-8");
  UConverter* conv = QRXString::createConverter("UTF-8");
  // Messages are raised and formatted, but written nowhere.
  QRXMsg::init(QRX_CALL_PROGRAM, "fuzz", QRXCallId(), nullptr, "NONE", nullptr, nullptr, conv, nullptr);
  QRXString::deleteConverter(conv);
  return true;
}

std::string saved(TRVObject& agent) {
  std::ostringstream out;
  out.precision(17);
  agent.save(out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  FuzzAgent agent;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (agent.restore(in) == 1) {
    const std::string text = saved(agent);
    FuzzAgent again;
    std::istringstream back(text);
    if (again.restore(back) != 1 || again.objects().size() > agent.objects().size() ||
        saved(again) != text)
      std::abort();
    for (int32_t i = 0; i < again.objects().size(); ++i) {
      auto* net = dynamic_cast<TRVNetwork*>(again.objects()[i]);
      if (net == nullptr) continue;
      net->beginEpoch();
      net->process();
      net->endEpoch();
    }
  }
  QRXMsg::resetMessage();
  return 0;
}
