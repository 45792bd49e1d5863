// A PostgreSQL call site made with each allocation made to fail in turn (the
// injector is linked into this executable): a site that cannot be made is
// null and frees what it had made, its call and the copies of the database
// and user names among them (the leak checker of the sanitizer build sees
// to that), and the site made afterwards calls its entry point with them.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "QRXCodePage.h"
#include "QRXPgSite.h"
#include "qrx_alloc_fail.h"
#include "qrx_alloc_fail_lsan.h"
#include "test_udf_probe.h"

namespace {

// Longer than a string keeps in place: their copies are allocations too.
const std::string kDatabase = "a_database_of_customers";
const std::string kUser = "a_rather_long_user_name";

TEST(PgSiteShortage, aSiteThatCannotBeMadeIsNullAndFreesWhatItMade) {
  ASSERT_TRUE(qrxMakeUnicodeCaches());
  int64_t failures = 0;
  for (int64_t nth = 1;; ++nth) {
    QRXPgSite* site = nullptr;
    if (!qrxAllocFailRun(nth, [&] { site = QRXPgSite::create(kProbeScalar, kDatabase.c_str(), kUser.c_str()); })) {
      ASSERT_NE(nullptr, site);
      QRXPgSite::destroy(site);
      break;
    }
    if (site == nullptr) ++failures;
    QRXPgSite::destroy(site);
  }
  // The site, its call and the call's areas, the two names.
  EXPECT_GE(failures, 4);

  QRXPgSite* site = QRXPgSite::create(kProbeScalar, kDatabase.c_str(), kUser.c_str());
  ASSERT_NE(nullptr, site);
  // The probe answers "authid" with the user name's length and the mixed
  // code page times 1000: 23 + 1208 * 1000.
  const std::string text = "authid";
  QRXPgInput inputs[2] = {{false, false, text.c_str(), text.size(), 0, 0.0},
                          {false, false, nullptr, 0, 7, 0.0}};
  const QRXPgOutcome o = site->scalar(inputs);
  EXPECT_EQ(QRXPgOutcomeKind::DONE, o.kind) << o.message;
  EXPECT_FALSE(site->isNull(0));
  EXPECT_EQ(1208023.0, site->real(0));
  site->finish();
  QRXPgSite::destroy(site);
}

}  // namespace
