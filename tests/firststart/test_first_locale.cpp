// What a thread or the process registers once (a thread's first default
// locale, a locale or converter it sets, a message catalog it opens), with each
// allocation made to fail in turn: the call ends in an out-of-memory
// exception (or -2) and loses nothing (a child per point ends through exit,
// so that a leak checker looks at what it kept), and the next call works.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCodePage.h"
#include "QRXMsg.h"
#include "qrx_alloc_fail.h"

namespace {

// The points n at which a child, with the nth allocation of work failing,
// did not end in 0 (check false after work, a leak report, a crash).
std::vector<int64_t> localePointsFailing(const std::function<void()>& work, const std::function<bool()>& check) {
  std::vector<int64_t> failing;
  for (int64_t n = 1;; ++n) {
    int fds[2];
    if (pipe(fds) != 0) return {-1};
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // As a host's load does: the library keeps a failure of these for good.
      if (!qrxMakeUnicodeCaches()) std::exit(1);
      qrxAllocFailArm(n);
      try {
        work();
      } catch (const std::bad_alloc&) {
      }
      const char fired = qrxAllocFailFired() != 0 ? 1 : 0;
      qrxAllocFailDisarm();
      const bool ok = write(fds[1], &fired, 1) == 1 && check();
      std::exit(ok ? 0 : 1);
    }
    close(fds[1]);
    char fired = 0;
    const bool told = read(fds[0], &fired, 1) == 1;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!told || !WIFEXITED(status) || WEXITSTATUS(status) != 0) failing.push_back(n);
    if (!told || fired == 0) return failing;
  }
}

TEST(FirstLocale, aThreadsDefaultLocaleIsMadeWholeOrNotAtAllWhenMemoryRunsOut) {
  const std::vector<int64_t> failing = localePointsFailing([] { QRXString::getDefaultLocale(); }, [] {
    try {
      return QRXString::getDefaultLocale().getDecimalSeparator() == '.';
    } catch (...) {
      return false;
    }
  });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

TEST(FirstLocale, aLocaleSetWithoutMemoryLeavesTheOneBeforeOrIsSetWhole) {
  const std::vector<int64_t> failing = localePointsFailing([] { QRXString::setDefaultLocale("de", "DE"); }, [] {
    try {
      const char before = QRXString::getDefaultLocale().getDecimalSeparator();
      return (before == ',' || before == '.') && QRXString::setDefaultLocale("de", "DE") == 0 &&
             QRXString::getDefaultLocale().getDecimalSeparator() == ',';
    } catch (...) {
      return false;
    }
  });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

TEST(FirstLocale, aConverterSetWithoutMemoryIsRegisteredOrClosed) {
  const std::vector<int64_t> failing = localePointsFailing([] { QRXString::setDefaultConverter(1208); }, [] {
    try {
      return QRXString::setDefaultConverter(1208) == 0 && QRXString::getDefaultConverter() != nullptr;
    } catch (...) {
      return false;
    }
  });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

// The catalog for a locale that no instance used yet is loaded into the
// Unicode library's cache of bundles, which loses what it made of a bundle
// when memory runs out in that loading: the first opening must not run out.
TEST(FirstLocale, aCatalogOpenedTheFirstTimeForALocaleWithoutMemoryLosesNothing) {
  static const QRXLocale* const canadian = new QRXLocale(new icu::Locale("fr", "CA"));
  const auto start = [] {
    return QRXMsg::init(QRX_CALL_PROGRAM, "first", QRXCallId(), nullptr, "NONE", nullptr, nullptr,
                        nullptr, canadian);
  };
  const std::vector<int64_t> failing = localePointsFailing(
      [start] {
        start();
        while (QRXMsg::instanceExists()) QRXMsg::exit();
      },
      [start] {
        while (QRXMsg::instanceExists()) QRXMsg::exit();
        try {
          const bool opened = start() == 0 && QRXMsg::getMessage(1003, QRXString("none")) ==
                                                  QRXString("Memory allocation error occurred.");
          QRXMsg::exit();
          return opened;
        } catch (...) {
          return false;
        }
      });
  EXPECT_TRUE(failing.empty()) << failing.size() << " points, first " << failing.front();
}

}  // namespace
