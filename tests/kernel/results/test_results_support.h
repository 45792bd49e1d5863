// Shared fixture of the result tests: a message instance whose message file
// records every report (read back as "W 2810" and the like), and helpers
// for fields with statistics.
#ifndef QRX_TEST_RESULTS_SUPPORT_H
#define QRX_TEST_RESULTS_SUPPORT_H

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDiscreteStatistics.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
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

// A real with all its digits, and a list of numbers ("[1 2.5]", "-" for none):
// texts that compare two reads exactly.
inline std::string exactNumber(double v) {
  std::ostringstream out;
  out.precision(17);
  out << v;
  return out.str();
}

template <class T>
std::string exactList(const QRXArray<T>* list) {
  if (list == nullptr) return "-";
  std::string out = "[";
  for (int32_t i = 0; i < list->size(); ++i) out += (i ? " " : "") + exactNumber(static_cast<double>((*list)[i]));
  return out + "]";
}

// The fields "colour" (red 3 times, blue once) and "age" (5, 30, 30, 95) with
// their statistics, kept in `owner`, and the lists a result is initialized with.
struct ColourAndAge {
  explicit ColourAndAge(std::vector<std::unique_ptr<QRXField>>& owner) {
    QRXCategoricalField* colour = new QRXCategoricalField("colour", 8, QRX_FT_CATEGORICAL);
    QRXArray<char*> v(nullptr, 2);
    v.addAsLast(const_cast<char*>("red"));
    v.addAsLast(const_cast<char*>("blue"));
    colour->setValueRange(&v, nullptr, nullptr);
    QRXDiscreteStatistics ds;
    ds.update(0, 1, 3);
    ds.update(1, 1, 1);
    ds.complete();
    colour->setDiscrStatistics(ds);
    owner.emplace_back(colour);
    QRXNumericField* age = new QRXNumericField("age", 8, QRX_FT_CONTINUOUS);
    QRXContinuousStatistics cs(4, 0.0, 0.0, 100.0, QRX_WU_ABSOLUTE);
    for (double x : {5.0, 30.0, 30.0, 95.0}) cs.update(x, 1, 1);
    cs.complete();
    age->setContStatistics(cs);
    owner.emplace_back(age);
    continuous.addAsLast(age);
    discrete.addAsLast(colour);
  }
  QRXArray<QRXNumericField*> continuous{nullptr, 2};
  QRXArray<QRXField*> discrete{nullptr, 2};
};

#endif
