/*
 * Turns a stored model into the rows of table functions, one row a fetch, and into one scalar, the
 * number of transactions. At open the model's bytes, from a value or a locator, are converted to
 * PMML and parsed by a reader, which waits in the scratchpad for the fetches. Fields and
 * correlations keep just the reader and drop it at close. Nodes, clusters, rules and itemsets also
 * keep the bytes, until another model is opened or the final call comes, so the same model is not
 * parsed twice. A fetch without a reader answers with SQLSTATE 02000.
 */
#include "QRXModelTables.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "QRXDMModel.h"
#include "QRXHeadedModel.h"
#include "QRXLocatorAccess.h"
#include "QRXNewHandler.h"
#include "QRXSQLError.h"
#include "QRXScratchPad.h"
#include "QRXTableRows.h"
#include "QRXUdfFrame.h"
#include "qrxdall.h"

using namespace qrxudf;

namespace {

constexpr const char* kNodeInfoName = "DM_getNodeInfo";
constexpr const char* kClustersName = "DM_getClusters";
constexpr const char* kNumTransactsName = "DM_getNumTransacts";
// Start value that stands for not given: if the reader leaves it in place, the fetch writes NULL.
// It is compared for equality, so an importance of 0.0 is a real value.
constexpr double kNoImportance = -1.0;
// A coefficient lies between -1 and 1, so -1.0 would be a possible result here and the mark has to
// lie outside that range.
constexpr double kNoCorrelation = -99.0;

// Shared by all calls in the process, hence atomic. It is a plain count that guards no other data,
// so relaxed order is enough.
std::atomic<int64_t> gParses{0};

// Parses the PMML for the one kind of content the caller will read. The count goes up before the
// parse, so a failed parse counts as well. A kind without a case of its own is parsed for the
// number of transactions.
short prepare(QRXDMModel& reader, int32_t kind, const QRXDMemData& pmml) {
  gParses.fetch_add(1, std::memory_order_relaxed);
  switch (kind) {
    case QRX_TK_RULES: return reader.parseForRules(pmml);
    case QRX_TK_ITEMSETS: return reader.parseForItemsets(pmml);
    case QRX_TK_NODES: return reader.parseForNodeInfo(pmml);
    case QRX_TK_CLUSTERS: return reader.parseForClusters(pmml);
    default: return reader.parseForNumTransacts(pmml);
  }
}

// Sets the reader back to the first element of its kind, which lets a kept reader serve another
// open. The number of transactions is a single value without a position, so its kind has nothing
// to reset and gives 0.
short restart(QRXDMModel& reader, int32_t kind) {
  switch (kind) {
    case QRX_TK_RULES: return reader.getNextRuleInit();
    case QRX_TK_ITEMSETS: return reader.getNextItemsetInit();
    case QRX_TK_NODES: return reader.getNextNodeInfoInit();
    case QRX_TK_CLUSTERS: return reader.getNextClusterInit();
    default: return 0;
  }
}

QRXString codePageText(const sqludf_dbinfo* dbinfo) {
  return QRXString::fromInt(qrxCCSIDFromDBINFO(dbinfo));
}

// The reader of the stored model's PMML, made under callName; null with
// SQLSTATE and message set when the stored model or the reader fails. The
// stored model is built under modelName over bytes it borrows.
std::unique_ptr<QRXDMModel> makeReader(const unsigned char* bytes, int32_t length,
                                       const char* modelName, const char* callName,
                                       char* sqlState, char* message, sqludf_dbinfo* dbinfo,
                                       QRXDMemData& pmml,
                                       std::unique_ptr<QRXHeadedModel>& stored) {
  // The constructors report through status, as they cannot return a code. A negative status skips
  // the conversion to PMML, so both failures of the stored model meet in the one report below.
  short status = 0;
  stored.reset(new QRXHeadedModel(status, QRX_CALL_UDF, QRXString(modelName),
                                  QRXString::getDefaultLocale(), codePageText(dbinfo), bytes,
                                  length, 0));
  if (status >= 0) status = stored->getPMMLUTF16BEInBuffer(pmml);
  if (status < 0) {
    qrxReportSQLError(*stored, sqlState, message);
    return nullptr;
  }
  std::unique_ptr<QRXDMModel> reader(new QRXDMModel(status, QRX_CALL_UDF, QRXString(callName),
                                                    QRXString::getDefaultLocale(),
                                                    codePageText(dbinfo)));
  if (status < 0) {
    qrxReportSQLError(*reader, sqlState, message);
    return nullptr;
  }
  return reader;
}

void noMoreRows(char* sqlState) { std::memcpy(sqlState, "02000", SQLUDF_SQLSTATE_LEN + 1); }

// Whether the reader's answer is a row; otherwise its failure is reported
// or the end of the rows written.
bool isRow(int found, short rc, QRXDMModel& reader, char* sqlState, char* message) {
  // The error is tested first: a reader that fails may also find nothing, and a test of found
  // alone would pass the failure off as the regular end of the table.
  if (rc < 0) {
    qrxReportSQLError(reader, sqlState, message);
    return false;
  }
  if (!found) {
    noMoreRows(sqlState);
    return false;
  }
  return true;
}

bool utf8(const sqludf_dbinfo* dbinfo) { return qrxUdfTextIsUTF8(dbinfo); }

// A deleter that leaves the object itself alone: the pad lives in the scratchpad and is not ours
// to delete, only the models in it are dropped.
struct ClearModels {
  void operator()(QRXScratchPadBase* pad) const { pad->clearModels(); }
};

// One call of a driver-based table function: first and final call make and
// free the scratchpad object, open runs the driver, fetch gives a row.
template <class Pad, class Fetch>
void driverCall(const char* sqlName, int32_t kind, sqludf_lob* modelValue,
                sqludf_locator* modelLocator, int16_t* indValue, int16_t* indLocator,
                char* sqlState, char* functionName, char* message, sqludf_scratchpad* scratchpad,
                const sqludf_call_type* callType, sqludf_dbinfo* dbinfo, Fetch&& fetch) {
  QRXNewHandler handler;
  qrxUdfGuard(sqlName, qrxCCSIDFromDBINFO(dbinfo), nullptr, sqlState, message, [&] {
    QRXScratchPadView<Pad> pad(scratchpad);
    switch (*callType) {
      case SQLUDF_TF_FIRST:
        // A zeroed scratchpad holds nothing to free.
        pad->finalize();
        pad->initialize();
        break;
      case SQLUDF_TF_OPEN:
        qrxTableModelHandling(*pad, sqlName, kind, modelValue, modelLocator, indValue,
                              indLocator, sqlState, functionName, message, dbinfo);
        break;
      case SQLUDF_TF_FETCH: {
        // An open that failed to make a reader leaves none here, and the table then ends at once.
        QRXDMModel* reader = pad->getModel();
        if (reader == nullptr) {
          noMoreRows(sqlState);
          break;
        }
        fetch(*pad, *reader);
        break;
      }
      case SQLUDF_TF_FINAL: pad->finalize(); break;
      // Close comes here and frees nothing: the reader and the model's bytes stay in the pad for
      // the next open, for instance when the function is opened once for each row of a join.
      default: break;
    }
  });
}

// The reader of the field and correlation functions: the whole scratchpad.
struct ReaderSlot {
  // Owned by the slot though it is a bare pointer; the struct has no destructor, so open and close
  // delete it by hand. It must be null before the first open, which deletes whatever stands here.
  QRXDMModel* reader;
};

enum class ReaderList { FIELDS, CORRELATIONS };

// One call of the field or correlation function. It acts on open, fetch and close only; unlike
// driverCall it keeps no bytes to compare, so each open with a model parses anew. list picks the
// parse, fetch writes the row.
template <class Fetch>
void readerCall(ReaderList list, sqludf_lob* modelValue, sqludf_locator* modelLocator,
                int16_t* indModel, char* sqlState, char* functionName, char* message,
                sqludf_scratchpad* scratchpad, const sqludf_call_type* callType,
                sqludf_dbinfo* dbinfo, Fetch&& fetch) {
  QRXNewHandler handler;
  const int32_t codePage = qrxCCSIDFromDBINFO(dbinfo);
  qrxUdfGuard(functionName, codePage, nullptr, sqlState, message, [&] {
    QRXScratchPadView<ReaderSlot> slot(scratchpad);
    switch (*callType) {
      case SQLUDF_TF_OPEN: {
        delete slot->reader;
        // Set to null at once: the early ways out below leave the slot as it is, and a fetch or
        // close would otherwise use the deleted reader.
        slot->reader = nullptr;
        if (*indModel < 0) {
          qrxUdfReport(-2, kMsgNullModel, sqlState, message, codePage, functionName);
          break;
        }
        std::unique_ptr<char[]> owned;
        const unsigned char* bytes = nullptr;
        int32_t length = 0;
        if (!qrxModelBytes(modelLocator, modelValue, sqlState, message, dbinfo, functionName,
                           owned, bytes, length))
          break;
        QRXDMemData pmml;
        std::unique_ptr<QRXHeadedModel> stored;
        std::unique_ptr<QRXDMModel> reader = makeReader(bytes, length, functionName, functionName,
                                                        sqlState, message, dbinfo, pmml, stored);
        if (!reader) break;
        gParses.fetch_add(1, std::memory_order_relaxed);
        const short rc = list == ReaderList::FIELDS ? reader->parseForScoringFields(pmml)
                                                    : reader->parseForCorrelations(pmml);
        if (rc < 0) {
          qrxReportSQLError(*reader, sqlState, message);
          break;
        }
        // Released to the slot only after a good parse; on the failures above the unique_ptr frees
        // the reader and the slot stays null.
        slot->reader = reader.release();
        break;
      }
      case SQLUDF_TF_FETCH:
        if (slot->reader == nullptr)
          noMoreRows(sqlState);
        else
          fetch(*slot->reader);
        break;
      case SQLUDF_TF_CLOSE:
        delete slot->reader;
        slot->reader = nullptr;
        break;
      default: break;
    }
  });
}

}  // namespace

int64_t qrxTableModelParseCount() { return gParses.load(std::memory_order_relaxed); }

// On success the pad holds a reader, new or kept, that stands at its first element, and the result
// is the status of the parse, 0 when none was needed. A negative result means the error is already
// reported: -2 when the model is NULL, cannot be fetched or gives no reader, otherwise the code of
// the parse or of the restart.
short qrxTableModelHandling(QRXScratchPadBase& pad, const char* sqlName, int32_t kind,
                            sqludf_lob* modelValue, sqludf_locator* modelLocator,
                            int16_t* indValue, int16_t* indLocator, char* sqlState,
                            const char* functionName, char* message, sqludf_dbinfo* dbinfo) {
  // At least one of the two indicators has to be given; the locator's decides if it is there. A
  // negative indicator means NULL in SQL.
  const int16_t indicator = indLocator != nullptr ? *indLocator : *indValue;
  if (indicator < 0)
    return qrxUdfReport(-2, kMsgNullModel, sqlState, message, qrxCCSIDFromDBINFO(dbinfo),
                        sqlName);
  std::unique_ptr<char[]> owned;
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  if (!qrxModelBytes(modelLocator, modelValue, sqlState, message, dbinfo, sqlName, owned, bytes,
                     length))
    return -2;

  // A kept reader is used again only if the bytes agree in full. The length is compared first, so
  // memcmp stays inside the kept buffer, and a length of 0 needs no comparison. A model of 5000
  // bytes opened again unchanged is not parsed; with one byte changed it is.
  const bool same = pad.getModel() != nullptr && pad.getModelDb() != nullptr &&
                    pad.getModelDbLength() == length &&
                    (length == 0 || std::memcmp(pad.getModelDb(), bytes, static_cast<size_t>(length)) == 0);
  short status = 0;
  if (!same) {
    pad.clearModels();
    if (owned) {
      pad.setModelDb(reinterpret_cast<unsigned char*>(owned.release()), length);
    } else {
      // Bytes we do not own may be gone at the next open, so they are copied. The extra byte holds
      // a terminating zero and keeps an empty model valid: length 0 allocates one byte and sets it
      // to 0.
      unsigned char* copy = new unsigned char[static_cast<size_t>(length) + 1];
      if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
      copy[length] = 0;
      pad.setModelDb(copy, length);
    }
    QRXDMemData pmml;
    std::unique_ptr<QRXHeadedModel> stored;
    std::unique_ptr<QRXDMModel> reader =
        makeReader(pad.getModelDb(), length, sqlName, functionName, sqlState, message, dbinfo,
                   pmml, stored);
    // The bytes stay in the pad without a reader; the test above asks for both, so the next open
    // does not take them for a parsed model.
    if (!reader) return -2;
    status = prepare(*reader, kind, pmml);
    if (status < 0) {
      qrxReportSQLError(*reader, sqlState, message);
      // Nothing is kept: the next open of these bytes parses and reports again.
      pad.clearModels();
      return status;
    }
    pad.setModel(reader.release());
  }
  // Needed for a kept reader, which may stand anywhere after the fetches of the last open; a new
  // one goes the same way.
  const short rc = restart(*pad.getModel(), kind);
  if (rc < 0) {
    qrxReportSQLError(*pad.getModel(), sqlState, message);
    return rc;
  }
  return status;
}

void qrxModelGetFields(sqludf_lob* modelValue, sqludf_locator* modelLocator, char* fieldName,
                       char* displayName, int16_t* continuous, float* importance,
                       int16_t* indModel, int16_t* indFieldName, int16_t* indDisplayName,
                       int16_t* indContinuous, int16_t* indImportance, char* sqlState,
                       char* functionName, char*, char* message, sqludf_scratchpad* scratchpad,
                       sqludf_call_type* callType, sqludf_dbinfo* dbinfo) {
  readerCall(ReaderList::FIELDS, modelValue, modelLocator, indModel, sqlState, functionName,
             message, scratchpad, callType, dbinfo, [&](QRXDMModel& reader) {
               QRXString name;
               QRXString display;
               short flag = 0;
               double value = kNoImportance;
               // This reader call gives no error code, so anything but a row is taken as the end;
               // no column has been written by then.
               if (!reader.getNextScoringField(name, display, flag, value)) {
                 noMoreRows(sqlState);
                 return;
               }
               const bool u = utf8(dbinfo);
               qrxPutCutText(fieldName, indFieldName, name, kQRXFieldNameLen, u);
               qrxPutCutText(displayName, indDisplayName, display, kQRXFieldNameLen, u);
               *continuous = flag == 1 ? 1 : 0;
               *indContinuous = 0;
               qrxPutReal(importance, indImportance, value, value == kNoImportance);
             });
}

void qrxModelGetCorrelations(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                             char* firstField, char* secondField, float* coefficient,
                             int16_t* indModel, int16_t* indFirst, int16_t* indSecond,
                             int16_t* indCoefficient, char* sqlState, char* functionName, char*,
                             char* message, sqludf_scratchpad* scratchpad,
                             sqludf_call_type* callType, sqludf_dbinfo* dbinfo) {
  readerCall(ReaderList::CORRELATIONS, modelValue, modelLocator, indModel, sqlState, functionName,
             message, scratchpad, callType, dbinfo, [&](QRXDMModel& reader) {
               QRXString first;
               QRXString second;
               double value = kNoCorrelation;
               if (!reader.getNextCorrelation(first, second, value)) {
                 noMoreRows(sqlState);
                 return;
               }
               const bool u = utf8(dbinfo);
               qrxPutCutText(firstField, indFirst, first, kQRXFieldNameLen, u);
               qrxPutCutText(secondField, indSecond, second, kQRXFieldNameLen, u);
               qrxPutReal(coefficient, indCoefficient, value, value == kNoCorrelation);
             });
}

void qrxClasGetNodeInfo(sqludf_lob* modelValue, sqludf_locator* modelLocator, char* nodeId,
                        char* score, float* confidence, int64_t* recordCount, int16_t* level,
                        char* condition, int16_t* indValue, int16_t* indLocator,
                        int16_t* indNodeId, int16_t* indScore, int16_t* indConfidence,
                        int16_t* indRecordCount, int16_t* indLevel, int16_t* indCondition,
                        char* sqlState, char* functionName, char*, char* message,
                        sqludf_scratchpad* scratchpad, sqludf_call_type* callType,
                        sqludf_dbinfo* dbinfo) {
  driverCall<QRXScratchPadBase>(
      kNodeInfoName, QRX_TK_NODES, modelValue, modelLocator, indValue, indLocator, sqlState,
      functionName, message, scratchpad, callType, dbinfo,
      [&](QRXScratchPadBase&, QRXDMModel& reader) {
        short rc = 0;
        QRXString id;
        QRXString nodeScore;
        QRXString nodeCondition;
        // Negative start values mark what the reader does not set. The confidence is written as
        // NULL for any value below 0, so 0.0 still counts as given.
        double nodeConfidence = -1.0;
        int32_t count = -1;
        int32_t depth = -1;
        const int found =
            reader.getNextNodeInfo(rc, id, nodeScore, nodeConfidence, count, depth, nodeCondition);
        // Returns before any column is written, so an error or the end leaves the result buffers
        // untouched.
        if (!isRow(found, rc, reader, sqlState, message)) return;
        const bool u = utf8(dbinfo);
        qrxPutDottedText(nodeId, indNodeId, id, kQRXNodeIdLen, u);
        qrxPutDottedText(score, indScore, nodeScore, kQRXNodeScoreLen, u);
        qrxPutReal(confidence, indConfidence, nodeConfidence, nodeConfidence < 0.0);
        qrxPutBigint(recordCount, indRecordCount, count);
        qrxPutSmallint(level, indLevel, depth);
        qrxPutDottedText(condition, indCondition, nodeCondition, kQRXConditionLen, u);
      });
}

void qrxClusGetClusters(sqludf_lob* modelValue, sqludf_locator* modelLocator, int32_t* clusterId,
                        char* name, int64_t* size, float* quality, int16_t* indValue,
                        int16_t* indLocator, int16_t* indClusterId, int16_t* indName,
                        int16_t* indSize, int16_t* indQuality, char* sqlState,
                        char* functionName, char*, char* message, sqludf_scratchpad* scratchpad,
                        sqludf_call_type* callType, sqludf_dbinfo* dbinfo) {
  driverCall<QRXScratchPadBase>(
      kClustersName, QRX_TK_CLUSTERS, modelValue, modelLocator, indValue, indLocator, sqlState,
      functionName, message, scratchpad, callType, dbinfo,
      [&](QRXScratchPadBase&, QRXDMModel& reader) {
        short rc = 0;
        int32_t id = -1;
        QRXString clusterName;
        int32_t clusterSize = -1;
        double clusterQuality = -1.0;
        const int found = reader.getNextCluster(rc, id, clusterName, clusterSize, clusterQuality);
        if (!isRow(found, rc, reader, sqlState, message)) return;
        qrxPutInteger(clusterId, indClusterId, id);
        qrxPutDottedText(name, indName, clusterName, kQRXClusterNameLen, utf8(dbinfo));
        qrxPutBigint(size, indSize, clusterSize);
        qrxPutReal(quality, indQuality, clusterQuality, clusterQuality < 0.0);
      });
}

void qrxRuleGetNumTransacts(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                            int32_t* result, int16_t* indValue, int16_t* indLocator,
                            int16_t* indResult, char* sqlState, char* functionName, char*,
                            char* message, sqludf_scratchpad* scratchpad,
                            sqludf_call_type* callType, sqludf_dbinfo* dbinfo) {
  QRXNewHandler handler;
  *result = 0;
  *indResult = -1;
  // The final call's result goes nowhere: it reads no model.
  if (*callType == SQLUDF_FINAL_CALL) return;
  // Result and indicator already say NULL, so a failure inside needs only its message. indResult
  // goes to the guard as well; the table functions have no single result and pass null there.
  qrxUdfGuard(kNumTransactsName, qrxCCSIDFromDBINFO(dbinfo), indResult, sqlState, message, [&] {
    QRXScratchPadView<QRXScratchPadBase> pad(scratchpad);
    // Nothing is kept between calls: what the call makes goes when it ends,
    // also in an exception (the final call reads no model to free it).
    pad->clearModels();
    const std::unique_ptr<QRXScratchPadBase, ClearModels> cleared(&*pad);
    int32_t count = -1;
    if (qrxTableModelHandling(*pad, kNumTransactsName, QRX_TK_TRANSACTIONS, modelValue,
                              modelLocator, indValue, indLocator, sqlState, functionName,
                              message, dbinfo) >= 0 &&
        pad->getModel() != nullptr) {
      QRXDMModel& reader = *pad->getModel();
      if (reader.getNumTransacts(count) < 0) {
        qrxReportSQLError(reader, sqlState, message);
        count = -1;
      }
    }
    // A count of 0 is a result. A negative count stays NULL, also when the reader gave it without
    // an error.
    if (count >= 0) {
      *result = count;
      *indResult = 0;
    }
  });
}

void qrxRuleGetRules(sqludf_lob* modelValue, sqludf_locator* modelLocator, int32_t* ruleId,
                     char* headName, char* headValue, int32_t* bodyId, int16_t* ruleLength,
                     char* bodyText, float* support, float* confidence, float* lift,
                     int16_t* indValue, int16_t* indLocator, int16_t* indRuleId,
                     int16_t* indHeadName, int16_t* indHeadValue, int16_t* indBodyId,
                     int16_t* indRuleLength, int16_t* indBodyText, int16_t* indSupport,
                     int16_t* indConfidence, int16_t* indLift, char* sqlState,
                     char* functionName, char*, char* message, sqludf_scratchpad* scratchpad,
                     sqludf_call_type* callType, sqludf_dbinfo* dbinfo) {
  // One rule can fill several rows. A fetch reads the next rule only when the head list in the pad
  // is empty; otherwise it hands out a further head item of the rule read before, with the same
  // id, length and body text.
  driverCall<QRXScratchPadGetRules>(
      "DM_getRules", QRX_TK_RULES, modelValue, modelLocator, indValue, indLocator, sqlState,
      functionName, message, scratchpad, callType, dbinfo,
      [&](QRXScratchPadGetRules& pad, QRXDMModel& reader) {
        // Without the first call there are no lists to hand rows out of.
        if (!pad.isInitialized()) {
          noMoreRows(sqlState);
          return;
        }
        if (!pad.getHead().empty()) {
          // Support, confidence and lift stand only in the first row of a rule; -1.0 makes them
          // NULL in the others, so a sum over the rows counts each rule once.
          pad.getSupport() = pad.getConfidence() = pad.getLift() = -1.0;
        } else {
          pad.getRuleLength() = -1;
          // The body text is built with += below, so the text of the previous rule has to go
          // first.
          pad.getBodyText() = QRXString();
          short rc = 0;
          const int found = reader.getNextRule(rc, pad.getRuleId(), pad.getBodyId(),
                                               pad.getHeadName(), pad.getHead(),
                                               pad.getBodyName(), pad.getSupport(),
                                               pad.getConfidence(), pad.getLift());
          if (!isRow(found, rc, reader, sqlState, message)) {
            // A rule read in part gives no rows.
            pad.getHead().clear();
            pad.getHeadName().clear();
            return;
          }
          const QRXTextList& body = pad.getBodyName();
          // Counted now, while the head list is still whole: two body items and one head item give
          // 3, and later rows of the rule repeat that number.
          pad.getRuleLength() = static_cast<int32_t>(body.size() + pad.getHeadName().size());
          QRXString& text = pad.getBodyText();
          // The separator comes before each item but the first, so the items a and b give a, a
          // plus sign between blanks, then b, each item between the begin and the end character. A
          // rule without a body gives an empty text.
          for (size_t i = 0; i < body.size(); ++i) {
            if (i > 0) text += " + ";
            text += pad.getItemBeginChar();
            text += body[i];
            text += pad.getItemEndChar();
          }
        }
        const bool u = utf8(dbinfo);
        qrxPutInteger(ruleId, indRuleId, pad.getRuleId());
        // Name and value are taken from the same end of two parallel lists, so they stay a pair.
        // The value list must get shorter here, or no further rule would be read.
        qrxPutLastItem(headName, indHeadName, pad.getHeadName(), kQRXItemLen, u);
        qrxPutLastItem(headValue, indHeadValue, pad.getHead(), kQRXItemLen, u);
        qrxPutInteger(bodyId, indBodyId, pad.getBodyId());
        qrxPutSmallint(ruleLength, indRuleLength, pad.getRuleLength());
        qrxPutDottedText(bodyText, indBodyText, pad.getBodyText(), kQRXBodyTextLen, u);
        qrxPutReal(support, indSupport, pad.getSupport(), pad.getSupport() < 0.0);
        qrxPutReal(confidence, indConfidence, pad.getConfidence(), pad.getConfidence() < 0.0);
        qrxPutReal(lift, indLift, pad.getLift(), pad.getLift() < 0.0);
      });
}

void qrxRuleGetRuleBodies(sqludf_lob* modelValue, sqludf_locator* modelLocator,
                          int32_t* itemsetId, char* itemName, char* itemValue, int16_t* indValue,
                          int16_t* indLocator, int16_t* indItemsetId, int16_t* indItemName,
                          int16_t* indItemValue, char* sqlState, char* functionName, char*,
                          char* message, sqludf_scratchpad* scratchpad,
                          sqludf_call_type* callType, sqludf_dbinfo* dbinfo) {
  driverCall<QRXScratchPadGetRuleBodies>(
      "DM_getRuleBodies", QRX_TK_ITEMSETS, modelValue, modelLocator, indValue, indLocator,
      sqlState, functionName, message, scratchpad, callType, dbinfo,
      [&](QRXScratchPadGetRuleBodies& pad, QRXDMModel& reader) {
        if (!pad.isInitialized()) {
          noMoreRows(sqlState);
          return;
        }
        // An itemset is read only when the values of the one before are used up. While some are
        // left, the row repeats the id kept in the pad and adds another item.
        if (pad.itemValues().empty()) {
          short rc = 0;
          const int found =
              reader.getNextItemset(rc, pad.getBodyId(), pad.getItemName(), pad.itemValues());
          if (!isRow(found, rc, reader, sqlState, message)) {
            // Both lists are emptied on an error or at the end, since the test above would take
            // leftover values for items still to be handed out.
            pad.itemValues().clear();
            pad.getItemName().clear();
            return;
          }
        }
        const bool u = utf8(dbinfo);
        qrxPutInteger(itemsetId, indItemsetId, pad.getBodyId());
        qrxPutLastItem(itemName, indItemName, pad.getItemName(), kQRXItemLen, u);
        qrxPutLastItem(itemValue, indItemValue, pad.itemValues(), kQRXItemLen, u);
      });
}
