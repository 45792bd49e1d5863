// The data-source parameter text and the flat-file and pipe cursors: the
// "datatype" choice, column ranges, record and line mode, several files,
// leading lines, the input size, and the failures of each step.
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDataCursorAux.h"
#include "QRXFlatFileDataCursor.h"
#include "QRXMatrix.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "test_flat_file_support.h"

namespace {

// Runs data cursors from a parameter text to the records they deliver. The helper text assembles
// the parameters, source builds the cursor from them, open reaches for the data, and records are
// then read until the state says end or error. A failure shows either in the status of the
// building step or as -2 from open with the error state, and the tests tell the two apart. Data
// files are written by each test, so the expected records follow from bytes visible beside them.
class FlatFileCursorTest : public FlatFileTest {
 protected:
  // A text over the files with record length and field entries.
  static std::string text(const std::string& header, const std::string& files, int nbFiles,
                          const std::string& reclen, const std::string& fields, int nbFields) {
    // The header and each file name must bring their own line feed, as must the field entries,
    // while the record length gets its line feed here. The keyword decides the mode: "reclen" cuts
    // records of fixed length, "recllen" reads lines up to that length.
    return "src\ndatatype ORVEXFILE\n" + header + "datafiles " + std::to_string(nbFiles) + "\n" +
           files + reclen + "\ndatafields " + std::to_string(nbFields) + "\n" + fields +
           "computed-fields 0\nrecord-filter-disjunctions 0\n";
  }
};

TEST_F(FlatFileCursorTest, unknownDataTypeNamesTheThreeKinds) {
  short status = 0;
  // An unknown type leaves no object at all, and the message carries the rejected word and the
  // list of accepted ones.
  auto src = source(status, "src\ndatatype FOO\n");
  EXPECT_EQ(-2, status);
  EXPECT_EQ(nullptr, src);
  EXPECT_EQ("E 2002", raised().back());
  EXPECT_EQ("FOO", lastArg(1));
  EXPECT_EQ("ORVEXFILE, PIPE, MATRIX", lastArg(2));
}

TEST_F(FlatFileCursorTest, unknownCardinalityNamesTheTwoKeywords) {
  const std::string data = put("d", "abc\n");
  short status = 0;
  auto src = source(status, text("", data + "\n", 1, "reclen 3", "f\ncat many 1 1 3\n", 1));
  EXPECT_EQ(-2, status);
  EXPECT_EQ("many", lastArg(1));
  EXPECT_EQ("single, multiple", lastArg(2));
}

TEST_F(FlatFileCursorTest, pipeSourceNeverRuns) {
  short status = 0;
  // The command stands on a line of its own behind its keyword. The text is accepted and the
  // source built; the refusal comes at open, with the command as the message's argument.
  auto src = source(status,
                    "p\ndatatype PIPE\ncommand\ntouch ran\nreclen 3\ndatafields 1\nf\ncat single "
                    "1 1 3\ncomputed-fields 0\nrecord-filter-disjunctions 0\n");
  ASSERT_EQ(0, status);
  ASSERT_NE(nullptr, src);
  EXPECT_EQ(QRX_TT_PIPE, src->getBaseTableType());
  EXPECT_EQ(-2, src->open());
  EXPECT_EQ(QRX_ST_ERROR, src->getState());
  EXPECT_EQ("E 2000", raised().back());
  EXPECT_EQ("touch ran", lastArg(1));
  // Reading after a failed open is allowed and delivers no record.
  EXPECT_EQ(0, src->getNextRecord());
}

TEST_F(FlatFileCursorTest, rangesAreConcatenated) {
  const std::string data = put("d", "ABCdefGHij");
  short status = 0;
  // The entry asks for 2 ranges, columns 1 to 3 and 7 to 8, counted from 1 with both ends
  // included. That gives ABC and GH, joined to a width of 5.
  auto src = source(status, text("", data + "\n", 1, "reclen 10", "f\ncat single 2 1 3 7 8\n", 1));
  ASSERT_EQ(0, status);
  QRXField* f = nullptr;
  ASSERT_EQ(1, src->getField("f", f));
  EXPECT_EQ(5, f->getFieldWidth());
  ASSERT_EQ(0, src->open());
  EXPECT_EQ("[ABCGH]", values(*src, "f"));
}

TEST_F(FlatFileCursorTest, partialRecordIsDroppedWithWarning) {
  std::string bytes;
  // Seven characters and 13 blanks make the record length of 20. The 7 bytes added behind the
  // tenth record are too few for another.
  for (int i = 0; i < 10; ++i) bytes += "record" + std::to_string(i) + std::string(13, ' ');
  bytes += "partial";
  const std::string first = put("a", bytes);
  const std::string second = put("b", std::string("next") + std::string(16, ' '));
  short status = 0;
  auto src = source(status, text("", first + "\n" + second + "\n", 2, "reclen 20",
                                 "f\ncat single 1 1 8\n", 1));
  ASSERT_EQ(0, status);
  ASSERT_EQ(0, src->open());
  QRXField* f = nullptr;
  src->getField("f", f);
  int records = 0;
  while (src->getNextRecord() && records < 10) ++records;
  // The loop calls getNextRecord before it tests the count, so an eleventh call has already run
  // when it stops. That call dropped the rest of the first file with the warning and loaded the
  // only record of the second, which is why "next" is the current value without being counted.
  EXPECT_EQ(10, records);
  EXPECT_EQ("W 2212", raised().back());
  EXPECT_EQ("20", lastArg(1));
  EXPECT_EQ("next", valueOf(f));
  EXPECT_EQ(0, src->getNextRecord());
  EXPECT_EQ(QRX_ST_END, src->getState());
}

TEST_F(FlatFileCursorTest, valuesOfBlankAndBadColumns) {
  // Both lines have 7 characters. In the second, columns 1 to 3 are blank and columns 5 to 7 hold
  // "x1", which is no number, so both fields are missing there for different reasons.
  const std::string data = put("d", "red 12 \n    x1 \n");
  short status = 0;
  auto src = source(status, text("", data + "\n", 1, "recllen 7",
                                 "c\ncat single 1 1 3\nn\nnum single 1 5 7\n", 2));
  ASSERT_EQ(0, status);
  src->allValuesAreValid(0);
  ASSERT_EQ(0, src->open());
  QRXField* c = nullptr;
  QRXField* n = nullptr;
  src->getField("c", c);
  src->getField("n", n);
  std::string seen;
  while (src->getNextRecord()) seen += "(" + valueOf(c) + "," + valueOf(n) + ")";
  EXPECT_EQ("(red,12)(<missing>,<missing>)", seen);
}

TEST_F(FlatFileCursorTest, lineModeRecords) {
  struct Case {
    const char* bytes;
    const char* values;
    QRX_State end;
  } cases[] = {
      {"ab\r\ncd\n", "[ab][cd]", QRX_ST_END},   // CRLF lines read as their text
      {"ab\nlonger\ncd\n", "[ab]", QRX_ST_ERROR},
      {"ab\n\ncd\n", "[ab]", QRX_ST_ERROR},
      {"a\nbc", "[a][bc]", QRX_ST_END},          // a short line, no final line end
  };
  for (const Case& c : cases) {
    // The call is static, so what it clears is shared and not tied to one cursor. It runs before
    // each case so that nothing carries over from the last one.
    QRXBuffer::clearAuxBuffer();
    const std::string data = put("d", c.bytes);
    short status = 0;
    auto src = source(status, text("", data + "\n", 1, "recllen 3", "f\ncat single 1 1 3\n", 1));
    ASSERT_EQ(0, status);
    ASSERT_EQ(0, src->open());
    // Records read before a bad line still count: with a limit of 3, "longer" and the empty line
    // end the reading in the error state, but [ab] has been delivered.
    EXPECT_EQ(c.values, values(*src, "f")) << c.bytes;
    EXPECT_EQ(c.end, src->getState()) << c.bytes;
  }
}

TEST_F(FlatFileCursorTest, inputSizeOfSizedCursors) {
  const std::string a = put("a", std::string(1000, 'a'));
  const std::string b = put("b", std::string(1000, 'b'));
  const std::string c = put("c", std::string(500, 'c'));
  const std::string files = a + "\n" + b + "\n" + c + "\n";
  // The files hold 10, 10 and 5 records of 100 bytes, 25 in all. A maximum of 10 lowers the size,
  // while one of 40 changes nothing.
  for (const auto& [header, size] :
       {std::pair<std::string, int32_t>{"", 25}, {"max-nb-records 10\n", 10},
        {"max-nb-records 40\n", 25}}) {
    short status = 0;
    auto src = source(status, text(header, files, 3, "reclen 100", "f\ncat single 1 1 1\n", 1),
                      QRX_CT_SIZED);
    ASSERT_EQ(0, status) << header;
    // The size is known only after open, and only for a cursor built as sized; the plain cursor at
    // the end still answers -1 when open.
    EXPECT_EQ(-1, src->getInputSize());
    ASSERT_EQ(0, src->open());
    EXPECT_EQ(size, src->getInputSize()) << header;
    int32_t records = 0;
    while (src->getNextRecord()) ++records;
    EXPECT_EQ(size, records) << header;
  }
  short status = 0;
  auto plain = source(status, text("", files, 3, "reclen 100", "f\ncat single 1 1 1\n", 1));
  ASSERT_EQ(0, plain->open());
  EXPECT_EQ(-1, plain->getInputSize());
}

TEST_F(FlatFileCursorTest, leadingLinesAreSkippedAtOpenAndRewind) {
  const std::string data = put("d", "head\nmore\nr1\nr2\nr3\n");
  short status = 0;
  auto src = source(status, text("file-offset 2\n", data + "\n", 1, "recllen 2",
                                 "f\ncat single 1 1 2\n", 1),
                    QRX_CT_SIZED);
  ASSERT_EQ(0, status);
  ASSERT_EQ(0, src->open());
  // In line mode the size is an estimate, because line ends count as data: 9 / 2 gives 4, though
  // three records follow.
  EXPECT_EQ(4, src->getInputSize());  // 9 bytes behind the header, length 2
  EXPECT_EQ("[r1][r2][r3]", values(*src, "f"));
  // The first pass has read to the end. Rewinding must skip the two leading lines again, or
  // skipRecord would pass over "head" and not r1.
  ASSERT_EQ(0, src->rewind());
  EXPECT_EQ(1, src->skipRecord(1));
  EXPECT_EQ("[r2][r3]", values(*src, "f"));
}

TEST_F(FlatFileCursorTest, skippingRecordsCrossesFiles) {
  const std::string a = put("a", "0102");
  const std::string b = put("b", "0304");
  short status = 0;
  auto src = source(status, text("", a + "\n" + b + "\n", 2, "reclen 2", "f\ncat single 1 1 2\n", 1));
  ASSERT_EQ(0, src->open());
  // Records 01 and 02 are in the first file, so skipping three goes on into the second and leaves
  // 04.
  EXPECT_EQ(1, src->skipRecord(3));
  EXPECT_EQ("[04]", values(*src, "f"));
  ASSERT_EQ(0, src->rewind());
  // There are four records, so skipping five fails and leaves the cursor at its end.
  EXPECT_EQ(0, src->skipRecord(5));
  EXPECT_EQ(QRX_ST_END, src->getState());
}

TEST_F(FlatFileCursorTest, failuresOfTextAndOpen) {
  const std::string data = put("d", "x\n");
  // failsAtOpen separates errors in the text itself, such as no files or length 0, from those that
  // need the data: a file that is not there, or more leading lines to skip than the file has. A
  // null arg1 means the argument is not compared.
  struct Case {
    std::string text;
    int failsAtOpen;
    const char* report;
    const char* arg1;
  } cases[] = {
      {text("", "", 0, "reclen 1", "", 0), 0, "E 2004", "0"},
      {text("", data + "\n", 1, "reclen 0", "", 0), 0, "E 2037", "0"},
      {text("", file("none") + "\n", 1, "reclen 1", "f\ncat single 1 1 1\n", 1), 1, "E 2000",
       nullptr},
      {text("file-offset 5\n", data + "\n", 1, "recllen 1", "f\ncat single 1 1 1\n", 1), 1,
       "E 2088", nullptr},
  };
  for (const Case& c : cases) {
    QRXBuffer::clearAuxBuffer();
    short status = 0;
    auto src = source(status, c.text);
    if (c.failsAtOpen) {
      ASSERT_EQ(0, status) << c.report;
      EXPECT_EQ(-2, src->open()) << c.report;
      EXPECT_EQ(QRX_ST_ERROR, src->getState()) << c.report;
    } else {
      EXPECT_EQ(-2, status) << c.report;
    }
    EXPECT_EQ(c.report, raised().back());
    if (c.arg1 != nullptr) {
      EXPECT_EQ(c.arg1, lastArg(1)) << c.report;
    }
  }
}

TEST_F(FlatFileCursorTest, outputParameterFileThatCannotBeOpened) {
  short status = 0;
  // The text names another file to read the parameters from. It was never written, so no source is
  // built.
  auto src = source(status, "src\noutput-parameter-file\n" + file("absent") + "\n");
  EXPECT_EQ(-2, status);
  EXPECT_EQ(nullptr, src);
  EXPECT_EQ("E 2087", raised().back());
}

TEST_F(FlatFileCursorTest, dataFileOverrideAndLineOffset) {
  const std::string data = put("d", "skip\nab\ncd\n");
  // This cursor is built directly, so its text starts at the data files, without the name and type
  // lines that source needs.
  std::istringstream in("datafiles 2\nfirst\nsecond\nrecllen 2\ndatafields 1\nf\ncat single 1 1 2\n");
  short status = 0;
  // The file name passed here replaces both names in the text, and the last argument sets the
  // lines to skip.
  QRXFlatFileDataCursor cursor(status, in, "c", QRX_CT_C_LOCALE, data.c_str(), 1);
  ASSERT_EQ(0, status);
  EXPECT_EQ(data, cursor.getDataFileName(1));
  EXPECT_EQ(1, cursor.getLinesToSkip());
  ASSERT_EQ(0, cursor.open());
  // The number of files stays 2, so the same file is read twice, and its first line is skipped
  // each time.
  EXPECT_EQ("[ab][cd][ab][cd]", values(cursor, "f"));
}

// The computed field "twice" sums n with itself, over a file of 5, 15, 25
// whose filter drops 25 and over a matrix of 5 and 15: each source owns its
// computed field, freed with it (the leak checker of the sanitizer builds
// sees to that).
TEST_F(FlatFileCursorTest, computedFieldsAndRecordFilterFollowTheFields) {
  const std::string data = put("d", " 5\n15\n25\n");
  int32_t rc = 0;
  QRXMatrix<char*> m(rc, 2, 1, nullptr, 0);
  // Arrays and not literals, since setValue is given modifiable text. The matrix is then saved to
  // a stream so that its own output can be put into the parameter text.
  char five[] = "5", fifteen[] = "15";
  m.setValue(1, 1, five);
  m.setValue(2, 1, fifteen);
  std::ostringstream saved;
  m.save(saved);
  // The function takes 2 arguments, and an argument line "Fn" stands for the field n. In the
  // filter below, "Cnum 20" is a numeric constant, so the condition keeps records with n under 20.
  const std::string computed = "computed-fields 1\ntwice\nnum single\nfunction sum 2\nFn\nFn\n";
  for (const std::string& text :
       {"src\ndatatype ORVEXFILE\ndatafiles 1\n" + data + "\nrecllen 2\ndatafields 1\nn\nnum single 1 1 2\n" +
            computed + "record-filter-disjunctions 1\nconjunctions 1\n+ < 2\nFn\nCnum 20\n",
        "m\ndatatype MATRIX\n" + saved.str() + "datafields 1\nn\nnum single 1\n" + computed +
            "record-filter-disjunctions 0\n"}) {
    QRXBuffer::clearAuxBuffer();
    short status = 0;
    auto src = source(status, text);
    ASSERT_EQ(0, status) << text;
    QRXField* twice = nullptr;
    ASSERT_EQ(1, src->getField("twice", twice));
    EXPECT_TRUE(twice->isComputedFunction());
    ASSERT_EQ(0, src->open());
    // 5 + 5 and 15 + 15. The file's 25 would give 50 but is filtered out, so both sources deliver
    // the same.
    EXPECT_EQ("[10][30]", values(*src, "twice")) << text;
  }

  QRXBuffer::clearAuxBuffer();
  short status = 0;
  auto bad = source(status, "src\ndatatype ORVEXFILE\ndatafiles 1\n" + data +
                                "\nrecllen 2\ndatafields 1\nn\nnum single 1 1 2\n"
                                "computed-fields 1\nt\nnum single\nfunction sum 1\nFm\n");
  EXPECT_EQ(-2, status);
  EXPECT_EQ("E 2009", raised().back());
  // The computed field refers to m, which is not declared. Here an object comes back in spite of
  // the failure, unlike with an unknown data type, so callers must go by the status and not by the
  // pointer.
  EXPECT_NE(nullptr, bad);
}

}  // namespace
