#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXAssocConvertV6.h"
#include "QRXContextObject.h"
#include "QRXV6Check.h"
#include "apply_test_support.h"
#include "v6_convert_support.h"

namespace {

// The converted PMML, or why there is none.
std::string samplesConverted(const std::string& name) {
  std::string failure;
  const std::string pmml = v6ConvertedPMML(name, "DM_impClusFile", &failure);
  return pmml.empty() ? failure : pmml;
}

// The n-th document (from 0) that a script of tests/sql imports as text
// with the function named.
std::string samplesSqlDocument(const std::string& script, const std::string& function, int n) {
  const std::string text = readFile(std::string(QRX_TEST_DATA_DIR) + "/../sql/" + script + ".sql");
  const std::string open = function + "('";
  size_t at = 0;
  for (int i = 0; i <= n; ++i) {
    at = text.find(open, at);
    if (at == std::string::npos) return std::string();
    at += open.size();
  }
  return text.substr(at, text.find("'));", at) - at);
}

using V6SamplesTest = ApplyTest;

// The V6 files of samples/v6 that tests/sql/import_v6_files.sql imports
// convert to the documents that the apply_v6_ scripts score, so that their
// expected values hold for the imported files too.
TEST_F(V6SamplesTest, samplesConvertToTheDocumentsTheApplyScriptsScore) {
  const struct {
    const char* sample;
    const char* script;
    const char* function;
    int n;
  } cases[] = {
      {"demo_clusters.res", "apply_v6_demographic", "DM_impClusModel", 0},
      {"neural_clusters.res", "apply_v6_neural_clustering", "DM_impClusModel", 0},
      {"tree_class.res", "apply_v6_tree", "DM_impClasModel", 0},
      {"neural_class.res", "apply_v6_neural_network", "DM_impClasModel", 0},
      {"neural_predict.res", "apply_v6_neural_network", "DM_impRegModel", 0},
  };
  for (const auto& c : cases) {
    writeFile(te.file(c.sample), readFile(std::string(QRX_TEST_DATA_DIR) + "/../../samples/v6/" + c.sample));
    const std::string document = samplesSqlDocument(c.script, c.function, c.n);
    ASSERT_FALSE(document.empty()) << c.script;
    std::string pmml = samplesConverted(c.sample);
    // The scripts' literals differ only in the final line end.
    if (!pmml.empty() && pmml.back() == '\n' && document.back() != '\n') pmml.pop_back();
    EXPECT_TRUE(document == pmml) << c.sample << ":\n" << pmml;
  }
  for (const std::string& name : te.dir.files()) EXPECT_NE(0, name.compare(0, 3, "QRX")) << name;
}

}  // namespace
