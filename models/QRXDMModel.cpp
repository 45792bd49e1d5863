// The model reader: parsing, fields, correlations, transactions, rules, item
// sets, clusters and the gains chart. The tree node listing is in
// QRXDMModelNodeInfo.cpp.
#include "QRXDMModel.h"

#include <string>

#include "QRXDMModelTexts.h"
#include "QRXModelTrace.h"

using namespace qrxgPMML;
using namespace qrxm;

namespace {

// Element ids kept by each selective parse (PMML object model ids).
const uint32_t kScoringFieldIds[] = {115, 19, 14, 81, 97, 105, 112, 68, 76, 107, 35, 34};
const uint32_t kCorrelationIds[] = {115, 19, 14, 81, 97, 76, 107, 63, 61, 1, 7, 35, 34};
const uint32_t kNumTransactIds[] = {115, 81};
const uint32_t kRuleIds[] = {115, 81, 77, 79, 78, 80};
const uint32_t kItemsetIds[] = {115, 81, 77, 79, 78};
const uint32_t kClusterIds[] = {115, 97, 96, 63, 45};

// Taking the array by reference lets the compiler deduce its length, so a list can gain or lose
// ids without a separate count to maintain.
template <size_t N>
constexpr size_t countOf(const uint32_t (&)[N]) {
  return N;
}

bool tracing() { return qrxmTraceOn(QRXTRC_ALL); }

void trace(const char* text) { qrxmTrace(QRXTRC_ALL, text); }

// The number is formatted only when tracing is on.
void trace(const char* text, long value) {
  if (tracing()) qrxmTrace(QRXTRC_ALL, std::string(text) + std::to_string(value));
}

// The schema of a model that has one.
template <class Model>
bool takeSchema(const Model& model, const QRXGMiningSchema*& schema,
                const qrxg::ElemList<QRXGExtension>*& extensions) {
  // On false both outputs stay untouched, so chooseSchema can go on to the next model kind. On
  // true they point into the document and last only as long as its content.
  if (!model.containsMiningSchema()) return false;
  short rc = 0;
  schema = &model.getMiningSchema(rc);
  extensions = &model.getExtensions();
  return true;
}

// For the kinds whose extensions are not handed on; the caller's extensions pointer stays null.
template <class Model>
bool takeSchemaOnly(const Model& model, const QRXGMiningSchema*& schema) {
  if (!model.containsMiningSchema()) return false;
  short rc = 0;
  schema = &model.getMiningSchema(rc);
  return true;
}

// The length is passed explicitly so that a zero byte inside a name does not cut the lookup key
// short.
std::string bytesOf(const QRXString& s) { return std::string(s.c_str(), s.length()); }

// The element a reference resolves to, when it is of the class T.
template <class T>
const T* targetAs(const QRXXMLReferableElem* target) {
  // The id test is what makes the static cast below valid. An unresolved reference and a target of
  // another class both give null.
  if (target == nullptr || target->getFlags().getElementTypeID() != T::getID()) return nullptr;
  return static_cast<const T*>(target);
}

}  // namespace

QRXDMModel::QRXDMModel(short& rc, QRXCallType callType, const QRXString& callName,
                       const QRXLocale& locale, const QRXString& codePage)
    : QRXDMBase(rc, callType, callName, locale, codePage, QRXCallId()) {
  // A positive code from the base does not stop init, whose own result then replaces it.
  if (rc >= 0) rc = init();
}

QRXDMModel::~QRXDMModel() {
  // The walk and the copy of the tree go before the document.
  levels.clear();
  nodeList.reset();
}

// --- parsing ---------------------------------------------------------------------------

void QRXDMModel::forgetDocument() {
  // The schema, extension and matrix pointers and the keys of itemsetIndex all lead into the
  // document, so they are dropped before pmml.reset() empties it. The null pointers also tell the
  // scoring and correlation parsers that they have to read again.
  miningSchema = nullptr;
  modelExtensions = nullptr;
  fieldCount = 0;
  fieldPosition = 0;
  columnPosition = 0;
  rowFieldName = QRXString();
  correlationMatrix = nullptr;
  correlationIndex.clear();
  displayNames.clear();
  continuousFlags.clear();
  rulePosition = 0;
  itemsetPosition = 0;
  clusterPosition = 0;
  itemsetIndex.clear();
  // A root left with content by an earlier parse is emptied first, so that
  // nothing of that document merges into this one.
  pmml.reset();
}

// Returns 0 on success, 1 for an end tag mismatch and a negative code for other reported failures.
// Callers that need a usable document must therefore test for 0, not just for a negative code.
short QRXDMModel::parse(const QRXDMemData& data) {
  trace(kTrParseStarted);
  forgetDocument();
  // Preset so that null or empty input, which never reaches the parser, is reported as missing
  // input below.
  short code = -2;
  if (data.data != nullptr && data.length != 0)
    code = pmml.parseBuffer(data, QRXString("UTF-16BE"));
  if (code == -2)
    exception(-2, QRX_MODELING, kMsgReaderNoInput);
  else if (code == -1)
    exception(-2, QRX_MODELING, kMsgReaderParseException);
  else if (code == 1)
    exception(-2, QRX_MODELING, kMsgReaderEndTagMismatch);
  // What a failed parse built is no model: nothing of it is listed.
  if (code != 0) pmml.reset();
  trace(kTrParseEnded, code);
  return code;
}

short QRXDMModel::selectiveParse(const QRXDMemData& data, const uint32_t* ids, size_t count,
                                 bool tracking) {
  // The reset comes first: reference tracking is switched on only while
  // the root is in its default state.
  forgetDocument();
  // Everything is hidden first and the listed ids are switched on again. With a count of 0 the
  // loop does not run, so ids may be null and no element is activated.
  pmml.hideAll();
  for (size_t i = 0; i < count; ++i) pmml.activateElement(ids[i]);
  // Rules and item sets ask for tracking because their readers follow references from rule to item
  // set and from item set to item.
  if (tracking) pmml.activateReferenceTracking();
  // parse empties the root once more, so this order relies on the reset leaving the element
  // selection and the tracking switch in place.
  return parse(data);
}

// Picks the first model kind that has a mining schema and builds the per-field lists from it. It
// expects the state forgetDocument leaves, because the lists are appended to and not cleared here.
void QRXDMModel::chooseSchema(bool forCorrelations) {
  short rc = 0;
  const QRXGMiningSchema* schema = nullptr;
  const qrxg::ElemList<QRXGExtension>* extensions = nullptr;
  // The model kinds in their search order.
  bool found = (pmml.containsAssociationModel() &&
                takeSchema(pmml.getAssociationModel(rc), schema, extensions)) ||
               (pmml.containsClusteringModel() &&
                takeSchema(pmml.getClusteringModel(rc), schema, extensions));
  // Skipped for correlations: these kinds supply no extensions, and the matrix is searched for in
  // the extensions. A document holding both a regression and a tree model thus uses the regression
  // schema for scoring fields but the tree schema for correlations.
  if (!found && !forCorrelations) {
    found = (pmml.containsNeuralNetwork() && takeSchemaOnly(pmml.getNeuralNetwork(rc), schema)) ||
            (pmml.containsRBFModel() && takeSchemaOnly(pmml.getRBFModel(rc), schema)) ||
            (pmml.containsRegressionModel() && takeSchemaOnly(pmml.getRegressionModel(rc), schema));
  }
  if (!found) {
    found = (pmml.containsTreeModel() && takeSchema(pmml.getTreeModel(rc), schema, extensions)) ||
            (pmml.containsMiningModel() && takeSchema(pmml.getMiningModel(rc), schema, extensions));
  }
  // Without a schema fieldCount stays 0 and miningSchema null, so the field listing ends at its
  // first call.
  if (!found) return;
  miningSchema = schema;
  modelExtensions = extensions;
  fieldCount = schema->getNbOfMiningFields();

  // Display names and kinds, once: the first data field of each name.
  std::unordered_map<std::string, const QRXGDataField*> dataFields;
  if (pmml.containsDataDictionary()) {
    for (const QRXGDataField& f : pmml.getDataDictionary(rc).getDataFields()) {
      short frc = 0;
      if (f.containsName()) dataFields.emplace(bytesOf(f.getName(frc)), &f);
    }
  }
  displayNames.reserve(fieldCount);
  continuousFlags.reserve(fieldCount);
  // One entry per mining field goes into both lists in schema order, so a single position indexes
  // the schema, displayNames and continuousFlags alike.
  for (const QRXGMiningField& field : schema->getMiningFields()) {
    short frc = 0;
    const QRXString name = field.getName(frc);
    const auto at = dataFields.find(bytesOf(name));
    const QRXGDataField* data = at == dataFields.end() ? nullptr : at->second;
    short drc = 0;
    // A field without a data field, or whose data field has no display name, is shown under its
    // own name.
    displayNames.push_back(
        data != nullptr && data->containsDisplayName() ? data->getDisplayName(drc) : name);
    // The flag is 1 only when the optype is present and equals 2; a field missing from the
    // dictionary gets 0.
    continuousFlags.push_back(
        data != nullptr && data->containsOptype() && data->getOptype(drc) == 2 ? 1 : 0);
  }
}

short QRXDMModel::parseForScoringFields(const QRXDMemData& data) {
  trace(kTrScoringFieldsStarted);
  resetErrorState();
  short code = 0;
  // The data is parsed only while no schema is held. Otherwise the fields already held are listed
  // again from the start and data is not looked at, also when the schema came from
  // parseForCorrelations.
  if (miningSchema == nullptr) {
    code = selectiveParse(data, kScoringFieldIds, countOf(kScoringFieldIds), false);
    // An end tag mismatch (1) takes neither branch: parse has recorded its message already, and no
    // schema may be chosen from the emptied document.
    if (code < 0)
      exception(-2, QRX_MODELING, kMsgReaderParseException);
    else if (code == 0)
      chooseSchema(false);
  }
  fieldPosition = 0;
  if (tracing())
    qrxmTrace(QRXTRC_ALL,
              std::string(kTrScoringFieldsFound) + std::to_string(fieldCount) + kTrFields);
  return code;
}

int QRXDMModel::getNextScoringField(QRXString& name, QRXString& displayName, short& continuous,
                                    double& importance) {
  if (tracing())
    qrxmTrace(QRXTRC_ALL, std::string(kTrNextScoringField) + std::to_string(fieldPosition) + "/" +
                              std::to_string(fieldCount) + ")");
  int hasRecord = 0;
  // Runs on until an active field is found or the schema ends. With usage types 0, 1, 0 the first
  // call returns field 0, the second passes over field 1 and returns field 2, and the third
  // returns 0 with the outputs untouched.
  while (miningSchema != nullptr && fieldPosition < fieldCount) {
    // The position moves on before the usage test, so a field passed over is not met again.
    const uint32_t at = fieldPosition++;
    short rc = 0;
    const QRXGMiningField& field = miningSchema->getMiningField(at, rc);
    // Only active fields are inputs: predicted, supplementary and group
    // fields are passed over.
    if (field.getUsageType(rc) != 0) continue;
    name = field.getName(rc);
    // -1.0 stands for an importance the model does not give.
    importance = field.containsImportance() ? field.getImportance(rc) : -1.0;
    displayName = displayNames[at];
    continuous = continuousFlags[at];
    hasRecord = 1;
    break;
  }
  trace(kTrHasRecord, hasRecord);
  return hasRecord;
}

// --- correlations ------------------------------------------------------------------------

void QRXDMModel::findCorrelations() {
  // This also fills displayNames and fieldCount, which the correlation walk needs besides the
  // matrix.
  chooseSchema(true);
  if (modelExtensions == nullptr) return;
  short rc = 0;
  for (const QRXGExtension& extension : *modelExtensions) {
    if (!extension.containsCorrelations()) continue;
    const QRXGCorrelations& correlations = extension.getCorrelations(rc);
    // The first extension with correlations decides. If it has no matrix, the search ends and
    // correlationMatrix stays null, even when a later extension has one.
    if (!correlations.containsRealMatrix()) break;
    correlationMatrix = &correlations.getRealMatrix(rc).getMatrix();
    // The first position of each name in the field list of the matrix.
    std::unordered_map<std::string, int32_t> positions;
    if (correlations.containsArray()) {
      const QRXGArray& names = correlations.getArray(rc);
      for (uint32_t j = 0; j < names.getNbOfElems(); ++j) {
        short erc = 0;
        const QRXString text = names.getElem(j, erc);
        // emplace leaves an existing entry alone, so a name listed twice keeps its first position.
        positions.emplace(bytesOf(text), static_cast<int32_t>(j));
      }
    }
    // Maps schema positions to matrix positions, with -1 for a field the matrix does not list. For
    // matrix names B, A and schema fields A, B, C the result is 1, 0, -1.
    correlationIndex.assign(fieldCount, -1);
    for (uint32_t i = 0; i < fieldCount; ++i) {
      short frc = 0;
      const QRXString name = miningSchema->getMiningField(i, frc).getName(frc);
      const auto at = positions.find(bytesOf(name));
      if (at != positions.end()) correlationIndex[i] = at->second;
    }
    break;
  }
}

short QRXDMModel::parseForCorrelations(const QRXDMemData& data) {
  trace(kTrCorrelationsStarted);
  resetErrorState();
  short code = 0;
  // A matrix already held is walked again without reading data. A schema alone is not enough, so a
  // document without a matrix is parsed anew on each call.
  if (correlationMatrix == nullptr) {
    code = selectiveParse(data, kCorrelationIds, countOf(kCorrelationIds), false);
    if (code < 0)
      exception(-2, QRX_MODELING, kMsgReaderParseException);
    else if (code == 0)
      findCorrelations();
  }
  fieldPosition = 0;
  columnPosition = 0;
  if (correlationMatrix != nullptr) {
    // displayNames is empty when the schema has no fields, so its first entry is read only after
    // the count is checked.
    rowFieldName = fieldCount > 0 ? displayNames[0] : QRXString();
    if (tracing())
      qrxmTrace(QRXTRC_ALL, std::string(kTrCorrelationsFound) + std::to_string(fieldCount) +
                                kTrFieldsAndMatrix +
                                std::to_string(correlationMatrix->getNbRows()) + kTrElements);
  } else if (tracing()) {
    qrxmTrace(QRXTRC_ALL,
              std::string(kTrCorrelationsFound) + std::to_string(fieldCount) + kTrFieldsNoMatrix);
  }
  return code;
}

int QRXDMModel::getNextCorrelation(QRXString& firstField, QRXString& secondField,
                                   double& coefficient) {
  if (tracing())
    qrxmTrace(QRXTRC_ALL, std::string(kTrNextCorrelation) + std::to_string(fieldPosition) + "," +
                              std::to_string(columnPosition) + "/" + std::to_string(fieldCount) +
                              ")");
  // Without a matrix the walk ends at once, even if the schema has fields.
  if (correlationMatrix == nullptr || fieldPosition >= fieldCount) {
    trace(kTrHasRecord, 0);
    return 0;
  }
  firstField = rowFieldName;
  // columnPosition never exceeds fieldPosition, which was just checked against fieldCount, so this
  // index is in range.
  secondField = displayNames[columnPosition];
  // A field the matrix does not list has no value in it; neither has a
  // position beyond the matrix's size.
  const int32_t row = correlationIndex[fieldPosition];
  const int32_t col = correlationIndex[columnPosition];
  const QRXDMatrix<double>& m = *correlationMatrix;
  // For a symmetric matrix the swapped pair must lie inside as well, so the lookup is in range
  // whichever half holds the element.
  const bool inside = row >= 0 && col >= 0 && row < m.getNbRows() && col < m.getNbCols() &&
                      (!m.isSymmetric() || (col < m.getNbRows() && row < m.getNbCols()));
  coefficient = inside ? m.getElement(row, col) : kCorrelationNotAvailable;
  // The walk covers the lower triangle with its diagonal, so a pair is not listed a second time in
  // reverse. Three fields give (0,0), (1,0), (1,1), (2,0), (2,1), (2,2): six records, or n(n+1)/2
  // for n fields.
  if (++columnPosition > fieldPosition) {
    ++fieldPosition;
    columnPosition = 0;
    if (fieldPosition < fieldCount) rowFieldName = displayNames[fieldPosition];
  }
  trace(kTrHasRecord, 1);
  return 1;
}

// --- number of transactions -----------------------------------------------------------

short QRXDMModel::parseForNumTransacts(const QRXDMemData& data) {
  trace(kTrNumTransactsParseStarted);
  resetErrorState();
  // Parsed on each call, unlike the scoring fields and correlations, and whatever the reader held
  // before is dropped.
  const short code = selectiveParse(data, kNumTransactIds, countOf(kNumTransactIds), false);
  trace(kTrNumTransactsParseEnded, code);
  return code;
}

short QRXDMModel::getNumTransacts(int32_t& count) {
  trace(kTrNumTransactsStarted);
  // Stays -1 when there is no association model (status -2) and when the model gives no
  // transaction count (status 1, a warning).
  count = -1;
  short code = 0;
  if (!pmml.containsAssociationModel()) {
    exception(-2, QRX_MODELING, kMsgNoAssociationModel);
    code = -2;
  } else {
    short rc = 0;
    const QRXGAssociationModel& model = pmml.getAssociationModel(rc);
    if (model.containsNumberOfTransactions()) {
      count = static_cast<int32_t>(model.getNumberOfTransactions(rc));
    } else {
      exception(1, QRX_MODELING, kMsgNoTransactionCount);
      code = 1;
    }
  }
  trace(kTrNumTransactsEnded, code);
  return code;
}

// --- rules and item sets --------------------------------------------------------------------

short QRXDMModel::parseForRules(const QRXDMemData& data) {
  trace(kTrRulesParseStarted);
  resetErrorState();
  const short code = selectiveParse(data, kRuleIds, countOf(kRuleIds), true);
  trace(kTrRulesParseEnded, code);
  return code;
}

short QRXDMModel::parseForItemsets(const QRXDMemData& data) {
  trace(kTrItemsetsParseStarted);
  resetErrorState();
  const short code = selectiveParse(data, kItemsetIds, countOf(kItemsetIds), true);
  trace(kTrItemsetsParseEnded, code);
  return code;
}

// Call this after parseForRules and before the first getNextRule. It rewinds the listing and
// builds the index behind the body ids; rules read without it would come back with a bodyId of -1.
short QRXDMModel::getNextRuleInit() {
  trace(kTrRuleInitStarted);
  short code = 0;
  rulePosition = 0;
  itemsetIndex.clear();
  if (!pmml.containsAssociationModel()) {
    exception(-2, QRX_MODELING, kMsgNoAssociationModel);
    code = -2;
  } else {
    // Body ids: the position of each item set, found once for all rules.
    short rc = 0;
    const qrxg::ElemList<QRXGItemset>& sets = pmml.getAssociationModel(rc).getItemsets();
    // The keys are the addresses of the item sets inside the document, so the index is valid only
    // until the next parse, which clears it.
    itemsetIndex.reserve(sets.size());
    for (uint32_t i = 0; i < sets.size(); ++i)
      itemsetIndex.emplace(&sets[i], static_cast<int32_t>(i));
  }
  trace(kTrRuleInitEnded, code);
  return code;
}

// Returns 1 for a rule and 0 at the end of the list. A rule that cannot be read completely also
// returns 1, with rc at -2 and whatever was filled in so far, so callers have to look at both.
int QRXDMModel::getNextRule(short& rc, int32_t& ruleId, int32_t& bodyId,
                            std::vector<QRXString>& headTexts, std::vector<QRXString>& headValues,
                            std::vector<QRXString>& bodyTexts, double& support, double& confidence,
                            double& lift) {
  trace(kTrRuleStarted);
  rc = 0;
  ruleId = -1;
  bodyId = -1;
  headTexts.clear();
  headValues.clear();
  bodyTexts.clear();
  support = -1.0;
  confidence = -1.0;
  lift = -1.0;
  int hasRecord = 0;
  if (!pmml.containsAssociationModel()) {
    exception(-2, QRX_MODELING, kMsgNoAssociationModel);
  } else {
    short grc = 0;
    const QRXGAssociationModel& model = pmml.getAssociationModel(grc);
    const qrxg::ElemList<QRXGAssociationRule>& rules = model.getAssociationRules();
    if (rulePosition < rules.size()) {
      hasRecord = 1;
      const QRXGAssociationRule& rule = rules[rulePosition];
      ruleId = static_cast<int32_t>(rulePosition);
      if (rule.containsSupport()) support = rule.getSupport(grc);
      if (rule.containsConfidence()) confidence = rule.getConfidence(grc);
      const QRXGItemset* body = targetAs<QRXGItemset>(rule.getPtrToTargetOfAntecedent());
      const QRXGItemset* head = targetAs<QRXGItemset>(rule.getPtrToTargetOfConsequent());
      // Without both item sets the rule yields just its id, support and confidence.
      if (body == nullptr || head == nullptr) {
        rc = -2;
      } else {
        // Lift is the rule's confidence divided by the support of its head: 0.6 over 0.3 gives
        // 2.0. The preset -1.0 marks a missing confidence, and a head support of zero leaves lift
        // at -1.0 instead of dividing.
        if (confidence >= 0.0 && head->containsSupport()) {
          const double s = head->getSupport(grc);
          if (s != 0.0) lift = confidence / s;
        }
        // The lookup by address works because the reference resolves to the very element the
        // association model lists.
        const auto at = itemsetIndex.find(body);
        if (at != itemsetIndex.end()) bodyId = at->second;
        for (const QRXGItemRef& ref : body->getItemRefs()) {
          const QRXGItem* item = targetAs<QRXGItem>(ref.getPtrToTargetOfItemRef());
          if (item == nullptr) {
            rc = -2;
            break;
          }
          // For the body the mapped value is preferred and the plain value is the substitute. An
          // item with neither adds an empty text and ends the rule with -2.
          if (item->containsMappedValue()) {
            bodyTexts.push_back(item->getMappedValue(grc));
          } else if (item->containsValue()) {
            bodyTexts.push_back(item->getValue(grc));
          } else {
            bodyTexts.push_back(QRXString());
            rc = -2;
            break;
          }
        }
        // The test of rc skips the head once the body has failed.
        for (uint32_t i = 0; rc == 0 && i < head->getNbOfItemRefs(); ++i) {
          const QRXGItem* item =
              targetAs<QRXGItem>(head->getItemRef(i, grc).getPtrToTargetOfItemRef());
          // Unlike in the body, a plain value is required here, because headValues takes it. Both
          // head lists grow together, so equal positions describe the same item.
          if (item == nullptr || !item->containsValue()) {
            rc = -2;
            break;
          }
          headValues.push_back(item->getValue(grc));
          headTexts.push_back(item->containsMappedValue() ? item->getMappedValue(grc)
                                                          : headValues.back());
        }
      }
      // Moves on after a broken rule too, so the next call reads the following rule instead of
      // failing on the same one again.
      ++rulePosition;
      if (rc < 0) exception(-2, QRX_MODELING, kMsgNoAssociationModel);
    }
  }
  trace(kTrRuleEnded, rc);
  return hasRecord;
}

short QRXDMModel::getNextItemsetInit() {
  trace(kTrItemsetInitStarted);
  short code = 0;
  // Only the position needs rewinding, as the item set listing uses no index.
  itemsetPosition = 0;
  if (!pmml.containsAssociationModel()) {
    exception(-2, QRX_MODELING, kMsgNoAssociationModel);
    code = -2;
  }
  trace(kTrItemsetInitEnded, code);
  return code;
}

int QRXDMModel::getNextItemset(short& rc, int32_t& itemsetId, std::vector<QRXString>& itemTexts,
                               std::vector<QRXString>& itemValues) {
  trace(kTrItemsetStarted);
  rc = 0;
  itemsetId = -1;
  itemTexts.clear();
  itemValues.clear();
  int hasRecord = 0;
  if (!pmml.containsAssociationModel()) {
    exception(-2, QRX_MODELING, kMsgNoAssociationModel);
  } else {
    short grc = 0;
    const qrxg::ElemList<QRXGItemset>& sets = pmml.getAssociationModel(grc).getItemsets();
    if (itemsetPosition < sets.size()) {
      hasRecord = 1;
      const QRXGItemset& set = sets[itemsetPosition];
      // The id is the position in the model's item set list, the same numbering getNextRule uses
      // for bodyId, so a rule can be matched to its body in the same document.
      itemsetId = static_cast<int32_t>(itemsetPosition);
      for (const QRXGItemRef& ref : set.getItemRefs()) {
        const QRXGItem* item = targetAs<QRXGItem>(ref.getPtrToTargetOfItemRef());
        // Items read before the failing one stay in the lists. If the second of three items has no
        // value, one entry is returned together with rc -2.
        if (item == nullptr || !item->containsValue()) {
          rc = -2;
          break;
        }
        itemValues.push_back(item->getValue(grc));
        // An item without a mapped value shows its plain value as text, which keeps both lists the
        // same length.
        itemTexts.push_back(item->containsMappedValue() ? item->getMappedValue(grc)
                                                        : itemValues.back());
      }
      // Counted for an incomplete item set as well, so one bad entry does not hold up the listing.
      ++itemsetPosition;
      if (rc < 0) exception(-2, QRX_MODELING, kMsgNoAssociationModel);
    }
  }
  trace(kTrItemsetEnded, rc);
  return hasRecord;
}

// --- clusters ------------------------------------------------------------------------------

short QRXDMModel::parseForClusters(const QRXDMemData& data) {
  trace(kTrClustersParseStarted);
  resetErrorState();
  const short code = selectiveParse(data, kClusterIds, countOf(kClusterIds), false);
  trace(kTrClustersParseEnded, code);
  return code;
}

short QRXDMModel::getNextClusterInit() {
  trace(kTrClusterInitStarted);
  short code = 0;
  // Calling this again lists the same clusters from the start without another parse.
  clusterPosition = 0;
  if (!pmml.containsClusteringModel()) {
    exception(-2, QRX_MODELING, kMsgNoClusteringModel);
    code = -2;
  }
  trace(kTrClusterInitEnded, code);
  return code;
}

int QRXDMModel::getNextCluster(short& rc, int32_t& clusterId, QRXString& name, int32_t& size,
                               double& quality) {
  trace(kTrClusterStarted);
  rc = 0;
  clusterId = -1;
  name = QRXString();
  size = -1;
  quality = -1.0;
  int hasRecord = 0;
  if (!pmml.containsClusteringModel()) {
    exception(-2, QRX_MODELING, kMsgNoClusteringModel);
  } else {
    short grc = 0;
    const qrxg::ElemList<QRXGCluster>& clusters = pmml.getClusteringModel(grc).getClusters();
    if (clusterPosition < clusters.size()) {
      hasRecord = 1;
      const QRXGCluster& cluster = clusters[clusterPosition];
      clusterId = static_cast<int32_t>(clusterPosition);
      // A name is mandatory. Without one the extensions are not read either, so size and quality
      // stay at -1 and the record comes back with rc -2.
      if (!cluster.containsName()) {
        rc = -2;
      } else {
        name = cluster.getName(grc);
        // Size and quality sit in an inner cluster of the extension named
        // "Cluster"; missing pieces leave their values.
        for (const QRXGExtension& extension : cluster.getExtensions()) {
          // Extensions without a name or with another name are passed over. The first one that
          // matches ends the search, even if it holds no inner cluster.
          if (!extension.containsName() || extension.getName(grc) != kClusterExtension) continue;
          if (extension.containsCluster()) {
            const QRXGCluster& inner = extension.getCluster(grc);
            if (inner.containsQuality()) quality = static_cast<double>(inner.getQuality(grc));
            // The partition is tested before its size is asked for; quality and size are
            // independent, so one can be set while the other stays at -1.
            if (inner.containsPartition() && inner.getPartition(grc).containsSize())
              size = static_cast<int32_t>(inner.getPartition(grc).getSize(grc));
          }
          break;
        }
      }
      ++clusterPosition;
      if (rc < 0) exception(-2, QRX_MODELING, kMsgNoClusteringModel);
    }
  }
  trace(kTrClusterEnded, rc);
  return hasRecord;
}

// --- gains chart -----------------------------------------------------------------------------

short QRXDMModel::parseForGainsChart(const QRXDMemData& data) {
  trace(kTrGainsChartParseStarted);
  resetErrorState();
  // With no ids no element is switched on, but the input still runs through the parser, so empty
  // or malformed data is reported as in the other parse calls.
  const short code = selectiveParse(data, nullptr, 0, false);
  trace(kTrGainsChartParseEnded, code);
  return code;
}

short QRXDMModel::getNextGainsChartInit() {
  trace(kTrGainsChartInitStarted);
  trace(kTrGainsChartInitEnded, 0);
  return 0;
}

// Returns 0 from the first call on, with both outputs at -1, so a caller looping over records
// stops immediately.
int QRXDMModel::getNextGainsChart(short& rc, int32_t& first, int32_t& second) {
  trace(kTrGainsChartStarted);
  rc = 0;
  first = -1;
  second = -1;
  trace(kTrGainsChartEnded, rc);
  return 0;
}
