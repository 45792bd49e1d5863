/*
 * Runs qrxCheckV6AndConvertFile on small files written into the test's own directory and compares
 * status, converted flag, SQL state and message number with the expected ones. A conversion leaves
 * its PMML in a temporary file held by a QRXV6TempPMML and puts that file's path into the name
 * passed in. The fixture lists the directory to see whether such a file exists, so it matters when
 * the holder goes out of scope.
 */
#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QRXContextObject.h"
#include "QRXScoringTypes.h"
#include "QRXV6Check.h"
#include "scoring_test_support.h"

using namespace qrxscoring;

namespace {

// Binary mode keeps the fixture's bytes as they are. A file that cannot be opened gives an empty
// text and no error here.
std::string v6CheckFixture(const char* name) {
  std::ifstream in(std::string(QRX_TEST_DATA_DIR) + "/v6/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class V6CheckTest : public ScoringTest {
 protected:
  void SetUp() override {
    ScoringTest::SetUp();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    // The tests pass bare file names, which are looked up in this directory; temporary files are
    // made here too, so tempFiles() can find them.
    te.env.set("QRX_MX_FILE_DIR", te.dir.path());
  }
  // The names of the directory's files that a conversion made.
  std::vector<std::string> tempFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : te.dir.files())
      if (name.compare(0, 3, "QRX") == 0) found.push_back(name);
    return found;
  }
  // The context is given both buffers, so they are declared before it: they are initialised first
  // and outlive it.
  char sqlState[8] = "";
  char message[80] = "";
  QRXContextObject context{sqlState, message};
};

}  // namespace

// Which files convert and which are refused, and that a refusal leaves no
// temporary file behind.
TEST_F(V6CheckTest, kindsCallFormsAndFunctions) {
  writeFile(te.file("model.pmml"), "<?xml version=\"1.0\"?><PMML version=\"2.1\"/>");
  writeFile(te.file("stat.res"), "QRX-RESULT-TYPE 2\nsomething\n");
  writeFile(te.file("tree.res"), v6CheckFixture("tree_class.res"));
  writeFile(te.file("broken.res"), "QRX-RESULT-TYPE 4\nQRX-CLASSIFICATION-RESULTS 2.0\n");
  writeFile(te.file("rules.res"), "QRX-RESULT-TYPE 1\n");
  struct Case {
    const char* file;
    int callForm;
    QRX_MiningFunction function;
    short status;
    int converted;
    int32_t message;  // 0: none
  };
  // tree.res shows how the outcome depends on the arguments: form 0 converts it for ANY or
  // CLASSIFICATION and refuses it for the other functions, while form 1 refuses it even for ANY.
  const Case cases[] = {
      {"model.pmml", 0, QRX_MF_ANY, 0, 0, 0},
      {"stat.res", 0, QRX_MF_ANY, 0, 0, 0},
      {"stat.res", 1, QRX_MF_ANY, 0, 0, 0},  // not converted, so not refused
      {"tree.res", 0, QRX_MF_CLUSTERING, -2, 0, kMsgNotClustering},
      {"tree.res", 0, QRX_MF_PREDICTION, -2, 0, kMsgNotPrediction},
      {"tree.res", 0, QRX_MF_ASSOCIATION, -2, 0, kMsgNotAssociation},
      {"tree.res", 1, QRX_MF_ANY, -2, 0, kMsgV6Refused},
      {"missing.res", 0, QRX_MF_ANY, -2, 0, kMsgV6CannotOpen},
      {"../tree.res", 0, QRX_MF_ANY, -2, 0, kMsgV6CannotOpen},
      {"broken.res", 0, QRX_MF_ANY, -2, 0, -1},  // the converter's own message
      {"tree.res", 0, QRX_MF_CLASSIFICATION, 0, 1, 0},
      {"tree.res", 0, QRX_MF_ANY, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " form " + std::to_string(c.callForm) + " function " +
                 std::to_string(c.function));
    QRXMsg::ignorePreviousError();
    // The rows share one context, so the state is cleared: a 38M01 found below was written by this
    // row.
    sqlState[0] = '\0';
    QRXString name(c.file);
    // Neither 0 nor 1, so the call has to set the flag, on a refusal too.
    int converted = -1;
    {
      // The inner block ends the holder's life before the row's last check, which expects no
      // temporary file in the directory.
      QRXV6TempPMML temp;
      EXPECT_EQ(c.status, qrxCheckV6AndConvertFile(&context, "DM_impClasFile", name, nullptr,
                                                   1208, nullptr, converted, c.callForm,
                                                   c.function, temp));
      EXPECT_EQ(c.converted, converted);
      if (c.message > 0) {
        EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber());
      }
      if (c.status < 0) {
        // broken.res, marked -1, expects 38M00; the other refusals expect 38M01.
        EXPECT_STREQ(c.message == -1 ? "38M00" : "38M01", sqlState);
      }
      if (c.converted) {
        EXPECT_EQ(1, temp.isOpen());
        EXPECT_STREQ(temp.path().c_str(), name.c_str());
        EXPECT_EQ(1u, tempFiles().size());
        std::vector<unsigned char> pmml;
        ASSERT_EQ(0, temp.readAll(pmml));
        EXPECT_NE(std::string(pmml.begin(), pmml.end()).find("<TreeModel"), std::string::npos);
      } else {
        EXPECT_STREQ(c.file, name.c_str());
        EXPECT_EQ(0, temp.isOpen());
        EXPECT_TRUE(tempFiles().empty());
      }
    }
    EXPECT_TRUE(tempFiles().empty()) << "the temporary PMML goes with its holder";
  }
}

// An encoding named for a V6 file is not used: warning 8917, and the file
// is converted all the same. The process locale is never switched.
TEST_F(V6CheckTest, encodingGivesAWarningAndTheLocaleStays) {
  writeFile(te.file("demo.res"), v6CheckFixture("demo_clusters.res"));
  // A null locale only queries the current one. The answer is copied because a later setlocale
  // call may overwrite it.
  const std::string localeBefore = std::setlocale(LC_NUMERIC, nullptr);
  QRXString name("demo.res");
  int converted = 0;
  QRXV6TempPMML temp;
  EXPECT_EQ(0, qrxCheckV6AndConvertFile(&context, "DM_impClusFile", name, "ISO-8859-1", 1208,
                                        nullptr, converted, 0, QRX_MF_CLUSTERING, temp));
  EXPECT_EQ(1, converted);
  EXPECT_EQ(kMsgV6Encoding, QRXMsg::getLastMessageNumber());
  // A warning sets the SQL state but leaves the status at 0.
  EXPECT_STREQ("01HM0", sqlState);
  EXPECT_EQ(0, std::strncmp(message, "W 8917", 6)) << message;
  EXPECT_EQ(localeBefore, std::setlocale(LC_NUMERIC, nullptr));
  std::vector<unsigned char> pmml;
  ASSERT_EQ(0, temp.readAll(pmml));
  EXPECT_NE(std::string(pmml.begin(), pmml.end()).find("<ClusteringModel"), std::string::npos);
}

// Without an association converter (the core alone) a V6 association file
// is answered as not available, and nothing is left behind.
TEST_F(V6CheckTest, associationWithoutConverterIsNotAvailable) {
  writeFile(te.file("rules.res"), "QRX-RESULT-TYPE 1\n");
  QRXString name("rules.res");
  int converted = 0;
  QRXV6TempPMML temp;
  // QRX_MF_ANY rules out a refusal for the wrong function.
  EXPECT_EQ(-2, qrxCheckV6AndConvertFile(&context, "DM_impRuleFile", name, nullptr, 1208, nullptr,
                                         converted, 0, QRX_MF_ANY, temp));
  EXPECT_EQ(kMsgV6NotAvailable, QRXMsg::getLastMessageNumber());
  EXPECT_EQ(0, converted);
  EXPECT_TRUE(tempFiles().empty());
}
