// A kernel test's fixture: the thread's own message instance (UTF-8, no
// trace, no model cache setting) for each test, and te for its environment
// and files.
#ifndef QRX_MESSAGE_INSTANCE_TEST_H
#define QRX_MESSAGE_INSTANCE_TEST_H

#include <gtest/gtest.h>

#include "QRXMsg.h"
#include "QRXString.h"
#include "QRXTrace.h"
#include "test_trace_env.h"

class MessageInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QRXString::setDefaultConverter("UTF-8");
    te.env.unset("QRXMX_CACHE");
    QRXTrace::exit();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_UDF, "test", QRXCallId(), nullptr, "NONE", nullptr, nullptr,
                              conv, nullptr));
    QRXString::deleteConverter(conv);
  }
  void TearDown() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    QRXTrace::exit();
  }

  TraceEnvironment te;
};

#endif
