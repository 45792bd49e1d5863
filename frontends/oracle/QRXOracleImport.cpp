// Model import: a model file on the server or PMML text in a CLOB becomes a
// stored model in a temporary BLOB, checked against the procedure's mining
// function. Each call has a context object of its own.
#include <cstring>
#include <memory>
#include <vector>

#include "QRXContextObject.h"
#include "QRXHeadedModel.h"
#include "QRXModelCheck.h"
#include "QRXNewHandler.h"
#include "QRXOracleProcedures.h"
#include "QRXSQLError.h"
#include "QRXV6Check.h"

using namespace qrxoracle;

namespace {

// Imports a model and returns it as a temporary BLOB. The public functions turn a NULL argument
// into a NULL result, then pass a body to guarded, which owns the call's context object and turns
// exceptions into Oracle errors. The body reads the handles, code page and locale into the Import,
// prepares the context object with them, and builds a QRXHeadedModel from a file or from CLOB
// text. Both ways meet in deliver, which checks the model against the mining function and writes
// it out. Errors of the work travel in the context object's state and message buffers, so
// initErrorAndTrace has to run before any step that reports there.
constexpr int32_t kMsgCannotOpenFile = 8906;

// A call of an import and the kind of model it takes.
struct Import : QRXOraCall {
  Import(OCIExtProcContext* c, const char* name, QRX_MiningFunction f)
      : QRXOraCall(c, name), function(f) {}
  QRX_MiningFunction function;
};

// The converter name of the session's code page: the CLOB's text arrives
// in it (ICU knows few code pages by their bare number).
QRXString encodingOf(int codePage) {
  // The converter is opened only to ask for its name. When none can be opened, the number itself
  // as text is the fallback, so code page 1208 would give "1208".
  UConverter* conv = QRXString::createConverter(codePage);
  if (conv == nullptr) return QRXString::fromInt(codePage);
  // Read while the converter is still open; conv must not be used after deleteConverter.
  const QRXString name = QRXString::getConverterName(conv);
  QRXString::deleteConverter(conv);
  return name;
}

// The locale pointer starts null and may stay so, hence the default. The result is a reference,
// owned elsewhere.
const QRXLocale& localeOf(const Import& im) {
  return im.locale != nullptr ? *im.locale : QRXString::getDefaultLocale();
}

// The stored model checked and written into a new temporary BLOB.
OCILobLocator* deliver(Import& im, QRXContextObject& object, QRXHeadedModel& model) {
  qrxCheckAlongFacts(model);
  QRXDMemData stored;
  // A failure here leaves its error in the model, so it is carried over into the context object,
  // whose buffers guarded raises.
  if (model.getHeadedModelInBuffer(stored) < 0) {
    qrxReportSQLError(model, object.getSqlState(), object.getMessageText());
    throw QRXSQLException();
  }
  // Runs before the BLOB is created, so a model of the wrong kind leaves no temporary large object
  // behind. The check gets the context object itself, so no report step is needed here.
  if (qrxCheckModel(object, model, im.function) < 0) throw QRXSQLException();
  OCILobLocator* lob = nullptr;
  // isError has already raised the Oracle error when it returns 1; the exception only unwinds to
  // guarded, which adds nothing for it.
  if (isError(im.context, &im.h, qrxCreateLob(&im.h, &lob, OCI_TEMP_BLOB), im.sqlName))
    throw QRXOCIException();
  // The cast only satisfies the write's non-const parameter. The bytes belong to stored, which
  // must live until the write is done.
  if (isError(im.context, &im.h,
              qrxWriteLob(&im.h, lob, const_cast<char*>(reinterpret_cast<const char*>(stored.data)),
                          static_cast<long>(stored.length)),
              im.sqlName))
    throw QRXOCIException();
  return lob;
}

OCILobLocator* fromFile(Import& im, QRXContextObject& object, const char* file, int lengthFile,
                        const char* encoding, short indEncoding) {
  // Has to come first: initErrorAndTrace takes the code page and locale read here, and later OCI
  // calls need the handles.
  im.readHandlesCodepageLocale();
  if (object.initErrorAndTrace(im.sqlName, im.codePage, im.locale) < 0) throw QRXSQLException();
  // The file argument is counted, not ended by a NUL: length 5 over "a.xmlzz" gives "a.xml". A
  // length of zero or less gives an empty name.
  const QRXString name(std::string(file, lengthFile > 0 ? static_cast<size_t>(lengthFile) : 0).c_str());
  const QRXString encodingName(indEncoding != -1 && encoding != nullptr ? encoding : "");

  // Only files below the import directory are read. A V6 result file
  // becomes a temporary PMML file, read back through its descriptor and
  // removed when temp goes, whatever happens.
  QRXString readName(name);
  QRXV6TempPMML temp;
  int converted = 0;
  // From here on readName is the file to open, while name keeps the caller's text for the error
  // message. A nonzero converted means the PMML is in temp and not in readName.
  if (qrxCheckV6AndConvertFile(&object, im.sqlName, readName, encodingName.c_str(), im.codePage,
                               im.locale, converted, 0, im.function, temp) < 0)
    throw QRXSQLException();

  short status = 0;
  std::unique_ptr<QRXHeadedModel> model;
  std::vector<unsigned char> pmml;
  // Converted PMML is read into memory and parsed from the buffer; other files are opened by the
  // model itself, with the caller's encoding name or an empty one.
  if (converted) {
    if (temp.readAll(pmml) < 0) {
      object.generateSqlQrxException(kMsgCannotOpenFile, QRX_SEV_ERROR, name.c_str(), nullptr);
      throw QRXSQLException();
    }
    model.reset(new QRXHeadedModel(status, qrxscoring::kCallType, QRXString(im.sqlName),
                                   localeOf(im), QRXString::fromInt(im.codePage), pmml.data(),
                                   static_cast<int32_t>(pmml.size()), QRXString("system"), 1));
  } else {
    model.reset(new QRXHeadedModel(status, qrxscoring::kCallType, QRXString(im.sqlName),
                                   localeOf(im), QRXString::fromInt(im.codePage), readName,
                                   encodingName));
  }
  // The constructor reports failure through status and not by throwing. The model object still
  // exists then and holds the error to report.
  if (status < 0) {
    qrxReportSQLError(*model, object.getSqlState(), object.getMessageText());
    throw QRXSQLException();
  }
  return deliver(im, object, *model);
}

OCILobLocator* fromClob(Import& im, QRXContextObject& object, OCILobLocator* pmml) {
  im.readHandlesCodepageLocale();
  if (object.initErrorAndTrace(im.sqlName, im.codePage, im.locale) < 0) throw QRXSQLException();
  char* buffer = nullptr;
  long length = 0;
  // Length 0 on entry asks for the whole CLOB, and kind 2 reads it as characters.
  const int read = qrxGetLob(&im.h, pmml, &buffer, &length, 2);
  // Takes ownership before isError can lead to a throw, so the buffer is freed on every path. It
  // is declared before model and therefore outlives it.
  std::unique_ptr<char[]> text(buffer);
  if (isError(im.context, &im.h, read, im.sqlName)) throw QRXOCIException();
  short status = 0;
  const QRXString codePage = QRXString::fromInt(im.codePage);
  QRXHeadedModel model(status, qrxscoring::kCallType, QRXString(im.sqlName), localeOf(im),
                       codePage, reinterpret_cast<const unsigned char*>(text.get()),
                       static_cast<int32_t>(length), encodingOf(im.codePage), 0);
  if (status < 0) {
    qrxReportSQLError(model, object.getSqlState(), object.getMessageText());
    throw QRXSQLException();
  }
  return deliver(im, object, model);
}

// Runs a body with the call's context object and maps its exceptions. The object lives outside the
// try block because the handlers read the error the body left in it.
template <class Body>
OCILobLocator* guarded(Import& im, short* indResult, Body body) {
  QRXNewHandler handler;
  *indResult = 0;
  QRXContextObject object(nullptr, nullptr);
  try {
    return body(object);
  } catch (const std::bad_alloc&) {
    // Building the full message may run out of memory again; the inner handler then raises a fixed
    // text that needs no formatting.
    try {
      char code[8] = "";
      char text[256] = "";
      qrxGenerateSQLError(QRX_SEV_ERROR, kMsgOutOfMemory, code, text, im.codePage, im.sqlName,
                          im.locale, nullptr, nullptr);
      raiseSQLException(im.context, code, text);
    } catch (...) {
      raiseSQLException(im.context, "20502", "Out of memory");
    }
    return nullptr;
  } catch (const QRXSQLException&) {
    // This handler must stand before the one for QRXException, its base type, which would
    // otherwise swallow the error without raising it.
    raiseSQLException(im.context, &object);
  } catch (const QRXException&) {
  } catch (...) {
    raiseSQLException(im.context, "20502", "Unexpected error");
  }
  *indResult = -1;
  return nullptr;
}

}  // namespace

OCILobLocator* qrxOracleImportModelFromFile(OCIExtProcContext* context, const char* sqlName,
                                            QRX_MiningFunction function, char* file,
                                            int lengthFile, short indFile, char* encoding,
                                            int lengthEncoding, short indEncoding,
                                            short* indResult) {
  (void)lengthEncoding;  // the name is read up to its NUL
  Import im{context, sqlName, function};
  // Only a NULL file name ends the call here; a NULL encoding is accepted and becomes an empty
  // name in fromFile.
  if (indFile == -1 || file == nullptr) {
    *indResult = -1;
    return nullptr;
  }
  // The lambda captures by reference, which holds because guarded calls it before returning.
  return guarded(im, indResult, [&](QRXContextObject& object) {
    return fromFile(im, object, file, lengthFile, encoding, indEncoding);
  });
}

OCILobLocator* qrxOracleImportModelFromClob(OCIExtProcContext* context, const char* sqlName,
                                            QRX_MiningFunction function, OCILobLocator* pmml,
                                            short indPmml, short* indResult) {
  Import im{context, sqlName, function};
  if (indPmml == -1 || pmml == nullptr) {
    *indResult = -1;
    return nullptr;
  }
  return guarded(im, indResult,
                 [&](QRXContextObject& object) { return fromClob(im, object, pmml); });
}

// Defines the file and the CLOB procedure for one kind of model. With kind Clus the names become
// impClusFileE and impClusModel, and errors carry "DM_impClusFileE" and "DM_impClusModel".
#define QRX_ORA_IMPORT(kind, function)                                                        \
  OCILobLocator* imp##kind##FileE(OCIExtProcContext* context, char* file, int lengthFile,     \
                                  short indFile, char* encoding, int lengthEncoding,          \
                                  short indEncoding, short* indResult) {                      \
    return qrxOracleImportModelFromFile(context, "DM_imp" #kind "FileE", function, file,      \
                                        lengthFile, indFile, encoding, lengthEncoding,        \
                                        indEncoding, indResult);                              \
  }                                                                                           \
  OCILobLocator* imp##kind##Model(OCIExtProcContext* context, OCILobLocator* pmml,            \
                                  short indPmml, short* indResult) {                          \
    return qrxOracleImportModelFromClob(context, "DM_imp" #kind "Model", function, pmml,      \
                                        indPmml, indResult);                                  \
  }

// The second argument is what deliver hands to qrxCheckModel, so it decides which models each pair
// of procedures accepts.
QRX_ORA_IMPORT(Clus, QRX_MF_CLUSTERING)
QRX_ORA_IMPORT(Clas, QRX_MF_CLASSIFICATION)
QRX_ORA_IMPORT(Reg, QRX_MF_PREDICTION)
QRX_ORA_IMPORT(Rule, QRX_MF_ASSOCIATION)
