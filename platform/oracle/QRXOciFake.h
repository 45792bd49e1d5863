// The test runtime behind qrx_oci.h: one Oracle session as the external
// procedures see it. A test scripts what the database answers (the logoff
// trigger count, the national-language items, the error text, failures of
// single calls), calls procedures through beginCall/endCall (call memory is
// freed at the end of each call, as Oracle frees it) and reads what they
// did: the errors raised (number 29400 and text), the statements executed,
// the context values by duration and the large objects with their read and
// write counts.
//
// Thread safety: one session belongs to one thread, as an Oracle session
// runs one call at a time; separate sessions are independent.
#ifndef QRX_OCI_FAKE_H
#define QRX_OCI_FAKE_H

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qrx_oci.h"

#define QRX_OCI_EXPORT __attribute__((visibility("default")))

namespace qrxoci {

// The calls whose status a test can choose.
enum class Op {
  GET_HANDLES,
  ATTR_GET,
  HANDLE_ALLOC,
  HANDLE_FREE,
  CONTEXT_GET,
  CONTEXT_SET,
  NLS_LANGUAGE,
  NLS_TERRITORY,
  NLS_CHARACTER_SET,
  PREPARE,
  DEFINE,
  EXECUTE,
  DESCRIPTOR_ALLOC,
  LOB_LENGTH,
  LOB_READ,
  LOB_WRITE,
  LOB_CREATE,
  LOB_EQUAL,
  LOB_ASSIGN,
  NUMBER_FROM_INT,
  NUMBER_FROM_REAL
};

struct Raised {
  int number;
  std::string text;
};

class QRX_OCI_EXPORT Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // --- what the database answers ---------------------------------------------
  int triggerCount = 1;
  std::string language = "AMERICAN";  // item 53 (abbreviated: scripted as given)
  std::string territory = "AMERICA";  // item 54
  std::string characterSet = "AL32UTF8";  // item 55
  std::string errorText = "ORA-00942: table or view does not exist";
  // The next call of op (after `after` calls that succeed) returns status;
  // later calls succeed again.
  void fail(Op op, sword status, int after = 0);
  void clearFailures();

  // --- calls -------------------------------------------------------------------
  // The context a procedure is called with; endCall frees the call memory
  // (every ociepacm of the call) and ends the call.
  OCIExtProcContext* beginCall();
  void endCall();
  size_t callMemoryBlocks() const;
  // The statement ends: its context values (duration 13) go.
  void nextStatement();
  // The session ends: the logoff procedure runs as one call, then every
  // session value goes.
  void endSession(const std::function<void(OCIExtProcContext*)>& logoff);

  // --- what the procedures did -----------------------------------------------
  std::vector<Raised> raised;
  std::vector<std::string> statementLog;
  // A context value by its key, null when there is none; its duration.
  void* contextValue(const std::string& key) const;
  int contextDuration(const std::string& key) const;

  // --- large objects -------------------------------------------------------------
  OCILobLocator* newLob(bool binary, const std::string& bytes);
  std::string lobBytes(const OCILobLocator* locator) const;
  bool lobIsTemporary(const OCILobLocator* locator) const;
  int lobReads = 0;
  int lobWrites = 0;
  // The amount asked for by each read, in order.
  std::vector<size_t> lobReadAmounts;
  // Descriptors allocated and freed.
  int descriptorsAllocated = 0;
  int descriptorsFreed = 0;

  // --- for the runtime's own calls ---------------------------------------------
  struct State;
  State& state() { return *mvState; }

 private:
  std::unique_ptr<State> mvState;
};

// Calls fn with arguments passed as integer-sized words (pointers, shorts
// and ints: every argument of an external procedure but a double), at most
// 24, and returns what it returns as a word.
QRX_OCI_EXPORT intptr_t invokeWords(void (*fn)(), const std::vector<intptr_t>& words);

}  // namespace qrxoci

#endif
