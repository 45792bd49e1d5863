/*
 * Joins the rows of the four function families with three rows of its own into the table that
 * hosts register from, and lists the older exported names apart from it. allRows() collects
 * pointers to the family rows once; qrxxRowCount and qrxxRowAt read that list, and qrxxEntryTable
 * copies the entry part of each row into one contiguous array. Both lists are built at first use
 * and stay unchanged afterwards, so pointers into them remain valid.
 */
#include "QRXXEntryTable.h"

#include <memory>
#include <vector>

#include "QRXEnvironmentProcedures.h"
#include "QRXErrorFile.h"
#include "QRXModelingFrame.h"
#include "QRXModelingRows.h"

// The families of rows, each in the file of its functions.
const QRXXRow* qrxxMiningDataRows(int32_t* count);
const QRXXRow* qrxxDataSpecRows(int32_t* count);
const QRXXRow* qrxxSettingsRows(int32_t* count);
const QRXXRow* qrxxTaskRows(int32_t* count);

// Declares the older function and makes its record kOld_<old>. The macro opens an unnamed
// namespace itself but needs the extern "C" declaration outside one, so use it at file scope. The
// number picks the parameter list QRXX_PARAMS_n. The current name becomes mere text that the
// compiler does not check, while the function pointer is that of the older symbol.
#define QRXX_OLD(old, current, n)                  \
  extern "C" void old(QRXX_PARAMS_##n);            \
  namespace {                                      \
  const QRXXOldName kOld_##old = {#old, #current, QRXX_FN(old)}; \
  }

// The number has to agree with the definition of the function: udf_defClasTask has 20 here and in
// its QRXX_OLD_ENTRY, as udf_defClasBldTask has in its QRXX_ENTRY. This line yields the record
// kOld_udf_getNOColumns, which still has to be put into kOldNames by hand.
QRXX_OLD(udf_getNOColumns, udf_getNumColumns, 10)
QRXX_OLD(udf_genLogDataSpec, udf_genDataSpec, 11)
QRXX_OLD(udf_defClasTask, udf_defClasBldTask, 20)
QRXX_OLD(udf_clasTrainData, udf_getClasTrnData, 11)
QRXX_OLD(udf_clasValiData, udf_getClasValData, 11)
QRXX_OLD(udf_clasGetSettings, udf_getClasSettings, 11)
QRXX_OLD(udf_defClusTask, udf_defClusBldTask, 17)
QRXX_OLD(udf_clusTrainData, udf_getClusTrnData, 11)
QRXX_OLD(udf_clusGetSettings, udf_getClusSettings, 11)
QRXX_OLD(udf_defRuleTask, udf_defRuleBldTask, 17)
QRXX_OLD(udf_ruleTrainData, udf_getRuleTrnData, 11)
QRXX_OLD(udf_ruleGetSettings, udf_getRuleSettings, 11)
QRXX_OLD(udf_clasTestData, udf_getClasTestData, 11)
QRXX_OLD(udf_getNOFields, udf_getNumFields, 10)
QRXX_OLD(udf_getNONmp, udf_getNumNmp, 10)
QRXX_OLD(udf_getNOTax, udf_getNumTax, 10)
QRXX_OLD(udf_getNOTaxMap, udf_getNumTaxMap, 12)
QRXX_OLD(udf_compatibleData, udf_isCompatible, 13)
QRXX_OLD(udf_getFieldName, udf_getFldName, 12)
QRXX_OLD(udf_getFieldType, udf_getFldType, 12)
QRXX_OLD(udf_setFieldType, udf_setFldType, 15)
QRXX_OLD(udf_clasUseDataSpec, udf_useClasDataSpec, 14)
QRXX_OLD(udf_clasGetDataSpec, udf_getClasDataSpec, 11)
QRXX_OLD(udf_clasGetTarget, udf_getClasTarget, 10)
QRXX_OLD(udf_clasSetTarget, udf_setClasTarget, 13)
QRXX_OLD(udf_clasSetCostRate, udf_setClasCostRate, 13)
QRXX_OLD(udf_clusUseDataSpec, udf_useClusDataSpec, 14)
QRXX_OLD(udf_clusGetDataSpec, udf_getClusDataSpec, 11)
QRXX_OLD(udf_getNOSimMat, udf_getNumSimMat, 10)
QRXX_OLD(udf_getMaxNOClus, udf_getMaxNumClus, 10)
QRXX_OLD(udf_setMaxNOClus, udf_setMaxNumClus, 13)
QRXX_OLD(udf_ruleUseDataSpec, udf_useRuleDataSpec, 14)
QRXX_OLD(udf_ruleGetDataSpec, udf_getRuleDataSpec, 11)
QRXX_OLD(udf_getNOConstrItem, udf_getNumConItem, 10)
QRXX_OLD(udf_getMaxRuleLen, udf_getMaxLen, 10)
QRXX_OLD(udf_setMaxRuleLen, udf_setMaxLen, 13)
QRXX_OLD(udf_ruleGetGroup, udf_getGroup, 10)
QRXX_OLD(udf_ruleSetGroup, udf_setGroup, 13)
QRXX_OLD(udf_getConstrType, udf_getConType, 10)
QRXX_OLD(udf_setConstrType, udf_setConType, 13)
QRXX_OLD(udf_getConstrItem, udf_getConItem, 12)
QRXX_OLD(udf_addConstrItem, udf_addConItem, 13)
QRXX_OLD(udf_remConstrItem, udf_remConItem, 13)

namespace {

using namespace qrxxrows;

using Family = const QRXXRow* (*)(int32_t*);
// The order here sets the order of all rows, and with it the index that qrxxRowAt takes. A new
// family must be declared above and added here, or its functions are never registered.
constexpr Family kFamilies[] = {qrxxMiningDataRows, qrxxDataSpecRows, qrxxSettingsRows,
                                 qrxxTaskRows};

const std::vector<const QRXXRow*>& allRows() {
  // Owned while it fills: a first use that runs out of memory leaves nothing
  // behind, and the next one fills it again.
  static const std::vector<const QRXXRow*>* rows = [] {
    auto v = std::make_unique<std::vector<const QRXXRow*>>();
    for (Family f : kFamilies) {
      int32_t n = 0;
      const QRXXRow* r = f(&n);
      // Only the address is kept, so the array of each family must live as long as the process.
      for (int32_t i = 0; i < n; ++i) v->push_back(&r[i]);
    }
    // Ownership is given up only once the list is complete. The vector is then never freed, so its
    // rows can still be read while other static objects are being destroyed.
    return v.release();
  }();
  return *rows;
}

// The error log and the environment procedures: the process's own state,
// for no one but whom the database grants them to.
constexpr QRXUdfParam kLogInput[] = {{"COUNT", T::INTEGER, 0}};
constexpr QRXUdfParam kLogColumns[] = {{"ENTRYNUMBER", T::INTEGER, 0},
                                       {"MESSAGE", T::VARCHAR, qrxx::kLogMessageLen},
                                       {"MSGDATE", T::VARCHAR, qrxx::kLogStampLen},
                                       {"MSGTIME", T::VARCHAR, qrxx::kLogStampLen},
                                       {"MSGTYPE", T::VARCHAR, 1},
                                       {"THREADID", T::INTEGER, 0},
                                       {"EVENT", T::INTEGER, 0}};
constexpr QRXUdfParam kSetEnvInputs[] = {{"NAME", T::VARCHAR, qrxx::kBoundName},
                                         {"VALUE", T::VARCHAR, qrxx::kBoundText}};
constexpr QRXUdfParam kGetEnvList[] = {{"LIST", T::VARCHAR, qrxx::kEnvListLen}};

// Takes the row by value and returns the marked copy, so the rows below can be written as plain
// braces and none can miss the two settings they share.
QRXUdfEntry processRow(QRXUdfEntry e) {
  e.processUse = QRXProcessUse::SESSION;
  e.privileged = true;
  return e;
}

// Procedures differ from the log function in the indicator array; the rest comes from processRow.
QRXUdfEntry procedureRow(QRXUdfEntry e) {
  e.indicatorArray = true;
  return processRow(e);
}

// These entries have no QRXXRow, so qrxxRowCount does not count them and qrxxRowAt cannot reach
// them. The braces are positional: inputs with their count, then outputs with theirs. An empty
// side is nullptr and 0, as for the outputs of stp_setEnv and the inputs of stp_getEnv.
const QRXUdfEntry kOwnRows[] = {
    processRow({qrxx::kLogName, "udf_getLastErrors", QRXX_FN(udf_getLastErrors),
                QRXRoutineKind::TABLE, kLogInput, 1, kLogColumns, count(kLogColumns), -1,
                static_cast<int32_t>(sizeof(void*)), true, false}),
    procedureRow({qrxx::kSetEnvName, "stp_setEnv", QRXX_FN(stp_setEnv), QRXRoutineKind::PROCEDURE,
                  kSetEnvInputs, 2, nullptr, 0, -1, 0, false, true}),
    procedureRow({qrxx::kGetEnvName, "stp_getEnv", QRXX_FN(stp_getEnv), QRXRoutineKind::PROCEDURE,
                  nullptr, 0, kGetEnvList, 1, -1, 0, false, true}),
};

// Holds 43 records, one for each QRXX_OLD above and in the same order.
const QRXXOldName kOldNames[] = {
    kOld_udf_getNOColumns,  kOld_udf_genLogDataSpec, kOld_udf_defClasTask,
    kOld_udf_clasTrainData, kOld_udf_clasValiData,   kOld_udf_clasGetSettings,
    kOld_udf_defClusTask,   kOld_udf_clusTrainData,  kOld_udf_clusGetSettings,
    kOld_udf_defRuleTask,   kOld_udf_ruleTrainData,  kOld_udf_ruleGetSettings,
    kOld_udf_clasTestData,
    kOld_udf_getNOFields,
    kOld_udf_getNONmp,
    kOld_udf_getNOTax,
    kOld_udf_getNOTaxMap,
    kOld_udf_compatibleData,
    kOld_udf_getFieldName,
    kOld_udf_getFieldType,
    kOld_udf_setFieldType,
    kOld_udf_clasUseDataSpec,
    kOld_udf_clasGetDataSpec,
    kOld_udf_clasGetTarget,
    kOld_udf_clasSetTarget,
    kOld_udf_clasSetCostRate,
    kOld_udf_clusUseDataSpec,
    kOld_udf_clusGetDataSpec,
    kOld_udf_getNOSimMat,
    kOld_udf_getMaxNOClus,
    kOld_udf_setMaxNOClus,
    kOld_udf_ruleUseDataSpec,
    kOld_udf_ruleGetDataSpec,
    kOld_udf_getNOConstrItem,
    kOld_udf_getMaxRuleLen,
    kOld_udf_setMaxRuleLen,
    kOld_udf_ruleGetGroup,
    kOld_udf_ruleSetGroup,
    kOld_udf_getConstrType,
    kOld_udf_setConstrType,
    kOld_udf_getConstrItem,
    kOld_udf_addConstrItem,
    kOld_udf_remConstrItem,
};

}  // namespace

int32_t qrxxRowCount() { return static_cast<int32_t>(allRows().size()); }

// The index is not checked: i must be at least 0 and below qrxxRowCount().
const QRXXRow& qrxxRowAt(int32_t i) { return *allRows()[static_cast<size_t>(i)]; }

// For i below qrxxRowCount(), entry i is a copy of qrxxRowAt(i).entry. The rows of kOwnRows
// follow, so with N family rows the count is N + 3 and the log function stands at index N.
const QRXUdfEntry* qrxxEntryTable(int32_t* count) {
  static const std::vector<QRXUdfEntry>* table = [] {
    auto v = std::make_unique<std::vector<QRXUdfEntry>>();
    for (const QRXXRow* r : allRows()) v->push_back(r->entry);
    for (const QRXUdfEntry& e : kOwnRows) v->push_back(e);
    return v.release();
  }();
  *count = static_cast<int32_t>(table->size());
  // The vector does not grow after it is made, so this pointer stays good for all callers.
  return table->data();
}

const QRXXOldName* qrxxOldEntryNames(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kOldNames / sizeof kOldNames[0]);
  return kOldNames;
}
