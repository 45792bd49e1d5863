/*
 * Runs a sampling rule over a wrapped record source, one getNextRecord at a time. The setters fill
 * the rule, open or rewind clears the counters and seeds the generator, and the first read calls
 * startPass, which freezes the rule in mvWork and makes the buffer if the mode needs one. From
 * then on mvPhase steers the pass: streamNext asks decide about each input record, endOfInput
 * switches to the buffered records, and finishPass ends the pass. A buffer failure travels through
 * mvBufferFailed rather than a return code, so it is tested after each record is offered.
 */
#include "QRXSampleFilter.h"

#include <ctime>

#include "QRXFunction.h"
#include "QRXMsg.h"
#include "QRXRecordBuffer.h"

namespace {

const short kFailed = -2;
const int32_t kMsgSplitBlockTooSmall = 2043;
const int32_t kMsgOutAfterIn = 2044;
const int32_t kMsgInAfterOut = 2045;

int32_t clampToInt32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The sample size of the count modes: min(s, n), or what remains outside.
int64_t countEstimate(int64_t s, int64_t n, int complement) {
  // An unlimited complement would come out of a negative n, so it counts as 0. For s = 10 and n =
  // 3 the answer is 3, or 7 with the complement; for s = 2 it is 2 or 0.
  if (n < 0) n = 0;
  if (complement) return s < n ? 0 : s - n;
  return s < n ? s : n;
}

}  // namespace

// --- QRXSampleFilter -------------------------------------------------------------

QRXSampleFilter::QRXSampleFilter() = default;

QRXSampleFilter::~QRXSampleFilter() = default;

short QRXSampleFilter::setSampleEveryNth(int32_t n) {
  mvMode = QRX_SAMPLE_EVERY_NTH;
  if (n <= 0) {
    mvEveryNth = 1;
    return kFailed;
  }
  mvEveryNth = n;
  return 0;
}

short QRXSampleFilter::setSampleAlternate(int32_t take, int32_t skip) {
  // The block length divides the record count.
  if (take < 0 || skip < 0 || take + skip == 0) return kFailed;
  // Stored after the check, so a refused call leaves the former mode and counts in force.
  mvMode = QRX_SAMPLE_ALTERNATE;
  mvTake = take;
  mvSkip = skip;
  return 0;
}

short QRXSampleFilter::setSampleFirstN(int32_t n) {
  mvMode = QRX_SAMPLE_FIRST_N;
  mvCount = n;
  return 0;
}

short QRXSampleFilter::setSampleLastN(int32_t n) {
  mvMode = QRX_SAMPLE_LAST_N;
  mvCount = n;
  // startPass keeps an existing buffer, whose capacity is fixed when it is made, so a new count
  // needs the old one dropped. The other buffered modes do the same.
  nullBuf();
  return 0;
}

short QRXSampleFilter::setSampleRange(int32_t from, int32_t to) {
  mvMode = QRX_SAMPLE_RANGE;
  mvStart = from;
  // The length is taken in 64 bits because to - from + 1 can exceed an int32_t. Records 3 to 7
  // give start 3 and count 5.
  mvCount = clampToInt32(static_cast<int64_t>(to) - from + 1);
  return 0;
}

short QRXSampleFilter::setSampleFirstMLastN(int32_t m, int32_t n) {
  mvMode = QRX_SAMPLE_FIRST_M_LAST_N;
  mvStart = m;
  mvCount = n;
  nullBuf();
  return 0;
}

// The percentage is not range-checked: 100 or more selects every record and 0 or less none, as
// randomBoolPercent compares it with a draw below 1.
short QRXSampleFilter::setSamplePercent(double percent) {
  setRandomMode(QRX_SAMPLE_PERCENT);
  mvPercent = percent;
  return 0;
}

short QRXSampleFilter::setSampleRandomNth(int32_t n) {
  setRandomMode(QRX_SAMPLE_RANDOM_NTH);
  mvNextPosition = -1;
  // n divides the size estimate.
  if (n <= 0) {
    mvEveryNth = 1;
    return kFailed;
  }
  mvEveryNth = n;
  return 0;
}

short QRXSampleFilter::setSampleRandomSize(int32_t n) {
  setRandomMode(QRX_SAMPLE_RANDOM_SIZE);
  mvCount = n;
  nullBuf();
  return 0;
}

void QRXSampleFilter::setRandomMode(SampleMode mode) {
  mvMode = mode;
  // Each random setter replaces the seed, so a fixed seed has to be given after the mode, and
  // before the open or rewind that copies it into the generator.
  mvSeed = tossDices();
}

void QRXSampleFilter::setRandomReproducible(uint32_t seed) { mvSeed = seed; }

int QRXSampleFilter::modeUsesRand() const { return mvMode >= 6 && mvMode <= 9 ? 1 : 0; }

// The clock counts whole seconds, so two filters set up within the same second get the same seed
// and draw alike.
uint32_t QRXSampleFilter::tossDices() { return static_cast<uint32_t>(std::time(nullptr)); }

int32_t QRXSampleFilter::estimateSize(int32_t size) const {
  if (mvGetAll) return size;
  const int64_t s = size;
  // An unknown size stays unknown: the modes that take a share of the input hand the negative
  // value on, the others answer -1.
  if (s < 0) {
    switch (mvMode) {
      case QRX_SAMPLE_EVERY_NTH:
      case QRX_SAMPLE_ALTERNATE:
      case QRX_SAMPLE_PERCENT:
      case QRX_SAMPLE_RANDOM_NTH:
        return size;
      default:
        return -1;
    }
  }
  switch (mvMode) {
    case QRX_SAMPLE_EVERY_NTH:
    case QRX_SAMPLE_RANDOM_NTH: {
      const int64_t k = s / mvEveryNth;
      return clampToInt32(mvComplement ? s - k : k);
    }
    case QRX_SAMPLE_ALTERNATE: {
      const int64_t block = static_cast<int64_t>(mvTake) + mvSkip;
      const int64_t rest = s % block;
      // Whole blocks give take records each, and the partial block at the end gives at most take.
      // With take 2, skip 3 and 11 records: two blocks give 4, the one left over gives 1, so 5.
      const int64_t k = (mvTake < rest ? mvTake : rest) + mvTake * (s / block);
      return clampToInt32(mvComplement ? s - k : k);
    }
    case QRX_SAMPLE_PERCENT: {
      const double part = static_cast<double>(s) * mvPercent * 0.01;
      return clampToInt32(static_cast<int64_t>(
          mvComplement ? nearest(static_cast<double>(s) - part + 0.5) : nearest(part)));
    }
    case QRX_SAMPLE_FIRST_N:
    case QRX_SAMPLE_LAST_N:
    case QRX_SAMPLE_RANGE:
    case QRX_SAMPLE_RANDOM_SIZE:
      return clampToInt32(countEstimate(s, mvCount, mvComplement));
    case QRX_SAMPLE_FIRST_M_LAST_N:
      return clampToInt32(
          countEstimate(s, static_cast<int64_t>(mvStart) + mvCount, mvComplement));
    default:
      return -1;
  }
}

// --- buffer -------------------------------------------------------------------

void QRXSampleFilter::nullBuf() {
  // The order matters: the cursor walks the buffer and the buffer was built over the field list,
  // so each goes before what it depends on. mvRing is a second pointer to the same buffer and must
  // not outlive it.
  mvCursor.reset();
  mvRing = nullptr;
  mvBuffer.reset();
  mvBufferFields.reset();
  mvBufferCapacity = 0;
}

void QRXSampleFilter::clearBuf() {
  mvCursor.reset();
  // The buffer object itself stays, ready for the next pass with the same capacity.
  if (mvBuffer != nullptr) mvBuffer->clearData();
  mvRecordsStored = 0;
}

QRXSampleFilter::SelectCode QRXSampleFilter::putRecordToBuffer() {
  switch (mvWork.mode) {
    case QRX_SAMPLE_LAST_N:
    case QRX_SAMPLE_FIRST_M_LAST_N:
      return offerToRing();
    case QRX_SAMPLE_RANDOM_SIZE:
      return offerToReservoir();
    default:
      return QRX_SELECT_NONE;
  }
}

QRXSampleFilter::SelectCode QRXSampleFilter::offerToRing() {
  if (mvRing == nullptr) return QRX_SELECT_NONE;
  const int32_t slot = mvRing->getNextFIFOIndex();
  // A ring of no records keeps nothing: the record is outside the sample.
  if (slot < 0) return QRX_SELECT_REJECT;
  const QRXArray<QRXField*>& fields = *mvBufferFields;
  // When records outside the sample are wanted too, the one being pushed out must not be lost. It
  // is saved, the current record takes its place, and the saved values are loaded into the fields,
  // so the caller delivers an older record than the one just read. With the last 2 of 5 and the
  // complement, reading record 3 delivers record 1, and record 5 delivers record 3.
  if ((mvWork.getAll || mvWork.complement) && mvRing->isAvailable(slot)) {
    // The oldest record leaves the sample and is the one delivered.
    if (mvRing->saveRecord(slot) != 0 || mvRing->putRecord(fields) < 0) {
      mvBufferFailed = 1;
      return QRX_SELECT_NONE;
    }
    mvRing->retrieveSavedRecord(fields);
    return QRX_SELECT_REJECT;
  }
  if (mvRing->putRecord(fields) < 0) {
    mvBufferFailed = 1;
    return QRX_SELECT_NONE;
  }
  ++mvRecordsStored;
  return QRX_SELECT_BUFFERED;
}

QRXSampleFilter::SelectCode QRXSampleFilter::offerToReservoir() {
  if (mvBuffer == nullptr) return QRX_SELECT_NONE;
  const int64_t c = mvRecordsSeen;
  const int32_t n = mvWork.count;
  int32_t slot = 0;
  // The first n records fill slots 0 to n - 1. This needs mvRecordsSeen to count the current
  // record already, or the first slot would be -1.
  if (c <= n) {
    slot = static_cast<int32_t>(c - 1);
  } else if (n >= 1) {
    // A later record is kept with probability n / c and then replaces a randomly drawn slot. For n
    // = 10 and c = 100 it is kept when the second draw is 3276 or less. Both draws are made before
    // the decision, so each record past the first n uses up two numbers, whether kept or not.
    slot = static_cast<int32_t>(draw() % static_cast<uint32_t>(n));
    const float r = static_cast<float>(draw()) / 32768.0f;
    if (!(r < static_cast<float>(n) / static_cast<float>(c))) return QRX_SELECT_REJECT;
  } else {
    return QRX_SELECT_REJECT;
  }
  const QRXArray<QRXField*>& fields = *mvBufferFields;
  // As in the ring, the record that held the slot is handed out in place of the current one.
  if ((mvWork.getAll || mvWork.complement) && mvBuffer->isAvailable(slot)) {
    if (mvBuffer->saveRecord(slot) != 0 || mvBuffer->storeRecord(slot, fields) != 0) {
      mvBufferFailed = 1;
      return QRX_SELECT_NONE;
    }
    mvBuffer->retrieveSavedRecord(fields);
    return QRX_SELECT_REJECT;
  }
  if (mvBuffer->storeRecord(slot, fields) != 0) {
    mvBufferFailed = 1;
    return QRX_SELECT_NONE;
  }
  ++mvRecordsStored;
  return QRX_SELECT_BUFFERED;
}

// --- random draws ---------------------------------------------------------------

uint32_t QRXSampleFilter::draw() {
  // The unsigned state wraps modulo 2^32, which the generator relies on. From seed 0 the state
  // becomes 2531011 and the first draw is 38.
  mvGenerator = mvGenerator * 214013u + 2531011u;
  return (mvGenerator >> 16) & 0x7fffu;
}

int32_t QRXSampleFilter::randomNumber(int32_t a, int32_t b) {
  const int64_t range = static_cast<int64_t>(b) - a + 1;
  // Drawn before the range is checked, so an empty range still advances the sequence by one
  // number.
  const uint32_t r = draw();
  if (range <= 0) return a;
  return clampToInt32(a + static_cast<int64_t>(r) % range);
}

int QRXSampleFilter::randomBoolPercent(double percent) {
  // The strict comparison makes the ends exact: a draw is at most 32767 / 32768, so 100 percent
  // always succeeds and 0 percent never does.
  return percent * 0.01 > static_cast<double>(draw()) / 32768.0 ? 1 : 0;
}

int QRXSampleFilter::randomBoolProb(double q) {
  return static_cast<double>(draw()) / 32768.0 < q ? 1 : 0;
}

// --- passes -----------------------------------------------------------------------

void QRXSampleFilter::seedForPass() {
  if (modeUsesRand()) mvGenerator = mvSeed;
}

void QRXSampleFilter::clearPassState() {
  mvRecordsSeen = 0;
  mvRecordsSelected = 0;
  mvNextPosition = -1;
  mvLastCode = QRX_SELECT_NONE;
  mvBufferFailed = 0;
}

short QRXSampleFilter::startPass() {
  // The pass works from this copy, so a setter called while records are being read changes the
  // rule of the next pass, not the tests of this one.
  mvWork.mode = mvMode;
  mvWork.everyNth = mvEveryNth;
  mvWork.take = mvTake;
  mvWork.skip = mvSkip;
  mvWork.percent = mvPercent;
  mvWork.count = mvCount;
  mvWork.start = mvStart;
  mvWork.complement = mvComplement;
  mvWork.getAll = mvGetAll;

  const int ring = mvMode == QRX_SAMPLE_LAST_N || mvMode == QRX_SAMPLE_FIRST_M_LAST_N;
  mvPassUsesBuffer = ring || mvMode == QRX_SAMPLE_RANDOM_SIZE;
  if (!mvPassUsesBuffer || mvBuffer != nullptr) return 0;

  mvBufferFields.reset(getSampleFields());
  // Without a list from the source an empty one stands in, since the buffer and its readers
  // dereference the pointer.
  if (mvBufferFields == nullptr) mvBufferFields.reset(new QRXArray<QRXField*>(nullptr, 2));
  mvBufferCapacity = mvCount;
  if (ring) {
    mvRing = new QRXRecordBufferFIFO(*mvBufferFields, mvBufferCapacity);
    // mvBuffer takes ownership; mvRing remains for the calls made on the ring.
    mvBuffer.reset(mvRing);
  } else {
    mvBuffer.reset(new QRXRecordBuffer(*mvBufferFields, mvBufferCapacity));
  }
  mvBuffer->setTempSpaceDirectory(mvTempSpaceDir);
  const short rc = mvBuffer->open();
  // A buffer that did not open is made again by the next pass.
  if (rc != 0) nullBuf();
  return rc;
}

int QRXSampleFilter::fillsAhead() const {
  // With neither flag set, these two modes can deliver nothing before the input ends. The
  // first-m-last-n mode is left out because its first m records are delivered while reading.
  return (mvWork.mode == QRX_SAMPLE_LAST_N || mvWork.mode == QRX_SAMPLE_RANDOM_SIZE) &&
                 !mvWork.getAll && !mvWork.complement
             ? 1
             : 0;
}

QRXSampleFilter::SelectCode QRXSampleFilter::decide() {
  const int64_t c = ++mvRecordsSeen;
  SelectCode code = QRX_SELECT_NONE;
  switch (mvWork.mode) {
    case QRX_SAMPLE_EVERY_NTH:
      code = c % mvWork.everyNth == 0 ? QRX_SELECT_DELIVER : QRX_SELECT_REJECT;
      break;
    case QRX_SAMPLE_ALTERNATE:
      // With take 2 and skip 3, records 1 and 2 give 0 and 1 and are taken, 3 to 5 are not, and
      // record 6 gives 0 again.
      code = (c - 1) % (static_cast<int64_t>(mvWork.take) + mvWork.skip) < mvWork.take
                 ? QRX_SELECT_DELIVER
                 : QRX_SELECT_REJECT;
      break;
    case QRX_SAMPLE_FIRST_N:
      code = c <= mvWork.count ? QRX_SELECT_DELIVER : QRX_SELECT_REJECT;
      break;
    case QRX_SAMPLE_RANGE:
      // The end is exclusive and computed in 64 bits, so a start near the int32_t limit does not
      // overflow.
      code = mvWork.start <= c && c < static_cast<int64_t>(mvWork.start) + mvWork.count
                 ? QRX_SELECT_DELIVER
                 : QRX_SELECT_REJECT;
      break;
    case QRX_SAMPLE_FIRST_M_LAST_N:
      // The first m records bypass the ring, so no record is delivered twice when the input is
      // shorter than m + n.
      code = c <= mvWork.start ? QRX_SELECT_DELIVER : offerToRing();
      break;
    case QRX_SAMPLE_LAST_N:
      code = offerToRing();
      break;
    case QRX_SAMPLE_PERCENT:
      if (randomBoolPercent(mvWork.percent)) {
        ++mvRecordsSelected;
        code = QRX_SELECT_DELIVER;
      } else {
        code = QRX_SELECT_REJECT;
      }
      break;
    case QRX_SAMPLE_RANDOM_NTH:
      // A position already passed is replaced by one 0 to 2n - 2 records ahead, counting from the
      // current record. For n = 5 the gaps between hits run from 1 to 9 and average 5. The
      // starting value -1 forces a draw at record 1.
      if (mvNextPosition < c) mvNextPosition = c + randomNumber(0, 2 * mvWork.everyNth - 2);
      code = c == mvNextPosition ? QRX_SELECT_DELIVER : QRX_SELECT_REJECT;
      break;
    case QRX_SAMPLE_RANDOM_SIZE:
      code = offerToReservoir();
      break;
  }
  // Buffered and undecided records keep their code: whether a buffered one stays in the sample is
  // not known until it is displaced or the input ends.
  if (mvWork.complement) {
    if (code == QRX_SELECT_DELIVER)
      code = QRX_SELECT_REJECT;
    else if (code == QRX_SELECT_REJECT)
      code = QRX_SELECT_DELIVER;
  }
  return code;
}

// --- QRXInSampleFilter -------------------------------------------------------------

QRXInSampleFilter::QRXInSampleFilter(QRXDataInput* input, const char* tempSpaceDirectory)
    : QRXInputFilter(input, tempSpaceDirectory) {
  // The pointer is kept, not the text, so the directory name must stay valid as long as passes may
  // create a buffer.
  mvTempSpaceDir = tempSpaceDirectory;
}

QRXInSampleFilter::~QRXInSampleFilter() = default;

int32_t QRXInSampleFilter::baseSize() { return mvInput->getInputSize(); }

QRXArray<QRXField*>* QRXInSampleFilter::getSampleFields() { return mvInput->getFields(); }

void QRXInSampleFilter::clearSplitCounters() {
  mvInRead = 0;
  mvOutRead = -1;
}

short QRXInSampleFilter::open() {
  clearPassState();
  clearSplitCounters();
  mvDelivered = 0;
  seedForPass();
  const short rc = mvInput->open();
  if (rc < 0) return rc;
  clearBuf();
  // Reached after the input has opened; a failed open leaves the phase as it was.
  mvPhase = QRX_PHASE_OPENED;
  return rc;
}

short QRXInSampleFilter::rewind() {
  clearPassState();
  clearSplitCounters();
  mvDelivered = 0;
  clearBuf();
  // Restarting from the same seed makes the repeated pass choose the same records.
  seedForPass();
  mvPhase = QRX_PHASE_OPENED;
  return mvInput->rewind();
}

void QRXInSampleFilter::close() {
  mvLastCode = QRX_SELECT_NONE;
  mvPhase = QRX_PHASE_CLOSED;
  clearSplitCounters();
  // The buffer survives the close and is emptied by the next open or rewind.
  mvCursor.reset();
  mvInput->close();
}

int32_t QRXInSampleFilter::getInputSize() { return estimateSize(baseSize()); }

QRX_State QRXInSampleFilter::getState() const {
  switch (mvPhase) {
    case QRX_PHASE_CLOSED:
      return QRX_ST_CLOSED;
    case QRX_PHASE_FINISHED:
      // getNextRecord answers 0 for a normal end and for a failure alike; this is where the two
      // are told apart.
      return mvBufferFailed || mvInput->getState() == QRX_ST_ERROR ? QRX_ST_ERROR : QRX_ST_END;
    default:
      return QRX_ST_OPEN;
  }
}

int QRXInSampleFilter::getNextRecord() {
  switch (mvPhase) {
    case QRX_PHASE_OPENED:
      return beginPass();
    case QRX_PHASE_STREAMING:
      return streamNext();
    case QRX_PHASE_INPUT_DONE:
      return endOfInput();
    case QRX_PHASE_FROM_BUFFER:
      return deliverFromBuffer();
    default:
      return 0;
  }
}

int QRXInSampleFilter::skipRecord(int32_t n) {
  int rc = 1;
  for (int32_t i = 0; i < n && rc == 1; ++i) rc = getNextRecord();
  return rc;
}

int QRXInSampleFilter::beginPass() {
  if (startPass() != 0) {
    mvBufferFailed = 1;
    return finishPass();
  }
  if (fillsAhead()) {
    while (mvInput->getNextRecord() == 1) {
      // decide is not called on this path, so the record is counted here; the reservoir's slot and
      // probability depend on it.
      ++mvRecordsSeen;
      putRecordToBuffer();
      if (mvBufferFailed) return finishPass();
    }
    return endOfInput();
  }
  mvPhase = QRX_PHASE_STREAMING;
  return streamNext();
}

int QRXInSampleFilter::streamNext() {
  while (mvInput->getNextRecord() == 1) {
    const SelectCode code = decide();
    if (mvBufferFailed) return finishPass();
    mvLastCode = code;
    // With the get-all flag a buffered record is still held back, since it comes out later, when
    // it is displaced or from the buffer at the end.
    if (code == QRX_SELECT_DELIVER || (mvWork.getAll && code != QRX_SELECT_BUFFERED)) {
      ++mvDelivered;
      return 1;
    }
  }
  return endOfInput();
}

int QRXInSampleFilter::endOfInput() {
  mvPhase = QRX_PHASE_INPUT_DONE;
  if (!mvPassUsesBuffer || mvBuffer == nullptr) return finishPass();
  mvCursor.reset(mvBuffer->newCursor());
  mvCursor->setToFirst();
  mvPhase = QRX_PHASE_FROM_BUFFER;
  return deliverFromBuffer();
}

int QRXInSampleFilter::deliverFromBuffer() {
  if (mvCursor == nullptr) return finishPass();
  const int rc = mvCursor->getNextAvailableRecord(*mvBufferFields);
  if (rc == 1) {
    mvLastCode = mvWork.complement ? QRX_SELECT_REJECT : QRX_SELECT_DELIVER;
    // What remains in the buffer is the sample itself. With the complement alone none of it is
    // wanted, so the pass ends after this first record; with the get-all flag it is delivered and
    // marked as outside.
    if (!mvWork.complement || mvWork.getAll) {
      ++mvDelivered;
      return 1;
    }
  } else if (rc < 0) {
    mvBufferFailed = 1;
  }
  mvCursor.reset();
  return finishPass();
}

int QRXInSampleFilter::finishPass() {
  mvPhase = QRX_PHASE_FINISHED;
  return 0;
}

// --- split reading ------------------------------------------------------------------

short QRXInSampleFilter::setSampleSplit(int32_t a, int32_t b) {
  if (a < 1 || b < 1) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgSplitBlockTooSmall);
  // Taking every record lets the two readers do the block selection themselves by skipping.
  setSampleEveryNth(1);
  mvSplit = 1;
  mvInBlock = a;
  mvOutBlock = b;
  clearSplitCounters();
  return 0;
}

int QRXInSampleFilter::getNextInSampleRecord(short& status) {
  status = 0;
  // An out-of-sample read has already moved the input in this pass. The two readers keep separate
  // positions and cannot share a pass; open, rewind and close clear the counters.
  if (mvInRead == 0 && mvOutRead >= 0) {
    status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgInAfterOut);
    return 0;
  }
  if (mvInRead >= mvInBlock) {
    mvInRead = 0;
    // With blocks of 2 and 1 this reads records 1 and 2, skips 3 and goes on with 4.
    if (skipRecord(mvOutBlock) != 1) return 0;
  }
  const int rc = getNextRecord();
  if (rc == 1) ++mvInRead;
  return rc;
}

int QRXInSampleFilter::getNextOutSampleRecord(short& status) {
  status = 0;
  // -1 means no out-of-sample read yet, so the leading in-sample block is skipped first. With
  // blocks of 2 and 1 the reader delivers 3, then 6.
  if (mvOutRead < 0) {
    if (mvInRead > 0) {
      status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, kMsgOutAfterIn);
      return 0;
    }
    mvOutRead = 0;
    if (skipRecord(mvInBlock) != 1) return 0;
  } else if (mvOutRead >= mvOutBlock) {
    mvOutRead = 0;
    if (skipRecord(mvInBlock) != 1) return 0;
  }
  const int rc = getNextRecord();
  if (rc == 1) ++mvOutRead;
  return rc;
}

int QRXInSampleFilter::recordIsInSample() const {
  if (!mvSplit) return isInSample();
  if (mvDelivered < 1) return 0;
  // Skipped records count too, because skipRecord goes through getNextRecord, so mvDelivered is
  // the position in the input. With blocks of 2 and 1, record 3 gives 2 and is outside, record 4
  // gives 0 and is inside.
  return (mvDelivered - 1) % (static_cast<int64_t>(mvInBlock) + mvOutBlock) < mvInBlock ? 1 : 0;
}
