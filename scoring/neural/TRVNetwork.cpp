/*
 * Sets up the attributes shared by the trainable networks and makes every restore end in
 * initialize(), so a derived network can check its sizes against what the text brought. The input
 * link has id 0 and is not registered, so it is neither written nor matched by a record.
 */
#include "TRVNetwork.h"

TRVNetwork::TRVNetwork(const char* name, int32_t typeId)
    : TRVObject(name, typeId),
      mvModelType("ModelType", "", 1210, TRV_SAVED),
      mvArchitecture("Architecture", "", 1211, TRV_SAVED),
      mvMode("Mode", 2, 0, 2, 1212, TRV_SAVED),
      mvEpochCount("EpochCount", 0, 0, 2147483647, 1213, TRV_NOT_SAVED),
      mvRecordIndex("RecordIndex", 0, 0, 2147483647, 1214, TRV_NOT_SAVED),
      mvRecordsPerEpoch("RecordsPerEpoch", 0, 1, 2147483647, 1215, TRV_TRANSIENT),
      mvActivations(TRV_SAVED, "Activations", 1216),
      mvInputBufferDummy(TRV_TRANSIENT, "InputBufferDummy", 1217),
      mvOutputBuffer(TRV_SAVED, "OutputBuffer", 1218),
      mvInputBufferLink(TRV_TRANSIENT, "InputBufferLink", 0) {
  // A new network starts in training mode, not with the 2 given above.
  mvMode.setValue(0);
  addAttribute(mvModelType);
  addAttribute(mvArchitecture);
  addAttribute(mvMode);
  addAttribute(mvEpochCount);
  addAttribute(mvRecordIndex);
  addAttribute(mvRecordsPerEpoch);
  addAttribute(mvActivations);
  addAttribute(mvInputBufferDummy);
  addAttribute(mvOutputBuffer);
}

int TRVNetwork::save(std::ostream& out) { return TRVObject::save(out); }

int TRVNetwork::restore(std::istream& in) {
  const int status = TRVObject::restore(in);
  initialize();
  return status;
}

int TRVNetwork::refuseSizes(const char* what, const char* className) {
  // Callers can return the 0 of this method directly as their own failure.
  mvSized = false;
  setErrorMsg(TRV_MSG_RESTORE, what, className, getName().c_str());
  return 0;
}
