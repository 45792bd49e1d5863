// Statistics result files (typed entries, kinds, counts that must fit their
// lines) and the linear-regression result record saved and loaded in them.
#include <locale>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXLinearRegressionResult.h"
#include "QRXMsg.h"
#include "QRXStatResult.h"
#include "message_instance_test.h"
#include "test_trace_env.h"

namespace {

// Exercises result files at two levels: the typed writer and reader alone, and a linear-regression
// record that saves and loads itself. The low-level tests compare written lines with expected
// text, or read a given text with calls that must follow the order of its entries: the key first,
// then its value. The record tests save one object and load a second one built on the same path,
// so the file alone carries the values across. A reader remembers that it failed, while save and
// load return -2; the message number lives in QRXMsg, shared by all objects, so some tests reset
// it first.
class StatResultTest : public MessageInstanceTest {
 protected:
  // The lines of a file written by fill.
  template <class Fill>
  std::vector<std::string> written(Fill fill) {
    const std::string path = te.file("w.res");
    QRXStatResultWriter out;
    EXPECT_EQ(1, out.open(path.c_str()));
    fill(out);
    // Close explicitly: out is still in scope while the lines are read, so its destructor has not
    // run yet.
    out.close();
    return readLines(path);
  }
  // A reader open on a file of that text.
  std::unique_ptr<QRXStatResultReader> readerOf(const std::string& text) {
    // One fixed name for all readers: a second call in a test replaces the text under the first
    // reader, so callers finish with one before they ask for the next.
    const std::string path = te.file("r.res");
    writeFile(path, text);
    std::unique_ptr<QRXStatResultReader> in(new QRXStatResultReader());
    EXPECT_EQ(1, in->open(path.c_str()));
    return in;
  }
  std::string key(QRXStatResultReader& in) {
    IString k;
    in.readKey(k);
    // The returned std::string is built before the temporary QRXString dies, so callers hold a
    // copy and not a pointer into it. At the end of the file the result is an empty string.
    return k.asQRXString().c_str();
  }
};

// A numpunct that writes a decimal comma and groups thousands.
struct StatResultDecimalComma : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The byte value 3, not the digit '3': groups of three, repeated to the left, so a stream in
  // this locale writes 1234567 as 1.234.567.
  std::string do_grouping() const override { return "\3"; }
};

// A full record: every entry of the file has a value.
void statResultFill(QRXLinearRegressionResult& r) {
  // The comma is also the separator of the file, so this name comes back whole only if it is
  // escaped on the way out.
  r.setDependentVariableName(IString("y,total"));
  // Single reals are written with six significant digits (1/3 becomes 0.333333). The values set
  // here fit in six, which lets the load test compare them exactly.
  r.setRSquared(0.8125);
  r.setStandardError(1.5);
  r.setConfidenceLevel(0.95);
  r.setThroughOrigin(1);
  // Lag and probability share one real array, and arrays keep fifteen significant digits; this
  // probability uses all fifteen.
  r.setDurbinWatson(3, 0.123456789012345);
  QRXRegressionMatrix c;
  c.init(3);
  c.setVariableName(0, IString("a"));
  c.setVariableName(1, IString("a**2"));
  c.setVariableName(2, IString("colour(red)"));
  // A variable has a displayed name and, apart from it, a field with an exponent: index 1 shows as
  // a**2 and is field a with exponent 2. Index 2 is a member of a categorical field, with a comma
  // in the member name.
  c.setNumericVariable(0, IString("a"), 1);
  c.setNumericVariable(1, IString("a"), 2);
  c.setMemberVariable(2, IString("colour"), IString("red,dark"));
  for (int32_t i = 0; i < 3; ++i) {
    // The coefficients 0.375, 0.5 and 0.625 are exact in binary, unlike the multiples of 0.1
    // below, so the load test can demand equality for the first and must allow rounding for the
    // others.
    c.setCoefficient(i, 0.125 * (i + 3));
    c.setStandardError(i, 0.1 * (i + 1));
    c.setBeta(i, -0.5 * i);
    c.setFValue(i, 1e20 * (i + 1));
    c.setSignificance(i, 0.001 * (i + 1));
    c.setMean(i, 10.0 + i);
  }
  c.setConstant(-2.25, 0.0625);
  r.setRegressionMatrix(c);
  int32_t status = 0;
  QRXMatrix0<double> anova(status, 3, 5, 0.0, 0);
  // Cells run from 0.5 to 14.5 without a repeat, so a swapped row and column or a shifted cell
  // would show after loading.
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 5; ++j) anova.setValue(i, j, i * 5 + j + 0.5);
  r.setAnova(anova);
  QRXStatTable fitting;
  fitting.init(2);
  fitting.setColumnName(0, IString("Step"));
  fitting.setColumnName(1, IString("R, adjusted"));
  fitting.makeTextColumn(0);
  fitting.makeNumberColumn(1);
  fitting.appendText(0, IString("1,a"));
  fitting.appendNumber(1, 0.7071067811865);
  // An empty text is still a cell: it keeps the text column as long as the number column, two rows
  // each.
  fitting.appendText(0, IString(""));
  fitting.appendNumber(1, -1.25);
  r.setFittingTable(fitting);
}

}  // namespace

TEST_F(StatResultTest, typedEntriesAreWrittenAsTheFileFormatSays) {
  const std::vector<std::string> lines = written([](QRXStatResultWriter& out) {
    // Each comma becomes :.: on its own, so the two adjacent commas give :.::.: and the empty part
    // between them is kept.
    out.writeString("k", IString("a,b,,c"));
    out.writeReal("r", 1.0 / 3.0);
    // The 2 given to the constructor adds no elements: the header counts 2 after two addAsLast
    // calls, and 0 for the int array built the same way below.
    QRXArray<double> reals(0.0, 2);
    reals.addAsLast(1.0 / 3.0);
    reals.addAsLast(1e20);
    out.writeRealArray("ra", reals);
    // An empty int array still writes its value line, as an empty one; the empty string array
    // after it writes its header alone.
    out.writeIntArray("none", QRXArray<int32_t>(0, 2));
    out.writeStringArray("nothing", QRXStringList(IString(), 2));
    out.writeInt("i", -7);
  });
  const std::vector<std::string> expected = {
      "k,string,a:.:b:.::.:c",        "r,real,0.333333",
      "ra,array,real,2",              "0.333333333333333,1e+20",
      "none,array,int,0",             "",
      "nothing,array,string,0",       "i,int,-7"};
  EXPECT_EQ(expected, lines);
}

TEST_F(StatResultTest, readerGivesBackEveryTypedValue) {
  // The text mixes line ends and empty lines on purpose. In the table, the line after the column
  // names gives the column types, 0 for text and 1 for number, and the rows follow.
  std::unique_ptr<QRXStatResultReader> in = readerOf(
      "k,string,a:.:b\r\n\r\nnone,array,int,0\n\nnext,int,12\n   \n"
      "m,matrix,string,2,2\nx:.:y,\n,z\nt,table,2,2\nn:.:1,v\n0,1\na:.:b,2.5\n,x\n"
      "wrong,real,5\nend,int,0");
  IString text;
  EXPECT_EQ("k", key(*in));
  in->readString(text);
  EXPECT_EQ("a,b", std::string(text.asQRXString().c_str()));
  EXPECT_EQ("none", key(*in));
  // The caller owns the object that the read returns. A count of 0 gives an empty array, not a
  // null pointer.
  std::unique_ptr<QRXArray<int32_t>> none(in->readIntArray());
  EXPECT_EQ(0, none->size());
  EXPECT_EQ("next", key(*in));
  int32_t i = 0;
  in->readInt(i);
  EXPECT_EQ(12, i);
  // Blanks are a line: a key made of blanks.
  EXPECT_EQ("   ", key(*in));
  EXPECT_EQ("m", key(*in));
  std::unique_ptr<QRXMatrix0<IString>> m(in->readStringMatrix());
  ASSERT_EQ(2, m->getNbRows());
  EXPECT_EQ("x,y", std::string(m->getValue(0, 0).asQRXString().c_str()));
  EXPECT_EQ("", std::string(m->getValue(0, 1).asQRXString().c_str()));
  EXPECT_EQ("z", std::string(m->getValue(1, 1).asQRXString().c_str()));
  EXPECT_EQ("t", key(*in));
  std::unique_ptr<QRXStatTable> t(in->readTable());
  int32_t rows = 0, columns = 0;
  t->getDimensions(rows, columns);
  EXPECT_EQ(2, rows);
  EXPECT_EQ(2, columns);
  EXPECT_EQ("n,1", std::string(t->getColumnName(0).asQRXString().c_str()));
  EXPECT_TRUE(t->isTextColumn(0));
  EXPECT_TRUE(t->isNumberColumn(1));
  EXPECT_EQ("a,b", std::string(t->getText(0, 0)->asQRXString().c_str()));
  EXPECT_EQ(2.5, t->getNumber(0, 1));
  // A wrong type skips the rest of its line and reads as 0.
  EXPECT_EQ("wrong", key(*in));
  in->readInt(i);
  // i still held 12 from the entry before, so 0 shows that the failed read overwrites its
  // argument.
  EXPECT_EQ(0, i);
  EXPECT_EQ("end", key(*in));
  in->readInt(i);
  // Neither the mismatched type nor the x in the number column marks the reader as failed, and the
  // last entry reads without a closing line end. Reading a key beyond it is what sets the state.
  EXPECT_FALSE(in->failed());
  EXPECT_EQ("", key(*in));
  EXPECT_TRUE(in->failed());
}

// Counts come from the file: one that its lines cannot hold allocates
// nothing by it and leaves the reader failed.
TEST_F(StatResultTest, countsThatDoNotFitTheirLinesFailTheReader) {
  const struct {
    const char* what;
    const char* text;
  } cases[] = {
      {"array longer than its line", "a,array,real,2000000000\n1,2,3\n"},
      {"matrix with more rows than lines", "a,matrix,real,2000000000,1\n1\n2\n"},
      {"matrix row shorter than its columns", "a,matrix,int,2,1000000000\n1,2\n3,4\n"},
      {"table without its rows", "a,table,100000000,1\nn\n1\n"},
      {"table wider than its names", "a,table,0,2000000000\nn,m\n1,1\n"},
  };
  // The counts, up to 2000000000, all fit a 32-bit integer, so they parse as numbers and have to
  // be refused by comparing them with the lines that follow.
  for (const auto& c : cases) {
    std::unique_ptr<QRXStatResultReader> in = readerOf(c.text);
    EXPECT_EQ("a", key(*in)) << c.what;
    IString type;
    int32_t n = 0, m = 0;
    if (std::string(c.text).find(",array,") != std::string::npos) {
      std::unique_ptr<QRXArray<double>> v(in->readRealArray());
      // The caller gets an empty object even on failure, so it can ask for the size without a null
      // check; failed() is what tells this from a real empty array.
      EXPECT_EQ(0, v->size()) << c.what;
    } else if (std::string(c.text).find(",matrix,") != std::string::npos) {
      std::unique_ptr<QRXMatrix0<int32_t>> v(in->readIntMatrix());
      EXPECT_EQ(0, v->getNbRows()) << c.what;
    } else {
      std::unique_ptr<QRXStatTable> v(in->readTable());
      v->getDimensions(n, m);
      // Reads as m <= 2: the header asks for as many as 2000000000 columns, but no case has more
      // than two names.
      EXPECT_GE(2, m) << c.what;
    }
    EXPECT_TRUE(in->failed()) << c.what;
  }
}

TEST_F(StatResultTest, kindOfFileIsTheHeaderEntry) {
  // The header counts only as the first entry: the fifth case has a valid one in second place and
  // still gives 0.
  const struct {
    const char* text;
    int32_t kind;
  } cases[] = {
      {"STAT Statistic result,string,STAT Linear regression result\n", 6},
      {"STAT Statistic result,string,STAT Correlation matrices result\r\n", 1},
      {"STAT Statistic result,string,STAT Factor analysis result\n", 5},
      {"STAT Statistic result,string,STAT Nothing\n", 0},
      {"LINR r squared,real,1\nSTAT Statistic result,string,STAT Linear regression result\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    const std::string path = te.file("kind.res");
    writeFile(path, c.text);
    EXPECT_EQ(c.kind, qrxStatResultKindOfFile(path.c_str())) << c.text;
  }
  // A missing file and a null path give the same 0 as an unknown kind, so the result alone does
  // not say which it was.
  EXPECT_EQ(0, qrxStatResultKindOfFile(te.file("missing.res").c_str()));
  EXPECT_EQ(0, qrxStatResultKindOfFile(nullptr));
}

TEST_F(StatResultTest, resultNeedsAFileName) {
  // The cast gives both list elements one type; nullptr beside a literal would leave the type of
  // the list undeducible.
  for (const char* name : {static_cast<const char*>(nullptr), ""}) {
    short status = 0;
    QRXLinearRegressionResult r(status, name);
    EXPECT_EQ(-2, status);
    EXPECT_EQ(2024, QRXMsg::getLastMessageNumber());
  }
  // Constructing with a path that cannot be opened is no error yet; load and save open the file
  // and report it, with 2038 for reading and 2023 for writing.
  short status = 0;
  QRXLinearRegressionResult unreadable(status, te.file("missing.res").c_str());
  EXPECT_EQ(-2, unreadable.load());
  EXPECT_EQ(2038, QRXMsg::getLastMessageNumber());
  QRXLinearRegressionResult unwritable(status, te.file("no/such/dir.res").c_str());
  EXPECT_EQ(-2, unwritable.save());
  EXPECT_EQ(2023, QRXMsg::getLastMessageNumber());
}

TEST_F(StatResultTest, saveThenLoadGivesBackEveryValue) {
  const std::string path = te.file("lin.res");
  short status = 0;
  {
    QRXLinearRegressionResult r(status, path.c_str());
    statResultFill(r);
    ASSERT_EQ(0, r.save());
  }
  EXPECT_EQ(6, qrxStatResultKindOfFile(path.c_str()));
  QRXLinearRegressionResult r(status, path.c_str());
  ASSERT_EQ(0, r.load()) << QRXMsg::getLastMessage().c_str();
  EXPECT_EQ("y,total", std::string(r.getDependentVariableName().asQRXString().c_str()));
  EXPECT_EQ(0.8125, r.getRSquared());
  EXPECT_EQ(1.5, r.getStandardError());
  EXPECT_EQ(0.95, r.getConfidenceLevel());
  EXPECT_EQ(1, r.getThroughOrigin());
  int32_t lag = 0;
  double probability = 0.0;
  r.getDurbinWatson(lag, probability);
  EXPECT_EQ(3, lag);
  EXPECT_EQ(0.123456789012345, probability);
  const QRXRegressionMatrix* c = r.getRegressionMatrix();
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(3, c->getNumberOfVariables());
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(0.125 * (i + 3), c->getCoefficient(i));
    // 0.1 * 3 is 0.30000000000000004 in binary, while fifteen digits store 0.3, so the comparison
    // has to allow the last bits to differ.
    EXPECT_DOUBLE_EQ(0.1 * (i + 1), c->getStandardError(i));
    EXPECT_DOUBLE_EQ(-0.5 * i, c->getBeta(i));
    EXPECT_DOUBLE_EQ(1e20 * (i + 1), c->getFValue(i));
    EXPECT_DOUBLE_EQ(0.001 * (i + 1), c->getSignificance(i));
    EXPECT_EQ(10.0 + i, c->getMean(i));
  }
  EXPECT_TRUE(c->isNumeric(1));
  EXPECT_EQ(2, c->getExponent(1));
  // getVariableName gives the field, a, although the variable was named a**2; the displayed names
  // come from getVariableNames, as checked for index 2 below.
  EXPECT_EQ("a", std::string(c->getVariableName(1).asQRXString().c_str()));
  EXPECT_TRUE(c->isCategorical(2));
  EXPECT_EQ("colour", std::string(c->getFieldName(2).asQRXString().c_str()));
  EXPECT_EQ("red,dark", std::string(c->getMemberName(2).asQRXString().c_str()));
  EXPECT_EQ("colour(red)", std::string((*c->getVariableNames())[2].asQRXString().c_str()));
  EXPECT_EQ(-2.25, c->getConstant());
  EXPECT_EQ(0.0625, c->getConstantStandardError());
  const QRXMatrix0<double>* anova = r.getAnovaMatrix();
  ASSERT_NE(nullptr, anova);
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t j = 0; j < 5; ++j) EXPECT_EQ(i * 5 + j + 0.5, anova->getValue(i, j));
  const QRXStatTable* fitting = r.getFittingTable();
  ASSERT_NE(nullptr, fitting);
  int32_t rows = 0, columns = 0;
  fitting->getDimensions(rows, columns);
  EXPECT_EQ(2, rows);
  EXPECT_EQ(2, columns);
  EXPECT_TRUE(fitting->isTextColumn(0));
  EXPECT_TRUE(fitting->isNumberColumn(1));
  EXPECT_EQ("R, adjusted", std::string(fitting->getColumnName(1).asQRXString().c_str()));
  EXPECT_EQ("1,a", std::string(fitting->getText(0, 0)->asQRXString().c_str()));
  EXPECT_EQ("", std::string(fitting->getText(1, 0)->asQRXString().c_str()));
  EXPECT_EQ(0.7071067811865, fitting->getNumber(0, 1));
  EXPECT_EQ(-1.25, fitting->getNumber(1, 1));
}

// Numbers in the file do not follow the process's locale.
TEST_F(StatResultTest, fileWrittenUnderADecimalCommaLocaleIsTheSame) {
  const std::string plain = te.file("plain.res");
  const std::string comma = te.file("comma.res");
  short status = 0;
  {
    QRXLinearRegressionResult r(status, plain.c_str());
    statResultFill(r);
    ASSERT_EQ(0, r.save());
  }
  // The locale takes ownership of the facet, so the new needs no delete. The call returns the old
  // global locale, which must be put back for the tests that follow.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new StatResultDecimalComma()));
  {
    QRXLinearRegressionResult r(status, comma.c_str());
    statResultFill(r);
    // A number long enough to be grouped must save without error. The second save then has to
    // replace the file completely, or the comparison with the plain file fails.
    r.setThroughOrigin(1234567);
    EXPECT_EQ(0, r.save());
    r.setThroughOrigin(1);
    // EXPECT and not ASSERT in this block: an early return would skip the line that restores the
    // locale.
    EXPECT_EQ(0, r.save());
    QRXLinearRegressionResult back(status, comma.c_str());
    EXPECT_EQ(0, back.load());
    EXPECT_EQ(0.8125, back.getRSquared());
  }
  std::locale::global(previous);
  EXPECT_EQ(readFile(plain), readFile(comma));
  // Two files that were wrong in the same way would compare equal, so one line is also checked
  // against its literal text.
  EXPECT_NE(std::string::npos, readFile(plain).find("LINR r squared,real,0.8125\n"));
}

TEST_F(StatResultTest, partialRecordsWriteOnlyTheirEntries) {
  const std::string path = te.file("part.res");
  short status = 0;
  {
    QRXLinearRegressionResult r(status, path.c_str());
    r.setDurbinWatson(3, 0.5);
    ASSERT_EQ(0, r.save());
  }
  const std::string bare = readFile(path);
  EXPECT_EQ(std::string::npos, bare.find("LINR matrix"));
  EXPECT_EQ(std::string::npos, bare.find("LINR ANOVA"));
  EXPECT_EQ(std::string::npos, bare.find("LINR model fitting"));
  EXPECT_NE(std::string::npos, bare.find("LINR regression durbin-watson probability,array,real,2\n3,0.5\n"));
  {
    QRXLinearRegressionResult r(status, path.c_str());
    ASSERT_EQ(0, r.load());
    // With no matrix entry in the file the record still gives a matrix, of zero variables, whereas
    // a missing fitting table stays null. Callers have to treat the two differently.
    ASSERT_NE(nullptr, r.getRegressionMatrix());
    EXPECT_EQ(0, r.getRegressionMatrix()->getNumberOfVariables());
    EXPECT_EQ(nullptr, r.getFittingTable());
  }
  // Variables without field names: numeric, exponent 1, under their names.
  {
    QRXLinearRegressionResult r(status, path.c_str());
    // No init here: setting index 0 is enough for the matrix to hold one variable, as the reloaded
    // name and coefficient show.
    QRXRegressionMatrix c;
    c.setVariableName(0, IString("x"));
    c.setCoefficient(0, 2.0);
    r.setRegressionMatrix(c);
    ASSERT_EQ(0, r.save());
  }
  const std::string names = readFile(path);
  EXPECT_NE(std::string::npos, names.find("LINR regression variable means"));
  EXPECT_EQ(std::string::npos, names.find("LINR field name of variable"));
  QRXLinearRegressionResult r(status, path.c_str());
  ASSERT_EQ(0, r.load());
  const QRXRegressionMatrix* c = r.getRegressionMatrix();
  EXPECT_TRUE(c->isNumeric(0));
  EXPECT_EQ(1, c->getExponent(0));
  EXPECT_EQ("x", std::string(c->getVariableName(0).asQRXString().c_str()));
  EXPECT_EQ(2.0, c->getCoefficient(0));
}

// One numeric variable: its member name list is one empty text, whose line
// is empty; the entries after it still read.
TEST_F(StatResultTest, oneNumericVariableKeepsItsExponent) {
  const std::string path = te.file("one.res");
  short status = 0;
  {
    QRXLinearRegressionResult r(status, path.c_str());
    QRXRegressionMatrix c;
    c.setVariableName(0, IString("x**3"));
    c.setNumericVariable(0, IString("x"), 3);
    r.setRegressionMatrix(c);
    ASSERT_EQ(0, r.save());
  }
  QRXLinearRegressionResult r(status, path.c_str());
  ASSERT_EQ(0, r.load());
  // 3 cannot be a default, since a variable without field entries loads with exponent 1.
  EXPECT_EQ(3, r.getRegressionMatrix()->getExponent(0));
  EXPECT_EQ("x", std::string(r.getRegressionMatrix()->getVariableName(0).asQRXString().c_str()));
}

TEST_F(StatResultTest, loadRefusesOtherKindsAndReportsACutFile) {
  const std::string path = te.file("other.res");
  writeFile(path, "STAT Statistic result,string,STAT Factor analysis result\nLINR r squared,real,1\n");
  short status = 0;
  QRXLinearRegressionResult other(status, path.c_str());
  // Clears what earlier calls left, so the 0 below shows that refusing another kind of file sets
  // no message of its own.
  QRXMsg::resetMessage();
  EXPECT_EQ(-2, other.load());
  EXPECT_EQ(0, QRXMsg::getLastMessageNumber());
  // Without the end entry the record holds what was read, and the close
  // reports the read past the end.
  writeFile(path, "STAT Statistic result,string,STAT Linear regression result\r\n"
                  "LINR r squared,real,0.5\r\nunknown,int,4\r\nLINR through origin,int,1\r\n");
  QRXLinearRegressionResult cut(status, path.c_str());
  EXPECT_EQ(-2, cut.load());
  EXPECT_EQ(2038, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(0.5, cut.getRSquared());
  // This entry stands after the unknown one, so reading 1 shows that an unknown key is skipped
  // together with its value.
  EXPECT_EQ(1, cut.getThroughOrigin());
}

// The Durbin-Watson lag is a whole number kept as a real: a lag that no
// 32-bit integer holds makes its line malformed and the load fails.
TEST_F(StatResultTest, durbinWatsonLagBeyondAnIntegerFailsTheLoad) {
  const std::string path = te.file("lag.res");
  // The limit applies after the fraction is dropped: 2147483647.5 becomes 2147483647 and passes,
  // 2147483648 is one too many. The lowest value is written as -2147483647 - 1 because the literal
  // 2147483648 does not fit an int.
  const struct {
    const char* lag;
    short status;
    int32_t expected;
  } cases[] = {{"1e20", -2, 0},         {"-1e20", -2, 0},       {"inf", -2, 0},
               {"nan", -2, 0},          {"2147483648", -2, 0},  {"2147483647.5", 0, 2147483647},
               {"-2147483648.5", 0, -2147483647 - 1}, {"3.75", 0, 3}};
  for (const auto& c : cases) {
    writeFile(path, std::string("STAT Statistic result,string,STAT Linear regression result\n"
                                "LINR regression durbin-watson probability,array,real,2\n") +
                        c.lag + ",0.25\nEnd of linear regression result,int,0\n");
    short status = 0;
    QRXLinearRegressionResult r(status, path.c_str());
    // Without the reset, the 2038 of an earlier case could satisfy the check of a later one.
    QRXMsg::resetMessage();
    EXPECT_EQ(c.status, r.load()) << c.lag;
    if (c.status < 0) {
      EXPECT_EQ(2038, QRXMsg::getLastMessageNumber()) << c.lag;
      continue;
    }
    int32_t lag = 0;
    double probability = 0.0;
    r.getDurbinWatson(lag, probability);
    EXPECT_EQ(c.expected, lag) << c.lag;
    EXPECT_EQ(0.25, probability) << c.lag;
  }
}
