// The front-of-document readers over the generated PMML object model: thin
// walkers that fill the views of QRXResultReadViews.h, read by the same
// code as the DOM forms (QRXDResultPMMLRead.cpp).
//
// Where the object model differs from the DOM: attributes come typed (an
// enumeration cannot hold an unknown text, so there is no message for one),
// the model statistics of a document are those of its MiningModel, and the
// PMML namespace is not kept, so only the version attribute tells the PMML
// version.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QRXCategoricalField.h"
#include "QRXContinuousStatistics.h"
#include "QRXDRange.h"
#include "QRXDResult.h"
#include "QRXDiscreteStatistics.h"
#include "QRXFieldNameIndex.h"
#include "QRXMsg.h"
#include "QRXNumericField.h"
#include "QRXResultReadViews.h"
#include "qrxgPMML.h"

using namespace qrxgPMML;
using qrxresult::cvNoLimit;
using qrxresult::report;

namespace {

// The root of the tree that holds e, when it is a PMML element.
const QRXGPMML* pmmlRootOf(const QRXXMLElement& e) {
  // The climb stops at the topmost element, and the cast then yields null when that element is not
  // a PMML. Callers hand such a null on to miningModelStats, which accepts it.
  const QRXXMLElement* at = &e;
  while (at->hasParentElement() && at->getParentElement() != nullptr) at = at->getParentElement();
  return dynamic_cast<const QRXGPMML*>(at);
}

// The ModelStats of the root's MiningModel, or null.
const QRXGModelStats* miningModelStats(const QRXGPMML* pmml) {
  // The getters want a return code, but it goes unread in these readers because each optional item
  // is first asked for with its contains call.
  short rc = 0;
  if (pmml == nullptr || !pmml->containsMiningModel()) return nullptr;
  const QRXGMiningModel& model = pmml->getMiningModel(rc);
  // The result points into the object model and is not owned, so it is good only while the
  // document tree lives.
  return model.containsModelStats() ? &model.getModelStats(rc) : nullptr;
}

// A UnivariateStats without a field attribute yields an empty name rather than an error.
QRXString fieldOf(const QRXGUnivariateStats& u) {
  short rc = 0;
  return u.containsField() ? u.getField(rc) : QRXString();
}

// Without a Counts element the view keeps its defaults and present stays unset. The total has a
// flag of its own, whereas an absent missing or invalid count just leaves the view's default
// standing.
QRXDResult::CountsView countsOf(const QRXGUnivariateStats& u) {
  QRXDResult::CountsView c;
  if (!u.containsCounts()) return c;
  short rc = 0;
  const QRXGCounts& counts = u.getCounts(rc);
  c.present = 1;
  c.hasTotal = counts.containsTotalFreq();
  if (c.hasTotal) c.total = counts.getTotalFreq(rc);
  if (counts.containsMissingFreq()) c.missing = counts.getMissingFreq(rc);
  if (counts.containsInvalidFreq()) c.invalid = counts.getInvalidFreq(rc);
  return c;
}

// The caller owns the copy and must release it with delete[]. The extra byte carries the
// terminating null, so "abc" takes four bytes.
char* copyOf(const QRXString& text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// When no message object exists the status comes back unchanged, so callers still get their error
// code. A null element is named "NULL" in the message.
short XWrongType(short status, const QRXXMLElement* element, const char* expected) {
  if (!QRXMsg::instanceExists()) return status;
  const QRXString found = element != nullptr ? element->getElementType() : QRXString("NULL");
  return QRXMsg::exception(status, QRX_DACC, 2530, expected, found.c_str());
}

// --- header, settings, intervals ----------------------------------------------------

short QRXDResult::readPMMLHeader(const QRXGHeader* header) {
  if (header == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "Header");
  // Only the direct parent counts here, unlike pmmlRootOf, which climbs to the top. A Header
  // nested deeper is refused, and the message names the parent that was found.
  const QRXXMLElement* parent = header->hasParentElement() ? header->getParentElement() : nullptr;
  const QRXGPMML* root = dynamic_cast<const QRXGPMML*>(parent);
  if (root == nullptr) return XWrongType(QRX_SEV_ERROR, parent, "PMML");
  short rc = 0;
  if (root->containsVersion()) {
    const short status = takePMMLVersion(root->getVersion(rc));
    if (status < 0) return status;
  }
  // Cleared before the early return below, so that a Header without an Application does not keep
  // the mark of an earlier read. readSettings depends on this value.
  ownApplication = 0;
  if (!header->containsApplication()) return 0;
  const QRXGApplication& application = header->getApplication(rc);
  const QRXString name = application.containsName() ? application.getName(rc) : QRXString();
  const QRXString versionText = application.containsVersion() ? application.getVersion(rc) : QRXString();
  // Any version text is taken, as the object model keeps it as text.
  int ok = 0;
  // The flag ok is not consulted. Absent and empty version texts both become 0.0, and the second
  // argument of takeApplication tells them apart from a version that was really given.
  const double v = versionText.empty() ? 0.0 : versionText.asRealC(ok);
  takeApplication(name, !versionText.empty(), v);
  return 0;
}

short QRXDResult::readSettings(const QRXGMiningBuildTask* task) {
  // A return of 1 means there were no settings to take, which is not an error. The header has to
  // be read first, because it settles ownApplication.
  if (!ownApplication || pmmlVersion < 2.0) return 1;
  if (task == nullptr || task->getNbOfExtensions() == 0) return 1;
  short rc = 0;
  // Only the first extension of the task is looked at; further ones are ignored.
  return takeSettingsText(task->getExtension(0, rc).getPCDATA(rc));
}

// An absent margin means the interval is open-ended on that side and becomes cvNoLimit. The
// interval is filled in every case, even when the returned status is a warning.
short QRXDResult::readInterval(const QRXGInterval& interval, QRXDInterval& out) const {
  short rc = 0;
  const double left = interval.containsLeftMargin() ? interval.getLeftMargin(rc) : cvNoLimit;
  const double right = interval.containsRightMargin() ? interval.getRightMargin(rc) : cvNoLimit;
  short status = 0;
  int closure = -1;
  if (interval.containsClosure()) {
    // The enumerator's number goes on as it is, so intervalOf must count the closures in the order
    // of the generated enumeration. The -1 set above stands for an absent closure.
    closure = static_cast<int>(interval.getClosure(rc));
  } else {
    status = report(QRX_SEV_WARNING, 2531, "closure", "Interval");
  }
  out = qrxresult::intervalOf(left, right, closure);
  return status;
}

// --- data dictionary -------------------------------------------------------------------

// The Values and Intervals of a DataField of the object model.
class QRXDResult::DataFieldContentOM : public DataFieldView::Content {
 public:
  // Holds references and a borrowed root pointer, so an instance must not outlive the DataField or
  // the result. readDataDictionary makes one on the stack for each field.
  DataFieldContentOM(QRXDResult& result, const QRXGDataField& dataField, const QRXGPMML* root)
      : mvResult(result), mvDataField(dataField), mvRoot(root) {}

  // Values listed in the DataField win; the model statistics are searched only when it lists none.
  void readValues(QRXField* field) override {
    if (mvDataField.getNbOfValues() > 0) {
      mvResult.readDiscrValues(&mvDataField, field);
    } else {
      mvResult.searchDiscrValues(mvRoot, field);
    }
  }
  // Names the first Value as the offending element, so the DataField must have at least one when
  // this is called.
  void warnValuesBesideIntervals() override {
    short rc = 0;
    XWrongType(QRX_SEV_WARNING, &mvDataField.getValue(0, rc), "Interval");
  }
  int32_t countIntervals() override { return static_cast<int32_t>(mvDataField.getNbOfIntervals()); }
  // The status is dropped, so a missing closure gives its warning but does not stop the field from
  // being built.
  void readInterval(int32_t k, QRXDInterval& out) override {
    short rc = 0;
    mvResult.readInterval(mvDataField.getInterval(static_cast<uint32_t>(k), rc), out);
  }

 private:
  QRXDResult& mvResult;
  const QRXGDataField& mvDataField;
  const QRXGPMML* mvRoot;
};

short QRXDResult::readDataDictionary(const QRXGDataDictionary* dictionary) {
  if (dictionary == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "DataDictionary");
  createFieldLists();
  QRXFieldNameIndex names;
  indexFieldNames(names, 0);
  const QRXGPMML* root = pmmlRootOf(*dictionary);
  // The UnivariateStats by field, for the values of fields whose DataField
  // lists none.
  mvStatsIndexOM.clear();
  // Set even when there are no statistics, so searchDiscrValues asks the empty map instead of
  // walking the tree for each field. With 200 fields and 200 statistics, the walk could cost up to
  // 40,000 name comparisons.
  mvStatsIndexed = 1;
  if (const QRXGModelStats* stats = miningModelStats(root)) {
    // An entry already present is not replaced, so the first of several statistics for one field
    // counts, just as in the linear search of searchDiscrValues.
    for (const QRXGUnivariateStats& u : stats->getUnivariateStats()) mvStatsIndexOM.emplace(fieldOf(u).c_str(), &u);
  }
  short status = 0;
  short rc = 0;
  for (const QRXGDataField& dataField : dictionary->getDataFields()) {
    // The view holds bare character pointers. The strings behind them are therefore named locals
    // of this loop body, which live until buildDataField has returned; a temporary in their place
    // would leave a dangling pointer.
    DataFieldView v;
    v.hasName = dataField.containsName();
    const QRXString name = v.hasName ? dataField.getName(rc) : QRXString();
    const std::string found = v.hasName ? std::string() : qrxresult::foundTag(&dataField);
    v.name = name.c_str();
    v.found = found.c_str();
    const QRXString displayName = dataField.containsDisplayName() ? dataField.getDisplayName(rc) : QRXString();
    v.displayName = displayName.c_str();
    // An absent optype leaves the view's default. Otherwise categorical and ordinal both count as
    // discrete, and only enumerator 2 is continuous.
    if (dataField.containsOptype()) {
      // categorical, ordinal, continuous
      v.optype = dataField.getOptype(rc) == 2 ? DataFieldView::CONTINUOUS : DataFieldView::DISCRETE;
    }
    v.cyclic = dataField.containsIsCyclic() && dataField.getIsCyclic(rc) != 0;
    v.numeric = dataField.containsIsNumeric() && dataField.getIsNumeric(rc) != 0;
    v.hasTaxonomy = dataField.containsTaxonomy();
    const QRXString taxonomy = v.hasTaxonomy ? dataField.getTaxonomy(rc) : QRXString();
    v.taxonomy = taxonomy.c_str();
    const QRXString dataType = dataField.containsDataType() ? dataField.getDataType(rc) : QRXString();
    v.dataType = dataType.c_str();
    v.hasValues = dataField.getNbOfValues() > 0;
    DataFieldContentOM content(*this, dataField, root);
    v.content = &content;
    status = buildDataField(v, names);
    // Leaves the loop instead of returning, so that the index below is cleared on failure too.
    if (status < 0) break;
  }
  // Later calls of searchDiscrValues must go back to walking the tree, since the map is emptied
  // and its pointers hold only for this document.
  mvStatsIndexed = 0;
  mvStatsIndexOM.clear();
  // Warnings and other positive results are folded into 0; only errors reach the caller.
  return status < 0 ? status : 0;
}

// --- discrete values ---------------------------------------------------------------------

short QRXDResult::searchDiscrValues(const QRXGPMML* pmml, QRXField* field) {
  // Here 1 means that no values were searched for or found. That covers a null field, a continuous
  // or unknown type, and a field without discrete statistics.
  if (field == nullptr) return 1;
  const QRX_FieldType type = field->getFieldType();
  if (type == QRX_FT_CONTINUOUS || type == QRX_FT_UNKNOWN) return 1;
  const QRXGUnivariateStats* univariate = nullptr;
  // While readDataDictionary runs, the index answers and pmml is not used. At other times pmml is
  // walked, and a null pmml simply finds nothing.
  if (mvStatsIndexed) {
    const auto it = mvStatsIndexOM.find(field->getName());
    if (it != mvStatsIndexOM.end()) univariate = it->second;
  } else if (const QRXGModelStats* stats = miningModelStats(pmml)) {
    for (const QRXGUnivariateStats& u : stats->getUnivariateStats()) {
      if (std::strcmp(fieldOf(u).c_str(), field->getName()) == 0) {
        univariate = &u;
        break;
      }
    }
  }
  // Continuous statistics under this name offer no list of single values, so they count as nothing
  // found.
  if (univariate == nullptr || univariate->containsContStats()) return 1;
  short rc = 0;
  const QRXGDiscrStats* discrStats = univariate->containsDiscrStats() ? &univariate->getDiscrStats(rc) : nullptr;
  const QRXGArray* array = discrStats != nullptr && discrStats->containsArray() ? &discrStats->getArray(rc) : nullptr;
  // With n at 0 the loops below never touch the null array, and an empty list is still handed on.
  const uint32_t n = array != nullptr ? array->getNbOfElems() : 0;
  if (field->isNumeric()) {
    QRXArray<double> numbers(0.0, static_cast<int32_t>(n));
    for (uint32_t i = 0; i < n; ++i) {
      const QRXString text = array->getElem(i, rc);
      int ok = 0;
      const double x = text.asRealC(ok);
      // Texts that are not numbers are skipped with a warning, so the list can be shorter than n:
      // "1", "x", "3" gives 1 and 3.
      if (ok) {
        numbers.addAsLast(x);
      } else {
        report(QRX_SEV_WARNING, 2537, text.c_str(), field->getName());
      }
    }
    // The array is a local, so takeSearchedNumbers must not keep its address.
    return takeSearchedNumbers(field, &numbers);
  }
  // Unlike the numbers, this array and its copied texts live on the heap and are not freed here;
  // they pass to takeSearchedTexts.
  QRXArray<char*>* texts = new QRXArray<char*>(nullptr, static_cast<int32_t>(n));
  for (uint32_t i = 0; i < n; ++i) texts->addAsLast(copyOf(array->getElem(i, rc)));
  return takeSearchedTexts(field, texts);
}

short QRXDResult::readDiscrValues(const QRXGDataField* dataField, QRXField* field) {
  if (dataField == nullptr || field == nullptr) return 1;
  std::vector<ValueView> views;
  views.reserve(dataField->getNbOfValues());
  short rc = 0;
  for (const QRXGValue& value : dataField->getValues()) {
    ValueView v;
    // valid, invalid, missing
    if (value.containsProperty()) v.kind = static_cast<int>(value.getProperty(rc));
    v.hasValue = value.containsValue();
    if (v.hasValue) v.value = value.getValue(rc);
    v.hasDisplay = value.containsDisplayValue();
    if (v.hasDisplay) v.display = value.getDisplayValue(rc);
    views.push_back(v);
  }
  const QRXGPMML* root = pmmlRootOf(*dataField);
  // The search goes along as a callback, so takeDiscrValues decides whether the statistics are
  // consulted. A DataField outside a PMML tree gives a null root, with which an unindexed search
  // returns 1.
  return takeDiscrValues(views, field, [this, root](QRXField* f) { return searchDiscrValues(root, f); });
}

// --- mining schema -----------------------------------------------------------------------

QRXFieldResIndicator QRXDResult::cvtFieldUsageType(uint32_t usage, const char* qualifier) const {
  // Turns the enumerator back into its attribute text so that the text overload makes the
  // decision. The bound guards the table of four: 3 picks the last text, 4 gives an empty one.
  return cvtFieldUsageType(usage < 4 ? QRXGMiningField::cvUsageTypeTexts[usage] : "", qualifier);
}

QRX_OutlierTreatment QRXDResult::cvtOutlierTreatment(uint32_t outliers) const {
  // Works like the usage type conversion, but a number outside the three known texts is passed on
  // as null, not as an empty text.
  return cvtOutlierTreatment(outliers < 3 ? QRXGMiningField::cvOutliersTexts[outliers] : nullptr);
}

short QRXDResult::readMiningSchema(const QRXGMiningSchema* schema) {
  if (schema == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "MiningSchema");
  newSchemaIndicators();
  QRXFieldNameIndex dataFields;
  indexFieldNames(dataFields, 1);
  // Built from the field lists, so the data dictionary has to be read before the mining schema.
  const QRXFieldPositions positions(discreteFields, continuousFields);
  // Declared outside the loop so that the count can carry over from one mining field to the next.
  int continuousSeen = 0;
  short rc = 0;
  for (const QRXGMiningField& f : schema->getMiningFields()) {
    const int hasName = f.containsName();
    const QRXString fieldName = hasName ? f.getName(rc) : QRXString();
    // A field without a usage type counts as active, and below, one without an outlier treatment
    // keeps its values as they are.
    const QRXFieldResIndicator indicator =
        f.containsUsageType() ? cvtFieldUsageType(static_cast<uint32_t>(f.getUsageType(rc)), nullptr) : QRX_FRI_ACTIVE;
    const QRX_OutlierTreatment treatment =
        f.containsOutliers() ? cvtOutlierTreatment(static_cast<uint32_t>(f.getOutliers(rc))) : QRX_OT_AS_IS;
    const int hasLow = f.containsLowValue();
    const int hasHigh = f.containsHighValue();
    const QRXString replacement =
        f.containsMissingValueReplacement() ? f.getMissingValueReplacement(rc) : QRXString();
    // Absent limits are passed as cvNoLimit together with a zero flag. An absent replacement is
    // passed as null, which keeps it distinct from a replacement by the empty text.
    const short status = takeMiningField(
        hasName, hasName ? std::string() : qrxresult::foundTag(&f), fieldName.c_str(), indicator, treatment, hasLow,
        hasLow ? f.getLowValue(rc) : cvNoLimit, hasHigh, hasHigh ? f.getHighValue(rc) : cvNoLimit,
        f.containsMissingValueReplacement() ? replacement.c_str() : nullptr, dataFields, positions, continuousSeen);
    // An error leaves here before the computed indicators are derived and before initialized is
    // set.
    if (status < 0) return status;
  }
  // Runs after the loop, when the indicators of all mining fields have been taken; only then is
  // the result marked as initialized.
  deriveComputedIndicators();
  initialized = 1;
  return 0;
}

// --- model statistics --------------------------------------------------------------------

short QRXDResult::readModelStats(const QRXGModelStats* stats) {
  if (stats == nullptr) return XWrongType(QRX_SEV_ERROR, nullptr, "ModelStats");
  QRXFieldNameIndex names;
  indexFieldNames(names, 0);
  for (const QRXGUnivariateStats& u : stats->getUnivariateStats()) {
    // Both readers go along as callbacks, so takeUnivariateStats can pick the discrete or the
    // continuous one once it knows the field. They capture u by reference and must not be kept
    // beyond the call.
    const short status = takeUnivariateStats(
        u.containsField(), u.containsField() ? std::string() : qrxresult::foundTag(&u), fieldOf(u), names,
        [this, &u](const QRXField* f) { return readUnivariateStatsDiscr(&u, f); },
        [this, &u](const QRXField* f) { return readUnivariateStatsCont(&u, f); });
    if (status < 0) return status;
  }
  // Has to follow the loop, after the document's own statistics have been handed over.
  giveEmptyStatistics();
  return 0;
}

QRXDiscreteStatistics* QRXDResult::readUnivariateStatsDiscr(const QRXGUnivariateStats* univariate,
                                                            const QRXField* field) const {
  // No statistics element gives no object here, whereas the continuous reader still builds one
  // from an empty view.
  if (univariate == nullptr) return nullptr;
  const CountsView counts = countsOf(*univariate);
  short rc = 0;
  const QRXGDiscrStats* d = univariate->containsDiscrStats() ? &univariate->getDiscrStats(rc) : nullptr;
  // The fourth argument tells how many of the two arrays are passed: 0 for none, 1 for frequencies
  // only, 2 for frequencies and values. Values without frequencies count as 0 and are not read.
  if (d == nullptr || !d->containsIntArray()) return buildDiscreteStatistics(counts, nullptr, nullptr, 0, field);
  // Refers to the array inside the object model without copying it, while the values below are
  // copied into local strings for the duration of the call.
  const QRXArray<int32_t>& frequencies = d->getIntArray(rc).getElems();
  if (!d->containsArray()) return buildDiscreteStatistics(counts, &frequencies, nullptr, 1, field);
  const QRXGArray& array = d->getArray(rc);
  std::vector<std::string> values;
  values.reserve(array.getNbOfElems());
  for (uint32_t i = 0; i < array.getNbOfElems(); ++i) values.push_back(array.getElem(i, rc).c_str());
  return buildDiscreteStatistics(counts, &frequencies, &values, 2, field);
}

QRXContinuousStatistics* QRXDResult::readUnivariateStatsCont(const QRXGUnivariateStats* univariate,
                                                             const QRXField* field) const {
  ContStatsView v;
  short rc = 0;
  if (univariate != nullptr) {
    v.counts = countsOf(*univariate);
    if (univariate->containsNumericInfo()) {
      const QRXGNumericInfo& info = univariate->getNumericInfo(rc);
      v.hasInfo = 1;
      // Each bound is taken by itself, so a NumericInfo with only a minimum leaves the maximum at
      // the view's default.
      if (info.containsMinimum()) v.minimum = info.getMinimum(rc);
      if (info.containsMaximum()) v.maximum = info.getMaximum(rc);
    }
  }
  const QRXGContStats* c =
      univariate != nullptr && univariate->containsContStats() ? &univariate->getContStats(rc) : nullptr;
  // Lets buildContinuousStatistics fetch intervals one at a time by position without knowing the
  // object model. The object is made even when c is null, but is linked into the view only when c
  // is set, so read never meets null statistics.
  struct OMIntervals : ContStatsView::Intervals {
    OMIntervals(const QRXDResult& r, const QRXGContStats* s) : result(r), stats(s) {}
    void read(int32_t k, QRXDInterval& out) const override {
      short r = 0;
      result.readInterval(stats->getInterval(static_cast<uint32_t>(k), r), out);
    }
    const QRXDResult& result;
    const QRXGContStats* stats;
  } read(*this, c);
  if (c != nullptr) {
    v.hasContStats = 1;
    if (c->containsTotalValuesSum()) v.valuesSum = c->getTotalValuesSum(rc);
    if (c->containsTotalSquaresSum()) v.squaresSum = c->getTotalSquaresSum(rc);
    v.intervalCount = static_cast<int32_t>(c->getNbOfIntervals());
    v.intervals = &read;
    if (c->containsIntArray()) v.frequencies = &c->getIntArray(rc).getElems();
    // The RealArrays are told apart by position alone: the first holds the sums, the second the
    // squares. With a single one, squares keeps its default.
    if (c->getNbOfRealArrays() > 0) v.sums = &c->getRealArray(0, rc).getElems();
    if (c->getNbOfRealArrays() > 1) v.squares = &c->getRealArray(1, rc).getElems();
  }
  // The view borrows from the tree and from the local reader, so it is valid only during this
  // call.
  return buildContinuousStatistics(v, field);
}
