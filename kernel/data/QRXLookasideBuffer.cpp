/*
 * Copies chosen fields of each record into temporary files during one pass and feeds later passes
 * from those files. The input buffer replaces rereading the wrapped source; the updatable buffer
 * holds values the consumer stores itself and may rewrite while replaying. A buffer goes from
 * chosen to created (work file made), filling and replaying; rewindBufferFiles makes the last two
 * steps. Fields are therefore chosen first, then come open, a pass of getNextRecord with
 * writeRecordToUpdatableBuffer after each record, and rewind. Both buffers share
 * mvExpectedRecords, mvRecordNumber and one block of record memory.
 */
#include "QRXLookasideBuffer.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "QRXCategoricalField.h"
#include "QRXMsg.h"
#include "QRXNumberText.h"
#include "QRXNumericField.h"
#include "QRXUFile.h"

namespace {

const char kUseBufferPlace[] = "QRXLookasidebuffer::useBuffer()";

// Warning bits above the error byte of the flags.
const uint32_t kWarnUnknownSize = 0x100;
const uint32_t kWarnNoFields = 0x200;
const uint32_t kWarnRecordNumber = 0x400;
const uint32_t kWarnMoreRecords = 0x800;
const uint32_t kWarnNotReady = 0x1000;

const int32_t kNumericBytes = 8;
const int32_t kCategoricalBytes = 4;

std::string errorNumberText(int error) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(error));
  return text;
}

// Stops the record at an unknown (negative) expected number never: the
// comparison is unsigned on purpose.
bool below(int64_t count, int32_t expected) {
  // As unsigned, an expected -1 becomes 4294967295, so count 5 is still below it; an expected 0
  // has nothing below it.
  return static_cast<uint32_t>(count) < static_cast<uint32_t>(expected);
}

template <class T>
QRXArray<T>* copyList(const QRXArray<T>* first, const QRXArray<T>* second) {
  QRXArray<T>* list = new QRXArray<T>(nullptr, 2);
  if (first != nullptr) list->append(*first);
  if (second != nullptr) list->append(*second);
  return list;
}

// Opens the file that mkstemp made, without following a link planted in its
// place in the meantime.
std::FILE* openWorkFile(const char* name) {
  const int fd = ::open(name, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "w+b");
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

QRXLookasideBuffer::QRXLookasideBuffer(QRXDataInput* input, const char* workDirectory)
    : QRXInputFilter(input, nullptr), mvWorkDirectory(workDirectory) {}

QRXLookasideBuffer::~QRXLookasideBuffer() {
  releaseBuffer(mvInputBuffer);
  releaseBuffer(mvUpdBuffer);
  delete[] mvRecordMemory;
}

int QRXLookasideBuffer::isLookasideBuffer() const { return 1; }

// --- messages --------------------------------------------------------------------

short QRXLookasideBuffer::fail(uint32_t code, int32_t number, const char* a1, const char* a2) {
  // Only the low byte is replaced, so the warning bits survive and the latest error wins. No
  // method below clears that byte, so getState answers QRX_ST_ERROR from then on.
  mvFlags = (mvFlags & ~0xffu) | code;
  return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, number, a1, a2);
}

short QRXLookasideBuffer::warn(int32_t number, short severity, const char* a1) {
  // The severity goes to the message alone; the caller gets QRX_SEV_WARNING even for an
  // informational one.
  QRXMsg::exception(severity, QRX_DACC, number, a1);
  return QRX_SEV_WARNING;
}

// --- choosing the fields -----------------------------------------------------------

short QRXLookasideBuffer::setInputBufferFields(const QRXArray<QRXNumericField*>* numeric,
                                               const QRXArray<QRXCategoricalField*>* categorical) {
  return chooseFields(QRX_LAB_INPUT, numeric, nullptr, categorical);
}

short QRXLookasideBuffer::setInputBufferFields(const QRXArray<QRXNumericField*>* numeric,
                                               const QRXArray<QRXNumericField*>* moreNumeric,
                                               const QRXArray<QRXCategoricalField*>* categorical) {
  return chooseFields(QRX_LAB_INPUT, numeric, moreNumeric, categorical);
}

short QRXLookasideBuffer::setUpdatableBufferFields(
    const QRXArray<QRXNumericField*>* numeric, const QRXArray<QRXCategoricalField*>* categorical) {
  return chooseFields(QRX_LAB_UPDATABLE, numeric, nullptr, categorical);
}

short QRXLookasideBuffer::chooseFields(LABbuffertype which,
                                       const QRXArray<QRXNumericField*>* numeric,
                                       const QRXArray<QRXNumericField*>* moreNumeric,
                                       const QRXArray<QRXCategoricalField*>* categorical) {
  const bool input = which == QRX_LAB_INPUT;
  LABdata& b = buffer(which);
  // A buffer accepts one choice of fields; it must be released before it can be chosen again.
  if (b.state != QRX_LAB_UNUSED) return fail(QRX_LAB_ERR_CHOSEN_TWICE, input ? 2333 : 2334);

  b.numeric = copyList(numeric, moreNumeric);
  b.categorical = copyList<QRXCategoricalField*>(categorical, nullptr);
  b.nbNumeric = b.numeric->size();
  b.nbCategorical = b.categorical->size();
  b.state = QRX_LAB_CHOSEN;
  // A count already settled through the other buffer comes back unchanged; only -1 or -2 makes
  // getInputSize ask the wrapped source.
  mvExpectedRecords = getInputSize();

  short status = 0;
  if (mvExpectedRecords == -1) {
    // The work file waits for open, when the size may be known.
    mvFlags |= kWarnUnknownSize;
    status = warn(input ? 2336 : 2337, QRX_SEV_INFO);
  } else {
    status = prepareWorkFile(which);
    // The buffer is still in the chosen state here, so a later open tries again to make the work
    // file.
    if (status < 0) return status;
  }
  if (!input) {
    mvUpdated = 1;
    if (mvExpectedRecords >= 1 && mvExpectedRecords < mvInput->getRecordNumber()) {
      mvFlags |= kWarnRecordNumber;
      status = warn(2335, QRX_SEV_WARNING);
    }
  }
  return status;
}

short QRXLookasideBuffer::prepareWorkFile(LABbuffertype which) {
  LABdata& b = buffer(which);
  short status = 0;
  // Records have a fixed size, which lets skipping and rewriting find them by arithmetic: 3
  // numeric and 2 categorical fields take 3 * 8 + 2 * 4 = 32 bytes.
  b.recordSize = kNumericBytes * b.nbNumeric + kCategoricalBytes * b.nbCategorical;
  // An empty record is only a warning: the file is still made, and the read and write steps then
  // count records without touching it.
  if (b.recordSize == 0) {
    mvFlags |= kWarnNoFields;
    status = warn(2340, QRX_SEV_WARNING);
  }
  b.dataSize = static_cast<int64_t>(b.recordSize) * (mvExpectedRecords > 0 ? mvExpectedRecords : 0);
  layoutRecordMemory();

  const char* dir = mvWorkDirectory;
  if (dir == nullptr || *dir == '\0') {
    QRXMsg::exception(QRX_SEV_INFO, QRX_DACC, 2345);
    dir = nullptr;
  }
  b.fileName = QRXUFile::newTempDirFileName(dir, "LB");
  if (b.fileName != nullptr) {
    QRXUFile::atexitRemove(b.fileName);
    b.file = openWorkFile(b.fileName);
  }
  // Name and file are dropped together, so releaseBuffer finds nothing left to remove after a
  // failure.
  if (b.file == nullptr) {
    if (b.fileName != nullptr) {
      std::remove(b.fileName);
      delete[] b.fileName;
      b.fileName = nullptr;
    }
    return fail(QRX_LAB_ERR_NOT_CREATED, 2338);
  }
  b.state = QRX_LAB_CREATED;
  return status;
}

// Places the input record first and the updatable one right behind it: sizes 32 and 12 give a
// block of 44 bytes with the second record at offset 32. The block is scratch space that each read
// or write fills before using it, so losing its contents on a resize does no harm. Must run
// whenever a recordSize changes.
void QRXLookasideBuffer::layoutRecordMemory() {
  const int32_t size = mvInputBuffer.recordSize + mvUpdBuffer.recordSize;
  if (size != mvRecordMemorySize) {
    delete[] mvRecordMemory;
    mvRecordMemory = size > 0 ? new unsigned char[static_cast<size_t>(size)]() : nullptr;
    mvRecordMemorySize = size;
  }
  // Both pointers are set even when the total is unchanged, because the split between the two
  // records may have moved.
  mvInputBuffer.record = mvRecordMemory;
  mvUpdBuffer.record = mvRecordMemory == nullptr ? nullptr : mvRecordMemory + mvInputBuffer.recordSize;
}

// --- passes ------------------------------------------------------------------------

short QRXLookasideBuffer::open() {
  short status = mvInput->open();
  // The size was unknown when the fields were chosen; the opened source may know it now.
  if (mvExpectedRecords == -1) {
    mvExpectedRecords = mvInput->getInputSize();
    if (mvExpectedRecords == -1) QRXMsg::exception(QRX_SEV_INFO, QRX_DACC, 2336);
  }
  if (mvInputBuffer.state == QRX_LAB_CHOSEN && prepareWorkFile(QRX_LAB_INPUT) < 0) return QRX_SEV_ERROR;
  if (mvUpdBuffer.state == QRX_LAB_CHOSEN) {
    if (prepareWorkFile(QRX_LAB_UPDATABLE) < 0) return QRX_SEV_ERROR;
    mvUpdated = 1;
    const int32_t reached = mvInput->getRecordNumber();
    // A source standing inside its records, say at 40 of 100, draws the warning; 0 or exactly the
    // expected count does not.
    if (reached != 0 && reached != mvExpectedRecords) {
      mvFlags |= kWarnRecordNumber;
      QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2335);
    }
  }
  // Takes freshly created buffers into the filling state; without this call getNextRecord would
  // store nothing.
  if (rewindBufferFiles() < 0) return QRX_SEV_ERROR;
  return status;
}

// Ends the current pass for both buffers. A buffer needs two calls to get from created to
// replaying: the one from open starts the filling, the one after the pass starts the replay. The
// steps are ordered so that the counters are checked and used before they are reset.
short QRXLookasideBuffer::rewindBufferFiles() {
  LABdata& in = mvInputBuffer;
  LABdata& upd = mvUpdBuffer;
  // While filling, the updatable buffer must get exactly one record for each record passed,
  // skipped ones included; 100 passed and 99 written fails here before any state changes.
  if (upd.state == QRX_LAB_FILLING && upd.recordsWritten != mvRecordNumber)
    return fail(QRX_LAB_ERR_COUNT, 2352);

  if (upd.state == QRX_LAB_FILLING) {
    upd.state = QRX_LAB_REPLAYING;
    if (mvExpectedRecords == 0) mvExpectedRecords = static_cast<int32_t>(upd.recordsWritten);
  }
  if (in.state == QRX_LAB_FILLING) {
    in.state = QRX_LAB_REPLAYING;
    const int32_t written = static_cast<int32_t>(in.recordsWritten);
    // The replay stops at mvExpectedRecords, so it must match what the file holds. With 100
    // expected, 80 written lowers it to 80 and 120 written raises it to 120; a larger count would
    // end in a read error, a smaller one would lose records.
    if (mvExpectedRecords < 0) {
      mvExpectedRecords = written;
    } else if (written < mvExpectedRecords) {
      const std::string w = std::to_string(written), e = std::to_string(mvExpectedRecords);
      QRXMsg::exception(QRX_SEV_INFO, QRX_DACC, 2354, w.c_str(), e.c_str());
      mvExpectedRecords = written;
    } else if (written > mvExpectedRecords) {
      const std::string w = std::to_string(written), e = std::to_string(mvExpectedRecords);
      mvFlags |= kWarnMoreRecords;
      QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2353, w.c_str(), e.c_str());
      mvExpectedRecords = written;
    }
  }

  in.recordsRead = in.recordsWritten = 0;
  upd.recordsRead = upd.recordsWritten = 0;
  mvRecordNumber = 0;
  // -3 marks an empty input whose end was met; a new pass starts again from plain 0.
  if (mvExpectedRecords == -3) mvExpectedRecords = 0;

  short status = 0;
  for (LABbuffertype which : {QRX_LAB_INPUT, QRX_LAB_UPDATABLE}) {
    LABdata& b = buffer(which);
    if (b.state != QRX_LAB_REPLAYING) continue;
    // Besides going back to the first record, the seek is what allows a stream that was just
    // written to be read.
    if (::fseeko(b.file, 0, SEEK_SET) != 0) {
      const std::string error = errorNumberText(errno);
      status = fail(QRX_LAB_ERR_POSITION, which == QRX_LAB_INPUT ? 2350 : 2351, b.fileName,
                    error.c_str());
    }
  }
  if (upd.state == QRX_LAB_CREATED) {
    upd.state = QRX_LAB_FILLING;
    mvUpdated = 0;
  } else {
    mvUpdated = 1;
  }
  if (in.state == QRX_LAB_CREATED) in.state = QRX_LAB_FILLING;
  return status;
}

int QRXLookasideBuffer::getNextRecord() {
  // The updatable buffer is read first, so when it is at its end or fails, the input does not
  // advance. An answer of 0 covers both end and failure; after a failed buffer read or write
  // getState answers an error.
  if (mvUpdBuffer.state == QRX_LAB_REPLAYING) {
    if (!readBufferRecord(QRX_LAB_UPDATABLE)) return 0;
    mvUpdated = 0;
  }
  if (mvInputBuffer.state == QRX_LAB_REPLAYING) {
    if (!readBufferRecord(QRX_LAB_INPUT)) return 0;
  } else {
    if (!mvInput->getNextRecord()) return 0;
    if (mvInputBuffer.state == QRX_LAB_FILLING && writeBufferRecord(QRX_LAB_INPUT) < 0) return 0;
  }
  ++mvRecordNumber;
  return 1;
}

int QRXLookasideBuffer::readBufferRecord(LABbuffertype which) {
  LABdata& b = buffer(which);
  if (!below(mvRecordNumber, mvExpectedRecords)) {
    // With 0 expected, "all records read" would hold before the first attempt, so reaching the end
    // gets its own mark, which getState reports as the end.
    if (mvExpectedRecords == 0) mvExpectedRecords = -3;
    return 0;
  }
  if (b.recordSize > 0 &&
      std::fread(b.record, static_cast<size_t>(b.recordSize), 1, b.file) != 1) {
    // A file that is merely too short sets no stream error, so its message carries 0x0000 instead
    // of a stale errno.
    const std::string error = errorNumberText(std::ferror(b.file) ? errno : 0);
    fail(QRX_LAB_ERR_READ, which == QRX_LAB_INPUT ? 2346 : 2347, b.fileName, error.c_str());
    return 0;
  }
  // The order, numeric values and then categorical indexes, must match writeBufferRecord. The
  // values are copied with memcpy because a record may start unaligned: behind a 12-byte input
  // record the updatable doubles begin at offset 12.
  const unsigned char* p = b.record;
  for (int32_t i = 0; i < b.nbNumeric; ++i, p += kNumericBytes) {
    double value;
    std::memcpy(&value, p, sizeof value);
    (*b.numeric)[i]->setValueAndValidate(value);
  }
  for (int32_t i = 0; i < b.nbCategorical; ++i, p += kCategoricalBytes) {
    int32_t index;
    std::memcpy(&index, p, sizeof index);
    (*b.categorical)[i]->setValueByStableIndex(index);
  }
  ++b.recordsRead;
  return 1;
}

short QRXLookasideBuffer::writeBufferRecord(LABbuffertype which) {
  LABdata& b = buffer(which);
  unsigned char* p = b.record;
  for (int32_t i = 0; i < b.nbNumeric; ++i, p += kNumericBytes) {
    double value = QRX_MISSING_REAL;
    // Set again on a 0 answer, since getRealValue may have changed the variable; a missing value
    // thus has one fixed form in the file.
    if (!(*b.numeric)[i]->getRealValue(value)) value = QRX_MISSING_REAL;
    std::memcpy(p, &value, sizeof value);
  }
  for (int32_t i = 0; i < b.nbCategorical; ++i, p += kCategoricalBytes) {
    const int32_t index = (*b.categorical)[i]->getStableIndex();
    std::memcpy(p, &index, sizeof index);
  }
  if (b.recordSize > 0 &&
      std::fwrite(b.record, static_cast<size_t>(b.recordSize), 1, b.file) != 1) {
    const std::string error = errorNumberText(errno);
    return fail(QRX_LAB_ERR_WRITE, which == QRX_LAB_INPUT ? 2348 : 2349, b.fileName, error.c_str());
  }
  ++b.recordsWritten;
  return 0;
}

// Appends while filling; while replaying, overwrites the record read last, and in other states
// does nothing. Replayed records may be rewritten selectively, because the count check applies
// only to a filling buffer.
short QRXLookasideBuffer::writeRecordToUpdatableBuffer() {
  LABdata& b = mvUpdBuffer;
  if (b.state == QRX_LAB_FILLING) {
    const short status = writeBufferRecord(QRX_LAB_UPDATABLE);
    if (status < 0) return status;
    mvUpdated = 0;
    return 0;
  }
  if (b.state != QRX_LAB_REPLAYING) return 0;
  // Steps back over the record just read: with 12-byte records, position 36 after the third goes
  // back to 24, and the write ends at 36 again. Before the first read of a pass there is nothing
  // to step back over and the seek fails.
  if (b.recordSize > 0 && ::fseeko(b.file, -static_cast<off_t>(b.recordSize), SEEK_CUR) != 0) {
    const std::string error = errorNumberText(errno);
    return fail(QRX_LAB_ERR_WRITE, 2349, b.fileName, error.c_str());
  }
  const short status = writeBufferRecord(QRX_LAB_UPDATABLE);
  if (status < 0) return status;
  // The next read must see the rewritten record's successor.
  if (std::fflush(b.file) != 0) {
    const std::string error = errorNumberText(errno);
    return fail(QRX_LAB_ERR_WRITE, 2349, b.fileName, error.c_str());
  }
  mvUpdated = 1;
  return 0;
}

int QRXLookasideBuffer::recordNumberReachedExpected() const {
  return below(mvRecordNumber, mvExpectedRecords) ? 0 : 1;
}

// A seek beyond the end of a file succeeds, so the caller must limit n to the records left.
int QRXLookasideBuffer::moveForward(LABdata& b, int64_t n) {
  if (b.recordSize == 0 || n == 0) return 1;
  return ::fseeko(b.file, static_cast<off_t>(n * b.recordSize), SEEK_CUR) == 0 ? 1 : 0;
}

int QRXLookasideBuffer::skipRecord(int32_t n) {
  mvUpdated = 1;
  if (recordNumberReachedExpected()) {
    if (mvExpectedRecords == 0) mvExpectedRecords = -3;
    return 0;
  }
  int64_t count = n < 0 ? 0 : n;
  int answer = 1;
  bool inputClamped = false;
  LABdata& in = mvInputBuffer;
  LABdata& upd = mvUpdBuffer;
  if (in.state == QRX_LAB_REPLAYING) {
    const int64_t left = static_cast<int64_t>(mvExpectedRecords) - in.recordsRead;
    // With 100 expected and 95 read, a skip of 10 moves 5 and answers 0.
    if (count > left) {
      count = left;
      inputClamped = true;
      answer = 0;
    }
    if (!moveForward(in, count)) return 0;
    in.recordsRead += count;
  }
  if (upd.state == QRX_LAB_REPLAYING) {
    const int64_t left = static_cast<int64_t>(mvExpectedRecords) - upd.recordsRead;
    if (count > left) {
      // The input has already cut the count to its own remainder; if the updatable buffer has even
      // fewer left, the two are out of step.
      if (inputClamped) {
        fail(QRX_LAB_ERR_COUNT, 2352);
        return 0;
      }
      count = left;
      answer = 0;
    }
    if (!moveForward(upd, count)) return 0;
    upd.recordsRead += count;
  }

  int64_t passed = count;
  // Filling cannot jump ahead: each skipped record must be read and stored, or the replay would
  // lack it.
  if (in.state == QRX_LAB_FILLING) {
    passed = 0;
    while (passed < count) {
      if (!mvInput->getNextRecord() || writeBufferRecord(QRX_LAB_INPUT) < 0) {
        answer = 0;
        break;
      }
      ++passed;
    }
  } else if (in.state != QRX_LAB_REPLAYING && count > 0) {
    // Without an input buffer the records come from the wrapped source,
    // which must pass over them too.
    const int32_t before = mvInput->getRecordNumber();
    if (!mvInput->skipRecord(static_cast<int32_t>(count))) {
      // After a failed skip the source's record number tells how far it got: from 90 to 97 with 10
      // wanted counts 7.
      const int64_t moved = static_cast<int64_t>(mvInput->getRecordNumber()) - before;
      passed = moved < 0 ? 0 : (moved < count ? moved : count);
      answer = 0;
    }
  }
  mvRecordNumber = static_cast<int32_t>(mvRecordNumber + passed);
  return answer;
}

short QRXLookasideBuffer::rewind() {
  LABdata& in = mvInputBuffer;
  const bool wasFilling = in.state == QRX_LAB_FILLING;
  // Reading 30 of 100 records and rewinding stores the other 70 here. This has to precede
  // rewindBufferFiles, which ends the filling, and leaves mvRecordNumber alone, so the updatable
  // buffer's count check still compares with the records handed out.
  if (wasFilling && mvInput->getState() == QRX_ST_OPEN) {
    // Later passes must see every record, not only those read so far.
    while (mvInput->getNextRecord()) {
      if (writeBufferRecord(QRX_LAB_INPUT) < 0) return QRX_SEV_ERROR;
    }
  }
  if (rewindBufferFiles() < 0) return QRX_SEV_ERROR;
  if (in.state != QRX_LAB_UNUSED) {
    // Once the input buffer replays, further rewinds leave the source untouched.
    if (wasFilling) mvInput->rewind();
    return 0;
  }
  return mvInput->rewind();
}

QRX_State QRXLookasideBuffer::getState() const {
  if ((mvFlags & 0xffu) != 0) return QRX_ST_ERROR;
  if (mvInputBuffer.state == QRX_LAB_REPLAYING) {
    if (mvExpectedRecords == -3) return QRX_ST_END;
    // The end shows as soon as the last record has been read, not at the next attempt.
    if (mvExpectedRecords != 0 && mvInputBuffer.recordsRead == mvExpectedRecords) return QRX_ST_END;
    return QRX_ST_OPEN;
  }
  return mvInput->getState();
}

int32_t QRXLookasideBuffer::getInputSize() {
  // An empty input (-3) has no records.
  if (mvExpectedRecords == -3) return 0;
  if (mvExpectedRecords != -1 && mvExpectedRecords != -2) return mvExpectedRecords;
  return mvInput->getInputSize();
}

int32_t QRXLookasideBuffer::getRecordNumber() const {
  // During a replay the source stands still, so only the buffer's own count moves.
  return mvInputBuffer.state == QRX_LAB_REPLAYING ? mvRecordNumber : mvInput->getRecordNumber();
}

void QRXLookasideBuffer::close() {
  // The chosen fields go with the buffers; buffering after a close needs them to be chosen again.
  releaseBuffer(mvInputBuffer);
  releaseBuffer(mvUpdBuffer);
  mvInput->close();
}

void QRXLookasideBuffer::closeUpdatableBuffer() { releaseBuffer(mvUpdBuffer); }

void QRXLookasideBuffer::releaseBuffer(LABdata& b) {
  if (b.file != nullptr) std::fclose(b.file);
  if (b.fileName != nullptr) std::remove(b.fileName);
  delete[] b.fileName;
  delete b.numeric;
  delete b.categorical;
  // close, useBuffer and the destructor may each release the same buffer, so a default LABdata
  // must hold null pointers and a zero recordSize. The reset comes before the new layout, which
  // reads recordSize and moves the other buffer's record.
  b = LABdata();
  layoutRecordMemory();
}

// Anything but 1 drops both buffers with their files and chosen fields. 1 changes no buffer and
// only warns, of a pass already under way or of a buffer not yet opened; the answer is 0 either
// way.
short QRXLookasideBuffer::useBuffer(int use) {
  if (use != 1) {
    releaseBuffer(mvInputBuffer);
    releaseBuffer(mvUpdBuffer);
    return 0;
  }
  for (LABbuffertype which : {QRX_LAB_INPUT, QRX_LAB_UPDATABLE}) {
    const LABdata& b = buffer(which);
    if ((b.state == QRX_LAB_FILLING || b.state == QRX_LAB_REPLAYING) && mvRecordNumber > 0) {
      mvFlags |= kWarnRecordNumber;
      QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, 2335);
    } else if (b.state == QRX_LAB_CHOSEN || b.state == QRX_LAB_CREATED) {
      mvFlags |= kWarnNotReady;
      QRXMsg::exception(QRX_SEV_WARNING, QRX_DACC, which == QRX_LAB_INPUT ? 2343 : 2344,
                        kUseBufferPlace);
    }
  }
  return 0;
}
