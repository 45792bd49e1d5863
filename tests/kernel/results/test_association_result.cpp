/*
 * Builds an association result from hand-made items, item sets and rules, then looks for the
 * expected elements in the PMML it saves. Item sets refer to items by position and rules to item
 * sets by position, so the lists are set in that order before saving.
 */
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDAssociationResult.h"
#include "QRXDMemData.h"
#include "QRXUXMLostream.h"
#include "test_results_support.h"

namespace {

using AssociationResultTest = ResultTest;

TEST_F(AssociationResultTest, itemsItemsetsAndRulesAsPMML) {
  QRXCategoricalField item("item", 8, QRX_FT_CATEGORICAL);
  QRXCategoricalField transaction("basket", 8, QRX_FT_CATEGORICAL);
  QRXDAssociationResult r(&item, &transaction);
  r.updateName("shop");
  EXPECT_EQ(QRX_FRI_TRANSACTION, (*r.getDiscFieldIndicators())[1]);
  QRXArray<QRXString> items(QRXString(), 3);
  items.addAsLast("a");
  // The empty item keeps position 1 without being written, so c is still saved with id 2 and the
  // ids 0 and 2 below match it.
  items.addAsLast("");
  items.addAsLast("c");
  QRXArray<QRXString> mapped(QRXString(), 3);
  mapped.addAsLast("a");
  mapped.addAsLast("");
  mapped.addAsLast("Cheese");
  ASSERT_EQ(0, r.setItems(&items, &mapped));
  QRXArray<int32_t> ids(0, 2);
  ids.addAsLast(0);
  ids.addAsLast(2);
  QRXDAssocItemset set(&ids, 50);
  QRXArray<QRXDAssocItemset*> sets(nullptr, 2);
  sets.addAsLast(&set);
  ASSERT_EQ(0, r.setItemsets(&sets));
  QRXDAssocRule rule(0, 0, 0, 40, 0.8);
  QRXArray<QRXDAssocRule*> rules(nullptr, 2);
  rules.addAsLast(&rule);
  // An empty rule slot still counts in numberOfRules, hence 2, and is saved with -1 for both sides
  // and zero support and confidence.
  rules.addAsLast(nullptr);
  ASSERT_EQ(0, r.setRules(&rules));
  // Supports are saved as shares of this number: 50 / 200 = 0.25 for the item set and 40 / 200 =
  // 0.2 for the rule.
  r.numberOfTransactions = 200;
  r.numberOfItems = 2;

  std::ostringstream text;
  {
    QRXUXMLostream out(text, 0);
    EXPECT_EQ(0, r.saveResultsXML(out));
  }
  const std::string s = text.str();
  EXPECT_NE(std::string::npos, s.find("<AssociationModel modelName=\"shop\" functionName=\"associationRules\" "
                                      "algorithmName=\"apriori\" numberOfTransactions=\"200\" minimumSupport=\"0\" "
                                      "minimumConfidence=\"0\" numberOfItems=\"2\" numberOfItemsets=\"1\" "
                                      "numberOfRules=\"2\">"));
  EXPECT_NE(std::string::npos, s.find("<Item id=\"0\" value=\"a\"/>"));
  EXPECT_EQ(std::string::npos, s.find("<Item id=\"1\""));
  // Item 0 is mapped to its own name and gets no mappedValue; Cheese differs from c and is
  // written.
  EXPECT_NE(std::string::npos, s.find("<Item id=\"2\" value=\"c\" mappedValue=\"Cheese\"/>"));
  EXPECT_NE(std::string::npos, s.find("<Itemset id=\"0\" support=\"0.25\" numberOfItems=\"2\">"));
  EXPECT_NE(std::string::npos, s.find("<AssociationRule antecedent=\"0\" consequent=\"0\" support=\"0.2\" "
                                      "confidence=\"0.8\"/>"));
  EXPECT_NE(std::string::npos, s.find("<AssociationRule antecedent=\"-1\" consequent=\"-1\" support=\"0\" "
                                      "confidence=\"0\"/>"));
  EXPECT_NE(std::string::npos, s.find("<Application name=\"Velmora Mining\" version=\"8.1\"/>"));
  EXPECT_EQ(-2, r.loadResults(QRXDMemData(reinterpret_cast<const unsigned char*>(""), 0, "x"), nullptr));
}

}  // namespace
