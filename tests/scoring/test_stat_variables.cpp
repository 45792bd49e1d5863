// Statistics variables: categorical fields moved last, members and their
// flat indexes and display names, the target figures of one pass, and the
// indicator values of a record.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXMatrix.h"
#include "QRXMatrixDataCursor.h"
#include "QRXMsg.h"
#include "QRXStatVariable.h"
#include "message_instance_test.h"

namespace {

// Builds small in-memory tables and runs a statistics variable list over them. The fixture turns
// columns and text rows into a cursor and converts names between strings and the array that the
// list reorders. Members reach a list either one by one, with computeOffsets called before any
// lookup by flat index, or through collectMembers, which reads a cursor. The flat indexes then
// decide where a record's indicator values land.
class StatVariableTest : public MessageInstanceTest {
 protected:
  // A source of those columns; values are texts (null for none).
  std::unique_ptr<QRXMatrixDataCursor> source(
      const std::vector<std::pair<const char*, QRX_FieldType>>& columns,
      const std::vector<std::vector<const char*>>& rows) {
    QRXArray<QRXString> names(QRXString(), 2);
    QRXArray<QRX_FieldType> types(QRX_FT_UNKNOWN, 2);
    for (const auto& c : columns) {
      names.addAsLast(c.first);
      types.addAsLast(c.second);
    }
    int32_t status = 0;
    QRXMatrix<char*> m(status, static_cast<int32_t>(rows.size()),
                       static_cast<int32_t>(columns.size()), nullptr, 0);
    // Matrix rows and columns count from 1, so both loop indexes are shifted by one. A null text
    // stays a null cell, which stands for a missing value.
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        m.setValue(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1),
                   rows[r][c] != nullptr ? qrxNewStr(rows[r][c]) : nullptr);
    // Starts at 1 so that the check for 0 proves the constructor set the status.
    short s = 1;
    std::unique_ptr<QRXMatrixDataCursor> cursor(
        new QRXMatrixDataCursor(s, "m", &names, &types, m, QRX_CT_PLAIN));
    EXPECT_EQ(0, s);
    cursor->allValuesAreValid(0);
    return cursor;
  }
  // The array holds pointers into the strings' own buffers, so the vector must outlive it and must
  // not be resized or changed while the names are in use.
  static QRXArray<char*> namesOf(std::vector<std::string>& texts) {
    QRXArray<char*> names(nullptr, 2);
    for (std::string& t : texts) names.addAsLast(&t[0]);
    return names;
  }
  static std::vector<std::string> listOf(const QRXArray<char*>& names) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < names.size(); ++i) out.push_back(names[i]);
    return out;
  }
};

std::string statVariableText(const std::unique_ptr<IString>& s) {
  return s != nullptr ? s->asQRXString().c_str() : "<none>";
}

}  // namespace

TEST_F(StatVariableTest, categoricalFieldsMoveLast) {
  std::unique_ptr<QRXMatrixDataCursor> in =
      source({{"target", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL}, {"age", QRX_FT_CONTINUOUS},
              {"size", QRX_FT_BINARY}, {"weight", QRX_FT_CONTINUOUS}},
             {{"1", "red", "3", "s", "4"}});
  std::vector<std::string> texts = {"target", "colour", "age", "size", "weight"};
  QRXArray<char*> names = namesOf(texts);
  QRXStatVariableList list;
  int32_t count = 0;
  list.moveCategoricalLast(*in, names, count, 1);
  // Numeric fields need not keep their order. The expected list is what two swaps give: size with
  // weight, then colour with weight. The binary field counts as categorical, hence 2.
  EXPECT_EQ((std::vector<std::string>{"target", "weight", "age", "colour", "size"}), listOf(names));
  EXPECT_EQ(2, count);
  // Already last, and none at all.
  list.moveCategoricalLast(*in, names, count, 1);
  EXPECT_EQ(2, count);
  std::vector<std::string> numeric = {"target", "age", "weight"};
  QRXArray<char*> plain = namesOf(numeric);
  list.moveCategoricalLast(*in, plain, count, 1);
  // The count is set by each call, not added to: it stays 2 on the repeated call above and drops
  // from 2 to 0 here.
  EXPECT_EQ(0, count);
  EXPECT_EQ(numeric, listOf(plain));
}

TEST_F(StatVariableTest, membersHaveFlatIndexesAndDisplayNames) {
  QRXStatVariableList list;
  EXPECT_EQ(0, list.addMember(IString("colour"), IString("red")));
  EXPECT_EQ(0, list.addMember(IString("colour"), IString("blue")));
  // Adding a known member again succeeds without storing it, so the total below is 2, not 3.
  EXPECT_EQ(0, list.addMember(IString("colour"), IString("red")));
  list.computeOffsets();
  EXPECT_EQ(2, list.getMemberTotal());
  int32_t index = 0;
  EXPECT_EQ("colour(red)", statVariableText(list.memberDisplayName(index)));
  EXPECT_EQ("colour(blue)", statVariableText(list.memberDisplayName(index)));
  // Each call moves the index on by one. Index 2 lies past red (0) and blue (1), so the
  // parentheses stay empty, yet the index still advances to 3.
  EXPECT_EQ("colour()", statVariableText(list.memberDisplayName(index)));
  EXPECT_EQ(3, index);
  // A negative index gives no name but is advanced too, from -1 to 0.
  index = -1;
  EXPECT_EQ(nullptr, list.memberDisplayName(index));
  EXPECT_EQ(0, index);

  list.addMember(IString("size"), IString("s"));
  // Offsets are computed again after the new variable: size starts behind colour's two members, so
  // its first member has flat index 2.
  list.computeOffsets();
  EXPECT_EQ(2, list.memberIndex(IString("size"), IString("s")));
  EXPECT_EQ(-1, list.memberIndex(IString("size"), IString("m")));
  EXPECT_EQ(-1, list.memberIndex(IString("shape"), IString("s")));
  index = 2;
  EXPECT_EQ("size(s)", statVariableText(list.memberDisplayName(index)));
  int32_t variable = 0;
  // The argument advances with each call: colour has 2 members, size has 1, and -1 marks the end.
  EXPECT_EQ(2, list.memberCountAt(variable));
  EXPECT_EQ(1, list.memberCountAt(variable));
  EXPECT_EQ(-1, list.memberCountAt(variable));
  ASSERT_NE(nullptr, list.memberText(1));
  EXPECT_EQ("blue", std::string(list.memberText(1)->asQRXString().c_str()));
  EXPECT_EQ(nullptr, list.memberText(5));

  // At most 32 members.
  QRXStatVariable many(IString("v"));
  for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(0, many.addMember(IString(std::to_string(i).c_str())));
  EXPECT_EQ(-2, many.addMember(IString("32")));
  // A full variable still finds a member it holds; only a new one is refused, and the count stays
  // at 32.
  EXPECT_EQ(0, many.findOrAddMember(IString("31")));
  EXPECT_EQ(32, many.getMemberCount());
}

TEST_F(StatVariableTest, onePassCollectsMembersAndTargetFigures) {
  const struct {
    std::vector<const char*> targets;
    double twoValued;
    double extremes;
  } cases[] = {
      {{"1", "2", "1.5", "1"}, 1.0, 1.0},
      {{"1", "2", "3", "1"}, 0.0, 1.0},
      {{"0", "0", "1", "1"}, 1.0, 1.0},
      {{"0", "5", "5", "5", "5", "5", "5", "5", "5", "9"}, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<const char*>> rows;
    const char* colours[] = {"red", "blue", nullptr, "red"};
    // Colours repeat every four rows, and the null one adds no member, so every case ends with a
    // total of 2.
    for (size_t i = 0; i < c.targets.size(); ++i) rows.push_back({c.targets[i], colours[i % 4], "2"});
    std::unique_ptr<QRXMatrixDataCursor> in =
        source({{"y", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL}, {"x", QRX_FT_CONTINUOUS}},
               rows);
    std::vector<std::string> texts = {"y", "colour", "x"};
    QRXArray<char*> names = namesOf(texts);
    QRXStatVariableList list;
    int32_t count = 0;
    ASSERT_EQ(0, list.collectMembers(*in, names, count, 1)) << QRXMsg::getLastMessage().c_str();
    EXPECT_EQ(1, count);
    EXPECT_EQ((std::vector<std::string>{"y", "x", "colour"}), listOf(names));
    EXPECT_EQ(2, list.getMemberTotal());
    EXPECT_EQ(c.twoValued, list.getTwoValuedFlag()) << c.targets.size();
    EXPECT_EQ(c.extremes, list.getExtremesFlag()) << c.targets.size();
  }
  // Mean 0.5 and deviation 0.5 for 0, 0, 1, 1; a constant target fails.
  std::unique_ptr<QRXMatrixDataCursor> in =
      source({{"y", QRX_FT_CONTINUOUS}}, {{"0"}, {"0"}, {"1"}, {"1"}});
  std::vector<std::string> texts = {"y"};
  QRXArray<char*> names = namesOf(texts);
  QRXStatVariableList list;
  int32_t count = 0;
  ASSERT_EQ(0, list.collectMembers(*in, names, count, 1));
  EXPECT_DOUBLE_EQ(0.5, list.getTargetMean());
  // The squared distances sum to 4 * 0.25 = 1 and are divided by the 4 records, giving the root of
  // 0.25. Dividing by 3 would give about 0.577.
  EXPECT_DOUBLE_EQ(0.5, list.getTargetStdDev());
  std::unique_ptr<QRXMatrixDataCursor> constant = source({{"y", QRX_FT_CONTINUOUS}}, {{"3"}, {"3"}});
  EXPECT_EQ(-2, list.collectMembers(*constant, names, count, 1));
  EXPECT_EQ(7280, QRXMsg::getLastMessageNumber());
  std::unique_ptr<QRXMatrixDataCursor> few =
      source({{"y", QRX_FT_CONTINUOUS}, {"x", QRX_FT_CONTINUOUS}}, {{"3", "1"}});
  std::vector<std::string> two = {"y", "x"};
  QRXArray<char*> twoNames = namesOf(two);
  EXPECT_EQ(-2, list.collectMembers(*few, twoNames, count, 1));
  // One record for two fields has its own message number, distinct from the 7280 of a constant
  // target, although a single target value does not vary either.
  EXPECT_EQ(7279, QRXMsg::getLastMessageNumber());
}

TEST_F(StatVariableTest, indicatorsMarkTheRecordsMembers) {
  QRXStatVariableList list;
  list.addMember(IString("colour"), IString("red"));
  list.addMember(IString("colour"), IString("blue"));
  list.addMember(IString("size"), IString("s"));
  list.computeOffsets();
  std::unique_ptr<QRXMatrixDataCursor> in =
      source({{"x", QRX_FT_CONTINUOUS}, {"colour", QRX_FT_CATEGORICAL}, {"size", QRX_FT_CATEGORICAL}},
             {{"1", "blue", "s"}, {"2", nullptr, "m"}});
  // The fields are looked up once, before the cursor opens, and the same pointers serve both
  // records.
  QRXArray<QRXField*> fields(nullptr, 3);
  for (const char* name : {"x", "colour", "size"}) {
    QRXField* f = nullptr;
    ASSERT_EQ(1, in->getField(name, f));
    fields.addAsLast(f);
  }
  ASSERT_EQ(0, in->open());
  // The filler 9 shows which places are written: the first, belonging to the numeric x, must keep
  // it.
  double values[4] = {9, 9, 9, 9};
  ASSERT_EQ(1, in->getNextRecord());
  list.setIndicators(fields, 1, values, 1);
  // Blue has flat index 1 and s has 2; behind the one numeric place they land at values[2] and
  // values[3].
  EXPECT_EQ((std::vector<double>{9, 0, 1, 1}), std::vector<double>(values, values + 4));
  ASSERT_EQ(1, in->getNextRecord());
  list.setIndicators(fields, 1, values, 1);
  // A missing colour and the unknown size m both give zeros. The array still held the first
  // record's ones, so this also shows that old indicators are cleared.
  EXPECT_EQ((std::vector<double>{9, 0, 0, 0}), std::vector<double>(values, values + 4));
  in->close();
}
