// Shared fixture base of the script generator's tests: a UTF-8 thread
// converter and a fresh message instance writing no file before each test;
// no CLI back end, no fetch-only filter and no message instance after it.
#ifndef QRX_TEST_SQLSCRIPT_SUPPORT_H
#define QRX_TEST_SQLSCRIPT_SUPPORT_H

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "QRXCli.h"
#include "QRXMsg.h"
#include "QRXString.h"

class SqlScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override { startMessages(); }
  void TearDown() override {
    QRXCli::setBackend(nullptr);
    QRXCli::setFetchOnlyFilter(false);
    dropMessages();
  }

  static void startMessages() {
    QRXString::setDefaultConverter("UTF-8");
    dropMessages();
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_PROGRAM, "test", QRXCallId(), nullptr, "NONE", nullptr,
                              nullptr, nullptr, nullptr));
    QRXMsg::resetMessage();
  }
  static void dropMessages() {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
  }
  static int32_t lastNumber() { return QRXMsg::getLastMessageNumber(); }
  // Argument 1, 2, or else 3 of the last message.
  static std::string arg(int i) {
    switch (i) {
      case 1:
        return QRXMsg::getLastMessageArg1().c_str();
      case 2:
        return QRXMsg::getLastMessageArg2().c_str();
      default:
        return QRXMsg::getLastMessageArg3().c_str();
    }
  }
};

#endif
