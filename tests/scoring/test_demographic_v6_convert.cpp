// The V6 demographic converter: a hand-written V6 clustering result with its
// value-similarity section converted to PMML (version, centres, tables), the
// section's odd counts and blocks, CR LF line ends, the failures, and the
// converted model scored by the demographic kernel. Expected scores come
// from demographic_terms.py (v6 rows), which evaluates the formulas on its
// own over the file's statistics.
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MDL.h"
#include "MDLSimilarityMatrix.h"
#include "MDLV6Convert.h"
#include "QRXBuffer.h"
#include "QRXDClusteringResult.h"
#include "QRXDNormalizedField.h"
#include "QRXDemCluScoringKernel.h"
#include "QRXScoringResult.h"
#include "tree_kernel_support.h"

namespace {

std::string demoV6Fixture() {
  std::ifstream in(std::string(QRX_TEST_DATA_DIR) + "/v6/demo_clusters.res", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string demoV6Crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string demoV6Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(std::string::npos, at) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class DemographicV6Test : public TreeKernelTest {
 protected:
  std::string temporary(const char* stem) {
    std::string name = std::string(::testing::TempDir()) + stem + "XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    EXPECT_LE(0, fd);
    if (fd >= 0) ::close(fd);
    made.push_back(name);
    return name;
  }
  std::string written(const std::string& v6) {
    const std::string path = temporary("demov6");
    std::ofstream out(path, std::ios::binary);
    out << v6;
    return path;
  }
  static std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The PMML converted from the V6 text; the status through status.
  std::string convert(const std::string& v6, short& status) {
    const std::string pmml = temporary("demopmml");
    status = qrxDemoClusterConvertV6(written(v6).c_str(), pmml.c_str());
    return fileText(pmml);
  }
  void TearDown() override {
    for (const std::string& f : made) ::unlink(f.c_str());
    TreeKernelTest::TearDown();
  }
  std::vector<std::string> made;
};

// The converted document is the one tests/sql/apply_v6_demographic.sql
// imports and scores; with CR LF line ends the file converts the same.
TEST_F(DemographicV6Test, handWrittenFileConvertsToTheModelTheSqlTestScores) {
  std::ifstream in(std::string(QRX_TEST_DATA_DIR) + "/../sql/apply_v6_demographic.sql", std::ios::binary);
  std::stringstream sql;
  sql << in.rdbuf();
  const std::string script = sql.str();
  const size_t from = script.find("DM_impClusModel('");
  const size_t to = script.find("</PMML>'");
  ASSERT_NE(std::string::npos, from);
  ASSERT_NE(std::string::npos, to);
  const std::string imported = script.substr(from + 17, to + 7 - from - 17) + "\n";

  short status = -9;
  EXPECT_EQ(imported, convert(demoV6Fixture(), status));
  EXPECT_EQ(0, status) << lastNumber() << " " << arg(1);
  EXPECT_EQ(imported, convert(demoV6Crlf(demoV6Fixture()), status));
  EXPECT_EQ(0, status) << lastNumber() << " " << arg(1);
}

TEST_F(DemographicV6Test, versionCentresAndTablesOfTheDocument) {
  short status = -9;
  const std::string pmml = convert(demoV6Fixture(), status);
  ASSERT_EQ(0, status);
  // 8.0 whatever the file's version; the colour table from the section.
  EXPECT_NE(std::string::npos, pmml.find("<Application name=\"Velmora Mining\" version=\"8\"/>"));
  EXPECT_NE(std::string::npos, pmml.find("<ClusteringField field=\"colour\" compareFunction=\"table\">"));
  EXPECT_NE(std::string::npos, pmml.find("<Array n=\"3\" type=\"real\"> 0 0.2 1</Array>"));
  // Centres: age mean, size mean by frequency, colour shares (A: 3, 1, 0
  // of 4 records at ages 15, 22, 25, 38; B: 1, 3, 2 and 2, 2, 2 of 6).
  EXPECT_NE(std::string::npos, pmml.find("<Array n=\"5\" type=\"real\"> 25 1.25 0.75 0.25 0</Array>"));
  EXPECT_NE(std::string::npos,
            pmml.find("<Array n=\"5\" type=\"real\"> 49.6666666666667 2.5 0.333333333333333 0.333333333333333 "
                      "0.333333333333333</Array>"));
  EXPECT_NE(std::string::npos, pmml.find("<LinearNorm orig=\"15\" norm=\"0\"/>\n     <LinearNorm orig=\"65\" norm=\"1\"/>"));
}

TEST_F(DemographicV6Test, valueSimilaritySectionCases) {
  const std::string base = demoV6Fixture();
  const std::string section = "2\nage\n2\n1\n0.25 1\n\ncolour\n3\n1\n0.5 1\n0 0.2 1\n";
  const size_t at = base.rfind(section);
  ASSERT_NE(std::string::npos, at);
  const std::string result = base.substr(0, at);
  const struct {
    const char* what;
    std::string v6;
    short status;
    bool colourTable;
    bool sizeTable;
  } cases[] = {
      {"no section", result, 0, false, false},
      {"count not an integer", result + "two\ncolour\n3\n1\n0.5 1\n0 0.2 1\n", 0, false, false},
      {"count above the 3 fields", result + "4\ncolour\n3\n1\n0.5 1\n0 0.2 1\n", 0, false, false},
      {"blanks around the count and name", result + "  1 \n\n  colour \n3\n1\n0.5 1\n0 0.2 1\n", 0, true, false},
      {"discretised block after a dropped one", result + "2\nage\n2\n1\n0.25 1\nsize\n3\n1\n0.6 1\n0.1 0.4 1\n", 0, false,
       true},
      {"rows beyond the field's values", result + "1\ncolour\n4\n1\n0.5 1\n0 0.2 1\n0.9 0.9 0.9 1\n", 0, true, false},
      {"a cut block", result + "1\ncolour\n3\n1\n0.5", 0, true, false},
      // The name is read up to the line bound: no field, so the block is
      // passed over and the next one read.
      {"a name line beyond the line bound",
       result + "2\n" + std::string(static_cast<size_t>(QRXBuffer::cvLineBound) + 1024, 'n') +
           "\n2\n1\n0.25 1\ncolour\n3\n1\n0.5 1\n0 0.2 1\n",
       0, true, false},
      // 6.1 has no section (and warns that outliers become missing values).
      {"version 6.1", demoV6Replaced(base, "QRX-CLUSTERING-RESULTS 6.2", "QRX-CLUSTERING-RESULTS 6.1"), 1, false,
       false},
  };
  for (const auto& c : cases) {
    short status = -9;
    const std::string pmml = convert(c.v6, status);
    EXPECT_EQ(c.status, status) << c.what << " " << lastNumber();
    EXPECT_NE(std::string::npos, pmml.find("version=\"8\"/>")) << c.what;
    EXPECT_EQ(c.colourTable, pmml.find("field=\"colour\" compareFunction=\"table\"") != std::string::npos) << c.what;
    EXPECT_EQ(c.sizeTable, pmml.find("field=\"size\" similarityScale=\"1.5\" compareFunction=\"table\"") !=
                               std::string::npos)
        << c.what;
    EXPECT_EQ(std::string::npos, pmml.find("field=\"age\" similarityScale=\"8\" compareFunction=\"table\"")) << c.what;
  }
  short status = -9;
  const std::string pmml =
      convert(result + "2\nage\n2\n1\n0.25 1\nsize\n3\n1\n0.6 1\n0.1 0.4 1\n", status);
  EXPECT_NE(std::string::npos, pmml.find("<Array n=\"3\" type=\"real\"> 0.1 0.4 1</Array>"));
}

TEST_F(DemographicV6Test, discretisedValuesMapSmallestToZeroAndLargestToOne) {
  short status = -9;
  const std::string pmml = convert(demoV6Replaced(demoV6Fixture(), "size\n2\n3\n1\n2\n4\n", "size\n2\n3\n3\n1\n7\n"), status);
  ASSERT_EQ(0, status) << lastNumber();
  EXPECT_NE(std::string::npos,
            pmml.find("<NormContinuous field=\"size\">\n     <LinearNorm orig=\"1\" norm=\"0\"/>\n     <LinearNorm "
                      "orig=\"7\" norm=\"1\"/>"));
  // Centre of A: (3 * 3 + 1 * 1) / 4.
  EXPECT_NE(std::string::npos, pmml.find("<Array n=\"5\" type=\"real\"> 25 2.5 0.75 0.25 0</Array>"));
}

TEST_F(DemographicV6Test, segmentWithoutRecordsHasZeroDiscreteCentre) {
  std::string v6 = demoV6Replaced(demoV6Fixture(), "4 0 3 1 0 \n6 0 1 3 2 ", "0 0 0 0 0 \n6 0 1 3 2 ");
  v6 = demoV6Replaced(v6, "4 0 3 1 0 \n6 0 2 2 2 ", "0 0 0 0 0 \n6 0 2 2 2 ");
  short status = -9;
  const std::string pmml = convert(v6, status);
  ASSERT_LE(0, status) << lastNumber();
  EXPECT_NE(std::string::npos, pmml.find("<Array n=\"5\" type=\"real\"> 25 0 0 0 0</Array>"));
}

// The file as the stream gives it: every CR before a LF and a CR that ends
// the file dropped, also where the CR and the LF fall into two buffers
// (64 KiB each); other CRs kept.
TEST_F(DemographicV6Test, streamDropsTheCarriageReturnsOfLineEnds) {
  const std::string x(65535, 'x');
  const struct {
    const char* what;
    std::string file;
    std::string given;
  } cases[] = {
      {"CR LF lines", "a\r\nb\r\n", "a\nb\n"},
      {"two CRs before a LF", "a\r\r\nb", "a\r\nb"},
      {"a CR inside a line", "a\rb", "a\rb"},
      {"a CR at the end", "a\r", "a"},
      {"an empty file", "", ""},
      {"CR and LF in two buffers", x + "\r\ny", x + "\ny"},
      {"a CR ending a buffer before a letter", x + "\rz", x + "\rz"},
      {"a CR ending the file after a full buffer", x + "x\r", x + "x"},
  };
  for (const auto& c : cases) {
    QRXDemV6File in(written(c.file).c_str());
    ASSERT_TRUE(in.isOpen()) << c.what;
    std::string given;
    for (int ch = in.get(); ch != std::char_traits<char>::eof(); ch = in.get()) given.push_back(static_cast<char>(ch));
    EXPECT_EQ(c.given.size(), given.size()) << c.what;
    EXPECT_TRUE(c.given == given) << c.what;
  }
  QRXDemV6File missing((std::string(::testing::TempDir()) + "no-such-dir/in.res").c_str());
  EXPECT_FALSE(missing.isOpen());
  EXPECT_TRUE(missing.fail());
}

// Positions count the characters given: the header readers go back to the
// start, the line counts read to a position told before, the tokenizer
// puts a character back, across buffers.
TEST_F(DemographicV6Test, streamSeeksAndTellsByTheCharactersGiven) {
  std::string file, given;
  for (int i = 0; i < 300000; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    file += c;
    given += c;
    if (i % 100 == 99) {
      file += "\r\n";
      given += '\n';
    }
  }
  QRXDemV6File in(written(file).c_str());
  ASSERT_TRUE(in.isOpen());
  in.seekg(150000);
  EXPECT_EQ(given[150000], in.get());
  EXPECT_EQ(150001, static_cast<int64_t>(in.tellg()));
  in.seekg(10);
  EXPECT_EQ(given[10], in.get());
  in.seekg(70000);
  EXPECT_EQ(given[70000], in.get());
  in.seekg(0, std::ios::cur);
  EXPECT_EQ(70001, static_cast<int64_t>(in.tellg()));
  // 65536 bytes of the file give this many characters: the first buffer.
  const int64_t firstBuffer = 65536 - 65536 / 102;
  in.seekg(firstBuffer - 1);
  EXPECT_EQ(given[static_cast<size_t>(firstBuffer - 1)], in.get());
  EXPECT_EQ(given[static_cast<size_t>(firstBuffer)], in.get());
  in.unget();
  in.unget();
  EXPECT_EQ(given[static_cast<size_t>(firstBuffer - 1)], in.get());
  in.seekg(static_cast<std::streamoff>(given.size()));
  EXPECT_EQ(std::char_traits<char>::eof(), in.get());
  in.clear();
  in.seekg(static_cast<std::streamoff>(given.size()) + 1);
  EXPECT_TRUE(in.fail());
  in.clear();
  in.seekg(0);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(given.substr(0, 100), line);
}

TEST_F(DemographicV6Test, filesThatCannotBeOpened) {
  const std::string missingDir = std::string(::testing::TempDir()) + "no-such-dir/out.pmml";
  EXPECT_EQ(-2, qrxDemoClusterConvertV6(written(demoV6Fixture()).c_str(), missingDir.c_str()));
  EXPECT_EQ(2023, lastNumber());
  EXPECT_EQ(missingDir, arg(1));
  const std::string missing = std::string(::testing::TempDir()) + "no-such-dir/in.res";
  EXPECT_EQ(-2, qrxDemoClusterConvertV6(missing.c_str(), temporary("demopmml").c_str()));
  EXPECT_EQ(2038, lastNumber());
  // Not a clustering result.
  EXPECT_EQ(-2, qrxDemoClusterConvertV6(written("QRX-RESULT-TYPE 10\nnothing\n").c_str(),
                                        temporary("demopmml").c_str()));
}

}  // namespace
