// Fuzz target: arbitrary bytes as the text of a neural mining agent. When
// the agent restores, its saved text must restore again into the same
// objects, and saving settles after one round; then each network it holds
// runs one record and ends its epoch, which must stay within its buffers.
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
#include "TRVFilter.h"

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

// The same objects, with the same names, in the same order; filters are
// never saved and so drop out.
bool sameObjects(const TRVAgent& a, const TRVAgent& b) {
  int32_t j = 0;
  for (int32_t i = 0; i < a.objects().size(); ++i) {
    const TRVObject* o = a.objects()[i];
    if (dynamic_cast<const TRVFilter*>(o) != nullptr) continue;
    const TRVObject* p = b.objects()[j++];
    if (p == nullptr || p->getTypeId() != o->getTypeId() || p->getName() != o->getName())
      return false;
  }
  return j == b.objects().size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = setUp();
  (void)ready;
  FuzzAgent agent;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  if (agent.restore(in) == 1) {
    // The saved text restores to the same objects. Its own saved text may
    // still differ once (records of attributes that are read but not
    // written, such as a map's epoch count, drop out), never again after.
    const std::string text = saved(agent);
    FuzzAgent again;
    std::istringstream back(text);
    if (again.restore(back) != 1 || !sameObjects(agent, again)) std::abort();
    const std::string settled = saved(again);
    FuzzAgent third;
    std::istringstream back2(settled);
    if (third.restore(back2) != 1 || !sameObjects(again, third) || saved(third) != settled)
      std::abort();
    for (int32_t i = 0; i < third.objects().size(); ++i) {
      auto* net = dynamic_cast<TRVNetwork*>(third.objects()[i]);
      if (net == nullptr) continue;
      net->beginEpoch();
      net->process();
      net->endEpoch();
    }
  }
  QRXMsg::resetMessage();
  return 0;
}
