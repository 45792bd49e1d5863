// Shared by the PMML matrix tests: a matrix's cells row by row, and its PMML
// text as the writer writes it.
#ifndef QRX_TEST_DMATRIX_SUPPORT_H
#define QRX_TEST_DMATRIX_SUPPORT_H

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "QRXDMatrix.h"
#include "QRXUXMLostream.h"

namespace dmatrixtest {

template <class T>
std::vector<T> cells(const QRXDMatrix<T>& m) {
  std::vector<T> all;
  for (int32_t r = 0; r < m.getNbRows(); ++r)
    for (int32_t c = 0; c < m.getNbCols(); ++c) all.push_back(m.getElement(r, c));
  return all;
}

template <class T>
std::string xml(const QRXDMatrix<T>& m) {
  std::ostringstream out;
  {
    QRXUXMLostream stream(out, 2);
    m.saveXML(stream);
  }
  return out.str();
}

}  // namespace dmatrixtest

#endif
