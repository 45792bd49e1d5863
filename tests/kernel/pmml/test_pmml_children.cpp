// Child slots: placeholders, lists, copying, assignment, destruction,
// document order and keyed access.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXXMLHashTable.h"
#include "qrxgPMML.h"

using namespace qrxgPMML;

namespace {

// Checks how elements own and hand out their children: list editing, copying and assignment,
// position in the document, and lookup by key. Elements that are added or assigned are copied into
// the receiving tree, so many checks compare addresses and parent pointers to tell a copy from its
// source. A lookup that fails returns a placeholder and sets the caller's status to -2, unless it
// is already worse. Successful changes clear the stored compliance verdict, while reads and
// refused calls leave the flags as they were.
class ObjectModelChildrenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

// Turns a list of child pointers into their tag names, so that tests can compare document order by
// value. The names are copied into strings and stay valid after the elements change.
std::vector<std::string> tagsOf(const qrxg::OrderList& order) {
  std::vector<std::string> tags;
  for (const QRXXMLElement* e : order) tags.push_back(e->getElementType().c_str());
  return tags;
}

// A const getter always returns a reference, so a miss needs an object to refer to. The tree
// provides one per element type, whichever parent was asked.
TEST_F(ObjectModelChildrenTest, missesAnswerOnePlaceholderPerTypeAndTree) {
  QRXGPMML root;
  QRXGClusteringModel& model = root.openClusteringModel();
  short rc = 0;
  const QRXGCluster& first = model.getCluster(0, rc);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(first.containsName(), 0);
  // The status already holds something worse than -2, so the miss leaves it at -3 while still
  // returning the same placeholder.
  short rc2 = -3;
  EXPECT_EQ(&model.getCluster(0, rc2), &first);
  EXPECT_EQ(rc2, -3);
  model.addCluster();
  model.addCluster();
  rc = 0;
  // Two different clusters are asked for an extension that neither has, and both answer with the
  // same object.
  const QRXGExtension& e1 = model.getCluster(0, rc).getExtension(5, rc);
  const QRXGExtension& e2 = model.getCluster(1, rc).getExtension(5, rc);
  EXPECT_EQ(&e1, &e2);
  model.addExtension();
  const QRXGExtension& ext = model.getExtension(0, rc);
  // Even a different parent type gives the cluster placeholder that the model returned at the
  // start.
  EXPECT_EQ(&ext.getCluster(rc), &first);
  // A hit leaves rc alone.
  rc = 1;
  model.getCluster(1, rc);
  EXPECT_EQ(rc, 1);
}

// Index errors are reported by the return value and must leave the list and the flags untouched.
TEST_F(ObjectModelChildrenTest, listEditing) {
  QRXGClusteringModel model;
  EXPECT_EQ(model.removeCluster(0), -2);
  EXPECT_EQ(model.setCluster(0, QRXGCluster()), -2);
  model.addCluster();
  model.getClusters();  // verdict of a check survives reading
  model.setNumberOfClusters(1);
  EXPECT_EQ(model.compliesToDTD(), 0);
  // The whole flag word is saved, so the comparison below would notice any bit changed by the
  // refused call, not just the verdict.
  const uint32_t verdict = model.getFlags().getWord();
  // An index equal to the count is one past the last element: with one cluster only index 0 is
  // valid, so 1 is refused.
  EXPECT_EQ(model.removeCluster(model.getNbOfClusters()), -2);
  EXPECT_EQ(model.getFlags().getWord(), verdict);
  // The removal succeeds, so the stored verdict is dropped. It also empties the list, and presence
  // follows the number of entries.
  EXPECT_EQ(model.removeCluster(0), 0);
  EXPECT_EQ(model.containsCluster(), 0);
  EXPECT_EQ(model.getFlags().complianceChecked(), 0);

  QRXGCluster named;
  named.setName(QRXString("c"));
  model.addCluster(named);
  model.addCluster();
  EXPECT_EQ(model.setCluster(1, named), 0);
  short rc = 0;
  EXPECT_STREQ(model.getCluster(1, rc).getName(rc).c_str(), "c");
  // The stored element is a copy whose parent is the model; the local object passed in is not
  // linked to it.
  EXPECT_EQ(model.getCluster(1, rc).getParentElement(), &model);
  model.resetClusters();
  EXPECT_EQ(model.getNbOfClusters(), 0u);

  // Removing one entry of a text list removes exactly that entry.
  QRXGArray array;
  array.addElem(QRXString("a"));
  array.addElem(QRXString(""));
  array.addElem(QRXString("b"));
  // The list is "a", "", "b", so index 2 removes "b". The empty text is a real entry with its own
  // position and must remain at index 1.
  EXPECT_EQ(array.removeElem(2), 0);
  ASSERT_EQ(array.getNbOfElems(), 2u);
  EXPECT_STREQ(array.getElem(1, rc).c_str(), "");
  EXPECT_EQ(array.removeElem(5), -2);
}

// A copied neuron must be tied to its new parent all the way down, while the source stays where it
// was.
TEST_F(ObjectModelChildrenTest, addingACopyJoinsThisTree) {
  QRXGNeuralNetwork other;
  other.addNeuralLayer();
  QRXGNeuralLayer& otherLayer = other.openNeuralLayers()[0];
  otherLayer.addNeuron();
  QRXGNeuron& foreign = otherLayer.openNeurons()[0];
  foreign.setId(QRXString("n1"));
  foreign.addCon();
  QRXGNeuralLayer layer;
  layer.addNeuron(foreign);
  QRXGNeuron& added = layer.openNeurons().back();
  EXPECT_EQ(added.getParentElement(), &layer);
  // The child of the copy must point to the copy. If it still pointed to the source neuron, it
  // would refer into another tree.
  EXPECT_EQ(added.openCons()[0].getParentElement(), &added);
  EXPECT_EQ(foreign.getParentElement(), &otherLayer);

  QRXGNeuron empty;
  // Assignment replaces the content, here dropping the one Con, but not the place in the tree: the
  // target keeps its parent.
  added = empty;
  EXPECT_EQ(added.getNbOfCons(), 0u);
  EXPECT_EQ(added.getParentElement(), &layer);
}

// A copy made by the constructor belongs to no tree until it is added to one, even when its source
// sits deep inside a tree.
TEST_F(ObjectModelChildrenTest, copiesStandAloneAndNeverTouchTheSource) {
  QRXGPMML root;
  QRXGTreeModel& tree = root.openTreeModel();
  QRXGNode& node = tree.openNode();
  node.setScore(QRXString("yes"));
  node.addNode();
  node.openNodes()[0].setScore(QRXString("inner"));
  node.openTrue();

  QRXGNode copy(node);
  EXPECT_FALSE(copy.hasParentElement());
  EXPECT_FALSE(copy.hasTreeInfrastructure());
  // The state bits are copied with the content, although the parent and the tree data are not.
  EXPECT_EQ(copy.getFlags().getWord(), node.getFlags().getWord());
  short rc = 0;
  EXPECT_STREQ(copy.getNode(0, rc).getScore(rc).c_str(), "inner");
  EXPECT_EQ(copy.getNode(0, rc).getParentElement(), &copy);
  EXPECT_EQ(node.openNodes()[0].getParentElement(), &node);

  QRXGPMML rootCopy(root);
  EXPECT_FALSE(rootCopy.hasTreeInfrastructure());
  QRXString a, b;
  root.buildXML(a, 1);
  rootCopy.buildXML(b, 1);
  EXPECT_STREQ(a.c_str(), b.c_str());

  // Self-assignment and assignment from an own descendant.
  const QRXGNode& same = node;  // through a reference, as callers meet it
  node = same;
  EXPECT_STREQ(node.getScore(rc).c_str(), "yes");
  // The source is a child of the target, so replacing the target's children also destroys the
  // source. Its content has to be taken over first. Afterwards the node has the score "inner" and
  // no children, as the inner node had none.
  node = node.getNode(0, rc);
  EXPECT_STREQ(node.getScore(rc).c_str(), "inner");
  EXPECT_EQ(node.getNbOfNodes(), 0u);
  EXPECT_EQ(rc, 0);
}

// Which element kinds are hidden is decided per tree and affects writing as well as parsing, so a
// copy must carry these settings along to write the same text.
TEST_F(ObjectModelChildrenTest, copiesOfSelectivelyParsedTreesWriteWhatTheSourceWrites) {
  const QRXString doc(
      "<PMML version=\"2.1\"><Header copyright=\"c\"/><DataDictionary>"
      "<DataField name=\"x\" optype=\"continuous\"/></DataDictionary></PMML>");
  // The root's own id hidden: the source writes nothing, and so must its copy.
  QRXGPMML hiddenRoot;
  // Everything is hidden first and single kinds are then activated. Here only the dictionary is,
  // so the root stays hidden and nothing is written.
  hiddenRoot.hideAll();
  hiddenRoot.activateElement(QRXGDataDictionary::getID());
  ASSERT_EQ(hiddenRoot.parseString(doc), 0);
  // A child of a hidden kind that the caller adds after the parse.
  QRXGPMML hiddenHeader;
  hiddenHeader.hideAll();
  for (uint32_t id : {QRXGPMML::getID(), QRXGDataDictionary::getID(), QRXGDataField::getID()})
    hiddenHeader.activateElement(id);
  ASSERT_EQ(hiddenHeader.parseString(doc), 0);
  // The header kind is still hidden when the caller adds this child by hand, so it exists in the
  // tree without having come from the parser.
  hiddenHeader.openHeader().setCopyright(QRXString("later"));
  for (const QRXGPMML* source : {&hiddenRoot, &hiddenHeader}) {
    QRXGPMML copy(*source);
    QRXString a, b;
    source->buildXML(a, 1);
    copy.buildXML(b, 1);
    EXPECT_STREQ(b.c_str(), a.c_str());
    EXPECT_EQ(copy.getFlags().getWord(), source->getFlags().getWord());
  }
  QRXString a, b;
  hiddenRoot.buildXML(a, 1);
  EXPECT_STREQ(a.c_str(), "");
  // A copy of a child of such a tree: the node kind stays hidden in the copy.
  short rc = 0;
  // Only part of the tree is copied here, and the copy has no root to ask. The last two checks
  // show that it still knows which kinds are hidden.
  QRXGDataDictionary dictionary(hiddenHeader.getDataDictionary(rc));
  dictionary.buildXML(b, -1);
  EXPECT_STREQ(b.c_str(), "<DataDictionary><DataField name=\"x\" optype=\"continuous\"/></DataDictionary>");
  EXPECT_EQ(dictionary.isHidden(QRXGHeader::getID()), 1);
  EXPECT_EQ(dictionary.isHidden(QRXGDataField::getID()), 0);
}

// Returns the position of an element within the model's own list, with two special answers for
// elements that are not in it.
TEST_F(ObjectModelChildrenTest, indexOfAModelsOwnChildren) {
  QRXGClusteringModel clusters;
  const QRXGCluster loose;
  // With an empty list the answer is 0 even for a foreign element; -1 appears only once the list
  // has entries. A result of 0 alone therefore does not prove membership.
  EXPECT_EQ(clusters.getIndexOfCluster(loose), 0);
  QRXGAssociationModel rules;
  EXPECT_EQ(rules.getIndexOfItemset(QRXGItemset()), 0);
  EXPECT_EQ(rules.getIndexOfAssociationRule(QRXGAssociationRule()), 0);
  short rc = 0;
  for (int k = 0; k < 3; ++k) {
    clusters.addCluster();
    rules.addItemset();
    rules.addAssociationRule();
  }
  // The three entries of each list have the same content, yet each gets its own index, so the
  // match goes by identity and not by value.
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(clusters.getIndexOfCluster(clusters.getCluster(k, rc)), static_cast<int32_t>(k));
    EXPECT_EQ(rules.getIndexOfItemset(rules.getItemset(k, rc)), static_cast<int32_t>(k));
    EXPECT_EQ(rules.getIndexOfAssociationRule(rules.getAssociationRule(k, rc)), static_cast<int32_t>(k));
  }
  EXPECT_EQ(rc, 0);
  // An element that is not one of the model's own has no position there.
  EXPECT_EQ(clusters.getIndexOfCluster(loose), -1);
  // Index 7 does not exist, so the getter returns the placeholder, which is not in the list
  // either.
  EXPECT_EQ(clusters.getIndexOfCluster(clusters.getCluster(7, rc)), -1);
}

// Children of different kinds are kept in separate lists, so the order in which they were mixed
// has to be recorded in addition and kept up to date by each change.
TEST_F(ObjectModelChildrenTest, documentOrderOfApply) {
  QRXGApply apply;
  apply.addFieldRef();
  apply.addConstant();
  apply.addFieldRef();
  EXPECT_EQ(tagsOf(apply.getChildElements()),
            (std::vector<std::string>{"FieldRef", "Constant", "FieldRef"}));
  short rc = 0;
  // Index 1 counts only the FieldRef children; in document order the same element is at index 2,
  // behind the Constant.
  EXPECT_EQ(&apply.getFieldRef(1, rc), apply.getChildElements()[2]);
  // A copy keeps the order of the source.
  QRXGApply copy(apply);
  EXPECT_EQ(tagsOf(copy.getChildElements()),
            (std::vector<std::string>{"FieldRef", "Constant", "FieldRef"}));
  QRXGApply assigned;
  assigned.addApply();
  // The Apply child that the target had before must vanish from the order list too, or that list
  // would point to a destroyed element.
  assigned = apply;
  EXPECT_EQ(tagsOf(assigned.getChildElements()),
            (std::vector<std::string>{"FieldRef", "Constant", "FieldRef"}));
  EXPECT_EQ(apply.removeFieldRef(0), 0);
  EXPECT_EQ(tagsOf(apply.getChildElements()), (std::vector<std::string>{"Constant", "FieldRef"}));
  apply.resetConstants();
  EXPECT_EQ(tagsOf(apply.getChildElements()), (std::vector<std::string>{"FieldRef"}));

  QRXGDerivedField derived;
  derived.openConstant();
  // Opening a single child slot twice returns the existing child and must not enter it in the
  // order a second time.
  derived.openConstant();
  EXPECT_EQ(derived.getChildElements().size(), 1u);
  derived.resetConstant();
  EXPECT_EQ(derived.getChildElements().size(), 0u);

  QRXGClusteringModel model;
  QRXGComparisonMeasure& m = model.openComparisonMeasure();
  model.setNumberOfClusters(1);
  model.compliesToDTD();
  // The existing child is returned, but the verdict is dropped all the same, because the caller
  // can now change the child through the reference.
  EXPECT_EQ(&model.openComparisonMeasure(), &m);
  EXPECT_EQ(model.getFlags().complianceChecked(), 0);
}

// Keys are held for the whole tree, but each container answers only for its own children.
TEST_F(ObjectModelChildrenTest, keyedAccessAndRemoval) {
  QRXGPMML root;
  root.activateReferenceTracking();
  QRXGNeuralNetwork& net = root.openNeuralNetwork();
  net.addNeuralLayer();
  net.addNeuralLayer();
  QRXGNeuralLayer& l1 = net.openNeuralLayers()[0];
  QRXGNeuralLayer& l2 = net.openNeuralLayers()[1];
  l1.addNeuron();
  // This key contains a character that is escaped in XML. Lookups take the plain text, so "a&b"
  // finds it and "a&amp;b" further down does not.
  l1.openNeurons()[0].setId(QRXString("a&b"));
  l2.addNeuron();
  l2.openNeurons()[0].setId(QRXString("z"));
  short rc = 0;
  EXPECT_EQ(&l1.getNeuronWithKey(QRXString("a&b"), rc), &l1.openNeurons()[0]);
  EXPECT_EQ(rc, 0);
  // A key of another container of the tree is no answer of this one.
  EXPECT_NE(&l2.getNeuronWithKey(QRXString("a&b"), rc), &l1.openNeurons()[0]);
  EXPECT_EQ(rc, -2);
  EXPECT_NE(&l2.openNeuronWithKey(QRXString("a&b"), rc), &l1.openNeurons()[0]);
  EXPECT_EQ(l2.removeNeuronWithKey(QRXString("a&b")), -2);
  EXPECT_EQ(l1.getNbOfNeurons(), 1u);
  // The same key in both layers: each layer answers and removes its own.
  l1.addNeuron();
  l1.openNeurons()[1].setId(QRXString("n"));
  l2.addNeuron();
  l2.openNeurons()[1].setId(QRXString("n"));
  rc = 0;
  EXPECT_EQ(&l2.getNeuronWithKey(QRXString("n"), rc), &l2.openNeurons()[1]);
  EXPECT_EQ(&l1.getNeuronWithKey(QRXString("n"), rc), &l1.openNeurons()[1]);
  EXPECT_EQ(rc, 0);
  // Both layers hold "n". Removing it from the second must leave the first layer's neuron and its
  // key alone, which the next removal relies on.
  EXPECT_EQ(l2.removeNeuronWithKey(QRXString("n")), 0);
  EXPECT_EQ(l2.getNbOfNeurons(), 1u);
  EXPECT_EQ(l1.getNbOfNeurons(), 2u);
  EXPECT_EQ(l1.removeNeuronWithKey(QRXString("n")), 0);
  EXPECT_EQ(l1.removeNeuronWithKey(QRXString("a&amp;b")), -2);
  EXPECT_EQ(l1.removeNeuronWithKey(QRXString("a&b")), 0);
  EXPECT_EQ(l1.getNbOfNeurons(), 0u);
  l1.getNeuronWithKey(QRXString("a&b"), rc);
  EXPECT_EQ(rc, -2);

  // A placeholder handed out for writing is not the one later misses see.
  rc = 0;
  // The caller may write to this placeholder, so it must be separate from the shared one.
  // Otherwise the bias of 3.0 would appear in every later miss.
  QRXGNeuron& scratch = l2.openNeuronWithKey(QRXString("none"), rc);
  EXPECT_EQ(rc, -2);
  scratch.setBias(3.0);
  short rc2 = 0;
  const QRXGNeuron& later = l2.getNeuronWithKey(QRXString("none"), rc2);
  EXPECT_NE(&later, &scratch);
  EXPECT_EQ(later.containsBias(), 0);

  // Without tracking keyed access answers the placeholder.
  QRXGNeuralInputs inputs;
  inputs.addNeuralInput();
  inputs.openNeuralInputs()[0].setId(QRXString("i"));
  rc = 0;
  inputs.getNeuralInputWithKey(QRXString("i"), rc);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(inputs.removeNeuralInputWithKey(QRXString("i")), -2);
}

// Counts the entries of the key table around each change, so that a key left behind or withdrawn
// twice shows up as a wrong number.
TEST_F(ObjectModelChildrenTest, keysOfCopiesAndDestroyedElements) {
  QRXGPMML root;
  root.activateReferenceTracking();
  QRXGDataDictionary& dict = root.openDataDictionary();
  dict.addDataField();
  dict.openDataFields()[0].setName(QRXString("f"));
  const QRXXMLHashTable& table = root.openTreeInfrastructure().getReferables();
  const uint32_t before = table.getNbOfEntries();
  // The copy has the same name as its source and still gets an entry of its own, so duplicate keys
  // are counted one by one. Removing the copy then takes away just that entry, and "f" still leads
  // to the first field.
  dict.addDataField(dict.openDataFields()[0]);
  EXPECT_EQ(table.getNbOfEntries(), before + 1);
  EXPECT_EQ(dict.removeDataField(1), 0);
  EXPECT_EQ(table.getNbOfEntries(), before);
  short rc = 0;
  EXPECT_EQ(&dict.getDataFieldWithKey(QRXString("f"), rc), &dict.openDataFields()[0]);
  // reset withdraws the key and empties the element.
  QRXGDataField& f = dict.openDataFields()[0];
  EXPECT_EQ(f.reset(), 0);
  EXPECT_EQ(table.getNbOfEntries(), before - 1);
  EXPECT_EQ(f.containsName(), 0);
  // The name is gone after the reset, but this attribute counts as present without having been set
  // in this test, so reset returns the element to its initial state and does not simply clear
  // every presence mark.
  EXPECT_EQ(f.containsIsCyclic(), 1);
  EXPECT_EQ(f.getFlags().getElementTypeID(), 14u);
}

// Reset must lead back to the state of a new element: no change if nothing was set, and default
// values and empty lists otherwise.
TEST_F(ObjectModelChildrenTest, resetOfAnUntouchedElementChangesNothing) {
  QRXGHeader header;
  const uint32_t word = header.getFlags().getWord();
  EXPECT_EQ(header.reset(), 0);
  EXPECT_EQ(header.getFlags().getWord(), word);
  QRXGRegression regression;
  regression.setNormalizationMethod(QRXString("softmax"));
  regression.addResultField();
  EXPECT_EQ(regression.reset(), 0);
  short rc = 0;
  EXPECT_STREQ(regression.getNormalizationMethodString(rc).c_str(), "none");
  EXPECT_EQ(regression.getNbOfResultFields(), 0u);
  // The complete word is compared, 67 + 524288 = 524355, so any other bit left over from the
  // attribute or the removed child would fail the test.
  EXPECT_EQ(regression.getFlags().getWord(), 67u | (1u << 19));
}

}  // namespace
