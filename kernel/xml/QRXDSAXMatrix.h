// QRXDSAXMatrix<T>: a PMML "Matrix" (T = int32_t or double) that reads
// itself as the SAX handler of its element.
//
// The element that holds the reader hands it every start tag and text of the
// Matrix element, its own start tag included. The Matrix attributes set the
// kind, the sizes and the defaults; the content is either Array rows (one
// diagonal Array for kind "diagonal") or MatCell elements, never both. Rows
// and cells beyond the sizes given grow the matrix (square when symmetric or
// diagonal), up to QRX_DMATRIX_MAX_DOCUMENT_CELLS rows and columns; storage
// beyond that many values is refused (limitStorage). Numbers are read as
// reals in neutral notation and taken toward zero for int32_t.
//
// The first content error (an unknown tag, a second Matrix, Arrays and
// MatCells mixed, a second diagonal Array, a negative or unreadable size or
// index, a number that does not read, a matrix that would grow or store
// beyond the bounds) clears the validity flag: from then on the reader takes
// nothing more, and what was stored stays.
//
// The parser may hand one text over in several characters calls; they are
// read as one text, which the next start tag or an end tag ends. Every value
// is stored as soon as its word is read, so a reader that sees no end tags
// holds its values all the same, and compliesToDTD() accounts for a last
// word still open.
//
// Thread safety: one thread at a time; a reader belongs to its element.
#ifndef QRX_DSAX_MATRIX_H
#define QRX_DSAX_MATRIX_H

#include <cstdint>
#include <xercesc/sax2/DefaultHandler.hpp>

#include "QRXDMatrix.h"
#include "QRXSAXWords.h"
#include "qrxexport.h"

class QRXUXMLostream;

template <class T>
class QRXDSAXMatrix : public QRXDMatrix<T>, public XERCES_CPP_NAMESPACE::DefaultHandler {
 public:
  // An empty 0 x 0 matrix, valid.
  QRXDSAXMatrix();
  QRXDSAXMatrix(const QRXDSAXMatrix& other);
  QRXDSAXMatrix& operator=(const QRXDSAXMatrix& other);
  ~QRXDSAXMatrix() override;

  void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                    const XERCES_CPP_NAMESPACE::Attributes& attributes) override;
  void characters(const XMLCh* const chars, const XMLSize_t length) override;
  void endElement(const XMLCh* const uri, const XMLCh* const localname,
                  const XMLCh* const qname) override;

  // saveXML; 0.
  short buildXML(QRXUXMLostream& out) const;
  // 1 while everything read so far is valid.
  int compliesToDTD() const { return valid && !mvWordFailed && mvPending.isOk() ? 1 : 0; }

 private:
  void startMatrix(const XERCES_CPP_NAMESPACE::Attributes& attributes);
  void startArray(const XERCES_CPP_NAMESPACE::Attributes& attributes);
  void startMatCell(const XERCES_CPP_NAMESPACE::Attributes& attributes);
  // enlarge within the bound of documents; square when square is set.
  short grow(int64_t rows, int64_t cols, int square);
  void endText();
  void storeWord(const QRXSAXWords::Word& word, int32_t row, int32_t col);

  // 0 no content yet, 1 the diagonal Array, 2 Array rows, 3 MatCells.
  int mode;
  // The Array being read (modes 1 and 2) or the MatCell's row (mode 3).
  int32_t currentRow;
  int32_t currentCol;
  int valid;
  QRXSAXWords mvWords;
  // A word of the text is no number: the rest of the text is still read,
  // and the flag is cleared when the text ends.
  int mvWordFailed;
  QRXSAXPendingWord mvPending;
  T mvOldValue;  // what the cell of the open word held
  T mvCellOld;   // mode 3: what the cell held before its text
};

extern template class QRX_EXPORT QRXDSAXMatrix<int32_t>;
extern template class QRX_EXPORT QRXDSAXMatrix<double>;

#endif
