// Shared fixture of the result tests: a message instance whose message file
// records every report (read back as "W 2810" and the like), and helpers
// for fields with statistics.
#ifndef QRX_TEST_RESULTS_SUPPORT_H
#define QRX_TEST_RESULTS_SUPPORT_H

#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "test_statistics_support.h"

class ResultTest : public StatsTest {
 protected:
  // The kept last message's number and first arguments.
  static int32_t lastNumber() { return QRXMsg::getLastMessageNumber(); }
  static std::string lastArg1() { return QRXMsg::getLastMessageArg1().c_str(); }
  static std::string lastArg2() { return QRXMsg::getLastMessageArg2().c_str(); }
  static void forget() { QRXMsg::resetMessage(); }
  // A list of the given pointers (not owned).
  template <class F>
  static QRXArray<F*> listOf(std::initializer_list<F*> fs) {
    QRXArray<F*> a(nullptr, 2);
    for (F* f : fs) a.addAsLast(f);
    return a;
  }
  // How often a report ("W 2537") was raised so far.
  int32_t raisedCount(const std::string& what) const {
    int32_t n = 0;
    for (const std::string& r : raised()) n += r == what;
    return n;
  }
};

#endif
