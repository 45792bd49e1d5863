// The calling convention through the mining-data functions: bounds of
// VARCHAR and document results, the indicator pairs of documents, the rules
// for NULL inputs, reporting, and each function's own cases.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXModelingFrame.h"
#include "modeling_test_support.h"

namespace {

std::string frameMiningData(const std::string& columns, const std::string& attributes = "") {
  return "<DataMining><MiningData tableName=\"t\"" + attributes + ">" + columns +
         "</MiningData></DataMining>";
}

const std::string kFrameTwoColumns =
    frameMiningData("<Column name=\"age\" sqlType=\"INTEGER\"/><Column name=\"city\" "
                    "sqlType=\"VARCHAR\" alias=\"town\"/>");

class ModelingFrameTest : public ModelingTest {};

}  // namespace

TEST_F(ModelingFrameTest, varcharResultsAreRefusedAtTheirBound) {
  struct Case {
    const char* symbol;
    std::string document;
    size_t length;
    bool refused;
    const char* bound;
  };
  const std::string n127(127, 'n'), n128(128, 'n'), w32671(32671, 'w'), w32672(32672, 'w');
  const std::vector<Case> cases = {
      {"udf_getColumnName", frameMiningData("<Column name=\"" + n127 + "\"/>"), 127, false, "128"},
      {"udf_getColumnName", frameMiningData("<Column name=\"" + n128 + "\"/>"), 128, true, "128"},
      {"udf_getWhereClause", frameMiningData("", " whereClause=\"" + w32671 + "\""), 32671, false,
       "32672"},
      {"udf_getWhereClause", frameMiningData("", " whereClause=\"" + w32672 + "\""), 32672, true,
       "32672"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " " + std::to_string(c.length));
    ModelingCall call(c.symbol);
    call.text(0, c.document);
    if (call.areas().entry().inputCount > 1) call.integer(1, 1);
    call.run();
    if (!c.refused) {
      EXPECT_EQ(call.state(), "00000");
      EXPECT_EQ(call.out().size(), c.length);
      continue;
    }
    EXPECT_EQ(call.state(), "38M01");
    EXPECT_EQ(call.messageNumber(), 5003);
    EXPECT_EQ(lastArg(1), std::to_string(c.length));
    EXPECT_EQ(lastArg(2), c.bound);
  }
}

TEST_F(ModelingFrameTest, documentResultsAreRefusedBeyondTheirCapacity) {
  const std::string built = "<DataMining><MiningData tableName=\"t\"/></DataMining>";
  for (uint32_t capacity : {static_cast<uint32_t>(built.size()),
                            static_cast<uint32_t>(built.size() - 1)}) {
    SCOPED_TRACE(capacity);
    QRXUdfEntry entry = modelingEntry("udf_defMiningData");
    const QRXUdfParam small[] = {{"DOCUMENT", QRXSqlType::DOCUMENT, capacity}};
    entry.results = small;
    ModelingCall call(entry);
    call.text(0, "").text(1, "t").run();
    if (capacity == built.size()) {
      EXPECT_EQ(call.state(), "00000");
      EXPECT_EQ(call.out(), built);
      EXPECT_EQ(call.areas().resultIndicator(1), 0);
    } else {
      EXPECT_EQ(call.messageNumber(), 5000);
      EXPECT_EQ(lastArg(1), std::to_string(built.size()));
      EXPECT_EQ(lastArg(2), std::to_string(capacity));
      EXPECT_TRUE(call.isNull());
      EXPECT_EQ(call.areas().resultIndicator(1), -1);
    }
  }
}

TEST_F(ModelingFrameTest, aDocumentWithEitherIndicatorNegativeIsEmpty) {
  const int16_t pairs[][2] = {{-1, 0}, {0, -1}, {0, 0}};
  for (const auto& p : pairs) {
    SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]));
    ModelingCall call("udf_genDataSpec");
    call.text(0, kFrameTwoColumns);
    call.areas().inputIndicator(0, 0) = p[0];
    call.areas().inputIndicator(0, 1) = p[1];
    call.run();
    if (p[0] == 0 && p[1] == 0) {
      EXPECT_EQ(call.state(), "00000");
      EXPECT_FALSE(call.isNull());
    } else {
      // Empty text: mining data without columns.
      EXPECT_EQ(call.messageNumber(), 1102);
      EXPECT_TRUE(call.isNull());
    }
  }
}

TEST_F(ModelingFrameTest, genDataSpecTypesFieldsBySqlType) {
  ModelingCall call("udf_genDataSpec");
  call.text(0, kFrameTwoColumns).run();
  EXPECT_EQ(call.state(), "00000");
  EXPECT_EQ(call.out(),
            "<LogicalDataSpec><MiningField name=\"age\" type=\"numerical\"/><MiningField "
            "name=\"town\" type=\"categorical\"/></LogicalDataSpec>");
  EXPECT_EQ(call.areas().resultIndicator(0), 0);
  EXPECT_EQ(call.areas().resultIndicator(1), 0);
}

// Column types are words read without regard to case; a word outside the
// list warns, and its column is categorical.
TEST_F(ModelingFrameTest, columnTypeWordsIgnoreCaseAndUnknownOnesWarn) {
  ModelingCall columns("udf_setColumns");
  columns.text(0, frameMiningData(""))
      .text(1, "<Column name=\"a\" sqlType=\"integer\"/><Column name=\"b\" sqlType=\"Double\"/>"
               "<Column name=\"c\" sqlType=\"NUMBER\"/><Column name=\"d\" sqlType=\"DOUBLE PRECISION\"/>")
      .run();
  EXPECT_EQ(columns.messageNumber(), 1184) << columns.message();
  EXPECT_EQ(lastArg(1), "Column");
  EXPECT_NE(columns.state(), "00000");
  ASSERT_FALSE(columns.isNull());
  ModelingCall spec("udf_genDataSpec");
  spec.text(0, columns.out()).run();
  EXPECT_EQ(spec.out(),
            "<LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/><MiningField name=\"b\" "
            "type=\"numerical\"/><MiningField name=\"c\" type=\"categorical\"/><MiningField name=\"d\" "
            "type=\"categorical\"/></LogicalDataSpec>");
  // The same words in the document itself.
  ModelingCall direct("udf_genDataSpec");
  direct.text(0, frameMiningData("<Column name=\"a\" sqlType=\"bigint\"/><Column name=\"c\" sqlType=\"NUMBER\"/>")).run();
  EXPECT_EQ(direct.messageNumber(), 1184) << direct.message();
  EXPECT_EQ(direct.out(),
            "<LogicalDataSpec><MiningField name=\"a\" type=\"numerical\"/><MiningField name=\"c\" "
            "type=\"categorical\"/></LogicalDataSpec>");
}

TEST_F(ModelingFrameTest, aNullFurtherInputFollowsItsRule) {
  // Unchanged: the self input byte for byte, with its own indicators.
  const std::string odd = "<DataMining >  <MiningData tableName='t'/></DataMining>";
  ModelingCall columns("udf_setColumns");
  columns.text(0, odd).null(1).run();
  EXPECT_EQ(columns.state(), "00000");
  EXPECT_EQ(columns.out(), odd);
  EXPECT_EQ(columns.areas().resultIndicator(0), 0);
  EXPECT_EQ(columns.areas().resultIndicator(1), 0);
  columns.areas().inputIndicator(0, 0) = -1;
  columns.run();
  EXPECT_TRUE(columns.isNull());
  EXPECT_EQ(columns.areas().resultIndicator(1), 0);

  ModelingCall unchangedAlias("udf_setFldAlias");
  unchangedAlias.text(0, odd).null(1).text(2, "x").run();
  EXPECT_EQ(unchangedAlias.out(), odd);

  // NULL result: no object, no message.
  ModelingCall def("udf_defMiningData");
  def.text(0, odd).null(1).run();
  EXPECT_TRUE(def.isNull());
  EXPECT_EQ(def.state(), "00000");
  EXPECT_EQ(def.message(), "");
  ModelingCall name("udf_getColumnName");
  name.text(0, kFrameTwoColumns).null(1).run();
  EXPECT_TRUE(name.isNull());
  EXPECT_EQ(name.state(), "00000");

  // Passed on: a NULL alias is the column's name, a NULL where clause none.
  ModelingCall alias("udf_setFldAlias");
  alias.text(0, kFrameTwoColumns).text(1, "city").null(2).run();
  EXPECT_NE(alias.out().find("<Column alias=\"city\" name=\"city\""), std::string::npos)
      << alias.out();
  ModelingCall where("udf_setWhereClause");
  where.text(0, frameMiningData("", " whereClause=\"a &gt; 1\"")).null(1).run();
  EXPECT_EQ(where.out().find("whereClause"), std::string::npos) << where.out();
  ModelingCall read("udf_getWhereClause");
  read.text(0, where.out()).run();
  EXPECT_TRUE(read.isNull());
  EXPECT_EQ(read.state(), "00000");
}

TEST_F(ModelingFrameTest, columnPositionsCountFromOne) {
  struct Case {
    int32_t position;
    const char* name;
  };
  for (const Case& c : {Case{0, nullptr}, Case{1, "age"}, Case{2, "city"}, Case{3, nullptr}}) {
    SCOPED_TRACE(c.position);
    ModelingCall call("udf_getColumnName");
    call.text(0, kFrameTwoColumns).integer(1, c.position).run();
    if (c.name != nullptr) {
      EXPECT_EQ(call.out(), c.name);
      continue;
    }
    EXPECT_EQ(call.messageNumber(), 1103);
    EXPECT_EQ(lastArg(1), std::to_string(c.position));
    EXPECT_EQ(lastArg(2), "2");
    EXPECT_TRUE(call.isNull());
    // The message area holds 69 characters and the terminator.
    EXPECT_EQ(std::strlen(call.areas().message()), 69u);
  }
}

TEST_F(ModelingFrameTest, aliasesAndColumnCounts) {
  ModelingCall alias("udf_getFldAlias");
  alias.text(0, kFrameTwoColumns).text(1, "age").run();
  EXPECT_EQ(alias.out(), "age");
  alias.text(1, "city").run();
  EXPECT_EQ(alias.out(), "town");
  alias.text(1, "nope").run();
  EXPECT_EQ(alias.messageNumber(), 1105);
  EXPECT_TRUE(alias.isNull());

  ModelingCall clash("udf_setFldAlias");
  clash.text(0, kFrameTwoColumns).text(1, "age").text(2, "town").run();
  EXPECT_EQ(clash.messageNumber(), 1101);

  ModelingCall count("udf_getNumColumns");
  count.text(0, kFrameTwoColumns).run();
  EXPECT_EQ(count.integerOut(), 2);
  ModelingCall bad("udf_setColumns");
  bad.text(0, kFrameTwoColumns).text(1, "<Column name=\"a\"/><Column name=\"a\"/>").run();
  EXPECT_EQ(bad.messageNumber(), 1106);
}

TEST_F(ModelingFrameTest, aWarningStaysWithTheResult) {
  // Clustering settings with a minimum share of the data but no desired
  // execution time: the definition ends with warning 1251, the task is made.
  ModelingCall call("udf_defClusBldTask");
  call.text(0, "")
      .text(1, kFrameTwoColumns)
      .text(2,
            "<DataMining><MiningSettings minPercentData=\"50\"><LogicalDataSpec><MiningField "
            "name=\"age\" type=\"numerical\"/></LogicalDataSpec><ClusSettings/></MiningSettings>"
            "</DataMining>")
      .run();
  EXPECT_EQ(call.state(), "01HM0");
  EXPECT_EQ(call.messageNumber(), 1251);
  EXPECT_FALSE(call.isNull());
  EXPECT_NE(call.out().find("<MiningTask trainData="), std::string::npos) << call.out();
}

TEST_F(ModelingFrameTest, theCodePageIsTheMixedOneUnlessItIsZero) {
  struct Case {
    int32_t single, mixed;
    const char* text;
  };
  for (const Case& c : {Case{819, 0, "819"}, Case{819, 1208, "1208"}, Case{0, 0, "0"}}) {
    sqludf_dbinfo info;
    std::memset(&info, 0, sizeof info);
    info.codepg[0] = c.single;
    info.codepg[2] = c.mixed;
    EXPECT_STREQ(getCCSID(&info).c_str(), c.text);
  }
}

TEST_F(ModelingFrameTest, outOfMemoryHasItsFixedText) {
  char state[6] = "xxxxx";
  char message[70];
  setOutOfMemoryError(state, message);
  EXPECT_STREQ(state, "38000");
  EXPECT_STREQ(message, "The system has an memory allocation error");
}

// Whatever the setter stores, the getter gives back unchanged: line ends and
// tabs (which the document writes as character references), the texts of
// the five entities and of character references, and a bare "&".
TEST_F(ModelingFrameTest, whereClausesComeBackAsTheyWereSet) {
  const std::string texts[] = {"x\ny",
                               "a\tb\r\nc",
                               "\n\t\r",
                               "p &amp; q &lt; r &gt; s &apos; t &quot;",
                               "&#10; &#x41; &#; &#x; &#12 &",
                               "a & b < c > d \" e ' f",
                               "x &#10;\ny",
                               // DEL, U+FFFD and U+10000 are characters XML carries.
                               "a\x7f b \xEF\xBF\xBD c \xF0\x90\x80\x80"};
  for (const std::string& text : texts) {
    ModelingCall where("udf_setWhereClause");
    where.text(0, frameMiningData("", "")).text(1, text).run();
    ASSERT_EQ(where.state(), "00000") << text;
    ModelingCall read("udf_getWhereClause");
    read.text(0, where.out()).run();
    EXPECT_EQ(read.out(), text) << where.out();
  }
}

// A where clause with a character XML 1.0 cannot carry (every control
// character but tab, line feed and carriage return, and U+FFFE and U+FFFF)
// is refused with 5004 naming the input, the character and its position
// counted in characters; no document comes back.
TEST_F(ModelingFrameTest, whereClausesADocumentCannotHoldAreRefused) {
  struct Case {
    std::string character;
    const char* codePoint;
  };
  std::vector<Case> cases;
  const char* hex = "0123456789ABCDEF";
  for (int c = 1; c < 0x20; ++c) {
    if (c == 0x09 || c == 0x0A || c == 0x0D) continue;
    cases.push_back({std::string(1, static_cast<char>(c)), nullptr});
  }
  cases.push_back({"\xEF\xBF\xBE", "FFFE"});
  cases.push_back({"\xEF\xBF\xBF", "FFFF"});
  ASSERT_EQ(cases.size(), 30u);  // 28 control characters and the two
  for (const Case& c : cases) {
    const unsigned byte = static_cast<unsigned char>(c.character[0]);
    const std::string expected =
        c.codePoint != nullptr ? c.codePoint : std::string("00") + hex[byte >> 4] + hex[byte & 15];
    SCOPED_TRACE(expected);
    ModelingCall where("udf_setWhereClause");
    // "é" is two bytes and one character: the character is the third.
    where.text(0, frameMiningData("", "")).text(1, "x\xC3\xA9" + c.character + "y").run();
    EXPECT_EQ(where.state(), "38M01");
    EXPECT_EQ(where.messageNumber(), 5004);
    EXPECT_TRUE(where.isNull());
    EXPECT_EQ(lastArg(1), "WHERECLAUSE");
    EXPECT_EQ(lastArg(2), expected);
    EXPECT_EQ(lastArg(3), "3");
  }
}

// Every function that stores a text into the document it gives back
// refuses such a text in each of its text inputs, before it reads its
// documents; the column list (XML text, refused by its parse with 1106) and
// the texts that getters look up are not refused so.
TEST_F(ModelingFrameTest, everyTextAFunctionStoresIsRefusedWhenADocumentCannotHoldIt) {
  int32_t n = 0;
  const QRXUdfEntry* entries = qrxxEntryTable(&n);
  std::vector<std::string> refused;
  for (int32_t i = 0; i < n; ++i) {
    const QRXXRow* row = qrxxFindRow(entries[i].symbol);
    if (row == nullptr || (row->result != QRXXResult::SELF && row->result != QRXXResult::DOCUMENT)) continue;
    const QRXUdfEntry& e = row->entry;
    for (int32_t k = 1; k < e.inputCount; ++k) {
      if (e.inputs[k].type != QRXSqlType::VARCHAR || std::string(e.inputs[k].name) == "COLUMNS") continue;
      ModelingCall call(e);
      for (int32_t j = 0; j < e.inputCount; ++j) {
        if (e.inputs[j].type == QRXSqlType::INTEGER)
          call.integer(j, 1);
        else if (e.inputs[j].type == QRXSqlType::DOUBLE)
          call.real(j, 1.0);
        else
          call.text(j, j == k ? "a\x1b" : (e.inputs[j].type == QRXSqlType::VARCHAR ? "a" : ""));
      }
      call.run();
      SCOPED_TRACE(std::string(e.symbol) + " " + e.inputs[k].name);
      EXPECT_EQ(call.messageNumber(), 5004) << call.message();
      EXPECT_TRUE(call.isNull());
      EXPECT_EQ(lastArg(1), e.inputs[k].name);
      refused.push_back(std::string(e.symbol) + " " + e.inputs[k].name);
    }
  }
  for (const char* expected : {"udf_defMiningData TABLENAME", "udf_setWhereClause WHERECLAUSE",
                               "udf_setFldAlias ALIAS", "udf_setErrorTab TABLENAME"}) {
    EXPECT_NE(std::find(refused.begin(), refused.end(), expected), refused.end()) << expected;
  }

  ModelingCall columns("udf_setColumns");
  columns.text(0, frameMiningData("", "")).text(1, "<Column name=\"a\x01\"/>").run();
  EXPECT_EQ(columns.messageNumber(), 1106);
  ModelingCall alias("udf_getFldAlias");
  alias.text(0, kFrameTwoColumns).text(1, "age\x01").run();
  EXPECT_EQ(alias.messageNumber(), 1105);
}
