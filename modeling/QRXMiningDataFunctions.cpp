// The mining-data functions: the table, the columns with their aliases and
// the where clause of a mining data document, and the logical data
// specification made from its columns.
#include "QRXDMMiningData.h"
#include "QRXModelingRows.h"

// The number is the entry's argument count and has to match what its row adds up to, because
// qrxxRun returns at once on a difference. For udf_defMiningData that is 2 inputs, 1 result, 5
// indicators (a pair for the document, one for the name, a pair for the result), 4 report and name
// areas and the dbinfo block, 13 in all.
QRXX_ENTRY(udf_defMiningData, 13)
QRXX_ENTRY(udf_setColumns, 13)
QRXX_ENTRY(udf_setWhereClause, 13)
QRXX_ENTRY(udf_getWhereClause, 10)
QRXX_ENTRY(udf_getNumColumns, 10)
QRXX_ENTRY(udf_getColumnName, 12)
QRXX_ENTRY(udf_getFldAlias, 12)
QRXX_ENTRY(udf_setFldAlias, 15)
QRXX_ENTRY(udf_genDataSpec, 11)

QRXX_OLD_ENTRY(udf_getNOColumns, udf_getNumColumns, 10)
QRXX_OLD_ENTRY(udf_genLogDataSpec, udf_genDataSpec, 11)

namespace {

using namespace qrxxrows;
using MD = QRXDMMiningData;

// Input 0 of each list here is the document itself, so the operations in kRows count their further
// inputs from 1.
constexpr QRXUdfParam kSelf[] = {{"MININGDATA", T::DOCUMENT, kDoc}};
constexpr QRXUdfParam kSelfTable[] = {{"MININGDATA", T::DOCUMENT, kDoc},
                                      {"TABLENAME", T::VARCHAR, kTable}};
// refusedUnwritable compares the name COLUMNS to leave this input out of its character check;
// renaming it here would bring the check back.
constexpr QRXUdfParam kSelfColumns[] = {{"MININGDATA", T::DOCUMENT, kDoc},
                                        {"COLUMNS", T::VARCHAR, kText}};
constexpr QRXUdfParam kSelfWhere[] = {{"MININGDATA", T::DOCUMENT, kDoc},
                                      {"WHERECLAUSE", T::VARCHAR, kText}};
constexpr QRXUdfParam kSelfPosition[] = {{"MININGDATA", T::DOCUMENT, kDoc},
                                         {"POSITION", T::INTEGER, 0}};
constexpr QRXUdfParam kSelfColumn[] = {{"MININGDATA", T::DOCUMENT, kDoc},
                                       {"COLUMNNAME", T::VARCHAR, kName}};
// Both texts go into the document, so both are checked for characters that XML cannot carry, the
// column name first.
constexpr QRXUdfParam kSelfColumnAlias[] = {{"MININGDATA", T::DOCUMENT, kDoc},
                                            {"COLUMNNAME", T::VARCHAR, kName},
                                            {"ALIAS", T::VARCHAR, kName}};

// The trailing R values are the NULL rules of inputs 1 and 2. DM_setFldAlias returns the document
// unchanged for a NULL column name, but hands a NULL alias on through c.ind(2). K::SELF writes the
// changed document back, while DM_genDataSpec uses K::DOCUMENT because its result is a different
// document, left in c.outText.
const QRXXRow kRows[] = {
    QRXX_ROW("DM_defMiningData", udf_defMiningData, D::MINING_DATA, 0, kSelfTable, kDocOut,
             K::SELF, QRXX_OP(MD, d.defMiningData(c.text(1))), R::NULL_RESULT),
    QRXX_ROW("DM_setColumns", udf_setColumns, D::MINING_DATA, 0, kSelfColumns, kDocOut, K::SELF,
             QRXX_OP(MD, d.setColumns(c.text(1))), R::UNCHANGED),
    QRXX_ROW("DM_setWhereClause", udf_setWhereClause, D::MINING_DATA, 0, kSelfWhere, kDocOut,
             K::SELF, QRXX_OP(MD, d.setWhereClause(c.text(1), c.ind(1))), R::PASSED_ON),
    QRXX_ROW("DM_getWhereClause", udf_getWhereClause, D::MINING_DATA, 0, kSelf, kTextOut,
             K::VARCHAR, QRXX_OP(MD, d.getWhereClause(c.outText, c.outNull))),
    QRXX_ROW("DM_getNumColumns", udf_getNumColumns, D::MINING_DATA, 0, kSelf, kIntegerOut,
             K::INTEGER, QRXX_OP(MD, d.getNumColumns(c.outInteger, c.outNull))),
    QRXX_ROW("DM_getColumnName", udf_getColumnName, D::MINING_DATA, 0, kSelfPosition, kNameOut,
             K::VARCHAR, QRXX_OP(MD, d.getColumnName(c.integer(1), c.outText, c.outNull)),
             R::NULL_RESULT),
    QRXX_ROW("DM_getFldAlias", udf_getFldAlias, D::MINING_DATA, 0, kSelfColumn, kNameOut,
             K::VARCHAR, QRXX_OP(MD, d.getFldAlias(c.text(1), c.outText, c.outNull)),
             R::NULL_RESULT),
    QRXX_ROW("DM_setFldAlias", udf_setFldAlias, D::MINING_DATA, 0, kSelfColumnAlias, kDocOut,
             K::SELF, QRXX_OP(MD, d.setFldAlias(c.text(1), c.text(2), c.ind(2))), R::UNCHANGED,
             R::PASSED_ON),
    QRXX_ROW("DM_genDataSpec", udf_genDataSpec, D::MINING_DATA, 0, kSelf, kDocOut, K::DOCUMENT,
             QRXX_OP(MD, d.genDataSpec(c.outText, c.outNull))),
};

}  // namespace

// The count comes from the array's size, so a new row needs no other change here.
const QRXXRow* qrxxMiningDataRows(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  // The rows have static storage, so the pointer holds for the whole run and the caller must not
  // free it.
  return kRows;
}
