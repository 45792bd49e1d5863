// QRXOption: the process-wide options file, one option a line: a key, then
// its value (the rest of the line, blanks trimmed).
//
// init reads the file; a key given again replaces the earlier value, and a
// second init adds and replaces values. There are no comment lines.
//
// Ownership: get hands out a new[] copy of the value that the caller
// deletes with delete[].
//
// Thread safety: the table is process-wide and guarded by a lock; options
// are normally read once while a thread starts its work.
#ifndef QRX_OPTION_H
#define QRX_OPTION_H

#include <cstdint>

#include "qrxexport.h"

class QRX_EXPORT QRXOption {
 public:
  QRXOption() = delete;

  // 0, or the status of message 2007 when the file cannot be opened.
  static short init(const char* path);
  // value: a copy of the key's value, or null for a key not in the file; 0.
  // Before init: message 2008 and its status.
  static short get(const char* key, char*& value);
  // Every option as "key: value", one a line, to standard output, in the
  // order the keys first appeared.
  static void show();
};

#endif
