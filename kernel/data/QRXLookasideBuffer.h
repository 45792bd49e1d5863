// QRXLookasideBuffer: a filter for kernels that pass over the same data many
// times. During the first pass it copies chosen fields of every record into
// a binary work file (the input buffer); every later pass loads those fields
// from the work file instead of reading the wrapped source. A second work
// file (the updatable buffer) keeps values the kernel computes per record
// (its current cluster, say) and rewrites in place in every pass.
//
// Calling order: construct over the source; choose the input buffer fields
// and, when needed, the updatable buffer fields; open; read the first pass
// (filling), calling writeRecordToUpdatableBuffer after each record; rewind;
// every later pass replays; close. The number of records is settled by the
// end of the first pass and bounds every later pass.
//
// A work file record holds every numeric field as an 8-byte double
// (QRX_MISSING_REAL for a value that is not valid) and then every
// categorical field as its 32-bit stable index. Work files are made with
// mkstemp ("LB" prefix) in the work directory, or in the temporary
// directory when none is given; they are removed when the buffer is
// released and, failing that, when the process ends.
//
// Ownership: the field objects stay the caller's (the buffer keeps its own
// lists of them); the work directory text is kept, not copied, and must
// outlive the buffer. The wrapped source as for QRXInputFilter; the
// destructor does not close it.
//
// Thread safety: one thread at a time; the work files are private to it.
#ifndef QRX_LOOKASIDE_BUFFER_H
#define QRX_LOOKASIDE_BUFFER_H

#include <cstdint>
#include <cstdio>

#include "QRXArray.h"
#include "QRXInputFilter.h"
#include "qrxexport.h"

class QRXCategoricalField;
class QRXNumericField;

class QRX_EXPORT QRXLookasideBuffer : public QRXInputFilter {
 public:
  // Which of the two buffers (LABbuffertype).
  enum LABbuffertype : int32_t { QRX_LAB_INPUT = 0, QRX_LAB_UPDATABLE = 1 };

  // The states of a buffer.
  enum LABstate : int32_t {
    QRX_LAB_UNUSED = 0,
    QRX_LAB_CHOSEN = 1,    // fields chosen; the file waits for the record count
    QRX_LAB_CREATED = 2,   // work file created, no pass started
    QRX_LAB_FILLING = 3,   // records are appended as they pass
    QRX_LAB_REPLAYING = 5  // records are read from the work file
  };

  // Error codes kept in the low byte of the flags.
  enum LABerror : uint32_t {
    QRX_LAB_ERR_NONE = 0,
    QRX_LAB_ERR_CHOSEN_TWICE = 1,
    QRX_LAB_ERR_NOT_CREATED = 4,
    QRX_LAB_ERR_READ = 5,
    QRX_LAB_ERR_WRITE = 6,
    QRX_LAB_ERR_POSITION = 7,
    QRX_LAB_ERR_COUNT = 8
  };

  // The work directory may be null or empty (the temporary directory).
  QRXLookasideBuffer(QRXDataInput* input, const char* workDirectory);
  ~QRXLookasideBuffer() override;

  short open() override;
  // The number of records once it is known, else the wrapped source's.
  int32_t getInputSize() override;
  int getNextRecord() override;
  int skipRecord(int32_t n) override;
  QRX_State getState() const override;
  short rewind() override;
  void close() override;
  int32_t getRecordNumber() const override;
  // 1: records can be buffered.
  virtual int isLookasideBuffer() const;

  // Chooses the fields of the input buffer (null lists count as empty; the
  // two numeric lists are joined in that order). 0, 1 after a warning, -2
  // (fields already chosen: 2333; work file not made: 2338).
  short setInputBufferFields(const QRXArray<QRXNumericField*>* numeric,
                             const QRXArray<QRXCategoricalField*>* categorical);
  short setInputBufferFields(const QRXArray<QRXNumericField*>* numeric,
                             const QRXArray<QRXNumericField*>* moreNumeric,
                             const QRXArray<QRXCategoricalField*>* categorical);
  // The same for the updatable buffer (2334 when chosen twice).
  short setUpdatableBufferFields(const QRXArray<QRXNumericField*>* numeric,
                                 const QRXArray<QRXCategoricalField*>* categorical);
  // Stores the updatable fields' current values for the current record:
  // appended while filling, rewritten in place while replaying. 0, or -2.
  short writeRecordToUpdatableBuffer();
  // Releases the updatable buffer and its work file.
  void closeUpdatableBuffer();
  // 1: warns about buffers that are not ready or that joined a pass late;
  // any other value releases both buffers, so that the wrapped source is
  // read directly from then on. Answers 0.
  short useBuffer(int use);

 private:
  struct LABdata {
    char* fileName = nullptr;
    std::FILE* file = nullptr;
    QRXArray<QRXNumericField*>* numeric = nullptr;
    QRXArray<QRXCategoricalField*>* categorical = nullptr;
    int32_t nbNumeric = 0;
    int32_t nbCategorical = 0;
    int64_t recordsRead = 0;
    int64_t recordsWritten = 0;
    int32_t recordSize = 0;
    int64_t dataSize = 0;
    int32_t state = QRX_LAB_UNUSED;
    unsigned char* record = nullptr;  // this buffer's part of the record memory
  };

  short chooseFields(LABbuffertype which, const QRXArray<QRXNumericField*>* numeric,
                     const QRXArray<QRXNumericField*>* moreNumeric,
                     const QRXArray<QRXCategoricalField*>* categorical);
  // Record size, record memory and work file of a buffer in state 1; 0, 1
  // after a warning, -2 when the file cannot be made.
  short prepareWorkFile(LABbuffertype which);
  void layoutRecordMemory();
  // The pass boundary of open and rewind. 0 or -2.
  short rewindBufferFiles();
  // 1 when the next record was loaded; 0 at the end or after an error.
  int readBufferRecord(LABbuffertype which);
  // 0 or -2.
  short writeBufferRecord(LABbuffertype which);
  // 1 when the file moved forward by n records.
  int moveForward(LABdata& buffer, int64_t n);
  void releaseBuffer(LABdata& buffer);
  // Sets the error code (the low byte of the flags) and raises the error.
  short fail(uint32_t code, int32_t number, const char* a1 = nullptr, const char* a2 = nullptr);
  short warn(int32_t number, short severity, const char* a1 = nullptr);
  int recordNumberReachedExpected() const;

  LABdata& buffer(LABbuffertype which) { return which == QRX_LAB_INPUT ? mvInputBuffer : mvUpdBuffer; }

  uint32_t mvFlags = 0;
  LABdata mvInputBuffer;
  LABdata mvUpdBuffer;
  const char* mvWorkDirectory;
  unsigned char* mvRecordMemory = nullptr;
  int32_t mvRecordMemorySize = 0;
  int32_t mvExpectedRecords = -2;
  int32_t mvRecordNumber = 0;
  int mvUpdated = 0;
};

#endif
