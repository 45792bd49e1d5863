/*
 * Keeps the scoring tasks of one caller and turns kernel messages into the SQL state and message
 * text that the caller sees. Tasks are found by model header or by name. mvHeld counts the keys of
 * each task, mvRecent orders the tasks by last use, and trim deletes the least recently used ones
 * beyond kMaxTasks. On the error side, initErrorAndTrace creates the error object,
 * generateKernelMessage merges kept messages into it, and report writes it to the current buffers.
 * Even a const lookup changes the shared order and the remembered last entry.
 */
#include "QRXContextObject.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <sstream>

#include "QRXDMError.h"
#include "QRXMsg.h"
#include "QRXSQLError.h"
#include "QRXScoringTask.h"
#include "QRXScoringTrace.h"

using namespace qrxscoring;

QRXContextObject::QRXContextObject(char* sqlState, char* messageText)
    : mvLastByHeader(mvTasksByHeader.end()),
      mvLastByName(mvTasksByName.end()),
      mvInitialized(0),
      mvWarningReported(0),
      mvError(nullptr),
      mvMergeKnown(0),
      mvMergeCount(0),
      mvMergeKept(0),
      mvCodePage(0),
      mvCounter(0),
      mvSqlState(sqlState),
      mvMessageText(messageText) {
  mvOwnSqlState[0] = '\0';
  mvOwnMessageText[0] = '\0';
  // Without a caller's state buffer both texts go to the context's own buffers, whatever
  // messageText is, so report has somewhere to write.
  if (sqlState == nullptr) {
    mvSqlState = mvOwnSqlState;
    mvMessageText = mvOwnMessageText;
  }
}

QRXContextObject::~QRXContextObject() {
  removeAllScoringTasks();
  delete mvError;
  mvError = nullptr;
}

// Does its work once. After a failure mvInitialized stays 0, so the next call tries everything
// again, and the failure has already been reported to the SQL buffers.
short QRXContextObject::initErrorAndTrace(const char* functionName, int32_t codePage,
                                          QRXLocale* locale) {
  if (mvInitialized) return 0;
  const short converterStatus = QRXString::setDefaultConverter(codePage);
  const QRXLocale& chosen = locale != nullptr ? *locale : QRXString::getDefaultLocale();
  short status = converterStatus;
  delete mvError;
  // The new error object has had no kept message merged into it, so the next generateKernelMessage
  // must read afresh even if the change count has not moved.
  mvMergeKnown = 0;
  mvError = new QRXDMError(status, kCallType, QRXString(functionName != nullptr ? functionName : ""),
                           chosen, QRXString::fromInt(codePage), QRXCallId());
  if (converterStatus < status) status = converterStatus;
  if (status < 0) {
    mvError->synchronizeWithKernelError();
    report();
    return status;
  }
  status = mvError->init();
  if (status < 0) {
    mvError->synchronizeWithKernelError();
    report();
    return status;
  }
  mvInitialized = 1;
  if (qrxScoringTraceOn(QRXTRC_BASIC)) {
    std::ostringstream line;
    line << kTrcCodepage << codePage;
    qrxScoringTrace(QRXTRC_BASIC, line);
  }
  return status;
}

void QRXContextObject::report() {
  if (mvError != nullptr) qrxReportSQLError(*mvError, mvSqlState, mvMessageText);
}

// Merges the kept kernel message into the status and reports the outcome. Negative statuses are
// errors and the lower one wins: status 0 with a kept -2 gives -2, and status -3 with a kept -1
// stays -3.
short QRXContextObject::generateKernelMessage(short status, int reportWarningOnce) {
  // Nothing raised, kept or reset since the last merge: the error object
  // holds the kept message already (a record scored cleanly reads nothing).
  const uint64_t count = QRXMsg::changeCount();
  short kept = mvMergeKept;
  if (!mvMergeKnown || count != mvMergeCount) {
    // Without a message instance nothing was reported: the status stands.
    QRXString message;
    int32_t number = 0;
    short severity = 0;
    const bool exists = QRXMsg::getKeptMessage(message, number, severity);
    kept = exists ? severity : 0;
    if (mvError != nullptr && exists) mvError->synchronizeWithKernelError(message, number, severity);
    mvMergeKnown = 1;
    // The count stored is the one taken before the message was read, so a later change makes the
    // next call read again.
    mvMergeCount = count;
    mvMergeKept = kept;
  }
  if (status == 0 && kept != 0) status = kept;
  if (kept < 0 && kept < status) status = kept;
  if (status == QRX_SEV_WARNING) {
    // Once a warning was reported with reportWarningOnce equal to 1, later warnings come back as 0
    // and write nothing, whatever that argument is then. With other values each warning is
    // reported until then.
    if (mvWarningReported) return 0;
    if (reportWarningOnce == 1) mvWarningReported = 1;
    report();
    return status;
  }
  if (status >= 0) return status;
  report();
  return status;
}

void QRXContextObject::generateSqlQrxException(int32_t messageNumber, short severity,
                                               const char* text1, const char* text2) {
  // Before initErrorAndTrace there is no error object; the message then goes straight to the SQL
  // buffers, with an empty function name.
  if (mvError == nullptr) {
    qrxGenerateSQLError(severity, messageNumber, mvSqlState, mvMessageText, mvCodePage, "",
                        &mvLocale, text1, text2);
    return;
  }
  mvError->exception(severity, QRX_SCORING, messageNumber, text1, text2);
  report();
}

void QRXContextObject::setError() { report(); }

void QRXContextObject::setSQLStateMsg(char* sqlState, char* messageText) {
  // Both buffers change together or not at all. Only the pointers are kept, so the buffers must
  // live as long as the context may report into them.
  if (sqlState == nullptr || messageText == nullptr) return;
  mvSqlState = sqlState;
  mvMessageText = messageText;
}

void QRXContextObject::addScoringTask(const signed char* header, QRXScoringTask* task) {
  addScoringTask(QRXModelHeaderKey(header), task);
}

void QRXContextObject::addScoringTask(const signed char* header, int32_t available,
                                      QRXScoringTask* task) {
  addScoringTask(QRXModelHeaderKey(header, available), task);
}

template <class Map>
typename Map::iterator QRXContextObject::storeTask(Map& map, const typename Map::key_type& key,
                                                   QRXScoringTask* task) {
  auto it = map.find(key);
  // Storing the same task under the same key again must not reach hold, which would count that key
  // twice.
  if (it != map.end() && it->second == task) return it;
  // Held first: from there the task is the context's, also when no key can
  // be made for it; the oldest task goes only when the new one is stored.
  hold(task);
  if (it != map.end()) {
    release(it->second);
    it->second = task;
  } else {
    it = map.emplace(key, task).first;
  }
  // The new task is at the front of mvRecent by now, so trimming from the back takes older ones
  // first.
  trim();
  return it;
}

void QRXContextObject::addScoringTask(const QRXModelHeaderKey& key, QRXScoringTask* task) {
  if (task == nullptr) return;
  // No lookup can find a task with an invalid key, but the context still owns it and deletes it in
  // trim or removeAllScoringTasks.
  if (!key.isValid()) {
    hold(task);
    trim();
    return;
  }
  // Assigned after storeTask has returned, because trim resets both remembered entries when it
  // deletes a task.
  mvLastByHeader = storeTask(mvTasksByHeader, key, task);
}

void QRXContextObject::addScoringTask(const QRXString& name, QRXScoringTask* task) {
  if (task == nullptr) return;
  mvLastByName = storeTask(mvTasksByName, name, task);
}

QRXScoringTask* QRXContextObject::getScoringTask(const signed char* header) const {
  return getScoringTask(QRXModelHeaderKey(header));
}

QRXScoringTask* QRXContextObject::getScoringTask(const signed char* header,
                                                 int32_t available) const {
  // Compares the raw header with the last key used, so scoring record after record with one model
  // builds no new key.
  if (mvLastByHeader != mvTasksByHeader.end() && mvLastByHeader->first.matches(header, available)) {
    touch(mvLastByHeader->second);
    return mvLastByHeader->second;
  }
  return getScoringTask(QRXModelHeaderKey(header, available));
}

QRXScoringTask* QRXContextObject::getLastScoringTask(const signed char* header,
                                                     int32_t available) const {
  // Looks at the last entry only; null does not mean that the task is missing from the map.
  if (mvLastByHeader == mvTasksByHeader.end() || !mvLastByHeader->first.matches(header, available))
    return nullptr;
  touch(mvLastByHeader->second);
  return mvLastByHeader->second;
}

QRXScoringTask* QRXContextObject::getScoringTask(const QRXModelHeaderKey& key) const {
  if (!key.isValid()) return nullptr;
  if (mvLastByHeader != mvTasksByHeader.end() && mvLastByHeader->first == key) {
    touch(mvLastByHeader->second);
    return mvLastByHeader->second;
  }
  auto it = mvTasksByHeader.find(key);
  if (it == mvTasksByHeader.end()) return nullptr;
  mvLastByHeader = it;
  touch(it->second);
  return it->second;
}

QRXScoringTask* QRXContextObject::getScoringTask(const QRXString& name) const {
  auto it = mvTasksByName.find(name);
  if (it == mvTasksByName.end()) return nullptr;
  mvLastByName = it;
  touch(it->second);
  return it->second;
}

// Counts one more key for the task and moves it to the front of the order.
void QRXContextObject::hold(QRXScoringTask* task) {
  auto it = mvHeld.find(task);
  if (it != mvHeld.end()) {
    ++it->second.keys;
    touch(task);
    return;
  }
  // A new task is the context's from here: one it cannot hold for want of
  // memory is deleted. Its place in the list is made apart, then moved in.
  std::unique_ptr<QRXScoringTask> owned(task);
  std::list<QRXScoringTask*> place(1, task);
  mvHeld.emplace(task, Held{place.begin(), 1});
  // splice moves the node without allocating, so it cannot fail, and the iterator stored in mvHeld
  // stays valid inside mvRecent.
  mvRecent.splice(mvRecent.begin(), place);
  owned.release();
}

// Takes one key away from a replaced task. A task stored under a header and a name has two keys:
// replacing the header entry leaves it held, and replacing the name entry too makes the context
// forget it without deleting it.
void QRXContextObject::release(QRXScoringTask* replaced) {
  auto it = mvHeld.find(replaced);
  if (it == mvHeld.end() || --it->second.keys > 0) return;
  // No key names it: it is the caller's again, as before it was added.
  mvRecent.erase(it->second.at);
  mvHeld.erase(it);
}

void QRXContextObject::touch(QRXScoringTask* task) const {
  // The usual case of using the same task again ends here, without a search in mvHeld.
  if (!mvRecent.empty() && mvRecent.front() == task) return;
  auto it = mvHeld.find(task);
  if (it != mvHeld.end() && it->second.at != mvRecent.begin())
    mvRecent.splice(mvRecent.begin(), mvRecent, it->second.at);
}

void QRXContextObject::trim() {
  while (mvRecent.size() > static_cast<size_t>(kMaxTasks)) {
    QRXScoringTask* oldest = mvRecent.back();
    mvRecent.pop_back();
    mvHeld.erase(oldest);
    // Both are reset before the erasing below, which could otherwise leave them pointing at
    // removed entries.
    mvLastByHeader = mvTasksByHeader.end();
    mvLastByName = mvTasksByName.end();
    // Every key of the task has to go, under headers and names alike, before the delete; a
    // remaining one would lead a lookup to freed memory.
    for (auto it = mvTasksByHeader.begin(); it != mvTasksByHeader.end();)
      it = it->second == oldest ? mvTasksByHeader.erase(it) : std::next(it);
    for (auto it = mvTasksByName.begin(); it != mvTasksByName.end();)
      it = it->second == oldest ? mvTasksByName.erase(it) : std::next(it);
    delete oldest;
  }
}

QRXScoringTask* QRXContextObject::getScoringTask(const char* name) const {
  if (name == nullptr) return nullptr;
  // Compared as plain characters first, so a repeated name needs no QRXString.
  if (mvLastByName != mvTasksByName.end() && std::strcmp(mvLastByName->first.c_str(), name) == 0) {
    touch(mvLastByName->second);
    return mvLastByName->second;
  }
  return getScoringTask(QRXString(name));
}

void QRXContextObject::removeAllScoringTasks() {
  // Each held task once, also one stored under a header and a name.
  std::list<QRXScoringTask*> tasks;
  // The list is moved out and the maps are emptied before the first delete, so the context holds
  // no pointer to a task that is being destroyed.
  tasks.swap(mvRecent);
  mvHeld.clear();
  mvTasksByHeader.clear();
  mvLastByHeader = mvTasksByHeader.end();
  mvTasksByName.clear();
  mvLastByName = mvTasksByName.end();
  for (QRXScoringTask* task : tasks) delete task;
}

// The free functions from here on forward to the context without testing it, so it must not be
// null.
short initializeErrorAndTrace(const char* functionName, QRXContextObject* context,
                              int32_t codePage, QRXLocale* locale) {
  return context->initErrorAndTrace(functionName, codePage, locale);
}

short qrxGenerateKernelMessage(QRXContextObject* context, short status, int reportWarningOnce) {
  return context->generateKernelMessage(status, reportWarningOnce);
}

void qrxGenerateSqlQrxException(QRXContextObject* context, int32_t messageNumber, short severity,
                                const char* text1, const char* text2) {
  context->generateSqlQrxException(messageNumber, severity, text1, text2);
}
