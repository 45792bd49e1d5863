// The DataMining element framework through the mining-data elements: the
// id table, stored texts, keys, placeholders, reading,
// writing, validation, copies and reset.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "test_dm_support.h"

using namespace qrxgDataMining;
using namespace dmtest;

namespace {

// The tests share no data of their own; each one builds its elements anew.
class MiningDataTest : public DataMiningTest {};

// The table maps ids to tags and back. Id 0 has a text of its own but is also the answer for an
// unknown tag, so the lookup by tag uses 0 to say that nothing was found.
TEST_F(MiningDataTest, idTableAnswersTagsAndIds) {
  EXPECT_STREQ(QRXGDataMining::getElemTypeWithID(0).c_str(), "XML_element");
  EXPECT_STREQ(QRXGDataMining::getElemTypeWithID(1).c_str(), "DataMining");
  EXPECT_STREQ(QRXGDataMining::getElemTypeWithID(13).c_str(), "Matrix");
  EXPECT_STREQ(QRXGDataMining::getElemTypeWithID(31).c_str(), "TestTask");
  // 31 is the last id; the one behind it gives an empty text.
  EXPECT_STREQ(QRXGDataMining::getElemTypeWithID(32).c_str(), "");
  EXPECT_EQ(QRXGDataMining::getElemIDForType(QRXString("DataMining")), 1u);
  // Tags are compared with regard to case.
  EXPECT_EQ(QRXGDataMining::getElemIDForType(QRXString("datamining")), 0u);
  EXPECT_EQ(QRXGDataMining::getElemIDForType(QRXString("FieldUsageEntry")), 25u);
  // Every id names its own class's tag, through any element's virtuals too.
  QRXGColumn column;
  for (uint32_t id = 1; id <= 31; ++id)
    EXPECT_EQ(column.getElementIDForType(column.getElementTypeWithID(id)), id) << id;
  EXPECT_EQ(QRXGColumn::getID(), 2u);
  EXPECT_EQ(QRXGMiningData::getID(), 3u);
  EXPECT_EQ(QRXGFieldUsageEntry::getID(), 25u);
  // The class name and the tag may differ: QRXGRealMatrix stands for the tag Matrix.
  EXPECT_STREQ(QRXGRealMatrix().getElementType().c_str(), "Matrix");
}

// Setters and getters work on the plain text, and escaping belongs to writing alone. Were it done
// in the setter as well, an ampersand would be escaped twice and would not read back as it was
// set.
TEST_F(MiningDataTest, textsAreStoredRawAndEscapedOnceWhenWritten) {
  QRXGMiningData data;
  data.setTableName(QRXString("T"));
  data.setName(QRXString("a<b&c"));
  short rc = 0;
  EXPECT_STREQ(data.getName(rc).c_str(), "a<b&c");
  // Attributes come out in a fixed order, name before tableName, although they were set the other
  // way round.
  EXPECT_EQ(written(data), "<MiningData name=\"a&lt;b&amp;c\" tableName=\"T\"/>");
  // An entity-like text is a text like any other: it reads back unchanged.
  data.setName(QRXString("x&amp;y"));
  EXPECT_STREQ(data.getName(rc).c_str(), "x&amp;y");
  data.setWhereClause(QRXString("A = \"q\" AND B > 'r'"));
  const std::string text = written(data);
  // The ampersand of the entity-like name is escaped like any other, and reading undoes exactly
  // that one step. Double quotes are escaped since they enclose the value; the single quotes and
  // the greater-than sign stay as they are.
  EXPECT_EQ(text,
            "<MiningData name=\"x&amp;amp;y\" tableName=\"T\" "
            "whereClause=\"A = &quot;q&quot; AND B > 'r'\"/>");
  QRXGMiningData back;
  ASSERT_EQ(back.parseString(QRXString(text.c_str())), 0);
  EXPECT_STREQ(back.getName(rc).c_str(), "x&amp;y");
  EXPECT_STREQ(back.getWhereClause(rc).c_str(), "A = \"q\" AND B > 'r'");
  EXPECT_EQ(written(back), text);
  EXPECT_EQ(rc, 0);
}

// The valid values run from 0 for CHAR to 13 for DECIMAL. The spellings with underscore and with
// blank are two types of their own, 2 and 3, so neither may be folded into the other.
TEST_F(MiningDataTest, sqlTypeTakesTheFourteenWordsExactly) {
  struct Case {
    const char* word;
    short status;
    uint32_t value;
  };
  const Case cases[] = {
      {"CHAR", 0, 0},        {"LONG_VARCHAR", 0, 2}, {"LONG VARCHAR", 0, 3}, {"DECIMAL", 0, 13},
      {"long varchar", -2, 0}, {"Char", -2, 0},      {"", -2, 0},
  };
  for (const Case& c : cases) {
    QRXGColumn column;
    EXPECT_EQ(column.setSqlType(QRXString(c.word)), c.status) << c.word;
    short rc = 0;
    // A refused word leaves the value at 0, which is also the number of CHAR. Only containsSqlType
    // on the next line tells the two apart.
    EXPECT_EQ(static_cast<uint32_t>(column.getSqlType(rc)), c.value) << c.word;
    EXPECT_EQ(column.containsSqlType(), c.status == 0 ? 1 : 0) << c.word;
    if (c.status == 0) {
      EXPECT_STREQ(column.getSqlTypeString(rc).c_str(), c.word);
    }
  }
  QRXGColumn column;
  // 14 and -1 lie just outside the range on either side, and neither leaves a type behind.
  EXPECT_EQ(column.setSqlType(14), -2);
  EXPECT_EQ(column.setSqlType(-1), -2);
  EXPECT_EQ(column.containsSqlType(), 0);
  short rc = 0;
  EXPECT_STREQ(column.getSqlTypeString(rc).c_str(), "");
  EXPECT_EQ(rc, -2);
  column.setAlias(QRXString("A"));
  column.setName(QRXString("N"));
  EXPECT_EQ(column.setSqlType(QRXString("LONG VARCHAR")), 0);
  EXPECT_EQ(written(column), "<Column alias=\"A\" name=\"N\" sqlType=\"LONG VARCHAR\"/>");
  // The reference takes 99 without a check; writing then falls back to CHAR, so the output still
  // holds a known word.
  column.openSqlType() = QRXGColumn::SqlTypeValue(99);
  EXPECT_EQ(written(column), "<Column alias=\"A\" name=\"N\" sqlType=\"CHAR\"/>");
}

// A verdict changes in two ways: a setter clears the stored result and leaves it to the next
// check, whereas resetting a required attribute stores the failure right away.
TEST_F(MiningDataTest, validationOfColumnsAndMiningData) {
  QRXGColumn aliasOnly;
  aliasOnly.setAlias(QRXString("A"));
  EXPECT_EQ(aliasOnly.compliesToDTD(), 0);
  EXPECT_EQ(verdict(aliasOnly), fails(3, 2));

  QRXGColumn column;
  column.setAlias(QRXString("A"));
  column.setName(QRXString("N"));
  EXPECT_EQ(verdict(column), passes());
  // Resetting a required attribute of a checked, valid Column fails it at once.
  column.resetName();
  // The mark is still 1 here because the reset has put a failing result in place of the passing
  // one; there is nothing left to check again.
  EXPECT_EQ(column.getFlags().complianceChecked(), 1);
  EXPECT_EQ(verdict(column), fails(3, 2));
  column.setName(QRXString("N"));
  EXPECT_EQ(column.getFlags().complianceChecked(), 0);
  EXPECT_EQ(verdict(column), passes());

  QRXGMiningData data;
  EXPECT_EQ(verdict(data), fails(3, 3));
  data.setTableName(QRXString("T"));
  EXPECT_EQ(verdict(data), passes());
  EXPECT_EQ(written(data), "<MiningData tableName=\"T\"/>");
  data.addColumn(column);
  data.addColumn();
  data.openColumns()[1].setName(QRXString("M"));
  // The second Column has a name but no alias. The verdict of the parent carries the id of the
  // Column, 2, not its own id 3, so the failing element can be found.
  EXPECT_EQ(verdict(data), fails(3, 2));
  data.openColumns()[1].setAlias(QRXString("B"));
  // The setter was called on the child, yet the mark of the parent is cleared too. Without that,
  // the parent would keep answering with the failure of the Column.
  EXPECT_EQ(data.getFlags().complianceChecked(), 0);
  EXPECT_EQ(verdict(data), passes());
  // A second Column with the same alias: nothing in the element refuses it.
  data.addColumn(column);
  EXPECT_EQ(verdict(data), passes());
}

// Just the direct Column children of MiningData are taken. The one inside another Column and the
// one inside an unknown element are dropped without an error, which leaves two.
TEST_F(MiningDataTest, readingSkipsNestedColumnsAndMarksUnknownAttributes) {
  QRXGDataMining root;
  ASSERT_EQ(root.parseString(QRXString(
                "<DataMining><MiningData tableName=\"S.T\" color=\"red\">"
                "<Column alias=\"A\" name=\"a\" sqlType=\"INTEGER\"><Column alias=\"X\" name=\"x\"/></Column>"
                "<Other><Column alias=\"Y\" name=\"y\"/></Other>"
                "<Column alias=\"B\" name=\"b\" sqlType=\"integer\"/>"
                "</MiningData></DataMining>")),
            0);
  short rc = 0;
  const QRXGMiningData& data = root.getMiningData(rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(data.getNbOfColumns(), 2u);
  EXPECT_STREQ(data.getColumn(0, rc).getAlias(rc).c_str(), "A");
  // INTEGER has the value 8, and the lower-case word of the second Column has to give the same.
  // The setter would refuse that word with -2.
  EXPECT_EQ(static_cast<uint32_t>(data.getColumn(0, rc).getSqlType(rc)), 8u);
  EXPECT_STREQ(data.getColumn(1, rc).getAlias(rc).c_str(), "B");
  // Type words are read without regard to case.
  EXPECT_EQ(static_cast<uint32_t>(data.getColumn(1, rc).getSqlType(rc)), 8u);
  EXPECT_EQ(rc, 0);
  // The unknown attribute is visible until the first check.
  EXPECT_EQ(data.getFlags().getFirstElemIDWithUnknownContent(), 3u);
  EXPECT_EQ(verdict(root), passes());
  // What was skipped on reading is not kept: the colour attribute and the nested Columns are gone,
  // and the type word is written in its standard form.
  EXPECT_EQ(written(root),
            "<DataMining><MiningData tableName=\"S.T\">"
            "<Column alias=\"A\" name=\"a\" sqlType=\"INTEGER\"/><Column alias=\"B\" name=\"b\" sqlType=\"INTEGER\"/>"
            "</MiningData></DataMining>");
}

// This element is in no tracked tree, so the lookup by alias misses even though a Column with that
// alias is there. A miss hands out one shared placeholder, so a caller must look at rc before
// using the result.
TEST_F(MiningDataTest, placeholdersAnswerMissesWithoutTracking) {
  QRXGMiningData data;
  data.setTableName(QRXString("T"));
  data.addColumn();
  data.openColumns()[0].setAlias(QRXString("A"));
  short rc = 0;
  const QRXGColumn& first = data.getColumnWithKey(QRXString("A"), rc);
  EXPECT_EQ(rc, -2);
  rc = 0;
  const QRXGColumn& second = data.getColumnWithKey(QRXString("A"), rc);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(&first, &second);
  EXPECT_NE(&first, &data.getColumns()[0]);
  // A miss lowers rc only when it is -1 or more.
  rc = -5;
  // The value -5 is lower than the -2 of a miss and is kept, so the worst status of a chain of
  // calls survives.
  data.getColumn(7, rc);
  EXPECT_EQ(rc, -5);
  rc = -1;
  EXPECT_EQ(&data.getColumn(7, rc), &first);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(data.removeColumnWithKey(QRXString("A")), -2);
  EXPECT_EQ(data.getNbOfColumns(), 1u);
}

// Lookup and removal differ in reach: any Column of the tree may be found through a holder that
// has Columns, but a holder removes none but its own.
TEST_F(MiningDataTest, keysAreFoundTreeWideWhileTracking) {
  QRXGDataMining root;
  track(root);
  QRXGMiningTask& task = [&]() -> QRXGMiningTask& {
    root.addMiningTask();
    return root.openMiningTasks()[0];
  }();
  // All three elements are added before references to them are taken, so the references do not
  // depend on what the array does when it grows.
  task.addMiningData();
  task.addMiningData();
  task.addMiningData();
  QRXGMiningData& train = task.openMiningData()[0];
  QRXGMiningData& valid = task.openMiningData()[1];
  QRXGMiningData& empty = task.openMiningData()[2];
  train.addColumn();
  train.openColumns()[0].setAlias(QRXString("A"));
  valid.addColumn();
  valid.openColumns()[0].setAlias(QRXString("B"));
  valid.addColumn();
  valid.openColumns()[1].setAlias(QRXString("A"));
  short rc = 0;
  // The Column registered first, wherever it lies.
  EXPECT_EQ(&valid.getColumnWithKey(QRXString("A"), rc), &train.getColumns()[0]);
  EXPECT_EQ(&train.getColumnWithKey(QRXString("B"), rc), &valid.getColumns()[0]);
  EXPECT_EQ(rc, 0);
  // A holder without Columns misses even though the tree knows the key.
  empty.getColumnWithKey(QRXString("A"), rc);
  EXPECT_EQ(rc, -2);
  // Only a hit among the holder's own Columns is removed.
  EXPECT_EQ(valid.removeColumnWithKey(QRXString("A")), -2);
  EXPECT_EQ(valid.getNbOfColumns(), 2u);
  EXPECT_EQ(train.removeColumnWithKey(QRXString("A")), 0);
  EXPECT_EQ(train.getNbOfColumns(), 0u);
  rc = 0;
  // With the first Column gone, the next one registered under A takes its place.
  EXPECT_EQ(&valid.getColumnWithKey(QRXString("A"), rc), &valid.getColumns()[1]);
  // A changed key leaves the old text and takes the new.
  valid.openColumns()[1].setAlias(QRXString("C"));
  // No Column is left under A: one was removed and the other has just been renamed.
  valid.getColumnWithKey(QRXString("A"), rc);
  EXPECT_EQ(rc, -2);
  rc = 0;
  EXPECT_EQ(&valid.getColumnWithKey(QRXString("C"), rc), &valid.getColumns()[1]);
  EXPECT_EQ(rc, 0);
  // Keys are registered raw.
  valid.openColumns()[0].setAlias(QRXString("a&b"));
  EXPECT_EQ(&valid.getColumnWithKey(QRXString("a&b"), rc), &valid.getColumns()[0]);
  EXPECT_EQ(rc, 0);
}

TEST_F(MiningDataTest, copiesStandAloneAndChildrenFollowTheirCopy) {
  QRXGDataMining root;
  track(root);
  QRXGMiningData& data = root.openMiningData();
  data.setTableName(QRXString("T"));
  data.addColumn();
  QRXGColumn& column = data.openColumns()[0];
  column.setAlias(QRXString("A"));
  column.setName(QRXString("a"));

  // A copy stands on its own (the generated contract, as in qrxgPMML): it
  // is in no slot of the source's parent, so it joins no tree.
  QRXGColumn copy(column);
  EXPECT_EQ(copy.hasParentElement(), 0);
  short rc = 0;
  EXPECT_STREQ(copy.getAlias(rc).c_str(), "A");
  EXPECT_EQ(written(copy), written(column));

  QRXGDataMining other(root);
  EXPECT_EQ(written(other), written(root));
  const QRXGMiningData& otherData = other.getMiningData(rc);
  ASSERT_EQ(otherData.getNbOfColumns(), 1u);
  // The children of a copy must point to their new parent; a pointer into the source would dangle
  // once the source is gone.
  EXPECT_EQ(otherData.getColumns()[0].getParentElement(), &otherData);
  EXPECT_NE(&otherData.getColumns()[0], &column);

  // Assignment replaces everything; the source's tree is left as it was.
  QRXGMiningData assigned;
  // The target starts with a clause and a Column that the source lacks, so equal output shows that
  // old content is replaced, not merged.
  assigned.setWhereClause(QRXString("W"));
  assigned.addColumn();
  assigned = data;
  EXPECT_EQ(written(assigned), written(data));
  EXPECT_EQ(assigned.getColumns()[0].getParentElement(), &assigned);
  const QRXGMiningData& same = assigned;
  // This assigns the element to itself through another name. An assignment that cleared its target
  // first would lose the content here.
  assigned = same;
  EXPECT_EQ(written(assigned), written(data));
}

TEST_F(MiningDataTest, resetLeavesANewElement) {
  QRXGDataMining root;
  track(root);
  QRXGMiningData& data = root.openMiningData();
  data.setName(QRXString("D"));
  data.setTableName(QRXString("T"));
  data.addColumn();
  data.openColumns()[0].setAlias(QRXString("A"));
  EXPECT_EQ(data.reset(), 0);
  // The not-default bit is masked out, so the comparison does not depend on how the reset leaves
  // it.
  EXPECT_EQ(data.getFlags().getWord() & ~QRXXMLFlagMgr::cvNotDefaultBit, 3u);
  EXPECT_EQ(data.containsName(), 0);
  EXPECT_EQ(data.getNbOfColumns(), 0u);
  EXPECT_EQ(written(data), "<MiningData/>");
  // The name is no longer registered: a task referring to it dangles.
  root.addMiningTask();
  root.openMiningTasks()[0].setTrainData(QRXString("D"));
  EXPECT_EQ(root.hasDanglingReferences(), 1);
  // The element is still part of the tracked tree after the reset, so setting the name registers
  // it again and the task finds it.
  data.setName(QRXString("D"));
  EXPECT_EQ(root.hasDanglingReferences(), 0);
}

TEST_F(MiningDataTest, hiddenElementsAreNeitherReadNorWritten) {
  QRXGDataMining root;
  // Everything is hidden first and then ids 1 and 3, DataMining and MiningData, are opened again.
  // Column, id 2, stays hidden. This has to happen before parsing, since hidden elements are
  // skipped there.
  root.hideAll();
  root.activateElement(1);
  root.activateElement(3);
  ASSERT_EQ(root.parseString(QRXString(
                "<DataMining><MiningData tableName=\"T\"><Column alias=\"A\" name=\"a\"/></MiningData>"
                "</DataMining>")),
            0);
  short rc = 0;
  EXPECT_EQ(root.getMiningData(rc).getNbOfColumns(), 0u);
  // Code can still add a hidden Column. This one has neither alias nor name and would otherwise
  // fail the check below.
  root.openMiningData().addColumn();
  EXPECT_EQ(written(root), "<DataMining><MiningData tableName=\"T\"/></DataMining>");
  // A hidden, untouched element counts as valid.
  EXPECT_EQ(verdict(root), passes());
}

}  // namespace
