// TRVNetwork: the base of the two trainable networks of the neural library
// (KohonenMapNetwork, BackPropNetwork): model type, architecture text, mode,
// epoch and record counters, activations, the output buffer and the input
// link. The input link shows the import object's output buffer when an
// agent connects the two (borrowed, never freed by the network); until then
// it has elements of its own.
//
// A network restored from text is usable only when the sizes it declares
// agree with every buffer the text gave it (isSized()); otherwise restore
// answers 0 with message 4002 and process(), endEpoch() and initialize()
// leave every buffer alone.
//
// Thread safety: one thread at a time.
#ifndef QRX_TRV_NETWORK_H
#define QRX_TRV_NETWORK_H

#include <cstdint>

#include "TRVObject.h"
#include "qrxexport.h"

class QRX_EXPORT TRVNetwork : public TRVObject {
 public:
  // Mode 0 trains; what the other modes do belongs to the networks.
  enum Mode : int32_t { TRAIN = 0, APPLY_PROTOTYPE = 1, APPLY = 2 };

  TRVNetwork(const char* name, int32_t typeId);
  int save(std::ostream& out) override;
  // TRVObject::restore, then initialize() whatever it answered.
  int restore(std::istream& in) override;
  virtual int32_t initialize() = 0;
  virtual int checkInvariant() { return 1; }

  bool isSized() const { return mvSized; }

  TRVStringParameter& modelType() { return mvModelType; }
  TRVStringParameter& architecture() { return mvArchitecture; }
  TRVDiscreteParameter& mode() { return mvMode; }
  TRVDiscreteParameter& epochCount() { return mvEpochCount; }
  TRVDiscreteParameter& recordIndex() { return mvRecordIndex; }
  TRVFloatBuffer& activations() { return mvActivations; }
  TRVFloatBuffer& outputBuffer() { return mvOutputBuffer; }
  TRVFloatBuffer& inputBufferLink() { return mvInputBufferLink; }

 protected:
  // Reports 4002 for a buffer that does not fit the declared sizes and
  // marks the network unusable; 0.
  int refuseSizes(const char* what, const char* className);
  void setSized(bool sized) { mvSized = sized; }

  TRVStringParameter mvModelType;
  TRVStringParameter mvArchitecture;
  TRVDiscreteParameter mvMode;
  TRVDiscreteParameter mvEpochCount;
  TRVDiscreteParameter mvRecordIndex;
  TRVDiscreteParameter mvRecordsPerEpoch;
  TRVFloatBuffer mvActivations;
  TRVFloatBuffer mvInputBufferDummy;
  TRVFloatBuffer mvOutputBuffer;
  TRVFloatBuffer mvInputBufferLink;

 private:
  bool mvSized = false;
};

// Our own pseudo-random generator for the initial weights, one per
// network: the run-time library's generator is shared by the process and
// differs between platforms, so the weights of a network depend on nothing
// but its seed. The sequence is the portable one of the C standard's
// example (values 0 to 32767).
class QRX_EXPORT TRVRandom {
 public:
  explicit TRVRandom(uint32_t seed = 1) : mvNext(seed) {}
  void seed(uint32_t seed) { mvNext = seed; }
  int32_t next() {
    mvNext = mvNext * 1103515245u + 12345u;
    return static_cast<int32_t>((mvNext / 65536u) % 32768u);
  }

 private:
  uint32_t mvNext;
};

#endif
