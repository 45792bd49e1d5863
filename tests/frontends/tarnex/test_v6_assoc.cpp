/*
 * Tests the reading of V6 association and sequence results, from single lines up to whole files.
 * assocV6Text builds a file's text, the tests write it to a temporary directory, and the text is
 * then read through QRXV6AssocFile, converted to PMML, imported through the SQL functions or
 * walked with the handle functions. The rows show which faults spoil a line, which drop only a
 * rule and which refuse the file. The cursors of one file share its stream, so starting one ends
 * the one before, and the order of the calls matters.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXAssocConvertV6.h"
#include "QRXUdfEntry.h"
#include "QRXV6AssocFile.h"
#include "apply_test_support.h"

namespace {

// A hand-written V6 association result.
std::string assocV6Text(const std::string& transactionsLine, const std::string& itemsetCount,
                        const std::vector<std::string>& itemsets,
                        const std::vector<std::string>& rules, const char* type = "1") {
  // Type 1 is a rules file. Any other type gets the sequence layout: a customer count, a second
  // maximum and average line, no minimum confidence, and a Sequences section in place of Rules.
  // The itemset count is inserted as given, so a test can state a number that disagrees with the
  // lines that follow.
  std::string t = std::string("QRX-RESULT-TYPE ") + type + "\nrun\ndate\n\n";
  if (std::strcmp(type, "1") != 0) t += "Number of Customers : 500\n";
  t += transactionsLine + "\nNumber of Items : 4 (3)\nMaximum : 3, Average : 2.5\n";
  if (std::strcmp(type, "1") != 0) t += "Maximum : 6, Average : 4.5\n";
  t += "settings\nMinimum : 50 = 5.0%\n";
  if (std::strcmp(type, "1") == 0) t += "Minimum : 40.0 %\n";
  t += "---- Itemsets ----\n" + itemsetCount + " itemsets\nNr Support\n";
  for (const std::string& line : itemsets) t += line + "\n";
  if (std::strcmp(type, "1") == 0) {
    t += "---- Rules ----\n" + std::to_string(rules.size()) + " rules\nNr Support Confidence\n";
  } else {
    // The count is fixed at 0 even if lines follow; seqV6Text puts in the real one.
    t += "---- Sequences ----\n0 sequences\nNr\n";
  }
  for (const std::string& line : rules) t += line + "\n";
  return t;
}

// PMML references are positions counted from 0, not the numbers in the lines: [a] alone is itemset
// 1, [b] alone is 2, and the two [c] lines are 3 and 4. A rule [a] ==> [b] therefore becomes
// antecedent 1 and consequent 2.
const std::vector<std::string> kAssocItemsets = {
    "1 2.5 0.0 0.0 [b] [a] ",  // b first: b is item 0
    "2 30.0 0.0 0.0 [a] ",
    "3 40.0 0.0 0.0 [b] ",
    "4 20.0 0.0 0.0 [c] ",
    "5 25.0 0.0 0.0 [c] ",  // the same items as 4, more support
};

using V6Assoc = ApplyTest;

TEST_F(V6Assoc, headerStatistics) {
  struct Case {
    const char* line;
    const char* count;
    int32_t transactions;
    float minimumSupport;
    int32_t itemsets;
  };
  // Minimum support is worked out from the count in the file: 50 of 1000 transactions is 5
  // percent. The second row proves it, since its text still says 5.0% but the result is 0. A blank
  // before the itemset count makes that count 0 without making the file invalid.
  const Case cases[] = {
      {"Number of Transactions : 1000", "5", 1000, 5.0f, 5},
      {"Number of Transactions: 1000", "5", 0, 0.0f, 5},  // ": 1" skipped; 0 divides nothing
      {"Number of Transactions : 1000", " 5", 1000, 5.0f, 0},
  };
  for (const Case& c : cases) {
    writeFile(te.file("h.res"), assocV6Text(c.line, c.count, kAssocItemsets, {}));
    QRXV6AssocFile file(te.file("h.res").c_str());
    ASSERT_EQ(1, file.valid) << c.line;
    EXPECT_EQ(c.transactions, file.header()->numberOfTransactions) << c.line;
    EXPECT_FLOAT_EQ(c.minimumSupport, file.header()->minimumSupport) << c.line;
    EXPECT_EQ(c.itemsets, file.header()->numberOfItemsets) << c.line;
    EXPECT_EQ(4, file.header()->numberOfItems);
    EXPECT_EQ(3, file.header()->itemCountInParentheses);
    EXPECT_FLOAT_EQ(40.0f, file.header()->minimumConfidence);
    EXPECT_FLOAT_EQ(2.5f, file.header()->avgItemsPerTransaction);
  }
  // A missing delimiter fails the header rather than reading on.
  std::string text = assocV6Text("Number of Transactions : 1000", "5", kAssocItemsets, {});
  // Only the opening parenthesis is removed; the blank and the number stay.
  text.replace(text.find(" (3)"), 4, " 3)");
  writeFile(te.file("h.res"), text);
  EXPECT_EQ(0, QRXV6AssocFile(te.file("h.res").c_str()).valid);
}

TEST_F(V6Assoc, itemListsAndRuleLines) {
  struct ItemCase {
    const char* text;
    std::vector<std::string> items;
  };
  // An item ends at a closing bracket that is followed by a further separator, a blank or the line
  // end. Without a blank between them, [a][b] is therefore one item named a][b.
  const ItemCase items[] = {
      {"[a] [b]\n", {"a", "b"}},
      {"[a][b]\n", {"a][b"}},
      {"[] ", {""}},
      {"[x y] ", {"x y"}},
      {"[a] [b]", {"a"}},  // the last "]" ends the text: that item is lost
  };
  for (const ItemCase& c : items) {
    // The last argument is 1 for a bare item list, as in a rule's side, and 0 for a full itemset
    // line that starts with its number and values.
    QRXV6AssocItemset set(c.text, static_cast<int32_t>(std::strlen(c.text)), 1);
    EXPECT_EQ(1, set.valid) << c.text;
    EXPECT_EQ(c.items, set.items) << c.text;
  }
  // Two blanks stand before the arrow: one closes the last item, the other belongs to the arrow.
  // The first of the bad lines below differs only in having one blank.
  const std::string good = "1 5.0 50.0 1.2 0.3 + [a]  ==> [b]\n";
  QRXV6AssocRule rule(good.data(), static_cast<int32_t>(good.size()));
  ASSERT_EQ(1, rule.valid);
  EXPECT_EQ(std::vector<std::string>{"a"}, rule.body->items);
  EXPECT_EQ(std::vector<std::string>{"b"}, rule.head->items);
  EXPECT_EQ(0, rule.signCode());
  EXPECT_FLOAT_EQ(50.0f, rule.confidence);
  // The other bad lines lack a head, have a confidence that is no number, or write the support
  // with far more digits than usual. None of them may yield a valid rule.
  for (const std::string& bad : {std::string("1 5.0 50.0 1.2 0.3 + [a] ==> [b]\n"),
                                std::string("1 5.0 50.0 1.2 0.3 + [a]  ==>"),
                                std::string("1 5.0 5x.0 1.2 0.3 + [a]  ==> [b]\n"),
                                std::string("1 5.000000000000000000001 50.0 1.2 0.3 + [a]  ==> [b]\n")}) {
    EXPECT_EQ(0, QRXV6AssocRule(bad.data(), static_cast<int32_t>(bad.size())).valid) << bad;
  }
}

class V6AssocConvert : public ApplyTest {
 protected:
  // Writes the text, converts it, checks the return code and hands back the PMML. Tests that
  // expect -2 ignore the returned text and look at the last message instead.
  std::string convert(const std::string& text, short expected) {
    writeFile(te.file("r.res"), text);
    // Clears the messages of earlier conversions, so that getLastMessageNumber afterwards speaks
    // for this one only, and 0 means that nothing was reported.
    QRXMsg::resetMessage();
    EXPECT_EQ(expected, qrxAssocConvertV6(te.file("r.res").c_str(), te.file("r.pmml").c_str()));
    return readFile(te.file("r.pmml"));
  }
  // Conversion reports through the QRXMsg singleton, so each test starts with a new one. The loop
  // calls exit until no instance is left, since one call need not be enough.
  void SetUp() override {
    ApplyTest::SetUp();
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    UConverter* conv = QRXString::createConverter("UTF-8");
    ASSERT_EQ(0, QRXMsg::init(QRX_CALL_UDF, "test", QRXCallId(), nullptr, "NONE", nullptr,
                              nullptr, conv, nullptr));
    QRXString::deleteConverter(conv);
  }
  // The message instance is taken down before the base fixture, the reverse of the order in SetUp.
  void TearDown() override {
    while (QRXMsg::instanceExists()) QRXMsg::exit();
    ApplyTest::TearDown();
  }
};

TEST_F(V6AssocConvert, supportCountsRulesKeptAndDropped) {
  // Rules: kept (confidence 100), dropped (0.0, 100.5, support 0, unknown
  // body, an item on both sides).
  const std::vector<std::string> rules = {
      "1 2.5 100.0 1.0 1.0 + [a]  ==> [b]",  "2 2.5 0.0 1.0 1.0 + [a]  ==> [b]",
      "3 2.5 100.5 1.0 1.0 + [a]  ==> [b]",  "4 0.01 50.0 1.0 1.0 + [a]  ==> [b]",
      "5 2.5 50.0 1.0 1.0 + [zz]  ==> [b]",  "6 2.5 50.0 1.0 1.0 + [b] [a]  ==> [a]",
      "7 2.5 50.0 1.0 1.0 + [b]  ==> [c]",
  };
  // 2.5 percent of 999 is 24.975, which becomes the count 25. The PMML support is then computed
  // back from the count: 25 / 1000 = 0.025, but 25 / 999 = 0.025025. Rule 4 is dropped by the same
  // rounding, as 0.01 percent of 1000 is 0.1 and becomes 0.
  for (int transactions : {1000, 999}) {
    const std::string pmml = convert(
        assocV6Text("Number of Transactions : " + std::to_string(transactions), "5",
                    kAssocItemsets, rules),
        0);
    SCOPED_TRACE(transactions);
    // 2.5 % of 1000 and of 999 transactions are both 25.
    EXPECT_NE(pmml.find(transactions == 1000 ? "<Itemset id=\"0\" support=\"0.025\""
                                             : "<Itemset id=\"0\" support=\"0.025025"),
              std::string::npos)
        << pmml;
    EXPECT_NE(pmml.find("<Item id=\"0\" value=\"b\"/>"), std::string::npos);
    EXPECT_NE(pmml.find("<Item id=\"1\" value=\"a\"/>"), std::string::npos);
    // Taken from the header line, as the itemset lines name only three different items.
    EXPECT_NE(pmml.find("numberOfItems=\"4\""), std::string::npos);
    EXPECT_NE(pmml.find("numberOfRules=\"1\""), std::string::npos) << pmml;
    // b => c: c matches itemsets 4 and 5 and takes 5 (more support): the
    // whole itemset b, c is missing, so it is dropped; the warnings remain.
    EXPECT_NE(pmml.find("antecedent=\"1\" consequent=\"2\""), std::string::npos) << pmml;
    // The model is named after the path of the input file.
    EXPECT_NE(pmml.find("modelName=\"" + te.file("r.res") + "\""), std::string::npos);
    EXPECT_EQ(qrxassoc::kMsgRulesDropped, QRXMsg::getLastMessageNumber());
  }
}

TEST_F(V6AssocConvert, duplicateItemsetsWarnAndTakeTheHigherSupport) {
  std::vector<std::string> sets = kAssocItemsets;
  // Supplies the whole itemset b, c that the rule needs, with its items in the other order.
  // Without this line the rule [b] ==> [c] is dropped, as the test before shows.
  sets.push_back("6 30.0 0.0 0.0 [c] [b] ");
  const std::string pmml = convert(assocV6Text("Number of Transactions : 1000", "6", sets,
                                               {"1 20.0 50.0 1.0 1.0 + [b]  ==> [c]"}),
                                   0);
  // c: itemset 4 (support 250) over itemset 3 (200).
  EXPECT_NE(pmml.find("<AssociationRule antecedent=\"2\" consequent=\"4\""), std::string::npos)
      << pmml;
  // No rule is dropped here, so the duplicate warning is the last message.
  EXPECT_EQ(qrxassoc::kMsgDuplicateItemsets, QRXMsg::getLastMessageNumber());
}

// Of the itemset lines with a rule side's items, the side refers to the one
// of the greatest support count, the earliest of equal counts; more than one
// such line warns, but only for the body or the head, not for both sides
// together. Supports are percent of 1,000 transactions.
TEST_F(V6AssocConvert, matchingItemsetsTakeTheGreatestSupportEarliestOnTies) {
  struct Case {
    const char* what;
    std::vector<std::string> itemsets;
    std::string rule;
    const char* kept;  // the rule's references, or null when dropped
    int32_t lastMessage;
  };
  // In the second case [a] has the counts 20, 30 and 30 at positions 0, 2 and 3. 30 replaces 20,
  // but the equal count after it replaces nothing, so the rule refers to 2. In the third case the
  // head matches positions 1 and 2 with 10 and 15, whatever the order of its items, and takes 2.
  const Case cases[] = {
      {"equal counts: the earliest",
       {"1 3.0 0 0 [a] ", "2 4.0 0 0 [b] ", "3 3.0 0 0 [a] ", "4 1.0 0 0 [a] [b] "},
       "1 1.0 50.0 1 1 + [a]  ==> [b]", "antecedent=\"0\" consequent=\"1\"",
       qrxassoc::kMsgDuplicateItemsets},
      {"a greater count later, then an equal one",
       {"1 2.0 0 0 [a] ", "2 4.0 0 0 [b] ", "3 3.0 0 0 [a] ", "4 3.0 0 0 [a] ",
        "5 1.0 0 0 [b] [a] "},
       "1 1.0 50.0 1 1 + [a]  ==> [b]", "antecedent=\"2\" consequent=\"1\"",
       qrxassoc::kMsgDuplicateItemsets},
      {"the head's duplicate, items in another order",
       {"1 3.0 0 0 [a] ", "2 1.0 0 0 [b] [c] ", "3 1.5 0 0 [c] [b] ", "4 0.5 0 0 [a] [b] [c] "},
       "1 0.5 50.0 1 1 + [a]  ==> [c] [b]", "antecedent=\"0\" consequent=\"2\"",
       qrxassoc::kMsgDuplicateItemsets},
      {"duplicates of both sides together only",
       {"1 3.0 0 0 [a] ", "2 4.0 0 0 [b] ", "3 1.0 0 0 [a] [b] ", "4 1.2 0 0 [b] [a] "},
       "1 1.0 50.0 1 1 + [a]  ==> [b]", "antecedent=\"0\" consequent=\"1\"", 0},
      {"an item on both sides",
       {"1 3.0 0 0 [a] ", "2 4.0 0 0 [b] ", "3 1.0 0 0 [a] [b] "},
       "1 1.0 50.0 1 1 + [a] [b]  ==> [a]", nullptr, qrxassoc::kMsgRulesDropped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string pmml =
        convert(assocV6Text("Number of Transactions : 1000", std::to_string(c.itemsets.size()),
                            c.itemsets, {c.rule}),
                0);
    EXPECT_NE(pmml.find(c.kept != nullptr ? "numberOfRules=\"1\"" : "numberOfRules=\"0\""),
              std::string::npos)
        << pmml;
    if (c.kept != nullptr) {
      EXPECT_NE(pmml.find(c.kept), std::string::npos) << pmml;
    }
    // The case with duplicates only of both sides together expects 0, that is, no message at all.
    EXPECT_EQ(c.lastMessage, QRXMsg::getLastMessageNumber());
  }
}

// The stated itemset count must be backed by lines: ten are announced and nine follow. The
// conversion returns -2 instead of writing a model from what is there.
TEST_F(V6AssocConvert, incompleteAndSequenceFilesAreRefused) {
  std::vector<std::string> nine(kAssocItemsets);
  while (nine.size() < 9) nine.push_back("9 1.0 0.0 0.0 [d] ");
  convert(assocV6Text("Number of Transactions : 1000", "10", nine, {}), -2);
  EXPECT_EQ(qrxassoc::kMsgBadV6, QRXMsg::getLastMessageNumber());
  // The same lines as type 2 are a sequences file, which the converter does not accept although
  // the reader can open one.
  convert(assocV6Text("Number of Transactions : 1000", "5", kAssocItemsets, {}, "2"), -2);
  EXPECT_EQ(qrxassoc::kMsgBadV6, QRXMsg::getLastMessageNumber());
  // With nothing after the first line the header cannot be read, so the message is that the file
  // cannot be opened, not that its content is bad.
  convert("QRX-RESULT-TYPE 1\n", -2);
  EXPECT_EQ(qrxassoc::kMsgCannotOpenV6, QRXMsg::getLastMessageNumber());
  // Counts that no lines back claim no memory: the itemsets run out first.
  std::string huge = assocV6Text("Number of Transactions : 1000", "2000000000", kAssocItemsets,
                                 {"1 2.5 100.0 1.0 1.0 + [a]  ==> [b]"});
  // 2,000,000,000 still fits a signed 32-bit integer, whose maximum is 2,147,483,647, so the huge
  // counts are refused for want of lines and not because they overflow.
  huge.replace(huge.find("Number of Items : 4"), 19, "Number of Items : 2000000000");
  huge.replace(huge.find("1 rules"), 7, "2000000000 rules");
  convert(huge, -2);
  EXPECT_EQ(qrxassoc::kMsgBadV6, QRXMsg::getLastMessageNumber());
}

// A support whose count is no 32-bit number makes its line malformed.
TEST_F(V6AssocConvert, supportsBeyondACountAreMalformedLines) {
  // The replaced line is the one for [a], or else the rule itself is changed. 1e10 percent of 1000
  // transactions would be 100,000,000,000, far beyond 32 bits. One such line refuses the whole
  // file with -2, whereas a support that rounds to a count of 0 only drops its rule.
  const std::string rule = "1 2.5 100.0 1.0 1.0 + [a]  ==> [b]";
  struct Case {
    std::string itemset, rule;
  } cases[] = {{"2 inf 0.0 0.0 [a] ", rule},
               {"2 -inf 0.0 0.0 [a] ", rule},
               {"2 1e10 0.0 0.0 [a] ", rule},
               {"2 30.0 0.0 0.0 [a] ", "1 1e10 100.0 1.0 1.0 + [a]  ==> [b]"},
               {"2 30.0 0.0 0.0 [a] ", "1 nan 100.0 1.0 1.0 + [a]  ==> [b]"}};
  for (const Case& c : cases) {
    std::vector<std::string> itemsets(kAssocItemsets);
    itemsets[1] = c.itemset;
    convert(assocV6Text("Number of Transactions : 1000", "5", itemsets, {c.rule}), -2);
    EXPECT_EQ(qrxassoc::kMsgBadV6, QRXMsg::getLastMessageNumber()) << c.itemset << c.rule;
  }
  // 214,748,364 transactions at 1000 percent give 2,147,483,640: still a count.
  convert(assocV6Text("Number of Transactions : 214748364", "5", kAssocItemsets,
                      {"1 1000.0 100.0 1.0 1.0 + [a]  ==> [b]"}),
          0);
}

// Through SQL: the value variant stores an association model and leaves no
// temporary PMML; the locator variant refuses the file.
TEST_F(V6Assoc, ruleFileImports) {
  writeFile(te.file("rules.res"),
            assocV6Text("Number of Transactions : 1000", "5", kAssocItemsets,
                        {"1 2.5 100.0 1.0 1.0 + [a]  ==> [b]"}));
  for (const char* symbol : {"udf_impRuleFileF", "udf_impRuleFile"}) {
    QRXUdfCall call(dallEntry(symbol));
    call.setText(0, "rules.res", 9);
    call.call();
    // The two variants must differ: udf_impRuleFileF returns a value, while udf_impRuleFile gives
    // NULL with message 8807.
    const bool value = std::strcmp(symbol, "udf_impRuleFileF") == 0;
    EXPECT_EQ(!value, call.isNull(0)) << symbol << ": " << call.message();
    if (!value) {
      EXPECT_EQ(0, std::strncmp(call.message(), "E 8807", 6)) << call.message();
    }
    // Checked after either variant, so a refused import must leave no QRX file behind either.
    for (const std::string& name : te.dir.files()) EXPECT_NE(0, name.compare(0, 3, "QRX")) << name;
  }
}

}  // namespace

namespace {

// The handle functions: a walk over a file, the cursors sharing the stream,
// and the answers for null handles.
TEST_F(V6Assoc, handleFunctions) {
  // The calls return 0 on success and hand their object back through the last argument. The
  // cursors have the same type as the file handle, and the objects taken from them are given back
  // before the file is closed.
  writeFile(te.file("h.res"), assocV6Text("Number of Transactions : 1000", "5", kAssocItemsets,
                                          {"1 2.5 100.0 1.0 1.0 . [a]  ==> [b]"}));
  QRXV6AssocFile* file = nullptr;
  ASSERT_EQ(0, qrxV6AssocOpen(te.file("h.res").c_str(), &file));
  const QRXV6AssocHeader* header = nullptr;
  ASSERT_EQ(0, qrxV6AssocGetHeader(file, &header));
  EXPECT_EQ(1000, qrxV6AssocGetNumTransactions(header));
  QRXV6AssocFile* sets = nullptr;
  ASSERT_EQ(0, qrxV6AssocFirstItemset(file, &sets));
  QRXV6AssocItemset* set = nullptr;
  ASSERT_EQ(0, qrxV6AssocNextItemset(sets, &set));
  QRXV6AssocItemset* items = nullptr;
  ASSERT_EQ(0, qrxV6AssocGetItems(set, &items));
  const char* name = nullptr;
  EXPECT_EQ(2, qrxV6AssocGetNumItemNames(items));
  // Names are counted from 0, so index 1 is the second item of the line [b] [a]. Index 2 is past
  // the end; it returns -2 and also clears the name set by the call before.
  EXPECT_EQ(0, qrxV6AssocGetItemName(items, 1, &name));
  EXPECT_STREQ("a", name);
  EXPECT_EQ(-2, qrxV6AssocGetItemName(items, 2, &name));
  EXPECT_EQ(nullptr, name);
  EXPECT_FLOAT_EQ(2.5f, qrxV6AssocGetItemsetSupport(set));
  EXPECT_EQ(0, qrxV6AssocFreeItemset(&set));
  // Starting the rules stops the itemsets.
  QRXV6AssocFile* rules = nullptr;
  ASSERT_EQ(0, qrxV6AssocFirstRule(file, &rules));
  EXPECT_EQ(-2, qrxV6AssocNextItemset(sets, &set));
  QRXV6AssocRule* rule = nullptr;
  ASSERT_EQ(0, qrxV6AssocNextRule(rules, &rule));
  // The sign codes are 0 for plus, 1 for minus, 2 for a dot and 3 for anything else, which
  // includes a null rule.
  EXPECT_EQ(2, qrxV6AssocGetRuleSign(rule));
  EXPECT_EQ(0, qrxV6AssocFreeRule(&rule));
  EXPECT_EQ(-2, qrxV6AssocNextRule(rules, &rule));  // the end counts as an error here
  EXPECT_EQ(nullptr, rule);
  EXPECT_EQ(0, qrxV6AssocEndRules(&rules));
  qrxV6AssocClose(&file);
  EXPECT_EQ(nullptr, file);

  EXPECT_EQ(-2, qrxV6AssocOpen(te.file("missing.res").c_str(), &file));
  // The answers for null are not uniform, and callers have to know them one by one: the header and
  // itemset calls return 1, the rule cursor returns -2, the minimum support is -1 and the number
  // of rules is 0.
  EXPECT_EQ(1, qrxV6AssocGetHeader(nullptr, &header));
  EXPECT_FLOAT_EQ(-1.0f, qrxV6AssocGetMinSupport(nullptr));
  EXPECT_EQ(0, qrxV6AssocGetNumRules(nullptr));
  EXPECT_EQ(1, qrxV6AssocFirstItemset(nullptr, &sets));
  EXPECT_EQ(-2, qrxV6AssocFirstRule(nullptr, &rules));
  EXPECT_EQ(1, qrxV6AssocFreeRule(&rule));
  EXPECT_EQ(3, qrxV6AssocGetRuleSign(nullptr));
}

}  // namespace

namespace {

// A sequential-patterns result (type 2) with the given sequence lines.
std::string seqV6Text(const std::vector<std::string>& sequences) {
  // The type 2 text carries the lines but says 0 sequences, so the count has to be put in
  // afterwards; otherwise the header would announce none.
  std::string t = assocV6Text("Number of Transactions : 1000", "5", kAssocItemsets, sequences, "2");
  const std::string none = "0 sequences";
  t.replace(t.find(none), none.size(), std::to_string(sequences.size()) + " sequences");
  return t;
}

// Copies the item names out of each element, so the result can be compared after the sequence is
// gone. The element pointers are not freed here.
std::vector<std::vector<std::string>> seqElements(const QRXV6AssocSequence& s) {
  std::vector<std::vector<std::string>> out;
  for (int32_t i = 0; i < s.elementCount; ++i) {
    QRXV6AssocItemset* e = nullptr;
    EXPECT_EQ(0, s.getItemset(i, e));
    out.push_back(e->items);
  }
  return out;
}

TEST_F(V6Assoc, sequenceLines) {
  // Builds a line with eleven elements and its expected result side by side, so that a sequence of
  // more than a few elements is covered too.
  std::string eleven = "3 1.0 0.0 0.0 ";
  std::vector<std::vector<std::string>> elevenElements;
  for (int i = 1; i <= 11; ++i) {
    eleven += "<< [e" + std::to_string(i) + "] >> ";
    elevenElements.push_back({"e" + std::to_string(i)});
  }
  struct Case {
    std::string line;
    int valid;
    std::vector<std::vector<std::string>> elements;
  };
  // An element runs from << to >>, and its last item needs a blank before >>. An empty element
  // beside a real one is passed over, but a line with nothing except an empty one is invalid.
  const Case cases[] = {
      {"1 5.0 0.5 0.25 << [a] >> << [b] [c] >> \n", 1, {{"a"}, {"b", "c"}}},
      {"2 4.0 0.0 0.0 <<>> << [d] >>\n", 1, {{"d"}}},  // the empty element is skipped
      {eleven + "\n", 1, elevenElements},
      {"4 1.0 0.0 0.0 <<>> \n", 0, {}},
      {"5 1.0 0.0 0.0 << [a] >> << [b] \n", 0, {}},  // cut off before ">>"
      {"6 1.0 0.0 0.0 << [a]>> \n", 0, {}},          // no blank after the item
      {"7 1.0 0.x 0.0 << [a] >> \n", 0, {}},
  };
  for (const Case& c : cases) {
    QRXV6AssocSequence s(c.line.data(), static_cast<int32_t>(c.line.size()));
    EXPECT_EQ(c.valid, s.valid) << c.line;
    EXPECT_EQ(c.elements, seqElements(s)) << c.line;
  }
  const std::string first = cases[0].line;
  QRXV6AssocSequence s(first.data(), static_cast<int32_t>(first.size()));
  EXPECT_EQ(1, s.number);
  EXPECT_FLOAT_EQ(5.0f, s.support);
  EXPECT_FLOAT_EQ(0.5f, s.value3);
  EXPECT_FLOAT_EQ(0.25f, s.value4);
  QRXV6AssocItemset* e = nullptr;
  // The line has two elements, so 0 and 1 are the only valid positions.
  EXPECT_EQ(-2, s.getItemset(2, e));
  EXPECT_EQ(nullptr, e);
}

// A sequences file through the handle functions: the second header block,
// a malformed line between two good ones, the end, and null handles.
TEST_F(V6Assoc, sequenceFileHandles) {
  writeFile(te.file("s.res"), seqV6Text({"1 5.0 0.5 0.25 << [a] >> << [b] [c] >> ",
                                         "2 x 0.0 0.0 << [a] >> ",
                                         "3 2.0 0.0 0.0 << [c] >> "}));
  QRXV6AssocFile* file = nullptr;
  ASSERT_EQ(0, qrxV6AssocOpen(te.file("s.res").c_str(), &file));
  const QRXV6AssocHeader* header = nullptr;
  ASSERT_EQ(0, qrxV6AssocGetHeader(file, &header));
  EXPECT_EQ(500, qrxV6AssocGetNumCustomers(header));
  EXPECT_EQ(1000, qrxV6AssocGetNumTransactions(header));
  EXPECT_EQ(3, qrxV6AssocGetMaxItemsPerTA(header));
  EXPECT_EQ(6, qrxV6AssocGetSecondMaximum(header));
  EXPECT_FLOAT_EQ(4.5f, qrxV6AssocGetSecondAverage(header));
  // The base here is the number of customers; in a rules file the same 50 is taken of 1000
  // transactions and gives 5 percent.
  EXPECT_FLOAT_EQ(10.0f, qrxV6AssocGetMinSupport(header));  // 50 of 500 customers
  EXPECT_EQ(3, qrxV6AssocGetNumSequences(header));
  EXPECT_EQ(5, qrxV6AssocGetNumItemsets(header));
  EXPECT_EQ(0, qrxV6AssocGetNumRules(header));

  // A sequences file has no rules section.
  QRXV6AssocFile* rules = nullptr;
  // Starting the rule cursor succeeds all the same; the lack of rules shows only when the first
  // one is asked for.
  ASSERT_EQ(0, qrxV6AssocFirstRule(file, &rules));
  QRXV6AssocRule* rule = nullptr;
  EXPECT_EQ(-2, qrxV6AssocNextRule(rules, &rule));

  QRXV6AssocFile* sets = nullptr;
  // Started before the sequence cursor on purpose: the later start must end this one.
  ASSERT_EQ(0, qrxV6AssocFirstItemset(file, &sets));
  QRXV6AssocSequence* seq = nullptr;
  QRXV6AssocFile* cursor = nullptr;
  ASSERT_EQ(0, qrxV6AssocFirstSequence(file, &cursor));
  QRXV6AssocItemset* set = nullptr;
  EXPECT_EQ(-2, qrxV6AssocNextItemset(sets, &set));  // stopped by the sequence cursor
  ASSERT_EQ(0, qrxV6AssocNextSequence(cursor, &seq));
  EXPECT_FLOAT_EQ(5.0f, qrxV6AssocGetSequenceSupport(seq));
  EXPECT_FLOAT_EQ(0.5f, qrxV6AssocGetSequenceValue3(seq));
  EXPECT_FLOAT_EQ(0.25f, qrxV6AssocGetSequenceValue4(seq));
  QRXV6AssocSequence* elements = nullptr;
  ASSERT_EQ(0, qrxV6AssocGetElements(seq, &elements));
  ASSERT_EQ(2, qrxV6AssocGetNumElements(elements));
  QRXV6AssocItemset* element = nullptr;
  // Position 1 is the second element, [b] [c].
  ASSERT_EQ(0, qrxV6AssocGetElement(elements, 1, &element));
  EXPECT_EQ(2, qrxV6AssocGetNumItemNames(element));
  char* text = nullptr;
  // The text joins the bracketed items without the blanks between them. It belongs to the caller,
  // who gives it back with qrxV6AssocFreeText, which also clears the pointer.
  ASSERT_EQ(0, qrxV6AssocGetItemsetText(element, &text));
  EXPECT_STREQ("[b][c]", text);
  EXPECT_EQ(0, qrxV6AssocFreeText(&text));
  EXPECT_EQ(nullptr, text);
  EXPECT_FLOAT_EQ(0.0f, qrxV6AssocGetItemsetSupport(element));  // not an itemset line
  EXPECT_EQ(-2, qrxV6AssocGetElement(elements, 2, &element));
  EXPECT_EQ(nullptr, element);
  EXPECT_EQ(0, qrxV6AssocFreeSequence(&seq));
  EXPECT_EQ(nullptr, seq);
  // The malformed line is used up by the failed call, so the next call returns the third line.
  EXPECT_EQ(-2, qrxV6AssocNextSequence(cursor, &seq));  // malformed; the cursor goes on
  ASSERT_EQ(0, qrxV6AssocNextSequence(cursor, &seq));
  EXPECT_FLOAT_EQ(2.0f, qrxV6AssocGetSequenceSupport(seq));
  EXPECT_EQ(0, qrxV6AssocFreeSequence(&seq));
  EXPECT_EQ(-2, qrxV6AssocNextSequence(cursor, &seq));  // past the last
  EXPECT_EQ(nullptr, seq);
  // The method tells the end (1) from an error, but the handle function returns -2 for both, so a
  // caller of the handles cannot tell a bad line from the last one.
  EXPECT_EQ(1, file->nextSequence(seq));
  EXPECT_EQ(0, qrxV6AssocEndSequences(&cursor));
  EXPECT_EQ(nullptr, cursor);
  // Once the cursor is ended, the method answers with the error -2 instead of the end.
  EXPECT_EQ(-2, file->nextSequence(seq));
  qrxV6AssocClose(&file);

  EXPECT_EQ(-2, qrxV6AssocFirstSequence(nullptr, &cursor));
  EXPECT_EQ(-2, qrxV6AssocNextSequence(nullptr, &seq));
  // Ending a cursor that is already null counts as done and returns 0, whereas freeing a sequence
  // that is not there returns -2. The rule counterpart, qrxV6AssocFreeRule, returns 1 in that
  // case.
  EXPECT_EQ(0, qrxV6AssocEndSequences(&cursor));
  EXPECT_EQ(-2, qrxV6AssocFreeSequence(&seq));
  EXPECT_EQ(-2, qrxV6AssocGetElements(nullptr, &elements));
  EXPECT_EQ(0, qrxV6AssocGetNumElements(nullptr));
  EXPECT_EQ(-2, qrxV6AssocGetElement(nullptr, 0, &element));
  EXPECT_FLOAT_EQ(0.0f, qrxV6AssocGetSequenceSupport(nullptr));
  EXPECT_EQ(0, qrxV6AssocGetNumCustomers(nullptr));
  EXPECT_FLOAT_EQ(0.0f, qrxV6AssocGetSecondAverage(nullptr));
  EXPECT_EQ(0, qrxV6AssocGetNumSequences(nullptr));
}

// The values an itemset line and a rule line offer beside those the
// converter uses.
TEST_F(V6Assoc, itemsetAndRuleValues) {
  // The line holds the number, the support and two further values before the items, hence the 0 as
  // last argument. The blank inside [x y] is part of the name.
  const std::string line = "7 2.5 0.75 1.5 [x y] [z] \n";
  QRXV6AssocItemset set(line.data(), static_cast<int32_t>(line.size()), 0);
  ASSERT_EQ(1, set.valid);
  EXPECT_FLOAT_EQ(2.5f, qrxV6AssocGetItemsetSupport(&set));
  EXPECT_FLOAT_EQ(0.75f, qrxV6AssocGetItemsetValue3(&set));
  EXPECT_FLOAT_EQ(1.5f, qrxV6AssocGetItemsetValue4(&set));
  char* text = nullptr;
  ASSERT_EQ(0, qrxV6AssocGetItemsetText(&set, &text));
  EXPECT_STREQ("[x y][z]", text);
  EXPECT_EQ(0, qrxV6AssocFreeText(&text));
  // The first call cleared the pointer, so a second one finds nothing to free and returns -2.
  EXPECT_EQ(-2, qrxV6AssocFreeText(&text));
  EXPECT_EQ(-2, qrxV6AssocGetItemsetText(nullptr, &text));
  EXPECT_EQ(nullptr, text);
  EXPECT_FLOAT_EQ(0.0f, qrxV6AssocGetItemsetValue3(nullptr));

  const std::string ruleLine = "1 5.0 50.0 1.2 0.3 - [a]  ==> [b]\n";
  QRXV6AssocRule rule(ruleLine.data(), static_cast<int32_t>(ruleLine.size()));
  ASSERT_EQ(1, rule.valid);
  EXPECT_FLOAT_EQ(1.2f, qrxV6AssocGetRuleValue4(&rule));
  EXPECT_FLOAT_EQ(0.3f, qrxV6AssocGetRuleValue5(&rule));
  EXPECT_EQ(1, qrxV6AssocGetRuleSign(&rule));
  EXPECT_FLOAT_EQ(0.0f, qrxV6AssocGetItemsetValue4(rule.body));  // a rule side
  EXPECT_FLOAT_EQ(0.0f, qrxV6AssocGetRuleValue4(nullptr));
  EXPECT_FLOAT_EQ(0.0f, qrxV6AssocGetRuleValue5(nullptr));
  for (const char* other : {"1 5.0 50.0 1.2 0.3 * [a]  ==> [b]\n", "1 5.0 50.0 1.2 0.3 + [a]  ==> [b]\n"}) {
    QRXV6AssocRule r(other, static_cast<int32_t>(std::strlen(other)));
    // Position 19 is the sign: the number, the four values and the blanks take up positions 0 to
    // 18.
    EXPECT_EQ(other[19] == '*' ? 3 : 0, qrxV6AssocGetRuleSign(&r)) << other;
  }
}

}  // namespace
