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
//
// Thread safety: initialize() runs under a process-wide lock, so two first
// parses at the same time initialise the library once.
#ifndef QRX_XKIT_INITIALIZER_H
#define QRX_XKIT_INITIALIZER_H

#include "QRXString.h"
#include "qrxexport.h"

class QRX_EXPORT XkitInitializer {
 public:
  XkitInitializer() {}
  // Terminates the parser library.
  ~XkitInitializer();
  XkitInitializer(const XkitInitializer&) = delete;
  XkitInitializer& operator=(const XkitInitializer&) { return *this; }

  static XkitInitializer& initialize();

  static qrxAutoPtr<XkitInitializer> cvInit;
};

#endif
