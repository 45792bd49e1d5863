// Progress status of the message service: the fields on the instance, the
// progress file and the kernel information.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>

#include "QRXKernelInfo.h"
#include "QRXMsg.h"
#include "QRXMsgInternal.h"
#include "QRXMsgTableSink.h"
#include "QRXTrace.h"

using namespace qrxmsg;

namespace {

// The shortest of fixed and exponent form is chosen: 0.5 gives "0.5", one third "0.333333" and
// 1234567.0 "1.23457e+06".
std::string realText(double value) {
  // What a default output stream writes: six significant digits, locale-free.
  char buf[32];
  std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
  // to_chars writes no terminator, so the length comes from r.ptr. Its error code needs no test,
  // because six significant digits with sign and exponent fit well within 32 bytes.
  return std::string(buf, r.ptr);
}

// Appends text to out in a single pass, so the ampersands of inserted entities are not escaped
// again: "a<b & c" becomes "a&lt;b &amp; c". text must not be null.
void escapeInto(std::string& out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += *p;
    }
  }
}

double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Opens an existing file for writing from the start, never through a link.
std::FILE* openTruncate(const char* name) {
  // O_TRUNC empties the file here, since the "w" given to fdopen does not truncate. Without
  // O_CREAT a missing file is a failure, so iinitStatus creates it first.
  int fd = ::open(name, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "w");
  // Once fdopen succeeds the stream owns the descriptor and fclose releases it; only on failure
  // does it have to be closed here.
  if (f == nullptr) ::close(fd);
  return f;
}

}  // namespace

// --- instance forms -------------------------------------------------------------

void QRXMsg::closeProgress() {
  // fclose must not be given null. Resetting the pointer makes a second call harmless and tells
  // writeCurrentStatus that there is no file to write.
  if (mvProgressStream != nullptr) std::fclose(mvProgressStream);
  mvProgressStream = nullptr;
}

void QRXMsg::setProgress(double progress) { mvProgress = clamp01(progress); }

// Replaces all nine texts with copies the instance owns; a null entry clears its slot. Each old
// text is freed before the new one is copied, so the entries must not point into mvStatusTexts
// itself.
void QRXMsg::setStatusTexts(const char* const texts[9]) {
  for (int i = 0; i < 9; ++i) {
    delete[] mvStatusTexts[i];
    mvStatusTexts[i] = texts[i] != nullptr ? qrxNewStr(texts[i]) : nullptr;
  }
}

// Starts a progress file, replacing one that is already open. A null or empty name is answered
// with a warning before anything changes, so an earlier progress file stays in use.
short QRXMsg::iinitStatus(const char* progressFile) {
  QRXMsgGuard lock(this, mvLock);
  if (traceOn(QRX_DACC, QRXTRC_BASIC))
    traceText(QRX_DACC, QRXTRC_BASIC, "Initializing Progress File (iinitStatus)");
  if (progressFile == nullptr || progressFile[0] == '\0')
    return iexception(QRX_SEV_WARNING, QRX_DACC, kMsgProgressName);

  closeProgress();
  delete[] mvProgressFile;
  mvProgressFile = qrxNewStr(progressFile);
  // Creates the file if needed, readable and writable by its owner at most; the mode has no effect
  // on a file that exists. This descriptor is closed at once, and openTruncate then opens the file
  // for the stream.
  int fd = ::open(progressFile, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::close(fd);
    mvProgressStream = openTruncate(progressFile);
  }
  if (mvProgressStream == nullptr) {
    // errno is saved first, because the calls that build and report the message may change it.
    const int err = errno;
    iexception(QRX_SEV_ERROR, QRX_DACC, kMsgProgressOpen, progressFile, decimal(err).c_str(),
               errorText(err).c_str());
    return QRX_SEV_ERROR;
  }
  return 0;
}

// Remembers table name and number even without a sink, in which case the result is 0 and no
// progress rows are started.
short QRXMsg::iinitStatus(const QRXString& progressTable, const QRXCallId& callId,
                          int32_t number) {
  QRXMsgGuard lock(this, mvLock);
  if (traceOn(QRX_DACC, QRXTRC_BASIC))
    traceText(QRX_DACC, QRXTRC_BASIC, "Initializing Progress Table (iinitStatus)");
  mvProgressTable = detached(progressTable);
  mvProgressTableNumber = number;
  if (mvTableSink == nullptr) return 0;
  return mvTableSink->startProgress(*this, mvProgressTable, callId, number);
}

// Sends the current fields to the table sink and then to the progress file, whichever are in use.
// A cancel request can come only from the sink; with a file alone the answer is
// QRX_NO_CANCEL_REQUEST. Callers in this file hold the instance lock, so the fields cannot change
// halfway through a report.
QRXCancelState QRXMsg::writeCurrentStatus() {
  QRXCancelState cancel = QRX_NO_CANCEL_REQUEST;
  if (mvTableSink != nullptr && mvTableSink->progressInUse()) {
    // The initializers follow the field order of QRXMsgStatus, so a change there must be made here
    // too. The texts are lent, not copied: they belong to the instance and are replaced by the
    // next setStatusTexts.
    const QRXMsgStatus status{mvPhase,         mvIteration,     mvProgress,  mvQualityIndex,
                              mvQualityValue, mvStatusMessage, mvStatusTexts};
    cancel = mvTableSink->writeStatus(*this, status);
  }
  if (mvProgressStream == nullptr) return cancel;
  // The error flag is still set from an earlier write. The failure is reported once more and the
  // stream closed, after which later calls skip the file silently.
  if (std::ferror(mvProgressStream)) {
    iexception(QRX_SEV_ERROR, QRX_DACC, kMsgProgressFailed);
    closeProgress();
    return cancel;
  }
  // A record is 15 lines: phase, iteration, progress, quality index, quality value, message number
  // and nine texts. The stream is not rewound, so each record follows the one before it.
  std::string record;
  for (int32_t v : {mvPhase, mvIteration}) record += decimal(v) + "\n";
  record += realText(mvProgress) + "\n";
  record += decimal(mvQualityIndex) + "\n";
  record += realText(mvQualityValue) + "\n";
  record += decimal(mvStatusMessage) + "\n";
  for (const char* t : mvStatusTexts) {
    // An absent text still gets its line end, which keeps the number of lines per record constant
    // for texts without line breaks.
    if (t != nullptr) record += t;
    record += "\n";
  }
  // Cleared so that an error number left by some earlier call is not reported as the cause of this
  // write's failure.
  errno = 0;
  std::fwrite(record.data(), 1, record.size(), mvProgressStream);
  // Without the flush the record could stay in the stream's buffer, unseen by a reader of the
  // file, and a write error would not show in the test below.
  std::fflush(mvProgressStream);
  if (std::ferror(mvProgressStream)) {
    const int err = errno;
    iexception(QRX_SEV_ERROR, QRX_DACC, kMsgProgressWrite, decimal(err).c_str(),
               errorText(err).c_str());
  }
  return cancel;
}

QRXCancelState QRXMsg::writeProgressTable() {
  mvCancelState = QRX_NO_CANCEL_REQUEST;
  return QRX_NO_CANCEL_REQUEST;
}

QRXCancelState QRXMsg::checkAndResetCancelRequest() { return QRX_NO_CANCEL_REQUEST; }

// Sets the numeric fields and leaves message, texts and the writing to iupdateStatusMessage, so
// one call yields one report. The nested guard there is harmless, because the lock lets its owner
// thread in again.
QRXCancelState QRXMsg::iwriteStatus(int32_t phase, int32_t iteration, double progress,
                                    int32_t qualityIndex, double qualityValue,
                                    int32_t statusMessage, const char* t0, const char* t1,
                                    const char* t2, const char* t3, const char* t4,
                                    const char* t5, const char* t6, const char* t7,
                                    const char* t8) {
  QRXMsgGuard lock(this, mvLock);
  mvPhase = phase;
  mvIteration = iteration;
  setProgress(progress);
  mvQualityIndex = qualityIndex;
  mvQualityValue = qualityValue;
  return iupdateStatusMessage(statusMessage, t0, t1, t2, t3, t4, t5, t6, t7, t8);
}

// Quality, message number and texts keep their former values and are written again with the new
// phase.
QRXCancelState QRXMsg::iupdateStatusPhase(int32_t phase, int32_t iteration, double progress) {
  QRXMsgGuard lock(this, mvLock);
  mvPhase = phase;
  return iupdateStatusIteration(iteration, progress);
}

QRXCancelState QRXMsg::iupdateStatusIteration(int32_t iteration, double progress) {
  QRXMsgGuard lock(this, mvLock);
  mvIteration = iteration;
  setProgress(progress);
  return writeCurrentStatus();
}

QRXCancelState QRXMsg::iupdateStatusProgress(double progress) {
  QRXMsgGuard lock(this, mvLock);
  setProgress(progress);
  return writeCurrentStatus();
}

// Moving on by iterations starts progress again at 0.0: from iteration 4 at 0.8, an increment of 1
// reports iteration 5 at 0.
QRXCancelState QRXMsg::iincrementStatusIteration(int32_t increment) {
  QRXMsgGuard lock(this, mvLock);
  return iupdateStatusIteration(mvIteration + increment, 0.0);
}

QRXCancelState QRXMsg::iincrementStatusProgress(double increment) {
  QRXMsgGuard lock(this, mvLock);
  // The sum is clamped, so 0.9 plus 0.25 is stored as 1.0 and a negative increment stops at 0.0.
  setProgress(mvProgress + increment);
  return writeCurrentStatus();
}

QRXCancelState QRXMsg::iupdateStatusQuality(int32_t qualityIndex, double qualityValue) {
  QRXMsgGuard lock(this, mvLock);
  mvQualityIndex = qualityIndex;
  mvQualityValue = qualityValue;
  return writeCurrentStatus();
}

QRXCancelState QRXMsg::iupdateStatusMessage(int32_t statusMessage, const char* t0,
                                            const char* t1, const char* t2, const char* t3,
                                            const char* t4, const char* t5, const char* t6,
                                            const char* t7, const char* t8) {
  QRXMsgGuard lock(this, mvLock);
  mvStatusMessage = statusMessage;
  const char* const texts[9] = {t0, t1, t2, t3, t4, t5, t6, t7, t8};
  setStatusTexts(texts);
  return writeCurrentStatus();
}

// All six values are read under one lock and so belong to the same state. Progress is the clamped
// value, not necessarily the one passed in.
void QRXMsg::igetStatus(int32_t& phase, int32_t& iteration, double& progress,
                        int32_t& qualityIndex, double& qualityValue, int32_t& statusMessage) {
  QRXMsgGuard lock(this, mvLock);
  phase = mvPhase;
  iteration = mvIteration;
  progress = mvProgress;
  qualityIndex = mvQualityIndex;
  qualityValue = mvQualityValue;
  statusMessage = mvStatusMessage;
}

short QRXMsg::iwriteKernelInfo(const QRXKernelInfo& info) {
  QRXMsgGuard lock(this, mvLock);
  // Only the address is kept, so info must outlive every use of mvKernelInfo.
  if (mvKernelInfoAllowed) mvKernelInfo = &info;
  if (mvTableSink != nullptr && mvTableSink->progressInUse())
    return mvTableSink->writeKernelInfo(*this, info);
  return 0;
}

short QRXMsg::iwriteCancelRequest() {
  QRXMsgGuard lock(this, mvLock);
  if (mvTableSink != nullptr && mvTableSink->progressInUse())
    return mvTableSink->writeCancelRequest(*this);
  return 0;
}

int QRXMsg::itaskIsRunning() {
  QRXMsgGuard lock(this, mvLock);
  if (mvTableSink != nullptr && mvTableSink->progressInUse())
    return mvTableSink->taskIsRunning(*this);
  // With no progress table there is nothing to ask, and the task counts as running. The static
  // form answers 0 instead when the thread has no instance.
  return 1;
}

// Returns a terminated text allocated with new[], which the caller must release with delete[].
// Only message texts pass through escapeInto; the other inserted values are decimal numbers.
char* QRXMsg::kernelInfoAsXML(const QRXKernelInfo& info) {
  QRXMsgGuard lock(this, mvLock);
  const int32_t phases = info.getNumberOfPhases();
  std::string xml = "<KernelInfo><KernelPhaseList size=\"" + decimal(phases) + "\">";
  for (int32_t i = 1; i <= phases; ++i) {
    // Sequence numbers count from 1 while the message array counts from 0.
    const int32_t id = info.getPhaseMessages()[i - 1];
    const QRXString text = igetMessage(id, QRXString("Phase ") + qdecimal(i));
    xml += "<KernelPhase id=\"" + decimal(id) + "\" sequence=\"" + decimal(i) + "\">";
    escapeInto(xml, text.c_str());
    xml += "</KernelPhase>";
  }
  xml += "</KernelPhaseList>";
  const int32_t sub = info.getSubPhaseMessage();
  xml += "<SubPhaseType id=\"" + decimal(sub) + "\">";
  escapeInto(xml, igetMessage(sub, "Subphase").c_str());
  xml += "</SubPhaseType>";
  // The limit has three cases: 60 gives supported="yes" with value="60", 0 gives supported="yes"
  // without a value, and a negative number gives supported="no".
  const int32_t limit = info.getMaxExecTime();
  if (limit > 0)
    xml += "<MaxExecTime supported=\"yes\" value=\"" + decimal(limit) + "\"/>";
  else
    xml += limit == 0 ? "<MaxExecTime supported=\"yes\"/>" : "<MaxExecTime supported=\"no\"/>";
  xml += "</KernelInfo>";
  char* out = new char[xml.size() + 1];
  std::memcpy(out, xml.c_str(), xml.size() + 1);
  return out;
}

// --- static forms -------------------------------------------------------------------
// A thread without an instance has no cancel request: the answer is 0.

short QRXMsg::initStatus(const char* progressFile) {
  // Locked holds the instance's lock until the end of the function, so the guard inside the
  // instance form only nests. The other static forms work the same way.
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iinitStatus(progressFile) : QRX_SEV_ERROR;
}

short QRXMsg::initStatus(const QRXString& progressTable, const QRXCallId& callId,
                         int32_t number) {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iinitStatus(progressTable, callId, number)
                              : QRX_SEV_ERROR;
}

QRXCancelState QRXMsg::writeStatus(int32_t phase, int32_t iteration, double progress,
                                   int32_t qualityIndex, double qualityValue,
                                   int32_t statusMessage, const char* t0, const char* t1,
                                   const char* t2, const char* t3, const char* t4,
                                   const char* t5, const char* t6, const char* t7,
                                   const char* t8) {
  Locked msg;
  if (msg.get() == nullptr) return QRX_NO_CANCEL_REQUEST;
  return msg.get()->iwriteStatus(phase, iteration, progress, qualityIndex, qualityValue,
                                 statusMessage, t0, t1, t2, t3, t4, t5, t6, t7, t8);
}

QRXCancelState QRXMsg::updateStatusPhase(int32_t phase, int32_t iteration, double progress) {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iupdateStatusPhase(phase, iteration, progress)
                              : QRX_NO_CANCEL_REQUEST;
}

QRXCancelState QRXMsg::updateStatusIteration(int32_t iteration, double progress) {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iupdateStatusIteration(iteration, progress)
                              : QRX_NO_CANCEL_REQUEST;
}

QRXCancelState QRXMsg::updateStatusProgress(double progress) {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iupdateStatusProgress(progress)
                              : QRX_NO_CANCEL_REQUEST;
}

QRXCancelState QRXMsg::incrementStatusIteration(int32_t increment) {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iincrementStatusIteration(increment)
                              : QRX_NO_CANCEL_REQUEST;
}

QRXCancelState QRXMsg::incrementStatusProgress(double increment) {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iincrementStatusProgress(increment)
                              : QRX_NO_CANCEL_REQUEST;
}

QRXCancelState QRXMsg::updateStatusQuality(int32_t qualityIndex, double qualityValue) {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iupdateStatusQuality(qualityIndex, qualityValue)
                              : QRX_NO_CANCEL_REQUEST;
}

QRXCancelState QRXMsg::updateStatusMessage(int32_t statusMessage, const char* t0,
                                           const char* t1, const char* t2, const char* t3,
                                           const char* t4, const char* t5, const char* t6,
                                           const char* t7, const char* t8) {
  Locked msg;
  if (msg.get() == nullptr) return QRX_NO_CANCEL_REQUEST;
  return msg.get()->iupdateStatusMessage(statusMessage, t0, t1, t2, t3, t4, t5, t6, t7, t8);
}

// Without an instance the output arguments are left untouched, so callers should set them
// beforehand.
void QRXMsg::getStatus(int32_t& phase, int32_t& iteration, double& progress,
                       int32_t& qualityIndex, double& qualityValue, int32_t& statusMessage) {
  Locked msg;
  if (msg.get() != nullptr)
    msg.get()->igetStatus(phase, iteration, progress, qualityIndex, qualityValue, statusMessage);
}

short QRXMsg::writeKernelInfo(const QRXKernelInfo& info) {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iwriteKernelInfo(info) : QRX_SEV_ERROR;
}

short QRXMsg::writeCancelRequest() {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->iwriteCancelRequest() : QRX_SEV_ERROR;
}

int QRXMsg::taskIsRunning() {
  Locked msg;
  return msg.get() != nullptr ? msg.get()->itaskIsRunning() : 0;
}
