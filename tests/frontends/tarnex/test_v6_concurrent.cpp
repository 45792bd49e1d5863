/*
 * Takes the PMML of a tree, a clustering and an association file, each converted alone, as
 * references, then converts the same files on several threads at once and compares byte for byte.
 * The threads share the fixture's import directory, which is why it is searched for leftovers once
 * they have ended.
 */
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QRXAssocConvertV6.h"
#include "QRXContextObject.h"
#include "QRXV6Check.h"
#include "apply_test_support.h"
#include "v6_convert_support.h"

namespace {

const char* const kConcurrentAssocV6 =
    "QRX-RESULT-TYPE 1\nrun\ndate\n\nNumber of Transactions : 1000\nNumber of Items : 2 (2)\n"
    "Maximum : 2, Average : 1.5\nsettings\nMinimum : 50 = 5.0%\nMinimum : 40.0 %\n"
    "---- Itemsets ----\n3 itemsets\nNr Support\n1 30.0 0.0 0.0 [a] \n2 40.0 0.0 0.0 [b] \n"
    "3 20.0 0.0 0.0 [a] [b] \n---- Rules ----\n1 rules\nNr Support Confidence\n"
    "1 20.0 66.7 1.0 1.0 + [a]  ==> [b]\n";

// The PMML of one conversion on the calling thread; empty on failure.
std::string concurrentConvert(const std::string& name) {
  return v6ConvertedPMML(name, "DM_impClasFile");
}

using V6ConcurrentTest = ApplyTest;

// 8 threads converting files of different kinds at once give the PMML of a
// single-threaded run and leave no temporary file.
TEST_F(V6ConcurrentTest, ConcurrentConversionsGiveTheSinglePMML) {
  writeFile(te.file("tree.res"), readFile(std::string(QRX_TEST_DATA_DIR) + "/v6/tree_class.res"));
  writeFile(te.file("demo.res"), readFile(std::string(QRX_TEST_DATA_DIR) + "/v6/demo_clusters.res"));
  writeFile(te.file("rules.res"), kConcurrentAssocV6);
  const std::vector<std::string> files = {"tree.res", "demo.res", "rules.res"};
  std::vector<std::string> single;
  for (const std::string& f : files) {
    std::string pmml;
    // The reference also comes from a thread of its own, as the concurrent results do; join() must
    // come before pmml is read.
    std::thread([&] { pmml = concurrentConvert(f); }).join();
    ASSERT_FALSE(pmml.empty()) << f;
    single.push_back(pmml);
  }
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  // i is copied because the loop goes on changing it, and each thread writes its own element of
  // got, so no lock is needed. With 3 files, threads 0, 3 and 6 convert tree.res and threads 2 and
  // 5 rules.res.
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = concurrentConvert(files[i % files.size()]); });
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(single[i % files.size()], got[i]) << i;
  for (const std::string& name : te.dir.files()) EXPECT_NE(0, name.compare(0, 3, "QRX")) << name;
}

}  // namespace
