/*
 * Reads item constraints, field usage and field parameters from text streams and checks their
 * printed forms down to the blanks and line ends.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXBuffer.h"
#include "QRXDParameterRecords.h"
#include "test_results_support.h"

namespace {

using ParameterRecordTest = ResultTest;

TEST_F(ParameterRecordTest, itemConstraintsFromText) {
  QRXBuffer::clearAuxBuffer();
  {
    std::istringstream in("- 0\n");
    short status = 0;
    QRXDItemConstraints c(status, in);
    EXPECT_EQ(0, status);
    EXPECT_EQ(0, c.isIncluding());
    EXPECT_EQ(0, c.getNbOfAlternatives());
  }
  // The 2 after the plus counts the alternatives, and each conjunctions line gives the number of
  // equal lines that follow it. One blank after equal is the separator, so the second blank before
  // tea stays in the item.
  std::istringstream in("+ 2\nconjunctions 1\nequal bread and butter\nconjunctions 2\nequal milk\nequal  tea\n");
  short status = 0;
  QRXDItemConstraints c(status, in);
  EXPECT_EQ(0, status);
  ASSERT_EQ(2, c.getNbOfAlternatives());
  EXPECT_STREQ("bread and butter", (*c.getAlternative(0))[0]->item);
  EXPECT_STREQ(" tea", (*c.getAlternative(1))[1]->item);

  std::istringstream bad("* 1\n");
  QRXDItemConstraints refused(status, bad);
  EXPECT_EQ(-2, status);
  EXPECT_EQ(2002, lastNumber());
  EXPECT_EQ("*", lastArg1());
}

TEST_F(ParameterRecordTest, printedForms) {
  QRXArray<QRXString> items(QRXString(), 2);
  items.addAsLast("milk");
  items.addAsLast("bread");
  QRXDItemConstraints c(1, &items);
  std::ostringstream out;
  c.show(out);
  EXPECT_EQ("ItemConstraints: \n+ or\n    and\n      equal  milk\n    and\n      equal  bread\n", out.str());

  // Both records are read from this one stream in turn, so usage has to stop right after its 0
  // line or params would start at the wrong name.
  std::istringstream in("usage\n0\nfield params\n1\nwidth\n12\n");
  QRXDFieldUsage usage(in);
  EXPECT_EQ(0, usage.getFieldNames()->size());
  QRXDFieldParameters params(in);
  std::ostringstream p;
  params.show(p);
  EXPECT_EQ("     Field name: field params\n     Parameters: \n         Name:  width\n         Value: 12\n", p.str());
}

}  // namespace
