// The hand-off of a Matrix element from the DOM reader to the PMML matrix
// types. Until the matrix readers exist, a Matrix element cannot be read:
// every form answers -2. The matrix readers replace this file with calls of
// the matrix's loadXML(document, node).
#include "QRXDOMDocument.h"

short QRXDOMDocument::getContentMatrix(const DOMNode*, QRXDSymmMatrix<int32_t>*&) const {
  return -2;
}

short QRXDOMDocument::getContentMatrix(const DOMNode*, QRXDSymmMatrix<double>*&) const {
  return -2;
}

short QRXDOMDocument::getContentMatrix(const DOMNode*, QRXDNonSymmMatrix<int32_t>*&) const {
  return -2;
}

short QRXDOMDocument::getContentMatrix(const DOMNode*, QRXDNonSymmMatrix<double>*&) const {
  return -2;
}
