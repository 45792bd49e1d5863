// Agents of the neural library: network objects that own the other objects
// of one neural model (import object, network, filters) and drive them.
// TRVAgent is the library's agent; NeuralMiningAgent is the base of the
// three neural mining agents, whose text is the agent's own record followed
// by the records of its objects.
//
// An agent holds at most 10 objects: a text with an 11th is refused (4002).
// NeuralMiningAgent also refuses a text in which one of its objects does
// not restore (a wrong version tag, a network whose buffers do not fit its
// sizes).
//
// Ownership: an agent owns its objects and deletes them last to first; an
// object being restored is held by the factory, then by the agent.
// Thread safety: one thread at a time. The error callback that the mining
// agents install is process-wide and installed once.
#ifndef QRX_TRV_AGENT_H
#define QRX_TRV_AGENT_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TRVObject.h"
#include "qrxexport.h"

class QRXField;
class QRXNeuralModelAdapter;

class QRX_EXPORT TRVObjectList {
 public:
  static const int32_t cvCapacity = 10;

  TRVObjectList() = default;
  ~TRVObjectList();
  TRVObjectList(const TRVObjectList&) = delete;
  TRVObjectList& operator=(const TRVObjectList&) = delete;

  // 1; 0 when the list is full (the object is then deleted).
  int append(std::unique_ptr<TRVObject> object);
  // Deletes the objects from the last to the first.
  void clear();
  int32_t size() const { return mvCount; }
  TRVObject* operator[](int32_t i) const {
    return i >= 0 && i < mvCount ? mvObjects[i].get() : nullptr;
  }

 private:
  std::unique_ptr<TRVObject> mvObjects[cvCapacity];
  int32_t mvCount = 0;
};

class QRX_EXPORT TRVAgent : public TRVObject {
 public:
  TRVAgent(const char* name, int32_t typeId);
  // The agent's record, then each object's; 1.
  int save(std::ostream& out) override;
  // The agent's record, then objects to the end of the text; 1, 0 for a
  // wrong tag or an 11th object.
  int restore(std::istream& in) override;
  int32_t beginEpoch() override { return 1; }
  int32_t process() override { return 1; }
  int32_t endEpoch() override { return 1; }
  int32_t reset() override { return 1; }

  // The first object of that name (exact bytes), or null.
  TRVObject* getTRVObject(const std::string& name) const;
  // Appends an object built by the agent itself (training); 0 with 4002
  // when the agent already holds 10.
  int addObject(std::unique_ptr<TRVObject> object) { return adopt(std::move(object)); }
  // Deletes the objects from the last to the first.
  void clearObjects() { mvObjects.clear(); }
  const TRVObjectList& objects() const { return mvObjects; }

 protected:
  // Appends; 0 with 4002 when the agent already holds 10 objects.
  int adopt(std::unique_ptr<TRVObject> object);

 private:
  TRVObjectList mvObjects;
  TRVStringBuffer mvProcessListDummy;
};

class QRX_EXPORT NeuralMiningAgent : public TRVAgent {
 public:
  explicit NeuralMiningAgent(const char* name);
  int save(std::ostream& out) override;
  // 0 when the stream has already failed, for a wrong tag, an 11th object
  // or an object that does not restore; else 1.
  int restore(std::istream& in) override;
  // The model adapter of the agent's kind (null until it is tied to a
  // result).
  virtual QRXNeuralModelAdapter* getModelAdapter() = 0;

  // Hands the model's fields to the adapter's field-list set-up; run state
  // 2. 0 without an adapter.
  int setupFieldLists(const std::vector<QRXField*>& inputs, int oneOfN, QRXField* target = nullptr,
                      int targetFlag = 0);
  // "-outliers MissingValues", "MinMax" or "ValidValues" in the option text
  // sets the adapter's outlier treatment; another word gives warning 4445.
  void setOutlierOption(const char* options);

  // The agent's text at the end of the file; 1, 0 when it cannot be opened.
  int appendToFile(const char* path);
  // Writes the line that deployment is not available; 1.
  int modelDeployment(const char* path);

  // Installs the reporter that raises the library's messages through the
  // calling thread's message instance; once per process.
  static void installErrorReporter();
};

// The object of the next record of a mining agent's text, restored, or
// null: at the end, for a connection record, an old header block (skipped
// with its 2n lines) or a type without a class. restoreStatus (when given)
// receives the object's restore result.
QRX_EXPORT std::unique_ptr<TRVObject> qrxCreateNeuralObject(std::istream& in,
                                                         int* restoreStatus = nullptr);

// Sleeps for the given number of seconds.
QRX_EXPORT void qrxWaitSeconds(int32_t seconds);

#endif
