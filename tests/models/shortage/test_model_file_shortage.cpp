// A model file that exists, opened with each allocation of the open made to
// fail in turn (the injector is linked into this executable): the open gives
// a descriptor or reports exhaustion, never "cannot be opened".
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "QRXModelFile.h"
#include "qrx_alloc_fail.h"
#include "qrx_alloc_fail_lsan.h"

namespace {

TEST(ModelFileShortage, anOpenWithoutMemoryReportsExhaustionNotAMissingFile) {
  char folder[] = "/tmp/qrxmfshortXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string dir = std::string(folder) + "/";
  ASSERT_EQ(0, setenv(qrxm::kFileDirVar, dir.c_str(), 1));
  { std::ofstream(dir + "model.pmml") << "<PMML/>"; }
  const QRXString name("model.pmml");
  // Relative and absolute names, the confined road (SQL callers) and the
  // tools' road.
  const struct {
    QRXString name;
    QRXCallType type;
  } cases[] = {{name, QRX_CALL_UDF}, {QRXString((dir + "model.pmml").c_str()), QRX_CALL_UDF},
               {QRXString((dir + "model.pmml").c_str()), QRX_CALL_PROGRAM}};
  for (const auto& c : cases) {
    qrxAllocFailArm(0);
    const int unarmed = qrxOpenModelFile(c.name, c.type, 0);
    const int64_t points = qrxAllocFailDisarm();
    ASSERT_GE(unarmed, 0) << c.name.c_str();
    close(unarmed);
    for (int64_t nth = 1; nth <= points; ++nth) {
      int fd = -1;
      bool exhausted = false;
      qrxAllocFailArm(nth);
      try {
        fd = qrxOpenModelFile(c.name, c.type, 0);
      } catch (const std::bad_alloc&) {
        exhausted = true;
      }
      qrxAllocFailDisarm();
      EXPECT_TRUE(exhausted || fd >= 0) << c.name.c_str() << " point " << nth;
      if (fd >= 0) close(fd);
    }
  }
  std::remove((dir + "model.pmml").c_str());
  rmdir(folder);
}

}  // namespace
