/*
 * Collects static helpers for paths, temporary files, fixed-length records and line positions,
 * together with the process-wide record of the last error. Helpers that report details store an id
 * and up to four texts through QRXUError::error(), which hands back the severity so that the
 * caller can return it at once. Files to be deleted later go through onTriggerRemove() into a
 * growing array that exit routines and a signal routine walk. That array is written under a lock
 * but read without one, so the order of its stores and loads matters. Strings returned as char*
 * without a caller's buffer come from new[] and belong to the caller.
 */
#include "QRXUFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "QRXEnvironment.h"
#include "QRXMutex.h"
#include "QRXOSInternal.h"
#include "QRXTempDir.h"
#include "QRXUProcess.h"

extern char** environ;

namespace {

// Serves both as the severity given to QRXUError::error() and as the plain result of a failed
// call. Some functions return 1 instead for an unusable argument, such as a null path or a
// negative line number.
const short kFailed = -2;

// --- the recorded error ------------------------------------------------------

struct RecordedError {
  // Holds one error at a time; the next error() overwrites all fields. The present flags keep a
  // null argument apart from an empty one, which args alone could not do.
  int32_t id = 0;
  std::string args[4];
  bool present[4] = {false, false, false, false};
};

// Allocated once and never deleted, so exit actions that run after static destruction can still
// record and read errors. recordedError() and filesLock() follow the same pattern.
QRXMutexResource& errorLock() {
  static QRXMutexResource* resource = new QRXMutexResource;
  return *resource;
}

RecordedError& recordedError() {
  static RecordedError* error = new RecordedError;
  return *error;
}

// The pointer leads into the shared record and outlives the lock taken here, so it is good only
// until the next error() call replaces the text. A caller that needs it longer must copy it.
const char* recordedArg(int i) {
  QRXMutex lock(errorLock());
  const RecordedError& e = recordedError();
  return e.present[i] ? e.args[i].c_str() : nullptr;
}

// Records id with the error number and its text, or without arguments when
// there was none.
short errnoError(int err, int32_t withErrno, int32_t withoutErrno) {
  if (err == 0) return QRXUError::error(kFailed, withoutErrno);
  return QRXUError::error(kFailed, withErrno, qrxos::decimal(err).c_str(),
                          qrxos::errnoText(err).c_str());
}

// --- paths -------------------------------------------------------------------

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Copies text with its terminator into target, or into a new[] array when target is null. A given
// target must already be large enough, since room is not checked against it; room only raises the
// size of a new array above the text's own need.
char* copyOut(const std::string& text, char* target, size_t room) {
  if (target == nullptr) target = new char[room > text.size() + 1 ? room : text.size() + 1];
  std::memcpy(target, text.c_str(), text.size() + 1);
  return target;
}

// The amount of count records as kilobytes, "%8g" without the locale.
std::string kilobytes(size_t count, int32_t recordLength) {
  // Three records of 512 bytes give 1.5, which becomes "1.5" with five blanks in front to fill
  // eight characters. The conversion to double comes before the multiplication, so large counts do
  // not overflow an integer.
  const double kb = static_cast<double>(count) * recordLength / 1024.0;
  char text[32];
  const auto res = std::to_chars(text, text + sizeof text, kb, std::chars_format::general, 6);
  std::string s(text, res.ptr);
  if (s.size() < 8) s.insert(0, 8 - s.size(), ' ');
  return s;
}

// Records how much of a transfer was done and wanted. An errno of 0 is normal for a read that
// simply met the end of the file, so that case gets its own id and no system text.
short transferError(int err, size_t done, size_t wanted, int32_t recordLength, int32_t withErrno,
                    int32_t withoutErrno) {
  const std::string kbDone = kilobytes(done, recordLength);
  const std::string kbWanted = kilobytes(wanted, recordLength);
  if (err == 0) return QRXUError::error(kFailed, withoutErrno, kbDone.c_str(), kbWanted.c_str());
  return QRXUError::error(kFailed, withErrno, kbDone.c_str(), kbWanted.c_str(),
                          qrxos::errnoText(err).c_str());
}

// --- registered files --------------------------------------------------------
//
// The fatal-signal path walks this list in signal context, so it is built to
// be read without a lock: an entry is complete before the count includes it,
// a grown array is published only after the old entries are copied in, and
// neither paths nor old arrays are ever freed.

struct RegisteredFile {
  char* path;
  int32_t endFlag;
};

// A generation of the list. When it is full, a copy of twice the size replaces it and keeps it
// reachable through previous.
struct FileArray {
  RegisteredFile* entries;
  size_t capacity;
  FileArray* previous;  // kept so that a racing signal never reads freed memory
};

// Writers fill an entry or array first and then store with release; removeFiles() loads with
// acquire and so sees finished data without a lock.
std::atomic<FileArray*> gFiles{nullptr};
std::atomic<size_t> gFileCount{0};
// Guarded by filesLock(); set once the exit and signal routines are in place.
bool gRoutinesInstalled = false;

QRXMutexResource& filesLock() {
  static QRXMutexResource* resource = new QRXMutexResource;
  return *resource;
}

const char kDebugVariable[] = "QRX_DEBUG";
const char kDebugNote[] = "QRX_DEBUG is set, no tmp-file removed\n";

// Whether QRX_DEBUG is set, read without library calls or locks for the
// signal path; every other path asks under the environment lock.
bool debugIsSetOnSignal() {
  // The name must be followed directly by '=', so QRX_DEBUGX=1 does not count while QRX_DEBUG=
  // with an empty value does. The inner loop stops at the first differing character, including the
  // terminator of a shorter entry, and so never reads past it.
  const size_t n = sizeof kDebugVariable - 1;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    size_t i = 0;
    while (i < n && (*e)[i] == kDebugVariable[i]) ++i;
    if (i == n && (*e)[n] == '=') return true;
  }
  return false;
}

// Async-signal-safe: only unlink(2) and write(2).
void removeFiles(int onlyEndFlagged, bool debug) {
  if (debug) {
    const ssize_t ignored = ::write(STDERR_FILENO, kDebugNote, sizeof kDebugNote - 1);
    (void)ignored;
    return;
  }
  // The count must be loaded before the array. Whoever sees a count of 101 then also sees the
  // array that was grown to hold it; in the other order an old array of 100 could be paired with
  // the new count and read past its end.
  const size_t count = gFileCount.load(std::memory_order_acquire);
  const FileArray* files = gFiles.load(std::memory_order_acquire);
  // Newest first. With a count of 0 the array pointer may still be null, and the loop does not
  // touch it.
  for (size_t i = count; i > 0; --i) {
    const RegisteredFile& f = files->entries[i - 1];
    if (onlyEndFlagged == 0 || f.endFlag == 1) ::unlink(f.path);
  }
}

void removeAllAtExit() { QRXUFile::removeRegisteredFiles(0); }
void removeEndFlaggedAtExit() { QRXUFile::removeRegisteredFiles(1); }
// Goes straight to removeFiles() because removeRegisteredFiles() flushes streams and takes the
// environment lock, neither of which is allowed in a signal handler.
void removeEndFlaggedOnSignal() { removeFiles(1, debugIsSetOnSignal()); }

// The array with room for one more entry; false when memory ran out.
bool makeRoom() {
  // Relaxed loads suffice here because the caller holds filesLock() and no one else stores.
  // Capacities run 100, 200, 400 and so on.
  FileArray* files = gFiles.load(std::memory_order_relaxed);
  const size_t count = gFileCount.load(std::memory_order_relaxed);
  if (files != nullptr && count < files->capacity) return true;
  const size_t capacity = files == nullptr ? 100 : files->capacity * 2;
  FileArray* grown = new (std::nothrow) FileArray;
  RegisteredFile* entries = new (std::nothrow) RegisteredFile[capacity];
  // Either allocation may have failed alone; deleting the null one has no effect, and the
  // published array stays as it was.
  if (grown == nullptr || entries == nullptr) {
    delete grown;
    delete[] entries;
    return false;
  }
  for (size_t i = 0; i < count; ++i) entries[i] = files->entries[i];
  *grown = FileArray{entries, capacity, files};
  // Release order makes the copied entries visible before the pointer to them. The count is
  // unchanged, so a reader finds the same files in the old and the new array.
  gFiles.store(grown, std::memory_order_release);
  return true;
}

}  // namespace

// --- QRXUError -----------------------------------------------------------------

short QRXUError::error(short severity, int32_t id, const char* a1, const char* a2, const char* a3,
                       const char* a4) {
  // Replaces id and arguments as one step under the lock, so a reader of a single field never
  // meets a half-written string.
  QRXMutex lock(errorLock());
  RecordedError& e = recordedError();
  e.id = id;
  const char* args[4] = {a1, a2, a3, a4};
  for (int i = 0; i < 4; ++i) {
    e.present[i] = args[i] != nullptr;
    e.args[i] = args[i] != nullptr ? args[i] : "";
  }
  return severity;
}

int32_t QRXUError::errorId() {
  QRXMutex lock(errorLock());
  return recordedError().id;
}

const char* QRXUError::errorArg1() { return recordedArg(0); }
const char* QRXUError::errorArg2() { return recordedArg(1); }
const char* QRXUError::errorArg3() { return recordedArg(2); }
const char* QRXUError::errorArg4() { return recordedArg(3); }

// --- paths -----------------------------------------------------------------------

char* QRXUFile::concatPathFileName(const char* dir, const char* name, char* target) {
  // A separator is added only between a non-empty directory and the name: "/tmp" and "x" give
  // "/tmp/x", "/tmp/" gives the same, and a null or empty directory gives just "x".
  std::string path = dir != nullptr ? dir : "";
  if (!path.empty() && !isSeparator(path.back())) path += '/';
  if (name != nullptr) path += name;
  return copyOut(path, target, 0);
}

int32_t QRXUFile::basenameIndex(const char* path) {
  if (path == nullptr) return 0;
  // Starts at the last character but one, so a trailing separator does not count: "a/b/" yields 2,
  // the index of "b/". Empty and one-character paths skip the loop and yield 0.
  for (int32_t i = static_cast<int32_t>(std::strlen(path)) - 2; i >= 0; --i)
    if (isSeparator(path[i])) return i + 1;
  return 0;
}

// Cuts the caller's buffer in place, except that a path without a directory returns the constant
// "." and leaves the buffer alone. "ab/c" has its base at 3 and becomes "ab"; "/x" has it at 1 and
// becomes "/".
const char* QRXUFile::dirname(char* path) {
  if (path == nullptr) return nullptr;
  const int32_t base = basenameIndex(path);
  if (base == 0) return ".";
  // A root ("/x") or a one-letter directory keeps its first character.
  path[base <= 2 ? 1 : base - 1] = '\0';
  return path;
}

char* QRXUFile::makeTaskFileName(const char* name, int32_t task, char* target) {
  std::string n = name != nullptr ? name : "";
  // For a name in the form //'...' the suffix must go inside the closing quote, so the quote is
  // taken off and put back: //'A.B' with task 3 becomes //'A.B.I3'.
  const bool quoted = n.size() > 3 && n.compare(0, 3, "//'") == 0 && n.back() == '\'';
  if (quoted) n.pop_back();
  n += ".I" + qrxos::decimal(task);
  if (quoted) n += '\'';
  return copyOut(n, target, 0);
}

QRXString QRXUFile::getTempDirectory() { return QRXString(qrxTempDirectory().c_str()); }

// The descriptor is closed but the empty file stays on disk, which keeps the name taken until the
// caller uses or removes it.
char* QRXUFile::newTempDirFileName(const char* dir, const char* prefix) {
  int fd = -1;
  char* name = newTempDirFileName(dir, prefix, &fd);
  if (name != nullptr) ::close(fd);
  return name;
}

// On success the caller owns both the name, to be freed with delete[], and the open descriptor in
// fdOut. On failure the result is null, fdOut is untouched and the error is recorded.
char* QRXUFile::newTempDirFileName(const char* dir, const char* prefix, int* fdOut) {
  const std::string base =
      (dir != nullptr && *dir != '\0') ? dir : std::string(getTempDirectory().c_str());
  const std::unique_ptr<char[]> joined(concatPathFileName(base.c_str(), prefix));
  std::string pattern = std::string(joined.get()) + "XXXXXX";
  // The name is taken by creating the file: a name that is only reserved
  // could be planted by someone else before we open it.
  errno = 0;
  // Overwrites the six X characters in pattern with the ones chosen, so pattern holds the real
  // file name afterwards.
  const int fd = ::mkostemp(&pattern[0], O_CLOEXEC);
  if (fd < 0) {
    errnoError(errno, cvErrTempName, cvErrTempNameUnknown);
    return nullptr;
  }
  char* name = nullptr;
  try {
    // Leaves 15 bytes beyond the terminator, so a caller can append up to that many characters in
    // place.
    name = copyOut(pattern, nullptr, pattern.size() + 1 + 15);
  } catch (...) {
    // Nobody would know the file made.
    ::unlink(pattern.c_str());
    ::close(fd);
    throw;
  }
  *fdOut = fd;
  return name;
}

char* QRXUFile::newTempFileName(const char* prefix) { return newTempDirFileName(nullptr, prefix); }

// stat() follows symbolic links, so a link whose target is missing counts as not existing.
int QRXUFile::exists(const char* path) {
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0 ? 1 : 0;
}

int QRXUFile::isDirectory(const char* path) {
  struct stat st;
  return path != nullptr && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int QRXUFile::isWritableFile(const char* path) {
  // A name that ends in a separator can only mean a directory, so it is refused before any system
  // call.
  if (path == nullptr || *path == '\0' || isSeparator(path[std::strlen(path) - 1])) return 0;
  struct stat st;
  if (::stat(path, &st) == 0)
    return !S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 1 : 0;
  // Only a missing file leads on to the directory check; any other failure, such as a path that
  // may not be searched, means not writable.
  if (errno != ENOENT) return 0;
  // A missing file can be created when its directory allows it.
  std::string dir(path);
  // dirname() writes into its argument, hence the copy. For "/tmp/new" the answer is that of
  // "/tmp", for "new" that of the current directory.
  return isWritableDir(dirname(&dir[0]));
}

int QRXUFile::isWritableDir(const char* path) {
  // Creating an entry needs both write and search permission. AT_EACCESS tests the effective user,
  // the one that a later open is judged by.
  return isDirectory(path) && ::faccessat(AT_FDCWD, path, W_OK | X_OK, AT_EACCESS) == 0 ? 1 : 0;
}

int64_t QRXUFile::getFileSize(const char* path) {
  if (path == nullptr) return kFailed;
  // The file has to be readable, not merely present, for its size to be returned; failures give -2
  // without recording an error.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kFailed;
  struct stat st;
  const int rc = ::fstat(fd, &st);
  ::close(fd);
  return rc == 0 ? static_cast<int64_t>(st.st_size) : kFailed;
}

void QRXUFile::showPermissions(const char*, std::ostream&) {}
void QRXUFile::showAllPermissions(const char*, std::ostream&) {}

// --- files of fixed-length records --------------------------------------------------

std::FILE* QRXUFile::fopenFixRec(const char* path, const char* mode, int32_t, int64_t) {
  errno = 0;
  std::FILE* file = std::fopen(path, mode);
  if (file != nullptr) return file;
  const int err = errno;
  if (err == 0) {
    QRXUError::error(kFailed, cvErrOpenUnknown);
  } else {
    QRXUError::error(kFailed, cvErrOpen, path, qrxos::decimal(err).c_str(),
                     qrxos::errnoText(err).c_str());
  }
  return nullptr;
}

short QRXUFile::fcloseFixRec(std::FILE* file) {
  // A null stream is reported as an error instead of being passed to fclose(), where it would be
  // undefined.
  if (file == nullptr) return QRXUError::error(kFailed, cvErrCloseUnknown);
  errno = 0;
  // The stream is gone after this call even when it fails, so the caller must not use or close it
  // again.
  if (std::fclose(file) == 0) return 0;
  return errnoError(errno, cvErrClose, cvErrCloseUnknown);
}

short QRXUFile::closeFileFixRec(std::FILE* file) { return fcloseFixRec(file); }

short QRXUFile::fflushFixRec(std::FILE* file) {
  errno = 0;
  if (std::fflush(file) == 0) return 0;
  return errnoError(errno, cvErrClose, cvErrCloseUnknown);
}

short QRXUFile::rewindFixRec(std::FILE* file) {
  // rewind() returns nothing, so errno, cleared beforehand, is the only sign of failure.
  errno = 0;
  std::rewind(file);
  const int err = errno;
  if (err == 0) return 0;
  return QRXUError::error(kFailed, cvErrRewind, qrxos::decimal(err).c_str(),
                          qrxos::errnoText(err).c_str());
}

int QRXUFile::fseekFixRec(std::FILE* file, int32_t recordLength, int64_t recordNumber,
                          int whence) {
  // Record numbers count from 0 relative to whence: record 10 of length 80 from SEEK_SET lies at
  // byte 800. The result is that of fseeko(), and no error is recorded.
  return ::fseeko(file, static_cast<off_t>(recordLength) * recordNumber, whence);
}

int QRXUFile::tfseekfixrec(std::FILE* file, int64_t offset, int whence, int32_t) {
  // Unlike fseekFixRec(), offset is in bytes and is not multiplied by a record length.
  return ::fseeko(file, static_cast<off_t>(offset), whence);
}

int64_t QRXUFile::ftellFixRec(std::FILE* file) { return ::ftello(file); }

uint64_t QRXUFile::countRecordsFixRec(std::FILE* file, int32_t recordLength) {
  // Rejects lengths of 0 or less, which would break the division below. On success the stream is
  // left at its start, whatever its position was before.
  if (recordLength <= 0 || ::fseeko(file, 0, SEEK_END) != 0) return cvBadCount;
  const off_t length = ::ftello(file);
  if (length < 0 || ::fseeko(file, 0, SEEK_SET) != 0) return cvBadCount;
  // An incomplete last record is not counted: 250 bytes at length 100 make 2 records.
  return static_cast<uint64_t>(length) / static_cast<uint64_t>(recordLength);
}

size_t QRXUFile::fwriteFixRecN(const void* data, int32_t recordLength, size_t count,
                               std::FILE* file) {
  errno = 0;
  const size_t done = std::fwrite(data, static_cast<size_t>(recordLength), count, file);
  // The return value counts whole records only. Callers detect failure by comparing it with count
  // and then find the details in the recorded error.
  if (done < count) transferError(errno, done, count, recordLength, cvErrWrite, cvErrWriteUnknown);
  return done;
}

size_t QRXUFile::freadFixRecN(void* buffer, int32_t recordLength, size_t count, std::FILE* file) {
  errno = 0;
  const size_t done = std::fread(buffer, static_cast<size_t>(recordLength), count, file);
  if (done < count) transferError(errno, done, count, recordLength, cvErrRead, cvErrReadUnknown);
  return done;
}

// --- lines ------------------------------------------------------------------------

int32_t QRXUFile::fscanLine(std::FILE* file, char* buffer, int32_t n) {
  // The buffer needs n + 1 bytes. With n = 3, "abc" and its line feed return 3, while "abcd"
  // stores "abc" and returns -1. An empty line and the end of the file both return 0, so the
  // caller has to ask feof() to tell them apart.
  int32_t stored = 0;
  while (stored < n) {
    const int c = std::getc(file);
    if (c == EOF || c == '\n') {
      buffer[stored] = '\0';
      return stored;
    }
    buffer[stored++] = static_cast<char>(c);
  }
  buffer[stored] = '\0';
  // A line of exactly n characters still fits.
  const int c = std::getc(file);
  if (c == EOF || c == '\n') return stored;
  // Puts back the first character that did not fit, so the next call continues the same line
  // without a gap.
  std::ungetc(c, file);
  return -1;
}

// Lines count from 0, so n is the number of line feeds to pass: in "a\nb\nc", n = 2 stops before
// "c". Returns 1 for a negative n and -2 when the file has too few line feeds.
short QRXUFile::fseekLine(std::FILE* file, int64_t n) {
  if (n < 0) return 1;
  std::rewind(file);
  for (int64_t passed = 0; passed < n;) {
    const int c = std::getc(file);
    if (c == EOF) return kFailed;
    if (c == '\n') ++passed;
  }
  // Switching from reading to writing needs a positioning call.
  ::fseeko(file, 0, SEEK_CUR);
  return 0;
}

// Reads everything before the current position again and then returns to it, so the cost grows
// with the offset.
int64_t QRXUFile::ftellLine(std::FILE* file) {
  const off_t pos = ::ftello(file);
  if (pos < 0) return kFailed;
  std::rewind(file);
  int64_t lines = 0;
  for (off_t i = 0; i < pos; ++i) {
    const int c = std::getc(file);
    if (c == EOF) break;
    if (c == '\n') ++lines;
  }
  ::fseeko(file, pos, SEEK_SET);
  return lines;
}

namespace {

// From the start of the stream past n line feeds; 0, or -2 at the end.
short passLines(std::istream& in, int64_t n) {
  // A stream with its fail bit set ignores seekg(), so the state left by an earlier read to the
  // end has to be cleared first.
  in.clear();
  in.seekg(0);
  for (int64_t passed = 0; passed < n;) {
    const int c = in.get();
    if (!in.good()) return kFailed;
    if (c == '\n') ++passed;
  }
  return 0;
}

// Line feeds among the first count characters of the stream.
int64_t countLines(std::istream& in, std::streamoff count) {
  // Expects a cleared stream. It moves the get position and clears the state again at the end, so
  // that the caller's seek back takes effect.
  in.seekg(0);
  int64_t lines = 0;
  for (std::streamoff i = 0; i < count; ++i) {
    const int c = in.get();
    if (!in.good()) break;
    if (c == '\n') ++lines;
  }
  in.clear();
  return lines;
}

}  // namespace

short QRXUFile::seekgLine(std::istream& in, int64_t n) {
  if (n < 0) return 1;
  return passLines(in, n);
}

short QRXUFile::seekpLine(std::iostream& io, int64_t n) {
  if (n < 0) return 1;
  const short rc = passLines(io, n);
  // Streams such as string streams keep separate put and get positions; passLines() moved the get
  // side, and this brings the put side to the same place.
  if (rc == 0) io.seekp(io.tellg());
  return rc;
}

int64_t QRXUFile::tellgLine(std::istream& in) {
  // tellg() reports -1 on a failed stream, so the state is set aside and cleared for the
  // measurement.
  const std::ios::iostate state = in.rdstate();
  in.clear();
  const std::streampos pos = in.tellg();
  if (pos < 0) {
    in.setstate(state);
    return kFailed;
  }
  const int64_t lines = countLines(in, pos);
  in.seekg(pos);
  // Restored last, after the seek, because a fail bit set earlier would make seekg() do nothing.
  in.setstate(state);
  return lines;
}

int64_t QRXUFile::tellpLine(std::iostream& io) {
  const std::ios::iostate state = io.rdstate();
  io.clear();
  const std::streampos put = io.tellp();
  // Counting reads through the get side, so its position is saved too, although the answer
  // concerns the put position.
  const std::streampos get = io.tellg();
  if (put < 0 || get < 0) {
    io.setstate(state);
    return kFailed;
  }
  const int64_t lines = countLines(io, put);
  io.seekg(get);
  io.seekp(put);
  io.setstate(state);
  return lines;
}

// Keeps the line feeds in the result: n = 2 on "a\nb\nc" gives "a\nb\n". At the end of the stream
// it returns what was read, possibly an empty string, never null.
char* QRXUFile::getnewLines(std::istream& in, int64_t n) {
  std::string text;
  for (int64_t seen = 0; seen < n;) {
    const int c = in.get();
    if (!in.good()) break;
    text += static_cast<char>(c);
    if (c == '\n') ++seen;
  }
  return copyOut(text, nullptr, 0);
}

char* QRXUFile::getnewUntilEOF(std::istream& in) {
  std::string text;
  char chunk[4096];
  // A short last block sets the fail bit but still has a count. For 5000 bytes the blocks are 4096
  // and 904; the next read finds the stream failed, counts 0 and ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    text.append(chunk, static_cast<size_t>(in.gcount()));
  return copyOut(text, nullptr, 0);
}

// --- temporary files -------------------------------------------------------------

short QRXUFile::atexitRemove(const char* path) { return onTriggerRemove(path, 0); }
short QRXUFile::atNormalExitRemove(const char* path) { return onTriggerRemove(path, 0); }
// The flag 1 makes the file go first at normal exit and also go on a fatal signal; files
// registered with 0 stay behind after such a signal.
short QRXUFile::atTheEndRemove(const char* path) { return onTriggerRemove(path, 1); }

short QRXUFile::onTriggerRemove(const char* path, int32_t endFlag) {
  if (path == nullptr) return 1;
  // Held for the whole registration, since makeRoom() and the stores below rely on there being one
  // writer.
  QRXMutex lock(filesLock());
  if (!gRoutinesInstalled) {
    // Exit routines run in reverse order: the flagged files go first, then
    // the rest. On a fatal signal only the flagged ones, signal-safely.
    if (QRXUProcess::atNormalExit(removeAllAtExit) != 0 ||
        QRXUProcess::atNormalExit(removeEndFlaggedAtExit) != 0)
      return kFailed;
    QRXUProcess::atEndSignal(removeEndFlaggedOnSignal);
    gRoutinesInstalled = true;
  }
  // The list keeps its own copy because the caller's string may be gone by the time the process
  // ends.
  char* copy = new (std::nothrow) char[std::strlen(path) + 1];
  if (copy == nullptr || !makeRoom()) {
    delete[] copy;
    return kFailed;
  }
  std::strcpy(copy, path);
  const size_t count = gFileCount.load(std::memory_order_relaxed);
  // makeRoom() may have replaced the array, so the pointer is loaded afresh. The entry lies beyond
  // the current count and stays invisible to readers until the next store.
  gFiles.load(std::memory_order_relaxed)->entries[count] = RegisteredFile{copy, endFlag};
  gFileCount.store(count + 1, std::memory_order_release);
  return 0;
}

void QRXUFile::removeRegisteredFiles(int onlyEndFlagged) {
  // Open streams are flushed rather than closed: exit actions that run
  // after this one may still write.
  std::string value;
  // Read once and passed on, so flushing and removal act on the same answer.
  const bool debug = qrxGetEnvironment(kDebugVariable, value);
  if (!debug) std::fflush(nullptr);
  removeFiles(onlyEndFlagged, debug);
}
