// The models and rows of the table benchmarks of both SQL hosts: customers
// of four inputs (a, b, d numbers in [0, 100), c one of "r", "g", "b", "y"),
// trees of a given depth over them (splitting on a, b, c, d in turn; on d
// where c has one category left) and a linear regression.
#ifndef QRX_BENCH_MODELS_H
#define QRX_BENCH_MODELS_H

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "QRXResultTexts.h"

namespace qrxbench {

// The record text of a customers row c, built in SQL (the same text in both
// hosts).
constexpr const char* kRecordSql =
    "'<row><column name=\"a\">' || c.a || '</column><column name=\"b\">' || c.b || "
    "'</column><column name=\"c\">' || c.c || '</column><column name=\"d\">' || c.d || "
    "'</column></row>'";

constexpr const char* kCategories[] = {"r", "g", "b", "y"};

struct Range {
  double lo[4] = {0, 0, 0, 0};
  double hi[4] = {100, 100, 100, 100};
  int catLo = 0;
  int catHi = 4;  // categories [catLo, catHi)
};

inline std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

inline std::string distribution(int no, int yes) {
  return "<ScoreDistribution value=\"no\" recordCount=\"" + std::to_string(no) +
         "\"/><ScoreDistribution value=\"yes\" recordCount=\"" + std::to_string(yes) + "\"/>";
}

// A node and its subtree, splitting on a, b, c, d in turn (on d where c has
// one category left); its no/yes counts come back through the arguments.
inline void node(std::string& out, int depth, int maxDepth, const Range& r, const std::string& predicate,
          int& leaf, int& no, int& yes) {
  if (depth == maxDepth) {
    no = (leaf * 37) % 50 + 1;
    yes = (leaf * 11) % 40 + 1;
    ++leaf;
    out += "<Node score=\"" + std::string(yes > no ? "yes" : "no") + "\">" + predicate +
           distribution(no, yes) + "</Node>";
    return;
  }
  int f = depth % 4;
  if (f == 2 && r.catHi - r.catLo < 2) f = 3;
  Range left = r;
  Range right = r;
  std::string test;
  if (f == 2) {
    const int mid = (r.catLo + r.catHi) / 2;
    left.catHi = mid;
    right.catLo = mid;
    test = "<CompoundPredicate booleanOperator=\"or\">";
    for (int k = r.catLo; k < mid; ++k)
      test += std::string("<SimplePredicate field=\"c\" operator=\"equal\" value=\"") +
              kCategories[k] + "\"/>";
    test += "</CompoundPredicate>";
  } else {
    const double t = (r.lo[f] + r.hi[f]) / 2;
    left.hi[f] = t;
    right.lo[f] = t;
    test = std::string("<SimplePredicate field=\"") + "abcd"[f] +
           "\" operator=\"lessThan\" value=\"" + number(t) + "\"/>";
  }
  std::string children;
  int n1 = 0, y1 = 0, n2 = 0, y2 = 0;
  node(children, depth + 1, maxDepth, left, test, leaf, n1, y1);
  node(children, depth + 1, maxDepth, right, "<True/>", leaf, n2, y2);
  no = n1 + n2;
  yes = y1 + y2;
  out += "<Node score=\"" + std::string(yes > no ? "yes" : "no") + "\">" + predicate +
         distribution(no, yes) + children + "</Node>";
}

constexpr const char* kDictionary =
    "<DataDictionary numberOfFields=\"5\">"
    "<DataField name=\"a\" optype=\"continuous\"/><DataField name=\"b\" optype=\"continuous\"/>"
    "<DataField name=\"c\" optype=\"categorical\"><Value value=\"r\"/><Value value=\"g\"/>"
    "<Value value=\"b\"/><Value value=\"y\"/></DataField>"
    "<DataField name=\"d\" optype=\"continuous\"/>";

// otherProducer: the same tree with a Header of another producer.
inline std::string treePmml(int depth, bool otherProducer = false) {
  std::string nodes;
  int leaf = 0, no = 0, yes = 0;
  node(nodes, 0, depth, Range(), "<True/>", leaf, no, yes);
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.0\">"
                     "<Header copyright=\"") +
         (otherProducer ? "Another producer" : QRX_PMML_COPYRIGHT) + "\"/>" + kDictionary +
         "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"no\"/>"
         "<Value value=\"yes\"/></DataField></DataDictionary>"
         "<TreeModel modelName=\"tree" + std::to_string(depth) +
         "\" functionName=\"classification\"><MiningSchema>"
         "<MiningField name=\"a\"/><MiningField name=\"b\"/><MiningField name=\"c\"/>"
         "<MiningField name=\"d\"/><MiningField name=\"risk\" usageType=\"predicted\"/>"
         "</MiningSchema>" + nodes + "</TreeModel></PMML>";
}

// A linear regression of n continuous fields, one NumericPredictor each.
inline std::string wideRegressionPmml(int n) {
  std::string fields, schema, predictors;
  for (int i = 0; i < n; ++i) {
    const std::string name = "predictor_" + std::to_string(i);
    fields += "<DataField name=\"" + name + "\" optype=\"continuous\"/>\n";
    schema += "<MiningField name=\"" + name + "\"/>\n";
    predictors += "<NumericPredictor name=\"" + name + "\" exponent=\"1\" coefficient=\"" +
                  std::to_string(0.001 * (i % 997) - 0.4) + "\"/>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PMML version=\"2.1\">\n"
         "<Header copyright=\"bench\"/>\n<DataDictionary numberOfFields=\"" +
         std::to_string(n + 1) + "\">\n" + fields +
         "<DataField name=\"y\" optype=\"continuous\"/>\n</DataDictionary>\n"
         "<RegressionModel modelName=\"wide\" functionName=\"regression\" "
         "modelType=\"linearRegression\" targetFieldName=\"y\">\n<MiningSchema>\n" +
         schema + "<MiningField name=\"y\" usageType=\"predicted\"/>\n</MiningSchema>\n"
         "<RegressionTable intercept=\"1.5\">\n" + predictors +
         "</RegressionTable>\n</RegressionModel>\n</PMML>\n";
}

// A center-based clustering of n continuous fields, each normalized by a
// DerivedField of its own, with three clusters.
inline std::string wideClusteringPmml(int n) {
  std::string fields, schema, derived, clustering, centers[3];
  for (int i = 0; i < n; ++i) {
    const std::string name = "x" + std::to_string(i);
    fields += "<DataField name=\"" + name + "\" optype=\"continuous\"/>\n";
    schema += "<MiningField name=\"" + name + "\"/>\n";
    derived += "<DerivedField name=\"n" + name + "\"><NormContinuous field=\"" + name +
               "\"><LinearNorm orig=\"0\" norm=\"0\"/><LinearNorm orig=\"100\" norm=\"1\"/>"
               "</NormContinuous></DerivedField>\n";
    clustering += "<ClusteringField field=\"n" + name + "\"/>\n";
    for (int c = 0; c < 3; ++c) centers[c] += (i > 0 ? " " : "") + std::to_string(0.1 * (c + 1) + 0.001 * (i % 97));
  }
  std::string clusters;
  for (int c = 0; c < 3; ++c)
    clusters += "<Cluster name=\"c" + std::to_string(c) + "\"><Array n=\"" + std::to_string(n) +
                "\" type=\"real\">" + centers[c] + "</Array></Cluster>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PMML version=\"2.1\"><Header copyright=\"bench\"/>\n"
         "<DataDictionary numberOfFields=\"" + std::to_string(n) + "\">\n" + fields + "</DataDictionary>\n"
         "<ClusteringModel modelName=\"wide\" functionName=\"clustering\" modelClass=\"centerBased\" "
         "numberOfClusters=\"3\">\n<MiningSchema>\n" + schema + "</MiningSchema>\n"
         "<ComparisonMeasure kind=\"distance\"><squaredEuclidean/></ComparisonMeasure>\n" + clustering +
         "<CenterFields>\n" + derived + "</CenterFields>\n" + clusters + "</ClusteringModel></PMML>\n";
}

// A classification tree of n nodes (a balanced binary tree) over n
// continuous fields, each node's predicate on a field of its own.
inline std::string wideTreePmml(int n) {
  std::string fields, schema;
  for (int i = 0; i < n; ++i) {
    const std::string name = "t" + std::to_string(i);
    fields += "<DataField name=\"" + name + "\" optype=\"continuous\"/>\n";
    schema += "<MiningField name=\"" + name + "\"/>\n";
  }
  // Node k (from 1) has the children 2k and 2k + 1.
  std::string nodes;
  std::vector<std::pair<int, bool>> stack{{1, false}};
  while (!stack.empty()) {
    const int k = stack.back().first;
    const bool closing = stack.back().second;
    stack.pop_back();
    if (closing) {
      nodes += "</Node>\n";
      continue;
    }
    const std::string score = k % 2 != 0 ? "yes" : "no";
    nodes += "<Node score=\"" + score + "\" recordCount=\"10\">";
    nodes += k == 1 ? std::string("<True/>")
                    : "<SimplePredicate field=\"t" + std::to_string((k - 1) % n) + "\" operator=\"" +
                          (k % 2 == 0 ? "lessThan" : "greaterOrEqual") + "\" value=\"" +
                          std::to_string(k / 2 % 100) + "\"/>";
    nodes += "<ScoreDistribution value=\"no\" recordCount=\"4\"/><ScoreDistribution value=\"yes\" "
             "recordCount=\"6\"/>\n";
    stack.push_back({k, true});
    if (2 * k + 1 <= n) stack.push_back({2 * k + 1, false});
    if (2 * k <= n) stack.push_back({2 * k, false});
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PMML version=\"2.1\"><Header copyright=\"bench\"/>\n"
         "<DataDictionary numberOfFields=\"" + std::to_string(n + 1) + "\">\n" + fields +
         "<DataField name=\"risk\" optype=\"categorical\"><Value value=\"no\"/><Value value=\"yes\"/>"
         "</DataField>\n</DataDictionary>\n<TreeModel modelName=\"wide\" functionName=\"classification\">\n"
         "<MiningSchema>\n" + schema + "<MiningField name=\"risk\" usageType=\"predicted\"/></MiningSchema>\n" +
         nodes + "</TreeModel></PMML>\n";
}

// Association rules over n items: each item alone and with the next one as
// itemsets, and a rule between the two of each pair.
inline std::string wideAssociationPmml(int n) {
  std::string items, itemsets, rules;
  for (int i = 0; i < n; ++i) {
    items += "<Item id=\"" + std::to_string(i) + "\" value=\"item" + std::to_string(i) + "\"/>\n";
    itemsets += "<Itemset id=\"" + std::to_string(i) + "\" support=\"0.3\" numberOfItems=\"1\">"
                "<ItemRef itemRef=\"" + std::to_string(i) + "\"/></Itemset>\n";
  }
  for (int i = 0; i + 1 < n; ++i) {
    itemsets += "<Itemset id=\"" + std::to_string(n + i) + "\" support=\"0.1\" numberOfItems=\"2\">"
                "<ItemRef itemRef=\"" + std::to_string(i) + "\"/><ItemRef itemRef=\"" + std::to_string(i + 1) +
                "\"/></Itemset>\n";
    rules += "<AssociationRule antecedent=\"" + std::to_string(i) + "\" consequent=\"" + std::to_string(i + 1) +
             "\" support=\"0.1\" confidence=\"0.33\"/>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PMML version=\"2.1\"><Header copyright=\"bench\"/>\n"
         "<DataDictionary numberOfFields=\"2\"><DataField name=\"item\" optype=\"categorical\"/>"
         "<DataField name=\"tid\" optype=\"categorical\"/></DataDictionary>\n"
         "<AssociationModel modelName=\"wide\" functionName=\"associationRules\" numberOfTransactions=\"1000\" "
         "minimumSupport=\"0.01\" minimumConfidence=\"0.1\" numberOfItems=\"" + std::to_string(n) +
         "\" numberOfItemsets=\"" + std::to_string(2 * n - 1) + "\" numberOfRules=\"" + std::to_string(n - 1) +
         "\">\n<MiningSchema><MiningField name=\"item\"/><MiningField name=\"tid\"/></MiningSchema>\n" +
         items + itemsets + rules + "</AssociationModel></PMML>\n";
}

inline std::string regressionPmml() {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><PMML version=\"2.1\">"
                     "<Header copyright=\"bench\"/>") +
         kDictionary +
         "<DataField name=\"y\" optype=\"continuous\"/></DataDictionary>"
         "<RegressionModel modelName=\"reg\" functionName=\"regression\" "
         "modelType=\"linearRegression\" targetFieldName=\"y\"><MiningSchema>"
         "<MiningField name=\"a\"/><MiningField name=\"b\"/><MiningField name=\"c\"/>"
         "<MiningField name=\"d\"/><MiningField name=\"y\" usageType=\"predicted\"/>"
         "</MiningSchema><RegressionTable intercept=\"1.5\">"
         "<NumericPredictor name=\"a\" exponent=\"1\" coefficient=\"2\"/>"
         "<NumericPredictor name=\"b\" exponent=\"1\" coefficient=\"-0.5\"/>"
         "<NumericPredictor name=\"d\" exponent=\"2\" coefficient=\"0.01\"/>"
         "<CategoricalPredictor name=\"c\" value=\"g\" coefficient=\"3\"/>"
         "</RegressionTable></RegressionModel></PMML>";
}

// The SELECT list of the rows of the customers table, n rows from 1 (the
// same values in both hosts; i is the row number).
constexpr const char* kCustomerValues =
    "(i * 7919) % 10000 / 100.0, (i * 104729) % 10000 / 100.0, "
    "substr('rgby', CAST(1 + i % 4 AS INTEGER), 1), (i * 1299709) % 10000 / 100.0";

}  // namespace qrxbench

#endif
