// Model queries and exports over a stored model read whole per call, the
// process environment and the cache's model names.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "QRXHeadedModel.h"
#include "QRXEnvironment.h"
#include "QRXModelAttribute.h"
#include "QRXModelCache.h"
#include "QRXNewHandler.h"
#include "QRXOracleProcedures.h"
#include "QRXSQLError.h"

using namespace qrxoracle;

namespace {

// A call with the stored model's bytes, read whole.
struct Query : QRXOraCall {
  using QRXOraCall::QRXOraCall;
  // Held in the call's Query, so the bytes outlive the model built over them: each caller declares
  // q before its stored model.
  std::unique_ptr<char[]> bytes;
  // Set to 0 before the read to ask for the whole object; afterwards the number of bytes read.
  long length = 0;
};

// The stored model built from the whole object; null after its error was
// raised.
std::unique_ptr<QRXHeadedModel> readStoredModel(Query& q, OCILobLocator* model) {
  char* buffer = nullptr;
  q.length = 0;
  // Kind 1 reads the object as binary, so the stored model's bytes arrive without character
  // conversion.
  const int status = qrxGetLob(&q.h, model, &buffer, &q.length, 1);
  // Ownership is taken before the status is looked at, because the next line may throw.
  q.bytes.reset(buffer);
  if (isError(q.context, &q.h, status, q.sqlName)) throw QRXOCIException();
  short rc = 0;
  std::unique_ptr<QRXHeadedModel> stored(new QRXHeadedModel(
      rc, qrxscoring::kCallType, QRXString(q.sqlName),
      q.locale != nullptr ? *q.locale : QRXString::getDefaultLocale(),
      QRXString::fromInt(q.codePage), reinterpret_cast<const unsigned char*>(q.bytes.get()),
      static_cast<int32_t>(q.length), 0));
  // Two ways to fail: an OCI error throws, while a model that cannot be built raises its own error
  // here and returns null. Callers must test for null.
  if (rc < 0) {
    raiseSQLException(q.context, *stored);
    return nullptr;
  }
  return stored;
}

// Usable even when memory ran out before the session was read: the code page is then still 437 and
// the locale null.
void raiseMemory(const Query& q) { raiseSQLMemoryException(q.context, q.codePage, q.locale, q.sqlName); }

// Copies the text into call memory with its NUL. "abc" takes 4 bytes and gives length 3 and
// indicator 0; an empty text gives length 0 and indicator -1, which is SQL NULL.
char* textResult(OCIExtProcContext* context, const std::string& text, short* indResult,
                 int* lengthResult) {
  char* out = static_cast<char*>(ociepacm(context, text.size() + 1));
  if (out == nullptr) throw std::bad_alloc();
  std::memcpy(out, text.c_str(), text.size() + 1);
  *lengthResult = static_cast<int>(text.size());
  *indResult = text.empty() ? -1 : 0;
  return out;
}

// The cluster number truncated toward zero.
int32_t clusterNumber(Query& q, OCINumber* cluster) {
  // The cast drops the fraction: 2.9 becomes 2 and -0.5 becomes 0.
  double value = 0;
  if (isError(q.context, &q.h, OCINumberToReal(q.h.errhp, cluster, sizeof value, &value),
              q.sqlName))
    throw QRXOCIException();
  return static_cast<int32_t>(value);
}

// Answers the text queries. The outputs are set to NULL first, so each early return is a NULL
// result, with an error raised only where something failed.
char* stringAttribute(OCIExtProcContext* context, OCILobLocator* model, short indModel,
                      OCINumber* cluster, short indCluster, short* indResult, int* lengthResult,
                      const char* sqlName, int32_t attribute) {
  QRXNewHandler handler;
  *indResult = -1;
  *lengthResult = 0;
  // Only the cluster name needs a cluster number. For other attributes a missing cluster argument
  // must not turn the result into NULL.
  const bool needsCluster = attribute == QRX_MA_CLUSTER_NAME;
  if (indModel == -1 || model == nullptr ||
      (needsCluster && (indCluster == -1 || cluster == nullptr)))
    return nullptr;
  // Declared outside the try block because the out of memory handler needs its code page and
  // locale.
  Query q{context, sqlName};
  try {
    q.readHandlesCodepageLocale();
    std::unique_ptr<QRXHeadedModel> stored = readStoredModel(q, model);
    if (!stored) return nullptr;
    const int32_t number = needsCluster ? clusterNumber(q, cluster) : 0;
    QRXString text;
    int notAvailable = 0;
    int32_t bound = 0;
    // Failure and absence are kept apart: a negative result raises the model's error, while
    // notAvailable becomes an empty text and so a NULL without error.
    if (qrxGetStringAttributeFrom(*stored, attribute, number, text, notAvailable, bound) < 0) {
      raiseSQLException(context, *stored);
      return nullptr;
    }
    return textResult(context, notAvailable ? std::string() : std::string(text.c_str()), indResult,
                      lengthResult);
  } catch (const std::bad_alloc&) {
    raiseMemory(q);
  } catch (const QRXException&) {
  } catch (...) {
    raiseSQLException(context, "20502", "Unexpected error");
  }
  *indResult = -1;
  return nullptr;
}

// Answers the number queries. The indicator starts at -1 and becomes 0 only after a value was
// found and converted, so each other way out means NULL.
OCINumber* numberAttribute(OCIExtProcContext* context, OCILobLocator* model, short indModel,
                           short* indResult, const char* sqlName, int32_t attribute) {
  QRXNewHandler handler;
  *indResult = -1;
  Query q{context, sqlName};
  OCINumber* out = nullptr;
  try {
    q.readHandlesCodepageLocale();
    // Allocated before the arguments are tested, so a NULL model still returns a valid number, set
    // to zero, with indicator -1.
    out = static_cast<OCINumber*>(ociepacm(context, sizeof(OCINumber)));
    if (out == nullptr) throw std::bad_alloc();
    OCINumberSetZero(q.h.errhp, out);
    if (indModel == -1 || model == nullptr) return out;
    std::unique_ptr<QRXHeadedModel> stored = readStoredModel(q, model);
    if (!stored) return out;
    int notAvailable = 0;
    sword converted = OCI_SUCCESS;
    // QRX_MA_NONE names no attribute; it selects the cost rate, which is a double and needs the
    // other conversion.
    if (attribute == QRX_MA_NONE) {
      double rate = 0;
      if (stored->getCostRate(rate, notAvailable) < 0) {
        raiseSQLException(context, *stored);
        return out;
      }
      // When the rate is not available, nothing is converted: the number stays zero, converted
      // stays OCI_SUCCESS, isError lets it pass and the indicator remains -1.
      if (!notAvailable) converted = OCINumberFromReal(q.h.errhp, &rate, sizeof rate, out);
    } else {
      int32_t value = 0;
      if (qrxGetIntAttributeFrom(*stored, attribute, value, notAvailable) < 0) {
        raiseSQLException(context, *stored);
        return out;
      }
      if (!notAvailable)
        converted = OCINumberFromInt(q.h.errhp, &value, sizeof value, OCI_NUMBER_SIGNED, out);
    }
    if (isError(context, &q.h, converted, sqlName)) return out;
    if (!notAvailable) *indResult = 0;
  } catch (const std::bad_alloc&) {
    raiseMemory(q);
  } catch (const QRXException&) {
  } catch (...) {
    raiseSQLException(context, "20502", "Unexpected error");
  }
  return out;
}

// Writes PMML or the logical data specification into a large object the caller supplies; none is
// created here. *indOut works both ways: -1 on entry means there is no target, and it is set to 0
// only after the write succeeded. On failure it keeps its entry value.
void exportInto(OCIExtProcContext* context, OCILobLocator* model, short indModel,
                OCILobLocator* out, short* indOut, const char* sqlName, bool pmml) {
  QRXNewHandler handler;
  Query q{context, sqlName};
  try {
    q.readHandlesCodepageLocale();
    // The handles are read before this test, so a failure there is raised even when an argument is
    // NULL. The null test of indOut must precede its use.
    if (indModel == -1 || model == nullptr || out == nullptr || indOut == nullptr ||
        *indOut == -1)
      return;
    std::unique_ptr<QRXHeadedModel> stored = readStoredModel(q, model);
    if (!stored) return;
    // Both holders are declared here because bytes below points into one of them until the write
    // is done.
    QRXDMemData data;
    QRXString spec;
    const short status = pmml ? stored->getPMMLInBuffer(data) : stored->getLogicalDataSpec(spec);
    if (status < 0) {
      raiseSQLException(context, *stored);
      return;
    }
    char* bytes = pmml ? const_cast<char*>(reinterpret_cast<const char*>(data.data)) : const_cast<char*>(spec.c_str());
    const long length = pmml ? static_cast<long>(data.length) : static_cast<long>(spec.length());
    if (isError(context, &q.h, qrxWriteLob(&q.h, out, bytes, length), sqlName)) return;
    *indOut = 0;
  } catch (const std::bad_alloc&) {
    raiseMemory(q);
  } catch (const QRXException&) {
  } catch (...) {
    raiseSQLException(context, "20502", "Unexpected error");
  }
}

// The settings a session may change for the whole process: trace levels and
// components and the cache's size. Nothing that names a file or directory,
// and not the cache switch.
const char* const kAllowed[] = {"QRX_TRACELEVEL", "QRX_TRACECOMP", "QRX_MX_TRACELEVEL",
                                "QRX_MX_TRACECOMP", "QRX_MX_MAX_OPEN_MODELS"};

// One piece "NAME=value": sets the variable; "NAME=" removes it. Anything
// else is skipped.
void setPiece(const std::string& piece) {
  // The first equals sign splits the piece, so a value may contain more of them. In
  // "QRX_TRACELEVEL=2" it is at 14, which is also the length of the name. Position 0 would mean an
  // empty name.
  const size_t eq = piece.find('=');
  if (eq == std::string::npos || eq == 0) return;
  // The list is checked before anything is set; this is the only gate between a caller's text and
  // the process environment.
  if (!qrxOracleEnvironmentAllowed(piece.c_str(), eq)) return;
  const std::string name = piece.substr(0, eq);
  const std::string value = piece.substr(eq + 1);
  // A null value removes the variable, which is how "NAME=" takes effect.
  qrxSetEnvironment(name.c_str(), value.empty() ? nullptr : value.c_str());
}

}  // namespace

// The name need not end at length, so the lengths are compared first and then that many
// characters. The shorter "QRX_TRACE" therefore does not match "QRX_TRACELEVEL". Case matters.
bool qrxOracleEnvironmentAllowed(const char* name, size_t length) {
  for (const char* allowed : kAllowed)
    if (std::strlen(allowed) == length && std::strncmp(allowed, name, length) == 0) return true;
  return false;
}

// These queries have no cluster argument, so they pass a null one with indicator 0;
// stringAttribute ignores both unless the attribute is the cluster name.
#define QRX_ORA_TEXT_QUERY(name, sqlName, attribute)                                          \
  char* name(OCIExtProcContext* context, OCILobLocator* model, short indModel,               \
             short* indResult, int* lengthResult) {                                           \
    return stringAttribute(context, model, indModel, nullptr, 0, indResult, lengthResult,     \
                           sqlName, attribute);                                               \
  }
#define QRX_ORA_NUMBER_QUERY(name, sqlName, attribute)                                             \
  OCINumber* name(OCIExtProcContext* context, OCILobLocator* model, short indModel,               \
                  short* indResult) {                                                              \
    return numberAttribute(context, model, indModel, indResult, sqlName, attribute);               \
  }
// The last argument picks the content: true for PMML, false for the logical data specification.
#define QRX_ORA_EXPORT(name, sqlName, pmml)                                                        \
  void name(OCIExtProcContext* context, OCILobLocator* model, short indModel, OCILobLocator* out, \
            short* indOut) {                                                                       \
    exportInto(context, model, indModel, out, indOut, sqlName, pmml);                             \
  }

// The quoted name is the one used in error messages and may differ from the C name, as with
// getClasTarget and "DM_clasGetTarget".
QRX_ORA_TEXT_QUERY(getClusMdlName, "DM_getClusMdlName", QRX_MA_MODEL_NAME)
QRX_ORA_TEXT_QUERY(getClusterModelType, "DM_getClusterModelType", QRX_MA_CLUSTERING_MODEL_TYPE)
QRX_ORA_NUMBER_QUERY(getNOClusters, "DM_getNOClusters", QRX_MA_NUMBER_OF_CLUSTERS)
QRX_ORA_EXPORT(expClusModel, "DM_expClusModel", true)
QRX_ORA_EXPORT(clusMdlDataSpec, "DM_clusMdlDataSpec", false)
QRX_ORA_TEXT_QUERY(getClasMdlName, "DM_getClasMdlName", QRX_MA_MODEL_NAME)
QRX_ORA_TEXT_QUERY(getClasTarget, "DM_clasGetTarget", QRX_MA_CLASSIFICATION_TARGET)
QRX_ORA_NUMBER_QUERY(clasCostRate, "DM_clasCostRate", QRX_MA_NONE)
QRX_ORA_EXPORT(expClasModel, "DM_expClasModel", true)
QRX_ORA_EXPORT(clasMdlDataSpec, "DM_clasMdlDataSpec", false)
QRX_ORA_TEXT_QUERY(getRegMdlName, "DM_getRegMdlName", QRX_MA_MODEL_NAME)
QRX_ORA_TEXT_QUERY(getRegTarget, "DM_getRegTarget", QRX_MA_REGRESSION_TARGET)
QRX_ORA_EXPORT(expRegModel, "DM_expRegModel", true)
QRX_ORA_EXPORT(regMdlDataSpec, "DM_regMdlDataSpec", false)
QRX_ORA_TEXT_QUERY(getRuleMdlName, "DM_getRuleMdlName", QRX_MA_MODEL_NAME)

char* getClusterName(OCIExtProcContext* context, OCILobLocator* model, short indModel,
                     OCINumber* cluster, short indCluster, short* indResult, int* lengthResult) {
  return stringAttribute(context, model, indModel, cluster, indCluster, indResult, lengthResult,
                         "DM_getClusMdlName", QRX_MA_CLUSTER_NAME);
}

// Joins name and value to one text and cuts it at tabs, so one call can change several settings.
// Name QRX_TRACELEVEL with the value "2", a tab and "QRX_TRACECOMP=11" gives two pieces. A NULL or
// empty value leaves "NAME=", which removes the variable.
void passEnvironment(OCIExtProcContext*, char* name, int lengthName, short indName, char* value,
                     int lengthValue, short indValue) {
  if (indName == -1 || name == nullptr || lengthName <= 0) return;
  // No error is raised from here. Pieces are applied one by one, so those set before a failure
  // stay set.
  try {
    std::string text(name, static_cast<size_t>(lengthName));
    text += '=';
    if (indValue != -1 && value != nullptr && lengthValue > 0)
      text.append(value, static_cast<size_t>(lengthValue));
    // Tabs separate further NAME=value pieces.
    size_t from = 0;
    // The last piece ends at the text's size, which moves from one past it and ends the loop.
    // After a trailing tab, from equals the size; substr still allows that and gives an empty
    // piece, which setPiece skips.
    while (from <= text.size()) {
      size_t tab = text.find('\t', from);
      if (tab == std::string::npos) tab = text.size();
      setPiece(text.substr(from, tab - from));
      from = tab + 1;
    }
  } catch (...) {
  }
}

// Lists the allowed settings that are set, one "NAME=value" line each. With none set the result is
// an empty text with indicator 0, not the NULL that textResult would give.
char* readEnvironment(OCIExtProcContext* context, short* indResult, int* lengthResult) {
  *indResult = -1;
  *lengthResult = 0;
  try {
    std::string text;
    std::string value;
    for (const char* name : kAllowed) {
      if (qrxGetEnvironment(name, value)) text += std::string(name) + "=" + value + "\n";
    }
    // Reserves one byte more than the text for the NUL that the copy below includes.
    char* out = static_cast<char*>(ociepacm(context, text.size() + 1));
    if (out == nullptr) return nullptr;
    std::memcpy(out, text.c_str(), text.size() + 1);
    *lengthResult = static_cast<int>(text.size());
    *indResult = 0;
    return out;
  } catch (...) {
    return nullptr;
  }
}

// Gives the model name at position 0 or 1 of the cache's id list. "-" stands for a position with
// no entry, whereas NULL means a missing argument, another position, a failure or an entry without
// a name.
char* getCacheInfo(OCIExtProcContext* context, OCINumber* position, short indPosition,
                   short* indResult, int* lengthResult) {
  *indResult = -1;
  *lengthResult = 0;
  Query q{context, "DM_getCacheInfo"};
  try {
    if (getHandlesCodepageLocale(context, &q.h, &q.codePage, &q.locale) != 0) return nullptr;
    if (indPosition == -1 || position == nullptr) return nullptr;
    void* object = nullptr;
    // The cache is consulted only when the session already has a context object; otherwise the
    // answer is NULL.
    if (getSessionContextPointer(&q.h, &object) != 0 || object == nullptr) return nullptr;
    double value = 0;
    if (OCINumberToReal(q.h.errhp, position, sizeof value, &value) != OCI_SUCCESS) return nullptr;
    // Truncated before the range test, so 1.7 counts as position 1.
    const int32_t at = static_cast<int32_t>(value);
    if (at != 0 && at != 1) return nullptr;
    QRXModelCache* cache = QRXModelCache::getModelCache();
    int32_t count = 0;
    // The id array and the row below are owned here and freed when they go out of scope.
    std::unique_ptr<int32_t[]> ids(cache->getCacheIds(count, 0));
    std::string text = "-";
    // Guards the index: with one cached model, position 1 is not below count and the text stays
    // "-".
    if (at < count) {
      // A null row yields an empty text, which textResult turns into NULL.
      std::unique_ptr<QRXModelInfoTF> row(cache->extractTFInfo(ids[at]));
      text = row ? std::string(row->modelName.c_str()) : std::string();
    }
    return textResult(context, text, indResult, lengthResult);
  } catch (...) {
    *indResult = -1;
    *lengthResult = 0;
    return nullptr;
  }
}
