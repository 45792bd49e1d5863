/*
 * Reads and writes the clustering part of a mining settings document. Values sit at three levels:
 * limits for the whole clustering in ClusSettings, values of single fields in the usage entry of
 * the field, and similarity matrices in the document's list of category matrices. A field refers
 * to a matrix by name, so addSimMat has to come before setFldSimMat. Setters take a negative null
 * indicator as removal and clear away usage entries that become empty. Getters report a missing
 * value as null with status 0, whereas an unknown field or matrix is an error.
 */
#include "QRXDMClusSettings.h"

#include "QRXDocumentTexts.h"

using namespace qrxm;
using qrxgDataMining::QRXGCategoryMatrix;
using qrxgDataMining::QRXGCategoryTable;
using qrxgDataMining::QRXGClusSettings;
using qrxgDataMining::QRXGFieldUsageClus;
using qrxgDataMining::QRXGFieldUsageEntry;
using qrxgDataMining::QRXGMiningSettings;

namespace {

// The kind code for parseKind; the classification and regression settings pass 2 and 3.
const int kClustering = 1;
const char* const kSimThr = "SimThr";
const char* const kValueWeighting = "ValueWeighting";

}  // namespace

QRXDMClusSettings::QRXDMClusSettings(short& rc, QRXCallType callType, const QRXString& callName,
                                     const QRXLocale& locale, const QRXString& codePage,
                                     const QRXString& text)
    : QRXDMMiningSettings(rc, callType, callName, locale, codePage, text) {
  // The parse() of this class is not reachable by a virtual call during the base constructor, so
  // the text is parsed by the first operation instead.
  setState(0);
}

short QRXDMClusSettings::parse() const { return parseKind(kClustering); }

short QRXDMClusSettings::setMaxNumClus(int32_t number, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  QRXGClusSettings& clus = openMiningSettings().openClusSettings();
  if (null < 0) {
    clus.resetMaxNumberOfClusters();
    return 0;
  }
  // Zero and negative numbers are refused before the conversion to unsigned, where -1 would turn
  // into 4294967295.
  if (number <= 0) return refuse("number", ">0", "setMaxNumClus");
  clus.setMaxNumberOfClusters(static_cast<uint32_t>(number));
  return 0;
}

short QRXDMClusSettings::getMaxNumClus(int32_t& number, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  // The getters of the chain share one rc; a step that finds its element missing must leave its
  // mark there until the end.
  const uint32_t value = getMiningSettings(rc).getClusSettings(rc).getMaxNumberOfClusters(rc);
  if (rc == 0) number = static_cast<int32_t>(value);
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMClusSettings::setDClusPar(const QRXString& keyword, double value, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  // Comes before the null test, so removal with an unknown keyword is refused too.
  if (keyword != kSimThr) return refuse("keyword", "'SimThr'", "setDClusPar");
  QRXGClusSettings& clus = openMiningSettings().openClusSettings();
  if (null < 0) {
    // Removing adds nothing; the threshold is all the element holds.
    clus.resetDemClusSettings();
    return 0;
  }
  // The negated form also refuses NaN. The element is opened only after this test, so a refused
  // threshold does not leave an empty DemClusSettings behind.
  if (!(value >= 0.0 && value <= 1.0)) return refuse("similarityThreshold", "0..1", "setDClusPar");
  clus.openDemClusSettings().setSimilarityThreshold(value);
  return 0;
}

short QRXDMClusSettings::getDClusPar(const QRXString& keyword, double& value, short& null) const {
  if (!assertParsing()) return -2;
  if (keyword != kSimThr) return refuse("keyword", "'SimThr'", "setDClusPar");
  short rc = 0;
  const double read = getMiningSettings(rc)
                          .getClusSettings(rc)
                          .getDemClusSettings(rc)
                          .getSimilarityThreshold(rc);
  if (rc == 0) value = read;
  null = rc == 0 ? 0 : -1;
  return 0;
}

// Returns a pointer into the document, not a copy, so it must not be kept across changes to the
// entries. Null covers both a field without a usage entry and an entry without clustering values;
// the getters turn it into a null result with status 0.
const QRXGFieldUsageClus* QRXDMClusSettings::findClus(const QRXString& field) const {
  const QRXGFieldUsageEntry* entry = findEntry(field);
  if (entry == nullptr || !entry->containsFieldUsageClus()) return nullptr;
  short rc = 0;
  return &entry->getFieldUsageClus(rc);
}

// Removes one clustering value of a field: which is 0 for the similarity scale, 1 for the
// similarity matrix and any other value for the value weighting. It only looks the entry up and
// does not open one, so removing a value that was never set adds nothing to the document.
void QRXDMClusSettings::resetClusValue(const QRXString& field, int which) {
  QRXGFieldUsageEntry* entry = findEntry(field);
  if (entry == nullptr) return;
  if (entry->containsFieldUsageClus()) {
    QRXGFieldUsageClus& clus = entry->openFieldUsageClus();
    if (which == 0)
      clus.resetSimilarityScale();
    else if (which == 1)
      clus.resetSimilarityMatrix();
    else if (clus.containsFieldUsageDemClus())
      clus.openFieldUsageDemClus().resetValueWeighting();
  }
  // Has to be the last step: the entry may be gone after this call, and the pointer must not be
  // used again.
  removeFldUsageEntryIfEmpty(*entry, openMiningSettings());
}

short QRXDMClusSettings::setDClusFldPar(const QRXString& field, const QRXString& keyword,
                                        const QRXString& value, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  if (lookUpField(field, "setFldOutlTreat") == nullptr) return -2;
  if (keyword != kValueWeighting) return refuse("keyword", "'ValueWeighting'", "setDClusFldPar");
  // Removal is decided before openEntry is called, so it does not create the nested elements that
  // storing needs.
  if (null < 0) {
    resetClusValue(field, 2);
    return 0;
  }
  qrxgDataMining::QRXGFieldUsageDemClus& dem =
      openEntry(field).openFieldUsageClus().openFieldUsageDemClus();
  // The word is judged by setValueWeighting itself; the list in the message must be kept in step
  // with what it accepts.
  if (dem.setValueWeighting(value) != 0)
    return refuse("valWeight", "log,prob,compLog,compProb", "setFldValWeight");
  return 0;
}

short QRXDMClusSettings::getDClusFldPar(const QRXString& field, const QRXString& keyword,
                                        QRXString& value, short& null) const {
  // Set before the first check, so the early returns below also report null.
  null = -1;
  if (!assertParsing()) return -2;
  if (findField(field, "getFldOutlTreat") == nullptr) return -2;
  if (keyword != kValueWeighting) return refuse("keyword", "'ValueWeighting'", "setDClusFldPar");
  const QRXGFieldUsageClus* clus = findClus(field);
  if (clus == nullptr) return 0;
  short rc = 0;
  const QRXString word = clus->getFieldUsageDemClus(rc).getValueWeightingString(rc);
  if (rc == 0) {
    value = word;
    null = 0;
  }
  return 0;
}

short QRXDMClusSettings::setFldSimScale(const QRXString& field, double scale, short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  if (lookUpField(field, "setFldOutlTreat") == nullptr) return -2;
  if (null < 0) {
    resetClusValue(field, 0);
    return 0;
  }
  // There is no upper limit, but 0, negative values and NaN are refused. The test stands before
  // openEntry so that a refused scale adds no usage entry.
  if (!(scale > 0.0)) return refuse("simScale", ">0", "setFldSimScale");
  openEntry(field).openFieldUsageClus().setSimilarityScale(scale);
  return 0;
}

short QRXDMClusSettings::getFldSimScale(const QRXString& field, double& scale,
                                        short& null) const {
  null = -1;
  if (!assertParsing()) return -2;
  if (findField(field, "getFldSimScale") == nullptr) return -2;
  // A known field without clustering values is a normal case: status 0 with null still at -1.
  const QRXGFieldUsageClus* clus = findClus(field);
  if (clus == nullptr) return 0;
  short rc = 0;
  const double value = clus->getSimilarityScale(rc);
  if (rc == 0) {
    scale = value;
    null = 0;
  }
  return 0;
}

short QRXDMClusSettings::setFldSimMat(const QRXString& field, const QRXString& matrix,
                                      short null) {
  if (!assertBuiltResetAndParsing()) return -2;
  if (lookUpField(field, "setFldOutlTreat") == nullptr) return -2;
  if (null < 0) {
    resetClusValue(field, 1);
    return 0;
  }
  short rc = 0;
  // Called only for its status. The field stores just the name, so the matrix must already be in
  // the list; otherwise the field would refer to nothing.
  openMiningSettings().getCategoryMatrixWithKey(matrix, rc);
  if (rc != 0) {
    raise(kMsgNotFound, kCategoryMatrix, matrix.c_str(), "setFldSimMat");
    return -2;
  }
  openEntry(field).openFieldUsageClus().setSimilarityMatrix(matrix);
  return 0;
}

short QRXDMClusSettings::getFldSimMat(const QRXString& field, QRXString& matrix,
                                      short& null) const {
  null = -1;
  if (!assertParsing()) return -2;
  if (findField(field, "getFldSimScale") == nullptr) return -2;
  const QRXGFieldUsageClus* clus = findClus(field);
  if (clus == nullptr) return 0;
  short rc = 0;
  const QRXString value = clus->getSimilarityMatrix(rc);
  if (rc == 0) {
    matrix = value;
    null = 0;
  }
  return 0;
}

// Adds a new matrix and does not overwrite: all five arguments are required, and a name already in
// use is refused. To replace a matrix, the caller removes it with remSimMat first.
short QRXDMClusSettings::addSimMat(const QRXString& name, short nameNull, const QRXString& table,
                                   short tableNull, const QRXString& value1Col,
                                   short value1ColNull, const QRXString& value2Col,
                                   short value2ColNull, const QRXString& similarityCol,
                                   short similarityColNull) {
  if (!assertBuiltResetAndParsing()) return -2;
  if (nameNull < 0 || tableNull < 0 || value1ColNull < 0 || value2ColNull < 0 ||
      similarityColNull < 0) {
    raise(kMsgMatrixNull);
    return -2;
  }
  QRXGMiningSettings& settings = openMiningSettings();
  short rc = 0;
  settings.getCategoryMatrixWithKey(name, rc);
  // Here rc 0 is the failure case, since it means that the lookup found a matrix of this name. The
  // names must stay unique because the other methods address a matrix by name alone.
  if (rc == 0) {
    raise(kMsgMatrixExists);
    return -2;
  }
  settings.addCategoryMatrix();
  QRXGCategoryMatrix& matrix = settings.openCategoryMatrices().back();
  matrix.setName(name);
  QRXGCategoryTable& t = matrix.openCategoryTable();
  t.setTableName(table);
  // A similarity matrix uses the same table element as a cost matrix: the two value columns go
  // into the actual-value and predicted-value columns, and the similarity goes into the weight
  // column. getSimMatText reads them back by the same assignment.
  t.setActualValueCol(value1Col);
  t.setPredictedValueCol(value2Col);
  t.setWeightCol(similarityCol);
  return 0;
}

short QRXDMClusSettings::remSimMat(const QRXString& name) {
  if (!assertBuiltResetAndParsing()) return -2;
  // The status of the removal is handed on as it is, so callers should test for nonzero rather
  // than for one particular number.
  const short rc = openMiningSettings().removeCategoryMatrixWithKey(name);
  if (rc != 0) raise(kMsgNoSuchMatrix, name.c_str());
  return rc;
}

short QRXDMClusSettings::getNumSimMat(int32_t& count, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGMiningSettings& settings = getMiningSettings(rc);
  // Counts the whole list of category matrices. Without mining settings the result is 0 and not
  // null, so null is 0 on each successful call.
  count = rc == 0 ? static_cast<int32_t>(settings.getNbOfCategoryMatrices()) : 0;
  null = 0;
  return 0;
}

short QRXDMClusSettings::getSimMatName(int32_t index, QRXString& name, short& null) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGMiningSettings& settings = getMiningSettings(rc);
  const int32_t count = rc == 0 ? static_cast<int32_t>(settings.getNbOfCategoryMatrices()) : 0;
  // The index starts at 1: with three matrices, 1 to 3 are valid and 3 reads element 2 of the
  // list. With an empty list no index passes. The test also keeps the subtraction below from going
  // under zero before the conversion to unsigned.
  if (index < 1 || index > count) {
    raise(kMsgMatrixIndex, index);
    return -2;
  }
  const QRXString value =
      settings.getCategoryMatrix(static_cast<uint32_t>(index - 1), rc).getName(rc);
  if (rc == 0) name = value;
  // A matrix without a name still counts in the numbering; its name is returned as null with
  // status 0.
  null = rc == 0 ? 0 : -1;
  return 0;
}

// Serves the four getters below: which is 0 for the table, 1 and 2 for the value columns and any
// other value for the similarity column. An unknown matrix is an error with a message, while a
// matrix that lacks the wanted text gives null with status 0.
short QRXDMClusSettings::getSimMatText(const QRXString& name, QRXString& text, short& null,
                                       int which) const {
  if (!assertParsing()) return -2;
  short rc = 0;
  const QRXGCategoryMatrix& matrix = getMiningSettings(rc).getCategoryMatrixWithKey(name, rc);
  if (rc != 0) {
    raise(kMsgNoSuchMatrix, name.c_str());
    return -2;
  }
  // rc is 0 at this point, so a nonzero value afterwards comes from the table or the column and
  // not from the matrix lookup.
  const QRXGCategoryTable& t = matrix.getCategoryTable(rc);
  const QRXString value = which == 0   ? t.getTableName(rc)
                          : which == 1 ? t.getActualValueCol(rc)
                          : which == 2 ? t.getPredictedValueCol(rc)
                                       : t.getWeightCol(rc);
  if (rc == 0) text = value;
  null = rc == 0 ? 0 : -1;
  return 0;
}

short QRXDMClusSettings::getSimMatTab(const QRXString& name, QRXString& text, short& null) const {
  return getSimMatText(name, text, null, 0);
}

short QRXDMClusSettings::getSimMatVal1(const QRXString& name, QRXString& text,
                                       short& null) const {
  // Reads the actual-value column, where addSimMat stored value1Col; getSimMatVal2 reads the
  // predicted-value column in the same way.
  return getSimMatText(name, text, null, 1);
}

short QRXDMClusSettings::getSimMatVal2(const QRXString& name, QRXString& text,
                                       short& null) const {
  return getSimMatText(name, text, null, 2);
}

short QRXDMClusSettings::getSimMatSim(const QRXString& name, QRXString& text, short& null) const {
  // The similarity column is kept as the weight column of the table.
  return getSimMatText(name, text, null, 3);
}

short QRXDMClusSettings::useClusDataSpec(const QRXString& spec, short null) {
  if (!assertParsing()) return -2;
  return useDataSpec(spec, null);
}

short QRXDMClusSettings::getClusDataSpec(QRXString& spec, short& null) const {
  return getDataSpec(spec, null);
}
