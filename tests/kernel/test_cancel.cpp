#include <thread>

#include <gtest/gtest.h>

#include "QRXCancel.h"

namespace {

// A host's probe: counts the asks and answers what the test set.
struct Probe {
  bool pending = false;
  int asked = 0;
  static bool ask(void* self) noexcept {
    Probe& p = *static_cast<Probe*>(self);
    ++p.asked;
    return p.pending;
  }
};

TEST(Cancel, nothingIsPendingWithoutAProbe) { EXPECT_FALSE(qrxCancelPending()); }

TEST(Cancel, aProbeIsAskedUntilItFindsACancelAndThenNoMore) {
  Probe probe;
  QRXCancelScope scope(Probe::ask, &probe);
  EXPECT_FALSE(qrxCancelPending());
  EXPECT_FALSE(qrxCancelPending());
  EXPECT_EQ(probe.asked, 2);
  probe.pending = true;
  EXPECT_TRUE(qrxCancelPending());
  // A host may clear its flag once it has seen it: the loop still ends.
  probe.pending = false;
  EXPECT_TRUE(qrxCancelPending());
  EXPECT_EQ(probe.asked, 3);
}

TEST(Cancel, anInnerScopeAnswersAloneAndTheOuterOneComesBackAsItWas) {
  Probe outer;
  Probe inner;
  QRXCancelScope outerScope(Probe::ask, &outer);
  outer.pending = true;
  {
    QRXCancelScope innerScope(Probe::ask, &inner);
    EXPECT_FALSE(qrxCancelPending());
    EXPECT_EQ(outer.asked, 0);
  }
  EXPECT_TRUE(qrxCancelPending());
  EXPECT_EQ(inner.asked, 1);
  {
    // What the outer scope found stays found after an inner one.
    QRXCancelScope innerScope(Probe::ask, &inner);
    EXPECT_FALSE(qrxCancelPending());
  }
  EXPECT_TRUE(qrxCancelPending());
  EXPECT_EQ(outer.asked, 1);
}

TEST(Cancel, aFoundCancelEndsWithItsScope) {
  Probe probe;
  probe.pending = true;
  {
    QRXCancelScope scope(Probe::ask, &probe);
    EXPECT_TRUE(qrxCancelPending());
  }
  EXPECT_FALSE(qrxCancelPending());
}

TEST(CancelConcurrent, aProbeServesOnlyTheThreadThatInstalledIt) {
  Probe probe;
  probe.pending = true;
  QRXCancelScope scope(Probe::ask, &probe);
  bool otherSaw = true;
  std::thread other([&] { otherSaw = qrxCancelPending(); });
  other.join();
  EXPECT_FALSE(otherSaw);
  EXPECT_EQ(probe.asked, 0);
  EXPECT_TRUE(qrxCancelPending());
}

}  // namespace
