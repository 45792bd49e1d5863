// QRXFlatFileOutputCursor: the record sink that writes the current values
// of a list of fields as fixed-width text records into data files, and
// describes them in an output parameter file that the data-source parameter
// text can name ("output-parameter-file") to read the data back.
//
// A record is every field's text, exactly its width, in list order, then a
// carriage return and a line feed: the record size is the sum of the widths
// plus 2, and the files are written as bytes so that the size announced as
// "reclen" is the size on disk. A data file stops growing before it would
// pass the size limit (2,048,000,000 bytes); the records go on in
// continuation files named after the first with ".1", ".2", ...
//
// Ownership: the cursor owns its names, buffers and open file; the fields
// stay the caller's.
//
// Thread safety: one thread at a time per cursor and its fields.
#ifndef QRX_FLAT_FILE_OUTPUT_CURSOR_H
#define QRX_FLAT_FILE_OUTPUT_CURSOR_H

#include <cstdint>
#include <cstdio>
#include <iosfwd>
#include <vector>

#include "QRXArray.h"
#include "QRXOutputCursor.h"
#include "qrxexport.h"

class QRXField;

class QRX_EXPORT QRXFlatFileOutputCursor : public QRXOutputCursor {
 public:
  static constexpr int64_t cvDefaultMaxFileSize = 2048000000;

  // Copies the names (null for none); without a data file name it is read
  // as one line from in (which may then not be null). status 0, or -2 when
  // no data file name could be read.
  QRXFlatFileOutputCursor(short& status, const char* parFileName, std::istream* in,
                          const char* name, const char* dataFileName);
  ~QRXFlatFileOutputCursor() override;

  // Keeps a copy of the list; an empty or null list gives error 2037 ("0").
  short initRecord(const QRXArray<QRXField*>* fields) override;
  QRX_State getState() const override { return mvState; }

  // Null before the first data file name is known.
  const char* getFirstDataFileName() const { return mvFirstDataFileName; }
  int32_t getNbOfRecordsWritten() const { return mvRecordsWritten; }
  int32_t getRecordLength() const { return mvRecordLength; }
  int32_t getRecordSize() const { return mvRecordSize; }
  int32_t getNbDataFiles() const { return mvDataFileNames != nullptr ? mvDataFileNames->size() : 0; }
  // Null outside 0 .. getNbDataFiles() - 1.
  const char* getDataFileName(int32_t i) const;

  // Numbers are written in neutral notation.
  void setNUMERIC_C() { mvNumericC = 1; }
  // The cursor is written by one task only; its file names carry no task
  // number.
  void setSingleTaskOnly() { mvSingleTaskOnly = 1; }

  // Writes the output parameter file named at construction. 0, or -2 after
  // error 2005.
  short writeOutParFile();
  // Writes the data-source parameter text of the data files into io from
  // its current position. With inFile the text and the records share one
  // file: "file-offset" gets the number of lines written to io minus
  // lineBase, "max-nb-records" the maximum, the first data file is "this
  // file" and records are lines ("recllen"). fieldFlag is handed to each
  // field's writeFieldParFormat. 0, or -2 after error 2005 when io failed.
  short writeOutParFile2(std::iostream& io, int inFile, int32_t maxRecords, int64_t lineBase,
                         int fieldFlag);

  // The size limit of a data file; for tests, which cannot write 2 GB.
  static void setMaxDataFileSize(int64_t bytes);
  static int64_t getMaxDataFileSize();

 protected:
  short open2(int32_t n) override;
  short putRecord2() override;
  short close2() override;

 private:
  // Creates data file name for writing with the write buffer; 0 or -2 after
  // the message (2000, preceded by the file layer's error when told).
  short createDataFile(const char* fileName, int raiseFileError);
  // The first and last column (from 1) of each field in the record.
  void fieldColumns(int32_t i, int32_t& first, int32_t& last) const;
  void releaseNames();

  int32_t mvRecordLength = 0;
  int32_t mvRecordSize = 0;
  std::vector<char> mvRecord;
  int mvOverflowReported = 0;
  int32_t mvRecordsAnnounced = 0;
  int32_t mvRecordsWritten = 0;
  int64_t mvBytesInFile = 0;
  int mvNumericC = 0;
  int mvSingleTaskOnly = 0;
  QRXArray<char*>* mvDataFileNames = nullptr;
  std::FILE* mvFile = nullptr;
  std::vector<char> mvWriteBuffer;
  char* mvFirstDataFileName = nullptr;
};

#endif
