// Helpers of the model library tests: byte texts, UTF-16BE forms, and a
// fixture with a fresh trace and no message instance left behind.
#ifndef QRX_MODEL_TEST_SUPPORT_H
#define QRX_MODEL_TEST_SUPPORT_H

#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "test_trace_env.h"

// Bytes from hex digits; blanks are ignored.
inline std::vector<unsigned char> hex(const std::string& digits) {
  std::vector<unsigned char> out;
  int high = -1;
  for (char c : digits) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                              : std::toupper(c) - 'A' + 10;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<unsigned char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::vector<unsigned char> utf16be(const std::u16string& units) {
  std::vector<unsigned char> out;
  for (char16_t u : units) {
    out.push_back(static_cast<unsigned char>(u >> 8));
    out.push_back(static_cast<unsigned char>(u & 0xFF));
  }
  return out;
}

// ASCII text as UTF-16BE.
inline std::vector<unsigned char> utf16be(const std::string& ascii) {
  return utf16be(std::u16string(ascii.begin(), ascii.end()));
}

inline std::vector<unsigned char> bytesOf(const std::string& s) {
  return std::vector<unsigned char>(s.begin(), s.end());
}

inline void dropMessageInstances() {
  while (QRXMsg::instanceExists()) QRXMsg::exit();
}

// A private TMPDIR, a UTF-8 thread converter, the trace off, and no message
// instance before or after the test.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    te.env.unset("QRX_MX_TRACEFILE");
    te.env.unset("QRX_MX_TRACELEVEL");
    te.env.unset("QRX_MX_TRACECOMP");
    te.env.set("QRX_MX_ERRORFILE", te.file("qrxMxError.log"));
    dropMessageInstances();
    QRXTrace::exit();
  }
  void TearDown() override {
    dropMessageInstances();
    QRXTrace::exit();
    QRXString::setDefaultConverter("UTF-8");
  }
  // Trace lines of the modeling component up to level go to a file.
  std::string traceAll(const char* level = "ALL") {
    const std::string file = te.file("qrxMxTrace.log");
    te.env.set("QRX_MX_TRACEFILE", file);
    te.env.set("QRX_MX_TRACELEVEL", level);
    te.env.set("QRX_MX_TRACECOMP", "ALL");
    QRXTrace::exit();
    return file;
  }

  TraceEnvironment te;
};

#endif
