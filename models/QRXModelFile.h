// Opening the files that model functions read and write (imports, exports,
// model files named by a caller).
//
// A caller that reaches the library through SQL (call types 0 and 1) names
// files only inside one directory: the setting QRX_MX_FILE_DIR, by default
// the temporary directory ($TMPDIR, else /tmp/). A relative name is taken
// inside it; an absolute one must lie inside it. No ".." component is
// accepted and no symbolic link is followed on the way, the file itself
// included. Tools and command-line programs (call types 2 and 3) act with
// their user's own rights and open any path.
//
// Thread safety: safe; no state.
#ifndef QRX_MODEL_FILE_H
#define QRX_MODEL_FILE_H

#include <cstdint>
#include <functional>
#include <string>

#include "QRXConfinedPath.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "qrxexport.h"

namespace qrxm {
constexpr const char* kFileDirVar = qrxpath::kFileDirVar;
}

// The directory of SQL callers' files, with its final separator.
QRX_EXPORT QRXString qrxModelFileDirectory();

// Message 1818 (file, owner): a file of another user in an import
// directory that every user may write to.
constexpr int32_t kMsgForeignFile = 1818;

// Opens fileName for reading, or for writing (created with mode 0600 or
// truncated), as callType may; a descriptor the caller closes, or -1 when
// the name is refused or the file cannot be opened. foreignOwner, when
// given, receives -1, or the user id of the owner of a file refused because
// another user may have put it there (qrxOpenConfined), for message 1818.
QRX_EXPORT int qrxOpenModelFile(const QRXString& fileName, QRXCallType callType, int forWriting,
                                int64_t* foreignOwner = nullptr);

// The name of the user with the id, or the id in decimal when it has none.
QRX_EXPORT std::string qrxUserName(int64_t uid);

// Writes fileName, named as callType may, whole or not at all: write fills
// a new file beside it, which replaces fileName only when write and every
// step succeed; otherwise the old file stays as it was. False on failure.
QRX_EXPORT bool qrxWriteModelFile(const QRXString& fileName, QRXCallType callType,
                                  const std::function<bool(int fd)>& write);

#endif
