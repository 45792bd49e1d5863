// Shared fixture of the message service tests: a private TMPDIR with the
// trace variables cleared, a UTF-8 thread converter, and no message
// instance on the thread before and after each test.
#ifndef QRX_TEST_MSG_SUPPORT_H
#define QRX_TEST_MSG_SUPPORT_H

#include <string>

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "test_trace_env.h"

inline void dropMessageInstance() {
  while (QRXMsg::instanceExists()) QRXMsg::exit();
}

class MsgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    dropMessageInstance();
    QRXTrace::exit();
  }
  void TearDown() override {
    dropMessageInstance();
    QRXTrace::exit();
  }

  // Starts the thread's instance with a UTF-8 converter; file null means
  // standard error, "NONE" no message file.
  short start(const char* file = "NONE", const char* catalog = nullptr, void* descriptor = nullptr,
              const char* codepage = "UTF-8") {
    UConverter* conv = QRXString::createConverter(codepage);
    const short rc = QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), catalog, file, nullptr,
                                  descriptor, conv, nullptr);
    QRXString::deleteConverter(conv);
    return rc;
  }
  std::string file(const std::string& name) const { return te.file(name); }
  // Sends the trace (lines of BASIC and below) to name in the test directory.
  void traceTo(const std::string& name, const char* level = "BASIC") {
    te.env.set("QRX_TRACEFILE", te.file(name));
    te.env.set("QRX_TRACELEVEL", level);
    QRXTrace::exit();
    QRXTrace::getInstance().setFlush(1);
  }

  TraceEnvironment te;
};

inline std::string str(const QRXString& s) { return std::string(s.c_str(), s.length()); }

#endif
