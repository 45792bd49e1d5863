// The SAX readers of PMML Array and Matrix elements: fed by a SAX parser
// directly, with the text cut into pieces, and through the element framework.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>
#include <xercesc/sax2/Attributes.hpp>

#include "QRXDSAXMatrix.h"
#include "QRXParser.h"
#include "QRXSAXArray.h"
#include "QRXString.h"
#include "QRXUXMLostream.h"
#include "QRXXMLElement.h"
#include "test_dmatrix_support.h"
#include "test_sax_support.h"

namespace {

using dmatrixtest::cells;

using State = QRXDMatrix<double>::QRXMATTYPE;

// Hands every event to the reader, each piece of text one unit at a time.
class UnitByUnit : public xercesc::DefaultHandler {
 public:
  // Holds only a reference to the target, so the reader must outlive this object, as it does in
  // read().
  explicit UnitByUnit(xercesc::DefaultHandler& target) : mvTarget(target) {}
  void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                    const xercesc::Attributes& attributes) override {
    mvTarget.startElement(uri, localname, qname, attributes);
  }
  void characters(const XMLCh* const chars, const XMLSize_t length) override {
    // A SAX parser may cut text anywhere. This is the hardest cut: "1.5" reaches the reader as
    // "1", "." and "5", so it has to carry an unfinished word from call to call. Empty text makes
    // no call at all.
    for (XMLSize_t i = 0; i < length; ++i) mvTarget.characters(chars + i, 1);
  }
  void endElement(const XMLCh* const uri, const XMLCh* const localname,
                  const XMLCh* const qname) override {
    mvTarget.endElement(uri, localname, qname);
  }

 private:
  xercesc::DefaultHandler& mvTarget;
};

// Copies the elements out so that a whole array can be compared, its length included.
template <class T>
std::vector<T> values(const QRXArray<T>& a) {
  return std::vector<T>(a.array(), a.array() + a.numberOfElements());
}

// ASSERT_TRUE returns from this helper only, so a calling test goes on after a failure here. The
// assertion covers well-formedness alone; whether the reader accepted the content is asked
// separately through compliesToDTD(). The reader is not reset first, which lets a test read twice
// into the same one.
template <class Reader>
void read(Reader& reader, const std::string& doc, bool unitByUnit) {
  if (unitByUnit) {
    UnitByUnit splitter(reader);
    ASSERT_TRUE(saxParse(splitter, doc)) << doc;
  } else {
    ASSERT_TRUE(saxParse(reader, doc)) << doc;
  }
}

using SaxArrayTest = SaxTest;
using SaxMatrixTest = SaxTest;

// --- the Array reader -------------------------------------------------------------

struct ArrayCase {
  const char* doc;
  std::vector<double> values;
  // The expected result of compliesToDTD(), 1 or 0.
  int valid;
};

// Runs each document twice, whole and unit by unit, and expects the same values and the same
// verdict both times.
TEST_F(SaxArrayTest, readsTheValuesWhateverPiecesTheTextComesIn) {
  // The count n is a minimum: 2 numbers under n='4' are padded with 0 to 4 elements, and 5 numbers
  // make it 5. A bad word followed by others holds its place as 0, so "1 x 3" gives 1, 0, 3. A bad
  // last word adds no element, so "1 2 33x" gives 1, 2. Under n='4' the padding is there already,
  // so "5 6x 7" gives 5, 0, 7, 0. A refused count or a foreign root element leaves the array
  // empty.
  const std::vector<ArrayCase> cases = {
      {"<Array n='4' type='real'>1.5 2.5</Array>", {1.5, 2.5, 0, 0}, 1},
      {"<Array n='4'>1 2 3 4 5</Array>", {1, 2, 3, 4, 5}, 1},
      {"<Array>\n  -0.125\t1e3  </Array>", {-0.125, 1000}, 1},
      {"<Array>\"1.5\" \"2\"</Array>", {1.5, 2}, 1},
      {"<Array n='0'/>", {}, 1},
      {"<Array>1 x 3</Array>", {1, 0, 3}, 0},
      {"<Array>1 2 33x</Array>", {1, 2}, 0},
      {"<Array n='4'>5 6x 7</Array>", {5, 0, 7, 0}, 0},
      {"<Array n='2.5'>1</Array>", {}, 0},
      {"<Array n='20000000'>1</Array>", {}, 0},
      {"<Real>1</Real>", {}, 0},
      {"<Array>1 <X/> 2</Array>", {1}, 0},
  };
  for (const ArrayCase& c : cases) {
    for (bool unitByUnit : {false, true}) {
      // A new reader for each pass, since an earlier document's values would survive a refused
      // start tag.
      QRXSAXArray<double> reader;
      read(reader, c.doc, unitByUnit);
      EXPECT_EQ(values(reader), c.values) << c.doc << (unitByUnit ? " unit by unit" : "");
      EXPECT_EQ(reader.compliesToDTD(), c.valid) << c.doc << (unitByUnit ? " unit by unit" : "");
    }
  }
}

TEST_F(SaxArrayTest, aValueSplitOverTwoCallsIsReadWhole) {
  QRXSAXArray<double> reader;
  const std::u16string first = u"1.2";
  const std::u16string second = u"5 -3";
  reader.characters(first.data(), first.size());
  // No event tells the reader that a word is complete, so the word at the end of a piece counts as
  // a value at once. The next piece may still change it: 1.2 becomes 1.25 in place, not a second
  // element.
  EXPECT_EQ(values(reader), (std::vector<double>{1.2}));
  reader.characters(second.data(), second.size());
  EXPECT_EQ(values(reader), (std::vector<double>{1.25, -3}));
  EXPECT_TRUE(reader.compliesToDTD());

  // A word that stops being a number when it goes on.
  QRXSAXArray<int32_t> ints;
  const std::u16string head = u"7 1";
  const std::u16string tail = u"e";
  ints.characters(head.data(), head.size());
  // So far the text reads as the integers 7 and 1. The "e" turns the last word into "1e", which is
  // no number: the 1 is taken back and the verdict changes only then.
  EXPECT_TRUE(ints.compliesToDTD());
  ints.characters(tail.data(), tail.size());
  EXPECT_EQ(values(ints), (std::vector<int32_t>{7}));
  EXPECT_FALSE(ints.compliesToDTD());
}

// A count that is no number is refused at the start tag, before the old elements are cleared. The
// 7 that follows is not stored either, so the array still holds 4, 5, 6 while the verdict is
// negative.
TEST_F(SaxArrayTest, aBadCountKeepsThePreviousContent) {
  QRXSAXArray<int32_t> reader;
  read(reader, "<Array n='3'>4 5 6</Array>", false);
  ASSERT_TRUE(reader.compliesToDTD());
  read(reader, "<Array n='many'>7</Array>", false);
  EXPECT_FALSE(reader.compliesToDTD());
  EXPECT_EQ(values(reader), (std::vector<int32_t>{4, 5, 6}));
}

// 12.0 is taken because its value is whole; 12.5 is refused rather than cut to 12, and as the last
// word it leaves no element. Integer matrices differ: they cut reals toward zero.
TEST_F(SaxArrayTest, integerArraysReadWholeNumbersOnly) {
  QRXSAXArray<int32_t> reader;
  read(reader, "<Array type='int'>12 12.0 -3 12.5</Array>", false);
  EXPECT_EQ(values(reader), (std::vector<int32_t>{12, 12, -3}));
  EXPECT_FALSE(reader.compliesToDTD());
}

// The verdict must travel with the values in copy construction and in assignment, or a copy of a
// refused array would pass for a good one.
TEST_F(SaxArrayTest, copiesKeepTheValuesAndTheVerdict) {
  QRXSAXArray<double> bad;
  read(bad, "<Array>1 x</Array>", false);
  const QRXSAXArray<double> copy(bad);
  EXPECT_EQ(values(copy), (std::vector<double>{1}));
  EXPECT_FALSE(copy.compliesToDTD());
  QRXSAXArray<double> assigned;
  assigned = bad;
  EXPECT_FALSE(assigned.compliesToDTD());

  std::ostringstream out;
  {
    // The writer lives in a block of its own so that it is destroyed, and has written all it owes,
    // before the text is compared.
    QRXUXMLostream xml(out, 2);
    EXPECT_EQ(copy.buildXML(xml), 0);
  }
  EXPECT_EQ(out.str(), "<Array n=\"1\" type=\"real\"> 1</Array>\n");
}

// --- the Matrix reader ------------------------------------------------------------

struct MatrixCase {
  const char* name;
  const char* doc;
  int32_t rows;
  int32_t cols;
  // The cells row by row, rows times cols of them, with defaults and mirrored cells filled in.
  std::vector<double> cells;
  int valid;
};

// Sizes grow to fit the content. A cell at row 5 of a 3 by 3 matrix makes it 6 by 3, with the 9 at
// index 5 * 3 + 0 = 15. In a symmetric matrix of size 2, cell (0, 3) makes it 4 by 4, and the
// value stands at indexes 3 and 12. Symmetric rows carry the lower triangle: 1, then 2 3, then 4 5
// 6 give 1 2 4, 2 3 5, 4 5 6.
std::vector<MatrixCase> matrixCases() {
  // What a refusal leaves depends on where it happens. A bad Matrix start tag leaves a matrix of 0
  // by 0. A fault further on keeps what was read before it: the size, the defaults and the earlier
  // cells. Rows and single cells may not be mixed, and whichever form comes first wins. A diagonal
  // matrix takes one Array only.
  return {
      {"rows",
       "<Matrix nbRows='2' nbCols='2'><Array n='2'>1 2</Array><Array n='2'>3 4</Array></Matrix>",
       2,
       2,
       {1, 2, 3, 4},
       1},
      {"symmetric with only nbRows",
       "<Matrix kind='symmetric' nbRows='3' diagDefault='1'/>",
       3,
       3,
       {1, 0, 0, 0, 1, 0, 0, 0, 1},
       1},
      {"a third row grows the matrix",
       "<Matrix nbRows='2' nbCols='2'><Array>1 2</Array><Array>3 4</Array><Array>5 6</Array>"
       "</Matrix>",
       3,
       2,
       {1, 2, 3, 4, 5, 6},
       1},
      {"a third row grows a symmetric matrix square",
       "<Matrix kind='symmetric' nbRows='2' nbCols='2'><Array>1</Array><Array>2 3</Array>"
       "<Array>4 5 6</Array></Matrix>",
       3,
       3,
       {1, 2, 4, 2, 3, 5, 4, 5, 6},
       1},
      {"rows longer than nbCols widen the matrix",
       "<Matrix nbRows='1' nbCols='1'><Array>7 8 9</Array></Matrix>",
       1,
       3,
       {7, 8, 9},
       1},
      {"diagonal",
       "<Matrix kind='diagonal' nbRows='3' offDiagDefault='-1'><Array n='3'>4 5 6</Array>"
       "</Matrix>",
       3,
       3,
       {4, -1, -1, -1, 5, -1, -1, -1, 6},
       1},
      {"a second diagonal Array",
       "<Matrix kind='diagonal' nbRows='2'><Array>4 5</Array><Array>6 7</Array></Matrix>",
       2,
       2,
       {4, 0, 0, 5},
       0},
      {"cells",
       "<Matrix nbRows='2' nbCols='2'><MatCell row='0' col='1'> 2.5 </MatCell>"
       "<MatCell row='1' col='1'>-1</MatCell></Matrix>",
       2,
       2,
       {0, 2.5, 0, -1},
       1},
      {"a cell beyond the size",
       "<Matrix nbRows='3' nbCols='3'><MatCell row='5' col='0'>9</MatCell></Matrix>",
       6,
       3,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0},
       1},
      {"a cell beyond the size of a symmetric matrix",
       "<Matrix kind='symmetric' nbRows='2'><MatCell row='0' col='3'>9</MatCell></Matrix>",
       4,
       4,
       {0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0},
       1},
      {"diagonal cells",
       "<Matrix kind='diagonal' nbRows='2'><MatCell row='1' col='0'>3</MatCell></Matrix>",
       2,
       1,
       {0, 3},
       1},
      {"cells after rows",
       "<Matrix nbRows='2' nbCols='2'><Array>1 2</Array><MatCell row='1' col='1'>3</MatCell>"
       "</Matrix>",
       2,
       2,
       {1, 2, 0, 0},
       0},
      {"rows after cells",
       "<Matrix nbRows='2' nbCols='2'><MatCell row='1' col='1'>3</MatCell><Array>1 2</Array>"
       "</Matrix>",
       2,
       2,
       {0, 0, 0, 3},
       0},
      {"a cell without col",
       "<Matrix nbRows='2' nbCols='2'><MatCell row='1'>3</MatCell></Matrix>",
       2,
       2,
       {0, 0, 0, 0},
       0},
      {"a negative cell index",
       "<Matrix nbRows='2' nbCols='2'><MatCell row='-1' col='0'>3</MatCell></Matrix>",
       2,
       2,
       {0, 0, 0, 0},
       0},
      {"two numbers in a cell",
       "<Matrix nbRows='2' nbCols='2'><MatCell row='0' col='0'>4</MatCell>"
       "<MatCell row='0' col='0'>3 4</MatCell></Matrix>",
       2,
       2,
       {4, 0, 0, 0},
       0},
      {"a word that is no number",
       "<Matrix nbRows='1' nbCols='3'><Array>1 y 3</Array></Matrix>",
       1,
       3,
       {1, 0, 3},
       0},
      {"a symmetric matrix with two sizes",
       "<Matrix kind='symmetric' nbRows='2' nbCols='3'/>",
       0,
       0,
       {},
       0},
      {"a size that is no integer", "<Matrix nbRows='2x' nbCols='3'/>", 0, 0, {}, 0},
      {"a negative size", "<Matrix nbRows='-2' nbCols='3'/>", 0, 0, {}, 0},
      {"a size beyond the bound", "<Matrix nbRows='16777217' nbCols='3'/>", 0, 0, {}, 0},
      {"a cell beyond the bound",
       "<Matrix nbRows='2' nbCols='2'><MatCell row='2000000000' col='1'>1</MatCell></Matrix>",
       2,
       2,
       {0, 0, 0, 0},
       0},
      {"a row count beyond the bound",
       "<Matrix nbRows='1' nbCols='1'><Array n='2147483647'>1</Array></Matrix>",
       1,
       1,
       {0},
       0},
      {"a default that is no number",
       "<Matrix nbRows='1' nbCols='1' offDiagDefault='a'/>",
       0,
       0,
       {},
       0},
      {"a second Matrix",
       "<Matrix nbRows='1' nbCols='1'><Matrix nbRows='2' nbCols='2'/></Matrix>",
       1,
       1,
       {0},
       0},
      {"another element", "<Matrix nbRows='1' nbCols='1'><Extension/></Matrix>", 1, 1, {0}, 0},
  };
}

TEST_F(SaxMatrixTest, readsEveryFormWhateverPiecesTheTextComesIn) {
  for (const MatrixCase& c : matrixCases()) {
    for (bool unitByUnit : {false, true}) {
      // Names the case and the way it was fed, since four checks share each document.
      const std::string name = std::string(c.name) + (unitByUnit ? " unit by unit" : "");
      QRXDSAXMatrix<double> reader;
      read(reader, c.doc, unitByUnit);
      EXPECT_EQ(reader.getNbRows(), c.rows) << name;
      EXPECT_EQ(reader.getNbCols(), c.cols) << name;
      EXPECT_EQ(cells(reader), c.cells) << name;
      EXPECT_EQ(reader.compliesToDTD(), c.valid) << name;
    }
  }
}

TEST_F(SaxMatrixTest, aDiagonalMatrixIsStoredAsItsDiagonal) {
  QRXDSAXMatrix<double> reader;
  read(reader, "<Matrix kind='diagonal' nbRows='3'><Array n='3'>4 5 6</Array></Matrix>", false);
  EXPECT_EQ(reader.getState(), State::diagonal);
  EXPECT_TRUE(reader.isDiagonal());
}

// A diagonal matrix over more fields than the bound has cells: only its
// diagonal is stored.
std::string bigDiagonal(int n) {
  std::string text = "<Matrix kind='diagonal' nbRows='" + std::to_string(n) + "' nbCols='" +
                     std::to_string(n) + "'><Array n='" + std::to_string(n) + "'>";
  // The blank after each number separates it from the next; the one after the last is harmless.
  for (int i = 0; i < n; ++i) text += "2 ";
  return text + "</Array></Matrix>";
}

TEST_F(SaxMatrixTest, aDiagonalMatrixBeyondTheCellBoundIsRead) {
  QRXDSAXMatrix<double> reader;
  // 4100 by 4100 would be 16810000 cells, more than the 16777217 that matrixCases() sees refused
  // as a row count. It is accepted because only 4100 values need storing.
  read(reader, bigDiagonal(4100), false);
  EXPECT_TRUE(reader.compliesToDTD());
  EXPECT_EQ(reader.getState(), State::diagonal);
  EXPECT_EQ(reader.getNbRows(), 4100);
  // Asks for single cells, as cells() would spread the matrix out in full.
  EXPECT_EQ(reader.getElement(4099, 4099), 2.0);
  EXPECT_EQ(reader.getElement(0, 4099), 0.0);
}

TEST_F(SaxMatrixTest, integerMatricesTakeRealsTowardZero) {
  QRXDSAXMatrix<int32_t> reader;
  read(reader,
       "<Matrix nbRows='1' nbCols='3' offDiagDefault='-7.9'><Array>2.9 -2.9</Array></Matrix>",
       false);
  // 2.9 and -2.9 become 2 and -2. The row leaves the third cell open, so it shows the default,
  // -7.9 cut to -7. The default is thus converted by the same rule as the values.
  EXPECT_EQ(cells(reader), (std::vector<int32_t>{2, -2, -7}));
  EXPECT_TRUE(reader.compliesToDTD());
  QRXDSAXMatrix<int32_t> tooLarge;
  read(tooLarge, "<Matrix nbRows='1' nbCols='2'><Array>1 3e9</Array></Matrix>", false);
  // 3e9 is above 2147483647, the largest int32_t. The cell keeps its default 0 and the verdict
  // turns negative, instead of a wrapped number being stored.
  EXPECT_EQ(cells(tooLarge), (std::vector<int32_t>{1, 0}));
  EXPECT_FALSE(tooLarge.compliesToDTD());
}

TEST_F(SaxMatrixTest, aValueSplitOverTwoCallsIsReadWhole) {
  // The Matrix and Array start tags come from a parse; the row's text then
  // arrives in two pieces that cut a number.
  QRXDSAXMatrix<double> reader;
  read(reader, "<Matrix nbRows='1' nbCols='2'><Array n='2'></Array></Matrix>", false);
  // The copy takes over the place in the document as well as the cells, so the next Array it sees
  // is row 1.
  QRXDSAXMatrix<double> fed(reader);
  // A lone Array is well formed as a document of its own. The reader takes it as a further row
  // because it has already had its Matrix start tag.
  ASSERT_TRUE(saxParse(fed, "<Array n='2'/>")) << "a second row";
  const std::u16string first = u"3.";
  const std::u16string second = u"75 -1";
  // The parse above has already reported the end of the Array, yet text handed over now still goes
  // to that row. "3." and "75 -1" join to 3.75 and -1.
  fed.characters(first.data(), first.size());
  fed.characters(second.data(), second.size());
  EXPECT_EQ(fed.getNbRows(), 2);
  EXPECT_EQ(cells(fed), (std::vector<double>{0, 0, 3.75, -1}));
  EXPECT_TRUE(fed.compliesToDTD());
}

TEST_F(SaxMatrixTest, copiesKeepTheMatrixAndTheReaderState) {
  QRXDSAXMatrix<double> reader;
  read(reader, "<Matrix kind='symmetric' nbRows='2'><Array>1</Array></Matrix>", false);
  QRXDSAXMatrix<double> copy(reader);
  ASSERT_TRUE(saxParse(copy, "<Array>2 3</Array>")) << "the copy reads on at row 1";
  // Row 1 of a symmetric matrix brings cells (1, 0) and (1, 1), and the 2 is mirrored to (0, 1).
  // The source must stay as it was, so the two may not share cells.
  EXPECT_EQ(cells(copy), (std::vector<double>{1, 2, 2, 3}));
  EXPECT_EQ(cells(reader), (std::vector<double>{1, 0, 0, 0}));
  QRXDSAXMatrix<double> assigned;
  assigned = copy;
  EXPECT_EQ(cells(assigned), cells(copy));
  EXPECT_TRUE(assigned.isSymmetric());
}

// Brings one matrix into each of six storage states, writes it and reads it back. The cells must
// be equal, while the state the reader ends in is not compared.
TEST_F(SaxMatrixTest, whatTheWriterWritesReadsBackInEveryForm) {
  std::vector<QRXDSAXMatrix<double>> sources(6);
  for (QRXDSAXMatrix<double>& m : sources) {
    ASSERT_TRUE(saxParse(m, "<Matrix nbRows='5' nbCols='5' diagDefault='1' offDiagDefault='-1'/>"));
  }
  // Starting from defaults alone, a cell on the diagonal gives the diagonal state, one off it the
  // sparse state, and one of each diagonalSparse.
  sources[1].setElement(4, 4, 3.0);
  sources[2].setElement(4, 4, 3.0);
  sources[2].setElement(0, 3, 0.5);
  sources[3].setElement(0, 3, 0.5);
  // Setting all 25 cells, each to a value of its own, moves the matrix to full storage and would
  // show any swapped row and column.
  for (int32_t r = 0; r < 5; ++r)
    for (int32_t c = 0; c < 5; ++c) sources[4].setElement(r, c, r * 5 + c);
  QRXDSAXMatrix<double> symmetric;
  ASSERT_TRUE(saxParse(symmetric, "<Matrix kind='symmetric' nbRows='3'/>"));
  symmetric.setElement(0, 0, 2.0);
  symmetric.setElement(1, 2, 6.0);
  sources[5] = symmetric;
  const State states[] = {State::defaultsOnly, State::diagonal, State::diagonalSparse,
                          State::sparse,       State::full,     State::fullSymmetric};
  for (size_t i = 0; i < sources.size(); ++i) {
    // Makes sure that each round trip really covers the state it is meant for. If the storage
    // choice changes, this stops the test instead of letting it check one form twice.
    ASSERT_EQ(sources[i].getState(), states[i]) << i;
    std::ostringstream out;
    {
      QRXUXMLostream xml(out, 2);
      EXPECT_EQ(sources[i].buildXML(xml), 0);
    }
    QRXDSAXMatrix<double> back;
    read(back, out.str(), false);
    EXPECT_TRUE(back.compliesToDTD()) << out.str();
    EXPECT_EQ(back.getNbRows(), sources[i].getNbRows()) << out.str();
    EXPECT_EQ(cells(back), cells(sources[i])) << out.str();
  }
}

// A diagonal has min(2, 4) = 2 places and so cannot tell that there are 4 columns; the written
// text has to carry both sizes.
TEST_F(SaxMatrixTest, aNonSquareMatrixOfOneDiagonalCellKeepsItsShape) {
  QRXDSAXMatrix<double> wide;
  ASSERT_TRUE(saxParse(wide, "<Matrix nbRows='2' nbCols='4'/>"));
  wide.setElement(0, 0, 1.0);
  ASSERT_EQ(wide.getState(), State::diagonal);
  // The second pass writes the matrix that the first one read, so a shape lost only after reading
  // back would show as well.
  for (int pass = 0; pass < 2; ++pass) {
    std::ostringstream out;
    {
      QRXUXMLostream xml(out, 2);
      EXPECT_EQ(wide.buildXML(xml), 0);
    }
    QRXDSAXMatrix<double> back;
    read(back, out.str(), false);
    EXPECT_TRUE(back.compliesToDTD()) << out.str();
    EXPECT_EQ(back.getNbRows(), 2) << out.str();
    EXPECT_EQ(back.getNbCols(), 4) << out.str();
    EXPECT_EQ(cells(back), cells(wide)) << out.str();
    wide = back;
  }
}

// --- through the element framework ------------------------------------------------

// A root element that hands its whole subtree to an embedded matrix reader,
// as the generated matrix elements do.
class MatrixElement : public QRXXMLElement {
 public:
  MatrixElement() : QRXXMLElement(7) {}
  QRXString getElementType() const override { return QRXString("Matrix"); }
  void startElement(const XMLCh* name, unsigned int,
                    const xercesc::Attributes& attributes) override {
    // Done for the first start tag only, which is the Matrix itself. Later start tags, such as
    // those of the Arrays, go straight on to the reader.
    if (!getFlags().isRecursiveCall()) {
      getFlags().setRecursiveCall();
      parser().setExternalMode();
    }
    // The framework gives one name, which serves as local and as qualified name. There is no
    // endElement here, so the reader has to manage without end tags.
    reader.startElement(u"", name, name, attributes);
  }
  void characters(const XMLCh* text, unsigned int length) override {
    reader.characters(text, length);
  }
  QRXDSAXMatrix<double> reader;
};

// The comment inside the second row cuts its text between 5 and 6, and the row must still come out
// whole.
TEST_F(SaxMatrixTest, readsThroughTheElementFrameworkWithoutEndTags) {
  MatrixElement rows;
  ASSERT_EQ(
      rows.parseString(QRXString("<Matrix nbRows='2' nbCols='3'>\n  <Array n='3'>1 2 3</Array>\n  "
                                 "<Array n='3'>4 5 <!-- cut -->6</Array>\n</Matrix>")),
      0);
  EXPECT_EQ(cells(rows.reader), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(rows.reader.compliesToDTD());

  MatrixElement bad;
  // parseString() returns 0 although a value is bad: the text is well formed, and only the
  // reader's verdict tells of the bad word. Its cell keeps the default 0.
  ASSERT_EQ(
      bad.parseString(QRXString("<Matrix nbRows='1' nbCols='2'><Array>1 2x</Array></Matrix>")), 0);
  EXPECT_EQ(cells(bad.reader), (std::vector<double>{1, 0}));
  EXPECT_FALSE(bad.reader.compliesToDTD()) << "the last word is known bad without an end tag";
}

}  // namespace
