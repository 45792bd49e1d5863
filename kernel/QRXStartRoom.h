// QRXStartRoom: room for a start that must not fail once begun: the XML
// library's (it cannot undo a start that failed half-way) and the first
// making of the Unicode library's caches (a cache whose first making failed
// fails every later use in the process).
//
// The room is taken before the start begins (no room: nothing begins, and
// QRXMemoryException is thrown with message 1003). While the start runs, an
// allocation that fails is given the room and tried again: through operator
// new, through the XML library's memory manager (spend()) and through the
// Unicode library's own allocation functions, which the first room hands to
// that library for the rest of the process (they are the C library's, but
// for that retry).
//
// Thread safety: the object holds a process-wide lock, so one start runs at
// a time; spend() may be called from any thread.
#ifndef QRX_START_ROOM_H
#define QRX_START_ROOM_H

#include <new>

#include "QRXMutex.h"
#include "qrxexport.h"

class QRX_EXPORT QRXStartRoom {
 public:
  QRXStartRoom();
  ~QRXStartRoom();
  QRXStartRoom(const QRXStartRoom&) = delete;
  QRXStartRoom& operator=(const QRXStartRoom&) = delete;

  // For an allocation that failed: frees the room of the running start, if
  // one runs and its room is not spent yet; true when it did.
  static bool spend() noexcept;

 private:
  QRXMutex mvLock;
  std::new_handler mvOuterNewHandler;
};

#endif
