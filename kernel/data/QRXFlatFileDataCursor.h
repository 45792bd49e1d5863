// Record sources described by the "ORVEXFILE" and "PIPE" sections of a
// data-source parameter text.
//
// QRXFlatFileDataCursor reads records of a fixed number of characters from
// one or more data files, one after the other: in record mode ("reclen")
// the records follow each other without separators, in line mode
// ("recllen") each record is a line of at most that many characters (a
// carriage return before the line feed is dropped). Each field's value is
// gathered from one or more column ranges of the record by its
// QRXFlatFileFieldDescr. Leading lines given by "file-offset" are skipped
// whenever a file is (re)started, and the input size measured for cursor
// type 0 counts the records behind them.
//
// QRXPipeDataCursor keeps the "command" of its section but never runs it:
// opening always fails with error 2000.
//
// Numbers in the data are read in neutral notation for cursor type 2, and in
// the calling thread's current notation otherwise; the process locale is
// never changed.
//
// Ownership: a cursor owns the fields it reads (and through them their
// descriptors), its file name list, its files and buffers.
//
// Thread safety: one thread at a time per cursor and its fields.
#ifndef QRX_FLAT_FILE_DATA_CURSOR_H
#define QRX_FLAT_FILE_DATA_CURSOR_H

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <vector>

#include "QRXArray.h"
#include "QRXDataInput.h"
#include "QRXFieldDescr.h"
#include "qrxexport.h"

class QRXField;

// Where a field's value lies in a record: column ranges (zero-based start
// and length) whose characters are concatenated into the value text.
class QRX_EXPORT QRXFlatFileFieldDescr : public QRXFieldDescr {
 public:
  // The lists must have the same size; a negative start or length counts as
  // 0. The field width is the total length.
  QRXFlatFileFieldDescr(const QRXArray<int32_t>& starts, const QRXArray<int32_t>& lengths);
  ~QRXFlatFileFieldDescr() override;

  // Copies each range of the record into its place in the value text; the
  // columns at or beyond recordLength read as blanks.
  void readValue(const char* record, int32_t recordLength);
  // The value text, NUL-terminated after the total length.
  char* valueBuffer() const { return mvValue; }

  int32_t getNbRanges() const { return mvStarts->size(); }
  int32_t getStart(int32_t i) const { return (*mvStarts)[i]; }
  // The field width stays reachable beside the length of a range.
  using QRXFieldDescr::getLength;
  int32_t getLength(int32_t i) const { return (*mvLengths)[i]; }
  // Offset of range i in the value text; entry getNbRanges() is the total.
  int32_t getOffset(int32_t i) const { return (*mvOffsets)[i]; }

 private:
  QRXArray<int32_t>* mvStarts;
  QRXArray<int32_t>* mvLengths;
  QRXArray<int32_t>* mvOffsets;
  char* mvValue;
};

// The common part of the file and pipe sources: the record length, the
// fields and the data file names.
class QRX_EXPORT QRXFilePipeDataCursor : public QRXDataSourceInput {
 public:
  ~QRXFilePipeDataCursor() override;

  int32_t getInputSize() override { return mvInputSize; }
  int32_t getRecordLength() const { return mvRecordLength; }
  int isLineMode() const { return mvLineMode; }
  int32_t getNbDataFiles() const { return mvDataFileNames->size(); }
  // Null outside 0 .. getNbDataFiles() - 1.
  const char* getDataFileName(int32_t i) const { return (*mvDataFileNames)[i]; }

  // Adds a computed field as addComputedField does; the cursor owns it.
  void adoptComputedField(QRXField* field);

 protected:
  QRXFilePipeDataCursor(const char* name, QRX_CursorType type);

  // "recllen" or "reclen" and the record length, then "datafields" and the
  // field entries. 0 or -2 (error 2037 for a length below 1, the field
  // readers' errors).
  short readCommonParameters(std::istream& in, const char* name);
  // Loads every data field from the record now in the record buffer.
  void loadFields();
  void closeFiles();

  int32_t mvRecordLength = 0;
  int mvLineMode = 0;
  QRXArray<char*>* mvDataFileNames;
  std::vector<std::FILE*> mvFiles;
  std::vector<std::vector<char>> mvReadBuffers;  // cursor type 0 only
  int32_t mvCurrentFile = 0;
  std::FILE* mvCurrentHandle = nullptr;
  int32_t mvInputSize = -1;
  // The record being read: record length + 2 bytes.
  std::vector<char> mvRecord;

 private:
  QRXArray<QRXField*> mvOwnFields;
  QRXArray<QRXFlatFileFieldDescr*> mvDescriptors;  // one per own field, not owned
};

class QRX_EXPORT QRXFlatFileDataCursor : public QRXFilePipeDataCursor {
 public:
  // Reads the "ORVEXFILE" section (after the "datatype" keywords). A data
  // file name replaces every name read from the text; lineOffset is added to
  // "file-offset". status 0, or -2 (error 2004 for no data files, the errors
  // of the common parameters).
  QRXFlatFileDataCursor(short& status, std::istream& in, const char* name, QRX_CursorType type,
                        const char* dataFileName, int64_t lineOffset);
  ~QRXFlatFileDataCursor() override;

  int64_t getLinesToSkip() const { return mvLinesToSkip; }

 protected:
  short open2() override;
  int skipRecord2(int32_t n) override;
  int getNextRecord2() override;
  short rewind2() override;
  void close2() override;

 private:
  // Skips the leading lines of file i from its start; 0 or -2 after 2088.
  short skipLeadingLines(int32_t i);
  // Makes the next file current; 0 after the last one (state 1).
  int nextFile();
  // One record into the record buffer: 1, 0 at the end of the current file,
  // -1 on a read error.
  int readRecord();

  int64_t mvLinesToSkip = 0;
};

class QRX_EXPORT QRXPipeDataCursor : public QRXFilePipeDataCursor {
 public:
  // Reads the "PIPE" section: "command", its line, the common parameters.
  QRXPipeDataCursor(short& status, std::istream& in, const char* name, QRX_CursorType type);

  const char* getCommand() const { return getDataFileName(0); }

 protected:
  // No command is ever run: error 2000 with the command, state 2, -2.
  short open2() override;
  int skipRecord2(int32_t n) override;
  int getNextRecord2() override;
  short rewind2() override;
  void close2() override {}
};

#endif
