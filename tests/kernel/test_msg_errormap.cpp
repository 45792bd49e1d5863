/*
 * Checks how a message number and severity turn into the code that each kind of caller receives,
 * and how a status turns into a process exit code. The tests are tables of inputs and expected
 * results, run through static functions that need no messaging instance to be started here.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXErrorMap.h"
#include "QRXMsg.h"
#include "QRXString.h"

namespace {

struct ExternalCase {
  QRXCallType callType;
  int32_t number;
  short severity;
  const char* code;
};

// The preset text would show up in the comparison if the function returned 0 without writing a
// code.
std::string external(QRXCallType type, int32_t number, short severity) {
  QRXString code("unset");
  EXPECT_EQ(0, QRXErrorMap::getExternalError(type, number, severity, code));
  return std::string(code.c_str());
}

TEST(ErrorMap, externalCodePerCallType) {
  const QRXCallType udf = QRX_CALL_UDF;
  const QRXCallType ora = QRX_CALL_ORACLE;
  // For database functions the numbers 3000 to 3299, 4000 to 4499, 8000 to 8199 and 8400 to 8699
  // give 38M00 and other errors 38M01. A warning gives 01HM0 whatever its number. Oracle callers
  // get 20100, 20101 and 20102 by the same split.
  const std::vector<ExternalCase> cases = {
      // Database functions: kernel ranges are inclusive at both ends.
      {udf, 3000, -2, "38M00"}, {udf, 3199, -2, "38M00"}, {udf, 3200, -2, "38M00"},
      {udf, 3299, -2, "38M00"}, {udf, 3300, -2, "38M01"}, {udf, 2999, -2, "38M01"},
      {udf, 3999, -2, "38M01"}, {udf, 4000, -2, "38M00"}, {udf, 4499, -2, "38M00"},
      {udf, 4500, -2, "38M01"}, {udf, 7999, -2, "38M01"}, {udf, 8000, -2, "38M00"},
      {udf, 8199, -2, "38M00"}, {udf, 8200, -2, "38M01"}, {udf, 8399, -2, "38M01"},
      {udf, 8400, -2, "38M00"}, {udf, 8699, -2, "38M00"}, {udf, 8700, -2, "38M01"},
      {udf, 1003, -3, "38M01"},
      {udf, 3000, 1, "01HM0"},  {udf, 1003, 1, "01HM0"},
      // Information with a number counts as an error.
      {udf, 1003, 0, "38M01"},  {udf, 3100, 0, "38M00"},
      // Oracle procedures and the Java front end.
      {ora, 3000, -2, "20100"}, {ora, 8699, -2, "20100"}, {ora, 3300, -2, "20101"},
      {ora, 8700, -2, "20101"}, {ora, 3000, 1, "20102"},  {ora, 1003, 1, "20102"},
      {ora, 1003, 0, "20101"},
      // Other callers: the number with at least five digits.
      {QRX_CALL_PROGRAM, 1003, -2, "01003"}, {QRX_CALL_PROGRAM, 123456, -2, "123456"},
      {QRX_CALL_PROGRAM, 3000, 1, "03000"},  {QRX_CALL_DBTOOL, 7, -2, "00007"},
      {static_cast<QRXCallType>(9), 42, -2, "00042"},
      // Message 0 is no failure for anyone.
      {udf, 0, -2, "00000"}, {ora, 0, 1, "00000"}, {QRX_CALL_DBTOOL, 0, -2, "00000"},
      {QRX_CALL_PROGRAM, 0, 0, "00000"}};
  for (const ExternalCase& c : cases)
    EXPECT_EQ(c.code, external(c.callType, c.number, c.severity))
        << "call type " << c.callType << ", number " << c.number << ", severity " << c.severity;
}

// A negative number is refused with -2 for each call type, and the caller's string keeps its old
// content.
TEST(ErrorMap, negativeNumberHasNoCode) {
  for (QRXCallType type : {QRX_CALL_UDF, QRX_CALL_ORACLE, QRX_CALL_DBTOOL, QRX_CALL_PROGRAM}) {
    QRXString code("kept");
    EXPECT_EQ(-2, QRXErrorMap::getExternalError(type, -1, -2, code));
    EXPECT_STREQ("kept", code.c_str());
  }
}

TEST(ErrorMap, exitCodeOfAStatus) {
  // Information and warnings count as success and give 0. Everything else gives 2, undefined
  // values such as 2 and -1 included.
  const std::vector<std::pair<short, int>> cases = {{0, 0}, {1, 0},  {-2, 2},
                                                    {-3, 2}, {2, 2}, {-1, 2}};
  for (const auto& c : cases) EXPECT_EQ(c.second, QRXMsg::rcToExitCode(c.first)) << c.first;
}

}  // namespace
