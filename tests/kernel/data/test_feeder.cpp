// The single-record feeders: one row of record text or of argument arrays
// loaded into the model's fields, with the first-row messages.
#include <cmath>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXBuffer.h"
#include "QRXNumberText.h"
#include "QRXRecordFilter.h"
#include "QRXSingleRecordFeeder.h"
#include "test_record_support.h"

namespace {

// Checks how one row of text, or one pair of argument arrays, becomes values in field objects that
// the test owns. Opening binds the feeder to the fields; each call then loads one row and answers
// 1 when it is delivered or 0 when it is not, and the test reads the values from the same fields.
// Warnings about missing columns belong to the first row after an open or a rewind, while
// unreadable text is an error on later rows too. Raised reports pile up during a test, whereas the
// message arguments describe the last message.
class XMLFeederTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    a = fields.categorical("A");
    b = fields.numeric("B");
  }
  // A new open makes the next row a first row again, so its warnings can be raised once more; the
  // tests on quoting and on misspelt columns rely on this.
  short open() { return feeder.open(&fields.list()); }
  // The row's answer, with the reports it raised.
  int feed(const char* row) { return feeder.getNextRecord(row); }

  TestFields fields;
  QRXCategoricalField* a = nullptr;
  QRXNumericField* b = nullptr;
  // Declared after fields, so it is destroyed before the field objects it was opened on.
  QRXDXMLFeeder feeder;
};

TEST_F(XMLFeederTest, columnsInAnyOrderLoadTheirFieldsAndTheCacheLearnsTheOrder) {
  ASSERT_EQ(0, open());
  EXPECT_EQ(QRX_TT_SINGLE_RECORD, feeder.getBaseTableType());
  EXPECT_EQ(-1, feeder.getInputSize());
  // The fields were added as A, B but the row gives B first, and the cache takes over the row's
  // order: place 0 holds b and place 1 holds a.
  ASSERT_EQ(1, feed("<column name=\"B\">2</column><column name=\"A\">x</column>"));
  EXPECT_EQ("x", valueOf(a));
  EXPECT_EQ("2", valueOf(b));
  const QRXFieldCache* cache = feeder.getFieldCache();
  ASSERT_NE(nullptr, cache);
  EXPECT_EQ(b, cache->listAt(0)->field);
  EXPECT_EQ(a, cache->listAt(1)->field);
  // The row tag around the columns is optional. The same column order finds its fields by place,
  // so no further cache list is added.
  ASSERT_EQ(1, feed("<row><column name=\"B\">3</column><column name=\"A\">y</column></row>"));
  EXPECT_EQ("y", valueOf(a));
  EXPECT_EQ("3", valueOf(b));
  EXPECT_EQ(b, cache->listAt(0)->field);
  EXPECT_EQ(2, cache->numberOfLists()) << "the second row was resolved by position";
  EXPECT_EQ(2, feeder.getRecordNumber());
  EXPECT_EQ(Reports{}, raised());
}

// A message quotes a long record by its first 200 bytes only, never cutting
// a UTF-8 character; a short record is quoted whole.
TEST_F(XMLFeederTest, messagesQuoteAtMostTheFirst200BytesOfTheRecord) {
  ASSERT_EQ(0, open());
  const std::string pad(197, ' ');
  const std::string row = "<column name=\"A\">" + pad + "\xc3\xa9" + std::string(10000, 'x') +
                          "</column>";
  EXPECT_EQ(1, feed(row.c_str()));
  EXPECT_EQ(Reports{"W 2503"}, raised());
  const std::string quoted = str(QRXMsg::getLastMessageArg1());
  // 17 bytes of tag and 197 blanks pass 200 inside the blanks: cut there.
  EXPECT_EQ(row.substr(0, 200) + "...", quoted);
  ASSERT_EQ(0, open());
  // 17 bytes of tag and 182 blanks make 199, so the letter takes bytes 199 and 200, counted from
  // 0. A cut at 200 would keep half of it; the quote therefore stops at 199.
  const std::string cut = "<column name=\"A\">" + std::string(182, ' ') + "\xc3\xa9</column>";
  EXPECT_EQ(1, feed(cut.c_str()));
  EXPECT_EQ(cut.substr(0, 199) + "...", str(QRXMsg::getLastMessageArg1()))
      << "the two bytes of the accented letter lie at 199 and 200";
}

TEST_F(XMLFeederTest, aMissingColumnIsWarnedOnTheFirstRowOnlyAndReadsAsMissing) {
  b->setReplacementOfMissingValues("9");
  ASSERT_EQ(0, open());
  EXPECT_EQ(1, feed("<column name=\"A\">x</column>"));
  EXPECT_EQ(Reports{"W 2503"}, raised());
  EXPECT_EQ("<column name=\"A\">x</column>", str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ("9", valueOf(b)) << "the replacement applies";
  // This row lacks A, which the row before had set to x. The field must be reset to missing
  // although no warning is raised for it.
  EXPECT_EQ(1, feed("<column name=\"B\">4</column>"));
  EXPECT_EQ(1u, raised().size()) << "later rows are not reported";
  EXPECT_EQ("<missing>", valueOf(a)) << "the first row's value must not stay";
  EXPECT_EQ(-2, a->getIndexValue());
  EXPECT_EQ("4", valueOf(b));
}

// A column that names no field is reported with its name; where it leaves
// a field without a value (a misspelt name) that report stays the row's, and
// the fields it missed are missing all the same.
TEST_F(XMLFeederTest, aMisspeltColumnIsReportedByItsNameNotAsMissingFields) {
  // The first two rows differ only in where the misspelt column stands, and names are matched by
  // case, so b is not B. The third row fills both fields and still reports its extra column C. The
  // fourth has no stray name, so its report quotes the whole row instead.
  const struct {
    const char* row;
    Reports reports;
    const char* arg;  // of the last report
    const char* b;    // B's value
  } cases[] = {
      {"<column name=\"A\">x</column><column name=\"b\">4</column>", {"W 2502"}, "b", "<missing>"},
      {"<column name=\"b\">4</column><column name=\"A\">x</column>", {"W 2502"}, "b", "<missing>"},
      {"<column name=\"A\">x</column><column name=\"B\">4</column><column name=\"C\">5</column>",
       {"W 2502"}, "C", "4"},
      {"<column name=\"A\">x</column>", {"W 2503"}, "<column name=\"A\">x</column>", "<missing>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // Reports of earlier cases remain in the list, so only those added after this point are
    // compared.
    const size_t before = raised().size();
    ASSERT_EQ(0, open());
    EXPECT_EQ(1, feed(c.row));
    const Reports all = raised();
    EXPECT_EQ(c.reports, Reports(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()));
    EXPECT_EQ(c.arg, str(QRXMsg::getLastMessageArg1()));
    EXPECT_EQ("x", valueOf(a));
    EXPECT_EQ(c.b, valueOf(b));
  }
}

TEST_F(XMLFeederTest, emptyColumnsGiveZeroOrAnEmptyText) {
  ASSERT_EQ(0, open());
  // A text that is no number gives a missing value and a warning; the empty one in the next row
  // gives 0 instead.
  EXPECT_EQ(1, feed("<column name=\"B\">abc</column><column name=\"A\">x</column>"));
  EXPECT_EQ("<missing>", realOf(b));
  EXPECT_EQ(Reports{"W 2501"}, raised());
  EXPECT_EQ(1, feed("<column name=\"B\"></column><column name=\"A\"/>"));
  EXPECT_EQ(std::to_string(0.0), realOf(b)) << "an empty number text reads as 0";
  EXPECT_EQ("", valueOf(a));
}

// After a row in the usual spelling and order, a row is read by the short
// steps where it can be; every row that leaves that spelling, order or
// number form must load what the general steps load.
TEST_F(XMLFeederTest, rowsAfterTheUsualRowLoadAsTheGeneralStepsLoadThem) {
  // Added before the open, so that the feeder is bound to three fields.
  QRXNumericField* c = fields.numeric("C");
  ASSERT_EQ(0, open());
  // Fed again before each case, so that the case's row follows a row in the usual form and the
  // short steps have their chance.
  const char* usual =
      "<row><column name=\"A\">k</column><column name=\"B\">1.5</column>"
      "<column name=\"C\">-2</column></row>";
  // A plain finite number, because NaN would not compare equal to itself in EXPECT_EQ. No case
  // uses it as a real value.
  constexpr double kMissing = -1e300;  // stands for a missing value here
  struct Case {
    const char* row;
    const char* a;
    double b;
    double c;
  };
  // Some expected values need a word. 9007199254740993 is 2^53 + 1, which a double cannot hold, so
  // it rounds to the even neighbour ending in 992. 2,5 reads as 2.5, the comma being taken as a
  // decimal mark. 12 followed by the entity for a less-than sign is no number and so is missing. A
  // null attribute wins over the text v in its element. Leading blanks of a text stay and trailing
  // ones go.
  const Case cases[] = {
      // the usual row itself
      {"<row><column name=\"A\">k</column><column name=\"B\">1.5</column><column name=\"C\">-2</column></row>",
       "k", 1.5, -2.0},
      // names out of order
      {"<row><column name=\"B\">4</column><column name=\"A\">m</column><column name=\"C\">0.125</column></row>",
       "m", 4.0, 0.125},
      // a column missing
      {"<row><column name=\"A\">k2</column><column name=\"C\">3</column></row>", "k2", kMissing, 3.0},
      // entities and blanks in a text
      {"<row><column name=\"A\">x&amp;y &lt;z&gt;</column><column name=\"B\">2</column><column name=\"C\">3</column></row>",
       "x&y <z>", 2.0, 3.0},
      {"<row><column name=\"A\">  two words  </column><column name=\"B\">2</column><column name=\"C\">3</column></row>",
       "  two words", 2.0, 3.0},
      {"<row><column name=\"A\"></column><column name=\"B\"></column><column name=\"C\">3</column></row>",
       "<missing>", 0.0, 3.0},
      // end tags with blanks, a start tag spelled otherwise
      {"<row><column name=\"A\">t</column ><column name=\"B\">5</column\n><column  name=\"C\">6</column></row>",
       "t", 5.0, 6.0},
      // number texts the short reader leaves to the general one
      {"<row><column name=\"A\">k</column><column name=\"B\">1e3</column><column name=\"C\">2,5</column></row>",
       "k", 1000.0, 2.5},
      {"<row><column name=\"A\">k</column><column name=\"B\">9007199254740993</column>"
       "<column name=\"C\">12345678901234567890</column></row>",
       "k", 9007199254740992.0, 12345678901234567168.0},
      {"<row><column name=\"A\">k</column><column name=\"B\">0.1000000000000000000001</column>"
       "<column name=\"C\">12&lt;</column></row>",
       "k", 0.1, kMissing},
      // number texts it reads
      {"<row><column name=\"A\">k</column><column name=\"B\">00012</column><column name=\"C\">.5</column></row>",
       "k", 12.0, 0.5},
      {"<row><column name=\"A\">k</column><column name=\"B\">1.</column><column name=\"C\">-.25</column></row>",
       "k", 1.0, -0.25},
      // long runs of digits, read eight at a time
      {"<row><column name=\"A\">k</column><column name=\"B\">98765432.5</column>"
       "<column name=\"C\">0.12345678</column></row>",
       "k", 98765432.5, 0.12345678},
      {"<row><column name=\"A\">k</column><column name=\"B\">1234567.1234567</column>"
       "<column name=\"C\">-123456789012345</column></row>",
       "k", 1234567.1234567, -123456789012345.0},
      // more digits than the short reader takes
      {"<row><column name=\"A\">k</column><column name=\"B\">123456789.123456789</column>"
       "<column name=\"C\">12345678901234567</column></row>",
       "k", 123456789.12345679, 12345678901234568.0},
      // a '<' that is no end tag, null columns and empty elements
      {"<row><column name=\"A\">k</column><column name=\"B\">12<x</column><column name=\"C\" null=\"true\"/></row>",
       "k", kMissing, kMissing},
      {"<row><column name=\"A\" null=\"true\">v</column><column name=\"B\"/><column name=\"C\">7</column></row>",
       "<missing>", 0.0, 7.0},
  };
  auto realOrMissing = [](const QRXNumericField* f) {
    return f->isValidValue() ? f->getRealValue() : kMissing;
  };
  for (const Case& k : cases) {
    ASSERT_EQ(1, feed(usual));
    ASSERT_EQ(1, feed(k.row)) << k.row;
    EXPECT_EQ(k.a, valueOf(a)) << k.row;
    // The doubles are compared exactly, so a text must be rounded to the same double that the
    // compiler makes of the literal.
    EXPECT_EQ(k.b, realOrMissing(b)) << k.row;
    EXPECT_EQ(k.c, realOrMissing(c)) << k.row;
  }
  // The sign of a negative zero read in place.
  ASSERT_EQ(1, feed(usual));
  // -0 and 0 compare equal, so the table above could not tell them apart; signbit can.
  ASSERT_EQ(1, feed("<row><column name=\"A\">k</column><column name=\"B\">-0</column><column name=\"C\">0</column></row>"));
  EXPECT_TRUE(std::signbit(b->getRealValue()));
  EXPECT_FALSE(std::signbit(c->getRealValue()));
}

// A value cut off before its end tag is no column, in the short steps too.
TEST_F(XMLFeederTest, aUsualColumnWithoutItsEndTagIsNotRead) {
  ASSERT_EQ(0, open());
  ASSERT_EQ(1, feed("<column name=\"A\">k</column><column name=\"B\">1</column>"));
  // The cuts fall at the end of the value and at several points within the end tag. Column A is
  // complete in the first four rows, yet the row as a whole fails.
  for (const char* row : {"<column name=\"A\">k</column><column name=\"B\">12",
                          "<column name=\"A\">k</column><column name=\"B\">12</colum",
                          "<column name=\"A\">k</column><column name=\"B\">12</column",
                          "<column name=\"A\">k</column><column name=\"B\">12<",
                          "<column name=\"A\">kk"}) {
    // Without the reset a 2500 left by the row before would satisfy the check.
    QRXMsg::resetMessage();
    EXPECT_EQ(0, feed(row)) << row;
    EXPECT_EQ(2500, QRXMsg::getLastMessageNumber()) << row;
  }
}

TEST_F(XMLFeederTest, unreadableTextAfterTheColumnsFailsThatRowAlone) {
  ASSERT_EQ(0, open());
  const char* row = "<column name=\"A\">x</column><column name=\"B\">1</column>  <foo/>";
  EXPECT_EQ(0, feed(row));
  EXPECT_EQ(QRX_ST_ERROR, feeder.getState());
  EXPECT_EQ(Reports{"E 2500"}, raised());
  // The offset is counted in bytes from 0 and points past the blanks: two columns of 27 bytes and
  // 2 blanks put the bad text at 56.
  EXPECT_EQ(std::to_string(std::string(row).find("<foo/>")), str(QRXMsg::getLastMessageArg1()));
  EXPECT_EQ(row, str(QRXMsg::getLastMessageArg2()));
  EXPECT_EQ(1, feed("<column name=\"A\">y</column><column name=\"B\">2</column>"))
      << "the next row is read normally";
  EXPECT_EQ(QRX_ST_OPEN, feeder.getState());
  EXPECT_EQ("y", valueOf(a));
  EXPECT_EQ("2", valueOf(b));
  EXPECT_EQ(0, feed(row)) << "a bad row is never scored, whichever row it is";
  EXPECT_EQ(1, feed(nullptr) + feed("<column name=\"A\">z</column><column name=\"B\">3</column>"));
  EXPECT_EQ("z", valueOf(a));
  EXPECT_EQ(2, feeder.getRecordNumber());
  EXPECT_EQ((Reports{"E 2500", "E 2500", "E 2503"}), raised());
  EXPECT_EQ(0, open()) << "a failed row does not block a new open";
}

TEST_F(XMLFeederTest, unreadableTextIsAnErrorOnLaterRowsToo) {
  ASSERT_EQ(0, open());
  ASSERT_EQ(1, feed("<column name=\"A\">x</column><column name=\"B\">1</column>"));
  // No blanks stand before the bad text here, so its offset is 54, right after the two columns of
  // 27 bytes.
  const std::string row = "<column name=\"A\">y</column><column name=\"B\">2</column>trailing";
  EXPECT_EQ(0, feed(row.c_str()));
  EXPECT_EQ(QRX_ST_ERROR, feeder.getState());
  EXPECT_EQ(Reports{"E 2500"}, raised());
  EXPECT_EQ(std::to_string(row.find("trailing")), str(QRXMsg::getLastMessageArg1()));
}

TEST_F(XMLFeederTest, rowsThatCannotBeReadAtAllAreErrors) {
  struct Case {
    const char* row;
    const char* offset;
  };
  // The offset is where reading stopped. An unclosed row tag and a column with a further attribute
  // fail at their start, 0. After the 6 bytes of a complete empty row element it is 6, and in the
  // third case two blanks are passed first, so x is found at 2.
  const Case cases[] = {
      {"<row><column name=\"A\">x</column>", "0"},
      {"<row/><column name=\"A\">x</column>", "6"},
      {"  x", "2"},
      {"<column name=\"A\" type=\"t\">x</column>", "0"},
  };
  for (const Case& c : cases) {
    QRXDXMLFeeder f;
    ASSERT_EQ(0, f.open(&fields.list()));
    EXPECT_EQ(0, f.getNextRecord(c.row)) << c.row;
    EXPECT_EQ(QRX_ST_ERROR, f.getState()) << c.row;
    EXPECT_EQ(2500, QRXMsg::getLastMessageNumber()) << c.row;
    EXPECT_EQ(c.offset, str(QRXMsg::getLastMessageArg1())) << c.row;
  }
}

TEST_F(XMLFeederTest, theEmptyRowIsWarnedAndLeavesEveryFieldMissing) {
  ASSERT_EQ(0, open());
  ASSERT_EQ(1, feed("<column name=\"A\">x</column><column name=\"B\">1</column>"));
  // After the rewind the next row counts as a first row, which is why the warning appears; the
  // second empty row below raises none.
  feeder.rewind();
  EXPECT_EQ(1, feed(" <row />\n"));
  EXPECT_EQ(Reports{"W 2503"}, raised());
  EXPECT_EQ("<missing>", valueOf(a));
  EXPECT_EQ("<missing>", valueOf(b));
  EXPECT_EQ(1, feed("<row/>"));
  EXPECT_EQ(1u, raised().size());
}

TEST_F(XMLFeederTest, aNullRecordTextIsAnError) {
  ASSERT_EQ(0, open());
  EXPECT_EQ(0, feed(nullptr));
  EXPECT_EQ(QRX_ST_ERROR, feeder.getState());
  EXPECT_EQ(Reports{"E 2503"}, raised());
}

TEST_F(XMLFeederTest, moreValuesThanFieldsAreReportedWithStatusZero) {
  ASSERT_EQ(0, open());
  // Three values arrive for two fields. This is only a notice: the row is still delivered.
  EXPECT_EQ(1, feed("<column name=\"A\">x</column><column name=\"B\">1</column>"
                    "<column name=\"A\">z</column>"));
  EXPECT_EQ(Reports{"I 2504"}, raised());
  EXPECT_EQ("z", valueOf(a)) << "the later column wins";
}

TEST_F(XMLFeederTest, withoutAPendingRowTheFeederIsAtTheEndUntilTheNextRow) {
  ASSERT_EQ(0, open());
  // Asked without a text, the feeder has no row waiting and goes to the end state. That is not
  // final, as the next text opens it again.
  EXPECT_EQ(0, feeder.getNextRecord());
  EXPECT_EQ(QRX_ST_END, feeder.getState());
  EXPECT_EQ(0, feeder.skipRecord(1));
  EXPECT_EQ(1, feed("<column name=\"A\">x</column><column name=\"B\">1</column>"));
  EXPECT_EQ(QRX_ST_OPEN, feeder.getState());
  EXPECT_EQ("x", valueOf(a));
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(XMLFeederTest, openingWithoutFieldsFails) {
  // No field list has been given to this feeder yet. The failure is final, unlike that of a bad
  // row, so even an open with fields fails afterwards.
  EXPECT_EQ(-2, feeder.open());
  EXPECT_EQ(QRX_ST_ERROR, feeder.getState());
  EXPECT_EQ(0, feed("<row/>"));
  EXPECT_EQ(-2, open()) << "a failed open stays final";
}

TEST_F(XMLFeederTest, aClosedFeederDeliversNothing) {
  EXPECT_EQ(0, feed("<column name=\"A\">x</column>")) << "never opened";
  ASSERT_EQ(0, open());
  feeder.close();
  EXPECT_EQ(QRX_ST_CLOSED, feeder.getState());
  EXPECT_EQ(0, feed("<column name=\"A\">x</column>"));
  // No list is passed this time: the one from the first open is still in use.
  ASSERT_EQ(0, feeder.open());
  EXPECT_EQ(1, feed("<column name=\"A\">x</column><column name=\"B\">1</column>"));
}

TEST_F(XMLFeederTest, aliasesAndSharedAliasesBindColumnsToFields) {
  TestFields own;
  // The second argument is a further name by which a column finds the field. K is shared, so one
  // column fills both a number and a text field.
  QRXNumericField* n = own.numeric("N", "AA");
  QRXNumericField* p = own.numeric("P", "K");
  QRXCategoricalField* q = own.categorical("Q", "K");
  QRXDXMLFeeder f;
  ASSERT_EQ(0, f.open(&own.list()));
  EXPECT_EQ(1, f.getNextRecord("<column name=\"AA\">1</column><column name=\"K\">7</column>"));
  EXPECT_EQ("1", valueOf(n));
  EXPECT_EQ("7", valueOf(p));
  EXPECT_EQ("7", valueOf(q));
  EXPECT_EQ(Reports{}, raised()) << "one column fed two fields: the count matches";
  EXPECT_EQ(1, f.getNextRecord("<column name=\"N\">2</column><column name=\"K\">8</column>"));
  EXPECT_EQ("2", valueOf(n)) << "the name finds the field too";
}

TEST_F(XMLFeederTest, theTraceListsTheFeedersFields) {
  traceTo("trace.log", "ALL");
  // Null makes A missing, so that the trace shows one field without a value and one with. Both are
  // set before the open, which writes the trace.
  a->setValue(nullptr);
  b->setValue(1.5);
  ASSERT_EQ(0, open());
  const std::string trace = readFile(file("trace.log"));
  EXPECT_NE(std::string::npos, trace.find("QRXDSingleRecordFeeder at "));
  EXPECT_NE(std::string::npos, trace.find(" with 2 fields:"));
  EXPECT_NE(std::string::npos, trace.find(" - categ. field A:A with missing value at "));
  EXPECT_NE(std::string::npos, trace.find(" - numeric field B:B with valid value \"1.5\" at "));
  EXPECT_NE(std::string::npos, trace.find("Field cache at "));
}

TEST_F(XMLFeederTest, computedFieldsAreTheSourcesNotTheRows) {
  TestFields own;
  own.categorical("A");
  QRXNumericField* c = own.numeric("C");
  // Set before the open, which leaves computed fields out of the cache. getFields still lists C,
  // and a row without it raises no warning.
  c->setComputedFunction();
  QRXDXMLFeeder f;
  ASSERT_EQ(0, f.open(&own.list()));
  ASSERT_NE(nullptr, f.getFieldCache());
  EXPECT_EQ(1, f.getFieldCache()->numberOfFields());
  QRXArray<QRXField*>* all = f.getFields();
  EXPECT_EQ(2, all->size());
  delete all;
  EXPECT_EQ(1, f.getNextRecord("<column name=\"A\">x</column>"));
  EXPECT_EQ(Reports{}, raised());
}

// A feeder with a record limit or a filter delivers rows through the record
// source's own steps, as any record source does.
TEST_F(XMLFeederTest, aRecordLimitStopsDeliveringRowsAndLeavesThemUnread) {
  ASSERT_EQ(0, open());
  // The third row is refused before it is loaded, so both fields keep the values of the second.
  feeder.setMaxNbRecords(2);
  EXPECT_EQ(1, feed("<row><column name=\"A\">x</column><column name=\"B\">1</column></row>"));
  EXPECT_EQ(1, feed("<row><column name=\"A\">y</column><column name=\"B\">2</column></row>"));
  EXPECT_EQ(0, feed("<row><column name=\"A\">z</column><column name=\"B\">3</column></row>"));
  EXPECT_EQ(QRX_ST_END, feeder.getState());
  EXPECT_EQ(2, feeder.getRecordNumber());
  EXPECT_EQ("y", valueOf(a)) << "the row beyond the limit is not loaded";
  EXPECT_EQ("2", valueOf(b));
  EXPECT_EQ(Reports{}, raised());
}

TEST_F(XMLFeederTest, aFilterRejectsRowsButTheNextRowIsReadAgain) {
  ASSERT_EQ(0, open());
  short status = -1;
  QRXBuffer::clearAuxBuffer();
  // Accepts B below 30, the limit itself excluded: 29.5 passes and 30 does not.
  std::istringstream in("conjunctions 1\n+ < 2\nFB\nCnum 30\n");
  feeder.setRecordFilter(new QRXRecordFilter(status, 1, in, &feeder));
  ASSERT_EQ(0, status);
  const struct {
    const char* row;
    int answer;
    int32_t delivered;  // the record number after the row
  } rows[] = {
      {"<row><column name=\"A\">x</column><column name=\"B\">25</column></row>", 1, 1},
      {"<row><column name=\"A\">y</column><column name=\"B\">45</column></row>", 0, 1},
      {"<row><column name=\"A\">z</column><column name=\"B\">29.5</column></row>", 1, 2},
      {"<row><column name=\"A\">w</column><column name=\"B\">30</column></row>", 0, 2},
  };
  // A rejected row answers 0, as the feeder has no further row to try, and the record number stays
  // as it was.
  for (const auto& r : rows) {
    EXPECT_EQ(r.answer, feed(r.row)) << r.row;
    EXPECT_EQ(r.delivered, feeder.getRecordNumber()) << r.row;
  }
  EXPECT_EQ(Reports{}, raised());
}

// --- the argument feeder ---------------------------------------------------------------

class ArgFeederTest : public RecordTest {};

TEST_F(ArgFeederTest, textsAndRealsGoToTheFieldsInOrderAndShortArraysGiveMissingValues) {
  TestFields fields;
  QRXCategoricalField* c1 = fields.categorical("c1");
  QRXNumericField* n = fields.numeric("n");
  QRXCategoricalField* c2 = fields.categorical("c2");
  QRXDArgFeeder feeder;
  ASSERT_EQ(0, feeder.open(&fields.list()));
  EXPECT_EQ(-1, feeder.getInputSize());
  // The texts go to the categorical fields in order, passing over the numeric one: c1 gets the
  // first and c2 the null, which is a missing value.
  QRXArray<char*> texts(nullptr, 2);
  texts.addAsLast(const_cast<char*>("x  "));
  texts.addAsLast(nullptr);
  QRXArray<double> reals(QRX_MISSING_REAL, 2);
  reals.addAsLast(3.5);
  ASSERT_EQ(1, feeder.getNextRecord(&texts, &reals));
  EXPECT_EQ("x", valueOf(c1));
  EXPECT_EQ("3.5", valueOf(n));
  EXPECT_EQ("<missing>", valueOf(c2));

  QRXArray<double> missing(0.0, 2);
  missing.addAsLast(QRX_MISSING_REAL);
  n->setReplacementOfMissingValues("-1");
  ASSERT_EQ(1, feeder.getNextRecord(&texts, &missing));
  EXPECT_EQ("-1", valueOf(n)) << "the unset-real marker is a missing value";
  EXPECT_EQ(Reports{}, raised());

  // A null array means that there is no row, not an error, and the next full pair is read
  // normally.
  EXPECT_EQ(0, feeder.getNextRecord(nullptr, &reals));
  EXPECT_EQ(QRX_ST_END, feeder.getState());
  EXPECT_EQ(1, feeder.getNextRecord(&texts, &reals));
}

}  // namespace
