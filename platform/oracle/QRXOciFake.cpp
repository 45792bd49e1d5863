/*
 * Plays an Oracle session in memory: the OCI and external-procedure entry points at the end work
 * on a Session object instead of a database. Handles given out by a session point back to it, so
 * an entry point goes from handle to Session, asks status() whether a scripted failure is due, and
 * then reads or changes the session's State or its public counters and logs. Large objects live in
 * State and are reached through locators, which lobOf resolves only while the session that made
 * them is alive. That check needs process-wide tables of live sessions and program-owned
 * descriptors, both guarded by one mutex. Tests drive the procedures between beginCall and
 * endCall, and invokeWords calls a function whose argument count is known only at run time.
 */
#include "QRXOciFake.h"

#include <array>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

// The handles are views of one session: each knows it.
struct OCIEnv {
  qrxoci::Session* session;
};
struct OCISvcCtx {
  qrxoci::Session* session;
};
struct OCIError {
  qrxoci::Session* session;
};
struct OCISession {
  qrxoci::Session* session;
};
struct OCIExtProcContext {
  qrxoci::Session* session;
};
struct OCIStmt {
  qrxoci::Session* session;
  std::string text;
  // Where OCIStmtExecute writes the query's answer; null until OCIDefineByPos sets it, and then
  // execution answers nothing.
  void* target = nullptr;
  sb4 targetSize = 0;
};
struct OCIDefine {
  int unused;
};
// A locator names a large object of one session: `generation` tells that
// session from a later one made at the same address.
struct OCILobLocator {
  qrxoci::Session* session;
  int id;
  uint64_t generation;
};

namespace qrxoci {

// The session's private side. The handles are plain members, so their addresses stay the same for
// the session's whole life and every call can hand out the same pointers.
struct Session::State {
  explicit State(Session* s) : env{s}, svc{s}, err{s}, user{s}, context{s} {}
  OCIEnv env;
  OCISvcCtx svc;
  OCIError err;
  OCISession user;
  OCIExtProcContext context;
  OCIDefine define{0};
  struct Failure {
    // The status to return once `after` has counted down to zero.
    sword status;
    int after;
  };
  // One entry per call kind: scripting the same Op again replaces the earlier failure rather than
  // queuing a second one.
  std::map<Op, Failure> failures;
  struct Value {
    // The caller's pointer, kept as given; erasing the entry does not free what it points to.
    void* value;
    OCIDuration duration;
  };
  std::map<std::string, Value> values;
  // Blocks from ociepacm, released by endCall, or by the destructor if a call was left open.
  std::vector<void*> callMemory;
  bool inCall = false;
  struct Lob {
    bool binary;
    bool temporary;
    std::string bytes;
  };
  std::map<int, Lob> lobs;
  // Locators made by newLob. They are held by pointer, so growth of the vector does not move a
  // locator already handed out.
  std::vector<std::unique_ptr<OCILobLocator>> locators;
  // Ids start at 1, so id 0 can mean a locator that names no object yet. Ids are not reused within
  // a session.
  int nextLob = 1;
};

namespace {

// The sessions alive, each with its generation. A descriptor the program
// allocates is the program's until it frees it, as in the runtime: it
// outlives its session, and then names no large object.
std::mutex& liveMutex() {
  // Allocated once and never destroyed, as are the two tables below, so a session or descriptor
  // released during program exit still finds them.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::map<const Session*, uint64_t>& liveSessions() {
  static auto* live = new std::map<const Session*, uint64_t>;
  return *live;
}
// Read and advanced under liveMutex. It only grows, so a new session at a reused address gets a
// different generation.
uint64_t gNextGeneration = 1;
// The descriptors the program allocated (OCIDescriptorAlloc): only these
// are deleted when freed; a locator a session made (newLob) stays the
// session's.
std::set<const OCILobLocator*>& programDescriptors() {
  static auto* made = new std::set<const OCILobLocator*>;
  return *made;
}

bool sessionAlive(const OCILobLocator* l) {
  std::lock_guard<std::mutex> guard(liveMutex());
  // The session pointer serves only as a lookup key here and is not followed, because the session
  // may already be gone. If generation 3 died and generation 4 now lives at the same address, the
  // entry is found but 3 differs from 4, so the locator is dead.
  auto it = liveSessions().find(l->session);
  return it != liveSessions().end() && it->second == l->generation;
}

uint64_t generationOf(const Session* s) {
  // Takes the mutex itself, so it must not be called with liveMutex held: the mutex is not
  // recursive. The session must be registered, since the lookup would otherwise add an entry.
  std::lock_guard<std::mutex> guard(liveMutex());
  return liveSessions()[s];
}

// The status a call returns: a scripted failure when one is due.
sword status(Session& s, Op op) {
  // A failure fires once. With `after` at 2, the first two calls count it down to 0 and succeed,
  // the third returns the status and removes the entry, and the fourth succeeds again.
  auto& failures = s.state().failures;
  auto it = failures.find(op);
  if (it == failures.end()) return OCI_SUCCESS;
  if (it->second.after > 0) {
    --it->second.after;
    return OCI_SUCCESS;
  }
  // Copied out first, because erasing the entry invalidates the iterator.
  const sword st = it->second.status;
  failures.erase(it);
  return st;
}

// Resolves a locator to its object, or null when the locator is null, its session has ended or its
// id is unknown. The liveness test has to come before state() is touched, as that follows the
// session pointer. The result stays valid while other objects are added, since map elements do not
// move.
Session::State::Lob* lobOf(const OCILobLocator* l) {
  if (l == nullptr || l->session == nullptr || !sessionAlive(l)) return nullptr;
  auto& lobs = l->session->state().lobs;
  auto it = lobs.find(l->id);
  return it == lobs.end() ? nullptr : &it->second;
}

// The fake's own number encoding: the value as a double in the first bytes.
void putReal(OCINumber* n, double v) {
  // Byte 0 is set to 1, bytes 1 to 8 hold the double and the remaining 13 are zero. Only
  // OCINumberToReal reads this layout back, so the two must change together.
  std::memset(n->OCINumberPart, 0, sizeof n->OCINumberPart);
  n->OCINumberPart[0] = 1;
  std::memcpy(n->OCINumberPart + 1, &v, sizeof v);
}

}  // namespace

Session::Session() : mvState(new State(this)) {
  std::lock_guard<std::mutex> guard(liveMutex());
  // Registration makes this session's locators resolvable; it must happen before generationOf is
  // asked about the session.
  liveSessions()[this] = gNextGeneration++;
}
Session::~Session() {
  for (void* p : mvState->callMemory) std::free(p);
  std::lock_guard<std::mutex> guard(liveMutex());
  // From here on, descriptors the program still holds resolve to nothing. The session's own
  // locators are deleted afterwards, together with mvState.
  liveSessions().erase(this);
}

void Session::fail(Op op, sword st, int after) { mvState->failures[op] = {st, after}; }
void Session::clearFailures() { mvState->failures.clear(); }

OCIExtProcContext* Session::beginCall() {
  mvState->inCall = true;
  return &mvState->context;
}

void Session::endCall() {
  for (void* p : mvState->callMemory) std::free(p);
  // The list must be emptied along with the frees, or the next endCall or the destructor would
  // free the same blocks again.
  mvState->callMemory.clear();
  mvState->inCall = false;
}

size_t Session::callMemoryBlocks() const { return mvState->callMemory.size(); }

void Session::nextStatement() {
  // The iterator advances through erase's return value when an entry goes, since the erased one
  // can no longer be incremented. Values of any other duration stay.
  for (auto it = mvState->values.begin(); it != mvState->values.end();) {
    if (it->second.duration == OCI_DURATION_STATEMENT)
      it = mvState->values.erase(it);
    else
      ++it;
  }
}

void Session::endSession(const std::function<void(OCIExtProcContext*)>& logoff) {
  // Statement values go first, so the logoff procedure sees only the longer-lived ones. The rest
  // are cleared after it has run, which gives it the chance to find and release what they point
  // to.
  nextStatement();
  logoff(beginCall());
  endCall();
  mvState->values.clear();
}

void* Session::contextValue(const std::string& key) const {
  auto it = mvState->values.find(key);
  return it == mvState->values.end() ? nullptr : it->second.value;
}

int Session::contextDuration(const std::string& key) const {
  auto it = mvState->values.find(key);
  // Returns 0 when the key has no value.
  return it == mvState->values.end() ? 0 : it->second.duration;
}

OCILobLocator* Session::newLob(bool binary, const std::string& bytes) {
  const int id = mvState->nextLob++;
  mvState->lobs[id] = {binary, false, bytes};
  // The session keeps ownership: OCIDescriptorFree accepts this locator but does not delete it,
  // because it is not in programDescriptors.
  mvState->locators.emplace_back(new OCILobLocator{this, id, generationOf(this)});
  return mvState->locators.back().get();
}

std::string Session::lobBytes(const OCILobLocator* locator) const {
  const State::Lob* lob = lobOf(locator);
  // A locator that no longer resolves gives an empty string, the same as an empty object.
  return lob != nullptr ? lob->bytes : std::string();
}

bool Session::lobIsTemporary(const OCILobLocator* locator) const {
  const State::Lob* lob = lobOf(locator);
  return lob != nullptr && lob->temporary;
}

namespace {

// Builds a function type with one intptr_t parameter per index: the comma expression in decltype
// drops the index and leaves the type. For I = 0, 1, 2 the call becomes fn(w[0], w[1], w[2]).
template <size_t... I>
intptr_t callWith(void (*fn)(), const intptr_t* w, std::index_sequence<I...>) {
  using F = intptr_t (*)(decltype(I, intptr_t())...);
  return reinterpret_cast<F>(fn)(w[I]...);
}

// Makes a table whose entry N calls a function with N words, turning a run-time count into a
// choice among calls fixed at compile time.
template <size_t... N>
constexpr auto makeCallers(std::index_sequence<N...>) {
  using C = intptr_t (*)(void (*)(), const intptr_t*);
  return std::array<C, sizeof...(N)>{
      {[](void (*fn)(), const intptr_t* w) { return callWith(fn, w, std::make_index_sequence<N>()); }...}};
}

}  // namespace

intptr_t invokeWords(void (*fn)(), const std::vector<intptr_t>& words) {
  static const auto callers = makeCallers(std::make_index_sequence<25>());
  // The table has 25 entries, for 0 to 24 arguments. A list of 24 words uses the last one; 25
  // words abort the program instead of indexing past the end.
  if (words.size() >= callers.size()) std::abort();
  return callers[words.size()](fn, words.data());
}

}  // namespace qrxoci

using qrxoci::Op;
using qrxoci::Session;

extern "C" {

int ociepgoe(OCIExtProcContext* context, OCIEnv** env, OCISvcCtx** svc, OCIError** err) {
  if (context == nullptr) return OCI_INVALID_HANDLE;
  Session& s = *context->session;
  // A due failure returns before the outputs are written, so the caller's three pointers keep
  // their old values.
  const sword st = qrxoci::status(s, Op::GET_HANDLES);
  if (st != OCI_SUCCESS) return st;
  *env = &s.state().env;
  *svc = &s.state().svc;
  *err = &s.state().err;
  return OCI_SUCCESS;
}

void* ociepacm(OCIExtProcContext* context, size_t amount) {
  // A request for 0 bytes still allocates one, so null means only that memory ran out. The block
  // is zeroed and belongs to the call: the procedure must not free it or keep it past endCall.
  void* p = std::calloc(1, amount > 0 ? amount : 1);
  if (p != nullptr) context->session->state().callMemory.push_back(p);
  return p;
}

int ociepmsg(OCIExtProcContext* context, int errorNumber, OraText* text, size_t length) {
  // The text is taken by length and needs no terminator. Raising only records the error and
  // returns, so the procedure has to stop by itself.
  context->session->raised.push_back(
      {errorNumber, std::string(reinterpret_cast<const char*>(text), length)});
  return OCIEXTPROC_SUCCESS;
}

sword OCIAttrGet(const void* handle, ub4 handleType, void* attribute, ub4*, ub4 attributeType,
                 OCIError*) {
  // Arguments are checked before status(), so a call rejected here does not use up a scripted
  // failure.
  if (handle == nullptr || handleType != OCI_HTYPE_SVCCTX || attributeType != OCI_ATTR_SESSION)
    return OCI_INVALID_HANDLE;
  Session& s = *static_cast<const OCISvcCtx*>(handle)->session;
  const sword st = qrxoci::status(s, Op::ATTR_GET);
  if (st != OCI_SUCCESS) return st;
  *static_cast<OCISession**>(attribute) = &s.state().user;
  return OCI_SUCCESS;
}

sword OCIHandleAlloc(const void* parent, void** handle, ub4 type, size_t, void**) {
  if (parent == nullptr || type != OCI_HTYPE_STMT) return OCI_INVALID_HANDLE;
  Session& s = *static_cast<const OCIEnv*>(parent)->session;
  const sword st = qrxoci::status(s, Op::HANDLE_ALLOC);
  if (st != OCI_SUCCESS) return st;
  *handle = new OCIStmt{&s, std::string()};
  return OCI_SUCCESS;
}

sword OCIHandleFree(void* handle, ub4 type) {
  if (handle == nullptr || type != OCI_HTYPE_STMT) return OCI_INVALID_HANDLE;
  OCIStmt* stmt = static_cast<OCIStmt*>(handle);
  // Asked before the delete, which destroys the path to the session. The statement is freed even
  // when a failure is returned, so the caller must not free it again.
  const sword st = qrxoci::status(*stmt->session, Op::HANDLE_FREE);
  delete stmt;
  return st;
}

sword OCIErrorGet(void* handle, ub4 recordNumber, OraText*, sb4* errorCode, OraText* buffer,
                  ub4 bufferSize, ub4 type) {
  // There is a single error record: a caller looping over record numbers gets OCI_NO_DATA at 2 and
  // stops.
  if (handle == nullptr || recordNumber != 1 || type != OCI_HTYPE_ERROR) return OCI_NO_DATA;
  const std::string& text = static_cast<OCIError*>(handle)->session->errorText;
  if (errorCode != nullptr) *errorCode = 942;
  // With a size of 0 the subtraction below would wrap around to a huge unsigned number. Otherwise
  // the text is cut to leave room for the terminator: a buffer of 10 takes at most 9 characters.
  if (bufferSize > 0) {
    const size_t n = text.size() < bufferSize - 1 ? text.size() : bufferSize - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return OCI_SUCCESS;
}

sword OCIDescriptorAlloc(const void* parent, void** descriptor, ub4 type, size_t, void**) {
  if (parent == nullptr || type != OCI_DTYPE_LOB) return OCI_INVALID_HANDLE;
  Session& s = *static_cast<const OCIEnv*>(parent)->session;
  const sword st = qrxoci::status(s, Op::DESCRIPTOR_ALLOC);
  if (st != OCI_SUCCESS) return st;
  // Id 0 matches no object, so the descriptor cannot be read or written until
  // OCILobCreateTemporary or OCILobLocatorAssign gives it one.
  OCILobLocator* made = new OCILobLocator{&s, 0, qrxoci::generationOf(&s)};
  {
    std::lock_guard<std::mutex> guard(qrxoci::liveMutex());
    qrxoci::programDescriptors().insert(made);
  }
  *descriptor = made;
  ++s.descriptorsAllocated;
  return OCI_SUCCESS;
}

sword OCIDescriptorFree(void* descriptor, ub4) {
  if (descriptor == nullptr) return OCI_INVALID_HANDLE;
  OCILobLocator* l = static_cast<OCILobLocator*>(descriptor);
  // Must precede the delete, as it reads the locator. It also locks and releases the mutex itself,
  // so it stays outside the guarded block below. A descriptor that outlived its session is still
  // freed, just not counted.
  if (qrxoci::sessionAlive(l)) ++l->session->descriptorsFreed;
  bool own = false;
  {
    std::lock_guard<std::mutex> guard(qrxoci::liveMutex());
    own = qrxoci::programDescriptors().erase(l) == 1;
  }
  if (own) delete l;
  return OCI_SUCCESS;
}

sword OCIContextGetValue(void* session, OCIError*, ub1* key, ub1 keyLength, void** value) {
  if (session == nullptr) return OCI_INVALID_HANDLE;
  Session& s = *static_cast<OCISession*>(session)->session;
  const sword st = qrxoci::status(s, Op::CONTEXT_GET);
  if (st != OCI_SUCCESS) return st;
  auto& values = s.state().values;
  // A missing key is no error: the call succeeds and hands back null.
  auto it = values.find(std::string(reinterpret_cast<const char*>(key), keyLength));
  *value = it == values.end() ? nullptr : it->second.value;
  return OCI_SUCCESS;
}

sword OCIContextSetValue(void* session, OCIError*, OCIDuration duration, ub1* key, ub1 keyLength,
                         void* value) {
  if (session == nullptr) return OCI_INVALID_HANDLE;
  Session& s = *static_cast<OCISession*>(session)->session;
  const sword st = qrxoci::status(s, Op::CONTEXT_SET);
  if (st != OCI_SUCCESS) return st;
  const std::string name(reinterpret_cast<const char*>(key), keyLength);
  // Setting null removes the key. Otherwise both pointer and duration are replaced, and the
  // pointed-to memory must outlive the entry.
  if (value == nullptr)
    s.state().values.erase(name);
  else
    s.state().values[name] = {value, duration};
  return OCI_SUCCESS;
}

sword OCINlsGetInfo(void* handle, OCIError*, OraText* buffer, size_t bufferLength, ub2 item) {
  if (handle == nullptr) return OCI_INVALID_HANDLE;
  Session& s = *static_cast<OCISession*>(handle)->session;
  const std::string* text = nullptr;
  Op op;
  switch (item) {
    case OCI_NLS_ABLANGUAGE: text = &s.language; op = Op::NLS_LANGUAGE; break;
    case OCI_NLS_TERRITORY: text = &s.territory; op = Op::NLS_TERRITORY; break;
    case OCI_NLS_CHARACTER_SET: text = &s.characterSet; op = Op::NLS_CHARACTER_SET; break;
    // Leaves before status(), because `op` has no value for an unknown item.
    default: return OCI_ERROR;
  }
  const sword st = qrxoci::status(s, op);
  if (st != OCI_SUCCESS) return st;
  // The terminator must fit too: "AMERICAN" has 8 characters and needs 9 bytes. A shorter buffer
  // gets an error and is left untouched, not a cut text.
  if (text->size() + 1 > bufferLength) return OCI_ERROR;
  std::memcpy(buffer, text->c_str(), text->size() + 1);
  return OCI_SUCCESS;
}

sword OCIStmtPrepare(OCIStmt* stmt, OCIError*, const OraText* text, ub4 length, ub4, ub4) {
  if (stmt == nullptr) return OCI_INVALID_HANDLE;
  const sword st = qrxoci::status(*stmt->session, Op::PREPARE);
  if (st != OCI_SUCCESS) return st;
  stmt->text.assign(reinterpret_cast<const char*>(text), length);
  return OCI_SUCCESS;
}

sword OCIDefineByPos(OCIStmt* stmt, OCIDefine** define, OCIError*, ub4 position, void* value,
                     sb4 size, ub2 type, void*, ub2*, ub2*, ub4) {
  if (stmt == nullptr || position != 1 || type != SQLT_INT) return OCI_ERROR;
  const sword st = qrxoci::status(*stmt->session, Op::DEFINE);
  if (st != OCI_SUCCESS) return st;
  // Only the address is kept; the value arrives at OCIStmtExecute, so the variable must still
  // exist then and the define must come first.
  stmt->target = value;
  stmt->targetSize = size;
  *define = &stmt->session->state().define;
  return OCI_SUCCESS;
}

sword OCIStmtExecute(OCISvcCtx* svc, OCIStmt* stmt, OCIError*, ub4, ub4, const void*, void*, ub4) {
  if (svc == nullptr || stmt == nullptr) return OCI_INVALID_HANDLE;
  Session& s = *stmt->session;
  const sword st = qrxoci::status(s, Op::EXECUTE);
  if (st != OCI_SUCCESS) return st;
  // Logged after the status check, so a statement that fails by script does not appear in the log.
  s.statementLog.push_back(stmt->text);
  // The one query the database answers: the count of the user's triggers.
  if (stmt->target != nullptr && stmt->text.find("USER_TRIGGERS") != std::string::npos) {
    // The copy below writes exactly four bytes, so a target of any other size is refused.
    if (stmt->targetSize != 4) return OCI_ERROR;
    const int32_t count = s.triggerCount;
    std::memcpy(stmt->target, &count, sizeof count);
  }
  return OCI_SUCCESS;
}

sword OCILobGetLength(OCISvcCtx* svc, OCIError*, OCILobLocator* locator, ub4* length) {
  if (svc == nullptr) return OCI_INVALID_HANDLE;
  const sword st = qrxoci::status(*svc->session, Op::LOB_LENGTH);
  if (st != OCI_SUCCESS) return st;
  // Looked up after status(), so a scripted failure is returned, and used up, even when the
  // locator is unusable.
  const auto* lob = qrxoci::lobOf(locator);
  if (lob == nullptr) return OCI_INVALID_HANDLE;
  *length = static_cast<ub4>(lob->bytes.size());
  return OCI_SUCCESS;
}

sword OCILobRead(OCISvcCtx* svc, OCIError*, OCILobLocator* locator, ub4* amount, ub4 offset,
                 void* buffer, ub4 bufferLength, void*, void*, ub2, ub1) {
  if (svc == nullptr) return OCI_INVALID_HANDLE;
  Session& s = *svc->session;
  const sword st = qrxoci::status(s, Op::LOB_READ);
  if (st != OCI_SUCCESS) return st;
  const auto* lob = qrxoci::lobOf(locator);
  if (lob == nullptr || offset < 1) return OCI_INVALID_HANDLE;
  ++s.lobReads;
  // Records the request before it is clipped, because *amount is overwritten with the count
  // delivered.
  s.lobReadAmounts.push_back(*amount);
  // Offsets count from 1. For a 10-byte object, offset 8 gives from = 7 and 3 bytes left, so
  // asking for 100 with a 50-byte buffer copies 3 and reports 3. Offset 11 copies nothing and
  // still succeeds.
  const size_t from = offset - 1;
  size_t n = from < lob->bytes.size() ? lob->bytes.size() - from : 0;
  if (n > *amount) n = *amount;
  if (n > bufferLength) n = bufferLength;
  std::memcpy(buffer, lob->bytes.data() + from, n);
  *amount = static_cast<ub4>(n);
  return OCI_SUCCESS;
}

sword OCILobWrite(OCISvcCtx* svc, OCIError*, OCILobLocator* locator, ub4* amount, ub4 offset,
                  void* buffer, ub4 bufferLength, ub1, void*, void*, ub2, ub1) {
  if (svc == nullptr) return OCI_INVALID_HANDLE;
  Session& s = *svc->session;
  const sword st = qrxoci::status(s, Op::LOB_WRITE);
  if (st != OCI_SUCCESS) return st;
  auto* lob = qrxoci::lobOf(locator);
  if (lob == nullptr || offset < 1) return OCI_INVALID_HANDLE;
  ++s.lobWrites;
  const size_t n = *amount < bufferLength ? *amount : bufferLength;
  const size_t from = offset - 1;
  // The object grows when needed and never shrinks. Writing 3 bytes at offset 7 of a 4-byte object
  // gives from = 6 and a new size of 9, with zero bytes filling positions 4 and 5.
  if (lob->bytes.size() < from + n) lob->bytes.resize(from + n);
  std::memcpy(&lob->bytes[from], buffer, n);
  *amount = static_cast<ub4>(n);
  return OCI_SUCCESS;
}

sword OCILobCreateTemporary(OCISvcCtx* svc, OCIError*, OCILobLocator* locator, ub2, ub1,
                            ub1 lobType, boolean, OCIDuration) {
  if (svc == nullptr || locator == nullptr) return OCI_INVALID_HANDLE;
  Session& s = *svc->session;
  const sword st = qrxoci::status(s, Op::LOB_CREATE);
  if (st != OCI_SUCCESS) return st;
  locator->session = &s;
  // The locator is pointed at a new empty object. The requested duration is ignored: the object
  // stays in the session's table until the session is destroyed.
  locator->id = s.state().nextLob++;
  s.state().lobs[locator->id] = {lobType == OCI_TEMP_BLOB, true, std::string()};
  return OCI_SUCCESS;
}

sword OCILobLocatorAssign(OCISvcCtx* svc, OCIError*, const OCILobLocator* source,
                          OCILobLocator** target) {
  // The target descriptor must already be allocated, since it is filled in place. No bytes are
  // copied: both locators then name one object, and a write through either shows through the
  // other.
  if (svc == nullptr || source == nullptr || target == nullptr || *target == nullptr)
    return OCI_INVALID_HANDLE;
  const sword st = qrxoci::status(*svc->session, Op::LOB_ASSIGN);
  if (st != OCI_SUCCESS) return st;
  (*target)->session = source->session;
  (*target)->id = source->id;
  (*target)->generation = source->generation;
  return OCI_SUCCESS;
}

sword OCILobIsEqual(OCIEnv* env, const OCILobLocator* x, const OCILobLocator* y, boolean* isEqual) {
  if (env == nullptr) return OCI_INVALID_HANDLE;
  const sword st = qrxoci::status(*env->session, Op::LOB_EQUAL);
  if (st != OCI_SUCCESS) return st;
  *isEqual = x != nullptr && y != nullptr && x->session == y->session && x->id == y->id;
  return OCI_SUCCESS;
}

sword OCINumberSetZero(OCIError*, OCINumber* number) {
  qrxoci::putReal(number, 0);
  return OCI_SUCCESS;
}

sword OCINumberFromInt(OCIError* err, const void* value, ub4 size, ub4 signFlag, OCINumber* number) {
  // Without an error handle there is no way to reach a session, so the conversion runs with no
  // scripted failure.
  if (err != nullptr) {
    const sword st = qrxoci::status(*err->session, Op::NUMBER_FROM_INT);
    if (st != OCI_SUCCESS) return st;
  }
  if (size != 4 || signFlag != OCI_NUMBER_SIGNED) return OCI_ERROR;
  int32_t v;
  std::memcpy(&v, value, sizeof v);
  // Every 32-bit integer is exact as a double, so nothing is lost.
  qrxoci::putReal(number, v);
  return OCI_SUCCESS;
}

sword OCINumberFromReal(OCIError* err, const void* value, ub4 size, OCINumber* number) {
  if (err != nullptr) {
    const sword st = qrxoci::status(*err->session, Op::NUMBER_FROM_REAL);
    if (st != OCI_SUCCESS) return st;
  }
  if (size != 8) return OCI_ERROR;
  double v;
  std::memcpy(&v, value, sizeof v);
  qrxoci::putReal(number, v);
  return OCI_SUCCESS;
}

sword OCINumberToReal(OCIError*, const OCINumber* number, ub4 size, void* value) {
  if (size != 8) return OCI_ERROR;
  // Copied bytewise because the double starts at byte 1 and is not aligned. A number set from the
  // integer 5 comes back as 5.0.
  std::memcpy(value, number->OCINumberPart + 1, sizeof(double));
  return OCI_SUCCESS;
}

}  // extern "C"
