// The PMML matrix: storage states, their transitions, enlarging, copying and
// the PMML writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "QRXArray.h"
#include "QRXDMatrix.h"
#include "QRXString.h"
#include "QRXUXMLostream.h"
#include "test_dmatrix_support.h"

namespace {

using dmatrixtest::cells;
using dmatrixtest::xml;

using Matrix = QRXDNonSymmMatrix<double>;
using SymmMatrix = QRXDSymmMatrix<double>;
using State = QRXDMatrix<double>::QRXMATTYPE;

// Reads the number of stored cells, which the public interface hides.
template <class Base>
struct Probe : Base {
  using Base::Base;
  // The base is a template parameter, so the inherited member is found only through this->.
  int32_t records() const { return this->nbSparse; }
};
using ProbeMatrix = Probe<Matrix>;

// A 30 x 30 matrix below the diagonal, cell k of the row-major walk.
void setBelow(Matrix& m, int count, int first = 0) {
  // k numbers the cells below the diagonal row by row, and a cell gets k + 1, which is never the
  // default 0 and so is always stored. With first, a later call goes on where an earlier one
  // stopped: setBelow(m, 1, 299) sets only cell k = 299, at (24, 23), to 300. There are 30 * 29 /
  // 2 = 435 such cells, which bounds first + count.
  int k = 0;
  for (int32_t r = 1; r < 30; ++r) {
    for (int32_t c = 0; c < r; ++c, ++k) {
      if (k < first) continue;
      if (k >= first + count) return;
      m.setElement(r, c, k + 1.0);
    }
  }
}

TEST(DMatrixStates, smallSymmetricMatrixGoesFromDiagonalToPackedStorage) {
  SymmMatrix m(3);  // threshold (3 + 1) * 3 / 6 = 2
  EXPECT_EQ(m.getDiagDefault(), 1.0);
  m.setElement(0, 0, 1.0);
  EXPECT_EQ(m.getState(), State::defaultsOnly) << "a default value stores nothing";
  m.setElement(0, 0, 5.0);
  EXPECT_EQ(m.getState(), State::diagonal);
  m.setElement(2, 0, 2.0);  // rows + 1 = 4 is not below 2
  EXPECT_EQ(m.getState(), State::fullSymmetric);
  // Cell (2, 0) is read at (0, 2) too, and the diagonal cells never set keep their default 1 after
  // the change of storage.
  EXPECT_EQ(cells(m), (std::vector<double>{5, 0, 2, 0, 1, 0, 2, 0, 1}));
  m.setElement(0, 1, 3.0);
  EXPECT_EQ(m.getElement(1, 0), 3.0) << "(0, 1) and (1, 0) are one cell";
}

TEST(DMatrixStates, sparseStorageHoldsBelowAThirdOfTheFullStorage) {
  ProbeMatrix m(30, 30);  // threshold 300
  // 30 * 30 / 3 = 300, so 299 records are the largest number that stays sparse. The cells lie off
  // the diagonal, so no diagonal array takes part.
  setBelow(m, 299);
  EXPECT_EQ(m.getState(), State::sparse);
  EXPECT_EQ(m.records(), 299);
  // The 300th record reaches the threshold.
  setBelow(m, 1, 299);
  EXPECT_EQ(m.getState(), State::full);
  // Reads back all 300 values, to show that the move from records to full storage put each into
  // its place.
  for (int32_t r = 1, k = 0; r < 30 && k < 300; ++r)
    for (int32_t c = 0; c < r && k < 300; ++c, ++k) ASSERT_EQ(m.getElement(r, c), k + 1.0);
  EXPECT_EQ(m.getElement(0, 1), 0.0);
  // Setting a cell back to its default would remove a record in sparse storage; here it only
  // overwrites a value.
  m.setElement(5, 1, 0.0);
  EXPECT_EQ(m.getState(), State::full) << "the full storage is never left";
}

TEST(DMatrixStates, storageBeyondTheLimitIsRefusedAndNothingChanges) {
  ProbeMatrix m(30, 30);  // threshold 300, full storage 900 values
  // 600 values are fewer than the 900 of the full storage, so the step to it at the 300th record
  // must be refused.
  m.limitStorage(600);
  setBelow(m, 299);
  EXPECT_EQ(m.getState(), State::sparse);
  EXPECT_EQ(m.storageRefused(), 0);
  setBelow(m, 1, 299);
  // The refused cell is not stored: the matrix stays sparse with its 299 records, and the refusal
  // can be seen only by asking for it, as setElement() is not checked for a result here.
  EXPECT_EQ(m.storageRefused(), 1);
  EXPECT_EQ(m.getState(), State::sparse);
  EXPECT_EQ(m.records(), 299);
  m.limitStorage(INT64_MAX);
  // The same cell again, now under a limit that allows the full storage.
  setBelow(m, 1, 299);
  EXPECT_EQ(m.getState(), State::full);
  // 40 * 40 = 1600 values fit below 1700, but 50 * 50 = 2500 do not, and the failed call leaves
  // the size at 40.
  m.limitStorage(1700);
  EXPECT_EQ(m.enlarge(40, 40), 0);
  EXPECT_EQ(m.enlarge(50, 50), -2);
  EXPECT_EQ(m.storageRefused(), 1);
  EXPECT_EQ(m.getNbRows(), 40);
  // A sparse matrix allocates nothing to grow.
  Matrix sparse(100, 100);
  sparse.limitStorage(100);
  sparse.setElement(0, 1, 1.0);
  // The new size has 10^12 cells, more than a 32-bit integer can count, so size calculations must
  // be made in 64 bits.
  EXPECT_EQ(sparse.enlarge(1000000, 1000000), 0);
  EXPECT_EQ(sparse.getElement(0, 1), 1.0);
}

TEST(DMatrixStates, twoByTwoMatricesGoToFullStorageAtOnce) {
  // The threshold is 2 * 2 / 3 = 1 in integer division, so the first stored value reaches it and
  // neither the diagonal nor the sparse state is passed through. For the symmetric matrix it is (2
  // + 1) * 2 / 6 = 1 as well.
  Matrix general(2, 2);
  general.setElement(1, 1, 4.0);
  EXPECT_EQ(general.getState(), State::full);
  SymmMatrix symmetric(2);
  symmetric.setElement(0, 1, 4.0);
  EXPECT_EQ(symmetric.getState(), State::fullSymmetric);
  EXPECT_EQ(cells(symmetric), (std::vector<double>{1, 4, 4, 1}));
}

TEST(DMatrixStates, removingTheLastRecordFallsBack) {
  ProbeMatrix sparse(10, 10);
  sparse.setElement(3, 1, 2.0);
  sparse.setElement(1, 3, 5.0);
  // Setting a cell to its default removes its record. One record is left, so the state stays
  // sparse until that one goes too.
  sparse.setElement(3, 1, 0.0);
  EXPECT_EQ(sparse.getState(), State::sparse);
  EXPECT_EQ(sparse.records(), 1);
  sparse.setElement(1, 3, 0.0);
  EXPECT_EQ(sparse.getState(), State::defaultsOnly);

  Matrix diagonalSparse(10, 10);
  // Setting the diagonal cell first creates the diagonal array. When the last other record is
  // removed, that array remains, so the state falls back to diagonal and not to defaultsOnly.
  diagonalSparse.setElement(0, 0, 1.0);
  diagonalSparse.setElement(1, 0, 2.0);
  EXPECT_EQ(diagonalSparse.getState(), State::diagonalSparse);
  diagonalSparse.setElement(1, 0, 0.0);
  EXPECT_EQ(diagonalSparse.getState(), State::diagonal);
  EXPECT_EQ(diagonalSparse.getElement(0, 0), 1.0);
}

TEST(DMatrixStates, recordsStaySortedWhateverTheOrderOfSetting) {
  ProbeMatrix m(30, 30);
  // The order makes new records go before, between and after the existing ones, both across rows
  // and within rows 1 and 5. The value row * 100 + column names its cell, for example 502 for (5,
  // 2), so a misplaced record is noticed.
  const int32_t order[][2] = {{5, 2}, {1, 9}, {5, 0}, {29, 29}, {0, 1}, {5, 1}, {1, 8}};
  for (const auto& rc : order) m.setElement(rc[0], rc[1], rc[0] * 100.0 + rc[1]);
  EXPECT_EQ(m.records(), 7);
  for (const auto& rc : order) EXPECT_EQ(m.getElement(rc[0], rc[1]), rc[0] * 100.0 + rc[1]);
  // Two cells never set: one just after the last record of row 5, one just before the record of
  // (29, 29). A search that stops at a neighbour would return its value.
  EXPECT_EQ(m.getElement(5, 3), 0.0);
  EXPECT_EQ(m.getElement(29, 28), 0.0);
}

TEST(DMatrixStates, unstoredCellsOfANonSquareMatrixReadTheOffDiagonalDefault) {
  Matrix m(3, 4);
  // The 7 is accepted but does not show: in a non-square matrix a diagonal cell that is not stored
  // reads the off-diagonal default 0.
  m.setDiagDefault(7.0);
  EXPECT_EQ(cells(m), std::vector<double>(12, 0.0));
  m.setElement(0, 0, 5.0);
  EXPECT_EQ(m.getState(), State::diagonal);
  EXPECT_EQ(m.getElement(1, 1), 0.0) << "the diagonal array holds the position's default";
  // The threshold is 3 * 4 / 3 = 4. The diagonal array counts with its 3 rows, so it and these
  // cells reach it, although only four cells were ever set.
  m.setElement(2, 3, 1.0);
  m.setElement(1, 0, 1.0);
  m.setElement(0, 1, 1.0);
  EXPECT_EQ(m.getState(), State::full);
  EXPECT_EQ(cells(m), (std::vector<double>{5, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}));
}

TEST(DMatrixStates, aTallMatrixKeepsItsDiagonalInsideTheFullStorage) {
  // 6 x 1 (threshold 2): the diagonal array has 6 entries, the matrix one
  // diagonal cell.
  Matrix m(6, 1);
  m.setElement(0, 0, 3.0);
  ASSERT_EQ(m.getState(), State::diagonal);
  // Moving to full storage may copy only the one diagonal entry that has a cell. The full storage
  // has 6 values, and the other entries of the diagonal array have no place in it.
  m.setElement(5, 0, 4.0);
  EXPECT_EQ(m.getState(), State::full);
  EXPECT_EQ(cells(m), (std::vector<double>{3, 0, 0, 0, 0, 4}));
  // An array with default element 9 and no elements added, so the diagonal cell gets the default.
  // Only (0, 0) may change; the 4 at (5, 0) must stay.
  QRXArray<double> diagonal(9.0, 2);
  m.setDiagonal(diagonal);
  EXPECT_EQ(cells(m), (std::vector<double>{9, 0, 0, 0, 0, 4}));
}

TEST(DMatrixStates, defaultsCanBeSetOnlyWhileNothingIsStored) {
  Matrix m(5, 5);
  m.setOffDiagDefault(-1.0);
  m.setElement(1, 2, 2.0);
  // Ignored without a message, like the next call, because a cell is stored by now. A new default
  // would change the value of the cells that are not stored.
  m.setOffDiagDefault(-5.0);
  m.setDiagDefault(3.0);
  EXPECT_EQ(m.getOffDiagDefault(), -1.0);
  EXPECT_EQ(m.getDiagDefault(), 0.0);
  EXPECT_EQ(m.getElement(2, 1), -1.0);
}

TEST(DMatrixStates, setDiagonalChoosesTheStorageByTheCount) {
  // Two elements, 10 and 11, and the default element -1 for the diagonal positions beyond them.
  QRXArray<double> values(-1.0, 4);
  values.addAsLast(10.0);
  values.addAsLast(11.0);

  Matrix fresh(4, 4);
  fresh.setDiagonal(values);
  EXPECT_EQ(fresh.getState(), State::diagonal);
  EXPECT_TRUE(fresh.isDiagonal());
  EXPECT_EQ(fresh.getElement(1, 1), 11.0);
  EXPECT_EQ(fresh.getElement(3, 3), -1.0) << "the array's default element beyond its count";

  ProbeMatrix fewCells(10, 10);  // threshold 33
  // The off-diagonal cell comes first and makes the matrix sparse, so (2, 2) is then kept as an
  // ordinary record and not in a diagonal array.
  fewCells.setElement(3, 1, 6.0);
  fewCells.setElement(2, 2, 5.0);
  ASSERT_EQ(fewCells.records(), 2);
  fewCells.setDiagonal(values);
  // 10 diagonal entries and 1 remaining record make 11, below 33, so the diagonal gets its own
  // array beside the records.
  EXPECT_EQ(fewCells.getState(), State::diagonalSparse);
  EXPECT_EQ(fewCells.records(), 1) << "the diagonal record moved into the diagonal array";
  // The old 5 is replaced although the array passed has no element 2: its default counts as a
  // value.
  EXPECT_EQ(fewCells.getElement(2, 2), -1.0);
  EXPECT_EQ(fewCells.getElement(3, 1), 6.0);

  Matrix manyCells(6, 6);  // threshold 12: 6 records and 6 rows reach it
  // Six records in all, none on the diagonal: five in row 0 and one in row 1. That is below 12, so
  // the matrix is still sparse before setDiagonal().
  for (int32_t c = 1; c < 6; ++c) manyCells.setElement(0, c, c + 1.0);
  manyCells.setElement(1, 0, 7.0);
  ASSERT_EQ(manyCells.getState(), State::sparse);
  manyCells.setDiagonal(values);
  EXPECT_EQ(manyCells.getState(), State::full);
  EXPECT_EQ(manyCells.getElement(0, 0), 10.0);
  EXPECT_EQ(manyCells.getElement(0, 5), 6.0);
  EXPECT_EQ(manyCells.getElement(1, 0), 7.0);
  EXPECT_EQ(manyCells.getElement(5, 5), -1.0);
}

// Builds a 5 x 5 matrix in each state (diagonal default 1, other -1).
struct StateCase {
  const char* name;
  State state;
  // Chooses the class that build() creates; fullSymmetric can only be reached with the symmetric
  // one.
  bool symmetric;
  // Runs after the defaults are set, as they can no longer be changed once a cell is stored.
  std::function<void(QRXDMatrix<double>&)> fill;
};

// The writer test pairs these cases with its expected texts by position, so a case added or moved
// here needs the same change there. The order of the setElement() calls within a case decides the
// state it ends in.
std::vector<StateCase> stateCases() {
  return {
      {"defaults", State::defaultsOnly, false, [](QRXDMatrix<double>&) {}},
      {"diagonal", State::diagonal, false,
       [](QRXDMatrix<double>& m) {
         m.setElement(0, 0, 2.0);
         m.setElement(4, 4, 3.0);
       }},
      {"diagonalSparse", State::diagonalSparse, false,
       [](QRXDMatrix<double>& m) {
         // The diagonal cell comes first and makes the diagonal array; 5 entries and 1 record are
         // 6, below the threshold 5 * 5 / 3 = 8.
         m.setElement(0, 0, 2.0);
         m.setElement(2, 1, 3.0);
       }},
      {"sparse", State::sparse, false,
       [](QRXDMatrix<double>& m) {
         // The off-diagonal cell must come first. In the reverse order (1, 1) would create a
         // diagonal array and the state would be diagonalSparse.
         m.setElement(2, 3, 3.0);
         m.setElement(1, 1, 2.0);
       }},
      {"fullSymmetric", State::fullSymmetric, true,
       [](QRXDMatrix<double>& m) {
         m.setElement(0, 0, 2.0);
         // The threshold is (5 + 1) * 5 / 6 = 5, and 5 rows + 1 is not below it, so this cell
         // leads to the packed storage.
         m.setElement(3, 1, 3.0);
       }},
      {"full", State::full, false,
       [](QRXDMatrix<double>& m) {
         // Five records in row 1, with the values 2 to 6. The first is off the diagonal, so (1, 1)
         // becomes a record too and the count runs up one by one.
         for (int32_t c = 0; c < 5; ++c) m.setElement(1, c, c + 2.0);
         m.setElement(3, 0, 9.0);
         m.setElement(0, 4, 7.0);
         m.setElement(4, 4, 8.0);  // the eighth record reaches the threshold 8
       }},
  };
}

std::unique_ptr<QRXDMatrix<double>> build(const StateCase& c) {
  std::unique_ptr<QRXDMatrix<double>> m;
  if (c.symmetric) {
    m = std::make_unique<SymmMatrix>(5);
  } else {
    m = std::make_unique<Matrix>(5, 5);
    // Only needed here: the symmetric class starts with the diagonal default 1.
    m->setDiagDefault(1.0);
  }
  m->setOffDiagDefault(-1.0);
  c.fill(*m);
  // Confirms that the fill still reaches the state its case stands for; otherwise the tests built
  // on it would check another storage form.
  EXPECT_EQ(m->getState(), c.state) << c.name;
  return m;
}

TEST(DMatrixEnlarge, keepsEveryValueAndTheStateAndGivesNewCellsTheirDefaults) {
  for (const StateCase& c : stateCases()) {
    std::unique_ptr<QRXDMatrix<double>> m = build(c);
    // Taken before the matrix grows, as 25 values row by row; the old cell (r, col) is found at r
    // * 5 + col.
    const std::vector<double> before = cells(*m);
    const int32_t side = 7;
    ASSERT_EQ(m->enlarge(side, side), 0) << c.name;
    EXPECT_EQ(m->getState(), c.state) << c.name;
    ASSERT_EQ(m->getNbRows(), side);
    for (int32_t r = 0; r < side; ++r) {
      for (int32_t col = 0; col < side; ++col) {
        const double expected =
            r < 5 && col < 5 ? before[static_cast<size_t>(r * 5 + col)] : (r == col ? 1.0 : -1.0);
        EXPECT_EQ(m->getElement(r, col), expected) << c.name << " (" << r << ", " << col << ")";
      }
    }
    // Still a working matrix of the new size.
    m->setElement(6, 5, 42.0);
    EXPECT_EQ(m->getElement(6, 5), 42.0) << c.name;
    // The write next to it must not have touched this new diagonal cell, which still reads its
    // default.
    EXPECT_EQ(m->getElement(5, 5), 1.0) << c.name;
  }
}

TEST(DMatrixEnlarge, fullStorageGrowsByRowsAndColumns) {
  Matrix m(2, 2);
  m.setElement(0, 1, 5.0);
  m.setElement(1, 0, 6.0);
  ASSERT_EQ(m.getState(), State::full);
  ASSERT_EQ(m.enlarge(3, 2), 0);
  m.setElement(2, 1, 7.0);
  // A wider row moves the start of the rows after the first: (1, 0) goes from position 2 to
  // position 4 in the full storage, so the values have to be moved and not just followed by new
  // ones.
  ASSERT_EQ(m.enlarge(3, 4), 0);
  EXPECT_EQ(cells(m), (std::vector<double>{0, 5, 0, 0, 6, 0, 0, 0, 0, 7, 0, 0}));
  // Grows by one row at a time up to 50 rows and writes into each new one, so an allocation that
  // is too small, or values lost on the way, would show.
  for (int32_t r = 3; r < 50; ++r) {
    ASSERT_EQ(m.enlarge(r + 1, 4), 0);
    m.setElement(r, 3, r);
  }
  EXPECT_EQ(m.getElement(49, 3), 49.0);
  EXPECT_EQ(m.getElement(1, 0), 6.0);
}

TEST(DMatrixEnlarge, refusesToShrinkOrToMakeASymmetricMatrixNonSquare) {
  Matrix general(3, 3);
  general.setElement(1, 2, 4.0);
  EXPECT_EQ(general.enlarge(2, 3), -2);
  EXPECT_EQ(general.enlarge(3, 2), -2);
  // The present size is no shrinking and succeeds.
  EXPECT_EQ(general.enlarge(3, 3), 0);
  SymmMatrix symmetric(3);
  EXPECT_EQ(symmetric.enlarge(4, 5), -2);
  // The refused calls must leave size and values as they were.
  EXPECT_EQ(general.getNbRows(), 3);
  EXPECT_EQ(symmetric.getNbCols(), 3);
  EXPECT_EQ(general.getElement(1, 2), 4.0);
}

TEST(DMatrixCopy, copiesAreEqualAndIndependentInEveryState) {
  for (const StateCase& c : stateCases()) {
    std::unique_ptr<QRXDMatrix<double>> m = build(c);
    // Copies into the base class, so the state and the symmetry have to travel with the data and
    // not with the derived type.
    QRXDMatrix<double> copy(*m);
    EXPECT_EQ(copy.getState(), c.state) << c.name;
    EXPECT_EQ(copy.isSymmetric(), m->isSymmetric()) << c.name;
    EXPECT_EQ(cells(copy), cells(*m)) << c.name;
    // No case sets (3, 2), so the original must go on reading its default -1. Storage shared by
    // the two would show the 100 here.
    copy.setElement(3, 2, 100.0);
    EXPECT_NE(m->getElement(3, 2), 100.0) << c.name;

    // Starts as a 1 x 1 matrix, so the assignment has to replace size, defaults, state and
    // storage.
    QRXDMatrix<double> assigned(1, 1);
    assigned = *m;
    const QRXDMatrix<double>& same = assigned;
    // Assignment to itself: it must not release the storage that it is about to copy from.
    assigned = same;
    EXPECT_EQ(cells(assigned), cells(*m)) << c.name;
    // The text also depends on the storage state, so this compares more than the cell values.
    EXPECT_EQ(xml(assigned), xml(*m)) << c.name;
  }
}

TEST(DMatrixCopy, castSymmetricAnswersOnlyForTheSymmetricClass) {
  const QRXDSymmMatrix<int32_t> symmetric(2);
  const QRXDNonSymmMatrix<int32_t> general(2, 2);
  const QRXDMatrix<int32_t>& a = symmetric;
  const QRXDMatrix<int32_t>& b = general;
  // Called through a base reference, so the answer depends on the object's real class.
  EXPECT_EQ(a.castSymmetric(), &symmetric);
  EXPECT_EQ(b.castSymmetric(), nullptr);
}

// --- the writer -------------------------------------------------------------------

TEST(DMatrixSave, aFreshNonSquareMatrixWritesOnlyTheOffDiagonalDefault) {
  // No diagDefault is written, since no cell of a non-square matrix would read it.
  EXPECT_EQ(xml(Matrix(2, 3)),
            "<Matrix kind=\"any\" nbRows=\"2\" nbCols=\"3\" offDiagDefault=\"0\"/>\n");
}

TEST(DMatrixSave, eachStateIsWrittenInItsForm) {
  struct Case {
    const char* name;
    std::string expected;
  };
  // In the order of stateCases(). The diagonal form writes all five entries, defaults included.
  // The cell forms leave out what reads its default, so diagonalSparse has only (0, 0) and (2, 1).
  // The symmetric form writes the lower triangle, row r with r + 1 values, and the full form
  // writes whole rows and needs no defaults.
  const std::vector<Case> expected = {
      {"defaults",
       "<Matrix kind=\"any\" nbRows=\"5\" nbCols=\"5\" diagDefault=\"1\" "
       "offDiagDefault=\"-1\"/>\n"},
      {"diagonal",
       "<Matrix kind=\"diagonal\" nbRows=\"5\" nbCols=\"5\" offDiagDefault=\"-1\">\n"
       "  <Array n=\"5\" type=\"real\"> 2 1 1 1 3</Array>\n"
       "</Matrix>\n"},
      {"diagonalSparse",
       "<Matrix kind=\"any\" nbRows=\"5\" nbCols=\"5\" diagDefault=\"1\" offDiagDefault=\"-1\">\n"
       "  <MatCell row=\"0\" col=\"0\">2</MatCell>\n"
       "  <MatCell row=\"2\" col=\"1\">3</MatCell>\n"
       "</Matrix>\n"},
      {"sparse",
       "<Matrix kind=\"any\" nbRows=\"5\" nbCols=\"5\" diagDefault=\"1\" offDiagDefault=\"-1\">\n"
       "  <MatCell row=\"1\" col=\"1\">2</MatCell>\n"
       "  <MatCell row=\"2\" col=\"3\">3</MatCell>\n"
       "</Matrix>\n"},
      {"fullSymmetric",
       "<Matrix kind=\"symmetric\" nbRows=\"5\" nbCols=\"5\">\n"
       "  <Array n=\"1\" type=\"real\"> 2</Array>\n"
       "  <Array n=\"2\" type=\"real\"> -1 1</Array>\n"
       "  <Array n=\"3\" type=\"real\"> -1 -1 1</Array>\n"
       "  <Array n=\"4\" type=\"real\"> -1 3 -1 1</Array>\n"
       "  <Array n=\"5\" type=\"real\"> -1 -1 -1 -1 1</Array>\n"
       "</Matrix>\n"},
      {"full",
       "<Matrix kind=\"any\" nbRows=\"5\" nbCols=\"5\">\n"
       "  <Array n=\"5\" type=\"real\"> 1 -1 -1 -1 7</Array>\n"
       "  <Array n=\"5\" type=\"real\"> 2 3 4 5 6</Array>\n"
       "  <Array n=\"5\" type=\"real\"> -1 -1 1 -1 -1</Array>\n"
       "  <Array n=\"5\" type=\"real\"> 9 -1 -1 1 -1</Array>\n"
       "  <Array n=\"5\" type=\"real\"> -1 -1 -1 -1 8</Array>\n"
       "</Matrix>\n"},
  };
  const std::vector<StateCase> states = stateCases();
  for (size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(xml(*build(states[i])), expected[i].expected) << expected[i].name;
  }
}

TEST(DMatrixSave, integerMatricesWriteIntegers) {
  QRXDNonSymmMatrix<int32_t> m(2, 2);
  // One value is enough for the full storage of a 2 x 2 matrix, so the rows are written as arrays,
  // with type int instead of real.
  m.setElement(0, 1, -3);
  EXPECT_EQ(xml(m),
            "<Matrix kind=\"any\" nbRows=\"2\" nbCols=\"2\">\n"
            "  <Array n=\"2\" type=\"int\"> 0 -3</Array>\n"
            "  <Array n=\"2\" type=\"int\"> 0 0</Array>\n"
            "</Matrix>\n");
  QRXDNonSymmMatrix<int32_t> cellsOnly(10, 3);
  // The threshold is 10 * 3 / 3 = 10, so one record stays sparse and is written as a single cell.
  cellsOnly.setElement(9, 2, 12);
  EXPECT_EQ(xml(cellsOnly),
            "<Matrix kind=\"any\" nbRows=\"10\" nbCols=\"3\" offDiagDefault=\"0\">\n"
            "  <MatCell row=\"9\" col=\"2\">12</MatCell>\n"
            "</Matrix>\n");
}

TEST(DMatrixSave, aNonSquareDiagonalCellIsWrittenUnlessItReadsItsDefault) {
  // A reader gives an unstored diagonal cell of a non-square matrix the
  // off-diagonal default, not diagDefault.
  Matrix m(3, 6);
  m.setDiagDefault(7.0);
  // The value equals diagDefault but must still be stored, because without an entry the cell would
  // read 0.
  m.setElement(1, 1, 7.0);
  m.setElement(0, 5, 2.0);
  ASSERT_EQ(m.getState(), State::diagonalSparse);
  // The other two diagonal cells read 0, the off-diagonal default, and are left out. The diagonal
  // cells are written ahead of the records, so row 1 stands before row 0 here.
  EXPECT_EQ(xml(m),
            "<Matrix kind=\"any\" nbRows=\"3\" nbCols=\"6\" offDiagDefault=\"0\">\n"
            "  <MatCell row=\"1\" col=\"1\">7</MatCell>\n"
            "  <MatCell row=\"0\" col=\"5\">2</MatCell>\n"
            "</Matrix>\n");
  // Without other cells too: a reader may take a diagonal kind to be square.
  Matrix wide(2, 4);
  // The state is diagonal, but the text uses the kind any with single cells; the array form of a
  // diagonal matrix is used for the square 5 x 5 case.
  wide.setElement(0, 0, 1.0);
  ASSERT_EQ(wide.getState(), State::diagonal);
  EXPECT_EQ(xml(wide),
            "<Matrix kind=\"any\" nbRows=\"2\" nbCols=\"4\" offDiagDefault=\"0\">\n"
            "  <MatCell row=\"0\" col=\"0\">1</MatCell>\n"
            "</Matrix>\n");
}

}  // namespace
