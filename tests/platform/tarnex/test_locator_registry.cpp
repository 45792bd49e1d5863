/*
 * Checks the registry of large objects that the sqludf routines reach through a locator. Each test
 * registers an object or a view, works on it by the address of its locator, and frees or releases
 * it at the end. The objects and injected faults live in the registry, not in the test, so what
 * one test leaves behind can reach the next.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXLocatorRegistry.h"

namespace {

TEST(LocatorRegistry, routinesReadCreateAppendAndFree) {
  const sqludf_locator loc = qrxlocators::registerObject(SQLUDF_LOCATOR_CLOB, "abcdef", 6);
  int32_t length = 0;
  ASSERT_EQ(sqludf_length(&loc, &length), 0);
  EXPECT_EQ(length, 6);

  struct Case {
    int32_t start, count;
    const char* expected;
  } cases[] = {{1, 6, "abcdef"}, {3, 2, "cd"}, {5, 10, "ef"}, {7, 1, ""}, {100, 5, ""}};
  // Positions count from 1 and a range is cut at the object's end: start 5 with count 10 on six
  // bytes gives "ef". A start past the end, 7 or 100, succeeds with length 0.
  for (const Case& c : cases) {
    unsigned char buf[16] = {0};
    // Starts at -1 so that a call that stored no length could not pass for an empty read.
    int32_t got = -1;
    ASSERT_EQ(sqludf_substr(&loc, c.start, c.count, buf, &got), 0) << c.start;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(got)), c.expected);
  }
  unsigned char buf[4];
  int32_t got = 0;
  // Position 0 lies before the first byte and is an error, unlike a start past the end.
  EXPECT_EQ(sqludf_substr(&loc, 0, 1, buf, &got), qrxlocators::kBadArgument);

  sqludf_locator created = 0;
  ASSERT_EQ(sqludf_create_locator(SQLUDF_LOCATOR_BLOB, &created), 0);
  EXPECT_NE(created, loc);
  // The refused type must leave created as it was, since the appends below still use it.
  EXPECT_EQ(sqludf_create_locator(400, &created), qrxlocators::kBadArgument);
  int32_t newLength = 0;
  ASSERT_EQ(sqludf_append(&created, reinterpret_cast<const unsigned char*>("xy"), 2, &newLength), 0);
  ASSERT_EQ(sqludf_append(&created, reinterpret_cast<const unsigned char*>("z"), 1, &newLength), 0);
  EXPECT_EQ(newLength, 3);
  std::string back;
  ASSERT_TRUE(qrxlocators::readObject(created, back));
  EXPECT_EQ(back, "xyz");

  EXPECT_EQ(sqludf_free_locator(&created), 0);
  // A freed locator is unknown from then on, to a second free as well as to a read.
  EXPECT_EQ(sqludf_free_locator(&created), qrxlocators::kUnknownLocator);
  EXPECT_EQ(sqludf_length(&created, &length), qrxlocators::kUnknownLocator);
  qrxlocators::release(loc);
}

TEST(LocatorRegistry, aViewReadsTheCallersBytesAndAnAppendCopiesThemFirst) {
  char bytes[] = "abcdef";
  sqludf_locator loc = qrxlocators::registerView(SQLUDF_LOCATOR_BLOB, bytes, 6);
  int32_t length = 0;
  ASSERT_EQ(sqludf_length(&loc, &length), 0);
  EXPECT_EQ(length, 6);
  unsigned char buf[8] = {0};
  int32_t got = 0;
  ASSERT_EQ(sqludf_substr(&loc, 2, 3, buf, &got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(got)), "bcd");
  bytes[1] = 'B';  // the view follows its bytes
  ASSERT_EQ(sqludf_substr(&loc, 2, 1, buf, &got), 0);
  EXPECT_EQ(buf[0], 'B');
  int32_t newLength = 0;
  // The append has to take its own copy: written in place, "g" would replace the terminator of
  // bytes. The copy is taken now, so it holds the changed 'B'.
  ASSERT_EQ(sqludf_append(&loc, reinterpret_cast<const unsigned char*>("g"), 1, &newLength), 0);
  EXPECT_EQ(newLength, 7);
  std::string back;
  ASSERT_TRUE(qrxlocators::readObject(loc, back));
  EXPECT_EQ(back, "aBcdefg");
  EXPECT_STREQ(bytes, "aBcdef") << "the caller's bytes are never written";
  qrxlocators::release(loc);

  // A null pointer is accepted with length 0 and reads as an empty object.
  const sqludf_locator empty = qrxlocators::registerView(SQLUDF_LOCATOR_CLOB, nullptr, 0);
  ASSERT_EQ(sqludf_length(&empty, &length), 0);
  EXPECT_EQ(length, 0);
  qrxlocators::release(empty);
}

TEST(LocatorRegistry, injectedFaultsHoldUntilCleared) {
  const sqludf_locator loc = qrxlocators::registerObject(SQLUDF_LOCATOR_BLOB, "a", 1);
  qrxlocators::injectFault(qrxlocators::LENGTH, -4);
  int32_t length = 0;
  EXPECT_EQ(sqludf_length(&loc, &length), -4);
  EXPECT_EQ(sqludf_length(&loc, &length), -4);
  unsigned char buf[2];
  EXPECT_EQ(sqludf_substr(&loc, 1, 1, buf, &length), 0);  // other routines unaffected
  // Cleared before the test ends, or the fault would also meet later users of sqludf_length.
  qrxlocators::clearFaults();
  EXPECT_EQ(sqludf_length(&loc, &length), 0);
  qrxlocators::release(loc);
}

}  // namespace
