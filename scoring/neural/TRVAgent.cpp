/*
 * Keeps the objects of one model in a bounded owning list, writes them out as consecutive text
 * records and rebuilds them from such text. On restore the agent reads its own record first; then
 * a factory takes records from the same stream, and adopt() moves each resulting object into the
 * list. A null from the factory means there is nothing to keep, not that the restore failed. Field
 * lists and outlier options are passed on to the model adapter, so they take effect only once
 * getModelAdapter() returns one.
 */
#include "TRVAgent.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <mutex>
#include <ostream>
#include <thread>

#include "QRXAtomicFile.h"
#include "QRXMsg.h"
#include "QRXNeuralAgents.h"
#include "TRVFilter.h"

// --- TRVObjectList ------------------------------------------------------------------

TRVObjectList::~TRVObjectList() { clear(); }

// The count drops before the object is deleted, so size() and operator[] no longer reach an object
// whose destructor is running.
void TRVObjectList::clear() {
  while (mvCount > 0) mvObjects[--mvCount].reset();
}

// The parameter owns the object, so on a full list it is deleted when this returns; the caller has
// already given it up.
int TRVObjectList::append(std::unique_ptr<TRVObject> object) {
  if (mvCount >= cvCapacity) return 0;
  mvObjects[mvCount++] = std::move(object);
  return 1;
}

// --- TRVAgent -----------------------------------------------------------------------

TRVAgent::TRVAgent(const char* name, int32_t typeId)
    : TRVObject(name, typeId), mvProcessListDummy("ProcessListDummy", 1210, TRV_TRANSIENT) {
  addAttribute(mvProcessListDummy);
}

int TRVAgent::save(std::ostream& out) {
  TRVObject::save(out);
  for (int32_t i = 0; i < mvObjects.size(); ++i) mvObjects[i]->save(out);
  return 1;
}

int TRVAgent::adopt(std::unique_ptr<TRVObject> object) {
  if (mvObjects.append(std::move(object))) return 1;
  setErrorMsg(TRV_MSG_RESTORE, "Objects", "TRVAgent", getName().c_str());
  return 0;
}

// Objects are added to those the agent already holds. On failure the ones adopted so far stay in
// the list.
int TRVAgent::restore(std::istream& in) {
  if (!TRVObject::restore(in)) return 0;
  while (in && !in.eof()) {
    std::unique_ptr<TRVObject> object = CreateTRVObject(in);
    if (object != nullptr && !adopt(std::move(object))) return 0;
  }
  return 1;
}

TRVObject* TRVAgent::getTRVObject(const std::string& name) const {
  for (int32_t i = 0; i < mvObjects.size(); ++i)
    if (mvObjects[i]->getName() == name) return mvObjects[i];
  return nullptr;
}

// --- NeuralMiningAgent ------------------------------------------------------------------

namespace {

// Has the signature setErrHandler expects and forwards the five texts as C strings, which are
// valid only during the call.
void trvAgentErrorReporter(int32_t number, const std::string& t1, const std::string& t2,
                           const std::string& t3, const std::string& t4, const std::string& t5) {
  QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, t1.c_str(), t2.c_str(), t3.c_str(),
                    t4.c_str(), t5.c_str());
}

}  // namespace

void NeuralMiningAgent::installErrorReporter() {
  static std::once_flag once;
  std::call_once(once, [] { setErrHandler(trvAgentErrorReporter); });
}

NeuralMiningAgent::NeuralMiningAgent(const char* name) : TRVAgent(name, TRV_TYPE_MINING_AGENT) {
  installErrorReporter();
  setRunState(1);
}

int NeuralMiningAgent::save(std::ostream& out) { return TRVAgent::save(out); }

int NeuralMiningAgent::restore(std::istream& in) {
  if (!in || !TRVObject::restore(in)) return 0;
  // Every round consumes text or meets its end.
  while (!in.eof()) {
    // Starts at 1 because the factory leaves the status untouched when it returns no object.
    int restored = 1;
    std::unique_ptr<TRVObject> object = qrxCreateNeuralObject(in, &restored);
    if (object == nullptr) continue;
    // The object is adopted before its status is tested, so one that did not restore already
    // belongs to the agent when 0 is returned.
    if (!adopt(std::move(object))) return 0;
    if (!restored) return 0;
  }
  return 1;
}

int NeuralMiningAgent::setupFieldLists(const std::vector<QRXField*>& inputs, int oneOfN,
                                       QRXField* target, int targetFlag) {
  QRXNeuralModelAdapter* adapter = getModelAdapter();
  if (adapter == nullptr) return 0;
  adapter->setupFieldLists(inputs, oneOfN, target, targetFlag);
  setRunState(2);
  return 1;
}

void NeuralMiningAgent::setOutlierOption(const char* options) {
  if (options == nullptr) return;
  // The search is case-sensitive and takes the first occurrence. The word after it is compared by
  // prefix, so "MinMax -other" and "MinMaxed" both select MinMax.
  const char* at = std::strstr(options, "-outliers");
  if (at == nullptr) return;
  const char* word = at + std::strlen("-outliers");
  while (*word != '\0' && std::isspace(static_cast<unsigned char>(*word))) ++word;
  // A negative value stands for no match, so the treatment codes in the table must not be
  // negative.
  int32_t treatment = -1;
  for (const auto& known : {std::make_pair("MissingValues", QRX_NAO_MISSING_VALUES),
                            std::make_pair("MinMax", QRX_NAO_MIN_MAX),
                            std::make_pair("ValidValues", QRX_NAO_VALID_VALUES)})
    if (std::strncmp(word, known.first, std::strlen(known.first)) == 0) treatment = known.second;
  if (treatment < 0) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_KERNEL, TRV_MSG_OUTLIERS, at);
    return;
  }
  if (QRXNeuralModelAdapter* adapter = getModelAdapter()) adapter->setOutlierTreatment(treatment);
}

int NeuralMiningAgent::appendToFile(const char* path) {
  std::ofstream out(path, std::ios::out | std::ios::app);
  if (!out) return 0;
  save(out);
  return 1;
}

int NeuralMiningAgent::modelDeployment(const char* path) {
  QRXAtomicFile out(path);
  out.stream() << "Model deployment not yet implemented on this server platform\n";
  out.commit();
  return 1;
}

// --- factory ------------------------------------------------------------------------

std::unique_ptr<TRVObject> qrxCreateNeuralObject(std::istream& in, int* restoreStatus) {
  TRVClassicLocale classic(in);
  int32_t typeId = 0;
  // A number out of range also fails but leaves the type's limit in the variable, so the type is
  // forced to 0 and handled as text that is not a record.
  if (!(in >> typeId)) typeId = 0;
  if (typeId == 0) {
    if (in.eof()) return nullptr;
    // The failed number read leaves the stream unreadable; without clearing it the word could not
    // be read.
    in.clear();
    const std::string word = trvReadWord(in);
    int32_t lines = 0;
    if (!(in >> lines)) lines = 0;
    // An old header gives a count n after its word. The loop runs 2n + 1 times: n = 3 skips the
    // rest of the header line and 6 more lines. The 64-bit counter keeps 2n from overflowing.
    if (word == kTRVOldHeaderWord) {
      in.clear();
      // The rest of the header line, then its 2n lines; the end of the text
      // ends the skipping.
      for (int64_t i = 0; i <= 2 * static_cast<int64_t>(lines) && in; ++i)
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    // Another word may leave the fail flag set by the count read; the next call clears it and goes
    // on from there.
    return nullptr;
  }
  const std::string name = trvReadWord(in);
  if (typeId == TRV_TYPE_CONNECTION) {
    TRVConnection__restore(in);
    return nullptr;
  }
  // The rest of this record stays in the stream and is what the next call reads.
  if (!trvIsName(name)) return nullptr;
  std::unique_ptr<TRVObject> object;
  switch (typeId) {
    case TRV_TYPE_IMPORT:
      object = std::make_unique<ImportFilter>(name.c_str());
      break;
    case TRV_TYPE_DUMMY_FILTER:
      object = std::make_unique<DummyFilter>(name.c_str());
      break;
    case TRV_TYPE_WINDOW_BUFFER:
      object = std::make_unique<WindowBuffer>(name.c_str());
      break;
    default:
      object = NewTRVObject(typeId, name.c_str());
  }
  if (object != nullptr) {
    // The object is returned even when its restore gives 0, so a caller that cares must pass
    // restoreStatus.
    const int status = object->restore(in);
    if (restoreStatus != nullptr) *restoreStatus = status;
  }
  return object;
}

void qrxWaitSeconds(int32_t seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
}
