// The text tree form of a node: printing, reading back, rules, distributions.
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "IString.h"
#include "QRXDTreeDOM.h"
#include "QRXDTreeDistribution.h"
#include "QRXDTreeFeature.h"
#include "QRXDTreeGlobal.h"
#include "QRXDTreeNode.h"
#include "QRXDTreeTextIO.h"
#include "QRXMsg.h"
#include "QRXTreeTexts.h"

namespace {

const char* labelText(const QRXDTreeHashTable* dictionary, float label) {
  const char* text = dictionary != nullptr ? dictionary->lookup(static_cast<int32_t>(label)) : nullptr;
  return text != nullptr ? text : "";
}

}  // namespace

void QRXDTreeNodeCl::print(const QRXDTreeFeatureList* features, std::ostream& out) const {
  if (mvHidden) return;
  const QRXDTreeHashTable* dictionary = classDictionary(features);
  if (mvGlobal->classification) {
    out << labelText(dictionary, mvLabel) << std::endl;
  } else {
    out << mvLabel << std::endl;
  }
  out << "points " << mvRecordCount << " error " << nodeMisses();
  if (!mvGlobal->classification) {
    out << " sum " << mvSum << " sqSum " << mvSumSquares;
  } else if (mvGlobal->useMode != QRX_UM_SCORING) {
    out << " distribution ";
    for (int32_t c = 0; c < mvClassCount; ++c) out << mvClassCounts[c] << ' ';
  }
  int32_t present = 0;
  for (int32_t i = 0; mvChildren != nullptr && i < mvNumChildren; ++i) {
    if (mvChildren[i] != nullptr) ++present;
  }
  out << " children " << present;
  if (present > 0 && mvTest != nullptr) {
    out << " test ";
    mvTest->print(out);
  } else {
    out << ' ' << std::endl;
  }
  out.flush();
  for (int32_t i = 0; mvChildren != nullptr && i < mvNumChildren; ++i) {
    if (mvChildren[i] != nullptr) mvChildren[i]->print(features, out);
  }
}

void QRXDTreeNodeCl::printAncestors(std::ostream& out, bool satisfied) const {
  if (mvParent != nullptr) mvParent->printAncestors(out, mvParent->child(0) == this);
  if (mvTest == nullptr) return;
  out << (mvParent == nullptr ? "\tIf " : "\tand ");
  mvTest->print2(out, satisfied);
}

void QRXDTreeNodeCl::printRules(const QRXDTreeFeatureList* features, std::ostream& out) const {
  if (mvChildren == nullptr || mvNumChildren == 0) {
    printAncestors(out, true);
    out << (mvParent == nullptr ? "\tlabel = " : "\tthen ");
    if (mvGlobal->classification) {
      out << labelText(classDictionary(features), mvLabel);
    } else {
      out << mvLabel;
    }
    out << std::endl << std::endl;
    out.flush();
    return;
  }
  for (int32_t i = 0; i < mvNumChildren; ++i) {
    if (mvChildren[i] != nullptr) mvChildren[i]->printRules(features, out);
  }
}

void QRXDTreeNodeCl::printDistr(std::ostream& out) const {
  if (mvDistributions != nullptr) {
    for (int32_t row = 0; row <= mvClassCount; ++row) {
      for (int32_t f = 0; f <= mvClassFeature; ++f) {
        if (mvDistributions[row] != nullptr && mvDistributions[row][f] != nullptr) {
          mvDistributions[row][f]->print(out);
        }
      }
    }
    out << std::endl;
  }
  for (int32_t i = 0; mvChildren != nullptr && i < mvNumChildren; ++i) {
    if (mvChildren[i] != nullptr) mvChildren[i]->printDistr(out);
  }
}

void QRXDTreeNodeCl::readDistr(std::istream& in) {
  if (mvDistributions != nullptr) {
    for (int32_t row = 0; row <= mvClassCount; ++row) {
      for (int32_t f = 0; f <= mvClassFeature; ++f) {
        if (mvDistributions[row] != nullptr && mvDistributions[row][f] != nullptr) {
          mvDistributions[row][f]->read(in);
        }
      }
    }
  }
  for (int32_t i = 0; mvChildren != nullptr && i < mvNumChildren; ++i) {
    if (mvChildren[i] != nullptr) mvChildren[i]->readDistr(in);
  }
}

short QRXDTreeNodeCl::readTree(std::istream& in, QRXDTreeFeatureList* features, int32_t useMode,
                               bool reset) {
  std::string line;
  if (!treetext::readLine(in, mvGlobal, line)) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "1");
  }
  if (mvGlobal->classification) {
    QRXDTreeHashTable* dictionary = classDictionary(features);
    mvLabel = dictionary != nullptr ? static_cast<float>(dictionary->convert(line.c_str(), false)) : 0.0f;
  } else {
    int ok = 0;
    mvLabel = static_cast<float>(QRXString(line.c_str()).asRealC(ok));
  }

  if (!treetext::readLine(in, mvGlobal, line)) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "2");
  }
  treetext::Tokens tokens(line, " \t[])");
  tokens.skip();
  const int32_t records = tokens.nextInt();
  mvRecordCount = reset ? 0 : records;
  tokens.skip(2);
  if (!mvGlobal->classification) {
    tokens.skip();
    const double sum = tokens.nextReal();
    tokens.skip();
    const double sumSquares = tokens.nextReal();
    mvSum = reset ? 0.0 : sum;
    mvSumSquares = reset ? 0.0 : sumSquares;
  } else if (useMode != QRX_UM_SCORING) {
    tokens.skip();
    for (int32_t c = 0; c < mvClassCount; ++c) {
      const int32_t count = tokens.nextInt();
      mvModelClassCounts[c] = count;
      mvClassCounts[c] = reset ? 0 : count;
      mvClassFlags[c] = 1;
    }
  }
  tokens.skip();
  const int32_t children = tokens.nextInt();
  if (!tokens.ok()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "2");
  if (children == 0) {
    deleteChildren();
    return 0;
  }

  makeChildren();
  if (!treetext::readLine(in, mvGlobal, line)) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "3");
  }
  int32_t position = -1;
  if (findFeature(features, IString(line.c_str()), position) != 0) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgFeatureNotFound, line.c_str(), "2");
  }
  QRXDTreeFeature* feature = (*features)[position];
  if (!treetext::readLine(in, mvGlobal, line)) {
    return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "4");
  }
  treetext::Tokens test(line, " \t");
  const std::string kind = test.next();
  if (kind.compare(0, 2, "in") != 0) {
    const double threshold = test.nextReal();
    if (!test.ok()) return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "4");
    setTest(new QRXDTreeTestCondition(feature, static_cast<float>(threshold)));
  } else {
    const int32_t k = test.nextInt();
    QRXDTreeCategFtr* categorical = dynamic_cast<QRXDTreeCategFtr*>(feature);
    if (!test.ok() || k < 0 || categorical == nullptr) {
      return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "4");
    }
    QRXDTreeSet values;
    for (int32_t i = 0; i < k; ++i) {
      if (!treetext::readLine(in, mvGlobal, line)) {
        return QRXMsg::exception(QRX_SEV_ERROR, QRX_KERNEL, tree::msgTextTreeFormat, "5");
      }
      values.insert(categorical->dictionary()->convert(line.c_str(), false));
    }
    setTest(new QRXDTreeTestCondition(feature, &values));
  }
  for (int32_t i = 0; i < 2; ++i) {
    mvChildren[i] = newChild();
    const short rc = mvChildren[i]->readTree(in, features, useMode, reset);
    if (rc < 0) return rc;
  }
  return 0;
}
