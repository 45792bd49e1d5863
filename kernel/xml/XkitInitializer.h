// XkitInitializer: the process-wide initialisation of the XML parser library
// for the SAX element framework and the model documents.
//
// initialize() is called before every parse. Its first call initialises the
// parser library and keeps one initialiser object in cvInit; later calls
// answer that object and do nothing else. When the library's initialisation
// throws, the exception reaches the caller, nothing is kept and the next call
// tries again. Deleting the kept object (at process exit, when cvInit is
// destroyed) terminates the library once; the library counts its
// initialisations, so the DOM side's own initialisation is unaffected.
// Neither termination allocates beyond room set aside before the start, nor
// lets anything out.
//
// Both sides start the library through initializeLibrary(), which gives it
// the kernel's memory manager and panic handler: when the library cannot
// allocate, the kernel's out-of-memory handler reports message 1003 and
// QRXMemoryException is thrown. The start runs with room (QRXStartRoom): no
// room, nothing started and the next call tries again; an allocation that
// fails during the start, the library's or the Unicode library's, is given
// that room. A start that fails half-way even so cannot be undone: every
// later call reports 1003.
//
// Thread safety: initialize() runs under a process-wide lock, so two first
// parses at the same time initialise the library once; initializeLibrary()
// takes a lock of its own.
#ifndef QRX_XKIT_INITIALIZER_H
#define QRX_XKIT_INITIALIZER_H

#include <xercesc/util/XercesDefs.hpp>

#include "QRXString.h"
#include "qrxexport.h"

XERCES_CPP_NAMESPACE_BEGIN
class MemoryManager;
XERCES_CPP_NAMESPACE_END

class QRX_EXPORT XkitInitializer {
 public:
  XkitInitializer() {}
  // Terminates the parser library.
  ~XkitInitializer();
  XkitInitializer(const XkitInitializer&) = delete;
  XkitInitializer& operator=(const XkitInitializer&) { return *this; }

  static XkitInitializer& initialize();
  // One more initialisation of the parser library (it counts them); throws
  // QRXMemoryException, or the library's exception, leaving none counted.
  static void initializeLibrary();
  // Undoes one initialisation; the last terminates the library. Its
  // allocations are given room kept since the start, and nothing leaves it:
  // it runs at exit.
  static void terminateLibrary() noexcept;

  // The memory of the DOM documents that parses make: the kernel's (as
  // above), with their first heap blocks kept for the next documents.
  static XERCES_CPP_NAMESPACE::MemoryManager* documentMemory();

  static qrxAutoPtr<XkitInitializer> cvInit;
};

#endif
