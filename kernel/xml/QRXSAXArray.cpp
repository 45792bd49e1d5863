/*
 * Fills a numeric array from SAX callbacks. characters() passes each piece of text to mvWords,
 * storeWord() converts the words that come back, and mvPending decides whether a value is stored,
 * overwritten or taken back. A word open at the end of a piece comes back with the same index, so
 * one element can be stored more than once. A bad word only sets mvWordFailed; endText() turns
 * that into valid 0 and restarts the word numbering.
 */
#include "QRXSAXArray.h"

#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLString.hpp>

#include "QRXDMatrix.h"
#include "QRXDRow.h"

using xercesc::Attributes;
using xercesc::XMLString;

template <class T>
QRXSAXArray<T>::QRXSAXArray()
    : QRXArray<T>(T(), 2),
      xercesc::DefaultHandler(),
      valid(1),
      mvWords(1),
      mvWordFailed(0),
      mvOldValue(),
      mvOldCount(0) {}

template <class T>
QRXSAXArray<T>::QRXSAXArray(const QRXSAXArray& other)
    : QRXArray<T>(other),
      xercesc::DefaultHandler(),
      valid(other.valid),
      mvWords(other.mvWords),
      mvWordFailed(other.mvWordFailed),
      mvPending(other.mvPending),
      mvOldValue(other.mvOldValue),
      mvOldCount(other.mvOldCount) {}

template <class T>
QRXSAXArray<T>& QRXSAXArray<T>::operator=(const QRXSAXArray& other) {
  if (this != &other) {
    QRXArray<T>::operator=(other);
    valid = other.valid;
    mvWords = other.mvWords;
    mvWordFailed = other.mvWordFailed;
    mvPending = other.mvPending;
    mvOldValue = other.mvOldValue;
    mvOldCount = other.mvOldCount;
  }
  return *this;
}

template <class T>
QRXSAXArray<T>::~QRXSAXArray() = default;

template <class T>
void QRXSAXArray<T>::startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                                  const Attributes& attributes) {
  if (!valid) return;
  // Settles the text before this tag first, so that a bad word in it stops the reader before the
  // tag is looked at.
  endText();
  if (!valid) return;
  if (!XMLString::equals(qname, u"Array")) {
    valid = 0;
    return;
  }
  for (XMLSize_t i = 0; i < attributes.getLength(); ++i) {
    if (!XMLString::equals(attributes.getQName(i), u"n")) continue;
    int32_t n = 0;
    if (!qrxSAXAttributeToInteger(attributes.getValue(i), n) ||
        n > QRX_DMATRIX_MAX_DOCUMENT_CELLS) {
      valid = 0;
      return;
    }
    const int32_t count = this->numberOfElements();
    // A smaller or negative n changes nothing. With 2 elements and n = 5, positions 2 to 4 get the
    // default before the count becomes 5.
    if (n > count) {
      this->resize(n);
      for (int32_t k = count; k < n; ++k) this->putAtPosition(k, this->initValue());
      this->setNumberOfElements(n);
    }
  }
}

template <class T>
void QRXSAXArray<T>::characters(const XMLCh* const chars, const XMLSize_t length) {
  if (!valid) return;
  for (const QRXSAXWords::Word& word : mvWords.feed(chars, length)) {
    // storeWord() clears valid at the cell limit; the remaining words of this piece are then
    // dropped.
    if (!valid) return;
    storeWord(word);
  }
}

template <class T>
void QRXSAXArray<T>::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) {
  endText();
}

template <class T>
void QRXSAXArray<T>::storeWord(const QRXSAXWords::Word& word) {
  const int32_t i = word.index;
  if (i >= QRX_DMATRIX_MAX_DOCUMENT_CELLS) {
    valid = 0;
    return;
  }
  T value{};
  const int ok = qrxSAXWordToNumber(word, value);
  // If "12" arrives first, 12 is appended at once. If "3 " follows, 123 replaces it; if "x "
  // follows, 12x fails and the old count comes back.
  const int taken = mvPending.take(
      word, ok,
      [this, i] {
        mvOldCount = this->numberOfElements();
        mvOldValue = (*this)[i];
      },
      [this, i, &value] {
        if (i < this->numberOfElements()) {
          (*this)[i] = value;
        } else {
          this->addAtPosition(i, value);
        }
      },
      [this, i] {
        if (i < mvOldCount) {
          (*this)[i] = mvOldValue;
        } else {
          this->putAtPosition(i, this->initValue());
          this->setNumberOfElements(mvOldCount);
        }
      });
  if (!taken) mvWordFailed = 1;
}

template <class T>
void QRXSAXArray<T>::endText() {
  // The open word must be judged before clear(), which would make isOk() answer 1.
  if (mvWordFailed || !mvPending.isOk()) valid = 0;
  mvWordFailed = 0;
  mvPending.clear();
  mvWords.reset();
}

template <class T>
short QRXSAXArray<T>::buildXML(QRXUXMLostream& out) const {
  return qrxWriteArrayXML(out, this, 0);
}

template class QRXSAXArray<int32_t>;
template class QRXSAXArray<double>;
