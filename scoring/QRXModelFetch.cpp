/*
 * Scores one record through a task, turns the task's status into the host's, and writes trace
 * lines as the trace level asks. The trace helpers are kept out of line, so a fetch without
 * tracing pays only for the level tests.
 */
#include <sstream>

#include "QRXContextObject.h"
#include "QRXModelOpen.h"
#include "QRXScoringTask.h"
#include "QRXScoringTrace.h"

using namespace qrxscoring;

namespace {

// The trace lines of a record, apart from the records' own code.
__attribute__((noinline, cold)) void traceRecord(const char* record, const QRXXMLScoringTask* task) {
  std::ostringstream line;
  line << (record != nullptr ? record : "") << "\n" << kTrcTaskAt << static_cast<const void*>(task);
  qrxScoringTrace(QRXTRC_ALL, line);
}

// Expects a level of at least QRXTRC_BASIC. A failure traces the record alone, a warning the
// record with its result, and a success the result alone, at rising levels.
__attribute__((noinline, cold)) void traceOutcome(int32_t level, short status, const char* record,
                                                  char** resultText) {
  const char* text = resultText != nullptr && *resultText != nullptr ? *resultText : "";
  if (status < 0) {
    qrxScoringTrace(QRXTRC_BASIC, record != nullptr ? record : "");
  } else if (status == QRX_SEV_WARNING && level >= QRXTRC_MOST) {
    std::ostringstream line;
    line << (record != nullptr ? record : "") << "\n" << text;
    qrxScoringTrace(QRXTRC_MOST, line);
  } else if (status == 0 && level >= QRXTRC_ALL) {
    qrxScoringTrace(QRXTRC_ALL, text);
  }
}

}  // namespace

short qrxModelFetch(QRXContextObject* context, QRXXMLScoringTask* task, char* record,
                    char** resultText, short* scored) {
  // Without kernels the call succeeds and leaves resultText and scored untouched.
  if (!kHasKernels) return 0;
  // The trace is asked once per record; its lines differ only in level.
  const int32_t level = qrxScoringTraceLevel();
  if (level >= QRXTRC_ALL) traceRecord(record, task);
  short status =
      task != nullptr ? task->scoring_fetch(record, resultText, level >= QRXTRC_ALL) : QRX_SEV_ERROR;
  // Stored before the context translates the status, so the caller can still see what the task
  // itself answered. A null task gives QRX_SEV_ERROR here.
  if (scored != nullptr) *scored = status;
  if (context != nullptr) status = context->generateKernelMessage(status, 1);
  if (level >= QRXTRC_BASIC) traceOutcome(level, status, record, resultText);
  return status;
}

