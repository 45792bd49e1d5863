// Taxonomies over flat-file path tables: levels of several paths, recursive
// paths, common parents, cycles, duplicate paths and unreadable tables.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QRXCategoricalField.h"
#include "QRXDTaxonomy.h"
#include "QRXDataCursorAux.h"
#include "QRXMsg.h"
#include "test_flat_file_support.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Builds taxonomies from child/parent records written to flat files and checks the items, links
// and reports that result. tableText writes a table and describes it; recursivePath reads a path
// from that text plus a path clause, while plainPath builds one from an opened cursor and its two
// fields. The tests hand such paths to addTaxPath and then query by item name or index. Adding a
// path does not yet read its table: the first lookup does, so cycles and unreadable files show up
// there and not in the status of addTaxPath.
class TaxonomyTest : public FlatFileTest {
 protected:
  // The data-source text of a table "name" of child/parent records.
  std::string tableText(const std::string& name, const Pairs& records) {
    std::string bytes;
    for (const auto& [child, parent] : records) {
      // The blanks bring the parent to column 8, where PARENT starts: "apple" gets two, "a" gets
      // six. Child names must fit the six columns of CHILD, as the padding length is an unsigned
      // subtraction.
      bytes += child + std::string(7 - child.size(), ' ') + parent + "\n";
    }
    const std::string data = put(name + ".dat", bytes);
    return name + "\ndatatype ORVEXFILE\ndatafiles 1\n" + data +
           "\nrecllen 13\ndatafields 2\nCHILD\ncat single 1 1 6\nPARENT\ncat single 1 8 13\n"
           "computed-fields 0\nrecord-filter-disjunctions 0\n";
  }
  // A path read from its text (always recursive).
  QRXDTaxonomyPath* recursivePath(const std::string& name, const Pairs& records) {
    std::istringstream in(tableText(name, records) + "taxonomy-path-fields 2\n0 CHILD\n1\nPARENT\n");
    // Starts at 1 so that the check for 0 proves the constructor set it.
    short status = 1;
    auto* path = new QRXDTaxonomyPath(status, in);
    EXPECT_EQ(0, status);
    return path;
  }
  QRXDTaxonomyPath* plainPath(const std::string& name, const Pairs& records) {
    short status = 0;
    auto input = source(status, tableText(name, records));
    EXPECT_EQ(0, status);
    QRXCategoricalField* child = nullptr;
    QRXCategoricalField* parent = nullptr;
    input->getDiscreteNonNumericField("CHILD", child);
    input->getDiscreteNonNumericField("PARENT", parent);
    // The order gives the levels from the bottom up: child first, then parent.
    QRXArray<QRXCategoricalField*> fields(nullptr, 2);
    fields.addAsLast(child);
    fields.addAsLast(parent);
    // The path gets the bare cursor pointer, so the two fields had to be fetched while input still
    // held it.
    return new QRXDTaxonomyPath(input.release(), &fields, 0);
  }
  // Takes over the array a query returns and frees it. A null result gives "<null>", which keeps
  // it apart from an empty array, whose text is "".
  static std::string names(QRXDTaxonomy& t, QRXArray<int32_t>* items) {
    std::unique_ptr<QRXArray<int32_t>> owned(items);
    if (!owned) return "<null>";
    std::string out;
    for (int32_t i = 0; i < owned->size(); ++i) {
      if (i > 0) out += ",";
      out += t.getItemName((*owned)[i]);
    }
    return out;
  }
};

TEST_F(TaxonomyTest, levelsOfSeveralPathsAndCommonParents) {
  QRXDTaxonomy t("food");
  ASSERT_EQ(0, t.addTaxPath(plainPath("articles", {{"apple", "fruit"}, {"pear", "fruit"},
                                                   {"carrot", "veg"}})));
  // The children here are the parent values of the first path, which joins the two into apple,
  // fruit, food. Apple and carrot thus meet only at food, one level above fruit and veg.
  ASSERT_EQ(0, t.addTaxPath(plainPath("groups", {{"fruit", "food"}, {"veg", "food"}})));
  const int32_t apple = t.getItemIndex("apple");
  const int32_t pear = t.getItemIndex("pear");
  const int32_t carrot = t.getItemIndex("carrot");
  ASSERT_GE(apple, 0);
  EXPECT_STREQ("fruit", t.getItemName(t.getCommonParent(apple, pear)));
  EXPECT_STREQ("food", t.getItemName(t.getCommonParent(apple, carrot)));
  EXPECT_EQ(apple, t.getCommonParent(apple, apple));
  EXPECT_EQ("fruit", names(t, t.getParents(apple)));
  EXPECT_EQ("food", names(t, t.getParents(t.getItemIndex("fruit"))));
  EXPECT_EQ("apple,pear", names(t, t.getChildren(t.getItemIndex("fruit"))));
  EXPECT_EQ("<null>", names(t, t.getChildren(apple)));
  EXPECT_EQ("<null>", names(t, t.getParents(t.getItemIndex("food"))));
  EXPECT_EQ(-1, t.getItemIndex("plum"));
  // The two tables hold six different names, so 99 is no item index.
  EXPECT_EQ(-1, t.getCommonParent(apple, 99));
  // Level 0 lies below every path's parent column: no alias.
  EXPECT_EQ(nullptr, t.getItemAlias(apple));
}

TEST_F(TaxonomyTest, recursivePathKeepsOneItemPerParentValue) {
  QRXDTaxonomy t("chain");
  // "b" is the parent in one record and the child in the next. As one item it links a to c within
  // a single path, unlike in a plain path, where the two columns give separate items.
  ASSERT_EQ(0, t.addTaxPath(recursivePath("tree", {{"a", "b"}, {"b", "c"}})));
  EXPECT_EQ("b", names(t, t.getParents(t.getItemIndex("a"))));
  EXPECT_EQ("c", names(t, t.getParents(t.getItemIndex("b"))));
  EXPECT_EQ("b", names(t, t.getChildren(t.getItemIndex("c"))));
  // An item counts among its own ancestors here: c lies above a, so c itself is the common parent.
  EXPECT_STREQ("c", t.getItemName(t.getCommonParent(t.getItemIndex("a"), t.getItemIndex("c"))));
}

TEST_F(TaxonomyTest, repeatedRecordAndChildFirstLookup) {
  QRXDTaxonomy t;
  EXPECT_EQ(nullptr, t.getName());
  ASSERT_EQ(0, t.addTaxPath(plainPath("p", {{"a", "b"}, {"a", "b"}, {"b", "c"}})));
  // The repeated record is not merged, so the same parent is listed twice.
  EXPECT_EQ("b,b", names(t, t.getParents(t.getItemIndex("a"))));
  // "b" is a child and a parent value: the child item comes first.
  const int32_t b = t.getItemIndex("b");
  EXPECT_EQ("c", names(t, t.getParents(b)));
  // The children of "b" hang on the item of the parent column, which the lookup by name does not
  // return.
  EXPECT_EQ("<null>", names(t, t.getChildren(b)));
}

TEST_F(TaxonomyTest, aCycleALeafReachesIsReportedAndEmptiesTheTaxonomy) {
  QRXDTaxonomy t("loop");
  ASSERT_EQ(0, t.addTaxPath(recursivePath("t", {{"x", "a"}, {"a", "b"}, {"b", "a"}})));
  // This lookup loads the path: from the leaf x the climb runs a, b and back to a. The report
  // comes now, and the items are dropped.
  EXPECT_EQ(-1, t.getItemIndex("a"));
  EXPECT_EQ("E 2706", raised().back());
  EXPECT_EQ("loop", lastArg(1));
  EXPECT_EQ("b;a;b", lastArg(2));
  EXPECT_EQ(nullptr, t.getParents(0));
  EXPECT_EQ(-1, t.getCommonParent(0, 1));
}

TEST_F(TaxonomyTest, aCycleNoLeafReachesIsNotReportedAndItsItemsStay) {
  // In both tables each item is the parent of some item, so there is no leaf to start a climb
  // from: a two-item ring and an item that is its own parent.
  for (const Pairs& records : {Pairs{{"a", "b"}, {"b", "a"}}, Pairs{{"s", "s"}}}) {
    QRXDTaxonomy t("loop");
    ASSERT_EQ(0, t.addTaxPath(recursivePath("t", records)));
    const int32_t first = t.getItemIndex(records[0].first.c_str());
    EXPECT_GE(first, 0) << records[0].first;
    EXPECT_EQ(records[0].second, names(t, t.getParents(first)));
    EXPECT_EQ(Reports{}, raised());
  }
}

TEST_F(TaxonomyTest, duplicatePathIsRefused) {
  QRXDTaxonomy t("dup");
  ASSERT_EQ(0, t.addTaxPath(plainPath("same", {{"a", "b"}})));
  // The table name alone makes the path a duplicate, as the records differ. A refused path stays
  // with the caller, hence the unique_ptr.
  std::unique_ptr<QRXDTaxonomyPath> second(plainPath("same", {{"c", "d"}}));
  EXPECT_EQ(-2, t.addTaxPath(second.get()));
  EXPECT_EQ("E 2678", raised().back());
  EXPECT_EQ("same", lastArg(1));
  EXPECT_EQ(1, t.getTaxPaths()->size());
}

TEST_F(TaxonomyTest, pathAddedAfterLoadingIsLoadedAtOnce) {
  QRXDTaxonomy t("late");
  ASSERT_EQ(0, t.addTaxPath(plainPath("first", {{"a", "g"}})));
  // Forces the first path to load. Without this lookup both paths would load together and the late
  // case would not be tested.
  ASSERT_GE(t.getItemIndex("a"), 0);
  ASSERT_EQ(0, t.addTaxPath(plainPath("second", {{"g", "top"}})));
  EXPECT_EQ("top", names(t, t.getParents(t.getItemIndex("g"))));
}

TEST_F(TaxonomyTest, unreadableTableLeavesNoItems) {
  QRXDTaxonomy t("broken");
  QRXDTaxonomyPath* path = plainPath("gone", {{"a", "b"}});
  ASSERT_EQ(0, t.addTaxPath(path));
  // Has to come after plainPath, which writes the file, and before the first lookup, which reads
  // it.
  std::remove(file("gone.dat").c_str());
  EXPECT_EQ(-1, t.getItemIndex("a"));
  EXPECT_EQ(nullptr, t.getItemName(0));
  EXPECT_EQ(nullptr, t.getItemAlias(0));
}

TEST_F(TaxonomyTest, pathTextNamingAnUnknownField) {
  std::istringstream in(tableText("t", {{"a", "b"}}) + "taxonomy-path-fields 2\n0 CHILD\n1 NOPE\n");
  short status = 0;
  QRXDTaxonomyPath path(status, in);
  EXPECT_EQ(-2, status);
  EXPECT_EQ("E 2032", raised().back());
  EXPECT_EQ("t", lastArg(1));
  EXPECT_EQ("NOPE", lastArg(2));
}

}  // namespace
