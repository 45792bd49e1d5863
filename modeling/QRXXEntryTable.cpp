#include "QRXXEntryTable.h"

#include <vector>

#include "QRXEnvironmentProcedures.h"
#include "QRXErrorFile.h"
#include "QRXModelingFrame.h"
#include "QRXModelingRows.h"

// The families of rows, each in the file of its functions.
const QRXXRow* qrxxMiningDataRows(int32_t* count);
const QRXXRow* qrxxTaskRows(int32_t* count);

#define QRXX_OLD(old, current, n)                  \
  extern "C" void old(QRXX_PARAMS_##n);            \
  namespace {                                      \
  const QRXXOldName kOld_##old = {#old, #current, QRXX_FN(old)}; \
  }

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

namespace {

using namespace qrxxrows;

using Family = const QRXXRow* (*)(int32_t*);
constexpr Family kFamilies[] = {qrxxMiningDataRows, qrxxTaskRows};

const std::vector<const QRXXRow*>& allRows() {
  static const std::vector<const QRXXRow*>* rows = [] {
    auto* v = new std::vector<const QRXXRow*>;
    for (Family f : kFamilies) {
      int32_t n = 0;
      const QRXXRow* r = f(&n);
      for (int32_t i = 0; i < n; ++i) v->push_back(&r[i]);
    }
    return v;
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

QRXUdfEntry processRow(QRXUdfEntry e) {
  e.processUse = QRXProcessUse::SESSION;
  e.privileged = true;
  return e;
}

QRXUdfEntry procedureRow(QRXUdfEntry e) {
  e.indicatorArray = true;
  return processRow(e);
}

const QRXUdfEntry kOwnRows[] = {
    processRow({qrxx::kLogName, "udf_getLastErrors", QRXX_FN(udf_getLastErrors),
                QRXRoutineKind::TABLE, kLogInput, 1, kLogColumns, count(kLogColumns), -1,
                static_cast<int32_t>(sizeof(void*)), true, false}),
    procedureRow({qrxx::kSetEnvName, "stp_setEnv", QRXX_FN(stp_setEnv), QRXRoutineKind::PROCEDURE,
                  kSetEnvInputs, 2, nullptr, 0, -1, 0, false, true}),
    procedureRow({qrxx::kGetEnvName, "stp_getEnv", QRXX_FN(stp_getEnv), QRXRoutineKind::PROCEDURE,
                  nullptr, 0, kGetEnvList, 1, -1, 0, false, true}),
};

const QRXXOldName kOldNames[] = {
    kOld_udf_getNOColumns,  kOld_udf_genLogDataSpec, kOld_udf_defClasTask,
    kOld_udf_clasTrainData, kOld_udf_clasValiData,   kOld_udf_clasGetSettings,
    kOld_udf_defClusTask,   kOld_udf_clusTrainData,  kOld_udf_clusGetSettings,
    kOld_udf_defRuleTask,   kOld_udf_ruleTrainData,  kOld_udf_ruleGetSettings,
    kOld_udf_clasTestData,
};

}  // namespace

int32_t qrxxRowCount() { return static_cast<int32_t>(allRows().size()); }

const QRXXRow& qrxxRowAt(int32_t i) { return *allRows()[static_cast<size_t>(i)]; }

const QRXUdfEntry* qrxxEntryTable(int32_t* count) {
  static const std::vector<QRXUdfEntry>* table = [] {
    auto* v = new std::vector<QRXUdfEntry>;
    for (const QRXXRow* r : allRows()) v->push_back(r->entry);
    for (const QRXUdfEntry& e : kOwnRows) v->push_back(e);
    return v;
  }();
  *count = static_cast<int32_t>(table->size());
  return table->data();
}

const QRXXOldName* qrxxOldEntryNames(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kOldNames / sizeof kOldNames[0]);
  return kOldNames;
}
