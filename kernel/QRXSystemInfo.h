// QRXSystemInfo: the report on the machine that the support entry appends
// to a file: operating system, hardware, the database product's level,
// miscellaneous facts (the user). Each section opens with its heading and a
// line of hyphens; every line is appended to the file as it is made, and
// the level command writes its output straight into the file.
//
// Failures go into the report; a report file that cannot be opened is named
// on standard error. An object belongs to one thread at a time.
#ifndef QRX_SYSTEM_INFO_H
#define QRX_SYSTEM_INFO_H

#include <cstddef>
#include <string>

#include "QRXString.h"
#include "qrxexport.h"

class QRX_EXPORT QRXSystemInfo {
 public:
  // The database product's level command.
  static constexpr const char* cvLevelCommand = "tarnexlevel";

  explicit QRXSystemInfo(const char* reportPath) : mvReportPath(reportPath) {}

  void writeAllInfo();
  // Kernel name, release and version, and the distribution's name.
  void writeOSInfo();
  // Processors, page size, memory, swap space (the paging file's lines)
  // and the address space the process may use and what of it is unmapped
  // (the virtual memory lines).
  void writeHardwareInfo();
  // Runs the level command, its output appended to the report.
  void writeTarnexInfo();
  // The user the process runs as.
  void writeUserID();
  // The directory of the system's libraries: the one the C library was
  // loaded from.
  void writeSystemDirectory();
  // Nothing on this platform.
  void writeHomeDirectory() {}
  void writeShell() {}

 private:
  // false when the report cannot be opened.
  bool appendLine(const std::string& line);
  void heading(const char* title, size_t hyphens);

  QRXString mvReportPath;
};

#endif
