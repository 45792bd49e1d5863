// The tree node listing of the model reader: a pre-order walk
// over a private copy of the tree, one row per node with its path id,
// score, confidence, record count, depth and condition text.
//
// A record reaches a node when it passes the node's predicate, the
// predicates of its ancestors, and fails the predicates of every earlier
// sibling of the node and of its ancestors. Each depth of the walk keeps
// those tests for the sibling it stands on (NodeLevel::passed); moving to
// the next sibling adds the negation of the one left, entering a node's
// children starts from the node's own tests. A row copies the tests of its
// depth and adds its own predicate. The order in which the tests arrive,
// and so the order of the fields and the first test that cannot be used,
// is that of a walk over the whole path for every row.
#include <string>
#include <utility>

#include "QRXDMModel.h"
#include "QRXDMModelTexts.h"
#include "QRXModelTrace.h"

using namespace qrxgPMML;
using namespace qrxm;

namespace {

// The complement of a simple predicate operator: equal/notEqual,
// lessThan/greaterOrEqual, lessOrEqual/greaterThan, isMissing/isNotMissing.
const uint32_t kComplement[] = {1, 0, 5, 4, 3, 2, 7, 6};

// The elements the listing reads: PMML, TreeModel, Node, ScoreDistribution,
// True, False, SimplePredicate, SimpleSetPredicate, CompoundPredicate, Array.
const uint32_t kNodeInfoIds[] = {115, 76, 75, 74, 71, 72, 69, 70, 73, 1};

template <class Accumulator>
Accumulator& accumulatorOf(std::vector<Accumulator>& list, const QRXString& field) {
  for (Accumulator& a : list)
    if (a.getName() == field) return a;
  list.emplace_back(field);
  return list.back();
}

void trace(const char* text) { qrxmTrace(QRXTRC_ALL, text); }

void trace(const char* text, long value) {
  if (qrxmTraceOn(QRXTRC_ALL)) qrxmTrace(QRXTRC_ALL, std::string(text) + std::to_string(value));
}

}  // namespace

void QRXDMModel::PathConditions::add(const QRXGNode& node, const std::string& id, bool negated) {
  // After the first test that cannot be used nothing more is looked at.
  if (failure != 0) return;
  short rc = 0;
  // A test of the node that cannot be described: the node and its field.
  auto notDescribed = [&](const QRXString& field) {
    failure = kMsgNodeNotDescribed;
    failedNode = id;
    failedField = field;
  };
  if (node.containsSimplePredicate()) {
    const QRXGSimplePredicate& p = node.getSimplePredicate(rc);
    const QRXString field = p.containsField() ? p.getField(rc) : QRXString();
    if (!p.containsField() || !p.containsOperator() || !p.containsValue()) {
      notDescribed(field);
      return;
    }
    uint32_t op = p.getOperator(rc);
    if (op > 7) {
      notDescribed(field);
      return;
    }
    if (negated) op = kComplement[op];
    QRXNodeCondSimplePredicate& a = accumulatorOf(simple, field);
    if (a.addPredicate(QRXGSimplePredicate::OperatorValue(op), p.getValue(rc)) < 0) notDescribed(field);
  } else if (node.containsSimpleSetPredicate()) {
    const QRXGSimpleSetPredicate& p = node.getSimpleSetPredicate(rc);
    const QRXString field = p.containsField() ? p.getField(rc) : QRXString();
    if (!p.containsField() || !p.containsBooleanOperator() || !p.containsArray()) {
      notDescribed(field);
      return;
    }
    uint32_t op = p.getBooleanOperator(rc);
    if (op > 1) {
      notDescribed(field);
      return;
    }
    if (negated) op = 1 - op;
    const QRXArray<QRXString> values = p.getArray(rc).getElems();
    QRXNodeCondSimpleSetPredicate& a = accumulatorOf(sets, field);
    if (a.addPredicate(QRXGSimpleSetPredicate::BooleanOperatorValue(op), &values) < 0) notDescribed(field);
  } else if (node.containsTrue()) {
    // A record never fails True: whatever follows a True sibling is never reached.
    if (negated) unreachable = true;
  } else if (node.containsFalse()) {
    if (!negated) unreachable = true;
  } else if (node.containsCompoundPredicate()) {
    failure = kMsgCompoundPredicate;
  } else {
    failure = kMsgNodeWithoutPredicate;
    failedNode = id;
  }
}

void QRXDMModel::PathConditions::report(const QRXDMModel& reader) const {
  if (failure == kMsgNodeNotDescribed) {
    reader.exception(-2, QRX_MODELING, failure, failedNode.c_str(), failedField.c_str());
  } else if (failure == kMsgNodeWithoutPredicate) {
    reader.exception(-2, QRX_MODELING, failure, failedNode.c_str());
  } else {
    reader.exception(-2, QRX_MODELING, failure);
  }
}

QRXString QRXDMModel::PathConditions::text(short& rc) {
  rc = 0;
  if (unreachable) return QRXString(kFalse);
  std::string condition;
  short arc = 0;
  for (QRXNodeCondSimplePredicate& a : simple) {
    if (!condition.empty()) condition += kAnd;
    const QRXString t = a.getCondition(arc);
    if (arc < 0) {
      rc = -2;
      return QRXString();
    }
    if (t == kFalse) {
      condition = kFalse;
      break;
    }
    condition.append(t.c_str(), t.length());
  }
  for (QRXNodeCondSimpleSetPredicate& a : sets) {
    if (!condition.empty()) condition += kAnd;
    const QRXString t = a.getCondition(arc);
    if (arc < 0) {
      rc = -2;
      return QRXString();
    }
    if (t == kFalse) return QRXString(kFalse);
    condition.append(t.c_str(), t.length());
  }
  if (condition.empty()) condition = kTrue;
  return QRXString(condition.data(), static_cast<uint32_t>(condition.size()));
}

short QRXDMModel::parseForNodeInfo(const QRXDMemData& data) {
  trace(kTrNodeInfoParseStarted);
  resetErrorState();
  const short code =
      selectiveParse(data, kNodeInfoIds, sizeof kNodeInfoIds / sizeof kNodeInfoIds[0], false);
  trace(kTrNodeInfoParseEnded, code);
  return code;
}

short QRXDMModel::getNextNodeInfoInit() {
  trace(kTrNodeInfoInitStarted);
  levels.clear();
  nodeList.reset();
  short rc = 0;
  const QRXGTreeModel& tree = pmml.getTreeModel(rc);
  const QRXGNode& root = tree.getNode(rc);
  if (rc >= 0) {
    nodeList.reset(new qrxg::ElemList<QRXGNode>());
    nodeList->add(std::unique_ptr<QRXGNode>(new QRXGNode(root)));
    levels.push_back(NodeLevel{nodeList.get(), 0, PathConditions()});
  } else {
    exception(-2, QRX_MODELING, kMsgNodePredicate);
  }
  trace(kTrNodeInfoInitEnded, rc);
  return rc;
}

std::string QRXDMModel::pathId() const {
  std::string id;
  for (size_t d = 0; d < levels.size(); ++d) {
    if (d != 0) id += '.';
    id += std::to_string(levels[d].position + 1);
  }
  return id;
}

void QRXDMModel::advancePastNode() {
  while (!levels.empty()) {
    NodeLevel& level = levels.back();
    if (level.position + 1 < level.siblings->size()) {
      // The next sibling is reached only by records that fail the one left.
      level.passed.add((*level.siblings)[level.position], pathId(), true);
      ++level.position;
      return;
    }
    levels.pop_back();
  }
}

int QRXDMModel::getNextNodeInfo(short& rc, QRXString& nodeId, QRXString& score, double& confidence,
                                int32_t& recordCount, int32_t& level, QRXString& condition) {
  trace(kTrNodeInfoStarted);
  rc = 0;
  score = QRXString();
  condition = QRXString();
  confidence = -1.0;
  recordCount = -1;
  level = -1;
  if (levels.empty()) {
    trace(kTrNodeInfoEnded, rc);
    return 0;
  }
  const NodeLevel& here = levels.back();
  const QRXGNode& node = (*here.siblings)[here.position];

  level = static_cast<int32_t>(levels.size());
  const std::string id = pathId();
  nodeId = QRXString(id.c_str(), static_cast<uint32_t>(id.size()));

  short grc = 0;
  // A count written as a fraction: the node cannot be listed.
  const char* badCount = nullptr;
  if (node.getFlags().getErrorCode() == QRXXMLFlagMgr::attributeValueViolated) badCount = kAttrRecordCount;
  for (const QRXGScoreDistribution& d : node.getScoreDistributions()) {
    if (badCount == nullptr && d.getFlags().getErrorCode() == QRXXMLFlagMgr::attributeValueViolated)
      badCount = d.containsRecordCount() ? kAttrXRecordCount : kAttrRecordCount;
  }
  if (badCount != nullptr) {
    rc = -2;
    exception(-2, QRX_MODELING, kMsgNodeCount, id.c_str(), badCount);
    trace(kTrNodeInfoEnded, rc);
    return 1;
  }
  if (node.containsScore()) score = node.getScore(grc);
  if (node.containsRecordCount()) recordCount = static_cast<int32_t>(node.getRecordCount(grc));
  if (recordCount > 0) {
    for (const QRXGScoreDistribution& d : node.getScoreDistributions()) {
      if (!d.containsValue() || d.getValue(grc) != score) continue;
      if (d.containsX_recordCount())
        confidence = static_cast<double>(d.getX_recordCount(grc)) / recordCount;
      else if (d.containsRecordCount())
        confidence = static_cast<double>(d.getRecordCount(grc)) / recordCount;
      break;
    }
  }

  PathConditions row(here.passed);
  row.add(node, id, false);
  if (row.failure != 0) {
    rc = -2;
    row.report(*this);
    trace(kTrNodeInfoEnded, rc);
    return 1;
  }
  const bool inner = node.containsNode();
  short textRc = 0;
  if (inner) {
    // The node's tests stay whole for its children: the text is written
    // from a copy, since writing sorts and tightens the accumulators.
    PathConditions forText(row);
    condition = forText.text(textRc);
  } else {
    condition = row.text(textRc);
  }
  if (textRc < 0) {
    rc = -2;
    condition = QRXString();
    exception(-2, QRX_MODELING, kMsgNodePredicate);
    trace(kTrNodeInfoEnded, rc);
    return 1;
  }

  if (inner)
    levels.push_back(NodeLevel{&node.getNodes(), 0, std::move(row)});
  else
    advancePastNode();
  trace(kTrNodeInfoEnded, rc);
  return 1;
}
