// Paths that outside input (SQL callers, mining documents) may name: only
// inside one directory, the setting QRX_MX_FILE_DIR (by default the
// temporary directory: $TMPDIR, else /tmp/). A relative name is taken inside
// it; an absolute one must lie inside it. No ".." component is accepted and
// no symbolic link is followed on the way, the last component included.
//
// Thread safety: safe; no state.
#ifndef QRX_CONFINED_PATH_H
#define QRX_CONFINED_PATH_H

#include <cstdint>
#include <functional>
#include <string>

#include "qrxexport.h"

namespace qrxpath {
constexpr const char* kFileDirVar = "QRX_MX_FILE_DIR";
}

// The directory as configured, with its final separator.
QRX_EXPORT std::string qrxConfinementDirectory();

// Opens name inside the directory with flags (O_NOFOLLOW and O_CLOEXEC
// added; a file created gets mode 0600); a descriptor the caller closes, or
// -1 when the name is refused, cannot be opened or is not a regular file.
// The open never blocks (a FIFO or a device is refused, not waited for).
// Where a directory on the way (the directory itself included) is one that
// every user may write to, such as /tmp, a file owned by another user than
// the caller or root is refused too (errno EPERM), and foreignOwner, when
// given, receives its owner's user id (else -1).
QRX_EXPORT int qrxOpenConfined(const std::string& name, int flags, int64_t* foreignOwner = nullptr);

// Writes the file name inside the directory whole or not at all: write
// fills a new file (mode 0600, or the old file's mode) beside it in the same
// folder, reached without following a link, which then replaces name. An
// existing name that is not a regular file is refused, and when anything
// fails the old file stays as it was. False (errno set) on failure.
QRX_EXPORT bool qrxReplaceConfined(const std::string& name, const std::function<bool(int fd)>& write);

// The resolved path, with a final "/", of the existing directory that name
// gives inside the directory; empty when it is refused or is none.
QRX_EXPORT std::string qrxConfinedDirectory(const std::string& name);

#endif
