/*
 * Writes the values of a field list as fixed-width text records ended by CRLF, spreads them over
 * numbered files when a size limit is reached, and can describe the result in a parameter file.
 * initRecord takes the fields, open2 derives the record layout from their widths and creates the
 * first file, putRecord2 fills mvRecord and writes it, and close2 closes the last file and writes
 * the description. putRecord2 and fieldColumns both lay the fields side by side by getFieldWidth,
 * so the two must change together. The file names are kept after closing because the description
 * lists them.
 */
#include "QRXFlatFileOutputCursor.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <string>

#include "QRXBuffer.h"
#include "QRXField.h"
#include "QRXFieldParText.h"
#include "QRXFieldDescr.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "QRXUFile.h"

namespace {

const int32_t kMsgCannotWrite = 1004;
const int32_t kMsgCannotCreate = 2000;
const int32_t kMsgParFileFailed = 2005;
const int32_t kMsgNoFields = 2037;
const int32_t kMsgValueTooLong = 2223;

const size_t kWriteBufferSize = 65536;
// Blanks reserved at the start of the output parameter file and after
// "file-offset" for numbers known only at the end.
const int kOffsetPlaceholder = 39;
// Wide enough for any int64_t, whose longest form has 19 digits and a sign.
const int kLinePlaceholder = 20;

// Shared by all cursors of the process. putRecord2 reads it after each record, so a new limit also
// takes effect on files already being written.
std::atomic<int64_t> gMaxFileSize{QRXFlatFileOutputCursor::cvDefaultMaxFileSize};

short fail(int32_t number, const char* a1) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, a1 != nullptr ? a1 : "");
}

// Gives the type word for a "datafields" entry; a type not listed here gives an empty word.
const char* typeKeyword(QRX_FieldType type) {
  switch (type) {
    case QRX_FT_CATEGORICAL: return "cat";
    case QRX_FT_CONTINUOUS: return "cont";
    case QRX_FT_DISCRETE_NUMERIC: return "discr-num";
    case QRX_FT_NUMERIC: return "num";
    case QRX_FT_BINARY: return "bin";
    default: return "";
  }
}

}  // namespace

void QRXFlatFileOutputCursor::setMaxDataFileSize(int64_t bytes) { gMaxFileSize = bytes; }
int64_t QRXFlatFileOutputCursor::getMaxDataFileSize() { return gMaxFileSize; }

QRXFlatFileOutputCursor::QRXFlatFileOutputCursor(short& status, const char* parFileName,
                                                 std::istream* in, const char* name,
                                                 const char* dataFileName)
    : QRXOutputCursor(name, parFileName), mvWriteBuffer(kWriteBufferSize) {
  status = 0;
  // A given name wins and nothing is read from the stream; otherwise the name is the next line of
  // the stream, which must then be present.
  if (dataFileName != nullptr) {
    mvFirstDataFileName = qrxNewStr(dataFileName);
    return;
  }
  char* line = nullptr;
  if (in == nullptr || QRXBuffer::getLine(*in, line, 1, 1) != 0) {
    delete[] line;
    status = QRX_SEV_ERROR;
    return;
  }
  mvFirstDataFileName = line;
}

QRXFlatFileOutputCursor::~QRXFlatFileOutputCursor() {
  // A cursor destroyed without close2 has its file closed but gets no parameter file. The close
  // must come before mvWriteBuffer is destroyed, because the stream writes through it.
  if (mvFile != nullptr) std::fclose(mvFile);
  delete[] mvFirstDataFileName;
  releaseNames();
}

void QRXFlatFileOutputCursor::releaseNames() {
  if (mvDataFileNames == nullptr) return;
  for (int32_t i = 0; i < mvDataFileNames->size(); ++i) delete[] (*mvDataFileNames)[i];
  delete mvDataFileNames;
  mvDataFileNames = nullptr;
}

const char* QRXFlatFileOutputCursor::getDataFileName(int32_t i) const {
  return mvDataFileNames != nullptr ? (*mvDataFileNames)[i] : nullptr;
}

short QRXFlatFileOutputCursor::initRecord(const QRXArray<QRXField*>* fields) {
  setFieldList(fields);
  if (mvNbFields == 0) return fail(kMsgNoFields, "0");
  return 0;
}

// Any failure raises error 2000 and the error state. raiseFileError adds the file layer's own
// message before that: open2 asks for it, the change of file in putRecord2 does not.
short QRXFlatFileOutputCursor::createDataFile(const char* fileName, int raiseFileError) {
  // Bytes, not text: the CRLF of each record is written as it is counted.
  mvFile = QRXUFile::fopenFixRec(fileName, "wb", mvRecordSize, mvRecordsAnnounced);
  if (mvFile == nullptr) {
    mvState = QRX_ST_ERROR;
    if (raiseFileError) {
      QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, QRXUError::errorId(), QRXUError::errorArg1(),
                        QRXUError::errorArg2(), QRXUError::errorArg3(), QRXUError::errorArg4());
    }
    return fail(kMsgCannotCreate, fileName);
  }
  // One buffer serves all data files in turn, since putRecord2 closes the old file before it
  // creates the next.
  std::setvbuf(mvFile, mvWriteBuffer.data(), _IOFBF, mvWriteBuffer.size());
  mvBytesInFile = 0;
  return 0;
}

short QRXFlatFileOutputCursor::open2(int32_t n) {
  if (mvFields == nullptr || mvNbFields == 0 || mvFirstDataFileName == nullptr) {
    mvState = QRX_ST_CLOSED;
    return fail(kMsgNoFields, "0");
  }
  mvRecordsAnnounced = n;
  mvRecordsWritten = 0;
  int32_t widths = 0;
  for (int32_t i = 0; i < mvNbFields; ++i) widths += (*mvFields)[i]->getFieldWidth();
  // The record length counts the carriage return, the record size the line feed as well. Widths of
  // 8 and 12 give a length of 21 and a size of 22.
  mvRecordLength = widths + 1;
  mvRecordSize = mvRecordLength + 1;
  mvRecord.assign(static_cast<size_t>(mvRecordSize), ' ');
  // Names from an earlier run are dropped, so the numbering of further files starts again.
  releaseNames();
  mvDataFileNames = new QRXArray<char*>(nullptr, 2);
  mvDataFileNames->addAsLast(qrxNewStr(mvFirstDataFileName));
  // Set before the file is created, because createDataFile changes it to the error state when it
  // fails.
  mvState = QRX_ST_OPEN;
  return createDataFile(mvFirstDataFileName, 1);
}

// A value that does not fit yields a warning status, but the record is still written in full
// length.
short QRXFlatFileOutputCursor::putRecord2() {
  if (mvState != QRX_ST_OPEN) return QRX_SEV_ERROR;
  short status = 0;
  char* const start = mvRecord.data();
  char* position = start;
  // The last two bytes of the buffer hold the line end.
  char* const fieldsEnd = start + mvRecordSize - 2;
  for (int32_t i = 0; i < mvNbFields; ++i) {
    const QRXField* field = (*mvFields)[i];
    const int32_t width = field->getFieldWidth();
    // The space runs to the end of the buffer, not of the field: the last field, 12 columns wide,
    // is offered 14 bytes. Whatever spills over the width is overwritten by the next field or the
    // line end.
    const uint32_t space = static_cast<uint32_t>(start + mvRecordSize - position);
    const int written = field->putValue(position, space, mvNumericC);
    int32_t placed = written;
    if (written < 0) {
      // Once the flag is set, further overflows show in the returned status alone, not in a
      // message for every record.
      if (!mvOverflowReported) {
        mvOverflowReported = 1;
        const QRXFieldDescr* descr = field->getFieldDescr();
        const char* value = field->getStringValue();
        QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, kMsgValueTooLong,
                          field->getName() != nullptr ? field->getName() : "",
                          std::to_string(descr != nullptr ? descr->fieldWidth() : 0).c_str(),
                          value != nullptr ? value : "", std::to_string(mvRecordsWritten).c_str());
      }
      status = QRX_SEV_WARNING;
      // putValue gave no length, so the text it left is measured, looking no further than the
      // space it had.
      placed = static_cast<int32_t>(strnlen(position, space));
    }
    // Every field keeps its columns, whatever it placed.
    if (placed > width) placed = width;
    // In a field of width 8, a text of 5 gets 3 blanks, which also remove what the previous record
    // left there; a text of 10 was cut to 8 above.
    if (placed < width) std::memset(position + placed, ' ', static_cast<size_t>(width - placed));
    position += width;
    if (position > fieldsEnd) position = fieldsEnd;
  }
  position[0] = '\r';
  position[1] = '\n';
  if (std::fwrite(start, 1, static_cast<size_t>(mvRecordSize), mvFile) !=
      static_cast<size_t>(mvRecordSize)) {
    mvState = QRX_ST_ERROR;
    return fail(kMsgCannotWrite, mvFirstDataFileName);
  }
  ++mvRecordsWritten;
  mvBytesInFile += mvRecordSize;
  // Changes file as soon as one more whole record would not fit. With a limit of 100 and records
  // of 22 bytes, 4 records make 88 and leave 12, so the next file is created now, even if no
  // record follows.
  if (getMaxDataFileSize() - mvBytesInFile >= mvRecordSize) return status;

  const char* current = mvDataFileNames->back();
  const int closed = std::fclose(mvFile);
  mvFile = nullptr;
  if (closed != 0) {
    mvState = QRX_ST_ERROR;
    return fail(kMsgCannotWrite, current);
  }
  // Built from the first name, not the current one, with the number of files so far: "out" is
  // followed by "out.1" and "out.2".
  const std::string next =
      std::string(mvFirstDataFileName) + "." + std::to_string(mvDataFileNames->size());
  mvDataFileNames->addAsLast(qrxNewStr(next.c_str()));
  if (createDataFile(next.c_str(), 0) < 0) return QRX_SEV_ERROR;
  return status;
}

// A failed close does not stop the parameter file from being written, but the answer is then an
// error whatever came of that file.
short QRXFlatFileOutputCursor::close2() {
  short status = 0;
  if (mvFile != nullptr) {
    const int closed = std::fclose(mvFile);
    mvFile = nullptr;
    if (closed != 0) {
      mvState = QRX_ST_ERROR;
      status = fail(kMsgCannotWrite, mvFirstDataFileName);
    }
  }
  if (status == 0) mvState = QRX_ST_CLOSED;
  // A cursor that never opened a data file has nothing to describe.
  if (mvParFileName == nullptr || mvDataFileNames == nullptr) return status;
  const short parStatus = writeOutParFile();
  return status < 0 ? QRX_SEV_ERROR : parStatus;
}

// Columns count from one and include both ends, as the data cursor expects them. With widths 8, 12
// and 5, field 1 lies in columns 9 to 20.
void QRXFlatFileOutputCursor::fieldColumns(int32_t i, int32_t& first, int32_t& last) const {
  first = 1;
  for (int32_t k = 0; k < i; ++k) first += (*mvFields)[k]->getFieldWidth();
  last = first + (*mvFields)[i]->getFieldWidth() - 1;
}

short QRXFlatFileOutputCursor::writeOutParFile() {
  // Binary mode keeps the position taken by tellp equal to the byte offset that is written into
  // the first line.
  std::fstream io(mvParFileName, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
  if (!io) return fail(kMsgParFileFailed, mvParFileName);
  io << std::string(kOffsetPlaceholder, ' ') << '\n';
  io << (mvName != nullptr ? mvName : "") << '\n';
  io << 0 << '\n';
  io << getNbDataFiles() << '\n';
  for (int32_t i = 0; i < getNbDataFiles(); ++i) io << getDataFileName(i) << '\n';
  io << mvRecordSize << '\n';
  io << mvNbFields << '\n';
  for (int32_t i = 0; i < mvNbFields; ++i) {
    const QRXField* field = (*mvFields)[i];
    io << (field->getName() != nullptr ? field->getName() : "") << '\n';
    writeFieldMnbFormat(*field, io);
    int32_t first = 0;
    int32_t last = 0;
    fieldColumns(i, first, last);
    io << "2 " << first << ' ' << last << '\n';
  }
  // The reader finds the "datatype" section at the offset written first.
  const std::streampos sectionStart = io.tellp();
  io.seekp(0);
  // Overwrites the first of the 39 blanks and leaves the line's length alone: an offset of 512 is
  // followed by 36 blanks. The position must then return to the section start, or the section
  // would overwrite the head.
  io << static_cast<int64_t>(sectionStart);
  io.seekp(sectionStart);
  if (!io) return fail(kMsgParFileFailed, mvParFileName);
  // Field flag 1: no name-mapping lines, which the data-source parameter
  // text has no keyword for; the file must read back.
  const short status = writeOutParFile2(io, 0, -1, 0, 1);
  io.close();
  // Closing flushes the last characters, so a failed write may show only here. It is reported only
  // if no error was raised before.
  if (status == 0 && io.fail()) return fail(kMsgParFileFailed, mvParFileName);
  return status;
}

// With inFile set, the text describes data standing in the same file: it adds the number of lines
// to skip and the record limit, names the first file "this file" and declares line mode.
short QRXFlatFileOutputCursor::writeOutParFile2(std::iostream& io, int inFile, int32_t maxRecords,
                                                int64_t lineBase, int fieldFlag) {
  io << "datatype ORVEXFILE\n";
  std::streampos linePlaceholder = -1;
  if (inFile) {
    io << "file-offset ";
    linePlaceholder = io.tellp();
    io << std::string(kLinePlaceholder, ' ') << '\n';
    io << "max-nb-records " << maxRecords << '\n';
  }
  io << "datafiles " << getNbDataFiles() << '\n';
  for (int32_t i = 0; i < getNbDataFiles(); ++i)
    io << (inFile && i == 0 ? "this file" : getDataFileName(i)) << '\n';
  // The size includes the CRLF, because in record mode nothing separates the records for the
  // reader. The field columns end before these two bytes, so they never reach a value.
  io << (inFile ? "recllen " : "reclen ") << mvRecordSize << '\n';
  io << "datafields " << mvNbFields << '\n';
  for (int32_t i = 0; i < mvNbFields; ++i) {
    const QRXField* field = (*mvFields)[i];
    int32_t first = 0;
    int32_t last = 0;
    fieldColumns(i, first, last);
    io << (field->getName() != nullptr ? field->getName() : "") << '\n';
    io << typeKeyword(field->getFieldType()) << ' '
       << (field->getCardinality() == QRX_CARD_MULTIPLE ? "multiple" : "single") << " 1 " << first
       << ' ' << last;
    writeFieldParFormat(*field, io, fieldFlag);
  }
  // The number of lines is known only when the whole text is written, so it goes into the blanks
  // left earlier. If tellpLine gives 40 and lineBase is 5, 35 is written, and the position returns
  // to the end for whatever follows.
  if (inFile && io) {
    io.flush();
    const std::streampos end = io.tellp();
    const int64_t lines = QRXUFile::tellpLine(io) - lineBase;
    io.seekp(linePlaceholder);
    io << lines;
    io.seekp(end);
  }
  // Stream errors persist, so this one test covers all the writes above.
  if (!io) return fail(kMsgParFileFailed, getParFileName());
  return 0;
}
