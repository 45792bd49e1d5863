// A linear-regression result file loaded with each allocation made to fail
// in turn (the injector is linked into this executable): a line read
// without memory is exhaustion (1003, thrown on as out of memory), never an
// unreadable result file (2038); the load made afterwards is whole.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "QRXLinearRegressionResult.h"
#include "QRXMsg.h"
#include "QRXString.h"
#include "qrx_alloc_fail.h"

namespace {

TEST(StatResultShortage, aLineReadWithoutMemoryIsExhaustionNotAnUnreadableFile) {
  while (QRXMsg::instanceExists()) QRXMsg::exit();
  UConverter* utf8 = QRXString::createConverter("UTF-8");
  ASSERT_EQ(0, QRXMsg::init(QRX_CALL_UDF, "test", QRXCallId(), nullptr, "NONE", nullptr, nullptr, utf8,
                            nullptr));
  // The converter is needed only for the init call above and is released here, before the first
  // result file is written.
  QRXString::deleteConverter(utf8);
  // A writable array, because mkdtemp replaces the six X in place.
  char folder[] = "/tmp/qrxstatshortXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string path = std::string(folder) + "/lin.res";
  short status = 0;
  {
    QRXLinearRegressionResult r(status, path.c_str());
    r.setDependentVariableName(IString("y,total"));
    r.setRSquared(0.8125);
    r.setStandardError(1.5);
    QRXRegressionMatrix c;
    c.init(1);
    c.setVariableName(0, IString("a"));
    c.setNumericVariable(0, IString("a"), 1);
    c.setCoefficient(0, 0.375);
    c.setConstant(-2.25, 0.0625);
    r.setRegressionMatrix(c);
    ASSERT_EQ(0, r.save());
  }
  int64_t failures = 0;
  int64_t exhausted = 0;
  // The loop has no upper bound: it ends in the first round whose allocation number load() never
  // reaches. A load with 30 allocations would fail in rounds 1 to 30 and break in round 31.
  for (int64_t nth = 1;; ++nth) {
    QRXMsg::resetMessage();
    // Made before the injector is armed, so that the count covers load() and not the constructor.
    QRXLinearRegressionResult r(status, path.c_str());
    short loaded = 0;
    bool thrown = false;
    qrxAllocFailArm(nth);
    try {
      loaded = r.load();
    } catch (const std::bad_alloc&) {
      thrown = true;
    }
    const bool fired = qrxAllocFailFired() != 0;
    // Disarmed before the checks below, whose own allocations could otherwise be hit.
    qrxAllocFailDisarm();
    if (!fired) {
      ASSERT_EQ(0, loaded);
      break;
    }
    ++failures;
    if (thrown) {
      ++exhausted;
      continue;
    }
    // Without an exception two outcomes remain: a negative return, which must carry 1003, or a
    // load that got by without the memory and must still hold the right values.
    if (loaded < 0) {
      EXPECT_EQ(1003, QRXMsg::getLastMessageNumber()) << "allocation " << nth;
    } else {
      EXPECT_EQ(0.8125, r.getRSquared()) << "allocation " << nth;
    }
  }
  // An injector that never fired would end the loop in round 1 with no failure counted; these two
  // bounds keep that from passing.
  EXPECT_GT(failures, 20);
  EXPECT_GT(exhausted, 0);
  QRXLinearRegressionResult r(status, path.c_str());
  ASSERT_EQ(0, r.load());
  EXPECT_EQ("y,total", std::string(r.getDependentVariableName().asQRXString().c_str()));
  EXPECT_EQ(0.375, r.getRegressionMatrix()->getCoefficient(0));
  // The file goes first, since rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(folder);
  while (QRXMsg::instanceExists()) QRXMsg::exit();
}

}  // namespace
