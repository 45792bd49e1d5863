// QRXSAXWords: the words of an element's text as the SAX readers of PMML
// Array and Matrix elements receive it, and the conversion of a word to a
// number.
//
// The XML parser may hand one text over in several pieces, even inside a
// word. feed() takes the pieces in order and answers the words of each, the
// word numbers running on over the whole text. The last word of a piece may
// go on in the next piece: it is answered with complete 0, and again, whole,
// from the next piece. A word is a run of units that are not blanks (the
// space and Unicode white space); in quoted mode a word that starts with a
// double quote runs to the next double quote not preceded by a backslash,
// and \" inside it stands for a double quote. A word longer than
// kMaxWordUnits is answered as too long, cut to that length.
//
// Thread safety: one thread at a time; a splitter belongs to its reader.
#ifndef QRX_SAX_WORDS_H
#define QRX_SAX_WORDS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <xercesc/util/XercesDefs.hpp>

class QRXSAXWords {
 public:
  static constexpr uint32_t kMaxWordUnits = 4096;

  struct Word {
    const XMLCh* units;
    uint32_t length;
    int32_t index;  // 0 for the first word of the text
    int complete;   // 0: the text may go on inside this word
    int tooLong;
  };

  explicit QRXSAXWords(int quoted) : mvQuoted(quoted) { reset(); }

  // The next text starts at word 0.
  void reset();
  // The words of the next piece of the text; valid until the next call.
  const std::vector<Word>& feed(const XMLCh* text, size_t length);

 private:
  void endWord(int complete);

  int mvQuoted;
  int32_t mvIndex;  // the number of the word in progress or the next one
  int mvInWord;
  int mvInQuote;
  XMLCh mvLast;    // the unit before, inside a quoted word
  size_t mvStart;  // where the word in progress starts in mvText
  int mvTooLong;
  std::u16string mvText;   // the words of this piece
  std::u16string mvCarry;  // the word going on into the next piece
  std::vector<Word> mvWords;
  std::vector<size_t> mvOffsets;  // where each word starts in mvText
};

// What a reader knows of the last word of its text so far, which may still
// go on in the next piece: the reader stores it at once (the text may end
// with it, and no end tag need follow), and takes it back when the whole
// word turns out not to be a number.
class QRXSAXPendingWord {
 public:
  QRXSAXPendingWord() { clear(); }
  void clear() {
    mvIndex = -1;
    mvOk = 1;
    mvStored = 0;
  }
  // Takes a word and whether it converted: store() stores its value,
  // remember() is called before a word that may go on is first stored, and
  // restore() puts back what it replaced. 0 for a complete word that is no
  // number.
  template <class Remember, class Store, class Restore>
  int take(const QRXSAXWords::Word& word, int ok, Remember remember, Store store, Restore restore) {
    if (word.index != mvIndex && !word.complete) {
      mvIndex = word.index;
      mvStored = 0;
      remember();
    }
    const bool open = word.index == mvIndex;
    if (ok) {
      store();
      if (open) mvStored = 1;
    } else if (open && mvStored) {
      restore();
      mvStored = 0;
    }
    if (!word.complete) {
      mvOk = ok;
      return 1;
    }
    if (open) clear();
    return ok;
  }
  // 0 while the word still open is no number.
  int isOk() const { return mvIndex < 0 || mvOk ? 1 : 0; }

 private:
  int32_t mvIndex;  // -1: no word open
  int mvOk;
  int mvStored;
};

// Number conversions of a word, as QRXString::asInteger (int32_t) and
// asRealC (double) convert its text: 1 when the word is a number, 0 when not
// (a too long word is none). The truncated forms read a real and take it
// toward zero for int32_t; 0 when that has no 32-bit value.
int qrxSAXWordToNumber(const QRXSAXWords::Word& word, int32_t& value);
int qrxSAXWordToNumber(const QRXSAXWords::Word& word, double& value);
int qrxSAXWordToTruncated(const QRXSAXWords::Word& word, int32_t& value);
int qrxSAXWordToTruncated(const QRXSAXWords::Word& word, double& value);
// The same for an attribute value; value is set only when it converts.
int qrxSAXAttributeToInteger(const XMLCh* text, int32_t& value);
int qrxSAXAttributeToTruncated(const XMLCh* text, int32_t& value);
int qrxSAXAttributeToTruncated(const XMLCh* text, double& value);

#endif
