// The document value base and the mining data document.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXDMLogicalDataSpec.h"
#include "QRXDMMiningData.h"
#include "QRXDocumentTexts.h"
#include "document_test_support.h"

namespace {

using namespace qrxm;
using MiningData = Doc<QRXDMMiningData>;
using Spec = Doc<QRXDMLogicalDataSpec>;

class MiningDataTest : public ModelTest {};

// Three columns for three situations: A has an alias and a type, B has a type but no alias, and C
// has neither.
const char* const kTwoColumns =
    "<DataMining><MiningData tableName=\"T\"><Column name=\"A\" alias=\"X\" sqlType=\"DECIMAL\"/>"
    "<Column name=\"B\" sqlType=\"DATE\"/><Column name=\"C\"/></MiningData></DataMining>";

TEST_F(MiningDataTest, anEmptyTextIsTheEmptyDocumentWithoutParsing) {
  Spec s("");
  ASSERT_EQ(s.rc, 0);
  // The state is 1 while there is no current built text and 2 after a build. Adding a field sets
  // it back to 1, so the next build has to show the change.
  EXPECT_EQ(s->getState(), 1);
  int32_t count = -1;
  short null = 1;
  EXPECT_EQ(s->getNumFields(count, null), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(s.built(), "<DataMining/>");
  EXPECT_EQ(s->getState(), 2);
  // Built again: the same text; a change in between shows.
  EXPECT_EQ(s.built(), "<DataMining/>");
  ASSERT_EQ(s->addDataSpecFld(QRXString("f")), 0);
  EXPECT_EQ(s->getState(), 1);
  EXPECT_EQ(s.built(),
            "<DataMining><LogicalDataSpec><MiningField name=\"f\" type=\"categorical\"/>"
            "</LogicalDataSpec></DataMining>");
}

TEST_F(MiningDataTest, unknownContentOfTheRootWarnsAndParses) {
  Spec s("<DataMining foo=\"1\"><LogicalDataSpec><MiningField name=\"f\" type=\"numerical\"/>"
         "</LogicalDataSpec></DataMining>");
  int32_t count = 0;
  short null = 1;
  EXPECT_EQ(s->getNumFields(count, null), 0);
  EXPECT_EQ(count, 1);
  // The unknown attribute foo raises a message under a warning state while the call still returns
  // 0 and the field is read.
  EXPECT_TRUE(raised(s.doc, kMsgUnknownContent, {"DataMining"}, "01HM0"));
}

TEST_F(MiningDataTest, textsThatDoNotParseFailEveryOperationWithTheirMessage) {
  // The first text never closes MiningData. In the second the quote opened for the name has no
  // partner, which has a message of its own.
  const struct {
    const char* text;
    int32_t message;
  } cases[] = {
      {"<DataMining><MiningData tableName=\"T\"></DataMining>", kMsgNotWellFormed},
      {"<DataMining><MiningData tableName=\"a<b\" name=\"x></MiningData></DataMining>",
       kMsgOddQuotes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MiningData d(c.text);
    int32_t count = 0;
    short null = 0;
    EXPECT_EQ(d->getNumColumns(count, null), -2);
    EXPECT_TRUE(raised(d.doc, c.message, {}));
    // Setters fail in the same way as getters, so a text that did not parse cannot be changed into
    // a usable one by this call.
    EXPECT_EQ(d->setWhereClause(QRXString("x"), 0), -2);
    EXPECT_TRUE(raised(d.doc, c.message, {}));
    short rc = 0;
    // The text comes back even though rc is -2, so a caller must check rc before using it.
    const std::string text = str(d->buildXml(rc));
    EXPECT_EQ(rc, -2);
    if (c.message == kMsgOddQuotes) {  // escaped up to the unpaired quote
      EXPECT_EQ(text, "<DataMining><MiningData tableName=\"a&lt;b\" name=\"x></MiningData></DataMining>");
    }
  }
}

TEST_F(MiningDataTest, plainMarkupInsideAWhereClauseIsRead) {
  // The root element may be missing on input; the built text below puts DataMining around it. On
  // output < and & are escaped, while > stays as it is.
  MiningData d("<MiningData tableName=\"T\" whereClause=\"AGE < 30 & X > 1\"/>");
  QRXString clause;
  short null = 1;
  ASSERT_EQ(d->getWhereClause(clause, null), 0);
  EXPECT_EQ(null, 0);
  EXPECT_EQ(str(clause), "AGE < 30 & X > 1");
  EXPECT_EQ(d.built(),
            "<DataMining><MiningData tableName=\"T\" whereClause=\"AGE &lt; 30 &amp; X > 1\"/>"
            "</DataMining>");
  // A null clause removes the stored one, and reading it afterwards succeeds with the indicator
  // -1.
  ASSERT_EQ(d->setWhereClause(QRXString(), -1), 0);
  ASSERT_EQ(d->getWhereClause(clause, null), 0);
  EXPECT_EQ(null, -1);
}

TEST_F(MiningDataTest, repeatedNamesOrAliasesEmptyTheDocumentWithAMessage) {
  // The second text repeats a name, which a different alias does not excuse, and the third has a
  // column with an alias but no name.
  const char* const cases[] = {
      // The alias of B repeats the name of A.
      "<MiningData tableName=\"T\"><Column name=\"A\" alias=\"X\"/><Column name=\"B\" alias=\"A\"/></MiningData>",
      "<MiningData tableName=\"T\"><Column name=\"A\"/><Column name=\"A\" alias=\"Y\"/></MiningData>",
      "<MiningData tableName=\"T\"><Column alias=\"A\"/></MiningData>",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    MiningData d(text);
    int32_t count = -1;
    short null = 1;
    // The first operation reports the bad columns and the same call repeated succeeds. A text that
    // is not well-formed fails every time instead.
    EXPECT_EQ(d->getNumColumns(count, null), -2);
    EXPECT_TRUE(raised(d.doc, kMsgBadColumns, {}));
    // The document stays parsed, without columns.
    EXPECT_EQ(d->getNumColumns(count, null), 0);
    EXPECT_EQ(count, 0);
  }
}

TEST_F(MiningDataTest, columnsAreReadByIndexAndByName) {
  MiningData d(kTwoColumns);
  int32_t count = 0;
  short null = 1;
  ASSERT_EQ(d->getNumColumns(count, null), 0);
  EXPECT_EQ(count, 3);
  QRXString text;
  ASSERT_EQ(d->getColumnName(2, text, null), 0);
  EXPECT_EQ(str(text), "B");
  // Valid indexes run from 1 to 3, so these are the nearest ones outside.
  for (int32_t index : {0, 4}) {
    EXPECT_EQ(d->getColumnName(index, text, null), -2);
    EXPECT_TRUE(raised(d.doc, kMsgColumnIndex, {std::to_string(index), "3"}));
  }
  ASSERT_EQ(d->getFldAlias(QRXString("A"), text, null), 0);
  EXPECT_EQ(str(text), "X");
  ASSERT_EQ(d->getFldAlias(QRXString("B"), text, null), 0);
  EXPECT_EQ(str(text), "B");  // given its name at the parse
  // Columns are looked up by name only; X is the alias of A and so finds nothing.
  EXPECT_EQ(d->getFldAlias(QRXString("X"), text, null), -2);
  EXPECT_TRUE(raised(d.doc, kMsgNoSuchColumn, {"X"}));
}

TEST_F(MiningDataTest, anAliasMustNotBeANameOrAnotherAlias) {
  MiningData d(kTwoColumns);
  // The rows run in order on one document, so a refused alias must leave it unchanged for the next
  // row. Z2 is free, which leaves the unknown column Q as the only reason for the last refusal.
  const struct {
    const char* column;
    const char* alias;
    short rc;
  } cases[] = {
      {"B", "A", -2},  // a column's name
      {"B", "X", -2},  // another column's alias
      {"B", "B", -2},  // its own name: reset with a null alias instead
      {"B", "Z", 0},
      {"Q", "Z2", -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alias);
    EXPECT_EQ(d->setFldAlias(QRXString(c.column), QRXString(c.alias), 0), c.rc);
    if (std::string(c.column) == "Q") {
      EXPECT_TRUE(raised(d.doc, kMsgNoSuchColumn, {"Q"}));
    } else if (c.rc != 0) {
      EXPECT_TRUE(raised(d.doc, kMsgAliasTaken, {c.alias, c.column}));
    }
  }
  QRXString alias;
  short null = 1;
  // With a null alias the column falls back to its own name, so A replaces X.
  ASSERT_EQ(d->setFldAlias(QRXString("A"), QRXString(), -1), 0);
  ASSERT_EQ(d->getFldAlias(QRXString("A"), alias, null), 0);
  EXPECT_EQ(str(alias), "A");
}

TEST_F(MiningDataTest, theDerivedSpecificationTypesColumnsBySqlType) {
  MiningData d(kTwoColumns);
  QRXString spec;
  short null = 1;
  // Fields take the alias as their name, so A appears as X. DECIMAL makes a field numerical; DATE
  // and a missing type make it categorical.
  ASSERT_EQ(d->genDataSpec(spec, null), 0);
  EXPECT_EQ(null, 0);
  const std::string expected =
      "<LogicalDataSpec><MiningField name=\"X\" type=\"numerical\"/>"
      "<MiningField name=\"B\" type=\"categorical\"/><MiningField name=\"C\" type=\"categorical\"/>"
      "</LogicalDataSpec>";
  EXPECT_EQ(str(spec), expected);
  // The bare element is a logical data specification value.
  Spec s(str(spec));
  int32_t count = 0;
  ASSERT_EQ(s->getNumFields(count, null), 0);
  EXPECT_EQ(count, 3);

  MiningData empty("<MiningData tableName=\"T\"/>");
  // Without columns there is nothing to derive, and that is an error rather than an empty
  // specification.
  EXPECT_EQ(empty->genDataSpec(spec, null), -2);
  EXPECT_TRUE(raised(empty.doc, kMsgNoColumns, {}));
}

TEST_F(MiningDataTest, setColumnsReplacesTheColumnList) {
  MiningData d("");
  // Gives the empty document its MiningData element with the table S.T, which the column lists
  // below go into.
  ASSERT_EQ(d->defMiningData(QRXString("S.T")), 0);
  // All rows share one document, so the count after each shows that the old list was replaced and
  // not extended. In the row with two columns named A the first is not kept either: the count is
  // 0.
  const struct {
    const char* columns;
    short rc;
    int32_t count;
  } cases[] = {
      {"<Column name=\"A\"/><Column name=\"B\" alias=\"b\" sqlType=\"INTEGER\"/>", 0, 2},
      {"", 0, 0},
      {"<MiningData><Column name=\"A\"/></MiningData>", 0, 0},  // nested: skipped
      {"<Column name=\"A\"/><Column name=\"A\"/>", -2, 0},
      {"<Column name=\"A\"", -2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.columns);
    EXPECT_EQ(d->setColumns(QRXString(c.columns)), c.rc);
    if (c.rc != 0) {
      EXPECT_TRUE(raised(d.doc, kMsgBadColumns, {}));
    }
    int32_t count = -1;
    short null = 1;
    ASSERT_EQ(d->getNumColumns(count, null), 0);
    EXPECT_EQ(count, c.count);
  }
  // A failed call does not block the document: a good list is accepted afterwards, the table name
  // is still there, and A gets its own name as alias.
  ASSERT_EQ(d->setColumns(QRXString("<Column name=\"A\"/>")), 0);
  EXPECT_EQ(d.built(),
            "<DataMining><MiningData tableName=\"S.T\"><Column alias=\"A\" name=\"A\"/>"
            "</MiningData></DataMining>");
}

TEST_F(MiningDataTest, aBuildTaskIsReadAsItsTrainingData) {
  // The task holds two MiningData elements. The one that trainData names, t, with its single
  // column, is read; v and the settings are absent from the built text.
  MiningData d(
      "<DataMining><MiningTask trainData=\"t\"><MiningData name=\"t\" tableName=\"T\">"
      "<Column name=\"A\"/></MiningData><MiningData name=\"v\" tableName=\"V\"/>"
      "<MiningSettings/></MiningTask></DataMining>");
  int32_t count = 0;
  short null = 1;
  ASSERT_EQ(d->getNumColumns(count, null), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(d.built(),
            "<DataMining><MiningData name=\"t\" tableName=\"T\"><Column alias=\"A\" name=\"A\"/>"
            "</MiningData></DataMining>");
}

}  // namespace
