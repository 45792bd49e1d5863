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

// With a fake back end and its environment and connection handles; the
// fake's log is cleared once they are made.
template <class Fake>
class SqlScriptFakeFixture : public SqlScriptFixture {
 protected:
  void SetUp() override {
    SqlScriptFixture::SetUp();
    QRXCli::setBackend(&fake);
    ASSERT_EQ(SQL_SUCCESS, QRXCli::AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env));
    ASSERT_EQ(SQL_SUCCESS, QRXCli::AllocHandle(SQL_HANDLE_DBC, env, &dbc));
    fake.clearLog();
  }
  void TearDown() override {
    QRXCli::FreeHandle(SQL_HANDLE_DBC, dbc);
    QRXCli::FreeHandle(SQL_HANDLE_ENV, env);
    SqlScriptFixture::TearDown();
  }

  Fake fake;
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLHANDLE dbc = SQL_NULL_HANDLE;
};

#endif
