// The hand-off of a Matrix element from the DOM reader to the PMML matrix
// that the caller created.
#include "QRXDMatrix.h"
#include "QRXDOMDocument.h"

namespace {

template <class M>
short loadInto(const QRXDOMDocument& document, const xercesc::DOMNode* node, M* matrix) {
  return matrix != nullptr ? matrix->loadXML(document, node) : -2;
}

}  // namespace

short QRXDOMDocument::getContentMatrix(const DOMNode* node,
                                       QRXDSymmMatrix<int32_t>*& matrix) const {
  return loadInto(*this, node, matrix);
}

short QRXDOMDocument::getContentMatrix(const DOMNode* node, QRXDSymmMatrix<double>*& matrix) const {
  return loadInto(*this, node, matrix);
}

short QRXDOMDocument::getContentMatrix(const DOMNode* node,
                                       QRXDNonSymmMatrix<int32_t>*& matrix) const {
  return loadInto(*this, node, matrix);
}

short QRXDOMDocument::getContentMatrix(const DOMNode* node,
                                       QRXDNonSymmMatrix<double>*& matrix) const {
  return loadInto(*this, node, matrix);
}
