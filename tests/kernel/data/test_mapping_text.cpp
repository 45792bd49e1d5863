// The keyword texts of value mappings, name mappings and discretisations
// over flat-file tables.
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDDiscretization.h"
#include "QRXDNameMapping.h"
#include "QRXDValueMapping.h"
#include "QRXMappingText.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "test_flat_file_support.h"

namespace {

// Builds mappings and discretisations from keyword text and checks both the results and the
// refusals. Each text has two parts: table() describes a fixed-width data file, and a tail then
// names the columns that play each role. A reader returns the finished object with status 0, or
// null with status -2 and a report. Value mappings must still be initialised before they are
// evaluated, and an accepted discretisation can be found by its table name afterwards.
class MappingTextTest : public FlatFileTest {
 protected:
  // A table "name" with the categorical columns A (1-3) and B (5-7) and
  // the numeric column V (9-12).
  std::string table(const std::string& name, const std::string& rows) {
    const std::string data = put(name + ".dat", rows);
    // Column positions start at 1 and include both ends. In the row "x   1   10" the x is in
    // column 1, the 1 in column 5 and the 10 in columns 9 and 10. The text ends with a newline so
    // that the tail can follow directly.
    return name + "\ndatatype ORVEXFILE\ndatafiles 1\n" + data +
           "\nrecllen 12\ndatafields 3\nA\ncat single 1 1 3\nB\ncat single 1 5 7\n"
           "V\nnum single 1 9 12\ncomputed-fields 0\nrecord-filter-disjunctions 0\n";
  }
};

TEST_F(MappingTextTest, valueMappingTextBuildsAWorkingMapping) {
  std::istringstream in(table("vmp", "x   1   10\ny   2   20\nx   2   30\n") +
                        "argument-fields 2\nA\nB\nvalue-field\nV\n");
  // Starts at a value other than 0, so the check below proves that the reader set it.
  short status = 1;
  std::unique_ptr<QRXDValueMapping> mapping(qrxReadValueMapping(status, in));
  ASSERT_EQ(0, status);
  ASSERT_NE(nullptr, mapping);
  EXPECT_STREQ("vmp", mapping->getName());
  ASSERT_EQ(0, mapping->initialize("m"));

  QRXCategoricalField a("a", 3, QRX_FT_CATEGORICAL);
  QRXCategoricalField b("b", 3, QRX_FT_CATEGORICAL);
  // The array holds the addresses of a and b, so the loop only changes their values and passes the
  // same array each time.
  QRXField* args[] = {&a, &b};
  struct Case {
    const char* a;
    const char* b;
    int32_t found;
    // The pair y,1 consists of two known values that share no row, while z is not in the table at
    // all; both must answer "no entry".
    double value;
  } cases[] = {{"x", "1", 1, 10}, {"y", "2", 1, 20}, {"x", "2", 1, 30}, {"y", "1", 0, 0},
               {"z", "1", 0, 0}};
  for (const Case& c : cases) {
    a.setValue(c.a);
    b.setValue(c.b);
    double value = -1;
    const int32_t index = mapping->evalCurrentRecord(2, args, value);
    EXPECT_EQ(c.found, index >= 0 ? 1 : 0) << c.a << c.b;
    if (c.found) {
      EXPECT_EQ(c.value, value) << c.a << c.b;
    } else {
      EXPECT_EQ(QRX_VMP_NO_ENTRY, index) << c.a << c.b;
    }
  }
}

TEST_F(MappingTextTest, namedColumnsThatAreNotThere) {
  struct Case {
    const char* tail;
    const char* report;
    // Null where the failure is a wrong keyword, since no column is then to blame and the argument
    // check is skipped.
    const char* field;
  } cases[] = {
      {"argument-fields 1\nC\nvalue-field\nV\n", "E 2009", "C"},
      {"argument-fields 1\nA\nvalue-field\nW\n", "E 2009", "W"},
      {"argument-fields 1\nA\nvalued-field\nV\n", "E 2001", nullptr},
  };
  for (const Case& c : cases) {
    QRXBuffer::clearAuxBuffer();
    std::istringstream in(table("vmp", "x   1   10\n") + c.tail);
    short status = 0;
    EXPECT_EQ(nullptr, qrxReadValueMapping(status, in)) << c.tail;
    EXPECT_EQ(-2, status) << c.tail;
    // Only the last report is compared, so earlier ones would not fail the case.
    EXPECT_EQ(c.report, raised().back()) << c.tail;
    if (c.field != nullptr) {
      EXPECT_EQ("vmp", lastArg(1));
      EXPECT_EQ(c.field, lastArg(2));
    }
  }
}

TEST_F(MappingTextTest, nameMappingText) {
  std::istringstream in(table("names", "r   red 1\n") +
                        "argument-field\nA\ndescription-field\nB\n");
  short status = 0;
  std::unique_ptr<QRXDNameMapping> mapping(qrxReadNameMapping(status, in));
  ASSERT_EQ(0, status);
  ASSERT_NE(nullptr, mapping);
  QRXDataInput* input = nullptr;
  QRXField* argument = nullptr;
  QRXCategoricalField* description = nullptr;
  mapping->get(input, argument, description);
  EXPECT_STREQ("A", argument->getName());
  EXPECT_STREQ("B", description->getName());

  struct Case {
    const char* tail;
    // The two refusals differ: Q does not exist, whereas V exists but is numeric and cannot serve
    // as a description. A missing argument column gives E 2010 here, not the E 2009 of value
    // mappings.
    const char* report;
  } cases[] = {
      {"argument-field\nQ\ndescription-field\nB\n", "E 2010"},
      {"argument-field\nA\ndescription-field\nV\n", "E 2032"},
  };
  for (const Case& c : cases) {
    QRXBuffer::clearAuxBuffer();
    std::istringstream bad(table("names", "r   red 1\n") + c.tail);
    EXPECT_EQ(nullptr, qrxReadNameMapping(status, bad));
    EXPECT_EQ(-2, status);
    EXPECT_EQ(c.report, raised().back());
  }
}

TEST_F(MappingTextTest, discretizationTextRegistersOnce) {
  const std::string tail = "boundary-field\nV\ninterval-flag-field\nA\nvalue-field\nB\n";
  std::istringstream in(table("disc-h15", "[   lo  10\n") + tail);
  short status = 1;
  // A plain pointer, because the registry holds the object; the test must not delete it.
  const QRXDDiscretization* d = qrxReadDiscretization(status, in);
  ASSERT_EQ(0, status);
  EXPECT_EQ(d, QRXDDiscretization::get("disc-h15"));

  QRXBuffer::clearAuxBuffer();
  // The same text is read again, so the taken name is the only thing that can be refused.
  std::istringstream again(table("disc-h15", "[   lo  10\n") + tail);
  EXPECT_EQ(nullptr, qrxReadDiscretization(status, again));
  EXPECT_EQ(-2, status);
  EXPECT_EQ("E 2013", raised().back());

  QRXBuffer::clearAuxBuffer();
  // A is categorical and cannot be a boundary. The table has a new name, which keeps the duplicate
  // check from answering first.
  std::istringstream notNumeric(table("disc-h15b", "[   lo  10\n") +
                                "boundary-field\nA\ninterval-flag-field\nA\nvalue-field\nB\n");
  EXPECT_EQ(nullptr, qrxReadDiscretization(status, notNumeric));
  EXPECT_EQ("E 2163", raised().back());
  // A refused text must leave no half-built entry behind under its name.
  EXPECT_EQ(nullptr, QRXDDiscretization::get("disc-h15b"));
}

}  // namespace
