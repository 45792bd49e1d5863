// QRXUFile and QRXUError: the file utilities between the kernel and the
// operating system, and the last error they recorded.
//
// QRXUFile splits and joins path names (both '/' and '\' separate, '/' is
// written), works on files of fixed-length records and on line positions of
// files and streams, makes unique temporary files and registers files for
// removal when the process ends: every registered file at normal exit, and
// the files registered with atTheEndRemove also when a fatal signal ends the
// process. With QRX_DEBUG set nothing is removed.
//
// The file functions raise no message: a failure is recorded in QRXUError
// (a message number with up to four texts) and answered by the status -2, a
// null result or a short count; the caller raises the recorded error through
// the message service with the component DACC.
//
// Ownership: texts returned as char* are new[] arrays that the caller
// deletes with delete[] (unless a target buffer was given). QRXUError owns
// its texts; they stay valid until the next recorded error.
//
// Thread safety: the registered files and the recorded error are process-wide
// and guarded by a lock. The removal at the end runs when the process ends.
#ifndef QRX_UFILE_H
#define QRX_UFILE_H

#include <cstdint>
#include <cstdio>
#include <iosfwd>

#include "QRXString.h"
#include "qrxexport.h"

class QRX_EXPORT QRXUError {
 public:
  QRXUError() = delete;

  // Records id and copies of the four texts (null empties a slot); returns
  // severity.
  static short error(short severity, int32_t id, const char* a1 = nullptr,
                     const char* a2 = nullptr, const char* a3 = nullptr,
                     const char* a4 = nullptr);
  static int32_t errorId();
  // Null for an empty slot.
  static const char* errorArg1();
  static const char* errorArg2();
  static const char* errorArg3();
  static const char* errorArg4();
};

class QRX_EXPORT QRXUFile {
 public:
  QRXUFile() = delete;

  // Error ids recorded in QRXUError.
  static constexpr int32_t cvErrOpen = 2191;
  static constexpr int32_t cvErrOpenUnknown = 2192;
  static constexpr int32_t cvErrClose = 2193;
  static constexpr int32_t cvErrCloseUnknown = 2194;
  static constexpr int32_t cvErrRewind = 2195;
  static constexpr int32_t cvErrWrite = 2197;
  static constexpr int32_t cvErrWriteUnknown = 2198;
  static constexpr int32_t cvErrRead = 2199;
  static constexpr int32_t cvErrReadUnknown = 2200;
  static constexpr int32_t cvErrTempName = 2202;
  static constexpr int32_t cvErrTempNameUnknown = 2203;

  // --- paths ----------------------------------------------------------------
  // dir, a separator when dir is not empty and does not end with one, and
  // name. Requires: target, when given, holds the result.
  static char* concatPathFileName(const char* dir, const char* name, char* target = nullptr);
  // Index of the first character after the last separator before the last
  // character (a final separator belongs to the base name); 0 when none.
  static int32_t basenameIndex(const char* path);
  // Cuts path in place before its base name and returns it; "." when it has
  // no directory part, null for null.
  static const char* dirname(char* path);
  // "<name>.I<task>", a quoted data-set name //'...' keeping its closing
  // quote last. Requires: target, when given, holds strlen(name) + 14 bytes.
  static char* makeTaskFileName(const char* name, int32_t task, char* target = nullptr);
  // $TMPDIR, else /tmp/, always with its final separator.
  static QRXString getTempDirectory();
  // Creates a new empty file (mode 0600) whose name begins with prefix in dir
  // (null: the temporary directory) and returns its name, with room for 15
  // more characters; null on failure (errors 2202, 2203).
  static char* newTempDirFileName(const char* dir, const char* prefix);
  // The same, leaving the new file open: *fd is its descriptor (owned by the
  // caller), so that nobody can put another file under the name before it
  // is used.
  static char* newTempDirFileName(const char* dir, const char* prefix, int* fd);
  static char* newTempFileName(const char* prefix);

  static int exists(const char* path);
  static int isDirectory(const char* path);
  // 1 when the file could be opened for appending: an existing file that is
  // writable, or a missing one in a writable directory. Nothing is created.
  static int isWritableFile(const char* path);
  // 1 when path is a directory in which files can be created.
  static int isWritableDir(const char* path);
  // Size in bytes, or -2 when the file cannot be opened or examined.
  static int64_t getFileSize(const char* path);
  // Nothing to show on this platform.
  static void showPermissions(const char* path, std::ostream& out);
  static void showAllPermissions(const char* path, std::ostream& out);

  // --- files of fixed-length records ----------------------------------------
  // Record length and count are not used for opening.
  static std::FILE* fopenFixRec(const char* path, const char* mode, int32_t recordLength,
                                int64_t recordCount);
  static short fcloseFixRec(std::FILE* file);
  static short closeFileFixRec(std::FILE* file);
  static short fflushFixRec(std::FILE* file);
  static short rewindFixRec(std::FILE* file);
  // 0, or -1 when the position cannot be set.
  static int fseekFixRec(std::FILE* file, int32_t recordLength, int64_t recordNumber, int whence);
  static int tfseekfixrec(std::FILE* file, int64_t offset, int whence, int32_t recordLength);
  static int64_t ftellFixRec(std::FILE* file);
  // File length / record length, the file left at its start; cvBadCount when
  // the length cannot be found.
  static constexpr uint64_t cvBadCount = UINT64_MAX;
  static uint64_t countRecordsFixRec(std::FILE* file, int32_t recordLength);
  // Number of records written or read.
  static size_t fwriteFixRecN(const void* data, int32_t recordLength, size_t count,
                              std::FILE* file);
  static size_t freadFixRecN(void* buffer, int32_t recordLength, size_t count, std::FILE* file);

  // --- lines ----------------------------------------------------------------
  // Reads up to n characters of one line (the line feed is consumed, not
  // stored) and terminates the text. The number stored, or -1 when the line
  // is longer than n. Requires: buffer holds n + 1 bytes.
  static int32_t fscanLine(std::FILE* file, char* buffer, int32_t n);
  // Positions behind the n-th line feed (for writing). 1 for negative n, 0
  // when done, -2 when the file ends first.
  static short fseekLine(std::FILE* file, int64_t n);
  // Number of line feeds before the current position, which is kept.
  static int64_t ftellLine(std::FILE* file);
  static short seekgLine(std::istream& in, int64_t n);
  static short seekpLine(std::iostream& io, int64_t n);
  static int64_t tellgLine(std::istream& in);
  static int64_t tellpLine(std::iostream& io);
  // The characters up to and including the n-th line feed (or the end).
  static char* getnewLines(std::istream& in, int64_t n);
  static char* getnewUntilEOF(std::istream& in);

  // --- temporary files -------------------------------------------------------
  // Removed at normal exit. 0, 1 for a null path, -2 when memory ran out.
  static short atexitRemove(const char* path);
  static short atNormalExitRemove(const char* path);
  // Removed at normal exit and when a fatal signal ends the process.
  static short atTheEndRemove(const char* path);
  // Removes the registered files (only those of atTheEndRemove when
  // onlyEndFlagged), last registered first; with QRX_DEBUG set removes
  // nothing and says so on standard error.
  static void removeRegisteredFiles(int onlyEndFlagged);

 private:
  static short onTriggerRemove(const char* path, int32_t endFlag);
};

#endif
