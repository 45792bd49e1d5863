/*
 * Checks the registration table against the running process and against fixed expectations. One
 * test walks the rows and compares each with the symbol the dynamic linker finds, the other looks
 * up chosen symbols and compares their argument counts. Both take the row count from the out
 * parameter of qrxdallEntryTable.
 */
#include <dlfcn.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "QRXEntryTable.h"

namespace {

// Every row names an exported symbol that is the row's function, declares a
// callable shape, and its SQL name is unique for its number of arguments.
TEST(EntryTable, rowsMatchTheExportedEntryPoints) {
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxdallEntryTable(&n);
  ASSERT_GT(n, 0);
  std::set<std::string> names;
  for (int32_t i = 0; i < n; ++i) {
    const QRXUdfEntry& e = rows[i];
    // RTLD_DEFAULT searches the libraries already loaded in this process; a symbol that is not
    // exported gives null and so differs from the row's function.
    void* exported = dlsym(RTLD_DEFAULT, e.symbol);
    EXPECT_EQ(exported, reinterpret_cast<void*>(e.function)) << e.symbol;
    EXPECT_LE(e.argumentCount(), kQRXMaxUdfArguments) << e.symbol;
    // The key joins name and input count: "f/1" and "f/2" may coexist, a second "f/1" makes insert
    // return false.
    EXPECT_TRUE(names.insert(std::string(e.sqlName) + "/" + std::to_string(e.inputCount)).second)
        << e.sqlName;
    EXPECT_EQ(e.kind == QRXRoutineKind::SCALAR, e.resultCount == 1) << e.symbol;
    for (int32_t r = 0; r < e.resultCount; ++r) {
      if (e.results[r].type == QRXSqlType::VARCHAR) {
        EXPECT_GT(e.results[r].length, 0u) << e.symbol;
      }
    }
  }
}

TEST(EntryTable, shapesHaveTheirArgumentCounts) {
  struct Case {
    const char* symbol;
    int32_t arguments;
  } cases[] = {{"udf_getPredClass", 8},         {"udf_getClassifConfn", 10},
               {"udf_getPredConf", 12},          {"udf_applyClassifMdlAlias", 13},
               {"udf_openRegressModel", 13},     {"udf_closeModel", 9},
               {"stp_closeAllModels", 7},        {"udf_getOpenModels", 23}};
  int32_t n = 0;
  const QRXUdfEntry* rows = qrxdallEntryTable(&n);
  for (const Case& c : cases) {
    const QRXUdfEntry* found = nullptr;
    for (int32_t i = 0; i < n; ++i)
      if (std::string(rows[i].symbol) == c.symbol) found = &rows[i];
    ASSERT_NE(found, nullptr) << c.symbol;
    EXPECT_EQ(found->argumentCount(), c.arguments) << c.symbol;
  }
}

}  // namespace
