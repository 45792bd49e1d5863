// The flat-file writer: record layout, the overflow warning, continuation
// files, the output parameter file and the in-file parameter text, each read
// back through the data-source parameter text.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDNameMapping.h"
#include "QRXDataCursorAux.h"
#include "QRXFlatFileDataCursor.h"
#include "QRXFlatFileOutputCursor.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "test_flat_file_support.h"

namespace {

// Tests a writer of fixed-width records by comparing exact bytes, message numbers and return
// codes, then reading the files back. The derived class exposes the record call so that a test can
// check the code returned for each row. The fixture owns three fields; a test builds a writer on
// them, opens it, sets the field values before each put, and closes it before looking at the
// files. Where parameter text is read back, a second cursor builds its own fields from that text,
// so names, widths and values must all survive the trip.
class WriterUnderTest : public QRXFlatFileOutputCursor {
 public:
  using QRXFlatFileOutputCursor::QRXFlatFileOutputCursor;
  using QRXFlatFileOutputCursor::putRecord2;
};

class FlatFileOutputTest : public FlatFileTest {
 protected:
  void SetUp() override {
    FlatFileTest::SetUp();
    a = new QRXCategoricalField("a", 3, QRX_FT_CATEGORICAL);
    b = new QRXNumericField("b", 5, QRX_FT_NUMERIC);
    c = new QRXCategoricalField("c", 2, QRX_FT_CATEGORICAL);
    // The order of adding is the column order: with widths 3, 5 and 2, a takes columns 1 to 3, b 4
    // to 8 and c 9 to 10.
    fields.addAsLast(a);
    fields.addAsLast(b);
    fields.addAsLast(c);
  }
  void TearDown() override {
    // The size limit is static and would carry over into later tests, so it goes back to the
    // default here.
    QRXFlatFileOutputCursor::setMaxDataFileSize(QRXFlatFileOutputCursor::cvDefaultMaxFileSize);
    // The fields can go now because each test's writer is a local, already destroyed when TearDown
    // runs.
    delete a;
    delete b;
    delete c;
    FlatFileTest::TearDown();
  }
  // Changes the shared fields in place; the next putRecord2 picks the values up from them.
  void setRow(const char* x, double y, const char* z) {
    a->setValue(x);
    b->setValue(y);
    c->setValue(z);
  }
  std::unique_ptr<WriterUnderTest> writer(const char* parFile, const std::string& data) {
    // Starts at 1 so that the check for 0 proves the constructor has set it.
    short status = 1;
    auto w = std::make_unique<WriterUnderTest>(status, parFile, nullptr, "sample", data.c_str());
    EXPECT_EQ(0, status);
    EXPECT_EQ(0, w->initRecord(&fields));
    return w;
  }

  QRXCategoricalField* a = nullptr;
  QRXNumericField* b = nullptr;
  QRXCategoricalField* c = nullptr;
  QRXArray<QRXField*> fields{nullptr, 3};
};

TEST_F(FlatFileOutputTest, recordsAreFixedWidthWithTheAnnouncedLineEnd) {
  const std::string data = file("out.dat");
  auto w = writer(nullptr, data);
  ASSERT_EQ(0, w->open(2));
  // The columns take 3 + 5 + 2 = 10 bytes and \r\n two more, which gives the size 12. The length
  // is one less than the size.
  EXPECT_EQ(11, w->getRecordLength());
  EXPECT_EQ(12, w->getRecordSize());
  setRow("abc", 1.5, "z");
  EXPECT_EQ(0, w->putRecord2());
  setRow("d", 12345, "yy");
  EXPECT_EQ(0, w->putRecord2());
  EXPECT_EQ(0, w->close());
  EXPECT_EQ(2, w->getNbOfRecordsWritten());
  // Texts and numbers both start at the left of their column and are padded with blanks. 1.5
  // leaves two blanks, while 12345 fills all five places and touches yy.
  EXPECT_EQ("abc1.5  z \r\nd  12345yy\r\n", slurp(data));
  // Without an output parameter file nothing else is written.
  EXPECT_EQ(2u, te.dir.files().size());  // the message log and the data file

  std::stringstream text;
  // Column ranges in the parameter text count from 1 and include both ends, so b with width 5 is
  // written as 4 to 8. The record length given there is 12, line end included.
  EXPECT_EQ(0, w->writeOutParFile2(text, 0, -1, 0, 1));
  EXPECT_EQ("datatype ORVEXFILE\ndatafiles 1\n" + data +
                "\nreclen 12\ndatafields 3\n"
                "a\ncat single 1 1 3\n"
                "b\nnum single 1 4 8 precision 5\n"
                "c\ncat single 1 9 10\n",
            text.str());
}

TEST_F(FlatFileOutputTest, overflowWarnsOncePerCursor) {
  auto w = writer(nullptr, file("out.dat"));
  ASSERT_EQ(0, w->open(3));
  setRow("a", 1e300, "b");  // no text of 5 characters holds it
  // 1 reports a value that did not fit; the row is written all the same.
  EXPECT_EQ(1, w->putRecord2());
  EXPECT_EQ(2223, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("b", lastArg(1));
  EXPECT_EQ("5", lastArg(2));
  EXPECT_EQ("1e+300", lastArg(3));
  EXPECT_EQ("0", lastArg(4));
  // The second overflow returns 1 again without a new message, and the row that fits returns 0.
  // The code speaks for the row, the message for the whole cursor.
  EXPECT_EQ(1, w->putRecord2());
  setRow("a", 1, "b");
  EXPECT_EQ(0, w->putRecord2());
  EXPECT_EQ(0, w->close());
  int warnings = 0;
  // Entries are a severity letter and a number, and the comparison adds 1 for each match.
  for (const std::string& r : raised()) warnings += r == "W 2223";
  EXPECT_EQ(1, warnings);
  // The overflowing column is left blank and the next one keeps its place.
  EXPECT_EQ("a       b \r\na       b \r\na  1    b \r\n", slurp(file("out.dat")));
}

TEST_F(FlatFileOutputTest, aTextTooLongForItsColumnWarnsToo) {
  auto w = writer(nullptr, file("out.dat"));
  ASSERT_EQ(0, w->open(1));
  setRow("", 1, "b");
  // Four characters for a column of width 3. The text is not cut to abc: the column comes out as
  // three blanks.
  a->setStringValue("abcd", 1);
  EXPECT_EQ(1, w->putRecord2());
  EXPECT_EQ(2223, QRXMsg::getLastMessageNumber());
  EXPECT_EQ("a", lastArg(1));
  EXPECT_EQ("3", lastArg(2));
  EXPECT_EQ("abcd", lastArg(3));
  EXPECT_EQ(0, w->close());
  EXPECT_EQ("   1    b \r\n", slurp(file("out.dat")));
}

TEST_F(FlatFileOutputTest, emptyFieldListIsRefused) {
  short status = 0;
  WriterUnderTest w(status, nullptr, nullptr, "s", file("x").c_str());
  QRXArray<QRXField*> none(nullptr, 2);
  // An array without entries is refused before any file is opened. The later open fails too, but
  // the state stays closed and does not turn to error.
  EXPECT_EQ(-2, w.initRecord(&none));
  EXPECT_EQ("E 2037", raised().back());
  EXPECT_EQ("0", lastArg(1));
  EXPECT_EQ(-2, w.open(1));
  EXPECT_EQ(QRX_ST_CLOSED, w.getState());
}

TEST_F(FlatFileOutputTest, dataFileNameFromTheTextAndCreateFailure) {
  // With no name argument the constructor takes the data file name from this stream and drops the
  // blanks around it.
  std::istringstream in("  " + file("nodir/out.dat") + "  \n");
  short status = 1;
  WriterUnderTest w(status, nullptr, &in, "s", nullptr);
  ASSERT_EQ(0, status);
  EXPECT_EQ(file("nodir/out.dat"), w.getFirstDataFileName());
  ASSERT_EQ(0, w.initRecord(&fields));
  // The missing directory goes unnoticed until open has to create the file. From then on the state
  // is error and a put returns -2 as well.
  EXPECT_EQ(-2, w.open(1));
  EXPECT_EQ(QRX_ST_ERROR, w.getState());
  EXPECT_EQ("E 2000", raised().back());
  EXPECT_EQ(-2, w.putRecord2());
}

TEST_F(FlatFileOutputTest, continuationFilesPastTheSizeLimit) {
  QRXFlatFileOutputCursor::setMaxDataFileSize(36);  // three records of 12 bytes
  const std::string data = file("out.dat");
  const std::string par = file("out.par");
  auto w = writer(par.c_str(), data);
  ASSERT_EQ(0, w->open(7));
  // Seven records at three to a file make 3 + 3 + 1, so the first file is filled to exactly 36
  // bytes and the third holds a single record of 12.
  for (int i = 0; i < 7; ++i) {
    setRow("r", i, "x");
    EXPECT_EQ(0, w->putRecord2());
  }
  ASSERT_EQ(0, w->close());
  ASSERT_EQ(3, w->getNbDataFiles());
  EXPECT_EQ(data + ".1", w->getDataFileName(1));
  EXPECT_EQ(data + ".2", w->getDataFileName(2));
  EXPECT_EQ(36u, slurp(data).size());
  EXPECT_EQ(12u, slurp(data + ".2").size());

  short status = 0;
  // Only the parameter file is named here; the reader must find all three data files through it
  // and deliver their records in writing order.
  auto back = source(status, "again\noutput-parameter-file\n" + par +
                                 "\ncomputed-fields 0\nrecord-filter-disjunctions 0\n");
  ASSERT_EQ(0, status);
  ASSERT_EQ(0, back->open());
  EXPECT_EQ("[0][1][2][3][4][5][6]", values(*back, "b"));
}

TEST_F(FlatFileOutputTest, outputParameterFileRoundTrip) {
  // A field with a name mapping reads back like the others.
  short mapped = 0;
  // The code stands in columns 1 to 5 and the text from column 7, hence the three blanks after
  // red. The record length 14 is 13 characters and the \n.
  const std::string codes = put("codes.dat", "red   crimson\n");
  QRXDNameMapping mapping(mapped,
                          source(mapped, "codes\ndatatype ORVEXFILE\ndatafiles 1\n" + codes +
                                             "\nrecllen 14\ndatafields 2\nCODE\ncat single 1 1 5\n"
                                             "TEXT\ncat single 1 7 14\ncomputed-fields 0\n"
                                             "record-filter-disjunctions 0\n")
                              .release(),
                          QRXString("CODE"), QRXString("TEXT"));
  ASSERT_EQ(0, mapped);
  a->setNameMapping(&mapping);
  const std::string data = file("out.dat");
  const std::string par = file("out.par");
  auto w = writer(par.c_str(), data);
  ASSERT_EQ(0, w->open(3));
  // The blank text in the second row is the special case: it reads back as a missing value.
  const char* rows[][2] = {{"red", "ab"}, {"  ", "cd"}, {"blu", "e"}};
  for (int i = 0; i < 3; ++i) {
    setRow(rows[i][0], 0.25 * i, rows[i][1]);
    ASSERT_EQ(0, w->putRecord2());
  }
  ASSERT_EQ(0, w->close());

  // The offset at the start of the file leads to the "datatype" section.
  const std::string content = slurp(par);
  // stoll stops at the first character that cannot belong to the number, so the whole content can
  // be passed.
  const int64_t offset = std::stoll(content);
  // 19 characters are the full line: 8 + 1 + 9 and the \n.
  EXPECT_EQ("datatype ORVEXFILE\n", content.substr(static_cast<size_t>(offset), 19));
  EXPECT_EQ("sample", content.substr(40, 6));

  short status = 0;
  auto back = source(status, "again\noutput-parameter-file\n" + par +
                                 "\ncomputed-fields 0\nrecord-filter-disjunctions 0\n");
  ASSERT_EQ(0, status);
  std::unique_ptr<QRXArray<QRXField*>> all(back->getFields());
  ASSERT_EQ(3, all->size());
  const char* names[] = {"a", "b", "c"};
  const int32_t widths[] = {3, 5, 2};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(names[i], (*all)[i]->getName());
    EXPECT_EQ(widths[i], (*all)[i]->getFieldWidth());
    EXPECT_EQ(fields[i]->getFieldType(), (*all)[i]->getFieldType());
  }
  back->allValuesAreValid(0);
  ASSERT_EQ(0, back->open());
  std::string seen;
  while (back->getNextRecord())
    seen += "(" + valueOf((*all)[0]) + "," + valueOf((*all)[1]) + "," + valueOf((*all)[2]) + ")";
  EXPECT_EQ("(red,0,ab)(<missing>,0.25,cd)(blu,0.5,e)", seen);
  // The mapping is a local and dies with this test, while the field lives until TearDown, so the
  // field must let go of it first.
  a->setNameMapping(nullptr);
}

// The data-sample form: the parameter text in front of the records in one
// file, behind lines of its own.
TEST_F(FlatFileOutputTest, inFileParameterTextCountsItsLines) {
  const std::string data = file("out.dat");
  auto w = writer(nullptr, data);
  ASSERT_EQ(0, w->open(2));
  setRow("one", 1, "x");
  ASSERT_EQ(0, w->putRecord2());
  setRow("two", 2, "y");
  ASSERT_EQ(0, w->putRecord2());
  ASSERT_EQ(0, w->close());

  const std::string result = file("result.txt");
  {
    // trunc makes the stream create the file, which in and out together would not do. binary keeps
    // the \r\n of the records unchanged. The block closes the stream, so everything is on disk
    // before the file is read.
    std::fstream io(result, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    io << "header line 1\nheader line 2\n";
    ASSERT_EQ(0, w->writeOutParFile2(io, 1, 2, 2, 1));
    io << slurp(data);
  }
  const std::string content = slurp(result);
  EXPECT_NE(std::string::npos, content.find("datafiles 1\nthis file\nrecllen 12\n"));

  std::ifstream in(result, std::ios::binary);
  std::string line;
  // The cursor takes over in the middle of the text: the two header lines and the two tokens of
  // the datatype line must be consumed before it is constructed.
  std::getline(in, line);
  std::getline(in, line);
  ASSERT_TRUE(QRXBuffer::checkToken(in, "datatype", QRX_SEV_ERROR));
  ASSERT_TRUE(QRXBuffer::checkToken(in, "ORVEXFILE", QRX_SEV_ERROR));
  short status = 0;
  QRXFlatFileDataCursor cursor(status, in, "sample", QRX_CT_C_LOCALE, result.c_str(), 2);
  ASSERT_EQ(0, status);
  EXPECT_EQ(2, cursor.getMaxNbRecords());
  ASSERT_EQ(0, cursor.open());
  QRXField* first = nullptr;
  QRXField* second = nullptr;
  cursor.getField("a", first);
  cursor.getField("b", second);
  std::string seen;
  while (cursor.getNextRecord()) seen += "(" + valueOf(first) + "," + valueOf(second) + ")";
  EXPECT_EQ("(one,1)(two,2)", seen);
  // The reader stops after the two records and ends in the end state, not in an error.
  EXPECT_EQ(QRX_ST_END, cursor.getState());
}

}  // namespace
