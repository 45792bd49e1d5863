// The build- and test-task functions: a build task joins mining settings
// with training (and validation) data, a test task joins test data with the
// place of a stored model; the parts read back, and the names of the error
// and progress tables. Table and column names stay document data: nothing
// here builds SQL from them.
#include "QRXDMBldTask.h"
#include "QRXDMTestTask.h"
#include "QRXModelingRows.h"

// Describes the modeling functions for build and test tasks as rows of one constant table. A
// QRXX_ROW ties a function name and its entry point to a document class, a kind of mining, the
// inputs, the result and the operation called on the task object. The macros write the rows that
// differ only in the kind. qrxxTaskRows hands the table to allRows() in QRXXEntryTable.cpp, which
// joins it to the other families. A new function needs a QRXX_ENTRY and a row here; an older name
// needs a QRXX_OLD_ENTRY here, and a QRXX_OLD and a kOldNames item there.
QRXX_ENTRY(udf_defClasBldTask, 20)
QRXX_ENTRY(udf_defRegBldTask, 20)
QRXX_ENTRY(udf_defClusBldTask, 17)
QRXX_ENTRY(udf_defRuleBldTask, 17)
QRXX_ENTRY(udf_getClasSettings, 11)
QRXX_ENTRY(udf_getClusSettings, 11)
QRXX_ENTRY(udf_getRegSettings, 11)
QRXX_ENTRY(udf_getRuleSettings, 11)
QRXX_ENTRY(udf_getClasTrnData, 11)
QRXX_ENTRY(udf_getClusTrnData, 11)
QRXX_ENTRY(udf_getRegTrnData, 11)
QRXX_ENTRY(udf_getRuleTrnData, 11)
QRXX_ENTRY(udf_getClasValData, 11)
QRXX_ENTRY(udf_getRegValData, 11)
QRXX_ENTRY(udf_getErrorTab, 10)
QRXX_ENTRY(udf_setErrorTab, 13)
QRXX_ENTRY(udf_getProgTab, 10)
QRXX_ENTRY(udf_setProgTab, 13)

QRXX_ENTRY(udf_defClasTestTask, 22)
QRXX_ENTRY(udf_defRegTestTask, 22)
QRXX_ENTRY(udf_getClasTestData, 11)
QRXX_ENTRY(udf_getRegTestData, 11)
QRXX_ENTRY(udf_getClasMdlTab, 10)
QRXX_ENTRY(udf_getRegMdlTab, 10)
QRXX_ENTRY(udf_getClasMdlId, 10)
QRXX_ENTRY(udf_getRegMdlId, 10)
QRXX_ENTRY(udf_getClasMdlIdCol, 10)
QRXX_ENTRY(udf_getRegMdlIdCol, 10)
QRXX_ENTRY(udf_getClasMdlCol, 10)
QRXX_ENTRY(udf_getRegMdlCol, 10)
QRXX_ENTRY(udf_getErrorTabTT, 10)
QRXX_ENTRY(udf_getProgTabTT, 10)
QRXX_ENTRY(udf_setErrorTabTT, 13)
QRXX_ENTRY(udf_setProgTabTT, 13)

QRXX_OLD_ENTRY(udf_defClasTask, udf_defClasBldTask, 20)
QRXX_OLD_ENTRY(udf_clasTrainData, udf_getClasTrnData, 11)
QRXX_OLD_ENTRY(udf_clasValiData, udf_getClasValData, 11)
QRXX_OLD_ENTRY(udf_clasGetSettings, udf_getClasSettings, 11)
QRXX_OLD_ENTRY(udf_defClusTask, udf_defClusBldTask, 17)
QRXX_OLD_ENTRY(udf_clusTrainData, udf_getClusTrnData, 11)
QRXX_OLD_ENTRY(udf_clusGetSettings, udf_getClusSettings, 11)
QRXX_OLD_ENTRY(udf_defRuleTask, udf_defRuleBldTask, 17)
QRXX_OLD_ENTRY(udf_ruleTrainData, udf_getRuleTrnData, 11)
QRXX_OLD_ENTRY(udf_ruleGetSettings, udf_getRuleSettings, 11)
QRXX_OLD_ENTRY(udf_clasTestData, udf_getClasTestData, 11)

namespace {

using namespace qrxxrows;
using BT = QRXDMBldTask;
using TT = QRXDMTestTask;

constexpr int32_t kNone = 0;
constexpr int32_t kClus = 1;
constexpr int32_t kClas = 2;
constexpr int32_t kReg = 3;
constexpr int32_t kRule = 4;

// The getters take the task document alone, at position 0. The operations count from there, so
// c.text(1) is the first input after the document.
constexpr QRXUdfParam kBuild[] = {{"BUILDTASK", T::DOCUMENT, kDoc}};
constexpr QRXUdfParam kTest[] = {{"TESTTASK", T::DOCUMENT, kDoc}};
// The setters find the table name at position 1, which is why they read c.text(1) and c.ind(1).
constexpr QRXUdfParam kBuildTable[] = {{"BUILDTASK", T::DOCUMENT, kDoc},
                                       {"TABLENAME", T::VARCHAR, kTable}};
// The same pair for test tasks, kept as an array of its own because the first parameter is called
// TESTTASK, not BUILDTASK.
constexpr QRXUdfParam kTestTable[] = {{"TESTTASK", T::DOCUMENT, kDoc},
                                      {"TABLENAME", T::VARCHAR, kTable}};
// The order is binding, as the definers of kClas and kReg take these inputs by number: c.text(1)
// is TRAININGDATA, c.text(2) VALIDATIONDATA and c.text(3) SETTINGS. All are documents, so swapping
// two lines here would still compile and hand the settings over as data.
constexpr QRXUdfParam kDefValidated[] = {{"BUILDTASK", T::DOCUMENT, kDoc},
                                         {"TRAININGDATA", T::DOCUMENT, kDoc},
                                         {"VALIDATIONDATA", T::DOCUMENT, kDoc},
                                         {"SETTINGS", T::DOCUMENT, kDoc}};
// kClus and kRule tasks take no validation data, so SETTINGS moves up from position 3 to position
// 2. Their definers therefore get two pairs of text and indicator, their rows list R::PASSED_ON
// twice, and only kClas and kReg have a getValData row.
constexpr QRXUdfParam kDefTrained[] = {{"BUILDTASK", T::DOCUMENT, kDoc},
                                       {"TRAININGDATA", T::DOCUMENT, kDoc},
                                       {"SETTINGS", T::DOCUMENT, kDoc}};
// d.defTestTask gets positions 1 to 5 in this order. Mind that MODELCOLUMN comes before IDCOLUMN:
// both are names of the same type and bound, so the compiler would not notice an exchange.
constexpr QRXUdfParam kDefTest[] = {{"TESTTASK", T::DOCUMENT, kDoc},
                                    {"TESTDATA", T::DOCUMENT, kDoc},
                                    {"MODELTABLE", T::VARCHAR, kTable},
                                    {"MODELCOLUMN", T::VARCHAR, kName},
                                    {"IDCOLUMN", T::VARCHAR, kName},
                                    {"MODELID", T::VARCHAR, kName}};

// The getters of one kind of build task.
#define QRXX_BUILD_PARTS(kind, kernel)                                                           \
  QRXX_ROW("DM_get" #kind "Settings", udf_get##kind##Settings, D::BUILD_TASK, kernel, kBuild,    \
           kDocOut, K::DOCUMENT, QRXX_OP(BT, d.getSettings(c.outText, c.outNull))),              \
      QRXX_ROW("DM_get" #kind "TrnData", udf_get##kind##TrnData, D::BUILD_TASK, kernel, kBuild,  \
               kDocOut, K::DOCUMENT, QRXX_OP(BT, d.getTrnData(c.outText, c.outNull)))
// The getters of one kind of test task.
#define QRXX_TEST_PARTS(kind, kernel)                                                            \
  QRXX_ROW("DM_get" #kind "TestData", udf_get##kind##TestData, D::TEST_TASK, kernel, kTest,      \
           kDocOut, K::DOCUMENT, QRXX_OP(TT, d.getTestData(c.outText, c.outNull))),              \
      QRXX_ROW("DM_get" #kind "MdlTab", udf_get##kind##MdlTab, D::TEST_TASK, kernel, kTest,      \
               kTableOut, K::VARCHAR, QRXX_OP(TT, d.getMdlTab(c.outText, c.outNull))),           \
      QRXX_ROW("DM_get" #kind "MdlId", udf_get##kind##MdlId, D::TEST_TASK, kernel, kTest,        \
               kNameOut, K::VARCHAR, QRXX_OP(TT, d.getMdlID(c.outText, c.outNull))),             \
      QRXX_ROW("DM_get" #kind "MdlIdCol", udf_get##kind##MdlIdCol, D::TEST_TASK, kernel, kTest,  \
               kNameOut, K::VARCHAR, QRXX_OP(TT, d.getMdlIDCol(c.outText, c.outNull))),          \
      QRXX_ROW("DM_get" #kind "MdlCol", udf_get##kind##MdlCol, D::TEST_TASK, kernel, kTest,      \
               kNameOut, K::VARCHAR, QRXX_OP(TT, d.getMdlCol(c.outText, c.outNull)))
// The error and progress tables of one task class (suffix "" or TT).
#define QRXX_TABLES(document, C, self, selfTable, suffix)                                        \
  QRXX_ROW("DM_getErrorTab" #suffix, udf_getErrorTab##suffix, document, kNone, self, kTableOut,  \
           K::VARCHAR, QRXX_OP(C, d.getErrorTab(c.outText, c.outNull))),                         \
      QRXX_ROW("DM_setErrorTab" #suffix, udf_setErrorTab##suffix, document, kNone, selfTable,    \
               kDocOut, K::SELF, QRXX_OP(C, d.setErrorTab(c.text(1), c.ind(1))), R::PASSED_ON),  \
      QRXX_ROW("DM_getProgTab" #suffix, udf_getProgTab##suffix, document, kNone, self,           \
               kTableOut, K::VARCHAR, QRXX_OP(C, d.getProgTab(c.outText, c.outNull))),           \
      QRXX_ROW("DM_setProgTab" #suffix, udf_setProgTab##suffix, document, kNone, selfTable,      \
               kDocOut, K::SELF, QRXX_OP(C, d.setProgTab(c.text(1), c.ind(1))), R::PASSED_ON)

// QRXX_DEF_TEST(Clas, kClas) gives the name DM_defClasTestTask and the entry point
// udf_defClasTestTask. The result is K::SELF, as for the setters: the operation works on d and is
// given no c.outText, unlike the getters. Each of the five inputs after the document has its
// R::PASSED_ON, so an input added to kDefTest needs one more here and one more pair in the call.
#define QRXX_DEF_TEST(kind, kernel)                                                              \
  QRXX_ROW("DM_def" #kind "TestTask", udf_def##kind##TestTask, D::TEST_TASK, kernel, kDefTest,   \
           kDocOut, K::SELF,                                                                     \
           QRXX_OP(TT, d.defTestTask(c.text(1), c.ind(1), c.text(2), c.ind(2), c.text(3),        \
                                     c.ind(3), c.text(4), c.ind(4), c.text(5), c.ind(5))),       \
           R::PASSED_ON, R::PASSED_ON, R::PASSED_ON, R::PASSED_ON, R::PASSED_ON)

// There are 34 rows, 18 for build tasks and 16 for test tasks, one for each QRXX_ENTRY above; the
// older names have none. QRXX_TABLES serves both task classes through its last argument: left
// empty it yields DM_getErrorTab and udf_getErrorTab, while TT yields DM_getErrorTabTT and
// udf_getErrorTabTT. The comma before the empty argument has to stay, since the macro takes five.
const QRXXRow kRows[] = {
    QRXX_ROW("DM_defClasBldTask", udf_defClasBldTask, D::BUILD_TASK, kClas, kDefValidated,
             kDocOut, K::SELF,
             QRXX_OP(BT, d.defClasBldTask(c.text(1), c.ind(1), c.text(2), c.ind(2), c.text(3),
                                          c.ind(3))),
             R::PASSED_ON, R::PASSED_ON, R::PASSED_ON),
    QRXX_ROW("DM_defRegBldTask", udf_defRegBldTask, D::BUILD_TASK, kReg, kDefValidated, kDocOut,
             K::SELF,
             QRXX_OP(BT, d.defRegBldTask(c.text(1), c.ind(1), c.text(2), c.ind(2), c.text(3),
                                         c.ind(3))),
             R::PASSED_ON, R::PASSED_ON, R::PASSED_ON),
    QRXX_ROW("DM_defClusBldTask", udf_defClusBldTask, D::BUILD_TASK, kClus, kDefTrained, kDocOut,
             K::SELF, QRXX_OP(BT, d.defClusBldTask(c.text(1), c.ind(1), c.text(2), c.ind(2))),
             R::PASSED_ON, R::PASSED_ON),
    QRXX_ROW("DM_defRuleBldTask", udf_defRuleBldTask, D::BUILD_TASK, kRule, kDefTrained, kDocOut,
             K::SELF, QRXX_OP(BT, d.defRuleBldTask(c.text(1), c.ind(1), c.text(2), c.ind(2))),
             R::PASSED_ON, R::PASSED_ON),
    QRXX_BUILD_PARTS(Clas, kClas),
    QRXX_BUILD_PARTS(Clus, kClus),
    QRXX_BUILD_PARTS(Reg, kReg),
    QRXX_BUILD_PARTS(Rule, kRule),
    QRXX_ROW("DM_getClasValData", udf_getClasValData, D::BUILD_TASK, kClas, kBuild, kDocOut,
             K::DOCUMENT, QRXX_OP(BT, d.getValData(c.outText, c.outNull))),
    QRXX_ROW("DM_getRegValData", udf_getRegValData, D::BUILD_TASK, kReg, kBuild, kDocOut,
             K::DOCUMENT, QRXX_OP(BT, d.getValData(c.outText, c.outNull))),
    QRXX_TABLES(D::BUILD_TASK, BT, kBuild, kBuildTable, ),

    QRXX_DEF_TEST(Clas, kClas),
    QRXX_DEF_TEST(Reg, kReg),
    QRXX_TEST_PARTS(Clas, kClas),
    QRXX_TEST_PARTS(Reg, kReg),
    QRXX_TABLES(D::TEST_TASK, TT, kTest, kTestTable, TT),
};

}  // namespace

// The count comes from the size of the array, so a new row needs no change here. kRows has
// internal linkage, and other files reach it through this function.
const QRXXRow* qrxxTaskRows(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  // The caller gets the array itself, not a copy. allRows() keeps pointers to its rows until the
  // process ends, so they must stay in static storage.
  return kRows;
}
