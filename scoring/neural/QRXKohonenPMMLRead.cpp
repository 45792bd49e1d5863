// The ClusteringModel readers of QRXKohonenNetwork: PMML 2.1 (inputs are
// derived fields that the field classes compute), 2.0 and 1.1 (inputs are
// LinearNorm and NormDiscrete normalizations applied by QRXNeuralInput).
// Each failure raises one message and returns -2; reading stops there.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "QRXField.h"
#include "QRXFieldNameIndex.h"
#include "QRXKohonenNetwork.h"
#include "QRXNeuralPMML.h"

using namespace qrxreg;
using namespace qrxneu;

namespace {

// The texts go by position: missing name, missing LinearNorm, missing orig, missing norm, failed
// adding of a step. readPMML20 uses this set and readPMML11 the next, so both share one reading of
// NormContinuous.
const NormTexts kNormTexts20 = {"no name attribute, exiting!", "no LinearNorm tags found, exiting!",
                                "no orig attribute found, exiting!",
                                "no norm attribute found, exiting!",
                                "could not add linear norm step, exiting!"};
const NormTexts kNormTexts11 = {"could not find name attribute, exiting!",
                                "could not find linear norm tag, exiting!",
                                "could not find orig attribute, exiting!",
                                "could not find norm attribute, exiting!",
                                "error when adding normalization step, exiting!"};

// missing takes the name before the trace text, unusable the trace text before the name. The two
// wrappers put the trace text first in both cases, so the arguments are swapped here and not
// below.
short missingTraced(const char* trace, const char* what) { return missing(what, trace); }
short unusableTraced(const char* trace, const char* what) { return unusable(trace, what); }

// One NormContinuous element as a new normalization appended to out.
short appendNormContinuous(const QRXDOMDocument& doc, const DOMElement* norm,
                           const NormTexts& texts, std::vector<QRXNormalization>& out) {
  QRXNormalization n;
  if (readNormContinuous(doc, norm, texts, n) < 0) return -2;
  out.push_back(n);
  return 0;
}

}  // namespace

// Parses first and clears afterwards, so a document that cannot be parsed leaves the network
// loaded before as it was. After clear() the old model is gone, and a failing reader leaves a
// partly filled network: callers have to look at the status.
short QRXKohonenNetwork::loadPMML(const QRXDMemData& pmml, const QRXLangContext* context) {
  qrxNeuTrace(QRXTRC_BASIC, "starting to load neural Kohonen network from PMML");
  const QRXNeuralReading reading("ClusteringModel");
  QRXDOMDocument doc;
  if (QRXDOMDocument::parseDocument(pmml, 0, context, doc) != 0)
    return qrxNeuError(QRX_NEU_MSG_PARSE);
  clear();
  int32_t which = 0;
  if (pmmlVersion(doc, which) < 0) return -2;
  // Codes 11 and 20 select their own readers; any other code that pmmlVersion accepts goes to the
  // 2.1 reader. A further version needs its own branch here unless the 2.1 rules fit it.
  const short status = which == 11 ? readPMML11(doc) : which == 20 ? readPMML20(doc) : readPMML21(doc);
  if (status < 0) return -2;
  computeMaximumDistance();
  preparePairs();
  return 0;
}

// --- common rules ----------------------------------------------------------------------

short QRXKohonenNetwork::readComparisonMeasure(QRXDOMDocument& doc, const DOMElement* measure) {
  qrxNeuTrace(QRXTRC_BASIC, "analyze comparison measure...");
  QRXString function;
  // QRX_CF_NONE stands for a missing attribute as well as for an unsupported name, so neither is
  // an error yet. It shows later: readClusters then sets no default in the clusters, and
  // readPMML21 refuses a center field for which it finds no ClusteringField.
  mvDefaultCode = attr(doc, measure, "compareFunction", function)
                      ? qrxCompareFunctionCode(function.c_str())
                      : static_cast<int32_t>(QRX_CF_NONE);
  // squaredEuclidean wins if both elements are present. readClusters passes the flag to each
  // cluster, so the measure has to be read before the clusters.
  if (firstChild(doc, measure, "squaredEuclidean") != nullptr) {
    mvSquaredEuclidean = 1;
  } else if (firstChild(doc, measure, "euclidean") != nullptr) {
    mvSquaredEuclidean = 0;
  } else {
    qrxNeuTrace(QRXTRC_MINIMUM, "unknown comparison measure");
    return qrxNeuError(QRX_NEU_MSG_MEASURE);
  }
  return 0;
}

short QRXKohonenNetwork::readClusteringField(QRXDOMDocument& doc, const DOMElement* element,
                                             FieldSpec& out) const {
  if (!attr(doc, element, "field", out.name))
    return missingTraced("could not find fieldname, exiting!", "field");
  qrxNeuTraceParts(QRXTRC_BASIC, "found field name: ", out.name.c_str());
  QRXString function;
  // Set before the attribute is looked up, so that a ClusteringField without a compareFunction
  // keeps QRX_CF_NONE and is accepted. Inside the branch the same code means a name that was given
  // but is not supported, and the model is refused.
  out.code = QRX_CF_NONE;
  if (attr(doc, element, "compareFunction", function)) {
    out.code = qrxCompareFunctionCode(function.c_str());
    if (out.code == QRX_CF_NONE) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "found unsupported compare function ", function.c_str());
      return qrxNeuError(QRX_NEU_MSG_COMPARE, function.c_str());
    }
    qrxNeuTraceParts(QRXTRC_BASIC, "found compare function ", function.c_str());
  }
  out.weight = 1.0;
  if (attr(doc, element, "fieldWeight", out.weight)) {
    qrxNeuTraceParts(QRXTRC_BASIC, "found field weight ", out.weight);
    if (out.weight < 0.0) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "ERROR: field weight ", out.weight, "must be >= 0!");
      QRXString field;
      attr(doc, element, "field", field);
      return qrxNeuError(QRX_NEU_MSG_UNUSABLE,
                         ("the negative fieldWeight of the ClusteringField " + str(field)).c_str());
    }
  }
  return 0;
}

// Builds one neuron per Cluster element and connects it with the input layer. The comparison
// measure, mvActivations, mvNeuronWeights and mvNeuronCodes must be final before the call, since
// the clusters get their values or addresses here. nameRequired is 1 for PMML 2.0 and 1.1, and 0
// for 2.1.
short QRXKohonenNetwork::readClusters(QRXDOMDocument& doc, const DOMElement* model,
                                      int nameRequired) {
  // The elements are collected first because mvClusters is sized once for their whole number,
  // before any neuron in it is filled.
  std::vector<const DOMElement*> elements;
  for (const DOMElement* c = firstChild(doc, model, "Cluster"); c != nullptr;
       c = nextSibling(doc, c, "Cluster"))
    elements.push_back(c);
  if (elements.empty()) return missingTraced("could not find any cluster tags, exiting!", "Cluster");
  if (!sized(mvClusters, elements.size())) return noMemory();
  const size_t neurons = mvActivations.size();
  for (size_t i = 0; i < elements.size(); ++i) {
    QRXClusterNeuron& cluster = mvClusters[i];
    cluster.setSquared(mvSquaredEuclidean);
    if (mvDefaultCode != QRX_CF_NONE) cluster.setDefaultCode(mvDefaultCode);
    QRXString name;
    if (!attr(doc, elements[i], "name", name)) {
      if (nameRequired) return missingTraced("could not find attribute name, exiting!", "name");
      // i counts named clusters too: if the third Cluster is the first one without a name, it
      // becomes nameless_cluster2.
      name = QRXString(("nameless_cluster" + std::to_string(i)).c_str());
      qrxNeuTraceParts(QRXTRC_ALL, "nameless cluster encountered, set name to ", name.c_str());
    }
    qrxNeuTraceParts(QRXTRC_BASIC, "found cluster: ", name.c_str());
    cluster.setName(name);
    const DOMElement* array = firstChild(doc, elements[i], "Array");
    if (array == nullptr) return missingTraced("could not find center vector, exiting!", "Array");
    QRXArray<double>* read = nullptr;
    if (doc.getContentArray(array, read, 0.0) < 0 || read == nullptr) {
      // The array may exist although its reading failed, and it has no owner yet. Deleting a null
      // pointer does nothing. Once the unique_ptr below holds it, the later returns free it.
      delete read;
      return unusable("could not analyze center vector, exiting!",
                      ("the center Array of the Cluster " + str(name)).c_str());
    }
    std::unique_ptr<QRXArray<double>> center(read);
    // A center needs one value per input neuron, not per field: a field coded as three neurons
    // takes three values. Without this check the loop below could read past the end of a shorter
    // center.
    if (static_cast<size_t>(center->size()) != neurons) {
      qrxNeuTrace(QRXTRC_MINIMUM,
                  "the number of elements between center vector and input nodes differ:");
      qrxNeuTraceParts(QRXTRC_MINIMUM, "input layer has ", neurons);
      qrxNeuTraceParts(QRXTRC_MINIMUM, "cluster has ", center->size());
      return qrxNeuError(QRX_NEU_MSG_CENTER_SIZE);
    }
    // Value k of the center belongs to neuron k, so the inputs must be built in the order of the
    // center values. The cluster gets the address of the activation, hence mvActivations must keep
    // its size from here on.
    for (size_t k = 0; k < neurons; ++k)
      cluster.addInput(&mvActivations[k], (*center)[static_cast<int32_t>(k)], mvNeuronWeights[k],
                       mvNeuronCodes[k]);
  }
  return 0;
}

// --- PMML 2.1 --------------------------------------------------------------------------

short QRXKohonenNetwork::readPMML21(QRXDOMDocument& doc) {
  if (mvStatistics.readDataDictionaryMiningSchemaModelStats(doc, 0, 0) < 0) return -2;
  deleteActiveFields();
  const DOMElement* model = firstElement(doc, "ClusteringModel");
  if (model == nullptr) return missingTraced("no clustermodel tag, exiting!", "ClusteringModel");
  if (applicationRule(doc, "no name entry in Application tag, exiting!", mvCompatibility) < 0) return -2;

  // The derived fields name the ones before them.
  const QRXDResult::FieldIndexScope indexed(mvStatistics);
  qrxNeuTrace(QRXTRC_BASIC, "read local DerivedFields...");
  for (const DOMElement* d = firstChild(doc, model, "DerivedField"); d != nullptr;
       d = nextSibling(doc, d, "DerivedField")) {
    if (mvStatistics.readDerivedField(doc, d, nullptr) < 0)
      return unusableTraced("Error: cannot read DerivedFields, exiting!", derivedFieldText(doc, d).c_str());
  }

  const DOMElement* measure = firstChild(doc, model, "ComparisonMeasure");
  if (measure == nullptr)
    return missingTraced("no comparison measure found, exiting!", "ComparisonMeasure");
  if (readComparisonMeasure(doc, measure) < 0) return -2;

  qrxNeuTrace(QRXTRC_BASIC, "analyze compare functions...");
  std::vector<FieldSpec> specs;
  for (const DOMElement* f = firstChild(doc, model, "ClusteringField"); f != nullptr;
       f = nextSibling(doc, f, "ClusteringField")) {
    FieldSpec spec;
    if (readClusteringField(doc, f, spec) < 0) return -2;
    specs.push_back(spec);
  }

  qrxNeuTrace(QRXTRC_BASIC, "analyze center fields...");
  const DOMElement* centers = firstChild(doc, model, "CenterFields");
  if (centers == nullptr) return missingTraced("no center fields, exiting!", "CenterFields");
  std::vector<QRXString> names;
  // Advances for named fields too, so a made-up name carries the field's position: an unnamed
  // field after two named ones gets the number 2.
  int32_t count = 0;
  for (const DOMElement* d = firstChild(doc, centers, "DerivedField"); d != nullptr;
       d = nextSibling(doc, d, "DerivedField"), ++count) {
    QRXString name;
    if (attr(doc, d, "name", name)) {
      if (mvStatistics.readDerivedField(doc, d, nullptr) < 0)
        return missingTraced("no center fields, exiting!", "CenterFields");
    } else {
      name = QRXString(("rzlpfrpf_" + std::to_string(count)).c_str());
      // Checked before the field is read, since it is fetched by this name later: with two fields
      // of one name the input layer could get the wrong one.
      if (mvStatistics.findFieldByName(name.c_str()) != nullptr) {
        qrxNeuTraceParts(QRXTRC_MINIMUM, "center field name collision for ", name.c_str());
        return qrxNeuError(QRX_NEU_MSG_UNUSABLE,
                           ("a DerivedField of CenterFields without a name, whose name " + str(name) +
                            " another field has")
                               .c_str());
      }
      qrxNeuTraceParts(QRXTRC_ALL, "center field without name, set name to ", name.c_str());
      if (mvStatistics.readDerivedField(doc, d, name.c_str()) < 0)
        return missingTraced("no center fields, exiting!", "CenterFields");
    }
    // Keeps the document order, which becomes the order of the input layer: entry j leads to input
    // field j, weight j and center value j.
    names.push_back(name);
  }

  qrxNeuTrace(QRXTRC_BASIC, "re-arrange input layer");
  QRXFieldNameIndex byName;
  mvStatistics.fieldsByName(byName);
  for (const QRXString& name : names) {
    QRXField* field = byName.find(std::string_view(name.c_str(), name.length()));
    if (field == nullptr) {
      qrxNeuTraceParts(QRXTRC_MINIMUM, "Error: could not locate field named ", name.c_str());
      return qrxNeuError(QRX_NEU_MSG_UNUSABLE,
                         ("the DerivedField " + str(name) + " of CenterFields, which gives no field").c_str());
    }
    mvInputFields.push_back(field);
  }

  qrxNeuTrace(QRXTRC_BASIC, "analyze field weights and compare functions");
  const size_t n = mvInputFields.size();
  if (!sized(mvNeuronWeights, n) || !sized(mvNeuronCodes, n)) return noMemory();
  // The first ClusteringField of each name (a null name is the empty text).
  std::unordered_map<std::string, const FieldSpec*> specOf;
  // The map points into specs, which is complete by now; a later push_back could move the entries
  // and leave the pointers dangling.
  for (const FieldSpec& s : specs) specOf.emplace(std::string(s.name.c_str(), s.name.length()), &s);
  const auto specNamed = [&](const char* name) -> const FieldSpec* {
    const auto at = specOf.find(name != nullptr ? name : "");
    return at != specOf.end() ? at->second : nullptr;
  };
  for (size_t j = 0; j < n; ++j) {
    QRXField* field = mvInputFields[j];
    const FieldSpec* found = specNamed(field->getName());
    QRXField* referenced = nullptr;
    // A ClusteringField may name the field from which the center field is computed. If AGE_N is
    // computed from AGE alone and the model lists AGE, the search for AGE_N fails and the one for
    // AGE gives code and weight. An entry for AGE_N itself would win.
    if (found == nullptr && field->isComputedFunctionOfOneRefdField(referenced) &&
        referenced != nullptr)
      found = specNamed(referenced->getName());
    if (found != nullptr) {
      mvNeuronCodes[j] = found->code;
      mvNeuronWeights[j] = found->weight;
    } else {
      // Without an entry and without a default there is no rule to compare this field by, so the
      // model is refused. With a default, the field counts with weight 1.0.
      if (mvDefaultCode == QRX_CF_NONE) return missing("compareFunction");
      mvNeuronCodes[j] = mvDefaultCode;
      mvNeuronWeights[j] = 1.0;
    }
  }
  if (!sized(mvActivations, n)) return noMemory();

  const DOMElement* weights = firstChild(doc, model, "MissingValueWeights");
  if (weights != nullptr) {
    const DOMElement* array = firstChild(doc, weights, "Array");
    if (array == nullptr)
      return missingTraced("could not vector holding MissingValueWeights, exiting!", "Array");
    QRXArray<double>* read = nullptr;
    if (doc.getContentArray(array, read, 0.0) < 0 || read == nullptr) {
      delete read;
      return unusableTraced("could not analyze MissingValueWeights vector, exiting!",
                            "the Array of MissingValueWeights");
    }
    std::unique_ptr<QRXArray<double>> values(read);
    if (static_cast<size_t>(values->size()) != n) {
      qrxNeuTrace(QRXTRC_MINIMUM,
                  "the number of elements between MissingValueWeights and input nodes differ:");
      qrxNeuTraceParts(QRXTRC_MINIMUM, "input layer has ", n);
      qrxNeuTraceParts(QRXTRC_MINIMUM, "MissingValueWeights has ", values->size());
      return qrxNeuError(QRX_NEU_MSG_UNUSABLE,
                         "the Array of MissingValueWeights, which has not one value per input field");
    }
    // The sum is kept beside the single weights: 1, 2 and 0.5 give 3.5.
    mvTotalMissingWeight = 0.0;
    for (int32_t i = 0; i < values->size(); ++i) {
      mvMissingValueWeights.push_back((*values)[i]);
      mvTotalMissingWeight += (*values)[i];
    }
    mvUseMissingWeights = 1;
  }

  if (readClusters(doc, model, 0) < 0) return -2;

  mvActiveFields = mvStatistics.getActiveFieldsForFeeder();
  if (mvActiveFields != nullptr) {
    for (int32_t i = 0; i < mvActiveFields->size(); ++i) {
      QRXField* f = (*mvActiveFields)[i];
      if (f != nullptr && !f->isComputedFunction()) mvRawFields.push_back(f);
    }
  }
  qrxNeuTrace(QRXTRC_BASIC, "model parsing finished");
  return 0;
}

// --- PMML 2.0 and 1.1 -------------------------------------------------------------------

short QRXKohonenNetwork::buildInputs(const std::vector<QRXNormalization>& normalizations,
                                     int twoAsOne) {
  // Works in two passes: the first stores the normalizations and counts the neurons, the second
  // gives the inputs the addresses of their neurons. The vectors are sized in between, because
  // resizing them later could leave those addresses pointing to freed memory.
  if (!sized(mvInputs, normalizations.size())) return noMemory();
  size_t neurons = 0;
  for (size_t j = 0; j < normalizations.size(); ++j) {
    if (mvInputs[j].setInputNormalization(normalizations[j]) < 0) return noMemory();
    mvInputs[j].setIndexCoding(mvCompatibility);
    neurons += neuronsOf(normalizations[j], twoAsOne);
  }
  qrxNeuTraceParts(QRXTRC_BASIC, "numer of input nodes: ", mvInputs.size());
  if (!sized(mvActivations, neurons) || !sized(mvNeuronWeights, neurons) ||
      !sized(mvNeuronCodes, neurons) || !sized(mvFirstNeuron, mvInputs.size()))
    return noMemory();
  // k runs over the whole layer, and mvFirstNeuron keeps where an input begins. A continuous
  // input, one with three categories and one with two under twoAsOne take 1, 3 and 1 neurons: they
  // begin at 0, 1 and 4 of 5.
  size_t k = 0;
  for (size_t j = 0; j < mvInputs.size(); ++j) {
    mvFirstNeuron[j] = k;
    const size_t count = neuronsOf(normalizations[j], twoAsOne);
    for (size_t i = 0; i < count; ++i, ++k) {
      mvActivations[k] = 0.0;
      mvInputs[j].addNeuron(&mvActivations[k]);
    }
  }
  qrxNeuTraceParts(QRXTRC_BASIC, "number of input neurons: ", neurons);
  return 0;
}

// Both passes of buildInputs ask this function, so the total agrees with the neurons handed out.
// readPMML20 passes its compatibility flag as twoAsOne; readPMML11 passes 0, so there a field with
// two categories takes two neurons.
size_t QRXKohonenNetwork::neuronsOf(const QRXNormalization& n, int twoAsOne) {
  if (n.isContinuous()) return 1;
  const int32_t categories = n.getNumberOfCategories();
  if (twoAsOne && categories == 2) return 1;
  return static_cast<size_t>(categories);
}

short QRXKohonenNetwork::readFieldsForInputs(QRXDOMDocument& doc, const DOMElement* model) {
  const DOMElement* measure = firstChild(doc, model, "ComparisonMeasure");
  if (measure == nullptr)
    return missingTraced("no comparison measure found, exiting!", "ComparisonMeasure");
  if (readComparisonMeasure(doc, measure) < 0) return -2;
  qrxNeuTrace(QRXTRC_BASIC, "analyze compare functions...");
  const DOMElement* f = firstChild(doc, model, "ClusteringField");
  if (f == nullptr)
    return missingTraced("could not find any cluster field tags, exiting!", "ClusteringField");
  // Start values for inputs that no ClusteringField names. They keep weight 0, whereas readPMML21
  // gives such a field weight 1.0 and the default code.
  for (size_t k = 0; k < mvNeuronWeights.size(); ++k) {
    mvNeuronWeights[k] = 0.0;
    mvNeuronCodes[k] = QRX_CF_ABS_DIFF;
  }
  // A second ClusteringField for the same input overwrites the first, while readPMML21 keeps the
  // first. A name without an input ends the reading here; in readPMML21 it is passed over.
  for (; f != nullptr; f = nextSibling(doc, f, "ClusteringField")) {
    FieldSpec spec;
    if (readClusteringField(doc, f, spec) < 0) return -2;
    qrxNeuTrace(QRXTRC_BASIC, "set functions for input layer...");
    size_t j = 0;
    while (j < mvInputs.size() && !(mvInputs[j].getNormalization()->getName() == spec.name)) ++j;
    if (j == mvInputs.size()) return qrxNeuError(QRX_NEU_MSG_NO_INPUT);
    // One entry covers the whole run of neurons of its input: with first neuron 1 and 3
    // activations, neurons 1, 2 and 3 get the same weight and code.
    const size_t first = mvFirstNeuron[j];
    const size_t count = static_cast<size_t>(mvInputs[j].getNumberOfActivations());
    for (size_t k = first; k < first + count; ++k) {
      mvNeuronWeights[k] = spec.weight;
      mvNeuronCodes[k] = spec.code;
    }
  }
  return 0;
}

short QRXKohonenNetwork::readPMML20(QRXDOMDocument& doc) {
  if (mvStatistics.readDataDictionaryMiningSchemaModelStats(doc, 0, 0) < 0) return -2;
  deleteActiveFields();
  // Serves the reading alone: it helps to recognise two-valued fields and, at the end, to link the
  // inputs. The unique_ptr frees the list on the early returns as well.
  std::unique_ptr<QRXArray<QRXField*>> provisional(mvStatistics.getActiveFieldsForFeeder());
  if (applicationRule(doc, "no name entry in Apllication tag, exiting!", mvCompatibility) < 0) return -2;
  const DOMElement* model = firstElement(doc, "ClusteringModel");
  if (model == nullptr) return missingTraced("no clustermodel tag, exiting!", "ClusteringModel");

  qrxNeuTrace(QRXTRC_BASIC, "analyze center fields...");
  const DOMElement* centers = firstChild(doc, model, "CenterFields");
  if (centers == nullptr) return missingTraced("no center fields, exiting!", "CenterFields");
  std::vector<QRXNormalization> list;
  for (const DOMElement* d = firstChild(doc, centers, "DerivedField"); d != nullptr;
       d = nextSibling(doc, d, "DerivedField")) {
    const DOMElement* continuous = firstChild(doc, d, "NormContinuous");
    if (continuous != nullptr) {
      if (appendNormContinuous(doc, continuous, kNormTexts20, list) < 0) return -2;
      continue;
    }
    const DOMElement* discrete = firstChild(doc, d, "NormDiscrete");
    if (discrete == nullptr) {
      return missingTraced("neither a continuous nor a categorical field, exiting!",
                           "NormDiscrete");
    }
    QRXString field;
    if (!attr(doc, discrete, "field", field))
      return missingTraced("missing name attribute, exiting!", "field");
    // In compatibility mode appendTwoValued may take over the field, and the value attribute is
    // then not read. Otherwise this element adds the category it names.
    if (mvCompatibility && appendTwoValued(provisional.get(), field, list)) continue;
    QRXString value;
    if (!attr(doc, discrete, "value", value))
      return missingTraced("no value attribute found, exiting!", "value");
    qrxNeuTraceParts(QRXTRC_BASIC, "found value: ", value.c_str());
    addCategoryOfField(field, value, list);
  }
  // The order of the three calls is fixed: buildInputs makes the neurons, readFieldsForInputs
  // gives them weights and codes, readClusters connects them. The compatibility flag changes the
  // neuron count and so the number of values a center must have.
  if (buildInputs(list, mvCompatibility) < 0) return -2;
  if (readFieldsForInputs(doc, model) < 0) return -2;
  if (readClusters(doc, model, 1) < 0) return -2;

  if (linkInputFields(mvInputs, provisional.get(), mvActiveFields, mvFieldOfInput) < 0) return -2;
  qrxNeuTrace(QRXTRC_BASIC, "model parsing finished");
  return 0;
}

short QRXKohonenNetwork::readPMML11(QRXDOMDocument& doc) {
  const DOMElement* model = firstElement(doc, "ClusteringModel");
  if (model == nullptr) return missingTraced("no clustermodel tag, exiting!", "ClusteringModel");
  if (applicationRule(doc, "no name entry in Application tag, exiting!", mvCompatibility) < 0) return -2;
  if (ownCheckedV11(doc)) {
    qrxNeuTrace(QRXTRC_MINIMUM, "found an Bralto PMML 1.1 model, exiting!");
    return qrxNeuError(QRX_NEU_MSG_OWN_V11);
  }

  qrxNeuTrace(QRXTRC_BASIC, "analyze center fields...");
  const DOMElement* centers = firstChild(doc, model, "CenterFields");
  if (centers == nullptr) return missingTraced("no center fields, exiting!", "CenterFields");
  std::vector<QRXNormalization> list;
  // Continuous elements are read before the discrete ones, however the document mixes them, and
  // the center values have to follow that order: a NormDiscrete ahead of a NormContinuous still
  // gets the later neurons.
  for (const DOMElement* c = firstChild(doc, centers, "NormContinuous"); c != nullptr;
       c = nextSibling(doc, c, "NormContinuous")) {
    if (appendNormContinuous(doc, c, kNormTexts11, list) < 0) return -2;
  }
  for (const DOMElement* d = firstChild(doc, centers, "NormDiscrete"); d != nullptr;
       d = nextSibling(doc, d, "NormDiscrete")) {
    QRXString field;
    QRXString value;
    if (!attr(doc, d, "field", field))
      return missingTraced("could not find name attribute, exiting!", "field");
    if (!attr(doc, d, "value", value))
      return missingTraced("could not find value attribute, exiting!", "value");
    qrxNeuTraceParts(QRXTRC_BASIC, "found categorical field: ", field.c_str(), ", value: ",
                     value.c_str());
    addCategoryOfField(field, value, list);
  }
  if (buildInputs(list, 0) < 0) return -2;

  qrxNeuTrace(QRXTRC_BASIC, "set outlier treatment and missing value replacement...");
  const DOMElement* schema = firstChild(doc, model, "MiningSchema");
  if (schema == nullptr) return missingTraced("no mining schema found, exiting!", "MiningSchema");
  const DOMElement* mining = firstChild(doc, schema, "MiningField");
  if (mining == nullptr) return missingTraced("no mining fields found, exiting!", "MiningField");
  for (; mining != nullptr; mining = nextSibling(doc, mining, "MiningField")) {
    QRXString name;
    if (!attr(doc, mining, "name", name))
      return missingTraced("no name attribute found, exiting!", "name");
    QRXString outliers;
    if (!attr(doc, mining, "outliers", outliers)) {
      qrxNeuTrace(QRXTRC_BASIC, "no outlier treatment attribute, defaulting to as is");
      outliers = QRXString("asIs");
    }
    // The loop does not stop at the first match, so the treatment reaches each input with this
    // field name. A MiningField without an input changes nothing, and an outliers text other than
    // the three leaves the input's treatment alone.
    for (QRXNeuralInput& input : mvInputs) {
      if (!(input.getNormalization()->getName() == name)) continue;
      if (outliers == "asIs") {
        input.setOutlierTreatment(QRX_NOT_AS_IS);
      } else if (outliers == "asMissingValues") {
        input.setOutlierTreatment(QRX_NOT_AS_MISSING);
      } else if (outliers == "asExtremeValues") {
        input.setOutlierTreatment(QRX_NOT_AS_EXTREME);
        double v = 0.0;
        if (attr(doc, mining, "highValue", v)) {
          qrxNeuTraceParts(QRXTRC_BASIC, "found upper missing value replacement: ", v);
          input.setHighReplacement(v);
        }
        if (attr(doc, mining, "lowValue", v)) {
          qrxNeuTraceParts(QRXTRC_BASIC, "found lower missing value replacement: ", v);
          input.setLowReplacement(v);
        }
      }
    }
  }

  // The network's own fields, one per input.
  mvActiveFields = new (std::nothrow) QRXArray<QRXField*>(nullptr, static_cast<int32_t>(mvInputs.size()));
  if (mvActiveFields == nullptr) return noMemory();
  // Set before the loop adds the first field, so that the flag already marks the listed fields as
  // the network's own if ownField fails halfway.
  mvOwnsFields = 1;
  mvFieldOfInput.assign(mvInputs.size(), nullptr);
  for (size_t j = 0; j < mvInputs.size(); ++j) {
    // This reader does not go through the data dictionary, so the field is made from the
    // normalization alone. The list and mvFieldOfInput share the index j.
    QRXField* f = ownField(*mvInputs[j].getNormalization());
    if (f == nullptr) return noMemory();
    mvActiveFields->addAsLast(f);
    mvFieldOfInput[j] = f;
  }

  if (readFieldsForInputs(doc, model) < 0) return -2;
  if (readClusters(doc, model, 1) < 0) return -2;
  qrxNeuTrace(QRXTRC_BASIC, "model parsing finished");
  return 0;
}
