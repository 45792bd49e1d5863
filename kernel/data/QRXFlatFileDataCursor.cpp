/*
 * Turns a parameter text into a set of fields and then feeds them from data files, one record at a
 * time. The constructor parses the text and pairs each field with a descriptor of its column
 * ranges; open2 opens all the files and makes the first one current. getNextRecord2 lets
 * readRecord fill mvRecord, and loadFields then carries that buffer through the descriptors into
 * the fields, while nextFile moves on when a file ends. A null mvCurrentHandle tells the reading
 * and skipping methods that nothing is left. The pipe source shares the parsing but answers every
 * open, read and skip with an error state.
 */
#include "QRXFlatFileDataCursor.h"

#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <memory>
#include <string>

#include "QRXBuffer.h"
#include "QRXCategoricalField.h"
#include "QRXFieldParText.h"
#include "QRXMatrixDataCursor.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXString.h"
#include "QRXUFile.h"

namespace {

const int32_t kMsgCannotOpen = 2000;
const int32_t kMsgNoDataFiles = 2004;
const int32_t kMsgCannotSize = 2036;
const int32_t kMsgBadRecordLength = 2037;
const int32_t kMsgFileError = 2048;
const int32_t kMsgTooFewLines = 2088;
const int32_t kMsgPartialRecord = 2212;

// Size of the stdio buffer that open2 gives to each file of a QRX_CT_SIZED cursor; for the other
// types it leaves the stream's own buffering alone.
const size_t kReadBufferSize = 65536;
// Initial capacity of the name list; it grows when a text names more files.
const int32_t kNameListCapacity = 16;

short fail(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr) {
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, a1, a2);
}

std::string decimal(int64_t n) { return std::to_string(n); }

// The next token as a whole number, as the tokenizer reads keywords.
int readCount(std::istream& in, int32_t& n) { return qrxpartext::readInteger(in, n); }

}  // namespace

// --- QRXFlatFileFieldDescr ---------------------------------------------------------

QRXFlatFileFieldDescr::QRXFlatFileFieldDescr(const QRXArray<int32_t>& starts,
                                             const QRXArray<int32_t>& lengths)
    : mvStarts(nullptr), mvLengths(nullptr), mvOffsets(nullptr), mvValue(nullptr) {
  // Held here until all are made: a constructor that throws runs no destructor.
  std::unique_ptr<QRXArray<int32_t>> ownStarts(new QRXArray<int32_t>(0, starts.size()));
  std::unique_ptr<QRXArray<int32_t>> ownLengths(new QRXArray<int32_t>(0, starts.size()));
  std::unique_ptr<QRXArray<int32_t>> ownOffsets(new QRXArray<int32_t>(0, starts.size() + 1));
  // The running total is also the offset of the next range in the value text. Ranges of lengths 3
  // and 5 give the offsets 0 and 3, and the extra entry added after the loop is the total, 8.
  int32_t total = 0;
  for (int32_t i = 0; i < starts.size(); ++i) {
    // readValue adds the start to the record pointer and casts the length to size_t, so negative
    // numbers must be gone before they are stored.
    const int32_t start = std::max(0, starts[i]);
    const int32_t length = std::max(0, lengths[i]);
    ownStarts->addAsLast(start);
    ownLengths->addAsLast(length);
    ownOffsets->addAsLast(total);
    total += length;
  }
  ownOffsets->addAsLast(total);
  std::unique_ptr<char[]> value(new char[static_cast<size_t>(total) + 1]);
  std::memset(value.get(), ' ', static_cast<size_t>(total));
  value[static_cast<size_t>(total)] = '\0';
  setFieldWidth(total);
  // setFieldWidth has already run, so nothing from here on can throw and the holders may give up
  // their arrays.
  mvStarts = ownStarts.release();
  mvLengths = ownLengths.release();
  mvOffsets = ownOffsets.release();
  mvValue = value.release();
}

QRXFlatFileFieldDescr::~QRXFlatFileFieldDescr() {
  delete mvStarts;
  delete mvLengths;
  delete mvOffsets;
  delete[] mvValue;
}

// Rewrites the whole value text on each call, because loadFields trims it in place after the
// previous record. The record must have recordLength readable characters.
void QRXFlatFileFieldDescr::readValue(const char* record, int32_t recordLength) {
  for (int32_t i = 0; i < mvStarts->size(); ++i) {
    char* target = mvValue + (*mvOffsets)[i];
    const int32_t start = (*mvStarts)[i];
    const int32_t length = (*mvLengths)[i];
    // A range reaching past the record reads blanks there.
    const int32_t inside = std::max(0, std::min(length, recordLength - start));
    // With a record length of 10, a range at start 8 of length 5 copies 2 characters and blanks 3.
    // At start 12 the difference is negative, inside becomes 0 and the whole range is blank.
    if (inside > 0) std::memcpy(target, record + start, static_cast<size_t>(inside));
    if (inside < length) std::memset(target + inside, ' ', static_cast<size_t>(length - inside));
  }
  mvValue[mvFieldWidth] = '\0';
}

// --- QRXFilePipeDataCursor --------------------------------------------------------

QRXFilePipeDataCursor::QRXFilePipeDataCursor(const char* name, QRX_CursorType type)
    : QRXDataSourceInput(name),
      mvDataFileNames(nullptr),
      mvOwnFields(nullptr, 8),
      mvDescriptors(nullptr, 8) {
  // Made once the lists exist: a constructor that throws runs no destructor.
  mvDataFileNames = new QRXArray<char*>(nullptr, 2);
  mvCursorType = type;
}

QRXFilePipeDataCursor::~QRXFilePipeDataCursor() {
  // The streams of a sized cursor use mvReadBuffers, so they have to be closed here, before the
  // members are destroyed.
  closeFiles();
  for (int32_t i = 0; i < mvOwnFields.size(); ++i) delete mvOwnFields[i];
  for (int32_t i = 0; i < mvDataFileNames->size(); ++i) delete[] (*mvDataFileNames)[i];
  delete mvDataFileNames;
}

void QRXFilePipeDataCursor::adoptComputedField(QRXField* field) {
  if (field == nullptr) return;
  // Owned first (a field that cannot be kept is deleted); the other lists
  // lend it.
  std::unique_ptr<QRXField> owned(field);
  mvOwnFields.addAsLast(field);
  owned.release();
  // The null entry keeps mvDescriptors in step with mvOwnFields, index by index, and marks the
  // field as computed for loadFields.
  mvDescriptors.addAsLast(nullptr);
  addComputedField(field);
}

// Can be called repeatedly, as the list is left empty. mvCurrentHandle merely borrows one of the
// closed handles, so it is cleared with them.
void QRXFilePipeDataCursor::closeFiles() {
  for (std::FILE*& file : mvFiles) {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
  }
  mvFiles.clear();
  mvCurrentHandle = nullptr;
}

// Consumes the stream strictly in the order of the text, so the order of the reads is the grammar.
// When it fails part way, the fields already listed stay there and are freed by the destructor.
short QRXFilePipeDataCursor::readCommonParameters(std::istream& in, const char* name) {
  (void)name;
  if (QRXBuffer::checkOptionalToken(in, "recllen")) {
    mvLineMode = 1;
  } else if (!QRXBuffer::checkToken(in, "reclen", QRX_SEV_ERROR)) {
    return QRX_SEV_ERROR;
  }
  if (!readCount(in, mvRecordLength)) return QRX_SEV_ERROR;
  if (mvRecordLength <= 0) return fail(kMsgBadRecordLength, decimal(mvRecordLength).c_str());
  // The two bytes behind the record leave room for the carriage return of a CRLF line and a
  // terminating zero: a length of 80 gives 82 bytes.
  mvRecord.assign(static_cast<size_t>(mvRecordLength) + 2, ' ');
  mvRecord[static_cast<size_t>(mvRecordLength)] = '\0';

  int32_t nbFields = 0;
  if (!QRXBuffer::checkToken(in, "datafields", QRX_SEV_ERROR) || !readCount(in, nbFields))
    return QRX_SEV_ERROR;
  for (int32_t f = 0; f < nbFields; ++f) {
    std::string fieldName;
    QRX_FieldType type = QRX_FT_UNKNOWN;
    QRX_Cardinality cardinality = QRX_CARD_SINGLE;
    if (qrxpartext::readFieldHeader(in, fieldName, type, cardinality) < 0) return QRX_SEV_ERROR;
    int32_t nbRanges = 0;
    if (!readCount(in, nbRanges)) return QRX_SEV_ERROR;
    // The count from the text sets just a starting capacity between 2 and 16. The lists grow as
    // ranges are really read, so a huge count reserves no memory up front.
    QRXArray<int32_t> starts(0, std::max(2, std::min(nbRanges, kNameListCapacity)));
    QRXArray<int32_t> lengths(0, std::max(2, std::min(nbRanges, kNameListCapacity)));
    for (int32_t r = 0; r < nbRanges; ++r) {
      int32_t first = 0;
      int32_t last = 0;
      if (!readCount(in, first) || !readCount(in, last)) return QRX_SEV_ERROR;
      // The text gives the first and last column, counted from one and both included. Columns 5 to
      // 9 become start 4 and length 5.
      starts.addAsLast(first - 1);
      lengths.addAsLast(last - first + 1);
    }
    auto* descr = new QRXFlatFileFieldDescr(starts, lengths);
    short status = 0;
    QRXCategoricalField* categorical = nullptr;
    QRXNumericField* numeric = nullptr;
    std::unique_ptr<QRXField> owned;
    // One of the two typed pointers is set and later picks the typed list, while owned holds the
    // same object as a plain field. Every type other than categorical and binary is made numeric.
    if (type == QRX_FT_CATEGORICAL || type == QRX_FT_BINARY) {
      owned.reset(categorical = qrxNewCategoricalField(status, in, fieldName.c_str(), type, descr));
    } else {
      owned.reset(numeric = qrxNewNumericField(status, in, fieldName.c_str(), type, descr));
    }
    // Owned first, with its descriptor beside it; the other lists lend it.
    mvOwnFields.addAsLast(owned.get());
    QRXField* field = owned.release();
    mvDescriptors.addAsLast(descr);
    if (categorical != nullptr) {
      categorical->setStringValue(descr->valueBuffer(), 1);
      mvCategoricalFields->addAsLast(categorical);
    } else {
      mvNumericFields->addAsLast(numeric);
    }
    mvAllFields->addAsLast(field);
    // The status is examined only now, when the field is in the lists, so that a field which
    // reported an error is still freed with the cursor.
    if (status < 0) return status;
  }
  return 0;
}

// Walks mvOwnFields and mvDescriptors by the same index. Text that is no number does not fail the
// record: the field gets the conversion's result together with its valid flag.
void QRXFilePipeDataCursor::loadFields() {
  const char* record = mvRecord.data();
  const int cLocale = mvCursorType == QRX_CT_C_LOCALE;
  for (int32_t i = 0; i < mvOwnFields.size(); ++i) {
    QRXFlatFileFieldDescr* descr = mvDescriptors[i];
    if (descr == nullptr) continue;  // a computed field
    descr->readValue(record, mvRecordLength);
    char* text = descr->valueBuffer();
    QRXField* field = mvOwnFields[i];
    if (field->isNumeric()) {
      int valid = 0;
      const double value = cLocale ? qrxStringToRealC(text, valid) : qrxStringToReal(text, valid);
      static_cast<QRXNumericField*>(field)->setRealValue(value, valid);
    } else {
      // Column padding is not part of a categorical value: "AB" in a five-column range is set as
      // "AB". A value of blanks alone is set with flag 0.
      qrxRemoveTrailingBlanks(text);
      static_cast<QRXCategoricalField*>(field)->setStringValue(text,
                                                               qrxIsNullOrOnlyBlanks(text) ? 0 : 1);
    }
  }
}

// --- QRXFlatFileDataCursor --------------------------------------------------------

QRXFlatFileDataCursor::QRXFlatFileDataCursor(short& status, std::istream& in, const char* name,
                                             QRX_CursorType type, const char* dataFileName,
                                             int64_t lineOffset)
    : QRXFilePipeDataCursor(name, type) {
  mvBaseTableType = QRX_TT_FLAT_FILE;
  // Stands as the answer for each early return below, until readCommonParameters or the file count
  // check gives the real status.
  status = QRX_SEV_ERROR;
  int64_t skip = 0;
  if (QRXBuffer::checkOptionalToken(in, "file-offset") && !qrxpartext::readInteger64(in, skip))
    return;
  // With "file-offset 3" and a lineOffset of 10, 13 lines are skipped in each file.
  mvLinesToSkip = skip + lineOffset;
  if (QRXBuffer::checkOptionalToken(in, "max-nb-records")) {
    int32_t maximum = -1;
    if (!readCount(in, maximum)) return;
    setMaxNbRecords(maximum);
  }
  int32_t nbFiles = 0;
  if (!QRXBuffer::checkToken(in, "datafiles", QRX_SEV_ERROR) || !readCount(in, nbFiles)) return;
  if (nbFiles <= 0) {
    status = fail(kMsgNoDataFiles, decimal(nbFiles).c_str());
    return;
  }
  for (int32_t i = 0; i < nbFiles; ++i) {
    char* fileName = nullptr;
    if (QRXBuffer::getLine(in, fileName, 1, 1) != 0) {
      delete[] fileName;
      return;
    }
    std::unique_ptr<char[]> held(fileName);
    // The line is read even when dataFileName replaces it, since the stream must move past it to
    // reach the common parameters.
    if (dataFileName != nullptr) held.reset(qrxNewStr(dataFileName));
    mvDataFileNames->addAsLast(held.get());
    held.release();
  }
  status = readCommonParameters(in, name);
}

// The base destructor calls closeFiles again and then finds an empty list.
QRXFlatFileDataCursor::~QRXFlatFileDataCursor() { closeFiles(); }

// Counts lines from the file's current position, so the file must stand at its start: open2 calls
// this right after fopen, rewind2 right after std::rewind.
short QRXFlatFileDataCursor::skipLeadingLines(int32_t i) {
  if (mvLinesToSkip <= 0) return 0;
  if (QRXUFile::fseekLine(mvFiles[static_cast<size_t>(i)], mvLinesToSkip) < 0) {
    mvState = QRX_ST_ERROR;
    return fail(kMsgTooFewLines, getDataFileName(i), decimal(mvLinesToSkip).c_str());
  }
  return 0;
}

// Opens all files before the first record is read, so a missing later file is reported at once.
// After a failure mvCurrentHandle is still null, and the files opened so far stay in mvFiles until
// closeFiles runs.
short QRXFlatFileDataCursor::open2() {
  closeFiles();
  mvCurrentFile = 0;
  const int32_t nbFiles = getNbDataFiles();
  int64_t records = 0;
  if (mvCursorType == QRX_CT_SIZED) mvReadBuffers.resize(static_cast<size_t>(nbFiles));
  for (int32_t i = 0; i < nbFiles; ++i) {
    const char* fileName = getDataFileName(i);
    // Binary mode makes file offsets count bytes and leaves the carriage returns for readRecord to
    // drop.
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
      mvState = QRX_ST_ERROR;
      return fail(kMsgCannotOpen, fileName);
    }
    mvFiles.push_back(file);
    if (skipLeadingLines(i) < 0) return QRX_SEV_ERROR;
    if (mvCursorType != QRX_CT_SIZED) continue;
    std::vector<char>& buffer = mvReadBuffers[static_cast<size_t>(i)];
    buffer.resize(kReadBufferSize);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    // The records are those behind the leading lines.
    const off_t dataStart = ::ftello(file);
    if (dataStart < 0 || ::fseeko(file, 0, SEEK_END) != 0) {
      mvState = QRX_ST_ERROR;
      return fail(kMsgCannotSize, fileName);
    }
    const off_t end = ::ftello(file);
    // The jump to the end was only for measuring; without the way back to dataStart the first read
    // would find the end of the file.
    if (end < 0 || ::fseeko(file, dataStart, SEEK_SET) != 0) {
      mvState = QRX_ST_ERROR;
      return fail(kMsgCannotSize, fileName);
    }
    if (std::ferror(file)) {
      mvState = QRX_ST_ERROR;
      return fail(kMsgFileError, fileName);
    }
    // The division is done per file, because a record does not continue in the next file. In
    // record mode with length 100, files of 250 and 130 bytes count 2 + 1 = 3 records.
    records += static_cast<int64_t>(end - dataStart) / mvRecordLength;
  }
  if (mvCursorType == QRX_CT_SIZED) {
    // A negative mvMaxRecords sets no limit. The sum is kept in 64 bits and cut to INT32_MAX to
    // fit mvInputSize.
    if (mvMaxRecords >= 0 && mvMaxRecords < records) records = mvMaxRecords;
    mvInputSize = static_cast<int32_t>(std::min<int64_t>(records, INT32_MAX));
  }
  mvCurrentHandle = mvFiles.empty() ? nullptr : mvFiles[0];
  mvRecord[static_cast<size_t>(mvRecordLength)] = '\0';
  mvState = QRX_ST_OPEN;
  return 0;
}

// Leaves the finished file open, because rewind2 starts the same handles again instead of
// reopening them.
int QRXFlatFileDataCursor::nextFile() {
  ++mvCurrentFile;
  if (mvCurrentFile >= static_cast<int32_t>(mvFiles.size())) {
    mvCurrentHandle = nullptr;
    mvState = QRX_ST_END;
    return 0;
  }
  mvCurrentHandle = mvFiles[static_cast<size_t>(mvCurrentFile)];
  return 1;
}

int QRXFlatFileDataCursor::readRecord() {
  char* record = mvRecord.data();
  if (mvLineMode) {
    // One more character than the record length makes room for the
    // carriage return of a line written with CRLF.
    int32_t n = QRXUFile::fscanLine(mvCurrentHandle, record, mvRecordLength + 1);
    // For a record length of 10, up to 11 characters are asked for. If the eleventh is a carriage
    // return it is dropped and the line is accepted; if not, n stays 11 and the call ends in -1.
    if (n > 0 && record[n - 1] == '\r') record[--n] = '\0';
    if (n > 0 && n <= mvRecordLength) {
      // Columns a short line lacks read as blanks.
      std::memset(record + n, ' ', static_cast<size_t>(mvRecordLength - n));
      record[mvRecordLength] = '\0';
      return 1;
    }
    if (n == 0 && std::feof(mvCurrentHandle)) return 0;
    return -1;
  }
  const size_t want = static_cast<size_t>(mvRecordLength);
  const size_t got = std::fread(record, 1, want, mvCurrentHandle);
  // A full record that ends exactly at the end of the file is delivered normally; the next call
  // gets no bytes and reports the end.
  if (got == want) return 1;
  if (!std::feof(mvCurrentHandle)) return -1;
  // Leftover characters raise a warning and are dropped, so the next file begins with a fresh
  // record.
  if (got > 0) {
    QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, kMsgPartialRecord,
                      decimal(mvRecordLength).c_str());
  }
  return 0;
}

// Loops because a file may hold no record at all: an empty file between two others is passed over
// within the same call.
int QRXFlatFileDataCursor::getNextRecord2() {
  while (mvCurrentHandle != nullptr) {
    const int got = readRecord();
    if (got > 0) {
      loadFields();
      return 1;
    }
    if (got < 0) {
      mvState = QRX_ST_ERROR;
      return 0;
    }
    if (!nextFile()) return 0;
  }
  // Reached when the handle was already null on entry, as after the last file was used up.
  mvState = QRX_ST_END;
  return 0;
}

// Passes over records character by character without touching mvRecord or the fields. The endless
// loop runs once per file tried for the same record, so a record is counted only when it was
// really found.
int QRXFlatFileDataCursor::skipRecord2(int32_t n) {
  for (int32_t k = 0; k < n; ++k) {
    for (;;) {
      if (mvCurrentHandle == nullptr) {
        mvState = QRX_ST_END;
        return 0;
      }
      // A line-mode record is one line, whatever its length.
      int32_t passed = 0;
      int c = 0;
      while (passed < mvRecordLength || mvLineMode) {
        c = std::getc(mvCurrentHandle);
        if (c == EOF || (mvLineMode && c == '\n')) break;
        ++passed;
      }
      if (c != EOF) break;
      if (std::ferror(mvCurrentHandle)) {
        mvState = QRX_ST_ERROR;
        return 0;
      }
      // A last line without a line feed is a record, as it is for readRecord. In record mode
      // leftovers do not count: with length 100 and 30 bytes left, the skip goes on in the next
      // file.
      if (mvLineMode && passed > 0) break;
      if (!nextFile()) return 0;
    }
  }
  return 1;
}

// Rewinds all files, not just the current one, since reading may have gone through several, and
// skips the leading lines of each again.
short QRXFlatFileDataCursor::rewind2() {
  for (size_t i = 0; i < mvFiles.size(); ++i) {
    std::FILE* file = mvFiles[i];
    std::rewind(file);
    if (std::ferror(file)) {
      mvState = QRX_ST_ERROR;
      return fail(kMsgFileError, getDataFileName(static_cast<int32_t>(i)));
    }
    if (skipLeadingLines(static_cast<int32_t>(i)) < 0) return QRX_SEV_ERROR;
  }
  mvCurrentFile = 0;
  mvCurrentHandle = mvFiles.empty() ? nullptr : mvFiles[0];
  mvState = QRX_ST_OPEN;
  return 0;
}

void QRXFlatFileDataCursor::close2() { closeFiles(); }

// --- QRXPipeDataCursor ------------------------------------------------------------

QRXPipeDataCursor::QRXPipeDataCursor(short& status, std::istream& in, const char* name,
                                     QRX_CursorType type)
    : QRXFilePipeDataCursor(name, type) {
  mvBaseTableType = QRX_TT_PIPE;
  status = QRX_SEV_ERROR;
  if (!QRXBuffer::checkToken(in, "command", QRX_SEV_ERROR)) return;
  char* command = nullptr;
  if (QRXBuffer::getLine(in, command, 1, 1) != 0) {
    delete[] command;
    return;
  }
  // The command becomes entry 0 of the file name list, where getCommand looks for it and from
  // where the base destructor frees it.
  mvDataFileNames->addAsLast(command);
  status = readCommonParameters(in, name);
}

// The message carries an empty text when the constructor failed before it stored a command.
short QRXPipeDataCursor::open2() {
  closeFiles();
  mvState = QRX_ST_ERROR;
  const char* command = getCommand();
  return fail(kMsgCannotOpen, command != nullptr ? command : "");
}

int QRXPipeDataCursor::skipRecord2(int32_t) {
  mvState = QRX_ST_ERROR;
  return 0;
}

int QRXPipeDataCursor::getNextRecord2() {
  mvState = QRX_ST_ERROR;
  return 0;
}

short QRXPipeDataCursor::rewind2() {
  // The size is taken over before reopening, and it stays set although open2 then answers with its
  // error.
  mvInputSize = mvRecordNumber;
  close2();
  return open2();
}
