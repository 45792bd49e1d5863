// The matrix cursors (text matrices from memory and from a parameter text,
// square real matrices as cells) and the record sink's open and close rules.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXBuffer.h"
#include "QRXDMatrix.h"
#include "QRXMatrix.h"
#include "QRXMatrixDataCursor.h"
#include "QRXMsg.h"
#include "QRXOutputCursor.h"
#include "QRXRecordFilter.h"
#include "test_record_support.h"

namespace {

// Builds record cursors over small matrices and checks the records delivered, the end state and
// the message codes raised. The constructor sets a status; after open, each getNextRecord puts the
// next row's values into the field objects fetched by name. The helper read drains a cursor into
// one bracketed string, so a single comparison covers values, order and count, and a second read
// needs a rewind first. The filter tests share one prepared cursor, and the sink test works
// through a small derived class.
class MatrixCursorTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    // The buffer is shared through static calls, so it is emptied here to keep one test's
    // leftovers out of the next.
    QRXBuffer::clearAuxBuffer();
  }
  // A text matrix of the rows; the texts are new[] copies the cursor takes.
  static QRXMatrix<char*> matrixOf(const std::vector<std::vector<const char*>>& rows) {
    int32_t status = 0;
    // The first row fixes the column count, so there must be at least one row and none may be
    // longer than the first.
    QRXMatrix<char*> m(status, static_cast<int32_t>(rows.size()),
                       static_cast<int32_t>(rows[0].size()), nullptr, 0);
    // setValue counts from 1, so rows[0][0] goes to cell (1, 1).
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        m.setValue(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1),
                   rows[r][c] != nullptr ? qrxNewStr(rows[r][c]) : nullptr);
    return m;
  }
  static QRXArray<QRX_FieldType> typesOf(std::initializer_list<QRX_FieldType> types) {
    QRXArray<QRX_FieldType> a(QRX_FT_UNKNOWN, 2);
    for (QRX_FieldType t : types) a.addAsLast(t);
    return a;
  }
  // The field's values over every record that is delivered.
  static std::string read(QRXDataInput& source, const char* name) {
    // The lookup uses EXPECT because fatal gtest assertions need a function that returns void.
    // Reading starts at the cursor's current position and leaves it at the end.
    QRXField* f = nullptr;
    EXPECT_EQ(1, source.getField(name, f)) << name;
    std::string out;
    while (source.getNextRecord()) out += "[" + valueOf(f) + "]";
    return out;
  }
};

TEST_F(MatrixCursorTest, rowsBecomeRecordsUntilTheEnd) {
  QRXArray<QRXString> names(QRXString(), 2);
  names.addAsLast("colour");
  names.addAsLast("size");
  const QRXArray<QRX_FieldType> types = typesOf({QRX_FT_CATEGORICAL, QRX_FT_CONTINUOUS});
  // The status starts at a value other than the one expected, so the test fails if the constructor
  // never sets it.
  short status = 1;
  // Trailing blanks go and leading ones stay, so "red  " gives red while " blue" keeps its blank.
  // An all-blank text and the non-number x are missing, and "2e3 " reads as 2000.
  QRXMatrixDataCursor cursor(status, "m", &names, &types,
                             matrixOf({{"red  ", "1.5"}, {"   ", "x"}, {" blue", "2e3 "}}),
                             QRX_CT_PLAIN);
  ASSERT_EQ(0, status);
  cursor.allValuesAreValid(0);
  EXPECT_STREQ("m", cursor.getName());
  EXPECT_EQ(QRX_TT_MATRIX, cursor.getBaseTableType());
  EXPECT_EQ(3, cursor.getInputSize());
  ASSERT_EQ(0, cursor.open());
  QRXField* size = nullptr;
  ASSERT_EQ(1, cursor.getField("size", size));
  QRXField* colour = nullptr;
  ASSERT_EQ(1, cursor.getField("colour", colour));
  std::string seen;
  while (cursor.getNextRecord()) seen += "[" + valueOf(colour) + "|" + valueOf(size) + "]";
  EXPECT_EQ("[red|1.5][<missing>|<missing>][ blue|2000]", seen);
  EXPECT_EQ(QRX_ST_END, cursor.getState());
  EXPECT_EQ(5, colour->getFieldWidth()) << "the longest value without trailing blanks";
  QRXArray<QRXField*>* all = cursor.getFields();
  EXPECT_EQ(2, all->size());
  delete all;
}

TEST_F(MatrixCursorTest, skippingPastTheEndChangesNothing) {
  short status = 1;
  QRXMatrixDataCursor cursor(status, "", nullptr, nullptr, matrixOf({{"a"}, {"b"}, {"c"}}),
                             QRX_CT_PLAIN);
  ASSERT_EQ(0, status);
  EXPECT_EQ(nullptr, cursor.getName());
  ASSERT_EQ(0, cursor.open());
  EXPECT_EQ(1, cursor.getNextRecord());
  // One row has been read and two remain, so a skip of 5 cannot be done: it answers 0 and leaves
  // position and state as they were, and b is still next.
  EXPECT_EQ(0, cursor.skipRecord(5));
  EXPECT_EQ(QRX_ST_OPEN, cursor.getState());
  EXPECT_EQ("[b][c]", read(cursor, "0"));
  EXPECT_EQ(0, cursor.rewind());
  EXPECT_EQ(1, cursor.skipRecord(2));
  EXPECT_EQ("[c]", read(cursor, "0"));
}

TEST_F(MatrixCursorTest, columnsWithoutNamesAreNamedByTheirIndexFromZero) {
  QRXArray<QRXString> names(QRXString(), 2);
  names.addAsLast("");
  short status = 1;
  QRXMatrixDataCursor cursor(status, "m", &names, nullptr, matrixOf({{"a", "b"}}), QRX_CT_PLAIN);
  ASSERT_EQ(0, status);
  QRXField* f = nullptr;
  EXPECT_EQ(1, cursor.getField("0", f));
  EXPECT_EQ(1, cursor.getField("1", f));
}

TEST_F(MatrixCursorTest, aColumnOfUnknownTypeIsRefused) {
  const QRXArray<QRX_FieldType> types = typesOf({QRX_FT_NUMERIC, QRX_FT_UNKNOWN});
  short status = 0;
  QRXMatrixDataCursor cursor(status, "m", nullptr, &types, matrixOf({{"1", "2"}}), QRX_CT_PLAIN);
  EXPECT_EQ(-2, status);
  EXPECT_EQ(Reports{"E 2003"}, raised());
  EXPECT_EQ("3", str(QRXMsg::getLastMessageArg1()));
}

TEST_F(MatrixCursorTest, theMatrixSectionOfAParameterTextReadsItsFields) {
  // The text holds the size, 3 rows by 2 columns, then one cell per line, row by row. Each field
  // follows as its name and a line of type, cardinality and column number, counted from 1: value
  // reads column 2 and colour column 1.
  std::istringstream in(
      "3 2 0\nred\n1.5\n  green  \nx\nblue\n-3\n"
      "datafields 2\n"
      "value\ncont single 2 precision 8\n"
      "colour\ncat single 1 value-range 2\nred\nblue\n");
  short status = 1;
  QRXMatrixDataCursor cursor(status, in, "params", QRX_CT_C_LOCALE);
  ASSERT_EQ(0, status);
  cursor.allValuesAreValid(0);
  EXPECT_EQ(QRX_CT_C_LOCALE, cursor.getCursorType());
  EXPECT_EQ(3, cursor.getInputSize());
  QRXArray<QRXField*>* all = cursor.getFields();
  EXPECT_EQ(2, all->size()) << "numeric then categorical, the all-fields list stays empty";
  EXPECT_STREQ("value", (*all)[0]->getName());
  EXPECT_EQ(QRX_FT_CONTINUOUS, (*all)[0]->getFieldType());
  EXPECT_EQ(8, static_cast<QRXNumericField*>((*all)[0])->getPrecision()) << "its keywords are read";
  EXPECT_EQ(9, (*all)[1]->getFieldWidth()) << "the longest text in bytes";
  delete all;
  ASSERT_EQ(0, cursor.open());
  EXPECT_EQ("[1.5][<missing>][-3]", read(cursor, "value"));
  cursor.rewind();
  EXPECT_EQ("[red][<missing>][blue]", read(cursor, "colour")) << "green is not in the value range";
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(MatrixCursorTest, aBrokenMatrixSectionFails) {
  struct Case {
    const char* text;
    const char* report;
  };
  const Case cases[] = {
      {"0 3 0\n", "E 1030"},
      {"1 1 0\na\nfields 1\n", "E 2001"},
      {"1 1 0\na\ndatafields 1\nx\ntext single 1\n", "E 2002"},
      {"1 1 0\na\ndatafields 1\nx\ncat several 1\n", "E 2002"},
  };
  for (const Case& c : cases) {
    QRXBuffer::clearAuxBuffer();
    std::istringstream in(c.text);
    short status = 0;
    QRXMatrixDataCursor cursor(status, in, "p", QRX_CT_PLAIN);
    EXPECT_EQ(-2, status) << c.text;
    ASSERT_FALSE(raised().empty()) << c.text;
    EXPECT_EQ(c.report, raised().back()) << c.text;
  }
}

TEST_F(MatrixCursorTest, fieldParamsReadTypeAndCardinality) {
  std::istringstream in("discr-num multiple bin single");
  QRX_FieldType type = QRX_FT_UNKNOWN;
  QRX_Cardinality card = QRX_CARD_SINGLE;
  // Each call takes two words and leaves the stream at the next pair, so the second call reads bin
  // single. In both calls the expected values differ from those held before.
  ASSERT_EQ(0, qrxReadFieldParams(in, type, card));
  EXPECT_EQ(QRX_FT_DISCRETE_NUMERIC, type);
  EXPECT_EQ(QRX_CARD_MULTIPLE, card);
  ASSERT_EQ(0, qrxReadFieldParams(in, type, card));
  EXPECT_EQ(QRX_FT_BINARY, type);
  EXPECT_EQ(QRX_CARD_SINGLE, card);
}

// --- record filters over a matrix cursor -----------------------------------------------

class FilteredMatrixTest : public MatrixCursorTest {
 protected:
  // names and types end with this method while the cursor lives on through the test. A failed
  // assertion here keeps the test body from running.
  void SetUp() override {
    MatrixCursorTest::SetUp();
    QRXArray<QRXString> names(QRXString(), 2);
    names.addAsLast("age");
    names.addAsLast("sex");
    const QRXArray<QRX_FieldType> types = typesOf({QRX_FT_NUMERIC, QRX_FT_CATEGORICAL});
    short status = 1;
    cursor.reset(new QRXMatrixDataCursor(
        status, "people", &names, &types,
        matrixOf({{"25", "M"}, {"40", "M"}, {"50", "F"}, {"35", "M"}}), QRX_CT_PLAIN));
    ASSERT_EQ(0, status);
  }
  // conjunctions must match the number of groups in the text, each opened by its own conjunctions
  // line. A row passes if any one group accepts it.
  void filterBy(int32_t conjunctions, const char* text) {
    std::istringstream in(text);
    short status = 1;
    QRXRecordFilter* filter = new QRXRecordFilter(status, conjunctions, in, cursor.get());
    ASSERT_EQ(0, status) << text;
    cursor->setRecordFilter(filter);
  }
  std::unique_ptr<QRXMatrixDataCursor> cursor;
};

TEST_F(FilteredMatrixTest, rejectedRowsAreNotDeliveredNorCounted) {
  // Age below 30 or sex F: 25 passes the first group and 50 the second, while 40 and 35 pass
  // neither.
  filterBy(2, "conjunctions 1\n+ < 2\nFage\nCnum 30\nconjunctions 1\n+ = 2\nFsex\nCcat F\n");
  ASSERT_EQ(0, cursor->open());
  EXPECT_EQ("[25][50]", read(*cursor, "age"));
  EXPECT_EQ(QRX_ST_END, cursor->getState());
  EXPECT_EQ(2, cursor->getRecordNumber());
  // With a filter a skip reads records, so rejected ones are not counted.
  cursor->rewind();
  // The skip passes 25; the read then rejects 40, delivers 50 and rejects 35.
  EXPECT_EQ(1, cursor->skipRecord(1));
  EXPECT_EQ("[50]", read(*cursor, "age"));
}

TEST_F(FilteredMatrixTest, aFilterThatRejectsEverythingReadsToTheEnd) {
  filterBy(1, "conjunctions 1\n+ = 2\nFsex\nCcat X\n");
  ASSERT_EQ(0, cursor->open());
  // One call runs through all four rows looking for a match and comes back only at the end.
  EXPECT_EQ(0, cursor->getNextRecord());
  EXPECT_EQ(QRX_ST_END, cursor->getState());
  EXPECT_EQ(0, cursor->getRecordNumber());
  cursor->setRecordFilter(nullptr);
  cursor->rewind();
  EXPECT_EQ("[25][40][50][35]", read(*cursor, "age"));
}

// --- the square real matrix -------------------------------------------------------------

TEST_F(MatrixCursorTest, cellsOfASquareMatrixComeRowByRow) {
  QRXDMatrix<double> m(2, 2);
  // Each value spells its row and column counted from 1, so 12 and 21 would change places if the
  // matrix were read column by column.
  m.setElement(0, 0, 11);
  m.setElement(0, 1, 12);
  m.setElement(1, 0, 21);
  m.setElement(1, 1, 22);
  QRXArray<QRXString> names(QRXString(), 2);
  names.addAsLast("A  ");
  names.addAsLast("B");
  short status = 1;
  QRXMatrix2DataCursor cursor(status, "pairs", &names, &m, QRX_CT_PLAIN);
  ASSERT_EQ(0, status);
  EXPECT_EQ(4, cursor.getInputSize());
  EXPECT_EQ(QRX_TT_MATRIX, cursor.getBaseTableType());
  ASSERT_EQ(0, cursor.open());
  QRXField* row = nullptr;
  QRXField* col = nullptr;
  QRXField* value = nullptr;
  // The fields are named by position: 0 is the row's name, 1 the column's and 2 the cell's value.
  ASSERT_EQ(1, cursor.getField("0", row));
  ASSERT_EQ(1, cursor.getField("1", col));
  ASSERT_EQ(1, cursor.getField("2", value));
  EXPECT_EQ(QRX_FT_NUMERIC, value->getFieldType());
  EXPECT_EQ(1, row->getFieldWidth());
  std::string seen;
  while (cursor.getNextRecord())
    seen += "(" + valueOf(row) + "," + valueOf(col) + "," + valueOf(value) + ")";
  EXPECT_EQ("(A,A,11)(A,B,12)(B,A,21)(B,B,22)", seen);
  EXPECT_EQ(QRX_ST_END, cursor.getState());
  cursor.rewind();
  // Of 4 cells 3 are skipped, which leaves one; a skip of 2 is then refused without moving, so 22
  // is still delivered.
  EXPECT_EQ(1, cursor.skipRecord(3));
  EXPECT_EQ(0, cursor.skipRecord(2));
  EXPECT_EQ(1, cursor.getNextRecord());
  EXPECT_EQ("22", valueOf(value));
}

TEST_F(MatrixCursorTest, namesThatDoNotMatchTheSquareAreRefused) {
  QRXDMatrix<double> m(2, 2);
  QRXArray<QRXString> names(QRXString(), 2);
  for (const char* n : {"A", "B", "C"}) names.addAsLast(n);
  short status = 0;
  QRXMatrix2DataCursor cursor(status, "pairs", &names, &m, QRX_CT_PLAIN);
  EXPECT_EQ(-2, status);
  EXPECT_EQ(Reports{"E 2609"}, raised());
  EXPECT_EQ("3", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("2", str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ("2", str(QRXMsg::getLastMessageArg3()));
  EXPECT_EQ("pairs", str(QRXMsg::getLastMessageArg4()));
  // A refused cursor still opens without an error, so the constructor's status is what tells a
  // caller of the refusal.
  ASSERT_EQ(0, cursor.open());
  EXPECT_EQ(0, cursor.getNextRecord()) << "a refused cursor delivers nothing";

  short none = 0;
  QRXMatrix2DataCursor empty(none, "x", nullptr, &m, QRX_CT_PLAIN);
  EXPECT_EQ(-2, none);
  EXPECT_EQ(0, empty.getInputSize());
}

// --- the record sink ----------------------------------------------------------------------

class CountingSink : public QRXOutputCursor {
 public:
  CountingSink() : QRXOutputCursor("sink", nullptr) {}
  // Keeps the number passed in, so a second open that got this far would show in opened.
  short open2(int32_t n) override {
    opened = n;
    mvState = QRX_ST_OPEN;
    return 0;
  }
  // Answers 0 for success and -2 for failure, while the public putRecord answers 1 and 0.
  short putRecord2() override { return mvState == QRX_ST_OPEN ? 0 : -2; }
  short close2() override {
    mvState = QRX_ST_CLOSED;
    return 0;
  }
  short initRecord(const QRXArray<QRXField*>* fields) override {
    setFieldList(fields);
    return 0;
  }
  QRX_State getState() const override { return mvState; }
  int32_t opened = -1;
};

TEST_F(MatrixCursorTest, aRecordSinkWarnsWhenOpenedTwiceOrClosedTwice) {
  CountingSink sink;
  EXPECT_EQ(0, sink.putRecord()) << "not open";
  EXPECT_EQ(0, sink.open(5));
  EXPECT_EQ(1, sink.open(9));
  EXPECT_EQ(5, sink.opened) << "the first opening stays in force";
  EXPECT_EQ(1, sink.putRecord());
  EXPECT_EQ(0, sink.close());
  EXPECT_EQ(1, sink.close());
  // The put before opening raised nothing; the two warnings come from the second open and the
  // second close. The outer parentheses keep the comma from splitting the macro's arguments.
  EXPECT_EQ((Reports{"W 2105", "W 2106"}), raised());
  EXPECT_EQ("sink", str(QRXMsg::getLastMessageArg1()));
}

}  // namespace
