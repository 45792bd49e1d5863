// Internal to the kernel library: the temporary directory of the trace and
// message files, $TMPDIR or else /tmp/, always with its final separator.
#ifndef QRX_TEMPDIR_H
#define QRX_TEMPDIR_H

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "QRXEnvironment.h"

// The directory that a value of TMPDIR (and whether it is set) gives.
inline std::string qrxTempDirectoryOf(bool set, std::string value) {
  if (!set || value.empty()) value = "/tmp/";
  if (value.back() != '/' && value.back() != '\\') value += '/';
  return value;
}

inline std::string qrxTempDirectory() {
  std::string value;
  const bool set = qrxGetEnvironment("TMPDIR", value);
  return qrxTempDirectoryOf(set, std::move(value));
}

// Whether other users may put files into the temporary directory dir, that
// TMPDIR (given when set and not empty) names: the /tmp of a caller without
// TMPDIR, and a directory that is not ours or that others may write to.
inline bool qrxTempDirectoryShared(bool given, const std::string& dir) {
  if (!given) return true;
  struct stat st;
  // A directory that is not there takes no file of any name.
  if (::stat(dir.c_str(), &st) != 0) return false;
  return st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// The folder of the default trace and message files in the temporary
// directory dir (that TMPDIR, given when set and not empty, names): dir
// itself when it is ours alone; in a directory that other users may write
// to, the folder qrx-UID of our own there, so that no other user can put a
// file of the names we use in our way. Its final separator included.
inline std::string qrxOwnFileFolder(bool given, const std::string& dir) {
  if (!qrxTempDirectoryShared(given, dir)) return dir;
  return dir + "qrx-" + std::to_string(::geteuid()) + "/";
}

// Makes the folder that qrxOwnFileFolder gives for a shared directory when
// it is missing (mode 0700) and tells whether it is ours alone: a directory,
// not a symbolic link, owned by us, that no one else may write to. One that
// another user made first is never used.
inline bool qrxMakeOwnFileFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::lstat(path.c_str(), &st) != 0) return false;
  }
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

#endif
