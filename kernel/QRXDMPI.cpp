/*
 * Answers questions about parallel tasks for a process that runs alone. Each accessor first calls
 * ensureInitialized, which runs initialize when nobody has, so an explicit initialize call is
 * optional. The one piece of changing state is the flag gInitialized; threads that race to set it
 * store the same 1.
 */
#include "QRXDMPI.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "QRXMsg.h"

namespace {

const int32_t kMsgMasterStream = 2217;

std::atomic<int> gInitialized{0};
// Nothing in the single-process form sets the task count.
const int32_t kTaskCount = 0;
const char kProcessorName[] = "";

void ensureInitialized() {
  if (gInitialized.load(std::memory_order_acquire) == 0) QRXDMPI::initialize(0, nullptr);
}

}  // namespace

short QRXDMPI::initialize(int, char**) {
  initClassVars();
  return 0;
}

void QRXDMPI::initClassVars() { gInitialized.store(1, std::memory_order_release); }

int32_t QRXDMPI::myTaskId() {
  ensureInitialized();
  return 0;
}

int32_t QRXDMPI::myRank() { return myTaskId(); }

int32_t QRXDMPI::numberOfTasks() {
  ensureInitialized();
  return kTaskCount;
}

int QRXDMPI::isMaster() {
  ensureInitialized();
  return 1;
}

QRXString QRXDMPI::myHostName() {
  ensureInitialized();
  // One byte is held back so that a name cut off by gethostname still ends in a zero.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) name[0] = '\0';
  return QRXString(name);
}

const char* QRXDMPI::myProcessorName() {
  ensureInitialized();
  return kProcessorName;
}

std::ifstream* QRXDMPI::openMasterStream(const char* path) {
  ensureInitialized();
  std::ifstream* stream = new std::ifstream(path != nullptr ? path : "");
  if (stream->is_open()) return stream;
  delete stream;
  QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgMasterStream, path, myHostName().c_str());
  return nullptr;
}

short QRXDMPI::closeMasterStream(std::ifstream* stream) {
  // Deleting the stream also closes its file; null is accepted.
  delete stream;
  return 0;
}

short QRXDMPI::copyFile(const char*) { return 0; }

void QRXDMPI::finalize() {}

// Unlike std::abort, std::exit runs the atexit handlers and static destructors.
void QRXDMPI::abort() { std::exit(2); }
