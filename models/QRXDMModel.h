// QRXDMModel: the model reader behind the list-style table functions.
//
// It parses the UTF-16BE PMML of a stored model keeping only the elements
// that one list needs (selective parsing), then hands out one row per call:
// the model's input fields, the correlations between them, the number of
// transactions, the association rules, the item sets, the clusters and the
// nodes of a decision tree with their condition texts. Each list is a
// parseFor operation, for most lists an Init operation, and an iterator that
// returns 1 with a row and 0 at the end.
//
// A parse that fails (any code but 0) raises its message and leaves no
// document behind: its lists are empty and its Init operations fail, so a
// caller that goes on after the failure never reads a half-parsed model.
// Every parse forgets the positions and the chosen schema and matrix of the
// document before it.
//
// The tree node walk runs on a private copy of the tree, so that it
// survives a later parse. Its condition texts are built incrementally: every
// depth keeps the accumulated tests of the path down to it, so one row costs
// the tests of its own node and of the sibling just passed, not a walk over
// all earlier siblings and ancestors, and listing a tree is linear in its
// size (plus the size of the texts).
//
// Failures are raised on the reader's error object (QRXDMBase). What the
// iterators hand out are copies owned by the caller.
//
// Thread safety: one caller at a time (the object of one table-function
// cursor); it holds no lock.
#ifndef QRX_DM_MODEL_H
#define QRX_DM_MODEL_H

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QRXDMBase.h"
#include "QRXDMatrix.h"
#include "QRXDMemData.h"
#include "QRXNodeCondition.h"
#include "QRXString.h"
#include "qrxexport.h"
#include "qrxgPMML.h"

class QRX_EXPORT QRXDMModel : public QRXDMBase {
 public:
  // rc: the base's start-up status, then the error object's init.
  QRXDMModel(short& rc, QRXCallType callType, const QRXString& callName, const QRXLocale& locale,
             const QRXString& codePage);
  ~QRXDMModel() override;

  // --- parsing: each returns the parser's code (0, 1, -1 or -2) -------------------
  // The field and correlation parses run only while no schema (resp. no
  // matrix) was found; otherwise they restart their list.
  short parseForScoringFields(const QRXDMemData& pmml);
  short parseForCorrelations(const QRXDMemData& pmml);
  short parseForNumTransacts(const QRXDMemData& pmml);
  short parseForRules(const QRXDMemData& pmml);
  short parseForItemsets(const QRXDMemData& pmml);
  short parseForClusters(const QRXDMemData& pmml);
  short parseForNodeInfo(const QRXDMemData& pmml);
  short parseForGainsChart(const QRXDMemData& pmml);

  // --- lists ------------------------------------------------------------------------
  // Active mining fields of the chosen schema. continuous: 1 for a
  // continuous data field; importance -1.0 when the field gives none.
  int getNextScoringField(QRXString& name, QRXString& displayName, short& continuous,
                          double& importance);
  // The lower triangle with the diagonal, row by row. A pair whose field
  // has no entry in the matrix gives kCorrelationNotAvailable (-99.0).
  int getNextCorrelation(QRXString& firstField, QRXString& secondField, double& coefficient);
  // 0 with the count; 1 (warning 1192) with -1 without the attribute; -2
  // (1185) without an association model.
  short getNumTransacts(int32_t& count);

  // Requires: the matching parseFor operation. 0, or -2 (1185 / 1187)
  // without the model.
  short getNextRuleInit();
  short getNextItemsetInit();
  short getNextClusterInit();
  int getNextRule(short& rc, int32_t& ruleId, int32_t& bodyId, std::vector<QRXString>& headTexts,
                  std::vector<QRXString>& headValues, std::vector<QRXString>& bodyTexts,
                  double& support, double& confidence, double& lift);
  int getNextItemset(short& rc, int32_t& itemsetId, std::vector<QRXString>& itemTexts,
                     std::vector<QRXString>& itemValues);
  int getNextCluster(short& rc, int32_t& clusterId, QRXString& name, int32_t& size,
                     double& quality);

  // Tree nodes in pre-order. After a row with rc -2 the walk
  // stays on that node.
  short getNextNodeInfoInit();
  int getNextNodeInfo(short& rc, QRXString& nodeId, QRXString& score, double& confidence,
                      int32_t& recordCount, int32_t& level, QRXString& condition);

  // Never a row.
  short getNextGainsChartInit();
  int getNextGainsChart(short& rc, int32_t& first, int32_t& second);

 protected:
  // Parses into pmml as UTF-16BE after forgetting the document before.
  short parse(const QRXDMemData& pmml);

 private:
  // The accumulated tests of one path: per field name
  // one accumulator, in order of first appearance; whether a test made the
  // path unreachable; the message of the first test that could not be used.
  struct PathConditions {
    std::vector<QRXNodeCondSimplePredicate> simple;
    std::vector<QRXNodeCondSimpleSetPredicate> sets;
    bool unreachable = false;
    int32_t failure = 0;
    std::string failedNode;  // the id of the node whose predicate failed
    QRXString failedField;
    // Adds the predicate of the node of that id, negated for an earlier
    // sibling.
    void add(const qrxgPMML::QRXGNode& node, const std::string& id, bool negated);
    // Reports the failure on reader.
    void report(const QRXDMModel& reader) const;
    // The condition text (step 7); rc -2 when an accumulator cannot write.
    QRXString text(short& rc);
  };
  // One depth of the walk: the sibling list, the position in it, and the
  // tests a record has passed to arrive at that position (everything above
  // and the negated earlier siblings, not the sibling's own predicate).
  struct NodeLevel {
    const qrxg::ElemList<qrxgPMML::QRXGNode>* siblings;
    uint32_t position;
    PathConditions passed;
  };

  short selectiveParse(const QRXDMemData& pmml, const uint32_t* ids, size_t count, bool tracking);
  void forgetDocument();
  void chooseSchema(bool forCorrelations);
  void findCorrelations();
  // Moves the walk past the current node and its subtree.
  void advancePastNode();
  // The id of the node at the walk's positions ("1", "1.2", ...).
  std::string pathId() const;

  qrxgPMML::QRXGPMML pmml;
  const qrxgPMML::QRXGMiningSchema* miningSchema = nullptr;
  const qrxg::ElemList<qrxgPMML::QRXGExtension>* modelExtensions = nullptr;
  uint32_t fieldCount = 0;
  uint32_t fieldPosition = 0;
  QRXString rowFieldName;
  uint32_t columnPosition = 0;
  const QRXDMatrix<double>* correlationMatrix = nullptr;
  // Per mining field its position in the X-Correlations field list, or -1.
  std::vector<int32_t> correlationIndex;
  // Per mining field of the chosen schema: display name and continuous flag.
  std::vector<QRXString> displayNames;
  std::vector<short> continuousFlags;
  // Child positions of the lists; valid after their Init operation.
  uint32_t rulePosition = 0;
  uint32_t itemsetPosition = 0;
  uint32_t clusterPosition = 0;
  // Item set to its position among the model's item sets (body ids).
  std::unordered_map<const qrxgPMML::QRXGItemset*, int32_t> itemsetIndex;
  // The private copy of the tree (one root in a list) and the walk.
  std::unique_ptr<qrxg::ElemList<qrxgPMML::QRXGNode>> nodeList;
  std::vector<NodeLevel> levels;
};

#endif
