// QRXErrorFile: the modeling error log read back, entry by entry.
//
// The log is the message file that the kernel's message class appends to:
// each entry is a header line (time stamp, "TID:", the writing thread's
// number, the writer's header) and the message on the next line, with
// further lines up to the next header. readLines takes a snapshot of the
// file and places the reader before its last n entries; getError delivers
// them in order. Reading never changes the file.
//
// The file is the one the error object writes: QRX_MX_ERRORFILE when set,
// not empty and usable, else qrxMxError.log in the temporary directory. It
// is opened as the kernel opens its own files (no symbolic link, no other
// owner), so a name set in the environment cannot point the reader at
// another file.
//
// A header line holds the word "TID:" followed by a number; the line after
// a header is always its message, even when it holds such words itself.
//
// Thread safety: one object belongs to one statement on one thread.
#ifndef QRX_ERROR_FILE_H
#define QRX_ERROR_FILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "QRXString.h"
#include "qrxexport.h"
#include "sqludf.h"

class QRX_EXPORT QRXErrorFile {
 public:
  QRXErrorFile();
  QRXErrorFile(const QRXErrorFile&) = delete;
  QRXErrorFile& operator=(const QRXErrorFile&) = delete;

  // Reads the log and places the reader before its last n entries (all of
  // them when n is negative or the log has fewer).
  void readLines(int32_t n);
  // The next entry; 1 when one was delivered, 0 at the end.
  int getError(QRXString& date, QRXString& time, QRXString& type, QRXString& message,
               int32_t* threadId, int32_t* event);
  // Entries delivered since readLines.
  int32_t getCount() const { return mvCount; }

  // The log's file name by the writer's rule.
  static std::string fileName();
  // Whether a line is an entry's header line.
  static bool isHeader(const std::string& line);

 private:
  std::vector<std::string> mvLines;
  std::vector<bool> mvHeaders;  // per line: an entry's header
  int64_t mvPosition;  // -1: none
  int32_t mvCount;
};

// Writes the last n entries to standard output, six lines each.
extern "C" QRX_EXPORT void writeErrors(int32_t n);

// The table function of the log: one input (the number of entries wanted:
// NULL 1, 0 all), seven columns (entry number, message, date, time, type,
// thread id, event), the scratchpad and the call type. The open call reads
// the log, each fetch gives one entry until SQLSTATE "02000", the final call
// frees the reader.
extern "C" QRX_EXPORT void udf_getLastErrors(
    int32_t* count, int32_t* number, char* message, char* date, char* time, char* type,
    int32_t* threadId, int32_t* event, int16_t* indCount, int16_t* indNumber,
    int16_t* indMessage, int16_t* indDate, int16_t* indTime, int16_t* indType,
    int16_t* indThreadId, int16_t* indEvent, char* sqlState, char* functionName,
    char* specificName, char* msgText, sqludf_scratchpad* scratchpad, int32_t* callType);

#endif
