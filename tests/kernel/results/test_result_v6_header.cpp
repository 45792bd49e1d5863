/*
 * Pins down the header that opens a V6 result file: a type line, an offset base line that may be
 * absent, and a line of data sample offsets closed by 0. A sample's line number, counted from 0,
 * is its offset plus the base, so the tests write, read, save again and extend files and then look
 * up lines by that sum. Fixed line widths are what let a header be changed inside an existing
 * file. Further tests tell a result's kind from its first text and check how statistics are
 * written as lines.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXBuffer.h"
#include "QRXContinuousStatistics.h"
#include "QRXDResTypeCheck.h"
#include "QRXDResult.h"
#include "QRXDiscreteStatistics.h"
#include "test_results_support.h"

namespace {

class V6Result : public QRXDResult {
 public:
  explicit V6Result(QRX_ResultType type = QRX_RT_RBF_PREDICTION) : QRXDResult(type) {}
  short loadResults(const QRXDMemData&, const QRXLangContext*) override { return 0; }
  short saveResults(QRXUXMLostream&) override { return 0; }
};

// Every reader of a V6 stream starts without a token pending from another
// stream (the thread's token buffer), as the tests here do.
class V6HeaderTest : public ResultTest {
 protected:
  void SetUp() override {
    ResultTest::SetUp();
    QRXBuffer::clearAuxBuffer();
  }
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(V6HeaderTest, headerLinesHaveFixedWidths) {
  V6Result r;
  std::ostringstream out;
  r.writeCommonHeader(out);
  const auto lines = linesOf(out.str());
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("QRX-RESULT-TYPE       16", lines[0]);
  EXPECT_EQ(59u, lines[1].size());
  EXPECT_EQ("QRX-DATA-SAMPLE-OFFSET-BASE 0", lines[1].substr(0, 29));
  // 24 characters of keyword and blank leave 201 for the offsets; an empty list is just the
  // closing 0 followed by padding.
  EXPECT_EQ(225u, lines[2].size());
  EXPECT_EQ("QRX-DATA-SAMPLE-OFFSETS 0", lines[2].substr(0, 25));

  std::ostringstream base;
  QRXDResult::writeOffsetBase(base, -1234);
  // 28 characters of keyword and blank, 5 for -1234 and 26 blanks make the same 59, so another
  // base can be written over the line without moving what follows.
  EXPECT_EQ("QRX-DATA-SAMPLE-OFFSET-BASE -1234" + std::string(26, ' ') + "\n", base.str());
}

TEST_F(V6HeaderTest, readingStopsAtTheFirstOffsetNotAboveZero) {
  // In the first case -3 ends the list, so 40 is dropped although no 0 was reached. The other two
  // have no base line, which gives base 0 and hasBase 0.
  const struct {
    const char* text;
    int32_t type;
    int32_t base;
    int32_t hasBase;
    std::vector<int32_t> offsets;
  } cases[] = {
      {"QRX-RESULT-TYPE 12\nQRX-DATA-SAMPLE-OFFSET-BASE 100\nQRX-DATA-SAMPLE-OFFSETS 12 -3 40 0\n", 12,
       100, 1, {12}},
      {"QRX-RESULT-TYPE 4\nQRX-DATA-SAMPLE-OFFSETS 0\nnext\n", 4, 0, 0, {}},
      {"QRX-RESULT-TYPE 7\nQRX-DATA-SAMPLE-OFFSETS 812 1140 0   \n", 7, 0, 0, {812, 1140}},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    QRX_ResultType type = QRX_RT_NOT_SET;
    int32_t base = -9;
    int32_t hasBase = -9;
    QRXArray<int32_t>* offsets = nullptr;
    ASSERT_EQ(0, QRXDResult::readCommonHeader(in, type, base, hasBase, offsets)) << c.text;
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.base, base);
    EXPECT_EQ(c.hasBase, hasBase);
    std::vector<int32_t> got;
    // The list is used without a null check: a header without offsets must give an empty list. It
    // belongs to the caller, who deletes it.
    for (int32_t i = 0; i < offsets->size(); ++i) got.push_back((*offsets)[i]);
    EXPECT_EQ(c.offsets, got) << c.text;
    delete offsets;
  }
}

TEST_F(V6HeaderTest, misspeltKeywordIsRefused) {
  std::istringstream in("QRX-RESULT-TYPE 12\nQRX-DATA-SAMPLE-OFFSET 0\n");
  QRX_ResultType type;
  int32_t base, hasBase;
  QRXArray<int32_t>* offsets = nullptr;
  EXPECT_EQ(-2, QRXDResult::readCommonHeader(in, type, base, hasBase, offsets));
  EXPECT_EQ(2001, lastNumber());
  EXPECT_EQ("QRX-DATA-SAMPLE-OFFSET", lastArg1());
  EXPECT_EQ("QRX-DATA-SAMPLE-OFFSETS", lastArg2());
  delete offsets;

  std::istringstream good("QRX-RESULT-TYPE 12\nQRX-DATA-SAMPLE-OFFSETS 0\nSECTION\n");
  EXPECT_EQ(0, QRXDResult::checkCommonHeader(good));
  std::string next;
  good >> next;
  EXPECT_EQ("SECTION", next);
}

TEST_F(V6HeaderTest, restTextAndEmbeddedDataAreCarriedThrough) {
  // Lines: 0-2 header, 3 section, 4-5 rest, 6-7 the data sample.
  const std::string file =
      "QRX-RESULT-TYPE 16\nQRX-DATA-SAMPLE-OFFSET-BASE 2\nQRX-DATA-SAMPLE-OFFSETS 4 0\n"
      "SECTION\nrest one\nrest two\nQRX-DATA-SAMPLE-RESULT 2.0\nsample\n";
  std::istringstream in(file);
  V6Result r;
  ASSERT_EQ(0, r.readCommonHeader(in));
  EXPECT_EQ(2, r.getOffsetBase());
  std::string section;
  std::getline(in, section);
  EXPECT_EQ("SECTION", section);
  r.loadResultRest(in);
  ASSERT_NE(nullptr, r.getRestText());
  EXPECT_STREQ("rest one\nrest two\n", r.getRestText());
  r.loadEmbeddedData(in);
  ASSERT_NE(nullptr, r.getEmbeddedData());
  EXPECT_STREQ("QRX-DATA-SAMPLE-RESULT 2.0\nsample\n", r.getEmbeddedData());
  EXPECT_EQ((Reports{}), raised());

  // Without offsets the rest runs to the end of the file.
  std::istringstream bare("QRX-RESULT-TYPE 16\nQRX-DATA-SAMPLE-OFFSETS 0\nSECTION\ntail\n");
  V6Result plain;
  ASSERT_EQ(0, plain.readCommonHeader(bare));
  std::getline(bare, section);
  plain.loadResultRest(bare);
  EXPECT_STREQ("tail\n", plain.getRestText());
}

TEST_F(V6HeaderTest, savingMovesTheBaseSoOffsetsStayValid) {
  // Read a file whose section is one line, then save it with a longer one.
  const std::string original =
      "QRX-RESULT-TYPE 16\nQRX-DATA-SAMPLE-OFFSETS 4 0\nSECTION\nrest\nsample a\nsample b\n";
  std::istringstream in(original);
  V6Result r;
  ASSERT_EQ(0, r.readCommonHeader(in));
  std::string line;
  std::getline(in, line);
  r.loadResultRest(in);
  r.loadEmbeddedData(in);
  // The old file had no base line; the new one has, and a longer section.
  const std::string path = file("saved.res");
  {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
    r.writeCommonHeader(out);
    out << "SECTION\nsecond section line\n";
    r.saveResultRest(out);
    // The header is written before the lines that follow it, so the base can only be settled once
    // they are out; the fixed width of its line leaves room for it.
    ASSERT_EQ(0, r.saveEmbeddedData(out));
  }
  const std::string saved = readAll(path);
  const auto lines = linesOf(saved);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(59u, lines[1].size());
  EXPECT_EQ(225u, lines[2].size());
  std::istringstream again(saved);
  V6Result back;
  ASSERT_EQ(0, back.readCommonHeader(again));
  const int32_t at = (*back.getDataSampleOffsets())[0] + back.getOffsetBase();
  // The cast turns a negative sum into a huge one, so this guards the indexing below at both ends.
  ASSERT_LT(static_cast<size_t>(at), lines.size());
  EXPECT_EQ(6, at);
  EXPECT_EQ("sample a", lines[static_cast<size_t>(at)]);
  EXPECT_EQ("rest", lines[5]);
}

TEST_F(V6HeaderTest, dataSampleOffsetsFillTheOffsetsLine) {
  const std::string path = file("samples.res");
  { std::ofstream create(path); }
  V6Result r;
  ASSERT_EQ(0, r.updateResultFile(path.c_str()));
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_EQ(0, r.addDataSampleOffset(f, "s1"));
  f << "QRX-DATA-SAMPLE-RESULT 2.0\n";
  f.close();
  EXPECT_EQ(3, (*r.getDataSampleOffsets())[0]);  // the line ends of the header alone
  auto lines = linesOf(readAll(path));
  EXPECT_EQ("QRX-DATA-SAMPLE-OFFSETS 3 0", lines[2].substr(0, 27));
  EXPECT_EQ(225u, lines[2].size());

  // Pad to four-digit offsets: each needs five characters of the 200.
  {
    std::ofstream pad(path, std::ios::app);
    for (int i = 0; i < 1000; ++i) pad << "x\n";
  }
  int added = 0;
  short rc = 0;
  while (added < 60) {
    // Each round starts from a new result, so the offsets already stored have to come from the
    // file, not from memory.
    V6Result next;
    next.updateResultFile(path.c_str());
    std::fstream g(path, std::ios::in | std::ios::out | std::ios::binary);
    // The first offset here is 1004, after 4 lines and 1000 of padding, and the last stays below
    // 10000, so each takes five characters with its blank.
    rc = next.addDataSampleOffset(g, "s");
    if (rc != 0) break;
    g << "y\n";
    ++added;
  }
  // "3 " uses two characters of 200; 198 / 5 fit 39 more.
  EXPECT_EQ(39, added);
  EXPECT_EQ(-2, rc);
  EXPECT_EQ(2181, lastNumber());
  const std::string before = readAll(path);
  V6Result last;
  last.updateResultFile(path.c_str());
  std::fstream h(path, std::ios::in | std::ios::out | std::ios::binary);
  EXPECT_EQ(-2, last.addDataSampleOffset(h, "s"));
  h.close();
  EXPECT_EQ(before, readAll(path));
}

TEST_F(V6HeaderTest, typeCheckTellsTheKind) {
  // Type 27 is recognised but does not count as V6, and 30 is unknown. The linear regression text
  // must match in full: without its last letter it is unknown.
  const struct {
    const char* text;
    QRXDResTypeCheck::ResultTypeId kind;
    int v6;
  } cases[] = {
      {" QRX-RESULT-TYPE 16\n", QRXDResTypeCheck::rbfValPred, 1},
      {"QRX-RESULT-TYPE       27\n", QRXDResTypeCheck::otherV6, 0},
      {"QRX-RESULT-TYPE 1", QRXDResTypeCheck::assoc, 1},
      {"QRX-RESULT-TYPE 11", QRXDResTypeCheck::demogrCluster, 1},
      {"QRX-RESULT-TYPE 14", QRXDResTypeCheck::neuralCluster, 1},
      {"QRX-RESULT-TYPE 5", QRXDResTypeCheck::treeClassif, 1},
      {"QRX-RESULT-TYPE 9", QRXDResTypeCheck::neuralClassif, 1},
      {"QRX-RESULT-TYPE 19", QRXDResTypeCheck::neuralValPred, 1},
      {"QRX-RESULT-TYPE 30", QRXDResTypeCheck::unknown, 0},
      {"QRX-RESULT-TYPE x", QRXDResTypeCheck::unknown, 0},
      {"<?xml version=\"1.0\"?><PMML/>", QRXDResTypeCheck::xmlDocument, 0},
      {"", QRXDResTypeCheck::unknown, 0},
      {"STAT Statistic result,string,STAT Linear regression result\n", QRXDResTypeCheck::linPolyReg, 1},
      {"STAT Statistic result,string,STAT Linear regression resul", QRXDResTypeCheck::unknown, 0},
  };
  for (const auto& c : cases) {
    const QRXDResTypeCheck t(c.text, -1);
    EXPECT_EQ(c.kind, t.getKind()) << c.text;
    EXPECT_EQ(c.v6, t.isV6()) << c.text;
  }
  EXPECT_EQ(1, QRXDResTypeCheck(" QRX-RESULT-TYPE 16", -1).isRBFValPred());
  EXPECT_EQ(QRXDResTypeCheck::unknown, QRXDResTypeCheck(nullptr, 0).getKind());
  // The length bounds the text.
  EXPECT_EQ(QRXDResTypeCheck::unknown, QRXDResTypeCheck("<?xml", 4).getKind());

  std::istringstream stream("STAT Statistic result,string,STAT Linear regression result\nmore");
  EXPECT_EQ(QRX_RT_LINPOLY_REGRESSION, QRXDResult::getResultType(stream));
  std::istringstream typed("QRX-RESULT-TYPE 13\n");
  EXPECT_EQ(13, QRXDResult::getResultType(typed));
}

TEST_F(V6HeaderTest, statisticsLines) {
  std::ostringstream out;
  QRXArray<int64_t> counts(0, 2);
  counts.addAsLast(3);
  counts.addAsLast(4);
  QRXDResult::saveFrequencies(out, &counts);
  EXPECT_EQ("3 4 ", out.str());

  short status = 0;
  // The total 8 is 3 + 4 in the counts plus 1 out of range.
  QRXDiscreteStatistics with(status, &counts, 1, 8, nullptr);
  QRXDiscreteStatistics without;
  QRXArray<QRXDiscreteStatistics*> discrete(nullptr, 2);
  discrete.addAsLast(&with);
  discrete.addAsLast(&without);
  std::ostringstream d;
  // Three values are asked for but the counts hold two, so the third is written as 0; statistics
  // without data give a line of zeros with as many numbers.
  QRXDResult::saveDiscrField(d, 3, &discrete);
  EXPECT_EQ("8 1 3 4 0 \n0 0 0 0 0 \n", d.str());

  QRXContinuousStatistics cs(2, 0.0, 0.0, 10.0, QRX_WU_ABSOLUTE);
  cs.update(2.5, 1, 1);
  cs.update(7.5, 1, 1);
  cs.complete();
  QRXArray<QRXContinuousStatistics*> cont(nullptr, 2);
  cont.addAsLast(&cs);
  std::ostringstream c;
  QRXDResult::saveContField(c, 2, &cont);
  const auto lines = linesOf(c.str());
  ASSERT_EQ(2u, lines.size());
  // Minimum, maximum, sum and sum of squares: 6.25 + 56.25 = 62.5.
  EXPECT_EQ("2.5 7.5 10 62.5", lines[0]);
  // The total 2 is followed by four counts: the two buckets of width 5, each with one value,
  // between the outer buckets for values outside 0 to 10.
  EXPECT_EQ("2 0 1 1 0 ", lines[1].substr(0, 10));
}

}  // namespace
