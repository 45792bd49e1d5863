// The NeuralNetwork readers of QRXBackpropagationNetwork: PMML 2.1 (inputs
// and outputs are derived fields) and PMML 2.0 and 1.1 (LinearNorm and
// NormDiscrete normalizations applied by the network itself). Each failure
// raises one message and returns -2; reading stops there.
#include <cmath>
#include <memory>
#include <string>

#include "QRXBackpropagationNetwork.h"
#include "QRXCategoricalField.h"
#include "QRXField.h"
#include "QRXNeuralPMML.h"
#include "QRXTargetElement.h"

using namespace qrxreg;
using namespace qrxneu;

namespace {

// Trace texts for readNormContinuous when it reads the normalization of an input. The entries go
// by position: field name, LinearNorm tag, orig, norm, failed step. kOutputTexts keeps the same
// order for the outputs, so a change in one order has to be made in both.
const NormTexts kInputTexts = {"could not find field name attribute, exiting!",
                               "missing LinearNorm tag, exiting!", "missing orig attribute, exiting!",
                               "missing norm attribute, exiting!",
                               "error while adding step to norm, exiting!"};
const NormTexts kOutputTexts = {"missing attribute fieldname, exiting!",
                                "missing tag LinearNorm, exiting!", "missing attribute orig, exiting!",
                                "missing attribute norm, exiting!",
                                "error while atempting to add step for linear norm of output field, "
                                "exiting!"};

// Collects the children of that name in document order, and gives an empty vector when there are
// none. The order matters: callers use an element's index here as its index in mvLayers, and they
// call this again for the same parent, relying on the same sequence.
std::vector<const DOMElement*> children(const QRXDOMDocument& doc, const DOMElement* parent,
                                        const char* name) {
  std::vector<const DOMElement*> out;
  for (const DOMElement* e = firstChild(doc, parent, name); e != nullptr;
       e = nextSibling(doc, e, name))
    out.push_back(e);
  return out;
}

// An optional double attribute; unset when absent.
double optional(const QRXDOMDocument& doc, const DOMElement* e, const char* name) {
  double v = kQRXNeuralUnset;
  // The marker is returned explicitly on a failed read, so the result does not depend on what attr
  // leaves in v.
  return attr(doc, e, name, v) ? v : kQRXNeuralUnset;
}

// Picks a value by precedence, callers passing neuron, layer and network in that order. With the
// neuron unset, 0.3 on the layer and 0.5 on the network it gives 0.3. The last value is returned
// untested, so the result can still be unset and the caller has to check it.
double firstGiven(double a, double b, double c) {
  if (!qrxNeuralIsUnset(a)) return a;
  if (!qrxNeuralIsUnset(b)) return b;
  return c;
}

// The kinds for which a simplemax layer can be turned into a softmax one. The set has to match
// logForm, which has a log form for exactly these three.
bool exponentialKind(int32_t code) {
  return code == QRX_AF_EXPONENTIAL || code == QRX_AF_GAUSS || code == QRX_AF_RADIAL_BASIS;
}

// The log form a neuron of an exponential kind takes in a softmax layer.
int32_t logForm(int32_t code) {
  // The exponential's logarithm is its argument, hence the identity. The final return takes every
  // code that is not tested here, so a caller must first have checked the code with
  // exponentialKind.
  if (code == QRX_AF_EXPONENTIAL) return QRX_AF_IDENTITY;
  if (code == QRX_AF_GAUSS) return QRX_AF_LOG_GAUSS;
  return QRX_AF_LOG_RADIAL_BASIS;
}

// The number of input neurons a normalization takes up: one if continuous, otherwise one per
// category. A field with 3 categories takes 3; one with 2 categories takes 2, or a single neuron
// when twoAsOne is set.
size_t neuronsOf(const QRXNormalization& n, int twoAsOne) {
  if (n.isContinuous()) return 1;
  const int32_t categories = n.getNumberOfCategories();
  return twoAsOne && categories == 2 ? 1 : static_cast<size_t>(categories);
}

// A declared count must be the number of elements: the neurons are
// numbered by element order.
bool countFits(const QRXDOMDocument& doc, const DOMElement* e, const char* name, size_t elements,
               size_t& size) {
  int32_t declared = 0;
  // Set before any return, so size holds the element count whether the attribute is absent, right
  // or wrong.
  size = elements;
  if (!attr(doc, e, name, declared)) return true;
  // The sign is tested before the cast, which would turn a negative count into a huge unsigned
  // one.
  return declared >= 0 && static_cast<size_t>(declared) == elements;
}

}  // namespace

// Parses the document, empties the network and hands over to the reader for the document's
// version. The result is 0, or a negative status once one of the steps has failed; a failure after
// clear() leaves the network partly filled, so it must not be used then.
short QRXBackpropagationNetwork::loadPMML(const QRXDMemData& pmml, const QRXLangContext* context) {
  qrxNeuTrace(QRXTRC_BASIC, "starting to load neural network from PMML");
  const QRXNeuralReading reading("NeuralNetwork");
  QRXDOMDocument doc;
  if (QRXDOMDocument::parseDocument(pmml, 0, context, doc) < 0) return qrxNeuError(QRX_NEU_MSG_PARSE);
  // Comes after the parse, so a document that cannot be parsed leaves the network as it was. It
  // has to come before the readers, which append to members such as mvInputFields and
  // mvClassLabels.
  clear();
  mvDerivedInputs = 0;
  int32_t which = 0;
  if (pmmlVersion(doc, which) < 0) return -2;
  // Codes 11 and 20 pick their own readers; every other version that pmmlVersion accepts goes to
  // the 2.1 reader.
  const short status = which == 11 ? readPMML11(doc) : which == 20 ? readPMML20(doc) : readPMML21(doc);
  return status < 0 ? -2 : 0;
}

// Creates all neurons at once, sizes[0] being the input layer and sizes[i + 1] the i-th
// NeuralLayer. It has to run before ids are set and before any outputSlot() is handed to a
// connection or an output, so that the layers have their final size by then.
short QRXBackpropagationNetwork::allocateLayers(const std::vector<int32_t>& sizes) {
  if (!sized(mvLayers, sizes.size()) || !sized(mvLayerNormalizations, sizes.size())) return noMemory();
  for (size_t l = 0; l < sizes.size(); ++l) {
    if (!sized(mvLayers[l], static_cast<size_t>(sizes[l]))) return noMemory();
    // The starting value for each layer. The 2.1 reader overwrites it for the layers after the
    // input; the other readers leave it.
    mvLayerNormalizations[l] = none;
  }
  return 0;
}

// Finds a neuron by id, trying the layer given by below first and the wider findNeuron search
// second. An id that occurs in several layers thus resolves to the nearest expected one. Gives
// nullptr when neither search succeeds, which the callers report with their own message.
const QRXNeuron* QRXBackpropagationNetwork::lookUp(const QRXString& id, int32_t below) const {
  // Preset to below because the first search fills in just the index; when it succeeds, findNeuron
  // is not called and layer must already be right.
  int32_t layer = below;
  int32_t index = 0;
  if (findNeuronInLayer(id, below, index) == 0 || findNeuron(id, layer, index) == 0)
    return &mvLayers[static_cast<size_t>(layer)][static_cast<size_t>(index)];
  return nullptr;
}

// Reads the connections of all layers in a pass of its own, after every neuron has its id, because
// the sources are found by id. With required set, a neuron without any Con element is an error;
// the 2.1 reader passes 0, the reader for 2.0 and 1.1 passes 1.
short QRXBackpropagationNetwork::readAllConnections(QRXDOMDocument& doc,
                                                    const std::vector<const DOMElement*>& layers,
                                                    int required) {
  for (size_t i = 0; i < layers.size(); ++i) {
    const std::vector<const DOMElement*> elements = children(doc, layers[i], "Neuron");
    for (size_t j = 0; j < elements.size(); ++j) {
      // Layer 0 of mvLayers is the input layer and has no NeuralLayer element, so element i
      // belongs to mvLayers[i + 1].
      if (readConnections(doc, elements[j], static_cast<int32_t>(i + 1), mvLayers[i + 1][j], required) < 0)
        return -2;
    }
  }
  return 0;
}

// On success out holds at least one NeuralOutput, so callers need no test for an empty list. A
// missing NeuralOutputs and an empty one are reported as different missing tags.
short QRXBackpropagationNetwork::neuralOutputs(QRXDOMDocument& doc, const DOMElement* network,
                                               std::vector<const DOMElement*>& out) {
  const DOMElement* outputs = firstChild(doc, network, "NeuralOutputs");
  if (outputs == nullptr) return missing("NeuralOutputs", "missing tag NeuralOutputs, exiting!");
  out = children(doc, outputs, "NeuralOutput");
  if (out.empty()) return missing("NeuralOutput", "missing tag NeuralOutput, exiting!");
  return 0;
}

// The default activation is mandatory, even if every neuron names its own. An unknown name is an
// error here, so a caller that goes on has a usable code to fall back on.
short QRXBackpropagationNetwork::networkActivation(QRXDOMDocument& doc, const DOMElement* network,
                                                   int32_t& code) {
  QRXString text;
  if (!attr(doc, network, "activationFunction", text))
    return missing("activationFunction", "missing attribute for the default activation function, exiting!");
  code = qrxActivationFunctionCode(text.c_str());
  if (code == QRX_AF_UNKNOWN) {
    qrxNeuTrace(QRXTRC_MINIMUM, "unsupported activation function, exiting!");
    return qrxNeuError(QRX_NEU_MSG_ACTIVATION, text.c_str());
  }
  return 0;
}

// Adds one connection per Con element to the target, in element order. Both from and weight are
// mandatory: a missing weight is an error and is not read as 0. The id of the target is used for
// messages alone.
short QRXBackpropagationNetwork::readConnections(QRXDOMDocument& doc, const DOMElement* element,
                                                 int32_t layer, QRXNeuron& target, int required) {
  QRXNeuron* neuron = &target;
  const QRXString& id = target.getId();
  const std::vector<const DOMElement*> cons = children(doc, element, "Con");
  if (required && cons.empty()) return missing("Con", "no CON tag found, exiting!");
  for (const DOMElement* con : cons) {
    QRXString from;
    double weight = 0.0;
    if (!attr(doc, con, "from", from)) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "neuron ", id.c_str(), " is missing the from attribute, exiting!");
      return missing("from");
    }
    if (!attr(doc, con, "weight", weight)) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "neuron ", id.c_str(), " is missing the weight attribute, exiting!");
      return missing("weight");
    }
    // The search starts in the layer just below. For a neuron in layer 2, an id present in layers
    // 0 and 1 therefore means the one in layer 1, while an id found in layer 0 alone can still be
    // reached by the fallback in lookUp.
    const QRXNeuron* source = lookUp(from, layer - 1);
    if (source == nullptr) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "cannot find a neuron with ID ", from.c_str(),
                       " to connect with neuron with ID ", id.c_str(), ", exiting!");
      return qrxNeuError(QRX_NEU_MSG_NO_NEURON, id.c_str(), from.c_str());
    }
    // The connection refers to the source through its output slot and not through its id, so ids
    // play no part once reading is done.
    neuron->addConnection(source->outputSlot(), weight);
  }
  return 0;
}

// --- PMML 2.1 --------------------------------------------------------------------------

short QRXBackpropagationNetwork::readPMML21(QRXDOMDocument& doc) {
  // Undoes the 0 set in loadPMML: in this version the input values come from the derived fields
  // collected in mvInputFields, not from mvInputs.
  mvDerivedInputs = 1;
  const DOMElement* network = firstElement(doc, "NeuralNetwork");
  // The network element may still be null here. Its absence is reported further down, after the
  // data dictionary, the application rule and the predicted fields, so an error in one of those is
  // raised first.
  const int withStats = network != nullptr && firstChild(doc, network, "ModelStats") != nullptr;
  if (mvStatistics.readDataDictionaryMiningSchemaModelStats(doc, 0, withStats) < 0) return -2;
  if (applicationRule(doc, "no name entry in Apllication tag, exiting!", mvCompatibility) < 0)
    return -2;
  {
    // The array is held just for this check and released at the end of the block.
    std::unique_ptr<QRXArray<QRXField*>> predicted(mvStatistics.getPredictedFields());
    int32_t plain = 0;
    for (int32_t i = 0; predicted != nullptr && i < predicted->size(); ++i) {
      // Computed fields do not count towards the limit: one plain predicted field together with
      // two computed ones passes, two plain ones do not. The 2.0 reader counts all predicted
      // fields instead.
      if ((*predicted)[i] != nullptr && !(*predicted)[i]->isComputedFunction()) ++plain;
    }
    if (plain > 1) {
      qrxNeuTrace(QRXTRC_MINIMUM, "ERROR: model has multiple predicted fields, unable to handle");
      return qrxNeuError(QRX_NEU_MSG_PREDICTED_FIELDS);
    }
  }
  if (network == nullptr) return missing("NeuralNetwork", "no NeuralNetwork tag, exiting!");

  QRXString text;
  int32_t netActivation = QRX_AF_UNKNOWN;
  if (networkActivation(doc, network, netActivation) < 0) return -2;
  double netThreshold = kQRXNeuralUnset, netWidth = kQRXNeuralUnset, netAltitude = kQRXNeuralUnset;
  // Network-wide parameters are read just for the kind that is the network's default. A missing
  // threshold is a warning at this point, because layers or neurons may supply it; the neuron loop
  // raises the error if none of them does.
  if (netActivation == QRX_AF_THRESHOLD) {
    netThreshold = optional(doc, network, "threshold");
    if (qrxNeuralIsUnset(netThreshold)) qrxNeuTrace(QRXTRC_ALL, "WARNING: default threshold attribute missing");
  }
  if (netActivation == QRX_AF_RADIAL_BASIS) {
    netWidth = optional(doc, network, "width");
    netAltitude = optional(doc, network, "altitude");
  }
  if (!attr(doc, network, "functionName", text))
    return missing("functionName", "ERROR: model is lacking the functionName attribute!");
  // The function decides how the NeuralOutput and Target elements are read later, so it has to be
  // known before them. Any text other than these two is an error.
  if (text == "classification") {
    mvFunction = classification;
  } else if (text == "regression") {
    mvFunction = regression;
  } else {
    qrxNeuTraceParts(QRXTRC_MINIMUM, "ERROR: model has invalid functionName ", text.c_str());
    return qrxNeuError(QRX_NEU_MSG_UNUSABLE, ("the functionName " + str(text)).c_str());
  }

  // The derived fields here and in the inputs name the ones before them.
  const QRXDResult::FieldIndexScope indexed(mvStatistics);
  for (const DOMElement* d : children(doc, network, "DerivedField")) {
    if (mvStatistics.readDerivedField(doc, d, nullptr) < 0)
      return unusable("Error: cannot read DerivedFields, exiting!", derivedFieldText(doc, d).c_str());
  }

  const DOMElement* inputs = firstChild(doc, network, "NeuralInputs");
  if (inputs == nullptr) return missing("NeuralInputs", "ERROR: no input layer, exiting");
  const std::vector<const DOMElement*> inputElements = children(doc, inputs, "NeuralInput");
  // Entry 0 is kept for the input layer and filled once its elements are counted; the NeuralLayers
  // are appended behind it. Four inputs and layers of 3 and 2 neurons give 4, 3, 2.
  std::vector<int32_t> sizes(1, 0);
  size_t size = 0;
  if (!countFits(doc, inputs, "numberOfInputs", inputElements.size(), size))
    return unusable("numberOfInputs differs from the NeuralInput elements, exiting!",
                    "the numberOfInputs of NeuralInputs, which is not its count of NeuralInput elements");
  sizes[0] = static_cast<int32_t>(size);
  const std::vector<const DOMElement*> layers = children(doc, network, "NeuralLayer");
  if (layers.empty()) return missing("NeuralLayer", "no layers found, exiting!");
  for (const DOMElement* layer : layers) {
    const size_t neurons = children(doc, layer, "Neuron").size();
    if (neurons == 0) return missing("Neuron", "no neuron in layer, exiting!");
    if (!countFits(doc, layer, "numberOfNeurons", neurons, size))
      return unusable("numberOfNeurons differs from the Neuron elements, exiting!",
                      "the numberOfNeurons of a NeuralLayer, which is not its count of Neuron elements");
    sizes.push_back(static_cast<int32_t>(size));
  }
  if (allocateLayers(sizes) < 0) return -2;

  // The k-th NeuralInput sets the id of neuron k in layer 0 and adds entry k to mvInputFields.
  // Each pass that goes through pushes exactly one field, which keeps the two in step.
  for (size_t k = 0; k < inputElements.size(); ++k) {
    const DOMElement* input = inputElements[k];
    QRXString id;
    if (!attr(doc, input, "id", id)) return missing("id", "ERROR: neuron in input layer has no ID, exiting!");
    mvLayers[0][k].setId(id);
    const DOMElement* derived = firstChild(doc, input, "DerivedField");
    if (derived == nullptr) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "ERROR: input node ", id.c_str(), " has no DerivedField, exiting!");
      return missing("DerivedField");
    }
    QRXString name;
    if (!attr(doc, derived, "name", name)) {
      // The field needs a name to be found again below, so a nameless one gets a name built from
      // its index, rzlpfrpf_2 for the third input. The index makes it unique among the inputs; a
      // clash with any other field is an error.
      name = QRXString(("rzlpfrpf_" + std::to_string(k)).c_str());
      if (mvStatistics.findFieldByName(name.c_str()) != nullptr) {
        qrxNeuTraceParts(QRXTRC_MINIMUM, "input node name collision for ", name.c_str());
        return qrxNeuError(QRX_NEU_MSG_UNUSABLE,
                           ("the DerivedField of the NeuralInput " + str(id) + ", whose name " + str(name) +
                            " another field has")
                               .c_str());
      }
      qrxNeuTraceParts(QRXTRC_ALL, "input field without name, set name to ", name.c_str());
      if (mvStatistics.readDerivedField(doc, derived, name.c_str()) < 0) {
        qrxNeuTraceParts(QRXTRC_MINIMUM, "Error: cannot read DerivedField of ", id.c_str(), ", exiting!");
        return qrxNeuError(QRX_NEU_MSG_UNUSABLE, ("the DerivedField of the NeuralInput " + str(id)).c_str());
      }
    } else if (mvStatistics.readDerivedField(doc, derived, nullptr) < 0) {
      return unusable("no center fields, exiting!", ("the DerivedField " + str(name)).c_str());
    }
    // Looked up again by name because readDerivedField reports a status and does not hand back the
    // field.
    QRXField* field = mvStatistics.findFieldByName(name.c_str());
    if (field == nullptr) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "Error: field ", name.c_str(), " has disappeared, exiting");
      return qrxNeuError(QRX_NEU_MSG_UNUSABLE, ("the DerivedField " + str(name) + ", which gives no field").c_str());
    }
    mvInputFields.push_back(field);
  }

  for (size_t i = 0; i < layers.size(); ++i) {
    const DOMElement* layer = layers[i];
    std::vector<QRXNeuron>& neurons = mvLayers[i + 1];
    // Layer defaults, begun anew for each layer so that nothing carries over from the one before.
    // As with the network, threshold, width and altitude are read just when the layer itself names
    // the matching kind.
    int32_t layerActivation = QRX_AF_UNKNOWN;
    double layerThreshold = kQRXNeuralUnset, layerWidth = kQRXNeuralUnset, layerAltitude = kQRXNeuralUnset;
    if (attr(doc, layer, "activationFunction", text)) {
      layerActivation = qrxActivationFunctionCode(text.c_str());
      if (layerActivation == QRX_AF_UNKNOWN) {
        qrxNeuTrace(QRXTRC_MINIMUM, "unsupported activation function, exiting!");
        return qrxNeuError(QRX_NEU_MSG_ACTIVATION, text.c_str());
      }
      if (layerActivation == QRX_AF_THRESHOLD) layerThreshold = optional(doc, layer, "threshold");
      if (layerActivation == QRX_AF_RADIAL_BASIS) {
        layerWidth = optional(doc, layer, "width");
        layerAltitude = optional(doc, layer, "altitude");
      }
    }
    // A layer with no normalizationMethod, or with a text other than these two, stays at none. The
    // network element is not asked for a default.
    int32_t method = none;
    if (attr(doc, layer, "normalizationMethod", text)) {
      if (text == "softmax") method = softmax;
      if (text == "simplemax") method = simplemax;
    }
    const std::vector<const DOMElement*> elements = children(doc, layer, "Neuron");
    if (elements.empty()) return missing("Neuron", "no neurons in layer, exiting!");
    // The codes are gathered in a pass of their own, since the choice of normalization below needs
    // the kinds of the whole layer before the first activation is set.
    std::vector<int32_t> codes;
    for (const DOMElement* e : elements) {
      int32_t code = QRX_AF_UNKNOWN;
      if (attr(doc, e, "activationFunction", text)) code = qrxActivationFunctionCode(text.c_str());
      // Precedence is neuron, then layer, then network. A neuron without the attribute and one
      // whose text gives the unknown code both end up here; the network code is known by now, so
      // each entry in codes is usable.
      if (code == QRX_AF_UNKNOWN) code = layerActivation != QRX_AF_UNKNOWN ? layerActivation : netActivation;
      codes.push_back(code);
    }
    // Starts out true for simplemax alone, and one neuron of another kind clears it for the whole
    // layer.
    bool allExponential = method == simplemax;
    for (int32_t code : codes) allExponential = allExponential && exponentialKind(code);
    // Dividing exponentials by their sum is what softmax does with the exponents, so the result is
    // the same, without computing large exponentials as separate outputs. Neurons giving exp(1)
    // and exp(2) yield 0.269 and 0.731 under simplemax; softmax over 1 and 2 yields the same. The
    // method and the log forms set below have to change together.
    if (allExponential) method = softmax;
    mvLayerNormalizations[i + 1] = method;
    for (size_t j = 0; j < elements.size(); ++j) {
      const DOMElement* e = elements[j];
      QRXNeuron& neuron = neurons[j];
      QRXString id;
      if (!attr(doc, e, "id", id)) return missing("id", "missing id attribute, exiting!");
      neuron.setId(id);
      double bias = 0.0;
      if (attr(doc, e, "bias", bias)) neuron.setBias(bias);
      const int32_t code = codes[j];
      // The neuron may get the log form, while code keeps the kind from the document. The tests
      // below go by code, so a radial basis neuron still gets its width and altitude after the
      // switch.
      neuron.setActivation(allExponential ? logForm(code) : code);
      if (code == QRX_AF_THRESHOLD) {
        // A network threshold is there to fall back on just when the network's default kind is the
        // threshold one, as it was read under that condition.
        const double t = firstGiven(optional(doc, e, "threshold"), layerThreshold, netThreshold);
        if (qrxNeuralIsUnset(t)) {
          return missing("threshold",
                         "ERROR: missing threshold attribute, and can't get one from layer or global "
                         "defaults, exiting!");
        }
        neuron.setThreshold(t);
      }
      if (code == QRX_AF_RADIAL_BASIS) {
        const double w = firstGiven(optional(doc, e, "width"), layerWidth, netWidth);
        if (qrxNeuralIsUnset(w)) {
          return missing("width",
                         "ERROR: missing width attribute, and can't get one from layer or global "
                         "defaults, exiting!");
        }
        // The width is stored as the ready factor 1 / (2 w^2), which spares a division per record:
        // a width of 2 gives 0.125.
        neuron.setRadialBasisFactor(0.5 / (w * w));
        const double a = firstGiven(optional(doc, e, "altitude"), layerAltitude, netAltitude);
        // Altitude is optional, unlike width: if none of the three levels gives it, the neuron
        // keeps its preset value. It is stored as the logarithm of its magnitude, so 1 becomes 0
        // and the sign is dropped.
        if (!qrxNeuralIsUnset(a)) neuron.setLogAltitude(std::log(std::fabs(a)));
      }
    }
  }
  if (readAllConnections(doc, layers, 0) < 0) return -2;

  std::vector<const DOMElement*> outputElements;
  if (neuralOutputs(doc, network, outputElements) < 0) return -2;
  // The search for output neurons begins in the last layer; through the fallback in lookUp an
  // output may also name a neuron elsewhere.
  const int32_t last = getNumberOfLayers() - 1;
  for (const DOMElement* output : outputElements) {
    QRXString id;
    if (!attr(doc, output, "outputNeuron", id))
      return missing("outputNeuron", "missing attribute outputNeuron, exiting!");
    const QRXNeuron* neuron = lookUp(id, last);
    if (neuron == nullptr) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "could not find neuron with ID ", id.c_str(),
                       " to connect to ouputneuron, exiting!");
      return qrxNeuError(QRX_NEU_MSG_NO_NEURON, "", "NeuralOutput");
    }
    const DOMElement* derived = firstChild(doc, output, "DerivedField");
    if (derived == nullptr) return missing("DerivedField", "ERROR: we are lacking an output normalization");
    // A regression model has one output value, so the first NeuralOutput settles it and the break
    // below skips the others.
    if (mvFunction == regression) {
      mvOutputValue = neuron->outputSlot();
      const DOMElement* norm = firstChild(doc, derived, "NormContinuous");
      if (norm != nullptr) {
        std::unique_ptr<QRXNormalization> n(new (std::nothrow) QRXNormalization);
        if (n == nullptr) return noMemory();
        if (readNormContinuous(doc, norm, kOutputTexts, *n) < 0) return -2;
        // An identity map would change nothing, so it is not kept and the neuron's value is used
        // directly. In compatibility mode it is kept all the same.
        if (!n->isIdentityMap() || mvCompatibility) mvOutputNormalization = std::move(n);
      } else {
        const DOMElement* ref = firstChild(doc, derived, "FieldRef");
        if (ref == nullptr) {
          return missing("NormContinuous",
                         "ERROR: we have a regression model but neither a norm continuous nor a "
                         "FieldRef in the output neuron!!!");
        }
        // The attribute has to be present, but its text is not used further: a FieldRef means that
        // the neuron's value is taken without a normalization.
        if (!attr(doc, ref, "field", text))
          return missing("field", "missing attribute field in element FieldRef, exiting!");
        mvOutputNormalization.reset();
      }
      break;
    }
    const DOMElement* discrete = firstChild(doc, derived, "NormDiscrete");
    if (discrete != nullptr) {
      QRXString value;
      if (!attr(doc, discrete, "field", text)) return missing("field", "missing attribute name, exiting!");
      if (!attr(doc, discrete, "value", value)) return missing("value", "missing attribute value, exiting!");
      // mvClassLabels and mvOutputValues run in parallel, entry i of one belonging to entry i of
      // the other. Each place that adds to or reorders one has to do the same to the other.
      mvClassLabels.push_back(value);
      mvOutputValues.push_back(neuron->outputSlot());
      continue;
    }
    const DOMElement* ref = firstChild(doc, derived, "FieldRef");
    if (ref == nullptr) {
      return missing("NormDiscrete",
                     "ERROR: we have a classification model but not a discrete output neuron!!!");
    }
    if (!attr(doc, ref, "field", text)) return missing("field", "missing attribute name, exiting!");
    QRXField* field = mvStatistics.findFieldByName(text.c_str());
    if (field == nullptr) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "ERROR: could not find field ", text.c_str(),
                       ", referenced in output layer");
      return qrxNeuError(QRX_NEU_MSG_UNUSABLE,
                         ("the FieldRef of a NeuralOutput to the field " + str(text) + ", which is not known").c_str());
    }
    QRXField* referenced = nullptr;
    // The class behind a FieldRef can be worked out just for a field computed from a single
    // categorical field. Other references are passed over without a message and add no class; the
    // check after the loop catches a model left with none.
    auto* categorical = field->isComputedFunctionOfOneRefdField(referenced)
                            ? dynamic_cast<QRXCategoricalField*>(referenced)
                            : nullptr;
    if (categorical == nullptr) continue;
    const int32_t values = categorical->getNbValues();
    bool decided = false;
    // Tries the categories one by one: each is set as the current value, the derived field is
    // recomputed, and the first that gives exactly 1 becomes the label. With categories no and yes
    // and a field that is 1 for yes, index 0 gives 0 and index 1 decides. The recomputation must
    // follow setValueByIndex, or the result would belong to the category before.
    for (int32_t v = 0; v < values && !decided; ++v) {
      categorical->allValuesAreValid(0);
      categorical->setValueByIndex(v);
      field->updateComputedValue(QRX_CS_RECORD_READ);
      if (field->getRealValue() == 1.0) {
        mvClassLabels.push_back(QRXString(categorical->getStringValue()));
        mvOutputValues.push_back(neuron->outputSlot());
        decided = true;
      }
    }
    if (!decided)
      return unusable("ERROR: could not determine out value of referenced field",
                      ("the FieldRef of a NeuralOutput to the field " + str(text) +
                       ", for which no category gives 1")
                          .c_str());
  }

  // Has to follow the outputs, because the TargetValues are matched against the class labels and
  // reorder them.
  if (readTargets(doc, network) < 0) return -2;
  if (mvFunction == classification && mvOutputValues.empty())
    return unusable("ERROR: the classification model has no class outputs",
                    "the NeuralOutputs, of which none gives a class");
  // One working value per class output, sized now that their number is final; readTargets reorders
  // the outputs but does not add any.
  if (!sized(mvClassValues, mvOutputValues.size())) return noMemory();

  mvActiveFields = mvStatistics.getActiveFieldsForFeeder();
  for (int32_t i = 0; mvActiveFields != nullptr && i < mvActiveFields->size(); ++i) {
    QRXField* f = (*mvActiveFields)[i];
    // Computed fields are left out, so this list holds the fields whose values come from outside.
    if (f != nullptr && !f->isComputedFunction()) mvRawInputFields.push_back(f);
  }
  qrxNeuTrace(QRXTRC_BASIC, "model parsing finished");
  return 0;
}

// Takes defaults, priors and class order from the first Target of each Targets element. For
// regression just the default value matters. For classification the classes are put into the order
// of the TargetValues, and their priors are stored by that same position.
short QRXBackpropagationNetwork::readTargets(QRXDOMDocument& doc, const DOMElement* network) {
  for (const DOMElement* targets : children(doc, network, "Targets")) {
    const DOMElement* element = firstChild(doc, targets, "Target");
    if (element == nullptr) continue;
    short status = 0;
    QRXTargetElement target(status, doc, element);
    if (status < 0) return unusable("Error while reading target element", "a Target");
    if (mvFunction == regression) {
      double d = 0.0;
      if (target.getDefaultValue(d)) mvDefaultValue = d;
      continue;
    }
    // Unset priors mark the classes that no TargetValue covers, which the check at the end looks
    // for. A weight of 1 leaves a class unchanged. Both vectors start afresh for each Targets
    // element, so a later one replaces what an earlier one set.
    mvPriors.assign(mvOutputValues.size(), kQRXNeuralUnset);
    mvPriorWeights.assign(mvOutputValues.size(), 1.0);
    for (int32_t l = 0; l < target.getNbOfValues(); ++l) {
      QRXString value;
      if (!target.getValue(l, value)) return unusable("Error: messed up target element", "a TargetValue of a Target");
      size_t k = 0;
      while (k < mvClassLabels.size() && !(mvClassLabels[k] == value)) ++k;
      // A TargetValue must name a class that some NeuralOutput gives. The reverse is not required:
      // outputs without a TargetValue remain, but their missing prior then drops all priors.
      if (k == mvClassLabels.size()) {
        qrxNeuTraceParts(QRXTRC_MINIMUM, "Error: target element features value ", value.c_str(),
                         " for which no neural output exists");
        return qrxNeuError(QRX_NEU_MSG_UNUSABLE,
                           ("the TargetValue " + str(value) + ", for which no NeuralOutput exists").c_str());
      }
      const size_t at = static_cast<size_t>(l);
      // More TargetValues than outputs leave the rest where they are.
      if (at >= mvClassLabels.size()) continue;
      // Moves the class of the l-th TargetValue to position l, label and output slot together.
      // Labels a, b, c with TargetValues c, a become c, b, a after the first step and c, a, b
      // after the second. The priors need no swap, since they are written at the new position
      // afterwards.
      if (k != at) {
        std::swap(mvClassLabels[k], mvClassLabels[at]);
        std::swap(mvOutputValues[k], mvOutputValues[at]);
      }
      double p = 0.0;
      double user = 0.0;
      if (target.getPriorProbability(l, p)) mvPriors[at] = p;
      if (target.getUserPriorProbability(l, user)) {
        mvUsePriorWeights = 1;
        // The weight is the ratio of the user's prior to the model's: 0.3 against 0.1 gives 3.
        // Classes without a user prior keep their 1.
        mvPriorWeights[at] = user / p;
      }
    }
    if (target.getOptype() == QRXTargetElement::ordinal) mvOrdinal = 1;
    // Priors are used for all classes or for none: 0.5 and 0.4 with a third class left unset
    // empties the vector. The weights in mvPriorWeights are not touched by this.
    for (double p : mvPriors) {
      if (qrxNeuralIsUnset(p)) {
        qrxNeuTrace(QRXTRC_BASIC,
                    "WARNING: only some target categories have prior probabilities, dropping prior "
                    "probability usage altogether!!!");
        mvPriors.clear();
        // Needed because clear() has just invalidated the iterators of this loop.
        break;
      }
    }
  }
  return 0;
}

// --- PMML 2.0 and 1.1 -------------------------------------------------------------------

short QRXBackpropagationNetwork::readPMML20(QRXDOMDocument& doc) {
  const DOMElement* network = firstElement(doc, "NeuralNetwork");
  const int withStats = network != nullptr && firstChild(doc, network, "ModelStats") != nullptr;
  if (mvStatistics.readDataDictionaryMiningSchemaModelStats(doc, 0, withStats) < 0) return -2;
  // Held by this function until it returns. The array is used twice below: to look up two-valued
  // fields while the inputs are read, and to link the finished inputs to their fields.
  std::unique_ptr<QRXArray<QRXField*>> active(mvStatistics.getActiveFieldsForFeeder());
  if (applicationRule(doc, "no name entry in Apllication tag, exiting!", mvCompatibility) < 0)
    return -2;
  {
    std::unique_ptr<QRXArray<QRXField*>> predicted(mvStatistics.getPredictedFields());
    // Every predicted field counts here, computed or not, so two of any kind are an error.
    if (predicted != nullptr && predicted->size() >= 2) {
      qrxNeuTrace(QRXTRC_MINIMUM, "ERROR: model has multiple predicted fields, unable to handle");
      return qrxNeuError(QRX_NEU_MSG_PREDICTED_FIELDS);
    }
  }
  if (network == nullptr) return missing("NeuralNetwork", "no NeuralNetwork tag, exiting!");
  if (readNormalizingNetwork(doc, network, 0, active.get()) < 0) return -2;

  // Has to follow the network, which creates mvInputs. It ties each input to its active field and
  // fills mvActiveFields and mvFieldOfInput, which the 1.1 path fills by itself.
  if (linkInputFields(mvInputs, active.get(), mvActiveFields, mvFieldOfInput) < 0) return -2;
  qrxNeuTrace(QRXTRC_BASIC, "model parsing finished");
  return 0;
}

short QRXBackpropagationNetwork::readPMML11(QRXDOMDocument& doc) {
  // Such models are turned away before anything else of the document is read.
  if (ownCheckedV11(doc)) {
    qrxNeuTrace(QRXTRC_MINIMUM, "found Bralto PMML 1.1 model, exiting!");
    return qrxNeuError(QRX_NEU_MSG_OWN_V11);
  }
  if (applicationRule(doc, "no name entry in Apllication tag, exiting!", mvCompatibility) < 0)
    return -2;
  const DOMElement* network = firstElement(doc, "NeuralNetwork");
  if (network == nullptr) return missing("NeuralNetwork", "no NeuralNetwork tag, exiting!");
  // No data dictionary is read for 1.1, so there are no active fields to pass on; with v11 set,
  // the network makes its own from the normalizations.
  if (readNormalizingNetwork(doc, network, 1, nullptr) < 0) return -2;
  qrxNeuTrace(QRXTRC_BASIC, "model parsing finished");
  return 0;
}

// The common part of the 2.0 and 1.1 readers. In 1.1 the normalizations sit directly under
// NeuralInput and NeuralOutput, in 2.0 inside a DerivedField. The steps depend on each other:
// input normalizations, layer allocation, input neurons, neuron ids, connections, then outputs.
// The active fields may be null when v11 is set, as they are then not used.
short QRXBackpropagationNetwork::readNormalizingNetwork(QRXDOMDocument& doc,
                                                        const DOMElement* network, int v11,
                                                        const QRXArray<QRXField*>* active) {
  QRXString text;
  int32_t netActivation = QRX_AF_UNKNOWN;
  if (networkActivation(doc, network, netActivation) < 0) return -2;
  double netThreshold = kQRXNeuralUnset;
  // Stricter than the 2.1 reader: a threshold default without its value fails at once, even if
  // each neuron brings a threshold of its own.
  if (netActivation == QRX_AF_THRESHOLD && !attr(doc, network, "threshold", netThreshold))
    return missing("threshold", "threshold attribute missing, exiting!");

  // Inputs: one normalization per field, categories collected per field.
  const DOMElement* inputs = firstChild(doc, network, "NeuralInputs");
  if (inputs == nullptr) return missing("NeuralInputs", "could not find any NeuralInputs tags, exiting!");
  const std::vector<const DOMElement*> inputElements = children(doc, inputs, "NeuralInput");
  if (inputElements.empty()) return missing("NeuralInput", "could not find any NeuralInput tags, exiting!");
  // ids has one entry per NeuralInput, while list can be shorter, because the categories of one
  // field share an entry. Three NormDiscrete elements for one field give three ids and one
  // normalization.
  std::vector<QRXString> ids;
  std::vector<QRXNormalization> list;
  for (const DOMElement* input : inputElements) {
    QRXString id;
    if (!attr(doc, input, "id", id))
      return missing("id", v11 ? "could not find name attribute, exiting!" : "missing id attribute, exiting!");
    ids.push_back(id);
    const DOMElement* holder = input;
    if (!v11) {
      holder = firstChild(doc, input, "DerivedField");
      if (holder == nullptr) return missing("DerivedField", "could not find derived field tag, exiting!");
    }
    const DOMElement* continuous = firstChild(doc, holder, "NormContinuous");
    if (continuous != nullptr) {
      QRXNormalization n;
      if (readNormContinuous(doc, continuous, kInputTexts, n) < 0) return -2;
      list.push_back(n);
      continue;
    }
    const DOMElement* discrete = firstChild(doc, holder, "NormDiscrete");
    if (discrete == nullptr) return missing("NormDiscrete", "neither a continuous nor a discrete norm, exiting!");
    QRXString field;
    if (!attr(doc, discrete, "field", field)) return missing("field", "missing name attribute, exiting!");
    // In compatibility mode a two-valued field is taken whole from the active fields, so its
    // single NeuralInput stands for both categories and its value attribute is not read. This goes
    // with twoAsOne below, which gives such a field one neuron; the two conditions have to stay
    // the same.
    if (!v11 && mvCompatibility && appendTwoValued(active, field, list)) continue;
    QRXString value;
    if (!attr(doc, discrete, "value", value)) return missing("value", "missing value attribute, exiting!");
    addCategoryOfField(field, value, list);
  }
  // Sized after the loop, because the number of inputs is known just when all categories have been
  // gathered. The neurons are attached later, once the layers exist.
  if (!sized(mvInputs, list.size())) return noMemory();
  for (size_t j = 0; j < list.size(); ++j) {
    if (mvInputs[j].setInputNormalization(list[j]) < 0) return noMemory();
    mvInputs[j].setIndexCoding(mvCompatibility);
  }

  if (v11) {
    // The network's own fields, one per input.
    mvActiveFields = new (std::nothrow) QRXArray<QRXField*>(nullptr, static_cast<int32_t>(mvInputs.size()));
    if (mvActiveFields == nullptr) return noMemory();
    // Records that the array was created by this network and did not come from the statistics.
    mvOwnsActiveFields = 1;
    // Entry j belongs to mvInputs[j]: here fields and inputs match one to one, and the loop below
    // fills both lists in the same order.
    mvFieldOfInput.assign(mvInputs.size(), nullptr);
    for (size_t j = 0; j < mvInputs.size(); ++j) {
      QRXField* f = ownField(*mvInputs[j].getNormalization());
      if (f == nullptr) return noMemory();
      mvActiveFields->addAsLast(f);
      mvFieldOfInput[j] = f;
    }
    qrxNeuTrace(QRXTRC_BASIC, "set outlier treatment...");
    const DOMElement* schema = firstChild(doc, network, "MiningSchema");
    if (schema == nullptr) return missing("MiningSchema", "no mining schema found, exiting!");
    const std::vector<const DOMElement*> fields = children(doc, schema, "MiningField");
    if (fields.empty()) return missing("MiningField", "no mining fields found, exiting!");
    for (const DOMElement* mining : fields) {
      QRXString name;
      if (!attr(doc, mining, "name", name)) return missing("name", "field is lacking name attribute, exiting!");
      // The preset serves as the default for a MiningField without an outliers attribute, which is
      // why the result of attr is not checked.
      QRXString outliers("asIs");
      attr(doc, mining, "outliers", outliers);
      for (QRXNeuralInput& input : mvInputs) {
        // A MiningField that matches no input, such as the predicted one, passes through without
        // effect. The search ends at the first input of that name.
        if (!(input.getNormalization()->getName() == name)) continue;
        if (outliers == "asIs") {
          input.setOutlierTreatment(QRX_NOT_AS_IS);
        } else if (outliers == "asMissingValues") {
          input.setOutlierTreatment(QRX_NOT_AS_MISSING);
        } else if (outliers == "asExtremeValues") {
          input.setOutlierTreatment(QRX_NOT_AS_EXTREME);
          double v = 0.0;
          // The two replacement values are optional and independent of each other, and they are
          // read for this treatment alone.
          if (attr(doc, mining, "highValue", v)) input.setHighReplacement(v);
          if (attr(doc, mining, "lowValue", v)) input.setLowReplacement(v);
        }
        break;
      }
    }
  }

  // Layers by element count, none normalized.
  std::vector<int32_t> sizes(1, static_cast<int32_t>(inputElements.size()));
  const std::vector<const DOMElement*> layers = children(doc, network, "NeuralLayer");
  if (layers.empty()) return missing("NeuralLayer", "no layers found, exiting!");
  for (const DOMElement* layer : layers) {
    const size_t neurons = children(doc, layer, "Neuron").size();
    if (neurons == 0) return missing("Neuron", "no neuron in layer, exiting!");
    // Just the elements are counted; a numberOfNeurons attribute is not looked at in these
    // versions.
    sizes.push_back(static_cast<int32_t>(neurons));
  }
  if (allocateLayers(sizes) < 0) return -2;

  // Input neurons: the next ones in layer order for each input.
  const int twoAsOne = mvCompatibility && !v11;
  // Runs on across all inputs and does not restart: a continuous field, one with 3 categories and
  // another continuous one take neurons 0, 1 to 3, and 4.
  size_t k = 0;
  for (QRXNeuralInput& input : mvInputs) {
    const size_t count = neuronsOf(*input.getNormalization(), twoAsOne);
    for (size_t i = 0; i < count; ++i, ++k) {
      // Layer 0 and ids both have one entry per NeuralInput, so this test guards both accesses
      // below.
      if (k >= mvLayers[0].size())
        return unusable("more input neurons needed than NeuralInput elements, exiting!",
                        "the NeuralInputs, fewer than their normalizations need");
      mvLayers[0][k].setId(ids[k]);
      input.addNeuron(mvLayers[0][k].outputSlot());
    }
  }

  for (size_t i = 0; i < layers.size(); ++i) {
    const std::vector<const DOMElement*> elements = children(doc, layers[i], "Neuron");
    for (size_t j = 0; j < elements.size(); ++j) {
      const DOMElement* e = elements[j];
      QRXNeuron& neuron = mvLayers[i + 1][j];
      QRXString id;
      if (!attr(doc, e, "id", id)) return missing("id", "missing id attribute, exiting!");
      neuron.setId(id);
      // These versions have two levels, the neuron and the network. A neuron that names its
      // activation must name a known one; there is no fall-back for an unknown text as in 2.1.
      if (attr(doc, e, "activationFunction", text)) {
        const int32_t code = qrxActivationFunctionCode(text.c_str());
        if (code == QRX_AF_THRESHOLD) {
          double t = 0.0;
          // A neuron that names the threshold kind itself must bring its own value. The network's
          // threshold goes just to neurons that take over the network's activation.
          if (!attr(doc, e, "threshold", t))
            return missing("threshold", "missing threshold attribute, exiting!");
          neuron.setThreshold(t);
        } else if (code == QRX_AF_UNKNOWN) {
          qrxNeuTraceParts(QRXTRC_MINIMUM, "unknown activation function ", text.c_str(), ", exiting!");
          return qrxNeuError(QRX_NEU_MSG_ACTIVATION, text.c_str());
        }
        neuron.setActivation(code);
      } else {
        neuron.setActivation(netActivation);
        if (netActivation == QRX_AF_THRESHOLD) neuron.setThreshold(netThreshold);
      }
      double v = 0.0;
      if (attr(doc, e, "bias", v)) neuron.setBias(v);
      // Comes last so that a neuron's own threshold wins over the one taken from the network: with
      // 0.5 there and 0.2 here, 0.2 holds.
      if (attr(doc, e, "threshold", v)) neuron.setThreshold(v);
    }
  }
  // Here every neuron needs at least one Con, unlike in 2.1. All ids have been set by the loops
  // above, as lookUp requires.
  if (readAllConnections(doc, layers, 1) < 0) return -2;

  // Outputs: every NeuralOutput attaches its neuron and adds to one shared
  // output normalization.
  std::vector<const DOMElement*> outputElements;
  if (neuralOutputs(doc, network, outputElements) < 0) return -2;
  const int32_t last = getNumberOfLayers() - 1;
  QRXNormalization shared;
  for (const DOMElement* output : outputElements) {
    QRXString id;
    if (!attr(doc, output, "outputNeuron", id))
      return missing("outputNeuron", "missing attribute outputNeuron, exiting!");
    // lookUp is const and returns a const neuron. The neuron belongs to mvLayers of this object,
    // which this method may change, so the cast is allowed.
    QRXNeuron* neuron = const_cast<QRXNeuron*>(lookUp(id, last));
    if (neuron == nullptr) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "could not find neuron with ID ", id.c_str(),
                       " to connect to neuron with ID  to, exiting!");
      return qrxNeuError(QRX_NEU_MSG_NO_NEURON, "", id.c_str());
    }
    mvOutputNode.addOutputNeuron(neuron->outputSlot());
    const DOMElement* holder = output;
    if (!v11) {
      holder = firstChild(doc, output, "DerivedField");
      if (holder == nullptr) return missing("DerivedField", "could not find derived field tag, exiting!");
    }
    const DOMElement* continuous = firstChild(doc, holder, "NormContinuous");
    if (continuous != nullptr) {
      if (readNormContinuous(doc, continuous, kOutputTexts, shared) < 0) return -2;
      continue;
    }
    const DOMElement* discrete = firstChild(doc, holder, "NormDiscrete");
    if (discrete == nullptr)
      return missing("NormDiscrete", "neither continuous nor categorical output field, exiting!");
    QRXString field;
    QRXString value;
    if (!attr(doc, discrete, "field", field)) return missing("field", "missing attribute name, exiting!");
    if (!attr(doc, discrete, "value", value)) return missing("value", "missing attribute value, exiting!");
    // Set again for each discrete output, so the field of the last one names the normalization,
    // while the categories add up in element order.
    shared.setName(field);
    shared.addCategory(value);
  }
  // Handed over after the loop, once all steps and categories are in. The check for completeness
  // has to follow, since it compares these values with the neurons attached above.
  if (mvOutputNode.setOutputNormalization(shared) < 0) return noMemory();
  if (!mvOutputNode.isComplete()) {
    qrxNeuTrace(QRXTRC_MINIMUM,
                "the output neuron is inconsistent because there are more possible values than "
                "connections, exiting!");
    return qrxNeuError(QRX_NEU_MSG_OUTPUT_TIE);
  }
  // The function follows from the kind of output normalization; the functionName attribute is not
  // read in these versions. A normalization that is neither kind leaves it unknown.
  mvFunction = shared.isCategorical() ? classification : shared.isContinuous() ? regression : unknown;
  return 0;
}
