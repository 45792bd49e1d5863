/*
 * Turns neural mining agents into PMML files, either from a V6 result file or, for a map, from the
 * agent's own network. Reading takes the result from the stream first and then restores the
 * agent's objects from the same stream. An adapter then joins result, import filter and network,
 * and its writeModel produces the XML. Before writing, the adapter needs the network, the outlier
 * treatment and the field lists, because the normalizations are computed from them. The order of
 * these normalizations is the order of the network's units, so the functions that build and write
 * them must agree.
 */
#include "QRXNeuralAgents.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <utility>
#include <memory>
#include <sstream>

#include "BackPropNetwork.h"
#include "KohonenMapNetwork.h"
#include "QRXContinuousStatistics.h"
#include "QRXDClassificationResult.h"
#include "QRXDPredictionResult.h"
#include "QRXString.h"
#include "MDLV6Convert.h"
#include "QRXDNormalizedField.h"
#include "QRXField.h"
#include "QRXFieldInternal.h"
#include "QRXMsg.h"
#include "QRXNeuralCommon.h"
#include "QRXNumericField.h"
#include "QRXResultFileWriter.h"
#include "QRXUXMLostream.h"
#include "TRVFilter.h"

namespace {

// A list of normalisations with its elements, freed however its making ends.
struct NeuralNormalizations {
  explicit NeuralNormalizations(QRXArray<QRXDNormalizedField*>* a) : array(a) {}
  // Deletes the elements; the unique_ptr frees the list itself. After release() the pointer is
  // null, the loop does not run, and both belong to the caller. Copying is ruled out because two
  // owners would delete the elements twice.
  ~NeuralNormalizations() {
    for (int32_t i = 0; array != nullptr && i < array->size(); ++i) delete (*array)[i];
  }
  NeuralNormalizations(const NeuralNormalizations&) = delete;
  NeuralNormalizations& operator=(const NeuralNormalizations&) = delete;
  QRXArray<QRXDNormalizedField*>* release() { return array.release(); }
  std::unique_ptr<QRXArray<QRXDNormalizedField*>> array;
};

// Appends n, owned until the list holds it.
void addNormalization(QRXArray<QRXDNormalizedField*>& list, std::unique_ptr<QRXDNormalizedField> n) {
  list.addAsLast(n.get());
  n.release();
}

// Reported when the file cannot be opened and also when the result's constructor returns a
// negative rc, so the number alone does not tell the two cases apart.
constexpr int32_t kNeuralV6Unreadable = 4405;

short neuralAgentError(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr,
                       const char* a3 = nullptr) {
  QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, a1, a2, a3);
  return -2;
}

}  // namespace

// Treatments other than missing and extreme, QRX_OT_AS_IS among them, end in the default branch.
int32_t qrxNeuralAgentOutliers(QRX_OutlierTreatment treatment) {
  switch (treatment) {
    case QRX_OT_AS_MISSING:
      return QRX_NAO_MISSING_VALUES;
    case QRX_OT_AS_EXTREME:
      return QRX_NAO_MIN_MAX;
    default:
      return QRX_NAO_VALID_VALUES;
  }
}

// --- adapters -------------------------------------------------------------------------

QRXNeuralModelAdapter::QRXNeuralModelAdapter(NeuralMiningAgent* agent, QRXDResult* result)
    : mvAgent(agent), mvResult(result) {}

QRXNeuralModelAdapter::~QRXNeuralModelAdapter() = default;

short QRXNeuralModelAdapter::writeModel(QRXUXMLostream&) { return -2; }

int QRXNeuralModelAdapter::setupFieldLists(const std::vector<QRXField*>& inputs, int oneOfN,
                                           QRXField* target, int targetFlag) {
  mvInputs = inputs;
  mvOneOfN = oneOfN;
  mvTarget = target;
  mvTargetFlag = targetFlag;
  return 1;
}

// Numeric fields come first, then the discrete ones. A field is left out just when it has an
// indicator below 0; without a list of indicators, or beyond its end, it stays. Three fields with
// the indicators 0 and -1 give the first and the third.
std::vector<QRXField*> QRXNeuralModelAdapter::modelFieldList(const QRXDResult& result) {
  std::vector<QRXField*> fields;
  const QRXArray<QRXNumericField*>* numeric = result.getContinuousFields();
  const QRXArray<QRXFieldResIndicator>* numericUse = result.getContFieldIndicators();
  for (int32_t i = 0; numeric != nullptr && i < numeric->size(); ++i)
    if (numericUse == nullptr || i >= numericUse->size() || (*numericUse)[i] >= 0)
      fields.push_back((*numeric)[i]);
  const QRXArray<QRXField*>* discrete = result.getDiscreteFields();
  const QRXArray<QRXFieldResIndicator>* discreteUse = result.getDiscFieldIndicators();
  for (int32_t i = 0; discrete != nullptr && i < discrete->size(); ++i)
    if (discreteUse == nullptr || i >= discreteUse->size() || (*discreteUse)[i] >= 0)
      fields.push_back((*discrete)[i]);
  return fields;
}

// A numeric field gives one normalization with three points, taken from the range that the
// adapter's outlier treatment yields. A field with more than two values gives one per value, last
// to first: A, B, C become C, B, A. With two values, N and Y, there is just one, linked to Y.
void QRXNeuralModelAdapter::appendNormalizations(const QRXField& field,
                                                 QRXArray<QRXDNormalizedField*>& out) const {
  if (field.isNumeric()) {
    double low = 0, centre = 0, high = 0;
    QRXInNormalizeFilter::fieldRange(mvOutlierTreatment, field, low, centre, high);
    std::unique_ptr<QRXDNormalizedField> n(new QRXDNormalizedField());
    n->setField(&field);
    n->setNumMap(low, 0.0);
    n->setNumMap(centre, 0.5);
    n->setNumMap(high, 1.0);
    addNormalization(out, std::move(n));
    return;
  }
  const qrxfield::TextList texts(field.getAllStringValues(), qrxfield::deleteTexts);
  const int32_t d = texts != nullptr ? texts->size() : 0;
  auto linked = [&](const char* category) {
    std::unique_ptr<QRXDNormalizedField> n(new QRXDNormalizedField());
    n->setField(&field);
    n->linkToCategory(category);
    addNormalization(out, std::move(n));
  };
  if (d <= 2)
    linked(d == 2 ? (*texts)[1] : "");
  else
    for (int32_t k = d - 1; k >= 0; --k) linked((*texts)[k]);
}

// The caller owns the list and its elements. The list can be longer than mvInputs: a numeric field
// and one with three values give 1 + 3 = 4 entries. An exception on the way frees what was made so
// far.
QRXArray<QRXDNormalizedField*>* QRXNeuralModelAdapter::newInputNormalizations() const {
  NeuralNormalizations out(new QRXArray<QRXDNormalizedField*>(nullptr, static_cast<int32_t>(mvInputs.size())));
  for (const QRXField* f : mvInputs) appendNormalizations(*f, *out.array);
  return out.release();
}

int32_t QRXNeuralModelAdapter::getNumInputNormalizations() const {
  std::unique_ptr<QRXArray<QRXDNormalizedField*>> n(newInputNormalizations());
  const int32_t count = n->size();
  for (int32_t i = 0; i < count; ++i) delete (*n)[i];
  return count;
}

QRXNeuralClusteringAdapter::QRXNeuralClusteringAdapter(NeuralMiningAgent* agent,
                                                       QRXDClusteringResult* result)
    : QRXNeuralModelAdapter(agent, result) {}

short QRXNeuralClusteringAdapter::writeModel(QRXUXMLostream& out) {
  auto* map = dynamic_cast<KohonenMapNetwork*>(mvNetwork);
  QRXDClusteringResult* result = clustering();
  if (map == nullptr || !map->isSized()) return -2;
  const int32_t inputs = map->numInputs().getValue();
  const int32_t units = map->numOutputs().getValue();
  // The weights lie unit after unit, input j of unit i at i * inputs + j. With 4 inputs, unit 2
  // begins at 8.
  const double* w = map->weights().data();
  std::vector<int32_t> live;
  for (int32_t i = 0; i < units; ++i)
    for (int32_t j = 0; j < inputs; ++j)
      if (w[i * inputs + j] != 0) {
        live.push_back(i);
        break;
      }
  const QRXArray<QRXDCluster*>* clusters = result->getClusters(QRX_CUM_APPLICATION);
  const int32_t n = clusters != nullptr ? clusters->size() : 0;
  std::vector<int32_t> unitOf;
  // Decides which unit a cluster takes its center from. If the clusters are as many as the units
  // with a nonzero weight, they go to those in order: of 9 units with 2 and 5 all zero, 7 are live
  // and cluster 2 takes unit 3. With 9 clusters, cluster k takes unit k. With 8 no assignment can
  // be told, and nothing is written.
  if (static_cast<int32_t>(live.size()) == n) {
    unitOf = live;
  } else if (n == units) {
    for (int32_t i = 0; i < units; ++i) unitOf.push_back(i);
  } else {
    return -2;
  }
  result->setAndManageCenterFields(newInputNormalizations());
  // The list may be rebuilt by the call above: take it again.
  clusters = result->getClusters(QRX_CUM_APPLICATION);
  for (int32_t k = 0; k < n && clusters != nullptr && k < clusters->size(); ++k) {
    QRXArray<double> center(0.0, inputs);
    for (int32_t j = 0; j < inputs; ++j) center.addAsLast(w[unitOf[static_cast<size_t>(k)] * inputs + j]);
    (*clusters)[k]->setCenterVector(&center);
  }
  return result->saveResultsXML(out);
}

short qrxWriteNeuralCheckSection(QRXUXMLostream& out, NeuralMiningAgent& agent) {
  out.startElem("Extension");
  out.startElem("X-QRXCheckSection");
  out.startCDATAsect();
  // The agent writes straight to the stream beneath the XML writer. What the writer still holds
  // back, such as the opened tags, must go out first, or the agent's text would land ahead of it.
  // The CDATA section lets that text contain markup characters unescaped.
  out.flushPendingStuff(0);
  agent.save(out.ostrm());
  out.endCDATAsect();
  out.endElem("X-QRXCheckSection");
  out.endElem("Extension");
  return 0;
}

// --- the segmentation agent ---------------------------------------------------------------

SegmentationAgent::SegmentationAgent(const char* name) : NeuralMiningAgent(name) {}

SegmentationAgent::~SegmentationAgent() = default;

KohonenMapNetwork* SegmentationAgent::getNetwork() const {
  return mvAdapter != nullptr ? dynamic_cast<KohonenMapNetwork*>(mvAdapter->getNetwork()) : nullptr;
}

short SegmentationAgent::readV6ResultFile(const char* path) {
  QRXDemV6File in(path);
  if (!in.isOpen()) {
    QRXMsg::checkMemoryErrno();  // a stream without its buffer
    return neuralAgentError(kNeuralV6Unreadable);
  }
  return readV6Result(in, path);
}

short SegmentationAgent::readV6Result(std::istream& in, const char* fileName) {
  // The numbers in the file are read with a decimal point and without digit grouping, whatever the
  // global locale is set to.
  in.imbue(std::locale::classic());
  short rc = 0;
  std::unique_ptr<QRXNeuralClusteringResult> result(new QRXNeuralClusteringResult(rc, in, fileName));
  if (rc < 0) return neuralAgentError(kNeuralV6Unreadable);
  return restoreWithResult(result.release(), in);
}

// Takes ownership of result at once, so a refusal on the way frees it. The stream must stand right
// behind the result, where readV6Result left it, since restore() goes on reading there. The
// objects can be looked up by name after that.
short SegmentationAgent::restoreWithResult(QRXNeuralClusteringResult* result, std::istream& in) {
  std::unique_ptr<QRXNeuralClusteringResult> owned(result);
  const char* resultName = result->getName() != nullptr ? result->getName() : "";
  if (!restore(in)) return neuralAgentError(TRV_MSG_RESTORE, "", kindName(), resultName);
  auto* import = dynamic_cast<ImportFilter*>(getTRVObject("Import"));
  auto* map = dynamic_cast<KohonenMapNetwork*>(getTRVObject(networkName()));
  // Without them there is nothing to write: refused here, not by the writer.
  if (import == nullptr) return neuralAgentError(TRV_MSG_RESTORE, "Import", kindName(), resultName);
  if (map == nullptr) return neuralAgentError(TRV_MSG_RESTORE, networkName(), kindName(), resultName);
  // Ownership passes to the adapter, which also replaces an earlier one. The raw pointer result
  // stays usable below because the object lives on there.
  mvAdapter.reset(new QRXNeuralClusteringAdapter(this, owned.release()));
  result->setAdapter(mvAdapter.get(), this);
  mvAdapter->setImport(import);
  mvAdapter->setNetworkObject(map);
  mvAdapter->setOutlierTreatment(qrxNeuralAgentOutliers(result->getOutlierTreatment()));
  return 0;
}

// --- converters -----------------------------------------------------------------------

namespace {

// Writes the adapter's model into the file (replaced only by a whole
// model; a failed writing leaves the old file).
short neuralWritePMMLFile(QRXNeuralModelAdapter& adapter, const char* path);

}  // namespace

short SegmentationAgent::writeMap(const std::vector<QRXField*>& inputs, const char* modelName,
                                  const char* pmmlFileName) {
  auto* import = dynamic_cast<ImportFilter*>(getTRVObject("Import"));
  auto* map = dynamic_cast<KohonenMapNetwork*>(getTRVObject(networkName()));
  if (import == nullptr || map == nullptr || !map->isSized())
    return neuralAgentError(TRV_MSG_RESTORE, map == nullptr ? networkName() : "Import", kindName(), modelName);
  std::unique_ptr<QRXNeuralClusteringResult> result(new QRXNeuralClusteringResult());
  result->setResultType(QRX_RT_NEURAL_CLUSTER);
  result->updateName(modelName);
  if (qrxNeuralInitializeResult(*result, inputs, nullptr) < 0) return -2;
  // Every unit a cluster: the adapter gives each its unit's weights.
  for (int32_t unit = 0; unit < map->numOutputs().getValue(); ++unit) {
    short rc = 0;
    // Clusters are named from 1: unit 0 is "1", unit 8 is "9". As there is one cluster per unit,
    // writeModel finds n equal to units and pairs them by index even if some units have zero
    // weights throughout.
    const std::string name = std::to_string(unit + 1);
    std::unique_ptr<QRXDCluster> cluster(new QRXDCluster(rc, name.c_str(), result.get(), QRX_CUM_BOTH));
    if (rc < 0) return rc;
    cluster.release();  // the result's lists hold it
  }
  QRXNeuralClusteringResult* written = result.get();
  mvAdapter.reset(new QRXNeuralClusteringAdapter(this, result.release()));
  written->setAdapter(mvAdapter.get(), this);
  // Has to precede the writing: without the inputs newInputNormalizations would give an empty
  // list. The outlier treatment set below decides the ranges of the numeric fields in the same
  // way.
  mvAdapter->setupFieldLists(inputs, mvTrainedOneOfN);
  mvAdapter->setImport(import);
  mvAdapter->setNetworkObject(map);
  mvAdapter->setOutlierTreatment(mvTrainedOutliers);
  return neuralWritePMMLFile(*mvAdapter, pmmlFileName);
}

namespace {

short neuralWritePMMLFile(QRXNeuralModelAdapter& adapter, const char* path) {
  return qrxWriteResultFile(path, 16, [&adapter](QRXUXMLostream& xml) { return adapter.writeModel(xml); });
}

}  // namespace

short qrxNeuralClusterConvertV6(const char* v6FileName, const char* pmmlFileName) {
  std::unique_ptr<SegmentationAgent> agent(new SegmentationAgent(SegmentationAgent::kindName()));
  if (agent->readV6ResultFile(v6FileName) < 0) return -2;
  // After a successful reading the adapter and the map exist, since restoreWithResult refuses a
  // file without them; so both are used here without a test. The field lists come from the result,
  // because the restored adapter has none yet.
  QRXNeuralModelAdapter& adapter = *agent->getModelAdapter();
  agent->setupFieldLists(QRXNeuralModelAdapter::modelFieldList(*adapter.getResult()), adapter.getOneOfN());
  agent->getNetwork()->computeGaussianParms();
  return neuralWritePMMLFile(adapter, pmmlFileName);
}

// --- the back-propagation agents ---------------------------------------------------------

namespace {

// Deletes the normalizations of an array made by the adapters.
}  // namespace

QRXNeuralNetworkAdapter::QRXNeuralNetworkAdapter(NeuralMiningAgent* agent, QRXDResult* result,
                                                 int regression)
    : QRXNeuralModelAdapter(agent, result), mvRegression(regression) {}

QRXArray<QRXDNormalizedField*>* QRXNeuralNetworkAdapter::newTargetNormalizations() const {
  NeuralNormalizations out(new QRXArray<QRXDNormalizedField*>(nullptr, 2));
  if (mvTarget == nullptr) return out.release();
  if (mvTarget->isNumeric()) {
    double low = 0, centre = 0, high = 0;
    QRXInNormalizeFilter::fieldRange(mvOutlierTreatment, *mvTarget, low, centre, high);
    std::unique_ptr<QRXDNormalizedField> n(new QRXDNormalizedField());
    n->setField(mvTarget);
    // The target is mapped to 0.1 to 0.9 and not to 0 to 1 as the inputs are: a logistic output
    // comes near 0 and 1 but does not reach them.
    n->setNumMap(low, 0.1);
    n->setNumMap(centre, 0.5);
    n->setNumMap(high, 0.9);
    addNormalization(*out.array, std::move(n));
    return out.release();
  }
  const qrxfield::TextList texts(mvTarget->getAllStringValues(), qrxfield::deleteTexts);
  // One normalization per value, last to first, and two values give two, unlike for an input
  // field. With the values A, B and C, output 0 stands for C. A missing list of texts gives no
  // normalization.
  for (int32_t k = texts != nullptr ? texts->size() - 1 : -1; k >= 0; --k) {
    std::unique_ptr<QRXDNormalizedField> n(new QRXDNormalizedField());
    n->setField(mvTarget);
    n->linkToCategory((*texts)[k]);
    addNormalization(*out.array, std::move(n));
  }
  return out.release();
}

short QRXNeuralNetworkAdapter::writeModel(QRXUXMLostream& out) {
  auto* net = dynamic_cast<BackPropNetwork*>(mvNetwork);
  if (net == nullptr || !net->isSized()) return -2;
  QRXDResult& r = *mvResult;
  r.writeCommonXMLHeader(out, r.getResultType());
  out.startElem("PMML");
  out.writeAttr("version", "2.1", 0);
  r.writePMMLHeader(out, "8.1");
  short rc = r.writeDataDictionary(out, 1);
  if (rc < 0) return rc;
  out.startElem("NeuralNetwork");
  out.writeAttr("modelName", r.getName() != nullptr ? r.getName() : "", 1);
  out.writeAttr("functionName", mvRegression ? "regression" : "classification", 0);
  out.writeAttr("algorithmName", "neuralNetwork", 0);
  out.writeAttr("activationFunction", "logistic", 0);
  if (!out.good()) return -2;

  NeuralNormalizations inputs(newInputNormalizations());
  NeuralNormalizations targets(newTargetNormalizations());
  const QRXArray<QRXNumericField*>* numeric = r.getContinuousFields();
  const int32_t count = numeric != nullptr ? numeric->size() : 0;
  for (int32_t i = 0; i < count; ++i) {
    QRXNumericField* f = (*numeric)[i];
    const QRXDNormalizedField* norm = nullptr;
    for (const auto* list : {inputs.array.get(), targets.array.get()})
      for (int32_t k = 0; k < list->size() && norm == nullptr; ++k)
        if ((*list)[k]->getField() == f && (*list)[k]->getCategory() == nullptr) norm = (*list)[k];
    double low = 0, high = 0;
    // The limits are the first and last points of the field's normalization, the inputs being
    // searched before the targets. A field without one falls back to its statistics, and without
    // those both limits stay 0.
    if (norm != nullptr && norm->getNbPoints() > 0) {
      low = norm->getInput(0);
      high = norm->getInput(norm->getNbPoints() - 1);
    } else if (f->getContStatistics() != nullptr) {
      low = f->getContStatistics()->getMin();
      high = f->getContStatistics()->getMax();
    }
    // The target of a value prediction reaches 0 and 1 beyond its points.
    QRXDNormalizedField* t = targets.array->size() > 0 ? (*targets.array)[0] : nullptr;
    if (mvRegression && f == mvTarget && i == count - 1 && t != nullptr && t->getNbPoints() >= 2 &&
        t->getNormalised(0) == 0.1 && t->getNormalised(t->getNbPoints() - 1) != 0) {
      const int32_t m = t->getNbPoints();
      const double x1 = t->getInput(0), x2 = t->getInput(1), y2 = t->getNormalised(1);
      const double xm1 = t->getInput(m - 2), xm = t->getInput(m - 1), ym1 = t->getNormalised(m - 2);
      // Extends the first and the last segment as straight lines to the outputs 0 and 1. The
      // points 0, 20 and 100 with 0.1, 0.5 and 0.9 give low = 0 - 20 * 0.1 / 0.4 = -5 and high =
      // 20 + 80 * 0.5 / 0.4 = 120. The old points are read above, before setNumMap adds the new
      // ones. writeLayers later writes this extended normalization.
      low = x1 - (x2 - x1) * 0.1 / (y2 - 0.1);
      high = xm1 + (xm - xm1) * (1 - ym1) / (0.9 - ym1);
      t->setNumMap(low, 0.0);
      t->setNumMap(high, 1.0);
    }
    // Replaces whatever treatment the field had, also the one from readV6Result. It must happen
    // before writeMiningSchema for the schema to be written from these limits.
    f->setOutlierTreatment(QRX_OT_AS_EXTREME);
    f->setLimits(low, high);
  }
  r.writeMiningSchema(out);
  rc = r.writeModelStats(out);
  if (rc < 0) return rc;
  rc = writeLayers(out, *inputs.array, *targets.array);
  if (rc < 0) return rc;
  out.endElem("NeuralNetwork");
  if (mvWriteAgentText && (rc = r.writePMMLFooterExtensions(out)) < 0) return rc;
  out.endElem("PMML");
  return 0;
}

short QRXNeuralNetworkAdapter::writeLayers(QRXUXMLostream& out,
                                           const QRXArray<QRXDNormalizedField*>& inputs,
                                           const QRXArray<QRXDNormalizedField*>& targets) const {
  auto& net = static_cast<BackPropNetwork&>(*mvNetwork);
  const auto& r = static_cast<const QRXDBasicDescrStatsResult&>(*mvResult);
  if (inputs.size() > 0) {
    out.startElem("NeuralInputs");
    for (int32_t i = 0; i < inputs.size(); ++i) {
      out.startElem("NeuralInput");
      // The ids of inputs, hidden neurons and outputs share one numbering, that of the network's
      // units, so the from attribute of a Con can name a neuron of an earlier layer.
      out.writeAttr("id", i);
      r.writeNormalizedField(out, inputs[i], i);
      out.endElem("NeuralInput");
    }
    out.endElem("NeuralInputs");
  }
  struct Layer {
    int32_t first, count, sourceFirst, sourceCount, weights;
  };
  const int32_t l1 = net.getL1(), l2 = net.getL2(), l3 = net.getL3(), lout = net.getLOut();
  const int32_t h1 = net.numHidden1().getValue(), h2 = net.numHidden2().getValue(),
                h3 = net.numHidden3().getValue(), outputs = net.numOutputs().getValue();
  const int32_t hidden = net.numHidLayers().getValue();
  // The hidden layers in order, each fed by the one before (the first by
  // the inputs and context units), then the outputs.
  const Layer all[3] = {{l1, h1, 0, l1, 1}, {l2, h2, l1, h1, 2}, {l3, h3, l2, h2, 3}};
  Layer layers[4] = {};
  int32_t n = 0;
  // Another number of hidden layers leaves n at 0, and no NeuralLayer is written.
  if (hidden >= 0 && hidden <= 3) {
    for (; n < hidden; ++n) layers[n] = all[n];
    // The outputs are fed by the last hidden layer or, without one, by the units before l1. They
    // use weight set 4 however many hidden layers there are. With one hidden layer, l1 = 4 and h1
    // = 3, the rows are {4, 3, 0, 4, 1} and {lout, outputs, 4, 3, 4}.
    layers[n] = hidden == 0 ? Layer{lout, outputs, 0, l1, 4}
                            : Layer{lout, outputs, all[hidden - 1].first, all[hidden - 1].count, 4};
    ++n;
  }
  const TRVFloatBuffer& threshold = net.threshold();
  for (int32_t li = 0; li < n; ++li) {
    const Layer& layer = layers[li];
    const TRVFloatBuffer& w = net.weights(layer.weights);
    out.startElem("NeuralLayer");
    for (int32_t j = 0; j < layer.count; ++j) {
      out.startElem("Neuron");
      out.writeAttr("id", layer.first + j);
      out.writeAttr("bias", threshold[layer.first + j]);
      for (int32_t k = 0; k < layer.sourceCount; ++k) {
        out.startElem("Con");
        out.writeAttr("from", layer.sourceFirst + k);
        // Weights are counted within the layer, neuron after neuron: with 4 sources, source 2 of
        // neuron 1 is at 1 * 4 + 2 = 6. The bias above is indexed by the unit number in the whole
        // network instead.
        out.writeAttr("weight", w[j * layer.sourceCount + k]);
        out.closeElemEmpty("Con");
      }
      out.endElem("Neuron");
    }
    out.endElem("NeuralLayer");
  }
  // Reached when the predicted field is unknown or has no values. Inputs and layers are already in
  // the stream then, so the caller has to discard the output on this status.
  if (targets.size() == 0) return -2;
  out.startElem("NeuralOutputs");
  // Output unit lout + i belongs to targets[i], so the order made by newTargetNormalizations must
  // be that of the output units. A value prediction has a single output.
  for (int32_t i = 0; i < (mvRegression ? 1 : targets.size()); ++i) {
    out.startElem("NeuralOutput");
    out.writeAttr("outputNeuron", lout + i);
    if (mvRegression)
      r.writeNormalizedField(out, targets[0], 0);
    else
      r.writeNormalizedDiscrOutputField(out, targets[i], i);
    out.endElem("NeuralOutput");
  }
  out.endElem("NeuralOutputs");
  return 0;
}

NeuralNetworkAgent::NeuralNetworkAgent(const char* name, const char* kind, const char* network,
                                       int regression)
    : NeuralMiningAgent(name), mvKind(kind), mvNetworkName(network), mvRegression(regression) {}

NeuralNetworkAgent::~NeuralNetworkAgent() = default;

BackPropNetwork* NeuralNetworkAgent::getNetwork() const {
  return mvAdapter != nullptr ? dynamic_cast<BackPropNetwork*>(mvAdapter->getNetwork()) : nullptr;
}

short NeuralNetworkAgent::readV6ResultFile(const char* path) {
  QRXDemV6File in(path);
  if (!in.isOpen()) {
    QRXMsg::checkMemoryErrno();  // a stream without its buffer
    return neuralAgentError(kNeuralV6Unreadable);
  }
  return readV6Result(in, path);
}

short NeuralNetworkAgent::readV6Result(std::istream& in, const char* fileName) {
  in.imbue(std::locale::classic());
  short rc = 0;
  std::unique_ptr<QRXDResult> result;
  if (mvRegression)
    result.reset(new QRXNeuralPredictionResult(rc, in, fileName));
  else
    result.reset(new QRXNeuralClassificationResult(rc, in, fileName));
  if (rc < 0) return neuralAgentError(kNeuralV6Unreadable);
  const QRXArray<QRXNumericField*>* numeric = result->getContinuousFields();
  for (int32_t i = 0; numeric != nullptr && i < numeric->size(); ++i) {
    QRXNumericField* f = (*numeric)[i];
    f->setOutlierTreatment(QRX_OT_AS_IS);
    double low = 0, high = 0;
    // The middle of the limits replaces missing values: 10 and 30 give 20. Without limits the
    // field keeps its replacement, and if the number cannot be turned into text it is left without
    // one.
    if (f->getLimits(low, high) == 0) {
      int status = 0;
      const QRXString text = QRXString::fromRealC((low + high) / 2, status, 15, 100);
      f->setReplacementOfMissingValues(status != 0 ? text.c_str() : nullptr);
    }
  }
  return restoreWithResult(result.release(), in);
}

short NeuralNetworkAgent::restoreWithResult(QRXDResult* result, std::istream& in) {
  std::unique_ptr<QRXDResult> owned(result);
  const char* resultName = result->getName() != nullptr ? result->getName() : "";
  if (!restore(in)) return neuralAgentError(TRV_MSG_RESTORE, "", mvKind, resultName);
  auto* import = dynamic_cast<ImportFilter*>(getTRVObject("Import"));
  auto* net = dynamic_cast<BackPropNetwork*>(getTRVObject(mvNetworkName));
  if (import == nullptr) return neuralAgentError(TRV_MSG_RESTORE, "Import", mvKind, resultName);
  if (net == nullptr) return neuralAgentError(TRV_MSG_RESTORE, mvNetworkName, mvKind, resultName);
  // The casts rely on readV6Result having chosen the result class by the same mvRegression; a
  // caller that passes another kind of result would break them.
  const char* predicted =
      mvRegression ? static_cast<QRXDPredictionResult*>(result)->getPredictedFieldName()
                   : static_cast<QRXDClassificationResult*>(result)->getClassFieldName();
  // An unknown target is no error at this point. It stays null, newTargetNormalizations then
  // returns an empty list, and writeLayers refuses the model.
  QRXField* target = predicted != nullptr ? result->findFieldByName(predicted) : nullptr;
  mvAdapter.reset(new QRXNeuralNetworkAdapter(this, owned.release(), mvRegression));
  if (auto* c = dynamic_cast<QRXNeuralClassificationResult*>(result)) c->setAdapter(mvAdapter.get(), this);
  if (auto* p = dynamic_cast<QRXNeuralPredictionResult*>(result)) p->setAdapter(mvAdapter.get(), this);
  mvAdapter->setPredictedField(target);
  mvAdapter->setImport(import);
  mvAdapter->setNetworkObject(net);
  mvAdapter->setOutlierTreatment(qrxNeuralAgentOutliers(result->getOutlierTreatment()));
  return 0;
}

short NeuralNetworkAgent::convertTo(const char* pmmlFileName, int agentText) {
  // The adapter exists after a successful reading, so convertTo cannot be the first call on an
  // agent.
  if (mvAdapter == nullptr) return neuralAgentError(TRV_MSG_RESTORE, "", mvKind, getName().c_str());
  QRXNeuralNetworkAdapter& adapter = *mvAdapter;
  adapter.setWriteAgentText(agentText);
  // Gives the adapter inputs and target from the result just read; writeModel builds its
  // normalizations from them.
  setupFieldLists(QRXNeuralModelAdapter::modelFieldList(*adapter.getResult()), adapter.getOneOfN(),
                  adapter.getPredictedField(), mvRegression);
  return neuralWritePMMLFile(adapter, pmmlFileName);
}

short qrxNeuralClassConvertV6(const char* v6FileName, const char* pmmlFileName) {
  // Differs from the value prediction below just in the agent's class, which settles the kind of
  // result read and of model written.
  std::unique_ptr<ClassificationAgent> agent(new ClassificationAgent());
  if (agent->readV6ResultFile(v6FileName) < 0) return -2;
  return agent->convertTo(pmmlFileName);
}

short qrxNeuralPredictConvertV6(const char* v6FileName, const char* pmmlFileName) {
  std::unique_ptr<ValuePredictionAgent> agent(new ValuePredictionAgent());
  if (agent->readV6ResultFile(v6FileName) < 0) return -2;
  return agent->convertTo(pmmlFileName);
}
