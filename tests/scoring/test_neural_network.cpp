// The back-propagation network and its kernels: activation functions, the
// NeuralNetwork readers of PMML 2.1, 2.0 and 1.1, and classification and
// value prediction through the scoring road. Expected values are the
// forward pass worked out in the test from the weights of each case.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "QRXNeuralScoringKernel.h"
#include "QRXScoringResult.h"
#include "neural_test_support.h"

namespace {

// Plain logistic without any cut. The kernel under test returns exactly 0 or 1 far from zero, so
// this helper matches it only for moderate z, which the weights and rows used here keep to.
double logistic(double z) { return 1.0 / (1.0 + std::exp(-z)); }

// An empty name leaves the Application element out altogether. The name matters beyond decoration:
// the tests that pass one expect the compatibility rules for confidences and denormalization.
std::string netHeader(const std::string& app) {
  std::string h = "<Header copyright=\"c\">";
  if (!app.empty()) h += "<Application name=\"" + app + "\" version=\"1\"/>";
  return h + "</Header>";
}

// One dictionary serves all three PMML versions, so a model may use fewer fields than the four
// declared here. The order A, B, C of the values is also the order of the indexes in classValues
// and Classified::confn.
const char* kDictionary =
    "<DataDictionary numberOfFields=\"4\"><DataField name=\"x\" optype=\"continuous\"/>"
    "<DataField name=\"y\" optype=\"continuous\"/><DataField name=\"class\" optype=\"categorical\">"
    "<Value value=\"A\"/><Value value=\"B\"/><Value value=\"C\"/></DataField>"
    "<DataField name=\"value\" optype=\"continuous\"/></DataDictionary>";

// The FieldRef hands the field through without normalization, so the expected forward passes can
// use x and y directly as the outputs of i0 and i1.
std::string input21(const char* id, const char* field) {
  return "<NeuralInput id=\"" + std::string(id) + "\"><DerivedField name=\"d" + field +
         "\" optype=\"continuous\"><FieldRef field=\"" + field + "\"/></DerivedField></NeuralInput>";
}

std::string neuron(const char* id, double bias, const std::string& cons, const std::string& extra = "") {
  return "<Neuron id=\"" + std::string(id) + "\" bias=\"" + std::to_string(bias) + "\"" + extra + ">" +
         cons + "</Neuron>";
}

// Weights have the same six-decimal limit as the bias in neuron(). The from id may name a
// NeuralInput or a neuron of an earlier layer.
std::string con(const char* from, double weight) {
  return "<Con from=\"" + std::string(from) + "\" weight=\"" + std::to_string(weight) + "\"/>";
}

// Ties one output neuron to one class value. The neuron's value becomes the score of that class,
// so the ids and values given here have to agree with the order used in classValues.
std::string classOutput(const char* neuron, const char* value) {
  return "<NeuralOutput outputNeuron=\"" + std::string(neuron) +
         "\"><DerivedField optype=\"categorical\"><NormDiscrete field=\"class\" value=\"" + value +
         "\"/></DerivedField></NeuralOutput>";
}

// PMML 2.1 over x and y; target "class" or "value".
std::string nn21(const std::string& function, const std::string& layers, const std::string& outputs,
                 const std::string& extra = "", const std::string& app = "",
                 const std::string& version = "2.1",
                 const std::string& networkAttributes = "activationFunction=\"logistic\"") {
  // Any function name other than "classification" selects the continuous target.
  const std::string target = function == "classification" ? "class" : "value";
  // The layers, outputs and extra parts are inserted as raw XML. The extra part follows
  // NeuralOutputs, which is where the tests put their Targets element, and networkAttributes
  // replaces the default activation as a whole, so a caller who overrides it must supply
  // activationFunction again if the layers rely on it.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"" + version + "\">" +
         netHeader(app) + kDictionary + "<NeuralNetwork modelName=\"n\" functionName=\"" + function +
         "\" " + networkAttributes +
         "><MiningSchema><MiningField name=\"x\"/><MiningField name=\"y\"/>"
         "<MiningField name=\"" +
         target + "\" usageType=\"predicted\"/></MiningSchema><NeuralInputs>" +
         input21("i0", "x") + input21("i1", "y") + "</NeuralInputs>" + layers +
         "<NeuralOutputs>" + outputs + "</NeuralOutputs>" + extra + "</NeuralNetwork></PMML>";
}

// Two logistic hidden neurons, three identity outputs under softmax.
const std::string kHidden = "<NeuralLayer>" + neuron("h0", 0.1, con("i0", 0.5) + con("i1", -0.3)) +
                            neuron("h1", -0.2, con("i0", -0.4) + con("i1", 0.8)) + "</NeuralLayer>";
// Identity neurons leave the weighted sums as they are, and the softmax then works across the
// whole layer. o2 has a single connection, to h0, so the neurons of the layer differ in their
// number of inputs.
const std::string kSoftmax =
    "<NeuralLayer activationFunction=\"identity\" normalizationMethod=\"softmax\">" +
    neuron("o0", 0.3, con("h0", 1.5) + con("h1", -1.0)) +
    neuron("o1", -0.1, con("h0", -0.5) + con("h1", 2.0)) + neuron("o2", 0.0, con("h0", 0.2)) +
    "</NeuralLayer>";
// A, B and C follow o0, o1 and o2, so index k means the same class in the network and in the
// expected values.
const std::string kClasses = classOutput("o0", "A") + classOutput("o1", "B") + classOutput("o2", "C");

// The forward pass of kHidden and kSoftmax.
std::vector<double> classValues(double x, double y) {
  // For x = 1.5 and y = -0.5 the sums are 1.0 and -1.2, giving h0 of about 0.731 and h1 of about
  // 0.231. The numbers must be changed together with kHidden.
  const double h0 = logistic(0.1 + 0.5 * x - 0.3 * y);
  const double h1 = logistic(-0.2 - 0.4 * x + 0.8 * y);
  // With those hidden values the three sums are about 1.165, -0.003 and 0.146.
  const double z[3] = {0.3 + 1.5 * h0 - 1.0 * h1, -0.1 - 0.5 * h0 + 2.0 * h1, 0.2 * h0};
  // The largest sum is subtracted before exponentiation, so the biggest exponent is 0 and exp
  // cannot overflow. The common factor cancels in the division, so the quotients are those of the
  // plain softmax.
  double m = z[0];
  for (double v : z) m = v > m ? v : m;
  double s = 0;
  std::vector<double> e;
  for (double v : z) {
    e.push_back(std::exp(v - m));
    s += e.back();
  }
  // Dividing by the sum makes the values add up to 1. The example ends at about 0.598 for A, 0.186
  // for B and 0.216 for C.
  for (double& v : e) v /= s;
  return e;
}

// A column that is not listed counts as missing, and an empty list gives a row with no values at
// all. Values are inserted unescaped, so they must not contain XML markup.
std::string netRow(std::initializer_list<std::pair<const char*, const char*>> columns) {
  std::string r = "<row>";
  for (const auto& c : columns)
    r += "<column name=\"" + std::string(c.first) + "\">" + c.second + "</column>";
  return r + "</row>";
}

// Parses the text of one classification result and copies what the tests compare into plain
// members. Results that cannot be read keep recognizable defaults, "-" for the label and -1 for a
// confidence, so a test can also assert that something is absent.
struct Classified {
  explicit Classified(const std::string& t) : text(t) {
    // The result object takes a writable buffer, so it gets a private copy and text stays as
    // received for failure messages. The copy dies with the constructor, which is why the label
    // and confidences are moved into members here.
    std::string copy = t;
    QRXClaScoringResult r(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
    QRXString label;
    // Zero means success. On any other return predicted keeps its "-".
    if (r.getPredClass(label) == 0) predicted = label.c_str();
    // Sets the marker again on failure, whatever the call may have left in the variable.
    if (r.getConfidence(confidence) < 0) confidence = -1;
    const char* names[3] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
      // Asked by label, not by position, so confn[0] belongs to A even when a Targets element has
      // reordered the classes of the model.
      if (r.getConfidence(QRXString(names[i]), confn[i]) < 0) confn[i] = -1;
    }
  }
  std::string text;
  std::string predicted = "-";
  double confidence = -1;
  double confn[3] = {-1, -1, -1};
};

// Returns the predicted value, or -12345 when the text holds none. No test expects that number, so
// an unreadable result shows up as a failed comparison instead of passing as 0.
double predictedValue(const std::string& text) {
  std::string copy = text;
  QRXRegScoringResult r(nullptr, &copy[0], static_cast<uint32_t>(copy.size()));
  double v = 0;
  return r.getPredVal(v) == 0 ? v : -12345;
}

// Requests the class and the confidences of all classes. Without the second element the checks on
// Classified::confn would have nothing to read.
const char* kAllClasses = "<ClassId/><Confn all=\"true\"/>";
// Tight enough that the eleventh and twelfth digits of a constant in the confidence formulas
// count, as the compatibility test shows.
const double kNetNear = 1e-12;

}  // namespace

TEST(NeuralActivation, functionsAndTheLogisticCut) {
  struct Case {
    const char* name;
    double z;
    double expected;
  };
  // The less familiar rows follow from their formulas: Elliott is z / (1 + |z|), so -3 gives -3 /
  // 4, and arctan is scaled by 2 / pi, so 1 gives 0.5. The logistic cut is not symmetric at its
  // edge: -23.0 already gives 0, while 23.0 still goes through the formula.
  const Case cases[] = {
      {"logistic", 23.5, 1.0},
      {"logistic", -23.0, 0.0},
      {"logistic", 23.0, 1.0 / (1.0 + std::exp(-23.0))},
      {"logistic", 0.5, 1.0 / (1.0 + std::exp(-0.5))},
      {"tanh", 0.5, std::tanh(0.5)},
      {"identity", -2.5, -2.5},
      {"exponential", 1.5, std::exp(1.5)},
      {"reciprocal", 4.0, 0.25},
      {"square", -3.0, 9.0},
      {"Gauss", 0.5, std::exp(-0.25)},
      {"sine", 0.5, std::sin(0.5)},
      {"cosine", 0.5, std::cos(0.5)},
      {"Elliott", -3.0, -0.75},
      {"arctan", 1.0, 0.5},
  };
  for (const Case& c : cases) {
    const int32_t code = qrxActivationFunctionCode(c.name);
    // Asserted before the activation is called, so an unrecognized name stops the test here and
    // qrxActivate never gets the unknown code.
    ASSERT_NE(QRX_AF_UNKNOWN, code) << c.name;
    EXPECT_DOUBLE_EQ(c.expected, qrxActivate(code, c.z, 0.0)) << c.name << " " << c.z;
  }
  // Exact comparison on purpose: the uncut logistic of 23.5 falls short of 1 by about 6e-11.
  EXPECT_EQ(1.0, qrxActivate(QRX_AF_LOGISTIC, 23.5, 0.0));
  EXPECT_EQ(0.0, qrxActivate(QRX_AF_LOGISTIC, -23.0, 0.0));
  // The third argument is the threshold, and the comparison is strict: a sum equal to it gives 0.
  EXPECT_EQ(0.0, qrxActivate(QRX_AF_THRESHOLD, 0.7, 0.7)) << "at its threshold";
  EXPECT_EQ(1.0, qrxActivate(QRX_AF_THRESHOLD, 0.71, 0.7));
  // The log form returns the exponent itself, -z * z, without calling for exp. The simplemax test
  // below depends on this.
  EXPECT_EQ(-0.25, qrxActivate(QRX_AF_LOG_GAUSS, 0.5, 0.0));
  // Names are case sensitive; "Gauss" is known and "gauss" is not.
  EXPECT_EQ(QRX_AF_UNKNOWN, qrxActivationFunctionCode("gauss"));
  EXPECT_EQ(QRX_AF_RADIAL_BASIS, qrxActivationFunctionCode("radialBasis"));
}

// Covers the radial basis path, where a weight acts as a centre and the output depends on squared
// distances to the inputs instead of on a weighted sum. The altitude is an optional further
// factor.
TEST(NeuralActivation, radialBasisNeuronWithAndWithoutAltitude) {
  double a = 0.5, b = 2.0;
  QRXNeuron n;
  n.addConnection(&a, 1.0);
  n.addConnection(&b, 1.5);
  n.setBias(0.25);
  n.setActivation(QRX_AF_RADIAL_BASIS);
  // The factor is 1 / (2 * width * width), here with width 2, so the sum is divided by 8.
  n.setRadialBasisFactor(0.5 / (2.0 * 2.0));
  n.computeOutput();
  // The bias enters unsquared, followed by (1.0 - 0.5) squared and (1.5 - 2.0) squared. The total
  // 0.75 gives an exponent of -0.09375.
  const double sum = 0.25 + 0.25 + 0.25;
  EXPECT_DOUBLE_EQ(std::exp(-sum / 8.0), n.getOutput());
  // An altitude of 1 has the logarithm 0 and must give the same output as no altitude.
  n.setLogAltitude(std::log(1.0));
  n.computeOutput();
  EXPECT_DOUBLE_EQ(std::exp(-sum / 8.0), n.getOutput());
  // The log altitude is multiplied by the number of connections, two here. In the log form the
  // result is the exponent, 2 * 0.6931 - 0.09375, or about 1.2925.
  n.setLogAltitude(std::log(2.0));
  n.setActivation(QRX_AF_LOG_RADIAL_BASIS);
  n.computeOutput();
  EXPECT_DOUBLE_EQ(2 * std::log(2.0) - sum / 8.0, n.getOutput());
}

// Runs the network end to end, from the PMML text to the result text, and compares it with
// classValues. The two complete rows are chosen to have different winners, A for the first and B
// for the second.
TEST_F(NeuralTest, classificationNetworkScoresClassesAndConfidences) {
  const std::string model = nn21("classification", kHidden + kSoftmax, kClasses);
  const std::vector<std::string> texts = scoreThroughTheScoringCore(
      model, QRX_MF_CLASSIFICATION,
      {netRow({{"x", "1.5"}, {"y", "-0.5"}}), netRow({{"x", "-1"}, {"y", "2"}}), netRow({})}, kAllClasses);
  ASSERT_EQ(3u, texts.size());
  // These points repeat the columns of the first two rows and have to be changed along with them.
  const double points[2][2] = {{1.5, -0.5}, {-1, 2}};
  for (int r = 0; r < 2; ++r) {
    const std::vector<double> v = classValues(points[r][0], points[r][1]);
    int best = 0;
    // The strict comparison keeps the earlier class on a tie.
    for (int k = 1; k < 3; ++k) best = v[k] > v[best] ? k : best;
    const Classified c(texts[r]);
    EXPECT_EQ(std::string(1, static_cast<char>('A' + best)), c.predicted) << c.text;
    EXPECT_NEAR(v[best], c.confidence, kNetNear) << c.text;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k], c.confn[k], kNetNear) << c.text;
  }
  EXPECT_EQ("", texts[2]) << "every input missing";
}

// The Targets element has two effects here: its order of values becomes the order of the class
// labels, and its complete set of prior probabilities stands in for the network when an input is
// missing.
TEST_F(NeuralTest, targetReordersClassesAndPriorsReplaceAMissingInput) {
  const std::string target =
      "<Targets><Target field=\"class\" optype=\"categorical\">"
      "<TargetValue value=\"C\" dataPriorProbability=\"0.5\"/>"
      "<TargetValue value=\"A\" dataPriorProbability=\"0.3\"/>"
      "<TargetValue value=\"B\" dataPriorProbability=\"0.2\"/></Target></Targets>";
  QRXNeuClaScoringKernel kernel;
  ASSERT_EQ(0, openOn(kernel, nn21("classification", kHidden + kSoftmax, kClasses, target)));
  // Asserted first because the lines below index into the labels.
  ASSERT_EQ(3u, kernel.getClassLabels().size());
  EXPECT_STREQ("C", kernel.getClassLabels()[0].c_str());
  EXPECT_STREQ("A", kernel.getClassLabels()[1].c_str());
  EXPECT_STREQ("B", kernel.getClassLabels()[2].c_str());

  const std::vector<std::string> texts = scoreThroughTheScoringCore(
      nn21("classification", kHidden + kSoftmax, kClasses, target), QRX_MF_CLASSIFICATION,
      {netRow({{"x", "1.5"}, {"y", "-0.5"}}), netRow({{"x", "1.5"}})}, kAllClasses);
  ASSERT_EQ(2u, texts.size());
  // classValues stays in the order A, B, C although the model now lists C first. Since Classified
  // looks confidences up by label, index 0 is A on both sides.
  const std::vector<double> v = classValues(1.5, -0.5);
  const Classified full(texts[0]);
  EXPECT_NEAR(v[0], full.confn[0], kNetNear) << full.text;
  EXPECT_NEAR(v[2], full.confn[2], kNetNear);
  const Classified partial(texts[1]);
  EXPECT_EQ("C", partial.predicted) << "y missing: the priors, " << partial.text;
  EXPECT_NEAR(0.5, partial.confidence, kNetNear);
  EXPECT_NEAR(0.3, partial.confn[0], kNetNear);
  EXPECT_NEAR(0.2, partial.confn[1], kNetNear);
}

// Only A carries priors. The incomplete data priors are not used as a fallback, yet the ratio of
// user prior to data prior still weights the output of A.
TEST_F(NeuralTest, partialPriorsAreDroppedAndUserPriorsWeightTheOutputs) {
  const std::string target =
      "<Targets><Target field=\"class\" optype=\"categorical\">"
      "<TargetValue value=\"A\" dataPriorProbability=\"0.5\" userPriorProbability=\"0.25\"/>"
      "<TargetValue value=\"B\"/><TargetValue value=\"C\"/></Target></Targets>";
  // The trace settings go into the environment before exit() and getInstance(), so that the trace
  // started there is the one that writes to this file.
  te.env.set("QRX_TRACEFILE", te.file("trace.log"));
  te.env.set("QRX_TRACELEVEL", "2");
  QRXTrace::exit();
  // Flushing lets the test read the warning while the trace is still open.
  QRXTrace::getInstance().setFlush(1);
  QRXNeuClaScoringKernel kernel;
  ASSERT_EQ(0, openOn(kernel, nn21("classification", kHidden + kSoftmax, kClasses, target)));
  EXPECT_TRUE(kernel.getNetwork().getPriorProbabilities().empty());
  ASSERT_EQ(3u, kernel.getNetwork().getPriorWeights().size());
  // 0.25 / 0.5 = 0.5 for A. B and C, which have no priors, keep their outputs unweighted, as the
  // expected values below show.
  EXPECT_EQ(0.5, kernel.getNetwork().getPriorWeights()[0]);
  EXPECT_NE(std::string::npos,
            readFile(te.file("trace.log"))
                .find("WARNING: only some target categories have prior probabilities, dropping "
                      "prior probability usage altogether!!!"));
  // Ends the trace once its file has been read, before the scoring run that follows.
  QRXTrace::exit();

  const std::vector<std::string> texts =
      scoreThroughTheScoringCore(nn21("classification", kHidden + kSoftmax, kClasses, target),
                                 QRX_MF_CLASSIFICATION, {netRow({{"x", "1.5"}, {"y", "-0.5"}})}, kAllClasses);
  ASSERT_EQ(1u, texts.size());
  std::vector<double> v = classValues(1.5, -0.5);
  // Weighting comes before renormalization. A drops from about 0.598 to 0.299, the sum becomes
  // 0.701, and the confidences end near 0.427, 0.265 and 0.308, so they add up to 1 again.
  v[0] *= 0.5;
  const double s = v[0] + v[1] + v[2];
  const Classified c(texts[0]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(v[k] / s, c.confn[k], kNetNear) << c.text;
}

// The application name in the header switches this mode on; model and row are otherwise those of
// the plain classification test. A confidence is then reduced by two thirds of the next lower
// value and no longer sums to 1 with the others.
TEST_F(NeuralTest, compatibilityModeConfidencesTakeTheRunnerUpIntoAccount) {
  const std::vector<std::string> texts = scoreThroughTheScoringCore(
      nn21("classification", kHidden + kSoftmax, kClasses, "", "Bralto Mining"),
      QRX_MF_CLASSIFICATION, {netRow({{"x", "1.5"}, {"y", "-0.5"}})}, kAllClasses);
  ASSERT_EQ(1u, texts.size());
  const std::vector<double> v = classValues(1.5, -0.5);
  std::vector<double> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  const Classified c(texts[0]);
  // Guards the premise of the formula below, which is checked here just for a winner of at least
  // 0.5. If the weights or the row change and this fails, the expected value needs to be worked
  // out anew.
  ASSERT_GE(sorted[2], 0.5);
  EXPECT_EQ("A", c.predicted) << c.text;
  // About 0.598 - 0.667 * 0.216 = 0.454. This constant has one more digit than the one in the loop
  // below; the gap of 6e-12 times 0.216 exceeds kNetNear, so the two must not be merged.
  EXPECT_NEAR(sorted[2] - 0.666666666666 * sorted[1], c.confidence, kNetNear) << c.text;
  for (int k = 0; k < 3; ++k) {
    // Finds the largest value strictly below that of class k. The lowest class finds none and
    // keeps its value unchanged: C becomes about 0.216 - 0.667 * 0.186 = 0.092, while B stays at
    // 0.186.
    double below = 0.0;
    for (double w : v) {
      if (w < v[k] && w > below) below = w;
    }
    EXPECT_NEAR(v[k] - 0.66666666666 * below, c.confn[k], kNetNear) << k << ": " << c.text;
  }
}

TEST_F(NeuralTest, regressionNetworkDenormalizesItsOutput) {
  const std::string layer =
      "<NeuralLayer activationFunction=\"identity\">" + neuron("o", 0.2, con("i0", 0.5) + con("i1", 0.25)) +
      "</NeuralLayer>";
  // For an output the points are read backwards, from norm to orig: 0 maps to 10 and 1 to 30,
  // hence orig = 10 + 20 * norm.
  const std::string scaled =
      "<NeuralOutput outputNeuron=\"o\"><DerivedField optype=\"continuous\"><NormContinuous "
      "field=\"value\"><LinearNorm orig=\"10\" norm=\"0\"/><LinearNorm orig=\"30\" norm=\"1\"/>"
      "</NormContinuous></DerivedField></NeuralOutput>";
  const std::string defaulted =
      "<Targets><Target field=\"value\" optype=\"continuous\"><TargetValue defaultValue=\"7.5\"/>"
      "</Target></Targets>";
  // The three rows take the three paths: interpolation, the default for a missing y, and an output
  // of 0.2 + 2 + 1 = 3.2, which lies beyond the last point.
  const std::vector<std::string> texts = scoreThroughTheScoringCore(
      nn21("regression", layer, scaled, defaulted), QRX_MF_PREDICTION,
      {netRow({{"x", "0.4"}, {"y", "0.8"}}), netRow({{"x", "0.4"}}), netRow({{"x", "4"}, {"y", "4"}})});
  ASSERT_EQ(3u, texts.size());
  // o = 0.2 + 0.2 + 0.2 = 0.6 on the norm scale: 10 + 20 * 0.6.
  EXPECT_NEAR(22.0, predictedValue(texts[0]), 1e-9) << texts[0];
  EXPECT_EQ(7.5, predictedValue(texts[1])) << "a missing input gives the default value";
  EXPECT_EQ(30.0, predictedValue(texts[2])) << "above the norm range: the last orig value";

  // LinearNorm points on the diagonal mean no normalization, except in
  // compatibility mode, where the value is clamped to them.
  const std::string diagonal =
      "<NeuralOutput outputNeuron=\"o\"><DerivedField optype=\"continuous\"><NormContinuous "
      "field=\"value\"><LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"1\" norm=\"1\"/>"
      "</NormContinuous></DerivedField></NeuralOutput>";
  const std::vector<std::string> plain = scoreThroughTheScoringCore(
      nn21("regression", layer, diagonal), QRX_MF_PREDICTION, {netRow({{"x", "4"}, {"y", "4"}})});
  EXPECT_NEAR(0.2 + 2 + 1, predictedValue(plain[0]), 1e-9) << plain[0];
  // The same layer, output and row as before; the application name alone turns the 3.2 into 1.
  const std::vector<std::string> own =
      scoreThroughTheScoringCore(nn21("regression", layer, diagonal, "", "Bralto Mining"),
                                 QRX_MF_PREDICTION, {netRow({{"x", "4"}, {"y", "4"}})});
  EXPECT_EQ(1.0, predictedValue(own[0])) << own[0];
}

// A simplemax over exponentials equals a softmax over their exponents, so the reader may swap
// Gauss for its log form. It does so for a whole layer or not at all, which the mixed model
// checks.
TEST_F(NeuralTest, simplemaxLayersOfExponentialNeuronsBecomeSoftmax) {
  const std::string gauss =
      "<NeuralLayer activationFunction=\"Gauss\" normalizationMethod=\"simplemax\">" +
      neuron("o0", 0.1, con("i0", 1.0)) + neuron("o1", 0.0, con("i1", 1.0)) +
      neuron("o2", -0.2, con("i0", 0.5)) + "</NeuralLayer>";
  QRXNeuClaScoringKernel kernel;
  ASSERT_EQ(0, openOn(kernel, nn21("classification", gauss, kClasses)));
  const QRXBackpropagationNetwork& n = kernel.getNetwork();
  // The model's single NeuralLayer has index 1, not 0.
  EXPECT_EQ(QRXBackpropagationNetwork::softmax, n.getLayerNormalization(1));
  for (int j = 0; j < 3; ++j) EXPECT_EQ(QRX_AF_LOG_GAUSS, n.getNeuron(1, j).getActivation());

  // The logistic o2 has no such log form here, so the layer keeps simplemax and its Gauss neurons
  // stay as they were declared.
  const std::string mixed =
      "<NeuralLayer activationFunction=\"Gauss\" normalizationMethod=\"simplemax\">" +
      neuron("o0", 0.1, con("i0", 1.0)) + neuron("o1", 0.0, con("i1", 1.0)) +
      neuron("o2", -0.2, con("i0", 0.5), " activationFunction=\"logistic\"") + "</NeuralLayer>";
  QRXNeuClaScoringKernel other;
  ASSERT_EQ(0, openOn(other, nn21("classification", mixed, kClasses)));
  EXPECT_EQ(QRXBackpropagationNetwork::simplemax, other.getNetwork().getLayerNormalization(1));
  EXPECT_EQ(QRX_AF_GAUSS, other.getNetwork().getNeuron(1, 0).getActivation());

  // Softmax over the log forms equals simplemax over the Gauss values.
  const std::vector<std::string> texts = scoreThroughTheScoringCore(
      nn21("classification", gauss, kClasses), QRX_MF_CLASSIFICATION,
      {netRow({{"x", "0.5"}, {"y", "-0.25"}})}, kAllClasses);
  // The sums are 0.1 + 0.5 = 0.6, -0.25 and -0.2 + 0.25 = 0.05; squaring removes the sign. The
  // values are about 0.698, 0.939 and 0.998, so C leads with roughly 0.379.
  const double g[3] = {std::exp(-0.6 * 0.6), std::exp(-0.25 * 0.25), std::exp(-0.05 * 0.05)};
  const double s = g[0] + g[1] + g[2];
  const Classified c(texts[0]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(g[k] / s, c.confn[k], kNetNear) << c.text;
}

// In the 2.0 model the input is normalized by its LinearNorm points and the layer has no
// normalization, so the logistic outputs are used directly. The runner-up reduction applies here
// without any application name.
TEST_F(NeuralTest, pmml20NetworkNormalizesItsInputsAndWritesNoClassConfidences) {
  const std::string pmml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.0\">" + netHeader("") + kDictionary +
      "<NeuralNetwork modelName=\"n\" activationFunction=\"logistic\"><MiningSchema>"
      "<MiningField name=\"x\"/><MiningField name=\"class\" usageType=\"predicted\"/></MiningSchema>"
      "<NeuralInputs><NeuralInput id=\"i0\"><DerivedField><NormContinuous field=\"x\">"
      "<LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous>"
      "</DerivedField></NeuralInput></NeuralInputs><NeuralLayer>" +
      neuron("o0", 0.5, con("i0", -2.0)) + neuron("o1", -0.5, con("i0", 2.0)) +
      "</NeuralLayer><NeuralOutputs>" + classOutput("o0", "A") + classOutput("o1", "B") +
      "</NeuralOutputs></NeuralNetwork></PMML>";
  const std::vector<std::string> texts = scoreThroughTheScoringCore(
      pmml, QRX_MF_CLASSIFICATION, {netRow({{"x", "8"}}), netRow({})}, kAllClasses);
  ASSERT_EQ(2u, texts.size());
  // x = 8 becomes 0.8 on the norm scale. The sums -1.1 and 1.1 give about 0.250 and 0.750, so the
  // confidence of B is 0.750 - 0.667 * 0.250, or about 0.584.
  const double a = logistic(0.5 - 2.0 * 0.8), b = logistic(-0.5 + 2.0 * 0.8);
  const Classified c(texts[0]);
  EXPECT_EQ("B", c.predicted) << c.text;
  EXPECT_NEAR(b - 0.666666666666 * a, c.confidence, kNetNear);
  // -1 is the marker for a confidence that cannot be read, so this asserts its absence even though
  // kAllClasses asked for it.
  EXPECT_EQ(-1, c.confn[0]);
  EXPECT_EQ(-1, c.confn[1]);
  EXPECT_EQ("", texts[1]);
}

// Drives the kernel directly through its fields instead of through rows. The 1.1 form puts
// NormContinuous straight into NeuralInput and NeuralOutput, with no DerivedField around it.
TEST_F(NeuralTest, pmml11NetworkAppliesItsOutlierTreatment) {
  const std::string pmml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"1.1\">" + netHeader("") + kDictionary +
      "<NeuralNetwork modelName=\"n\" activationFunction=\"identity\"><MiningSchema>"
      "<MiningField name=\"x\" outliers=\"asExtremeValues\" highValue=\"9\"/></MiningSchema>"
      "<NeuralInputs><NeuralInput id=\"i0\"><NormContinuous field=\"x\">"
      "<LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous>"
      "</NeuralInput></NeuralInputs><NeuralLayer>" +
      neuron("o", 0.0, con("i0", 1.0)) +
      "</NeuralLayer><NeuralOutputs><NeuralOutput outputNeuron=\"o\"><NormContinuous "
      "field=\"value\"><LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"100\" norm=\"1\"/>"
      "</NormContinuous></NeuralOutput></NeuralOutputs></NeuralNetwork></PMML>";
  QRXNeuPreScoringKernel kernel;
  ASSERT_EQ(0, openOn(kernel, pmml));
  ASSERT_EQ(1, kernel.getFields()->size()) << "the network's own field x";
  QRXField* x = fieldOf(kernel.getFields(), "x");
  const double values[2] = {2.5, 20};
  // 2.5 becomes 0.25 and then 25 on the output scale. The outlier is replaced before
  // normalization: 9 becomes 0.9 and then 90.
  const double expected[2] = {25.0, 90.0};  // 20 is above the range: the high value 9
  for (int i = 0; i < 2; ++i) {
    setNumberValue(x, &values[i]);
    // Starts without a buffer; score() supplies the text, which is then passed on with its
    // explicit length.
    QRXRegScoringResult result(nullptr, nullptr, 0);
    ASSERT_EQ(0, kernel.score(&result));
    EXPECT_NEAR(expected[i], predictedValue(std::string(result.getResult(), result.getLength())), 1e-9);
  }
  // A null pointer marks the field as missing. The record then succeeds with an empty result
  // instead of returning an error.
  setNumberValue(x, nullptr);
  QRXRegScoringResult empty(nullptr, nullptr, 0);
  ASSERT_EQ(0, kernel.score(&empty));
  EXPECT_EQ(0u, empty.getLength());
}

// Each case opens one model that must be refused, and checks the return code, the message number
// and its first argument, so a refusal for the wrong reason fails as well.
TEST_F(NeuralTest, networkReadersAndKernelsRefuseWhatTheyCannotScore) {
  struct Case {
    const char* what;
    std::string pmml;
    bool classifier;
    int32_t message;
    const char* argument;
  };
  const std::string hidden = kHidden + kSoftmax;
  const std::string regressionLayer =
      "<NeuralLayer activationFunction=\"identity\">" + neuron("o", 0.0, con("i0", 1.0)) + "</NeuralLayer>";
  const std::string regressionOutput =
      "<NeuralOutput outputNeuron=\"o\"><DerivedField><FieldRef field=\"value\"/></DerivedField>"
      "</NeuralOutput>";
  // Left open inside the NeuralLayer. A case appends its neurons and has to close the layer, the
  // network and the document itself.
  const std::string v20 =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.0\">" + netHeader("") + kDictionary +
      "<NeuralNetwork modelName=\"n\" activationFunction=\"logistic\"><MiningSchema>"
      "<MiningField name=\"x\"/><MiningField name=\"class\" usageType=\"predicted\"/></MiningSchema>"
      "<NeuralInputs><NeuralInput id=\"i0\"><DerivedField><NormContinuous field=\"x\">"
      "<LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"10\" norm=\"1\"/></NormContinuous>"
      "</DerivedField></NeuralInput></NeuralInputs><NeuralLayer>";
  const std::string v11own =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"1.1\">" +
      netHeader("Bralto Velmora Scoring") + kDictionary +
      "<NeuralNetwork activationFunction=\"logistic\"/><Extension><X-QRXCheckSection/></Extension></PMML>";
  // Versions are compared as text: neither 2.10 nor 2.1 with a leading blank passes for 2.1. The
  // layer count case declares one neuron and holds two. The two kernels also refuse each other's
  // models, with separate messages, 4490 and 4489.
  const Case cases[] = {
      {"version 2.10", nn21("classification", hidden, kClasses, "", "", "2.10"), true, 4476, "2.10"},
      {"version blank 2.1", nn21("classification", hidden, kClasses, "", "", " 2.1"), true, 4476, " 2.1"},
      {"regression under classification", nn21("regression", regressionLayer, regressionOutput), true,
       4490, ""},
      {"classification under prediction", nn21("classification", hidden, kClasses), false, 4489, ""},
      {"threshold nowhere",
       nn21("classification",
            "<NeuralLayer activationFunction=\"threshold\">" + neuron("o0", 0, con("i0", 1)) +
                neuron("o1", 0, con("i1", 1)) + neuron("o2", 0, con("i1", 1)) + "</NeuralLayer>",
            kClasses),
       true, 4470, "threshold"},
      {"unknown network activation",
       nn21("classification", hidden, kClasses, "", "", "2.1", "activationFunction=\"ramp\""), true, 4477,
       "ramp"},
      {"unknown layer activation",
       nn21("classification",
            "<NeuralLayer activationFunction=\"stairs\">" + neuron("h0", 0, con("i0", 1)) + "</NeuralLayer>" +
                kSoftmax,
            kClasses),
       true, 4477, "stairs"},
      {"layer count larger than its neurons",
       nn21("classification",
            "<NeuralLayer numberOfNeurons=\"1\">" + neuron("h0", 0, con("i0", 1)) +
                neuron("h1", 0, con("i1", 1)) + "</NeuralLayer>" + kSoftmax,
            kClasses),
       true, 4471, "the numberOfNeurons of a NeuralLayer, which is not its count of Neuron elements"},
      {"unknown source", nn21("classification", "<NeuralLayer>" + neuron("h0", 0, con("zz", 1)) + "</NeuralLayer>", kClasses),
       true, 4479, "h0"},
      {"2.0 neuron without Con",
       v20 + neuron("o0", 0.5, "") + neuron("o1", 0.5, con("i0", 1)) + "</NeuralLayer><NeuralOutputs>" +
           classOutput("o0", "A") + classOutput("o1", "B") + "</NeuralOutputs></NeuralNetwork></PMML>",
       true, 4470, "Con"},
      {"2.0 two outputs of one class",
       v20 + neuron("o0", 0.5, con("i0", 1)) + neuron("o1", 0.5, con("i0", 1)) +
           "</NeuralLayer><NeuralOutputs>" + classOutput("o0", "A") + classOutput("o1", "A") +
           "</NeuralOutputs></NeuralNetwork></PMML>",
       true, 4480, ""},
      {"2.0 threshold neuron without threshold",
       v20 + neuron("o0", 0.5, con("i0", 1), " activationFunction=\"threshold\"") +
           neuron("o1", 0.5, con("i0", 1)) + "</NeuralLayer><NeuralOutputs>" + classOutput("o0", "A") +
           classOutput("o1", "B") + "</NeuralOutputs></NeuralNetwork></PMML>",
       true, 4470, "threshold"},
      {"own 1.1 with its extension", v11own, true, 4488, ""},
  };
  for (const Case& c : cases) {
    // Kept outside the branches because the two kernels are different types, each living only in
    // its own block. The message is read after the kernel is gone.
    short status = 0;
    if (c.classifier) {
      QRXNeuClaScoringKernel kernel;
      status = openOn(kernel, c.pmml);
    } else {
      QRXNeuPreScoringKernel kernel;
      status = openOn(kernel, c.pmml);
    }
    EXPECT_EQ(-2, status) << c.what;
    EXPECT_EQ(c.message, QRXMsg::getLastMessageNumber()) << c.what;
    EXPECT_STREQ(c.argument, QRXMsg::getLastMessageArg1().c_str()) << c.what;
    // The messages both readers raise name the model kind.
    if (c.message == 4470 || c.message == 4471 || c.message == 4472 || c.message == 4476 || c.message == 4482) {
      EXPECT_STREQ("NeuralNetwork", QRXMsg::getLastMessageArg2().c_str()) << c.what;
    }
  }
}

// The weights are user prior over data prior, so zeros make all three weighted outputs 0 and leave
// no sum to divide by. The data priors are complete and positive, which confines the case to that
// sum.
TEST_F(NeuralTest, userPriorsSummingToZeroFailTheRecordInsteadOfDividingByZero) {
  const std::string target =
      "<Targets><Target field=\"class\" optype=\"categorical\">"
      "<TargetValue value=\"A\" dataPriorProbability=\"0.5\" userPriorProbability=\"0\"/>"
      "<TargetValue value=\"B\" dataPriorProbability=\"0.25\" userPriorProbability=\"0\"/>"
      "<TargetValue value=\"C\" dataPriorProbability=\"0.25\" userPriorProbability=\"0\"/>"
      "</Target></Targets>";
  const std::vector<std::string> texts = scoreThroughTheScoringCore(
      nn21("classification", kHidden + kSoftmax, kClasses, target), QRX_MF_CLASSIFICATION,
      {netRow({{"x", "1"}, {"y", "1"}})}, kAllClasses);
  ASSERT_EQ(1u, texts.size());
  // rfind with position 0 looks for "error" at the start of the text only, so the result 0 means
  // the record's text begins with it.
  EXPECT_EQ(0u, texts[0].rfind("error", 0)) << texts[0];
}
