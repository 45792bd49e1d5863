// QRXContextObject: what one statement of a front end carries from its
// first call to its last.
//
// It holds the call's error and trace object, the caller's code page and
// locale, the host's SQLSTATE and message-text buffers (or its own when the
// host gives none), and the scoring tasks the statement has created, found
// again by the stored-model header or by a name, so that every further
// record of a model is scored without a cache lookup.
//
// Ownership: the context owns its error object and its tasks; deleting it
// deletes the tasks, which release their opened models (cached models stay
// in the cache). Adding a task under a key already used replaces the stored
// pointer without deleting the task it replaces: look the task up first.
// A statement may meet any number of models, but the context keeps at most
// kMaxTasks tasks: adding one more deletes the task used least recently
// (its model is opened again, or found in the cache, if it comes back), so
// what a statement holds stays bounded. A task pointer handed out is valid
// until the next addScoringTask.
//
// Thread safety: one statement, one thread at a time; no lock.
#ifndef QRX_CONTEXT_OBJECT_H
#define QRX_CONTEXT_OBJECT_H

#include <cstdint>
#include <list>
#include <map>
#include <unordered_map>

#include "QRXCodePage.h"
#include "QRXModelHeaderKey.h"
#include "QRXScoringTypes.h"
#include "QRXString.h"
#include "qrxexport.h"

#if defined(QRX_SCORE_VARIANT_NEUTRAL)
#error "A kernel is compiled once for every variant: it must not use the statement's context."
#endif

class QRXDMError;
class QRXScoringTask;

class QRX_EXPORT QRXContextObject {
 public:
  // sqlState null: both buffers are the context's own, empty.
  QRXContextObject(char* sqlState, char* messageText);
  ~QRXContextObject();
  QRXContextObject(const QRXContextObject&) = delete;
  QRXContextObject& operator=(const QRXContextObject&) = delete;

  // First-call set-up: the code page's converter becomes the thread's
  // default, the error object is made and its message service started. 0
  // at once when already done; a negative status is reported into the
  // buffers.
  short initErrorAndTrace(const char* functionName, int32_t codePage, QRXLocale* locale);
  int isErrorAndTraceInitialized() const { return mvInitialized; }

  // Merges status with the thread's last message status (the more severe
  // wins; a status 0 takes a kept warning), reports a warning or error into
  // the buffers and returns the status to pass on. With reportWarningOnce a
  // warning is reported once per context; later warnings come back as 0.
  short generateKernelMessage(short status, int reportWarningOnce);
  // Raises the message on the error object and reports it.
  void generateSqlQrxException(int32_t messageNumber, short severity, const char* text1,
                               const char* text2);
  // Reports the error object's current error into the buffers.
  void setError();

  // Points later reports at the buffers of the current call (a host may
  // pass them at other addresses on each call of a statement).
  void setSQLStateMsg(char* sqlState, char* messageText);

  static constexpr int32_t kMaxTasks = 16;

  // A null task does nothing. The header forms without a length take the
  // whole header its length word announces; with `available` the key must
  // lie within that many bytes. A key form takes any model key (a plain
  // PMML's content key too). Finding a task counts as its use. The task found
  // or added last by header is found again by comparing with its key in
  // place, without a map lookup (a statement scores row after row with one
  // model). A new task is the context's also when adding it fails for want
  // of memory: then it is deleted, or kept under no key.
  void addScoringTask(const signed char* header, QRXScoringTask* task);
  void addScoringTask(const signed char* header, int32_t available, QRXScoringTask* task);
  void addScoringTask(const QRXModelHeaderKey& key, QRXScoringTask* task);
  QRXScoringTask* getScoringTask(const signed char* header, int32_t available) const;
  // Only the task found or added last by header, when the `available` bytes
  // begin with its stored-model header; null otherwise. Makes no key and
  // looks up nothing: the cheap test of every row before the key is read.
  QRXScoringTask* getLastScoringTask(const signed char* header, int32_t available) const;
  QRXScoringTask* getScoringTask(const QRXModelHeaderKey& key) const;
  void addScoringTask(const QRXString& name, QRXScoringTask* task);
  QRXScoringTask* getScoringTask(const signed char* header) const;
  QRXScoringTask* getScoringTask(const QRXString& name) const;
  // The number of tasks the context holds.
  int32_t getScoringTaskCount() const { return static_cast<int32_t>(mvRecent.size()); }
  // The same for a name as zero-terminated text: the task found or added
  // last by name is found again by its bytes, without making a string.
  QRXScoringTask* getScoringTask(const char* name) const;
  const std::map<QRXModelHeaderKey, QRXScoringTask*>& getScoringTaskMap() const {
    return mvTasksByHeader;
  }
  void removeAllScoringTasks();
  // The next warning is reported again (a new model of the caller's).
  void forgetReportedWarning() { mvWarningReported = 0; }

  void incrementCounter() { ++mvCounter; }
  int32_t getCounter() const { return mvCounter; }
  void setLocale(const QRXLocale& locale) { mvLocale = locale; }
  const QRXLocale& getLocale() const { return mvLocale; }
  void setCodepage(int32_t codePage) { mvCodePage = codePage; }
  int32_t getCodepage() const { return mvCodePage; }

  // Null before initErrorAndTrace.
  QRXDMError* getErrorObject() const { return mvError; }
  char* getSqlState() const { return mvSqlState; }
  char* getMessageText() const { return mvMessageText; }

 private:
  void report();
  // Enters a task the context now holds (under one more key); a new one
  // that cannot be entered is deleted. trim then lets the least recently
  // used beyond kMaxTasks go.
  void hold(QRXScoringTask* task);
  // Stores task under key, replacing (and releasing) another one there.
  template <class Map>
  typename Map::iterator storeTask(Map& map, const typename Map::key_type& key,
                                   QRXScoringTask* task);
  void release(QRXScoringTask* replaced);
  void touch(QRXScoringTask* task) const;
  void trim();

  std::map<QRXModelHeaderKey, QRXScoringTask*> mvTasksByHeader;
  // The entry of mvTasksByHeader met last, or end(): whatever erases an
  // entry resets it.
  mutable std::map<QRXModelHeaderKey, QRXScoringTask*>::const_iterator mvLastByHeader;
  std::map<QRXString, QRXScoringTask*> mvTasksByName;
  // Every task held (also those whose header gives no usable key, never
  // found again), most recently used first, and how many keys name each.
  struct Held {
    std::list<QRXScoringTask*>::iterator at;
    int32_t keys;
  };
  mutable std::list<QRXScoringTask*> mvRecent;
  std::unordered_map<QRXScoringTask*, Held> mvHeld;
  mutable std::map<QRXString, QRXScoringTask*>::const_iterator mvLastByName;
  int mvInitialized;
  int mvWarningReported;
  QRXDMError* mvError;
  // What the last merge read of the message service, and its change count
  // then: while the count stays, the error object holds that message
  // already and the next merge need not read it again.
  int mvMergeKnown;
  uint64_t mvMergeCount;
  short mvMergeKept;
  int32_t mvCodePage;
  QRXLocale mvLocale;
  int32_t mvCounter;
  char mvOwnSqlState[qrxscoring::kExternalCodeLength + 1];
  char mvOwnMessageText[qrxscoring::kMessageTextLength + 1];
  char* mvSqlState;
  char* mvMessageText;
};

// The free forms the front ends call.
QRX_EXPORT short initializeErrorAndTrace(const char* functionName, QRXContextObject* context,
                                         int32_t codePage, QRXLocale* locale);
QRX_EXPORT short qrxGenerateKernelMessage(QRXContextObject* context, short status,
                                          int reportWarningOnce);
QRX_EXPORT void qrxGenerateSqlQrxException(QRXContextObject* context, int32_t messageNumber,
                                           short severity, const char* text1, const char* text2);

#endif
