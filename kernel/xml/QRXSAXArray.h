// QRXSAXArray<T>: a PMML "Array" of numbers (T = int32_t or double) that
// reads itself as the SAX handler of its element.
//
// The element that holds the reader hands it the Array's start tag and the
// text below it. The attribute "n" grows the array to n elements (the
// default element, 0); the words of the text then replace or append the
// elements from 0 on; quoted words are allowed. The first content error (a
// start tag other than "Array", an "n" that is no integer or exceeds
// QRX_DMATRIX_MAX_DOCUMENT_CELLS, a word that is no number) clears the
// validity flag: from then on the reader takes nothing more, and what was
// stored stays.
//
// The parser may hand one text over in several characters calls; they are
// read as one text, which the next start tag or the end tag ends. Every value
// is stored as soon as its word is read, so a reader that sees no end tag
// holds its values all the same, and compliesToDTD() accounts for a last
// word still open.
//
// Thread safety: one thread at a time; a reader belongs to its element.
#ifndef QRX_SAX_ARRAY_H
#define QRX_SAX_ARRAY_H

#include <cstdint>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "QRXArray.h"
#include "QRXSAXWords.h"
#include "qrxexport.h"

class QRXUXMLostream;

template <class T>
class QRXSAXArray : public QRXArray<T>, public XERCES_CPP_NAMESPACE::DefaultHandler {
 public:
  // An empty, valid array.
  QRXSAXArray();
  QRXSAXArray(const QRXSAXArray& other);
  QRXSAXArray& operator=(const QRXSAXArray& other);
  ~QRXSAXArray() override;

  void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                    const XERCES_CPP_NAMESPACE::Attributes& attributes) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void endElement(const XMLCh* const uri, const XMLCh* const localname,
                  const XMLCh* const qname) override;

  // The array as a PMML Array element: the status of qrxWriteArrayXML.
  short buildXML(QRXUXMLostream& out) const;
  // 1 while everything read so far is valid.
  int compliesToDTD() const { return valid && !mvWordFailed && mvPending.isOk() ? 1 : 0; }

 private:
  void endText();
  void storeWord(const QRXSAXWords::Word& word);

  int valid;
  QRXSAXWords mvWords;
  // A word of the text is no number: the rest of the text is still read,
  // and the flag is cleared when the text ends.
  int mvWordFailed;
  QRXSAXPendingWord mvPending;
  // What the position of the open word held: its element and the count.
  T mvOldValue;
  int32_t mvOldCount;
};

extern template class QRX_EXPORT QRXSAXArray<int32_t>;
extern template class QRX_EXPORT QRXSAXArray<double>;

#endif
