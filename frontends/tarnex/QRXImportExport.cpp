/*
 * Turns PMML, given as a file, a value or a locator, into stored models, and stored models back
 * into PMML. The exported functions are thin wrappers that macros generate; they pass either a
 * pair of locators or a pair of values, with null for the other pair, to four shared routines.
 * Those set the result indicator to null, leave on a null input and run the work inside
 * qrxUdfGuard. Both kinds of import meet in checkAndDeliver, and imports and exports alike end in
 * deliver, the one place that clears the indicator. A path that stops earlier thus leaves a null
 * result.
 */
#include "QRXImportExport.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QRXAssocConvertV6.h"
#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXLocatorAccess.h"
#include "QRXModelCheck.h"
#include "QRXNewHandler.h"
#include "QRXSQLError.h"
#include "QRXUdfFrame.h"
#include "QRXV6Check.h"
#include "qrxdall.h"

using namespace qrxudf;

namespace {

// The encoding of PMML text that arrives in the database code page.
QRXString encodingOf(int32_t codePage) {
  // An empty name means that no code page is known; convert then picks the constructor that takes
  // no encoding.
  if (codePage == 0) return QRXString();
  // 1208 is the code page number of UTF-8 and gets its common name. Other numbers are spelled with
  // a prefix, so 819 becomes "ibm-819".
  if (codePage == 1208) return QRXString("UTF-8");
  return QRXString(("ibm-" + std::to_string(codePage)).c_str());
}

// Hands the stored model (or PMML) bytes to the caller: a new locator of
// type, or the value when its room suffices; the document reports 8919.
void deliver(QRXHeadedModel& model, const QRXDMemData& bytes, int32_t type,
             sqludf_locator* resultLocator, sqludf_lob* resultValue, int16_t* indResult,
             char* sqlState, char* message, sqludf_dbinfo* dbinfo, const char* sqlName) {
  // The locator decides the form of the result. When it is null, resultValue has to be set,
  // because the rest of the function uses it without a test.
  if (resultLocator != nullptr) {
    if (QRXCreateLocator(type, sqlState, message, dbinfo, sqlName, resultLocator) < 0) return;
    int32_t length = 0;
    // The locator is new and empty, so one append puts the whole result into it. The length
    // written back is not needed afterwards.
    if (QRXAppendLocator(resultLocator, reinterpret_cast<const char*>(bytes.data),
                         static_cast<int32_t>(bytes.length), sqlState, message, dbinfo, sqlName,
                         &length) < 0) {
      // The locator already exists at this point but will not be handed out as a result, so it is
      // released here. The indicator still holds -1 from the outer routine.
      QRXFreeLocator(resultLocator, sqlState, message, dbinfo, sqlName);
      return;
    }
    *indResult = 0;
    // Leaves before the value branch, where resultValue would be null for a locator call.
    return;
  }
  // On entry length is the room in the caller's buffer, and on success it becomes the length of
  // the result. With room for 1000 bytes and a result of 1200, the error names 1200 and 1000, and
  // both buffer and length stay as they were; a result of exactly 1000 bytes fits.
  if (resultValue->length < bytes.length) {
    const std::string needed = std::to_string(bytes.length);
    const std::string room = std::to_string(resultValue->length);
    qrxGenerateSQLError(model, QRX_SEV_ERROR, kMsgResultTooSmall, sqlState, message,
                        needed.c_str(), room.c_str());
    return;
  }
  // The test keeps memcpy from being called with a null source, which is not allowed even for zero
  // bytes. An empty result is still a result: its length becomes 0 and the indicator is cleared.
  if (bytes.length > 0) std::memcpy(resultValue->data, bytes.data, bytes.length);
  resultValue->length = bytes.length;
  *indResult = 0;
}

// Steps shared by both imports once the document exists.
void checkAndDeliver(QRXContextObject& context, QRXHeadedModel& model,
                     sqludf_locator* resultLocator, sqludf_lob* resultValue, int16_t* indResult,
                     char* sqlState, char* message, sqludf_dbinfo* dbinfo, const char* sqlName,
                     QRX_MiningFunction function) {
  // Nothing here depends on an outcome of this call, so the import goes on to the next step either
  // way.
  qrxCheckAlongFacts(model);
  QRXDMemData stored;
  // The bytes are fetched before the model is checked, but they leave only through deliver, after
  // the check has passed.
  if (model.getHeadedModelInBuffer(stored) < 0) {
    qrxReportSQLError(model, sqlState, message);
    return;
  }
  // No error is written here when the check fails. The check is given the context, which was built
  // on the same sqlState and message buffers.
  if (qrxCheckModel(context, model, function) < 0) return;
  deliver(model, stored, SQLUDF_LOCATOR_BLOB, resultLocator, resultValue, indResult, sqlState,
          message, dbinfo, sqlName);
}

// Imports PMML that the caller passes in, as a locator or as a value. The text is already in the
// database code page, so its encoding is derived from dbinfo and is not asked for.
void convert(sqludf_locator* modelLocator, sqludf_lob* modelValue, sqludf_locator* resultLocator,
             sqludf_lob* resultValue, int16_t* indModel, int16_t* indResult, char* sqlState,
             char* message, sqludf_dbinfo* dbinfo, const char* sqlName,
             QRX_MiningFunction function) {
  const int32_t codePage = qrxCCSIDFromDBINFO(dbinfo);
  QRXContextObject context(sqlState, message);
  // This early return leaves the indicator at -1, so the caller gets a null result.
  if (context.initErrorAndTrace(sqlName, codePage, nullptr) < 0) return;
  // bytes only points at the model text and does not own it; a buffer allocated for the text
  // belongs to owned. It is declared before the model and so is destroyed after it, which keeps
  // the text valid for as long as the model exists.
  std::unique_ptr<char[]> owned;
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  if (!qrxModelBytes(modelLocator, modelValue, sqlState, message, dbinfo, sqlName, owned, bytes,
                     length))
    return;
  (void)indModel;
  short status = 0;
  const QRXString encoding = encodingOf(codePage);
  // The two constructors differ only in the encoding argument. Both report failure through status
  // and not through a null pointer, so the model can be used as the source of the error text
  // below.
  std::unique_ptr<QRXHeadedModel> model(
      encoding.empty()
          ? new QRXHeadedModel(status, QRX_CALL_UDF, QRXString(sqlName),
                               QRXString::getDefaultLocale(), QRXString::fromInt(codePage), bytes,
                               length, 0)
          : new QRXHeadedModel(status, QRX_CALL_UDF, QRXString(sqlName),
                               QRXString::getDefaultLocale(), QRXString::fromInt(codePage), bytes,
                               length, encoding, 0));
  if (status < 0) {
    qrxReportSQLError(*model, sqlState, message);
    return;
  }
  checkAndDeliver(context, *model, resultLocator, resultValue, indResult, sqlState, message,
                  dbinfo, sqlName, function);
}

// Imports from a file. Both branches below leave a constructed model and its status, so that the
// error test and the delivery are written only once.
void import(const char* fileName, const char* encodingText, sqludf_locator* resultLocator,
            sqludf_lob* resultValue, int16_t* indEncoding, int16_t* indResult, char* sqlState,
            char* message, sqludf_dbinfo* dbinfo, const char* sqlName,
            QRX_MiningFunction function, int refuseV6) {
  const int32_t codePage = qrxCCSIDFromDBINFO(dbinfo);
  QRXContextObject context(sqlState, message);
  if (context.initErrorAndTrace(sqlName, codePage, nullptr) < 0) return;
  // The indicator pointer is null for the functions without an encoding argument, and a negative
  // indicator marks an SQL NULL. In both cases, and for a null text, the encoding falls back to an
  // empty string. A null encoding thus does not make the result null, unlike a null file name.
  const QRXString encoding(indEncoding != nullptr && *indEncoding >= 0 && encodingText != nullptr
                               ? encodingText
                               : "");

  // A V6 result file becomes a temporary PMML file, read back through its
  // descriptor and removed when temp goes, whatever happens.
  QRXString file(fileName);
  QRXV6TempPMML temp;
  int converted = 0;
  // Sets converted, which selects the branch below. The cast makes the compiler reject
  // qrxAssocConvertV6 if its signature does not fit QRXV6Converter.
  if (qrxCheckV6AndConvertFile(&context, sqlName, file, encoding.c_str(), codePage, nullptr,
                               converted, refuseV6, QRX_MF_ANY, temp,
                               static_cast<QRXV6Converter>(&qrxAssocConvertV6)) < 0)
    return;

  short status = 0;
  std::unique_ptr<QRXHeadedModel> model;
  std::vector<unsigned char> pmml;
  if (converted) {
    // model is still empty here, so this error has to go through the context; the later ones are
    // reported through the model.
    if (temp.readAll(pmml) < 0) {
      context.generateSqlQrxException(kMsgCannotOpenFile, QRX_SEV_ERROR, file.c_str(), nullptr);
      return;
    }
    // The caller's encoding went into the conversion call above and is not used again. The
    // converted text is read with the encoding name "system".
    model.reset(new QRXHeadedModel(status, QRX_CALL_UDF, QRXString(sqlName),
                                   QRXString::getDefaultLocale(), QRXString::fromInt(codePage),
                                   pmml.data(), static_cast<int32_t>(pmml.size()),
                                   QRXString("system"), 1));
  } else {
    // Only files below the import directory are read (no "..", no symbolic
    // links).
    model.reset(new QRXHeadedModel(status, QRX_CALL_UDF, QRXString(sqlName),
                                   QRXString::getDefaultLocale(), QRXString::fromInt(codePage),
                                   file, encoding));
  }
  // Covers both constructors, since either one has written status and set model by now.
  if (status < 0) {
    qrxReportSQLError(*model, sqlState, message);
    return;
  }
  checkAndDeliver(context, *model, resultLocator, resultValue, indResult, sqlState, message,
                  dbinfo, sqlName, function);
}

// Reads a stored model and gives back its PMML. Unlike the imports it builds no QRXContextObject
// and runs no model check; its own errors are reported through the model.
void exportModel(sqludf_locator* modelLocator, sqludf_lob* modelValue,
                 sqludf_locator* resultLocator, sqludf_lob* resultValue, int16_t* indResult,
                 char* sqlState, char* message, sqludf_dbinfo* dbinfo, const char* sqlName) {
  std::unique_ptr<char[]> owned;
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  if (!qrxModelBytes(modelLocator, modelValue, sqlState, message, dbinfo, sqlName, owned, bytes,
                     length))
    return;
  short status = 0;
  QRXHeadedModel model(status, QRX_CALL_UDF, QRXString(sqlName), QRXString::getDefaultLocale(),
                       QRXString::fromInt(qrxCCSIDFromDBINFO(dbinfo)), bytes, length, 0);
  QRXDMemData pmml;
  // PMML is asked for only if the model was read. Its status replaces the constructor's, so the
  // single test below serves both steps.
  if (status >= 0) status = model.getPMMLInBuffer(pmml);
  if (status < 0) {
    qrxReportSQLError(model, sqlState, message);
    return;
  }
  // The result is text, so a locator is created as a CLOB, whereas checkAndDeliver asks for a
  // BLOB.
  deliver(model, pmml, SQLUDF_LOCATOR_CLOB, resultLocator, resultValue, indResult, sqlState,
          message, dbinfo, sqlName);
}

}  // namespace

// Entry to convert for both forms of argument. The caller sets either the two locators or the two
// values. indModel and indResult must not be null, as both are used before the guard begins.
void qrxModelGenericConvertAny(sqludf_locator* modelLocator, sqludf_lob* modelValue,
                               sqludf_locator* resultLocator, sqludf_lob* resultValue,
                               int16_t* indModel, int16_t* indResult, char* sqlState,
                               char* message, sqludf_dbinfo* dbinfo, const char* sqlName,
                               QRX_MiningFunction function) {
  QRXNewHandler handler;
  *indResult = -1;
  // A null model gives a null result without an error: the indicator is already -1 and sqlState is
  // not touched.
  if (*indModel < 0) return;
  qrxUdfGuard(sqlName, qrxCCSIDFromDBINFO(dbinfo), indResult, sqlState, message, [&] {
    convert(modelLocator, modelValue, resultLocator, resultValue, indModel, indResult, sqlState,
            message, dbinfo, sqlName, function);
  });
}

// Entry to import. Only indFile decides on a null result here; indEncoding may itself be a null
// pointer and is passed on for import to interpret. The locator functions pass 1 for refuseV6 and
// the value functions pass 0.
void qrxModelGenericImportAny(const char* fileName, const char* encoding,
                              sqludf_locator* resultLocator, sqludf_lob* resultValue,
                              int16_t* indFile, int16_t* indEncoding, int16_t* indResult,
                              char* sqlState, char* message, sqludf_dbinfo* dbinfo,
                              const char* sqlName, QRX_MiningFunction function, int refuseV6) {
  QRXNewHandler handler;
  *indResult = -1;
  if (*indFile < 0) return;
  qrxUdfGuard(sqlName, qrxCCSIDFromDBINFO(dbinfo), indResult, sqlState, message, [&] {
    import(fileName, encoding, resultLocator, resultValue, indEncoding, indResult, sqlState,
           message, dbinfo, sqlName, function, refuseV6);
  });
}

// Locator form of the export. The value arguments go down as null, which makes deliver create a
// locator.
void qrxModelGenericExport(sqludf_locator* model, sqludf_locator* result, int16_t* indModel,
                           int16_t* indResult, char* sqlState, char* message,
                           sqludf_dbinfo* dbinfo, const char* sqlName) {
  QRXNewHandler handler;
  *indResult = -1;
  if (*indModel < 0) return;
  qrxUdfGuard(sqlName, qrxCCSIDFromDBINFO(dbinfo), indResult, sqlState, message, [&] {
    exportModel(model, nullptr, result, nullptr, indResult, sqlState, message, dbinfo, sqlName);
  });
}

// Value form of the export. The null result locator sends deliver to the caller's buffer, whose
// length must hold its capacity before the call.
void qrxModelGenericExportF(sqludf_lob* model, sqludf_lob* result, int16_t* indModel,
                            int16_t* indResult, char* sqlState, char* message,
                            sqludf_dbinfo* dbinfo, const char* sqlName) {
  QRXNewHandler handler;
  *indResult = -1;
  if (*indModel < 0) return;
  qrxUdfGuard(sqlName, qrxCCSIDFromDBINFO(dbinfo), indResult, sqlState, message, [&] {
    exportModel(nullptr, model, nullptr, result, indResult, sqlState, message, dbinfo, sqlName);
  });
}

extern "C" {

// Trailing arguments shared by the generated functions. The two unnamed texts still have to keep
// their places, because the caller passes arguments by position. The first of them is the function
// name that udf_expClasTestRes uses; the generated functions pass a fixed name of their own
// instead.
#define QRX_TEXTS_IN char* sqlState, char*, char*, char* message, sqludf_dbinfo* dbinfo

// Generates the six import functions of one kind of model. E adds an encoding, F takes and gives
// values instead of locators, and Model reads PMML passed by the caller instead of a file. The
// forms without E hand down null for both the encoding and its indicator.
#define QRX_IMPORT_KIND(Kind, fileName, modelName, function)                                     \
  void udf_imp##Kind##File(char* file, sqludf_locator* result, int16_t* indFile,                \
                           int16_t* indResult, QRX_TEXTS_IN) {                                  \
    qrxModelGenericImportAny(file, nullptr, result, nullptr, indFile, nullptr, indResult,       \
                             sqlState, message, dbinfo, fileName, function, 1);                 \
  }                                                                                             \
  void udf_imp##Kind##FileE(char* file, char* encoding, sqludf_locator* result,                 \
                            int16_t* indFile, int16_t* indEncoding, int16_t* indResult,         \
                            QRX_TEXTS_IN) {                                                     \
    qrxModelGenericImportAny(file, encoding, result, nullptr, indFile, indEncoding, indResult,  \
                             sqlState, message, dbinfo, fileName, function, 1);                 \
  }                                                                                             \
  void udf_imp##Kind##FileF(char* file, sqludf_lob* result, int16_t* indFile,                   \
                            int16_t* indResult, QRX_TEXTS_IN) {                                 \
    qrxModelGenericImportAny(file, nullptr, nullptr, result, indFile, nullptr, indResult,       \
                             sqlState, message, dbinfo, fileName, function, 0);                 \
  }                                                                                             \
  void udf_imp##Kind##FileEF(char* file, char* encoding, sqludf_lob* result, int16_t* indFile,  \
                             int16_t* indEncoding, int16_t* indResult, QRX_TEXTS_IN) {          \
    qrxModelGenericImportAny(file, encoding, nullptr, result, indFile, indEncoding, indResult,  \
                             sqlState, message, dbinfo, fileName, function, 0);                 \
  }                                                                                             \
  void udf_imp##Kind##Model(sqludf_locator* model, sqludf_locator* result, int16_t* indModel,   \
                            int16_t* indResult, QRX_TEXTS_IN) {                                 \
    qrxModelGenericConvertAny(model, nullptr, result, nullptr, indModel, indResult, sqlState,   \
                              message, dbinfo, modelName, function);                            \
  }                                                                                             \
  void udf_imp##Kind##ModelF(sqludf_lob* model, sqludf_lob* result, int16_t* indModel,          \
                             int16_t* indResult, QRX_TEXTS_IN) {                                \
    qrxModelGenericConvertAny(nullptr, model, nullptr, result, indModel, indResult, sqlState,   \
                              message, dbinfo, modelName, function);                            \
  }

// Expands to udf_impClusterFile, FileE, FileF and FileEF with the first name in their messages,
// and udf_impClusterModel and ModelF with the second. The four uses make 24 functions, one for
// each import row in the entry table, so a new kind needs six rows there.
QRX_IMPORT_KIND(Cluster, "DM_impClusFile", "DM_impClusModel", QRX_MF_CLUSTERING)
QRX_IMPORT_KIND(Classif, "DM_impClasFile", "DM_impClasModel", QRX_MF_CLASSIFICATION)
QRX_IMPORT_KIND(Regress, "DM_impRegFile", "DM_impRegModel", QRX_MF_PREDICTION)
QRX_IMPORT_KIND(Rule, "DM_impRuleFile", "DM_impRuleModel", QRX_MF_ASSOCIATION)

#undef QRX_IMPORT_KIND

#define QRX_EXPORT_KIND(Kind, name)                                                              \
  void udf_exp##Kind(sqludf_locator* model, sqludf_locator* result, int16_t* indModel,          \
                     int16_t* indResult, QRX_TEXTS_IN) {                                        \
    qrxModelGenericExport(model, result, indModel, indResult, sqlState, message, dbinfo, name); \
  }                                                                                             \
  void udf_exp##Kind##F(sqludf_lob* model, sqludf_lob* result, int16_t* indModel,               \
                        int16_t* indResult, QRX_TEXTS_IN) {                                     \
    qrxModelGenericExportF(model, result, indModel, indResult, sqlState, message, dbinfo,       \
                           name);                                                               \
  }

QRX_EXPORT_KIND(ClasModel, "DM_expClasModel")
QRX_EXPORT_KIND(ClusterModel, "DM_expClusModel")
QRX_EXPORT_KIND(RegressModel, "DM_expRegModel")
QRX_EXPORT_KIND(RuleModel, "DM_expRuleModel")

#undef QRX_EXPORT_KIND

// The test result's messages name the function as the database passes it.
void udf_expClasTestRes(sqludf_locator* model, sqludf_locator* result, int16_t* indModel,
                        int16_t* indResult, char* sqlState, char* functionName, char*,
                        char* message, sqludf_dbinfo* dbinfo) {
  // functionName takes the place of the fixed name that QRX_EXPORT_KIND would pass, and it goes
  // down the same path to the model, the locator calls and the guard.
  qrxModelGenericExport(model, result, indModel, indResult, sqlState, message, dbinfo,
                        functionName);
}
// Value form of the function above, written out for the same reason: the generated functions leave
// the name argument unnamed and could not pass it on.
void udf_expClasTestResF(sqludf_lob* model, sqludf_lob* result, int16_t* indModel,
                         int16_t* indResult, char* sqlState, char* functionName, char*,
                         char* message, sqludf_dbinfo* dbinfo) {
  qrxModelGenericExportF(model, result, indModel, indResult, sqlState, message, dbinfo,
                         functionName);
}

#undef QRX_TEXTS_IN

}  // extern "C"
