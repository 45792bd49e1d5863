/*
 * Reads and writes the classification and regression parts of a mining settings document. The
 * setters first make sure that the document is built and parsed, then take a negative null
 * indicator as a request to remove the value, and otherwise check the range before storing. The
 * getters report a missing value through null = -1 with status 0 and leave the output untouched.
 * The cost matrix is stored in two places tied together by a name: ClasSettings holds the name,
 * and the list of category matrices holds the table and its columns. Target fields and data
 * specifications go through the shared functions of the base class.
 */
#include "QRXDMClasSettings.h"

#include <cmath>
#include <cstdint>

#include "QRXDocumentTexts.h"

using namespace qrxm;
using qrxgDataMining::QRXGCategoryMatrix;
using qrxgDataMining::QRXGCategoryTable;
using qrxgDataMining::QRXGClasSettings;
using qrxgDataMining::QRXGMiningSettings;
using qrxgDataMining::QRXGTreeClasSettings;

namespace {

// A usage code for setUsageType and getUsageType. It has the same number as kRegression below, but
// that one is a kind code for parseKind, and the two must not be mixed.
const int32_t kTarget = 3;
const int kClassification = 2;
const int kRegression = 3;
// Shown to the caller when a keyword is refused; it has to list the same words that treeKeyword()
// accepts.
const char* const kTreeKeywords = "'MaxPur','MaxDth','MinRec'";

// 0 MaxPur, 1 MaxDth, 2 MinRec, -1 no keyword of the tree.
int treeKeyword(const QRXString& keyword) {
  if (keyword == "MaxPur") return 0;
  if (keyword == "MaxDth") return 1;
  if (keyword == "MinRec") return 2;
  return -1;
}

}  // namespace

// --- classification -------------------------------------------------------------

QRXDMClasSettings::QRXDMClasSettings(short& rc, QRXCallType callType, const QRXString& callName,
                                     const QRXLocale& locale, const QRXString& codePage,
                                     const QRXString& text)
    : QRXDMMiningSettings(rc, callType, callName, locale, codePage, text) {
  // Parsing is left to the first operation. A virtual call made while the base constructor runs
  // would not reach the parse() of this class.
  setState(0);
}

short QRXDMClasSettings::parse() const { return parseKind(kClassification); }

short QRXDMClasSettings::setClasCostRate(double rate, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGClasSettings& clas = openMiningSettings().openClasSettings();
  if (null < 0) {
    clas.resetCostRate();
    return 0;
  }
  // Written as a negated range so that NaN, for which both comparisons are false, is refused
  // together with values such as -1 or 100.5.
  if (!(rate >= 0.0 && rate <= 100.0)) return refuse("percentage", "0..100", "setCostRate");
  clas.setCostRate(rate);
  return 0;
}

short QRXDMClasSettings::getClasCostRate(double& rate, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  // One rc runs through the whole chain of getters. The code relies on a failure in an early step
  // still being visible in rc at the end.
  const double value = getMiningSettings(rc).getClasSettings(rc).getCostRate(rc);
  if (rc == 0) rate = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMClasSettings::setTreeClasPar(const QRXString& keyword, double value, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  // The keyword is checked before the null indicator, so an unknown keyword is refused even when
  // the call only wants to remove a value.
  const int which = treeKeyword(keyword);
  if (which < 0) return refuse("keyword", kTreeKeywords, "setTreeClasPar");
  QRXGTreeClasSettings& tree = openMiningSettings().openClasSettings().openTreeClasSettings();
  if (null < 0) {
    // The last branch stands for MinRec. A further keyword would need its own branch here, in the
    // storing part and in getTreeClasPar, or it would be treated as MinRec.
    if (which == 0)
      tree.resetMaxPurity();
    else if (which == 1)
      tree.resetMaxTreeDepth();
    else
      tree.resetMinRecords();
    return 0;
  }
  // The purity is a percentage and keeps its fraction; the other two parameters are stored as
  // whole numbers.
  if (which == 0) {
    if (!(value >= 0.0 && value <= 100.0)) return refuse("MaxPur", "0..100", "setTreeClasPar");
    tree.setMaxPurity(value);
    return 0;
  }
  // The limit is 1 because the fraction is cut off next: 0.5 would become 0. NaN fails the
  // comparison as well.
  if (!(value >= 1.0)) return refuse(keyword.c_str(), ">0", ("set" + keyword).c_str());
  const double whole = std::trunc(value);
  // Converting a double beyond the range of uint32_t is undefined in C++, so large values are
  // capped first. 7.9 is stored as 7, and 5000000000 as 4294967295.
  const uint32_t number =
      whole >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(whole);
  if (which == 1)
    tree.setMaxTreeDepth(number);
  else
    tree.setMinRecords(number);
  return 0;
}

short QRXDMClasSettings::getTreeClasPar(const QRXString& keyword, double& value,
                                        short& null) const {
  if (!assertParsing()) return -2;
  const int which = treeKeyword(keyword);
  if (which < 0) return refuse("keyword", kTreeKeywords, "setTreeClasPar");
  short rc = 0;
  const QRXGTreeClasSettings& tree =
      getMiningSettings(rc).getClasSettings(rc).getTreeClasSettings(rc);
  const double read = which == 0   ? tree.getMaxPurity(rc)
                      : which == 1 ? static_cast<double>(tree.getMaxTreeDepth(rc))
                                   : static_cast<double>(tree.getMinRecords(rc));
  if (rc == 0) value = read;
  null = rc == 0 ? 0 : -1;
  return 0;
}

// Creates, replaces or removes the cost matrix. The four arguments belong together: all given
// stores the matrix, all null removes it, and a mixture is refused before anything is changed.
short QRXDMClasSettings::setCostMat(const QRXString& table, short tableNull,
                                    const QRXString& actualCol, short actualColNull,
                                    const QRXString& predictedCol, short predictedColNull,
                                    const QRXString& weightCol, short weightColNull) {
  if (!assertBuiltResetAndParsing()) return -2;
  // Each comparison counts as 0 or 1, so a null table with three given columns yields 1 and is
  // refused.
  const int nulls = (tableNull < 0) + (actualColNull < 0) + (predictedColNull < 0) +
                    (weightColNull < 0);
  if (nulls != 0 && nulls != 4) {
    raise(kMsgMatrixNull);
    return -2;
  }
  QRXGMiningSettings& settings = openMiningSettings();
  QRXGClasSettings& clas = settings.openClasSettings();
  short rc = 0;
  const QRXString name = clas.getCostMatrix(rc);
  const bool named = rc == 0;
  if (nulls == 4) {
    if (named) {
      // The matrix and the name that refers to it go together, so that ClasSettings does not keep
      // a reference to a removed matrix.
      settings.removeCategoryMatrixWithKey(name);
      clas.resetCostMatrix();
    }
    return 0;
  }
  // Three cases: a named matrix that exists is reused, a name without a matrix gets a new matrix
  // under that same name, and without a name a free one is chosen.
  QRXGCategoryMatrix* matrix = nullptr;
  if (named) {
    QRXGCategoryMatrix& found = settings.openCategoryMatrixWithKey(name, rc);
    if (rc == 0) matrix = &found;
  }
  if (matrix == nullptr) {
    QRXString chosen = name;
    if (!named) {
      // Looks for the smallest positive number not yet used as a name: with matrices "1" and "3"
      // present it tries "1", finds it taken, and settles on "2". The list is finite, so the loop
      // ends.
      for (int32_t n = 1;; ++n) {
        chosen = QRXString::fromInt(n);
        bool taken = false;
        for (const QRXGCategoryMatrix& m : settings.getCategoryMatrices()) {
          short read = 0;
          taken = taken || (m.containsName() && m.getName(read) == chosen);
        }
        if (!taken) break;
      }
      clas.setCostMatrix(chosen);
    }
    settings.addCategoryMatrix();
    matrix = &settings.openCategoryMatrices().back();
    matrix->setName(chosen);
  }
  // All four values are set, so nothing of a reused matrix's former table description remains.
  QRXGCategoryTable& t = matrix->openCategoryTable();
  t.setTableName(table);
  t.setActualValueCol(actualCol);
  t.setPredictedValueCol(predictedCol);
  t.setWeightCol(weightCol);
  return 0;
}

// Follows the name in ClasSettings to the matrix and reads one text: which is 0 for the table, 1
// for the actual-value, 2 for the predicted-value and any other value for the weight column. No
// cost matrix, or a name that leads nowhere, gives null with status 0.
short QRXDMClasSettings::getCostMatText(QRXString& text, short& null, int which) const {
  if (!assertParsing()) return -2;
  null = -1;
  short rc = 0;
  const QRXGMiningSettings& settings = getMiningSettings(rc);
  const QRXString name = settings.getClasSettings(rc).getCostMatrix(rc);
  if (rc != 0) return 0;
  const QRXGCategoryTable& t = settings.getCategoryMatrixWithKey(name, rc).getCategoryTable(rc);
  const QRXString value = which == 0   ? t.getTableName(rc)
                          : which == 1 ? t.getActualValueCol(rc)
                          : which == 2 ? t.getPredictedValueCol(rc)
                                       : t.getWeightCol(rc);
  if (rc == 0) {
    text = value;
    null = 0;
  }
  return 0;
}

short QRXDMClasSettings::getCostMatTab(QRXString& text, short& null) const {
  return getCostMatText(text, null, 0);
}

short QRXDMClasSettings::getCostMatAV(QRXString& text, short& null) const {
  return getCostMatText(text, null, 1);
}

short QRXDMClasSettings::getCostMatPV(QRXString& text, short& null) const {
  return getCostMatText(text, null, 2);
}

short QRXDMClasSettings::getCostMatWGT(QRXString& text, short& null) const {
  return getCostMatText(text, null, 3);
}

short QRXDMClasSettings::setClasTarget(const QRXString& field, short null) {
  // The target is not a value of ClasSettings but a usage type of the field; getClasTarget looks
  // for the same code.
  return setUsageType(field, null, kTarget, "setClasTarget");
}

short QRXDMClasSettings::getClasTarget(QRXString& field, short& null) const {
  return getUsageType(field, null, kTarget);
}

short QRXDMClasSettings::useClasDataSpec(const QRXString& spec, short null) {
  if (!assertParsing()) return -2;
  return useDataSpec(spec, null);
}

short QRXDMClasSettings::getClasDataSpec(QRXString& spec, short& null) const {
  return getDataSpec(spec, null);
}

// --- regression ---------------------------------------------------------------------

QRXDMRegSettings::QRXDMRegSettings(short& rc, QRXCallType callType, const QRXString& callName,
                                   const QRXLocale& locale, const QRXString& codePage,
                                   const QRXString& text)
    : QRXDMMiningSettings(rc, callType, callName, locale, codePage, text) {
  setState(0);
}

short QRXDMRegSettings::parse() const { return parseKind(kRegression); }

short QRXDMRegSettings::setRSquared(double value, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  qrxgDataMining::QRXGRegSettings& reg = openMiningSettings().openRegSettings();
  if (null < 0) {
    reg.resetRSquared();
    return 0;
  }
  // A fraction, not a percentage: 0.8 is accepted, 80 is refused, and so is NaN.
  if (!(value >= 0.0 && value <= 1.0)) return refuse("RSquared", "0..1", "setRSquared");
  reg.setRSquared(value);
  return 0;
}

short QRXDMRegSettings::getRSquared(double& value, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const double read = getMiningSettings(rc).getRegSettings(rc).getRSquared(rc);
  // The output is written only after a successful read, so a caller's preset value survives when
  // no limit is set.
  if (rc == 0) value = read;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMRegSettings::setRegTarget(const QRXString& field, short null) {
  return setUsageType(field, null, kTarget, "setRegTarget");
}

short QRXDMRegSettings::getRegTarget(QRXString& field, short& null) const {
  return getUsageType(field, null, kTarget);
}

short QRXDMRegSettings::useRegDataSpec(const QRXString& spec, short null) {
  if (!assertParsing()) return -2;
  return useDataSpec(spec, null);
}

short QRXDMRegSettings::getRegDataSpec(QRXString& spec, short& null) const {
  return getDataSpec(spec, null);
}
