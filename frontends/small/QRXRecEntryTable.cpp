// The registration rows of qrxrec: the forms of DM_applData and
// DM_impApplData that the hosts declare. Records are large objects by value
// of the apply functions' record size, so a record built here fits them.
#include "QRXUdfEntry.h"
#include "qrxdall.h"
#include "qrxrec.h"

namespace {

using T = QRXSqlType;

// About as much as a result getter: one small text made and copied.
constexpr int32_t kRecordCost = 20;

constexpr QRXUdfParam kRecordOut[] = {{"RECORD", T::CLOB, kQRXRecordClobLen}};
constexpr QRXUdfParam kAddDouble[] = {{"RECORD", T::CLOB, kQRXRecordClobLen},
                                      {"NAME", T::VARCHAR, kQRXFieldNameLen},
                                      {"VALUE", T::DOUBLE, 0}};
constexpr QRXUdfParam kAddText[] = {{"RECORD", T::CLOB, kQRXRecordClobLen},
                                    {"NAME", T::VARCHAR, kQRXFieldNameLen},
                                    {"VALUE", T::VARCHAR, kQRXRecordLen}};
constexpr QRXUdfParam kFirstDouble[] = {{"NAME", T::VARCHAR, kQRXFieldNameLen},
                                        {"VALUE", T::DOUBLE, 0}};
constexpr QRXUdfParam kFirstText[] = {{"NAME", T::VARCHAR, kQRXFieldNameLen},
                                      {"VALUE", T::VARCHAR, kQRXRecordLen}};
constexpr QRXUdfParam kImportIn[] = {{"RECORD", T::CLOB, kQRXRecordClobLen}};

template <size_t N>
constexpr int32_t count(const QRXUdfParam (&)[N]) {
  return static_cast<int32_t>(N);
}

#define QRX_REC_ROW(sql, symbol, in, shortTexts)                                                 \
  {                                                                                              \
    sql, #symbol, reinterpret_cast<QRXUdfFunction>(&symbol), QRXRoutineKind::SCALAR, in,         \
        count(in), kRecordOut, count(kRecordOut), -1, 0, false, false, QRXProcessUse::ARGUMENTS, \
        false, kRecordCost, nullptr, shortTexts, false, false, true                              \
  }

const QRXUdfEntry kRows[] = {
    QRX_REC_ROW("DM_applData", udf_double2xml3F, kAddDouble, true),
    QRX_REC_ROW("DM_applData", udf_char2xml3F, kAddText, false),
    QRX_REC_ROW("DM_applData", udf_double2xml3NIF, kFirstDouble, true),
    QRX_REC_ROW("DM_applData", udf_char2xml3NIF, kFirstText, true),
    QRX_REC_ROW("DM_impApplData", udf_clobImportF, kImportIn, true),
};

}  // namespace

const QRXUdfEntry* qrxrecEntryTable(int32_t* count) {
  *count = static_cast<int32_t>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}
