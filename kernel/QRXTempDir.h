// Internal to the kernel library: the temporary directory of the trace and
// message files, $TMPDIR or else /tmp/, always with its final separator.
#ifndef QRX_TEMPDIR_H
#define QRX_TEMPDIR_H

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

// The default trace or message file name file in the temporary directory
// dir: in a shared directory the name carries the user id before its
// extension (qrxMxError-UID.log), so that the first user's file does not
// keep every other user's lines out.
inline std::string qrxTempFileName(bool given, const std::string& dir, const char* file) {
  std::string name(file);
  if (!qrxTempDirectoryShared(given, dir)) return name;
  const std::string::size_type dot = name.rfind('.');
  name.insert(dot == std::string::npos ? name.size() : dot, "-" + std::to_string(::getuid()));
  return name;
}

#endif
