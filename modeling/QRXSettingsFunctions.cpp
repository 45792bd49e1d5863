// The mining-settings functions: what every kind of settings shares
// (execution time, share of the data, power options, per-field outlier
// treatment, usage type and weight), and the parameters of classification,
// clustering, regression and association-rule runs. The common functions
// build plain settings; the functions of a kind build that kind's settings,
// which gives settings without it an empty kind element. The power options
// are kept as document data; whoever reads them confines the directory they
// may name.
#include "QRXDMClasSettings.h"
#include "QRXDMClusSettings.h"
#include "QRXDMMiningSettings.h"
#include "QRXDMRuleSettings.h"
#include "QRXModelingRows.h"

// Common.
QRXX_ENTRY(udf_getExecTime, 10)
QRXX_ENTRY(udf_setExecTime, 13)
QRXX_ENTRY(udf_getMinData, 10)
QRXX_ENTRY(udf_setMinData, 13)
QRXX_ENTRY(udf_getPowerOptions, 10)
QRXX_ENTRY(udf_setPowerOptions, 13)
QRXX_ENTRY(udf_setFldOutlTreat, 15)
QRXX_ENTRY(udf_getFldOutlTreat, 12)
QRXX_ENTRY(udf_setFldUsageType, 15)
QRXX_ENTRY(udf_getFldUsageType, 12)
QRXX_ENTRY(udf_setFldWeight, 15)
QRXX_ENTRY(udf_getFldWeight, 12)
// Classification.
QRXX_ENTRY(udf_getTreeClasPar, 12)
QRXX_ENTRY(udf_setTreeClasPar, 15)
QRXX_ENTRY(udf_getClasTarget, 10)
QRXX_ENTRY(udf_setClasTarget, 13)
QRXX_ENTRY(udf_getClasCostRate, 10)
QRXX_ENTRY(udf_setClasCostRate, 13)
QRXX_ENTRY(udf_useClasDataSpec, 14)
QRXX_ENTRY(udf_getClasDataSpec, 11)
QRXX_ENTRY(udf_getCostMatTab, 10)
QRXX_ENTRY(udf_getCostMatAV, 10)
QRXX_ENTRY(udf_getCostMatPV, 10)
QRXX_ENTRY(udf_getCostMatWGT, 10)
QRXX_ENTRY(udf_setCostMat, 19)
// Clustering.
QRXX_ENTRY(udf_getMaxNumClus, 10)
QRXX_ENTRY(udf_setMaxNumClus, 13)
QRXX_ENTRY(udf_getDClusPar, 12)
QRXX_ENTRY(udf_setDClusPar, 15)
QRXX_ENTRY(udf_useClusDataSpec, 14)
QRXX_ENTRY(udf_getClusDataSpec, 11)
QRXX_ENTRY(udf_setFldSimScale, 15)
QRXX_ENTRY(udf_getFldSimScale, 12)
QRXX_ENTRY(udf_setFldSimMat, 15)
QRXX_ENTRY(udf_getFldSimMat, 12)
QRXX_ENTRY(udf_addSimMat, 21)
QRXX_ENTRY(udf_remSimMat, 13)
QRXX_ENTRY(udf_getNumSimMat, 10)
QRXX_ENTRY(udf_getSimMatName, 12)
QRXX_ENTRY(udf_getSimMatTab, 12)
QRXX_ENTRY(udf_getSimMatVal1, 12)
QRXX_ENTRY(udf_getSimMatVal2, 12)
QRXX_ENTRY(udf_getSimMatSim, 12)
QRXX_ENTRY(udf_setDClusFldPar, 17)
QRXX_ENTRY(udf_getDClusFldPar, 14)
// Regression.
QRXX_ENTRY(udf_getRSquared, 10)
QRXX_ENTRY(udf_setRSquared, 13)
QRXX_ENTRY(udf_getRegTarget, 10)
QRXX_ENTRY(udf_setRegTarget, 13)
QRXX_ENTRY(udf_useRegDataSpec, 14)
QRXX_ENTRY(udf_getRegDataSpec, 11)
// Association rules.
QRXX_ENTRY(udf_getMaxLen, 10)
QRXX_ENTRY(udf_setMaxLen, 13)
QRXX_ENTRY(udf_getMinSupport, 10)
QRXX_ENTRY(udf_setMinSupport, 13)
QRXX_ENTRY(udf_getMinConf, 10)
QRXX_ENTRY(udf_setMinConf, 13)
QRXX_ENTRY(udf_getGroup, 10)
QRXX_ENTRY(udf_setGroup, 13)
QRXX_ENTRY(udf_getItemFld, 10)
QRXX_ENTRY(udf_setItemFld, 13)
QRXX_ENTRY(udf_getConType, 10)
QRXX_ENTRY(udf_setConType, 13)
QRXX_ENTRY(udf_getNumConItem, 10)
QRXX_ENTRY(udf_getConItem, 12)
QRXX_ENTRY(udf_addConItem, 13)
QRXX_ENTRY(udf_remConItem, 13)
QRXX_ENTRY(udf_useRuleDataSpec, 14)
QRXX_ENTRY(udf_getRuleDataSpec, 11)

QRXX_OLD_ENTRY(udf_clasUseDataSpec, udf_useClasDataSpec, 14)
QRXX_OLD_ENTRY(udf_clasGetDataSpec, udf_getClasDataSpec, 11)
QRXX_OLD_ENTRY(udf_clasGetTarget, udf_getClasTarget, 10)
QRXX_OLD_ENTRY(udf_clasSetTarget, udf_setClasTarget, 13)
QRXX_OLD_ENTRY(udf_clasSetCostRate, udf_setClasCostRate, 13)
QRXX_OLD_ENTRY(udf_clusUseDataSpec, udf_useClusDataSpec, 14)
QRXX_OLD_ENTRY(udf_clusGetDataSpec, udf_getClusDataSpec, 11)
QRXX_OLD_ENTRY(udf_getNOSimMat, udf_getNumSimMat, 10)
QRXX_OLD_ENTRY(udf_getMaxNOClus, udf_getMaxNumClus, 10)
QRXX_OLD_ENTRY(udf_setMaxNOClus, udf_setMaxNumClus, 13)
QRXX_OLD_ENTRY(udf_ruleUseDataSpec, udf_useRuleDataSpec, 14)
QRXX_OLD_ENTRY(udf_ruleGetDataSpec, udf_getRuleDataSpec, 11)
QRXX_OLD_ENTRY(udf_getNOConstrItem, udf_getNumConItem, 10)
QRXX_OLD_ENTRY(udf_getMaxRuleLen, udf_getMaxLen, 10)
QRXX_OLD_ENTRY(udf_setMaxRuleLen, udf_setMaxLen, 13)
QRXX_OLD_ENTRY(udf_ruleGetGroup, udf_getGroup, 10)
QRXX_OLD_ENTRY(udf_ruleSetGroup, udf_setGroup, 13)
QRXX_OLD_ENTRY(udf_getConstrType, udf_getConType, 10)
QRXX_OLD_ENTRY(udf_setConstrType, udf_setConType, 13)
QRXX_OLD_ENTRY(udf_getConstrItem, udf_getConItem, 12)
QRXX_OLD_ENTRY(udf_addConstrItem, udf_addConItem, 13)
QRXX_OLD_ENTRY(udf_remConstrItem, udf_remConItem, 13)

namespace {

using namespace qrxxrows;
using MS = QRXDMMiningSettings;
using CS = QRXDMClasSettings;
using US = QRXDMClusSettings;
using GS = QRXDMRegSettings;
using RS = QRXDMRuleSettings;

// The self input stands first in each list below, so it is input 0 and the further inputs count
// from 1; that is why the operations read c.text(1) or c.ind(1) for the first value. A list's
// order is therefore part of the contract: moving a parameter shifts the index used by the
// operation and by the NULL rules of every row that names the list.
#define QRXX_SETTINGS_SELF {"SETTINGS", T::DOCUMENT, kDoc}

// A list also fixes the number written in QRXX_ENTRY. Settings alone take 10 arguments with a
// scalar result and 11 with a document result; each further scalar input adds 2 and a further
// document adds 3. So setExecTime has 11 + 2 = 13 and getFldWeight 10 + 2 = 12.
constexpr QRXUdfParam kSet[] = {QRXX_SETTINGS_SELF};
constexpr QRXUdfParam kSetInteger[] = {QRXX_SETTINGS_SELF, {"VALUE", T::INTEGER, 0}};
// The declared type must agree with the accessor in the row: a DOUBLE here is read with c.real(1),
// an INTEGER with c.integer(1). The accessors index separate arrays, so a mismatch still compiles
// and reads from the wrong one.
constexpr QRXUdfParam kSetDouble[] = {QRXX_SETTINGS_SELF, {"VALUE", T::DOUBLE, 0}};
// The long bound of 32672 suits a free text; the getter of the same value uses kTextOut with the
// same bound, so a text that fits on the way in also fits on the way out.
constexpr QRXUdfParam kSetText[] = {QRXX_SETTINGS_SELF, {"VALUE", T::VARCHAR, kText}};
// The list says nothing about a NULL name, because its rows differ: the role setters pass it on,
// the getters give a NULL result, and remSimMat, addConItem and remConItem return the settings
// unchanged.
constexpr QRXUdfParam kSetName[] = {QRXX_SETTINGS_SELF, {"NAME", T::VARCHAR, kName}};
// The position goes to the operation as given, with no range check in the row; only a NULL
// position is settled beforehand, by a NULL result.
constexpr QRXUdfParam kSetPosition[] = {QRXX_SETTINGS_SELF, {"POSITION", T::INTEGER, 0}};
// The second input is a whole document, so c.ind(1) is its instance indicator and the entry point
// takes 11 + 3 = 14 arguments.
constexpr QRXUdfParam kSetSpec[] = {QRXX_SETTINGS_SELF, {"DATASPEC", T::DOCUMENT, kDoc}};
// Indexes count positions over all inputs, not within one type: the integer follows the name and
// is c.integer(2), although it is the only integer of the call.
constexpr QRXUdfParam kSetNameInteger[] = {QRXX_SETTINGS_SELF, {"NAME", T::VARCHAR, kName},
                                           {"VALUE", T::INTEGER, 0}};
constexpr QRXUdfParam kSetNameDouble[] = {QRXX_SETTINGS_SELF, {"NAME", T::VARCHAR, kName},
                                          {"VALUE", T::DOUBLE, 0}};
// The value is itself the name of something, a similarity matrix in setFldSimMat, and so has the
// 128 bound of a name. Both inputs are texts, so exchanging c.text(1) and c.text(2) in the row
// would still compile.
constexpr QRXUdfParam kSetNameName[] = {QRXX_SETTINGS_SELF, {"NAME", T::VARCHAR, kName},
                                        {"VALUE", T::VARCHAR, kName}};
// These are the first three inputs of kSetFieldKeywordValue, so the field name is input 1 and the
// keyword input 2 in both getDClusFldPar and setDClusFldPar.
constexpr QRXUdfParam kSetFieldKeyword[] = {QRXX_SETTINGS_SELF, {"FIELDNAME", T::VARCHAR, kName},
                                            {"KEYWORD", T::VARCHAR, kName}};
// The value is declared as text whatever the keyword is, and goes to setDClusFldPar as c.text(3)
// with its indicator. A NULL field name or keyword leaves the settings unchanged, while a NULL
// value reaches the operation.
constexpr QRXUdfParam kSetFieldKeywordValue[] = {QRXX_SETTINGS_SELF,
                                                 {"FIELDNAME", T::VARCHAR, kName},
                                                 {"KEYWORD", T::VARCHAR, kName},
                                                 {"VALUE", T::VARCHAR, kName}};
// setCostMatFromZero relies on this order: table 1, actual column 2, predicted column 3, weight
// column 4. The table name may have 300 bytes and the columns 128, the same bounds at which the
// cost matrix getters refuse their results.
constexpr QRXUdfParam kSetCostMatrix[] = {QRXX_SETTINGS_SELF,
                                          {"TABLENAME", T::VARCHAR, kTable},
                                          {"ACTUALCOLUMN", T::VARCHAR, kName},
                                          {"PREDICTEDCOLUMN", T::VARCHAR, kName},
                                          {"WEIGHTCOLUMN", T::VARCHAR, kName}};
// Here the matrix name is input 1 and the table input 2, whereas a cost matrix has its table
// first. With the self input this makes six, the longest list here; nullRules has room for
// kQRXXMaxInputs, which is 8.
constexpr QRXUdfParam kSetSimMatrix[] = {QRXX_SETTINGS_SELF,
                                         {"NAME", T::VARCHAR, kName},
                                         {"TABLENAME", T::VARCHAR, kTable},
                                         {"VALUE1COLUMN", T::VARCHAR, kName},
                                         {"VALUE2COLUMN", T::VARCHAR, kName},
                                         {"SIMILARITYCOLUMN", T::VARCHAR, kName}};

// A setter that returns the settings, and any other row, of document class
// `document` (C in the operation).
#define QRXX_SET(document, C, name, in, body, ...)                                              \
  QRXX_ROW("DM_" #name, udf_##name, document, 0, in, kDocOut, K::SELF, QRXX_OP(C, body),       \
           __VA_ARGS__)
// The name is pasted into the SQL name and the entry point, so getMinData gives DM_getMinData and
// udf_getMinData, the symbol by which qrxxFindRow is asked for the row. A body may hold commas
// only inside parentheses, or the preprocessor splits it. Getters with kSet give no rules; the
// remaining nullRules are then zero, which is NULL_RESULT, but they belong to no input.
#define QRXX_GET(document, C, name, in, out, result, body, ...)                                 \
  QRXX_ROW("DM_" #name, udf_##name, document, 0, in, out, result, QRXX_OP(C, body), __VA_ARGS__)
// A value of the settings: its getter and its setter (the value passed on).
#define QRXX_VALUE(document, C, get, set, in, out, result, value, arg)                          \
  QRXX_GET(document, C, get, kSet, out, result, d.get(value, c.outNull)),                       \
      QRXX_SET(document, C, set, in, d.set(arg, c.ind(1)), R::PASSED_ON)
// A value of a field: its setter (field unchanged, value passed on) and getter.
#define QRXX_FIELD_VALUE(document, C, set, get, in, out, result, value, arg)                    \
  QRXX_SET(document, C, set, in, d.set(c.text(1), arg, c.ind(2)), R::UNCHANGED, R::PASSED_ON),  \
      QRXX_GET(document, C, get, kSetName, out, result, d.get(c.text(1), value, c.outNull),     \
               R::NULL_RESULT)
// A field that holds a role alone (target, group, item).
#define QRXX_ROLE(document, C, get, set)                                                        \
  QRXX_GET(document, C, get, kSet, kNameOut, K::VARCHAR, d.get(c.outText, c.outNull)),          \
      QRXX_SET(document, C, set, kSetName, d.set(c.text(1), c.ind(1)), R::PASSED_ON)
// The data-specification pair of a kind.
#define QRXX_DATA_SPEC(document, C, kind)                                                       \
  QRXX_SET(document, C, use##kind##DataSpec, kSetSpec, d.use##kind##DataSpec(c.text(1), c.ind(1)), \
           R::PASSED_ON),                                                                       \
      QRXX_GET(document, C, get##kind##DataSpec, kSet, kDocOut, K::DOCUMENT,                    \
               d.get##kind##DataSpec(c.outText, c.outNull))
// A text of the settings (the cost matrix's columns).
#define QRXX_TEXT(document, C, name, out)                                                       \
  QRXX_GET(document, C, name, kSet, out, K::VARCHAR, d.name(c.outText, c.outNull))
// A text of a named similarity matrix.
#define QRXX_MATRIX_TEXT(name, out)                                                             \
  QRXX_GET(D::CLUS_SETTINGS, US, name, kSetName, out, K::VARCHAR,                               \
           d.name(c.text(1), c.outText, c.outNull), R::NULL_RESULT)

// Settings without a cost matrix name a new one with the first free decimal
// text counted from 0 ("0", then "1", ...; similarity matrices count). The
// settings library counts from 1 when it chooses, so the name is set first
// and the library then makes the matrix of that name.
short setCostMatFromZero(CS& d, const QRXXCall& c) {
  // A name is chosen only when all four inputs have a value. With one of them NULL the settings
  // get no name here, and setCostMat receives the negative indicator and decides.
  const bool given = c.ind(1) >= 0 && c.ind(2) >= 0 && c.ind(3) >= 0 && c.ind(4) >= 0;
  QRXString parsed;
  short parsedNull = -1;
  // This getter is called for its status alone; the text and indicator it fills are not used. On a
  // status other than 0 the naming is skipped, yet setCostMat below still runs and supplies the
  // status that is returned.
  if (given && d.getCostMatTab(parsed, parsedNull) == 0) {
    // Both are references, because the name has to be set on the objects these calls hand out and
    // not on copies.
    qrxgDataMining::QRXGMiningSettings& settings = d.openMiningSettings();
    qrxgDataMining::QRXGClasSettings& clas = settings.openClasSettings();
    // Settings that already have a cost matrix skip the loop and keep its name. Otherwise
    // setCostMatrix on a free name is what ends it, through the condition. With matrices named "0"
    // and "2", n = 0 is taken, n = 1 is free, "1" is set and the next test stops the loop. The
    // list is finite, so a free number is found.
    for (int32_t n = 0; !clas.containsCostMatrix(); ++n) {
      const QRXString name = QRXString::fromInt(n);
      bool taken = false;
      // The whole list is searched again for each candidate, since the names may stand in any
      // order and need not be numbers.
      for (const qrxgDataMining::QRXGCategoryMatrix& m : settings.getCategoryMatrices()) {
        short read = 0;
        // Once taken is true it stays true and the remaining names are not read. A matrix without
        // a name blocks no number.
        taken = taken || (m.containsName() && m.getName(read) == name);
      }
      if (!taken) clas.setCostMatrix(name);
    }
  }
  // This runs on every path, with or without a name chosen above, and each text travels with its
  // own indicator so that a NULL can be told from an empty text.
  return d.setCostMat(c.text(1), c.ind(1), c.text(2), c.ind(2), c.text(3), c.ind(3), c.text(4),
                      c.ind(4));
}

// Each constant belongs with one class alias: kMS with MS, kCS with CS, kUS with US, kGS with GS,
// kRS with RS. The constant selects the object that is built, the alias the type to which QRXX_OP
// casts it. That static_cast is unchecked, so a row that mixes a pair compiles and then works on
// an object of the wrong type.
constexpr D kMS = D::SETTINGS;
constexpr D kCS = D::CLAS_SETTINGS;
constexpr D kUS = D::CLUS_SETTINGS;
constexpr D kGS = D::REG_SETTINGS;
constexpr D kRS = D::RULE_SETTINGS;

// The rules that end a row follow the inputs from 1 on. In setFldWeight, R::UNCHANGED belongs to
// the field name and R::PASSED_ON to the weight: a NULL name gives back the settings as they came,
// a NULL weight reaches d.setFldWeight as a negative c.ind(2). A new function needs both a
// QRXX_ENTRY and a row; without the row, qrxxFindRow has nothing to find for its symbol. The older
// names have no rows, as they call the current entry points. The table cannot be constexpr,
// because QRXX_FN uses reinterpret_cast.
const QRXXRow kRows[] = {
    // Common.
    QRXX_VALUE(kMS, MS, getExecTime, setExecTime, kSetInteger, kIntegerOut, K::INTEGER,
               c.outInteger, c.integer(1)),
    QRXX_VALUE(kMS, MS, getMinData, setMinData, kSetDouble, kDoubleOut, K::DOUBLE, c.outReal,
               c.real(1)),
    QRXX_VALUE(kMS, MS, getPowerOptions, setPowerOptions, kSetText, kTextOut, K::VARCHAR,
               c.outText, c.text(1)),
    QRXX_FIELD_VALUE(kMS, MS, setFldOutlTreat, getFldOutlTreat, kSetNameInteger, kIntegerOut,
                     K::INTEGER, c.outInteger, c.integer(2)),
    QRXX_FIELD_VALUE(kMS, MS, setFldUsageType, getFldUsageType, kSetNameInteger, kIntegerOut,
                     K::INTEGER, c.outInteger, c.integer(2)),
    QRXX_FIELD_VALUE(kMS, MS, setFldWeight, getFldWeight, kSetNameDouble, kDoubleOut, K::DOUBLE,
                     c.outReal, c.real(2)),

    // Classification.
    QRXX_GET(kCS, CS, getTreeClasPar, kSetName, kDoubleOut, K::DOUBLE,
             d.getTreeClasPar(c.text(1), c.outReal, c.outNull), R::NULL_RESULT),
    QRXX_SET(kCS, CS, setTreeClasPar, kSetNameDouble,
             d.setTreeClasPar(c.text(1), c.real(2), c.ind(2)), R::UNCHANGED, R::PASSED_ON),
    QRXX_ROLE(kCS, CS, getClasTarget, setClasTarget),
    QRXX_VALUE(kCS, CS, getClasCostRate, setClasCostRate, kSetDouble, kDoubleOut, K::DOUBLE,
               c.outReal, c.real(1)),
    QRXX_DATA_SPEC(kCS, CS, Clas),
    QRXX_TEXT(kCS, CS, getCostMatTab, kTableOut),
    QRXX_TEXT(kCS, CS, getCostMatAV, kNameOut),
    QRXX_TEXT(kCS, CS, getCostMatPV, kNameOut),
    QRXX_TEXT(kCS, CS, getCostMatWGT, kNameOut),
    QRXX_SET(kCS, CS, setCostMat, kSetCostMatrix, setCostMatFromZero(d, c), R::PASSED_ON,
             R::PASSED_ON, R::PASSED_ON, R::PASSED_ON),

    // Clustering.
    QRXX_VALUE(kUS, US, getMaxNumClus, setMaxNumClus, kSetInteger, kIntegerOut, K::INTEGER,
               c.outInteger, c.integer(1)),
    QRXX_GET(kUS, US, getDClusPar, kSetName, kDoubleOut, K::DOUBLE,
             d.getDClusPar(c.text(1), c.outReal, c.outNull), R::NULL_RESULT),
    QRXX_SET(kUS, US, setDClusPar, kSetNameDouble, d.setDClusPar(c.text(1), c.real(2), c.ind(2)),
             R::UNCHANGED, R::PASSED_ON),
    QRXX_DATA_SPEC(kUS, US, Clus),
    QRXX_FIELD_VALUE(kUS, US, setFldSimScale, getFldSimScale, kSetNameDouble, kDoubleOut,
                     K::DOUBLE, c.outReal, c.real(2)),
    QRXX_FIELD_VALUE(kUS, US, setFldSimMat, getFldSimMat, kSetNameName, kNameOut, K::VARCHAR,
                     c.outText, c.text(2)),
    QRXX_SET(kUS, US, addSimMat, kSetSimMatrix,
             d.addSimMat(c.text(1), c.ind(1), c.text(2), c.ind(2), c.text(3), c.ind(3),
                         c.text(4), c.ind(4), c.text(5), c.ind(5)),
             R::PASSED_ON, R::PASSED_ON, R::PASSED_ON, R::PASSED_ON, R::PASSED_ON),
    QRXX_SET(kUS, US, remSimMat, kSetName, d.remSimMat(c.text(1)), R::UNCHANGED),
    QRXX_GET(kUS, US, getNumSimMat, kSet, kIntegerOut, K::INTEGER,
             d.getNumSimMat(c.outInteger, c.outNull)),
    QRXX_GET(kUS, US, getSimMatName, kSetPosition, kNameOut, K::VARCHAR,
             d.getSimMatName(c.integer(1), c.outText, c.outNull), R::NULL_RESULT),
    QRXX_MATRIX_TEXT(getSimMatTab, kTableOut),
    QRXX_MATRIX_TEXT(getSimMatVal1, kNameOut),
    QRXX_MATRIX_TEXT(getSimMatVal2, kNameOut),
    QRXX_MATRIX_TEXT(getSimMatSim, kNameOut),
    QRXX_SET(kUS, US, setDClusFldPar, kSetFieldKeywordValue,
             d.setDClusFldPar(c.text(1), c.text(2), c.text(3), c.ind(3)), R::UNCHANGED,
             R::UNCHANGED, R::PASSED_ON),
    QRXX_GET(kUS, US, getDClusFldPar, kSetFieldKeyword, kNameOut, K::VARCHAR,
             d.getDClusFldPar(c.text(1), c.text(2), c.outText, c.outNull), R::NULL_RESULT,
             R::NULL_RESULT),

    // Regression. The target's getter has an SQL name of its own: qrxdall's
    // DM_getRegTarget reads the target of a model.
    QRXX_VALUE(kGS, GS, getRSquared, setRSquared, kSetDouble, kDoubleOut, K::DOUBLE, c.outReal,
               c.real(1)),
    QRXX_ROW("DM_getRegTargetFld", udf_getRegTarget, kGS, 0, kSet, kNameOut, K::VARCHAR,
             QRXX_OP(GS, d.getRegTarget(c.outText, c.outNull))),
    QRXX_SET(kGS, GS, setRegTarget, kSetName, d.setRegTarget(c.text(1), c.ind(1)), R::PASSED_ON),
    QRXX_DATA_SPEC(kGS, GS, Reg),

    // Association rules.
    QRXX_VALUE(kRS, RS, getMaxLen, setMaxLen, kSetInteger, kIntegerOut, K::INTEGER,
               c.outInteger, c.integer(1)),
    QRXX_VALUE(kRS, RS, getMinSupport, setMinSupport, kSetDouble, kDoubleOut, K::DOUBLE,
               c.outReal, c.real(1)),
    QRXX_VALUE(kRS, RS, getMinConf, setMinConf, kSetDouble, kDoubleOut, K::DOUBLE, c.outReal,
               c.real(1)),
    QRXX_ROLE(kRS, RS, getGroup, setGroup),
    QRXX_ROLE(kRS, RS, getItemFld, setItemFld),
    QRXX_VALUE(kRS, RS, getConType, setConType, kSetInteger, kIntegerOut, K::INTEGER,
               c.outInteger, c.integer(1)),
    QRXX_GET(kRS, RS, getNumConItem, kSet, kIntegerOut, K::INTEGER,
             d.getNumConItem(c.outInteger, c.outNull)),
    QRXX_GET(kRS, RS, getConItem, kSetPosition, kNameOut, K::VARCHAR,
             d.getConItem(c.integer(1), c.outText, c.outNull), R::NULL_RESULT),
    QRXX_SET(kRS, RS, addConItem, kSetName, d.addConItem(c.text(1)), R::UNCHANGED),
    QRXX_SET(kRS, RS, remConItem, kSetName, d.remConItem(c.text(1)), R::UNCHANGED),
    QRXX_DATA_SPEC(kRS, RS, Rule),
};

}  // namespace

// Defined outside the unnamed namespace so that other sources can link to it, while kRows itself
// stays private. The count comes from the array's size and follows when rows are added; note that
// a macro such as QRXX_VALUE adds two. The pointer count must not be null, as it is written
// without a test.
const QRXXRow* qrxxSettingsRows(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  // The table has static storage and belongs to this source: callers must not free it, and they
  // may keep pointers into it, as each entry point does with the row it looks up once.
  return kRows;
}
