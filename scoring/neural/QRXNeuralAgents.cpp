#include "QRXNeuralAgents.h"

#include <cstdio>
#include <fstream>
#include <locale>
#include <sstream>

#include "KohonenMapNetwork.h"
#include "MDLV6Convert.h"
#include "QRXDNormalizedField.h"
#include "QRXField.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXUXMLostream.h"
#include "TRVFilter.h"

namespace {

constexpr int32_t kNeuralV6Unreadable = 4405;

short neuralAgentError(int32_t number, const char* a1 = nullptr, const char* a2 = nullptr,
                       const char* a3 = nullptr) {
  QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, number, a1, a2, a3);
  return -2;
}

}  // namespace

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

void QRXNeuralModelAdapter::appendNormalizations(const QRXField& field,
                                                 QRXArray<QRXDNormalizedField*>& out) const {
  if (field.isNumeric()) {
    double low = 0, centre = 0, high = 0;
    QRXInNormalizeFilter::fieldRange(mvOutlierTreatment, field, low, centre, high);
    auto* n = new QRXDNormalizedField();
    n->setField(&field);
    n->setNumMap(low, 0.0);
    n->setNumMap(centre, 0.5);
    n->setNumMap(high, 1.0);
    out.addAsLast(n);
    return;
  }
  std::unique_ptr<QRXArray<char*>> texts(field.getAllStringValues());
  const int32_t d = texts != nullptr ? texts->size() : 0;
  auto linked = [&](const char* category) {
    auto* n = new QRXDNormalizedField();
    n->setField(&field);
    n->linkToCategory(category);
    out.addAsLast(n);
  };
  if (d <= 2)
    linked(d == 2 ? (*texts)[1] : "");
  else
    for (int32_t k = d - 1; k >= 0; --k) linked((*texts)[k]);
  for (int32_t k = 0; k < d; ++k) delete[] (*texts)[k];
}

QRXArray<QRXDNormalizedField*>* QRXNeuralModelAdapter::newInputNormalizations() const {
  auto* out = new QRXArray<QRXDNormalizedField*>(nullptr, static_cast<int32_t>(mvInputs.size()));
  for (const QRXField* f : mvInputs) appendNormalizations(*f, *out);
  return out;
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

short QRXNeuralClusteringResult::writePMMLFooterExtensions(QRXUXMLostream& out) {
  if (mvAgent == nullptr) return 0;
  return qrxWriteNeuralCheckSection(out, *mvAgent);
}

short qrxWriteNeuralCheckSection(QRXUXMLostream& out, NeuralMiningAgent& agent) {
  out.startElem("Extension");
  out.startElem("X-QRXCheckSection");
  out.startCDATAsect();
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
  std::string text;
  if (qrxDemReadV6Text(path, text) < 0) return neuralAgentError(kNeuralV6Unreadable);
  return readV6ResultText(text, path);
}

short SegmentationAgent::readV6ResultText(const std::string& text, const char* name) {
  std::istringstream in(text);
  return readV6Result(in, name);
}

short SegmentationAgent::readV6Result(std::istream& in, const char* fileName) {
  in.imbue(std::locale::classic());
  short rc = 0;
  std::unique_ptr<QRXNeuralClusteringResult> result(new QRXNeuralClusteringResult(rc, in, fileName));
  if (rc < 0) return neuralAgentError(kNeuralV6Unreadable);
  return restoreWithResult(result.release(), in);
}

short SegmentationAgent::restoreWithResult(QRXNeuralClusteringResult* result, std::istream& in) {
  std::unique_ptr<QRXNeuralClusteringResult> owned(result);
  const char* resultName = result->getName() != nullptr ? result->getName() : "";
  if (!restore(in)) return neuralAgentError(TRV_MSG_RESTORE, "", kindName(), resultName);
  auto* import = dynamic_cast<ImportFilter*>(getTRVObject("Import"));
  auto* map = dynamic_cast<KohonenMapNetwork*>(getTRVObject(networkName()));
  // Without them there is nothing to write: refused here, not by the writer.
  if (import == nullptr) return neuralAgentError(TRV_MSG_RESTORE, "Import", kindName(), resultName);
  if (map == nullptr) return neuralAgentError(TRV_MSG_RESTORE, networkName(), kindName(), resultName);
  mvAdapter.reset(new QRXNeuralClusteringAdapter(this, owned.release()));
  result->setAdapter(mvAdapter.get(), this);
  mvAdapter->setImport(import);
  mvAdapter->setNetworkObject(map);
  mvAdapter->setOutlierTreatment(qrxNeuralAgentOutliers(result->getOutlierTreatment()));
  return 0;
}

// --- converters -----------------------------------------------------------------------

namespace {

// Writes the adapter's model into the file (replaced); a failed writing
// removes the file.
short neuralWritePMMLFile(QRXNeuralModelAdapter& adapter, const char* path) {
  const char* name = path != nullptr ? path : "";
  short status = 0;
  {
    std::ofstream file(name, std::ios::out | std::ios::trunc);
    if (!file.is_open()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, name);
    file.imbue(std::locale::classic());
    file.precision(16);
    {
      QRXUXMLostream xml(file, 1);
      status = adapter.writeModel(xml);
      xml.flushPendingStuff(0);
    }
    file.close();
    if (status >= 0 && file.fail()) status = QRXMsg::exception(QRX_SEV_ERROR, QRX_DACC, 2023, name);
  }
  if (status < 0) std::remove(name);
  return status;
}

}  // namespace

short qrxNeuralClusterConvertV6(const char* v6FileName, const char* pmmlFileName) {
  std::unique_ptr<SegmentationAgent> agent(new SegmentationAgent(SegmentationAgent::kindName()));
  if (agent->readV6ResultFile(v6FileName) < 0) return -2;
  QRXNeuralModelAdapter& adapter = *agent->getModelAdapter();
  agent->setupFieldLists(QRXNeuralModelAdapter::modelFieldList(*adapter.getResult()), adapter.getOneOfN());
  agent->getNetwork()->computeGaussianParms();
  return neuralWritePMMLFile(adapter, pmmlFileName);
}
