// Shared by the function and SAS-format tests: argument fields made from
// plain values, and a driver that passes a routine the events a record
// source passes to a computed field (open, records, undo, rewind, close).
#ifndef QRX_TEST_FUNCTION_SUPPORT_H
#define QRX_TEST_FUNCTION_SUPPORT_H

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXFunction.h"
#include "QRXNumericField.h"
#include "QRXString.h"

// A missing real in the case tables.
const double kMissing = std::numeric_limits<double>::quiet_NaN();

// The argument fields of one computed field; they live as long as the set.
class Args {
 public:
  // A numeric field of the width; NaN makes its value missing.
  Args& real(double v, int32_t width = 8) {
    auto* f = new QRXNumericField("r", width, QRX_FT_CONTINUOUS);
    f->allValuesAreValid(0);
    if (std::isnan(v))
      f->setRealValue(0.0, 0);
    else
      f->setValue(v);
    return add(f);
  }
  // A numeric field that reads its value as a date, time or time stamp
  // ("DATE", "TIME", "TIMESTAMP").
  Args& calendar(const char* convType, double v) {
    auto* f = new QRXNumericField("d", 12, QRX_FT_CONTINUOUS);
    f->allValuesAreValid(0);
    f->setConvType(QRXString(convType));
    f->setValue(v);
    return add(f);
  }
  // A categorical field of the width holding text (null: missing). The
  // text is linked, not copied, so it may be longer than the width.
  Args& text(const char* s, int32_t width = 10) {
    auto* f = new QRXCategoricalField("s", width, QRX_FT_CATEGORICAL);
    f->allValuesAreValid(0);
    mvTexts.push_back(s != nullptr ? std::make_unique<std::string>(s) : nullptr);
    f->setStringValue(s != nullptr ? mvTexts.back()->c_str() : nullptr, s != nullptr ? 1 : 0);
    return add(f);
  }
  // A constant text field (its width is the text's length), as argument
  // lines and model constants make them.
  Args& constant(const char* s) { return add(new QRXCategoricalField(s)); }
  // Any field; the set deletes it.
  Args& adopt(QRXField* f) { return add(f); }

  QRXField** fields() { return mvRaw.empty() ? nullptr : mvRaw.data(); }
  int32_t size() const { return static_cast<int32_t>(mvRaw.size()); }
  QRXField* operator[](size_t i) { return mvRaw[i]; }

 private:
  Args& add(QRXField* f) {
    mvOwned.emplace_back(f);
    mvRaw.push_back(f);
    return *this;
  }
  std::vector<std::unique_ptr<QRXField>> mvOwned;
  std::vector<QRXField*> mvRaw;
  std::vector<std::unique_ptr<std::string>> mvTexts;
};

// One computed field's use of a routine; closes it when destroyed.
template <class T>
class Computed {
 public:
  Computed(typename QRXFunction<T>::Routine routine, Args& args) : mvRoutine(routine), mvArgs(args) {}
  // The built-in registered under name.
  Computed(const char* name, Args& args) : Computed(routineOf(name), args) {}
  ~Computed() {
    if (mvOpen) close();
  }
  Computed(const Computed&) = delete;
  Computed& operator=(const Computed&) = delete;

  int open() {
    mvOpen = true;
    return call(QRX_CS_OPEN);
  }
  int compute() { return call(QRX_CS_RECORD_READ); }
  int undo() { return call(QRX_CS_RECORD_REJECTED); }
  int rewind() { return call(QRX_CS_REWIND); }
  int close() {
    mvOpen = false;
    return call(QRX_CS_CLOSE);
  }
  // Open and one record: the record's validity.
  int once() {
    open();
    return compute();
  }

  T result{};
  int32_t width = -1;
  void* context = nullptr;

 private:
  static typename QRXFunction<T>::Routine routineOf(const char* name) {
    QRXFunction<T>* f = QRXFunction<T>::get(name);
    EXPECT_NE(f, nullptr) << name;
    return f != nullptr ? f->getFunction() : nullptr;
  }
  int call(QRX_ComputationState state) {
    if (mvRoutine == nullptr) return -1;
    return mvRoutine(mvArgs.fields(), mvArgs.size(), state, result, width, context);
  }

  typename QRXFunction<T>::Routine mvRoutine;
  Args& mvArgs;
  bool mvOpen = false;
};

typedef Computed<double> RealComputed;
typedef Computed<char*> TextComputed;

inline std::string textOf(const char* s) { return s != nullptr ? std::string(s) : std::string("<null>"); }

// The day number of a "yyyy-mm-dd" date.
inline double dayOf(const char* date) {
  int status = 0;
  const double day = QRXString(date).asDateC(status);
  EXPECT_EQ(1, status) << date;
  return day;
}

#endif
