// Sampling of records: QRXSampleFilter holds the sampling rule and decides
// record by record; QRXInSampleFilter is the input filter that applies it to
// a wrapped record source.
//
// Modes (records counted from 1): every n-th record; the first take of every
// block of take + skip; the first n; the last n; a range; the first m and
// then the last n of the rest; each record with probability p percent; one
// record in about every n at random gaps; a uniform random sample of exactly
// n. The complement flag delivers the records outside the sample instead;
// the get-all flag delivers every record and isInSample tells whether it is
// in the sample. The last-n and random-size modes keep records in a record
// buffer and deliver them at the end of the input.
//
// Random modes draw from the filter's own 15-bit generator (a linear
// congruential generator, multiplier 214013, increment 2531011, bits 16 to
// 30 of the state), seeded at every open and rewind with the filter's seed,
// so every pass draws the same sample, however many filters are alive. The
// seed is the time of the mode setter unless setRandomReproducible gave one.
//
// QRXInSampleFilter also splits its input into alternating in-sample and
// out-of-sample blocks (setSampleSplit).
//
// Ownership: the filter owns its record buffer and the field list behind
// it; the fields are the wrapped source's. The temporary space directory is
// the caller's text.
//
// Thread safety: one thread at a time.
#ifndef QRX_SAMPLE_FILTER_H
#define QRX_SAMPLE_FILTER_H

#include <cstdint>
#include <memory>

#include "QRXArray.h"
#include "QRXInputFilter.h"
#include "qrxexport.h"

class QRXField;
class QRXRecBufCursor;
class QRXRecordBuffer;
class QRXRecordBufferFIFO;

class QRX_EXPORT QRXSampleFilter {
 public:
  enum SampleMode : int32_t {
    QRX_SAMPLE_EVERY_NTH = 0,
    QRX_SAMPLE_ALTERNATE = 1,
    QRX_SAMPLE_FIRST_N = 2,
    QRX_SAMPLE_LAST_N = 3,
    QRX_SAMPLE_RANGE = 4,
    QRX_SAMPLE_FIRST_M_LAST_N = 5,
    QRX_SAMPLE_PERCENT = 6,
    QRX_SAMPLE_RANDOM_NTH = 8,
    QRX_SAMPLE_RANDOM_SIZE = 9
  };
  enum SelectCode : int32_t {
    QRX_SELECT_NONE = 0,       // no rule applies
    QRX_SELECT_DELIVER = 1,    // delivered now
    QRX_SELECT_REJECT = 2,     // not delivered
    QRX_SELECT_BUFFERED = 3    // kept in the buffer, perhaps delivered at the end
  };

  QRXSampleFilter(const QRXSampleFilter&) = delete;
  QRXSampleFilter& operator=(const QRXSampleFilter&) = delete;
  virtual ~QRXSampleFilter();

  // --- the rule (each answers 0 unless told) ------------------------------------
  // n of 0 or less: n becomes 1 and -2.
  short setSampleEveryNth(int32_t n);
  // Negative counts, or an empty block (both 0), are refused with -2 and
  // nothing changes.
  short setSampleAlternate(int32_t take, int32_t skip);
  short setSampleFirstN(int32_t n);
  short setSampleLastN(int32_t n);
  // Records from to to.
  short setSampleRange(int32_t from, int32_t to);
  short setSampleFirstMLastN(int32_t m, int32_t n);
  short setSamplePercent(double percent);
  // n of 0 or less: n becomes 1 and -2.
  short setSampleRandomNth(int32_t n);
  short setSampleRandomSize(int32_t n);
  // The seed of the random modes; a random-mode setter called later takes
  // the time again.
  void setRandomReproducible(uint32_t seed);
  void setComplementBehavior(int flag) { mvComplement = flag ? 1 : 0; }
  // Toggles the complement flag.
  void complementBehavior() { mvComplement = mvComplement ? 0 : 1; }
  // Deliver every record, telling by isInSample whether it is in the sample.
  void getAll(int flag) { mvGetAll = flag ? 1 : 0; }

  SampleMode getSampleMode() const { return mvMode; }
  uint32_t getSeed() const { return mvSeed; }
  // 1 when the last record delivered is in the sample.
  int isInSample() const { return mvLastCode == QRX_SELECT_DELIVER ? 1 : 0; }
  // 1 for the random modes.
  int modeUsesRand() const;
  // The current time in seconds.
  static uint32_t tossDices();

  // The estimated number of records delivered per pass for a wrapped source
  // of size s (negative: unknown).
  int32_t estimateSize(int32_t s) const;

  // --- the buffer of the last-n and random-size modes ------------------------------
  // Forgets the buffer, so that the next pass makes a new one.
  void nullBuf();
  // Empties the buffer and drops the walk over it.
  void clearBuf();
  // Offers the current record to the ring or the reservoir; the select code
  // (0 when there is no buffer or it failed).
  SelectCode putRecordToBuffer();

  // --- random draws -------------------------------------------------------------------
  // a + r mod (b - a + 1).
  int32_t randomNumber(int32_t a, int32_t b);
  // Whether percent / 100 > r / 32768.
  int randomBoolPercent(double percent);
  // Whether r / 32768 < q.
  int randomBoolProb(double q);

 protected:
  QRXSampleFilter();

  // The wrapped source's input size.
  virtual int32_t baseSize() = 0;
  // The fields whose values are buffered: a new list.
  virtual QRXArray<QRXField*>* getSampleFields() = 0;

  // Seeds the generator for the random modes.
  void seedForPass();
  // Clears the pass state (records seen and selected, next random position,
  // last code).
  void clearPassState();
  // Copies the rule into the working copies and makes (once) and opens the
  // buffer of the buffered modes. 0, or the buffer's failure.
  short startPass();
  // The decision for the current record; counts it first.
  SelectCode decide();
  // 1 when the pass reads the whole input into the buffer first.
  int fillsAhead() const;

  struct Rule {
    SampleMode mode = QRX_SAMPLE_EVERY_NTH;
    int32_t everyNth = 1;
    int32_t take = 0;
    int32_t skip = 0;
    double percent = 0.0;
    int32_t count = 0;
    int32_t start = 0;
    int complement = 0;
    int getAll = 0;
  };

  SampleMode mvMode = QRX_SAMPLE_EVERY_NTH;
  int32_t mvEveryNth = 1;
  int32_t mvTake = 0;
  int32_t mvSkip = 0;
  double mvPercent = 0.0;
  int32_t mvCount = 0;
  int32_t mvStart = 0;
  int mvComplement = 0;
  int mvGetAll = 0;
  uint32_t mvSeed = 0;

  Rule mvWork;  // the rule of the running pass

  int64_t mvRecordsSeen = 0;
  int64_t mvRecordsSelected = 0;
  int64_t mvNextPosition = -1;
  int64_t mvRecordsStored = 0;
  SelectCode mvLastCode = QRX_SELECT_NONE;
  // Set when the buffer failed in this pass; the failure was reported.
  int mvBufferFailed = 0;

  // The buffered modes' store: a ring (last n) or a plain buffer (random
  // size), over the list it reads and writes. The buffer is destroyed first.
  std::unique_ptr<QRXArray<QRXField*>> mvBufferFields;
  std::unique_ptr<QRXRecordBuffer> mvBuffer;
  QRXRecordBufferFIFO* mvRing = nullptr;  // mvBuffer when it is a ring
  int32_t mvBufferCapacity = 0;
  // The walk over the buffer at the end of a pass; dropped with the buffer.
  std::unique_ptr<QRXRecBufCursor> mvCursor;
  int mvPassUsesBuffer = 0;
  const char* mvTempSpaceDir = nullptr;

 private:
  void setRandomMode(SampleMode mode);
  uint32_t draw();
  SelectCode offerToRing();
  SelectCode offerToReservoir();
  // Stores the current record in the slot; with the get-all or complement
  // flag a record that held the slot is delivered instead: code 2 with its
  // values loaded, else code 3.
  SelectCode replaceSlot(int32_t slot, int outsideWanted);

  uint32_t mvGenerator = 0;
};

class QRX_EXPORT QRXInSampleFilter : public QRXInputFilter, public QRXSampleFilter {
 public:
  // The directory is where the buffer's work files go (null: the temporary
  // directory); it is the filter's name.
  QRXInSampleFilter(QRXDataInput* input, const char* tempSpaceDirectory);
  ~QRXInSampleFilter() override;

  short open() override;
  // The estimated size of the sample (estimateSize of the wrapped size).
  int32_t getInputSize() override;
  // 1 with the next record of the sample loaded, 0 at the end of the pass
  // (and when the buffer failed: state 2).
  int getNextRecord() override;
  // getNextRecord up to n times; the last answer (1 for n <= 0).
  int skipRecord(int32_t n) override;
  QRX_State getState() const override;
  short rewind() override;
  void close() override;
  // Records delivered in this pass.
  int32_t getRecordNumber() const override { return mvDelivered; }

  // Every record is delivered; the in-sample and out-of-sample readers take
  // alternating blocks of a and b records. A block below 1: error 2043 and
  // -2.
  short setSampleSplit(int32_t a, int32_t b);
  // The next record of the in-sample (out-of-sample) blocks: 1, or 0 at the
  // end or after a message (errors 2045, 2044), which status then holds.
  int getNextInSampleRecord(short& status);
  int getNextOutSampleRecord(short& status);
  // With a split, whether the last record delivered lies in an in-sample
  // block; otherwise isInSample.
  int recordIsInSample() const;

 protected:
  int32_t baseSize() override;
  QRXArray<QRXField*>* getSampleFields() override;

 private:
  enum Phase : int32_t {
    QRX_PHASE_CLOSED = 0,
    QRX_PHASE_OPENED = 1,
    QRX_PHASE_STREAMING = 2,
    QRX_PHASE_INPUT_DONE = 3,
    QRX_PHASE_FROM_BUFFER = 4,
    QRX_PHASE_FINISHED = 5
  };

  int beginPass();
  int streamNext();
  int endOfInput();
  int deliverFromBuffer();
  int finishPass();
  void clearSplitCounters();

  Phase mvPhase = QRX_PHASE_CLOSED;
  int32_t mvDelivered = 0;

  int mvSplit = 0;
  int32_t mvInBlock = 1000000;
  int32_t mvOutBlock = 0;
  int32_t mvInRead = 0;
  int32_t mvOutRead = -1;
};

#endif
