/*
 * Answers SQL functions that ask a stored model for one fact: a name or target, a count, a cost or
 * error rate, or a whole document such as its task. The entry points at the end fix the attribute
 * and pass it, directly or through the qrxModelGet functions, to getString, getInt, getRate or
 * getDocument. These set the result to NULL first and hand askStoredModel a lambda, which runs
 * once the model is read and clears the indicator only when there is an answer. The locator form
 * and the F form differ only in which of the two model pointers is null.
 */
#include "QRXModelInfo.h"

#include <cstring>
#include <memory>
#include <string>

#include "QRXHeadedModel.h"
#include "QRXImportExport.h"
#include "QRXLocatorAccess.h"
#include "QRXModelAttribute.h"
#include "QRXModelInspection.h"
#include "QRXNewHandler.h"
#include "QRXSQLError.h"
#include "QRXUdfFrame.h"
#include "qrxdall.h"

using namespace qrxudf;

namespace {

// The road of every member: a NULL model gives NULL and no message;
// otherwise the model is read, wrapped and asked (ask returns the stored
// model's status), and a failure of either is reported from the stored
// model. The result indicators are -1 before.
template <class Ask>
void askStoredModel(const sqludf_locator* locator, const sqludf_lob* value,
                    const int16_t* indModel, int16_t* indResult, char* sqlState, char* message,
                    sqludf_dbinfo* dbinfo, const char* sqlName, Ask&& ask) {
  // Nothing has been read or allocated yet; the -1 already in the result indicator stands as the
  // NULL answer.
  if (*indModel < 0) return;
  const int32_t codePage = qrxCCSIDFromDBINFO(dbinfo);
  qrxUdfGuard(sqlName, codePage, indResult, sqlState, message, [&] {
    // Declared before the model and so destroyed after it: the bytes the model was built on
    // outlive it.
    std::unique_ptr<char[]> owned;
    const unsigned char* bytes = nullptr;
    int32_t length = 0;
    // This return leaves only the lambda. qrxModelBytes has already set SQLSTATE and message, and
    // there is no model yet to report from.
    if (!qrxModelBytes(locator, value, sqlState, message, dbinfo, sqlName, owned, bytes, length))
      return;
    short status = 0;
    QRXHeadedModel model(status, QRX_CALL_UDF, QRXString(sqlName), QRXString::getDefaultLocale(),
                         QRXString::fromInt(codePage), bytes, length, 0);
    // The question is asked only if the model could be built. Its status then replaces the earlier
    // one, so the test below covers both; a positive status gives no message.
    if (status >= 0) status = ask(model, codePage);
    if (status < 0) qrxReportSQLError(model, sqlState, message);
  });
}

// Fetches a text attribute and copies it into result, limited by the bound that the lookup returns
// with it. No room is passed in, so result must be large enough for the bound of the attribute
// asked.
void getString(const sqludf_locator* locator, const sqludf_lob* value, char* result,
               int16_t* indModel, int16_t* indResult, int32_t attribute, char* sqlState,
               char* message, sqludf_dbinfo* dbinfo, const char* sqlName, int32_t clusterNumber) {
  QRXNewHandler handler;
  *indResult = -1;
  askStoredModel(locator, value, indModel, indResult, sqlState, message, dbinfo, sqlName,
                 [&](QRXHeadedModel& model, int32_t) {
                   QRXString text;
                   int notAvailable = 0;
                   int32_t bound = 0;
                   const short rc = qrxGetStringAttributeFrom(model, attribute, clusterNumber,
                                                              text, notAvailable, bound);
                   // Four cases leave the result NULL: a failure, an attribute the model lacks, an
                   // empty text, and a bound with no room beside the terminator. An empty text is
                   // thus never returned as an empty string. Only a negative rc leads to a
                   // message.
                   if (rc < 0 || notAvailable != 0 || text.length() == 0 || bound <= 1)
                     return rc;
                   // One byte of the bound is kept back: a bound of 129 passes 128 as the limit.
                   qrxCopyCut(result, text.c_str(), bound - 1, qrxUdfTextIsUTF8(dbinfo));
                   *indResult = 0;
                   return rc;
                 });
}

// Fetches an integer attribute. *result is written only together with indicator 0; otherwise the
// caller's value stays as it was and the indicator says NULL.
void getInt(const sqludf_locator* locator, const sqludf_lob* value, int32_t* result,
            int16_t* indModel, int16_t* indResult, int32_t attribute, char* sqlState,
            char* message, sqludf_dbinfo* dbinfo, const char* sqlName) {
  QRXNewHandler handler;
  *indResult = -1;
  askStoredModel(locator, value, indModel, indResult, sqlState, message, dbinfo, sqlName,
                 [&](QRXHeadedModel& model, int32_t) {
                   int32_t answer = 0;
                   // The opposite start from getString: unless the flag is cleared, the result is
                   // NULL and not the 0 that answer starts with.
                   int notAvailable = 1;
                   // Other codes have no integer fact: the flag stays set.
                   if (attribute == QRX_MA_RESULT_TYPE) notAvailable = 0;
                   const short rc = qrxGetIntAttributeFrom(model, attribute, answer, notAvailable);
                   if (rc >= 0 && notAvailable == 0) {
                     *result = answer;
                     *indResult = 0;
                   }
                   return rc;
                 });
}

enum class RateKind { COST, ERROR };

// Serves both rates; kind only picks the method of the model that is asked, and the NULL handling
// is the same for the two.
void getRate(const sqludf_locator* locator, const sqludf_lob* value, double* result,
             int16_t* indModel, int16_t* indResult, char* sqlState, char* message,
             sqludf_dbinfo* dbinfo, const char* sqlName, RateKind kind) {
  QRXNewHandler handler;
  *indResult = -1;
  askStoredModel(locator, value, indModel, indResult, sqlState, message, dbinfo, sqlName,
                 [&](QRXHeadedModel& model, int32_t) {
                   double rate = 0.0;
                   // Starts set, so that a rate is returned only when the method clears the flag;
                   // the initial 0.0 could otherwise pass for a real rate.
                   int notAvailable = 1;
                   const short rc = kind == RateKind::COST
                                        ? model.getCostRate(rate, notAvailable)
                                        : model.getErrorRate(rate, notAvailable);
                   if (rc >= 0 && notAvailable == 0) {
                     *result = rate;
                     *indResult = 0;
                   }
                   return rc;
                 });
}

enum class DocumentKind { DATA_SPEC, TASK };

// Copies a document into the caller's large object. result->length works both ways, room in bytes
// on entry and bytes used on return, so it must be set anew before each call. askStoredModel is
// given only the first indicator, so the second is handled here.
void getDocument(const sqludf_locator* locator, const sqludf_lob* value, sqludf_lob* result,
                 int16_t* indModel, int16_t* indResult1, int16_t* indResult2, char* sqlState,
                 char* message, sqludf_dbinfo* dbinfo, const char* sqlName, DocumentKind kind) {
  QRXNewHandler handler;
  *indResult1 = -1;
  *indResult2 = -1;
  askStoredModel(
      locator, value, indModel, indResult1, sqlState, message, dbinfo, sqlName,
      [&](QRXHeadedModel& model, int32_t) {
        QRXString text;
        // Must start at 0: getLogicalDataSpec does not take the flag, and a start at 1 would make
        // every data specification NULL.
        int notAvailable = 0;
        short rc = kind == DocumentKind::DATA_SPEC ? model.getLogicalDataSpec(text)
                                                   : model.getTask(text, notAvailable);
        if (rc < 0 || notAvailable != 0) return rc;
        // Counts the terminator: a text of 1000 bytes needs 1001, and a room of 1000 is refused
        // with the texts 1001 and 1000.
        const uint32_t needed = text.length() + 1;
        if (result->length < needed) {
          // The temporary strings live until the end of the full expression, so both pointers hold
          // for the call. Nothing has been written to result at this point.
          return qrxGenerateSQLError(model, -2, kMsgResultTooSmall, sqlState, message,
                                     std::to_string(needed).c_str(),
                                     std::to_string(result->length).c_str());
        }
        // Copies by length, not up to a zero byte. An empty text passes too and gives a one-byte
        // document, where getString would give NULL.
        std::memcpy(result->data, text.c_str(), text.length());
        result->data[text.length()] = '\0';
        // Replaces the room by the size used. The terminator is part of it, unlike in the model
        // export, which returns the bare PMML bytes.
        result->length = needed;
        *indResult1 = 0;
        *indResult2 = 0;
        return rc;
      });
}

}  // namespace

// The locator form: the model is read whole into a buffer that lives only for this call.
void qrxModelGetString(sqludf_locator* model, char* result, int16_t* indModel, int16_t* indResult,
                       int32_t attribute, char* sqlState, char* message, sqludf_dbinfo* dbinfo,
                       const char* sqlName, int32_t clusterNumber) {
  getString(model, nullptr, result, indModel, indResult, attribute, sqlState, message, dbinfo,
            sqlName, clusterNumber);
}

// The F form: the model's bytes are used in place, so they must stay valid until the call returns.
void qrxModelGetStringF(sqludf_lob* model, char* result, int16_t* indModel, int16_t* indResult,
                        int32_t attribute, char* sqlState, char* message, sqludf_dbinfo* dbinfo,
                        const char* sqlName, int32_t clusterNumber) {
  getString(nullptr, model, result, indModel, indResult, attribute, sqlState, message, dbinfo,
            sqlName, clusterNumber);
}

void qrxModelGetInt(sqludf_locator* model, int32_t* result, int16_t* indModel, int16_t* indResult,
                    int32_t attribute, char* sqlState, char* message, sqludf_dbinfo* dbinfo,
                    const char* sqlName) {
  getInt(model, nullptr, result, indModel, indResult, attribute, sqlState, message, dbinfo,
         sqlName);
}

void qrxModelGetIntF(sqludf_lob* model, int32_t* result, int16_t* indModel, int16_t* indResult,
                     int32_t attribute, char* sqlState, char* message, sqludf_dbinfo* dbinfo,
                     const char* sqlName) {
  getInt(nullptr, model, result, indModel, indResult, attribute, sqlState, message, dbinfo,
         sqlName);
}

// Both indicators belong to the one document and are set without a null test, so the caller must
// supply both.
void qrxModelGetLDS(sqludf_locator* model, sqludf_lob* result, int16_t* indModel,
                    int16_t* indResult1, int16_t* indResult2, char* sqlState, char* message,
                    sqludf_dbinfo* dbinfo, const char* sqlName) {
  getDocument(model, nullptr, result, indModel, indResult1, indResult2, sqlState, message, dbinfo,
              sqlName, DocumentKind::DATA_SPEC);
}

void qrxModelGetLDSF(sqludf_lob* model, sqludf_lob* result, int16_t* indModel,
                     int16_t* indResult1, int16_t* indResult2, char* sqlState, char* message,
                     sqludf_dbinfo* dbinfo, const char* sqlName) {
  getDocument(nullptr, model, result, indModel, indResult1, indResult2, sqlState, message, dbinfo,
              sqlName, DocumentKind::DATA_SPEC);
}

void qrxModelGetTask(sqludf_locator* model, sqludf_lob* result, int16_t* indModel,
                     int16_t* indResult1, int16_t* indResult2, char* sqlState, char* message,
                     sqludf_dbinfo* dbinfo, const char* sqlName) {
  getDocument(model, nullptr, result, indModel, indResult1, indResult2, sqlState, message, dbinfo,
              sqlName, DocumentKind::TASK);
}

void qrxModelGetTaskF(sqludf_lob* model, sqludf_lob* result, int16_t* indModel,
                      int16_t* indResult1, int16_t* indResult2, char* sqlState, char* message,
                      sqludf_dbinfo* dbinfo, const char* sqlName) {
  getDocument(nullptr, model, result, indModel, indResult1, indResult2, sqlState, message, dbinfo,
              sqlName, DocumentKind::TASK);
}

extern "C" {

// The trailing arguments shared by the entry points. The two unnamed char* keep their places in
// the argument list but are not read.
#define QRX_TEXTS_IN char* sqlState, char*, char*, char* message, sqludf_dbinfo* dbinfo
// Names the first of those two, for entry points that report under the name the caller passes
// instead of a fixed one.
#define QRX_TEXTS_NAMED char* sqlState, char* functionName, char*, char* message, sqludf_dbinfo* dbinfo

// A text fact: the locator entry point and its F form.
#define QRX_TEXT_FACT(entry, sqlName, attribute, Result)                                         \
  void entry(sqludf_locator* model, Result* result, int16_t* indModel, int16_t* indResult,      \
             QRX_TEXTS_IN) {                                                                    \
    qrxModelGetString(model, result, indModel, indResult, attribute, sqlState, message, dbinfo, \
                      sqlName, 0);                                                              \
  }                                                                                             \
  void entry##F(sqludf_lob* model, Result* result, int16_t* indModel, int16_t* indResult,       \
                QRX_TEXTS_IN) {                                                                 \
    qrxModelGetStringF(model, result, indModel, indResult, attribute, sqlState, message,        \
                       dbinfo, sqlName, 0);                                                     \
  }

// Defines two functions, entry and the same name with F pasted on; their argument lists differ
// only in the type of the model and must be kept in step.
#define QRX_INT_FACT(entry, sqlName, attribute)                                                  \
  void entry(sqludf_locator* model, int32_t* result, int16_t* indModel, int16_t* indResult,     \
             QRX_TEXTS_IN) {                                                                    \
    qrxModelGetInt(model, result, indModel, indResult, attribute, sqlState, message, dbinfo,    \
                   sqlName);                                                                    \
  }                                                                                             \
  void entry##F(sqludf_lob* model, int32_t* result, int16_t* indModel, int16_t* indResult,      \
                QRX_TEXTS_IN) {                                                                 \
    qrxModelGetIntF(model, result, indModel, indResult, attribute, sqlState, message, dbinfo,   \
                    sqlName);                                                                   \
  }

// Each use stands for two function definitions, so no semicolon follows. The quoted name is the
// one passed on for messages, the attribute the fact looked up; entries can share an attribute, as
// the four model names do.
QRX_TEXT_FACT(udf_getClassifModelName, "DM_getClasMdlName", QRX_MA_MODEL_NAME, char)
QRX_TEXT_FACT(udf_getClusterModelName, "DM_getClusMdlName", QRX_MA_MODEL_NAME, char)
QRX_TEXT_FACT(udf_getRegressModelName, "DM_getRegMdlName", QRX_MA_MODEL_NAME, char)
QRX_TEXT_FACT(udf_getRuleModelName, "DM_getRuleMdlName", QRX_MA_MODEL_NAME, char)
QRX_TEXT_FACT(udf_getClusterModelType, "DM_getClusterModelType", QRX_MA_CLUSTERING_MODEL_TYPE,
              char)
QRX_TEXT_FACT(udf_clasGetTarget, "DM_clasGetTarget", QRX_MA_CLASSIFICATION_TARGET, char)
QRX_TEXT_FACT(udf_getRegTarget, "DM_getRegTarget", QRX_MA_REGRESSION_TARGET, char)
QRX_INT_FACT(udf_getNOClusters, "DM_getNOClusters", QRX_MA_NUMBER_OF_CLUSTERS)
QRX_INT_FACT(udf_noRules, "DM_noRules", QRX_MA_NUMBER_OF_RULES)
QRX_INT_FACT(udf_getVLResId, "DM_getXXXVLResId", QRX_MA_RESULT_TYPE)

#undef QRX_INT_FACT
#undef QRX_TEXT_FACT

// A NULL cluster number asks for cluster 0.
void udf_getClusterName(sqludf_locator* model, int32_t* cluster, char* result, int16_t* indModel,
                        int16_t* indCluster, int16_t* indResult, QRX_TEXTS_IN) {
  // *cluster is read only when its indicator is not negative. Unlike a NULL model, a NULL number
  // does not by itself make the result NULL.
  qrxModelGetString(model, result, indModel, indResult, QRX_MA_CLUSTER_NAME, sqlState, message,
                    dbinfo, "DM_getClusMdlName", *indCluster < 0 ? 0 : *cluster);
}
void udf_getClusterNameF(sqludf_lob* model, int32_t* cluster, char* result, int16_t* indModel,
                         int16_t* indCluster, int16_t* indResult, QRX_TEXTS_IN) {
  qrxModelGetStringF(model, result, indModel, indResult, QRX_MA_CLUSTER_NAME, sqlState, message,
                     dbinfo, "DM_getClusMdlName", *indCluster < 0 ? 0 : *cluster);
}

// The rates have no qrxModelGet function between them and getRate, so the null pointer for the
// unused form is passed here.
void udf_clasCostRate(sqludf_locator* model, double* result, int16_t* indModel,
                      int16_t* indResult, QRX_TEXTS_IN) {
  getRate(model, nullptr, result, indModel, indResult, sqlState, message, dbinfo,
          "DM_clasCostRate", RateKind::COST);
}
void udf_clasCostRateF(sqludf_lob* model, double* result, int16_t* indModel, int16_t* indResult,
                       QRX_TEXTS_IN) {
  getRate(nullptr, model, result, indModel, indResult, sqlState, message, dbinfo,
          "DM_clasCostRate", RateKind::COST);
}
// Reports under functionName, where the cost rate uses a fixed name.
void udf_getClasError(sqludf_locator* model, double* result, int16_t* indModel,
                      int16_t* indResult, QRX_TEXTS_NAMED) {
  getRate(model, nullptr, result, indModel, indResult, sqlState, message, dbinfo, functionName,
          RateKind::ERROR);
}
void udf_getClasErrorF(sqludf_lob* model, double* result, int16_t* indModel, int16_t* indResult,
                       QRX_TEXTS_NAMED) {
  getRate(nullptr, model, result, indModel, indResult, sqlState, message, dbinfo, functionName,
          RateKind::ERROR);
}

// F is pasted onto core as well, so each core needs an F twin with the same argument order. texts
// may expand to a list with commas, since the preprocessor separates the arguments before it
// expands them.
#define QRX_DOCUMENT(entry, core, sqlName, texts)                                                \
  void entry(sqludf_locator* model, sqludf_lob* result, int16_t* indModel, int16_t* ind1,       \
             int16_t* ind2, texts) {                                                            \
    core(model, result, indModel, ind1, ind2, sqlState, message, dbinfo, sqlName);              \
  }                                                                                             \
  void entry##F(sqludf_lob* model, sqludf_lob* result, int16_t* indModel, int16_t* ind1,        \
                int16_t* ind2, texts) {                                                         \
    core##F(model, result, indModel, ind1, ind2, sqlState, message, dbinfo, sqlName);           \
  }

// The data specifications carry a fixed name. The task entries pass the bare word functionName,
// which has a meaning only inside the generated body and therefore needs QRX_TEXTS_NAMED.
QRX_DOCUMENT(udf_clasMdlDataSpec, qrxModelGetLDS, "DM_clasMdlDataSpec", QRX_TEXTS_IN)
QRX_DOCUMENT(udf_clusMdlDataSpec, qrxModelGetLDS, "DM_clusMdlDataSpec", QRX_TEXTS_IN)
QRX_DOCUMENT(udf_regMdlDataSpec, qrxModelGetLDS, "DM_regMdlDataSpec", QRX_TEXTS_IN)
QRX_DOCUMENT(udf_clasGetTask, qrxModelGetTask, functionName, QRX_TEXTS_NAMED)
QRX_DOCUMENT(udf_clusGetTask, qrxModelGetTask, functionName, QRX_TEXTS_NAMED)
QRX_DOCUMENT(udf_getRuleTask, qrxModelGetTask, functionName, QRX_TEXTS_NAMED)

#undef QRX_DOCUMENT
#undef QRX_TEXTS_NAMED
#undef QRX_TEXTS_IN

}  // extern "C"
