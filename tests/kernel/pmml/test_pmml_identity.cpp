// Element ids, tags and class names of the PMML object model, and the flag
// word after construction. The tables are typed from the vocabulary, not
// taken from the generator's table, so that a slip in either shows.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "qrxgPMML.h"

using namespace qrxgPMML;

namespace {

// Checks how element ids, tags and classes of the object model map onto each other, and what a
// newly constructed element holds in its 32-bit flag word. The tag table is the reference: one
// test walks it by id through the static lookups, and expectIdentity puts the same questions to
// single classes, partly through their base class. The later tests read the flag word itself, with
// the element id in the low seven bits and attribute bits further up. The fixture sets the default
// converter to UTF-8 before each test, and a failure there keeps the test body from running.
class ObjectModelIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(QRXString::setDefaultConverter("UTF-8"), 0); }
};

// The position in the table is the element id, so an entry inserted or moved shifts the ids of
// those behind it. Array fills 1 to 3 and Matrix 5 to 7. Covariances (83) and CoVariances (110)
// differ only in the case of one letter, so a lookup that ignored case would mix them up.
const char* const kTags[116] = {
    "XML_element", "Array", "Array", "Array", "MatCell", "Matrix", "Matrix", "Matrix",
    "Application", "Annotation", "Timestamp", "Header", "Value", "Interval", "DataField", "row",
    "InlineTable", "ChildParent", "Taxonomy", "DataDictionary", "Constant", "FieldRef",
    "LinearNorm", "NormContinuous", "NormDiscrete", "DiscretizeBin", "Discretize",
    "FieldColumnPair", "MapValues", "ParameterField", "Apply", "DefineFunction", "DerivedField",
    "TransformationDictionary", "MiningField", "MiningSchema", "OutputField", "Output",
    "ResultField", "Counts", "Quantile", "NumericInfo", "DiscrStats", "ContStats",
    "PartitionFieldStats", "Partition", "UnivariateStats", "ModelStats", "X-RecordsPerBin",
    "X-SumPredValPerBin", "X-SumPredErrPerBin", "X-SumSqrDevPerBin", "X-RelChiSqrPerBin",
    "X-AccuracyData", "X-XCoordinates", "X-YCoordinates", "X-BoundaryValues",
    "X-OptimumYCoordinates", "X-LiftData", "X-ConfusionMatrix", "X-Quality", "X-Correlations",
    "X-FieldQuality", "Extension", "NumericPredictor", "CategoricalPredictor", "RegressionTable",
    "Regression", "RegressionModel", "SimplePredicate", "SimpleSetPredicate", "True", "False",
    "CompoundPredicate", "ScoreDistribution", "Node", "TreeModel", "Item", "ItemRef", "Itemset",
    "AssociationRule", "AssociationModel", "CenterFields", "Covariances", "Comparisons",
    "ClusteringField", "euclidean", "squaredEuclidean", "cityBlock", "chebychev", "minkowski",
    "simpleMatching", "jaccard", "tanimoto", "binarySimilarity", "ComparisonMeasure", "Cluster",
    "ClusteringModel", "NeuralInput", "NeuralInputs", "NeuralOutput", "NeuralOutputs", "Con",
    "Neuron", "NeuralLayer", "NeuralNetwork", "DecisionTree", "MiningModel", "Centers",
    "Variances", "CoVariances", "Region", "RBFModel", "MiningBuildTask", "TableLocator", "PMML"};

TEST_F(ObjectModelIdentityTest, everyIdHasItsTagAndEveryTagItsFirstId) {
  for (uint32_t id = 0; id < 116; ++id) {
    EXPECT_STREQ(QRXGPMML::getElemTypeWithID(id).c_str(), kTags[id]) << id;
    // Going to the tag and back loses the id only where a tag is shared: 3 gives Array and Array
    // gives 1, 7 gives Matrix and Matrix gives 5.
    const uint32_t back = QRXGPMML::getElemIDForType(QRXString(kTags[id]));
    // The shared tags answer their first id.
    const uint32_t expected = (id == 2 || id == 3) ? 1 : (id == 6 || id == 7) ? 5 : id;
    EXPECT_EQ(back, expected) << kTags[id];
  }
  // 116 is the first id past the table and the uint32_t maximum the last one possible; both must
  // give an empty string.
  EXPECT_STREQ(QRXGPMML::getElemTypeWithID(116).c_str(), "");
  EXPECT_STREQ(QRXGPMML::getElemTypeWithID(std::numeric_limits<uint32_t>::max()).c_str(), "");
  // An unknown tag answers 0, which is also the id of XML_element, so 0 alone does not tell the
  // two apart. Matching is exact: wrong case, a missing X- prefix and a leading blank all miss.
  for (const char* unknown : {"", "pmml", "Quality", "Row", "XML_Element", " Node"})
    EXPECT_EQ(QRXGPMML::getElemIDForType(QRXString(unknown)), 0u) << unknown;
  EXPECT_EQ(QRXGPMML::getElemIDForType(QRXString("X-Quality")), 60u);
  EXPECT_EQ(QRXGPMML::getElemIDForType(QRXString("row")), 15u);
}

// Each class answers its own id and tag, and converts for the whole
// vocabulary through the virtual operations.
template <class T>
void expectIdentity(uint32_t id, const char* tag) {
  T root;
  // The second argument makes root the parent; root is declared first so that it outlives child.
  T child(nullptr, &root);
  // The id is asked twice, from the class by a static call and from the flag word of an instance,
  // because the two could drift apart.
  EXPECT_EQ(T::getID(), id) << tag;
  EXPECT_EQ(root.getFlags().getElementTypeID(), id) << tag;
  EXPECT_STREQ(root.getElementType().c_str(), tag);
  const QRXXMLElement& base = child;
  EXPECT_STREQ(base.getElementTypeWithID(115).c_str(), "PMML");
  EXPECT_STREQ(base.getElementTypeWithID(0).c_str(), "XML_element");
  EXPECT_EQ(base.getElementIDForType(QRXString("Node")), 75u);
  EXPECT_FALSE(root.hasParentElement());
  EXPECT_TRUE(child.hasParentElement());
}

TEST_F(ObjectModelIdentityTest, classesAnswerTheirIdsAndTags) {
  expectIdentity<QRXGArray>(1, "Array");
  expectIdentity<QRXGRealArray>(2, "Array");
  expectIdentity<QRXGIntArray>(3, "Array");
  expectIdentity<QRXGMatCell>(4, "MatCell");
  expectIdentity<QRXGIntMatrix>(6, "Matrix");
  expectIdentity<QRXGRealMatrix>(7, "Matrix");
  expectIdentity<QRXGRow>(15, "row");
  expectIdentity<QRXGTaxonomy>(18, "Taxonomy");
  expectIdentity<QRXGCounts>(39, "Counts");
  expectIdentity<QRXGRecordsPerBin>(48, "X-RecordsPerBin");
  expectIdentity<QRXGAccuracyData>(53, "X-AccuracyData");
  expectIdentity<QRXGExtension>(63, "Extension");
  expectIdentity<QRXGNode>(75, "Node");
  expectIdentity<QRXGAssociationModel>(81, "AssociationModel");
  expectIdentity<QRXGEuclidean>(86, "euclidean");
  expectIdentity<QRXGBinarySimilarity>(94, "binarySimilarity");
  expectIdentity<QRXGClusteringModel>(97, "ClusteringModel");
  expectIdentity<QRXGNeuralNetwork>(105, "NeuralNetwork");
  expectIdentity<QRXGTableLocator>(114, "TableLocator");
  expectIdentity<QRXGPMML>(115, "PMML");
  // Converting the id of a RealArray to a tag and back gives the first Array.
  EXPECT_EQ(QRXGPMML::getElemIDForType(QRXGPMML::getElemTypeWithID(QRXGRealArray::getID())), 1u);
}

TEST_F(ObjectModelIdentityTest, rootsAndTreeInfrastructure) {
  QRXGPMML root;
  EXPECT_FALSE(root.hasParentElement());
  EXPECT_FALSE(root.hasTreeInfrastructure());
  // Only these two queries run between the check above and the one below, so asking isHidden is
  // what creates the tree infrastructure; moved further up, it would break the first check. 128
  // does not fit into seven bits, yet it answers 0 just like the valid id 14.
  EXPECT_EQ(root.isHidden(128), 0);
  EXPECT_EQ(root.isHidden(14), 0);
  EXPECT_TRUE(root.hasTreeInfrastructure());
  EXPECT_TRUE(root.ownsTreeInfrastructure());
  QRXGHeader& header = root.openHeader();
  EXPECT_EQ(header.getParentElement(), &root);
  EXPECT_FALSE(header.ownsTreeInfrastructure());
}

// Defaulted attributes are present from construction on, with the bits the
// vocabulary gives them.
TEST_F(ObjectModelIdentityTest, constructedFlagWords) {
  QRXGDataField field;
  // The whole word is compared, so a stray bit anywhere fails: id 14 with bits 24 and 25 is
  // 0x0300000E. The getters below read 0 and leave rc at 0, as for an attribute that was set.
  EXPECT_EQ(field.getFlags().getWord(), 14u | (1u << 24) | (1u << 25));
  short rc = 0;
  EXPECT_EQ(field.getIsCyclic(rc), 0u);
  EXPECT_EQ(field.getIsNumeric(rc), 0u);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(QRXGValue().getFlags().getWord(), 12u | (1u << 21));
  EXPECT_EQ(QRXGChildParent().getFlags().getWord(), 17u | (1u << 22));
  EXPECT_EQ(QRXGNumericPredictor().getFlags().getWord(), 64u | (1u << 20));
  EXPECT_EQ(QRXGNumericPredictor().getExponent(rc), 1);
  EXPECT_EQ(QRXGMiningField().getFlags().getWord(), 34u | (1u << 20) | (1u << 21));
  EXPECT_EQ(QRXGCounts().getFlags().getWord(), 39u);
  EXPECT_EQ(QRXGArray().getFlags().getWord(), 1u | (1u << 20));
  EXPECT_STREQ(QRXGArray().getTypeString(rc).c_str(), "string");
  EXPECT_STREQ(QRXGMatrix().getKindString(rc).c_str(), "any");
  EXPECT_STREQ(QRXGConfusionMatrix().getTypeString(rc).c_str(), "accurate");
  EXPECT_STREQ(QRXGRegression().getNormalizationMethodString(rc).c_str(), "none");
  EXPECT_STREQ(QRXGRegressionModel().getNormalizationMethodString(rc).c_str(), "none");
  EXPECT_STREQ(QRXGTreeModel().getSplitCharacteristicString(rc).c_str(), "multiSplit");
  EXPECT_STREQ(QRXGNormDiscrete().getMethodString(rc).c_str(), "indicator");
  EXPECT_EQ(QRXGRegion().getIsConstant(rc), 0u);
  EXPECT_EQ(QRXGRBFModel().containsHasConstantRegions(), 1);
  EXPECT_EQ(rc, 0);
}

TEST_F(ObjectModelIdentityTest, allTwelveAttributesOfAnAssociationModel) {
  QRXGAssociationModel m;
  EXPECT_EQ(m.setModelName(QRXString("m")), 0);
  EXPECT_EQ(m.setFunctionName(QRXString("associationRules")), 0);
  EXPECT_EQ(m.setAlgorithmName(QRXString("a")), 0);
  EXPECT_EQ(m.setNumberOfTransactions(10), 0);
  EXPECT_EQ(m.setMaxNumberOfItemsPerTA(3), 0);
  EXPECT_EQ(m.setAvgNumberOfItemsPerTA(2), 0);
  EXPECT_EQ(m.setMinimumSupport(0.1), 0);
  EXPECT_EQ(m.setMinimumConfidence(0.5), 0);
  EXPECT_EQ(m.setLengthLimit(4), 0);
  EXPECT_EQ(m.setNumberOfItems(5), 0);
  EXPECT_EQ(m.setNumberOfItemsets(6), 0);
  EXPECT_EQ(m.setNumberOfRules(7), 0);
  // Twelve attributes take bits 19 to 30, together 0x7ff80000. Bit 31 stays clear and the low
  // seven bits still hold 81, so no setter may spill over into the id.
  const uint32_t word = m.getFlags().getWord();
  EXPECT_EQ((word >> 19) & 0xfffu, 0xfffu);
  EXPECT_EQ(word >> 31, 0u);
  EXPECT_EQ(word & 0x7fu, 81u);
}

}  // namespace
