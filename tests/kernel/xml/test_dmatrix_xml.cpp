// The PMML Matrix reader from the DOM and its hand-off from the document.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "QRXDMatrix.h"
#include "QRXDOMDocument.h"
#include "QRXUXMLostream.h"
#include "test_dmatrix_support.h"
#include "test_dom_support.h"

namespace {

using dmatrixtest::cells;
using dmatrixtest::xml;

using State = QRXDMatrix<double>::QRXMATTYPE;

// Reads PMML Matrix elements into matrices of double and int32_t and compares status, size,
// storage state and cell values with what the text should give. Text goes through the fixture's
// DOM document, and the resulting element is passed to the matrix's own loadXML or, in one test,
// to the document's getContentMatrix. Status 0 means the matrix was read and -2 that it was
// refused. The last test closes the circle by writing matrices in six storage states and reading
// their text back.
class DMatrixLoadTest : public DomTest {
 protected:
  template <class M>
  short load(const std::string& text, M& matrix) {
    // The base class name must be spelled out, because the template above hides the inherited load
    // and a plain call would not find the one that takes only text.
    return matrix.loadXML(doc, DomTest::load(text));
  }
};

// Expected cells are listed row by row. A position the text leaves out takes the default for its
// place: in "cells" the two MatCells fill (1,0) and (0,1), and diagDefault puts 1 at (0,0) and
// (1,1). In "lower triangle" the second Array gives (1,0)=2 and (1,1)=3, and the 2 appears again
// at (0,1).
TEST_F(DMatrixLoadTest, readsEachContentForm) {
  struct Case {
    const char* name;
    const char* text;
    int32_t rows;
    int32_t cols;
    std::vector<double> cells;
  };
  const std::vector<Case> cases = {
      {"rows",
       "<Matrix nbRows='2' nbCols='3'><Array n='3'>1 2 3</Array><Array n='3'>4 5 6</Array>"
       "</Matrix>",
       2,
       3,
       {1, 2, 3, 4, 5, 6}},
      {"short rows keep the defaults",
       "<Matrix nbRows='2' nbCols='2' offDiagDefault='9'><Array n='1'>1</Array>"
       "<Array n='2'>4 5</Array></Matrix>",
       2,
       2,
       {1, 9, 4, 5}},
      {"lower triangle",
       "<Matrix kind='symmetric' nbRows='3' nbCols='3'><Array n='1'>1</Array>"
       "<Array n='2'>2 3</Array><Array n='3'>4 5 6</Array></Matrix>",
       3,
       3,
       {1, 2, 4, 2, 3, 5, 4, 5, 6}},
      {"diagonal",
       "<Matrix kind='diagonal' nbRows='3' nbCols='3' offDiagDefault='-1'>"
       "<Array n='3'>4 5 6</Array></Matrix>",
       3,
       3,
       {4, -1, -1, -1, 5, -1, -1, -1, 6}},
      {"cells",
       "<Matrix nbRows='2' nbCols='2' diagDefault='1'><MatCell row='1' col='0'>7</MatCell>"
       "<MatCell row='0' col='1'>-2.5</MatCell></Matrix>",
       2,
       2,
       {1, -2.5, 7, 1}},
      {"no content", "<Matrix nbRows='1' nbCols='2' offDiagDefault='3'/>", 1, 2, {3, 3}},
  };
  for (const Case& c : cases) {
    // Starting at 0 x 0 proves that the size comes from nbRows and nbCols and not from the
    // constructor.
    QRXDNonSymmMatrix<double> m(0, 0);
    ASSERT_EQ(load(c.text, m), 0) << c.name;
    EXPECT_EQ(m.getNbRows(), c.rows) << c.name;
    EXPECT_EQ(m.getNbCols(), c.cols) << c.name;
    EXPECT_EQ(cells(m), c.cells) << c.name;
  }
}

// A refusal of the content comes after the matrix has taken its new size, so it is 3 x 3 in these
// cases although the status is -2. Callers must therefore not take -2 to mean an untouched matrix.
TEST_F(DMatrixLoadTest, refusesContentThatDoesNotFitAndKeepsWhatWasRead) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<double> cells;  // what the 3 x 3 matrix holds afterwards
  };
  // A wrong number of Arrays stores nothing, while a fault met on the way keeps the cells before
  // it. With MatCell row 3, the 5 at (0,1) stays and the later 7 at (2,2) is not stored. The row
  // of four values leaves 4 5 6 in place before the refusal, but "4 x 6" leaves its whole row at
  // zero, even the 4 that could be read.
  const std::vector<Case> cases = {
      {"two diagonal Arrays",
       "<Matrix kind='diagonal' nbRows='3' nbCols='3'><Array n='3'>1 2 3</Array>"
       "<Array n='3'>1 2 3</Array></Matrix>",
       std::vector<double>(9, 0.0)},
      {"fewer rows than nbRows",
       "<Matrix nbRows='3' nbCols='3'><Array n='3'>1 2 3</Array><Array n='3'>1 2 3</Array>"
       "</Matrix>",
       std::vector<double>(9, 0.0)},
      {"MatCell row equal to nbRows",
       "<Matrix nbRows='3' nbCols='3'><MatCell row='0' col='1'>5</MatCell>"
       "<MatCell row='3' col='0'>6</MatCell><MatCell row='2' col='2'>7</MatCell></Matrix>",
       {0, 5, 0, 0, 0, 0, 0, 0, 0}},
      {"MatCell column beyond nbCols",
       "<Matrix nbRows='3' nbCols='3'><MatCell row='0' col='3'>5</MatCell></Matrix>",
       std::vector<double>(9, 0.0)},
      {"MatCell without row", "<Matrix nbRows='3' nbCols='3'><MatCell col='0'>5</MatCell></Matrix>",
       std::vector<double>(9, 0.0)},
      {"MatCell value no number",
       "<Matrix nbRows='3' nbCols='3'><MatCell row='1' col='1'>4</MatCell>"
       "<MatCell row='0' col='0'>x</MatCell></Matrix>",
       {0, 0, 0, 0, 4, 0, 0, 0, 0}},
      {"row longer than nbCols",
       "<Matrix nbRows='3' nbCols='3'><Array n='3'>1 2 3</Array><Array n='4'>4 5 6 7</Array>"
       "<Array n='3'>8 9 10</Array></Matrix>",
       {1, 2, 3, 4, 5, 6, 0, 0, 0}},
      {"row Array that does not read",
       "<Matrix nbRows='3' nbCols='3'><Array n='3'>1 2 3</Array><Array n='3'>4 x 6</Array>"
       "<Array n='3'>7 8 9</Array></Matrix>",
       {1, 2, 3, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    QRXDNonSymmMatrix<double> m(0, 0);
    EXPECT_EQ(load(c.text, m), -2) << c.name;
    ASSERT_EQ(m.getNbRows(), 3) << c.name;
    EXPECT_EQ(cells(m), c.cells) << c.name;
  }
}

// Unlike a fault in the content, a refused size leaves the matrix as it was: still 2 x 2 and
// holding nothing but defaults. The third text has a valid MatCell, which must not be stored
// either, and its rows times columns do not fit in 32 signed bits.
TEST_F(DMatrixLoadTest, refusesSizesADocumentMustNotGive) {
  const char* texts[] = {
      "<Matrix nbRows='-1' nbCols='3'/>",
      "<Matrix nbRows='16777217' nbCols='3'/>",
      "<Matrix nbRows='2147483647' nbCols='2'><MatCell row='0' col='0'>1</MatCell></Matrix>",
      "<Matrix kind='symmetric' nbRows='2' nbCols='3'/>",
  };
  for (const char* text : texts) {
    QRXDNonSymmMatrix<double> m(2, 2);
    EXPECT_EQ(load(text, m), -2) << text;
    EXPECT_EQ(m.getNbRows(), 2) << text;
    EXPECT_EQ(m.getNbCols(), 2) << text;
    EXPECT_EQ(m.getState(), State::defaultsOnly) << text;
  }
  // Here the text names no kind, so the refusal comes from the type of the receiving matrix and
  // not from the element.
  QRXDSymmMatrix<double> symmetric(2);
  EXPECT_EQ(load("<Matrix nbRows='2' nbCols='3'/>", symmetric), -2)
      << "a symmetric matrix stays square";
  EXPECT_EQ(symmetric.loadXML(doc, nullptr), -2);
}

// As full storage, 4100 x 4100 would take 16,810,000 cells, but the diagonal form needs only 4100
// values. The sparse matrix goes further, with 100000 rows and columns and one stored cell.
TEST_F(DMatrixLoadTest, theBoundIsOnStorageNotOnTheShape) {
  std::string text = "<Matrix kind='diagonal' nbRows='4100' nbCols='4100'><Array n='4100'>";
  for (int i = 0; i < 4100; ++i) text += "3 ";
  text += "</Array></Matrix>";
  QRXDNonSymmMatrix<double> diagonal(0, 0);
  ASSERT_EQ(load(text, diagonal), 0);
  EXPECT_EQ(diagonal.getState(), State::diagonal);
  EXPECT_EQ(diagonal.getElement(4099, 4099), 3.0);
  QRXDSymmMatrix<double> sparse(0);
  EXPECT_EQ(load("<Matrix kind='symmetric' nbRows='100000' nbCols='100000'>"
                 "<MatCell row='99999' col='3'>7</MatCell></Matrix>",
                 sparse),
            0);
  // The cell was given as row 99999, column 3, and is asked for with the indices swapped, so this
  // also checks that a symmetric matrix finds it from either side.
  EXPECT_EQ(sparse.getElement(3, 99999), 7.0);
  // The caller's own limit is kept after reading.
  EXPECT_EQ(sparse.storageRefused(), 0);
}

TEST_F(DMatrixLoadTest, aMatrixThatHoldsCellsIsOnlyEnlarged) {
  QRXDNonSymmMatrix<double> m(2, 2);
  m.setElement(0, 1, 3.0);
  // Shrinking to one row is refused although the stored cell (0,1) would still fit in 1 x 2. The
  // cell must survive this, since the expected cells after the next load include its 3.
  EXPECT_EQ(load("<Matrix nbRows='1' nbCols='2'/>", m), -2);
  ASSERT_EQ(load("<Matrix nbRows='3' nbCols='3' offDiagDefault='8'>"
                 "<MatCell row='2' col='2'>4</MatCell></Matrix>",
                 m),
            0);
  EXPECT_EQ(cells(m), (std::vector<double>{0, 3, 0, 0, 0, 0, 0, 0, 4}))
      << "the defaults stay once cells are stored";
}

// The second Array has one value for two columns, so (1,1) comes from diagDefault and is 3.
TEST_F(DMatrixLoadTest, integerMatricesReadIntegers) {
  QRXDNonSymmMatrix<int32_t> m(0, 0);
  ASSERT_EQ(load("<Matrix nbRows='2' nbCols='2' diagDefault='3'><Array n='2'>1 2</Array>"
                 "<Array n='1'>4</Array></Matrix>",
                 m),
            0);
  EXPECT_EQ(cells(m), (std::vector<int32_t>{1, 2, 4, 3}));
  // A fraction is refused for an integer matrix and not rounded or cut to 2.
  QRXDNonSymmMatrix<int32_t> cellsOnly(0, 0);
  EXPECT_EQ(load("<Matrix nbRows='2' nbCols='2'><MatCell row='0' col='0'>2.5</MatCell></Matrix>",
                 cellsOnly),
            -2);
}

TEST_F(DMatrixLoadTest, theDocumentHandsTheMatrixElementToTheMatrix) {
  DomTest::load(
      "<Model><Matrix kind='symmetric' nbRows='2' nbCols='2'><Array n='1'>1</Array>"
      "<Array n='2'>2 3</Array></Matrix></Model>");
  const xercesc::DOMElement* matrix = doc.getUniqueElementByTagName(QRXString("Matrix"));
  QRXDSymmMatrix<double> symmetric(0);
  QRXDSymmMatrix<double>* s = &symmetric;
  EXPECT_EQ(doc.getContentMatrix(matrix, s), 0);
  EXPECT_EQ(cells(symmetric), (std::vector<double>{1, 2, 2, 3}));
  // The same element is read a second time, now into a general matrix of another cell type, so the
  // first reading must leave the DOM usable.
  QRXDNonSymmMatrix<int32_t> general(0, 0);
  QRXDNonSymmMatrix<int32_t>* g = &general;
  EXPECT_EQ(doc.getContentMatrix(matrix, g), 0);
  EXPECT_TRUE(general.isSymmetric()) << "the kind makes the matrix symmetric";
  EXPECT_EQ(cells(general), (std::vector<int32_t>{1, 2, 2, 3}));
  QRXDSymmMatrix<int32_t>* none = nullptr;
  EXPECT_EQ(doc.getContentMatrix(matrix, none), -2);
}

// Each matrix is brought into a different storage state, written as text and read into an empty
// general matrix. Size, cells and symmetry must match; the storage state of the copy is not
// compared.
TEST_F(DMatrixLoadTest, whatTheWriterWritesReadsBackInEveryForm) {
  std::vector<QRXDNonSymmMatrix<double>> general;
  for (int i = 0; i < 4; ++i) {
    general.emplace_back(4, 6);
    // A default other than zero shows whether the writer passes defaults on: a lost one would read
    // back as 0 in the cells that were not set.
    general.back().setOffDiagDefault(-1.0);
  }
  general[1].setElement(2, 2, 5.0);  // diagonal
  general[2].setElement(2, 2, 5.0);
  general[2].setElement(3, 5, 0.25);  // diagonal and cells
  general[3].setElement(3, 5, 0.25);  // cells
  QRXDNonSymmMatrix<double> full(2, 2);
  // 0.1 has no exact binary form, and the cells are compared for equality, so the written text
  // must carry enough digits to give back the same double.
  full.setElement(1, 0, 0.1);
  QRXDSymmMatrix<double> packed(3);
  packed.setElement(0, 0, 2.0);
  packed.setElement(0, 2, -7.5);
  // The pointers into general are taken only after the vector has stopped growing, because a
  // reallocation would leave them dangling.
  std::vector<const QRXDMatrix<double>*> all = {&general[0], &general[1], &general[2],
                                                &general[3], &full,       &packed};
  // These stand in the same order as the pointers above; a matrix added to one list needs its
  // state at the same place in the other.
  const State states[] = {State::defaultsOnly, State::diagonal, State::diagonalSparse,
                          State::sparse,       State::full,     State::fullSymmetric};
  for (size_t i = 0; i < all.size(); ++i) {
    const QRXDMatrix<double>& original = *all[i];
    ASSERT_EQ(original.getState(), states[i]);
    const std::string text = xml(original);
    QRXDNonSymmMatrix<double> back(0, 0);
    ASSERT_EQ(load(text, back), 0) << text;
    EXPECT_EQ(back.getNbRows(), original.getNbRows()) << text;
    EXPECT_EQ(back.getNbCols(), original.getNbCols()) << text;
    EXPECT_EQ(cells(back), cells(original)) << text;
    // For packed, the symmetry has to travel through the text, because the receiving matrix is of
    // the general type.
    EXPECT_EQ(back.isSymmetric(), original.isSymmetric()) << text;
  }
}

}  // namespace
