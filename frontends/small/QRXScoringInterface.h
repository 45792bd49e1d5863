// The scoring class of the Java front end (libqrxxjif.so): one model loaded
// from a file or a buffer, opened at the first record and scored against
// XML row texts outside any database; the library's own scoring core is the
// Oracle variant (Oracle external codes, 255-character messages).
//
// Every member but the constructor returns a status (0, 1 warning, negative
// error); the external code and message of the last report are in the
// context object's buffers (sqlState(), message()). lastResult points into
// the scoring task and is valid until the next scoreRecord, load or the
// object's end.
//
// Thread safety: the constructor fixes the kernel's thread id, so every
// thread of the process shares one kernel state; each member therefore holds
// one process-wide lock for its duration, and objects may be used from any
// threads.
#ifndef QRX_SCORING_INTERFACE_H
#define QRX_SCORING_INTERFACE_H

#include <cstdint>
#include <string>

#include "QRXString.h"
#include "qrxexport.h"

class QRXContextObject;
class QRXHeadedModel;

class QRX_EXPORT QRXScoringInterface {
 public:
  explicit QRXScoringInterface(const char* name);
  ~QRXScoringInterface();
  QRXScoringInterface(const QRXScoringInterface&) = delete;
  QRXScoringInterface& operator=(const QRXScoringInterface&) = delete;

  short init(const char* language, const char* country);
  short loadModel(const char* fileName, long unused);
  short loadModelFromBuffer(const char* data, int length);
  short scoreRecord(const char* record);
  // What a member answers when memory ran out around it (in a caller's
  // copy of its arguments): -2 with message 8920.
  short outOfMemory();

  // The external code and the whole message text of the last report; empty
  // before init.
  const char* sqlState() const;
  const char* message() const;

  QRXString name;
  // The members below are the object's state, in this order.
  QRXContextObject* context;
  QRXHeadedModel* pendingModel;
  int newModel;
  char* lastResult;

 private:
  // Replaces the pending model by one built from the bytes (copied).
  short load(const char* data, int length);
  // The last load's failure (-2, or the failed document's status) into the
  // buffers again; 0 when the last load did not fail.
  short reportLoadFailure();

  // What the last load failed on: a message of its own (a file that cannot
  // be read, with its name; a V6 result), or the pending document's status.
  int32_t mvLoadMessage = 0;
  std::string mvLoadFile;
  short mvPendingStatus = 0;
};

#endif
