// A named output file written whole or not at all. The text goes to a
// temporary file beside the target (mkstemp in the target's folder, so the
// rename stays on one file system); commit renames it over the target.
// Without a successful commit (a failed writer, an exception) the temporary
// file is removed and an existing target stays as it was, so a mistyped
// input, an input of another kind, or the input given as output, never
// costs the old file.
//
// A target that is a symbolic link is replaced where the link points, as
// writing through the link did. The new file keeps an existing target's
// permission bits; a new target gets 0666 less the umask, as a plain create.
//
// A program may ask for the temporary files in progress to be removed also
// when a fatal signal ends the process (removeTemporariesOnSignal); a host
// process keeps its own signal handling and does not.
//
// Thread safety: one thread at a time per object.
#ifndef QRX_ATOMIC_FILE_H
#define QRX_ATOMIC_FILE_H

#include <fstream>
#include <string>

#include "qrxexport.h"

class QRX_EXPORT QRXAtomicFile {
 public:
  struct ByName {};
  static constexpr ByName kByName{};

  // Creates the temporary file; isOpen tells whether that worked (errno).
  explicit QRXAtomicFile(const char* path, std::ios::openmode mode = std::ios::out);
  // The same without a stream: a writer that opens its output by name
  // writes (or replaces) temporaryPath().
  QRXAtomicFile(const char* path, ByName);
  ~QRXAtomicFile();
  QRXAtomicFile(const QRXAtomicFile&) = delete;
  QRXAtomicFile& operator=(const QRXAtomicFile&) = delete;

  bool isOpen() const { return mvFd >= 0 && (mvByName || mvStream.is_open()); }
  // The stream over the temporary file.
  std::ofstream& stream() { return mvStream; }
  const char* temporaryPath() const { return mvTemporary.c_str(); }
  // Closes the stream, brings the data to the disk and renames the file
  // over the target. False (the temporary file removed, errno set) when the
  // stream failed or any step did.
  bool commit();

  // From now on the temporary files of this process's atomic files are also
  // removed when a fatal signal (termination request, abort, segment
  // violation, illegal instruction, floating-point error) ends the process.
  // Up to 16 files in progress at once are covered. 0, or -2 when the
  // handlers could not be installed.
  static short removeTemporariesOnSignal();

 private:
  void create(const char* path);
  bool syncByName() const;
  void discard();

  bool mvByName = false;
  std::string mvTarget;
  std::string mvTemporary;
  int mvFd = -1;
  // The slot that names the temporary file to a signal handler, or -1.
  int mvSignalSlot = -1;
  std::ofstream mvStream;
};

#endif
