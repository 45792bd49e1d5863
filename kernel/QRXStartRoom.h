// QRXStartRoom: room for work that must not fail once begun: the XML
// library's start (it cannot undo a start that failed half-way), the first
// making of the Unicode library's caches (a cache whose first making failed
// fails every later use in the process) and that library's number symbols
// (they crash on an allocation that fails while they look through the
// parent locales).
//
// The room is taken before the work begins (no room: nothing begins, and
// QRXMemoryException is thrown with message 1003). While it runs, an
// allocation of the same thread that fails is given the room and tried
// again: in the Unicode library's own allocation functions, which the first
// room hands to that library for the rest of the process (they are the C
// library's, but for that retry), and wherever spend() is asked.
//
// Thread safety: the room is the calling thread's; an object nested in
// another on the same thread shares the outer room.
#ifndef QRX_START_ROOM_H
#define QRX_START_ROOM_H

#include <cstddef>

#include "qrxexport.h"

class QRX_EXPORT QRXStartRoom {
 public:
  explicit QRXStartRoom(size_t bytes);
  ~QRXStartRoom();
  QRXStartRoom(const QRXStartRoom&) = delete;
  QRXStartRoom& operator=(const QRXStartRoom&) = delete;

  // For an allocation that failed: frees the calling thread's room, if its
  // work runs and the room is not spent yet; true when it did.
  static bool spend() noexcept;

 private:
  bool mvOuter;  // nested: the room is the outer object's
};

#endif
