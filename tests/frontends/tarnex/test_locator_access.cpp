/*
 * Drives the locator wrappers against the objects of qrxlocators, where an injected fault makes a
 * chosen routine give a chosen code. A test registers an object, may inject a fault, calls a
 * wrapper directly or through callWrapper, and then looks at the return value and at the SQL state
 * and message held by the fixture. A fault stays in force until clearFaults, and an object belongs
 * to the test that registered it, which releases it.
 */
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "QRXLocatorAccess.h"
#include "QRXLocatorRegistry.h"

namespace {

using qrxlocators::Routine;

class LocatorAccess : public ::testing::Test {
 protected:
  // The failure-code test also calls this before each case, so that the state and message of one
  // case cannot satisfy the checks of the next.
  void SetUp() override {
    std::memset(&dbinfo, 0, sizeof dbinfo);
    dbinfo.codepg[0] = 1208;
    std::strcpy(sqlState, "00000");
    message[0] = '\0';
  }
  // Faults are kept outside the fixture, so one left by a test that ended early would reach the
  // next test.
  void TearDown() override { qrxlocators::clearFaults(); }

  // Calls the wrapper of routine on locator; frees what it allocated.
  short callWrapper(Routine routine, sqludf_locator loc) {
    char* buffer = nullptr;
    int32_t length = 0;
    short status = 0;
    switch (routine) {
      case qrxlocators::LENGTH:
        status = QRXGetLobFromLocator(&loc, sqlState, message, &dbinfo, "DM_test", &buffer, &length);
        break;
      case qrxlocators::SUBSTR:
        status = QRXGetSubstrFromLocator(&loc, sqlState, message, &dbinfo, "DM_test", 10, &buffer,
                                         &length);
        break;
      case qrxlocators::CREATE: {
        sqludf_locator created = 0;
        status = QRXCreateLocator(SQLUDF_LOCATOR_BLOB, sqlState, message, &dbinfo, "DM_test",
                                  &created);
        // The new locator is known only in this branch, so it has to be released here; after a
        // failure there is nothing to release.
        if (status == 0) qrxlocators::release(created);
        break;
      }
      case qrxlocators::APPEND:
        status = QRXAppendLocator(&loc, "ab", 2, sqlState, message, &dbinfo, "DM_test", &length);
        break;
      case qrxlocators::FREE:
        status = QRXFreeLocator(&loc, sqlState, message, &dbinfo, "DM_test");
        break;
    }
    // Still null for the routines that return no buffer, where delete[] does nothing.
    delete[] buffer;
    return status;
  }

  sqludf_dbinfo dbinfo;
  char sqlState[6];
  char message[70];
};

TEST_F(LocatorAccess, failureCodesBecomeTheirMessages) {
  // One code can mean different messages: -3 gives 8801 to 8805 depending on the routine, while -1
  // and -4 lead to 8806 and -2 to 8800. Whatever the code, a reported failure returns -2 and sets
  // 38M01.
  struct Case {
    Routine routine;
    int32_t code;
    const char* number;
  } cases[] = {
      {qrxlocators::LENGTH, -3, "8801"}, {qrxlocators::SUBSTR, -3, "8802"},
      {qrxlocators::APPEND, -3, "8803"}, {qrxlocators::CREATE, -3, "8804"},
      {qrxlocators::FREE, -3, "8805"},   {qrxlocators::LENGTH, -1, "8806"},
      {qrxlocators::SUBSTR, -4, "8806"}, {qrxlocators::FREE, -2, "8800"},
      {qrxlocators::CREATE, -2, "8800"}, {qrxlocators::APPEND, -973, "2304"},
  };
  const char bytes[] = "0123456789";
  for (const Case& c : cases) {
    SetUp();
    const sqludf_locator loc = qrxlocators::registerObject(SQLUDF_LOCATOR_BLOB, bytes, 10);
    qrxlocators::injectFault(c.routine, c.code);
    EXPECT_EQ(callWrapper(c.routine, loc), -2) << c.routine << " " << c.code;
    EXPECT_STREQ(sqlState, "38M01") << c.routine << " " << c.code;
    EXPECT_EQ(std::string(message).substr(0, 6), std::string("E ") + c.number) << message;
    qrxlocators::clearFaults();
    qrxlocators::release(loc);
  }
}

TEST_F(LocatorAccess, refusedAppendNamesTheRoutineAndItsCode) {
  const sqludf_locator loc = qrxlocators::registerObject(SQLUDF_LOCATOR_CLOB, "x", 1);
  qrxlocators::injectFault(qrxlocators::APPEND, -973);
  int32_t length = 99;
  EXPECT_EQ(QRXAppendLocator(&loc, "ab", 2, sqlState, message, &dbinfo, "DM_test", &length), -2);
  EXPECT_NE(std::strstr(message, "sqludf_append"), nullptr) << message;
  EXPECT_NE(std::strstr(message, "-973"), nullptr) << message;
  qrxlocators::release(loc);
}

// A code without a message comes back as it is: -7 returns -7, and the state and message stay as
// SetUp left them.
TEST_F(LocatorAccess, otherCodesAreReturnedUnreported) {
  const sqludf_locator loc = qrxlocators::registerObject(SQLUDF_LOCATOR_BLOB, "abc", 3);
  for (Routine r : {qrxlocators::LENGTH, qrxlocators::SUBSTR, qrxlocators::CREATE,
                    qrxlocators::FREE}) {
    qrxlocators::injectFault(r, -7);
    EXPECT_EQ(callWrapper(r, loc), -7) << r;
    qrxlocators::clearFaults();
  }
  qrxlocators::injectFault(qrxlocators::SUBSTR, -973);  // 2304 is the append's only
  EXPECT_EQ(callWrapper(qrxlocators::SUBSTR, loc), -973);
  EXPECT_STREQ(sqlState, "00000");
  EXPECT_STREQ(message, "");
  qrxlocators::release(loc);
}

TEST_F(LocatorAccess, readsAreZeroPaddedAndOneByteLonger) {
  const std::string hundred(100, 'm');
  const sqludf_locator loc = qrxlocators::registerObject(SQLUDF_LOCATOR_BLOB, hundred.data(), 100);
  char* buffer = nullptr;
  int32_t length = -1;
  // Asks for 160 bytes of an object of 100: the length says 100, bytes 100 to 159 are padding and
  // byte 160 is the extra one, so the buffer holds 161.
  ASSERT_EQ(QRXGetSubstrFromLocator(&loc, sqlState, message, &dbinfo, "DM_test", 160, &buffer,
                                    &length),
            0);
  std::unique_ptr<char[]> owned(buffer);
  EXPECT_EQ(length, 100);
  EXPECT_EQ(std::string(buffer, 100), hundred);
  for (int i = 100; i <= 160; ++i) EXPECT_EQ(buffer[i], '\0') << i;

  // Even an empty object gives a buffer, whose single byte is the terminating zero.
  const sqludf_locator empty = qrxlocators::registerObject(SQLUDF_LOCATOR_BLOB, nullptr, 0);
  char* whole = nullptr;
  ASSERT_EQ(QRXGetLobFromLocator(&empty, sqlState, message, &dbinfo, "DM_test", &whole, &length), 0);
  std::unique_ptr<char[]> ownedWhole(whole);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(whole[0], '\0');
  qrxlocators::release(loc);
  qrxlocators::release(empty);
}

// The length is asked for before any memory is taken, so when that fails the caller's pointer
// stays null and there is nothing to free.
TEST_F(LocatorAccess, failedLengthAllocatesNothing) {
  const sqludf_locator loc = qrxlocators::registerObject(SQLUDF_LOCATOR_BLOB, "abc", 3);
  qrxlocators::injectFault(qrxlocators::LENGTH, -3);
  char* buffer = nullptr;
  int32_t length = 0;
  EXPECT_EQ(QRXGetLobFromLocator(&loc, sqlState, message, &dbinfo, "DM_test", &buffer, &length), -2);
  EXPECT_EQ(buffer, nullptr);
  qrxlocators::release(loc);
}

TEST_F(LocatorAccess, resultObjectIsCreatedAppendedAndFreed) {
  sqludf_locator loc = 0;
  ASSERT_EQ(QRXCreateLocator(SQLUDF_LOCATOR_CLOB, sqlState, message, &dbinfo, "DM_test", &loc), 0);
  int32_t length = 0;
  ASSERT_EQ(QRXAppendLocator(&loc, "<PMML/>", 7, sqlState, message, &dbinfo, "DM_test", &length), 0);
  EXPECT_EQ(length, 7);
  std::string back;
  // Looks at the object without the wrappers, so the check of the appended bytes does not rest on
  // the code under test.
  ASSERT_TRUE(qrxlocators::readObject(loc, back));
  EXPECT_EQ(back, "<PMML/>");
  EXPECT_EQ(QRXFreeLocator(&loc, sqlState, message, &dbinfo, "DM_test"), 0);
  EXPECT_EQ(QRXFreeLocator(&loc, sqlState, message, &dbinfo, "DM_test"), -2);  // gone: 8800
  EXPECT_STREQ(sqlState, "38M01");
}

}  // namespace
