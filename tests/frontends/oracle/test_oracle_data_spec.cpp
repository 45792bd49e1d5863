// The logical-data-specification functions of qrxox through the test
// runtime: fields counted, named by position and typed by name, mining data
// checked against the field definitions, NULLs and refusals.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "QRXOciFake.h"
#include "QRXOracleDataSpec.h"

namespace {

// The order of the fields gives their positions: age is 1, region 2 and income 3.
const char* const kSpecText =
    "<DataMining><LogicalDataSpec>"
    "<MiningField name=\"age\" type=\"numerical\"/>"
    "<MiningField name=\"region\" type=\"categorical\"/>"
    "<MiningField name=\"income\" type=\"numerical\"/>"
    "</LogicalDataSpec></DataMining>";

class OracleDataSpec : public ::testing::Test {
 protected:
  // Everything a function returns is looked at inside the body, before endCall, because results
  // placed in call memory do not outlive the call.
  template <class Body>
  void call(Body&& body) {
    OCIExtProcContext* context = session.beginCall();
    body(context);
    session.endCall();
  }
  static double value(OCINumber* n) {
    double v = 0;
    OCINumberToReal(nullptr, n, sizeof v, &v);
    return v;
  }
  static OCINumber numberOf(double v) {
    OCINumber n;
    OCINumberFromReal(nullptr, &v, sizeof v, &n);
    return n;
  }
  qrxoci::Session session;
};

TEST_F(OracleDataSpec, fieldsAreCountedNamedAndTyped) {
  OCILobLocator* spec = session.newLob(false, kSpecText);
  call([&](OCIExtProcContext* context) {
    // The indicator starts at 7, which is neither 0 nor -1, so a function that forgets to set it
    // is noticed.
    short ind = 7;
    EXPECT_EQ(3, value(getNOFields(context, spec, 0, &ind)));
    EXPECT_EQ(0, ind);

    // Position 1.7 is position 1.
    OCINumber position = numberOf(1.7);
    int length = 0;
    char* name = getFieldName(context, spec, 0, &position, 0, &ind, &length);
    EXPECT_EQ(0, ind);
    // The name is compared by its reported length here and as a terminated string for position 2,
    // so both the length and the closing zero have to be right.
    EXPECT_EQ("age", std::string(name, static_cast<size_t>(length)));
    position = numberOf(2);
    EXPECT_STREQ("region", getFieldName(context, spec, 0, &position, 0, &ind, &length));

    // Type codes: numerical 1, categorical 0.
    char income[] = "income";
    EXPECT_EQ(1, value(getFieldType(context, spec, 0, income, 6, 0, &ind)));
    EXPECT_EQ(0, ind);
    // Only the first six characters are the name. The argument comes with its length, and reading
    // on to the terminator would look for "regionXX" and find nothing.
    char region[] = "regionXX";
    EXPECT_EQ(0, value(getFieldType(context, spec, 0, region, 6, 0, &ind)));
    EXPECT_EQ(0, ind);
  });
  // The streamed text is evaluated only when the check fails, and then raised has a first element.
  EXPECT_TRUE(session.raised.empty()) << session.raised[0].text;
}

// Mining data fits when every field is there with the same type.
TEST_F(OracleDataSpec, miningDataIsCheckedAgainstTheSpecification) {
  OCILobLocator* spec = session.newLob(false, kSpecText);
  // This has all three fields of the specification with their types and one more, so it still fits
  // and the answer is 1.
  const std::string wider = std::string(
      "<DataMining><LogicalDataSpec>"
      "<MiningField name=\"age\" type=\"numerical\"/>"
      "<MiningField name=\"region\" type=\"categorical\"/>"
      "<MiningField name=\"income\" type=\"numerical\"/>"
      "<MiningField name=\"extra\" type=\"categorical\"/>"
      "</LogicalDataSpec></DataMining>");
  // Here age is categorical instead of numerical. One differing type is enough for the answer 0,
  // which is a real result and so comes with indicator 0.
  const std::string retyped = std::string(
      "<DataMining><LogicalDataSpec>"
      "<MiningField name=\"age\" type=\"categorical\"/>"
      "<MiningField name=\"region\" type=\"categorical\"/>"
      "<MiningField name=\"income\" type=\"numerical\"/>"
      "</LogicalDataSpec></DataMining>");
  call([&](OCIExtProcContext* context) {
    short ind = 7;
    EXPECT_EQ(1, value(compatibleData(context, spec, 0, session.newLob(false, wider), 0, &ind)));
    EXPECT_EQ(0, ind);
    EXPECT_EQ(0, value(compatibleData(context, spec, 0, session.newLob(false, retyped), 0, &ind)));
    EXPECT_EQ(0, ind);
    // A NULL mining data argument is NULL, not 0.
    compatibleData(context, spec, 0, nullptr, -1, &ind);
    // Only the indicator is looked at: with -1 the returned number has no meaning.
    EXPECT_EQ(-1, ind);
  });
  EXPECT_TRUE(session.raised.empty()) << session.raised[0].text;
}

// NULL arguments give NULL without reading anything; a position or name that
// does not exist and a text that does not parse raise their error.
TEST_F(OracleDataSpec, nullsAndRefusals) {
  OCILobLocator* spec = session.newLob(false, kSpecText);
  call([&](OCIExtProcContext* context) {
    short ind = 7;
    int length = 0;
    // The specification itself is present here; a NULL position alone makes the result NULL, and
    // the length must be set to 0 as well.
    getFieldName(context, spec, 0, nullptr, -1, &ind, &length);
    EXPECT_EQ(-1, ind);
    EXPECT_EQ(0, length);
    getFieldType(context, spec, 0, nullptr, 0, -1, &ind);
    EXPECT_EQ(-1, ind);
    getNOFields(context, nullptr, -1, &ind);
    EXPECT_EQ(-1, ind);
  });
  // Two of the three calls had a usable specification, so a count of 0 shows that the indicators
  // are tested before the large object is read.
  EXPECT_EQ(0, session.lobReads);
  EXPECT_TRUE(session.raised.empty());

  call([&](OCIExtProcContext* context) {
    short ind = 7;
    int length = 0;
    // The specification has three fields, so 4 is the first position past the end.
    OCINumber position = numberOf(4);
    getFieldName(context, spec, 0, &position, 0, &ind, &length);
    EXPECT_EQ(-1, ind);
    char missing[] = "nosuch";
    getFieldType(context, spec, 0, missing, 6, 0, &ind);
    EXPECT_EQ(-1, ind);
    // The elements are never closed, so the parse fails before there is anything to count.
    getNOFields(context, session.newLob(false, "<DataMining><LogicalDataSpec>"), 0, &ind);
    EXPECT_EQ(-1, ind);
  });
  // One error for each refusal: the position, the name and the text. A refused call both raises
  // its error and sets the indicator to -1; the NULL arguments above did only the latter.
  ASSERT_EQ(3u, session.raised.size());
  for (const qrxoci::Raised& r : session.raised) {
    // The error number is the same for all; the code of the actual cause stands at the start of
    // the text.
    EXPECT_EQ(29400, r.number);
    EXPECT_EQ(0u, r.text.find("ORA-")) << r.text;
  }
}

}  // namespace
