// Shared fixture of the statistics tests: a message instance on the thread
// whose message file records every report, so that a test can check the
// numbers and severities raised, in order.
#ifndef QRX_TEST_STATISTICS_SUPPORT_H
#define QRX_TEST_STATISTICS_SUPPORT_H

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXArray.h"
#include "test_msg_support.h"

class StatsTest : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    mvFile = file("statistics-messages.log");
    ASSERT_EQ(0, start(mvFile.c_str()));
  }

  // The reports so far, each as severity letter and number ("E 2109").
  std::vector<std::string> raised() const {
    std::vector<std::string> out;
    static const std::regex record("^([IWES] [0-9]+):.*");
    std::smatch m;
    for (const std::string& line : readLines(mvFile)) {
      if (std::regex_match(line, m, record)) out.push_back(m[1]);
    }
    return out;
  }

  std::string mvFile;
};

using Reports = std::vector<std::string>;

template <class T>
QRXArray<T> arrayOf(std::initializer_list<T> values) {
  QRXArray<T> a(T(), 2);
  for (const T& v : values) a.addAsLast(v);
  return a;
}

#endif
