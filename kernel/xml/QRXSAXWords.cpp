/*
 * Cuts text that arrives in pieces into words and converts words and attribute values to numbers.
 * feed() collects the units of a piece's words in mvText, and endWord() records each word by its
 * offset there. When a piece ends inside a word, mvCarry keeps its units while mvInWord,
 * mvInQuote, mvLast and mvTooLong keep its state, so the next feed() continues it. reset() has to
 * run between two texts, or the open word and the numbering would run on.
 */
#include "QRXSAXWords.h"

#include <unicode/uchar.h>

#include <cmath>

#include "QRXDRow.h"
#include "QRXNumberText.h"
#include "QRXString.h"

namespace {

// The blanks of QRXString's words; printable ASCII, the bulk of number text,
// is decided without the property lookup.
inline bool isBlank(XMLCh unit) {
  if (unit > 0x20 && unit < 0x7f) return false;
  return unit == 0x20 || u_isUWhiteSpace(unit);
}

// Calls read with the word as a NUL-terminated byte text. Number words are
// plain ASCII and are read straight from a stack copy; any other word goes
// through the thread's converter as a QRXString would.
template <class Read>
int readWord(const XMLCh* units, uint32_t length, Read read) {
  char bytes[QRXSAXWords::kMaxWordUnits + 1];
  bool ascii = length <= QRXSAXWords::kMaxWordUnits;
  for (uint32_t i = 0; ascii && i < length; ++i) {
    // A zero unit would end the byte copy early, and units from 0x80 up are not ASCII; either
    // sends the whole word to QRXString.
    if (units[i] == 0 || units[i] >= 0x80) {
      ascii = false;
    } else {
      bytes[i] = static_cast<char>(units[i]);
    }
  }
  if (ascii) {
    bytes[length] = '\0';
    return read(static_cast<const char*>(bytes));
  }
  const QRXString text(QRXUTF16ptr(units), length);
  return read(text.c_str());
}

// The real toward zero; 0 when that has no 32-bit value.
int qrxSAXTruncate(double real, int32_t& value) {
  // The cast is undefined outside the int32_t range, so the real is tested first: -2147483648.9
  // passes and gives -2147483648, while 2147483648.0 fails.
  if (!std::isfinite(real) || real <= -2147483649.0 || real >= 2147483648.0) return 0;
  value = static_cast<int32_t>(real);
  return 1;
}

template <class T>
int convertWord(const QRXSAXWords::Word& word, T& value, T (*convert)(const char*, int&)) {
  if (word.tooLong) return 0;
  return readWord(word.units, word.length, [&value, convert](const char* text) {
    int status = 0;
    value = convert(text, status);
    return status;
  });
}

}  // namespace

void QRXSAXWords::reset() {
  mvIndex = 0;
  mvInWord = 0;
  mvInQuote = 0;
  mvLast = 0;
  mvStart = 0;
  mvTooLong = 0;
  mvCarry.clear();
}

void QRXSAXWords::endWord(int complete) {
  // The units are set once the piece is done: mvText may still move.
  mvWords.push_back(
      Word{nullptr, static_cast<uint32_t>(mvText.size() - mvStart), mvIndex, complete, mvTooLong});
  mvOffsets.push_back(mvStart);
  // An incomplete word keeps its index and state, so its longer form comes back under the same
  // number.
  if (complete) {
    ++mvIndex;
    mvInWord = 0;
    mvInQuote = 0;
  }
}

const std::vector<QRXSAXWords::Word>& QRXSAXWords::feed(const XMLCh* text, size_t length) {
  mvWords.clear();
  mvOffsets.clear();
  mvText.clear();
  if (mvInWord) {
    mvText.swap(mvCarry);
    mvStart = 0;
  }
  mvCarry.clear();
  const auto append = [this](XMLCh unit) {
    // Units past the limit are dropped, so a carried word cannot grow without bound; mvTooLong
    // then stays set until the next word starts.
    if (mvText.size() - mvStart < kMaxWordUnits) {
      mvText.push_back(unit);
    } else {
      mvTooLong = 1;
    }
  };
  for (size_t i = 0; i < length; ++i) {
    const XMLCh u = text[i];
    if (!mvInWord) {
      if (isBlank(u)) continue;
      mvInWord = 1;
      mvStart = mvText.size();
      mvTooLong = 0;
      mvLast = u;
      // The opening quote is not stored, so "" gives a complete word of length 0.
      if (mvQuoted && u == u'"') {
        mvInQuote = 1;
      } else {
        append(u);
      }
      continue;
    }
    if (mvInQuote) {
      if (u == u'"') {
        if (mvLast != u'\\') {
          // The closing quote ends the word without a blank: "1"2 gives the words 1 and 2.
          endWord(1);
          continue;
        }
        // \" stands for the quote alone.
        if (!mvTooLong && mvText.size() > mvStart) mvText.back() = u;
      } else {
        append(u);
      }
      mvLast = u;
      continue;
    }
    if (isBlank(u)) {
      endWord(1);
    } else {
      append(u);
    }
  }
  // "1 23" followed by "4 " answers 1 and an incomplete 23, then a complete 234, again with index
  // 1.
  if (mvInWord) {
    endWord(0);
    mvCarry.assign(mvText, mvStart, std::u16string::npos);
  }
  for (size_t k = 0; k < mvWords.size(); ++k) mvWords[k].units = mvText.data() + mvOffsets[k];
  return mvWords;
}

int qrxSAXWordToNumber(const QRXSAXWords::Word& word, int32_t& value) {
  return convertWord(word, value, qrxStringToInteger);
}

int qrxSAXWordToNumber(const QRXSAXWords::Word& word, double& value) {
  return convertWord(word, value, qrxStringToRealC);
}

// Reads 2.7 as 2 and -2.7 as -2; value stays untouched on failure because the real goes to a local
// first.
int qrxSAXWordToTruncated(const QRXSAXWords::Word& word, int32_t& value) {
  double real = 0.0;
  return qrxSAXWordToNumber(word, real) && qrxSAXTruncate(real, value);
}

int qrxSAXWordToTruncated(const QRXSAXWords::Word& word, double& value) {
  return qrxSAXWordToNumber(word, value);
}

int qrxSAXAttributeToInteger(const XMLCh* text, int32_t& value) {
  int status = 0;
  const int32_t v = QRXString(QRXUTF16ptr(text)).asInteger(status);
  // Unlike convertWord(), which assigns value even when the conversion fails, this keeps the
  // caller's value on failure.
  if (status) value = v;
  return status;
}

int qrxSAXAttributeToTruncated(const XMLCh* text, double& value) {
  int status = 0;
  const double v = QRXString(QRXUTF16ptr(text)).asRealC(status);
  if (status) value = v;
  return status;
}

int qrxSAXAttributeToTruncated(const XMLCh* text, int32_t& value) {
  double real = 0.0;
  return qrxSAXAttributeToTruncated(text, real) && qrxSAXTruncate(real, value);
}
