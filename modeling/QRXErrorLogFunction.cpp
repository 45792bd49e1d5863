// DM_getLastErrors: the last entries of the modeling error log as rows. The
// reader lives in the scratchpad (its full address) from the open call to
// the final call; it holds the log as it was at the open call.
#include <cstring>
#include <new>

#include "QRXErrorFile.h"
#include "QRXModelingTexts.h"

namespace {

QRXErrorFile* readerOf(const sqludf_scratchpad* pad) {
  QRXErrorFile* reader = nullptr;
  std::memcpy(&reader, pad->data, sizeof reader);
  return reader;
}

void keepReader(sqludf_scratchpad* pad, QRXErrorFile* reader) {
  std::memcpy(pad->data, &reader, sizeof reader);
}

// Whole characters of at most room bytes: a multi-byte character is never
// cut in two.
void copyCut(char* out, const QRXString& s, size_t room) {
  size_t n = std::min<size_t>(s.length(), room);
  if (n < s.length())
    while (n > 0 && (static_cast<unsigned char>(s.c_str()[n]) & 0xC0) == 0x80) --n;
  std::memcpy(out, s.c_str(), n);
  out[n] = '\0';
}

void fetch(QRXErrorFile* reader, int32_t* number, char* message, char* date, char* time,
           char* type, int32_t* threadId, int32_t* event, int16_t* inds[7], char* sqlState) {
  QRXString d, t, y, m;
  int32_t tid = 0, ev = 0;
  if (reader == nullptr || reader->getError(d, t, y, m, &tid, &ev) != 1) {
    std::memcpy(sqlState, qrxx::kEndOfTable, SQLUDF_SQLSTATE_LEN + 1);
    return;
  }
  *number = reader->getCount();
  *inds[0] = 0;
  const QRXString* texts[] = {&m, &d, &t, &y};
  char* areas[] = {message, date, time, type};
  const size_t rooms[] = {qrxx::kLogMessageLen, qrxx::kLogStampLen, qrxx::kLogStampLen, 1};
  for (int k = 0; k < 4; ++k) {
    if (texts[k]->length() == 0) continue;
    copyCut(areas[k], *texts[k], rooms[k]);
    *inds[k + 1] = 0;
  }
  *threadId = tid;
  *inds[5] = 0;
  *event = ev;
  *inds[6] = 0;
}

}  // namespace

static_assert(sizeof(void*) <= SQLUDF_SCRATCHPAD_MAX, "the reader's address fits");

void udf_getLastErrors(int32_t* count, int32_t* number, char* message, char* date, char* time,
                       char* type, int32_t* threadId, int32_t* event, int16_t* indCount,
                       int16_t* indNumber, int16_t* indMessage, int16_t* indDate,
                       int16_t* indTime, int16_t* indType, int16_t* indThreadId,
                       int16_t* indEvent, char* sqlState, char*, char*, char*,
                       sqludf_scratchpad* scratchpad, int32_t* callType) {
  try {
    switch (*callType) {
      case SQLUDF_TF_OPEN: {
        delete readerOf(scratchpad);
        keepReader(scratchpad, nullptr);
        QRXErrorFile* reader = new QRXErrorFile;
        keepReader(scratchpad, reader);
        const int32_t wanted = *indCount < 0 ? 1 : (*count == 0 ? qrxx::kLogAllEntries : *count);
        reader->readLines(wanted);
        break;
      }
      case SQLUDF_TF_FETCH: {
        int16_t* inds[7] = {indNumber, indMessage, indDate,  indTime,
                            indType,   indThreadId, indEvent};
        fetch(readerOf(scratchpad), number, message, date, time, type, threadId, event, inds,
              sqlState);
        break;
      }
      case SQLUDF_TF_FINAL:
        delete readerOf(scratchpad);
        keepReader(scratchpad, nullptr);
        break;
      default: break;
    }
  } catch (...) {
    // A log too large to read yields no (more) rows.
    delete readerOf(scratchpad);
    keepReader(scratchpad, nullptr);
    std::memcpy(sqlState, qrxx::kEndOfTable, SQLUDF_SQLSTATE_LEN + 1);
  }
}
