// Data sources read from their parameter text with each allocation made to
// fail in turn (the injector is linked into this executable): a field that
// cannot be made frees its descriptor or term, a field made is the source's
// whatever fails after (the leak checker of the sanitizer build sees to
// that), and the source read afterwards is whole.
#include <cstdint>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXBuffer.h"
#include "QRXDataCursorAux.h"
#include "QRXDataInput.h"
#include "QRXField.h"
#include "QRXMatrix.h"
#include "qrx_alloc_fail.h"
#include "test_msg_support.h"

namespace {

class SourceShortage : public MsgTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    ASSERT_EQ(0, start());
  }
  void TearDown() override {
    QRXBuffer::clearAuxBuffer();
    MsgTest::TearDown();
  }

  // The source's text: a categorical and a numeric field over the data, a
  // field computed from the numeric one, a record filter.
  static std::string text(const std::string& kind) {
    const std::string rest =
        "computed-fields 1\ntwice\nnum single\nfunction sum 2\nFn\nFn\n"
        "record-filter-disjunctions 1\nconjunctions 1\n+ < 2\nFn\nCnum 20\n";
    if (kind == "file")
      return "src\ndatatype ORVEXFILE\ndatafiles 1\n/nonexistent/qrx/data\nrecllen 4\ndatafields 2\n"
             "c\ncat single 1 1 2\nn\nnum single 1 3 4\n" +
             rest;
    int32_t rc = 0;
    QRXMatrix<char*> m(rc, 2, 2, nullptr, 0);
    char a[] = "a", b[] = "b", five[] = "5", fifteen[] = "15";
    m.setValue(1, 1, a);
    m.setValue(1, 2, five);
    m.setValue(2, 1, b);
    m.setValue(2, 2, fifteen);
    std::ostringstream saved;
    m.save(saved);
    return "m\ndatatype MATRIX\n" + saved.str() + "datafields 2\nc\ncat single 1\nn\nnum single 2\n" + rest;
  }
};

TEST_P(SourceShortage, aSourceReadWithoutMemoryFreesWhatItMade) {
  const std::string source = text(GetParam());
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    QRXBuffer::clearAuxBuffer();
    std::istringstream in(source);
    QRXDataSourceInput* made = nullptr;
    const bool fired = qrxAllocFailRun(nth, [&] { QRXDataCursorAux::createDataSourceInput(in, made, QRX_CT_PLAIN); });
    delete made;
    if (!fired) break;
    ++failures;
  }
  EXPECT_GT(failures, 20);
  QRXBuffer::clearAuxBuffer();
  std::istringstream in(source);
  QRXDataSourceInput* made = nullptr;
  ASSERT_EQ(0, QRXDataCursorAux::createDataSourceInput(in, made, QRX_CT_PLAIN));
  QRXField* twice = nullptr;
  EXPECT_EQ(1, made->getField("twice", twice));
  EXPECT_EQ(1, made->getField("c", twice));
  delete made;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SourceShortage, ::testing::Values("file", "matrix"));

}  // namespace
