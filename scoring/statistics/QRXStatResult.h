// Statistics result files: one text file per result of the statistics
// engine. The first entry names the kind of result; every further entry is
// a line "key,type,header fields" followed, for arrays, matrices and tables,
// by value lines. Fields are separated by "," without quoting; a comma in a
// text is written as ":.:" and read back as a comma.
//
// QRXStatResultWriter and QRXStatResultReader write and read typed entries;
// QRXStatResult is the abstract result bound to a file name, with the open
// and close checks and their messages (component data access: 2024 no file
// name, 2023 the file cannot be written, 2038 it cannot be read).
//
// Numbers are written and read in neutral notation whatever the process
// locale: a real entry with 6 significant digits, reals in arrays, matrices
// and tables with 15. Lines end with a line feed; the reader also accepts a
// carriage return before it.
//
// Counts in a file are checked against the value lines that follow before
// anything is allocated by them: an array count above the fields of its
// line, a matrix row shorter than its columns or a matrix or table that ends
// before its rows leaves the reader failed (an empty value is given, and the
// result's close reports 2038). The value line of an array, matrix or table
// is the next line even when it is empty (one empty text is such a line).
//
// Ownership: the readers of arrays, matrices and tables return new objects
// the caller owns. Thread safety: one thread at a time per object.
#ifndef QRX_STAT_RESULT_H
#define QRX_STAT_RESULT_H

#include <cstdint>
#include <fstream>
#include <string>

#include "IString.h"
#include "QRXArray.h"
#include "QRXMatrix.h"
#include "QRXStatTable.h"
#include "qrxexport.h"

enum QRXStatResultKind : int32_t {
  QRX_SRK_NONE = 0,
  QRX_SRK_CORRELATION = 1,
  QRX_SRK_CROSS_CORRELATION = 2,
  QRX_SRK_UNIVARIATE_CURVE = 3,
  QRX_SRK_PRINCIPAL_COMPONENTS = 4,
  QRX_SRK_FACTOR_ANALYSIS = 5,
  QRX_SRK_LINEAR_REGRESSION = 6
};

// The key of the header entry and the name written for a kind ("" for none
// and any other value).
QRX_EXPORT extern const char* const QRX_STAT_RESULT_KEY;
QRX_EXPORT const char* qrxStatResultKindName(int32_t kind);

class QRX_EXPORT QRXStatResultWriter {
 public:
  QRXStatResultWriter();
  QRXStatResultWriter(const QRXStatResultWriter&) = delete;
  QRXStatResultWriter& operator=(const QRXStatResultWriter&) = delete;

  // Creates or empties the file; 1 when it is open.
  int open(const char* fileName);
  void close();
  // The stream failed or lost data (not mere end of file).
  bool failed() const { return mvOut.fail() || mvOut.bad(); }
  bool isOpen() const { return mvOut.is_open(); }

  void writeInt(const char* key, int32_t value);
  void writeReal(const char* key, double value);
  void writeString(const char* key, const IString& text);
  void writeArray(const char* key, const char* elementType, int32_t count);
  void writeMatrix(const char* key, const char* elementType, int32_t rows, int32_t columns);
  void writeIntArray(const char* key, const QRXArray<int32_t>& values);
  void writeRealArray(const char* key, const QRXArray<double>& values);
  void writeStringArray(const char* key, const QRXStringList& values);
  void writeIntMatrix(const char* key, const QRXMatrix0<int32_t>& values);
  void writeRealMatrix(const char* key, const QRXMatrix0<double>& values);
  void writeStringMatrix(const char* key, const QRXMatrix0<IString>& values);
  void writeTable(const char* key, const QRXStatTable& table);

 private:
  void line(const std::string& text);

  std::ofstream mvOut;
  const char* const mvSeparator;
  const char* const mvLineEnd;
};

class QRX_EXPORT QRXStatResultReader {
 public:
  QRXStatResultReader();
  QRXStatResultReader(const QRXStatResultReader&) = delete;
  QRXStatResultReader& operator=(const QRXStatResultReader&) = delete;

  // 1 when the file is open for reading.
  int open(const char* fileName);
  void close();
  // A read went past the last line, or a count did not fit its lines.
  bool failed() const { return mvFailed || mvIn.fail() || mvIn.bad(); }
  bool isOpen() const { return mvIn.is_open(); }

  // The next line that is not empty: 1; at the end the empty line and 0.
  int nextLine();
  // The next field of the current line: 1; at the end of the line "" and 0.
  int nextToken(IString& token);
  // nextLine, then its first field; 0 with an empty key at the end.
  int readKey(IString& key);
  // The line just read holds a value out of its range: the read fails.
  void refuseLine() { fail(); }

  // The type field, then the value; a wrong type skips the line and gives
  // 0, 0.0 or the empty text.
  void readInt(int32_t& value);
  void readReal(double& value);
  void readString(IString& text);
  void readArrayHeader(IString& elementType, int32_t& count);
  void readMatrixHeader(IString& elementType, int32_t& rows, int32_t& columns);
  void readTableHeader(int32_t& rows, int32_t& columns);

  // New objects (empty for a wrong type or a count that does not fit).
  QRXArray<int32_t>* readIntArray();
  QRXArray<double>* readRealArray();
  QRXStringList* readStringArray();
  QRXMatrix0<int32_t>* readIntMatrix();
  QRXMatrix0<double>* readRealMatrix();
  QRXMatrix0<IString>* readStringMatrix();
  QRXStatTable* readTable();

 private:
  // The next physical line (empty ones too): 1, or 0 at the end.
  int valueLine();
  // The number of fields of the current line.
  int32_t fieldsOnLine() const;
  // Reads an array's value line when count > 0; false (reader failed) when
  // the count exceeds its fields.
  bool arrayLine(int32_t count);
  template <class T, class Convert>
  QRXMatrix0<T>* readMatrix(const T& zero, Convert convert);
  void fail() { mvFailed = true; }
  void skipLine() { mvPosition = mvLimit; }

  std::ifstream mvIn;
  std::string mvLine;
  size_t mvPosition;  // 0-based here: the next field starts at mvLine[mvPosition]
  size_t mvLimit;
  // Lines end at a line feed (std::getline); only the separator is read.
  const char mvSeparator;
  bool mvFailed;
};

class QRX_EXPORT QRXStatResult {
 public:
  // A null or empty name reports 2024 and sets status to -2; else 0.
  QRXStatResult(short& status, const char* fileName);
  virtual ~QRXStatResult();
  QRXStatResult(const QRXStatResult&) = delete;
  QRXStatResult& operator=(const QRXStatResult&) = delete;

  virtual short load() = 0;
  virtual short save() = 0;

  // Empty when the constructor refused the name.
  const std::string& getFileName() const { return mvFileName; }

  short openForWriting(QRXStatResultWriter& writer);
  short writeKind(QRXStatResultWriter& writer, int32_t kind);
  short closeAfterWriting(QRXStatResultWriter& writer);
  short openForReading(QRXStatResultReader& reader);
  short closeAfterReading(QRXStatResultReader& reader);
  // The next key; its kind when it is the header entry, else 0.
  static int32_t readKind(QRXStatResultReader& reader);

 private:
  std::string mvFileName;
};

// The kind of the result in the file; 0 when it cannot be opened or does not
// begin with the header entry. No message is reported.
QRX_EXPORT int32_t qrxStatResultKindOfFile(const char* fileName);

#endif
