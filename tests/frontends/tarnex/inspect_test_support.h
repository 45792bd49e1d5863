// Models and call helpers of the model inspection tests: small PMML texts of
// a tree, a clustering, a regression and an association model, the call of a
// model's fact in either form, and a table function run through its call
// types as a database runs it.
#ifndef QRX_INSPECT_TEST_SUPPORT_H
#define QRX_INSPECT_TEST_SUPPORT_H

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QRXLocatorRegistry.h"
#include "QRXUdfCall.h"
#include "test_entry_support.h"

namespace inspect {

inline const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\">";

// A root with two leaves, the confusion matrix 8 2 / 1 9, cost rate 0.5.
inline std::string treePmml(const std::string& name = "risk", const std::string& leftScore = "yes") {
  return std::string(kHead) +
         "<DataDictionary><DataField name=\"age\" displayName=\"Age\" optype=\"continuous\"/>"
         "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"yes\"/>"
         "<Value value=\"no\"/></DataField></DataDictionary>"
         "<TreeModel modelName=\"" + name + "\" functionName=\"classification\" x-costRate=\"0.5\">"
         "<MiningSchema><MiningField name=\"age\" x-importance=\"0.75\"/>"
         "<MiningField name=\"risk\" usageType=\"predicted\"/></MiningSchema>"
         "<Extension><X-ConfusionMatrix><Array type=\"int\" n=\"2\">8 2 1 9</Array>"
         "</X-ConfusionMatrix></Extension>"
         "<Node score=\"no\" recordCount=\"20\"><True/>"
         "<ScoreDistribution value=\"yes\" recordCount=\"5\"/>"
         "<ScoreDistribution value=\"no\" recordCount=\"15\"/>"
         "<Node score=\"" + leftScore + "\" recordCount=\"5\">"
         "<SimplePredicate field=\"age\" operator=\"lessThan\" value=\"30\"/>"
         "<ScoreDistribution value=\"yes\" recordCount=\"4\"/></Node>"
         "<Node score=\"no\" recordCount=\"15\">"
         "<SimplePredicate field=\"age\" operator=\"greaterOrEqual\" value=\"30\"/>"
         "<ScoreDistribution value=\"no\" recordCount=\"12\"/></Node>"
         "</Node></TreeModel></PMML>";
}

// Four clusters over three fields, with the correlations of the fields.
inline std::string clusteringPmml() {
  return std::string(kHead) +
         "<DataDictionary><DataField name=\"a\" displayName=\"A\" optype=\"continuous\"/>"
         "<DataField name=\"b\" optype=\"continuous\"/>"
         "<DataField name=\"c\" optype=\"categorical\"/></DataDictionary>"
         "<ClusteringModel modelName=\"segments\" modelClass=\"distributionBased\" "
         "numberOfClusters=\"4\" functionName=\"clustering\">"
         "<Extension name=\"X-Correlations\"><X-Correlations><Array type=\"string\">a b c</Array>"
         "<Matrix kind=\"symmetric\" nbRows=\"3\" nbCols=\"3\">"
         "<Array type=\"real\">1</Array><Array type=\"real\">0.5 1</Array>"
         "<Array type=\"real\">-99 0.25 1</Array></Matrix></X-Correlations></Extension>"
         "<MiningSchema><MiningField name=\"a\"/><MiningField name=\"b\"/>"
         "<MiningField name=\"c\"/></MiningSchema>"
         "<ComparisonMeasure kind=\"distance\"><squaredEuclidean/></ComparisonMeasure>"
         "<Cluster name=\"c0\"><Extension name=\"Cluster\"><Cluster x-quality=\"0.5\">"
         "<Partition name=\"p0\" size=\"40\"/></Cluster></Extension></Cluster>"
         "<Cluster name=\"c1\"/><Cluster name=\"c2\"/><Cluster name=\"c3\"/>"
         "</ClusteringModel></PMML>";
}

// bread, milk => butter, eggs (support 0.2, confidence 0.8, consequent
// support 0.4), and a rule without confidence; a build task.
inline std::string associationPmml(const std::string& transactions = " numberOfTransactions=\"50\"") {
  return std::string(kHead) + "<MiningBuildTask>basket task</MiningBuildTask>"
         "<DataDictionary><DataField name=\"item\" optype=\"categorical\"/></DataDictionary>"
         "<AssociationModel modelName=\"basket\" functionName=\"associationRules\" "
         "minimumSupport=\"0.1\" minimumConfidence=\"0.1\" numberOfItems=\"4\" "
         "numberOfItemsets=\"3\" numberOfRules=\"2\"" + transactions + ">"
         "<MiningSchema><MiningField name=\"item\"/></MiningSchema>"
         "<Item id=\"1\" value=\"bread\"/><Item id=\"2\" value=\"milk\"/>"
         "<Item id=\"3\" value=\"butter\"/><Item id=\"4\" value=\"eggs\" mappedValue=\"Eggs\"/>"
         "<Itemset id=\"s1\" support=\"0.3\"><ItemRef itemRef=\"1\"/><ItemRef itemRef=\"2\"/>"
         "</Itemset>"
         "<Itemset id=\"s2\" support=\"0.4\"><ItemRef itemRef=\"3\"/><ItemRef itemRef=\"4\"/>"
         "</Itemset>"
         "<Itemset id=\"s3\" support=\"0.5\"><ItemRef itemRef=\"1\"/></Itemset>"
         "<AssociationRule support=\"0.2\" confidence=\"0.8\" antecedent=\"s1\" consequent=\"s2\"/>"
         "<AssociationRule support=\"0.1\" antecedent=\"s3\" consequent=\"s2\"/>"
         "</AssociationModel></PMML>";
}

// The input model of a call in the form of its entry's row: a value, or a
// locator registered for the life of the object. null: a NULL model.
class ModelInput {
 public:
  ModelInput(QRXUdfCall& call, const std::string* model) {
    if (model == nullptr) {
      call.setNull(0);
    } else if (call.entry().inputs[0].type == QRXSqlType::BLOB_LOCATOR) {
      locator = qrxlocators::registerObject(SQLUDF_LOCATOR_BLOB, model->data(), model->size());
      call.setLocator(0, locator);
    } else {
      call.setText(0, model->data(), model->size());
    }
  }
  ~ModelInput() {
    if (locator != 0) qrxlocators::release(locator);
  }
  ModelInput(const ModelInput&) = delete;
  ModelInput& operator=(const ModelInput&) = delete;

 private:
  sqludf_locator locator = 0;
};

// One column as text ("NULL" for a NULL), reals with three decimals.
inline std::string column(const QRXUdfCall& call, int32_t r) {
  if (call.isNull(r)) return "NULL";
  switch (call.entry().results[r].type) {
    case QRXSqlType::VARCHAR:
    case QRXSqlType::CLOB: return call.text(r);
    case QRXSqlType::REAL:
    case QRXSqlType::DOUBLE: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.3f", call.real(r));
      return buf;
    }
    default: return std::to_string(call.integer(r));
  }
}

using Rows = std::vector<std::vector<std::string>>;

// The table function's statement: first call (when declared), then for each
// model an open, fetches up to "02000", a close; the final call.
class TableRun {
 public:
  explicit TableRun(const char* symbol) : call(dallEntry(symbol)) {}
  ~TableRun() { finish(); }

  void first() {
    if (call.entry().finalCall) call.call(SQLUDF_TF_FIRST);
  }
  // The rows of one scan; error holds the SQLSTATE and message of a failure.
  Rows scan(const std::string* model) {
    if (!started) {
      started = true;
      first();
    }
    Rows rows;
    error.clear();
    ModelInput input(call, model);
    call.call(SQLUDF_TF_OPEN);
    if (failed()) return rows;
    for (int guard = 0; guard < 10000; ++guard) {
      call.call(SQLUDF_TF_FETCH);
      if (call.sqlStateClass() == QRXSqlStateClass::NO_DATA) break;
      if (failed()) break;
      std::vector<std::string> row;
      for (int32_t r = 0; r < call.entry().resultCount; ++r) row.push_back(column(call, r));
      rows.push_back(row);
    }
    call.call(SQLUDF_TF_CLOSE);
    return rows;
  }
  void finish() {
    if (started && call.entry().finalCall) call.call(SQLUDF_TF_FINAL);
    started = false;
  }

  QRXUdfCall call;
  std::string error;

 private:
  bool failed() {
    if (call.sqlStateClass() != QRXSqlStateClass::ERROR) return false;
    error = std::string(call.sqlState()) + " " + call.message();
    return true;
  }
  bool started = false;
};

}  // namespace inspect

#endif
