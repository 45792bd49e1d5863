#include "XkitInitializer.h"

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <atomic>
#include <cstdlib>
#include <new>

#include "QRXKeptBlocks.h"
#include "QRXMsg.h"
#include "QRXMutex.h"
#include "QRXStartRoom.h"

XERCES_CPP_NAMESPACE_USE

// The owning pointer XkitInitializer::cvInit is defined at its place in the
// start-up order (QRXStartup.cpp).

namespace {

// Lasting: a parse started by another library's exit action still finds it.
struct SaxInitLock {};
QRXMutexResource& initMutexResource() { return qrxLastingMutexResource<SaxInitLock>(); }

// The library's allocations. Running out ends in the kernel's handler
// (message 1003 when the thread has a message instance), whose exception the
// library lets pass: its own out-of-memory exception would be taken for a
// parse error on the way out. The library cannot undo an initialisation that
// failed half-way (its termination touches what was never made), so its
// start runs with room (QRXStartRoom): an allocation that fails through the
// manager, operator new or the Unicode library (the local code page
// converter) is given the room and tried again.
constexpr size_t kStartRoom = 512 * 1024;  // the library takes about 380 KB
std::new_handler gOuterNewHandler = nullptr;

// A DOM document's heap: its blocks start at 16 KB and double up to 512 KB
// (the library's own sizes); pieces up to 4 KB are cut from them. The
// library's own limit for a piece (256 bytes) gives the document's name
// table (2 KB) an allocation of its own in every document.
constexpr XMLSize_t kDOMFirstBlock = 0x4000;
constexpr XMLSize_t kDOMLargestBlock = 0x80000;
constexpr XMLSize_t kDOMLargestPiece = 0x1000;

// Room for the library's termination, set aside before it starts: the
// termination allocates (the type information the library keeps for the
// process) and runs at exit, where memory may have run out. An allocation
// of the termination that fails is given the room and tried again; the room
// goes with the last termination.
constexpr size_t kEndRoom = 64 * 1024;
std::atomic<void*> gEndRoom{nullptr};
std::atomic<bool> gTerminating{false};
std::atomic<int> gStarts{0};  // starts not terminated yet

bool spendEndRoom() noexcept {
  if (!gTerminating.load()) return false;
  void* room = gEndRoom.exchange(nullptr);
  std::free(room);
  return room != nullptr;
}

void startNewHandler() {
  if (QRXStartRoom::spend()) return;  // operator new tries again
  if (gOuterNewHandler != nullptr) gOuterNewHandler();
  throw std::bad_alloc();
}

class KernelMemoryManager : public MemoryManager {
 public:
  MemoryManager* getExceptionMemoryManager() override { return this; }
  void* allocate(XMLSize_t size) override {
    void* p = std::malloc(size > 0 ? size : 1);
    if (p != nullptr) return p;
    if (QRXStartRoom::spend() || spendEndRoom()) {
      p = std::malloc(size > 0 ? size : 1);
      if (p != nullptr) return p;
    }
    QRXMsg::newHandlerExtended();
    return nullptr;
  }
  void deallocate(void* p) override { std::free(p); }
};

// The library panics when it cannot make its transcoding service or default
// transcoder, which at run time means memory ran out; the default handler
// would end the process.
class KernelPanicHandler : public PanicHandler {
 public:
  void panic(const PanicReasons) override { QRXMsg::newHandlerExtended(); }
};

// In static storage and never destroyed: the library deallocates through the
// manager until it is terminated at exit, and making them cannot fail.
alignas(KernelMemoryManager) unsigned char gManagerStorage[sizeof(KernelMemoryManager)];
alignas(KernelPanicHandler) unsigned char gPanicStorage[sizeof(KernelPanicHandler)];

KernelMemoryManager* memoryManager() {
  static KernelMemoryManager* manager = new (gManagerStorage) KernelMemoryManager;
  return manager;
}
// The DOM documents' memory: the kernel's, but a document's first heap
// block is kept for the next document when it is released. A small document
// has that one block (its name table is cut from it), and a block of that
// size from the C library costs more than the rest of making the document:
// the allocator merges its small free chunks first. A few blocks are kept
// for the whole process, taken and given back without a lock; the size of
// each allocation is written in front of it.
class DocumentMemory : public MemoryManager {
 public:
  MemoryManager* getExceptionMemoryManager() override { return memoryManager(); }
  void* allocate(XMLSize_t size) override {
    if (size == kDOMFirstBlock) {
      if (void* block = mvKept.take()) return block;
    }
    auto* raw = static_cast<unsigned char*>(memoryManager()->allocate(size + kHeader));
    if (raw == nullptr) return nullptr;
    *reinterpret_cast<XMLSize_t*>(raw) = size;
    return raw + kHeader;
  }
  void deallocate(void* p) override {
    if (p == nullptr) return;
    unsigned char* raw = static_cast<unsigned char*>(p) - kHeader;
    if (*reinterpret_cast<XMLSize_t*>(raw) == kDOMFirstBlock && mvKept.keep(p)) return;
    memoryManager()->deallocate(raw);
  }
  // At exit: the kept blocks are freed, and later releases free theirs.
  void close() {
    mvKept.close([](void* block) { memoryManager()->deallocate(static_cast<unsigned char*>(block) - kHeader); });
  }

 private:
  static constexpr XMLSize_t kHeader = 16;  // keeps the C library's alignment
  QRXKeptBlocks<4> mvKept;
};

alignas(DocumentMemory) unsigned char gDocumentStorage[sizeof(DocumentMemory)];
DocumentMemory* documentMemory() {
  static DocumentMemory* memory = new (gDocumentStorage) DocumentMemory;
  return memory;
}
struct DocumentMemoryClosing {
  ~DocumentMemoryClosing() { documentMemory()->close(); }
} gDocumentMemoryClosing;

KernelPanicHandler* panicHandler() {
  static KernelPanicHandler* handler = new (gPanicStorage) KernelPanicHandler;
  return handler;
}

// Set when an initialisation failed half-way even with its room: the
// library's termination would touch what was never made, so it is left as
// it is and every later start reports the exhaustion again.
std::atomic<bool> gLibraryBroken{false};

// The SAX and DOM sides start the library under this lock.
struct LibraryStartLock {};
QRXMutexResource& startMutexResource() { return qrxLastingMutexResource<LibraryStartLock>(); }

}  // namespace

void XkitInitializer::initializeLibrary() {
  QRXMutex lock(startMutexResource());
  if (gLibraryBroken.load()) QRXMsg::newHandlerExtended();
  if (gEndRoom.load() == nullptr) {
    void* room = std::malloc(kEndRoom);
    if (room == nullptr) QRXMsg::newHandlerExtended();  // nothing started
    gEndRoom.store(room);
  }
  const QRXStartRoom room(kStartRoom);
  struct Starting {
    Starting() { gOuterNewHandler = std::set_new_handler(&startNewHandler); }
    ~Starting() { std::set_new_handler(gOuterNewHandler); }
  } starting;
  try {
    XMLPlatformUtils::Initialize(kDOMFirstBlock, kDOMLargestBlock, kDOMLargestPiece, XMLUni::fgXercescDefaultLocale,
                                 nullptr, panicHandler(), memoryManager());
  } catch (...) {
    gLibraryBroken.store(true);
    throw;
  }
  ++gStarts;
}

void XkitInitializer::terminateLibrary() noexcept {
  QRXMutex lock(startMutexResource());
  gTerminating.store(true);
  try {
    XMLPlatformUtils::Terminate();
  } catch (...) {
    // Without memory even in its room: the library stays as it is until the
    // process ends.
  }
  gTerminating.store(false);
  if (--gStarts == 0) std::free(gEndRoom.exchange(nullptr));
}

MemoryManager* XkitInitializer::documentMemory() { return ::documentMemory(); }

XkitInitializer::~XkitInitializer() { terminateLibrary(); }

XkitInitializer& XkitInitializer::initialize() {
  QRXMutex lock(initMutexResource());
  if (cvInit.get() == nullptr) {
    // Initialise before keeping an object, so that a failure keeps nothing
    // (a kept object would terminate a library that never started).
    initializeLibrary();
    XkitInitializer* created;
    try {
      created = new XkitInitializer;
    } catch (...) {
      terminateLibrary();
      throw;
    }
    cvInit.reset(created);
  }
  return *cvInit;
}
