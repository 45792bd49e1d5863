/*
 * Writes one text or number into a caller's column buffer and sets its indicator to -1 for NULL or
 * 0 for a value. The text writers share putText, which copies a text that fits and cuts a longer
 * one. qrxPutLastItem hands over the back of a list and removes it, so repeated calls deliver the
 * items from last to first.
 */
#include "QRXTableRows.h"

#include <cstring>

namespace {

constexpr char kDots[] = "...";
constexpr uint32_t kDotsRoom = 4;  // the dots and the place of a cut character

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of text that fit in n, backed off to a character start.
uint32_t cutAt(const QRXString& text, uint32_t n, bool utf8) {
  // A UTF-8 continuation byte at n means the cut would split a character, so n moves back to that
  // character's first byte.
  if (utf8)
    while (n > 0 && isContinuation(text.c_str()[n])) --n;
  return n;
}

void putText(char* column, int16_t* indicator, const QRXString& text, uint32_t bound, bool utf8,
             bool dotted) {
  const uint32_t length = text.length();
  if (length == 0) {
    column[0] = '\0';
    *indicator = -1;
    return;
  }
  *indicator = 0;
  if (length <= bound) {
    std::memcpy(column, text.c_str(), length);
    column[length] = '\0';
    return;
  }
  // Below 4 bytes the dots have no room; the test also keeps the unsigned bound - kDotsRoom from
  // wrapping around.
  if (!dotted || bound < kDotsRoom) {
    const uint32_t n = cutAt(text, bound, utf8);
    std::memcpy(column, text.c_str(), n);
    column[n] = '\0';
    return;
  }
  // With bound 10, at most 6 bytes of text are kept, followed by three dots and the terminator.
  const uint32_t n = cutAt(text, bound - kDotsRoom, utf8);
  std::memcpy(column, text.c_str(), n);
  std::memcpy(column + n, kDots, sizeof kDots);
}

}  // namespace

void qrxPutCutText(char* column, int16_t* indicator, const QRXString& text, uint32_t bound,
                   bool utf8) {
  putText(column, indicator, text, bound, utf8, false);
}

void qrxPutDottedText(char* column, int16_t* indicator, const QRXString& text, uint32_t bound,
                      bool utf8) {
  putText(column, indicator, text, bound, utf8, true);
}

void qrxPutLastItem(char* column, int16_t* indicator, std::vector<QRXString>& list,
                    uint32_t bound, bool utf8) {
  if (list.empty()) {
    column[0] = '\0';
    *indicator = -1;
    return;
  }
  qrxPutDottedText(column, indicator, list.back(), bound, utf8);
  list.pop_back();
}

void qrxPutReal(float* column, int16_t* indicator, double value, bool isNull) {
  *indicator = isNull ? -1 : 0;
  *column = isNull ? 0.0f : static_cast<float>(value);
}

// A negative value is still stored; only the indicator marks it as NULL.
void qrxPutInteger(int32_t* column, int16_t* indicator, int32_t value) {
  *indicator = value < 0 ? -1 : 0;
  *column = value;
}

void qrxPutBigint(int64_t* column, int16_t* indicator, int32_t value) {
  *indicator = value < 0 ? -1 : 0;
  *column = static_cast<int64_t>(value);
}

void qrxPutSmallint(int16_t* column, int16_t* indicator, int32_t value) {
  *indicator = value < 0 ? -1 : 0;
  *column = static_cast<int16_t>(value & 0xFFFF);
}
